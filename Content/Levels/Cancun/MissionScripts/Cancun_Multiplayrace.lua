-- The multiplayer race of the front end.
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
LoadAllSmashers(false)
LoadMapEntities("Levels/Demo/World/DemoRace.ent")
LoadMapEntities("Levels/Demo/World/RaceSetupPlayers.ent")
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
MoveVehicle(0, -4.5, 0, -4)
print("Multiplayer race: started")
