#!/usr/bin/env python3
"""Makes Content/Sections/Loading.bin, the loading image the game shows while
it starts: an uncompressed colour-mapped Targa of 640 x 480 (256 palette
entries of B, G, R from byte 18, one index byte per pixel from byte 786, rows
bottom first) showing a cog and the word LOADING on a dark gradient.

Deterministic: the same script always writes the same bytes.
Usage: tools/make_loading_section.py [output path]
"""
import math
import os
import struct
import sys

WIDTH, HEIGHT = 640, 480

# Palette: 0 is black (the game shows index 0 as black), 1..64 the
# background gradient, 100..131 the cog's shading, 200 white text, 201 the
# text's shadow.
palette = [(0, 0, 0)] * 256
for i in range(64):
    t = i / 63.0
    palette[1 + i] = (int(40 + 50 * t), int(16 + 20 * t), int(8 + 10 * t))  # B, G, R
for i in range(32):
    t = i / 31.0
    palette[100 + i] = (int(20 + 30 * t), int(90 + 90 * t), int(170 + 85 * t))
palette[200] = (255, 255, 255)
palette[201] = (60, 30, 20)

# 5 x 7 letters, top row first, bit 4 the leftmost column.
GLYPHS = {
    'L': [0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F],
    'O': [0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E],
    'A': [0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11],
    'D': [0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E],
    'I': [0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E],
    'N': [0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11],
    'G': [0x0F, 0x10, 0x10, 0x17, 0x11, 0x11, 0x0F],
}


def cog_index(x, y):
    """The cog's palette index at (x, y) (y from the top), or None."""
    cx, cy = 320.0, 200.0
    dx, dy = x + 0.5 - cx, y + 0.5 - cy
    r = math.hypot(dx, dy)
    angle = math.atan2(dy, dx)
    teeth = 12
    phase = (angle / (2 * math.pi) * teeth) % 1.0
    outer = 112.0 if 0.25 <= phase < 0.75 else 92.0
    if r > outer or r < 34.0:
        return None
    # Light from the upper left.
    shade = 0.5 + 0.5 * (-(dx + dy) / (r * math.sqrt(2.0)) if r > 0 else 0.0)
    if 58.0 < r < 66.0:
        shade *= 0.6
    return 100 + min(31, max(0, int(shade * 31)))


def text_index(x, y):
    word = "LOADING"
    scale, advance, top = 6, 36, 360
    left = (WIDTH - (len(word) * advance - scale)) // 2
    for ox, oy, value in ((4, 4, 201), (0, 0, 200)):
        px, py = x - left - ox, y - top - oy
        if px < 0 or py < 0 or py >= 7 * scale:
            continue
        slot, column = px // advance, (px % advance) // scale
        if slot >= len(word) or column >= 5:
            continue
        if (GLYPHS[word[slot]][py // scale] >> (4 - column)) & 1:
            return value
    return None


def pixel(x, y):
    value = text_index(x, y)
    if value == 200:
        return value
    cog = cog_index(x, y)
    if cog is not None:
        return cog
    if value is not None:
        return value
    return 1 + (y * 63) // (HEIGHT - 1)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), '..', 'Content', 'Sections', 'Loading.bin')
    header = struct.pack('<BBBHHBHHHHBB', 0, 1, 1, 0, 256, 24, 0, 0, WIDTH, HEIGHT, 8, 0)
    body = bytearray(header)
    for b, g, r in palette:
        body += bytes((b, g, r))
    assert len(body) == 786
    for row in range(HEIGHT):
        y = HEIGHT - 1 - row  # bottom row first
        body += bytes(pixel(x, y) for x in range(WIDTH))
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, 'wb') as f:
        f.write(body)


if __name__ == '__main__':
    main()
