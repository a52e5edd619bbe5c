#!/usr/bin/env bash
# Runs fuzz targets from a copy of their seed corpus and prints one line per
# target: runs, CPU seconds (user + system), runs per CPU second, the runs a
# ten-minute run on one core would make, and the last cov: and ft:. Rates
# are per CPU second so that a shared machine's load does not count against
# a target.
#
#   tools/fuzz_rates.sh BUILD_DIR SECONDS TARGET...   (names without fuzz_)
#
# Inputs the fuzzer finds go to a scratch copy of the corpus and crash files
# to $FUZZ_ART (default /tmp/fuzz-art); the tree stays clean. Run at most two
# at a time on a shared machine, under nice.
set -uo pipefail
build=$(cd "$1" && pwd)  # the runs start in the crash folder
seconds=$2
shift 2
top="$(cd "$(dirname "$0")/.." && pwd)"
art=${FUZZ_ART:-/tmp/fuzz-art}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$art"
for target in "$@"; do
  corpus="$scratch/$target"
  mkdir -p "$corpus"
  [ -d "$top/fuzz/corpus/$target" ] && cp -r "$top/fuzz/corpus/$target/." "$corpus/"
  dict=()
  [ -f "$top/fuzz/dict/$target.dict" ] && dict=(-dict="$top/fuzz/dict/$target.dict")
  log="$scratch/$target.log"
  (cd "$art" && /usr/bin/time -f "%U %S" -o "$scratch/$target.time" "$build/fuzz/fuzz_$target" \
    -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$art/" "${dict[@]}" "$corpus" >"$log" 2>&1)
  status=$?
  runs=$(grep -a 'stat::number_of_executed_units' "$log" | awk '{print $2}')
  last=$(grep -aE '^#[0-9]+.*cov:' "$log" | tail -1)
  cov=$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.*ft: \([0-9]*\).*/\1/p' <<<"$last")
  read -r user sys <"$scratch/$target.time"
  awk -v t="$target" -v s="$status" -v r="${runs:-0}" -v u="$user" -v y="$sys" -v c="$cov" -v f="$ft" 'BEGIN {
    cpu = u + y; rate = cpu > 0 ? r / cpu : 0
    printf "%s exit=%d runs=%d cpu=%.1f per_cpu_s=%.0f ten_min=%.0f cov=%s ft=%s\n", t, s, r, cpu, rate, rate * 600, c, f
  }'
done
