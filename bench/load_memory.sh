#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Peak resident memory of loading the 108-MP test JPEG and the 24-MP test PNG through the codec
# layer (codec_bench --peak-load), measured with GNU time, against the picture's own size: the
# resident set above the program's start-up (its run on an empty file) may be at most
# 1.2 times the 24-bit bitmap plus the file, which the loader reads into memory of its own.
# Usage: bench/load_memory.sh [path/to/codec_bench]
set -euo pipefail

. "$(dirname "$0")/peak_rss.sh"
bench=${1:-build/bench/codec_bench}
require_executable "$bench" codec_bench

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --write jpeg108 "$work/large.jpg"
"$bench" --write png24 "$work/photo.png"
# An empty file: what the program takes without a picture (its load fails).
: > "$work/empty.jpg"

peak() {
  peak_rss_kb "$bench" --peak-load "$1" || [ "$1" = "$work/empty.jpg" ]
}
base_kb=$(peak "$work/empty.jpg")
status=0
check() { # file, width, height
  local peak_kb picture_kb file_kb used_kb
  peak_kb=$(peak "$1")
  picture_kb=$(($2 * $3 * 3 / 1024))
  file_kb=$(($(stat -c %s "$1") / 1024))
  used_kb=$((peak_kb - base_kb))
  echo "$(basename "$1") ($2 x $3): peak resident memory $((peak_kb / 1024)) MiB," \
    "$((used_kb / 1024)) MiB above start-up, picture $((picture_kb / 1024)) MiB," \
    "file $((file_kb / 1024)) MiB (ratio to the picture $(awk "BEGIN {printf \"%.2f\", $used_kb / $picture_kb}"))"
  if [ "$used_kb" -gt $((picture_kb * 12 / 10 + file_kb)) ]; then
    echo "over 1.2 times the picture plus the file" >&2
    status=1
  fi
}
check "$work/large.jpg" 12000 9000
check "$work/photo.png" 6000 4000
exit $status
