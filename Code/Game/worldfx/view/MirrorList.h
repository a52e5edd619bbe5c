// MirrorList: the level's mirror quads, which the renderer's view set-up
// walks (it keeps the list through its mirror hook). Nothing in the game adds
// mirrors yet, so the walk finds the list empty.
//
// Rules:
// - It holds mirrors it does not own; whoever adds one removes it before
//   deleting it. A full pool refuses the add with false and no message.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/PooledList.h"

struct MirrorRecord;

class MirrorList {
 public:
  static constexpr int32_t kCapacity = 200;

  MirrorList();
  MirrorList(const MirrorList&) = delete;
  MirrorList& operator=(const MirrorList&) = delete;

  // At the head of the list.
  bool Add(MirrorRecord* mirror);
  bool Remove(MirrorRecord* mirror);
  void Clear();

  const PooledList& GetList() const { return mList; }

 private:
  PooledList mList;
};
