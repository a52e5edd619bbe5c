#!/usr/bin/env python3
"""Makes the renderer's shader content in Content/.

  VertexShader/VertexShader.xml       the list of vertex-shader keys the game
                                      loads: the binary serialised form
                                      (keyed, version 2 header, FileVersion
                                      1.0), 200 "Used" fields with D outermost,
                                      then C, then B, A innermost, then 10
                                      "UsedAnim" fields, C outermost
  VertexShader/Assembled/VS<A><B><C><D>   one compiled vertex shader per key
  VertexShader/Assembled/VSA_P<D>D<C>     one compiled skinned shader per key
  PixelShader/Assembled/<name>        the 46 compiled pixel shaders, each a
                                      combiner text

A compiled vertex shader is 28 bytes: "ZVSH", version 1, kind (0 keyed,
1 skinned) and the selectors A, B, C, D as little-endian 32-bit words; the
device runs the fixed equivalent of that key. Every key is listed as used, so
that every drawing path finds its shader.

Run from anywhere: tools/make_shaders.py (tools/make_content.py runs it before
it packs the archive). The output is committed.
"""
import os
import struct
import zlib

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CONTENT = os.path.join(TOP, "Content")

BEGIN_MARKER = 0xCDAB0DF0
END_MARKER = 0xBADCADDE
HEADER = (2 << 16) | 0x40  # version 2, keyed


def key(name):
    # Crc32 started at 0xFFFFFFFF without the final inversion.
    return zlib.crc32(name.encode("ascii")) ^ 0xFFFFFFFF


def write(relative, data):
    path = os.path.join(CONTENT, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def shader_list(used, used_anim):
    out = struct.pack("<IIIIf", HEADER, BEGIN_MARKER, key("Root"), key("FileVersion"), 1.0)
    for value in used:
        out += struct.pack("<Ii", key("Used"), value)
    for value in used_anim:
        out += struct.pack("<Ii", key("UsedAnim"), value)
    return out + struct.pack("<I", END_MARKER)


def vertex_shader(kind, a, b, c, d):
    return b"ZVSH" + struct.pack("<IIIIII", 1, kind, a, b, c, d)


MOD = ["stage 0 colour modulate texture diffuse", "stage 0 alpha modulate texture diffuse"]
SECOND = lambda op: MOD + ["stage 1 colour %s texture current" % op, "stage 1 alpha selectarg1 current"]
# Environment-mapped drawing: the environment in stage 0, the base in stage 1.
ENV = ["stage 0 colour selectarg1 texture", "stage 0 alpha selectarg1 diffuse", "stage 0 result temp",
       "stage 1 colour modulate texture diffuse", "stage 1 alpha modulate texture diffuse",
       "stage 2 colour addsmooth current temp", "stage 2 alpha selectarg1 current"]
VERTEX_COLOUR = ["stage 0 colour selectarg1 diffuse", "stage 0 alpha selectarg1 diffuse"]


def layers(n):
    return MOD + ["stage %d colour modulate texture current" % k for k in range(1, n)] + \
           ["stage %d alpha selectarg1 current" % k for k in range(1, n)]


# Projected shadows: each layer's texture holds its caster drawn plain white
# over transparent black. The caster's alpha says where the shadow falls and
# the batch colour's alpha how dark it is; the colour given is the light the
# shadow takes away (white leaves black). A later layer lays its strength
# over the earlier ones where its own caster covers, so overlapping shadows
# do not darken twice.
def shadow_layers(n):
    return ["stage 0 colour selectarg1 1-diffuse", "stage 0 alpha modulate texture diffuse"] + \
           ["stage %d colour selectarg1 current" % k for k in range(1, n)] + \
           ["stage %d alpha lerp diffuse current texture" % k for k in range(1, n)]


PIXEL_SHADERS = [
    ("VertCol.txt", VERTEX_COLOUR),
    ("TextureColOnly.txt", ["stage 0 colour selectarg1 texture", "stage 0 alpha selectarg1 texture"]),
    ("TextureColVertCol.txt", MOD),
    ("MessAbout.txt", MOD),
    ("Wheels.txt", MOD),
    ("Tyres.txt", MOD),
    ("L2PassMatt.txt", SECOND("modulate")),
    ("L2PassMattReflect.txt", SECOND("add")),
    ("L2PassReflect.txt", SECOND("blendcurrentalpha")),
    ("LMatt.txt", MOD),
    ("Font.txt", ["stage 0 colour selectarg1 diffuse", "stage 0 alpha modulate texture diffuse"]),
    ("FaceMe.txt", MOD),
    ("Sprite.txt", MOD),
    ("Occluder.txt", VERTEX_COLOUR),
    ("env.txt", ENV),
    ("envfrontend.txt", ENV),
    ("L1PassMattReflect.txt", ENV),
    ("Modulate.txt", SECOND("modulate")),
    ("Modulate2x.txt", SECOND("modulate2x")),
    ("gayscreen.txt", SECOND("addsmooth")),
    ("add.txt", SECOND("add")),
    ("subtract.txt", MOD + ["stage 1 colour subtract current texture", "stage 1 alpha selectarg1 current"]),
    ("Uber.txt", SECOND("blendtexturealpha")),
    ("envmental.txt", ENV),
    ("Killplaneclipper.txt", MOD),
    ("BlendSprite.txt", MOD),
    # Four taps, each blended half and half with what the stages before made.
    ("blurblit.txt", ["stage 0 colour selectarg1 texture", "stage 0 alpha selectarg1 diffuse"] +
     ["stage %d colour blenddiffusealpha texture current" % k for k in (1, 2, 3)] +
     ["stage %d alpha selectarg1 current" % k for k in (1, 2, 3)]),
    ("luminance.txt", MOD),
    ("liminanceedgedetect.txt", MOD),
    ("L3PassMattScrotum.txt", layers(3)),
    ("L2passMattScrotum.txt", layers(2)),
    ("SSh3pass.txt", ENV[:5] + ["stage 2 colour modulate texture current", "stage 2 alpha selectarg1 current",
                                "stage 3 colour addsmooth current temp", "stage 3 alpha selectarg1 current"]),
    ("SSh2pass.txt", SECOND("modulate")),
    ("TrackEnv.txt", ENV),
    ("L3PassMattSReflect.txt", layers(3)),
    ("Droplets.txt", MOD),
    ("water2pass.txt", SECOND("modulate")),
    ("water1pass.txt", MOD),
    ("waterdecal.txt", MOD),
    ("ProjLayer1.txt", shadow_layers(1)),
    ("ProjLayer2.txt", shadow_layers(2)),
    ("ProjLayer3.txt", shadow_layers(3)),
    ("ProjLayer4.txt", shadow_layers(4)),
    ("SubShadow.txt", MOD),
    ("ShinyThingWithDirt.txt", SECOND("blendtexturealpha")),
    # The screen filter's composite: the reduced image at the strength of
    # the vertex colour. The device has no dependent texture reads, so the
    # lookup texture on stage 1 cannot remap the image here.
    ("lookup.txt", MOD),
]


def main():
    write("VertexShader/VertexShader.xml", shader_list([1] * 200, [1] * 10))
    for a in range(2):
        for b in range(10):
            for c in range(2):
                for d in range(5):
                    write("VertexShader/Assembled/VS%d%d%d%d" % (a, b, c, d), vertex_shader(0, a, b, c, d))
    for c in range(2):
        for d in range(5):
            write("VertexShader/Assembled/VSA_P%dD%d" % (d, c), vertex_shader(1, 0, 0, c, d))
    assert len(PIXEL_SHADERS) == 46
    for name, lines in PIXEL_SHADERS:
        text = "# %s: made by tools/make_shaders.py\ncombiner 1\n%s\n" % (name, "\n".join(lines))
        write("PixelShader/Assembled/" + name, text.encode("ascii"))
    print("wrote the vertex-shader list, 210 vertex shaders and 46 pixel shaders")


if __name__ == "__main__":
    main()
