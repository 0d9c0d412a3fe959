#!/usr/bin/env python3
"""Draws the shape masks of "Dot Matrix" and writes them as C++ arrays.

    python3 dot_masks.py OUTPUT.inc

Run by the build. The heart is 127 x 127 bytes and the digits one strip of
ten 127 x 127 glyphs side by side ("1" to "9", then "0"); every byte is the
anti-aliased coverage of its pixel (0 outside, 255 inside), rows stored from
the shape's top to its bottom (the heart's rounded lobes first, its point
last). Coverage is counted over a grid of samples per pixel with nothing but
IEEE arithmetic (sines and cosines from their series), so every machine
writes the same bytes.
"""
import sys

SIDE = 127
GLYPHS = "1234567890"
PI = 3.141592653589793


def sine(x):
    # Series about 0 after reduction to -pi..pi: exact to the last bits used here.
    while x > PI:
        x -= 2 * PI
    while x < -PI:
        x += 2 * PI
    term, total, n = x, x, 1
    while abs(term) > 1e-17:
        term *= -x * x / ((n + 1) * (n + 2))
        total += term
        n += 2
    return total


def cosine(x):
    return sine(x + PI / 2)


def coverage(inside, samples):
    """A SIDE x SIDE mask: each pixel counts its samples x samples points that
    `inside(u, v)` accepts, u and v running 0..1 left to right and top to
    bottom over the whole square."""
    rows = []
    step = 1.0 / (SIDE * samples)
    total = samples * samples
    for row in range(SIDE):
        line = []
        for col in range(SIDE):
            hits = 0
            for j in range(samples):
                v = (row * samples + j + 0.5) * step
                for i in range(samples):
                    if inside((col * samples + i + 0.5) * step, v):
                        hits += 1
            line.append((hits * 255 + total // 2) // total)
        rows.append(line)
    return rows


def heart():
    # (x^2 + y^2 - 1)^3 - x^2 y^3 <= 0, y pointing up: lobes on top, point at
    # y = -1. The curve spans x -1.14..1.14 and y -1..1.24, laid into the
    # square with a margin for the soft edge.
    half = 1.22
    middle = 0.12

    def inside(u, v):
        x = (u - 0.5) * 2 * half
        y = middle + (0.5 - v) * 2 * half
        r = x * x + y * y - 1
        return r * r * r - x * x * y * y * y <= 0

    return coverage(inside, 8)


# Digit strokes in glyph units (0..1, y down): a pen of round nib traced
# along lines and elliptic arcs.
PEN = 0.052


def line(a, b):
    return [a, b]


def arc(cx, cy, rx, ry, start, end, steps=48):
    # Angles in degrees counter-clockwise as seen on screen (y down).
    points = []
    for k in range(steps + 1):
        t = (start + (end - start) * k / steps) * PI / 180
        points.append((cx + rx * cosine(t), cy - ry * sine(t)))
    return points


def turned(strokes):
    # Half a turn about the glyph's centre: "9" is "6" upside down.
    return [[(1 - x, 1 - y) for (x, y) in s] for s in strokes]


SIX = [
    arc(0.5, 0.655, 0.2, 0.215, 0, 360),
    arc(0.72, 0.655, 0.42, 0.52, 97, 180),
]

DIGITS = {
    "1": [line((0.52, 0.12), (0.52, 0.88)), line((0.52, 0.12), (0.36, 0.25)),
          line((0.36, 0.88), (0.68, 0.88))],
    "2": [arc(0.5, 0.31, 0.2, 0.19, 160, -40) + [(0.3, 0.88), (0.72, 0.88)]],
    "3": [arc(0.5, 0.3, 0.18, 0.18, 150, -90), arc(0.5, 0.67, 0.21, 0.21, 90, -150)],
    "4": [line((0.62, 0.88), (0.62, 0.12)), line((0.62, 0.12), (0.26, 0.66)),
          line((0.26, 0.66), (0.76, 0.66))],
    "5": [line((0.7, 0.12), (0.35, 0.12)), line((0.35, 0.12), (0.32, 0.46)),
          arc(0.5, 0.655, 0.215, 0.225, 125, -150)],
    "6": SIX,
    "7": [line((0.28, 0.12), (0.72, 0.12)), line((0.72, 0.12), (0.42, 0.88))],
    "8": [arc(0.5, 0.3, 0.16, 0.17, 0, 360), arc(0.5, 0.665, 0.2, 0.205, 0, 360)],
    "9": turned(SIX),
    "0": [arc(0.5, 0.5, 0.22, 0.38, 0, 360)],
}


def glyph(strokes):
    segments = []
    for points in strokes:
        for a, b in zip(points, points[1:]):
            segments.append((a, b))
    # Samples are marked segment by segment within each segment's reach.
    samples = 6
    grid = SIDE * samples
    marked = [bytearray(grid) for _ in range(grid)]
    reach = PEN * PEN
    for (ax, ay), (bx, by) in segments:
        dx, dy = bx - ax, by - ay
        length = dx * dx + dy * dy
        lo_i = max(0, int((min(ax, bx) - PEN) * grid) - 1)
        hi_i = min(grid - 1, int((max(ax, bx) + PEN) * grid) + 1)
        lo_j = max(0, int((min(ay, by) - PEN) * grid) - 1)
        hi_j = min(grid - 1, int((max(ay, by) + PEN) * grid) + 1)
        for j in range(lo_j, hi_j + 1):
            v = (j + 0.5) / grid
            row = marked[j]
            for i in range(lo_i, hi_i + 1):
                if row[i]:
                    continue
                u = (i + 0.5) / grid
                t = 0.0 if length == 0 else ((u - ax) * dx + (v - ay) * dy) / length
                t = 0.0 if t < 0 else (1.0 if t > 1 else t)
                ex, ey = u - (ax + t * dx), v - (ay + t * dy)
                if ex * ex + ey * ey <= reach:
                    row[i] = 1
    total = samples * samples
    rows = []
    for row in range(SIDE):
        line_ = []
        for col in range(SIDE):
            hits = sum(sum(marked[row * samples + j][col * samples:(col + 1) * samples])
                       for j in range(samples))
            line_.append((hits * 255 + total // 2) // total)
        rows.append(line_)
    return rows


def array(name, rows):
    out = ["const uint8_t %s[%d] = {" % (name, len(rows) * len(rows[0]))]
    for r in rows:
        for start in range(0, len(r), 32):
            out.append("    " + ",".join(str(b) for b in r[start:start + 32]) + ",")
    out.append("};")
    return "\n".join(out)


def main():
    glyphs = [glyph(DIGITS[d]) for d in GLYPHS]
    strip = [sum((g[row] for g in glyphs), []) for row in range(SIDE)]
    text = "\n".join([
        "// Written by dot_masks.py at build time; do not edit.",
        array("kHeartMask", heart()),
        array("kDigitStrip", strip),
        "",
    ])
    with open(sys.argv[1], "w", newline="\n") as f:
        f.write(text)


if __name__ == "__main__":
    main()
