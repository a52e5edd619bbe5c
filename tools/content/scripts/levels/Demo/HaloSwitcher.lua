-- The fire tour's lamp switch: the mission's switch halo (FireSwitchHalo)
-- goes off a second into the ride and on again a second later, as a
-- level's script would switch a lamp.
function InitHaloSwitcher()
end

function CreateHaloSwitcher(object)
  return coroutine.create(function(me)
    Object.SetUpdateRate(me, 1.0)
    local seconds = 0
    while true do
      local time, code = coroutine.yield()
      if code == 0 and FireSwitchHalo ~= nil then
        seconds = seconds + 1
        if seconds == 1 then
          Halo.SetOn(FireSwitchHalo, false)
          print("HaloSwitcher: the switch halo off")
        elseif seconds == 2 then
          Halo.SetOn(FireSwitchHalo, true)
          print("HaloSwitcher: the switch halo on")
        end
      end
    end
  end)
end
