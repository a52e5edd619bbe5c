#!/usr/bin/env bash
# Builds the front end's tests with ThreadSanitizer into build/tsan and runs
# the cases that start a real loading-screen thread, many times over (many
# start and stop cycles each). Not part of tools/test.sh, which builds with
# AddressSanitizer (the two do not mix) and must stay within the CI's time:
# run this when the loading thread or what it draws changes.
#
#   tools/tsan.sh                      # 50 repeats, 2 jobs
#   TSAN_REPEAT=200 JOBS=3 tools/tsan.sh
#   TSAN_GAME=1 tools/tsan.sh          # and the game's demo load and ride (slow)
#
# A report from ThreadSanitizer fails the run. Known races outside the
# loading thread's own code are listed, each with its reason, in
# tools/tsan.supp.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
jobs=${JOBS:-2}
repeat=${TSAN_REPEAT:-50}
# TSAN_TARGET=test_platform TSAN_FILTER='LaneScene.*:WorkerPool*:*Graphic*:*Raster*'
# checks the graphics device's lanes and queue of draws.
target=${TSAN_TARGET:-test_frontend}
filter=${TSAN_FILTER:-'LoadingScreenTest.*:LoadingHooksTest.*:LoadingThreadTest.*'}

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1 -fsanitize=thread" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
      -DZORVEX_SANITIZE=OFF -DZORVEX_BENCH=OFF -DZORVEX_GAME=OFF >/dev/null
cmake --build build/tsan -j "$jobs" --target "$target"

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$top/tools/tsan.supp"
export ZORVEX_SOURCE_DIR="$top"
run=("build/tsan/tests/$target" --gtest_brief=1 --gtest_filter="$filter" --gtest_repeat="$repeat")
# Some kernels randomise the address space more than this ThreadSanitizer
# allows for; it then stops at once, and runs with the randomising off.
if ! "${run[@]}" --gtest_list_tests >/dev/null 2>&1 && command -v setarch >/dev/null 2>&1; then
  run=(setarch "$(uname -m)" -R "${run[@]}")
fi
"${run[@]}"
echo "tsan.sh: clean over $repeat repeats of $filter"

# TSAN_GAME=1: also the game itself, headless past the menus into the
# demo's level load (the main thread loading while the loading thread draws)
# and some frames of the ride. A report fails the run here too.
if [ "${TSAN_GAME:-0}" = 1 ]; then
  cmake -S . -B build/tsan -DZORVEX_GAME=ON >/dev/null
  cmake --build build/tsan -j "$jobs" --target zorvex
  log=build/tsan/game.log
  game=(build/tsan/zorvex --content="$top/Content" --skip-menus --frames="${TSAN_FRAMES:-30}")
  if [ "${run[0]}" = setarch ]; then game=(setarch "$(uname -m)" -R "${game[@]}"); fi
  status=0
  TSAN_OPTIONS="halt_on_error=0:exitcode=66:history_size=4:suppressions=$top/tools/tsan.supp" \
    "${game[@]}" >"$log" 2>&1 || status=$?
  if grep -q '^SUMMARY: ThreadSanitizer' "$log"; then
    echo "tsan.sh: the game's run reported races (log $log):"
    grep '^SUMMARY: ThreadSanitizer' "$log" | sort | uniq -c
    exit 1
  fi
  if [ "$status" -ne 0 ]; then
    echo "tsan.sh: the game's run ended with $status (log $log)"
    exit 1
  fi
  echo "tsan.sh: the game's demo load and ride: no report"
fi
