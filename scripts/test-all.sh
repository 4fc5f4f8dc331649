#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test:
#   1. the fuzz targets for a bounded time (clang, own build directory),
#   2. the suite under AddressSanitizer and UndefinedBehaviorSanitizer
#      (the tests that need a display left out),
#   3. the whole suite on the normal build; its summary line ends the output.
# ZOVAR_JOBS sets the parallel jobs of builds and tests (default: every
# processor). The processor time (user + system) and the elapsed time of each
# stage are written to cpu-times.txt (and shown, but for the last stage: the
# summary ends the output).
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=${ZOVAR_JOBS:-$(nproc)}
export ZOVAR_JOBS=$jobs
failed=0

# Sets cpu_now to the processor seconds (user + system) of the finished child
# processes so far. `times` runs in this shell: in a subshell it would count
# only the subshell's own children.
times_file=$(mktemp)
trap 'rm -f "$times_file"' EXIT
read_cpu() {
  times >"$times_file"
  cpu_now=$(tail -n 1 "$times_file" | awk '{ t = 0; for (i = 1; i <= 2; i++) { split($i, p, "m"); t += p[1] * 60 + p[2] } printf "%.0f", t }')
}
read_cpu
stage_start=$cpu_now
stage_began=$SECONDS
: >cpu-times.txt
stage_done() {
  local line
  read_cpu
  line="$1: $((cpu_now - stage_start)) s of processor time (user + system), $((SECONDS - stage_began)) s elapsed"
  echo "$line" >>cpu-times.txt
  [ "${2:-}" = quiet ] || echo "== $line"
  stage_start=$cpu_now
  stage_began=$SECONDS
}

./scripts/install-deps.sh || exit 1
stage_done "packages"

echo "== fuzz targets"
if CC=clang CXX=clang++ ./scripts/build.sh build-fuzz -DZOVAR_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug; then
  (cd build-fuzz && ctest -L fuzz -j"$jobs" --output-on-failure) || failed=1
else
  failed=1
fi
stage_done "fuzz targets"

echo "== sanitizers"
if ./scripts/build.sh build-asan -DZOVAR_SANITIZE=ON -DZOVAR_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug; then
  (cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
     ctest -LE 'display|fuzz' -j"$jobs" --output-on-failure) || failed=1
else
  failed=1
fi
stage_done "sanitizers"

echo "== full suite"
if ./scripts/build.sh build; then
  stage_done "full suite: build"
  (cd build && ctest -j"$jobs" --output-on-failure --no-label-summary -LE fuzz) || failed=1
else
  failed=1
fi
stage_done "full suite: tests" quiet
exit $failed
