# Sourced by the checks under Wine (wine-check.sh, windows-gui-check.sh):
# a fresh Wine prefix in a temporary folder, simulated modules on the
# build machine mapped into Windows' port table, and the pass/fail tally.
# The caller sets `check_name` and has built build/sim/zelk20-sim.

source scripts/x-display.sh

command -v wine >/dev/null || { echo "$check_name: wine is not installed (apt-get install wine wine64)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zelk20-wine.XXXXXX")
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all
# Without Mono, Gecko and the menu builder a new prefix takes seconds, and
# nothing of it lands outside the temporary folder.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
modules=()
extra_cleanup=()
finish() {
  for pid in "${modules[@]}"; do kill "$pid" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
  for step in "${extra_cleanup[@]}"; do eval "$step" || true; done
  rm -rf "$work"
}
trap finish EXIT

sim=build/sim/zelk20-sim
# One simulated module per mapped port; each prints its pseudo-terminal's path.
declare -A device
start_module() {  # COM name, then the module's switches
  local name=$1
  shift
  "$sim" "$@" >"$work/$name.path" 2>&1 &
  modules+=("$!")
  local deadline=$((SECONDS + 10))
  until [ -s "$work/$name.path" ]; do
    ((SECONDS < deadline)) || { echo "$check_name: the module for $name did not start" >&2; exit 2; }
    sleep 0.05
  done
  device[$name]=$(head -n 1 "$work/$name.path")
}

# Wine's mount manager rewrites symbolic links in dosdevices when it starts,
# so the ports go into its registry table and the server is restarted to read
# it. Then one server for all the runs: left to itself it ends three seconds
# after its last client, and a run that starts just then loses its connection.
map_ports() {  # COM names started with start_module
  for name in "$@"; do
    wine reg add 'HKLM\Software\Wine\Ports' /v "$name" /t REG_SZ /d "${device[$name]}" /f >"$work/wine.log" 2>&1 || {
      cat "$work/wine.log"
      echo "$check_name: wine could not make its prefix or map $name" >&2
      exit 2
    }
  done
  wineserver -w
  wineserver -p >/dev/null 2>&1
}

# A Ports-class device as Windows keeps it in the registry, which Wine's
# SetupAPI lists as Windows' does: what the port list makes of SetupAPI's
# records is tried through the real calls.
declare_port() {  # instance id, port name, friendly name, maker
  local key="HKLM\\System\\CurrentControlSet\\Enum\\$1"
  wine reg add "$key" /v ClassGUID /t REG_SZ /d '{4D36E978-E325-11CE-BFC1-08002BE10318}' /f &&
    wine reg add "$key" /v FriendlyName /t REG_SZ /d "$3" /f &&
    wine reg add "$key" /v Mfg /t REG_SZ /d "$4" /f &&
    wine reg add "$key\\Device Parameters" /v PortName /t REG_SZ /d "$2" /f
} >>"$work/wine.log" 2>&1

# A laptop's screen: Xvfb of 1366x768 with openbox as the window manager, on
# the first free X display from 500, which DISPLAY is set to; both stopped
# with the check.
laptop_screen() {
  start_xvfb 1366x768 500-599 "$work/laptop-xvfb.log" ||
    { echo "$check_name: no free X display for the laptop's screen" >&2; exit 2; }
  local server=$xvfb_server
  openbox >"$work/openbox.log" 2>&1 &
  extra_cleanup+=("kill $! $server 2>/dev/null")
}

# The system's scale as Windows' display settings set it (LogPixels 96 =
# 100 %, 120 = 125 %, 144 = 150 %). Wine's processes take it, and the X
# display, when they start, so the server and its desktop are restarted.
system_scale() {  # LogPixels
  for key in 'HKCU\Control Panel\Desktop' 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
    wine reg add "$key" /v LogPixels /t REG_DWORD /d "$1" /f >"$work/wine.log" 2>&1 || {
      cat "$work/wine.log"
      echo "$check_name: wine could not set LogPixels to $1" >&2
      exit 2
    }
  done
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  wineserver -p >/dev/null 2>&1
}

# Wine's drive Z: is the Linux root.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

passed=0
failed=0
out="$work/out"

# on_console COMMAND_LINE: runs the shell command line on a pseudo-terminal,
# where Wine gives a Windows console program a console of its own and hands
# on the characters it shows as UTF-8. The text shown goes to $out, plain (the
# console's cursor moves taken out, a move right as a blank), the exit code to
# $code. Bytes that reached the console one by one show as "Ã¼" or "��" for "ü".
on_console() {
  code=0
  LANG=C.UTF-8 LC_ALL=C.UTF-8 timeout 120 script -qec "stty cols 400 rows 50; $1" /dev/null >"$work/console" 2>&1 \
    </dev/null || code=$?
  sed -e 's/\x1b\[[0-9]*C/ /g' -e 's/\x1b\[[0-9;?]*[a-zA-Z]//g' "$work/console" | tr -d '\r' >"$out"
  ! grep -q $'Ã\|\xef\xbf\xbd' "$out" || code=99
}
# check NAME EXPECTED_CODE [TEXT...]: the last run (exit code in $code, output
# in $out) ended with that code and printed every TEXT.
check() {
  local name=$1 expected=$2
  shift 2
  local missing=()
  for text in "$@"; do grep -qF -- "$text" "$out" || missing+=("$text"); done
  if [ "$code" -eq "$expected" ] && ((${#missing[@]} == 0)); then
    passed=$((passed + 1))
    echo "ok     $name"
  else
    failed=$((failed + 1))
    echo "FAILED $name: exit $code (expected $expected)${missing[*]:+, missing: ${missing[*]}}"
    sed 's/^/         /' "$out"
  fi
}
