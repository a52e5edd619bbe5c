#!/usr/bin/env python3
"""The game in a window as a user meets it, on a private X display: it opens
the window at the scale asked, shows the loading image, and the window's
picture, read back at the end, equals the device's front buffer through the
gamma ramp pixel for pixel; its sound plays through SDL's dummy audio driver,
and without an audio device the game runs silent with one line; the keyboard
plays the pad in port 0 by the content's table, and without the table the
game runs on without it. Holding only the throttle, a window's ride (paced to
real time) gives the state hashes of the same ride headless.

Run through tools/with_xvfb.sh; skips (exit code 77) when that could not
start a display:

  window_outcomes.py ZORVEX SOURCE_DIR
"""
import ctypes
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

# A slower build (the coverage tree) stretches every run's time limit.
TIMEOUT_SCALE = float(os.environ.get("ZORVEX_TIMEOUT_SCALE", "1"))

ZORVEX, SOURCE = sys.argv[1:3]
DEMO = os.path.join(SOURCE, "Content")
TIMEOUT_SECONDS = 60 * TIMEOUT_SCALE
# The whole first ride, in the sanitizer build too.
RIDE_TIMEOUT_SECONDS = 900 * TIMEOUT_SCALE
SKIPPED = 77

failures = []
# The runs' save drive: a folder of this test's, never the user's own (a
# profile left there would change the menus' path).
USER_DATA = None


def game_env(audio_driver):
    env = dict(os.environ)
    env.pop("ZORVEX_CONTENT", None)
    env.pop("ZORVEX_USER_DATA", None)
    env["XDG_DATA_HOME"] = USER_DATA
    env["SDL_AUDIODRIVER"] = audio_driver
    return env


def check(condition, what):
    if not condition:
        failures.append(what)


def run(arguments, audio_driver="dummy", menus=False, timeout=TIMEOUT_SECONDS):
    # A few in-game frames on the virtual clock, then the game is left.
    if not any(word.startswith("--frames=") for word in arguments):
        arguments = arguments + ["--frames=3"]
    # Straight into the demo mission, past the boot and the menus.
    if not menus:
        arguments = arguments + ["--skip-menus"]
    env = game_env(audio_driver)
    done = subprocess.run([ZORVEX] + arguments, capture_output=True, text=True, env=env,
                          timeout=timeout, errors="replace")
    return done.returncode, done.stderr


def targa_bytes(path):
    with open(path, "rb") as f:
        data = f.read()
    width, height = struct.unpack("<HH", data[12:16])
    return width, height, data[18 + data[0]:18 + data[0] + width * height * 4]


def first_ride(top):
    """The first ride in a window from the boot, through the menu, the ride and
    the pause menu back to the main menu: the window's last picture equals
    the front buffer of the same frame."""
    frames = 2400
    capture = os.path.join(top, "ride_window.tga")
    shot = os.path.join(top, "ride_front.tga")
    status, log = run(["--content=" + DEMO, "--window-capture=" + capture, "--frames=%d" % frames,
                       "--pad-script=" + os.path.join(DEMO, "Host", "FirstRide.pad"),
                       "--screenshot-at=%d,%s" % (frames, shot)], menus=True, timeout=RIDE_TIMEOUT_SECONDS)
    check(status == 0, "first ride: exit code %d\n%s" % (status, log))
    for step in ("In-game: entered", "Rider: player 0 bails", "Front end: entered (reason 3) at ID_MISSIONSELECT_STATE",
                 "it equals the front buffer through the gamma ramp", "Shutdown: done"):
        check(step in log, "first ride: the log lacks %r\n%s" % (step, log))
    if os.path.exists(capture) and os.path.exists(shot):
        window, front = targa_bytes(capture), targa_bytes(shot)
        # Alpha aside: the front buffer's is the device's, the window's opaque.
        same = window[:2] == front[:2] and all(window[2][i:i + 3] == front[2][i:i + 3]
                                               for i in range(0, len(front[2]), 4))
        check(same, "first ride: the window's picture is not the front buffer's")
    else:
        failures.append("first ride: no capture or screenshot written\n%s" % log)


def same_ride(top):
    """The throttle held: the window steps the same fixed frames as a headless
    run, paced to real time, so the state hashes are the same frame by frame."""
    frames = 600
    pad = "--pad-script=" + os.path.join(DEMO, "Host", "ThrottleRide.pad")
    common = ["--content=" + DEMO, "--frames=%d" % frames, "--state-hash", pad]
    env = game_env("dummy")
    env.pop("DISPLAY", None)
    headless = subprocess.run([ZORVEX, "--skip-menus"] + common, capture_output=True, text=True, env=env,
                              timeout=RIDE_TIMEOUT_SECONDS, errors="replace")
    began = time.monotonic()
    status, log = run(["--window"] + common, timeout=RIDE_TIMEOUT_SECONDS)
    seconds = time.monotonic() - began
    hashes = lambda text: [line for line in text.splitlines() if line.startswith("state-hash ")]
    check(headless.returncode == 0 and status == 0, "same ride: exit codes %d and %d\n%s" %
          (headless.returncode, status, log[-3000:]))
    check("paced to real time in the window" in log, "same ride: the window's clock is not paced\n%s" % log[-3000:])
    a, b = hashes(headless.stderr), hashes(log)
    differ = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), None)
    check(len(a) == frames and a == b, "same ride: %d and %d hash lines, first differing at %s" %
          (len(a), len(b), a[differ] if differ is not None else "the count"))
    # 600 frames of a 50 or 60 Hz display take at least 10 s of real time.
    check(seconds >= 9.5, "same ride: the window ran 600 frames in %.1f s, not at a real-time pace" % seconds)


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


# The window manager's close button, as a client asks for it: the
# WM_DELETE_WINDOW message sent to the window of the title (Xlib through
# ctypes; Xvfb runs no window manager).
try:
    X = ctypes.cdll.LoadLibrary("libX11.so.6")
except OSError:
    X = None
if X is not None:
    X.XOpenDisplay.restype = ctypes.c_void_p
    X.XOpenDisplay.argtypes = [ctypes.c_char_p]
    X.XDefaultRootWindow.restype = ctypes.c_ulong
    X.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    X.XInternAtom.restype = ctypes.c_ulong
    X.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    X.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                             ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)), ctypes.POINTER(ctypes.c_uint)]
    X.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
    X.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    X.XFlush.argtypes = [ctypes.c_void_p]
    X.XFree.argtypes = [ctypes.c_void_p]
    X.XCloseDisplay.argtypes = [ctypes.c_void_p]


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class Event(ctypes.Union):
    _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]


def find(display, window, title):
    name = ctypes.c_char_p()
    if X.XFetchName(display, window, ctypes.byref(name)) and name.value == title:
        return window
    root, parent = ctypes.c_ulong(), ctypes.c_ulong()
    children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    if not X.XQueryTree(display, window, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children),
                        ctypes.byref(count)):
        return None
    found = None
    for i in range(count.value):
        found = found or find(display, children[i], title)
    if children:
        X.XFree(children)
    return found


def close_window(title):
    if X is None:
        return False
    display = X.XOpenDisplay(None)
    window = find(display, X.XDefaultRootWindow(display), title)
    if window is None:
        X.XCloseDisplay(display)
        return False
    event = Event()
    event.client.type = 33  # ClientMessage
    event.client.window = window
    event.client.message_type = X.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.client.format = 32
    event.client.l[0] = X.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    X.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    X.XFlush(display)
    X.XCloseDisplay(display)
    return True

def closed_window(top):
    # Closing the window leaves the game: the in-game state exits, the level
    # is unloaded and the program ends with 0.
    content = os.path.join(top, "closed")
    shutil.copytree(DEMO, content)
    log_path = os.path.join(top, "closed.log")
    env = game_env("dummy")
    with open(log_path, "w") as log:
        child = subprocess.Popen([ZORVEX, "--content=" + content, "--window", "--skip-menus"], stdout=log, stderr=log, env=env)
    deadline = time.time() + TIMEOUT_SECONDS
    while time.time() < deadline and child.poll() is None:
        time.sleep(0.2)
        with open(log_path, errors="replace") as f:
            if "In-game: entered" in f.read():
                break
    closed = child.poll() is None and close_window(b"Zorvex Rampage")
    try:
        status = child.wait(timeout=TIMEOUT_SECONDS)
    except subprocess.TimeoutExpired:
        child.kill()
        status = child.wait()
    with open(log_path, errors="replace") as f:
        text = f.read()
    check(closed, "closed: no window to close\n%s" % text)
    check(status == 0, "closed: exit code %d\n%s" % (status, text))
    steps = ["In-game: entered", "Window: closed; the game shuts down", "In-game: leaving", "In-game: left",
             "Shutdown: done"]
    at = [text.find(step) for step in steps]
    check(-1 not in at and at == sorted(at), "closed: steps missing or out of order %s\n%s" % (at, text))


def start_and_wait(arguments, log_path, text):
    # Starts the game in a window and waits until its log holds text.
    env = game_env("dummy")
    with open(log_path, "w") as log:
        child = subprocess.Popen([ZORVEX] + arguments, stdout=log, stderr=log, env=env)
    deadline = time.time() + TIMEOUT_SECONDS
    while time.time() < deadline and child.poll() is None:
        time.sleep(0.2)
        with open(log_path, errors="replace") as f:
            if text in f.read():
                break
    return child


def finish_child(child, log_path):
    try:
        status = child.wait(timeout=TIMEOUT_SECONDS)
    except subprocess.TimeoutExpired:
        child.kill()
        status = child.wait()
    with open(log_path, errors="replace") as f:
        return status, f.read()


def interrupted(top):
    # Ctrl-C (and SIGTERM) end a windowed run through its usual shutdown: the
    # sound capture is written whole and the exit code is 128 + the signal.
    for name, number, code in (("interrupt", 2, 130), ("terminate", 15, 143)):
        wav = os.path.join(top, "%s.wav" % name)
        log_path = os.path.join(top, "%s.log" % name)
        child = start_and_wait(["--content=" + DEMO, "--window", "--skip-menus", "--sound-capture=" + wav], log_path,
                               "In-game: entered")
        if child.poll() is None:
            child.send_signal(number)
        status, text = finish_child(child, log_path)
        check(status == code, "%s: exit code %d, expected %d\n%s" % (name, status, code, text))
        steps = ["In-game: entered", "Host: ", "In-game: leaving", "In-game: left", "Shutdown: done"]
        at = [text.find(step, text.find("In-game: entered")) for step in steps]
        check(-1 not in at and at == sorted(at), "%s: steps missing or out of order %s\n%s" % (name, at, text))
        data = open(wav, "rb").read() if os.path.exists(wav) else b""
        whole = data[:4] == b"RIFF" and int.from_bytes(data[4:8], "little") + 8 == len(data) and len(data) > 1000
        check(whole, "%s: the sound capture is not written whole (%d bytes)" % (name, len(data)))


def mission_back_to_menus(top):
    # In a window a mission that cannot be read goes back to the menus, with
    # its one line, and the game goes on there.
    log_path = os.path.join(top, "mission.log")
    child = start_and_wait(["--content=" + DEMO, "--window", "--mission=Nope"], log_path, "Front end: entered")
    time.sleep(1.0)
    alive = child.poll() is None
    if alive:
        child.send_signal(2)
    status, text = finish_child(child, log_path)
    check(alive, "mission: the game did not go on in the menus\n%s" % text)
    line = "Mission: Levels/Demo/Scripts/Nope.luc: cannot read Levels/Demo/Scripts/Nope.luc"
    check(text.count(line) == 1 and "; the game goes back to the menus" in text,
          "mission: no one line for the mission\n%s" % text)
    check("zorvex: " not in text and status == 130, "mission: a failure line or exit code %d\n%s" % (status, text))


def main():
    reason = os.environ.get("ZORVEX_NO_DISPLAY")
    if reason or not os.environ.get("DISPLAY"):
        print("window outcomes skipped: no display (%s)" % (reason or "DISPLAY is not set"))
        return SKIPPED
    global USER_DATA
    top = tempfile.mkdtemp(prefix="zorvex-window-")
    USER_DATA = os.path.join(top, "user")
    os.mkdir(USER_DATA)
    try:
        windowed(top)
        same_ride(top)
        closed_window(top)
        interrupted(top)
        mission_back_to_menus(top)
        first_ride(top)
    finally:
        shutil.rmtree(top)
    for failure in failures:
        print("FAILED:", failure)
    print("window outcomes: two scales, the same ride as headless, a silent start, a closed window, the stop signals, "
          "a mission that cannot run and the first ride checked; %d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
