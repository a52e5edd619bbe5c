#!/usr/bin/python3
"""The vehicle kinds' riding content, written into Content/ by
make_content.py (through make_anim_content.py's files and
make_tour_content.py's main):

  Animations/<kind>/Generic/**.bac   each kind's riding clips as the
                        Anim.LoadDefault...Anims loaders ask for them (the
                        ATV, kart, truck, mower, mini moto, trike, beach
                        buggy, ice-cream van, mini car and golf kart): the
                        riders' rest pose, as the dirt bike's
  vehicles/.../*.params the tuning of the ice-cream van, the beach buggy
                        and the mini moto (borrowed from the mini car, the
                        kart and the demo dirt bike, whose models they
                        ride too)
  Sound/VEHICLES/.../{BUGGY,ICEC,MINIMOTO}.xwb   the sample banks those
                        three acquire (make_engine_sounds.py's kind layers)
  Levels/Demo/Scripts/TourKinds3.luc the third kinds mission: the beach
                        buggy, the golf kart, the ice-cream van and the mini
                        moto, one a player in split screen
  Host/TourKinds3.pad   four pads on it (--players=4 --mission=TourKinds3):
                        each rides ahead; the buggy backs up, the golf kart
                        brakes hard, the mini moto pulls a wheelie, a
                        trick over the low ramp (bailing as it lands), and
                        a stoppie

ENGINE_SETUP is the Lua every kinds mission runs before it makes its
vehicles: each kind's engine gets its four layers from the dirt bike's cues
(the demo has one engine bank) and a rev rate of its own, and each kind's
rider clips are loaded by its loader.
"""

# The riding clips of each loader's folder, in the loaders' order.
SIX_CLIPS = ["Cube1/BF", "Cube1/steering", "Cube1/steering_BF", "reverse_base", "reverse_st_left",
             "reverse_st_right"]
MOWER_CLIPS = ["Cube1/base_dn", "Cube1/base_up", "Cube1/BF_top", "Cube1/BF", "Cube1/BF_bot", "Cube1/steering_top",
               "Cube1/steering", "Cube1/steering_bot", "Cube1/steering_BF_top", "Cube1/steering_BF",
               "Cube1/steering_BF_bot", "reverse_base", "reverse_st_left", "reverse_st_right"]
KIND_CLIPS = {
    "ATV": ["Cube1/base_dn", "Cube1/base_up", "Cube1/steering_top", "Cube1/steering", "Cube1/steering_bot",
            "Cube1/BF_top", "Cube1/BF", "Cube1/BF_bot", "Cube1/steering_BF_top", "Cube1/steering_BF",
            "Cube1/steering_BF_bot", "Cube2/base", "Cube2/BF", "Cube2/steering_left", "Cube2/steering_right",
            "Cube2/steering_BF_left", "Cube2/steering_BF_right", "reverse_base", "reverse_st_left",
            "reverse_st_right"],
    "GoKart": SIX_CLIPS,
    "Truck": SIX_CLIPS,
    "Mower": MOWER_CLIPS,
    "MiniMoto": MOWER_CLIPS[:11] + ["reverse_into", "reverse_loop", "reverse_left", "reverse_right"],
    "Trike": MOWER_CLIPS,
    "BeachBuggy": SIX_CLIPS,
    "IceCreamVan": SIX_CLIPS,
    "MiniCar": SIX_CLIPS,
    "GolfKart": ["Cube1/BF", "Cube1/steering_left", "Cube1/steering", "Cube1/steering_BF_left", "Cube1/steering_BF",
                 "reverse_base", "reverse_st_left", "reverse_st_right"],
}


def clip_files(rest_clip):
    """(path, bytes) of every kind's riding clips: the rest pose."""
    data = rest_clip()
    for folder, names in KIND_CLIPS.items():
        for name in names:
            yield "Animations/%s/Generic/%s.bac" % (folder, name), data


# Each engine sound type's setter and its rev rate (the dirt bike, type 0,
# keeps soundsetup.lua's).
ENGINE_TYPES = [("ATV", 2, 1.0), ("IceCreamVan", 3, 0.6), ("MiniCar", 4, 0.9), ("GolfKart", 5, 0.7),
                ("VovivTruck", 6, 0.6), ("BeachBuggy", 7, 1.1), ("Trike", 8, 1.0), ("GoKart", 9, 1.4),
                ("MiniMoto", 11, 1.5)]
ENGINE_LAYERS = ["DirtBike_Idle", "DirtBike_Low", "DirtBike_Mid", "DirtBike_High"]


def engine_setup(loaders):
    """The Lua that gives every kind its engine and loads the named kinds'
    rider clips (loader names without "LoadDefault" and "Anims")."""
    lines = ["-- Every kind's engine: the dirt bike's four layers, its own rev rate."]
    for name, number, rate in ENGINE_TYPES:
        for layer, cue in enumerate(ENGINE_LAYERS):
            lines.append('Sound.SetupSound%sEngineCue("%s", %d)' % (name, cue, layer + 1))
        lines.append("Sound.VehicleSetRevRate(%d, %.1f)" % (number, rate))
    lines.append("-- The riders' clips of the kinds ridden here.")
    lines += ["Anim.LoadDefault%sAnims()" % loader for loader in loaders]
    return "\n".join(lines) + "\n"


# The third kinds mission (--players=4 --mission=TourKinds3): the seated
# kinds the first two leave out, each on its own pad beside the start.
KINDS3_SCRIPT = """\
-- The tour's third kinds: the beach buggy, the golf kart, the ice-cream van
-- and the mini moto in split screen.
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
LoadAllSmashers(false)
CreateMPViewports()
%s
AssignKart("Beech_Buggy", 1)
CreateCar("Golf_Kart", 1)
CreateCar("Icecream_Van", 1)
CreateBike("Mini_Moto", 1)
for i = 0, 3 do
  AddHud(i)
  SetViewportDriver(i, i)
  SetDriverControllerPort(i, i)
  AddRider(i, "Riders/DemoRider")
end
EndLoadingScreen()
local places = { { -5, 6 }, { 7, 6 }, { -12, 6 }, { 0, 6 } }
for i, place in ipairs(places) do
  MoveVehicle(i - 1, place[1], 0, place[2])
end
EnableCrash(true)
State.StartMission()
print("Tour kinds 3: the beach buggy, golf kart, ice-cream van and mini moto started")
""" % engine_setup(["BeachBuggy", "GolfKart", "IceCreamVan", "MiniMoto"]).rstrip("\n")

# In seconds from the first frame: every pad on the throttle from the start
# (the countdown holds them until its go, 4.7 s in); pad 0's buggy lets go
# and backs up on the brake (B); pad 1's golf kart brakes hard leaning
# forward from speed, then backs up; pad 2's van turns; pad 3's mini moto
# leans back into a wheelie, leaves the low ramp into a trick (X with the
# stick down), which its landing cuts short (a bail), is put back on (A),
# rides on and brakes hard leaning forward (a stoppie).
TOUR_KINDS3_STEPS = [
    (0.5, 0, "press A"), (0.5, 1, "press A"), (0.5, 2, "press A"), (0.5, 3, "press A"),
    (6.0, 0, "release A"), (6.5, 0, "press B"), (10.0, 0, "release B"),
    (8.0, 1, "release A"), (8.0, 1, "press B"), (8.0, 1, "stick LY 32000"),
    (9.0, 1, "stick LY 0"), (11.0, 1, "release B"),
    (6.0, 2, "stick LX 16000"), (7.0, 2, "stick LX 0"),
    (5.0, 3, "stick LY -32000"), (5.8, 3, "stick LY 0"),
    (6.2, 3, "press X"), (6.2, 3, "stick LY 24000"), (6.5, 3, "release X"), (6.5, 3, "stick LY 0"),
    (8.0, 3, "release A"), (8.5, 3, "press A"), (8.7, 3, "release A"), (9.0, 3, "press A"),
    (10.5, 3, "release A"), (10.5, 3, "press B"), (10.5, 3, "stick LY 32000"),
    (12.0, 3, "release B"), (12.0, 3, "stick LY 0"),
]


def tour_kinds3_pad(pad_text):
    return pad_text("The tour's third kinds (--players=4 --mission=TourKinds3 --frames=840 "
                    "--pad-script=Content/Host/TourKinds3.pad).", [0, 1, 2, 3], TOUR_KINDS3_STEPS)


def vehicle_params():
    """(path, bytes) of the tuning the ridden kinds without their own take:
    the ice-cream van and the lawn mower the mini car's, the beach buggy the kart's, the mini
    moto the demo dirt bike's in the mini moto family (BIKETYPE 2)."""
    import make_model_content as models
    mini_moto = models.TEST_DIRT_BIKE_PARAMS.replace("BIKETYPE 1", "BIKETYPE 2").replace(
        "// The demo dirt bike:", "// The demo mini moto:")
    shared = models.SHARED_DIRT_BIKE_PARAMS.replace("BIKETYPE 1", "BIKETYPE 2").replace(
        "// The dirt bikes' shared tuning:", "// The mini motos' shared tuning:")
    # The mini moto rides the demo dirt bike's models.
    bike = [(path, data) for path, data in models.bike_files("vehicles/bikes/Mini_Moto/", mini_moto)
            if not path.endswith("bike.pts")]
    # The van and the mower ride the mini car's models and the buggy the kart's (their
    # own point files stay).
    van = [("vehicles/Cars/%s/%s" % (car, path.split("/")[-1]), data) for car in ("Icecream_Van", "Mower")
           for path, data in models.car_files() if not path.endswith((".pts", ".params"))]
    buggy = [("vehicles/Karts/Beech_Buggy/" + path.split("/")[-1], data) for path, data in models.kart_files()
             if path.startswith("vehicles/Karts/QX_Kart_1/") and not path.endswith((".pts", ".params"))]
    return [("vehicles/Cars/Icecream_Van/Car.params", models.MINI_CAR_PARAMS.encode("ascii")),
            ("vehicles/Cars/Mower/Car.params", models.MINI_CAR_PARAMS.encode("ascii")),
            ("vehicles/Karts/Beech_Buggy/Kart.params", models.QX_KART_PARAMS.encode("ascii")),
            ("vehicles/bikes/SharedMiniMoto/bike.params", shared.encode("ascii"))] + bike + van + buggy


# The sample banks the buggy, the ice-cream van, the mini moto and the lawn
# mower acquire:
# the other kinds' engine layers, pitched apart.
ENGINE_BANKS = [("Sound/VEHICLES/OTHERS/BUGGY.xwb", "buggy", 1.0), ("Sound/VEHICLES/OTHERS/ICEC.xwb", "icec", 1.5),
                ("Sound/VEHICLES/BIKES/MINIMOTO.xwb", "minimoto", 0.7), ("Sound/VEHICLES/OTHERS/LAWN.xwb", "lawn", 0.6)]


def engine_banks():
    import make_engine_sounds
    import wavebank
    return [(path, wavebank.make_bank(make_engine_sounds.kind_entries(prefix, stretch)))
            for path, prefix, stretch in ENGINE_BANKS]


def main(write, checked_lua, pad_text):
    for path, data in vehicle_params() + engine_banks():
        write(path, data)
    write("Levels/Demo/Scripts/TourKinds3.luc", checked_lua(KINDS3_SCRIPT, "TourKinds3.luc"))
    write("Host/TourKinds3.pad", tour_kinds3_pad(pad_text).encode("ascii"))
