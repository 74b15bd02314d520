#!/usr/bin/env python3
"""Draws the recorder's pictures at 1x and 2x, anti-aliased by supersampling: allWindow.png
(the all-applications tile: four rounded panes), recordIcon.png (a white record mark),
recordStop.png (a white stop square on a red disc) and icon-tips.png (an "i" on a blue disc).
Run from the repository root; writes recorder/images/icons/."""
import math
import sys

from editor_panel_icons import raster, rounded_box
from window_button_icons import segment_distance

WHITE = (0xFF, 0xFF, 0xFF)
RED = (0xEE, 0x3E, 0x38)
BLUE = (0x3B, 0x76, 0xFF)
GREY = (0xD9, 0xD9, 0xD9)


def all_windows(px, py):
    for x0, y0 in ((0.12, 0.12), (0.54, 0.12), (0.12, 0.54), (0.54, 0.54)):
        if rounded_box(px, py, x0, y0, x0 + 0.34, y0 + 0.34, 0.07):
            return GREY
    return None


def record_mark(px, py):
    d = math.hypot(px - 0.5, py - 0.5)
    if d <= 0.22 or 0.36 <= d <= 0.46:
        return WHITE
    return None


def stop(px, py):
    if rounded_box(px, py, 0.36, 0.36, 0.64, 0.64, 0.04):
        return WHITE
    if math.hypot(px - 0.5, py - 0.5) <= 0.47:
        return RED
    return None


def tips(px, py):
    if math.hypot(px - 0.5, py - 0.5) > 0.47:
        return None
    if segment_distance(px, py, 0.5, 0.44, 0.5, 0.74) <= 0.06 or math.hypot(px - 0.5, py - 0.29) <= 0.07:
        return WHITE
    return BLUE


def render(shade, size):
    """shade(px, py) -> a colour or None (uncovered), at 6 x 6 samples a pixel."""
    def weighted(px, py):
        colour = shade(px, py)
        return (*colour, 1) if colour else (0, 0, 0, 0)
    return raster(size, size, weighted, supersample=6)


PICTURES = {"allWindow": (all_windows, 32), "recordIcon": (record_mark, 28),
            "recordStop": (stop, 56), "icon-tips": (tips, 16)}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "recorder/images/icons"
    for name, (shade, size) in PICTURES.items():
        for scale, suffix in ((1, ""), (2, "@2x")):
            with open(f"{out}/{name}{suffix}.png", "wb") as f:
                f.write(render(shade, size * scale))


if __name__ == "__main__":
    main()
