// SortedDrawList: the walk, the keys, the quicksort and the two draws.
#include "worldfx/view/SortedDrawList.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "render/camera/Camera.h"
#include "render/model/Model.h"
#include "render/view/View.h"

namespace {

int32_t RenderInstance(ModelInstance* instance, uint32_t flags) { return instance->Render(flags); }

bool HasBlendedMeshes(const ModelInstance* instance) { return instance->mpModel->GetAlphaMeshCount() != 0; }

// What a frame's draw statistics read before any draw.
void ResetDrawStatistics(ModelInstance* instance) {
  instance->mDrawnThisFrame = 0;
  // Nearest and farthest start at opposite extremes, the usual seeds for a running minimum and
  // maximum.
  instance->mDepth = 9e30f;
  instance->mNearestDepth = 9e30f;
  instance->mFarthestDepth = -9e30f;
}

}  // namespace

int32_t IsSphereInView(const cVector3& centre, float radius, float* depth) {
  // The answer depends on the view set at the time of the call, so the frustum must be current
  // before sorting.
  return Renderer::GetCurrentFrustum().TestSphere(centre, radius, depth);
}

void SortDrawEntries(SortedDrawList::Entry* e, int32_t first, int32_t last) {
  // The smaller part is sorted by recursion and the larger by the loop: the
  // same partitions as sorting the first part first, with the stack depth
  // bounded by log2 of the count whatever the keys.
  while (last > first) {
    // For keys -30, -10, -20 the pivot is -20: left stops at index 1, right at index 0, and
    // swapping entries 1 and 2 gives -30, -20, -10.
    const float pivot = e[last].mKey;
    int32_t left = first - 1, right = last;
    for (;;) {
      // Needs no bound check: the pivot itself at e[last] stops it.
      while (e[++left].mKey < pivot) {
      }
      // The check for 0 guards the start of the array; in a later range the earlier pivot just
      // before first has a key no larger than this one and stops the scan.
      while (right > 0 && e[--right].mKey > pivot) {
      }
      if (left >= right) break;
      const SortedDrawList::Entry t = e[left];
      e[left] = e[right];
      e[right] = t;
    }
    // Moves the pivot between the two parts, its final place, so neither part includes it again.
    const SortedDrawList::Entry t = e[left];
    e[left] = e[last];
    e[last] = t;
    if (left - first < last - left) {
      if (left - 1 > first) SortDrawEntries(e, first, left - 1);
      first = left + 1;
    } else {
      if (last > left + 1) SortDrawEntries(e, left + 1, last);
      last = left - 1;
    }
  }
}

SortedDrawList::SortedDrawList(int32_t capacity) {
  // The capacity is tested first, so InitPool never sees a count below 1.
  if (capacity < 1 || !mList.InitPool(capacity)) {
    DebugPrintf("SortedDrawList: a list of %d instances could not be made; it holds none\n",
                static_cast<int>(capacity));
    mList.Clear();
    return;
  }
  mpEntries = new (std::nothrow) Entry[static_cast<size_t>(capacity)];
  if (mpEntries == nullptr) {
    DebugPrintf("SortedDrawList: no memory for %d sort entries; the list holds none\n", static_cast<int>(capacity));
    mList.Clear();
    return;
  }
  // Set last, so GetCapacity stays 0 unless both the pool and the entries were made.
  mCapacity = capacity;
}

SortedDrawList::~SortedDrawList() { delete[] mpEntries; }

bool SortedDrawList::Add(ModelInstance* instance) { return instance != nullptr && mList.PushFront(instance); }

bool SortedDrawList::Remove(ModelInstance* instance) { return mList.Remove(instance); }

bool SortedDrawList::Contains(const ModelInstance* instance) {
  // The list itself keeps the walk's position, so walks cannot nest: a draw function must not call
  // Contains on the list being drawn.
  for (PooledListNode* node = mList.BeginWalk(); node != nullptr; node = mList.NextWalk())
    if (node->mpPayload == instance) return true;
  return false;
}

void SortedDrawList::Clear() { mList.RemoveAll(); }

void SortedDrawList::SetDrawFunction(DrawFunction draw) { mpDraw = draw; }

int32_t SortedDrawList::Draw(ModelInstance* instance, uint32_t flags) const {
  return mpDraw != nullptr ? mpDraw(instance, flags) : RenderInstance(instance, flags);
}

void SortedDrawList::SortAndDraw(bool drawTranslucentNow, bool sort) {
  // Dropping the old entries first means that after an unsorted pass DrawTranslucent draws
  // nothing.
  mEntryCount = 0;
  mSplitIndex = 0;
  if (!sort) {
    for (PooledListNode* node = mList.BeginWalk(); node != nullptr; node = mList.NextWalk()) {
      ModelInstance* instance = PayloadOf<ModelInstance>(node);
      if (instance->mVisible == 0) continue;
      // Unsorted, an instance with blended meshes is skipped whole, its opaque meshes included,
      // and is not kept for DrawTranslucent.
      if (!drawTranslucentNow && instance->mpModel != nullptr && HasBlendedMeshes(instance)) continue;
      Draw(instance, instance->mRenderFlags);
    }
    return;
  }

  int32_t blended = 0;
  for (PooledListNode* node = mList.BeginWalk(); node != nullptr; node = mList.NextWalk()) {
    ModelInstance* instance = PayloadOf<ModelInstance>(node);
    // An instance without a model draws nothing and has no sphere to test.
    if (instance->mVisible == 0 || instance->mpModel == nullptr) continue;
    // The model's radius is in model space; the instance's scale brings it to the size tested and
    // sorted by.
    const float radius = instance->mpModel->GetBoundingRadius() * instance->mScale;
    uint32_t flags = instance->mRenderFlags;
    float depth = 0.0f;
    if (flags & kFlagFrustumTest) {
      const int32_t test = IsSphereInView(instance->mPosition, radius, &depth);
      if (test == kFrustumOutside) {
        instance->mFrustumResult = kFrustumOutside;
        ResetDrawStatistics(instance);
        continue;
      }
      // The test has been made here, so its flag is replaced by what it found; a sphere fully
      // inside gets no extra flag.
      flags &= ~kFlagFrustumTest;
      if (test == kFrustumCrossing) flags |= kFlagPartlyInside;
      if (test == kFrustumCrossingNear) flags |= kFlagCrossingNear;
    }
    const bool translucent = HasBlendedMeshes(instance);
    // The far side of the sphere decides: depth 100 with radius 5 gives -105, depth 20 with radius
    // 2 gives -22, and ascending order draws -105 first. Without the frustum test depth stays 0
    // and only the radius counts.
    const float key = translucent ? -(depth + radius) : 0.0f;
    // Opaque instances have key 0 and are drawn during the walk, so they never take an entry.
    if (key == 0.0f) {
      Draw(instance, flags);
      continue;
    }
    // One entry per node at most, so the array cannot overflow.
    mpEntries[mEntryCount++] = Entry{key, flags, instance};
    if (translucent) ++blended;
  }
  // Only translucent instances reach the array, so blended equals the entry count and the split
  // comes out as 0.
  mSplitIndex = mEntryCount - blended;
  if (mEntryCount >= 2) SortDrawEntries(mpEntries, 0, mEntryCount - 1);

  // Here the entries are drawn with all their meshes but stay in the array, so a DrawTranslucent
  // afterwards would draw their blended meshes again.
  if (drawTranslucentNow) {
    for (int32_t i = 0; i < mEntryCount; ++i) Draw(mpEntries[i].mpInstance, mpEntries[i].mFlags);
    return;
  }
  for (int32_t i = 0; i < mSplitIndex; ++i) Draw(mpEntries[i].mpInstance, mpEntries[i].mFlags);
  for (int32_t i = mSplitIndex; i < mEntryCount; ++i)
    Draw(mpEntries[i].mpInstance, mpEntries[i].mFlags | kFlagOpaqueOnly);
}

void SortedDrawList::DrawTranslucent() {
  // Entries hold plain pointers and Remove does not touch them, so the instances must still exist
  // when this runs.
  for (int32_t i = mSplitIndex; i < mEntryCount; ++i)
    Draw(mpEntries[i].mpInstance, mpEntries[i].mFlags | kFlagBlendedOnly);
}

void SortedDrawList::RenderReflected(const cPlane& plane) {
  // Calls the instance directly, not the list's draw function, and makes no frustum test; the sort
  // entries stay as they were.
  for (PooledListNode* node = mList.BeginWalk(); node != nullptr; node = mList.NextWalk()) {
    ModelInstance* instance = PayloadOf<ModelInstance>(node);
    if (instance->mVisible != 0) instance->RenderReflected(plane, instance->mRenderFlags);
  }
}
