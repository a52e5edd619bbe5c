#!/usr/bin/python3
"""The pad scripts of the rarer turns' runs (tests/main/tail_outcomes.py),
written into Content/ by make_play_tour_content.py (called at the end of its
main):

  Host/TailOptionsSave.pad   on the options page the pad steps down to its
                             Save item and takes it: the save dialog opens
                             with saving switched on
                             (--frontend-state=ID_OPTIONSELECT_STATE)
  Host/TailBoatsRestart.pad  the boats lane as a Vedar Odid run: A closes its
                             task box, the pause menu's last entry restarts
                             it (--mission=TourBoats --mission-type=18)
  Levels/Demo/Scripts/TailMower.luc, Host/TailMowerBail.pad   the lawn
                             mower with the position and speed lines of the
                             debug overlay switched on, driven off, its rider
                             asked to bail on the way (--mission=TailMower)
  Levels/Demo/Scripts/TailFreeze.luc, Levels/Demo/World/TailFreeze.ent,
  Host/TailFreeze.pad        a player action freezes the rider as the load
                             ends: the bike rides off swaying and the view
                             rolls with the sway (--mission=TailFreeze)
  Host/TailLetterBail.pad    the letter game's first holder (the second
                             pad) rides off and bails; the rider comes to
                             rest on the ground (--mission=DemoElimination
                             --mission-type=9)
  Host/TailAirCall.pad       the HUD ride's jump off the high ramp with an
                             air trick held from the take-off: worth over
                             1200 before its multiplier, the rider calls it
                             (--mission=DemoHud)
  Host/TailLetterCrash.pad   the letter game's first holder rides flat out
                             up the lane into the far hill and is thrown:
                             the crash's slow motion follows the holder
                             (--mission=DemoElimination --mission-type=9)
  Levels/Demo/Scripts/TailSmokerReplay.luc   the smoking barrel beside the
                             bike as the ride is recorded; the replay timer
                             plays the seconds back, the barrel's smoke with
                             them (--mission=TailSmokerReplay)
"""

# Four steps down from the first item reach Save (the fifth).
OPTIONS_SAVE_PAD = """\
# The options page's Save (--frontend-state=ID_OPTIONSELECT_STATE --frames=480
# --pad-script=Content/Host/TailOptionsSave.pad).
0.0 0 insert
2.0 0 press DOWN
2.1 0 release DOWN
2.5 0 press DOWN
2.6 0 release DOWN
3.0 0 press DOWN
3.1 0 release DOWN
3.5 0 press DOWN
3.6 0 release DOWN
4.5 0 press A
4.6 0 release A
"""


# UP from the first entry wraps to the last, Restart; UP again on the
# question's No comes back to its Yes.
BOATS_RESTART_PAD = """\
# The boats lane restarted (--mission=TourBoats --mission-type=18 --frames=800
# --pad-script=Content/Host/TailBoatsRestart.pad).
0.0 0 insert
1.5 0 press A
1.6 0 release A
8.0 0 press START
8.1 0 release START
8.6 0 press UP
8.7 0 release UP
9.2 0 press A
9.3 0 release A
9.8 0 press UP
9.9 0 release UP
10.4 0 press A
10.5 0 release A
"""


# The bail button pressed at speed: a car kind allows no bail.
MOWER_BAIL_PAD = """\
# The mower's rider asked to bail (--mission=TailMower --frames=300
# --pad-script=Content/Host/TailMowerBail.pad).
0.0 0 insert
0.5 0 press A
2.5 0 press BLACK
2.6 0 release BLACK
4.0 0 release A
"""


LEVEL = "Levels/Demo"


def mower_script(mower_script):
    """The mower mission with the overlay's player lines switched on."""
    return mower_script.replace("-- The lawn mower (--mission=TourMower).",
                                "-- The lawn mower under the overlay's player lines (--mission=TailMower).") + \
        "DebugPlayerPos(true)\nDebugPlayerVel(true)\nprint(\"Tail mower: the player lines switched on\")\n"


def main(write, checked_lua, tour_mower_script):
    write("Host/TailOptionsSave.pad", OPTIONS_SAVE_PAD.encode("ascii"))
    write("Host/TailBoatsRestart.pad", BOATS_RESTART_PAD.encode("ascii"))
    write("Host/TailMowerBail.pad", MOWER_BAIL_PAD.encode("ascii"))
    write(LEVEL + "/Scripts/TailMower.luc", checked_lua(mower_script(tour_mower_script), "TailMower.luc"))


# ---- The frozen rider ----

FREEZE_ENTITIES = LEVEL + "/World/TailFreeze.ent"
FREEZE_PAD = """\
# The frozen rider rides off (--mission=TailFreeze --frames=360
# --pad-script=Content/Host/TailFreeze.pad).
0.0 0 insert
0.5 0 press A
5.0 0 release A
"""


def write_freeze(write, checked_lua, mission, freeze_pair, write_entities):
    """The level's start triggers player action 3 (the frozen switch) with
    the value 1 on player 0."""
    script = mission(FREEZE_ENTITIES, "", 'print("Tail freeze: the rider waits for the load\'s end")\n')
    write(LEVEL + "/Scripts/TailFreeze.luc", checked_lua(script, "TailFreeze.luc"))
    write_entities(FREEZE_ENTITIES, [["10", "FreezeStart"] + freeze_pair, ["135", "FreezeOn", "u:3", "id:", "i:1"]])
    write("Host/TailFreeze.pad", FREEZE_PAD.encode("ascii"))


# ---- The letter game's holder bails ----

# The second player holds the first turn; its input opens 7 s in (2 s of
# pause, 5 s of countdown). The bail at speed leaves the rider lying still
# well inside the run.
LETTER_BAIL_PAD = """\
# The letter game's first holder bails (--mission=DemoElimination
# --mission-type=9 --frames=900 --pad-script=Content/Host/TailLetterBail.pad).
0.0 0 insert
0.0 1 insert
7.5 1 press A
9.5 1 press BLACK
9.6 1 release BLACK
10.0 1 release A
"""


def write_letter_bail(write):
    write("Host/TailLetterBail.pad", LETTER_BAIL_PAD.encode("ascii"))



# ---- An air trick called out ----

# The HUD ride's line off the high ramp (--mission=DemoHud): X with UP, held
# from the take-off for most of the flight, is an air trick worth 1250
# before its multiplier (over the rider's call-out mark of 1200).
AIR_CALL_PAD = """\
# An air trick called out (--mission=DemoHud --frames=390
# --pad-script=Content/Host/TailAirCall.pad).
0.0 0 insert
1.5 0 press A
1.5 0 stick LY 32767
3.0 0 stick LY 0
5.0 0 press X
5.0 0 press UP
5.9 0 release UP
5.9 0 release X
6.3 0 release A
"""


def write_air_call(write):
    write("Host/TailAirCall.pad", AIR_CALL_PAD.encode("ascii"))


# ---- The letter game's holder thrown ----

# The second player holds the first turn (its input opens 7 s in); full
# throttle with the stick forward takes it up the lane until the far hill
# throws its rider, the ragdoll at once: the slow motion begins.
LETTER_CRASH_PAD = """\
# The letter game's first holder thrown (--mission=DemoElimination
# --mission-type=9 --frames=840 --pad-script=Content/Host/TailLetterCrash.pad).
0.0 0 insert
0.0 1 insert
7.5 1 press A
7.5 1 stick LY 32767
"""


def write_letter_crash(write):
    write("Host/TailLetterCrash.pad", LETTER_CRASH_PAD.encode("ascii"))


# ---- The smoking barrel in the replay ----

SMOKER_REPLAY_SCRIPT = """\
-- The smoking barrel in the replay (--mission=TailSmokerReplay).
%sStartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
CreateViewports(1)
CreateDevFreerideVehicle()
Anim.LoadDefaultDirtBikeAnims()
AddRider(0, "Riders/DemoRider")
EndLoadingScreen()
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
MoveVehicle(0, 50, -8, -20)
State.StartMission()
Object.CreateScriptedObject("levels/Demo/Smoker", 47, -8, -16)
%sprint("Tail smoker replay: the barrel smokes beside the bike")
"""


def write_smoker_replay(write, checked_lua):
    import make_level_content as level
    script = SMOKER_REPLAY_SCRIPT % (level.REPLAY_ENTITIES, level.REPLAY_OBJECT)
    write(LEVEL + "/Scripts/TailSmokerReplay.luc", checked_lua(script, "TailSmokerReplay.luc"))
