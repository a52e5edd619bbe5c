#!/usr/bin/env python3
"""Makes the demo content in Content/ that the game reads at start-up.

  Settings/Settings.xml        every tweak group and key with its default
  Strings/text_<code>.txt      a text for every string name (English; the
                               other languages the start-up may pick are
                               copies until they are translated)
  scripts/startup.luc          tools/content/scripts/startup.lua, compiled
                               with luac5.1
  scripts/soundlook.lua,       the sound scripts the start-up runs (empty
  scripts/soundsetup.lua       until the sound system exists)
  Sections/Loading.tga         the loading image: an uncompressed 8-bit
                               colour-mapped TGA (palette from byte 18,
                               pixels from byte 786, top row first)

Run from anywhere: tools/make_content.py. The output is committed; run it
again after changing a source here or the string names.
"""
import math
import os
import re
import shutil
import struct
import subprocess
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CONTENT = os.path.join(TOP, "Content")
NAMES_SOURCE = os.path.join(TOP, "Code", "Game", "core", "StringNames.cpp")
SCRIPT_SOURCES = os.path.join(TOP, "tools", "content")
STARTUP_SOURCE = "scripts/startup.lua"  # below SCRIPT_SOURCES

# Languages the start-up and the front end pick from the console settings.
LANGUAGES = ["en_US", "en_GB", "fr", "de", "es", "it"]

# (group, [(key, type, default)]) in file order; every key, so the file loads
# without a missing one.
TWEAKS = [
    ("Crashing", [
        ("mMinCrashRespotTime", "f", 2.0), ("mMaxCrashRespotTime", "f", 20.0),
        ("mRagdollStationaryCrashRespotDelayTime", "f", 20.0), ("mBailTime", "f", 1.0),
        ("mBailSwerveRight", "f", 2.0), ("mBailSwerveUp", "f", 3.0), ("mNoInputDuration", "f", 1.0),
        ("mBoneBreakFactor", "f", 1.0), ("mBoneFractureFactor", "f", 1.0),
        ("mCrashSloMoTimeScaleSlow", "f", 0.05), ("mCrashSloMoTimeScaleNormal", "f", 0.2),
        ("mCrashSloMoTimeScaleFast", "f", 1.0), ("mPhysicsTimeScaleTimeScale", "f", 0.5)]),
    ("DriverTweaks", [
        ("mPlayerDrunkSteerModifier", "f", 0.99), ("mPlayerAlwaysNitroAccelerationValue", "f", 0.75)]),
    ("NumVehicles", [("mNumATVModels", "i", 3), ("mNumMotoModels", "i", 3), ("mNumDirtModels", "i", 2)]),
    ("ObjectListSizes", [
        ("mObjectListSize_Object", "i", 400), ("mObjectListSize_Physical", "i", 400),
        ("mObjectListSize_PhysicalStatic", "i", 400), ("mObjectListSize_PhysicalDynamic", "i", 400),
        ("mObjectListSize_PhysicalScripted", "i", 50), ("mObjectListSize_Vehicle", "i", 400),
        ("mObjectListSize_Render", "i", 550), ("mObjectListSize_Colliding", "i", 400),
        ("mObjectListSize_Smashing", "i", 400), ("mObjectListSize_ProcessInputs", "i", 400),
        ("mObjectListSize_Kill", "i", 400), ("mSmashingBodyPoolSize", "i", 40)]),
    ("Vibro", [("mVibro_Time", "f", 1.0), ("mVibro_MinImpulse", "f", 0.0), ("mVibro_UnitImpulse", "f", 1.0)]),
    ("Misc", [("mCameraLookFollowTransitionSpeed", "f", 3.0), ("mHangTime", "f", 0.1)]),
    ("TerritoryVersion", [("mbIsEuroVersion", "i", 0)]),
]


def write(relative, data):
    path = os.path.join(CONTENT, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)
    print("wrote", os.path.relpath(path, TOP))


def settings_xml():
    lines = ['<Root FileVersion="1.0000000">']
    for group, keys in TWEAKS:
        fields = " ".join(
            '%s="%s"' % (key, ("%.7f" % value) if kind == "f" else str(value)) for key, kind, value in keys)
        lines.append("  <%s %s />" % (group, fields))
    lines.append("</Root>")
    return ("\n".join(lines) + "\n").encode("ascii")


def string_names():
    with open(NAMES_SOURCE, encoding="ascii") as source:
        text = source.read()
    body = text[text.index("kStringNames[kStringNameCount] = {"):]
    names = re.findall(r'"([A-Za-z0-9_]+)"', body)
    if len(names) != 1940:
        sys.exit("make_content: expected 1940 string names, found %d" % len(names))
    return names


def readable(name):
    words = name.replace("_", " ").strip().lower()
    return words[:1].upper() + words[1:]


def strings_text(names):
    # One entry a line: name, a tab, the text; CR LF line ends.
    return "".join("%s\t%s\r\n" % (name, readable(name)) for name in names).encode("utf-8")


def compile_startup():
    luac = shutil.which("luac5.1")
    if luac is None:
        sys.exit("make_content: luac5.1 is missing (Debian package lua5.1)")
    target = os.path.join(CONTENT, "scripts", "startup.luc")
    os.makedirs(os.path.dirname(target), exist_ok=True)
    # Run beside the source so that the chunk records "scripts/startup.lua"
    # as its source name, not a path of this machine.
    subprocess.run([luac, "-o", target, STARTUP_SOURCE], check=True, cwd=SCRIPT_SOURCES)
    print("wrote", os.path.relpath(target, TOP))


SOUND_SCRIPT = """-- %s: run by the start-up in script state 0. The sound system and its
-- script tables are not built yet, so there is nothing to set up here.
"""

# 5 x 7 glyphs of the letters the loading image needs.
GLYPHS = {
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "I": ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "G": ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
}


def loading_tga(width=320, height=240):
    # Palette: 0 black (drawn as texel 0), 1..127 a dark blue ramp for the
    # background, 128..254 an orange ramp for the cog, 255 white text.
    palette = bytearray()
    for i in range(256):
        if i == 0:
            r, g, b = 0, 0, 0
        elif i < 128:
            t = i / 127.0
            r, g, b = int(10 + 20 * t), int(14 + 30 * t), int(30 + 60 * t)
        elif i < 255:
            t = (i - 128) / 126.0
            r, g, b = int(150 + 105 * t), int(70 + 110 * t), int(10 + 30 * t)
        else:
            r, g, b = 255, 255, 255
        palette += bytes((b, g, r))

    pixels = bytearray(width * height)
    cx, cy = width / 2.0, height * 0.42
    teeth, outer, inner, hole = 12, 62.0, 48.0, 18.0
    for y in range(height):
        for x in range(width):
            # Background: a vertical ramp, darker at the edges.
            shade = 1 + int(100 * (1.0 - abs(y - height / 2.0) / (height / 2.0)))
            index = max(1, min(127, shade))
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            radius = math.hypot(dx, dy)
            angle = math.atan2(dy, dx)
            tooth = (math.cos(angle * teeth) > 0.2)
            edge = outer if tooth else inner
            if hole < radius < edge:
                light = 0.5 + 0.5 * (-dx - dy) / (radius * 1.4142)
                index = 128 + int(126 * max(0.0, min(1.0, light)))
            pixels[y * width + x] = index

    text, scale = "LOADING", 4
    text_width = (len(text) * 6 - 1) * scale
    left, top = (width - text_width) // 2, int(height * 0.78)
    for n, letter in enumerate(text):
        for row, bits in enumerate(GLYPHS[letter]):
            for column, bit in enumerate(bits):
                if bit != "1":
                    continue
                for sy in range(scale):
                    for sx in range(scale):
                        px = left + (n * 6 + column) * scale + sx
                        py = top + row * scale + sy
                        pixels[py * width + px] = 255

    header = struct.pack("<BBBHHBHHHHBB", 0, 1, 1, 0, 256, 24, 0, 0, width, height, 8, 0x20)
    assert len(header) == 18 and len(header) + len(palette) == 786
    return header + palette + pixels


def main():
    write("Settings/Settings.xml", settings_xml())
    text = strings_text(string_names())
    for code in LANGUAGES:
        write("Strings/text_%s.txt" % code, text)
    compile_startup()
    write("scripts/soundlook.lua", (SOUND_SCRIPT % "soundlook.lua").encode("ascii"))
    write("scripts/soundsetup.lua", (SOUND_SCRIPT % "soundsetup.lua").encode("ascii"))
    write("Sections/Loading.tga", loading_tga())


if __name__ == "__main__":
    main()
