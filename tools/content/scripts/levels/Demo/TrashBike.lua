-- The trash bike towed behind the player's bike; when the player respots it
-- is let go and put back at its start.
function CreateTrashBike(object)
  return coroutine.create(function(me)
    Object.CreateScriptTrashBike(me)
    Object.AttachScriptTrashBike(me)
    Object.UpdateOnPlayerRespot(me, 0, true)
    print("TrashBike: on the tow rope")
    while true do
      local time, code = coroutine.yield()
      if code == 14 then
        Object.DetachScriptTrashBike(me)
        Object.RespotScriptTrashBike(me)
        print("TrashBike: let go and respotted with the player")
      end
    end
  end)
end
