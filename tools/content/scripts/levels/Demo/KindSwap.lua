-- The kind swap tour's timer (--mission=TourKindSwap): player 0 starts on
-- the mini car; each second it shows a tip naming the ride's first air
-- trick, or puts the rider on the next kind (the kart, the trike, the ATV),
-- back on the flat where the car started.
function InitKindSwap()
end

local START_X, START_Y, START_Z = -12, 0, 6
-- The breakable box the mission puts beside the start (x, resting height).
local BOX_X, BOX_Y = -10, -7.97

local function Swap(assign, name)
  assign(name, 1)
  MoveVehicle(0, START_X, START_Y, START_Z)
  print("KindSwap: player 0 now rides " .. name)
end

local STEPS = {
  [5] = function()
    TriggerMapEntity("SwapScore")
    TriggerMapEntity("SwapTipCar")
  end,
  [6] = function() Swap(AssignKart, "QX_Kart_1") end,
  [7] = function() TriggerMapEntity("SwapTipKart") end,
  [8] = function() Swap(AssignTrike, "QX_Trike_1") end,
  [9] = function() TriggerMapEntity("SwapTipTrike") end,
  [10] = function() Swap(AssignATV, "QX_ATV_1") end,
  [11] = function() TriggerMapEntity("SwapTipAtv") end,
  -- A crate dropped onto the box beside the resting ATV breaks it.
  [12] = function()
    Object.CreateScriptedObject("levels/Demo/PileCrate", BOX_X, BOX_Y + 28, START_Z)
    print("KindSwap: a crate dropped onto the box beside the ATV")
  end,
}

function CreateKindSwap(object)
  return coroutine.create(function(me)
    Object.SetUpdateRate(me, 1.0)
    local seconds = 0
    while true do
      local time, code = coroutine.yield()
      if code == 0 then
        seconds = seconds + 1
        if STEPS[seconds] ~= nil then STEPS[seconds]() end
      end
    end
  end)
end
