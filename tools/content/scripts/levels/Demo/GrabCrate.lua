-- A crash grab's crate: a smasher that only a thrown rider breaks; each one
-- broken counts one to that rider's score.
function InitGrabCrate()
end

function CreateGrabCrate(object)
  return coroutine.create(function(me)
    Object.LoadSmasher(me, "grabcrate")
    while true do
      coroutine.yield()
    end
  end)
end
