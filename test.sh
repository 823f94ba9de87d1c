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
# Everything that needs no display, then the window tests on a virtual display.
ctest --test-dir build -LE gui -j "$jobs" --timeout 300 "$@"
gui_tests=$(ctest --test-dir build -L gui -N | sed -n 's/^Total Tests: //p')
if [ "${gui_tests:-0}" -gt 0 ]; then
  xvfb-run -a -s "-screen 0 1600x1200x24" ctest --test-dir build -L gui --timeout 300 "$@"
fi
