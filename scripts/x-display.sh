# Sourced by the scripts that need a virtual screen of their own.
# start_xvfb SIZE FIRST-LAST LOG: Xvfb of SIZE (WIDTHxHEIGHT) on the first
# free X display in FIRST-LAST, its output in LOG. Sets DISPLAY and
# xvfb_server (its PID); returns 1 when no display in the range could be had.
start_xvfb() {
  local size=$1 range=$2 log=$3 number
  xvfb_server=""
  for ((number = ${range%-*}; number <= ${range#*-}; number++)); do
    [ ! -e "/tmp/.X11-unix/X$number" ] && [ ! -e "/tmp/.X$number-lock" ] || continue
    Xvfb ":$number" -screen 0 "${size}x24" -nolisten tcp >"$log" 2>&1 &
    xvfb_server=$!
    for _ in $(seq 100); do
      [ -e "/tmp/.X11-unix/X$number" ] && break
      kill -0 "$xvfb_server" 2>/dev/null || break
      sleep 0.05
    done
    if [ -e "/tmp/.X11-unix/X$number" ] && kill -0 "$xvfb_server" 2>/dev/null; then
      export DISPLAY=":$number"
      return 0
    fi
    xvfb_server=""  # taken meanwhile by another server: the next number
  done
  return 1
}
