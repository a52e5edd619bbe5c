#!/usr/bin/env python3
"""The car family on the physics test level: Content/Host/CarTest.pad played
headless through the main menu's developer entry starts "Test\\Phy_Test"
from the developer menu; its developer script places the mini car, the golf
kart and the kart beside the start and gives the kart pad 0 and the view. The run ends
with exit code 0; the log shows each of the three loaded and settled on the
ground where it was placed (not pushed aside), and the kart, followed by the
ride report, drives ahead, turns, and then rolls backwards on the brake.

  car_test_outcomes.py ZORVEX SOURCE_DIR
"""
import os
import re
import subprocess
import sys
import tempfile

# A slower build (the coverage tree) stretches every run's time limit.
TIMEOUT_SCALE = float(os.environ.get("ZORVEX_TIMEOUT_SCALE", "1"))

ZORVEX, SOURCE = sys.argv[1:3]
CONTENT = os.path.join(SOURCE, "Content")
PAD = os.path.join(CONTENT, "Host", "CarTest.pad")
FRAMES = 2400
TIMEOUT_SECONDS = 900 * TIMEOUT_SCALE
VEHICLES = ["Mini_Car", "Golf_Kart", "QX_Kart_1"]
# How far a vehicle may settle from where the script put it, across the
# ground (world units): the wheels find the floor straight below.
SETTLE_REACH = 0.25

NUMBER = r"(-?[0-9.]+)"
PLACED = re.compile(r"devmenu_freeride: (\w+) placed at \(%s, %s, %s\)" % (NUMBER, NUMBER, NUMBER))
SETTLED = re.compile(r"(\w+) '(\w+)': settled on safe ground at \(%s, %s, %s\)" % (NUMBER, NUMBER, NUMBER))
RIDE = re.compile(r"Ride: frame (\d+), %s m/s at \(%s, %s, %s\)" % (NUMBER, NUMBER, NUMBER, NUMBER))

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def main():
    with tempfile.TemporaryDirectory(prefix="zorvex_car_test_") as top:
        env = dict(os.environ)
        for name in ("ZORVEX_CONTENT", "ZORVEX_LANGUAGE", "ZORVEX_VIDEO_STANDARD", "ZORVEX_VIDEO_FLAGS",
                     "ZORVEX_LOG", "ZORVEX_USER_DATA", "DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        env["XDG_DATA_HOME"] = os.path.join(top, "user")
        process = subprocess.run([ZORVEX, "--content=" + CONTENT, "--dev-menu", "--frontend-state=ID_MAINMENU_STATE",
                                  "--log=debug",
                                  "--frames=%d" % FRAMES, "--pad-script=" + PAD], stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, text=True, env=env, errors="replace",
                                 timeout=TIMEOUT_SECONDS)
    log = process.stdout
    check(process.returncode == 0, "exit code %d\n%s" % (process.returncode, log[-4000:]))
    check("devmenu_freeride: Test\\Phy_Test started" in log, "the physics test level did not start\n%s" % log[-4000:])
    placed = {m.group(1): tuple(float(v) for v in m.groups()[1:]) for m in PLACED.finditer(log)}
    settled = {}
    for m in SETTLED.finditer(log):
        settled.setdefault(m.group(2), tuple(float(v) for v in m.groups()[2:]))
    for name in VEHICLES:
        check(name in placed, "%s was not placed" % name)
        check(name in settled, "%s never settled on the ground" % name)
        if name not in placed or name not in settled:
            continue
        (px, py, pz), (sx, sy, sz) = placed[name], settled[name]
        print("%s: placed at (%g, %g, %g), settled at (%g, %g, %g)" % (name, px, py, pz, sx, sy, sz))
        check(abs(sx - px) <= SETTLE_REACH and abs(sz - pz) <= SETTLE_REACH,
              "%s settled %.2f across and %.2f along from where it was placed" % (name, sx - px, sz - pz))
        check(sy < py, "%s settled no lower than it was placed" % name)
    check("No Free Buffers" not in log, "the 3D sound buffers ran out")

    # The kart's ride, once a second: it moves off ahead (+z), turns (its
    # way across changes), stops and then moves against the way it went.
    ride = [(int(m.group(1)), float(m.group(2)), float(m.group(3)), float(m.group(5))) for m in RIDE.finditer(log)]
    check(len(ride) >= 20, "the ride report has %d seconds" % len(ride))
    if len(ride) < 20 or "QX_Kart_1" not in placed:
        return
    start = (placed["QX_Kart_1"][0], placed["QX_Kart_1"][2])
    check(abs(ride[0][2] - start[0]) < 1.0 and abs(ride[0][3] - start[1]) < 1.0,
          "the ride report does not follow the kart: it starts at (%g, %g)" % (ride[0][2], ride[0][3]))
    moves = [(b[2] - a[2], b[3] - a[3]) for a, b in zip(ride, ride[1:])]
    ahead = [i for i, (dx, dz) in enumerate(moves) if dz > 2.0]
    check(bool(ahead), "the kart did not drive ahead")
    if not ahead:
        return
    check(max(abs(r[2] - start[0]) for r in ride) > 2.0, "the kart did not turn")
    # The last second of forward travel, then a later second against it.
    stop = next((i for i in range(ahead[0], len(moves)) if moves[i][0] ** 2 + moves[i][1] ** 2 < 1.0), None)
    check(stop is not None, "the kart never stopped")
    if stop is None:
        return
    way = moves[stop - 1]
    back = [m for m in moves[stop:] if m[0] * way[0] + m[1] * way[1] < -1.0]
    print("kart: ahead from second %d, stopped at second %d, %d seconds backwards" % (ahead[0], stop, len(back)))
    check(bool(back), "the kart did not reverse")
    check(max(r[1] for r in ride) > 2.0, "the kart never got up to speed")

main()
if failures:
    print("car test outcomes: %d failure(s)" % len(failures))
    for failure in failures:
        print(" - " + failure)
    sys.exit(1)
print("car test outcomes: all good")
