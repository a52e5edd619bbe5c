"""What the tour-style outcome scripts share: a run's environment, the log's
error marks and order, the state-hash record and the frames.

Each script keeps its own list of failures; these take its `check`."""

import os
import subprocess

import ride_frames

# The log's own marks of a failure: the host's refusals, the serialiser's
# and Lua's error reports, a failed load, the sanitizers.
ERROR_MARKS = ("zorvex: ", "ERROR: ", "ERRORS OCCURRED", "ERROR OCCURRED", "Lua: unprotected error",
               "Incorrect arguments to lua function", "Warning! Trying to access undeclared", "Failed to load",
               "load failed", "runtime error:", "AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer")


def environment(user_data):
    """The caller's environment without the game's own settings, with the
    user data under the run's own folder."""
    env = dict(os.environ)
    for name in ("ZORVEX_CONTENT", "ZORVEX_LANGUAGE", "ZORVEX_VIDEO_STANDARD", "ZORVEX_VIDEO_FLAGS", "ZORVEX_LOG",
                 "ZORVEX_USER_DATA", "DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    env["XDG_DATA_HOME"] = user_data
    return env


def error_lines(log, marks=ERROR_MARKS):
    return [line for line in log.splitlines() if any(mark in line for mark in marks)]


def in_order(log, texts):
    """The first text the log lacks after the ones before it, or None."""
    at = 0
    for text in texts:
        found = log.find(text, at)
        if found < 0:
            return text
        at = found + len(text)
    return None


def start(command, top, name, shots):
    """Starts a run with its own user data and the frames `shots` asks for;
    returns the process and {frame: screenshot path}."""
    user_data = os.path.join(top, name)
    os.makedirs(user_data)
    files = {frame: os.path.join(top, "%s_%d.tga" % (name, frame)) for frame in shots}
    command = command + ["--screenshot-at=%d,%s" % (frame, path) for frame, path in sorted(files.items())]
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                               errors="replace", env=environment(user_data))
    return process, files


def finish(check, name, process, timeout):
    """Waits for a run and checks its exit; returns its log."""
    try:
        log, _ = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        log, _ = process.communicate()
        check(False, "%s: still running after %d s" % (name, timeout))
    check(process.returncode == 0, "%s: exit code %d\n%s" % (name, process.returncode, log[-3000:]))
    return log


def check_log(check, name, log, expected):
    errors = error_lines(log)
    check(not errors, "%s: error lines: %s" % (name, errors[:5]))
    missing = in_order(log, expected)
    check(missing is None, "%s: the log lacks %r (in its order)" % (name, missing))


def state_hashes(log):
    return [line for line in log.splitlines() if line.startswith("state-hash ")]


def check_hashes(check, name, hashes, frames, record, remake):
    """The main loop's frames in order up to the end, the same as the record
    (--remake writes the record instead)."""
    numbers = [int(line.split()[1]) for line in hashes]
    check(numbers[-1:] >= [frames] and numbers == sorted(set(numbers)),
          "%s: the state-hash lines are not the frames to %d in order" % (name, frames))
    if remake:
        os.makedirs(os.path.dirname(record), exist_ok=True)
        with open(record, "w", encoding="ascii") as out:
            out.write("\n".join(hashes) + "\n")
    elif not os.path.exists(record):
        check(False, "%s: no record %s (--remake writes it)" % (name, record))
    else:
        with open(record, encoding="ascii") as kept:
            wanted = kept.read().splitlines()
        differ = next((i for i, (a, b) in enumerate(zip(hashes, wanted)) if a != b), None)
        check(hashes == wanted, "%s: the state hashes differ from the record, first at %s" %
              (name, wanted[differ] if differ is not None else "the line count"))


def check_frames(check, name, shots, files, golden, remake, source):
    """Each shot against its golden frame; `golden` is a path pattern taking
    the frame's name."""
    for frame, frame_name in sorted(shots.items()):
        if os.path.exists(files[frame]):
            ride_frames.compare_frame(check, golden % frame_name, files[frame], frame, frame_name, remake, source)
        else:
            check(False, "%s: no screenshot of frame %d" % (name, frame))
