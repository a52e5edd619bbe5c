-- The demo start-up script (compiled into Content/scripts/startup.luc by
-- tools/make_content.py). It runs once, before the first frame, and requests
-- the first top-level state: the front end, once the game offers it. Until
-- then it requests none, and the main loop ends straight away.
print("startup: " .. _VERSION .. " start-up script running")

local setFrontendEvent = rawget(_G, "SetFrontendEvent")
if setFrontendEvent then
  setFrontendEvent()
else
  print("startup: no front end to start yet; no top-level state requested")
end
