#!/usr/bin/env python3
"""The particle editor reached in a run (--mission=DemoEditor with
Content/Host/EditorRide.pad): the mission sets the editor's mode before its
viewport is made and hands viewport 0 to the editor camera; pad 1 then
turns the preview on and off, moves the cursor, turns the orbit and pulls
the camera back. The run ends with exit code 0; the editor camera made its
editor and became the viewport's camera; the preview loaded the editor's
template; the view the camera took from the editor moved with the pad.

  editor_outcomes.py ZORVEX SOURCE_DIR
"""
import math
import os
import re
import subprocess
import sys
import tempfile

ZORVEX, SOURCE = sys.argv[1:3]
CONTENT = os.path.join(SOURCE, "Content")
FRAMES = 560  # the pad is done by 8 s

VIEW = re.compile(r"^cParticleEditorCamera: the editor's view from \(([-0-9.]+), ([-0-9.]+), ([-0-9.]+)\)$", re.M)

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def run():
    env = dict(os.environ)
    for key in ("ZORVEX_CONTENT", "ZORVEX_LANGUAGE", "ZORVEX_VIDEO_STANDARD", "ZORVEX_VIDEO_FLAGS", "ZORVEX_LOG",
                "ZORVEX_USER_DATA", "DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(key, None)
    with tempfile.TemporaryDirectory(prefix="zorvex_editor_") as top:
        env["XDG_DATA_HOME"] = top
        done = subprocess.run([ZORVEX, "--content=" + CONTENT, "--mission=DemoEditor", "--frames=%d" % FRAMES,
                               "--log=debug", "--pad-script=" + os.path.join(CONTENT, "Host", "EditorRide.pad")],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, timeout=1200)
    text = done.stdout.decode("utf-8", "replace")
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


if __name__ == "__main__":
    main()
    for failure in failures:
        print("FAIL:", failure)
    print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
    sys.exit(1 if failures else 0)
