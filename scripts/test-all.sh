#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test:
#   1. the fuzz targets for a bounded time (clang, own build directory),
#   2. the suite under AddressSanitizer and UndefinedBehaviorSanitizer
#      (the tests that need a display left out),
#   3. the whole suite on the normal build; its summary line ends the output.
set -uo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh || exit 1
jobs=$(nproc)
failed=0

echo "== fuzz targets"
if CC=clang CXX=clang++ ./scripts/build.sh build-fuzz -DZOVAR_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug; then
  (cd build-fuzz && ctest -L fuzz -j"$jobs" --output-on-failure) || failed=1
else
  failed=1
fi

echo "== sanitizers"
if ./scripts/build.sh build-asan -DZOVAR_SANITIZE=ON -DZOVAR_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug; then
  (cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
     ctest -LE 'display|fuzz' -j"$jobs" --output-on-failure) || failed=1
else
  failed=1
fi

echo "== full suite"
if ./scripts/build.sh build; then
  (cd build && ctest -j"$jobs" --output-on-failure --no-label-summary -LE fuzz) || failed=1
else
  failed=1
fi
exit $failed
