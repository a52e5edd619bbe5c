// SortedDrawList: model instances drawn by the scene pass, opaque ones as
// the walk meets them and translucent ones (models with blended meshes) back
// to front. The global model list of the level is one; impostors, water
// splashes and the front end's vehicle preview keep private ones.
//
// Rules:
// - The list holds instances it does not own; whoever adds one removes it
//   before deleting it.
// - Capacity is fixed at construction: a full node pool refuses Add (false,
//   no message), and the sort array has one entry per node, so it never
//   overflows. Nothing allocates after construction.
// - The translucent entries kept by the last SortAndDraw stay in the sort
//   array until the next one: DrawTranslucent draws them again (only their
//   blended meshes), also in a later frame.
// - Draws go through the list's draw function, ModelInstance::Render unless
//   one is set (benchmarks and tests record the draws instead).
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/PooledList.h"
#include "Kiln/cPlane.h"
#include "Kiln/cVector.h"

class ModelInstance;

class SortedDrawList {
 public:
  // Draw flags the list adds to an instance's own (those of cModel::Render).
  static constexpr uint32_t kFlagFrustumTest = 0x1;
  static constexpr uint32_t kFlagPartlyInside = 0x2;
  static constexpr uint32_t kFlagCrossingNear = 0x4;
  static constexpr uint32_t kFlagBlendedOnly = 0x2000;
  static constexpr uint32_t kFlagOpaqueOnly = 0x4000;
  // The capacity of the level's global model list.
  static constexpr int32_t kGlobalCapacity = 750;

  struct Entry {
    float mKey;  // minus (depth + scaled radius); farther sorts first
    uint32_t mFlags;
    ModelInstance* mpInstance;
  };

  using DrawFunction = int32_t (*)(ModelInstance* instance, uint32_t flags);

  // A list of capacity nodes and sort entries; without memory the list holds
  // nothing (every Add is refused).
  explicit SortedDrawList(int32_t capacity);
  ~SortedDrawList();
  SortedDrawList(const SortedDrawList&) = delete;
  SortedDrawList& operator=(const SortedDrawList&) = delete;

  // Links the instance at the head; false when the pool is empty.
  bool Add(ModelInstance* instance);
  // Unlinks the first node from the head that carries the instance; false
  // when none does.
  bool Remove(ModelInstance* instance);
  bool Contains(const ModelInstance* instance);
  // Every node back to the pool.
  void Clear();

  // The draw pass with the current camera (see the .cpp). drawTranslucentNow
  // draws translucent instances at once with all their meshes; sort false
  // draws in list order without frustum tests or keys.
  void SortAndDraw(bool drawTranslucentNow, bool sort);
  // The blended meshes of the translucent entries of the last sort, back to
  // front.
  void DrawTranslucent();
  // Every enabled instance mirrored in the plane, in list order, with its
  // own flags (water reflections).
  void RenderReflected(const cPlane& plane);

  // Null puts ModelInstance::Render back.
  void SetDrawFunction(DrawFunction draw);

  int32_t Count() const { return mList.Count(); }
  int32_t GetCapacity() const { return mCapacity; }
  // The entries of the last sort, in their drawing order.
  int32_t GetEntryCount() const { return mEntryCount; }
  int32_t GetSplitIndex() const { return mSplitIndex; }
  const Entry& GetEntry(int32_t index) const { return mpEntries[index]; }
  const PooledList& GetList() const { return mList; }

 private:
  int32_t Draw(ModelInstance* instance, uint32_t flags) const;

  PooledList mList;
  Entry* mpEntries = nullptr;
  int32_t mCapacity = 0;
  int32_t mEntryCount = 0;
  int32_t mSplitIndex = 0;
  DrawFunction mpDraw = nullptr;
};

// The current camera's frustum test of a sphere: 0 inside, 1 outside, 2
// crossing a side or the far plane, 3 crossing the near plane; depth (when
// given) receives the centre's view depth.
int32_t IsSphereInView(const cVector3& centre, float radius, float* depth);

// Sorts entries [first, last] by ascending key in place: the game's
// quicksort (the last entry of a range is its pivot; equal keys come out in
// no defined order).
void SortDrawEntries(SortedDrawList::Entry* entries, int32_t first, int32_t last);
