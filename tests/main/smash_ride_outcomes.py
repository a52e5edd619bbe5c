#!/usr/bin/env python3
"""The smash ride: Content/Host/SmashRide.pad played headless into the demo
mission rides over the low ramp and on into the breakable boxes; the run
ends with exit code 0 and its --sound-capture holds the boxes' break: the
break cue's tone (a sample no other cue uses) stands out of the mix for the
length of the sample once the bike reaches the boxes, and is absent before.

  smash_ride_outcomes.py ZORVEX SOURCE_DIR
"""
import math
import os
import struct
import subprocess
import sys
import tempfile

# A slower build (the coverage tree) stretches every run's time limit.
TIMEOUT_SCALE = float(os.environ.get("ZORVEX_TIMEOUT_SCALE", "1"))

ZORVEX, SOURCE = sys.argv[1:3]
CONTENT = os.path.join(SOURCE, "Content")
PAD = os.path.join(CONTENT, "Host", "SmashRide.pad")
FRAMES = 360
TIMEOUT_SECONDS = 900 * TIMEOUT_SCALE
# The break sample's tone (tools/make_content.py, "smash_box") and length.
BREAK_HZ = 2637.0
BREAK_SECONDS = 0.4
WINDOW_SECONDS = 0.05
# The bike needs this long to reach the boxes: no break tone before it.
QUIET_SECONDS = 2.0

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def read_capture(path):
    """The capture's frames, each channel summed to one value, and its rate."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        return None, 0
    offset, channels, rate, bits, frames = 12, 0, 0, 0, None
    while offset + 8 <= len(data):
        kind, size = data[offset:offset + 4], struct.unpack_from("<I", data, offset + 4)[0]
        body = data[offset + 8:offset + 8 + size]
        if kind == b"fmt ":
            _, channels, rate, _, _, bits = struct.unpack_from("<HHIIHH", body)
        elif kind == b"data" and channels > 0 and bits == 16:
            count = len(body) // (2 * channels)
            values = struct.unpack_from("<%dh" % (count * channels), body)
            frames = [sum(values[i * channels:(i + 1) * channels]) for i in range(count)]
        offset += 8 + size + (size & 1)
    return frames, rate


def tone_power(frames, rate, start, length, hz):
    """Goertzel power of hz over frames[start:start + length], per frame."""
    k = 2.0 * math.cos(2.0 * math.pi * hz / rate)
    s1 = s2 = 0.0
    for x in frames[start:start + length]:
        s1, s2 = x + k * s1 - s2, s1
    return (s1 * s1 + s2 * s2 - k * s1 * s2) / max(length, 1)


def main():
    with tempfile.TemporaryDirectory(prefix="zorvex_smash_ride_") as top:
        capture = os.path.join(top, "ride.wav")
        env = dict(os.environ)
        for name in ("ZORVEX_CONTENT", "ZORVEX_LANGUAGE", "ZORVEX_VIDEO_STANDARD", "ZORVEX_VIDEO_FLAGS",
                     "ZORVEX_LOG", "ZORVEX_USER_DATA", "DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        env["XDG_DATA_HOME"] = os.path.join(top, "user")
        process = subprocess.run([ZORVEX, "--content=" + CONTENT, "--skip-menus", "--frames=%d" % FRAMES,
                                  "--pad-script=" + PAD, "--sound-capture=" + capture], stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, text=True, env=env, errors="replace",
                                 timeout=TIMEOUT_SECONDS)
        log = process.stdout
        check(process.returncode == 0, "exit code %d\n%s" % (process.returncode, log[-4000:]))
        check(os.path.exists(capture), "no capture written\n%s" % log[-4000:])
        if failures:
            return
        frames, rate = read_capture(capture)
        check(frames is not None and rate > 0, "the capture is no 16-bit WAV")
        if failures:
            return
        window = int(rate * WINDOW_SECONDS)
        powers = [tone_power(frames, rate, start, window, BREAK_HZ) for start in range(0, len(frames) - window, window)]
        check(len(powers) * WINDOW_SECONDS > QUIET_SECONDS + 1.0, "the capture holds only %d windows" % len(powers))
        if failures:
            return
        loudest = max(range(len(powers)), key=lambda i: powers[i])
        ordered = sorted(powers)
        floor = ordered[len(ordered) // 2]
        print("break tone: loudest window at %.2f s, power %.3g, median %.3g" %
              (loudest * WINDOW_SECONDS, powers[loudest], floor))
        check(powers[loudest] > 100.0 * max(floor, 1.0),
              "no break tone stands out (loudest %.3g at %.2f s, median %.3g)" %
              (powers[loudest], loudest * WINDOW_SECONDS, floor))
        check(loudest * WINDOW_SECONDS > QUIET_SECONDS, "the break tone is heard at %.2f s, before the bike can reach "
              "the boxes" % (loudest * WINDOW_SECONDS))
        # The tone lasts about the sample's length (one break, not a stray
        # peak): the windows above a tenth of the loudest.
        loud = [i for i, p in enumerate(powers) if p > powers[loudest] / 10.0]
        span = (loud[-1] - loud[0] + 1) * WINDOW_SECONDS if loud else 0.0
        check(0.5 * BREAK_SECONDS <= span <= 8.0 * BREAK_SECONDS,
              "the break tone spans %.2f s, expected about %.2f s" % (span, BREAK_SECONDS))


main()
if failures:
    print("smash ride outcomes: %d failure(s)" % len(failures))
    for failure in failures:
        print(" - " + failure)
    sys.exit(1)
print("smash ride outcomes: all good")
