#!/usr/bin/env python3
"""Draws the installer's icon: a rounded tile in a warm-to-cool paint gradient
with a white arrow dropping into a tray, at 16, 32 and 48 pixels, written as a
Windows .ico with 32-bit images (per-pixel alpha) and their AND masks.

usage: draw_icon.py <output.ico>
"""
import math
import struct
import sys

SIZES = (16, 32, 48)
TOP, BOTTOM = (232, 140, 64), (92, 72, 176)  # RGB of the gradient
MARK = (255, 255, 255)
SAMPLES = 4  # per axis, for anti-aliasing


def tile_inside(u, v):
    """Whether (u, v) in 0..1 lies inside the rounded tile."""
    r, m = 0.2, 0.04
    cx = min(max(u, m + r), 1 - m - r)
    cy = min(max(v, m + r), 1 - m - r)
    return math.hypot(u - cx, v - cy) <= r


def mark_inside(u, v):
    """The arrow (shaft and head) and the tray below it."""
    if 0.44 <= u <= 0.56 and 0.16 <= v <= 0.5:
        return True
    if 0.3 <= v <= 0.62 and abs(u - 0.5) <= (0.62 - v) * 0.75 and v >= 0.44:
        return True
    tray = 0.7 <= v <= 0.8 and 0.22 <= u <= 0.78
    sides = 0.58 <= v <= 0.8 and (0.22 <= u <= 0.31 or 0.69 <= u <= 0.78)
    return tray or sides


def pixel(x, y, size):
    tile = mark = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            u = (x + (sx + 0.5) / SAMPLES) / size
            v = (y + (sy + 0.5) / SAMPLES) / size
            if tile_inside(u, v):
                tile += 1
                mark += mark_inside(u, v)
    n = SAMPLES * SAMPLES
    if tile == 0:
        return (0, 0, 0, 0)
    t = y / max(size - 1, 1)
    base = [TOP[i] + (BOTTOM[i] - TOP[i]) * t for i in range(3)]
    w = mark / tile
    rgb = [round(base[i] * (1 - w) + MARK[i] * w) for i in range(3)]
    return (rgb[0], rgb[1], rgb[2], round(255 * tile / n))


def image(size):
    """BITMAPINFOHEADER, bottom-up BGRA rows, then the 1-bit AND mask."""
    rows = []
    mask_rows = []
    mask_stride = ((size + 31) // 32) * 4
    for y in reversed(range(size)):
        row = bytearray()
        bits = bytearray(mask_stride)
        for x in range(size):
            r, g, b, a = pixel(x, y, size)
            row += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        rows.append(bytes(row))
        mask_rows.append(bytes(bits))
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                         size * size * 4 + mask_stride * size, 0, 0, 0, 0)
    return header + b"".join(rows) + b"".join(mask_rows)


def main():
    images = [image(s) for s in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(SIZES, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(sys.argv[1], "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    main()
