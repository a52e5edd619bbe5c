#!/usr/bin/python3
"""The story's content for the map and mission pages (called by
make_content.py, make_level_content.py and make_gui_content.py):

  Settings/GameProgression.xml   seven levels in story order with their
                                 eleven missions (names as the text table
                                 names them after "MISSNAME_"), objective
                                 counts and transfer lists (LEVELS below)
  Levels/<level>/MissionScripts/<mission>.lua   one script a mission: the
                                 demo world with the mission's own
                                 objectives, so every open entry of the map
                                 can be played
                                 (the races: the demo race, AI riders
                                 and all), and <level>_DevilRush.lua, the
                                 level's Vedar Odid run against a countdown
                                 (Levels/Demo/World/DevilRush.ent)
  scripts/GymContest.lua, stuntlongjump.lua, stuntbubbabounce.lua,
  stuntcontest.lua               the bonus contests: a short contest on the
                                 demo world
  gui/...                        the map's burnt and Vedar Odid markers, the
                                 details pictures, the briefing pictures, the
                                 toybox passport, stamp and photos, the bonus
                                 pictures and the money tab
  Host/Story.pad                 a new profile's first mission from the map,
                                 the reveal after it, the statistics and back
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# (level name, [(mission name, transfers list, objectives required, total, deportation trigger, reload trigger)]).
# The first level keeps the demo's name: the free ride of the first country
# names its script, and the first ride rides it.
DEMO_TRANSFERS = "Settings\\Transfers\\DemoTransfers.xml"
LEVELS = [
    ("Demo", [("TRAINING_TRAINING", DEMO_TRANSFERS, 2, 3, "deportation_gate", "reload_gate")]),
    ("NewYork", [("NEWYORK_CITY", DEMO_TRANSFERS, 2, 3, "deportation_gate", "reload_gate"),
                 ("NEWYORK_RACE", "", 1, 1, "race_gate", "race_reload")]),
    ("Cancun", [("CANCUN_MISSION_CITY", DEMO_TRANSFERS, 2, 3, "deportation_gate", "reload_gate"),
                ("CANCUN_MISSION_RACE", "", 1, 1, "race_gate", "race_reload")]),
    ("Amsterdam", [("AMS_MISSION_CITY", DEMO_TRANSFERS, 3, 4, "deportation_gate", "reload_gate"),
                   ("AMS_MISSION_RACE", "", 1, 1, "race_gate", "race_reload")]),
    ("Rio", [("RIO_MISSION_CITY", DEMO_TRANSFERS, 3, 4, "deportation_gate", "reload_gate"),
             ("RIO_MISSION_RACE", "", 1, 1, "race_gate", "race_reload")]),
    ("Tokyo", [("TOKYO_MISSION_CITY", DEMO_TRANSFERS, 3, 5, "deportation_gate", "reload_gate")]),
    ("Arizona", [("CALIFORNIA_FINALRACE", "", 1, 1, "race_gate", "race_reload")]),
]
LEVEL_NAMES = [name for name, _ in LEVELS]
MISSIONS = [mission[0] for _, missions in LEVELS for mission in missions]


def progression_xml():
    lines = ['<Root FileVersion="1.0000000" NumberOfLevels="%d">' % len(LEVELS)]
    for n, (level, missions) in enumerate(LEVELS, 1):
        lines.append('  <Level%d NumberOfMissions="%d" Name="%s">' % (n, len(missions), level))
        lines.append("    <Missions>")
        for m, (name, transfers, required, total, trigger, reload) in enumerate(missions, 1):
            lines.append('      <Mission%d Name="%s" TransfersList="%s" DeportationObjectivesRequired="%d" '
                         'TotalNumDeportationObjectives="%d" DeportationTrigger="%s" ReloadDeportationTrigger="%s" />'
                         % (m, name, transfers, required, total, trigger, reload))
        lines.append("    </Missions>")
        lines.append("  </Level%d>" % n)
    lines.append("</Root>")
    return ("\n".join(lines) + "\n").encode("ascii")


# The English texts of the map pages (names of the compiled-in list only).
TEXTS = {
    "MISSNAME_TRAINING_TRAINING_DESC": "Learn the ropes on the training ground: a long jump and a big score.",
    "MISSNAME_NEWYORK_CITY_DESC": "Tear up the harbour city and show the locals what a bike can do.",
    "MISSNAME_NEWYORK_RACE_DESC": "Race the harbour city's streets against the local crew.",
    "MISSNAME_NEWYORK_STUNT_DESC": "A timed run through the harbour city: tricks, pickups and bails.",
    "MISSNAME_CANCUN_MISSION_CITY_DESC": "Sun, sand and broken bones in the beach town.",
    "MISSNAME_CANCUN_MISSION_RACE_DESC": "Along the beach and through the market, first to the end.",
    "MISSNAME_CANCUN_STUNT_DESC": "A timed run along the beach town's front.",
    "MISSNAME_AMS_MISSION_CITY_DESC": "Bridges, canals and narrow lanes: leave your mark on the canal city.",
    "MISSNAME_AMS_MISSION_RACE_DESC": "Over the bridges and round the canals, faster than the rest.",
    "MISSNAME_AMSTERDAM_STUNT_DESC": "A timed run over the canal city's bridges.",
    "MISSNAME_RIO_MISSION_CITY_DESC": "The carnival is on, and you are the show.",
    "MISSNAME_RIO_MISSION_RACE_DESC": "Through the carnival crowds to the finish.",
    "MISSNAME_RIO_STUNT_DESC": "A timed run through the carnival.",
    "MISSNAME_TOKYO_MISSION_CITY_DESC": "Neon, traffic and rooftops: the last city before the final race.",
    "MISSNAME_CALIFORNIA_FINALRACE_DESC": "The final race across the desert. Win it and the story is yours.",
    "MISSNAME_ARIZONA_STUNT_DESC": "A timed run across the desert.",
    "LEVEL_TRAINING": "Training",
    "LEVEL_NEWYORK": "Harbour City",
    "LEVEL_CANCUN": "Beach Town",
    "LEVEL_AMSTERDAM": "Canal City",
    "LEVEL_RIO": "Carnival City",
    "LEVEL_TOKYO": "Neon City",
    "GLOBAL_ASSAULT_TITLE": "World tour",
    "STOAT": "Tricks",
    "STATS": "Stats",
    "STATS_LEVELSTATS": "Level",
    "STATS_TRICKSTATS": "Tricks",
    "STATS_BADASSSTATS": "Hard man",
    "STATS_CRASHSTATS": "Crashes",
    "STATS_TRANSFERSTATS": "Transfers",
    "STATS_RACESTATS": "Race",
    "LEVELSTATS_DEPORTATIONTIME": "Objectives time",
    "LEVELSTATS_COMPLETIONTIME": "Completion time",
    "LEVELSTATS_OVERALLTIME": "Time in the level",
    "MISSIONSTATS_PERCENTCOMPLETE": "Complete",
    "LEVELSTATS_TITLE_TRAINING": "Training statistics",
    "LEVELSTATS_TITLE_NEWYORK_CITY": "Harbour city statistics",
    "LEVELSTATS_TITLE_NEWYORK_RACE": "Harbour city race statistics",
    "LEVELSTATS_TITLE_CANCUN_CITY": "Beach town statistics",
    "LEVELSTATS_TITLE_CANCUN_RACE": "Beach town race statistics",
    "LEVELSTATS_TITLE_AMSTERDAM_CITY": "Canal city statistics",
    "LEVELSTATS_TITLE_AMSTERDAM_RACE": "Canal city race statistics",
    "LEVELSTATS_TITLE_RIO_CITY": "Carnival city statistics",
    "LEVELSTATS_TITLE_RIO_RACE": "Carnival city race statistics",
    "LEVELSTATS_TITLE_TOKYO_CITY": "Neon city statistics",
    "LEVELSTATS_TITLE_FINAL_RACE": "Final race statistics",
    "TRICKSTATS_HIGHJUMP": "Highest jump",
    "TRICKSTATS_LONGJUMP": "Longest jump",
    "TRICKSTATS_AIRTIME": "Longest air time",
    "TRICKSTATS_WHEELIE": "Longest wheelie",
    "TRICKSTATS_STOPPIE": "Longest stoppie",
    "TRICKSTATS_SPIN": "Biggest spin",
    "TRICKSTATS_AIRTRICK": "Best air trick",
    "TRICKSTATS_GROUNDTRICK": "Best ground trick",
    "TRICKSTATS_COMBOSCORE": "Best combo",
    "TRICKSTATS_TRANSFERSFOUND": "Transfers found",
    "BADASSSTATS_PEDSHIT": "People hit",
    "BADASSSTATS_NUMCOLLISIONS": "Collisions",
    "BADASSSTATS_PEDTOSSDIST": "Longest toss",
    "BADASSSTATS_DAMAGECOSTS": "Damage bill",
    "CRASHSTATS_BLOODSKID": "Longest blood skid",
    "CRASHSTATS_GREATESTBLOODLOSS": "Greatest blood loss",
    "CRASHSTATS_TOTALBLOODLOSS": "Total blood loss",
    "CRASHSTATS_NUMCRASHES": "Crashes",
    "CRASHSTATS_NUMBAILS": "Bails",
    "CRASHSTATS_LONGBAIL": "Longest bail",
    "CRASHSTATS_HIGHBAIL": "Highest bail",
    "CRASHSTATS_NUMBONES": "Most bones in a crash",
    "CRASHSTATS_TOTALBONES": "Bones broken",
    "CRASHSTATS_BESTCRASH": "Best crash",
    "TRANSFERSTATS_DONE": "Found",
    "RACESTATS_BESTTIME": "Best time",
    "RACEPOS1": "Best",
    "RACEPOS2": "Second",
    "RACEPOS3": "Third",
    "DEVILRUSH_STATS_OBJECTIVES": "Objectives",
    "AFFIX_MINUTES": "min",
    "AFFIX_PERCENT": "%",
    "AFFIX_METRES": "m",
    "AFFIX_SECONDS": "s",
    "AFFIX_PINTS": "pints",
    "AFFIX_DOLLAR": "$",
    "TOYBOX_TITLE": "Toybox",
    "TOYBOX_PLAYMOVIESCROLL": "Finish every mission of the city to watch its movie.",
    "MISSSELECT_PLAYMOVIE": "Play movie",
    "BONUSGAME_TITLE": "Bonus games",
    "BONUSGAME_COST": "Cost",
    "BONUSGAME_NOOFPLAYERS": "How many players?",
    "BONUSGAME_GYM": "Gym contest", "BONUSGAME_GYM_DESC": "Two riders, one gym: the best tricks win.",
    "BONUSGAME_LONG": "Long jump", "BONUSGAME_LONG_DESC": "Off the ramp and as far as you can fly.",
    "BONUSGAME_BOUNCE": "Voviv bounce", "BONUSGAME_BOUNCE_DESC": "Bounce the big man as high as he goes.",
    "BONUSGAME_BIKESMASH": "Bike smash", "BONUSGAME_BIKESMASH_DESC": "Wreck the bike in style.",
    "BONUSGAME_TRIKE": "Trike ride", "BONUSGAME_TRIKE_DESC": "Three wheels and no sense.",
    "BONUSGAME_LAWNMOWER": "Lawn mower", "BONUSGAME_LAWNMOWER_DESC": "Keep off the grass. Or don't.",
    "BONUSGAME_DODGEM": "Dodgems", "BONUSGAME_DODGEM_DESC": "Bump the others out of the ring.",
    "BONUSGAME_BEACHBUGGY": "Beach buggy", "BONUSGAME_BEACHBUGGY_DESC": "Sand in every gear.",
    "BONUSGAME_GOLFKART": "Golf kart", "BONUSGAME_GOLFKART_DESC": "Eighteen holes, no brakes.",
    "BONUSGAME_MINICAR": "Mini car", "BONUSGAME_MINICAR_DESC": "Small car, big jumps.",
    "BONUSGAME_GOKART": "Go-kart", "BONUSGAME_GOKART_DESC": "Low, fast and loud: take the kart round the town.",
    "BONUSGAME_BUBBATRUCK": "Voviv's truck", "BONUSGAME_BUBBATRUCK_DESC": "The big man's truck, the big man's rules.",
    "BONUSGAME_ICECREAMVAN": "Ice-cream van", "BONUSGAME_ICECREAM_DESC": "Chimes on, brakes off.",
    "BONUSGAME_SKIJUMP": "Ski jump", "BONUSGAME_SKIJUMP_DESC": "Down the slope and into the sky.",
}

# The mission scripts: the free-ride mission of the demo world with the
# mission's own name on its objectives' list and in its log line.
MISSION_PRINT = 'print("Story mission: %s of level %s")\n'
# The demo mission's objectives, and the missions that have a list of their
# own in the same file (Training: a long jump and a score of 1000).
DEMO_OBJECTIVES = 'LoadDeportationObjectives("Levels/Demo/Objectives.xml", "Demo")'
OWN_OBJECTIVES = {"TRAINING_TRAINING": "Training"}
# Training and the first city ride alone: the driverless ATV and trike of
# the demo mission are local players (controller type 3), and the
# total-score objective wants a single one. Their deportation trigger is a
# level exit of an entity file of their own, which ends the mission once
# enough objectives are done. (A new profile starts on the first city: the
# story counts Training as done.)
DRIVERLESS_PAIR = """\
-- A driverless ATV and trike (controller type 3) beside the bike.
CreateATV("QX_ATV_1", 3)
MoveVehicle(1, -3, 1, 6)
CreateTrike("QX_Trike_1", 3)
MoveVehicle(2, 3, 1, 6)
"""
TRAINING_ENTITIES_FILE = "Levels/Demo/World/Training.ent"
TRAINING_END = """\
-- The deportation trigger: a level exit that ends the mission.
LoadMapEntities("%s")
InitialiseMapEntities()
""" % TRAINING_ENTITIES_FILE
ALONE = {"TRAINING_TRAINING", "NEWYORK_CITY"}


def training_entities():
    """The level exit named by Training's deportation trigger: no level to go
    to, so it ends the mission (payload: go-to word, level and slot + 1)."""
    return [["108", "deportation_gate", "u:0", "i:0", "i:0"]]
CONTEST_SCRIPTS = [("scripts/GymContest.lua", "gym contest"), ("scripts/stuntlongjump.lua", "long jump"),
                   ("scripts/stuntbubbabounce.lua", "Voviv bounce"), ("scripts/stuntcontest.lua", "stunt contest")]


# The story's races: the demo race (its AI riders on the grid and its
# finish, which ends the mission) with the rider and bike the pages chose.
RACES = {"NEWYORK_RACE", "CANCUN_MISSION_RACE", "AMS_MISSION_RACE", "RIO_MISSION_RACE", "CALIFORNIA_FINALRACE"}

# The Vedar Odid run of each level ("<level>_DevilRush.lua"): the demo
# mission ridden alone against a countdown, the level's objectives as its
# tasks and the run's score on the HUD; the countdown's end is a level exit
# that ends the mission, so the task list shows again.
RUSH_ENTITIES_FILE = "Levels/Demo/World/DevilRush.ent"
RUSH_SECONDS = 120
RUSH_PRINT = 'print("Vedar Odid: the %s run, %d s")\n'
# Its entities are named for the level's script, which loads them after the
# level's own and initialises them once with those (the start message is
# queued then).
RUSH_ENTITIES = 'DemoMoreEntities = "%s"\n' % RUSH_ENTITIES_FILE
# The HUD reads the flag as it is built, so it is set before the viewports.
RUSH_SCORE = "-- The run's score on the HUD.\nEnableRushScoreOnHud(true)\n"
RUSH_VIEWPORTS = "CreateViewports(1)\n"


def rush_entities():
    """The run's start relay, its shown countdown and the level exit it
    triggers (payload: go-to word, level and slot + 1)."""
    return [["10", "RushStart", "id:RushTimer", "u:0"],
            ["60", "RushTimer", "i:%d" % RUSH_SECONDS, "id:rush_end", "u:0", "u:1"],
            ["108", "rush_end", "u:0", "i:0", "i:0"]]


def rush_script(level, base_script):
    if DRIVERLESS_PAIR not in base_script:
        sys.exit("make_map_content: the demo mission's driverless pair is not where the Vedar Odid run expects it")
    if RUSH_VIEWPORTS not in base_script:
        sys.exit("make_map_content: the demo mission makes no viewport where the Vedar Odid run expects it")
    # Ridden alone.
    source = base_script.replace(DRIVERLESS_PAIR, "", 1)
    source = source.replace(RUSH_VIEWPORTS, RUSH_SCORE + RUSH_VIEWPORTS, 1)
    source = source.replace('LoadLevel("Demo")\n', RUSH_ENTITIES + 'LoadLevel("Demo")\n', 1)
    return RUSH_PRINT % (level, RUSH_SECONDS) + source


def write_mission_scripts(write, base_script, contest_script, checked_lua, race_script):
    for level, missions in LEVELS:
        name = level + "_DevilRush.lua"
        write("Levels/%s/MissionScripts/%s" % (level, name), checked_lua(rush_script(level, base_script), name))
        for mission in missions:
            name = mission[0] + ".lua"
            source = MISSION_PRINT % (mission[0], level) + (race_script if mission[0] in RACES else base_script)
            if mission[0] in OWN_OBJECTIVES:
                source = source.replace(DEMO_OBJECTIVES, DEMO_OBJECTIVES.replace('"Demo")', '"%s")' % OWN_OBJECTIVES[mission[0]]))
            if mission[0] not in RACES:
                # Ridden alone: a driverless player made after the bike
                # would switch the bike's replay recorder off.
                if DRIVERLESS_PAIR not in source:
                    sys.exit("make_map_content: the demo mission's driverless pair is not where the story expects it")
                source = source.replace(DRIVERLESS_PAIR, TRAINING_END if mission[0] in ALONE else "", 1)
            write("Levels/%s/MissionScripts/%s" % (level, name), checked_lua(source, name))
    for path, what in CONTEST_SCRIPTS:
        name = os.path.basename(path)
        source = contest_script(what)
        write(path, checked_lua(source, name))


def gui_files(Image, ImageDraw, bog, panel, CREAM, GOLD, DARK, RED, ORANGE):
    out = []

    def add(name, image):
        out.append((name + ".bog", bog(image)))

    def shape(size, draw_it):
        image = Image.new("RGBA", size, (0, 0, 0, 0))
        draw_it(ImageDraw.Draw(image), size)
        return image

    def marker(fill, mark):
        def draw_it(d, s):
            d.ellipse((6, 6, 57, 57), fill=fill, outline=CREAM, width=3)
            mark(d)
        return shape((64, 64), draw_it)

    ash = (90, 80, 70, 255)
    add("gui/city_burnt_icon", marker((40, 30, 26, 255), lambda d: (d.rectangle((20, 32, 28, 44), fill=ash),
                                                                   d.rectangle((30, 28, 38, 44), fill=ash),
                                                                   d.rectangle((40, 36, 46, 44), fill=ash))))
    add("gui/race_burnt_icon", marker((40, 26, 26, 255), lambda d: [d.rectangle((18 + 8 * (i % 4), 20 + 8 * (i // 4),
                                                                                25 + 8 * (i % 4), 27 + 8 * (i // 4)),
                                                                               fill=ash if (i + i // 4) % 2 else DARK)
                                                                   for i in range(12)]))
    add("gui/devilrush_icon", marker((120, 10, 10, 255), lambda d: d.polygon([(32, 14), (48, 46), (16, 46)],
                                                                             fill=GOLD)))

    def picture(colour, mark, size=(128, 96)):
        def draw_it(d, s):
            d.rectangle((0, 0, s[0] - 1, s[1] - 1), fill=colour, outline=CREAM, width=4)
            d.ellipse((s[0] // 2 - 24, s[1] // 2 - 24, s[0] // 2 + 24, s[1] // 2 + 24), outline=CREAM, width=3)
            d.text((s[0] // 2 - 3 * len(mark), s[1] // 2 - 5), mark, fill=CREAM)
        return shape(size, draw_it)

    tones = [(60, 70, 40, 255), (40, 60, 90, 255), (90, 60, 30, 255), (30, 80, 80, 255), (90, 30, 60, 255),
             (60, 30, 90, 255), (110, 80, 30, 255)]
    details = ["training", "new_york_city", "new_york_race", "cancun_city", "cancun_race", "amsterdam_city",
               "amsterdam_race", "rio_city", "rio_race", "tokyo_city", "tokyo_race"]
    for n, name in enumerate(details):
        add("gui/ga_" + name, picture(tones[n % len(tones)], str(n + 1)))
    for n, name in enumerate(["newyork", "cancun", "amsterdam", "rio", "arizona"]):
        add("gui/dr_" + name, picture((120, 10, 10, 255), name[:3].upper()))
    for n, mission in enumerate(MISSIONS):
        for k in (1, 2, 3):
            add("gui/Brief_%s%d" % (mission, k), picture(tones[(n + k) % len(tones)], "%d/%d" % (n + 1, k), (64, 96)))
        add("gui/Photo_" + mission, picture(tones[n % len(tones)], mission.split("_")[0][:4], (128, 128)))
    add("gui/passport", shape((256, 192), lambda d, s: (d.rounded_rectangle((2, 2, s[0] - 3, s[1] - 3), radius=10,
                                                                             fill=(90, 30, 26, 255), outline=GOLD,
                                                                             width=4),
                                                         d.rectangle((128, 16, 240, 176), fill=(214, 196, 150, 255)))))
    add("gui/stamp", shape((128, 96), lambda d, s: (d.ellipse((8, 8, 119, 87), outline=RED, width=5),
                                                     d.text((40, 40), "ENTRY", fill=RED))))
    add("gui/zf_skull", shape((64, 64), lambda d, s: (d.ellipse((10, 6, 54, 46), fill=CREAM),
                                                       d.rectangle((20, 40, 44, 58), fill=CREAM),
                                                       d.ellipse((18, 18, 28, 30), fill=DARK),
                                                       d.ellipse((36, 18, 46, 30), fill=DARK))))
    add("gui/money_tab", shape((128, 48), lambda d, s: d.rounded_rectangle((2, 2, 125, 45), radius=8,
                                                                           fill=(30, 90, 30, 235), outline=GOLD,
                                                                           width=3)))
    add("gui/bonus_games_can01", picture((70, 50, 20, 255), "BONUS", (256, 128)))
    add("gui/Bonus_GoKart", picture((20, 60, 90, 255), "KART", (256, 128)))
    add("gui/padlock", shape((32, 32), lambda d, s: (d.arc((8, 2, 24, 18), 180, 360, fill=CREAM, width=3),
                                                      d.rectangle((6, 12, 26, 29), fill=CREAM))))
    add("gui/play_icon_off", shape((32, 32), lambda d, s: d.polygon([(8, 4), (28, 16), (8, 28)], fill=ORANGE)))
    add("gui/star", shape((16, 16), lambda d, s: d.polygon([(8, 0), (10, 6), (16, 6), (11, 10), (13, 16), (8, 12),
                                                             (3, 16), (5, 10), (0, 6), (6, 6)], fill=GOLD)))
    add("gui/deportation_globe", shape((128, 128), lambda d, s: (d.ellipse((8, 8, 119, 119), fill=(24, 48, 78, 255),
                                                                           outline=CREAM, width=4),
                                                                 d.arc((30, 8, 98, 119), 0, 360, fill=CREAM, width=2),
                                                                 d.line([(8, 64), (119, 64)], fill=CREAM, width=2))))
    add("gui/bground_texture6", Image.new("RGBA", (64, 64), (34, 24, 18, 255)))
    add("gui/bground_textstrip", shape((256, 64), lambda d, s: d.rectangle((0, 8, 255, 55), fill=(20, 16, 14, 200))))
    return out


# A new profile's first mission from the map (tools/run.sh --frames=3700
# --frontend-state=ID_MAINMENU_STATE --pad-script=Content/Host/Story.pad):
# story mode and a new profile named as Content/Host/NewProfile.pad names
# it, the first rider (which saves), the map (the first city burns: right
# from Training), accept twice,
# the bike, the ride of the first ride (its drop and jump do two of the
# city's objectives), the mission's end by its deportation trigger to the
# statistics, back to the map with the reveal (A closes each notice of what
# the mission unlocked); a press ends the reveal, then Y for the statistics
# and back.
STORY_PAD = """\
# A new profile's first mission from the map (tools/run.sh --frames=3700 --frontend-state=ID_MAINMENU_STATE --pad-script=Content/Host/Story.pad).
0 0 insert
1 0 press A
1.1 0 release A
3 0 press A
3.1 0 release A
5 0 press DOWN
5.1 0 release DOWN
5.5 0 press A
5.6 0 release A
6 0 press RTRIGGER
6.1 0 release RTRIGGER
6.4 0 press RTRIGGER
6.5 0 release RTRIGGER
6.8 0 press RTRIGGER
6.9 0 release RTRIGGER
7.2 0 press A
7.3 0 release A
7.6 0 press RTRIGGER
7.7 0 release RTRIGGER
8 0 press A
8.1 0 release A
8.4 0 press Y
8.5 0 release Y
9 0 press DOWN
9.1 0 release DOWN
9.4 0 press DOWN
9.5 0 release DOWN
9.8 0 press DOWN
9.9 0 release DOWN
10.2 0 press RIGHT
10.3 0 release RIGHT
10.6 0 press A
10.7 0 release A
14 0 press A
14.1 0 release A
16 0 press A
16.1 0 release A
18 0 press A
18.1 0 release A
20 0 press A
20.1 0 release A
21.5 0 press RIGHT
21.6 0 release RIGHT
22.5 0 press A
22.6 0 release A
24.5 0 press A
24.6 0 release A
26.5 0 press A
26.6 0 release A
28.25 0 press A
30.25 0 press X
30.25 0 stick LY 24000
30.85 0 release X
30.85 0 stick LY 0
32.15 0 press BLACK
32.35 0 release BLACK
34.75 0 release A
35.25 0 press A
35.45 0 release A
35.95 0 press A
36.4 0 release A
45.5 0 press B
45.6 0 release B
49.5 0 press A
49.6 0 release A
51.0 0 press A
51.1 0 release A
52.5 0 press Y
52.6 0 release Y
53.5 0 press Y
53.6 0 release Y
56.5 0 press B
56.6 0 release B
"""
