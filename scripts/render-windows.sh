#!/usr/bin/env bash
# Renders the three windows to PNG (offscreen): German, English, the main
# window live against the simulated module with lamps lit, the parameter
# window after the hand-over and with a threshold list dropped down, and the
# history window after an hour with alarms. Prints the paths.
# On a laptop's screen at 100 % unless told otherwise: ZELK20_SCREEN=1920x1080
# (tests/ui/screens/) and ZELK20_SCALE=1.5 (Qt's scale factor) render them
# as a screen of that size at that scale shows them.
# Usage: render-windows.sh [DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >/dev/null
screen="$PWD/tests/ui/screens/${ZELK20_SCREEN:-1366x768}.json"
[ -f "$screen" ] || { echo "render-windows: no screen $screen" >&2; exit 2; }
QT_QPA_PLATFORM="offscreen:configfile=$screen" QT_SCALE_FACTOR="${ZELK20_SCALE:-1}" \
  build/tests/render_windows "${1:-build/windows}" 2>/dev/null
