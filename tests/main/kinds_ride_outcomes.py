#!/usr/bin/env python3
"""The map-entity kinds ride: --mission=DemoKinds with
Content/Host/KindsRide.pad, headless, at debug level. The opening cutscene
ends by the skip after its first second; the mission giver's prompt shows
and A accepts it, which begins the mission; its start notice starts the 60 s
timer and the score target; the gap over the low ramp scores, which reaches
the target: the success notice, and the mission stops. Beside it: the
giver's character and his nod, the platform moving to its far end (the
mover's debug line says how many objects ride on it), the spawned crate,
the fire's systems, the sound emitter heard in --sound-capture and the
gusts' enveloped passages rising and done, one at a time (every entity
is set up once). One frame
with the mission marker's three models and the arrow in view is compared
with its committed image (tests/main/golden/kinds_ride_markers.tga;
--remake writes it).

  kinds_ride_outcomes.py ZORVEX SOURCE_DIR [--remake]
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
CONTENT = os.path.join(SOURCE, "Content")
PAD = os.path.join(CONTENT, "Host", "KindsRide.pad")
FRAMES_DIR = os.path.join(SOURCE, "tests", "main", "golden")
RIDE_FRAMES = 720
MARKERS_FRAME = 170
TIMEOUT_SECONDS = 1200 * TIMEOUT_SCALE

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


# Entities log their ids (the hash of their names).
ID = r"[0-9a-f]{8}"


def in_order(log, patterns):
    places = []
    at = 0
    for pattern in patterns:
        found = re.compile(pattern).search(log, at)
        places.append(found.start() if found else -1)
        if found is None:
            return False, places
        at = found.start()
    return True, places


def main():
    with tempfile.TemporaryDirectory(prefix="zorvex_kinds_ride_") as top:
        env = dict(os.environ)
        for name in ("ZORVEX_CONTENT", "ZORVEX_LANGUAGE", "ZORVEX_VIDEO_STANDARD", "ZORVEX_VIDEO_FLAGS", "ZORVEX_LOG",
                     "ZORVEX_USER_DATA", "DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        env["XDG_DATA_HOME"] = os.path.join(top, "user")
        shot = os.path.join(top, "markers.tga")
        capture = os.path.join(top, "sound.wav")
        done = subprocess.run([ZORVEX, "--content=" + CONTENT, "--mission=DemoKinds", "--frames=%d" % RIDE_FRAMES,
                               "--pad-script=" + PAD, "--log=debug", "--sound-capture=" + capture,
                               "--screenshot-at=%d,%s" % (MARKERS_FRAME, shot)],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env, errors="replace",
                              timeout=TIMEOUT_SECONDS)
        log = done.stdout
        check(done.returncode == 0, "exit code %d\n%s" % (done.returncode, log[-4000:]))
        ok, places = in_order(log, [r"Map entities: cutscene %s skipped after" % ID,
                                    r"Map entities: mission giver %s accepted" % ID,
                                    r"Map entities: mission notice start",
                                    r"Map entities: mission 1 running",
                                    r"Map entities: gap %s made by player 0" % ID,
                                    r"Map entities: score target %s reached" % ID,
                                    r"Map entities: mission notice success"])
        check(ok, "the skip, the accepted prompt, the mission, the gap and the success are not all there in "
                  "turn (%s)\n%s" % (places, log[-6000:]))
        skipped = re.search(r"Map entities: cutscene %s skipped after ([0-9.]+) s" % ID, log)
        check(skipped is not None and float(skipped.group(1)) > 1.0, "the cutscene was skipped in its first second")
        check("Map entities: mission notice failure" not in log, "the mission failed")
        check(re.search(r"Map entities: mission giver %s: character '[^']*Man\.rom' idling" % ID, log) is not None,
              "the giver's character did not load and idle\n%s" % log[-4000:])
        missing = [line for line in log.splitlines() if "cannot load" in line]
        check(not missing, "a model or clip of the kinds could not be loaded\n%s" % "\n".join(missing))
        check(re.search(r"Map entities: fire %s emits 2 systems over 3 nodes" % ID, log) is not None,
              "the fire found no systems")
        check(re.search(r"Spawner: %s made 'TOK_Sushi'" % ID, log) is not None, "no crate on the platform")
        # The platform runs between the path's inner nodes, z 22 to 30.
        check(re.search(r"Map entities: mover %s at the end of its path \(10\.0, -8\.6, 29\.9\) carrying \d+ objects"
                        % ID, log) is not None, "the platform did not reach the far end of its path")
        check(os.path.exists(capture) and os.path.getsize(capture) > 44, "no sound was captured")
        # The emitter by the start, triggered by the gap, reaches the mix as
        # its cue at its own position.
        ok, places = in_order(log, [r"Map entities: gap %s made by player 0" % ID,
                                    r"Map entities: sound emitter %s triggered at \(-6\.0, -8\.0, 10\.0\)" % ID,
                                    r"Sound: emitter cue \d+ played at \(-6\.0, -8\.0, 10\.0\), volume 0\.[0-9]*[1-9]"])
        check(ok, "the sound emitter's cue did not reach the mix at its place (%s)" % places)
        # The gusts, the one enveloped cue, swell and fade while the ride goes
        # on: each passage is held for its drawn length and then done.
        held = [float(v) for v in re.findall(r"Sound: emitter cue \d+'s envelope rises, held ([0-9.]+) s", log)]
        done_after = [float(v) for v in re.findall(r"Sound: emitter cue \d+'s envelope done after ([0-9.]+) s", log)]
        check(held and done_after and all(1.0 <= h <= 2.0 for h in held) and min(done_after) > min(held),
              "the gusts' envelope never rose and faded (held %s, done after %s)" % (held[:4], done_after[:4]))
        # Each entity is set up once: the kinds' file is loaded with the
        # level's own, so one initialising pass reaches it (before, the pass
        # after the traffic's file set them up too: two characters, two
        # fires and two gust emitters, each passage heard twice).
        for what, pattern in (("the giver's character", r"Map entities: mission giver %s: character" % ID),
                              ("the fire", r"Map entities: fire %s emits" % ID)):
            count = len(re.findall(pattern, log))
            check(count == 1, "%s was set up %d times" % (what, count))
        steps = re.findall(r"Sound: emitter cue \d+'s envelope (rises|done)", log)
        doubled = [i for i in range(1, len(steps)) if steps[i] == steps[i - 1]]
        check(not doubled, "two gust passages overlap: more than one gust emitter (steps %s)" % steps[:8])
        golden = os.path.join(FRAMES_DIR, "kinds_ride_markers.tga")
        if os.path.exists(shot):
            ride_frames.compare_frame(check, golden, shot, MARKERS_FRAME, "markers", REMAKE, SOURCE)
        else:
            check(False, "no screenshot of frame %d" % MARKERS_FRAME)
    for failure in failures:
        print("FAILED: " + failure)
    print("kinds ride: %s" % ("failed" if failures else "passed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
