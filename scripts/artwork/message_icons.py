#!/usr/bin/env python3
"""Draws the message-box pictures tipsIcon.png (an exclamation mark on an amber disc, for dark
grounds) and error.png (a cross on a red disc), 96 x 96, anti-aliased by supersampling. Run
from the repository root; writes utilsui/images/."""
import math
import sys

from window_button_icons import png, segment_distance

SIZE = 96


def picture(disc, ink, marks, width, supersample=4):
    rows = []
    for y in range(SIZE):
        row = bytearray([0])
        for x in range(SIZE):
            on_disc = on_ink = 0
            for sy in range(supersample):
                for sx in range(supersample):
                    px = (x + (sx + 0.5) / supersample) / SIZE
                    py = (y + (sy + 0.5) / supersample) / SIZE
                    if math.hypot(px - 0.5, py - 0.5) <= 0.46:
                        on_disc += 1
                        if any(segment_distance(px, py, *a, *b) <= width / 2 for a, b in marks):
                            on_ink += 1
            n = supersample ** 2
            colour = [round((d * (on_disc - on_ink) + i * on_ink) / max(on_disc, 1)) for d, i in zip(disc, ink)]
            row += bytes(colour) + bytes([round(255 * on_disc / n)])
        rows.append(bytes(row))
    return png(SIZE, SIZE, b"".join(rows))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "utilsui/images"
    tips = picture((0xFF, 0xA6, 0x00), (0x1A, 0x1A, 0x1A),
                   [((0.5, 0.24), (0.5, 0.58)), ((0.5, 0.74), (0.5, 0.745))], 0.1)
    error = picture((0xEE, 0x3E, 0x38), (0xFF, 0xFF, 0xFF),
                    [((0.33, 0.33), (0.67, 0.67)), ((0.67, 0.33), (0.33, 0.67))], 0.09)
    with open(f"{out}/tipsIcon.png", "wb") as f:
        f.write(tips)
    with open(f"{out}/error.png", "wb") as f:
        f.write(error)


if __name__ == "__main__":
    main()
