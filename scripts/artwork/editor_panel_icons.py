#!/usr/bin/env python3
"""Draws the pictures of the editor's right panel at 1x and 2x (tab highlight, background cells,
upload area, size hint, camera place markers, back, reset and delete icons, the captions page's
drop-down, cancel and position arrows and its failure picture) and the stand-in
frame of the custom camera layout, anti-aliased by supersampling. Run from the repository root;
writes editor/images/images/."""
import colorsys
import math
import os
import subprocess
import sys

from window_button_icons import png, segment_distance

BLUE = (0x3B, 0x76, 0xFF)
GREY = (0x8A, 0x90, 0x99)
RED = (0xEE, 0x3E, 0x38)
ORANGE = (0xFF, 0xA0, 0x33)
WHITE = (0xFF, 0xFF, 0xFF)


def rounded_box(px, py, x0, y0, x1, y1, r):
    """Whether (px, py) lies in the box with rounded corners (all in the same unit)."""
    cx = min(max(px, x0 + r), x1 - r)
    cy = min(max(py, y0 + r), y1 - r)
    return x0 <= px <= x1 and y0 <= py <= y1 and math.hypot(px - cx, py - cy) <= r


def arc_distance(px, py, cx, cy, radius, start, end):
    """Distance to an arc from angle start to end (radians, counter-clockwise in picture terms)."""
    angle = math.atan2(py - cy, px - cx) % (2 * math.pi)
    span = (end - start) % (2 * math.pi)
    if (angle - start) % (2 * math.pi) <= span:
        return abs(math.hypot(px - cx, py - cy) - radius)
    ends = [(cx + radius * math.cos(a), cy + radius * math.sin(a)) for a in (start, end)]
    return min(math.hypot(px - ex, py - ey) for ex, ey in ends)


def raster(width, height, shade, supersample=4):
    """shade(px, py) -> (r, g, b, a) with px, py in picture pixels at 1x units scaled to 0..1
    of the width; averaged over the supersamples, colour weighted by alpha."""
    rows = []
    n = supersample * supersample
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(supersample):
                for sx in range(supersample):
                    r, g, b, a = shade((x + (sx + 0.5) / supersample) / width,
                                       (y + (sy + 0.5) / supersample) / height)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            alpha = acc[3] / n
            colour = [round(c / acc[3]) if acc[3] > 0 else 0 for c in acc[:3]]
            row += bytes(colour) + bytes([round(255 * alpha)])
        rows.append(bytes(row))
    return png(width, height, b"".join(rows))


def strokes(colour, lines, width, arcs=()):
    def shade(px, py):
        near = any(segment_distance(px, py, *a, *b) <= width / 2 for a, b in lines)
        near = near or any(arc_distance(px, py, *arc) <= width / 2 for arc in arcs)
        return (*colour, 1.0 if near else 0.0)
    return shade


def tab_highlight(px, py):
    return (*BLUE, 0.14 if rounded_box(px, py, 0, 0, 1, 1, 0.2) else 0.0)


def default_image(px, py):
    if not rounded_box(px, py, 0, 0, 1, 1, 0.28):
        return (0, 0, 0, 0.0)
    if math.hypot(px - 0.68, py - 0.32) <= 0.1:
        return (*WHITE, 1.0)
    if py >= 0.82 - 0.5 * (0.3 - abs(px - 0.35)) * 2 and py <= 0.85:
        return (0xB8, 0xBD, 0xC4, 1.0)
    return (0xDD, 0xE0, 0xE4, 1.0)


def select_color(px, py):
    """A hue wheel paling to white at the centre: choose any colour."""
    dx, dy = px - 0.5, py - 0.5
    d = math.hypot(dx, dy)
    if d > 0.5:
        return (0, 0, 0, 0.0)
    hue = (math.atan2(dy, dx) / (2 * math.pi)) % 1.0
    r, g, b = colorsys.hsv_to_rgb(hue, min(1.0, d / 0.5), 1.0)
    return (r * 255, g * 255, b * 255, 1.0)


def upload_hover(width, height):
    """A blue wash with a dashed border, for the image area under the pointer."""
    radius = 8.0

    def shade(px, py):
        x, y = px * width, py * height
        if not rounded_box(x, y, 0, 0, width, height, radius):
            return (0, 0, 0, 0.0)
        inner = rounded_box(x, y, 1, 1, width - 1, height - 1, radius - 1)
        if not inner:
            along = x + y if min(y, height - y) < 1.5 else y + x
            return (*BLUE, 1.0 if (along // 6) % 2 == 0 else 0.1)
        return (*BLUE, 0.06)
    return shade


def tips_mark(px, py):
    if math.hypot(px - 0.5, py - 0.5) > 0.47:
        return (0, 0, 0, 0.0)
    bar = segment_distance(px, py, 0.5, 0.24, 0.5, 0.58) <= 0.07
    dot = math.hypot(px - 0.5, py - 0.74) <= 0.075
    return (*(WHITE if bar or dot else ORANGE), 1.0)


def upload_arrow(px, py):
    return strokes(GREY, [((0.5, 0.15), (0.5, 0.65)), ((0.28, 0.36), (0.5, 0.15)), ((0.72, 0.36), (0.5, 0.15)),
                          ((0.15, 0.65), (0.15, 0.85)), ((0.15, 0.85), (0.85, 0.85)),
                          ((0.85, 0.85), (0.85, 0.65))], 0.09)(px, py)


def camera_marker(colour):
    """A small camera picture: a rounded block with a lens."""
    def shade(px, py):
        if not rounded_box(px, py, 0.05, 0.05, 0.95, 0.95, 0.25):
            return (0, 0, 0, 0.0)
        if math.hypot(px - 0.5, py - 0.42) <= 0.16 or rounded_box(px, py, 0.24, 0.64, 0.76, 0.95, 0.2):
            return (*WHITE, 1.0)
        return (*colour, 1.0)
    return shade


def back_arrow(colour):
    return strokes(colour, [((0.62, 0.2), (0.32, 0.5)), ((0.32, 0.5), (0.62, 0.8))], 0.12)


def reset_arrow(colour):
    """An open circle turning back on itself, its head at the top."""
    head = (0.5 + 0.3 * math.cos(-0.5 * math.pi - 0.2), 0.5 + 0.3 * math.sin(-0.5 * math.pi - 0.2))
    return strokes(colour, [(head, (head[0] + 0.18, head[1] - 0.1)), (head, (head[0] + 0.12, head[1] + 0.16))],
                   0.1, arcs=[(0.5, 0.5, 0.3, -0.5 * math.pi, 1.2 * math.pi)])


def trash_can(colour):
    return strokes(colour, [((0.18, 0.26), (0.82, 0.26)), ((0.4, 0.14), (0.6, 0.14)),
                            ((0.27, 0.26), (0.32, 0.86)), ((0.32, 0.86), (0.68, 0.86)), ((0.68, 0.86), (0.73, 0.26)),
                            ((0.44, 0.42), (0.44, 0.7)), ((0.56, 0.42), (0.56, 0.7))], 0.085)


def chevron_down(colour, width=0.11):
    return strokes(colour, [((0.28, 0.4), (0.5, 0.62)), ((0.5, 0.62), (0.72, 0.4))], width)


def cancel_mark(colour):
    """A cross in a ring: stop what runs."""
    return strokes(colour, [((0.36, 0.36), (0.64, 0.64)), ((0.64, 0.36), (0.36, 0.64))], 0.08,
                   arcs=[(0.5, 0.5, 0.4, 0.0, 2 * math.pi - 1e-6)])


def generate_fail(px, py):
    """A caption card with text lines and a red badge with a cross: no captions came out."""
    badge = math.hypot(px - 0.72, py - 0.72)
    if badge <= 0.2:
        cross = (segment_distance(px, py, 0.64, 0.64, 0.8, 0.8) <= 0.03
                 or segment_distance(px, py, 0.8, 0.64, 0.64, 0.8) <= 0.03)
        return (*(WHITE if cross else RED), 1.0)
    if badge <= 0.24:
        return (*WHITE, 1.0)
    if not rounded_box(px, py, 0.1, 0.14, 0.78, 0.82, 0.08):
        return (0, 0, 0, 0.0)
    for y, x1 in ((0.32, 0.62), (0.46, 0.66), (0.6, 0.44)):
        if segment_distance(px, py, 0.24, y, x1, y) <= 0.03:
            return (0xB8, 0xBD, 0xC4, 1.0)
    return (0xE6, 0xE9, 0xEE, 1.0)


def temp_background(width, height):
    """A calm grey-blue gradient with a lighter window: what the camera is placed over when the
    current frame cannot be composed."""
    rows = []
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            t = (x / width + y / height) / 2
            base = [round(200 - 40 * t), round(208 - 36 * t), round(222 - 20 * t)]
            if 0.12 * width < x < 0.88 * width and 0.14 * height < y < 0.86 * height:
                base = [min(255, c + 28) for c in base]
            row += bytes(base) + b"\xff"
        rows.append(bytes(row))
    return png(width, height, b"".join(rows))


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "editor/images/images"
    icons = {
        "edit-img-hover": (40, 40, tab_highlight),
        "background/default_image": (28, 28, default_image),
        "background/select_color": (28, 28, select_color),
        "background/img-upload-hover": (273, 100, None),
        "background/icon-tips": (16, 16, tips_mark),
        "background/icon-upload": (24, 24, upload_arrow),
        "camera/icon-blue": (16, 16, camera_marker(BLUE)),
        "camera/icon-grey": (16, 16, camera_marker(GREY)),
        "icon-back-16": (16, 16, back_arrow(GREY)),
        "icon-back-16-hov": (16, 16, back_arrow(BLUE)),
        "recording-return16": (16, 16, reset_arrow(GREY)),
        "recording-return16-hov": (16, 16, reset_arrow(BLUE)),
        "icon-delete-red48": (16, 16, trash_can(RED)),
        "icon-delete--hov48": (16, 16, trash_can(WHITE)),
        "icon-arrow-16": (16, 16, chevron_down(GREY, 0.1)),
        "subtitle/icon-cancel": (20, 20, cancel_mark(GREY)),
        "subtitle/icon-cancel-hov": (20, 20, cancel_mark(BLUE)),
        "subtitle/icon-arrow": (20, 20, chevron_down(GREY)),
        "subtitle/icon-arrow-hov": (20, 20, chevron_down(BLUE)),
        "subtitle/img-generate-fail": (94, 94, generate_fail),
    }
    for name, (width, height, shade) in icons.items():
        for scale, suffix in ((1, ""), (2, "@2x")):
            w, h = width * scale, height * scale
            picture = shade or upload_hover(w, h)
            if shade is None:
                data = raster(w, h, lambda px, py: picture(px, py), supersample=2)
            else:
                data = raster(w, h, picture)
            write(f"{out}/{name}{suffix}.png", data)
    # The stand-in frame is a photograph-like picture: kept as JPEG.
    frame_png = f"{out}/temp_bg.png"
    write(frame_png, temp_background(768, 432))
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", frame_png, "-q:v", "3", f"{out}/temp_bg.jpg"], check=True)
    os.remove(frame_png)


if __name__ == "__main__":
    main()
