#!/usr/bin/env python3
"""The Profiles save as a player meets it, the built game run headless on a
user data folder of this test's:

- options: the sound options turned down (SavesSound.pad) and vibration
  switched off (SavesVibration.pad, a start that loads the save first), each
  accepted and saved; a new start from the boot (SavesBoot.pad) loads them
  back and says so.
- killed: the save file as a save killed just before its rename leaves it
  (only "Profiles:new<pid>.<n>" of a process that has ended): the next
  start completes it and loads; a half-written one is cleared, and the empty
  save game counts as no save (the create question, never the damaged box).
- damaged: one flipped byte: the damaged box, the save kept
  aside as U/Profiles.damaged byte for byte, the profiles start afresh.
- unusable: ZORVEX_USER_DATA a file: saving the options asks the save's
  retry question and the log says why; nothing claims a save.

  saves_outcomes.py ZORVEX SOURCE_DIR [--remake]

--remake writes the frames over the committed ones (tests/main/golden/).
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

import ride_frames

# A slower build (the coverage tree) stretches every run's time limit.
TIMEOUT_SCALE = float(os.environ.get("ZORVEX_TIMEOUT_SCALE", "1"))

ZORVEX, SOURCE = sys.argv[1:3]
REMAKE = "--remake" in sys.argv[3:]
CONTENT = os.path.join(SOURCE, "Content")
HOST = os.path.join(CONTENT, "Host")
GOLDEN = os.path.join(SOURCE, "tests", "main", "golden")
TIMEOUT_SECONDS = 600 * TIMEOUT_SCALE
# The file: the length word, the image, the signature.
FILE_BYTES = 240972
# The stored volumes (effects, music, speech) and the vibration word, as
# offsets into the file.
VOLUMES_AT = 4 + 240648 + 272
VIBRATION_AT = 4 + 240944
# A process id no system hands out (above every pid_max).
ENDED_PID = 2147483646

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def play(top, name, user_data, arguments, frames, shots=None, environment=None):
    """Runs the game; returns its log."""
    shots = shots or {}
    files = {frame: os.path.join(top, "%s_%d.tga" % (name, frame)) for frame in shots}
    command = [ZORVEX, "--content=" + CONTENT, "--frames=%d" % frames] + arguments
    command += ["--screenshot-at=%d,%s" % (frame, path) for frame, path in sorted(files.items())]
    env = dict(os.environ)
    for variable in ("ZORVEX_CONTENT", "ZORVEX_LANGUAGE", "ZORVEX_VIDEO_STANDARD", "ZORVEX_VIDEO_FLAGS", "ZORVEX_LOG",
                     "ZORVEX_USER_DATA", "DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(variable, None)
    env["XDG_DATA_HOME"] = user_data
    env.update(environment or {})
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace",
                          env=env, timeout=TIMEOUT_SECONDS)
    log = done.stdout
    check(done.returncode == 0, "%s: exit code %d\n%s" % (name, done.returncode, log[-3000:]))
    for frame, frame_name in sorted(shots.items()):
        golden = os.path.join(GOLDEN, "saves_%s.tga" % frame_name)
        if os.path.exists(files[frame]):
            ride_frames.compare_frame(check, golden, files[frame], frame, frame_name, REMAKE, SOURCE)
        else:
            check(False, "%s: no screenshot of frame %d" % (name, frame))
    return log


def expect_lines(name, log, present, absent=()):
    for text in present:
        check(text in log, "%s: the log lacks %r" % (name, text))
    for text in absent:
        check(text not in log, "%s: the log shows %r" % (name, text))


def read(path):
    with open(path, "rb") as kept:
        return kept.read()


def write(path, data):
    with open(path, "wb") as out:
        out.write(data)


def boot(top, name, user_data, shots=None):
    return play(top, name, user_data, ["--pad-script=" + os.path.join(HOST, "SavesBoot.pad")], 1100, shots)


def options_case(top):
    user = os.path.join(top, "options")
    log = play(top, "options_sound", user, ["--frontend-state=ID_GAMEOPTIONSELECT_STATE",
                                            "--pad-script=" + os.path.join(HOST, "SavesSound.pad")], 780)
    expect_lines("options_sound", log, ["Save dialog: LOADSAVE_XBX_SAVE", "Profiles: saved to U:\\Profiles\\Profiles"])
    log = play(top, "options_vibration", user, ["--frontend-state=ID_CONTROLLERSELECT_STATE",
                                                "--pad-script=" + os.path.join(HOST, "SavesVibration.pad")], 660)
    expect_lines("options_vibration", log, ["Profiles: saved to U:\\Profiles\\Profiles"])
    save = os.path.join(user, "zorvex", "U", "Profiles", "Profiles")
    if not os.path.exists(save):
        check(False, "options: no save was made")
        return None
    data = read(save)
    volumes = struct.unpack_from("<3f", data, VOLUMES_AT)
    vibration = struct.unpack_from("<I", data, VIBRATION_AT)[0]
    check(volumes != (1.0, struct.unpack("<f", struct.pack("<f", 0.6))[0], 1.0),
          "options: the saved volumes are the defaults %r" % (volumes,))
    check(vibration == 0, "options: vibration is saved on")
    # A new start meets the options it left.
    log = boot(top, "options_boot", user)
    shown = ", ".join("%s volume %.2f" % (kind, value) for kind, value in zip(("effects", "music", "speech"), volumes))
    expect_lines("options_boot", log, ["Profiles: loaded from U:\\Profiles\\Profiles",
                                       "Profiles: options: %s, vibration off" % shown])
    return user


def killed_case(top, base):
    for kind in ("whole", "half"):
        name = "killed_" + kind
        user = os.path.join(top, name)
        shutil.copytree(base, user)
        folder = os.path.join(user, "zorvex", "U", "Profiles")
        data = read(os.path.join(folder, "Profiles"))
        os.remove(os.path.join(folder, "Profiles"))
        write(os.path.join(folder, "Profiles:new%d.1" % ENDED_PID), data if kind == "whole" else data[:100000])
        log = boot(top, name, user)
        left = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
        if kind == "whole":
            expect_lines(name, log, ["a save that was stopped before its last step was completed",
                                     "Profiles: loaded from U:\\Profiles\\Profiles"],
                         ["LOADSAVE_XBX_DELETE_PROFILE", "cannot be deleted"])
            check(left == ["Profiles"], "%s: the save folder holds %r" % (name, left))
        else:
            expect_lines(name, log, ["what an unfinished save left beside U:\\Profiles\\Profiles was cleared",
                                     "held no save and was removed", "Save dialog: LOADSAVE_XBX_CREATE_PROFILE"],
                         ["LOADSAVE_XBX_DELETE_PROFILE", "cannot be deleted"])
            check(not any(":new" in entry for entry in left), "%s: the leftover stays: %r" % (name, left))


def damaged_case(top, base):
    user = os.path.join(top, "damaged")
    shutil.copytree(base, user)
    save = os.path.join(user, "zorvex", "U", "Profiles", "Profiles")
    data = bytearray(read(save))
    data[1000] ^= 0x01
    write(save, bytes(data))
    log = boot(top, "damaged", user)
    expect_lines("damaged", log, ["Save dialog: LOADSAVE_XBX_DELETE_PROFILE",
                                  "Profiles: the damaged save is kept as U:\\Profiles.damaged",
                                  "Save dialog: LOADSAVE_XBX_CREATE_PROFILE"])
    kept = os.path.join(user, "zorvex", "U", "Profiles.damaged")
    check(os.path.exists(kept) and read(kept) == bytes(data), "damaged: U/Profiles.damaged is not the damaged save")


def unusable_case(top):
    user = os.path.join(top, "unusable")
    os.makedirs(user)
    blocker = os.path.join(top, "not_a_folder")
    write(blocker, b"a file where the user data folder belongs\n")
    log = play(top, "unusable", user, ["--frontend-state=ID_GAMEOPTIONSELECT_STATE",
                                       "--pad-script=" + os.path.join(HOST, "SavesSound.pad")], 780,
               environment={"ZORVEX_USER_DATA": blocker})
    expect_lines("unusable", log, ["Profiles: the save drive U: cannot be used",
                                   "Save dialog: LOADSAVE_XBX_RETRY_SAVE"],
                 ["Profiles: saved to", "LOADSAVE_XBX_CREATE_ROOM"])


def main():
    top = tempfile.mkdtemp(prefix="zorvex-saves-")
    try:
        base = options_case(top)
        if base is not None:
            killed_case(top, base)
            damaged_case(top, base)
        unusable_case(top)
    finally:
        shutil.rmtree(top)
    for failure in failures:
        print("FAILED:", failure)
    print("saves: %d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
