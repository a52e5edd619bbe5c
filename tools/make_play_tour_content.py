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
                        profile's longest-wheelie record and completes the
                        level's long-wheelie task, to its end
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
  Levels/Demo/Scripts/TourServices.luc, Levels/Demo/World/TourServices.ent,
  Host/TourServices.pad the map entities that call on the session's rarer
                        services (--mission=TourServices --progress): a
                        mission whose start gives the pause menu its way to
                        quit it, a finish character of the profile's rider,
                        a tagged crate in a tagged trigger volume, the gap
                        over the low ramp (a transfer), a combo zone with
                        its trick-display line, relays of tricks and the
                        multiplier, a cutscene that pauses the game and
                        freezes the vehicles, a teleport, a mission giver
                        the rider looks at and away from, a bail target
                        used up, a crash volume, the mission quit from the
                        pause menu with its result, a finish volume and a
                        level exit that goes to the level again
  Levels/Demo/Scripts/TourXrays.luc   the crash drop with a HUD and a brittle
                        rider: the bones it breaks show as x-rays
                        (--mission=TourXrays, Host/CrashRide.pad)
  Levels/Demo/Scripts/TourStances.luc, Host/TourStances.pad   the ATV and
                        the dirt bike side by side in split screen, each
                        rider's stances: throttle and brake held still, a
                        wheelie, a hard stop leaning forward, backing up;
                        the ATV's rider then bails on request
                        (--players=2 --mission=TourStances)
  Levels/Demo/Scripts/TourMower.luc, Host/TourMower.pad   the lawn mower
                        and its rider: driven off, a hard stop leaning
                        forward, backing up (--mission=TourMower)
  Levels/Demo/Scripts/TourPiles.luc, Levels/Demo/World/TourPiles.ent,
  Host/TourPiles.pad, Smashers/Demo/tour_pile_*   the bike rides over a
                        sliding platform, into a pyramid of crates (they
                        fall onto each other as it loads) and on into two
                        boxes whose parts collide as boxes, with a crate on
                        the first that falls onto the broken parts
                        (--mission=TourPiles)
  Levels/Demo/Scripts/TourJam.luc, Host/TourJam.pad   a traffic car drives
                        into a box on its road before a pyramid of crates
                        and is stopped by it (--mission=TourJam)
  Levels/Demo/Scripts/TourWreck.luc, Levels/Demo/World/TourWreck.ent,
  Host/TourWreck.pad    a second traffic road down the first leg the other
                        way: cars of the two roads meet head-on; a crate
                        dropped from high above breaks a box on the road as
                        a car reaches it, and its parts knock the car
                        (--mission=TourWreck)
  Levels/Demo/Scripts/TourHill.luc, Host/TourHill.pad,
  Objects/Demo/tour_hill.rom, tour_hill.bog   the bike set down in the pond
                        beside the low ramp, a hill beyond it: a model of a
                        curved patch and a strip apron, its texture a
                        paletted one (--mission=TourHill)
  TourBoards.luc, TourBoards.pad, tour_boards.rom, tour_tga_*   the Targa
                        boards (make_targa_content.py, --mission=TourBoards)
  TourGallery.luc, TourGallery.pad, tour_gallery.rom, tour_dxt*.bog,
  Characters/Gallery/Puppet   the gallery stand (chrome, a second-tint
                        panel, DXT boards, lamps) and a skinned puppet that
                        walks (make_gallery_content.py, --mission=TourGallery)
  Levels/Demo/Scripts/TourSmash.luc, Levels/Demo/World/TourSmash.ent,
  Host/TourSmash.pad    the bike, towing the trash bike, rides through a bail
                        target (a smasher) on the lane (its parts knocked loose) and
                        into the hanging pinata (it breaks apart) while a
                        platform runs along its path beside the lane; the
                        replay timer then plays the ride back, the loose
                        parts and the platform with it; as the load ends a
                        sound emitter's box zone is started, triggered and
                        stopped (--mission=TourSmash)
  Levels/Demo/Scripts/TourTier.luc, Levels/Demo/World/TourTier.ent,
  Host/TourTier.pad     wheelies and stoppies in one combo on one stretch of
                        the lane until the multiplier tier moves; a relay
                        listening for the change asks for the tier
                        (--mission=TourTier)
  Levels/Demo/Scripts/TourTow.luc, Host/TourTow.pad   the bike tows the
                        trash bike over the high ramp and into the far wall:
                        its sixth hard jolt sheds a part (--mission=TourTow)
  Levels/Demo/Scripts/TourBarriers.luc, Host/TourBarriers.pad   the bike
                        rides into one of the level's placed barriers in
                        the barrier yard behind the start (--mission=TourBarriers)
  Levels/Demo/Scripts/TourModules.luc, Levels/Demo/Scripts/Placements.luc,
  Levels/Demo/World/TourModules.txt, Host/TourModules.pad   the level's world
                        files read into memory ahead of the load; the shared
                        placement module (require) reads its list of crates
                        and sets them in the bike's way (--mission=TourModules)
  Levels/Demo/Scripts/TourMessages.luc, Levels/Demo/World/TourMessages.ent,
  Host/TourMessages.pad map entities told what to do by messages: a fire
                        lit and put out after a last burst, a platform set
                        going and stopped with a sound emitter following
                        it, a combo zone, an arrow and a mission marker shown
                        and put away, two cutscenes (a camera along its path,
                        then one looking at a point on another); a trigger
                        volume begins a mission whose timer gets ten seconds
                        more; radar markers on a spawned smasher, a respot
                        point and a pedestrian area; a relay set up before
                        the bike existed hears its floor trick banked
                        (--mission=TourMessages)
  Levels/Demo/Scripts/TourPowerDown.luc, Host/TourPowerDown.pad   the dirt
                        bike's power-down from its trick buttons beside a
                        parked kart of a participant without a control
                        source (--mission=TourPowerDown)
  Levels/Demo/Scripts/TourRest.luc, Host/TourRest.pad   crates dropped from
                        high above break a box beside the standing bike
                        (its parts fly into the bike gone to sleep) and one
                        in the lane ahead; the bike rides into the lane
                        box's parts at rest, and the one it knocks wakes
                        the part lying against it (--mission=TourRest)
  Levels/Demo/Scripts/TourSplash.luc, Host/TourSplash.pad   the bike
                        dropped from 24 m into the pond: a big splash as it
                        goes through the water's surface; then it rides out
                        on its nitro (--mission=TourSplash)
  Levels/Demo/Scripts/TourCamera.luc, Host/TourCamera.pad   the bike beside
                        the long wall, the follow camera swung round by the
                        right stick; the bike flips over as it sets off and
                        the camera, turned by the stick, snaps in to the
                        rider (--mission=TourCamera)
  Levels/Demo/Scripts/TourBoats.luc, Levels/Demo/World/TourBoats.ent,
  Host/TourBoats.pad    a speed boat runs its loop down the lane towards the
                        bike, which rides into its bow; radar markers follow
                        a riding-points pickup, a node of the boat's loop
                        and a race gate of no race; a platform beside the
                        lane keeps its state with the level's as the run
                        leaves it (--mission=TourBoats --progress)
  Levels/Demo/Scripts/TourIdle.luc, Levels/Demo/World/TourIdle.ent,
  Host/TourIdle.pad     the bike creeps off the start with its bars turned
                        and is braked to a stop; its rider settles into the
                        idle with the bars still turned; as the load ends a
                        sound emitter of a plain one-shot cue chimes; the
                        heat haze shimmers from no distance
                        (--mission=TourIdle)
  Levels/Demo/Scripts/TourHitch.luc, Levels/Demo/World/TourHitch.ent,
  Host/TourHitch.pad    the bike rides through a standing and a spinning
                        token (taken) and past a passenger who rides behind
                        the rider for two seconds (a spawner makes the
                        passenger's parcel and takes it away again); the
                        replay shows the tokens until they were taken
                        (--mission=TourHitch)
  Levels/Demo/Scripts/TourView.luc, Host/TourView.pad   the rider's eye
                        shown standing still and turned aside, the task
                        list opened and closed with BACK, the view behind
                        the bike again as it sets off (--mission=TourView
                        --mission-type=1)
  Levels/Demo/Scripts/TourGroundTricks.luc, Host/TourGroundTricks.pad   the
                        dirt bike's floor tricks from its two trick buttons
                        in turn, the first held on its balance meter
                        (--mission=TourGroundTricks)
  Host/TourAtvWheelie.pad   the stances run's ATV on its throttle and nitro
                        with the stick back: a wheelie, its rider leaning
                        into the wheelie tilt (--players=2 --mission=TourStances)
  Levels/Demo/Scripts/TourObjectiveKinds.luc, Host/TourObjectiveKinds.pad
                        the crash drop with the level's second objective
                        list beside its own: a broken-bones count, a
                        mission objective and a mini car's score; BACK
                        opens the task list, which scrolls to them and
                        opens the mission's brief
                        (--mission=TourObjectiveKinds --mission-type=1)
  Host/TourAIRace.pad   the demo race of one lap: the bike stops on the
                        racers' line beyond the ramp's landing, the leading
                        AI racer lands into it and is respotted, and the
                        three AI racers finish and stop while the bike's
                        rider stays down (--mission=DemoRace
                        --mission-type=12 --laps=1)
  Host/TourAIWin.pad    the same race with the bike waiting at the start
                        until the AI racers are through, then riding its
                        lap to the line: the race ends with their times
  Host/TourAIPass.pad   the crash ride a second later: the bike passes the
                        AI racers close at speed before the ramp and stops
                        clear of their way
"""
import make_level_content as level
import make_model_content as models

LEVEL = "Levels/Demo"
PEOPLE_ENTITIES = LEVEL + "/World/TourPeople.ent"
SIGNS_ENTITIES = LEVEL + "/World/TourSigns.ent"
TRIGGER, ACTIVATE, DEACTIVATE, RESET = level.TRIGGER, level.ACTIVATE, level.DEACTIVATE, level.RESET
_f, _pair = level._f, level._pair
HEADING_FORWARD = level.HEADING_FORWARD

# The demo mission on the level without its race (the bike records its
# ride), without the driverless vehicles, with the tour's entities named for
# the level's script (which loads them after its own and initialises them
# once with those).
_BASE = level.MISSION_SCRIPT[:level.MISSION_SCRIPT.index("-- A driverless ATV")]


def _mission(entities, before, after):
    script = level.REPLAY_ENTITIES + _BASE.replace(
        'LoadLevel("Demo")\n', "-- The tour's own entities beside the level's.\n"
        'DemoMoreEntities = "%s"\n%sLoadLevel("Demo")\n' % (entities, before), 1)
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
    rows = [["115", "LanePeople"] + _f(0.0, -8.0, 58.0) + _f(0.7, 1.0, 1.5) + _f(0, 0, 0) + ["u:0", "i:4"]]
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
    # The load's end runs the relay twice (two choice boxes, two dice rolls,
    # and the counter's second message).
    rows = [["10", "SignsStart"] + _pair("SignsTwice", TRIGGER),
            ["100", "SignsTwice"] + _pair("SignsGo", TRIGGER) + _pair("SignsGo", TRIGGER)]
    # The relay of the load's end: up to ten pairs.
    rows.append(["100", "SignsGo"] + _pair("SignsDice", TRIGGER) + _pair("SignsFlags", TRIGGER) +
                _pair("SignsScore", TRIGGER) + _pair("SignsSpeech", TRIGGER) + _pair("SignsChoice", TRIGGER) +
                _pair("SignsMore", TRIGGER))
    # The player actions no other entity takes (turbo drained and refilled
    # on the bike, mission seconds with no mission running, frozen off, the
    # scripted flag, a player event, the event counts), the radar switched
    # off, a region
    # cleared of traffic and pedestrians off the lane, and a counter that
    # needs both runs of the relay before it clears the event counts.
    rows.append(["100", "SignsMore"] + _pair("SignsDrain", TRIGGER) + _pair("SignsTopUp", TRIGGER) +
                _pair("SignsSeconds", TRIGGER) +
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
                                ("SignsFlag", 5, 1), ("SignsEvent", 6, 7), ("SignsCleared", 7, 0),
                                ("SignsTopUp", 4, 0)):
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


# The relay of the load's end runs twice: A answers each choice box (on its release); the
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
# then a long wheelie, whose score sets the profile's longest wheelie (a
# record notice on the HUD), completes the level's long-wheelie task and
# adds to the run's; A on the task list the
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

# ---- The session's rarer map-entity services ----

SERVICES_ENTITIES = LEVEL + "/World/TourServices.ent"
# The tour's entities are loaded after the player is made: the trick relays
# listen to player 0's events from their set-up on.
SERVICES_SCRIPT = level.REPLAY_ENTITIES + _BASE + """\
LoadMapEntities("%s")
InitialiseMapEntities()
TriggerMapEntity("SvcGo")
-- A crate carrying a touchfield tag, left of the lane, in the tagged
-- trigger volume.
Object.CreateScriptedObject("levels/Demo/TagCrate", -6, -7, 12)
print("Tour services: the tagged crate falls into its trigger volume")
""" % SERVICES_ENTITIES
# Where the cutscene's end puts the bike: right of the start, the bail
# target ahead of it.
SERVICES_TELEPORT_TO = (12.0, -9.0, 4.0)
SERVICES_TARGET_AT = (12.0, -8.0, 10.0)
# The finish volume further up that line, reached after the respot.
SERVICES_FINISH_AT = (12.0, -8.0, 34.0)


def services_entities():
    # The script's trigger: the finish character of the rider the profile
    # plays.
    # The finish volume waits until the crash.
    rows = [["100", "SvcGo"] + _pair("SvcFinishPed", TRIGGER) + _pair("SvcFinish", DEACTIVATE)]
    # Mission: id, success and failure pairs, unread, start entity, end
    # entity, the HUD override's two words, the start argument.
    rows.append(["107", "SvcMission", "u:1"] + _pair("", 0) + _pair("", 0) +
                ["u:0", "id:", "id:SvcExit", "id:SvcMission", "u:%d" % DEACTIVATE, "u:0"])
    rows.append(["100", "SvcBegin"] + _pair("SvcMission", ACTIVATE) + _pair("SvcNotice", TRIGGER))
    rows.append(["132", "SvcNotice"])
    rows.append(["57", "SvcFinishPed", "u:1031", "u:1"] + _f(-4.0, -8.0, 6.0) + _f(0, 0, 0) + _pair("", 0) +
                _pair("", 0) + ["u:0", "u:0", "u:1", "u:0", "i:0"])
    # The tagged trigger volume round the crate (a cube of half size 3):
    # the crate's entry shows a viewport message.
    rows.append(["70", "SvcTagField", "u:0"] + _f(3.0, 0.0, 0.0) + _pair("SvcTagged", TRIGGER) + _pair("", 0) +
                _f(-6.0, -8.0, 12.0) + _f(0, 0, 0) + ["u:8", "id:ServicesTag"])
    rows.append(["120", "SvcTagged", "id:MESSAGEBOX_MISSIONSTART", "u:6", "id:", "t64:"])
    # The gap over the low ramp (as the kinds ride's), worth 500: with the
    # progress flag its banked combo stores a transfer. Its success begins
    # and starts the mission, whose start gives the pause menu the way to
    # quit it (the message 2 to the mission itself): the game runs by then.
    rows.append(["114", "SvcGapA", "u:2"] + _f(6.0, 4.0, 2.0) + _f(0.0, -6.0, 18.0) + _f(0, 0, 0))
    rows.append(["114", "SvcGapB", "u:2"] + _f(6.0, 2.5, 1.5) + _f(0.0, -4.0, 23.5) + _f(0, 0, 0))
    rows.append(["113", "SvcGap", "id:SvcGapA", "id:SvcGapB", "u:0"] + _pair("SvcBegin", TRIGGER) + _pair("", 0) +
                ["i:500", "id:TRICK_FLIP"])
    # A combo zone over the lane with its HUD bar (lowest 100, no highest):
    # a combo running inside starts it; its trick-display line lights while
    # the combo's total is in range.
    rows.append(["119", "SvcCombo", "u:2"] + _f(10.0, 8.0, 80.0) + _f(0.0, -6.0, 70.0) + _f(0, 0, 0) +
                ["i:100"] + _pair("", 0) + _pair("", 0) + _pair("", 0) + ["u:1", "i:0"] + _pair("", 0) + ["u:0"])
    # Relays of player 0's tricks: an air trick banked (5), a ground trick
    # banked (14, once: it plays the cutscene), the first air-trick slot
    # banked (6), an air trick begun (29), the top multiplier tier (27).
    for name, condition, target in (("SvcAirBanked", 5, ""), ("SvcGroundBanked", 14, "SvcCut"),
                                    ("SvcSlotBanked", 6, ""), ("SvcAirBegun", 29, ""), ("SvcTopTier", 27, "")):
        rows.append(["134", name] + _pair(target, TRIGGER if target else 0) + ["u:%d" % condition, "u:1"])
    # The cutscene: five camera nodes behind where the floor trick ends, a shot
    # looking at the rider (kind 2) for 2 s, not skippable, pausing the game
    # and freezing the vehicles (pause mode 0); its end teleports the bike.
    nodes = [(-12.0, -2.0, 155.0), (-8.0, -1.0, 147.0), (0.0, 0.0, 143.0), (8.0, -1.0, 147.0), (12.0, -2.0, 155.0)]
    for i, point in enumerate(nodes):
        following = "SvcCam%d" % (i + 1) if i + 1 < len(nodes) else ""
        rows.append(["30", "SvcCam%d" % i] + _f(0, 0, 0) + ["id:" + following] + _f(*point) + _f(1.0, 1.0, 0.0))
    rows.append(["20", "SvcCut", "u:2", "u:0", "u:0", "id:SvcCam0", "id:"] + _f(0.0, 2.0, 0.0) + ["u:0"] +
                _pair("SvcTeleport", TRIGGER) + _pair("SvcTeleport", TRIGGER) + ["u:0"] + _f(0.0, 0.0) + ["u:0"])
    rows.append(["116", "SvcTeleport"] + _f(*SERVICES_TELEPORT_TO) + _f(0, HEADING_FORWARD, 0) + ["u:0"])
    # The bail target ahead of the teleported bike: its smash is stored as a
    # used entity and crashes the bike through the crash volume (action 1),
    # which stands off the course and acts only by its message.
    rows.append(["133", "SvcTarget"] + _pair("SvcHit", TRIGGER) + _f(*SERVICES_TARGET_AT) + _f(0, 0, 0))
    # A mission giver ahead and right of the teleported bike: the rider
    # looks at him as the bike comes near, and looks away as it leaves.
    rows.append(["127", "SvcGiver"] + _f(14.5, -9.0, 12.0) + _f(0, -1.5708, 0) +
                ["t32:Pedestrians\\Man", "u:0", "u:1"] + _pair("", 0) + _pair("", 0) +
                ["id:DESIGNER_NYC_BOSSTALKTO"] + _pair("", 0) + ["u:0"] + _pair("", 0))
    rows.append(["100", "SvcHit"] + _pair("SvcCrash", TRIGGER) + _pair("SvcFinish", ACTIVATE))
    rows.append(["45", "SvcCrash"] + _f(1.0, 1.0, 1.0) + _f(40.0, -60.0, 40.0) + _f(0, 0, 0) + _pair("", 0) +
                ["u:1", "u:0"])
    # The finish volume across the line (half extents second, first,
    # third), awake from the crash on: the respotted bike rides into it and
    # finishes, which shows the player's result.
    rows.append(["45", "SvcFinish"] + _f(3.0, 1.5, 1.5) + _f(*SERVICES_FINISH_AT) + _f(0, 0, 0) + _pair("", 0) +
                ["u:0", "u:0"])
    # The mission's end (quit from the pause menu): the level exit goes to
    # the demo level's first slot again.
    rows.append(["108", "SvcExit", "u:1", "i:%d" % (SERVICES_EXIT_LEVEL + 1), "i:1"])
    return rows


SERVICES_EXIT_LEVEL = 0

# The throttle over the low ramp (the gap), then the first floor trick
# (X then Y: a ground trick in the combo zone), held 1.3 s and ended by X
# before the brake, whose banking plays the cutscene; after the
# teleport the bike rides into the bail target, which crashes it and wakes
# the finish volume; A respots, and the throttle takes the bike into the
# finish volume; START opens the pause menu, whose quit entry ends the
# mission, and A steps through the unlock notices the level exit waits on.
SERVICES_PAD = """\
# The tour of the session's map-entity services (--mission=TourServices --progress --frames=1620
# --pad-script=Content/Host/TourServices.pad).
0.0 0 insert
1.0 0 press A
3.0 0 release A
4.5 0 press A
4.7 0 press X
4.8 0 release X
4.9 0 press Y
5.0 0 release Y
5.7 0 release A
6.2 0 press X
6.3 0 release X
6.3 0 press B
7.5 0 release B
12.0 0 press A
13.5 0 release A
17.0 0 press A
17.1 0 release A
17.5 0 press A
19.5 0 release A
21.5 0 press START
21.6 0 release START
22.1 0 press DOWN
22.2 0 release DOWN
22.7 0 press A
22.8 0 release A
24.0 0 press A
24.1 0 release A
24.6 0 press A
24.7 0 release A
25.2 0 press A
25.3 0 release A
25.8 0 press A
25.9 0 release A
26.4 0 press A
26.5 0 release A
"""


# ---- Riders' stances ----

# The ATV in slot 0 (by name), the dirt bike in the next, side by side on
# the flat left of the low ramp.
STANCES_SCRIPT = """\
-- The riders' stances (--players=2 --mission=TourStances).
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
CreateMPViewports()
%s
AssignATV("QX_ATV_1", 1)
CreateBike("TestDirtBike", 1)
for i = 0, 1 do
  AddHud(i)
  SetViewportDriver(i, i)
  SetDriverControllerPort(i, i)
end
AddRider(0, "Riders/DemoRider")
AddRider(1, "Riders/DemoRider")
EndLoadingScreen()
MoveVehicle(0, -12, 0, 6)
MoveVehicle(1, -18, 0, 6)
State.StartMission()
print("Tour stances: the ATV and the dirt bike started")
"""

# Both pads the same, in seconds (the countdown holds the vehicles until
# its go, 4.7 s in): throttle and brake held together standing still, the
# brake let go with the stick back (a wheelie), a hard stop leaning forward
# (a stoppie), then backing up on the brake.
STANCES_STEPS = [(5.5, "press A"), (5.5, "press B"), (6.9, "stick LY -32000"), (7.0, "release B"),
                 (8.5, "stick LY 0"), (9.0, "press B"), (9.0, "stick LY 32000"), (9.0, "release A"),
                 (10.0, "stick LY 0"), (13.5, "release B")]
# Then the ATV alone drives off again and its rider bails on request
# (BLACK) once it is under way.
STANCES_ATV_STEPS = [(14.5, "press A"), (16.5, "press BLACK"), (16.6, "release BLACK"), (16.6, "release A")]
STANCES_PAD = "# The riders' stances (--players=2 --mission=TourStances --pad-script=Content/Host/TourStances.pad).\n" + \
    "0.0 0 insert\n0.0 1 insert\n" + "".join("%.1f %d %s\n" % (at, port, step) for at, step in STANCES_STEPS
                                              for port in (0, 1)) + \
    "".join("%.1f 0 %s\n" % step for step in STANCES_ATV_STEPS)


# ---- The lawn mower ----

# The mower in slot 0 (by name) with the dirt bike's engine layers.
MOWER_SCRIPT = """\
-- The lawn mower (--mission=TourMower).
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
CreateViewports(1)
%sAnim.LoadDefaultMowerAnims()
AssignCar("Mower", 1)
AddRider(0, "Riders/DemoRider")
EndLoadingScreen()
AddHud(0)
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
MoveVehicle(0, -12, 0, 6)
State.StartMission()
print("Tour mower: the lawn mower started")
""" % "".join('Sound.SetupSoundLawnMowerEngineCue("%s", %d)\n' % (cue, layer + 1)
              for layer, cue in enumerate(["DirtBike_Idle", "DirtBike_Low", "DirtBike_Mid", "DirtBike_High"]))

# Driven off, stick back, a hard stop leaning forward, then backing up.
MOWER_STEPS = [(0.5, "press A"), (2.5, "stick LY -32000"), (3.5, "stick LY 0"), (5.0, "release A"),
               (5.0, "press B"), (5.0, "stick LY 32000"), (6.0, "stick LY 0"), (9.0, "release B")]
MOWER_PAD = "# The lawn mower (--mission=TourMower --pad-script=Content/Host/TourMower.pad).\n0.0 0 insert\n" + \
    "".join("%.1f 0 %s\n" % step for step in MOWER_STEPS)
# ---- Piles: objects falling on each other and boxes breaking ----

# The lane right of the high ramp (x 50, heading +z; the bike starts at
# z -20): a pyramid of crates (three, two, one) 12 m ahead, each dropped
# 0.1 m above where it rests so that the crates fall onto each other, and
# two breakable boxes 28 m ahead whose parts collide as boxes, with a
# crate on the first. Crates are 1 m cubes; the box is the box smasher's 2 m cube.
PILE_X = 50.0
PILE_CRATES_Z = -8.0
# Two boxes one behind the other, 1 m apart: the bike breaks both, and the
# parts of the first fly into those of the second.
PILE_BOXES_Z = (8.0, 11.0)
PILE_GAP = 0.1
PILES_ENTITIES = LEVEL + "/World/TourPiles.ent"
# A platform (the demo's 4 x 4 m slab, sunk to 0.1 m above the floor)
# sliding across the lane 6 m ahead of the start, back and forth 4 s a way:
# the bike rides over it (standing 0.4 m high, it stops the bike dead).
PILE_PLATFORM_Z = -14.0


def piles_entities():
    rows = []
    # An open path runs between its inner two nodes (x 48 to 52).
    xs = (46.0, 48.0, 52.0, 54.0)
    for i, x in enumerate(xs):
        following = "PilesNode%d" % (i + 1) if i < len(xs) - 1 else ""
        rows.append(["111", "PilesNode%d" % i] + _f(0, 0, 0) + ["id:" + following] +
                    _f(x, level.demo_world.FLOOR_Y - 0.1, PILE_PLATFORM_Z) + _f(0, 0, 0))
    rows.append(["110", "PilesPlatform", "id:PilesNode0", "u:2", "u:1"] + _f(4.0) + ["u:0", "t32:DemoPlatform"] +
                _pair("", 0) + _pair("", 0) + ["u:0"])
    return rows


def crate_pyramid(x, z):
    """Six crates, three, two and one, each dropped PILE_GAP above where it
    rests so that they fall onto each other."""
    floor = level.demo_world.FLOOR_Y
    crates = []
    for row, count in enumerate((3, 2, 1)):
        y = floor + 0.5 + row * (1.0 + PILE_GAP) + PILE_GAP
        for i in range(count):
            crates.append((x + (i - (count - 1) / 2.0) * (1.0 + PILE_GAP), y, z))
    return crates


def pile_objects(x, boxes_z, crates, said):
    """The script lines that place the boxes, then the crates, and say so."""
    return "".join('Object.CreateScriptedObject("levels/Demo/PileBox", %g, %g, %g)\n' %
                   (x, level.demo_world.SMASHER_Y, z) for z in boxes_z) + "".join(
        'Object.CreateScriptedObject("levels/Demo/PileCrate", %g, %g, %g)\n' % crate for crate in crates) + \
        'print("%s")\n' % said


def pile_crates():
    # The pyramid, and a crate on the first box's top.
    return crate_pyramid(PILE_X, PILE_CRATES_Z) + \
        [(PILE_X, level.demo_world.SMASHER_Y + 1.0 + 0.5 + PILE_GAP, PILE_BOXES_Z[0])]


PILES_SCRIPT = """\
-- Objects falling on each other and a box breaking into boxes (--mission=TourPiles,
-- Content/Host/TourPiles.pad).
StartLoadingScreen("gui/loading_demo", 0)
-- The tour's own entities beside the level's: the sliding platform.
LoadMapEntities("%s")
LoadLevel("Demo")
LoadAllSmashers(false)
CreateViewports(1)
CreateDevFreerideVehicle()
Anim.LoadDefaultDirtBikeAnims()
AddRider(0, "Riders/DemoRider")
EndLoadingScreen()
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
MoveVehicle(0, %g, -8, -20)
State.StartMission()
""" % (PILES_ENTITIES, PILE_X) + pile_objects(PILE_X, PILE_BOXES_Z, pile_crates(),
                                            "Tour piles: the crates and the boxes stand in the lane")

# The throttle to 12 m/s, let go over the platform (held on, the bike
# rears into a wheelie and flips over), then open again through the crates
# and into the boxes.
PILES_PAD = """\
# Objects falling on each other (--mission=TourPiles --frames=360 --pad-script=Content/Host/TourPiles.pad).
0.0 0 insert
0.5 0 press A
1.9 0 release A
2.3 0 press A
3.3 0 release A
"""


# ---- Jam: traffic driving into crates and breakable boxes ----

# The traffic road's first leg (x -70, heading +z): the car that comes
# round first meets a breakable box, then a pyramid of crates (three, two,
# one) behind it and a second box behind them. A driving car meets what
# stands still on its road: the box stops it, knocked, short of the crates.
# The bike stands aside, facing up the road.
JAM_X = -70.0
JAM_CRATES_Z = 4.5
JAM_BOXES_Z = (2.0, 6.2)


JAM_SCRIPT = """\
-- Traffic driving into crates and a breakable box (--mission=TourJam,
-- Content/Host/TourJam.pad).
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
MoveVehicle(0, -65, -8, -16)
State.StartMission()
""" + pile_objects(JAM_X, JAM_BOXES_Z, crate_pyramid(JAM_X, JAM_CRATES_Z),
                 "Tour jam: the box and the crates stand on the road")

# The bike only stands and watches.
JAM_PAD = """\
# Traffic into crates and a box (--mission=TourJam --frames=420 --pad-script=Content/Host/TourJam.pad).
0.0 0 insert
"""


# ---- Wreck: traffic meeting a broken box's parts, and head-on ----

# A second road of the tour's own, loaded before the level so that traffic
# takes it too, runs down the traffic road's first leg the other way: cars
# on two roads do not queue for each other, so they meet head-on (a driving
# car meets what stands in its way). Further up the leg than the jam a
# breakable box stands on the road; a crate falling from high above breaks
# it as the first car up the road reaches it, and the flying parts knock
# the car. Six more cars than the level's four fill both roads. The bike
# stands aside, facing up the road.
WRECK_ENTITIES = LEVEL + "/World/TourWreck.ent"
WRECK_X = -70.0
WRECK_BOX_Z = 24.0
WRECK_ROAD = [(WRECK_X, -9.0, 120.0 - 30.0 * i) for i in range(6)]
# A crate dropped onto the box from high above breaks it just as the
# first car up the road reaches it: its parts fly into the car.
WRECK_CRATE = (WRECK_X, level.demo_world.SMASHER_Y + 28.0, WRECK_BOX_Z)


def wreck_entities():
    # Loaded before the level, the road has no ground to be set down on: its
    # nodes stand where they are given (the flag after the position off).
    rows = level.demo_path_groups((("WreckRoad", WRECK_ROAD, False),))
    for row in rows:
        if row[0] == "90":
            row[9] = "u:0"
    return rows

WRECK_SCRIPT = """\
-- Traffic breaking a box and meeting its parts (--mission=TourWreck,
-- Content/Host/TourWreck.pad).
StartLoadingScreen("gui/loading_demo", 0)
-- The second road, before the level's traffic is placed.
LoadMapEntities("%s")
LoadLevel("Demo")
LoadAllSmashers(false)
CreateViewports(1)
CreateDevFreerideVehicle()
Anim.LoadDefaultDirtBikeAnims()
AddRider(0, "Riders/DemoRider")
EndLoadingScreen()
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
MoveVehicle(0, -64, -8, 4)
State.StartMission()
-- More cars, on both roads.
AddAITraffic("DemoCar", 6)
""" % WRECK_ENTITIES + pile_objects(WRECK_X, (WRECK_BOX_Z,), [WRECK_CRATE], "Tour wreck: the box stands on the road")

# The bike only stands and watches.
WRECK_PAD = """\
# Traffic meeting a broken box's parts and each other (--mission=TourWreck --frames=300
# --pad-script=Content/Host/TourWreck.pad).
0.0 0 insert
"""


def write_pile_box(write, run_tool, level_tool, content):
    # The box smasher's shape; a "part<n>forcebox" point makes each part
    # collide as a box rather than as spheres.
    write("Smashers/Demo/tour_pile_intact.rom", level.box_model())
    write("Smashers/Demo/tour_pile_intact.ink", level.box_ink())
    points = ["pts", content, "Smashers/Demo/tour_pile_parts.pts"]
    for number, (bottom, top) in enumerate(level.BOX_PARTS, 1):
        write("Smashers/Demo/tour_pile_part%dpart.rom" % number, level.box_model(bottom, top))
        for index, corner in enumerate(level.box_corners(bottom, top), 1):
            points += ["--point", "part%dpoint%d" % (number, index)] + level.numbers(corner)
        points += ["--point", "part%dforcebox" % number, "0", "0", "0"]
    run_tool(level_tool, points)


# ---- A curved patch and a paletted texture ----

# The pond (x, z, half width, half depth, surface rise) and where the bike
# is set down: over its near half, facing the hill beyond it. (The pond is
# 2 cm deep: a falling bike's body never reaches its surface, so no big
# splash.)
POND = level.demo_world.POND
HILL_BIKE = (POND[0], level.demo_world.FLOOR_Y + 3.0, POND[1] - 2.0)
# The hill stands on the floor past the pond's far edge.
HILL_AT = (POND[0], level.demo_world.FLOOR_Y, POND[1] + POND[3] + 1.0)

HILL_SCRIPT = """\
-- The hill tour (--mission=TourHill, Content/Host/TourHill.pad).
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
CreateViewports(1)
CreateDevFreerideVehicle()
Anim.LoadDefaultDirtBikeAnims()
AddRider(0, "Riders/DemoRider")
EndLoadingScreen()
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
MoveVehicle(0, %g, %g, %g)
State.StartMission()
Object.CreateScriptedObject("levels/Demo/PatchHill", %g, %g, %g)
print("Tour hill: the bike stands in the pond; the hill stands beyond it")
""" % (HILL_BIKE + HILL_AT)

# The bike stands; then a short throttle through the water.
HILL_PAD = """\
# The hill tour (--mission=TourHill --frames=300 --pad-script=Content/Host/TourHill.pad).
0.0 0 insert
4.0 0 press A
4.3 0 release A
"""

# The hill's texture: 16 x 16 indices into a palette of green and earth
# bands (entries 3 to 10; the unused ones magenta, which must not show).
HILL_TEXTURE_SIZE = 16
HILL_BANDS = [0xFF3A6B2A, 0xFF4E8A36, 0xFF6FA848, 0xFF92C060, 0xFFC8B070, 0xFFB08850, 0xFF8A6A40, 0xFF5A4A30]
INDEX8 = 64


def hill_texture():
    size = HILL_TEXTURE_SIZE
    header = b"BOG 1.01   \0" + models.struct.pack("<4I", INDEX8, size, size, 1) + bytes(12)
    palette = [0xFFFF00FF] * 256
    for i, colour in enumerate(HILL_BANDS):
        palette[3 + i] = colour
    indices = bytes(3 + ((x // 2 + y) % len(HILL_BANDS)) for y in range(size) for x in range(size))
    return header + models.struct.pack("<256I", *palette) + indices


def hill_patch():
    """A round hill 6 m wide, 4 m deep and about 1.7 m high: control point
    (row r, column c), rows along z."""
    xs, ys, zs = [0.0] * 16, [0.0] * 16, [0.0] * 16
    for c in range(4):
        for r in range(4):
            xs[4 * c + r] = -3.0 + 2.0 * c
            ys[4 * c + r] = 3.0 if r in (1, 2) and c in (1, 2) else 0.0
            zs[4 * c + r] = 4.0 * r / 3.0
    corners = [(0.0, 0.0), (2.0, 0.0), (2.0, 2.0), (0.0, 2.0)] + [(0.0, 0.0)] * 12
    uv = b"".join(models.struct.pack("<2f", *p) for p in corners)
    return (models.struct.pack("<3I", 0, 0, 0) + models.struct.pack("<16f", *xs) + models.struct.pack("<16f", *ys) +
            models.struct.pack("<16f", *zs) + bytes(4) + uv * 3 +
            models.struct.pack("<4I", 0xFFFFFFFF, 0xFFC0C0C0, 0xFFC0C0C0, 0xFFFFFFFF) +
            models.struct.pack("<16I", *([models.NONE] * 16)))


def hill_model():
    # Two strips of a flat apron before the hill, on the same texture.
    up = (0.0, 1.0, 0.0)
    left = [models.vertex((x, 0.02, z), up, ((x + 3.0) / 3.0, z / 2.0), (0.0, 0.0), 0xFFFFFFFF)
            for x in (-3.0, -1.0, 0.0) for z in (-1.5, 0.0)]
    right = [models.vertex((x, 0.02, z), up, ((x + 3.0) / 3.0, z / 2.0), (0.0, 0.0), 0xFFFFFFFF)
             for x in (0.0, 1.5, 3.0) for z in (-1.5, 0.0)]
    hill = models.mesh(0, (0, models.NONE, models.NONE), [], [hill_patch()], [len(left), len(right)], left + right)
    return models.rom([models.texture_record("Objects\\Demo\\tour_hill")], [hill], (-3.0, 0.0, -1.5, 3.0, 1.7, 4.0))


# ---- The sign past the road's start: a texture sheet stepped frame by frame ----

# The bike stands 7 m short of the sign (make_level_content.py's SIGN_AT),
# facing it; the sign steps through its sheet's four cells, two a second,
# while the bike waits.
SHEET_BIKE = (level.SIGN_AT[0], level.demo_world.FLOOR_Y + 1.0, level.SIGN_AT[1] - 7.0)
SHEET_SCRIPT = """\
-- The frame-animated sign (--mission=TourSheet, Content/Host/TourSheet.pad).
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
CreateViewports(1)
CreateDevFreerideVehicle()
Anim.LoadDefaultDirtBikeAnims()
AddRider(0, "Riders/DemoRider")
EndLoadingScreen()
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
MoveVehicle(0, %g, %g, %g)
State.StartMission()
print("Tour sheet: the bike waits before the sign past the road")
""" % SHEET_BIKE

SHEET_PAD = """\
# The frame-animated sign (--mission=TourSheet --frames=300 --pad-script=Content/Host/TourSheet.pad).
0.0 0 insert
"""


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


# ---- The multiplier tier ----

TIER_ENTITIES = LEVEL + "/World/TourTier.ent"
# As the services tour: the entities loaded after the player is made, so
# that the relay listens to player 0's events from its set-up on.
TIER_SCRIPT = level.REPLAY_ENTITIES + _BASE + """\
LoadMapEntities("%s")
InitialiseMapEntities()
print("Tour tier: the bike rides wheelies on the lane")
""" % TIER_ENTITIES


def tier_entities():
    # A relay of player 0's multiplier tier changing, asking for the top
    # tier (condition 27); nothing to send.
    return [["134", "TierTop"] + _pair("", 0) + ["u:27", "u:0"]]


# A wheelie and a hard stop leaning forward (a stoppie) in turn, one combo
# in the same stretch of the lane: each trick ended raises the area's
# counter by the combo's growing multiplier until the tier moves.
TIER_STEPS = [(0.5, "press A")]
for i in range(4):
    at = 1.0 + i * 2.0
    TIER_STEPS += [(at, "stick LY -32000"), (at + 0.8, "stick LY 0"), (at + 0.8, "release A"), (at + 0.8, "press B"),
                   (at + 0.9, "stick LY 32000"), (at + 1.7, "stick LY 0"), (at + 1.7, "release B"),
                   (at + 1.8, "press A")]
TIER_STEPS += [(9.5, "release A")]
TIER_PAD = "# The multiplier tier (--mission=TourTier --pad-script=Content/Host/TourTier.pad).\n0.0 0 insert\n" + \
    "".join("%.1f 0 %s\n" % step for step in TIER_STEPS)


# ---- The towed trash bike shedding a part ----

# The bike set down far back in line with the high ramp (as the HUD ride's
# start), the trash bike on its tow rope behind it; both drop to the floor.
TOW_START = (30.0, 0.0, -35.0)
_START_MOVE = "MoveVehicle(0, %g, %g, %g)\n" % level.demo_world.START
assert _START_MOVE in _BASE
TOW_SCRIPT = level.REPLAY_ENTITIES + _BASE.replace(_START_MOVE, "MoveVehicle(0, %g, %g, %g)\n" % TOW_START, 1) + """\
Object.CreateScriptedObject("levels/Demo/TrashBike", %g, %g, %g)
print("Tour tow: the bike tows the trash bike at the high ramp")
""" % (TOW_START[0], TOW_START[1], TOW_START[2] - 4.0)

# Full throttle over the high ramp, let go in the air and open again after
# the landing, on into the far wall: the trash bike's landings and its slam
# into the crashed bike are its sixth hard jolt, and it sheds a part.
TOW_PAD = """\
# The towed trash bike (--mission=TourTow --frames=600 --pad-script=Content/Host/TourTow.pad).
0.0 0 insert
0.5 0 press A
4.6 0 release A
5.8 0 press A
"""


# ---- The barrier yard: placed model instances ----

# The yard behind the start holds the level's placed road barriers (plain
# model instances of the world file); only the yard's camera box sees them.
# The bike is set down at the yard's near end, in line with the straight
# barrier, the turned and larger one beside its way.
BARRIERS = level.demo_world.BARRIERS
BARRIERS_START = (BARRIERS[0][0], -8.0, BARRIERS[0][1] - 13.0)
BARRIERS_SCRIPT = """\
-- The bike rides into a placed barrier (--mission=TourBarriers,
-- Content/Host/TourBarriers.pad).
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
CreateViewports(1)
CreateDevFreerideVehicle()
Anim.LoadDefaultDirtBikeAnims()
AddRider(0, "Riders/DemoRider")
EndLoadingScreen()
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
MoveVehicle(0, %g, %g, %g)
State.StartMission()
print("Tour barriers: the bike stands in the barrier yard")
""" % BARRIERS_START

# Throttle open from the start into the straight barrier 13 m ahead.
BARRIERS_PAD = """\
# A placed barrier (--mission=TourBarriers --frames=360 --pad-script=Content/Host/TourBarriers.pad).
0.0 0 insert
0.5 0 press A
4.0 0 release A
"""


# ---- Carry: a crate carried by the platform, two dropped on the rider ----

# The lane right of the high ramp again (x 50, heading +z; the bike stands
# at z -20 and watches). The demo's sliding platform crosses the lane 6 m
# ahead, back and forth 4 s a way, with a crate standing on it that it
# carries along (a body on a moving mesh). A second crate, dropped from high
# above, lands on the standing bike's rider after about two seconds; a
# third, from higher still, a second later, knocks him off the bike.
CARRY_X = 50.0
CARRY_START = (CARRY_X, -8.0, -20.0)
CARRY_PLATFORM_Z = -14.0
CARRY_DROP = 100.0
CARRY_SECOND_DROP = 200.0
CARRY_ENTITIES = LEVEL + "/World/TourCarry.ent"


def carry_entities():
    # The piles' platform path, under names of its own.
    rows = []
    xs = (46.0, 48.0, 52.0, 54.0)
    for i, x in enumerate(xs):
        following = "CarryNode%d" % (i + 1) if i < len(xs) - 1 else ""
        rows.append(["111", "CarryNode%d" % i] + _f(0, 0, 0) + ["id:" + following] +
                    _f(x, level.demo_world.FLOOR_Y - 0.1, CARRY_PLATFORM_Z) + _f(0, 0, 0))
    rows.append(["110", "CarryPlatform", "id:CarryNode0", "u:2", "u:1"] + _f(4.0) + ["u:0", "t32:DemoPlatform"] +
                _pair("", 0) + _pair("", 0) + ["u:0"])
    return rows


def carry_crates():
    floor = level.demo_world.FLOOR_Y
    return [
        # On the platform (0.4 m high).
        (CARRY_X, floor + 0.4 + 0.5 + PILE_GAP, CARRY_PLATFORM_Z),
        # Straight down onto the rider.
        (CARRY_X, CARRY_START[1] + CARRY_DROP, CARRY_START[2]),
        # From higher still, just ahead of the rider: it knocks him off.
        (CARRY_X, CARRY_START[1] + CARRY_SECOND_DROP, CARRY_START[2] + 0.8)]


CARRY_SCRIPT = """\
-- A crate carried by the sliding platform, two dropped on the rider
-- (--mission=TourCarry, Content/Host/TourCarry.pad).
StartLoadingScreen("gui/loading_demo", 0)
LoadMapEntities("%s")
LoadLevel("Demo")
CreateViewports(1)
CreateDevFreerideVehicle()
Anim.LoadDefaultDirtBikeAnims()
AddRider(0, "Riders/DemoRider")
EndLoadingScreen()
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
MoveVehicle(0, %g, %g, %g)
State.StartMission()
""" % ((CARRY_ENTITIES,) + CARRY_START) + pile_objects(CARRY_X, (), carry_crates(),
                                                    "Tour carry: a crate on the platform, two falling onto the bike")

# The bike only stands and watches.
CARRY_PAD = """\
# A crate carried and two dropped (--mission=TourCarry --frames=300
# --pad-script=Content/Host/TourCarry.pad).
0.0 0 insert
"""


# ---- A placement list read by a shared script module ----

# The level's world folder is read into memory before the load and served
# from there until the crates are placed; the shared module the mission
# requires reads the list of scripted objects (one a line, "#" comments)
# and places each.
MODULES_LIST = LEVEL + "/World/TourModules.txt"
MODULES_X = PILE_X + 20.0
PLACEMENTS_MODULE = """\
-- Placements: the demo level's shared reader of placement lists. A list
-- names one scripted object a line, "<script> <x> <y> <z>"; "#" begins a
-- comment. Place (list) makes each object and returns how many it made.
local Placements = {}
local moduleName = _REQUIREDNAME

function Placements.Place(list)
  local file, why = io.open(list, "r")
  if not file then
    print("Placements: " .. why)
    return 0
  end
  local made = 0
  for line in file:lines() do
    local fields = {}
    for field in string.gmatch(string.gsub(line, "%s*#.*$", ""), "%S+") do
      fields[#fields + 1] = field
    end
    local script = fields[1] and string.match(fields[1], "^([%w_]+/[%w_/]+)$")
    local x, y, z = tonumber(fields[2]), tonumber(fields[3]), tonumber(fields[4])
    if script and x and y and z then
      Object.CreateScriptedObject(script, x, y, z)
      made = made + 1
    elseif #fields > 0 then
      print(string.format("Placements: %s: line '%s' names no object", list, line))
    end
  end
  file:close()
  print(string.format("Placements: %d objects placed from %s (module %s)", made, list, moduleName))
  return made
end

return Placements
"""

MODULES_SCRIPT = """\
-- Crates from a placement list (--mission=TourModules,
-- Content/Host/TourModules.pad).
LUA_PATH = "Levels/Demo/Scripts/?.luc"
local Placements = require("Placements")
PrefetchDirectory("Levels/Demo/World")
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
CreateViewports(1)
CreateDevFreerideVehicle()
Anim.LoadDefaultDirtBikeAnims()
AddRider(0, "Riders/DemoRider")
EndLoadingScreen()
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
MoveVehicle(0, %g, -8, -20)
State.StartMission()
Placements.Place("%s")
ReleaseDirectory("Levels/Demo/World")
print("Tour modules: the listed crates stand in the lane")
""" % (MODULES_X, MODULES_LIST)


def modules_list():
    lines = ["# The crates of the placement-list tour: script, x, y, z (the pyramid",
             "# dropped onto itself in the bike's way)."]
    for x, y, z in crate_pyramid(MODULES_X, PILE_CRATES_Z):
        lines.append("levels/Demo/PileCrate  %g %g %g" % (x, y, z))
    return ("\n".join(lines) + "\n").encode("ascii")


# The throttle open from the start into the pyramid.
MODULES_PAD = """\
# Crates from a placement list (--mission=TourModules --frames=300 --pad-script=Content/Host/TourModules.pad).
0.0 0 insert
0.5 0 press A
3.5 0 release A
"""


# ---- Map entities told what to do by messages ----

MESSAGES_ENTITIES = LEVEL + "/World/TourMessages.ent"
# The entities load before the level, as a level's own do: the relay that
# listens to the bike's banked tricks is set up before the bike exists.
MESSAGES_SCRIPT = _mission(MESSAGES_ENTITIES, "", """\
print("Tour messages: the platform, the fire and the markers wait beside the lane")
""")


def messages_entities():
    # The start message tells the counter twice through a relay; the counter
    # passes on the second only.
    rows = [["10", "MsgStart"] + _pair("MsgTwice", TRIGGER),
            ["100", "MsgTwice"] + _pair("MsgOnce", TRIGGER) + _pair("MsgOnce", TRIGGER),
            ["40", "MsgOnce", "i:2", "u:1"] + _pair("MsgGo", TRIGGER) + ["i:0"]]
    # As the load ends: the fire lit, the platform set going with the
    # emitter that follows it sounded, the first cutscene played, the combo
    # zone, the arrow and the marker shown, the zones and the relay told to
    # listen (they already do).
    rows.append(["100", "MsgGo"] + _pair("MsgFire", ACTIVATE) + _pair("MsgPlatform", ACTIVATE) +
                _pair("MsgEmitter", TRIGGER) + _pair("MsgCutA", TRIGGER) + _pair("MsgCombo", ACTIVATE) +
                _pair("MsgArrow", ACTIVATE) + _pair("MsgMarker", ACTIVATE) + _pair("MsgVolume", ACTIVATE) +
                _pair("MsgUnsafe", ACTIVATE) + _pair("MsgRelay", ACTIVATE))
    # The fire (effect 0: fire and smoke) along three nodes right of the
    # lane, where both cutscenes look.
    for i, point in enumerate([(7.0, -9.0, 30.0), (8.0, -9.0, 36.0), (7.0, -9.0, 42.0)]):
        following = "MsgFireNode%d" % (i + 1) if i < 2 else ""
        rows.append(["138", "MsgFireNode%d" % i, "u:1", "id:" + following] + _f(*point) + _f(0, 0, 0))
    rows.append(["137", "MsgFire", "u:0", "id:MsgFireNode0"])
    # The platform (8 s a way, back and forth, started by its message) left
    # of the lane, its start and stop told to nobody.
    for i, point in enumerate([(-8.0, -8.6, 16.0), (-8.0, -8.6, 22.0), (-8.0, -8.6, 30.0), (-8.0, -8.6, 36.0)]):
        following = "MsgPlatformNode%d" % (i + 1) if i < 3 else ""
        rows.append(["111", "MsgPlatformNode%d" % i] + _f(0, 0, 0) + ["id:" + following] + _f(*point) +
                    _f(0, 0, 0))
    rows.append(["110", "MsgPlatform", "id:MsgPlatformNode0", "u:2", "u:0"] + _f(8.0) + ["u:0", "t32:DemoPlatform"] +
                _pair("", 0) + _pair("", 0) + ["u:0"])
    # The smashed box's cue following the platform, not at once.
    rows.append(["55", "MsgEmitter", "id:Smash_Box", "u:0"] + _f(1.0, 1.0) + _f(-8.0, -8.6, 16.0) + _f(0, 0, 0) +
                ["u:0"] + _f(5.0, 5.0, 5.0) + _f(30.0, 30.0, 30.0) + ["id:MsgPlatform"])
    # The first cutscene: a camera running back along five nodes right of
    # the lane, towards the start, looking ahead along them (kind 0), 2 s, without pausing the game
    # (mode 2); its end plays the second: the camera along the same nodes
    # looking at a point running along the fire on four more (kind 1), its
    # zoom from the camera's path, 2 s; its end sends the second messages.
    cameras = [(16.0, -3.0, 62.0), (16.0, -3.0, 56.0), (16.0, -3.0, 50.0), (16.0, -3.0, 44.0), (16.0, -3.0, 38.0)]
    for i, point in enumerate(cameras):
        following = "MsgCam%d" % (i + 1) if i + 1 < len(cameras) else ""
        rows.append(["30", "MsgCam%d" % i] + _f(0, 0, 0) + ["id:" + following] + _f(*point) + _f(1.0, 1.0, 0.0))
    for i, point in enumerate([(7.5, -8.5, 24.0), (7.5, -8.5, 30.0), (7.5, -8.5, 36.0), (7.5, -8.5, 42.0)]):
        following = "MsgLook%d" % (i + 1) if i < 3 else ""
        rows.append(["30", "MsgLook%d" % i] + _f(0, 0, 0) + ["id:" + following] + _f(*point) + _f(1.0, 0.0, 0.0))
    rows.append(["20", "MsgCutA", "u:0", "u:0", "u:0", "id:MsgCam0", "id:"] + _f(0.0, 2.0, 0.0) + ["u:0"] +
                _pair("MsgCutB", TRIGGER) + _pair("MsgCutB", TRIGGER) + ["u:0"] + _f(0.0, 0.0) + ["u:2"])
    rows.append(["20", "MsgCutB", "u:1", "u:0", "u:1", "id:MsgCam0", "id:MsgLook0"] + _f(0.0, 2.0, 0.0) + ["u:0"] +
                _pair("MsgAfter", TRIGGER) + _pair("MsgAfter", TRIGGER) + ["u:0"] + _f(0.0, 0.0) + ["u:2"])
    # After the cutscenes: the platform stopped and sent back to its start,
    # the fire put out and given a last second's burst, the combo zone asked
    # for its result and stopped, the arrow, the marker and the emitter put
    # away, the relay reset (it fires again: it is not a once-only relay).
    rows.append(["100", "MsgAfter"] + _pair("MsgPlatform", DEACTIVATE) + _pair("MsgPlatform", RESET) +
                _pair("MsgFire", DEACTIVATE) + _pair("MsgFire", TRIGGER) + _pair("MsgCombo", TRIGGER) +
                _pair("MsgCombo", DEACTIVATE) + _pair("MsgArrow", DEACTIVATE) + _pair("MsgMarker", DEACTIVATE) +
                _pair("MsgEmitter", DEACTIVATE) + _pair("MsgRelay", RESET))
    # A combo zone over the lane with its HUD bar (lowest 100, no highest).
    rows.append(["119", "MsgCombo", "u:2"] + _f(10.0, 8.0, 80.0) + _f(0.0, -6.0, 70.0) + _f(0, 0, 0) +
                ["i:100"] + _pair("", 0) + _pair("", 0) + _pair("", 0) + ["u:1", "i:0"] + _pair("", 0) + ["u:0"])
    # An arrow and a mission marker either side of the lane ahead.
    rows.append(["129", "MsgArrow", "u:0", "u:1"] + _f(1.0) + _f(-3.0, -9.0, 16.0) + _f(0, 0, 0) + ["u:0"])
    rows.append(["141", "MsgMarker"] + _f(3.5, -9.0, 14.0) + _f(0, 0, 0) + _pair("", 0))
    # A trigger volume across the lane for any player (filter 2) whose entry
    # begins the mission, and one for computer players only (filter 1),
    # which the bike passes through unseen.
    rows.append(["70", "MsgVolume", "u:2"] + _f(6.0, 6.0, 3.0) + _pair("MsgBegin", TRIGGER) + _pair("", 0) +
                _f(0.0, -8.0, 60.0) + _f(0, 0, 0) + ["u:2", "u:0"])
    rows.append(["70", "MsgVolumeAI", "u:2"] + _f(6.0, 6.0, 3.0) + _pair("MsgBegin", TRIGGER) + _pair("", 0) +
                _f(0.0, -8.0, 50.0) + _f(0, 0, 0) + ["u:1", "u:0"])
    # Unsafe ground beside the lane.
    rows.append(["124", "MsgUnsafe"] + _f(-20.0, -8.0, 20.0) + _f(3.0, 2.0, 2.0) + _f(0, 0, 0))
    # The mission: begun by the volume, running from its start notice, which
    # starts its shown timer (60 s); ten seconds more for it at once. The
    # radar markers show with it.
    rows.append(["100", "MsgBegin"] + _pair("MsgMission", ACTIVATE) + _pair("MsgNotice", TRIGGER) +
                _pair("MsgSmasherMark", ACTIVATE) + _pair("MsgRespotMark", ACTIVATE) +
                _pair("MsgStrollersMark", ACTIVATE))
    rows.append(["107", "MsgMission", "u:1"] + _pair("", 0) + _pair("", 0) +
                ["u:0", "id:MsgTimerGo", "id:", "u:0", "u:0", "u:0"])
    rows.append(["132", "MsgNotice"])
    rows.append(["100", "MsgTimerGo"] + _pair("MsgTimer", TRIGGER) + _pair("MsgMoreTime", TRIGGER))
    rows.append(["60", "MsgTimer", "i:60"] + _pair("", 0) + ["u:1"])
    rows.append(["135", "MsgMoreTime", "u:2", "id:", "i:10"])
    # A bail target's smasher spawned right of the lane past the fire, with
    # a radar marker on it (shown as the mission begins).
    rows.append(["57", "MsgSmasher", "u:800", "u:1"] + _f(8.0, -8.0, 52.0) + _f(0, 0, 0) + _pair("", 0) +
                _pair("", 0) + ["u:0", "u:0", "u:0", "u:0", "i:0"])
    rows.append(["122", "MsgSmasherMark", "u:0", "u:0"] + _f(8.0, -8.0, 52.0) + ["id:MsgSmasher"])
    # Radar markers on the level's start respot point and on its strollers'
    # area (the level's own entities, set up with these).
    rows.append(["122", "MsgRespotMark", "u:0", "u:0"] + _f(0.0, -9.0, 6.0) + ["id:StartRespot"])
    rows.append(["122", "MsgStrollersMark", "u:0", "u:0"] + _f(24.0, -8.0, 0.0) + ["id:StartStrollers"])
    # A ground trick banked by the bike (condition 14), at most once an
    # update (repeat 2): a viewport message.
    rows.append(["134", "MsgRelay"] + _pair("MsgGround", TRIGGER) + ["u:14", "u:2"])
    rows.append(["120", "MsgGround", "id:MESSAGEBOX_MISSIONSTART", "u:6", "id:", "t64:"])
    return rows


# The bike rides up the lane over the low ramp while the cutscenes play,
# does the first floor trick (X then Y), ends it with X after 1.3 s (a
# ground trick banked) and brakes.
MESSAGES_PAD = """\
# The tour of map entities told by messages (--mission=TourMessages --frames=720
# --pad-script=Content/Host/TourMessages.pad).
0.0 0 insert
1.0 0 press A
3.0 0 release A
4.5 0 press A
4.7 0 press X
4.8 0 release X
4.9 0 press Y
5.0 0 release Y
5.7 0 release A
6.2 0 press X
6.3 0 release X
6.3 0 press B
7.5 0 release B
"""

# ---- Power-down: the bike's trick-button sequence, a parked kart ----

# The dirt bike (slot 0, pad 0) on the flat left of the low ramp; beside
# it a kart of a participant without a control source (controller type 3):
# no driver, it rides on its stored controls in the late pass.
POWERDOWN_SCRIPT = """\
-- The bike's power-down and a parked kart (--mission=TourPowerDown).
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
CreateViewports(1)
%s
Anim.LoadTrickDirtBikeAnims()
AssignBike("TestDirtBike", 1)
CreateKart("QX_Kart_1", 3)
AddHud(0)
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
AddRider(0, "Riders/DemoRider")
AddRider(1, "Riders/DemoRider")
EndLoadingScreen()
MoveVehicle(0, -12, 0, 6)
MoveVehicle(1, -18, 0, 6)
State.StartMission()
print("Tour power-down: the bike on the flat, the parked kart beside it")
"""

# Rolling on the flat, the first trick button twice (the sequence of the
# last ground slot, the power-down) lays the bike down; then the brake.
POWERDOWN_STEPS = [(0.5, "press A"), (1.3, "release A"), (1.6, "press X"), (1.7, "release X"), (1.8, "press X"),
                (1.9, "release X"), (4.0, "press B")]
POWERDOWN_PAD = "# The bike's power-down (--mission=TourPowerDown --pad-script=Content/Host/TourPowerDown.pad).\n" + \
    "0.0 0 insert\n" + "".join("%.2f 0 %s\n" % step for step in POWERDOWN_STEPS)


# ---- A race of two riders to its results table ----

# Pad 1 rides the demo race's line beside pad 0; starting on the next grid
# place, it leaves the long left bend earlier so that it makes the finish gate.
RACE_RESULTS_BEND_END = "18.1"
RACE_RESULTS_PAD1_BEND_END = "17.3"


def race_results_pad():
    steps = []
    for line in level.DEMO_RACE_PAD.splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        at, _, rest = line.split(" ", 2)
        steps.append((float(at), 0, "%s 0 %s" % (at, rest)))
        if at == RACE_RESULTS_BEND_END and rest.startswith("stick"):
            at = RACE_RESULTS_PAD1_BEND_END
        steps.append((float(at), 1, "%s 1 %s" % (at, rest)))
    steps.sort(key=lambda step: (step[0], step[1]))
    return ("# A race of two riders to its results (--players=2 --mission=DemoRace --mission-type=12 --laps=1\n"
            "# --pad-script=Content/Host/PartyRace.pad).\n" + "".join(step[2] + "\n" for step in steps))


# ---- Air tricks of the seated kinds ----

AIR_TRICKS_ENTITIES = LEVEL + "/World/TourAirTricks.ent"
# x and the height each vehicle drops from onto the flat beyond the barrier
# yard: the ATV, the kart, the trike and the mini car.
AIR_TRICKS_PLACES = [(-6.0, 4.0), (-2.0, 12.0), (2.0, 24.0), (6.0, 4.0)]
AIR_TRICKS_Z = -35.0


def air_tricks_script():
    import make_kinds_content
    places = ", ".join("{ %g, %g }" % place for place in AIR_TRICKS_PLACES)
    return """\
-- The seated kinds' air tricks (--players=4 --mission=TourAirTricks): each
-- vehicle drops from its own height at the go, its rider trying a trick.
StartLoadingScreen("gui/loading_demo", 0)
LoadMapEntities("%s")
LoadLevel("Demo")
LoadAllSmashers(false)
CreateMPViewports()
%s
AssignATV("QX_ATV_1", 1)
CreateKart("QX_Kart_1", 1)
CreateTrike("QX_Trike_1", 1)
CreateCar("Mini_Car", 1)
for i = 0, 3 do
  AddHud(i)
  SetViewportDriver(i, i)
  SetDriverControllerPort(i, i)
  AddRider(i, "Riders/DemoRider")
end
EndLoadingScreen()
local places = { %s }
for i, place in ipairs(places) do
  MoveVehicle(i - 1, place[1], place[2], %g)
end
EnableCrash(true)
State.StartMission()
print("Tour air tricks: the ATV, kart, trike and mini car started")
""" % (AIR_TRICKS_ENTITIES, make_kinds_content.engine_setup(["ATV", "Kart", "Trike", "MiniCar"]).rstrip("\n"),
       places, AIR_TRICKS_Z)


def air_tricks_entities():
    # Unsafe ground under all four drops (centre, half extents, angles).
    return [["124", "AirTricksUnsafe"] + _f(0.0, -8.0, AIR_TRICKS_Z) + _f(9.0, 2.0, 4.0) + _f(0, 0, 0)]


# In seconds (the countdown holds the vehicles in the air until its go,
# 4.7 s in): every pad asks for a trick (X with the stick) as they drop; the
# ATV and the kart let go and ask again, the kart landing in its trick's
# loop, the trike (from highest) in one long trick; all let go at 7 s.
AIR_TRICKS_STEPS = [(4.8, port, step) for port in range(4) for step in ("press X", "stick LY 24000")] + \
    [(5.3, port, "release X") for port in (0, 1)] + [(5.5, port, "press X") for port in (0, 1)] + \
    [(7.0, port, step) for port in range(4) for step in ("release X", "stick LY 0")]
AIR_TRICKS_PAD = "# The seated kinds' air tricks (--players=4 --mission=TourAirTricks " \
    "--pad-script=Content/Host/TourAirTricks.pad).\n" + "".join("0.0 %d insert\n" % port for port in range(4)) + \
    "".join("%.1f %d %s\n" % step for step in sorted(AIR_TRICKS_STEPS, key=lambda step: (step[0], step[1])))


# ---- Bail poses over the high ramp ----

BAIL_POSE_ENTITIES = LEVEL + "/World/TourBailPose.ent"
BAIL_POSE_START = (30.0, 0.0, 8.0)
# The bike on the high ramp's line, with a bail-points pickup where its
# thrown rider comes down and four pedestrians just beyond, where rider and
# bike slide through.
BAIL_POSE_SCRIPT = _mission(BAIL_POSE_ENTITIES, "", """\
Pedestrian.CreatePedestrianRagdolls(3)
Pedestrian.AllowPedestrialRagdoll(true)
print("Tour bail pose: the bike before the high ramp")
""").replace(_START_MOVE, "MoveVehicle(0, %g, %g, %g)\n" % BAIL_POSE_START, 1)


def bail_pose_entities():
    return [["57", "PoseBailPoints", "u:1020", "u:1"] + _f(30.0, -8.0, 75.0) + _f(0, 0, 0) + _pair("", 0) +
            _pair("", 0) + ["u:0", "u:0", "u:0", "u:0", "i:0"],
            ["115", "PosePeople"] + _f(31.0, -8.0, 82.0) + _f(0.6, 1.0, 1.5) + _f(0, 0, 0) + ["u:0", "i:4"]]


# The throttle held from 1 s, the stick forward to keep the front down up
# the kicker; at the top of the jump the rider bails on request (BLACK) and,
# thrown, the trick buttons (Y, X, Y, Y) strike two bail poses.
BAIL_POSE_STEPS = [(1.0, "press A"), (1.9, "stick LY 24000"), (2.4, "stick LY 0"), (3.8, "press BLACK"),
                   (3.9, "release BLACK"), (3.95, "press Y"), (4.0, "release Y"), (4.05, "press X"),
                   (4.1, "release X"), (4.15, "press Y"), (4.2, "release Y"), (4.25, "press Y"), (4.3, "release Y")]
BAIL_POSE_PAD = "# Bail poses over the high ramp (--mission=TourBailPose --pad-script=Content/Host/TourBailPose.pad).\n" \
    "0.0 0 insert\n" + "".join("%.2f 0 %s\n" % step for step in BAIL_POSE_STEPS)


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
    write(LEVEL + "/Scripts/TourServices.luc", checked_lua(SERVICES_SCRIPT, "TourServices.luc"))
    write("Host/TourServices.pad", SERVICES_PAD.encode("ascii"))
    write(LEVEL + "/Scripts/TourSmash.luc", checked_lua(SMASH_SCRIPT, "TourSmash.luc"))
    write("Host/TourSmash.pad", SMASH_PAD.encode("ascii"))
    write(LEVEL + "/Scripts/TourTier.luc", checked_lua(TIER_SCRIPT, "TourTier.luc"))
    write("Host/TourTier.pad", TIER_PAD.encode("ascii"))
    write(LEVEL + "/Scripts/TourTow.luc", checked_lua(TOW_SCRIPT, "TourTow.luc"))
    write("Host/TourTow.pad", TOW_PAD.encode("ascii"))
    write(LEVEL + "/Scripts/TourBarriers.luc", checked_lua(BARRIERS_SCRIPT, "TourBarriers.luc"))
    write("Host/TourBarriers.pad", BARRIERS_PAD.encode("ascii"))
    write(LEVEL + "/Scripts/TourCarry.luc", checked_lua(CARRY_SCRIPT, "TourCarry.luc"))
    write("Host/TourCarry.pad", CARRY_PAD.encode("ascii"))
    write(LEVEL + "/Scripts/Placements.luc", checked_lua(PLACEMENTS_MODULE, "Placements.luc"))
    write(LEVEL + "/Scripts/TourModules.luc", checked_lua(MODULES_SCRIPT, "TourModules.luc"))
    write(MODULES_LIST, modules_list())
    write("Host/TourModules.pad", MODULES_PAD.encode("ascii"))
    write_light_posts(write, run_tool, level_tool, content)
    import make_kinds_content
    stances = STANCES_SCRIPT % make_kinds_content.engine_setup(["ATV", "DirtBike"]).rstrip("\n")
    write(LEVEL + "/Scripts/TourStances.luc", checked_lua(stances, "TourStances.luc"))
    write("Host/TourStances.pad", STANCES_PAD.encode("ascii"))
    write(LEVEL + "/Scripts/TourMower.luc", checked_lua(MOWER_SCRIPT, "TourMower.luc"))
    write("Host/TourMower.pad", MOWER_PAD.encode("ascii"))
    write(LEVEL + "/Scripts/TourPiles.luc", checked_lua(PILES_SCRIPT, "TourPiles.luc"))
    write("Host/TourPiles.pad", PILES_PAD.encode("ascii"))
    write_pile_box(write, run_tool, level_tool, content)
    write(LEVEL + "/Scripts/TourJam.luc", checked_lua(JAM_SCRIPT, "TourJam.luc"))
    write("Host/TourJam.pad", JAM_PAD.encode("ascii"))
    write(LEVEL + "/Scripts/TourWreck.luc", checked_lua(WRECK_SCRIPT, "TourWreck.luc"))
    write("Host/TourWreck.pad", WRECK_PAD.encode("ascii"))
    write(LEVEL + "/Scripts/TourSheet.luc", checked_lua(SHEET_SCRIPT, "TourSheet.luc"))
    write("Host/TourSheet.pad", SHEET_PAD.encode("ascii"))
    write(LEVEL + "/Scripts/TourHill.luc", checked_lua(HILL_SCRIPT, "TourHill.luc"))
    write("Host/TourHill.pad", HILL_PAD.encode("ascii"))
    write("Objects/Demo/tour_hill.rom", hill_model())
    write("Objects/Demo/tour_hill.bog", hill_texture())
    import make_targa_content
    make_targa_content.main(write, checked_lua)
    write(LEVEL + "/Scripts/TourMessages.luc", checked_lua(MESSAGES_SCRIPT, "TourMessages.luc"))
    write("Host/TourMessages.pad", MESSAGES_PAD.encode("ascii"))
    for name, rows in ((PEOPLE_ENTITIES, people_entities()), (SIGNS_ENTITIES, signs_entities()),
                       (RUSH_END_ENTITIES, rush_end_entities()), (PILES_ENTITIES, piles_entities()),
                       (SERVICES_ENTITIES, services_entities()), (SMASH_ENTITIES, smash_entities()),
                       (TIER_ENTITIES, tier_entities()), (WRECK_ENTITIES, wreck_entities()),
                       (CARRY_ENTITIES, carry_entities()), (MESSAGES_ENTITIES, messages_entities())):
        arguments = ["ent", content, name]
        for row in rows:
            arguments += ["--entity"] + row
        run_tool(level_tool, arguments)
    import make_kinds_content
    powerdown = POWERDOWN_SCRIPT % make_kinds_content.engine_setup(["Kart", "DirtBike"]).rstrip("\n")
    write(LEVEL + "/Scripts/TourPowerDown.luc", checked_lua(powerdown, "TourPowerDown.luc"))
    write("Host/TourPowerDown.pad", POWERDOWN_PAD.encode("ascii"))
    write_course(write, checked_lua)
    write_rest(write, checked_lua)
    import make_gallery_content
    make_gallery_content.main(write, checked_lua)
    write_splash(write, checked_lua)
    write_camera(write, checked_lua)
    write_idle(write, checked_lua, run_tool, level_tool, content)
    write("Host/PartyRace.pad", race_results_pad().encode("ascii"))
    write(LEVEL + "/Scripts/TourAirTricks.luc", checked_lua(air_tricks_script(), "TourAirTricks.luc"))
    write("Host/TourAirTricks.pad", AIR_TRICKS_PAD.encode("ascii"))
    arguments = ["ent", content, AIR_TRICKS_ENTITIES]
    for row in air_tricks_entities():
        arguments += ["--entity"] + row
    run_tool(level_tool, arguments)
    write(LEVEL + "/Scripts/TourBailPose.luc", checked_lua(BAIL_POSE_SCRIPT, "TourBailPose.luc"))
    write("Host/TourBailPose.pad", BAIL_POSE_PAD.encode("ascii"))
    arguments = ["ent", content, BAIL_POSE_ENTITIES]
    for row in bail_pose_entities():
        arguments += ["--entity"] + row
    run_tool(level_tool, arguments)
    write_boats(write, checked_lua, run_tool, level_tool, content)
    write_hitch(write, checked_lua, run_tool, level_tool, content)
    write_view(write, checked_lua)
    write_ground_tricks(write, checked_lua)
    write_atv_wheelie(write)
    write_objective_kinds(write, checked_lua, run_tool, level_tool, content)
    write_knock(write, checked_lua)
    write_spill(write, checked_lua)
    # ---- The effects tours (fire laid, the replay's speeds) ----
    import make_fx_tour_content
    make_fx_tour_content.main(write, checked_lua)
    # AI racers (a block of its own).
    write_ai_race(write)
    # ---- The debug inspector in play (a block of its own) ----
    import make_inspector_tour_content
    make_inspector_tour_content.main(write)
    # ---- The rarer turns' runs (tail_outcomes.py) ----
    import make_tail_content
    make_tail_content.main(write, checked_lua, MOWER_SCRIPT)
    make_tail_content.write_freeze(write, checked_lua, _mission, _pair("FreezeOn", TRIGGER),
                                   lambda name, rows: run_tool(level_tool, ["ent", content, name] +
                                                               [w for row in rows for w in ["--entity"] + row]))
    # ---- The vehicle tours (the kinds swapped under one rider) ----
    import make_veh_tour_content
    make_veh_tour_content.main(write, checked_lua, run_tool, level_tool, content)
    # ---- The rider animation's rarer turns (tail_outcomes.py) ----
    import make_anim_tail_content
    make_anim_tail_content.main(write, checked_lua,
                                lambda name, rows: run_tool(level_tool, ["ent", content, name] +
                                                            [w for row in rows for w in ["--entity"] + row]))
    make_tail_content.write_letter_bail(write)
    make_tail_content.write_air_call(write)
    make_tail_content.write_letter_crash(write)
    make_tail_content.write_smoker_replay(write, checked_lua)


# ---- A course read from its data file ----

COURSE_FOLDER = LEVEL + "/Courses"
COURSE_FILE = COURSE_FOLDER + "/TourCourse.txt"
COURSE_GATE_FILE = COURSE_FOLDER + "/TourCourseGate.txt"
COURSE_READER = LEVEL + "/Scripts/CourseReader.luc"
COURSE_X = MODULES_X

# The demo level's reader of course files, loaded by the missions that use
# it with loadfile. The file is short text: a header, the crates' places as
# numbers, a bonus table, the par and best times, then a Lua chunk that
# returns the course's scoring function.
COURSE_READER_SCRIPT = """\
-- CourseReader: the demo level's course files. A course file:
--   course "<name>" <number of crates>
--   <x> <y> <z>                       a crate's place, one a line
--   bonus {<fields of a Lua table>}
--   par <seconds> best <seconds>
--   --rules
--   <a Lua chunk returning the scoring function (hits -> points)>
-- Read (name) returns the course, or nil and why not.
local Reader = {}

-- Closes the file unless it is closed already.
local function Close(file)
  if io.type(file) == "file" then io.close(file) end
end

local function Refuse(file, why)
  Close(file)
  return nil, why
end

function Reader.Read(name)
  local file, why = io.open(name, "r")
  if not file then return nil, why end
  local size = file:seek("end")
  file:seek("set")
  if file:read(6) ~= "course" then return Refuse(file, name .. ": not a course file") end
  file:seek("set")
  local header = file:read("*l")
  local _, title, count = string.match(header, "^course%s+([\\"'])(.-)%1%s+(%d+)%s*$")
  if not title then return Refuse(file, name .. ": the header '" .. header .. "' names no course") end
  local course = {name = title, bytes = size, crates = {}}
  for i = 1, tonumber(count) do
    local x, y, z = file:read("*n", "*n", "*n")
    if not z then return Refuse(file, string.format("%s: crate %d has no place", name, i)) end
    course.crates[i] = {x, y, z}
  end
  file:read("*l")
  local bonus = file:read("*l") or ""
  local column, fields = string.match(bonus, "^bonus%s+()(%b{})%s*$")
  local makeBonus, problem = loadstring("return " .. (fields or "nil"), "=" .. name .. " bonus")
  course.bonus = makeBonus and makeBonus()
  if type(course.bonus) ~= "table" then
    return Refuse(file, name .. ": the bonus line is no table: " .. (problem or bonus))
  end
  course.bonusColumn = column
  local par, best = string.match(file:read("*l") or "", "^par%s+(%S+)%s+best%s+(%S+)%s*$")
  if not (tonumber(par) and tonumber(best)) then return Refuse(file, name .. ": no par and best times") end
  course.margin = os.difftime(tonumber(best), tonumber(par))
  if file:read("*l") ~= "--rules" then return Refuse(file, name .. ": no rules") end
  -- The rules are read in pieces, as Lua asks for them.
  local rules
  rules, problem = load(function() return file:read(64) end, "=" .. name .. " rules")
  Close(file)
  if not rules then return nil, problem end
  course.score = rules()
  return course
end

return Reader
"""

COURSE_SCRIPT = """\
-- Two courses read from their data files (--mission=TourCourse,
-- Content/Host/TourCourse.pad): the row, read from the course folder read
-- ahead during the load, and the gate beyond it, read from the archive
-- once the folder is let go.
local Reader = assert(loadfile("%s"))()

local function Place(name)
  local course, why = Reader.Read(name)
  if not course then
    print("Tour course: " .. tostring(why))
    return
  end
  for _, crate in ipairs(course.crates) do
    Object.CreateScriptedObject("levels/Demo/PileCrate", crate[1], crate[2], crate[3])
  end
  io.write(string.format("Course: '%%s' (%%d bytes): %%d crates placed; bonus '%%s' of %%d points (column %%d); " ..
                         "the best time %%+g s against par; all %%d hit score %%d\\n", course.name, course.bytes,
                         #course.crates, course.bonus.label, course.bonus.points, course.bonusColumn,
                         course.margin, #course.crates, course.score(#course.crates)))
end

PrefetchDirectory("%s")
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
CreateViewports(1)
CreateDevFreerideVehicle()
Anim.LoadDefaultDirtBikeAnims()
AddRider(0, "Riders/DemoRider")
Place("%s")
EndLoadingScreen()
ReleaseDirectory("%s")
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
MoveVehicle(0, %g, -8, -20)
State.StartMission()
Place("%s")
print("Tour course: the courses' crates stand in the lane")
""" % (COURSE_READER, COURSE_FOLDER, COURSE_FILE, COURSE_FOLDER, COURSE_X, COURSE_GATE_FILE)

COURSE_PAD = """\
# A course read from its data file (--mission=TourCourse --pad-script=Content/Host/TourCourse.pad): the bike stands.
0.0 0 insert
"""


def course_file(title, offsets, z, bonus, par, best):
    """A course of crates resting on the floor across the lane ahead of the
    bike; short enough that the archive stores it as it is."""
    y = level.demo_world.FLOOR_Y + 0.5 + PILE_GAP
    lines = ["course '%s' %d" % (title, len(offsets))]
    lines += ["%g %g %g" % (COURSE_X + dx, y, z) for dx in offsets]
    lines += ["bonus {points = %d, label = \"%s\"}" % bonus, "par %g best %g" % (par, best), "--rules",
              "return function(hits) return hits * 50 + (hits == %d and %d or 0) end" % (len(offsets), bonus[0])]
    return ("\n".join(lines) + "\n").encode("ascii")


def write_course(write, checked_lua):
    write(COURSE_READER, checked_lua(COURSE_READER_SCRIPT, "CourseReader.luc"))
    write(LEVEL + "/Scripts/TourCourse.luc", checked_lua(COURSE_SCRIPT, "TourCourse.luc"))
    write(COURSE_FILE, course_file("Crate Row", (-1.6, 0.0, 1.6), PILE_CRATES_Z, (250, "row cleared"), 42.5, 38))
    # The gate: two crates either side of the lane, beyond the row.
    write(COURSE_GATE_FILE, course_file("Crate Gate", (-4.0, 4.0), PILE_CRATES_Z + 6, (100, "gate passed"), 30, 31.5))
    write("Host/TourCourse.pad", COURSE_PAD.encode("ascii"))


# ---- Rest: broken parts gone to rest, knocked again ----

# The lane right of the high ramp again (x 50, heading +z; the bike starts
# at z -20): one breakable box 10 m ahead, broken by a crate dropped from
# high above as the level starts. Its parts come to rest round it while the
# bike stands; then the bike rides through them, and the first it knocks
# wakes the parts lying by it. A second box beside the bike breaks the same
# way once the standing bike has gone to sleep: its parts fly into it.
REST_BOX_Z = -10.0
REST_CRATE = (PILE_X, level.demo_world.SMASHER_Y + 28.0, REST_BOX_Z)
REST_SIDE_BOX_X = PILE_X - 2.6
REST_SIDE_CRATE = (REST_SIDE_BOX_X, level.demo_world.SMASHER_Y + 28.0, -20.0)

REST_SCRIPT = """\
-- Broken parts at rest knocked again (--mission=TourRest, Content/Host/TourRest.pad).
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
MoveVehicle(0, %g, -8, -20)
State.StartMission()
""" % PILE_X + pile_objects(REST_SIDE_BOX_X, (-20.0,), [REST_SIDE_CRATE], "Tour rest: a box stands by the bike") + \
    pile_objects(PILE_X, (REST_BOX_Z,), [REST_CRATE], "Tour rest: the box stands in the lane")

# The bike stands while the crate breaks the box and the parts settle, then
# rides through them.
REST_STEPS = [(5.0, "press A"), (5.8, "release A")]
REST_PAD = "# Broken parts at rest knocked again (--mission=TourRest --frames=480 " \
    "--pad-script=Content/Host/TourRest.pad).\n0.0 0 insert\n" + "".join("%.1f 0 %s\n" % step for step in REST_STEPS)


def write_rest(write, checked_lua):
    write(LEVEL + "/Scripts/TourRest.luc", checked_lua(REST_SCRIPT, "TourRest.luc"))
    write("Host/TourRest.pad", REST_PAD.encode("ascii"))


# ---- A bike dropped into the pond ----

# The bike is set down 24 m above the pond beside the low ramp (the pond's
# water is 2 cm deep: only a fall this fast takes the bike's body through
# its surface): the big splash throws its rings of ripples; then the bike
# rides out of the water on a burst of nitro, its flame trailing.
SPLASH_DROP = 24.0
SPLASH_BIKE = (POND[0], level.demo_world.FLOOR_Y + SPLASH_DROP, POND[1])
SPLASH_SCRIPT = """\
-- A bike dropped into the pond (--mission=TourSplash, Content/Host/TourSplash.pad).
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
CreateViewports(1)
CreateDevFreerideVehicle()
Anim.LoadDefaultDirtBikeAnims()
AddRider(0, "Riders/DemoRider")
EndLoadingScreen()
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
MoveVehicle(0, %g, %g, %g)
State.StartMission()
print("Tour splash: the bike falls towards the pond")
""" % SPLASH_BIKE

# The bike falls and lands in the water; then the throttle and the nitro
# (the right trigger) take it out.
SPLASH_PAD = """\
# A bike dropped into the pond (--mission=TourSplash --frames=300 --pad-script=Content/Host/TourSplash.pad).
0.0 0 insert
3.0 0 press A
3.5 0 press RTRIGGER
4.3 0 release RTRIGGER
4.5 0 release A
"""


def write_splash(write, checked_lua):
    write(LEVEL + "/Scripts/TourSplash.luc", checked_lua(SPLASH_SCRIPT, "TourSplash.luc"))
    write("Host/TourSplash.pad", SPLASH_PAD.encode("ascii"))


# ---- The camera turned by the right stick beside the long wall ----

# The bike stands 2.5 m right of the long wall's inner face, heading up it.
# The right stick swings the follow camera round to the bike's left; the
# throttle opened from a standstill flips the bike over (an upside-down
# crash); the camera, turned by the stick, snaps in to the rider (only a
# camera the stick has moved snaps); then it is swung the other way.
CAMERA_START = (level.demo_world.WALL[0] + 2.5, level.demo_world.FLOOR_Y + 1.0, 0.0)
CAMERA_SCRIPT = """\
-- The follow camera turned beside the long wall (--mission=TourCamera,
-- Content/Host/TourCamera.pad).
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
CreateViewports(1)
CreateDevFreerideVehicle()
Anim.LoadDefaultDirtBikeAnims()
AddRider(0, "Riders/DemoRider")
EndLoadingScreen()
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
MoveVehicle(0, %g, %g, %g)
State.StartMission()
print("Tour camera: the bike stands beside the long wall")
""" % CAMERA_START

CAMERA_PAD = """\
# The follow camera turned beside the long wall (--mission=TourCamera --frames=360
# --pad-script=Content/Host/TourCamera.pad).
0.0 0 insert
1.0 0 stick RX -32000
3.0 0 stick RX 0
3.0 0 press A
3.2 0 stick RX -32000
5.0 0 stick RX 32000
6.0 0 stick RX 0
6.0 0 release A
"""


def write_camera(write, checked_lua):
    write(LEVEL + "/Scripts/TourCamera.luc", checked_lua(CAMERA_SCRIPT, "TourCamera.luc"))
    write("Host/TourCamera.pad", CAMERA_PAD.encode("ascii"))


# ---- Boats in the lane, and radar markers that follow what moves ----

# A speed boat runs a long loop down the lane right of the high ramp (x 50,
# towards the bike, which starts at z 40, clear of the traffic's road) and
# back up beside it; the bike rides into its bow. A boat's speed is in path
# nodes a second: the nodes stand 5 m apart, so it runs at 5 m/s. Radar
# markers follow a riding-points pickup beside the lane, a node of the boat's
# loop and a race gate of no race. Beside the loop a platform runs on its
# path; the run keeps the level's state (--progress), the platform's with it.
BOATS_ENTITIES = LEVEL + "/World/TourBoats.ent"
BOATS_BIKE_Z = 40.0
BOATS_LOOP = [(PILE_X, -8.5, 95.0 - 5.0 * i) for i in range(10)] + \
    [(PILE_X - 5.0, -8.5, 50.0 + 5.0 * i) for i in range(10)]
BOATS_POINTS = (PILE_X - 10.0, -8.0, 60.0)
BOATS_GATE = (PILE_X, -8.0, 110.0)
BOATS_SPEED = 1
# The tour's entities come after the traffic's road (DemoMoreEntities), so
# that the cars take no path of theirs.
BOATS_SCRIPT = level.REPLAY_ENTITIES + _BASE.replace(
    'LoadLevel("Demo")\n', 'DemoMoreEntities = "%s"\nLoadLevel("Demo")\n' % BOATS_ENTITIES, 1) + """\
MoveVehicle(0, %g, -8.4, %g)
print("Tour boats: a speed boat comes down the lane towards the bike")
""" % (PILE_X, BOATS_BIKE_Z)


def boats_entities():
    rows = [["10", "BoatsStart"] + _pair("BoatsGo", TRIGGER),
            ["100", "BoatsGo"] + _pair("BoatsMarkPoints", ACTIVATE) + _pair("BoatsMarkNode", ACTIVATE) +
            _pair("BoatsMarkGate", ACTIVATE)]
    for i, point in enumerate(BOATS_LOOP):
        following = "BoatsNode%d" % ((i + 1) % len(BOATS_LOOP))
        # Not placed on the ground: the boat runs on the floor itself.
        rows.append(["90", "BoatsNode%d" % i] + _f(0, 0, 0) + ["id:" + following] + _f(*point) + ["u:0"] +
                    _f(8.0, 4.0) + ["u:0", "u:0", "f:0", "id:"])
    rows.append(["80", "BoatsLoop", "id:BoatsNode0"])
    # The speed boat on path 0 of the loop (code 451, its speed the path
    # parameter) and a riding-points pickup beside the lane (code 1021).
    rows.append(["57", "BoatsBoat", "u:451", "u:0"] + _f(*BOATS_LOOP[0]) + _f(0, 0, 0) + _pair("", 0) +
                _pair("", 0) + ["id:BoatsLoop", "u:%d" % BOATS_SPEED, "u:0", "id:", "i:0"])
    rows.append(["57", "BoatsPoints", "u:1021", "u:1"] + _f(*BOATS_POINTS) + _f(0, 0, 0) + _pair("", 0) +
                _pair("", 0) + ["u:0", "u:0", "u:0", "u:0", "i:0"])
    # A platform right of the lane going back and forth along its
    # path from the start (8 s a way), its state kept with the level's when
    # the level is left. An open path runs between its inner nodes (z 50 to
    # 74).
    zs = (44.0, 50.0, 62.0, 74.0, 80.0)
    for i, z in enumerate(zs):
        following = "BoatsMoverNode%d" % (i + 1) if i + 1 < len(zs) else ""
        rows.append(["111", "BoatsMoverNode%d" % i] + _f(0, 0, 0) + ["id:" + following] +
                    _f(PILE_X + 12.0, level.demo_world.FLOOR_Y - 0.1, z) + _f(0, 0, 0))
    rows.append(["110", "BoatsPlatform", "id:BoatsMoverNode0", "u:2", "u:1"] + _f(8.0) + ["u:0", "t32:DemoPlatform"] +
                _pair("", 0) + _pair("", 0) + ["u:1"])
    # A race gate of no race (no chain) across the far end of the lane.
    rows.append(["105", "BoatsGate"] + _f(6.0, 3.0, 1.0) + _f(*BOATS_GATE) + _f(0, 0, 0) + ["id:", "u:0"])
    # The radar markers, shown as the load ends.
    for name, followed, point in (("BoatsMarkPoints", "BoatsPoints", BOATS_POINTS),
                                  ("BoatsMarkNode", "BoatsNode12", BOATS_LOOP[12]),
                                  ("BoatsMarkGate", "BoatsGate", BOATS_GATE)):
        rows.append(["122", name, "u:0", "u:0"] + _f(*point) + ["id:" + followed])
    return rows


# A second of throttle; the bike rolls on into the boat's bow.
BOATS_PAD = """\
# Boats in the lane (--mission=TourBoats --progress --frames=360 --pad-script=Content/Host/TourBoats.pad).
0.0 0 insert
1.0 0 press A
2.0 0 release A
"""


def write_boats(write, checked_lua, run_tool, level_tool, content):
    write(LEVEL + "/Scripts/TourBoats.luc", checked_lua(BOATS_SCRIPT, "TourBoats.luc"))
    write("Host/TourBoats.pad", BOATS_PAD.encode("ascii"))
    arguments = ["ent", content, BOATS_ENTITIES]
    for row in boats_entities():
        arguments += ["--entity"] + row
    run_tool(level_tool, arguments)


# ---- The bike rider's idle with the bars turned ----

# The bike at the start creeps forward with the bars turned left, is braked
# to a stop (and backs up a little on the held brake); with the bars still
# turned, its rider settles into the idle and holds the turned bars in it.
# As the load ends, a sound emitter of a plain one-shot cue (no zone: it
# plays where the listener is) is started and triggered: the start's chime.
# The level's heat haze starts at no distance: the air shimmers in place of
# the distance haze.
IDLE_ENTITIES = LEVEL + "/World/TourIdle.ent"
IDLE_SCRIPT = """\
-- The bike rider's idle with the bars turned (--mission=TourIdle,
-- Content/Host/TourIdle.pad).
StartLoadingScreen("gui/loading_demo", 0)
-- The tour's own entities beside the level's.
LoadMapEntities("%s")
LoadLevel("Demo")
CreateViewports(1)
CreateDevFreerideVehicle()
Anim.LoadDefaultDirtBikeAnims()
AddRider(0, "Riders/DemoRider")
EndLoadingScreen()
HeatHaze.SetStartDistance(0)
HeatHaze.ApplySettings()
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
MoveVehicle(0, %g, %g, %g)
State.StartMission()
print("Tour idle: the bike stands at the start")
""" % ((IDLE_ENTITIES,) + level.demo_world.START)

IDLE_PAD = """\
# The bike rider's idle with the bars turned (--mission=TourIdle --frames=420
# --pad-script=Content/Host/TourIdle.pad).
0.0 0 insert
1.0 0 press A
1.2 0 stick LX -32000
1.5 0 release A
1.5 0 press B
3.0 0 release B
"""


def idle_entities():
    # The load's end (a start relay): the emitter started, then triggered;
    # the emitter: cue, not started at once, volume and pitch, position,
    # angles, mode 0 (no zone), inner and outer half extents, nothing followed.
    rows = [["10", "IdleStart"] + _pair("IdleGo", TRIGGER)]
    rows.append(["100", "IdleGo"] + _pair("IdleChime", ACTIVATE) + _pair("IdleChime", TRIGGER))
    rows.append(["55", "IdleChime", "id:UI_Accept", "u:0"] + _f(1.0, 1.0) + _f(*level.demo_world.START) +
                _f(0, 0, 0) + ["u:0"] + _f(5.0, 5.0, 5.0) + _f(30.0, 30.0, 30.0) + ["id:"])
    return rows


def write_idle(write, checked_lua, run_tool, level_tool, content):
    write(LEVEL + "/Scripts/TourIdle.luc", checked_lua(IDLE_SCRIPT, "TourIdle.luc"))
    write("Host/TourIdle.pad", IDLE_PAD.encode("ascii"))
    arguments = ["ent", content, IDLE_ENTITIES]
    for row in idle_entities():
        arguments += ["--entity"] + row
    run_tool(level_tool, arguments)


# ---- Hitch: a bumped barrel set back, tokens taken, a passenger ----

# The lane left of the start (x -38, heading +z), clear to the quarter
# pipe: the bike stands beside the level's physical barrel (x -40) and
# rides on through a standing token and a spinning one (each taken: it
# vanishes and stops) and past a passenger who climbs on behind the rider
# and lets go two seconds later; the passenger's parcel is spawned beside
# the stop as it climbs on and taken away as it lets go. The replay then
# plays the ride back, the tokens shown until they were taken.
HITCH_X = -38.0
HITCH_START = (HITCH_X, -8.0, 8.0)
HITCH_ENTITIES = LEVEL + "/World/TourHitch.ent"
HITCH_SCRIPT = _mission(HITCH_ENTITIES, "", """\
MoveVehicle(0, %(x)g, %(y)g, %(z)g)
Object.CreateScriptedObject("levels/Demo/Token", %(x)g, -8, 30)
Object.CreateScriptedObject("levels/Demo/Token", %(odd)g, -8, 42)
PassengerParcel = "HitchParcel"
Object.CreateScriptedObject("levels/Demo/Passenger", %(x)g, -9, 58)
Object.CreateScriptedObject("levels/Demo/ReplayTimer", 0, 0, 0)
print("Tour hitch: the bike beside the barrel, the tokens and the passenger")
""" % {"x": HITCH_X, "y": HITCH_START[1], "z": HITCH_START[2], "odd": HITCH_X + 1.0})


def hitch_entities():
    # The passenger's parcel (the physical prop's spawner, spawned on
    # trigger) beside the passenger's stop.
    return [["57", "HitchParcel", "u:701", "u:0"] + _f(HITCH_X - 3.0, -7.6, 58.0) + _f(0, 0, 0) + _pair("", 0) +
            _pair("", 0) + ["u:0", "u:0", "u:1", "u:0", "i:0"]]


HITCH_PAD = """\
# The hitch tour (--mission=TourHitch --frames=780 --pad-script=Content/Host/TourHitch.pad).
0.0 0 insert
0.5 0 stick LY 16000
0.5 0 press A
3.5 0 release A
3.5 0 stick LY 0
4.5 0 press B
6.5 0 release B
"""


def write_hitch(write, checked_lua, run_tool, level_tool, content):
    write(LEVEL + "/Scripts/TourHitch.luc", checked_lua(HITCH_SCRIPT, "TourHitch.luc"))
    write("Host/TourHitch.pad", HITCH_PAD.encode("ascii"))
    arguments = ["ent", content, HITCH_ENTITIES]
    for row in hitch_entities():
        arguments += ["--entity"] + row
    run_tool(level_tool, arguments)


# ---- The rider's eye and the task list on BACK ----

# The bike stands in the lane of the level's physical barrel (x -40), 6 m
# short of it. The right stick's press, standing still, shows the rider's
# eye, which the right stick turns to look aside; BACK opens the task list
# over the level and BACK again closes it (mission type 1: BACK's task list
# is a story mission's). The throttle takes the view back behind the bike.
VIEW_START = (-39.7, -8.0, 6.0)
VIEW_SCRIPT = level.REPLAY_ENTITIES + _BASE + """\
MoveVehicle(0, %g, %g, %g)
print("Tour view: the bike stands short of the barrel")
""" % VIEW_START

VIEW_PAD = """\
# The rider's eye and the task list (--mission=TourView --mission-type=1 --frames=200
# --pad-script=Content/Host/TourView.pad).
0.0 0 insert
0.3 0 press RTHUMB
0.4 0 release RTHUMB
0.5 0 stick RX 24000
1.2 0 stick RX 0
1.3 0 press BACK
1.4 0 release BACK
2.0 0 press BACK
2.1 0 release BACK
2.4 0 press A
2.9 0 release A
"""


def write_view(write, checked_lua):
    write(LEVEL + "/Scripts/TourView.luc", checked_lua(VIEW_SCRIPT, "TourView.luc"))
    write("Host/TourView.pad", VIEW_PAD.encode("ascii"))


# ---- Ground tricks from the two trick buttons ----

# The dirt bike on the flat left of the low ramp, as in the power-down run,
# with the level's long run ahead of it and no kart beside it.
GROUND_TRICKS_SCRIPT = """\
-- The bike's ground tricks from its two trick buttons (--mission=TourGroundTricks).
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
CreateViewports(1)
%s
Anim.LoadTrickDirtBikeAnims()
AssignBike("TestDirtBike", 1)
AddHud(0)
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
AddRider(0, "Riders/DemoRider")
EndLoadingScreen()
MoveVehicle(0, -12, 0, 6)
State.StartMission()
print("Tour ground tricks: the bike on the flat")
"""

# Rolling on the flat, the first trick button then the second (the first
# ground slot) starts a ground trick, held on its balance with the stick;
# the second button then the first (the second slot) ends it and starts the
# next, which is held until the balance is lost.
GROUND_TRICKS_STEPS = [(0.5, "press A"), (0.5, "stick LY 16000"), (2.4, "stick LY 0"), (2.6, "press X"),
                       (2.7, "release X"), (2.8, "press Y"), (2.9, "release Y"), (3.4, "stick LX 12000"),
                       (4.0, "stick LX -12000"), (4.6, "stick LX 0"), (4.8, "press Y"), (4.9, "release Y"),
                       (5.0, "press X"), (5.1, "release X"), (7.5, "release A"), (7.5, "press B")]
GROUND_TRICKS_PAD = "# The bike's ground tricks (--mission=TourGroundTricks " \
    "--pad-script=Content/Host/TourGroundTricks.pad).\n0.0 0 insert\n" + \
    "".join("%.2f 0 %s\n" % step for step in GROUND_TRICKS_STEPS)


def write_ground_tricks(write, checked_lua):
    import make_kinds_content
    script = GROUND_TRICKS_SCRIPT % make_kinds_content.engine_setup(["DirtBike"]).rstrip("\n")
    write(LEVEL + "/Scripts/TourGroundTricks.luc", checked_lua(script, "TourGroundTricks.luc"))
    write("Host/TourGroundTricks.pad", GROUND_TRICKS_PAD.encode("ascii"))


# ---- The ATV's rider in a wheelie ----

# The stances run's ATV and bike (--players=2 --mission=TourStances): from
# the go the ATV's throttle and nitro (the right trigger) with the stick
# held back lift its front wheels; its rider leans into the wheelie tilt.
# The bike's pad stays untouched.
ATV_WHEELIE_STEPS = [(5.0, "press A"), (5.0, "press RTRIGGER"), (5.0, "stick LY -32000"), (6.5, "stick LY 0"),
                     (6.5, "release RTRIGGER")]
ATV_WHEELIE_PAD = "# The ATV's wheelie (--players=2 --mission=TourStances " \
    "--pad-script=Content/Host/TourAtvWheelie.pad).\n0.0 0 insert\n0.0 1 insert\n" + \
    "".join("%.1f 0 %s\n" % step for step in ATV_WHEELIE_STEPS)


def write_atv_wheelie(write):
    write("Host/TourAtvWheelie.pad", ATV_WHEELIE_PAD.encode("ascii"))


# ---- Objective kinds no other list has ----

# The crash drop of the x-rays run, from 23.5 m with a rider of less
# toughness and an oil drum (a smasher of the oil bank) standing by, with
# the level's second objective list ("DemoKinds", in
# Levels/Demo/Objectives.xml) loaded once the bike stands: the landing
# breaks bones, which the broken-bones count adds up. Once the rider is
# back on the bike, BACK opens the task list (mission type 1): the mini
# car's objective shows its vehicle in its row and its brief, and the
# mission objective's brief reads the mission's progress.
OBJECTIVE_KINDS_ENTITIES = LEVEL + "/World/TourObjectiveKinds.ent"
OBJECTIVE_KINDS_SCRIPT = """\
-- Objective kinds of the second list (--mission=TourObjectiveKinds --mission-type=1).
-- The tour's entities beside the level's: a small-points pickup's spawner.
DemoMoreEntities = "%s"
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
CreateViewports(1)
AssignBike("CrashTestBike", 1)
Anim.LoadDefaultDirtBikeAnims()
AddRider(0, "Riders/DemoRider")
EndLoadingScreen()
AddHud(0)
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
LoadDeportationObjectives("Levels/Demo/Objectives.xml", "DemoKinds")
SetToughness(%g)
MoveVehicle(0, 50, 15, -20)
-- A super moto parked beside the drop: its family's bank comes with it.
CreateBike("Super_Moto", 1)
MoveVehicle(1, 52, -8, -9)
-- An oil drum stands ahead of the drop: the oil bank comes with it.
Object.CreateScriptedObject("levels/Demo/OilDrum", 47, %g, -12)
State.StartMission()
print("Tour objective kinds: the bike drops with the second objective list")
""" % (OBJECTIVE_KINDS_ENTITIES, 0.05, level.demo_world.SMASHER_Y)

# A while the rider lies on the ground asks for the respot. In the task
# list, two DOWNs select the mini car's objective, whose brief A opens and
# B closes; one DOWN more wraps round to the mission objective's brief.
OBJECTIVE_KINDS_STEPS = [(0.5, "press A"), (3.5, "release A"), (5.0, "press A"), (5.1, "release A"),
                         (6.5, "press BACK"), (6.6, "release BACK"), (7.0, "press DOWN"), (7.1, "release DOWN"),
                         (7.3, "press DOWN"), (7.4, "release DOWN"), (7.8, "press A"), (7.9, "release A"),
                         (8.8, "press B"), (8.9, "release B"), (9.8, "press DOWN"), (9.9, "release DOWN"),
                         (10.3, "press A"), (10.4, "release A")]
OBJECTIVE_KINDS_PAD = "# Objective kinds (--mission=TourObjectiveKinds --mission-type=1 " \
    "--pad-script=Content/Host/TourObjectiveKinds.pad).\n0.0 0 insert\n" + \
    "".join("%.2f 0 %s\n" % step for step in sorted(OBJECTIVE_KINDS_STEPS, key=lambda step: step[0]))


def write_objective_kinds(write, checked_lua, run_tool, level_tool, content):
    write(LEVEL + "/Scripts/TourObjectiveKinds.luc", checked_lua(OBJECTIVE_KINDS_SCRIPT, "TourObjectiveKinds.luc"))
    write("Host/TourObjectiveKinds.pad", OBJECTIVE_KINDS_PAD.encode("ascii"))
    # The oil drum has the pile box's shape and parts.
    write("Smashers/Demo/tour_oil_intact.rom", level.box_model())
    write("Smashers/Demo/tour_oil_intact.ink", level.box_ink())
    points = ["pts", content, "Smashers/Demo/tour_oil_parts.pts"]
    for number, (bottom, top) in enumerate(level.BOX_PARTS, 1):
        write("Smashers/Demo/tour_oil_part%dpart.rom" % number, level.box_model(bottom, top))
        for index, corner in enumerate(level.box_corners(bottom, top), 1):
            points += ["--point", "part%dpoint%d" % (number, index)] + level.numbers(corner)
    run_tool(level_tool, points)
    for path, data in super_moto_files():
        write(path, data)
    # The small-points pickup's spawner (code 1010, set on the ground, made
    # as the entities start) beside the oil drum, and the pickup's script.
    row = ["57", "KindsSmallPoints", "u:1010", "u:1"] + _f(44.0, -8.0, -14.0) + _f(0, 0, 0) + _pair("", 0) + \
        _pair("", 0) + ["u:0", "u:0", "u:0", "u:0", "i:0"]
    run_tool(level_tool, ["ent", content, OBJECTIVE_KINDS_ENTITIES, "--entity"] + row)
    write("scripts/SmallZFPoints.luc", checked_lua(SMALL_POINTS_SCRIPT, "SmallZFPoints.luc"))


# The small-points pickup a spawner makes: a small token that a vehicle
# riding through takes (it vanishes and stops).
SMALL_POINTS_SCRIPT = """\
-- A small-points pickup: made by a spawner of code 1010, taken by a vehicle.
function InitSmallZFPoints()
  SmallPointsModel = Object.LoadModel("Objects/Demo/spinner.rom")
end

function CreateSmallZFPoints(object)
  return coroutine.create(function(me)
    if SmallPointsModel >= 0 then
      Object.SetModel(me, SmallPointsModel)
    end
    Object.CreateSphereTouchfield(me, 0, 0, 0, 2)
    Object.UpdateOnSphereVehicleTouchfield(me, true)
    print("Small points: a pickup stands by the oil drum")
    while true do
      local time, code = coroutine.yield()
      if code == 10 then
        print(string.format("Small points: taken by player %d", Object.GetLastTouchfieldDriver(me)))
        Object.UpdateOnSphereVehicleTouchfield(me, false)
        Object.ClearModel(me)
        Object.Deactivate(me)
      end
    end
  end)
end
"""


def super_moto_files():
    """The demo super moto: the demo dirt bike's models and tuning in the
    super moto family (BIKETYPE 0), its shared tuning, and its engine bank."""
    import make_engine_sounds
    import wavebank
    import make_model_content as models
    params = models.TEST_DIRT_BIKE_PARAMS.replace("BIKETYPE 1", "BIKETYPE 0").replace(
        "// The demo dirt bike:", "// The demo super moto:")
    shared = models.SHARED_DIRT_BIKE_PARAMS.replace("BIKETYPE 1", "BIKETYPE 0").replace(
        "// The dirt bikes' shared tuning:", "// The super motos' shared tuning:")
    bike = [(path, data) for path, data in models.bike_files("vehicles/bikes/Super_Moto/", params)]
    bank = wavebank.make_bank(make_engine_sounds.kind_entries("superm", 0.85))
    return bike + [("vehicles/bikes/Shared/bike.params", shared.encode("ascii")),
                   ("Sound/VEHICLES/BIKES/SUPERM.xwb", bank)]


# ---- Knock: the level's barrel knocked over, at rest, set back unseen ----

# The bike starts just right of the barrel's lane (the level's physical
# barrel at x -40, z 12) and rides into it at about 8 m/s, hard enough to
# free it, so it falls over; the bike goes round it, rides on and brakes
# some 35 m beyond it. The barrel comes to rest, falls asleep, and 5 s
# after that, out of sight and away from the bike, is set back standing at
# its start; the camera is then swung round to look back at it.
KNOCK_START = (-40.3, -8.0, 7.0)
KNOCK_SCRIPT = level.REPLAY_ENTITIES + _BASE + """\
MoveVehicle(0, %g, %g, %g)
print("Tour knock: the bike faces the barrel")
""" % KNOCK_START

KNOCK_PAD = """\
# The barrel knocked over and set back (--mission=TourKnock --frames=1320
# --pad-script=Content/Host/TourKnock.pad).
0.0 0 insert
0.3 0 stick LY 16000
0.3 0 press A
1.7 0 release A
2.4 0 stick LX -24000
2.4 0 press A
3.2 0 stick LX 12000
3.8 0 stick LX 0
4.5 0 release A
4.5 0 press B
7.0 0 release B
17.0 0 stick RX -32000
"""


def write_knock(write, checked_lua):
    write(LEVEL + "/Scripts/TourKnock.luc", checked_lua(KNOCK_SCRIPT, "TourKnock.luc"))
    write("Host/TourKnock.pad", KNOCK_PAD.encode("ascii"))


# ---- Spill: a box's parts flung into a crate at rest behind it ----

# The piles lane (x 50, heading +z) with one breakable box 10 m ahead of
# the bike and a crate standing on the floor just behind the box, dropped
# 0.1 m so that it has come to rest and gone to sleep by the time the bike
# breaks the box: the flying parts meet the sleeping crate.
SPILL_BOX_Z = -10.0
SPILL_CRATE = (PILE_X, level.demo_world.FLOOR_Y + 0.5 + PILE_GAP, SPILL_BOX_Z + 1.6)
SPILL_SCRIPT = """\
-- A box's parts flung into a crate at rest (--mission=TourSpill, Content/Host/TourSpill.pad).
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
MoveVehicle(0, %g, -8, -20)
State.StartMission()
""" % PILE_X + pile_objects(PILE_X, (SPILL_BOX_Z,), [SPILL_CRATE], "Tour spill: a crate rests behind the box")

SPILL_PAD = """\
# A box's parts flung into a crate at rest (--mission=TourSpill --frames=240
# --pad-script=Content/Host/TourSpill.pad).
0.0 0 insert
0.3 0 stick LY 16000
0.3 0 press A
3.0 0 release A
3.0 0 press B
"""


def write_spill(write, checked_lua):
    write(LEVEL + "/Scripts/TourSpill.luc", checked_lua(SPILL_SCRIPT, "TourSpill.luc"))
    write("Host/TourSpill.pad", SPILL_PAD.encode("ascii"))


# ---- AI racers: one knocked down and respotted, all through and stopped ----

# The demo race of one lap. At the go the bike jumps the ramp first, swings
# onto the racers' line beyond the landing and brakes to a stop there; the
# leading AI racer lands into it, both riders are thrown, and the AI racer
# is respotted on its path while the others ride round the stopped bike.
# The bike's rider stays down (no A after the bail), so the three AI racers
# finish ahead of it, slow down and stop; the run goes on long enough that
# a racer that never stopped would come round to the line again.
AI_RACE_PAD = """\
# AI racers through a crash to their finish (--mission=DemoRace --mission-type=12 --laps=1
# --frames=3300 --pad-script=Content/Host/TourAIRace.pad).
0.0 0 insert
4.5 0 press A
5.0 0 stick LX -32767
5.42 0 stick LX 20000
5.76 0 stick LX 0
6.6 0 release A
6.6 0 press B
9.0 0 release B
"""


# The same race with the bike waiting at the start until the AI racers are
# through: then it rides the demo race's first lap (its steps 24 s later)
# past the stopped racers to the line, lets go, and a fresh A closes the
# result window once it has been up a while.
AI_WIN_DELAY = 24.0
AI_WIN_LAP_END = 18.0


def ai_win_pad():
    steps = []
    for line in level.DEMO_RACE_PAD.splitlines():
        if not line.strip() or line.startswith("#") or line.endswith(" insert"):
            continue
        at, rest = line.split(" ", 1)
        if float(at) < AI_WIN_LAP_END:
            steps.append("%.1f %s" % (float(at) + AI_WIN_DELAY, rest))
    end = AI_WIN_LAP_END + AI_WIN_DELAY
    steps += ["%.1f 0 stick LX 0" % end, "%.1f 0 press A" % (end + 3.0), "%.1f 0 release A" % (end + 3.2)]
    return ("# AI racers win the race (--mission=DemoRace --mission-type=12 --laps=1 --frames=2880\n"
            "# --pad-script=Content/Host/TourAIWin.pad).\n0.0 0 insert\n" + "".join(step + "\n" for step in steps))


# The crash ride a second later: the bike sets off behind the AI racers,
# cuts across to their line and passes them close at speed as they near the
# ramp, so that they brake and pick a side; it stops beyond the landing
# clear of their way.
AI_PASS_DELAY = 1.0


def ai_pass_pad():
    steps = []
    for line in AI_RACE_PAD.splitlines():
        if not line.strip() or line.startswith("#") or line.endswith(" insert"):
            continue
        at, rest = line.split(" ", 1)
        steps.append("%.2f %s" % (float(at) + AI_PASS_DELAY, rest))
    return ("# The bike passes the AI racers close (--mission=DemoRace --mission-type=12 --laps=1 --frames=1500\n"
            "# --pad-script=Content/Host/TourAIPass.pad).\n0.0 0 insert\n" + "".join(step + "\n" for step in steps))


def write_ai_race(write):
    write("Host/TourAIRace.pad", AI_RACE_PAD.encode("ascii"))
    write("Host/TourAIPass.pad", ai_pass_pad().encode("ascii"))
    write("Host/TourAIWin.pad", ai_win_pad().encode("ascii"))
