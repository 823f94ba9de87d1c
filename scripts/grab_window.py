#!/usr/bin/env python3
# Writes a rectangle of the X display as a PNG, as the X server holds it:
#   grab_window.py X Y WIDTH HEIGHT OUT.png [STEP]
# STEP 2 keeps every second pixel (half size). screenshot.sh and the plug-in
# panel tests use it (the toolkit's screen context gives back a stale picture
# under Xvfb).
import ctypes, struct, sys, zlib

x0, y0, w, h = (int(a) for a in sys.argv[1:5])
out = sys.argv[5]
step = int(sys.argv[6]) if len(sys.argv) > 6 else 1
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
image = x.XGetImage(d, x.XDefaultRootWindow(d), x0, y0, w, h, 0xFFFFFFFF, 2)
if not image:
    sys.exit("no picture of that rectangle")
img = ctypes.cast(image, ctypes.POINTER(XImage)).contents
if img.bits_per_pixel != 32:
    sys.exit("unexpected depth %d" % img.bits_per_pixel)
raw = ctypes.string_at(img.data, img.bytes_per_line * h)
rows = []
cols = len(range(0, w, step))
for y in range(0, h, step):
    line = raw[y * img.bytes_per_line:y * img.bytes_per_line + 4 * w]
    rgb = bytearray(3 * cols)
    # BGRX pixels; slices keep every step-th one.
    rgb[0::3] = line[2::4 * step]
    rgb[1::3] = line[1::4 * step]
    rgb[2::3] = line[0::4 * step]
    rows.append(b"\0" + bytes(rgb))


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", cols, len(rows), 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
open(out, "wb").write(png)
