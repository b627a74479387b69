#!/usr/bin/env bash
# Builds libmodbus for 64-bit Windows (x86_64-w64-mingw32) from Debian's own
# source package, as a static library for zelk20ctl.exe's Modbus TCP server,
# into a cache folder outside the checkout:
#   ZELK20_WINDOWS_MODBUS   the install prefix (default /var/cache/zelk20/libmodbus-mingw64)
# with include/modbus/modbus.h and lib/libmodbus.a. Nothing is done when the
# prefix's stamp matches this recipe. Four C files and a configuration header
# are all it takes, so the sources are compiled directly: no autotools.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts_dir=$PWD/scripts

prefix=${ZELK20_WINDOWS_MODBUS:-/var/cache/zelk20/libmodbus-mingw64}
cc=x86_64-w64-mingw32-gcc-posix
recipe="libmodbus $(apt-cache policy libmodbus-dev 2>/dev/null | sed -n 's/^ *Candidate: //p'); $($cc --version 2>/dev/null | head -n 1); $(sha256sum "$0" | cut -c1-16)"
if [ -f "$prefix/zelk20-recipe" ] && [ "$(cat "$prefix/zelk20-recipe")" = "$recipe" ]; then
  echo "windows-modbus: $prefix is up to date"
  exit 0
fi
command -v "$cc" >/dev/null || { echo "windows-modbus: $cc is missing (scripts/setup.sh installs it)" >&2; exit 2; }

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && "$scripts_dir/debian-source.sh" libmodbus)
src=$(echo "$work"/libmodbus-*/)
version=$(sed -n 's/^m4_define(\[libmodbus_version_\(major\|minor\|micro\)\], \[\([0-9]*\)\])/\2/p' "$src/configure.ac" | paste -sd.)
IFS=. read -r major minor micro <<<"$version"
[ -n "$micro" ] || { echo "windows-modbus: no version in $src/configure.ac" >&2; exit 1; }

# The configuration the project keeps for Windows, with its version filled in.
sed "s/@LIBMODBUS_VERSION@/$version/g" "$src/src/win32/config.h.win32" >"$work/config.h"
sed -e "s/@LIBMODBUS_VERSION_MAJOR@/$major/" -e "s/@LIBMODBUS_VERSION_MINOR@/$minor/" \
  -e "s/@LIBMODBUS_VERSION_MICRO@/$micro/" -e "s/@LIBMODBUS_VERSION@/$version/g" \
  "$src/src/modbus-version.h.in" >"$src/src/modbus-version.h"
objects=()
for file in modbus modbus-data modbus-tcp modbus-rtu; do
  "$cc" -O2 -DHAVE_CONFIG_H -DOS_WIN32 -I"$work" -I"$src/src" -c "$src/src/$file.c" -o "$work/$file.o" 2>>"$work/build.log" || {
    cat "$work/build.log"
    echo "windows-modbus: $file.c did not compile" >&2
    exit 1
  }
  objects+=("$work/$file.o")
done
"${sudo_cmd[@]}" rm -rf "$prefix"
"${sudo_cmd[@]}" mkdir -p "$prefix/include/modbus" "$prefix/lib"
"${sudo_cmd[@]}" chown -R "$(id -u):$(id -g)" "$prefix"
x86_64-w64-mingw32-ar rcs "$prefix/lib/libmodbus.a" "${objects[@]}"
cp "$src"/src/modbus.h "$src"/src/modbus-version.h "$src"/src/modbus-tcp.h "$src"/src/modbus-rtu.h "$prefix/include/modbus/"
cp "$src/COPYING.LESSER" "$prefix/"
echo "$recipe" >"$prefix/zelk20-recipe"
echo "windows-modbus: built libmodbus $version for Windows into $prefix"
