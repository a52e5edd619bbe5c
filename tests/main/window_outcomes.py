#!/usr/bin/env python3
"""The game in a window as a user meets it, on a private X display: it opens
the window at the scale asked, shows the loading image, and the window's
picture, read back at the end, equals the device's front buffer through the
gamma ramp pixel for pixel; its sound plays through SDL's dummy audio driver,
and without an audio device the game runs silent with one line; the keyboard
plays the pad in port 0 by the content's table, and without the table the
game runs on without it.

Run through tools/with_xvfb.sh; skips (exit code 77) when that could not
start a display:

  window_outcomes.py ZORVEX SOURCE_DIR
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

ZORVEX, SOURCE = sys.argv[1:3]
DEMO = os.path.join(SOURCE, "Content")
TIMEOUT_SECONDS = 60
SKIPPED = 77

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def run(arguments, audio_driver="dummy"):
    # A few in-game frames on the virtual clock, then the game is left.
    if not any(word.startswith("--frames=") for word in arguments):
        arguments = arguments + ["--frames=3"]
    env = dict(os.environ)
    env.pop("ZORVEX_CONTENT", None)
    env["SDL_AUDIODRIVER"] = audio_driver
    done = subprocess.run([ZORVEX] + arguments, capture_output=True, text=True, env=env,
                          timeout=TIMEOUT_SECONDS, errors="replace")
    return done.returncode, done.stderr


def targa(path):
    """Width, height and the distinct pixel values of an uncompressed 32-bit Targa."""
    with open(path, "rb") as f:
        data = f.read()
    width, height = struct.unpack("<HH", data[12:16])
    pixels = data[18 + data[0]:]
    distinct = {pixels[i:i + 4] for i in range(0, min(len(pixels), width * height * 4), 4)}
    return width, height, distinct


def windowed(top):
    content = os.path.join(top, "content")
    shutil.copytree(DEMO, content)
    for scale in (1, 2):
        capture = os.path.join(top, "window%d.tga" % scale)
        status, log = run(["--content=" + content, "--scale=%d" % scale, "--window-capture=" + capture])
        name = "scale %d" % scale
        check(status == 0, "%s: exit code %d\n%s" % (name, status, log))
        check("Window: %dx%d (the 640x480 picture at scale %d, shown 4:3)" % (640 * scale, 480 * scale, scale) in log,
              "%s: no window line\n%s" % (name, log))
        check("loading image shown" in log, "%s: the loading image was not shown\n%s" % (name, log))
        check("it equals the front buffer through the gamma ramp" in log,
              "%s: the window's picture is not the front buffer's\n%s" % (name, log))
        check("Sound: the mix plays on the default audio device ('dummy' driver, 48000 Hz)" in log,
              "%s: no sound line\n%s" % (name, log))
        check("Pads: the keyboard plays the pad in port 0 (" in log, "%s: no keyboard pad\n%s" % (name, log))
        check("In-game: entered" in log and "In-game: left" in log, "%s: the game was not run\n%s" % (name, log))
        check("Shutdown: done" in log, "%s: no shutdown\n%s" % (name, log))
        if os.path.exists(capture):
            width, height, distinct = targa(capture)
            check((width, height) == (640 * scale, 480 * scale), "%s: capture of %dx%d" % (name, width, height))
            # The demo level drawn in viewport 0 (sky, fog and the floor), not a
            # cleared frame.
            check(len(distinct) > 20, "%s: the capture holds %d colours" % (name, len(distinct)))
        else:
            failures.append("%s: no capture written\n%s" % (name, log))

    # A scale the screen (1280x1024 under tools/with_xvfb.sh) cannot hold
    # comes down to one that fits, and the capture is of that window.
    capture = os.path.join(top, "window8.tga")
    status, log = run(["--content=" + content, "--scale=8", "--window-capture=" + capture])
    check(status == 0, "scale 8: exit code %d\n%s" % (status, log))
    check("Window: scale 8 does not fit the screen's 1280x1024; scale 2 is used" in log
          and "Window: 1280x960 (the 640x480 picture at scale 2" in log, "scale 8: not brought down\n%s" % log)
    check(os.path.exists(capture) and targa(capture)[:2] == (1280, 960), "scale 8: no 1280x960 capture\n%s" % log)

    os.remove(os.path.join(content, "Host", "Keyboard.txt"))
    status, log = run(["--content=" + content, "--window"], audio_driver="no-such-audio-driver")
    check("Pads: no keyboard table D:\\Host\\Keyboard.txt" in log, "silent: no line for the missing table\n%s" % log)
    check("Pads: the keyboard plays" not in log, "silent: a keyboard pad without a table\n%s" % log)
    check(status == 0, "silent: exit code %d\n%s" % (status, log))
    check(log.count("the game runs silent") == 1, "silent: expected one line\n%s" % log)
    check("Window: 640x480" in log, "silent: no window\n%s" % log)


def main():
    reason = os.environ.get("ZORVEX_NO_DISPLAY")
    if reason or not os.environ.get("DISPLAY"):
        print("window outcomes skipped: no display (%s)" % (reason or "DISPLAY is not set"))
        return SKIPPED
    top = tempfile.mkdtemp(prefix="zorvex-window-")
    try:
        windowed(top)
    finally:
        shutil.rmtree(top)
    for failure in failures:
        print("FAILED:", failure)
    print("window outcomes: two scales and a silent start checked; %d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
