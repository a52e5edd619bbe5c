#!/usr/bin/env bash
# Builds the game (optimised) and runs it on the demo content, headless unless
# --window asks for a window (see README.md); extra arguments go to the game
# (tools/run.sh --help lists them). With no arguments it plays the first ride
# headless: Content/Host/FirstRide.pad from the boot through the main menu,
# the demo level and the pause menu back to the main menu. The content folder is the one
# --content=FOLDER or ZORVEX_CONTENT names, else Content/ above the program;
# the game's exit code is this script's.
#
# It says what it does before each step that may take long; on a terminal
# the build shows ninja's own progress line, elsewhere only a failed build's
# output is shown.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
say() { echo "run.sh: $*" >&2; }
say "checking the packages the build needs (tools/bootstrap.sh)"
tools/bootstrap.sh
say "configuring build/release"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVEX_TESTS=OFF -DZORVEX_BENCH=OFF >/dev/null
# Ninja's dry run counts the steps still to do.
steps=$(ninja -C build/release -n zorvex 2>/dev/null | grep -c '^\[' || true)
if [ "$steps" -gt 100 ]; then
  say "building the game: $steps steps, a first build; several minutes (JOBS=N limits the parallel jobs)"
elif [ "$steps" -gt 0 ]; then
  say "building the game: $steps steps"
else
  say "the game is built"
fi
jobs=${JOBS:-$(nproc)}
if [ "$steps" -gt 0 ] && [ -t 2 ]; then
  cmake --build build/release -j "$jobs" --target zorvex >&2
elif [ "$steps" -gt 0 ]; then
  log=$(mktemp)
  trap 'rm -f "$log"' EXIT
  cmake --build build/release -j "$jobs" --target zorvex >"$log" 2>&1 || { cat "$log"; exit 1; }
  rm -f "$log"
  trap - EXIT
fi
if [ $# -eq 0 ]; then
  say "starting the first ride: 2400 frames headless (about half a minute)"
  # Its buttons come at fixed times: a profile the player saved would send it
  # down another path, and it must not write into the player's saves. It
  # keeps its saves in a folder of its own, removed after the ride.
  saves=$(mktemp -d)
  status=0
  XDG_DATA_HOME="$saves" build/release/zorvex --frames=2400 --pad-script="$top/Content/Host/FirstRide.pad" || status=$?
  rm -rf "$saves"
  exit "$status"
fi
say "starting build/release/zorvex $*"
exec build/release/zorvex "$@"
