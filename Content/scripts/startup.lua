-- The demo start-up script (compiled into Content/scripts/startup.luc by
-- tools/make_content.py). It runs once, before the first frame: while the
-- game has no front end to choose a mission, it names the demo mission and
-- requests the in-game state, which runs the mission as it enters.
print("startup: " .. _VERSION .. " start-up script running")

SetMissionScript("Levels/Demo/Scripts/DemoMission.luc")
SetMissionEvent()
