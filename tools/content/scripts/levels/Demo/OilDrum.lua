-- The oil drum of the objective-kinds tour: a smasher whose break cue is
-- a sample of the oil bank, which it holds while it stands.
function InitOilDrum()
end

function CreateOilDrum(object)
  return coroutine.create(function(me)
    Object.LoadSmasher(me, "tour_oil")
    while true do
      coroutine.yield()
    end
  end)
end
