#!/usr/bin/python3
"""Every glyph of the generated fonts, as its cell of the atlas holds it,
equals the glyph the face draws alone: no ink is cut at a cell's edge, and
the ink keeps its bearing from the cell's left edge (a glyph whose ink starts
left of its origin starts at the edge). Reads Content/ as the font tool
wrote it; the face files are the ones the tool draws from.

Usage: font_cells.py [source folder]"""
import os
import struct
import sys

TOP = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(TOP, "tools"))
import make_font_content as tool  # noqa: E402

from PIL import Image, ImageDraw, ImageFont  # noqa: E402


def read_bog(path):
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"BOG 1.01", path
    _, width, height, _ = struct.unpack_from("<4I", data, 12)
    pixels = data[40:]
    assert len(pixels) == width * height * 4, path
    # Alpha of each texel (bytes B, G, R, A).
    return width, height, pixels[3::4]


def read_bed(path):
    """[(name, [(u, v) in 1/100000], link)] and the texture size."""
    with open(path, "rb") as f:
        data = f.read()
    at = 2
    at = data.index(b"\0", at) + 1
    width, height, count = struct.unpack_from("<hhH", data, at)
    at += 6
    boxes = []
    for _ in range(count):
        (points,) = struct.unpack_from("<H", data, at)
        at += 2
        corners = [struct.unpack_from("<II", data, at + 8 * i) for i in range(points)]
        at += 8 * points
        end = data.index(b"\0", at)
        name = data[at:end].decode("ascii")
        (link,) = struct.unpack_from("<h", data, end + 1)
        at = end + 3
        boxes.append((name, corners, link))
    assert at == len(data), path
    return width, height, boxes


def texel(unit, size):
    return int(round(unit * size / 100000.0))


def ink_box(rows):
    """(left, top, right, bottom) of the nonzero values, or None."""
    ys = [y for y, row in enumerate(rows) if any(row)]
    if not ys:
        return None
    xs = [x for row in rows for x, value in enumerate(row) if value]
    return min(xs), ys[0], max(xs) + 1, ys[-1] + 1


def crop(rows, box):
    left, top, right, bottom = box
    return [row[left:right] for row in rows[top:bottom]]


def check_font(texture, face_file, size, _):
    face = ImageFont.truetype(os.path.join(tool.FACES, face_file), size, layout_engine=ImageFont.Layout.RAQM)
    ascent, _ = face.getmetrics()
    base = os.path.join(TOP, "Content", texture)
    width, height, alpha = read_bog(base + ".bog")
    bed_width, bed_height, boxes = read_bed(base + ".bed")
    assert (bed_width, bed_height) == (width, height), texture
    faults, seen = [], set()
    for name, corners, link in boxes:
        if not name:
            continue
        code = int(name)
        seen.add(code)
        (u0, v0), (u2, v2) = corners[0], corners[2]
        x0, y0, x1, y1 = texel(u0, width), texel(v0, height), texel(u2, width), texel(v2, height)
        cell = [list(alpha[y * width + x0:y * width + x1]) for y in range(y0, y1)]
        # The cell's baseline, from its linked point, is the face's.
        baseline = texel(boxes[link][1][0][1], height) - y0
        # The glyph alone on a canvas wide enough for any overhang, its
        # origin at (pad, pad).
        pad = 2 * size
        advance = max(1, int(face.getlength(chr(code)) + 0.5))
        canvas = Image.new("L", (advance + 2 * pad, (ascent + pad) * 2 + size), 0)
        ImageDraw.Draw(canvas).text((pad, pad), chr(code), font=face, fill=255)
        data = list(canvas.getdata())
        whole = [data[y * canvas.width:(y + 1) * canvas.width] for y in range(canvas.height)]
        whole_box, cell_box = ink_box(whole), ink_box(cell)
        if whole_box is None or cell_box is None:
            if whole_box != cell_box:
                faults.append("%d: ink in one only" % code)
            continue
        if crop(whole, whole_box) != crop(cell, cell_box):
            faults.append("%d (%s): the cell's ink differs from the glyph's" % (code, chr(code)))
            continue
        bearing = max(0, whole_box[0] - pad)
        if cell_box[0] != bearing:
            faults.append("%d (%s): ink starts %d into the cell, its bearing is %d" % (code, chr(code), cell_box[0],
                                                                                      bearing))
        if cell_box[1] - baseline != whole_box[1] - (pad + ascent):
            faults.append("%d (%s): ink stands at another height over the baseline" % (code, chr(code)))
        if x1 - x0 < advance:
            faults.append("%d (%s): the cell is narrower than the advance" % (code, chr(code)))
    missing = set(tool.CHARACTERS) - seen
    if missing:
        faults.append("no cell for %s" % sorted(missing))
    return faults


def main():
    faults = []
    for font in tool.FONTS:
        faults += ["%s %s" % (font[0], fault) for fault in check_font(*font)]
    for fault in faults:
        print(fault)
    print("font_cells: %d fonts, %d faults" % (len(tool.FONTS), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
