#!/usr/bin/python3
"""The gallery stand and the walking puppet, and their play tour, written
into Content/ by make_play_tour_content.py (called from its main):

  Objects/Demo/tour_gallery.rom   a stand of four panels: chrome (mapped with
                                  the environment texture), one lit by the
                                  instance's second tint, and two boards whose
                                  textures are DXT-compressed; two lamps as
                                  face-mes and a point at the stand's top
  Objects/Demo/tour_dxt1.bog,     the boards' textures: BOG files that carry
  tour_dxt5.bog                   a compressed image file (DXT1 stripes, DXT5
                                  with a round window cut by its alpha), each
                                  with its mip chain
  Characters/Gallery/Puppet/Puppet.rom, Puppet.bas   a skinned puppet of
                                  boxes on the "pedestrian" skeleton's bones,
                                  its bind pose the pedestrians' rest pose
  Levels/Demo/Scripts/TourGallery.luc, Host/TourGallery.pad   the bike
                                  stands in the pond before the stand; the
                                  puppet walks on the spot beside it
                                  (--mission=TourGallery)
"""
import math
import struct

import make_anim_content as anims
import make_level_content as level
import make_model_content as models
import make_targa_content as targa

LEVEL = "Levels/Demo"
NONE = models.NONE
DXT1, DXT5 = 256, 512
MESH_DOUBLE_SIDED, MESH_ALPHA = models.MESH_DOUBLE_SIDED, models.MESH_ALPHA
MESH_ENVIRONMENT1 = 0x40
MESH_TINT2 = 0x80000

# ---- Compressed textures ----


def rgb565(r, g, b):
    return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3


def dds(fourcc, width, height, levels, level_bytes):
    """A compressed image file: its 128-byte header and every level."""
    linear = len(level_bytes[0])
    header = b"DDS " + struct.pack("<7I", 124, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000 | 0x80000, height, width, linear,
                                   0, levels)
    header += bytes(44)
    header += struct.pack("<2I", 32, 0x4) + fourcc + bytes(20)
    header += struct.pack("<4I", 0x1000 | 0x400000 | 0x8, 0, 0, 0) + bytes(4)
    assert len(header) == 128
    return header + b"".join(level_bytes)


def colour_block(c0, c1, index):
    """A DXT colour block: two end colours (c0 > c1, four-colour mode) and
    index(x, y) 0..3 for each texel of the 4 x 4 block."""
    if c0 <= c1:
        c0, c1 = max(c0, c1 + 1), min(c0, c1)
    bits = 0
    for y in range(4):
        for x in range(4):
            bits |= index(x, y) << (2 * (4 * y + x))
    return struct.pack("<HHI", c0, c1, bits)


def alpha_block(opaque):
    """A DXT5 alpha block: 255 where opaque(x, y), else 0."""
    bits = 0
    for y in range(4):
        for x in range(4):
            bits |= (0 if opaque(x, y) else 1) << (3 * (4 * y + x))
    return struct.pack("<BB", 255, 0) + bits.to_bytes(6, "little")


def stripes_level(size):
    """Teal to navy from top to bottom, in diagonal stripes of the block's
    two colours and their two blends."""
    out = b""
    for by in range(max(1, size // 4)):
        t = by / max(1, size // 4 - 1)
        c0 = rgb565(int(40 + 40 * t), int(220 - 140 * t), int(200 - 40 * t))
        c1 = rgb565(int(10 + 20 * t), int(40 - 20 * t), int(90 + 60 * t))
        for bx in range(max(1, size // 4)):
            out += colour_block(c0, c1, lambda x, y, bx=bx, by=by: (((bx * 4 + x) + (by * 4 + y)) * 4 // size) % 4)
    return out


def window_level(size):
    """Warm orange, a round window in the middle left transparent."""
    out = b""
    blocks = max(1, size // 4)
    for by in range(blocks):
        for bx in range(blocks):
            def opaque(x, y, bx=bx, by=by):
                px, py = (bx * 4 + x + 0.5) / size - 0.5, (by * 4 + y + 0.5) / size - 0.5
                return px * px + py * py > 0.09
            out += alpha_block(opaque)
            out += colour_block(rgb565(250, 170, 40), rgb565(200, 60, 20), lambda x, y, by=by: min(3, by * 4 // blocks))
    return out


def chain(make, size):
    levels = []
    while size >= 4:
        levels.append(make(size))
        size //= 2
    return levels


def compressed_bog(format, fourcc, make, size=64):
    levels = chain(make, size)
    header = b"BOG 1.01   \0" + struct.pack("<4I", format, size, size, len(levels)) + bytes(12)
    return header + dds(fourcc, size, size, len(levels), levels)


# ---- The stand ----

PANEL, GAP, LIFT = 0.9, 0.1, 0.3
PANELS = [  # (flags, texture index)
    (MESH_DOUBLE_SIDED | MESH_ENVIRONMENT1, 0),  # chrome over the stripes
    (MESH_DOUBLE_SIDED | MESH_TINT2, NONE),
    (MESH_DOUBLE_SIDED, 0),
    (MESH_DOUBLE_SIDED | MESH_ALPHA, 1),
]


def face_me(texture, position, size, colour):
    return (bytes(32) + texture.encode("ascii").ljust(32, b"\0") + struct.pack("<3f3f", *position, 0.0, 1.0, 0.0) +
            struct.pack("<2If", 1, 0, size) + struct.pack("<I", colour))


def gallery_model():
    """Four upright panels in a row along x facing -z; the chrome one bows
    towards the eye so that its mapping changes across it."""
    meshes = []
    total = len(PANELS) * PANEL + (len(PANELS) - 1) * GAP
    top = LIFT + PANEL
    for i, (flags, texture) in enumerate(PANELS):
        x0 = -total / 2 + i * (PANEL + GAP)
        vertices, triangles = [], []
        columns = 4 if flags & MESH_ENVIRONMENT1 else 1
        for c in range(columns + 1):
            u = c / columns
            bow = -0.15 * math.sin(math.pi * u) if columns > 1 else 0.0
            normal = (-math.cos(math.pi * u) * 0.6, 0.0, -1.0) if columns > 1 else (0.0, 0.0, -1.0)
            length = math.sqrt(sum(n * n for n in normal))
            normal = tuple(n / length for n in normal)
            for y, v in ((LIFT, 1.0), (top, 0.0)):
                vertices.append(models.vertex((x0 + u * PANEL, y, bow), normal, (u, v), (0.0, 0.0), 0xFFFFFFFF))
        for c in range(columns):
            a = 2 * c
            triangles += [(a, a + 2, a + 3), (a, a + 3, a + 1)]
        if texture == NONE:
            vertices = [v[:24] + v[24:48] + struct.pack("<I", 0xFF60C060) + v[52:] for v in vertices]
        meshes.append(models.mesh(flags, (texture, NONE, NONE), triangles, [], [], vertices))
    textures = [models.texture_record("Objects\\Demo\\tour_dxt1", wrap=False),
                models.texture_record("Objects\\Demo\\tour_dxt5", wrap=False)]
    body = models.rom(textures, meshes, (-total / 2, 0.0, -0.2, total / 2, top + 0.3, 0.1))
    # Two lamps over the stand as face-mes (named out of order: the model
    # groups them by texture) and the point they hang from.
    lamps = [face_me("Objects\\Demo\\tour_dxt5", (total / 4, top + 0.15, 0.0), 0.3, 0xFFFFE0A0),
             face_me("Objects\\Demo\\tour_dxt1", (-total / 4, top + 0.15, 0.0), 0.3, 0xFFA0E0FF)]
    point = b"LampRail".ljust(32, b"\0") + struct.pack("<3f", 0.0, top + 0.15, 0.0)
    header = body[:12] + struct.pack("<6I", 2, 0, 1, len(lamps), 0, len(meshes)) + body[36:72]
    textures_bytes = b"".join(textures)
    return header + textures_bytes + point + b"".join(lamps) + body[72 + len(textures_bytes):]


# ---- The puppet ----


def bone_positions():
    """Each bone's place in the rest pose (offsets down the chain)."""
    out = []
    for bone, parent in enumerate(anims.PARENTS):
        offset = anims.bone_offset(bone)
        base = out[parent] if parent >= 0 else (0.0, 0.0, 0.0)
        out.append(tuple(b + o for b, o in zip(base, offset)))
    return out


def bas_file():
    """The bind pose: each bone's offset from its parent, unturned, its
    children counted (the bones are in depth-first order)."""
    children = [0] * len(anims.PARENTS)
    for parent in anims.PARENTS[1:]:
        children[parent] += 1
    out = b"BAS 1.02".ljust(12, b"\0") + struct.pack("<I", len(anims.PARENTS))
    for bone in range(len(anims.PARENTS)):
        out += struct.pack("<3f4fI", *anims.bone_offset(bone), 0.0, 0.0, 0.0, 1.0, children[bone])
    return out


def skinned_vertex(position, normal, colour, bone):
    return (struct.pack("<3f3f", *position, *normal) + struct.pack("<6f", *([0.0] * 6)) +
            struct.pack("<I4I4f", colour, bone, NONE, NONE, NONE, 1.0, 0.0, 0.0, 0.0))


# (low corner, high corner, colour, bone) in the rest pose's space: the
# hips hinge at y -0.02, the shoulders at y 0.3.
PUPPET_BOXES = [
    ((-0.1, -0.02, -0.05), (0.1, 0.3, 0.05), 0xFFD04030, 3),     # body
    ((-0.06, 0.32, -0.06), (0.06, 0.44, 0.06), 0xFFE0B090, 5),   # head
    ((0.1, 0.1, -0.025), (0.15, 0.3, 0.025), 0xFFD04030, 8),     # arm (+x)
    ((-0.15, 0.1, -0.025), (-0.1, 0.3, 0.025), 0xFFD04030, 21),  # arm (-x)
    ((-0.08, -0.14, -0.03), (-0.02, -0.02, 0.03), 0xFF304080, 26),
    ((-0.08, -0.26, -0.03), (-0.02, -0.14, 0.03), 0xFF304080, 27),
    ((-0.08, -0.3, -0.03), (-0.02, -0.26, 0.08), 0xFF202020, 28),
    ((0.02, -0.14, -0.03), (0.08, -0.02, 0.03), 0xFF304080, 31),
    ((0.02, -0.26, -0.03), (0.08, -0.14, 0.03), 0xFF304080, 32),
    ((0.02, -0.3, -0.03), (0.08, -0.26, 0.08), 0xFF202020, 33),
]


def puppet_model():
    """One skinned mesh: each face of each box a strip of four, every
    vertex on its box's bone."""
    vertices, strips = [], []
    for lo, hi, colour, bone in PUPPET_BOXES:
        c = [(x, y, z) for z in (lo[2], hi[2]) for y in (lo[1], hi[1]) for x in (lo[0], hi[0])]
        faces = [((0, 2, 3, 1), (0, 0, -1), 1.0), ((4, 5, 7, 6), (0, 0, 1), 1.0), ((0, 1, 5, 4), (0, -1, 0), 0.7),
                 ((2, 6, 7, 3), (0, 1, 0), 1.15), ((0, 4, 6, 2), (-1, 0, 0), 0.85), ((1, 3, 7, 5), (1, 0, 0), 0.85)]
        for (a, b, d, e), normal, shade in faces:
            col = models.shade_colour(colour, shade)
            vertices += [skinned_vertex(c[k], normal, col, bone) for k in (a, b, e, d)]
            strips.append(4)
    bounds = (-0.2, -0.3, -0.1, 0.2, 0.45, 0.1)
    return models.rom([], [models.mesh(0, (NONE, NONE, NONE), [], [], strips, vertices)], bounds)


# ---- The tour ----

GALLERY_AT = targa.BOARDS_AT
PUPPET_AT = (GALLERY_AT[0] + 1.0, level.demo_world.FLOOR_Y + 0.3, GALLERY_AT[2] - 3.0)
GALLERY_SCRIPT = targa.pond_stand_mission(
    "-- The gallery stand and the walking puppet (--mission=TourGallery,\n-- Content/Host/TourGallery.pad).\n",
    [("levels/Demo/GalleryStand", GALLERY_AT), ("levels/Demo/GalleryPuppet", PUPPET_AT)],
    "Tour gallery: the bike stands in the pond before the stand and the puppet")
GALLERY_PAD = targa.standing_pad("The gallery", "TourGallery")


def main(write, checked_lua):
    write(LEVEL + "/Scripts/TourGallery.luc", checked_lua(GALLERY_SCRIPT, "TourGallery.luc"))
    write("Host/TourGallery.pad", GALLERY_PAD.encode("ascii"))
    write("Objects/Demo/tour_gallery.rom", gallery_model())
    write("Objects/Demo/tour_dxt1.bog", compressed_bog(DXT1, b"DXT1", stripes_level))
    write("Objects/Demo/tour_dxt5.bog", compressed_bog(DXT5, b"DXT5", window_level))
    write("Characters/Gallery/Puppet/Puppet.rom", puppet_model())
    write("Characters/Gallery/Puppet/Puppet.bas", bas_file())
