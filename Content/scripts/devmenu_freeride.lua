-- The developer menu's free ride: the level the game setup names, one
-- viewport and the developer's vehicle. A level the content lacks is
-- reported, and the game goes back to the main menu.
local known = { ["Test\\Phy_Test"] = true, ["Test\\Mat_Test"] = true }
local level = GetLevelFromSetup()
if level == nil or not known[level] then
  print("devmenu_freeride: the content has no level " .. tostring(level) .. "; back to the main menu")
  QuitToMainMenu()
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
-- The physics test level shows the car family: the mini car and the golf
-- kart driverless beside the start, and the kart, which takes pad 0 and the
-- viewport from the developer's vehicle (that one moves to pad 1 and out of
-- the kart's way).
if level == "Test\\Phy_Test" then
  local placed = { { "Mini_Car", -6, -20 }, { "Golf_Kart", 0, -20 }, { "QX_Kart_1", 6, -20 } }
  CreateCar(placed[1][1], 3)
  CreateCar(placed[2][1], 3)
  CreateKart(placed[3][1], 1)
  for i, row in ipairs(placed) do
    MoveVehicle(i, row[2], -8, row[3])
    print("devmenu_freeride: " .. row[1] .. " placed at (" .. row[2] .. ", -8, " .. row[3] .. ")")
  end
  MoveVehicle(0, -14, -8, -20)
  SetDriverControllerPort(0, 1)
  SetDriverControllerPort(3, 0)
  SetViewportDriver(0, 3)
end
