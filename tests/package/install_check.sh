#!/usr/bin/env bash
# Installs the build into a temporary prefix and builds the Debian package,
# then checks what a user's machine would get.
# Usage: install_check.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install check: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for program in zelk20 zelk20ctl zelk20-sim; do
  [ -x "$work/prefix/bin/$program" ] || fail "bin/$program missing"
done
desktop=$work/prefix/share/applications/zelk20.desktop
icon=$work/prefix/share/icons/hicolor/scalable/apps/zelk20.svg
[ -f "$desktop" ] || fail "no desktop entry"
[ -f "$icon" ] || fail "no icon"
desktop-file-validate "$desktop" || fail "desktop entry not valid"
grep -qx 'Exec=zelk20' "$desktop" || fail "desktop entry does not start zelk20"
grep -qx 'Icon=zelk20' "$desktop" || fail "desktop entry does not name the icon"
grep -q '<svg' "$icon" || fail "icon is not SVG"
# The monitor's system service names the installed zelk20ctl.
unit=$work/prefix/lib/systemd/system/zelk20-monitor@.service
[ -f "$unit" ] || fail "no zelk20-monitor@.service"
grep -q "^ExecStart=$work/prefix/bin/zelk20ctl monitor " "$unit" || fail "the unit does not start the installed zelk20ctl"
# The installed companion runs on its own.
# Outputs are taken whole before they are searched: grep -q leaves a pipe at
# its first match, and the writer's broken pipe would fail the check.
help=$("$work/prefix/bin/zelk20ctl" --help) || fail "installed zelk20ctl --help"
grep -q '^Exit codes' <<<"$help" || fail "installed zelk20ctl --help lacks its exit codes"
# report is handed to the zelk20 beside it: a port that is not there is
# that program's answer (3), not a missing program (2).
status=0
"$work/prefix/bin/zelk20ctl" report "$work/report.pdf" --port "$work/no-such-tty" 2>"$work/report.err" || status=$?
[ "$status" -eq 3 ] || fail "installed zelk20ctl report exits $status: $(cat "$work/report.err")"
# Only the report's drawing needs Qt; a cabinet computer without a desktop
# runs zelk20ctl's other commands without Qt's libraries.
qt_libraries=$(ldd "$work/prefix/bin/zelk20ctl" | grep -i 'libQt' || true)
[ -z "$qt_libraries" ] || fail "installed zelk20ctl loads Qt: $qt_libraries"

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >/dev/null
deb=$(ls "$work"/package/zelk20_*.deb)
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/zelk20 ./usr/bin/zelk20ctl ./usr/bin/zelk20-sim ./usr/share/applications/zelk20.desktop \
            ./usr/share/icons/hicolor/scalable/apps/zelk20.svg ./usr/share/doc/zelk20/copyright \
            ./usr/lib/systemd/system/zelk20-monitor@.service ./usr/share/doc/zelk20/monitor.conf.example; do
  grep -q " $path\$" <<<"$contents" || fail "package lacks $path"
done
depends=$(dpkg-deb -f "$deb" Depends)
packaged_unit=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/lib/systemd/system/zelk20-monitor@.service)
grep -q '^ExecStart=/usr/bin/zelk20ctl monitor ' <<<"$packaged_unit" || fail "the packaged unit does not start /usr/bin/zelk20ctl"
for library in libqt6widgets6 libqcustomplot2.1-qt6 libstdc++6 qt6-translations-l10n libmosquitto1; do
  grep -q "$library" <<<"$depends" || fail "package does not depend on $library: $depends"
done
# The pictures are PNGs rendered at build time: no SVG renderer at run time.
! grep -q "libqt6svg" <<<"$depends" || fail "package depends on Qt Svg: $depends"
# The Modbus server answers every request with its own code.
! grep -q "libmodbus" <<<"$depends" || fail "package depends on libmodbus: $depends"
echo "install check: $(basename "$deb"), Depends: $depends"
