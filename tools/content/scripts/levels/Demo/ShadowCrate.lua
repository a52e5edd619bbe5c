-- The fire tour's crate by the lane, with a blob shadow the level switches:
-- held drawn whatever the distance after a second, taken away a second
-- later and given back the second after that.
function InitShadowCrate()
  ShadowCrateModel = Object.LoadModel("Objects/Demo/crate.rom")
end

function CreateShadowCrate(object)
  return coroutine.create(function(me)
    if ShadowCrateModel >= 0 then
      Object.SetModel(me, ShadowCrateModel)
    end
    Object.AddShadow(me, "Traffic/Shared/ShadowGen")
    Object.SetUpdateRate(me, 1.0)
    local seconds = 0
    while true do
      local time, code = coroutine.yield()
      if code == 0 then
        seconds = seconds + 1
        if seconds == 1 then
          Object.SetShadowParams(me, 12, true)
          print("ShadowCrate: the shadow held drawn")
        elseif seconds == 2 then
          Object.RemoveShadow(me)
          print("ShadowCrate: the shadow taken away")
        elseif seconds == 3 then
          Object.AddShadow(me, "Traffic/Shared/ShadowGen")
          print("ShadowCrate: the shadow given back")
        end
      end
    end
  end)
end
