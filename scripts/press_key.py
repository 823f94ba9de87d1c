#!/usr/bin/env python3
# Presses and releases one key on the X display, as a user would, through
# the XTEST extension; keys joined by "+" are held together (modifiers
# first) and released in reverse order:
#   press_key.py KEYSYM        (an X keysym name: "i", "Return", "Escape",
#                               "Control_L+Page_Down")
import ctypes, sys

x = ctypes.cdll.LoadLibrary("libX11.so.6")
xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XStringToKeysym.restype = ctypes.c_ulong
x.XStringToKeysym.argtypes = [ctypes.c_char_p]
x.XKeysymToKeycode.restype = ctypes.c_ubyte
x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

d = x.XOpenDisplay(None)
if not d:
    sys.exit("press_key.py: no display")
codes = []
for name in sys.argv[1].split("+"):
    code = x.XKeysymToKeycode(d, x.XStringToKeysym(name.encode()))
    if not code:
        sys.exit("press_key.py: no key for " + name)
    codes.append(code)
for code in codes:
    xtst.XTestFakeKeyEvent(d, code, 1, 0)
for code in reversed(codes):
    xtst.XTestFakeKeyEvent(d, code, 0, 0)
x.XFlush(d)
x.XCloseDisplay(d)
