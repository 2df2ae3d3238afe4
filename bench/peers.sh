#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Quorrel against its peers (libvips, OpenCV, Pillow) on the same pinned cores, in one run:
# band stretch, JPEG and PNG decode, PNG save and the batch job, each figure as a median of a
# few rounds in which the programs take turns. Installs nothing: the peers are Debian's
# packages (scripts/deps.sh --bench). Prints a Markdown table.
#
#   bench/peers.sh [BUILD_DIR] [--cores 2,3] [--rounds 3] [--work DIR]
#
# The test pictures (made deterministically by quorrel_peer) are kept in the work folder,
# by default /tmp/quorrel-peers, for the next run.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=build
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then
  build=$1
  shift
fi
work=/tmp/quorrel-peers
rest=()
while [ $# -gt 0 ]; do
  case "$1" in
    --work) work=$2; shift 2 ;;
    *) rest+=("$1"); shift ;;
  esac
done

missing=()
/usr/bin/python3 -c 'import PIL' 2>/dev/null || missing+=(python3-pil)
/usr/bin/python3 -c 'import cv2' 2>/dev/null || missing+=(python3-opencv)
pkg-config --exists vips 2>/dev/null || missing+=(libvips-dev)
command -v taskset >/dev/null || missing+=(util-linux)
for program in "$build/bench/quorrel_peer" "$build/app/quorrel"; do
  [ -x "$program" ] || { echo "peers.sh: $program is not built (ninja -C $build quorrel_peer quorrel)" >&2; exit 1; }
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "peers.sh: the peers are not installed: scripts/deps.sh --bench (${missing[*]})" >&2
  exit 1
fi

mkdir -p "$work"
vips_peer="$work/peer_vips"
if [ ! -x "$vips_peer" ] || [ "$here/peer_vips.c" -nt "$vips_peer" ]; then
  cc -O2 -Wall -Wextra -o "$vips_peer" "$here/peer_vips.c" $(pkg-config --cflags --libs vips)
fi
QT_QPA_PLATFORM=offscreen "$build/bench/quorrel_peer" make "$work"
exec /usr/bin/python3 "$here/peers_table.py" --build "$build" --work "$work" --vips "$vips_peer" ${rest[@]+"${rest[@]}"}
