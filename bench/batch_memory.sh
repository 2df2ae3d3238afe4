#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Peak resident memory of batch jobs the batch mode streams, measured with GNU time, band the
# middle half at 90 %: the 108-MP photograph of peers.sh as JPEG -> JPEG and PNG -> PNG
# (target: 0.6 times its 324-MB bitmap),
# and a 50000 x 50000 PNG, 7.5 GB as a bitmap (target: 1 GiB), made once by quorrel_peer.
# Fails when a figure is over its target.
#
#   bench/batch_memory.sh [BUILD_DIR] [--work DIR] [--cores 2,3]
set -euo pipefail

. "$(dirname "$0")/peak_rss.sh"
build=build
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then
  build=$1
  shift
fi
work=/tmp/quorrel-peers
cores=2,3
while [ $# -gt 0 ]; do
  case "$1" in
    --work) work=$2; shift 2 ;;
    --cores) cores=$2; shift 2 ;;
    *) echo "batch_memory.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
quorrel=$build/app/quorrel
peer=$build/bench/quorrel_peer
require_executable "$quorrel" quorrel
require_executable "$peer" quorrel_peer

export QT_QPA_PLATFORM=offscreen VIPS_CONCURRENCY=2
mkdir -p "$work"
"$peer" make "$work"
"$peer" huge "$work/huge50000.png" 50000

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failed=0
# report NAME BITMAP_BYTES TARGET_KB KB [SECONDS]
report() {
  local ratio
  ratio=$(awk -v kb="$4" -v bytes="$2" 'BEGIN { printf "%.2f", kb * 1024 / bytes }')
  printf '| %s | %d MB | %s x the bitmap | %d MB | %s |\n' "$1" $(($4 / 1024)) "$ratio" $(($3 / 1024)) \
    "$([ "$4" -le "$3" ] && echo yes || { failed=1; echo no; })"
}

echo "| batch job | Quorrel's peak | | target | met |"
echo "|---|---|---|---|---|"
bitmap=$((12000 * 9000 * 3))
for kind in jpg png; do
  rm -rf "${out:?}"/*
  kb=$(peak_rss_kb taskset -c "$cores" "$quorrel" --band 25%:75% --scale 90 --output "$out/" "$work/photo108.$kind")
  report "108 MP, $kind -> $kind" $bitmap $((bitmap * 6 / 10 / 1024)) "$kb"
done
rm -rf "${out:?}"/*
start=$(date +%s)
kb=$(peak_rss_kb taskset -c "$cores" "$quorrel" --band 25%:75% --scale 90 --output "$out/" "$work/huge50000.png")
report "50000 x 50000 PNG, png -> png ($(($(date +%s) - start)) s)" $((50000 * 50000 * 3)) $((1024 * 1024)) "$kb"
exit $failed
