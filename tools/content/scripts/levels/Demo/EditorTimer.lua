-- The particle editor's file timer (--mission=DemoEditor): fifteen seconds
-- in it saves the editor's placements, and two seconds later, after the pad
-- has deleted one, loads them back.
function InitEditorTimer()
end

function CreateEditorTimer(object)
  return coroutine.create(function(me)
    Object.SetUpdateRate(me, 1.0)
    local seconds = 0
    while true do
      local time, code = coroutine.yield()
      if code == 0 then
        seconds = seconds + 1
        if seconds == 15 then
          print("EditorTimer: the placements saved")
          ParticleEditor.PESave(0)
        elseif seconds == 17 then
          print("EditorTimer: the placements loaded")
          ParticleEditor.PELoad(0)
        end
      end
    end
  end)
end
