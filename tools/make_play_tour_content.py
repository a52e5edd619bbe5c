#!/usr/bin/python3
"""The play tours' missions, map entities and pad scripts, written into
Content/ by make_level_content.py (called from its main):

  Levels/Demo/Scripts/TourPeople.luc, Levels/Demo/World/TourPeople.ent,
  Host/TourPeople.pad   the bike rides through two riding-points pickups,
                        over the low ramp and into a group of pedestrians:
                        road kills scored, pedestrians thrown (three
                        ragdolls) and jumping aside, their cries; the replay timer then
                        plays the ride back and starts it over, which shows
                        the collected pickups again and hides them as it
                        passes their collection (--mission=TourPeople)
  Levels/Demo/Scripts/TourSigns.luc, Levels/Demo/World/TourSigns.ent,
  Host/TourSigns.pad    the map-entity kinds no other level places: as the
                        load ends a relay fires a random relay (two viewport
                        messages), a feature-flag switch (grinds off), a
                        player action (a combo score), a speech line and a
                        choice box (answered with its first option, which
                        shows a message text), the player actions no level
                        takes, a radar switch, a region clear, a counter,
                        a scroll list shown and put away, a radar marker
                        that follows an effect node and an air-trick tip
                        (a notice and a viewport message);
                        the bike waits on a vehicle
                        change point, accepts the go-kart and answers Yes;
                        the kart rides through unsafe ground and into a bail
                        target, whose hit refills its turbo (a second player
                        action); the pause menu takes the rider back to the
                        bike (--mission=TourSigns)
  Levels/Demo/Scripts/TourRushEnd.luc, Levels/Demo/World/TourRushEnd.ent,
  Host/TourRushEnd.pad  the first level's Vedar Odid run on a countdown of
                        20 s, ridden through two riding-points pickups, over
                        the low ramp and into a wheelie that breaks the
                        profile's ground-trick record, to its end
                        (--mission=TourRushEnd --mission-type=18 --progress)
  Host/TourContest.pad  the demo stunt contest (--mission=DemoContest
                        --mission-type=16 --minutes=1 --progress) ridden
                        the same way until its minute is up
  Host/TourGym.pad      the bonus games' gym contest
                        (--mission=scripts/GymContest.lua --mission-type=15
                        --progress) ridden the same way until its clock
                        object ends it
  Levels/Demo/Scripts/TourLights.luc, Host/TourLights.pad,
  Smashers/Demo/tour_sirens_*, tour_lamps_*   two posts ahead of the
                        standing bike, smashers whose models carry named light
                        locators: two police sirens and a hazard light
                        (rotating), a police headlight (blink), a flickering
                        lamp and a photo flash (three random-blink halos)
                        (--mission=TourLights)
  Levels/Demo/Scripts/TourXrays.luc   the crash drop with a HUD and a brittle
                        rider: the bones it breaks show as x-rays
                        (--mission=TourXrays, Host/CrashRide.pad)
  Levels/Demo/Scripts/TourSmash.luc, Levels/Demo/World/TourSmash.ent,
  Host/TourSmash.pad    the bike, towing the trash bike, rides through a bail
                        target (a smasher) on the lane (its parts knocked loose) and
                        into the hanging pinata (it breaks apart) while a
                        platform runs along its path beside the lane; the
                        replay timer then plays the ride back, the loose
                        parts and the platform with it; as the load ends a
                        sound emitter's box zone is started, triggered and
                        stopped (--mission=TourSmash)
"""
import make_level_content as level

LEVEL = "Levels/Demo"
PEOPLE_ENTITIES = LEVEL + "/World/TourPeople.ent"
SIGNS_ENTITIES = LEVEL + "/World/TourSigns.ent"
TRIGGER, ACTIVATE, DEACTIVATE, RESET = level.TRIGGER, level.ACTIVATE, level.DEACTIVATE, level.RESET
_f, _pair = level._f, level._pair
HEADING_FORWARD = level.HEADING_FORWARD

# The demo mission on the level without its race (the bike records its
# ride), without the driverless vehicles, with the tour's entities loaded
# before the level (whose script initialises them).
_BASE = level.MISSION_SCRIPT[:level.MISSION_SCRIPT.index("-- A driverless ATV")]


def _mission(entities, before, after):
    script = level.REPLAY_ENTITIES + _BASE.replace(
        'LoadLevel("Demo")\n', "-- The tour's own entities beside the level's.\n"
        'LoadMapEntities("%s")\n%sLoadLevel("Demo")\n' % (entities, before), 1)
    return script + after


# ---- Pedestrians and the replay ----

PEOPLE_SCRIPT = _mission(PEOPLE_ENTITIES, "", """\
-- Three ragdolls for pedestrians the bike throws.
Pedestrian.CreatePedestrianRagdolls(3)
Pedestrian.AllowPedestrialRagdoll(true)
-- The replay timer: the ride played back, restarted, then left.
Object.CreateScriptedObject("levels/Demo/ReplayTimer", 0, 0, 0)
print("Tour people: the pedestrians wait on the lane")
""")


def people_entities():
    # A narrow group of pedestrians across the lane beyond the low ramp's
    # landing (centre, half extents, angles, enabled, count): bodies are lent
    # only to pedestrians 50 to 60 m from a camera, so the group stands that
    # far from the start. Two riding-points pickups on the lane before the
    # ramp (code, place on ground, position, angles, removed and completed
    # pairs, path group and parameter, spawn on trigger, row path, row count).
    rows = [["115", "LanePeople"] + _f(0.0, -8.0, 58.0) + _f(0.7, 1.0, 1.5) + _f(0, 0, 0) + ["u:0", "i:3"]]
    for i, z in enumerate((8.0, 9.5)):
        rows.append(["57", "LanePoints%d" % i, "u:1021", "u:1"] + _f(0.0, -8.0, z) + _f(0, 0, 0) + _pair("", 0) +
                    _pair("", 0) + ["u:0", "u:0", "u:0", "u:0", "i:0"])
    return rows


# The throttle held through the pickups and over the ramp, let go in the
# air; the bike rolls on into the group; the replay timer takes over at 6 s.
PEOPLE_PAD = """\
# The tour of pedestrians (--mission=TourPeople --frames=840 --pad-script=Content/Host/TourPeople.pad).
0.0 0 insert
1.0 0 press A
3.0 0 release A
"""

# ---- The map-entity kinds no level places ----

SIGNS_SCRIPT = _mission(SIGNS_ENTITIES, "", """\
print("Tour signs: the vehicle change point under the bike")
""")
# Where the bike lands from its start: the change point is under it.
SIGNS_CHANGE_AT = (0.0, -9.0, 6.0)
GO_KART = 5


def signs_entities():
    rows = [["10", "SignsStart"] + _pair("SignsGo", TRIGGER)]
    # The relay of the load's end: up to ten pairs.
    rows.append(["100", "SignsGo"] + _pair("SignsDice", TRIGGER) + _pair("SignsFlags", TRIGGER) +
                _pair("SignsScore", TRIGGER) + _pair("SignsSpeech", TRIGGER) + _pair("SignsChoice", TRIGGER) +
                _pair("SignsMore", TRIGGER))
    # The player actions no other entity takes (turbo drained, mission
    # seconds with no mission running, frozen off, the scripted flag, a
    # player event, the event counts), the radar switched off, a region
    # cleared of traffic and pedestrians off the lane, and a counter that
    # needs both start messages before it clears the event counts.
    rows.append(["100", "SignsMore"] + _pair("SignsDrain", TRIGGER) + _pair("SignsSeconds", TRIGGER) +
                _pair("SignsThaw", TRIGGER) + _pair("SignsFlag", TRIGGER) + _pair("SignsEvent", TRIGGER) +
                _pair("SignsRadar", DEACTIVATE) + _pair("SignsRegion", TRIGGER) + _pair("SignsCount", TRIGGER) +
                _pair("SignsLast", TRIGGER))
    # A scroll list message shown and put away, a radar marker that follows
    # an effect node, and a tip naming the first air trick as a notice and
    # as a viewport message.
    rows.append(["100", "SignsLast"] + _pair("SignsScroll", TRIGGER) + _pair("SignsScroll", DEACTIVATE) +
                _pair("SignsMarker", ACTIVATE) + _pair("SignsTipNotice", TRIGGER) + _pair("SignsTipCentre", TRIGGER))
    rows.append(["120", "SignsTipNotice", "id:DESIGNER_NYC_MINITUTORIAL", "u:0", "id:", "t64:"])
    rows.append(["120", "SignsTipCentre", "id:DESIGNER_NYC_MINITUTORIAL", "u:6", "id:", "t64:"])
    rows.append(["120", "SignsScroll", "id:DEPORT_NYC_MISSION7_DESC", "u:2", "id:", "t64:"])
    # Radar marker: shown at start, unread, position, followed entity; the
    # effect node it follows (on the ground, no next node, position).
    rows.append(["122", "SignsMarker", "u:0", "u:0"] + _f(2.0, -8.0, 20.0) + ["id:SignsNode"])
    rows.append(["138", "SignsNode", "u:0", "id:"] + _f(2.0, -8.0, 20.0) + _f(0, 0, 0))
    for name, action, value in (("SignsDrain", 0, 0), ("SignsSeconds", 2, 5), ("SignsThaw", 3, 0),
                                ("SignsFlag", 5, 1), ("SignsEvent", 6, 7), ("SignsCleared", 7, 0)):
        rows.append(["135", name, "u:%d" % action, "id:", "i:%d" % value])
    rows.append(["121", "SignsRadar", "u:1"])
    # Region clear: half extents (second, first, third), centre, angles; the
    # smashers, traffic and pedestrians words (the smashers left alone).
    rows.append(["139", "SignsRegion"] + _f(4.0, 4.0, 4.0) + _f(30.0, -8.0, -30.0) + _f(0, 0, 0) +
                ["u:0", "u:1", "u:1"])
    # Counter: needed, once, its pair, no viewport.
    rows.append(["40", "SignsCount", "i:2", "u:1"] + _pair("SignsCleared", TRIGGER) + ["i:0"])
    # Random relay: five pairs, the pick mode (1: a shuffled order), five
    # pairs; two viewport messages (message text mode 6).
    rows.append(["109", "SignsDice"] + _pair("SignsLeft", TRIGGER) + _pair("SignsRight", TRIGGER) +
                _pair("", 0) * 3 + ["u:1"] + _pair("", 0) * 5)
    rows.append(["120", "SignsLeft", "id:MESSAGEBOX_MISSIONSTART", "u:6", "id:", "t64:"])
    rows.append(["120", "SignsRight", "id:DESIGNER_NYC_BOSSTALKTO", "u:6", "id:", "t64:"])
    # Feature flags: every feature on, then grinds (word 2, flag 3) off.
    rows.append(["125", "SignsFlags"] + ["u:0", "u:0", "u:1"] + ["u:0"] * 13)
    # Player action 1: a combo score of 250 under the smash's text.
    rows.append(["135", "SignsScore", "u:1", "id:TRICK_SMASH", "i:250"])
    # A speech line (under the sound folder).
    rows.append(["130", "SignsSpeech", "t64:streams\\Devil\\tskcmplt"])
    # The choice box: title, four option names (two given), four pairs, the
    # sound; the first answer shows a message text on the HUD notices.
    rows.append(["126", "SignsChoice", "id:MESSAGEBOX_MISSIONSTART", "id:YES", "id:NO", "id:", "id:"] +
                _pair("SignsYes", TRIGGER) + _pair("", 0) * 3 + ["t64:"])
    rows.append(["120", "SignsYes", "id:DESIGNER_NYC_BOSSTALKTO", "u:0", "id:", "t64:"])
    # The vehicle change point under the bike's start, offering the go-kart
    # (position, angles, vehicle kind).
    rows.append(["140", "SignsChange"] + _f(*SIGNS_CHANGE_AT) + _f(0, HEADING_FORWARD, 0) + ["u:%d" % GO_KART])
    # Unsafe ground on the lane (centre, half extents, angles).
    rows.append(["124", "SignsUnsafe"] + _f(0.0, -8.0, 11.0) + _f(3.0, 2.0, 2.0) + _f(0, 0, 0))
    # A bail target on the lane before the ramp (hit pair, position,
    # angles): its hit refills the turbo.
    rows.append(["133", "SignsTarget"] + _pair("SignsRefill", TRIGGER) + _f(0.0, -8.0, 13.0) + _f(0, 0, 0))
    rows.append(["135", "SignsRefill", "u:4", "id:", "i:0"])
    return rows


# The start messages come twice (the level script initialises the entities
# loaded before it twice): A answers each choice box (on its release); the
# bike has landed on the change point meanwhile, and once its prompt has
# faded in A accepts the change and A answers Yes. On the point the kart's A
# asks for the way back, answered No; the kart backs out of the point (B)
# and holds the throttle up the lane, through the point before its prompt
# has faded in again. The boxes hold the game: the level's clock stands.
# Stopped past the target, START opens the pause menu, whose second entry
# (under Resume) takes the rider back to the bike.
SIGNS_PAD = """\
# The tour of map-entity kinds (--mission=TourSigns --frames=1320 --pad-script=Content/Host/TourSigns.pad).
0.0 0 insert
1.0 0 press A
1.1 0 release A
3.0 0 press A
3.1 0 release A
4.5 0 press A
4.6 0 release A
5.5 0 press A
5.6 0 release A
7.0 0 press A
7.1 0 release A
8.0 0 press DOWN
8.1 0 release DOWN
8.5 0 press A
8.6 0 release A
9.0 0 press B
10.2 0 release B
11.0 0 press A
15.0 0 release A
16.0 0 press START
16.1 0 release START
16.6 0 press DOWN
16.7 0 release DOWN
17.2 0 press A
17.3 0 release A
"""


# ---- A Vedar Odid run to its end ----

# The first level's run as the map starts it, on its own entities: the same
# countdown, of 20 s, whose end is the level exit that ends the run (and
# puts its score into the level's best three) (--mission=TourRushEnd
# --mission-type=18 --progress).
RUSH_END_ENTITIES = LEVEL + "/World/TourRushEnd.ent"
RUSH_END_SECONDS = 20


def rush_end_script():
    import make_map_content
    free = "-- The level without its race.\nDemoEntities = \"%s\"\n" % level.DEMO_FREE_ENTITIES
    source = make_map_content.rush_script("NewYork", free + level.FRONTEND_MISSION_SCRIPT)
    for old, new in ((make_map_content.RUSH_ENTITIES_FILE, RUSH_END_ENTITIES),
                     (", %d s\")" % make_map_content.RUSH_SECONDS, ", %d s\")" % RUSH_END_SECONDS)):
        if old not in source:
            raise SystemExit("make_play_tour_content: %r is not in the Vedar Odid run's script" % old)
        source = source.replace(old, new, 1)
    return source


def rush_end_entities():
    import make_map_content
    rows = make_map_content.rush_entities()
    for row in rows:
        if row[1] == "RushTimer":
            row[2] = "i:%d" % RUSH_END_SECONDS
    # The run's score: the riding-points pickups on the lane.
    return rows + [row for row in people_entities() if row[0] == "57"]


# The throttle through the pickups (the run's score) and over the low ramp;
# then a long wheelie, whose score beats the profile's best ground trick (a
# record notice on the HUD) and adds to the run's; A on the task list the
# run's end shows; the save question after it is still open as the run ends.
RUSH_END_WHEELIE = """\
5.0 0 press A
5.5 0 stick LY -32000
7.0 0 stick LY 0
7.5 0 release A
"""
RUSH_END_PAD = """\
# A Vedar Odid run to its end (--mission=TourRushEnd --mission-type=18 --progress --frames=1800
# --pad-script=Content/Host/TourRushEnd.pad).
0.0 0 insert
1.0 0 press A
3.0 0 release A
""" + RUSH_END_WHEELIE + """\
23.0 0 press A
23.1 0 release A
"""

# ---- The stunt contest to its end ----

# The demo contest for a minute (--mission=DemoContest --mission-type=16
# --minutes=1 --progress): the bike rides over the low ramp; the time's end
# leaves for the level statistics.
CONTEST_PAD = RUSH_END_PAD[:RUSH_END_PAD.index(RUSH_END_WHEELIE)].replace(
    "# A Vedar Odid run to its end (--mission=TourRushEnd --mission-type=18 --progress --frames=1800\n",
    "# The stunt contest to its end (--mission=DemoContest --mission-type=16 --minutes=1 --progress "
    "--frames=3900\n").replace(
    "TourRushEnd.pad", "TourContest.pad")


# ---- The gym contest to its end ----

# The bonus games' gym contest (--mission=scripts/GymContest.lua
# --mission-type=15 --progress): the bike rides over the low ramp; the
# contest's clock object ends it, which leaves for the level statistics.
GYM_PAD = CONTEST_PAD.replace(
    "# The stunt contest to its end (--mission=DemoContest --mission-type=16 --minutes=1 --progress "
    "--frames=3900\n",
    "# The gym contest to its end (--mission=scripts/GymContest.lua --mission-type=15 --progress "
    "--frames=2400\n").replace("TourContest.pad", "TourGym.pad")


# ---- Rotating and blinking lights ----

# Two posts of the box smasher's shape on the low ramp's table ahead of the
# bike's start, either side of the lane, whose named locators face the bike
# (their third axis -z). A smasher keeps four lights: (name, position, size)
# in the model's space.
LIGHT_POSTS = {
    "tour_sirens": ("SirenPost", -3.0, [("POLICESIREN_BLUE", (-0.5, 1.2, -1.05), (0.2, 0.2, 0.2)),
                                        ("POLICESIREN_RED", (0.5, 1.2, -1.05), (0.2, 0.2, 0.2)),
                                        ("HAZARDLIGHT", (0.0, 1.7, -1.05), (0.2, 0.2, 0.2)),
                                        ("POLICEHEADLIGHT", (0.0, 0.2, -1.05), (0.2, 0.2, 0.2))]),
    "tour_lamps": ("LampPost", 3.0, [("LAMPFLICKER", (0.0, 1.3, -1.05), (0.2, 0.2, 0.2)),
                                     ("LIGHTPHOTO", (0.0, 0.0, -1.05), (1.6, 1.4, 0.2))]),
}
LIGHT_POSTS_Z = 24.0
# The table's height over the floor.
LIGHT_POSTS_RISE = 3.0
FACING_BIKE = (1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, -1.0)

LIGHTS_SCRIPT = level.REPLAY_ENTITIES + _BASE + "".join(
    'Object.CreateScriptedObject("levels/Demo/%s", %g, %g, %g)\n' %
    (script, x, level.demo_world.SMASHER_Y + LIGHT_POSTS_RISE, LIGHT_POSTS_Z)
    for script, x, _ in LIGHT_POSTS.values()) + 'print("Tour lights: the posts stand ahead of the bike")\n'

# The bike stands: the sirens turn, the headlight blinks, the lamp waits
# its five seconds and flickers, the photo flashes go off at random.
LIGHTS_PAD = """\
# The tour of lights (--mission=TourLights --frames=600 --pad-script=Content/Host/TourLights.pad).
0.0 0 insert
"""


def post_model(locators):
    """The box smasher's intact model with the named locator boxes."""
    import struct
    model = level.box_model()
    header, rest = model[:72], model[72:]
    header = header[:16] + struct.pack("<I", len(locators)) + header[20:]
    boxes = b"".join(name.encode("ascii").ljust(64, b"\0") + struct.pack("<3f3f9f", *position, *size, *FACING_BIKE)
                     for name, position, size in locators)
    return header + boxes + rest


def write_light_posts(write, run_tool, level_tool, content):
    for name, (_, _, locators) in LIGHT_POSTS.items():
        write("Smashers/Demo/%s_intact.rom" % name, post_model(locators))
        write("Smashers/Demo/%s_intact.ink" % name, level.box_ink())
        points = ["pts", content, "Smashers/Demo/%s_parts.pts" % name]
        for number, (bottom, top) in enumerate(level.BOX_PARTS, 1):
            write("Smashers/Demo/%s_part%dpart.rom" % (name, number), level.box_model(bottom, top))
            for index, corner in enumerate(level.box_corners(bottom, top), 1):
                points += ["--point", "part%dpoint%d" % (number, index)] + level.numbers(corner)
        run_tool(level_tool, points)


# ---- Injury x-rays ----

# The crash drop on player 0 with its HUD and a rider of little toughness:
# its landing breaks bones, each shown as an x-ray (Host/CrashRide.pad).
XRAYS_SCRIPT = """\
-- The crash drop with x-rays (--mission=TourXrays, Content/Host/CrashRide.pad).
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
CreateViewports(1)
-- The demo dirt bike with low crash limits in player slot 0, with its HUD.
AssignBike("CrashTestBike", 1)
Anim.LoadDefaultDirtBikeAnims()
AddRider(0, "Riders/DemoRider")
EndLoadingScreen()
AddHud(0)
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
-- A brittle rider: the landing breaks bones.
SetToughness(%g)
MoveVehicle(0, 50, 5, -20)
State.StartMission()
print("Tour x-rays: the bike drops from 13.5 m")
"""
XRAYS_TOUGHNESS = 0.4


# ---- Smashed parts, the pinata and the trash bike in a replay ----

SMASH_ENTITIES = LEVEL + "/World/TourSmash.ent"
# The run's own stretch of floor right of the low ramp: the bike is moved
# there, the trash bike on its tow rope behind it, a bail target (a
# smasher) on its way and the pinata hanging over it further on (it hangs 3.5 m above its
# object, on the rope's full length).
SMASH_X = 20.0
SMASH_SCRIPT = _mission(SMASH_ENTITIES, "", """\
MoveVehicle(0, %(x)g, -8.4, -12)
Object.CreateScriptedObject("levels/Demo/TrashBike", %(x)g, -8, -16)
Object.CreateScriptedObject("levels/Demo/Pinata", %(x)g, -11.7, 2)
-- The replay timer: the ride played back, restarted, then left.
Object.CreateScriptedObject("levels/Demo/ReplayTimer", 0, 0, 0)
print("Tour smash: the bail target and the pinata wait on the lane")
""" % {"x": SMASH_X})


def smash_entities():
    # A platform carried along four nodes right of that stretch (8 m/s), so
    # the replay records its model's poses.
    rows = []
    for i, z in enumerate((-12.0, -6.0, 2.0, 8.0)):
        following = "SmashNode%d" % (i + 1) if i < 3 else ""
        rows.append(["111", "SmashNode%d" % i] + _f(0, 0, 0) + ["id:" + following] + _f(SMASH_X + 6.0, -8.6, z) +
                    _f(0, 0, 0))
    rows.append(["110", "SmashPlatform", "id:SmashNode0", "u:2", "u:1"] + _f(8.0) + ["u:0", "t32:DemoPlatform"] +
                _pair("", 0) + _pair("", 0) + ["u:0"])
    # The bail target on the way (hit pair, position, angles).
    rows.append(["133", "SmashTarget"] + _pair("", 0) + _f(SMASH_X, -8.0, -4.0) + _f(0, 0, 0))
    # As the load ends, a sound emitter at the target is started, triggered
    # (a one-shot loudened by the listener's place in its box zone) and
    # stopped: cue, not started at once, volume and pitch, position, angles,
    # mode 2 (a box zone), inner and outer half extents, nothing followed.
    rows.append(["10", "SmashStart"] + _pair("SmashGo", TRIGGER))
    rows.append(["100", "SmashGo"] + _pair("SmashBoxSound", ACTIVATE) + _pair("SmashBoxSound", TRIGGER) +
                _pair("SmashBoxSound", DEACTIVATE))
    rows.append(["55", "SmashBoxSound", "id:Smash_Box", "u:0"] + _f(1.0, 1.0) + _f(SMASH_X, -8.0, -4.0) +
                _f(0, 0, 0) + ["u:2"] + _f(4.0, 4.0, 4.0) + _f(30.0, 30.0, 30.0) + ["id:"])
    return rows


# The throttle held through the bail target and into the pinata; the replay timer
# takes over at 6 s.
SMASH_PAD = """\
# The smash tour (--mission=TourSmash --frames=780 --pad-script=Content/Host/TourSmash.pad).
0.0 0 insert
0.5 0 press A
3.0 0 release A
"""


def main(write, checked_lua, run_tool, level_tool, content):
    write(LEVEL + "/Scripts/TourPeople.luc", checked_lua(PEOPLE_SCRIPT, "TourPeople.luc"))
    write("Host/TourPeople.pad", PEOPLE_PAD.encode("ascii"))
    write(LEVEL + "/Scripts/TourSigns.luc", checked_lua(SIGNS_SCRIPT, "TourSigns.luc"))
    write("Host/TourSigns.pad", SIGNS_PAD.encode("ascii"))
    write(LEVEL + "/Scripts/TourRushEnd.luc", checked_lua(rush_end_script(), "TourRushEnd.luc"))
    write("Host/TourRushEnd.pad", RUSH_END_PAD.encode("ascii"))
    write("Host/TourContest.pad", CONTEST_PAD.encode("ascii"))
    write("Host/TourGym.pad", GYM_PAD.encode("ascii"))
    write(LEVEL + "/Scripts/TourLights.luc", checked_lua(LIGHTS_SCRIPT, "TourLights.luc"))
    write("Host/TourLights.pad", LIGHTS_PAD.encode("ascii"))
    write(LEVEL + "/Scripts/TourXrays.luc", checked_lua(XRAYS_SCRIPT % XRAYS_TOUGHNESS, "TourXrays.luc"))
    write(LEVEL + "/Scripts/TourSmash.luc", checked_lua(SMASH_SCRIPT, "TourSmash.luc"))
    write("Host/TourSmash.pad", SMASH_PAD.encode("ascii"))
    write_light_posts(write, run_tool, level_tool, content)
    for name, rows in ((PEOPLE_ENTITIES, people_entities()), (SIGNS_ENTITIES, signs_entities()),
                       (RUSH_END_ENTITIES, rush_end_entities()), (SMASH_ENTITIES, smash_entities())):
        arguments = ["ent", content, name]
        for row in rows:
            arguments += ["--entity"] + row
        run_tool(level_tool, arguments)
