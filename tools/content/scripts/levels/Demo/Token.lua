-- A token on the ride line: a model that spins on a shared rotation, or
-- stands still, picked up as the bike rides through it (it vanishes and its
-- object stops). The replay shows it again until the moment it was taken.
function InitToken()
  TokenModel = Object.LoadModel("Objects/Demo/spinner.rom")
  if TokenModel < 0 then
    print("Token: Objects/Demo/spinner.rom did not load; shown without it")
  end
  TokenRotation = Object.CreateRotation(0.0, 2.0)
  TokensTaken = 0
end

-- Tokens made at an odd whole x spin; the others stand still.
function CreateToken(object)
  return coroutine.create(function(me)
    if TokenModel >= 0 then
      Object.SetModel(me, TokenModel)
    end
    local x = Object.GetPosition(me)
    local spins = math.floor(x) % 2 == 1
    if spins then
      Object.SetRotation(me, TokenRotation)
    end
    Object.CreateSphereTouchfield(me, 0, 0, 0, 3)
    Object.UpdateOnSphereVehicleTouchfield(me, true)
    while true do
      local time, code = coroutine.yield()
      if code == 10 then
        TokensTaken = TokensTaken + 1
        print(string.format("Token: %s token taken by player %d (%d taken)", spins and "spinning" or "standing",
                            Object.GetLastTouchfieldDriver(me), TokensTaken))
        Object.UpdateOnSphereVehicleTouchfield(me, false)
        Object.ClearModel(me)
        Object.Deactivate(me)
      end
    end
  end)
end
