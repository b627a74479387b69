#!/usr/bin/env bash
# Fuzzes every harness with libFuzzer (clang-14, ASan and UBSan, the
# libraries instrumented too), two at a time: each for the given seconds
# (default 600), or for a number of inputs with --runs N. New inputs go into
# a working corpus in build-fuzz/; inputs that crash are saved there as crash-*.
# Usage: fuzz.sh [SECONDS | --runs N] [HARNESS...]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >/dev/null
limit=(-max_total_time=600)
if [ "${1:-}" = --runs ]; then
  limit=(-runs="$2")
  shift 2
elif [ -n "${1:-}" ] && [[ $1 =~ ^[0-9]+$ ]]; then
  limit=(-max_total_time="$1")
  shift
fi
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++-14 -DZELK20_CORE_ONLY=ON -DZELK20_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$(nproc)" >/dev/null
# The harness and its corpus, as tests/fuzz/CMakeLists.txt pairs them.
declare -A corpus=([fuzz_frames]=frames [fuzz_answers]=answers [fuzz_config_file]=config
  [fuzz_settings_file]=settings [fuzz_mqtt_url]=mqtt [fuzz_log_start]=log [fuzz_sysfs_text]=sysfs
  [fuzz_modbus_requests]=modbus)
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(fuzz_frames fuzz_answers fuzz_config_file fuzz_settings_file fuzz_mqtt_url
  fuzz_log_start fuzz_sysfs_text fuzz_modbus_requests)
run() {
  local harness=$1 folder=${corpus[$1]}
  mkdir -p "build-fuzz/corpus/$folder"
  (cd build-fuzz && "tests/fuzz/$harness" "${limit[@]}" -dict=../tests/fuzz/zelk20.dict -print_final_stats=1 \
     "corpus/$folder" "../tests/fuzz/corpus/$folder" >"$harness.log" 2>&1) || true
  echo "== $harness"
  grep -E 'stat::number_of_executed_units|stat::peak_rss|ERROR|SUMMARY|crash-' "build-fuzz/$harness.log" || true
}
for ((k = 0; k < ${#harnesses[@]}; k += 2)); do
  run "${harnesses[k]}" &
  [ $((k + 1)) -lt ${#harnesses[@]} ] && run "${harnesses[k + 1]}" &
  wait
done
