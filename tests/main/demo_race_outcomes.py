#!/usr/bin/env python3
"""The demo race: Content/Host/DemoRace.pad played headless into the demo
race mission (two laps) rides the bike round both laps after the countdown's
go, while the three AI riders leave the grid and race through the gates; the
race ends when the bike is through, with its standings logged; its finish
ends the mission with the result window (the bike's place and time), which a
fresh A, pressed once the window has been up a second, closes; the run ends
with exit code 0. The race started for two players (--players=2) says in its
log that it gives both pads a racer and makes no AI rider; a mission of one
rider started for two players says why pad 1 rides nothing.

  demo_race_outcomes.py ZORVEX SOURCE_DIR [--remake]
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
LEADING_FRAME = 1500
CONTENT = os.path.join(SOURCE, "Content")
PAD = os.path.join(CONTENT, "Host", "DemoRace.pad")
FRAMES = 2100
TIMEOUT_SECONDS = 1200 * TIMEOUT_SCALE
AI_RIDERS = (1, 2, 3)

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def index_of(lines, pattern):
    """The index of the first line matching pattern, or -1."""
    for i, line in enumerate(lines):
        if re.search(pattern, line):
            return i
    return -1


def main():
    with tempfile.TemporaryDirectory(prefix="zorvex_demo_race_") as top:
        env = dict(os.environ)
        for name in ("ZORVEX_CONTENT", "ZORVEX_LANGUAGE", "ZORVEX_VIDEO_STANDARD", "ZORVEX_VIDEO_FLAGS",
                     "ZORVEX_LOG", "ZORVEX_USER_DATA", "DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        env["XDG_DATA_HOME"] = os.path.join(top, "user")
        shot = os.path.join(top, "leading.tga")
        process = subprocess.run([ZORVEX, "--content=" + CONTENT, "--mission=DemoRace", "--mission-type=12",
                                  "--laps=2", "--frames=%d" % FRAMES, "--pad-script=" + PAD, "--log=debug",
                                  "--screenshot-at=%d,%s" % (LEADING_FRAME, shot)],
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env,
                                 errors="replace", timeout=TIMEOUT_SECONDS)
        if os.path.exists(shot):
            ride_frames.compare_frame(check, os.path.join(SOURCE, "tests", "main", "golden", "demo_race_leading.tga"),
                                      shot, LEADING_FRAME, "leading", REMAKE, SOURCE)
        else:
            check(False, "no screenshot of frame %d" % LEADING_FRAME)
    log = process.stdout
    lines = log.splitlines()
    tail = log[-4000:]
    check(process.returncode == 0, "exit code %d\n%s" % (process.returncode, tail))
    for rider in AI_RIDERS:
        check(index_of(lines, r"^AI racer: player %d on " % rider) >= 0, "AI rider %d was not made\n%s" % (rider, tail))
        # Each rides its numbered rider model.
        check(index_of(lines, r'^Player %d: rider "Zorvexs/Rider\d+" loaded' % rider) >= 0,
              "AI rider %d has no numbered rider model\n%s" % (rider, tail))

    go = index_of(lines, r"^Race: go; 2 laps of 7 checkpoints")
    check(go >= 0, "no go for a race of 2 laps of 7 checkpoints\n%s" % tail)
    first_gate = index_of(lines, r"^Race: player 0 passed checkpoint 1 on lap 1")
    check(first_gate > go, "the bike passed no gate after the go\n%s" % tail)
    lap = index_of(lines, r"^Race: player 0 completed lap 1 of 2 ")
    check(lap > first_gate, "the bike completed no first lap\n%s" % tail)
    second = index_of(lines, r"^Race: player 0 passed checkpoint 3 on lap 2")
    check(second > lap, "the bike did not ride through the gates of its second lap\n%s" % tail)
    finish = index_of(lines, r"^Race: player 0 finished in place [1-4] at ")
    check(finish > second, "the bike did not finish\n%s" % tail)

    # The bike leads from its first lap to its finish: once it has a place
    # on the HUD after that lap, the place row says 1 and nothing else.
    places = [int(re.match(r"^HUD: viewport 0 place (\d+) ", line).group(1)) for line in lines[max(lap, 0):finish]
              if line.startswith("HUD: viewport 0 place ")]
    check(lap >= 0 and all(p == 1 for p in places),
          "the HUD's place while the bike leads is not 1: %s" % places)
    check(index_of(lines[:max(lap, 0)], r"^HUD: viewport 0 place 1 of ") >= 0,
          "the HUD never showed place 1 before the bike's first lap was done")

    # The AI riders still racing are ranked by how far round the lap they
    # are: one through a later gate ranks ahead of one through an earlier.
    reached = {}
    for line in lines[:max(finish, 0)]:
        m = re.match(r"^Race: player ([123]) (?:passed checkpoint (\d) on lap (\d)|completed lap (\d) )", line)
        if m:
            reached[int(m.group(1))] = (int(m.group(3)) - 1, int(m.group(2))) if m.group(2) else (int(m.group(4)), 0)
    standing = [int(re.match(r"^Race: result \d: player (\d), still racing", line).group(1))
                for line in lines[max(finish, 0):] if re.match(r"^Race: result \d: player \d, still racing", line)]
    progress = [reached.get(rider, (-1, -1)) for rider in standing]
    check(progress == sorted(progress, reverse=True),
          "the racers still on the course are not ranked by the gates they passed: %s by %s" %
          (standing, progress))

    # The standings: one row per racer, places 1 to 4 in order, the bike's
    # row finished at the time it finished; then the race's own end.
    finish_time = re.search(r"at ([0-9.]+) s", lines[finish]).group(1) if finish >= 0 else None
    rows = [re.match(r"^Race: result (\d): player (\d), (.*)$", line) for line in lines[max(finish, 0):]]
    rows = [row for row in rows if row is not None][:4]
    check([int(row.group(1)) for row in rows] == [1, 2, 3, 4], "the standings are not places 1 to 4: %s" %
          [row.group(0) for row in rows])
    check(sorted(int(row.group(2)) for row in rows) == [0, 1, 2, 3], "the standings do not list every racer once")
    bike = [row for row in rows if row.group(2) == "0"]
    check(len(bike) == 1 and bike[0].group(3) == "finished at %s s" % finish_time,
          "the bike's standing is not its finish: %s" % [row.group(0) for row in bike])
    ended = index_of(lines[max(finish, 0):], r"^Race: finished$")
    check(ended >= 0, "the race did not end\n%s" % tail)

    # The finish ends the mission: the result window shows the bike's place
    # and time, and A closes it.
    after = lines[max(finish, 0) + max(ended, 0):]
    window = index_of(after, r"^End of race: the result window, place ")
    check(window >= 0, "no result window after the race's end\n%s" % tail)
    if window >= 0 and finish >= 0:
        place = re.search(r"finished in place (\d)", lines[finish]).group(1)
        check(after[window] == "End of race: the result window, place %s, time %s s" % (place, finish_time),
              "the window does not show the bike's place %s and time %s: %s" % (place, finish_time, after[window]))
    # A is let go before the finish and pressed anew once the window has
    # been up for over a second: that press, not the held throttle, closes it.
    dismissed = index_of(after, r"^Result window: dismissed by port 0 after ")
    check(dismissed > window, "no press dismissed the result window\n%s" % tail)
    if dismissed > window:
        shown = float(re.search(r"after ([0-9.]+) s", after[dismissed]).group(1))
        check(shown > 1.0, "the window closed %.2f s after it opened, not on the fresh press" % shown)
    check(index_of(after, r"^End of race: the result window closed$") > dismissed,
          "A did not close the result window\n%s" % tail)

    # The AI riders race: each leaves the grid after the go, boosts off the
    # ramp and rides its first lap while the bike rides its two.
    for rider in AI_RIDERS:
        check(index_of(lines, r"^Race: player %d passed checkpoint 1 " % rider) > go,
              "AI rider %d passed no gate after the go" % rider)
        check(index_of(lines, r"^AI racer: player %d boosts off the jump" % rider) > go,
              "AI rider %d did not boost off the ramp" % rider)
        check(0 <= index_of(lines, r"^Race: player %d completed lap 1 of 2 " % rider) < finish,
              "AI rider %d completed no lap before the bike's finish" % rider)



def two_players():
    """--players=2: the demo race has a racer for each pad and no AI rider; the
    HUD ride, a mission of one rider, says why pad 1 rides nothing."""
    race = run_players("DemoRace", "--mission-type=12")
    check(re.search(r"^Demo race: 2 riders$", race, re.M) is not None and "AI racer:" not in race
          and "rides nothing" not in race, "--players=2 race: not two pad racers\n%s" % race[-3000:])
    ride = run_players("DemoHud")
    check(re.search(r"^LoadingFinalise: the game is set up for 2 players, but the mission "
                    r"'Levels/Demo/Scripts/DemoHud.luc' makes 1 pad rider; pad 1 rides nothing$",
                    ride, re.M) is not None,
          "--players=2 with the one-rider HUD ride did not say why pad 1 rides nothing\n%s" % ride[-3000:])


def run_players(mission, *extra):
    """Runs 120 frames of a mission for two players; returns the log."""
    with tempfile.TemporaryDirectory(prefix="zorvex_demo_race_two_") as top:
        env = dict(os.environ)
        for name in ("ZORVEX_CONTENT", "ZORVEX_LOG", "ZORVEX_USER_DATA", "DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        env["XDG_DATA_HOME"] = os.path.join(top, "user")
        process = subprocess.run([ZORVEX, "--content=" + CONTENT, "--players=2", "--mission=" + mission,
                                  *extra, "--frames=120"], stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, text=True, env=env, errors="replace",
                                 timeout=TIMEOUT_SECONDS)
    check(process.returncode == 0, "two players, %s: exit code %d" % (mission, process.returncode))
    return process.stdout


main()
two_players()
if failures:
    print("demo race outcomes: %d failure(s)" % len(failures))
    for failure in failures:
        print(" - " + failure)
    sys.exit(1)
print("demo race outcomes: all good")
