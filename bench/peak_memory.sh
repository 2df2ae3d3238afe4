#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Peak resident memory of a few preview clicks on the 6000 x 4000 benchmark picture
# (quorrel_bench --click-once), measured with GNU time, against the budget of four times the
# picture's 24-bit size plus 150 MB.
# Usage: bench/peak_memory.sh [path/to/quorrel_bench]
set -euo pipefail

. "$(dirname "$0")/peak_rss.sh"
bench=${1:-build/bench/quorrel_bench}
require_executable "$bench" quorrel_bench

picture_kb=$((6000 * 4000 * 3 / 1024))
budget_kb=$((4 * picture_kb + 150 * 1024))

peak_kb=$(peak_rss_kb "$bench" --click-once)

echo "peak resident memory: $((peak_kb / 1024)) MB (budget $((budget_kb / 1024)) MB, picture $((picture_kb / 1024)) MB)"
if [ "$peak_kb" -gt "$budget_kb" ]; then
  echo "over budget" >&2
  exit 1
fi
