-- The demo start-up script (compiled into Content/scripts/startup.luc by
-- tools/make_content.py). It runs once, before the first frame: it loads the
-- demo level while the game has no front end to choose one, then requests
-- the first top-level state: the front end, once the game offers it. Until
-- then it requests none, and the main loop ends straight away.
print("startup: " .. _VERSION .. " start-up script running")

local startLoadingScreen = rawget(_G, "StartLoadingScreen")
if startLoadingScreen then
  startLoadingScreen("Demo", 0)
  LoadLevel("Demo")
  -- The demo level asked for its smasher; later levels choose for themselves.
  LoadAllSmashers(false)
end

local setFrontendEvent = rawget(_G, "SetFrontendEvent")
if setFrontendEvent then
  setFrontendEvent()
else
  print("startup: no front end to start yet; no top-level state requested")
end
