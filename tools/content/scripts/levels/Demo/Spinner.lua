-- The spinner the demo mission makes: a shared rotation, a bob, a large
-- touchfield that shakes the plant beside it, a stunt watch and the
-- player's crashes.
function InitSpinner()
  SpinnerModel = Object.LoadModel("Objects/Demo/spinner.rom")
  if SpinnerModel < 0 then
    print("Spinner: Objects/Demo/spinner.rom did not load; shown without it")
  end
  PlantModel = Object.LoadModel("Objects/Demo/plant.rom")
  if PlantModel < 0 then
    print("Spinner: Objects/Demo/plant.rom did not load; shown without it")
  end
  SpinnerRotation = Object.CreateRotation(0.0, 1.5)
end

function CreateSpinner(object)
  return coroutine.create(function(me)
    if SpinnerModel >= 0 then
      Object.SetModel(me, SpinnerModel)
    end
    Object.SetRotation(me, SpinnerRotation)
    Object.SetBob(me, 0.5, 3.14)
    Object.CreateSphereTouchfield(me, 0, 0, 0, 30)
    Object.UpdateOnSphereTouchfield(me, true)
    Object.UpdateOnStuntWatch(me, true)
    Object.UpdateOnPlayerCrash(me, 0, true)
    local x, y, z = Object.GetPosition(me)
    local plant = Object.CreateChildScriptedObject(me, "levels/Demo/Plant", x + 3, y - 2, z)
    -- Each code is logged the first time only.
    local seen = {}
    while true do
      local time, code = coroutine.yield()
      if not seen[code] then
        seen[code] = true
        if code == 1 then
          print("Spinner: touchfield entered by player " .. Object.GetLastTouchfieldDriver(me))
          Object.SendEventToObject(plant, 1)
        elseif code == 7 then
          print("Spinner: stunt watched, player " .. Object.GetLastStuntWatchDriver(me))
        elseif code == 16 then
          print("Spinner: the player crashed")
        end
      end
    end
  end)
end
