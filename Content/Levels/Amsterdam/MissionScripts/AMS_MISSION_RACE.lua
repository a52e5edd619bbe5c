print("Story mission: AMS_MISSION_RACE of level Amsterdam")
-- The demo race (tools/run.sh --mission=DemoRace --mission-type=12 --laps=2):
-- the level with its race gates and controller, the bike of the game setup
-- beside the start line, and three AI riders on the loop through the gates.
StartLoadingScreen("gui/loading_demo", 0)
-- The race's ending: its finish ends the mission (the result window).
LoadMapEntities("Levels/Demo/World/DemoRace.ent")
LoadLevel("Demo")
LoadAllSmashers(false)
CreateViewports(1)
CreateDevFreerideVehicle()
Anim.LoadDefaultDirtBikeAnims()
-- The AI riders ride motorbikes: their riding clips.
Anim.LoadDefaultMotoBikeAnims()
-- The AI riders of grid positions 1 to 3 (spawner code 50 on the loop).
TriggerMapEntity("Grid1")
TriggerMapEntity("Grid2")
TriggerMapEntity("Grid3")
EndLoadingScreen()
-- The bike waits beside the line: the AI riders race it at full pace
-- rather than easing off to keep near it.
SetMinCatchupFactor(1.0)
SetDevilsMinCatchupFactor(1.0)
-- The mission starts at the countdown's go (the world stands still until
-- then), not here.
print("Demo race: started")
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
MoveVehicle(0, 7, 0, -4)
