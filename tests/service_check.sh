#!/usr/bin/env bash
# The system service zelk20-monitor@.service as systemd reads it: for a port
# name and for an adapter's by-id path, `systemd-analyze verify` must neither
# fail nor warn. The example settings must be what zelk20ctl monitor takes.
#   service_check.sh SOURCE_DIR ZELK20CTL
set -euo pipefail
source_dir=$1
ctl=$2
if ! command -v systemd-analyze >/dev/null; then
  echo "service_check: systemd-analyze is not installed" >&2
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The unit as installed, its program the one just built.
sed "s|@ZELK20CTL@|$ctl|" "$source_dir/service/zelk20-monitor@.service.in" >"$work/zelk20-monitor@.service"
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

# The example settings are sound: zelk20ctl goes past them to the port, which is absent (exit 3).
set +e
output=$("$ctl" monitor --port "$work/ttyNone" --settings "$source_dir/service/monitor.conf.example" 2>&1)
code=$?
set -e
if [ "$code" -ne 3 ]; then
  echo "service_check: the example settings gave exit $code: $output" >&2
  status=1
fi
[ "$status" -eq 0 ] && echo "service_check: the unit verifies for COM1 and $by_id; the example settings are taken"
exit "$status"
