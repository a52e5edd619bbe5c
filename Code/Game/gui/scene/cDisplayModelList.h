// cDisplayModelList: the models a 3D display object shows, drawn in list
// order (the newest first). The object's own small list: the level's
// sorted draw list belongs to the world's drawing, above the GUI.
//
// Rules:
// - A fixed number of entries, given at construction; Add refuses beyond it.
// - The list only points at instances; whoever adds one deletes it.
// - An instance whose mVisible is 0 is skipped; the others draw with their
//   own render flags.
#pragma once

#include <cstdint>

class ModelInstance;

class cDisplayModelList {
 public:
  explicit cDisplayModelList(int32_t capacity);
  ~cDisplayModelList();
  cDisplayModelList(const cDisplayModelList&) = delete;
  cDisplayModelList& operator=(const cDisplayModelList&) = delete;

  // At the head of the list; false when full (or no instance).
  bool Add(ModelInstance* instance);
  // The first entry, from the head, holding the instance; nothing when none.
  void Remove(ModelInstance* instance);
  void Clear();
  void DrawAll();

  int32_t Count() const { return mCount; }
  int32_t Capacity() const { return mCapacity; }
  // Entry i from the head, or null.
  ModelInstance* Get(int32_t i) const { return i >= 0 && i < mCount ? mpEntries[i] : nullptr; }

 private:
  ModelInstance** mpEntries = nullptr;
  int32_t mCapacity = 0;
  int32_t mCount = 0;
};
