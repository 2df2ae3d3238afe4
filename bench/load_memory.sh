#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Peak resident memory of loading the 108-MP test JPEG through the codec layer
# (codec_bench --peak-load), measured with GNU time, against the picture's own size: the
# resident set above the program's start-up (its run on an empty file) may be at most
# 1.2 times the 24-bit bitmap.
# Usage: bench/load_memory.sh [path/to/codec_bench]
set -euo pipefail

bench=${1:-build/bench/codec_bench}
if [ ! -x "$bench" ]; then
  echo "no benchmark executable at $bench (build the codec_bench target first)" >&2
  exit 2
fi
if [ ! -x /usr/bin/time ]; then
  echo "GNU time (/usr/bin/time, Debian package 'time') is needed" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --write-jpeg108 "$work/large.jpg"
# An empty file: what the program takes without a picture (its load fails).
: > "$work/empty.jpg"

peak() {
  /usr/bin/time -v -o "$work/report" "$bench" --peak-load "$1" > /dev/null 2>&1 || [ "$1" = "$work/empty.jpg" ]
  awk -F': ' '/Maximum resident set size/ {print $2}' "$work/report"
}
base_kb=$(peak "$work/empty.jpg")
large_kb=$(peak "$work/large.jpg")
picture_kb=$((12000 * 9000 * 3 / 1024))
used_kb=$((large_kb - base_kb))
echo "peak resident memory: $((large_kb / 1024)) MiB, $((used_kb / 1024)) MiB above start-up," \
  "picture $((picture_kb / 1024)) MiB (ratio $(awk "BEGIN {printf \"%.2f\", $used_kb / $picture_kb}"))"
if [ "$used_kb" -gt $((picture_kb * 12 / 10)) ]; then
  echo "over 1.2 times the picture" >&2
  exit 1
fi
