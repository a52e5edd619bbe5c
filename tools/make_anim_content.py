#!/usr/bin/env python3
"""Makes the demo animation content in Content/ (called by make_content.py
before it packs the archive; runs alone too).

  Settings/AnimTweak.xml                 the animation tweaks: rates, layer
                                         counts and the four vehicle-family
                                         blocks
  Characters/Skeletons/atv_low.skel,     the five skeletons the start-up
  atv_vec.skel, hotchick.skel,           loads, all one demo skeleton of 42
  pedestrian.skel, voviv.skel            bones with every bone the ragdoll
                                         pose tables name (the rider's and
                                         the pedestrian's arms and legs);
                                         the riders' three (atv_low, atv_vec,
                                         voviv) with a 43rd bone, bone 42
  Animations/RagDoll/*.bac, Head/*.bac,  the riders' shared clips and the
  Dirt/Generic/**.bac                    dirt bike's riding clips: one rest
                                         pose on the 43 bones
  Moto/Generic/**.bac                    the motorbike's (the race's AI
                                         riders' bike): the same rest pose
  Animations/FrontEnd/*.bac              the character select page's clips:
                                         three idles and an intro per rider,
                                         the rest pose held (idles 1 s,
                                         intros 2 s)
  Animations/Pedestrians/*.bac,          the pedestrians' clips: idle, idle2,
  RagDoll/femaleped_ragdoll.bac          walk, acknowledge and jump aside of
                                         the man and the woman, and the
                                         woman's ragdoll pose, on 42 bones
  Animations/Tricks/*.bac                the rider clips of the default tricks'
                                         sets (the loaders' defaults: poses,
                                         ATV, motorbike and dirt-bike air and
                                         ground tricks, the kinds' rider
                                         tricks), named in Settings/Tricks.xml
                                         through trick_clip_fields: the
                                         pedestrians' jump aside, poses their
                                         raised arm
  Animations/Script/wave.bac             the clip the demo's scripts load by
                                         name (Anim.LoadAnimation): the
                                         pedestrians' raised arm
  scripts/VovivAnim.lua                  Voviv's animation script, run when
                                         the character loads

The formats are the game's own: an XML settings file, ".skel" texts with
CR LF line ends.
"""
import math
import os
import struct

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CONTENT = os.path.join(TOP, "Content")

SKELETON_NAMES = ["atv_low", "atv_vec", "hotchick", "pedestrian", "voviv"]

# Parent of each bone: 0 root; 2 pelvis, 3 and 4 the spine, 5 the head;
# 8-11 one arm with its fingers 12-16, 21-25 the other (the rider's), 17-20
# the pedestrian's; 34-37 and 39-41 the rider's legs, 26-29 and 31-33 the
# pedestrian's.
PARENTS = [-1, 0, 0, 2, 3, 4, 5, 4, 4, 8,
           9, 10, 11, 11, 11, 11, 11, 4, 17, 18,
           19, 4, 21, 22, 23, 24, 2, 26, 27, 28,
           2, 2, 31, 32, 2, 34, 35, 36, 2, 2,
           39, 40]
MIRRORS = [(8, 21), (9, 22), (10, 23), (11, 24), (26, 31), (27, 32), (28, 33), (34, 39), (35, 40), (36, 41)]
GROUPS = [list(range(3, 26)), list(range(26, 42))]


# The riders' skeletons ("atv_low", "atv_vec", "voviv") have one bone more:
# 42, the end of the second leg, where the rider's last collision sphere sits.
RIDER_SKELETONS = ["atv_low", "atv_vec", "voviv"]
RIDER_PARENTS = PARENTS + [41]
RIDER_MIRRORS = MIRRORS + [(37, 42)]
RIDER_GROUPS = [list(range(3, 26)), list(range(26, 43))]


def skeleton(parents=PARENTS, mirrors=MIRRORS, groups=GROUPS):
    lines = ["# The demo skeleton: %d bones." % len(parents), "skel_version 1.01",
             "bones %d" % len(parents), "groups %d" % len(groups)]
    lines += ["mirror %d - %d" % pair for pair in mirrors]
    lines += ["parent %d - %d" % (bone, parent) for bone, parent in enumerate(parents) if bone > 0]
    for index, bones in enumerate(groups):
        lines.append("bonegroup %d - %d" % (index, len(bones)))
        lines += ["bone %d" % bone for bone in bones]
    return "".join(line + "\r\n" for line in lines).encode("ascii")


def attributes(values):
    return " ".join('%s="%s"' % (key, ("%.7f" % value) if isinstance(value, float) else str(value))
                    for key, value in values)


# Block values (floats unless whole numbers are meant).
COMMON = [("WaitTimer", 0.2), ("DelayTimer", 0.3), ("AveragePeriodLean", 0.15), ("AveragePeriodJump", 0.1),
          ("AveragePeriodSlope", 0.3), ("AveragePeriodPreload", 0.1), ("AverageSpeedSlope", 2.0),
          ("AverageSpeedStoppie", 3.0), ("AverageSpeedWheelie", 3.0), ("AverageSpeedJump", 4.0),
          ("AverageSpeedImpact", 2.0), ("AverageSpeedBoostIn", 3.0), ("AverageSpeedBoostOut", 2.0)]
IDLE = [("IdleIntoSpeed", 1.0), ("IdleLoopSpeed", 1.0), ("IdleOutDelay", 2.0), ("IdleIntoFrame1", 0),
        ("IdleIntoFrame2", 10), ("IdleOutSpeed", 1.5), ("IdleLoopFrame1", 10), ("IdleLoopFrame2", 30)]
UPRIGHT_ON = [("UpRight", 1), ("UpRightRange1", 0.0), ("UpRightRange2", 1.0), ("UpRightSpeedLow", 5.0),
              ("UpRightSpeedMid", 15.0), ("UpRightSpeedHigh", 40.0)]


def block(name, bike, moto):
    children = []
    if bike:
        children.append("<Idle %s />" % attributes(IDLE))
    reverse = [("ReverseIntoSpeed", 1.0), ("ReverseOutSpeed", 1.0)] + ([("ReverseLoopSpeed", 1.0)] if bike else [])
    children.append("<Reverse %s />" % attributes(reverse))
    slope = [("SlopeMinAngle", 5.0), ("SlopeMaxAngle", 30.0)] + ([("SlopePowerSlideAngle", 20.0)] if moto else [])
    children.append("<SlopeAngle %s />" % attributes(slope))
    children.append("<UpRight %s />" % attributes(UPRIGHT_ON if bike else [("UpRight", 0)]))
    inner = "".join("\n    " + child for child in children)
    return "  <%s %s>%s\n  </%s>" % (name, attributes(COMMON), inner, name)


def anim_tweak():
    default = [("BailSpeed", 1.0), ("BailSpeedLoop", 1.0), ("AverageSpeed", 1.0), ("MaxRiderProcessor", 11),
               ("MaxRiderProcessorAI", 7), ("MaxVehicleProcessor", 3)]
    lines = ['<Root FileVersion="1.0000000">', "  <Default %s />" % attributes(default),
             block("QX_ATV", False, False), block("QX_Moto", True, True), block("QX_Dirt", True, False),
             block("QX_Kart", False, False), "</Root>"]
    return ("\n".join(lines) + "\n").encode("ascii")


# ---- Rider clips ------------------------------------------------------------
# "BAC 2.03" clips on the riders' 43 bones: a rest pose of small bone offsets
# (the spine up, the arms out, the legs down), held over two frames. The
# ragdoll reference pose, the bail clips, the head clips and the dirt bike's
# riding clips all use it, so the rider loads and poses a whole clip set.
RIDER_CLIP_SHARED = ["RagDoll/morcar_ragdoll", "RagDoll/maleped_ragdoll", "RagDoll/morcar_bail",
                     "RagDoll/morcar_mid_point", "Head/head_turn", "Head/head_down"]
DIRT_CLIPS = ["Cube1/base_dn", "Cube1/base_up", "Cube1/BF_top", "Cube1/BF", "Cube1/BF_bot", "Cube1/BF_imp",
              "Cube1/steering_top", "Cube1/steering", "Cube1/steering_bot", "Cube1/steering_imp", "Cube1/BF_nitro",
              "Cube1/steering_BF_nitro", "Cube1/steering_BF_top", "Cube1/steering_BF", "Cube1/steering_BF_bot",
              "Cube1/steering_BF_imp", "Cube2/base", "Cube2/BF", "Cube2/steering_left", "Cube2/steering_right",
              "Cube2/steering_BF_left", "Cube2/steering_BF_right", "static", "static_steer_left",
              "static_steer_right", "reverse_loop", "reverse_into", "reverse_left", "reverse_right"]
# The motorbike's set: the same 22 riding roles with its own standing and
# reversing clips. Without them a rider on a motorbike keeps no riding pose,
# and its legs hold the bike's wheels off the ground.
MOTO_CLIPS = DIRT_CLIPS[:22] + ["static", "static_bike", "reverse_loop", "reverse_loop_bike", "reverse_into",
                                "reverse_left", "reverse_right"]


def bone_offset(bone):
    if bone == 0:
        return (0.0, 0.0, 0.0)
    if 8 <= bone <= 25:
        return (0.08 if bone < 17 else -0.08, 0.0, 0.02)
    if bone >= 26:
        return (0.0, -0.12, 0.0)
    return (0.0, 0.1, 0.0)


def rest_clip(frames=2, seconds=0.5):
    bones = len(RIDER_PARENTS)
    out = bytearray(b"BAC 2.03\0\0\0\0")
    out += struct.pack("<8I", bones, frames, 8, 8, bones, 1, 0, 0)
    out += struct.pack("<%df" % frames, *([seconds] * frames))
    for bone in range(bones):
        out += struct.pack("<3f", *bone_offset(bone))
    out += struct.pack("<4f", 0.0, 0.0, 0.0, 1.0)
    entries = bones * frames
    positions = [bone for _ in range(frames) for bone in range(bones)]
    positions += [0] * ((entries + 3) // 4 * 4 - entries)
    out += bytes(positions)
    out += bytes(entries)
    return bytes(out)


# The character select page's clips.
FRONT_END_IDLES = ["Bored", "Breathe", "Taunt"]
FRONT_END_INTROS = ["Heskett", "Morcar", "Quilo", "Vellum", "Dravholme", "QZ9", "Quint", "Tobin", "Wexby", "Tyq",
                    "Wendel", "Brannick", "Garrow", "Osterlund", "Olav", "Devil"]


# ---- Pedestrian clips -------------------------------------------------------
# The pedestrian manager's twelve clips on the "pedestrian" skeleton's 42
# bones: idle, idle2, walk, acknowledge and jump aside for each gender, and
# the woman's ragdoll reference pose (the man's is the riders' shared one).
# Each lasts its own length, so the clips end, loop and hand over as the
# pedestrians' behaviours expect. The idles and the ragdoll pose hold the
# rest pose; the walk swings the legs (hips 26 and 31, knees 27 and 32) and
# the arms (shoulders 8 and 17 against 21) in opposite phase over its four
# frames, the acknowledgement raises one arm and the jump aside throws both
# arms up and the legs apart.
PEDESTRIAN_CLIPS = ["idle", "idle2", "walk", "acknowledge", "jumpaside"]

WALK_SWING = 0.45      # radians at the hips, forward and back
WALK_KNEE = 0.5        # radians, the knee of the leg swung back
ARM_SWING = 0.35       # radians at the shoulders
LEFT_LEG, RIGHT_LEG = (26, 27), (31, 32)
LEFT_ARMS, RIGHT_ARM = (8, 17), 21


def turn_x(angle):
    """A rotation of angle radians about x, as x, y, z, w."""
    return (math.sin(angle / 2.0), 0.0, 0.0, math.cos(angle / 2.0))


def turn_z(angle):
    return (0.0, 0.0, math.sin(angle / 2.0), math.cos(angle / 2.0))


def pedestrian_pose(kind, frame):
    """{bone: rotation} of the bones a clip's frame turns (the rest stay)."""
    if kind == "walk":
        phase = (1.0, 0.0, -1.0, 0.0)[frame]
        pose = {LEFT_LEG[0]: turn_x(WALK_SWING * phase), RIGHT_LEG[0]: turn_x(-WALK_SWING * phase),
                RIGHT_ARM: turn_x(ARM_SWING * phase)}
        for bone in LEFT_ARMS:
            pose[bone] = turn_x(-ARM_SWING * phase)
        # The knee of the leg behind bends.
        if phase > 0.0:
            pose[RIGHT_LEG[1]] = turn_x(WALK_KNEE)
        elif phase < 0.0:
            pose[LEFT_LEG[1]] = turn_x(WALK_KNEE)
        return pose
    if kind == "acknowledge":
        return {RIGHT_ARM: turn_z(-2.4 if frame == 1 else -1.8)}
    if kind == "jumpaside" and frame > 0:
        pose = {RIGHT_ARM: turn_z(-2.6), LEFT_LEG[0]: turn_z(0.4), RIGHT_LEG[0]: turn_z(-0.4)}
        for bone in LEFT_ARMS:
            pose[bone] = turn_z(2.6)
        return pose
    return {}


def pedestrian_clip(kind):
    bones = len(PARENTS)
    frames = {"walk": 4, "jumpaside": 3}.get(kind, 2)
    seconds = {"walk": 0.25, "jumpaside": 0.3, "idle2": 1.5}.get(kind, 1.0)
    poses = [pedestrian_pose(kind, frame) for frame in range(frames)]
    # The rotation pool: the rest (index 0) and each distinct turn once.
    pool = [(0.0, 0.0, 0.0, 1.0)]
    for pose in poses:
        for rotation in pose.values():
            if rotation not in pool:
                pool.append(rotation)
    out = bytearray(b"BAC 2.03\0\0\0\0")
    out += struct.pack("<8I", bones, frames, 8, 8, bones, len(pool), 0, 0)
    out += struct.pack("<%df" % frames, *([seconds] * frames))
    for bone in range(bones):
        out += struct.pack("<3f", *bone_offset(bone))
    for rotation in pool:
        out += struct.pack("<4f", *rotation)
    entries = bones * frames
    positions = [bone for _ in range(frames) for bone in range(bones)]
    positions += [0] * ((entries + 3) // 4 * 4 - entries)
    out += bytes(positions)
    out += bytes(pool.index(pose.get(bone, pool[0])) for pose in poses for bone in range(bones))
    return bytes(out)


def pedestrian_clip_files():
    for gender in ("man", "woman"):
        for kind in PEDESTRIAN_CLIPS:
            yield "Animations/Pedestrians/%s_%s.bac" % (gender, kind), pedestrian_clip(kind)
    # The folder keeps the riders' spelling; the archive finds names in any case.
    yield "Animations/RagDoll/femaleped_ragdoll.bac", pedestrian_clip("ragdoll")
    yield "Animations/Script/wave.bac", pedestrian_clip("acknowledge")


# The tricks the Anim table's loaders give by default, by trick id: the
# bail poses, the ATV's, the motorbike's and the dirt bike's air tricks, the
# profile's first ground tricks and each kind's rider trick.
DEFAULT_POSES = [111, 112, 113, 114]
DEFAULT_TRICKS = ([55] + list(range(56, 64)) + list(range(69, 77)) + [103, 104, 105, 128, 129, 130]
                  + [126, 127] + list(range(136, 143)))


def trick_clip_name(trick_name):
    return "Animations/Tricks/%s.bac" % trick_name


def trick_clip_fields(trick_id, trick_name):
    """The set values of a trick in Settings/Tricks.xml: its rider clip for
    the default tricks, nothing for the others."""
    if trick_id in DEFAULT_POSES or trick_id in DEFAULT_TRICKS:
        return {"RiderTrick": trick_clip_name(trick_name), "VehicleTrick": ""}
    return {}


def trick_clip_files(names):
    for trick_id in DEFAULT_POSES + DEFAULT_TRICKS:
        kind = "acknowledge" if trick_id in DEFAULT_POSES else "jumpaside"
        yield trick_clip_name(names[trick_id]), pedestrian_clip(kind)


def clip_files():
    data = rest_clip()
    for name in FRONT_END_IDLES:
        yield "Animations/FrontEnd/FrontEnd_Idle_%s.bac" % name, rest_clip(2, 0.5)
    for name in FRONT_END_INTROS:
        yield "Animations/FrontEnd/FrontEnd_Intro_%s.bac" % name, rest_clip(2, 1.0)
    for name in RIDER_CLIP_SHARED:
        yield "Animations/%s.bac" % name, data
    for name in DIRT_CLIPS:
        yield "Animations/Dirt/Generic/%s.bac" % name, data
    for name in MOTO_CLIPS:
        yield "Animations/Moto/Generic/%s.bac" % name, data
    import make_kinds_content
    yield from make_kinds_content.clip_files(rest_clip)


# Voviv's animation script, run when the character is loaded: its clips
# come with the rider system's "Voviv" case, so it only names them.
VOVIV_ANIM_SCRIPT = b"""-- Voviv's animations: the rider system loads the clips of its "voviv"
-- skeleton; the character keeps its idle pose between them.
VovivAnim = { skeleton = "voviv", idle = "Voviv_Idle" }
"""


def files():
    yield "Settings/AnimTweak.xml", anim_tweak()
    yield "scripts/VovivAnim.lua", VOVIV_ANIM_SCRIPT
    data = skeleton()
    rider = skeleton(RIDER_PARENTS, RIDER_MIRRORS, RIDER_GROUPS)
    for name in SKELETON_NAMES:
        yield "Characters/Skeletons/%s.skel" % name, rider if name in RIDER_SKELETONS else data
    yield from clip_files()
    yield from pedestrian_clip_files()


def main(write=None):
    for relative, data in files():
        if write is not None:
            write(relative, data)
            continue
        path = os.path.join(CONTENT, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(data)
        print("wrote", os.path.relpath(path, TOP))


if __name__ == "__main__":
    main()
