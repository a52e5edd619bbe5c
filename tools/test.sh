#!/usr/bin/env bash
# Builds every test with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# them; then, when clang is present, gives every fuzz target a short smoke run.
#
# It says what it does before each long step; the builds show ninja's own
# progress line on a terminal.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
say() { echo "test.sh: $*" >&2; }
say "checking the packages the build needs (tools/bootstrap.sh)"
tools/bootstrap.sh
jobs=${JOBS:-$(nproc)}
start=$(date +%s)

# Every source keeps to .clang-format (run tools/format.sh to apply it).
say "checking the sources' format and includes"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror

# Includes keep to the building order and to the wings' public headers.
tools/check_includes.py

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
      -DZORVEX_SANITIZE=ON -DZORVEX_BENCH=ON -DZORVEX_GAME=ON >/dev/null
steps=$(ninja -C build/test -n 2>/dev/null | grep -c '^\[' || true)
say "building every test with the sanitizers: $steps steps$([ "$steps" -gt 300 ] && echo ", a first build; tens of minutes (JOBS=N limits the parallel jobs)")"
cmake --build build/test -j "$jobs"
echo "test.sh: build took $(( $(date +%s) - start )) s"

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
say "running the tests (the game runs take some minutes)"
ctest --test-dir build/test --output-on-failure -j "$jobs"

if command -v clang++ >/dev/null 2>&1 && ls fuzz/*.cpp >/dev/null 2>&1; then
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DZORVEX_FUZZ=ON -DZORVEX_TESTS=OFF \
      -DZORVEX_BENCH=OFF -DZORVEX_GAME=OFF >/dev/null
  say "building the fuzz targets for a short smoke run each"
  cmake --build build/fuzz -j "$jobs"
  # The smoke runs are independent: run them side by side, $jobs at a time.
  smoke() {
    local f=$1 name corpus work dict=()
    name=$(basename "$f")
    corpus="fuzz/corpus/${name#fuzz_}"
    work=$(mktemp -d)
    [ -d "$corpus" ] && cp -r "$corpus/." "$work/"
    # A target's dictionary of its format's magic words and size fields.
    [ -f "fuzz/dict/${name#fuzz_}.dict" ] && dict=(-dict="fuzz/dict/${name#fuzz_}.dict")
    echo "fuzz smoke: $name"
    if ! "$f" -max_total_time="${FUZZ_SECONDS:-5}" -rss_limit_mb=1024 -malloc_limit_mb=512 \
         -print_final_stats=0 "${dict[@]}" "$work" 2>"$work.log"; then
      echo "fuzz smoke failed: $name"; cat "$work.log"; rm -rf "$work" "$work.log"; return 1
    fi
    rm -rf "$work" "$work.log"
  }
  pids=()
  for f in build/fuzz/fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    smoke "$f" &
    pids+=($!)
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 0.2; done
  done
  failed=0
  for p in "${pids[@]}"; do wait "$p" || failed=1; done
  [ "$failed" = 0 ] || { say "a fuzz smoke run failed"; exit 1; }
fi
echo "test.sh: all done in $(( $(date +%s) - start )) s"
