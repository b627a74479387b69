#!/usr/bin/env bash
# Runs the Windows zelk20ctl.exe under Wine against simulated modules, so that
# the Win32 back end (CreateFileA on \\.\COMk, the COMMTIMEOUTS read bounds,
# ReadFile and WriteFile) is exercised and not only linked. Builds what it
# needs (the cross build and the simulated module), makes a fresh Wine prefix
# in a temporary folder and maps the ports in Wine's registry port table:
#   COM1   a module as it comes
#   COM3   a silent module
#   COM10  a module with Uin1 below power good, COM11 one with Uin2 below it
# Ends with "N passed, M failed" and exits non-zero when anything failed.
# Then zelk20ctl.exe's Modbus TCP server read by mbpoll and sent a bad
# quantity, and an --on-event command with the event in its environment; an
# --on-event program that cannot run refused at the start, what a command
# leaves running ended with it, and a '#' beginning a word of a settings
# value refused.
# Not covered here, because Wine neither enforces an exclusive open of a serial
# port nor reports an unplugged one: those two cases stay with the Linux tests.
set -euo pipefail
cd "$(dirname "$0")/.."

check_name=wine-check
source scripts/wine-common.sh

# What it needs: zelk20ctl.exe from the cross build, the native simulated module.
if ! scripts/cross-windows.sh >"$work/build.log" 2>&1; then
  cat "$work/build.log"
  echo "wine-check: the cross build failed" >&2
  exit 2
fi
[ -f build/CMakeCache.txt ] || cmake -S . -B build >/dev/null
if ! cmake --build build --target zelk20-sim -j"$(nproc)" >"$work/build.log" 2>&1; then
  cat "$work/build.log"
  echo "wine-check: the simulated module did not build" >&2
  exit 2
fi
exe=build-windows/bin/zelk20ctl.exe

start_module COM1
start_module COM3 --silent
start_module COM10 --alarm 01
start_module COM11 --alarm 02

map_ports COM1 COM3 COM10 COM11

# Runs zelk20ctl.exe with the given arguments (bounded, so a hang is a failure);
# its exit code is in $code, its output in $out.
# zelk20ctl prints something on every path; a run with no output at all is
# Wine failing to start the program (its server connection lost, say), and
# is run once more.
ctl() {
  for attempt in 1 2; do
    code=0
    timeout 60 wine "$exe" "$@" >"$out" 2>&1 </dev/null || code=$?
    [ -s "$out" ] && break
    echo "       (wine started nothing for: $*; run again)"
  done
}
ctl monitor --port COM1 --frames 3
check "monitor COM1 --frames 3" 0 "3 frames shown, 0 refused" "| no alarm"
ctl monitor --port COM1 --seconds 1.5
check "monitor COM1 --seconds 1.5 ends by itself" 0 "| no alarm" "frames shown, 0 refused"
ctl monitor --port COM3 --seconds 1.5
check "monitor of the silent COM3 names it by its device and exits 1" 1 "COM3 (\\Device\\" "): no data from the module for a second" \
  "0 frames shown" "): no valid frame from the module during the whole run"

# The log for German spreadsheet programs: a byte-order mark, semicolons, decimal commas.
ctl monitor --port COM1 --frames 2 --csv "$(windows_path "$work/de.csv")" --csv-format excel-de
check "monitor COM1 --csv-format excel-de" 0 "2 frames shown, 0 refused"
code=0
{
  head -c 8 "$work/de.csv" | od -An -tx1
  sed -n 2p "$work/de.csv"
} >"$out" 2>&1 || code=1
head -c 8 "$work/de.csv" | od -An -tx1 | grep -q "ef bb bf 74 69 6d 65 3b" || code=1
sed -n 2p "$work/de.csv" | grep -qE '^[-0-9T:.+]+;[0-9]+,[0-9]{2};' || code=1
check "the excel-de log begins with its byte-order mark and holds decimal commas" 0

# The log is continued after its header by a second run, its events beside
# it; a file that holds anything else, or a device, is left as it is.
ctl monitor --port COM1 --frames 2 --csv "$(windows_path "$work/log.csv")"
ctl monitor --port COM1 --frames 2 --csv "$(windows_path "$work/log.csv")"
check "monitor --csv continues its log" 0 "2 frames shown, 0 refused"
code=0
{ grep -c '^time,' "$work/log.csv"; wc -l <"$work/log.csv"; head -1 "$work/log-events.csv"; } >"$out" 2>&1
[ "$(grep -c '^time,' "$work/log.csv")" = 1 ] && [ "$(wc -l <"$work/log.csv")" = 5 ] || code=1
grep -q '^time,event,state' "$work/log-events.csv" || code=1
check "one header and both runs' rows, the events file beside it" 0
printf 'name,value
keep me,1
' >"$work/notes.csv"
cp "$work/notes.csv" "$work/notes-before.csv"
ctl monitor --port COM1 --frames 2 --csv "$(windows_path "$work/notes.csv")"
cmp -s "$work/notes.csv" "$work/notes-before.csv" || code=99
check "monitor --csv onto another file is refused, the file as it was" 2 "holds something other than this log" \
  "--csv-replace"
ctl monitor --port COM1 --frames 1 --csv NUL
check "monitor --csv NUL (a device) is refused" 2 "cannot write the CSV file NUL: not a regular file but a device"
ctl monitor --port COM1 --frames 1 --settings "$(windows_path "$work")"
check "a folder as settings file is refused at once" 2 "cannot read the settings file "

ctl read --port COM1
check "read COM1" 0 "transmission successful!" "threshold U[V]: In1 20,4 In2 20,4 Out 20,4" "Fa: "
ctl write --defaults --verify --port COM1
check "write --defaults --verify COM1" 0 "verified: the module holds the configuration written"

# A configuration of its own on COM11, filed by read --save and written to COM1.
printf 'KORVA_ZELK20\r\nDC,D2,E6,64,32,96;\r\n05,01,28,00;\r\nAE0DFDD12F249\r\n' >"$work/own.txt"
ctl write "$(windows_path "$work/own.txt")" --verify --port COM11
check "write FILE --verify COM11" 0 "verified: the module holds the configuration written"
ctl read --port COM11 --save "$(windows_path "$work/saved.txt")"
check "read --save COM11 says where" 0 "threshold U[V]: In1 22,0 In2 21,0 Out 23,0" "saved to Z:" "saved.txt"
code=0
cmp -s "$work/own.txt" "$work/saved.txt" || code=1
echo "cmp $work/own.txt $work/saved.txt: exit $code" >"$out"
check "the saved file holds what COM11 was given, byte for byte" 0
ctl write "$(windows_path "$work/saved.txt")" --verify --port COM1
check "write of the saved file --verify COM1" 0 "verified: the module holds the configuration written"
ctl read --port COM1
check "COM1 holds the saved configuration" 0 "threshold I[A]: In1 10,0 In2 5,0 Out 15,0"

# --save replaces a file whole, or nothing: the device NUL and a folder are
# refused with the reason, a missing folder with the system's words; no
# temporary file is left beside them.
ctl read --port COM10 --save "$(windows_path "$work/saved.txt")"
check "read --save COM10 over the saved file" 0 "saved to Z:"
code=0
{ cat "$work/saved.txt"; ls "$work"; } >"$out" 2>&1
grep -q "CC,CC,CC,C8,C8,C8;" "$work/saved.txt" && ! ls "$work" | grep -q "tmp" || code=1
check "the file replaced holds COM10's configuration, no temporary file beside it" 0
ctl read --port COM1 --save NUL
check "read --save NUL is refused as a device" 2 "file could not be saved: NUL: not a regular file but a device"
mkdir "$work/folder.txt"
ctl read --port COM1 --save "$(windows_path "$work/folder.txt")"
check "read --save onto a folder is refused" 2 "folder.txt: Is a directory"
ctl read --port COM1 --save "$(windows_path "$work/none/saved.txt")"
check "read --save into a missing folder says the system's reason" 2 "none\\saved.txt: Path not found"

# COM10 and COM11 need the \\.\ form; each must reach its own module.
ctl monitor --port COM10 --frames 2
check "monitor COM10 reaches its module (Uin1 alarm)" 0 "| Uin1<Power Good" "2 frames shown"
ctl monitor --port COM11 --frames 2
check "monitor COM11 reaches its module (Uin2 alarm)" 0 "| Uin2<Power Good" "2 frames shown"
ctl read --port COM10
check "read COM10 has the configuration COM11 was not given" 0 "threshold U[V]: In1 20,4 In2 20,4 Out 20,4"

# Port names in lower case.
ctl monitor --port com10 --frames 1
check "monitor com10" 0 "| Uin1<Power Good" "1 frames shown"
ctl read --port com11
check "read com11" 0 "threshold U[V]: In1 22,0 In2 21,0 Out 23,0"
ctl read --port com1
check "read com1" 0 "threshold I[A]: In1 10,0 In2 5,0 Out 15,0"

# An absent port: the first of COM2..COM9 that neither the registry nor the
# mount manager (which gives the system's own serial devices free numbers)
# has taken.
absent=""
for k in 2 4 5 6 7 8 9; do
  if [ ! -e "$WINEPREFIX/dosdevices/com$k" ] && [ ! -L "$WINEPREFIX/dosdevices/com$k" ]; then
    absent=COM$k
    break
  fi
done
if [ -n "$absent" ]; then
  ctl read --port "$absent"
  check "read of the absent $absent exits 3" 3 "cannot open $absent"
  ctl monitor --port "$absent" --frames 1
  check "monitor of the absent $absent exits 3" 3 "cannot open $absent"
else
  code=1
  ls -l "$WINEPREFIX/dosdevices" >"$out"
  check "a free port number for the absent port" 0
fi

# A file given as the port (a mistyped --port): refused before a byte goes
# out, exit 3, and its bytes as they were.
cp "$work/own.txt" "$work/not-a-port.txt"
file_port=$(windows_path "$work/not-a-port.txt")
file_kept() {
  cmp -s "$work/own.txt" "$work/not-a-port.txt" || { code=99; echo "not-a-port.txt was changed" >>"$out"; }
}
ctl read --port "$file_port"
file_kept
check "read with a file as the port exits 3 and leaves it as it was" 3 "not-a-port.txt is not a serial port ("
ctl write --defaults --port "$file_port"
file_kept
check "write with a file as the port exits 3 and leaves it as it was" 3 "not-a-port.txt is not a serial port ("
ctl monitor --port "$file_port" --frames 1 --lang de
file_kept
check "monitor with a file as the port says so in German" 3 "not-a-port.txt ist keine serielle Schnittstelle ("

# ports: the mapped ports are there, named by the device Windows gives them
# (Wine's SetupAPI lists no Ports-class device for them, so the DOS device
# table tells), never by \\.\COMk; a port said to be absent does not open.
ctl ports
tr -d '\r' <"$out" >"$work/ports.out"
for name in COM1 COM3 COM10 COM11; do
  grep -qE "^$name +\\\\Device\\\\Serial" "$work/ports.out" || { code=98; echo "$name is not listed as there" >>"$out"; }
done
! grep -qF '\\.\' "$work/ports.out" || { code=97; echo "a port is named by its path" >>"$out"; }
[ "$(grep -c '^COM' "$work/ports.out")" = 11 ] || { code=96; echo "not eleven lines" >>"$out"; }
listed_absent=$(sed -n 's/^\(COM[0-9]*\) *no device$/\1/p' "$work/ports.out" | head -n 1)
[ -n "$listed_absent" ] || { code=95; echo "no port listed as absent" >>"$out"; }
check "ports: the four mapped ports there, by Windows' device names, and one absent" 0 "$listed_absent"
ctl read --port "${listed_absent:-COM99}"
check "read of $listed_absent, which ports says is absent, exits 3" 3 "cannot open $listed_absent: no such device"
ctl ports --lang de
check "ports in German" 0 "kein Gerät" "COM10  \\Device\\Serial"

# The silent module: 13 attempts, 400 ms apart, then exit 1.
ctl read --port COM3
check "read of the silent COM3 exits 1 after 13 attempts" 1 "(13 attempts)"
ctl write --defaults --port COM3
check "write to the silent COM3 exits 1 after 13 attempts" 1 "(13 attempts)"

# The report is drawn by zelk20.exe, which this build without Qt lacks:
# zelk20ctl.exe says where it looked, and writes nothing.
ctl report "$(windows_path "$work/visit.pdf")" --port COM1
[ ! -e "$work/visit.pdf" ] || code=1
check "report without zelk20.exe says where it looked, and writes nothing" 2 "report needs " \
  "\\bin\\zelk20.exe beside zelk20ctl: "

# The help says what holds on Windows (no cron, no /etc, no signals), and
# its German comes as UTF-8.
ctl --help --lang de
! grep -qE 'cron|Cron|/etc/zelk20|SIGTERM|Signal N' "$out" || code=1
check "the German help speaks of Windows' own, in UTF-8" 0 "Rückgabewerte" "für die Aufgabenplanung" "130  Laden oder Schreiben durch Strg-C" \
  "Ein USB-Adapter, den Windows COM12 oder höher genannt hat" "eine COM-Anschlussnummer bis COM11 zu geben."
# The same on a console, as cmd.exe and PowerShell show it; the error output
# goes there too.
on_console "wine $exe --help --lang de; wine $exe write nichtda.txt --lang de; true"
check "German reaches a console as written" 0 "Rückgabewerte" "Strg-C" "Gerät" "Datei lässt sich nicht lesen"
# ports' line for an adapter numbered above COM11 is explained with its way out.
ctl ports --help
check "the help on ports tells of adapters numbered COM12 or above" 0 \
  "A USB adapter that Windows numbered COM12 or above" "give it a COM port number up to COM11 in the" "Device Manager"

# --modbus and --on-event: COM10's module (Uin1 alarm) read by the build
# machine's mbpoll from zelk20ctl.exe's Modbus TCP server over Winsock, and
# the alarm's command started by CreateProcessW with the event in its
# environment (cmd's echo to the error output, whose first line the log shows
# with the command's exit status).
modbus_port=$((20000 + RANDOM % 20000))
code=0
timeout 60 wine "$exe" monitor --port COM10 --seconds 6 --modbus "127.0.0.1:$modbus_port" \
  --on-event 'cmd /c echo event %ZELK20_EVENT% %ZELK20_STATE% on %ZELK20_PORT% 1>&2 & exit /b 3' \
  >"$work/modbus-monitor.out" 2>&1 </dev/null &
monitor=$!
: >"$out"
# Until the first frames are in: the link's input (8) says so.
for _ in $(seq 40); do
  sleep 0.25
  mbpoll -m tcp -0 -1 -o 2 -p "$modbus_port" -t 1 -r 0 -c 9 127.0.0.1 >"$work/mbpoll.out" 2>&1 || continue
  grep -qE '^\[8\]:\s+1' "$work/mbpoll.out" && break
done
grep '^\[' "$work/mbpoll.out" | tr -s ' \t' ' ' >>"$out" || code=1
mbpoll -m tcp -0 -1 -o 2 -p "$modbus_port" -t 3 -r 18 -c 2 127.0.0.1 2>&1 | grep '^\[' | tr -s ' \t' ' ' >>"$out" || code=1
# A write is refused: mbpoll says the server's exception.
mbpoll -m tcp -0 -1 -o 2 -p "$modbus_port" -t 4 -r 0 127.0.0.1 5 >>"$out" 2>&1 && code=1
# A read of no register with a read of registers 18 and 19 behind it in one
# send (bash's /dev/tcp as the master): exception 03, then the two registers.
(exec 3<>"/dev/tcp/127.0.0.1/$modbus_port" &&
  printf '\x00\x07\x00\x00\x00\x06\x01\x04\x00\x00\x00\x00\x00\x08\x00\x00\x00\x06\x01\x04\x00\x12\x00\x02' >&3 &&
  timeout 5 head -c 22 <&3 | od -An -tx1 -v -w22) >>"$out" 2>&1 || code=1
wait "$monitor" || code=$?
cat "$work/modbus-monitor.out" >>"$out"
check "monitor COM10 --modbus: mbpoll reads the Uin1 alarm and the link; no register, exception 03, and the read behind it" 0 \
  "[0]: 1" "[8]: 1" "[18]: 1" "[19]: 1" "Illegal function" "masters served" \
  "00 07 00 00 00 03 01 84 03 00 08 00 00 00 07 01 04 04 00 01 00 01"
# The alarm stands from the start: its command hears it as standing, between the run's beginning and end.
check "monitor COM10 --on-event: the alarm's command runs with the event in its environment" 0 \
  "event run began on COM10" "event in1_undervoltage standing on COM10" "event run ended on COM10" "exit status 3" \
  "3 commands run, 3 of them failed"

# --on-event's program is looked for at the start as CreateProcess looks
# (the system folders, PATH, ".exe" added): one found nowhere or a folder is
# bad input said before the port is taken, with where it looked.
ctl monitor --port COM1 --frames 1 --on-event 'zelk20-no-such-program x'
check "monitor --on-event with a program found nowhere exits 2, naming the folders looked in" 2 \
  "--on-event: cannot run zelk20-no-such-program: not found in " "C:\windows\system32"
ctl monitor --port COM1 --frames 1 --lang de --on-event "'$(windows_path "$work")'"
check "monitor --on-event with a folder is refused, in German" 2 "lässt sich nicht ausführen: " " ist ein Ordner"
# A settings line whose value has a word beginning with '#' is refused with its line.
printf 'lang = en\r\non-event = cmd /c exit 0 # the night shift\r\n' >"$work/comment.conf"
ctl monitor --port COM1 --frames 1 --settings "$(windows_path "$work/comment.conf")"
check "a settings value with a word beginning with # is refused with its line" 2 \
  "comment.conf line 2: a # at the start of a word in the value"
# What a command leaves running ends with it (its job object): a ping that
# cmd's start left in the background is gone once cmd has ended, not after
# its 47 pings.
code=0
timeout 60 wine "$exe" monitor --port COM10 --seconds 6 \
  --on-event 'cmd /c start /b ping -n 47 127.0.0.1 & ping -n 3 127.0.0.1 >nul & exit /b 0' >"$out" 2>&1 </dev/null || code=$?
for _ in $(seq 20); do
  ps -eo args | grep -qi '[p]ing.exe -n 47' || break
  sleep 0.25
done
if ps -eo pid,args | grep -i '[p]ing.exe -n 47' >>"$out"; then
  code=99
  echo "the background ping still runs" >>"$out"
fi
check "monitor COM10 --on-event: what the command left running ends with it" 0 "3 commands run, 0 of them failed"

# SetupAPI's records, through Wine's own SetupAPI: Ports-class devices
# declared in the registry as Windows keeps them (an FTDI adapter that
# Windows put on COM14, an on-board port on COM5) are named as the Device
# Manager names them, the one above COM11 with the advice.
code=0
declare_port 'USB\VID_0403&PID_6001\A1B2C3' COM14 'USB Serial Port (COM14)' FTDI || code=1
declare_port 'ACPI\PNP0501\2' COM5 'Kommunikationsanschluss (COM5)' '(Standardanschlusstypen)' || code=1
((code == 0)) || cat "$work/wine.log"
ctl ports
check "ports: SetupAPI's devices as the Device Manager names them, COM14 with the advice" 0 \
  "COM5   Kommunikationsanschluss (PNP0501)" "COM10  \\Device\\Serial" \
  "COM14  USB Serial Port (FTDI, A1B2C3) cannot be picked here: give it a COM port number up to COM11"

echo "$passed passed, $failed failed"
((failed == 0))
