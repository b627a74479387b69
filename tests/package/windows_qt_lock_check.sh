#!/usr/bin/env bash
# Two builds of the Windows Qt on one machine (two checkouts) share its work
# folder and prefix: a second scripts/windows-qt.sh must wait while another
# holds the lock, touch nothing meanwhile, and then find the prefix the first
# one made up to date. Runs against a prefix and work folder of its own; the
# test plays the first build by holding the lock and writing the stamp.
#   windows_qt_lock_check.sh SOURCE_DIR
set -euo pipefail
script=$1/scripts/windows-qt.sh
tree=$(mktemp -d)
holder=
second=
cleanup() {
  [ -z "$second" ] || kill "$second" 2>/dev/null || true
  [ -z "$holder" ] || kill "$holder" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$tree"
}
trap cleanup EXIT
export ZELK20_WINDOWS_QT=$tree/cache/qt
export ZELK20_WINDOWS_QT_WORK=$tree/cache/work
mkdir -p "$tree/cache"

# Waits up to `seconds` for `condition`.
wait_for() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 10))); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}

flock "$ZELK20_WINDOWS_QT_WORK.lock" sh -c "touch '$tree/held'; while [ ! -e '$tree/release' ]; do sleep 0.1; done" &
holder=$!
wait_for 10 test -e "$tree/held" || { echo "windows_qt_lock_check: the test could not take the lock" >&2; exit 1; }

"$script" >"$tree/second.out" 2>&1 &
second=$!
if ! wait_for 20 grep -q "waiting for it to end" "$tree/second.out"; then
  echo "windows_qt_lock_check: a second build did not wait for the first:" >&2
  cat "$tree/second.out" >&2
  exit 1
fi
sleep 1
if [ -e "$ZELK20_WINDOWS_QT_WORK" ] || [ -e "$ZELK20_WINDOWS_QT" ] || ! kill -0 "$second" 2>/dev/null; then
  echo "windows_qt_lock_check: the waiting build touched the cache or ended:" >&2
  ls -la "$tree/cache" >&2
  cat "$tree/second.out" >&2
  exit 1
fi

# The first build ends with its stamp; the second then has nothing to do.
mkdir -p "$ZELK20_WINDOWS_QT"
"$script" --recipe >"$ZELK20_WINDOWS_QT/zelk20-recipe"
touch "$tree/release"
code=0
wait_for 20 sh -c "! kill -0 $second 2>/dev/null" || { echo "windows_qt_lock_check: the second build went on" >&2; exit 1; }
wait "$second" || code=$?
second=
if [ "$code" -ne 0 ] || ! grep -q "is up to date" "$tree/second.out"; then
  echo "windows_qt_lock_check: after the first build the second one said (exit $code):" >&2
  cat "$tree/second.out" >&2
  exit 1
fi
echo "windows_qt_lock_check: a second build waited for the lock and found the prefix up to date"
