-- A crate of the piles tour: stacked with others in the bike's way, it
-- falls onto the crate below and says when the bike rides into it.
function InitPileCrate()
  PileCrateModel = Object.LoadModelWithCollision("Objects/Demo/crate.rom")
end

function CreatePileCrate(object)
  return coroutine.create(function(me)
    if PileCrateModel >= 0 then
      Object.SetModel(me, PileCrateModel)
    end
    Object.CreatePhysicalBody(me, "Objects/Demo/crate.hsc")
    Object.SetCollisionSound(me, "Smash_Box")
    Object.UpdateOnSphereVehicleTouchfield(me, true)
    local hit = false
    while true do
      local time, code = coroutine.yield()
      if code == 10 and not hit then
        hit = true
        print("Pile crate: the bike rides into it")
      end
    end
  end)
end
