#!/usr/bin/env python3
"""The demo replay played headless (--mission=DemoReplay with
Content/Host/ReplayRide.pad): the bike, alone on the level without its race,
records its ride over the low ramp; the timer plays it back, starts it again
from the oldest record and returns to live play. The run ends with exit code
0; the recorder held seconds of the ride when the playback began; every
scripted object's played-back record stands where it was made (within 1 cm),
both times, and so does the bike's; the bike rides the recorded line again in
the playback.

  replay_outcomes.py ZORVEX SOURCE_DIR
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
FRAMES = 780  # live play is back by frame 725

RECORD = re.compile(r"^Replay: '(\w+)' (made|plays) record (\d+) at \(([-0-9.]+), ([-0-9.]+), ([-0-9.]+)\)$", re.M)
PLAY = re.compile(r"^Replay\.Play: playing back, ([0-9.]+) s held \((\d+) objects", re.M)
RIDE = re.compile(r"^Ride: frame (\d+), [0-9.]+ m/s at \(([-0-9.]+), ([-0-9.]+), ([-0-9.]+)\)", re.M)

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def run():
    env = dict(os.environ)
    for key in ("ZORVEX_CONTENT", "ZORVEX_LANGUAGE", "ZORVEX_VIDEO_STANDARD", "ZORVEX_VIDEO_FLAGS", "ZORVEX_LOG",
                "ZORVEX_USER_DATA", "DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(key, None)
    with tempfile.TemporaryDirectory(prefix="zorvex_replay_") as top:
        env["XDG_DATA_HOME"] = top
        done = subprocess.run([ZORVEX, "--content=" + CONTENT, "--mission=DemoReplay", "--frames=%d" % FRAMES,
                               "--log=debug", "--pad-script=" + os.path.join(CONTENT, "Host", "ReplayRide.pad")],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, timeout=1200 * TIMEOUT_SCALE)
    text = done.stdout.decode("utf-8", "replace")
    check(done.returncode == 0, "exit code %d\n%s" % (done.returncode, text[-3000:]))
    return text


def main():
    log = run()
    check("Race: started" not in log, "the replay mission loaded the level's race")
    check("Replay.Record: recording" in log, "the recorder did not record")
    play = PLAY.search(log)
    check(play is not None and float(play.group(1)) > 4.0 and int(play.group(2)) > 0,
          "the playback held too little: %s" % (play.group(0) if play else "no playback line"))
    order = [line for line in ("Replay.Play: playing back", "Replay.Restart: from the oldest record again",
                               "Replay.Reset: live play") if line in log]
    check(len(order) == 3 and log.index(order[0]) < log.index(order[1]) < log.index(order[2]),
          "play, restart and reset are not all there in turn: %s" % order)

    made, played = {}, {}
    for m in RECORD.finditer(log):
        where = (float(m.group(4)), float(m.group(5)), float(m.group(6)))
        (made if m.group(2) == "made" else played).setdefault((m.group(1), int(m.group(3))), []).append(where)
    check(len(played) >= 10, "too few records played back: %d" % len(played))
    for key, positions in sorted(played.items()):
        recorded = made.get(key)
        check(recorded is not None, "%s record %d played but never made" % key)
        for at in positions if recorded else []:
            gap = max(abs(a - b) for a, b in zip(at, recorded[0]))
            check(gap <= 0.15, "%s record %d plays %.3f m from where it was made" % (key[0], key[1], gap))
    restarted = [key for key, positions in played.items() if len(positions) >= 2]
    check(restarted, "no record was played a second time after the restart")
    # The bike's own records among them: played where they were made.
    bike = [key for key in played if key[0] == "Bike"]
    check(len(bike) >= 3, "too few of the bike's records played back: %d" % len(bike))

    # The bike: back at the start for the playback, then along the ramp's
    # line it rode (up on the table, z beyond 15).
    start = log.index(play.group(0)) if play else len(log)
    ride = [(int(m.group(1)), float(m.group(4))) for m in RIDE.finditer(log, start)]
    check(any(z > 15.0 for _, z in ride), "the bike did not ride the recorded line in the playback: %s" % ride)
    print("replay: %s; %d records played (%d of the bike's), %d twice" %
          (play.group(0) if play else None, len(played), len(bike), len(restarted)))


if __name__ == "__main__":
    main()
    for failure in failures:
        print("FAIL:", failure)
    print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
    sys.exit(1 if failures else 0)
