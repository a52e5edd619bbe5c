-- A crate of the services tour that carries a touchfield tag: the trigger
-- volume round the place it falls to hears it enter and marks it hit.
function InitTagCrate()
  TagCrateModel = Object.LoadModelWithCollision("Objects/Demo/crate.rom")
end

function CreateTagCrate(object)
  return coroutine.create(function(me)
    if TagCrateModel >= 0 then
      Object.SetModel(me, TagCrateModel)
    end
    Object.CreatePhysicalBody(me, "Objects/Demo/crate.hsc")
    Object.SetTaggedEntityTouchfieldName(me, "ServicesTag")
    Object.UpdateOnHitTaggedEntityTouchfield(me, true)
    while true do
      local time, code = coroutine.yield()
      if code == 15 then
        print("TagCrate: its tagged touchfield was hit")
      end
    end
  end)
end
