-- The demo start-up script (compiled into Content/scripts/startup.luc by
-- tools/make_content.py). It runs once, before the first frame: while the
-- game has no front end to choose a mission, it names the demo mission and
-- requests the in-game state, which runs the mission as it enters. A state
-- without the game's functions (a bare script state) starts nothing.
print("startup: " .. _VERSION .. " start-up script running")

-- What the game runs on, and the plain gamma ramp.
if rawget(_G, "GetTarget") then
  print("startup: target " .. GetTarget() .. ", dev kit " .. tostring(IsDevKit()) .. ", free memory " ..
        GetFreeMemory() .. " KB")
  SetGamma(1.0, 1.0)
end

local setMissionScript = rawget(_G, "SetMissionScript")
local setMissionEvent = rawget(_G, "SetMissionEvent")
if setMissionScript and setMissionEvent then
  setMissionScript("Levels/Demo/Scripts/DemoMission.luc")
  setMissionEvent()
else
  print("startup: no game session to start the demo mission in")
end
