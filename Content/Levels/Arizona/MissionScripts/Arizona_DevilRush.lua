print("Vedar Odid: the Arizona run, 120 s")
-- The level without its race.
DemoEntities = "Levels/Demo/World/DemoFree.ent"
-- The demo mission, named by the start-up script (SetMissionScript) and run
-- by the in-game state as it enters: the level, one full-screen viewport, a
-- the chosen vehicle before the ramp (at the origin, above the floor), and the start.
-- The loading page (its thread says so in the log): the demo background,
-- the first level name.
StartLoadingScreen("gui/loading_demo", 0)
DemoMoreEntities = "Levels/Demo/World/DevilRush.ent"
LoadLevel("Demo")
-- The level script asked for its smasher; the switch goes off again.
LoadAllSmashers(false)
-- The run's score on the HUD.
EnableRushScoreOnHud(true)
CreateViewports(1)
-- The player's vehicle as the vehicle select page wrote it into the game
-- setup (a pad player), followed by viewport 0 with its HUD.
CreateDevFreerideVehicle()
Anim.LoadDefaultDirtBikeAnims()
Anim.LoadTrickDirtBikeAnims()
-- The rider is the one the character select wrote into the game setup.
-- A cutscene that hides the bike and shows it again. It comes before the
-- loading ends: the level's race starts when it does (its start message),
-- and a race goes on from a cutscene only through its start.
State.PauseForCutscene()
ShowVehicle(0, 0)
local during = State.GetMissionState()
-- The scripted camera looks at the start from beside the ramp, then the
-- follow camera takes over again.
Camera.SetScriptedCameraPosition(0, 12, 4, -6)
Camera.SetScriptedCameraLookat(0, 0, 0, 6)
Camera.SetScriptedCamera(0)
Camera.SetFollowCamera(0)
ShowVehicle(0, 1)
State.ResumeAfterCutscene()
print("Demo mission: cutscene, mission state " .. during .. ", then " .. State.GetMissionState())
EndLoadingScreen()
-- The replay keeps the ride's last seconds from here on.
Replay.Initialise()
Replay.Record()
-- The level's objectives, and the progress the profile stored for them.
LoadDeportationObjectives("Levels/Demo/Objectives.xml", "Demo")
LoadObjectives()
State.StartMission()
print("Demo mission: started")
-- Scripted objects left of the start: a spinner with a plant, a mover and
-- a pendulum.
Object.CreateScriptedObject("levels/Demo/Spinner", -25, -6, 20)
Object.CreateScriptedObject("levels/Demo/Mover", -45, -8.4, 0)
Object.CreateScriptedObject("levels/Demo/Pendulum", -50, -5, 20)
-- Viewport 0 follows the bike, which takes pad 0, and moves nearer the ramp.
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
MoveVehicle(0, 0, 0, 6)
-- The filter on viewport 0 and the level's fog to it once more.
FilterEffectsOn(0)
Fog.ApplySettings()
-- The tuning at the values the ride is made for (the bike's own revs), the
-- crash timing kept, and a chime as the ride starts.
SetGravity(-25)
PhysicsFrequency(60)
EnableCrash(true)
SetRevsMax(13500)
GlobalSettings.BailTime(1.0)
Sound.PlayLua2DSoundOneShot("UI_Accept")
ForceAICrossOffset_AlwaysLeft()
