// The physical object base, the Voviv body, the smashed-body pool, the
// object constraint and the level spatial table.
#include <gtest/gtest.h>

#include <cstring>

#include "physics/body/ObjectConstraint.h"
#include "physics/collision/CollisionCompound.h"
#include "physics/collision/LevelCollision.h"
#include "physics/sim/SmashBodyPool.h"
#include "physics/vehicle/cVovivBody.h"
#include "tests/physics/SimWorldScene.h"

namespace {

// Drives physics objects by hand: each test sets fields directly, runs a step or a query and
// compares the result with numbers worked out in advance. PlainObject adds nothing but a stored
// velocity to its base, so the answers read from it are the base's own. The Voviv tests lean on
// state outside the body, the contact pool and the world gravity, which VovivOnGround sets up anew
// for each instance. The later tests that need a level, other bodies or a contact pass build a
// scene of their own and hang their pieces into it.
class PlainObject : public cPhysicalObject {
 public:
  const cVector3& GetLocalVelocity() const override { return mVelocity; }
  cVector3 mVelocity{0, 0, 0};
};

TEST(PhysicalObject, BaseAnswersAndReplayRecord) {
  PlainObject object;
  EXPECT_EQ(object.GetNumWheels(), 0);
  EXPECT_EQ(object.GetWheel(0), nullptr);
  EXPECT_TRUE(object.CanCrashFromLean());
  EXPECT_TRUE(object.CanCrashFromRiderCollision());
  EXPECT_EQ(object.TakeImpactValue(), 0.0f);
  EXPECT_EQ(object.mGearbox.mGear, 1);
  EXPECT_EQ(object.mSteerExpFactor, 1.0f);
  EXPECT_EQ(object.mbCrashCheckEnabled, 1u);
  object.TriggerCrash(5);
  EXPECT_EQ(object.mbCrashed, 1u);
  EXPECT_EQ(object.mCrashReason, 5);
  object.SetImpactScale(2.5f);
  EXPECT_EQ(object.GetImpactScale(), 2.5f);

  // The record buffer below has a fixed 168 bytes, so a differing size must end the test before
  // SaveState writes into it.
  ASSERT_EQ(object.GetStateSize(), 168);
  object.ResetToPose({1, 2, 3}, kMatrix33Identity);
  object.mEngine.mRevs = 4000.0f;
  object.mGearbox.mGear = 3;
  object.mSteer = -0.5f;
  uint8_t record[168];
  object.SaveState(record);
  PlainObject other;
  // The target is a fresh object, with gear 1 and no crash, so gear 3 and crash reason 5 can come
  // only from the record.
  other.RestoreState(record);
  EXPECT_EQ(other.mPosition, cVector3(1, 2, 3));
  EXPECT_EQ(other.mEngine.mRevs, 4000.0f);
  EXPECT_EQ(other.mGearbox.mGear, 3);
  EXPECT_EQ(other.mSteer, -0.5f);
  EXPECT_EQ(other.mbCrashed, 1u);
  EXPECT_EQ(other.mCrashReason, 5);
}

// ---- Voviv ----

struct VovivOnGround {
  // Pool and gravity are globals, so they are set here rather than taken from whatever test ran
  // before. The body starts without a contact, which means in the air until Touch is called.
  VovivOnGround() {
    BodyContact::InitPool(BodyContact::kPoolSize);
    WorldGravity = kDefaultGravity;
    body.ResetToPose({0, 0, 0}, kMatrix33Identity);
    body.mPlayerNumber = 0;
    body.mFrame = {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}};  // push along +z, hop along +y
  }
  // Leaves the body with exactly one contact, its normal pointing up, however often it is called:
  // the pool and the body's own list are both emptied first.
  void Touch() {
    BodyContact::ResetPool();
    body.ClearContacts();
    BodyContact* c = BodyContact::Alloc(&body, nullptr);
    c->mNormal = {0, 1, 0};
    c->Commit();
  }
  cVovivBody body;
};

TEST(VovivBody, ReleasedChargePushesAlongTheFrame) {
  VovivOnGround v;
  v.Touch();
  const float dt = 0.05f;
  v.body.mControls[8] = 1.0f;
  // The first step only changes the state and adds no charge. The other three add 0.125 each, 2.5
  // per second times 0.05 s, which gives 0.375.
  for (int i = 0; i < 4; ++i) v.body.Simulate(dt);  // idle → charging, 3 × 0.125
  EXPECT_EQ(v.body.mChargeState, cVovivBody::kCharging);
  EXPECT_NEAR(v.body.mCharge, 0.375f, 1e-5f);
  v.body.mControls[8] = 0.0f;
  v.body.Simulate(dt);  // charges once more, then sees the release
  EXPECT_EQ(v.body.mChargeState, cVovivBody::kChargeRelease);
  EXPECT_NEAR(v.body.mCharge, 0.5f, 1e-5f);
  v.body.Simulate(dt);  // the push, at rest
  // Half a charge gives 450 × 0.5 / 60 = 3.75. The divisor is a fixed 60 although the step is 0.05
  // s, so the push does not grow with the step length.
  EXPECT_NEAR(v.body.mLinearImpulse.z, 450.0f * 0.5f / 60.0f, 1e-3f);
  EXPECT_NEAR(v.body.mLinearImpulse.y, 0.0f, 1e-6f);
  EXPECT_EQ(v.body.mCharge, 0.0f);
  EXPECT_EQ(v.body.mChargeState, cVovivBody::kChargeIdle);
  EXPECT_EQ(v.body.mGripTimer, 0.5f);
}

TEST(VovivBody, InTheAirHalfGravityAndNoHop) {
  VovivOnGround v;
  v.body.mControls[0] = 1.0f;
  v.body.Simulate(0.016f);
  EXPECT_NEAR(v.body.mForce.y, 0.5f * v.body.mMass * kDefaultGravity.y, 1e-4f);
  // On the ground the same press (after letting go) hops.
  v.body.mControls[0] = 0.0f;
  // This step lets the body see the control released. Without it the next press would count as one
  // held since the air, and a held control does not hop.
  v.body.Simulate(0.016f);
  v.Touch();
  v.body.mControls[0] = 1.0f;
  v.body.Simulate(0.016f);
  // The expected force holds one step's gravity and hop, with nothing left from the two steps in
  // the air: mForce does not add up over Simulate calls.
  EXPECT_NEAR(v.body.mForce.y, v.body.mMass * kDefaultGravity.y + cVovivBody::kHopForce, 1e-3f);
  // Held down it does not hop again.
  v.body.Simulate(0.016f);
  EXPECT_NEAR(v.body.mForce.y, v.body.mMass * kDefaultGravity.y, 1e-3f);
}

// A Voviv left standing goes to sleep, and a sleeping body gathers no
// contacts: his presses must still wake him and act as on the ground.
TEST(VovivBody, AsleepAtRestAPressWakesAndActs) {
  struct Case {
    const char* what;
    int control;
    int chargeState;
    float charge;
  };
  // A control of -1 presses nothing, so in the second case the pending release alone has to wake
  // the body.
  const Case cases[] = {{"hop", 0, cVovivBody::kChargeIdle, 0.0f},
                        {"released charge", -1, cVovivBody::kChargeRelease, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VovivOnGround v;
    v.body.mState = kBodyFrozen;
    v.body.mChargeState = c.chargeState;
    v.body.mCharge = c.charge;
    if (c.control >= 0) v.body.mControls[c.control] = 1.0f;
    v.body.Simulate(0.016f);
    EXPECT_FALSE(v.body.IsFrozen());
    if (c.control >= 0) {
      // There was no Touch, yet full gravity is expected here and not the half used in the air.
      EXPECT_NEAR(v.body.mForce.y, v.body.mMass * kDefaultGravity.y + cVovivBody::kHopForce, 1e-3f);
    } else {
      EXPECT_NEAR(v.body.mLinearImpulse.z, 450.0f / 60.0f, 1e-3f);
      EXPECT_EQ(v.body.mChargeState, cVovivBody::kChargeIdle);
    }
  }
  // Without input he sleeps on.
  VovivOnGround idle;
  idle.body.mState = kBodyFrozen;
  idle.body.Simulate(0.016f);
  EXPECT_TRUE(idle.body.IsFrozen());
}

TEST(VovivBody, UnsetParametersHaveWorkingValues) {
  cVovivBody body;
  EXPECT_GT(body.mInputDecayRate, 0.0f);
  EXPECT_GT(body.mSpeedScale, 0.0f);
  // Zeroed from outside they still give finite pushes.
  body.mInputDecayRate = 0.0f;
  body.mSpeedScale = 0.0f;
  body.mChargeState = cVovivBody::kChargeRelease;
  body.mCharge = 1.0f;
  // A small pool is enough for the single contact this test needs.
  BodyContact::InitPool(4);
  BodyContact* c = BodyContact::Alloc(&body, nullptr);
  c->Commit();
  body.Simulate(0.1f);
  EXPECT_TRUE(std::isfinite(body.mLinearImpulse.y) && std::isfinite(body.mInputMemory));
  // The pool outlives the test, so its normal size is put back for whatever runs next.
  BodyContact::InitPool(BodyContact::kPoolSize);
}

// ---- Smashed-body pool ----

TEST(SmashBodyPool, FirstInFirstOutWithAFixedSize) {
  SmashBodyPool pool;
  ASSERT_TRUE(pool.Create(0));
  EXPECT_EQ(pool.Acquire(), nullptr);
  pool.Release(new cPhysicsBody);  // into a full pool: deleted (the sanitizer sees no leak)
  EXPECT_EQ(pool.GetCount(), 0);

  ASSERT_TRUE(pool.Create(3));
  EXPECT_EQ(pool.GetCount(), 3);
  // With bodies 1, 2 and 3 queued, a is 1 and b is 2. Releasing a puts it behind 3, so c is 3,
  // then a comes again, and the pool is empty.
  cPhysicsBody* a = pool.Acquire();
  cPhysicsBody* b = pool.Acquire();
  pool.Release(a);
  cPhysicsBody* c = pool.Acquire();
  EXPECT_NE(c, a);  // the third body comes first
  EXPECT_EQ(pool.Acquire(), a);
  EXPECT_EQ(pool.Acquire(), nullptr);
  // All three go back first, because Create deletes what the pool holds and nothing here would
  // free a body still out.
  pool.Release(b);
  pool.Release(a);
  pool.Release(c);
  ASSERT_TRUE(pool.Create(2));  // deletes what it held, makes the new number
  EXPECT_EQ(pool.GetCount(), 2);
  EXPECT_EQ(pool.GetCapacity(), 2);
}

TEST(SmashBodyPool, AWokenPieceWakesThePileAroundIt) {
  sim_scene::World scene;
  auto& near = scene.AddBall({0, 0.5f, 0}, 0.5f);
  auto& far = scene.AddBall({10, 0.5f, 0}, 0.5f);
  near.mBody.Deactivate();
  far.mBody.Deactivate();
  SmashPieceBody piece;
  CollisionSphereSet spheres;
  const cSphere s({0, 0, 0}, 0.5f);
  spheres.CopySpheres(&s, 1);
  spheres.mpOwner = &piece;
  // Two radii of 0.5 at a distance of 1.05 leave a gap of 0.05, so the wake has to reach a little
  // past touching. The far ball is 7.95 away from the piece's surface.
  spheres.SetTransform({1.05f, 0.5f, 0}, kMatrix33Identity);
  piece.mpCollisionVolume = &spheres;
  // The piece is put to sleep first, so that Activate is a real change from asleep to awake.
  piece.Deactivate();
  piece.Activate();
  EXPECT_FALSE(near.mBody.IsFrozen());
  EXPECT_TRUE(far.mBody.IsFrozen());
}

// ---- Object constraint ----

TEST(ObjectConstraint, SlowAnchorsAreLeftAloneFastOnesCapped) {
  cPhysicsBody body;
  body.ResetToPose({0, 0, 0}, kMatrix33Identity);
  ObjectConstraint constraint;
  constraint.Set(&body, 0, 0, 0, 0, 0, 0, 0.05f, 5.0f);
  body.SetVelocity({0.03f, 0, 0}, {0, 0, 0});
  constraint.Prepare();
  EXPECT_FALSE(constraint.Apply());
  EXPECT_FLOAT_EQ(body.mLinearVelocity.x, 0.03f);

  body.SetVelocity({50, 0, 0}, {0, 0, 0});
  // Prepare runs again after each change of velocity or anchor, before the result is read.
  constraint.Prepare();
  EXPECT_TRUE(constraint.Apply());
  EXPECT_NEAR(body.mLinearVelocity.x, 40.0f, 1e-3f);  // an impulse for 10, not 50

  // An error of 1 is closed over 5 steps of 1/60 s.
  constraint.Set(&body, 0, 0, 0, 0, -1, 0, 0.05f, 5.0f);
  constraint.Prepare();
  // Closing 1 in 5/60 s takes a speed of 12, of which 0.99 is expected: 11.88. Prepare alone sets
  // this value.
  EXPECT_NEAR(constraint.mCorrectionVelocity.y, 0.99f * 12.0f, 1e-3f);
}

// ---- Level spatial table ----

TEST(LevelSpatialTable, FilesInstancesAndWalksEachOnce) {
  sim_scene::World scene;
  // Three instances: two small ones at opposite corners and one spanning all.
  CollisionTriMesh meshes[3];
  const cBBox boxes[3] = {{{0, 0, 0}, {1, 1, 1}}, {{99, 0, 99}, {100, 1, 100}}, {{0, 0, 0}, {100, 1, 100}}};
  const CollisionTriMesh* instances[4];
  for (int i = 0; i < 3; ++i) {
    meshes[i].mBounds = boxes[i];
    instances[i] = &meshes[i];
  }
  instances[3] = nullptr;  // a world object without a volume
  LevelSpatialTable table;
  ASSERT_TRUE(table.Build(instances, 4));
  // The null entry is skipped, so four instances given make three entries.
  EXPECT_EQ(table.GetEntryCount(), 3);
  int32_t links = 0;
  for (int32_t z = 0; z < 16; ++z)
    for (int32_t x = 0; x < 16; ++x)
      for (const LevelSpatialTable::Link* l = table.GetCell(x, z); l != nullptr; l = l->mpNext) ++links;
  // Each small box lies in one cell, and the large one is linked in all 16 × 16 cells.
  EXPECT_EQ(links, 1 + 1 + 256);

  int32_t visits = 0;
  // The comma expression counts the call and returns 0. The large instance is linked from 256
  // cells but must be visited once, hence 3 visits and not 258.
  table.Walk(cBBox({-1, 0, -1}, {101, 1, 101}), [&](const CollisionTriMesh&) { return ++visits, 0; });
  EXPECT_EQ(visits, 3);
  visits = 0;
  // Only the large box reaches the middle, so the small ones in the corners must not turn up.
  table.Walk(cBBox({50, 0, 50}, {51, 1, 51}), [&](const CollisionTriMesh&) { return ++visits, 0; });
  EXPECT_EQ(visits, 1);
  visits = 0;
  table.Walk(cBBox({200, 0, 200}, {201, 1, 201}), [&](const CollisionTriMesh&) { return ++visits, 0; });
  EXPECT_EQ(visits, 0);

  LevelSpatialTable empty;
  // A table built from nothing but a null still builds, and its Walk answers 0 instead of the
  // callback's 1.
  ASSERT_TRUE(empty.Build(instances + 3, 1));
  EXPECT_EQ(empty.Walk(boxes[2], [](const CollisionTriMesh&) { return 1; }), 0);
}

TEST(LevelSpatialTable, CompoundsMeetOnlyTheSkinSphereSetsAlsoInstances) {
  sim_scene::World scene;
  // A static instance: a floor copy raised to y = 2 under both volumes.
  physics_scene::SkinWriter writer;
  writer.AddQuad({-50, 2, -50}, {-50, 2, 50}, {50, 2, 50}, {50, 2, -50}, 0);
  const std::vector<uint8_t> bytes = writer.Bytes();
  CollisionTriMesh instance;
  ASSERT_TRUE(instance.SetSkinData(bytes.data(), bytes.size()));
  const CollisionTriMesh* instances[1] = {&instance};
  LevelSpatialTable table;
  ASSERT_TRUE(table.Build(instances, 1));
  scene.mLevel.mpStatics = &table;

  // The ball's lowest point is at 2.45 - 0.5 = 1.95, which is 0.05 below the raised quad. The
  // compound's sphere has the same height and radius, so only the kind of volume can explain a
  // different outcome.
  auto& ball = scene.AddBall({5, 2.45f, -5}, 0.5f);
  cPhysicsBody body;
  body.ResetToPose({-5, 2.45f, 5}, kMatrix33Identity);
  CollisionCompound compound;
  const cSphere s({0, 0, 0}, 0.5f);
  compound.mSpheres.CopySpheres(&s, 1);
  compound.mpOwner = compound.mSpheres.mpOwner = compound.mHull.mpOwner = &body;
  compound.SetTransform(body.mPosition, kMatrix33Identity);
  sim_scene::TestEntity entity;
  entity.mpBody = &body;
  entity.mpVolume = &compound;
  scene.mClient.Add(&entity);

  CollideObjectsWithWorld();
  EXPECT_EQ(ball.mBody.mContactCount, 1);
  EXPECT_EQ(ball.mContactCalls, 1);
  EXPECT_EQ(body.mContactCount, 0);
  // The table is declared after the scene and so is destroyed before it. Clearing the pointer
  // keeps the level from holding a dead table.
  scene.mLevel.mpStatics = nullptr;
}

}  // namespace
