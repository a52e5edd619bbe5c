#!/usr/bin/env bash
# Re-makes the first ride's committed frames (tests/main/golden/) from the
# test build's game, for when the in-game picture is meant to change; check
# the new pictures before committing them. The first_ride test compares
# against them pixel for pixel.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
      -DZORVEX_SANITIZE=ON -DZORVEX_BENCH=ON -DZORVEX_GAME=ON >/dev/null
cmake --build build/test -j "${JOBS:-2}" --target zorvex
ASAN_OPTIONS=detect_leaks=0 /usr/bin/python3 tests/main/first_ride_outcomes.py build/test/zorvex "$top" --remake
