#!/usr/bin/env python3
# Presses and releases one key on the X display, as a user would, through
# the XTEST extension:
#   press_key.py KEYSYM        (an X keysym name: "i", "Return", "Escape")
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
code = x.XKeysymToKeycode(d, x.XStringToKeysym(sys.argv[1].encode()))
if not code:
    sys.exit("press_key.py: no key for " + sys.argv[1])
xtst.XTestFakeKeyEvent(d, code, 1, 0)
xtst.XTestFakeKeyEvent(d, code, 0, 0)
x.XFlush(d)
x.XCloseDisplay(d)
