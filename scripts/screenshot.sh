#!/usr/bin/env bash
# Makes the README's picture of the main frame: starts the staged program under
# a virtual display with a fresh settings folder, grabs the screen and writes
# a half-size PNG.
#   scripts/screenshot.sh [build folder] [output png]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-docs/screenshot.png}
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

xvfb-run -a -s "-screen 0 1200x760x24" bash -c '
  HOME="$1" "$2" &
  pid=$!
  sleep "${SCREENSHOT_WAIT:-4}"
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
  wait "$pid"
' _ "$home" "$program" "$out"
echo "screenshot.sh: wrote $out"
