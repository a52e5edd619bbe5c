#!/usr/bin/python3
"""The effects tours' missions and pad scripts, written into Content/ by
make_play_tour_content.py (called at the end of its main):

  Levels/Demo/Scripts/TourFire.luc, Host/TourFire.pad   the bike waits on
                        the piles lane before two lamps the level switches
                        (a switch and a flicker halo) and a crate whose
                        shadow it switches, while a box behind it is broken
                        unseen; then it empties its short tank on the nitro
                        and lights the super nitro: its wheels lay fire; the
                        rider bails, and the crash is watched again with B,
                        slowed on the left trigger, sped up on the right,
                        started over with B and left with A
                        (--mission=TourFire)
  Levels/Demo/Scripts/TourFireKinds.luc, Host/TourFireKinds.pad   the ATV
                        and the trike side by side light the super nitro on
                        dry tanks: their wheels lay fire (--players=2
                        --mission=TourFireKinds)
  Levels/Demo/Scripts/TourTurbo.luc, Host/TourTurbo.pad   the waiting bike,
                        beside two rows of see-through boards, looks out
                        from the rider's eye, which the level's camera
                        timer leaves and takes up again; then it
                        rides off and lights the nitro with no stance held:
                        the rider leans into the turbo (--mission=TourTurbo)
  Levels/Demo/Scripts/TourQuadPipe.luc, Host/TourQuadPipe.pad   the ATV
                        rides up the quarter pipe and leaves its face
                        climbing, held to the wall (--mission=TourQuadPipe)
  Levels/Demo/Scripts/TourCarHit.luc, Host/TourCarHit.pad   the bike ridden
                        flat out along the traffic road into the car that
                        stops before it (--mission=TourCarHit)
  Levels/Demo/Scripts/TourCarNitro.luc, Host/TourCarNitro.pad   the mini car
                        lights the nitro on the move: its two exhaust
                        outlets flame (--players=1 --mission=TourCarNitro)
"""
import make_level_content as level

LEVEL = "Levels/Demo"

# ---- Fire laid on the super nitro, and its replay watched ----

# The piles lane (x 50, heading +z): one breakable box 12 m ahead of the
# bike. A short tank (0.6 s of nitro) is dry a second after the bike sets
# off; the super nitro then sets the wheels laying fire down the lane.
FIRE_X = 50.0
FIRE_BOX_Z = -8.0
# A box 12 m behind the bike, out of the camera's sight, broken by a crate
# dropped from high above as the bike waits: its parts, never seen, are
# taken away 2 s later, while the ride records.
FIRE_BACK_BOX = (FIRE_X, level.demo_world.SMASHER_Y, -32.0)
FIRE_BACK_CRATE = (FIRE_X, level.demo_world.SMASHER_Y + 28.0, -32.0)
# A crate 4 m left of the lane whose blob shadow the level switches.
FIRE_SHADOW_CRATE = (FIRE_X - 4.0, level.demo_world.FLOOR_Y + 0.5, -13.0)
# The switch lamp left of the lane and the flicker lamp right of it, 2 m up.
FIRE_LAMPS = ((FIRE_X - 2.5, level.demo_world.FLOOR_Y + 2.0, -14.0),
              (FIRE_X + 2.5, level.demo_world.FLOOR_Y + 2.0, -14.0))
FIRE_SCRIPT = """\
-- Fire laid on the super nitro, and its crash watched again (--mission=TourFire,
-- Content/Host/TourFire.pad).
""" + level.REPLAY_ENTITIES + """\
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
LoadAllSmashers(false)
-- Two lamps by the lane ahead, facing the bike: a switch halo the switcher
-- object turns off and on again, and a flicker halo on quick ranges.
FireSwitchHalo = Halo.CreateSwitch()
Halo.SetPosition(FireSwitchHalo, %g, %g, %g)
Halo.SetNormal(FireSwitchHalo, 0, 0, -1)
Halo.SwitchSetSwitchTime(FireSwitchHalo, 0.3)
Halo.SwitchSetOnOffColours(FireSwitchHalo, 1, 1, 0.8, 0.2, 0, 1, 1, 1)
Halo.SetFlareType(FireSwitchHalo, 1)
FireFlickerHalo = Halo.CreateFlicker()
Halo.SetPosition(FireFlickerHalo, %g, %g, %g)
Halo.SetNormal(FireFlickerHalo, 0, 0, -1)
Halo.SetColour(FireFlickerHalo, 1, 0.3, 0.6, 1)
Halo.FlickerSetRanges(FireFlickerHalo, 0.2, 0.5, 1, 2, 0.05, 0.2)
CreateViewports(1)
CreateDevFreerideVehicle()
Anim.LoadDefaultDirtBikeAnims()
AddRider(0, "Riders/DemoRider")
EndLoadingScreen()
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
MoveVehicle(0, %g, -8, -20)
SetNitroDuration(0.6)
State.StartMission()
Object.CreateScriptedObject("levels/Demo/PileBox", %g, %g, %g)
Object.CreateScriptedObject("levels/Demo/PileBox", %g, %g, %g)
Object.CreateScriptedObject("levels/Demo/PileCrate", %g, %g, %g)
Object.CreateScriptedObject("levels/Demo/HaloSwitcher", 0, 0, 0)
Object.CreateScriptedObject("levels/Demo/ShadowCrate", %g, %g, %g)
print("Tour fire: the bike faces the box on a short tank")
""" % (FIRE_LAMPS[0] + FIRE_LAMPS[1] + (FIRE_X, FIRE_X, level.demo_world.SMASHER_Y, FIRE_BOX_Z) + FIRE_BACK_BOX +
       FIRE_BACK_CRATE + FIRE_SHADOW_CRATE)

# The bike waits six seconds (the lamps switch, the box behind breaks and
# its parts go); then throttle and nitro with the weight forward; the super
# nitro (WHITE) once the tank is dry; the bail (BLACK); then the replay: B
# to watch it, the left trigger held (slow), the right trigger held (fast),
# B to start it over and A to leave it for live play.
FIRE_STEPS = [
    (6.0, "stick LY 16000"), (6.0, "press A"), (6.0, "press RTRIGGER"), (7.2, "release RTRIGGER"),
    (7.4, "press WHITE"), (7.6, "release WHITE"),
    (10.5, "press BLACK"), (10.7, "release BLACK"), (10.7, "release A"), (10.7, "stick LY 0"),
    (13.0, "press B"), (13.1, "release B"),
    (14.5, "press LTRIGGER"), (16.5, "release LTRIGGER"),
    (17.0, "press RTRIGGER"), (19.5, "release RTRIGGER"),
    (20.0, "press B"), (20.1, "release B"),
    (23.0, "press A"), (23.1, "release A"),
]
FIRE_PAD = "# Fire laid and its crash watched again (--mission=TourFire --frames=1500\n" \
           "# --pad-script=Content/Host/TourFire.pad).\n0.0 0 insert\n" + \
           "".join("%.2f 0 %s\n" % step for step in FIRE_STEPS)


def main(write, checked_lua):
    write(LEVEL + "/Scripts/TourFire.luc", checked_lua(FIRE_SCRIPT, "TourFire.luc"))
    write("Host/TourFire.pad", FIRE_PAD.encode("ascii"))
    write_fire_kinds(write, checked_lua)
    write_turbo(write, checked_lua)
    write_quad_pipe(write, checked_lua)
    write_car_hit(write, checked_lua)
    write_car_nitro(write, checked_lua)


# ---- Fire laid by the ATV and the trike ----

# The ATV and the trike side by side on the flat left of the low ramp (two
# players): both run their tanks dry on the nitro after the countdown's go
# (4.7 s in) and light the super nitro, their wheels laying fire.
FIRE_KINDS_SCRIPT = """\
-- Fire laid by the ATV and the trike (--players=2 --mission=TourFireKinds).
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
CreateMPViewports()
%s
AssignATV("QX_ATV_1", 1)
CreateTrike("QX_Trike_1", 1)
for i = 0, 1 do
  AddHud(i)
  SetViewportDriver(i, i)
  SetDriverControllerPort(i, i)
  AddRider(i, "Riders/DemoRider")
end
EndLoadingScreen()
MoveVehicle(0, -12, 0, 6)
MoveVehicle(1, -18, 0, 6)
State.StartMission()
print("Tour fire kinds: the ATV and the trike started")
"""
FIRE_KINDS_STEPS = [(5.0, "press A"), (5.0, "press RTRIGGER"), (8.5, "release RTRIGGER"), (8.7, "press WHITE"),
                    (8.9, "release WHITE")]
FIRE_KINDS_PAD = "# Fire laid by the ATV and the trike (--players=2 --mission=TourFireKinds --frames=720\n" \
                 "# --pad-script=Content/Host/TourFireKinds.pad).\n0.0 0 insert\n0.0 1 insert\n" + \
                 "".join("%.2f %d %s\n" % (at, port, step) for at, step in FIRE_KINDS_STEPS for port in (0, 1))


def write_fire_kinds(write, checked_lua):
    import make_kinds_content
    script = FIRE_KINDS_SCRIPT % make_kinds_content.engine_setup(["ATV", "Trike"]).rstrip("\n")
    write(LEVEL + "/Scripts/TourFireKinds.luc", checked_lua(script, "TourFireKinds.luc"))
    write("Host/TourFireKinds.pad", FIRE_KINDS_PAD.encode("ascii"))


# ---- The turbo lean: the nitro lit from a plain ride ----
# (Host/TourTurbo.pad, Levels/Demo/Scripts/TourTurbo.luc; --mission=TourTurbo)

# The dirt bike on the piles lane, nothing in its way. Standing, the right
# stick's press shows the rider's eye, which the level's camera timer
# (scripts/levels/Demo/EyeTimer.lua) leaves for the free camera and takes
# up again. Then it rides off with the weight forward, and once the rider
# has left the idle it lights the nitro with no stance held: the rider
# leans into the turbo rather than out of a boost.
# Two rows of the Targa tour's boards right of the lane, one behind the
# other: their see-through boards are drawn back to front.
TURBO_BOARDS = ((FIRE_X + 8.0, level.demo_world.FLOOR_Y, 0.0), (FIRE_X + 8.0, level.demo_world.FLOOR_Y, 10.0))
TURBO_SCRIPT = """\
-- The turbo lean (--mission=TourTurbo, Content/Host/TourTurbo.pad).
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
CreateViewports(1)
CreateDevFreerideVehicle()
Anim.LoadDefaultDirtBikeAnims()
AddRider(0, "Riders/DemoRider")
EndLoadingScreen()
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
MoveVehicle(0, %g, -8, -20)
State.StartMission()
Object.CreateScriptedObject("levels/Demo/EyeTimer", 0, 0, 0)
Object.CreateScriptedObject("levels/Demo/TargaBoards", %g, %g, %g)
Object.CreateScriptedObject("levels/Demo/TargaBoards", %g, %g, %g)
print("Tour turbo: the bike waits on the lane")
""" % ((FIRE_X,) + TURBO_BOARDS[0] + TURBO_BOARDS[1])
TURBO_STEPS = [(1.0, "press RTHUMB"), (1.1, "release RTHUMB"), (5.0, "stick LY 16000"), (5.0, "press A"),
               (8.0, "press RTRIGGER"), (9.5, "release RTRIGGER"), (10.0, "release A"), (10.0, "stick LY 0")]
TURBO_PAD = "# The turbo lean (--mission=TourTurbo --frames=720 --pad-script=Content/Host/TourTurbo.pad).\n" \
            "0.0 0 insert\n" + "".join("%.2f 0 %s\n" % step for step in TURBO_STEPS)


def write_turbo(write, checked_lua):
    write(LEVEL + "/Scripts/TourTurbo.luc", checked_lua(TURBO_SCRIPT, "TourTurbo.luc"))
    write("Host/TourTurbo.pad", TURBO_PAD.encode("ascii"))


# ---- The ATV up the quarter pipe ----
# (Host/TourQuadPipe.pad, Levels/Demo/Scripts/TourQuadPipe.luc; --mission=TourQuadPipe)

# The ATV beside the high ramp, on the lane clear of the ramps and the rail
# up to the quarter pipe at the far end: on the throttle and the nitro it
# rides up the pipe's face and leaves it climbing, held to the wall.
QUAD_PIPE_START = (20.0, 0.0, 20.0)
QUAD_PIPE_SCRIPT = """\
-- The ATV up the quarter pipe (--mission=TourQuadPipe, Content/Host/TourQuadPipe.pad).
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
CreateViewports(1)
%s
AssignATV("QX_ATV_1", 1)
AddHud(0)
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
AddRider(0, "Riders/DemoRider")
EndLoadingScreen()
MoveVehicle(0, %g, %g, %g)
State.StartMission()
print("Tour quad pipe: the ATV faces the quarter pipe")
"""
QUAD_PIPE_STEPS = [(5.0, "press A"), (8.0, "press RTRIGGER"), (10.0, "release RTRIGGER"), (14.0, "release A")]
QUAD_PIPE_PAD = "# The ATV up the quarter pipe (--mission=TourQuadPipe --frames=1000\n" \
                "# --pad-script=Content/Host/TourQuadPipe.pad).\n0.0 0 insert\n" + \
                "".join("%.2f 0 %s\n" % step for step in QUAD_PIPE_STEPS)


def write_quad_pipe(write, checked_lua):
    import make_kinds_content
    script = QUAD_PIPE_SCRIPT % ((make_kinds_content.engine_setup(["ATV"]).rstrip("\n"),) + QUAD_PIPE_START)
    write(LEVEL + "/Scripts/TourQuadPipe.luc", checked_lua(script, "TourQuadPipe.luc"))
    write("Host/TourQuadPipe.pad", QUAD_PIPE_PAD.encode("ascii"))


# ---- The bike into a traffic car ----
# (Host/TourCarHit.pad, Levels/Demo/Scripts/TourCarHit.luc; --mission=TourCarHit)

# The dirt bike on the level's traffic road (x 70), ridden flat out along it
# into the car that stops before it: a hit at speed.
CAR_HIT_START = (70.0, -8.0, 0.0)
CAR_HIT_SCRIPT = """\
-- The bike into a traffic car (--mission=TourCarHit, Content/Host/TourCarHit.pad).
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
CreateViewports(1)
CreateDevFreerideVehicle()
Anim.LoadDefaultDirtBikeAnims()
AddRider(0, "Riders/DemoRider")
EndLoadingScreen()
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
MoveVehicle(0, %g, %g, %g)
State.StartMission()
print("Tour car hit: the bike on the traffic road")
""" % CAR_HIT_START
CAR_HIT_STEPS = [(1.0, "stick LY 16000"), (1.0, "press A"), (4.0, "release A"), (4.0, "stick LY 0")]
CAR_HIT_PAD = "# The bike into a traffic car (--mission=TourCarHit --frames=300\n" \
              "# --pad-script=Content/Host/TourCarHit.pad).\n0.0 0 insert\n" + \
              "".join("%.2f 0 %s\n" % step for step in CAR_HIT_STEPS)


def write_car_hit(write, checked_lua):
    write(LEVEL + "/Scripts/TourCarHit.luc", checked_lua(CAR_HIT_SCRIPT, "TourCarHit.luc"))
    write("Host/TourCarHit.pad", CAR_HIT_PAD.encode("ascii"))


# ---- The mini car on the nitro ----
# (Host/TourCarNitro.pad, Levels/Demo/Scripts/TourCarNitro.luc; --mission=TourCarNitro)

# The mini car on the flat left of the low ramp lights the nitro on the
# move: its two exhaust outlets flame.
CAR_NITRO_START = (-12.0, 0.0, 6.0)
CAR_NITRO_SCRIPT = """\
-- The mini car on the nitro (--players=1 --mission=TourCarNitro, Content/Host/TourCarNitro.pad).
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
CreateMPViewports()
%s
AssignCar("Mini_Car", 1)
AddHud(0)
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
AddRider(0, "Riders/DemoRider")
EndLoadingScreen()
MoveVehicle(0, %g, %g, %g)
State.StartMission()
print("Tour car nitro: the mini car on the flat")
"""
CAR_NITRO_STEPS = [(2.0, "press A"), (4.0, "press RTRIGGER"), (6.0, "release RTRIGGER"), (6.0, "release A")]
CAR_NITRO_PAD = "# The mini car on the nitro (--players=1 --mission=TourCarNitro --frames=420\n" \
                "# --pad-script=Content/Host/TourCarNitro.pad).\n0.0 0 insert\n" + \
                "".join("%.2f 0 %s\n" % step for step in CAR_NITRO_STEPS)


def write_car_nitro(write, checked_lua):
    import make_kinds_content
    script = CAR_NITRO_SCRIPT % ((make_kinds_content.engine_setup(["MiniCar"]).rstrip("\n"),) + CAR_NITRO_START)
    write(LEVEL + "/Scripts/TourCarNitro.luc", checked_lua(script, "TourCarNitro.luc"))
    write("Host/TourCarNitro.pad", CAR_NITRO_PAD.encode("ascii"))
