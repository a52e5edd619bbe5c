// Path movers and path groups: back and forth in the path's time, angles
// turned the short way, a restored mover and the records it refuses, and
// the routes of a branching graph in the traffic path list.
#include "world/mapentity/PathEntities.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "tests/world/mapentity/MapEntityFakes.h"
#include "world/Path.h"

using mapentity_fakes::MapEntityFixture;

namespace {

// Radians in one degree; the node records hold their angles in radians, so 350 degrees is written
// as 350.0f * kDegrees.
constexpr float kDegrees = 3.14159265358979f / 180.0f;

// Builds mover and path-group records for the tests. A record has no field names, so the order of
// the writer calls is its layout: a call moved or left out shifts every field after it.
class PathEntitiesTest : public MapEntityFixture {
 protected:
  // A mover node at x with a heading of y radians, followed by next.
  static void MoverNode(MapEntityWriter& writer, const char* name, float x, const char* next, float y = 0.0f) {
    writer.Begin(111, name);
    writer.Vector(0, 0, 0);
    writer.Id(next);
    writer.Vector(x, 0, 0);
    writer.Vector(0, y, 0);
  }
  // Four nodes at x = 0, 10, 20, 30: the mover runs from 10 to 20.
  static void Mover(MapEntityWriter& writer, uint32_t direction, float seconds, uint32_t stopAtEnd,
                    uint32_t start = 1) {
    // The mover rests at n1 and has its far end at n2. The outer nodes n0 and n3 belong to the
    // chain but lie beyond the stretch it travels, which is why the tests expect x between 10 and
    // 20 and not between 0 and 30.
    MoverNode(writer, "n0", 0, "n1");
    MoverNode(writer, "n1", 10, "n2");
    MoverNode(writer, "n2", 20, "n3");
    MoverNode(writer, "n3", 30, "");
    writer.Begin(110, "mover");
    // The mover names the first node of the chain, n0, although it starts at n1; the other nodes
    // are found through their next names.
    writer.Id("n0");
    writer.U32(direction);
    writer.U32(start);
    writer.F32(seconds);
    writer.U32(stopAtEnd);
    writer.Text("", 32);
    writer.Pair("", 0);
    // The counter written below has this name, so a message sent by the mover on stopping shows up
    // as a count the test can read.
    writer.Pair("stopped", kMapEntityTrigger);
    writer.U32(1);
    writer.Begin(40, "stopped");
    writer.I32(1000);
  }
  cPathMoverEntity* LoadMover(MapEntityWriter& writer) {
    // EXPECT and not ASSERT, because a gtest ASSERT can only be used in a function returning void.
    // A failed load is reported, but the code runs on.
    EXPECT_TRUE(Load(writer));
    cMapEntity::InitialiseAll();
    return Find<cPathMoverEntity>("mover");
  }
  static float X(cPathMoverEntity* mover) {
    cVector3 position;
    mover->GetPosition(position);
    return position.x;
  }
  static void Run(float seconds) {
    // Steps of a quarter second, with the number of steps rounded to the nearest: Run(0.5f) gives
    // 0.5 * 4 + 0.5 = 2.5, cut to 2 steps. A quarter is exact in binary, so adding up many steps
    // brings no rounding error.
    for (int i = 0; i < static_cast<int>(seconds * 4.0f + 0.5f); ++i) cMapEntity::UpdateAll(0.25f);
  }
  // A path-group node with its next and branch.
  static void GroupNode(MapEntityWriter& writer, const char* name, float x, const char* next, const char* branch = "") {
    // The values between the position and the branch are the same for every node, so nodes differ
    // only in name, place, next and branch. An empty next ends the chain and an empty branch means
    // none.
    writer.Begin(90, name);
    writer.Vector(0, 0, 0);
    writer.Id(next);
    writer.Vector(x, 0, 0);
    writer.U32(0);
    writer.F32(1.0f);
    writer.F32(2.0f);
    writer.U32(5);
    writer.U32(0);
    writer.F32(0.0f);
    writer.Id(branch);
  }
  static void Group(MapEntityWriter& writer, const char* name, const char* first) {
    writer.Begin(80, name);
    // Only the first node is named; the group finds the rest by following each node's next and
    // branch.
    writer.Id(first);
  }
};

TEST_F(PathEntitiesTest, BackAndForthTakesThePathTimeEachWay) {
  MapEntityWriter writer;
  // Direction 2 runs back and forth. The four seconds are for one way, so 10 units take 4 s: x is
  // 15 after 2 s, 20 after 4 s, 10 again after 8 s and 20 after 12 s.
  Mover(writer, 2, 4.0f, 0);
  cPathMoverEntity* mover = LoadMover(writer);
  ASSERT_NE(mover, nullptr);
  EXPECT_NEAR(X(mover), 10.0f, 1e-3f);
  Run(2.0f);
  EXPECT_NEAR(X(mover), 15.0f, 0.5f);
  Run(2.0f);
  EXPECT_NEAR(X(mover), 20.0f, 1e-3f);
  Run(4.0f);
  EXPECT_NEAR(X(mover), 10.0f, 1e-3f);
  Run(4.0f);
  EXPECT_NEAR(X(mover), 20.0f, 1e-3f);
  EXPECT_TRUE(mover->IsUpdating());
}

TEST_F(PathEntitiesTest, OneWayRepeatsOrStopsAtTheEnd) {
  for (const uint32_t stop : {0u, 1u}) {
    SCOPED_TRACE(stop);
    MapEntityWriter writer;
    // Direction 0 runs one way. With 2 s for 10 units it covers 5 units a second, so half a second
    // past the end a repeating mover has come to 12.5 while a stopping one is still at 20.
    Mover(writer, 0, 2.0f, stop);
    cPathMoverEntity* mover = LoadMover(writer);
    Run(2.0f);
    EXPECT_NEAR(X(mover), 20.0f, 1e-3f);
    Run(0.5f);
    // Repeating: back at the start and on again; stopping: at rest there.
    EXPECT_NEAR(X(mover), stop != 0 ? 20.0f : 12.5f, 0.5f);
    EXPECT_EQ(mover->IsUpdating(), stop == 0);
    // Only a real stop sends the message: the repeating mover has also passed the end by now, yet
    // its counter stays at 0.
    EXPECT_EQ(Find<cCounterEntity>("stopped")->GetCount(), stop != 0 ? 1 : 0);
    // The next round loads records of the same names, so this round's entities have to go first.
    cMapEntity::DestroyAll();
  }
}

TEST_F(PathEntitiesTest, AnglesTurnTheShortWay) {
  MapEntityWriter writer;
  MoverNode(writer, "a", 0, "b", 0.0f);
  // From 350 to 10 degrees the plain difference is 340 degrees down, but the short way is 20
  // degrees up through zero.
  MoverNode(writer, "b", 10, "c", 350.0f * kDegrees);
  MoverNode(writer, "c", 20, "d", 10.0f * kDegrees);
  MoverNode(writer, "d", 30, "", 10.0f * kDegrees);
  writer.Begin(110, "mover");
  // The record ends after the first node's name, since this test reads only the path that is built
  // and does not run the mover.
  writer.Id("a");
  ASSERT_TRUE(Load(writer));
  cMapEntity::InitialiseAll();
  const Path* path = Find<cPathMoverEntity>("mover")->GetPath();
  ASSERT_NE(path, nullptr);
  // Attribute 2 of a mover's path node carries the heading. Nodes 1 and 2 are b and c. The size of
  // the turn is compared, so it does not matter by which full circle the stored angles were
  // shifted.
  const float turn = path->GetNode(2).mAttributes[2] - path->GetNode(1).mAttributes[2];
  EXPECT_NEAR(std::fabs(turn), 20.0f * kDegrees, 1e-4f);
}

TEST_F(PathEntitiesTest, RestoredMoverResumesWhereItWas) {
  MapEntityWriter writer;
  Mover(writer, 2, 4.0f, 0);
  cPathMoverEntity* mover = LoadMover(writer);
  Run(5.0f);  // on the way back, a quarter from the far end
  MoverSaveRecord saved;
  mover->SaveState(&saved);
  // Five seconds are 4 s out and 1 s back, so the mover is near x = 17.5 and its saved direction
  // is 1, the way back.
  EXPECT_EQ(saved.mDirection, 1);
  EXPECT_EQ(saved.mbUpdating, 1);
  const float before = X(mover);

  // A restart puts it back at the start; the profile restores it.
  mServices.mbRestarting = true;
  // The restart runs deactivate, reset and initialise in this order on the same entities, so the
  // mover pointer stays good and no new load is needed.
  cMapEntity::DeactivateAll();
  cMapEntity::ResetAll();
  cMapEntity::InitialiseAll();
  mServices.mbRestarting = false;
  EXPECT_NEAR(X(mover), 10.0f, 1e-3f);
  ASSERT_TRUE(mover->RestoreState(saved));
  EXPECT_NEAR(X(mover), before, 1e-3f);
  EXPECT_EQ(mover->GetDirection(), 1);
  Run(1.0f);
  // Going on from about 17.5 in direction 1 lowers x; a restore that lost the direction would
  // raise it.
  EXPECT_LT(X(mover), before);

  // Not moving when saved: stays put.
  saved.mbUpdating = 0;
  // The mover has moved on for a second since the first restore, so this one must also bring it
  // back to the saved place before it holds still there.
  ASSERT_TRUE(mover->RestoreState(saved));
  EXPECT_FALSE(mover->IsUpdating());
  Run(1.0f);
  EXPECT_NEAR(X(mover), before, 1e-3f);
}

TEST_F(PathEntitiesTest, RestoreRefusesBadRecordsAndClampsTheDistance) {
  MapEntityWriter writer;
  // The last argument leaves the start word at 0, and no test step runs, so the positions read
  // below come from RestoreState alone.
  Mover(writer, 0, 4.0f, 0, 0);
  cPathMoverEntity* mover = LoadMover(writer);
  MoverSaveRecord record;
  mover->SaveState(&record);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const float distance : {nan, inf, -inf}) {
    record.mDistance = distance;
    // NaN and the infinities are refused and not clamped, unlike the finite distances out of range
    // further down.
    EXPECT_FALSE(mover->RestoreState(record)) << distance;
  }
  MoverSaveRecord other = record;
  other.mId += 1;
  // The record still holds the last infinity from the loop. A good distance is set so that the
  // changed id is the only reason left to refuse it.
  other.mDistance = 0.5f;
  EXPECT_FALSE(mover->RestoreState(other));
  struct Row {
    float mDistance;
    float mX;
  };
  // The distance is a share of the way from 0 to 1: 0.5 gives x = 15, 1e9 is cut to the end at 20
  // and -5 is raised to the start at 10.
  for (const Row& row : {Row{1e9f, 20.0f}, Row{-5.0f, 10.0f}, Row{0.5f, 15.0f}}) {
    record.mDistance = row.mDistance;
    EXPECT_TRUE(mover->RestoreState(record));
    EXPECT_NEAR(X(mover), row.mX, 0.5f) << row.mDistance;
  }
}

TEST_F(PathEntitiesTest, MoverWithoutTimeOrNodesStaysStill) {
  // NaN fails every comparison, so it needs its own row beside zero and a negative time.
  for (const float seconds : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    MapEntityWriter writer;
    Mover(writer, 0, seconds, 0);
    cPathMoverEntity* mover = LoadMover(writer);
    Run(1.0f);
    EXPECT_NEAR(X(mover), 10.0f, 1e-3f) << seconds;
    cMapEntity::DestroyAll();
  }
  MapEntityWriter writer;
  writer.Begin(110, "mover");
  // No record has this name, so the mover gets no path. Updating, saving and restoring it must
  // still work without one.
  writer.Id("nothing");
  writer.U32(0);
  writer.U32(1);
  writer.F32(1.0f);
  cPathMoverEntity* mover = LoadMover(writer);
  Run(1.0f);
  EXPECT_EQ(mover->GetPath(), nullptr);
  MoverSaveRecord record;
  mover->SaveState(&record);
  EXPECT_TRUE(mover->RestoreState(record));
}

TEST_F(PathEntitiesTest, BranchesGiveOneRouteEach) {
  // Main chain m0..m5; b0..b3 leave from m1 and from m2 (the second graph).
  struct Case {
    const char* mBranch2;
    int32_t mRoutes;
  };
  for (const Case& c : {Case{"", 2}, Case{"c0", 3}}) {
    SCOPED_TRACE(c.mRoutes);
    MapEntityWriter writer;
    GroupNode(writer, "m0", 0, "m1");
    GroupNode(writer, "m1", 10, "m2", "b0");
    GroupNode(writer, "m2", 20, "m3", c.mBranch2);
    GroupNode(writer, "m3", 30, "m4", "nobody");  // names no entity: no branch
    GroupNode(writer, "m4", 40, "m5");
    GroupNode(writer, "m5", 50, "");
    for (const char* prefix : {"b", "c"}) {
      const std::string p(prefix);
      GroupNode(writer, (p + "0").c_str(), 100, (p + "1").c_str());
      GroupNode(writer, (p + "1").c_str(), 110, (p + "2").c_str());
      GroupNode(writer, (p + "2").c_str(), 120, (p + "3").c_str());
      GroupNode(writer, (p + "3").c_str(), 130, "");
    }
    Group(writer, "group", "m0");
    ASSERT_TRUE(Load(writer));
    cMapEntity::InitialiseAll();
    cPathGroupEntity* group = TrafficPathList::Find(HashName("group"));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetPathCount(), c.mRoutes);
    // Route 0 ignores every branch; route 1 takes the first.
    EXPECT_EQ(group->GetPath(0)->GetNodeCount(), 6);
    // Route 1 is m0, m1, b0, b1, b2, b3: two nodes of the main chain and the whole branch, so b0
    // at x = 100 is node 2.
    EXPECT_EQ(group->GetPath(1)->GetNodeCount(), 6);
    EXPECT_FLOAT_EQ(group->GetPath(1)->GetNode(2).mPosition.x, 100.0f);
    if (c.mRoutes == 3) {
      // Route 2 passes the branch at m1 and leaves at m2: m0, m1, m2 and c0 to c3 make 7 nodes,
      // with c0 as node 3.
      EXPECT_EQ(group->GetPath(2)->GetNodeCount(), 7);
      EXPECT_FLOAT_EQ(group->GetPath(2)->GetNode(3).mPosition.x, 100.0f);
    }
    // An index equal to the count is already out of range and gives null.
    EXPECT_EQ(group->GetPath(c.mRoutes), nullptr);
    // Attribute 2 is stored as 0 or 1, attribute 4 of 0 as 999.
    EXPECT_FLOAT_EQ(group->GetPath(0)->GetNode(1).mAttributes[2], 1.0f);
    EXPECT_FLOAT_EQ(group->GetPath(0)->GetNode(1).mAttributes[4], 999.0f);
    EXPECT_TRUE(group->GetPath(0)->IsUsable());
    cMapEntity::DestroyAll();
    // Groups leave the static list when they are destroyed, or it would keep entries into the next
    // round.
    EXPECT_EQ(TrafficPathList::Count(), 0);
  }
}

TEST_F(PathEntitiesTest, TrafficListIsNewestFirstAndLoopsClose) {
  MapEntityWriter writer;
  GroupNode(writer, "r0", 0, "r1");
  GroupNode(writer, "r1", 10, "r2");
  GroupNode(writer, "r2", 20, "r3");
  GroupNode(writer, "r3", 30, "r0");
  Group(writer, "ring", "r0");
  // This group enters the same ring at r2, so two groups share their nodes and still count as two
  // entries.
  Group(writer, "ring2", "r2");
  ASSERT_TRUE(Load(writer));
  cMapEntity::InitialiseAll();
  ASSERT_EQ(TrafficPathList::Count(), 2);
  // Initialised in the live list's order, each pushed in front.
  EXPECT_EQ(TrafficPathList::GetAt(0)->GetId(), HashName("ring"));
  EXPECT_EQ(TrafficPathList::GetAt(1)->GetId(), HashName("ring2"));
  EXPECT_EQ(TrafficPathList::GetAt(2), nullptr);
  EXPECT_EQ(TrafficPathList::Find(HashName("none")), nullptr);
  const Path* ring = TrafficPathList::Find(HashName("ring"))->GetPath(0);
  ASSERT_NE(ring, nullptr);
  // The chain r0, r1, r2, r3 leads back to r0, which closes the path; following it must stop there
  // instead of going round for ever.
  EXPECT_TRUE(ring->IsLooping());
  EXPECT_TRUE(ring->IsUsable());
  // A restart keeps the list to one entry per group.
  mServices.mbRestarting = true;
  cMapEntity::DeactivateAll();
  cMapEntity::ResetAll();
  cMapEntity::InitialiseAll();
  mServices.mbRestarting = false;
  // Initialise ran a second time for both groups, and a second push for each would give 4.
  EXPECT_EQ(TrafficPathList::Count(), 2);
}

}  // namespace
