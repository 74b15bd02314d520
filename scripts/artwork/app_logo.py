#!/usr/bin/env python3
"""Draws the application logo, which is also the tray icon: a violet rounded square with a white
ring around a red recording dot, 128 x 128 and 256 x 256 (@2x), anti-aliased by supersampling.
Run from the repository root; writes shell/resources/images/logo.png and logo@2x.png."""
import math
import sys

from window_button_icons import png

TOP = (0x82, 0x47, 0xFF)
BOTTOM = (0x4F, 0x24, 0xC8)
RING = (0xFF, 0xFF, 0xFF)
DOT = (0xEE, 0x3E, 0x38)


def inside_rounded_square(px, py, margin=0.04, radius=0.22):
    lo, hi = margin + radius, 1 - margin - radius
    dx = max(lo - px, 0, px - hi)
    dy = max(lo - py, 0, py - hi)
    return math.hypot(dx, dy) <= radius


def colour_at(px, py):
    """The colour of a point in the 0..1 box, or None outside the picture."""
    if not inside_rounded_square(px, py):
        return None
    r = math.hypot(px - 0.5, py - 0.5)
    if r <= 0.17:
        return DOT
    if 0.25 <= r <= 0.32:
        return RING
    return tuple(round(t + (b - t) * py) for t, b in zip(TOP, BOTTOM))


def render(size, supersample=3):
    rows = []
    n = supersample ** 2
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            total = [0, 0, 0]
            covered = 0
            for sy in range(supersample):
                for sx in range(supersample):
                    c = colour_at((x + (sx + 0.5) / supersample) / size, (y + (sy + 0.5) / supersample) / size)
                    if c:
                        covered += 1
                        total = [a + b for a, b in zip(total, c)]
            colour = [round(t / covered) if covered else 0 for t in total]
            row += bytes(colour) + bytes([round(255 * covered / n)])
        rows.append(bytes(row))
    return png(size, size, b"".join(rows))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "shell/resources/images"
    for size, suffix in ((128, ""), (256, "@2x")):
        with open(f"{out}/logo{suffix}.png", "wb") as f:
            f.write(render(size))


if __name__ == "__main__":
    main()
