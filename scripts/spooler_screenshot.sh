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
  python3 - "$3" <<"PY"
# Grabs the root window through Xlib and writes it as a PNG at half size.
import ctypes, struct, sys, zlib
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XGetImage.restype = ctypes.c_void_p
x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                        ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]
d = x.XOpenDisplay(None)
if not d:
    sys.exit("no display")
w, h = 1200, 760
img = ctypes.cast(x.XGetImage(d, x.XDefaultRootWindow(d), 0, 0, w, h, 0xFFFFFFFF, 2), ctypes.POINTER(XImage)).contents
assert img.bits_per_pixel == 32, img.bits_per_pixel
raw = ctypes.string_at(img.data, img.bytes_per_line * h)
rows = []
for y in range(0, h, 2):
    line = raw[y * img.bytes_per_line:(y + 1) * img.bytes_per_line]
    px = bytearray(b"\0")  # filter byte
    for xx in range(0, w, 2):
        b, g, r = line[4 * xx], line[4 * xx + 1], line[4 * xx + 2]
        px += bytes((r, g, b))
    rows.append(bytes(px))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w // 2, h // 2, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
PY

  kill -TERM "$pid"
  wait "$pid" || true
' _ "$home" "$program" "$out"
echo "spooler_screenshot.sh: wrote $out"
