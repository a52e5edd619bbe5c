-- The demo start-up script (compiled into Content/scripts/startup.luc by
-- tools/make_content.py). It runs once, before the first frame: it names the
-- demo mission, which the front end's free ride starts, and requests the
-- front end, which boots to the main menu. A state without the game's
-- functions (a bare script state) starts nothing.
print("startup: " .. _VERSION .. " start-up script running")

-- What the game runs on, and the plain gamma ramp.
if rawget(_G, "GetTarget") then
  print("startup: target " .. GetTarget() .. ", dev kit " .. tostring(IsDevKit()) .. ", free memory " ..
        GetFreeMemory() .. " KB")
  SetGamma(1.0, 1.0)
end

local setMissionScript = rawget(_G, "SetMissionScript")
local setFrontendEvent = rawget(_G, "SetFrontendEvent")
if setMissionScript and setFrontendEvent then
  setMissionScript("Levels/Demo/Scripts/DemoMission.luc")
  setFrontendEvent()
else
  print("startup: no game session to start the demo mission in")
end
