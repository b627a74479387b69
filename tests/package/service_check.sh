#!/usr/bin/env bash
# The system service zelk20-monitor@.service as systemd reads it: for a port
# name and for an adapter's by-id path, `systemd-analyze verify` must neither
# fail nor warn, and its exposure (`systemd-analyze security`) stays at most
# 2.0. The example settings, with the unit's empty password credential, must
# be what zelk20ctl monitor takes. Where
# strace and the simulated module are at hand, a monitor run with its CSV
# and (where mosquitto is installed) its broker, and with Modbus TCP (read by
# mbpoll where installed), makes no system call that the unit's filter refuses.
#   service_check.sh SOURCE_DIR ZELK20CTL [ZELK20_SIM]
set -euo pipefail
source_dir=$1
ctl=$2
sim=${3:-}
exposure_ceiling=2.0
if ! command -v systemd-analyze >/dev/null; then
  echo "service_check: systemd-analyze is not installed" >&2
  exit 77
fi
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# The unit as installed, its program the one just built.
unit="$work/zelk20-monitor@.service"
sed "s|@ZELK20CTL@|$ctl|" "$source_dir/service/zelk20-monitor@.service.in" >"$unit"
by_id=$(systemd-escape --template zelk20-monitor@.service --path /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0)
status=0
for instance in zelk20-monitor@COM1.service "$by_id"; do
  ln -s zelk20-monitor@.service "$work/$instance"
  if ! output=$(cd "$work" && systemd-analyze verify --man=no "./$instance" 2>&1) || [ -n "$output" ]; then
    echo "service_check: systemd-analyze verify $instance says:" >&2
    echo "$output" >&2
    status=1
  fi
done

# How much of the system the service can reach, by systemd's own measure.
report=$(cd "$work" && systemd-analyze security --offline=yes ./zelk20-monitor@COM1.service 2>&1 || true)
exposure=$(sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p' <<<"$report")
if [ -z "$exposure" ] || ! awk -v e="$exposure" -v c="$exposure_ceiling" 'BEGIN { exit !(e <= c) }'; then
  echo "service_check: exposure ${exposure:-unknown}, above $exposure_ceiling:" >&2
  grep '✗' <<<"$report" >&2 || echo "$report" >&2
  status=1
fi

# The example settings are sound, with the CSV lines taken in too, and with
# the password credential as the unit gives it where there is no password
# file (SetCredential='s default): zelk20ctl goes past them to the port,
# which is absent (exit 3).
example="$source_dir/service/monitor.conf.example"
sed -e 's|^#csv = .*|csv = '"$work"'/COM1.csv|' -e 's|^#csv-daily|csv-daily|' -e 's|^#csv-keep|csv-keep|' "$example" >"$work/with-csv.conf"
grep -q '^csv-keep' "$work/with-csv.conf" || { echo "service_check: the example has no csv-keep line" >&2; status=1; }
credential_default=$(sed -n 's/^SetCredential=mqtt-password://p' "$unit")
[ -n "$credential_default" ] || { echo "service_check: the unit gives the password credential no default" >&2; status=1; }
printf '%b' "$credential_default" >"$work/mqtt-password"
for settings in "$example" "$work/with-csv.conf"; do
  set +e
  output=$("$ctl" monitor --port "$work/ttyNone" --mqtt-password-file "$work/mqtt-password" --settings "$settings" 2>&1)
  code=$?
  set -e
  if [ "$code" -ne 3 ]; then
    echo "service_check: the example settings ($settings) gave exit $code: $output" >&2
    status=1
  fi
done

# The system calls of a monitor run against the unit's filter.
expand_set() {
  local item
  for item in $(systemd-analyze syscall-filter "$1" | sed -n 's/^    \([@a-z_0-9-]*\)$/\1/p'); do
    case $item in @*) expand_set "$item" ;; *) echo "$item" ;; esac
  done
}
filtered=""
# A sanitizer's own calls are not the program's: the filter is checked on the normal build.
if [ -n "$sim" ] && command -v strace >/dev/null && ! ldd "$ctl" | grep -q 'libasan'; then
  allowed=$(grep -E '^SystemCallFilter=[^~]' "$unit" | sed 's/^SystemCallFilter=//')
  refused=$(grep -E '^SystemCallFilter=~' "$unit" | sed 's/^SystemCallFilter=~//')
  for set in $allowed; do expand_set "$set"; done | sort -u >"$work/allowed"
  for set in $refused; do expand_set "$set"; done | sort -u >"$work/refused"
  comm -23 "$work/allowed" "$work/refused" >"$work/filter"
  "$sim" --link "$work/ttyModule" >"$work/sim.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -e "$work/ttyModule" ] && break; sleep 0.05; done
  mqtt=()
  if broker=$(command -v mosquitto || ls /usr/sbin/mosquitto 2>/dev/null); then
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    printf 'listener %s 127.0.0.1\nallow_anonymous true\n' "$port" >"$work/mosquitto.conf"
    "$broker" -c "$work/mosquitto.conf" >"$work/mosquitto.log" 2>&1 &
    pids+=($!)
    mqtt=(--mqtt "mqtt://127.0.0.1:$port" --name service-check --mqtt-discovery)
    sleep 0.5
  fi
  # Modbus TCP too, with a master reading once where mbpoll is installed.
  modbus_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  mkdir -p "$work/state"
  strace -f -qq -o "$work/trace" "$ctl" monitor --port "$work/ttyModule" --seconds 3 --mqtt-password-file "$work/mqtt-password" \
    --csv "$work/state/COM1.csv" --csv-daily --csv-keep 3 "${mqtt[@]}" --modbus "127.0.0.1:$modbus_port" \
    >/dev/null 2>"$work/monitor.err" &
  traced=$!
  read_by=""
  if command -v mbpoll >/dev/null; then
    sleep 1.5
    if mbpoll -m tcp -0 -1 -t 3 -r 0 -c 22 -p "$modbus_port" 127.0.0.1 >"$work/mbpoll.out" 2>&1; then
      read_by=" and a Modbus master"
    else
      echo "service_check: mbpoll could not read the traced monitor: $(cat "$work/mbpoll.out")" >&2
      status=1
    fi
  fi
  wait "$traced" || true
  sed -n 's/^[0-9]* *\([a-z_0-9]*\)(.*/\1/p' "$work/trace" | sort -u >"$work/used"
  outside=$(comm -23 "$work/used" "$work/filter")
  if [ -n "$outside" ]; then
    echo "service_check: a monitor run calls what the unit's filter refuses: $outside" >&2
    status=1
  fi
  grep -q 'frames shown' "$work/monitor.err" || { echo "service_check: the traced run: $(cat "$work/monitor.err")" >&2; status=1; }
  filtered="; the $(wc -l <"$work/used") system calls of a monitor run${mqtt:+ with MQTT}, Modbus TCP$read_by pass its filter"
fi
[ "$status" -eq 0 ] && echo "service_check: the unit verifies for COM1 and $by_id, exposure $exposure; the example settings are taken$filtered"
exit "$status"
