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
- atv_giver (--mission=TailAtvGiver): the ATV rides past a mission giver;
  its rider has no head look, so no rider looks at him.
- moto_reverse (--mission=TailMotoReverse): the supermoto on the brake rolls
  back down the far hill; its rider settles, then paddles backwards with
  the bike on its own reverse clip.
- moto_slope (--mission=TailMotoSlope): the supermoto jumps the high ramp
  and lands on its down slope with the stick a little back; its rider's
  lean passes half back there and the rider takes the slope pose.
- bail_blend (--mission=TailBailBlend): the dirt bike dropped from high
  above the lane; its rider bails at once and strikes a pose while the
  bail's clip plays, and the long fall blends the bail through its middle
  pose into the struck one.
- people_replay (--mission=TourPeople, run on to frame 1000): the replay of
  the ride into the pedestrians, restarted, reaches the throws: each thrown
  pedestrian is lent a ragdoll again to play its flight back.
- letter_bail (--mission=DemoElimination --mission-type=9): the letter
  game's first holder bails at speed; its rider comes to rest on the ground
  (the distance from the bail is measured while it lies there).
- air_call (--mission=DemoHud): off the high ramp an air trick held from
  the take-off is worth more than 1200 before its multiplier; the rider
  calls it out as it ends.
- letter_crash (--mission=DemoElimination --mission-type=9): the letter
  game's first holder rides flat out up the lane and is thrown; the
  crash's slow motion begins, steered by the holder's pad.
- smoker_replay (--mission=TailSmokerReplay): the smoking barrel is
  recorded beside the bike; the replay clears its smoke as the playback
  begins and the recorded flags light it again.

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
import sys
import tempfile

import tour_runs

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
    ("atv_giver", ["--mission=TailAtvGiver", "--pad-script=" + os.path.join(HOST, "TailAtvGiver.pad")], 480),
    ("moto_reverse", ["--mission=TailMotoReverse", "--pad-script=" + os.path.join(HOST, "TailMotoReverse.pad")],
     480),
    ("moto_slope", ["--mission=TailMotoSlope", "--pad-script=" + os.path.join(HOST, "TailMotoSlope.pad")], 360),
    ("bail_blend", ["--mission=TailBailBlend", "--pad-script=" + os.path.join(HOST, "TailBailBlend.pad")], 300),
    ("people_replay", ["--mission=TourPeople", "--pad-script=" + os.path.join(HOST, "TourPeople.pad")], 1000),
    ("letter_bail", ["--mission=DemoElimination", "--mission-type=9",
                     "--pad-script=" + os.path.join(HOST, "TailLetterBail.pad")], 900),
    ("air_call", ["--mission=DemoHud", "--pad-script=" + os.path.join(HOST, "TailAirCall.pad")], 390),
    ("letter_crash", ["--mission=DemoElimination", "--mission-type=9",
                      "--pad-script=" + os.path.join(HOST, "TailLetterCrash.pad")], 840),
    ("smoker_replay", ["--mission=TailSmokerReplay"], 420),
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
    "atv_giver": ['Player 0: rider "Riders/DemoRider" loaded on vehicle type 0',
                  "Tail ATV giver: the ATV rides up the lane", "Map entities: no rider looks at (50.0, -9.0, 60.0)",
                  "Shutdown: done"],
    "moto_reverse": ['Player 0: rider "Riders/DemoRider" loaded on vehicle type 1',
                     "Tail moto reverse: the supermoto stands on the far hill",
                     "Rider anim: the bike rider settles into the idle",
                     "Rider anim: the bike rider paddles backwards, the bike on its own reverse clip", "Shutdown: done"],
    "moto_slope": ['Player 0: rider "Riders/DemoRider" loaded on vehicle type 1',
                   "Tail moto slope: the supermoto before the high ramp",
                   "Rider anim: the bike rider takes the slope pose (slope", "Shutdown: done"],
    "bail_blend": ["Tail bail blend: the bike drops from high above the lane", "Rider: player 0 bails (crash reason 7)",
                   "Motorbike: button sequence 1 starts pose 11", "Rider anim: the bail blends into its middle pose",
                   "Rider anim: the bail blends from its middle pose into clip 5", "Shutdown: done"],
    "people_replay": ["Pedestrian: thrown by player 0", "ReplayTimer: the ride played back",
                      "ReplayRecorder: the respot plays from the oldest record",
                      "Pedestrian: a ragdoll lent to the replay's throw", "Shutdown: done"],
    "letter_bail": ["Elimination: player 2 rides", "Rider: player 1 bails (crash reason 7)",
                    "Crash: player 1's rider at rest", "Shutdown: done"],
    "air_call": ["Ride: frame 303, trick 69 begun",
                 "Combo: player 0's air trick 69 is worth 1250 before its multiplier; the rider calls it",
                 "Ride: frame 354, trick ended, scored", "Shutdown: done"],
    "letter_crash": ["Elimination: player 2 rides", "Rider: player 1 bails (crash reason 1)",
                     "In-game: the crash's slow motion begins", "Shutdown: done"],
    "smoker_replay": ["Smoker: smoking", "Tail smoker replay: the barrel smokes beside the bike",
                      "ReplayTimer: the ride played back", "Replay: 'Smoker' plays back with its effects cleared",
                      "Replay: 'Smoker' plays record 0 ", "Shutdown: done"],
}
PLACE = re.compile(r"^Tag: place (\d+) player (\d+), ([0-9.]+) s$", re.M)
HOLDER = re.compile(r"^Tag: (?:player (\d+) (?:is it|has the item) at|\d+ players, player (\d+) starts)", re.M)
# The game's minute and its one second of grace (the game-mode time limit).
GAME_SECONDS = 61.0

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def start(top, name, arguments, frames):
    command = [ZORVEX, "--content=" + CONTENT, "--frames=%d" % frames, "--state-hash", "--log=debug"] + arguments
    return tour_runs.start(command, top, name, SHOTS.get(name, {}))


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
    log = tour_runs.finish(check, name, process, TIMEOUT_SECONDS)
    tour_runs.check_log(check, name, log, EXPECTED[name])
    if name in CHECKS:
        CHECKS[name](log)
    tour_runs.check_hashes(check, name, tour_runs.state_hashes(log), frames,
                           os.path.join(RECORDS, "tail_%s.hash" % name), REMAKE)
    tour_runs.check_frames(check, name, SHOTS.get(name, {}), files, os.path.join(GOLDEN, "tail_%s.tga"), REMAKE,
                           SOURCE)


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
