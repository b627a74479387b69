#!/usr/bin/env bash
# Runs the Windows build of the windows under Wine in Xvfb: the Windows test
# program drives zelk20.exe's windows through their object names against
# simulated modules mapped into a fresh Wine prefix:
#   COM1   a module as it comes
#   COM3   a silent module
#   COM10  a module with Uin1 below power good
#   COM14  an FTDI adapter in SetupAPI's records, beyond the tool's reach
# then the installer is run silently, the installed zelk20.exe started through
# its Start menu entry (and, with ZELK20_SCREENSHOTS=DIR, photographed live in German and
# English, the port list open in the test program), and the uninstaller run. Last, the windows' fit is checked again on a
# laptop's screen under openbox at 125 and 150 %. Needs the Windows Qt (scripts/windows-qt.sh).
# Ends with "N passed, M failed" and exits non-zero when anything failed.
set -euo pipefail
cd "$(dirname "$0")/.."

check_name=windows-gui-check
if ! scripts/windows-build.sh >/tmp/zelk20-windows-build.log 2>&1; then
  cat /tmp/zelk20-windows-build.log
  echo "windows-gui-check: the Windows build failed" >&2
  exit 2
fi
grep '^windows-build: ' /tmp/zelk20-windows-build.log || true
[ -f build/CMakeCache.txt ] || cmake -S . -B build >/dev/null
cmake --build build --target zelk20-sim -j"$(nproc)" >/dev/null
source scripts/wine-common.sh

for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "windows-gui-check: $tool is missing (scripts/setup.sh installs it)" >&2; exit 2; }
done
display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
extra_cleanup+=("kill $!")
export DISPLAY=$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

start_module COM1
start_module COM3 --silent
start_module COM10 --alarm 01
# A crash must fail the run, not wait for someone to close Wine's dialog; the
# fonts Windows has and Wine lacks are mapped to the sans font the Linux
# windows use.
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
for font in "MS Shell Dlg" "MS Shell Dlg 2" "Tahoma" "Segoe UI" "MS Sans Serif" "Microsoft Sans Serif"; do
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$font" /t REG_SZ /d "Liberation Sans" /f >/dev/null 2>&1
done
map_ports COM1 COM3 COM10
# An FTDI adapter that Windows put on COM14, out of the list's reach.
declare_port 'USB\VID_0403&PID_6001\A1B2C3' COM14 'USB Serial Port (COM14)' FTDI ||
  { cat "$work/wine.log"; echo "windows-gui-check: could not declare COM14" >&2; exit 2; }

# What Explorer and a copy onto a laptop see of the programs.
exe=build-windows-gui/bin/zelk20.exe
ctl_exe=build-windows-gui/bin/zelk20ctl.exe
code=0
{ x86_64-w64-mingw32-objdump -p "$exe" | grep Subsystem; x86_64-w64-mingw32-objdump -p "$ctl_exe" | grep Subsystem; } >"$out"
check "zelk20.exe is a windowed program, zelk20ctl.exe a console one" 0 "(Windows GUI)" "(Windows CUI)"
version=$(sed -n 's/^project(zelk20 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
strings -el "$exe" >"$out"
check "zelk20.exe carries its version resource" 0 "ZELK20 service tool" "$version" "GPL-3.0-or-later"
code=0
unzip -l build-windows-gui/zelk20-*-win64.zip >"$out"
! grep -qi '\.dll$' "$out" || code=1
# One copy of Qt: the reports are drawn by zelk20.exe, not a program of their own.
[ "$(grep -c '\.exe$' "$out")" -eq 2 ] || code=1
check "the zip holds the two programs, licence and README, and no DLL" 0 zelk20.exe zelk20ctl.exe \
  LICENSE.txt README.txt

# The test program; Qt Test writes its log to a file (a program without a
# console would send it to the debugger).
test_exe=build-windows-gui/tests/microsoft_windows/zelk20-windows-gui-test.exe
code=0
if [ -n "${ZELK20_SCREENSHOTS:-}" ]; then
  mkdir -p "$ZELK20_SCREENSHOTS"
  export ZELK20_SCREENSHOTS_WINDOWS
  ZELK20_SCREENSHOTS_WINDOWS=$(windows_path "$(realpath "$ZELK20_SCREENSHOTS")")
fi
timeout 300 wine "$test_exe" -o "$(windows_path "$work/gui-test.txt"),txt" >"$work/gui-test.out" 2>&1 </dev/null || code=$?
touch "$work/gui-test.txt"
while read -r verdict name; do
  case $verdict in
    PASS) passed=$((passed + 1)); echo "ok     ${name%%(*}" ;;
    FAIL!) failed=$((failed + 1)); echo "FAILED ${name%%(*}" ;;
  esac
done < <(grep -E '^(PASS|FAIL!) ' "$work/gui-test.txt" | grep -v -E '(init|cleanup)TestCase\(\)' | sed 's/ *: / /')
grep -E '^(FAIL!|   Loc|QWARN|QFATAL)' "$work/gui-test.txt" | sed 's/^/         /' || true
cp "$work/gui-test.txt" "$out"
if ! grep -q '^Totals: .* 0 failed' "$out" || [ "$code" -ne 0 ]; then
  sed 's/^/         /' "$work/gui-test.out" | tail -n 20
fi
check "the Windows test program ends with exit 0 and its totals" 0 "Totals: "

# Its file dialogs came and went: the key Qt keeps for all its programs'
# dialogs, not there before, is not there after them either.
code=0
if wine reg query 'HKCU\Software\QtProject' >"$out" 2>&1; then code=1; fi
check "the file dialogs leave nothing under HKCU\\Software\\QtProject" 0

# The installer, silently; then the installed program from its place.
setup=$(echo build-windows-gui/zelk20-*-win64-setup.exe)
installed="$WINEPREFIX/drive_c/Program Files/ZELK20 service tool"
code=0
timeout 120 wine "$setup" /S >"$out" 2>&1 </dev/null || code=$?
ls "$installed" >>"$out" 2>&1 || true
[ "$(ls "$installed" | grep -c -i '\.exe$')" -eq 3 ] || code=1
check "the installer puts the two programs, licence and uninstaller in Program Files" 0 \
  zelk20.exe zelk20ctl.exe LICENSE.txt README.txt Uninstall.exe
code=0
find "$WINEPREFIX/drive_c" -path '*Start Menu*' -name '*.lnk' >"$out" 2>&1
check "the installer adds a Start menu entry" 0 "ZELK20 service tool/ZELK20 service tool.lnk"
start_entry=$(find "$WINEPREFIX/drive_c" -path '*Start Menu*' -name 'ZELK20 service tool.lnk' | head -n 1)
code=0
strings "$start_entry" >"$out" 2>&1 || code=1
strings -el "$start_entry" >>"$out" 2>&1 || true
! grep -qi 'bin\\zelk20.exe' "$out" || code=1
check "the Start menu entry leads to the installed zelk20.exe" 0 "ZELK20 service tool\\zelk20.exe"

code=0
timeout 60 wine "C:\\Program Files\\ZELK20 service tool\\zelk20ctl.exe" monitor --port COM10 --frames 2 >"$out" 2>&1 || code=$?
check "the installed zelk20ctl.exe reaches COM10" 0 "| Uin1<Power Good" "2 frames shown"

# report, handed to the zelk20.exe beside it: the PDF of COM10's run, to a
# folder with a space and an umlaut in its name; zelk20.exe's lines reach
# zelk20ctl.exe's output.
report_dir="$work/Berichte Schaltschrank Ü3"
mkdir -p "$report_dir"
code=0
timeout 120 wine "C:\\Program Files\\ZELK20 service tool\\zelk20ctl.exe" report \
  "$(windows_path "$report_dir/visit.pdf")" --port COM10 --minutes 0.05 >"$out" 2>&1 </dev/null || code=$?
# It opens no window: not a word of Qt's about screens or the process's DPI awareness reaches its output.
if grep -qiE 'qt\.|dpi' "$out"; then
  echo "(a line of Qt's above)" >>"$out"
  code=1
fi
pdftotext -layout "$report_dir/visit.pdf" - >>"$out" 2>&1 || code=1
check "the installed zelk20ctl.exe writes COM10's report, without a word of Qt's" 0 "report written to" \
  "Service report ZELK20" "The module's configuration (last read)" "Uin1<Power Good" "ZELK20-Version: V1.3"
if [ -n "${ZELK20_SCREENSHOTS:-}" ] && [ -f "$report_dir/visit.pdf" ]; then
  mkdir -p "$ZELK20_SCREENSHOTS"
  cp "$report_dir/visit.pdf" "$ZELK20_SCREENSHOTS/wine_report_en.pdf"
fi

# The same on a console, in German: zelk20.exe, a windowed program, prints
# through zelk20ctl.exe's console.
on_console "wine 'C:\\Program Files\\ZELK20 service tool\\zelk20ctl.exe' report \
  '$(windows_path "$report_dir/Bericht.pdf")' --port COM10 --minutes 0.05 --lang de"
check "the report's lines reach zelk20ctl.exe's console, in German" 0 "Bericht geschrieben: " \
  "Schaltschrank Ü3\\Bericht.pdf"

# Ended otherwise than by Ctrl-C (its console closed, the task ended),
# zelk20ctl.exe takes the zelk20.exe drawing its report with it: nothing
# goes on running, and no report is written.
code=0
wine "C:\\Program Files\\ZELK20 service tool\\zelk20ctl.exe" report "$(windows_path "$work/ended.pdf")" --port COM10 \
  --minutes 1 >"$work/ended.out" 2>&1 </dev/null &
ctl_pid=$!
drawing=""
for _ in $(seq 150); do
  drawing=$(pgrep -f -- '--zelk20ctl-report report' | head -n 1) && [ -n "$drawing" ] && break
  sleep 0.2
done
{ echo "drawing: ${drawing:-none}"; cat "$work/ended.out"; } >"$out"
[ -n "$drawing" ] || code=1
sleep 2
kill -9 "$ctl_pid" 2>/dev/null || true
wait "$ctl_pid" 2>/dev/null || true
for _ in $(seq 50); do
  [ -n "$drawing" ] && kill -0 "$drawing" 2>/dev/null || break
  sleep 0.2
done
if [ -n "$drawing" ] && kill -0 "$drawing" 2>/dev/null; then
  echo "zelk20.exe still runs after zelk20ctl.exe ended" >>"$out"
  kill -9 "$drawing" 2>/dev/null || true
  code=1
fi
[ ! -e "$work/ended.pdf" ] || code=1
check "zelk20.exe drawing a report ends with zelk20ctl.exe" 0 "drawing: "

code=0
timeout 60 wine "C:\\Program Files\\ZELK20 service tool\\zelk20.exe" --version >"$out" 2>&1 </dev/null || code=$?
check "the installed zelk20.exe --version answers and ends" 0 "zelk20 $version"

# Started as a technician starts it: through the Start menu entry.
wine start /unix "$start_entry" >"$work/zelk20.out" 2>&1 &
program=$!
window=""
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^ZELK20$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.2
done
code=0
[ -n "$window" ] || code=1
echo "window: ${window:-none}" >"$out"
check "the Start menu entry opens zelk20.exe's main window" 0
if [ -n "$window" ] && [ -n "${ZELK20_SCREENSHOTS:-}" ]; then
  mkdir -p "$ZELK20_SCREENSHOTS"
  sleep 3  # live values from COM1
  import -window root "$ZELK20_SCREENSHOTS/wine_main_de.png"
  # The English flag, at (712, 580) in the window's inside, below the menu bar.
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove --window "$window" 728 $((596 + ${ZELK20_MENU_HEIGHT:-21})) click 1
  sleep 2
  import -window root "$ZELK20_SCREENSHOTS/wine_main_en.png"
  echo "windows-gui-check: screenshots in $ZELK20_SCREENSHOTS (wine_main_de.png, wine_main_en.png, wine_report_en.pdf)"
fi
kill "$program" 2>/dev/null || true
timeout 20 wine taskkill /f /im zelk20.exe >/dev/null 2>&1 || true

# What the program keeps for the user, as a run would have left it.
wine reg add 'HKCU\Software\KORVA\ZELK20\verlauf' /v geometry /t REG_SZ /d kept /f >/dev/null 2>&1
code=0
timeout 120 wine "C:\\Program Files\\ZELK20 service tool\\Uninstall.exe" /S >"$out" 2>&1 </dev/null || code=$?
# The uninstaller runs on from a copy of itself, and removes the Start menu
# entry after the program's folder; wait for both.
leftovers() { { [ ! -e "$installed" ] || find "$installed"; find "$WINEPREFIX/drive_c" -path '*Start Menu*' -iname '*ZELK20*'; } 2>&1; }
for _ in $(seq 150); do [ -z "$(leftovers)" ] && break; sleep 0.2; done
leftovers=$(leftovers)
if [ -n "$leftovers" ]; then code=1; echo "left behind: $leftovers" >>"$out"; fi
if wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\ZELK20 service tool' >/dev/null 2>&1; then
  code=1
  echo "left behind: the uninstall entry in the registry" >>"$out"
fi
if wine reg query 'HKLM\Software\KORVA Elektronik GmbH' >/dev/null 2>&1; then
  code=1
  echo "left behind: the installer's key under the maker in the registry" >>"$out"
fi
if wine reg query 'HKCU\Software\KORVA' >/dev/null 2>&1; then
  code=1
  echo "left behind: the program's settings in the registry" >>"$out"
fi
check "the uninstaller leaves nothing behind" 0

# The windows on a laptop's screen (1366x768, openbox) at the system's scales
# of 125 and 150 %: the test program's fit check again at each, which says
# the scale its windows stood at.
laptop_screen
for dpi in 120 144; do
  system_scale "$dpi"
  code=0
  timeout 120 wine "$test_exe" every_window_lies_within_the_screen -o "$(windows_path "$work/fit-$dpi.txt"),txt" \
    >"$work/fit-$dpi.out" 2>&1 </dev/null || code=$?
  { cat "$work/fit-$dpi.txt" "$work/fit-$dpi.out"; } >"$out" 2>&1 || true
  check "every window lies within a 1366x768 screen at $((dpi * 100 / 96)) % (LogPixels $dpi)" 0 \
    "PASS   : WindowsGuiTest::every_window_lies_within_the_screen()" " at $(awk "BEGIN { print $dpi / 96 }")"
done

echo "$passed passed, $failed failed"
((failed == 0))
