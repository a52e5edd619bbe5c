#!/usr/bin/env python3
"""The demo ride: Content/Host/DemoRide.pad played headless into the demo
mission turns left off the low ramp's kicker, lands in the pond beside it,
bursts its turbo and rides into the medium ramp's side; the run ends with
exit code 0, the log names the weather, water and heat-haze set-up and the
bail, and its frames (the turbo
flame, the bike entering the pond, the crash burst) equal the committed
Targa files pixel for pixel.

  demo_ride_outcomes.py ZORVEX SOURCE_DIR [--remake]

--remake writes the frames over the committed ones (tests/main/golden/),
for when the picture is meant to change; look at them before committing.
"""
import os
import shutil
import subprocess
import sys
import tempfile

import ride_frames

ZORVEX, SOURCE = sys.argv[1:3]
REMAKE = "--remake" in sys.argv[3:]
CONTENT = os.path.join(SOURCE, "Content")
PAD = os.path.join(CONTENT, "Host", "DemoRide.pad")
FRAMES_DIR = os.path.join(SOURCE, "tests", "main", "golden")
RIDE_FRAMES = 600
# The bike in the pond, the turbo flame on the way to the medium ramp, and
# the crash against its side.
GOLDEN_FRAMES = {180: "pond", 200: "turbo", 230: "crash"}
TIMEOUT_SECONDS = 900
# What the run must log: the level's weather regions and boxes, the water
# box, the heat haze, and the crash.
LOG_LINES = (
    "Weather: 2 regions; global rain 0.35",
    "Water: 1 water boxes",
    "cEffectsManager: heat-haze distortion made",
    "Rider: player 0 bails",
    "Shutdown: done",
)

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def compare_frame(frame, name, made):
    golden = os.path.join(FRAMES_DIR, "demo_ride_%s.tga" % name)
    ride_frames.compare_frame(check, golden, made, frame, name, REMAKE, SOURCE)


def main():
    top = tempfile.mkdtemp(prefix="zorvex-demo-ride-")
    try:
        env = dict(os.environ)
        for name in ("ZORVEX_CONTENT", "ZORVEX_LANGUAGE", "ZORVEX_VIDEO_STANDARD", "ZORVEX_VIDEO_FLAGS",
                     "ZORVEX_LOG", "ZORVEX_USER_DATA", "DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        env["XDG_DATA_HOME"] = os.path.join(top, "user")
        shots = {frame: os.path.join(top, "frame%d.tga" % frame) for frame in GOLDEN_FRAMES}
        arguments = [ZORVEX, "--content=" + CONTENT, "--skip-menus", "--frames=%d" % RIDE_FRAMES,
                     "--pad-script=" + PAD, "--log=debug"]
        arguments += ["--screenshot-at=%d,%s" % (f, p) for f, p in sorted(shots.items())]
        done = subprocess.run(arguments, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env,
                              errors="replace", timeout=TIMEOUT_SECONDS)
        log = done.stdout
        check(done.returncode == 0, "ride: exit code %d\n%s" % (done.returncode, log))
        for text in LOG_LINES:
            check(text in log, "ride: the log lacks %r" % text)
        for frame, name in sorted(GOLDEN_FRAMES.items()):
            if os.path.exists(shots[frame]):
                compare_frame(frame, name, shots[frame])
            else:
                check(False, "ride: no screenshot of frame %d" % frame)
    finally:
        shutil.rmtree(top)
    for failure in failures:
        print("FAILED:", failure)
    print("demo ride: the ride, its log and %d frames checked; %d failures" % (len(GOLDEN_FRAMES), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
