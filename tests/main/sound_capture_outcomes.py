#!/usr/bin/env python3
"""The sound capture: the first ride (Content/Host/FirstRide.pad) run twice
headless with --sound-capture, once held to one core and once free to use
every core, writes the same file byte for byte (the threads' pace, which
the two runs do not share, must not reach the sound); an independent
reader (Python's wave where it takes the extensible format, else sox) reads the file with the same frames, channels,
rate, samples and peaks as its own bytes say; the menu music sounds without
a break from its start to the level's load; no sample sits at full scale,
neither in the first ride nor in the four players' kinds run
(--players=4 --mission=TourKinds, all revving at once).

  sound_capture_outcomes.py ZORVEX SOURCE_DIR

Exits with 77 (skipped) when every check passed but no independent reader is
installed (tools/bootstrap.sh installs sox).
"""
import array
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

# A slower build (the coverage tree) stretches every run's time limit.
TIMEOUT_SCALE = float(os.environ.get("ZORVEX_TIMEOUT_SCALE", "1"))

ZORVEX, SOURCE = sys.argv[1:3]
CONTENT = os.path.join(SOURCE, "Content")
HOST = os.path.join(CONTENT, "Host")
RIDE_FRAMES = 2400
KINDS_FRAMES = 600
CHANNELS, RATE = 6, 48000
SPEAKERS = ["front left", "front right", "centre", "low frequency", "back left", "back right"]
CENTRE = 2
# The menu music, from the boot pages on to the level's loading page
# (about 20.97 s into the first ride's capture): 5 ms windows of the centre
# speaker, none silent between these times.
MUSIC_FROM, MUSIC_TO = 5.2, 20.9
WINDOW_FRAMES = RATE // 200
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
    # One core: the threads' pace differs from a run on every core.
    pin = (lambda: os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})) if one_core else None
    return subprocess.Popen([ZORVEX, "--content=" + CONTENT] + arguments, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, env=env, errors="replace", preexec_fn=pin)


def finish(process, what):
    out, _ = process.communicate(timeout=TIMEOUT_SECONDS)
    check(process.returncode == 0, "%s: exit code %d\n%s" % (what, process.returncode, out[-3000:]))
    return process.returncode == 0


def own_read(path):
    """The file's own account: (format tag, channels, rate, bits, data bytes)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        return None
    offset, fmt = 12, None
    while offset + 8 <= len(data):
        kind, size = data[offset:offset + 4], struct.unpack_from("<I", data, offset + 4)[0]
        body = data[offset + 8:offset + 8 + size]
        if kind == b"fmt ":
            tag, channels, rate, _, _, bits = struct.unpack_from("<HHIIHH", body)
            fmt = (tag, channels, rate, bits)
        elif kind == b"data" and fmt is not None:
            return fmt + (body,)
        offset += 8 + size + (size & 1)
    return None


def samples_of(data):
    values = array.array("h")
    values.frombytes(data[:len(data) // 2 * 2])
    if sys.byteorder != "little":
        values.byteswap()
    return values


def peaks(values, channels):
    """Per channel: the lowest and the highest sample."""
    return [(min(values[c::channels]), max(values[c::channels])) for c in range(channels)]


def peer_read(path):
    """(reader, channels, rate, frames, samples bytes, peaks or None) from a
    reader that is not ours, or None when none is installed."""
    try:
        with wave.open(path, "rb") as w:
            data = w.readframes(w.getnframes())
            return "wave", w.getnchannels(), w.getframerate(), w.getnframes(), data, None
    except wave.Error:
        pass  # versions before 3.12 refuse the extensible format
    sox = shutil.which("sox")
    if sox is None:
        return None

    def info(flag):
        return subprocess.run([sox, "--i", flag, path], capture_output=True, text=True, check=True).stdout.strip()

    channels, rate, frames = int(info("-c")), int(float(info("-r"))), int(info("-s"))
    data = subprocess.run([sox, path, "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", "-"],
                          capture_output=True, check=True).stdout
    stats = subprocess.run([sox, path, "-n", "stats"], capture_output=True, text=True, check=True).stderr
    levels = {}
    for line in stats.splitlines():
        for name in ("Min level", "Max level"):
            if line.startswith(name):
                levels[name] = [float(v) for v in line[len(name):].split()[1:]]  # per channel, after "Overall"
    found = None
    if len(levels.get("Min level", [])) == channels and len(levels.get("Max level", [])) == channels:
        found = [(round(lo * 32768), round(hi * 32768)) for lo, hi in zip(levels["Min level"], levels["Max level"])]
    return "sox", channels, rate, frames, data, found


def music_gaps(values):
    """Start times of the silent 5 ms windows of the centre speaker between
    MUSIC_FROM and MUSIC_TO, and the longest sounding stretch around them."""
    centre = values[CENTRE::CHANNELS]
    first, last = int(MUSIC_FROM * RATE) // WINDOW_FRAMES, int(MUSIC_TO * RATE) // WINDOW_FRAMES
    silent = [w for w in range(first, last) if not any(centre[w * WINDOW_FRAMES:(w + 1) * WINDOW_FRAMES])]
    return [w * WINDOW_FRAMES / RATE for w in silent]


def stretch_around(values, seconds):
    """The unbroken sounding stretch of the centre speaker around a time."""
    centre = values[CENTRE::CHANNELS]
    windows = len(centre) // WINDOW_FRAMES

    def sounding(w):
        return 0 <= w < windows and any(centre[w * WINDOW_FRAMES:(w + 1) * WINDOW_FRAMES])

    first = last = int(seconds * RATE) // WINDOW_FRAMES
    if not sounding(first):
        return seconds, seconds
    while sounding(first - 1):
        first -= 1
    while sounding(last + 1):
        last += 1
    return first * WINDOW_FRAMES / RATE, (last + 1) * WINDOW_FRAMES / RATE


def full_scale(values, what):
    counts = [sum(1 for v in values[c::CHANNELS] if v >= 32767 or v <= -32768) for c in range(CHANNELS)]
    check(sum(counts) == 0, "%s: samples at full scale per speaker %s" % (what, counts))
    levels = peaks(values, CHANNELS)
    print("%s: peaks %s" % (what, ", ".join("%s %d" % (SPEAKERS[c], max(-lo, hi)) for c, (lo, hi) in
                                               enumerate(levels))))


def main():
    with tempfile.TemporaryDirectory(prefix="zorvex_sound_capture_") as top:
        ride = ["--frames=%d" % RIDE_FRAMES, "--pad-script=" + os.path.join(HOST, "FirstRide.pad")]
        captures = [os.path.join(top, "ride%d.wav" % i) for i in (1, 2)]
        kinds = os.path.join(top, "kinds.wav")
        runs = [run(ride + ["--sound-capture=" + captures[0]], os.path.join(top, "user1")),
                run(ride + ["--sound-capture=" + captures[1]], os.path.join(top, "user2"), one_core=True),
                run(["--players=4", "--mission=TourKinds", "--frames=%d" % KINDS_FRAMES,
                     "--pad-script=" + os.path.join(HOST, "TourKinds.pad"), "--sound-capture=" + kinds],
                    os.path.join(top, "user3"))]
        done = [finish(process, what) for process, what in
                zip(runs, ["first ride", "first ride on one core", "four players' kinds run"])]
        if not all(done):
            return True

        first, second = (open(path, "rb").read() for path in captures)
        if first != second:
            differ = next((i for i, (a, b) in enumerate(zip(first, second)) if a != b), min(len(first), len(second)))
            check(False, "the two captures of the first ride differ (%d and %d bytes, first at byte %d)" %
                  (len(first), len(second), differ))
        else:
            print("first ride: the two captures are the same %d bytes" % len(first))

        own = own_read(captures[0])
        check(own is not None, "the capture is no RIFF WAV with a format and a data chunk")
        if own is None:
            return True
        tag, channels, rate, bits, data = own
        check((tag, channels, rate, bits) == (0xFFFE, CHANNELS, RATE, 16),
              "the capture's format is %s, not the extensible 16-bit six channels at 48 kHz" %
              str((tag, channels, rate, bits)))
        frames = len(data) // (2 * channels)
        # The frames of the run's time on the virtual clock: 2400 frames of 1/60 s.
        print("first ride: %d frames, %.3f s" % (frames, frames / rate))
        check(abs(frames - RIDE_FRAMES * RATE // 60) <= 2 * RATE,
              "the capture holds %d frames, far from the run's %d" % (frames, RIDE_FRAMES * RATE // 60))
        values = samples_of(data)
        full_scale(values, "first ride")
        gaps = music_gaps(values)
        start, end = stretch_around(values, MUSIC_FROM)
        print("first ride: the menu music sounds unbroken on the centre speaker from %.3f s to %.3f s (%.3f s)" %
              (start, end, end - start))
        check(not gaps, "the menu music breaks off %d times between %.1f s and %.1f s, first at %s" %
              (len(gaps), MUSIC_FROM, MUSIC_TO, ", ".join("%.3f s" % t for t in gaps[:5])))

        kind = own_read(kinds)
        check(kind is not None, "the kinds run's capture is no RIFF WAV")
        if kind is not None:
            full_scale(samples_of(kind[4]), "four players' kinds run")

        peer = peer_read(captures[0])
        if peer is None:
            print("no independent reader (Python's wave takes no extensible format here, and sox is not installed)")
            return False
        reader, peer_channels, peer_rate, peer_frames, peer_data, peer_peaks = peer
        check((peer_channels, peer_rate, peer_frames) == (channels, rate, frames),
              "%s reads %s channels, %s Hz, %s frames; the file says %d, %d, %d" %
              (reader, peer_channels, peer_rate, peer_frames, channels, rate, frames))
        check(peer_data == data, "%s reads other samples than the file's own (%d and %d bytes)" %
              (reader, len(peer_data), len(data)))
        ours = peaks(values, channels)
        theirs = peer_peaks if peer_peaks is not None else peaks(samples_of(peer_data), peer_channels)
        check(theirs == ours, "%s gives the peaks %s; the file's own samples %s" % (reader, theirs, ours))
        print("peer check: %s agrees on %d channels, %d Hz, %d frames, the samples and the peaks" %
              (reader, channels, rate, frames))
        return True


peer_checked = main()
if failures:
    print("sound capture outcomes: %d failure(s)" % len(failures))
    for failure in failures:
        print(" - " + failure)
    sys.exit(1)
if not peer_checked:
    print("sound capture outcomes: skipped the peer check (install sox: tools/bootstrap.sh)")
    sys.exit(77)
print("sound capture outcomes: all good")
