#!/usr/bin/python3
"""Makes the demo level "Levels/Demo" in Content/ (called by make_content.py
before it packs the archive, with the level tool it built):

  Levels/Demo/World/Demo.kdt     the collision skin, Demo.row the world
                                 geometry (the same quads, the light records
                                 "ambient", "sun" and a point light "lamp",
                                 a translucent pane, three light patches on
                                 the pond (added, added by alpha, taken
                                 away) and the breakable boxes'
                                 world objects), Demo.pts the level's
                                 points (its "sun"), Demo.nin the camera boxes:
                                 all from the one description of the world
                                 in tools/level/demo_world.py (hills round a
                                 flat riding ground, three table-top ramps,
                                 a grind rail, a quarter pipe, a wall)
  Levels/Demo/World/anims.txt    one scrolling texture and one frame sheet,
                                 written by the tool; the world file's
                                 animation table names them for the pond's
                                 surface and the sign past the road's start
  Levels/Demo/Models/signsheet.bog  the sign's sheet of four cells
  Levels/Demo/World/Demo.ent     the map entities: a race of seven gates, respot
                                 points and area, relays (demo_entities below)
  Levels/Demo/World/Demo.wpd     the world particle placements: a smoke plume
                                 and a spark fountain beside the low ramp
  Levels/Demo/Scripts/Demo.luc   the level script (source text): fog, sun,
                                 heat haze, a halo, the "box01" smasher and
                                 the map entities
  Levels/Demo/Scripts/DemoMission.luc   the demo mission (source text) that
                                 the in-game state runs as it enters: the
                                 level, one viewport, the vehicle of the game
                                 setup before the ramp, the mission's start
                                 and a cutscene
  Levels/Demo/Scripts/DemoParty2.luc .. DemoParty4.luc   the demo mission
                                 for 2 to 4 local players (--players=N)
  Levels/Demo/Scripts/DemoRace.luc, DemoContest.luc   the demo race (three
                                 AI riders of the grid) and the demo contest
                                 (the game-mode entity of DemoContest.ent)
  Levels/Demo/Scripts/DemoRace2.luc .. DemoRace4.luc   the demo race for 2
                                 to 4 local players (--players=N), no AI
  Levels/Demo/Scripts/DemoTag.luc, DemoElimination.luc, DemoBonus.luc,
  DemoGrab.luc                   the party games for two riders (tag and
                                 theft, the letter game, the bonus games,
                                 the crash grab with its grab crates)
                                 over the game-mode entity of DemoGame.ent;
                                 DemoTag3.luc .. DemoGrab4.luc for three
                                 and four riders
  Levels/Demo/Scripts/DemoNotice.luc   the demo mission, then its
                                 description in the notice box (the message
                                 entity of DemoNotice.ent)
  Host/Notice.pad                reads and closes that notice, then pulls
                                 port 0's pad for a second
  Levels/Demo/Scripts/DevMission.luc, RestartMission.luc   a developer start
                                 from the game setup and a quick-load restart
  Host/Party.pad                 pads 0 to 3 of a party (--players=N)
  Host/PartyTurns.pad            pads 0 to 3 of the turn games: throttle held,
                                 pad 0 trying tricks
  Host/PartyLetters.pad          pads 0 and 1 of the letter game to its end:
                                 rider 1 sets a score twice (over the low
                                 ramp, then on the flat), rider 2 stays put
                                 and takes both letters of the word
  Host/DemoRide.pad              a pad script for --pad-script: off the low
                                 ramp into the pond, a turbo burst, a crash
                                 into the medium ramp, start pressed twice
  Levels/Demo/Scripts/DemoCrash.luc,
  Host/CrashRide.pad             the crash drop: a brittle bike falls 13.5 m
                                 and breaks up on landing (--mission=DemoCrash)
  Levels/Demo/Scripts/DemoCrashFail.luc,
  Levels/Demo/World/DemoCrashFail.ent
                                 the same drop, failed by a timer while the
                                 rider is down (--mission=DemoCrashFail)
  Host/SmashRide.pad             a pad script for --pad-script: over the
                                 low ramp and into the breakable boxes
  Host/TrafficStop.pad           a pad script for --pad-script: the bike
                                 stops on the traffic road, a car stops
                                 before it; the bike knocks it off its road
                                 and respots, and the car rejoins its road
  Host/DemoRace.pad              the bike of the demo race ridden round its
                                 two laps to the finish (--mission=DemoRace)
  Levels/Demo/Scripts/DemoHud.luc, Levels/Demo/World/DemoHud.ent,
  Host/HudRide.pad               the HUD ride: a talk marker under the bike's
                                 start behind the high ramp, a scored air
                                 trick off it and a crash into the long wall
                                 (--mission=DemoHud)
  Levels/Demo/Scripts/DemoKinds.luc, Levels/Demo/World/DemoKinds.ent,
  Host/KindsRide.pad             the map-entity kinds ride: a skipped opening
                                 cutscene, a mission giver's mission to its
                                 success, a gap over the low ramp, markers,
                                 sound, fire and a moving platform
                                 (--mission=DemoKinds)
  Levels/Credits/MissionScripts/Credits.lua, Credits/credits.txt
                                 the credits roll (--credits)
  Host/SelectRide.pad            the boot, free ride and the vehicle select
                                 page's list, variants and a locked bike
  Host/FirstRide.pad             a pad script from the boot through the main
                                 menu to the ride over the low ramp (a jump,
                                 a trick, a bail and a respot) and back by
                                 the pause menu
  Host/Boot.pad                  a pad script from the start: through the boot
                                 and the menus to free ride and the ride
  Host/TwoPlayers.pad            pads in ports 0 and 2 through the multiplayer
                                 set-up (join, tag, a level, 3 minutes) to the
                                 start
  Host/FreeRide.pad              free ride on the open first country, after a
                                 locked one refused
  Host/CarTest.pad               the developer menu's physics test level: the
                                 kart driven ahead, through a turn and back
  Levels/Test/Phy_Test/World/Phy_Test.ent   the physics test level's boats
                                 on a loop and row of riding-points pickups
  Levels/<level>/MissionScripts/<level>_Mission_Freeride.lua, _Multiplayrace,
  _TagStunt, _CashGrab           each progression level's mission scripts the
                                 front end names (source text, parsed by
                                 luac5.1 here), all riding the demo world
                                 (free ride: the bike alone, without the
                                 level's race)
  Host/FrontEndWalk.pad          a pad script for --frontend-state=
                                 ID_MAINMENU_STATE: free ride through the
                                 select screens to the game start, then a ride
  Smashers/Demo/box01_intact.rom and .ink   that smasher's intact model: a
                                 2 x 2 x 2 box
  Smashers/Demo/box01_part1part.rom, box01_part2part.rom   its two parts, the
                                 lower and the upper half of the box
  Smashers/Demo/box01_parts.pts  the parts' points (the corners of each half,
                                 "part<n>point<k>"), written by the tool;
                                 the same files for glasspanel, TKR_Barrier
                                 and pallete, the credits roll's targets
  Env/Env1.bog, Env/Env2.bog     the environment maps of placed models
  Levels/shared/Textures/xboxfilter.bog   the screen filter's lookup ramp
  Settings/Materials.xml,        the level's surface materials (the floor's
  Settings/Smashers.xml,         and the ramp's), smasher types (box01) and
  Settings/Physicals.xml         physical props (the barrel; the crate the
                                 spawners' code 701 makes)
  Objects/Demo/*.rom, .hsc, pendulum.pts   the scripted objects' models,
                                 collision boxes and the pendulum's pins

The skin, the world geometry, the camera boxes, the point file and the
texture-animation list are written by build/tools/zorvex-level, the game's
own writers; the floor lies at y = -9, where the level loader sets the
"box01" smasher down, and the world draws what the skin holds.
"""
import math
import os
import subprocess
import sys

import make_map_content
import make_tour_content
import make_model_content as models
from level import demo_world

LEVEL = "Levels/Demo"

# The world itself (skin, geometry, camera boxes, objects and start) is
# described once, in tools/level/demo_world.py.
FLOOR_Y = demo_world.FLOOR_Y
SKIN_QUADS = [q[:5] for q in demo_world.skin_quads()]

# World geometry: texture names, light records (name, type, range in
# hundredths, position, direction, colour 0..255) and leaves of quad meshes
# (corners, texture index, mesh flags, ARGB colour).
WORLD_TEXTURES = ["white"]
WORLD_LIGHTS = [
    ("ambient", 0, 0, (0, 0, 0), (0, 0, 0), (90, 90, 100)),
    ("sun", 0, 0, (0, 0, 0), (0.3, -1, 0.2), (255, 240, 220)),
    ("lamp", 2, 1500, (0, -6, 15), (0, -1, 0), (255, 200, 120)),
]
# The level point file's "sun": Sun.Enable stands the sun along it turned
# round, so it lies along the sun light's direction.
SUN_POINT = (0.3, -1, 0.2)
WORLD_LEAVES = demo_world.world_leaves()
WORLD_OBJECTS = demo_world.world_objects()

# Camera boxes: centre, half extents, cost and the ids hidden from inside;
# the registry's id counts (meshes, instances, halos, camera boxes).
CAMERA_BOXES = demo_world.camera_boxes()
REGISTRY_IDS = (1, 2, 2, len(CAMERA_BOXES) + 1)

# Texture animations: (texture, u period, v period) of each roll animation.
ROLL_ANIMS = [("water", 0, 4)]
# The world file's texture-animation table, and the meshes each entry moves:
# the pond's surface scrolls with "water" (its texture is plain white, so the
# scroll leaves the picture as it was).
WORLD_TEX_ANIMS = [("water", [demo_world.pond()[:4]])]

# A sign that steps through the four cells of a texture sheet (a frame
# animation): it stands past the traffic road's start, behind every other
# run's rider, facing -z and drawn from its front only, so that only a rider
# out there facing up the road sees it. Each cell is a colour
# with one to four white bars, so that a frame shows which cell is up.
# (A name of letters and digits alone: the list file splits names at other
# characters.)
# ---- Mirror quads and face-me sprites of the world file ----
# One upright pane by the far-left corner of the flat, facing the start (its
# corners go round it): the world loader computes its plane. The level's
# mirror list stays empty, so it shows nothing.
WORLD_MIRRORS = [(-28.0, demo_world.FLOOR_Y, -30.0, -28.0, demo_world.FLOOR_Y + 2.0, -30.0,
                  -30.0, demo_world.FLOOR_Y + 2.0, -30.0, -30.0, demo_world.FLOOR_Y, -30.0)]


def world_face_mes():
    """A small upright sprite standing at the middle of the ground block
    under the start, inside that leaf's sphere: the loader hangs it on the
    leaf without growing it. (name, texture, position, axis, anchor, width,
    height, colour)"""
    x0, z0 = demo_world.EXTENT[0], demo_world.EXTENT[1]
    block = 2 * demo_world.GRID
    x = x0 + (math.floor(-x0 / block) + 0.5) * block
    z = z0 + (math.floor(-z0 / block) + 0.5) * block
    return [("startpost", WORLD_TEXTURES[0], (x, demo_world.FLOOR_Y, z), (0.0, 1.0, 0.0), 1, 0.2, 0.2,
             0xFFFFFFFF)]


SIGN_TEXTURE = "signsheet"
SIGN_CELLS = [(0.0, 0.0), (0.5, 0.0), (0.0, 0.5), (0.5, 0.5)]
SIGN_CELL_COLOURS = [0xFFC03030, 0xFF30A040, 0xFF3050C0, 0xFFD0B020]
SIGN_FRAMES_PER_SECOND = 2.0
SIGN_AT = (-72.0, -33.0)
SIGN_QUAD = ((SIGN_AT[0] - 1.5, FLOOR_Y + 0.1, SIGN_AT[1]), (SIGN_AT[0] - 1.5, FLOOR_Y + 2.3, SIGN_AT[1]),
             (SIGN_AT[0] + 1.5, FLOOR_Y + 2.3, SIGN_AT[1]), (SIGN_AT[0] + 1.5, FLOOR_Y + 0.1, SIGN_AT[1]))
SIGN_LEAF = [SIGN_QUAD + (len(WORLD_TEXTURES), 0, 0xFFFFFFFF)]
WORLD_TEX_ANIMS.append((SIGN_TEXTURE, [SIGN_QUAD]))


def sign_texture():
    """64 x 64 texels: four 32 x 32 cells, cell k (row-major) its colour
    crossed by k + 1 white bars."""
    def texel(x, y):
        cell = (y // 32) * 2 + x // 32
        bars = cell + 1
        band = (y % 32) * (2 * bars + 1) // 32
        return 0xFFF0F0F0 if band % 2 == 1 and 4 <= x % 32 < 28 else SIGN_CELL_COLOURS[cell]
    return models.bog(64, 64, texel)

LEVEL_SCRIPT = """\
-- The demo level's script, run by LoadLevel once the level is placed.
print("Demo level: fog, sun, heat haze, a halo and the box01 smasher")
LoadSkyDome("sky_dome.rom")
LoadSkyDomeClouds("sky_clouds.rom", 0.02, 1)
Fog.Enable(true)
Fog.SetDistance(30, 260)
Fog.SetColour(1, 0.8, 0.85, 0.9)
Fog.SetRange(0, 1)
Fog.SetDensity(0.25)
-- To the viewports that exist (none while the level loads: the mission's
-- viewports take the fog when they are made, and again at its own call).
Fog.ApplySettings()
Sun.SetLevelBrightnessScalar(0.9)
HeatHaze.SetStartDistance(0.9)
HeatHaze.SetColour(1, 1, 0.95, 0.9)
-- The sun along the level's "sun" point, with its reflection on the water.
Sun.Enable()
-- Low ahead of the start, so the ride sees the sun and its flare chain.
Sun.SetPosition(0.35, 0.22, 1)
Sun.SetReflectionBrightness(0.6)
Sun.SetReflectionSize(1.5)
Sun.SetReflectionLength(6)
-- The lamp beyond the ramps: a warm flickering halo with a lens flare.
local lamp = Halo.CreateFlicker()
if lamp == nil then
  print("Demo level: no lamp halo made")
else
  Halo.SetPosition(lamp, -8, -2, 60)
  Halo.SetNormal(lamp, 0, 0, -1)
  Halo.SetColour(lamp, 1, 1, 0.85, 0.5)
  Halo.SwitchSetOnOffColours(lamp, 1, 1, 0.85, 0.5, 0, 1, 0.85, 0.5)
  Halo.SetFlareType(lamp, 2)
  Halo.SetGlow(lamp, 0.6)
  Halo.SetSharpness(lamp, 0.5)
  Halo.FlickerSetRanges(lamp, 2, 6, 1, 2, 0.05, 0.3)
end
-- A green beacon across from it that fades in as the level starts.
local beacon = Halo.CreateSwitch()
if beacon ~= nil then
  Halo.SetPosition(beacon, 8, -3, 60)
  Halo.SetNormal(beacon, 0, 0, -1)
  Halo.SwitchSetOnOffColours(beacon, 1, 0.2, 1, 0.3, 0, 0.2, 1, 0.3)
  Halo.SwitchSetSwitchTime(beacon, 0.5)
  Halo.SetGlow(beacon, 0.5)
  Halo.SetSharpness(beacon, 0.3)
end
-- Its timer object switches it off and on.
DemoBeacon = beacon
Object.CreateScriptedObject("levels/Demo/Beacon", 8, -3, 60)
-- A plain white halo high above the finish, the third kind.
local marker = Halo.Create()
if marker ~= nil then
  Halo.SetPosition(marker, 0, 6, 72)
  Halo.SetNormal(marker, 0, 0, -1)
  Halo.SetColour(marker, 1, 0.85, 0.9, 1)
  Halo.SetGlow(marker, 0.4)
  Halo.SetReflectionLength(marker, 0)
end
-- The lamp hums once as the level starts.
Sound.PlayLua3DSoundOneShot("Hum_Zone", -8, -2, 60)
HeatHaze.SetEnable()
HeatHaze.ApplySettings()
-- The full-screen filter: a little stronger than the default; no bloom.
Bloom.SetEnabled(true)
SetXBoxFilterBlur(0.5)
SetXBoxFilterIntensity(0.8)
LoadAllSmashers(true)
-- The race, respot points and logic of the level.
-- Two pedestrian characters and four bodies for the map's pedestrian area.
Pedestrian.LoadCharacter("Pedestrians/Man", 0)
Pedestrian.LoadCharacter("Pedestrians/Woman", 1)
Pedestrian.CreatePedestrians(4)
-- AI traffic: the road round the level comes first, alone, so that the
-- cars are placed on it and not on the race loop of the level's entities.
LoadMapEntities("Levels/Demo/World/Traffic.ent")
InitialiseMapEntities()
ColorAITraffic(2, 1, 0.95, 0.55, 0.1)
AddAITraffic("DemoCar", 4)
-- A mission may name the level's entities before it loads the level (the
-- modes that are no race ride without it: a racing bike records no replay,
-- and the race would end the mission through its result window). The name
-- holds for this load only: the next mission in the same state chooses again.
LoadMapEntities(rawget(_G, "DemoEntities") or "Levels/Demo/World/Demo.ent")
DemoEntities = nil
-- A mission's own entities beside the level's, named the same way: loaded
-- here, they are initialised once with the level's (loaded before the
-- traffic's, every initialising pass would set them up again).
if rawget(_G, "DemoMoreEntities") then
  LoadMapEntities(DemoMoreEntities)
end
DemoMoreEntities = nil
InitialiseMapEntities()
-- The current profile through GameData1.gpd on the save drive and back.
SaveData()
LoadData()
"""


MISSION_SCRIPT = """\
-- The demo mission, named by the start-up script (SetMissionScript) and run
-- by the in-game state as it enters: the level, one full-screen viewport, a
-- the chosen vehicle before the ramp (at the origin, above the floor), and the start.
-- The loading page (its thread says so in the log): the demo background,
-- the first level name.
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
-- The level script asked for its smasher; the switch goes off again.
LoadAllSmashers(false)
CreateViewports(1)
-- The player's vehicle as the vehicle select page wrote it into the game
-- setup (a pad player), followed by viewport 0 with its HUD.
CreateDevFreerideVehicle()
Anim.LoadDefaultDirtBikeAnims()
Anim.LoadTrickDirtBikeAnims()
AddRider(0, "Riders/DemoRider")
-- A cutscene that hides the bike and shows it again. It comes before the
-- loading ends: the level's race starts when it does (its start message),
-- and a race goes on from a cutscene only through its start.
State.PauseForCutscene()
ShowVehicle(0, 0)
local during = State.GetMissionState()
-- The scripted camera looks at the start from beside the ramp, then the
-- follow camera takes over again.
Camera.SetScriptedCameraPosition(0, 12, 4, -6)
Camera.SetScriptedCameraLookat(0, %g, %g, %g)
Camera.SetScriptedCamera(0)
Camera.SetFollowCamera(0)
ShowVehicle(0, 1)
State.ResumeAfterCutscene()
print("Demo mission: cutscene, mission state " .. during .. ", then " .. State.GetMissionState())
EndLoadingScreen()
-- The replay keeps the ride's last seconds from here on.
Replay.Initialise()
Replay.Record()
-- The level's objectives, and the progress the profile stored for them.
LoadDeportationObjectives("Levels/Demo/Objectives.xml", "Demo")
LoadObjectives()
State.StartMission()
print("Demo mission: started")
-- Scripted objects left of the start: a spinner with a plant, a mover and
-- a pendulum.
Object.CreateScriptedObject("levels/Demo/Spinner", -25, -6, 20)
Object.CreateScriptedObject("levels/Demo/Mover", -45, -8.4, 0)
Object.CreateScriptedObject("levels/Demo/Pendulum", -50, -5, 20)
-- Viewport 0 follows the bike, which takes pad 0, and moves nearer the ramp.
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
MoveVehicle(0, %g, %g, %g)
-- The filter on viewport 0 and the level's fog to it once more.
FilterEffectsOn(0)
Fog.ApplySettings()
-- The tuning at the values the ride is made for (the bike's own revs), the
-- crash timing kept, and a chime as the ride starts.
SetGravity(-25)
PhysicsFrequency(60)
EnableCrash(true)
SetRevsMax(13500)
GlobalSettings.BailTime(1.0)
Sound.PlayLua2DSoundOneShot("UI_Accept")
ForceAICrossOffset_AlwaysLeft()
-- A driverless ATV and trike (controller type 3) beside the bike.
CreateATV("QX_ATV_1", 3)
MoveVehicle(1, -3, 1, 6)
CreateTrike("QX_Trike_1", 3)
MoveVehicle(2, 3, 1, 6)
""" % (demo_world.START + demo_world.START)

# The demo mission's own end: three of the demo level's ten items counted
# on the HUD's item bar (the level's counter entity, viewport 0).
DEMO_ITEM_COUNT = """\
TriggerMapEntity("ItemCounter")
TriggerMapEntity("ItemCounter")
TriggerMapEntity("ItemCounter")
"""

# The demo notice (tools/run.sh --mission=DemoNotice --progress
# --pad-script=Content/Host/Notice.pad): the demo mission, then its
# description in the session's notice box, from a message entity of
# DemoNotice.ent; then its start on the screen centre, its description in
# the scroll list, a warning and a tip on the prompt line.
NOTICE_OBJECT = """\
LoadMapEntities("Levels/Demo/World/DemoNotice.ent")
InitialiseMapEntities()
TriggerMapEntity("MissionNotice")
TriggerMapEntity("MissionStart")
TriggerMapEntity("MissionScroll")
TriggerMapEntity("MissionWarning")
TriggerMapEntity("MissionTip")
"""
# Notice.pad: the notice is read (the stick scrolls it down, UP a line back)
# and closed with A, then port 0's pad is pulled for a second and put back
# (START takes the port again and the pad-removed popup closes).
NOTICE_PAD = """\
# The demo notice (tools/run.sh --mission=DemoNotice --progress --frames=300 --pad-script=Content/Host/Notice.pad).
0.0 0 insert
0.6 0 stick LY -24000
0.9 0 stick LY 0
0.93 0 press UP
0.98 0 release UP
1.0 0 press A
1.1 0 release A
1.6 0 press A
1.7 0 release A
2.5 0 remove
3.5 0 insert
3.7 0 press START
3.8 0 release START
4.2 0 press A
4.3 0 release A
"""

# The demo level's entities less its race (demo_entities_without_race), for
# every mission that is no race.
DEMO_FREE_ENTITIES = "Levels/Demo/World/DemoFree.ent"

# The demo replay (tools/run.sh --mission=DemoReplay --frames=1200): the demo
# mission on the level without its race (DemoFree.ent: a racing bike keeps
# the recorder off), and a timer object that plays the ride back, restarts
# the replay and returns to live play.
# ReplayRide.pad: the bike rides over the low ramp with a trick and brakes
# before the timer plays the ride back (the letter game's attempt); the
# right trigger, held through the playback, plays it at full speed in place
# of the crash replay's slow motion.
def replay_ride_pad():
    lines = ["# The demo replay's ride (--mission=DemoReplay --frames=900).", "0.0 0 insert"]
    steps = [(1.0 + offset, step) for offset, step in LETTERS_ATTEMPT]
    steps += [(6.2, "press RTRIGGER"), (12.5, "release RTRIGGER")]
    lines += ["%g 0 %s" % step for step in sorted(steps, key=lambda step: step[0])]
    return "\n".join(lines) + "\n"


REPLAY_ENTITIES = """\
-- The level without its race: the bike records its ride.
DemoEntities = "%s"
""" % DEMO_FREE_ENTITIES
REPLAY_OBJECT = """\
-- The replay timer: the recorded ride played back, restarted, then left.
Object.CreateScriptedObject("levels/Demo/ReplayTimer", 0, 0, 0)
"""

# The particle editor (tools/run.sh --mission=DemoEditor --frames=600
# --pad-script=Content/Host/EditorRide.pad): the demo mission on the level
# without its race, with the editor's mode set before the viewport is made
# (so its editor camera owns an editor), and viewport 0 handed to that
# camera once the mission has started.
EDITOR_MODE = """\
-- The particle editor's mode: set before the viewports are made.
ParticleEditor.EnableParticleEditorMode()
"""
EDITOR_CAMERA = """\
-- Viewport 0 shows the particle editor; pad 1 drives it.
ParticleEditor.PEEnable(0)
print("Demo editor: viewport 0 shows the particle editor (camera type " .. Camera.GetType(0) .. ")")
-- The timer that saves the placements and loads them back.
Object.CreateScriptedObject("levels/Demo/EditorTimer", 0, 0, 0)
"""
# EditorRide.pad: pad 1 drives the editor: the preview on (Y), the cursor
# right and forward on the left stick, the orbit turned on the right
# stick, the next system (B), the preview off and the system placed (A),
# the camera drawn back (BLACK). Then, the preview on again, the cursor
# moved off the placed system, X to the turning mode (the stick turns it),
# X to the scaling mode (the stick scales it), X back to moving, A places a
# second; the timer object saves the two (15 s); the preview off leaves the
# cursor on the second, X deletes it; the timer loads the two back (17 s);
# the preview on and off finds the cursor on the second again, A picks it
# up. Last, the preview on again and B to the next system, the crash smoke,
# which the preview then emits until the run ends.
EDITOR_PAD = """\
# The particle editor (--mission=DemoEditor --frames=600).
0.0 0 insert
0.0 1 insert
1.5 1 press Y
1.6 1 release Y
2.0 1 stick LX 24000
3.0 1 stick LX 0
3.0 1 stick LY 24000
4.0 1 stick LY 0
4.2 1 stick RX 24000
5.2 1 stick RX 0
5.5 1 press B
5.6 1 release B
6.0 1 press Y
6.1 1 release Y
6.5 1 press A
6.6 1 release A
7.0 1 press BLACK
8.0 1 release BLACK
8.5 1 press Y
8.6 1 release Y
9.0 1 stick LX 24000
9.6 1 stick LX 0
10.0 1 press X
10.1 1 release X
10.5 1 stick LY 24000
10.5 1 stick LX 24000
11.5 1 stick LY 0
11.5 1 stick LX 0
12.0 1 press X
12.1 1 release X
12.5 1 stick LX 24000
13.3 1 stick LX 0
13.8 1 press X
13.9 1 release X
14.2 1 press A
14.3 1 release A
15.5 1 press Y
15.6 1 release Y
16.0 1 press X
16.1 1 release X
17.5 1 press Y
17.6 1 release Y
18.0 1 press Y
18.1 1 release Y
18.5 1 press A
18.6 1 release A
19.0 1 press Y
19.1 1 release Y
19.5 1 press B
19.6 1 release B
"""


# The demo race (tools/run.sh --mission=DemoRace --mission-type=12
# --laps=2): the demo mission's level and bike, then the three AI riders of
# the grid spawned before the loading ends, so the race's start puts them
# on the grid with the bike; the bike waits beside the start line.
RACE_SCRIPT = """\
-- The demo race (tools/run.sh --mission=DemoRace --mission-type=12 --laps=2):
-- the level with its race gates and controller, the bike of the game setup
-- beside the start line, and three AI riders on the loop through the gates.
StartLoadingScreen("gui/loading_demo", 0)
-- The race's ending: its finish ends the mission (the result window).
LoadMapEntities("Levels/Demo/World/DemoRace.ent")
LoadLevel("Demo")
LoadAllSmashers(false)
CreateViewports(1)
CreateDevFreerideVehicle()
Anim.LoadDefaultDirtBikeAnims()
-- The AI riders ride motorbikes: their riding clips.
Anim.LoadDefaultMotoBikeAnims()
AddRider(0, "Riders/DemoRider")
-- The AI riders of grid positions 1 to 3 (spawner code 50 on the loop).
TriggerMapEntity("Grid1")
TriggerMapEntity("Grid2")
TriggerMapEntity("Grid3")
EndLoadingScreen()
-- The bike waits beside the line: the AI riders race it at full pace
-- rather than easing off to keep near it.
SetMinCatchupFactor(1.0)
SetDevilsMinCatchupFactor(1.0)
-- The mission starts at the countdown's go (the world stands still until
-- then), not here.
print("Demo race: started")
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
MoveVehicle(0, 7, 0, -4)
"""

# The level exit the demo race's finish triggers (Levels/Demo/World/
# DemoRace.ent): no level to go to, so it ends the mission, which shows the
# race result window (payload: go-to word, level and slot + 1).
RACE_END_ENTITY = "RaceEnd"


def demo_race_end_entities():
    return [["108", RACE_END_ENTITY, "u:0", "i:0", "i:0"]]


# The demo contest (tools/run.sh --mission=DemoContest --mission-type=16, or
# 17 for the crash grab): the demo mission's level and bike with the
# game-mode entity, which makes the mode of the mission type, and its start.
CONTEST_SCRIPT = """\
-- The demo contest (tools/run.sh --mission=DemoContest --mission-type=16):
-- the level, the bike of the game setup, and the game-mode entity that runs
-- the stunt contest (16) or the crash grab (17) for the setup's minutes.
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
LoadAllSmashers(false)
LoadMapEntities("Levels/Demo/World/DemoContest.ent")
CreateViewports(1)
CreateDevFreerideVehicle()
Anim.LoadDefaultDirtBikeAnims()
AddRider(0, "Riders/DemoRider")
EndLoadingScreen()
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
MoveVehicle(0, %g, %g, %g)
TriggerMapEntity("Contest")
print("Demo contest: started")
""" % demo_world.START

# The party games (the game-mode entity of DemoGame.ent makes the mode of
# the setup's mission type): the riders side by side behind the start, each
# on its own pad. Tag and theft split the screen, each rider on its own
# viewport and HUD; the letter game and the bonus games share one viewport,
# which follows the rider whose turn it is. NAME.luc is for two riders,
# NAME3.luc and NAME4.luc for three and four (--players=N picks them).
PARTY_GAME_HEAD = """\
-- The level without its race: the game-mode entity makes the game.
DemoEntities = "%(free)s"
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
LoadAllSmashers(false)
LoadMapEntities("Levels/Demo/World/DemoGame.ent")
InitialiseMapEntities()
%(viewports)s
CreateDevFreerideVehicle()
Anim.LoadDefaultDirtBikeAnims()
AddRider(0, "Riders/DemoRider")
for i = 1, %(count)d - 1 do
  CreateBike("TestDirtBike", 1)
%(split)s  SetDriverControllerPort(i, i)
  AddRider(i, "Riders/DemoRider")
end
EndLoadingScreen()
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
for i = 0, %(count)d - 1 do
  MoveVehicle(i, %(x)g + 3 * i - 1.5 * (%(count)d - 1), %(y)g, %(z)g)
end
TriggerMapEntity("PartyGame")
"""
TAG_HEAD = """\
-- The demo tag game (tools/run.sh --players=%(count)d --mission=DemoTag --mission-type=7
-- --minutes=1; 8 for theft): %(count)d riders on split screens chase the icon.
"""
TAG_TAIL = """\
-- A new tag game resets its values: they are tuned once it runs.
TagImmuneTime(3)
TagHandicap(0.2)
TagRadius(3)
print("Demo tag: started")
"""
ELIMINATION_HEAD = """\
-- The demo letter game (tools/run.sh --players=%(count)d --mission=DemoElimination
-- --mission-type=9): %(count)d riders take turns on one screen to beat a combo.
"""
ELIMINATION_TAIL = """\
print("Demo elimination: started")
"""
BONUS_HEAD = """\
-- The demo bonus games (tools/run.sh --players=%(count)d --mission=DemoBonus
-- --mission-type=11, 13 or 14): three turns each from the start respot
-- point; the stretch over the low ramp is measured, and a respot after a
-- turn lands on the target point beyond it.
"""
BONUS_TAIL = """\
print("Demo bonus game: started")
"""
GRAB_HEAD = """\
-- The demo crash grab (tools/run.sh --players=%(count)d --mission=DemoGrab --mission-type=17
-- --minutes=1): %(count)d riders on split screens crash into the grab crates.
"""
# The grab crates break only under a thrown rider, each counting one to the
# rider's crash grab score: two rows across the riders' lanes, where a rider
# who bails over the first ramp slides on.
GRAB_CRATE_LANES = (-4.5, -1.5, 1.5, 4.5)
GRAB_CRATE_ROWS = (44.0, 85.0)
GRAB_TAIL = "".join('Object.CreateScriptedObject("levels/Demo/GrabCrate", %g, %g, %g)\n' %
                    (x, demo_world.SMASHER_Y, z) for z in GRAB_CRATE_ROWS
                    for x in GRAB_CRATE_LANES) + 'print("Demo crash grab: started")\n'


# The party games' choice of the level without its race (the multiplayer
# race takes it out again).
PARTY_FREE_LINES = '-- The level without its race: the game-mode entity makes the game.\nDemoEntities = "%s"\n' % (
    DEMO_FREE_ENTITIES)


def party_game_script(head, tail, count, split):
    x, y, z = demo_world.START
    values = {"count": count, "x": x, "y": y, "z": z, "free": DEMO_FREE_ENTITIES,
              "viewports": "CreateMPViewports()" if split else "CreateViewports(1)",
              "split": "  AddHud(i)\n  SetViewportDriver(i, i)\n" if split else ""}
    return (head + PARTY_GAME_HEAD + tail) % values


def party_game_scripts():
    for count in (2, 3, 4):
        suffix = "" if count == 2 else str(count)
        yield "DemoTag%s.luc" % suffix, party_game_script(TAG_HEAD, TAG_TAIL, count, True)
        yield "DemoElimination%s.luc" % suffix, party_game_script(ELIMINATION_HEAD, ELIMINATION_TAIL, count, False)
        yield "DemoBonus%s.luc" % suffix, party_game_script(BONUS_HEAD, BONUS_TAIL, count, False)
        yield "DemoGrab%s.luc" % suffix, party_game_script(GRAB_HEAD, GRAB_TAIL, count, True)
        yield "DemoRace%d.luc" % count, party_race_script(count)


# A developer start: the level and vehicle the game setup names, the
# vehicle's parameters read again.
DEV_MISSION_SCRIPT = """\
StartLoadingScreen("Demo", -1)
LoadDevLevelFromSetup()
CreateViewports(1)
CreateDevFreerideVehicle()
LoadParams()
EndLoadingScreen()
State.StartMission()
-- The light physics test objects: a blob before the camera, a ragdoll
-- thrown from the vehicle; the brakes of both wheels at one force.
JigTestCreateBlob()
JigTestCreateRagdoll(0)
SetBrakeForce(20)
"""

# The demo mission for N local players (tools/run.sh --players=N, N from 2
# to 4): the multiplayer viewports, player 0 from the game setup and a bike
# for each other player on its own pad, viewport and HUD, side by side
# behind the start; the race's countdown on every viewport starts the race.
PARTY_SCRIPT = """\
-- The demo mission for %(count)d local players (--players=%(count)d).
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
LoadAllSmashers(false)
CreateMPViewports()
CreateDevFreerideVehicle()
Anim.LoadDefaultDirtBikeAnims()
AddRider(0, "Riders/DemoRider")
for i = 1, %(count)d - 1 do
  CreateBike("TestDirtBike", 1)
  AddHud(i)
  SetViewportDriver(i, i)
  SetDriverControllerPort(i, i)
  AddRider(i, "Riders/DemoRider")
end
EndLoadingScreen()
SetDriverControllerPort(0, 0)
for i = 0, %(count)d - 1 do
  MoveVehicle(i, %(x)g + 4 * i - 2 * (%(count)d - 1), %(y)g, %(z)g)
end
State.StartMission()
print("Party: %(count)d players started")
"""


# The turn games' pads (tools/run.sh --players=2 --mission=DemoBonus
# --mission-type=11 --pad-script=Content/Host/PartyTurns.pad): every rider
# holds the throttle, so each attempt runs over the ramp to a crash, and
# lets it go for a moment every three seconds, so that a rider down asks
# for the respot; pad 0 also tries a trick every two seconds. In the letter
# game every such attempt bails, and the respot clears the best combo, so
# nobody takes a letter: the letter game has a pad of its own (below).
def party_turns_pad():
    lines = ["# The turn games' pads (--players=N --mission=DemoBonus or DemoElimination).",
             "0.0 0 insert", "0.0 1 insert", "0.0 2 insert", "0.0 3 insert"]
    steps = []
    for second in range(1, 1200, 3):
        for port in range(4):
            steps += [(second, "%d release A" % port), (second + 0.25, "%d press A" % port)]
    for second in range(2, 1200, 2):
        steps += [(second, "0 press X"), (second, "0 stick LY 24000"),
                  (second + 0.6, "0 release X"), (second + 0.6, "0 stick LY 0")]
    steps.sort(key=lambda step: step[0])
    lines += ["%g %s" % step for step in steps]
    return "\n".join(lines) + "\n"


# The letter game's pads (tools/run.sh --players=2 --mission=DemoElimination
# --mission-type=9 --frames=4550 --pad-script=Content/Host/PartyLetters.pad).
# The turns of this level run 901 frames (5 s of pause and countdown, the
# 10 s attempt, judged at once when the rider stands still), in the order the
# mode's never-reseeded shuffle gives: rider 2, rider 1, rider 2 in the first
# round, rider 1 then rider 2 in the second. Rider 2 (pad 1) stands still
# and scores nothing; rider 1 (pad 0) rides two attempts, at the fourth turn
# of the game too. Its first opens the throttle, jumps the low ramp with a
# trick, lands (its combo banks 140) and brakes to a stop before the
# attempt's time is up, so its score is the one to pass (braking on, it
# backs off slowly once stopped); rider 2 fails it and takes the first
# letter. Its second is the same presses from where the first stopped,
# beyond the ramp, on the flat (its combo banks 340); rider 2 fails that
# too, and with the demo's two-letter word the game is over at frame 4469.
# Pad 0's presses on rider 2's turns reach nothing: only the holder's input
# is unlocked. The pads follow the frames of this level: a
# change to the level's layout, the bike's handling or the mission's start
# asks for them again.
LETTERS_FIRST_RIDE = 264
LETTERS_TURN_FRAMES = 901
LETTERS_ATTEMPT = [(0.0, "press A"), (1.3, "release A"), (2.0, "press X"), (2.0, "stick LY 24000"),
                   (2.6, "release X"), (2.6, "stick LY 0"), (3.4, "press B"), (9.0, "release B")]
LETTERS_RIDES = [(1, LETTERS_ATTEMPT), (3, LETTERS_ATTEMPT)]


def party_letters_pad():
    lines = ["# The letter game's pads (--players=2 --mission=DemoElimination --mission-type=9).",
             "0.0 0 insert", "0.0 1 insert"]
    for turn, attempt in LETTERS_RIDES:
        start = (LETTERS_FIRST_RIDE + turn * LETTERS_TURN_FRAMES) / 60.0
        lines += ["%g 0 %s" % (round(start + offset, 4), step) for offset, step in attempt]
    return "\n".join(lines) + "\n"


def party_script(count):
    x, y, z = demo_world.START
    return PARTY_SCRIPT % {"count": count, "x": x, "y": y, "z": z}


# The four pads of a party (tools/run.sh --players=4 --pad-script=Content/Host/Party.pad):
# every rider opens the throttle at a time of its own and steers its own way,
# so that each viewport follows a different line. In the one-minute tag game
# the results table opens near 65.5 s; a fresh A on pad 0 a second later
# asks the retry question.
# The crash grab of two riders (tools/run.sh --players=2 --mission=DemoGrab
# --mission-type=17 --minutes=1 --pad-script=Content/Host/PartyGrab.pad):
# both hold the throttle, bail over the first ramp and slide into the grab
# crates of their lanes; the results table opens near 65.5 s.
PARTY_GRAB_PAD = """\
# The crash grab of two riders (tools/run.sh --players=2 --mission=DemoGrab --mission-type=17 --minutes=1
# --frames=4100 --pad-script=Content/Host/PartyGrab.pad).
0.0 0 insert
0.0 1 insert
0.5 0 press A
0.7 1 press A
"""
PARTY_PAD = """\
# The party ride (tools/run.sh --players=4 --frames=900 --pad-script=Content/Host/Party.pad).
0.0 0 insert
0.0 1 insert
0.0 2 insert
0.0 3 insert
0.5 0 press A
0.7 1 press A
0.9 2 press A
1.1 3 press A
2.0 1 stick LX -16000
2.0 2 stick LX 16000
2.5 3 stick LX -32000
3.0 1 stick LX 0
3.0 2 stick LX 0
3.2 3 stick LX 0
6.0 0 release A
6.0 1 release A
6.0 2 release A
6.0 3 release A
66.5 0 press A
66.7 0 release A
"""

# The scripted set pieces (tools/run.sh --mission=DemoObjects --frames=720
# --pad-script=Content/Host/ObjectsRide.pad), right of the high ramp, off
# the first ride's line: the bike starts at x 50 heading along +z with a
# trash bike on a tow rope behind it, rides through a pinata hanging on its
# rope (one hit breaks it), passes a hitcher who is towed on a rope for
# three seconds, and bails and respots (the trash bike is let go and put
# back at its start); a smoking barrel with a ground shadow stands to the
# left of the way, ahead of the start.
OBJECTS_SCRIPT = """\
-- The scripted set pieces (--mission=DemoObjects, Content/Host/ObjectsRide.pad).
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
LoadAllSmashers(false)
CreateViewports(1)
CreateDevFreerideVehicle()
Anim.LoadDefaultDirtBikeAnims()
AddRider(0, "Riders/DemoRider")
EndLoadingScreen()
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
MoveVehicle(0, 50, -8, -20)
State.StartMission()
Object.CreateScriptedObject("levels/Demo/TrashBike", 50, -8, -25)
-- The pinata hangs 5.5 m below its anchor, 9 m above the object.
Object.CreateScriptedObject("levels/Demo/Pinata", 50, -11.7, -12)
Object.CreateScriptedObject("levels/Demo/Hitcher", 50, -9, -2)
local barrel = Object.CreateScriptedObject("levels/Demo/Smoker", 47, -8, -4)
-- A ground shadow under the barrel.
Object.AddShadow(barrel, "Traffic/Shared/ShadowGen")
print("Demo objects: started")
"""

OBJECTS_RIDE_PAD = """\
# The set-pieces ride (tools/run.sh --mission=DemoObjects --frames=720 --pad-script=Content/Host/ObjectsRide.pad).
0.0 0 insert
0.5 0 press A
7.0 0 press BLACK
7.2 0 release BLACK
8.5 0 release A
9.0 0 press A
9.2 0 release A
"""

# The crash drop (--mission=DemoCrash --frames=240 --pad-script=
# Content/Host/CrashRide.pad): a brittle bike (its own low crash limits) is
# lifted 13.5 m over the flat right of the high ramp and falls. Its landing
# stops it harder in one substep than its crash limits allow: an impact
# crash, the bike breaks up (wheels and exhaust off) and its crash burst
# flies.
CRASH_SCRIPT = """\
-- The crash drop (--mission=DemoCrash, Content/Host/CrashRide.pad).
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
CreateViewports(1)
-- The demo dirt bike with low crash limits (its own bike.params); the
-- session gives it player slot 1.
CreateBike("CrashTestBike", 1)
Anim.LoadDefaultDirtBikeAnims()
AddRider(1, "Riders/DemoRider")
EndLoadingScreen()
SetViewportDriver(0, 1)
SetDriverControllerPort(1, 0)
MoveVehicle(1, 50, 5, -20)
State.StartMission()
print("Demo crash: the bike drops from 13.5 m")
"""

# The crash drop's failed mission (--mission=DemoCrashFail --frames=240
# --pad-script=Content/Host/CrashRide.pad): the same drop, with a 3 s
# timer started with the level whose end shows the failure notice while the
# rider lies on the ground: the notice ends the bail view at once and
# respots the player.
CRASH_FAIL_SCRIPT = CRASH_SCRIPT.replace("(--mission=DemoCrash,", "(--mission=DemoCrashFail,", 1).replace(
    'LoadLevel("Demo")\n',
    '-- A timer started with the level, whose end is the failure notice.\n'
    'LoadMapEntities("Levels/Demo/World/DemoCrashFail.ent")\nLoadLevel("Demo")\n', 1).replace(
    'print("Demo crash: the bike drops from 13.5 m")', 'print("Demo crash: the bike drops from 13.5 m; the timer runs")', 1).replace(
    "SetViewportDriver(0, 1)\n", "-- Its HUD, whose bail view the notice ends.\nAddHud(0)\nSetViewportDriver(0, 1)\n", 1)


CRASH_FAIL_SECONDS = 3


def demo_crash_fail_entities():
    """The rows of DemoCrashFail.ent (see CRASH_FAIL_SCRIPT)."""
    return [["10", "FailStart"] + _pair("FailTimer", TRIGGER),
            ["60", "FailTimer", "i:%d" % CRASH_FAIL_SECONDS] + _pair("FailNotice", TRIGGER) + ["u:0"],
            ["104", "FailNotice"]]


CRASH_RIDE_PAD = """\
# The crash drop (tools/run.sh --mission=DemoCrash --frames=240 --pad-script=Content/Host/CrashRide.pad):
# the brittle bike falls 13.5 m with the throttle open and breaks up on landing.
0.0 0 insert
0.5 0 press A
"""

# The HUD ride (tools/run.sh --mission=DemoHud --frames=900
# --pad-script=Content/Host/HudRide.pad): the start-up demo mission with the
# bike lined up with the high ramp from far enough back for a long flight off
# it, and a talk marker where it stands (Levels/Demo/World/DemoHud.ent), so
# the button-press bar slides in before the ride. Its air-trick slots hold
# tricks with a rider clip: a trick lands only once its clip has run out.
HUD_START = (30.0, 0.0, -35.0)
HUD_TRICKS = "Anim.LoadTrickDirtBikeAnims()\n" + "".join(
    'Anim.LoadTrickAnims(%d, "%s")\n' % (slot, name) for slot, name in enumerate(
        ("DirtBike_BarHop", "DirtBike_Switch_Hand_Double_Can", "DirtBike_Flatiner", "DirtBike_KissOfDeathRuler",
         "DirtBike_LazyBoy", "DirtBike_Oxecutioner", "DirtBike_Stripper", "DirtBike_SuperCanIndianAir")))
assert "MoveVehicle(0, %g, %g, %g)\n" % demo_world.START in MISSION_SCRIPT
HUD_SCRIPT = MISSION_SCRIPT.replace("Anim.LoadTrickDirtBikeAnims()\n", HUD_TRICKS, 1).replace(
    "MoveVehicle(0, %g, %g, %g)\n" % demo_world.START, "MoveVehicle(0, %g, %g, %g)\n" % HUD_START, 1).replace(
    'LoadLevel("Demo")\n',
    "-- A talk marker under the bike's start, made with the level's own\n"
    "-- entities (the level script initialises them all).\n"
    'LoadMapEntities("Levels/Demo/World/DemoHud.ent")\nLoadLevel("Demo")\n', 1)


DRIVERLESS_VEHICLES = """\
-- A driverless ATV and trike (controller type 3) beside the bike.
CreateATV("QX_ATV_1", 3)
MoveVehicle(1, -3, 1, 6)
CreateTrike("QX_Trike_1", 3)
MoveVehicle(2, 3, 1, 6)
"""
assert DRIVERLESS_VEHICLES in MISSION_SCRIPT

# The map-entity kinds ride (--mission=DemoKinds --pad-script=
# Content/Host/KindsRide.pad): the start-up demo mission with the kinds of
# Levels/Demo/World/DemoKinds.ent loaded beside the level's own: a
# skippable opening cutscene round the start, then a mission giver beside
# the bike whose prompt starts a mission (a 60 s timer and a score target to
# the success notice), a gap challenge over the low ramp, a combo zone on
# its table, a mission marker and an arrow left of the lane, a sound
# emitter, a reverb zone and a fire on three nodes, and a platform carried
# back and forth with a crate on it.
KINDS_SCRIPT = MISSION_SCRIPT.replace("Anim.LoadTrickDirtBikeAnims()\n", "", 1).replace(
    DRIVERLESS_VEHICLES, "-- No driverless vehicles: the bike is the one player, whose score the\n"
    "-- score target counts and whose rider the cutscene looks at.\n", 1).replace(
    'LoadLevel("Demo")\n',
    "-- The kinds' entities beside the level's own (the level script loads\n"
    "-- and initialises them with its own, once).\n"
    'DemoMoreEntities = "Levels/Demo/World/DemoKinds.ent"\nLoadLevel("Demo")\n', 1)

# The pad in port 0: A tapped after the cutscene's first second skips it;
# A pressed again once the giver's prompt has faded in accepts the mission
# and, held, rides up the lane over the low ramp (the gap); it lets go in
# the air, so that the bike lands without a wheelie and banks the gap.
KINDS_RIDE_PAD = """\
# The kinds ride (--mission=DemoKinds --frames=720 --pad-script=Content/Host/KindsRide.pad).
0.0 0 insert
1.5 0 press A
1.6 0 release A
3.5 0 press A
5.2 0 release A
"""


def demo_kinds_entities():
    """The rows of DemoKinds.ent (see KINDS_SCRIPT)."""
    # The level script initialises the entities loaded before it twice: the
    # crate is spawned by the start message, once.
    rows = [["10", "KindsStart"] + _pair("KindsOpen", TRIGGER),
            ["100", "KindsOpen"] + _pair("Giver", DEACTIVATE) + _pair("Opening", TRIGGER) +
            _pair("PlatformCrate", TRIGGER)]
    # The opening: five camera nodes round the start (tension, continuity,
    # bias, next, position, zoom, look-ahead, time-scale offset) and a shot
    # looking at the rider along them (kind 2), skippable (mode 1), without
    # pausing the game (mode 2); its end and its skip both go on to the giver.
    nodes = [(-14.0, -4.0, -2.0), (-9.0, -3.0, -10.0), (0.0, -2.0, -13.0), (9.0, -3.0, -10.0), (14.0, -4.0, -2.0)]
    for i, point in enumerate(nodes):
        following = "Cam%d" % (i + 1) if i + 1 < len(nodes) else ""
        rows.append(["30", "Cam%d" % i] + _f(0, 0, 0) + ["id:" + following] + _f(*point) + _f(1.0, 1.0, 0.0))
    rows.append(["20", "Opening", "u:2", "u:0", "u:0", "id:Cam0", "id:"] + _f(0.0, 6.0, 0.0) + ["u:1"] +
                _pair("KindsPlay", TRIGGER) + _pair("KindsPlay", TRIGGER) + ["u:0"] + _f(0.0, 0.0) + ["u:2"])
    rows.append(["100", "KindsPlay"] + _pair("Giver", ACTIVATE))
    # The giver beside the bike's start, facing it: the pedestrians' man,
    # his idle clip, a nod when the bike comes near; accepting starts the
    # mission.
    rows.append(["127", "Giver"] + _f(3.5, -9.0, 8.0) + _f(0, -1.5708, 0) + ["t32:Pedestrians\\Man", "u:0", "u:1"] +
                _pair("GiverNod", TRIGGER) + _pair("", 0) + ["id:DESIGNER_NYC_BOSSTALKTO"] +
                _pair("KindsAccept", TRIGGER) + ["u:0"] + _pair("", 0))
    rows.append(["128", "GiverNod", "id:Giver", "t64:Pedestrians/man_acknowledge", "u:0"] + _f(1.0))
    # The mission: begun by the controller, running from the start notice,
    # which starts the timer (60 s, shown) and the score target; the target
    # reached shows the success notice and stops the mission; the timer run
    # out shows the failure notice.
    rows.append(["100", "KindsAccept"] + _pair("KindsMission", ACTIVATE) + _pair("KindsNotice", TRIGGER))
    rows.append(["107", "KindsMission", "u:1"] + _pair("", 0) + _pair("", 0) +
                ["u:0", "id:KindsGo", "id:", "u:0", "u:0", "u:0"])
    rows.append(["132", "KindsNotice"])
    rows.append(["100", "KindsGo"] + _pair("KindsTimer", TRIGGER) + _pair("KindsScore", RESET) +
                _pair("KindsBegin", TRIGGER))
    rows.append(["118", "KindsBegin"])
    rows.append(["60", "KindsTimer", "i:60"] + _pair("KindsFailed", TRIGGER) + ["u:1"])
    rows.append(["50", "KindsScore", "i:100"] + _pair("KindsWon", TRIGGER) + ["u:0"])
    rows.append(["100", "KindsWon"] + _pair("KindsSuccess", TRIGGER) + _pair("KindsTimer", DEACTIVATE) +
                _pair("KindsStop", TRIGGER))
    rows += [["131", "KindsSuccess"], ["104", "KindsFailed"], ["117", "KindsStop", "id:", "i:0", "i:0"]]
    # The gap over the low ramp: from the kicker's top (A) into the air over
    # the table (B), worth 500.
    rows.append(["114", "GapA", "u:2"] + _f(6.0, 4.0, 2.0) + _f(0.0, -6.0, 18.0) + _f(0, 0, 0))
    rows.append(["114", "GapB", "u:2"] + _f(6.0, 2.5, 1.5) + _f(0.0, -4.0, 23.5) + _f(0, 0, 0))
    # Made, it sounds the emitter by the start (after the level's first five
    # seconds, which are kept quiet, and before the mission's success speech).
    rows.append(["113", "RampGap", "id:GapA", "id:GapB", "u:0"] + _pair("StartEmitter", TRIGGER) +
                ["id:", "u:0", "i:500", "id:TRICK_FLIP"])
    # A combo zone on the table: a combo started there must end between 100
    # and 100000 (no HUD bar).
    rows.append(["119", "TableCombo", "u:2"] + _f(6.0, 3.0, 4.0) + _f(0.0, -4.0, 27.0) + _f(0, 0, 0) +
                ["i:100"] + _pair("", 0) + _pair("", 0) + _pair("", 0) + ["u:0", "i:100000"] + _pair("", 0) +
                ["u:1"])
    # A mission marker and an arrow on the low ramp's kicker, either side of
    # the lane: both ahead of the bike's start, clear of the HUD.
    rows.append(["141", "KindsMarker"] + _f(3.5, -9.0, 14.0) + _f(0, 0, 0) + _pair("", 0))
    rows.append(["129", "KindsArrow", "u:0", "u:1"] + _f(1.0) + _f(-3.0, -9.0, 16.0) + _f(0, 0, 0) + ["u:0"])
    # Sound: an emitter of the smashed box's cue at the start, at once, full
    # volume and pitch, a point source; a reverb zone (preset 1) round it.
    rows.append(["55", "StartEmitter", "id:Smash_Box", "u:1"] + _f(1.0, 1.0) + _f(-6.0, -8.0, 10.0) +
                _f(0, 0, 0) + ["u:0"] + _f(5.0, 5.0, 5.0) + _f(30.0, 30.0, 30.0) + ["id:"])
    # Gusts over the whole level: the one enveloped cue, a global random
    # passage that swells and fades, started at once.
    rows.append(["55", "GustEmitter", "id:Wind_Gusts", "u:1"] + _f(1.0, 1.0) + _f(0.0, -6.0, 10.0) +
                _f(0, 0, 0) + ["u:0"] + _f(5.0, 5.0, 5.0) + _f(30.0, 30.0, 30.0) + ["id:"])
    rows.append(["47", "StartReverb", "u:1"] + _f(0.0, -6.0, 10.0) + _f(0, 0, 0) + ["u:0"] + _f(20.0, 8.0, 20.0) +
                _f(0.5))
    # A fire (effect 0: fire and smoke) along three nodes right of the start.
    for i, point in enumerate([(10.0, -9.0, 4.0), (12.0, -9.0, 8.0), (14.0, -9.0, 12.0)]):
        following = "FireNode%d" % (i + 1) if i < 2 else ""
        rows.append(["138", "FireNode%d" % i, "u:1", "id:" + following] + _f(*point) + _f(0, 0, 0))
    rows.append(["137", "StartFire", "u:0", "id:FireNode0"])
    # The platform carried back and forth (8 s a way) right of the lane,
    # with a crate (the spawner's physical prop) on it.
    # An open path follows four nodes or more and runs between the inner
    # two (z 22 to 30): the crate starts over its first end.
    for i, point in enumerate([(10.0, -8.6, 16.0), (10.0, -8.6, 22.0), (10.0, -8.6, 30.0), (10.0, -8.6, 36.0)]):
        following = "PlatformNode%d" % (i + 1) if i < 3 else ""
        rows.append(["111", "PlatformNode%d" % i] + _f(0, 0, 0) + ["id:" + following] + _f(*point) + _f(0, 0, 0))
    rows.append(["110", "Platform", "id:PlatformNode0", "u:2", "u:1"] + _f(8.0) + ["u:0", "t32:DemoPlatform"] +
                _pair("", 0) + _pair("", 0) + ["u:0"])
    rows.append(["57", "PlatformCrate", "u:701", "u:0"] + _f(10.0, -7.6, 22.0) + _f(0, 0, 0) + _pair("", 0) +
                _pair("", 0) + ["u:0", "u:0", "u:1", "u:0", "i:0"])
    return rows


# The talk marker (a mission marker: position, angles, accept pair).
def demo_talk_entities():
    return [["141", "TalkMarker"] + _f(HUD_START[0], -8.0, HUD_START[2]) + _f(0, 0, 0) + _pair("", 0)]


# The pad in port 0 for the HUD ride: the bike waits on the talk marker
# while the prompt bar slides in, rides up the lane (leaning forward at first,
# so the start opens no wheelie) over the high ramp's table and, once the
# rider has stretched out in the air, taps X with the pad's right (a stick
# would steer the rider and hold the trick back): a switch hand double can
# that lands, 1000 points. It brakes off the landing, turns left past the
# quarter pipe and rides into the long wall (x -60) at full throttle; A
# respots after the crash.
HUD_RIDE_PAD = """\
# The HUD ride (tools/run.sh --mission=DemoHud --frames=900 --pad-script=Content/Host/HudRide.pad).
0.0 0 insert
1.5 0 press A
1.5 0 stick LY 32767
3.0 0 stick LY 0
5.82 0 press X
5.82 0 press RIGHT
5.9 0 release RIGHT
5.9 0 release X
6.3 0 release A
6.3 0 press B
6.4 0 stick LX -32767
7.0 0 release B
7.0 0 press A
9.0 0 stick LX 0
12.0 0 release A
12.5 0 press A
12.7 0 release A
"""


# The credits (--credits, or the extras menu's credits entry): the credits
# state runs LEVELS\\Credits\\MissionScripts\\Credits.lua in game mode 6,
# where viewport 0's HUD rolls "Credits/credits.txt" over the demo world
# seen from its middle. The file is single-byte text with CR LF line ends:
# "+" marks a big line, "-" a small one, and empty lines are dropped.
CREDITS_SCRIPT = """\
-- The credits roll (--credits): the demo world from its middle, one
-- viewport, and the HUD of game mode 6 rolling the credits file.
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
LoadAllSmashers(false)
CreateViewports(1)
AddHud(0)
Camera.SetScriptedCameraPosition(0, 0, 5, 0)
Camera.SetScriptedCameraLookat(0, 4, 0, 5)
Camera.SetScriptedCamera(0)
EndLoadingScreen()
-- The demo world's race starts as the load ends and holds the world for a
-- countdown the roll never shows: started again, the world runs and the
-- thrown rider flies.
State.StartMission()
print("Credits: rolling")
"""

CREDITS_LINES = [
    "+ZORVEX", "", "-made by", "The Zorvex team", "", "+Riding", "Bikes and riders", "Tricks and combos",
    "+World", "Ramps, walls and rails", "-and every box to break", "+Thank you for playing",
]


def credits_text():
    return "".join(line + "\r\n" for line in CREDITS_LINES).encode("ascii")


# Restarts the first mission through the front end's quick load.
RESTART_MISSION_SCRIPT = """\
QuickLoadLevel(0, 0, "Demo")
"""

# The screen filter's lookup (LEVELS/shared/Textures/xboxfilter, loaded by
# every viewport): a grey ramp indexed along u by the reduced image's
# brightness. Below the knee it gives black, so the screen blend leaves the
# darker parts of the frame alone; above it a smooth rise to white makes the
# bright parts glow. The rows are equal; four keep the texture two-sided.
FILTER_LOOKUP_KNEE = 0.45


def filter_lookup_texel(x, y):
    t = max(0.0, (x / 255.0 - FILTER_LOOKUP_KNEE) / (1.0 - FILTER_LOOKUP_KNEE))
    grey = int(round(255 * t * t * (3.0 - 2.0 * t)))
    return 0xFF000000 | grey * 0x010101


# The pad in port 0 for tools/run.sh --pad-script (tests/main/
# demo_ride_outcomes.py): it opens the throttle (A) and steers hard left at
# once, so that the bike leaves the low ramp's kicker over its left edge and
# lands in the pond beside it; then it fires a turbo burst (white) and turns
# left again into the medium ramp's side, a crash at full speed; it presses
# start to pause and again to go on, lets the throttle go, and presses A
# again to respot. Seconds from the first frame; the times are those of this
# level and bike.
DEMO_RIDE_PAD = """\
# The demo ride (tools/run.sh --skip-menus --frames=600 --pad-script=Content/Host/DemoRide.pad):
# off the low ramp's kicker into the pond, a turbo burst, then the crash into the medium ramp.
0.0 0 insert
0.5 0 press A
0.5 0 stick LX -32000
1.3 0 stick LX 0
2.9 0 press WHITE
3.0 0 stick LX -32000
3.4 0 stick LX 0
3.7 0 release WHITE
5.0 0 press START
5.2 0 release START
6.0 0 press START
6.2 0 release START
8.5 0 release A
9.0 0 press A
9.2 0 release A
"""

# The pad in port 0 for a ride into the breakable boxes (tests/main/
# smash_ride_outcomes.py): throttle, a short steer to the left before the
# low ramp's kicker, so that the jump leaves it heading a little left; the
# throttle let go in the air (the landing holds), a trick on the way down,
# and the throttle again on the flat, into the row of boxes.
SMASH_RIDE_PAD = """\
# The smash ride (tools/run.sh --skip-menus --frames=360 --pad-script=Content/Host/SmashRide.pad).
0.0 0 insert
0.5 0 press A
0.8 0 stick LX -32767
1.2 0 stick LX 0
1.8 0 release A
2.5 0 press X
2.5 0 stick LY 24000
3.1 0 release X
3.1 0 stick LY 0
3.9 0 press A
"""

# The pad in port 0 for traffic meeting the bike (tests/main/traffic_stop_outcomes.py):
# the bike rides right, over the bumps, and brakes to a stop on the traffic
# road's far side; the next car down the road stops before it (the one
# behind queues). At 26 s the bike turns into the stopped car and knocks it
# off its road; A respots the bike, and the car, out of sight, drives back
# onto its road. The times are those of this level's layout.
TRAFFIC_STOP_PAD = """\
# Traffic meets the bike (tools/run.sh --skip-menus --frames=2600 --pad-script=Content/Host/TrafficStop.pad):
# the bike rides onto the x = 70 road and waits there; the first car stops
# before it. The bike turns to face the car and rides into it (the car is
# knocked off its road, the rider bails) and A respots the bike at the
# start; the car comes to rest and, out of sight, drives back onto its road.
0.0 0 insert
0.3 0 press A
0.3 0 stick LX 32767
1.6 0 stick LX 0
3.6 0 release A
3.6 0 press B
6.0 0 release B
26.0 0 stick LX -32767
26.0 0 press A
26.5 0 release A
28.0 0 stick LX 0
28.0 0 press A
29.0 0 release A
31.0 0 press A
31.2 0 release A
"""

# The pad in port 0 for the demo race (tests/main/demo_race_outcomes.py): the
# bike waits beside the start line for the countdown's go, rides up the lane
# through the gates and over the low ramp, and turns back in two wide left
# turns, out past the ramps and round by the wall, to come up the lane
# again through the start line; twice, so that it finishes (the finish ends
# the mission with the result window). The bike coasts over the line, so no
# A is held into the window, which takes A in its first second at once; a
# fresh A, once the window has been up near two seconds, closes it. The
# throttle is let go in each turn (a slower bike turns tighter), and the
# times are those of this level: a change to the level's layout or the
# bike's handling asks for them again.
DEMO_RACE_PAD = """\
# The demo race (tools/run.sh --mission=DemoRace --mission-type=12 --laps=2 --frames=2100
# --pad-script=Content/Host/DemoRace.pad).
0.0 0 insert
4.5 0 press A
7.0 0 release A
7.0 0 stick LX -32767
11.5 0 stick LX 0
11.5 0 press A
12.8 0 release A
13.5 0 stick LX -32767
18.1 0 stick LX 0
18.1 0 press A
19.9 0 release A
20.3 0 stick LX -32767
25.3 0 stick LX 0
25.3 0 press A
26.2 0 release A
27.3 0 stick LX -32767
31.9 0 stick LX 0
34.0 0 press A
34.2 0 release A
"""

# The pad in port 0 for a walk through the menus from the main menu: down
# twice to free ride, then accept on the main menu, the character, the
# country and the vehicle select, two seconds apart (the doors close and
# open between the pages, and no press reaches a page meanwhile); the game
# starts and the throttle opens.
FRONTEND_WALK_PAD = """\
# The front-end walk (tools/run.sh --frames=2400 --frontend-state=ID_MAINMENU_STATE
# --pad-script=Content/Host/FrontEndWalk.pad).
0.0 0 insert
1.0 0 press DOWN
1.1 0 release DOWN
1.6 0 press DOWN
1.7 0 release DOWN
2.5 0 press A
2.6 0 release A
4.5 0 press A
4.6 0 release A
6.5 0 press A
6.6 0 release A
8.5 0 press A
8.6 0 release A
11.0 0 press A
12.5 0 stick LX -16000
13.5 0 stick LX 0
15.0 0 release A
# The pause menu's quit, as the first ride leaves: a free ride comes back at
# the main menu; down to free ride again, the rider, the country, and the
# vehicle select once more.
17.0 0 press START
17.1 0 release START
18.0 0 press UP
18.1 0 release UP
19.0 0 press A
19.1 0 release A
20.0 0 press UP
20.1 0 release UP
21.0 0 press A
21.1 0 release A
25.0 0 press DOWN
25.1 0 release DOWN
25.6 0 press DOWN
25.7 0 release DOWN
26.5 0 press A
26.6 0 release A
29.5 0 press A
29.6 0 release A
32.5 0 press A
32.6 0 release A
"""

# The mission scripts the front end names for each level of the progression
# data ("LEVELS\\<name>\\MissionScripts\\<name><suffix>"), as source text
# parsed by luac5.1 first. Every level rides the demo world: free ride is the demo mission
# itself (the first ride's country accept names the first level's), and the
# multiplayer kinds start it with the players of the game setup on split
# screens: the race on the level's own gates, the others with the game-mode
# entity of the tag game.
PROGRESSION_LEVELS = make_map_content.LEVEL_NAMES


def checked_lua(source, name):
    """The source itself, once luac5.1 has parsed it: the game loads
    precompiled chunks only from names ending in c, and these are ".lua"."""
    import shutil
    import tempfile
    luac = shutil.which("luac5.1")
    if luac is None:
        sys.exit("make_level_content: luac5.1 is missing (Debian package lua5.1)")
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, name), "w", encoding="ascii") as f:
            f.write(source)
        subprocess.run([luac, "-p", name], check=True, cwd=folder)
    return source.encode("ascii")


# The scripts the front end starts ride the rider its pages wrote into the
# game setup (CreateDevFreerideVehicle makes the player with it); only the
# demo mission of the start-up, which no page precedes, names the demo rider.
FRONTEND_MISSION_SCRIPT = MISSION_SCRIPT.replace(
    'AddRider(0, "Riders/DemoRider")\n', "-- The rider is the one the character select wrote into the game setup.\n", 1)


# The front end's free ride: the bike alone on the level without its race.
# Free ride starts no race, and the recorder stays off for a bike with a
# race tracker or once a player of another class (the driverless pair) is
# made after it, so the player could watch no replay.
def freeride_mission_script():
    pair = make_map_content.DRIVERLESS_PAIR
    if pair not in FRONTEND_MISSION_SCRIPT:
        sys.exit("make_level_content: the demo mission's driverless pair is not where free ride expects it")
    return ("-- Free ride: the bike alone on the level without its race, recording its ride.\n" +
            'DemoEntities = "%s"\n' % DEMO_FREE_ENTITIES + FRONTEND_MISSION_SCRIPT.replace(pair, "", 1))


# The story's races: the demo race with the rider the character select
# wrote into the game setup.
FRONTEND_RACE_SCRIPT = RACE_SCRIPT.replace('AddRider(0, "Riders/DemoRider")\n', "", 1)


# The front end's tag game: the demo tag game with every player from the
# game setup (rider, bike and pad port as the pages chose them). Player 0 is
# the free-ride player; the others come from the setup-player spawners of
# SetupPlayers.ent, each taking the next local slot of the setup.
SETUP_PLAYERS_FILE = "Levels/Demo/World/SetupPlayers.ent"
SETUP_PLAYER_SPAWNERS = 3
TAG_TEST_RIDERS = """\
for i = 1, 2 - 1 do
  CreateBike("TestDirtBike", 1)
  AddHud(i)
  SetViewportDriver(i, i)
  SetDriverControllerPort(i, i)
  AddRider(i, "Riders/DemoRider")
end
"""
TAG_SETUP_RIDERS = """\
-- The other players of the game setup, each from its own entry.
for i = 1, %d do
  TriggerMapEntity("SetupPlayer" .. i)
end
""" % SETUP_PLAYER_SPAWNERS


def frontend_tag_script():
    head = "-- The tag game of the front end's multiplayer road (Content/Host/TwoPlayers.pad).\n"
    source = party_game_script(head, TAG_TAIL, 2, True)
    game_entities = 'LoadMapEntities("Levels/Demo/World/DemoGame.ent")\n'
    # Player 0 keeps the port the join page gave it.
    source = source.replace("SetDriverControllerPort(0, 0)\n", "", 1)
    for old in (TAG_TEST_RIDERS, 'AddRider(0, "Riders/DemoRider")\n', game_entities):
        if old not in source:
            sys.exit("make_level_content: the tag game script changed; the front end's variant needs a look")
    source = source.replace(TAG_TEST_RIDERS, TAG_SETUP_RIDERS, 1)
    source = source.replace('AddRider(0, "Riders/DemoRider")\n', "", 1)
    return source.replace(game_entities, game_entities + 'LoadMapEntities("%s")\n' % SETUP_PLAYERS_FILE, 1)


# The bonus games' contests the front end starts (scripts/GymContest.lua and
# the others): the demo bonus game on one shared viewport, with every player
# of the game setup the bonus games page filled (1 or 2) and the vehicle
# select chose; the game-mode entity makes the mode of the contest's mission
# type (the gym's has none: its mission starts, and its clock object ends it).
BONUS_TEST_RIDERS = """\
for i = 1, 2 - 1 do
  CreateBike("TestDirtBike", 1)
  SetDriverControllerPort(i, i)
  AddRider(i, "Riders/DemoRider")
end
"""


GYM_CLOCK = """\
-- The contest's clock, which ends it.
Object.CreateScriptedObject("levels/Demo/GymTimer", 0, 0, 0)
"""


def frontend_bonus_script(what):
    head = "-- The bonus games' %s, started by the front end's bonus games page.\n" % what
    source = party_game_script(head, 'print("Bonus game: the %s started")\n' % what, 2, False)
    game_entities = 'LoadMapEntities("Levels/Demo/World/DemoGame.ent")\n'
    source = source.replace("SetDriverControllerPort(0, 0)\n", "", 1)
    for old in (BONUS_TEST_RIDERS, 'AddRider(0, "Riders/DemoRider")\n', game_entities):
        if old not in source:
            sys.exit("make_level_content: the bonus game script changed; the front end's contests need a look")
    source = source.replace(BONUS_TEST_RIDERS, TAG_SETUP_RIDERS, 1)
    source = source.replace('AddRider(0, "Riders/DemoRider")\n', "", 1)
    # One player or two: the spawners place the second beside the start.
    x, y, z = demo_world.START
    moves = "for i = 0, 2 - 1 do\n  MoveVehicle(i, %g + 3 * i - 1.5 * (2 - 1), %g, %g)\nend\n" % (x, y, z)
    if moves not in source:
        sys.exit("make_level_content: the bonus game script's start changed; the front end's contests need a look")
    source = source.replace(moves, "MoveVehicle(0, %g, %g, %g)\n" % (x, y, z), 1)
    if what == "gym contest":
        # No game mode ends the gym contest: its clock object does.
        source += GYM_CLOCK
    return source.replace(game_entities, game_entities + 'LoadMapEntities("%s")\n' % SETUP_PLAYERS_FILE, 1)


# The front end's multiplayer race: the demo level's own race (its start
# message, gates and lap counter) with the race's ending, every player of
# the game setup on a split screen, side by side behind the start line, for
# the laps the game options chose; no AI riders.
MP_RACE_PLACING = """\
for i = 0, 2 - 1 do
  MoveVehicle(i, 0 + 3 * i - 1.5 * (2 - 1), 0, 6)
end
"""
MP_RACE_GRID_X = -4.5
MP_RACE_GRID_Z = -4.0
MP_RACE_GRID = """\
MoveVehicle(0, %g, 0, %g)
""" % (MP_RACE_GRID_X, MP_RACE_GRID_Z)
# The race's setup players stand in the grid's row beside player 0, facing
# the start line.
RACE_SETUP_PLAYERS_FILE = "Levels/Demo/World/RaceSetupPlayers.ent"


def multiplayer_race_script():
    source = frontend_tag_script()
    tail = source[source.index('TriggerMapEntity("PartyGame")\n'):]
    replaced = [('LoadMapEntities("Levels/Demo/World/DemoGame.ent")\n',
                 'LoadMapEntities("Levels/Demo/World/DemoRace.ent")\n'),
                (SETUP_PLAYERS_FILE, RACE_SETUP_PLAYERS_FILE),
                (MP_RACE_PLACING, MP_RACE_GRID), (tail, 'print("Multiplayer race: started")\n'),
                (PARTY_FREE_LINES, "")]
    for old, new in replaced:
        if old not in source:
            sys.exit("make_level_content: the tag game script changed; the multiplayer race needs a look")
        source = source.replace(old, new, 1)
    return "-- The multiplayer race of the front end.\n" + source.split("\n", 1)[1]


# The demo race for N local players (tools/run.sh --players=N --mission=DemoRace
# --mission-type=12): the multiplayer race with a bike for every pad, each
# rider on its own viewport and HUD, in the grid's row; no AI riders.
PARTY_RACE_HEAD = """\
-- The demo race for %(count)d local players (tools/run.sh --players=%(count)d --mission=DemoRace
-- --mission-type=12 --laps=2): %(count)d riders on split screens, each on its own pad.
"""


def party_race_script(count):
    source = party_game_script(PARTY_RACE_HEAD, "", count, True)
    x, y, z = demo_world.START
    placing = "for i = 0, %d - 1 do\n  MoveVehicle(i, %g + 3 * i - 1.5 * (%d - 1), %g, %g)\nend\n" % (
        count, x, count, y, z)
    grid = "for i = 0, %d - 1 do\n  MoveVehicle(i, %g + 3 * i, 0, %g)\nend\n" % (count, MP_RACE_GRID_X, MP_RACE_GRID_Z)
    replaced = [('LoadMapEntities("Levels/Demo/World/DemoGame.ent")\n',
                 'LoadMapEntities("Levels/Demo/World/DemoRace.ent")\n'),
                (placing, grid), ('TriggerMapEntity("PartyGame")\n', 'print("Demo race: %d riders")\n' % count),
                (PARTY_FREE_LINES, "")]
    for old, new in replaced:
        if old not in source:
            sys.exit("make_level_content: the party game script changed; the party race needs a look")
        source = source.replace(old, new, 1)
    return source


# The front end's crash grab: the tag game's level and players; its
# game-mode entity makes the crash grab of the mission type the game select
# wrote (the players' scores over the time limit).
def frontend_crash_grab_script():
    source = frontend_tag_script()
    tail = source[source.index('-- A new tag game resets'):]
    crates = GRAB_TAIL.replace('print("Demo crash grab: started")\n', "")
    return ("-- The crash grab of the front end.\n" +
            source.split("\n", 1)[1].replace(tail, crates + 'print("Multiplayer crash grab: started")\n', 1))


def setup_player_entities(race=False):
    """Spawners of players from the game setup (code 0), on trigger, beside
    the start (race: in the grid's row behind the start line): code, place
    on ground, position, angles, removed and completed pairs, path group and
    parameter, spawn on trigger, row path, row count."""
    x, y, z = demo_world.START
    heading = 0.0
    if race:
        x, z, heading = MP_RACE_GRID_X, MP_RACE_GRID_Z, HEADING_FORWARD
    return [["57", "SetupPlayer%d" % i, "u:0", "u:0"] + _f(x + 3.0 * i, y, z) + _f(0, heading, 0) + _pair("", 0) +
            _pair("", 0) + ["u:0", "u:0", "u:1", "u:0", "i:0"] for i in range(1, SETUP_PLAYER_SPAWNERS + 1)]


def write_mission_scripts(write):
    for level in PROGRESSION_LEVELS:
        folder = "Levels/%s/MissionScripts/" % level
        name = level + "_Mission_Freeride.lua"
        write(folder + name, checked_lua(freeride_mission_script(), name))
        for suffix, make in (("_Multiplayrace.lua", multiplayer_race_script), ("_TagStunt.lua", frontend_tag_script),
                             ("_CashGrab.lua", frontend_crash_grab_script)):
            name = level + suffix
            # Tag, theft, stunts and crash grab: the demo tag game, whose
            # game-mode entity makes the mode of the mission type the game
            # select wrote.
            write(folder + name, checked_lua(make(), name))
    # The story's missions and runs that are no race ride the level without it.
    free = "-- The level without its race.\nDemoEntities = \"%s\"\n" % DEMO_FREE_ENTITIES + FRONTEND_MISSION_SCRIPT
    make_map_content.write_mission_scripts(write, free, frontend_bonus_script, checked_lua, FRONTEND_RACE_SCRIPT)


# Two players (tools/run.sh --frames=4800 --pad-script=Content/Host/TwoPlayers.pad):
# pads in ports 0 and 2; the boot and the main menu's multiplayer (down three
# times); both join with A and port 0 presses A again to cut the countdown;
# each player picks a rider on his own pad, the game kind tag (down), the
# second level, a bike each, the time limit down from 5 to 3 minutes (left
# twice), the start and A on the autosave offer's questions; then the game.
TWO_PLAYERS_PAD = """\
# Two players (tools/run.sh --frames=4800 --pad-script=Content/Host/TwoPlayers.pad).
0 0 insert
0 2 insert
11 0 press START
11.1 0 release START
12.5 0 press START
12.6 0 release START
13.5 0 press START
13.6 0 release START
# The main menu: down to the multiplayer item.
14.5 0 press DOWN
14.6 0 release DOWN
15 0 press DOWN
15.1 0 release DOWN
15.5 0 press DOWN
15.6 0 release DOWN
16.5 0 press A
16.6 0 release A
# Join: port 0, then port 2; A presses speed the countdown up.
18.5 0 press A
18.6 0 release A
19 2 press A
19.1 2 release A
19.5 0 press A
19.6 0 release A
19.8 0 press A
19.9 0 release A
20.1 0 press A
20.2 0 release A
20.4 0 press A
20.5 0 release A
20.7 0 press A
20.8 0 release A
# Character select: player 1 (port 0) one rider down, player 2 (port 2) three down.
26 0 press DOWN
26.1 0 release DOWN
27 0 press A
27.1 0 release A
29 2 press DOWN
29.1 2 release DOWN
29.5 2 press DOWN
29.6 2 release DOWN
30 2 press DOWN
30.1 2 release DOWN
31 2 press A
31.1 2 release A
# Game select: down to tag.
37 0 press DOWN
37.1 0 release DOWN
38 0 press A
38.1 0 release A
# The level: one to the right, and on.
41 2 press RIGHT
41.1 2 release RIGHT
42 0 press A
42.1 0 release A
# Vehicle select: each player takes the bike under the cursor (the one
# above is a bike the demo content lacks).
51 0 press A
51.1 0 release A
54 2 press A
54.1 2 release A
# Preferences: the time limit down from 5 to 3 minutes, then on.
58 0 press LEFT
58.1 0 release LEFT
58.5 0 press LEFT
58.6 0 release LEFT
59.5 0 press A
59.6 0 release A
# The autosave offer, answered.
62 0 press A
62.1 0 release A
64 0 press A
64.1 0 release A
66 0 press A
66.1 0 release A
68 0 press A
68.1 0 release A
"""

# Free ride on an open country (tools/run.sh --frames=3600 --pad-script=Content/Host/FreeRide.pad):
# the boot, the main menu's free ride once the menu is up, and the rider; on the map left to the
# last country, locked (the demo progression has no level for it: A is
# refused), right back to the first and A; the bike and a short ride.
FREE_RIDE_PAD = """\
# Free ride (tools/run.sh --frames=3600 --pad-script=Content/Host/FreeRide.pad).
0 0 insert
11 0 press START
11.1 0 release START
12.5 0 press START
12.6 0 release START
13.5 0 press START
13.6 0 release START
16.5 0 press DOWN
16.6 0 release DOWN
17 0 press DOWN
17.1 0 release DOWN
18.5 0 press A
18.6 0 release A
24 0 press A
24.1 0 release A
28.5 0 press LEFT
28.6 0 release LEFT
29.5 0 press A
29.6 0 release A
30.5 0 press RIGHT
30.6 0 release RIGHT
31.5 0 press A
31.6 0 release A
37 0 press A
37.1 0 release A
44 0 press A
46 0 stick LX -16000
47 0 stick LX 0
50 0 release A
"""


# The select ride (tools/run.sh --frames=3900 --pad-script=Content/Host/SelectRide.pad):
# the boot pages and the main menu's free ride once the menu is up; two
# riders down, the third accepted while he loads; the training ground; on
# the vehicle select page down to the locked devil bike (its A is refused),
# up back to the Raven and right to its dirt variant, accepted. The game
# starts on that bike with that rider; the log names both.
SELECT_RIDE_PAD = """\
# The select ride (tools/run.sh --frames=3900 --pad-script=Content/Host/SelectRide.pad).
0 0 insert
11 0 press START
11.1 0 release START
12.5 0 press START
12.6 0 release START
13.5 0 press START
13.6 0 release START
# The main menu, once it is up: down to free ride.
16.5 0 press DOWN
16.6 0 release DOWN
17 0 press DOWN
17.1 0 release DOWN
18.5 0 press A
18.6 0 release A
# Character select: two riders down, the third accepted while it loads.
23 0 press DOWN
23.1 0 release DOWN
24 0 press DOWN
24.1 0 release DOWN
24.3 0 press A
24.4 0 release A
# Country select: the training ground.
28.5 0 press A
28.6 0 release A
# Vehicle select: down to the locked devil bike, refused; back up, the other variant, accepted.
33 0 press DOWN
33.1 0 release DOWN
35 0 press A
35.1 0 release A
36 0 press UP
36.1 0 release UP
38.5 0 press RIGHT
38.6 0 release RIGHT
41 0 press A
41.1 0 release A
"""

# The first ride (tools/run.sh with no arguments), from the boot: the boot
# pages, free ride on the main menu, the selection pages and the load; from
# the level's first frame (21.25 s) over the low table-top: throttle; in the
# air a trick (X with the stick up) that the combo banks; a bail on the flat
# (black) into a ragdoll; the throttle let go, A to respot, and away again;
# START, the pause menu's quit entry (up), A, Yes (up), A: the main menu.
FIRST_RIDE_PAD = """\
# The first ride (tools/run.sh, or --frames=2400 --pad-script=Content/Host/FirstRide.pad):
# the boot pages, the main menu's free ride, the selection pages and the
# loading page; the ride (from 21.25 s on, the level's first frame): a jump,
# a trick, a bail and the respot; START opens the pause menu, up to its last
# entry (quit), A, up to Yes, A: back at the main menu.
0 0 insert
11 0 press START
11.1 0 release START
12.5 0 press START
12.6 0 release START
13.5 0 press START
13.6 0 release START
14.5 0 press DOWN
14.6 0 release DOWN
15 0 press DOWN
15.1 0 release DOWN
16 0 press A
16.1 0 release A
17.5 0 press A
17.6 0 release A
19 0 press A
19.1 0 release A
20.5 0 press A
20.6 0 release A
21.75 0 press A
23.75 0 press X
23.75 0 stick LY 24000
24.35 0 release X
24.35 0 stick LY 0
25.65 0 press BLACK
25.85 0 release BLACK
28.25 0 release A
28.75 0 press A
28.95 0 release A
29.45 0 press A
29.9 0 release A
30.0 0 press START
30.1 0 release START
31.0 0 press UP
31.1 0 release UP
32.0 0 press A
32.1 0 release A
33.0 0 press UP
33.1 0 release UP
34.0 0 press A
34.1 0 release A
"""

# The pad in port 0 for the whole road from the start: it waits through the
# legal screen, the splash movies and the safety screen, presses start, and
# start twice more, which answers the profiles' load dialog when it asks to
# make a save and does nothing on the main menu; then it steps the main menu
# down to free ride and accepts it, the character, the country and the
# vehicle select; the game starts and the throttle opens.
BOOT_PAD = """\
# The boot to the ride (tools/run.sh --frames=2100 --pad-script=Content/Host/Boot.pad).
0.0 0 insert
11.0 0 press START
11.1 0 release START
12.5 0 press START
12.6 0 release START
13.5 0 press START
13.6 0 release START
14.5 0 press DOWN
14.6 0 release DOWN
15.0 0 press DOWN
15.1 0 release DOWN
16.0 0 press A
16.1 0 release A
17.5 0 press A
17.6 0 release A
19.0 0 press A
19.1 0 release A
20.5 0 press A
20.6 0 release A
24.0 0 press A
26.0 0 stick LX -16000
27.0 0 stick LX 0
30.0 0 release A
"""

MATERIALS = """\
<Root FileVersion="1.0" NumMaterials="2">
  <Default WheelOverlayType="WHEELOVERLAY_TYPE_TARMAC">
    <Bump Amplitude="0.0" WaveLength="1.0" />
    <Physical Damping="0.5" Hardness="0.5" Friction="1.0" />
    <WheelDust Type="WHEELDUST_TYPE_NONE" />
    <WheelParticle Type="WHEELPARTICLE_TYPE_TARMAC" DustProb="0.1" />
    <SparkEffect Type="SPARK_TYPE_SPARK" />
    <BloodEffect Type="BLOOD_TYPE_NORMAL" ColorA="1" ColorR="0.6" ColorG="0" ColorB="0" />
    <DirtSpray Prob="0" ColorA_0="1" ColorR_0="0.5" ColorG_0="0.5" ColorB_0="0.5" ColorA_1="1" ColorR_1="0.5"
        ColorG_1="0.5" ColorB_1="0.5" ColorA_2="1" ColorR_2="0.5" ColorG_2="0.5" ColorB_2="0.5" ColorA_3="1"
        ColorR_3="0.5" ColorG_3="0.5" ColorB_3="0.5" />
    <Skidding Type="WHEELSKID_TYPE_TARMAC" Prob="0.5" ColorA="0.5" ColorR="0" ColorG="0" ColorB="0"
        Always="false" Jitter="0.05" />
    <WheelSpray Type="WHEELSPRAY_TYPE_NONE" />
  </Default>
  <Material0>
    <Skidding Type="WHEELSKID_TYPE_TARMAC" Prob="0.5" ColorA="0.8" ColorR="0.08" ColorG="0.08" ColorB="0.08"
        Always="false" Jitter="0.05" />
    <WheelSpray Type="WHEELSPRAY_TYPE_WATER" ColorA="0.6" ColorR="0.75" ColorG="0.8" ColorB="0.9" Vel="3.5"
        VelRand="0.5" />
  </Material0>
  <Material1 WheelOverlayType="WHEELOVERLAY_TYPE_DIRT">
    <Physical Friction="0.8" />
    <WheelDust Type="WHEELDUST_TYPE_DIRT" Prob="0.3" />
    <Skidding Type="WHEELSKID_TYPE_DIRT" Prob="0.5" ColorA="0.9" ColorR="0.3" ColorG="0.2" ColorB="0.1"
        Always="false" Jitter="0.05" />
    <WheelSpray Type="WHEELSPRAY_TYPE_MUD" ColorA="0.8" ColorR="0.4" ColorG="0.28" ColorB="0.15" Vel="4"
        VelRand="1" />
  </Material1>
</Root>
"""

SMASHERS = """\
<Root FileVersion="1.0">
  <SmasherDefaults SmashSpeed="5" SmashDuration="2" RespawnDelay="30" ExplosionSpeed="4" CentralSphereScale="0.5"
      Score="100" ScoreText="TRICK_SMASH" SoundName="Smash_Crate" SmashSoundShardType="Smash_Crate" PlaySound="yes"
      AllowRespawn="yes" SmashWithRagdollOnly="no" ForceBox="no" NoCentralSphere="no" BlockCamera="no"
      UseCollision="yes" CrashPlayer="no" />
  <Smasher Name="box01" SmashSpeed="6" SoundName="Smash_Box" />
  <Smasher Name="grabcrate" Score="1" SmashWithRagdollOnly="yes" SoundName="Smash_Box" />
  <Smasher Name="tour_pile" SoundName="Smash_Cardboard" />
  <Smasher Name="TKR_Barrier" SoundName="Smash_Plastic" />
  <Smasher Name="tour_oil" SoundName="Smash_Oil" />
</Root>
"""

PHYSICALS = """\
<Root FileVersion="1.0">
  <Physical Name="Barrel" Mass="6" CriticalHitSpeed="4" ModelFilename="Objects/Demo/barrel.rom"
    CollisionFilename="Objects/Demo/barrel.hsc" CollisionSoundName="Smash_Box" />
  <Physical Name="TOK_Sushi" Mass="4" CriticalHitSpeed="20" ModelFilename="Objects/Demo/crate.rom"
    CollisionFilename="Objects/Demo/crate.hsc" CollisionSoundName="Smash_Box" />
</Root>
"""


# ---- Scripted objects of the demo level ----
# Models, collision files and the pendulum's pins of the scripts in
# tools/content/scripts/levels/Demo/ (the crate is a SCRIPT record, the
# barrel a PHYSICAL one; the mission makes the spinner, the mover and the
# pendulum). All stand left of the start, away from the low ramp's line.

# name: (half extents, colour)
OBJECT_MODELS = {
    "crate": ((0.5, 0.5, 0.5), 0xFFB07030),
    "barrel": ((0.4, 0.6, 0.4), 0xFF3060B0),
    "spinner": ((1.2, 0.3, 0.3), 0xFFE0C020),
    "plant": ((0.15, 1.2, 0.15), 0xFF30A040),
    "mover": ((0.6, 0.6, 0.6), 0xFFC03030),
    "pendulum": ((0.3, 1.5, 0.3), 0xFF9040C0),
}
# The pendulum hangs from two pins 1.5 m above its centre.
PENDULUM_PINS = [("constraint1", (0.0, 1.5, -0.5)), ("Constraint2", (0.0, 1.5, 0.5)), ("hinge", (0.0, 0.0, 0.0))]


def object_model(half, colour):
    hx, hy, hz = half
    corners = [(x * hx, y * hy, z * hz) for z in (-1.0, 1.0) for y in (-1.0, 1.0) for x in (-1.0, 1.0)]
    vertices = [models.vertex(p, (0.0, 1.0, 0.0), (0.0, 0.0), (0.0, 0.0), colour) for p in corners]
    return models.rom([], [models.mesh(0, (models.NONE, models.NONE, models.NONE), box_triangles(), [], [], vertices)],
                      (-hx, -hy, -hz, hx, hy, hz))


def object_collision(half):
    """A box hull and one sphere reaching its corners' smallest extent, in
    the collision file layout (groups of planes, then spheres)."""
    hx, hy, hz = half
    planes = [(1, 0, 0, -hx), (-1, 0, 0, -hx), (0, 1, 0, -hy), (0, -1, 0, -hy), (0, 0, 1, -hz), (0, 0, -1, -hz)]
    out = models.struct.pack("<2i", 1, len(planes))
    out += b"".join(models.struct.pack("<4f", *p) for p in planes)
    out += models.struct.pack("<i4f", 1, 0.0, 0.0, 0.0, min(half))
    return out


def write_object_files(write, level_tool, content):
    for name, (half, colour) in OBJECT_MODELS.items():
        write("Objects/Demo/%s.rom" % name, object_model(half, colour))
        write("Objects/Demo/%s.hsc" % name, object_collision(half))
    points = ["pts", content, "Objects/Demo/pendulum.pts"]
    for name, position in PENDULUM_PINS:
        points += ["--point", name] + numbers(position)
    run_tool(level_tool, points)


def numbers(values):
    return ["%g" % v for v in values]


def box_corners(bottom=-1.0, top=1.0):
    # Corner i takes the high x for bit 0, y for bit 1, z for bit 2.
    return [(x, y, z) for z in (-1.0, 1.0) for y in (bottom, top) for x in (-1.0, 1.0)]


# The parts of box01: the lower and the upper half of the box.
BOX_PARTS = [(-1.0, 0.0), (0.0, 1.0)]
# The smashers made as that box: box01 and the credits roll's three other
# targets (the rider is thrown at them), and the bail target's.
SMASHER_BOXES = ("box01", "glasspanel", "TKR_Barrier", "pallete", "grabcrate", "bail_target")


def box_model(bottom=-1.0, top=1.0):
    """A box of box01 from bottom to top (the 2 x 2 x 2 intact box by
    default): twelve triangles, untextured."""
    corners = box_corners(bottom, top)
    vertices = [models.vertex(p, (0.0, 1.0, 0.0), (0.0, 0.0), (0.0, 0.0), 0xFFC0A060) for p in corners]
    return models.rom([], [models.mesh(0, (models.NONE, models.NONE, models.NONE), box_triangles(), [], [],
                                       vertices)])


def box_triangles():
    # Corner i takes +1 on x for bit 0, y for bit 1, z for bit 2; each face
    # counter-clockwise from outside.
    faces = [(0, 2, 3, 1), (4, 5, 7, 6), (0, 1, 5, 4), (2, 6, 7, 3), (0, 4, 6, 2), (1, 3, 7, 5)]
    out = []
    for a, b, c, d in faces:
        out += [(a, b, c), (a, c, d)]
    return out


def box_ink():
    corners = box_corners()
    triangles = box_triangles()
    body = b"".join(models.struct.pack("<9f", *corners[a], *corners[b], *corners[c]) for a, b, c in triangles)
    return models.struct.pack("<2I", 0xCEFDAB, len(triangles)) + body


def barrier_files():
    """The barrier yard's road barrier: three bands (grey, red, white) up
    its height, and its collision ink, the whole box."""
    hx, height, hz = demo_world.BARRIER_HALF
    bands = [(0.0, 0.4, 0xFF808080), (0.4, 0.8, 0xFFD03020), (0.8, 1.0, 0xFFF0F0F0)]
    triangles = []
    for bottom, top, colour in bands:
        triangles += models.box_triangles((-hx, bottom * height, -hz), (hx, top * height, hz), colour)
    outer = models.box_triangles((-hx, 0.0, -hz), (hx, height, hz), 0)
    ink = models.struct.pack("<2I", 0xCEFDAB, len(outer)) + b"".join(
        models.struct.pack("<9f", *a, *b, *c) for a, b, c, _ in outer)
    name = LEVEL + "/Models/" + demo_world.BARRIER_MODEL
    return [(name, models.coloured_mesh(triangles)), (name[:-3] + "ink", ink)]


def run_tool(tool, arguments):
    done = subprocess.run([tool] + arguments, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit("make_level_content: %s failed: %s" % (os.path.basename(tool), done.stderr.strip()))
    print(done.stdout.strip())


def main(write, level_tool, content):
    write(LEVEL + "/Scripts/Demo.luc", LEVEL_SCRIPT.encode("ascii"))
    # The start-up demo keeps the default trick clips: with the free ride's
    # trick search its smash ride's jump lands mid-trick and bails.
    demo = MISSION_SCRIPT.replace("Anim.LoadTrickDirtBikeAnims()\n", "", 1)
    write(LEVEL + "/Scripts/DemoMission.luc", (demo + DEMO_ITEM_COUNT).encode("ascii"))
    write(LEVEL + "/Scripts/DevMission.luc", DEV_MISSION_SCRIPT.encode("ascii"))
    # The replay rides the bike alone: a player that is no motorbike (the
    # driverless ATV and trike) switches the recorder off as it is made.
    replay = MISSION_SCRIPT[:MISSION_SCRIPT.index("-- A driverless ATV")]
    write(LEVEL + "/Scripts/DemoReplay.luc", checked_lua(REPLAY_ENTITIES + replay + REPLAY_OBJECT, "DemoReplay.luc"))
    write("Host/ReplayRide.pad", replay_ride_pad().encode("ascii"))
    write(LEVEL + "/Scripts/DemoEditor.luc",
          checked_lua(REPLAY_ENTITIES + EDITOR_MODE + replay + EDITOR_CAMERA, "DemoEditor.luc"))
    write("Host/EditorRide.pad", EDITOR_PAD.encode("ascii"))
    write(LEVEL + "/Scripts/DemoNotice.luc", checked_lua(demo + NOTICE_OBJECT, "DemoNotice.luc"))
    write("Host/Notice.pad", NOTICE_PAD.encode("ascii"))
    write(LEVEL + "/Scripts/RestartMission.luc", RESTART_MISSION_SCRIPT.encode("ascii"))
    for count in (2, 3, 4):
        name = "DemoParty%d.luc" % count
        write(LEVEL + "/Scripts/" + name, checked_lua(party_script(count), name))
    write("Host/Party.pad", PARTY_PAD.encode("ascii"))
    write("Host/PartyGrab.pad", PARTY_GRAB_PAD.encode("ascii"))
    write("Host/PartyTurns.pad", party_turns_pad().encode("ascii"))
    write("Host/PartyLetters.pad", party_letters_pad().encode("ascii"))
    write(LEVEL + "/Scripts/DemoRace.luc", RACE_SCRIPT.encode("ascii"))
    write(LEVEL + "/Scripts/DemoObjects.luc", checked_lua(OBJECTS_SCRIPT, "DemoObjects.luc"))
    write("Host/ObjectsRide.pad", OBJECTS_RIDE_PAD.encode("ascii"))
    write(LEVEL + "/Scripts/DemoCrash.luc", checked_lua(CRASH_SCRIPT, "DemoCrash.luc"))
    write(LEVEL + "/Scripts/DemoCrashFail.luc", checked_lua(CRASH_FAIL_SCRIPT, "DemoCrashFail.luc"))
    write("Host/CrashRide.pad", CRASH_RIDE_PAD.encode("ascii"))
    write(LEVEL + "/Scripts/DemoContest.luc", CONTEST_SCRIPT.encode("ascii"))
    write("Levels/Credits/MissionScripts/Credits.lua", checked_lua(CREDITS_SCRIPT, "Credits.lua"))
    write("Credits/credits.txt", credits_text())
    write(LEVEL + "/Scripts/DemoHud.luc", checked_lua(HUD_SCRIPT, "DemoHud.luc"))
    write("Host/HudRide.pad", HUD_RIDE_PAD.encode("ascii"))
    write(LEVEL + "/Scripts/DemoKinds.luc", checked_lua(KINDS_SCRIPT, "DemoKinds.luc"))
    write("Host/KindsRide.pad", KINDS_RIDE_PAD.encode("ascii"))
    for name, script in party_game_scripts():
        write(LEVEL + "/Scripts/" + name, checked_lua(script, name))
    write("Host/DemoRide.pad", DEMO_RIDE_PAD.encode("ascii"))
    write("Host/SmashRide.pad", SMASH_RIDE_PAD.encode("ascii"))
    write("Host/TrafficStop.pad", TRAFFIC_STOP_PAD.encode("ascii"))
    write("Host/DemoRace.pad", DEMO_RACE_PAD.encode("ascii"))
    write("Host/FrontEndWalk.pad", FRONTEND_WALK_PAD.encode("ascii"))
    write("Host/FirstRide.pad", FIRST_RIDE_PAD.encode("ascii"))
    write("Host/SelectRide.pad", SELECT_RIDE_PAD.encode("ascii"))
    write("Host/Boot.pad", BOOT_PAD.encode("ascii"))
    write("Host/TwoPlayers.pad", TWO_PLAYERS_PAD.encode("ascii"))
    write("Host/FreeRide.pad", FREE_RIDE_PAD.encode("ascii"))
    write("Host/Story.pad", make_map_content.STORY_PAD.encode("ascii"))
    make_tour_content.main(write, checked_lua)
    write_mission_scripts(write)
    for name in SMASHER_BOXES:
        write("Smashers/Demo/%s_intact.rom" % name, box_model())
        write("Smashers/Demo/%s_intact.ink" % name, box_ink())
        for number, (bottom, top) in enumerate(BOX_PARTS, 1):
            write("Smashers/Demo/%s_part%dpart.rom" % (name, number), box_model(bottom, top))
    for name, data in barrier_files():
        write(name, data)
    grey = lambda x, y: 0xFF000000 | ((0x80 + (x * 5 + y * 3) % 64) * 0x010101)
    write("Env/Env1.bog", models.bog(8, 8, grey))
    write("Env/Env2.bog", models.bog(8, 8, lambda x, y: 0xFF406080))
    write("Levels/shared/Textures/xboxfilter.bog", models.bog(256, 4, filter_lookup_texel))
    write("Settings/Materials.xml", MATERIALS.encode("ascii"))
    write("Settings/Smashers.xml", SMASHERS.encode("ascii"))
    write("Settings/Physicals.xml", PHYSICALS.encode("ascii"))

    skin = ["kdt", content, LEVEL + "/World/Demo.kdt"]
    for a, b, c, d, material in SKIN_QUADS:
        skin += ["--quad"] + numbers(a + b + c + d) + [str(material)]
    run_tool(level_tool, skin)
    world = ["row", content, LEVEL + "/World/Demo.row"]
    for name in WORLD_TEXTURES + [SIGN_TEXTURE]:
        world += ["--texture", name]
    for name, kind, reach, position, direction, colour in WORLD_LIGHTS:
        world += ["--light", name, str(kind)] + numbers((reach,) + position + direction + colour)
    for leaf in WORLD_LEAVES + [SIGN_LEAF]:
        world += ["--leaf"]
        for a, b, c, d, texture, flags, colour in leaf:
            world += ["--mesh"] + numbers(a + b + c + d) + [str(texture), str(flags), "0x%08X" % colour]
            for index, (_, meshes) in enumerate(WORLD_TEX_ANIMS):
                if (a, b, c, d) in meshes:
                    world += ["--animate", str(index)]
            if (a, b, c, d) == SIGN_QUAD:
                world += ["--cell", "0.5", "0.5"]
    world += ["--leaf"]
    for kind, x0, z0, x1, z1, y, rise, texture, flags, colour in demo_world.mounds():
        world += ["--patch", kind] + numbers((x0, z0, x1, z1, y, rise)) + [str(texture), str(flags), "0x%08X" % colour]
    for name, _ in WORLD_TEX_ANIMS:
        world += ["--texanim", name]
    for tag, model, position, size, rows, colour in WORLD_OBJECTS:
        world += ["--object", tag, model] + numbers(position)
        if size is not None:
            world += ["--size", "%g" % size]
        if rows is not None:
            world += ["--rows"] + numbers(rows)
        if colour is not None:
            world += ["--colour", "0x%08X" % colour]
    for name, centre, size in demo_world.world_boxes():
        world += ["--worldbox", name] + numbers(centre + size)
    for corners in WORLD_MIRRORS:
        world += ["--mirror"] + numbers(corners)
    for name, texture, position, axis, anchor, width, height, colour in world_face_mes():
        world += ["--faceme", name, texture] + numbers(position + axis) + [str(anchor)] + numbers((width, height))
        world += ["0x%08X" % colour]
    run_tool(level_tool, world)
    registry = ["nin", content, LEVEL + "/World/Demo.nin", "--ids"] + [str(n) for n in REGISTRY_IDS]
    for centre, half, cost, hidden in CAMERA_BOXES:
        registry += ["--box"] + numbers(centre + half + (cost,))
        for kind, index in hidden:
            registry += ["--hide", kind, str(index)]
    run_tool(level_tool, registry)
    run_tool(level_tool, ["pts", content, LEVEL + "/World/Demo.pts", "--point", "sun"] + numbers(SUN_POINT))
    anims = ["anims", content, LEVEL + "/World/anims.txt"]
    for texture, u_period, v_period in ROLL_ANIMS:
        anims += ["--roll", texture] + numbers((u_period, v_period))
    anims += ["--frames", SIGN_TEXTURE] + numbers((SIGN_FRAMES_PER_SECOND,))
    for cell in SIGN_CELLS:
        anims += ["--frame"] + numbers(cell)
    run_tool(level_tool, anims)
    write(LEVEL + "/Models/%s.bog" % SIGN_TEXTURE, sign_texture())
    for name in SMASHER_BOXES:
        points = ["pts", content, "Smashers/Demo/%s_parts.pts" % name]
        for number, (bottom, top) in enumerate(BOX_PARTS, 1):
            for index, corner in enumerate(box_corners(bottom, top), 1):
                points += ["--point", "part%dpoint%d" % (number, index)] + numbers(corner)
        run_tool(level_tool, points)
    write_object_files(write, level_tool, content)
    write_map_entities(level_tool, content)
    import make_play_tour_content
    make_play_tour_content.main(write, checked_lua, run_tool, level_tool, content)
    write_world_particles(level_tool, content)
    write_developer_levels(write, level_tool, content)


# ---- World particle placements of the demo level ----

# (system, position, speed factor): a smoke plume and a spark fountain on
# the floor beside the low ramp, and one naming a system the description
# file lacks (dropped at load).
WORLD_PARTICLES = [
    ("SmokePlume", (-10.5, FLOOR_Y, 26.0), 1.0),
    ("SparkFountain", (10.5, FLOOR_Y, 26.0), 1.0),
    ("NoSuchSystem", (0.0, FLOOR_Y, 40.0), 1.0),
]


def write_world_particles(level_tool, content):
    arguments = ["wpd", content, LEVEL + "/World/Demo.wpd"]
    for name, position, speed in WORLD_PARTICLES:
        arguments += ["--placement", name] + numbers(position + (speed,))
    run_tool(level_tool, arguments)


# ---- Map entities of the demo level ----
# Levels/Demo/World/Demo.ent, written by the level tool's "ent" writer: a
# race of seven gates, four along the ride over the ramp and three back, started by a start
# message, with a lap counter; two respot points (one spreading vehicles in
# pattern 2, one that a relay enables after the first lap) and a respot area
# round the ramp that makes the first the bike's respot point, and one round
# the start; a finish
# volume and a teleport off the course; a player-event relay that clears the
# region round the ramp at a bail; the race loop path group (demo_path_groups; the traffic road is in Traffic.ent); a
# pedestrian area beside the start and a bail-points pickup beyond the low
# ramp. Later issues add rows here.
TRIGGER, ACTIVATE, DEACTIVATE, RESET = 0, 1, 2, 3


def _f(*values):
    return ["f:%g" % v for v in values]


def _pair(target, message):
    return ["id:" + target, "u:%d" % message]


# (name, centre, half extents, next gate) of the race gates: the start line
# before the ramp, the ramp's foot, the jump over its top and the landing,
# then three round the way back (the far turn, the back straight and the
# near turn), so that a racer's place follows the whole lap rather than
# the first 34 m of it.
DEMO_GATES = [
    ("Gate0", (0.0, -8.0, 4.0), (6.0, 3.0, 1.0), "Gate1"),
    ("Gate1", (0.0, -7.0, 14.0), (6.0, 4.0, 1.0), "Gate2"),
    ("Gate2", (0.0, -5.0, 24.0), (8.0, 6.0, 1.0), "Gate3"),
    ("Gate3", (0.0, -7.0, 34.0), (10.0, 6.0, 1.0), "Gate4"),
    ("Gate4", (-10.0, -7.0, 75.0), (1.0, 6.0, 12.0), "Gate5"),
    ("Gate5", (-57.0, -7.0, 30.0), (10.0, 6.0, 1.0), "Gate6"),
    ("Gate6", (-28.0, -7.0, -28.0), (1.0, 6.0, 18.0), ""),
]
# The start: the respot point behind the start line, facing the ramp (a
# heading of pi is the level's forward, +z).
DEMO_START = (0.0, -9.0, 4.0)
HEADING_FORWARD = 3.14159265


def demo_entities():
    rows = [["10", "RaceStart"] + _pair("DemoRace", TRIGGER)]
    # Race: parameter, first gate, finish pair, 8 unread, winner, unread, lap pair.
    # The finish goes to the race's own ending (RACE_END_ENTITY), loaded only by
    # the demo race: elsewhere the id names nothing and the finish ends nothing.
    rows.append(["106", "DemoRace", "i:0", "id:Gate0"] + _pair(RACE_END_ENTITY, TRIGGER) + ["z:8", "u:0", "u:0"] +
                _pair("LapCounter", TRIGGER))
    for name, centre, half, following in DEMO_GATES:
        rows.append(["105", name] + _f(*half) + _f(*centre) + _f(0, 0, 0) + ["id:" + following, "u:1"])
    # Counter: one lap needed, every lap; its relay enables the second point.
    rows.append(["40", "LapCounter", "i:1", "u:0"] + _pair("LapRelay", TRIGGER) + ["i:0"])
    rows.append(["100", "LapRelay"] + _pair("LapRespot", ACTIVATE))
    # Respot points: place on ground, position, angles, spread, disabled, pair.
    rows.append(["48", "StartRespot", "u:1"] + _f(*DEMO_START) + _f(0, HEADING_FORWARD, 0) + ["u:2", "u:0"] +
                _pair("", 0))
    rows.append(["48", "LapRespot", "u:1"] + _f(20.0, -9.0, 4.0) + _f(0, HEADING_FORWARD, 0) + ["u:0", "u:1"] +
                _pair("", 0))
    # The respot area round the ramp (a latch: the point stays chosen after
    # the bike leaves it), and one round the start that forgets its point
    # when the bike leaves.
    rows.append(["46", "RampArea", "u:2"] + _f(10.0, 8.0, 12.0) + ["id:StartRespot"] + _f(0.0, -6.0, 24.0) +
                _f(0, HEADING_FORWARD, 0))
    rows.append(["101", "StartArea", "u:0"] + _f(2.0, 0, 0) + ["id:StartRespot"] + _f(0.0, -8.0, 6.0))
    # Finish volume and teleport off the course (half extents second, first, third).
    rows.append(["45", "FarFinish"] + _f(4.0, 4.0, 4.0) + _f(-45.0, -8.0, -45.0) + _f(0, 0, 0) + _pair("", 0) +
                ["u:0", "u:0"])
    rows.append(["116", "StartTeleport"] + _f(*DEMO_START) + _f(0, HEADING_FORWARD, 0) + ["u:0"])
    # A bail by request clears the region round the ramp (objects and
    # pedestrians), once.
    rows.append(["134", "BailWatch"] + _pair("RampClear", TRIGGER) + ["u:31", "u:1"])
    rows.append(["139", "RampClear"] + _f(15.0, 10.0, 25.0) + _f(0.0, -6.0, 20.0) + _f(0, 0, 0) +
                ["u:1", "u:0", "u:1"])
    # Five pedestrians stroll beside the start, off the ride's line and
    # outside the cleared region: centre, half extents, angles, enabled,
    # count.
    rows.append(["115", "StartStrollers"] + _f(24.0, -8.0, 0.0) + _f(4.0, 1.0, 4.0) + _f(0, 0, 0) +
                ["u:0", "i:5"])
    # A bail-points pickup beyond the low ramp, set on the ground: code,
    # place on ground, position, angles, removed and completed pairs, path
    # group and parameter, spawn on trigger, row path, row count.
    rows.append(["57", "BailPickup", "u:1020", "u:1"] + _f(6.0, -8.0, 60.0) + _f(0, 0, 0) + _pair("", 0) +
                _pair("", 0) + ["u:0", "u:0", "u:0", "u:0", "i:0"])
    rows += demo_hud_entities()
    rows += demo_path_groups()
    rows += demo_race_grid()
    return rows


# The demo level's entities less its race (Levels/Demo/World/DemoFree.ent,
# the replay mission's): no race controller, gates, lap counter or AI grid.
def demo_entities_without_race():
    race = {"RaceStart", "DemoRace", "LapCounter", "LapRelay"} | {g[0] for g in DEMO_GATES + DEMO_GRID}
    return [row for row in demo_entities() if row[1] not in race]


def demo_hud_entities():
    """What the HUD's gauges show in the demo mission: the radar switched on
    with two markers (one above the ramp's far end, one beyond the radar's
    range) and a collection counter of ten on viewport 0's item bar (the
    mission script counts three)."""
    # Radar switch: on at the start.
    rows = [["121", "RadarOn", "u:1"]]
    # Radar markers: shown at the start, unread word, position, followed id.
    rows.append(["122", "RampMarker", "u:1", "u:0"] + _f(0.0, -2.0, 30.0) + ["u:0"])
    rows.append(["122", "FarMarker", "u:1", "u:0"] + _f(-70.0, -8.0, 90.0) + ["u:0"])
    # Counter: ten needed, once, no message, shown on viewport 0 (plus one).
    rows.append(["40", "ItemCounter", "i:10", "u:1"] + _pair("", 0) + ["i:1"])
    return rows


# Path groups: an open road for traffic round the level, clear of the ride
# (in Traffic.ent, loaded before the rest so that traffic takes only it),
# and a loop for the AI riders through the race gates and over the low ramp,
# round the wide turns the bike takes at full lock and back along x = -57 (road nodes: position, attributes 0 to 4 as speed,
# width, two flags and a speed limit of none).
DEMO_ROAD = ([(-70.0, -9.0, -30.0 + 30.0 * i) for i in range(8)] +
             [(-60.0, -9.0, 195.0), (-30.0, -9.0, 198.0), (0.0, -9.0, 198.0), (30.0, -9.0, 198.0),
              (60.0, -9.0, 195.0)] +
             [(70.0, -9.0, 180.0 - 30.0 * i) for i in range(8)])
# Loop nodes: position, the half-widths on the negative and positive side
# (the positive side is the rider's left), the jump-boost marker (the
# kicker's run-up to the table), the air-trick marker (over the table) and
# the speed limit in mph (slow round the ends, from well before them: the
# riders brake gently).
DEMO_LOOP = [
    ((0.0, -9.0, -6.0), 4.0, 4.0, 0, 0, 40.0),
    ((0.0, -9.0, 8.0), 4.0, 4.0, 1, 0, 40.0),
    ((0.0, -9.0, 20.0), 4.0, 4.0, 1, 1, 40.0),
    ((0.0, -9.0, 32.0), 4.0, 4.0, 0, 1, 30.0),
    ((0.0, -9.0, 50.0), 5.0, 5.0, 0, 0, 30.0),
    ((-10.0, -9.0, 72.0), 5.0, 5.0, 0, 0, 28.0),
    ((-30.0, -9.0, 81.0), 5.0, 5.0, 0, 0, 28.0),
    ((-48.0, -9.0, 73.0), 5.0, 5.0, 0, 0, 28.0),
    ((-56.0, -9.0, 55.0), 5.0, 5.0, 0, 0, 35.0),
    ((-58.0, -9.0, 30.0), 5.0, 5.0, 0, 0, 40.0),
    ((-56.0, -9.0, 0.0), 5.0, 5.0, 0, 0, 35.0),
    ((-46.0, -9.0, -22.0), 5.0, 5.0, 0, 0, 28.0),
    ((-28.0, -9.0, -32.0), 5.0, 5.0, 0, 0, 28.0),
    ((-10.0, -9.0, -28.0), 5.0, 5.0, 0, 0, 28.0),
    ((-3.0, -9.0, -18.0), 4.0, 4.0, 0, 0, 30.0),
]


def demo_path_groups(groups=(("Loop", DEMO_LOOP, True),)):
    rows = []
    for prefix, points, closed in groups:
        for i, node in enumerate(points):
            following = prefix + str(i + 1) if i + 1 < len(points) else (prefix + "0" if closed else "")
            if len(node) == 6:
                point, negative, positive, boost, trick, limit = node
                attributes = _f(negative, positive) + ["u:%d" % boost, "u:%d" % trick] + _f(limit)
            else:
                point, attributes = node, _f(8.0, 4.0) + ["u:0", "u:0", "f:0"]
            rows.append(["90", prefix + str(i)] + _f(0, 0, 0) + ["id:" + following] + _f(*point) + ["u:1"] +
                        attributes + ["id:"])
        rows.append(["80", prefix + "Paths", "id:" + prefix + "0"])
    return rows


# The race's AI grid: three spawners of AI riders (code 50) behind the start
# line, on the loop, at grid positions 1 to 3; the race mission triggers
# them, so other missions spawn none.
DEMO_GRID = [("Grid1", (-2.0, -8.0, -2.0)), ("Grid2", (2.0, -8.0, -6.0)), ("Grid3", (-2.0, -8.0, -10.0))]


def demo_race_grid():
    rows = []
    for number, (name, position) in enumerate(DEMO_GRID, 1):
        # Code, place on ground, position, angles, removed and completed
        # pairs, path group and parameter, spawn on trigger, row path, row
        # count.
        rows.append(["57", name, "u:50", "u:1"] + _f(*position) + _f(0, HEADING_FORWARD, 0) + _pair("", 0) +
                    _pair("", 0) + ["id:LoopPaths", "u:%d" % number, "u:1", "u:0", "i:0"])
    return rows


# The contest's game-mode entity (Levels/Demo/World/DemoContest.ent, loaded
# by the contest mission only): end pair, unread word, start and target
# entity ids, three unread words.
def demo_contest_entities():
    return [["123", "Contest"] + _pair("", 0) + ["u:0", "id:StartRespot", "id:", "u:0", "u:0", "u:0"]]


# The party games' entities (Levels/Demo/World/DemoGame.ent): the game-mode
# entity with the start respot point and the bonus games' target point
# beyond the low ramp, and a trigger volume over the ramp that switches the
# bonus games' measuring on while a rider is inside (shape: box and half
# extents; enter and leave pairs; centre; angles; filter; tag).
def demo_game_entities():
    return [["123", "PartyGame"] + _pair("", 0) + ["u:0", "id:StartRespot", "id:BonusTarget", "u:0", "u:0", "u:0"],
            ["48", "BonusTarget", "u:1"] + _f(0.0, -9.0, 44.0) + _f(0, HEADING_FORWARD, 0) + ["u:0", "u:0"] +
            _pair("", 0),
            ["70", "RampStretch", "u:2"] + _f(10.0, 8.0, 12.0) + _pair("PartyGame", ACTIVATE) +
            _pair("PartyGame", DEACTIVATE) + _f(0.0, -6.0, 24.0) + _f(0, 0, 0) + ["u:0", "u:0"]]


# The demo notice's entities (Levels/Demo/World/DemoNotice.ent): message
# texts with no sound: the description in the session's notice box (mode 1)
# with the mission objective title, the start on the screen centre message
# (mode 6), the description again in viewport 0's scroll list (mode 2), a
# warning under its blinking sign (mode 4) and a tip with a button and a
# picture in its text on the notices' prompt (mode 0).
def demo_notice_entities():
    return [["120", "MissionNotice", "id:DEPORT_NYC_MISSION7_DESC", "u:1", "id:MISSSELECT_MISSIONOBJECTIVE",
             "t64:"],
            ["120", "MissionStart", "id:MESSAGEBOX_MISSIONSTART", "u:6", "id:", "t64:"],
            ["120", "MissionScroll", "id:DEPORT_NYC_MISSION7_DESC", "u:2", "id:", "t64:"],
            ["120", "MissionTip", "id:DESIGNER_TRAINING_NITRO_USENITRO_SHORT", "u:0", "id:", "t64:"],
            ["120", "MissionWarning", "id:DESIGNER_TRAINING_CRASHING_BAILTARGET_SHORT", "u:4", "id:", "t64:"]]


def write_map_entities(level_tool, content):
    arguments = ["ent", content, LEVEL + "/World/Demo.ent"]
    for row in demo_entities():
        arguments += ["--entity"] + row
    run_tool(level_tool, arguments)
    arguments = ["ent", content, LEVEL + "/World/DemoFree.ent"]
    for row in demo_entities_without_race():
        arguments += ["--entity"] + row
    run_tool(level_tool, arguments)
    arguments = ["ent", content, LEVEL + "/World/Traffic.ent"]
    for row in demo_path_groups((("Road", DEMO_ROAD, False),)):
        arguments += ["--entity"] + row
    run_tool(level_tool, arguments)
    arguments = ["ent", content, LEVEL + "/World/DemoContest.ent"]
    for row in demo_contest_entities():
        arguments += ["--entity"] + row
    run_tool(level_tool, arguments)
    arguments = ["ent", content, LEVEL + "/World/DemoNotice.ent"]
    for row in demo_notice_entities():
        arguments += ["--entity"] + row
    run_tool(level_tool, arguments)
    arguments = ["ent", content, LEVEL + "/World/DemoRace.ent"]
    for row in demo_race_end_entities():
        arguments += ["--entity"] + row
    run_tool(level_tool, arguments)
    arguments = ["ent", content, LEVEL + "/World/DemoHud.ent"]
    for row in demo_talk_entities():
        arguments += ["--entity"] + row
    run_tool(level_tool, arguments)
    arguments = ["ent", content, LEVEL + "/World/DemoCrashFail.ent"]
    for row in demo_crash_fail_entities():
        arguments += ["--entity"] + row
    run_tool(level_tool, arguments)
    arguments = ["ent", content, LEVEL + "/World/DemoKinds.ent"]
    for row in demo_kinds_entities():
        arguments += ["--entity"] + row
    run_tool(level_tool, arguments)
    arguments = ["ent", content, LEVEL + "/World/DemoGame.ent"]
    for row in demo_game_entities():
        arguments += ["--entity"] + row
    run_tool(level_tool, arguments)
    arguments = ["ent", content, SETUP_PLAYERS_FILE]
    for row in setup_player_entities():
        arguments += ["--entity"] + row
    run_tool(level_tool, arguments)
    arguments = ["ent", content, RACE_SETUP_PLAYERS_FILE]
    for row in setup_player_entities(race=True):
        arguments += ["--entity"] + row
    run_tool(level_tool, arguments)
    arguments = ["ent", content, make_map_content.TRAINING_ENTITIES_FILE]
    for row in make_map_content.training_entities():
        arguments += ["--entity"] + row
    run_tool(level_tool, arguments)
    arguments = ["ent", content, make_map_content.RUSH_ENTITIES_FILE]
    for row in make_map_content.rush_entities():
        arguments += ["--entity"] + row
    run_tool(level_tool, arguments)


# ---- The developer menu's test levels and its free-ride script ----
# Levels/Test/Phy_Test and Levels/Test/Mat_Test: the demo level's floor,
# ramp, lights and camera boxes under their own names, with a level script
# that says which one loaded; scripts/devmenu_freeride.lua starts the level
# the game setup names in free ride, and sends a level the content lacks back
# to the main menu.
DEVELOPER_LEVELS = ["Phy_Test", "Mat_Test"]

DEVELOPER_LEVEL_SCRIPT = """\
-- A developer test level: the demo level's ground under another name.
print("Developer level: %s")
"""

# The physics test level's map entities (Levels/Test/Phy_Test/World/
# Phy_Test.ent, loaded by its level script): a speed boat and a jet ski on a
# loop of path group nodes east of the start, and a row of five riding-points
# pickups along spawn path nodes on the kart's way ahead.
PHYSICS_TEST_SCRIPT = """\
-- A developer test level: the demo level's ground under another name, with
-- boats on a loop and a row of pickups.
print("Developer level: Phy_Test")
LoadMapEntities("Levels/Test/Phy_Test/World/Phy_Test.ent")
InitialiseMapEntities()
"""
BOAT_LOOP = [(16.0, -8.5, -40.0), (36.0, -8.5, -40.0), (36.0, -8.5, -8.0), (16.0, -8.5, -8.0)]
PICKUP_ROW = [(6.0, -8.0, -16.0 + 4.0 * i) for i in range(4)]


def physics_test_entities():
    rows = []
    for i, point in enumerate(BOAT_LOOP):
        following = "Boat" + str((i + 1) % len(BOAT_LOOP))
        rows.append(["90", "Boat" + str(i)] + _f(0, 0, 0) + ["id:" + following] + _f(*point) + ["u:1"] +
                    _f(8.0, 4.0) + ["u:0", "u:0", "f:0", "id:"])
    rows.append(["80", "BoatPaths", "id:Boat0"])
    # Spawners: code, place on ground, position, angles, removed and
    # completed pairs, path group and parameter (the boats' speed in path
    # nodes a second), spawn on trigger, row path, row count.
    for name, code in (("SpeedBoat", 451), ("JetSki", 452)):
        rows.append(["57", name, "u:%d" % code, "u:0"] + _f(*BOAT_LOOP[0]) + _f(0, 0, 0) + _pair("", 0) +
                    _pair("", 0) + ["id:BoatPaths", "u:%d" % (1 if code == 451 else 2), "u:0", "id:", "i:0"])
    for i, point in enumerate(PICKUP_ROW):
        following = "Row" + str(i + 1) if i + 1 < len(PICKUP_ROW) else ""
        rows.append(["136", "Row" + str(i)] + _f(0, 0, 0) + ["id:" + following] + _f(*point) + _f(0, 0, 0))
    rows.append(["57", "RidingRow", "u:1021", "u:1"] + _f(*PICKUP_ROW[0]) + _f(0, 0, 0) + _pair("", 0) +
                _pair("", 0) + ["id:", "u:0", "u:0", "id:Row0", "i:5"])
    return rows

DEVELOPER_SCRIPT = """\
-- The developer menu's free ride: the level the game setup names, one
-- viewport and the developer's vehicle. A level the content lacks is
-- reported, and the game goes back to the main menu.
local known = { ["Test\\\\Phy_Test"] = true, ["Test\\\\Mat_Test"] = true }
local level = GetLevelFromSetup()
if level == nil or not known[level] then
  print("devmenu_freeride: the content has no level " .. tostring(level) .. "; back to the main menu")
  QuitToMainMenu()
  return
end
StartLoadingScreen("Demo", -1)
LoadDevLevelFromSetup()
CreateViewports(1)
CreateDevFreerideVehicle()
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
EndLoadingScreen()
State.StartMission()
print("devmenu_freeride: " .. level .. " started")
-- The physics test level shows the car family: the mini car and the golf
-- kart driverless beside the start, and the kart, which takes pad 0 and the
-- viewport from the developer's vehicle (that one moves to pad 1 and out of
-- the kart's way).
if level == "Test\\\\Phy_Test" then
  local placed = { { "Mini_Car", -6, -20 }, { "Golf_Kart", 0, -20 }, { "QX_Kart_1", 6, -20 } }
  CreateCar(placed[1][1], 3)
  CreateCar(placed[2][1], 3)
  CreateKart(placed[3][1], 1)
  for i, row in ipairs(placed) do
    MoveVehicle(i, row[2], -8, row[3])
    print("devmenu_freeride: " .. row[1] .. " placed at (" .. row[2] .. ", -8, " .. row[3] .. ")")
  end
  MoveVehicle(0, -14, -8, -20)
  SetDriverControllerPort(0, 1)
  SetDriverControllerPort(3, 0)
  SetViewportDriver(0, 3)
end
"""


# A new profile (tools/run.sh --frames=2400 --frontend-state=ID_MAINMENU_STATE
# --pad-script=Content/Host/NewProfile.pad): story mode, slot 0, a name typed
# with an accented letter from each accented layout, the last one deleted,
# Done (the intro movie); the character chosen, which saves; the map's back
# to the profiles, where Y deletes the profile and A answers Yes; back to the
# main menu.
NEW_PROFILE_PAD = """\
# A new profile (tools/run.sh --frames=2400 --frontend-state=ID_MAINMENU_STATE
# --pad-script=Content/Host/NewProfile.pad).
0.0 0 insert
1.0 0 press A
1.1 0 release A
3.0 0 press A
3.1 0 release A
5.0 0 press DOWN
5.1 0 release DOWN
5.5 0 press A
5.6 0 release A
6.0 0 press RTRIGGER
6.1 0 release RTRIGGER
6.4 0 press RTRIGGER
6.5 0 release RTRIGGER
6.8 0 press RTRIGGER
6.9 0 release RTRIGGER
7.2 0 press A
7.3 0 release A
7.6 0 press RTRIGGER
7.7 0 release RTRIGGER
8.0 0 press A
8.1 0 release A
8.4 0 press Y
8.5 0 release Y
9.0 0 press DOWN
9.1 0 release DOWN
9.4 0 press DOWN
9.5 0 release DOWN
9.8 0 press DOWN
9.9 0 release DOWN
10.2 0 press RIGHT
10.3 0 release RIGHT
10.6 0 press A
10.7 0 release A
14.0 0 press A
14.1 0 release A
16.0 0 press A
16.1 0 release A
18.0 0 press A
18.1 0 release A
20.0 0 press A
20.1 0 release A
24.0 0 press B
24.1 0 release B
27.0 0 press Y
27.1 0 release Y
28.5 0 press A
28.6 0 release A
31.0 0 press B
31.1 0 release B
"""

# Each option page (tools/run.sh --frames=1800 --frontend-state=ID_MAINMENU_STATE
# --pad-script=Content/Host/Options.pad): the options from the main menu;
# the sound options with the effects volume down twice and up twice, back;
# the game options with vibration on and auto-save answered No, back;
# the centre screen, back; back to the main menu.
OPTIONS_PAD = """\
# The option pages (tools/run.sh --frames=1800 --frontend-state=ID_MAINMENU_STATE
# --pad-script=Content/Host/Options.pad).
0.0 0 insert
1.0 0 press UP
1.1 0 release UP
1.5 0 press A
1.6 0 release A
3.5 0 press DOWN
3.6 0 release DOWN
4.0 0 press DOWN
4.1 0 release DOWN
4.5 0 press DOWN
4.6 0 release DOWN
5.0 0 press A
5.1 0 release A
7.0 0 press LEFT
7.1 0 release LEFT
7.4 0 press LEFT
7.5 0 release LEFT
7.8 0 press RIGHT
7.9 0 release RIGHT
8.2 0 press RIGHT
8.3 0 release RIGHT
8.8 0 press B
8.9 0 release B
11.0 0 press DOWN
11.1 0 release DOWN
11.4 0 press DOWN
11.5 0 release DOWN
11.8 0 press A
11.9 0 release A
13.5 0 press LEFT
13.6 0 release LEFT
14.0 0 press RIGHT
14.1 0 release RIGHT
15.0 0 press UP
15.1 0 release UP
15.5 0 press RIGHT
15.6 0 release RIGHT
16.2 0 press DOWN
16.3 0 release DOWN
16.6 0 press A
16.7 0 release A
17.5 0 press B
17.6 0 release B
20.0 0 press UP
20.1 0 release UP
20.5 0 press A
20.6 0 release A
23.0 0 press B
23.1 0 release B
25.5 0 press B
25.6 0 release B
"""

# The car family on the physics test level (tools/run.sh --dev-menu
# --frontend-state=ID_MAINMENU_STATE --frames=2400
# --pad-script=Content/Host/CarTest.pad): up to the main menu's developer
# entry, the developer menu's thirteenth entry and the vehicle select page;
# in the level the kart, on pad 0, drives ahead, turns left, stops and
# reverses while the mini car and the golf kart stand beside it.
CAR_TEST_PAD = """\
# The car family on the physics test level (tools/run.sh --dev-menu
# --frontend-state=ID_MAINMENU_STATE --frames=2400 --pad-script=Content/Host/CarTest.pad).
0.0 0 insert
1.0 0 press UP
1.1 0 release UP
2.0 0 press A
2.1 0 release A
4.0 0 press DOWN
4.1 0 release DOWN
4.4 0 press DOWN
4.5 0 release DOWN
4.8 0 press DOWN
4.9 0 release DOWN
5.2 0 press DOWN
5.3 0 release DOWN
5.6 0 press DOWN
5.7 0 release DOWN
6.0 0 press DOWN
6.1 0 release DOWN
6.4 0 press DOWN
6.5 0 release DOWN
6.8 0 press DOWN
6.9 0 release DOWN
7.2 0 press DOWN
7.3 0 release DOWN
7.6 0 press DOWN
7.7 0 release DOWN
8.0 0 press DOWN
8.1 0 release DOWN
8.4 0 press DOWN
8.5 0 release DOWN
9.5 0 press A
9.6 0 release A
12.0 0 press A
12.1 0 release A
14.0 0 press A
14.1 0 release A
16.0 0 press A
16.1 0 release A
24.0 0 press A
26.0 0 press LEFT
27.5 0 release LEFT
28.5 0 release A
29.0 0 press B
34.0 0 release B
"""


def write_developer_levels(write, level_tool, content):
    write("scripts/devmenu_freeride.lua", DEVELOPER_SCRIPT.encode("ascii"))
    write("Host/NewProfile.pad", NEW_PROFILE_PAD.encode("ascii"))
    write("Host/Options.pad", OPTIONS_PAD.encode("ascii"))
    write("Host/CarTest.pad", CAR_TEST_PAD.encode("ascii"))
    for name in DEVELOPER_LEVELS:
        folder = "Levels/Test/" + name
        script = PHYSICS_TEST_SCRIPT if name == "Phy_Test" else DEVELOPER_LEVEL_SCRIPT % name
        write(folder + "/Scripts/%s.luc" % name, script.encode("ascii"))
        os.makedirs(os.path.join(content, folder, "World"), exist_ok=True)
        skin = ["kdt", content, folder + "/World/%s.kdt" % name]
        for a, b, c, d, material in SKIN_QUADS:
            skin += ["--quad"] + numbers(a + b + c + d) + [str(material)]
        run_tool(level_tool, skin)
        world = ["row", content, folder + "/World/%s.row" % name]
        for texture in WORLD_TEXTURES:
            world += ["--texture", texture]
        for light, kind, reach, position, direction, colour in WORLD_LIGHTS:
            world += ["--light", light, str(kind)] + numbers((reach,) + position + direction + colour)
        for leaf in WORLD_LEAVES:
            world += ["--leaf"]
            for a, b, c, d, texture, flags, colour in leaf:
                world += ["--mesh"] + numbers(a + b + c + d) + [str(texture), str(flags), "0x%08X" % colour]
        run_tool(level_tool, world)
        registry = ["nin", content, folder + "/World/%s.nin" % name, "--ids"] + [str(n) for n in REGISTRY_IDS]
        for centre, half, cost, hidden in CAMERA_BOXES:
            registry += ["--box"] + numbers(centre + half + (cost,))
        run_tool(level_tool, registry)
        run_tool(level_tool, ["pts", content, folder + "/World/%s.pts" % name, "--point", "sun"] + numbers(SUN_POINT))
    arguments = ["ent", content, "Levels/Test/Phy_Test/World/Phy_Test.ent"]
    for row in physics_test_entities():
        arguments += ["--entity"] + row
    run_tool(level_tool, arguments)
