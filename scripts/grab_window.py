#!/usr/bin/env python3
# Grabs a rectangle of the X display's root window through Xlib and writes
# it as a PNG, every STEP-th pixel (1, the default: full size; 2: half size):
#   grab_window.py X Y WIDTH HEIGHT OUT.png [STEP]
import ctypes, struct, sys, zlib

x0, y0, w, h = (int(v) for v in sys.argv[1:5])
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
ptr = x.XGetImage(d, x.XDefaultRootWindow(d), x0, y0, w, h, 0xFFFFFFFF, 2)
if not ptr:
    sys.exit("cannot grab %dx%d+%d+%d" % (w, h, x0, y0))
img = ctypes.cast(ptr, ctypes.POINTER(XImage)).contents
if img.bits_per_pixel != 32:
    sys.exit("unexpected depth %d" % img.bits_per_pixel)
raw = ctypes.string_at(img.data, img.bytes_per_line * h)
rows = []
for y in range(0, h, step):
    line = raw[y * img.bytes_per_line:(y + 1) * img.bytes_per_line]
    px = bytearray(b"\0")  # filter byte
    for xx in range(0, w, step):
        b, g, r = line[4 * xx], line[4 * xx + 1], line[4 * xx + 2]
        px += bytes((r, g, b))
    rows.append(bytes(px))


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", len(range(0, w, step)), len(range(0, h, step)), 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
open(out, "wb").write(png)
