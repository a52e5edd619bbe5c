#!/usr/bin/env python3
"""Writes the generated seed files of the fuzz targets whose formats are
small binary layouts: image files, collision skins (read alone and as a
level loads them), collision files, world files (".row"), point files and
UTF-8 texts; and of the text inputs: host options, environment texts,
require's templates, the settings file and content script chunks. Each seed shows one shape of its format (a size, a count, a kind, a
boundary) so that the fuzzers start from every branch of the readers rather
than rediscover them. Hand-made seeds beside them are left alone.

Deterministic: the same script always writes the same bytes.
Usage: tools/make_fuzz_seeds.py
"""
import math
import os
import shutil
import struct
import subprocess
import tempfile

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz", "corpus")


def put(target, name, data):
    folder = os.path.join(TOP, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# ---- Image files ("DDS ") ----------------------------------------------------

FLAG_MIPMAPCOUNT = 0x20000
PF_ALPHA, PF_FOURCC, PF_RGB = 0x1, 0x4, 0x40
CAPS2_CUBE = 0x200


def image_header(width, height, levels, pixel_format, caps2=0):
    flags = 0x1007 | (FLAG_MIPMAPCOUNT if levels > 1 else 0)
    header = struct.pack("<4sIIIIII", b"DDS ", 124, flags, height, width, 0, 0)
    header += struct.pack("<I", levels) + b"\0" * 44
    header += pixel_format
    header += struct.pack("<IIIII", 0x1000, caps2, 0, 0, 0)
    assert len(header) == 128
    return header


def rgb_format(bits, r, g, b, a):
    flags = PF_RGB | (PF_ALPHA if a else 0)
    return struct.pack("<IIIIIIII", 32, flags, 0, bits, r, g, b, a)


def fourcc_format(code):
    return struct.pack("<II4sIIIII", 32, PF_FOURCC, code, 0, 0, 0, 0, 0)


def level_bytes(width, height, bits, block):
    if block:
        return max(1, (width + 3) // 4) * max(1, (height + 3) // 4) * block
    return width * height * bits // 8


def image(width, height, levels, pixel_format, bits, block=0, caps2=0, cut=0):
    data = bytearray(image_header(width, height, levels, pixel_format, caps2))
    w, h = width, height
    for level in range(levels):
        n = level_bytes(w, h, bits, block)
        data += bytes((i * 37 + level) & 0xFF for i in range(n))
        w, h = max(1, w // 2), max(1, h // 2)
    return bytes(data[: len(data) - cut])


def image_seeds():
    t = "platform_imagefile"
    put(t, "r5g6b5_4x2", image(4, 2, 1, rgb_format(16, 0xF800, 0x07E0, 0x001F, 0), 16))
    put(t, "a1r5g5b5_2x2", image(2, 2, 1, rgb_format(16, 0x7C00, 0x03E0, 0x001F, 0x8000), 16))
    put(t, "x1r5g5b5_2x1", image(2, 1, 1, rgb_format(16, 0x7C00, 0x03E0, 0x001F, 0), 16))
    put(t, "a4r4g4b4_1x4", image(1, 4, 1, rgb_format(16, 0x0F00, 0x00F0, 0x000F, 0xF000), 16))
    put(t, "x8r8g8b8_mips_8x4", image(8, 4, 4, rgb_format(32, 0xFF0000, 0xFF00, 0xFF, 0), 32))
    put(t, "dxt3_mips_8x8", image(8, 8, 4, fourcc_format(b"DXT3"), 0, 16))
    put(t, "dxt2_4x4", image(4, 4, 1, fourcc_format(b"DXT2"), 0, 16))
    put(t, "dxt4_4x4", image(4, 4, 1, fourcc_format(b"DXT4"), 0, 16))
    put(t, "dxt1_12x4_odd", image(12, 4, 1, fourcc_format(b"DXT1"), 0, 8))
    put(t, "cube_refused", image(4, 4, 1, rgb_format(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), 32, caps2=CAPS2_CUBE))
    put(t, "mips_cut_short", image(4, 4, 3, rgb_format(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), 32, cut=5))
    put(t, "unknown_fourcc", image(4, 4, 1, fourcc_format(b"ATI2"), 0, 16))


# ---- Collision skins ------------------------------------------------------------

EMPTY_LOW, EMPTY_HIGH = 9e30, -9e30


def plane(nx, ny, nz, d):
    return struct.pack("<4f", nx, ny, nz, d)


def box(lo, hi):
    return struct.pack("<6f", *lo, *hi)


def triangle(x, z, material):
    # A floor triangle at height 0 with its three edge planes and bounds.
    p = [(x, 0, z), (x, 0, z + 1), (x + 1, 0, z)]
    data = plane(0, 1, 0, 0)
    data += plane(-1, 0, 0, x) + plane(0, 0, -1, z) + plane(0.7071, 0, 0.7071, -(x + z + 1) * 0.7071)
    data += box((x, 0, z), (x + 1, 0, z + 1))
    data += struct.pack("<I", material)
    assert len(data) == 92
    return data


def node(children, count, first, lo, hi):
    return struct.pack("<4iii", *children, count, first) + box(lo, hi)


def skin(triangles, nodes):
    data = struct.pack("<I", len(triangles)) + b"".join(triangles)
    return data + struct.pack("<I", len(nodes)) + b"".join(nodes)


def skin_seeds(t="physics_skin"):
    none = [-1, -1, -1, -1]
    tris = [triangle(i, i % 3, (i * 7) & 0xFFFF) for i in range(6)]
    world = ((0, 0, 0), (7, 0, 4))
    put(t, "one_leaf", skin(tris[:1], [node(none, 1, 0, (0, 0, 0), (1, 0, 1))]))
    put(t, "no_nodes", skin(tris[:2], []))
    put(t, "empty", skin([], []))
    four = [node([1, 2, 3, 4], 0, -1, *world)] + [node(none, 1, i, *world) for i in range(4)]
    put(t, "four_children", skin(tris[:4], four))
    # A chain of inner nodes down to the deepest allowed leaf, and one more.
    for depth, name in ((64, "chain_deepest"), (65, "chain_too_deep")):
        chain = [node([i + 1, -1, -1, -1], 0, -1, *world) for i in range(depth - 1)]
        chain.append(node(none, 2, 0, *world))
        put(t, name, skin(tris[:2], chain))
    shared = [node([1, 1, -1, -1], 0, -1, *world), node(none, 1, 0, *world)]
    put(t, "shared_child", skin(tris[:1], shared))
    leaf_with_child = [node([1, -1, -1, -1], 1, 0, *world), node(none, 1, 0, *world)]
    put(t, "leaf_with_child", skin(tris[:1], leaf_with_child))
    put(t, "past_the_end", skin(tris[:2], [node(none, 3, 0, *world)]))
    put(t, "backward_child", skin(tris[:2], [node(none, 1, 0, *world), node([0, -1, -1, -1], 0, -1, *world)]))
    put(t, "empty_bounds", skin(tris[:1], [node(none, 1, 0, (EMPTY_LOW,) * 3, (EMPTY_HIGH,) * 3)]))
    nan = bytearray(tris[0])
    nan[8:12] = struct.pack("<I", 0x7FC00000)
    put(t, "nan_triangle", skin([bytes(nan)], [node(none, 1, 0, *world)]))


# ---- Collision files ----------------------------------------------------------------


def record(*values):
    return struct.pack("<4f", *values)


def collision_file(groups, spheres, sphere_count=None):
    data = struct.pack("<i", len(groups))
    for planes in groups:
        if isinstance(planes, int):
            data += struct.pack("<i", planes)
            continue
        data += struct.pack("<i", len(planes)) + b"".join(planes)
    count = len(spheres) if sphere_count is None else sphere_count
    return data + struct.pack("<i", count) + b"".join(spheres)


def collision_seeds():
    t = "world_collisionfile"
    cube = [record(*n, 1.0) for n in ((1, 0, 0), (-1, 0, 0), (0, 1, 0), (0, -1, 0), (0, 0, 1), (0, 0, -1))]
    put(t, "cube_hull.hsc", collision_file([cube], []))
    put(t, "spheres_only.hsc", collision_file([], [record(0, 1, 0, 0.5), record(1, 1, 0, 0.25)]))
    put(t, "negative_counts.hsc", collision_file([-3, cube[:2]], [], sphere_count=-1))
    put(t, "last_group_wins.hsc", collision_file([cube[:3], 0, cube[3:]], [record(0, 0, 0, 1)]))
    put(t, "count_past_end.hsc", collision_file([cube[:1]], [record(0, 0, 0, 1)], sphere_count=5))
    put(t, "infinite.hsc", collision_file([[record(math.inf, 0, 0, 1)]], []))
    put(t, "huge_count.hsc", collision_file([0x7FFFFFFF], []))


# ---- UTF-8 texts -----------------------------------------------------------------------


def utf8_seeds():
    t = "kiln_utf8"
    put(t, "widths", "a\u00e9\u20ac\U0001F600z".encode())
    # The six-byte form reaches U+7FFFFFFF; five and six bytes, then the top.
    put(t, "long_forms", b"\xf8\x88\x80\x80\x80\xfc\x84\x80\x80\x80\x80\xfd\xbf\xbf\xbf\xbf\xbf")
    put(t, "overlong_and_surrogates", b"\xc0\xaf\xe0\x80\xaf\xed\xa0\x80\xed\xbf\xbf\xef\xbb\xbf")
    put(t, "cut_sequences", b"ab\xe2\x82\xcc\x80\xf0\x9f\x98")
    put(t, "stray_continuations", b"\x80\xbf\x80x\xbfy")
    put(t, "case_pairs", "\u00c0\u00e0\u0178\u00ff\u0130i\u0131I\u1e9e\u00df".encode())
    put(t, "group_template", b"%(%d%s)s %1 %2 %3 %4 %% %5 %")
    put(t, "tokens", "a, b \u00a7c,,  d\u00a7".encode())
    put(t, "latin1_edges", "\u007f\u0080\u00ff\u0100\uffff".encode())


def point(name, position, rows=(1, 0, 0, 0, 1, 0, 0, 0, 1)):
    return name[:32].ljust(32, b"\0") + struct.pack("<12f", *position, *rows)


def point_file(points, magic=b"POINT 1.00", count=None):
    header = magic[:16].ljust(16, b"\0") + struct.pack("<I", len(points) if count is None else count)
    return header + b"".join(points)


def point_seeds():
    t = "worldfx_pointfile"
    parts = [point(b"part%dpoint%d" % (p, k), (p, k, 0)) for p in (1, 2) for k in (1, 2, 3)]
    put(t, "parts", point_file(parts))
    put(t, "full_name_and_duplicate", point_file([point(b"A" * 32, (1, 2, 3)), point(b"a" * 32, (4, 5, 6))]))
    put(t, "other_magic", point_file([point(b"centre4", (0, 1, 0))], magic=b"POINT 1.10"))
    put(t, "empty", point_file([]))
    put(t, "count_past_bytes", point_file([point(b"x", (0, 0, 0))], count=2))
    put(t, "not_finite", point_file([point(b"x", (math.inf, 0, math.nan))]))
# ---- World files (".row") ---------------------------------------------------------------

NONE = 0xFFFFFFFF


def name(text, width):
    return text.encode().ljust(width, b"\0")[:width]


def row_mesh(flags, textures, corners, grid=0, strip=0):
    """A quad mesh record (two triangles) with grid and strip patches."""
    out = struct.pack("<11I", flags, *textures, 2, 4, grid, strip, NONE, NONE, NONE)
    out += struct.pack("<6I", 0, 1, 2, 0, 2, 3)
    for x, y, z in corners:
        out += struct.pack("<12fI", x, y, z, 0, 1, 0, 0, 0, 1, 1, 0, 1, 0xFFFFFFFF)
    for p in range(grid + strip):
        out += b"\0" * 12 + struct.pack("<48f", *[float(i % 4) for i in range(16)], *[float(p)] * 16,
                                         *[float(i // 4) for i in range(16)])
        out += struct.pack("<96f", *[float(i % 2) for i in range(96)]) + struct.pack("<4I", *[0xFFFFFFFF] * 4)
    return out


def row_node(meshes, radius, centre, first=False, second=False):
    return struct.pack("<If3f6f2B2x", meshes, radius, *centre, -1, -1, -1, 1, 1, 1, first, second)


def row_file(sections, tree, magic="ROW 2.25"):
    """sections: nine lists of records in header order."""
    return (name(magic, 12) + struct.pack("<I", 7) + struct.pack("<9I", *[len(s) for s in sections]) +
            struct.pack("<I", 0) + b"".join(b"".join(s) for s in sections) + tree)


def row_seeds():
    t = "worldfx_rowfile"
    identity = (1, 0, 0, 0, 1, 0, 0, 0, 1)
    quad = [(-1, -1, 10), (-1, 1, 10), (1, 1, 10), (1, -1, 10)]
    textures = [name("white", 128) + bytes([0, 1, 1, 0]) + struct.pack("<2I", 0, 0),
                name("other", 128) + bytes([0, 0, 0, 1]) + struct.pack("<2I", 1, 2)]
    mirrors = [b"\0" * 20 + struct.pack("<12f", *sum(quad, ()))]
    boxes = [name("GlobalWeather", 64) + struct.pack("<15f", 0, 0, 0, 1, 1, 1, *identity)]
    points = [name("start", 32) + struct.pack("<3f", 1, 2, 3)]
    lights = [name(n, 32) + struct.pack("<If9f", kind, 500, 0, 1, 0, 0, -1, 0, *colour)
              for n, kind, colour in (("ambient", 1, (64, 64, 64)), ("sun", 0, (255, 255, 255)),
                                      ("lamp", 3, (255, 0, 0)))]
    instances = [name(n, 32) + name("rock", 32) + struct.pack("<15fI", 0, 0, 0, 1, 1, 1, *identity, 0xFFFFFFFF)
                 for n in ("SCENERY a", "VISWALL", "viswall")]
    facemes = [name("tree", 32) + name("white", 32) + struct.pack("<6fI2fI", 0, 0, 10, 0, 1, 0, 1, 1, 2, 0xFFFFFFFF)]
    projections = [name("splat", 32) + struct.pack("<15fI", 0, 0, 0, 1, 1, 1, *identity, 0)]
    anims = [name("water", 32)]
    every = [textures, mirrors, boxes, points, lights, instances, facemes, projections, anims]
    two_leaves = (row_node(0, 20, (0, 0, 10), True, True) +
                  row_node(2, 5, (0, 0, 10)) + row_mesh(0, (0, NONE, NONE), quad) +
                  row_mesh(0x4, (0, 1, NONE), quad, grid=1) +
                  row_node(1, 5, (0, 0, 10)) + row_mesh(0x10, (1, NONE, 0), quad, strip=1))
    put(t, "every_record.row", row_file(every, two_leaves))
    put(t, "lower_case.row", row_file([textures[:1]] + [[]] * 8, row_node(1, 5, (0, 0, 10)) +
                                      row_mesh(0, (0, NONE, NONE), quad), magic="row 2.25"))
    put(t, "childless_inner.row", row_file([textures[:1]] + [[]] * 8,
                                           row_node(0, 20, (0, 0, 10), True, True) + row_node(0, 1, (0, 0, 0)) +
                                           row_node(1, 5, (0, 0, 10)) + row_mesh(0, (0, NONE, NONE), quad)))
    put(t, "bad_texture_index.row", row_file([textures[:1]] + [[]] * 8, row_node(1, 5, (0, 0, 10)) +
                                             row_mesh(0, (4, NONE, NONE), quad)))
    put(t, "cut_tree.row", row_file(every, two_leaves[:200]))


# ---- Host options, environment texts, require, settings, content chunks -------


def host_seeds():
    t = "main_hostoptions"
    put(t, "every_option", b"\0".join([b"--content=Content", b"--archive=archive.xml", b"--window", b"--scale=3",
                                        b"--window-capture=shot.tga", b"--sound-capture=mix.wav", b"-noarchive"]))
    put(t, "help", b"--help")
    put(t, "no_value", b"--content=")
    put(t, "scale_out_of_range", b"--scale=99")
    put(t, "variable_empty_folder", b"-level\0rio\0Empty")
    put(t, "variable_file", b"file.txt")
    put(t, "linked", b"--content=Linked")
    t = "platform_environment"
    put(t, "pal", b"PAL-I\0widescreen,720p,pal60\0german")
    put(t, "ntsc_j", b"ntsc-j\0\0/home/player")
    put(t, "flags_only", b"\0letterbox,,480p,1080i,unknown")
    put(t, "unset_variable", b"\0/xdg\0/home/player")


def require_seeds():
    t = "core_lua_require"
    put(t, "default_path", b"\0mod")
    put(t, "templates", b"lib/?.luc;?.lua;lib/?.lua\0compiled")
    put(t, "loop", b"?.lua\0scripts/loop")
    put(t, "many_marks", b"??;?/?.lua\0mod")
    put(t, "other_system", b"MEM|?;HOST|?.lua\0fails")
    put(t, "nested", b"lib/?.lua;?.lua\0Nested")


def settings_seeds():
    t = "core_globalsettings"
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Content", "Settings", "Settings.xml")
    if os.path.exists(source):
        with open(source, "rb") as f:
            put(t, "shipped.xml", f.read())
    put(t, "one_group.xml", b'<Root FileVersion="1.0000000">\n  <Crashing mMinCrashRespotTime="1e39" '
                            b'mBailTime="nan" />\n</Root>\n')
    put(t, "lists.xml", b'<Root FileVersion="1.0000000">\n  <ObjectListSizes mObjectListSize_Object="-5" '
                        b'mSmashingBodyPoolSize="4000000000" />\n</Root>\n')


def demo_car_family_seeds():
    """The demo mini car's, golf kart's and kart's own files: their tuning
    (behind the parameter target's kind byte: 1 the car's reader, 2 the
    kart's), point files and hulls."""
    content = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Content", "vehicles")
    files = [("physics_params", "demo_mini_car.params", b"1", "Cars/Mini_Car/Car.params"),
             ("physics_params", "demo_golf_kart.params", b"1", "Cars/Golf_Kart/Car.params"),
             ("physics_params", "demo_kart.params", b"2", "Karts/QX_Kart_1/Kart.params"),
             ("worldfx_pointfile", "demo_golf_kart", b"", "Cars/Golf_Kart/Body.pts"),
             ("worldfx_pointfile", "demo_kart", b"", "Karts/QX_Kart_1/Kart.pts"),
             ("world_collisionfile", "demo_kart.hsc", b"", "Karts/QX_Kart_1/Kart.hsc")]
    for target, name, head, relative in files:
        source = os.path.join(content, relative)
        if os.path.exists(source):
            with open(source, "rb") as f:
                put(target, name, head + f.read())


def content_chunk_seeds():
    t = "core_lua_content"
    put(t, "source.lua", b"local t = { 1, 2, 'three' }\nfunction f(a, ...) return #t + a end\n")
    put(t, "cut.lua", b"function f(")
    luac = shutil.which("luac5.1")
    if luac is None:
        return
    for name, source in (("function.luc", b"local x = 1\nfunction f(a, b) return a .. b, x end\nreturn f"),
                         ("table.luc", b"return { n = 1.5, s = 'text', t = { true, false } }")):
        with tempfile.TemporaryDirectory() as work:
            script = os.path.join(work, "in.lua")
            out = os.path.join(work, "out.luc")
            with open(script, "wb") as f:
                f.write(source)
            subprocess.run([luac, "-s", "-o", out, script], check=True)
            with open(out, "rb") as f:
                put(t, name, f.read())


# ---- Map-entity files (".ent") -----------------------------------------------
# Written by the level tool's map-entity writer ("zorvex-level ent", built
# into build/tools as make_content.py builds it), each record a list of the
# tool's fields; a few damaged tails are appended by hand.

ENT_KINDS = [10, 20, 30, 40, 45, 46, 47, 48, 50, 55, 57, 60, 70, 80, 90, 100, 101, 104, 105, 106, 107, 108, 109,
             110, 111, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130,
             131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141]


def ent_file(tool, rows):
    work = tempfile.mkdtemp(prefix="zorvex-ent-")
    try:
        arguments = [tool, "ent", work, "seed.ent"]
        for row in rows:
            arguments += ["--entity"] + row
        subprocess.run(arguments, check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(work, "seed.ent"), "rb") as f:
            return f.read()
    finally:
        shutil.rmtree(work)


def ent_seeds(t="world_mapentities"):
    import make_content
    tool = os.path.join(make_content.build_tools(), "zorvex-level")
    f = lambda *values: ["f:%g" % v for v in values]
    pair = lambda target, message: ["id:" + target, "u:%d" % message]
    gate = lambda name, z, following: ["105", name] + f(3, 3, 1) + f(0, 0, z) + f(0, 0, 0) + ["id:" + following, "u:1"]
    race = ["106", "race", "i:0", "id:g0"] + pair("done", 0) + ["z:16"] + pair("laps", 0)
    counters = [["40", name, "i:2", "u:0"] + pair("relay", 0) for name in ("done", "laps")]
    put(t, "empty", struct.pack("<I", 0xFFFFFFFF))
    put(t, "every_kind", ent_file(tool, [[str(kind), "k%d" % kind, "z:%d" % (kind % 7 * 4)] for kind in ENT_KINDS]))
    put(t, "relay_ring", ent_file(tool, [["100", "a"] + pair("b", 0) + pair("b", 0),
                                        ["100", "b"] + pair("a", 0) + pair("c", 0),
                                        ["100", "c"] + pair("a", 0), ["10", "go"] + pair("a", 0)]))
    put(t, "gate_loop", ent_file(tool, [gate("g0", 0, "g1"), gate("g1", 8, "g2"), gate("g2", 16, "g1"), race,
                                        ["10", "start"] + pair("race", 0)] + counters +
                                       [["100", "relay"] + pair("race", 0)]))
    put(t, "respot", ent_file(tool, [["48", "p", "u:1"] + f(0, 0, 0, 0, 3.14159, 0) + ["u:2", "u:0"] + pair("", 0),
                                     ["48", "q", "u:0"] + f(8, 0, 0, 0, 1.5, 0) + ["u:1", "u:1"] + pair("r", 1),
                                     ["101", "r", "u:2"] + f(4, 4, 4) + ["id:p"] + f(0, 0, 0, 0, 0, 0),
                                     ["46", "s", "u:0"] + f(6, 0, 0) + ["id:q"] + f(0, 0, 0),
                                     ["45", "fin"] + f(2, 2, 2, 0, 0, 0, 0, 0, 0) + pair("q", 1) + ["u:1", "id:p"],
                                     ["116", "tp"] + f(1, 2, 3, 0, 0, 0) + ["u:0"]]))
    put(t, "logic", ent_file(tool, [["109", "rr"] + pair("c", 0) + pair("d", 0) + ["z:24", "u:1"] + pair("e", 3),
                                    ["40", "c", "i:3", "u:1"] + pair("rr", 3) + ["i:1"], ["100", "d"] + pair("rr", 0),
                                    ["121", "e", "u:1"], ["125", "ff", "u:1", "z:40", "u:1"],
                                    ["134", "pe"] + pair("ff", 0) + ["u:28", "u:2"], ["135", "pa", "u:1", "u:7", "i:5"],
                                    ["139", "rc"] + f(1, 2, 3, 0, 0, 0, 0, 0, 0) + ["u:1", "u:1", "u:1"]]))
    # A path mover's model name and a message text filling their fields with
    # no terminator.
    full = ["u:0x41414141"] * 8
    put(t, "unterminated_texts", ent_file(tool, [["110", "mover", "u:0", "u:0", "u:1", "f:2", "u:0"] + full,
                                                 ["120", "text", "u:0", "u:1", "u:0"] + ["u:0x42424242"] * 16]))
    # Movers, branching path groups, a looping camera path, an effect chain
    # and the mission flow wired together.
    node = lambda kind, name, x, following, *tail: [kind, name] + f(0, 0, 0) + ["id:" + following] + f(x, 0, 0) + list(tail)
    put(t, "paths_and_flow", ent_file(tool, [
        node("111", "m0", 0, "m1"), node("111", "m1", 10, "m2", *f(0, 6.1, 0)), node("111", "m2", 20, "m3", *f(0, 0.2, 0)),
        node("111", "m3", 30, "m1"),
        ["110", "mover", "id:m0", "u:2", "u:1", "f:4", "u:0", "t32:"] + pair("cut", 0) + pair("timer", 0) + ["u:1"],
        node("90", "g0", 0, "g1", "u:0", *f(1, 2)) + ["u:1", "u:0", "f:0", "id:g2"],
        node("90", "g1", 10, "g2", "u:0", *f(1, 2)) + ["u:0", "u:1", "f:5", "id:g0"],
        node("90", "g2", 20, "g0", "u:0", *f(1, 2)) + ["u:0", "u:0", "f:0", "id:"],
        ["80", "group", "id:g0"],
        node("30", "c0", 0, "c1", *f(1, 0.5, 1.5)), node("30", "c1", 10, "c2", *f(1, 0.5, -2)),
        node("30", "c2", 20, "c0", *f(1, 0.5, 0)),
        ["20", "cut", "u:1", "u:0", "u:1", "id:c0", "id:c1", "f:0", "f:2", "f:0.5", "u:1"] + pair("mission", 1) +
        pair("timer", 0) + ["u:0", "f:0.25", "f:0", "u:0"],
        ["138", "e0", "u:0", "id:e1"] + f(0, 0, 0), ["138", "e1", "u:0", "id:e0"] + f(5, 0, 0),
        ["137", "fx", "u:7", "id:e0"],
        ["107", "mission", "u:3"] + pair("timer", 3) + pair("cut", 2) + ["u:0", "id:start", "id:stop", "u:1"],
        ["132", "start"], ["60", "timer", "i:0"] + pair("stop", 0) + ["u:1"], ["117", "stop", "id:mission"],
        ["113", "gap", "id:za", "id:zb", "u:2"] + pair("mission", 0) + pair("", 0) + ["i:10", "u:0"],
        ["114", "za", "u:0", "f:4"] + ["z:8"] + f(0, 0, 0), ["114", "zb", "u:2"] + f(4, 4, 4) + f(20, 0, 0),
        ["119", "combo", "u:0", "f:4", "z:8"] + f(0, 0, 0, 0, 0, 0) + ["i:100"] + pair("gap", 0) + pair("", 0) +
        pair("", 0) + ["u:1", "i:0"] + pair("fx", 0),
        ["126", "choice", "u:1", "u:1", "u:0", "u:3", "u:0"] + pair("a", 0) * 4 + ["t64:voice.wav"],
        ["122", "marker", "u:1", "u:0"] + f(1, 2, 3) + ["id:mover"],
    ]))
    # Object spawners of every built code (pickups, a row of them along
    # spawn path nodes, boats with and without a path group, a smasher, an
    # AI rider) and pedestrian areas (enabled, counted by default, disabled).
    spawner = lambda name, code, x, group, trigger, row, count: (
        ["57", name, "u:%d" % code, "u:1"] + f(x, 0, 4) + f(0, 0.5, 0) + pair("", 0) + pair("relay", 0) +
        ["id:" + group, "u:1", "u:%d" % trigger, "id:" + row, "i:%d" % count])
    area = lambda name, x, disabled, count: ["115", name] + f(x, 1, 0, 4, 1, 4, 0, 0.3, 0) + ["u:%d" % disabled,
                                                                                          "i:%d" % count]
    put(t, "spawners_and_areas", ent_file(tool, [
        spawner("bail", 1020, 0, "", 0, "", 0), spawner("riding", 1021, 4, "", 1, "", 0),
        spawner("row", 1021, 8, "", 0, "s0", 3), spawner("boat", 451, 0, "group", 0, "", 0),
        spawner("ski", 452, 0, "", 0, "", 0), spawner("target", 800, 12, "", 0, "", 0),
        spawner("rider", 50, 16, "group", 0, "", 0),
        node("136", "s0", 0, "s1", *f(0, 0, 0)), node("136", "s1", 10, "s2", *f(0, 0, 0)),
        node("136", "s2", 20, "s3", *f(0, 0, 0)), node("136", "s3", 30, "", *f(0, 0, 0)),
        node("90", "g0", 0, "g1", "u:0", *f(1, 2)) + ["u:1", "u:0", "f:0", "id:"],
        node("90", "g1", 10, "g0", "u:0", *f(1, 2)) + ["u:0", "u:0", "f:0", "id:"],
        ["80", "group", "id:g0"], ["100", "relay"] + pair("bail", 0),
        area("people", 0, 0, 3), area("crowd", 8, 0, 0), area("off", 16, 1, 2),
    ]))
    whole = ent_file(tool, [["100", "a"] + pair("a", 0)])
    put(t, "length_past_end", whole[:-4] + struct.pack("<3I", 100, 1, 0x7FFFFFF0))
    put(t, "cut_header", whole[:-4] + struct.pack("<I", 48) + b"\x01\x00")
    put(t, "no_end_marker", whole[:-4])


if __name__ == "__main__":
    image_seeds()
    skin_seeds()
    skin_seeds("world_levelskin")
    host_seeds()
    require_seeds()
    settings_seeds()
    content_chunk_seeds()
    demo_car_family_seeds()
    collision_seeds()
    row_seeds()
    ent_seeds()
    utf8_seeds()
    point_seeds()
