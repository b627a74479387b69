#!/usr/bin/env bash
# Cross-builds the whole program for 64-bit Windows against the Windows Qt that
# scripts/windows-qt.sh leaves in its cache, warnings as errors: zelk20.exe
# (the windows), zelk20ctl.exe and the Windows test program of the windows;
# then packs the zip and the installer. Prints their paths and sizes.
#   ZELK20_WINDOWS_QT   the Windows Qt (default /var/cache/zelk20/qt-6.4.2-mingw64-static)
set -euo pipefail
cd "$(dirname "$0")/.."

qt=${ZELK20_WINDOWS_QT:-/var/cache/zelk20/qt-6.4.2-mingw64-static}
if [ ! -f "$qt/zelk20-recipe" ]; then
  echo "windows-build: no Windows Qt in $qt; build it with scripts/windows-qt.sh (about 25 minutes on 2 cores)" >&2
  exit 2
fi
for tool in makensis x86_64-w64-mingw32-g++-posix; do
  command -v "$tool" >/dev/null || { echo "windows-build: $tool is missing (scripts/setup.sh installs it)" >&2; exit 2; }
done

# The pictures are rendered by the build machine's own tool.
[ -f build/CMakeCache.txt ] || cmake -S . -B build >/dev/null
cmake --build build --target zelk20-svg-to-png -j"$(nproc)" >/dev/null

out=build-windows-gui
mkdir -p "$out"
log=$PWD/$out/windows-build.log
cmake --no-warn-unused-cli -S . -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_PREFIX_PATH="$qt" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DZELK20_SVG_TO_PNG="$PWD/build/resources/zelk20-svg-to-png" \
  -DZELK20_WERROR=ON -DCMAKE_BUILD_TYPE=Release >"$log" 2>&1 || {
  cat "$log"
  echo "windows-build: configure failed" >&2
  exit 1
}
if ! cmake --build "$out" -j"$(nproc)" >"$log" 2>&1; then
  cat "$log"
  echo "windows-build: the build failed" >&2
  exit 1
fi
if ! (cd "$out" && cpack -G "ZIP;NSIS") >"$log" 2>&1; then
  cat "$log"
  echo "windows-build: packing failed" >&2
  exit 1
fi
for file in "$out"/zelk20-*-win64.zip "$out"/zelk20-*-win64-setup.exe; do
  echo "windows-build: $file ($(du -h "$file" | cut -f1))"
done
