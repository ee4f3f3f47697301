#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# quarneld streaming to the simulated display at 1 Hz: CPU share of one core and resident
# memory after SECONDS (default 60). Usage: bench/quarneld_footprint.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=${1:-build}
seconds=${2:-60}
bin="$build/bin"
work=$(mktemp -d)
trap 'kill $sim $daemon 2>/dev/null || true; rm -rf "$work"' EXIT

"$bin/quarnel-display-sim" --link "$work/disp" >/dev/null &
sim=$!
for _ in $(seq 50); do [ -e "$work/disp" ] && break; sleep 0.1; done
"$bin/quarneld" --config-dir "$work/config" --port "$work/disp" 2>/dev/null &
daemon=$!
sleep 2  # start-up (settings, inventory, scan) is not the steady state

ticks() { awk '{print $14 + $15}' "/proc/$daemon/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks)
sleep "$seconds"
t1=$(ticks)
rss=$(awk '/VmRSS/ {print $2}' "/proc/$daemon/status")
awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$seconds" -v rss="$rss" 'BEGIN {
  printf "quarneld over %d s at 1 Hz: CPU %.3f %% of one core, resident %.1f MB\n",
         s, 100 * d / hz / s, rss / 1024 }'
