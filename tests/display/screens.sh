#!/usr/bin/env bash
# Screenshots of the login window and the main sale screen under a virtual X
# display of 1024x768 (the smallest counter screen the layout is made for).
#   screens.sh DISPLAY_SCREENS OUTPUT_FOLDER
set -euo pipefail
program=$1
out=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/runtime
export ZOVAR_KEY_FILE=$work/secret.key
export QT_QPA_PLATFORM=xcb
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
xvfb-run -a -s "-screen 0 1024x768x24" "$program" "$out"
