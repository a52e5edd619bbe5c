// Contact pools, records, the contact filter and the impulse pass.
#include <algorithm>

#include <gtest/gtest.h>

#include "physics/body/BodyContact.h"
#include "physics/body/cPhysicsBody.h"
#include "physics/vehicle/VehicleContact.h"
#include "physics/vehicle/cFourWheelWheel.h"
#include "support/DebugCapture.h"

namespace {

// Exercises contact records on bodies set up by hand, without collision shapes or a world step. A
// record comes from a static pool, is filled in and then committed, which links it to its body and
// gives a partner body a mirrored record. ResolveContacts filters the list, may wake a partner and
// sets the push-outs; ApplyCollisionImpulses then turns what is left into velocity changes, so
// tests using both call them in that order. The pools outlive a test, so the fixture sets them up
// anew each time.
constexpr float kDt = 1.0f / 60.0f;

class ContactTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without a reserve argument the pool gives 400 records in all. Initialising it for each test
    // also undoes the reserve of 40 that one test asks for.
    ASSERT_TRUE(BodyContact::InitPool(BodyContact::kPoolSize));
    ASSERT_TRUE(VehicleContact::InitPool(VehicleContact::kPoolSize));
    BodyContact::ResetPool();
    VehicleContact::ResetPool();
  }

  // A committed contact on body (against other, or the world) at the offset.
  static BodyContact* Add(cPhysicsBody& body, cPhysicsBody* other, const cVector3& offset, const cVector3& normal,
                          float depth, float planeDepth = 0.0f) {
    BodyContact* c = BodyContact::Alloc(&body, other);
    if (c == nullptr) return nullptr;
    c->mOffset = offset;
    // The same world point seen from the other body's centre. With body at the origin, offset (0,
    // 0.5, 0) and other at (0, 1, 0) this gives (0, -0.5, 0).
    c->mOtherOffset = other != nullptr ? body.mPosition + offset - other->mPosition : cVector3(0, 0, 0);
    c->mNormal = normal;
    c->mPlaneDistance = 0.0f;
    c->mDepth = depth;
    c->mPlaneDepth = planeDepth;
    c->mFriction = 1.0f;
    c->mRestitution = 0.0f;
    // The fields must be complete by now, because the mirror on the other body takes its values
    // from this record.
    c->Commit();
    return c;
  }
};

TEST_F(ContactTest, PoolRefusesThe401stContactSilently) {
  DebugCapture capture;
  cPhysicsBody body;
  int made = 0;
  for (int i = 0; i < 450; ++i)
    if (Add(body, nullptr, {0, 0, 0}, {0, 1, 0}, 0.0f) != nullptr) ++made;
  EXPECT_EQ(made, 400);
  EXPECT_EQ(body.mContactCount, 400);
  EXPECT_TRUE(capture.Text().empty());

  BodyContact::ResetPool();
  EXPECT_EQ(BodyContact::GetTakenCount(), 0);
  EXPECT_NE(BodyContact::Alloc(&body, nullptr), nullptr);
}

TEST_F(ContactTest, PairContactsAreRefusedEarlierAndGetMirrors) {
  cPhysicsBody a, b;
  b.ResetToPose({0, 1, 0}, kMatrix33Identity);
  int made = 0;
  for (int i = 0; i < 200; ++i)
    if (Add(a, &b, {0, 0.5f, 0}, {0, -1, 0}, 0.1f, 0.05f) != nullptr) ++made;
  // Each pair contact takes two records, each counted twice.
  EXPECT_EQ(made, 100);
  EXPECT_EQ(a.mContactCount, 100);
  EXPECT_EQ(b.mContactCount, 100);

  const BodyContact& original = *a.mpFirstContact;
  const BodyContact& mirror = *b.mpFirstContact;
  EXPECT_EQ(mirror.mpBody, &b);
  EXPECT_EQ(mirror.mpOtherBody, &a);
  // The mirror tells the same contact from b's side: the offsets change places and the normal
  // turns round, while depths and friction stay as they are.
  EXPECT_EQ(mirror.mOffset, original.mOtherOffset);
  EXPECT_EQ(mirror.mOtherOffset, original.mOffset);
  EXPECT_EQ(mirror.mNormal, cVector3(0, 1, 0));
  EXPECT_EQ(mirror.mDepth, 0.1f);
  EXPECT_EQ(mirror.mPlaneDepth, 0.05f);
  EXPECT_EQ(mirror.mFriction, original.mFriction);
  EXPECT_EQ(mirror.mLeverArmScale, 1.0f);
}

TEST_F(ContactTest, TheWorldReserveIsForWorldContactsOnly) {
  ASSERT_TRUE(BodyContact::InitPool(BodyContact::kPoolSize, 40));
  cPhysicsBody a, b;
  b.ResetToPose({0, 1, 0}, kMatrix33Identity);
  int pairs = 0, world = 0;
  for (int i = 0; i < 200; ++i)
    if (Add(a, &b, {0, 0.5f, 0}, {0, -1, 0}, 0.1f) != nullptr) ++pairs;
  for (int i = 0; i < 200; ++i)
    if (Add(a, nullptr, {0, -0.5f, 0}, {0, 1, 0}, 0.1f) != nullptr) ++world;
  EXPECT_EQ(pairs, 100);  // refused where the shared count says
  EXPECT_EQ(world, 40);   // the pairs took the shared records; the reserve is left
  BodyContact::ResetPool();
  world = 0;
  for (int i = 0; i < 500; ++i)
    if (Add(a, nullptr, {0, -0.5f, 0}, {0, 1, 0}, 0.1f) != nullptr) ++world;
  EXPECT_EQ(world, 440);  // alone, world contacts may take all
  EXPECT_EQ(Add(a, &b, {0, 0.5f, 0}, {0, -1, 0}, 0.1f), nullptr);

  // 1600 for 400 entities comes to four world contacts each. A negative entity count gives no
  // reserve, and a huge one counts as kMaxReserveEntities.
  EXPECT_EQ(BodyContact::WorldReserveFor(400), 1600);
  EXPECT_EQ(BodyContact::WorldReserveFor(-5), 0);
  EXPECT_EQ(BodyContact::WorldReserveFor(0x7FFFFFFF),
            BodyContact::kMaxReserveEntities * BodyContact::kWorldContactsPerEntity);
}

TEST_F(ContactTest, FilterDropsSeparatingContactsAndMergesNearOnes) {
  cPhysicsBody body;
  // What matters is the velocity along the normal: -1 for a normal pointing up, which is an
  // approach, and +1 for one pointing down, which marks the contact as separating.
  body.SetVelocity({0, -1, 0}, {0, 0, 0});
  Add(body, nullptr, {5, 0, 0}, {0, -1, 0}, 0.1f);      // separating: moving down, normal down
  Add(body, nullptr, {0, -0.5f, 0}, {0, 1, 0}, 0.05f);  // merged into the next, deeper one
  BodyContact* deeper = Add(body, nullptr, {0.2f, -0.5f, 0}, {0, 1, 0}, 0.08f);
  Add(body, nullptr, {2, -0.5f, 0}, {0, 1, 0}, 0.02f);
  body.ResolveContacts(kDt);
  EXPECT_EQ(body.mContactCount, 2);
  EXPECT_EQ(body.mpFirstContact, deeper);
  EXPECT_EQ(body.mWorldContactCount, 3);  // counted before the merge
  EXPECT_EQ(body.mbSupported, 1u);

  // Pool and list both start over, so that the count of 2 below comes from the next two records
  // alone.
  BodyContact::ResetPool();
  body.ClearContacts();
  body.mbNoMerge = 1;
  Add(body, nullptr, {0, -0.5f, 0}, {0, 1, 0}, 0.05f);
  Add(body, nullptr, {0.2f, -0.5f, 0}, {0, 1, 0}, 0.08f);
  body.ResolveContacts(kDt);
  EXPECT_EQ(body.mContactCount, 2);
}

TEST_F(ContactTest, SqueezedBodyKeepsTheSmallerPlaneDepthOfOpposedContacts) {
  cPhysicsBody body;
  body.mbNoMerge = 1;
  Add(body, nullptr, {0, -0.5f, 0}, {0, 1, 0}, 0.1f, 0.3f);
  // Both depths are 0.1 and merging is off, so the plane depths, 0.3 against 0.2, decide which of
  // the two facing contacts stays.
  BodyContact* kept = Add(body, nullptr, {0, 0.5f, 0}, {0, -1, 0}, 0.1f, 0.2f);
  body.ResolveContacts(kDt);
  ASSERT_EQ(body.mContactCount, 1);
  EXPECT_EQ(body.mpFirstContact, kept);
}

TEST_F(ContactTest, FilterSurvivesRemovingTheNotedSuccessor) {
  // The first record removes the second (shallower, within merge distance);
  // the walk must go on with the third, not with the removed one.
  cPhysicsBody body;
  Add(body, nullptr, {0, -0.5f, 0}, {0, 1, 0}, 0.09f);
  Add(body, nullptr, {0.1f, -0.5f, 0}, {0, 1, 0}, 0.01f);
  Add(body, nullptr, {3, -0.5f, 0}, {0, 1, 0}, 0.05f);
  body.ResolveContacts(kDt);
  EXPECT_EQ(body.mContactCount, 2);
  // Two, where the merge test above has three: there the shallow record came first and was counted
  // before it gave way, here it is gone before the walk reaches it.
  EXPECT_EQ(body.mWorldContactCount, 2);
  int linked = 0;
  for (BodyContact* c = body.mpFirstContact; c != nullptr; c = c->mpNext) ++linked;
  EXPECT_EQ(linked, 2);
}

TEST_F(ContactTest, PushOutSharesPairDepthByMass) {
  cPhysicsBody light, heavy;
  PhysicsBodyDesc desc;
  desc.mMass = 3.0f;
  heavy.Setup(desc);
  heavy.ResetToPose({0, -1, 0}, kMatrix33Identity);
  Add(light, &heavy, {0, -0.5f, 0}, {0, 1, 0}, 0.4f);
  light.ClearContacts();  // keep only the record on the light body's list
  Add(light, &heavy, {0, -0.5f, 0}, {0, 1, 0}, 0.4f);
  heavy.ClearContacts();
  // Only light is resolved, so both push-outs come from the one record on its list. With masses 1
  // and 3 the share is 0.5 × 0.4 × 3 / 4 = 0.15, up for light and down for heavy.
  light.ResolveContacts(kDt);
  // Kept as the game does it: both sides get ½ p m_other / (m_a + m_b).
  EXPECT_FLOAT_EQ(light.mPushOut.y, 0.5f * 0.4f * 3.0f / 4.0f);
  EXPECT_FLOAT_EQ(heavy.mPushOut.y, -0.5f * 0.4f * 3.0f / 4.0f);
}

TEST_F(ContactTest, FastContactWakesAFrozenPartnerAndASlowOneDoesNot) {
  struct Case {
    cVector3 velocity;
    bool wakes;
  };
  const Case cases[] = {
      {{0, -2.0f, 0}, true},     // normal speed below −1.5
      {{0.4f, -0.1f, 0}, true},  // sliding faster than 0.3
      {{0.1f, -0.5f, 0}, false},
  };
  for (const Case& c : cases) {
    BodyContact::ResetPool();
    cPhysicsBody mover, sleeper;
    sleeper.ResetToPose({0, -1, 0}, kMatrix33Identity);
    sleeper.Deactivate();
    mover.SetVelocity(c.velocity, {0, 0, 0});
    Add(mover, &sleeper, {0, -0.5f, 0}, {0, 1, 0}, 0.01f);
    mover.ResolveContacts(kDt);
    EXPECT_EQ(sleeper.mState == kBodyActive, c.wakes) << c.velocity.x << ", " << c.velocity.y;
  }
}

TEST_F(ContactTest, BounceKeepsTheRestitutionShareOfTheApproachSpeed) {
  cPhysicsBody ball;
  ball.SetVelocity({0, -4, 0}, {0, 0, 0});
  BodyContact* c = Add(ball, nullptr, {0, 0, 0}, {0, 1, 0}, 0.0f);
  c->mRestitution = 0.5f;
  c->mFriction = 0.0f;
  ball.ResolveContacts(kDt);
  ball.ApplyCollisionImpulses(kDt);
  // For unit mass the impulse is (1 + 0.5) × 4 = 6, which turns -4 into 2. The zero offset gives
  // no lever arm, so none of it goes into spin.
  EXPECT_FLOAT_EQ(ball.mLinearVelocity.y, 2.0f);
  EXPECT_FLOAT_EQ(c->mNormalImpulse, 6.0f);
  EXPECT_FLOAT_EQ(ball.mWeightedImpulse.y, 6.0f);
  EXPECT_FLOAT_EQ(ball.mWeightSquaredSum, 36.0f);
}

TEST_F(ContactTest, FrictionIsLimitedByTheNormalImpulse) {
  struct Case {
    float friction, expectedSlide;
  };
  // Impulse j = 4 (approach 4, no bounce); μ j against the slide of 3.
  const Case cases[] = {{0.25f, 2.0f}, {2.0f, 0.0f}};
  for (const Case& k : cases) {
    BodyContact::ResetPool();
    cPhysicsBody box;
    box.SetVelocity({3, -4, 0}, {0, 0, 0});
    BodyContact* c = Add(box, nullptr, {0, 0, 0}, {0, 1, 0}, 0.0f);
    c->mFriction = k.friction;
    box.ResolveContacts(kDt);
    box.ApplyCollisionImpulses(kDt);
    // The limit is 0.25 × 4 = 1 in the first case, which slows the slide from 3 to 2. In the
    // second it is 8, more than the 3 needed, and friction stops the slide instead of reversing
    // it.
    EXPECT_NEAR(box.mLinearVelocity.x, k.expectedSlide, 1e-5f) << k.friction;
  }
}

TEST_F(ContactTest, RestingContactGetsNoImpulse) {
  cPhysicsBody body;
  body.SetVelocity({0, -0.005f, 0}, {0, 0, 0});
  BodyContact* c = Add(body, nullptr, {0, -0.5f, 0}, {0, 1, 0}, 0.02f);
  body.ResolveContacts(kDt);
  body.ApplyCollisionImpulses(kDt);
  // An approach of 0.005 is too slow to earn an impulse, so the overlap is left to the push-out.
  // Against the world the body takes the full depth of 0.02, not a share.
  EXPECT_EQ(c->mNormalImpulse, 0.0f);
  EXPECT_FLOAT_EQ(body.mLinearVelocity.y, -0.005f);
  EXPECT_FLOAT_EQ(body.mPushOut.y, 0.02f);
}

TEST_F(ContactTest, ASleepingPartnerTakesNoImpulseAndHoldsTheBodyOnIt) {
  cPhysicsBody sleeper, top;
  sleeper.ResetToPose({0, 0, 0}, kMatrix33Identity);
  sleeper.SetVelocity({0, -2, 0}, {0, 0, 0});  // momentum kept as it went to sleep
  sleeper.Deactivate();
  top.ResetToPose({0, 1, 0}, kMatrix33Identity);
  top.SetVelocity({0.2f, -1.0f, 0}, {0, 0, 0});  // settling onto it, too slow to wake it
  BodyContact* c = Add(top, &sleeper, {0, -0.5f, 0}, {0, 1, 0}, 0.01f);
  top.ResolveContacts(kDt);
  ASSERT_EQ(sleeper.mState, kBodyFrozen);
  top.ApplyCollisionImpulses(kDt);
  EXPECT_NEAR(top.mLinearVelocity.y, 0.0f, 1e-5f);  // stopped as on the ground
  // Recomputed from the velocities after the impulses. Friction acts 0.5 below the centre and so
  // also spins the body, which is why the hold is checked at the contact point.
  c->UpdateRelativeVelocity();
  EXPECT_NEAR(c->mRelativeVelocity.x, 0.0f, 1e-5f);  // and held there by friction
  // The sleeper counts as immovable: stopping unit mass at speed 1 takes an impulse of 1, where
  // two free unit masses would need only 0.5.
  EXPECT_FLOAT_EQ(c->mNormalImpulse, 1.0f);
  EXPECT_EQ(sleeper.mLinearVelocity, cVector3(0, 0, 0));
  EXPECT_EQ(sleeper.mLinearMomentum, cVector3(0, -2, 0));
}

// Records how deep the impulse stack was when each body's pass ran.
class DepthBody : public cPhysicsBody {
 public:
  void ApplyCollisionImpulses(float dt) override {
    // ImpulseDepth does not yet include this call, as the base pass that raises it runs below;
    // hence the + 1.
    deepest = std::max(deepest, ImpulseDepth() + 1);
    ++calls;
    cPhysicsBody::ApplyCollisionImpulses(dt);
  }
  int calls = 0;
  static inline int deepest = 0;
};

TEST_F(ContactTest, ImpulsePassRecursesAtMostFourBodiesDeep) {
  DepthBody stack[5];
  for (int i = 0; i < 5; ++i) stack[i].ResetToPose({0, static_cast<float>(i), 0}, kMatrix33Identity);
  // Each body falls onto the one below.
  for (int i = 1; i < 5; ++i) {
    // Speeds grow with height, 2, 3, 4 and 5 above a lowest body at rest, so every neighbouring
    // pair is closing and the pass has a reason to go on.
    stack[i].SetVelocity({0, -1.0f - i, 0}, {0, 0, 0});
    Add(stack[i - 1], &stack[i], {0, 0.5f, 0}, {0, -1, 0}, 0.01f);
  }
  DepthBody::deepest = 0;
  stack[0].ApplyCollisionImpulses(kDt);
  EXPECT_EQ(DepthBody::deepest, 4);
  EXPECT_EQ(cPhysicsBody::ImpulseDepth(), 0);
  EXPECT_GT(stack[3].calls, 0);
  EXPECT_EQ(stack[4].calls, 0);  // never entered: the chain is four deep at most
}

TEST_F(ContactTest, RemoveContactsWithUnlinksEveryRecordOfTheBody) {
  cPhysicsBody a, b, c;
  Add(a, &b, {0, 0, 0}, {0, 1, 0}, 0.0f);
  Add(a, &c, {0, 0, 0}, {0, 1, 0}, 0.0f);
  // The two records to remove sit at both ends of the list, with the one for c between them, so
  // the first and the last link both have to move.
  Add(a, &b, {0, 0, 0}, {0, 1, 0}, 0.0f);
  a.RemoveContactsWith(&b);
  ASSERT_EQ(a.mContactCount, 1);
  EXPECT_EQ(a.mpFirstContact->mpOtherBody, &c);
  EXPECT_EQ(a.mpFirstContact, a.mpLastContact);
}

TEST_F(ContactTest, VehicleContactsGoToTheirWheelAndMirrorToTheOtherBody) {
  DebugCapture capture;
  cPhysicsBody model, crate;
  cFourWheelWheel wheel;
  int made = 0;
  for (int i = 0; i < 120; ++i) {
    // Only the first contact has a partner, so it alone puts a record on the crate's list and is
    // the one taken off the wheel at the end. The last 20 requests are refused.
    VehicleContact* v = VehicleContact::Alloc(&model, 2, &wheel, i == 0 ? &crate : nullptr);
    if (v == nullptr) continue;
    v->mContact.mOffset = {1, 0, 0};
    v->mContact.mOtherOffset = {0, 1, 0};
    v->mContact.mNormal = {0, 1, 0};
    v->mContact.mPlaneDistance = 2.0f;
    v->Commit();
    ++made;
  }
  EXPECT_EQ(made, 100);
  EXPECT_EQ(wheel.mContactCount, 100);
  EXPECT_EQ(wheel.mpFirstContact->mSphereIndex, 2);
  EXPECT_EQ(wheel.mpFirstContact->mpWheel, &wheel);
  ASSERT_EQ(crate.mContactCount, 1);
  EXPECT_EQ(crate.mpFirstContact->mOffset, cVector3(0, 1, 0));
  EXPECT_EQ(crate.mpFirstContact->mNormal, cVector3(0, -1, 0));
  EXPECT_EQ(crate.mpFirstContact->mPlaneDistance, -2.0f);
  // The vehicle's side is kept on the wheel's list; the model the contacts were allocated for gets
  // no record of its own.
  EXPECT_EQ(model.mContactCount, 0);
  EXPECT_TRUE(capture.Text().empty());

  wheel.RemoveContactsWith(&crate);
  EXPECT_EQ(wheel.mContactCount, 99);
}

}  // namespace
