#!/usr/bin/env python3
"""The front end's walks, played headless side by side, each on a fresh user
data folder:
- Content/Host/Story.pad: a new profile's first city from the map (the story
  counts Training as done); two objectives pass, the deportation ends the
  mission through its own end (the level has no race), the front end opens
  on the statistics, the map shows the story moved on, then the statistics
  and back.
- Content/Host/TwoPlayers.pad: two pads join, the tag game starts with the
  second player made from its own setup entry (port 2) on its own viewport,
  on the level without its race.
- Content/Host/Extras.pad: the extras, the jukebox, then the trick editor's
  swaps, the back press that restores every list, swaps again and the save.
- Content/Host/StoryRace.pad: the story's first city, then its race against
  the AI riders ridden through its three laps to a win: the story race's end
  judged (the story moves on to the next country), the result window, the
  progress saved, the statistics and the map; then the city entered again,
  its objectives and deportation restored from the earlier visit.

  frontend_runs_outcomes.py ZORVEX SOURCE_DIR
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
TIMEOUT_SECONDS = 2400 * TIMEOUT_SCALE
# (name, pad, frames, extra arguments)
RUNS = [("story", "Story.pad", 3700, ["--frontend-state=ID_MAINMENU_STATE"]),
        ("two", "TwoPlayers.pad", 4800, []),
        ("extras", "Extras.pad", 7800, ["--frontend-state=ID_MAINMENU_STATE"]),
        ("story_race", "StoryRace.pad", 8900, ["--frontend-state=ID_MAINMENU_STATE"])]

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def start(top, name, pad, frames, extra):
    env = dict(os.environ)
    for key in ("ZORVEX_CONTENT", "ZORVEX_LANGUAGE", "ZORVEX_VIDEO_STANDARD", "ZORVEX_VIDEO_FLAGS", "ZORVEX_LOG",
                "ZORVEX_USER_DATA", "DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(key, None)
    env["XDG_DATA_HOME"] = os.path.join(top, name)
    command = [ZORVEX, "--content=" + CONTENT, "--frames=%d" % frames,
               "--pad-script=" + os.path.join(CONTENT, "Host", pad), "--log=debug"] + extra
    out = open(os.path.join(top, name + ".log"), "w+", encoding="utf-8", errors="replace")
    return subprocess.Popen(command, stdout=out, stderr=subprocess.STDOUT, env=env), out


def in_order(log, lines):
    at = 0
    for line in lines:
        found = re.search(line, log[at:])
        if found is None:
            return False
        at += found.end()
    return True


def check_story_race(log):
    check(in_order(log, [r"Story mission: NEWYORK_RACE of level NewYork",
                         r"Race: go; 3 laps of 7 checkpoints",
                         r"Race: player 0 completed lap 2 of 3",
                         r"Race: player 0 finished in place 1 at",
                         r"Race: finished",
                         r"In-game: story race ended \(won, \d+\.\d+ s\)",
                         r"End of race: the result window, place 1, time",
                         r"End of race: the result window closed",
                         r"Profiles: saved",
                         r"Front end: entered \(reason 9\) at ID_LEVELSTATS_STATE",
                         r"World map: story at level 2, mission 0",
                         r"World map: the story moved on to mission 3",
                         r"Story mission: NEWYORK_CITY of level NewYork",
                         r"Objectives: objective \d \(\w+\) done on an earlier visit",
                         r"Objectives: the deportation of level 1, mission slot 0 was done on an earlier visit",
                         r"In-game: entered"]),
          "the story race did not run to its win, the map's next country and the city's restored objectives\n%s" %
          log[-5000:])
    # The race's end is judged once, and only the story race's own result
    # window shows (the city's second visit ends no race).
    check(len(re.findall(r"^In-game: story race ended", log, re.M)) == 1,
          "the story race's end was judged %d times" % len(re.findall(r"^In-game: story race ended", log, re.M)))


def main():
    with tempfile.TemporaryDirectory(prefix="zorvex_frontend_runs_") as top:
        running = {name: start(top, name, pad, frames, extra) for name, pad, frames, extra in RUNS}
        logs = {}
        for name, (process, out) in running.items():
            code = process.wait(timeout=TIMEOUT_SECONDS)
            out.seek(0)
            logs[name] = out.read()
            out.close()
            check(code == 0, "%s: exit code %d\n%s" % (name, code, logs[name][-4000:]))

        story = logs["story"]
        check(in_order(story, [r"Story mission: NEWYORK_CITY",
                               r"Objectives: objective \d \(\w+\) done",
                               r"Objectives: objective \d \(\w+\) done",
                               r"Objectives: the deportation of level 1, mission slot 0 is complete",
                               r"In-game: leaving \(sub-state 7",
                               r"Front end: entered \(reason 9\) at ID_LEVELSTATS_STATE",
                               r"ID_LEVELSTATS_STATE -> ID_GLOBAL_ASSAULT_STATE",
                               r"World map: the story moved on to mission 2",
                               r"ID_GLOBAL_ASSAULT_STATE -> ID_LEVELSTATS_STATE",
                               r"ID_LEVELSTATS_STATE -> ID_GLOBAL_ASSAULT_STATE"]),
              "the first city did not pass into the statistics and the map's reveal\n%s" % story[-5000:])
        # The city mission is no race: the level comes without its race, the
        # bike records its ride, and the mission ends through its own end,
        # not the race's result window.
        city = story[story.find("Story mission: NEWYORK_CITY"):story.find("Front end: entered (reason 9)")]
        check("made from 'Levels/Demo/World/DemoFree.ent'" in city and "Replay.Record: recording" in city,
              "the city mission did not ride the level without its race with its recorder on\n%s" % city[-3000:])
        check(re.search(r"^(Race: |End of race)", city, re.M) is None,
              "the city mission ran a race or ended through the race's result window:\n%s" %
              "\n".join(re.findall(r"^(?:Race: |End of race).*$", city, re.M)[:5]))

        two = logs["two"]
        check(in_order(two, [r"Character select: player 1 \(port 2\)",
                             r"Player 1: rider \"zorvexs/rider4\"",
                             r"Spawner: setup player 1 \(port 2\) made with its viewport",
                             r"LoadingFinalise: .*, 2 players",
                             r"Demo tag: started"]),
              "the tag game did not start with the second rider from its setup entry\n%s" % two[-5000:])
        check("no such player" not in two, "the tag script addressed a player that was not made")
        check(re.search(r"^Race: ", two, re.M) is None,
              "the tag game loaded the level's race:\n%s" % "\n".join(re.findall(r"^Race: .*$", two, re.M)[:5]))

        extras = logs["extras"]
        check(in_order(extras, [r"Trick editor: bike \d, slot \d+: trick",
                                r"Trick editor: back; the five lists as they were",
                                r"Trick editor: bike \d, slot \d+: trick",
                                r"Trick editor: the chosen tricks kept and saved"]),
              "the trick editor's swaps, back restore and save were not all seen\n%s" % extras[-5000:])

        check_story_race(logs["story_race"])

    for failure in failures:
        print("FAIL:", failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
