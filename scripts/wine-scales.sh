#!/usr/bin/env bash
# Photographs the Windows build's main window under Wine on a laptop's screen
# (Xvfb 1366x768 with openbox) at the given system scales (LogPixels 120 =
# 125 %, 144 = 150 %), to look at whether it fits the screen whole. Needs the
# Windows build (scripts/windows-build.sh, or build-windows-gui/bin/zelk20.exe).
# Usage: wine-scales.sh OUTPUT_DIR [DPI...]   (default 120 144)
set -euo pipefail
cd "$(dirname "$0")/.."
check_name=wine-scales
output=$(realpath -m "${1:?usage: wine-scales.sh OUTPUT_DIR [DPI...]}")
shift
dpis=("$@")
[ ${#dpis[@]} -gt 0 ] || dpis=(120 144)
program=build-windows-gui/bin/zelk20.exe
[ -f "$program" ] || { echo "$check_name: no $program (scripts/windows-build.sh)" >&2; exit 2; }
for tool in Xvfb openbox import; do
  command -v "$tool" >/dev/null || { echo "$check_name: $tool is missing (scripts/setup.sh installs it)" >&2; exit 2; }
done
source scripts/wine-common.sh
mkdir -p "$output"

laptop_screen

for dpi in "${dpis[@]}"; do
  system_scale "$dpi"
  wine "$program" >"$work/zelk20-$dpi.log" 2>&1 &
  started=$!
  sleep 20
  import -window root "$output/wine_main_${dpi}dpi.png"
  echo "$check_name: $output/wine_main_${dpi}dpi.png"
  kill "$started" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
done
