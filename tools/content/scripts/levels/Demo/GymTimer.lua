-- The gym contest's clock (scripts/GymContest.lua): no game mode of its own
-- ends the contest, so this object does. At the contest's last second the
-- mission ends, and the game leaves for the level statistics.
local CONTEST_SECONDS = 30

function InitGymTimer()
end

function CreateGymTimer(object)
  return coroutine.create(function(me)
    Object.SetUpdateRate(me, 1.0)
    local seconds = 0
    while true do
      local time, code = coroutine.yield()
      if code == 0 then
        seconds = seconds + 1
        if seconds == CONTEST_SECONDS then
          print("Gym contest: time up after " .. seconds .. " s; the contest ends")
          State.EndMission()
        end
      end
    end
  end)
end
