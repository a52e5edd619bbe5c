-- The gallery stand: a chrome panel, a panel lit by the second tint and two
-- boards of compressed textures, two lamps and the point they hang from.
function InitGalleryStand()
  GalleryStandModel = Object.LoadModel("Objects/Demo/tour_gallery.rom")
  if GalleryStandModel < 0 then
    print("GalleryStand: Objects/Demo/tour_gallery.rom did not load; shown without it")
  end
end

function CreateGalleryStand(object)
  return coroutine.create(function(me)
    if GalleryStandModel >= 0 then
      Object.SetModel(me, GalleryStandModel)
    end
    while true do
      coroutine.yield()
    end
  end)
end
