#!/usr/bin/env python3
"""The play tours: missions that reach what happens in play but no other
run meets, run side by side (each its own process and user data):

- people (--mission=TourPeople): the bike collects two riding-points
  pickups, jumps the low ramp and rides into a group of pedestrians: road
  kills are scored, pedestrians are thrown (the three ragdolls), the last
  jumps aside, and they cry out as they are hit, dodge and land; the
  replay then plays the ride back, which shows the collected pickups again
  and hides them as it passes their collection.
- signs (--mission=TourSigns): the map-entity kinds no level places. As
  the load ends a relay fires a random relay (a viewport message), a
  feature-flag switch, a player action (a combo score), a speech line and a
  choice box, answered with its first option; after it the player actions
  no level takes (turbo drained, mission seconds, frozen off, the scripted
  flag, a player event), the radar switched off, a region cleared of
  traffic and pedestrians, and a counter whose second start message clears
  the event counts (a last player action); the bike accepts the go-kart
  on a vehicle change point and answers Yes; the kart, asked for the way
  back, answers No, backs out and rides through unsafe ground into a bail
  target, whose hit fires a second player action (the turbo refilled).
- rush_end (--mission=TourRushEnd --mission-type=18 --progress): a Vedar
  Odid run on a 20 s countdown; the pickups give it a score, which goes
  into the level's best three as the run ends; its task list, then the save
  question.
- contest (--mission=DemoContest --mission-type=16 --minutes=1 --progress): the
  stunt contest ridden until its minute is up, then the level statistics
  with that minute in the level.

Each run must end with exit code 0, print no error line, show its log
lines in order, give the --state-hash lines of its record
(tests/main/records/tour_<run>.hash) and draw its frames as the committed
ones (tests/main/golden/tour_<frame>.tga).

  play_tour_outcomes.py ZORVEX SOURCE_DIR [--remake]

--remake writes the records and the frames over the committed ones.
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
HOST = os.path.join(CONTENT, "Host")
RECORDS = os.path.join(SOURCE, "tests", "main", "records")
GOLDEN = os.path.join(SOURCE, "tests", "main", "golden")
TIMEOUT_SECONDS = 1200

# A run: (name, mission, pad script, more arguments, frames, {frame: frame name}).
RUNS = [
    ("people", "TourPeople", "TourPeople", [], 840, {260: "people_dodge", 300: "people_thrown"}),
    ("signs", "TourSigns", "TourSigns", [], 1080, {300: "signs_change", 700: "signs_kart", 840: "signs_target"}),
    ("rush_end", "TourRushEnd", "TourRushEnd", ["--mission-type=18", "--progress"], 1800,
     {1300: "rush_end_tasks", 1700: "rush_end_save"}),
    ("contest", "DemoContest", "TourContest", ["--mission-type=16", "--minutes=1", "--progress"], 3900,
     {3500: "contest_ride", 3850: "contest_results"}),
]
# The start's second relay, once for each start message: the turbo drained,
# mission seconds (no mission runs), frozen off, the scripted flag, a player
# event.
MORE_ACTIONS = ["Player action: %d on player 0 (value %d)" % pair for pair in ((0, 0), (2, 5), (3, 0), (5, 1), (6, 7))]
EXPECTED = {
    "people": ["Tour people: the pedestrians wait on the lane", "Pickup: player 0 collects riding points",
               "Pedestrian: road kill scored for player 0", "Pedestrian: thrown by player 0",
               "Pedestrian: cries (line 1)", "Pedestrian: jumps aside from player 0", "Pedestrian: cries (line 0)",
               "Pedestrian: cries (line 2)", "ReplayTimer: the ride played back",
               "Pickup: shown again by the replay's restart",
               "Pickup: hidden again as the replay passes its collection", "Shutdown: done"],
    "signs": ["Map entities: 24 made from 'Levels/Demo/World/TourSigns.ent'", "Random relay: target ",
              "Map entities: viewport message ", "Feature flags: every feature on, then 1 off",
              "Player action: 1 on player 0 (value 250)",
              "Speech entity: plays d:\\Sound\\streams\\Devil\\tskcmplt", "Message box: question of 2 answers open",
              "Choice box: answer 0 sends the pair of option 0"] + MORE_ACTIONS + [
              "Choice box: answer 0 sends the pair of option 0"] + MORE_ACTIONS + [
              # The counter's second start message: it clears the event counts.
              "Player action: 7 on player 0 (value 0)",
              'Map entities: box "Swap rides here? Warming up the go-kart..." shown',
              "Vehicle change: kind 5, loader text VEHICLE_CHANGE_GO_KART", "Kart 'QX_Kart_1': settled",
              'Map entities: box "Swap back here? Back on the dirt bike..." shown',
              "Unsafe ground: player 0 entered", "Bail target: smashed", "Player action: 4 on player 0",
              "Shutdown: done"],
    # The run's score goes into the level's best three as its countdown
    # ends; the task list shows again, then the save question.
    "rush_end": ["Vedar Odid: the NewYork run, 20 s", "Pickup: player 0 collects riding points",
                 "Player 0: combo banked: 1750 points",
                 "In-game: Vedar Odid score 1750 offered to the level's best three: 1750, 0, 0",
                 "Rush task list:", "In-game: leaving", "Save dialog: LOADSAVE_XBX_SAVE", "Shutdown: done"],
    # The minute up, the contest leaves for the level statistics.
    "contest": ["Stunt contest: started, 61 s", "Demo contest: started", "Timed mode: time up", "In-game: leaving",
                "In-game: left; the level is unloaded", "Front end: entered (reason 9) at ID_LEVELSTATS_STATE",
                "Shutdown: done"],
}
# Lines a run must print at least so often: every ragdoll thrown, and the
# random relay's shuffled order reaching both of its targets.
COUNTS = {
    "people": {"Pedestrian: thrown by player 0": 3, "Pedestrian: jumps aside from player 0": 1},
    "signs": {"Random relay: target 0 of 2": 1, "Random relay: target 1 of 2": 1},
}
# Lines a run must never print: the way back is answered No, so the kart
# stays.
ABSENT = {"signs": ["Vehicle change: kind 1"]}
ERROR_MARKS = ("zorvex: ", "ERROR: ", "ERRORS OCCURRED", "ERROR OCCURRED", "Lua: unprotected error",
               "Incorrect arguments to lua function", "Warning! Trying to access undeclared", "Failed to load",
               "load failed", "runtime error:", "AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer")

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
    for text, least in COUNTS.get(name, {}).items():
        seen = log.count(text)
        check(seen >= least, "%s: %r seen %d times (at least %d)" % (name, text, seen, least))
    for text in ABSENT.get(name, []):
        check(text not in log, "%s: the log shows %r" % (name, text))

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
    top = tempfile.mkdtemp(prefix="zorvex-play-")
    try:
        started = [(run, start(top, *run)) for run in RUNS]
        for (name, _, _, _, frames, shots), (process, files) in started:
            judge(name, frames, shots, process, files)
    finally:
        shutil.rmtree(top)
    for failure in failures:
        print("FAILED:", failure)
    print("play tours: %d runs checked; %d failures" % (len(RUNS), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
