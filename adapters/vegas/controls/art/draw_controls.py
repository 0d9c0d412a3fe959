#!/usr/bin/env python3
"""Draws the artwork of the Vegas adapter's self-drawn controls: 32-bit
bitmaps with premultiplied alpha (what AlphaBlend blends), the frames of a
strip stacked top to bottom, and the colour dropper's cursor.

Shapes are signed distance functions, anti-aliased by their distance to the
pixel centre, so every frame is crisp at its small size. Three-frame strips
hold the pressed, hot and normal looks in that order; the check box strip
holds the unchecked three, then the checked three.

usage: draw_controls.py <output folder>
"""
import math
import os
import struct
import sys

# Palette (RGB).
ACCENT = (38, 116, 214)
ACCENT_HOT = (72, 146, 236)
ACCENT_DOWN = (22, 84, 170)
FACE = (252, 252, 253)
FACE_LOW = (231, 233, 237)
FACE_HOT = (240, 246, 255)
FACE_DOWN = (218, 230, 248)
OUTLINE = (150, 156, 166)
GLYPH = (64, 70, 82)
TRACK = (186, 191, 199)
PAD_TOP, PAD_BOTTOM = (58, 64, 78), (38, 42, 52)
WHITE = (255, 255, 255)

PRESSED, HOT, NORMAL = 0, 1, 2  # frame order of a three-frame strip
KNOB_FRAMES = 45
KNOB_SWEEP = 135.0  # degrees either side of straight up


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


class Canvas:
    """Premultiplied RGBA in floats 0..1, painted with the 'over' operator."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def paint(self, sdf, colour, opacity=1.0, box=None, soft=0.5):
        """Covers the shape `sdf` (negative inside, in pixels) with `colour`,
        an RGB tuple or a function of (x, y). `soft` widens the edge: a soft
        edge of a few pixels makes a shadow."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        for y in range(max(0, int(y0)), min(self.height, int(math.ceil(y1)))):
            for x in range(max(0, int(x0)), min(self.width, int(math.ceil(x1)))):
                cx, cy = x + 0.5, y + 0.5
                cover = clamp(0.5 - sdf(cx, cy) / (2 * soft)) * opacity
                if cover <= 0:
                    continue
                rgb = colour(cx, cy) if callable(colour) else colour
                p = self.px[y * self.width + x]
                keep = 1 - cover
                for i in range(3):
                    p[i] = rgb[i] / 255 * cover + p[i] * keep
                p[3] = cover + p[3] * keep

    def blit(self, other, oy):
        """Places `other` (same width) with its top at row `oy`."""
        for y in range(other.height):
            for x in range(other.width):
                self.px[(oy + y) * self.width + x] = list(other.px[y * other.width + x])


# Signed distances.
def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def round_rect(x0, y0, x1, y1, r):
    cx, cy, hx, hy = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2 - r, (y1 - y0) / 2 - r

    def d(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r
    return d


def capsule(ax, ay, bx, by, r):
    """A stroke of half width r from a to b with round ends."""
    def d(x, y):
        px, py, vx, vy = x - ax, y - ay, bx - ax, by - ay
        t = clamp((px * vx + py * vy) / (vx * vx + vy * vy)) if (vx or vy) else 0
        return math.hypot(px - vx * t, py - vy * t) - r
    return d


def polyline(points, r):
    parts = [capsule(*points[i], *points[i + 1], r) for i in range(len(points) - 1)]
    return lambda x, y: min(p(x, y) for p in parts)


def on_circle(cx, cy, radius, degrees):
    """The point at `degrees` clockwise from straight up."""
    a = math.radians(degrees)
    return cx + radius * math.sin(a), cy - radius * math.cos(a)


def arc(cx, cy, radius, start, end, r):
    """A stroke of half width r along the circle from `start` to `end` degrees
    (clockwise from straight up), with round ends."""
    ends = [capsule(*on_circle(cx, cy, radius, a), *on_circle(cx, cy, radius, a), r)
            for a in (start, end)]

    def d(x, y):
        a = math.degrees(math.atan2(x - cx, cy - y))
        if start <= a <= end:
            return abs(math.hypot(x - cx, y - cy) - radius) - r
        return min(e(x, y) for e in ends)
    return d


def ring(sdf, half_width):
    return lambda x, y: abs(sdf(x, y)) - half_width


def subtract(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


def vertical(top, bottom, y0, y1):
    return lambda x, y: mix(top, bottom, clamp((y - y0) / (y1 - y0)))


def shadow(canvas, sdf, strength=0.22, drop=1.0):
    canvas.paint(lambda x, y: sdf(x, y - drop), (0, 0, 0), strength, soft=1.2)


# Controls.
def knob(frame):
    c = Canvas(48, 48)
    cx = cy = 24.0
    angle = -KNOB_SWEEP + 2 * KNOB_SWEEP * frame / (KNOB_FRAMES - 1)
    c.paint(arc(cx, cy, 20, -KNOB_SWEEP, KNOB_SWEEP, 1.8), TRACK)
    c.paint(arc(cx, cy, 20, -KNOB_SWEEP, angle, 1.8), ACCENT)
    body = circle(cx, cy, 14.5)
    shadow(c, body, 0.3, 1.4)
    c.paint(body, vertical(FACE, FACE_LOW, 10, 38))
    c.paint(ring(body, 0.5), OUTLINE)
    c.paint(ring(circle(cx, cy, 13.4), 0.5), WHITE, 0.8)
    c.paint(capsule(*on_circle(cx, cy, 5.5, angle), *on_circle(cx, cy, 11, angle), 1.3), ACCENT_DOWN)
    return c


def button_face(c, sdf, state, top=None, bottom=None):
    """The shared look of a round or pill-shaped push button."""
    if state == PRESSED:
        c.paint(sdf, vertical(ACCENT_DOWN, ACCENT, 0, c.height))
        return WHITE
    shadow(c, sdf)
    if state == HOT:
        c.paint(sdf, FACE_HOT)
        c.paint(ring(sdf, 0.6), ACCENT)
        return ACCENT
    c.paint(sdf, vertical(FACE, FACE_LOW, top or 0, bottom or c.height))
    c.paint(ring(sdf, 0.5), OUTLINE)
    return GLYPH


def header_button(glyph):
    def draw(state):
        c = Canvas(28, 28)
        ink = button_face(c, circle(14, 14, 11.5), state, 3, 26)
        for shape in glyph():
            c.paint(shape, ink)
        return c
    return draw


def help_glyph():
    return [arc(14, 10.6, 3.8, -95, 180, 1.35), capsule(14, 14.4, 14, 16, 1.35), circle(14, 19.6, 1.55)]


def info_glyph():
    return [circle(14, 8.8, 1.7), capsule(14, 12.6, 14, 19.4, 1.45)]


def presets_glyph():
    return [capsule(9, y, 19, y, 1.1) for y in (10, 14, 18)] + \
           [circle(x, y, 2.2) for x, y in ((12, 10), (17, 14), (11, 18))]


def eyedropper(ox, oy, scale, r0=0.0):
    """An eye dropper pointing to the lower left, in a 16-unit box at (ox, oy);
    r0 widens every stroke (for an outline)."""
    s = lambda x, y: (ox + x * scale, oy + y * scale)
    return [capsule(*s(1.5, 14.5), *s(4.5, 11.5), 0.8 * scale + r0),
            capsule(*s(4.5, 11.5), *s(10.5, 5.5), 1.6 * scale + r0),
            capsule(*s(8.2, 4.2), *s(11.8, 7.8), 1.2 * scale + r0),
            capsule(*s(11.5, 4.5), *s(13.5, 2.5), 2.6 * scale + r0)]


def dropper(state):
    c = Canvas(48, 28)
    ink = button_face(c, round_rect(4.5, 2.5, 43.5, 23.5, 10.5), state, 2, 24)
    for shape in eyedropper(17, 4.5, 0.9):
        c.paint(shape, ink)
    return c


def swatch_frame(state):
    c = Canvas(48, 42)
    outer = round_rect(3.5, 3.5, 44.5, 38.5, 5)
    hole = round_rect(7, 7, 41, 34, 1.5)
    bezel = subtract(outer, hole)
    shadow(c, bezel, 0.25)
    c.paint(bezel, {PRESSED: FACE_DOWN, HOT: FACE_HOT, NORMAL: FACE}[state])
    c.paint(ring(outer, 0.55), {PRESSED: ACCENT_DOWN, HOT: ACCENT, NORMAL: OUTLINE}[state])
    c.paint(ring(hole, 0.5), (0, 0, 0), 0.35)
    return c


def check_box(state, checked):
    c = Canvas(18, 18)
    box = round_rect(2, 2, 16, 16, 3)
    if checked:
        shadow(c, box, 0.18)
        c.paint(box, {PRESSED: ACCENT_DOWN, HOT: ACCENT_HOT, NORMAL: ACCENT}[state])
        c.paint(polyline([(5.4, 9.3), (7.9, 11.8), (12.7, 6.6)], 1.05), WHITE)
    else:
        c.paint(box, {PRESSED: FACE_DOWN, HOT: FACE_HOT, NORMAL: WHITE}[state])
        c.paint(ring(box, 0.6), ACCENT if state != NORMAL else OUTLINE)
    return c


def xy_pad():
    c = Canvas(112, 69)
    body = round_rect(1, 0.5, 111, 67.5, 6)
    shadow(c, body, 0.3)
    c.paint(body, vertical(PAD_TOP, PAD_BOTTOM, 0, 68))
    # The handle's centre travels over (13, 12)..(99, 55): quarter lines and a
    # centre cross over that span.
    for i in (1, 3):
        x = 13 + 86 * i / 4
        y = 12 + 43 * i / 4
        c.paint(capsule(x, 5, x, 63, 0.35), WHITE, 0.12)
        c.paint(capsule(5, y, 107, y, 0.35), WHITE, 0.12)
    c.paint(capsule(56, 5, 56, 63, 0.45), WHITE, 0.28)
    c.paint(capsule(5, 33.5, 107, 33.5, 0.45), WHITE, 0.28)
    c.paint(ring(body, 0.5), (0, 0, 0), 0.5)
    return c


def xy_handle(state):
    c = Canvas(18, 18)
    disc = circle(9, 9, 7.2)
    c.paint(lambda x, y: disc(x, y - 0.8), (0, 0, 0), 0.45, soft=1.3)
    if state == PRESSED:
        c.paint(disc, WHITE)
        c.paint(circle(9, 9, 4.2), ACCENT_DOWN)
    else:
        c.paint(disc, WHITE)
        c.paint(circle(9, 9, 3.4), ACCENT_HOT if state == HOT else ACCENT)
        if state == HOT:
            c.paint(ring(disc, 0.6), ACCENT_HOT)
    return c


def slider(width):
    """The three bands of a slider as wide as the control: thumb, filled
    track, empty track. The pages create no slider; the test window shows
    one of this width."""
    c = Canvas(width, 96)
    thumb = round_rect(5.5, 4.5, 22.5, 27.5, 5)
    shadow(c, thumb)
    c.paint(thumb, vertical(FACE, FACE_LOW, 4, 28))
    c.paint(ring(thumb, 0.5), OUTLINE)
    for x in (11, 14, 17):
        c.paint(capsule(x, 11, x, 21, 0.5), OUTLINE)
    c.paint(round_rect(4, 32 + 13.5, width - 4, 32 + 18.5, 2.5), ACCENT)
    c.paint(round_rect(4, 64 + 13.5, width - 4, 64 + 18.5, 2.5), TRACK)
    return c


def strip(frames):
    out = Canvas(frames[0].width, sum(f.height for f in frames))
    y = 0
    for f in frames:
        out.blit(f, y)
        y += f.height
    return out


# Files.
def channel(v):
    return int(round(clamp(v) * 255))


def write_bmp(path, canvas):
    """A bottom-up 32-bit BI_RGB bitmap; the fourth byte is premultiplied alpha."""
    rows = []
    for y in reversed(range(canvas.height)):
        row = bytearray()
        for x in range(canvas.width):
            r, g, b, a = canvas.px[y * canvas.width + x]
            row += bytes((channel(b), channel(g), channel(r), channel(a)))
        rows.append(bytes(row))
    data = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height, 1, 32, 0, len(data), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(data), 0, 0, 14 + len(info))
    with open(path, "wb") as f:
        f.write(header + info + data)


def write_cursor(path, canvas, hot_x, hot_y):
    """A .cur with one 32-bit image (straight alpha) and its AND mask."""
    size = canvas.width
    mask_stride = ((size + 31) // 32) * 4
    rows, mask = [], []
    for y in reversed(range(size)):
        row, bits = bytearray(), bytearray(mask_stride)
        for x in range(size):
            r, g, b, a = canvas.px[y * size + x]
            if a > 0:
                r, g, b = r / a, g / a, b / a
            else:
                bits[x // 8] |= 0x80 >> (x % 8)
            row += bytes((channel(b), channel(g), channel(r), channel(a)))
        rows.append(bytes(row))
        mask.append(bytes(bits))
    image = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    image += b"".join(rows) + b"".join(mask)
    out = struct.pack("<HHH", 0, 2, 1)
    out += struct.pack("<BBBBHHII", size, size, 0, 0, hot_x, hot_y, len(image), 22)
    with open(path, "wb") as f:
        f.write(out + image)


def cursor():
    c = Canvas(32, 32)
    for shape in eyedropper(0, 2, 1.85, 1.3):
        c.paint(shape, (0, 0, 0))
    for shape in eyedropper(0, 2, 1.85):
        c.paint(shape, WHITE)
    return c


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    states = (PRESSED, HOT, NORMAL)
    bitmaps = {
        "knob.bmp": strip([knob(k) for k in range(KNOB_FRAMES)]),
        "xy_handle.bmp": strip([xy_handle(s) for s in states]),
        "help.bmp": strip([header_button(help_glyph)(s) for s in states]),
        "info.bmp": strip([header_button(info_glyph)(s) for s in states]),
        "presets.bmp": strip([header_button(presets_glyph)(s) for s in states]),
        "dropper.bmp": strip([dropper(s) for s in states]),
        "xy_pad.bmp": xy_pad(),
        "swatch_frame.bmp": strip([swatch_frame(s) for s in states]),
        "check_box.bmp": strip([check_box(s, checked) for checked in (False, True) for s in states]),
        "slider.bmp": slider(200),
    }
    for name, canvas in bitmaps.items():
        write_bmp(os.path.join(folder, name), canvas)
    # The tip of the dropper, (1.5, 14.5) in its box, is the hot spot.
    write_cursor(os.path.join(folder, "dropper.cur"), cursor(), 3, 29)


if __name__ == "__main__":
    main()
