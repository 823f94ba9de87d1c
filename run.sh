#!/usr/bin/env bash
# Installs what is missing, configures, builds, and starts Trelvic2 with the
# arguments given to this script.
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/install-deps

jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs"

program=build/stage/bin/Trelvic2
if [ ! -x "$program" ]; then
  echo "run.sh: the main program is not built yet (its start-up comes with the application shell)."
  exit 1
fi
exec "$program" "$@"
