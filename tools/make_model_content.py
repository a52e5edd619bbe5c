#!/usr/bin/env python3
"""Makes the demo textures and the demo model in Content/ (called by
make_content.py before it packs the archive; runs alone too).

  Init/White.bog       the white texture the start-up loads
  Init/Missing.bog     what the texture manager loads for a name it cannot find
  white.bog            the shared white texture of models loaded all white
  Models/demo.rom      a small model: one mesh of two strips and a curved patch
                       with two texture layers
  Models/demo.ink      its collision ink
  Models/demo.shm      its shadow model
  Models/demo_base.bog, Models/demo_detail.bog   its two layers
  Levels/Demo/Models/sky_dome.rom     the demo level's sky dome: a hemisphere of
                       radius 1 (open below the horizon skirt), blue at the top,
                       pale at the horizon, warm on the side it turns to the sun
  Levels/Demo/Models/sky_clouds.rom   its cloud layer: a disc of soft clouds
                       under the top of the dome, tinted by the layer brightness
  SkyDomes/sky_dome.bog, SkyDomes/sky_clouds.bog   their textures (the level
                       looks them up in "SkyDomes" while the sky loads)

The formats are the game's own: BOG 1.01 textures, ROM 1.28 models and ink
files, little-endian.
"""
import math
import os
import struct

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CONTENT = os.path.join(TOP, "Content")
NONE = 0xFFFFFFFF
ARGB8888 = 32


def bog(width, height, texel):
    """An ARGB8888 texture of one level; texel(x, y) gives each colour."""
    header = b"BOG 1.01   \0" + struct.pack("<4I", ARGB8888, width, height, 1) + bytes(12)
    pixels = b"".join(struct.pack("<I", texel(x, y)) for y in range(height) for x in range(width))
    return header + pixels


def texture_record(name, wrap=True):
    return name.encode("ascii").ljust(129, b"\0") + bytes([0, int(wrap), int(wrap)]) + struct.pack("<2I", 0, 0)


def vertex(position, normal, uv0, uv1, colour):
    return (struct.pack("<3f3f", *position, *normal) + struct.pack("<2f2f2f", *uv0, *uv1, 0.0, 0.0) +
            struct.pack("<I4I4f", colour, NONE, NONE, NONE, NONE, 0.0, 0.0, 0.0, 0.0))


def patch(corner_colours):
    """A gentle hill over x 2..5, z 0..3: control point (row r, column c)."""
    xs, ys, zs = [0.0] * 16, [0.0] * 16, [0.0] * 16
    for c in range(4):
        for r in range(4):
            xs[4 * c + r] = 2.0 + c
            ys[4 * c + r] = 0.6 if r in (1, 2) and c in (1, 2) else 0.0
            zs[4 * c + r] = float(r)
    # Texture coordinates corners first; only the corners count (no grid).
    corners = [(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)] + [(0.0, 0.0)] * 12
    uv = b"".join(struct.pack("<2f", *p) for p in corners)
    return (struct.pack("<3I", 0, 0, 0) + struct.pack("<16f", *xs) + struct.pack("<16f", *ys) +
            struct.pack("<16f", *zs) + bytes(4) + uv * 3 + struct.pack("<4I", *corner_colours) +
            struct.pack("<16I", *([NONE] * 16)))


def mesh(flags, textures, triangles, patches, strips, vertices):
    header = struct.pack("<5I", flags, *textures, NONE) + struct.pack("<4I", len(triangles), len(patches),
                                                                        len(strips), len(vertices))
    header += struct.pack("<3I", 0, 0, 0) + struct.pack("<I", 0)
    body = b"".join(struct.pack("<3I", *t) for t in triangles) + b"".join(patches)
    body += b"".join(struct.pack("<HH", n, 0) for n in strips) + b"".join(vertices)
    return header + body


def rom(textures, meshes, bounds=(-1.0, 0.0, -1.0, 5.0, 1.0, 3.0)):
    header = b"ROM 1.28\0\0\0\0" + struct.pack("<6I", len(textures), 0, 0, 0, 0, len(meshes))
    header += struct.pack("<2I", NONE, NONE) + struct.pack("<f", -1.0)
    header += struct.pack("<6f", *bounds)
    return header + b"".join(textures) + b"".join(meshes)


def demo_model():
    # Two strips of a flat apron in front of the hill, coloured front to back.
    up = (0.0, 1.0, 0.0)
    strip_a = [vertex((x, 0.0, z), up, (x / 2.0, z / 3.0), (x, z), 0xFFFFFFFF if z else 0xFFC08040)
               for x in (0.0, 1.0, 2.0) for z in (0.0, 3.0)]
    strip_b = [vertex((x, 0.0, z), up, (x / 2.0, z / 3.0), (x, z), 0xFF80C0FF)
               for x in (-1.0, 0.0) for z in (0.0, 3.0)]
    textures = [texture_record("Models\\demo_base"), texture_record("Models\\demo_detail")]
    apron = mesh(0, (0, 1, NONE), [], [patch((0xFF604020, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF604020))],
                 [len(strip_a), len(strip_b)], strip_a + strip_b)
    return rom(textures, [apron])


def shadow_model():
    down = (0.0, 1.0, 0.0)
    corners = [vertex((x, 0.0, z), down, (0.0, 0.0), (0.0, 0.0), 0xFF000000) for x in (-1.0, 5.0)
               for z in (0.0, 3.0)]
    return rom([], [mesh(0, (NONE, NONE, NONE), [(0, 1, 2), (2, 1, 3)], [], [], corners)])


def ink():
    triangles = [((-1.0, 0.0, 0.0), (-1.0, 0.0, 3.0), (5.0, 0.0, 0.0)),
                 ((5.0, 0.0, 0.0), (-1.0, 0.0, 3.0), (5.0, 0.0, 3.0))]
    return struct.pack("<2I", 0xCEFDAB, len(triangles)) + b"".join(
        struct.pack("<9f", *a, *b, *c) for a, b, c in triangles)


# Mesh flags of the sky models: both sides drawn (the eye is inside), the
# clouds blended by their texture's alpha and tinted by the layer.
MESH_DOUBLE_SIDED = 0x2
MESH_ALPHA = 0x4
MESH_TINT1 = 0x80
SKY_SEGMENTS = 24
SKY_BOUNDS = (-1.0, -0.3, -1.0, 1.0, 1.0, 1.0)


def argb(a, r, g, b):
    return (a << 24) | (r << 16) | (g << 8) | b


def mix(c0, c1, t):
    """Channel-wise blend of two (r, g, b) colours, t 0..1."""
    return tuple(int(round(a + (b - a) * t)) for a, b in zip(c0, c1))


def sky_dome_model():
    """Rings of a unit hemisphere from a skirt below the horizon to the top;
    the colour runs from the horizon's pale blue to the zenith's deep blue,
    warmed towards +z (the side the sky turns to the sun)."""
    zenith, horizon, warm = (40, 96, 176), (176, 204, 232), (240, 208, 168)
    elevations = [-15, 0, 8, 20, 35, 55, 75, 90]
    vertices = []
    for elevation in elevations:
        e = math.radians(elevation)
        height = max(0.0, elevation) / 90.0
        for k in range(SKY_SEGMENTS + 1):
            a = 2.0 * math.pi * k / SKY_SEGMENTS
            x, y, z = math.cos(e) * math.sin(a), math.sin(e), math.cos(e) * math.cos(a)
            colour = mix(horizon, zenith, height ** 0.7)
            sunward = max(0.0, math.cos(a)) ** 4 * max(0.0, 1.0 - height * 2.5)
            colour = mix(colour, warm, 0.6 * sunward)
            inward = (-x, -y, -z)
            vertices.append(vertex((x, y, z), inward, (k / SKY_SEGMENTS, height), (0.0, 0.0), argb(255, *colour)))
    triangles = []
    row = SKY_SEGMENTS + 1
    for r in range(len(elevations) - 1):
        for k in range(SKY_SEGMENTS):
            a, b = r * row + k, r * row + k + 1
            c, d = a + row, b + row
            triangles += [(a, c, b), (b, c, d)]
    dome = mesh(MESH_DOUBLE_SIDED, (0, NONE, NONE), triangles, [], [], vertices)
    return rom([texture_record("sky_dome")], [dome], SKY_BOUNDS)


def sky_clouds_model():
    """A flat disc of radius 0.95 at height 0.3 whose texture holds soft
    clouds; its rim fades out through the vertex alpha."""
    down = (0.0, -1.0, 0.0)
    rings = [0.0, 0.35, 0.7, 0.95]
    vertices = []
    for i, radius in enumerate(rings):
        alpha = 255 if radius < 0.8 else 0
        for k in range(SKY_SEGMENTS + 1):
            a = 2.0 * math.pi * k / SKY_SEGMENTS
            x, z = radius * math.sin(a), radius * math.cos(a)
            uv = (0.5 + x * 1.5, 0.5 + z * 1.5)
            vertices.append(vertex((x, 0.3, z), down, uv, (0.0, 0.0), argb(alpha, 255, 255, 255)))
    triangles = []
    row = SKY_SEGMENTS + 1
    for r in range(len(rings) - 1):
        for k in range(SKY_SEGMENTS):
            a, b = r * row + k, r * row + k + 1
            c, d = a + row, b + row
            triangles += [(a, b, c), (b, d, c)]
    clouds = mesh(MESH_DOUBLE_SIDED | MESH_ALPHA | MESH_TINT1, (0, NONE, NONE), triangles, [], [], vertices)
    return rom([texture_record("sky_clouds")], [clouds], SKY_BOUNDS)


def cloud_texel(x, y):
    """Soft white blobs on a clear ground, repeating every 64 texels."""
    centres = [(12, 14, 9), (40, 10, 7), (30, 40, 11), (54, 50, 8), (8, 50, 6)]
    cover = 0.0
    for cx, cy, r in centres:
        dx = min(abs(x - cx), 64 - abs(x - cx))
        dy = min(abs(y - cy), 64 - abs(y - cy))
        cover = max(cover, 1.0 - math.hypot(dx, dy) / r)
    alpha = int(round(200 * min(1.0, max(0.0, cover) * 1.6)))
    return argb(alpha, 255, 255, 255)


def files():
    white = lambda x, y: 0xFFFFFFFF
    checker = lambda x, y: 0xFFFF00FF if (x // 4 + y // 4) % 2 == 0 else 0xFF000000
    stone = lambda x, y: 0xFF000000 | ((0x60 + (x * 7 + y * 13) % 48) * 0x010101)
    lines = lambda x, y: 0xFFFFFFFF if x % 8 else 0xFF808080
    return [
        ("Init/White.bog", bog(4, 4, white)),
        ("Init/Missing.bog", bog(8, 8, checker)),
        ("white.bog", bog(4, 4, white)),
        ("Models/demo_base.bog", bog(32, 32, stone)),
        ("Models/demo_detail.bog", bog(32, 32, lines)),
        ("Models/demo.rom", demo_model()),
        ("Models/demo.ink", ink()),
        ("Models/demo.shm", shadow_model()),
        ("SkyDomes/sky_dome.bog", bog(4, 4, white)),
        ("SkyDomes/sky_clouds.bog", bog(64, 64, cloud_texel)),
        ("Levels/Demo/Models/sky_dome.rom", sky_dome_model()),
        ("Levels/Demo/Models/sky_clouds.rom", sky_clouds_model()),
    ]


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
