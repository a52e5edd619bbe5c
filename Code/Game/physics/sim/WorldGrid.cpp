// WorldGrid: records, node pool, filing and walks; the SimEntity defaults.
#include "physics/sim/WorldGrid.h"

#include <cmath>
#include <new>

#include "Kiln/DebugOutput.h"
#include "physics/body/SimEntity.h"
#include "physics/body/cPhysicsBody.h"
#include "physics/collision/CollisionVolume.h"

namespace {

// Files entities in a grid of cell lists so that neighbours can be found by walking cells. Each
// filed entity owns one record, and the record owns a chain of nodes, one for each cell it is
// linked into, so a node sits in two lists at once: its cell's and its record's.
// SimEntity::UpdateWorldGrid takes a record through Add the first time and calls Insert after
// that; LeaveWorldGrid gives it back through Remove. Records and nodes come from free lists, and
// nodes must be unlinked from their cell before they are released.
WorldGrid* gpWorldGrid = nullptr;

constexpr GridCellRange kNoRange{0xFF, 0xFF, 0xFF, 0xFF};

bool SameRange(const GridCellRange& a, const GridCellRange& b) {
  return a.x0 == b.x0 && a.z0 == b.z0 && a.x1 == b.x1 && a.z1 == b.z1;
}

// Truncated toward zero, then clamped into [0, last]. NaN lands on 0.
uint8_t CellOf(float value, int32_t last) {
  // The test is negated because every comparison with NaN is false.
  if (!(value > 0.0f)) return 0;
  // Clamped before the cast, since converting a float outside the integer's range is undefined.
  // With last = 31, 31.7 gives 31 and 4.9 gives 4.
  if (value >= static_cast<float>(last)) return static_cast<uint8_t>(last);
  return static_cast<uint8_t>(static_cast<int32_t>(value));
}

}  // namespace

void SetWorldGrid(WorldGrid* grid) { gpWorldGrid = grid; }
WorldGrid* GetWorldGrid() { return gpWorldGrid; }

WorldGrid::WorldGrid(const cBBox& levelBounds, uint32_t recordCount, uint32_t initialNodes, uint32_t nodeBlockSize)
    : mpRecords(nullptr),
      mpFreeRecords(nullptr),
      mpCells(nullptr),
      mpFreeNodes(nullptr),
      mStamp(0),
      mRecordCount(0),
      mNodeBlockSize(nodeBlockSize),
      mpBlocks(nullptr),
      mFreeRecordCount(0),
      mFreeNodeCount(0) {
  mMinX = levelBounds.min.x;
  mMinZ = levelBounds.min.z;
  // 0.03125 is 1/32, one cell's share of the extent. A level 3200 wide has cells of 100 and an
  // inverse of 0.01, so a point 250 past the minimum lands in cell 2.
  mCellSizeX = (levelBounds.max.x - levelBounds.min.x) * 0.03125f;
  mCellSizeZ = (levelBounds.max.z - levelBounds.min.z) * 0.03125f;
  // A flat or empty level would divide by zero: everything lands in cell 0.
  mInverseX = mCellSizeX > 0.0f && std::isfinite(mCellSizeX) ? 1.0f / mCellSizeX : 0.0f;
  mInverseZ = mCellSizeZ > 0.0f && std::isfinite(mCellSizeZ) ? 1.0f / mCellSizeZ : 0.0f;
  if (!std::isfinite(mMinX)) mMinX = 0.0f;
  if (!std::isfinite(mMinZ)) mMinZ = 0.0f;

  mpCells = new (std::nothrow) GridNode*[kCellCount]();
  if (recordCount > 0) mpRecords = new (std::nothrow) GridRecord[recordCount]();
  // mRecordCount and the free lists are still zero here, so Add refuses every entity and the
  // destructor has no records to visit.
  if (mpCells == nullptr || (recordCount > 0 && mpRecords == nullptr)) {
    DebugPrintf("WorldGrid: no memory for %lu records\n", static_cast<unsigned long>(recordCount));
    delete[] mpCells;
    delete[] mpRecords;
    mpCells = nullptr;
    mpRecords = nullptr;
    return;
  }
  mRecordCount = recordCount;
  // Chained in array order, so a fresh grid hands out record 0 first.
  for (uint32_t i = 0; i < recordCount; ++i) {
    mpRecords[i].mRange = kNoRange;
    mpRecords[i].mpNextFree = i + 1 < recordCount ? &mpRecords[i + 1] : nullptr;
  }
  mpFreeRecords = recordCount > 0 ? &mpRecords[0] : nullptr;
  mFreeRecordCount = recordCount;
  AddBlock(initialNodes);
}

WorldGrid::~WorldGrid() {
  if (gpWorldGrid == this) gpWorldGrid = nullptr;
  // Entities still filed lose their link rather than point into freed memory.
  for (uint32_t i = 0; i < mRecordCount; ++i)
    if (mpRecords[i].mpEntity != nullptr && mpRecords[i].mpEntity->mpGridNode == &mpRecords[i])
      mpRecords[i].mpEntity->mpGridNode = nullptr;
  delete[] mpRecords;
  delete[] mpCells;
  while (mpBlocks != nullptr) {
    NodeBlock* next = mpBlocks->mpNext;
    delete[] mpBlocks->mpNodes;
    delete mpBlocks;
    mpBlocks = next;
  }
}

// The new nodes go in front of those already free. The NodeBlock remembers the array for the
// destructor, because the nodes themselves get scattered over cells and the free list. Arrays
// never move, which keeps every back link valid as the pool grows.
bool WorldGrid::AddBlock(uint32_t count) {
  if (count == 0) return true;
  NodeBlock* block = new (std::nothrow) NodeBlock;
  GridNode* nodes = block != nullptr ? new (std::nothrow) GridNode[count]() : nullptr;
  if (nodes == nullptr) {
    delete block;
    DebugPrintf("WorldGrid: no memory for %lu more nodes\n", static_cast<unsigned long>(count));
    return false;
  }
  block->mpNodes = nodes;
  block->mpNext = mpBlocks;
  mpBlocks = block;
  for (uint32_t i = 0; i + 1 < count; ++i) nodes[i].mpNextInCell = &nodes[i + 1];
  nodes[count - 1].mpNextInCell = mpFreeNodes;
  mpFreeNodes = &nodes[0];
  mFreeNodeCount += count;
  return true;
}

GridNode* WorldGrid::TakeNode() {
  // A block size of 0 still grows the pool, one node at a time.
  if (mpFreeNodes == nullptr && !AddBlock(mNodeBlockSize == 0 ? 1 : mNodeBlockSize)) return nullptr;
  GridNode* node = mpFreeNodes;
  mpFreeNodes = node->mpNextInCell;
  --mFreeNodeCount;
  return node;
}

// Expects a node already out of its cell: mpNextInCell is reused as the free-list link, so
// releasing a linked node would splice the free list into that cell.
void WorldGrid::ReleaseNode(GridNode* node) {
  node->mppBackLink = nullptr;
  node->mpNextOfRecord = nullptr;
  node->mpRecord = nullptr;
  node->mpNextInCell = mpFreeNodes;
  mpFreeNodes = node;
  ++mFreeNodeCount;
}

// The back link addresses either the cell's head or the previous node's mpNextInCell, so removal
// needs no search and no special case for the first node. A null back link marks a node that is in
// no cell.
void WorldGrid::UnlinkFromCell(GridNode* node) {
  if (node->mppBackLink == nullptr) return;
  *node->mppBackLink = node->mpNextInCell;
  if (node->mpNextInCell != nullptr) node->mpNextInCell->mppBackLink = node->mppBackLink;
  node->mppBackLink = nullptr;
  node->mpNextInCell = nullptr;
}

GridCellRange WorldGrid::CellRangeOf(const cBBox& bounds) const {
  GridCellRange r;
  // Both corners are clamped separately and both end cells are included, so a box wholly outside
  // the level still covers at least one border cell.
  r.x0 = CellOf((bounds.min.x - mMinX) * mInverseX, kCells - 1);
  r.z0 = CellOf((bounds.min.z - mMinZ) * mInverseZ, kCells - 1);
  r.x1 = CellOf((bounds.max.x - mMinX) * mInverseX, kCells - 1);
  r.z1 = CellOf((bounds.max.z - mMinZ) * mInverseZ, kCells - 1);
  return r;
}

GridRecord* WorldGrid::Add(SimEntity* entity) {
  if (entity == nullptr) return nullptr;
  GridRecord* record = mpFreeRecords;
  if (record == nullptr) {
    DebugPrintf("WorldGrid: all %lu records in use; entity not filed\n", static_cast<unsigned long>(mRecordCount));
    return nullptr;
  }
  mpFreeRecords = record->mpNextFree;
  --mFreeRecordCount;
  record->mpNextFree = nullptr;
  // Carries the current stamp, so a walk already under way treats the new record as visited.
  record->mStamp = mStamp;
  record->mpEntity = entity;
  record->mpFirstNode = nullptr;
  // No real range holds a value above 31, so the first Insert with a volume cannot take the
  // unchanged-range exit.
  record->mRange = kNoRange;
  Insert(record);
  return record;
}

void WorldGrid::Insert(GridRecord* record) {
  if (record == nullptr) return;
  // The old chain is set aside and its nodes are moved one by one into the new cells. Going from 2
  // × 2 cells to 2 × 1 reuses two nodes and releases the other two at the end.
  GridNode* detached = record->mpFirstNode;
  record->mpFirstNode = nullptr;

  const CollisionVolume* volume = record->mpEntity != nullptr ? record->mpEntity->GetCollisionVolume() : nullptr;
  if (volume != nullptr) {
    const GridCellRange range = CellRangeOf(volume->mBounds);
    if (SameRange(range, record->mRange)) {
      record->mpFirstNode = detached;
      return;
    }
    record->mRange = range;
    for (int32_t z = range.z0; z <= range.z1; ++z) {
      for (int32_t x = range.x0; x <= range.x1; ++x) {
        GridNode* node;
        if (detached != nullptr) {
          node = detached;
          // Read before the node joins the new chain, which overwrites mpNextOfRecord.
          detached = node->mpNextOfRecord;
          UnlinkFromCell(node);
        } else {
          node = TakeNode();
          // Out of memory: the entity is filed in fewer cells rather than none.
          if (node == nullptr) continue;
          node->mpRecord = record;
        }
        GridNode** head = &mpCells[z * kCells + x];
        node->mpNextInCell = *head;
        // The old head is now reached through this node, so its back link must move from the cell
        // to this node's link.
        if (*head != nullptr) (*head)->mppBackLink = &node->mpNextInCell;
        node->mppBackLink = head;
        *head = node;
        node->mpNextOfRecord = record->mpFirstNode;
        record->mpFirstNode = node;
      }
    }
  } else {
    // Forget the range too, so that a volume given back in the same cells
    // is filed again.
    record->mRange = kNoRange;
  }
  // Whatever was not reused goes back to the pool; without a volume that is the whole chain.
  while (detached != nullptr) {
    GridNode* next = detached->mpNextOfRecord;
    UnlinkFromCell(detached);
    ReleaseNode(detached);
    detached = next;
  }
}

// Leaves the entity's own mpGridNode alone; LeaveWorldGrid clears it. Call it once per Add, as a
// second call would put the record on the free list twice.
void WorldGrid::Remove(GridRecord* record) {
  if (record == nullptr) return;
  GridNode* node = record->mpFirstNode;
  while (node != nullptr) {
    GridNode* next = node->mpNextOfRecord;
    UnlinkFromCell(node);
    ReleaseNode(node);
    node = next;
  }
  record->mpFirstNode = nullptr;
  record->mpEntity = nullptr;
  record->mRange = kNoRange;
  record->mpNextFree = mpFreeRecords;
  mpFreeRecords = record;
  ++mFreeRecordCount;
}

uint32_t WorldGrid::NextStamp() {
  ++mStamp;
  // After 2^32 walks the counter wraps, and old stamps could match new ones. Resetting them all to
  // the highest value keeps them different until the counter comes round again.
  if (mStamp == 0)
    for (uint32_t i = 0; i < mRecordCount; ++i) mpRecords[i].mStamp = 0xFFFFFFFFu;
  return mStamp;
}

// Remove asks the entity for nothing, so this works although the derived part is already gone.
SimEntity::~SimEntity() { LeaveWorldGrid(); }

void SimEntity::ClearContacts() {
  if (cPhysicsBody* body = GetBody()) body->ClearContacts();
}

void SimEntity::OnContacts() {}

const CollisionTriMesh* SimEntity::GetCollidingMesh() const { return nullptr; }

cPhysicalObject* SimEntity::GetHandlingModel() const { return nullptr; }

// Without a body the entity counts as standing unrotated at the origin.
void SimEntity::GetMovingFrame(cVector3& position, cMatrix33& rotation) const {
  if (const cPhysicsBody* body = GetBody()) {
    position = body->mPosition;
    rotation = body->mRotation;
  } else {
    position = {0.0f, 0.0f, 0.0f};
    rotation = kMatrix33Identity;
  }
}

void SimEntity::GetMovingVelocity(cVector3& linear, cVector3& angular) const {
  if (const cPhysicsBody* body = GetBody()) {
    linear = body->mLinearVelocity;
    angular = body->mAngularVelocity;
  } else {
    linear = {0.0f, 0.0f, 0.0f};
    angular = {0.0f, 0.0f, 0.0f};
  }
}

// False only when a first filing found no free record; the next call tries again. Having no grid
// counts as success.
bool SimEntity::UpdateWorldGrid() {
  WorldGrid* grid = gpWorldGrid;
  if (grid == nullptr) return true;
  if (mpGridNode == nullptr) {
    mpGridNode = grid->Add(this);
    return mpGridNode != nullptr;
  }
  grid->Insert(mpGridNode);
  return true;
}

void SimEntity::LeaveWorldGrid() {
  if (mpGridNode == nullptr) return;
  // The record goes back to the installed grid, so entities must leave one grid before another is
  // installed.
  if (gpWorldGrid != nullptr) gpWorldGrid->Remove(mpGridNode);
  mpGridNode = nullptr;
}
