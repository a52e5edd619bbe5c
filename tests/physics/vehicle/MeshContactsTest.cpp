// The mesh and vehicle contact generators on the synthetic skin: weights,
// friction, the plausibility test, the vehicle's ground scan, the hull
// generator's choice of face, moving meshes, and the level sphere probe.
#include <gtest/gtest.h>

#include <cmath>

#include "physics/collision/CollisionHull.h"
#include "physics/collision/MeshContacts.h"
#include "physics/collision/ProbeLevelSphere.h"
#include "physics/vehicle/VehicleCollisionVolume.h"
#include "physics/vehicle/VehicleMeshContacts.h"
#include "physics/vehicle/cFourWheelWheel.h"
#include "physics/vehicle/cPhysicalObject.h"
#include "tests/physics/SimWorldScene.h"

namespace {

using sim_scene::BallEntity;

// A handling model with two wheels that counts its safe-ground holds.
class TestModel : public cPhysicalObject {
 public:
  const cVector3& GetLocalVelocity() const override { return mLocal; }
  cWheel* GetWheel(int32_t i) override { return i >= 0 && i < 2 ? &mWheels[i] : nullptr; }
  const cWheel* GetWheel(int32_t i) const override { return i >= 0 && i < 2 ? &mWheels[i] : nullptr; }
  int32_t GetNumWheels() const override { return 2; }
  void SuspendSafeGround() override { ++mSuspends; }
  cVector3 mLocal{0, 0, 0};
  cFourWheelWheel mWheels[2];
  int32_t mSuspends = 0;
};

// Wheels 0.4 in radius at z = ±1, a body sphere of 0.6 at the centre,
// resting so that the wheels touch the floor by depth.
struct TestVehicle {
  explicit TestVehicle(const cVector3& position, float depth = 0.01f) {
    model.ResetToPose(position, kMatrix33Identity);
    volume.SetOwner(&entity);
    volume.mWheelSpheres.Allocate(2);
    for (int i = 0; i < 2; ++i) {
      model.mWheels[i].mAttachPoint = {0.0f, 0.0f, i == 0 ? 1.0f : -1.0f};
      model.mWheels[i].mSuspensionPosition = -(position.y - 0.4f + depth);
      volume.mWheelSpheres.mpLocal[i].radius = 0.4f;
    }
    const cSphere body({0, 0.5f, 0}, 0.6f);
    volume.mCompound.mSpheres.CopySpheres(&body, 1);
    volume.SetTransform(position, kMatrix33Identity);
  }
  TestModel model;
  sim_scene::VehicleEntity entity{&model};
  VehicleCollisionVolume volume;
};

class MeshContacts : public ::testing::Test {
 protected:
  void SetUp() override { BodyContact::ResetPool(), VehicleContact::ResetPool(); }
  sim_scene::World scene;
};

TEST_F(MeshContacts, SphereOnFlatGroundMakesOneFullWeightContact) {
  // Off the floor quads' diagonals, so that one triangle is touched.
  BallEntity ball({5, 0.49f, -5}, 0.5f);
  ball.mBody.mFriction = 0.8f;
  EXPECT_EQ(CollideSpheresWithMesh(scene.mSkin, ball.mSpheres), 1);
  const BodyContact& c = *ball.mBody.mpFirstContact;
  EXPECT_EQ(c.mLeverArmScale, 1.0f);
  EXPECT_NEAR(c.mDepth, 0.01f, 1e-5f);
  EXPECT_NEAR(c.mNormal.y, 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(c.mFriction, 0.8f);  // grippy floor 1.0 × body 0.8
  EXPECT_NEAR(c.mOffset.y, -0.5f, 1e-5f);
  EXPECT_EQ(c.mpOtherBody, nullptr);
}

TEST_F(MeshContacts, CandidatesPassThePlausibilityTest) {
  struct Case {
    float depth, previousDepth;
    bool valid;
  };
  const cPlane up({0, 1, 0}, 0);
  for (const Case& c :
       {Case{0.0f, 0.0f, true}, Case{4.999f, 0.0f, true}, Case{5.0f, 0.0f, false}, Case{-0.001f, 0.0f, false},
        Case{0.1f, -5.0f, true}, Case{0.1f, 5.0f, false}, Case{0.1f, std::nanf(""), false}})
    EXPECT_EQ(ContactIsValid(up, c.depth, c.previousDepth), c.valid) << c.depth << " " << c.previousDepth;
  EXPECT_FALSE(ContactIsValid(cPlane({0, 0.7f, 0}, 0), 0.1f, 0.1f));    // |n|² = 0.49
  EXPECT_FALSE(ContactIsValid(cPlane({0, 1, 0}, -10000), 0.1f, 0.1f));  // too far away

  // A sphere sunk 6 deep into the floor is implausible: no record.
  BallEntity deep({0, -0.5f, 0}, 5.5f);
  EXPECT_EQ(CollideSpheresWithMesh(scene.mSkin, deep.mSpheres), 0);
  EXPECT_EQ(BodyContact::GetTakenCount(), 0);
}

TEST_F(MeshContacts, AFullPoolDropsContactsSilently) {
  BodyContact::InitPool(1);
  BallEntity a({5, 0.49f, -5}, 0.5f), b({8, 0.49f, -5}, 0.5f);
  EXPECT_EQ(CollideSpheresWithMesh(scene.mSkin, a.mSpheres), 1);
  EXPECT_EQ(CollideSpheresWithMesh(scene.mSkin, b.mSpheres), 0);
  BodyContact::InitPool(BodyContact::kPoolSize);
}

TEST_F(MeshContacts, VehicleOnFlatGround) {
  // Behind the floor triangles' box centres (the origin), off their diagonal.
  const cVector3 at{5.0f, 1.0f, -5.0f};
  TestVehicle vehicle(at);
  // The body sphere reaches 1.0 + 0.5 − 0.6 = 0.9: off the ground; push it in.
  const cSphere low({0, -0.59f, 0}, 0.6f);
  vehicle.volume.mCompound.mSpheres.CopySpheres(&low, 1);
  vehicle.volume.SetTransform(at, kMatrix33Identity);
  const int32_t made = CollideVehicleWithMesh(vehicle.volume, scene.mSkin);
  EXPECT_EQ(made, 3);
  EXPECT_EQ(vehicle.model.mSuspends, 0);  // flat ground around, nothing steep
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(vehicle.model.mWheels[i].mContactCount, 1) << i;
    const VehicleContact& vc = *vehicle.model.mWheels[i].mpFirstContact;
    EXPECT_EQ(vc.mSphereIndex, i);
    EXPECT_EQ(vc.mContact.mLeverArmScale, 1.0f);
    EXPECT_FLOAT_EQ(vc.mContact.mFriction, 1.0f);
    EXPECT_NEAR(vc.mContact.mDepth, 0.01f, 1e-4f);
    EXPECT_NEAR(vc.mSurfaceDirection.Length(), 1.0f, 1e-5f);
  }
  // The body sphere's ground contact: a little weight and a tenth of the friction.
  ASSERT_EQ(vehicle.model.mContactCount, 1);
  EXPECT_FLOAT_EQ(vehicle.model.mpFirstContact->mLeverArmScale, 0.4f);
  EXPECT_NEAR(vehicle.model.mpFirstContact->mFriction, 0.1f * vehicle.model.mFriction, 1e-6f);
}

TEST_F(MeshContacts, VehicleGroundScanSuspendsSafeGround) {
  // Far above everything: no triangle in the grown box.
  TestVehicle high({0, 20.0f, 0}, -5.0f);
  CollideVehicleWithMesh(high.volume, scene.mSkin);
  CollideVehicleWithMesh(high.volume, scene.mSkin);
  EXPECT_EQ(high.model.mSuspends, 2);
  // Next to the wall (steep within 1.5).
  TestVehicle nearWall({29.0f, 1.0f, 0});
  CollideVehicleWithMesh(nearWall.volume, scene.mSkin);
  EXPECT_EQ(nearWall.model.mSuspends, 1);
}

TEST_F(MeshContacts, WheelAgainstAWallUsesTheTrianglesEdgeAndCentre) {
  // Wheels at y = 2, z = 9 and 11: clear of the floor and of the wall quad's diagonal.
  const cVector3 at{29.65f, 2.0f, 10.0f};
  TestVehicle vehicle(at, -5.0f);
  vehicle.model.mWheels[0].mSuspensionPosition = 0.0f;
  vehicle.model.mWheels[1].mSuspensionPosition = 0.0f;
  vehicle.volume.SetTransform(at, kMatrix33Identity);
  EXPECT_GT(CollideVehicleWithMesh(vehicle.volume, scene.mSkin), 0);
  const VehicleContact* vc = vehicle.model.mWheels[0].mpFirstContact;
  ASSERT_NE(vc, nullptr);
  EXPECT_NEAR(vc->mContact.mNormal.x, -1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(vc->mContact.mFriction, 0.5f);  // the wall material
  // One of the wall's two triangles: its corners' mean and its chosen edge.
  int32_t matches = 0;
  for (int32_t t = 0; t < scene.mSkin.mTriangleCount; ++t) {
    const CollisionTriangle& wall = scene.mSkin.mpTriangles[t];
    if (std::fabs(wall.mFace.normal.x) < 0.9f) continue;
    cVector3 v[3];
    for (int i = 0; i < 3; ++i) wall.GetVertex(i, v[i]);
    const cVector3 centre = (v[0] + v[1] + v[2]) * (1.0f / 3.0f);
    if ((vc->mSurfacePoint - centre).Length() < 1e-4f &&
        (vc->mSurfaceDirection - TriangleEdgeDirection(wall)).Length() < 1e-6f)
      ++matches;
  }
  EXPECT_EQ(matches, 1);
}

TEST(TriangleEdge, PicksTheMiddleOrTheOtherEdge) {
  struct Case {
    cVector3 a, b, c, expected;
  };
  // Corners (counter-clockwise from +y); vertex i is corner i + 1.
  const Case cases[] = {
      // Vertices V0 = (4,0,0), V1 = (0,0,3), V2 = (0,0,0): a = 25, b = 9, c = 16 → V2 − V1.
      {{0, 0, 0}, {4, 0, 0}, {0, 0, 3}, {0, 0, -1}},
      // A right triangle whose longest side is not V0V1: V0 − V2.
      {{0, 0, 0}, {0, 0, 3}, {4, 0, 0}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    CollisionTriangle t;
    ASSERT_EQ(t.Set(c.a, c.b, c.c, 0), 1u);
    const cVector3 d = TriangleEdgeDirection(t);
    EXPECT_NEAR((d - c.expected).Length(), 0.0f, 1e-5f) << d.x << " " << d.y << " " << d.z;
  }
}

TEST_F(MeshContacts, WheelSpherePickstheHullFaceItCrossedLast) {
  // A static-ish box (a body of its own) from −1 to 1; the wheel comes down
  // fast from above over the top face, ending nearer the side face.
  cPhysicsBody boxBody;
  boxBody.ResetToPose({0, 0, 0}, kMatrix33Identity);
  CollisionHull hull;
  const cPlane planes[6] = {{{1, 0, 0}, -1},  {{-1, 0, 0}, -1}, {{0, 1, 0}, -1},
                            {{0, -1, 0}, -1}, {{0, 0, 1}, -1},  {{0, 0, -1}, -1}};
  hull.CopyPlanes(planes, 6);
  hull.mpOwner = &boxBody;
  hull.SetTransform({0, 0, 0}, kMatrix33Identity);

  TestVehicle vehicle({0.8f, 1.8f, 0}, -5.0f);
  CollisionSphereSet& wheels = vehicle.volume.mWheelSpheres;
  // From above the top face to a point nearer the side face (+y at −0.3,
  // +x at −0.2): the top face was crossed last.
  wheels.mpPrevious[0] = cSphere({0.8f, 1.5f, 0}, 0.3f);
  wheels.mpWorld[0] = cSphere({0.8f, 0.7f, 0}, 0.3f);
  wheels.mpPrevious[1] = wheels.mpWorld[1] = cSphere({50, 50, 50}, 0.3f);
  EXPECT_EQ(CollideVehicleSpheresWithHull(wheels, hull, vehicle.volume), 1);
  const VehicleContact& vc = *vehicle.model.mWheels[0].mpFirstContact;
  EXPECT_NEAR(vc.mContact.mNormal.y, 1.0f, 1e-6f);  // the top, crossed last
  EXPECT_NEAR(vc.mContact.mDepth, 0.6f, 1e-5f);
  EXPECT_EQ(vc.mContact.mpOtherBody, nullptr);  // ground-like: no reaction on the box
  EXPECT_NEAR(vc.mContact.mLeverArmScale, 1.0f, 1e-6f);

  // At rest the nearest face wins, and a side face links the box.
  VehicleContact::ResetPool();
  BodyContact::ResetPool();
  vehicle.model.mWheels[0].ClearContactList();
  wheels.mpPrevious[0] = wheels.mpWorld[0];
  EXPECT_EQ(CollideVehicleSpheresWithHull(wheels, hull, vehicle.volume), 1);
  const VehicleContact& side = *vehicle.model.mWheels[0].mpFirstContact;
  EXPECT_NEAR(side.mContact.mNormal.x, 1.0f, 1e-6f);
  EXPECT_EQ(side.mContact.mpOtherBody, &boxBody);
  EXPECT_EQ(boxBody.mContactCount, 1);  // the mirror

  // A vetoing body drops the sphere.
  VehicleContact::ResetPool();
  vehicle.model.mWheels[0].ClearContactList();
  boxBody.mSpareWord = 1;
  EXPECT_EQ(CollideVehicleSpheresWithHull(wheels, hull, vehicle.volume), 0);
}

TEST_F(MeshContacts, TrafficBodySpheresOnGround) {
  cPhysicsBody body;
  body.ResetToPose({0, 0.5f, 0}, kMatrix33Identity);
  TrafficCollisionVolume traffic;
  traffic.SetOwner(&body);
  const cSphere spheres[2] = {{{5, -0.01f, -5}, 0.5f}, {{29.6f, 1.5f, -5}, 0.5f}};
  traffic.mCompound.mSpheres.CopySpheres(spheres, 2);
  traffic.SetTransform({0, 0.5f, 0}, kMatrix33Identity);
  EXPECT_EQ(CollideTrafficWithMesh(traffic, scene.mSkin), 2);
  const BodyContact* ground = body.mpFirstContact;
  const BodyContact* wall = ground->mpNext;
  if (ground->mNormal.y < 0.5f) std::swap(ground, wall);
  EXPECT_FLOAT_EQ(ground->mLeverArmScale, 0.4f);
  EXPECT_FLOAT_EQ(ground->mRestitution, -0.5f);
  EXPECT_FLOAT_EQ(ground->mFriction, 0.1f * body.mFriction);
  EXPECT_FLOAT_EQ(wall->mLeverArmScale, 0.75f);
  EXPECT_FLOAT_EQ(wall->mFriction, 0.5f * body.mFriction);
}

TEST_F(MeshContacts, MovingMeshGivesItsSurfaceVelocityAndWakes) {
  // A platform: a copy of the skin, turning at 1 rad/s about y, whose frame
  // sits 10 below the world's; a ball resting on it at x = 2.
  CollisionTriMesh platform;
  ASSERT_TRUE(platform.SetSkinData(scene.mSkinBytes.data(), scene.mSkinBytes.size()));
  cPhysicsBody platformBody;
  platformBody.ResetToPose({0, -10, 0}, kMatrix33Identity);
  platformBody.SetVelocity({1, 0, 0}, {0, 1, 0});
  sim_scene::TestEntity mover;
  mover.mpBody = &platformBody;
  mover.mpMesh = &platform;

  BallEntity ball({2, -10 + 0.49f, 0}, 0.5f);
  ball.mBody.Deactivate();
  EXPECT_EQ(CollideSpheresWithMovingMesh(ball.mSpheres, mover), 1);
  EXPECT_FALSE(ball.mBody.IsFrozen());
  const BodyContact& c = *ball.mBody.mpFirstContact;
  EXPECT_NEAR(c.mNormal.y, 1.0f, 1e-6f);
  EXPECT_NEAR(c.mPlaneDistance, 10.0f, 1e-4f);  // the floor at y = −10
  EXPECT_NEAR(c.mLeverArmScale, 1.0f, 1e-6f);
  EXPECT_EQ(c.mRestitution, 0.0f);
  // v + ω × r at (2, −10.5, 0): (1, 0, 0) + (0, 1, 0) × (2, −0.5, 0) = (1, 0, −2).
  EXPECT_NEAR(c.mSurfaceVelocity.x, 1.0f, 1e-4f);
  EXPECT_NEAR(c.mSurfaceVelocity.z, -2.0f, 1e-4f);
}

TEST_F(MeshContacts, ProbePushesASphereOutOfTheSkin) {
  cVector3 point;
  cPlane plane{{9, 9, 9}, 9};
  // Clear of everything.
  EXPECT_EQ(ProbeLevelSphere(point, plane, {0, 3, 0}, 1.0f, 0), 0);
  EXPECT_EQ(plane.d, 9.0f);
  // Sunk 0.3 into the floor.
  ASSERT_EQ(ProbeLevelSphere(point, plane, {0, 0.7f, 0}, 1.0f, 0), 1);
  EXPECT_NEAR(plane.normal.y, 1.0f, 1e-5f);
  EXPECT_NEAR(point.y, 0.0f, 1e-4f);
  EXPECT_NEAR(plane.d, 0.0f, 1e-4f);
  // Touching by less than 0.001: no answer, though it touched.
  EXPECT_EQ(ProbeLevelSphere(point, plane, {0, 0.9995f, 0}, 1.0f, 0), 0);
  // Horizontal only: the floor pushes nothing sideways, the wall does.
  EXPECT_EQ(ProbeLevelSphere(point, plane, {0, 0.7f, 0}, 1.0f, 1), 0);
  ASSERT_EQ(ProbeLevelSphere(point, plane, {29.5f, 5.0f, 0}, 1.0f, 1), 1);
  EXPECT_NEAR(plane.normal.x, -1.0f, 1e-5f);
  EXPECT_EQ(plane.normal.y, 0.0f);
  EXPECT_NEAR(point.x, 30.0f, 1e-3f);
  // No level: nothing.
  SetLevelCollision(nullptr);
  EXPECT_EQ(ProbeLevelSphere(point, plane, {0, 0.7f, 0}, 1.0f, 0), 0);
}

}  // namespace

namespace {

TEST(VehicleVolumes, PlacementFollowsTheWheelsAndTheBaseRules) {
  TestModel model;
  sim_scene::VehicleEntity vehicle(&model);
  VehicleCollisionVolume volume;
  EXPECT_EQ(volume.mBounds.min.x, kBBoxEmpty);  // empty until placed
  volume.SetOwner(&vehicle);
  EXPECT_EQ(volume.GetVehicle(), &vehicle);
  EXPECT_EQ(volume.GetModel(), &model);  // reached through the vehicle
  const CollisionVolume* members[] = {&volume, &volume.mWheelSpheres, &volume.mCompound, &volume.mCompound.mHull,
                                      &volume.mCompound.mSpheres};
  for (const CollisionVolume* member : members) EXPECT_EQ(member->mpOwner, &model);
  volume.mWheelSpheres.Allocate(2);
  volume.mWheelSpheres.mpLocal[0].radius = volume.mWheelSpheres.mpLocal[1].radius = 0.3f;
  const cSphere body({0, 0.5f, 0}, 0.6f);
  volume.mCompound.mSpheres.CopySpheres(&body, 1);
  model.mWheels[0].mAttachPoint = {1, 0, 0};
  model.mWheels[0].mSuspensionPosition = -0.25f;
  volume.SetTransform({10, 0, 0}, kMatrix33Identity);
  EXPECT_EQ(volume.mWheelSpheres.mpWorld[0].centre, cVector3(11, -0.25f, 0));
  EXPECT_EQ(volume.mBodySphereBox.max.y, 1.1f);
  EXPECT_FLOAT_EQ(volume.mBounds.min.y, -0.55f);  // union of wheels and body
  EXPECT_FLOAT_EQ(volume.mBounds.max.y, 1.1f);

  model.mWheels[0].mSuspensionPosition = 0.1f;  // the suspension moves the sphere
  volume.MoveTo({10, 0, 0}, kMatrix33Identity);
  EXPECT_EQ(volume.mWheelSpheres.mpWorld[0].centre, cVector3(11, 0.1f, 0));
  // A tilted suspension axis changes nothing: the sphere rises straight up
  // in body axes (turned with the body), not along the axis.
  model.mWheels[1].mAttachPoint = {-1, 0, 0.5f};
  model.mWheels[1].mSuspensionAxis = {0, 0.6f, 0.8f};
  model.mWheels[1].mSuspensionPosition = 0.5f;
  const cMatrix33 turn = cMatrix33::RotationY(1.5707964f);
  volume.SetTransform({10, 0, 0}, turn);
  const cVector3 placed = volume.mWheelSpheres.mpWorld[1].centre - cVector3(10, 0, 0);
  const cVector3 expected = cVector3(-1, 0.5f, 0.5f) * turn;
  EXPECT_NEAR(placed.x, expected.x, 1e-5f);
  EXPECT_NEAR(placed.y, 0.5f, 1e-5f);
  EXPECT_NEAR(placed.z, expected.z, 1e-5f);
  EXPECT_NEAR(volume.mWheelSpheres.mpLocal[1].centre.z, 0.5f, 1e-6f);  // not 0.5 + 0.4 along the axis
  volume.SetTransform({10, 0, 0}, kMatrix33Identity);

  volume.SetOwner(nullptr);
  EXPECT_EQ(volume.GetModel(), nullptr);
  EXPECT_EQ(volume.mWheelSpheres.mpOwner, nullptr);
  volume.SetOwner(&vehicle);
  volume.Translate({0, 1, 0});
  EXPECT_FLOAT_EQ(volume.mBounds.max.y, 2.1f);
  volume.UpdateTransform({10, 0, 0}, kMatrix33Identity);
  EXPECT_EQ(volume.mBounds.min.x, kBBoxEmpty);

  TrafficCollisionVolume traffic;
  EXPECT_EQ(traffic.mType, static_cast<uint32_t>(kVolumeTraffic));
  traffic.mCompound.mSpheres.CopySpheres(&body, 1);
  traffic.SetTransform({0, 0, 0}, kMatrix33Identity);
  EXPECT_EQ(traffic.mBounds, traffic.mCompound.mBounds);
}

}  // namespace
