#!/usr/bin/env python3
"""The party games played headless to their results, side by side: the tag
game of two riders (Content/Host/Party.pad, one minute), the bail game of
two riders (Content/Host/PartyTurns.pad) and the letter game of two riders
(Content/Host/PartyLetters.pad), the crash grab of two riders
(Content/Host/PartyGrab.pad: both bail into grab crates; its results table,
tests/main/golden/party_grab_results.tga, counts and names both) and the
race of two human riders on pads 0 and 1 (the winner, slowing past the
line, turns his head to the rider passing him). Each run ends with exit code 0: tag
ranks both riders with the one "it" at the end last and opens the results
table, where a fresh A asks the retry question, the bonus game plays
three turns each and ranks both bests, and the letter game runs to its
end: rider 1 sets a score with a landed trick, rider 2 fails it and takes
the first letter, the next round starts from nothing to pass, rider 1 sets
a score again and rider 2, failing it, spells the demo's two-letter word and
ranks last. The bonus game's first turn
(rider 1 bailing over the low ramp, frame 300) equals its committed frame,
tests/main/golden/party_bonus_turn.tga (--remake writes it anew).

  party_outcomes.py ZORVEX SOURCE_DIR [--remake]
"""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ride_frames  # noqa: E402

# A slower build (the coverage tree) stretches every run's time limit.
TIMEOUT_SCALE = float(os.environ.get("ZORVEX_TIMEOUT_SCALE", "1"))

ZORVEX, SOURCE = sys.argv[1:3]
REMAKE = "--remake" in sys.argv[3:]
CONTENT = os.path.join(SOURCE, "Content")
HOST = os.path.join(CONTENT, "Host")
TIMEOUT_SECONDS = 2000 * TIMEOUT_SCALE

TAG_FRAMES = 4200
BONUS_FRAMES = 3300  # the game is over by frame 3210
BONUS_TURN_FRAME = 300  # rider 1's first bail, in the air beyond the ramp
LETTERS_FRAMES = 4550  # the first letter falls at frame 2667, the last (the end) at 4469
GRAB_FRAMES = 4100  # the one-minute crash grab's table opens near frame 3930
GRAB_TABLE_FRAME = 4050
RACE_FRAMES = 600
RACE_RESULTS_FRAMES = 1200  # both riders are through by frame 1100 and the table opens
RACE_RESULTS_FRAME = 1150

PLACE = re.compile(r"^Tag: place (\d+) player (\d+), ([0-9.]+) s$", re.M)
IT = re.compile(r"^Tag: (?:player (\d+) is it at|\d+ players, player (\d+) starts it)", re.M)
TABLE = re.compile(r"^Results table: open \(table kind \d+, (\d+) rows\)$", re.M)
BONUS_ROW = re.compile(r"^(\d+)\. Player (\d+)  ([0-9.]+)$", re.M)
QUESTION = re.compile(r"^Message box: question of (\d+) answers open$", re.M)
RESULT_ROW = re.compile(r"^Results table: row (\d+): (\S+) \| (.+?) \| (-?\d+)$", re.M)
CHECKPOINT = re.compile(r"^Race: player (\d+) passed checkpoint \d+ on lap \d+$", re.M)
CLOSED = re.compile(r"^Message box: closed after (\d+) frames$", re.M)
LETTER_EVENT = re.compile(
    r"^Elimination: player (\d+)(?:'s turn, (\d+) to pass| passes with (\d+)| takes a letter \((\d+)\))", re.M)
SPELLS = re.compile(r"^Elimination: player (\d+) spells (\S+)$", re.M)
LETTER_PLACE = re.compile(r"^Elimination: place (\d+) player (\d+), (\d+) letters$", re.M)

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def start(top, name, arguments):
    env = dict(os.environ)
    for key in ("ZORVEX_CONTENT", "ZORVEX_LANGUAGE", "ZORVEX_VIDEO_STANDARD", "ZORVEX_VIDEO_FLAGS", "ZORVEX_LOG",
                "ZORVEX_USER_DATA", "DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(key, None)
    env["XDG_DATA_HOME"] = os.path.join(top, name)
    log = open(os.path.join(top, name + ".log"), "w+")
    process = subprocess.Popen([ZORVEX, "--content=" + CONTENT, "--players=2"] + arguments, stdout=log,
                               stderr=subprocess.STDOUT, env=env)
    return process, log


def finish(name, process, log):
    try:
        code = process.wait(timeout=TIMEOUT_SECONDS)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        code = "timeout"
    log.seek(0)
    text = log.read()
    log.close()
    check(code == 0, "%s: exit code %s\n%s" % (name, code, text[-3000:]))
    return text


def check_tag(log):
    places = [(int(m.group(1)), int(m.group(2)), float(m.group(3))) for m in PLACE.finditer(log)]
    check([p[0] for p in places] == [1, 2], "tag: the ranking lines are %s" % places)
    its = [int(m.group(1) or m.group(2)) for m in IT.finditer(log)]
    check(len(its) >= 1, "tag: no rider was ever it")
    if len(places) == 2 and its:
        check(places[-1][1] == its[-1], "tag: the last it (player %d) does not rank last: %s" % (its[-1], places))
        check(sorted(p[1] for p in places) == [1, 2], "tag: the ranking does not hold both riders: %s" % places)
    # Two local players in tag are the multiplayer choice: the game's end
    # opens the results table with a row for each rider.
    last_place = max((m.end() for m in PLACE.finditer(log)), default=-1)
    table = TABLE.search(log)
    check(table is not None and table.start() > last_place,
          "tag: the results table did not open after the ranking\n%s" % log[-3000:])
    if table is not None:
        check(table.group(1) == "2", "tag: the results table holds %s rows, not 2" % table.group(1))
        # A fresh A on the open table asks whether to retry or quit; the
        # question runs its own frames until the run's last one.
        question = QUESTION.search(log, table.end())
        check(question is not None and question.group(1) == "2",
              "tag: A on the table asked no retry question\n%s" % log[table.start():][-3000:])
        closed = CLOSED.search(log, question.end()) if question is not None else None
        check(closed is not None and int(closed.group(1)) > 0,
              "tag: the question ran no frames of its own\n%s" % log[-3000:])
    print("tag: %s, the last it player %s" % (places, its[-1] if its else None))


def check_bonus(log):
    check("Bonus game: over after 3 rounds" in log, "bonus: the game did not end after three rounds")
    rows = [(int(m.group(1)), int(m.group(2)), float(m.group(3))) for m in BONUS_ROW.finditer(log)]
    check([r[0] for r in rows] == [1, 2], "bonus: the ranking lines are %s" % rows)
    if len(rows) == 2:
        check(rows[0][2] >= rows[1][2], "bonus: the ranking is not by best: %s" % rows)
    print("bonus: %s" % rows)


def check_letters(log):
    events = []
    for m in LETTER_EVENT.finditer(log):
        player = int(m.group(1))
        if m.group(2) is not None:
            events.append(("turn", player, int(m.group(2))))
        elif m.group(3) is not None:
            events.append(("pass", player, int(m.group(3))))
        else:
            events.append(("letter", player, int(m.group(4))))
    print("letters: %s" % events)
    passes = [e for e in events if e[0] == "pass" and e[2] > 0]
    check(len(passes) >= 1 and passes[0][1] == 1, "letters: rider 1 never set a score with a trick")
    letters = [e for e in events if e[0] == "letter"]
    check(letters[:1] == [("letter", 2, 1)], "letters: rider 2 did not take the first letter: %s" % letters)
    if passes and letters:
        turn = [e for e in events[events.index(letters[0]):] if e[0] == "turn"]
        check(turn[:1] and turn[0][2] == 0, "letters: the next round does not start from nothing: %s" % turn)
        # The one who failed was asked for the score the trick set.
        asked = [e for e in events[:events.index(letters[0])] if e[0] == "turn" and e[1] == 2]
        check(asked and asked[-1][2] == passes[0][2], "letters: rider 2 was not asked for %d" % passes[0][2])
    # The end: rider 2 fails a second score, spells the word and ranks last;
    # no turn follows.
    check([e[2] for e in letters] == [1, 2] and all(e[1] == 2 for e in letters),
          "letters: rider 2 did not take both letters: %s" % letters)
    check(len(passes) >= 2 and passes[-1][1] == 1, "letters: rider 1 did not set a second score: %s" % passes)
    spelt = [(int(m.group(1)), m.group(2)) for m in SPELLS.finditer(log)]
    check(spelt == [(2, "OX")], "letters: the winner line is %s" % spelt)
    places = [(int(m.group(1)), int(m.group(2)), int(m.group(3))) for m in LETTER_PLACE.finditer(log)]
    check(places == [(1, 1, 0), (2, 2, 2)], "letters: the ranking lines are %s" % places)
    if letters:
        check(not [e for e in events[events.index(letters[-1]):] if e[0] == "turn"],
              "letters: a turn follows the last letter")
    print("letters: %s spelt, ranking %s" % (spelt, places))


def check_grab(log):
    # Each rider who slides into a grab crate scores it; the table names the
    # riders by player number, best score first.
    rows = [(int(m.group(1)), m.group(3), int(m.group(4))) for m in RESULT_ROW.finditer(log)]
    check(len(rows) == 2, "grab: the results rows are %s\n%s" % (rows, log[-3000:]))
    check(sorted(r[1] for r in rows) == ["Player 1", "Player 2"], "grab: the riders are named %s" % rows)
    check(all(r[2] >= 1 for r in rows), "grab: a rider scored no crate: %s" % rows)
    check([r[2] for r in rows] == sorted((r[2] for r in rows), reverse=True), "grab: rows not by score: %s" % rows)
    print("grab: %s" % rows)


def check_race(log):
    # Two human racers, pad 1 driving the second; no AI riders.
    check("AI racer:" not in log, "race: AI riders took part")
    check("rides nothing" not in log, "race: a pad rides nothing")
    riders = sorted(set(int(m.group(1)) for m in CHECKPOINT.finditer(log)))
    check(riders == [0, 1], "race: the riders through a checkpoint are %s\n%s" % (riders, log[-3000:]))
    print("race: riders %s through checkpoints" % riders)


def check_race_results(log):
    # Both riders through the finish, the second a little behind; the table
    # ranks them by place with their race times and best laps.
    finished = re.findall(r"^Race: player (\d+) finished in place (\d+) at ([0-9.]+) s$", log, re.M)
    check([(p, q) for p, q, _ in finished] == [("0", "1"), ("1", "2")],
          "race results: the finishes are %s\n%s" % (finished, log[-3000:]))
    check(re.search(r"^Race: finished$", log, re.M) is not None, "race results: the race did not finish")
    # Slowing past the line, the winner turns his head to the rider passing him.
    check(re.search(r"^Rider anim: player 0 looks (?:left|right) at player 1$", log, re.M) is not None,
          "race results: the winner never looked at the rider passing him")
    tables = TABLE.findall(log)
    check(tables == ["2"], "race results: tables opened %s" % tables)
    rows = RESULT_ROW.findall(log)
    check([(r[0], r[1]) for r in rows] == [("1", "1st"), ("2", "2nd")], "race results: rows %s" % rows)
    for row, (_, _, seconds) in zip(rows, finished):
        whole, hundredths = seconds.split(".")
        # Time and best lap of the one lap are the same.
        cells = row[2].split(" | ")
        check(len(cells) == 3 and cells[1] == cells[2] and cells[1].startswith("000:%s:" % whole),
              "race results: row %s shows %s for a finish at %s s" % (row[0], row[2], seconds))
    print("race results: %d rows, finishes %s" % (len(rows), [f[2] for f in finished]))


def main():
    with tempfile.TemporaryDirectory(prefix="zorvex_party_") as top:
        shot = os.path.join(top, "bonus_turn.tga")
        runs = {
            "tag": ["--mission=DemoTag", "--mission-type=7", "--minutes=1", "--frames=%d" % TAG_FRAMES,
                    "--pad-script=" + os.path.join(HOST, "Party.pad"), "--log=debug"],
            "bonus": ["--mission=DemoBonus", "--mission-type=14", "--frames=%d" % BONUS_FRAMES,
                      "--screenshot-at=%d,%s" % (BONUS_TURN_FRAME, shot),
                      "--pad-script=" + os.path.join(HOST, "PartyTurns.pad")],
            "letters": ["--mission=DemoElimination", "--mission-type=9", "--frames=%d" % LETTERS_FRAMES,
                        "--pad-script=" + os.path.join(HOST, "PartyLetters.pad")],
        }
        grab_shot = os.path.join(top, "grab_results.tga")
        runs["grab"] = ["--players=2", "--mission=DemoGrab", "--mission-type=17", "--minutes=1",
                        "--frames=%d" % GRAB_FRAMES, "--log=debug", "--screenshot-at=%d,%s" % (GRAB_TABLE_FRAME, grab_shot),
                        "--pad-script=" + os.path.join(HOST, "PartyGrab.pad")]
        runs["race"] = ["--players=2", "--mission=DemoRace", "--mission-type=12", "--laps=1",
                        "--frames=%d" % RACE_FRAMES, "--pad-script=" + os.path.join(HOST, "PartyGrab.pad")]
        race_shot = os.path.join(top, "race_results.tga")
        runs["race_results"] = ["--players=2", "--mission=DemoRace", "--mission-type=12", "--laps=1",
                                "--frames=%d" % RACE_RESULTS_FRAMES, "--log=debug",
                                "--screenshot-at=%d,%s" % (RACE_RESULTS_FRAME, race_shot),
                                "--pad-script=" + os.path.join(HOST, "PartyRace.pad")]
        started = {name: start(top, name, arguments) for name, arguments in runs.items()}
        logs = {name: finish(name, *started[name]) for name in runs}
        golden = os.path.join(SOURCE, "tests", "main", "golden", "party_bonus_turn.tga")
        if os.path.exists(shot):
            ride_frames.compare_frame(check, golden, shot, BONUS_TURN_FRAME, "bonus turn", REMAKE, SOURCE)
        else:
            check(False, "bonus: no screenshot of frame %d" % BONUS_TURN_FRAME)
        golden = os.path.join(SOURCE, "tests", "main", "golden", "party_grab_results.tga")
        if os.path.exists(grab_shot):
            ride_frames.compare_frame(check, golden, grab_shot, GRAB_TABLE_FRAME, "grab results", REMAKE, SOURCE)
        else:
            check(False, "grab: no screenshot of frame %d" % GRAB_TABLE_FRAME)
        golden = os.path.join(SOURCE, "tests", "main", "golden", "party_race_results.tga")
        if os.path.exists(race_shot):
            ride_frames.compare_frame(check, golden, race_shot, RACE_RESULTS_FRAME, "race results", REMAKE, SOURCE)
        else:
            check(False, "race results: no screenshot of frame %d" % RACE_RESULTS_FRAME)
    check_tag(logs["tag"])
    check_bonus(logs["bonus"])
    check_letters(logs["letters"])
    check_grab(logs["grab"])
    check_race(logs["race"])
    check_race_results(logs["race_results"])


if __name__ == "__main__":
    main()
    for failure in failures:
        print("FAIL:", failure)
    print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
    sys.exit(1 if failures else 0)
