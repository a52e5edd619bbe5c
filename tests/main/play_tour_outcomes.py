#!/usr/bin/env python3
"""The play tours: missions that reach what happens in play but no other
run meets, run side by side (each its own process and user data):

- people (--mission=TourPeople): the bike collects two riding-points
  pickups, jumps the low ramp and rides into a group of pedestrians: road
  kills are scored, pedestrians are thrown (the three ragdolls), the last
  jumps aside, and they cry out as they are hit, dodge and land; the
  replay then plays the ride back, which shows the collected pickups again
  and hides them as it passes their collection.
- signs (--mission=TourSigns): the map-entity kinds no level places. As
  the load ends a relay fires a random relay (a viewport message), a
  feature-flag switch, a player action (a combo score), a speech line and a
  choice box, answered with its first option; after it the player actions
  no level takes (the bike's turbo drained and refilled, mission seconds,
  frozen off, the scripted flag, a player event), the radar switched off,
  a region cleared of traffic and pedestrians, a counter whose second
  message clears
  the event counts (a last player action), a scroll list shown and put
  away, a radar marker following an effect node, and a tip that names the
  first air trick as a notice and as a viewport message; the bike accepts the go-kart
  on a vehicle change point and answers Yes; the kart, asked for the way
  back, answers No, backs out and rides through unsafe ground into a bail
  target, whose hit fires a second player action (the turbo refilled);
  the pause menu's "Back to the bike" then changes the kart for the bike.
- rush_end (--mission=TourRushEnd --mission-type=18 --progress): a Vedar
  Odid run on a 20 s countdown; the pickups and a long wheelie give it a
  score, which goes into the level's best three as the run ends; the
  wheelie sets the profile's longest-wheelie record, so the HUD announces
  it, and completes the level's long-wheelie task; its task list, then the
  save question.
- contest (--mission=DemoContest --mission-type=16 --minutes=1 --progress): the
  stunt contest ridden until its minute is up, then the level statistics
  with that minute in the level.
- gym (--mission=scripts/GymContest.lua --mission-type=15 --progress): the
  bonus games' gym contest with its stats table, ridden until its clock
  object ends the mission, then the level statistics.
- lights (--mission=TourLights): two posts on the low ramp's table, smashers
  whose models carry named light locators, make their halos as they load:
  two police sirens and a hazard light (rotating), a police headlight
  (blink), a flickering lamp and a photo flash (three random-blink halos);
  the bike stands while the sirens turn from red to blue.
- services (--mission=TourServices --progress): the map entities that call
  on the session's rarer services. A finish character of the profile's
  rider is spawned; a tagged crate falls into a tagged trigger volume,
  which marks it hit; the gap over the low ramp is stored as a transfer
  and begins the mission, whose start gives the pause menu its quit entry;
  a combo zone lights its trick-display line; a floor trick banked (a
  ground trick) plays a cutscene that pauses the game and freezes the
  vehicles;
  its end teleports the bike, its view put back behind it, whose rider
  looks at a mission giver as it passes him; it rides into a bail target
  (used up),
  whose hit crashes it through a crash volume and wakes a finish volume;
  respotted, the bike rides into it and finishes; the mission quit from
  the pause menu shows its result, clears the quit entry and its level
  exit goes to the level again through the front end.
- xrays (--mission=TourXrays): the crash drop with a HUD and a brittle
  rider: each bone the landing breaks shows as an x-ray on the left, one
  after another, the left arm's mirrored.
- stances (--players=2 --mission=TourStances): the ATV and the dirt bike
  side by side: the bike's rider settles into the idle while it stands;
  throttle and brake held standing still (the ATV rider's boost stance
  and its release), the bike's wheelie and stoppie (which
  throws its rider), the ATV backing up; then the ATV drives off and its
  rider bails on request (BLACK).
- powerdown (--mission=TourPowerDown): the dirt bike's power-down from its
  trick buttons (the first pressed twice), beside a parked kart of a
  participant without a control source that rides on its stored controls.
- splash (--mission=TourSplash): the bike dropped from 24 m into the pond
  beside the low ramp: its body goes through the water's surface in a big
  splash (rings of ripples); then it rides out of the water on its nitro,
  the flame trailing.
- camera (--mission=TourCamera): the bike beside the long wall, the follow
  camera swung round by the right stick; the bike flips over as it sets
  off, and the camera, turned by the stick, snaps in to the rider.
- mower (--mission=TourMower): the lawn mower (the mini car's models and
  tuning) with its rider set and engine: driven off, a hard stop leaning
  forward, backing up.
- piles (--mission=TourPiles): a pyramid of crates falls onto itself as it
  loads; the bike rides over a platform sliding across the lane, through
  the pyramid and on into two boxes whose parts
  collide as boxes (one with a crate on top, which falls onto the parts);
  the first contact of each pair of collision kinds is logged.
  The boxes are cardboard: their break cue names the cardboard bank, which
  the first box's creation loads, the breaks play from, and the last box's
  removal lets go.
- sheet (--mission=TourSheet): the bike waits past the traffic road's
  start before a sign whose texture steps through the four cells of a sheet (a frame
  animation), two a second.
- jam (--mission=TourJam): a traffic car drives into a box standing on
  its road before a pyramid of crates and is stopped by it, knocked; the
  bike stands aside and watches.
- wreck (--mission=TourWreck): a second road of the tour's own runs down
  the traffic road's first leg the other way; cars of the two roads do not
  queue for each other and meet head-on (driving cars meet each other). A
  crate dropped from high above breaks a box on the road as the first car
  up it arrives: the flying parts knock the car, and the knocked car meets
  them. The bike stands aside.
- hill (--mission=TourHill): the bike stands in the pond beside the low
  ramp; beyond it stands a hill made of one curved patch and a strip apron,
  tessellated as the model loads, its texture a paletted one. The pond's
  surface scrolls with the level's "water" texture animation, bound as the
  world file loads (its texture is plain white: the picture stays).
- smash (--mission=TourSmash): the bike, towing the trash bike, rides
  through a bail target (its parts knocked loose) and into the hanging
  pinata, which breaks apart, while a platform runs along its path beside
  them; the replay timer then plays the ride back, the platform's poses
  and the loose parts with it. As the load ends, a sound emitter with a
  box zone is started, triggered and stopped.
- tier (--mission=TourTier): wheelies and stoppies in one combo on one
  stretch of the lane raise its area counter until the multiplier tier
  moves; a relay listening for the tier's change asks for it.
- tow (--mission=TourTow): the bike tows the trash bike over the high ramp
  and into the far wall; the trash bike's sixth hard jolt sheds a part.
- barriers (--mission=TourBarriers): the bike rides into a road barrier
  in the barrier yard behind the start, one of the level's placed model
  instances (drawn from the level's draw list and collided with through
  its spatial table), with a second one turned, larger and tinted beside
  its way; only the yard's camera box sees them.
- boards (--mission=TourBoards): the bike stands in the pond before six
  boards whose textures come from Targa files of six kinds (32-bit with
  alpha, 24-bit with a colour key, 16-bit, colour-mapped with 24- and
  32-bit entries, grey): the .bog stubs beside them are refused and the
  loader takes each Targa instead.
- gallery (--mission=TourGallery): the bike stands in the pond before a
  stand of four panels (chrome mapped with the environment texture, one lit
  by the second tint, DXT1 stripes and a DXT5 board with a round window cut
  by its alpha; the model also carries two face-me lamps and a point) and a
  skinned puppet on the pedestrians' skeleton walking on the spot; the
  pond's three light patches (added, added by alpha, taken away) lie
  between them.
- carry (--mission=TourCarry): a crate set down on the sliding platform
  crossing the lane ahead of the standing bike is carried back and forth
  on it (a body on a moving mesh); a crate dropped from high above lands
  on the rider, meeting the rider's spheres and the bike, and a second one,
  faster, breaks the bike up and knocks him off it, then meets his spheres.
- modules (--mission=TourModules): the level's world folder is read into
  memory before the load and its files are served from there; the mission
  requires the shared placement module, which reads the tour's list of
  crates (patterns split its lines) and sets them in the bike's way.
- messages (--mission=TourMessages): map entities told what to do by
  messages as the load ends: a fire lit along its nodes, a platform set
  going with a sound emitter following it, a combo zone, an arrow and a
  mission marker shown; a cutscene whose camera runs along its path, then
  one that looks at a point running up the lane; their end stops the
  platform and sends it back, puts the fire out after a last burst and puts
  the zone, the markers and the emitter away. A bail target's smasher is
  spawned; the bike rides through a trigger volume that begins a mission
  (its shown timer given ten seconds more) and shows radar markers on the
  smasher, the start's respot point and the strollers' area; its floor
  trick banked (a ground trick) reaches a relay set up before the bike
  existed.
- people_stats (--mission=TourPeople --progress): the pedestrian ride as
  a story mission with profile statistics on: every pedestrian the bike
  runs over counts one more in the mission's pedestrian record.
- course (--mission=TourCourse): the mission loads the level's course
  reader with loadfile, which reads two courses' data files through the
  script io (sized and checked by seeking, numbers, patterns with a
  back reference, a balance and a position, a bonus table made with
  loadstring, the rules chunk read in pieces with load), the first from
  the course folder read ahead during the load, the second from the
  archive once the folder is let go; their crates stand ahead of the
  standing bike.
- rest (--mission=TourRest): crates dropped from high above break a box
  beside the standing bike, and a box in the lane ahead; the parts come to rest and stay while in view;
  the bike then rides into the lane box's parts, and the part it knocks
  awake wakes the resting part lying against it.
- bail_pose (--mission=TourBailPose): the bike jumps the high ramp, its
  rider bails at the top and strikes two bail poses in the air, comes down
  through a bail-points pickup and slides into a group of pedestrians.
- hitch (--mission=TourHitch): the bike rides through a standing and a
  spinning token, each taken as it passes, and past a passenger who
  climbs on behind the rider and holds on for two seconds; a spawner
  makes the passenger's parcel as it climbs on and takes it away as it
  lets go; the replay then shows the tokens again until the moment they
  were taken.
- air_tricks (--players=4 --mission=TourAirTricks): the ATV, the kart, the
  trike and the mini car drop from their heights over unsafe ground, each
  rider asking for an air trick; the kart and the trike land inside theirs
  and their riders are thrown.
- boats (--mission=TourBoats --progress): a speed boat runs its loop down
  the lane towards the bike, which rides into its bow and bails; radar
  markers follow a riding-points pickup, a node of the boat's loop and a
  race gate; a platform beside the lane saves its state with the level's.
- idle (--mission=TourIdle): as the load ends a sound emitter of a plain
  one-shot cue (no zone) chimes where the listener is, and the heat haze,
  starting at no distance, shimmers; the bike creeps off
  the start with its bars turned left and is braked to a stop; its rider
  settles into the idle.
- ground_tricks (--mission=TourGroundTricks): the dirt bike on the flat
  asks for its floor tricks with the two trick buttons in turn: the first
  is held on its balance meter, the second ends it and starts the next.
- tier_stats (--mission=TourTier --progress): the tier run's wheelies and
  stoppies as a story mission with profile statistics on: the wheelie's
  score reaches the statistics' wheelie record and the stoppies' the
  profile's stoppie record, each announced as a new record.
- atv_wheelie (--players=2 --mission=TourStances): the stances run's ATV
  from the go on its throttle and nitro with the stick back: its front
  wheels lift and its rider leans into the wheelie tilt.
- objective_kinds (--mission=TourObjectiveKinds --mission-type=1): the
  crash drop with the level's second objective list loaded beside its own;
  the broken bones count up, and BACK's task list scrolls to the mission
  objective and opens its brief; the mini car's objective shows its vehicle.
- knock (--mission=TourKnock): the bike rides into the level's barrel,
  which comes loose and falls over; the bike rides round it and stops
  beyond it. The barrel comes to rest and falls asleep; 5 s later, out of
  sight and away from the bike, it is set back standing at its start, and
  the camera swung round shows it there.
- spill (--mission=TourSpill): the bike breaks a box in the piles lane
  whose parts fly into a crate that has come to rest behind it and gone to
  sleep (a part meeting a compound, the part's side first).

Each run must end with exit code 0, print no error line, show its log
lines in order, give the --state-hash lines of its record
(tests/main/records/tour_<run>.hash) and draw its frames as the committed
ones (tests/main/golden/tour_<frame>.tga).

  play_tour_outcomes.py ZORVEX SOURCE_DIR [--remake] [--only=RUN[,RUN]]

--remake writes the records and the frames over the committed ones;
--only runs the named runs alone.
"""
import os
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

# A run: (name, mission, pad script, more arguments, frames, {frame: frame name}).
RUNS = [
    ("people", "TourPeople", "TourPeople", [], 840, {260: "people_dodge", 300: "people_thrown"}),
    ("signs", "TourSigns", "TourSigns", [], 1320,
     {300: "signs_change", 700: "signs_kart", 840: "signs_target", 1000: "signs_pause_bike", 1300: "signs_bike_again"}),
    ("rush_end", "TourRushEnd", "TourRushEnd", ["--mission-type=18", "--progress"], 1800,
     {600: "rush_end_record", 1300: "rush_end_tasks", 1700: "rush_end_save"}),
    ("contest", "DemoContest", "TourContest", ["--mission-type=16", "--minutes=1", "--progress"], 3900,
     {3500: "contest_ride", 3850: "contest_results"}),
    ("gym", "scripts/GymContest.lua", "TourGym", ["--mission-type=15", "--progress"], 2400,
     {1200: "gym_ride", 2350: "gym_results"}),
    ("lights", "TourLights", "TourLights", [], 600, {300: "lights_red", 330: "lights_blue"}),
    ("xrays", "TourXrays", "CrashRide", [], 300, {200: "xrays_two", 260: "xrays_three"}),
    ("stances", "TourStances", "TourStances", ["--players=2"], 1020,
     {400: "stances_boost", 570: "stances_wheelie", 1015: "stances_bail"}),
    ("mower", "TourMower", "TourMower", [], 480, {200: "mower_ride", 400: "mower_reverse"}),
    ("piles", "TourPiles", "TourPiles", [], 360, {185: "piles_crates", 230: "piles_boxes"}),
    ("sheet", "TourSheet", "TourSheet", [], 300, {200: "sheet_cell_a", 230: "sheet_cell_b"}),
    ("jam", "TourJam", "TourJam", [], 420, {100: "jam_crates"}),
    ("wreck", "TourWreck", "TourWreck", [], 300, {200: "wreck_parts"}),
    ("hill", "TourHill", "TourHill", [], 300, {200: "hill"}),
    ("services", "TourServices", "TourServices", ["--progress"], 1660,
     {460: "services_cutscene", 1320: "services_quit"}),
    ("smash", "TourSmash", "TourSmash", [], 600, {165: "smash_hit", 560: "smash_replay"}),
    ("tier", "TourTier", "TourTier", [], 420, {360: "tier_one"}),
    ("tow", "TourTow", "TourTow", [], 600, {540: "tow_part"}),
    ("barriers", "TourBarriers", "TourBarriers", [], 360, {125: "barriers_ride", 160: "barriers_crash"}),
    ("carry", "TourCarry", "TourCarry", [], 300, {100: "carry_platform", 150: "carry_drop", 299: "carry_bail"}),
    ("modules", "TourModules", "TourModules", [], 300, {150: "modules_crates"}),
    ("messages", "TourMessages", "TourMessages", [], 600, {60: "messages_path", 170: "messages_look", 330: "messages_timer"}),
    ("people_stats", "TourPeople", "TourPeople", ["--progress"], 300, {250: "people_stats"}),
]
RUNS.append(("boards", "TourBoards", "TourBoards", [], 240, {200: "boards"}))
RUNS.append(("rest", "TourRest", "TourRest", [], 480, {200: "rest_side", 290: "rest_parts", 380: "rest_knocked"}))
RUNS.append(("gallery", "TourGallery", "TourGallery", [], 240, {200: "gallery"}))
# The start's second relay, once for each start message: the bike's turbo
# drained and refilled, mission seconds (no mission runs), frozen off, the
# scripted flag, a player event.
MORE_ACTIONS = ["Player action: %d on player 0 (value %d)" % pair
                for pair in ((0, 0), (4, 0), (2, 5), (3, 0), (5, 1), (6, 7))]
# The start's last relay: a scroll list shown and put away, a tip naming the
# first air trick as a notice and a viewport message.
TIP = "Your first air trick: "
LAST_SIGNS = ["Map entities: scroll list with string ", "Map entities: scroll list put away",
              'Map entities: notice "' + TIP, 'Map entities: viewport message "' + TIP]
EXPECTED = {
    # The tour's entities are made after the traffic's pass and set up once,
    # with the level's own.
    "people": ["Map entities: 22 initialised", "Map entities: 3 made from 'Levels/Demo/World/TourPeople.ent'",
               "Map entities: 55 initialised", "Tour people: the pedestrians wait on the lane",
               "Pickup: player 0 collects riding points",
               "Pedestrian: road kill scored for player 0", "Pedestrian: thrown by player 0",
               "Pedestrian: cries (line 1)", "Pedestrian: jumps aside from player 0", "Pedestrian: cries (line 0)",
               "Pedestrian: cries (line 2)", "ReplayTimer: the ride played back",
               "Pickup: shown again by the replay's restart",
               "Pickup: hidden again as the replay passes its collection", "Shutdown: done"],
    "signs": ["Map entities: 32 made from 'Levels/Demo/World/TourSigns.ent'", "Random relay: target ",
              "Map entities: viewport message ", "Feature flags: every feature on, then 1 off",
              "Player action: 1 on player 0 (value 250)",
              "Speech entity: plays d:\\Sound\\streams\\Devil\\tskcmplt", "Message box: question of 2 answers open",
              "Choice box: answer 0 sends the pair of option 0"] + MORE_ACTIONS + LAST_SIGNS[:2] + [
              # The marker follows an effect node from its first start message.
              "HUD marker: 3 follows its entity"] + LAST_SIGNS[2:] + [
              "Choice box: answer 0 sends the pair of option 0"] + MORE_ACTIONS + [
              # The relay's second run: it clears the event counts.
              "Player action: 7 on player 0 (value 0)"] + LAST_SIGNS + [
              'Map entities: box "Swap rides here? New ride: Go-kart" shown',
              "Vehicle change: kind 5, loader text VEHICLE_CHANGE_GO_KART", "Kart 'QX_Kart_1': settled",
              'Map entities: box "Swap back here? Your ride: Dirt bike" shown',
              "Unsafe ground: player 0 entered", "Bail target: smashed", "Player action: 4 on player 0",
              "Pause menu: opened with ", "Pause menu: entry 14 chosen", "In-game: resumed",
              "Vehicle change: kind 1, loader text VEHICLE_CHANGE_DIRT_BIKE", "In-game: resumed",
              "Follow camera settings 'DirtBike' loaded", "Shutdown: done"],
    # The long wheelie reaches the profile statistics, sets the longest-
    # wheelie record (the record notice) and completes the level's long
    # wheelie task. The run's score goes into the level's best three as its
    # countdown ends; the task list shows again, then the save question.
    "rush_end": ["Vedar Odid: the NewYork run, 20 s", "Hud: viewport 0 shows the item-collect bar (rush score)",
                 "Objectives: Levels/Demo/Objectives.xml, level \"Demo\": 6 objectives",
                 "Pickup: player 0 collects riding points", "Player 0: combo banked: 625 points",
                 "Profile statistics: player 0 event 16 (value 1200)",
                 'HUD: record notice "New record: longest wheelie!"', "Objectives: objective 5 (LongWheelie) done at ",
                 "HUD: viewport 0 objective passed: Long wheelie", "Player 0: combo banked: 1200 points",
                 "In-game: Vedar Odid score 1825 offered to the level's best three: 1825, 0, 0",
                 "Rush task list:", "Air time - done", "In-game: leaving", "Save dialog: LOADSAVE_XBX_SAVE",
                 "Shutdown: done"],
    # The minute up, the contest leaves for the level statistics.
    "contest": ["Stunt contest: started, 61 s", "Demo contest: started", "Timed mode: time up", "In-game: leaving",
                "In-game: left; the level is unloaded", "Front end: entered (reason 9) at ID_LEVELSTATS_STATE",
                "Shutdown: done"],
    # No game mode ends the gym contest: its clock object ends the mission
    # through the script bindings, which leaves for the level statistics.
    "gym": ["HUD: viewport 0 stats table made", "Bonus game: the gym contest started",
            "Gym contest: time up after 30 s; the contest ends", "In-game: leaving",
            "In-game: left; the level is unloaded", "Front end: entered (reason 9) at ID_LEVELSTATS_STATE",
            "Shutdown: done"],
    # A halo of every class a locator makes.
    "lights": ["Locator light 'POLICESIREN_BLUE': 1 rotating halo made",
               "Locator light 'POLICESIREN_RED': 1 rotating halo made",
               "Locator light 'HAZARDLIGHT': 1 rotating halo made", "Locator light 'POLICEHEADLIGHT': 1 blink halo made",
               "Locator light 'LAMPFLICKER': 1 flicker halo made",
               "Locator light 'LIGHTPHOTO': 3 random-blink halos made",
               "Tour lights: the posts stand ahead of the bike", "Shutdown: done"],
    "services": ["Spawner: 001d6eb8 made 'Riders/DemoRider/RaceFinishPed'",
                 "Tour services: the tagged crate falls into its trigger volume", 'viewport message "Demo run"',
                 "TagCrate: its tagged touchfield was hit", "Map entities: gap 00007010 made by player 0 (500)",
                 "Map entities: player 0's trick-display line value 1",
                 "Map entities: transfer 00007010 stored in the profile",
                 "Map entities: quitting the mission sends 2 to entity 00076fb4", "Map entities: mission 1 running",
                 "Map entities: player 0's trick-display line value 0",
                 # The first floor trick (X then Y), a ground trick, banked.
                 "Motorbike: button sequence 0 asks for ground trick 103",
                 "Map entities: the game paused for a cutscene", "Map entities: the vehicles frozen",
                 "Map entities: cutscene 00007188 ended after", "Map entities: the vehicles thawed",
                 "Cameras: viewport 0 reset behind its vehicle",
                 "Map entities: player 0 teleported to (12.0, -9.0, 4.0)",
                 "Map entities: player 0's rider looks at (14.5, -9.0, 12.0)", "Bail target: smashed",
                 "Map entities: entity 0003b3a4 used up in the profile", "Rider: player 0 bails (crash reason 0)",
                 "Map entities: player 0's rider looks away",
                 "Rider: player 0 back on the vehicle after the respot", "Map entities: player 0 finishes",
                 "Pause menu: entry 2 chosen", "Map entities: mission 1's result shown",
                 "Map entities: the mission's quit message cleared", "Map entities: to level 0, mission slot 0",
                 "Front end: entered (reason 7) at ID_QUICKLOAD_STATE", "Shutdown: done"],
    # Three bones, three pictures at least 1.2 s apart.
    # Crates on crates and on the level as they load; the bike onto the
    # sliding platform, into the crates, then into the boxes, whose parts land on the level, the crate
    # from the first box's top and the second box.
    "piles": ["Sample bank set: bank 25 taken by its first user",
              "cSoundResourceManager::LoadSampleBank - 1 sample(s) to bank 25 from SOUND\\SMASHERS\\CRDSMASH",
              "Tour piles: the crates and the boxes stand in the lane",
              "Collision: first contact of a compound with the level",
              "Collision: first contact of a compound with a compound",
              "Collision: first contact of a vehicle with a moving mesh",
              "Collision: first contact of a vehicle with a compound", "Pile crate: the bike rides into it",
              "Smasher break: sample 0 of bank 25", "Collision: first contact of a vehicle with a smasher part",
              "Collision: first contact of a compound with a smasher part",
              "Collision: first contact of a smasher part with the level",
              "Collision: first contact of a smasher part with a mesh",
              "Sample bank set: bank 25 let go by its last user", "Shutdown: done"],
    # The sign's animation is bound as the world loads and steps through
    # the sheet's cells in order, back to the first.
    "sheet": ["World: texture animation 'signsheet' bound",
              "Tour sheet: the bike waits before the sign past the road",
              "Frame animation 'signsheet': frame 1, cell (0.50, 0.00)",
              "Frame animation 'signsheet': frame 2, cell (0.00, 0.50)",
              "Frame animation 'signsheet': frame 3, cell (0.50, 0.50)",
              "Frame animation 'signsheet': frame 0, cell (0.00, 0.00)", "Shutdown: done"],
    # The driving car meets the still box on its road and is stopped by it,
    # short of the crates.
    "jam": ["Tour jam: the box and the crates stand on the road",
            "Collision: first contact of a traffic vehicle with a mesh", "AI traffic: car 2 hit at",
            "Collision: first contact of a traffic vehicle with the level", "AI traffic: car 2 came to rest",
            "Shutdown: done"],
    # Two cars of the two roads meet head-on (neither queues for the
    # other); the crate breaks the box as the first car up the road reaches
    # it, and the flying parts knock it; the knocked car meets them too.
    "wreck": ["AI traffic: car 2 placed on road 0", "AI traffic: car 7 placed on road 1",
              "Tour wreck: the box stands on the road",
              "Collision: first contact of a traffic vehicle with a traffic vehicle", "AI traffic: car 2 hit at",
              "AI traffic: car 7 hit at", "Collision: first contact of a compound with a mesh",
              "Collision: first contact of a smasher part with a traffic vehicle", "AI traffic: car 9 hit at",
              "Collision: first contact of a traffic vehicle with a smasher part", "Shutdown: done"],
    "xrays": ["Tour x-rays: the bike drops from 13.5 m", "Rider: player 0 bails (crash reason 1)",
              "Rider: a bone broke at ", "HUD: viewport 0 injury x-ray of bone 13",
              "HUD: viewport 0 injury x-ray of bone 24", "HUD: viewport 0 injury x-ray of bone 12", "Shutdown: done"],
    # The ATV rider's stances as it takes over (slot 0); the bike's rider,
    # idling with a foot down while the bike stands, is still getting up
    # when throttle and brake come; the bike's stoppie ends over its front
    # wheel.
    "stances": ["Tour stances: the ATV and the dirt bike started", "Rider anim: the bike rider settles into the idle",
                "Rider anim: stance boost (ATV tweaks)", "Rider anim: stance boost released (ATV tweaks)",
                "Rider anim: stance wheelie (dirt bike tweaks)",
                "Rider anim: stance stoppie (dirt bike tweaks)", 'Trick display: player 1 row "Trick wheelie"',
                "Rider anim: the ATV rider turns to back up", "Rider: player 1 bails (crash reason 5)",
                # The ATV's rider asks to bail (BLACK) at speed.
                "Rider: player 0 bails (crash reason 7)", "Shutdown: done"],
    # The mower's rider set and engine, a hard stop's trick, backing up.
    "mower": ["Anim.LoadDefaultMowerAnims: 14 of 14 riding clips loaded from Animations/Mower",
              "LoadSampleBank - 7 sample(s) to bank 13 from SOUND\\VEHICLES\\OTHERS\\LAWN.xwb",
              "Sound: the engine of sound type 10 set up with 4 layers",
              'Player 0: rider "Riders/DemoRider" loaded on vehicle type 5', "Tour mower: the lawn mower started",
              "Car 'Mower': settled on safe ground", "trick 2 begun",
              "Rider anim: the seated rider of vehicle type 5 takes the reverse pose", "Shutdown: done"],
    # The world's two mounds past the pond are curved patches, one of each kind.
    "hill": ["World: texture animation 'water' bound",
             "World mesh: 1 grid and 0 strip patches at tessellation level 5",
             "World mesh: 0 grid and 1 strip patches at tessellation level 5", "Texture 'Objects\\Demo\\tour_hill.bog': 16 x 16, paletted",
             "Model 'Objects/Demo/tour_hill.rom': 1 curved patch at tessellation level 5",
             "Tour hill: the bike stands in the pond; the hill stands beyond it", "Shutdown: done"],
    # As the load ends, the sound emitter's box zone started, triggered (the
    # camera 12 m off, inside its 30 m outer half extents) and stopped. The
    # bail target's parts knocked loose and the pinata broken apart on the
    # way; the replay plays back the platform's poses and the loose parts.
    "smash": ["Map entities: sound emitter ", "'s box-zone one-shot at 0.38 of its volume",
              "Tour smash: the bail target and the pinata wait on the lane", "Bail target: smashed",
              "Trash object: broken apart after 1 hits, 3 parts loose", "Pinata: broken (code 13)",
              "ReplayTimer: the ride played back", "Replay: a placed model plays back (from its records)",
              "Replay: a smasher part plays back (from its records)", "Shutdown: done"],
    # Wheelies and stoppies in one combo on one stretch of the lane raise
    # its area counter to 5: the multiplier tier moves to 1, and the relay
    # listening for that asks for the tier.
    "tier": ["Map entities: 1 made from 'Levels/Demo/World/TourTier.ent'",
             "Tour tier: the bike rides wheelies on the lane", "trick 1 begun", "trick ended",
             "Combo: player 0's multiplier tier 1 (area count 5)", "Map entities: player 0's multiplier tier read (1)",
             "Shutdown: done"],
    # The trash bike's drop, its landings off the high ramp and its slam
    # into the bike crashed at the far wall: the sixth hard jolt sheds its
    # last part.
    "tow": ["TrashBike: on the tow rope", "Tour tow: the bike tows the trash bike at the high ramp",
            "Trash object: hard jolt 1", "Trash object: hard jolt 5", "Rider: player 0 bails",
            "Trash object: hard jolt 6", "Trash object: part 6 shaken loose", "Shutdown: done"],
    # The barriers placed as the level loads; the bike's first touch of
    # one, then its thrown rider's.
    "barriers": ["LevelSetup: Levels\\Demo loaded: 8 world objects, 2 instances placed",
                 "Tour barriers: the bike stands in the barrier yard",
                 "Collision: first contact of a vehicle with a placed instance",
                 "Collision: first contact of a sphere set with a placed instance", "Rider: player 0 bails",
                 "Shutdown: done"],
    # The crate set down on the platform is carried on it, a moving mesh;
    # the first dropped crate meets the rider's spheres and the standing
    # bike, the second knocks the rider off and meets his spheres.
    "carry": ["Map entities: 5 made from 'Levels/Demo/World/TourCarry.ent'",
              "Tour carry: a crate on the platform, two falling onto the bike",
              "Collision: first contact of a compound with a moving mesh",
              "Collision: first contact of a sphere set with a compound",
              "Collision: first contact of a compound with a vehicle", "Pile crate: the bike rides into it",
              "Rider: player 0 bails", "Collision: first contact of a compound with a sphere set", "Shutdown: done"],
    # The world folder read into memory before the load and its files served
    # from there; the required module reads the placement list (from memory
    # too) and the bike rides into the crates it placed.
    "modules": ["Archive: directory /Levels/Demo/World/ read ahead into memory",
                "Archive: /Levels/Demo/World/Demo.kdt served from the prefetched /Levels/Demo/World/",
                "Archive: /Levels/Demo/World/TourModules.txt served from the prefetched /Levels/Demo/World/",
                "Placements: 6 objects placed from Levels/Demo/World/TourModules.txt (module Placements)",
                "Archive: prefetched directory /Levels/Demo/World/ released",
                "Tour modules: the listed crates stand in the lane", "Pile crate: the bike rides into it",
                "Shutdown: done"],
    # The relay set up before the bike listens once the bike is made; the
    # load's end lights the fire and sounds the emitter; the cutscenes'
    # end stops the platform, sends it back, puts the fire out and gives
    # it a last burst; the volume's mission start gives its timer ten
    # seconds more; the floor trick banked reaches the relay.
    "messages": ["Map entities: 44 made from 'Levels/Demo/World/TourMessages.ent'",
                 "Map entities: fire 0000df98 emits 2 systems over 3 nodes",
                 "Spawner: 00074174 made smasher 'bail_target' at (8.0, -9.0, 52.0)",
                 "Map entities: a waiting listener of player 0's event 25 attached",
                 "Map entities: fire 0000df98 told 1 (2 systems over 3 nodes)",
                 "Map entities: sound emitter 00072954 triggered",
                 "Tour messages: the platform, the fire and the markers wait beside the lane",
                 "Map entities: cutscene 0000e0e0 ended after", "Map entities: cutscene 0000e0f0 ended after",
                 "Map entities: mover 000e7b20 stopped at (-8.0, -8.6, ",
                 "Map entities: mover 000e7b20 back at the start of its path (-8.0, -8.6, 22.0)",
                 "Map entities: fire 0000df98 told 2", "Map entities: fire 0000df98 told 0",
                 "Map entities: mission notice start", "Player action: 2 on player 0 (value 10)",
                 "Map entities: mission timer 0001cc9c given 10 s (70.0 s left)", "Map entities: mission 1 running",
                 # The radar markers on the smasher, the respot point and
                 # the strollers' area.
                 "HUD marker: 3 follows its entity", "HUD marker: 4 follows its entity",
                 "HUD marker: 5 follows its entity",
                 "Motorbike: button sequence 0 asks for ground trick 103",
                 'Map entities: viewport message "Demo run"', "Player 0: combo banked:",
                 'Trick display: player 0 row "Trick dirt bike flr 1"', "Shutdown: done"],
    # Each road kill reaches the statistics listener before it is scored.
    "people_stats": ["Start-up: --progress: level 0 \"Demo\", mission slot 0, mission type 1",
                     "Tour people: the pedestrians wait on the lane",
                     "Profile statistics: player 0 event 7 (value 1)", "Pedestrian: road kill scored for player 0",
                     "Profile statistics: player 0 event 7 (value 4)", "Shutdown: done"],
}
# Crates break the two boxes and their parts come to rest (a part resting
# on a sleeping one stays put: none creeps into the sleeping bike beside
# the first box any more). The lane box's parts rest round it (still
# there, in view, when the bike comes); the bike knocks one awake, which
# wakes the part lying against it (that one's own wake finds no more at rest).
EXPECTED["rest"] = ["Tour rest: a box stands by the bike", "Tour rest: the box stands in the lane",
                    "Collision: first contact of a compound with a mesh",
                    "Collision: first contact of a smasher part with the level",
                    "Collision: first contact of a vehicle with a smasher part",
                    "Smash piece: knocked awake at rest, 0 resting neighbours woken",
                    "Smash piece: knocked awake at rest, 1 resting neighbours woken", "Shutdown: done"]
# The old exporter's stubs refused, each board's texture taken from its
# Targa: converted, keyed, rounded down to powers of two and mip-mapped.
EXPECTED["boards"] = [
    "Dodgy bog standard (Jesus, Fennick!) 'BOG 1.00   ' in 'Objects\\Demo\\tour_tga_alpha.bog'!",
    "Texture 'Objects\\Demo\\tour_tga_alpha.tga': 64 x 32 from its Targa, IMAGE_FORMAT_ARGB8888, 2 levels",
    "Unsupported image format '2' in 'Objects\\Demo\\tour_tga_keyed.bog'!",
    "Texture 'Objects\\Demo\\tour_tga_keyed.tga': 64 x 64 from its Targa, IMAGE_FORMAT_ARGB8888, 3 levels",
    "Texture 'Objects\\Demo\\tour_tga_16.tga': 64 x 64 from its Targa, IMAGE_FORMAT_ARGB1555, 3 levels",
    "Texture 'Objects\\Demo\\tour_tga_map24.tga': 64 x 32 from its Targa, IMAGE_FORMAT_ARGB8888, 2 levels",
    "Texture 'Objects\\Demo\\tour_tga_map32.tga': 64 x 64 from its Targa, IMAGE_FORMAT_ARGB8888, 3 levels",
    "Texture 'Objects\\Demo\\tour_tga_grey.tga': 32 x 32 from its Targa, IMAGE_FORMAT_ARGB8888, 2 levels",
    "Tour boards: the bike stands in the pond; the boards stand beyond it", "Shutdown: done"]
# The stand's compressed boards and the puppet's skeleton and walk.
EXPECTED["gallery"] = [
    "Texture 'Objects\\Demo\\tour_dxt1.bog': 64 x 64, compressed, 5 levels",
    "Texture 'Objects\\Demo\\tour_dxt5.bog': 64 x 64, compressed, 5 levels",
    "Skeleton 'Characters\\Gallery/Puppet\\Puppet.bas': 42 bones", "GalleryPuppet: walking on the spot",
    "Tour gallery: the bike stands in the pond before the stand and the puppet", "Shutdown: done"]
# Lines a run must print at least so often: every ragdoll thrown, and the
# random relay's shuffled order reaching both of its targets.
COUNTS = {
    "people": {"Pedestrian: thrown by player 0": 3, "Pedestrian: jumps aside from player 0": 1},
    "people_stats": {"Profile statistics: player 0 event 7 ": 4},
    # The bike rides into the pyramid's crates and the crate on the box.
    "piles": {"Pile crate: the bike rides into it": 2},
    "modules": {"Pile crate: the bike rides into it": 2},
    "signs": {"Random relay: target 0 of 2": 1, "Random relay: target 1 of 2": 1},
    "smash": {"Replay: a smasher part plays back (from its records)": 2},
}
# The bike's power-down from its trick buttons (X twice: the last ground
# slot) beside a parked kart of a participant without a control source,
# which rides on its stored controls in the late pass.
RUNS.append(("powerdown", "TourPowerDown", "TourPowerDown", [], 300, {150: "powerdown_down"}))
EXPECTED["powerdown"] = ["Tour power-down: the bike on the flat, the parked kart beside it",
                         "Vehicle: player 1's vehicle rides on its stored controls in the late pass",
                         "Motorbike: button sequence 3 asks for ground trick 4", "trick 4 begun",
                         'Trick display: player 0 row "Trick powerdown"', "Shutdown: done"]
# Two courses read from their data files, the first from the course
# folder read ahead during the load, the second from the archive after
# the folder is let go: the reader helper loaded with loadfile, each file
# sized and its kind checked by seeking, the header's quoted name, the
# crates' places read as numbers, the bonus table, the times and the rules
# chunk read in pieces; the crates stand in the lane.
RUNS.append(("course", "TourCourse", "TourCourse", [], 200, {120: "course_crates"}))
EXPECTED["course"] = ["Archive: directory /Levels/Demo/Courses/ read ahead into memory",
                      "Archive: /Levels/Demo/Courses/TourCourse.txt served from the prefetched /Levels/Demo/Courses/",
                      "Course: 'Crate Row' (197 bytes): 3 crates placed; bonus 'row cleared' of 250 points (column 7); "
                      "the best time -4.5 s against par; all 3 hit score 400",
                      "Archive: prefetched directory /Levels/Demo/Courses/ released",
                      "Course: 'Crate Gate' (183 bytes): 2 crates placed; bonus 'gate passed' of 100 points (column 7); "
                      "the best time +1.5 s against par; all 2 hit score 200",
                      "Tour course: the courses' crates stand in the lane", "Shutdown: done"]
# A bike dropped 24 m into the pond: the big splash as its body goes
# through the water's surface, then a ride out of it on the nitro, whose
# flame trails behind.
RUNS.append(("splash", "TourSplash", "TourSplash", [], 300, {70: "splash", 240: "splash_nitro"}))
EXPECTED["splash"] = ["Tour splash: the bike falls towards the pond", "Water: a big splash of size ",
                      "Sound: the nitro engages at (", "Shutdown: done"]
# The follow camera swung round by the right stick beside the long wall:
# the bike flips over as it sets off, and the camera, turned by the stick,
# snaps in to the rider (no run without the stick does).
RUNS.append(("camera", "TourCamera", "TourCamera", [], 360, {100: "camera_turned"}))
EXPECTED["camera"] = ["Tour camera: the bike stands beside the long wall",
                      "Follow camera: turned by the right stick, it snaps in to the rider", "Shutdown: done"]
# The seated kinds drop from their heights at the go, each rider asking for
# an air trick: the kart lands in its trick's loop and is thrown, then, put
# back, lands in the trick's outro; the trike, from highest, lands in the loop
# of its one long trick; all four ride through unsafe ground.
RUNS.append(("air_tricks", "TourAirTricks", "TourAirTricks", ["--players=4"], 480, {330: "air_tricks"}))
EXPECTED["air_tricks"] = ["Tour air tricks: the ATV, kart, trike and mini car started",
                          "Rider anim: the seated rider of vehicle type 3 plays trick clip 227",
                          "Rider anim: the seated rider of vehicle type 6 plays trick clip 233",
                          "Player 1: landed inside trick 137 (rider anim state 11); the rider is thrown",
                          "Rider: player 1 bails (crash reason 0)",
                          "Player 2: landed inside trick 138 (rider anim state 11); the rider is thrown",
                          "Player 1: landed inside trick 137 (rider anim state 13); the rider is thrown", "Shutdown: done"]
COUNTS["air_tricks"] = {"Unsafe ground: player %d entered" % player: 1 for player in range(4)}
# The bike jumps the high ramp and its rider bails at the top; thrown, the
# trick buttons strike two bail poses; the rider comes down through a
# bail-points pickup, and rider and bike slide into a group of pedestrians (one jumps aside).
RUNS.append(("bail_pose", "TourBailPose", "TourBailPose", [], 420, {280: "bail_pose"}))
EXPECTED["bail_pose"] = ["Tour bail pose: the bike before the high ramp", "Rider: player 0 bails (crash reason 7)",
                         "Motorbike: button sequence 1 starts pose 11", "Motorbike: button sequence 2 starts pose 14",
                         "Pickup: player 0 collects bail points", "Pedestrian: thrown by player 0",
                         "Pedestrian: jumps aside from player 0", "Shutdown: done"]
# A speed boat runs its loop down the lane towards the bike, which rides into
# its bow (a vehicle against the boat's moving mesh) and bails; radar
# markers follow a riding-points pickup, a node of the boat's loop and a
# race gate of no race; the platform beside the lane saves its state with
# the level's as the run leaves it.
RUNS.append(("boats", "TourBoats", "TourBoats", ["--progress"], 360, {195: "boats"}))
EXPECTED["boats"] = ["LevelBoat: the speed boat set on its path at (50.0, -8.5, 90.0)",
                     "HUD marker: 3 follows its entity", "HUD marker: 4 follows its entity",
                     "HUD marker: 5 follows its entity",
                     "Tour boats: a speed boat comes down the lane towards the bike",
                     "Collision: first contact of a vehicle with a moving mesh", "Rider: player 0 bails",
                     "In-game: leaving", "Map entities: mover ", " saved its state (moving, direction ",
                     "Shutdown: done"]
# The start's chime from an emitter without a zone; the heat haze from no
# distance (a shimmer); the bike braked to a
# stop with its bars turned: its rider settles into the idle.
RUNS.append(("idle", "TourIdle", "TourIdle", [], 360, {150: "idle_bars"}))
EXPECTED["idle"] = ["'s one-shot where the listener is", "Heat haze: strength 0.00, on",
                    "Tour idle: the bike stands at the start",
                    "Rider anim: the bike rider settles into the idle", "Shutdown: done"]
# The bike rides through a standing and a spinning token (each taken: it
# vanishes and its object stops) and past a passenger who holds on behind
# the rider for two seconds; a spawner makes the passenger's parcel as it
# climbs on and takes it away as it lets go. The replay shows the tokens
# again until it passes the moment they were taken.
RUNS.append(("hitch", "TourHitch", "TourHitch", [], 780, {260: "hitch_passenger", 620: "hitch_replay"}))
EXPECTED["hitch"] = ["Tour hitch: the bike beside the barrel, the tokens and the passenger",
                     "Token: standing token taken by player 0 (1 taken)",
                     "Token: spinning token taken by player 0 (2 taken)",
                     "ScriptObject: 'Passenger' holds on behind the first vehicle's rider",
                     "Passenger: on the back of player 0's bike", "made 'TOK_Sushi'", "Passenger: let go",
                     "ScriptObject: 'TOK_Sushi' killed", "ReplayTimer: the ride played back",
                     "Replay: 'Token' shown again for the replay",
                     "Replay: 'Token' hidden again as the replay passes its end", "Shutdown: done"]
# The right stick's press standing still shows the rider's eye (turned
# aside by the stick); BACK opens the task list and BACK again closes it;
# the throttle takes the view back behind the bike.
RUNS.append(("view", "TourView", "TourView", ["--mission-type=1"], 200,
             {60: "view_rider_eye", 110: "view_task_list", 135: "view_task_list_closed"}))
EXPECTED["view"] = ["Tour view: the bike stands short of the barrel", "cFollowCameraGroup: camera 1 shown (was 0)",
                    "In-game: paused", "Briefing panel: shown over the level", "In-game: resumed",
                    "cFollowCameraGroup: camera 0 shown (was 1)", "Shutdown: done"]
# The bike's ground tricks from its two trick buttons: the first then the
# second starts the first floor trick, held on its balance meter with the
# stick; the second then the first ends it (scored) and starts the next.
RUNS.append(("ground_tricks", "TourGroundTricks", "TourGroundTricks", [], 510,
             {200: "ground_tricks_meter", 300: "ground_tricks_scored"}))
EXPECTED["ground_tricks"] = ["Tour ground tricks: the bike on the flat",
                             "Motorbike: button sequence 0 asks for ground trick 103", "trick 103 begun",
                             "Motorbike: button sequence 1 asks for ground trick 104", "trick 104 begun",
                             'Trick display: player 0 row "Trick dirt bike flr 1" 750 points',
                             'Trick display: player 0 row "Trick dirt bike flr 2"', "Shutdown: done"]
# The wheelies and stoppies of the tier run as a story mission with the
# profile statistics on: each wheelie scored reaches the statistics'
# wheelie record and each stoppie the profile's stoppie record, both with
# their record notices (the second stoppie, longer, beats the first).
RUNS.append(("tier_stats", "TourTier", "TourTier", ["--progress"], 420, {280: "tier_stats_stoppie"}))
EXPECTED["tier_stats"] = ["Start-up: --progress: level 0 \"Demo\", mission slot 0, mission type 1",
                          "Tour tier: the bike rides wheelies on the lane", "Player 0: wheelie scored 100",
                          "Profile statistics: player 0 event 16 (value 100)",
                          'HUD: record notice "New record: longest wheelie!"',
                          'HUD: record notice "New record: longest stoppie!"', "Player 0: stoppie scored 600",
                          'HUD: record notice "New record: longest stoppie!"', "Player 0: stoppie scored 900",
                          "Shutdown: done"]
# The stances run's ATV from the go on its throttle and nitro with the
# stick back: its front wheels lift (a wheelie) and its rider's stance
# turns to the wheelie tilt.
RUNS.append(("atv_wheelie", "TourStances", "TourAtvWheelie", ["--players=2"], 420, {330: "atv_wheelie"}))
EXPECTED["atv_wheelie"] = ["Tour stances: the ATV and the dirt bike started", "Sound: the nitro engages at (",
                           "trick 1 begun", "Rider anim: stance wheelie (ATV tweaks)", "Shutdown: done"]
# A small-points pickup from its spawner; the level's second objective list
# beside its own, a parked super moto and an oil drum (each holding its
# sample bank while it stands): the crash drop's broken bones count up; BACK's task list scrolls to the second list's
# mission objective (its restart asks the mission's progress) and opens its
# brief; the mini car's objective, never done on the bike, shows its vehicle
# in its row and its brief (run with --progress: the slides of the demo
# level's briefs).
RUNS.append(("objective_kinds", "TourObjectiveKinds", "TourObjectiveKinds", ["--mission-type=1", "--progress"], 720,
             {380: "objective_kinds_drum", 450: "objective_kinds_list", 520: "objective_kinds_vehicle",
              710: "objective_kinds_brief"}))
EXPECTED["objective_kinds"] = ["Map entities: 1 made from 'Levels/Demo/World/TourObjectiveKinds.ent'",
                               "Small points: a pickup stands by the oil drum", "made 'SmallZFPoints'",
                               'Objectives: Levels/Demo/Objectives.xml, level "DemoKinds": 3 objectives',
                               "Sample bank set: bank 2 taken by its first user",
                               "cSoundResourceManager::LoadSampleBank - 7 sample(s) to bank 2 from "
                               "SOUND\\VEHICLES\\BIKES\\SUPERM",
                               "Sample bank set: bank 23 taken by its first user",
                               "cSoundResourceManager::LoadSampleBank - 1 sample(s) to bank 23 from "
                               "SOUND\\SMASHERS\\OILSMASH",
                               "Tour objective kinds: the bike drops with the second objective list",
                               "Rider: a bone broke at ", "Objectives: objective 1 (TotalBrokenBones) done at",
                               "HUD: viewport 0 objective passed: Bone crusher",
                               "Rider: player 0 back on the vehicle after the respot",
                               "Briefing panel: shown over the level", "Briefing panel: objective 2 of 3 selected",
                               "Briefing panel: objective 2's brief (vehicle 2, mission -1)",
                               "Briefing panel: objective 0 of 3 selected",
                               "Briefing panel: objective 0's brief (vehicle 0, mission 2)",
                               "Sample bank set: bank 2 let go by its last user",
                               "Sample bank set: bank 23 let go by its last user", "Shutdown: done"]
# The barrel knocked loose at about 8 m/s (the rider keeps his seat) rests,
# sleeps, and is set back once unseen for 5 s (its rest takes some 10 s:
# the run is long for that reason).
RUNS.append(("knock", "TourKnock", "TourKnock", [], 1320, {150: "knock_over", 1300: "knock_back"}))
EXPECTED["knock"] = ["Tour knock: the bike faces the barrel", "Collision: first contact of a vehicle with a compound",
                     "ScriptObject: 'Barrel' unseen since its bump; set back at its start", "Shutdown: done"]
# Lines a run must not print before another: the way back is answered No,
# so the kart stays until the pause menu takes the rider back to the bike.
ABSENT_BEFORE = {"signs": [("Vehicle change: kind 1", "Pause menu: entry 14 chosen")]}
# The box's parts meet the sleeping crate from their side, then the crate,
# woken, meets them.
RUNS.append(("spill", "TourSpill", "TourSpill", [], 240, {150: "spill_parts"}))
EXPECTED["spill"] = ["Tour spill: a crate rests behind the box", "Collision: first contact of a vehicle with a mesh",
                     "Collision: first contact of a smasher part with a compound",
                     "Collision: first contact of a compound with a smasher part",
                     "Sample bank set: bank 25 let go by its last user", "Shutdown: done"]
# The knock leaves the rider on his bike.
ABSENT_BEFORE["knock"] = [("Rider: player 0 bails", "Shutdown: done")]

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def start(top, name, mission, pad, arguments, frames, shots):
    command = [ZORVEX, "--content=" + CONTENT, "--frames=%d" % frames, "--state-hash", "--log=debug",
               "--mission=" + mission, "--pad-script=" + os.path.join(HOST, pad + ".pad")] + arguments
    return tour_runs.start(command, top, name, shots)


def judge(name, frames, shots, process, files):
    log = tour_runs.finish(check, name, process, TIMEOUT_SECONDS)
    tour_runs.check_log(check, name, log, EXPECTED[name])
    for text, least in COUNTS.get(name, {}).items():
        seen = log.count(text)
        check(seen >= least, "%s: %r seen %d times (at least %d)" % (name, text, seen, least))
    for text, until in ABSENT_BEFORE.get(name, []):
        end = log.find(until)
        check(text not in log[:end if end >= 0 else len(log)], "%s: the log shows %r before %r" % (name, text, until))

    tour_runs.check_hashes(check, name, tour_runs.state_hashes(log), frames,
                           os.path.join(RECORDS, "tour_%s.hash" % name), REMAKE)
    tour_runs.check_frames(check, name, shots, files, os.path.join(GOLDEN, "tour_%s.tga"), REMAKE, SOURCE)


def check_rush_task_texts():
    """The rush task list shows each task's name and, under it, its medium
    description: every task of the demo level's objectives names one, and
    both have a text (a missing name shows the table's string 300)."""
    import xml.etree.ElementTree as tree
    texts = {}
    with open(os.path.join(CONTENT, "Strings", "text_en_US.txt"), encoding="utf-8", errors="replace") as f:
        for line in f:
            name, _, text = line.rstrip("\n").partition("\t")
            texts[name] = text
    root = tree.parse(os.path.join(CONTENT, "Levels", "Demo", "Objectives.xml")).getroot()
    for group in root.iter("DeportationObjectiveList"):
        for task in group.findall("DeportationObjective"):
            for key in ("ShortDescription", "MediumDescription"):
                name = task.get(key, "")
                check(name in texts and texts[name] != "",
                      "level %s: a %s task's %s %r has no text" % (group.get("LevelName"), task.get("Type"), key, name))


def main():
    check_rush_task_texts()
    top = tempfile.mkdtemp(prefix="zorvex-play-")
    try:
        runs = [run for run in RUNS if not ONLY or run[0] in ONLY]
        started = [(run, start(top, *run)) for run in runs]
        for (name, _, _, _, frames, shots), (process, files) in started:
            judge(name, frames, shots, process, files)
    finally:
        shutil.rmtree(top)
    for failure in failures:
        print("FAILED:", failure)
    print("play tours: %d runs checked; %d failures" % (len(ONLY) if ONLY else len(RUNS), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
