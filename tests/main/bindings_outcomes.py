#!/usr/bin/env python3
"""Every registered script function called (--mission=Bindings): the mission
wraps each function the game registers (globals and table fields, less Lua's
own) to count its calls, sets the ride up, and the object levels/Demo/Bindings
calls every one with arguments the game can use, reads back what its getters
show and ends the mission. The run ends with exit code 0; the wrapped count is
the registered count; every name was called; no call raised, no check failed,
no call's arguments were refused; DoScript ran its script; Lua's io and os
read a content file whole, refuse writes to the content and refuse os.exit.

  bindings_outcomes.py ZORVEX SOURCE_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

# A slower build (the coverage tree) stretches every run's time limit.
TIMEOUT_SCALE = float(os.environ.get("ZORVEX_TIMEOUT_SCALE", "1"))

ZORVEX, SOURCE = sys.argv[1:3]
CONTENT = os.path.join(SOURCE, "Content")
FRAMES = 120
REGISTERED = 504

# Refusals the calls may meet on purpose: state the ride cannot give them
# (a ragdoll needs a character and its animation manager, a passenger a
# ragdoll), said once per name.
EXPECTED_REFUSALS = ("needs a character and a ragdoll animation manager", "there is no ragdoll",
                     "the object has no character", "did not load; the sky draws nothing")

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def link_or_copy(source, target):
    try:
        os.link(source, target)
    except OSError:
        shutil.copy2(source, target)


def run():
    env = dict(os.environ)
    for key in ("ZORVEX_CONTENT", "ZORVEX_LANGUAGE", "ZORVEX_VIDEO_STANDARD", "ZORVEX_VIDEO_FLAGS", "ZORVEX_LOG",
                "ZORVEX_USER_DATA", "DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(key, None)
    with tempfile.TemporaryDirectory(prefix="zorvex_bindings_") as top:
        env["XDG_DATA_HOME"] = top
        # GlobalSettings.Save writes the content's settings file: a linked copy
        # takes it (the file layer replaces the file, never writes through).
        content = os.path.join(top, "Content")
        shutil.copytree(CONTENT, content, copy_function=link_or_copy)
        done = subprocess.run([ZORVEX, "--content=" + content, "--mission=Bindings", "--frames=%d" % FRAMES,
                               "--log=debug"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, timeout=600 * TIMEOUT_SCALE)
    text = done.stdout.decode("utf-8", "replace")
    check(done.returncode == 0, "exit code %d\n%s" % (done.returncode, text[-3000:]))
    return text


def main():
    log = run()
    wrapped = re.search(r"^Bindings: (\d+) registered functions wrapped$", log, re.M)
    check(wrapped and int(wrapped.group(1)) == REGISTERED,
          "wrapped %s functions, not %d" % (wrapped and wrapped.group(1), REGISTERED))
    total = re.search(r"^Bindings: (\d+) of (\d+) registered functions called; (\d+) checks failed$", log, re.M)
    check(total is not None, "no count at the end")
    if total:
        called, of, failed = (int(g) for g in total.groups())
        print("bindings: %d of %d registered functions called; %d checks failed" % (called, of, failed))
        check(called == of == REGISTERED, "called %d of %d" % (called, of))
        check(failed == 0, "%d checks failed" % failed)
    for name in re.findall(r"^Bindings: never called: (\S+)$", log, re.M):
        failures.append("never called: " + name)
    for what in re.findall(r"^Bindings: check failed: (.*)$", log, re.M):
        failures.append("check failed: " + what)
    check("Bindings: DoScript ran" in log, "DoScript did not run its script")
    # Lua's io and os as scripts get them: the content read whole but never
    # written, and os.exit refused with a warning while the mission goes on.
    for text in ("Bindings: Settings/Settings.xml read whole (", "Bindings: opening the content for writing refused: ",
                 "os.exit: refused; a script cannot end the game", "Bindings: the mission goes on after os.exit"):
        check(text in log, "the log lacks %r" % text)
    # Each refusal with the call that met it.
    call = None
    for line in log.splitlines():
        if line.startswith("Bindings: call "):
            call = line[len("Bindings: call "):]
        elif call and ("Incorrect arguments to lua function" in line or re.search(r": argument \d+: ", line)):
            failures.append("%s: %s" % (call, line))
        elif call and "nothing is done" in line and not any(e in line for e in EXPECTED_REFUSALS):
            failures.append("%s: %s" % (call, line))
    nothing = re.findall(r"^Bindings: does nothing by design: (\S+)$", log, re.M)
    print("bindings: %d functions do nothing by design: %s" % (len(nothing), " ".join(nothing)))


if __name__ == "__main__":
    main()
    for failure in failures:
        print("FAIL:", failure)
    print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
    sys.exit(1 if failures else 0)
