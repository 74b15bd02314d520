#!/usr/bin/env python3
"""Draws the recorder's three mode pictures (a whole display, a custom region, one window) as
SVG line drawings on a 64 x 64 grid. Run from the repository root; writes
recorder/images/main/home-display.svg, home-custom.svg and home-window.svg."""
import os

INK = "#1A1A1A"
ACCENT = "#2F6BFF"
STROKE = 3.5


def svg(body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64" '
            'fill="none" stroke-linecap="round" stroke-linejoin="round">\n%s</svg>\n' % body)


def display():
    # A monitor on its stand.
    return svg(
        f'<rect x="6" y="10" width="52" height="34" rx="4" stroke="{INK}" stroke-width="{STROKE}"/>\n'
        f'<path d="M32 44v8M20 54h24" stroke="{INK}" stroke-width="{STROKE}"/>\n'
        f'<rect x="12" y="16" width="40" height="22" rx="2" fill="{ACCENT}" fill-opacity="0.18"/>\n')


def custom():
    # Dashed selection corners around a filled region.
    corners = ("M8 20V8h12", "M44 8h12v12", "M56 44v12H44", "M20 56H8V44")
    paths = "\n".join(f'<path d="{d}" stroke="{INK}" stroke-width="{STROKE}"/>' for d in corners)
    return svg(paths + "\n"
               f'<rect x="18" y="18" width="28" height="28" rx="3" stroke="{ACCENT}" '
               f'stroke-width="{STROKE}" stroke-dasharray="5 4"/>\n')


def window():
    # An application window with its title bar and buttons.
    return svg(
        f'<rect x="6" y="10" width="52" height="44" rx="4" stroke="{INK}" stroke-width="{STROKE}"/>\n'
        f'<path d="M6 21h52" stroke="{INK}" stroke-width="{STROKE}"/>\n'
        f'<circle cx="13" cy="15.5" r="1.8" fill="{INK}"/>\n'
        f'<circle cx="19" cy="15.5" r="1.8" fill="{INK}"/>\n'
        f'<rect x="12" y="27" width="40" height="21" rx="2" fill="{ACCENT}" fill-opacity="0.18"/>\n')


def main():
    folder = os.path.join("recorder", "images", "main")
    os.makedirs(folder, exist_ok=True)
    for name, draw in (("display", display), ("custom", custom), ("window", window)):
        with open(os.path.join(folder, f"home-{name}.svg"), "w") as f:
            f.write(draw())


if __name__ == "__main__":
    main()
