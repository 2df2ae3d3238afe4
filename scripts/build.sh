#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing and builds Quorrel, its tests and benchmarks into build/; arguments
# go to the build (--target quorrel builds the program alone).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
build=${QUORREL_BUILD_DIR:-$top/build}
jobs=${QUORREL_JOBS:-$(nproc)}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs" "$@"
