#!/usr/bin/env python3
"""The debug views in play, side by side:

- The demo ride (Content/Host/DebugDraw.pad) with
  --debug-draw=collision,boxes,textures,stats: the collision view draws the
  skin's triangles under the bike, the level's camera boxes are drawn, the
  texture view steps through the texture list once a second and tells what
  it shows, and the frame statistics and the swap monitor are shown and
  totalled. The same ride without the views gives the same state hashes
  (the views change nothing in play), and the views' frames equal the
  committed ones (tests/main/golden/debug_draw_<frame>.tga).
- Lists that name no view, or an unknown one, are refused at start.
- The developer menu (--dev-menu, Content/Host/DevMenuBack.pad): its
  position switch toggled on, then B leaves the page.

  debug_draw_outcomes.py ZORVEX SOURCE_DIR [--remake]
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

import tour_runs

TIMEOUT_SCALE = float(os.environ.get("ZORVEX_TIMEOUT_SCALE", "1"))

ZORVEX, SOURCE = sys.argv[1:3]
REMAKE = "--remake" in sys.argv[3:]
CONTENT = os.path.join(SOURCE, "Content")
GOLDEN = os.path.join(SOURCE, "tests", "main", "golden")
TIMEOUT_SECONDS = 900 * TIMEOUT_SCALE
FRAMES = 360
# Frame: name. The bike on its way with every view drawn; later, the bail
# view after its crash, with another texture shown.
SHOTS = {150: "views_ride", 330: "views_bail"}
VIEWS = "collision,boxes,textures,stats"
# Lists the option refuses before the game starts: empty, an unknown view,
# an empty item. Exit code 2 is the host's bad-option code.
BAD_LISTS = ["", "collision,walls", "collision,,boxes", "Collision"]
REFUSAL = "--debug-draw= needs a comma-separated list of collision, boxes, textures, stats"

COLLISION = re.compile(r"^Debug draw: the collision view drew ([0-9]+) triangles under the player's vehicle$", re.M)
BOXES = re.compile(r"^Debug draw: ([0-9]+) camera boxes drawn, box (-?[0-9]+) current$", re.M)
TEXTURE = re.compile(r"^Debug draw: texture ([0-9]+) of ([0-9]+) '([^']*)' shown: ([0-9]+) x ([0-9]+), (\S+), "
                     r"([0-9]+) mip levels, ([0-9]+) of ([0-9]+) bytes at level 0, (-?[0-9]+) references; "
                     r"([0-9]+) KB held in all$", re.M)

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def start(top, name, words):
    user_data = os.path.join(top, name)
    os.makedirs(user_data)
    command = [ZORVEX, "--content=" + CONTENT, "--log=debug"] + words
    return subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace",
                            env=tour_runs.environment(user_data))


def finish(name, process):
    try:
        log, _ = process.communicate(timeout=TIMEOUT_SECONDS)
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        check(False, "%s: still running after %d s" % (name, TIMEOUT_SECONDS))
        return None
    check(process.returncode == 0, "%s: exit code %d\n%s" % (name, process.returncode, log[-3000:]))
    errors = tour_runs.error_lines(log)
    check(not errors, "%s: error lines: %s" % (name, errors[:5]))
    check("Shutdown: done" in log, "%s: the run did not shut down" % name)
    return log


def check_views(log):
    check("Debug draw: on for collision, boxes, textures, stats" in log.splitlines(), "the views were not switched on")
    drawn = [int(n) for n in COLLISION.findall(log)]
    check(len(drawn) == 1 and drawn[0] > 0, "the collision view drew no triangles under the bike: %s" % drawn)
    boxes = [(int(n), int(current)) for n, current in BOXES.findall(log)]
    check(len(boxes) == 1 and boxes[0][0] > 0 and -1 <= boxes[0][1] < boxes[0][0],
          "the camera boxes were not drawn: %s" % boxes)
    shown = TEXTURE.findall(log)
    # One step a second of play, from the head of the list down.
    check(len(shown) >= 4, "the texture view stepped %d times" % len(shown))
    check(shown[:1] and shown[0][0] == "1", "the texture view did not start at the head of the list")
    names = [s[2] for s in shown]
    check(all(a != b for a, b in zip(names, names[1:])), "the texture view did not step on: %s" % names)
    for (place, count, name, width, height, _, mips, level0, total, references, held) in shown:
        check(name != "" and int(width) > 0 and int(height) > 0 and int(mips) >= 1, "texture %s: %s" % (place, name))
        check(0 < int(level0) <= int(total) and int(references) >= 1 and int(held) * 1024 >= int(total),
              "texture %s (%s): sizes or references do not add up" % (place, name))
    check(any(line.startswith("Debug draw: frame statistics shown (Stats:") for line in log.splitlines()),
          "the frame statistics were not shown")
    check("Debug draw: 0 vertical blanks missed over the run" in log.splitlines(),
          "the swap monitor's total is not the simulated device's (none missed)")


def main():
    top = tempfile.mkdtemp(prefix="zorvex-debug-draw-")
    try:
        files = {frame: os.path.join(top, "views_%d.tga" % frame) for frame in SHOTS}
        ride = ["--frames=%d" % FRAMES, "--state-hash", "--skip-menus",
                "--pad-script=" + os.path.join(CONTENT, "Host", "DebugDraw.pad")]
        views = start(top, "views", ride + ["--debug-draw=" + VIEWS] +
                      ["--screenshot-at=%d,%s" % (frame, path) for frame, path in sorted(files.items())])
        plain = start(top, "plain", ride)
        menu = start(top, "menu", ["--dev-menu", "--frontend-state=ID_MAINMENU_STATE", "--frames=300",
                                   "--pad-script=" + os.path.join(CONTENT, "Host", "DevMenuBack.pad")])
        views_log, plain_log, menu_log = (finish("views", views), finish("plain", plain), finish("menu", menu))
        for bad in BAD_LISTS:
            done = subprocess.run([ZORVEX, "--content=" + CONTENT, "--debug-draw=" + bad], stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, text=True, errors="replace",
                                  env=tour_runs.environment(top), timeout=TIMEOUT_SECONDS)
            check(done.returncode == 2 and REFUSAL in done.stdout and "Start-up: done" not in done.stdout,
                  "--debug-draw=%s: exit code %d, not refused\n%s" % (bad, done.returncode, done.stdout[-1000:]))

        if views_log is not None:
            check_views(views_log)
            tour_runs.check_frames(check, "views", SHOTS, files, os.path.join(GOLDEN, "debug_draw_%s.tga"), REMAKE,
                                   SOURCE)
        if views_log is not None and plain_log is not None:
            with_views, without = tour_runs.state_hashes(views_log), tour_runs.state_hashes(plain_log)
            check(len(without) >= FRAMES, "the plain ride gave %d state hashes" % len(without))
            first = next((a for a, b in zip(with_views, without) if a != b), None)
            check(with_views == without, "the views changed the game's state, first at %s" %
                  (first if first is not None else "the line count"))
            check(not any(line.startswith("Debug draw:") for line in plain_log.splitlines()),
                  "the ride without --debug-draw told of debug views")
        if menu_log is not None:
            lines = [line for line in menu_log.splitlines() if line.startswith("Developer menu: ")]
            check(lines == ["Developer menu: Show Pos:True", "Developer menu: left with back"],
                  "the developer menu's lines: %s" % lines)
    finally:
        shutil.rmtree(top)
    for failure in failures:
        print("FAILED:", failure)
    print("debug draw: %d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
