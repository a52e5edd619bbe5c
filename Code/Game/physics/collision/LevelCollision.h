// The level's static collision as the simulation reads it: the collision
// skin, the spatial table of static mesh instances, and the meshes that
// scripted objects added. The level world fills a LevelCollision and
// installs it while a level is loaded.
//
// Rules:
// - The spatial table is a 16 × 16 grid over the instances' extent in x and
//   z, built once per level; moving objects are never filed in it. A walk
//   stamps entries so that an instance spanning several cells is met once.
// - Instances without a volume are left out; a level with none gets an empty
//   table whose walks find nothing.
// - Main thread only; walks allocate nothing.
#pragma once

#include <cstdint>

#include "Kiln/cBBox.h"
#include "physics/collision/CollisionTriMesh.h"

class LevelSpatialTable {
 public:
  static constexpr int32_t kCells = 16;
  static constexpr int32_t kCellCount = kCells * kCells;

  struct Entry {
    uint32_t mStamp;
    const CollisionTriMesh* mpInstance;
  };
  struct Link {
    Entry* mpEntry;
    Link* mpNext;
  };

  LevelSpatialTable() = default;
  ~LevelSpatialTable() { Free(); }
  LevelSpatialTable(const LevelSpatialTable&) = delete;
  LevelSpatialTable& operator=(const LevelSpatialTable&) = delete;

  // Files every non-null instance by its mesh bounds; false (an empty table,
  // with a message) when the memory is not there.
  bool Build(const CollisionTriMesh* const* instances, int32_t count);
  void Free();
  uint32_t NextStamp();

  // Calls back once per instance whose cells the box covers and whose bounds
  // overlap it; sums the callback's results.
  template <typename Visit>
  int32_t Walk(const cBBox& box, Visit&& visit);

  int32_t GetEntryCount() const { return mEntryCount; }
  // The box round every filed instance; empty when none is filed.
  const cBBox& GetExtent() const { return mExtent; }
  const Link* GetCell(int32_t x, int32_t z) const { return mpCells != nullptr ? mpCells[z * kCells + x] : nullptr; }

 private:
  // Cell range of a box; false when it covers no cell.
  bool CellRange(const cBBox& box, int32_t& x0, int32_t& z0, int32_t& x1, int32_t& z1) const;

  Entry* mpEntries = nullptr;
  int32_t mEntryCount = 0;
  Link** mpCells = nullptr;
  Link* mpLinks = nullptr;  // every link, one allocation
  float mMinX = 0.0f, mMinZ = 0.0f;
  float mCellSizeX = 0.0f, mCellSizeZ = 0.0f;
  float mInverseX = 0.0f, mInverseZ = 0.0f;
  uint32_t mStamp = 0;
  cBBox mExtent{{kBBoxEmpty, kBBoxEmpty, kBBoxEmpty}, {-kBBoxEmpty, -kBBoxEmpty, -kBBoxEmpty}};
};

template <typename Visit>
int32_t LevelSpatialTable::Walk(const cBBox& box, Visit&& visit) {
  const uint32_t stamp = NextStamp();
  int32_t x0, z0, x1, z1;
  if (mpCells == nullptr || !CellRange(box, x0, z0, x1, z1)) return 0;
  int32_t made = 0;
  for (int32_t z = z0; z <= z1; ++z)
    for (int32_t x = x0; x <= x1; ++x)
      for (Link* link = mpCells[z * kCells + x]; link != nullptr; link = link->mpNext) {
        Entry& entry = *link->mpEntry;
        if (entry.mStamp == stamp) continue;
        if (box.Intersects(entry.mpInstance->mBounds)) made += visit(*entry.mpInstance);
        entry.mStamp = stamp;
      }
  return made;
}

// The loaded level's static collision; null members mean none.
struct LevelCollision {
  const CollisionTriMesh* mpSkin = nullptr;
  LevelSpatialTable* mpStatics = nullptr;
  // The added-mesh list of scripted objects (pointer array and count).
  const CollisionTriMesh* const* mpAddedMeshes = nullptr;
  int32_t mAddedMeshCount = 0;
};

// The level world installs its record while a level is loaded; null removes it.
void SetLevelCollision(const LevelCollision* level);
const LevelCollision* GetLevelCollision();

// The box round the installed level's ground: its skin and its static
// instances (scripted objects' meshes come and go, so they are left out).
// False when no level is installed or it has no ground.
bool GetLevelGroundBounds(cBBox& bounds);
