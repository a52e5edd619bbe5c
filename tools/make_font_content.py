#!/usr/bin/env python3
"""Makes the GUI's fonts and button pictures in Content/ (called by
make_content.py before it packs the archive; runs alone too).

  Fonts/Zorvex.bog, .bed, .ker       the main font (register 0)
  Fonts/FontSquare.bog, .bed, .ker   the square font (register 1)
  Fonts/Font32_ROC.bog, .bed, .ker   the large font (register 2)
  Fonts/DejaVu-LICENSE.txt           the licence of the faces they are drawn from
  gui/xbox_buttons.bog, .bed         the controller button pictures of the
                                     markup and the button legend
  gui/torn_strip.bog                 the button legend's torn-paper strip

Each font is a face of Debian's fonts-dejavu-core rasterised with Pillow
(python3-pil) into a 32-bit atlas. Its box file has one box per Latin-1
character, named by its decimal code, as high as the face's ink reaches
(its line at least) and as wide as the glyph's advance and whatever ink
overhangs it on either side; every box is linked to a one-point box without a
name on its row's baseline, so that the box's pivot is the height of its top
above the baseline. The ".ker" file (version 1.1) holds the face's own kerning of the
pairs of characters 65..255.

The atlases are BOG 1.01 textures (ARGB8888): the texture manager finds a
texture only through its ".bog" file.
"""
import os
import struct
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CONTENT = os.path.join(TOP, "Content")
FACES = "/usr/share/fonts/truetype/dejavu"
LICENCE = "/usr/share/doc/fonts-dejavu-core/copyright"
ARGB8888 = 32
INDEX8 = 64

# (texture name, face file, pixel size, atlas width); the atlas is as high
# as it needs, in powers of two.
FONTS = [
    ("Fonts/Zorvex", "DejaVuSans-Bold.ttf", 20, 512),
    ("Fonts/FontSquare", "DejaVuSansMono-Bold.ttf", 18, 256),
    ("Fonts/Font32_ROC", "DejaVuSerif-Bold.ttf", 24, 512),
]
# Latin-1 without the control characters.
CHARACTERS = list(range(32, 127)) + list(range(160, 256))
KERNED = range(65, 256)
GAP = 2  # texels between cells, so that filtering never reaches a neighbour


def need_pillow():
    try:
        from PIL import Image, ImageDraw, ImageFont, features
    except ImportError:
        sys.exit("make_font_content: Pillow is missing (Debian package python3-pil; run tools/bootstrap.sh "
                 "and this script with the system's python3)")
    if not features.check("raqm"):
        sys.exit("make_font_content: Pillow lacks its text layout library (Debian package libraqm0)")
    return Image, ImageDraw, ImageFont


def bog(image):
    """An ARGB8888 BOG texture of one level from an RGBA image."""
    width, height = image.size
    header = b"BOG 1.01   \0" + struct.pack("<4I", ARGB8888, width, height, 1) + bytes(12)
    pixels = bytearray()
    for r, g, b, a in image.getdata():
        pixels += bytes((b, g, r, a))
    return header + bytes(pixels)


def paletted_bog(image):
    """An INDEX8 BOG texture of one level from an RGBA image of at most 256
    colours: each colour one palette entry, so the texels are those bog()
    would store (the unused entries are transparent black)."""
    width, height = image.size
    texels = list(image.getdata())
    colours = sorted(set(texels))
    if len(colours) > 256:
        raise ValueError("a paletted texture holds at most 256 colours, this one %d" % len(colours))
    index = {c: i for i, c in enumerate(colours)}
    palette = b"".join(bytes((b, g, r, a)) for r, g, b, a in colours) + bytes(4 * (256 - len(colours)))
    header = b"BOG 1.01   \0" + struct.pack("<4I", INDEX8, width, height, 1) + bytes(12)
    return header + palette + bytes(index[t] for t in texels)


def unit(texel, size):
    """A texel edge in the box file's units of 1/100000 of the texture."""
    return texel * 100000 // size


def box_file(name, width, height, boxes):
    """boxes: (name or "", [(x, y) texel corners], link)."""
    out = struct.pack("<H", 1) + name.encode("ascii") + b"\0" + struct.pack("<hhH", width, height, len(boxes))
    for box_name, corners, link in boxes:
        out += struct.pack("<H", len(corners))
        for x, y in corners:
            out += struct.pack("<II", unit(x, width), unit(y, height))
        out += box_name.encode("ascii") + b"\0" + struct.pack("<h", link)
    return out


def rectangle(x, y, w, h):
    """Corners top-left, bottom-left, bottom-right, top-right."""
    return [(x, y), (x, y + h), (x + w, y + h), (x + w, y)]


# ---- Fonts ---------------------------------------------------------------------------------------

def ink_box(Image, ImageDraw, face, c, line):
    """The texels the glyph inks, drawn alone with its origin at (0, 0), as
    (left, top, right, bottom); (0, 0, 0, 0) for a glyph without ink. The
    face's outline box may reach a texel further than any ink."""
    pad = 2 * line
    canvas = Image.new("L", (int(face.getlength(chr(c))) + 2 * pad, line + 2 * pad), 0)
    ImageDraw.Draw(canvas).text((pad, pad), chr(c), font=face, fill=255)
    box = canvas.getbbox()
    return (0, 0, 0, 0) if box is None else tuple(v - pad for v in box)


def font_files(texture, face_file, size, width):
    Image, ImageDraw, ImageFont = need_pillow()
    face = ImageFont.truetype(os.path.join(FACES, face_file), size, layout_engine=ImageFont.Layout.RAQM)
    ascent, descent = face.getmetrics()
    line = ascent + descent
    advance = {c: face.getlength(chr(c)) for c in CHARACTERS}

    # A cell holds the glyph's whole ink: its advance, widened by what the
    # ink overhangs on the left (lead) and the right (tail), and one height
    # for the font from the highest top to the lowest bottom of any ink. The
    # glyph keeps its bearing: its origin lies `lead` texels into the cell.
    ink = {c: ink_box(Image, ImageDraw, face, c, line) for c in CHARACTERS}
    top = min(0, min(box[1] for box in ink.values()))
    cell = max(line, max(box[3] for box in ink.values())) - top
    lead, tail = {}, {}
    for c in CHARACTERS:
        left, _, right, _ = ink[c]
        lead[c] = max(0, -left)
        tail[c] = max(0, right - max(1, int(advance[c] + 0.5)))

    # Cells placed row by row: (character, x, y, width).
    places, rows = [], []
    x, y = GAP, GAP
    for c in CHARACTERS:
        w = lead[c] + max(1, int(advance[c] + 0.5)) + tail[c]
        if x + w + GAP > width:
            x, y = GAP, y + cell + GAP
        if not rows or rows[-1] != y:
            rows.append(y)
        places.append((c, x, y, w))
        x += w + GAP
    height = 16
    while height < y + cell + GAP:
        height *= 2

    atlas = Image.new("RGBA", (width, height), (255, 255, 255, 0))
    glyph_boxes = []
    for c, x, y, w in places:
        # The glyph drawn alone into its cell, so that no ink reaches the
        # neighbours.
        cell_image = Image.new("L", (w, cell), 0)
        ImageDraw.Draw(cell_image).text((lead[c], -top), chr(c), font=face, fill=255)
        atlas.paste(Image.new("RGBA", (w, cell), (255, 255, 255, 255)), (x, y), cell_image)
        glyph_boxes.append((str(c), rectangle(x, y, w, cell), rows.index(y)))

    # The baseline points come after the glyphs; each glyph links to its row's.
    first_point = len(glyph_boxes)
    boxes = [(n, corners, first_point + row) for n, corners, row in glyph_boxes]
    boxes += [("", [(0, row - top + ascent)], -1) for row in rows]
    base = os.path.basename(texture)
    return [(texture + ".bog", bog(atlas)),
            (texture + ".bed", box_file(base, width, height, boxes)),
            (texture + ".ker", kerning(face, advance, line, lead, tail))]


def kerning(face, advance, line, lead, tail):
    """The ".ker" file: how far each pair closes up, in display units (texels
    / 320), as steps of one byte each. The game draws a cell from the pen and
    advances by the cell's width less the pair's amount, so a pair also closes
    up by the first cell's tail and the second cell's lead: both glyphs then
    stand where the face sets them. Pairs with a character below 65 or a
    blank have no entry of their own: there an overhanging cell advances by
    its width."""
    def pixels(a, b):
        if a not in advance or b not in advance:
            return 0.0
        pair = max(0.0, advance[a] + advance[b] - face.getlength(chr(a) + chr(b)))
        return pair + tail[a] + lead[b]

    amounts = [pixels(a, b) for a in KERNED for b in KERNED]
    largest = max(amounts)
    step = largest / 255.0 / 320.0 if largest > 0 else 0.0
    pairs = bytes(min(255, int(round(k / 320.0 / step))) if step > 0 else 0 for k in amounts)
    return (struct.pack("<f", 1.1) + pairs + struct.pack("<3f", 0.0, step, line / 240.0) +
            struct.pack("<2I", 0, 0))


# ---- Button pictures -----------------------------------------------------------------------------

# (box name, width, height, drawing, label)
BUTTONS = [
    ("button rdown", 23, 22, "face", "A", (40, 170, 40)),
    ("button rright", 23, 22, "face", "B", (200, 40, 40)),
    ("button rleft", 23, 22, "face", "X", (40, 80, 210)),
    ("button rup", 23, 22, "face", "Y", (220, 190, 30)),
    ("button white", 23, 22, "face", "", (235, 235, 235)),
    ("button black", 23, 22, "face", "", (30, 30, 30)),
    ("button select", 30, 16, "pill", "START", (200, 200, 200)),
    ("button back", 30, 16, "pill", "BACK", (200, 200, 200)),
    ("button lstick", 24, 24, "face", "L", (90, 90, 90)),
    ("button rstick", 24, 24, "face", "R", (90, 90, 90)),
    ("button lup", 24, 24, "pad", "up", None),
    ("button lright", 24, 24, "pad", "right", None),
    ("button ldown", 24, 24, "pad", "down", None),
    ("button lleft", 24, 24, "pad", "left", None),
    ("button ltrigger", 42, 35, "trigger", "LT", None),
    ("button rtrigger", 42, 35, "trigger", "RT", None),
    ("button ltrigger french", 42, 35, "trigger", "G", None),
    ("button rtrigger french", 42, 35, "trigger", "D", None),
    ("button ltrigger spanish", 42, 35, "trigger", "I", None),
    ("button rtrigger spanish", 42, 35, "trigger", "D", None),
    ("button ltrigger italian", 42, 35, "trigger", "S", None),
    ("button rtrigger italian", 42, 35, "trigger", "D", None),
    ("arrow left", 16, 16, "arrow", "left", None),
    ("arrow right", 16, 16, "arrow", "right", None),
    ("arrow up", 16, 16, "arrow", "up", None),
    ("arrow down", 16, 16, "arrow", "down", None),
    ("dpad updown", 48, 47, "pad", "updown", None),
    ("dpad leftright", 48, 47, "pad", "leftright", None),
    ("dpad fullset", 48, 47, "pad", "all", None),
]
BUTTON_ATLAS = ("gui/xbox_buttons", 256, 256)


def triangle(x, y, w, h, direction):
    cx, cy = x + w / 2.0, y + h / 2.0
    if direction == "up":
        return [(cx, y), (x + w, y + h), (x, y + h)]
    if direction == "down":
        return [(x, y), (x + w, y), (cx, y + h)]
    if direction == "left":
        return [(x, cy), (x + w, y), (x + w, y + h)]
    return [(x, y), (x + w, cy), (x, y + h)]


def draw_button(draw, face, x, y, w, h, kind, label, colour):
    grey, dark, white = (170, 170, 170, 255), (50, 50, 50, 255), (255, 255, 255, 255)
    if kind == "face":
        draw.ellipse([x, y, x + w - 1, y + h - 1], fill=colour + (255,), outline=dark)
    elif kind == "pill":
        draw.rounded_rectangle([x, y, x + w - 1, y + h - 1], radius=h // 2, fill=colour + (255,), outline=dark)
    elif kind == "trigger":
        draw.rounded_rectangle([x, y, x + w - 1, y + h - 1], radius=8, fill=grey, outline=dark)
    elif kind == "arrow":
        draw.polygon(triangle(x + 2, y + 2, w - 4, h - 4, label), fill=white, outline=dark)
        return
    elif kind == "pad":
        third_w, third_h = w // 3, h // 3
        draw.rectangle([x + third_w, y, x + 2 * third_w, y + h - 1], fill=grey, outline=dark)
        draw.rectangle([x, y + third_h, x + w - 1, y + 2 * third_h], fill=grey, outline=dark)
        lit = {"up": ["up"], "down": ["down"], "left": ["left"], "right": ["right"], "updown": ["up", "down"],
               "leftright": ["left", "right"], "all": ["up", "down", "left", "right"]}[label]
        places = {"up": (x + third_w, y), "down": (x + third_w, y + 2 * third_h),
                  "left": (x, y + third_h), "right": (x + 2 * third_w, y + third_h)}
        for direction in lit:
            px, py = places[direction]
            draw.polygon(triangle(px + 2, py + 2, third_w - 4, third_h - 4, direction), fill=white)
        return
    if label:
        text_colour = dark if kind in ("pill", "trigger") or colour == (235, 235, 235) else white
        left, top, right, bottom = draw.textbbox((0, 0), label, font=face(h, label))
        draw.text((x + (w - (right - left)) / 2.0 - left, y + (h - (bottom - top)) / 2.0 - top), label,
                  font=face(h, label), fill=text_colour)


def button_files():
    Image, ImageDraw, ImageFont = need_pillow()
    name, width, height = BUTTON_ATLAS

    def face(h, label):
        size = max(6, int(h * (0.6 if len(label) <= 2 else 0.45)))
        return ImageFont.truetype(os.path.join(FACES, "DejaVuSans-Bold.ttf"), size)

    atlas = Image.new("RGBA", (width, height), (255, 255, 255, 0))
    draw = ImageDraw.Draw(atlas)
    boxes = []
    x, y, row = GAP, GAP, 0
    for box_name, w, h, kind, label, colour in BUTTONS:
        if x + w + GAP > width:
            x, y, row = GAP, y + row + GAP, 0
        if y + h + GAP > height:
            sys.exit("make_font_content: the button pictures do not fit their atlas")
        draw_button(draw, face, x, y, w, h, kind, label, colour)
        boxes.append((box_name, rectangle(x, y, w, h), -1))
        x, row = x + w + GAP, max(row, h)
    return [(name + ".bog", bog(atlas)), (name + ".bed", box_file(os.path.basename(name), width, height, boxes))]


# ---- The legend's strip ----------------------------------------------------------------------------

# (texture name, width, height). The legend tiles it twice across the screen,
# so its left and right edges meet.
TORN_STRIP = ("gui/torn_strip", 256, 64)


def torn_strip_files():
    """A dark paper band with torn upper and lower edges, transparent around
    them; the tears repeat with the texture's width."""
    import math
    import random
    Image, _, _ = need_pillow()
    name, width, height = TORN_STRIP
    rng = random.Random(7)
    waves = [(k, rng.uniform(0.0, 2.0 * math.pi), rng.uniform(0.6, 2.4) / k) for k in range(1, 24)]

    def tear(x, base, phase):
        t = 2.0 * math.pi * x / width
        return base + sum(a * math.sin(k * t + p + phase) for k, p, a in waves)

    strip = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    pixels = strip.load()
    for x in range(width):
        top, bottom = tear(x, 10.0, 0.0), tear(x, height - 10.0, 1.7)
        for y in range(height):
            inside = min(y - top, bottom - y)
            if inside <= -1.0:
                continue
            alpha = int(255 * min(1.0, inside + 1.0))
            # Paper fibres: a little grain, lighter along the torn edges.
            grain = (((x * 73856093) ^ (y * 19349663)) >> 3) % 13 - 6
            edge = 28 if inside < 2.5 else 0
            shade = max(0, min(255, 38 + grain + edge))
            pixels[x, y] = (shade, shade - 4 if shade >= 4 else 0, shade - 10 if shade >= 10 else 0, alpha)
    return [(name + ".bog", bog(strip))]


def files():
    out = []
    for font in FONTS:
        out += font_files(*font)
    with open(LICENCE, "rb") as licence:
        out.append(("Fonts/DejaVu-LICENSE.txt", licence.read()))
    return out + button_files() + torn_strip_files()


def main(write=None):
    for relative, data in files():
        if write is not None:
            write(relative, data)
            continue
        path = os.path.join(CONTENT, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(data)
        print("wrote", os.path.relpath(path, TOP))


if __name__ == "__main__":
    main()
