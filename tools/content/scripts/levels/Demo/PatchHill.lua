-- The hill of the pond tour: a model of one curved patch and a strip apron,
-- its texture a paletted one.
function InitPatchHill()
  PatchHillModel = Object.LoadModel("Objects/Demo/tour_hill.rom")
  if PatchHillModel < 0 then
    print("PatchHill: Objects/Demo/tour_hill.rom did not load; shown without it")
  end
end

function CreatePatchHill(object)
  return coroutine.create(function(me)
    if PatchHillModel >= 0 then
      Object.SetModel(me, PatchHillModel)
    end
    while true do
      coroutine.yield()
    end
  end)
end
