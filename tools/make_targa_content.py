#!/usr/bin/python3
"""The board of Targa textures and its play tour, written into Content/ by
make_play_tour_content.py (called from its main):

  Objects/Demo/tour_boards.rom   six boards in a row, each its own texture,
                                 and an additive light strip over them
  Objects/Demo/tour_tga_*.tga    the boards' textures as the artists keep
                                 them: 32-bit with alpha, 24-bit with a
                                 magenta key, 16-bit, colour-mapped with
                                 24-bit and with 32-bit entries, and grey
  Objects/Demo/tour_tga_*.bog    what the old exporter left beside them: an
                                 old magic, or a 4444 header a BOG cannot
                                 hold; the loader refuses them and takes the
                                 Targa beside each instead
  Levels/Demo/Scripts/TourBoards.luc, Host/TourBoards.pad   the bike stands
                                 in the pond and looks at the boards
                                 (--mission=TourBoards)
"""
import struct

import make_level_content as level
import make_model_content as models

LEVEL = "Levels/Demo"
ARGB4444 = 2
MESH_ADDITIVE = 0x8

# ---- Targa files ----


def targa_header(image_type, width, height, depth, descriptor, colour_map=(0, 0, 0)):
    """colour_map: (map type, length, entry size in bits)."""
    kind, length, entry = colour_map
    return struct.pack("<BBBHHBHHHHBB", 0, kind, image_type, 0, length, entry, 0, 0, width, height, depth,
                       descriptor)


def rows_bottom_first(width, height, pixel):
    """Targa rows run bottom to top; pixel(x, y) with y from the top."""
    return b"".join(pixel(x, y) for y in reversed(range(height)) for x in range(width))


def true_colour(width, height, depth, descriptor, pixel):
    return targa_header(2, width, height, depth, descriptor) + rows_bottom_first(width, height, pixel)


def colour_mapped(width, height, entries, entry_bits, index):
    palette = b"".join(struct.pack("<I", e)[:entry_bits // 8] for e in entries)
    header = targa_header(1, width, height, 8, 0, (1, len(entries), entry_bits))
    return header + palette + rows_bottom_first(width, height, lambda x, y: bytes([index(x, y)]))


def bgra(colour):
    return struct.pack("<I", colour)


def bgr(colour):
    return struct.pack("<I", colour)[:3]


def lerp(a, b, t):
    return int(a + (b - a) * t)


def alpha_board():
    """80 x 48 (rounded down to 64 x 32 as it loads): an orange to yellow
    sweep with a half-transparent band across its middle."""
    def pixel(x, y):
        a = 0x80 if 20 <= y < 28 else 0xFF
        return bgra(a << 24 | 0xFF << 16 | lerp(0x60, 0xE0, x / 79.0) << 8 | 0x20)
    return true_colour(80, 48, 32, 8, pixel)


def keyed_board():
    """64 x 64 without alpha: blue diagonal stripes; its magenta corners are
    the colour key and go transparent."""
    def pixel(x, y):
        if min(x, 63 - x) + min(y, 63 - y) < 12:
            return bgr(0xFF00FF)
        return bgr(0x2050E0 if (x + y) // 8 % 2 else 0x80B0FF)
    return true_colour(64, 64, 24, 0, pixel)


def sixteen_bit_board():
    """64 x 64 in 16 bits without alpha bits: green rings round the centre."""
    def pixel(x, y):
        ring = int(((x - 31.5) ** 2 + (y - 31.5) ** 2) ** 0.5) // 6
        r, g, b = (4, 26, 6) if ring % 2 else (12, 16, 4)
        return struct.pack("<H", r << 10 | g << 5 | b)
    return true_colour(64, 64, 16, 0, pixel)


def mapped_24_board():
    """64 x 32, five red bands drawn with entries 10 to 14 of a 24-bit map
    (the rest magenta): the map shrinks to the five used as it loads."""
    entries = [0xFF00FF] * 20
    for i, colour in enumerate((0x601010, 0x902018, 0xC03020, 0xE05030, 0xF08060)):
        entries[10 + i] = colour
    return colour_mapped(64, 32, entries, 24, lambda x, y: 10 + (y * 5) // 32)


def mapped_32_board():
    """64 x 64 from a 32-bit map of 40 purple shades, darker outward."""
    entries = [0xFF000000 | lerp(0xF0, 0x30, i / 39.0) << 16 | 0x20 << 8 | lerp(0xF0, 0x60, i / 39.0)
               for i in range(40)]
    return colour_mapped(64, 64, entries, 32,
                         lambda x, y: min(39, int(((x - 31.5) ** 2 + (y - 31.5) ** 2) ** 0.5 * 39 / 45)))


def grey_board():
    """48 x 48 grey (resampled to 32 x 32): dark at the top, light below."""
    header = targa_header(3, 48, 48, 8, 0)
    return header + rows_bottom_first(48, 48, lambda x, y: bytes([lerp(0x30, 0xE0, y / 47.0)]))


def old_magic_bog():
    return b"BOG 1.00   \0" + struct.pack("<4I", 32, 64, 64, 1) + bytes(12)


def unheld_format_bog():
    return b"BOG 1.01   \0" + struct.pack("<4I", ARGB4444, 64, 64, 1) + bytes(12)


# name: (Targa, stub .bog beside it)
BOARDS = [
    ("tour_tga_alpha", alpha_board, old_magic_bog),
    ("tour_tga_keyed", keyed_board, unheld_format_bog),
    ("tour_tga_16", sixteen_bit_board, old_magic_bog),
    ("tour_tga_map24", mapped_24_board, unheld_format_bog),
    ("tour_tga_map32", mapped_32_board, old_magic_bog),
    ("tour_tga_grey", grey_board, unheld_format_bog),
]

# ---- The boards' model ----

BOARD_WIDTH, BOARD_HEIGHT, BOARD_GAP, BOARD_LIFT = 1.0, 1.0, 0.05, 0.3


def boards_model():
    """Six upright boards in a row along x, facing -z, one mesh and texture
    each."""
    meshes = []
    total = len(BOARDS) * BOARD_WIDTH + (len(BOARDS) - 1) * BOARD_GAP
    top = BOARD_LIFT + BOARD_HEIGHT
    facing = (0.0, 0.0, -1.0)
    for i in range(len(BOARDS)):
        x0 = -total / 2 + i * (BOARD_WIDTH + BOARD_GAP)
        x1 = x0 + BOARD_WIDTH
        corners = [((x0, BOARD_LIFT, 0.0), (0.0, 1.0)), ((x1, BOARD_LIFT, 0.0), (1.0, 1.0)),
                   ((x1, top, 0.0), (1.0, 0.0)), ((x0, top, 0.0), (0.0, 0.0))]
        vertices = [models.vertex(p, facing, uv, (0.0, 0.0), 0xFFFFFFFF) for p, uv in corners]
        # The board whose Targa has alpha is blended; the others are drawn
        # opaque in the same draw.
        flags = models.MESH_DOUBLE_SIDED | (models.MESH_ALPHA if BOARDS[i][0] == "tour_tga_alpha" else 0)
        meshes.append(models.mesh(flags, (i, models.NONE, models.NONE), [(0, 1, 2), (0, 2, 3)], [], [], vertices))
    # A light strip along the boards' top, the grey Targa drawn additive.
    strip = [((-total / 2, top + 0.05, 0.0), (0.0, 1.0)), ((total / 2, top + 0.05, 0.0), (1.0, 1.0)),
             ((total / 2, top + 0.2, 0.0), (1.0, 0.0)), ((-total / 2, top + 0.2, 0.0), (0.0, 0.0))]
    vertices = [models.vertex(p, facing, uv, (0.0, 0.0), 0xFFFFC080) for p, uv in strip]
    meshes.append(models.mesh(models.MESH_DOUBLE_SIDED | MESH_ADDITIVE, (len(BOARDS) - 1, models.NONE, models.NONE),
                              [(0, 1, 2), (0, 2, 3)], [], [], vertices))
    textures = [models.texture_record("Objects\\Demo\\" + name, wrap=False) for name, _, _ in BOARDS]
    return models.rom(textures, meshes, (-total / 2, 0.0, -0.1, total / 2, top + 0.2, 0.1))


# ---- The tour ----

POND = level.demo_world.POND
# The bike stands in the pond; the stand of the tour stands beyond it.
BOARDS_BIKE = (POND[0], level.demo_world.FLOOR_Y + 3.0, POND[1] - 2.0)
BOARDS_AT = (POND[0], level.demo_world.FLOOR_Y, POND[1] + POND[3] - 2.0)


def pond_stand_mission(heading, objects, message):
    """A mission that stands the bike in the pond before scripted objects:
    heading is its comment lines, objects (script, (x, y, z)) pairs."""
    return heading + """\
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
CreateViewports(1)
CreateDevFreerideVehicle()
Anim.LoadDefaultDirtBikeAnims()
AddRider(0, "Riders/DemoRider")
EndLoadingScreen()
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
MoveVehicle(0, %g, %g, %g)
State.StartMission()
""" % BOARDS_BIKE + "".join('Object.CreateScriptedObject("%s", %g, %g, %g)\n' % ((script,) + at)
                           for script, at in objects) + 'print("%s")\n' % message


def standing_pad(heading, mission):
    # Nothing pressed: the bike stands for the whole run.
    return "# %s (--mission=%s --frames=240 --pad-script=Content/Host/%s.pad).\n0.0 0 insert\n" % (
        heading, mission, mission)


BOARDS_SCRIPT = pond_stand_mission("-- The Targa boards (--mission=TourBoards, Content/Host/TourBoards.pad).\n",
                                   [("levels/Demo/TargaBoards", BOARDS_AT)],
                                   "Tour boards: the bike stands in the pond; the boards stand beyond it")
BOARDS_PAD = standing_pad("The Targa boards", "TourBoards")


def main(write, checked_lua):
    write(LEVEL + "/Scripts/TourBoards.luc", checked_lua(BOARDS_SCRIPT, "TourBoards.luc"))
    write("Host/TourBoards.pad", BOARDS_PAD.encode("ascii"))
    write("Objects/Demo/tour_boards.rom", boards_model())
    for name, targa, stub in BOARDS:
        write("Objects/Demo/%s.tga" % name, targa())
        write("Objects/Demo/%s.bog" % name, stub())
