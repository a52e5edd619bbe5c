-- The boards of the Targa tour: six boards in a row, each textured from a
-- Targa of its own kind.
function InitTargaBoards()
  TargaBoardsModel = Object.LoadModel("Objects/Demo/tour_boards.rom")
  if TargaBoardsModel < 0 then
    print("TargaBoards: Objects/Demo/tour_boards.rom did not load; shown without it")
  end
end

function CreateTargaBoards(object)
  return coroutine.create(function(me)
    if TargaBoardsModel >= 0 then
      Object.SetModel(me, TargaBoardsModel)
    end
    while true do
      coroutine.yield()
    end
  end)
end
