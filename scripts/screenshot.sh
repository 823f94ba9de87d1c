#!/usr/bin/env bash
# Makes the README's picture of the main frame: starts the staged program under
# a virtual display of the given number with a fresh settings folder, opens the
# design when one is given, grabs the screen and writes a half-size PNG.
#   scripts/screenshot.sh <display number> [build folder] [output png] [design file]
# The display number is the caller's (one no other X server uses), so that
# programs sharing the machine never pick the same one.
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: scripts/screenshot.sh <display number> [build folder] [output png] [design file]"
[ $# -ge 1 ] && [[ $1 =~ ^[0-9]+$ ]] || { echo "$usage" >&2; exit 2; }
display=$1
build=${2:-build}
out=${3:-docs/screenshot.png}
design=${4:-}
[ -z "$design" ] || [ -f "$design" ] || { echo "screenshot.sh: $design is no file" >&2; exit 1; }
[ -z "$design" ] || design=$(realpath "$design")
program="$build/stage/bin/Trelvic2"
[ -x "$program" ] || { echo "screenshot.sh: $program is not built" >&2; exit 1; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.Trelvic2"
# Not a first start (no cutter selection), the frame filling the screen.
cat > "$home/.Trelvic2/config.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Config><FirstTime>0</FirstTime><XPos>0</XPos><YPos>0</YPos><XSize>1200</XSize><YSize>760</YSize></Config>
EOF

xvfb-run -n "$display" -s "-screen 0 1200x760x24" bash -c '
  file=()
  [ -z "$5" ] || file=(-FILE "$5")
  HOME="$1" "$2" "${file[@]}" &
  pid=$!
  sleep "${SCREENSHOT_WAIT:-4}"
  python3 "$4" 0 0 1200 760 "$3" 2
  kill -TERM "$pid"
  wait "$pid"
' _ "$home" "$program" "$out" "$PWD/scripts/grab_window.py" "$design"
echo "screenshot.sh: wrote $out"
