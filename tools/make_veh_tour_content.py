#!/usr/bin/python3
"""The vehicle tours' missions, pad scripts and entities, written into
Content/ by make_play_tour_content.py (called at the end of its main):

  Levels/Demo/Scripts/TourKindSwap.luc, Host/TourKindSwap.pad,
  Levels/Demo/World/TourKindSwap.ent   player 0 starts on the mini car,
                        drives out of a gap's start zone into a box and
                        scores a combo; the level's timer (scripts/levels/Demo/
                        KindSwap.lua) shows a long tip naming the car's first
                        air trick, then puts the rider on the kart, the trike
                        and the ATV in turn, each shown its own tip; a
                        crate dropped onto a box beside the resting ATV
                        breaks it (--mission=TourKindSwap)
  Host/TourVovivPause.pad   the bonus games page's Voviv bounce, as the
                        tours' (Host/TourVoviv.pad), paused a second after
                        the hops and resumed (--frontend-state=
                        ID_BONUSGAMES_STATE)
  Levels/Demo/Scripts/TourAtvPreload.luc, Host/TourAtvPreload.pad
                        the ATV rides off the flat of the kind swap's start
                        with the left trigger held: let go on the move, the
                        charged suspension throws it up, beside an ATV
                        of a player with no control source (--mission=
                        TourAtvPreload)
"""
import make_level_content as level

LEVEL = "Levels/Demo"
TRIGGER = level.TRIGGER
_f, _pair = level._f, level._pair

# ---- The kind swap ----

KIND_SWAP_ENTITIES = LEVEL + "/World/TourKindSwap.ent"
# On the flat left of the low ramp, where the car nitro tour starts; the
# timer puts every new kind back here.
KIND_SWAP_START = (-12.0, 0.0, 6.0)
# A breakable box 2 m right of the start, which the timer breaks with a
# crate dropped from high above while the ATV rests beside it.
KIND_SWAP_BOX = (KIND_SWAP_START[0] + 2.0, level.demo_world.SMASHER_Y, KIND_SWAP_START[2])
# A second box ahead, beyond the gap's start zone: the car drives into it
# and comes to rest there, asleep against the box's mesh.
KIND_SWAP_WALL = (KIND_SWAP_START[0], level.demo_world.SMASHER_Y, KIND_SWAP_START[2] + 8.0)
KIND_SWAP_SCRIPT = """\
-- The kind swap (--mission=TourKindSwap, Content/Host/TourKindSwap.pad).
StartLoadingScreen("gui/loading_demo", 0)
LoadMapEntities("%s")
LoadLevel("Demo")
CreateViewports(1)
%s
AssignCar("Mini_Car", 1)
AddHud(0)
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
AddRider(0, "Riders/DemoRider")
EndLoadingScreen()
MoveVehicle(0, %g, %g, %g)
State.StartMission()
Object.CreateScriptedObject("levels/Demo/PileBox", %g, %g, %g)
Object.CreateScriptedObject("levels/Demo/PileBox", %g, %g, %g)
Object.CreateScriptedObject("levels/Demo/KindSwap", 0, 0, 0)
print("Tour kind swap: the mini car waits in the gap's start")
"""


def kind_swap_entities():
    x, _, z = KIND_SWAP_START
    floor = level.demo_world.FLOOR_Y
    # A gap from a zone round the start to one far ahead: the car driving
    # out of the first asks whether it left from safe ground.
    rows = [["114", "SwapGapA", "u:2"] + _f(3.0, 3.0, 3.0) + _f(x, floor, z) + _f(0, 0, 0),
            ["114", "SwapGapB", "u:2"] + _f(3.0, 3.0, 3.0) + _f(x, floor, z + 60.0) + _f(0, 0, 0),
            ["113", "SwapGap", "id:SwapGapA", "id:SwapGapB", "u:0"] + _pair("", 0) +
            ["id:", "u:0", "i:500", "id:TRICK_FLIP"]]
    # A combo score on the car (player action 1), and a notice tip per kind.
    rows.append(["135", "SwapScore", "u:1", "id:TRICK_SMASH", "i:250"])
    rows.append(["120", "SwapTipCar", "id:DESIGNER_TRAINING_TRICKS_AIR", "u:0", "id:", "t64:"])
    for name in ("SwapTipKart", "SwapTipTrike", "SwapTipAtv"):
        rows.append(["120", name, "id:DESIGNER_NYC_MINITUTORIAL", "u:0", "id:", "t64:"])
    return rows


# In seconds: the throttle out of the gap's start zone, let go before the
# timer's first tip (5 s after the mission starts).
KIND_SWAP_STEPS = [(1.0, "press A"), (2.5, "release A")]
KIND_SWAP_PAD = "# The kind swap (--mission=TourKindSwap --frames=960 --pad-script=Content/Host/TourKindSwap.pad).\n" \
                "0.0 0 insert\n" + "".join("%.2f 0 %s\n" % step for step in KIND_SWAP_STEPS)


def write_kind_swap(write, checked_lua, run_tool, level_tool, content):
    import make_kinds_content
    setup = make_kinds_content.engine_setup(["MiniCar", "Kart", "Trike", "ATV"]).rstrip("\n")
    script = KIND_SWAP_SCRIPT % ((KIND_SWAP_ENTITIES, setup) + KIND_SWAP_START + KIND_SWAP_BOX + KIND_SWAP_WALL)
    write(LEVEL + "/Scripts/TourKindSwap.luc", checked_lua(script, "TourKindSwap.luc"))
    write("Host/TourKindSwap.pad", KIND_SWAP_PAD.encode("ascii"))
    arguments = ["ent", content, KIND_SWAP_ENTITIES]
    for row in kind_swap_entities():
        arguments += ["--entity"] + row
    run_tool(level_tool, arguments)


# ---- Voviv paused ----

# In seconds: START a second after the tour's last hop opens the pause
# menu, START again a second later resumes the bounce.
VOVIV_PAUSE_AT = 22.0


def voviv_pause_pad():
    import make_tour_content as tour
    steps = []
    for at, buttons in tour.TOUR_VOVIV_STEPS:
        steps += tour.presses(at, 0, buttons)
    steps += tour.presses(tour.TOUR_VOVIV_HOPS_AT, 0, tour.TOUR_VOVIV_HOPS, gap=1.0)
    steps += tour.presses(VOVIV_PAUSE_AT, 0, ["START", "START"], gap=1.0)
    return tour.pad_text("Voviv's bounce paused (--frontend-state=ID_BONUSGAMES_STATE --frames=1500 "
                         "--pad-script=Content/Host/TourVovivPause.pad).", [0], steps)


# ---- The ATV's preload jump ----

ATV_PRELOAD_SCRIPT = """\
-- The ATV's preload jump (--mission=TourAtvPreload, Content/Host/TourAtvPreload.pad).
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
CreateViewports(1)
Anim.LoadDefaultATVAnims()
AssignATV("QX_ATV_1", 1)
AddHud(0)
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
AddRider(0, "Riders/DemoRider")
-- A second ATV at the origin for a player with no control source: the late
-- pass rides it on its stored controls.
CreateATV("QX_ATV_1", 3)
EndLoadingScreen()
MoveVehicle(0, %g, %g, %g)
State.StartMission()
print("Tour ATV preload: the ATV waits on the flat")
"""

# In seconds: the throttle after the countdown's go (5 s), the left trigger
# held on the move until the charge is full and a second beyond it, then
# let go with the wheels down.
ATV_PRELOAD_STEPS = [(6.0, "press A"), (7.0, "press LTRIGGER"), (8.5, "release LTRIGGER"), (9.5, "release A")]
ATV_PRELOAD_PAD = "# The ATV's preload jump (--mission=TourAtvPreload --frames=700 " \
                  "--pad-script=Content/Host/TourAtvPreload.pad).\n" \
                  "0.0 0 insert\n" + "".join("%.2f 0 %s\n" % step for step in ATV_PRELOAD_STEPS)


def write_atv_preload(write, checked_lua):
    script = ATV_PRELOAD_SCRIPT % KIND_SWAP_START
    write(LEVEL + "/Scripts/TourAtvPreload.luc", checked_lua(script, "TourAtvPreload.luc"))
    write("Host/TourAtvPreload.pad", ATV_PRELOAD_PAD.encode("ascii"))


def main(write, checked_lua, run_tool, level_tool, content):
    write_kind_swap(write, checked_lua, run_tool, level_tool, content)
    write("Host/TourVovivPause.pad", voviv_pause_pad().encode("ascii"))
    write_atv_preload(write, checked_lua)
