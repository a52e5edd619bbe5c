// LevelSpatialTable: building and freeing the 16 × 16 table; the installed
// level collision.
#include "physics/collision/LevelCollision.h"

#include <cmath>
#include <new>

#include "Kiln/DebugOutput.h"

namespace {

const LevelCollision* gpLevelCollision = nullptr;

// The lower end of a cell range: truncated toward zero and raised to 0; past
// the table it stays beyond the last cell (NaN too), so the range is empty.
int32_t LowerCell(float v) {
  if (!(v < static_cast<float>(LevelSpatialTable::kCells))) return LevelSpatialTable::kCells;
  if (!(v > 0.0f)) return 0;
  return static_cast<int32_t>(v);
}

// The upper end: truncated toward zero and lowered to the last cell; below
// the table (or NaN) it stays before the first cell.
int32_t UpperCell(float v) {
  if (!(v > -1.0f)) return -1;
  if (v >= static_cast<float>(LevelSpatialTable::kCells - 1)) return LevelSpatialTable::kCells - 1;
  return static_cast<int32_t>(v);
}

}  // namespace

void SetLevelCollision(const LevelCollision* level) { gpLevelCollision = level; }
const LevelCollision* GetLevelCollision() { return gpLevelCollision; }

bool GetLevelGroundBounds(cBBox& bounds) {
  bounds.Reset();
  const LevelCollision* level = gpLevelCollision;
  if (level == nullptr) return false;
  if (level->mpSkin != nullptr) bounds.Add(level->mpSkin->mBounds);
  if (level->mpStatics != nullptr && level->mpStatics->GetEntryCount() > 0) bounds.Add(level->mpStatics->GetExtent());
  return bounds.min.x <= bounds.max.x && bounds.min.y <= bounds.max.y && bounds.min.z <= bounds.max.z;
}

bool LevelSpatialTable::CellRange(const cBBox& box, int32_t& x0, int32_t& z0, int32_t& x1, int32_t& z1) const {
  x0 = LowerCell((box.min.x - mMinX) * mInverseX);
  z0 = LowerCell((box.min.z - mMinZ) * mInverseZ);
  x1 = UpperCell((box.max.x - mMinX) * mInverseX);
  z1 = UpperCell((box.max.z - mMinZ) * mInverseZ);
  return x0 <= x1 && z0 <= z1;
}

bool LevelSpatialTable::Build(const CollisionTriMesh* const* instances, int32_t count) {
  Free();
  cBBox extent;
  extent.Reset();
  int32_t used = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (instances[i] == nullptr) continue;
    extent.Add(instances[i]->mBounds);
    ++used;
  }
  mpCells = new (std::nothrow) Link*[kCellCount]();
  if (used > 0) mpEntries = new (std::nothrow) Entry[static_cast<size_t>(used)];
  if (mpCells == nullptr || (used > 0 && mpEntries == nullptr)) {
    DebugPrintf("LevelSpatialTable: no memory for %ld instances\n", static_cast<long>(used));
    Free();
    return false;
  }
  mStamp = 0;
  mEntryCount = used;
  mExtent = extent;
  if (used == 0) return true;

  int32_t e = 0;
  for (int32_t i = 0; i < count; ++i)
    if (instances[i] != nullptr) mpEntries[e++] = {0xFFFFFFFFu, instances[i]};

  mMinX = extent.min.x;
  mMinZ = extent.min.z;
  mCellSizeX = (extent.max.x - extent.min.x) * 0.0625f;
  mCellSizeZ = (extent.max.z - extent.min.z) * 0.0625f;
  // Instances all at one x (or z) share the first column (or row).
  mInverseX = mCellSizeX > 0.0f && std::isfinite(mCellSizeX) ? 1.0f / mCellSizeX : 0.0f;
  mInverseZ = mCellSizeZ > 0.0f && std::isfinite(mCellSizeZ) ? 1.0f / mCellSizeZ : 0.0f;

  // Links for every cell of every entry, in one block.
  int64_t linkCount = 0;
  for (int32_t i = 0; i < used; ++i) {
    int32_t x0, z0, x1, z1;
    if (CellRange(mpEntries[i].mpInstance->mBounds, x0, z0, x1, z1)) linkCount += int64_t(x1 - x0 + 1) * (z1 - z0 + 1);
  }
  if (linkCount > 0) {
    mpLinks = new (std::nothrow) Link[static_cast<size_t>(linkCount)];
    if (mpLinks == nullptr) {
      DebugPrintf("LevelSpatialTable: no memory for %lld links\n", static_cast<long long>(linkCount));
      Free();
      return false;
    }
  }
  Link* next = mpLinks;
  for (int32_t i = 0; i < used; ++i) {
    int32_t x0, z0, x1, z1;
    if (!CellRange(mpEntries[i].mpInstance->mBounds, x0, z0, x1, z1)) continue;
    for (int32_t z = z0; z <= z1; ++z)
      for (int32_t x = x0; x <= x1; ++x) {
        Link* link = next++;
        link->mpEntry = &mpEntries[i];
        link->mpNext = mpCells[z * kCells + x];
        mpCells[z * kCells + x] = link;
      }
  }
  return true;
}

void LevelSpatialTable::Free() {
  delete[] mpLinks;
  delete[] mpCells;
  delete[] mpEntries;
  mpLinks = nullptr;
  mpCells = nullptr;
  mpEntries = nullptr;
  mEntryCount = 0;
  mExtent.Reset();
}

uint32_t LevelSpatialTable::NextStamp() {
  ++mStamp;
  if (mStamp == 0)
    for (int32_t i = 0; i < mEntryCount; ++i) mpEntries[i].mStamp = 0xFFFFFFFFu;
  return mStamp;
}
