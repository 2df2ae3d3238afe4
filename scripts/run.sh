#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds the program (not the tests and benchmarks) and starts it on
# the sample picture (or on the pictures given as arguments).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh" --target quorrel
build=${QUORREL_BUILD_DIR:-$top/build}
if [ $# -eq 0 ]; then
  set -- "$top/resources/sample/Tower.png"
fi
exec "$build/app/quorrel" "$@"
