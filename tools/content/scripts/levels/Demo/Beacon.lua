-- The green beacon's blinker: an object without a model whose update timer
-- turns the level's switch beacon (DemoBeacon) off and on every two
-- seconds; the halo fades over its own switch time.
function InitBeacon()
end

function CreateBeacon(object)
  return coroutine.create(function(me)
    Object.SetUpdateRate(me, 2)
    local on = true
    while true do
      local time, code = coroutine.yield()
      if code == 0 and DemoBeacon ~= nil then
        on = not on
        Halo.SetOn(DemoBeacon, on)
      end
    end
  end)
end
