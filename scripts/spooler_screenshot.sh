#!/usr/bin/env bash
# Makes the README's picture of the spooler's window: a fresh data folder with
# two network cutters and a few job archives (written by trv_job_archive, with
# previews drawn by rsvg-convert), the staged spooler started under a virtual
# display, the "Completed" folder of the first cutter clicked as a user
# would, the screen grabbed and written as a half-size PNG. The
# cutters' port refuses, so nothing is cut.
#   scripts/spooler_screenshot.sh [build folder] [output png]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-docs/spooler.png}
program="$build/stage/bin/Trelvic_Spooler"
archiver="$build/tests/trv_job_archive"
for tool in "$program" "$archiver"; do
  [ -x "$tool" ] || { echo "spooler_screenshot.sh: $tool is not built" >&2; exit 1; }
done

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
data="$home/.Trelvic_Spooler"
mkdir -p "$data/queue" "$home/made"
cat > "$data/config.xml" <<'EOF2'
<?xml version="1.0" encoding="UTF-8"?>
<config><listenaddress>127.0.0.1</listenaddress><xpos>0</xpos><ypos>0</ypos><xsize>1200</xsize><ysize>760</ysize>
<device name="Plotter A"><PortName>TCP/IP</PortName><TcpIp>127.0.0.1</TcpIp><TcpPort>9</TcpPort><DeviceType>6</DeviceType></device>
<device name="Plotter B"><PortName>TCP/IP</PortName><TcpIp>127.0.0.1</TcpIp><TcpPort>9</TcpPort><DeviceType>6</DeviceType></device>
</config>
EOF2

# preview NAME TEXT: a 320 x 256 preview of a sign with that text.
preview() {
  cat > "$home/made/$1.svg" <<EOF2
<svg xmlns="http://www.w3.org/2000/svg" width="320" height="256">
  <rect width="320" height="256" fill="white"/>
  <rect x="14" y="40" width="292" height="176" rx="18" fill="none" stroke="black" stroke-width="2"/>
  <text x="160" y="140" font-family="DejaVu Sans" font-weight="bold" font-size="$3" text-anchor="middle"
        fill="none" stroke="black" stroke-width="1.5">$2</text>
  <text x="160" y="190" font-family="DejaVu Sans" font-size="22" text-anchor="middle"
        fill="none" stroke="black">$4</text>
</svg>
EOF2
  rsvg-convert -w 320 -h 256 "$home/made/$1.svg" -o "$home/made/$1.png"
}
# job FILE DEVICE NAME CREATED [FIELD=VALUE ...]: an archive in the queue.
job() {
  local file=$1 device=$2 name=$3 created=$4
  shift 4
  printf 'IN;SP1;PU0,0;PD4000,0,4000,2000,0,2000,0,0;PU;' > "$home/made/cut.plt"
  "$archiver" "$data/queue/$file.job" "$home/made/cut.plt" --preview "$home/made/$file.png" \
    destination="$device" name="$name" created="$created" user="Sam Taylor" host="shop-pc" \
    manufacturer="HP" "$@"
}
now=$(date +%s)
preview 1 "OPEN" 96 "MON-SAT 9-6"
preview 2 "SALE" 96 "ALL WEEK"
preview 3 "BAKERY" 62 "fresh every morning"
preview 4 "EXIT" 96 ""
job 1 "Plotter A" "Shop window.ai" $((now - 7200)) customer="Corner Shop" vinyl="White 50 cm" \
  dimensions="600.00 x 480.00 mm" copies=2 date="15 December 2026" material="Glass" time="4 min"
job 2 "Plotter A" "Sale banner.eps" $((now - 5400)) customer="Corner Shop" vinyl="Red 61 cm" \
  dimensions="1200.00 x 400.00 mm" copies=1
job 3 "Plotter A" "Bakery sign.svg" $((now - 600)) customer="Baker's" vinyl="Gold 61 cm" \
  dimensions="900.00 x 720.00 mm" copies=1
job 4 "Plotter B" "Exit signs.pdf" $((now - 3600)) customer="Town hall" vinyl="Green 30 cm" \
  dimensions="300.00 x 150.00 mm" copies=12

# The first two were cut, the third waits for the operator, the fourth failed.
entry() {
  printf '    <job name="%s">\n      <empty/>\n      <status>%s</status>\n      <folder>%s</folder>\n      <created>%s</created>\n      <progress>%s</progress>\n    </job>\n' \
    "$data/queue/$1.job" "$2" "$3" "$4" "$5"
}
{
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<config>\n  <empty/>\n  <device name="Plotter A">\n    <empty/>\n'
  entry 1 "Done" "completed" $((now - 7200)) 100
  entry 2 "Done" "completed" $((now - 5400)) 100
  entry 3 "On hold" "current" $((now - 600)) 0
  printf '  </device>\n  <device name="Plotter B">\n    <empty/>\n'
  entry 4 "Error: Can't open port" "failed" $((now - 3600)) 0
  printf '  </device>\n</config>\n'
} > "$data/joblist.xml"

# A click on the "Completed" folder of "Plotter A" (the tree's third row; the
# window is at the top left corner), as the operator would.
xvfb-run -a -s "-screen 0 1200x760x24" bash -c '
  HOME="$1" "$2" &
  pid=$!
  sleep "${SCREENSHOT_WAIT:-6}"
  python3 "$5" ${SPOOLER_CLICK:-130 158}
  sleep 3
  python3 "$4" 0 0 1200 760 "$3" 2
  kill -TERM "$pid"
  wait "$pid" || true
' _ "$home" "$program" "$out" "$PWD/scripts/grab_window.py" "$PWD/scripts/click_at.py"
echo "spooler_screenshot.sh: wrote $out"
