#!/usr/bin/env bash
# Makes the README's picture of the spooler's window: starts the staged
# spooler under a virtual display with a fresh data folder holding two
# network cutters, grabs the screen and writes a half-size PNG.
#   scripts/spooler_screenshot.sh [build folder] [output png]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-docs/spooler.png}
program="$build/stage/bin/Trelvic_Spooler"
[ -x "$program" ] || { echo "spooler_screenshot.sh: $program is not built" >&2; exit 1; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.Trelvic_Spooler/queue"
cat > "$home/.Trelvic_Spooler/config.xml" <<'EOF2'
<?xml version="1.0" encoding="UTF-8"?>
<config><listenaddress>127.0.0.1</listenaddress><xpos>0</xpos><ypos>0</ypos><xsize>1200</xsize><ysize>760</ysize>
<device name="Plotter A"><PortName>TCP/IP</PortName><TcpIp>127.0.0.1</TcpIp><TcpPort>9</TcpPort><DeviceType>6</DeviceType></device>
<device name="Plotter B"><PortName>TCP/IP</PortName><TcpIp>127.0.0.1</TcpIp><TcpPort>9</TcpPort><DeviceType>6</DeviceType></device>
</config>
EOF2

xvfb-run -a -s "-screen 0 1200x760x24" bash -c '
  HOME="$1" "$2" &
  pid=$!
  sleep "${SCREENSHOT_WAIT:-6}"
  python3 "$4" 0 0 1200 760 "$3" 2

  kill -TERM "$pid"
  wait "$pid" || true
' _ "$home" "$program" "$out" "$PWD/scripts/grab_window.py"
echo "spooler_screenshot.sh: wrote $out"
