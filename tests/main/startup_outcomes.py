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

# A slower build (the coverage tree) stretches every run's time limit.
TIMEOUT_SCALE = float(os.environ.get("ZORVEX_TIMEOUT_SCALE", "1"))

ZORVEX, PACK, SOURCE = sys.argv[1:4]
DEMO = os.path.join(SOURCE, "Content")
# A child that does not end is a fault of its own; no case comes near this.
TIMEOUT_SECONDS = 60 * TIMEOUT_SCALE
# The user data folder of every run (made and removed by main).
USER_DATA = None

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


# The game runs the in-game state until it is left: each case runs a few
# frames on the virtual clock unless it names its own count, and enters the
# demo mission at once, past the boot and the menus, unless it asks for the
# front end (MENUS).
CASE_FRAMES = "--frames=2"
SKIP_MENUS = "--skip-menus"
MENUS = "menus"


def run(arguments, environment=None, timeout=TIMEOUT_SECONDS):
    if not any(word.startswith("--frames=") for word in arguments):
        arguments = arguments + [CASE_FRAMES]
    if MENUS in arguments:
        arguments = [word for word in arguments if word != MENUS]
    elif SKIP_MENUS not in arguments:
        arguments = arguments + [SKIP_MENUS]
    env = dict(os.environ)
    for name in ("ZORVEX_CONTENT", "ZORVEX_LANGUAGE", "ZORVEX_VIDEO_STANDARD", "ZORVEX_VIDEO_FLAGS"):
        env.pop(name, None)
    # The cases read the start-up's trace too; the default log's own case
    # takes the variable away.
    env["ZORVEX_LOG"] = "debug"
    # The save drive of the runs (the demo level writes GameData1.gpd) is a
    # folder of this test's, never the user's own.
    env.pop("ZORVEX_USER_DATA", None)
    env["XDG_DATA_HOME"] = USER_DATA
    # A value of None takes the variable away.
    for name, value in (environment or {}).items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    done = subprocess.run([ZORVEX] + arguments, capture_output=True, text=True, env=env,
                          timeout=timeout, errors="replace")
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


def cut_file(relative, keep):
    def change(folder):
        with open(os.path.join(folder, relative), "r+b") as data:
            data.truncate(keep)
    return change


# A data file that starts with bytes no archive has, control characters among them.
GARBLED_DATA = bytes([7, 27, 0x9B, ord("Z")]) + bytes(60)
LONG_FOLDER = "/tmp/" + "d" * 10000

# Mission scripts of the cases below, as loose files.
MISSIONS = "Levels/Demo/Scripts/"
HANG_OBJECT = (b'function InitHang() end\n'
               b'function CreateHang(me)\n'
               b'  return coroutine.create(function(me)\n'
               b'    print("Hang: spinning")\n'
               b'    while true do end\n'
               b'  end)\n'
               b'end\n')


def mission(name, text, more=()):
    def change(folder):
        put(folder, MISSIONS + name, text)
        for relative, data in more:
            put(folder, relative, data)
    return demo_with(change)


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
     "'archive.xml' is not a readable archive header", None, "see the report above"),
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
    # Left to choose, the window says there is no display instead of opening
    # one nobody sees.
    ("window with no display named", copy_demo, ["--window"],
     {"DISPLAY": None, "WAYLAND_DISPLAY": None, "SDL_VIDEODRIVER": None, "SDL_AUDIODRIVER": "dummy"}, 0, None,
     "Window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); the game runs without a window", "Window: 640"),
    # A window capture with no window to read is a failure at the end.
    ("window capture without a display", copy_demo,
     ["--window-capture=" + os.path.join(tempfile.gettempdir(), "zorvex-no-display.tga")],
     {"DISPLAY": None, "WAYLAND_DISPLAY": None, "SDL_VIDEODRIVER": None, "SDL_AUDIODRIVER": "dummy"}, 6,
     "zorvex-no-display.tga' is not written: there is no window", "Shutdown: done"),
    # Host options are refused, naming the nearest one; the game's own
    # single-dash words still go to the game.
    ("mistyped host option", copy_demo, ["--widow"], {}, 2,
     "unknown option '--widow'; the nearest host option is --window", None),
    ("host option value after a space", copy_demo, ["--content", "Content"], {}, 2,
     "unknown option '--content'; the nearest host option is --content=FOLDER", None),
    ("unknown log level", copy_demo, ["--log=loud"], {}, 2, "--log= needs a level, normal or debug", None),
    ("unknown log level in the environment", copy_demo, [], {"ZORVEX_LOG": "loud"}, 2,
     "ZORVEX_LOG='loud' is no log level", None),
    ("test station without a host name", copy_demo, ["-host", "teststation"], {}, 0, None,
     "needs a host name after it; the console is a test station all the same"),
    # A long folder name is said whole, with the advice after it.
    ("long content folder", unnamed, ["--content=" + LONG_FOLDER], {}, 3,
     LONG_FOLDER + "' (given by --content=) is too long a name (10005 bytes; at most 4095); name a content "
     "folder with --content=FOLDER", None),
    ("long sound capture", copy_demo, ["--sound-capture=/tmp/" + "c" * 5000], {}, 2,
     "--sound-capture= names a file of 5005 bytes; at most 4095 fit", None),
    ("sound capture in a missing folder", copy_demo, ["--sound-capture=/nonexistent/zorvex/mix.wav"], {}, 2,
     "--sound-capture='/nonexistent/zorvex/mix.wav' cannot be written (its folder does not exist)", None),
    ("window capture that is a folder", copy_demo, ["--window-capture=/tmp"], {}, 2,
     "--window-capture='/tmp' cannot be written (it is a folder, or may not be written)", None),
    # Environment values the program does not know are warnings that say
    # what stands instead.
    ("unknown environment values", copy_demo, [],
     {"ZORVEX_LANGUAGE": "klingon", "ZORVEX_VIDEO_STANDARD": "PALL", "ZORVEX_VIDEO_FLAGS": "widescreen,3d"}, 0, None,
     "Start-up: warning: ZORVEX_LANGUAGE='klingon' is none of english"),
    ("environment in use", copy_demo, [], {"ZORVEX_LANGUAGE": "german", "ZORVEX_VIDEO_STANDARD": "PAL-I"}, 0, None,
     "Start-up: environment ZORVEX_VIDEO_STANDARD='PAL-I', ZORVEX_LANGUAGE='german', ZORVEX_LOG='debug'"),
    # A part that fails to load is not followed by a line that says it loaded.
    ("cut sound bank", demo_with(cut_file("Sound/GENERIC/GENERIC.xwb", 100)), ["-noarchive"], {}, 0, None,
     "GameSoundSystem: bank 0 NOT loaded, bank 22 loaded", "banks 0 and 22 loaded"),
    ("broken trick table", demo_with(lambda f: put(f, "Settings/Tricks.xml", NOT_XML)), ["-noarchive"], {}, 0, None,
     "Start-up: trick table made, but Settings/Tricks.xml could not be read", "read from Settings/Tricks.xml"),
    ("cut font boxes", demo_with(cut_file("Fonts/Zorvex.bed", 300)), ["-noarchive"], {}, 0, None,
     "Start-up: font register 0: Fonts\\Zorvex has no glyph boxes", "Fonts\\Zorvex (with kerning)"),
    ("cut camera boxes", demo_with(cut_file("Levels/Demo/World/Demo.nin", 40)), ["-noarchive"], {}, 0, None,
     "WorldRegistry: warning: '\\Levels\\Demo\\World\\Demo.nin' is empty, cut short or damaged"),
    # The archive's failures: one line, no framed report, no bytes of the file.
    ("missing archive data file", demo_with(lambda f: os.remove(os.path.join(f, "archive.dat"))), [], {}, 4,
     "the archive 'archive.xml' cannot be used: its data file '/archive.dat' is missing;", None, "FATAL"),
    ("garbled archive data file", demo_with(lambda f: put(f, "archive.dat", GARBLED_DATA)), [], {}, 4,
     "the archive 'archive.xml' cannot be used (Bad Magic in Archive '/archive.dat': Archive(???Z) != Store(",
     None, "FATAL"),
    # Front-end states are named as --help lists them, in any case; one that
    # is none is refused with the nearest and the list.
    ("front-end state that is none", unnamed, ["--frontend-state=ID_OPTIONS_STATE"], {}, 2,
     "--frontend-state=ID_OPTIONS_STATE is no front-end state; the nearest is ID_OPTIONSELECT_STATE (one of "
     "ID_LANGUAGESELECT_STATE, ", None),
    ("front-end state without a name", unnamed, ["--frontend-state="], {}, 2,
     "--frontend-state= needs the name of a front-end state, one of ID_LANGUAGESELECT_STATE, ", None),
    ("front-end state in small letters", copy_demo, ["--frontend-state=id_mainmenu_state", MENUS], {}, 0, None,
     "Front end: entered (reason 0) at ID_MAINMENU_STATE"),
    # A mission that cannot run is one line; headless the run ends with 7.
    ("unknown mission", copy_demo, ["--mission=Nope"], {}, 7,
     "the mission cannot run: Levels/Demo/Scripts/Nope.luc: cannot read Levels/Demo/Scripts/Nope.luc", None),
    ("mission that does not compile", mission("Bad.lua", b"x = = 1\n"),
     ["-noarchive", "--mission=" + MISSIONS + "Bad.lua"], {}, 7,
     "the mission cannot run: Levels/Demo/Scripts/Bad.lua: Levels/Demo/Scripts/Bad.lua:1: unexpected symbol", None),
    # Scripts that would never return are stopped by the instruction budget,
    # whatever they catch on the way.
    ("endless mission", mission("Loop.lua", b'print("looping")\nwhile true do end\n'),
     ["-noarchive", "--mission=" + MISSIONS + "Loop.lua"], {}, 7,
     "Loop.lua:2: stopped after 100000000 instructions in one call from the game", "looping"),
    ("endless mission that catches the stop",
     mission("Loop2.lua", b"local ok = pcall(function() while true do end end)\nprint('caught', ok)\n"
                          b"while true do end\n"),
     ["-noarchive", "--mission=" + MISSIONS + "Loop2.lua"], {}, 7,
     "Loop2.lua:2: stopped after 100000000 instructions", None, "caught"),
    ("backtracking pattern",
     mission("Pattern.lua", b'print(string.find(string.rep("a", 40), string.rep("a-", 30) .. "b"))\n'),
     ["-noarchive", "--mission=" + MISSIONS + "Pattern.lua"], {}, 7,
     "Pattern.lua:1: stopped after 100000000 instructions", None),
    ("io.lines of a refused name", mission("Lines.lua", b'for line in io.lines("../x") do end\n'),
     ["-noarchive", "--mission=" + MISSIONS + "Lines.lua"], {}, 7, "Lines.lua:1: ../x: Invalid argument", None),
    # An object's coroutine that never yields is stopped; the game goes on.
    ("endless object coroutine",
     mission("Hang.lua", b'dofile("Levels/Demo/Scripts/Demo.luc")\n'
                         b'Object.CreateScriptedObject("levels/Demo/Hang", -20, -6, 20)\n'
                         b'print("Hang mission: goes on")\n',
             [("scripts/levels/Demo/Hang.luc", HANG_OBJECT)]),
     ["-noarchive", "--mission=" + MISSIONS + "Hang.lua", "--frames=30"], {}, 0, None,
     "ScriptObject 'Hang': scripts\\levels/Demo/Hang.luc:5: stopped after 100000000 instructions in one call from "
     "the game (an endless loop?)\nHang mission: goes on\n"),
]


def startup_cases(top):
    for index, case in enumerate(CASES):
        # An eighth field is a text the log must not hold.
        name, make, arguments, environment, code, line, also = case[:7]
        absent = case[7] if len(case) > 7 else None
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
        if absent is not None:
            check(absent not in log, "%s: the log holds %r\n%s" % (name, absent, log))


# The sound start-up of the demo content, then the trick table, in this order.
SOUND_STEPS = [
    "banks 0 and 22 loaded, one-shot voices 15 (world) and 9 (listener)",
    "Start-up: running scripts/soundlook.lua",
    "soundlook: 27 samples named",
    "Start-up: cue database made, 43 cues from Settings/Sound.xml",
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
                   "--log=LEVEL", "ZORVEX_LANGUAGE", "ZORVEX_LOG", "-script NAME", "-noarchive", "-host teststation",
                   "--skip-menus", "7 (headless) the mission", "130 and 143",
                   "Exit codes:", "Front-end states (--frontend-state=NAME takes these, in any case):",
                   "ID_OPTIONSELECT_STATE", "ID_QUICKLOAD_STATE"):
        check(option in out, "--help lacks %s" % option)
    check("Start-up:" not in log, "--help started the game")
    # The README's copy is the program's own text, line for line.
    with open(os.path.join(SOURCE, "README.md")) as readme:
        lines = readme.read().split("\n")
    marker = "`tools/run.sh --help` (or `zorvex --help`) prints:"
    copy = []
    if marker in lines:
        at = lines.index(marker) + 2
        while at < len(lines) and lines[at].startswith("    "):
            copy.append(lines[at][4:])
            at += 1
    check(copy == out.rstrip("\n").split("\n"), "README.md's copy of --help differs from the program's")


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
    # The riders' skeletons have the 43rd bone their last collision sphere sits on.
    for slot, (name, bones) in enumerate([("atv_low", 43), ("atv_vec", 43), ("hotchick", 42), ("pedestrian", 42),
                                          ("voviv", 43)]):
        line = "Start-up: skeleton %d \\Characters\\Skeletons\\%s.skel (%d bones)" % (slot, name, bones)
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


# The demo start-up script names the demo mission and enters the game, whose
# mission loads the demo level, from the archive and from loose files; the
# frames run, the game is left and the level let go; nothing on the way fails.
DEMO_LEVEL_STEPS = [
    "StartLoadingScreen: level world made; 2 materials, 5 smasher and 2 physical definitions",
    "World file '/Levels\\Demo/World/Demo.row' loaded: 41 leaves of 179 meshes, 2 textures, 3 light records, 4 boxes, "
    "8 objects",
    "Demo level: fog, sun, heat haze, a halo and the box01 smasher",
    "LoadSkyDome: sky dome sky_dome.rom made",
    "LoadSkyDomeClouds: cloud layer sky_clouds.rom added",
    "LevelSetup: smasher box01 placed at (5.0000000, -7.9700003, 5.0000000)",
    "LevelSetup: Levels\\Demo loaded: 8 world objects, 2 instances placed, 3 halos, collision skin of 342 "
    "triangles, 6 camera boxes",
    "In-game: entered (the world settled); sub-state 4",
    "Host: 2 frames run; leaving the game",
    "In-game: leaving (sub-state 4",
    "UnloadLevel: 21 level objects deleted, level resources released",
    "In-game: left; the level is unloaded",
    "Main loop: ended after 2 frames; shutting down",
]


def demo_level(top):
    for name, arguments in (("archive", []), ("loose files", ["-noarchive"])):
        status, _, log = run(["--content=" + copy_demo(os.path.join(top, "level " + name))] + arguments)
        check(status == 0, "demo level (%s): exit code %d" % (name, status))
        at = [log.find(step) for step in DEMO_LEVEL_STEPS]
        check(-1 not in at and at == sorted(at), "demo level (%s): steps missing or out of order %s\n%s" % (name, at, log))
        loading = log[log.find("Loading screen: thread started"):log.find("Demo mission: started")]
        check("World geometry (WorldGeometry)" not in log, "demo level (%s): no world geometry\n%s" % (name, log))
        for fault in ("Out of memory", "LoadSampleBank - load failed"):
            check(fault not in log, "demo level (%s): %r\n%s" % (name, fault, log))
        for fault in ("ERROR", "Couldn't", "Failed", "failed", "refused", "cannot"):
            check(fault not in loading, "demo level (%s): %r while loading\n%s" % (name, fault, loading))


# The road from the start through the boot and the menus to the demo ride,
# played by Host/Boot.pad from loose files (the start-up script that asks
# for the front end): every state and change, and the loading thread behind
# each closing of the doors and for the level, in this order.
BOOT_ROAD_STEPS = [
    "Front end: entered (reason 0) at ID_ZORVEXLEGAL_STATE",
    "Front end: ID_ZORVEXLEGAL_STATE -> ID_HALVARSPLASH_STATE",
    "Front end: ID_HALVARSPLASH_STATE -> ID_NOTATHOME_STATE",
    "Front end: ID_NOTATHOME_STATE -> ID_PRESSSTART_STATE",
    "Front end: ID_PRESSSTART_STATE -> ID_MAINMENU_STATE, behind the doors",
    "Loading screen: thread started",
    "Front end: ID_PRESSSTART_STATE -> ID_MAINMENU_STATE",
    "Loading screen: thread stopped",
    "Front end: ID_MAINMENU_STATE -> ID_CHARACTERSELECT_STATE, behind the doors",
    "Front end: ID_CHARACTERSELECT_STATE -> ID_COUNTRYSELECT_STATE, behind the doors",
    "Front end: ID_COUNTRYSELECT_STATE -> ID_VEHICLESELECT_STATE, behind the doors",
    "Front end: leaving for the game (entry reason 2 to come back with)",
    "Loading screen: thread started",
    "Loading screen: thread stopped",
    "Demo mission: started",
    "In-game: entered (the world settled)",
    "Host: 1560 frames run; leaving the game",
    "Shutdown: done",
]


def boot_road(top):
    content = copy_demo(os.path.join(top, "boot road"))
    # 26 s of game, to the ride's start: ten times the time of a short case.
    status, _, log = run(["--content=" + content, "-noarchive", MENUS, "--frames=1560",
                          "--pad-script=" + os.path.join(content, "Host", "Boot.pad")], timeout=10 * TIMEOUT_SECONDS)
    check(status == 0, "boot road: exit code %d\n%s" % (status, log))
    at = 0
    for step in BOOT_ROAD_STEPS:
        found = log.find(step, at)
        check(found >= 0, "boot road: %r missing or out of order\n%s" % (step, log))
        at = found + len(step) if found >= 0 else at


def sound_capture(top):
    # The capture is saved when the game ends, over a file that was there,
    # and leaves nothing else in its folder.
    folder = os.path.join(top, "captures")
    os.makedirs(folder)
    wav = os.path.join(folder, "mix.wav")
    with open(wav, "wb") as old:
        old.write(b"old contents")
    status, _, log = run(["--content=" + copy_demo(os.path.join(top, "capture")), "--sound-capture=" + wav])
    check(status == 0, "sound capture: exit code %d\n%s" % (status, log))
    with open(wav, "rb") as done:
        data = done.read()
    check(data[:4] == b"RIFF" and data[8:12] == b"WAVE", "sound capture: no WAV written: %r" % data[:16])
    riff = int.from_bytes(data[4:8], "little")
    check(riff + 8 == len(data), "sound capture: the RIFF size %d does not match %d bytes" % (riff, len(data)))
    check(os.listdir(folder) == ["mix.wav"], "sound capture: left behind %s" % os.listdir(folder))
    # A start-up that fails once the sound has started still saves it.
    os.remove(wav)
    status, _, log = run(["--content=" + copy_demo(os.path.join(top, "capture failing")), "-script",
                          "scripts/none.lua", "--sound-capture=" + wav])
    check(status == 5 and os.path.exists(wav), "sound capture of a failed start-up: %d\n%s" % (status, log))
    check(os.listdir(folder) == ["mix.wav"], "sound capture: left behind %s" % os.listdir(folder))


def screenshots(top):
    # A frame the loading thread presents is a frame like any other: it has
    # its state-hash line and its screenshot.
    content = copy_demo(os.path.join(top, "shots"))
    shot = os.path.join(top, "loading.tga")
    status, _, log = run(["--content=" + content, "--frames=12", "--state-hash", "--screenshot-at=3," + shot])
    numbers = [int(line.split()[1]) for line in log.splitlines() if line.startswith("state-hash ")]
    check(status == 0 and os.path.exists(shot), "loading screenshot: exit code %d\n%s" % (status, log))
    check(numbers == list(range(1, 13)), "loading frames: state-hash lines of frames %s" % numbers)
    started, stopped = log.find("Loading screen: thread started"), log.find("Loading screen: thread stopped")
    check(0 <= started < log.find("Screenshot: frame 3 written") < stopped,
          "loading screenshot: not taken while the loading thread draws\n%s" % log)
    # A shot whose frame never comes (the run was ended first) is a failure.
    late = os.path.join(top, "late.tga")
    env = dict(os.environ, ZORVEX_LOG="debug", XDG_DATA_HOME=USER_DATA)
    child = subprocess.Popen([ZORVEX, "--content=" + content, "--skip-menus", "--frames=1000000",
                              "--screenshot-at=999999," + late], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                             text=True, env=env, errors="replace")
    lines = []
    for line in child.stderr:
        lines.append(line)
        if line.startswith("In-game: entered"):
            child.terminate()
            break
    _, rest = child.communicate(timeout=TIMEOUT_SECONDS)
    log = "".join(lines) + rest
    failures_said = [line for line in log.splitlines() if line.startswith("zorvex: ")]
    check(child.returncode == 2 and len(failures_said) == 1 and
          "--screenshot-at=999999," + late + ": the run ended after" in failures_said[0],
          "late screenshot: exit code %d, lines %s\n%s" % (child.returncode, failures_said, log))
    check("Host: asked to terminate after" in log and "Shutdown: done" in log,
          "terminated run: no usual shutdown\n%s" % log)


# Internals that only the debug level shows.
TRACES = ["Downloading DSP", "cSoundObjectManager::InitStatics called", "Finished loading from",
          "Constructing MPEGManager", "Start-up: unlock manager made", "Start-up: skeleton 0"]


def log_levels(top):
    content = copy_demo(os.path.join(top, "levels"))
    status, _, log = run(["--content=" + content], {"ZORVEX_LOG": None})
    lines = log.splitlines()
    check(status == 0, "default log: exit code %d\n%s" % (status, log))
    for trace in TRACES:
        check(trace not in log, "default log: holds the trace %r\n%s" % (trace, log))
    # Said again on purpose: the mission finalises loading and its
    # EndLoadingScreen finalises once more.
    repeated = ("LoadingFinalise: ",)
    unique = [line for line in lines if not line.startswith(repeated)]
    check(len(unique) == len(set(unique)), "default log: a line said twice\n%s" % log)
    # 50 lines, and the first codes the demo level's scripted objects say
    # (the crate's collision, the spinner's touchfield, the plant's shake).
    check(len(lines) <= 53, "default log: %d lines\n%s" % (len(lines), log))
    for stage in ("Start-up: content folder", "GameSoundSystem: banks 0 and 22 loaded", "Start-up: done",
                  "Shutdown: done", "Start-up: environment"):
        check(stage in log, "default log: lacks %r\n%s" % (stage, log))
    for arguments, environment in ((["--log=debug"], {"ZORVEX_LOG": None}), ([], {"ZORVEX_LOG": "DEBUG"}),
                                   (["--log=debug"], {"ZORVEX_LOG": "normal"})):
        status, _, log = run(["--content=" + content] + arguments, environment)
        for trace in TRACES:
            check(trace in log, "debug log %s %s: lacks %r" % (arguments, environment, trace))
    status, _, log = run(["--content=" + content, "--log=normal"])
    check("Downloading DSP" not in log, "--log=normal does not win over ZORVEX_LOG=debug")


def main():
    global USER_DATA
    top = tempfile.mkdtemp(prefix="zorvex-startup-")
    USER_DATA = os.path.join(top, "user-data")
    try:
        startup_cases(top)
        sound_capture(top)
        screenshots(top)
        log_levels(top)
        sound_startup(top)
        help_text()
        both_header_forms(top)
        animation_startup(top)
        render_lists_startup(top)
        demo_level(top)
        boot_road(top)
    finally:
        shutil.rmtree(top)
    for failure in failures:
        print("FAILED:", failure)
    print("startup outcomes: %d start-up cases, the sound capture, the screenshots, the log levels, the sound and animation "
          "start-up, the demo level, the boot road, --help and both header forms checked; "
          "%d failures"
          % (len(CASES), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
