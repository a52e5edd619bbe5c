#!/usr/bin/env bash
# Builds the front end's tests with ThreadSanitizer into build/tsan and runs
# the cases that start a real loading-screen thread, many times over (many
# start and stop cycles each). Not part of tools/test.sh, which builds with
# AddressSanitizer (the two do not mix) and must stay within the CI's time:
# run this when the loading thread or what it draws changes.
#
#   tools/tsan.sh                      # 50 repeats, 2 jobs
#   TSAN_REPEAT=200 JOBS=3 tools/tsan.sh
#   TSAN_GAME=1 tools/tsan.sh          # and the game's demo load (slow)
#
# A report from ThreadSanitizer fails the run. Known races outside the
# loading thread's own code are listed, each with its reason, in
# tools/tsan.supp.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
jobs=${JOBS:-2}
repeat=${TSAN_REPEAT:-50}
filter=${TSAN_FILTER:-'LoadingScreenTest.*:LoadingHooksTest.*:LoadingThreadTest.*'}

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1 -fsanitize=thread" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
      -DZORVEX_SANITIZE=OFF -DZORVEX_BENCH=OFF -DZORVEX_GAME=OFF >/dev/null
cmake --build build/tsan -j "$jobs" --target test_frontend

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$top/tools/tsan.supp"
export ZORVEX_SOURCE_DIR="$top"
run=(build/tsan/tests/test_frontend --gtest_brief=1 --gtest_filter="$filter" --gtest_repeat="$repeat")
# Some kernels randomise the address space more than this ThreadSanitizer
# allows for; it then stops at once, and runs with the randomising off.
if ! "${run[@]}" --gtest_list_tests >/dev/null 2>&1 && command -v setarch >/dev/null 2>&1; then
  run=(setarch "$(uname -m)" -R "${run[@]}")
fi
"${run[@]}"
echo "tsan.sh: clean over $repeat repeats of $filter"

# TSAN_GAME=1: also the game itself, headless over the demo's level load
# (the main thread loading while the loading thread draws). Its reports are
# listed, not fatal: the races known there are in the report of the change
# that added this run and wait for their mends.
if [ "${TSAN_GAME:-0}" = 1 ]; then
  cmake -S . -B build/tsan -DZORVEX_GAME=ON >/dev/null
  cmake --build build/tsan -j "$jobs" --target zorvex
  log=build/tsan/game.log
  TSAN_OPTIONS="halt_on_error=0:history_size=4:suppressions=$top/tools/tsan.supp" \
    build/tsan/zorvex --content="$top/Content" --frames="${TSAN_FRAMES:-30}" >"$log" 2>&1 || true
  echo "tsan.sh: the game's run (log $log):"
  grep '^SUMMARY: ThreadSanitizer' "$log" | sort | uniq -c || echo "  no report"
fi
