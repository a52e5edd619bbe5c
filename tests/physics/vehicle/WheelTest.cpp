// The wheels: a four-wheeled test model settling on the synthetic skin and
// rolling, and the contact rules, suspension limits, bumps and spin of both
// wheel kinds on hand-made contacts.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "physics/body/BodyContact.h"
#include "physics/body/InertiaTensors.h"
#include "physics/collision/MeshContacts.h"
#include "physics/collision/SurfacePhysics.h"
#include "physics/vehicle/FourWheelParams.h"
#include "physics/vehicle/TwoWheelParams.h"
#include "physics/vehicle/VehicleCollisionVolume.h"
#include "physics/vehicle/VehicleContact.h"
#include "physics/vehicle/VehicleMeshContacts.h"
#include "physics/vehicle/cFourWheelWheel.h"
#include "physics/vehicle/cPhysicalObject.h"
#include "physics/vehicle/cTwoWheelWheel.h"
#include "tests/physics/PhysicsScene.h"
#include "tests/physics/SimWorldScene.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;

// A model that only runs its wheels, as the handling models do in their
// body operations; its local velocity is the body's in body axes.
template <typename Wheel, int N>
class WheelModel : public cPhysicalObject, public cWheelOwner {
 public:
  // Each wheel gets this object twice, as physical object and as wheel owner. The wheels keep
  // working through it, so a model must not be copied or moved after construction.
  WheelModel() {
    for (Wheel& w : mWheels) w.SetOwner(this, this);
  }
  const cVector3& GetLocalVelocity() const override { return mLocal; }
  cWheel* GetWheel(int32_t i) override { return i >= 0 && i < N ? &mWheels[i] : nullptr; }
  const cWheel* GetWheel(int32_t i) const override { return i >= 0 && i < N ? &mWheels[i] : nullptr; }
  int32_t GetNumWheels() const override { return N; }
  float GetDistanceTravelled() const override { return mDistance; }
  float GetBumpScale() const override { return mBumpScale; }
  float GetDriveSlipAmount() const override { return mSlip; }

  // Body and wheels hold separate contact lists. Both must be emptied each step, because the pools
  // behind them are reset.
  void ClearContacts() override {
    cPhysicsBody::ClearContacts();
    for (Wheel& w : mWheels) w.ClearContacts();
  }
  // Wheels go first: ProcessContacts may hand steep contacts to the body, and those must be in the
  // body's list before it resolves its own.
  void ResolveContacts(float dt) override {
    for (Wheel& w : mWheels) w.ProcessContacts(dt);
    cPhysicsBody::ResolveContacts(dt);
  }
  // The suspension adds its push to the body's force, so it has to run before Integrate.
  void ApplyCollisionImpulses(float dt) override {
    cPhysicsBody::ApplyCollisionImpulses(dt);
    for (Wheel& w : mWheels) w.ApplySuspension(dt);
  }
  // The push-out is copied to the wheels before the body integrates. The local velocity is
  // refreshed afterwards and before Update, so the wheels spin with this step's velocity and not
  // the previous one.
  void Integrate(float dt) override {
    for (Wheel& w : mWheels) w.mBodyPushOut = mPushOut;
    cPhysicsBody::Integrate(dt);
    mLocal = mRotation.Transform(mLinearVelocity);
    for (Wheel& w : mWheels) w.Update(dt);
  }

  Wheel mWheels[N];
  cVector3 mLocal{0, 0, 0};
  float mDistance = 0.0f;
  float mBumpScale = 1.0f;
  float mSlip = 0.0f;
};

using FourWheelModel = WheelModel<cFourWheelWheel, 4>;

// The default four-wheeler on the synthetic skin.
struct Vehicle {
  // Builds the scene in dependency order: contact pools, gravity and surface materials, then the
  // skin, then the model and its collision volume at the same pose.
  explicit Vehicle(const cVector3& position) {
    BodyContact::InitPool(BodyContact::kPoolSize);
    VehicleContact::InitPool(VehicleContact::kPoolSize);
    WorldGravity = kDefaultGravity;
    physics_scene::PublishSceneMaterials();
    mSkinBytes = physics_scene::BuildSceneSkin();
    mSkin.SetSkinData(mSkinBytes.data(), mSkinBytes.size());

    FourWheelParams p;
    // The inertia is written into the description, so this must come before the model's Setup
    // reads it.
    MakeBoxInertia(p.mBodyDesc.mInertia, p.mBodyDesc.mMass, p.mWidth, p.mHeight, p.mLength);
    model.Setup(p.mBodyDesc);
    model.mEngine.Setup(p.mEngine);
    model.mGearbox.Setup(p.mGearbox, p.mEngine.mEngineMaxRevs);
    model.ResetToPose(position, kMatrix33Identity);
    volume.SetOwner(&entity);
    // One sphere per wheel, allocated before the radii are written. Each takes its wheel's radius,
    // which is why a resting wheel centre ends one radius above the floor.
    volume.mWheelSpheres.Allocate(4);
    for (int i = 0; i < 4; ++i) {
      model.mWheels[i].SetFromParams(p.mWheels[i]);
      volume.mWheelSpheres.mpLocal[i].radius = p.mWheels[i].mRadius;
    }
    volume.SetTransform(position, kMatrix33Identity);
  }
  // The published surface tables are shared state; withdrawing them keeps this scene's materials
  // out of the tests that follow.
  ~Vehicle() { PublishSurfacePhysics(nullptr, nullptr, 0); }

  // One substep, in a fixed order. The pools are reset and the lists that pointed into them
  // emptied before the mesh test adds new contacts; these are resolved into pushes, forces act,
  // the body integrates, and the volume follows so that the next step collides at the new pose.
  void Step() {
    BodyContact::ResetPool();
    VehicleContact::ResetPool();
    model.ClearContacts();
    CollideVehicleWithMesh(volume, mSkin);
    model.ResolveContacts(kStep);
    model.ApplyGravity(kStep);
    model.ApplyCollisionImpulses(kStep);
    model.Integrate(kStep);
    volume.MoveTo(model.mPosition, model.mRotation);
  }
  void Run(float seconds) {
    // Adding a half rounds to the nearest step count. Without it a quotient such as 239.9999 for
    // four seconds would be truncated and lose a step.
    for (int i = 0; i < static_cast<int>(seconds / kStep + 0.5f); ++i) Step();
  }

  // Member order matters: the bytes are destroyed after the skin that was given their address, and
  // the model is constructed before the entity that takes a pointer to it.
  std::vector<uint8_t> mSkinBytes;
  CollisionTriMesh mSkin;
  FourWheelModel model;
  sim_scene::VehicleEntity entity{&model};
  VehicleCollisionVolume volume;
};

TEST(FourWheelWheel, SettlesOnItsSuspensionAndRollsWithTheBody) {
  Vehicle v({0.0f, 0.9f, 0.0f});
  v.Run(4.0f);
  const FourWheelModel& m = v.model;
  EXPECT_LT(m.mLinearVelocity.Length(), 0.01f);
  EXPECT_LT(m.mAngularVelocity.Length(), 0.01f);
  // At rest the springs carry the weight: Σ k × position = m g.
  float compression = 0.0f;
  for (const cFourWheelWheel& w : m.mWheels) {
    EXPECT_EQ(w.mbInContact, 1u);
    EXPECT_GT(w.mSuspensionPosition, 0.0f);
    EXPECT_EQ(w.mContactFriction, 1.0f);  // the grippy floor
    EXPECT_EQ(w.mTimeSinceContact, 0.0f);
    // Stiffness times compression is each spring's push. The sum must match the weight, which is
    // mass × 25 under the default gravity.
    compression += w.mStiffness * w.mSuspensionPosition;
  }
  EXPECT_NEAR(compression, m.mMass * 25.0f, 0.05f);
  // The wheel further from the centre of mass carries less.
  EXPECT_LT(m.mWheels[0].mSuspensionPosition, m.mWheels[2].mSuspensionPosition);
  // Each wheel centre stands one radius above the floor.
  for (const cFourWheelWheel& w : m.mWheels) EXPECT_NEAR(w.mCentre.y, w.mRadius, 0.01f);

  // Rolling forward, every wheel turns at the body's speed over its radius.
  v.model.SetVelocity({0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 0.0f});
  // Half a second is 30 steps. The spin is compared with the speed the body has at the end, not
  // with the initial 5, so some loss of speed does not matter.
  v.Run(0.5f);
  for (const cFourWheelWheel& w : m.mWheels) {
    EXPECT_NEAR(w.mSpinSpeed, m.mLinearVelocity.z / w.mRadius, 0.05f);
    EXPECT_GE(w.mSpinAngle, 0.0f);
    EXPECT_LT(w.mSpinAngle, 6.2831853f);
  }
  // At a constant 5 the body would cover 2.5, so 2 leaves room for a little slowing.
  EXPECT_GT(m.mPosition.z, 2.0f);
}

// Starting 20 up keeps the single step free of contacts. With the brake at 0.5 the spin halves and
// then loses a further thousandth: 10 × 0.5 × 0.999 = 4.995. The contact timer keeps its
// never-touched value.
TEST(FourWheelWheel, LeftInTheAirItsSpinDiesAwayUnderTheBrake) {
  Vehicle v({0.0f, 20.0f, 0.0f});
  cFourWheelWheel& w = v.model.mWheels[0];
  w.mSpinSpeed = 10.0f;
  v.model.mBrakeInput = 0.5f;
  v.Step();
  EXPECT_EQ(w.mbInContact, 0u);
  EXPECT_NEAR(w.mSpinSpeed, 10.0f * 0.5f * 0.999f, 1e-5f);
  EXPECT_EQ(w.mTimeSinceContact, cWheel::kNeverTouched);
}

// ---- Hand-made contacts ----

template <typename Wheel, int N>
struct Bench {
  // Sets up a model without any mesh: the contacts come from Add. A test calls ClearContacts, then
  // Add, then ProcessContacts, since clearing later would drop what was added.
  Bench() {
    BodyContact::InitPool(BodyContact::kPoolSize);
    VehicleContact::InitPool(VehicleContact::kPoolSize);
    BodyContact::ResetPool();
    VehicleContact::ResetPool();
    model.ResetToPose({0, 1, 0}, kMatrix33Identity);
    for (Wheel& w : model.mWheels) w.Reset();
  }
  Wheel& wheel() { return model.mWheels[0]; }
  // A contact of the first wheel with the normal, depth and friction.
  VehicleContact* Add(const cVector3& normal, float depth, float friction = 1.0f, const cVector3& offset = {0, -1, 0},
                      float planeDepth = 0.0f) {
    // The contact is filled in before Commit and belongs to the pool. The pointer is returned so
    // that a test can recognise it in the wheel's list or change a field before ProcessContacts
    // reads it.
    VehicleContact* c = VehicleContact::Alloc(&model, 0, &wheel(), nullptr);
    c->mContact.mNormal = normal;
    c->mContact.mDepth = depth;
    c->mContact.mPlaneDepth = planeDepth;
    c->mContact.mFriction = friction;
    c->mContact.mOffset = offset;
    c->mSurfaceDamping = 0.5f;
    c->Commit();
    return c;
  }
  WheelModel<Wheel, N> model;
};

cVector3 Tilted(float degrees) {
  // Degrees to radians. The result is a unit normal leaning from straight up towards +x: 30° gives
  // about (0.5, 0.866, 0).
  const float r = degrees * 0.017453292f;
  return {std::sin(r), std::cos(r), 0.0f};
}

TEST(FourWheelWheel, SteepContactsGoToTheBody) {
  struct Case {
    float degrees;
    bool bodyContact;
    bool inContact;
  };
  // Three outcomes by steepness: up to 30° the wheel keeps the contact alone, at 50° wheel and
  // body share it, at 86° the body has it alone. A contact given to the body keeps a tenth of its
  // friction, 0.8 becoming 0.08, and a wheel that shares it uses the reduced value too.
  const Case cases[] = {{0.0f, false, true}, {30.0f, false, true}, {50.0f, true, true}, {86.0f, true, false}};
  for (const Case& c : cases) {
    Bench<cFourWheelWheel, 1> b;
    b.wheel().ClearContacts();
    b.Add(Tilted(c.degrees), 0.1f, 0.8f);
    b.wheel().ProcessContacts(kStep);
    EXPECT_EQ(b.model.mContactCount, c.bodyContact ? 1 : 0) << c.degrees;
    EXPECT_EQ(b.wheel().mbInContact, c.inContact ? 1u : 0u) << c.degrees;
    if (c.bodyContact) {
      EXPECT_FLOAT_EQ(b.model.mpFirstContact->mFriction, 0.08f) << c.degrees;
    }
    if (c.inContact) {
      EXPECT_FLOAT_EQ(b.wheel().mContactFriction, c.bodyContact ? 0.08f : 0.8f) << c.degrees;
    }
    // What the suspension cannot take is pushed out; along the axis nothing.
    const float cosine = std::cos(c.degrees * 0.017453292f);
    // At 30° the cosine is 0.866, leaving 0.134 × 0.1 = 0.0134 to push out; at 50° it is about
    // 0.0357. The rule also holds at 86°, where the wheel itself is not in contact.
    EXPECT_NEAR(b.model.mPushOut.Length(), (1.0f - cosine) * 0.1f, 1e-5f) << c.degrees;
  }
  // While crashed the larger limit holds.
  Bench<cFourWheelWheel, 1> crashed;
  // The limit is compared with the cosine of the tilt, so a larger limit means a narrower cone:
  // cos 30° = 0.866 falls below 0.9, and a contact that the wheel kept in the cases above now
  // reaches the body.
  crashed.wheel().mCrashedNormalLimit = 0.9f;
  crashed.model.mbCrashed = 1;
  crashed.wheel().ClearContacts();
  crashed.Add(Tilted(30.0f), 0.1f);
  crashed.wheel().ProcessContacts(kStep);
  EXPECT_EQ(crashed.model.mContactCount, 1);
}

TEST(FourWheelWheel, DuplicatesAreDroppedAndTheDeepestFoundAgain) {
  Bench<cFourWheelWheel, 1> b;
  cFourWheelWheel& w = b.wheel();
  w.ClearContacts();
  // The deepest first, then a near duplicate that drops it, then one apart.
  b.Add({0, 1, 0}, 0.2f, 1.0f, {0.0f, -1.0f, 0.0f});
  // Only 0.005 from the first contact, so it counts as the same point and replaces it although it
  // is shallower. The next one is 0.5 away and stays.
  VehicleContact* shallow = b.Add({0, 1, 0}, 0.1f, 0.7f, {0.005f, -1.0f, 0.0f});
  VehicleContact* apart = b.Add({0, 1, 0}, 0.05f, 0.6f, {0.5f, -1.0f, 0.0f});
  w.ProcessContacts(kStep);
  ASSERT_EQ(w.mContactCount, 2);
  EXPECT_EQ(w.mpFirstContact, shallow);
  EXPECT_EQ(w.mpLastContact, apart);
  // The 0.2 of the dropped contact must not linger: depth, friction and position correction all
  // have to come from the deepest contact still in the list.
  EXPECT_FLOAT_EQ(w.mDeepestDepth, 0.1f);
  EXPECT_FLOAT_EQ(w.mContactFriction, 0.7f);
  EXPECT_FLOAT_EQ(w.mPositionCorrection, 0.1f);

  // Opposed contacts: the one with the larger plane depth goes.
  Bench<cFourWheelWheel, 1> o;
  o.wheel().ClearContacts();
  VehicleContact* floor = o.Add({0, 1, 0}, 0.1f, 1.0f, {0, -1, 0}, 0.3f);
  o.Add({0, -1, 0}, 0.2f, 1.0f, {0, 1, 0}, 0.5f);
  o.wheel().ProcessContacts(kStep);
  ASSERT_EQ(o.wheel().mContactCount, 1);
  EXPECT_EQ(o.wheel().mpFirstContact, floor);
}

TEST(FourWheelWheel, SuspensionForceOnlyWhenItPushesWithTheGround) {
  Bench<cFourWheelWheel, 1> b;
  cFourWheelWheel& w = b.wheel();
  w.ClearContacts();
  b.Add({0, 1, 0}, 0.05f);
  w.ProcessContacts(kStep);
  w.ApplySuspension(kStep);
  // From rest the suspension takes the whole depth of 0.05. The body is not moving, so the damper
  // adds nothing and the force is stiffness × 0.05: upward on the body, negative in
  // mSuspensionForce.
  EXPECT_FLOAT_EQ(w.mSuspensionPosition, 0.05f);
  EXPECT_NEAR(b.model.mForce.y, w.mStiffness * 0.05f, 1e-4f);
  EXPECT_FLOAT_EQ(w.mSuspensionForce, -w.mStiffness * 0.05f);
  w.ApplySuspension(kStep);  // once per substep
  EXPECT_NEAR(b.model.mForce.y, w.mStiffness * 0.05f, 1e-4f);

  // Pulled down by the damper harder than the spring pushes: no force.
  Bench<cFourWheelWheel, 1> pull;
  pull.wheel().ClearContacts();
  pull.Add({0, 1, 0}, 0.01f);
  // A body rising at 5 stretches the suspension, so its speed is negative. The starting
  // compression of 0.2 gives the spring a push that the damper has to outweigh; the result is then
  // exactly zero, not a downward pull.
  pull.model.SetVelocity({0.0f, 5.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
  pull.wheel().mSuspensionPosition = 0.2f;
  pull.wheel().ProcessContacts(kStep);
  EXPECT_LT(pull.wheel().mSuspensionSpeed, 0.0f);
  pull.wheel().ApplySuspension(kStep);
  EXPECT_EQ(pull.model.mForce, cVector3(0, 0, 0));

  // Compressed past its travel, the excess pushes the body out.
  Bench<cFourWheelWheel, 1> deep;
  deep.wheel().ClearContacts();
  // Already at the end of its travel, so all of the 0.2 depth is excess: the position stays at the
  // limit and the body is moved out by 0.2.
  deep.wheel().mSuspensionPosition = deep.wheel().mMaxPos;
  deep.Add({0, 1, 0}, 0.2f);
  deep.wheel().ProcessContacts(kStep);
  deep.wheel().ApplySuspension(kStep);
  EXPECT_EQ(deep.wheel().mSuspensionPosition, deep.wheel().mMaxPos);
  EXPECT_NEAR(deep.model.mPushOut.y, 0.2f, 1e-5f);
}

TEST(FourWheelWheel, BumpsMoveTheDepthWithTheDistanceTravelled) {
  const SurfaceMaterialProperties materials[2] = {{1, 1, 1, 0}, {1, 1, 1, 0}};
  // Row 0 is flat and row 1 is the one under test. The expected depths fit a wave of height 0.1
  // repeating every 2 units: lowest at distance 0, level at 0.5, highest at 1. At 0 the depth is
  // 0.05 − 0.1 = −0.05, and a negative depth means no contact.
  const SurfaceBumpProperties bumps[2] = {{0, 0}, {0.1f, 2.0f}};
  ASSERT_TRUE(PublishSurfacePhysics(materials, bumps, 2));
  struct Case {
    float distance;
    float depth;  // after the bump
    bool inContact;
  };
  // Attachment x + z is 0 here, so the phase is the distance.
  const Case cases[] = {{0.5f, 0.05f, true}, {0.0f, -0.05f, false}, {1.0f, 0.15f, true}};
  for (const Case& c : cases) {
    Bench<cFourWheelWheel, 1> b;
    b.wheel().SetFromParams(WheelParams(cVector3(0, 0, 0)));
    b.model.mDistance = c.distance;
    b.wheel().ClearContacts();
    // Selects row 1. Setting it after Commit is early enough, because the bump is applied in
    // ProcessContacts.
    b.Add({0, 1, 0}, 0.05f)->mContact.mBump = 1;
    b.wheel().ProcessContacts(kStep);
    EXPECT_EQ(b.wheel().mbInContact, c.inContact ? 1u : 0u) << c.distance;
    EXPECT_NEAR(b.wheel().mDeepestDepth, c.depth, 1e-5f) << c.distance;
  }
  // The tables are local arrays and the published state is shared, so it is withdrawn before they
  // go out of scope.
  PublishSurfacePhysics(nullptr, nullptr, 0);
}

TEST(FourWheelWheel, DrivenWheelSpinsPartlyWithTheEngineWhileSlipping) {
  Bench<cFourWheelWheel, 1> b;
  FourWheelParams p;
  b.model.mEngine.Setup(p.mEngine);
  b.model.mGearbox.Setup(p.mGearbox, p.mEngine.mEngineMaxRevs);
  b.model.mGearbox.Reset(1);
  b.model.mGearbox.mEngagement = 1.0f;
  b.model.mEngine.mRevs = 6000.0f;
  b.model.mLocal = {0.0f, 0.0f, 3.5f};
  cFourWheelWheel& w = b.wheel();
  w.SetFromParams(p.mWheels[2]);
  w.mDriven = 1;
  // Set by hand, since no contact is processed here; Update treats a wheel in the air differently.
  w.mbInContact = 1;
  b.model.mSlip = 0.5f;
  w.Update(kStep);
  const float roll = 3.5f / 0.35f;
  const float engine = 6000.0f * 0.10471976f / (4.0f * 23.0f);
  // Rolling gives 3.5 / 0.35 = 10. The engine gives 6000 rpm × π/30 = 628.3 rad/s, divided by the
  // gear ratio 4 and the multiplier 23, about 6.83. A slip of 0.5 mixes them evenly to about 8.41.
  EXPECT_NEAR(w.mSpinSpeed, 0.5f * roll + 0.5f * engine, 1e-3f);
  w.mbLocked = 1;
  // A lock of 0.75 leaves a quarter of the rolling speed, 2.5, and the engine's share is gone
  // although the wheel is still driven and slipping.
  w.mLockAmount = 0.75f;
  w.Update(kStep);
  EXPECT_NEAR(w.mSpinSpeed, 0.25f * roll, 1e-4f);
  // In neutral a driven wheel just rolls.
  w.mbLocked = 0;
  // The slip amount is still 0.5, so this shows that neutral alone removes the engine's share and
  // brings the spin back to 10.
  b.model.mGearbox.mDriveMode = Gearbox::kDriveNeutral;
  w.Update(kStep);
  EXPECT_NEAR(w.mSpinSpeed, roll, 1e-4f);
}

TEST(FourWheelWheel, DisabledWheelDoesNothing) {
  Bench<cFourWheelWheel, 1> b;
  // The contact is still committed to the wheel, so the zeros below show that all three calls
  // ignore it.
  b.wheel().mbEnabled = 0;
  b.wheel().ClearContacts();
  b.Add({0, 1, 0}, 0.1f);
  b.wheel().ProcessContacts(kStep);
  b.wheel().ApplySuspension(kStep);
  b.wheel().Update(kStep);
  EXPECT_EQ(b.wheel().mbInContact, 0u);
  EXPECT_EQ(b.model.mForce, cVector3(0, 0, 0));
  EXPECT_EQ(b.wheel().mSuspensionPosition, 0.0f);
}

// ---- Two-wheel ----

TEST(TwoWheelWheel, SteepContactsLoseGripAndLeaveAtTheSecondLimit) {
  struct Case {
    float degrees;
    bool bodyContact;
    bool inContact;
  };
  // The bike's wheel keeps much steeper contacts than the four-wheeler's: 70° is still its own,
  // 82° is shared with the body, and 86° belongs to the body alone. Contacts passed on lose all
  // friction, not nine tenths of it.
  const Case cases[] = {{70.0f, false, true}, {82.0f, true, true}, {86.0f, true, false}};
  for (const Case& c : cases) {
    Bench<cTwoWheelWheel, 1> b;
    b.wheel().ClearContacts();
    b.Add(Tilted(c.degrees), 0.05f, 1.0f, {0.3f, -1.0f, 0.2f});
    b.wheel().ProcessContacts(kStep);
    EXPECT_EQ(b.model.mContactCount, c.bodyContact ? 1 : 0) << c.degrees;
    EXPECT_EQ(b.wheel().mbInContact, c.inContact ? 1u : 0u) << c.degrees;
    if (c.bodyContact) {
      EXPECT_EQ(b.model.mpFirstContact->mFriction, 0.0f);
      // The sideways part of the offset, 0.3, is removed, so the contact exerts no rolling
      // leverage about the bike's long axis through that arm.
      EXPECT_EQ(b.model.mpFirstContact->mOffset, cVector3(0.0f, -1.0f, 0.2f));  // in the bike's plane
    }
  }
  // Crashed, 70° is beyond the crashed first limit (65°).
  Bench<cTwoWheelWheel, 1> crashed;
  crashed.model.mbCrashed = 1;
  crashed.wheel().ClearContacts();
  crashed.Add(Tilted(70.0f), 0.05f);
  crashed.wheel().ProcessContacts(kStep);
  EXPECT_EQ(crashed.model.mContactCount, 1);
}

TEST(TwoWheelWheel, CrashedWheelContactsAlsoActOnTheBody) {
  Bench<cTwoWheelWheel, 1> b;
  b.model.mbCrashed = 1;
  b.wheel().ClearContacts();
  b.Add({0, 1, 0}, 0.05f);
  // One unit to the side of the first, far enough not to be dropped as a duplicate, so both lists
  // must end with two contacts.
  b.Add({0, 1, 0}, 0.02f, 1.0f, {1, -1, 0});
  b.wheel().ProcessContacts(kStep);
  b.wheel().ApplySuspension(kStep);
  EXPECT_EQ(b.model.mContactCount, 2);
  EXPECT_EQ(b.wheel().mContactCount, 2);
  // Only the shallower one was pushed out of the body (along the axis: 0).
  EXPECT_EQ(b.model.mPushOut, cVector3(0, 0, 0));
  EXPECT_GT(b.model.mForce.y, 0.0f);
}

TEST(TwoWheelWheel, SpinIsHeldWithinItsLimits) {
  Bench<cTwoWheelWheel, 1> b;
  cTwoWheelWheel& w = b.wheel();
  w.SetFromParams(TwoWheelParams().mWheels[1]);
  w.mbInContact = 1;
  // At a radius of 0.25 this asks for a spin of −2000, which is held at the negative limit. The
  // next case asks for 0.04, small enough to be set to exactly zero.
  b.model.mLocal = {0.0f, 0.0f, -500.0f};
  w.Update(kStep);
  EXPECT_EQ(w.mSpinSpeed, -cTwoWheelWheel::kMaxSpinSpeed);
  b.model.mLocal = {0.0f, 0.0f, 0.01f};
  w.Update(kStep);
  EXPECT_EQ(w.mSpinSpeed, 0.0f);
  // In the air the spin decays by a tenth a substep.
  b.model.mLocal = {0.0f, 0.0f, 5.0f};
  w.Update(kStep);
  w.mbInContact = 0;
  w.Update(kStep);
  // The update on the ground gives 5 / 0.25 = 20, and the one in the air leaves nine tenths of it,
  // 18.
  EXPECT_NEAR(w.mSpinSpeed, 0.9f * 5.0f / 0.25f, 1e-4f);
}

TEST(Wheel, SavedStateRestoresTheWheel) {
  Bench<cTwoWheelWheel, 1> b;
  cTwoWheelWheel& w = b.wheel();
  // An ASSERT, because SaveState below writes into a fixed array of 48 bytes; if the size changes,
  // the test must stop before that write.
  ASSERT_EQ(w.GetStateSize(), 48);
  w.mSuspensionPosition = 0.1f;
  w.mSpinAngle = 1.5f;
  w.mbLocked = 1;
  w.mLockAmount = 0.25f;
  w.mTimeSinceContact = 0.5f;
  uint8_t record[48];
  w.SaveState(record);
  cTwoWheelWheel other;
  // The owner must be set before RestoreState, since the wheel centre depends on the body's
  // position.
  other.SetOwner(&b.model, &b.model);
  other.RestoreState(record);
  EXPECT_EQ(other.mSuspensionPosition, 0.1f);
  EXPECT_EQ(other.mSpinAngle, 1.5f);
  EXPECT_EQ(other.mbLocked, 1u);
  EXPECT_EQ(other.mLockAmount, 0.25f);
  EXPECT_EQ(other.mTimeSinceContact, 0.5f);
  // The body is not rotated, so its position, the attach point and 0.1 along the suspension axis
  // simply add up. The previous centre must equal it, or the first step after a restore would see
  // a jump.
  EXPECT_EQ(other.mCentre, b.model.mPosition + other.mAttachPoint + 0.1f * other.mSuspensionAxis);
  EXPECT_EQ(other.mPrevCentre, other.mCentre);
  EXPECT_EQ(cFourWheelWheel().GetStateSize(), 36);
}

}  // namespace
