#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs one suite with XDG folders of its own, made fresh for this run and removed after it, so
# that no run sees what an earlier one left and nothing stays behind in the source or build tree.
set -eu
home=$(mktemp -d "${TMPDIR:-/tmp}/quorrel-test.XXXXXX")
trap 'rm -rf "$home"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
mkdir -m 0700 "$home/runtime"
export XDG_RUNTIME_DIR="$home/runtime" XDG_CONFIG_HOME="$home/config" \
  XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
"$@"
