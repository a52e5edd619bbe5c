#!/usr/bin/env python3
"""The effects tours: missions that show the world effects and the replay's
controls as a player meets them, run side by side:

- fire (--mission=TourFire): two lamps stand by the piles lane, a switch
  halo that the level's switcher object turns off after a second and on
  again a second later, and a flicker halo on quick ranges; a crate beside
  them whose blob shadow is held drawn, taken away and given back. Behind the
  waiting bike, out of the camera's sight, a crate dropped from high above
  breaks a box; its parts, never seen, are taken away two seconds later,
  and once their segment of the recording is older than the replay keeps,
  it is dropped with their records. The bike then empties its short tank
  on the nitro and lights the super nitro: its wheels lay fire, and the
  fire strips build the first ring. The rider bails; B watches the crash
  again, the left trigger slows the playback below its normal speed and
  the right one speeds it up above it, B starts it over from the oldest
  record and A leaves it for live play.
- fire_kinds (--players=2 --mission=TourFireKinds): the ATV and the trike
  side by side run their tanks dry on the nitro after the countdown's go
  and light the super nitro: the wheels of both lay fire, the trike's view
  showing the ATV's flames beside it.
- turbo (--mission=TourTurbo): the waiting dirt bike's rider looks out from
  his own eyes (the right stick's press) at two rows of see-through boards,
  drawn back to front; the level's camera timer shows
  the free camera and then the follow camera again, which leave and take up
  the rider's eye. The bike then rides off with the weight forward and,
  past the idle, lights the nitro with no stance held: the rider leans
  into the turbo.
- quad_pipe (--mission=TourQuadPipe): the ATV rides up the quarter pipe on
  the throttle and the nitro and leaves its face climbing, held to the wall.
- car_hit (--mission=TourCarHit): the bike ridden flat out along the traffic
  road into the car that stops before it: the hit counts at its speed.
- car_nitro (--players=1 --mission=TourCarNitro): the mini car lights the
  nitro on the move; its two exhaust outlets flame.
- car_grid (--mission=GuiGrid): the race's three AI riders and two more on
  the loop (the sixth slot's rider, the devil, on his own bike): more AI
  vehicles than the sound slots hear at once, so the nearest to a listener
  are heard; the bike then rides into the traffic car as in car_hit, and the
  hit has the AI riders, whose riders were chosen, say their hit-car lines.
- ped_grid (--mission=GuiPeds): the same five AI riders with pedestrians on
  their line past the low ramp while the bike waits by the start: an AI
  rider runs one down and says his hit-pedestrian line.

Each run must end with exit code 0, print no error line, show its log
lines in order, give the --state-hash lines of its record
(tests/main/records/tour_<run>.hash) and draw its frames as the committed
ones (tests/main/golden/tour_<frame>.tga).

  fx_tour_outcomes.py ZORVEX SOURCE_DIR [--remake] [--only=RUN[,RUN]]

--remake writes the records and the frames over the committed ones;
--only runs the named runs alone.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

import ride_frames

# A slower build (the coverage tree) stretches every run's time limit.
TIMEOUT_SCALE = float(os.environ.get("ZORVEX_TIMEOUT_SCALE", "1"))

ZORVEX, SOURCE = sys.argv[1:3]
REMAKE = "--remake" in sys.argv[3:]
ONLY = [name for argument in sys.argv[3:] if argument.startswith("--only=")
        for name in argument[len("--only="):].split(",")]
CONTENT = os.path.join(SOURCE, "Content")
HOST = os.path.join(CONTENT, "Host")
RECORDS = os.path.join(SOURCE, "tests", "main", "records")
GOLDEN = os.path.join(SOURCE, "tests", "main", "golden")
TIMEOUT_SECONDS = 1200 * TIMEOUT_SCALE

# A run: (name, mission, pad script, more arguments, frames, {frame: frame name}).
RUNS = [
    ("fire", "TourFire", "TourFire", [], 1500,
     {100: "fire_lamp_off", 200: "fire_lamps", 900: "fire_replay"}),
    ("fire_kinds", "TourFireKinds", "TourFireKinds", ["--players=2"], 720, {600: "fire_kinds"}),
    ("turbo", "TourTurbo", "TourTurbo", [], 720, {240: "turbo_eye", 560: "turbo_lean"}),
    ("quad_pipe", "TourQuadPipe", "TourQuadPipe", [], 1000, {925: "quad_pipe"}),
    ("car_hit", "TourCarHit", "TourCarHit", [], 300, {140: "car_hit"}),
    ("car_nitro", "TourCarNitro", "TourCarNitro", ["--players=1"], 420, {280: "car_nitro"}),
    ("car_grid", "GuiGrid", "GuiGrid", [], 300, {}),
    ("ped_grid", "GuiPeds", "GuiPeds", [], 600, {}),
]
EXPECTED = {
    "fire": ["Tour fire: the bike faces the box on a short tank", "HaloSwitcher: the switch halo off",
             "HaloSwitcher: the switch halo on",
             "Vehicle effects: the 'DirtBike' wheels may lay fire", "Fire strips: ring ",
             "Rider: player 0 bails (crash reason 7)", "ReplayRecorder: the respot plays from the oldest record",
             "Rider: player 0 back on the vehicle after the respot", "ReplayRecorder: the left trigger held",
             "ReplayRecorder: the left trigger let go", "ReplayRecorder: the right trigger held",
             "ReplayRecorder: the right trigger let go", "ReplayRecorder: the respot plays from the oldest record",
             "ReplayRecorder: the respot leaves the playback for live play", "Shutdown: done"],
    "fire_kinds": ["Tour fire kinds: the ATV and the trike started", "Sound: the nitro engages at",
                   "Vehicle effects: the 'QuadDemo' wheels may lay fire",
                   "Vehicle effects: the 'Trike' wheels may lay fire", "Fire strips: ring ", "Shutdown: done"],
    "turbo": ["Tour turbo: the bike waits on the lane", "cFollowCameraGroup: camera 1 shown (was 0)",
              "Rider-eye camera: left", "EyeTimer: the free camera, type 1", "Rider-eye camera: taken up",
              "EyeTimer: the follow camera again, type 0", "cFollowCameraGroup: camera 0 shown (was 1)",
              "Rider anim: stance turbo (dirt bike tweaks)", "Sound: the nitro engages at", "Shutdown: done"],
    "quad_pipe": ["Tour quad pipe: the ATV faces the quarter pipe",
                  "Four-wheel ride: off a steep face climbing at", "Shutdown: done"],
    "car_hit": ["Tour car hit: the bike on the traffic road", "AI traffic: car 2 stops before player 0",
                "AI traffic: player 0 hits a car at 19.6 m/s", "AI traffic: car 2 hit at",
                "Rider: player 0 bails", "Shutdown: done"],
    "car_grid": ["AI racer: player 5 on QX_Moto_15, rider 16, grid 5",
                 "Gui grid: five AI riders on the loop, the bike on the traffic road",
                 "Sound sets: 5 other vehicles; the 4 nearest a listener are heard",
                 "AI traffic: player 0 hits a car at 19.6 m/s", "Speech: rider ", "Shutdown: done"],
    "ped_grid": ["Gui peds: five AI riders, pedestrians on their line", "Pedestrian: road kill scored for player",
                 "Speech: rider ", "'s hit-pedestrian line", "Shutdown: done"],
    "car_nitro": ["Player 0: rider \"Riders/DemoRider\" loaded on vehicle type 9",
                  "Tour car nitro: the mini car on the flat", "Sound: the nitro engages at", "Shutdown: done"],
}
ERROR_MARKS = ("zorvex: ", "ERROR: ", "ERRORS OCCURRED", "ERROR OCCURRED", "Lua: unprotected error",
               "Incorrect arguments to lua function", "Warning! Trying to access undeclared", "Failed to load",
               "load failed", "runtime error:", "AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer")
# The playback's normal speed (Settings' mCrashSloMoTimeScaleNormal).
NORMAL_SPEED = 0.2
LET_GO = re.compile(r"^ReplayRecorder: the (left|right) trigger let go at speed ([0-9.]+)$", re.M)
DROPPED = re.compile(r"^ReplayRecorder: segment \d+ dropped with the records of (\d+) removed objects$", re.M)

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def environment(user_data):
    env = dict(os.environ)
    for name in ("ZORVEX_CONTENT", "ZORVEX_LANGUAGE", "ZORVEX_VIDEO_STANDARD", "ZORVEX_VIDEO_FLAGS", "ZORVEX_LOG",
                 "ZORVEX_USER_DATA", "DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    env["XDG_DATA_HOME"] = user_data
    return env


def in_order(log, texts):
    at = 0
    for text in texts:
        found = log.find(text, at)
        if found < 0:
            return text
        at = found + len(text)
    return None


def start(top, name, mission, pad, arguments, frames, shots):
    user_data = os.path.join(top, name)
    os.makedirs(user_data)
    files = {frame: os.path.join(top, "%s_%d.tga" % (name, frame)) for frame in shots}
    command = [ZORVEX, "--content=" + CONTENT, "--frames=%d" % frames, "--state-hash", "--log=debug",
               "--mission=" + mission, "--pad-script=" + os.path.join(HOST, pad + ".pad")] + arguments
    command += ["--screenshot-at=%d,%s" % (frame, path) for frame, path in sorted(files.items())]
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                               errors="replace", env=environment(user_data))
    return process, files


def check_fire(log):
    """The crate's shadow drawn, switched and drawn again; the slow
    playback below its normal speed, the fast one above it; the dropped
    segment held the records of the box's parts."""
    speeds = {side: float(speed) for side, speed in LET_GO.findall(log)}
    check(speeds.get("left", NORMAL_SPEED) < NORMAL_SPEED - 0.02,
          "fire: the left trigger did not slow the playback: %s" % speeds)
    check(speeds.get("right", NORMAL_SPEED) > NORMAL_SPEED + 0.2,
          "fire: the right trigger did not speed the playback up: %s" % speeds)
    shadow = in_order(log, ["ObjectSprite: first drawn on the ground at (46.0, -9.0, -13.0)",
                            "ShadowCrate: the shadow held drawn", "ShadowCrate: the shadow taken away",
                            "ShadowCrate: the shadow given back",
                            "ObjectSprite: first drawn on the ground at (46.0, -9.0, -13.0)"])
    check(shadow is None, "fire: the crate's shadow lacks %r (in its order)" % shadow)
    dropped = [int(count) for count in DROPPED.findall(log)]
    check(sum(dropped) >= 2, "fire: the removed parts' records were not dropped: %s" % dropped)


def check_car_grid(log):
    """The hit-car lines come with the hit, from the AI riders alone (the
    bike's rider was chosen on no page and has no lines)."""
    hit = log.find("AI traffic: player 0 hits a car")
    lines = [(m.start(), int(m.group(1))) for m in re.finditer(r"^Speech: rider (-?\d+)'s hit-car line$", log, re.M)]
    check(lines and all(at > hit for at, _ in lines), "car_grid: no hit-car line after the hit: %s" % lines)
    check(all(0 <= rider < 16 for _, rider in lines), "car_grid: a hit-car line of no rider: %s" % lines)


CHECKS = {"fire": check_fire, "car_grid": check_car_grid}


def judge(name, frames, shots, process, files):
    try:
        log, _ = process.communicate(timeout=TIMEOUT_SECONDS)
    except subprocess.TimeoutExpired:
        process.kill()
        log, _ = process.communicate()
        check(False, "%s: still running after %d s" % (name, TIMEOUT_SECONDS))
    check(process.returncode == 0, "%s: exit code %d\n%s" % (name, process.returncode, log[-3000:]))
    errors = [line for line in log.splitlines() if any(mark in line for mark in ERROR_MARKS)]
    check(not errors, "%s: error lines: %s" % (name, errors[:5]))
    missing = in_order(log, EXPECTED[name])
    check(missing is None, "%s: the log lacks %r (in its order)" % (name, missing))
    if name in CHECKS:
        CHECKS[name](log)

    hashes = [line for line in log.splitlines() if line.startswith("state-hash ")]
    numbers = [int(line.split()[1]) for line in hashes]
    check(numbers[-1:] >= [frames] and numbers == sorted(set(numbers)),
          "%s: the state-hash lines are not the frames to %d in order" % (name, frames))
    record = os.path.join(RECORDS, "tour_%s.hash" % name)
    if REMAKE:
        os.makedirs(RECORDS, exist_ok=True)
        with open(record, "w", encoding="ascii") as out:
            out.write("\n".join(hashes) + "\n")
    elif not os.path.exists(record):
        check(False, "%s: no record %s (--remake writes it)" % (name, record))
    else:
        with open(record, encoding="ascii") as kept:
            wanted = kept.read().splitlines()
        differ = next((i for i, (a, b) in enumerate(zip(hashes, wanted)) if a != b), None)
        check(hashes == wanted, "%s: the state hashes differ from the record, first at %s" %
              (name, wanted[differ] if differ is not None else "the line count"))
    for frame, frame_name in sorted(shots.items()):
        if os.path.exists(files[frame]):
            ride_frames.compare_frame(check, os.path.join(GOLDEN, "tour_%s.tga" % frame_name), files[frame], frame,
                                      frame_name, REMAKE, SOURCE)
        else:
            check(False, "%s: no screenshot of frame %d" % (name, frame))


def main():
    top = tempfile.mkdtemp(prefix="zorvex-fx-")
    try:
        runs = [run for run in RUNS if not ONLY or run[0] in ONLY]
        started = [(run, start(top, *run)) for run in runs]
        for (name, _, _, _, frames, shots), (process, files) in started:
            judge(name, frames, shots, process, files)
    finally:
        shutil.rmtree(top)
    for failure in failures:
        print("FAILED:", failure)
    print("effects tours: %d runs checked; %d failures" % (len(ONLY) if ONLY else len(RUNS), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
