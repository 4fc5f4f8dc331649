#!/bin/bash
# Times the program from its start to its login window, under a private Xvfb.
#
#   scripts/startup-to-login.sh [-n RUNS] [-c CPUS] PROGRAM [PROGRAM...]
#
# Each PROGRAM (a built app/zovar, or another build of it to compare) runs
# `--demo` RUNS times (8 by default), the programs alternating, after one run
# each that is left out; the station is the demo's. Each run is timed from
# the moment it is started to the moment the window "Login do sistema" is
# mapped on the display (scripts/window-shown-after.c, built next to the first
# PROGRAM), and the program is then ended. Prints min / median / max in ms per
# program. -c pins the programs to those CPUs (taskset list, e.g. 2-7).
set -euo pipefail

runs=8
cpus=""
while getopts "n:c:" opt; do
  case $opt in
    n) runs=$OPTARG ;;
    c) cpus=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || { echo "usage: $0 [-n RUNS] [-c CPUS] PROGRAM [PROGRAM...]" >&2; exit 2; }

here=$(cd "$(dirname "$0")" && pwd)
watcher=$(dirname "$(readlink -f "$1")")/window-shown-after
if [ ! -x "$watcher" ] || [ "$here/window-shown-after.c" -nt "$watcher" ]; then
  cc -O2 -o "$watcher" "$here/window-shown-after.c" -lxcb
fi

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
export DISPLAY=$display

results=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$results"' EXIT
pin=()
[ -n "$cpus" ] && pin=(taskset -c "$cpus")
for run in $(seq 0 "$runs"); do
  i=0
  for program in "$@"; do
    i=$((i + 1))
    ms=$("$watcher" "Login do sistema" 20000 "${pin[@]}" "$program" --demo 2>/dev/null || echo failed)
    [ "$run" -gt 0 ] && echo "$ms" >> "$results/$i"
  done
done
i=0
for program in "$@"; do
  i=$((i + 1))
  sort -n "$results/$i" | awk -v p="$program" '
    { v[NR] = $1 }
    END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
          printf "%s: min %.0f  median %.0f  max %.0f ms (%d runs)\n", p, v[1], m, v[NR], NR }'
done
