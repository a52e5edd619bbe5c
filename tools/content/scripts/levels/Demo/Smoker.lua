-- The smoker: a barrel that smokes from effect slot 0, the smoke following
-- its body as it rolls.
function InitSmoker()
  SmokerModel = Object.LoadModelWithCollision("Objects/Demo/barrel.rom")
  if SmokerModel < 0 then
    print("Smoker: Objects/Demo/barrel.rom did not load; shown without it")
  end
end

function CreateSmoker(object)
  return coroutine.create(function(me)
    if SmokerModel >= 0 then
      Object.SetModel(me, SmokerModel)
    end
    Object.CreatePhysicalBody(me, "Objects/Demo/barrel.hsc")
    Object.CreateParticleEffect(me, 0, "SmokePlume")
    Object.SetParticleEffectAutoPositionUpdate(me, 0, true)
    Object.SetParticleEffectOrientation(me, 0, 0, 2, 0)
    Object.SetParticleEffectActive(me, 0, true)
    print("Smoker: smoking")
    while true do
      coroutine.yield()
    end
  end)
end
