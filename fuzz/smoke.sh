#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The fuzz smoke run of CI: every kept crasher of each target must pass, then each target
# fuzzes from its seeds for under a minute; last, the JSON target's time-out must end an input
# that runs too long. Each target's sanitizer and memory options are set here, for CI and for
# long runs alike (README, "Fuzzing and sanitizers").
# Usage: fuzz/smoke.sh <folder of the built targets> [<target> <seconds>]
#   With a target and a time, only that target fuzzes, for that long, from its seeds.
set -euo pipefail
bin=${1:?usage: fuzz/smoke.sh <folder of the built fuzz targets> [<target> <seconds>]}
only=${2:-}
seconds=${3:-50}
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Whatever the targets write stays in the run's folder, also after a crash: temporary files
# (the messages target's socket folder) and Qt's runtime folder (the image target's
# application).
export TMPDIR="$work"
mkdir -m 0700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# AddressSanitizer records the stack of every allocation and release in a depot that never
# shrinks. Its quick unwinder follows frame pointers, which Qt's own code does not keep: a stack
# through Qt (every growing QString of the command-line parser) ends in junk frames, so nearly
# each one is new, and the command-line target passed 2 GB within ten minutes (at 30 frames,
# and still grew at 5) while the parser itself stays at 9 MB. The exact unwinder keeps the depot
# flat (75 MB after three minutes at -max_len=65536, against 900 MB); the small quarantine keeps
# the released texts from filling 256 MB on top. The JSON target levels off by itself.
declare -A asan=(
  [json]=detect_leaks=0
  [commandline]=detect_leaks=0:fast_unwind_on_malloc=0:quarantine_size_mb=16
  [messages]=detect_leaks=0
  [image]=detect_leaks=0
)
# Pictures are decoded up to the readers' own limits, which take more than the other targets.
declare -A rss=([json]=2048 [commandline]=2048 [messages]=2048 [image]=4096)
# The image target's seeds are pictures; the others' are texts and frames.
declare -A seeds=(
  [json]=fuzz/corpus/json
  [commandline]=fuzz/corpus/commandline
  [messages]=fuzz/corpus/messages
  [image]=fuzz/seeds/image
)

targets=(json commandline messages image)
if [ -n "$only" ]; then
  [ -n "${seeds[$only]:-}" ] || { echo "fuzz/smoke.sh: no target $only (${targets[*]})" >&2; exit 2; }
  targets=("$only")
fi

for target in "${targets[@]}"; do
  limits=(-timeout=10 "-rss_limit_mb=${rss[$target]}")
  corpus="$work/$target"
  mkdir -p "$corpus"
  cp "$top/${seeds[$target]}"/* "$corpus"/
  shopt -s nullglob
  crashers=("$top/fuzz/crashers/$target"/*)
  if [ "$target" = image ]; then crashers+=("$top/tests/data/crashers"/*); fi
  shopt -u nullglob
  if [ ${#crashers[@]} -gt 0 ]; then
    echo "== $target: ${#crashers[@]} kept crashers"
    ASAN_OPTIONS=${asan[$target]} "$bin/${target}_fuzz" "${limits[@]}" "${crashers[@]}"
  fi
  echo "== $target: fuzzing for $seconds s"
  if ! ASAN_OPTIONS=${asan[$target]} "$bin/${target}_fuzz" "${limits[@]}" -max_total_time="$seconds" \
    -print_final_stats=1 -artifact_prefix="$work/$target-" "$corpus"; then
    mkdir -p fuzz-artifacts
    cp "$work/$target-"* fuzz-artifacts/ 2>/dev/null || true
    echo "fuzz/smoke.sh: $target failed; the input is in $PWD/fuzz-artifacts/" >&2
    exit 1
  fi
done
[ -z "$only" ] || exit 0

# 10 MB of "1," takes well over a second through the sanitizers, so a one-second time-out
# must stop it and say so.
slow="$work/slow.json"
awk 'BEGIN { printf "["; for (i = 0; i < 5000000; i++) printf "1,"; printf "1]" }' >"$slow"
if ASAN_OPTIONS=${asan[json]} "$bin/json_fuzz" -timeout=1 "$slow" >"$work/slow.log" 2>&1; then
  echo "json_fuzz ran a slow input through its one-second time-out" >&2
  exit 1
fi
grep -q "libFuzzer: timeout" "$work/slow.log" || { cat "$work/slow.log" >&2; exit 1; }
echo "== json: the time-out ends a slow input"
