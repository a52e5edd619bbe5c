// The rigid body: set-up, integration, drag, sleep and activity, push-out,
// save and restore, forces and impulses.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "physics/body/BodyContact.h"
#include "physics/body/cPhysicsBody.h"

namespace {

// One step is a sixtieth of a second, and the tests turn step counts into time with it: 30 steps
// are half a second, 120 steps two seconds.
constexpr float kDt = 1.0f / 60.0f;

bool IsFiniteVector(const cVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Gravity and the contact pool are shared by all bodies, so the fixture sets both before each test
// and no test depends on what another one left.
class PhysicsBodyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WorldGravity = kDefaultGravity;
    BodyContact::InitPool(BodyContact::kPoolSize);
    BodyContact::ResetPool();
  }
  // One test below overwrites the gravity. Restoring it here also works when an assertion ends a
  // test early.
  void TearDown() override { WorldGravity = kDefaultGravity; }

  // One world contact straight under the body, so that the sleep test runs.
  static void AddGroundContact(cPhysicsBody& body) {
    // The null second body makes this a contact with the world, which is what the sleep rule looks
    // for.
    BodyContact* c = BodyContact::Alloc(&body, nullptr);
    // A fatal assertion leaves only this helper, so the calling test runs on without its contact.
    ASSERT_NE(c, nullptr);
    // The contact point lies half a unit below the centre and all depths are zero, so there is no
    // overlap to correct and the body stays where it is.
    c->mOffset = {0, -0.5f, 0};
    c->mOtherOffset = {0, 0, 0};
    c->mNormal = {0, 1, 0};
    c->mPlaneDistance = 0;
    c->mDepth = 0;
    c->mPlaneDepth = 0;
    c->Commit();
  }
};

TEST_F(PhysicsBodyTest, NewBodyIsActiveAtTheOriginWithUnitMass) {
  cPhysicsBody body;
  EXPECT_EQ(body.mState, kBodyActive);
  EXPECT_EQ(body.mPosition, cVector3(0, 0, 0));
  EXPECT_EQ(body.mOrientation, cQuat(0, 0, 0, 1));
  EXPECT_EQ(body.mMass, 1.0f);
  EXPECT_EQ(body.mInvMass, 1.0f);
  EXPECT_EQ(body.mBodyInertia, kMatrix33Identity);
  EXPECT_EQ(body.mHardness, 0.3f);
  EXPECT_EQ(body.mFriction, 1.0f);
  EXPECT_EQ(body.mTooFewContactsTime, 9e30f);
  EXPECT_EQ(body.mContactCount, 0);
  EXPECT_EQ(body.GetStateSize(), 60);
}

TEST_F(PhysicsBodyTest, ImmovableBodyHasNoInverseMassAndTakesNoImpulse) {
  cPhysicsBody body;
  PhysicsBodyDesc desc;
  // Zero mass is the input for an immovable body. The inverse must come out as 0 and not as the
  // infinity that 1 / 0 would give.
  desc.mMass = 0.0f;
  body.Setup(desc);
  EXPECT_EQ(body.mInvMass, 0.0f);
  // With inverse mass and inverse inertia both zero, the usual impulse quotient has a zero
  // denominator, so the call must return 0 instead of dividing. UpdateWorldInertia then carries
  // the zeroed body tensor into the world.
  body.mBodyInvInertia = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  body.UpdateWorldInertia();
  EXPECT_EQ(body.ContactImpulse({0, -1, 0}, {0, 1, 0}, 5.0f), 0.0f);
}

// The velocity is updated first and the position moves with the new velocity: v = -25 / 60 =
// -0.4167, then y = v / 60 = -0.0069. An explicit step would leave y at 0 after the first call.
TEST_F(PhysicsBodyTest, GravityIntegratesSemiImplicitly) {
  cPhysicsBody body;
  body.ApplyGravity(kDt);
  body.Integrate(kDt);
  EXPECT_FLOAT_EQ(body.mLinearVelocity.y, -25.0f * kDt);
  EXPECT_FLOAT_EQ(body.mPosition.y, -25.0f * kDt * kDt);
  // Integrate empties the accumulated force, so a force has to be applied again for each step.
  EXPECT_EQ(body.mForce, cVector3(0, 0, 0));
  EXPECT_EQ(body.mPrevPosition, cVector3(0, 0, 0));
}

TEST_F(PhysicsBodyTest, SpinTurnsTheBodyRightHandedAboutTheWorldAxis) {
  cPhysicsBody body;
  body.SetVelocity({0, 0, 0}, {0, 0, 3.14159265f});  // half a turn a second about z
  // Thirty steps make half a second, hence a turn of pi / 2. The tolerance leaves room for the
  // error that builds up over the steps.
  for (int i = 0; i < 30; ++i) body.Integrate(kDt);
  // A quarter turn about z takes the body's x axis to world y.
  EXPECT_NEAR(body.mRotation.row[0].y, 1.0f, 1e-3f);
  // The body's y axis ends on world -x. A turn the other way would flip both signs.
  EXPECT_NEAR(body.mRotation.row[1].x, -1.0f, 1e-3f);
}

TEST_F(PhysicsBodyTest, NonUniformDragStopsAComponentInsteadOfReversingIt) {
  cPhysicsBody body;
  // The mass is 1, so momentum equals velocity. In x the drag would take 1000 * 2 / 60 = 33.3 from
  // a momentum of 2, so it stops at 0; in y it takes 0.5 * 3 / 60 = 0.025; in z there is no drag.
  body.mLinearResistance = {1000.0f, 0.5f, 0.0f};  // unequal: the per-component rule
  // The linear values were written straight into the member, and it is this call that brings the
  // flag checked next up to date. Keep it after the write.
  body.SetAngularResistance({0, 0, 0});
  ASSERT_EQ(body.mbNonUniformResistance, 1u);
  body.SetMomenta({2.0f, 3.0f, 4.0f}, {0, 0, 0});
  body.Integrate(kDt);
  EXPECT_EQ(body.mLinearMomentum.x, 0.0f);
  EXPECT_FLOAT_EQ(body.mLinearMomentum.y, 3.0f - 0.5f * 3.0f * kDt);
  EXPECT_EQ(body.mLinearMomentum.z, 4.0f);
}

TEST_F(PhysicsBodyTest, UniformDragActsAsAForce) {
  cPhysicsBody body;
  body.mLinearResistance = {2.0f, 2.0f, 2.0f};
  body.SetAngularResistance({0, 0, 0});
  ASSERT_EQ(body.mbNonUniformResistance, 0u);
  body.SetMomenta({1.0f, 0, 0}, {0, 0, 0});
  body.Integrate(kDt);
  // The drag force is -2 * 1, and one step of it leaves 1 - 2 / 60 = 0.9667.
  EXPECT_FLOAT_EQ(body.mLinearMomentum.x, 1.0f - 2.0f * kDt);
}

TEST_F(PhysicsBodyTest, DoNotMoveKeepsThePoseAndReadsZeroVelocity) {
  cPhysicsBody body;
  body.ResetToPose({1, 2, 3}, kMatrix33Identity);
  body.SetVelocity({5, 0, 0}, {0, 1, 0});
  // The velocity is set before the lock, so the zeros read below show that the lock suppresses
  // real motion.
  body.SetDoNotMove(1);
  body.ApplyGravity(kDt);
  body.Integrate(kDt);
  EXPECT_EQ(body.mPosition, cVector3(1, 2, 3));
  EXPECT_EQ(body.mLinearVelocity, cVector3(0, 0, 0));
  EXPECT_EQ(body.mAngularVelocity, cVector3(0, 0, 0));
  // The force is emptied even though the body does not move. Otherwise gravity would pile up for
  // as long as the lock is on.
  EXPECT_EQ(body.mForce, cVector3(0, 0, 0));
}

// Overlaps of the same sign are not summed: -0.2 and -0.5 give -0.5, not -0.7, so two contacts
// that report the same overlap do not push twice. Opposite signs add: -0.2 + 0.5 = 0.3. From zero,
// the added value is taken as it is.
TEST_F(PhysicsBodyTest, PushOutKeepsTheLargerOfLikeSignsAndAddsOpposites) {
  struct Case {
    float accumulated, added, expected;
  };
  const Case cases[] = {
      {-0.2f, -0.5f, -0.5f}, {-0.5f, -0.2f, -0.5f}, {0.2f, 0.5f, 0.5f}, {0.5f, 0.2f, 0.5f},
      {-0.2f, 0.5f, 0.3f},   {0.5f, -0.2f, 0.3f},   {0.0f, 0.4f, 0.4f}, {0.0f, -0.4f, -0.4f},
  };
  for (const Case& c : cases) {
    cPhysicsBody body;
    body.mPushOut = {c.accumulated, 0, 0};
    body.AddPushOut({c.added, 0, 0}, {0, 0, 0});
    EXPECT_FLOAT_EQ(body.mPushOut.x, c.expected) << c.accumulated << " + " << c.added;
  }
}

TEST_F(PhysicsBodyTest, RestingBodySettlesAfterTheNoMovementTimeAndFreezesAfterTheSettleTime) {
  cPhysicsBody body;
  float time = 0.0f;
  float smallestFactor = 1.0f;
  float settlingAt = -1.0f, frozenAt = -1.0f;
  // The limit of 200 steps, about 3.3 seconds, ends the loop if the body never freezes; the
  // expected time is about 1.3 seconds.
  for (int i = 0; i < 200 && frozenAt < 0.0f; ++i) {
    // The pool is reset and the body's contacts are cleared before the new one is made, so each
    // step sees exactly one contact.
    BodyContact::ResetPool();
    body.ClearContacts();
    AddGroundContact(body);
    body.ResolveContacts(kDt);
    body.Integrate(kDt);
    time += kDt;
    if (body.mState == kBodySettling) {
      // Only the first settling step is recorded, because the state holds for many steps.
      if (settlingAt < 0.0f) settlingAt = time;
      smallestFactor = std::fmin(smallestFactor, body.mSleepFactor[0]);
    }
    if (body.mState == kBodyFrozen) frozenAt = time;
  }
  // No gravity is applied, so the body is at rest from the start. Settling is due about one step
  // after 0.8 seconds and freezing 0.5 seconds later, each within 2.5 steps.
  EXPECT_NEAR(settlingAt, 0.8f + kDt, 2.5f * kDt);
  EXPECT_NEAR(frozenAt - settlingAt, 0.5f, 2.5f * kDt);
  // The sleep factor falls while the body settles, but it must not go below 0.1.
  EXPECT_GE(smallestFactor, 0.1f);
  EXPECT_EQ(body.mLinearVelocity, cVector3(0, 0, 0));

  // Frozen: no longer integrated.
  body.ApplyGravity(kDt);
  body.Integrate(kDt);
  EXPECT_EQ(body.mPosition, cVector3(0, 0, 0));
}

TEST_F(PhysicsBodyTest, BodyWithoutWorldContactNeverSleepsUnlessAllowed) {
  for (uint32_t allowed : {0u, 1u}) {
    cPhysicsBody body;
    body.mbSleepWithoutGround = allowed;
    // 120 steps are two seconds, longer than the 1.3 seconds a resting body needs to freeze.
    // Integrate is not called, so ResolveContacts alone drives the sleep timers here.
    for (int i = 0; i < 120; ++i) {
      body.ClearContacts();
      body.ResolveContacts(kDt);
    }
    EXPECT_EQ(body.mState, allowed ? kBodyFrozen : kBodyActive) << allowed;
  }
}

TEST_F(PhysicsBodyTest, ActivateFollowsTheStateTable) {
  cPhysicsBody body;
  // Frozen → active: motion cleared, rest pose taken.
  body.SetMomenta({1, 0, 0}, {0, 1, 0});
  // Deactivate zeroes the velocities only. The momenta stay until Activate clears them, so that
  // the old motion does not come back.
  body.Deactivate();
  EXPECT_EQ(body.mState, kBodyFrozen);
  EXPECT_EQ(body.mLinearVelocity, cVector3(0, 0, 0));
  EXPECT_EQ(body.mLinearMomentum, cVector3(1, 0, 0));  // momenta kept while frozen
  // The body is moved while frozen, so the rest position checked below must be read at activation
  // and not at the moment of freezing.
  body.mPosition = {4, 0, 0};
  body.Activate();
  EXPECT_EQ(body.mState, kBodyActive);
  EXPECT_EQ(body.mLinearMomentum, cVector3(0, 0, 0));
  EXPECT_EQ(body.mRestPosition, cVector3(4, 0, 0));

  // Settling with time counted keeps its sleep factors; without, resets them.
  body.UpdateSleepTimer(0.25f);
  ASSERT_EQ(body.mState, kBodySettling);
  // Half of the 0.5 second settle time has passed, so the factor is 1 - 0.25 / 0.5 = 0.5.
  ASSERT_FLOAT_EQ(body.mSleepFactor[0], 0.5f);
  body.mNoMovementTimer = 0.1f;
  body.Activate();
  EXPECT_EQ(body.mSleepFactor[0], 0.5f);
  body.UpdateSleepTimer(0.25f);
  // With this timer at zero Activate must put the factor back to 1, whereas 0.1 left it at 0.5.
  body.mNoMovementTimer = 0.0f;
  body.Activate();
  EXPECT_EQ(body.mSleepFactor[0], 1.0f);

  // The script's DeactivatePhysics: one call of a second freezes a body.
  body.UpdateSleepTimer(1.0f);
  EXPECT_EQ(body.mState, kBodyFrozen);
}

TEST_F(PhysicsBodyTest, ZeroTimesAndZeroGravityGiveNoNaN) {
  struct Case {
    cVector3 gravity;
    float dt, settleTime;
  };
  // The cases zero the gravity, the time step and the settle time in turn, then all three
  // together. Each is a value that a formula could divide by.
  const Case cases[] = {
      {{0, 0, 0}, kDt, 0.5f}, {{0, -25, 0}, 0.0f, 0.5f}, {{0, -25, 0}, kDt, 0.0f}, {{0, 0, 0}, 0.0f, 0.0f}};
  for (const Case& c : cases) {
    WorldGravity = c.gravity;
    cPhysicsBody body;
    PhysicsBodyDesc desc;
    desc.mSettleTime = c.settleTime;
    desc.mResistance = {0.5f, 1.0f, 2.0f};
    body.Setup(desc);
    body.SetVelocity({1, 2, 3}, {0.5f, 0.1f, 0});
    // The loop is long enough to pass through settling and freezing where time advances. A NaN
    // spreads through later arithmetic, so one check at the end is enough.
    for (int i = 0; i < 200; ++i) {
      BodyContact::ResetPool();
      body.ClearContacts();
      AddGroundContact(body);
      body.ResolveContacts(c.dt);
      body.ApplyGravity(c.dt);
      body.ApplyCollisionImpulses(c.dt);
      body.Integrate(c.dt);
      // The direct call also runs the sleep factor formula for a body that has not come to rest by
      // itself.
      body.UpdateSleepTimer(c.dt);
    }
    EXPECT_TRUE(IsFiniteVector(body.mPosition) && IsFiniteVector(body.mLinearMomentum) &&
                IsFiniteVector(body.mAngularVelocity) && std::isfinite(body.mSleepFactor[0]))
        << "dt " << c.dt << " settle " << c.settleTime;
  }
}

TEST_F(PhysicsBodyTest, SaveAndRestoreGiveBackTheStateAndEmptyTheRest) {
  cPhysicsBody body;
  body.ResetToPose({1, 2, 3}, cMatrix33::RotationY(0.7f));
  body.SetMomenta({0.5f, -1, 2}, {0.1f, 0.2f, 0.3f});
  // This starts the settling, so that the saved state and timer differ from those of a new body.
  body.UpdateSleepTimer(0.2f);
  uint8_t record[cPhysicsBody::kStateSize];
  body.SaveState(record);

  cPhysicsBody restored;
  // Force, push-out and contact are filled with leftovers, to show that restoring empties what the
  // record does not carry.
  restored.mForce = {1, 1, 1};
  restored.mPushOut = {1, 1, 1};
  AddGroundContact(restored);
  restored.RestoreState(record);
  EXPECT_EQ(restored.mPosition, body.mPosition);
  EXPECT_EQ(restored.mLinearMomentum, body.mLinearMomentum);
  EXPECT_EQ(restored.mAngularMomentum, body.mAngularMomentum);
  EXPECT_EQ(restored.mOrientation, body.mOrientation);
  EXPECT_EQ(restored.mState, body.mState);
  EXPECT_EQ(restored.mSettleTimer, body.mSettleTimer);
  EXPECT_EQ(restored.mForce, cVector3(0, 0, 0));
  EXPECT_EQ(restored.mPushOut, cVector3(0, 0, 0));
  EXPECT_EQ(restored.mContactCount, 0);
  EXPECT_EQ(restored.mpFirstContact, nullptr);
  // The previous position equals the restored one, so the jump does not count as motion.
  EXPECT_EQ(restored.mPrevPosition, body.mPosition);
}

TEST_F(PhysicsBodyTest, ForcesAndImpulsesAtPoints) {
  cPhysicsBody body;
  body.AddForceAtPoint({0, 0, 2}, {1, 0, 0});
  EXPECT_EQ(body.mForce, cVector3(0, 0, 2));
  // Torque is arm x force: (1, 0, 0) x (0, 0, 2) = (0, -2, 0).
  EXPECT_EQ(body.mTorque, cVector3(0, -2, 0));
  body.AddTorqueAtPoint({0, 1, 0}, {0, 0, 1});
  EXPECT_EQ(body.mTorque, cVector3(0, -1, 0));
  // A torque at a point also adds the force arm x torque: (0, 0, 1) x (0, 1, 0) = (-1, 0, 0), on
  // top of the (0, 0, 2) from before.
  EXPECT_EQ(body.mForce, cVector3(-1, 0, 2));

  // Unit mass and identity inertia make velocities and momenta the same numbers. The forces above
  // play no part, since nothing is integrated.
  body.AddImpulse({0, 0, 1}, {1, 0, 0});
  EXPECT_EQ(body.mLinearVelocity, cVector3(0, 0, 1));
  EXPECT_EQ(body.mAngularMomentum, cVector3(0, -1, 0));
  EXPECT_EQ(body.mAngularVelocity, cVector3(0, -1, 0));

  // The velocity-only form leaves the momenta alone.
  cPhysicsBody other;
  other.ApplyImpulseAtPoint({0, 0, 1}, {1, 0, 0});
  EXPECT_EQ(other.mLinearVelocity, cVector3(0, 0, 1));
  EXPECT_EQ(other.mAngularVelocity, cVector3(0, -1, 0));
  // UpdateVelocities derives velocities from momenta, so calling it after this form would lose the
  // change.
  EXPECT_EQ(other.mLinearMomentum, cVector3(0, 0, 0));
}

TEST_F(PhysicsBodyTest, VelocitiesFollowMomentaInRotatedBodies) {
  cPhysicsBody body;
  // Three different moments in a turned body expose a mix-up of body and world axes, which an
  // identity tensor would hide.
  body.SetInertiaTensor({{2, 0, 0}, {0, 4, 0}, {0, 0, 8}});
  body.ResetToPose({0, 0, 0}, cMatrix33::RotationY(0.5f));
  body.SetVelocity({1, 2, 3}, {0.3f, -0.2f, 0.1f});
  // Deriving the velocity back from the momentum gives what was set.
  body.UpdateVelocities();
  EXPECT_NEAR(body.mAngularVelocity.x, 0.3f, 1e-5f);
  EXPECT_NEAR(body.mAngularVelocity.y, -0.2f, 1e-5f);
  EXPECT_NEAR(body.mAngularVelocity.z, 0.1f, 1e-5f);
  EXPECT_FLOAT_EQ(body.mSpeed, std::sqrt(14.0f));
}

}  // namespace
