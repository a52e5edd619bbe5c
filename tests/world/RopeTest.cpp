// Ropes: the segments on the quarter points, switching in and out of the
// light physics, the strip of 17 points along the curve, a rope anchored
// in the world, following player slot 0's vehicle, and shutting down
// without touching the two end bodies.
#include "world/Rope.h"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "WorldFakes.h"
#include "anim/JigConstraint.h"
#include "anim/JigPhysics.h"
#include "physics/body/BodyContact.h"
#include "support/DebugCapture.h"
#include "world/ObjectList.h"

namespace {

using world_fakes::HookScope;
using world_fakes::PlayerFake;

// Guards against the NaN or infinity that normalising a zero-length vector can give in the strip's
// sides.
bool Finite(const cVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class RopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ObjectList::InitDefaults());
    ASSERT_TRUE(BodyContact::InitPool(BodyContact::kPoolSize));
    WorldGravity = kDefaultGravity;
    mStart.ResetToPose({0, 2, 0}, kMatrix33Identity);
    mEnd.ResetToPose({8, 2, 0}, kMatrix33Identity);
  }
  void TearDown() override {
    // The rope goes first, while the object list still exists and before the counts are read. What
    // is left in the light physics must then be just the bodies the test put in itself, with no
    // constraints.
    mRope.reset();
    EXPECT_EQ(GetWorldJigPhysics().GetBodyCount(), mJigBodies);
    EXPECT_EQ(GetWorldJigPhysics().GetConstraintCount(), 0);
    ObjectList::Shutdown();
  }
  // The end is attached at the end body's centre. The length is the rope's own, independent of the
  // distance between the ends: 4 units may be laid over a span of 8.
  Rope& Build(cPhysicsBody* start, const cVector3& startPoint, float length = 4.0f) {
    mRope = std::make_unique<Rope>(kEntityKindTrickVehicle);
    EXPECT_TRUE(mRope->Build(start, startPoint, &mEnd, {0, 0, 0}, length));
    return *mRope;
  }

  // Members are destroyed in reverse order, so the rope goes before the bodies it is tied to, and
  // the hooks last of all.
  HookScope mHooks;
  cPhysicsBody mStart;
  JigBody mEnd;
  std::unique_ptr<Rope> mRope;
  // How many bodies a test has itself added to the light physics and not yet removed. A test that
  // adds or removes one must keep this in step, as TearDown compares against it.
  int32_t mJigBodies = 0;
};

TEST_F(RopeTest, BuildLaysTheSegmentsOnTheQuarterPoints) {
  // Attached 1 unit in front of the start body, which is turned a quarter
  // about y: the point lies at (1, 2, 0) in the world.
  mStart.ResetToPose({0, 2, 0}, cMatrix33::RotationY(1.5707964f));
  Rope& rope = Build(&mStart, {0, 0, -1});
  // The length of 4 shared over four links gives 1, although the ends are 7 apart here.
  EXPECT_FLOAT_EQ(rope.GetSegmentLength(), 1.0f);
  EXPECT_EQ(rope.GetId(), Rope::kRopeId);
  EXPECT_EQ(rope.GetKind(), kEntityKindTrickVehicle);
  EXPECT_FALSE(rope.IsInPhysics());
  EXPECT_EQ(rope.GetState(), kEntityIdle);
  EXPECT_TRUE(ObjectList::IsInList(&rope, ObjectList::kRender));
  const cVector3 from = cVector3(0, 0, -1) * mStart.mRotation + mStart.mPosition;
  for (int32_t i = 0; i < Rope::kSegmentCount; ++i) {
    const RopeSegment* s = rope.GetSegment(i);
    ASSERT_NE(s, nullptr);
    // From x = 1 to x = 8 the quarter points are 2.75, 4.5 and 6.25. The fourth would be the end
    // body itself, so there are only three segments.
    const cVector3 expected = from + (mEnd.mPosition - from) * (0.25f * static_cast<float>(i + 1));
    EXPECT_NEAR((s->mPosition - expected).Length(), 0.0f, 1e-5f) << i;
    EXPECT_FLOAT_EQ(s->mMass, 0.1f);
    EXPECT_FLOAT_EQ(s->mInvMass, 10.0f);
    ASSERT_EQ(s->mVolume.mCount, 1);
    EXPECT_FLOAT_EQ(s->mVolume.mpLocal[0].radius, 0.1f);
    EXPECT_EQ(s->mVolume.mpOwner, s);
  }
  // The link at the start body is of a different kind from those after it, so the casts also check
  // the order in which the constraints are stored.
  EXPECT_NE(dynamic_cast<JigMaxDistanceConstraint*>(rope.GetConstraint(0)), nullptr);
  for (int32_t i = 1; i < Rope::kConstraintCount; ++i)
    EXPECT_NE(dynamic_cast<JigPointConstraint*>(rope.GetConstraint(i)), nullptr);
  // The strip is with the renderer.
  EXPECT_TRUE(mHooks.mStrips.mbRenderer);
  EXPECT_EQ(mHooks.mStrips.mStrips.count(const_cast<StripPointArray*>(rope.GetStrip())), 1u);
}

TEST_F(RopeTest, AddingAndRemovingAreIdempotent) {
  Rope& rope = Build(&mStart, {0, 0, 0});
  JigPhysics& physics = GetWorldJigPhysics();
  // Removing before the first add must do nothing, neither to the counts nor to the idle state.
  rope.RemoveFromPhysics();
  EXPECT_EQ(physics.GetBodyCount(), 0);
  EXPECT_EQ(rope.GetState(), kEntityIdle);
  rope.AddToPhysics();
  rope.AddToPhysics();
  EXPECT_EQ(physics.GetBodyCount(), 3) << "the end bodies are not the rope's to add";
  // Three segments between two ends make four links. The second add would have doubled both counts
  // if it were not ignored.
  EXPECT_EQ(physics.GetConstraintCount(), 4);
  EXPECT_TRUE(rope.IsLive());
  // Swung away, it is laid out straight again at the next add.
  for (int i = 0; i < 30; ++i) physics.Step(1.0f / 60.0f, 0);
  rope.RemoveFromPhysics();
  rope.RemoveFromPhysics();
  EXPECT_EQ(physics.GetBodyCount(), 0);
  EXPECT_EQ(physics.GetConstraintCount(), 0);
  EXPECT_EQ(rope.GetState(), kEntityIdle) << "killed and deactivated: idle, never reaped";
  // Runs the state update and the reaping on purpose: a rope taken out of the physics has to
  // survive them, since it can be added again.
  ObjectList::UpdateLifeStates(0.1f);
  ObjectList::PostUpdateAndReap();
  EXPECT_TRUE(rope.IsInObjectList());
  rope.AddToPhysics();
  // The middle segment is back at the midpoint of (0, 2, 0) and (8, 2, 0), whatever the thirty
  // steps did to it.
  EXPECT_NEAR((rope.GetSegment(1)->mPosition - cVector3(4, 2, 0)).Length(), 0.0f, 1e-5f);
  rope.RemoveFromPhysics();
}

TEST_F(RopeTest, TheStripHoldsSeventeenPointsAlongTheCurve) {
  Rope& rope = Build(&mStart, {0, 0, 0});
  // Bend the rope so that the curve is no straight line.
  const_cast<RopeSegment*>(rope.GetSegment(1))->SetPositionAndOrientation({4, 0, 0}, kMatrix33Identity);
  // The second pass meets a strip already filled by the first, so Update has to start it afresh
  // and give the same points.
  for (int pass = 0; pass < 2; ++pass) {
    rope.Update();
    const StripPointArray& strip = *rope.GetStrip();
    // Four spans of four points each and the closing one: 4 x 4 + 1 = 17. The nodes therefore fall
    // on points 0, 4, 8, 12 and 16, and point 8 is the segment moved above.
    ASSERT_EQ(strip.mAddCount, 17);
    for (int32_t k = 0; k < 17; ++k) {
      EXPECT_EQ(strip.mPoints[k].mTexture, static_cast<float>(k & 1)) << k;
      EXPECT_TRUE(Finite(strip.mPoints[k].mSide)) << k;
      EXPECT_NEAR(strip.mPoints[k].mSide.y, 0.0f, 1e-6f) << "sides lie flat";
    }
    // The curve passes through the nodes; the last point is the end body.
    EXPECT_EQ(strip.mPoints[0].mPosition, mStart.mPosition);
    EXPECT_NEAR((strip.mPoints[8].mPosition - cVector3(4, 0, 0)).Length(), 0.0f, 1e-5f);
    EXPECT_EQ(strip.mPoints[16].mPosition, mEnd.mPosition);
    // No span follows the last point, so it has the default side.
    EXPECT_EQ(strip.mPoints[16].mSide, cVector3(1, 0, 0));
    EXPECT_EQ(strip.mRendererValues[0], 0.0f);
    EXPECT_EQ(strip.mRendererValues[1], 1.0f);
  }
  EXPECT_EQ(rope.SplinePoint(2, 0.5f), rope.SplinePoint(2, 0.5f));
}

TEST_F(RopeTest, ZeroAndVerticalSpansGetTheDefaultSide) {
  StripPointArray strip;
  // A point's side comes from the span to the next point. The spans here are zero, then straight
  // up, then along x; only the last has a horizontal direction, and its side is the z axis at
  // right angles to it.
  for (const cVector3& p : {cVector3(0, 0, 0), cVector3(0, 0, 0), cVector3(0, 3, 0), cVector3(1, 3, 0)})
    EXPECT_TRUE(strip.AddPoint(p));
  EXPECT_EQ(strip.mPoints[0].mSide, cVector3(1, 0, 0)) << "zero span";
  EXPECT_EQ(strip.mPoints[1].mSide, cVector3(1, 0, 0)) << "vertical span";
  EXPECT_NEAR((strip.mPoints[2].mSide - cVector3(0, 0, 1)).Length(), 0.0f, 1e-6f);
  // Not one point past the seventeenth.
  for (int i = 0; i < 13; ++i) EXPECT_TRUE(strip.AddPoint({float(i), 0, 0}));
  // The 4 points above and 13 more fill the strip. The next is refused and the count stays where
  // it was.
  EXPECT_FALSE(strip.AddPoint({0, 0, 0}));
  EXPECT_EQ(strip.mAddCount, 17);
}

TEST_F(RopeTest, ARopeAnchoredInTheWorldHangsFromItsPoint) {
  // The pinata's rope: from a fixed point to a hanging light body.
  mEnd.ResetToPose({0, 6, 0}, kMatrix33Identity);
  // The test adds the hanging body itself, because a rope adds its segments and never its ends.
  ASSERT_TRUE(GetWorldJigPhysics().AddBody(&mEnd));
  mJigBodies = 1;
  // With no start body the start point is taken as a place in the world, not as an offset.
  Rope& rope = Build(nullptr, {0, 9, 0});
  EXPECT_NE(dynamic_cast<JigWorldPointConstraint*>(rope.GetConstraint(0)), nullptr);
  rope.AddToPhysics();
  for (int i = 0; i < 180; ++i) GetWorldJigPhysics().Step(1.0f / 60.0f, 0);
  EXPECT_LE((rope.GetSegment(0)->mPosition - cVector3(0, 9, 0)).Length(), rope.GetSegmentLength() + 0.05f);
  EXPECT_LT(mEnd.mPosition.y, 6.0f) << "the weight fell on its rope";
  // The body starts 3 below the anchor on a rope of 4, so it has 1 unit to fall before the rope is
  // taut at y = 5. The further 0.5 allows for give in the constraints.
  EXPECT_GT(mEnd.mPosition.y, 9.0f - 4.0f - 0.5f) << "and the rope held it";
  rope.Update();
  EXPECT_EQ(rope.GetStrip()->mPoints[0].mPosition, cVector3(0, 9, 0)) << "the curve starts at the anchor";
  // The rope is destroyed before its end body leaves the physics, so no constraint is left holding
  // a body that has gone.
  mRope.reset();
  GetWorldJigPhysics().RemoveBody(&mEnd);
  mJigBodies = 0;
}

TEST_F(RopeTest, ShutdownFreesTheRopeAndLeavesBothEndBodies) {
  ASSERT_TRUE(GetWorldJigPhysics().AddBody(&mEnd));
  mJigBodies = 1;
  Rope& rope = Build(&mStart, {0, 0, 0});
  rope.AddToPhysics();
  EXPECT_EQ(GetWorldJigPhysics().GetBodyCount(), 4);
  rope.Shutdown();
  EXPECT_FALSE(rope.IsBuilt());
  EXPECT_EQ(GetWorldJigPhysics().GetBodyCount(), 1) << "only the end body stays in";
  EXPECT_EQ(GetWorldJigPhysics().GetConstraintCount(), 0);
  EXPECT_TRUE(mHooks.mStrips.mStrips.empty());
  EXPECT_EQ(mEnd.mpPhysics, &GetWorldJigPhysics());
  rope.Update();  // nothing left to draw
  // After Shutdown both calls must be harmless: the count stays at 1, so no segment is put back.
  rope.AddToPhysics();
  EXPECT_EQ(GetWorldJigPhysics().GetBodyCount(), 1);
  mRope.reset();
  GetWorldJigPhysics().RemoveBody(&mEnd);
  mJigBodies = 0;
}

TEST_F(RopeTest, BuildWithoutAnEndBodyOrAUsableLengthIsRefused) {
  DebugCapture capture;
  Rope rope(kEntityKindTrickVehicle);
  EXPECT_FALSE(rope.Build(&mStart, {0, 0, 0}, nullptr, {0, 0, 0}, 4.0f));
  EXPECT_TRUE(capture.Contains("no end body"));
  // NaN needs its own case: each ordered comparison with it is false, so a test for a length at or
  // below zero would let it through.
  EXPECT_FALSE(rope.Build(&mStart, {0, 0, 0}, &mEnd, {0, 0, 0}, std::nanf("")));
  EXPECT_FALSE(rope.Build(&mStart, {0, 0, 0}, &mEnd, {0, 0, 0}, -1.0f));
  EXPECT_FALSE(rope.IsBuilt());
  rope.AddToPhysics();
  EXPECT_EQ(GetWorldJigPhysics().GetBodyCount(), 0);
  // A full strip renderer leaves the rope undrawn but whole.
  for (size_t i = 0; i < world_fakes::StripRecorder::kCapacity; ++i)
    mHooks.mStrips.mStrips.insert(reinterpret_cast<StripPointArray*>(i + 1));
  // The recorder was filled with made-up keys first, so there is no room for this strip. Build
  // reports that and still succeeds.
  EXPECT_TRUE(rope.Build(&mStart, {0, 0, 0}, &mEnd, {0, 0, 0}, 4.0f));
  EXPECT_TRUE(capture.Contains("strip renderer is full"));
  rope.Shutdown();
  // The rope's strip was not taken in, so shutting down must not remove an entry that belongs to
  // another.
  EXPECT_EQ(mHooks.mStrips.mStrips.size(), world_fakes::StripRecorder::kCapacity);
}

TEST_F(RopeTest, ItFollowsPlayerSlotZerosVehicleOrKeepsItsPlace) {
  Rope& rope = Build(&mStart, {0, 0, 0});
  cPhysicsBody vehicle;
  vehicle.ResetToPose({3, 4, 5}, kMatrix33Identity);
  mHooks.mPlayers.Add(0, PlayerFake::kControllerPad, &vehicle);
  rope.PostUpdate();
  EXPECT_EQ(rope.GetPosition(), cVector3(3, 4, 5));
  EXPECT_EQ(rope.GetOrientation(), kMatrix33Identity);
  // An empty slot has no vehicle to follow, and PostUpdate then leaves the position alone instead
  // of falling back to the origin.
  mHooks.mPlayers.mSlots[0] = PlayerFake::Slot{};
  rope.PostUpdate();
  EXPECT_EQ(rope.GetPosition(), cVector3(3, 4, 5)) << "no vehicle: the last place";
}

}  // namespace
