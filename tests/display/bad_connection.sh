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

# The message box: a visible window titled "Zovar" that says it is a dialog.
# The splash bears the title too, and may be gone between the search and
# a look at it, so a window is taken only on what it says of itself, never
# for lacking the splash's size.
find_box() {
    local w
    for w in $(xdotool search --onlyvisible --name '^Zovar$' 2>/dev/null || true); do
        if xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG; then
            echo "$w"
            return
        fi
    done
}

# Return to the box: given the input focus (there is no window manager to
# activate it), then the key as a keyboard would send it.
press_return() {
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    xdotool key --clearmodifiers Return 2>/dev/null || xdotool key --window "$1" Return 2>/dev/null || true
}

check_case() {
    local name=$1 station=$work/$1
    "$zovar" --station "$station" >"$work/$name.log" 2>&1 &
    local pid=$!
    local box=""
    for _ in $(seq 1 300); do
        kill -0 "$pid" 2>/dev/null || { cat "$work/$name.log"; fail "$name: the program ended without a message"; }
        box=$(find_box)
        [ -n "$box" ] && break
        sleep 0.1
    done
    [ -n "$box" ] || fail "$name: no message box"
    if xwininfo -root -tree | grep -q '"Zovar PDV"'; then fail "$name: the main window was shown"; fi
    local text
    text=$(xwininfo -root -tree | grep -c '555x355' || true)
    [ "$text" = 0 ] || fail "$name: the splash window is still there"
    press_return "$box"
    local status=0
    # Ending takes longer under the sanitizers (the leak check at exit).
    # A key sent while the box is still taking the focus (a loaded machine)
    # is lost: it is sent again to the box while one is shown.
    for i in $(seq 1 600); do
        kill -0 "$pid" 2>/dev/null || break
        if [ $((i % 20)) = 0 ]; then
            box=$(find_box)
            [ -z "$box" ] || press_return "$box"
        fi
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid"
        cat "$work/$name.log"
        fail "$name: still running after OK"
    fi
    wait "$pid" || status=$?
    [ "$status" != 0 ] || fail "$name: exit status 0"
    echo "$name: message box shown, exit status $status"
}

mkdir -p "$work/unreachable" "$work/missing"
echo "Engine=PostgreSQL;Host=127.0.0.1;Port=1;Database=zovar;User=zovar" >"$work/unreachable/Vorna.udl"
check_case unreachable
check_case missing
