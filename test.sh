#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
# Tests that open windows run on virtual displays (Xvfb).
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/install-deps

jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs"

export CTEST_OUTPUT_ON_FAILURE=1
# Everything that needs no display.
ctest --test-dir build -LE gui -j "$jobs" --timeout 300 "$@"

gui_tests=$(ctest --test-dir build -L gui -N | sed -n 's/^Total Tests: //p')
[ "${gui_tests:-0}" -gt 0 ] || exit 0

# The window tests: each CTest entry is one process that runs a group of
# tests on a virtual display of its own. The processes mostly wait for the
# display and their timers, so there are more displays than cores (at most
# eight); CTest hands each process a free display (resource "display").
displays=$(( jobs * 3 / 2 )); [ "$displays" -ge 2 ] || displays=2; [ "$displays" -le 8 ] || displays=8
run=$(mktemp -d)
xvfb_pids=()
stop_displays() {
  for pid in "${xvfb_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$run"
}
trap stop_displays EXIT
for i in $(seq 1 "$displays"); do
  # Xvfb picks a free display number itself and writes it to the file.
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$run/display-$i" 2>"$run/xvfb-$i.log" &
  xvfb_pids+=("$!")
done
ids=()
for i in $(seq 1 "$displays"); do
  for _ in $(seq 1 100); do
    [ -s "$run/display-$i" ] && break
    sleep 0.1
  done
  id=$(tr -dc '0-9' <"$run/display-$i")
  if [ -z "$id" ]; then
    echo "Xvfb did not start:" >&2
    cat "$run/xvfb-$i.log" >&2
    exit 1
  fi
  ids+=("{\"id\": \"$id\", \"slots\": 1}")
done
spec="$run/displays.json"
printf '{"version": {"major": 1, "minor": 0}, "local": [{"display": [%s]}]}\n' \
  "$(IFS=,; echo "${ids[*]}")" >"$spec"
ctest --test-dir build -L gui -j "$displays" --resource-spec-file "$spec" --timeout 300 "$@"
