#!/usr/bin/env bash
# Runs the real program under a virtual X display on a fresh demo station
# folder, waits for the main window, takes a screenshot of the screen and
# checks it: the window is there with its title, full size, no splash left,
# and the picture is not blank.
#   main_window.sh ZOVAR SCREENSHOT.png
set -euo pipefail

if [ "${1:-}" != "--inside" ]; then
    zovar=$1
    shot=$2
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    mkdir -p "$(dirname "$shot")"
    # Not exec: the work folder is removed when the run inside ends.
    # -noreset: by default the server resets when its last client leaves,
    # and drops a client that connected meanwhile (the program, while a
    # look at the windows that started before it ends).
    xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash "$0" --inside "$zovar" "$shot" "$work"
    exit
fi

zovar=$2
shot=$3
work=$4
station=$work/station
export XDG_RUNTIME_DIR=$work/runtime
export ZOVAR_KEY_FILE=$work/secret.key
mkdir -m 700 -p "$XDG_RUNTIME_DIR"

"$zovar" --station "$station" --demo >"$work/out.log" 2>&1 &
pid=$!
stop() { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
trap stop EXIT

fail() {
    echo "FAIL: $*"
    xwininfo -root -tree || true
    cat "$work/out.log" || true
    exit 1
}

# Waits, up to 90 s (a loaded machine starts slowly), for what is checked
# below; each wait ends as soon as its condition holds.
deadline=$((SECONDS + 90))
waiting() { [ "$SECONDS" -lt "$deadline" ] || return 1; sleep 0.1; }

# The main window, shown.
win=""
while :; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended before its main window appeared"
    win=$(xwininfo -root -tree | awk '/"Zovar PDV( [^"]*)?":/ {print $1; exit}')
    [ -n "$win" ] && xwininfo -id "$win" | grep -q "Map State: IsViewable" && break
    win=""
    waiting || fail "no main window"
done

title=$(xprop -id "$win" WM_NAME | sed -n 's/^WM_NAME([^)]*) = "\(.*\)"$/\1/p')
# "Zovar PDV", followed by the shop's program name when it has one.
case "$title" in "Zovar PDV"|"Zovar PDV "*) ;; *) fail "window title is '$title'" ;; esac
# Full size, and the splash gone.
while :; do
    geometry=$(xwininfo -id "$win" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
    splash=$(xwininfo -root -tree | grep -c "555x355" || true)
    [ "$geometry" = "1024x768" ] && [ "$splash" -eq 0 ] && break
    waiting || break
done
[ "$geometry" = "1024x768" ] || fail "main window is $geometry, not 1024x768"
[ "$splash" -eq 0 ] || fail "the splash window is still there"
[ -f "$station/Vorna.udl" ] || fail "--demo did not prepare the station folder"

# The screenshot, once the window has painted.
while :; do
    import -window root "$shot"
    colours=$(identify -format '%k' "$shot")
    [ "$colours" -gt 16 ] && break
    waiting || fail "the screenshot is blank ($colours colours)"
done

# Ending the program: it must still be running until told to stop.
kill -0 "$pid" 2>/dev/null || fail "the program ended by itself"
echo "main window up: $title $geometry, $colours colours, screenshot $shot"
