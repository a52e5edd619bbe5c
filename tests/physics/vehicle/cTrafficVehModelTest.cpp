// The traffic car body in the test world: placed asleep, driven by its
// driver, let go to slide to a stop and fall asleep; the sleep rule on its
// own; the frozen after-physics hook and the ragdoll question.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "physics/body/BodyContact.h"
#include "physics/body/InertiaTensors.h"
#include "physics/vehicle/VehicleCollisionVolume.h"
#include "physics/vehicle/cTrafficVehModel.h"
#include "tests/physics/SimWorldScene.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;

// A traffic car: four corner spheres under a box body, and a driver that
// holds the car on a straight path for a number of substeps.
class TrafficCar : public sim_scene::TestEntity, public cTrafficVehOwner {
 public:
  explicit TrafficCar(const cVector3& position) {
    PhysicsBodyDesc desc;
    desc.mMass = 2.0f;
    MakeBoxInertia(desc.mInertia, desc.mMass, 2.0f, 1.0f, 4.0f);
    mBody.SetBodyDesc(desc);
    mBody.ResetToPose(position, kMatrix33Identity);
    mBody.mOwner = this;
    const cSphere corners[4] = {{{-0.8f, -0.4f, 1.5f}, 0.4f},
                                {{0.8f, -0.4f, 1.5f}, 0.4f},
                                {{-0.8f, -0.4f, -1.5f}, 0.4f},
                                {{0.8f, -0.4f, -1.5f}, 0.4f}};
    mVolume.mCompound.mSpheres.CopySpheres(corners, 4);
    mVolume.SetOwner(&mBody);
    mVolume.SetTransform(position, kMatrix33Identity);
    mBody.mpCollisionVolume = &mVolume;
    mpBody = &mBody;
    mpVolume = &mVolume;
  }

  int32_t StepTrafficDriver(float dt) override {
    if (mDriveSteps <= 0) return 0;
    --mDriveSteps;
    mBody.SetPositionAndOrientation(mBody.mPosition + dt * mDriveVelocity, mBody.mOrientation);
    mBody.SetVelocity(mDriveVelocity, {0.0f, 0.0f, 0.0f});
    return 1;
  }
  void SyncFromBody() override { mCalls.push_back("Sync"); }
  void PostPhysicsUpdate(float) override { mCalls.push_back("PostPhysics"); }
  void UpdateGridPlacement() override { mCalls.push_back("Grid"); }
  void UpdateAttachments(float) override { mCalls.push_back("Attachments"); }

  cTrafficVehModel mBody;
  TrafficCollisionVolume mVolume;
  int mDriveSteps = 0;
  cVector3 mDriveVelocity{0.0f, 0.0f, 0.0f};
  std::vector<std::string> mCalls;
};

struct TrafficWorld {
  explicit TrafficWorld(const cVector3& position) : car(position) {
    world.mClient.Add(&car);
    car.UpdateWorldGrid();
  }
  // One substep, then the car's after-physics hook as its entity runs it.
  void Step() {
    world.mSim.Step(kStep, 0);
    car.mBody.FrozenPostPhysics(kStep);
  }
  sim_scene::World world;
  TrafficCar car;
};

TEST(TrafficVehModel, DrivenForwardItMovesStopsAndSleeps) {
  TrafficWorld w({0.0f, 0.8f, 0.0f});
  cTrafficVehModel& body = w.car.mBody;
  EXPECT_TRUE(body.IsFrozen());  // placed asleep

  body.Activate();
  w.car.mDriveSteps = 30;
  w.car.mDriveVelocity = {0.0f, 0.0f, 10.0f};
  for (int i = 0; i < 30; ++i) w.Step();
  EXPECT_NEAR(body.mPosition.z, 5.0f, 1e-3f);  // the driver's path, not physics
  EXPECT_FALSE(body.IsFrozen());
  EXPECT_TRUE(w.car.mCalls.empty());

  // Let go at 10 units per second: it slides on, stops, and falls asleep.
  int slowAt = -1, frozenAt = -1;
  for (int i = 0; i < 600 && frozenAt < 0; ++i) {
    w.Step();
    const cVector3& v = body.mLinearVelocity;
    if (slowAt < 0 && v.x * v.x + v.z * v.z < 0.25f) slowAt = i;
    if (body.IsFrozen()) frozenAt = i;
  }
  ASSERT_GE(frozenAt, 0);
  EXPECT_GT(body.mPosition.z, 10.0f);
  EXPECT_LT(body.mPosition.z, 40.0f);
  EXPECT_NEAR(body.mPosition.y, 0.8f, 0.05f);
  // It slept only after staying slow for the settle time.
  ASSERT_GE(slowAt, 0);
  EXPECT_GE(frozenAt - slowAt, static_cast<int>(0.5f / kStep) - 1);
  EXPECT_EQ(body.mLinearVelocity, cVector3(0, 0, 0));
  const std::vector<std::string> hook = {"Sync", "PostPhysics", "Grid", "Attachments"};
  EXPECT_EQ(w.car.mCalls, hook);
  const cVector3 rest = body.mPosition;
  w.Step();
  EXPECT_EQ(body.mPosition, rest);
  EXPECT_EQ(w.car.mCalls.size(), 8u);
}

TEST(TrafficVehModel, WithoutContactItNeverSleeps) {
  TrafficWorld w({0.0f, 30.0f, 0.0f});
  w.car.mBody.Activate();
  for (int i = 0; i < 60; ++i) {
    w.Step();
    ASSERT_EQ(w.car.mBody.mState, kBodyActive) << i;
  }
  EXPECT_LT(w.car.mBody.mPosition.y, 29.0f);
}

TEST(TrafficVehModel, SleepRuleCountsOnlyHorizontalSpeed) {
  BodyContact::InitPool(BodyContact::kPoolSize);
  BodyContact::ResetPool();
  cTrafficVehModel body;
  body.Activate();
  BodyContact* contact = BodyContact::Alloc(&body, nullptr);
  contact->mNormal = {0, 1, 0};
  contact->Commit();
  body.mTooFewContactsTime = 0.0f;
  body.SetVelocity({0.0f, -3.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
  for (int i = 0; i < 40; ++i) body.UpdateDeactivation(kStep);
  EXPECT_TRUE(body.IsFrozen());

  // Moving sideways, or touching nothing for long, keeps it awake.
  struct Case {
    cVector3 velocity;
    float tooFewContactsTime;
  };
  const Case awake[] = {{{0.6f, 0.0f, 0.0f}, 0.0f}, {{0.0f, 0.0f, 0.0f}, 3.0f}};
  for (const Case& c : awake) {
    body.Activate();
    body.SetVelocity(c.velocity, {0.0f, 0.0f, 0.0f});
    body.mTooFewContactsTime = c.tooFewContactsTime;
    for (int i = 0; i < 40; ++i) body.UpdateDeactivation(kStep);
    EXPECT_EQ(body.mState, kBodyActive);
  }
  body.SetVelocity({0.0f, 0.0f, 0.0f}, {0.0f, 0.3f, 0.0f});  // spinning
  body.mTooFewContactsTime = 0.0f;
  for (int i = 0; i < 40; ++i) body.UpdateDeactivation(kStep);
  EXPECT_EQ(body.mState, kBodyActive);
}

TEST(TrafficVehModel, PlacementFreezesAndDescriptionIsKept) {
  cTrafficVehModel body;
  body.Activate();
  body.SetVelocity({5, 0, 0}, {0, 1, 0});
  body.ResetToPose({1, 2, 3}, kMatrix33Identity);
  EXPECT_TRUE(body.IsFrozen());
  EXPECT_EQ(body.mPosition, cVector3(1, 2, 3));
  EXPECT_EQ(body.mLinearVelocity, cVector3(0, 0, 0));
  EXPECT_EQ(body.mbDoNotMove, 0u);

  PhysicsBodyDesc desc;
  desc.mMass = 1500.0f;
  desc.mFriction = 0.6f;
  body.SetBodyDesc(desc);
  EXPECT_EQ(body.mMass, 1500.0f);
  EXPECT_EQ(body.mFriction, 0.6f);
  EXPECT_EQ(body.mStoredDesc.mMass, 1500.0f);

  uint32_t takePart = 1;
  body.OnJigContact(1, &takePart);
  EXPECT_EQ(takePart, 0u);
  body.FrozenPostPhysics(kStep);  // no owner: nothing to run
}

}  // namespace
