#!/usr/bin/env python3
"""The debug inspector in play (--skip-menus --inspector, TourInspector.pad):
once the demo level is in play the view's RenderCamera is listed on the
debug page and the page shown. Pad 1 steps up and down the root page, opens the camera's fields, edits
FogStart, switches Fog off, steps the page through Move and Size, moves and
sizes it, takes it back to Debug with A and closes the nested page and then
the root page with B; the level's unloading takes the camera's row
away. Pad 0 presses A, B, DOWN and Y in between: none of
them may reach the pages, so the inspector's lines are exactly the pad 1
steps, in order.

The run must end with exit code 0, print no error line, give the
--state-hash lines of its record (tests/main/records/tour_inspector.hash)
and draw its frames as the committed ones (tests/main/golden/tour_<frame>.tga).

  inspector_tour_outcomes.py ZORVEX SOURCE_DIR [--remake]

Exits 77 (skipped) in a build whose pages take no pad input (a Release
build without the inspector option).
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
RECORD = os.path.join(SOURCE, "tests", "main", "records", "tour_inspector.hash")
GOLDEN = os.path.join(SOURCE, "tests", "main", "golden")
TIMEOUT_SECONDS = 1200 * TIMEOUT_SCALE
FRAMES = 600
# Frame: name. Fog switched off on the Fog row; the page in Size mode, moved
# and sized.
SHOTS = {330: "inspector_fog_off", 480: "inspector_size"}

NUMBER = r"-?[0-9]+\.[0-9]{3}"
# Every inspector line of the run, in order: pad 1's steps and nothing else.
INSPECTOR_LINES = [
    r"Inspector: 'RenderCamera' listed on the debug page",
    r"Inspector: the debug page shown over the play \(pad 1 drives it\)",
    r"Inspector: the fields of 'RenderCamera' opened: 6 rows",
    r"Inspector: editing 'FogStart'",
    r"Inspector: 'FogStart' set to " + NUMBER,
    r"Inspector: 'FogStart' set to " + NUMBER,
    r"Inspector: 'FogStart' left",
    r"Inspector: editing 'Fog'",
    r"Inspector: 'Fog' set to 0",
    r"Inspector: 'Fog' left",
    r"Inspector: the page in Move mode",
    r"Inspector: the page moved to \(%s, %s\)" % (NUMBER, NUMBER),
    r"Inspector: the page moved to \(%s, %s\)" % (NUMBER, NUMBER),
    r"Inspector: the page in Size mode",
    r"Inspector: the page sized to \(%s, %s\)" % (NUMBER, NUMBER),
    r"Inspector: the page sized to \(%s, %s\)" % (NUMBER, NUMBER),
    r"Inspector: the page in Debug mode",
    r"Inspector: the nested page closed",
    r"Inspector: the root page closed",
    r"Inspector: the debug page closed",
    # The level's unloading deletes the camera, which takes its row away.
    r"Inspector: 'RenderCamera' taken off the debug page",
]
MOVED = re.compile(r"^Inspector: the page (moved|sized) to \((%s), (%s)\)$" % (NUMBER, NUMBER), re.M)

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def main():
    top = tempfile.mkdtemp(prefix="zorvex-inspector-")
    try:
        files = {frame: os.path.join(top, "inspector_%d.tga" % frame) for frame in SHOTS}
        command = [ZORVEX, "--content=" + CONTENT, "--frames=%d" % FRAMES, "--state-hash", "--log=debug",
                   "--skip-menus", "--inspector", "--pad-script=" + os.path.join(CONTENT, "Host", "TourInspector.pad")]
        command += ["--screenshot-at=%d,%s" % (frame, path) for frame, path in sorted(files.items())]
        try:
            done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                  errors="replace", env=tour_runs.environment(top), timeout=TIMEOUT_SECONDS)
        except subprocess.TimeoutExpired:
            print("FAILED: still running after %d s" % TIMEOUT_SECONDS)
            return 1
        log = done.stdout
        if "Inspector: the debug page shown over the play (this build takes no pad input on it)" in log:
            print("inspector tour: this build's inspector takes no pad input; skipped")
            return 77
        check(done.returncode == 0, "exit code %d\n%s" % (done.returncode, log[-3000:]))
        errors = tour_runs.error_lines(log)
        check(not errors, "error lines: %s" % errors[:5])
        lines = [line for line in log.splitlines() if line.startswith("Inspector: ")]
        differ = next((i for i, (line, pattern) in enumerate(zip(lines, INSPECTOR_LINES))
                       if not re.fullmatch(pattern, line)), None)
        check(differ is None and len(lines) == len(INSPECTOR_LINES),
              "the inspector's lines are not pad 1's steps alone, first at %s: %s" %
              (differ, lines[differ] if differ is not None and differ < len(lines) else lines[len(INSPECTOR_LINES):]))
        # Move goes right then up, Size left then down: each a step the right way.
        steps = [(kind, float(x), float(y)) for kind, x, y in MOVED.findall(log)]
        if len(steps) == 4:
            (_, mx1, my1), (_, mx2, my2), (_, sw1, sh1), (_, sw2, sh2) = steps
            check(mx2 == mx1 and my2 > my1 and sw2 == sw1 and sh2 < sh1,
                  "the page's moves and sizes went the wrong way: %s" % steps)
        check("Shutdown: done" in log, "the run did not shut down")

        tour_runs.check_hashes(check, "inspector", tour_runs.state_hashes(log), FRAMES, RECORD, REMAKE)
        tour_runs.check_frames(check, "inspector", SHOTS, files, os.path.join(GOLDEN, "tour_%s.tga"), REMAKE, SOURCE)
    finally:
        shutil.rmtree(top)
    for failure in failures:
        print("FAILED:", failure)
    print("inspector tour: %d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
