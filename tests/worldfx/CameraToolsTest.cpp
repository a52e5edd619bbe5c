// The cameras' tools: critically damped smoothing, the world probe's segment
// test and triangle walk (level skin and a moving box), the sphere keep-out
// and the trail.
#include <gtest/gtest.h>

#include "CameraFakes.h"
#include "physics/body/cPhysicsBody.h"
#include "world/ObjectList.h"
#include "world/PhysicalEntity.h"
#include "worldfx/cameras/CameraTools.h"

namespace worldfxtest {
namespace {

// A wall across z = 5 facing the origin, 10 wide and 10 high.
void AddWall(TestSkin& skin, float z = 5.0f) { skin.AddQuad({5, -5, z}, {-5, -5, z}, {-5, 5, z}, {5, 5, z}); }

TEST(CameraSmoothTest, TimesAtAndBelowZeroJumpOthersEase) {
  struct Case {
    float t, smoothTime;
    cVector3 value, velocity;  // after one step from (0,0,0) towards (4,0,0)
  };
  const Case cases[] = {
      {0.5f, 0.0f, {4, 0, 0}, {8, 0, 0}},   // jump, velocity = (target - value) / t
      {0.0f, 0.0f, {4, 0, 0}, {0, 0, 0}},   // no time: jump, no velocity
      {0.0f, -1.0f, {4, 0, 0}, {0, 0, 0}},  // negative time as zero
  };
  for (const Case& c : cases) {
    cVector3 value(0, 0, 0), velocity(1, 1, 1);
    SmoothCD(value, velocity, c.t, cVector3(4, 0, 0), c.smoothTime);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(velocity, c.velocity);
  }
  // Eased: one step of the spring by its formula, then it settles.
  cVector3 value(0, 0, 0), velocity(0, 0, 0);
  SmoothCD(value, velocity, 0.1f, cVector3(4, 0, 0), 0.5f);
  const float x = 4.0f * 0.1f;
  const float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  EXPECT_NEAR(value.x, 4.0f + (-4.0f + (-4.0f * 4.0f) * 0.1f) * k, 1e-5f);
  for (int i = 0; i < 100; ++i) SmoothCD(value, velocity, 0.1f, cVector3(4, 0, 0), 0.5f);
  EXPECT_NEAR(value.x, 4.0f, 1e-3f);

  // Matrices element by element; scalars alike.
  cMatrix33 m = kMatrix33Identity, rate({0, 0, 0}, {0, 0, 0}, {0, 0, 0});
  const cMatrix33 target({2, 0, 0}, {0, 2, 0}, {0, 0, 2});
  SmoothCD(m, rate, 0.5f, target, 0.0f);
  EXPECT_EQ(m, target);
  EXPECT_EQ(rate.row[1], cVector3(0, 2, 0));
  float f = 0.0f, fRate = 0.0f;
  SmoothCD(f, fRate, 0.25f, 1.0f, 0.0f);
  EXPECT_EQ(f, 1.0f);
  EXPECT_EQ(fRate, 4.0f);
}

class CameraProbeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ObjectList::InitDefaults()); }
  void TearDown() override { ObjectList::Shutdown(); }
  TestSkin skin;
};

TEST_F(CameraProbeTest, SegmentsHitTheWallOrMissWith9e30) {
  AddWall(skin);
  skin.Install();
  const CollisionTriangle* hit = nullptr;
  EXPECT_NEAR(CameraProbe::RayCast({0, 0, 0}, {0, 0, 10}, &hit), 0.5f, 1e-4f);
  ASSERT_NE(hit, nullptr);
  EXPECT_NEAR(std::fabs(hit->mFace.normal.z), 1.0f, 1e-4f);
  // Short of the wall, beside it, and with no level at all.
  EXPECT_EQ(CameraProbe::RayCast({0, 0, 0}, {0, 0, 4}, &hit), 9e30f);
  EXPECT_EQ(hit, nullptr);
  EXPECT_EQ(CameraProbe::RayCast({20, 0, 0}, {0, 0, 10}, nullptr), 9e30f);
  SetLevelCollision(nullptr);
  EXPECT_EQ(CameraProbe::RayCast({0, 0, 0}, {0, 0, 10}, nullptr), 9e30f);
}

TEST_F(CameraProbeTest, TheWalkMeetsTheSkinNearTheBoxThenEnds) {
  AddWall(skin);
  skin.Install();
  CameraProbe::BeginBoxQuery(cBBox({-1, -1, 4}, {1, 1, 6}));
  int count = 0;
  while (CameraProbe::NextTriangle() != nullptr) ++count;
  EXPECT_EQ(count, 2);
  EXPECT_EQ(CameraProbe::NextTriangle(), nullptr);
  CameraProbe::BeginBoxQuery(cBBox({-1, -1, 20}, {1, 1, 22}));
  EXPECT_EQ(CameraProbe::NextTriangle(), nullptr);
}

// A moving box of one face in its own frame, placed by its body: the probe
// sees it in world space, and a walk's triangle is overwritten by the next.
TEST_F(CameraProbeTest, AMovingObjectsTrianglesComeInWorldSpace) {
  std::vector<CollisionTriangle> faces(2);
  // Its face at local z = -1, facing -z, spanning x, y in -1..1.
  faces[0].Set({1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, 0);
  faces[1].Set({1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, 0);
  CollisionTriMesh mesh;
  ASSERT_EQ(mesh.Create(faces.data(), 2, CollisionTriMesh::kModelLeafSize), 1u);
  cPhysicsBody body;
  body.ResetToPose({0, 0, 10}, kMatrix33Identity);
  PhysicalEntity box(kEntityKindModelEntity, &body, true);
  box.SetCollisionVolume(&mesh);
  // The mesh's bounds as the body carries it.
  mesh.mBounds = cBBox({-1, -1, 9}, {1, 1, 11});
  ObjectList::AddToCollidingList(&box);

  // The face lies at world z = 9.
  EXPECT_NEAR(CameraProbe::RayCast({0, 0, 0}, {0, 0, 10}, nullptr), 0.9f, 1e-4f);
  CameraProbe::BeginBoxQuery(cBBox({-2, -2, 8}, {2, 2, 12}));
  const CollisionTriangle* first = CameraProbe::NextTriangle();
  ASSERT_NE(first, nullptr);
  EXPECT_NEAR(first->mFace.Dot4({0, 0, 9}), 0.0f, 1e-4f);
  const CollisionTriangle firstCopy = *first;
  const CollisionTriangle* second = CameraProbe::NextTriangle();
  ASSERT_EQ(second, first);  // the one temporary record, overwritten
  EXPECT_NEAR(second->mFace.Dot4({0, 0, 9}), 0.0f, 1e-4f);
  EXPECT_NE(std::memcmp(&firstCopy.mEdges, &second->mEdges, sizeof(firstCopy.mEdges)), 0);
  EXPECT_EQ(CameraProbe::NextTriangle(), nullptr);
  ObjectList::RemoveFromCollidingList(&box);
  box.SetCollisionVolume(nullptr);
  box.SetBody(nullptr);
}

TEST_F(CameraProbeTest, ResolveCollisionPullsInPushesOutAndKeepsOffTheRider) {
  AddWall(skin);
  skin.Install();
  cVector3 out;
  // Closer than 0.001: nothing.
  EXPECT_FALSE(ResolveCollision({0, 0, 0}, {0, 0, 0.0005f}, 0.5f, nullptr, &out));
  EXPECT_EQ(out, cVector3(0, 0, 0.0005f));
  // Behind the wall at a slant: pulled in one radius short of it and slid
  // along it; the pull-in alone answers false although it moved the camera.
  EXPECT_FALSE(ResolveCollision({0, 0, 0}, {1, 0, 8}, 0.5f, nullptr, &out));
  EXPECT_LT(out.z, 4.5f);
  EXPECT_GT(out.z, 4.4f);
  EXPECT_GT(out.x, 0.7f);
  // Head on, the slide runs into the wall and the push-out answers.
  EXPECT_TRUE(ResolveCollision({0, 0, 0}, {0, 0, 8}, 0.5f, nullptr, &out));
  EXPECT_NEAR(out.z, 4.5f, 1e-3f);
  // Inside the radius of the wall without crossing it: pushed out, true.
  EXPECT_TRUE(ResolveCollision({0, 0, 0}, {0, 0, 4.8f}, 0.5f, nullptr, &out));
  EXPECT_NEAR(out.z, 4.5f, 1e-3f);
  // The rider's sphere: kept (radius + 0.25) away, unless the vehicle crashed.
  FakeVehiclePlayer rider;
  rider.hasRiderSphere = true;
  rider.riderSphere = {0, 0, 2};
  EXPECT_TRUE(ResolveCollision({0, 0, 0}, {0, 0, 2.3f}, 0.5f, &rider, &out));
  EXPECT_NEAR(out.z, 2.75f, 1e-4f);
  rider.view.mbCrashed = 1;
  EXPECT_FALSE(ResolveCollision({0, 0, 0}, {0, 0, 2.3f}, 0.5f, &rider, &out));
  EXPECT_NEAR(out.z, 2.3f, 1e-5f);
}

TEST_F(CameraProbeTest, TheTrailRecordsSpacedPointsAndFindsTheNewestVisible) {
  CameraTrail trail;
  trail.Fill({0, 0, 0});
  // Standing still (the raised point within 0.5 of the newest): nothing.
  trail.Record({0, -2, 0});
  trail.Record({0, -2, 0.4f});
  EXPECT_EQ(trail.mWriteIndex, 0);
  trail.Record({0, 0, 0});
  EXPECT_EQ(trail.mWriteIndex, 1);
  EXPECT_EQ(trail.mPositions[0], cVector3(0, 2, 0));

  // Slot i at x = i; a wall at z = 5 hides slots whose x is in the table.
  struct Case {
    int32_t writeIndex;
    float wallFromX;  // slots with x >= this are hidden (9e9: none)
    int32_t expected;
  };
  const Case cases[] = {
      {0, 9e9f, 18},                               // starts two before the write index, wrapping
      {1, 9e9f, 19},  {5, 9e9f, 3}, {5, 0.0f, 5},  // all hidden: the oldest, at the write index
      {0, 18.5f, 18},                              // 19 hidden would not matter: 18 is tried first
      {0, 17.4f, 17},                              // 18 hidden, 17 visible
  };
  for (const Case& c : cases) {
    for (int32_t i = 0; i < CameraTrail::kSlots; ++i) {
      trail.mPositions[i] = {float(i), 0, 10};
      trail.mAges[i] = 0.0f;
    }
    trail.mWriteIndex = c.writeIndex;
    TestSkin walls;
    if (c.wallFromX < 1e9f) {
      walls.AddQuad({100, -5, 5}, {c.wallFromX, -5, 5}, {c.wallFromX, 5, 5}, {100, 5, 5});
      walls.Install();
    }
    // The eye in front of the expected slot: the line to slot i crosses
    // the wall's plane at x = (eye + i) / 2.
    cVector3 found;
    cVector3 eye(float(c.expected), 0, 0);
    trail.mpProbeOrigin = &eye;
    const bool old = trail.FindVisible(&found, 0.25f);
    EXPECT_EQ(found.x, float(c.expected)) << "write index " << c.writeIndex << " wall from " << c.wallFromX;
    EXPECT_FALSE(old);
    EXPECT_EQ(trail.mAges[c.expected], 0.25f);
    SetLevelCollision(nullptr);
  }
  // A point handed out for more than a second in total is too old.
  cVector3 eye(18, 0, 0);
  trail.mpProbeOrigin = &eye;
  trail.mWriteIndex = 0;
  cVector3 found;
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(trail.FindVisible(&found, 0.25f));
  EXPECT_TRUE(trail.FindVisible(&found, 0.25f));
}

}  // namespace
}  // namespace worldfxtest
