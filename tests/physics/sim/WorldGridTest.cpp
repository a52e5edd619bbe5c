// The world grid: filing by the cell formula, re-filing, capacity, and the
// broadphase's walk over it (pairs once per substep, the shape-pair table).
#include <gtest/gtest.h>

#include <set>

#include "physics/collision/CollisionCompound.h"
#include "physics/collision/CollisionHull.h"
#include "physics/sim/Broadphase.h"
#include "physics/sim/WorldGrid.h"
#include "tests/physics/SimWorldScene.h"
#include "tests/support/DebugCapture.h"

namespace {

using sim_scene::TestEntity;

// A level from (−160, −160) to (160, 160): cells of 10 × 10.
const cBBox kLevel({-160.0f, -5.0f, -160.0f}, {160.0f, 50.0f, 160.0f});

struct BoxVolume : CollisionVolume {
  explicit BoxVolume(const cBBox& box) : CollisionVolume(kVolumeSphereSet) { mBounds = box; }
};

std::set<int32_t> CellsOf(const WorldGrid& grid, const GridRecord* record) {
  std::set<int32_t> cells;
  for (int32_t z = 0; z < WorldGrid::kCells; ++z)
    for (int32_t x = 0; x < WorldGrid::kCells; ++x)
      for (GridNode* n = grid.GetCell(x, z); n != nullptr; n = n->mpNextInCell)
        if (n->mpRecord == record) cells.insert(z * WorldGrid::kCells + x);
  return cells;
}

std::set<GridNode*> NodesOf(const GridRecord* record) {
  std::set<GridNode*> nodes;
  for (GridNode* n = record->mpFirstNode; n != nullptr; n = n->mpNextOfRecord) nodes.insert(n);
  return nodes;
}

TEST(WorldGrid, FilesByTheCellFormulaAndClampsIntoTheBorder) {
  struct Case {
    cBBox box;
    std::set<int32_t> cells;
  };
  const Case cases[] = {
      // x 5..15 covers cells 16..17, z −15..−5 cells 14..15.
      {{{5, 0, -15}, {15, 1, -5}}, {14 * 32 + 16, 14 * 32 + 17, 15 * 32 + 16, 15 * 32 + 17}},
      {{{1, 0, 1}, {2, 1, 2}}, {16 * 32 + 16}},
      // Outside the level: clamped into the corner cells.
      {{{-500, 0, -500}, {-400, 1, -400}}, {0}},
      {{{400, 0, 400}, {500, 1, 500}}, {31 * 32 + 31}},
  };
  TestEntity entity;
  WorldGrid grid(kLevel, 8, 4, 4);
  for (const Case& c : cases) {
    BoxVolume volume(c.box);
    entity.mpVolume = &volume;
    GridRecord* record = grid.Add(&entity);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(CellsOf(grid, record), c.cells);
    grid.Remove(record);
  }

  // The whole level: every cell.
  BoxVolume all(kLevel);
  entity.mpVolume = &all;
  GridRecord* record = grid.Add(&entity);
  EXPECT_EQ(CellsOf(grid, record).size(), 1024u);
  grid.Remove(record);
  EXPECT_EQ(grid.GetFreeRecordCount(), 8u);
}

TEST(WorldGrid, RefilingReusesTheEntitysNodes) {
  TestEntity entity;  // outlives the grid's records
  WorldGrid grid(kLevel, 8, 4, 4);
  BoxVolume volume({{1, 0, 1}, {12, 1, 2}});  // cells x 16..17
  entity.mpVolume = &volume;
  GridRecord* record = grid.Add(&entity);
  const std::set<GridNode*> before = NodesOf(record);
  GridNode* first = record->mpFirstNode;

  // Within the same cells: nothing is touched.
  volume.mBounds = {{2, 0, 3}, {13, 1, 4}};
  grid.Insert(record);
  EXPECT_EQ(record->mpFirstNode, first);

  // One cell over: the same nodes, in the new cells.
  const uint32_t freeNodes = grid.GetFreeNodeCount();
  volume.mBounds = {{11, 0, 1}, {22, 1, 2}};
  grid.Insert(record);
  EXPECT_EQ(NodesOf(record), before);
  EXPECT_EQ(grid.GetFreeNodeCount(), freeNodes);
  EXPECT_EQ(CellsOf(grid, record), (std::set<int32_t>{16 * 32 + 17, 16 * 32 + 18}));

  // Losing the volume empties the chain; regaining it in the same cells
  // files the entity again.
  entity.mpVolume = nullptr;
  grid.Insert(record);
  EXPECT_TRUE(CellsOf(grid, record).empty());
  entity.mpVolume = &volume;
  grid.Insert(record);
  EXPECT_EQ(CellsOf(grid, record).size(), 2u);

  // A range larger than the pool grows it by whole blocks.
  volume.mBounds = kLevel;
  grid.Insert(record);
  EXPECT_EQ(CellsOf(grid, record).size(), 1024u);
}

TEST(WorldGrid, AFullGridRefusesTheAdd) {
  DebugCapture capture;
  TestEntity a, b, c;
  WorldGrid grid(kLevel, 2, 4, 4);
  BoxVolume volume({{1, 0, 1}, {2, 1, 2}});
  a.mpVolume = b.mpVolume = c.mpVolume = &volume;
  GridRecord* ra = grid.Add(&a);
  ASSERT_NE(grid.Add(&b), nullptr);
  EXPECT_EQ(grid.Add(&c), nullptr);
  EXPECT_TRUE(capture.Contains("records in use"));
  grid.Remove(ra);
  grid.Remove(nullptr);
  EXPECT_NE(grid.Add(&c), nullptr);
}

TEST(WorldGrid, EntitiesLeaveTheGridWhenDestroyed) {
  WorldGrid grid(kLevel, 4, 4, 4);
  SetWorldGrid(&grid);
  BoxVolume volume({{1, 0, 1}, {2, 1, 2}});
  {
    TestEntity entity;
    entity.mpVolume = &volume;
    EXPECT_TRUE(entity.UpdateWorldGrid());
    EXPECT_NE(entity.mpGridNode, nullptr);
    EXPECT_EQ(grid.GetFreeRecordCount(), 3u);
  }
  EXPECT_EQ(grid.GetFreeRecordCount(), 4u);
  EXPECT_EQ(grid.GetCell(16, 16), nullptr);
  SetWorldGrid(nullptr);
}

// ---- The broadphase over the grid. ----

TEST(Broadphase, AwakePairsAreTestedOncePerSubstep) {
  sim_scene::World scene;
  auto& a = scene.AddBall({0, 5, 0}, 0.5f);
  auto& b = scene.AddBall({0.8f, 5, 0}, 0.5f);
  CollideObjectsWithWorld();
  EXPECT_EQ(GetBroadphasePairTests(), 1);
  // The pair's contact and its mirror, nothing more.
  EXPECT_EQ(BodyContact::GetTakenCount(), 2);
  EXPECT_EQ(a.mContactCalls, 1);
  EXPECT_EQ(b.mContactCalls, 1);

  // An awake ball on a frozen one: tested from the awake side only.
  b.mBody.Deactivate();
  CollideObjectsWithWorld();
  EXPECT_EQ(GetBroadphasePairTests(), 1);
  a.mBody.Deactivate();
  CollideObjectsWithWorld();
  EXPECT_EQ(GetBroadphasePairTests(), 0);

  // Dead and dying entities take no part; a dying one leaves the lists.
  a.mBody.Activate();
  b.mBody.Activate();
  b.mLife = SimEntity::kLifeRemove;
  CollideObjectsWithWorld();
  EXPECT_EQ(GetBroadphasePairTests(), 0);
  EXPECT_EQ(scene.mClient.mPhysical.size(), 1u);
}

// A frozen body its owner moves (a traffic car on its road) meets frozen
// entities in its way; awake ones find it from their own side.
TEST(Broadphase, AFrozenBodyMovedByItsOwnerMeetsWhatStandsInItsWay) {
  sim_scene::World scene;
  auto& car = scene.AddBall({0, 5, 0}, 0.5f);
  auto& box = scene.AddBall({0.8f, 5, 0}, 0.5f);
  car.mBody.Deactivate();
  box.mBody.Deactivate();
  CollideObjectsWithWorld();
  EXPECT_EQ(GetBroadphasePairTests(), 0);

  car.mbMovedWhileFrozen = true;
  CollideObjectsWithWorld();
  EXPECT_EQ(GetBroadphasePairTests(), 1);
  EXPECT_GT(car.mBody.mContactCount, 0);
  EXPECT_GT(box.mBody.mContactCount, 0);

  // Two moved ones meet once; an awake one is tested from its side alone.
  box.mbMovedWhileFrozen = true;
  CollideObjectsWithWorld();
  EXPECT_EQ(GetBroadphasePairTests(), 1);
  box.mBody.Activate();
  CollideObjectsWithWorld();
  EXPECT_EQ(GetBroadphasePairTests(), 1);
}

TEST(Broadphase, DisabledVolumesStillMeetOthersInTheGrid) {
  sim_scene::World scene;
  // A compound (hull only) resting in the air beside a ball, its collisions off.
  cPhysicsBody hullBody;
  hullBody.ResetToPose({0, 5, 0}, kMatrix33Identity);
  CollisionCompound compound;
  const cPlane planes[6] = {{{1, 0, 0}, -1},  {{-1, 0, 0}, -1}, {{0, 1, 0}, -1},
                            {{0, -1, 0}, -1}, {{0, 0, 1}, -1},  {{0, 0, -1}, -1}};
  compound.mHull.CopyPlanes(planes, 6);
  const cSphere sphere({0, 0, 0}, 1.0f);
  compound.mSpheres.CopySpheres(&sphere, 1);
  compound.mpOwner = compound.mHull.mpOwner = compound.mSpheres.mpOwner = &hullBody;
  compound.SetTransform(hullBody.mPosition, kMatrix33Identity);
  compound.SetCollisionDisabled(1);
  TestEntity boxEntity;
  boxEntity.mpBody = &hullBody;
  boxEntity.mpVolume = &compound;
  scene.mClient.Add(&boxEntity);
  boxEntity.UpdateWorldGrid();

  auto& ball = scene.AddBall({1.3f, 5, 0}, 0.5f);  // pressed into the +x face
  CollideObjectsWithWorld();
  EXPECT_GE(GetBroadphasePairTests(), 1);
  EXPECT_GT(ball.mBody.mContactCount, 0);
  boxEntity.LeaveWorldGrid();
}

TEST(Broadphase, TheTableHasRoutinesOnlyWhereTheKindsMeet) {
  const ShapePairTable& table = GetShapePairTable();
  const std::set<uint32_t> level = {kVolumeVehicle, kVolumeSphereSet, kVolumeCompound, kVolumeTraffic,
                                    kVolumeSmashPart};
  const std::set<uint32_t> colliding = {kVolumeVehicle, kVolumeSphereSet, kVolumeCompound, kVolumeSmashPart};
  for (uint32_t kind = 0; kind < 15; ++kind) {
    EXPECT_EQ(table.Get(ShapePairTable::kLevelRow, kind) != nullptr, level.count(kind) == 1) << kind;
    EXPECT_EQ(table.Get(ShapePairTable::kCollidingRow, kind) != nullptr, colliding.count(kind) == 1) << kind;
  }
  const std::set<uint32_t> none = {0, 2, 3, 6, 7, 11, 13};
  int32_t filled = 0;
  for (int32_t row = 2; row < ShapePairTable::kRows; ++row)
    for (uint32_t kind = 0; kind < 15; ++kind) {
      if (table.Get(row, kind) == nullptr) continue;
      ++filled;
      EXPECT_EQ(none.count(kind), 0u);
      EXPECT_EQ(none.count(static_cast<uint32_t>(row - 2)), 0u);
    }
  EXPECT_EQ(filled, 52);  // the non-empty cells of the pair rows
  EXPECT_EQ(table.Get(2 + kVolumeSphereSet, kVolumeHull), nullptr);
  EXPECT_EQ(table.Get(2 + kVolumeCylinderSet, kVolumeCylinderSet), nullptr);
  EXPECT_EQ(table.Get(17, 4), nullptr);
  EXPECT_EQ(table.Get(0, 15), nullptr);
}

TEST(Broadphase, BallsDropOntoTheSkinAndRest) {
  sim_scene::World scene;
  auto& ball = scene.AddBall({0, 2, 0}, 0.5f);
  for (int frame = 0; frame < 180; ++frame) scene.mSim.Step(1.0f / 60.0f, 0);
  EXPECT_NEAR(ball.mBody.mPosition.y, 0.5f, 0.05f);
  EXPECT_GT(ball.mContactCalls, 0);
  // The grid followed it: its record sits in the cell under x = z = 0.
  EXPECT_NE(ball.mpGridNode, nullptr);
}

// As many awake bodies as the PhysicalDynamic list holds, resting on the
// floor for three seconds: apart (one world contact each, two on the floor's
// seam) and touching their neighbours (pair contacts beyond what the shared
// records hold). The world contacts come from the reserve the pairs cannot
// take, so no ball sinks; with the 400 shared records alone 18 of the balls
// apart and most of the touching ones fell through.
TEST(Broadphase, FourHundredAwakeBallsStayOnTheFloor) {
  for (const float spacing : {2.0f, 0.99f}) {
    SCOPED_TRACE(spacing);
    sim_scene::World scene;
    for (int i = 0; i < 400; ++i) {
      const float x = static_cast<float>(i % 20) * spacing - 19.0f;
      const float z = static_cast<float>(i / 20) * spacing - 21.0f;
      scene.AddBall({x, 0.495f, z}, 0.5f).mBody.mNoMovementDeactivationTime = 9e30f;
    }
    for (int frame = 0; frame < 180; ++frame) scene.mSim.Step(1.0f / 60.0f, 0);
    int sunk = 0;
    for (const auto& ball : scene.mBalls) {
      EXPECT_FALSE(ball->mBody.IsFrozen());
      if (ball->mBody.mPosition.y < 0.45f) ++sunk;
    }
    EXPECT_EQ(sunk, 0);
  }
}

}  // namespace
