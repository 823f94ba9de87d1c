#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
# Tests that open windows run under a virtual display (xvfb-run).
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/install-deps

jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs"

export CTEST_OUTPUT_ON_FAILURE=1
# Everything that needs no display, then the window tests on virtual displays.
ctest --test-dir build -LE gui -j "$jobs" --timeout 300 "$@"
gui_tests=$(ctest --test-dir build -L gui -N | sed -n 's/^Total Tests: //p')
if [ "${gui_tests:-0}" -gt 0 ]; then
  # The window tests run in shards, each on a virtual display of its own: one
  # shard per two cores, at most four. Every test falls into exactly one shard
  # (every shard-th test number, starting at the shard's own).
  shards=$(( jobs / 2 )); [ "$shards" -ge 1 ] || shards=1; [ "$shards" -le 4 ] || shards=4
  pids=()
  for i in $(seq 1 "$shards"); do
    xvfb-run -a -s "-screen 0 1600x1200x24" \
      ctest --test-dir build -L gui --timeout 300 -I "$i,,$shards" "$@" >"build/gui-shard-$i.log" 2>&1 &
    pids+=("$!")
    sleep 2 # xvfb-run -a picks its display number; started together, two could pick the same
  done
  status=0
  for i in $(seq 1 "$shards"); do
    wait "${pids[$((i - 1))]}" || status=1
    cat "build/gui-shard-$i.log"
  done
  exit "$status"
fi
