#!/usr/bin/env python3
"""The HUD ride and the credits roll, headless.

The HUD ride: Content/Host/HudRide.pad played into the DemoHud mission. The
bike waits on the talk marker while the button-press bar slides in, flies
off the high ramp with an air trick that lands, then turns into the long
wall (x -60) and crashes there; the bail legend offers A (respot) and B
(replay), and A respots. The log holds the trick's row
with its points and the combo banked with them before the crash, the bail
by the wall and the skids banked at the respot; the frames of the prompt
bar, the bike in the air under the trick row and its subtotal, and the bail
view by the wall equal the committed ones (tests/main/golden/hud_ride_*.tga;
--remake writes them).

The credits: the front end's credits state (--frontend-state=ID_CREDITS_STATE)
starts the credits level, which rolls the credits file over the demo world
while the rider is thrown at the targets in turn, each throw slowing the
world as the rider meets a body, and, once its last line has scrolled away,
leaves for the main menu (entry reason 3).

  hud_ride_outcomes.py ZORVEX SOURCE_DIR [--remake]
"""
import os
import subprocess
import sys
import tempfile

import ride_frames

# A slower build (the coverage tree) stretches every run's time limit.
TIMEOUT_SCALE = float(os.environ.get("ZORVEX_TIMEOUT_SCALE", "1"))

ZORVEX, SOURCE = sys.argv[1:3]
REMAKE = "--remake" in sys.argv[3:]
CONTENT = os.path.join(SOURCE, "Content")
PAD = os.path.join(CONTENT, "Host", "HudRide.pad")
FRAMES_DIR = os.path.join(SOURCE, "tests", "main", "golden")
RIDE_FRAMES = 900
GOLDEN_FRAMES = {80: "prompt", 366: "air", 730: "bail_view"}
CREDITS_FRAMES = 1500
TIMEOUT_SECONDS = 1200 * TIMEOUT_SCALE

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def run(arguments, user_data):
    env = dict(os.environ)
    for name in ("ZORVEX_CONTENT", "ZORVEX_LANGUAGE", "ZORVEX_VIDEO_STANDARD", "ZORVEX_VIDEO_FLAGS", "ZORVEX_LOG",
                 "ZORVEX_USER_DATA", "DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    env["XDG_DATA_HOME"] = user_data
    done = subprocess.run([ZORVEX, "--content=" + CONTENT] + arguments, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, env=env, errors="replace", timeout=TIMEOUT_SECONDS)
    return done.returncode, done.stdout


def compare_frame(frame, name, made):
    golden = os.path.join(FRAMES_DIR, "hud_ride_%s.tga" % name)
    ride_frames.compare_frame(check, golden, made, frame, name, REMAKE, SOURCE)


def ride(top):
    shots = {frame: os.path.join(top, "frame%d.tga" % frame) for frame in GOLDEN_FRAMES}
    status, log = run(["--mission=DemoHud", "--frames=%d" % RIDE_FRAMES, "--pad-script=" + PAD, "--log=debug"] +
                      ["--screenshot-at=%d,%s" % (f, p) for f, p in sorted(shots.items())],
                      os.path.join(top, "ride"))
    check(status == 0, "ride: exit code %d\n%s" % (status, log[-4000:]))
    summary = [line for line in log.splitlines() if line.startswith("Ride summary: ")]
    check(len(summary) == 1, "ride: no summary line\n%s" % log[-4000:])
    if summary:
        words = summary[0].replace(",", "").split()
        number = lambda key: float(words[words.index(key) - 1])
        check(number("tricks") >= 1 and number("bails") >= 1, "ride: no trick scored and no bail: %s" % summary[0])
    # The air trick is scored and lands: its row carries points, and the
    # combo is banked with them before the one bail, at the wall.
    bail = log.find("Rider: player 0 bails")
    before = log[:bail] if bail >= 0 else log
    rows = [line for line in before.splitlines() if line.startswith("Trick display: player 0 row ")]
    points = [int(line.split(" points")[0].split()[-1]) for line in rows if " points " in line]
    check(any(p > 0 for p in points), "ride: no trick row with points before the bail: %s" % rows)
    banked = [int(line.split("banked: ")[1].split()[0]) for line in before.splitlines()
              if line.startswith("Player 0: combo banked: ")]
    check(any(b >= max(points, default=1) for b in banked),
          "ride: the trick's points not banked before the bail: rows %s, banked %s" % (points, banked))
    check(log.count("Rider: player 0 bails") == 1, "ride: not one bail\n%s" % log[-4000:])
    # Where the bike is each second once the rider has bailed: by the wall.
    after = log[bail:]
    xs = [float(line.split("(")[1].split(",")[0]) for line in after.splitlines() if line.startswith("Ride: frame ")]
    check(any(x < -55.0 for x in xs), "ride: the bail is not by the wall: x %s" % xs)
    for text in ("In-game: entered", "Rider: player 0 bails", "Rider: player 0 back on the vehicle after the respot"):
        check(text in log, "ride: the log lacks %r\n%s" % (text, log[-4000:]))
    # Once the cinema bars are in, the legend says what to press: A respots,
    # B plays the crash back; it goes with the respot.
    legend = after.find("HUD: viewport 0 bail legend: A respot, B replay")
    back = after.find("Rider: player 0 back on the vehicle after the respot")
    check(0 <= legend < back, "ride: no bail legend between the bail and the respot\n%s" % log[-4000:])
    check("HUD: viewport 0 bail legend: hidden" in after[max(back, 0):],
          "ride: the bail legend not hidden after the respot\n%s" % log[-4000:])
    # The skids are scored at the respot: a combo banked after the bail.
    check("Player 0: combo banked: " in after, "ride: nothing banked after the bail\n%s" % log[-4000:])
    for frame, name in sorted(GOLDEN_FRAMES.items()):
        if os.path.exists(shots[frame]):
            compare_frame(frame, name, shots[frame])
        else:
            check(False, "ride: no screenshot of frame %d" % frame)


def credits(top):
    status, log = run(["--frontend-state=ID_CREDITS_STATE", "--frames=%d" % CREDITS_FRAMES],
                      os.path.join(top, "credits"))
    check(status == 0, "credits: exit code %d\n%s" % (status, log[-4000:]))
    texts = log.splitlines()
    order = [next((i for i, line in enumerate(texts) if line.startswith(t)), -1)
             for t in ("Front end: entered (reason 3) at ID_CREDITS_STATE", "Credits: rolling",
                       "Credits: the rider thrown at target", "In-game: left",
                       "Front end: entered (reason 3) at ID_MISSIONSELECT_STATE")]
    check(-1 not in order and order == sorted(order),
          "credits: the state, the roll, a throw, its end and the main menu missing or out of order\n%s" %
          log[-4000:])
    # The rider is thrown again and again, never twice running at one target.
    targets = [int(line.split("target ")[1].split()[0]) for line in texts
               if line.startswith("Credits: the rider thrown at target")]
    check(len(targets) >= 3, "credits: fewer than three throws: %s" % targets)
    check(all(a != b for a, b in zip(targets, targets[1:])), "credits: one target twice running: %s" % targets)
    # The world runs under the roll (the level's race start would hold it):
    # each thrown rider flies into a body and the world slows for it.
    events = [line for line in texts if line.startswith(("Credits: the rider thrown", "Credits: the thrown rider"))]
    throws = [i for i, line in enumerate(events) if line.startswith("Credits: the rider thrown")]
    check(throws and all(i + 1 < len(events) and events[i + 1].endswith("touches a body; the world slows")
                         for i in throws[:-1]),
          "credits: a thrown rider touches no body before the next throw: %s" % events)


def main():
    with tempfile.TemporaryDirectory(prefix="zorvex_hud_ride_") as top:
        failed = 0
        for part in (ride, credits):
            before = len(failures)
            part(top)
            failed += 1 if len(failures) > before else 0
    for failure in failures:
        print("FAILED: " + failure)
    print("%d passed, %d failed" % (2 - failed, failed))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
