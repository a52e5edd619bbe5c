-- The crash grab of the front end.
-- The level without its race: the game-mode entity makes the game.
DemoEntities = "Levels/Demo/World/DemoFree.ent"
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
LoadAllSmashers(false)
LoadMapEntities("Levels/Demo/World/DemoGame.ent")
LoadMapEntities("Levels/Demo/World/SetupPlayers.ent")
InitialiseMapEntities()
CreateMPViewports()
CreateDevFreerideVehicle()
Anim.LoadDefaultDirtBikeAnims()
-- The other players of the game setup, each from its own entry.
for i = 1, 3 do
  TriggerMapEntity("SetupPlayer" .. i)
end
EndLoadingScreen()
SetViewportDriver(0, 0)
for i = 0, 2 - 1 do
  MoveVehicle(i, 0 + 3 * i - 1.5 * (2 - 1), 0, 6)
end
TriggerMapEntity("PartyGame")
Object.CreateScriptedObject("levels/Demo/GrabCrate", -4.5, -7.97, 44)
Object.CreateScriptedObject("levels/Demo/GrabCrate", -1.5, -7.97, 44)
Object.CreateScriptedObject("levels/Demo/GrabCrate", 1.5, -7.97, 44)
Object.CreateScriptedObject("levels/Demo/GrabCrate", 4.5, -7.97, 44)
Object.CreateScriptedObject("levels/Demo/GrabCrate", -4.5, -7.97, 85)
Object.CreateScriptedObject("levels/Demo/GrabCrate", -1.5, -7.97, 85)
Object.CreateScriptedObject("levels/Demo/GrabCrate", 1.5, -7.97, 85)
Object.CreateScriptedObject("levels/Demo/GrabCrate", 4.5, -7.97, 85)
print("Multiplayer crash grab: started")
