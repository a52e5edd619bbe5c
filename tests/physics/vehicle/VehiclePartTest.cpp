// Vehicle parts: spheres from the model box, following the vehicle, breaking
// off and flying in the world; wheel models with their ring of spheres.
#include <gtest/gtest.h>

#include <cstring>

#include "physics/vehicle/VehiclePart.h"
#include "tests/physics/SimWorldScene.h"
#include "tests/support/DebugCapture.h"

namespace {

// The part's entity: joins the test world's lists and answers the model
// load with a fixed box.
class PartEntity : public sim_scene::TestEntity, public VehiclePartHost {
 public:
  // Registers itself as the part's host and keeps plain pointers to the part's body and spheres,
  // so the part must be declared before the entity and outlive it.
  PartEntity(sim_scene::TestClient& client, VehiclePart& part) : mClient(client) {
    part.SetHost(this);
    mpBody = &part.mBody;
    mpVolume = &part.mSpheres;
  }
  void JoinWorld() override { mClient.Add(this), ++mJoins; }
  // std::erase does nothing when the pointer is not in the list, so leaving without having joined,
  // or leaving twice, is harmless.
  void LeaveWorld() override {
    std::erase(mClient.mPhysical, this);
    std::erase(mClient.mDynamic, this);
  }
  void Activate() override { mLife = kLifeLive; }
  void Deactivate() override { mLife = 0; }
  // The flags are stored before the name is looked at, so a failed load records them too. The name
  // "missing" returns false and leaves the box untouched; other names get mModelBox, which a test
  // may set beforehand.
  bool LoadModel(const char* name, uint32_t flags, int32_t textureSet, uint32_t, cBBox& box) override {
    mFlags = flags;
    if (std::strcmp(name, "missing") == 0) return false;
    box = mModelBox;
    return true;
  }
  void SetModelAttached(uint32_t attached) override { mAttachedWord = attached; }
  int32_t GetPartTextureSet() override { return 7; }

  sim_scene::TestClient& mClient;
  cBBox mModelBox{{-0.5f, -0.25f, -0.25f}, {0.5f, 0.25f, 0.25f}};
  uint32_t mFlags = 0;
  // Starts at 9, neither attached (1) nor detached (0), so a later 1 or 0 proves that the part
  // really made the call.
  uint32_t mAttachedWord = 9;
  int32_t mJoins = 0;
};

// The braces zero whatever is not set here. The two masses differ on purpose: mPartMass 2 yields
// the inverse mass 0.5, while mBodyMass goes to the rigid body.
VehiclePartDesc MakeDesc() {
  VehiclePartDesc d{};
  d.mbSimulated = 1;
  d.mOffset = {0, 1, 0};
  d.mPartMass = 2.0f;
  d.mBodyMass = 0.5f;
  d.mFriction = 1.0f;
  d.mHardness = 0.2f;
  d.mBoxExtents = {1, 0.5f, 0.5f};
  d.mSphereRecordCount = 1;
  return d;
}

TEST(VehiclePart, SpheresFromTheModelBox) {
  struct Case {
    cVector3 size;
    int32_t spheres;
    float radius;
  };
  // The expected radii follow the smallest extent s: eight spheres get 0.75 × s/10, four get 0.75
  // × s/2. For the plate s is 0.1, so 0.75 × 0.05 = 0.0375; for the 0.5 box it is 0.75 × 0.05
  // again, but from s/10.
  const Case cases[] = {
      {{1, 1, 1}, 8, 0.75f * 0.1f},      // a cube: corners
      {{1, 1, 0.1f}, 4, 0.75f * 0.05f},  // a plate: four
      {{2, 1, 1}, 8, 0.75f * 0.1f},      // another extent equals the smallest
      {{0.3f, 1, 1}, 4, 0.75f * 0.15f},  // others beyond 2.25 × the smallest
      {{0.5f, 1, 1}, 8, 0.75f * 0.05f},  // exactly twice: box-like
      {{1, 0.0000001f, 1}, 0, 0.0f},     // flat as paper: none
  };
  for (const Case& c : cases) {
    VehiclePart part(0);
    part.BuildSpheres(cBBox(c.size * -0.5f, c.size * 0.5f));
    ASSERT_EQ(part.mSpheres.mCount, c.spheres) << c.size.x << " " << c.size.y << " " << c.size.z;
    for (int32_t i = 0; i < c.spheres; ++i) EXPECT_NEAR(part.mSpheres.mpLocal[i].radius, c.radius, 1e-6f);
  }
  // The plate's four lie in its plane at (±(h − s/2)).
  VehiclePart plate(0);
  plate.BuildSpheres(cBBox({-0.5f, -0.5f, -0.05f}, {0.5f, 0.5f, 0.05f}));
  // With h = 0.5 and s = 0.1 the distance is 0.5 − 0.05 = 0.45. The absolute value keeps the check
  // independent of which corner comes first.
  EXPECT_NEAR(std::fabs(plate.mSpheres.mpLocal[0].centre.x), 0.45f, 1e-6f);
  EXPECT_EQ(plate.mSpheres.mpLocal[0].centre.z, 0.0f);
}

TEST(VehiclePart, SetupTakesTheDescriptionAndClampsItsCounts) {
  DebugCapture capture;
  cPhysicsBody vehicle;
  VehiclePart part(2);
  EXPECT_FLOAT_EQ(part.mSecondFloat, 4.0f);
  VehiclePartDesc d = MakeDesc();
  d.mSphereRecordCount = 7;
  d.mSphereRecords[1][0] = 3.0f;
  // The third argument is added to the description's offset: (0, 1, 0) + (0, 0, 0.5) gives the (0,
  // 1, 0.5) checked below. The seven records asked for are cut to two, with a message, and record
  // 1 is the last one kept.
  part.Setup(&vehicle, d, {0, 0, 0.5f});
  EXPECT_EQ(part.mSphereRecordCount, 2);
  EXPECT_EQ(part.mSphereRecords[1].mWords[0], 3.0f);
  EXPECT_TRUE(capture.Contains("sphere records clamped"));
  EXPECT_EQ(part.mLocalOffset, cVector3(0, 1, 0.5f));
  EXPECT_EQ(part.mInvMass, 0.5f);
  EXPECT_EQ(part.mBody.mMass, 0.5f);
  EXPECT_EQ(part.mBody.mSettleTime, 1.0f);

  // Bad input must still give usable numbers: a negative count becomes 0, a zero mass gives
  // inverse mass 0 instead of a division by zero, and a NaN body mass ends at 0.01. NaN fails
  // every ordered comparison, so a clamp has to be written with it in mind.
  d.mSphereRecordCount = -3;
  d.mPartMass = 0.0f;
  d.mBodyMass = std::nanf("");
  part.Setup(&vehicle, d, {0, 0, 0});
  EXPECT_EQ(part.mSphereRecordCount, 0);
  EXPECT_EQ(part.mInvMass, 0.0f);
  EXPECT_EQ(part.mBody.mMass, 0.01f);
}

TEST(VehiclePart, FollowsTheVehicleBreaksOffAndFlies) {
  sim_scene::World scene;
  cPhysicsBody vehicle;
  // A quarter turn about y, together with the spin set below, makes the checks fail if the offset
  // is left in vehicle axes or the spin is ignored.
  const cMatrix33 turned = cMatrix33::RotationY(1.5707964f);
  vehicle.ResetToPose({5, 3, -5}, turned);
  vehicle.SetVelocity({10, 0, 0}, {0, 2, 0});

  VehiclePart part(0);
  PartEntity entity(scene.mClient, part);
  part.Setup(&vehicle, MakeDesc(), {0.5f, 0, 0});
  // Needs the host and the description in place first. The entity's 1 × 0.5 × 0.5 box has two
  // equal smallest extents, hence eight spheres.
  ASSERT_TRUE(part.LoadModel("handlebar"));
  EXPECT_EQ(entity.mFlags, VehiclePart::kModelFlags);
  EXPECT_EQ(part.mSpheres.mCount, 8);
  part.Attach(&vehicle);
  EXPECT_EQ(entity.mAttachedWord, 1u);

  part.FollowVehicle();
  // The description's (0, 1, 0) plus Setup's (0.5, 0, 0), turned into world axes by the row-vector
  // product.
  const cVector3 offset = cVector3(0.5f, 1, 0) * turned;
  EXPECT_NEAR((part.mPosition - (vehicle.mPosition + offset)).Length(), 0.0f, 1e-5f);
  EXPECT_EQ(part.mEntityPosition, part.mPosition);
  EXPECT_NEAR((part.mSpheres.mBounds.GetCentre() - part.mPosition).Length(), 0.0f, 1e-4f);

  part.Detach();
  EXPECT_EQ(part.mbAttached, 0u);
  EXPECT_EQ(part.mbFree, 1u);
  EXPECT_EQ(entity.mAttachedWord, 0u);
  EXPECT_EQ(entity.mJoins, 1);
  // Velocity of a point on a turning body: v + ω × r. The spin of 2 about y acts on the 0.5
  // horizontal arm and adds a speed of 1; the vertical part of the offset adds nothing.
  const cVector3 expected = vehicle.mLinearVelocity + vehicle.mAngularVelocity.Cross(offset);
  EXPECT_NEAR((part.mBody.mLinearVelocity - expected).Length(), 0.0f, 1e-4f);

  // Free in the world it falls onto the skin and comes to rest on it.
  entity.UpdateWorldGrid();
  // Four seconds of simulation. The part starts near y = 4, so ending below 1 shows that it fell,
  // and ending above 0 that the skin held it.
  for (int frame = 0; frame < 240; ++frame) scene.mSim.Step(1.0f / 60.0f, 0);
  EXPECT_LT(part.mBody.mPosition.y, 1.0f);
  EXPECT_GT(part.mBody.mPosition.y, 0.0f);
  EXPECT_LT(part.mBody.mLinearVelocity.Length(), 1.0f);

  // Reset and re-attach: back in its place, contacts cleared, out of the world.
  part.mSphereRecords[0].mContact[0] = 1.0f;
  part.Attach(&vehicle);
  // The vehicle was never added to the scene and has not moved, so the offset computed earlier
  // still gives the right place.
  part.Reset();
  EXPECT_NEAR((part.mPosition - (vehicle.mPosition + offset)).Length(), 0.0f, 1e-5f);
  EXPECT_EQ(part.mSphereRecords[0].mContact[0], 0.0f);
  EXPECT_EQ(part.mpActiveRecord, nullptr);
  EXPECT_TRUE(scene.mClient.mPhysical.empty());
  // Undoes UpdateWorldGrid while the entity still exists; as the later local it is destroyed
  // before the scene.
  entity.LeaveWorldGrid();
}

TEST(VehiclePart, AMissingModelLeavesThePartUnsimulated) {
  sim_scene::TestClient client;
  cPhysicsBody vehicle;
  VehiclePart part(0);
  PartEntity entity(client, part);
  part.Setup(&vehicle, MakeDesc(), {0, 0, 0});
  // MakeDesc asks for simulation, so the zero checked next comes from the failed load.
  EXPECT_FALSE(part.LoadModel("missing"));
  EXPECT_EQ(part.mbSimulated, 0u);
  EXPECT_EQ(part.mbAttached, 0u);
}

TEST(VehicleModelPart, AWheelKeepsSpinningAboutItsAxle) {
  sim_scene::TestClient client;
  cPhysicsBody vehicle;
  vehicle.ResetToPose({0, 1, 0}, kMatrix33Identity);
  vehicle.SetVelocity({0, 0, 20}, {0, 0, 0});
  VehicleModelPart wheel;
  // PartEntity's constructor wants a VehiclePart, so a dummy is passed; SetHost below makes the
  // same entity serve the wheel.
  VehiclePart dummy(0);
  PartEntity entity(client, dummy);
  // The width of 0.2 gives spheres of radius 0.1, and the ring lies at 0.4 − 0.1 = 0.3 so that
  // they stay inside the tyre's outline. Sphere 2 sits a quarter turn from sphere 0.
  entity.mModelBox = {{-0.1f, -0.4f, -0.4f}, {0.1f, 0.4f, 0.4f}};
  wheel.SetHost(&entity);
  wheel.mCentreOffset = {0, 0, 1.2f};
  ASSERT_TRUE(wheel.Load("wheel", 3, -1));
  EXPECT_EQ(entity.mFlags, VehicleModelPart::kModelFlags);
  ASSERT_TRUE(wheel.CreateBody());
  ASSERT_EQ(wheel.GetSpheres()->mCount, 9);
  EXPECT_NEAR(wheel.GetSpheres()->mpLocal[0].centre.z, 0.3f, 1e-6f);  // ring 0.4 − 0.1
  EXPECT_NEAR(wheel.GetSpheres()->mpLocal[2].centre.y, 0.3f, 1e-6f);
  EXPECT_NEAR(wheel.GetSpheres()->mpLocal[0].radius, 0.1f, 1e-6f);
  EXPECT_EQ(wheel.GetBody()->mMass, 0.1f);

  // The vehicle is neither turned nor spinning, so the rate of 50 must appear unchanged as angular
  // velocity about x, beside the vehicle's own 20 along z.
  wheel.mSpinRate = 50.0f;
  wheel.SetVehicle(&vehicle);
  wheel.Detach();
  EXPECT_EQ(wheel.mbFree, 1u);
  EXPECT_NEAR((wheel.GetBody()->mLinearVelocity - cVector3(0, 0, 20)).Length(), 0.0f, 1e-4f);
  EXPECT_NEAR((wheel.GetBody()->mAngularVelocity - cVector3(50, 0, 0)).Length(), 0.0f, 1e-3f);
  EXPECT_NEAR((wheel.mPosition - cVector3(0, 1, 1.2f)).Length(), 0.0f, 1e-5f);
  wheel.Detach();  // only once
  EXPECT_EQ(entity.mJoins, 1);
}

}  // namespace
