#!/usr/bin/env python3
"""Draws the Korvanta logo: a rounded square in a blue-to-violet gradient holding a white ring
around a red recording dot. Run from the repository root; writes recorder/images/logo.png
(256 px, the tray icon and the desktop entry's icon) and logo@2x.png (512 px)."""
import math

from png_file import png

TOP_LEFT = (0x2F, 0x46, 0xF5)
BOTTOM_RIGHT = (0x8A, 0x3F, 0xFC)
RED = (0xFF, 0x3B, 0x4E)


def rounded_square_coverage(x, y, radius):
    """x, y in 0..1; inside the square with corners of the given radius."""
    cx = min(max(x, radius), 1 - radius)
    cy = min(max(y, radius), 1 - radius)
    return math.hypot(x - cx, y - cy) <= radius


def shade(x, y):
    if not rounded_square_coverage(x, y, 0.22):
        return None
    d = math.hypot(x - 0.5, y - 0.5)
    if d <= 0.17:
        return RED
    if 0.26 <= d <= 0.33:
        return (255, 255, 255)
    t = (x + y) / 2
    return tuple(round(a + (b - a) * t) for a, b in zip(TOP_LEFT, BOTTOM_RIGHT))


def render(size, supersample=3):
    rows = []
    for py in range(size):
        row = bytearray([0])
        for px in range(size):
            total = [0, 0, 0]
            covered = 0
            for sy in range(supersample):
                for sx in range(supersample):
                    c = shade((px + (sx + 0.5) / supersample) / size, (py + (sy + 0.5) / supersample) / size)
                    if c:
                        covered += 1
                        for i in range(3):
                            total[i] += c[i]
            if covered:
                row += bytes(round(v / covered) for v in total) + bytes([round(255 * covered / supersample ** 2)])
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return png(size, size, b"".join(rows))


def main():
    for size, suffix in ((256, ""), (512, "@2x")):
        with open(f"recorder/images/logo{suffix}.png", "wb") as f:
            f.write(render(size))


if __name__ == "__main__":
    main()
