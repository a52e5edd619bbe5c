#!/usr/bin/env python3
"""The game program as a user meets it: each bad start-up input gives its one
line and its exit code, the demo content starts and ends with 0 and sets up
its sound in order, --help lists the options, and an archive packed with an
XML and then a binary header into one folder mounts in either form.

Runs the built programs as child processes, each on its own copy of the demo
content in a temporary folder:

  startup_outcomes.py ZORVEX ZORVEX_PACK SOURCE_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

ZORVEX, PACK, SOURCE = sys.argv[1:4]
DEMO = os.path.join(SOURCE, "Content")
# A child that does not end is a fault of its own; no case comes near this.
TIMEOUT_SECONDS = 60

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def run(arguments, environment=None):
    env = dict(os.environ)
    env.pop("ZORVEX_CONTENT", None)
    # A value of None takes the variable away.
    for name, value in (environment or {}).items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    done = subprocess.run([ZORVEX] + arguments, capture_output=True, text=True, env=env,
                          timeout=TIMEOUT_SECONDS, errors="replace")
    return done.returncode, done.stdout, done.stderr


def copy_demo(folder):
    shutil.copytree(DEMO, folder)
    return folder


def put(folder, relative, data):
    path = os.path.join(folder, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


# Makers of a case's content folder: each gets a fresh path and returns the
# folder to name with --content=, or None to name none.
def demo_with(change):
    def make(folder):
        copy_demo(folder)
        change(folder)
        return folder
    return make


def nothing_there(folder):
    return folder


def empty_folder(folder):
    os.makedirs(folder)
    return folder


def plain_file(folder):
    open(folder, "wb").close()
    return folder


def unnamed(folder):
    return None


def cut_data_file(folder):
    with open(os.path.join(folder, "archive.dat"), "r+b") as data:
        data.truncate(1000)


# Bytes that are no XML: no '<' anywhere.
NOT_XML = bytes((7 * i + 1) % 256 for i in range(300)).replace(b"<", b"?")

# (name, maker of the content folder, further arguments, environment, exit
# code, the text of the one failure line or None for none, a text the log
# holds besides or None).
CASES = [
    ("demo content", copy_demo, [], {}, 0, None, "Shutdown: done"),
    ("demo fonts", copy_demo, [], {}, 0, None, "Start-up: font register 2: Fonts\\Font32_ROC (with kerning)"),
    ("fonts without the archive", copy_demo, ["-noarchive"], {}, 0, None,
     "Start-up: button atlas gui/xbox_buttons loaded"),
    ("missing folder", nothing_there, [], {}, 3, "' (given by --content=) does not exist;", None),
    ("missing variable folder", unnamed, [], {"ZORVEX_CONTENT": "/nonexistent/zorvex"}, 3,
     "the content folder '/nonexistent/zorvex' (named by ZORVEX_CONTENT) does not exist;", None),
    ("empty folder", empty_folder, [], {}, 3, "' (given by --content=) is empty;", None),
    ("empty folder without the archive", empty_folder, ["-noarchive"], {}, 3, "is empty;", None),
    ("folder that is a file", plain_file, [], {}, 3, "is a file, not a folder;", None),
    ("content option without a folder", unnamed, ["--content="], {}, 2, "--content= needs a folder", None),
    # Settings are the game's own warning: the defaults stay and start-up goes on.
    ("broken settings", demo_with(lambda f: put(f, "Settings/Settings.xml", NOT_XML)), ["-noarchive"], {}, 0, None,
     "No XML element found: not an XML document"),
    ("broken archive header", demo_with(lambda f: put(f, "archive.xml", NOT_XML)), [], {}, 4,
     "'archive.xml' is not a readable archive header", None),
    ("missing archive header", demo_with(lambda f: os.remove(os.path.join(f, "archive.xml"))), [], {}, 4,
     "no archive header 'archive.xml' in the content folder", None),
    ("incomplete archive", demo_with(lambda f: put(f, "archive.dat", b"iMp0\0\0\0\0")), [], {}, 4,
     "the archive 'archive.xml' cannot be used (Incomplete archive '/archive.dat' - you must rebuild it)", None),
    ("archive data cut short", demo_with(cut_data_file), [], {}, 4,
     "of the archive 'archive.xml' lie outside its data file '/archive.dat'", None),
    ("missing script", copy_demo, ["-script", "scripts/none.lua"], {}, 5,
     "the start-up script 'scripts/none.lua' cannot be read from the archive or the content folder", None),
    ("script syntax error", demo_with(lambda f: put(f, "scripts/bad.lua", b"x = = 1\n")),
     ["-noarchive", "-script", "scripts/bad.lua"], {}, 5,
     "the start-up script 'scripts/bad.lua' failed: scripts/bad.lua:1:", None),
    ("script runtime error", demo_with(lambda f: put(f, "scripts/bad.lua", b'error("boom")\n')),
     ["-noarchive", "-script", "scripts/bad.lua"], {}, 5,
     "the start-up script 'scripts/bad.lua' failed: scripts/bad.lua:1: boom", None),
    ("ignored options", copy_demo, ["-NoArchiv", "-script"], {}, 0, None,
     "Command line: -script needs a script name after it; ignored"),
    ("window scale out of range", unnamed, ["--scale=9"], {}, 2, "--scale= needs a whole number from 1 to 8", None),
    ("window scale not a number", unnamed, ["--scale=2x"], {}, 2, "--scale= needs a whole number from 1 to 8", None),
    # The window is never required: without a display the game runs headless.
    ("window without a display", copy_demo, ["--window"],
     {"DISPLAY": None, "WAYLAND_DISPLAY": None, "SDL_VIDEODRIVER": "x11", "SDL_AUDIODRIVER": "dummy"}, 0, None,
     "Window: no display ("),
]


def startup_cases(top):
    for index, (name, make, arguments, environment, code, line, also) in enumerate(CASES):
        folder = make(os.path.join(top, "case%d" % index))
        host = ["--content=" + folder] if folder is not None else []
        status, _, log = run(host + arguments, environment)
        lines = [text for text in log.splitlines() if text.startswith("zorvex: ")]
        check(status == code, "%s: exit code %d, expected %d\n%s" % (name, status, code, log))
        if line is None:
            check(lines == [], "%s: failure lines %s" % (name, lines))
        else:
            check(len(lines) == 1 and line in lines[0], "%s: expected one line with %r, got %s" % (name, line, lines))
        if also is not None:
            check(also in log, "%s: the log lacks %r\n%s" % (name, also, log))


# The sound start-up of the demo content, then the trick table, in this order.
SOUND_STEPS = [
    "banks 0 and 22 loaded, one-shot voices 15 (world) and 9 (listener)",
    "Start-up: running scripts/soundlook.lua",
    "soundlook: 8 samples named",
    "Start-up: cue database made, 15 cues from Settings/Sound.xml",
    "Start-up: running scripts/soundsetup.lua",
    "soundsetup: cue slots filled",
    "Start-up: trick table made, read from Settings/Tricks.xml",
]


def sound_startup(top):
    status, _, log = run(["--content=" + copy_demo(os.path.join(top, "sound"))])
    check(status == 0, "sound start-up: exit code %d" % status)
    at = [log.find(step) for step in SOUND_STEPS]
    check(-1 not in at and at == sorted(at), "sound start-up: steps missing or out of order %s\n%s" % (at, log))
    check("Couldn't find" not in log, "sound start-up: the demo cues or tricks lack keys\n%s" % log)


def help_text():
    status, out, log = run(["--help", "--content=/nonexistent"])
    check(status == 0, "--help: exit code %d" % status)
    for option in ("--content=FOLDER", "--archive=HEADER", "--window", "--scale=N", "--window-capture=FILE",
                   "-script NAME", "-noarchive", "-host teststation", "Exit codes:"):
        check(option in out, "--help lacks %s" % option)
    check("Start-up:" not in log, "--help started the game")


def pack(arguments):
    done = subprocess.run([PACK] + arguments, capture_output=True, text=True, timeout=TIMEOUT_SECONDS)
    return done.returncode, done.stderr


def both_header_forms(top):
    # What make_content.py packs: every folder of the demo but the sections.
    stage = os.path.join(top, "stage")
    for entry in ("Settings", "Strings", "scripts"):
        shutil.copytree(os.path.join(DEMO, entry), os.path.join(stage, entry))
    content = copy_demo(os.path.join(top, "packed"))
    for name in ("archive.xml", "archive.dat"):
        os.remove(os.path.join(content, name))

    check(pack([stage, os.path.join(content, "archive.xml")])[0] == 0, "packing archive.xml failed")
    check(pack([stage, os.path.join(content, "archive.bin")])[0] == 0, "packing archive.bin failed")
    status, error = pack(["--data", "archive.dat", stage, os.path.join(content, "other.bin")])
    check(status == 1 and "belongs to the archive header archive.xml" in error,
          "packing over archive.xml's data file: %d %s" % (status, error))

    for header, arguments in (("archive.xml", []), ("archive.bin", ["--archive=archive.bin"])):
        status, _, log = run(["--content=" + content] + arguments)
        check(status == 0, "%s: exit code %d\n%s" % (header, status, log))
        check("archive header %s mounted as ARCHIVE" % header in log, "%s is not mounted\n%s" % (header, log))
        check("start-up script running" in log, "%s: the start-up script did not run\n%s" % (header, log))


def animation_startup(top):
    # The animation steps of the start-up run from the archive and name what
    # they made.
    status, _, log = run(["--content=" + copy_demo(os.path.join(top, "animation"))])
    check(status == 0, "animation start-up: exit code %d" % status)
    for slot, name in enumerate(["atv_low", "atv_vec", "hotchick", "pedestrian", "voviv"]):
        line = "Start-up: skeleton %d \\Characters\\Skeletons\\%s.skel (42 bones)" % (slot, name)
        check(line in log, "the log lacks %r\n%s" % (line, log))
    for text in ("Start-up: shared skeleton poses ready (20 list nodes)",
                 "Start-up: animation controller list made (40 nodes)",
                 "Finished loading from '/Settings/AnimTweak.xml'"):
        check(text in log, "the log lacks %r" % text)
    for step in ("InitSkeletonPoseCache", "LoadAnimationLibraries", "InitAnimControllers"):
        check(step not in log, "%s still says it is not built" % step)


def render_lists_startup(top):
    # The world renderer's lists are made in the start-up's order and their
    # steps no longer say they are not built.
    status, _, log = run(["--content=" + copy_demo(os.path.join(top, "lists"))])
    check(status == 0, "render lists start-up: exit code %d" % status)
    lines = ["Start-up: caster list made (32 projectors, 64 models)",
             "Start-up: light list (32 lights, the renderer's light selection) and global model list (750 instances)",
             "Start-up: impostor list made (100 impostors)",
             "Start-up: mirror list made (200 mirrors)"]
    at = [log.find(line) for line in lines]
    check(-1 not in at and at == sorted(at), "render lists start-up: lines missing or out of order %s\n%s" % (at, log))
    for step in ("CreateRenderLists (LightList", "CreateRenderLists (ImpostorList)", "CreateRenderLists (MirrorList)",
                 "CasterList)", "TexAnimManager)"):
        check(step not in log, "%s still says it is not built" % step)
    for text in ("Start-up: texture animation manager made (64 animations)",
                 "Start-up: point-file hooks installed"):
        check(text in log, "the log lacks %r" % text)


# The demo start-up script loads the demo level, from the archive and from
# loose files, and the shutdown lets it go; nothing on the way fails.
DEMO_LEVEL_STEPS = [
    "StartLoadingScreen: level world made; 2 materials, 1 smasher and 0 physical definitions",
    "World file '/Levels\\Demo/World/Demo.row' loaded: 6 leaves of 6 meshes, 1 textures, 3 light records, 0 boxes, "
    "0 objects",
    "Demo level: fog, sun, heat haze, a halo and the box01 smasher",
    "LoadSkyDome: sky dome sky_dome.rom made",
    "LoadSkyDomeClouds: cloud layer sky_clouds.rom added",
    "LevelSetup: smasher box01 placed at (5.0000000, -7.9700003, 5.0000000)",
    "LevelSetup: Levels\\Demo loaded: 0 world objects, 0 instances placed, 0 halos, collision skin of 4 triangles, "
    "2 camera boxes",
    "UnloadLevel: 1 level objects deleted, level resources released",
]


def demo_level(top):
    for name, arguments in (("archive", []), ("loose files", ["-noarchive"])):
        status, _, log = run(["--content=" + copy_demo(os.path.join(top, "level " + name))] + arguments)
        check(status == 0, "demo level (%s): exit code %d" % (name, status))
        at = [log.find(step) for step in DEMO_LEVEL_STEPS]
        check(-1 not in at and at == sorted(at), "demo level (%s): steps missing or out of order %s\n%s" % (name, at, log))
        loading = log[log.find("start-up script running"):log.find("Start-up: done")]
        check("World geometry (WorldGeometry)" not in log, "demo level (%s): no world geometry\n%s" % (name, log))
        for fault in ("ERROR", "Couldn't", "Failed", "failed", "refused", "cannot"):
            check(fault not in loading, "demo level (%s): %r while loading\n%s" % (name, fault, loading))


def main():
    top = tempfile.mkdtemp(prefix="zorvex-startup-")
    try:
        startup_cases(top)
        sound_startup(top)
        help_text()
        both_header_forms(top)
        animation_startup(top)
        render_lists_startup(top)
        demo_level(top)
    finally:
        shutil.rmtree(top)
    for failure in failures:
        print("FAILED:", failure)
    print("startup outcomes: %d start-up cases, the sound and animation start-up, the demo level, --help and both "
          "header forms checked; "
          "%d failures"
          % (len(CASES), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
