# lib-stand-in.sh: starting, waiting for and stopping the stand-in programs,
# sourced by the scripts/*-stand-in.sh scripts (each keeps its own commands,
# files and messages).

# stand_in_start DIR READY PROGRAM [ARG...]: starts PROGRAM in the background,
# detached from the terminal, its output in DIR/log and its pid in DIR/pid;
# waits up to 10 s for it to write DIR/READY (its address or its port).
# Fails when the program ends first or does not write it in time.
stand_in_start() {
  local d=$1 ready=$2
  shift 2
  rm -f "$d/$ready"
  nohup "$@" >"$d/log" 2>&1 </dev/null &
  echo $! >"$d/pid"
  for _ in $(seq 1 200); do
    [ -s "$d/$ready" ] && return 0
    kill -0 "$(cat "$d/pid")" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

# stand_in_stop DIR [FILE...]: stops the program of DIR/pid when it runs and
# waits (up to 5 s) for it to end; removes DIR/pid and the FILEs of DIR named.
stand_in_stop() {
  local d=$1
  shift
  [ -f "$d/pid" ] || return 0
  local pid
  pid=$(cat "$d/pid")
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    # Gone, or ended and waiting to be reaped by whoever adopted it.
    for _ in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || break
      grep -q '^State:.*Z' "/proc/$pid/status" 2>/dev/null && break
      sleep 0.05
    done
  fi
  rm -f "$d/pid"
  local f
  for f in "$@"; do rm -f "${d:?}/$f"; done
}

# stand_in_built TARGET: the path of the program TARGET in the build folder's
# tests (ZOVAR_BUILD_DIR, default build), built first when it is missing.
stand_in_built() {
  local build=${ZOVAR_BUILD_DIR:-build}
  if [ ! -x "$build/tests/$1" ]; then
    cmake --build "$build" --target "$1" >/dev/null || return 1
  fi
  echo "$build/tests/$1"
}
