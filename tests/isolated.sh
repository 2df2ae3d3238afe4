#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs one suite with XDG folders of its own, made fresh for this run and removed after it, so
# that no run sees what an earlier one left and nothing stays behind in the source or build tree.
set -u
home=$(mktemp -d "${TMPDIR:-/tmp}/quorrel-test.XXXXXX") || exit 1
trap 'rm -rf "$home"' EXIT
mkdir -m 0700 "$home/runtime"
export XDG_RUNTIME_DIR="$home/runtime" XDG_CONFIG_HOME="$home/config" \
  XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
# The suite runs as a child so that a stop asked of this script (a time-out) reaches it too,
# and the folder goes only once it has ended.
"$@" <&0 &
suite=$!
trap 'kill -TERM "$suite" 2>/dev/null' TERM INT HUP
status=0
wait "$suite" || status=$?
while kill -0 "$suite" 2>/dev/null; do
  wait "$suite" || status=$?
done
exit "$status"
