#!/usr/bin/env bash
# Measures zelk20ctl monitor --modbus against the simulated module (5 frames
# a second), side by side with picocom and the plain monitor, each on a
# module of its own:
#  - CPU share (nanoseconds on a CPU summed over all threads, from
#    /proc/PID/task/*/schedstat) and resident memory of picocom, monitor and
#    monitor --modbus with 10 masters (mbpoll) polling every 100 ms, over
#    the same SECONDS; the plain monitor's CPU as a multiple of picocom's;
#  - from a frame's last byte written to the line to the new value in the
#    input registers, p50/p99/max, over SECONDS of numbered frames, with the
#    10 masters polling meanwhile and one more master asking every 0.5 ms;
#  - a normal master's answer times (median, max, and how many reads went
#    unanswered within 2 s) over SECONDS while four masters ask for
#    quantities the protocol does not allow (0 coils, 2001 inputs, 126 and
#    0 registers), each again as soon as its answer is in.
# Usage: measure-modbus.sh [SECONDS] [PART]   (default 60; PART side-by-side,
# latency or bad-quantities, default all three)
# ZELK20CTL=PATH measures another zelk20ctl (an earlier build, say) on the same setup.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
part=${2:-all}
case $part in
  all | side-by-side | latency | bad-quantities) ;;
  *) echo "measure-modbus: PART is side-by-side, latency or bad-quantities, not $part" >&2; exit 2 ;;
esac
wanted() { [ "$part" = all ] || [ "$part" = "$1" ]; }
ctl=${ZELK20CTL:-$PWD/build/bin/zelk20ctl}
sim=$PWD/build/sim/zelk20-sim
work=$(mktemp -d /tmp/zelk20-measure-modbus.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
start_sim() {  # start_sim NAME: a module linked at $work/NAME
  "$sim" --link "$work/$1" >"$work/$1.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do [ -e "$work/$1" ] && return; sleep 0.1; done
  echo "measure-modbus: no simulated module $1" >&2
  exit 1
}
start_masters() {  # start_masters PORT: 10 mbpoll masters reading all 22 registers every 100 ms
  for _ in $(seq 10); do
    mbpoll -m tcp -0 -t 3 -r 0 -c 22 -l 100 -p "$1" 127.0.0.1 >/dev/null 2>&1 &
    pids+=($!)
  done
}
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{n += $1} END {print n + 0}'; }
rss_kib() { awk '/VmRSS/ {print $2}' /proc/"$1"/status; }

if wanted side-by-side; then
for name in picocom plain modbus; do start_sim "$name"; done
# picocom wants a terminal on its input: script gives it one.
script -qfc "picocom -q -b 9600 -r -l $work/picocom" /dev/null </dev/null >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do p_picocom=$(pgrep -n -f "^picocom -q -b 9600 -r -l $work/picocom\$" || true); [ -n "$p_picocom" ] && break; sleep 0.1; done
pids+=("$p_picocom")
"$ctl" monitor --port "$work/plain" >/dev/null 2>"$work/plain.err" &
p_plain=$!
pids+=("$p_plain")
modbus_port=$(free_port)
"$ctl" monitor --port "$work/modbus" --modbus "127.0.0.1:$modbus_port" >/dev/null 2>"$work/modbus.err" &
p_modbus=$!
pids+=("$p_modbus")
sleep 1
start_masters "$modbus_port"
sleep 3
declare -A before
for p in $p_picocom $p_plain $p_modbus; do before[$p]=$(cpu_ns "$p"); done
sleep "$seconds"
declare -A share
echo "side by side over ${seconds} s, 5 frames/s each (CPU: share of one core):"
for entry in "picocom:$p_picocom" "monitor:$p_plain" "monitor --modbus, 10 masters every 100 ms:$p_modbus"; do
  name=${entry%%:*}
  p=${entry##*:}
  after=$(cpu_ns "$p")
  share[$p]=$(awk -v b="${before[$p]}" -v a="$after" -v s="$seconds" 'BEGIN { printf "%.6f", 100 * (a - b) / (s * 1e9) }')
  awk -v n="$name" -v c="${share[$p]}" -v r="$(rss_kib "$p")" \
    'BEGIN { printf "  %-44s CPU %.4f %%  resident %.1f MiB\n", n, c, r / 1024 }'
done
awk -v m="${share[$p_plain]}" -v p="${share[$p_picocom]}" \
  'BEGIN { if (p > 0) printf "  plain monitor / picocom: %.2f x (the ceiling is 1.5 x)\n", m / p }'
for p in $p_picocom $p_plain $p_modbus; do kill "$p" 2>/dev/null || true; done
fi

# Latency: numbered frames written into a pseudo-terminal whole, the register
# that carries the number asked for every 0.5 ms.
if wanted latency; then
latency_port=$(free_port)
python3 - "$ctl" "$latency_port" "$seconds" <<'PY' &
import os, pty, socket, struct, subprocess, sys, time, tty
ctl, port, seconds = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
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
mon = subprocess.Popen([ctl, "monitor", "--port", path, "--modbus", f"127.0.0.1:{port}"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
for _ in range(100):
    try:
        asker = socket.create_connection(("127.0.0.1", port)); break
    except OSError: time.sleep(0.05)
asker.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
masters = [subprocess.Popen(["mbpoll", "-m", "tcp", "-0", "-t", "3", "-r", "0", "-c", "22", "-l", "100",
                             "-p", str(port), "127.0.0.1"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
           for _ in range(10)]
tid = 0
def number():
    global tid
    tid = (tid + 1) & 0xFFFF
    asker.sendall(struct.pack(">HHHBBHH", tid, 0, 6, 1, 4, 3, 2))
    answer = b""
    while len(answer) < 13: answer += asker.recv(64)
    i1, i2 = struct.unpack(">HH", answer[9:13])
    return i1 + 1000 * i2
time.sleep(2)
delays = []
n, end = 1, time.monotonic() + seconds
while time.monotonic() < end:
    os.write(master, frame(n))
    written = time.monotonic()
    while time.monotonic() - written < 0.15:
        if number() == n:
            delays.append((time.monotonic() - written) * 1000)
            break
        time.sleep(0.0005)
    n += 1
    time.sleep(max(0.0, 0.2 - (time.monotonic() - written)))
for m in masters: m.terminate()
mon.terminate(); mon.wait()
delays.sort()
if not delays:
    print("latency: no register changed"); sys.exit(1)
pick = lambda q: delays[min(len(delays) - 1, int(q * len(delays)))]
print(f"last byte on the line to the input register, {len(delays)} of {n - 1} frames (10 masters every 100 ms beside): "
      f"p50 {pick(0.5):.2f} ms, p99 {pick(0.99):.2f} ms, max {delays[-1]:.2f} ms")
PY
latency=$!
pids+=("$latency")
wait "$latency"
fi

# Bad quantities: four masters asking what the protocol does not allow, as
# fast as they are answered, and one master reading all 22 registers every
# 10 ms beside them, each read timed from its request to its whole answer.
if wanted bad-quantities; then
bad_port=$(free_port)
python3 - "$ctl" "$bad_port" "$seconds" <<'PY' &
import os, pty, select, socket, struct, subprocess, sys, threading, time, tty
ctl, port, seconds = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
master, slave = pty.openpty()
tty.setraw(slave)
mon = subprocess.Popen([ctl, "monitor", "--port", os.ttyname(slave), "--modbus", f"127.0.0.1:{port}"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
def connect():
    for _ in range(100):
        try:
            s = socket.create_connection(("127.0.0.1", port))
            s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            return s
        except OSError: time.sleep(0.05)
    sys.exit("measure-modbus: the monitor does not listen")
def receive(s, size, limit):
    answer, end = b"", time.monotonic() + limit
    while len(answer) < size:
        left = end - time.monotonic()
        if left <= 0 or not select.select([s], [], [], left)[0]: return answer
        part = s.recv(size - len(answer))
        if not part: return answer
        answer += part
    return answer
running = True
bad_answers = [0, 0, 0, 0]
def bad_master(k, function, quantity):
    s, tid = connect(), 0
    try:
        while running:
            tid = (tid + 1) & 0xFFFF
            s.sendall(struct.pack(">HHHBBHH", tid, 0, 6, 1, function, 0, quantity))
            if receive(s, 9, 5.0)[7:9] == bytes([function | 0x80, 3]): bad_answers[k] += 1
    except OSError:
        pass  # the monitor has ended
bad = [threading.Thread(target=bad_master, args=(k, f, q), daemon=True)
       for k, (f, q) in enumerate([(1, 0), (2, 2001), (3, 126), (4, 0)])]
normal = connect()
time.sleep(0.5)
for t in bad: t.start()
time.sleep(0.5)
times, asked, tid, end = [], 0, 0, time.monotonic() + seconds
while time.monotonic() < end:
    tid = (tid + 1) & 0xFFFF
    asked += 1
    start = time.monotonic()
    normal.sendall(struct.pack(">HHHBBHH", tid, 0, 6, 1, 4, 0, 22))
    if len(receive(normal, 53, 2.0)) == 53: times.append((time.monotonic() - start) * 1000)
    else: normal.close(); normal = connect()  # what came late would be taken for the next answer
    time.sleep(0.01)
running = False
mon.terminate(); mon.wait()
times.sort()
answered = f"{len(times)} of {asked} reads answered within 2 s"
if times:
    answered += f", median {times[len(times) // 2]:.2f} ms, max {times[-1]:.2f} ms"
print(f"a normal master beside four asking bad quantities ({sum(bad_answers)} exceptions 03 to them): {answered}")
PY
bad_quantities=$!
pids+=("$bad_quantities")
wait "$bad_quantities"
fi
