// A static triangle set sorted into a uniform grid over x and z (type 6).
//
// Rules:
// - The grid owns its triangle array (adopted by Create) and its cells; it
//   starts at the bounds' minimum x and z, cell (i, k) has index
//   k × cells along x + i, and a triangle is listed in every cell its bounds
//   overlap, highest index first.
// - Triangles with a zero face normal are moved behind the counted ones.
// - A grid whose cells or entries would pass the limits below is refused.
// - Nothing in the game creates one; the pair matrix has no cell for it.
#pragma once

#include <cstdint>

#include "physics/collision/CollisionTriangle.h"
#include "physics/collision/CollisionVolume.h"

class CollisionSphereSet;

class CollGrid : public CollisionVolume {
 public:
  static constexpr int32_t kMaxCells = 256 * 256;
  static constexpr int64_t kMaxEntries = 1 << 22;

  struct Cell {
    int32_t mCount;
    uint32_t* mpIndices;
  };

  CollGrid();
  // Copies the triangles, the cells, the sizes and the bounds (an empty grid
  // when memory runs out).
  CollGrid(const CollGrid& other);
  CollGrid& operator=(const CollGrid&) = delete;
  ~CollGrid() override;

  // Adopts the array (allocated with new[]) and builds the cells of the given
  // size (world units); false, with a message, when it refuses the grid
  // (the array is then freed).
  bool Create(CollisionTriangle* triangles, int32_t count, float cellSize);
  // Copies the source's triangles moved by the rotation and point; the bounds
  // end up empty, since moved triangles have no bounds.
  void CopyMoved(const CollGrid& source, const cMatrix33& rotation, const cVector3& point);
  // The cells under the box, z outer and x inner, in a shared list.
  int32_t CellsInBox(const cBBox& box, const int32_t*& cells) const;
  static int32_t CollideSphereSet(CollisionSphereSet& spheres, CollGrid& grid);

  CollisionTriangle* mpTriangles;
  int32_t mTriangleCount;
  Cell* mpCells;
  int32_t mCellCount;
  float mCellSize;
  int32_t mCellsX;
  int32_t mCellsZ;

 private:
  bool BuildCells(float cellSize);
  void Free();
  int32_t CellIndex(float offset, int32_t cells) const;
};
