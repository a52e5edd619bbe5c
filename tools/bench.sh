#!/usr/bin/env bash
# Builds the benchmarks optimised and runs them; an optional argument filters
# benchmark names (Google Benchmark's --benchmark_filter); a filter that names
# no benchmark is an error. JOBS limits the build's parallel jobs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
tools/bootstrap.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVEX_TESTS=OFF -DZORVEX_GAME=OFF >/dev/null
cmake --build build/bench -j "${JOBS:-$(nproc)}"
ran=0
for b in build/bench/bench/bench_*; do
  [ -x "$b" ] || continue
  # Only the programs that hold a benchmark the filter matches are run.
  matches=$("$b" --benchmark_list_tests=true --benchmark_filter="${1:-.}")
  [ -n "$matches" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_filter="${1:-.}"
  ran=$((ran + 1))
done
if [ "$ran" -eq 0 ]; then
  echo "bench.sh: no benchmark matches '${1:-.}'" >&2
  exit 1
fi
