#!/usr/bin/env python3
"""Draws the product logo logo.png (128 x 128: a white recording ring and dot on a blue rounded
square) and the waiting picture waiting.png (96 x 96: a blue arc that fades towards its tail, turned
by the update dialog), anti-aliased by supersampling. Run from the repository root; writes
utilsui/images/."""
import math
import sys

from window_button_icons import png


def render(size, shade, supersample=4):
    """shade(x, y) -> (r, g, b, a) for a point in 0..1 coordinates; averaged per pixel."""
    rows = []
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(supersample):
                for sx in range(supersample):
                    r, g, b, a = shade((x + (sx + 0.5) / supersample) / size, (y + (sy + 0.5) / supersample) / size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = supersample ** 2
            alpha = acc[3] / n
            colour = [round(c / acc[3]) if acc[3] else 0 for c in acc[:3]]
            row += bytes(colour) + bytes([round(255 * alpha)])
        rows.append(bytes(row))
    return png(size, size, b"".join(rows))


def rounded_square(px, py, inset, radius):
    qx = max(abs(px - 0.5) - (0.5 - inset - radius), 0)
    qy = max(abs(py - 0.5) - (0.5 - inset - radius), 0)
    return math.hypot(qx, qy) <= radius


def logo(px, py):
    if not rounded_square(px, py, 0.04, 0.2):
        return (0, 0, 0, 0)
    # Blue from the top left to the bottom right.
    t = (px + py) / 2
    ground = (round(0x2F + (0x49 - 0x2F) * t), round(0x46 + (0x82 - 0x46) * t), round(0xF5 + (0xFF - 0xF5) * t))
    d = math.hypot(px - 0.5, py - 0.5)
    if 0.22 <= d <= 0.29 or d <= 0.12:
        return (255, 255, 255, 1)
    return ground + (1,)


def waiting(px, py):
    d = math.hypot(px - 0.5, py - 0.5)
    if not 0.34 <= d <= 0.44:
        return (0, 0, 0, 0)
    # Angle clockwise from the top; the head is at the top, the tail fades over 300 degrees.
    angle = (math.degrees(math.atan2(px - 0.5, 0.5 - py)) + 360) % 360
    fade = 1 - angle / 300
    if fade <= 0:
        return (0, 0, 0, 0)
    return (0x3B, 0x76, 0xFF, fade)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "utilsui/images"
    with open(f"{out}/logo.png", "wb") as f:
        f.write(render(128, logo))
    with open(f"{out}/waiting.png", "wb") as f:
        f.write(render(96, waiting))


if __name__ == "__main__":
    main()
