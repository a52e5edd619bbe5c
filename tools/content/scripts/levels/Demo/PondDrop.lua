-- The drop of the pond tour: two seconds into the ride it lifts the bike to
-- where it stands, over the pond, and lets it fall in.
function InitPondDrop()
end

function CreatePondDrop(object)
  return coroutine.create(function(me)
    Object.SetUpdateRate(me, 1.0)
    local seconds = 0
    while true do
      local time, code = coroutine.yield()
      if code == 0 then
        seconds = seconds + 1
        if seconds == 2 then
          local x, y, z = Object.GetPosition(me)
          print(string.format("PondDrop: the bike let go at %.1f %.1f %.1f", x, y, z))
          MoveVehicle(0, x, y, z)
        end
      end
    end
  end)
end
