// The ragdoll pose solvers: relative and scaled rotations (with arguments a
// hair past the unit range), attaching to a pose, the kind-0 blend-in, the
// recorded pose and the freeze blend.
#include "anim/RagdollPose.h"

#include <cmath>

#include <gtest/gtest.h>

#include "ControllerFixtures.h"
#include "anim/AnimHooks.h"
#include "anim/JigPhysics.h"
#include "anim/Ragdoll.h"
#include "render/model/Model.h"

namespace {

using anim_fixtures::Near;
using anim_rig::kBailClip;
using anim_rig::Libraries;

constexpr float kPi = 3.14159265f;

// The axis must have unit length, or the result is not a unit quaternion.
cQuat AxisAngle(const cVector3& axis, float radians) {
  const float s = std::sin(radians * 0.5f);
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(radians * 0.5f)};
}

// Quaternions q and -q are the same rotation.
bool SameRotation(const cQuat& a, const cQuat& b, float eps = 1e-4f) {
  return Near(a, b, eps) || Near(a, {-b.x, -b.y, -b.z, -b.s}, eps);
}

// The bone's local matrix holds the rotation of q (blends are not
// normalised, so the rows are compared, not quaternions).
bool LocalIs(const BoneMatrixSet& set, int32_t bone, const cQuat& q, float eps = 1e-4f) {
  const cMatrix33 expected = cMatrix33::FromQuat(q);
  for (int r = 0; r < 3; ++r)
    if (!Near(set.mpLocal[bone].row[r].XYZ(), expected.row[r], eps)) return false;
  return true;
}

TEST(RagdollPoseMathTest, RelativeAndScaledRotations) {
  const cQuat q = AxisAngle({0, 1, 0}, 0.7f);
  // A rotation relative to itself is the identity, and relative to the identity it is unchanged.
  EXPECT_TRUE(Near(RelativeRotation(q, q), {0, 0, 0, 1}));
  EXPECT_TRUE(Near(RelativeRotation(q, {0, 0, 0, 1}), q));
  // The angle between the two, whatever the frame.
  const cQuat b = AxisAngle({0, 0, 1}, 0.5f);
  // Here a is b followed by a turn of 0.4, so the relative rotation has s = cos(0.2). Only s is
  // compared, because the axis depends on the frame it is expressed in.
  const cQuat a = cQuat::Multiply(AxisAngle({1, 0, 0}, 0.4f), b);
  EXPECT_NEAR(RelativeRotation(a, b).s, std::cos(0.2f), 1e-5f);

  struct Case {
    float degrees, factor, expected;
  };
  const cVector3 axis{0.6f, 0.0f, 0.8f};
  // Scaling takes the short way round: 270 degrees is 90 the other way, so half of it is -45 and
  // not 135. At 0 degrees the vector part is zero and gives no axis, and the result must still be
  // the identity. Near is used without the sign allowance, so the sign of the quaternion matters
  // too.
  for (const Case& c : {Case{270, 0.5f, -45}, Case{90, 0.5f, 45}, Case{120, 1.0f, 120}, Case{0, 0.5f, 0}}) {
    const cQuat scaled = ScaleRotation(AxisAngle(axis, c.degrees * kPi / 180.0f), c.factor);
    EXPECT_TRUE(Near(scaled, AxisAngle(axis, c.expected * kPi / 180.0f))) << c.degrees;
  }
}

TEST(RagdollPoseMathTest, AWPastOneGivesNoNaN) {
  // Rounding in a product of unit quaternions can leave s just above 1. The third input below
  // covers the same overshoot under -1.
  const cQuat past{1e-4f, 0.0f, 0.0f, 1.0000001f};
  ASSERT_TRUE(std::isnan(std::acos(past.s)));  // what an unclamped argument gives
  for (const cQuat& r :
       {ScaleRotation(past, 0.5f), RelativeRotation(past, {0, 0, 0, 1}), ScaleRotation({0, 0, 0, -1.0000001f}, 0.5f)}) {
    EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z) && std::isfinite(r.s));
  }
}

class RagdollPoseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ragdoll.Activate());
    model.mMatrix = kMatrix33Identity;
  }
  // The replay state is global, so it is reset even when a test stops at a failed assertion.
  void TearDown() override { SetReplayState(0); }
  // A controller of the kind holding the reference pose or playing the bail
  // clip, evaluated once.
  void Start(int32_t kind, int32_t clip, float time) {
    ASSERT_EQ(controller.CreateSkeletons(kind, -1, true), 1);
    controller.BindModels(&model, nullptr);
    controller.PlayClips(9, clip, 0, 1.0f, -1, 0, 1.0f);
    controller.Update(time);
  }

  // The controller works with the global clip and skeleton libraries, so they are declared first
  // and destroyed last.
  Libraries libraries;
  JigPhysics physics;
  Ragdoll ragdoll{physics};
  ModelInstance model;
  AnimController controller;
};

TEST_F(RagdollPoseTest, AttachingToTheBindPoseKeepsTheLaidOutShape) {
  // Offsets of the parts from part 0, in part order and in the model's own frame. The test turns
  // and moves the model so that a missing transform would show.
  const cVector3 laid[] = {{0, 0, 0},          {0, 0.55f, 0.03f},  {0.3f, 0.25f, 0},  {0.7f, 0.25f, 0},
                           {-0.3f, 0.25f, 0},  {-0.7f, 0.25f, 0},  {0.12f, -0.7f, 0}, {0.12f, -1.15f, 0},
                           {-0.12f, -0.7f, 0}, {-0.12f, -1.15f, 0}};
  model.mMatrix = cMatrix33::RotationY(0.6f);
  model.mPosition = {5, 2, 1};
  Start(0, anim_rig::kReferenceClip, 0.0f);
  controller.AttachRagdoll(&ragdoll, false);
  const cVector3 torso = model.mPosition + cVector3(0, 1.3f, 0) * model.mMatrix;  // root 1 up, + 0.3
  for (int i = 0; i < Ragdoll::kPartCount; ++i) {
    EXPECT_TRUE(Near(ragdoll.mParts[i].mPosition, torso + laid[i] * model.mMatrix, 1e-4f)) << i;
    EXPECT_TRUE(SameRotation(ragdoll.mParts[i].mOrientation, cQuat::FromMatrix(model.mMatrix))) << i;
    EXPECT_EQ(ragdoll.mParts[i].mLinearVelocity, cVector3(0, 0, 0)) << i;
  }
  // Equal part orientations: every driven bone keeps its animated rotation.
  controller.Update(0.6f);
  // By 0.6 s the blend-in, which takes half a second, is over, so the bones show the ragdoll
  // alone.
  ASSERT_EQ(controller.mPlayback.mState, kAnimStateRagdoll);
  for (int32_t bone : {5, 8, 9, 10, 21, 23, 34, 40})
    EXPECT_TRUE(LocalIs(*controller.mpMatrixSet, bone, {0, 0, 0, 1})) << bone;
}

TEST_F(RagdollPoseTest, AttachingTurnsThePartsByTheirBones) {
  // Bone 39 (part 6, the upper leg) bent by 90 degrees about x, the rest
  // straight: the leg part turns about its hip and the lower leg follows.
  libraries.Load(20, anim_rig::PoseClip({0.0f}, [](int, int bone) {
                   return bone == 39 ? AxisAngle({1, 0, 0}, kPi / 2) : cQuat(0, 0, 0, 1);
                 }));
  Start(0, 20, 0.0f);
  controller.AttachRagdoll(&ragdoll, false);
  const cVector3 torso = ragdoll.mParts[0].mPosition;
  const cMatrix33 bend = cMatrix33::FromQuat(AxisAngle({1, 0, 0}, kPi / 2));
  const cVector3 hip{0.12f, -0.4f, 0.0f};
  // The part's centre lies 0.3 below the hip. After the 90 degree bend that offset points along z,
  // which leaves the centre level with the hip.
  EXPECT_TRUE(Near(ragdoll.mParts[6].mPosition - torso, hip + (cVector3(0.12f, -0.7f, 0) - hip) * bend, 1e-4f));
  // The knee is 0.5 below the hip and swings with it; the lower leg's centre then lies another
  // 0.25 along the bent direction.
  const cVector3 knee = hip + (cVector3(0.12f, -0.9f, 0) - hip) * bend;
  EXPECT_TRUE(Near(ragdoll.mParts[7].mPosition - torso, knee + cVector3(0, -0.25f, 0) * bend, 1e-4f));
  // The other leg hangs from its own bones and must not move.
  EXPECT_TRUE(Near(ragdoll.mParts[8].mPosition - torso, {-0.12f, -0.7f, 0}, 1e-4f));
  EXPECT_TRUE(SameRotation(ragdoll.mParts[6].mOrientation, AxisAngle({1, 0, 0}, kPi / 2)));
}

TEST_F(RagdollPoseTest, KindZeroReachesTheRagdollHalfASecondAfterAttaching) {
  Start(0, kBailClip, 1.5f);  // a bent pose to blend in from
  controller.AttachRagdoll(&ragdoll, false);
  const cQuat snapshot = controller.mpSnapshotRotations[7];
  // If the snapshot were the identity, blending it towards the identity would pass at every
  // weight.
  ASSERT_FALSE(SameRotation(snapshot, {0, 0, 0, 1}));
  // Part 1 turned against part 0: bone 5 takes the difference.
  ragdoll.mParts[1].mOrientation = cQuat::Multiply(AxisAngle({1, 0, 0}, 0.5f), ragdoll.mParts[0].mOrientation);
  const cQuat driven = RelativePartRotation(ragdoll.mParts[1], ragdoll.mParts[0]);
  // The weight grows by 2 per second: 0.25, 0.5 and 0.75 while blending, then 1 and 1.25, where
  // the ragdoll pose must stand unmixed.
  for (float elapsed : {0.125f, 0.25f, 0.375f, 0.5f, 0.625f}) {
    controller.Update(0.125f);
    const float w = 2.0f * elapsed;
    const BoneMatrixSet& set = *controller.mpMatrixSet;
    if (w < 1.0f) {
      // Bone 7 ends at the identity rather than at a part's rotation, so its target is known at
      // each weight.
      EXPECT_TRUE(LocalIs(set, 7, BlendRotation(snapshot, {0, 0, 0, 1}, w))) << elapsed;
    } else {
      EXPECT_TRUE(LocalIs(set, 7, {0, 0, 0, 1})) << elapsed;
      EXPECT_TRUE(LocalIs(set, 5, driven)) << elapsed;
    }
  }
}

TEST_F(RagdollPoseTest, TheRecordedPoseBlendsFromTheSnapshot) {
  Start(0, kBailClip, 1.5f);
  cQuat parts[Ragdoll::kPartCount];
  // With part 0 at the identity, each relative rotation is simply the rotation of the part itself.
  for (cQuat& q : parts) q = {0, 0, 0, 1};
  parts[1] = AxisAngle({1, 0, 0}, 0.6f);
  parts[4] = AxisAngle({0, 0, 1}, 0.8f);
  // A weight of 2 must give the same pose as 1, not overshoot it.
  for (float weight : {1.0f, 2.0f, 0.5f}) {
    controller.SetRecordedPose(parts, weight);
    controller.PoseFromRecordedParts();
    const BoneMatrixSet& set = *controller.mpMatrixSet;
    const cQuat head = RelativeRotation(parts[1], parts[0]);
    // Bone 9 is a child of bone 8 and both take half of the 0.8 turn, so together they reach the
    // full angle of part 4.
    const cQuat shoulder = ScaleRotation(RelativeRotation(parts[4], parts[0]), 0.5f);
    if (weight >= 1.0f) {
      EXPECT_TRUE(LocalIs(set, 5, head)) << weight;
      EXPECT_TRUE(LocalIs(set, 8, shoulder)) << weight;
      EXPECT_TRUE(LocalIs(set, 9, shoulder)) << weight;
      EXPECT_TRUE(LocalIs(set, 7, {0, 0, 0, 1})) << weight;
    } else {
      const cQuat blended = BlendRotation(controller.mpSnapshotRotations[5], head, weight);
      EXPECT_TRUE(LocalIs(set, 5, blended));
    }
    // Row 3 holds the translation. It comes from the snapshot at every weight; only rotations are
    // recorded.
    EXPECT_EQ(set.mpLocal[12].row[3].XYZ(), controller.mpSnapshotPositions[12]);
  }
}

TEST_F(RagdollPoseTest, TheFreezeBlendRunsOnlyDuringPlayback) {
  Start(0, kBailClip, 0.5f);
  controller.FreezePose(1.0f);
  EXPECT_FALSE(controller.UpdateFreezeBlend(0.25f));  // no playback: cleared
  EXPECT_EQ(controller.mbFreeze, 0u);

  SetReplayState(kReplayPlayingBack);
  controller.FreezePose(1.0f);
  // Read before the next update, so the start of the blend is the frozen pose and the target is
  // the later one.
  const cQuat from = controller.mpSnapshotRotations[7];
  controller.Update(1.0f);  // the pose moves on
  const cQuat to = controller.mpCharacter->mResultPose.mpRotations[7];
  ASSERT_TRUE(controller.UpdateFreezeBlend(0.25f));
  EXPECT_TRUE(LocalIs(*controller.mpMatrixSet, 7, BlendRotation(from, to, 0.25f)));
  // The steps add up: 0.25, then 0.75, and the last call reaches 1, returns false and clears the
  // flag.
  EXPECT_TRUE(controller.UpdateFreezeBlend(0.5f));
  EXPECT_FALSE(controller.UpdateFreezeBlend(0.25f));  // t reached 1
  EXPECT_EQ(controller.mbFreeze, 0u);
  controller.FreezePose(1.0f);
  // A negative argument cancels the freeze requested just before it.
  controller.FreezePose(-1.0f);
  EXPECT_EQ(controller.mbFreeze, 0u);
}

}  // namespace
