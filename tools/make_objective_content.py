#!/usr/bin/python3
"""Makes the unlockable items and the demo level's objectives in Content/
(called by make_content.py):

  Settings/UnlockableItems.xml   all 266 items by their key names: most
                                 available from the start; a few of the demo
                                 level (level 1) with a combo, crash, bail,
                                 objective tag, all-objectives or level-won
                                 criterion
  Levels/Demo/Objectives.xml     the demo level's objectives: a long jump, an
                                 air time, the "box01" smasher, a total score,
                                 a container needing both of its two and a
                                 long wheelie (the score of one wheelie);
                                 each with a medium description (the line
                                 under its name in the rush task list)
                                 and a second list ("DemoKinds") that a tour
                                 loads beside them: a mission objective, a
                                 broken-bones count and a mini car's score
"""

LEVEL = "Levels/Demo"


def item_key_names():
    levels = ["Level_0_Training", "Level_1_New_York", "Level_2_Cancun", "Level_3_Amsterdam", "Level_4_Rio",
              "Level_5_Tokyo", "Race_Level_1_Subway", "Race_Level_2_Temple", "Race_Level_3_Rooftops",
              "Race_Level_4_Shanty_Town", "Race_Level_5_Arizona"]
    names = list(levels) + ["Freeride_" + level for level in levels]
    names += ["Intro_Movie", "End_of_Game_Sequence"]

    def run(pattern, count):
        return [pattern % n for n in range(1, count + 1)]

    names += run("Movie_Out_take_%d", 5) + run("Tour_Footage_%d", 5) + run("Rider_Footage_%d", 5)
    names += run("Babe_Footage_%d", 5) + ["Voviv_Skit_Footage"]
    for prefix in ("Dirt_Bike_Type_", "Street_Fighter_"):
        for n in range(1, 8):
            names += ["%s%d_Mark_I" % (prefix, n), "%s%d_Mark_II" % (prefix, n)]
    names += ["Devil_Bike"] + run("Fun_Vehicle_%d", 10) + ["Devil_Rider"]
    names += run("Dirt_Bike_Air_Trick_%d", 23) + run("Street_Fighter_Air_Trick_%d", 23) + run("Bail_Pose_%d", 14)
    names += run("Dirt_Bike_Ground_Trick_%d", 8) + run("Street_Fighter_Ground_Trick_%d", 8)
    names += run("Main_Menu_Backdrop_%d", 6)
    riders = ["Bram_Morcar", "Dougal_Quillo", "Lorne_Hesketh", "Ned_Vellum", "Jolter_Dravholme"]
    names += ["Bio_" + rider for rider in riders]
    # The key names join one rider's parts without an underscore; kept as the items file names them.
    joined = {"Lorne_Hesketh"}
    for rider in riders:
        sep = "" if rider in joined else "_"
        names += ["%s%sPicture_%d" % (rider, sep, n) for n in range(1, 6)]
    for kind in ("Bike_Picture", "Wound_Picture"):
        names += ["%s%s%s" % (rider, "" if rider in joined else "_", kind) for rider in riders]
    names += run("Babe_Picture_%d", 5) + run("DevilRush_Level_%d", 6)
    names += run("Dirt_Bike_Special_Air_Trick_%d", 16) + run("Dirt_Bike_Bailpose_Special_%d", 16)
    names += run("Dirt_Bike_Flr_Special_Ground_Trick_%d", 16)
    assert len(names) == 266 and len(set(n.lower() for n in names)) == 266
    return names


def category(number):
    if number <= 21:
        return "EXTRAS_COMPLETE_LEVEL1"
    if number <= 44:
        return "EXTRAS_UNLOCK_VIDEO"
    if number <= 83:
        return "EXTRAS_UNLOCK_BIKE" if number <= 73 else "EXTRAS_UNLOCK_VEHICLE"
    if number == 84:
        return "EXTRAS_UNLOCK_RIDER"
    if number <= 130:
        return "EXTRAS_UNLOCK_AIRTRICK"
    if number <= 144:
        return "EXTRAS_UNLOCK_BAILPOSE"
    if number <= 160:
        return "EXTRAS_UNLOCK_GROUNDTRICK"
    if number <= 171:
        return "EXTRAS_UNLOCK_BIO"
    return "EXTRAS_UNLOCK_PHOTO"


# The demo level's items: (item number, criteria attributes, hint).
DEMO_ITEMS = {
    46: ('Type="ComboScore" LevelNumber="1" ComboScore="500"', "EXTRAS_BEATCOMBO1_LEVEL1_LOCKED"),
    47: ('Type="CrashScore" LevelNumber="1" CrashScore="200"', "EXTRAS_BEATCOMBO2_LEVEL1_LOCKED"),
    131: ('Type="LongestBail" LevelNumber="1" BailDistance="15"', "EXTRAS_BAILPOSE1"),
    85: ('Type="DeportationObjective" UnlockTag="demo_long_jump"', "DEPORT_NYC_LONGJUMP_DESC"),
    86: ('Type="DeportationObjective" UnlockTag="demo_smash"', "DEPORT_NYC_VANDALCOMBO_DESC"),
    173: ('Type="DeportationObjective" UnlockTag="demo_air_time"', "DEPORT_NYC_SKY_DESC"),
    172: ('Type="AllDeportationObjectives" LevelNumber="1"', "EXTRAS_COMPLETE_LEVEL1"),
    2: ('Type="LevelWon" LevelNumber="1"', "EXTRAS_COMPLETE_LEVEL1"),
}
# Extras locked in the demo, so that locked pictures, movies and a bio show:
# won by the fifth level, which the demo does not have.
DEMO_ITEMS.update({item: ('Type="LevelWon" LevelNumber="5"', "EXTRAS_COMPLETE_LEVEL1")
                   for item in (28, 41, 171, 188, 209)})


def unlockable_items_xml():
    lines = ['<Root FileVersion="1.0000000">']
    for number, name in enumerate(item_key_names()):
        criteria, hint = DEMO_ITEMS.get(number, ('Type="AvailableFromStart"', "EXTRAS_UNLOCKED_AT_START"))
        notify = "yes" if number in DEMO_ITEMS else "no"
        lines.append('  <UnlockableItem ID="%s" Description="%s" HintString="%s" Category="%s" NotifyFlag="%s">'
                     % (name, category(number), hint, category(number), notify))
        lines.append("    <Criteria %s />" % criteria)
        lines.append("  </UnlockableItem>")
    lines.append("</Root>")
    return ("\n".join(lines) + "\n").encode("ascii")


TEXTS = {
    "UNLOCKED": "Unlocked!",
    "UNLOCKED_CRITERIA": "Won by",
    "EXTRAS_UNLOCKED_AT_START": "available from the start",
    "EXTRAS_BEATCOMBO1_LEVEL1_LOCKED": "a combo of more than 500 points in the demo level",
    "EXTRAS_BEATCOMBO2_LEVEL1_LOCKED": "a crash worth more than 200 points in the demo level",
    "EXTRAS_BAILPOSE1": "a bail of more than 15 metres in the demo level",
    "EXTRAS_COMPLETE_LEVEL1": "every task of the demo level",
    "DEPORT_NYC_CARJUMP_TITLE": "Car jump",
    "DEPORT_NYC_CARJUMP_DESC": "Jump over a car",
    "DEPORT_NYC_LONGJUMP_TITLE": "Long jump",
    "DEPORT_NYC_LONGJUMP_DESC": "Jump 5 metres off the ramp",
    "DEPORT_NYC_SKY_TITLE": "Air time",
    "DEPORT_NYC_SKY_DESC": "Stay in the air for a second",
    "DEPORT_NYC_VANDALCOMBO_TITLE": "Smash the box",
    "DEPORT_NYC_VANDALCOMBO_DESC": "Ride into the wooden box",
    "DEPORT_NYC_BIGSCORE_TITLE": "Big score",
    "DEPORT_NYC_BIGSCORE_DESC": "Score 1000 points",
    "DEPORT_NYC_MISSION1_TITLE": "Show-off",
    "DEPORT_NYC_MISSION1_DESC": "A long wheelie and a full spin",
    "DEPORT_NYC_LONGWHEELIE_TITLE": "Long wheelie",
    "DEPORT_NYC_LONGWHEELIE_DESC": "Score 1000 points in one wheelie",
    "DEPORT_NYC_MISSION2_TITLE": "Delivery",
    "DEPORT_NYC_MISSION2_DESC": "Take the parcel to the yard",
    "DEPORT_NYC_MISSION2_DESC2": "Take the parcel to the yard again, faster",
    "DEPORT_NYC_BIGCRASH_TITLE": "Bone crusher",
    "DEPORT_NYC_BIGCRASH_DESC": "Break two bones",
    "DEPORT_NYC_CASH_TITLE": "Small wheels",
    "DEPORT_NYC_CASH_DESC": "Score 5000 points in the mini car",
}


OBJECTIVES = """\
<Root FileVersion="1.0000000">
  <DeportationObjectiveList LevelName="Quarry">
    <DeportationObjective Type="CarJump" TargetCount="1" ShortDescription="DEPORT_NYC_CARJUMP_TITLE"
        LongDescription="DEPORT_NYC_CARJUMP_DESC" MediumDescription="DEPORT_NYC_CARJUMP_DESC" />
  </DeportationObjectiveList>
  <DeportationObjectiveList LevelName="Demo">
    <DeportationObjective Type="LongJump" TargetJumpLength="5" UnlockTag="demo_long_jump"
        ShortDescription="DEPORT_NYC_LONGJUMP_TITLE" LongDescription="DEPORT_NYC_LONGJUMP_DESC"
        MediumDescription="DEPORT_NYC_LONGJUMP_DESC" />
    <DeportationObjective Type="AirTime" TargetAirTime="1" UnlockTag="demo_air_time"
        ShortDescription="DEPORT_NYC_SKY_TITLE" LongDescription="DEPORT_NYC_SKY_DESC"
        MediumDescription="DEPORT_NYC_SKY_DESC" />
    <DeportationObjective Type="Smasher" SmasherName="box01" UnlockTag="demo_smash"
        ShortDescription="DEPORT_NYC_VANDALCOMBO_TITLE" LongDescription="DEPORT_NYC_VANDALCOMBO_DESC"
        MediumDescription="DEPORT_NYC_VANDALCOMBO_DESC" />
    <DeportationObjective Type="TotalScore" TargetScore="1000" ShortDescription="DEPORT_NYC_BIGSCORE_TITLE"
        LongDescription="DEPORT_NYC_BIGSCORE_DESC" MediumDescription="DEPORT_NYC_BIGSCORE_DESC" />
    <DeportationObjective Type="Container" ShortDescription="DEPORT_NYC_MISSION1_TITLE"
        LongDescription="DEPORT_NYC_MISSION1_DESC" MediumDescription="DEPORT_NYC_MISSION1_DESC">
      <DeportationObjective Type="LongWheelie" TargetWheelieLength="10" />
      <DeportationObjective Type="AerialRotation" TargetAerialRotation="360" />
    </DeportationObjective>
    <DeportationObjective Type="LongWheelie" TargetWheelieLength="1000"
        ShortDescription="DEPORT_NYC_LONGWHEELIE_TITLE" LongDescription="DEPORT_NYC_LONGWHEELIE_DESC"
        MediumDescription="DEPORT_NYC_LONGWHEELIE_DESC" />
  </DeportationObjectiveList>
  <DeportationObjectiveList LevelName="DemoKinds">
    <DeportationObjective Type="Mission" MissionId="2" NumImages="2" ShortDescription="DEPORT_NYC_MISSION2_TITLE"
        LongDescription="DEPORT_NYC_MISSION2_DESC" LongDescription2="DEPORT_NYC_MISSION2_DESC2"
        MediumDescription="DEPORT_NYC_MISSION2_DESC" />
    <DeportationObjective Type="TotalBrokenBones" TargetCount="2" ShortDescription="DEPORT_NYC_BIGCRASH_TITLE"
        LongDescription="DEPORT_NYC_BIGCRASH_DESC" MediumDescription="DEPORT_NYC_BIGCRASH_DESC" />
    <DeportationObjective Type="TotalScore" TargetScore="5000" MiniVehicle="MiniCar"
        ShortDescription="DEPORT_NYC_CASH_TITLE" LongDescription="DEPORT_NYC_CASH_DESC"
        MediumDescription="DEPORT_NYC_CASH_DESC" />
  </DeportationObjectiveList>
  <DeportationObjectiveList LevelName="Training">
    <DeportationObjective Type="LongJump" TargetJumpLength="5" ShortDescription="DEPORT_NYC_LONGJUMP_TITLE"
        LongDescription="DEPORT_NYC_LONGJUMP_DESC" MediumDescription="DEPORT_NYC_LONGJUMP_DESC" />
    <DeportationObjective Type="TotalScore" TargetScore="1000" ShortDescription="DEPORT_NYC_BIGSCORE_TITLE"
        LongDescription="DEPORT_NYC_BIGSCORE_DESC" MediumDescription="DEPORT_NYC_BIGSCORE_DESC" />
  </DeportationObjectiveList>
</Root>
"""


def main(write):
    write("Settings/UnlockableItems.xml", unlockable_items_xml())
    write(LEVEL + "/Objectives.xml", OBJECTIVES.encode("ascii"))


if __name__ == "__main__":
    import sys
    sys.exit("run tools/make_content.py, which calls this module")
