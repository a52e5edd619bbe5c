#!/usr/bin/env python3
"""Short runs of the game's rarer turns, side by side:

- tag3 (--players=3 --mission=DemoTag3 --mission-type=7 --minutes=1): three
  riders play tag to the end of its minute; the two never made "it" hold it
  for no time, tie, and are both ranked ahead of the last one tagged.
- theft (--players=2 --mission=DemoTag --mission-type=8 --minutes=1): the
  same level as a theft game; the rider who held the item longer ranks first.
- rush_quit (--mission=TourRushEnd --mission-type=18): the run ends while the
  Vedar Odid task box is still open: the box closes on the host's quit and
  the game shuts down cleanly.
- options_save (--frontend-state=ID_OPTIONSELECT_STATE): the options page's
  Save item taken: saving is switched on and the save dialog opens.
- boats_restart (--mission=TourBoats --mission-type=18): the boats lane as a
  Vedar Odid run restarted from the pause menu: the platform mover's model
  is looked for among the listed objects as the level's entities reset.
- mower_bail (--mission=TailMower): the lawn mower under the debug
  overlay's position and speed lines (switched on by the mission), the bail
  button pressed as it drives off: a car kind throws no rider.
- freeze (--mission=TailFreeze): a player action freezes the rider as the
  load ends; the bike rides off swaying and the follow camera rolls with
  the sway.
- people_replay (--mission=TourPeople, run on to frame 1000): the replay of
  the ride into the pedestrians, restarted, reaches the throws: each thrown
  pedestrian is lent a ragdoll again to play its flight back.
- letter_bail (--mission=DemoElimination --mission-type=9): the letter
  game's first holder bails at speed; its rider comes to rest on the ground
  (the distance from the bail is measured while it lies there).

Each run must end with exit code 0, print no error line, show its log lines
in order, give the --state-hash lines of its record
(tests/main/records/tail_<run>.hash) and draw its frames as the committed
ones (tests/main/golden/tail_<frame>.tga).

  tail_outcomes.py ZORVEX SOURCE_DIR [--remake] [--only=RUN[,RUN]]

--remake writes the records and the frames over the committed ones; --only
runs the named runs alone.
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
TIMEOUT_SECONDS = 900 * TIMEOUT_SCALE

# A run: (name, arguments, frames).
RUNS = [
    ("tag3", ["--players=3", "--mission=DemoTag3", "--mission-type=7", "--minutes=1",
              "--pad-script=" + os.path.join(HOST, "Party.pad")], 3700),
    ("theft", ["--players=2", "--mission=DemoTag", "--mission-type=8", "--minutes=1",
               "--pad-script=" + os.path.join(HOST, "PartyGrab.pad")], 3700),
    ("rush_quit", ["--mission=TourRushEnd", "--mission-type=18"], 120),
    ("options_save", ["--frontend-state=ID_OPTIONSELECT_STATE",
                      "--pad-script=" + os.path.join(HOST, "TailOptionsSave.pad")], 480),
    ("boats_restart", ["--mission=TourBoats", "--mission-type=18",
                       "--pad-script=" + os.path.join(HOST, "TailBoatsRestart.pad")], 800),
    ("mower_bail", ["--mission=TailMower", "--pad-script=" + os.path.join(HOST, "TailMowerBail.pad")], 300),
    ("freeze", ["--mission=TailFreeze", "--pad-script=" + os.path.join(HOST, "TailFreeze.pad")], 360),
    ("people_replay", ["--mission=TourPeople", "--pad-script=" + os.path.join(HOST, "TourPeople.pad")], 1000),
    ("letter_bail", ["--mission=DemoElimination", "--mission-type=9",
                     "--pad-script=" + os.path.join(HOST, "TailLetterBail.pad")], 900),
]
# The frames a run draws: {run: {frame: frame name}}.
SHOTS = {"mower_bail": {120: "mower_lines"}, "freeze": {300: "freeze_roll"}}
EXPECTED = {
    "tag3": ["Tag: 3 players, player 1 starts it", "Tag: place 1 player", "Tag: place 2 player",
             "Tag: place 3 player", "Shutdown: done"],
    "theft": ["Tag: 2 players, player 1 starts with the item", "Tag: player 2 has the item at",
              "Tag: place 1 player", "Tag: place 2 player", "Shutdown: done"],
    "rush_quit": ["In-game: entered", "Rush task list:\nLong jump\n", "Rush box: closed by the host's quit",
                  "Main loop: ended after 120 frames", "Shutdown: done"],
    "options_save": ["Front end: entered (reason 0) at ID_OPTIONSELECT_STATE", "Save dialog: LOADSAVE_XBX_SAVE",
                     "Shutdown: done"],
    "boats_restart": ["Rush task list:", "Pause menu: restart confirmed",
                      "Map entities: mover 0036a614's model already gone at the restart",
                      "Map entities: mover 0036a614's model still listed at the restart",
                      "LevelBoat: the speed boat set on its path", "Shutdown: done"],
    "mower_bail": ['Player 0: rider "Riders/DemoRider" loaded on vehicle type 5',
                   "Tail mower: the player lines switched on", "Ride summary: 300 frames",
                   "Shutdown: done"],
    "freeze": ["Map entities: 2 made from 'Levels/Demo/World/TailFreeze.ent'",
               "Player action: 3 on player 0 (value 1)", "Tail freeze: the rider waits for the load's end",
               "Shutdown: done"],
    "people_replay": ["Pedestrian: thrown by player 0", "ReplayTimer: the ride played back",
                      "ReplayRecorder: the respot plays from the oldest record",
                      "Pedestrian: a ragdoll lent to the replay's throw", "Shutdown: done"],
    "letter_bail": ["Elimination: player 2 rides", "Rider: player 1 bails (crash reason 7)",
                    "Crash: player 1's rider at rest", "Shutdown: done"],
}
ERROR_MARKS = ("zorvex: ", "ERROR: ", "ERRORS OCCURRED", "ERROR OCCURRED", "Lua: unprotected error",
               "Incorrect arguments to lua function", "Warning! Trying to access undeclared", "Failed to load",
               "load failed", "runtime error:", "AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer")
PLACE = re.compile(r"^Tag: place (\d+) player (\d+), ([0-9.]+) s$", re.M)
HOLDER = re.compile(r"^Tag: (?:player (\d+) (?:is it|has the item) at|\d+ players, player (\d+) starts)", re.M)
# The game's minute and its one second of grace (the game-mode time limit).
GAME_SECONDS = 61.0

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


def start(top, name, arguments, frames):
    user_data = os.path.join(top, name)
    os.makedirs(user_data)
    files = {frame: os.path.join(top, "%s_%d.tga" % (name, frame)) for frame in SHOTS.get(name, {})}
    command = [ZORVEX, "--content=" + CONTENT, "--frames=%d" % frames, "--state-hash", "--log=debug"] + arguments
    command += ["--screenshot-at=%d,%s" % (frame, path) for frame, path in sorted(files.items())]
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace",
                               env=environment(user_data))
    return process, files


def ranking(log):
    return [(int(place), int(player), float(seconds)) for place, player, seconds in PLACE.findall(log)]


def check_tag3(log):
    """Every rider ranked once; the last one made "it" ranks last whatever
    his time; the others by time held, fewest first, ties kept in order."""
    places = ranking(log)
    check([p[0] for p in places] == [1, 2, 3] and sorted(p[1] for p in places) == [1, 2, 3],
          "tag3: the ranking lines are %s" % places)
    holders = [int(a or b) for a, b in HOLDER.findall(log)]
    if len(places) == 3 and holders:
        check(places[-1][1] == holders[-1], "tag3: the last it (player %d) is not last: %s" % (holders[-1], places))
        check(places[0][2] <= places[1][2], "tag3: the riders ahead of the last it are not by time held: %s" % places)
    check(abs(sum(p[2] for p in places) - GAME_SECONDS) < 0.2, "tag3: the times held do not fill the game: %s" % places)


def check_theft(log):
    """The item's holders ranked by time held, most first, the times
    filling the game."""
    places = ranking(log)
    check([p[0] for p in places] == [1, 2] and sorted(p[1] for p in places) == [1, 2],
          "theft: the ranking lines are %s" % places)
    check(all(a[2] >= b[2] for a, b in zip(places, places[1:])), "theft: not ranked by time held: %s" % places)
    check(abs(sum(p[2] for p in places) - GAME_SECONDS) < 0.2, "theft: the times held do not fill the game: %s" % places)


def check_mower_bail(log):
    """The bail button at speed throws no rider off a car kind."""
    summary = [line for line in log.splitlines() if line.startswith("Ride summary: ")]
    check(len(summary) == 1 and " 0 bails," in summary[0], "mower_bail: the rider bailed: %s" % summary)
    check("Rider: player 0 bails" not in log, "mower_bail: the rider bailed off the mower")


def check_people_replay(log):
    """Every thrown pedestrian flies again in the replay."""
    thrown = log.count("Pedestrian: thrown by player 0")
    lent = log.count("Pedestrian: a ragdoll lent to the replay's throw")
    check(thrown == 3 and lent == thrown, "people_replay: %d thrown, %d lent a ragdoll in the replay" % (thrown, lent))


CHECKS = {"tag3": check_tag3, "theft": check_theft, "mower_bail": check_mower_bail,
          "people_replay": check_people_replay}


def judge(name, frames, process, files):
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
    record = os.path.join(RECORDS, "tail_%s.hash" % name)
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
    for frame, frame_name in sorted(SHOTS.get(name, {}).items()):
        if os.path.exists(files[frame]):
            ride_frames.compare_frame(check, os.path.join(GOLDEN, "tail_%s.tga" % frame_name), files[frame], frame,
                                      frame_name, REMAKE, SOURCE)
        else:
            check(False, "%s: no screenshot of frame %d" % (name, frame))


def main():
    top = tempfile.mkdtemp(prefix="zorvex-tail-")
    try:
        runs = [run for run in RUNS if not ONLY or run[0] in ONLY]
        started = [(name, frames, start(top, name, arguments, frames)) for name, arguments, frames in runs]
        for name, frames, (process, files) in started:
            judge(name, frames, process, files)
    finally:
        shutil.rmtree(top)
    for failure in failures:
        print("FAILED:", failure)
    print("tail runs: %d runs checked; %d failures" % (len(ONLY) if ONLY else len(RUNS), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
