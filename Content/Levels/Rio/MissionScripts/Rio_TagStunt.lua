-- The tag game of the front end's multiplayer road (Content/Host/TwoPlayers.pad).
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
-- A new tag game resets its values: they are tuned once it runs.
TagImmuneTime(3)
TagHandicap(0.2)
TagRadius(3)
print("Demo tag: started")
