#!/usr/bin/env python3
"""Draws the pictures of the editor's dialogs (the export arrow of the export button, the success
and failure marks of the export result, the caution mark of the regenerate dialog, the sign between the crop sizes) and the check
mark of the drop-down menus at 1x and 2x. Run from the
repository root; writes editor/images/images/."""
import math
import sys

from editor_panel_icons import BLUE, RED, WHITE, raster, strokes, write

GREEN = (0x22, 0xB5, 0x73)
AMBER = (0xFF, 0xA0, 0x33)


def export_arrow(px, py):
    # A tray with an arrow leaving it upwards, in white for the blue button.
    lines = [((0.2, 0.55), (0.2, 0.82)), ((0.2, 0.82), (0.8, 0.82)), ((0.8, 0.82), (0.8, 0.55)),
             ((0.5, 0.62), (0.5, 0.14)), ((0.5, 0.14), (0.32, 0.32)), ((0.5, 0.14), (0.68, 0.32))]
    return strokes(WHITE, lines, 0.1)(px, py)


def badge(colour, lines):
    mark = strokes(WHITE, lines, 0.08)

    def shade(px, py):
        if math.hypot(px - 0.5, py - 0.5) > 0.48:
            return (*colour, 0.0)
        r, g, b, a = mark(px, py)
        return (*WHITE, 1.0) if a > 0 else (*colour, 1.0)
    return shade


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "editor/images/images"
    icons = {
        "ico-export": (20, 20, export_arrow),
        "icon-export-success": (48, 48, badge(GREEN, [((0.28, 0.52), (0.44, 0.67)), ((0.44, 0.67), (0.73, 0.36))])),
        "icon-export-fail": (48, 48, badge(RED, [((0.34, 0.34), (0.66, 0.66)), ((0.66, 0.34), (0.34, 0.66))])),
        "subtitle/icon-tips": (40, 40, badge(AMBER, [((0.5, 0.24), (0.5, 0.58)), ((0.5, 0.74), (0.5, 0.76))])),
        "custom-+": (12, 12, strokes((0x8A, 0x90, 0x99), [((0.2, 0.2), (0.8, 0.8)), ((0.8, 0.2), (0.2, 0.8))], 0.14)),
        "subtitle/icon-select": (16, 16, strokes(BLUE, [((0.2, 0.52), (0.42, 0.74)), ((0.42, 0.74), (0.8, 0.3))], 0.12)),
    }
    for name, (width, height, shade) in icons.items():
        for scale, suffix in ((1, ""), (2, "@2x")):
            write(f"{out}/{name}{suffix}.png", raster(width * scale, height * scale, shade))


if __name__ == "__main__":
    main()
