#!/usr/bin/env python3
"""Draws the about dialog's web button: a 32-bit bitmap with premultiplied
per-pixel alpha holding three frames top to bottom (pressed, hover, normal).
Each frame is a rounded pill with a globe on its left and an arrow on its right.

usage: draw_web_button.py <output.bmp>
"""
import math
import struct
import sys

WIDTH, FRAME_HEIGHT = 96, 28
RADIUS = FRAME_HEIGHT / 2 - 1

# Pill colours (top and bottom of the gradient) per frame, and the mark colour.
FRAMES = [
    ((46, 84, 140), (70, 118, 180)),    # pressed: darker, lit from below
    ((120, 170, 230), (64, 112, 182)),  # hover: brighter
    ((98, 146, 210), (52, 94, 160)),    # normal
]
MARK = (255, 255, 255)


def coverage(distance):
    """Anti-aliased coverage of a pixel whose centre lies `distance` inside an edge."""
    return max(0.0, min(1.0, distance + 0.5))


def pill_inside(x, y):
    """Signed distance of (x, y) into the pill shape."""
    cx = min(max(x, RADIUS + 1), WIDTH - RADIUS - 1)
    cy = FRAME_HEIGHT / 2
    return RADIUS - math.hypot(x - cx, y - cy)


def mark_cover(x, y):
    """Coverage of the white mark: a globe outline with a meridian and an
    equator, and a right-pointing arrow."""
    gx, gy, gr = 18.0, FRAME_HEIGHT / 2, 8.0
    d = math.hypot(x - gx, y - gy)
    cover = coverage(1.0 - abs(d - gr))
    if d < gr:
        cover = max(cover, coverage(0.7 - abs(y - gy)))
        ellipse = math.hypot((x - gx) * 2.2, y - gy)
        cover = max(cover, coverage(1.2 - abs(ellipse - gr)))
    # Arrow: a shaft and a head.
    ay = FRAME_HEIGHT / 2
    if 40 <= x <= 74:
        cover = max(cover, coverage(1.2 - abs(y - ay)))
    # Head: a triangle from x = 72 to its tip at x = 82.
    if 72 <= x <= 83:
        cover = max(cover, coverage(min(x - 72, 0.8 * (82 - x) - abs(y - ay))))
    return cover


def frame_pixels(top, bottom):
    rows = []
    for y in range(FRAME_HEIGHT):
        t = y / (FRAME_HEIGHT - 1)
        base = [top[i] + (bottom[i] - top[i]) * t for i in range(3)]
        row = []
        for x in range(WIDTH):
            alpha = coverage(pill_inside(x + 0.5, y + 0.5))
            m = mark_cover(x + 0.5, y + 0.5)
            colour = [base[i] * (1 - m) + MARK[i] * m for i in range(3)]
            # Premultiplied, as AlphaBlend expects with per-pixel alpha.
            row.append(tuple(round(c * alpha) for c in colour) + (round(255 * alpha),))
        rows.append(row)
    return rows


def main():
    rows = []
    for top, bottom in FRAMES:
        rows += frame_pixels(top, bottom)
    height = len(rows)
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up
        for r, g, b, a in row:
            pixels += bytes((b, g, r, a))
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, height, 1, 32, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    with open(sys.argv[1], "wb") as out:
        out.write(header + info + pixels)


if __name__ == "__main__":
    main()
