#!/usr/bin/env bash
# Runs a window test on a screen of the given size with a window manager, as
# users run the program: Xvfb with openbox, on the first free X display of a
# range (ZELK20_TEST_DISPLAYS, "90-199" unless given), both stopped after.
# Usage: under_window_manager.sh WIDTHxHEIGHT PROGRAM [ARGUMENTS...]
set -euo pipefail
size=$1
shift
for tool in Xvfb openbox; do
  command -v "$tool" >/dev/null || { echo "under_window_manager: $tool is not installed (scripts/setup.sh)" >&2; exit 1; }
done
range=${ZELK20_TEST_DISPLAYS:-90-199}
work=$(mktemp -d)
server=
manager=
stop() {
  [ -z "$manager" ] || kill "$manager" 2>/dev/null || true
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap stop EXIT

source "$(dirname "$0")/../../scripts/x-display.sh"
start_xvfb "$size" "$range" "$work/xvfb.log" || true
server=$xvfb_server
[ -n "$server" ] || { echo "under_window_manager: no free X display in $range" >&2; exit 1; }

openbox >"$work/openbox.log" 2>&1 &
manager=$!
QT_QPA_PLATFORM=xcb "$@"
