#!/usr/bin/python3
"""The rider animation's rarer turns (tests/main/tail_outcomes.py), written
into Content/ by make_play_tour_content.py (called at the end of its main):

  Levels/Demo/Scripts/TailAtvGiver.luc, Levels/Demo/World/TailAtvGiver.ent,
  Host/TailAtvGiver.pad      the ATV rides up the lane past a mission giver:
                             its rider has no head look, so none looks at
                             him (--mission=TailAtvGiver)
  Levels/Demo/Scripts/TailMotoReverse.luc, Host/TailMotoReverse.pad   the
                             supermoto stands facing up the far hill; on the
                             brake it rolls back down it, its rider
                             paddling and the bike on its own reverse clip
                             (--mission=TailMotoReverse)
  Levels/Demo/Scripts/TailMotoSlope.luc, Host/TailMotoSlope.pad   the
                             supermoto jumps the high ramp and lands on its
                             down slope, its rider's lean passing half back:
                             the rider takes the slope pose
                             (--mission=TailMotoSlope)
  Levels/Demo/Scripts/TailBailBlend.luc, Host/TailBailBlend.pad   the dirt
                             bike dropped from high above the lane: its
                             rider bails at once and strikes a pose while
                             the bail plays, so the long fall blends the
                             bail through its middle pose into the struck
                             one (--mission=TailBailBlend)
"""

LEVEL = "Levels/Demo"


def mission(comment, vehicle, anims, place, line, entities=None):
    """A one-player mission on the demo level: the vehicle and its rider's
    clips, placed, started, and the run's first log line."""
    more = 'DemoMoreEntities = "%s"\n' % entities if entities else ""
    return """\
-- %s
StartLoadingScreen("gui/loading_demo", 0)
%sLoadLevel("Demo")
CreateViewports(1)
%s
%s
AddRider(0, "Riders/DemoRider")
EndLoadingScreen()
AddHud(0)
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
MoveVehicle(0, %g, %g, %g)
State.StartMission()
print("%s")
""" % ((comment, more, vehicle, "\n".join(anims)) + place + (line,))


def pad(comment, steps):
    return "# %s\n0.0 0 insert\n" % comment + "".join("%.2f 0 %s\n" % step for step in steps)


# ---- The ATV past a mission giver ----

ATV_GIVER_ENTITIES = LEVEL + "/World/TailAtvGiver.ent"
# On the lane right of the high ramp, 54 m up from the start.
ATV_GIVER_AT = (50.0, -9.0, 60.0)
ATV_GIVER_SCRIPT = mission("The ATV past a mission giver (--mission=TailAtvGiver).", 'AssignATV("QX_ATV_1", 1)',
                           ["Anim.LoadDefaultATVAnims()"], (50.0, 0.0, 6.0),
                           "Tail ATV giver: the ATV rides up the lane", ATV_GIVER_ENTITIES)
ATV_GIVER_PAD = pad("The ATV past a mission giver (--mission=TailAtvGiver --frames=480 "
                    "--pad-script=Content/Host/TailAtvGiver.pad).", [(0.5, "press A"), (8.0, "release A")])


def atv_giver_entities():
    """The giver (code 127): position, angles, character, idle clip, zone
    flags, his message pairs and the prompt's text."""
    x, y, z = ATV_GIVER_AT
    return [["127", "AtvGiver", "f:%g" % x, "f:%g" % y, "f:%g" % z, "f:0", "f:-1.5708", "f:0",
             "t32:Pedestrians\\Man", "u:0", "u:1", "id:", "u:0", "id:", "u:0", "id:DESIGNER_NYC_BOSSTALKTO",
             "id:", "u:0", "u:0", "id:", "u:0"]]


# ---- The supermoto backing down a hill ----

# Beyond the flat ground the far hill rises with z: the bike stands on its
# slope facing up it (the ground is at -4.0 there).
MOTO_REVERSE_SCRIPT = mission("The supermoto backs down the far hill (--mission=TailMotoReverse).",
                              'AssignBike("QX_Moto_1", 1)',
                              ["Anim.LoadDefaultMotoBikeAnims()", "Anim.LoadTrickMotoBikeAnims()"],
                              (0.0, -3.2, 240.0), "Tail moto reverse: the supermoto stands on the far hill")
# The brake held from a standstill puts the bike in reverse; the slope takes
# it back faster than walking pace, so the rider paddles.
MOTO_REVERSE_PAD = pad("The supermoto backs down the far hill (--mission=TailMotoReverse --frames=480 "
                       "--pad-script=Content/Host/TailMotoReverse.pad).", [(0.5, "press B"), (7.5, "release B")])


# ---- The supermoto's slope pose ----

# On the high ramp's line, as the bail poses' run starts.
MOTO_SLOPE_SCRIPT = mission("The supermoto lands on the high ramp's down slope (--mission=TailMotoSlope).",
                            'AssignBike("QX_Moto_1", 1)',
                            ["Anim.LoadDefaultMotoBikeAnims()", "Anim.LoadTrickMotoBikeAnims()"],
                            (30.0, 0.0, 8.0), "Tail moto slope: the supermoto before the high ramp")
# The throttle from 1 s, the stick forward up the kicker; off the throttle
# in the air and the stick a little back, the landing's step builds the
# slope while the rider's lean passes half back.
MOTO_SLOPE_PAD = pad("The supermoto lands on the high ramp's down slope (--mission=TailMotoSlope --frames=360 "
                     "--pad-script=Content/Host/TailMotoSlope.pad).",
                     [(1.0, "press A"), (1.9, "stick LY 24000"), (2.4, "stick LY 0"), (3.2, "release A"),
                      (3.2, "stick LY -16384")])


# ---- A bail blended into a struck pose ----

BAIL_BLEND_SCRIPT = mission("The dirt bike dropped from high above the lane (--mission=TailBailBlend).",
                            'AssignBike("TestDirtBike", 1)',
                            ["Anim.LoadDefaultDirtBikeAnims()", "Anim.LoadTrickDirtBikeAnims()"],
                            (50.0, 200.0, 6.0), "Tail bail blend: the bike drops from high above the lane")
# The bail asked at once, then the trick buttons Y and X (a pose) while the
# bail's own clip still plays: the pose waits for it to end in the air.
BAIL_BLEND_PAD = pad("A bail blended into a struck pose (--mission=TailBailBlend --frames=300 "
                     "--pad-script=Content/Host/TailBailBlend.pad).",
                     [(0.5, "press BLACK"), (0.6, "release BLACK"), (0.7, "press Y"), (0.75, "release Y"),
                      (0.8, "press X"), (0.85, "release X")])


def main(write, checked_lua, write_entities):
    write(LEVEL + "/Scripts/TailAtvGiver.luc", checked_lua(ATV_GIVER_SCRIPT, "TailAtvGiver.luc"))
    write_entities(ATV_GIVER_ENTITIES, atv_giver_entities())
    write("Host/TailAtvGiver.pad", ATV_GIVER_PAD.encode("ascii"))
    write(LEVEL + "/Scripts/TailMotoReverse.luc", checked_lua(MOTO_REVERSE_SCRIPT, "TailMotoReverse.luc"))
    write("Host/TailMotoReverse.pad", MOTO_REVERSE_PAD.encode("ascii"))
    write(LEVEL + "/Scripts/TailMotoSlope.luc", checked_lua(MOTO_SLOPE_SCRIPT, "TailMotoSlope.luc"))
    write("Host/TailMotoSlope.pad", MOTO_SLOPE_PAD.encode("ascii"))
    write(LEVEL + "/Scripts/TailBailBlend.luc", checked_lua(BAIL_BLEND_SCRIPT, "TailBailBlend.luc"))
    write("Host/TailBailBlend.pad", BAIL_BLEND_PAD.encode("ascii"))
