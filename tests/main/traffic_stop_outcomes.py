#!/usr/bin/env python3
"""Traffic meets the bike: Content/Host/TrafficStop.pad played headless from
the demo level's start rides the bike onto the traffic road and holds it
there, then rides on. The run ends with exit code 0; the log shows the four
demo cars made with their four lights each, a car stopping before player 0
on its road and, once the bike is gone, driving on.

  traffic_stop_outcomes.py ZORVEX SOURCE_DIR
"""
import os
import re
import subprocess
import sys
import tempfile

ZORVEX, SOURCE = sys.argv[1:3]
CONTENT = os.path.join(SOURCE, "Content")
PAD = os.path.join(CONTENT, "Host", "TrafficStop.pad")
FRAMES = 2300
# The road the bike stops on runs down x = 70.
ROAD_X = 70.0
TIMEOUT_SECONDS = 900

STOPS = re.compile(r"AI traffic: car (\d+) stops before player 0 at \((-?[0-9.]+), (-?[0-9.]+), (-?[0-9.]+)\)")
DRIVES_ON = re.compile(r"AI traffic: car (\d+) drives on at")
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
        process = subprocess.run([ZORVEX, "--content=" + CONTENT, "--skip-menus", "--log=debug",
                                  "--frames=%d" % FRAMES, "--pad-script=" + PAD],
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
        check(stopped and stopped <= drove_on, "cars %s stopped but never drove on" % sorted(stopped - drove_on))
        check(all(abs(x - ROAD_X) < 0.5 for _, x, _ in stops), "a car stopped off its road: %s" % stops)
    for failure in failures:
        print("FAIL: " + failure)
    print("traffic stop: %d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
