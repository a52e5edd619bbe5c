-- A post of the lights tour: a smasher whose model carries named light
-- locators, which make their halos as it loads.
function InitSirenPost()
end

function CreateSirenPost(object)
  return coroutine.create(function(me)
    Object.LoadSmasher(me, "tour_sirens")
    while true do
      coroutine.yield()
    end
  end)
end
