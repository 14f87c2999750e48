#!/usr/bin/env python3
"""Draws the wood-grain texture of the compact rack's side panels.

Writes a 480 x 480 opaque 8-bit RGB PNG using only the standard library.
Every noise field is periodic over the image, so the texture tiles without
seams in both directions. The seed is fixed: the output is the same on every run.

usage: make_wood.py [output.png]   (default: resources/fx_wood.png)
"""
import math
import os
import random
import struct
import sys
import zlib

SIZE = 480


class PeriodicNoise:
    """Value noise on a lattice that wraps around after `cells` cells."""

    def __init__(self, rng, cells_x, cells_y):
        self.cx, self.cy = cells_x, cells_y
        self.v = [[rng.random() for _ in range(cells_x)] for _ in range(cells_y)]

    def at(self, u, v):
        # u, v in [0, 1) cover one period
        x, y = u * self.cx, v * self.cy
        x0, y0 = math.floor(x), math.floor(y)
        fx, fy = x - x0, y - y0
        sx = fx * fx * (3 - 2 * fx)
        sy = fy * fy * (3 - 2 * fy)
        x0 %= self.cx
        y0 %= self.cy
        x1, y1 = (x0 + 1) % self.cx, (y0 + 1) % self.cy
        row0, row1 = self.v[y0], self.v[y1]
        a = row0[x0] + (row0[x1] - row0[x0]) * sx
        b = row1[x0] + (row1[x1] - row1[x0]) * sx
        return a + (b - a) * sy


class Fbm:
    def __init__(self, rng, cells_x, cells_y, octaves):
        self.layers = [PeriodicNoise(rng, cells_x << i, cells_y << i) for i in range(octaves)]

    def at(self, u, v):
        total, amp, norm = 0.0, 1.0, 0.0
        for layer in self.layers:
            total += layer.at(u, v) * amp
            norm += amp
            amp *= 0.5
        return total / norm  # 0..1


def lerp(a, b, t):
    return a + (b - a) * t


def mix(c0, c1, t):
    return tuple(lerp(a, b, t) for a, b in zip(c0, c1))


def render():
    rng = random.Random(480480)
    warp = Fbm(rng, 2, 1, 4)          # slow sideways drift of the grain
    ring_jitter = Fbm(rng, 5, 2, 3)   # uneven ring widths
    fibre = Fbm(rng, 160, 3, 2)       # fine pores stretched along the grain
    streak = Fbm(rng, 40, 2, 2)       # wider soft streaks
    board_shade = Fbm(rng, 3, 2, 3)   # broad colour variation

    dark = (62, 35, 17)
    mid = (108, 64, 31)
    light = (146, 94, 51)
    rings = 22  # whole number, so the rings wrap at the right edge

    rows = []
    for y in range(SIZE):
        v = y / SIZE
        row = bytearray([0])  # PNG filter type: none
        for x in range(SIZE):
            u = x / SIZE
            g = u + (warp.at(u, v) - 0.5) * 0.09
            t = g * rings + (ring_jitter.at(u, v) - 0.5) * 2.4
            ring = t - math.floor(t)
            # a late-wood band: sharp on the early side, fading out slowly
            d = ring - 0.78
            band = math.exp(-(d / 0.05) ** 2) if d < 0 else math.exp(-(d / 0.13) ** 2)
            d2 = ring - 0.78 + 1.0 if ring < 0.3 else 1.0
            band = max(band, math.exp(-(d2 / 0.13) ** 2))
            col = mix(light, mid, 0.35 + 0.4 * streak.at(u, v))
            col = mix(col, dark, band * 0.8)
            f = fibre.at(u, v)
            col = mix(col, dark, max(0.0, f - 0.5) * 0.9)
            col = mix(col, light, max(0.0, 0.4 - f) * 0.5)
            shade = 0.85 + 0.25 * board_shade.at(u, v)
            row.extend(max(0, min(255, int(c * shade))) for c in col)
        rows.append(bytes(row))
    return b"".join(rows)


def png_bytes(raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "fx_wood.png")
    with open(out, "wb") as f:
        f.write(png_bytes(render()))


if __name__ == "__main__":
    main()
