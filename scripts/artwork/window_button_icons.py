#!/usr/bin/env python3
"""Draws the window-button glyphs (close, minimize, maximize, restore) as PNG files at 1x and
2x, anti-aliased by supersampling. Run from the repository root; writes
utilsui/images/system/icon_*.png and icon_*@2x.png."""
import math
import struct
import sys
import zlib

INK = (0x4d, 0x00, 0x00)  # dark glyph on the coloured button, as desktop window buttons draw it
ALPHA = 0.85


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def glyph(name):
    """Line segments in a 0..1 box and a stroke width in the same unit."""
    if name == "close":
        return [((0.2, 0.2), (0.8, 0.8)), ((0.8, 0.2), (0.2, 0.8))], 0.13
    if name == "minimize":
        return [((0.15, 0.5), (0.85, 0.5))], 0.14
    if name == "maximize":
        return [((0.5, 0.15), (0.5, 0.85)), ((0.15, 0.5), (0.85, 0.5))], 0.14
    if name == "restore":  # two inward corner marks
        return [((0.2, 0.45), (0.45, 0.45)), ((0.45, 0.45), (0.45, 0.2)),
                ((0.55, 0.8), (0.55, 0.55)), ((0.55, 0.55), (0.8, 0.55))], 0.12
    raise ValueError(name)


def render(name, size, supersample=8):
    lines, width = glyph(name)
    rows = []
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            covered = 0
            for sy in range(supersample):
                for sx in range(supersample):
                    px = (x + (sx + 0.5) / supersample) / size
                    py = (y + (sy + 0.5) / supersample) / size
                    if any(segment_distance(px, py, *a, *b) <= width / 2 for a, b in lines):
                        covered += 1
            a = round(255 * ALPHA * covered / supersample ** 2)
            row += bytes(INK) + bytes([a])
        rows.append(bytes(row))
    return png(size, size, b"".join(rows))


def png(w, h, raw):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "utilsui/images/system"
    for name in ("close", "minimize", "maximize", "restore"):
        for scale, suffix in ((1, ""), (2, "@2x")):
            with open(f"{out}/icon_{name}{suffix}.png", "wb") as f:
                f.write(render(name, 8 * scale))


if __name__ == "__main__":
    main()
