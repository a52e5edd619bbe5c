-- The views tour's camera timer (--mission=TourViews): the free camera two
-- seconds into the ride, the global-pose camera two seconds later, then the
-- follow camera from the rider's eye, then the follow camera behind again.
function InitViewTimer()
end

function CreateViewTimer(object)
  return coroutine.create(function(me)
    Object.SetUpdateRate(me, 1.0)
    local seconds = 0
    while true do
      local time, code = coroutine.yield()
      if code == 0 then
        seconds = seconds + 1
        if seconds == 2 then
          Camera.SetFreeCamera(0)
          print("ViewTimer: the free camera, type " .. Camera.GetType(0))
        elseif seconds == 4 then
          Camera.SetType(0, 2)
          print("ViewTimer: the global-pose camera, type " .. Camera.GetType(0))
        elseif seconds == 6 then
          Camera.SetFollowCamera(0)
          SetFirstPersonCamera(true)
          print("ViewTimer: the follow camera from the rider's eye, type " .. Camera.GetType(0))
        elseif seconds == 8 then
          SetFirstPersonCamera(false)
          print("ViewTimer: the follow camera behind the rider again")
        end
      end
    end
  end)
end
