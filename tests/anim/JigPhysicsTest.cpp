// The light physics system: the order of a step (gravity once, trial poses
// only for contacts), contact push-out and the roof rule, the leash, the two
// solver loops and their iteration counts, steps without time, contacts
// with ordinary bodies and between the system's own bodies, registration.
#include "anim/JigPhysics.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "JigScene.h"
#include "anim/JigBody.h"
#include "anim/JigConstraint.h"
#include "anim/JigTests.h"
#include "support/DebugCapture.h"
#include "tests/physics/SimWorldScene.h"

namespace {

using jig_scene::kStep;
using jig_scene::Scene;
using jig_scene::SetUpJigBall;

constexpr float kJigGravity = -25.0f * JigBody::kDefaultGravityScale;

TEST(JigPhysicsTest, GravityActsOncePerStepAndTrialPosesLeaveNoTrace) {
  Scene scene;
  JigBody ball;
  SetUpJigBall(ball, {0, 10, 0}, 0.5f);
  ASSERT_TRUE(scene.mPhysics.AddBody(&ball));
  scene.Step();
  EXPECT_FLOAT_EQ(ball.mLinearVelocity.y, kJigGravity * kStep);
  EXPECT_FLOAT_EQ(ball.mPosition.y, 10.0f + kJigGravity * kStep * kStep);
  EXPECT_EQ(ball.mPrevLinearVelocity.y, 0.0f);  // the step's start, kept by the trial
  EXPECT_EQ(ball.mPrevPosition.y, 10.0f);
  // The volume sweeps from the start of the step to its end.
  EXPECT_FLOAT_EQ(ball.mVolume.mpWorld[0].centre.y, ball.mPosition.y);
  EXPECT_EQ(ball.mVolume.mpPrevious[0].centre.y, 10.0f);
  scene.mPhysics.RemoveBody(&ball);
}

// Resting contacts are left alone up to 0.005 deep; deeper ones push out at
// 12 per unit of depth, at most 2 units per second.
TEST(JigPhysicsTest, PushOutStartsBeyondTheAllowedPenetration) {
  struct Case {
    float depth;
    float low, high;  // the upward speed after one step
  };
  const Case cases[] = {{0.0f, -0.01f, 0.01f}, {0.1f, 1.1f, 1.3f}, {0.4f, 1.99f, 2.01f}};
  for (const Case& c : cases) {
    Scene scene;
    JigBody ball;
    SetUpJigBall(ball, {0, 0.5f - c.depth, 0}, 0.5f);
    ASSERT_TRUE(scene.mPhysics.AddBody(&ball));
    scene.Step();
    EXPECT_GT(ball.mLinearVelocity.y, c.low) << c.depth;
    EXPECT_LT(ball.mLinearVelocity.y, c.high) << c.depth;
    scene.mPhysics.RemoveBody(&ball);
  }
}

TEST(JigPhysicsTest, ABallDroppedOnTheFloorComesToRestOnIt) {
  Scene scene;
  JigBody ball;
  SetUpJigBall(ball, {3, 2, -4}, 0.5f);
  ASSERT_TRUE(scene.mPhysics.AddBody(&ball));
  scene.Run(2.0f);
  EXPECT_NEAR(ball.mPosition.y, 0.52f, 0.02f);  // the skin's contacts start just short of touching
  EXPECT_LT(ball.mLinearVelocity.Length(), 0.05f);
  scene.mPhysics.RemoveBody(&ball);
}

// A jig body under an ordinary body (the normal points down by more than
// 0.9) gets less push the more nearly straight down the normal points.
TEST(JigPhysicsTest, ContactUnderABodyFadesAsTheNormalTurnsDown) {
  struct Case {
    float x;  // the body's offset to the side
    bool pushed;
  };
  for (const Case& c : {Case{0.0f, false}, Case{0.8f, true}}) {
    sim_scene::World world;
    sim_scene::BallEntity& roof = world.AddBall({c.x, 5.2f, 0}, 1.0f, 100.0f);
    JigPhysics physics;
    JigBody ball;
    SetUpJigBall(ball, {0, 4.0f, 0}, 0.5f);
    ASSERT_TRUE(physics.AddBody(&ball));
    physics.Step(kStep, 0);
    ASSERT_GT(physics.GetContactCount(), 0);
    EXPECT_EQ(physics.GetContact(0)->mPassTag, JigPhysics::kTagOtherBody);
    EXPECT_EQ(physics.GetContact(0)->mpBody, &ball);
    EXPECT_LT(physics.GetContact(0)->mNormal.y, c.pushed ? -0.3f : -0.99f);
    if (c.pushed) {
      EXPECT_LT(ball.mLinearVelocity.x, -0.1f) << "pushed aside";
    } else {
      EXPECT_EQ(ball.mLinearVelocity.x, 0.0f);
      EXPECT_FLOAT_EQ(ball.mLinearVelocity.y, kJigGravity * kStep);  // gravity alone
    }
    EXPECT_EQ(roof.mBody.mLinearMomentum.x, roof.mBody.mMass * roof.mBody.mLinearVelocity.x);
    physics.RemoveBody(&ball);
  }
}

TEST(JigPhysicsTest, LeashHangsFreeInsideItsLengthAndHoldsBeyond) {
  Scene scene;
  JigBody end;
  SetUpJigBall(end, {0, 9.5f, 0}, 0.1f, 0.1f);
  JigWorldPointConstraint leash;
  leash.Init(&end, {0, 0, 0}, {0, 10, 0}, 2.0f);
  ASSERT_TRUE(scene.mPhysics.AddBody(&end));
  ASSERT_TRUE(scene.mPhysics.AddConstraint(&leash));
  for (int i = 0; i < 10; ++i) {
    scene.Step();
    EXPECT_EQ(leash.GetAccumulatedImpulse(), cVector3(0, 0, 0)) << i;  // falling freely
  }
  scene.Run(3.0f);
  const float length = (end.mPosition - cVector3(0, 10, 0)).Length();
  EXPECT_GT(length, 1.9f);
  EXPECT_LT(length, 2.05f);
  EXPECT_LT(end.mLinearVelocity.Length(), 0.5f);
  scene.mPhysics.RemoveConstraint(&leash);
  scene.mPhysics.RemoveBody(&end);
}

// A constraint that counts how the loops call it.
class CountingConstraint : public JigConstraint {
 public:
  void PreStep(float) override { ++mPreSteps; }
  uint32_t Apply(float) override {
    ++mApplies;
    return mApplied;
  }
  int mPreSteps = 0, mApplies = 0;
  uint32_t mApplied = 1;
};

TEST(JigPhysicsTest, IterationCountsShapeTheTwoLoops) {
  struct Case {
    int32_t first, second;
    uint32_t applied;
    int preSteps, applies;
  };
  const Case cases[] = {
      {1, 1, 1, 1, 2},  {2, 4, 1, 1, 6}, {3, 3, 0, 1, 2},  // a pass that applies nothing ends its loop
      {0, 2, 1, 1, 2},                                     // the first loop is skipped but still prepares
      {-1, 1, 1, 1, 1}, {0, 0, 1, 1, 0},
  };
  for (const Case& c : cases) {
    Scene scene;
    JigBody body;
    SetUpJigBall(body, {0, 20, 0}, 0.5f);
    CountingConstraint counter;
    counter.mApplied = c.applied;
    ASSERT_TRUE(scene.mPhysics.AddBody(&body));
    ASSERT_TRUE(scene.mPhysics.AddConstraint(&counter));
    ASSERT_TRUE(scene.mPhysics.SetIterations(c.first, c.second));
    scene.Step();
    EXPECT_EQ(counter.mPreSteps, c.preSteps) << c.first << "," << c.second;
    EXPECT_EQ(counter.mApplies, c.applies) << c.first << "," << c.second;
    scene.mPhysics.RemoveConstraint(&counter);
    scene.mPhysics.RemoveBody(&body);
  }
}

// With the first loop skipped, contacts are still prepared, so the second
// loop holds a resting ball on the floor.
TEST(JigPhysicsTest, SecondLoopAloneStillHoldsContacts) {
  Scene scene;
  JigBody ball;
  SetUpJigBall(ball, {0, 0.5f, 0}, 0.5f);
  ASSERT_TRUE(scene.mPhysics.AddBody(&ball));
  ASSERT_TRUE(JigPhysicsSetIterations(scene.mPhysics, 0, 1));
  scene.Run(0.5f);
  EXPECT_NEAR(ball.mPosition.y, 0.5f, 0.01f);
  scene.mPhysics.RemoveBody(&ball);
}

class CountingController : public JigController {
 public:
  void Step(float h) override {
    ++mSteps;
    mLastH = h;
  }
  int mSteps = 0;
  float mLastH = 0.0f;
};

TEST(JigPhysicsTest, StepsWithoutTimeOrBodiesDoNothing) {
  Scene scene;
  CountingController controller;
  ASSERT_TRUE(scene.mPhysics.AddController(&controller));
  scene.Step();
  EXPECT_EQ(controller.mSteps, 0);  // no body registered

  JigBody ball;
  SetUpJigBall(ball, {0, 10, 0}, 0.5f);
  ASSERT_TRUE(scene.mPhysics.AddBody(&ball));
  for (float dt : {0.0f, -kStep, std::numeric_limits<float>::quiet_NaN()}) scene.Step(dt);
  ASSERT_TRUE(JigPhysicsSetTimeScale(scene.mPhysics, 0.0f));
  scene.Step();
  EXPECT_EQ(controller.mSteps, 0);
  EXPECT_EQ(ball.mPosition.y, 10.0f);
  EXPECT_EQ(scene.mPhysics.mStepLength, kStep);  // the last dt is still recorded

  ASSERT_TRUE(JigPhysicsSetTimeScale(scene.mPhysics, 0.5f));
  scene.Step();
  EXPECT_EQ(controller.mSteps, 1);
  EXPECT_FLOAT_EQ(controller.mLastH, 0.5f * kStep);

  DebugCapture quiet;
  EXPECT_FALSE(scene.mPhysics.SetTimeScale(-1.0f));
  EXPECT_FALSE(scene.mPhysics.SetTimeScale(std::numeric_limits<float>::infinity()));
  EXPECT_FALSE(scene.mPhysics.SetIterations(JigPhysics::kMaxIterations + 1, 1));
  EXPECT_EQ(scene.mPhysics.mTimeScale, 0.5f);
  EXPECT_EQ(scene.mPhysics.mFirstIterations, 0 + 2);
  scene.mPhysics.RemoveController(&controller);
  scene.mPhysics.RemoveBody(&ball);
}

TEST(JigPhysicsTest, RegistriesKeepOrderAndABodyJoinsOneSystem) {
  Scene scene;
  JigPhysics other;
  JigBody a, b, c;
  for (JigBody* body : {&a, &b, &c}) ASSERT_TRUE(scene.mPhysics.AddBody(body));
  DebugCapture quiet;
  EXPECT_FALSE(scene.mPhysics.AddBody(&b));
  EXPECT_FALSE(other.AddBody(&b));
  scene.mPhysics.RemoveBody(&b);
  ASSERT_EQ(scene.mPhysics.GetBodyCount(), 2);
  EXPECT_EQ(scene.mPhysics.GetBody(0), &a);
  EXPECT_EQ(scene.mPhysics.GetBody(1), &c);
  EXPECT_TRUE(other.AddBody(&b));
  other.RemoveBody(&b);
  scene.mPhysics.RemoveBody(&a);
  scene.mPhysics.RemoveBody(&c);
}

// The system's own bodies meet each other with tag 1234; ragdoll parts note
// a touched body only for records of other bodies.
TEST(JigPhysicsTest, OwnBodiesPushEachOtherApart) {
  Scene scene;
  JigRagdollPart left, right;
  const JigSphereRow one{{0, 0, 0}, {0, 0, 0}, 0.5f, 1};
  ASSERT_TRUE(left.Build(1.0f, 0.5f, one, {0, 0, 0}, 0.0f));
  ASSERT_TRUE(right.Build(1.0f, 0.5f, one, {0, 0, 0}, 0.0f));
  left.PlaceAt({-0.4f, 10, 0});
  right.PlaceAt({0.4f, 10, 0});
  ASSERT_TRUE(scene.mPhysics.AddBody(&left));
  ASSERT_TRUE(scene.mPhysics.AddBody(&right));
  scene.Step();
  ASSERT_GT(scene.mPhysics.GetContactCount(), 0);
  for (int32_t i = 0; i < scene.mPhysics.GetContactCount(); ++i)
    EXPECT_EQ(scene.mPhysics.GetContact(i)->mPassTag, JigPhysics::kTagJigPair);
  EXPECT_LT(left.mLinearVelocity.x, 0.0f);
  EXPECT_GT(right.mLinearVelocity.x, 0.0f);
  EXPECT_EQ(left.mContactFlags & JigRagdollPart::kTouchedBody, 0u);
  scene.mPhysics.RemoveBody(&left);
  scene.mPhysics.RemoveBody(&right);
}

// An ordinary body touched by a jig body hears of it and may opt out.
class OptingOutBody : public cPhysicsBody {
 public:
  void OnJigContact(int32_t mode, void* data) override {
    ++mCalls[mode];
    if (mode == 0) mpToucher = static_cast<JigBody*>(data);
    if (mode == 1 && mOptOut) *static_cast<uint32_t*>(data) = 0;
  }
  int mCalls[2] = {0, 0};
  JigBody* mpToucher = nullptr;
  bool mOptOut = false;
};

TEST(JigPhysicsTest, OrdinaryBodiesHearOfJigContactsAndMayOptOut) {
  for (bool optOut : {false, true}) {
    sim_scene::World world;
    OptingOutBody body;
    CollisionSphereSet spheres;
    SetUpBall(body, spheres, {0, 5, 0}, 0.5f, 1.0f);
    body.mpCollisionVolume = &spheres;
    body.mOptOut = optOut;
    sim_scene::TestEntity entity;
    entity.mpBody = &body;
    entity.mpVolume = &spheres;
    world.mClient.Add(&entity);
    entity.UpdateWorldGrid();

    JigPhysics physics;
    JigRagdollPart part;
    const JigSphereRow one{{0, 0, 0}, {0, 0, 0}, 0.5f, 1};
    ASSERT_TRUE(part.Build(1.0f, 0.5f, one, {0, 0, 0}, 0.0f));
    part.PlaceAt({0.8f, 5, 0});
    ASSERT_TRUE(physics.AddBody(&part));
    physics.Step(kStep, 0);
    EXPECT_GT(body.mCalls[0], 0);
    EXPECT_EQ(body.mpToucher, &part);
    EXPECT_GT(body.mCalls[1], 0);
    EXPECT_NE(part.mContactFlags & JigRagdollPart::kTouchedBody, 0u);
    // The body takes its share of the push unless it opted out.
    if (optOut)
      EXPECT_EQ(body.mLinearVelocity.x, 0.0f);
    else
      EXPECT_LT(body.mLinearVelocity.x, 0.0f);
    EXPECT_FLOAT_EQ(body.mLinearMomentum.x, body.mLinearVelocity.x * body.mMass);
    physics.RemoveBody(&part);
    entity.LeaveWorldGrid();
  }
}

// The contact array holds every record the pool can give, beyond the 256
// it reserves for ordinary scenes, without growing while stepping.
TEST(JigPhysicsTest, ContactArrayHoldsAFullPool) {
  Scene scene;
  std::vector<std::unique_ptr<Blob>> blobs;
  for (int i = 0; i < 200; ++i) {
    blobs.push_back(std::make_unique<Blob>(0.4f));
    blobs.back()->PlaceAt({static_cast<float>(i % 20) * 4.0f - 40.0f, 0.3f, static_cast<float>(i / 20) * 4.0f - 60.0f});
    ASSERT_TRUE(scene.mPhysics.AddBody(blobs.back().get()));
  }
  scene.Step();
  EXPECT_GT(scene.mPhysics.GetContactCount(), JigPhysics::kReservedContacts);
  EXPECT_EQ(scene.mPhysics.GetContactCount(), BodyContact::GetTakenCount());
  for (auto& blob : blobs) scene.mPhysics.RemoveBody(blob.get());
}

// The material set covers every index a triangle can carry; larger ones are
// ignored rather than written past the set.
TEST(JigRagdollPartTest, MaterialSetCoversEveryTriangleMaterial) {
  JigRagdollPart part;
  BodyContact record{};
  record.mpBody = &part;
  record.mOffset = {0, -0.1f, 0};
  record.mNormal = {0, 1, 0};
  part.PreStep(kStep);
  for (uint32_t material : {33u, 200u, 255u, 256u, 70000u}) {
    record.mMaterial = material;
    part.OnContact(record);
  }
  EXPECT_TRUE(part.HasTouchedMaterial(33));
  EXPECT_TRUE(part.HasTouchedMaterial(200));
  EXPECT_TRUE(part.HasTouchedMaterial(255));
  EXPECT_FALSE(part.HasTouchedMaterial(32));
  EXPECT_FALSE(part.HasTouchedMaterial(256));
  EXPECT_NE(part.mContactFlags & JigRagdollPart::kTouchedSkin, 0u);
  part.PostStep(kStep);  // touched in this step: kept
  EXPECT_TRUE(part.HasTouchedMaterial(200));
  part.PreStep(kStep);
  part.PostStep(kStep);  // no contact in this step: cleared
  EXPECT_FALSE(part.HasTouchedMaterial(200));
  EXPECT_EQ(part.mContactFlags, 0u);
}

}  // namespace
