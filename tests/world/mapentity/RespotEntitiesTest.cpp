// Respot points, respot areas, the finish volume and the teleport.
#include <gtest/gtest.h>

#include <cmath>

#include "physics/collision/CollisionTriMesh.h"
#include "physics/collision/CollisionTriangle.h"
#include "physics/collision/LevelCollision.h"
#include "tests/world/mapentity/MapEntityFakes.h"
#include "world/mapentity/RespotEntities.h"

using mapentity_fakes::MapEntityFixture;

namespace {

constexpr float kPi = 3.14159265f;

// A floor at y = 0 so that placed points stay where they are.
class RespotTest : public MapEntityFixture {
 protected:
  void SetUp() override {
    MapEntityFixture::SetUp();
    const cVector3 a(-100, 0, -100), b(-100, 0, 100), c(100, 0, 100), d(100, 0, -100);
    mTriangles[0].Set(a, b, c, 0);
    mTriangles[1].Set(a, c, d, 0);
    ASSERT_NE(mSkin.Create(mTriangles, 2, CollisionTriMesh::kModelLeafSize), 0u);
    mLevel.mpSkin = &mSkin;
    SetLevelCollision(&mLevel);
  }
  void TearDown() override {
    SetLevelCollision(nullptr);
    MapEntityFixture::TearDown();
  }
  // A respot point: heading (the record's second angle), spread, disabled.
  static void Point(MapEntityWriter& writer, const char* name, const cVector3& at, float heading = kPi,
                    uint32_t spread = 0, uint32_t disabled = 0) {
    writer.Begin(48, name);
    writer.U32(1);
    writer.Vector(at.x, at.y, at.z);
    writer.Vector(0.0f, heading, 0.0f);
    writer.U32(spread);
    writer.U32(disabled);
  }

  CollisionTriangle mTriangles[2];
  CollisionTriMesh mSkin;
  LevelCollision mLevel;
};

void ExpectNear(const cVector3& a, const cVector3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(RespotTest, NearestTakesTheLaterOfEqualPointsAndSkipsDisabledOnes) {
  MapEntityWriter writer;
  Point(writer, "west", {-10, 0, 0});
  Point(writer, "east", {10, 0, 0});
  Point(writer, "near", {1, 0, 0}, kPi, 0, 1);
  ASSERT_TRUE(Load(writer));
  EXPECT_EQ(cRespotPointEntity::FindNearest({0, 0, 0}), Find<cRespotPointEntity>("east"));
  // The disabled point is never picked, but it still gives its place.
  cVector3 position;
  cMatrix33 orientation;
  Find<cRespotPointEntity>("near")->GetRespotTransform(position, orientation);
  ExpectNear(position, {1, 0, 0});
  // Enabling works only while the point is listed.
  cMapEntity::SendMessageByName("near", kMapEntityActivate);
  EXPECT_EQ(cRespotPointEntity::FindNearest({0, 0, 0}), Find<cRespotPointEntity>("near"));
  Find<cRespotPointEntity>("near")->Unlist();
  cMapEntity::SendMessageByName("near", kMapEntityDeactivate);
  EXPECT_TRUE(Find<cRespotPointEntity>("near")->IsEnabled());
  EXPECT_EQ(cRespotPointEntity::FindNearest({0, 0, 0}), Find<cRespotPointEntity>("east"));
}

TEST_F(RespotTest, SpreadPatternTwoFallsToTheEighthCandidate) {
  MapEntityWriter writer;
  Point(writer, "grid", {0, 0, 0}, kPi, 2);
  ASSERT_TRUE(Load(writer));
  // Candidates 1 to 7 of pattern 2 (side, forward) × 3 are blocked: one
  // vehicle between 1 and 2, one between 3 and 4, one between 5 and 6, one
  // on 7.
  mServices.AddPlayer(0, {0, 0, 1.5f});
  mServices.AddPlayer(1, {0, 0, -1.5f});
  mServices.AddPlayer(2, {0, 0, 4.5f});
  mServices.AddPlayer(3, {-1.5f, 0, -4.5f});
  cVector3 position;
  cMatrix33 orientation;
  Find<cRespotPointEntity>("grid")->GetRespotTransform(position, orientation);
  ExpectNear(position, {1.5f, 0.0f, -4.5f});
}

// The offset lies in the point's frame: side along its first axis, forward
// along its third. A point turned a quarter round shows it; the matrix times
// the offset would put the candidate behind and to the other side.
TEST_F(RespotTest, SpreadFollowsATurnedPoint) {
  MapEntityWriter writer;
  Point(writer, "turned", {10, 0, 10}, kPi / 2.0f, 1);
  ASSERT_TRUE(Load(writer));
  cVector3 position;
  cMatrix33 orientation;
  Find<cRespotPointEntity>("turned")->GetRespotTransform(position, orientation);
  // Pattern 1's first candidate: side -0.5, forward 1.5, times 3.
  const cVector3 expected = cVector3(10, 0, 10) + orientation.row[0] * -1.5f + orientation.row[2] * 4.5f;
  ExpectNear(position, expected);
  const cVector3 backwards = cVector3(10, 0, 10) + orientation.Transform({-1.5f, 0.0f, 4.5f});
  EXPECT_GT(std::fabs(position.x - backwards.x) + std::fabs(position.z - backwards.z), 1.0f);
  EXPECT_NEAR(std::fabs(orientation.row[2].x), 1.0f, 1e-5f);
}

TEST_F(RespotTest, AnAreaForgetsItsPointOnLeavingALatchKeepsIt) {
  struct Case {
    uint32_t mKind;
    int mClears;
  };
  for (const Case& c : {Case{101, 1}, Case{46, 0}}) {
    mServices.mCalls.clear();
    MapEntityWriter writer;
    Point(writer, "target", {50, 0, 50});
    writer.Begin(c.mKind, "area");
    writer.U32(0);  // a cube of half size 5 at the origin
    writer.F32(5.0f);
    writer.Zeros(8);
    writer.Id("target");
    writer.Vector(0, 0, 0);
    ASSERT_TRUE(Load(writer));
    cMapEntity::InitialiseAll();
    // The area's point leaves the nearest-point search.
    EXPECT_EQ(cRespotPointEntity::FindNearest({50, 0, 50}), nullptr);
    if (!mServices.HasPlayer(0)) mServices.AddPlayer(0, {0, 0, 0});
    mServices.Place(0, {0, 0, 0});
    cMapEntity::UpdateAll(0.1f);
    cMapEntity::UpdateAll(0.1f);
    mServices.Place(0, {30, 0, 0});
    cMapEntity::UpdateAll(0.1f);
    EXPECT_EQ(mServices.Count("SetRespotEntity 0 " + std::to_string(HashName("target"))), 1) << c.mKind;
    EXPECT_EQ(mServices.Count("ClearRespotEntity"), c.mClears) << c.mKind;
    cMapEntity::DestroyAll();
  }
}

TEST_F(RespotTest, AFinishVolumeActsOnEveryStepInside) {
  mServices.AddPlayer(0, {0, 0, 0});
  MapEntityWriter writer;
  writer.Begin(45, "finish");
  writer.Vector(2, 2, 2);
  writer.Vector(0, 0, 0);
  writer.Vector(0, 0, 0);
  writer.Pair("", 0);
  writer.U32(1);  // crash
  writer.Id("spot");
  ASSERT_TRUE(Load(writer));
  for (int i = 0; i < 3; ++i) cMapEntity::UpdateAll(0.1f);
  EXPECT_EQ(mServices.Count("TriggerCrash 0 0"), 3);
  EXPECT_EQ(mServices.Count("SetRespotEntity 0 " + std::to_string(HashName("spot")) + " once"), 3);
  // An inactive vehicle is left alone.
  mServices.mPlayers[0].mbActive = false;
  cMapEntity::UpdateAll(0.1f);
  EXPECT_EQ(mServices.Count("TriggerCrash"), 3);
}

TEST_F(RespotTest, ATeleportNeedsExactlyOneHumanPlayer) {
  MapEntityWriter writer;
  writer.Begin(116, "jump");
  writer.Vector(5, 0, 5);
  ASSERT_TRUE(Load(writer));
  mServices.AddPlayer(0, {0, 0, 0});
  mServices.AddPlayer(1, {0, 0, 0});
  cMapEntity::SendMessageByName("jump", kMapEntityTrigger);
  EXPECT_EQ(mServices.Count("TeleportPlayer"), 0);
  mServices.mHumans = 1;
  cMapEntity::SendMessageByName("jump", kMapEntityActivate);
  cMapEntity::SendMessageByName("jump", kMapEntityTrigger);
  EXPECT_EQ(mServices.Count("TeleportPlayer"), 1);
}

}  // namespace
