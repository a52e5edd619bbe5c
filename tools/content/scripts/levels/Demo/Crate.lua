-- The crate beside the start: a SCRIPT record of the demo level. It falls
-- onto the floor and wakes twice a second; each code is logged the first
-- time it arrives, then counted.
function InitCrate()
  CrateModel = Object.LoadModelWithCollision("Objects/Demo/crate.rom")
  if CrateModel < 0 then
    print("Crate: Objects/Demo/crate.rom did not load; shown without it")
  end
end

function CreateCrate(object)
  return coroutine.create(function(me)
    if CrateModel >= 0 then
      Object.SetModel(me, CrateModel)
    end
    Object.CreatePhysicalBody(me, "Objects/Demo/crate.hsc")
    Object.SetUpdateRate(me, 0.5)
    Object.UpdateOnCollision(me, true)
    Object.SetCollisionSound(me, "Smash_Box")
    local seen = {}
    while true do
      local time, code = coroutine.yield()
      seen[code] = (seen[code] or 0) + 1
      if seen[code] == 1 then
        print(string.format("Crate: resumed with code %d (%.2f s)", code, time))
      end
    end
  end)
end
