#!/usr/bin/env python3
"""The tour: the game driven headless through its pages, its modes and its
vehicle kinds by the Content/Host/Tour*.pad scripts, one tour a call:

- story: TourStory.pad from the boot (a new profile named, its rider, which
  saves with auto-save on, the map, the first city's mission with its
  objectives, saved as it ends, the statistics), then TourResume.pad in a
  second process on the same user data (the saved profile loaded with the
  mission's progress and time: the profile_select frame; story mode goes
  straight to its map; the option pages, the jukebox's preview, the extras
  and a movie).
- kinds: four players in split screen (--mission=TourKinds), one on each of
  the dirt bike, the ATV, the trike and the mini car; a trick and a bail
  (four viewports are dear in the sanitizer build: the run stops there).
- kinds2: two players (--mission=TourKinds2): the kart over the low ramp and
  Voviv in his truck; the kart's super nitro, its fire and its speed-blur overlay.
- kinds3: four players (--mission=TourKinds3) on the beach buggy, the golf
  kart, the ice-cream van and the mini moto: the buggy and the golf kart
  back up, the mini moto's rider leans into its wheelie, plays a trick in
  the air off the low ramp (and bails as it lands) and, put back on, leans
  into its stoppie.
  Every kinds mission loads each kind's rider clips and sets up each kind's
  engine from its own script.
- profiles: from the main menu, story mode's first slot named "M" (its
  rider and auto-save save it); the map's trick editor: the other bike's
  lists, Up from the first row to the poses, a pose slot edited, Up to the
  last candidate, B dropping the edit, and X leaving while a slot is edited
  (the swaps kept unsaved); then story again: on the next slot's keyboard
  the key modes stepped back and on, a space typed and taken back, Done on
  no name (refused), "M" typed, deleted on the Delete key and typed again,
  which the keyboard refuses with its notice (the name is taken); back on
  the slots, the profile's deletion answered No, then Yes (the slot empty
  again).
- mp_prefs: from the press-start page with two pads, the party's pages
  (pad 1 joining, leaving and joining again; the game kinds wrapping; the
  level page's B back to them; the preferences' B back to the bikes) to
  the multiplayer preferences: the time limit turned up and down, the
  defaults row taken (the options back to their defaults), the time limit
  turned again and kept.
- menus: the main menu's wheel on each of its six items, the page A opens
  from each (its log says which; with one pad multiplayer stays greyed),
  and B back to the menu; the name keyboard after Left and after Right; the
  sound page on each of its volumes; the button legends of the menus; the
  pause menu's trick list; vehicle select with the bike landed on its
  turntable; the extras' photo captions; a Yes/No
  box opening on Yes and answered No; a profile named "Moonshot" on the
  keyboard, which unlocks the extras' rider bios: the first and the next.
- hud: the HUD ride (--mission=DemoHud --progress), then BACK's briefing
  panel with an objective's brief (in a run of its own, its objectives
  stepped through with Up and Down), and the pause menu's options (a volume
  turned), trick list (a row down), level statistics and objectives; then the demo
  race's pause menu restarting it; the gym contest's stats table.
- pages: the front-end pages no menu leads to, each opened with
  --frontend-state; then four of them with a pad: the language page's
  flags and its choice (the legal screen in that language), the display
  mode page's 60 Hz test, stopped, confirmed and kept, the toybox's locked
  movie and a mission (the rider page, whose B leads to the main menu),
  the briefing leading to vehicle select, its bikes and models, and B;
  free ride's vehicle select turned through the kinds to the kart and the
  ATV; the credits roll left with A; B on the toybox (to the country
  select, whose B goes to the main menu), on the bonus games and on the
  multiplayer game select; the level statistics scrolled and turned left
  to the mission's transfers; the screen position page accepted, which
  asks to save and saves; B on the briefing and on the profile slots;
  the story map's mission details opened and closed.
- views: one bike (--mission=TourViews) whose mission's timer shows the
  free camera, the global-pose camera and the follow camera from the
  rider's eye in turn, each in a frame.
- rush: from the boot, the main menu's Vedar Odid run: the map, the rider,
  the bike, the task list and the countdown on the HUD, a ride to a bail.
- party: from the boot with four pads: the multiplayer join, the riders,
  the game kind (tag), the level, the bikes, the preferences, the autosave
  offer, then tag in four-way split screen.
- race: the story's first city from the boot again, whose end opens the
  race on the map; the race against three AI riders to its first gate.
- extras: from the boot to the extras' movies and a movie played there,
  then back out to the main menu.
- replay: from the boot, the main menu's free ride on the first country; a
  ride with a trick and a bail, its crash watched again with B (the bail
  view's replay; no objective card over it, and its start, which looks
  into the low sun, is not washed out by glare), sped up, started over (the
  camera behind the bike again) and left with A for live play.
- bonus: from the bonus games page (--frontend-state, which no menu
  reaches): the long jump for one player, a country, a vehicle, and the
  contest's first turn measured.
- voviv: from the bonus games page: the Voviv bounce for one player and a
  country, which starts it with Voviv himself as the vehicle; his hops on A
  and B carry him along.
- page_walks: the quick load's bike taken and its mission started; free
  ride's locked country refused, then B from the bikes back through the
  countries and the riders to the main menu; B on the screen position page;
  the bonus games' rows that start nothing (one with no game, the ski jump's
  player count left with B) and their wrap; the level statistics' tabs
  turned right; and last in the story's tour, on its saved profile, a
  two-player race's laps on the multiplayer preferences and the race.

Each run must end with exit code 0, print no "not built yet" and no error
line, give the --state-hash lines of its record (tests/main/records/) and
draw its frames as the committed ones (tests/main/golden/tour_*.tga).

  tour_outcomes.py ZORVEX SOURCE_DIR TOUR [--remake]

--remake writes the records and the frames over the committed ones.
"""
import os
import shutil
import subprocess
import sys
import tempfile

import ride_frames
import tour_runs

# A slower build (the coverage tree) stretches every run's time limit.
TIMEOUT_SCALE = float(os.environ.get("ZORVEX_TIMEOUT_SCALE", "1"))

ZORVEX, SOURCE, TOUR = sys.argv[1:4]
REMAKE = "--remake" in sys.argv[4:]
CONTENT = os.path.join(SOURCE, "Content")
HOST = os.path.join(CONTENT, "Host")
RECORDS = os.path.join(SOURCE, "tests", "main", "records")
GOLDEN = os.path.join(SOURCE, "tests", "main", "golden")
TIMEOUT_SECONDS = 1200 * TIMEOUT_SCALE

# The main menu's items in their order.
WHEEL_ITEMS = ("story", "rush", "free_ride", "multiplayer", "extras", "options")
# The pages A opens; with one pad the multiplayer item opens none.
WHEEL_PAGES = ("ID_PROFILE_SELECT_STATE", "ID_GLOBAL_ASSAULT_STATE", "ID_CHARACTERSELECT_STATE", "ID_EXTRAS_STATE",
               "ID_OPTIONSELECT_STATE")
# A run: (name, arguments, frames, {frame: frame name}). The runs of one tour
# share their user data folder and run one after the other.
TOURS = {
    "story": [
        ("story", ["--pad-script=" + os.path.join(HOST, "TourStory.pad")], 3700,
         {640: "press_start", 860: "main_menu", 1300: "keyboard", 1600: "character_select", 2200: "story_map",
          2390: "vehicle_select", 2560: "story_hud", 3000: "level_stats"}),
        ("resume", ["--pad-script=" + os.path.join(HOST, "TourResume.pad")], 3840,
         {1150: "profile_select", 2030: "options", 2190: "jukebox", 2570: "controller_select",
          2880: "game_options", 3140: "centre_screen", 3740: "extras"}),
    ],
    "kinds": [
        ("kinds", ["--log=debug", "--players=4", "--mission=TourKinds", "--pad-script=" + os.path.join(HOST, "TourKinds.pad")],
         600, {300: "kinds_split", 500: "kinds_bail"}),
    ],
    "kinds2": [
        ("kinds2", ["--log=debug", "--players=2", "--mission=TourKinds2", "--pad-script=" + os.path.join(HOST, "TourKinds2.pad")],
         600, {480: "kinds2_ramp", 590: "kinds2_turn"}),
    ],
    "kinds3": [
        ("kinds3", ["--log=debug", "--players=4", "--mission=TourKinds3",
                    "--pad-script=" + os.path.join(HOST, "TourKinds3.pad")], 840,
         {390: "kinds3_seated_trick", 400: "kinds3_ride"}),
    ],
    "views": [
        ("views", ["--log=debug", "--mission=TourViews", "--pad-script=" + os.path.join(HOST, "TourViews.pad")], 600,
         {200: "views_free", 330: "views_pose", 450: "views_eye"}),
    ],
    "rush": [
        ("rush", ["--log=debug", "--pad-script=" + os.path.join(HOST, "TourRush.pad")], 2400,
         {1900: "rush_hud", 2300: "rush_bail"}),
    ],
    "party": [
        ("party", ["--pad-script=" + os.path.join(HOST, "TourParty.pad")], 4100,
         {3900: "party_split", 4080: "party_ride"}),
    ],
    "race": [
        ("race", ["--pad-script=" + os.path.join(HOST, "TourRace.pad")], 5500,
         {5200: "race_hud", 5450: "race_gate"}),
    ],
    "extras": [
        ("extras", ["--pad-script=" + os.path.join(HOST, "TourMovie.pad")], 1950, {1260: "extras_movies"}),
    ],
    "replay": [
        ("replay", ["--log=debug", "--pad-script=" + os.path.join(HOST, "TourReplay.pad")], 2280,
         {1820: "replay_sun", 1885: "replay_playback", 1990: "replay_restart", 2235: "replay_live"}),
    ],
    "bonus": [
        ("bonus", ["--frontend-state=ID_BONUSGAMES_STATE", "--pad-script=" + os.path.join(HOST, "TourBonus.pad")],
         1800, {1000: "bonus_turn", 1500: "bonus_hud"}),
    ],
    "voviv": [
        ("voviv", ["--frontend-state=ID_BONUSGAMES_STATE", "--pad-script=" + os.path.join(HOST, "TourVoviv.pad")],
         1380, {1000: "voviv_hop", 1300: "voviv_bounce"}),
    ],
    # The main menu's wheel on each of its items, then (a second run of
    # the same pad) the page A opens from each.
    "menus": [
        ("wheel", ["--frontend-state=ID_MAINMENU_STATE", "--pad-script=" + os.path.join(HOST, "MenuWheel.pad")], 2950,
         dict(zip((138, 582, 1050, 1542, 1986, 2526), ("wheel_%s" % item for item in WHEEL_ITEMS)))),
        ("wheel_pages", ["--frontend-state=ID_MAINMENU_STATE", "--pad-script=" + os.path.join(HOST, "MenuWheel.pad")],
         2950, dict(zip((318, 762, 1230, 1722, 2166, 2706), ("wheel_%s_page" % item for item in WHEEL_ITEMS)))),
        # The name keyboard after Left (the cursor on the row's last key, its
        # character typed) and after Right twice (the second key typed).
        ("keyboard_left", ["--frontend-state=ID_MAINMENU_STATE",
                           "--pad-script=" + os.path.join(HOST, "KeyboardLeft.pad")], 480,
         {340: "keyboard_left", 470: "keyboard_right"}),
        # The sound page with each volume highlighted and turned down.
        ("sound_page", ["--frontend-state=ID_GAMEOPTIONSELECT_STATE",
                        "--pad-script=" + os.path.join(HOST, "SoundPage.pad")], 420,
         {140: "sound_effects", 260: "sound_music", 380: "sound_speech"}),
        # The options and controller pages with their button legends (the
        # main menu's is in every wheel frame).
        ("legend_options", ["--frontend-state=ID_OPTIONSELECT_STATE"], 160, {150: "legend_options"}),
        ("legend_controller", ["--frontend-state=ID_CONTROLLERSELECT_STATE"], 160, {150: "legend_controller"}),
        # The pause menu's trick list, its rows named by the tricks the
        # loaded bike does.
        ("trick_list", ["--mission=DemoHud", "--pad-script=" + os.path.join(HOST, "TrickList.pad")], 360,
         {330: "trick_list"}),
        # Vehicle select reached through the rider page (which pauses the
        # loader as it leaves): the bike dropped onto its turntable.
        ("vehicle_select", ["--frontend-state=ID_MAINMENU_STATE",
                            "--pad-script=" + os.path.join(HOST, "VehicleSelect.pad")], 780,
         {770: "vehicle_select_landed"}),
        # The extras' photos: the gallery's title and the pictures' captions.
        ("extras_photo", ["--frontend-state=ID_EXTRAS_STATE",
                          "--pad-script=" + os.path.join(HOST, "ExtrasPhoto.pad")], 560,
         {370: "extras_photo_first", 550: "extras_photo_next"}),
        # A Yes/No box (auto-save's warning) on Yes, moved to No and answered.
        ("yes_no", ["--log=debug", "--frontend-state=ID_CONTROLLERSELECT_STATE",
                    "--pad-script=" + os.path.join(HOST, "YesNoBox.pad")], 480,
         {220: "yes_no_yes", 300: "yes_no_no"}),
        # The profile name that unlocks everything typed on the keyboard,
        # then the extras' rider bios: the first rider and the next. Last,
        # as its profile save stays in the tour's user data.
        ("rider_bios", ["--frontend-state=ID_MAINMENU_STATE", "--pad-script=" + os.path.join(HOST, "RiderBios.pad")],
         2950, {2700: "rider_bio_first", 2940: "rider_bio_next"}),
    ],
    # A story profile made, the map's trick editor (the other bike, Up to
    # the poses, an edit dropped, one left on X), the same name typed for
    # the next slot (its notice), then the deletion answered No and Yes.
    "profiles": [
        ("profiles", ["--log=debug", "--frontend-state=ID_MAINMENU_STATE",
                      "--pad-script=" + os.path.join(HOST, "TourProfiles.pad")], 4170,
         {2050: "profiles_trick_poses", 3450: "profiles_name_taken", 3770: "profiles_delete_no",
          3990: "profiles_delete_yes", 4140: "profiles_deleted"}),
    ],
    # The multiplayer preferences reached from their menu and changed.
    "mp_prefs": [
        ("mp_prefs", ["--log=debug", "--frontend-state=ID_PRESSSTART_STATE",
                      "--pad-script=" + os.path.join(HOST, "TourMpPrefs.pad")], 4470,
         {4140: "mp_prefs_defaults", 4320: "mp_prefs_time_limit"}),
    ],
    # The HUD ride, then the briefing panel on BACK and the pause menu's
    # options, trick list, statistics and objectives.
    "hud": [
        ("hud_pages", ["--log=debug", "--mission=DemoHud", "--progress",
                       "--pad-script=" + os.path.join(HOST, "TourHudPages.pad")], 1920,
         {1230: "hud_options", 1680: "hud_statistics", 1820: "hud_objectives"}),
        # The race's pause menu (AI riders give it Restart): the restart
        # question on Yes over the dimmed level, and the level again.
        ("hud_restart", ["--log=debug", "--mission=DemoRace", "--progress",
                         "--pad-script=" + os.path.join(HOST, "TourRestart.pad")], 900, {620: "hud_restart"}),
        # BACK's briefing panel: its objectives stepped through, one's brief.
        ("hud_briefing", ["--log=debug", "--mission=DemoHud", "--progress",
                          "--pad-script=" + os.path.join(HOST, "HudBriefingPanel.pad")], 540,
         {230: "hud_briefing_list", 360: "hud_briefing_brief"}),
        # The gym contest's HUD (mission type 15) with its stats table.
        ("hud_stats", ["--log=debug", "--mission=DemoHud", "--mission-type=15"], 240, {230: "hud_stats_table"}),
    ],
    # The briefing and the toybox show the level and mission the map would
    # have chosen: --progress gives them the demo level's first mission.
    "pages": [(state.lower(), ["--frontend-state=ID_%s_STATE" % state] +
               (["--progress"] if state in ("MISSIONBRIEFING", "TOYBOX") else []), 150, {140: state.lower()})
              for state in ("LANGUAGESELECT", "TESTINGHZ", "SOUNDLOGO", "PLAYLISTSELECT", "MISSIONBRIEFING",
                            "TOYBOX", "BONUSGAMES")] + [
        # Those pages with a pad: each of their choices, and the page each leads to.
        ("page_language", ["--log=debug", "--frontend-state=ID_LANGUAGESELECT_STATE",
                           "--pad-script=" + os.path.join(HOST, "PageLanguage.pad")], 420,
         {150: "page_language_flag", 400: "page_language_legal"}),
        ("page_display_mode", ["--log=debug", "--frontend-state=ID_TESTINGHZ_STATE",
                               "--pad-script=" + os.path.join(HOST, "PageDisplayMode.pad")], 360,
         {90: "page_display_test", 200: "page_display_confirm"}),
        ("page_toybox", ["--log=debug", "--progress", "--frontend-state=ID_TOYBOX_STATE",
                         "--pad-script=" + os.path.join(HOST, "PageToybox.pad")], 540,
         {90: "page_toybox_movie", 280: "page_toybox_rider", 530: "page_toybox_menu"}),
        ("page_briefing", ["--log=debug", "--progress", "--frontend-state=ID_MISSIONBRIEFING_STATE",
                           "--pad-script=" + os.path.join(HOST, "PageBriefing.pad")], 780,
         {140: "page_briefing_text", 500: "page_briefing_bike", 770: "page_briefing_menu"}),
        ("page_vehicle_kinds", ["--log=debug", "--frontend-state=ID_MAINMENU_STATE",
                                "--pad-script=" + os.path.join(HOST, "PageVehicleKinds.pad")], 1440,
         {1160: "page_vehicle_kart", 1420: "page_vehicle_atv"}),
        ("page_credits", ["--log=debug", "--frontend-state=ID_CREDITS_STATE",
                          "--pad-script=" + os.path.join(HOST, "PageCredits.pad")], 720,
         {400: "page_credits_roll", 700: "page_credits_menu"}),
        # B where a page leaves by its own back, and two pages' own keys.
        ("page_backs", ["--log=debug", "--progress", "--frontend-state=ID_TOYBOX_STATE",
                        "--pad-script=" + os.path.join(HOST, "PageBacks.pad")], 540, {240: "page_backs_country"}),
        ("page_back_bonus", ["--log=debug", "--progress", "--frontend-state=ID_BONUSGAMES_STATE",
                             "--pad-script=" + os.path.join(HOST, "PageBack.pad")], 420, {400: "page_back_menu"}),
        ("page_back_mp", ["--log=debug", "--progress", "--frontend-state=ID_MULTIPLAYERGAMESELECT_STATE",
                          "--pad-script=" + os.path.join(HOST, "PageBack.pad")], 420, {}),
        ("page_level_stats", ["--log=debug", "--progress", "--frontend-state=ID_LEVELSTATS_STATE",
                              "--pad-script=" + os.path.join(HOST, "PageLevelStats.pad")], 360,
         {215: "page_level_stats", 235: "page_level_stats_transfers"}),
        ("page_centre_screen", ["--log=debug", "--frontend-state=ID_CENTRE_SCREEN_STATE",
                                "--pad-script=" + os.path.join(HOST, "PageCentreScreen.pad")], 600,
         {200: "page_centre_save", 330: "page_centre_auto"}),
        # B on the briefing (its own back, reached with no game mode: the page
        # stays) and on the profile slots (the main menu).
        ("page_back_briefing", ["--log=debug", "--progress", "--frontend-state=ID_MISSIONBRIEFING_STATE",
                                "--pad-script=" + os.path.join(HOST, "PageBack.pad")], 240, {}),
        ("page_back_profiles", ["--log=debug", "--frontend-state=ID_PROFILE_SELECT_STATE",
                                "--pad-script=" + os.path.join(HOST, "PageBack.pad")], 240, {}),
        # The story map's mission details opened with A and closed with B.
        ("page_map_details", ["--log=debug", "--progress", "--frontend-state=ID_GLOBAL_ASSAULT_STATE",
                              "--pad-script=" + os.path.join(HOST, "PageMapDetails.pad")], 360,
         {205: "page_map_details", 300: "page_map_closed"}),
    ],
}
# What a run's log must show, in order, beside the general checks.
EXPECTED = {
    "story": ["Front end: ID_PRESSSTART_STATE -> ID_MAINMENU_STATE",
              "ID_PROFILE_SELECT_STATE -> ID_PROFILE_NAME_SELECT",
              "Starting Streamed Movie: Movies/int-ntsc.xmv", "Character select: player 0",
              "Save dialog: auto-save on", "Profiles: saved to U:\\Profiles\\Profiles",
              "Story mission: NEWYORK_CITY", "In-game: entered", "In-game: left; the level is unloaded",
              "In-game: auto-save is on; the ride's progress goes to the save",
              "Profiles: saved to U:\\Profiles\\Profiles",
              "Front end: entered (reason 9) at ID_LEVELSTATS_STATE"],
    # A second process on the same save: the mission's progress and its time
    # were kept (the profile_select frame shows them). The saved profile has
    # its rider: its slot leads straight to the map.
    "resume": ["Profiles: loaded from U:\\Profiles\\Profiles",
               'Profile select: slot 0 "A\u00ea": 7% complete, 0:00:08 played, story at level 1 mission 1',
               "ID_PROFILE_SELECT_STATE -> ID_GLOBAL_ASSAULT_STATE", "ID_OPTIONSELECT_STATE -> ID_JUKEBOX_STATE",
               "ID_OPTIONSELECT_STATE -> ID_CENTRE_SCREEN_STATE", "ID_MAINMENU_STATE -> ID_EXTRAS_STATE"],
    "extras": ["ID_MAINMENU_STATE -> ID_EXTRAS_STATE", "Starting Streamed Movie: Movies/Extras/Outtake/ot1-ntsc.xmv",
               "Stopping Movie Movies/Extras/Outtake/ot1-ntsc.xmv", "ID_EXTRAS_STATE -> ID_MAINMENU_STATE"],
    # Free ride rides the level without its race, so the bike records; the
    # crash is played back (a racing bike would play nothing). The
    # playback's own respot request puts the rider back on, and the exit
    # from it once more, before the live ride goes on.
    "replay": ["ID_MAINMENU_STATE -> ID_CHARACTERSELECT_STATE", "ID_COUNTRYSELECT_STATE -> ID_VEHICLESELECT_STATE",
               "Front end: leaving for the game", "made from 'Levels/Demo/World/DemoFree.ent'",
               "Replay.Record: recording", "In-game: entered", "Rider: player 0 bails", "Replay: 'Bike' plays record",
               "Rider: player 0 back on the vehicle after the respot",
               "Rider: player 0 back on the vehicle after the respot",
               # The playback's respot banks the score that passes "Big
               # score": its card waits for live play, not over the replay.
               "HUD: viewport 0 objective passed: Big score", "Shutdown: done"],
    # The pad that pressed first acts, as the skipped main menu would have
    # made it; country select keeps the contest the page set up.
    "bonus": ["Host: pad 0 acts in the front end", "ID_BONUSGAMES_STATE -> ID_COUNTRYSELECT_STATE",
              "ID_COUNTRYSELECT_STATE -> ID_VEHICLESELECT_STATE", "Front end: leaving for the game",
              "Bonus game: the long jump started", "In-game: entered", "Party: player 1 scores",
              "Shutdown: done"],
    # Voviv himself (vehicle type 12) is made for the setup's player; no
    # vehicle select comes between.
    "voviv": ["Host: pad 0 acts in the front end", "ID_BONUSGAMES_STATE -> ID_COUNTRYSELECT_STATE",
              "Front end: the bonus game's Voviv needs no vehicle select; the game starts",
              "Front end: leaving for the game", "Voviv: player 0 drives Voviv himself",
              'Player 0: rider "Voviv" loaded on vehicle type 12', "Bonus game: the Voviv bounce started",
              "In-game: entered", "Shutdown: done"],
    # Each kind's rider clips come from its own loader and its engine from the
    # mission's cues (sound types 2 ATV, 8 trike, 4 mini car).
    "kinds": ["Anim.LoadDefaultATVAnims: 20 of 20 riding clips loaded from Animations/ATV",
              "Anim.LoadDefaultTrikeAnims: 14 of 14 riding clips loaded from Animations/Trike",
              "Anim.LoadDefaultMiniCarAnims: 6 of 6 riding clips loaded from Animations/MiniCar",
              "Anim.LoadDefaultDirtBikeAnims: 29 of 29 riding clips",
              "Sound: the engine of sound type 2 set up with 4 layers",
              "Sound: the engine of sound type 8 set up with 4 layers",
              "Sound: the engine of sound type 4 set up with 4 layers",
              "Tour kinds: 4 players started", "Race: go", "Rider: player 0 bails", "Shutdown: done"],
    # The beach buggy (vehicle type 7), golf kart (10), ice-cream van (8) and
    # mini moto (11): their clips, their engines (sound types 7, 5, 3, 11),
    # their seated riders made, the mini moto's wheelie tilt, its rider's
    # trick in the air off the low ramp (cut short by the landing: a bail,
    # then the respot), the buggy and the golf kart backing up (the reverse
    # pose only in the reverse gear), the mini moto's stoppie.
    "kinds3": ["Anim.LoadDefaultBeachBuggyAnims: 6 of 6 riding clips loaded from Animations/BeachBuggy",
               "Anim.LoadDefaultGolfKartAnims: 8 of 8 riding clips loaded from Animations/GolfKart",
               "Anim.LoadDefaultIceCreamVanAnims: 6 of 6 riding clips loaded from Animations/IceCreamVan",
               "Anim.LoadDefaultMiniMotoAnims: 15 of 15 riding clips loaded from Animations/MiniMoto",
               "Sound: the engine of sound type 7 set up with 4 layers",
               "Sound: the engine of sound type 5 set up with 4 layers",
               "Sound: the engine of sound type 3 set up with 4 layers",
               "Sound: the engine of sound type 11 set up with 4 layers",
               'Player 0: rider "Riders/DemoRider" loaded on vehicle type 7',
               'Player 1: rider "Riders/DemoRider" loaded on vehicle type 10',
               'Player 2: rider "Riders/DemoRider" loaded on vehicle type 8',
               'Player 3: rider "Riders/DemoRider" loaded on vehicle type 11',
               "Tour kinds 3: the beach buggy, golf kart, ice-cream van and mini moto started", "Race: go",
               "Rider anim: the seated rider of vehicle type 11 drives the wheelie tilt",
               "Rider anim: the seated rider of vehicle type 11 plays trick clip 225",
               "Rider: player 3 bails (crash reason 0)",
               'Trick display: player 3 row "Trick mini moto rider leg kicking"',
               "Rider anim: the seated rider of vehicle type 7 takes the reverse pose",
               "Rider anim: the seated rider of vehicle type 10 takes the reverse pose",
               "Rider: player 3 back on the vehicle after the respot",
               "Rider anim: the seated rider of vehicle type 11 drives the stoppie", "Shutdown: done"],
    # The truck loads whole (no failure line) with its own camera; the kart
    # drives over the ramp to the first checkpoint.
    "kinds2": ["Anim.LoadDefaultKartAnims: 6 of 6 riding clips loaded from Animations/GoKart",
               "Anim.LoadDefaultTruckAnims: 6 of 6 riding clips loaded from Animations/Truck",
               "Sound: the engine of sound type 9 set up with 4 layers",
               "Sound: the engine of sound type 6 set up with 4 layers",
               "Follow camera settings 'GoKart' loaded", "Follow camera settings 'VovivTruck' loaded",
               'Player 0: rider "Riders/DemoRider" loaded on vehicle type 3',
               'Player 1: rider "Voviv" loaded on vehicle type 4', "Tour kinds 2: the kart and Voviv's truck started",
               "Race: go", "Race: player 0 passed checkpoint 1 on lap 1",
               # The kart's super nitro lays fire at its rear wheels and draws
               # the speed-blur overlay.
               "Vehicle effects: the 'GoKart' wheels may lay fire", "QX_Kart_1: the speed-blur overlay drawn",
               "Shutdown: done"],
    # The run's own script, its tasks (the level's objectives) listed as it
    # starts, the first done.
    "rush": ["ID_MAINMENU_STATE -> ID_GLOBAL_ASSAULT_STATE", "ID_CHARACTERSELECT_STATE -> ID_VEHICLESELECT_STATE",
             "Vedar Odid: the NewYork run, 120 s", "Map entities: 3 made from 'Levels/Demo/World/DevilRush.ent'",
             "Hud: viewport 0 shows the item-collect bar (rush score)",
             "Demo mission: started", "In-game: entered",
             "Rush task list:\nLong jump\nAir time\nSmash the box\nBig score\nShow-off\n",
             "Objectives: objective 1 (AirTime) done", "Rider: player 0 bails", "Shutdown: done"],
    "party": ["ID_MAINMENU_STATE -> ID_MULTIPLAYERJOIN_STATE", "ID_MULTIPLAYERJOIN_STATE -> ID_CHARACTERSELECT_STATE",
              "Character select: player 3 (port 3)", "ID_CHARACTERSELECT_STATE -> ID_MULTIPLAYERGAMESELECT_STATE",
              "ID_MULTIPLAYERGAMESELECT_STATE -> ID_MULTIPLAYER_COUNTRYSELECT_STATE",
              "ID_MULTIPLAYER_COUNTRYSELECT_STATE -> ID_VEHICLESELECT_STATE", "Vehicle select: player 3 rides",
              "ID_VEHICLESELECT_STATE -> ID_MULTIPLAYERPREF_STATE", "Spawner: setup player 3 (port 3) made",
              "Tag: 4 players, player 1 starts it", "In-game: entered", "Shutdown: done"],
    "race": ["Story mission: NEWYORK_CITY", "World map: the story moved on to mission 2",
             "ID_GLOBAL_ASSAULT_STATE -> ID_VEHICLESELECT_STATE", "Story mission: NEWYORK_RACE of level NewYork",
             "AI racer: player 1 on", "AI racer: player 2 on", "AI racer: player 3 on", "In-game: entered",
             "Race: go; 3 laps of ", "Race: player 0 passed checkpoint 1 on lap 1",
             "Race: player 1 passed checkpoint 1 on lap 1", "Shutdown: done"],
    # The ride's crash and respot, BACK's briefing panel, then each page the
    # pause menu opens (options 16, trick list 17, statistics 18, objectives
    # 12, which shows the panel again).
    "hud_pages": ["Rider: player 0 bails", "Rider: player 0 back on the vehicle after the respot",
                  "Briefing panel: shown over the level", "In-game: resumed",
                  "Pause menu: opened with ", "Pause menu: entry 16 chosen", "Pause menu: entry 17 chosen",
                  "Trick list: row ", "Pause menu: entry 18 chosen", "Pause menu: entry 12 chosen",
                  "Briefing panel: shown over the level", "In-game: resumed", "Shutdown: done"],
    # The mission's timer shows the free camera (type 1), the global-pose
    # camera (type 2), the follow camera (type 0) from the rider's eye, and
    # the follow camera behind the rider again.
    "views": ["Tour views: started", "cCameraDirector: camera type 1 shown (was 0)",
              "ViewTimer: the free camera, type 1", "cCameraDirector: camera type 2 shown (was 1)",
              "ViewTimer: the global-pose camera, type 2", "cCameraDirector: camera type 0 shown (was 2)",
              "Follow camera: from the rider's eye", "ViewTimer: the follow camera from the rider's eye, type 0",
              "Follow camera: behind the rider", "Shutdown: done"],
    # The profile saved, then the next slot's name taken by it; the deletion
    # kept on No, done on Yes: the slot empty again.
    "profiles": ["Profile select: slot 0 chosen (empty)", "ID_PROFILE_SELECT_STATE -> ID_PROFILE_NAME_SELECT_STATE",
                 "Save dialog: auto-save on", "Profiles: saved to U:\\Profiles\\Profiles",
                 "ID_GLOBAL_ASSAULT_STATE -> ID_TRICKEDITOR_STATE", "Trick editor: bike 1's lists shown",
                 "Trick editor: row 18 edited, section 2, 25 candidates", "Trick editor: the edit of row 18 dropped",
                 "Trick editor: row 18 edited", "Trick editor: left while editing; the swaps kept, unsaved",
                 "ID_TRICKEDITOR_STATE -> ID_GLOBAL_ASSAULT_STATE",
                 "Front end: ID_PROFILE_SELECT_STATE -> ID_MAINMENU_STATE",
                 "Profile select: slot 1 chosen (empty)", "Virtual keyboard: Done with no name typed; refused",
                 'Virtual keyboard: the name "M" is taken by slot 0',
                 "Popup box: open (", "Popup box: closed after ",
                 "Front end: ID_PROFILE_NAME_SELECT_STATE -> ID_PROFILE_SELECT_STATE",
                 "Message box: question of 2 answers open", "Profile select: slot 0 kept",
                 "Message box: question of 2 answers open", 'Profile select: slot 0 "M" deleted', "Shutdown: done"],
    # The time limit turned up twice and down once (5 minutes to 10, 15,
    # 10), the defaults taken, turned up again and kept.
    # On the way, pad 1 joins, leaves and joins again; the level page's B
    # and the preferences' B each go back a page.
    "mp_prefs": ["ID_MAINMENU_STATE -> ID_MULTIPLAYERJOIN_STATE", "Multiplayer join: pad 1 joins (2 in)",
                 "Multiplayer join: pad 1 leaves (1 in)", "Multiplayer join: pad 1 joins (2 in)",
                 "Character select: player 1 (port 1)",
                 "ID_MULTIPLAYER_COUNTRYSELECT_STATE -> ID_MULTIPLAYERGAMESELECT_STATE",
                 "ID_MULTIPLAYERGAMESELECT_STATE -> ID_MULTIPLAYER_COUNTRYSELECT_STATE",
                 "ID_MULTIPLAYER_COUNTRYSELECT_STATE -> ID_VEHICLESELECT_STATE",
                 "ID_VEHICLESELECT_STATE -> ID_MULTIPLAYERPREF_STATE",
                 "ID_MULTIPLAYERPREF_STATE -> ID_VEHICLESELECT_STATE",
                 "ID_VEHICLESELECT_STATE -> ID_MULTIPLAYERPREF_STATE", 'Multiplayer options: row 0 shows "10 mins"',
                 'Multiplayer options: row 0 shows "15 mins"', 'Multiplayer options: row 0 shows "10 mins"',
                 'Multiplayer options: row 2 shows "Yes"', "Multiplayer options: back to the defaults",
                 'Multiplayer options: row 0 shows "10 mins"', "Multiplayer options: 10 minutes, 3 laps chosen",
                 "Shutdown: done"],
    # The flags wheel steps down on Right; the legal screen is in Italian.
    # The flags' sheet is paletted: loaded with its palette, and both freed as the page goes.
    "page_language": ["Texture 'gui/flags.bog': 256 x 512, paletted",
                      "Language select: flag 1 (spanish)", "Language select: flag 2 (german)",
                      "Language select: flag 1 (spanish)", "Language select: flag 1 chosen, language 4",
                      "Front end: ID_LANGUAGESELECT_STATE -> ID_ZORVEXLEGAL_STATE",
                      "Texture 'gui/flags.bog': freed with its palette"],
    "page_display_mode": ["Display mode page: DISPLAYHZ", "Display mode page: TESTINGHZ", "Display mode page: DISPLAYHZ",
                          "Display mode page: CONFIRMHZ", "Display mode page: DISPLAYHZ",
                          "Display mode page: CONFIRMHZ", "Front end: ID_TESTINGHZ_STATE -> ID_ZORVEXLEGAL_STATE"],
    # Reached in no game mode, the rider page's B goes to the main menu.
    "page_toybox": ["Toybox: the movie is locked until every mission is done", "Toybox: mission 0 chosen, script ",
                    "Front end: ID_TOYBOX_STATE -> ID_CHARACTERSELECT_STATE",
                    "Front end: ID_CHARACTERSELECT_STATE -> ID_MAINMENU_STATE"],
    "page_briefing": ["Front end: ID_MISSIONBRIEFING_STATE -> ID_VEHICLESELECT_STATE",
                      "Vehicle select: QX_Dirt_1 landed on the turntable", "Vehicle select: QX_Dirt_5 landed",
                      "Vehicle select: QX_Dirt_3 landed", "Front end: ID_VEHICLESELECT_STATE -> ID_MAINMENU_STATE"],
    # Up from the first objective wraps to the last.
    "hud_briefing": ["Briefing panel: shown over the level", "Briefing panel: objective 1 of 6 selected",
                     "Briefing panel: objective 2 of 6 selected", "Briefing panel: objective 1 of 6 selected",
                     "Briefing panel: objective 0 of 6 selected", "Briefing panel: objective 5 of 6 selected",
                     "In-game: resumed", "Shutdown: done"],
    # Up from the first bike wraps to the list's end; the kart and the ATV
    # turn with their linkages posed.
    "page_vehicle_kinds": ["Front end: ID_COUNTRYSELECT_STATE -> ID_VEHICLESELECT_STATE",
                           "Vehicle select: QX_Dirt_1 landed", "Vehicle select: QX_Moto_15 landed",
                           "Vehicle select: QX_Trike_1 landed", "Vehicle select: Mini_Moto landed",
                           "Vehicle select: QX_Kart_1 landed on the turntable, 13 parts", "Vehicle select: Mower landed",
                           "Vehicle select: QX_ATV_1 landed on the turntable, 11 parts"],
    # A leaves the roll before its end. The barrier target holds the plastic
    # smashers' bank while it stands.
    "page_credits": ["Front end: entered (reason 3) at ID_CREDITS_STATE",
                     "Sample bank set: bank 24 taken by its first user", "Credits: rolling",
                     "Credits: the rider thrown at target", "Credits: left on the player's button",
                     "Sample bank set: bank 24 let go by its last user", "In-game: left",
                     "Front end: entered (reason 3) at ID_MISSIONSELECT_STATE"],
    "page_backs": ["Front end: ID_TOYBOX_STATE -> ID_COUNTRYSELECT_STATE",
                   "Front end: ID_COUNTRYSELECT_STATE -> ID_MAINMENU_STATE"],
    "page_back_bonus": ["Front end: ID_BONUSGAMES_STATE -> ID_MAINMENU_STATE"],
    "page_back_mp": ["Front end: ID_MULTIPLAYERGAMESELECT_STATE -> ID_CHARACTERSELECT_STATE"],
    "page_level_stats": ["Front end: ID_LEVELSTATS_STATE -> ID_GLOBAL_ASSAULT_STATE"],
    "page_centre_screen": ["Save dialog: LOADSAVE_XBX_SAVE", "Save dialog: LOADSAVE_XBX_AUTO",
                           "Save dialog: auto-save on", "Profiles: saved to U:\\Profiles\\Profiles",
                           "Front end: ID_CENTRE_SCREEN_STATE -> ID_OPTIONSELECT_STATE"],
    "hud_stats": ["HUD: viewport 0 stats table made", "In-game: entered", "Shutdown: done"],
    "page_back_briefing": ["Front end: entered (reason 0) at ID_MISSIONBRIEFING_STATE",
                           "Mission briefing: B, back from the briefing"],
    "page_back_profiles": ["Front end: ID_PROFILE_SELECT_STATE -> ID_MAINMENU_STATE"],
    "page_map_details": ["Front end: entered (reason 0) at ID_GLOBAL_ASSAULT_STATE",
                         "World map: entry 0's details closed with B"],
    "hud_restart": ["Race: go", "Pause menu: opened with ", "Pause menu: entry 1 chosen", "Pause menu: restart confirmed",
                    "In-game: resumed", "UnloadLevel: ", "Race: 7 gates in the chain", "Shutdown: done"],
}

# ---- The page walks ----
# The quick load's bike taken (its mission started); free ride's locked
# country refused, then B from the bikes back through each page to the main
# menu (the bike not taken); B on the screen position page; the bonus games
# that start nothing; the statistics' tabs turned right.
TOURS["page_walks"] = [
    ("quick_load", ["--log=debug", "--frontend-state=ID_QUICKLOAD_STATE",
                    "--pad-script=" + os.path.join(HOST, "PageQuickLoad.pad")], 1300,
     {380: "quick_load_bike", 1290: "quick_load_ride"}),
    ("country_locked", ["--log=debug", "--frontend-state=ID_MAINMENU_STATE",
                        "--pad-script=" + os.path.join(HOST, "PageCountryLocked.pad")], 1260,
     {530: "country_locked"}),
    ("centre_back", ["--log=debug", "--frontend-state=ID_CENTRE_SCREEN_STATE",
                     "--pad-script=" + os.path.join(HOST, "PageBack.pad")], 360, {}),
    ("bonus_rows", ["--log=debug", "--frontend-state=ID_BONUSGAMES_STATE",
                    "--pad-script=" + os.path.join(HOST, "PageBonusRows.pad")], 900,
     {460: "bonus_players_question", 590: "bonus_wrapped"}),
    ("stats_tabs", ["--log=debug", "--progress", "--frontend-state=ID_LEVELSTATS_STATE",
                    "--pad-script=" + os.path.join(HOST, "PageStatsTabs.pad")], 360, {220: "stats_tabs_crashes"}),
]
EXPECTED["bonus_rows"] = ["Bonus games: game 9 not started (no game behind it)",
                          "Message box: question of 2 answers open", "Message box: closed after ",
                          "Bonus games: game 13 not started (no player count chosen)",
                          "Front end: ID_BONUSGAMES_STATE -> ID_MAINMENU_STATE\n", "Shutdown: done"]
EXPECTED["stats_tabs"] = ["Front end: ID_LEVELSTATS_STATE -> ID_GLOBAL_ASSAULT_STATE\n", "Shutdown: done"]
EXPECTED["quick_load"] = ["Front end: entered (reason 0) at ID_QUICKLOAD_STATE",
                          "Quick load: level 0 mission 0, LEVELS\\Demo\\MissionScripts\\TRAINING_TRAINING.lua",
                          "Vehicle select: QX_Dirt_1 landed on the turntable",
                          "Vehicle select: player 0 rides QX_Dirt_1",
                          "Front end: leaving for the game", "made from 'Levels/Demo/World/Training.ent'",
                          "In-game: entered", "Shutdown: done"]
EXPECTED["country_locked"] = ["Front end: ID_CHARACTERSELECT_STATE -> ID_COUNTRYSELECT_STATE\n",
                              "Country select: country 2 is locked; refused",
                              "Front end: ID_COUNTRYSELECT_STATE -> ID_VEHICLESELECT_STATE\n",
                              "Vehicle select: QX_Dirt_1 landed on the turntable",
                              "Front end: ID_VEHICLESELECT_STATE -> ID_COUNTRYSELECT_STATE\n",
                              "Front end: ID_COUNTRYSELECT_STATE -> ID_CHARACTERSELECT_STATE\n",
                              "Front end: ID_CHARACTERSELECT_STATE -> ID_MAINMENU_STATE\n", "Shutdown: done"]
EXPECTED["centre_back"] = ["Front end: ID_CENTRE_SCREEN_STATE -> ID_OPTIONSELECT_STATE\n", "Shutdown: done"]
# Last in the story's tour, on the profile it saved (a race open): a
# two-player race's laps turned past both ends, the time limit a race has
# not, and the race in split screen.
TOURS["story"].append(
    ("mp_race_laps", ["--log=debug", "--frontend-state=ID_PRESSSTART_STATE",
                      "--pad-script=" + os.path.join(HOST, "PageRaceLaps.pad")], 4000,
     {2900: "mp_race_laps_most", 3980: "mp_race_split"}))
EXPECTED["mp_race_laps"] = ["ID_VEHICLESELECT_STATE -> ID_MULTIPLAYERPREF_STATE\n",
                            'Multiplayer options: row 1 shows "2"', 'Multiplayer options: row 1 shows "1"',
                            'Multiplayer options: row 1 shows "9"', 'Multiplayer options: row 1 shows "1"',
                            'Multiplayer options: row 1 shows "2"', "Multiplayer options: 5 minutes, 2 laps chosen",
                            "Front end: leaving for the game", "Race: started", "In-game: entered", "Shutdown: done"]
# B on the bikes gives up the ride: no bike is taken, no game starts.
REFUSED = {"country_locked": ("Vehicle select: player 0 rides", "Front end: leaving for the game"),
           "centre_back": ("Save dialog:",)}

# The wheel: each item opens its own page, and B comes back to the menu;
# the greyed multiplayer item opens nothing.
for _run in ("wheel", "wheel_pages"):
    EXPECTED[_run] = [line for page in WHEEL_PAGES
                      for line in ("Front end: ID_MAINMENU_STATE -> %s\n" % page, "Front end: %s -> ID_MAINMENU_STATE\n" % page)]
EXPECTED["vehicle_select"] = ["ID_CHARACTERSELECT_STATE -> ID_COUNTRYSELECT_STATE",
                              "ID_COUNTRYSELECT_STATE -> ID_VEHICLESELECT_STATE",
                              "Vehicle select: QX_Dirt_1 landed on the turntable, 8 parts"]
# Each rider's own values: rider 1's page is not rider 0's.
EXPECTED["rider_bios"] = ["ID_PROFILE_SELECT_STATE -> ID_PROFILE_NAME_SELECT_STATE",
                          'Profiles: the name "Moonshot" unlocks every item', "ID_MAINMENU_STATE -> ID_EXTRAS_STATE",
                          'Rider bios: rider 0 unlocked, 81 rows, "Morcar"',
                          'Rider bios: rider 1 unlocked, 77 rows, "Quillo"']
EXPECTED["yes_no"] = ["Popup box: open (", "), Yes highlighted\n", "Popup box: closed after ", " frames, answered No\n"]
# Runs whose player 0 must be seen moving: (from frame, least speed in m/s)
# on some "Ride:" line.
MOVES = {"voviv": (960, 2.0)}
# Runs paused from a frame to their end: the state hash must hold still (the
# trick list's pause comes during the race countdown, whose "go" must not
# start the world under the pause menu).
HOLDS = {"trick_list": 130}
# Frames that look into the sun: at most this share of the picture may be
# glare (red above 230 and green above 200); the sun once covered a quarter.
GLARE = {"replay_sun": 0.15}

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def ride(top, user_data, name, arguments, frames, shots):
    files = {frame: os.path.join(top, "%s_%d.tga" % (name, frame)) for frame in shots}
    command = [ZORVEX, "--content=" + CONTENT, "--frames=%d" % frames, "--state-hash"] + arguments
    command += ["--screenshot-at=%d,%s" % (frame, path) for frame, path in sorted(files.items())]
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace",
                          env=tour_runs.environment(user_data), timeout=TIMEOUT_SECONDS)
    log = done.stdout
    check(done.returncode == 0, "%s: exit code %d\n%s" % (name, done.returncode, log[-3000:]))
    pending = [line for line in log.splitlines() if "not built yet" in line]
    check(not pending, "%s: not built yet: %s" % (name, pending[:5]))
    errors = tour_runs.error_lines(log)
    check(not errors, "%s: error lines: %s" % (name, errors[:5]))
    missing = tour_runs.in_order(log, EXPECTED.get(name, []))
    check(missing is None, "%s: the log lacks %r (in its order)" % (name, missing))
    for text in REFUSED.get(name, ()):
        check(text not in log, "%s: the log has %r" % (name, text))
    if name in MOVES:
        start, least = MOVES[name]
        rides = [line.split(",") for line in log.splitlines() if line.startswith("Ride: frame ")]
        speeds = [float(p[1].split()[0]) for p in rides if int(p[0].split()[-1]) >= start]
        check(any(v >= least for v in speeds), "%s: player 0 never reaches %.1f m/s from frame %d" %
              (name, least, start))

    hashes = [line for line in log.splitlines() if line.startswith("state-hash ")]
    if name in HOLDS:
        held = {line.split()[2] for line in hashes if int(line.split()[1]) >= HOLDS[name]}
        check(len(held) == 1, "%s: the world moves under the pause from frame %d (%d states)" %
              (name, HOLDS[name], len(held)))
    # The main loop's frames in order up to the end (a level's run counts its
    # own frame after the host's last one); the movies' own loops print none.
    tour_runs.check_hashes(check, name, hashes, frames, os.path.join(RECORDS, "tour_%s.hash" % name), REMAKE)

    for frame, frame_name in sorted(shots.items()):
        golden = os.path.join(GOLDEN, "tour_%s.tga" % frame_name)
        if os.path.exists(files[frame]) and frame_name in GLARE:
            _, _, pixels = ride_frames.targa_pixels(files[frame])
            glare = sum(1 for p in pixels if p[2] > 230 and p[1] > 200) / max(1, len(pixels))
            check(glare <= GLARE[frame_name], "%s: %.0f %% of frame %d is glare (at most %.0f %%)" %
                  (name, 100 * glare, frame, 100 * GLARE[frame_name]))
        if os.path.exists(files[frame]):
            ride_frames.compare_frame(check, golden, files[frame], frame, frame_name, REMAKE, SOURCE)
        else:
            check(False, "%s: no screenshot of frame %d" % (name, frame))


def main():
    if TOUR not in TOURS:
        print("tour_outcomes.py: no tour %r; the tours are %s" % (TOUR, ", ".join(sorted(TOURS))))
        return 2
    top = tempfile.mkdtemp(prefix="zorvex-tour-")
    try:
        user_data = os.path.join(top, "user")
        os.makedirs(user_data)
        for run in TOURS[TOUR]:
            ride(top, user_data, *run)
    finally:
        shutil.rmtree(top)
    for failure in failures:
        print("FAILED:", failure)
    print("tour %s: %d runs checked; %d failures" % (TOUR, len(TOURS[TOUR]), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
