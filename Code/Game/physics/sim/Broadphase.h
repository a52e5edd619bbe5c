// The broadphase of the world substep and the shape-pair table through which
// it (and the ragdoll system) reaches contact generation.
//
// Rules:
// - The table has 17 rows of 15 routines, columns by collision volume kind:
//   row 0 tests a volume against the level (skin, static instances, added
//   meshes), row 1 against the moving meshes of the Colliding list, row
//   2 + k a volume of kind k against a volume of the column's kind. A null
//   entry means no test. Row 0 and 1 routines take the volume as the first
//   argument and null as the second. Every routine returns its contacts.
// - Only awake, live dynamic entities with a volume look for contacts;
//   rows 0 and 1 skip a volume that reports collisions disabled, the grid
//   pairs do not. A pair of awake entities is tested once per substep, from
//   the one filed first in the grid; a frozen entity is met from the awake
//   side only.
// - Every pair test is preceded by a world-bounds overlap test.
// - Main thread, inside the world step; nothing allocates.
#pragma once

#include <cstdint>

#include "physics/collision/ContactPairs.h"

class SimEntity;
class WorldGrid;
struct GridRecord;

struct ShapePairTable {
  static constexpr int32_t kRows = 17;
  static constexpr int32_t kColumns = 15;
  static constexpr int32_t kLevelRow = 0;
  static constexpr int32_t kCollidingRow = 1;
  static constexpr int32_t kPairRowBase = 2;

  ContactPairFunction mRoutines[kRows][kColumns];

  // Null outside the table.
  ContactPairFunction Get(int32_t row, uint32_t column) const {
    if (row < 0 || row >= kRows || column >= static_cast<uint32_t>(kColumns)) return nullptr;
    return mRoutines[row][column];
  }
};

const ShapePairTable& GetShapePairTable();

// The walk of one entity through the grid.
struct PairContext {
  SimEntity* mpEntity;
  int32_t mRow;  // 2 + the kind of the entity's volume
};

// Once per substep: both contact pools reset, the Physical list's contacts
// cleared, then every awake dynamic entity against the level, the moving
// meshes and its grid neighbours.
void CollideObjectsWithWorld();
void CollideWithGridNeighbours(WorldGrid& grid, GridRecord* record, PairContext& context);
void CollideGridPair(PairContext& context, SimEntity& other);

// Counters of the last CollideObjectsWithWorld, for tests and diagnostics:
// grid pairs whose routine ran, and contacts made.
int32_t GetBroadphasePairTests();
