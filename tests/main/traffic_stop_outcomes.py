#!/usr/bin/env python3
"""Traffic meets the bike: Content/Host/TrafficStop.pad played headless from
the demo level's start rides the bike onto the traffic road and holds it
there; the first car stops before it, the bike turns to it and knocks it off
its road, and the bike is respotted. The run ends with exit code 0; the log
shows the four demo cars made with their four lights each, a car stopping
before player 0 on its road, that car hit, come to rest and, once out of
sight, driving back onto its road, and every car that stopped driving on. The frame of the stopped car seen from
the bike (body, wheels, head lights and shadow) equals its committed Targa
file pixel for pixel.

  traffic_stop_outcomes.py ZORVEX SOURCE_DIR [--remake]

--remake writes the frame over the committed one (tests/main/golden/), for
when the picture is meant to change; look at it before committing.
"""
import os
import re
import subprocess
import sys
import tempfile

import ride_frames

# A slower build (the coverage tree) stretches every run's time limit.
TIMEOUT_SCALE = float(os.environ.get("ZORVEX_TIMEOUT_SCALE", "1"))

ZORVEX, SOURCE = sys.argv[1:3]
REMAKE = "--remake" in sys.argv[3:]
CONTENT = os.path.join(SOURCE, "Content")
PAD = os.path.join(CONTENT, "Host", "TrafficStop.pad")
FRAMES = 2600
# The first car stopped on its road, the bike riding up to it.
CAR_FRAME = 1712
CAR_GOLDEN = os.path.join(SOURCE, "tests", "main", "golden", "traffic_stop_car.tga")
# The road the bike stops on runs down x = 70.
ROAD_X = 70.0
TIMEOUT_SECONDS = 900 * TIMEOUT_SCALE

STOPS = re.compile(r"AI traffic: car (\d+) stops before player 0 at \((-?[0-9.]+), (-?[0-9.]+), (-?[0-9.]+)\)")
DRIVES_ON = re.compile(r"AI traffic: car (\d+) drives on at")
HIT = re.compile(r"AI traffic: car (\d+) hit at \((-?[0-9.]+), (-?[0-9.]+), (-?[0-9.]+)\)")
LIGHTS = re.compile(r"AI traffic: 'DemoCar': (\d+) lights found")

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def main():
    with tempfile.TemporaryDirectory(prefix="zorvex_traffic_stop_") as top:
        env = dict(os.environ)
        for name in ("ZORVEX_CONTENT", "ZORVEX_LANGUAGE", "ZORVEX_VIDEO_STANDARD", "ZORVEX_VIDEO_FLAGS",
                     "ZORVEX_LOG", "ZORVEX_USER_DATA", "DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        env["XDG_DATA_HOME"] = os.path.join(top, "user")
        shot = os.path.join(top, "car.tga")
        process = subprocess.run([ZORVEX, "--content=" + CONTENT, "--skip-menus", "--log=debug",
                                  "--frames=%d" % FRAMES, "--pad-script=" + PAD,
                                  "--screenshot-at=%d,%s" % (CAR_FRAME, shot)],
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env,
                                 errors="replace", timeout=TIMEOUT_SECONDS)
        log = process.stdout
        check(process.returncode == 0, "exit code %d\n%s" % (process.returncode, log[-4000:]))
        check("AddAITraffic: 4 of 4 cars of 'DemoCar' made" in log, "the four demo cars were not made")
        lights = [int(m.group(1)) for m in LIGHTS.finditer(log)]
        check(lights == [4, 4, 4, 4], "the cars' lights found: %s" % lights)
        check("TrafficVehicle" not in "".join(l for l in log.splitlines(True) if "not built yet" in l),
              "a traffic car's step is still not built")
        stops = [(int(m.group(1)), float(m.group(2)), float(m.group(4))) for m in STOPS.finditer(log)]
        for car, x, z in stops:
            print("car %d stops before the bike at (%.1f, %.1f)" % (car, x, z))
        check(len(stops) >= 1, "no car stopped before the bike\n%s" % "\n".join(
            l for l in log.splitlines() if "AI traffic" in l))
        stopped = {car for car, _, _ in stops}
        drove_on = {int(m.group(1)) for m in DRIVES_ON.finditer(log)}
        hits = [(int(m.group(1)), float(m.group(2)), float(m.group(4))) for m in HIT.finditer(log)]
        hit = {car for car, _, _ in hits}
        for car, x, z in hits:
            print("car %d knocked by the bike at (%.1f, %.1f)" % (car, x, z))
        check(stopped & hit, "no car that stopped before the bike was knocked: stopped %s, hit %s" %
              (sorted(stopped), sorted(hit)))
        check("Rider: player 0 bails" in log, "the rider did not bail against the car")
        for car in sorted(hit):
            rest = "AI traffic: car %d came to rest" % car
            back = "AI traffic: car %d drives back onto its road" % car
            check(rest in log, "car %d was knocked but never came to rest" % car)
            check(back in log and log.find(back) > log.find(rest), "car %d never drove back onto its road" % car)
        check(stopped and stopped <= drove_on, "cars %s stopped but never drove on" % sorted(stopped - drove_on))
        check(all(abs(x - ROAD_X) < 0.5 for _, x, _ in stops), "a car stopped off its road: %s" % stops)
        if os.path.exists(shot):
            ride_frames.compare_frame(check, CAR_GOLDEN, shot, CAR_FRAME, "car", REMAKE, SOURCE)
        else:
            check(False, "no screenshot of frame %d" % CAR_FRAME)
    for failure in failures:
        print("FAIL: " + failure)
    print("traffic stop: %d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
