#!/usr/bin/env bash
# Builds the game (optimised) and runs it on the demo content, headless unless
# --window asks for a window (see README.md); extra arguments go to the game
# (tools/run.sh --help lists them). With no arguments it plays the first ride
# headless: Content/Host/FirstRide.pad from the boot through the main menu,
# the demo level and the pause menu back to the main menu. The content folder is the one
# --content=FOLDER or ZORVEX_CONTENT names, else Content/ above the program;
# the game's exit code is this script's.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
tools/bootstrap.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVEX_TESTS=OFF -DZORVEX_BENCH=OFF >/dev/null
# The build's progress is shown only when the build fails.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
cmake --build build/release -j "${JOBS:-$(nproc)}" --target zorvex >"$log" 2>&1 || { cat "$log"; exit 1; }
rm -f "$log"
trap - EXIT
if [ $# -eq 0 ]; then
  set -- --frames=2400 --pad-script="$top/Content/Host/FirstRide.pad"
fi
exec build/release/zorvex "$@"
