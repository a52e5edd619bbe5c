#!/usr/bin/env python3
"""AI racers in play: Content/Host/TourAIRace.pad played headless into the
demo race of one lap. The bike jumps the ramp first and stops on the
racers' line beyond the landing; an AI racer rides into it, its rider is
thrown, and the racer is put back on its vehicle and rides on to its
finish. The three AI racers finish ahead of the bike (whose rider stays
down), the standings then list them with their finishing times and the
bike still racing; each AI racer stops after its finish and never comes
round to the line again. Two runs side by side give the same state hash
on every frame. In TourAIWin.pad the bike waits at the start until the AI
racers are through, then rides its lap past them to the line: the race
ends with the AI racers in places 1 to 3 at their times and the bike
fourth, and the result window shows the bike's place and time. In
TourAIPass.pad the bike sets off late and passes AI racers close at speed
before the ramp: nobody is thrown, and every racer rides on over the ramp.

  ai_race_outcomes.py ZORVEX SOURCE_DIR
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
PAD = os.path.join(CONTENT, "Host", "TourAIRace.pad")
FRAMES = 3300
WIN_PAD = os.path.join(CONTENT, "Host", "TourAIWin.pad")
WIN_FRAMES = 2880
PASS_PAD = os.path.join(CONTENT, "Host", "TourAIPass.pad")
PASS_FRAMES = 1500
TIMEOUT_SECONDS = 2100 * TIMEOUT_SCALE
AI_RIDERS = (1, 2, 3)
# A racer that rode on after its finish would be round again within a lap
# (about 22 s): the run lasts well past that after the last finish.
LAP_SECONDS = 22.0

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def index_of(lines, pattern, start=0):
    """The index of the first line at or after start matching pattern, or -1."""
    for i in range(max(start, 0), len(lines)):
        if re.search(pattern, lines[i]):
            return i
    return -1


def start(top, name, pad=PAD, frames=FRAMES):
    env = dict(os.environ)
    for variable in ("ZORVEX_CONTENT", "ZORVEX_LANGUAGE", "ZORVEX_VIDEO_STANDARD", "ZORVEX_VIDEO_FLAGS",
                     "ZORVEX_LOG", "ZORVEX_USER_DATA", "DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(variable, None)
    env["XDG_DATA_HOME"] = os.path.join(top, name)
    return subprocess.Popen([ZORVEX, "--content=" + CONTENT, "--mission=DemoRace", "--mission-type=12", "--laps=1",
                             "--frames=%d" % frames, "--pad-script=" + pad, "--log=debug", "--state-hash"],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env, errors="replace")


def finish(process):
    try:
        log, _ = process.communicate(timeout=TIMEOUT_SECONDS)
    except subprocess.TimeoutExpired:
        process.kill()
        log, _ = process.communicate()
        check(False, "still running after %d s" % TIMEOUT_SECONDS)
    return process.returncode, log


def log_lines(log):
    lines = [line for line in log.splitlines() if not line.startswith("state-hash ")]
    return lines, "\n".join(lines[-40:])


def finishes(lines):
    """{rider: (line index, place, time text)} of the racers through the line."""
    finished = {}
    for i, line in enumerate(lines):
        m = re.match(r"^Race: player (\d) finished in place (\d) at ([0-9.]+) s$", line)
        if m:
            finished[int(m.group(1))] = (i, int(m.group(2)), m.group(3))
    return finished


def judge(log):
    lines, tail = log_lines(log)
    for rider in AI_RIDERS:
        check(index_of(lines, r"^AI racer: player %d on " % rider) >= 0, "AI racer %d was not made\n%s" % (rider, tail))
    go = index_of(lines, r"^Race: go; 1 laps of 7 checkpoints")
    check(go >= 0, "no go for a race of 1 lap\n%s" % tail)
    over = index_of(lines, r"^Race: player 0 passed checkpoint 3 on lap 1", go)
    check(over > go, "the bike did not jump the ramp ahead of the racers\n%s" % tail)

    # An AI racer rides into the stopped bike: its rider is thrown, it is
    # put back on its vehicle, and it rides on through the next gate.
    bail = index_of(lines, r"^Rider: player [123] bails ", over)
    check(bail > over, "no AI racer was knocked down by the stopped bike\n%s" % tail)
    if bail > over:
        racer = int(re.match(r"^Rider: player (\d)", lines[bail]).group(1))
        back = index_of(lines, r"^Rider: player %d back on the vehicle after the respot" % racer, bail)
        check(back > bail, "AI racer %d was not respotted after its crash\n%s" % (racer, tail))
        check(index_of(lines, r"^Race: player %d passed checkpoint 4 on lap 1" % racer, back) > back,
              "AI racer %d did not ride on after its respot" % racer)
    check(index_of(lines, r"^Rider: player 0 back on the vehicle") < 0, "the bike's rider got up; he stays down")

    # Every AI racer finishes, in places 1 to 3 by the order it crossed the
    # line; the bike is last and still racing.
    finished = finishes(lines)
    check(sorted(finished) == list(AI_RIDERS), "the racers through the line are %s, not the AI racers" % sorted(finished))
    order = sorted(finished, key=lambda rider: finished[rider][0])
    check([finished[rider][1] for rider in order] == [1, 2, 3], "the places are not the order of finishing: %s" %
          {rider: finished[rider][1] for rider in order})
    times = [float(finished[rider][2]) for rider in order]
    check(times == sorted(times), "the finishing times are out of order: %s" % times)

    # The standings once the AI racers are through: their times, then the bike.
    said = index_of(lines, r"^Race: every AI racer is through; standings:$")
    check(said > max([at for at, _, _ in finished.values()] or [-1]),
          "no standings after the last AI racer's finish\n%s" % tail)
    if said >= 0:
        wanted = ["Race: result %d: player %d, finished at %s s" % (finished[rider][1], rider, finished[rider][2])
                  for rider in order] + ["Race: result 4: player 0, still racing (0 of 1 laps)"]
        check(lines[said + 1:said + 5] == wanted,
              "the standings are not the AI racers' times and the bike: %s" % lines[said + 1:said + 5])
    check(index_of(lines, r"^Race: finished$") < 0, "the race ended with the bike still on the course")

    # Each AI racer stops after its finish: it never reaches the gates of the
    # lap's second half or the line again, and the run lasts a lap longer.
    last = max([float(t) for _, _, t in finished.values()] or [0.0])
    clocks = [float(m.group(1)) for m in (re.match(r"^In-game: leaving \(.*level clock ([0-9.]+) s", line)
                                          for line in lines) if m]
    check(clocks and clocks[0] > last + LAP_SECONDS, "the run ends too soon to show the racers stopped: %s" % clocks)
    for rider, (at, _, _) in finished.items():
        again = index_of(lines, r"^Race gate [056] passed by player %d$" % rider, at + 1)
        check(again < 0, "AI racer %d rode on round the course after its finish: %s" %
              (rider, lines[again] if again >= 0 else ""))


def judge_win(log):
    """The bike last over the line: the race ends with every racer's time."""
    lines, tail = log_lines(log)
    finished = finishes(lines)
    check(sorted(finished) == [0] + list(AI_RIDERS), "not every racer finished: %s\n%s" % (sorted(finished), tail))
    if 0 not in finished:
        return
    at, place, time = finished[0]
    check(place == 4 and all(finished[rider][0] < at for rider in AI_RIDERS if rider in finished),
          "the bike is not through last, in place 4: %s" % lines[at])
    said = index_of(lines, r"^Race: every AI racer is through; standings:$")
    check(0 <= said < at, "no standings once the AI racers were through, before the bike's finish")
    order = sorted(AI_RIDERS, key=lambda rider: finished.get(rider, (at, 0, ""))[1])
    wanted = ["Race: result %d: player %d, finished at %s s" % (finished[rider][1], rider, finished[rider][2])
              for rider in order if rider in finished] + ["Race: result 4: player 0, finished at %s s" % time]
    check(lines[at + 1:at + 5] == wanted, "the final standings are not every racer's time: %s" % lines[at + 1:at + 5])
    ended = index_of(lines, r"^Race: finished$", at)
    check(ended > at, "the race did not end with the bike's finish\n%s" % tail)
    window = index_of(lines, r"^End of race: the result window, ", ended)
    check(window > ended and lines[window] == "End of race: the result window, place 4, time %s s" % time,
          "the result window does not show place 4 at %s s: %s" % (time, lines[window] if window >= 0 else None))
    check(index_of(lines, r"^End of race: the result window closed$", window) > window,
          "the result window did not close\n%s" % tail)


def judge_pass(log):
    """The bike overtakes AI racers on the way to the ramp; nobody falls."""
    lines, tail = log_lines(log)

    def gate(rider, checkpoint):
        return index_of(lines, r"^Race: player %d passed checkpoint %d on lap 1" % (rider, checkpoint))

    check(all(gate(0, c) >= 0 for c in (1, 2, 3)), "the bike did not ride over the ramp\n%s" % tail)
    passed = [rider for rider in AI_RIDERS if 0 <= gate(rider, 1) < gate(0, 1) and gate(0, 3) < gate(rider, 3)]
    check(passed, "the bike, setting off late, passed no AI racer before the landing")
    check(all(gate(rider, 4) > gate(rider, 3) >= 0 for rider in AI_RIDERS),
          "not every AI racer rode on beyond the landing\n%s" % tail)
    thrown = [line for line in lines if re.match(r"^Rider: player \d bails", line)]
    check(not thrown, "riders fell as the bike passed: %s" % thrown)


def main():
    with tempfile.TemporaryDirectory(prefix="zorvex_ai_race_") as top:
        runs = [start(top, name) for name in ("first", "second")]
        runs.append(start(top, "win", WIN_PAD, WIN_FRAMES))
        runs.append(start(top, "pass", PASS_PAD, PASS_FRAMES))
        results = [finish(process) for process in runs]
    for code, log in results:
        check(code == 0, "exit code %d\n%s" % (code, "\n".join(log_lines(log)[0][-30:])))
    judge(results[0][1])
    judge_win(results[2][1])
    judge_pass(results[3][1])
    hashes = [[line for line in log.splitlines() if line.startswith("state-hash ")] for _, log in results[:2]]
    check(len(hashes[0]) >= FRAMES, "%d state-hash lines for %d frames" % (len(hashes[0]), FRAMES))
    differ = next((i for i, (a, b) in enumerate(zip(*hashes)) if a != b), None)
    check(hashes[0] == hashes[1], "the two runs' state hashes differ, first at %s" %
          (hashes[0][differ] if differ is not None else "the line count"))
    if failures:
        print("ai race outcomes: %d failure(s)" % len(failures))
        for failure in failures:
            print(" - " + failure)
        return 1
    print("ai race outcomes: all good")
    return 0


if __name__ == "__main__":
    sys.exit(main())
