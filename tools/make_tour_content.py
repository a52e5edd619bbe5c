#!/usr/bin/python3
"""The tour's pad scripts and its kinds mission, written into Content/ by
make_level_content.py (called from its main):

  Host/TourStory.pad    from the boot: story mode, a new profile named on
                        the keyboard, its rider (which saves the profile),
                        the map, the first city's mission with its
                        objectives and tricks, the statistics and the
                        map's reveal (Story.pad after the boot pages)
  Host/TourResume.pad   from the boot again on the same user data: the saved
                        profile loaded, story mode to its map, then the
                        options' pages (the jukebox with a preview, the
                        controller and game options, the centre screen) and
                        the extras
  Host/TourKinds.pad    four pads on the kinds mission (--players=4
                        --mission=TourKinds): each kind ridden in split
                        screen, a trick and a crash
  Host/TourRush.pad     from the boot: the main menu's Vedar Odid run on
                        the first level, its task list and countdown, a
                        ride to a bail
  Host/TourParty.pad    from the boot with four pads: the multiplayer
                        pages to tag in four-way split screen
  Host/TourRace.pad     TourStory.pad, then the race its first city opens
                        on the map, against the AI riders
  Host/TourMovie.pad    from the boot: the main menu's extras, its movies
                        (the page opens on them) and a movie played, back
                        to the sub-screen and out to the main menu
  Host/TourReplay.pad   from the boot: the main menu's free ride on the
                        first country, a ride, a trick and a bail, then the
                        crash watched again with B, sped up, started over
                        and left with A
  Host/TourBonus.pad    the bonus games page (--frontend-state=
                        ID_BONUSGAMES_STATE): the long jump for one player,
                        the first country, the vehicle, and a few seconds of
                        the contest's first turn
  Host/TourVoviv.pad    the bonus games page (--frontend-state=
                        ID_BONUSGAMES_STATE): the Voviv bounce for one
                        player and the first country, which starts it with
                        Voviv himself as the vehicle; hops on A and B
  Levels/Demo/Scripts/TourKinds.luc   the kinds mission: the dirt bike, the
                        ATV, the trike and the mini car, one a player in
                        split screen
  Host/TourKinds2.pad   two pads on the second kinds mission (--players=2
                        --mission=TourKinds2): the kart over the low ramp
                        and Voviv in his truck
  Levels/Demo/Scripts/TourKinds2.luc   the second kinds mission: the kart
                        and Voviv's truck in split screen
  Host/TourHudPages.pad the HUD ride (--mission=DemoHud --progress), then
                        the briefing panel on BACK and the pause menu's
                        options, trick list, statistics and objectives
  Host/RiderBios.pad    from the main menu (--frontend-state=
                        ID_MAINMENU_STATE): a story profile named "Moonshot"
                        on the name keyboard (its rider chosen, which
                        unlocks everything), back to the main menu, the
                        extras' rider bios, the first rider and the next
  Host/TourProfiles.pad from the main menu (--frontend-state=
                        ID_MAINMENU_STATE): a story profile named "M" (its
                        rider and auto-save, which save it), back to the
                        map's trick editor (the other bike, the poses, an
                        edit dropped and one left on X), back to the
                        main menu and story again: the next, empty slot
                        named "M" too (the name taken: its notice), back to
                        the slot, its deletion answered No, then Yes
  Host/TourMpPrefs.pad  from the main menu with two pads: the party's
                        pages to the multiplayer preferences, the time
                        limit turned, the defaults taken, turned again
  Host/TourRestart.pad  the demo race (--mission=DemoRace --progress): once
                        it goes, the pause menu's restart, answered Yes
  Levels/Demo/Scripts/TourKinds3.luc, Host/TourKinds3.pad   the third kinds
                        mission and its pads (make_kinds_content.py); every
                        kinds mission sets up each kind's engine and loads
                        its riders' clips
  Host/StoryRace.pad    from the main menu (--frontend-state=
                        ID_MAINMENU_STATE): the story's first city, then
                        its race ridden to the finish (three laps), the
                        result window, the statistics and the map that
                        opens the next country, then the city entered again
  Levels/Demo/Scripts/Bindings.luc   the bindings test's mission
                        (--mission=Bindings): every registered script
                        function wrapped to count its calls, the ride set
                        up, then the object levels/Demo/Bindings calls them
"""
import make_kinds_content
import make_map_content

LEVEL = "Levels/Demo"

# The boot pages to the main menu from the start (as the first ride waits
# through them); the main menu takes its first press 13.5 s after the start.
BOOT_STEPS = [(11.0, "press START"), (11.1, "release START"), (12.5, "press START"), (12.6, "release START"),
              (13.5, "press START"), (13.6, "release START")]
MENU_AFTER_BOOT = 13.5
# With a saved profile the load holds the doors shut longer.
MENU_AFTER_SAVED_BOOT = 16.5


def pad_steps(text):
    """(time, port, rest) of a pad text, without its comments and inserts."""
    steps = []
    for line in text.splitlines():
        parts = line.split()
        if not parts or parts[0].startswith("#") or parts[2] == "insert":
            continue
        steps.append((float(parts[0]), int(parts[1]), " ".join(parts[2:])))
    return steps


def pad_text(title, ports, steps):
    lines = ["# " + title] + ["0 %d insert" % port for port in ports]
    for at, port, step in sorted(steps, key=lambda s: (s[0], s[1])):
        lines.append("%.2f %d %s" % (at, port, step))
    return "\n".join(lines) + "\n"


def presses(start, port, buttons, gap=0.5):
    """One press and release per button, gap seconds apart from start."""
    steps = []
    for i, button in enumerate(buttons):
        if button is None:
            continue
        steps += [(start + i * gap, port, "press " + button), (start + i * gap + 0.1, port, "release " + button)]
    return steps


def tour_story_pad():
    steps = [(at, 0, step) for at, step in BOOT_STEPS]
    steps += [(at + MENU_AFTER_BOOT, port, step) for at, port, step in pad_steps(make_map_content.STORY_PAD)]
    return pad_text("The tour's story (--frames=3700 --pad-script=Content/Host/TourStory.pad).", [0], steps)


# From the boot on the user data the story left: the load finds the saved
# profile; story mode, its slot (a rider, so the map), back twice to the
# main menu; the options: the jukebox with a preview, the controller
# options, the game options, the centre screen (whose back is the game
# options); back to the main menu; then the extras' walk to its movie.
# The saved progress moved the story on, so the map plays its reveal: the
# first B only ends it, and everything after waits REVEAL_WAIT longer.
REVEAL_WAIT = 4.0
RESUME_MENU_STEPS = [(1.0, ["A"]), (3.0, ["A"]), (6.5, ["B"]), (6.5 + REVEAL_WAIT, ["B"])] + [
    (at + REVEAL_WAIT, buttons) for at, buttons in [
        (8.5, ["B"]),
        (11.0, ["UP", "A"]), (13.5, ["A"]), (15.5, ["Y"]), (17.5, ["B"]),
        (19.5, ["DOWN", "DOWN", "A"]), (22.5, ["B"]),
        (24.5, ["DOWN", "DOWN", "DOWN", "A"]), (27.5, ["B"]),
        (29.5, ["UP", "A"]), (32.0, ["B"]), (34.0, ["B"]), (36.0, ["B"]),
    ]
]
# The extras' pad up to its movie and the press after it.
EXTRAS_UNTIL = 27.0
RESUME_EXTRAS_AT = 35.0 + REVEAL_WAIT


def tour_resume_pad(extras_pad):
    steps = [(at, 0, step) for at, step in BOOT_STEPS]
    for at, buttons in RESUME_MENU_STEPS:
        steps += presses(at + MENU_AFTER_SAVED_BOOT, 0, buttons)
    for at, port, step in pad_steps(extras_pad):
        if at <= EXTRAS_UNTIL:
            steps.append((at + RESUME_EXTRAS_AT + MENU_AFTER_SAVED_BOOT, port, step))
    return pad_text("The tour's second start (--frames=3840 --pad-script=Content/Host/TourResume.pad), on the "
                    "user data TourStory.pad left: the\n# saved progress moved the story on, so the map plays its "
                    "reveal, which holds\n# the first B; the second leaves it.", [0], steps)


# The kinds mission (--players=4 --mission=TourKinds): four viewports; the
# dirt bike (the setup's vehicle), the ATV, the trike and the mini car,
# each on its own pad beside the start.
KINDS_SCRIPT = """\
-- The tour's kinds: a player on each kind of vehicle in split screen.
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
LoadAllSmashers(false)
CreateMPViewports()
%s
CreateDevFreerideVehicle()
Anim.LoadDefaultDirtBikeAnims()
AddRider(0, "Riders/DemoRider")
CreateATV("QX_ATV_1", 1)
CreateTrike("QX_Trike_1", 1)
CreateCar("Mini_Car", 1)
for i = 1, 3 do
  AddHud(i)
  SetViewportDriver(i, i)
  SetDriverControllerPort(i, i)
end
AddRider(1, "Riders/DemoRider")
AddRider(2, "Riders/DemoRider")
EndLoadingScreen()
SetDriverControllerPort(0, 0)
-- The bike at the start before the low ramp, the others beside it (the
-- trike clear of the level's test box at (5, 5), which hid it from its
-- camera).
local places = { { 0, 6 }, { -5, 6 }, { 7, 6 }, { -11, 6 } }
for i, place in ipairs(places) do
  MoveVehicle(i - 1, place[1], 0, place[2])
end
EnableCrash(true)
State.StartMission()
print("Tour kinds: 4 players started")
""" % make_kinds_content.engine_setup(["ATV", "Trike", "MiniCar"]).rstrip("\n")


# The bindings test (--mission=Bindings): every function the game registers
# (each global and each table field that is a function, less Lua's own) is
# wrapped to count its calls before any is called; the ride is set up through
# the wrappers, then the object levels/Demo/Bindings calls the rest and
# reports the count.
BINDINGS_SCRIPT = """\
-- The bindings test: every registered function counted as it is called.
local lua = {}
for _, name in ipairs({"assert", "collectgarbage", "dofile", "error", "gcinfo", "getfenv", "getmetatable",
    "ipairs", "load", "loadfile", "loadstring", "newproxy", "next", "pairs", "pcall", "print", "rawequal",
    "rawget", "rawset", "require", "select", "setfenv", "setmetatable", "tonumber", "tostring", "type",
    "unpack", "xpcall", "coroutine", "string", "math", "os", "io", "_G", "_LOADED"}) do
  lua[name] = true
end
local calls = {}
local names = {}
local function Wrap(holder, key, name)
  local f = holder[key]
  names[#names + 1] = name
  calls[name] = 0
  holder[key] = function(...)
    calls[name] = calls[name] + 1
    return f(...)
  end
end
local globals = {}
for key, value in pairs(_G) do
  if not lua[key] then globals[#globals + 1] = key end
end
for _, key in ipairs(globals) do
  local value = rawget(_G, key)
  if type(value) == "function" then
    Wrap(_G, key, key)
  elseif type(value) == "table" then
    local fields = {}
    for field, f in pairs(value) do
      if type(f) == "function" then fields[#fields + 1] = field end
    end
    for _, field in ipairs(fields) do Wrap(value, field, key .. "." .. field) end
  end
end
-- The count: how many names were called, of how many, and those never called.
function BindingsCount()
  local called, missing = 0, {}
  for _, name in ipairs(names) do
    if calls[name] > 0 then called = called + 1 else missing[#missing + 1] = name end
  end
  return called, #names, missing
end
print("Bindings: " .. #names .. " registered functions wrapped")
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
LoadAllSmashers(false)
CreateViewports(1)
CreateDevFreerideVehicle()
Anim.LoadDefaultDirtBikeAnims()
AddRider(0, "Riders/DemoRider")
EndLoadingScreen()
Replay.Initialise()
Replay.Record()
State.StartMission()
PlantModel = Object.LoadModel("Objects/Demo/plant.rom")
Object.CreateScriptedObject("levels/Demo/Bindings", 0, 0, 20)
print("Bindings: the ride is set up")
"""


# The profile name that unlocks everything, typed on the keyboard from its
# first key (capitals, then lower case after RTRIGGER) and ended on Done.
MOONSHOT_KEYS = ["DOWN", "DOWN", "RIGHT", "RIGHT", "A",  # M
                 "RTRIGGER", "RIGHT", "RIGHT", "A", "A",  # o o
                 "LEFT", "A",  # n
                 "RIGHT", "RIGHT", "RIGHT", "RIGHT", "RIGHT", "A",  # s
                 "UP", "LEFT", "A",  # h
                 "DOWN", "LEFT", "LEFT", "LEFT", "A",  # o
                 "RIGHT", "RIGHT", "RIGHT", "RIGHT", "RIGHT", "A",  # t
                 "DOWN", "DOWN", "A"]  # Done
# Story (no save yet: the box's Yes makes one), the name, the rider and
# auto-save's Yes; then B twice from the map to the main menu, Down four
# times to the extras, which open on the movies: Down to the rider bios,
# A, and Right to the next rider.
RIDER_BIOS_STEPS = [(1.0, ["A"]), (3.0, ["A"])] + [(5.0 + 0.3 * i, [key]) for i, key in enumerate(MOONSHOT_KEYS)] + [
    (18.0, ["A"]), (20.0, ["A"]), (22.0, ["A"]), (26.0, ["B"]), (28.5, ["B"]),
    (32.0, ["DOWN", "DOWN", "DOWN", "DOWN"]), (35.0, ["A"]), (39.0, ["DOWN"]), (40.0, ["A"]), (46.0, ["RIGHT"])]


def rider_bios_pad():
    steps = []
    for at, buttons in RIDER_BIOS_STEPS:
        steps += presses(at, 0, buttons, gap=0.4)
    return pad_text("The rider bios unlocked by the profile name Moonshot (--frames=2950 "
                    "--frontend-state=ID_MAINMENU_STATE\n# --pad-script=Content/Host/RiderBios.pad).", [0], steps)


# The profile page: a profile "M" made as the rider bios make theirs (the
# name: M, then Done), back to the main menu and into story again. Left to
# the empty slot after it, the same name typed (the notice that it is
# taken, closed with A), B back to the slots, Right to the profile, Y's
# deletion answered No (the box opens on No), then Y again, Down to Yes.
M_KEYS = ["DOWN", "DOWN", "RIGHT", "RIGHT", "A",  # M
          "DOWN", "DOWN", "RIGHT", "A"]  # Done
# The second name: the key modes stepped back and on (LTRIGGER, RTRIGGER),
# a space typed (X) over the prompt and taken back (Y), Done on no name
# (refused), M typed, taken back on the Delete key, typed again, and Done.
SECOND_NAME_KEYS = ["LTRIGGER", "RTRIGGER", "X", "Y", "DOWN", "DOWN", "DOWN", "DOWN", "RIGHT", "A",  # Done
                    "UP", "UP", "LEFT", "LEFT", "LEFT", "A",  # M
                    "DOWN", "DOWN", "A",  # Delete
                    "UP", "UP", "RIGHT", "A",  # M
                    "DOWN", "DOWN", "RIGHT", "A"]  # Done
SECOND_NAME_TIME = 6.0
# On the map between, its trick editor: the other bike's lists (Right), Up
# from the first row to the last (the poses), a pose slot edited, Up to the
# last candidate, B (the edit dropped), the slot edited again and X, which
# leaves for the map with the swaps kept unsaved.
TRICK_EDITOR_KEYS = [(26.0, ["DOWN"]), (26.5, ["X"]), (30.5, ["RIGHT"]), (31.5, ["UP"]), (32.5, ["X"]),
                     (33.5, ["UP"]), (34.5, ["B"]), (35.5, ["X"]), (36.5, ["X"])]
TRICK_EDITOR_TIME = 12.0
PROFILES_STEPS = [(1.0, ["A"]), (3.0, ["A"])] + [(5.0 + 0.3 * i, [key]) for i, key in enumerate(M_KEYS)] + [
    (18.0, ["A"]), (20.0, ["A"]), (22.0, ["A"])] + TRICK_EDITOR_KEYS + [
    (at + TRICK_EDITOR_TIME, keys) for at, keys in [
        (26.0, ["B"]), (28.5, ["B"]), (31.0, ["A"]), (33.0, ["LEFT"]), (34.0, ["A"])] + [
        (36.0 + 0.3 * i, [key]) for i, key in enumerate(SECOND_NAME_KEYS)] + [
        (at + SECOND_NAME_TIME, keys) for at, keys in [
            (40.0, ["A"]), (41.5, ["B"]), (43.0, ["RIGHT"]), (44.0, ["Y"]), (45.5, ["A"]),
            (47.0, ["Y"]), (48.0, ["DOWN"]), (49.0, ["A"])]]]


def profiles_pad():
    steps = []
    for at, buttons in PROFILES_STEPS:
        steps += presses(at, 0, buttons, gap=0.4)
    return pad_text("A profile made, its name typed again for a new one, then deleted (--frames=4170 "
                    "--frontend-state=ID_MAINMENU_STATE\n# --pad-script=Content/Host/TourProfiles.pad).", [0], steps)


def main(write, checked_lua):
    import make_content
    write(LEVEL + "/Scripts/Bindings.luc", checked_lua(BINDINGS_SCRIPT, "Bindings.luc"))
    extras_pad = make_content.EXTRAS_PAD
    write(LEVEL + "/Scripts/TourKinds.luc", checked_lua(KINDS_SCRIPT, "TourKinds.luc"))
    write("Host/TourStory.pad", tour_story_pad().encode("ascii"))
    write("Host/TourResume.pad", tour_resume_pad(extras_pad).encode("ascii"))
    write("Host/TourKinds.pad", tour_kinds_pad().encode("ascii"))
    write(LEVEL + "/Scripts/TourKinds2.luc", checked_lua(KINDS2_SCRIPT, "TourKinds2.luc"))
    write("Host/TourKinds2.pad", tour_kinds2_pad().encode("ascii"))
    write("Host/TourRush.pad", tour_rush_pad().encode("ascii"))
    write("Host/TourParty.pad", tour_party_pad().encode("ascii"))
    write("Host/TourRace.pad", tour_race_pad().encode("ascii"))
    write("Host/TourMovie.pad", tour_movie_pad().encode("ascii"))
    write("Host/TourReplay.pad", tour_replay_pad().encode("ascii"))
    write("Host/TourBonus.pad", tour_bonus_pad().encode("ascii"))
    write("Host/TourVoviv.pad", tour_voviv_pad().encode("ascii"))
    import make_level_content
    write("Host/TourHudPages.pad", tour_hud_pages_pad(make_level_content.HUD_RIDE_PAD).encode("ascii"))
    write("Host/TourRestart.pad", tour_restart_pad().encode("ascii"))
    write("Host/RiderBios.pad", rider_bios_pad().encode("ascii"))
    write("Host/TourProfiles.pad", profiles_pad().encode("ascii"))
    write("Host/TourMpPrefs.pad", mp_prefs_pad().encode("ascii"))
    write("Host/StoryRace.pad", story_race_pad().encode("ascii"))
    import make_kinds_content
    make_kinds_content.main(write, checked_lua, pad_text)
    import make_view_content
    make_view_content.main(write, checked_lua, pad_text)
    # ---- The page walks ----
    write("Host/PageQuickLoad.pad", quick_load_pad().encode("ascii"))
    write("Host/PageCountryLocked.pad", country_locked_pad().encode("ascii"))
    write("Host/PageBonusRows.pad", bonus_rows_pad().encode("ascii"))
    write("Host/PageStatsTabs.pad", stats_tabs_pad().encode("ascii"))
    write("Host/PageRaceLaps.pad", race_laps_pad().encode("ascii"))

# The kinds ride, in seconds from the first frame: pad 0's bike over the
# low ramp with a trick (X, the stick up) and a bail on the flat (black);
# pads 1 to 3 ride ahead and turn.
TOUR_KINDS_STEPS = [
    (0.5, 0, "press A"),
    (0.5, 1, "press A"),
    (0.5, 2, "press A"),
    (0.5, 3, "press A"),
    (2.0, 1, "stick LX -16000"),
    (2.0, 2, "stick LX 16000"),
    (2.5, 0, "press X"),
    (2.5, 0, "stick LY 24000"),
    (3.1, 0, "release X"),
    (3.1, 0, "stick LY 0"),
    (3.0, 1, "stick LX 0"),
    (3.0, 2, "stick LX 0"),
    (4.4, 0, "press BLACK"),
    (4.6, 0, "release BLACK"),
    (5.0, 1, "release A"),
    (5.0, 2, "release A"),
    (5.0, 3, "release A"),
    (7.0, 0, "release A"),
    (7.5, 0, "press A"),
    (7.7, 0, "release A"),
    (8.2, 0, "press A"),
    (8.6, 0, "release A"),
    (9.0, 0, "press A"),
    (7.0, 3, "press A"),
    (8.0, 3, "stick LX -20000"),
    (9.5, 3, "stick LX 0"),
]


def tour_kinds_pad():
    return pad_text("The tour's kinds (--players=4 --mission=TourKinds --frames=600 "
                    "--pad-script=Content/Host/TourKinds.pad).", [0, 1, 2, 3], TOUR_KINDS_STEPS)


# The second kinds mission (--players=2 --mission=TourKinds2): two
# viewports; the kart on pad 0 before the low ramp, Voviv driving his truck
# on pad 1 on the flat left of it. The kart takes slot 0 by name (the setup holds it for
# the first local player), the truck the next free one.
KINDS2_SCRIPT = """\
-- The tour's second kinds: the kart and Voviv's truck in split screen.
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
LoadAllSmashers(false)
CreateMPViewports()
%s
AssignKart("QX_Kart_1", 1)
CreateCar("Voviv_Truck", 1)
for i = 0, 1 do
  AddHud(i)
  SetViewportDriver(i, i)
  SetDriverControllerPort(i, i)
end
AddRider(0, "Riders/DemoRider")
AddRider(1, "Voviv")
EndLoadingScreen()
MoveVehicle(0, 0, 0, 6)
MoveVehicle(1, -12, 0, 6)
EnableCrash(true)
State.StartMission()
print("Tour kinds 2: the kart and Voviv's truck started")
""" % make_kinds_content.engine_setup(["Kart", "Truck"]).rstrip("\n")

# Both pads hold the throttle from the start (the race's countdown holds the
# vehicles until its go); the kart turns right after the ramp, the truck
# steers left and right. The kart's nitro (the right trigger) runs its tank
# empty, which lets in the super nitro (WHITE): the speed-blur overlay.
TOUR_KINDS2_STEPS = [
    (0.5, 0, "press A"),
    (0.5, 1, "press A"),
    (5.0, 0, "press RTRIGGER"),
    (8.0, 0, "release RTRIGGER"),
    (8.2, 0, "press WHITE"),
    (8.4, 0, "release WHITE"),
    (6.5, 0, "stick LX 14000"),
    (7.5, 0, "stick LX 0"),
    (6.0, 1, "stick LX -20000"),
    (7.0, 1, "stick LX 20000"),
    (8.0, 1, "stick LX 0"),
]


def tour_kinds2_pad():
    return pad_text("The tour's second kinds (--players=2 --mission=TourKinds2 --frames=600 "
                    "--pad-script=Content/Host/TourKinds2.pad).", [0, 1], TOUR_KINDS2_STEPS)


# The Vedar Odid run from the boot, in seconds after the main menu's first
# press: its entry (the second), the map's first level opened and accepted,
# the rider and the bike under the cursors; the task list closed, then the
# throttle held over the low ramp until the bike comes down.
RUSH_MENU_STEPS = [(1.0, ["DOWN"]), (2.0, ["A"]), (4.5, ["A"]), (7.5, ["A"]), (10.5, ["A"]), (13.5, ["A"]),
                   (16.5, ["A"]), (19.5, ["A"])]
RUSH_THROTTLE = (20.5, 24.5)


def tour_rush_pad():
    steps = [(at, 0, step) for at, step in BOOT_STEPS]
    for at, buttons in RUSH_MENU_STEPS:
        steps += presses(at + MENU_AFTER_BOOT, 0, buttons)
    steps += [(RUSH_THROTTLE[0] + MENU_AFTER_BOOT, 0, "press A"), (RUSH_THROTTLE[1] + MENU_AFTER_BOOT, 0, "release A")]
    return pad_text("The tour's Vedar Odid run (--frames=2400 --pad-script=Content/Host/TourRush.pad).", [0], steps)


# The party game from the boot with four pads: the main menu's multiplayer
# (down three times); each pad joins with A and pad 0 cuts the countdown;
# each picks the rider under its cursor; the game kind tag (down once), the
# first level, the bike under each cursor, the preferences as they stand,
# the autosave offer answered; then every rider holds the throttle, pads 1
# to 3 steering apart. Seconds after the main menu's first press.
PARTY_PORTS = [0, 1, 2, 3]
PARTY_MENU_STEPS = [(1.0, 0, ["DOWN", "DOWN", "DOWN", None, "A"]),
                    (5.0, 0, ["A"]), (5.5, 1, ["A"]), (6.0, 2, ["A"]), (6.5, 3, ["A"]),
                    (7.0, 0, ["A", "A", "A", "A"]),
                    (17.0, 0, ["A"]), (17.5, 1, ["A"]), (18.0, 2, ["A"]), (18.5, 3, ["A"]),
                    (26.5, 0, ["DOWN", None, "A"]), (30.5, 0, ["RIGHT", None, "A"]),
                    (36.5, 0, ["A"]), (37.0, 1, ["A"]), (37.5, 2, ["A"]), (38.0, 3, ["A"]),
                    (40.5, 0, ["A", None, None, None, "A", None, None, "A", None, None, "A", None, None, "A"])]
PARTY_RIDE_AT = 49.0
PARTY_STEERING = {1: -16000, 2: 16000, 3: -32000}


# The multiplayer preferences from their menu: from the press-start page
# (--frontend-state=ID_PRESSSTART_STATE, which watches the pads as the boot
# does: the main menu counts both), two pads through the party's pages (its steps for pads 0 and 1) to the preferences, where the time
# limit is turned up twice and down once, the defaults row set to Yes and
# taken (the options back to their defaults), then Up to the time limit,
# turned up once, and A.
MP_PREFS_MENU_AT = MENU_AFTER_BOOT - 10.0
# On the way: pad 1 joins, leaves with B and joins again; the game kinds
# wrap Up from the first to the last and back Down; the level page's B goes
# back to the game kinds (tag again); the preferences' B goes back to the
# bikes (both A again).
MP_PREFS_BACK = 6.0
MP_PREFS_STEPS = [(at + MP_PREFS_MENU_AT, port, buttons) for at, port, buttons in PARTY_MENU_STEPS[:4] if port < 2] + [
    (at + MP_PREFS_MENU_AT, port, buttons) for at, port, buttons in [
        (5.8, 1, ["B"]), (6.3, 1, ["A"]), (7.0, 0, ["A", "A", "A", "A"]), (17.0, 0, ["A"]), (17.5, 1, ["A"]),
        (24.5, 0, ["UP", "DOWN"]), (26.5, 0, ["DOWN", None, "A"]), (30.5, 0, ["B"]), (33.5, 0, ["DOWN", None, "A"]),
        (36.5 + MP_PREFS_BACK, 0, ["RIGHT", None, "A"]), (42.5 + MP_PREFS_BACK, 0, ["A"]),
        (43.0 + MP_PREFS_BACK, 1, ["A"]), (46.5 + MP_PREFS_BACK, 0, ["B"]),
        (50.5 + MP_PREFS_BACK, 0, ["A"]), (51.0 + MP_PREFS_BACK, 1, ["A"])] + [
        (at + 2 * MP_PREFS_BACK + 10.0, 0, buttons) for at, buttons in [
            (40.5, ["RIGHT", "RIGHT", "LEFT", "DOWN", "DOWN", "RIGHT"]), (44.0, ["A"]),
            (45.0, ["UP", "UP", "RIGHT"]), (47.0, ["A"])]]]


def mp_prefs_pad():
    # The boot's presses from its press-start page on (the save offer's too).
    steps = [(at - 10.0, 0, step) for at, step in BOOT_STEPS]
    for at, port, buttons in MP_PREFS_STEPS:
        steps += presses(at, port, buttons)
    return pad_text("The multiplayer preferences changed (--frames=4470 --frontend-state=ID_PRESSSTART_STATE\n"
                    "# --pad-script=Content/Host/TourMpPrefs.pad).", [0, 1], steps)


def tour_party_pad():
    steps = [(at, 0, step) for at, step in BOOT_STEPS]
    for at, port, buttons in PARTY_MENU_STEPS:
        steps += presses(at + MENU_AFTER_BOOT, port, buttons)
    ride = PARTY_RIDE_AT + MENU_AFTER_BOOT
    for port in PARTY_PORTS:
        steps.append((ride, port, "press A"))
        if port in PARTY_STEERING:
            steps += [(ride + 1.5, port, "stick LX %d" % PARTY_STEERING[port]), (ride + 2.5, port, "stick LX 0")]
    return pad_text("The tour's party game (--frames=4200 --pad-script=Content/Host/TourParty.pad).", PARTY_PORTS,
                    steps)


# The story's race: the story's pad to the map after the first city (whose
# end opens the race), then the race's entry to the right opened and
# accepted, the bike under the cursor, and the throttle held from the grid.
RACE_STEPS = [(72.5, ["RIGHT"]), (74.5, ["A"]), (76.5, ["A"]), (79.5, ["A"])]
RACE_THROTTLE = 82.0


def tour_race_pad():
    steps = pad_steps(tour_story_pad())
    for at, buttons in RACE_STEPS:
        steps += presses(at, 0, buttons)
    steps.append((RACE_THROTTLE, 0, "press A"))
    return pad_text("The tour's race (--frames=5400 --pad-script=Content/Host/TourRace.pad): the story's first "
                    "city, then its race.", [0], steps)


# A movie from the extras, from the main menu in seconds: up twice to the
# extras; the page opens on its movies, so A enters them and A plays the
# first; after it B is swallowed, B leaves the sub-screen, B the page.
TOUR_MOVIE_STEPS = [(1.0, ["UP", "UP", "A"]), (5.0, ["A"]), (7.5, ["A"]), (13.0, ["B"]), (14.0, ["B"]), (17.0, ["B"])]


def tour_movie_pad():
    steps = [(at, 0, step) for at, step in BOOT_STEPS]
    for at, buttons in TOUR_MOVIE_STEPS:
        steps += presses(at + MENU_AFTER_BOOT, 0, buttons)
    return pad_text("The tour's extras movie (--frames=1950 --pad-script=Content/Host/TourMovie.pad).", [0], steps)


# The replay of a free ride from the boot, in seconds after the main menu's
# first press: the main menu's free ride (down twice), the rider, the first
# country and the bike under the cursors; the level's first frame comes
# 21.25 s after the start.
REPLAY_MENU_STEPS = [(1.0, ["DOWN", "DOWN"]), (2.5, ["A"]), (4.0, ["A"]), (5.5, ["A"]), (7.0, ["A"])]
REPLAY_RIDE_AT = 21.25
# The ride in seconds from the level's first frame: the throttle, a trick
# over the low ramp, a bail (black); once the rider is down a second, B
# plays the crash back; the right trigger speeds it up; B again starts it
# over; A leaves it for live play (the respot) and the bike rides on.
TOUR_REPLAY_STEPS = [
    (0.5, "press A"), (2.5, "press X"), (2.5, "stick LY 24000"), (3.1, "release X"), (3.1, "stick LY 0"),
    (4.4, "press BLACK"), (4.6, "release BLACK"), (6.0, "release A"), (6.5, "press B"), (6.6, "release B"),
    (8.0, "press RTRIGGER"), (10.0, "release RTRIGGER"), (11.0, "press B"), (11.1, "release B"),
    (14.0, "press A"), (14.1, "release A"), (15.5, "press A"),
]


def tour_replay_pad():
    steps = [(at, 0, step) for at, step in BOOT_STEPS]
    for at, buttons in REPLAY_MENU_STEPS:
        steps += presses(at + MENU_AFTER_BOOT, 0, buttons)
    steps += [(at + REPLAY_RIDE_AT, 0, step) for at, step in TOUR_REPLAY_STEPS]
    return pad_text("The tour's replay (--frames=2280 --pad-script=Content/Host/TourReplay.pad): from the boot, "
                    "the main menu's free ride, a ride and its crash watched again.", [0], steps)


# A bonus game from its page, in seconds from the start: the page opens on
# the go-kart; down five times to the long jump, A, A on the player count
# box's first answer (one player), A on the first country (open without
# progress), A on the vehicle; then the throttle through the first turn.
TOUR_BONUS_STEPS = [(3.0, ["DOWN", "DOWN", "DOWN", "DOWN", "DOWN"]), (6.0, ["A"]), (8.0, ["A"]), (11.0, ["A"]),
                    (15.0, ["A"])]
TOUR_BONUS_RIDE_AT = 22.0


def tour_bonus_pad():
    steps = []
    for at, buttons in TOUR_BONUS_STEPS:
        steps += presses(at, 0, buttons)
    steps.append((TOUR_BONUS_RIDE_AT, 0, "press A"))
    return pad_text("The tour's bonus game (--frontend-state=ID_BONUSGAMES_STATE --frames=1800 "
                    "--pad-script=Content/Host/TourBonus.pad).", [0], steps)


# The Voviv bounce from the bonus games page, in seconds from the start: the
# page opens on the go-kart; down six times to the bounce, A, A on the player
# count box's first answer (one player), A on the first country, which starts
# the game (vehicle select has no Voviv). Then hops, A and B in turn, once
# the countdown has let him go.
TOUR_VOVIV_STEPS = [(3.0, ["DOWN"] * 6), (6.5, ["A"]), (8.5, ["A"]), (11.5, ["A"])]
TOUR_VOVIV_HOPS_AT = 16.0
TOUR_VOVIV_HOPS = ["A", "B", "A", "B", "A", "B"]


def tour_voviv_pad():
    steps = []
    for at, buttons in TOUR_VOVIV_STEPS:
        steps += presses(at, 0, buttons)
    steps += presses(TOUR_VOVIV_HOPS_AT, 0, TOUR_VOVIV_HOPS, gap=1.0)
    return pad_text("The tour's Voviv bounce (--frontend-state=ID_BONUSGAMES_STATE --frames=1380 "
                    "--pad-script=Content/Host/TourVoviv.pad).", [0], steps)


# The HUD's pages after the HUD ride (its trick, its crash into the long wall,
# its respot), in seconds from the start: BACK opens the briefing panel, A
# the first objective's brief, B back to the list, B closes it; START opens
# the pause menu on Resume (then Save, Objectives, Statistics, Trick list,
# Options, Quit; each page's B comes back to Resume): up twice to Options,
# A, down to the effects volume, right, B back; up three times to the trick
# list, A, down a row, B; down three times to the statistics, A, B (the
# cursor stays on it); up to the objectives, A opens the briefing panel,
# whose B closes it and the menu.
TOUR_HUD_PAGES_STEPS = [(14.0, ["BACK", "A", "B", "B"], 1.0),
                        (18.0, ["START", "UP", "UP", "A", "DOWN", "RIGHT", "B"], 0.6),
                        (22.4, ["UP", "UP", "UP", "A", "DOWN", "B"], 0.5),
                        (25.6, ["DOWN", "DOWN", "DOWN", "A", None, "B"], 0.5),
                        (28.8, ["UP", "A", None, None, "B"], 0.5)]


def tour_hud_pages_pad(hud_ride_pad):
    steps = pad_steps(hud_ride_pad)
    for at, buttons, gap in TOUR_HUD_PAGES_STEPS:
        steps += presses(at, 0, buttons, gap)
    return pad_text("The tour's HUD pages (--mission=DemoHud --progress --frames=1800 "
                    "--pad-script=Content/Host/TourHudPages.pad): the HUD ride, the briefing panel and the "
                    "pause menu's pages.", [0], steps)


# The race's restart, in seconds from the start: once the race goes, START
# opens the pause menu on Resume; up to Restart (the last entry with AI
# riders), A asks, up to Yes, A: the level starts again.
TOUR_RESTART_STEPS = [(8.0, ["START", None, "UP", None, "A", None, "UP", None, "A"])]


def tour_restart_pad():
    steps = []
    for at, buttons in TOUR_RESTART_STEPS:
        steps += presses(at, 0, buttons, 0.3)
    return pad_text("The tour's restart (--mission=DemoRace --progress --frames=900 "
                    "--pad-script=Content/Host/TourRestart.pad): the pause menu's restart, answered Yes.", [0],
                    steps)


# ---- The story's race to its finish ----

# Story.pad from the main menu, then the race entry and the bike as the
# tour's race picks them, in seconds from the main menu.
STORY_RACE_MENU_STEPS = [(at - MENU_AFTER_BOOT, buttons) for at, buttons in RACE_STEPS]
# The demo race pad's first two laps, moved so that its throttle meets this
# race's countdown (the pad's times are from its own mission's start).
STORY_RACE_SHIFT = 66.98
STORY_RACE_TWO_LAPS_END = 32.0
# The third lap, in the demo race pad's times: the profile's rider is a
# little quicker than the demo rider, so the second lap ends early and the
# third lap's throttle comes as the last turn is still held; a touch of left
# after the line keeps the bike on the ramp, the far turn comes sooner and
# ends sooner, and the near turn brings it through the line.
# The whole lap still finishes moved 0.15 s either way; a change to the demo
# race pad, the level or the bike's handling asks for these times again.
STORY_RACE_THIRD_LAP = [(31.55, "stick LX 0"), (31.55, "press A"), (32.1, "stick LX -16000"), (32.95, "stick LX 0"),
                        (33.35, "release A"), (33.45, "stick LX -32767"), (38.15, "stick LX 0"), (38.45, "press A"),
                        (39.35, "release A"), (40.45, "stick LX -32767"), (45.05, "stick LX 0")]
# After the finish (in the race pad's times): A closes the result window
# once it has been up three seconds; after the statistics, B opens the map,
# whose reveal of the next country B ends; left twice to the first city,
# its entry opened and accepted, the bike taken.
STORY_RACE_AFTER = [(49.0, ["A"]), (60.0, ["B"]), (64.0, ["B"]), (67.0, ["LEFT", "LEFT"], 1.0), (70.0, ["A"]),
                    (72.0, ["A"]), (75.0, ["A"])]


def story_race_pad():
    import make_level_content
    steps = pad_steps(make_map_content.STORY_PAD)
    for at, buttons in STORY_RACE_MENU_STEPS:
        steps += presses(at, 0, buttons)
    race = [(at, step) for at, _, step in pad_steps(make_level_content.DEMO_RACE_PAD) if at < STORY_RACE_TWO_LAPS_END]
    steps += [(at + STORY_RACE_SHIFT, 0, step) for at, step in race + STORY_RACE_THIRD_LAP]
    for entry in STORY_RACE_AFTER:
        at, buttons, gap = entry if len(entry) == 3 else entry + (0.5,)
        steps += presses(at + STORY_RACE_SHIFT, 0, buttons, gap)
    return pad_text("The story's race to its finish (--frames=8900 --frontend-state=ID_MAINMENU_STATE\n"
                    "# --pad-script=Content/Host/StoryRace.pad).", [0], steps)


# ---- The page walks ----

# The quick load's vehicle select, in seconds from the start: A once the
# bike has landed starts the quick-loaded mission.
QUICK_LOAD_STEPS = [(7.0, ["A"])]


def quick_load_pad():
    steps = []
    for at, buttons in QUICK_LOAD_STEPS:
        steps += presses(at, 0, buttons)
    return pad_text("The quick load's bike taken (--frames=1300 --frontend-state=ID_QUICKLOAD_STATE\n"
                    "# --pad-script=Content/Host/PageQuickLoad.pad): its mission starts.", [0], steps)


# Free ride from the main menu, in seconds: down twice and A, the first
# rider; on the countries right twice to the first locked one, whose A is
# refused, left to an open one and A; B once the bike has landed, then B on
# the countries and on the riders, each back a page to the main menu.
COUNTRY_LOCKED_STEPS = [(2.0, ["DOWN", "DOWN"]), (3.5, ["A"]), (5.0, ["A"]), (7.0, ["RIGHT", "RIGHT"]),
                        (8.5, ["A"]), (9.0, ["LEFT"]), (10.0, ["A"]), (15.0, ["B"]), (17.0, ["B"]), (19.0, ["B"])]


def country_locked_pad():
    steps = []
    for at, buttons in COUNTRY_LOCKED_STEPS:
        steps += presses(at, 0, buttons)
    return pad_text("A locked country refused, then back from the bikes to the main menu (--frames=1260\n"
                    "# --frontend-state=ID_MAINMENU_STATE --pad-script=Content/Host/PageCountryLocked.pad).", [0],
                    steps)


# The bonus games page, in seconds (it opens on the go-kart): Up to a row
# with no game, whose A starts nothing; down four to the ski jump, whose A
# asks the player count and B on the question starts nothing either; Down
# wraps to the first game, Up back to the last; B to the main menu.
BONUS_ROWS_STEPS = [(2.0, ["UP"]), (3.0, ["A"]), (4.0, ["DOWN", "DOWN", "DOWN", "DOWN"]), (6.5, ["A"]),
                    (8.0, ["B"]), (9.5, ["DOWN", "UP"]), (11.0, ["B"])]


def bonus_rows_pad():
    steps = []
    for at, buttons in BONUS_ROWS_STEPS:
        steps += presses(at, 0, buttons)
    return pad_text("The bonus games that start nothing (--frames=900 --frontend-state=ID_BONUSGAMES_STATE\n"
                    "# --pad-script=Content/Host/PageBonusRows.pad).", [0], steps)


# The level statistics turned right twice (the tricks, then the crashes'
# tab), then B to the map.
STATS_TABS_STEPS = [(2.0, ["RIGHT", None, "RIGHT"]), (4.0, ["B"])]


def stats_tabs_pad():
    steps = []
    for at, buttons in STATS_TABS_STEPS:
        steps += presses(at, 0, buttons, gap=0.3)
    return pad_text("The level statistics' tabs turned right (--progress --frames=360\n"
                    "# --frontend-state=ID_LEVELSTATS_STATE --pad-script=Content/Host/PageStatsTabs.pad).", [0], steps)


# A two-player race's preferences, from the press-start page on the user
# data the story left (its profile at the first city's second mission opens
# that city's race), in seconds after the main menu's first press: both pads
# join and take their riders; the first game kind (racing), the open race
# and the bikes under the cursors; on the preferences (a race opens on its
# laps) the laps turned down past 1 to the most and up past it to 1 again;
# Up to the time limit, which a race has not (Right changes nothing), Down
# and Right to 2 laps; A, the save offer answered, and the race.
RACE_LAPS_STEPS = [(1.0, 0, ["DOWN", "DOWN", "DOWN", None, "A"]), (5.0, 0, ["A"]), (5.5, 1, ["A"]),
                   (7.0, 0, ["A", "A", "A", "A"]), (17.0, 0, ["A"]), (17.5, 1, ["A"]), (26.5, 0, [None, None, "A"]),
                   (30.5, 0, [None, None, "A"]), (36.5, 0, ["A"]), (37.0, 1, ["A"]),
                   (40.5, 0, ["LEFT", "LEFT", "LEFT", "RIGHT", "UP", "RIGHT", "DOWN", "RIGHT"]), (46.0, 0, ["A"]),
                   (49.0, 0, ["A"]), (51.0, 0, ["A"])]


def race_laps_pad():
    steps = [(at - 10.0, 0, step) for at, step in BOOT_STEPS]
    for at, port, buttons in RACE_LAPS_STEPS:
        steps += presses(at + MENU_AFTER_SAVED_BOOT - 10.0, port, buttons)
    return pad_text("A race's laps on the multiplayer preferences, on the story's saved profile (--frames=4000\n"
                    "# --frontend-state=ID_PRESSSTART_STATE --pad-script=Content/Host/PageRaceLaps.pad).", [0, 1],
                    steps)
