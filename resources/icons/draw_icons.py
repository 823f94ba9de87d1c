#!/usr/bin/env python3
"""Draws every picture of the resource package as an SVG file.

The SVG files beside this script are its output and the sources of the PNG
pictures in resources/res/gfx/ (render.sh turns them into PNG). Edit the
drawings here, then run:  python3 draw_icons.py && ./render.sh
Each SVG carries its pixel size in width/height; the folder layout below this
folder is the layout of gfx/.
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))

INK = "#2f3b4c"
BLUE = "#2a7ad5"
LBLUE = "#d4e6fb"
ORANGE = "#ee8a1e"
GREEN = "#36a159"
RED = "#d6443a"
YELLOW = "#f4c23c"
GREY = "#9aa5b1"
LGREY = "#e7ebef"
WHITE = "#ffffff"
PAPER = "#fbfbf7"
VINYL = "#fde9a6"

ICONS = {}


def icon(name, w, h=None, vb=None):
    """Registers a drawing function for gfx/<name> (without .png)."""
    def deco(fn):
        ICONS[name] = (w, h or w, vb or (w, h or w), fn)
        return fn
    return deco


def svg(w, h, vbw, vbh, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %g %g">\n'
            '%s\n</svg>\n' % (w, h, vbw, vbh, body))


def attrs(**kw):
    out = []
    for k, v in kw.items():
        if v is None:
            continue
        out.append('%s="%s"' % (k.rstrip("_").replace("_", "-"), v))
    return " ".join(out)


def rect(x, y, w, h, fill="none", stroke=INK, sw=2, rx=0, **kw):
    return '<rect %s/>' % attrs(x=x, y=y, width=w, height=h, rx=rx or None, fill=fill, stroke=stroke,
                                stroke_width=sw if stroke != "none" else None, **kw)


def circle(cx, cy, r, fill="none", stroke=INK, sw=2, **kw):
    return '<circle %s/>' % attrs(cx=cx, cy=cy, r=r, fill=fill, stroke=stroke,
                                  stroke_width=sw if stroke != "none" else None, **kw)


def line(x1, y1, x2, y2, stroke=INK, sw=2, cap="round", **kw):
    return '<line %s/>' % attrs(x1=x1, y1=y1, x2=x2, y2=y2, stroke=stroke, stroke_width=sw,
                                stroke_linecap=cap, **kw)


def path(d, fill="none", stroke=INK, sw=2, join="round", cap="round", **kw):
    return '<path %s/>' % attrs(d=d, fill=fill, stroke=stroke, stroke_width=sw if stroke != "none" else None,
                                stroke_linejoin=join, stroke_linecap=cap, **kw)


def poly(points, fill="none", stroke=INK, sw=2, close=True, **kw):
    d = "M" + " L".join("%g %g" % p for p in points) + (" Z" if close else "")
    return path(d, fill=fill, stroke=stroke, sw=sw, **kw)


def text(x, y, s, size, fill=INK, weight="bold", anchor="middle", family="DejaVu Sans"):
    return ('<text x="%g" y="%g" font-family="%s" font-size="%g" font-weight="%s" fill="%s" '
            'text-anchor="%s">%s</text>' % (x, y, family, size, weight, fill, anchor, s))


def group(body, transform):
    return '<g transform="%s">%s</g>' % (transform, body)


def scaled(body, s, dx=0, dy=0):
    return group(body, "translate(%g %g) scale(%g)" % (dx, dy, s))


# ---------------------------------------------------------------- motifs (32 grid)

def m_pointer(x=9, y=5, s=1.0, fill=WHITE):
    pts = [(0, 0), (0, 19), (5, 14.5), (8.5, 22), (11.5, 20.5), (8, 13.5), (14, 13.5)]
    return group(poly(pts, fill=fill, sw=1.8), "translate(%g %g) scale(%g)" % (x, y, s))


def m_tiles(x=4, y=6, w=24, h=20, cols=2, rows=2, fill=LBLUE):
    out = [rect(x, y, w, h, fill=fill)]
    for c in range(1, cols):
        out.append(line(x + w * c / cols, y, x + w * c / cols, y + h, sw=1.6))
    for r in range(1, rows):
        out.append(line(x, y + h * r / rows, x + w, y + h * r / rows, sw=1.6))
    return "".join(out)


def m_magnifier(cx=13, cy=13, r=8, sign=None):
    out = [line(cx + r * 0.7, cy + r * 0.7, cx + r * 0.7 + 8, cy + r * 0.7 + 8, sw=4),
           circle(cx, cy, r, fill=WHITE, sw=2.5)]
    if sign in ("+", "-"):
        out.append(line(cx - 4, cy, cx + 4, cy, stroke=BLUE, sw=2.5))
    if sign == "+":
        out.append(line(cx, cy - 4, cx, cy + 4, stroke=BLUE, sw=2.5))
    return "".join(out)


def m_regmark(cx, cy, s=7, fill=INK):
    return rect(cx - s / 2, cy - s / 2, s, s, fill=fill, stroke="none")


def m_blade(x=0, y=0, s=1.0, body=GREY):
    """A craft knife pointing to the lower left, tip at (x, y + 32*s) region."""
    holder = poly([(12, 14), (26, 0), (32, 6), (18, 20)], fill=body, sw=1.6)
    blade = poly([(12, 14), (18, 20), (10, 24), (2, 30)], fill=WHITE, sw=1.6)
    return group(holder + blade, "translate(%g %g) scale(%g)" % (x, y, s))


def m_letter_shape(x, y, s=1.0, fill=BLUE, inner=WHITE):
    """A ring-like letter with a counter (outer and inner contour)."""
    body = (circle(10, 10, 9, fill=fill, stroke=INK, sw=1.6) +
            circle(10, 10, 4, fill=inner, stroke=INK, sw=1.6))
    return group(body, "translate(%g %g) scale(%g)" % (x, y, s))


def m_arrow(x1, y1, x2, y2, stroke=INK, sw=2.5, head=5):
    ang = math.atan2(y2 - y1, x2 - x1)
    a1 = ang + math.radians(150)
    a2 = ang - math.radians(150)
    p1 = (x2 + head * math.cos(a1), y2 + head * math.sin(a1))
    p2 = (x2 + head * math.cos(a2), y2 + head * math.sin(a2))
    return (line(x1, y1, x2, y2, stroke=stroke, sw=sw) +
            poly([p1, (x2, y2), p2], fill=stroke, stroke=stroke, sw=1))


def m_rot_arrow(cx, cy, r, a0, a1, stroke=BLUE, sw=2.5):
    x0, y0 = cx + r * math.cos(math.radians(a0)), cy + r * math.sin(math.radians(a0))
    x1, y1 = cx + r * math.cos(math.radians(a1)), cy + r * math.sin(math.radians(a1))
    large = 1 if abs(a1 - a0) > 180 else 0
    sweep = 1 if a1 > a0 else 0
    d = "M%g %g A%g %g 0 %d %d %g %g" % (x0, y0, r, r, large, sweep, x1, y1)
    tang = math.radians(a1 + (90 if sweep else -90))
    head = 5
    hx, hy = x1, y1
    p1 = (hx - head * math.cos(tang - 0.5), hy - head * math.sin(tang - 0.5))
    p2 = (hx - head * math.cos(tang + 0.5), hy - head * math.sin(tang + 0.5))
    return path(d, stroke=stroke, sw=sw) + poly([p1, (hx, hy), p2], fill=stroke, stroke=stroke, sw=1)


def m_gear(cx, cy, r, teeth=8, fill=GREY, sw=1.6, hole=None):
    pts = []
    ri, ro = r * 0.72, r
    for i in range(teeth * 2):
        a0 = math.pi * 2 * i / (teeth * 2)
        a1 = math.pi * 2 * (i + 1) / (teeth * 2)
        rr = ro if i % 2 == 0 else ri
        pts.append((cx + rr * math.cos(a0 + 0.08), cy + rr * math.sin(a0 + 0.08)))
        pts.append((cx + rr * math.cos(a1 - 0.08), cy + rr * math.sin(a1 - 0.08)))
    return poly(pts, fill=fill, sw=sw) + circle(cx, cy, hole or r * 0.3, fill=WHITE, sw=sw)


def m_folder(x, y, w, h, open_=False, sw=2):
    tab = path("M%g %g h%g l%g %g h%g" % (x, y + 4, w * 0.38, 3, -4, w * 0.62 - 3), fill="none", sw=sw)
    body = rect(x, y + 4, w, h - 4, fill=YELLOW, sw=sw, rx=1.5)
    front = ""
    if open_:
        front = poly([(x + 4, y + 10), (x + w + 3, y + 10), (x + w - 1, y + h), (x, y + h)], fill="#f9dc82", sw=sw)
    return tab + body + front


def m_sheet(x, y, w, h, fill=PAPER, sw=2):
    return rect(x, y, w, h, fill=fill, sw=sw, rx=1)


def m_disk(x, y, s=1.0):
    body = (rect(2, 2, 24, 24, fill=BLUE, rx=2, sw=2) + rect(7, 2, 14, 8, fill=WHITE, sw=1.6) +
            rect(16, 3.5, 3, 5, fill=INK, stroke="none") + rect(6, 15, 16, 11, fill=WHITE, sw=1.6))
    return group(body, "translate(%g %g) scale(%g)" % (x, y, s))


def m_printer(x, y, s=1.0):
    body = (rect(8, 2, 16, 9, fill=WHITE, sw=2) + rect(2, 10, 28, 12, fill=GREY, rx=2, sw=2) +
            rect(8, 18, 16, 11, fill=WHITE, sw=2) + line(11, 22, 21, 22, sw=1.4) + line(11, 25, 19, 25, sw=1.4) +
            circle(25.5, 14, 1.3, fill=GREEN, stroke="none"))
    return group(body, "translate(%g %g) scale(%g)" % (x, y, s))


def m_cutter_body(x, y, w):
    """A vinyl cutter seen from the front: body, rail and the roll of media."""
    return (rect(x, y, w, 10, fill=GREY, rx=2, sw=2) + rect(x - 2, y + 9, 4, 8, fill=INK, stroke="none") +
            rect(x + w - 2, y + 9, 4, 8, fill=INK, stroke="none") + line(x + 4, y + 4, x + w - 4, y + 4, sw=1.4) +
            rect(x + w * 0.45, y + 2, 5, 6, fill=ORANGE, sw=1.2))


# ---------------------------------------------------------------- main tool bar

@icon("open", 32)
def _():
    return m_folder(3, 6, 24, 21, open_=True)


@icon("open_16", 16, vb=(32, 32))
def _():
    return m_folder(3, 6, 24, 21, open_=True, sw=2.6)


@icon("saveas", 32)
def _():
    return m_disk(1, 2) + path("M18 28 L27 19 L30 22 L21 31 L17.5 31.5 Z", fill=ORANGE, sw=1.6)


@icon("save_16", 16, vb=(32, 32))
def _():
    return m_disk(2, 2, 1.05)


@icon("printer_32", 32)
def _():
    return m_printer(0, 0)


@icon("printer_24", 24, vb=(32, 32))
def _():
    return m_printer(0, 0)


@icon("printer", 16, vb=(32, 32))
def _():
    return m_cutter_body(4, 10, 24) + m_sheet(9, 20, 14, 9, fill=VINYL, sw=2)


@icon("writejobinfo", 32)
def _():
    return (rect(5, 4, 20, 26, fill=PAPER, rx=2) + rect(10, 2, 10, 5, fill=GREY, sw=1.6, rx=1) +
            line(9, 12, 21, 12, sw=1.6) + line(9, 17, 21, 17, sw=1.6) + line(9, 22, 16, 22, sw=1.6) +
            path("M19 28 L28 19 L31 22 L22 31 L18.5 31.5 Z", fill=ORANGE, sw=1.6))


@icon("settings", 32)
def _():
    return m_gear(16, 16, 13, teeth=8)


@icon("help", 32)
def _():
    return (circle(16, 16, 13.5, fill=BLUE, stroke="none") +
            path("M11.5 12.5 C11.5 6.5 20.5 6.5 20.5 12 C20.5 16 16 16 16 20", stroke=WHITE, sw=3.2) +
            circle(16, 24.5, 2, fill=WHITE, stroke="none"))


# ---------------------------------------------------------------- tools tool bar (tool groups)

@icon("arrow", 32)
def _():
    return m_pointer(10, 4, 1.1)


@icon("segmtools", 32)
def _():
    return m_tiles(3, 5, 26, 22, 3, 2)


@icon("zoomtools", 32)
def _():
    return m_magnifier(13, 13, 9)


@icon("measuretools", 32)
def _():
    out = [group(rect(0, 0, 30, 10, fill=YELLOW, sw=1.8, rx=1), "translate(2 21) rotate(-35)")]
    ticks = []
    for i in range(1, 7):
        ln = 5 if i % 2 == 0 else 3
        ticks.append(line(i * 4.2, 0, i * 4.2, ln, sw=1.3))
    out.append(group("".join(ticks), "translate(2 21) rotate(-35)"))
    return "".join(out)


@icon("weedtools", 32)
def _():
    return (text(12, 25, "A", 22, fill=BLUE) + line(2, 16, 30, 16, stroke=RED, sw=2, stroke_dasharray="4 2.5") +
            line(24, 4, 24, 29, stroke=RED, sw=2, stroke_dasharray="4 2.5"))


@icon("regmarktools", 32)
def _():
    return (rect(4, 4, 24, 24, fill=PAPER, sw=1.6) + m_regmark(9, 9, 6) + m_regmark(23, 9, 6) +
            m_regmark(9, 23, 6) + circle(20, 20, 4, fill=BLUE, stroke="none"))


@icon("specialtools", 32)
def _():
    return (rect(3, 12, 14, 14, fill=BLUE, sw=1.8) + circle(21, 11, 7.5, fill=YELLOW, sw=1.8) +
            poly([(20, 30), (30, 30), (25, 20)], fill=GREEN, sw=1.8))


@icon("cutout", 32)
def _():
    return m_letter_shape(2, 10, 1.0) + m_blade(8, 1, 0.72)


@icon("contourcut", 32)
def _():
    return (rect(5, 7, 22, 18, fill=VINYL, stroke="none", rx=4) +
            rect(3, 5, 26, 22, fill="none", stroke=ORANGE, sw=2, rx=5, stroke_dasharray="4 2.5") +
            m_regmark(3, 3, 5) + m_regmark(29, 3, 5) + m_regmark(3, 29, 5) +
            text(16, 21, "A", 13, fill=BLUE))


@icon("zolp", 32)
def _():
    return (rect(3, 10, 26, 17, fill=INK, rx=3, stroke="none") + rect(8, 6, 9, 5, fill=INK, rx=1, stroke="none") +
            circle(16, 18.5, 6.5, fill=LBLUE, stroke=WHITE, sw=2) + circle(16, 18.5, 2.5, fill=INK, stroke="none") +
            circle(25, 14, 1.3, fill=ORANGE, stroke="none"))


@icon("knife", 30, vb=(32, 32))
def _():
    # The tip sits at the lower left corner: the preview draws the picture
    # with that corner on the head position.
    holder = poly([(12, 14), (26, 0), (32, 6), (18, 20)], fill=ORANGE, sw=1.8)
    blade = poly([(12, 14), (18, 20), (8, 26), (0.6, 31.4)], fill=WHITE, sw=1.8)
    return holder + blade


# ---------------------------------------------------------------- colour tool bar

@icon("colorbuttonoverlay", 32)
def _():
    # The swatch frame: the program fills x, y 4..27 with the colour.
    return (rect(0.5, 0.5, 31, 31, fill=WHITE, stroke="#7d8894", sw=1, rx=4) +
            rect(3.5, 3.5, 25, 25, fill=LGREY, stroke="#56606b", sw=1))


@icon("snaptoobj", 32)
def _():
    return (rect(3, 3, 26, 26, fill="none", stroke=BLUE, sw=2, stroke_dasharray="3 2") +
            rect(7, 7, 18, 18, fill=BLUE, sw=1.8) + m_arrow(29, 29, 22, 22, stroke=INK, sw=2, head=4))


@icon("snaptoobj_state2", 32)
def _():
    return (rect(3, 3, 26, 26, fill="none", stroke=GREY, sw=2, stroke_dasharray="3 2") +
            rect(10, 10, 12, 12, fill=LGREY, stroke=GREY, sw=1.8))


@icon("showfill", 32)
def _():
    return (circle(12, 13, 8, fill=BLUE, sw=1.8) + rect(14, 14, 14, 14, fill=YELLOW, sw=1.8))


@icon("showfill_state2", 32)
def _():
    return (circle(12, 13, 8, fill="none", sw=1.6) + rect(14, 14, 14, 14, fill="none", sw=1.6))


@icon("showallcolors", 32)
def _():
    out = []
    cols = [RED, YELLOW, GREEN, BLUE]
    for i, c in enumerate(cols):
        out.append(rect(3 + (i % 2) * 14, 3 + (i // 2) * 14, 12, 12, fill=c, sw=1.6, rx=1.5))
    return "".join(out)


def jog(dirn):
    ang = {"up": -90, "down": 90, "left": 180, "right": 0}[dirn]
    body = (circle(16, 16, 14, fill=LGREY, sw=1.6) +
            poly([(24, 16), (12, 8), (12, 24)], fill=BLUE, stroke=INK, sw=1.6))
    return group(body, "rotate(%d 16 16)" % ang)


for _d in ("up", "down", "left", "right"):
    icon("jog_" + _d, 32)((lambda d: (lambda: jog(d)))(_d))


@icon("jog_origo", 32)
def _():
    return (circle(16, 16, 14, fill=LGREY, sw=1.6) + circle(16, 16, 7, fill=WHITE, stroke=RED, sw=2) +
            line(16, 5, 16, 27, stroke=RED, sw=1.6) + line(5, 16, 27, 16, stroke=RED, sw=1.6))


# ---------------------------------------------------------------- help pane

@icon("help_home", 16, vb=(32, 32))
def _():
    return (poly([(4, 15), (16, 4), (28, 15)], sw=3) + rect(8, 14, 16, 14, fill=LBLUE, sw=3) +
            rect(14, 19, 5, 9, fill=INK, stroke="none"))


@icon("help_left", 16, vb=(32, 32))
def _():
    return m_arrow(27, 16, 5, 16, stroke=BLUE, sw=4, head=10)


@icon("help_right", 16, vb=(32, 32))
def _():
    return m_arrow(5, 16, 27, 16, stroke=BLUE, sw=4, head=10)


# ---------------------------------------------------------------- side panel

def axis_pic(first_vertical):
    # Two arrows labelled X and Y beside the two fields of a pair.
    out = [rect(0.5, 0.5, 39, 39, fill=WHITE, stroke=LGREY, sw=1, rx=3)]
    out.append(line(8, 32, 34, 32, stroke=INK, sw=1.4) + line(8, 6, 8, 32, stroke=INK, sw=1.4))
    if first_vertical:
        out.append(m_arrow(8, 32, 8, 5, stroke=RED, sw=2.5, head=5) + text(16, 13, "X", 10, fill=RED))
        out.append(m_arrow(8, 32, 35, 32, stroke=GREEN, sw=2.5, head=5) + text(30, 27, "Y", 10, fill=GREEN))
    else:
        out.append(m_arrow(8, 32, 35, 32, stroke=RED, sw=2.5, head=5) + text(30, 27, "X", 10, fill=RED))
        out.append(m_arrow(8, 32, 8, 5, stroke=GREEN, sw=2.5, head=5) + text(16, 13, "Y", 10, fill=GREEN))
    return "".join(out)


icon("axis", 40)(lambda: axis_pic(False))
icon("axis0", 40)(lambda: axis_pic(True))


def cutter_pic(rot90, upward):
    # The cutter from the front, the vinyl coming towards the user, and the
    # design on it in the orientation that the job will have.
    out = [m_cutter_body(6, 6, 52)]
    out.append(m_sheet(12, 22, 40, 38, fill=VINYL, sw=1.6))
    ang = 90 if rot90 else 0
    if upward:
        ang -= 90
    out.append(group(text(0, 9, "A", 26, fill=BLUE), "translate(32 41) rotate(%d)" % ang))
    out.append(m_arrow(56, 28, 56, 56, stroke=GREY, sw=2, head=4))
    return "".join(out)


for _r in (False, True):
    for _u in (False, True):
        icon("cutter%s%s" % ("90" if _r else "0", "_upward" if _u else ""), 64)(
            (lambda r, u: (lambda: cutter_pic(r, u)))(_r, _u))


# ---------------------------------------------------------------- object manager

@icon("path", 16, vb=(32, 32))
def _():
    return (path("M4 26 C8 4 24 28 28 6", stroke=BLUE, sw=3.2) + rect(1.5, 23.5, 5, 5, fill=WHITE, sw=1.6) +
            rect(25.5, 3.5, 5, 5, fill=WHITE, sw=1.6))


@icon("knife16", 16, vb=(32, 32))
def _():
    return m_blade(0, 0, 1.0, body=ORANGE)


@icon("knifedisabled16", 16, vb=(32, 32))
def _():
    return m_blade(0, 0, 1.0, body=LGREY) + line(4, 4, 28, 28, stroke=RED, sw=3.5)


@icon("gear16", 16, vb=(32, 32))
def _():
    return m_gear(16, 16, 14, teeth=7, sw=2.4)


# ---------------------------------------------------------------- cut dialog and preview

@icon("prv_play", 24, vb=(32, 32))
def _():
    return circle(16, 16, 14, fill=GREEN, stroke="none") + poly([(12, 9), (24, 16), (12, 23)], fill=WHITE, stroke="none")


@icon("prv_stop", 24, vb=(32, 32))
def _():
    return circle(16, 16, 14, fill=RED, stroke="none") + rect(10.5, 10.5, 11, 11, fill=WHITE, stroke="none")


@icon("prv_zoomin", 32)
def _():
    return m_magnifier(13, 13, 9, "+")


@icon("prv_zoomout", 32)
def _():
    return m_magnifier(13, 13, 9, "-")


@icon("prv_zoomwidth", 32)
def _():
    return (m_sheet(3, 9, 26, 14, fill=VINYL, sw=1.6) + m_arrow(16, 16, 3, 16, stroke=BLUE, sw=2, head=4) +
            m_arrow(16, 16, 29, 16, stroke=BLUE, sw=2, head=4))


@icon("prv_autozoom", 32)
def _():
    return (rect(3, 3, 26, 26, fill="none", stroke=GREY, sw=1.6, stroke_dasharray="3 2") +
            m_magnifier(14, 14, 7) + text(26, 30, "A", 10, fill=BLUE))


@icon("prv_blackwhite", 32)
def _():
    return (path("M16 3 A13 13 0 0 0 16 29 Z", fill=INK, stroke="none") +
            path("M16 3 A13 13 0 0 1 16 29 Z", fill=ORANGE, stroke="none") + circle(16, 16, 13, sw=1.6))


@icon("colorpanel_up", 16, vb=(32, 32))
def _():
    return poly([(16, 6), (28, 24), (4, 24)], fill=INK, stroke="none")


@icon("colorpanel_down", 16, vb=(32, 32))
def _():
    return poly([(16, 26), (28, 8), (4, 8)], fill=INK, stroke="none")


@icon("innerobjectsfirst", 320, 267)
def _():
    out = [rect(0, 0, 320, 267, fill=WHITE, stroke="none")]
    steps = [("1", "inner contours"), ("2", "feed on"), ("3", "outer contours")]
    for i, (num, label) in enumerate(steps):
        x = 12 + i * 102
        out.append(m_sheet(x, 30, 92, 180, fill=VINYL, sw=1.6))
        cx, cy = x + 46, 100
        outer_col = ORANGE if i == 2 else INK
        outer_dash = None if i == 2 else "5 4"
        inner_col = ORANGE if i == 0 else (GREEN if i else INK)
        out.append(circle(cx, cy, 32, fill="none", stroke=outer_col, sw=3 if i == 2 else 2,
                          stroke_dasharray=outer_dash))
        out.append(circle(cx, cy, 13, fill="none", stroke=inner_col, sw=3 if i == 0 else 2))
        if i == 1:
            out.append(m_arrow(cx, 160, cx, 200, stroke=BLUE, sw=3, head=8))
        if i != 1:
            out.append(scaled(m_blade(0, 0, 1, body=ORANGE), 0.9, cx + (10 if i == 0 else 28), cy - 42))
        out.append(circle(x + 46, 236, 13, fill=BLUE, stroke="none"))
        out.append(text(x + 46, 241.5, num, 15, fill=WHITE))
        out.append(text(x + 46, 22, label, 11, fill=INK, weight="normal"))
    return "".join(out)


@icon("dlg_centercut", 200, 150)
def _():
    return (rect(0, 0, 200, 150, fill=WHITE, stroke="none") + m_sheet(20, 15, 160, 120, fill=VINYL, sw=1.6) +
            rect(55, 40, 90, 70, fill="none", stroke=BLUE, sw=2.5, rx=10) + text(100, 85, "A", 34, fill=BLUE) +
            circle(100, 75, 10, fill="none", stroke=RED, sw=2) + line(100, 55, 100, 95, stroke=RED, sw=1.6) +
            line(80, 75, 120, 75, stroke=RED, sw=1.6))


# ---------------------------------------------------------------- blade-offset wizard

def m_test_pattern(corner):
    """The wizard's test pattern as it comes off the cutter, 120 x 120 at s=1:
    the outer and inner squares and the circle between them. corner draws one
    corner of a square at (x, y) whose sides leave along (dx1, dy1) and
    (dx2, dy2); the three results differ only in their corners."""
    out = []
    for half in (50, 19.4):
        pts = [(60 - half, 60 - half), (60 + half, 60 - half), (60 + half, 60 + half), (60 - half, 60 + half)]
        for i, (x, y) in enumerate(pts):
            px, py = pts[i - 1]
            nx, ny = pts[(i + 1) % 4]
            out.append(corner(x, y, (px - x) / abs(px - x or py - y), (py - y) / abs(px - x or py - y),
                              (nx - x) / abs(nx - x or ny - y), (ny - y) / abs(nx - x or ny - y), half))
    out.append(circle(60, 60, 38.2, fill="none", stroke=INK, sw=2.2))
    return "".join(out)


def sharp_corner(x, y, dx1, dy1, dx2, dy2, half):
    """Both sides meet in the corner: the offset is right."""
    return path("M%g %g L%g %g L%g %g" % (x + dx1 * half, y + dy1 * half, x, y, x + dx2 * half, y + dy2 * half),
                stroke=INK, sw=2.2, join="miter", cap="butt")


def rounded_corner(x, y, dx1, dy1, dx2, dy2, half):
    """The blade trails round the corner: the offset is too small."""
    r = 9 if half > 30 else 6
    return path("M%g %g L%g %g Q%g %g %g %g L%g %g" % (
        x + dx1 * half, y + dy1 * half, x + dx1 * r, y + dy1 * r, x, y, x + dx2 * r, y + dy2 * r,
        x + dx2 * half, y + dy2 * half), stroke=INK, sw=2.2, cap="butt")


def overcut_corner(x, y, dx1, dy1, dx2, dy2, half):
    """The blade swings past the corner and cuts a small loop: the offset is
    too large."""
    r = 6 if half > 30 else 4.5
    ox, oy = x - dx1 * r, y - dy1 * r      # beyond the corner along the first side
    qx, qy = x - dx2 * r, y - dy2 * r      # beyond the corner along the second side
    return (path("M%g %g L%g %g" % (x + dx1 * half, y + dy1 * half, ox, oy), stroke=INK, sw=2.2, cap="butt") +
            path("M%g %g Q%g %g %g %g" % (ox, oy, x - (dx1 + dx2) * r * 1.2, y - (dy1 + dy2) * r * 1.2, qx, qy),
                 stroke=RED, sw=2.2, cap="butt") +
            path("M%g %g L%g %g" % (qx, qy, x + dx2 * half, y + dy2 * half), stroke=INK, sw=2.2, cap="butt"))


def result_picture(corner):
    return (rect(0, 0, 120, 120, fill=VINYL, stroke="none") +
            group(m_test_pattern(corner), "translate(60 60) scale(0.86) translate(-60 -60)"))


@icon("bladeoffset_low", 120)
def _():
    return result_picture(rounded_corner)


@icon("bladeoffset_perfect", 120)
def _():
    return result_picture(sharp_corner) + circle(104, 104, 12, fill=GREEN, stroke=WHITE, sw=2) + \
        path("M98 104.5 L102.5 109 L110 99.5", stroke=WHITE, sw=3)


@icon("bladeoffset_high", 120)
def _():
    return result_picture(overcut_corner)


@icon("bladeoffset_wizard", 140, 300)
def _():
    out = [rect(0, 0, 140, 300, fill=LBLUE, stroke="none"),
           m_sheet(16, 150, 108, 130, fill=VINYL, sw=1.6),
           group(m_test_pattern(sharp_corner), "translate(70 215) scale(0.7) translate(-60 -60)"),
           # The drag knife: its tip trails behind the holder's axis.
           rect(52, 14, 36, 70, fill=ORANGE, sw=2, rx=4),
           rect(60, 84, 20, 24, fill=GREY, sw=2),
           poly([(64, 108), (76, 108), (84, 126), (82, 134)], fill=WHITE, sw=2),
           line(70, 8, 70, 146, stroke=BLUE, sw=1.4, stroke_dasharray="5 3"),
           m_arrow(76, 142, 82, 142, stroke=BLUE, sw=1.6, head=3.5),
           m_arrow(76, 142, 70, 142, stroke=BLUE, sw=1.6, head=3.5)]
    return "".join(out)


# ---------------------------------------------------------------- preferences and about box

@icon("cutting", 48)
def _():
    return scaled(m_letter_shape(1, 9, 0.95) + m_blade(9, 1, 0.68, body=ORANGE), 1.5)


@icon("locale", 48)
def _():
    return (circle(24, 24, 20, fill=LBLUE, sw=2.5) + path("M24 4 C12 14 12 34 24 44 C36 34 36 14 24 4", sw=2) +
            line(4, 24, 44, 24, sw=2) + path("M8 14 H40 M8 34 H40", sw=1.6))


@icon("defaultfolders", 48)
def _():
    return scaled(m_folder(3, 6, 24, 21, open_=True), 1.5)


@icon("logo", 240, 72)
def _():
    return (rect(0, 0, 240, 72, fill=WHITE, stroke="none") + scaled(m_blade(0, 0, 1, body=ORANGE), 1.7, 6, 8) +
            text(146, 46, "Trelvic", 36, fill=INK) +
            path("M62 56 C110 66 180 66 232 54", stroke=ORANGE, sw=2.5, stroke_dasharray="7 4"))


# ---------------------------------------------------------------- Graphtec contour cut

@icon("graphtec_regmarksize", 165, 82)
def _():
    return (rect(0, 0, 165, 82, fill=WHITE, stroke="none") +
            path("M30 20 V62 H72", stroke=INK, sw=7, cap="butt", join="miter") +
            m_arrow(100, 65, 100, 17, stroke=BLUE, sw=1.6, head=5) + m_arrow(100, 17, 100, 65, stroke=BLUE, sw=1.6, head=5) +
            text(122, 45, "L", 14, fill=BLUE) +
            m_arrow(14, 52, 26, 52, stroke=RED, sw=1.4, head=4) + m_arrow(46, 52, 34, 52, stroke=RED, sw=1.4, head=4) +
            text(40, 80, "T", 11, fill=RED))


def graphtec_rot(rot90):
    out = [rect(0, 0, 117, 117, fill=WHITE, stroke="none"), m_sheet(14, 8, 90, 96, fill=PAPER, sw=1.4)]
    for (x, y, dx, dy) in ((22, 16, 1, 1), (96, 16, -1, 1), (22, 96, 1, -1), (96, 96, -1, -1)):
        out.append(path("M%g %g V%g H%g" % (x, y + 12 * dy, y, x + 12 * dx), stroke=INK, sw=3, cap="butt", join="miter"))
    hor, ver = ("Y", "X") if rot90 else ("X", "Y")
    out.append(m_arrow(28, 110, 90, 110, stroke=RED, sw=1.6, head=5) + text(59, 106, hor, 10, fill=RED))
    out.append(m_arrow(8, 90, 8, 22, stroke=GREEN, sw=1.6, head=5) + text(4, 60, ver, 10, fill=GREEN, anchor="start"))
    out.append(text(59, 62, "A", 30, fill=BLUE))
    return "".join(out)


icon("graphtec_rotate0", 117)(lambda: graphtec_rot(False))
icon("graphtec_rotate90", 117)(lambda: graphtec_rot(True))


@icon("graphtec_regmark1", 67)
def _():
    return rect(0, 0, 67, 67, fill=WHITE, stroke="none") + path("M14 52 V14 H52", stroke=INK, sw=6, cap="butt", join="miter")


@icon("graphtec_regmark2", 67)
def _():
    return (rect(0, 0, 67, 67, fill=WHITE, stroke="none") + rect(14, 14, 14, 14, fill=INK, stroke="none") +
            path("M14 52 V14 H52", stroke=INK, sw=3, cap="butt", join="miter"))


# ---------------------------------------------------------------- three-mark contour cut (jog dialog)

def contour_pic(kind, which):
    # The sheet seen from the front of the cutter; the mark to aim at is red.
    out = [rect(0, 0, 200, 150, fill=WHITE, stroke="none"), m_cutter_body(10, 4, 180),
           m_sheet(30, 24, 140, 118, fill=PAPER, sw=1.4), text(100, 96, "A", 40, fill=LBLUE)]
    spots = {"left": (42, 128), "right": (158, 128), "upper": (42, 36)}
    for name, (x, y) in spots.items():
        col = RED if name == which else INK
        if kind == "center":
            out.append(m_regmark(x, y, 11, fill=col))
        else:
            dx = 1 if x < 100 else -1
            dy = -1 if y > 80 else 1
            out.append(path("M%g %g V%g H%g" % (x, y + 14 * dy, y, x + 14 * dx), stroke=col, sw=4,
                            cap="butt", join="miter"))
        if name == which:
            out.append(circle(x, y, 12, fill="none", stroke=RED, sw=1.6))
    return "".join(out)


for _k in ("center", "lshape"):
    for _w in ("left", "right", "upper"):
        icon("contourcut/%s_%s" % (_k, _w), 200, 150)((lambda k, w: (lambda: contour_pic(k, w)))(_k, _w))


# ---------------------------------------------------------------- Summa OPOS and Roland crop marks

def opos_pic(kind):
    out = [rect(0, 0, 200, 150, fill=WHITE, stroke="none"), m_sheet(20, 10, 160, 130, fill=PAPER, sw=1.4)]
    for x in (30, 170):
        for y in (20, 60, 100, 130):
            out.append(m_regmark(x, y, 6))
    if kind == "xy":
        out.append(line(30, 138, 170, 138, stroke=INK, sw=2))
    if kind == "barcode":
        bx = 60
        for i, wdt in enumerate((2, 1, 3, 1, 2, 2, 1, 3, 1, 1, 2, 3, 1, 2)):
            if i % 2 == 0:
                out.append(rect(bx, 122, wdt * 1.5, 12, fill=INK, stroke="none"))
            bx += wdt * 1.5 + 1
    out.append(rect(55, 35, 90, 70, fill="none", stroke=ORANGE, sw=2, rx=12, stroke_dasharray="5 3"))
    out.append(text(100, 82, "A", 34, fill=BLUE))
    return "".join(out)


icon("contourcut/summa_opos", 200, 150)(lambda: opos_pic("plain"))
icon("contourcut/summa_oposxy", 200, 150)(lambda: opos_pic("xy"))
icon("contourcut/summa_oposbarcode", 200, 150)(lambda: opos_pic("barcode"))


def roland_pic(n):
    out = [rect(0, 0, 228, 252, fill=WHITE, stroke="none"), m_sheet(24, 14, 180, 210, fill=PAPER, sw=1.4)]
    corners = [(44, 204, 1, -1), (184, 204, -1, -1), (44, 34, 1, 1), (184, 34, -1, 1)]
    for (x, y, dx, dy) in corners[:n]:
        out.append(path("M%g %g V%g H%g" % (x, y + 20 * dy, y, x + 20 * dx), stroke=INK, sw=4, cap="butt", join="miter"))
    out.append(rect(70, 70, 88, 100, fill="none", stroke=ORANGE, sw=2, rx=14, stroke_dasharray="6 4"))
    out.append(text(114, 135, "A", 44, fill=BLUE))
    out.append(m_arrow(44, 238, 184, 238, stroke=RED, sw=1.6, head=6) + m_arrow(184, 238, 44, 238, stroke=RED, sw=1.6, head=6))
    out.append(text(114, 234, "W", 11, fill=RED))
    out.append(m_arrow(12, 204, 12, 34, stroke=GREEN, sw=1.6, head=6) + m_arrow(12, 34, 12, 204, stroke=GREEN, sw=1.6, head=6))
    out.append(text(20, 124, "L", 11, fill=GREEN, anchor="start"))
    return "".join(out)


icon("roland_cropmarks3", 228, 252)(lambda: roland_pic(3))
icon("roland_cropmarks4", 228, 252)(lambda: roland_pic(4))


# ---------------------------------------------------------------- camera pictograms (drawn over the live picture)

def pict(body):
    return circle(24, 24, 22, fill="#ffffffd9", stroke=INK, sw=2) + body


@icon("pict_time", 48)
def _():
    return pict(circle(24, 24, 14, fill="none", sw=2.5) + line(24, 24, 24, 14, sw=2.5) + line(24, 24, 31, 27, sw=2.5))


@icon("pict_keyboard", 48)
def _():
    keys = []
    for r in range(2):
        for c in range(4):
            keys.append(rect(11 + c * 7, 17 + r * 6, 5, 4, fill=INK, stroke="none"))
    return pict(rect(8, 14, 32, 20, fill=LGREY, sw=2, rx=2) + "".join(keys) + rect(16, 29, 16, 3, fill=INK, stroke="none"))


@icon("pict_magnifier", 48)
def _():
    return pict(scaled(m_magnifier(13, 13, 8), 0.95, 9, 9))


@icon("pict_calibrate", 48)
def _():
    return pict(circle(24, 24, 11, fill="none", stroke=RED, sw=2.5) + line(24, 8, 24, 40, stroke=RED, sw=2) +
                line(8, 24, 40, 24, stroke=RED, sw=2))


@icon("pict_qr", 48)
def _():
    cells = []
    pattern = ["1110101", "1010011", "1110110", "0001001", "1101110", "0101011", "1110101"]
    for r, row in enumerate(pattern):
        for c, ch in enumerate(row):
            if ch == "1":
                cells.append(rect(13 + c * 3.2, 13 + r * 3.2, 3.2, 3.2, fill=INK, stroke="none"))
    return pict("".join(cells))


# ---------------------------------------------------------------- tool-group bars (32 x 32)

def seg_split(vertical):
    out = [m_tiles(3, 5, 26, 22, 1, 1)]
    if vertical:
        out.append(line(16, 2, 16, 30, stroke=RED, sw=2.2, stroke_dasharray="3 2"))
    else:
        out.append(line(1, 16, 31, 16, stroke=RED, sw=2.2, stroke_dasharray="3 2"))
    return "".join(out)


def tile_off():
    return m_tiles(3, 5, 26, 22, 2, 2) + rect(16, 16, 13, 11, fill=GREY, stroke=INK, sw=1.6) + line(17, 17, 28, 26, stroke=RED, sw=2)


icon("variousbar/arrow", 32)(lambda: m_pointer(10, 4, 1.1))
icon("segmentbar/arrow", 32)(lambda: m_pointer(10, 4, 1.1))
icon("specialbar/arrow", 32)(lambda: m_pointer(10, 4, 1.1))
icon("variousbar/vertsegm", 32)(lambda: seg_split(True))
icon("segmentbar/vertsegment", 32)(lambda: seg_split(True))
icon("segmentbar/horizsegment", 32)(lambda: seg_split(False))
icon("variousbar/deactivatesegment", 32)(tile_off)
icon("segmentbar/deactivatesegment", 32)(tile_off)


@icon("variousbar/weedtools", 32)
def _():
    return (text(12, 25, "A", 22, fill=BLUE) + line(2, 16, 30, 16, stroke=RED, sw=2, stroke_dasharray="4 2.5"))


def snapregmark():
    return (rect(4, 4, 24, 24, fill=PAPER, sw=1.6) + m_regmark(9, 9, 7, fill=INK) +
            m_arrow(24, 24, 14, 14, stroke=BLUE, sw=2, head=4))


icon("variousbar/snapregmark", 32)(snapregmark)
icon("regmarkbar/snapregmark", 32)(snapregmark)


@icon("variousbar/rotate90", 32)
def _():
    return text(14, 22, "A", 15, fill=BLUE) + m_rot_arrow(16, 16, 12, 200, 320) + text(26, 30, "90", 8, fill=INK)


@icon("variousbar/rotatemin", 32)
def _():
    return (rect(4, 12, 24, 9, fill=VINYL, sw=1.6) + m_rot_arrow(16, 16, 13, 210, 300) +
            m_arrow(16, 30, 16, 23, stroke=GREEN, sw=2, head=4))


@icon("variousbar/rotate0", 32)
def _():
    return text(15, 22, "A", 15, fill=BLUE) + m_rot_arrow(16, 16, 12, 320, 200) + text(26, 30, "0", 8, fill=INK)


@icon("variousbar/mirror", 32)
def _():
    return (poly([(13, 6), (13, 26), (3, 26)], fill=BLUE, sw=1.6) +
            poly([(19, 6), (19, 26), (29, 26)], fill="none", sw=1.6, stroke_dasharray="2.5 2") +
            line(16, 3, 16, 29, stroke=RED, sw=1.6, stroke_dasharray="3 2"))


def all_regmarks(on):
    col = INK if on else GREY
    out = [rect(4, 4, 24, 24, fill=PAPER, sw=1.6)]
    for (x, y) in ((9, 9), (23, 9), (9, 23), (23, 23)):
        out.append(m_regmark(x, y, 6, fill=col))
    if not on:
        out.append(line(4, 28, 28, 4, stroke=RED, sw=2.2))
    else:
        out.append(path("M11 16 L15 20 L22 12", stroke=GREEN, sw=2.5))
    return "".join(out)


icon("regmarkbar/activateallregmarks", 32)(lambda: all_regmarks(True))
icon("regmarkbar/deactivateallregmarks", 32)(lambda: all_regmarks(False))


@icon("regmarkbar/freeregmark", 32)
def _():
    return rect(4, 4, 24, 24, fill=PAPER, sw=1.6) + m_regmark(15, 14, 7) + m_pointer(16, 15, 0.6)


@icon("regmarkbar/toggleregmark", 32)
def _():
    return (rect(4, 4, 24, 24, fill=PAPER, sw=1.6) + m_regmark(11, 16, 7, fill=INK) +
            m_regmark(21, 16, 7, fill=GREY) + m_arrow(11, 8, 21, 8, stroke=BLUE, sw=1.6, head=3))


@icon("regmarkbar/delregmark", 32)
def _():
    return (rect(4, 4, 24, 24, fill=PAPER, sw=1.6) + m_regmark(16, 16, 8) + line(8, 8, 24, 24, stroke=RED, sw=2.5) +
            line(24, 8, 8, 24, stroke=RED, sw=2.5))


def weed_base(extra):
    return text(16, 26, "A", 24, fill=BLUE) + extra


icon("weedbar/horizweedline", 32)(lambda: weed_base(line(1, 16, 31, 16, stroke=RED, sw=2.2)))
icon("weedbar/vertweedline", 32)(lambda: weed_base(line(16, 1, 16, 31, stroke=RED, sw=2.2)))
icon("weedbar/shortweedline", 32)(lambda: weed_base(line(20, 16, 31, 16, stroke=RED, sw=2.2)))
icon("weedbar/invweedline", 32)(lambda: weed_base(line(1, 16, 8, 16, stroke=RED, sw=2.2) + line(24, 16, 31, 16, stroke=RED, sw=2.2)))
icon("weedbar/detailedweedline", 32)(lambda: weed_base(path("M1 16 H9 V25 H23 V16 H31", stroke=RED, sw=2)))
icon("weedbar/weedrect", 32)(lambda: weed_base(rect(2, 2, 28, 28, fill="none", stroke=RED, sw=2)))


@icon("weedbar/automaticweed", 32)
def _():
    return (weed_base(line(1, 12, 31, 12, stroke=RED, sw=1.8) + line(1, 20, 31, 20, stroke=RED, sw=1.8)) +
            path("M25 2 L26.5 5.5 L30 7 L26.5 8.5 L25 12 L23.5 8.5 L20 7 L23.5 5.5 Z", fill=YELLOW, sw=1))


@icon("weedbar/delweedlines", 32)
def _():
    return (weed_base(line(1, 16, 31, 16, stroke=GREY, sw=2)) + line(18, 18, 30, 30, stroke=RED, sw=2.5) +
            line(30, 18, 18, 30, stroke=RED, sw=2.5))


@icon("segmentbar/smallsegment", 32)
def _():
    return m_tiles(3, 5, 26, 22, 1, 1) + rect(16, 16, 13, 11, fill=BLUE, stroke=INK, sw=1.6) + m_arrow(10, 10, 16, 16, sw=1.6, head=4)


@icon("segmentbar/overlapsegment", 32)
def _():
    return (rect(3, 6, 16, 20, fill=LBLUE, sw=1.8) + rect(13, 6, 16, 20, fill="#a9cbf1", sw=1.8, fill_opacity="0.8") +
            rect(13, 6, 6, 20, fill=ORANGE, stroke="none", fill_opacity="0.7"))


@icon("segmentbar/freetiles", 32)
def _():
    return (rect(3, 3, 13, 11, fill=LBLUE, sw=1.6) + rect(12, 16, 17, 13, fill=LBLUE, sw=1.6) +
            path("M22 3 L29 10 L24 12 Z", fill=ORANGE, sw=1.2))


@icon("segmentbar/deactivateallsegment", 32)
def _():
    return m_tiles(3, 5, 26, 22, 2, 2, fill=LGREY) + line(3, 27, 29, 5, stroke=RED, sw=2.2)


@icon("segmentbar/activateallsegment", 32)
def _():
    return m_tiles(3, 5, 26, 22, 2, 2) + path("M9 16 L14 21 L24 10", stroke=GREEN, sw=3)


icon("zoombar/zoomin", 32)(lambda: m_magnifier(13, 13, 9, "+"))
icon("zoombar/zoomout", 32)(lambda: m_magnifier(13, 13, 9, "-"))


@icon("zoombar/zoom100", 32)
def _():
    return (rect(3, 3, 26, 26, fill="none", stroke=GREY, sw=1.6, stroke_dasharray="3 2") +
            m_arrow(9, 9, 3.5, 3.5, stroke=BLUE, sw=2, head=4) + m_arrow(23, 23, 28.5, 28.5, stroke=BLUE, sw=2, head=4) +
            rect(10, 10, 12, 12, fill=LBLUE, sw=1.6))


@icon("measurebar/measuresnap", 32)
def _():
    return (m_arrow(6, 26, 26, 6, stroke=BLUE, sw=2, head=5) + m_arrow(26, 6, 6, 26, stroke=BLUE, sw=2, head=5) +
            rect(2, 22, 8, 8, fill=WHITE, stroke=RED, sw=1.6) + rect(22, 2, 8, 8, fill=WHITE, stroke=RED, sw=1.6))


@icon("measurebar/measurefree", 32)
def _():
    return m_arrow(6, 26, 26, 6, stroke=BLUE, sw=2, head=5) + m_arrow(26, 6, 6, 26, stroke=BLUE, sw=2, head=5)


@icon("specialbar/toggleallornone", 32)
def _():
    return (rect(3, 3, 12, 12, fill=BLUE, sw=1.6) + rect(17, 3, 12, 12, fill=BLUE, sw=1.6) +
            rect(3, 17, 12, 12, fill=BLUE, sw=1.6) + rect(17, 17, 12, 12, fill="none", sw=1.6, stroke_dasharray="2 2"))


@icon("specialbar/toggleselected", 32)
def _():
    return (rect(3, 3, 12, 12, fill=BLUE, sw=1.6) + rect(17, 3, 12, 12, fill="none", sw=1.6, stroke_dasharray="2 2") +
            m_rot_arrow(16, 20, 9, 20, 160, stroke=ORANGE, sw=2))


@icon("specialbar/changecolor", 32)
def _():
    return (rect(3, 8, 12, 12, fill=RED, sw=1.6) + m_arrow(16, 14, 20, 14, stroke=INK, sw=1.8, head=3) +
            rect(19, 8, 12, 12, fill=GREEN, sw=1.6) + path("M4 26 H28", stroke=INK, sw=1.4))


@icon("specialbar/attributes", 32)
def _():
    return m_letter_shape(2, 8, 0.9) + m_gear(23, 10, 7.5, teeth=7, sw=1.4)


# ---------------------------------------------------------------- spooler

@icon("app", 64, vb=(32, 32))
def _():
    return (rect(6, 3, 20, 6, fill=WHITE, sw=1.4) + rect(5, 6, 22, 6, fill=WHITE, sw=1.4) +
            m_cutter_body(3, 12, 26) + m_sheet(8, 22, 16, 8, fill=VINYL, sw=1.4))


@icon("device", 16, vb=(32, 32))
def _():
    return m_cutter_body(3, 8, 26) + m_sheet(9, 18, 14, 10, fill=VINYL, sw=2)


@icon("completed", 16, vb=(32, 32))
def _():
    return circle(16, 16, 14, fill=GREEN, stroke="none") + path("M8.5 16.5 L14 22 L24 10", stroke=WHITE, sw=4)


@icon("error", 16, vb=(32, 32))
def _():
    return (circle(16, 16, 14, fill=RED, stroke="none") + line(10, 10, 22, 22, stroke=WHITE, sw=4) +
            line(22, 10, 10, 22, stroke=WHITE, sw=4))


@icon("play", 16, vb=(32, 32))
def _():
    return poly([(7, 4), (28, 16), (7, 28)], fill=GREEN, stroke=INK, sw=1.6)


@icon("resend", 16, vb=(32, 32))
def _():
    return m_rot_arrow(16, 16, 11, 200, 520, stroke=BLUE, sw=3.5)


@icon("trash", 16, vb=(32, 32))
def _():
    return (rect(7, 9, 18, 20, fill=LGREY, sw=2.4, rx=1.5) + line(4, 8, 28, 8, sw=2.6) + rect(12, 3, 8, 5, fill="none", sw=2.2) +
            line(12.5, 13, 12.5, 25, sw=1.8) + line(19.5, 13, 19.5, 25, sw=1.8))


@icon("add", 32)
def _():
    return (m_cutter_body(3, 6, 24) + circle(23, 23, 8, fill=GREEN, stroke="none") +
            line(23, 18.5, 23, 27.5, stroke=WHITE, sw=2.6) + line(18.5, 23, 27.5, 23, stroke=WHITE, sw=2.6))


@icon("configure", 32)
def _():
    return m_cutter_body(3, 6, 24) + m_gear(23, 23, 8, teeth=7, sw=1.4)


@icon("barcode", 32)
def _():
    out = [rect(2, 5, 28, 22, fill=WHITE, sw=1.6, rx=1.5)]
    x = 5
    for i, wdt in enumerate((2, 1, 1, 2, 1, 3, 1, 1, 2, 1, 1, 2, 2)):
        if i % 2 == 0:
            out.append(rect(x, 8, wdt, 16, fill=INK, stroke="none"))
        x += wdt + 0.9
    return "".join(out)


@icon("preview", 320, 256)
def _():
    out = [rect(0, 0, 320, 256, fill="#f3f5f7", stroke="none")]
    for gx in range(0, 321, 32):
        out.append(line(gx, 0, gx, 256, stroke="#e3e7eb", sw=1, cap="butt"))
    for gy in range(0, 257, 32):
        out.append(line(0, gy, 320, gy, stroke="#e3e7eb", sw=1, cap="butt"))
    out.append(scaled(m_cutter_body(3, 6, 26) + m_sheet(8, 16, 16, 10, fill=VINYL, sw=1.4), 3, 112, 80))
    return "".join(out)


def main():
    for name, (w, h, (vbw, vbh), fn) in sorted(ICONS.items()):
        out = os.path.join(HERE, name + ".svg")
        os.makedirs(os.path.dirname(out), exist_ok=True)
        with open(out, "w", encoding="utf-8") as f:
            f.write(svg(w, h, vbw, vbh, fn()))
    print("%d drawings" % len(ICONS))


if __name__ == "__main__":
    main()
