-- The replay timer of the demo replay mission (tools/run.sh
-- --mission=DemoReplay): six seconds into the ride it plays the recorded
-- seconds back, three seconds later starts them again from the oldest one,
-- and three seconds after that goes back to live play.
function InitReplayTimer()
end

function CreateReplayTimer(object)
  return coroutine.create(function(me)
    Object.SetUpdateRate(me, 1.0)
    local seconds = 0
    while true do
      local time, code = coroutine.yield()
      if code == 0 then
        seconds = seconds + 1
        if seconds == 6 then
          print("ReplayTimer: the ride played back")
          Replay.Play()
        elseif seconds == 9 then
          print("ReplayTimer: the replay from its start again")
          Replay.Restart()
        elseif seconds == 12 then
          print("ReplayTimer: live play again")
          Replay.Reset()
        end
      end
    end
  end)
end
