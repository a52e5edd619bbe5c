#!/usr/bin/env python3
"""The demo ride: Content/Host/DemoRide.pad played headless into the demo
mission turns left off the low ramp's kicker, lands in the pond beside it,
bursts its turbo and rides into the medium ramp's side; the run ends with
exit code 0, the log names the weather, water and heat-haze set-up, the bail
and the blood of the rider's hard hit, and its frames (the turbo flame, the
bike entering the pond, the crash with blood on the lens) equal the committed
Targa files pixel for pixel. A short run of the set-pieces mission
(DemoObjects, Content/Host/ObjectsRide.pad) logs the barrel's ground shadow
made and drawn. The crash drop (DemoCrash, Content/Host/CrashRide.pad) logs
the bike's break-up and its crash burst, and its frame shows the wheels off;
failed by a timer while the rider is down (DemoCrashFail), the failure
notice ends the bail view at once.
The demo ride's wheels raise the dirt's dust and its contacts strike sparks;
the nitro of Content/Host/TurboRide.pad plays its one-shot as it engages.
Off the level's edge (Content/Host/OffLevel.pad) the bike goes back to its
respot point within 5 s, and the run's state hashes equal its record
(tests/main/records/demo_offlevel.hash). A rider who never moves
(Content/Host/StandStill.pad) gets a ride summary of zeros.

  demo_ride_outcomes.py ZORVEX SOURCE_DIR [--remake]

--remake writes the frames and the record over the committed ones
(tests/main/golden/, tests/main/records/), for when the ride is meant to
change; look at them before committing.
"""
import os
import shutil
import subprocess
import sys
import tempfile

import ride_frames

# A slower build (the coverage tree) stretches every run's time limit.
TIMEOUT_SCALE = float(os.environ.get("ZORVEX_TIMEOUT_SCALE", "1"))

ZORVEX, SOURCE = sys.argv[1:3]
REMAKE = "--remake" in sys.argv[3:]
CONTENT = os.path.join(SOURCE, "Content")
FRAMES_DIR = os.path.join(SOURCE, "tests", "main", "golden")
RECORDS = os.path.join(SOURCE, "tests", "main", "records")
REFRESH_RATE = 60
TIMEOUT_SECONDS = 900 * TIMEOUT_SCALE

# (name, extra arguments, pad script, frames, {frame: golden name}, log lines)
RIDES = (
    # The bike in the pond, the turbo flame on the way to the medium ramp,
    # and the crash against its side; the log has the level's weather
    # regions and boxes, the water box, the heat haze, the crash and the
    # rider's hard hit.
    ("ride", [], "DemoRide.pad", 600, {180: "pond", 200: "turbo", 230: "crash"}, (
        "Weather: 2 regions; global rain 0.35",
        "Water: 1 water boxes",
        "cEffectsManager: heat-haze distortion made",
        "Rider: player 0 bails",
        "Droplets: viewport 0: a hard hit",
        "Droplets: viewport 0: blood splat 0",
        "EffectEmitter: first wheel dust (kind 0) at ",
        "EffectEmitter: first spark at ",
        "Shutdown: done",
    )),
    # Off the level's east edge: respotted as after a bail (checked below
    # with its record).
    ("offlevel", ["--state-hash"], "OffLevel.pad", 600, {}, (
        "Player 0: left the level at (",
        "Map entities: a vehicle respotted at point ",
        "Rider: player 0 back on the vehicle after the respot",
        "Shutdown: done",
    )),
    # The nitro (the right trigger; WHITE is the super nitro, which only an
    # empty tank lets in): its one-shot plays as it engages.
    ("turbo", [], "TurboRide.pad", 180, {}, (
        "Sound: the nitro engages at (",
        "Shutdown: done",
    )),
    # Nothing pressed: no jump, air time, trick, bail, respot or speed.
    ("still", [], "StandStill.pad", 300, {}, (
        "Ride summary: 300 frames (296 riding), 0 jumps, 0.00 s in the air (longest 0.00 s), 0 tricks scored, "
        "0 bails, 0 respots, top speed 0.0 m/s, score 0",
        "Shutdown: done",
    )),
    # The barrel's ground shadow ahead of the start: listed after the four
    # traffic cars' and drawn under the barrel (sized to the barrel, it
    # hides under it from the riding camera, so the log shows it).
    ("objects", ["--mission=DemoObjects"], "ObjectsRide.pad", 60, {}, (
        "BlobShadowList: a kind-1 shadow listed (5 listed)",
        "Demo objects: started",
        "ObjectSprite: first drawn on the ground at (47.0, ",
        "Shutdown: done",
    )),
    # The crash drop: a brittle bike (low crash limits of its own) lands
    # from 13.5 m, an impact crash; it breaks up (wheels and exhaust off)
    # and its crash burst flies. The frame shows the wheels apart.
    ("crash", ["--mission=DemoCrash"], "CrashRide.pad", 120, {90: "breakup"}, (
        "Demo crash: the bike drops from 13.5 m",
        "Motorbike 'CrashTestBike': broken up (impact ",
        "EffectEmitter: crash burst at (50.0, ",
        "Rider: player 1 bails (crash reason 1)",
        "Shutdown: done",
    )),
    # The same drop failed by a 3 s timer while the rider is down: the
    # failure notice ends the bail view at once and respots the player.
    ("crash_failure", ["--mission=DemoCrashFail"], "CrashRide.pad", 300, {}, (
        "Demo crash: the bike drops from 13.5 m; the timer runs",
        "Rider: player 1 bails (crash reason 1)",
        "Map entities: mission notice failure",
        "HUD: viewport 0 bail view ended at once",
        # The notice's warning sign slides in, its skull grows, holds and
        # shrinks away.
        "HUD: viewport 0 warning sign (sequence 3, colour 4) sliding in",
        "HUD: viewport 0 warning sign (sequence 3) appearing",
        "HUD: viewport 0 warning sign (sequence 3) active",
        "HUD: viewport 0 warning sign (sequence 3) leaving",
        "Shutdown: done",
    )),
)

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def run(top, env, name, extra, pad, frames, goldens, log_lines):
    shots = {frame: os.path.join(top, "%s%d.tga" % (name, frame)) for frame in goldens}
    arguments = [ZORVEX, "--content=" + CONTENT, "--skip-menus", "--frames=%d" % frames,
                 "--pad-script=" + os.path.join(CONTENT, "Host", pad), "--log=debug"] + extra
    arguments += ["--screenshot-at=%d,%s" % (f, p) for f, p in sorted(shots.items())]
    done = subprocess.run(arguments, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env,
                          errors="replace", timeout=TIMEOUT_SECONDS)
    log = done.stdout
    check(done.returncode == 0, "%s: exit code %d\n%s" % (name, done.returncode, log))
    for text in log_lines:
        check(text in log, "%s: the log lacks %r" % (name, text))
    if name == "offlevel":
        check_off_level(log)
    for frame, shot in sorted(goldens.items()):
        if os.path.exists(shots[frame]):
            golden = os.path.join(FRAMES_DIR, "demo_%s_%s.tga" % (name, shot))
            ride_frames.compare_frame(check, golden, shots[frame], frame, shot, REMAKE, SOURCE)
        else:
            check(False, "%s: no screenshot of frame %d" % (name, frame))


def check_off_level(log):
    # The frames from the one that left the level to the respot: within 5 s.
    lines = log.splitlines()
    left = next((i for i, line in enumerate(lines) if "left the level at" in line), None)
    back = next((i for i, line in enumerate(lines) if "a vehicle respotted at point" in line and
                 left is not None and i > left), None)
    if left is None or back is None:
        check(False, "offlevel: no leaving and respot lines")
    else:
        frames = [int(line.split()[1]) for line in lines[left:back] if line.startswith("state-hash ")]
        check(len(frames) <= 5 * REFRESH_RATE, "offlevel: respotted %d frames after leaving the level" % len(frames))
        ride = [line for line in lines[back:] if line.startswith("Ride: frame ")][:1]
        check(ride and ride[0].endswith("riding"), "offlevel: not riding after the respot: %s" % ride)
    hashes = [line for line in lines if line.startswith("state-hash ")]
    record = os.path.join(RECORDS, "demo_offlevel.hash")
    if REMAKE:
        os.makedirs(RECORDS, exist_ok=True)
        with open(record, "w", encoding="ascii") as out:
            out.write("\n".join(hashes) + "\n")
    elif not os.path.exists(record):
        check(False, "offlevel: no record %s (--remake writes it)" % record)
    else:
        with open(record, encoding="ascii") as kept:
            wanted = kept.read().splitlines()
        differ = next((i for i, (a, b) in enumerate(zip(hashes, wanted)) if a != b), None)
        check(hashes == wanted, "offlevel: the state hashes differ from the record, first at %s" %
              (wanted[differ] if differ is not None else "the line count"))


def main():
    top = tempfile.mkdtemp(prefix="zorvex-demo-ride-")
    try:
        env = dict(os.environ)
        for name in ("ZORVEX_CONTENT", "ZORVEX_LANGUAGE", "ZORVEX_VIDEO_STANDARD", "ZORVEX_VIDEO_FLAGS",
                     "ZORVEX_LOG", "ZORVEX_USER_DATA", "DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        env["XDG_DATA_HOME"] = os.path.join(top, "user")
        for ride in RIDES:
            run(top, env, *ride)
    finally:
        shutil.rmtree(top)
    for failure in failures:
        print("FAILED:", failure)
    frames = sum(len(ride[4]) for ride in RIDES)
    print("demo ride: %d runs, their logs and %d frames checked; %d failures" % (len(RIDES), frames, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
