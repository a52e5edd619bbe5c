-- The turbo tour's camera timer (--mission=TourTurbo): while the waiting
-- rider looks out from his own eyes, the free camera two seconds in and the
-- follow camera again a second later, so the rider's eye is left and taken
-- up again by the camera director.
function InitEyeTimer()
end

function CreateEyeTimer(object)
  return coroutine.create(function(me)
    Object.SetUpdateRate(me, 1.0)
    local seconds = 0
    while true do
      local time, code = coroutine.yield()
      if code == 0 then
        seconds = seconds + 1
        if seconds == 2 then
          Camera.SetFreeCamera(0)
          print("EyeTimer: the free camera, type " .. Camera.GetType(0))
        elseif seconds == 3 then
          Camera.SetFollowCamera(0)
          print("EyeTimer: the follow camera again, type " .. Camera.GetType(0))
        end
      end
    end
  end)
end
