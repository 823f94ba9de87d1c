#!/usr/bin/env bash
# Makes the README's picture of the cut dialog: starts the staged program
# under a virtual display with a fresh settings folder (the generic HP-GL
# cutter writing a plot file) and a design, presses the cut key (I) as a
# user would, grabs the screen once the preview is drawn and writes a
# half-size PNG. The program is stopped afterwards; nothing is cut.
#   scripts/cut_dialog_screenshot.sh [build folder] [output png] [design]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-docs/cut_dialog.png}
design=$(realpath "${3:-tests/fixtures/cut/tiled_squares.svg}")
program="$build/stage/bin/Trelvic2"
[ -x "$program" ] || { echo "cut_dialog_screenshot.sh: $program is not built" >&2; exit 1; }

source scripts/cut_dialog_home.sh

xvfb-run -a -s "-screen 0 1400x1000x24" bash -c '
  HOME="$1" "$2" -FILE "$3" &
  pid=$!
  sleep "${SCREENSHOT_WAIT:-5}"
  python3 "$5" i
  sleep "${SCREENSHOT_WAIT:-5}"
  python3 "$6" 0 0 1400 1000 "$4" 2
  kill -TERM "$pid"
  wait "$pid" || true
' _ "$home" "$program" "$design" "$out" "$PWD/scripts/press_key.py" "$PWD/scripts/grab_window.py"
echo "cut_dialog_screenshot.sh: wrote $out"
