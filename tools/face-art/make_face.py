#!/usr/bin/env python3
"""Draws the Tarnel Tube face: the switched-on unit as a 2400 x 1120 opaque PNG.

The face is 1200 x 560 design units at 2 pixels per unit; every place below is
in design units. Most of the hardware is built as one height map (chassis,
recesses, skirts, handles, screws, the power toggle) and lit once from above,
so bevels, cast shadows and occlusion agree everywhere. The glowing parts (tube
window, lamp jewel) are painted over the lit result.

Seeds are fixed: the same bytes come out on every run.

usage: make_face.py OUTPUT.png [--overlay PREVIEW.png]
"""
import argparse
import math
import os
import sys

try:
    import numpy as np
    from PIL import Image, ImageDraw
except ImportError:
    # A pyenv or venv interpreter may lack them; Debian's own python3 has both.
    deb = "/usr/bin/python3"
    if os.path.exists(deb) and os.path.realpath(sys.executable) != os.path.realpath(deb):
        os.execv(deb, [deb] + sys.argv)
    raise

S = 2                      # pixels per design unit
FW, FH = 1200, 560
W, H = FW * S, FH * S
f32 = np.float32

# Places the program paints over (x, y, w, h) and the knobs (cx, cy, diameter, skirt radius).
# Skirt radii stop short of the captions under the knobs.
METERS = [(117, 139, 153, 90), (931, 139, 153, 90)]
WINDOW = (524, 92, 156, 170)
FILAMENT_X = (591, 600, 609)
FILAMENT_Y = (154, 206)
CAGE_X = (546, 582, 618, 654)
LAMP = (179, 96, 6)
TOGGLE = (146, 94)
BADGE = (80, 27, 140, 34)
PILL = (982, 20, 110, 20)
KNOBS = [  # name, cx, cy, D, skirt radius
    ("input", 196, 478, 56, 34),
    ("saturation", 462, 469, 62, 38),
    ("air", 600, 469, 62, 38),
    ("fatter", 744, 465, 62, 38),
    ("mix", 956, 330, 52, 31),
    ("output", 1068, 331, 94, 50),
]
CAPTIONS = [("SATURATION", 463, 516), ("AIR", 600, 516), ("FATTER", 737, 516),
            ("MIX", 956, 368), ("OUTPUT", 1068, 388), ("INPUT TRIM", 193, 521),
            ("HYPE GR", 1012, 236), ("POWER", 146, 120)]
SOURCE_PANEL = (94, 254, 198, 184)
SOURCE_KNOB = (193, 337, 88)
SOURCE_WELL_R = 52
NAME_PLATE = (886, 438, 252, 80)
GR_LEDS = (969, 248, 86, 10)
GR_READOUT = (1072, 244, 64, 13)
GR_STRIP = (963, 242, 1139, 262)
CHIPS = (497, 311, 206, 40)
NEON = (534, 364, 132, 24)
CHIPS_PANEL = (489, 303, 711, 396)
VENT_BAND = (240, 12, 946, 52)
HANDLES_CX = (34, 1166)    # clear of the VU recess (x 111), output ticks (1125), plate (1138)
HANDLE_BLOCKS = ((110, 156), (404, 450))
HANDLE_BAR = (132, 428, 7.0)
ENGRAVED_X = (344, 856)
SCREWS = [(24, 22), (1176, 22), (24, 538), (1176, 538)]

SWEEP0, SWEEP = math.radians(225), math.radians(270)   # clockwise from 12 o'clock

# One light, above and a little to the left, about 49 degrees up.
LIGHT = np.array([-0.19, -0.63, 0.755], dtype=f32)
LIGHT /= np.linalg.norm(LIGHT)
HALF = LIGHT + np.array([0, 0, 1], dtype=f32)
HALF /= np.linalg.norm(HALF)

AMBER = np.array([0xe8, 0x97, 0x3a], dtype=f32) / 255
CREAM = np.array([0xf2, 0xe8, 0xd5], dtype=f32) / 255


def rgb(hexstr):
    return np.array([int(hexstr[i:i + 2], 16) for i in (1, 3, 5)], dtype=f32) / 255


# ---------------------------------------------------------------- primitives

def smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0, 1)
    return t * t * (3 - 2 * t)


def cover(d):
    """Antialiased inside-ness of a signed distance (design units, negative inside)."""
    return np.clip(0.5 - d * S, 0, 1).astype(f32)


def sd_rrect(X, Y, x0, y0, x1, y1, r):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    qx = np.abs(X - cx) - ((x1 - x0) / 2 - r)
    qy = np.abs(Y - cy) - ((y1 - y0) / 2 - r)
    return (np.hypot(np.maximum(qx, 0), np.maximum(qy, 0))
            + np.minimum(np.maximum(qx, qy), 0) - r).astype(f32)


def sd_circle(X, Y, cx, cy, r):
    return (np.hypot(X - cx, Y - cy) - r).astype(f32)


def sd_hex(X, Y, cx, cy, apothem):
    # flats at top and bottom
    kx, ky, kz = -0.8660254, 0.5, 0.57735027
    px, py = np.abs(Y - cy), np.abs(X - cx)
    dot = np.minimum(kx * px + ky * py, 0)
    px, py = px - 2 * dot * kx, py - 2 * dot * ky
    px = px - np.clip(px, -kz * apothem, kz * apothem)
    py = py - apothem
    return (np.hypot(px, py) * np.sign(py)).astype(f32)


def sd_vsegment(X, Y, cx, y0, y1, r):
    dy = Y - np.clip(Y, y0, y1)
    return (np.hypot(X - cx, dy) - r).astype(f32)


def box1d(a, r, axis):
    if r < 1:
        return a
    pad = [(0, 0)] * a.ndim
    pad[axis] = (r + 1, r)
    c = np.cumsum(np.pad(a, pad, mode="edge"), axis=axis, dtype=np.float64)
    n = a.shape[axis]
    hi = np.take(c, np.arange(2 * r + 1, 2 * r + 1 + n), axis=axis)
    lo = np.take(c, np.arange(0, n), axis=axis)
    return ((hi - lo) / (2 * r + 1)).astype(f32)


def blur(a, sigma, axes=(0, 1)):
    """Gaussian-like blur (three box passes); sigma in design units."""
    r = int(round((math.sqrt(4 * (sigma * S) ** 2 + 1) - 1) / 2))
    for _ in range(3):
        for ax in axes:
            a = box1d(a, r, ax)
    return a


class Region:
    """A design-unit box of the face: slices into the pixel maps and its coordinates."""

    def __init__(self, x0, y0, x1, y1):
        j0, j1 = max(0, int(math.floor(x0 * S))), min(W, int(math.ceil(x1 * S)))
        i0, i1 = max(0, int(math.floor(y0 * S))), min(H, int(math.ceil(y1 * S)))
        self.sl = (slice(i0, i1), slice(j0, j1))
        xs = (np.arange(j0, j1, dtype=f32) + 0.5) / S
        ys = (np.arange(i0, i1, dtype=f32) + 0.5) / S
        self.X, self.Y = np.meshgrid(xs, ys)


def around(cx, cy, r):
    return Region(cx - r, cy - r, cx + r, cy + r)


# ---------------------------------------------------------------- surface maps

class Surface:
    """Height (design units), albedo and gloss of every pixel, lit in one pass."""

    def __init__(self):
        self.h = np.zeros((H, W), f32)
        self.alb = np.zeros((H, W, 3), f32)
        self.ks = np.zeros((H, W), f32)
        self.pw = np.full((H, W), 20, f32)
        self.sheen = np.zeros((H, W), f32)   # extra anisotropic highlight (turned metal)

    def put(self, reg, cov, h=None, alb=None, ks=None, pw=None):
        c = cov
        if h is not None:
            self.h[reg.sl] += (h - self.h[reg.sl]) * c
        if alb is not None:
            a = self.alb[reg.sl]
            a += (alb - a) * c[..., None]
        if ks is not None:
            self.ks[reg.sl] += (ks - self.ks[reg.sl]) * c
        if pw is not None:
            self.pw[reg.sl] += (pw - self.pw[reg.sl]) * c

    def paint(self, reg, cov, colour):
        a = self.alb[reg.sl]
        a += (colour - a) * cov[..., None]


def grain_field(rng, shape, along, length):
    """Brushed streaks: noise smeared `length` units along one axis."""
    n = rng.standard_normal(shape).astype(f32)
    r = int(length * S / 2)
    for _ in range(3):
        n = box1d(n, r, along)
    n /= n.std() + 1e-6
    fine = rng.standard_normal(shape).astype(f32)
    fine = box1d(fine, 3, along)
    fine /= fine.std() + 1e-6
    return 0.7 * n + 0.3 * fine


def lathe_rings(rng, r, count=4000, step=0.25):
    """Turned-metal rings: a 1-D noise in the radius.

    Smoothed to rings of about two units and read with interpolation, so they
    stay calm when the face is shown at half size instead of beating into
    concentric moire against the pixel grid.
    """
    table = rng.standard_normal(count).astype(f32)
    sig = 0.6 / step
    k = np.arange(-int(4 * sig), int(4 * sig) + 1)
    g = np.exp(-0.5 * (k / sig) ** 2)
    table = np.convolve(table, g / g.sum(), mode="same").astype(f32)
    table /= table.std() + 1e-6
    return np.interp(r / step, np.arange(count), table).astype(f32)


# ---------------------------------------------------------------- hardware

def chassis(s, rng):
    reg = Region(0, 0, FW, FH)
    X, Y = reg.X, reg.Y
    d = sd_rrect(X, Y, 0, 0, FW, FH, 9)
    top, bottom = rgb("#1d1614"), rgb("#120e0c")
    t = (Y / FH)[..., None]
    base = top + (bottom - top) * t
    # broad, very soft unevenness of the coating
    low = rng.standard_normal((8, 18)).astype(f32)
    low = np.asarray(Image.fromarray(low).resize((W, H), Image.BICUBIC), dtype=f32)
    g = grain_field(rng, (H, W), 1, 70)
    base = base * (1 + 0.055 * g + 0.03 * low)[..., None]
    s.alb[:] = base
    s.ks[:] = 0.05
    s.pw[:] = 14
    # outer edge: a bright machined chamfer, then a gentle roll onto the face
    s.h[:] = 2.0 * np.clip(-d / 2.0, 0, 1) + 1.5 * smoothstep(2, 10, -d) - 6 * (d > 0)
    band = (1 - smoothstep(1.7, 2.3, -d)).astype(f32)
    s.put(reg, band, alb=BRIGHT_CUT * 0.8, ks=0.4, pw=12)
    out = d > 0
    s.alb[out] = rgb("#050404")


def engraving(s):
    """Two fine cut lines that split the face into its three sections."""
    for gx in ENGRAVED_X:
        reg = Region(gx - 3, 60, gx + 3, 552)
        d = sd_vsegment(reg.X, reg.Y, gx, 68, 544, 0.0)
        s.h[reg.sl] -= 0.55 * np.exp(-(d / 0.55) ** 2)
        s.paint(reg, (np.exp(-(d / 0.45) ** 2) * 0.5).astype(f32), rgb("#070505"))


def cut(s, reg, d, depth, chamfer, floor, edge_alb=None):
    """Sinks the inside of `d` by `depth`, behind a 45 degree chamfer.

    The chamfer is machined through the dark coating, so it shows bare metal
    and catches the light along the lower edge.
    """
    slope = chamfer * np.clip(-d / chamfer, 0, 1)
    wall = (depth - chamfer) * smoothstep(chamfer, chamfer + 0.6, -d)
    s.h[reg.sl] -= slope + wall
    band = (smoothstep(-0.25, 0.25, -d) * (1 - smoothstep(chamfer - 0.1, chamfer + 0.3, -d))).astype(f32)
    if edge_alb is not None:
        s.put(reg, band, alb=edge_alb, ks=0.45, pw=12)
    a = s.alb[reg.sl]
    a += (floor - a) * smoothstep(chamfer, chamfer + 0.5, -d)[..., None]


def recess(s, box, r, depth, chamfer, floor, edge_alb=None, margin=8):
    x0, y0, x1, y1 = box
    reg = Region(x0 - margin, y0 - margin, x1 + margin, y1 + margin)
    d = sd_rrect(reg.X, reg.Y, x0, y0, x1, y1, r)
    cut(s, reg, d, depth, chamfer, floor, edge_alb)


BRIGHT_CUT = rgb("#5b544e")
SOFT_CUT = rgb("#3b3531")


def vents(s):
    recess(s, VENT_BAND, 8, 1.2, 1.0, rgb("#171210"), SOFT_CUT)
    x0, x1 = VENT_BAND[0] + 12, VENT_BAND[2] - 12
    step = 11.0
    n = int((x1 - x0) // step) + 1
    first = (x0 + x1) / 2 - (n - 1) * step / 2
    reg = Region(VENT_BAND[0], VENT_BAND[1], VENT_BAND[2], VENT_BAND[3])
    k = np.clip(np.round((reg.X - first) / step), 0, n - 1)
    d = sd_vsegment(reg.X - (first + k * step), reg.Y, 0, 21, 43, 2.3)
    hole = smoothstep(0, 0.9, -d)
    s.h[reg.sl] -= 4.0 * hole
    a = s.alb[reg.sl]
    a += (rgb("#030202") - a) * smoothstep(0.4, 1.6, -d)[..., None]


def meter_recesses(s):
    for (x, y, w, h) in METERS:
        # the lower lip stops at y 231, clear of the caption under the right meter
        recess(s, (x - 6, y - 6, x + w + 6, y + h + 2), 4, 4.5, 1.6, rgb("#0a0807"), BRIGHT_CUT)


def source_well(s, rng):
    cx, cy, _ = SOURCE_KNOB
    R = SOURCE_WELL_R
    reg = around(cx, cy, R + 8)
    d = sd_circle(reg.X, reg.Y, cx, cy, R)
    r = np.hypot(reg.X - cx, reg.Y - cy)
    rings = lathe_rings(rng, r)
    floor = rgb("#0e0b0a")[None, None] * (1 + 0.12 * rings)[..., None]
    cut(s, reg, d, 4.0, 1.8, floor, BRIGHT_CUT)


def strips(s):
    recess(s, GR_STRIP, 3, 2.0, 0.9, rgb("#090706"), SOFT_CUT)
    recess(s, CHIPS_PANEL, 6, 2.2, 1.2, rgb("#0d0a09"), BRIGHT_CUT)


def screw(s, cx, cy, R, rng_angle, base=0.0, lift=1.0, alb="#3a3431"):
    reg = around(cx, cy, R + 2)
    d = sd_circle(reg.X, reg.Y, cx, cy, R)
    r = np.hypot(reg.X - cx, reg.Y - cy)
    dome = base + lift * (0.35 + 1.1 * np.sqrt(np.clip(1 - (r / R) ** 2, 0, 1)))
    # the socket is turned a little differently on every screw
    ca, sa = math.cos(rng_angle), math.sin(rng_angle)
    lx = (reg.X - cx) * ca - (reg.Y - cy) * sa
    ly = (reg.X - cx) * sa + (reg.Y - cy) * ca
    sock = cover(sd_hex(lx, ly, 0, 0, R * 0.36))
    dome = dome - 0.9 * lift * sock
    c = cover(d)
    s.put(reg, c, h=s.h[reg.sl] * 0 + dome, alb=rgb(alb), ks=0.6, pw=30)
    s.paint(reg, sock, rgb("#050404"))


CENTRE_PANEL = (366, 64, 834, 294)
CENTRE_DEPTH = 0.7
PERF_CX = (440, 760)       # midway between the panel edge and the window frame on each side


def centre_panel(s, rng):
    """A shallow inset plate round the tube window, held by four flush screws,
    with a small vent perforation either side of the window."""
    x0, y0, x1, y1 = CENTRE_PANEL
    reg = Region(x0 - 3, y0 - 3, x1 + 3, y1 + 3)
    d = sd_rrect(reg.X, reg.Y, x0, y0, x1, y1, 7)
    # a fine step down, cut through the coating
    s.h[reg.sl] -= CENTRE_DEPTH * smoothstep(0, 0.7, -d)
    band = (smoothstep(-0.2, 0.2, -d) * (1 - smoothstep(0.5, 0.9, -d))).astype(f32)
    s.put(reg, band, alb=SOFT_CUT, ks=0.35, pw=12)
    s.alb[reg.sl] *= (1 - 0.08 * smoothstep(0.5, 1.5, -d))[..., None]
    for (sx, sy) in ((x0 + 10, y0 + 10), (x1 - 10, y0 + 10), (x0 + 10, y1 - 10), (x1 - 10, y1 - 10)):
        screw(s, sx, sy, 3.2, rng.uniform(0, math.pi), base=-CENTRE_DEPTH, lift=0.45, alb="#524b46")
    # perforations: staggered rows of small round holes
    cols, rows, px, py, hr = 6, 15, 5.2, 4.5, 1.2
    cy = (y0 + y1) / 2
    for pcx in PERF_CX:
        gx0 = pcx - (cols - 0.5) * px / 2
        gy0 = cy - (rows - 1) * py / 2
        reg = Region(pcx - 22, cy - 40, pcx + 22, cy + 40)
        X, Y = reg.X, reg.Y
        k = np.clip(np.round((Y - gy0) / py), 0, rows - 1)
        sh = (k % 2) * px / 2
        j = np.clip(np.round((X - gx0 - sh) / px), 0, cols - 1)
        dh = np.hypot(X - (gx0 + sh + j * px), Y - (gy0 + k * py)) - hr
        s.h[reg.sl] -= 2.5 * smoothstep(0, 0.6, -dh)
        a = s.alb[reg.sl]
        a += (rgb("#030202") - a) * smoothstep(0.2, 0.9, -dh)[..., None]


def tube_frame(s, rng):
    x, y, w, h = WINDOW
    fx0, fy0, fx1, fy1 = x - 10, y - 10, x + w + 10, y + h + 10
    reg = Region(fx0 - 3, fy0 - 3, fx1 + 3, fy1 + 3)
    outer = sd_rrect(reg.X, reg.Y, fx0, fy0, fx1, fy1, 12)
    inner = sd_rrect(reg.X, reg.Y, x, y, x + w, y + h, 4)
    # raised frame, rounded outside, stepped down into the glass opening
    prof = 3.2 * smoothstep(0, 3.0, -outer) - 1.0 * smoothstep(0, 2.0, 3.5 - inner) * (inner > 0)
    hh = np.where(inner > 0, prof, -2.5 + 0 * prof)
    c = cover(outer)
    g = rng.standard_normal(reg.X.shape).astype(f32)
    g = box1d(box1d(box1d(g, 14, 1), 14, 1), 14, 1)
    g /= g.std() + 1e-6
    alb = rgb("#2a2421")[None, None] * (1 + 0.07 * g)[..., None]
    s.put(reg, c, h=hh - CENTRE_DEPTH, alb=alb, ks=0.28, pw=28)   # stands on the inset plate
    # the opening itself: dark, later replaced by the lit window
    s.put(reg, cover(inner), alb=rgb("#050303"))


def skirts(s, rng):
    for i, (_, cx, cy, D, rs) in enumerate(KNOBS):
        reg = around(cx, cy, rs + 12)
        X, Y = reg.X, reg.Y
        dx, dy = X - cx, Y - cy
        r = np.hypot(dx, dy)
        d = r - rs
        # machined collar: flat top, rounded outer edge, a fine groove near the rim
        hh = 2.6 * smoothstep(0, 1.8, -d) - 0.35 * np.exp(-((d + 3.2) / 0.45) ** 2)
        rings = lathe_rings(np.random.default_rng(100 + i), r)
        alb = rgb("#292523")[None, None] * (1 + 0.09 * rings)[..., None]
        c = cover(d)
        s.put(reg, c, h=hh, alb=alb, ks=0.35, pw=22)
        # turned metal flares toward and away from the light
        phi = np.arctan2(dx, -dy)
        lit = np.cos(phi - math.atan2(LIGHT[0], -LIGHT[1]))
        flare = np.abs(lit) ** 10 * (0.55 + 0.45 * (lit > 0))
        s.sheen[reg.sl] += c * 0.13 * flare * smoothstep(0, 2, -d)
        ticks(s, reg, cx, cy, rs)


def ticks(s, reg, cx, cy, rs):
    dx, dy = reg.X - cx, reg.Y - cy
    r = np.hypot(dx, dy)
    theta = np.mod(np.arctan2(dx, -dy) - SWEEP0, 2 * math.pi)   # clockwise from the start
    step = SWEEP / 20
    k = np.clip(np.round(theta / step), 0, 20)
    # angles past the end of the sweep wrap to the nearest end tick
    k = np.where(theta > SWEEP + (2 * math.pi - SWEEP) / 2, 0, k)
    ang = theta - k * step
    ang = np.where(ang > math.pi, ang - 2 * math.pi, ang)
    major = (k % 2) == 0
    r0 = rs + 2.2
    r1 = np.where(major, rs + 7.6, rs + 5.2)
    half_w = np.where(major, 0.75, 0.5)
    tang = np.abs(r * np.sin(ang)) - half_w
    rad = np.maximum(r0 - r, r - r1)
    d = np.maximum(tang, rad)
    d = np.where(np.cos(ang) > 0, d, 9)
    alpha = cover(d) * np.where(major, 0.78, 0.5)
    s.paint(reg, alpha.astype(f32), CREAM * 0.8)


def handles(s, rng):
    for hx in HANDLES_CX:
        for (b0, b1) in HANDLE_BLOCKS:
            reg = Region(hx - 26, b0 - 4, hx + 26, b1 + 4)
            d = sd_rrect(reg.X, reg.Y, hx - 20, b0, hx + 20, b1, 6)
            hh = 4.0 * smoothstep(0, 1.8, -d)
            g = rng.standard_normal(reg.X.shape).astype(f32)
            g = box1d(box1d(box1d(g, 10, 1), 10, 1), 10, 1)
            g /= g.std() + 1e-6
            alb = rgb("#221c1a")[None, None] * (1 + 0.06 * g)[..., None]
            s.put(reg, cover(d), h=hh, alb=alb, ks=0.18, pw=22)
            sy = b0 + 10 if b0 < 200 else b1 - 10
            screw(s, hx, sy, 3.0, rng.uniform(0, math.pi))
        y0, y1, R = HANDLE_BAR
        reg = Region(hx - R - 2, y0 - 2, hx + R + 2, y1 + 2)
        d = sd_vsegment(reg.X, reg.Y, hx, y0 + R, y1 - R, R)
        da = d + R
        hh = 8.0 + np.sqrt(np.clip(R * R - da * da, 0, None))
        g = rng.standard_normal(reg.X.shape).astype(f32)
        g = box1d(box1d(box1d(g, 40, 0), 40, 0), 40, 0)
        g /= g.std() + 1e-6
        alb = rgb("#77716b")[None, None] * (1 + 0.06 * g)[..., None]
        s.put(reg, cover(d), h=hh, alb=alb, ks=0.7, pw=36)


def power_toggle(s):
    """Washer, hex nut and threaded bushing; the lever is painted after lighting."""
    cx, cy = TOGGLE
    reg = around(cx, cy, 16)
    X, Y = reg.X, reg.Y
    metal = rgb("#6a645e")
    washer = sd_circle(X, Y, cx, cy, 13.0)
    s.put(reg, cover(washer), h=0.9 * smoothstep(0, 0.8, -washer), alb=rgb("#3c3733"), ks=0.4, pw=30)
    nut = sd_hex(X, Y, cx, cy, 8.6)
    r = np.hypot(X - cx, Y - cy)
    # chamfered corners of the nut
    nh = 0.9 + 2.8 * smoothstep(0, 1.2, -nut) - 1.1 * smoothstep(7.9, 9.9, r)
    s.put(reg, cover(nut), h=nh, alb=metal * 0.85, ks=0.9, pw=60)
    bush = sd_circle(X, Y, cx, cy, 5.6)
    thread = 0.08 * np.sin(r * 2 * math.pi / 1.6)   # coarse enough to survive half size
    s.put(reg, cover(bush), h=4.6 + 1.1 * smoothstep(0, 1.0, -bush) + thread, alb=metal, ks=1.0, pw=70)


LEVER = (2.5, 3.1, 4.5, 23.0)   # half width at the pivot, half width at the tip, ball radius, rise


def lever_shape(X, Y, ax, ay, bx, by, r0, r1, rb):
    """Tapered rod from a to b with a ball at b: distance, along (0..1), across (-1..1)."""
    vx, vy = bx - ax, by - ay
    L2 = vx * vx + vy * vy
    t = np.clip(((X - ax) * vx + (Y - ay) * vy) / L2, 0, 1)
    px, py = X - (ax + t * vx), Y - (ay + t * vy)
    rad = r0 + (r1 - r0) * t
    L = math.sqrt(L2)
    across = (px * -vy + py * vx) / L          # signed, positive to the right of an upward rod
    drod = np.hypot(px, py) - rad
    dball = np.hypot(X - bx, Y - by) - rb
    return drod.astype(f32), dball.astype(f32), t, np.clip(-across / rad, -1, 1)


def bat_lever(img):
    """A chrome bat lever thrown up toward the viewer, with its soft shadow on the nut."""
    cx, cy = TOGGLE
    r0, r1, rb, rise = LEVER
    reg = Region(cx - 14, cy - rise - 8, cx + 16, cy + 12)
    X, Y = reg.X, reg.Y
    a = img[reg.sl]
    ay, by = cy - 0.3, cy - rise
    # the tip stands about ten units off the nut; its shadow lands below and a little right
    tan_el = LIGHT[2] / math.hypot(LIGHT[0], LIGHT[1])
    sdx, sdy = -LIGHT[0] / math.hypot(LIGHT[0], LIGHT[1]), -LIGHT[1] / math.hypot(LIGHT[0], LIGHT[1])
    off = 10.0 / tan_el
    d1, d2, _, _ = lever_shape(X, Y, cx, ay, cx + sdx * off, by + sdy * off, r0, r1, rb)
    sh = blur(cover(np.minimum(d1, d2) - 0.6), 1.3)
    a *= (1 - 0.6 * sh)[..., None]
    # dark slot in the bushing the lever comes out of
    slot = cover(np.hypot((X - cx) / 2.6, (Y - cy - 0.4) / 1.7) - 1)
    a += (rgb("#080606") - a) * (slot * 0.9)[..., None]

    drod, dball, t, u = lever_shape(X, Y, cx, ay, cx, by, r0, r1, rb)
    tint = np.array([1.0, 0.98, 0.95], f32)
    # rod: a chrome cylinder, the room reflected across it, brighter toward the raised tip
    uz = np.sqrt(np.clip(1 - u * u, 0, 1))
    env = 0.20 + 1.0 * np.exp(-((u + 0.40) / 0.20) ** 2) + 0.40 * np.exp(-((u - 0.60) / 0.14) ** 2)
    env -= 0.10 * np.exp(-((u - 0.12) / 0.14) ** 2)
    env *= (0.55 + 0.45 * uz) * (0.6 + 0.4 * smoothstep(0, 0.7, t))
    rod = env[..., None] * tint
    c = cover(drod)
    a += (rod - a) * c[..., None]
    # ball: reflects the ceiling above its horizon, the dark panel below, and the light as a hot spot
    bx, byy = cx, by
    qx, qy = (X - bx) / rb, (Y - byy) / rb
    qz = np.sqrt(np.clip(1 - qx * qx - qy * qy, 0, 1))
    ry = 2 * qz * qy                          # reflected ray, y (negative = up)
    rx, rz = 2 * qz * qx, 2 * qz * qz - 1
    sky = 0.20 + 0.55 * smoothstep(0.1, -0.6, ry)
    sky -= 0.10 * np.exp(-(ry / 0.12) ** 2)
    spot = np.exp(-((rx - LIGHT[0]) ** 2 + (ry - LIGHT[1]) ** 2 + (rz - LIGHT[2]) ** 2) / 0.05)
    ball = (sky * (0.5 + 0.5 * qz) + 1.1 * spot)[..., None] * tint
    c = cover(dball)
    a += (ball - a) * c[..., None]


def lamp_bezel(s):
    cx, cy, R = LAMP
    reg = around(cx, cy, R + 6)
    X, Y = reg.X, reg.Y
    r = np.hypot(X - cx, Y - cy)
    ring = r - (R + 3.6)
    phi = np.arctan2(X - cx, Y - cy)
    knurl = 0.2 * np.sin(phi * 24) * smoothstep(R + 2.0, R + 3.2, r)   # coarse enough not to alias at 100 %
    hh = 2.4 * smoothstep(0, 1.2, -ring) + knurl + 0.6 * smoothstep(R + 1.5, R + 0.5, r)
    s.put(reg, cover(ring), h=hh, alb=rgb("#6d6760"), ks=0.8, pw=50)
    s.put(reg, cover(r - R), h=1.6 + 0 * r)


# ---------------------------------------------------------------- lighting

def shade(s):
    gy, gx = np.gradient(s.h, 1.0 / S)
    inv = 1.0 / np.sqrt(gx * gx + gy * gy + 1)
    nx, ny, nz = -gx * inv, -gy * inv, inv
    diff = np.clip(nx * LIGHT[0] + ny * LIGHT[1] + nz * LIGHT[2], 0, None) / LIGHT[2]
    glint = np.clip(nx * HALF[0] + ny * HALF[1] + nz * HALF[2], 0, None) ** s.pw * s.ks
    shadow = cast_shadows(s.h)
    # crevices and the foot of raised parts get less sky
    ao = np.clip((blur(s.h, 5) - s.h) * 0.10, 0, 0.45) + np.clip((blur(s.h, 16) - s.h) * 0.04, 0, 0.25)
    # soft drop shadow: raised parts darken the chassis below and a little to the right
    raised = np.maximum(s.h, 0)
    off = blur(raised, 5)
    k = int(3.5 * S)
    off = np.pad(off, ((k, 0), (k // 3, 0)), mode="edge")[:H, :W]
    ao += np.clip((off - raised) * 0.09, 0, 0.45)
    lit = 1 - shadow
    amb = 0.32
    out = s.alb * ((amb + (1 - amb) * diff * lit) * (1 - ao))[..., None]
    out += ((glint + s.sheen) * lit)[..., None] * np.array([1.0, 0.95, 0.88], f32)
    return out


def cast_shadows(h):
    dirx, diry = LIGHT[0], LIGHT[1]
    n = math.hypot(dirx, diry)
    dirx, diry = dirx / n, diry / n
    tan_el = LIGHT[2] / n
    pad = 48
    hp = np.pad(h, pad, mode="edge")
    sh = np.zeros_like(h)
    for t in range(1, 46):
        ox, oy = int(round(t * dirx)), int(round(t * diry))
        hs = hp[pad + oy:pad + oy + H, pad + ox:pad + ox + W]
        dist = math.hypot(ox, oy) / S
        excess = hs - h - dist * tan_el
        soft = 0.3 + 0.28 * dist
        np.maximum(sh, np.clip(excess / soft, 0, 1), out=sh)
    return blur(sh, 0.8) * 0.85


# ---------------------------------------------------------------- glowing parts

def glow_colour(I):
    """Hot-metal colour for an emission intensity: red-orange, amber, then near white."""
    k = np.array([2.4, 0.89, 0.26], f32)
    return 1 - np.exp(-I[..., None] * k)


def tube_window(img, rng):
    x, y, w, h = WINDOW
    reg = Region(x - 1, y - 1, x + w + 1, y + h + 1)
    X, Y = reg.X, reg.Y
    win = cover(sd_rrect(X, Y, x, y, x + w, y + h, 4))
    cx = 600.0

    # filaments: the hot cores, hottest in the middle of their length
    fy0, fy1 = FILAMENT_Y
    core = np.zeros_like(X)
    for fx in FILAMENT_X:
        d = sd_vsegment(X, Y, fx, fy0 + 1.1, fy1 - 1.1, 1.1)
        core = np.maximum(core, cover(d))
    along = np.clip((Y - fy0) / (fy1 - fy0), 0, 1)
    heat = 0.75 + 0.25 * np.sin(along * math.pi)
    light = blur(core, 8) * 3.2 + blur(core, 22) * 1.6   # how brightly things are lit by the filaments

    def put(c, colour):
        nonlocal col
        col += (colour - col) * c[..., None]

    # the cabinet behind the tube stays nearly black; only the glass throws a little warmth on it
    col = rgb("#040202")[None, None] * np.ones_like(X)[..., None]
    halo = np.exp(-(((X - cx) / 34) ** 2 + ((Y - 180) / 50) ** 2))
    col += glow_colour(halo * 0.5 + light * 0.15) * 0.17

    # the envelope: a cylinder with a round top; N is the glass normal
    R, yd = 31.0, 134.0
    denv = sd_vsegment(X, Y, cx, yd, 400, R)
    envc = cover(denv)
    nx = np.clip((X - cx) / R, -1, 1)
    ny = np.clip(np.minimum((Y - yd) / R, 0), -1, 0)
    nz = np.sqrt(np.clip(1 - nx * nx - ny * ny, 0, 1))
    # inside the glass the warm light of the filaments fills the volume
    col += glow_colour(light * 0.25 + halo * 0.3) * (0.13 * envc)[..., None]

    # getter: a mirror-silver flash over the dome, thinning to a smoky edge
    gedge = 121 + 1.2 * np.sin(X * 0.23 + 1.0) + 0.6 * np.sin(X * 0.61 + 0.3)
    gcov = smoothstep(gedge + 3.0, gedge - 1.5, Y) * envc
    thick = smoothstep(gedge + 1.0, gedge - 5.0, Y)
    # a mirror shows the room: brighter toward the ceiling, dark where it turns away
    env = 0.13 + 0.20 * np.clip(-ny * 1.3 + 0.1, 0, 1) * nz
    env *= 0.3 + 0.7 * nz
    env += 0.6 * np.exp(-((nx + 0.40) / 0.09) ** 2) * smoothstep(-0.99, -0.75, ny)
    env += 0.25 * np.exp(-((nx - 0.50) / 0.06) ** 2) * smoothstep(-0.95, -0.7, ny)
    env -= 0.07 * np.exp(-((nx - 0.05) / 0.12) ** 2)
    silver = env[..., None] * np.array([0.93, 0.96, 1.0], f32)
    smoke = rgb("#2a1c14") + glow_colour(light * 0.4 + 0.4) * 0.18
    gcol = smoke + (silver - smoke) * thick[..., None]
    put(gcov * (0.55 + 0.43 * thick), gcol)

    # mica spacers: thin translucent discs across the glass, seen edge-on from the middle
    for my in (141.0, 216.0):
        dm = np.hypot((X - cx) / 28.5, (Y - my) / 2.6) - 1
        c = np.clip(0.5 - dm * 28.5 * S / 6, 0, 1) * envc
        edge = np.exp(-((dm + 0.12) / 0.12) ** 2)
        mica = rgb("#30271f") + glow_colour(light * 0.6) * 0.55 + edge[..., None] * 0.09
        put(c * 0.7, mica)

    # back plate: the inside of the anode, lit straight on by the filaments
    c = cover(sd_rrect(X, Y, 585, 145, 615, 213, 0.8))
    t = np.clip(np.abs(X - cx) / 15, 0, 1)
    back = rgb("#120c09") * (1 - 0.4 * t)[..., None] + glow_colour(light * 0.5) * (0.85 - 0.35 * t)[..., None]
    put(c, back)
    # side plates: dark nickel, rounded across, with a pressed rib; the inner edge catches the glow
    for (a0, a1) in ((572.0, 586.5), (613.5, 628.0)):
        c = cover(sd_rrect(X, Y, a0, 144, a1, 214, 1.2))
        inner = a1 if a0 < cx else a0
        u = np.clip((X - a0) / (a1 - a0), 0, 1)
        t = np.clip(np.abs(X - inner) / (a1 - a0), 0, 1)
        v = np.clip((Y - 144) / 70, 0, 1)
        body = 0.05 + 0.11 * np.clip(np.sin(u * math.pi), 0, 1) ** 0.7 * (0.75 + 0.25 * np.sin(v * math.pi))
        rib_x = (a0 + a1) / 2
        body += 0.07 * np.exp(-((X - rib_x + 0.8) / 0.6) ** 2) - 0.05 * np.exp(-((X - rib_x - 0.9) / 0.6) ** 2)
        metal = body[..., None] * np.array([1.0, 0.86, 0.72], f32)
        metal += glow_colour(light * (0.8 - 0.5 * t)) * (0.6 * (1 - t) ** 1.2)[..., None]
        put(c, metal)
        flange = a1 - 0.9 if a0 < cx else a0 + 0.9
        put(cover(np.abs(X - flange) - 0.55) * c, rgb("#3a2f27") + glow_colour(light * 0.45) * 0.5)
    # grid: two side rods and a fine helix of wire in front of the cathode
    gw = cover(np.abs(np.mod(Y - 148, 3.0) - 1.5) - 1.25) * cover(np.abs(X - cx) - 12.5) \
        * smoothstep(146, 149, Y) * smoothstep(212, 209, Y)
    put(gw * 0.28, rgb("#1a120d"))
    for wx in (587.5, 612.5):
        c = cover(sd_vsegment(X, Y, wx, 138, 222, 0.45))
        put(c, rgb("#3c3129") + glow_colour(light * 0.7) * 0.55)
    # support posts and the leads down to the pins
    for wx in (576.0, 624.0):
        c = cover(sd_vsegment(X, Y, wx, 131, 250, 0.55))
        put(c, rgb("#4a3e34") + glow_colour(light * 0.4) * 0.4)
    for lx in (584.0, 594.0, 606.0, 616.0):
        c = cover(sd_vsegment(X, Y, lx, 219, 270, 0.45)) * envc
        put(c * 0.7, rgb("#2e2621") + glow_colour(light * 0.3) * 0.3)
    press = cover(sd_rrect(X, Y, 580, 238, 620, 280, 6)) * envc
    put(press * 0.15, rgb("#4a3c32") + glow_colour(light * 0.3) * 0.3)

    # filaments and their bloom, over everything behind the glass
    I = core * heat * 4.2 + blur(core * heat, 1.2) * 2.4 + blur(core, 5) * 1.1 + blur(core, 16) * 0.75
    col = col + glow_colour(I) * (1 - col)
    col += glow_colour(blur(core, 30) * 1.6) * 0.16

    # the glass itself: a faint rim all round, warm where the glow reaches it, and soft highlights
    rim = np.exp(-((denv + 0.8) / 0.55) ** 2) + 0.35 * (1 - nz) ** 3 * envc
    warm = glow_colour(np.clip(light * 0.7 + halo * 0.6, 0, 3))
    col += rim[..., None] * (0.07 + 0.25 * warm)
    streak = np.exp(-((nx + 0.55) / 0.09) ** 2) * envc * smoothstep(-0.97, -0.75, ny) * smoothstep(268, 200, Y)
    col += (streak * 0.20)[..., None]
    streak2 = np.exp(-((nx - 0.70) / 0.05) ** 2) * envc * smoothstep(-0.9, -0.5, ny)
    col += (streak2 * 0.05)[..., None]
    spot = np.exp(-(((nx + 0.40) / 0.07) ** 2 + ((ny + 0.66) / 0.12) ** 2)) * envc
    col += (spot * 0.22)[..., None]

    # cage rods in front of the tube
    for rx in CAGE_X:
        d = np.abs(X - rx) - 1.6
        c = cover(d)
        u = np.clip((X - rx) / 1.6, -1, 1)
        rz = np.sqrt(1 - u * u)
        face = 0.04 + 0.15 * np.clip(-0.3 * u + 0.9 * rz, 0, 1)
        toward = -np.sign(rx - cx)
        near = np.exp(-((rx - cx) / 40) ** 2)
        rimlit = (np.clip(u * toward, 0, 1) ** 3)[..., None] * glow_colour(light * 0.9 + 0.2 + 0.3 * near) * 0.8
        rod = rgb("#3a3230") * face[..., None] / 0.2 + rimlit
        col += (rod - col) * c[..., None]

    # the pane: a faint veil, shadow under the top of the frame, two diagonal reflections
    col = col * 0.97 + 0.006
    top_shadow = smoothstep(y + 12, y, Y) * 0.55 + smoothstep(x + 6, x, X) * 0.25 + smoothstep(x + w - 6, x + w, X) * 0.2
    col *= (1 - np.clip(top_shadow, 0, 0.7))[..., None]
    diag = (X - x) + 0.55 * (Y - y)
    refl = np.exp(-((diag - 38) / 9) ** 2) * 0.045 + np.exp(-((diag - 60) / 3.5) ** 2) * 0.03
    refl *= smoothstep(y + h, y + h * 0.4, Y)
    col += refl[..., None]
    lip = np.exp(-((Y - (y + h - 1.0)) / 0.7) ** 2) * 0.08
    col += lip[..., None]

    a = img[reg.sl]
    a += (col - a) * win[..., None]


def lamp_jewel(img):
    cx, cy, R = LAMP
    reg = around(cx, cy, R + 14)
    X, Y = reg.X, reg.Y
    dx, dy = X - cx, Y - cy
    r = np.hypot(dx, dy)
    t = np.clip(r / R, 0, 1)
    phi = np.arctan2(dy, dx)
    facets = 0.88 + 0.12 * np.cos(8 * phi) * smoothstep(0.25, 0.8, t)
    I = (3.2 * (1 - t) ** 1.6 + 0.55) * facets
    col = glow_colour(I.astype(f32))
    col *= (1 - 0.35 * smoothstep(0.75, 1.0, t))[..., None]
    glint = np.exp(-((X - (cx - 2.2)) ** 2 + (Y - (cy - 2.4)) ** 2) / 0.9)
    col += (glint * 0.8)[..., None]
    c = cover(r - R)
    # nothing warm outside the jewel: the program's lamp covers it and goes dark when off
    a = img[reg.sl]
    a += (col - a) * c[..., None]


# ---------------------------------------------------------------- output

def render():
    rng = np.random.default_rng(7331)
    s = Surface()
    chassis(s, rng)
    engraving(s)
    vents(s)
    meter_recesses(s)
    source_well(s, rng)
    strips(s)
    centre_panel(s, np.random.default_rng(4242))
    tube_frame(s, rng)
    skirts(s, rng)
    handles(s, rng)
    power_toggle(s)
    lamp_bezel(s)
    for (x, y) in SCREWS:
        screw(s, x, y, 4.0, rng.uniform(0, math.pi))
    img = shade(s)
    tube_window(img, rng)
    lamp_jewel(img)
    bat_lever(img)
    # triangular dither ahead of 8-bit quantisation keeps the dark gradients smooth
    img = np.clip(img, 0, 1) * 255
    img += rng.random(img.shape, dtype=f32) - rng.random(img.shape, dtype=f32)
    return np.clip(np.round(img), 0, 255).astype(np.uint8)


def overlay(pixels):
    im = Image.fromarray(pixels, "RGB")
    dr = ImageDraw.Draw(im)

    def rect(x, y, w, h, colour):
        dr.rectangle([x * S, y * S, (x + w) * S - 1, (y + h) * S - 1], outline=colour, width=2)

    def circle(cx, cy, r, colour):
        dr.ellipse([(cx - r) * S, (cy - r) * S, (cx + r) * S, (cy + r) * S], outline=colour, width=2)

    red, cyan, yellow, green, magenta = (255, 40, 40), (40, 230, 255), (255, 230, 40), (60, 255, 90), (255, 60, 255)
    for m in METERS:
        rect(*m, cyan)
    rect(*WINDOW, cyan)
    for fx in FILAMENT_X:
        dr.line([fx * S, FILAMENT_Y[0] * S, fx * S, FILAMENT_Y[1] * S], fill=magenta, width=1)
    circle(LAMP[0], LAMP[1], LAMP[2], magenta)
    dr.line([(TOGGLE[0] - 4) * S, TOGGLE[1] * S, (TOGGLE[0] + 4) * S, TOGGLE[1] * S], fill=magenta, width=2)
    dr.line([TOGGLE[0] * S, (TOGGLE[1] - 4) * S, TOGGLE[0] * S, (TOGGLE[1] + 4) * S], fill=magenta, width=2)
    for (_, cx, cy, D, rs) in KNOBS:
        circle(cx, cy, D / 2, cyan)
        circle(cx, cy, rs, yellow)
    for (_, cx, cy) in CAPTIONS:
        rect(cx - 80, cy - 9, 160, 18, green)
    for r in (BADGE, PILL, SOURCE_PANEL, NAME_PLATE, GR_LEDS, GR_READOUT, CHIPS, NEON):
        rect(*r, red)
    circle(SOURCE_KNOB[0], SOURCE_KNOB[1], SOURCE_KNOB[2] / 2, cyan)
    circle(SOURCE_KNOB[0], SOURCE_KNOB[1], 56, green)
    for xk in (111, 1125, 1138):
        dr.line([xk * S, 100 * S, xk * S, 460 * S], fill=red, width=1)
    return im


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("output")
    ap.add_argument("--overlay", help="also write a preview with the widget places outlined")
    args = ap.parse_args()
    pixels = render()
    Image.fromarray(pixels, "RGB").save(args.output, optimize=True)
    if args.overlay:
        overlay(pixels).save(args.overlay)


if __name__ == "__main__":
    main()
