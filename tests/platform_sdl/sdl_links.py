#!/usr/bin/env python3
"""Only the windowed host's own test binary links SDL (its tests drive SDL
themselves): every other program of the build (the game, test binaries,
benchmarks, the packer) stays free of it, and so of any need for a display
or an audio device. The game loads SDL at run time, when a window is asked
for; started headless it maps no display or sound library.

  sdl_links.py BUILD_DIR
"""
import os
import subprocess
import sys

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
    print("sdl links: %d programs checked, SDL in %s; %d failures"
          % (len(seen), ", ".join(sorted(linking)) or "none", len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
