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


def lathe_rings(rng, r, count=4000, period=0.7):
    """Turned-metal rings: a 1-D noise in the radius."""
    table = rng.standard_normal(count).astype(f32)
    table = np.convolve(table, np.ones(3) / 3, mode="same").astype(f32)
    idx = np.clip((r / period).astype(np.int32), 0, count - 1)
    return table[idx] / (table.std() + 1e-6)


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
        recess(s, (x - 6, y - 6, x + w + 6, y + h + 4), 4, 4.5, 1.6, rgb("#0a0807"), BRIGHT_CUT)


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


def screw(s, cx, cy, R, rng_angle):
    reg = around(cx, cy, R + 2)
    d = sd_circle(reg.X, reg.Y, cx, cy, R)
    r = np.hypot(reg.X - cx, reg.Y - cy)
    dome = 0.35 + 1.1 * np.sqrt(np.clip(1 - (r / R) ** 2, 0, 1))
    # the socket is turned a little differently on every screw
    ca, sa = math.cos(rng_angle), math.sin(rng_angle)
    lx = (reg.X - cx) * ca - (reg.Y - cy) * sa
    ly = (reg.X - cx) * sa + (reg.Y - cy) * ca
    sock = cover(sd_hex(lx, ly, 0, 0, R * 0.36))
    dome = dome - 0.9 * sock
    c = cover(d)
    s.put(reg, c, h=s.h[reg.sl] * 0 + dome, alb=rgb("#3a3431"), ks=0.6, pw=30)
    s.paint(reg, sock, rgb("#050404"))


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
    s.put(reg, c, h=hh, alb=alb, ks=0.28, pw=28)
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
    cx, cy = TOGGLE
    reg = around(cx, cy, 30)
    X, Y = reg.X, reg.Y
    metal = rgb("#5f5954")
    washer = sd_circle(X, Y, cx, cy, 13.0)
    s.put(reg, cover(washer), h=0.9 * smoothstep(0, 0.8, -washer), alb=rgb("#3c3733"), ks=0.4, pw=30)
    nut = sd_hex(X, Y, cx, cy, 8.6)
    r = np.hypot(X - cx, Y - cy)
    # chamfered corners of the nut
    nh = 0.9 + 2.8 * smoothstep(0, 1.2, -nut) - 1.1 * smoothstep(7.9, 9.9, r)
    s.put(reg, cover(nut), h=nh, alb=metal * 0.85, ks=0.75, pw=55)
    bush = sd_circle(X, Y, cx, cy, 5.6)
    thread = 0.12 * np.sin(r * 2 * math.pi / 0.9)
    s.put(reg, cover(bush), h=4.6 + 1.1 * smoothstep(0, 1.0, -bush) + thread, alb=metal, ks=0.8, pw=60)
    # bat lever, thrown up: tapers and rises toward the viewer
    ybase, ytip = cy - 1, cy - 25
    u = np.clip((ybase - Y) / (ybase - ytip), 0, 1)
    rad = 3.3 - 1.2 * u
    ax = 6.5 + 7.5 * u
    dl = np.abs(X - cx) - rad
    inside = (Y <= ybase) & (Y >= ytip)
    lever_h = ax + np.sqrt(np.clip(rad ** 2 - (X - cx) ** 2, 0, None))
    c = cover(dl) * inside
    s.put(reg, c.astype(f32), h=lever_h, alb=metal, ks=1.1, pw=28)
    # chrome: a sharp reflection of the room runs down the lever
    s.sheen[reg.sl] += c * 0.45 * np.exp(-((X - cx + 0.35 * rad) / (0.22 * rad)) ** 2)
    ball = sd_circle(X, Y, cx, ytip, 3.9)
    bh = 14.0 + np.sqrt(np.clip(3.9 ** 2 - (X - cx) ** 2 - (Y - ytip) ** 2, 0, None))
    s.put(reg, cover(ball), h=bh, alb=metal, ks=1.1, pw=28)


def lamp_bezel(s):
    cx, cy, R = LAMP
    reg = around(cx, cy, R + 6)
    X, Y = reg.X, reg.Y
    r = np.hypot(X - cx, Y - cy)
    ring = r - (R + 3.6)
    phi = np.arctan2(X - cx, Y - cy)
    knurl = 0.25 * np.sin(phi * 48) * smoothstep(R + 2.0, R + 3.2, r)
    hh = 2.4 * smoothstep(0, 1.2, -ring) + knurl + 0.6 * smoothstep(R + 1.5, R + 0.5, r)
    s.put(reg, cover(ring), h=hh, alb=rgb("#6d6760"), ks=0.8, pw=50)
    s.put(reg, cover(r - R), h=1.6 + 0 * r)


# ---------------------------------------------------------------- lighting

def shade(s):
    gy, gx = np.gradient(s.h, 1.0 / S)
    inv = 1.0 / np.sqrt(gx * gx + gy * gy + 1)
    nx, ny, nz = -gx * inv, -gy * inv, inv
    diff = np.clip(nx * LIGHT[0] + ny * LIGHT[1] + nz * LIGHT[2], 0, None) / LIGHT[2]
    spec = np.clip(nx * HALF[0] + ny * HALF[1] + nz * HALF[2], 0, None) ** s.pw * s.ks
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
    out += ((spec + s.sheen) * lit)[..., None] * np.array([1.0, 0.95, 0.88], f32)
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
    light = blur(core, 10) * 3.5 + blur(core, 28) * 2.0   # how brightly things are lit by the filaments

    # cavity behind the tube, lit warm by it
    col = rgb("#0a0605")[None, None] * np.ones_like(X)[..., None]
    cav = np.exp(-(((X - cx) / 46) ** 2 + ((Y - 180) / 64) ** 2))
    col += glow_colour(cav * 0.55) * 0.45

    R = 30.0
    envc = cover(sd_vsegment(X, Y, cx, 130, 400, R))
    ex = np.clip((X - cx) / R, -1, 1)
    col += glow_colour(light * 0.22 + cav * 0.2) * (0.08 * envc)[..., None]

    def put(c, colour):
        nonlocal col
        col += (colour - col) * c[..., None]

    # getter: the mirror deposit on the dome, with the glow reflected at its lower rim
    gedge = 123 + 1.3 * np.sin(X * 0.23 + 1.0) + 0.7 * np.sin(X * 0.61 + 0.3)
    getter = smoothstep(gedge + 2.5, gedge - 2.5, Y) * envc
    gshade = 0.05 + 0.10 * np.clip(1 - np.abs(ex + 0.35) * 1.6, 0, 1)
    gcol = gshade[..., None] * np.array([1.0, 0.95, 0.9], f32) \
        + glow_colour(light * 0.5 + 0.35) * (np.exp(-((Y - gedge + 3) / 3.0) ** 2) * 0.45)[..., None]
    put(getter * 0.95, gcol)

    # back plate between the side plates, glowing from the heat right in front of it
    c = cover(sd_rrect(X, Y, 585, 147, 615, 211, 0.8))
    put(c, rgb("#150f0c") + glow_colour(light * 0.42) * 0.8)
    # side plates: folded sheet metal, lit from their inner edges
    for (a0, a1) in ((573.0, 586.5), (613.5, 627.0)):
        c = cover(sd_rrect(X, Y, a0, 145, a1, 213, 1.2))
        inner = a1 if a0 < cx else a0
        t = np.clip(np.abs(X - inner) / (a1 - a0), 0, 1)
        metal = (0.15 + 0.06 * np.cos(t * 7.0))[..., None] * np.array([1.0, 0.93, 0.86], f32)
        metal = metal + glow_colour(light * (0.55 - 0.35 * t)) * 0.55
        put(c, metal)
        flange = a0 + 1.0 if a0 < cx else a1 - 1.0
        put(cover(np.abs(X - flange) - 0.6) * c, rgb("#4a3f36") + glow_colour(light * 0.3) * 0.4)
    # mica spacers, seen a little from above
    for my in (137.0, 215.0):
        c = cover(sd_rrect(X, Y, 569, my, 631, my + 5, 2.4)) * envc
        edge = np.exp(-((Y - my - 0.8) / 0.8) ** 2)
        mica = rgb("#3d3329") + glow_colour(light * 0.55) * 0.55 + edge[..., None] * 0.12
        put(c * 0.8, mica)
    # support posts and the leads down to the pins
    for wx in (578.0, 622.0, 588.0, 612.0):
        top, bot = (131, 250) if wx in (578.0, 622.0) else (141, 220)
        c = cover(sd_vsegment(X, Y, wx, top, bot, 0.5))
        put(c, rgb("#4d4035") + glow_colour(light * 0.6) * 0.6)
    for lx in (584.0, 594.0, 606.0, 616.0):
        c = cover(sd_vsegment(X, Y, lx, 221, 270, 0.45)) * envc
        put(c * 0.8, rgb("#3a3029") + glow_colour(light * 0.3) * 0.3)
    press = cover(sd_rrect(X, Y, 580, 238, 620, 280, 6)) * envc
    put(press * 0.2, rgb("#5a4a3e") + glow_colour(light * 0.3) * 0.4)

    # filaments and their bloom, over everything behind the glass
    I = core * heat * 4.2 + blur(core * heat, 1.2) * 2.4 + blur(core, 5) * 1.0 + blur(core, 16) * 0.55
    col = col + glow_colour(I) * (1 - col)
    col += glow_colour(blur(core, 34) * 1.6) * 0.18

    # envelope: bright thin rims where the glass is seen edge-on, and soft vertical streaks
    rim = np.exp(-((np.abs(ex) - 0.93) / 0.035) ** 2) * envc
    col += rim[..., None] * (0.10 + 0.22 * AMBER * np.clip(light * 0.6 + 0.3, 0, 1)[..., None])
    col += (np.abs(ex) ** 10 * envc * 0.08)[..., None] * AMBER
    streak = np.exp(-((ex + 0.58) / 0.10) ** 2) * envc * smoothstep(100, 160, Y)
    col += (streak * 0.16)[..., None]
    streak2 = np.exp(-((ex - 0.66) / 0.05) ** 2) * envc * smoothstep(110, 170, Y)
    col += (streak2 * 0.06)[..., None]
    dome = np.exp(-((X - 588) ** 2 / 20 + (Y - 110) ** 2 / 8)) * envc
    col += (dome * 0.35)[..., None]

    # cage rods in front of the tube
    for rx in CAGE_X:
        d = np.abs(X - rx) - 1.6
        c = cover(d)
        u = np.clip((X - rx) / 1.6, -1, 1)
        nz = np.sqrt(1 - u * u)
        face = 0.05 + 0.16 * np.clip(-0.3 * u + 0.9 * nz, 0, 1)
        toward = -np.sign(rx - cx)
        rimlit = (np.clip(u * toward, 0, 1) ** 3)[..., None] * glow_colour(light * 0.9 + 0.3) * 0.9
        rod = rgb("#3a3230") * face[..., None] / 0.2 + rimlit
        col += (rod - col) * c[..., None]

    # the pane: a faint veil, shadow under the top of the frame, two diagonal reflections
    col = col * 0.96 + 0.012
    top_shadow = smoothstep(y + 12, y, Y) * 0.55 + smoothstep(x + 6, x, X) * 0.25 + smoothstep(x + w - 6, x + w, X) * 0.2
    col *= (1 - np.clip(top_shadow, 0, 0.7))[..., None]
    diag = (X - x) + 0.55 * (Y - y)
    refl = np.exp(-((diag - 38) / 9) ** 2) * 0.055 + np.exp(-((diag - 60) / 3.5) ** 2) * 0.035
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
    a = img[reg.sl]
    a += (col - a) * c[..., None]
    # warm light on the inner wall of the bezel
    wall = np.exp(-((r - R - 0.9) / 0.9) ** 2) * (1 - c)
    a += (wall * 0.35)[..., None] * AMBER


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
