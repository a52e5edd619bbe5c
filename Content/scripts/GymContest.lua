-- The bonus games' gym contest, started by the front end's bonus games page.
-- The level without its race: the game-mode entity makes the game.
DemoEntities = "Levels/Demo/World/DemoFree.ent"
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
LoadAllSmashers(false)
LoadMapEntities("Levels/Demo/World/DemoGame.ent")
LoadMapEntities("Levels/Demo/World/SetupPlayers.ent")
InitialiseMapEntities()
CreateViewports(1)
CreateDevFreerideVehicle()
Anim.LoadDefaultDirtBikeAnims()
-- The other players of the game setup, each from its own entry.
for i = 1, 3 do
  TriggerMapEntity("SetupPlayer" .. i)
end
EndLoadingScreen()
SetViewportDriver(0, 0)
MoveVehicle(0, 0, 0, 6)
TriggerMapEntity("PartyGame")
print("Bonus game: the gym contest started")
-- The contest's clock, which ends it.
Object.CreateScriptedObject("levels/Demo/GymTimer", 0, 0, 0)
