#!/usr/bin/env python3
"""Checks the include rules of the tree (run by tools/test.sh; exits 1 on a breach).

- Libraries: a library folder includes only its own headers and those of the
  libraries it depends on (the DEPS lines of the top CMakeLists.txt, followed
  through).
- Floors: the libraries stand in the order of FLOORS below, and a DEPS line
  names only libraries on lower floors, so a dependency added upwards (the
  world on the level, say) is refused rather than followed.
- Wings: a sub-folder of a library listed below is a wing. Where the library's
  wings have public headers, a wing's public header is named after it,
  capitalised (core/files/Files.h), and every other header of the wing is
  local: only the wing itself and its tests (tests/<library>/<wing>/) include
  it.
- Order: a wing includes only wings at or before it in its library's list.
- SDL: only the windowed host (Platform/Sdl/) and its tests (tests/platform_sdl/)
  include SDL's headers; the host's own headers are further included by the
  game program (Code/Main/) alone.
"""
import os
import re
import subprocess
import sys

# Wings in building order. An unlisted sub-folder is refused, so the lists
# stay complete.
WINGS = {
    "core": {"order": ["files", "serial", "archive", "lua", "shell"], "public_header": True},
    "physics": {"order": ["body", "collision", "vehicle", "sim"], "public_header": False},
    "render": {
        "order": ["image", "device", "camera", "shader", "mesh", "immediate", "view", "sprite", "texstore", "model",
                  "world", "frame", "movie"],
        "public_header": True,
    },
    "worldfx": {"order": ["points", "texanim", "cameras", "view", "impostors", "geometry", "halos", "effects", "vehiclefx"],
                "public_header": False},
    "gui": {
        "order": ["base", "text", "display", "strategies", "widgets", "scene", "boxes", "pages", "inspector"],
        "public_header": True,
    },
    "frontend": {
        "order": ["loading", "spine", "boot", "menus", "select", "map", "multiplayer", "extras"],
        "public_header": True,
    },
    "hud": {"order": ["layout", "elements", "gauges", "tricks", "frame", "screens"], "public_header": True},
    # The game library keeps HudHooks.cpp at its top.
    "game": {
        "order": ["setup", "profiles", "controls", "race", "replay", "objectives", "traffic", "ai", "modes", "session"],
        "public_header": True, "loose_sources": True, "headers": {"ai": "AI.h"},
    },
    # The world keeps its older sources at its top; its wings name their
    # public headers.
    "world": {"order": ["pedestrians", "mapentity"], "public_header": True, "loose_sources": True,
              "headers": {"pedestrians": "Pedestrians.h", "mapentity": "MapEntities.h"}},
}

# Includes that still run back up a library's wing order (the file, the wing
# it reaches). None is left; the set stays so a new one is refused by name.
BACK_INCLUDES: set = set()

# Libraries in building order, lowest first.
FLOORS = [
    "zorvex_platform", "kiln", "core", "physics", "render", "anim", "audio", "particles", "world", "vehicles",
    "gui", "worldfx", "level", "game", "hud", "frontend", "script",
]

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
os.chdir(top)
errors = []

# Library folders and their dependency closure, from the top CMakeLists.txt.
folder_of = {}
deps_of = {}
cmake = open("CMakeLists.txt", encoding="utf-8").read()
libraries = re.findall(r"zorvex_library\((\w+)\s+(\S+)\s+DEPS([^)]*)\)", cmake)
for name, folder, _ in libraries:
    folder_of[name] = folder
# Only library names count as dependencies (not the external packages), in
# whatever order the lines name them.
for name, _, deps in libraries:
    deps_of[name] = [d for d in deps.split() if d in folder_of]


for name, folder in folder_of.items():
    if name not in FLOORS:
        errors.append(f"CMakeLists.txt: library {name} ({folder}) has no floor in tools/check_includes.py")
        continue
    for d in deps_of[name]:
        if d in FLOORS and FLOORS.index(d) >= FLOORS.index(name):
            errors.append(f"CMakeLists.txt: {name} may not depend on {d}, which stands at or above it")


def closure(name):
    seen = {name}
    stack = [name]
    while stack:
        for d in deps_of[stack.pop()]:
            if d not in seen:
                seen.add(d)
                stack.append(d)
    return seen


# The first part of an include path names the library: "Kiln/...",
# "Platform/..." or a folder below Code/Game.
lib_of_include = {f.removeprefix("Code/Game/"): name for name, f in folder_of.items()}
allowed = {name: {folder_of[d] for d in closure(name)} for name in folder_of}


def public_header(wing, lib=None):
    named = WINGS.get(lib, {}).get("headers", {})
    return named.get(wing, wing.capitalize() + ".h")


for lib, spec in WINGS.items():
    base = f"Code/Game/{lib}"
    for entry in sorted(os.listdir(base)):
        path = os.path.join(base, entry)
        if os.path.isdir(path):
            if entry not in spec["order"]:
                errors.append(f"{path}: a sub-folder missing from the wing list in tools/check_includes.py")
            elif spec["public_header"] and not os.path.isfile(os.path.join(path, public_header(entry, lib))):
                errors.append(f"{path}: no public header {public_header(entry, lib)}")
        elif entry.endswith((".h", ".cpp")) and not spec.get("loose_sources"):
            errors.append(f"{path}: a source outside every wing of {lib}")

include_re = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
sdl_re = re.compile(r'^\s*#\s*include\s+[<"]SDL')
SDL_FOLDERS = ("Platform/Sdl/", "tests/platform_sdl/")
files = subprocess.check_output(["git", "ls-files", "*.cpp", "*.h"], text=True).split()
for path in files:
    owner = next((n for n, f in folder_of.items() if path.startswith(f + "/")), None)
    own = path.split("/")
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        if sdl_re.match(line) and not path.startswith(SDL_FOLDERS):
            errors.append(f"{path}:{number}: SDL is included only by Platform/Sdl and its tests")
        m = include_re.match(line)
        if m and m.group(1).startswith("Platform/Sdl/") and not path.startswith(SDL_FOLDERS + ("Code/Main/",)):
            errors.append(f"{path}:{number}: {m.group(1)}: the windowed host is for the game program alone")
        if not m:
            continue
        target = m.group(1)
        parts = target.split("/")
        where = f"{path}:{number}: {target}"
        target_lib = lib_of_include.get(parts[0])
        if target_lib is None:
            continue
        if owner is not None and folder_of[target_lib] not in allowed[owner]:
            errors.append(f"{where}: {owner} does not depend on {target_lib}")
        spec = WINGS.get(parts[0])
        if spec is None or len(parts) < 3 or parts[1] not in spec["order"]:
            continue
        wing = parts[1]
        inside = path.startswith(f"Code/Game/{parts[0]}/{wing}/") or path.startswith(f"tests/{parts[0]}/{wing}/")
        if spec["public_header"] and not inside and parts[2] != public_header(wing, parts[0]):
            errors.append(
                f"{where}: a local header of the {wing} wing; include {parts[0]}/{wing}/{public_header(wing, parts[0])}")
        if path.startswith(f"Code/Game/{parts[0]}/") and len(own) > 4 and own[3] in spec["order"]:
            if spec["order"].index(wing) > spec["order"].index(own[3]) and (path, wing) not in BACK_INCLUDES:
                errors.append(f"{where}: the {own[3]} wing may not include the {wing} wing above it")

for e in errors:
    print(e, file=sys.stderr)
sys.exit(1 if errors else 0)
