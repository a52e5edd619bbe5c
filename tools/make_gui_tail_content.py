#!/usr/bin/python3
"""The content of the sound and HUD runs of tests/main/gui_tail_outcomes.py,
written into Content/ by make_content.py (at the end of its main):

  Levels/Demo/Scripts/GuiGrid.luc, Levels/Demo/World/GuiGrid.ent,
  Host/GuiGrid.pad           the race's three AI riders and two more on the
                             loop, the bike on the traffic road ridden flat
                             out into the car that stops before it: more AI
                             vehicles than the sound slots hear at once, and
                             the AI riders' lines on the hit (--mission=GuiGrid)
  Levels/Demo/Scripts/GuiPeds.luc, Levels/Demo/World/GuiPeds.ent,
  Host/GuiPeds.pad           the same five AI riders with pedestrians on
                             their line past the low ramp, the bike waiting
                             by the start: an AI rider runs one down and says
                             his hit-pedestrian line (--mission=GuiPeds)
  vehicles/bikes/QX_Moto_15/     the sixth slot's AI bike (its rider is always
                             the devil): the demo dirt bike, whole, as
                             QX_Moto_1 is
"""
import make_level_content as level
import make_model_content as models

LEVEL = "Levels/Demo"
GRID_ENTITIES = LEVEL + "/World/GuiGrid.ent"

# Two more spawners of AI riders (code 50) on the loop, at grid positions 4
# and 5, behind the race's three.
MORE_GRID = [("Grid4", (2.0, -8.0, -14.0)), ("Grid5", (-2.0, -8.0, -18.0))]

# The bike starts where the traffic-hit tour starts it (x 70).
GRID_SCRIPT = """\
-- Five AI riders on the loop and the bike on the traffic road
-- (--mission=GuiGrid, Content/Host/GuiGrid.pad).
StartLoadingScreen("gui/loading_demo", 0)
LoadMapEntities("%s")
LoadLevel("Demo")
CreateViewports(1)
CreateDevFreerideVehicle()
Anim.LoadDefaultDirtBikeAnims()
Anim.LoadDefaultMotoBikeAnims()
AddRider(0, "Riders/DemoRider")
TriggerMapEntity("Grid1")
TriggerMapEntity("Grid2")
TriggerMapEntity("Grid3")
TriggerMapEntity("Grid4")
TriggerMapEntity("Grid5")
EndLoadingScreen()
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
MoveVehicle(0, 70, -8, 0)
State.StartMission()
print("Gui grid: five AI riders on the loop, the bike on the traffic road")
""" % GRID_ENTITIES

# The pedestrians stand on the racers' line past the low ramp, 50 to 60 m
# from the waiting bike's camera, where they are lent bodies (centre, half
# extents, angles, enabled, count).
PEDS_ENTITIES = LEVEL + "/World/GuiPeds.ent"
PEDS_GROUP = (0.0, -8.0, 50.0)
PEDS_SCRIPT = """\
-- Five AI riders and pedestrians on their line; the bike waits by the start
-- (--mission=GuiPeds).
StartLoadingScreen("gui/loading_demo", 0)
LoadMapEntities("%s")
LoadLevel("Demo")
CreateViewports(1)
CreateDevFreerideVehicle()
Anim.LoadDefaultDirtBikeAnims()
Anim.LoadDefaultMotoBikeAnims()
AddRider(0, "Riders/DemoRider")
TriggerMapEntity("Grid1")
TriggerMapEntity("Grid2")
TriggerMapEntity("Grid3")
TriggerMapEntity("Grid4")
TriggerMapEntity("Grid5")
Pedestrian.CreatePedestrianRagdolls(3)
Pedestrian.AllowPedestrialRagdoll(true)
EndLoadingScreen()
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
MoveVehicle(0, 7, 0, -4)
State.StartMission()
print("Gui peds: five AI riders, pedestrians on their line")
""" % PEDS_ENTITIES

# The pad is only plugged in: the bike waits.
PEDS_PAD = "# The bike waits by the start (--mission=GuiPeds --frames=600\n" \
           "# --pad-script=Content/Host/GuiPeds.pad).\n0.0 0 insert\n"

GRID_STEPS = [(1.0, "stick LY 16000"), (1.0, "press A"), (4.0, "release A"), (4.0, "stick LY 0")]
GRID_PAD = "# Five AI riders and the bike into a traffic car (--mission=GuiGrid --frames=300\n" \
           "# --pad-script=Content/Host/GuiGrid.pad).\n0.0 0 insert\n" + \
           "".join("%.2f 0 %s\n" % step for step in GRID_STEPS)


def grid_rows():
    rows = []
    for number, (name, position) in enumerate(MORE_GRID, 4):
        # As the race's grid rows: code, place on ground, position, angles,
        # removed and completed pairs, path group and parameter, spawn on
        # trigger, row path, row count.
        rows.append(["57", name, "u:50", "u:1"] + level._f(*position) + level._f(0, level.HEADING_FORWARD, 0) +
                    level._pair("", 0) + level._pair("", 0) + ["id:LoopPaths", "u:%d" % number, "u:1", "u:0", "i:0"])
    return rows


def main(write, level_tool, content):
    for name, data in models.bike_files("vehicles/bikes/QX_Moto_15/"):
        write(name, data)
    write(LEVEL + "/Scripts/GuiGrid.luc", level.checked_lua(GRID_SCRIPT, "GuiGrid.luc"))
    level.run_tool(level_tool, ["ent", content, GRID_ENTITIES] + [w for row in grid_rows() for w in ["--entity"] + row])
    write("Host/GuiGrid.pad", GRID_PAD.encode("ascii"))
    write("Host/GuiPeds.pad", PEDS_PAD.encode("ascii"))
    write(LEVEL + "/Scripts/GuiPeds.luc", level.checked_lua(PEDS_SCRIPT, "GuiPeds.luc"))
    people = ["115", "GridPeople"] + level._f(*PEDS_GROUP) + level._f(2.0, 1.0, 2.0) + level._f(0, 0, 0) + ["u:0", "i:4"]
    level.run_tool(level_tool, ["ent", content, PEDS_ENTITIES] +
                   [w for row in grid_rows() + [people] for w in ["--entity"] + row])
