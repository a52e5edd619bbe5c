-- The bindings test's second object: it holds the physical body, shadow and
-- smasher that the test's calls give it; it does nothing of its own.
function InitBindingsBody()
end

function CreateBindingsBody(object)
  return coroutine.create(function(me)
    while true do
      coroutine.yield()
    end
  end)
end
