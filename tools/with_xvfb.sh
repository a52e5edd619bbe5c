#!/usr/bin/env bash
# Runs a command on a private X display of its own (Xvfb), for the tests that
# open windows; the display goes away with the command, whose exit code this
# script returns. Where Xvfb is missing or cannot start, the command runs
# without a display and ZORVEX_NO_DISPLAY says why (its window tests skip).
#
#   tools/with_xvfb.sh COMMAND [ARGUMENTS...]
set -uo pipefail
unset DISPLAY WAYLAND_DISPLAY
# Seconds Xvfb may take to come up.
start_seconds=10

if ! command -v Xvfb >/dev/null 2>&1; then
  export ZORVEX_NO_DISPLAY="Xvfb is not installed (tools/bootstrap.sh installs it)"
  exec "$@"
fi

work=$(mktemp -d)
# Xvfb picks a free display number and writes it to descriptor 3 once ready.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/log" &
server=$!
# The display goes with this script, however it ends.
stop() {
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 143' TERM INT
for _ in $(seq $((start_seconds * 20))); do
  [ -s "$work/display" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
number=$(tr -d '[:space:]' <"$work/display")
if [ -z "$number" ]; then
  export ZORVEX_NO_DISPLAY="Xvfb could not start: $(tail -n 1 "$work/log" 2>/dev/null)"
  stop
  trap - EXIT
  exec "$@"
fi

DISPLAY=":$number" "$@"
