-- The breakable box of the piles tour: a smasher whose two parts collide
-- as boxes, with a crate resting on it.
function InitPileBox()
end

function CreatePileBox(object)
  return coroutine.create(function(me)
    Object.LoadSmasher(me, "tour_pile")
    while true do
      coroutine.yield()
    end
  end)
end
