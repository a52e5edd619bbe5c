-- The developer menu's free ride: the level the game setup names, one
-- viewport and the developer's vehicle. A level the content lacks is
-- reported, and the game goes back to the main menu.
local known = { ["Test\\Phy_Test"] = true, ["Test\\Mat_Test"] = true }
local level = GetLevelFromSetup()
if level == nil or not known[level] then
  print("devmenu_freeride: the content has no level " .. tostring(level) .. "; back to the main menu")
  local back = rawget(_G, "QuitToMainMenu")
  if back then back() end
  return
end
StartLoadingScreen("Demo", -1)
LoadDevLevelFromSetup()
CreateViewports(1)
CreateDevFreerideVehicle()
SetViewportDriver(0, 0)
SetDriverControllerPort(0, 0)
EndLoadingScreen()
State.StartMission()
print("devmenu_freeride: " .. level .. " started")
