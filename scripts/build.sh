#!/usr/bin/env bash
# build.sh [build-dir] [extra cmake arguments...]: configure and build, with
# ZOVAR_JOBS parallel jobs (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$dir" -j"${ZOVAR_JOBS:-$(nproc)}"
