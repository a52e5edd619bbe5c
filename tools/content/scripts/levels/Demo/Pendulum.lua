-- The pendulum: a body held by the two "constraint" points of its point
-- file, so it swings about their line.
function InitPendulum()
  PendulumModel = Object.LoadModel("Objects/Demo/pendulum.rom")
  if PendulumModel < 0 then
    print("Pendulum: Objects/Demo/pendulum.rom did not load; shown without it")
  end
end

function CreatePendulum(object)
  return coroutine.create(function(me)
    if PendulumModel >= 0 then
      Object.SetModel(me, PendulumModel)
    end
    Object.CreatePhysicalBody(me, "Objects/Demo/pendulum.hsc")
    Object.LoadPhysicsConstraints(me, "Objects/Demo/pendulum.pts")
    Object.ApplyForce(me, 40, 0, 0, 0, -1, 0)
    Object.UpdateOnTotalMovement(me, true, 0.5)
    local said = false
    while true do
      local time, code = coroutine.yield()
      if code == 11 and not said then
        said = true
        print("Pendulum: swinging")
      end
    end
  end)
end
