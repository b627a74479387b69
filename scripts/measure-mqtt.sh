#!/usr/bin/env bash
# Measures zelk20ctl monitor's idle cost against the simulated module
# (5 frames a second), side by side with picocom on a module of its own, and
# the way of a frame to an MQTT subscriber:
#  - CPU share (nanoseconds on a CPU summed over all threads, from
#    /proc/PID/task/*/schedstat) and resident memory of picocom, monitor and
#    monitor --mqtt over the same SECONDS;
#  - from a frame's last byte written to the line to a subscriber on this
#    machine (mosquitto_sub), p50/p99/max, over SECONDS of numbered frames;
#  - eleven monitors --mqtt on eleven simulated modules and one broker: their
#    CPU and memory together;
#  - a monitor with Home Assistant discovery under a flood from another
#    client (60,000 messages in about a second: Home Assistant's online,
#    retained configs on an earlier per-entity topic, offline on its
#    availability): its peak memory (VmHWM) and the bytes it sent the broker
#    (its TCP connection's bytes_sent) over the FLOOD_WATCH seconds from the
#    flood's start, with the device configs a subscriber counted.
# Usage: measure-mqtt.sh [SECONDS]   (default 60)
#        measure-mqtt.sh flood       (the flood alone)
# ZELK20CTL=PATH measures another zelk20ctl (an earlier build, say) on the same setup.
set -euo pipefail
cd "$(dirname "$0")/.."
only=
if [ "${1:-}" = flood ]; then
  only=flood
  shift
fi
seconds=${1:-60}
flood_watch=${FLOOD_WATCH:-20}
ctl=${ZELK20CTL:-$PWD/build/bin/zelk20ctl}
sim=$PWD/build/sim/zelk20-sim
work=$(mktemp -d /tmp/zelk20-measure-mqtt.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf 'listener %s 127.0.0.1\nallow_anonymous true\nuser %s\n' "$port" "$(id -un)" >"$work/broker.conf"
/usr/sbin/mosquitto -c "$work/broker.conf" >"$work/broker.log" 2>&1 &
broker=$!
pids+=("$broker")
url=mqtt://127.0.0.1:$port
# The subscribers give up on a broker that does not listen yet.
for _ in $(seq 50); do (: >/dev/tcp/127.0.0.1/"$port") 2>/dev/null && break; sleep 0.1; done

start_sim() {  # start_sim NAME: a module linked at $work/NAME
  "$sim" --link "$work/$1" >"$work/$1.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do [ -e "$work/$1" ] && return; sleep 0.1; done
  echo "measure-mqtt: no simulated module $1" >&2
  exit 1
}
# CPU nanoseconds of PID, all its threads.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{n += $1} END {print n + 0}'; }
rss_kib() { awk '/VmRSS/ {print $2}' /proc/"$1"/status; }
hwm_kib() { awk '/VmHWM/ {print $2}' /proc/"$1"/status; }
# What PID's connections to the broker have sent and received so far, in bytes: "SENT RECEIVED".
broker_bytes() {
  ss -tniH -p state established "( dport = :$port )" 2>/dev/null |
    awk -v pid="pid=$1," 'index($0, pid) { mine = 1; next }
      mine { for (k = 1; k <= NF; k++) { split($k, f, ":"); if (f[1] == "bytes_sent") s += f[2]; if (f[1] == "bytes_received") r += f[2] }
             mine = 0 }
      END { print s + 0, r + 0 }'
}

# The flood: a monitor with discovery under prefix flood-ha on a module of its
# own; another client sends 20,000 onlines on flood-ha/status, 20,000
# retained configs on the earlier per-entity topic of In1's voltage and
# 20,000 offlines on the monitor's availability, three mosquitto_pub -l at once.
measure_flood() {
  start_sim flood
  local prefix=flood-ha name=flood count=20000
  mosquitto_sub -h 127.0.0.1 -p "$port" -t "$prefix/device/$name/config" -F %l >"$work/flood-configs" &
  pids+=($!)
  "$ctl" monitor --port "$work/flood" --mqtt "$url" --name "$name" --mqtt-discovery="$prefix" \
    >"$work/flood.out" 2>"$work/flood.err" &
  local monitor=$!
  pids+=("$monitor")
  sleep 3
  lines() { awk -v n="$count" -v line="$1" 'BEGIN { for (k = 0; k < n; k++) print line }'; }
  lines online >"$work/flood-status"
  lines '{"name":"old","state_topic":"zelk20/flood/state"}' >"$work/flood-earlier"
  lines offline >"$work/flood-offline"
  local hwm_before configs_before bytes_before started flooders=()
  hwm_before=$(hwm_kib "$monitor")
  configs_before=$(wc -l <"$work/flood-configs")
  bytes_before=$(broker_bytes "$monitor")
  started=$(date +%s.%N)
  mosquitto_pub -h 127.0.0.1 -p "$port" -t "$prefix/status" -l <"$work/flood-status" & flooders+=($!)
  mosquitto_pub -h 127.0.0.1 -p "$port" -t "$prefix/sensor/$name/in1_voltage/config" -r -l <"$work/flood-earlier" & flooders+=($!)
  mosquitto_pub -h 127.0.0.1 -p "$port" -t "zelk20/$name/availability" -l <"$work/flood-offline" & flooders+=($!)
  wait "${flooders[@]}"
  local flooded
  flooded=$(awk -v s="$started" -v e="$(date +%s.%N)" 'BEGIN { printf "%.2f", e - s }')
  sleep "$(awk -v w="$flood_watch" -v f="$flooded" 'BEGIN { print (w > f) ? w - f : 0 }')"
  local hwm_after configs_after bytes_after
  hwm_after=$(hwm_kib "$monitor")
  configs_after=$(wc -l <"$work/flood-configs")
  bytes_after=$(broker_bytes "$monitor")
  echo "flood of $((3 * count)) messages from another client, sent in $flooded s; over $flood_watch s from its start:"
  awk -v hb="$hwm_before" -v ha="$hwm_after" -v b="$bytes_before" -v a="$bytes_after" -v cb="$configs_before" \
    -v ca="$configs_after" 'BEGIN {
    split(b, before, " "); split(a, after, " ")
    printf "  monitor peak memory (VmHWM) %.1f MiB before the flood, %.1f MiB after\n", hb / 1024, ha / 1024
    printf "  bytes the monitor sent the broker %d, received %d; device configs sent %d\n",
           after[1] - before[1], after[2] - before[2], ca - cb }'
  kill "$monitor" 2>/dev/null || true
}
if [ "$only" = flood ]; then
  measure_flood
  exit 0
fi

# Side by side: picocom, monitor, monitor --mqtt, each on a module of its own.
for name in picocom plain mqtt; do start_sim "$name"; done
# picocom wants a terminal on its input: script gives it one.
script -qfc "picocom -q -b 9600 -r -l $work/picocom" /dev/null </dev/null >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do p_picocom=$(pgrep -n -f "^picocom -q -b 9600 -r -l $work/picocom\$" || true); [ -n "$p_picocom" ] && break; sleep 0.1; done
pids+=("$p_picocom")
"$ctl" monitor --port "$work/plain" >/dev/null 2>"$work/plain.err" &
p_plain=$!
pids+=("$p_plain")
"$ctl" monitor --port "$work/mqtt" --mqtt "$url" --name measure --mqtt-discovery >/dev/null 2>"$work/mqtt.err" &
p_mqtt=$!
pids+=("$p_mqtt")
sleep 3
declare -A before
for p in $p_picocom $p_plain $p_mqtt $broker; do before[$p]=$(cpu_ns "$p"); done
sleep "$seconds"
echo "side by side over ${seconds} s, 5 frames/s each (CPU: share of one core):"
for entry in "picocom:$p_picocom" "monitor:$p_plain" "monitor --mqtt:$p_mqtt" "mosquitto (broker):$broker"; do
  name=${entry%%:*}
  p=${entry##*:}
  after=$(cpu_ns "$p")
  awk -v n="$name" -v b="${before[$p]}" -v a="$after" -v s="$seconds" -v r="$(rss_kib "$p")" \
    'BEGIN { printf "  %-20s CPU %.4f %%  resident %.1f MiB\n", n, 100 * (a - b) / (s * 1e9), r / 1024 }'
done
kill "$p_picocom" "$p_plain" "$p_mqtt" 2>/dev/null || true

# Latency: numbered frames written into a pseudo-terminal, the subscriber's arrival times.
python3 - "$ctl" "$url" "$port" "$seconds" <<'PY'
import os, pty, subprocess, sys, threading, time, json, tty
ctl, url, port, seconds = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])
master, slave = pty.openpty()
tty.setraw(slave)
path = os.ttyname(slave)
def frame(n):
    values = [2412, 2398, 2380, n % 1000, n // 1000 % 1000, 420, 2390, 2375, 2360, 250, 199, 447]
    body = [0x00]
    for v in values: body += [v >> 8, v & 0xFF]
    body += [204, 204, 204, 200, 200, 200]
    check = 0
    for b in body: check ^= b
    return bytes([0xE4, 0x31] + body + [check, 0xE4, 0x36])
sub = subprocess.Popen(["mosquitto_sub", "-h", "127.0.0.1", "-p", port, "-t", "zelk20/latency/state"],
                       stdout=subprocess.PIPE, text=True, bufsize=1)
mon = subprocess.Popen([ctl, "monitor", "--port", path, "--mqtt", url, "--name", "latency"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
written, delays = {}, []
def read():
    for line in sub.stdout:
        got = time.monotonic()
        state = json.loads(line)
        n = round(state["in1"]["current"] * 100) + 1000 * round(state["in2"]["current"] * 100)
        if n in written: delays.append((got - written[n]) * 1000)
threading.Thread(target=read, daemon=True).start()
time.sleep(2)
n, end = 1, time.monotonic() + seconds
while time.monotonic() < end:
    os.write(master, frame(n))
    written[n] = time.monotonic()
    n += 1
    time.sleep(0.2)
time.sleep(1)
mon.terminate(); mon.wait(); sub.terminate()
delays.sort()
if not delays:
    print("latency: no state arrived"); sys.exit(1)
pick = lambda q: delays[min(len(delays) - 1, int(q * len(delays)))]
print(f"last byte on the line to the subscriber, {len(delays)} of {n - 1} frames: "
      f"p50 {pick(0.5):.2f} ms, p99 {pick(0.99):.2f} ms, max {delays[-1]:.2f} ms")
PY

# Eleven monitors, COM1 to COM11, on eleven modules and one broker.
monitors=()
for k in $(seq 11); do
  start_sim "COM$k"
  "$ctl" monitor --port "$work/COM$k" --mqtt "$url" --name "measure-COM$k" >/dev/null 2>/dev/null &
  monitors+=($!)
  pids+=($!)
done
sleep 3
total_before=0
for p in "${monitors[@]}"; do total_before=$((total_before + $(cpu_ns "$p"))); done
broker_before=$(cpu_ns "$broker")
sleep "$seconds"
total_after=0
rss=0
for p in "${monitors[@]}"; do
  total_after=$((total_after + $(cpu_ns "$p")))
  rss=$((rss + $(rss_kib "$p")))
done
awk -v b="$total_before" -v a="$total_after" -v s="$seconds" -v r="$rss" -v bb="$broker_before" -v ba="$(cpu_ns "$broker")" \
  -v br="$(rss_kib "$broker")" 'BEGIN {
  printf "eleven monitors --mqtt over %d s: CPU %.3f %% of one core together, resident %.1f MiB together; broker CPU %.3f %%, %.1f MiB\n",
         s, 100 * (a - b) / (s * 1e9), r / 1024, 100 * (ba - bb) / (s * 1e9), br / 1024 }'

measure_flood
