-- The spinner's plant: it sways, and shakes when the spinner says so.
function InitPlant() end

function CreatePlant(object)
  return coroutine.create(function(me)
    if PlantModel >= 0 then
      Object.SetModel(me, PlantModel)
    end
    Object.SetShakingPlant(me, 0)
    while true do
      local time, code = coroutine.yield()
      if code == 1 then
        Object.SetShaking(me)
        print("Plant: shaking")
      end
    end
  end)
end
