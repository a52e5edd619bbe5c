-- The mover: walks between random points of its box; code 6 on arrival.
function InitMover()
  MoverModel = Object.LoadModel("Objects/Demo/mover.rom")
  if MoverModel < 0 then
    print("Mover: Objects/Demo/mover.rom did not load; shown without it")
  end
end

function CreateMover(object)
  return coroutine.create(function(me)
    if MoverModel >= 0 then
      Object.SetModel(me, MoverModel)
    end
    local x, y, z = Object.GetPosition(me)
    Object.SetContainerBox(me, x, y, z + 5, 2, 0, 6)
    Object.MoveToTarget(me, 2.0, x, y, z + 10)
    local arrivals = 0
    while true do
      local time, code = coroutine.yield()
      if code == 6 then
        arrivals = arrivals + 1
        if arrivals == 1 then
          local px, py, pz = Object.GetPosition(me)
          print(string.format("Mover: arrived at %.1f %.1f %.1f", px, py, pz))
        end
        local tx, ty, tz = Object.GetRandomFloorPosition(me)
        Object.MoveToTarget(me, 2.0, tx, ty, tz)
      end
    end
  end)
end
