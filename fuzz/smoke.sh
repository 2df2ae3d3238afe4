#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The fuzz smoke run of CI: every kept crasher of each target must pass, then each target
# fuzzes from its committed seeds for under a minute; last, the JSON target's time-out must
# end an input that runs too long. Usage: fuzz/smoke.sh <folder of the built targets>
set -euo pipefail
bin=${1:?usage: fuzz/smoke.sh <folder of the built fuzz targets>}
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
limits=(-timeout=10 -rss_limit_mb=2048)

for target in json commandline messages image; do
  corpus="$work/$target"
  mkdir -p "$corpus"
  if [ -d "$top/fuzz/corpus/$target" ]; then cp "$top/fuzz/corpus/$target"/* "$corpus"/; fi
  shopt -s nullglob
  crashers=("$top/fuzz/crashers/$target"/*)
  if [ "$target" = image ]; then crashers+=("$top/tests/data/crashers"/*); fi
  shopt -u nullglob
  if [ ${#crashers[@]} -gt 0 ]; then
    echo "== $target: ${#crashers[@]} kept crashers"
    "$bin/${target}_fuzz" "${limits[@]}" "${crashers[@]}"
  fi
  echo "== $target: fuzzing for 50 s"
  "$bin/${target}_fuzz" "${limits[@]}" -max_total_time=50 -print_final_stats=1 \
    -artifact_prefix="$work/$target-" "$corpus"
done

# 10 MB of "1," takes well over a second through the sanitizers, so a one-second time-out
# must stop it and say so.
slow="$work/slow.json"
awk 'BEGIN { printf "["; for (i = 0; i < 5000000; i++) printf "1,"; printf "1]" }' >"$slow"
if "$bin/json_fuzz" -timeout=1 "$slow" >"$work/slow.log" 2>&1; then
  echo "json_fuzz ran a slow input through its one-second time-out" >&2
  exit 1
fi
grep -q "libFuzzer: timeout" "$work/slow.log" || { cat "$work/slow.log" >&2; exit 1; }
echo "== json: the time-out ends a slow input"
