#!/usr/bin/env python3
"""Only the windowed host's own test binary links SDL (its tests drive SDL
themselves): every other program of the build (the game, test binaries,
benchmarks, the packer) stays free of it, and so of any need for a display
or an audio device. The game loads SDL at run time, when a window is asked
for; started headless it maps no display or sound library: a headless run
of the built game over the demo content, with the loader listing every
library it maps, must name none of them.

  sdl_links.py BUILD_DIR [CONTENT_DIR]
"""
import glob
import os
import re
import subprocess
import sys
import tempfile

BUILD = sys.argv[1]
ALLOWED = {"test_platform_sdl"}


def programs():
    for folder in (BUILD, os.path.join(BUILD, "tests"), os.path.join(BUILD, "bench")):
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            if os.path.isfile(path) and os.access(path, os.X_OK):
                with open(path, "rb") as f:
                    if f.read(4) == b"\x7fELF":
                        yield name, path


def links_sdl(path):
    dynamic = subprocess.run(["readelf", "-d", path], capture_output=True, text=True, check=True).stdout
    return any("NEEDED" in line and "libSDL2" in line for line in dynamic.splitlines())


# Display, window-system and sound libraries, by the start of their names.
DEVICE_LIBRARIES = re.compile(r"/?(libSDL2|libX11|libXext|libxcb|libwayland|libasound|libpulse|libGL|libEGL|"
                              r"libdrm|libvulkan|libdbus)[^/\s]*$")


def headless_libraries(game, content):
    """The libraries a headless run of the game maps, by the loader's own
    account (LD_DEBUG), so that one loaded at run time counts too."""
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ)
        for name in ("ZORVEX_CONTENT", "ZORVEX_USER_DATA", "DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        env["XDG_DATA_HOME"] = folder
        env["LD_DEBUG"] = "files"
        env["LD_DEBUG_OUTPUT"] = os.path.join(folder, "loader")
        done = subprocess.run([game, "--content=" + content, "--frames=2"], capture_output=True, text=True,
                              env=env, timeout=600, errors="replace")
        names = set()
        for path in glob.glob(os.path.join(folder, "loader*")):
            with open(path, errors="replace") as f:
                for line in f:
                    found = re.search(r"file=(\S+)\s+\[", line)
                    if found:
                        names.add(os.path.basename(found.group(1)))
        return done.returncode, names


def main():
    seen = dict(programs())
    linking = {name for name, path in seen.items() if links_sdl(path)}
    failures = sorted(linking - ALLOWED)
    for name in failures:
        print("FAILED: %s links SDL" % name)
    for name in sorted(ALLOWED & set(seen)):
        if name not in linking:
            print("FAILED: %s does not link SDL" % name)
            failures.append(name)
    game = os.path.join(BUILD, "zorvex")
    if len(sys.argv) > 2 and os.path.isfile(game):
        code, names = headless_libraries(game, sys.argv[2])
        device = sorted(name for name in names if DEVICE_LIBRARIES.search(name))
        if code != 0:
            print("FAILED: the headless game ended with %d" % code)
            failures.append("zorvex run")
        elif not names:
            print("FAILED: the loader listed no library of the headless game")
            failures.append("zorvex libraries")
        for name in device:
            print("FAILED: the headless game maps %s" % name)
            failures.append(name)
        print("headless game: %d libraries mapped, none for a display or sound" % len(names) if not device else
              "headless game: %d libraries mapped" % len(names))
    print("sdl links: %d programs checked, SDL in %s; %d failures"
          % (len(seen), ", ".join(sorted(linking)) or "none", len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
