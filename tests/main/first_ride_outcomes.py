#!/usr/bin/env python3
"""The first ride: Content/Host/FirstRide.pad played headless from the boot
walks the boot pages to the main menu, chooses free ride, loads the demo
level, jumps, begins and scores a trick, bails into a ragdoll and respots,
opens the pause menu with START and quits back to the main menu; the run
ends with exit code 0; two runs (one held to a single core) give the same
--state-hash lines and the same frames; its frames
(the main menu, the loading page, on the ramp, in the air, after the crash,
the pause menu) equal the committed Targa files pixel for pixel; bad
--screenshot-at= values are refused with one line.

  first_ride_outcomes.py ZORVEX SOURCE_DIR [--remake]

--remake writes the frames over the committed ones (tests/main/golden/),
for when the picture is meant to change (tools/remake_first_ride_frames.sh).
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
CONTENT = os.path.join(SOURCE, "Content")
PAD = os.path.join(CONTENT, "Host", "FirstRide.pad")
FRAMES_DIR = os.path.join(SOURCE, "tests", "main", "golden")
RIDE_FRAMES = 2400
# The level's first frame: the menus, the selection pages and the load come before it.
LEVEL_FRAME = 1284
# The main menu, the loader the loading thread draws behind the doors to the
# vehicle select, the level loading page it draws as the level loads, then
# on the low ramp's kicker, in the air over its table, the ragdoll after the
# bail, and the pause menu with its quit entry chosen.
GOLDEN_FRAMES = {864: "main_menu", 1186: "loader", 1283: "loading_page", 1423: "ramp", 1448: "air", 1583: "crash",
                 1908: "pause_menu"}
# Steps on the way that other work has still to build (none now); no other
# step may say it is not built yet.
PLACEHOLDERS = ()
TIMEOUT_SECONDS = 900 * TIMEOUT_SCALE

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def run(arguments, user_data, one_core=False):
    env = dict(os.environ)
    for name in ("ZORVEX_CONTENT", "ZORVEX_LANGUAGE", "ZORVEX_VIDEO_STANDARD", "ZORVEX_VIDEO_FLAGS", "ZORVEX_LOG",
                 "ZORVEX_USER_DATA", "DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    env["XDG_DATA_HOME"] = user_data
    # A run held to one core keeps a different pace between its threads (the
    # loading screen draws on its own): the game must not follow it.
    pin = (lambda: os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})) if one_core else None
    return subprocess.Popen([ZORVEX, "--content=" + CONTENT] + arguments, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, env=env, errors="replace", preexec_fn=pin)


def finish(process):
    out, _ = process.communicate(timeout=TIMEOUT_SECONDS)
    return process.returncode, out


def refusals(top):
    shot = os.path.join(top, "shot.tga")
    cases = [
        (["--screenshot-at=10"], "--screenshot-at= needs a frame from 1 to"),
        (["--screenshot-at=0," + shot], "--screenshot-at= needs a frame from 1 to"),
        (["--screenshot-at=-3," + shot], "--screenshot-at= needs a frame from 1 to"),
        (["--screenshot-at=5,"], "--screenshot-at= needs a frame from 1 to"),
        (["--screenshot-at=x5," + shot], "--screenshot-at= needs a frame from 1 to"),
        (["--screenshot-at=5," + os.path.join(top, "none", "shot.tga")], "its folder does not exist"),
        (["--frames=20", "--screenshot-at=21," + shot], "--screenshot-at=21 is past the run's end after 20 frames"),
        (["--screenshot-at=1," + shot] * 9, "--screenshot-at= is given more than 8 times"),
    ]
    for arguments, line in cases:
        status, log = finish(run(arguments, os.path.join(top, "user")))
        lines = [text for text in log.splitlines() if text.startswith("zorvex: ")]
        check(status == 2, "%s: exit code %d, expected 2\n%s" % (arguments, status, log))
        check(len(lines) == 1 and line in lines[0], "%s: expected one line with %r, got %s" % (arguments[:2], line,
                                                                                              lines))
        check(not os.path.exists(shot), "%s: left a screenshot behind" % arguments[:2])


def hashes(log):
    return [line for line in log.splitlines() if line.startswith("state-hash ")]


def compare_frame(frame, name, made):
    golden = os.path.join(FRAMES_DIR, "first_ride_%s.tga" % name)
    ride_frames.compare_frame(check, golden, made, frame, name, REMAKE, SOURCE)


def ride(top):
    shots = {frame: os.path.join(top, "frame%d.tga" % frame) for frame in GOLDEN_FRAMES}
    paced = {frame: os.path.join(top, "paced%d.tga" % frame) for frame in GOLDEN_FRAMES}
    common = ["--frames=%d" % RIDE_FRAMES, "--pad-script=" + PAD, "--state-hash"]
    first = run(common + ["--screenshot-at=%d,%s" % (f, p) for f, p in sorted(shots.items())],
                os.path.join(top, "user1"))
    second = run(common + ["--screenshot-at=%d,%s" % (f, p) for f, p in sorted(paced.items())],
                 os.path.join(top, "user2"), one_core=True)
    (status1, log1), (status2, log2) = finish(first), finish(second)
    check(status1 == 0 and status2 == 0, "ride: exit codes %d and %d\n%s" % (status1, status2, log1))
    lines1, lines2 = hashes(log1), hashes(log2)
    # Every frame presented has its line, the quit question's and the loading
    # thread's included.
    numbers = [int(line.split()[1]) for line in lines1]
    check(numbers == list(range(1, RIDE_FRAMES + 1)),
          "ride: the state-hash lines are not frames 1 to %d in order" % RIDE_FRAMES)
    differ = [(a, b) for a, b in zip(lines1, lines2) if a != b]
    check(lines1 == lines2, "ride: two runs differ, first at %s" % (differ[:1] or "the line count"))
    check(len(set(lines1)) > RIDE_FRAMES // 2, "ride: the hash hardly changes; does it see the bodies?")

    summary = [line for line in log1.splitlines() if line.startswith("Ride summary: ")]
    check(len(summary) == 1, "ride: no summary line\n%s" % log1)
    # One progress line a second while the game runs.
    progress = [int(line.split()[2].rstrip(",")) for line in log1.splitlines() if line.startswith("Ride: frame ")]
    check(len(progress) >= 8 and all(b - a == 60 for a, b in zip(progress, progress[1:])),
          "ride: progress lines at frames %s, one a second expected" % progress)
    if summary:
        words = summary[0].replace(",", "").split()
        number = lambda key: float(words[words.index(key) - 1])
        # The ride's one trick is cut short by its bail, so none scores.
        check(number("jumps") >= 1 and number("tricks") == 0 and number("bails") >= 1 and number("respots") >= 1,
              "ride: no jump, bail or respot, or a trick that scored: %s" % summary[0])
        check(float(words[-1]) > 0, "ride: no trick scored: %s" % summary[0])
        check("(longest 0.00 s)" not in summary[0], "ride: no air time: %s" % summary[0])
    for text in ("Front end: ID_PRESSSTART_STATE -> ID_MAINMENU_STATE", "In-game: entered", "Rider: player 0 bails",
                 "combo banked", "Rider: player 0 back on the vehicle after the respot", "In-game: left",
                 "Front end: entered (reason 3) at ID_MISSIONSELECT_STATE", "Shutdown: done"):
        check(text in log1, "ride: the log lacks %r\n%s" % (text, log1))
    texts = [line for line in log1.splitlines() if not line.startswith("state-hash ")]
    order = [next((i for i, line in enumerate(texts) if line.startswith(t)), -1)
             for t in ("In-game: entered", "Rider: player 0 bails", "In-game: left", "Front end: entered (reason 3)")]
    check(-1 not in order and order == sorted(order), "ride: the game, the bail, the quit and the menu out of order")
    # The default log reads as a player's: the internals every run has are
    # traces, and a normal end says it ended.
    for trace in ("packet size", "has no tuning row", "behind the doors", "no room for a frame", "no top-level state"):
        check(trace not in log1, "ride: the default log holds %r" % trace)
    check("Main loop: ended after %d frames; shutting down" % RIDE_FRAMES in log1, "ride: no plain end line")
    readme_samples(log1)
    pending = [line for line in texts if "not built yet" in line and not line.startswith(PLACEHOLDERS)]
    check(not pending, "ride: steps on the way not built yet: %s" % pending)
    # Nothing is simulated in the menus: the hash first changes with the level.
    moved = [line.split()[1] for line in lines1 if line.split()[2] != lines1[0].split()[2]]
    check(moved[:1] == [str(LEVEL_FRAME)], "ride: the level does not start at frame %d" % LEVEL_FRAME)
    for frame, name in sorted(GOLDEN_FRAMES.items()):
        if os.path.exists(shots[frame]) and os.path.exists(paced[frame]):
            w1, h1, a = ride_frames.targa_pixels(shots[frame])
            w2, h2, b = ride_frames.targa_pixels(paced[frame])
            check((w1, h1) == (w2, h2) and a == b, "frame %d (%s): the run held to one core draws it otherwise" %
                  (frame, name))
        if os.path.exists(shots[frame]):
            compare_frame(frame, name, shots[frame])
        else:
            check(False, "ride: no screenshot of frame %d" % frame)


def readme_samples(log):
    # The README quotes a progress line and the summary of this ride: the
    # run prints lines of those forms (the values are the game's of the day).
    with open(os.path.join(SOURCE, "README.md")) as readme:
        text = " ".join(readme.read().split())
    samples = re.findall(r"`(Ride: frame [^`]*)`|`(Ride summary: [^`]*)`", text)
    check(len(samples) == 2, "README.md: the ride's sample lines are not found")
    for sample in ("".join(found) for found in samples):
        pieces = [re.sub(r"-?\\d+(\\\.\\d+)?", r"-?\\d+(\\.\\d+)?", re.escape(piece.strip()))
                  for piece in sample.split("...")]
        form = re.compile(".*".join(pieces))
        check(any(form.search(line) for line in log.splitlines()), "README.md: no line of the form %r" % sample)


def main():
    top = tempfile.mkdtemp(prefix="zorvex-first-ride-")
    try:
        if not REMAKE:
            refusals(top)
        ride(top)
    finally:
        shutil.rmtree(top)
    for failure in failures:
        print("FAILED:", failure)
    print("first ride: the ride, its determinism, %d frames and the screenshot refusals checked; %d failures" %
          (len(GOLDEN_FRAMES), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
