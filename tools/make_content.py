#!/usr/bin/python3
"""Makes the demo content in Content/ that the game reads at start-up.

  Settings/Settings.xml        every tweak group and key with its default
  Strings/text_<code>.txt      a text for every string name (English; the
                               other languages the start-up may pick are
                               copies until they are translated)
  scripts/startup.luc          tools/content/scripts/startup.lua, compiled
                               with luac5.1
  scripts/startup.lua          its source, to run and edit as a loose file
                               (-noarchive -script scripts/startup.lua)
  scripts/soundlook.lua,       the sound scripts the start-up runs, from
  scripts/soundsetup.lua       tools/content/scripts
  Settings/Sound.xml           the sound cues of tools/content/Settings/Sound.xml,
                               every key written (defaults for those left out)
  Settings/Tricks.xml          the trick table: scoring values, every trick and
                               every bonus (the names from the game's source)
  Settings/GameProgression.xml the story's levels and missions (make_map_content.py), and the demo
  Settings/Transfers/          mission's transfers file
  Settings/FECharacterStats.xml the character select page's rider ratings
                               (rider1..rider16)
  Settings/FEVehicleStats.xml  the vehicle select page's ratings of every
                               vehicle of the free-ride list, both variants
  Settings/UnlockableItems.xml the 266 unlockable items and the demo level's
  Levels/Demo/Objectives.xml   objectives (tools/make_objective_content.py)
  Sound/GENERIC/GENERIC.xwb,   the sample banks of sine tones, written by
  Sound/SMASHERS/GENSMASH.xwb, tools/wavebank.py (the level banks are the
  Sound/SMASHERS/CRDSMASH.xwb, default row's, which the demo level takes,
  Sound/SMASHERS/PLASMASH.xwb, the cardboard and plastic smashers' banks
  Sound/SMASHERS/OILSMASH.xwb, and the oil drums' bank
  Sound/LEVELS/NEWYORK/,       and the dirt bike's)
  Sound/VEHICLES/BIKES/DIRTB
  Sound/dsstdfx.bin            the effects image the sound start-up downloads
  Sound/HashStream.bin,        the speech lines' stream index, the streamed
  Sound/streams/               speech bank and the songs, written by
                               make_sound_streams.py; the streamed files stay
                               loose (the platform opens them, not the archive)
  Movies/int-ntsc.xmv,         the demo intro movie for 60 Hz and 50 Hz
  Movies/int-pal.xmv           displays (tools/make_movie.py), whose subtitle
                               cues are SUBTITLE_INT of the string files
  Movies/qv1..qv3, att         the boot's splash movies and the menus'
                               attract movie, one second each (-ntsc, -pal)
  Host/Keyboard.txt            the keyboard table of the windowed host: the
                               keys that play the pad in port 0 (a setting of
                               the program, so left out of the archive)

The loading image, Sections/Loading.bin, is made by make_loading_section.py;
the renderer's shaders (VertexShader/, PixelShader/) by make_shaders.py,
which this runs.
the demo textures and model by make_model_content.py, the particle texture
and descriptions by make_particle_content.py, the animation tweaks and
skeletons (Settings/AnimTweak.xml, Characters/Skeletons/) by
make_anim_content.py, the GUI's fonts and button pictures by
make_font_content.py, the pictures of the lists and modal boxes by
make_gui_content.py, and the demo level (Levels/Demo) by
make_level_content.py with the project's zorvex-level tool, and the follow
camera's settings (Settings/FollowCameraSettings.xml) by
make_camera_content.py, all run from here.

Last, everything above (not the program's sections) is packed into the
archive the game mounts by default, archive.xml with its data file
archive.dat, by the project's zorvex-pack tool (built into build/tools when
needed). The loose files stay for the HOST fallback and for -noarchive runs.

Run from anywhere: tools/make_content.py. The output is committed; run it
again after changing a source here or the string names (it writes every file
above anew). After editing loose files in Content/ itself, run
tools/make_content.py --pack: it only packs Content/ as it stands into the
archive again, so that the game, which reads the files the archive holds from
the archive, sees the edits.
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
from xml.etree import ElementTree

import make_shaders
import wavebank
import make_model_content
import make_anim_content
import make_movie
import make_particle_content
import make_font_content
import make_gui_content
import make_engine_sounds
import make_sound_streams
import make_camera_content
import make_level_content
import make_objective_content
import make_map_content

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CONTENT = os.path.join(TOP, "Content")
NAMES_SOURCE = os.path.join(TOP, "Code", "Game", "core", "shell", "StringNames.cpp")
SCRIPT_SOURCES = os.path.join(TOP, "tools", "content")
STARTUP_SOURCE = "scripts/startup.lua"  # below SCRIPT_SOURCES

# Languages the start-up and the front end pick from the console settings.
LANGUAGES = ["en_US", "en_GB", "fr", "de", "es", "it"]

# (group, [(key, type, default)]) in file order; every key, so the file loads
# without a missing one.
TWEAKS = [
    ("Crashing", [
        ("mMinCrashRespotTime", "f", 2.0), ("mMaxCrashRespotTime", "f", 20.0),
        ("mRagdollStationaryCrashRespotDelayTime", "f", 20.0), ("mBailTime", "f", 1.0),
        ("mBailSwerveRight", "f", 2.0), ("mBailSwerveUp", "f", 3.0), ("mNoInputDuration", "f", 1.0),
        ("mBoneBreakFactor", "f", 1.0), ("mBoneFractureFactor", "f", 1.0),
        ("mCrashSloMoTimeScaleSlow", "f", 0.05), ("mCrashSloMoTimeScaleNormal", "f", 0.2),
        ("mCrashSloMoTimeScaleFast", "f", 1.0), ("mPhysicsTimeScaleTimeScale", "f", 0.5)]),
    ("DriverTweaks", [
        ("mPlayerDrunkSteerModifier", "f", 0.99), ("mPlayerAlwaysNitroAccelerationValue", "f", 0.75)]),
    ("NumVehicles", [("mNumATVModels", "i", 3), ("mNumMotoModels", "i", 3), ("mNumDirtModels", "i", 2)]),
    ("ObjectListSizes", [
        ("mObjectListSize_Object", "i", 400), ("mObjectListSize_Physical", "i", 400),
        ("mObjectListSize_PhysicalStatic", "i", 400), ("mObjectListSize_PhysicalDynamic", "i", 400),
        ("mObjectListSize_PhysicalScripted", "i", 50), ("mObjectListSize_Vehicle", "i", 400),
        ("mObjectListSize_Render", "i", 550), ("mObjectListSize_Colliding", "i", 400),
        ("mObjectListSize_Smashing", "i", 400), ("mObjectListSize_ProcessInputs", "i", 400),
        ("mObjectListSize_Kill", "i", 400), ("mSmashingBodyPoolSize", "i", 40)]),
    ("Vibro", [("mVibro_Time", "f", 1.0), ("mVibro_MinImpulse", "f", 0.0), ("mVibro_UnitImpulse", "f", 1.0)]),
    ("Misc", [("mCameraLookFollowTransitionSpeed", "f", 3.0), ("mHangTime", "f", 0.1)]),
    ("TerritoryVersion", [("mbIsEuroVersion", "i", 0)]),
]


def write(relative, data):
    path = os.path.join(CONTENT, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)
    print("wrote", os.path.relpath(path, TOP))


def settings_xml():
    lines = ['<Root FileVersion="1.0000000">']
    for group, keys in TWEAKS:
        fields = " ".join(
            '%s="%s"' % (key, ("%.7f" % value) if kind == "f" else str(value)) for key, kind, value in keys)
        lines.append("  <%s %s />" % (group, fields))
    lines.append("</Root>")
    return ("\n".join(lines) + "\n").encode("ascii")


def string_names():
    with open(NAMES_SOURCE, encoding="ascii") as source:
        text = source.read()
    body = text[text.index("kStringNames[kStringNameCount] = {"):]
    names = re.findall(r'"([A-Za-z0-9_]+)"', body)
    if len(names) != 1940:
        sys.exit("make_content: expected 1940 string names, found %d" % len(names))
    return names


# Texts that are more than their name read aloud. Subtitle cues: a time in
# seconds in brackets, then the text from that time; " |" ends on a blank cue
# (the string files drop trailing blanks).
TEXTS = {
    # The ZF gauge's combo label, shown while a combo is banked.
    "COMBO_ICON": "Combo!",
    # The demo notice mission's description, long enough to scroll.
    "DEPORT_NYC_MISSION7_DESC": "Welcome to the demo level. Ride over the ramp ahead and keep the bike in the air "
                                "for a second or more. Land every jump on both wheels to bank your combo. Smash the "
                                "wooden box beside the start for extra points. The gates along the ramp count your "
                                "laps. Watch the clock: the best riders finish in under a minute. Press A when you "
                                "are ready to ride.",
    "SUBTITLE_INT": "[0.2]Zorvex|[1.0]Ride anywhere, trick everything, and land on your wheels if you "
                    "can.|[2.5] |",
    # The vehicles' names: the vehicle select page lists the fun vehicles by
    # them, the vehicle change's questions and its loader page show them.
    "VEHICLE_CHANGE_DIRT_BIKE": "Dirt bike",
    "VEHICLE_CHANGE_MINI_CAR": "Mini car",
    "VEHICLE_CHANGE_ICE_CREAM_VAN": "Ice cream van",
    "VEHICLE_CHANGE_BEACH_BUGGY": "Beach buggy",
    "VEHICLE_CHANGE_GO_KART": "Go-kart",
    "VEHICLE_CHANGE_GOLF_CART": "Golf cart",
    "VEHICLE_CHANGE_MINI_MOTO": "Mini moto",
    "VEHICLE_CHANGE_TRIKE": "Trike",
    "VEHICLE_CHANGE_VOVIV_TRUCK": "Voviv truck",
    "VEHICLE_CHANGE_LAWN_MOWER": "Lawn mower",
    "VEHICLE_CHANGE_ATV": "ATV",
    # The vehicle select page's names.
    "VEHSELECT_TITLE": "Choose your ride",
    "VEHSELECT_RAVEN": "Raven",
    "VEHSELECT_WIDOWMAKER": "Widowmaker",
    "VEHSELECT_LINEBACKER": "Linebacker",
    "VEHSELECT_FIREFLY": "Firefly",
    "VEHSELECT_FRACTURE": "Fracture",
    "VEHSELECT_LAWBREAKER": "Lawbreaker",
    "VEHSELECT_COBRA": "Cobra",
    "VEHSELECT_BUTCHER": "Butcher",
    "VEHSELECT_TOXIC": "Toxic",
    "VEHSELECT_HELLFIRE": "Hellfire",
    "VEHSELECT_HERETIC": "Heretic",
    "VEHSELECT_ARSONIST": "Arsonist",
    "VEHSELECT_DEPTHCHARGE": "Depthcharge",
    "VEHSELECT_HAMMERHEAD": "Hammerhead",
    "VEHSELECT_STINGER": "Stinger",
    "VEHSELECT_MK1": "Mk1",
    "VEHSELECT_MK2": "Mk2",
    "EXTRAS_DEVIL_BIKE": "Devil bike",
    # The boot pages: press start and the 50/60 Hz question.
    "START_CONTINUE": "Press START to continue",
    "DISPLAYHZTITLE": "Display mode",
    "DISPLAYHZ": "Your television may show the game at 60 Hz. Play at 60 Hz?",
    "TESTINGHZ": "Testing 60 Hz. If the picture rolls or goes dark, wait: the game returns to 50 Hz.",
    "CONFIRMHZ": "Is the picture steady? Confirm to keep 60 Hz.",
    "AUTORETURNHZ": "Back to 50 Hz when the count ends.",
    "TEST60HZ": "Test 60 Hz",
    # The main menu.
    "MISSSELECT_TITLE": "Main menu",
    "MISSSELECT_STORYMODE": "Story",
    "STORYMODE_DESC": "Ride from city to city, take on the missions and unlock new riders and rides.",
    "MISSSELECT_DEVILRUSH": "Vedar Odid",
    "MISSSELECT_DEVILRUSH_DESC": "Race the clock through a level's tasks for gold, silver or bronze.",
    "MISSSELECT_FREERIDE": "Free ride",
    "FREERIDE_DESC": "Ride any level you have opened, with no clock and no tasks.",
    "MISSSELECT_MULTIPLAYER": "Multiplayer",
    "MULTIPLAYER_DESC": "Two to four riders in split screen: races, tag, stunts, theft and crash grab.",
    "MISSSELECT_EXTRAS": "Extras",
    "EXTRAS_DESC": "Photos, movies, rider bios and the bonus games you have unlocked.",
    "MISSSELECT_OPTIONS": "Options",
    "MISSSELECT_OPTIONS_DESC": "Controls, sound, display and your profiles.",
    "MISSSELECT_DEVMENU": "Developer menu",
    "MISSSELECT_DEVMENU_DESC": "Test levels and vehicles straight away.",
    "MISSSELECT_MISSIONOBJECTIVE": "Mission objective",
    # The lists and modal boxes.
    "PAD_REMOVED_TITLE": "Controller removed",
    "PAD_REMOVED_SPECIFIC_PORT_XBOX": "Please put the controller back into port %d to go on.",
    "PAD_REMOVED_ANY_PORT_XBOX": "Please put a controller back in to go on.",
    "SELECT_BUTTON": "Press A to go on",
    "PAUSE_DEVILRUSH": "Rush tasks",
    # Follows a done task's name in the rush task list ("Long jump - done").
    "DEVILRUSH_TASK_COMPLETE": "done",
    # The pause menu.
    "PAUSE_GAMEPAUSED": "Game paused",
    "PAUSE_RESUME": "Resume",
    "PAUSE_RESTART": "Restart",
    "PAUSE_QUIT_MISSION": "Quit mission",
    "PAUSE_RETIRE": "Quit to the menu",
    "PAUSE_MUSICVOL": "Music volume",
    "PAUSE_SFXVOL": "Effects volume",
    "PAUSE_SPEECHVOL": "Speech volume",
    "PAUSE_DEPORTATION": "Objectives",
    "PAUSE_OBJECTIVES": "Objectives",
    "PAUSE_SAVE": "Save",
    "PAUSE_BACK_TO_BIKE": "Back to the bike",
    "PAUSE_OPTIONS": "Options",
    "PAUSE_TRICK_LIST": "Trick list",
    "PAUSE_RESTARTSURE": "Restart the level?",
    "PAUSE_RETIRESURE": "Quit to the main menu?",
    "MESSAGEBOX_RETRY": "Retry",
    "MESSAGEBOX_QUITTOMAIN": "Quit to the main menu",
    "MESSAGEBOX_MISSIONSTART": "Demo run",
    # The country select and the multiplayer set-up.
    "COUNTRYSELECT_TITLE": "Choose a country",
    "MISSNAME_TRAINING_TRAINING": "Training ground",
    "MISSNAME_NEWYORK_CITY": "Harbour city",
    "MISSNAME_CANCUN_MISSION_CITY": "Beach town",
    "MISSNAME_AMS_MISSION_CITY": "Canal city",
    "MISSNAME_RIO_MISSION_CITY": "Carnival city",
    "MISSNAME_TOKYO_MISSION_CITY": "Neon city",
    "MISSNAME_NEWYORK_RACE": "Harbour city race",
    "MISSNAME_CANCUN_MISSION_RACE": "Beach town race",
    "MISSNAME_AMS_MISSION_RACE": "Canal city race",
    "MISSNAME_RIO_MISSION_RACE": "Carnival city race",
    "MISSNAME_CALIFORNIA_FINALRACE": "Desert final race",
    "LEVEL_ARIZONA": "Desert",
    "MP_JOIN_TITLE": "Join the game",
    "MP_PRESS_START": "Press start",
    "MP_SELECT_TO_JOIN": "Press A to join",
    "MP_DONE": "Ready",
    "MPGAMESELECT_TITLE": "Choose a game",
    "MPGAMESELECT_RACING": "Race",
    "MPGAMESELECT_RACING_DESC": "First past the last gate after the laps wins.",
    "MPGAMESELECT_TAG": "Tag",
    "MPGAMESELECT_TAG_DESC": "Ride into the one who is it, and keep away once you have passed it on.",
    "MPGAMESELECT_THEFT": "Theft",
    "MPGAMESELECT_THEFT_DESC": "Grab the bag and hold on to it longest before the time runs out.",
    "MPGAMESELECT_STUNT_CONTEST": "Stunt contest",
    "MPGAMESELECT_STUNT_CONTEST_DESC": "The most trick points before the time runs out wins.",
    "MPGAMESELECT_CRASHGRAB": "Crash grab",
    "MPGAMESELECT_CRASHGRAB_DESC": "Pick up the cash around the level; a crash drops what you carry.",
    "MP_PREF_TITLE": "Game options",
    "MP_PREF_TIMELIMIT": "Time limit",
    "MP_PREF_LAPNUM": "Laps",
    "MP_PREF_DEFAULTOPTIONS": "Default options",
    "MP_PREF_DEFAULTOPTIONS_LOWER": "Reset",
    "MP_PREF_MINS": "mins",
    # The demo mission's description, shown as a notice when it starts.
    "DESIGNER_CANCUN_SAND_INTRO": "Ride down the long floor of the demo level and take the ramp at the end as fast as "
                                  "you dare. Pull a trick in the air, land on both wheels and roll on to bank the "
                                  "points. A bail costs you the combo, and the rider is put back at the start of "
                                  "the floor. Scroll this notice with up and down, and press A when you have read "
                                  "it all. Good luck.",
}
# The save dialog, its titles and the new-record notices.
TEXTS.update({
    "LOAD_TITLE": "Load",
    "SAVE_TITLE": "Save",
    "LOADSAVE_XBX_CHECKING": "Checking the save drive...",
    "LOADSAVE_XBX_SAVING": "Saving. Please don't switch off.",
    "LOADSAVE_XBX_LOADING": "Loading profiles...",
    "LOADSAVE_XBX_DELETING": "Setting the damaged save aside...",
    "LOADSAVE_XBX_CREATE_ROOM": "There is not enough room to save. Free %d more blocks to save your progress.",
    "LOADSAVE_XBX_DASHBOARD": "Free blocks",
    "LOADSAVE_XBX_CONTINUE": "Continue without saving",
    "LOADSAVE_XBX_CREATE_PROFILE": "No profiles save was found. Create one now? It keeps your profiles and your options.",
    "LOADSAVE_XBX_DELETE_PROFILE": "The profiles save is damaged. It is kept aside as Profiles.damaged and the profiles start afresh. Press A to continue.",
    "LOADSAVE_XBX_RETRY_SAVE": "The save failed. Try again?",
    "LOADSAVE_XBX_RETRY_LOAD": "The profiles could not be loaded. Try again?",
    "LOADSAVE_XBX_RETRY_DELETE": "The damaged save could not be deleted. Try again?",
    "LOADSAVE_DISABLE_WARNING": "Auto-save will be switched off. Continue?",
    "LOADSAVE_XBX_AUTO": "Switch auto-save off? Your progress will then be saved only when you choose to save.",
    "LOADSAVE_XBX_SAVE": "Save your profiles and options now?",
    "MESSAGE_NEW_RECORD_HIGHEST_JUMP": "New record: highest jump!",
    "MESSAGE_NEW_RECORD_LONGEST_JUMP": "New record: longest jump!",
    "MESSAGE_NEW_RECORD_LONGEST_AIRTIME": "New record: longest air time!",
    "MESSAGE_NEW_RECORD_LONGEST_WHEELIE": "New record: longest wheelie!",
    "MESSAGE_NEW_RECORD_LONGEST_STOPPIE": "New record: longest stoppie!",
    "MESSAGE_NEW_RECORD_HIGHEST_SPIN": "New record: highest spin!",
    "MESSAGE_NEW_RECORD_BEST_AIR_TRICK": "New record: best air trick!",
    "MESSAGE_NEW_RECORD_BEST_GROUND_TRICK": "New record: best ground trick!",
    "MESSAGE_NEW_RECORD_BEST_COMBO_SCORE": "New record: best combo!",
    "MESSAGE_NEW_RECORD_LONG_PED_TOSS": "New record: longest pedestrian toss!",
    "MESSAGE_NEW_RECORD_LONG_BLOOD_SKID": "New record: longest blood skid!",
    "MESSAGE_NEW_RECORD_GREATEST_BLOOD_LOSS": "New record: greatest blood loss!",
    "MESSAGE_NEW_RECORD_LONGEST_BAIL": "New record: longest bail!",
    "MESSAGE_NEW_RECORD_HIGHEST_BAIL": "New record: highest bail!",
    "MESSAGE_NEW_RECORD_HIGHEST_BONE_BREAK": "New record: most bones broken!",
    "MESSAGE_NEW_RECORD_CRASH_SCORE": "New record: best crash score!",
})
# The unlock notices' and the demo objectives' texts.
TEXTS.update(make_objective_content.TEXTS)
# The map pages' texts, where no text above names them.
TEXTS.update({k: v for k, v in make_map_content.TEXTS.items() if k not in TEXTS})

# The HUD's stats table, player titles and the centre message's label id.
TEXTS.update({
    "BROKEN_LIMB_TORSO": "Torso",
    "BROKEN_LIMB_HEAD": "Skull",
    "BROKEN_LIMB_ARM_UR": "Right upper arm",
    "BROKEN_LIMB_ARM_LR": "Right forearm",
    "BROKEN_LIMB_ARM_UL": "Left upper arm",
    "BROKEN_LIMB_ARM_LL": "Left forearm",
    "BROKEN_LIMB_LEG_UR": "Right thigh",
    "BROKEN_LIMB_LEG_LR": "Right shin",
    "BROKEN_LIMB_LEG_UL": "Left thigh",
    "BROKEN_LIMB_LEG_LL": "Left shin",
    "BROKEN_LIMB_DEATH": "Dead",
    "MP_PLAYER1": "Player 1",
    "MP_PLAYER2": "Player 2",
    "MP_PLAYER3": "Player 3",
    "MP_PLAYER4": "Player 4",
    "ZORVEX": "Zorvex",
})

# The option, profile, keyboard and developer pages.
TEXTS.update({
    "OPTION_SELECT_JUKEBOX": "Jukebox",
    "OPTION_SELECT_JUKEBOX_DESC": "Choose the music that plays while you ride.",
    "OPTION_SELECT_CREDITS": "Credits",
    "OPTION_SELECT_CREDITS_DESC": "See who made the game.",
    "OPTION_SELECT_GAME": "Game options",
    "OPTION_SELECT_GAME_DESC": "Vibration, the free camera and automatic saving.",
    "OPTION_SELECT_SOUND": "Sound",
    "OPTION_SELECT_SOUND_DESC": "The volumes of the effects, the music and the speech.",
    "OPTION_SELECT_SAVE": "Save",
    "OPTION_SELECT_SAVE_DESC": "Save your profiles now.",
    "OPTION_SELECT_LOAD": "Load",
    "OPTION_SELECT_LOAD_DESC": "Load your profiles from the save drive.",
    "OPTION_CENTRE_SCREEN": "Centre screen",
    "OPTION_CENTRE_SCREEN_DESC": "Check that the picture sits in the middle of your screen.",
    "OPTION_SFX_VOLUME": "Effects volume",
    "OPTION_SFX_VOLUME_DESC": "How loud the engines, crashes and menus are.",
    "OPTION_MUSIC_VOLUME": "Music volume",
    "OPTION_MUSIC_VOLUME_DESC": "How loud the music is.",
    "OPTION_SPEECH_VOLUME": "Speech volume",
    "OPTION_SPEECH_VOLUME_DESC": "How loud the riders' voices are.",
    "OPTION_VIBRATION": "Vibration",
    "OPTION_FREECAM_INVERTED": "Invert free camera",
    "OPTION_SELECT_AUTOSAVE": "Auto-save",
    "OPTION_CONTROLLER_STYLE1": "Controller style",
    "OPTION_ON": "On",
    "OPTION_OFF": "Off",
    "LOADSAVE_TITLE": "Saving",
    "LOADSAVE_ENABLE_WARNING": "Auto-save will be switched on and your profiles saved now. Continue?",
    "PROFILE_SELECT_TITLE": "Profiles",
    "PROFILE_DELETE": "Delete this profile?",
    "PROFILE_NAME": "Name your profile",
    "CREATE_PROFILE": "Create a profile",
    "GAME_COMPLETE": "Game complete",
    "TIME_PLAYED": "Time played",
    "ENTER_NAME": "Enter a name",
    "DELETE": "Delete",
    "YES": "Yes",
    "NO": "No",
    "VKEY_MODECAPS": "Capitals",
    "VKEY_MODELOWER": "Lower case",
    "VKEY_MODESYMBOL": "Symbols",
    "VKEY_MODEACCENTLOWER": "Accents",
    "VKEY_MODEACCENTUPPER": "Accented capitals",
    "VKEY_SPACE": "Space",
    "VKEY_BACKSPACE": "Delete",
    "VKEY_DONE": "Done",
    "VKEY_PROFILE_WARNING_TITLE": "Name taken",
    "VKEY_PROFILE_EXISTS": "A profile of that name exists already. Choose another name.",
    "DEVMENU_TITLE": "Developer menu",
    "DEVMENU_TEST_PHYSICS": "Physics test",
    "DEVMENU_TEST_MATERIALS": "Materials test",
})


def readable(name):
    words = name.replace("_", " ").strip().lower()
    return words[:1].upper() + words[1:]


# The combo items' display names: bonuses, injuries and the scored items.
TEXTS.update({
    "BONUS_BAILSALVAGE": "Bail salvage",
    "BONUS_BAILTARGET": "Bail target",
    "BONUS_BODYBAGBONUS": "Body bag!",
    "BONUS_CARCRASH": "Car crash",
    "BONUS_CARJUMP": "Car jump",
    "BONUS_DISTANCE": "Bail distance",
    "BONUS_DISTANCEFLIGHT": "Flight distance",
    "BONUS_IMPACT": "Impact",
    "BONUS_NEARMISS": "Near miss",
    "BONUS_VANDALISM": "Vandalism",
    "BLOOD_LOSS": "Blood loss",
    "BLOOD_SKID": "Blood skid",
    "TRICK_PICKUP": "Pickup",
    "TRICK_PEDCHASE": "Pedestrian hit",
    "TRICK_POWERSLIDE": "Powerslide",
})

# The trick display's rows: the flip parts.
TEXTS.update({"TRICK_HALF_FLIP": "Half flip", "TRICK_FLIP": "Flip"})
TEXTS.update({"BONUS_%s_%s" % (side, hurt): "%s %s %s!" % (side.capitalize(), limb, hurt.lower())
              for side, limb, hurt in [
                  ("LEFT", "ankle", "BREAK"), ("RIGHT", "ankle", "BREAK"),
                  ("LEFT", "wrist", "BREAK"), ("RIGHT", "wrist", "BREAK")]})
for _limb in ("ARM", "LEG"):
    for _side in ("LEFT", "RIGHT"):
        for _hurt in ("BREAK", "FRACTURE"):
            TEXTS["BONUS_%s_%s_%s" % (_side, _limb, _hurt)] = "%s %s %s!" % (
                _side.capitalize(), _limb.lower(), _hurt.lower())
TEXTS.update({"BONUS_NECK_BREAK": "Broken neck!", "BONUS_NECK_FRACTURE": "Neck fracture!"})
# The level loading page: its caption, the level names and the tips.
TEXTS.update({
    "LEVEL_LOADING": "Loading",
    "LEVEL_CANCUN": "Cancun", "LEVEL_AMSTERDAM": "Amsterdam", "LEVEL_THEALPS": "The Alps",
    "LEVEL_NEWYORK": "New York", "LEVEL_RIO": "Rio", "LEVEL_TOKYO": "Tokyo", "LEVEL_TRAINING": "Training",
    "LEVEL_CALIFORNIA": "California",
    "INFOTAINMENT_MESSAGE_1": "Land with both wheels down to bank your combo.",
    "INFOTAINMENT_MESSAGE_2": "A spin and a flip in one jump score more than either alone.",
    "INFOTAINMENT_MESSAGE_3": "Bailed? You are back on the bike after a short wait.",
    "INFOTAINMENT_MESSAGE_4": "Grinds and wheelies keep a combo alive between jumps.",
    "INFOTAINMENT_MESSAGE_5": "Hold a pose longer for more points, but land it.",
    "INFOTAINMENT_MESSAGE_6": "Each level hides objectives: look around.",
    "INFOTAINMENT_MESSAGE_7": "Broken bones count too, if that is your thing.",
    "INFOTAINMENT_MESSAGE_8": "Change vehicles at the marked spots in free ride.",
    "INFOTAINMENT_MESSAGE_9": "The faster the run-up, the longer the air time.",
    "INFOTAINMENT_MESSAGE_10": "Save your profile often: progress lives there.",
})

# The in-game screens: results, the race result window, the objectives panel
# and the trick list.
TEXTS.update({
    "RACEPOS1": "1st", "RACEPOS2": "2nd", "RACEPOS3": "3rd", "RACEPOS4": "4th", "RACEPOS5": "5th", "RACEPOS6": "6th",
    "ENDRACE_CONGRATULATIONS": "Congratulations!", "ENDRACE_YOUCAME": "You came", "ENDRACE_OVERALLTIME": "Overall time",
    "RESULTS_POS": "Pos", "RESULTS_RIDER": "Rider", "RESULTS_TIME": "Time", "RESULTS_BESTLAP": "Best lap",
    "RESULTS_TIMEFLAG": "Time held", "RESULTS_TAGTITLE": "Tag results", "RESULTS_THEFTTITLE": "Theft results",
    "RESULTS_STUNTCONTESTTITLE": "Stunt contest results", "RESULTS_RACETITLE": "Race results",
    "RESULTS_CRASHGRABTITLE": "Crash grab results", "DEP_SECRET": "Secret objective",
    "DEP_TASKS_COMPLETE": "%1 of %2 tasks complete", "DEP_QUIT_MISSION": "Quit mission",
    "STATS_STATS": "Statistics", "TRICK_PLUS": "+", "TRICK_CURRENTHEADER": "Trick list",
    "TRICK_GROUND_TRICK": "Ground tricks", "TRICK_BAIL_POSE": "Bail poses",
})
# The party games: the letter game's word (at most 7 letters), the players'
# noun of the results rows and the letter game's lines. The word is short so
# that a demo letter game of two riders ends in five turns.
TEXTS.update({
    "MP_DEFAULT_INSULT": "OX", "MP_PLAYER_NOUN": "Player", "MP_PLAYER_INSULT": "is a",
    "MP_PLAYER_GOT_LETTER": "takes a letter", "MP_SCORE_TO_PASS": "Score to pass", "MP_GO_VERB": "Go",
})
# The story-mode reminder to open the level's briefing.
TEXTS.update({"HUD_TASK_REMINDER": "Press Back to see your tasks"})
# The mission giver's wrong-vehicle box and the mission notices of the map
# entities.
TEXTS.update({"MISSION_WRONG_VEHICLE": "Come back on the right ride: %(VEHICLE)s",
              "MISSION_WRONG_VEHICLE_ACCEPT": "OK", "MESSAGEBOX_MISSIONSUCCESS": "Mission complete",
              "MESSAGEBOX_MISSIONFAILED": "Mission failed"})
# The button-press bar's talk prompts of the map entities' markers.
TEXTS.update({"DESIGNER_NYC_BOSSTALKTO": "Talk to the boss", "VEHICLE_CHANGE_TALK": "Change your ride",
              "HUD_PRESS_TO_TALK": "Talk"})
# A tip that names the rider's first air trick (the signs tour shows it).
TEXTS.update({"DESIGNER_NYC_MINITUTORIAL": "Your first air trick: ![airtrick1]!"})
# The air-trick training's long tip, naming the first air trick (the kind
# swap tour shows it on the mini car, whose slot names nothing): its
# accented word straddles a tip's 255-byte limit, so the cut must drop the
# whole character.
# The car's slot names the trick "None".
_SWAP_TIP_HEAD = "Air trick: ![airtrick1]! "
_SWAP_TIP_FILL = ("Hold the trick button in the air, steer to pick a trick, and let go before the wheels touch. " * 3)[
    :254 - len(_SWAP_TIP_HEAD.replace("![airtrick1]!", "None"))]
TEXTS.update({"DESIGNER_TRAINING_TRICKS_AIR": _SWAP_TIP_HEAD + _SWAP_TIP_FILL + "\u00e9lan."})
# A training tip drawn with the nitro's own button and the rival's icon.
TEXTS.update({"DESIGNER_TRAINING_NITRO_USENITRO_SHORT": 'Tap ![control"nitro"]! to outrun the ![graphic"gui/devil_icon"]!'})
TEXTS.update({"DESIGNER_TRAINING_CRASHING_BAILTARGET_SHORT": "Bail onto the target"})
# The vehicle change point's questions, the vehicle's name put in.
TEXTS.update({"VEHICLE_CHANGE_CHANGE_DIALOG": "Swap rides here? New ride: %(VEHICLE)s",
              "VEHICLE_CHANGE_RETURN_DIALOG": "Swap back here? Your ride: %(VEHICLE)s"})


# The character select page: the riders' names, the stat titles and the
# players' banner.
SELECT_RIDER_NAMES = ["Quilo", "Vellum", "Heskett", "Morcar", "Dravholme", "QZ9", "Quint", "Tobin", "Wexby", "Tyq",
                      "Wendel", "Brannick", "Garrow", "Osterlund", "Olav", "The Devil"]
TEXTS.update({"CHARACTER%d" % n: name for n, name in enumerate(SELECT_RIDER_NAMES, 1)})
TEXTS.update({
    "CHARSELECT_TITLE": "Choose your rider",
    "STATS_AIR_CONTROL": "Air control", "STATS_FLIGHT": "Flight", "STATS_TOUGHNESS": "Toughness",
    "STATS_TRICK_SKILL": "Trick skill", "STATS_WHEELIE": "Wheelie", "STATS_STOPPIE": "Stoppie", "STATS_SPIN": "Spin",
    "STATS_NITRO_FILL": "Nitro fill", "STATS_NITRO_CAPACITY": "Nitro capacity", "STATS_SPEED": "Speed",
})


# The extras, the jukebox and the trick editor: headings, the five riders'
# bios (one value long enough to wrap over several rows) and their hints.
EXTRAS_BIO_NAMES = {1: "Morcar", 2: "Heskett", 3: "Jolter", 4: "Vellum", 5: "Quillo"}
TEXTS.update({
    "EXTRAS_TITLE": "Extras", "EXTRAS_PHOTO": "Photos", "EXTRAS_VIDEO": "Movies", "EXTRAS_RIDERS": "Rider bios",
    "EXTRAS_CATEGORY_PHOTOS": "Pictures of the riders, their bikes, their crashes and their friends.",
    "EXTRAS_CATEGORY_MOVIES": "Out-takes, tour footage and rider clips.",
    "EXTRAS_CATEGORY_RIDERS": "Everything you never wanted to know about the riders.",
    "EXTRAS_MOVIE_TITLE": "Movies", "JUKE_TITLE": "Jukebox", "JUKE_TRACK": "Track", "JUKE_SELECT": "Play",
    "JUKE_PLAY": "Preview", "JUKE_TOGGLE": "Tick", "TRICK_TITLE": "Trick editor", "TRICK_NEWHEADER": "Choices",
    "TRICK_AIR_TRICK": "Air tricks", "TRICK_NONE": "None", "EDIT": "Edit",
    "BIO_HEADING_BASICS": "The basics", "BIO_HEADING_KICKINGBACK": "Kicking back", "BIO_HEADING_DEVIL": "Devil",
    "BIO_HEADING_MX": "On the bike", "BIO_HEADING_LOCKED": "Locked",
    "BIO_HINT_MORCAR": "Win a race in the demo level to read Morcar's bio.",
    "BIO_HINT_QUILLO": "Finish every task of the demo level to read Quillo's bio.",
    "BIO_HINT_HESKETH": "Bail further than fifteen metres to read Heskett's bio.",
    "BIO_HINT_VELLUM": "Score a combo of five hundred points to read Vellum's bio.",
    "BIO_HINT_JOLTER": "Finish the whole story to read Jolter's bio, then go outside.",
})
for _n, _rider in EXTRAS_BIO_NAMES.items():
    TEXTS["BIO_NAME_RIDER%d" % _n] = _rider
    TEXTS["BIO_BIKE_RIDER%d" % _n] = "A dirt bike held together with tape and hope"
TEXTS["BIO_AWARDS_RIDER1"] = ("Regional champion twice, runner-up in the mud mile three years running, holder of the "
                              "longest wheelie through a car park and of a trophy for the most spectacular crash of "
                              "the season, which still hangs in the kitchen")

# The bios' field labels and each rider's own values, field by field.
BIO_LABELS = {
    "NAME": "Name", "DOB": "Born on", "HEIGHT": "Height", "WEIGHT": "Weight", "BORN": "Born in",
    "LIVE": "Lives in", "MOVIE": "Favourite film", "BAND": "Favourite band", "HOBBIES": "Hobbies",
    "POISON": "Drink", "PETHATE": "Pet hate", "PHRASE": "Says", "TATTOO": "Tattoos", "BIKE": "Rides",
    "LAID": "Best night out", "CHICK": "Idea of a good day", "POSITION": "Team role", "DEVIL": "Worst habit",
    "TRICK": "Best trick", "EVENT": "Favourite event", "INJURY": "Worst injury", "MOVIES": "Films made",
    "AWARDS": "Awards",
}
BIO_VALUES = {
    1: {"DOB": "3 March 1979", "HEIGHT": "1.83 m", "WEIGHT": "78 kg", "BORN": "a farm outside the harbour city",
        "LIVE": "a caravan behind the workshop", "MOVIE": "Anything with a car chase", "BAND": "Loud ones",
        "HOBBIES": "Fishing, welding, sleeping in", "POISON": "Strong tea", "PETHATE": "Flat tyres",
        "PHRASE": "\"Hold my helmet.\"", "TATTOO": "A spark plug on the left arm", "BIKE": "Raven",
        "LAID": "Any night after a win", "CHICK": "Mud, sun and a full tank", "POSITION": "Captain",
        "DEVIL": "Never reads the manual", "TRICK": "The long wheelie", "EVENT": "The mud mile",
        "INJURY": "Two cracked ribs, one of them twice", "MOVIES": "Three tour films"},
    2: {"DOB": "17 July 1981", "HEIGHT": "1.76 m", "WEIGHT": "71 kg", "BORN": "the beach town",
        "LIVE": "above a surf shop", "MOVIE": "Old westerns", "BAND": "Whatever the radio plays",
        "HOBBIES": "Surfing, cards", "POISON": "Lemonade", "PETHATE": "Early starts",
        "PHRASE": "\"That was on purpose.\"", "TATTOO": "None, yet", "BIKE": "Cobra",
        "LAID": "A beach fire with the crew", "CHICK": "Ride, swim, ride again", "POSITION": "Stunt rider",
        "DEVIL": "Late for everything", "TRICK": "The backflip", "EVENT": "The beach jump",
        "INJURY": "A broken collarbone", "MOVIES": "Two tour films", "AWARDS": "Beach jump winner"},
    3: {"DOB": "30 October 1977", "HEIGHT": "1.90 m", "WEIGHT": "92 kg", "BORN": "the canal city",
        "LIVE": "a boat on the canal", "MOVIE": "Monster films", "BAND": "Brass bands",
        "HOBBIES": "Boxing, cooking", "POISON": "Black coffee", "PETHATE": "Slow traffic",
        "PHRASE": "\"Again.\"", "TATTOO": "A chain round the neck", "BIKE": "Widowmaker",
        "LAID": "Never tells", "CHICK": "A long road and no speed limit", "POSITION": "Mechanic",
        "DEVIL": "Takes the engine apart to fix a light", "TRICK": "The superman", "EVENT": "The canal race",
        "INJURY": "A broken leg in three places", "MOVIES": "One tour film", "AWARDS": "Canal race winner"},
    4: {"DOB": "9 January 1983", "HEIGHT": "1.70 m", "WEIGHT": "64 kg", "BORN": "the carnival city",
        "LIVE": "wherever the tour goes", "MOVIE": "Cartoons", "BAND": "Drum bands",
        "HOBBIES": "Dancing, juggling", "POISON": "Fruit juice", "PETHATE": "Rain",
        "PHRASE": "\"Watch this!\"", "TATTOO": "Stars on both wrists", "BIKE": "Linebacker",
        "LAID": "Carnival night", "CHICK": "A crowd that cheers", "POSITION": "Show rider",
        "DEVIL": "Shows off", "TRICK": "The no-hander", "EVENT": "The carnival show",
        "INJURY": "A sprained wrist", "MOVIES": "Four tour films", "AWARDS": "Crowd favourite, three years"},
    5: {"DOB": "21 May 1980", "HEIGHT": "1.80 m", "WEIGHT": "75 kg", "BORN": "the neon city",
        "LIVE": "a flat with too many bikes in it", "MOVIE": "Space films", "BAND": "Electronic music",
        "HOBBIES": "Computer games, model kits", "POISON": "Cola", "PETHATE": "Loud phones",
        "PHRASE": "\"Nearly.\"", "TATTOO": "A circuit board on the back", "BIKE": "Cobra",
        "LAID": "A night at the arcade", "CHICK": "Rooftops at dawn", "POSITION": "Newcomer",
        "DEVIL": "Tries every trick once", "TRICK": "The spin", "EVENT": "The rooftop run",
        "INJURY": "A broken thumb", "MOVIES": "One tour film", "AWARDS": "Best newcomer"},
}
for _field, _label in BIO_LABELS.items():
    TEXTS["BIO_TEMPLATE_%s" % _field] = _label
for _n, _values in BIO_VALUES.items():
    for _field, _value in _values.items():
        TEXTS["BIO_%s_RIDER%d" % (_field, _n)] = _value
# The photo and movie captions: who or what each picture shows.
PHOTO_RIDERS = {"MORCAR": "Morcar", "HESKETT": "Heskett", "VELLUM": "Vellum", "QUILLO": "Quillo",
                "DRAVHOLM": "Dravholm"}
RIDER_SHOTS = ["%s before the start", "%s on the ramp", "%s in the air", "%s after the race", "%s at the workshop"]
TEXTS.update({"EXTRAS_PHOTO_TITLE_RIDERS": "The riders", "EXTRAS_PHOTO_TITLE_BIKES": "The bikes",
              "EXTRAS_PHOTO_TITLE_CRASHES": "The crashes", "EXTRAS_PHOTO_TITLE_BABES": "The crew and the fans"})
for _key, _rider in PHOTO_RIDERS.items():
    for _k, _shot in enumerate(RIDER_SHOTS):
        TEXTS["EXTRAS_PHOTO_CAPTION_RIDERS_%s%02d" % (_key, _k + 1)] = _shot % _rider
        TEXTS["EXTRAS_PHOTO_CAPTION_LOCKED_RIDERS_%s%02d" % (_key, _k + 1)] = "Keep riding to open this picture"
    TEXTS["EXTRAS_PHOTO_CAPTION_BIKES_%s01" % _key] = "%s's bike, clean for once" % _rider
    TEXTS["EXTRAS_PHOTO_CAPTION_CRASHES_%s01" % _key] = "%s meets the ground" % _rider
    for _kind in ("BIKES", "CRASHES"):
        TEXTS["EXTRAS_PHOTO_CAPTION_LOCKED_%s_%s01" % (_kind, _key)] = "Keep riding to open this picture"
for _k in range(1, 13):
    TEXTS["EXTRAS_PHOTO_CAPTION_BABES_%02d" % _k] = "At the track with the crew, day %d" % _k
    if _k <= 5:  # only the first five have a locked caption
        TEXTS["EXTRAS_PHOTO_CAPTION_LOCKED_BABES_%02d" % _k] = "Keep riding to open this picture"
MOVIE_RIDERS = ["Heskett", "Vellum", "Morcar", "Jolter", "Quillo"]
for _k in range(1, 6):
    TEXTS["EXTRAS_MOVIE_OUTTAKE_CAPTION_%02d" % _k] = "Out-takes, reel %d" % _k
    TEXTS["EXTRAS_MOVIE_TOUR_CAPTION_%02d" % _k] = "On tour, part %d" % _k
    TEXTS["EXTRAS_MOVIE_RIDER_CAPTION_%02d" % _k] = "%s rides" % MOVIE_RIDERS[_k - 1]
    TEXTS["EXTRAS_MOVIE_BABE_CAPTION_%02d" % _k] = "Behind the scenes, part %d" % _k
    for _kind in ("OUTTAKE", "TOUR", "RIDER", "BABE"):
        TEXTS["EXTRAS_MOVIE_%s_CAPTION_LOCKED_%02d" % (_kind, _k)] = "Keep riding to open this movie"

# The extras' walk: each category, a photo stepped full screen, a movie (the
# first press after it is swallowed), the bios; the jukebox's ticks, a
# preview and the stored selection (A answers each step of the first save).
EXTRAS_PAD = """\
# The extras, the jukebox and the trick editor (tools/run.sh --frames=7800
# --frontend-state=ID_MAINMENU_STATE --pad-script=Content/Host/Extras.pad).
0.0 0 insert
1.0 0 press UP
1.1 0 release UP
1.4 0 press UP
1.5 0 release UP
1.8 0 press A
1.9 0 release A
4.5 0 press UP
4.6 0 release UP
5.0 0 press A
5.1 0 release A
7.5 0 press RIGHT
7.6 0 release RIGHT
8.3 0 press A
8.4 0 release A
10.5 0 press RIGHT
10.6 0 release RIGHT
12.5 0 press RIGHT
12.6 0 release RIGHT
14.5 0 press B
14.6 0 release B
17.0 0 press DOWN
17.1 0 release DOWN
19.5 0 press RIGHT
19.6 0 release RIGHT
20.3 0 press RIGHT
20.4 0 release RIGHT
21.0 0 press B
21.1 0 release B
23.5 0 press DOWN
23.6 0 release DOWN
24.0 0 press A
24.1 0 release A
26.5 0 press A
26.6 0 release A
31.0 0 press DOWN
31.1 0 release DOWN
33.0 0 press B
33.1 0 release B
34.0 0 press B
34.1 0 release B
36.5 0 press DOWN
36.6 0 release DOWN
37.0 0 press A
37.1 0 release A
39.5 0 press DOWN
39.6 0 release DOWN
39.8 0 press DOWN
39.9 0 release DOWN
40.1 0 press DOWN
40.2 0 release DOWN
41.0 0 press LEFT
41.1 0 release LEFT
43.0 0 press RIGHT
43.1 0 release RIGHT
44.5 0 press RIGHT
44.6 0 release RIGHT
47.0 0 press B
47.1 0 release B
49.5 0 press B
49.6 0 release B
52.5 0 press UP
52.6 0 release UP
53.0 0 press A
53.1 0 release A
55.5 0 press A
55.6 0 release A
58.0 0 press X
58.1 0 release X
58.5 0 press DOWN
58.6 0 release DOWN
59.0 0 press X
59.1 0 release X
59.5 0 press Y
59.6 0 release Y
63.0 0 press A
63.1 0 release A
65.0 0 press A
65.1 0 release A
67.0 0 press A
67.1 0 release A
69.0 0 press A
69.1 0 release A
"""

# The trick editor opens from the story map's X. After the jukebox, back
# through the options to the main menu; story mode, a new profile and its
# first rider as the story walk makes them (Content/Host/Story.pad up to the
# map); on the map a press ends the reveal, then X; in the editor a row, a
# slot edited and swapped, B (every list restored, back to the map), X
# again, a swap and A (kept and saved, back to the map).
TRICK_EDITOR_STEPS = [
    (22.0, "press DOWN"), (22.5, "press X"), (26.5, "press DOWN"), (27.0, "press X"), (27.5, "press DOWN"),
    (28.0, "press A"), (29.0, "press B"), (34.0, "press DOWN"), (34.5, "press X"), (38.0, "press DOWN"),
    (38.5, "press X"), (39.0, "press DOWN"), (39.5, "press A"), (41.0, "press A"),
]


def extras_trick_editor_walk(start=75.0):
    import make_map_content
    lines = []
    if start > 0:
        lines += ["# Back to the main menu, then story mode to the map and its trick editor.",
                  "%.1f 0 press B" % (start - 2.5), "%.1f 0 release B" % (start - 2.4)]
    for line in make_map_content.STORY_PAD.splitlines():
        parts = line.split()
        if not parts or parts[0].startswith("#") or parts[2] == "insert":
            continue
        if float(parts[0]) > 18.5:
            break
        lines.append("%.1f %s" % (start + float(parts[0]), " ".join(parts[1:])))
    for at, step in TRICK_EDITOR_STEPS:
        button = step.split()[1]
        lines.append("%.1f 0 %s" % (start + at, step))
        lines.append("%.1f 0 release %s" % (start + at + 0.1, button))
    return "\n".join(lines) + "\n"


# The stats windows' files: each entry a name and its rows (title string
# name, value 0 to 8), the values drawn from the name so that every entry
# differs.
CHARACTER_STAT_ROWS = [("AirControl", "STATS_AIR_CONTROL"), ("Flight", "STATS_FLIGHT"),
                       ("Toughness", "STATS_TOUGHNESS"), ("TrickSkill", "STATS_TRICK_SKILL")]
VEHICLE_STAT_ROWS = [("Wheelie", "STATS_WHEELIE"), ("Stoppie", "STATS_STOPPIE"), ("Spin", "STATS_SPIN"),
                     ("NitroFill", "STATS_NITRO_FILL"), ("NitroCapacity", "STATS_NITRO_CAPACITY"),
                     ("Speed", "STATS_SPEED")]
# The vehicle names of the free-ride list (both variants of the two-variant
# bikes), as the vehicle select page forms its keys; file order keeps each
# shorter name before the longer ones that contain it.
FREE_RIDE_VEHICLES = (["QX_Dirt_%d" % n for n in range(1, 15)] + ["QX_Moto_%d" % n for n in range(1, 16)] +
                      ["Voviv_Truck", "Icecream_Van", "Mini_Car", "Mower", "Golf_Kart", "Beech_Buggy", "QX_Kart_1",
                       "QX_ATV_1", "Mini_Moto", "QX_Trike_1"])


def stats_xml(container, element, key, names, rows):
    lines = ['<Root FileVersion="1.0000000">', "  <%s>" % container]
    for n, name in enumerate(names):
        fields = ['%s="%s"' % (key, name)]
        for r, (row, title) in enumerate(rows):
            fields.append('%sTitle="%s" %sVal="%d"' % (row, title, row, 2 + (n * 5 + r * 3) % 7))
        lines.append("    <%s %s />" % (element, " ".join(fields)))
    lines += ["  </%s>" % container, "</Root>"]
    return ("\n".join(lines) + "\n").encode("ascii")


def character_stats_xml():
    return stats_xml("CharacterStats", "Character", "CharacterName", ["rider%d" % n for n in range(1, 17)],
                     CHARACTER_STAT_ROWS)


def vehicle_stats_xml():
    return stats_xml("VehicleStats", "Vehicle", "VehicleName", FREE_RIDE_VEHICLES, VEHICLE_STAT_ROWS)


# The texts of the boot and main menu pages, marked in each string file but
# the English ones with its language, so that the language a player picks
# shows on the screens.
BOOT_MENU_STRINGS = [
    "SELECT", "START_CONTINUE", "DISPLAYHZTITLE", "DISPLAYHZ", "TESTINGHZ", "CONFIRMHZ", "AUTORETURNHZ", "YES",
    "NO", "TEST60HZ", "BACK", "CONFIRM", "MISSSELECT_TITLE", "MISSSELECT_STORYMODE", "STORYMODE_DESC",
    "MISSSELECT_DEVILRUSH", "MISSSELECT_DEVILRUSH_DESC", "MISSSELECT_FREERIDE", "FREERIDE_DESC",
    "MISSSELECT_MULTIPLAYER", "MULTIPLAYER_DESC", "MISSSELECT_EXTRAS", "EXTRAS_DESC", "MISSSELECT_OPTIONS",
    "MISSSELECT_OPTIONS_DESC", "MISSSELECT_DEVMENU", "MISSSELECT_DEVMENU_DESC",
]
LANGUAGE_MARKS = {"fr": "fr", "de": "de", "es": "es", "it": "it"}


def marked_strings_text(names, code):
    marked = {name: "%s [%s]" % (TEXTS.get(name, readable(name)), LANGUAGE_MARKS[code])
              for name in BOOT_MENU_STRINGS if code in LANGUAGE_MARKS}
    return "".join("%s\t%s\r\n" % (name, marked.get(name, TEXTS.get(name, readable(name))))
                   for name in names).encode("utf-8")


def strings_text(names):
    # One entry a line: name, a tab, the text; CR LF line ends.
    return "".join("%s\t%s\r\n" % (name, TEXTS.get(name, readable(name))) for name in names).encode("utf-8")


# The demo mission's transfers (the story's levels and missions are
# make_map_content.py's).
# A transfer's screen name is the name of its text in the string table (the
# level statistics look it up by the name's hash).
TEXTS.update({"DESIGNER_TRAINING_TRANSFER1": "Crate by the ramp", "DESIGNER_TRAINING_TRANSFER2": "Roof of the shed"})
TRANSFERS_FILE = "Settings/Transfers/DemoTransfers.xml"


def transfers_xml():
    lines = ['<Root FileVersion="1.0000000">',
             '  <Transfer EntityName="transfer_crate" ScreenName="DESIGNER_TRAINING_TRANSFER1" />',
             '  <Transfer EntityName="transfer_roof" ScreenName="DESIGNER_TRAINING_TRANSFER2" />',
             "</Root>"]
    return ("\n".join(lines) + "\n").encode("ascii")


def compile_startup():
    luac = shutil.which("luac5.1")
    if luac is None:
        sys.exit("make_content: luac5.1 is missing (Debian package lua5.1)")
    target = os.path.join(CONTENT, "scripts", "startup.luc")
    os.makedirs(os.path.dirname(target), exist_ok=True)
    # Run beside the source so that the chunk records "scripts/startup.lua"
    # as its source name, not a path of this machine.
    subprocess.run([luac, "-o", target, STARTUP_SOURCE], check=True, cwd=SCRIPT_SOURCES)
    print("wrote", os.path.relpath(target, TOP))


def compile_object_scripts():
    """The demo level's scripted objects: each source below
    SCRIPT_SOURCES/scripts/levels/Demo compiled to its ".luc"."""
    luac = shutil.which("luac5.1")
    folder = os.path.join("scripts", "levels", "Demo")
    for name in sorted(os.listdir(os.path.join(SCRIPT_SOURCES, folder))):
        if not name.endswith(".lua"):
            continue
        source = os.path.join(folder, name)
        target = os.path.join(CONTENT, folder, name[:-4] + ".luc")
        os.makedirs(os.path.dirname(target), exist_ok=True)
        subprocess.run([luac, "-o", target, source], check=True, cwd=SCRIPT_SOURCES)
        print("wrote", os.path.relpath(target, TOP))


SOUND_SCRIPTS = ["scripts/soundlook.lua", "scripts/soundsetup.lua"]  # below SCRIPT_SOURCES
SOUND_CUES_SOURCE = "Settings/Sound.xml"  # below SCRIPT_SOURCES

# Every key of a cue after its name and sample names, in the order the game
# reads them, with the value the game takes when the key is absent.
CUE_KEYS = [
    ("Type", "0"), ("Volume", "1.0"), ("MinAudDist", "5.0"), ("MaxAudDist", "75.0"), ("IsLooping", "0"),
    ("IsGlobal", "0"), ("IsRandom", "0"), ("Is3D", "0"), ("IsStereo", "0"), ("IsEnvelope", "0"),
    ("IsSentance", "0"), ("ReverbLevel", "0.0"), ("FadeVol", "0.5"), ("MinRandom", "1.0"), ("MaxRandom", "5.0"),
    ("MinLenRandom", "1.0"), ("MaxLenRandom", "5.0"), ("FadeOutTimeMod", "2.0"), ("FadeInTimeMod", "2.0"),
    ("FadeToV2TimeMod", "2.0"), ("LFO1RateMod", "0.0"), ("LFO2RateMod", "0.0"), ("LFO3RateMod", "0.0"),
    ("LFO1AmplitudeMod", "0.2"), ("LFO2AmplitudeMod", "0.2"), ("LFO3AmplitudeMod", "0.2"), ("LFO1Type", "0"),
    ("LFO2Type", "0"), ("LFO3Type", "0"), ("SlowMo", "1"), ("FadeInStartPoint", "0.0"), ("FadeInEndPoint", "0.0"),
    ("FadeOutStartPoint", "0.0"), ("FadeOutEndPoint", "0.0"), ("FadeInStartPitch", "0"), ("FadeInEndPitch", "0"),
    ("FadeOutStartPitch", "0"), ("FadeOutEndPitch", "0"), ("CodeCrossFade", "0"), ("SampleOverLap", "0.2"),
    ("SampleLength", "1.0"),
]


def sound_cues_xml():
    tree = ElementTree.parse(os.path.join(SCRIPT_SOURCES, SOUND_CUES_SOURCE))
    lines = ['<Root FileVersion="1.0000000">', "  <SoundCues>"]
    for cue in tree.getroot().find("SoundCues").findall("Cue"):
        given = dict(cue.attrib)
        count = int(given.get("NumberOfSounds", "0"))
        keys = [("CueName", given.pop("CueName")), ("NumberOfSounds", str(count))]
        given.pop("NumberOfSounds", None)
        keys += [("SoundName%d" % i, given.pop("SoundName%d" % i)) for i in range(1, count + 1)]
        keys += [(key, given.pop(key, default)) for key, default in CUE_KEYS]
        if given:
            sys.exit("make_content: cue %s has unknown keys %s" % (keys[0][1], sorted(given)))
        lines.append("    <Cue %s />" % " ".join('%s="%s"' % pair for pair in keys))
    lines += ["  </SoundCues>", "</Root>"]
    return ("\n".join(lines) + "\n").encode("ascii")

TRICKS_SOURCE = os.path.join(TOP, "Code", "Game", "vehicles", "TrickTable.cpp")

# Scoring values of the root element, in the order the game reads them.
TRICK_SCORING = [
    ("mBigAirTime", "%.7f", 0.5), ("mBigAirScore", "%d", 100), ("mSafeGroundTime", "%.7f", 0.5),
    ("mXRotScore", "%d", 250), ("mYRotScore", "%d", 150), ("mZorvexFireMultiplier", "%.7f", 2.0),
    ("mMinGTHoldingScore", "%.7f", 25.0), ("mMaxGTHoldingScore", "%.7f", 100.0), ("mMinGTSpeed", "%.7f", 5.0),
    ("mGTSpeedMultiplier", "%.7f", 1.0), ("mMaxGTSpeed", "%.7f", 25.0),
]

# Trick ids scored as ground tricks (held, with the speed-dependent rate).
GROUND_TRICKS = {3: "Bicycle", 4: "PowerDown", 6: "WallRide", 83: "Grind"}
# The wheelie and the stoppie are held too but stay unmarked (scored by the
# time held): the scoring sends a marked trick's score to the ground-trick
# record, so theirs would never reach the wheelie and stoppie records,
# events and objectives.
UNMARKED_HELD_TRICKS = {1: "Wheelie", 2: "Stoppie"}

BONUS_SCORES = {
    "None": 0, "NoHander": 250, "DistanceFlight": 500, "Vandalism": 100, "NearMiss": 200, "CarJump": 500,
    "CarCrash": 300, "RoadKill": 150, "Powerslide": 250, "Transfer": 1000, "Pickup": 100, "BodyBagBonus": 1000,
    "Distance": 100, "BailTarget": 500, "Impact": 300, "Blood_Loss": 50, "Blood_Skid": 50, "BailSalvage": 250,
    "Generic": 100,
}


def trick_names():
    # (id, element name) of every trick and the bonus names in id order, as
    # the game's tables hold them.
    with open(TRICKS_SOURCE, encoding="ascii") as source:
        text = source.read()
    tricks = [(int(i), name) for i, name in re.findall(r'\{(\d+), "([A-Za-z0-9_]+)", "TRICK_[A-Z0-9_]+"\}', text)]
    bonuses = re.findall(r'\{\d+, "([A-Za-z_]+)"\},', text)[:33]
    if [i for i, _ in tricks] != list(range(143)) or len(bonuses) != 33:
        sys.exit("make_content: the trick or bonus names in %s are not as expected" % TRICKS_SOURCE)
    return tricks, bonuses


def trick_fields(trick_id, name):
    # The project's own values: ground tricks score by time held, air tricks
    # and rider tricks once with an animation, poses as bail poses.
    fields = {"InitialScore": 0, "MinHoldingTime": 0.5, "HoldingScore": 100, "MultiplierAffected": 1,
              "MultiplierIncremented": 1, "IsLandable": 0.0, "IsAnimation": 0, "IsGroundTrick": 0, "IsAirTrick": 0,
              "IsBailPose": 0, "UseFullCollision": 0}
    step = (trick_id % 5) * 50
    if trick_id in GROUND_TRICKS:
        fields.update(IsGroundTrick=1, HoldingScore=150 if trick_id == 83 else 100,
                      InitialScore=500 if trick_id == 4 else 0)
    elif trick_id in UNMARKED_HELD_TRICKS:
        pass
    elif trick_id == 5:  # Nitro
        fields.update(HoldingScore=20, MultiplierAffected=0, MultiplierIncremented=0)
    elif name.startswith("Pose_"):
        fields.update(IsAnimation=1, IsBailPose=1, InitialScore=500 + step, UseFullCollision=1)
    elif "Flr_" in name:
        # The bikes' named floor tricks are held on the ground: only ground
        # tricks fill the two-button slots, and their meter is the ground
        # balance. The special ones have no clips in the demo, so they stay
        # out of the slots.
        ground = 0 if "Special" in name else 1
        fields.update(IsAnimation=1, IsGroundTrick=ground, InitialScore=750 + step, HoldingScore=75)
    elif trick_id != 0:
        fields.update(IsAnimation=1, IsAirTrick=1, IsLandable=1.0, InitialScore=1000 + step, HoldingScore=50)
    if fields["IsAnimation"]:
        fields.update(LoopStart=10, LoopEnd=20, Speed=1.0, LoopSpeed=1.0)
    fields["RestrictedToRider"] = -1
    fields.update(make_anim_content.trick_clip_fields(trick_id, name))
    return fields


def tricks_xml():
    tricks, bonuses = trick_names()
    def value(v):
        return "%.7f" % v if isinstance(v, float) else str(v)
    lines = ['<Root FileVersion="1.0000000" %s>' % " ".join(
        '%s="%s"' % (key, form % default) for key, form, default in TRICK_SCORING), "  <Tricks>"]
    for trick_id, name in tricks[1:]:
        fields = trick_fields(trick_id, name)
        lines.append("    <%s %s />" % (name, " ".join('%s="%s"' % (k, value(v)) for k, v in fields.items())))
    lines += ["  </Tricks>", "  <Bonuses>"]
    for name in bonuses:
        score = BONUS_SCORES.get(name, 400 if name.startswith("Break_") else 200)
        lines.append('    <%s Score="%d" />' % (name, score))
    lines += ["  </Bonuses>", "</Root>"]
    return ("\n".join(lines) + "\n").encode("ascii")


# The demo sample banks. Tests read GENERIC: keep its entries in this order.
SOUND_BANKS = {
    "Sound/GENERIC/GENERIC.xwb": [
        wavebank.Entry("sine_440", "pcm", 1, 16, 22050, 440.0, 0.5),
        wavebank.Entry("sine_880_8bit", "pcm", 1, 8, 11025, 880.0, 0.5),
        wavebank.Entry("sine_330_stereo", "pcm", 2, 16, 22050, 330.0, 0.25),
        wavebank.Entry("adpcm_sine_440", "adpcm", 1, 16, 22050, 440.0, 0.5),
        # 225 Hz is 98 frames a period at 22050 Hz: the loop holds ten.
        wavebank.Entry("loop_sine_225", "pcm", 1, 16, 22050, 225.0, 980 / 22050, loop_frames=980),
        # Short knocks of the rider's bones, scrapes, splashes and notices.
        wavebank.Entry("bone_crack", "pcm", 1, 16, 22050, 1200.0, 0.12),
        wavebank.Entry("scrape", "adpcm", 1, 16, 22050, 700.0, 0.3, amplitude=0.3),
        wavebank.Entry("splash", "pcm", 1, 16, 22050, 300.0, 0.4, amplitude=0.4),
        wavebank.Entry("chime", "pcm", 1, 16, 22050, 1320.0, 0.4, amplitude=0.4),
    ],
    # The demo level has no row of its own in the level sound table, so it
    # takes the default row's level bank and its two pedestrian banks.
    "Sound/LEVELS/NEWYORK/NEWY.xwb": [
        wavebank.Entry("level_hum", "pcm", 1, 16, 22050, 165.0, 0.5),
        wavebank.Entry("level_wind", "adpcm", 1, 16, 22050, 247.0, 0.5),
    ],
    "Sound/LEVELS/NEWYORK/PEDS/PEDSNYG.xwb": [
        wavebank.Entry("ped_shout", "pcm", 1, 16, 22050, 523.0, 0.2),
    ],
    "Sound/LEVELS/NEWYORK/PEDS/PEDSNY1.xwb": [
        wavebank.Entry("ped_call", "pcm", 1, 8, 11025, 392.0, 0.2),
    ],
    # The dirt bike's bank (bike type 1) is make_engine_sounds.py's.
    # The AI traffic cars' bank: their engine hum.
    "Sound/VEHICLES/TRAFFIC.xwb": [
        wavebank.Entry("traffic_hum", "pcm", 1, 16, 22050, 98.0, 0.5),
    ],
    "Sound/SMASHERS/GENSMASH.xwb": [
        wavebank.Entry("smash_low", "pcm", 1, 16, 22050, 110.0, 0.3),
        wavebank.Entry("smash_mid", "pcm", 1, 8, 11025, 220.0, 0.3),
        wavebank.Entry("smash_high", "adpcm", 1, 16, 22050, 880.0, 0.2),
        # The demo boxes' break: a tone no other cue uses, so that a sound
        # capture shows the break apart from the collisions around it.
        wavebank.Entry("smash_box", "pcm", 1, 16, 22050, 2637.0, 0.4, amplitude=0.8),
    ],
    # The cardboard smashers' bank, loaded only while such a smasher stands:
    # the piles tour's boxes break with its tone.
    "Sound/SMASHERS/CRDSMASH.xwb": [
        wavebank.Entry("crd_smash", "pcm", 1, 16, 22050, 1568.0, 0.35, amplitude=0.7),
    ],
    # The plastic smashers' bank: the credits roll's barrier breaks with it.
    "Sound/SMASHERS/PLASMASH.xwb": [
        wavebank.Entry("pla_smash", "pcm", 1, 16, 22050, 1175.0, 0.3, amplitude=0.6),
    ],
    # The oil drums' bank: the objective-kinds tour's drum stands with it.
    "Sound/SMASHERS/OILSMASH.xwb": [
        wavebank.Entry("oil_smash", "pcm", 1, 16, 22050, 392.0, 0.4, amplitude=0.7),
    ],
}


# The keyboard's pad (see Platform/PadKeys.h for the names); F11 stays with
# the window, which switches full screen with it.
KEYBOARD_TABLE = """\
# The keyboard's pad: the keys that drive the pad in port 0 while the game
# runs in a window (tools/run.sh --window).
#
# One binding a line: <key> <control>. Keys are named by their place on a US
# keyboard: A to Z, 0 to 9, F1 to F12 (not F11, which switches full screen),
# Return, Escape, Backspace, Tab, Space, Up, Down, Left, Right, LeftShift,
# RightShift, LeftCtrl, RightCtrl, LeftAlt, RightAlt, KP0 to KP9 and the
# others listed in the README. Controls are the buttons UP DOWN LEFT RIGHT
# START BACK LTHUMB RTHUMB A B X Y BLACK WHITE LTRIGGER RTRIGGER, or a stick
# word and a direction: LX+ LX- LY+ LY- RX+ RX- RY+ RY-. A key may drive
# several controls, and a control may have several keys.

# Left stick
W           LY+
S           LY-
A           LX-
D           LX+
# Direction pad
Up          UP
Down        DOWN
Left        LEFT
Right       RIGHT
# Right stick
I           RY+
K           RY-
J           RX-
L           RX+
# Buttons
Space       A
LeftShift   B
Backspace   B
Q           X
E           Y
Z           WHITE
C           BLACK
F           LTRIGGER
R           RTRIGGER
V           LTHUMB
N           RTHUMB
Return      START
Escape      BACK
"""


def write_sound_content():
    for path, entries in SOUND_BANKS.items():
        write(path, wavebank.make_bank(entries))
    write(make_engine_sounds.BANK_PATH, make_engine_sounds.bank_bytes())
    for path, data in make_engine_sounds.kind_banks():
        write(path, data)
    # The stand-in device only reads the effects image's size.
    names = ["Reserved0", "Reserved1", "Reserved2", "I3DL2Reverb", "Crosstalk"]
    write("Sound/dsstdfx.bin",
          b"DSFX" + struct.pack("<II", 1, len(names)) + b"".join(n.encode("ascii").ljust(16, b"\0") for n in names))


def main():
    if sys.argv[1:] == ["--pack"]:
        pack_archive()
        return
    if sys.argv[1:]:
        sys.exit("usage: tools/make_content.py [--pack]")
    write("Settings/Settings.xml", settings_xml())
    for code in LANGUAGES:
        write("Strings/text_%s.txt" % code, marked_strings_text(string_names(), code))
    compile_startup()
    compile_object_scripts()
    with open(os.path.join(SCRIPT_SOURCES, STARTUP_SOURCE), "rb") as source:
        write(STARTUP_SOURCE, source.read())
    for script in SOUND_SCRIPTS:
        with open(os.path.join(SCRIPT_SOURCES, script), "rb") as source:
            write(script, source.read())
    write("Settings/Sound.xml", sound_cues_xml())
    write("Settings/Tricks.xml", tricks_xml())
    for relative, data in make_anim_content.trick_clip_files(dict(trick_names()[0])):
        write(relative, data)
    write("Settings/GameProgression.xml", make_map_content.progression_xml())
    write("Settings/FECharacterStats.xml", character_stats_xml())
    write("Settings/FEVehicleStats.xml", vehicle_stats_xml())
    write(TRANSFERS_FILE, transfers_xml())
    make_objective_content.main(write)
    make_shaders.main()
    write_sound_content()
    make_model_content.main(write)
    make_anim_content.main(write)
    write("Movies/int-ntsc.xmv", make_movie.demo_movie(10))
    write("Movies/int-pal.xmv", make_movie.demo_movie(8))
    for name in make_movie.BOOT_MOVIES:
        write("Movies/%s-ntsc.xmv" % name, make_movie.boot_movie(name, 10))
        write("Movies/%s-pal.xmv" % name, make_movie.boot_movie(name, 8))
    for name in make_movie.EXTRAS_MOVIES:
        write("Movies/Extras/%s-ntsc.xmv" % name, make_movie.extras_movie(name, 10))
        write("Movies/Extras/%s-pal.xmv" % name, make_movie.extras_movie(name, 8))
    make_particle_content.main(write)
    make_font_content.main(write)
    make_gui_content.main(write)
    make_level_content.main(write, os.path.join(build_tools(), "zorvex-level"), CONTENT)
    write("Host/Keyboard.txt", KEYBOARD_TABLE.encode("ascii"))
    write("Host/Extras.pad", (EXTRAS_PAD + extras_trick_editor_walk()).encode("ascii"))
    make_sound_streams.main(write)
    make_camera_content.main(write)
    # The debug views' runs.
    import make_debug_draw_content
    make_debug_draw_content.main(write)
    # ---- The sound and HUD runs (fx_tour_outcomes.py) ----
    import make_gui_tail_content
    make_gui_tail_content.main(write, os.path.join(build_tools(), "zorvex-level"), CONTENT)
    check_case_clashes()
    pack_archive()


# The game's lookup is case-blind and takes the first folder that matches, so
# two names that differ only in case would hide one another's files.
def check_case_clashes():
    for folder, folders, files in os.walk(CONTENT):
        seen = {}
        for name in folders + files:
            other = seen.setdefault(name.lower(), name)
            if other != name:
                sys.exit("make_content: '%s' and '%s' in %s differ only in case" %
                         (other, name, os.path.relpath(folder, TOP)))


# Folders of Content/ that are not archive content: the program's sections,
# the host's own settings, and the streamed sounds, which the platform opens
# as loose files.
NOT_ARCHIVED = {"Sections", "Host"}
NOT_ARCHIVED_BELOW = {"Sound": {"streams"}}


# Builds the packer and the level tool into build/tools; returns the folder.
def build_tools():
    build = os.path.join(TOP, "build", "tools")
    subprocess.run(["cmake", "-S", TOP, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DZORVEX_TESTS=OFF", "-DZORVEX_BENCH=OFF", "-DZORVEX_GAME=OFF"],
                   check=True, stdout=subprocess.DEVNULL)
    # JOBS limits the build's parallel jobs, as for tools/test.sh.
    jobs = os.environ.get("JOBS") or str(os.cpu_count() or 1)
    subprocess.run(["cmake", "--build", build, "-j", jobs, "--target", "zorvex-pack", "zorvex-level"], check=True,
                   stdout=subprocess.DEVNULL)
    return build


def pack_archive():
    build = build_tools()
    stage = tempfile.mkdtemp(prefix="zorvex-content-")
    try:
        for entry in sorted(os.listdir(CONTENT)):
            if entry in NOT_ARCHIVED or entry.startswith("archive."):
                continue
            source = os.path.join(CONTENT, entry)
            if os.path.isdir(source):
                left_out = NOT_ARCHIVED_BELOW.get(entry, set())
                shutil.copytree(source, os.path.join(stage, entry),
                                ignore=lambda folder, names: [n for n in names if folder == source and n in left_out])
        subprocess.run([os.path.join(build, "zorvex-pack"), stage, os.path.join(CONTENT, "archive.xml")], check=True)
    finally:
        shutil.rmtree(stage)


if __name__ == "__main__":
    main()
