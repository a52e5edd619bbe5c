-- The smoker: a barrel that smokes from effect slot 0, the smoke following
-- its body as it rolls.
function InitSmoker()
  SmokerModel = Object.LoadModelWithCollision("Objects/Demo/barrel.rom")
end

function CreateSmoker(object)
  return coroutine.create(function(me)
    Object.SetModel(me, SmokerModel)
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
