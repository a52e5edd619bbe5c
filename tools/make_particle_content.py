#!/usr/bin/env python3
"""Makes the demo particle content in Content/ (called by make_content.py
before it packs the archive; runs alone too).

  Particles/particles.bog   the particle texture: a 4 x 4 grid of 16 x 16
                            cells (smoke, dust, four fire frames, spark,
                            debris, drops, embers, sweets)
  Particles/particles.bed   its boxes, one per cell, named as below
  Settings/Particles.xml    the level's particle systems: every system the
                            game's emitters look up by name
  Settings/FEParticles.xml  the front end's particle systems
  Settings/ParticleEditor.tpl  the particle editor's template: three
                            systems to place and the stop entry
  Sprites/lighthalo.bog/.bed   the halo texture: the glow ("HaloGlow2") and
                            the spikes ("HaloSpikes") side by side
  Sprites/flares.bog        the lens-flare elements, one per quadrant
  Sprites/sun.bog, Sprites/SunReflectionPreMul.bog  the sun and its
                            reflection on water
  vehicles/bikes/Shared/GEN_skidmarks_128x128_8bit.bog  the skid marks,
                            four vertical bands (dirt, tarmac, gravel, blood)
  Sprites/Water_Splash.bog  the spray ribbon of the trails

Between them the two description files use every one of the 35 particle
classes. The formats are the game's own: BOG 1.01 textures, box lists of
16-bit counts and 1/100000 texture units, and the particle description XML.
"""
import math
import os
import struct

import make_model_content

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CONTENT = os.path.join(TOP, "Content")

TEXTURE = "Particles\\particles"
CELL = 16
GRID = 4
SIZE = CELL * GRID

# Box names in cell order (row by row).
BOXES = ["Smoke", "Dust", "Fire0", "Fire1",
         "Fire2", "Fire3", "Spark", "Debris",
         "Drop", "Ember", "Sweet0", "Sweet1",
         "Bolt", "Washer", "Frag", "Blood"]

# Colour of each cell's dot, ARGB.
TINTS = {"Smoke": 0xC0A0A0A0, "Dust": 0xC0B09070, "Fire0": 0xFFFFE080, "Fire1": 0xFFFFC040,
         "Fire2": 0xFFFF8020, "Fire3": 0xFFC04010, "Spark": 0xFFFFFFC0, "Debris": 0xFF606060,
         "Drop": 0xA0C0E0FF, "Ember": 0xFFFF9030, "Sweet0": 0xFFFF60C0, "Sweet1": 0xFF60FF80,
         "Bolt": 0xFF909098, "Washer": 0xFFB0B0B8, "Frag": 0xFF705040, "Blood": 0xE0A00000}


def texel(x, y):
    """A soft round dot in each cell, its alpha falling to 0 at the rim."""
    name = BOXES[(y // CELL) * GRID + x // CELL]
    cx, cy = x % CELL - (CELL - 1) / 2.0, y % CELL - (CELL - 1) / 2.0
    fall = max(0.0, 1.0 - math.hypot(cx, cy) / (CELL / 2.0))
    tint = TINTS[name]
    alpha = int((tint >> 24) * fall)
    return alpha << 24 | (tint & 0xFFFFFF)


def box_list():
    """The ".bed" box list: a version word, the texture name, the size, the
    boxes (four corners: top-left, bottom-left, bottom-right, top-right),
    each with its name and no link."""
    out = struct.pack("<H", 1) + b"particles\0" + struct.pack("<hhH", SIZE, SIZE, len(BOXES))
    for index, name in enumerate(BOXES):
        u0, v0 = (index % GRID) * CELL, (index // GRID) * CELL
        corners = [(u0, v0), (u0, v0 + CELL), (u0 + CELL, v0 + CELL), (u0 + CELL, v0)]
        out += struct.pack("<H", len(corners))
        for u, v in corners:
            out += struct.pack("<II", u * 100000 // SIZE, v * 100000 // SIZE)
        out += name.encode("ascii") + b"\0" + struct.pack("<h", -1)
    return out


# ---- Descriptions ---------------------------------------------------------------------------

def attrs(keys):
    return "".join(' %s="%s"' % (k, v) for k, v in keys.items())


def part(element, name, children="", **keys):
    return "<%s Name=\"%s\"%s%s" % (element, name, attrs(keys), ">%s</%s>" % (children, element) if children else "/>")


def vec(tag, x, y, z):
    return '<%s X="%g" Y="%g" Z="%g"/>' % (tag, x, y, z)


def rgba(tag, r, g, b, a):
    return '<%s R="%g" G="%g" B="%g" A="%g"/>' % (tag, r, g, b, a)


def behaviour(name, children="", **keys):
    return part("Behaviour", name, children, **keys)


def initialiser(name, children="", **keys):
    return part("Initialiser", name, children, **keys)


def renderer(name, boxes, **keys):
    frames = "".join('<ParticleInfo Texture="%s" Box="%s"/>' % (TEXTURE, box) for box in boxes)
    return '<Renderer Name="%s"%s>%s</Renderer>' % (name, attrs(keys), frames)


def fix(channel, value):
    return initialiser("cInitialiserFixF32", ValueName=channel, Value=value)


def rand(channel, low, high):
    return initialiser("cInitialiserSquareRandF32", ValueName=channel, MinValue=low, MaxValue=high)


def rand3(channel, low, high):
    return initialiser("cInitialiserSquareRandVector3", vec("MinValue", *low) + vec("MaxValue", *high),
                       ValueName=channel)


def fix3(channel, value):
    return initialiser("cInitialiserFixVector3", vec("Value", *value), ValueName=channel)


def colour(channel, r, g, b, a):
    return initialiser("cInitialiserFixARGB", rgba("Value", r, g, b, a), ValueName=channel)


def system(name, count, behaviours, render, initialisers):
    return '  <ParticleSystem Name="%s" MaxParticles="%d">\n    %s\n    %s\n    %s\n  </ParticleSystem>\n' % (
        name, count, "".join(behaviours), render, "".join(initialisers))


def opaque():
    """Fade 1 for a face-me system without a fade behaviour: the drawing
    multiplies alpha by Fade, and a record's channels start as whatever the
    pool slot last held (0 in a new pool)."""
    return fix("Fade", 1)


def fading(life, fade_in, fade_out):
    return [rand("Life", *life), fix("FadeInTime", fade_in), fix("FadeOutTime", fade_out)]


def dust(name, tint):
    return system(name, 200, [
        behaviour("cBehaviourMomentum"), behaviour("cBehaviourGravity", vec("Gravity", 0, -2, 0)),
        behaviour("cBehaviourDampMomentum", HalfLife=0.8), behaviour("cBehaviourExpandFromCentre"),
        behaviour("cBehaviourLifetime"), behaviour("cBehaviourFadeInOut"), behaviour("cBehaviourColourFade"),
    ], renderer("cRendererSimpleFaceme", ["Dust"]), fading((0.8, 1.6), 0.1, 0.5) + [
        rand("Width", 0.3, 0.6), fix("Height", 0.4), fix("ExpandRate", 1.2), rand("Angle", -3.14, 3.14),
        initialiser("cInitialiserSquareRandARGBGrey", rgba("MinValue", *tint[0]) + rgba("MaxValue", *tint[1]),
                    ValueName="Colour"),
        colour("FinalColour", tint[1][0], tint[1][0], tint[1][0], 0),
    ])


def spray(name, tint):
    return system(name, 150, [
        behaviour("cBehaviourMomentum"), behaviour("cBehaviourGravity"), behaviour("cBehaviourLifetime"),
        behaviour("cBehaviourFadeInOut"), behaviour("cBehaviourWidenFromCentre"),
        behaviour("cBehaviourHeightenFromCentre"),
    ], renderer("cRendererSimpleFaceme", ["Drop"]), fading((0.4, 0.7), 0.05, 0.3) + [
        fix("Width", 0.15), fix("Height", 0.15), fix("WidthRate", 0.6), fix("HeightRate", 0.4),
        colour("Colour", *tint), colour("FinalColour", *tint),
    ])


def sparks(name):
    return system(name, 300, [
        behaviour("cBehaviourStreak"), behaviour("cBehaviourGravity"),
        behaviour("cBehaviourDampMomentum", HalfLife=0.5), behaviour("cBehaviourLifetime"),
        behaviour("cBehaviourColourFade"),
    ], renderer("cRendererSparkStreak", ["Spark"], BlendMode=2), [
        rand("Life", 0.2, 0.5), fix("Width", 0.03), colour("Colour", 1, 0.9, 0.5, 1),
        colour("FinalColour", 1, 0.3, 0, 0),
    ])


def fire(name, count, rate=None):
    extra = [behaviour("cBehaviourEmissionRate", EmissionRate=rate)] if rate else []
    return system(name, count, extra + [
        behaviour("cBehaviourMomentum"), behaviour("cBehaviourHeightenFromBase"), behaviour("cBehaviourLifetime"),
        behaviour("cBehaviourPlayAnimation"), behaviour("cBehaviourDelayedFadeInOut"),
    ], renderer("cRendererSimpleFaceme", ["Fire0", "Fire1", "Fire2", "Fire3"], BlendMode=3),
        fading((0.5, 0.9), 0.1, 0.3) + [
        fix("Delay", 0.05), fix("Width", 0.5), fix("Height", 0.5), fix("HeightRate", 0.8),
        rand3("Velocity", (-0.2, 0.8, -0.2), (0.2, 1.6, 0.2)), colour("Colour", 1, 1, 1, 1),
    ])


def debris(name, box, kind):
    return system(name, 40, [
        behaviour("cBehaviourMomentum"), behaviour("cBehaviourGravity"), behaviour("cBehaviourMomentumBounce"),
        behaviour("cBehaviourAngularMomentum"), behaviour("cBehaviourDampAngularMomentum", HalfLife=2),
        behaviour("cBehaviourLifetime"), behaviour("cBehaviourFadeInOut"),
    ], renderer("cRendererSimpleFaceme", [box]), fading((2.0, 3.0), 0.01, 0.5) + [
        fix("Width", 0.12), fix("Height", 0.12), rand("AngularVelocity", -12, 12),
        # The floor y = 0 (the distance stays 0: records start zeroed).
        fix3("FloorPlane", (0, 1, 0)), colour("Colour", 1, 1, 1, 1),
        initialiser("cInitialiserFixU8", ValueName="DebrisKind", Value=kind),
    ])


def sweets(name, count):
    return system(name, count, [
        behaviour("cBehaviourMomentum"), behaviour("cBehaviourGravity"), behaviour("cBehaviourMomentumBounce"),
        behaviour("cBehaviourAngularMomentum"), behaviour("cBehaviourLifetime"), behaviour("cBehaviourFadeInOut"),
    ], renderer("cRendererSimpleFaceme", ["Sweet0", "Sweet1"]), fading((3.0, 4.0), 0.01, 1.0) + [
        fix("Width", 0.1), fix("Height", 0.1), rand("AngularVelocity", -6, 6), fix3("FloorPlane", (0, 1, 0)),
        initialiser("cInitialiserSquareRandS32", ValueName="Index", MinValue=0, MaxValue=1),
        colour("Colour", 1, 1, 1, 1),
    ])


def smoke(name):
    return system(name, 120, [
        behaviour("cBehaviourMomentum"), behaviour("cBehaviourGravity", vec("Gravity", 0, 0.6, 0)),
        behaviour("cBehaviourExpandFromCentre"), behaviour("cBehaviourLifetime"), behaviour("cBehaviourColourFade"),
        behaviour("cBehaviourEmissionRateRand", EmissionRateMin=10, EmissionRateMax=20),
    ], renderer("cRendererSimpleFaceme", ["Smoke"]), [
        rand("Life", 2, 3), fix("Width", 0.6), fix("Height", 0.6), fix("ExpandRate", 0.8),
        rand3("Velocity", (-0.3, 0.5, -0.3), (0.3, 1.2, 0.3)), colour("Colour", 0.3, 0.3, 0.3, 0.8),
        colour("FinalColour", 0.5, 0.5, 0.5, 0), opaque(),
    ])


def level_systems():
    out = [dust("DirtDust", ((0.45, 0, 0, 0.8), (0.6, 0, 0, 0.8))),
           dust("SandDust", ((0.7, 0, 0, 0.7), (0.85, 0, 0, 0.7))),
           dust("SnowDust", ((0.9, 0, 0, 0.9), (1.0, 0, 0, 0.9)))]
    for name, tint in [("GrassSpray", (0.3, 0.6, 0.2, 0.9)), ("GravelSpray", (0.5, 0.5, 0.5, 1)),
                       ("SandSpray", (0.8, 0.7, 0.5, 0.9)), ("SnowSpray", (1, 1, 1, 0.9)),
                       ("TarmacSpray", (0.3, 0.3, 0.3, 0.8)), ("WaterSpray", (0.7, 0.8, 1, 0.6))]:
        out.append(spray(name, tint))
    out += [sparks("Spark0"), sparks("Spark01"), fire("ZorvexFire", 120), fire("CrashFire", 120, rate=30)]
    out.append(smoke("CrashSmoke"))
    out.append(system("Fire_explosion_1", 60, [
        behaviour("cBehaviourMomentum"), behaviour("cBehaviourDampMomentum", HalfLife=0.3),
        behaviour("cBehaviourExpandFromCentre"), behaviour("cBehaviourAngularMomentum"),
        behaviour("cBehaviourLifetime"), behaviour("cBehaviourFadeInOut"),
    ], renderer("cRendererSimpleFaceme", ["Fire2"], BlendMode=2), fading((0.6, 1.0), 0.05, 0.5) + [
        fix("Width", 1.0), fix("Height", 1.0), fix("ExpandRate", 3.0), rand("AngularVelocity", -2, 2),
        rand3("Velocity", (-1, -1, -1), (1, 1, 1)), fix3("Spread", (6, 4, 6)),
        initialiser("cInitialiserMultiplyVector3", ModifiedName="Velocity", ModifierName="Spread"),
        rand3("Position", (-0.3, 0, -0.3), (0.3, 0.5, 0.3)), colour("Colour", 1, 1, 1, 1),
    ]))
    out += [debris("Bolt", "Bolt", 1), debris("Washer", "Washer", 2), debris("Frag1", "Frag", 3)]
    out.append(system("Exhaust", 100, [
        behaviour("cBehaviourMomentum"), behaviour("cBehaviourExpandFromCentre"), behaviour("cBehaviourLifetime"),
        behaviour("cBehaviourColourFade"), behaviour("cBehaviourFadeInOut"),
    ], renderer("cRendererSimpleFaceme", ["Smoke"]), [
        rand("Life", 0.6, 1.0), fix("FadeInTime", 0.05), fix("FadeOutTime", 1.2), fix("Slowdown", 2.0),
        initialiser("cInitialiserDivideF32", ModifiedName="FadeOutTime", ModifierName="Slowdown"),
        fix("Width", 0.1), fix("Height", 0.1),
    ]))
    out.append(system("Nitro", 100, [
        behaviour("cBehaviourLocalMomentum"), behaviour("cBehaviourLifetime"), behaviour("cBehaviourColourFade"),
        behaviour("cBehaviourFadeInOut"), behaviour("cBehaviourWidenFromCentre"),
    ], renderer("cRendererSimpleFaceme", ["Fire1"], BlendMode=2), fading((0.15, 0.3), 0.02, 0.1) + [
        rand3("PositionLocal", (-0.03, -0.03, 0), (0.03, 0.03, 0.05)), fix3("Velocity", (0, 0, -4)),
        fix("Width", 0.2), fix("Height", 0.2), fix("WidthRate", 0.5),
        # A white-hot core going blue: without colours the flame adds nothing.
        colour("Colour", 1, 0.85, 0.6, 1), colour("FinalColour", 0.3, 0.45, 1, 0),
    ]))
    out.append(system("BloodSpray", 150, [
        behaviour("cBehaviourMomentum"), behaviour("cBehaviourGravity"), behaviour("cBehaviourLifetime"),
        behaviour("cBehaviourFadeInOut"),
    ], renderer("cRendererSimpleFaceme", ["Blood"]), fading((0.5, 0.9), 0.02, 0.3) + [
        rand("Width", 0.05, 0.1), fix("Scale", 1.5),
        initialiser("cInitialiserMultiplyF32", ModifiedName="Width", ModifierName="Scale"), fix("Height", 0.08),
        initialiser("cInitialiserSquareRandARGB", rgba("MinValue", 0.5, 0, 0, 0.8) + rgba("MaxValue", 0.8, 0.05, 0.05, 1),
                    ValueName="Colour"),
    ]))
    out.append(system("Pinata_Stuff", 60, [
        behaviour("cBehaviourMomentum"), behaviour("cBehaviourGravity"), behaviour("cBehaviourLifetime"),
        behaviour("cBehaviourFadeInOut"),
    ], renderer("cRendererSimpleFaceme", ["Sweet0", "Sweet1"]), fading((1.0, 2.0), 0.01, 0.5) + [
        initialiser("cInitialiserFixS32", ValueName="Index", Value=1), fix("Width", 0.15), fix("Height", 0.15),
        colour("Colour", 1, 1, 1, 1),
    ]))
    out += [sweets("Sweets_01", 60), sweets("Sweets_02", 60)]
    out.append(system("Doll_Explode1", 30, [
        behaviour("cBehaviourMomentum"), behaviour("cBehaviourGravity"), behaviour("cBehaviourLifetime"),
        behaviour("cBehaviourFadeInOut"),
    ], renderer("cRendererSimpleFaceme", ["Frag"]), fading((1.0, 1.5), 0.01, 0.5) + [
        rand3("Position", (-0.2, 0, -0.2), (0.2, 0.6, 0.2)), rand3("Velocity", (-3, 2, -3), (3, 6, 3)),
        fix("Width", 0.2), fix("Height", 0.2), colour("Colour", 1, 1, 1, 1),
    ]))
    out += placed_systems()
    out += water_systems()
    # The map entities' fire along its nodes, and its smoke (last: the
    # systems before them keep their places).
    out += [fire("LevelFire", 160, rate=40), smoke("LevelSmoke")]
    return out


def water_systems():
    """The water's two systems: "RippleBox", whose rings the water emits
    itself (life, delay, size, growth, place and colour all come from the
    emitter), and "SplashBox", the spray of a big splash."""
    return [system("RippleBox", 200, [
        behaviour("cBehaviourExpandFromCentre"), behaviour("cBehaviourLifetime"), behaviour("cBehaviourColourFade"),
        behaviour("cBehaviourDelayedFadeInOut"),
    ], renderer("cRendererSimpleFaceme", ["Drop"]), [
        fix("FadeInTime", 0.1), fix("FadeOutTime", 1.0),
    ]), system("SplashBox", 120, [
        behaviour("cBehaviourMomentum"), behaviour("cBehaviourGravity"), behaviour("cBehaviourLifetime"),
        behaviour("cBehaviourFadeInOut"),
    ], renderer("cRendererSimpleFaceme", ["Drop"]), fading((0.5, 0.9), 0.02, 0.4) + [
        fix("Width", 0.12), fix("Height", 0.12), rand3("Velocity", (-1.5, 3, -1.5), (1.5, 6, 1.5)),
        colour("Colour", 0.8, 0.9, 1, 0.7),
    ])]


# ---- Weather and droplet textures ---------------------------------------------------------------

WEATHER_SIZE = 32


def weather_sheet_texel(x, y):
    """Left half: a thin bright streak ("rain"); right half: a soft flake ("snow")."""
    half = WEATHER_SIZE // 2
    if x < half:
        fall = max(0.0, 1.0 - abs(x - (half - 1) / 2.0) / 3.0)
        return int(255 * fall) << 24 | 0xE0E8F0
    cx, cy = x - half - (half - 1) / 2.0, y - (WEATHER_SIZE - 1) / 2.0
    fall = max(0.0, 1.0 - math.hypot(cx, cy) / (half / 2.0))
    return int(255 * fall) << 24 | 0xFFFFFF


def weather_sheet_boxes():
    """The sheet's boxes "rain" and "snow" (corners top-left, bottom-left,
    bottom-right, top-right, in 1/100000 texture units)."""
    half = WEATHER_SIZE // 2
    boxes = [("rain", 0), ("snow", half)]
    out = struct.pack("<H", 1) + b"Particles2\0" + struct.pack("<hhH", WEATHER_SIZE, WEATHER_SIZE, len(boxes))
    for name, u0 in boxes:
        corners = [(u0, 0), (u0, WEATHER_SIZE), (u0 + half, WEATHER_SIZE), (u0 + half, 0)]
        out += struct.pack("<H", len(corners))
        for u, v in corners:
            out += struct.pack("<II", u * 100000 // WEATHER_SIZE, v * 100000 // WEATHER_SIZE)
        out += name.encode("ascii") + b"\0" + struct.pack("<h", -1)
    return out


def mist_texel(x, y):
    """Soft blotches of cloud that tile."""
    v = 0.5 + 0.25 * math.sin(x * math.pi / 8.0) * math.cos(y * math.pi / 16.0) + \
        0.25 * math.sin((x + y) * math.pi / 16.0)
    return int(255 * max(0.0, min(1.0, v))) << 24 | 0xFFFFFF


def bump_texel(x, y):
    """A round drop's bump: the slope in red and green about mid-grey."""
    c = 15.5
    dx, dy = (x - c) / 16.0, (y - c) / 16.0
    inside = dx * dx + dy * dy < 1.0
    r = int(128 + 100 * dx) if inside else 128
    g = int(128 + 100 * dy) if inside else 128
    return (0xFF if inside else 0) << 24 | r << 16 | g << 8 | 0x80


def blood_texel(spots):
    def texel(x, y):
        a = 0.0
        for cx, cy, radius in spots:
            a = max(a, 1.0 - math.hypot(x - cx, y - cy) / radius)
        return int(230 * max(0.0, a)) << 24 | 0x8A0A08
    return texel


def weather_files():
    return [
        ("Sprites/Particles2.bog", make_model_content.bog(WEATHER_SIZE, WEATHER_SIZE, weather_sheet_texel)),
        ("Sprites/Particles2.bed", weather_sheet_boxes()),
        ("Sprites/Mist.bog", make_model_content.bog(32, 32, mist_texel)),
        ("Sprites/DropletBumpMap.bog", make_model_content.bog(32, 32, bump_texel)),
        ("Characters/shared/blood1.bog",
         make_model_content.bog(32, 32, blood_texel([(16, 16, 9), (8, 10, 5), (24, 22, 6), (22, 7, 4)]))),
        ("Characters/shared/blood4.bog", make_model_content.bog(32, 32, blood_texel([(16, 16, 15)]))),
    ]


def placed_systems():
    """The systems the demo level places in its world: a smoke plume and a
    spark fountain beside the low ramp."""
    return [system("SmokePlume", 90, [
        behaviour("cBehaviourEmissionRate", EmissionRate=12), behaviour("cBehaviourMomentum"),
        behaviour("cBehaviourExpandFromCentre"), behaviour("cBehaviourLifetime"), behaviour("cBehaviourColourFade"),
        behaviour("cBehaviourFadeInOut"),
    ], renderer("cRendererSimpleFaceme", ["Smoke"]), fading((3, 4), 0.3, 1.5) + [
        fix("Width", 0.8), fix("Height", 0.8), fix("ExpandRate", 0.5),
        rand3("Position", (-0.3, 0, -0.3), (0.3, 0.2, 0.3)), rand3("Velocity", (-0.2, 1.2, -0.2), (0.2, 2.0, 0.2)),
        colour("Colour", 0.35, 0.35, 0.35, 0.9), colour("FinalColour", 0.6, 0.6, 0.6, 0),
    ]), system("SparkFountain", 120, [
        behaviour("cBehaviourEmissionRate", EmissionRate=60), behaviour("cBehaviourStreak"),
        behaviour("cBehaviourGravity"), behaviour("cBehaviourLifetime"), behaviour("cBehaviourColourFade"),
    ], renderer("cRendererSparkStreak", ["Spark"], BlendMode=2), [
        # Emitted at the placement itself: the pool keeps a dead particle's
        # place, so Position is set; streaks wide enough to show from the ride.
        rand("Life", 0.8, 1.2), fix("Width", 0.2), fix3("Position", (0, 0, 0)),
        rand3("Velocity", (-1.2, 7, -1.2), (1.2, 9, 1.2)),
        colour("Colour", 1, 0.9, 0.5, 1), colour("FinalColour", 1, 0.3, 0, 0),
    ])]


def editor_systems():
    """The particle editor's template: three systems to place, then the stop
    entry that ends the list."""
    return placed_systems() + [system("CrashSmoke", 120, [
        behaviour("cBehaviourMomentum"), behaviour("cBehaviourLifetime"), behaviour("cBehaviourColourFade"),
    ], renderer("cRendererSimpleFaceme", ["Smoke"]), [
        rand("Life", 2, 3), fix("Width", 0.6), fix("Height", 0.6),
        rand3("Velocity", (-0.3, 0.5, -0.3), (0.3, 1.2, 0.3)), colour("Colour", 0.3, 0.3, 0.3, 0.8), opaque(),
    ]), '  <ParticleSystem Name="INVALID" MaxParticles="0">\n  </ParticleSystem>\n']


def front_end_systems():
    out = [system("FE_Fire", 400, [
        behaviour("cBehaviourMomentum"), behaviour("cBehaviourHeightenFromBase"), behaviour("cBehaviourPlayAnimation"),
        behaviour("cBehaviourLifetime"), behaviour("cBehaviourDelayedFadeInOut"),
    ], renderer("cRendererSimpleFaceme", ["Fire0", "Fire1", "Fire2", "Fire3"], BlendMode=3),
        fading((0.6, 1.2), 0.1, 0.4) + [
        fix("Delay", 0.02), fix("Width", 0.35), fix("Height", 0.35), fix("HeightRate", 0.4),
        # Along the bottom edge of the page, under its text: the view's centre
        # sits above the screen's, so the edge is about 2.3 below it.
        rand3("Position", (-2.6, -2.6, 0), (2.6, -2.4, 0)), rand3("Velocity", (-0.05, 0.4, 0), (0.05, 0.9, 0)),
        colour("Colour", 1, 1, 1, 1),
    ])]
    out.append(system("FE_Smoke", 150, [
        behaviour("cBehaviourMomentum"), behaviour("cBehaviourWidenFromCentre"),
        behaviour("cBehaviourHeightenFromCentre"), behaviour("cBehaviourLifetime"), behaviour("cBehaviourColourFade"),
        behaviour("cBehaviourAngularMomentum"), behaviour("cBehaviourDampAngularMomentum", HalfLife=1.5),
    ], renderer("cRendererSimpleFaceme", ["Smoke"]), [
        rand("Life", 2, 3.5), fix("Width", 0.5), fix("Height", 0.5), fix("WidthRate", 0.3), fix("HeightRate", 0.3),
        rand("AngularVelocity", -1, 1), rand3("Position", (-2.6, -2.4, 0), (2.6, -2.2, 0)),
        fix3("Velocity", (0, 0.35, 0)), colour("Colour", 0.2, 0.2, 0.2, 0.6), colour("FinalColour", 0.4, 0.4, 0.4, 0),
        opaque(),
    ]))
    # A few embers each, drifting over the whole map and paper: the pages
    # emit 200 a second, so the pool size is what keeps them sparse.
    for n in range(1, 7):
        x = -2.0 + (n - 1) * 0.85
        out.append(system("FE_EmberMap%d" % n, 10, [
            behaviour("cBehaviourMomentum"), behaviour("cBehaviourGravity", vec("Gravity", 0, 0.3, 0)),
            behaviour("cBehaviourDampMomentum", HalfLife=1.0), behaviour("cBehaviourLifetime"),
            behaviour("cBehaviourFadeInOut"),
        ], renderer("cRendererSimpleFaceme", ["Ember"], BlendMode=2), fading((0.8, 1.6), 0.1, 0.5) + [
            fix("Width", 0.03), fix("Height", 0.03), rand3("Position", (x, -0.8, 0), (x + 0.8, 0.6, 0)),
            rand3("Velocity", (-0.1, 0.1, 0), (0.1, 0.4, 0)), colour("Colour", 1, 0.6, 0.2, 1),
        ]))
    for n, render in [(1, "cRendererSimpleFaceme"), (2, "cRendererFlatFaceme")]:
        out.append(system("FE_EmberPaper%d" % n, 12, [
            behaviour("cBehaviourMomentum"), behaviour("cBehaviourLifetime"), behaviour("cBehaviourFadeInOut"),
        ], renderer(render, ["Ember"], BlendMode=2), fading((0.5, 1.0), 0.1, 0.3) + [
            fix("Width", 0.03), fix("Height", 0.03), rand3("Position", (-0.4, -0.2, 0), (0.4, 0.2, 0)),
            rand3("Velocity", (-0.05, 0.05, 0), (0.05, 0.2, 0)), colour("Colour", 1, 0.7, 0.3, 1),
        ]))
    return out


def description(systems):
    return ('<Root FileVersion="1.0000000">\n' + "".join(systems) + "</Root>\n").encode("ascii")


# ---- Sprites of the halos and ground effects ----------------------------------------------

def soft(dx, dy, radius):
    return max(0.0, 1.0 - math.hypot(dx, dy) / radius)


def halo_texel(x, y):
    """Left half the round glow, right half a four-pointed star."""
    if x < 32:
        fall = soft(x - 15.5, y - 15.5, 16.0)
        return int(255 * fall * fall) << 24 | 0xFFFFFF
    dx, dy = abs(x - 47.5), abs(y - 15.5)
    spike = max(0.0, 1.0 - min(dx, dy) / 2.0) * max(0.0, 1.0 - max(dx, dy) / 16.0)
    return int(255 * min(1.0, spike + 0.5 * soft(dx, dy, 5.0))) << 24 | 0xFFFFFF


def halo_boxes():
    out = struct.pack("<H", 1) + b"lighthalo\0" + struct.pack("<hhH", 64, 32, 2)
    for name, u0 in (("HaloGlow2", 0), ("HaloSpikes", 32)):
        corners = [(u0, 0), (u0, 32), (u0 + 32, 32), (u0 + 32, 0)]
        out += struct.pack("<H", len(corners))
        for u, v in corners:
            out += struct.pack("<II", u * 100000 // 64, v * 100000 // 32)
        out += name.encode("ascii") + b"\0" + struct.pack("<h", -1)
    return out


def flare_texel(x, y):
    """Quadrants: a ring (top right), a disc (top left), a hexagon-ish blob
    (bottom left), a small bright dot (bottom right)."""
    qx, qy = x // 32, y // 32
    dx, dy = x % 32 - 15.5, y % 32 - 15.5
    r = math.hypot(dx, dy)
    if (qx, qy) == (1, 0):
        a = max(0.0, 1.0 - abs(r - 12.0) / 3.0)
    elif (qx, qy) == (0, 0):
        a = 0.6 * soft(dx, dy, 15.0) ** 0.5
    elif (qx, qy) == (0, 1):
        a = 0.7 if max(abs(dx), abs(dy), (abs(dx) + abs(dy)) * 0.7) < 13.0 else 0.0
    else:
        a = soft(dx, dy, 10.0)
    return int(255 * a) << 24 | 0xFFFFFF


def sun_texel(x, y):
    """A small bright disc in a faint glow: the sprite is drawn about as large
    as the picture, so a broad opaque middle would wash the view out."""
    r = math.hypot(x - 15.5, y - 15.5)
    disc = min(1.0, max(0.0, 2.2 - r))
    glow = 0.35 * soft(r, 0.0, 16.0) ** 4
    return int(255 * min(1.0, disc + glow)) << 24 | 0xFFFFF0


def reflection_texel(x, y):
    """Premultiplied: the colour falls with the alpha, bright at the top."""
    a = soft((x - 7.5) * 2.0, 0.0, 16.0) * (1.0 - y / 32.0)
    v = int(255 * a)
    return v << 24 | v << 16 | v << 8 | v


def skid_texel(x, y):
    """Four bands across u: dirt, tarmac, gravel, blood; ragged edges."""
    band = x // 16
    colours = (0x5A4030, 0x202020, 0x606058, 0x800000)
    edge = min(x % 16, 15 - x % 16)
    a = min(1.0, edge / 4.0) * (0.8 if (y // 4 + band) % 2 else 0.65)
    return int(255 * a) << 24 | colours[band]


def splash_texel(x, y):
    a = soft(0.0, y - 15.5, 16.0) * (0.5 + 0.5 * math.sin(x * 0.6) ** 2)
    return int(200 * a) << 24 | 0xE0F0FF


def fire_trail_texel(x, y):
    # Sixteen flame frames stacked in v: a flame tongue brightest at its base.
    fy = (y % 16) / 15.0
    edge = abs(x / 31.0 - 0.5) * 2.0
    a = max(0.0, 1.0 - fy) * max(0.0, 1.0 - edge * edge)
    return int(255 * a) << 24 | 0xFF << 16 | int(120 + 135 * (1 - fy)) << 8 | int(40 * (1 - fy))


def rope_texel(x, y):
    # Twisted strands: diagonal bands of two browns.
    band = ((x + y) // 4) % 2
    return 0xFF966E3C if band else 0xFF6E5028


def light_trail_texel(x, y):
    # A soft streak, full across its length and fading to its edges in v.
    fy = abs(y / 15.0 - 0.5) * 2.0
    a = max(0.0, 1.0 - fy * fy)
    return int(255 * a) << 24 | 0xFFFFFF


def files():
    return [
        ("Levels/shared/Textures/ZorvexFireTrail.bog", make_model_content.bog(32, 256, fire_trail_texel)),
        ("Levels/shared/Textures/Rope2.bog", make_model_content.bog(32, 32, rope_texel)),
        ("Levels/shared/Textures/VehicleLightTrail.bog", make_model_content.bog(32, 16, light_trail_texel)),
        ("Sprites/lighthalo.bog", make_model_content.bog(64, 32, halo_texel)),
        ("Sprites/lighthalo.bed", halo_boxes()),
        ("Sprites/flares.bog", make_model_content.bog(64, 64, flare_texel)),
        ("Sprites/sun.bog", make_model_content.bog(32, 32, sun_texel)),
        ("Sprites/SunReflectionPreMul.bog", make_model_content.bog(16, 32, reflection_texel)),
        ("vehicles/bikes/Shared/GEN_skidmarks_128x128_8bit.bog", make_model_content.bog(64, 64, skid_texel)),
        ("Sprites/Water_Splash.bog", make_model_content.bog(32, 32, splash_texel)),
        ("Particles/particles.bog", make_model_content.bog(SIZE, SIZE, texel)),
        ("Particles/particles.bed", box_list()),
        ("Settings/Particles.xml", description(level_systems())),
        ("Settings/FEParticles.xml", description(front_end_systems())),
        ("Settings/ParticleEditor.tpl", description(editor_systems())),
    ] + weather_files()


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
