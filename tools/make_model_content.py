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
  vehicles/bikes/TestDirtBike/        the demo dirt bike: Body.rom, Exhaust.rom,
                       Handlebars.rom, SwingArm.rom, SwingSpring.rom,
                       FrontForks.rom, FWheel.rom and RWheel.rom (spoked, so
                       that their spin shows), bike.pts (the part points,
                       one "ExhaustSmoke"), Bike.hsc (a box hull round the
                       body), bike.params ("BIKETYPE 1" and its own block)
                       and resources.lua
  vehicles/bikes/SharedDirtBike/bike.params   the dirt bikes' shared tuning
  vehicles/bikes/CrashTestBike/       the demo dirt bike with low crash limits,
                       for the crash drop (--mission=DemoCrash)
  Characters/Riders/DemoRider/DemoRider.rom   the demo rider: boxes seated on
                       the dirt bike (not skinned: it keeps its seated shape
                       as a ragdoll)
  Characters/zorvexs/rider1/rider1.rom .. rider16/rider16.rom   the character
                       select page's riders, who ride what the player picks:
                       the demo rider's seated figure, its suit a colour of
                       its own
  Characters/Rider/Rider.rom   the bonus games' rider: the demo rider
  gui/floor.rom        the disc the character select page's rider stands on
  Characters/Shadow/rider_shadow.shm, voviv_shadow.shm   the riders' blob
                       shadows
  Characters/Voviv/Voviv.rom   Voviv in boxes, in the space of the "voviv"
                       skeleton
  Characters/Pedestrians/Man/Man.rom, Woman/Woman.rom   the two pedestrians
                       in boxes, standing in the "pedestrian" skeleton's
                       space
  vehicles/ATVs/QX_ATV_1/   the demo ATV: Body.rom, Exhaust.rom,
                       Handlebars.rom, FLWishbone.rom, FRWishbone.rom,
                       RearTrailArm.rom, RearShock.rom, wheel_front_left.rom,
                       wheel_rear_left.rom, ATV.pts, ATV.hsc, ATV.params and
                       resources.lua; vehicles/ATVs/shared/ATV.params the
                       ATVs' shared tuning
  gui/vfloor.rom       the vehicle select page's floor disc
  vehicles/bikes/QX_Dirt_1/   the demo dirt bike again, the free ride's first
                       vehicle, and QX_Moto_1, the race's AI bike;
                       QX_Dirt_2..14, QX_Moto_2..15, Mini_Moto,
                       vehicles/Cars/<name>/ and vehicles/Karts/<name>/: the
                       point files of the select page's vehicles, whose part
                       models lie in their family's Shared(DirtBike) folder
  vehicles/Cars/Mini_Car/   the demo car: Body.rom, Exhaust.rom,
                       SteeringWheel.rom, wheel_front_left.rom,
                       wheel_rear_left.rom, Body.pts, Body.hsc, Car.params
                       and resources.lua
  vehicles/Cars/Golf_Kart/   the demo golf kart, laid out as the mini car
  vehicles/Cars/Voviv_Truck/   Voviv's truck, laid out as the mini car
  vehicles/Karts/QX_Kart_1/   the demo kart: chassis.rom, Exhaust.rom,
                       handlebars.rom, the four wishbones, both rear shocks,
                       front_kart_wheel1.rom, rear_kart_wheel1.rom, Kart.pts,
                       Kart.hsc, Kart.params and resources.lua;
                       vehicles/Karts/Shared and vehicles/Cars/Shared
  vehicles/Trikes/QX_Trike_1/   the demo trike: the part table's models,
                       body.pts, body.hsc, Trike.params, resources.lua;
                       vehicles/Trikes/shared/Tire_Rim.bog
  Levels/Cancun/Can_Grl/Models/   the level boats: Can_speed_boat and
                       JetSkiGirl, each .rom, .ink and .pts (a
                       "peffect_WaterSpray" point at the stern)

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


# ---- The demo dirt bike ---------------------------------------------------------
# Points in the bike's model space (y up, the bike facing +z, the ground at
# y = 0); part models are built round the point they are placed at.
BIKE_POINTS = {
    "ChassisCentre": (0.0, 0.55, 0.0),
    "ExhaustCentre": (0.16, 0.45, -0.42),
    "ExhaustSmoke": (0.16, 0.5, -0.72),
    "HandlebarsCentre": (0.0, 1.02, 0.42),
    "HandlebarsPivot": (0.0, 1.0, 0.45),
    "SwingArmCentre": (0.0, 0.42, -0.38),
    "SwingArmPivot": (0.0, 0.5, -0.1),
    "SwingSpringCentre": (0.0, 0.6, -0.28),
    "SwingSpringPivot": (0.0, 0.75, -0.2),
    "ForksCentre": (0.0, 0.64, 0.6),
    "ForksPivot": (0.0, 0.95, 0.5),
    "FWheelCentre": (0.0, 0.33, 0.7),
    "RWheelCentre": (0.0, 0.33, -0.65),
    # The lights: BrakeLight_02 is left out on purpose, so the search for
    # brake lights stops after 01 and BrakeLight_03 is never found.
    "BrakeLight_01": (0.0, 0.78, -0.62),
    "BrakeLight_03": (0.0, 0.6, -0.7),
    "HeadLight_01": (0.0, 1.02, 0.62),
}
# Points facing backwards (their third orientation row): the brake lights.
BIKE_POINTS_BACKWARDS = {"BrakeLight_01", "BrakeLight_02", "BrakeLight_03"}
WHEEL_RADIUS = 0.33
WHEEL_WIDTH = 0.12


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def coloured_mesh(triangles):
    """One untextured mesh of (corner, corner, corner, colour) triangles,
    each lit from its own normal; the model's bounds are the corners'."""
    verts, tris = [], []
    for a, b, c, colour in triangles:
        u, v = sub(b, a), sub(c, a)
        n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
        length = math.sqrt(sum(x * x for x in n)) or 1.0
        n = tuple(x / length for x in n)
        base = len(verts)
        verts += [vertex(p, n, (0.0, 0.0), (0.0, 0.0), colour) for p in (a, b, c)]
        tris.append((base, base + 1, base + 2))
    points = [p for t in triangles for p in t[:3]]
    bounds = tuple(min(p[i] for p in points) for i in range(3)) + tuple(max(p[i] for p in points) for i in range(3))
    return rom([], [mesh(MESH_DOUBLE_SIDED, (NONE, NONE, NONE), tris, [], [], verts)], bounds)


def box_triangles(lo, hi, colour):
    x0, y0, z0 = lo
    x1, y1, z1 = hi
    c = [(x, y, z) for z in (z0, z1) for y in (y0, y1) for x in (x0, x1)]
    faces = [(0, 2, 3, 1), (4, 5, 7, 6), (0, 1, 5, 4), (2, 6, 7, 3), (0, 4, 6, 2), (1, 3, 7, 5)]
    shades = [1.0, 1.0, 0.7, 1.15, 0.85, 0.85]
    out = []
    for (a, b, d, e), shade in zip(faces, shades):
        col = shade_colour(colour, shade)
        out += [(c[a], c[b], c[d], col), (c[a], c[d], c[e], col)]
    return out


def shade_colour(colour, shade):
    r = min(255, int(((colour >> 16) & 255) * shade))
    g = min(255, int(((colour >> 8) & 255) * shade))
    b = min(255, int((colour & 255) * shade))
    return 0xFF000000 | (r << 16) | (g << 8) | b


def tube_triangles(start, end, half, colour):
    """A square tube of half width `half` from start to end (any direction)."""
    d = sub(end, start)
    length = math.sqrt(sum(x * x for x in d)) or 1.0
    d = tuple(x / length for x in d)
    side = (1.0, 0.0, 0.0) if abs(d[0]) < 0.9 else (0.0, 1.0, 0.0)
    u = (d[1] * side[2] - d[2] * side[1], d[2] * side[0] - d[0] * side[2], d[0] * side[1] - d[1] * side[0])
    ul = math.sqrt(sum(x * x for x in u))
    u = tuple(x / ul * half for x in u)
    w = (d[1] * u[2] - d[2] * u[1], d[2] * u[0] - d[0] * u[2], d[0] * u[1] - d[1] * u[0])
    wl = math.sqrt(sum(x * x for x in w))
    w = tuple(x / wl * half for x in w)
    ring = [(1, 1), (-1, 1), (-1, -1), (1, -1)]
    out = []
    for i in range(4):
        a, b = ring[i], ring[(i + 1) % 4]
        pa = tuple(start[k] + u[k] * a[0] + w[k] * a[1] for k in range(3))
        pb = tuple(start[k] + u[k] * b[0] + w[k] * b[1] for k in range(3))
        qa = tuple(end[k] + u[k] * a[0] + w[k] * a[1] for k in range(3))
        qb = tuple(end[k] + u[k] * b[0] + w[k] * b[1] for k in range(3))
        col = shade_colour(colour, 0.8 + 0.1 * i)
        out += [(pa, pb, qb, col), (pa, qb, qa, col)]
    return out


def wheel_model(tyre, spoke, radius=WHEEL_RADIUS, width=WHEEL_WIDTH):
    """A wheel round the origin turning about x: a tyre ring of 16 segments
    and four spokes in a lighter colour, so that its spin shows."""
    out = []
    segments = 16
    inner = radius * 0.72
    hx = width * 0.5
    for i in range(segments):
        a0, a1 = 2 * math.pi * i / segments, 2 * math.pi * (i + 1) / segments
        o0 = (0.0, radius * math.sin(a0), radius * math.cos(a0))
        o1 = (0.0, radius * math.sin(a1), radius * math.cos(a1))
        i0 = (0.0, inner * math.sin(a0), inner * math.cos(a0))
        i1 = (0.0, inner * math.sin(a1), inner * math.cos(a1))
        col = tyre if i % 4 else shade_colour(spoke, 0.9)
        for x in (-hx, hx):
            p = lambda q: (x, q[1], q[2])
            out += [(p(o0), p(o1), p(i1), col), (p(o0), p(i1), p(i0), col)]
        out += [((-hx, o0[1], o0[2]), (hx, o0[1], o0[2]), (hx, o1[1], o1[2]), tyre),
                ((-hx, o0[1], o0[2]), (hx, o1[1], o1[2]), (-hx, o1[1], o1[2]), tyre)]
    for k in range(4):
        a = math.pi * k / 4
        end = (0.0, inner * math.sin(a), inner * math.cos(a))
        start = (0.0, -end[1], -end[2])
        out += tube_triangles(start, end, 0.02, spoke)
    return coloured_mesh(out)


def bike_models(body_colour=0xFFD03020, low=False):
    """Every part round the point it is placed at (the body round the chassis
    centre), for the game bike and the preview alike."""
    p = BIKE_POINTS
    red, grey, dark, chrome = body_colour, 0xFF606060, 0xFF202020, 0xFFC0C0C8
    # A road bike sits lower and longer than a dirt bike.
    body = box_triangles((-0.14, -0.2, -0.55), (0.14, 0.1, 0.5), red) if low else \
        box_triangles((-0.14, -0.2, -0.45), (0.14, 0.22, 0.4), red)
    body += box_triangles((-0.12, 0.2, -0.5), (0.12, 0.3, 0.05), dark)  # the seat
    models = {
        "Body.rom": coloured_mesh(body),
        "Exhaust.rom": coloured_mesh(tube_triangles((0.0, 0.0, 0.3), (0.0, 0.05, -0.3), 0.05, chrome)),
        "Handlebars.rom": coloured_mesh(tube_triangles((-0.35, 0.0, 0.0), (0.35, 0.0, 0.0), 0.02, grey) +
                                        tube_triangles((0.0, -0.15, 0.05), (0.0, 0.0, 0.0), 0.025, grey)),
        "SwingArm.rom": coloured_mesh(tube_triangles((0.0, 0.0, 0.0), sub(p["RWheelCentre"], p["SwingArmPivot"]),
                                                     0.04, grey)),
        "SwingSpring.rom": coloured_mesh(tube_triangles((0.0, 0.0, 0.0), (0.0, -0.3, -0.15), 0.035, 0xFFE0C020)),
        "FrontForks.rom": coloured_mesh(
            tube_triangles((0.07, 0.0, 0.0), (0.07, -0.62, 0.2), 0.025,
                           chrome) +
            tube_triangles((-0.07, 0.0, 0.0), (-0.07, -0.62, 0.2), 0.025, chrome)),
        "FWheel.rom": wheel_model(dark, 0xFFF0F0F0),
        "RWheel.rom": wheel_model(dark, 0xFFF0F0F0),
    }
    return models


def bike_points(points=None):
    points = BIKE_POINTS if points is None else points
    data = b"POINT 1.00".ljust(16, b"\0") + struct.pack("<I", len(points))
    for name, position in points.items():
        rows = (-1, 0, 0, 0, 1, 0, 0, 0, -1) if name in BIKE_POINTS_BACKWARDS else (1, 0, 0, 0, 1, 0, 0, 0, 1)
        data += name.encode("ascii").ljust(32, b"\0") + struct.pack("<12f", *position, *rows)
    return data


def bike_hull():
    """One group of six planes (n . p + d = 0, normals outwards) round the
    body in the bike's model space, and no spheres."""
    cx, cy, cz = BIKE_POINTS["ChassisCentre"]
    planes = [((1, 0, 0), -(cx + 0.16)), ((-1, 0, 0), cx - 0.16), ((0, 1, 0), -(cy + 0.3)),
              ((0, -1, 0), cy - 0.2), ((0, 0, 1), -(cz + 0.5)), ((0, 0, -1), cz - 0.55)]
    data = struct.pack("<i", 1) + struct.pack("<i", len(planes))
    data += b"".join(struct.pack("<4f", *n, d) for n, d in planes)
    return data + struct.pack("<i", 0)


SHARED_DIRT_BIKE_PARAMS = """// The dirt bikes' shared tuning: the two-wheel section, then the stunt block
MASS 1.0 FRICTION 1.5 HARDNESS 0.2
WIDTH 0.6 HEIGHT 1.1 LENGTH 1.4
AIRRESISTANCE 1.3 AIRGRAVSCALE 1.5

NLEANANGLEBINS 10
LEANANGLECURVE 0.05 0.15 0.44 0.64 0.85 0.95 1.0 1.0 1.0 1.0
LEANANGLEMAX 50 LEANANGLEVELMAX 110 LEANANGLEFRICTIONSCALE 0.3
NLEANRATEBINS 10
LEANRATECURVE 0.7 0.6 0.5 0.4 0.4 0.4 0.4 0.4 0.36 0.35
LEANRATEMAXTORQUE 2.5 LEANRATEDAMPING 7 LEANRATEVELMAX 110
NTURNFORCEBINS 10
TURNFORCECURVE 0.0 1.0 0.9 0.8 0.75 0.75 0.75 0.75 0.75 0.75
TURNFORCEMAX 18 TURNFORCEVELMAX 60 TURNDRAGFORCEMAX 5

ENGINETORQUEMAX 0.8 ENGINEMINREVS 2000 ENGINEMAXREVS 13000 ENGINEREVRATE 5 ENGINEFRICTION 0.1
NENGINEBINS 10
ENGINETORQUECURVE 0.0 0.3 0.45 0.55 0.66 0.8 0.92 1.0 0.7 0.0
NGEARS 6
GEARRATIOS 0 0 0  5.0 11000 0  4.1 11000 5000  3.3 11000 5000  2.6 11000 5000  2.0 11000 5000
GEARMULTIPLIER 10 GEARCHANGETIME 0.25

WHEEL 0 WHEELSTIFFNESS 220 WHEELDAMPING 16 WHEELSPINRATE 3 WHEELMINPOS -0.1 WHEELMAXPOS 0.15
  BRAKEFORCEMAX 26 BRAKEVELMAX 50
WHEEL 1 WHEELSTIFFNESS 220 WHEELDAMPING 16 WHEELSPINRATE 3 WHEELMINPOS -0.1 WHEELMAXPOS 0.15
  BRAKEFORCEMAX 15 BRAKEVELMAX 50
FRONTBRAKEBIAS 0.65
CRASHMAXCOLLISIONVEL 18 CRASHMAXSLIDEVEL 40 CRASHMAXANGVEL 3

SCB_BEGIN
  BIKETYPE 1
  LEANRATE 4 LEANFORCE 0.5
  INAIRSTEERVELSCALE 3 INAIRSTEERDAMPING 1 INAIRLEANSCALE 1.5 INAIRLEANDAMPING 0.5
  INAIRSTEERTWISTSCALE 1 INAIRSTEERTWISTTORQUE 1 INAIRSTEERTWISTDAMPING 0.5
  HALFPIPESTEERTORQUESCALE 1 HALFPIPEANGDAMPING 0.3 HALFPIPEPLANEFORCESCALE 20
  WHEELIEACCSCALE 1 WHEELIETORQUE0MPH 12 WHEELIETORQUE100MPH 6 WHEELIERETURNTORQUE 0.5 WHEELIEDAMPING 0.3
  ENDOTORQUE 2 ENDODAMPING 0.3
  NITROADDMULTIPLIER 0.5 NITROMAXREVS 16000 NITROMAXTORQUE 1.2 NITRODURATION 3
  PRELOAD0MPH 300 PRELOAD100MPH 400 PRELOADRATE 2 PRELOADHOLDTIME 1
  LANDINGSTABINAIRRATE 1 LANDINGSTABMAX 2 LANDINGSTABDECAYRATE 2
  FRONTWHEELLOCKPOINT 0.3 REARWHEELLOCKPOINT 0.3 YAWDAMPING 0.5
  POWERDOWNWOBBLETORQUE 5
  CRASHMAXDOWNDELTAV 7 CRASHMAXSIDEDELTAVWITHBODY 4 CRASHMAXSIDEDELTAV 5
  CRASHMAXBACKDELTAV 7 CRASHMAXFWDDELTAV 7
  CAMERASETTINGSNAME Dirt
SCB_END
"""

TEST_DIRT_BIKE_PARAMS = """// The demo dirt bike: its family and a few values of its own over the shared ones
BIKETYPE 1
MASS 1.1
ENGINETORQUEMAX 0.85 ENGINEMAXREVS 13500
NGEARS 6
GEARRATIOS 0 0 0  5.2 11500 0  4.2 11500 5000  3.4 11500 5000  2.7 11500 5000  2.1 11500 5000
NENGINEBINS 10
ENGINETORQUECURVE 0.0 0.32 0.46 0.57 0.68 0.82 0.94 1.0 0.72 0.0
CRASHMAXCOLLISIONVEL 18 CRASHMAXSLIDEVEL 42 CRASHMAXANGVEL 3.2

SCB_BEGIN
  BIKETYPE 1
  WHEELIETORQUE0MPH 13
  PRELOADRATE 2.5
  CRASHMAXDOWNDELTAV 7.5 CRASHMAXSIDEDELTAVWITHBODY 4 CRASHMAXSIDEDELTAV 5.5
  CRASHMAXBACKDELTAV 7.5 CRASHMAXFWDDELTAV 7.5
  CAMERASETTINGSNAME DirtBike
SCB_END
"""


# The crash drop's bike (--mission=DemoCrash): the demo dirt bike with crash
# limits below the 4.5 m/s per substep that the demo ground takes out of a
# hard landing, so that its landing is an impact crash and the bike breaks
# up. (The demo bike's own limits, 4 to 7.5, are never reached there: the
# wheels' contacts spread a stop over several substeps.)
CRASH_TEST_BIKE_PARAMS = TEST_DIRT_BIKE_PARAMS.replace(
    "  CRASHMAXDOWNDELTAV 7.5 CRASHMAXSIDEDELTAVWITHBODY 4 CRASHMAXSIDEDELTAV 5.5\n"
    "  CRASHMAXBACKDELTAV 7.5 CRASHMAXFWDDELTAV 7.5\n",
    "  CRASHMAXDOWNDELTAV 3 CRASHMAXSIDEDELTAVWITHBODY 3 CRASHMAXSIDEDELTAV 3\n"
    "  CRASHMAXBACKDELTAV 3 CRASHMAXFWDDELTAV 3\n", 1).replace(
    "// The demo dirt bike:", "// The crash drop's brittle dirt bike:", 1)
assert CRASH_TEST_BIKE_PARAMS.count("CRASHMAXDOWNDELTAV 3 ") == 1


# ---- The demo rider ---------------------------------------------------------
# Boxes for a rider seated on the demo dirt bike, in the bike body's space
# (the chassis centre at the origin, facing +z): boots on the pegs, legs,
# hips on the seat, a torso leaning to the handlebars, arms and a helmet.
def rider_model(suit=0xFF2050C0):
    skin, helmet, boot = 0xFFE0B090, 0xFFF0F0F0, 0xFF303030
    boxes = [
        ((-0.2, -0.25, -0.05), (-0.1, -0.15, 0.15), boot), ((0.1, -0.25, -0.05), (0.2, -0.15, 0.15), boot),
        ((-0.2, -0.15, -0.05), (-0.1, 0.15, 0.05), suit), ((0.1, -0.15, -0.05), (0.2, 0.15, 0.05), suit),
        ((-0.2, 0.15, -0.3), (0.2, 0.35, 0.05), suit),
        ((-0.18, 0.35, -0.3), (0.18, 0.8, -0.05), suit),
        ((-0.28, 0.55, -0.1), (-0.18, 0.65, 0.4), suit), ((0.18, 0.55, -0.1), (0.28, 0.65, 0.4), suit),
        ((-0.3, 0.45, 0.38), (-0.2, 0.55, 0.48), skin), ((0.2, 0.45, 0.38), (0.3, 0.55, 0.48), skin),
        ((-0.13, 0.8, -0.2), (0.13, 1.08, 0.08), helmet),
    ]
    triangles = []
    for lo, hi, colour in boxes:
        triangles += box_triangles(lo, hi, colour)
    return coloured_mesh(triangles)


def blob_shadow(half_width, half_length):
    down = (0.0, 1.0, 0.0)
    corners = [vertex((x, 0.0, z), down, (0.0, 0.0), (0.0, 0.0), 0x80000000) for x in (-half_width, half_width)
               for z in (-half_length, half_length)]
    bounds = (-half_width, 0.0, -half_length, half_width, 0.0, half_length)
    return rom([], [mesh(0, (NONE, NONE, NONE), [(0, 1, 2), (2, 1, 3)], [], [], corners)], bounds)


def voviv_model():
    """Voviv in boxes round the body's origin (the character's own space of
    the "voviv" skeleton): a round body, two feet, two arms and eyes."""
    fur, belly, foot, eye = 0xFFE08030, 0xFFF0D0A0, 0xFF603010, 0xFF101010
    boxes = [
        ((-0.3, -0.2, -0.25), (0.3, 0.35, 0.25), fur), ((-0.2, -0.15, 0.25), (0.2, 0.25, 0.3), belly),
        ((-0.25, -0.3, -0.1), (-0.08, -0.2, 0.2), foot), ((0.08, -0.3, -0.1), (0.25, -0.2, 0.2), foot),
        ((-0.42, 0.0, -0.05), (-0.3, 0.1, 0.05), fur), ((0.3, 0.0, -0.05), (0.42, 0.1, 0.05), fur),
        ((-0.15, 0.22, 0.25), (-0.05, 0.3, 0.28), eye), ((0.05, 0.22, 0.25), (0.15, 0.3, 0.28), eye),
    ]
    triangles = []
    for lo, hi, colour in boxes:
        triangles += box_triangles(lo, hi, colour)
    return coloured_mesh(triangles)


# The sixteen select-page riders' suit colours, by rider number 1 to 16.
SELECT_RIDER_COLOURS = [0xFF2050C0, 0xFFC03020, 0xFF30A040, 0xFFE0A020, 0xFF8040B0, 0xFF20A0A0, 0xFFE06010,
                        0xFF606060, 0xFFB0B0B0, 0xFF1060E0, 0xFFA02060, 0xFF70A020, 0xFF402010, 0xFFE0E040,
                        0xFF20C0E0, 0xFF900000]


def floor_disc(radius=1.2, sides=24):
    """A flat disc on y = 0, lit from above, darker at its rim."""
    up = (0.0, 1.0, 0.0)
    centre, rim = 0xFF6A5A48, 0xFF2A2018
    triangles = []
    for i in range(sides):
        a0, a1 = 2.0 * math.pi * i / sides, 2.0 * math.pi * (i + 1) / sides
        p0 = (radius * math.cos(a0), 0.0, radius * math.sin(a0))
        p1 = (radius * math.cos(a1), 0.0, radius * math.sin(a1))
        triangles.append(((0.0, 0.0, 0.0), p1, p0))
    verts, tris = [], []
    for a, b, c in triangles:
        base = len(verts)
        verts += [vertex(a, up, (0.0, 0.0), (0.0, 0.0), centre), vertex(b, up, (0.0, 0.0), (0.0, 0.0), rim),
                  vertex(c, up, (0.0, 0.0), (0.0, 0.0), rim)]
        tris.append((base, base + 1, base + 2))
    bounds = (-radius, 0.0, -radius, radius, 0.0, radius)
    return rom([], [mesh(MESH_DOUBLE_SIDED, (NONE, NONE, NONE), tris, [], [], verts)], bounds)


def select_rider_files():
    # One folder with the other characters (names are found without regard
    # to case, and the first folder that matches is the one searched), and
    # seated as the demo rider is: the figure picked is the one that rides.
    out = [("Characters/zorvexs/rider%d/rider%d.rom" % (n, n), rider_model(colour))
           for n, colour in enumerate(SELECT_RIDER_COLOURS, 1)]
    return out + [("gui/floor.rom", floor_disc())]


# ---- The pedestrians ---------------------------------------------------------
# A man and a woman standing on the origin and facing +z (the space of the
# "pedestrian" skeleton): shoes, legs, hips, a torso, arms and a head; the
# woman in a skirt and with longer hair.
def pedestrian_model(woman):
    skin, shoe = 0xFFD8A880, 0xFF282828
    top, legs, hair = (0xFFC03060, 0xFF303870, 0xFF603018) if woman else (0xFF3C7040, 0xFF404048, 0xFF302010)
    boxes = [
        ((-0.17, 0.0, -0.06), (-0.05, 0.08, 0.14), shoe), ((0.05, 0.0, -0.06), (0.17, 0.08, 0.14), shoe),
        ((-0.16, 0.08, -0.06), (-0.04, 0.85, 0.06), legs), ((0.04, 0.08, -0.06), (0.16, 0.85, 0.06), legs),
        ((-0.2, 0.85, -0.1), (0.2, 1.45, 0.1), top),
        ((-0.3, 0.8, -0.05), (-0.2, 1.42, 0.05), top), ((0.2, 0.8, -0.05), (0.3, 1.42, 0.05), top),
        ((-0.1, 1.45, -0.1), (0.1, 1.7, 0.1), skin),
        ((-0.11, 1.62, -0.12), (0.11, 1.74, 0.06), hair),
    ]
    if woman:
        boxes += [((-0.22, 0.55, -0.12), (0.22, 0.9, 0.12), legs), ((-0.11, 1.35, -0.13), (0.11, 1.62, -0.08), hair)]
    triangles = []
    for lo, hi, colour in boxes:
        triangles += box_triangles(lo, hi, colour)
    return coloured_mesh(triangles)


def pedestrian_files():
    return [("Characters/Pedestrians/Man/Man.rom", pedestrian_model(False)),
            ("Characters/Pedestrians/Woman/Woman.rom", pedestrian_model(True))]


def rider_files():
    # "Rider" is the character the bonus games name for their riders.
    return [("Characters/Riders/DemoRider/DemoRider.rom", rider_model()), ("Characters/Rider/Rider.rom", rider_model()),
            ("Characters/Shadow/rider_shadow.shm", blob_shadow(0.3, 0.4)),
            ("Characters/Shadow/voviv_shadow.shm", blob_shadow(0.4, 0.4)),
            ("Characters/Voviv/Voviv.rom", voviv_model())]


def bike_files(folder="vehicles/bikes/TestDirtBike/", params=None):
    params = TEST_DIRT_BIKE_PARAMS if params is None else params
    out = [(folder + name, data) for name, data in bike_models().items()]
    out += [(folder + "bike.pts", bike_points()), (folder + "Bike.hsc", bike_hull()),
            (folder + "bike.params", params.encode("ascii")),
            (folder + "resources.lua", b"-- The demo dirt bike needs no resources of its own.\n")]
    if folder.endswith("TestDirtBike/"):
        out.append(("vehicles/bikes/SharedDirtBike/bike.params", SHARED_DIRT_BIKE_PARAMS.encode("ascii")))
    return out


# ---- The demo ATV and trike --------------------------------------------------
# Points in the vehicle's model space (ground under the middle at the origin,
# facing +z); the chassis centre's negation is the chassis offset.
ATV_POINTS = {
    "ChassisCentre": (0.0, 0.55, 0.0),
    "ExhaustCentre": (0.22, 0.55, -0.6),
    "ExhaustPivot": (0.22, 0.55, -0.4),
    "ExhaustOnSmokeCentre1": (0.22, 0.57, -0.85),
    "ExhaustOnSmokeCentre2": (-0.22, 0.57, -0.85),
    "HandlebarsCentre": (0.0, 0.95, 0.45),
    "FLSuspCentre": (-0.25, 0.35, 0.7),
    "FRSuspCentre": (0.25, 0.35, 0.7),
    "RSuspCentre": (0.0, 0.4, -0.3),
    "RShockPivot": (0.0, 0.62, -0.3),
    "flwheelcentre": (-0.5, 0.3, 0.7),
    "frwheelcentre": (0.5, 0.3, 0.7),
    "rlwheelcentre": (-0.5, 0.3, -0.7),
    "rrwheelcentre": (0.5, 0.3, -0.7),
}
QUAD_WHEEL_RADIUS = 0.3
QUAD_WHEEL_WIDTH = 0.25

# Real tuning: mass 2 on four 0.3 wheels 1.4 apart, five forward gears and
# reverse, crash limits that a hard landing reaches but a stand does not.
SHARED_ATV_PARAMS = """// The ATVs' shared tuning: the ATV block, then the four-wheel section
ATV_BEGIN
  INAIRSTEERVELSCALE 2  INAIRLEANSCALE 2  INAIRSTEERTWISTTORQUE 1  INAIRSTEERTWISTDAMPING 0.5
  HALFPIPESTEERTORQUESCALE 1  HALFPIPEANGDAMPING 0.5  HALFPIPEPLANEFORCESCALE 40
  LEANRATE 4  LEANFORCE 1
  WHEELIEACCSCALE 2  WHEELIETORQUE0MPH 6  WHEELIETORQUE100MPH 4
  WHEELIERETURNTORQUE 1  WHEELIEDAMPING 0.5  ENDOTORQUE 0.05  ENDODAMPING 0.5
  BICYCLETORQUE 0.2  BICYCLEDAMPING 0.3  BICYCLEANGLE 30  BICYCLEWOBBLERATE 0.5
  PRELOAD0MPH 600  PRELOAD100MPH 800  PRELOADRATE 2  PRELOADHOLDTIME 1
  LANDINGSTABINAIRRATE 1  LANDINGSTABMAX 2  LANDINGSTABDECAYRATE 1  WHEELIELANDFACTOR 0.5
  FRONTWHEELLOCKPOINT 0.5  REARWHEELLOCKPOINT 0.5
  HANDBRAKEREARDRAGFORCESCALE 0.5  HANDBRAKEINVERSETURNTORQUESCALE 0.5
  POWERSLIDETURNINGTORQUESCALE 2  POWERSLIDERECOVERTORQUESCALE 0.1  POWERSLIDEANGDAMPING 0.5
  POWERSLIDESIDEFORCESCALE 0.6  POWERSLIDEWHEELSPINSCALE 0.5  POWERSLIDEDRIVEFORCESCALE 2
  POWERSLIDEKICKTORQUE 3
  NITROMAXREVS 10000  NITROMAXTORQUE 0.25  NITRODURATION 2  NITROCOOLTIME 1
  CRASHMAXDOWNDELTAV 5  CRASHMAXSIDEDELTAVWITHBODY 4  CRASHMAXSIDEDELTAV 6
  CRASHMAXBACKDELTAV 8  CRASHMAXFWDDELTAV 8
  CRASHWHEELIEANGLE 60  CRASHENDOANGLE 60  CRASHTILTANGLE 50
  CAMERASETTINGSNAME Quad
ATV_END

MASS 2  FRICTION 1  HARDNESS 0.1  RESISTANCE 0 0 0  ANGRESISTANCE 0.5 0.5 0.5
WIDTH 1.2  HEIGHT 1  LENGTH 2
ENGINETORQUEMAX 0.15  ENGINEMINREVS 1500  ENGINEMAXREVS 9000  ENGINEFRICTION 0.02
NENGINEBINS 10  ENGINETORQUECURVE 0.5 0.7 0.85 0.95 1 1 0.98 0.95 0.9 0.8
ENGINEREVRATENORMAL 8  ENGINEREVRATEREVVING 4
NGEARS 6
GEARRATIOS -3.5 8000 3000  3.5 8000 3000  2.3 8000 4000  1.6 8000 4500  1.2 8000 5000  1 8000 5500
GEARMULTIPLIER 30  GEARCHANGETIME 0.2  GEARWAITTIME 0.3
BRAKEFORCEMAX 24  BRAKEVELMAX 60  NBRAKEBINS 3  BRAKECURVE 1 1 1
HANDBRAKEFORCEMAX 0.8  WHEELLOCKUNDERBRAKINGTIME 0.5
MAXSTEERANGLE 30  WHEELBASE 0.7  STEERDRAGSCALE 0.1
CORNERINGFORCEMAX 20 8  SIDEFORCEMAX 60 20  ANGDAMPINGMAX 4 1
STEERRATE 4 4  STEERRETURNRATE 6 6
ACCRATE 4  ACCRETURNRATE 8  SLIDERATE 4  SLIDERETURNRATE 8  BRAKERATE 6  BRAKERETURNRATE 8
DONUTSPEED 10  MAXTURBOTIME 0.5  MINTURBOREVSCALE 0.6  MAXTURBOREVSCALE 0.85  DRIVEFORCETURBOSCALE 1.5
FORCEPOINT -0.2  AIRGRAVITYSCALE 1  AIRRESISTANCE 1  MAXBUMPVEL 10
NWHEELS 4
WHEEL 0  WHEELOFFSET -0.5 -0.25 0.7
WHEEL 1  WHEELOFFSET 0.5 -0.25 0.7
WHEEL 2  WHEELOFFSET -0.5 -0.25 -0.7
WHEEL 3  WHEELOFFSET 0.5 -0.25 -0.7
WHEEL 0 WHEELAXIS 0 1 0 WHEELRADIUS 0.3 WHEELMASS 0.1 WHEELMINPOS -0.25 WHEELMAXPOS 0.25
  WHEELMAXVEL 8 WHEELSTIFFNESS 150 WHEELDAMPING 6 WHEELSPINRATE 4 WHEELSPINDECREASERATE 2
WHEEL 1 WHEELAXIS 0 1 0 WHEELRADIUS 0.3 WHEELMASS 0.1 WHEELMINPOS -0.25 WHEELMAXPOS 0.25
  WHEELMAXVEL 8 WHEELSTIFFNESS 150 WHEELDAMPING 6 WHEELSPINRATE 4 WHEELSPINDECREASERATE 2
WHEEL 2 WHEELAXIS 0 1 0 WHEELRADIUS 0.3 WHEELMASS 0.1 WHEELMINPOS -0.25 WHEELMAXPOS 0.25
  WHEELMAXVEL 8 WHEELSTIFFNESS 150 WHEELDAMPING 6 WHEELSPINRATE 4 WHEELSPINDECREASERATE 2
WHEEL 3 WHEELAXIS 0 1 0 WHEELRADIUS 0.3 WHEELMASS 0.1 WHEELMINPOS -0.25 WHEELMAXPOS 0.25
  WHEELMAXVEL 8 WHEELSTIFFNESS 150 WHEELDAMPING 6 WHEELSPINRATE 4 WHEELSPINDECREASERATE 2
NCOLLSPHERES 3
COLLSPHERE 0 0.1 0.6 0.4  0 0.1 -0.6 0.4  0 0.35 0 0.4
END
"""

QX_ATV_PARAMS = """// The demo ATV: a little more torque and its own camera over the shared tuning
ATV_BEGIN
  CAMERASETTINGSNAME QuadDemo
ATV_END
ENGINETORQUEMAX 0.16
END
"""


def quad_models(points, names):
    """The body, exhaust and suspension parts of the demo ATV, each round its
    own centre point."""
    p = points
    green, grey, dark, chrome, yellow = 0xFF30A040, 0xFF606060, 0xFF202020, 0xFFC0C0C8, 0xFFE0C020
    body = box_triangles((-0.3, -0.15, -0.6), (0.3, 0.15, 0.6), green)
    body += box_triangles((-0.18, 0.15, -0.45), (0.18, 0.25, 0.05), dark)  # the seat
    body += box_triangles((-0.45, 0.05, 0.45), (0.45, 0.12, 0.95), green)  # front rack
    body += box_triangles((-0.45, 0.05, -0.95), (0.45, 0.12, -0.45), green)  # rear rack
    return {
        names[0]: coloured_mesh(body),
        names[1]: coloured_mesh(tube_triangles((0.0, 0.0, 0.2), (0.0, 0.02, -0.25), 0.05, chrome)),
        names[2]: coloured_mesh(tube_triangles((-0.35, 0.0, 0.0), (0.35, 0.0, 0.0), 0.025, grey) +
                                tube_triangles((0.0, -0.3, -0.05), (0.0, 0.0, 0.0), 0.03, grey)),
        names[3]: coloured_mesh(tube_triangles((0.25, 0.0, 0.0), (-0.2, -0.05, 0.0), 0.03, grey)),
        names[4]: coloured_mesh(tube_triangles((-0.25, 0.0, 0.0), (0.2, -0.05, 0.0), 0.03, grey)),
        names[5]: coloured_mesh(tube_triangles((0.0, 0.0, 0.0), (0.0, -0.1, -0.4), 0.04, grey)),
        names[6]: coloured_mesh(tube_triangles((0.0, 0.0, 0.0), (0.0, -0.25, -0.05), 0.035, yellow)),
    }


def box_hull(centre, half):
    """One group of six planes (n . p + d = 0, normals outwards) round a box
    about the centre point, and no spheres."""
    cx, cy, cz = centre
    hx, hy, hz = half
    planes = [((1, 0, 0), -(cx + hx)), ((-1, 0, 0), cx - hx), ((0, 1, 0), -(cy + hy)),
              ((0, -1, 0), cy - hy), ((0, 0, 1), -(cz + hz)), ((0, 0, -1), cz - hz)]
    data = struct.pack("<i", 1) + struct.pack("<i", len(planes))
    data += b"".join(struct.pack("<4f", *n, d) for n, d in planes)
    return data + struct.pack("<i", 0)


def atv_files():
    folder = "vehicles/ATVs/QX_ATV_1/"
    names = ["Body.rom", "Exhaust.rom", "Handlebars.rom", "FLWishbone.rom", "FRWishbone.rom", "RearTrailArm.rom",
             "RearShock.rom"]
    models = quad_models(ATV_POINTS, names)
    models["wheel_front_left.rom"] = wheel_model(0xFF202020, 0xFFE0E0E0, QUAD_WHEEL_RADIUS, QUAD_WHEEL_WIDTH)
    models["wheel_rear_left.rom"] = wheel_model(0xFF202020, 0xFFF0C040, QUAD_WHEEL_RADIUS, QUAD_WHEEL_WIDTH)
    out = [(folder + name, data) for name, data in models.items()]
    out += [(folder + "ATV.pts", bike_points(ATV_POINTS)),
            (folder + "ATV.hsc", box_hull(ATV_POINTS["ChassisCentre"], (0.32, 0.2, 0.62))),
            (folder + "ATV.params", QX_ATV_PARAMS.encode("ascii")),
            (folder + "resources.lua", b"-- The demo ATV needs no resources of its own.\n"),
            ("vehicles/ATVs/shared/ATV.params", SHARED_ATV_PARAMS.encode("ascii"))]
    return out


TRIKE_POINTS = {
    "ChassisCentre": (0.0, 0.55, 0.0),
    "ExhaustCentre": (0.3, 0.5, -0.6),
    "ExhaustPivot": (0.3, 0.5, -0.4),
    "lexhaustsmokecentre": (-0.3, 0.52, -0.85),
    "rexhaustsmokecentre": (0.3, 0.52, -0.85),
    "handlebarscentre": (0.0, 1.0, 0.55),
    "handlebarend": (0.3, 1.0, 0.55),
    "forkscentre": (0.0, 0.65, 0.7),
    "ForksPivot": (0.0, 0.95, 0.6),
    "rlsuspcentre": (-0.3, 0.35, -0.6),
    "rrsuspcentre": (0.3, 0.35, -0.6),
    "rlshockpivot": (-0.3, 0.6, -0.6),
    "rrshockpivot": (0.3, 0.6, -0.6),
    "fwheelcentre": (0.0, 0.3, 0.8),
    "rlwheelcentre": (-0.6, 0.3, -0.6),
    "rrwheelcentre": (0.6, 0.3, -0.6),
}

QX_TRIKE_PARAMS = """// The demo trike: one steered front wheel, two driven rear wheels
TRIKE_BEGIN
  INAIRSTEERVELSCALE 2  INAIRLEANSCALE 2  LEANRATE 4  LEANFORCE 1
  WHEELIERETURNTORQUE 1  WHEELIEDAMPING 0.5
  FRONTWHEELLOCKPOINT 0.5  REARWHEELLOCKPOINT 0.5
  LANDINGSTABINAIRRATE 1  LANDINGSTABMAX 2  LANDINGSTABDECAYRATE 1
  NITROMAXREVS 10000  NITROMAXTORQUE 0.25  NITRODURATION 2  NITROCOOLTIME 1
  CRASHMAXDOWNDELTAV 5  CRASHMAXSIDEDELTAVWITHBODY 4  CRASHMAXSIDEDELTAV 6
  CRASHMAXBACKDELTAV 8  CRASHMAXFWDDELTAV 8
  CRASHWHEELIEANGLE 60  CRASHENDOANGLE 60  CRASHTILTANGLE 50
  CAMERASETTINGSNAME Trike
TRIKE_END

MASS 2  FRICTION 1  HARDNESS 0.1  ANGRESISTANCE 0.5 0.5 0.5
WIDTH 1.2  HEIGHT 1  LENGTH 2
ENGINETORQUEMAX 0.15  ENGINEMINREVS 1500  ENGINEMAXREVS 9000
NENGINEBINS 6  ENGINETORQUECURVE 0.6 0.85 1 1 0.95 0.85
NGEARS 4  GEARRATIOS -3.5 8000 3000  3.5 8000 3000  2.3 8000 4000  1.6 8000 4500  GEARMULTIPLIER 30
MAXSTEERANGLE 30  WHEELBASE 0.7  FORCEPOINT -0.2
BRAKEFORCEMAX 24  BRAKEVELMAX 60  NBRAKEBINS 3  BRAKECURVE 1 1 1
NWHEELS 3
WHEEL 0 WHEELOFFSET 0 -0.25 0.8
WHEEL 1 WHEELOFFSET -0.6 -0.25 -0.6
WHEEL 2 WHEELOFFSET 0.6 -0.25 -0.6
WHEEL 0 WHEELRADIUS 0.3 WHEELMINPOS -0.25 WHEELMAXPOS 0.25 WHEELSTIFFNESS 150 WHEELDAMPING 6
WHEEL 1 WHEELRADIUS 0.3 WHEELMINPOS -0.25 WHEELMAXPOS 0.25 WHEELSTIFFNESS 150 WHEELDAMPING 6
WHEEL 2 WHEELRADIUS 0.3 WHEELMINPOS -0.25 WHEELMAXPOS 0.25 WHEELSTIFFNESS 150 WHEELDAMPING 6
NCOLLSPHERES 2
COLLSPHERE 0 0.1 0.5 0.4  0 0.1 -0.5 0.4
END
"""


def trike_files():
    folder = "vehicles/Trikes/QX_Trike_1/"
    red, grey, dark, chrome, yellow = 0xFFC02030, 0xFF606060, 0xFF202020, 0xFFC0C0C8, 0xFFE0C020
    body = box_triangles((-0.2, -0.15, -0.5), (0.2, 0.15, 0.6), red)
    body += box_triangles((-0.45, -0.05, -0.75), (0.45, 0.1, -0.35), red)  # the rear deck
    body += box_triangles((-0.16, 0.15, -0.4), (0.16, 0.25, 0.1), dark)  # the seat
    models = {
        "body.rom": coloured_mesh(body),
        "exhaust.rom": coloured_mesh(tube_triangles((0.0, 0.0, 0.2), (0.0, 0.02, -0.25), 0.05, chrome)),
        "handlebars.rom": coloured_mesh(tube_triangles((-0.35, 0.0, 0.0), (0.35, 0.0, 0.0), 0.025, grey)),
        "frontforks.rom": coloured_mesh(tube_triangles((0.08, 0.3, -0.1), (0.08, -0.35, 0.1), 0.025, chrome) +
                                        tube_triangles((-0.08, 0.3, -0.1), (-0.08, -0.35, 0.1), 0.025, chrome)),
        "leftrearwishbone.rom": coloured_mesh(tube_triangles((0.3, 0.0, 0.0), (-0.2, -0.05, 0.0), 0.03, grey)),
        "rightrearwishbone.rom": coloured_mesh(tube_triangles((-0.3, 0.0, 0.0), (0.2, -0.05, 0.0), 0.03, grey)),
        "leftrearshock.rom": coloured_mesh(tube_triangles((0.0, 0.0, 0.0), (-0.05, -0.25, 0.0), 0.035, yellow)),
        "rightrearshock.rom": coloured_mesh(tube_triangles((0.0, 0.0, 0.0), (0.05, -0.25, 0.0), 0.035, yellow)),
        "fwheel.rom": wheel_model(dark, 0xFFE0E0E0, QUAD_WHEEL_RADIUS, 0.15),
        "rwheel.rom": wheel_model(dark, 0xFFF0C040, QUAD_WHEEL_RADIUS, QUAD_WHEEL_WIDTH),
    }
    out = [(folder + name, data) for name, data in models.items()]
    out += [(folder + "body.pts", bike_points(TRIKE_POINTS)),
            (folder + "body.hsc", box_hull(TRIKE_POINTS["ChassisCentre"], (0.22, 0.2, 0.62))),
            (folder + "Trike.params", QX_TRIKE_PARAMS.encode("ascii")),
            (folder + "resources.lua", b"-- The demo trike needs no resources of its own.\n"),
            ("vehicles/Trikes/shared/Tire_Rim.bog", bog(8, 8, lambda x, y: 0xFF303030 if (x + y) % 4 else 0xFFA0A0A0))]
    return out


CAR_POINTS = {
    "chassiscentre": (0.0, 0.6, 0.0),
    "FLWheelcentre": (-0.55, 0.3, 0.75),
    "FRWheelcentre": (0.55, 0.3, 0.75),
    "RLWheelcentre": (-0.55, 0.3, -0.75),
    "RRWheelcentre": (0.55, 0.3, -0.75),
    "Handlebarcentre1": (-0.25, 0.95, 0.3),
    "Handlebarcentre2": (-0.25, 0.75, 0.45),
    "exhaustcentre": (0.3, 0.3, -1.0),
    "exhaustsmokecentre01": (0.3, 0.3, -1.15),
    "exhaustsmokecentre02": (-0.3, 0.3, -1.15),
}

# Real tuning: a light car on four 0.3 wheels, four forward gears and
# reverse, crash limits that a roll reaches but a kerb does not. The springs
# are soft: at twice this stiffness the wheels hop off the ground under the
# body's mass and the car stands still on the throttle.
MINI_CAR_PARAMS = """// The demo mini car
BONUSCAR_BEGIN
  INAIRSTEERVELSCALE 1  INAIRLEANSCALE 1  LEANRATE 2  LEANFORCE 0.5
  WHEELIERETURNTORQUE 1  WHEELIEDAMPING 0.5
  FRONTWHEELLOCKPOINT 0.5  REARWHEELLOCKPOINT 0.5
  LANDINGSTABINAIRRATE 1  LANDINGSTABMAX 2  LANDINGSTABDECAYRATE 1
  NITROMAXREVS 9000  NITROMAXTORQUE 0.2  NITRODURATION 2  NITROCOOLTIME 1
  CRASHMAXDOWNDELTAV 6  CRASHMAXSIDEDELTAVWITHBODY 5  CRASHMAXSIDEDELTAV 7
  CRASHMAXBACKDELTAV 9  CRASHMAXFWDDELTAV 9
  CRASHWHEELIEANGLE 70  CRASHENDOANGLE 70  CRASHTILTANGLE 60
  CAMERASETTINGSNAME MiniCar
BONUSCAR_END

MASS 2.5  FRICTION 1  HARDNESS 0.1  ANGRESISTANCE 0.5 0.5 0.5
WIDTH 1.3  HEIGHT 1.2  LENGTH 2.3
ENGINETORQUEMAX 0.17  ENGINEMINREVS 1200  ENGINEMAXREVS 7000
NENGINEBINS 6  ENGINETORQUECURVE 0.6 0.85 1 1 0.95 0.85
NGEARS 5  GEARRATIOS -3.5 7000 2500  3.5 7000 2500  2.3 7000 3500  1.6 7000 4000  1.2 7000 4500
GEARMULTIPLIER 30
MAXSTEERANGLE 30  WHEELBASE 0.75  FORCEPOINT -0.2
BRAKEFORCEMAX 24  BRAKEVELMAX 60  NBRAKEBINS 3  BRAKECURVE 1 1 1
NWHEELS 4
WHEEL 0 WHEELOFFSET -0.55 -0.3 0.75
WHEEL 1 WHEELOFFSET 0.55 -0.3 0.75
WHEEL 2 WHEELOFFSET -0.55 -0.3 -0.75
WHEEL 3 WHEELOFFSET 0.55 -0.3 -0.75
WHEEL 0 WHEELAXIS 0 1 0 WHEELRADIUS 0.3 WHEELMINPOS -0.2 WHEELMAXPOS 0.2 WHEELSTIFFNESS 80 WHEELDAMPING 10
WHEEL 1 WHEELAXIS 0 1 0 WHEELRADIUS 0.3 WHEELMINPOS -0.2 WHEELMAXPOS 0.2 WHEELSTIFFNESS 80 WHEELDAMPING 10
WHEEL 2 WHEELAXIS 0 1 0 WHEELRADIUS 0.3 WHEELMINPOS -0.2 WHEELMAXPOS 0.2 WHEELSTIFFNESS 80 WHEELDAMPING 10
WHEEL 3 WHEELAXIS 0 1 0 WHEELRADIUS 0.3 WHEELMINPOS -0.2 WHEELMAXPOS 0.2 WHEELSTIFFNESS 80 WHEELDAMPING 10
NCOLLSPHERES 2
COLLSPHERE 0 0.1 0.6 0.45  0 0.1 -0.6 0.45
END
"""


def car_files():
    folder = "vehicles/Cars/Mini_Car/"
    blue, dark, chrome, glass = 0xFF2040C0, 0xFF202020, 0xFFC0C0C8, 0xFF90B0D0
    body = box_triangles((-0.55, -0.25, -1.0), (0.55, 0.15, 1.0), blue)
    body += box_triangles((-0.5, 0.15, -0.6), (0.5, 0.55, 0.35), glass)  # the cabin
    models = {
        "Body.rom": coloured_mesh(body),
        "Exhaust.rom": coloured_mesh(tube_triangles((0.0, 0.0, 0.1), (0.0, 0.0, -0.15), 0.04, chrome)),
        "SteeringWheel.rom": coloured_mesh(tube_triangles((-0.15, 0.0, 0.0), (0.15, 0.0, 0.0), 0.02, dark) +
                                           tube_triangles((0.0, -0.15, 0.0), (0.0, 0.15, 0.0), 0.02, dark)),
        "wheel_front_left.rom": wheel_model(dark, 0xFFE0E0E0, QUAD_WHEEL_RADIUS, QUAD_WHEEL_WIDTH),
        "wheel_rear_left.rom": wheel_model(dark, 0xFFE0E0E0, QUAD_WHEEL_RADIUS, QUAD_WHEEL_WIDTH),
    }
    out = [(folder + name, data) for name, data in models.items()]
    out += [(folder + "Body.pts", bike_points(CAR_POINTS)),
            (folder + "Body.hsc", box_hull(CAR_POINTS["chassiscentre"], (0.57, 0.3, 1.02))),
            (folder + "Car.params", MINI_CAR_PARAMS.encode("ascii")),
            (folder + "resources.lua", b"-- The demo car needs no resources of its own.\n")]
    return out


GOLF_KART_POINTS = {
    "chassiscentre": (0.0, 0.55, 0.0),
    "FLWheelcentre": (-0.55, 0.25, 0.8),
    "FRWheelcentre": (0.55, 0.25, 0.8),
    "RLWheelcentre": (-0.55, 0.25, -0.8),
    "RRWheelcentre": (0.55, 0.25, -0.8),
    "Handlebarcentre1": (-0.25, 1.0, 0.4),
    "Handlebarcentre2": (-0.25, 0.8, 0.55),
    "exhaustcentre": (0.35, 0.25, -1.0),
    "exhaustsmokecentre01": (0.35, 0.25, -1.12),
    "exhaustsmokecentre02": (-0.35, 0.25, -1.12),
}

# A slow, soft electric-cart tuning: low top speed, gentle steering, springs
# as soft as the mini car's (stiffer ones leave it hopping in place).
GOLF_KART_PARAMS = """// The demo golf kart
BONUSCAR_BEGIN
  INAIRSTEERVELSCALE 1  INAIRLEANSCALE 1  LEANRATE 2  LEANFORCE 0.4
  WHEELIERETURNTORQUE 1  WHEELIEDAMPING 0.5
  FRONTWHEELLOCKPOINT 0.5  REARWHEELLOCKPOINT 0.5
  LANDINGSTABINAIRRATE 1  LANDINGSTABMAX 2  LANDINGSTABDECAYRATE 1
  NITROMAXREVS 6000  NITROMAXTORQUE 0.12  NITRODURATION 2  NITROCOOLTIME 1
  CRASHMAXDOWNDELTAV 6  CRASHMAXSIDEDELTAVWITHBODY 5  CRASHMAXSIDEDELTAV 7
  CRASHMAXBACKDELTAV 9  CRASHMAXFWDDELTAV 9
  CRASHWHEELIEANGLE 70  CRASHENDOANGLE 70  CRASHTILTANGLE 60
  CAMERASETTINGSNAME GolfKart
BONUSCAR_END

MASS 2.2  FRICTION 1  HARDNESS 0.1  ANGRESISTANCE 0.5 0.5 0.5
WIDTH 1.3  HEIGHT 1.8  LENGTH 2.4
ENGINETORQUEMAX 0.12  ENGINEMINREVS 1000  ENGINEMAXREVS 5000
NENGINEBINS 6  ENGINETORQUECURVE 1 1 0.95 0.9 0.8 0.7
NGEARS 3  GEARRATIOS -3.5 5000 2000  3.5 5000 2000  2.5 5000 3000
GEARMULTIPLIER 30
MAXSTEERANGLE 28  WHEELBASE 0.8  FORCEPOINT -0.2
BRAKEFORCEMAX 20  BRAKEVELMAX 50  NBRAKEBINS 3  BRAKECURVE 1 1 1
NWHEELS 4
WHEEL 0 WHEELOFFSET -0.55 -0.3 0.8
WHEEL 1 WHEELOFFSET 0.55 -0.3 0.8
WHEEL 2 WHEELOFFSET -0.55 -0.3 -0.8
WHEEL 3 WHEELOFFSET 0.55 -0.3 -0.8
WHEEL 0 WHEELAXIS 0 1 0 WHEELRADIUS 0.25 WHEELMINPOS -0.2 WHEELMAXPOS 0.2 WHEELSTIFFNESS 75 WHEELDAMPING 10
WHEEL 1 WHEELAXIS 0 1 0 WHEELRADIUS 0.25 WHEELMINPOS -0.2 WHEELMAXPOS 0.2 WHEELSTIFFNESS 75 WHEELDAMPING 10
WHEEL 2 WHEELAXIS 0 1 0 WHEELRADIUS 0.25 WHEELMINPOS -0.2 WHEELMAXPOS 0.2 WHEELSTIFFNESS 75 WHEELDAMPING 10
WHEEL 3 WHEELAXIS 0 1 0 WHEELRADIUS 0.25 WHEELMINPOS -0.2 WHEELMAXPOS 0.2 WHEELSTIFFNESS 75 WHEELDAMPING 10
NCOLLSPHERES 2
COLLSPHERE 0 0.1 0.6 0.45  0 0.1 -0.6 0.45
END
"""


def golf_kart_files():
    """The demo golf kart: an open white cart with a roof on four posts."""
    folder = "vehicles/Cars/Golf_Kart/"
    white, dark, chrome, green = 0xFFE8E8E0, 0xFF202020, 0xFFC0C0C8, 0xFF208040
    body = box_triangles((-0.55, -0.2, -1.05), (0.55, 0.1, 1.05), white)
    body += box_triangles((-0.5, 0.1, -0.75), (0.5, 0.35, -0.2), green)  # the bench
    body += box_triangles((-0.55, 1.05, -0.9), (0.55, 1.12, 0.75), white)  # the roof
    for x in (-0.5, 0.5):
        for z in (-0.85, 0.7):
            body += tube_triangles((x, 0.1, z), (x, 1.05, z), 0.025, chrome)
    models = {
        "Body.rom": coloured_mesh(body),
        "Exhaust.rom": coloured_mesh(tube_triangles((0.0, 0.0, 0.08), (0.0, 0.0, -0.1), 0.03, chrome)),
        "SteeringWheel.rom": coloured_mesh(tube_triangles((-0.14, 0.0, 0.0), (0.14, 0.0, 0.0), 0.02, dark) +
                                           tube_triangles((0.0, -0.14, 0.0), (0.0, 0.14, 0.0), 0.02, dark)),
        "wheel_front_left.rom": wheel_model(dark, 0xFFD0D0D0, 0.25, 0.2),
        "wheel_rear_left.rom": wheel_model(dark, 0xFFD0D0D0, 0.25, 0.2),
    }
    out = [(folder + name, data) for name, data in models.items()]
    out += [(folder + "Body.pts", bike_points(GOLF_KART_POINTS)),
            (folder + "Body.hsc", box_hull(GOLF_KART_POINTS["chassiscentre"], (0.57, 0.3, 1.07))),
            (folder + "Car.params", GOLF_KART_PARAMS.encode("ascii")),
            (folder + "resources.lua", b"-- The demo golf kart needs no resources of its own.\n")]
    return out



VOVIV_TRUCK_POINTS = {
    "chassiscentre": (0.0, 0.8, 0.0),
    "FLWheelcentre": (-0.75, 0.4, 1.05),
    "FRWheelcentre": (0.75, 0.4, 1.05),
    "RLWheelcentre": (-0.75, 0.4, -1.05),
    "RRWheelcentre": (0.75, 0.4, -1.05),
    "Handlebarcentre1": (-0.3, 1.3, 0.6),
    "Handlebarcentre2": (-0.3, 1.05, 0.75),
    "exhaustcentre": (0.45, 0.4, -1.45),
    "exhaustsmokecentre01": (0.45, 0.4, -1.6),
    "exhaustsmokecentre02": (-0.45, 0.4, -1.6),
}

# A heavy, slow pick-up for a heavy driver: big wheels on soft springs (stiff
# ones under this mass keep the wheels hopping off the ground), low gears,
# plenty of torque and a long wheelbase that keeps it on its wheels.
VOVIV_TRUCK_PARAMS = """// Voviv's truck
BONUSCAR_BEGIN
  INAIRSTEERVELSCALE 1  INAIRLEANSCALE 1  LEANRATE 1.5  LEANFORCE 0.4
  WHEELIERETURNTORQUE 1  WHEELIEDAMPING 0.5
  FRONTWHEELLOCKPOINT 0.5  REARWHEELLOCKPOINT 0.5
  LANDINGSTABINAIRRATE 1  LANDINGSTABMAX 2  LANDINGSTABDECAYRATE 1
  NITROMAXREVS 7000  NITROMAXTORQUE 0.25  NITRODURATION 2  NITROCOOLTIME 1
  CRASHMAXDOWNDELTAV 7  CRASHMAXSIDEDELTAVWITHBODY 6  CRASHMAXSIDEDELTAV 8
  CRASHMAXBACKDELTAV 10  CRASHMAXFWDDELTAV 10
  CRASHWHEELIEANGLE 70  CRASHENDOANGLE 70  CRASHTILTANGLE 60
  CAMERASETTINGSNAME VovivTruck
BONUSCAR_END

MASS 3.5  FRICTION 1  HARDNESS 0.1  ANGRESISTANCE 0.6 0.6 0.6
WIDTH 1.7  HEIGHT 1.6  LENGTH 3.0
ENGINETORQUEMAX 0.24  ENGINEMINREVS 900  ENGINEMAXREVS 5500
NENGINEBINS 6  ENGINETORQUECURVE 0.8 1 1 0.95 0.85 0.75
NGEARS 4  GEARRATIOS -3.8 5500 2000  3.8 5500 2000  2.5 5500 3000  1.7 5500 3500
GEARMULTIPLIER 30
MAXSTEERANGLE 28  WHEELBASE 1.05  FORCEPOINT -0.25
BRAKEFORCEMAX 30  BRAKEVELMAX 60  NBRAKEBINS 3  BRAKECURVE 1 1 1
NWHEELS 4
WHEEL 0 WHEELOFFSET -0.75 -0.4 1.05
WHEEL 1 WHEELOFFSET 0.75 -0.4 1.05
WHEEL 2 WHEELOFFSET -0.75 -0.4 -1.05
WHEEL 3 WHEELOFFSET 0.75 -0.4 -1.05
WHEEL 0 WHEELAXIS 0 1 0 WHEELRADIUS 0.4 WHEELMINPOS -0.25 WHEELMAXPOS 0.25 WHEELSTIFFNESS 90 WHEELDAMPING 12
WHEEL 1 WHEELAXIS 0 1 0 WHEELRADIUS 0.4 WHEELMINPOS -0.25 WHEELMAXPOS 0.25 WHEELSTIFFNESS 90 WHEELDAMPING 12
WHEEL 2 WHEELAXIS 0 1 0 WHEELRADIUS 0.4 WHEELMINPOS -0.25 WHEELMAXPOS 0.25 WHEELSTIFFNESS 90 WHEELDAMPING 12
WHEEL 3 WHEELAXIS 0 1 0 WHEELRADIUS 0.4 WHEELMINPOS -0.25 WHEELMAXPOS 0.25 WHEELSTIFFNESS 90 WHEELDAMPING 12
NCOLLSPHERES 2
COLLSPHERE 0 0.15 0.8 0.55  0 0.15 -0.8 0.55
END
"""


def voviv_truck_files():
    """Voviv's truck: a green pick-up, a tall cab in front of an open bed,
    on four big wheels."""
    folder = "vehicles/Cars/Voviv_Truck/"
    green, dark, chrome, glass = 0xFF308040, 0xFF202020, 0xFFC0C0C8, 0xFF90B0D0
    body = box_triangles((-0.75, -0.3, -1.45), (0.75, 0.2, 1.45), green)
    body += box_triangles((-0.7, 0.2, 0.0), (0.7, 0.8, 0.9), glass)  # the cab
    body += box_triangles((-0.75, 0.2, -1.45), (-0.68, 0.5, -0.05), green)  # the bed's sides and tailgate
    body += box_triangles((0.68, 0.2, -1.45), (0.75, 0.5, -0.05), green)
    body += box_triangles((-0.68, 0.2, -1.45), (0.68, 0.5, -1.38), green)
    body += box_triangles((-0.78, -0.3, 1.42), (0.78, -0.05, 1.52), chrome)  # the bumper
    models = {
        "Body.rom": coloured_mesh(body),
        "Exhaust.rom": coloured_mesh(tube_triangles((0.0, 0.0, 0.1), (0.0, 0.0, -0.15), 0.05, chrome)),
        "SteeringWheel.rom": coloured_mesh(tube_triangles((-0.18, 0.0, 0.0), (0.18, 0.0, 0.0), 0.025, dark) +
                                           tube_triangles((0.0, -0.18, 0.0), (0.0, 0.18, 0.0), 0.025, dark)),
        "wheel_front_left.rom": wheel_model(dark, 0xFFD0D0D0, 0.4, 0.3),
        "wheel_rear_left.rom": wheel_model(dark, 0xFFD0D0D0, 0.4, 0.3),
    }
    out = [(folder + name, data) for name, data in models.items()]
    out += [(folder + "Body.pts", bike_points(VOVIV_TRUCK_POINTS)),
            (folder + "Body.hsc", box_hull(VOVIV_TRUCK_POINTS["chassiscentre"], (0.77, 0.35, 1.47))),
            (folder + "Car.params", VOVIV_TRUCK_PARAMS.encode("ascii")),
            (folder + "resources.lua", b"-- Voviv's truck needs no resources of its own.\n")]
    return out


# The wheel centres lie at the points' zero height: at rest the front
# wishbones show their -7 degree offset and the rear ones lie flat.
KART_POINTS = {
    "chassiscentre": (0.0, 0.1, 0.0),
    "exhaustcentre": (0.22, 0.15, -0.75),
    "exhaustpivot": (0.22, 0.15, -0.6),
    "lexhaustsmokecentre": (0.16, 0.15, -0.9),
    "rexhaustsmokecentre": (0.28, 0.15, -0.9),
    "handlebarscentre": (0.0, 0.4, 0.3),
    "handlebarend": (0.0, 0.2, 0.55),
    "flsuspcentre": (-0.22, 0.0, 0.6),
    "frsuspcentre": (0.22, 0.0, 0.6),
    "rlsuspcentre": (-0.22, 0.0, -0.55),
    "rrsuspcentre": (0.22, 0.0, -0.55),
    "rlshockpivot": (-0.22, 0.2, -0.5),
    "rrshockpivot": (0.22, 0.2, -0.5),
    "flwheelcentre": (-0.5, 0.0, 0.6),
    "frwheelcentre": (0.5, 0.0, 0.6),
    "rlwheelcentre": (-0.52, 0.0, -0.55),
    "rrwheelcentre": (0.52, 0.0, -0.55),
}

# A light, quick kart: stiff short suspension, rear drive, a small tilt of
# the front steering axis.
QX_KART_PARAMS = """// The demo go-kart
KART_BEGIN
  INAIRSTEERVELSCALE 1  INAIRLEANSCALE 1  LEANRATE 3  LEANFORCE 0.5
  WHEELIERETURNTORQUE 1  WHEELIEDAMPING 0.5
  FRONTWHEELLOCKPOINT 0.5  REARWHEELLOCKPOINT 0.5
  LANDINGSTABINAIRRATE 1  LANDINGSTABMAX 2  LANDINGSTABDECAYRATE 1
  NITROMAXREVS 11000  NITROMAXTORQUE 0.22  NITRODURATION 2  NITROCOOLTIME 1
  CRASHMAXDOWNDELTAV 6  CRASHMAXSIDEDELTAVWITHBODY 5  CRASHMAXSIDEDELTAV 7
  CRASHMAXBACKDELTAV 9  CRASHMAXFWDDELTAV 9
  CRASHWHEELIEANGLE 70  CRASHENDOANGLE 70  CRASHTILTANGLE 60
  STEERAXISINCLINATION 0.1
  CAMERASETTINGSNAME GoKart
KART_END

MASS 1.6  FRICTION 1  HARDNESS 0.1  ANGRESISTANCE 0.5 0.5 0.5
WIDTH 1.1  HEIGHT 0.7  LENGTH 1.7
ENGINETORQUEMAX 0.15  ENGINEMINREVS 1500  ENGINEMAXREVS 10000
NENGINEBINS 6  ENGINETORQUECURVE 0.6 0.85 1 1 0.95 0.85
NGEARS 4  GEARRATIOS -3.5 10000 3000  3.5 10000 3000  2.3 10000 4500  1.6 10000 5500
GEARMULTIPLIER 30
MAXSTEERANGLE 30  WHEELBASE 0.6  FORCEPOINT -0.1
BRAKEFORCEMAX 24  BRAKEVELMAX 60  NBRAKEBINS 3  BRAKECURVE 1 1 1
NWHEELS 4
WHEEL 0 WHEELOFFSET -0.5 -0.1 0.6
WHEEL 1 WHEELOFFSET 0.5 -0.1 0.6
WHEEL 2 WHEELOFFSET -0.52 -0.1 -0.55
WHEEL 3 WHEELOFFSET 0.52 -0.1 -0.55
WHEEL 0 WHEELAXIS 0 1 0 WHEELRADIUS 0.18 WHEELMINPOS -0.1 WHEELMAXPOS 0.1 WHEELSTIFFNESS 200 WHEELDAMPING 8 WHEELMASS 0.08
WHEEL 1 WHEELAXIS 0 1 0 WHEELRADIUS 0.18 WHEELMINPOS -0.1 WHEELMAXPOS 0.1 WHEELSTIFFNESS 200 WHEELDAMPING 8 WHEELMASS 0.08
WHEEL 2 WHEELAXIS 0 1 0 WHEELRADIUS 0.2 WHEELMINPOS -0.1 WHEELMAXPOS 0.1 WHEELSTIFFNESS 200 WHEELDAMPING 8 WHEELMASS 0.1
WHEEL 3 WHEELAXIS 0 1 0 WHEELRADIUS 0.2 WHEELMINPOS -0.1 WHEELMAXPOS 0.1 WHEELSTIFFNESS 200 WHEELDAMPING 8 WHEELMASS 0.1
NCOLLSPHERES 2
COLLSPHERE 0 0.1 0.4 0.3  0 0.1 -0.4 0.3
END
"""


def kart_files():
    """The demo go-kart: a low tray with a seat, handlebars on a tilted
    column, wishbones reaching out to the wheels and two rear shocks."""
    folder = "vehicles/Karts/QX_Kart_1/"
    orange, dark, grey, chrome, yellow = 0xFFF07020, 0xFF202020, 0xFF606060, 0xFFC0C0C8, 0xFFE0C020
    tray = box_triangles((-0.3, -0.06, -0.75), (0.3, 0.02, 0.75), orange)
    tray += box_triangles((-0.2, 0.02, -0.45), (0.2, 0.3, -0.15), dark)  # the seat
    tray += box_triangles((-0.25, -0.02, 0.6), (0.25, 0.12, 0.85), orange)  # the nose
    models = {
        "chassis.rom": coloured_mesh(tray),
        "Exhaust.rom": coloured_mesh(tube_triangles((0.0, 0.0, 0.15), (0.0, 0.0, -0.15), 0.035, chrome)),
        "handlebars.rom": coloured_mesh(tube_triangles((-0.16, 0.0, 0.0), (0.16, 0.0, 0.0), 0.02, dark) +
                                        tube_triangles((0.0, -0.16, 0.0), (0.0, 0.16, 0.0), 0.02, dark)),
        "FLWishbone.rom": coloured_mesh(tube_triangles((0.0, 0.0, 0.0), (-0.25, 0.0, 0.0), 0.02, grey)),
        "FRWishbone.rom": coloured_mesh(tube_triangles((0.0, 0.0, 0.0), (0.25, 0.0, 0.0), 0.02, grey)),
        "RLWishbone.rom": coloured_mesh(tube_triangles((0.0, 0.0, 0.0), (-0.27, 0.0, 0.0), 0.025, grey)),
        "RRWishbone.rom": coloured_mesh(tube_triangles((0.0, 0.0, 0.0), (0.27, 0.0, 0.0), 0.025, grey)),
        "LRearShock.rom": coloured_mesh(tube_triangles((0.0, 0.0, 0.0), (-0.12, -0.18, 0.0), 0.025, yellow)),
        "RRearShock.rom": coloured_mesh(tube_triangles((0.0, 0.0, 0.0), (0.12, -0.18, 0.0), 0.025, yellow)),
        "front_kart_wheel1.rom": wheel_model(dark, 0xFFE0E0E0, 0.18, 0.15),
        "rear_kart_wheel1.rom": wheel_model(dark, 0xFFF0C040, 0.2, 0.22),
    }
    out = [(folder + name, data) for name, data in models.items()]
    out += [(folder + "Kart.pts", bike_points(KART_POINTS)),
            (folder + "Kart.hsc", box_hull(KART_POINTS["chassiscentre"], (0.32, 0.12, 0.8))),
            (folder + "Kart.params", QX_KART_PARAMS.encode("ascii")),
            (folder + "resources.lua", b"-- The demo kart needs no resources of its own.\n"),
            ("vehicles/Karts/Shared/Tire_Rim.bog", bog(8, 8, lambda x, y: 0xFF303030 if (x + y) % 4 else 0xFFA0A0A0)),
            ("vehicles/Cars/Shared/Tire_Rim.bog", bog(8, 8, lambda x, y: 0xFF303030 if (x + y) % 4 else 0xFFA0A0A0))]
    return out


def pickup_files():
    """The two pickups: a gold token for riding points and a red one for bail
    points, each a thin box standing on its edge so that its spin shows."""
    return [
        ("Pickups/Riding_Points.rom", coloured_mesh(box_triangles((-0.35, -0.35, -0.08), (0.35, 0.35, 0.08),
                                                                  0xFFF0C030))),
        ("Pickups/Bail_Points.rom", coloured_mesh(box_triangles((-0.35, -0.35, -0.08), (0.35, 0.35, 0.08),
                                                                0xFFE03030))),
    ] + party_icon_files() + marker_files()


def pyramid_triangles(base_y, tip_y, half, colour):
    """A square pyramid round the vertical axis: its base at base_y (closed),
    its tip at tip_y."""
    corners = [(-half, base_y, -half), (half, base_y, -half), (half, base_y, half), (-half, base_y, half)]
    tip = (0.0, tip_y, 0.0)
    out = [(corners[i], corners[(i + 1) % 4], tip, colour) for i in range(4)]
    out += [(corners[0], corners[2], corners[1], colour), (corners[0], corners[3], corners[2], colour)]
    return out


def marker_files():
    """The map entities' markers: the checkpoint ring and its orbiting
    beads (white: the markers tint them), the gold pickup above them, the
    arrow that points down at a place (white, tinted by its style), the
    vehicle change point's dirt bike and go-kart icons, and the demo's
    moving platform with its collision ink."""
    white, gold, orange, red = 0xFFFFFFFF, 0xFFF0C030, 0xFFF07020, 0xFFE03030
    ring = []
    for i in range(12):
        a, b = 2.0 * math.pi * i / 12, 2.0 * math.pi * (i + 1) / 12
        ring += tube_triangles((1.2 * math.cos(a), 1.2 * math.sin(a), 0.0),
                               (1.2 * math.cos(b), 1.2 * math.sin(b), 0.0), 0.08, white)
    beads = []
    for i in range(3):
        a = 2.0 * math.pi * i / 3
        x, z = 1.5 * math.cos(a), 1.5 * math.sin(a)
        beads += box_triangles((x - 0.15, -0.15, z - 0.15), (x + 0.15, 0.15, z + 0.15), white)
    diamond = pyramid_triangles(0.0, 0.45, 0.3, gold) + pyramid_triangles(0.0, -0.45, 0.3, gold)
    arrow = box_triangles((-0.15, 0.6, -0.15), (0.15, 1.6, 0.15), white) + pyramid_triangles(0.6, 0.0, 0.45, white)
    bike = (box_triangles((-0.5, -0.1, -0.06), (0.5, 0.1, 0.06), orange) +
            tube_triangles((-0.45, -0.3, 0.0), (-0.45, 0.3, 0.0), 0.06, white) +
            tube_triangles((0.45, -0.3, 0.0), (0.45, 0.3, 0.0), 0.06, white))
    kart = (box_triangles((-0.5, -0.15, -0.06), (0.5, 0.15, 0.06), red) +
            box_triangles((-0.15, 0.15, -0.06), (0.15, 0.35, 0.06), white))
    platform = box_triangles((-2.0, -0.2, -2.0), (2.0, 0.2, 2.0), 0xFF8090A0)
    return [("Pickups/Checkpoint.rom", coloured_mesh(ring)),
            ("Pickups/Checkpoint_Orbit.rom", coloured_mesh(beads)),
            ("Pickups/race_pickup.rom", coloured_mesh(diamond)),
            ("Pickups/Arrow.rom", coloured_mesh(arrow)),
            ("Pickups/dirtbike_icon.rom", coloured_mesh(bike)),
            ("Pickups/gokart_icon.rom", coloured_mesh(kart)),
            ("Levels/Demo/Models/DemoPlatform.rom", coloured_mesh(platform)),
            ("Levels/Demo/Models/DemoPlatform.ink", struct.pack("<2I", 0xCEFDAB, len(platform)) + b"".join(
                struct.pack("<9f", *a, *b, *c) for a, b, c, _ in platform))]


def party_icon_files():
    """The tag games' icons over the chased rider: a green cross for tag and
    a gold bag with its knot for theft, thin enough that their spin shows."""
    green, gold = 0xFF40E040, 0xFFF0C030
    cross = (box_triangles((-0.5, -0.12, -0.06), (0.5, 0.12, 0.06), green) +
             box_triangles((-0.12, -0.5, -0.06), (0.12, 0.5, 0.06), green))
    bag = (box_triangles((-0.35, -0.4, -0.1), (0.35, 0.25, 0.1), gold) +
           box_triangles((-0.12, 0.25, -0.06), (0.12, 0.45, 0.06), gold))
    return [("Pickups/Tag_Icon.rom", coloured_mesh(cross)), ("Pickups/Theft_Icon.rom", coloured_mesh(bag))]


# ---- Level boats ----------------------------------------------------------------
# The speed boat and the jet ski the level boats load by name: a hull box
# with a cabin (the speed boat) or a seat (the jet ski), the same boxes as
# the model's collision ink, and a point file whose "peffect_" point at the
# stern names the water spray the boat trails.
BOAT_FOLDER = "Levels/Cancun/Can_Grl/Models/"


def boat_boxes(jet_ski):
    if jet_ski:
        return [((-0.4, -0.25, -1.2), (0.4, 0.25, 1.2), 0xFFE0E040), ((-0.2, 0.25, -0.6), (0.2, 0.55, 0.0), 0xFF303030)]
    return [((-1.0, -0.5, -2.2), (1.0, 0.4, 2.2), 0xFFF0F0F0), ((-0.7, 0.4, -0.8), (0.7, 1.1, 0.6), 0xFF3060C0)]


def boat_ink(jet_ski):
    triangles = [t[:3] for lo, hi, colour in boat_boxes(jet_ski) for t in box_triangles(lo, hi, colour)]
    return struct.pack("<2I", 0xCEFDAB, len(triangles)) + b"".join(
        struct.pack("<9f", *a, *b, *c) for a, b, c in triangles)


def boat_files():
    out = []
    for name, jet_ski in (("Can_speed_boat", False), ("JetSkiGirl", True)):
        triangles = [t for lo, hi, colour in boat_boxes(jet_ski) for t in box_triangles(lo, hi, colour)]
        stern = boat_boxes(jet_ski)[0][0][2]
        out += [(BOAT_FOLDER + name + ".rom", coloured_mesh(triangles)),
                (BOAT_FOLDER + name + ".ink", boat_ink(jet_ski)),
                (BOAT_FOLDER + name + ".pts", bike_points({"peffect_WaterSpray": (0.0, 0.0, stern)}))]
    return out


# ---- The vehicles of the select pages ------------------------------------------
# The vehicle select page shows every vehicle of the free-ride list in its
# preview. The first dirt bike is the demo dirt bike again (whole, so that it
# is ridden as the demo rides); the others keep only their point files, and
# their part models come from their family's shared folder (the preview's
# second search path): a blue dirt bike, a green road bike, a yellow car and
# an orange kart.
PREVIEW_KART_POINTS = {
    "chassiscentre": (0.0, 0.25, 0.0),
    "exhaustcentre": (0.2, 0.3, -0.65),
    "exhaustpivot": (0.2, 0.3, -0.5),
    "handlebarscentre": (0.0, 0.5, 0.3),
    "flsuspcentre": (-0.3, 0.2, 0.55),
    "frsuspcentre": (0.3, 0.2, 0.55),
    "rlsuspcentre": (-0.3, 0.2, -0.5),
    "rrsuspcentre": (0.3, 0.2, -0.5),
    "rlshockpivot": (-0.25, 0.3, -0.45),
    "rrshockpivot": (0.25, 0.3, -0.45),
    "flwheelcentre": (-0.5, 0.18, 0.55),
    "frwheelcentre": (0.5, 0.18, 0.55),
    "rlwheelcentre": (-0.5, 0.2, -0.5),
    "rrwheelcentre": (0.5, 0.2, -0.5),
}
DIRT_BIKES = 14
MOTORBIKES = 15


def vehicle_floor_disc(radius=2.2, sides=32, height=-0.55):
    """The select pages' floor: a flat dark disc with a lighter rim, under
    the wheels of a bike centred on the origin."""
    tris = []
    inner, rim = 0xFF403830, 0xFF806850
    for i in range(sides):
        a0, a1 = 2 * math.pi * i / sides, 2 * math.pi * (i + 1) / sides
        p0 = (radius * math.cos(a0), height, radius * math.sin(a0))
        p1 = (radius * math.cos(a1), height, radius * math.sin(a1))
        q0 = (0.9 * p0[0], height, 0.9 * p0[2])
        q1 = (0.9 * p1[0], height, 0.9 * p1[2])
        tris.append(((0.0, height, 0.0), q1, q0, inner))
        tris.append((q0, q1, p1, rim))
        tris.append((q0, p1, p0, rim))
    return coloured_mesh(tris)


def kart_models():
    orange, dark, grey, chrome = 0xFFE07020, 0xFF202020, 0xFF606060, 0xFFC0C0C8
    chassis = box_triangles((-0.35, -0.08, -0.7), (0.35, 0.08, 0.7), orange)
    chassis += box_triangles((-0.2, 0.08, -0.35), (0.2, 0.3, -0.05), dark)  # the seat
    arm = lambda side: coloured_mesh(tube_triangles((0.0, 0.0, 0.0), (0.2 * side, 0.0, 0.0), 0.025, grey))
    shock = coloured_mesh(tube_triangles((0.0, 0.0, 0.0), (0.0, -0.12, 0.0), 0.03, 0xFFE0C020))
    return {
        "chassis.rom": coloured_mesh(chassis),
        "Exhaust.rom": coloured_mesh(tube_triangles((0.0, 0.0, 0.15), (0.0, 0.0, -0.15), 0.04, chrome)),
        "handlebars.rom": coloured_mesh(tube_triangles((-0.18, 0.0, 0.0), (0.18, 0.0, 0.0), 0.02, dark) +
                                        tube_triangles((0.0, -0.2, -0.05), (0.0, 0.0, 0.0), 0.02, dark)),
        "FLWishbone.rom": arm(-1), "FRWishbone.rom": arm(1), "RLWishbone.rom": arm(-1), "RRWishbone.rom": arm(1),
        "LRearShock.rom": shock, "RRearShock.rom": shock,
        "front_kart_wheel1.rom": wheel_model(dark, 0xFFE0E0E0, 0.18, 0.14),
        "rear_kart_wheel1.rom": wheel_model(dark, 0xFFE0E0E0, 0.2, 0.2),
    }


def shared_car_models():
    yellow, dark, chrome, glass = 0xFFE0C020, 0xFF202020, 0xFFC0C0C8, 0xFF90B0D0
    body = box_triangles((-0.55, -0.25, -1.0), (0.55, 0.15, 1.0), yellow)
    body += box_triangles((-0.5, 0.15, -0.8), (0.5, 0.6, 0.2), glass)  # a taller cabin than the mini car's
    return {
        "Body.rom": coloured_mesh(body),
        "Exhaust.rom": coloured_mesh(tube_triangles((0.0, 0.0, 0.1), (0.0, 0.0, -0.15), 0.04, chrome)),
        "SteeringWheel.rom": coloured_mesh(tube_triangles((-0.15, 0.0, 0.0), (0.15, 0.0, 0.0), 0.02, dark) +
                                           tube_triangles((0.0, -0.15, 0.0), (0.0, 0.15, 0.0), 0.02, dark)),
        "wheel_front_left.rom": wheel_model(dark, 0xFFE0E0E0, QUAD_WHEEL_RADIUS, QUAD_WHEEL_WIDTH),
        "wheel_rear_left.rom": wheel_model(dark, 0xFFE0E0E0, QUAD_WHEEL_RADIUS, QUAD_WHEEL_WIDTH),
    }


def select_vehicle_files():
    out = [("gui/vfloor.rom", vehicle_floor_disc())]
    out += bike_files("vehicles/bikes/QX_Dirt_1/")
    out += bike_files("vehicles/bikes/CrashTestBike/", CRASH_TEST_BIKE_PARAMS)
    shared = "vehicles/bikes/SharedDirtBike/"
    out += [(shared + name, data) for name, data in bike_models(0xFF2050D0).items()]
    for n in range(2, DIRT_BIKES + 1):
        out.append(("vehicles/bikes/QX_Dirt_%d/bike.pts" % n, bike_points()))
    shared = "vehicles/bikes/Shared/"
    out += [(shared + name, data) for name, data in bike_models(0xFF30A040, low=True).items()]
    # The race's AI riders ride QX_Moto_1: the demo dirt bike, whole.
    out += bike_files("vehicles/bikes/QX_Moto_1/")
    for n in range(2, MOTORBIKES + 1):
        out.append(("vehicles/bikes/QX_Moto_%d/bike.pts" % n, bike_points()))
    out.append(("vehicles/bikes/Mini_Moto/bike.pts", bike_points()))
    out += [("vehicles/Cars/Shared/" + name, data) for name, data in shared_car_models().items()]
    # The golf kart and the QX kart are the ridden ones, made with their own points.
    for name in ("Icecream_Van", "Mower"):
        out.append(("vehicles/Cars/%s/Body.pts" % name, bike_points(CAR_POINTS)))
    out += [("vehicles/Karts/Shared/" + name, data) for name, data in kart_models().items()]
    out.append(("vehicles/Karts/Beech_Buggy/kart.pts", bike_points(PREVIEW_KART_POINTS)))
    return out


# ---- AI traffic ----
# Traffic/DemoCar: a small car for the AI traffic of the demo level. Its body
# is one mesh with the tint flag, in light grey so that the traffic colour
# paints it; DemoCar_Wheel.rom is turned four times onto the wheel points of
# DemoCar.pts, which also names the four lights; DemoCar_Collision.hsc is a
# box hull with six spheres along its floor (they meet the level);
# DemoCar.params and the shared Traffic/Shared/TrafficVeh.params hold the
# body's keywords; Traffic/Shared/ShadowGen.bog is the blob-shadow texture.
MESH_TINTED = 0x80
TRAFFIC_WHEEL_RADIUS = 0.35
TRAFFIC_POINTS = {
    "FLWHEEL": (-0.8, -0.2, 1.3), "FRWHEEL": (0.8, -0.2, 1.3),
    "RLWHEEL": (-0.8, -0.2, -1.3), "RRWHEEL": (0.8, -0.2, -1.3),
    # The light set's points: two head lights, two brake lights facing back.
    "HeadLight_01": (-0.6, 0.25, 2.06), "HeadLight_02": (0.6, 0.25, 2.06),
    "BrakeLight_01": (-0.6, 0.25, -2.06), "BrakeLight_02": (0.6, 0.25, -2.06),
}
TRAFFIC_VEH_PARAMS = """// The body of every traffic car, before the car's own file.
TRAFFICVEH
MASS 900  FRICTION 0.6  HARDNESS 0.2
RESISTANCE 0.2 0.2 0.2  ANGRESISTANCE 1.5 1.5 1.5
END
"""
DEMO_CAR_PARAMS = """// The demo traffic car: a little lighter than the shared body.
TRAFFICVEH
MASS 800
END
"""


def traffic_body():
    grey, glass, dark = 0xFFE8E8E8, 0xFF707880, 0xFF303030
    body = box_triangles((-0.9, -0.3, -2.0), (0.9, 0.5, 2.0), grey)
    body += box_triangles((-0.8, 0.5, -1.1), (0.8, 1.0, 0.7), glass)  # the cabin
    body += box_triangles((-0.92, -0.32, 1.95), (0.92, -0.1, 2.05), dark)  # the bumpers
    body += box_triangles((-0.92, -0.32, -2.05), (0.92, -0.1, -1.95), dark)
    verts, tris = [], []
    for a, b, c, colour in body:
        u, v = sub(b, a), sub(c, a)
        n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
        length = math.sqrt(sum(x * x for x in n)) or 1.0
        n = tuple(x / length for x in n)
        base = len(verts)
        verts += [vertex(q, n, (0.0, 0.0), (0.0, 0.0), colour) for q in (a, b, c)]
        tris.append((base, base + 1, base + 2))
    points = [q for t in body for q in t[:3]]
    bounds = tuple(min(q[i] for q in points) for i in range(3)) + tuple(max(q[i] for q in points) for i in range(3))
    return rom([], [mesh(MESH_DOUBLE_SIDED | MESH_TINTED, (NONE, NONE, NONE), tris, [], [], verts)], bounds)


def traffic_collision():
    """The box hull round the body and six spheres whose bottoms meet the
    body's floor."""
    data = box_hull((0.0, 0.3, 0.0), (0.9, 0.7, 2.0))[:-4]
    spheres = [(x, 0.05, z, 0.45) for x in (-0.45, 0.45) for z in (-1.4, 0.0, 1.4)]
    data += struct.pack("<i", len(spheres)) + b"".join(struct.pack("<4f", *sphere) for sphere in spheres)
    return data


def shadow_texel(x, y):
    d = math.hypot(x - 15.5, y - 15.5) / 16.0
    alpha = max(0, min(255, int(255 * (1.0 - d) * 1.5)))
    return alpha << 24


def traffic_files():
    folder = "Traffic/DemoCar/"
    return [
        (folder + "DemoCar.rom", traffic_body()),
        (folder + "DemoCar_Wheel.rom", wheel_model(0xFF202020, 0xFFD0D0D0, TRAFFIC_WHEEL_RADIUS, 0.25)),
        (folder + "DemoCar_Collision.hsc", traffic_collision()),
        (folder + "DemoCar.pts", bike_points(TRAFFIC_POINTS)),
        (folder + "DemoCar.params", DEMO_CAR_PARAMS.encode("ascii")),
        ("Traffic/Shared/TrafficVeh.params", TRAFFIC_VEH_PARAMS.encode("ascii")),
        ("Traffic/Shared/ShadowGen.bog", bog(32, 32, shadow_texel)),
    ]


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
    ] + (bike_files() + rider_files() + atv_files() + trike_files() + car_files() + golf_kart_files() + voviv_truck_files() +
         kart_files() + pickup_files() + boat_files() + trash_files() + select_rider_files() + pedestrian_files() + select_vehicle_files() +
         traffic_files())


# The breakable objects the scripted objects tow and hang: a trash bike of
# six box parts (it sheds one at every sixth hard jolt) and a pinata of
# three; each with its parts file (centre4, the object's centre, and one
# centre per part).
TRASH_PARTS = {
    "TrashBike": [((0.0, 0.3, 0.5), (0.25, 0.25, 0.35), 0xFF909090), ((0.0, 0.3, -0.5), (0.25, 0.25, 0.35), 0xFF808080),
                  ((0.0, 0.7, 0.0), (0.15, 0.2, 0.5), 0xFFB04020), ((0.0, 1.0, 0.6), (0.35, 0.05, 0.05), 0xFF303030),
                  ((0.0, 0.9, -0.3), (0.12, 0.08, 0.25), 0xFF202020), ((0.0, 0.45, 0.0), (0.1, 0.15, 0.2), 0xFF606060)],
    "TrashPinata": [((0.0, 0.0, 0.0), (0.45, 0.45, 0.45), 0xFFE04080), ((0.0, 0.6, 0.0), (0.2, 0.15, 0.2), 0xFFF0C020),
                    ((0.0, -0.55, 0.0), (0.15, 0.1, 0.15), 0xFF20A0E0)],
}


def trash_files():
    out = []
    for stem, parts in TRASH_PARTS.items():
        folder = "TrashVehicles/%s/" % stem
        points = {"centre4": (0.0, 0.5 if stem == "TrashBike" else 0.0, 0.0)}
        for n, (centre, half, colour) in enumerate(parts, 1):
            points["centre%d" % n] = centre
            lo = tuple(-h for h in half)
            out.append((folder + "%s_part%dpart.rom" % (stem, n), coloured_mesh(box_triangles(lo, half, colour))))
        out.append((folder + "%s_parts.pts" % stem, bike_points(points)))
    return out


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
