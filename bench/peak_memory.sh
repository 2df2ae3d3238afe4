#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Peak resident memory of a few preview clicks on the 6000 x 4000 benchmark picture
# (quorrel_bench --click-once), measured with GNU time, against the budget of four times the
# picture's 24-bit size plus 150 MB.
# Usage: bench/peak_memory.sh [path/to/quorrel_bench]
set -euo pipefail

bench=${1:-build/bench/quorrel_bench}
if [ ! -x "$bench" ]; then
  echo "no benchmark executable at $bench (build the quorrel_bench target first)" >&2
  exit 2
fi
if [ ! -x /usr/bin/time ]; then
  echo "GNU time (/usr/bin/time, Debian package 'time') is needed" >&2
  exit 2
fi

picture_kb=$((6000 * 4000 * 3 / 1024))
budget_kb=$((4 * picture_kb + 150 * 1024))

report=$(mktemp)
trap 'rm -f "$report"' EXIT
/usr/bin/time -v -o "$report" "$bench" --click-once
peak_kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$report")

echo "peak resident memory: $((peak_kb / 1024)) MB (budget $((budget_kb / 1024)) MB, picture $((picture_kb / 1024)) MB)"
if [ "$peak_kb" -gt "$budget_kb" ]; then
  echo "over budget" >&2
  exit 1
fi
