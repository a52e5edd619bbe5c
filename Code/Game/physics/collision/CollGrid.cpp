// CollGrid: building the cells, box queries and sphere contacts.
#include "physics/collision/CollGrid.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "physics/body/cPhysicsBody.h"
#include "physics/collision/CollisionSphereSet.h"
#include "physics/collision/StaticTriangleContacts.h"

namespace {

// Shared by all grids: each CellsInBox call overwrites the previous answer. kMaxCells entries are
// enough because BuildCells refuses a larger grid.
int32_t gCellList[CollGrid::kMaxCells];

bool HasZeroNormal(const CollisionTriangle& t) {
  const cVector3& n = t.mFace.normal;
  return std::fabs(n.x) < 1e-6f && std::fabs(n.y) < 1e-6f && std::fabs(n.z) < 1e-6f;
}

}  // namespace

CollGrid::CollGrid()
    : CollisionVolume(kVolumeGrid),
      mpTriangles(nullptr),
      mTriangleCount(0),
      mpCells(nullptr),
      mCellCount(0),
      mCellSize(0.0f),
      mCellsX(0),
      mCellsZ(0) {}

// Starts from the empty grid so that Free can run at any point of a partial copy. Each count is
// set only once its array exists, and each index list is a separate allocation, so the two grids
// share no memory.
CollGrid::CollGrid(const CollGrid& other) : CollGrid() {
  mBounds = other.mBounds;
  if (other.mTriangleCount > 0) {
    mpTriangles = new (std::nothrow) CollisionTriangle[static_cast<size_t>(other.mTriangleCount)];
    if (mpTriangles == nullptr) return;
    std::memcpy(static_cast<void*>(mpTriangles), other.mpTriangles, sizeof(CollisionTriangle) * other.mTriangleCount);
    mTriangleCount = other.mTriangleCount;
  }
  if (other.mCellCount > 0) {
    // The trailing () zeroes the cells. Free deletes the lists of all mCellCount cells, so those
    // not reached before a failed allocation must hold null.
    mpCells = new (std::nothrow) Cell[static_cast<size_t>(other.mCellCount)]();
    if (mpCells == nullptr) {
      Free();
      return;
    }
    mCellCount = other.mCellCount;
    for (int32_t i = 0; i < mCellCount; ++i) {
      const Cell& from = other.mpCells[i];
      if (from.mCount > 0) {
        mpCells[i].mpIndices = new (std::nothrow) uint32_t[static_cast<size_t>(from.mCount)];
        if (mpCells[i].mpIndices == nullptr) {
          Free();
          return;
        }
        std::memcpy(mpCells[i].mpIndices, from.mpIndices, sizeof(uint32_t) * from.mCount);
      }
      mpCells[i].mCount = from.mCount;
    }
  }
  mCellSize = other.mCellSize;
  mCellsX = other.mCellsX;
  mCellsZ = other.mCellsZ;
}

CollGrid::~CollGrid() { Free(); }

// The index lists go before the cell array that points to them. Pointers and counts are cleared,
// so a second call does nothing; mBounds and mCellSize stay, which is why Create resets the bounds
// itself.
void CollGrid::Free() {
  if (mpCells != nullptr)
    for (int32_t i = 0; i < mCellCount; ++i) delete[] mpCells[i].mpIndices;
  delete[] mpCells;
  delete[] mpTriangles;
  mpCells = nullptr;
  mpTriangles = nullptr;
  mTriangleCount = 0;
  mCellCount = 0;
  mCellsX = 0;
  mCellsZ = 0;
}

// The old contents are freed before the new array is adopted, so the caller must not pass the
// grid's own array. After a refusal the caller's pointer is dead, since Free deletes the adopted
// triangles.
bool CollGrid::Create(CollisionTriangle* triangles, int32_t count, float cellSize) {
  Free();
  mpTriangles = triangles;
  if (count < 0 || triangles == nullptr) count = 0;
  // Degenerate triangles go behind the counted ones.
  int32_t kept = count;
  // The index stays put after a swap, because the triangle brought in from the end is still
  // untested. With 4 triangles and number 1 degenerate, 1 and 3 change places, kept becomes 3 and
  // index 1 is tested again.
  for (int32_t i = 0; i < kept;) {
    if (HasZeroNormal(triangles[i])) {
      const CollisionTriangle moved = triangles[i];
      triangles[i] = triangles[kept - 1];
      triangles[kept - 1] = moved;
      --kept;
    } else {
      ++i;
    }
  }
  mTriangleCount = kept;
  mBounds.Reset();
  // Only the kept triangles widen the bounds. This must precede BuildCells, which takes the grid's
  // origin and extents from them.
  for (int32_t i = 0; i < kept; ++i) mBounds.Add(triangles[i].mBounds);
  if (!BuildCells(cellSize)) {
    Free();
    mBounds.Reset();
    return false;
  }
  return true;
}

int32_t CollGrid::CellIndex(float offset, int32_t cells) const {
  // Clamped as a float first, so that no huge or non-finite value is converted.
  const float v = offset / mCellSize;
  // The negated test also catches NaN. With cells of 10 units and 4 cells, an offset of 25 gives
  // 2, an offset of -3 gives 0 and an offset of 40 gives 3, the last cell.
  if (!(v > 0.0f)) return 0;
  if (v >= static_cast<float>(cells - 1)) return cells - 1;
  return static_cast<int32_t>(v);
}

bool CollGrid::BuildCells(float cellSize) {
  if (!(cellSize > 0.0f) || !std::isfinite(cellSize)) {
    DebugPrintf("Collision grid: cell size %f refused\n", static_cast<double>(cellSize));
    return false;
  }
  const float extentX = mBounds.max.x - mBounds.min.x;
  const float extentZ = mBounds.max.z - mBounds.min.z;
  const float largest = extentX > extentZ ? extentX : extentZ;
  // One cell then holds every triangle. Neither the fill below nor CellsInBox calls CellIndex in
  // this case, so a flat set with an extent of 0 causes no division by zero.
  const bool single = cellSize > largest;
  if (single) {
    mCellSize = largest;
    mCellsX = 1;
    mCellsZ = 1;
  } else {
    // Rounded to the nearest count, not up: an extent of 94 with cells of 10 gives 9 cells, and
    // CellIndex puts the last 4 units into the ninth. An extent of 3 rounds to 0 and is raised to
    // 1.
    float cellsX = std::floor(extentX / cellSize + 0.5f);
    float cellsZ = std::floor(extentZ / cellSize + 0.5f);
    if (cellsX < 1.0f) cellsX = 1.0f;
    if (cellsZ < 1.0f) cellsZ = 1.0f;
    // Checked as floats before the conversion, so a huge count cannot overflow an integer; the
    // negated form refuses NaN as well.
    if (!(cellsX * cellsZ <= static_cast<float>(kMaxCells))) {
      DebugPrintf("Collision grid: %.0f by %.0f cells is too many\n", static_cast<double>(cellsX),
                  static_cast<double>(cellsZ));
      return false;
    }
    mCellSize = cellSize;
    mCellsX = static_cast<int32_t>(cellsX);
    mCellsZ = static_cast<int32_t>(cellsZ);
  }
  mCellCount = mCellsX * mCellsZ;
  mpCells = new (std::nothrow) Cell[static_cast<size_t>(mCellCount)]();
  if (mpCells == nullptr) return false;

  // Calls visit(cell) for every cell under triangle t's bounds.
  auto forEachCell = [this, single](int32_t t, auto&& visit) {
    // The zero ranges make a single grid visit cell 0 once for each triangle.
    int32_t x0 = 0, x1 = 0, z0 = 0, z1 = 0;
    if (!single) {
      const cBBox& b = mpTriangles[t].mBounds;
      x0 = CellIndex(b.min.x - mBounds.min.x, mCellsX);
      x1 = CellIndex(b.max.x - mBounds.min.x, mCellsX);
      z0 = CellIndex(b.min.z - mBounds.min.z, mCellsZ);
      z1 = CellIndex(b.max.z - mBounds.min.z, mCellsZ);
    }
    for (int32_t z = z0; z <= z1; ++z)
      for (int32_t x = x0; x <= x1; ++x) visit(mpCells[z * mCellsX + x]);
  };

  // The first pass only counts, so that each list can be allocated at its exact size. The limit is
  // tested after each triangle, which adds at most kMaxCells entries, so no cell count can
  // overflow before the refusal.
  int64_t entries = 0;
  for (int32_t t = 0; t < mTriangleCount; ++t) {
    forEachCell(t, [&entries](Cell& cell) {
      ++cell.mCount;
      ++entries;
    });
    if (entries > kMaxEntries) {
      DebugPrintf("Collision grid: more than %lld entries\n", static_cast<long long>(kMaxEntries));
      return false;
    }
  }
  for (int32_t i = 0; i < mCellCount; ++i) {
    Cell& cell = mpCells[i];
    // An empty cell keeps its null list; its count of 0 keeps readers away from it.
    if (cell.mCount == 0) continue;
    cell.mpIndices = new (std::nothrow) uint32_t[static_cast<size_t>(cell.mCount)];
    if (cell.mpIndices == nullptr) return false;
  }
  // Each cell is filled from its end, so it lists its triangles from the
  // highest index to the lowest; the fill counts every cell back to 0 and the
  // last pass counts them up again.
  for (int32_t t = 0; t < mTriangleCount; ++t)
    forEachCell(t, [t](Cell& cell) { cell.mpIndices[--cell.mCount] = static_cast<uint32_t>(t); });
  // All three walks must visit the same cells, so the bounds may not change between them. A cell
  // with triangles 2, 5 and 7 counts to 3, is filled at slots 2, 1 and 0, reads 7, 5, 2, and ends
  // at 3 again.
  for (int32_t t = 0; t < mTriangleCount; ++t) forEachCell(t, [](Cell& cell) { ++cell.mCount; });
  return true;
}

// Writes into the triangle array this grid already has and allocates nothing, so it stops at the
// smaller of the two counts. The cells and mTriangleCount stay as they were.
void CollGrid::CopyMoved(const CollGrid& source, const cMatrix33& rotation, const cVector3& point) {
  const int32_t count = mTriangleCount < source.mTriangleCount ? mTriangleCount : source.mTriangleCount;
  mBounds.Reset();
  for (int32_t i = 0; i < count; ++i) {
    mpTriangles[i] = source.mpTriangles[i];
    mpTriangles[i].TransformPlanes(point, i == 0 ? &rotation : nullptr);
    mBounds.Add(mpTriangles[i].mBounds);
  }
}

// The list pointer is set even when the result is 0. Indices are clamped, so a box outside the
// grid still gets the nearest edge cells: the result names candidates, and the caller must test
// the triangles' own bounds.
int32_t CollGrid::CellsInBox(const cBBox& box, const int32_t*& cells) const {
  cells = gCellList;
  if (mCellCount <= 0) return 0;
  if (mCellCount == 1) {
    gCellList[0] = 0;
    return 1;
  }
  const int32_t x0 = CellIndex(box.min.x - mBounds.min.x, mCellsX);
  const int32_t x1 = CellIndex(box.max.x - mBounds.min.x, mCellsX);
  const int32_t z0 = CellIndex(box.min.z - mBounds.min.z, mCellsZ);
  const int32_t z1 = CellIndex(box.max.z - mBounds.min.z, mCellsZ);
  int32_t count = 0;
  for (int32_t z = z0; z <= z1; ++z)
    for (int32_t x = x0; x <= x1; ++x) gCellList[count++] = z * mCellsX + x;
  return count;
}

int32_t CollGrid::CollideSphereSet(CollisionSphereSet& spheres, CollGrid& grid) {
  cPhysicsBody* body = spheres.mpOwner;
  if (body == nullptr) return 0;
  const int32_t* cells;
  // The cells stay in the shared list throughout the loop, so nothing called from it may query a
  // grid again.
  const int32_t cellCount = grid.CellsInBox(spheres.mBounds, cells);
  int32_t made = 0;
  for (int32_t c = 0; c < cellCount; ++c) {
    const Cell& cell = grid.mpCells[cells[c]];
    for (int32_t e = 0; e < cell.mCount; ++e) {
      const CollisionTriangle& triangle = grid.mpTriangles[cell.mpIndices[e]];
      // A cell can reach far beyond the spheres, so the cheap box test comes before the sphere
      // test.
      if (triangle.mBounds.Intersects(spheres.mBounds))
        made += CollideSpheresWithStaticTriangle(spheres, *body, nullptr, triangle, false);
    }
  }
  return made;
}
