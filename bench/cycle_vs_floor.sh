#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The CPU cost of one quarneld cycle against the floor (bench/cycle_floor.c), measured in
# the same run: both stream the AMD desktop fixture to a simulated display, side by side,
# at an interval long enough that every rate is sampled each cycle. The CPU time is the
# kernel's own account of every thread (schedstat, in ns); a cycle is one frame the display
# received (TFT_SPEED=2 sends a frame each cycle). Each round prints both and their ratio;
# the median ratio ends the report.
#
# With --instructions, quarneld instead runs under callgrind, counting the instructions of
# its cycles (user space only; the reads' kernel time is not in it): a figure that does not
# depend on what else the machine runs.
#
# The display is a named port (--port). quarneld looks for a named port only while it does
# not hold it, so once the display answered nothing but the cycle runs; the rounds are
# measured after a short settling (WARMUP, in seconds, sets the wait).
#
# Usage: [WARMUP=S] bench/cycle_vs_floor.sh [--instructions] [BUILD_DIR] [SECONDS] [ROUNDS]
set -euo pipefail
instructions=0
if [ "${1:-}" = "--instructions" ]; then
  instructions=1
  shift
fi
build=${1:-build}
seconds=${2:-30}
rounds=${3:-3}
bin="$build/bin"
source_dir=$(cd "$(dirname "$0")/.." && pwd)
machine="$source_dir/tests/fixtures/machines/amd-desktop"
interval_ms=500
warmup=${WARMUP:-5}
# What one quarneld cycle reads on this machine (each once: tests/hardware/worker_reads_test
# holds it to that); the CPU temperature first, as the floor sends it.
gpu=sys/devices/pci0000:00/0000:00:03.1/0000:0b:00.0
files=(
  sys/devices/pci0000:00/0000:00:18.3/hwmon/hwmon1/temp1_input
  proc/stat
  sys/devices/system/cpu/cpufreq/policy0/scaling_cur_freq
  sys/devices/system/cpu/cpufreq/policy1/scaling_cur_freq
  sys/devices/platform/nct6775.656/hwmon/hwmon3/fan2_input
  "$gpu/power/runtime_status"
  "$gpu/gpu_busy_percent"
  "$gpu/hwmon/hwmon2/freq1_input"
  "$gpu/hwmon/hwmon2/fan1_input"
  "$gpu/hwmon/hwmon2/power1_average"
  "$gpu/hwmon/hwmon2/temp1_input"
)

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/config"
# The first start's settings, but a frame every cycle.
printf '%s\n' '[QUARNEL SETTINGS]' TEMPERATURE=1 'ATUO START=0' TFT_CTEMP=1 TFT_CFREQ=1 \
  TFT_CTRPM=1 TFT_CPOWER=1 TFT_GTEMP=1 TFT_GFREQ=1 TFT_GTRPM=1 TFT_GPOWER=1 TFT_OPEN=1 \
  TFT_SPEED=2 TFT_ANIMATION=1 TFT_TURN=0 >"$work/config/Setting.ini"

# start_display NAME: a simulated display linked at $work/NAME, its frames in NAME.log.
start_display() {
  "$bin/quarnel-display-sim" --link "$work/$1" >"$work/$1.log" &
  pids+=($!)
  for _ in $(seq 50); do [ -e "$work/$1" ] && return; sleep 0.1; done
  echo "cycle_vs_floor: the display simulator did not start" >&2
  exit 1
}
# CPU nanoseconds of every thread of a process.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{sum += $1} END {print sum}'; }
frames() { grep -vc -e '^/' -e probe "$work/$1.log" || true; }

if [ $instructions -eq 1 ]; then
  start_display disp
  QUARNEL_SENSOR_ROOT="$machine" valgrind --tool=callgrind --callgrind-out-file="$work/cg" \
    --collect-atstart=no '--toggle-collect=quarnel::MonitorEngine::RunCycle()' \
    "$bin/quarneld" --config-dir "$work/config" --port "$work/disp" \
    --interval-ms "$interval_ms" >/dev/null 2>"$work/vg.log" &
  daemon=$!
  pids+=("$daemon")
  sleep "$seconds"
  kill -INT "$daemon"
  wait "$daemon" || true
  cycles=$(frames disp)
  total=$(awk '/^summary:/ {print $2}' "$work/cg")
  awk -v ir="$total" -v c="$cycles" 'BEGIN {
    printf "quarneld under callgrind: %d cycles, %.0f instructions a cycle\n", c, ir / c }'
  exit 0
fi

ratios=()
for round in $(seq "$rounds"); do
  start_display floor
  start_display daemon
  paths=()
  for file in "${files[@]}"; do paths+=("$machine/$file"); done
  "$bin/cycle_floor" --port "$work/floor" --interval-ms "$interval_ms" "${paths[@]}" &
  floor=$!
  pids+=("$floor")
  # Half an interval apart, so the two never wake together.
  sleep 0.25
  QUARNEL_SENSOR_ROOT="$machine" "$bin/quarneld" --config-dir "$work/config" \
    --port "$work/daemon" --interval-ms "$interval_ms" >/dev/null 2>&1 &
  daemon=$!
  pids+=("$daemon")
  sleep "$warmup"  # the start-up is not the steady state
  if ! kill -0 "$floor" 2>/dev/null || ! kill -0 "$daemon" 2>/dev/null; then
    echo "cycle_vs_floor: the floor or quarneld ended early" >&2
    exit 1
  fi
  f0=$(cpu_ns $floor) d0=$(cpu_ns $daemon) fc0=$(frames floor) dc0=$(frames daemon)
  sleep "$seconds"
  f1=$(cpu_ns $floor) d1=$(cpu_ns $daemon) fc1=$(frames floor) dc1=$(frames daemon)
  kill "$floor" "$daemon" "${pids[@]}" 2>/dev/null || true
  wait 2>/dev/null || true
  pids=()
  rm -f "$work"/*.log
  line=$(awk -v f=$((f1 - f0)) -v d=$((d1 - d0)) -v fc=$((fc1 - fc0)) -v dc=$((dc1 - dc0)) \
    -v r="$round" 'BEGIN {
      fu = f / fc / 1000; du = d / dc / 1000
      printf "round %d: floor %.1f us a cycle (%d cycles), quarneld %.1f us a cycle (%d cycles), ratio %.2f\n",
             r, fu, fc, du, dc, du / fu }')
  echo "$line"
  ratios+=("${line##* }")
done
printf '%s\n' "${ratios[@]}" | sort -n | awk '{r[NR] = $1} END {
  printf "median ratio over %d rounds: %.2f (lowest %.2f, highest %.2f)\n",
         NR, (NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2), r[1], r[NR] }'
