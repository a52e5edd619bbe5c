-- The pinata: a breakable target hanging on a rope; the bike breaks it
-- with one hard hit, and the break arrives as code 13.
function CreatePinata(object)
  return coroutine.create(function(me)
    Object.CreateScriptDanglingTarget(me, 8.2, 1)
    Object.UpdateOnReceiveMessage(me, true)
    while true do
      local time, code = coroutine.yield()
      if code == 13 then
        print("Pinata: broken (code 13)")
      end
    end
  end)
end
