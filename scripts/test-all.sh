#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test:
#   1. the fuzz targets for a bounded time (clang, their own small build of
#      the pure-logic libraries),
#   2. one build of everything but the benchmarks under AddressSanitizer and
#      UndefinedBehaviorSanitizer (line tables only as debug information,
#      precompiled headers, linked by lld; README, "Test it", says why one
#      build),
#   3. the whole suite on that build, the display tests included, the
#      screen and database programs in a few shards each; its summary line
#      ends the output, after the names of the tests that failed.
# ZOVAR_JOBS sets the parallel jobs of builds (default: every processor),
# ZOVAR_TEST_JOBS those of the tests (default: two more), ZOVAR_FUZZ_SECONDS
# how long each fuzz target runs (default 15). The processor time
# (user + system) and the elapsed time of each stage are written to
# cpu-times.txt (and shown, but for the last stage: the summary ends the
# output).
# ZOVAR_BUDGET_MINUTES (default 90, the time CI allows; 0: no limit): each
# stage must end within its share of it, or the run stops there, saying so,
# instead of running on past the limit.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=${ZOVAR_JOBS:-$(nproc)}
export ZOVAR_JOBS=$jobs
# Tests wait (servers starting, time-outs, other stations): two more tests
# than processors keep them busy (with one more, two cores were a quarter
# idle).
test_jobs=${ZOVAR_TEST_JOBS:-$((jobs + 2))}
# Seconds each fuzz target runs (its seeds first, then new inputs).
fuzz_seconds=${ZOVAR_FUZZ_SECONDS:-15}
# Golden files are compared, never rewritten, here.
unset ZV_UPDATE_GOLDEN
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

# The budget. Each stage ends by a share of it (per cent, from the start of
# the run), set from the measured stage times with room for a slower
# machine: a run behind these marks would not end in time.
budget=$(( ${ZOVAR_BUDGET_MINUTES:-90} * 60 ))
over_budget() {
  echo "== OVER BUDGET: $1 had not ended $(( SECONDS / 60 )) min into the run, past its mark of $(( budget * $2 / 6000 )) min" \
       "($2 % of the ${ZOVAR_BUDGET_MINUTES:-90}-minute budget): at this pace the run would not end in time; stopped here."
  echo "over budget in $1 after $SECONDS s" >>cpu-times.txt
  exit 3
}
# within PERCENT STAGE COMMAND...: runs COMMAND, stopped (with everything it
# started) when the run reaches PERCENT % of the budget.
within() {
  local pct=$1 stage=$2 left rc
  shift 2
  if [ "$budget" -le 0 ]; then "$@"; return; fi
  left=$(( budget * pct / 100 - SECONDS ))
  [ "$left" -gt 0 ] || over_budget "$stage" "$pct"
  timeout -k 20 "$left" "$@"
  rc=$?
  [ "$rc" -ne 124 ] && [ "$rc" -ne 137 ] || over_budget "$stage" "$pct"
  return "$rc"
}

# The tests that failed, by their GoogleTest names, and the CTest test that
# ran them (a shard runs many): a failed assertion's test, or the test a
# process was in when it ended without finishing it (a crash, a sanitizer's
# report, a time-out). A shard that failed after all its tests passed (a
# report at the program's exit, as a leak) is named as such: its tests run
# one by one (ZOVAR_TEST_SHARDS off) tell which.
say_failed() {
  local log=$1/Testing/Temporary/LastTest.log
  [ -f "$log" ] || return 0
  awk '/^[0-9]+\/[0-9]+ Test: / { entry = $3; running = ""; named = 0 }
       /^\[ RUN      \] / { running = $4 }
       /^\[       OK \] / { running = "" }
       /^\[  SKIPPED \] [^ ]+ \(/ { running = "" }
       /^\[  FAILED  \] [^ ]+ \([0-9]+ ms\)/ { print "failed: " $4 " (" entry ")"; running = ""; named = 1 }
       /^Test time =/ { if (running != "") { print "failed: " running " (" entry ": it did not finish)"; named = 1 } running = "" }
       /^Test Failed/ { if (!named) print "failed: " entry " (after its tests had passed: a report at the program'"'"'s exit)" }' "$log"
}

# Skipped tests and why (GoogleTest's message), from a build's last test log.
say_skipped() {
  local log=$1/Testing/Temporary/LastTest.log
  [ -f "$log" ] || return 0
  awk '/^[0-9]+\/[0-9]+ Test: / { entry = $3; reason = ""; told = 0 }
       /: Skipped$/ { getline reason }
       /^\[  SKIPPED \] [^ ]+ \(/ { print "skipped: " $4 (entry == $4 ? "" : " (" entry ")") ": " (reason == "" ? "(no reason given)" : reason); reason = ""; told = 1 }
       /^Test Skipped\./ { if (!told) print "skipped: " entry ": " (reason == "" ? "(no reason given)" : reason) }' "$log"
}

# The builds take about 7 GB (the sanitizer build alone 6 GB): a disk that
# may not hold them is said first, so that a compiler's "No space left on
# device" later is read for what it is.
free_gb=$(df -Pk . | awk 'NR == 2 { printf "%d", $4 / 1048576 }')
echo "== disk: ${free_gb:-?} GB free here"
if [ "${free_gb:-0}" -lt 8 ]; then
  echo "== warning: the builds need about 7 GB and only ${free_gb:-?} GB are free"
fi

within 10 "packages" ./scripts/install-deps.sh || exit 1
stage_done "packages"

echo "== fuzz targets"
if within 20 "fuzz targets" env CC=clang CXX=clang++ ./scripts/build.sh build-fuzz -DZOVAR_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug \
     -DZV_FUZZ_SECONDS="$fuzz_seconds"; then
  within 20 "fuzz targets" ctest --test-dir build-fuzz -L fuzz -j"$jobs" --output-on-failure || failed=1
else
  failed=1
fi
stage_done "fuzz targets"

echo "== build (sanitizers)"
if within 70 "the build" ./scripts/build.sh build-asan -DZOVAR_SANITIZE=ON -DZOVAR_LINE_TABLES=ON -DCMAKE_BUILD_TYPE=Debug \
     -DZOVAR_LINKER=lld -DZOVAR_TEST_SHARDS=ON -DZOVAR_BENCH=OFF; then
  stage_done "build"
  summary=$(mktemp)
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$PWD/tests/lsan-suppressions.txt:print_suppressions=0 \
    within 100 "the tests" ctest --test-dir build-asan -LE fuzz -j"$test_jobs" --output-on-failure --no-label-summary \
    | tee "$summary" || failed=1
  say_skipped build-asan
  say_failed build-asan
  # The summary line ends the output.
  grep -E "tests passed|tests failed" "$summary" | tail -n 1
  rm -f "$summary"
else
  failed=1
fi
stage_done "tests" quiet
exit $failed
