// The model list of a 3D display object.
#include "gui/scene/cDisplayModelList.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "render/model/Model.h"

// Keeps a fixed array of instance pointers, newest first, and draws the visible ones in that
// order. A failed allocation leaves the capacity at 0, so Add then refuses everything instead of
// writing through null.
cDisplayModelList::cDisplayModelList(int32_t capacity) {
  if (capacity > 0) mpEntries = new (std::nothrow) ModelInstance*[size_t(capacity)];
  mCapacity = mpEntries != nullptr ? capacity : 0;
}

cDisplayModelList::~cDisplayModelList() { delete[] mpEntries; }

// Shifts every entry up one place to free index 0. Duplicates are not looked for, and Remove takes
// out just one of them.
bool cDisplayModelList::Add(ModelInstance* instance) {
  if (instance == nullptr) return false;
  if (mCount >= mCapacity) {
    DebugPrintf("Display model list: all %d entries are taken; the model is not added\n", int(mCapacity));
    return false;
  }
  for (int32_t i = mCount; i > 0; --i) mpEntries[i] = mpEntries[i - 1];
  mpEntries[0] = instance;
  ++mCount;
  return true;
}

void cDisplayModelList::Remove(ModelInstance* instance) {
  for (int32_t i = 0; i < mCount; ++i) {
    if (mpEntries[i] != instance) continue;
    // Closes the gap by moving later entries down, which keeps the drawing order.
    for (int32_t j = i + 1; j < mCount; ++j) mpEntries[j - 1] = mpEntries[j];
    --mCount;
    return;
  }
}

void cDisplayModelList::Clear() { mCount = 0; }

void cDisplayModelList::DrawAll() {
  for (int32_t i = 0; i < mCount; ++i)
    if (mpEntries[i]->mVisible != 0) mpEntries[i]->Render(mpEntries[i]->mRenderFlags);
}
