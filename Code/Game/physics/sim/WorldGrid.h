// The world grid: 32 × 32 cells over the level's extent in x and z, in which
// every physical entity with a collision volume is filed by the cells its
// world bounds cover. The broadphase and the ragdoll code walk it to find
// nearby pairs; a visit stamp keeps a walk from meeting a record twice.
//
// Rules:
// - Records are made once (a fixed count) and circulate through a free
//   list; a full grid refuses Add with a message. Nodes circulate too and
//   the node pool grows by whole blocks, freed only with the grid.
// - Cell index is z × 32 + x; positions outside the level clamp into the
//   border cells. An entity without a volume is filed in no cell.
// - Re-filing an entity whose cell range has not changed touches nothing;
//   a changed range reuses the entity's own nodes first.
// - One grid at a time is the world's (SetWorldGrid); entities leave it
//   when destroyed. Destroying the grid unlinks the entities still filed,
//   which must then still exist. Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cBBox.h"

class SimEntity;
struct GridNode;

// A box as cells x0..x1 by z0..z1, each clamped into [0, 31] (NaN lands on 0).
struct GridCellRange {
  uint8_t x0, z0, x1, z1;
};

struct GridRecord {
  uint32_t mStamp;
  SimEntity* mpEntity;
  GridNode* mpFirstNode;  // the entity's chain
  GridCellRange mRange;   // all 0xFF while the entity covers no cells
  GridRecord* mpNextFree;

  bool HasRange() const { return mRange.x0 != 0xFF || mRange.z0 != 0xFF || mRange.x1 != 0xFF || mRange.z1 != 0xFF; }
};

struct GridNode {
  GridNode** mppBackLink;  // the pointer that points at this node
  GridNode* mpNextInCell;  // also the free-list link
  GridNode* mpNextOfRecord;
  GridRecord* mpRecord;
};

class WorldGrid {
 public:
  static constexpr int32_t kCells = 32;
  static constexpr int32_t kCellCount = kCells * kCells;
  // The game's sizes.
  static constexpr uint32_t kGameRecordCount = 700;
  static constexpr uint32_t kGameInitialNodes = 512;
  static constexpr uint32_t kGameNodeBlockSize = 256;

  // levelBounds: the world bounds of the level's collision skin.
  WorldGrid(const cBBox& levelBounds, uint32_t recordCount, uint32_t initialNodes, uint32_t nodeBlockSize);
  ~WorldGrid();
  WorldGrid(const WorldGrid&) = delete;
  WorldGrid& operator=(const WorldGrid&) = delete;

  // Files the entity; null (with a message) when no record is free.
  GridRecord* Add(SimEntity* entity);
  // Files or re-files the record's entity by its current bounds.
  void Insert(GridRecord* record);
  // Unlinks the record's nodes and frees it; null is ignored.
  void Remove(GridRecord* record);
  // Starts a new walk; returns the walk's stamp.
  uint32_t NextStamp();
  // Grows the node pool by count nodes; false when the memory is not there.
  bool AddBlock(uint32_t count);

  // The cell range of a box.
  GridCellRange CellRangeOf(const cBBox& bounds) const;
  GridNode* GetCell(int32_t x, int32_t z) const { return mpCells[z * kCells + x]; }
  uint32_t GetRecordCount() const { return mRecordCount; }
  uint32_t GetFreeRecordCount() const { return mFreeRecordCount; }
  uint32_t GetFreeNodeCount() const { return mFreeNodeCount; }
  // Index of a record in the record array (a fixed order of filed entities).
  uint32_t IndexOf(const GridRecord* record) const { return static_cast<uint32_t>(record - mpRecords); }

 private:
  struct NodeBlock {
    GridNode* mpNodes;
    NodeBlock* mpNext;
  };

  GridNode* TakeNode();
  void ReleaseNode(GridNode* node);
  static void UnlinkFromCell(GridNode* node);

  GridRecord* mpRecords;
  GridRecord* mpFreeRecords;
  GridNode** mpCells;
  GridNode* mpFreeNodes;
  float mMinX, mMinZ;
  float mCellSizeX, mCellSizeZ;
  float mInverseX, mInverseZ;
  uint32_t mStamp;
  uint32_t mRecordCount;
  uint32_t mNodeBlockSize;
  NodeBlock* mpBlocks;
  uint32_t mFreeRecordCount;
  uint32_t mFreeNodeCount;
};

// The world's grid, or null (the game session sets it when a level has
// loaded and clears it when the level is unloaded).
void SetWorldGrid(WorldGrid* grid);
WorldGrid* GetWorldGrid();
