-- The credits roll (--credits): the demo world from its middle, one
-- viewport, and the HUD of game mode 6 rolling the credits file.
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
LoadAllSmashers(false)
CreateViewports(1)
AddHud(0)
Camera.SetScriptedCameraPosition(0, 0, 5, 0)
Camera.SetScriptedCameraLookat(0, 4, 0, 5)
Camera.SetScriptedCamera(0)
EndLoadingScreen()
-- The demo world's race starts as the load ends and holds the world for a
-- countdown the roll never shows: started again, the world runs and the
-- thrown rider flies.
State.StartMission()
print("Credits: rolling")
