-- The gallery's puppet: a skinned character on the pedestrians' skeleton
-- that walks on the spot.
function InitGalleryPuppet()
  GalleryPuppetCharacter = Object.LoadCharacter("Gallery/Puppet")
  GalleryPuppetWalk = Anim.LoadAnimation("Animations/Pedestrians/man_walk.bac") or -1
end

function CreateGalleryPuppet(object)
  return coroutine.create(function(me)
    if GalleryPuppetCharacter >= 0 then
      Object.SetCharacter(me, GalleryPuppetCharacter)
      Object.CreateAnimationManager(me, 3)
      if GalleryPuppetWalk >= 0 then
        Object.PlayAnimationLooped(me, GalleryPuppetWalk)
      end
      print("GalleryPuppet: walking on the spot")
    else
      print("GalleryPuppet: Characters/Gallery/Puppet did not load")
    end
    while true do
      coroutine.yield()
    end
  end)
end
