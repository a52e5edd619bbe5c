-- A post of the lights tour: a smasher whose model carries named light
-- locators, which make their halos as it loads.
function InitLampPost()
end

function CreateLampPost(object)
  return coroutine.create(function(me)
    Object.LoadSmasher(me, "tour_lamps")
    while true do
      coroutine.yield()
    end
  end)
end
