#!/usr/bin/env bash
# Runs the real program under a virtual X display on a station folder whose
# Vorna.udl names an unreachable server, then one with no Vorna.udl at all:
# each time a message box with the Portuguese reason appears, no main window
# shows, and after OK the program ends with a non-zero status and no window.
#   bad_connection.sh ZOVAR
set -euo pipefail

if [ "${1:-}" != "--inside" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    # Not exec: the work folder is removed when the run inside ends.
    # -noreset: by default the server resets when its last client leaves,
    # and drops a client that connected meanwhile (the second program,
    # started as the first one ends, would find no display).
    xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash "$0" --inside "$1" "$work"
    exit
fi

zovar=$2
work=$3
export XDG_RUNTIME_DIR=$work/runtime
export ZOVAR_KEY_FILE=$work/secret.key
mkdir -m 700 -p "$XDG_RUNTIME_DIR"

fail() {
    echo "FAIL: $*"
    xwininfo -root -tree || true
    exit 1
}

check_case() {
    local name=$1 station=$work/$1
    "$zovar" --station "$station" >"$work/$name.log" 2>&1 &
    local pid=$!
    local box=""
    for _ in $(seq 1 300); do
        kill -0 "$pid" 2>/dev/null || fail "$name: the program ended without a message"
        # The splash bears the title "Zovar" too: the box is the other one.
        for w in $(xdotool search --onlyvisible --name '^Zovar$' 2>/dev/null || true); do
            xdotool getwindowgeometry "$w" 2>/dev/null | grep -q 'Geometry: 555x355' || { box=$w; break; }
        done
        [ -n "$box" ] && break
        sleep 0.1
    done
    [ -n "$box" ] || fail "$name: no message box"
    if xwininfo -root -tree | grep -q '"Zovar PDV"'; then fail "$name: the main window was shown"; fi
    local text
    text=$(xwininfo -root -tree | grep -c '555x355' || true)
    [ "$text" = 0 ] || fail "$name: the splash window is still there"
    xdotool windowactivate --sync "$box" key --clearmodifiers Return 2>/dev/null || xdotool key Return
    local status=0
    # Ending takes longer under the sanitizers (the leak check at exit).
    # A key sent while the box is still taking the focus (a loaded machine)
    # is lost: it is sent again to the box while the box is there.
    for i in $(seq 1 600); do
        kill -0 "$pid" 2>/dev/null || break
        if [ $((i % 20)) = 0 ] && xwininfo -id "$box" >/dev/null 2>&1; then
            xdotool windowactivate --sync "$box" key --clearmodifiers Return 2>/dev/null ||
                xdotool key --window "$box" Return 2>/dev/null || true
        fi
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then kill "$pid"; fail "$name: still running after OK"; fi
    wait "$pid" || status=$?
    [ "$status" != 0 ] || fail "$name: exit status 0"
    echo "$name: message box shown, exit status $status"
}

mkdir -p "$work/unreachable" "$work/missing"
echo "Engine=PostgreSQL;Host=127.0.0.1;Port=1;Database=zovar;User=zovar" >"$work/unreachable/Vorna.udl"
check_case unreachable
check_case missing
