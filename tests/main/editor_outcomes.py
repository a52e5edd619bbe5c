#!/usr/bin/env python3
"""The particle editor reached in a run (--mission=DemoEditor with
Content/Host/EditorRide.pad): the mission sets the editor's mode before its
viewport is made and hands viewport 0 to the editor camera; pad 1 then
turns the preview on and off, moves the cursor, turns the orbit and pulls
the camera back; it cycles the system, places one, turns and scales the
cursor in the editor's other modes and places a second; the mission's timer
saves the two, the pad deletes one, the timer loads them back and the pad
picks the second up again; the preview, on again, cycles to the crash
smoke and emits it until the end. The run ends with exit code 0; the editor camera
made its editor and became the viewport's camera; the preview loaded the
editor's template; the view the camera took from the editor moved with the
pad; each edit is logged in its order, the second placement turned off
straight ahead, and the saved file holds both placements. The run works on
a linked copy of the content: the editor saves into its settings folder.

  editor_outcomes.py ZORVEX SOURCE_DIR
"""
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

import tour_runs

# A slower build (the coverage tree) stretches every run's time limit.
TIMEOUT_SCALE = float(os.environ.get("ZORVEX_TIMEOUT_SCALE", "1"))

ZORVEX, SOURCE = sys.argv[1:3]
CONTENT = os.path.join(SOURCE, "Content")
FRAMES = 1400  # the pad is done by 20 s

# The edits in their order: the next system, the first placement, the modes
# (turning, scaling, moving), the second placement, the save of both, the
# second deleted, both loaded back, the second picked up, the crash smoke
# previewed.
EDITS = ["ParticleEditor: system 1 of 3, 'SparkFountain'", "ParticleEditor: entry 0 placed: 'SparkFountain'",
         "ParticleEditor: mode R ", "ParticleEditor: mode S ", "ParticleEditor: mode T ",
         "ParticleEditor: entry 1 placed: 'SparkFountain'",
         "ParticleEditor: 2 entries saved to 'Settings\\ParticleEditor.tpd'", "ParticleEditor: entry 1 deleted, 1 left",
         "ParticleEditor: 2 entries loaded from 'Settings\\ParticleEditor.tpd', 2 kept",
         "ParticleEditor: entry 1 ('SparkFountain') picked up, 1 left", "ParticleEditor: system 2 of 3, 'CrashSmoke'"]
SECOND = re.compile(r"^ParticleEditor: entry 1 placed: '[^']*' at \(.*\) facing \(([-0-9.]+), ([-0-9.]+), ([-0-9.]+)\)$",
                    re.M)
SCALED = re.compile(r"^ParticleEditor: mode T \(scale ([0-9.]+), ([0-9.]+)\)$", re.M)

VIEW = re.compile(r"^cParticleEditorCamera: the editor's view from \(([-0-9.]+), ([-0-9.]+), ([-0-9.]+)\)$", re.M)

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def link_or_copy(source, target):
    try:
        os.link(source, target)
    except OSError:
        shutil.copy2(source, target)


def run():
    env = dict(os.environ)
    for key in ("ZORVEX_CONTENT", "ZORVEX_LANGUAGE", "ZORVEX_VIDEO_STANDARD", "ZORVEX_VIDEO_FLAGS", "ZORVEX_LOG",
                "ZORVEX_USER_DATA", "DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(key, None)
    with tempfile.TemporaryDirectory(prefix="zorvex_editor_") as top:
        env["XDG_DATA_HOME"] = top
        content = os.path.join(top, "Content")
        shutil.copytree(CONTENT, content, copy_function=link_or_copy)
        done = subprocess.run([ZORVEX, "--content=" + content, "--mission=DemoEditor", "--frames=%d" % FRAMES,
                               "--log=debug", "--pad-script=" + os.path.join(CONTENT, "Host", "EditorRide.pad")],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, timeout=1200 * TIMEOUT_SCALE)
        saved = os.path.join(content, "Settings", "ParticleEditor.tpd")
        size = os.path.getsize(saved) if os.path.exists(saved) else 0
    text = done.stdout.decode("utf-8", "replace")
    check(size > 0, "the editor saved no placement file")
    check(done.returncode == 0, "exit code %d\n%s" % (done.returncode, text[-3000:]))
    return text


def main():
    log = run()
    check("cParticleEditorCamera: particle editor made" in log, "the editor camera made no editor")
    check("Demo editor: viewport 0 shows the particle editor (camera type 4)" in log,
          "viewport 0 did not take the editor camera")
    check("cParticleEditorCamera: the particle editor's view\n" in log, "the editor camera never became active")
    check("Finished loading from '/Settings/ParticleEditor.tpl'" in log, "the preview did not load the template")
    views = [tuple(float(v) for v in m.groups()) for m in VIEW.finditer(log)]
    check(len(views) >= 5, "too few of the editor's views: %d" % len(views))
    if views:
        moved = math.dist(views[0], views[-1])
        check(moved > 1.0, "the editor's view did not move with the pad: %s to %s" % (views[0], views[-1]))
        print("editor: %d views, from %s to %s" % (len(views), views[0], views[-1]))
    missing = tour_runs.in_order(log, EDITS)
    check(missing is None, "the log lacks %r (in the edits' order)" % missing)
    second = [tuple(float(v) for v in m.groups()) for m in SECOND.finditer(log)]
    check(second and abs(second[0][2]) < 0.95, "the second placement was not turned: %s" % second[:1])
    scaled = [tuple(float(v) for v in m.groups()) for m in SCALED.finditer(log)]
    check(scaled and scaled[0][0] > 0.6, "the scaling mode did not scale the cursor: %s" % scaled[:1])
    check("no placements read" not in log and "a nil value" not in log, "the timer's save or load failed")


if __name__ == "__main__":
    main()
    for failure in failures:
        print("FAIL:", failure)
    print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
    sys.exit(1 if failures else 0)
