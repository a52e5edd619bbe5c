#!/usr/bin/env python3
"""The effects tours: missions that show the world effects and the replay's
controls as a player meets them, run side by side:

- fire (--mission=TourFire): two lamps stand by the piles lane, a switch
  halo that the level's switcher object turns off after a second and on
  again a second later, and a flicker halo on quick ranges; a crate beside
  them whose blob shadow is held drawn, taken away and given back. Behind the
  waiting bike, out of the camera's sight, a crate dropped from high above
  breaks a box; its parts, never seen, are taken away two seconds later,
  and once their segment of the recording is older than the replay keeps,
  it is dropped with their records. The bike then empties its short tank
  on the nitro and lights the super nitro: its wheels lay fire, and the
  fire strips build the first ring. The rider bails; B watches the crash
  again, the left trigger slows the playback below its normal speed and
  the right one speeds it up above it, B starts it over from the oldest
  record and A leaves it for live play.
- fire_kinds (--players=2 --mission=TourFireKinds): the ATV and the trike
  side by side run their tanks dry on the nitro after the countdown's go
  and light the super nitro: the wheels of both lay fire, the trike's view
  showing the ATV's flames beside it.
- turbo (--mission=TourTurbo): the waiting dirt bike's rider looks out from
  his own eyes (the right stick's press) at two rows of see-through boards,
  drawn back to front; the level's camera timer shows
  the free camera and then the follow camera again, which leave and take up
  the rider's eye. The bike then rides off with the weight forward and,
  past the idle, lights the nitro with no stance held: the rider leans
  into the turbo.
- quad_pipe (--mission=TourQuadPipe): the ATV rides up the quarter pipe on
  the throttle and the nitro and leaves its face climbing, held to the wall.
- car_hit (--mission=TourCarHit): the bike ridden flat out along the traffic
  road into the car that stops before it: the hit counts at its speed.
- car_nitro (--players=1 --mission=TourCarNitro): the mini car lights the
  nitro on the move; its two exhaust outlets flame.
- kind_swap (--mission=TourKindSwap): the mini car drives out of a gap's
  start zone into a box, where it comes to rest (the box's mesh then meets
  the sleeping car), and scores a combo; its tip, naming the car's first air trick,
  is cut at its limit before an accented word, keeping whole characters;
  then the rider is put on the kart, the trike and the ATV in turn, the car
  taken away, and each kind's tip names its own first air trick. A crate
  dropped onto a box beside the resting ATV breaks it: its parts fly into
  the ATV.
- voviv_pause (--frontend-state=ID_BONUSGAMES_STATE): Voviv's bounce on the
  bonus games page, paused after the hops and resumed.
- car_grid (--mission=GuiGrid): the race's three AI riders and two more on
  the loop (the sixth slot's rider, the devil, on his own bike): more AI
  vehicles than the sound slots hear at once, so the nearest to a listener
  are heard; the bike then rides into the traffic car as in car_hit, and the
  hit has the AI riders, whose riders were chosen, say their hit-car lines.
- ped_grid (--mission=GuiPeds): the same five AI riders with pedestrians on
  their line past the low ramp while the bike waits by the start: an AI
  rider runs one down and says his hit-pedestrian line.
- atv_preload (--mission=TourAtvPreload): the ATV rides off the flat with
  the left trigger held; let go on the move, the full charge throws it up.
  Beside it stands the ATV of a player with no control source, ridden in
  the late pass on its stored controls.

Each run must end with exit code 0, print no error line, show its log
lines in order, give the --state-hash lines of its record
(tests/main/records/tour_<run>.hash) and draw its frames as the committed
ones (tests/main/golden/tour_<frame>.tga).

  fx_tour_outcomes.py ZORVEX SOURCE_DIR [--remake] [--only=RUN[,RUN]]

--remake writes the records and the frames over the committed ones;
--only runs the named runs alone.
"""
import os
import re
import shutil
import sys
import tempfile

import tour_runs

# A slower build (the coverage tree) stretches every run's time limit.
TIMEOUT_SCALE = float(os.environ.get("ZORVEX_TIMEOUT_SCALE", "1"))

ZORVEX, SOURCE = sys.argv[1:3]
REMAKE = "--remake" in sys.argv[3:]
ONLY = [name for argument in sys.argv[3:] if argument.startswith("--only=")
        for name in argument[len("--only="):].split(",")]
CONTENT = os.path.join(SOURCE, "Content")
HOST = os.path.join(CONTENT, "Host")
RECORDS = os.path.join(SOURCE, "tests", "main", "records")
GOLDEN = os.path.join(SOURCE, "tests", "main", "golden")
TIMEOUT_SECONDS = 1200 * TIMEOUT_SCALE

# A run: (name, mission (None: the arguments choose the start), pad script, more arguments, frames,
# {frame: frame name}).
RUNS = [
    ("fire", "TourFire", "TourFire", [], 1500,
     {100: "fire_lamp_off", 200: "fire_lamps", 900: "fire_replay"}),
    ("fire_kinds", "TourFireKinds", "TourFireKinds", ["--players=2"], 720, {600: "fire_kinds"}),
    ("turbo", "TourTurbo", "TourTurbo", [], 720, {240: "turbo_eye", 560: "turbo_lean"}),
    ("quad_pipe", "TourQuadPipe", "TourQuadPipe", [], 1000, {925: "quad_pipe"}),
    ("car_hit", "TourCarHit", "TourCarHit", [], 300, {140: "car_hit"}),
    ("car_nitro", "TourCarNitro", "TourCarNitro", ["--players=1"], 420, {280: "car_nitro"}),
    ("kind_swap", "TourKindSwap", "TourKindSwap", [], 960,
     {340: "kind_swap_tip", 720: "kind_swap_atv", 840: "kind_swap_box"}),
    ("voviv_pause", None, "TourVovivPause", ["--frontend-state=ID_BONUSGAMES_STATE"], 1500,
     {1340: "voviv_pause"}),
    ("car_grid", "GuiGrid", "GuiGrid", [], 300, {}),
    ("ped_grid", "GuiPeds", "GuiPeds", [], 600, {}),
    ("atv_preload", "TourAtvPreload", "TourAtvPreload", [], 700, {525: "atv_preload"}),
]
EXPECTED = {
    "fire": ["Tour fire: the bike faces the box on a short tank", "HaloSwitcher: the switch halo off",
             "HaloSwitcher: the switch halo on",
             "Vehicle effects: the 'DirtBike' wheels may lay fire", "Fire strips: ring ",
             "Rider: player 0 bails (crash reason 7)", "ReplayRecorder: the respot plays from the oldest record",
             "Rider: player 0 back on the vehicle after the respot", "ReplayRecorder: the left trigger held",
             "ReplayRecorder: the left trigger let go", "ReplayRecorder: the right trigger held",
             "ReplayRecorder: the right trigger let go", "ReplayRecorder: the respot plays from the oldest record",
             "ReplayRecorder: the respot leaves the playback for live play", "Shutdown: done"],
    "fire_kinds": ["Tour fire kinds: the ATV and the trike started", "Sound: the nitro engages at",
                   "Vehicle effects: the 'QuadDemo' wheels may lay fire",
                   "Vehicle effects: the 'Trike' wheels may lay fire", "Fire strips: ring ", "Shutdown: done"],
    "turbo": ["Tour turbo: the bike waits on the lane", "cFollowCameraGroup: camera 1 shown (was 0)",
              "Rider-eye camera: left", "EyeTimer: the free camera, type 1", "Rider-eye camera: taken up",
              "EyeTimer: the follow camera again, type 0", "cFollowCameraGroup: camera 0 shown (was 1)",
              "Rider anim: stance turbo (dirt bike tweaks)", "Sound: the nitro engages at", "Shutdown: done"],
    "quad_pipe": ["Tour quad pipe: the ATV faces the quarter pipe",
                  "Four-wheel ride: off a steep face climbing at", "Shutdown: done"],
    "car_hit": ["Tour car hit: the bike on the traffic road", "AI traffic: car 2 stops before player 0",
                "AI traffic: player 0 hits a car at 19.6 m/s", "AI traffic: car 2 hit at",
                "Rider: player 0 bails", "Shutdown: done"],
    "car_grid": ["AI racer: player 5 on QX_Moto_15, rider 16, grid 5",
                 "Gui grid: five AI riders on the loop, the bike on the traffic road",
                 "Sound sets: 5 other vehicles; the 4 nearest a listener are heard",
                 "AI traffic: player 0 hits a car at 19.6 m/s", "Speech: rider ", "Shutdown: done"],
    "ped_grid": ["Gui peds: five AI riders, pedestrians on their line", "Pedestrian: road kill scored for player",
                 "Speech: rider ", "'s hit-pedestrian line", "Shutdown: done"],
    "car_nitro": ["Player 0: rider \"Riders/DemoRider\" loaded on vehicle type 9",
                  "Tour car nitro: the mini car on the flat", "Sound: the nitro engages at", "Shutdown: done"],
    "kind_swap": ["Player 0: rider \"Riders/DemoRider\" loaded on vehicle type 9",
                  "Tour kind swap: the mini car waits in the gap's start",
                  "Collision: first contact of a mesh with a vehicle", "Player action: 1 on player 0 (value 250)",
                  "Vehicle: a tip's air-trick names cut at 255 bytes (254 kept)",
                  "Map entities: notice \"Air trick: None Hold the trick button",
                  "KindSwap: player 0 now rides QX_Kart_1", "Map entities: notice \"Your first air trick: ",
                  "KindSwap: player 0 now rides QX_Trike_1", "Map entities: notice \"Your first air trick: ",
                  "KindSwap: player 0 now rides QX_ATV_1", "Map entities: notice \"Your first air trick: ",
                  "KindSwap: a crate dropped onto the box beside the ATV",
                  "Collision: first contact of a smasher part with a vehicle", "Shutdown: done"],
    "atv_preload": ["Tour ATV preload: the ATV waits on the flat",
                    "Vehicle: player 1's vehicle rides on its stored controls in the late pass",
                    "Four-wheel ride: the preload let go on the ground at 1.00 of its charge", "Shutdown: done"],
    "voviv_pause": ["In-game: paused (sub-state 4 kept)", "Pause menu: opened with 6 entries",
                    "In-game: resumed (sub-state 4)", "Shutdown: done"],
}
# The playback's normal speed (Settings' mCrashSloMoTimeScaleNormal).
NORMAL_SPEED = 0.2
LET_GO = re.compile(r"^ReplayRecorder: the (left|right) trigger let go at speed ([0-9.]+)$", re.M)
DROPPED = re.compile(r"^ReplayRecorder: segment \d+ dropped with the records of (\d+) removed objects$", re.M)

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def start(top, name, mission, pad, arguments, frames, shots):
    command = [ZORVEX, "--content=" + CONTENT, "--frames=%d" % frames, "--state-hash", "--log=debug"]
    command += ["--mission=" + mission] if mission is not None else []
    command += ["--pad-script=" + os.path.join(HOST, pad + ".pad")] + arguments
    return tour_runs.start(command, top, name, shots)


def check_fire(log):
    """The crate's shadow drawn, switched and drawn again; the slow
    playback below its normal speed, the fast one above it; the dropped
    segment held the records of the box's parts."""
    speeds = {side: float(speed) for side, speed in LET_GO.findall(log)}
    check(speeds.get("left", NORMAL_SPEED) < NORMAL_SPEED - 0.02,
          "fire: the left trigger did not slow the playback: %s" % speeds)
    check(speeds.get("right", NORMAL_SPEED) > NORMAL_SPEED + 0.2,
          "fire: the right trigger did not speed the playback up: %s" % speeds)
    shadow = tour_runs.in_order(log, ["ObjectSprite: first drawn on the ground at (46.0, -9.0, -13.0)",
                                      "ShadowCrate: the shadow held drawn", "ShadowCrate: the shadow taken away",
                                      "ShadowCrate: the shadow given back",
                                      "ObjectSprite: first drawn on the ground at (46.0, -9.0, -13.0)"])
    check(shadow is None, "fire: the crate's shadow lacks %r (in its order)" % shadow)
    dropped = [int(count) for count in DROPPED.findall(log)]
    check(sum(dropped) >= 2, "fire: the removed parts' records were not dropped: %s" % dropped)


def check_car_grid(log):
    """The hit-car lines come with the hit, from the AI riders alone (the
    bike's rider was chosen on no page and has no lines)."""
    hit = log.find("AI traffic: player 0 hits a car")
    lines = [(m.start(), int(m.group(1))) for m in re.finditer(r"^Speech: rider (-?\d+)'s hit-car line$", log, re.M)]
    check(lines and all(at > hit for at, _ in lines), "car_grid: no hit-car line after the hit: %s" % lines)
    check(all(0 <= rider < 16 for _, rider in lines), "car_grid: a hit-car line of no rider: %s" % lines)


CHECKS = {"fire": check_fire, "car_grid": check_car_grid}


def judge(name, frames, shots, process, files):
    log = tour_runs.finish(check, name, process, TIMEOUT_SECONDS)
    tour_runs.check_log(check, name, log, EXPECTED[name])
    if name in CHECKS:
        CHECKS[name](log)
    tour_runs.check_hashes(check, name, tour_runs.state_hashes(log), frames,
                           os.path.join(RECORDS, "tour_%s.hash" % name), REMAKE)
    tour_runs.check_frames(check, name, shots, files, os.path.join(GOLDEN, "tour_%s.tga"), REMAKE, SOURCE)


def main():
    top = tempfile.mkdtemp(prefix="zorvex-fx-")
    try:
        runs = [run for run in RUNS if not ONLY or run[0] in ONLY]
        started = [(run, start(top, *run)) for run in runs]
        for (name, _, _, _, frames, shots), (process, files) in started:
            judge(name, frames, shots, process, files)
    finally:
        shutil.rmtree(top)
    for failure in failures:
        print("FAILED:", failure)
    print("effects tours: %d runs checked; %d failures" % (len(ONLY) if ONLY else len(RUNS), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
