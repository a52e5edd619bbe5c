#!/usr/bin/env python3
"""Makes docs/ride.png, the picture at the top of the README: a committed
golden frame of a ride (a Targa under tests/main/golden/) as a PNG, which
web pages show. Run it with the system's python3, which has Pillow, after
the frame has been made again.

Usage: tools/make_readme_picture.py [golden frame name]   (default hud_ride_air)
"""
import os
import sys

from PIL import Image

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
name = sys.argv[1] if len(sys.argv) > 1 else "hud_ride_air"
source = os.path.join(top, "tests", "main", "golden", name + ".tga")
target = os.path.join(top, "docs", "ride.png")
if not os.path.isfile(source):
    sys.exit("make_readme_picture: no golden frame %s" % source)
picture = Image.open(source).convert("RGB")
os.makedirs(os.path.dirname(target), exist_ok=True)
# Written beside and moved over, so a failed run keeps the last picture.
partial = target + ".part"
picture.save(partial, format="PNG", optimize=True)
os.replace(partial, target)
print("make_readme_picture: %s -> docs/ride.png" % os.path.relpath(source, top))
