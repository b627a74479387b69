#!/usr/bin/env bash
# Builds Qt 6.4.2 for 64-bit Windows (x86_64-w64-mingw32, posix threads) from
# Debian's own source packages, statically, with only what zelk20.exe and its
# Windows test program need: Core, Gui, Widgets, PrintSupport, Test, the
# windows platform plugin and the native (Vista) style; then QCustomPlot
# against it. The result goes to a cache folder outside the checkout:
#   ZELK20_WINDOWS_QT   the install prefix (default /var/cache/zelk20/qt-6.4.2-mingw64-static)
# Nothing is done when the prefix's stamp matches this recipe, so a second run
# is cheap; a run while another builds waits for it (a lock beside the work
# folder). Run as root or with sudo (it may add a deb-src entry and packages).
#
# Static, because a technician then copies one zelk20.exe onto a service
# laptop (no DLLs to keep beside it); the program is GPL-3.0-or-later and its
# sources go with it, which covers Qt's LGPL/GPL terms for static linking.
# Qt Svg is not built: its Debian source cannot be fetched, and the program
# draws its pictures from PNGs that the host's Qt Svg renders at build time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts_dir=$PWD/scripts

prefix=${ZELK20_WINDOWS_QT:-/var/cache/zelk20/qt-6.4.2-mingw64-static}
work=${ZELK20_WINDOWS_QT_WORK:-$(dirname "$prefix")/work}
qt_version=6.4.2
toolchain=$PWD/cmake/mingw-w64-x86_64.cmake

qt_features=(
  -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_xml=OFF -DFEATURE_dbus=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF
  # The Windows font engine serves; without FreeType there is no offscreen platform.
  -DFEATURE_freetype=OFF
  # Without direct2d Qt builds no DirectWrite font engine; the GDI one serves.
  -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF
  # Debian's source strips the tablet headers the windows platform plugin wants.
  -DFEATURE_tabletevent=OFF
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
)
# What the stamp holds: a change to any of it builds afresh.
recipe="qt6-base $qt_version static; qcustomplot 2.1.0; $(x86_64-w64-mingw32-g++-posix --version 2>/dev/null | head -n 1); ${qt_features[*]}; $(sha256sum "$toolchain" | cut -c1-16)"
# `windows-qt.sh --recipe` prints the stamp an up-to-date prefix holds.
if [ "${1:-}" = --recipe ]; then
  echo "$recipe"
  exit 0
fi

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# One build at a time: two checkouts on one machine share the work folder
# and the prefix, and the second would delete the first one's sources and
# prefix under its build. The second waits for the lock, then finds the
# prefix the first one made up to date.
lock=$work.lock
"${sudo_cmd[@]}" mkdir -p "$(dirname "$work")"
if [ ! -w "$lock" ]; then
  "${sudo_cmd[@]}" touch "$lock"
  "${sudo_cmd[@]}" chown "$(id -u):$(id -g)" "$lock"
fi
exec 9>>"$lock"
if ! flock -n 9; then
  echo "windows-qt: another build of the Windows Qt holds $lock; waiting for it to end"
  flock 9
fi

if [ -f "$prefix/zelk20-recipe" ] && [ "$(cat "$prefix/zelk20-recipe")" = "$recipe" ]; then
  echo "windows-qt: $prefix is up to date"
  exit 0
fi
started=$SECONDS
packages=(g++-mingw-w64-x86-64-posix cmake ninja-build dpkg-dev qt6-base-dev qt6-base-dev-tools)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi

"${sudo_cmd[@]}" mkdir -p "$work"
"${sudo_cmd[@]}" chown "$(id -u):$(id -g)" "$work"
cd "$work"
rm -rf src && mkdir src
(cd src && "$scripts_dir/debian-source.sh" qt6-base qcustomplot)
qtbase=$(echo "$work"/src/qt6-base-*/)
qcustomplot=$(echo "$work"/src/qcustomplot-*/)

# With direct2d off Qt has no DirectWrite font engine, but the Windows print
# engine still asks for it under directwrite alone.
engine=$qtbase/src/printsupport/platform/windows/qprintengine_win.cpp
grep -q '^#if QT_CONFIG(directwrite)$' "$engine" || { echo "windows-qt: $engine has changed" >&2; exit 1; }
sed -i 's/^#if QT_CONFIG(directwrite)$/#if QT_CONFIG(directwrite) \&\& QT_CONFIG(direct2d)/' "$engine"

# Qt's host tools (moc, rcc, uic) come from Debian's qt6-base-dev, same version.
rm -rf build-qtbase
nice cmake -S "$qtbase" -B build-qtbase -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
  "${qt_features[@]}" >configure.log 2>&1 || {
  tail -n 60 configure.log
  echo "windows-qt: Qt's configure failed (log: $work/configure.log)" >&2
  exit 1
}
echo "windows-qt: configured Qt in $((SECONDS - started)) s; building (about 20 minutes on 2 cores)"
"${sudo_cmd[@]}" rm -rf "$prefix"
"${sudo_cmd[@]}" mkdir -p "$prefix"
"${sudo_cmd[@]}" chown "$(id -u):$(id -g)" "$prefix"
nice cmake --build build-qtbase -j"$(nproc)" >build.log 2>&1 || {
  grep -m 20 -B 2 -A 10 'error' build.log || tail -n 60 build.log
  echo "windows-qt: Qt's build failed (log: $work/build.log)" >&2
  exit 1
}
cmake --install build-qtbase >install.log 2>&1

# QCustomPlot as a static library under the same prefix, with Debian's CMake
# package (QCustomPlotQt6::QCustomPlotQt6); its CMake file builds a shared one.
# Without its export define, its header declares the classes plainly, as a static library wants.
sed -i -e 's/add_library(${LIB_NAME} SHARED/add_library(${LIB_NAME} STATIC/' \
  -e '/add_definitions(-DQCUSTOMPLOT_COMPILE_LIBRARY)/d' "$qcustomplot/CMakeLists.txt"
rm -rf build-qcustomplot
nice cmake -S "$qcustomplot" -B build-qcustomplot -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DUSE_QT_VERSION=6 >qcustomplot.log 2>&1 &&
  nice cmake --build build-qcustomplot >>qcustomplot.log 2>&1 &&
  cmake --install build-qcustomplot >>qcustomplot.log 2>&1 || {
  tail -n 40 qcustomplot.log
  echo "windows-qt: QCustomPlot's build failed (log: $work/qcustomplot.log)" >&2
  exit 1
}

# The build trees are large (over 2 GB); the prefix is all that is used.
rm -rf build-qtbase build-qcustomplot src
echo "$recipe" >"$prefix/zelk20-recipe"
echo "windows-qt: built Qt $qt_version for Windows into $prefix in $((SECONDS - started)) s ($(du -sh "$prefix" | cut -f1))"
