#!/usr/bin/env bash
# Builds the game (optimised) and runs it headless on the demo content in
# Content/; extra arguments go to the game's command line.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
tools/bootstrap.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVEX_TESTS=OFF -DZORVEX_BENCH=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target zorvex
ZORVEX_CONTENT="$top/Content" exec build/release/zorvex "$@"
