#!/usr/bin/env python3
"""The progress ride: Content/Host/SmashRide.pad played headless into the demo
mission with --progress (the game setup as the story sets it: the demo
level's first mission, records, unlock listeners, the saved level state).
The bike's drop onto the floor keeps it in the air for more than a second,
which completes the air-time objective (session event 7); its unlock tag
unlocks the demo's picture and queues its notice. Without --progress the
same ride stores nothing and unlocks nothing.
Then the demo notice mission (--mission=DemoNotice, Content/Host/Notice.pad):
its description shows in the session's notice box (scrolled down with the
stick and a line back up with UP) and A closes it, its
start on the screen centre message and its description in the scroll list, a
warning whose sign slides in and starts to blink, and a tip on the prompt line
with the nitro's button and a picture in its text; port 0's pad is pulled for a
second, the pad-removed popup shows, and the pad put back with START closes it.

  progress_ride_outcomes.py ZORVEX SOURCE_DIR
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
PAD = os.path.join(CONTENT, "Host", "SmashRide.pad")
FRAMES = 120
TIMEOUT_SECONDS = 900 * TIMEOUT_SCALE
# The air-time objective's place in the demo level's list and the item its
# tag unlocks (tools/make_objective_content.py).
AIR_TIME_OBJECTIVE = 1
UNLOCKED_ITEM = "item 173 (Bram_Morcar_Picture_2) unlocked; notice queued"

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def ride(top, name, progress, mission=None, pad=PAD, frames=FRAMES):
    env = dict(os.environ)
    for key in ("ZORVEX_CONTENT", "ZORVEX_LANGUAGE", "ZORVEX_VIDEO_STANDARD", "ZORVEX_VIDEO_FLAGS", "ZORVEX_LOG",
                "ZORVEX_USER_DATA", "DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(key, None)
    env["XDG_DATA_HOME"] = os.path.join(top, name)
    command = [ZORVEX, "--content=" + CONTENT, "--skip-menus", "--frames=%d" % frames, "--pad-script=" + pad,
               "--log=debug"]
    if mission is not None:
        command.append("--mission=" + mission)
    if progress:
        command.append("--progress")
    process = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env,
                             errors="replace", timeout=TIMEOUT_SECONDS)
    check(process.returncode == 0, "%s: exit code %d\n%s" % (name, process.returncode, process.stdout[-4000:]))
    return process.stdout


def main():
    with tempfile.TemporaryDirectory(prefix="zorvex_progress_ride_") as top:
        log = ride(top, "progress", True)
        check(re.search(r'Start-up: --progress: level \d+ "Demo", mission slot 0', log) is not None,
              "the game setup did not take the demo level\n%s" % log[-4000:])
        done = re.search(r"Objectives: objective %d \(AirTime\) done at" % AIR_TIME_OBJECTIVE, log)
        check(done is not None, "the air-time objective was not done\n%s" % log[-4000:])
        check("no profile store for level" not in log, "progress had nowhere to go\n%s" % log[-4000:])
        unlocked = log.find(UNLOCKED_ITEM)
        check(unlocked >= 0, "the objective's item was not unlocked with a notice\n%s" % log[-4000:])
        check(log.count(UNLOCKED_ITEM) == 1, "the item was unlocked more than once")

        plain = ride(top, "plain", False)
        check("(AirTime) done at" in plain, "without --progress the objective is still done")
        check("unlocked; notice queued" not in plain, "without --progress nothing is unlocked")

        notice = ride(top, "notice", True, "DemoNotice", os.path.join(CONTENT, "Host", "Notice.pad"), 300)
        order = ["Message box: notice open", "Message box: closed after", 'Map entities: viewport message "Demo run"',
                 "Map entities: scroll list with string", "Popup box: open", "Popup box: closed after"]
        places = [notice.find(line) for line in order]
        check(all(place >= 0 for place in places) and places == sorted(places),
              "the notice and the pad-removed popup did not both show and close in turn (%s)\n%s" %
              (places, notice[-4000:]))
        check(notice.count("Popup box: open") == 1, "the pad-removed popup opened more than once")
        check("viewport 0 has none" not in notice and "no message line" not in notice,
              "the mission's messages found no HUD to show on\n%s" % notice[-4000:])
        tip = 'HUD: prompt "Tap ![control"nitro"]! to outrun the ![graphic"gui/devil_icon"]!"'
        check(tip in notice, "the tip with its button and picture was not shown\n%s" % notice[-4000:])
        check("warning sign (sequence 1) active" in notice, "the warning's sign never came up\n%s" % notice[-4000:])
        check("not loaded" not in notice, "a picture of the tip did not load\n%s" % notice[-4000:])


main()
if failures:
    print("progress ride outcomes: %d failure(s)" % len(failures))
    for failure in failures:
        print(" - " + failure)
    sys.exit(1)
print("progress ride outcomes: all good")
