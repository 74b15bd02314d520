#!/usr/bin/python3
"""Draws the editor's pictures: the splash's loading spinner and the timeline's track icons,
at 1x and 2x, anti-aliased by drawing four times larger and scaling down. Run from the
repository root; writes editor/images/edit/images/."""
import math
import os

from PIL import Image, ImageDraw

OUT = "editor/images/edit/images"
BLUE = (0x3B, 0x76, 0xFF)
INK = (0x4D, 0x4D, 0x59)
SUPER = 4


def canvas(size):
    big = size * SUPER
    return Image.new("RGBA", (big, big), (0, 0, 0, 0)), big


def save(image, size, name):
    image = image.resize((size, size), Image.LANCZOS)
    path = os.path.join(OUT, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    image.save(path, optimize=True)


def loading(size):
    """Twelve dots round a circle, fading behind the leading one, so a turned copy reads as motion."""
    image, big = canvas(size)
    draw = ImageDraw.Draw(image)
    centre, ring, dot = big / 2, big * 0.36, big * 0.075
    for i in range(12):
        angle = math.radians(i * 30 - 90)
        x, y = centre + ring * math.cos(angle), centre + ring * math.sin(angle)
        alpha = round(255 * (0.15 + 0.85 * (i + 1) / 12))
        draw.ellipse((x - dot, y - dot, x + dot, y + dot), fill=BLUE + (alpha,))
    return image


def video(size):
    image, big = canvas(size)
    draw = ImageDraw.Draw(image)
    w = big * 0.08
    draw.rounded_rectangle((big * 0.1, big * 0.25, big * 0.68, big * 0.75), radius=big * 0.08,
                           outline=INK + (255,), width=round(w))
    draw.polygon([(big * 0.72, big * 0.5), (big * 0.9, big * 0.32), (big * 0.9, big * 0.68)],
                 fill=INK + (255,))
    return image


def zoom(size):
    image, big = canvas(size)
    draw = ImageDraw.Draw(image)
    w = round(big * 0.08)
    c, r = big * 0.42, big * 0.26
    draw.ellipse((c - r, c - r, c + r, c + r), outline=INK + (255,), width=w)
    draw.line((c + r * 0.7, c + r * 0.7, big * 0.88, big * 0.88), fill=INK + (255,), width=w)
    draw.line((c - r * 0.5, c, c + r * 0.5, c), fill=INK + (255,), width=w)
    draw.line((c, c - r * 0.5, c, c + r * 0.5), fill=INK + (255,), width=w)
    return image


def camera(size):
    image, big = canvas(size)
    draw = ImageDraw.Draw(image)
    w = round(big * 0.08)
    draw.rounded_rectangle((big * 0.1, big * 0.3, big * 0.9, big * 0.8), radius=big * 0.1,
                           outline=INK + (255,), width=w)
    draw.rectangle((big * 0.35, big * 0.2, big * 0.65, big * 0.3), fill=INK + (255,))
    c, r = big * 0.5, big * 0.14
    draw.ellipse((c - r, big * 0.55 - r, c + r, big * 0.55 + r), outline=INK + (255,), width=w)
    return image


def cut(size):
    image, big = canvas(size)
    draw = ImageDraw.Draw(image)
    w = round(big * 0.08)
    r = big * 0.12
    for cx in (big * 0.3, big * 0.7):
        draw.ellipse((cx - r, big * 0.75 - r, cx + r, big * 0.75 + r), outline=INK + (255,), width=w)
    draw.line((big * 0.36, big * 0.64, big * 0.72, big * 0.1), fill=INK + (255,), width=w)
    draw.line((big * 0.64, big * 0.64, big * 0.28, big * 0.1), fill=INK + (255,), width=w)
    return image


def main():
    for scale, suffix in ((1, ""), (2, "@2x")):
        save(loading(62 * scale), 62 * scale, "icon-loading%s.png" % suffix)
        for name, draw in (("video", video), ("zoom", zoom), ("camera", camera), ("cut", cut)):
            save(draw(16 * scale), 16 * scale, "icons/icon-%s%s.png" % (name, suffix))


if __name__ == "__main__":
    main()
