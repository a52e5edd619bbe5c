-- The demo tag game (tools/run.sh --players=2 --mission=DemoTag --mission-type=7
-- --minutes=1; 8 for theft): 2 riders on split screens chase the icon.
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
LoadAllSmashers(false)
LoadMapEntities("Levels/Demo/World/DemoGame.ent")
InitialiseMapEntities()
CreateMPViewports()
CreateDevFreerideVehicle()
Anim.LoadDefaultDirtBikeAnims()
AddRider(0, "Riders/DemoRider")
for i = 1, 2 - 1 do
  CreateBike("TestDirtBike", 1)
  AddHud(i)
  SetViewportDriver(i, i)
  SetDriverControllerPort(i, i)
  AddRider(i, "Riders/DemoRider")
end
EndLoadingScreen()
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
for i = 0, 2 - 1 do
  MoveVehicle(i, 0 + 3 * i - 1.5 * (2 - 1), 0, 6)
end
TriggerMapEntity("PartyGame")
-- A new tag game resets its values: they are tuned once it runs.
TagImmuneTime(3)
TagHandicap(0.2)
TagRadius(3)
print("Demo tag: started")
