"""The demo level's world, described once: its collision skin, world
geometry, camera boxes, world objects and start are all made from the
shapes below, so that what the rider sees is what the bike rides on.

Units are metres; y is up; the start faces +z. The riding ground is flat at
FLOOR_Y (where the level loader sets its smasher down) inside FLAT_ZONE and
rises into gentle hills outside it. Along the start's lane stand three
table-top ramps (a kicker up, a flat table, a landing down) of three
heights, a grind rail, a row of breakable boxes, a quarter pipe at the far
end and a long wall on the left to ride along.

A shape is a list of quads: (a, b, c, d, material, colour); the corners run
counter-clockwise seen from the front (face() orders them from the outward
direction). Leaves group the quads the renderer culls together.
"""
import math

FLOOR_Y = -9.0

# Materials of Settings/Materials.xml: 0 hard ground, 1 dirt.
HARD = 0
DIRT = 1

# The bike's start (the mission moves vehicle 0 here; it drops onto the
# floor) and the level's respot area round the riding ground. The respot
# point and area are map entities; their writer reads them from here.
START = (0.0, 0.0, 6.0)
START_HEADING = (0.0, 0.0, 1.0)
RESPOT_AREA = ((0.0, FLOOR_Y + 10.0, 70.0), (60.0, 12.0, 110.0))

# The ground: a square grid of GRID metres over EXTENT (x0, z0, x1, z1),
# flat inside FLAT_ZONE (x0, z0, x1, z1).
GRID = 40.0
EXTENT = (-200.0, -160.0, 200.0, 320.0)
FLAT_ZONE = (-80.0, -40.0, 80.0, 200.0)
HILL_HEIGHT = 10.0
HILL_REACH = 80.0

# Table-top ramps: (name, centre x, width, start z, height, kicker, table and
# landing lengths, colour). "low" is the one before the start.
RAMPS = [
    ("low", 0.0, 16.0, 10.0, 3.0, 10.0, 12.0, 14.0, 0xFF806040),
    ("medium", -30.0, 12.0, 30.0, 5.0, 12.0, 10.0, 20.0, 0xFF8A5A38),
    ("high", 30.0, 12.0, 30.0, 8.0, 16.0, 8.0, 28.0, 0xFF946434),
]

# The grind rail: x, from z to z, top height, half width.
RAIL = (14.0, 55.0, 95.0, 0.6, 0.1)
# The wall to ride along: x of its inner face, from z to z, height, thickness.
WALL = (-60.0, -20.0, 180.0, 4.0, 1.0)
# The quarter pipe: from x to x, the z where its curve starts, radius
# (its height), deck length and the curve's steps.
QUARTER_PIPE = (-30.0, 30.0, 160.0, 6.0, 3.0, 8)
# A translucent pane beside the start: x, z, half width, height.
PANE = (-40.0, 10.0, 4.0, 4.0)

# The pond beside the low ramp: x, z, half width, half depth, and the water
# surface's height above the floor. Its "WaterBox Reflect" box reaches 1 m
# down from the surface; the surface is a blended quad, seen, not ridden on.
POND = (-14.0, 38.0, 5.0, 6.0, 0.02)
POND_COLOUR = 0x803878B0

# Named boxes of the world file (name, centre, full sizes): the weather (a
# light global rain with a tint, snow over the low ramp's table that fades
# in with the eye's height, mist round the start) and the pond's water.
def world_boxes():
    x, z, hw, hd, rise = POND
    surface = FLOOR_Y + rise
    return [
        ("GlobalWeather Rain 0.35 Tint 0.85 0.88 0.95", (0.0, 0.0, 0.0), (1.0, 1.0, 1.0)),
        ("Snow 1 SnowFade -7 -5", (0.0, FLOOR_Y + 6.0, 26.0), (16.0, 8.0, 12.0)),
        ("Mist 0.3", (0.0, FLOOR_Y + 5.0, 0.0), (30.0, 14.0, 24.0)),
        ("WaterBox Reflect", (x, surface - 0.5, z), (2.0 * hw, 1.0, 2.0 * hd)),
    ]


def pond():
    x, z, hw, hd, rise = POND
    y = FLOOR_Y + rise
    return face([(x - hw, y, z - hd), (x - hw, y, z + hd), (x + hw, y, z + hd), (x + hw, y, z - hd)], (0, 1, 0), HARD,
                POND_COLOUR)


# Breakable boxes: world objects of the smasher type box01 (a 2 m box set
# on the floor; the level script's LoadAllSmashers places one more).
SMASHER_TYPE = "box01"
SMASHER_Y = FLOOR_Y + 1.03
SMASHERS = [(-14.0, 60.0), (-17.0, 64.0), (-14.0, 68.0), (-11.0, 64.0)]

# The barrier yard behind the start, between the high ramp's line and the
# lane right of it (x 30 and 50, where other rides start): road barriers that
# are plain model instances (drawn through the level's draw list, collided
# with through its spatial table). Only the yard's own camera box sees them,
# so no other ride's picture changes. A barrier is (x, z, heading in degrees
# from +x, size as a multiple of the model's, ARGB tint).
BARRIER_MODEL = "DemoBarrier.rom"
# The model's half length (x), height and half depth (z); it stands on its
# base at its origin.
BARRIER_HALF = (2.0, 1.0, 0.4)
BARRIERS = [(41.0, -27.0, 0.0, 1.0, 0xFFFFFFFF), (45.5, -34.0, 40.0, 1.5, 0xFFFFC080)]
# The yard's camera box: centre, half extents (high enough for the camera
# over a crashed rider), cost (below every other box's).
YARD_BOX = ((41.0, FLOOR_Y + 24.0, -33.0), (6.5, 26.0, 14.0), 0.5)

GROUND_COLOUR = 0xFF708060
HILL_COLOUR = 0xFF687A58
RAIL_COLOUR = 0xFFB0B0B8
WALL_COLOUR = 0xFF9A9088
PIPE_COLOUR = 0xFF7C8898
PANE_COLOUR = 0x8040A0E0


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def face(corners, outward, material, colour):
    """A quad whose front faces outward, whatever the corners' order."""
    a, b, c, d = corners
    if dot(cross(sub(b, a), sub(c, a)), outward) < 0:
        a, b, c, d = a, d, c, b
    return (a, b, c, d, material, colour)


def ground_height(x, z):
    x0, z0, x1, z1 = FLAT_ZONE
    dx = max(x0 - x, 0.0, x - x1)
    dz = max(z0 - z, 0.0, z - z1)
    out = min(math.hypot(dx, dz) / HILL_REACH, 1.0)
    if out == 0.0:
        return FLOOR_Y
    rise = HILL_HEIGHT * (1.0 - math.cos(out * math.pi)) / 2.0
    roll = 2.0 * out * math.sin(x / 37.0) * math.sin(z / 29.0)
    return round(FLOOR_Y + rise + roll, 3)


def ground_leaves():
    """The ground grid, one leaf per block of 2 x 2 cells."""
    x0, z0, x1, z1 = EXTENT
    columns = int((x1 - x0) / GRID)
    rows = int((z1 - z0) / GRID)
    leaves = {}
    for i in range(columns):
        for j in range(rows):
            xa, za = x0 + i * GRID, z0 + j * GRID
            xb, zb = xa + GRID, za + GRID
            corners = [(x, ground_height(x, z), z) for x, z in ((xa, za), (xa, zb), (xb, zb), (xb, za))]
            flat = all(c[1] == FLOOR_Y for c in corners)
            quad = face(corners, (0, 1, 0), HARD if flat else DIRT, GROUND_COLOUR if flat else HILL_COLOUR)
            leaves.setdefault((i // 2, j // 2), []).append(quad)
    return [leaves[key] for key in sorted(leaves)]


def box_faces(lo, hi, material, colour, skip_bottom=True):
    """The faces of an axis-aligned box (the bottom left out on the floor)."""
    (xa, ya, za), (xb, yb, zb) = lo, hi
    faces = [
        face([(xa, yb, za), (xa, yb, zb), (xb, yb, zb), (xb, yb, za)], (0, 1, 0), material, colour),
        face([(xa, ya, za), (xa, yb, za), (xb, yb, za), (xb, ya, za)], (0, 0, -1), material, colour),
        face([(xa, ya, zb), (xa, yb, zb), (xb, yb, zb), (xb, ya, zb)], (0, 0, 1), material, colour),
        face([(xa, ya, za), (xa, ya, zb), (xa, yb, zb), (xa, yb, za)], (-1, 0, 0), material, colour),
        face([(xb, ya, za), (xb, ya, zb), (xb, yb, zb), (xb, yb, za)], (1, 0, 0), material, colour),
    ]
    if not skip_bottom:
        faces.append(face([(xa, ya, za), (xa, ya, zb), (xb, ya, zb), (xb, ya, za)], (0, -1, 0), material, colour))
    return faces


def ramp(name, x, width, z0, height, kicker, table, landing, colour):
    """A table-top: the kicker up, the table, the landing down, and its
    two sides (each a quad under the kicker, the table and the landing)."""
    y0, y1 = FLOOR_Y, FLOOR_Y + height
    xa, xb = x - width / 2.0, x + width / 2.0
    z1, z2, z3 = z0 + kicker, z0 + kicker + table, z0 + kicker + table + landing
    up, top = (0, kicker, -height), (0, 1, 0)
    down = (0, landing, height)
    quads = [
        face([(xa, y0, z0), (xa, y1, z1), (xb, y1, z1), (xb, y0, z0)], up, DIRT, colour),
        face([(xa, y1, z1), (xa, y1, z2), (xb, y1, z2), (xb, y1, z1)], top, DIRT, colour),
        face([(xa, y1, z2), (xa, y0, z3), (xb, y0, z3), (xb, y1, z2)], down, DIRT, colour),
    ]
    shade = (colour & 0xFF000000) | ((colour & 0xFEFEFE) >> 1)
    for side, outward in ((xa, (-1, 0, 0)), (xb, (1, 0, 0))):
        # Kicker and landing sides are triangles: quads with a corner twice
        # would be degenerate, so each side is the table's rectangle down to
        # the floor with the kicker's and landing's slopes as its ends.
        quads.append(face([(side, y0, z0), (side, y1, z1), (side, y1, z2), (side, y0, z3)], outward, HARD, shade))
    return quads


def rail():
    x, za, zb, height, half = RAIL
    return box_faces((x - half, FLOOR_Y, za), (x + half, FLOOR_Y + height, zb), HARD, RAIL_COLOUR)


def wall():
    x, za, zb, height, thickness = WALL
    return box_faces((x - thickness, FLOOR_Y, za), (x, FLOOR_Y + height, zb), HARD, WALL_COLOUR)


def quarter_pipe():
    """A quarter circle rising from the floor to its radius, facing -z, with
    a deck on top, a back and sides under each step of the curve."""
    xa, xb, z0, radius, deck, steps = QUARTER_PIPE
    points = []
    for k in range(steps + 1):
        angle = (math.pi / 2.0) * k / steps
        points.append((round(z0 + radius * math.sin(angle), 3), round(FLOOR_Y + radius * (1 - math.cos(angle)), 3)))
    quads = []
    for (za, ya), (zb, yb) in zip(points, points[1:]):
        normal = (0, zb - za, -(yb - ya))
        quads.append(face([(xa, ya, za), (xa, yb, zb), (xb, yb, zb), (xb, ya, za)], normal, HARD, PIPE_COLOUR))
        if ya > FLOOR_Y:
            for side, outward in ((xa, (-1, 0, 0)), (xb, (1, 0, 0))):
                quads.append(face([(side, FLOOR_Y, za), (side, ya, za), (side, yb, zb), (side, FLOOR_Y, zb)], outward,
                                  HARD, PIPE_COLOUR))
    zt, yt = points[-1]
    quads += box_faces((xa, FLOOR_Y, zt), (xb, yt, zt + deck), HARD, PIPE_COLOUR)[:1]
    quads.append(face([(xa, FLOOR_Y, zt + deck), (xa, yt, zt + deck), (xb, yt, zt + deck), (xb, FLOOR_Y, zt + deck)],
                      (0, 0, 1), HARD, PIPE_COLOUR))
    for side, outward in ((xa, (-1, 0, 0)), (xb, (1, 0, 0))):
        quads.append(face([(side, FLOOR_Y, zt), (side, yt, zt), (side, yt, zt + deck), (side, FLOOR_Y, zt + deck)],
                          outward, HARD, PIPE_COLOUR))
    return quads


def pane():
    x, z, half, height = PANE
    return face([(x - half, FLOOR_Y, z), (x - half, FLOOR_Y + height, z), (x + half, FLOOR_Y + height, z),
                 (x + half, FLOOR_Y, z)], (0, 0, -1), HARD, PANE_COLOUR)


# The solid shapes by name, each a leaf of the world and part of the skin.
def shapes():
    out = [("ramp " + r[0], ramp(*r)) for r in RAMPS]
    out += [("rail", rail()), ("wall", wall()), ("quarter pipe", quarter_pipe())]
    return out


def skin_quads():
    quads = [q for leaf in ground_leaves() for q in leaf]
    for _, shape in shapes():
        quads += shape
    return quads


# Mesh flags of the world: both sides drawn (0x2); the pane alpha-blended (0x4);
# the pond's light patches added (0x8), added by their alpha (0x10) and
# taken away (0x8000).
DOUBLE_SIDED = 0x2
BLENDED = 0x4
ADDITIVE = 0x8
ADDITIVE_ALPHA = 0x10
SUBTRACTIVE = 0x8000

# Three patches of light lying on the pond's far end, left to right: a warm
# glow, a green shimmer blended by its alpha and a dark stain.
LIGHT_PATCHES = [(ADDITIVE, 0xFF603018), (ADDITIVE_ALPHA, 0x9030C050), (SUBTRACTIVE, 0xFF383838)]
LIGHT_PATCH_Z, LIGHT_PATCH_DEPTH, LIGHT_PATCH_WIDTH = 40.4, 1.0, 1.5


def light_patches():
    x, _, _, _, rise = POND
    y = FLOOR_Y + rise + 0.02
    z0, z1 = LIGHT_PATCH_Z, LIGHT_PATCH_Z + LIGHT_PATCH_DEPTH
    out = []
    for i, (flags, colour) in enumerate(LIGHT_PATCHES):
        x0 = x - 2.5 + i * (LIGHT_PATCH_WIDTH + 0.25)
        x1 = x0 + LIGHT_PATCH_WIDTH
        corners = [(x0, y, z0), (x0, y, z1), (x1, y, z1), (x1, y, z0)]
        out.append(face(corners, (0, 1, 0), HARD, colour)[:4] + (0, DOUBLE_SIDED | flags, colour))
    return out


# Two grassy mounds past the pond's far end, each one curved patch: a grid
# patch, and a strip patch (a ridge curved across x). (kind, x0, z0, x1, z1,
# rise, colour); they are seen, not ridden on.
MOUNDS = [("grid", -16.5, 45.0, -14.5, 46.5, 0.35, 0xFF4E8A36), ("strip", -13.5, 45.0, -11.5, 46.5, 0.35, 0xFF6FA848)]


def mounds():
    """The mounds as (kind, x0, z0, x1, z1, y, rise, texture, flags, colour)."""
    return [(kind, x0, z0, x1, z1, FLOOR_Y, rise, 0, DOUBLE_SIDED, colour)
            for kind, x0, z0, x1, z1, rise, colour in MOUNDS]


def world_leaves():
    """Leaves of (a, b, c, d, texture, flags, colour) meshes: the ground's
    blocks, each shape, and the pane (seen, not ridden on)."""
    leaves = [[q[:4] + (0, DOUBLE_SIDED, q[5]) for q in leaf] for leaf in ground_leaves()]
    for _, shape in shapes():
        leaves.append([q[:4] + (0, DOUBLE_SIDED, q[5]) for q in shape])
    leaves.append([pane()[:4] + (0, DOUBLE_SIDED | BLENDED, PANE_COLOUR)])
    leaves.append([pond()[:4] + (0, DOUBLE_SIDED | BLENDED, POND_COLOUR)])
    leaves.append(light_patches())
    return leaves


def barrier_radius():
    """The barrier model's bounding radius: its farthest corner from its
    origin (the level scales a model by the record's size over it)."""
    hx, height, hz = BARRIER_HALF
    return math.sqrt(hx * hx + height * height + hz * hz)


def barrier_rows(heading):
    """The rows (right, up, forward) of a barrier turned heading degrees
    about the vertical."""
    a = math.radians(heading)
    c, s = round(math.cos(a), 6), round(math.sin(a), 6)
    return (c, 0.0, s, 0.0, 1.0, 0.0, -s, 0.0, c)


def world_objects():
    """(tag, model, position, size, rows, colour) of the world-object
    records; size None, rows None and colour None keep the defaults."""
    objects = [("SMASHER " + SMASHER_TYPE, "-", (x, SMASHER_Y, z), None, None, None) for x, z in SMASHERS]
    # A scripted crate and a physical barrel, left of the start.
    objects += [("SCRIPT levels/Demo/Crate", "-", (-40.0, FLOOR_Y + 4.0, 5.0), None, None, None),
                ("PHYSICAL Barrel", "-", (-40.0, FLOOR_Y + 0.6, 12.0), None, None, None)]
    # The barriers last, so that the other records keep their ids.
    objects += [("BARRIER", BARRIER_MODEL, (x, FLOOR_Y, z), scale * barrier_radius(),
                 barrier_rows(heading), colour) for x, z, heading, scale, colour in BARRIERS]
    return objects


def barrier_ids():
    """The world registry's ids of the barriers: every record that is not
    scenery takes the next id from 1, in order."""
    return [i + 1 for i, o in enumerate(world_objects()) if o[1] == BARRIER_MODEL]


def ramp_box(name):
    for r in RAMPS:
        if r[0] == name:
            _, x, width, z0, height, kicker, table, landing, _ = r
            length = kicker + table + landing
            return ((x, FLOOR_Y + 5.0, z0 + length / 2.0), (width / 2.0 + 4.0, 8.0 + height, length / 2.0 + 4.0))
    raise KeyError(name)


def camera_boxes():
    """Camera boxes: (centre, half extents, cost, hidden ids). One over the
    whole level, a cheaper one over the low ramp that hides instance 1 and
    halo 1, one over each other feature, and the barrier yard's."""
    x0, z0, x1, z1 = EXTENT
    whole = (((x0 + x1) / 2.0, FLOOR_Y + 40.0, (z0 + z1) / 2.0), ((x1 - x0) / 2.0, 60.0, (z1 - z0) / 2.0))
    boxes = [whole + (2.0, []), ((0, -4, 15), (10, 8, 10), 1.0, [("instance", 1), ("halo", 1)])]
    boxes += [ramp_box(name) + (1.0, []) for name in ("medium", "high")]
    xa, xb, zq, radius, deck, _ = QUARTER_PIPE
    boxes.append((((xa + xb) / 2.0, FLOOR_Y + 6.0, zq + 2.0), ((xb - xa) / 2.0 + 4.0, 10.0, radius + deck + 6.0),
                  1.0, []))
    # The barriers are hidden from every box but the yard's.
    hidden = [("instance", i) for i in barrier_ids()]
    boxes = [(centre, half, cost, ids + hidden) for centre, half, cost, ids in boxes]
    boxes.append(YARD_BOX + ([],))
    return boxes
