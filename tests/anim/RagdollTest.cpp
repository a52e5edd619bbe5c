// The ragdoll: its build and registration, settling, flailing and fading,
// placement without velocity, contact queries, a bail onto the synthetic
// skin with its travel statistics, bit-identical reruns, the injury step
// behind its flag, and the script test functions.
#include "anim/Ragdoll.h"

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "JigScene.h"
#include "anim/JigTests.h"
#include "core/shell/Shell.h"

namespace {

using jig_scene::kStep;
using jig_scene::Scene;

const cVector3 kBindOffsets[Ragdoll::kPartCount] = {
    {0, 0, 0},         {0, 0.55f, 0.03f}, {0.3f, 0.25f, 0},   {0.7f, 0.25f, 0},   {-0.3f, 0.25f, 0},
    {-0.7f, 0.25f, 0}, {0.12f, -0.7f, 0}, {0.12f, -1.15f, 0}, {-0.12f, -0.7f, 0}, {-0.12f, -1.15f, 0}};

bool Near(const cVector3& a, const cVector3& b, float eps = 1e-4f) { return (a - b).Length() < eps; }

// How far apart a joint's pivot is as seen from its two bodies.
float PivotGap(const RagdollJoint& joint) {
  const JigLimitedPointConstraint& c = joint.mPivotConstraint;
  const cVector3 p1 = joint.mpBody1->mPosition + c.mLocalPoint1 * joint.mpBody1->mRotation;
  const cVector3 p2 = joint.mpBody2->mPosition + c.mLocalPoint2 * joint.mpBody2->mRotation;
  return (p1 - p2).Length();
}

uint64_t HashParts(const Ragdoll& ragdoll) {
  uint64_t hash = 1469598103934665603ull;
  for (const JigRagdollPart& part : ragdoll.mParts) hash = jig_scene::HashBody(hash, part);
  return hash;
}

TEST(RagdollTest, ANewRagdollIsBuiltLaidOutAndInactive) {
  Scene scene;
  Ragdoll ragdoll(scene.mPhysics);
  EXPECT_EQ(ragdoll.mbActive, 0u);
  EXPECT_EQ(ragdoll.mbBuilt, 1u);
  EXPECT_EQ(scene.mPhysics.GetBodyCount(), 0);
  EXPECT_EQ(scene.mPhysics.GetControllerCount(), 0);
  EXPECT_EQ(scene.mPhysics.GetConstraintCount(), 0);
  for (int i = 0; i < Ragdoll::kPartCount; ++i) EXPECT_TRUE(Near(ragdoll.mParts[i].mPosition, kBindOffsets[i])) << i;
  EXPECT_EQ(ragdoll.mParts[7].mVolume.mCount, 4);  // with the foot
  EXPECT_EQ(ragdoll.mParts[2].mVolume.mCount, 2);
  EXPECT_FLOAT_EQ(ragdoll.mParts[0].mMass, 0.2f);
  EXPECT_FLOAT_EQ(ragdoll.mParts[0].mBodyInertia.row[1].y, 0.4f * 0.2f * 0.2f * 0.2f);
  EXPECT_EQ(ragdoll.mParts[3].mVolume.mpLocal[2].centre, cVector3(-0.15f, 0, 0));
}

TEST(RagdollTest, ActivationRegistersPartsJointsThenTheRagdoll) {
  Scene scene;
  Ragdoll ragdoll(scene.mPhysics);
  ASSERT_TRUE(ragdoll.Activate());
  ASSERT_EQ(scene.mPhysics.GetBodyCount(), Ragdoll::kPartCount);
  for (int i = 0; i < Ragdoll::kPartCount; ++i) EXPECT_EQ(scene.mPhysics.GetBody(i), &ragdoll.mParts[i]);
  EXPECT_EQ(scene.mPhysics.GetControllerCount(), Ragdoll::kJointCount + 1);
  EXPECT_EQ(scene.mPhysics.GetConstraintCount(), Ragdoll::kJointCount * 4);  // pivot, two hinges, limit
  EXPECT_FLOAT_EQ(ragdoll.mParts[4].mFriction, 1.2f);
  for (const RagdollJoint& joint : ragdoll.mJoints) EXPECT_LT(PivotGap(joint), 1e-5f);
  ragdoll.Deactivate();
  EXPECT_EQ(scene.mPhysics.GetBodyCount(), 0);
  EXPECT_EQ(scene.mPhysics.GetControllerCount(), 0);
  EXPECT_EQ(scene.mPhysics.GetConstraintCount(), 0);
}

TEST(RagdollTest, SpeedQueriesReadZeroForThreeStepsAfterActivation) {
  Scene scene;
  Ragdoll ragdoll(scene.mPhysics);
  ASSERT_TRUE(ragdoll.Activate());
  ragdoll.MoveTo({0, 50, 0});
  ragdoll.SetLinearVelocity({4, 0, 0});
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ragdoll.GetAverageSpeed(), 0.0f) << i;
    EXPECT_EQ(ragdoll.GetMaxVelocityDeltaSq(), 0.0f) << i;
    scene.Step();
  }
  EXPECT_GT(ragdoll.GetAverageSpeed(), 3.5f);
  EXPECT_GT(ragdoll.GetMaxVelocityDeltaSq(), 0.0f);
}

TEST(RagdollTest, FlailingKeepsFullStrengthUntilALanding) {
  Scene scene;
  Ragdoll ragdoll(scene.mPhysics);
  ASSERT_TRUE(ragdoll.Activate());
  ragdoll.MoveTo({0, 500, 0});
  float largest = 0.0f;
  for (int i = 0; i < 180; ++i) {
    scene.Step();
    largest = std::fmax(largest, std::fabs(ragdoll.mJoints[5].mDriveTorque));
  }
  EXPECT_EQ(ragdoll.mEnvelope, 1.0f);
  EXPECT_EQ(ragdoll.mbFading, 0u);
  EXPECT_GT(largest, 0.27f);  // amplitude 0.28
  EXPECT_FALSE(ragdoll.IsTouchingWorld());
}

// Landing after 1.5 s: the envelope falls to nothing over the next 2 s and
// the flail table is then switched off.
TEST(RagdollTest, LandingFadesFlailingOutOverTwoSeconds) {
  Scene scene;
  Ragdoll ragdoll(scene.mPhysics);
  ASSERT_TRUE(ragdoll.Activate());
  ragdoll.MoveTo({0, 21.0f, 0});
  float landed = -1.0f;
  while (ragdoll.mClock < 6.0f) {
    scene.Step();
    if (landed < 0.0f && ragdoll.mbFading != 0) landed = ragdoll.mClock;
    const bool oneSecondLater = landed > 0.0f && std::fabs(ragdoll.mClock - (landed + 1.0f)) < 0.5f * kStep;
    if (oneSecondLater) {
      EXPECT_NEAR(ragdoll.mEnvelope, 0.5f, 0.01f);
    }
  }
  EXPECT_GT(landed, 1.3f);
  EXPECT_LT(landed, 1.7f);
  EXPECT_EQ(ragdoll.mEnvelope, 0.0f);
  for (const RagdollFlail& f : ragdoll.mFlail) {
    EXPECT_EQ(f.mAmplitude, 0.0f);
    EXPECT_EQ(f.mPeriod, 1.0f);
  }
  for (const RagdollJoint& joint : ragdoll.mJoints) EXPECT_EQ(joint.mDriveTorque, 0.0f);
}

TEST(RagdollTest, AnEarlyLandingFadesOnlyAfterTheFirstSecond) {
  Scene scene;
  Ragdoll ragdoll(scene.mPhysics);
  ASSERT_TRUE(ragdoll.Activate());
  ragdoll.MoveTo({0, 2.0f, 0});
  bool touchedEarly = false;
  while (ragdoll.mClock < 1.0f - 0.5f * kStep) {
    scene.Step();
    touchedEarly |= ragdoll.IsTouchingWorld();
    EXPECT_EQ(ragdoll.mEnvelope, 1.0f);
    EXPECT_EQ(ragdoll.mbFading, 0u);
  }
  EXPECT_TRUE(touchedEarly);
  scene.Run(1.0f);
  EXPECT_EQ(ragdoll.mbFading, 1u);
  EXPECT_LT(ragdoll.mEnvelope, 1.0f);
}

TEST(RagdollTest, MoveAndRotateKeepTheLayoutAndMakeNoVelocity) {
  Scene scene;
  Ragdoll ragdoll(scene.mPhysics);
  ASSERT_TRUE(ragdoll.Activate());
  const cMatrix33 turn = cMatrix33::RotationY(1.2f) * cMatrix33::RotationX(0.4f);
  ragdoll.MoveTo({10, 5, 3});
  ragdoll.RotateTo(turn);
  for (int i = 0; i < Ragdoll::kPartCount; ++i) {
    const JigRagdollPart& part = ragdoll.mParts[i];
    EXPECT_TRUE(Near(part.mPosition - ragdoll.mParts[0].mPosition, kBindOffsets[i] * turn)) << i;
    EXPECT_TRUE(Near(part.mPosition, i == 0 ? cVector3(10, 5, 3) : part.mPosition));
    EXPECT_EQ(part.mPrevPosition, part.mPosition) << i;
    EXPECT_EQ(part.mPrevOrientation, part.mOrientation) << i;
    EXPECT_EQ(part.mPrevRotation, part.mRotation) << i;
    EXPECT_EQ(part.mLinearVelocity, cVector3(0, 0, 0)) << i;
    EXPECT_EQ(part.mVolume.mpPrevious[0], part.mVolume.mpWorld[0]) << i;
  }
  for (const RagdollJoint& joint : ragdoll.mJoints) EXPECT_LT(PivotGap(joint), 1e-4f);
}

TEST(RagdollTest, ReactivationRestartsFromTheBindPose) {
  Scene scene;
  Ragdoll ragdoll(scene.mPhysics);
  ASSERT_TRUE(ragdoll.Activate());
  ragdoll.MoveTo({0, 3, 0});
  ragdoll.SetLinearVelocity({5, 0, 0});
  scene.Run(2.5f);
  ASSERT_GT(ragdoll.mbFading, 0u);
  ragdoll.Deactivate();
  ASSERT_TRUE(ragdoll.Activate());
  for (int i = 0; i < Ragdoll::kPartCount; ++i) {
    EXPECT_TRUE(Near(ragdoll.mParts[i].mPosition, kBindOffsets[i])) << i;
    EXPECT_EQ(ragdoll.mParts[i].mLinearVelocity, cVector3(0, 0, 0)) << i;
    EXPECT_EQ(ragdoll.mParts[i].mOrientation, cQuat(0, 0, 0, 1)) << i;
  }
  EXPECT_EQ(ragdoll.mClock, 0.0f);
  EXPECT_EQ(ragdoll.mEnvelope, 1.0f);
  EXPECT_EQ(ragdoll.mFlail[2].mAmplitude, 0.28f);
  float rise, longest, distance, drop;
  ragdoll.GetTravelStats(&rise, &longest, &distance, &drop);
  EXPECT_EQ(rise + longest + distance + drop, 0.0f);
}

// The player's bail steering: every part takes the drives as accelerations,
// lateral to the right of the level launch (part 0's right axis for a
// launch that barely moves), vertical along world up; a new activation
// clears them.
TEST(RagdollTest, BailDrivesPushTheWholeRagdollRightOfItsFlightAndUp) {
  const struct {
    cVector3 velocity;
    float lateral, vertical;
    cVector3 push;  // the expected direction of the drift
  } cases[] = {
      {{0, 0, 8}, 4.0f, 0.0f, {1, 0, 0}},   // flying +z: right is +x
      {{8, 0, 0}, 4.0f, 0.0f, {0, 0, -1}},  // flying +x: right is -z
      {{0, 0, 8}, -4.0f, 0.0f, {-1, 0, 0}}, {{0, 0, 8}, 0.0f, 4.0f, {0, 1, 0}},
      {{0, 0, 0}, 4.0f, 0.0f, {1, 0, 0}},  // still: part 0's right axis, kept as it moves
  };
  constexpr float kSeconds = 0.5f;
  for (const auto& c : cases) {
    cVector3 ends[2];
    for (int driven = 0; driven < 2; ++driven) {
      Scene scene;
      Ragdoll ragdoll(scene.mPhysics);
      ASSERT_TRUE(ragdoll.Activate());
      ragdoll.EnableFlailing(false);
      ragdoll.MoveTo({0, 300, 0});  // clear of the scene's skin
      ragdoll.SetLinearVelocity(c.velocity);
      if (driven != 0) ragdoll.SetBailDrives(c.lateral, c.vertical);
      scene.Run(kSeconds);
      // The centre of mass: the joints share the push among the parts.
      cVector3 sum(0, 0, 0);
      float mass = 0.0f;
      for (const JigRagdollPart& part : ragdoll.mParts) {
        sum += part.mPosition * part.mMass;
        mass += part.mMass;
      }
      ends[driven] = sum * (1.0f / mass);
    }
    const cVector3 drift = ends[1] - ends[0];
    const float along = drift.Dot(c.push);
    // Half of a t squared, for a drive of 4.
    EXPECT_NEAR(along, 0.5f * 4.0f * kSeconds * kSeconds, 0.1f) << c.lateral << " " << c.vertical;
    EXPECT_LT((drift - c.push * along).Length(), 0.05f) << "nothing across the push";
  }

  Scene scene;
  Ragdoll ragdoll(scene.mPhysics);
  ragdoll.SetBailDrives(NAN, 3.0f);
  EXPECT_EQ(ragdoll.mBailDriveLateral, 0.0f) << "a drive that is not a number is none";
  ASSERT_TRUE(ragdoll.Activate());
  EXPECT_EQ(ragdoll.mBailDriveVertical, 0.0f);
}

TEST(RagdollTest, PartContactsComeInPartOrder) {
  Scene scene;
  Ragdoll ragdoll(scene.mPhysics);
  const float speeds[Ragdoll::kPartCount] = {0, 0.5f, 0, 2.0f, 0, 1.0f, 0, 0, 3.0f, 0};
  for (int i = 0; i < Ragdoll::kPartCount; ++i) {
    ragdoll.mParts[i].mMaxContactSpeed = speeds[i];
    ragdoll.mParts[i].mContactMaterial = static_cast<uint32_t>(10 + i);
  }
  EXPECT_EQ(ragdoll.CountPartsInContact(), 3);
  RagdollContact records[2];
  ASSERT_EQ(ragdoll.GetPartContacts(records, 2), 2);
  EXPECT_EQ(records[0].mPart, 3);
  EXPECT_EQ(records[1].mPart, 5);
  EXPECT_EQ(records[1].mMaterial, 15u);
}

// A bail onto the skin: thrown up and forward, it rises, lands, slides to a
// stop, fades its flailing and reports how far it went; a second run gives
// the same part states bit for bit.
TEST(RagdollTest, ABailOntoTheSkinLandsAndReportsItsTravel) {
  uint64_t hashes[2];
  for (uint64_t& hash : hashes) {
    Scene scene;
    Ragdoll ragdoll(scene.mPhysics);
    ASSERT_TRUE(ragdoll.Activate());
    ragdoll.MoveTo({-5, 5, 0});
    ragdoll.RotateTo(cMatrix33::RotationY(0.5f));
    ragdoll.ResetTravelStats();
    ragdoll.SetLinearVelocity({6, 4, 0});
    scene.Run(6.0f);
    EXPECT_TRUE(ragdoll.IsTouchingWorld());
    EXPECT_TRUE(ragdoll.IsTouchingMaterial(scene_skin::kMaterialGrippy));
    EXPECT_FALSE(ragdoll.IsTouchingBody());
    EXPECT_EQ(ragdoll.mEnvelope, 0.0f);
    EXPECT_EQ(ragdoll.mFlail[5].mAmplitude, 0.0f);
    float rise, longest, distance, drop;
    ragdoll.GetTravelStats(&rise, &longest, &distance, &drop);
    EXPECT_GT(rise, 0.3f);
    EXPECT_LT(rise, 0.6f);  // 4² / (2 × 17.5) ≈ 0.46
    EXPECT_GT(drop, 4.0f);  // from 5 down to lying on the floor
    EXPECT_GT(distance, 3.0f);
    EXPECT_NEAR(longest, 6.0f, 2 * kStep);  // never touched a body
    EXPECT_LT(ragdoll.GetAverageSpeed(), 0.5f);
    for (const JigRagdollPart& part : ragdoll.mParts) EXPECT_GT(part.mPosition.y, 0.0f);
    for (const RagdollJoint& joint : ragdoll.mJoints) EXPECT_LT(PivotGap(joint), 0.05f);
    EXPECT_EQ(ragdoll.GetBrokenJoints(nullptr), 0);
    EXPECT_EQ(ragdoll.GetBrokenParts(nullptr), 0);
    hash = HashParts(ragdoll);
  }
  EXPECT_EQ(hashes[0], hashes[1]);
}

int gBoneSounds = 0;

// The injury step runs only behind its flag: a hard slam then breaks limits
// or fractures parts, each with the bone sound.
// The angle (radians) by which joint j's child has turned from the pose
// stored for it, in its parent's axes.
float PoseError(const Ragdoll& ragdoll, int32_t j) {
  const RagdollJoint& joint = ragdoll.mJoints[j];
  const cMatrix33 now = joint.mpBody2->mRotation * joint.mpBody1->mRotation.GetTranspose();
  const cMatrix33 off = now * ragdoll.mPoseTargets[j].GetTranspose();
  const float c = (off.row[0].x + off.row[1].y + off.row[2].z - 1.0f) * 0.5f;
  return std::acos(std::fmax(-1.0f, std::fmin(1.0f, c)));
}

// A head knocked sideways on its neck joint: with the springs on it swings
// back towards the laid-out pose and stays near it; limp, it stays where the
// knock left it.
TEST(RagdollTest, PoseSpringsPullAKnockedLimbBackToItsPose) {
  const int32_t kLimb = 1, kJoint = 0;
  const cVector3 kKnock{0, 0, 30};
  float errors[2] = {};
  for (bool springs : {false, true}) {
    Scene scene;
    Ragdoll ragdoll(scene.mPhysics);
    ASSERT_TRUE(ragdoll.Activate());
    EXPECT_EQ(ragdoll.mbPoseSprings, 0u) << "a new ragdoll is limp";
    ragdoll.EnableFlailing(false);
    ragdoll.MoveTo({0, 60, 0});
    ragdoll.EnablePoseSprings(springs);
    JigRagdollPart& limb = ragdoll.mParts[kLimb];
    limb.SetVelocity(limb.mLinearVelocity, kKnock);
    scene.Run(0.1f);
    const float knocked = PoseError(ragdoll, kJoint);
    EXPECT_GT(knocked, 0.1f) << "springs " << springs;
    scene.Run(1.25f);
    errors[springs] = PoseError(ragdoll, kJoint);
    if (springs) {
      EXPECT_LT(errors[1], knocked * 0.25f);
    } else {
      EXPECT_GT(errors[0], knocked * 0.75f);
    }
  }
  EXPECT_LT(errors[1], errors[0]);
}

TEST(RagdollTest, InjuryStepRunsOnlyBehindItsFlag) {
  SetRagdollBoneSoundHook([](const cVector3&) { ++gBoneSounds; });
  for (uint32_t injury : {0u, 1u}) {
    gBoneSounds = 0;
    Scene scene;
    Ragdoll ragdoll(scene.mPhysics);
    ASSERT_TRUE(ragdoll.Activate());
    ragdoll.mbInjury = injury;
    ragdoll.MoveTo({0, 3, 0});
    ragdoll.SetLinearVelocity({0, -40, 0});
    scene.Run(1.0f);
    int32_t joints[Ragdoll::kJointCount], parts[Ragdoll::kPartCount];
    const int32_t brokenJoints = ragdoll.GetBrokenJoints(joints);
    const int32_t brokenParts = ragdoll.GetBrokenParts(parts);
    if (injury == 0) {
      EXPECT_EQ(brokenJoints + brokenParts, 0);
      EXPECT_EQ(gBoneSounds, 0);
      continue;
    }
    EXPECT_GT(brokenParts, 0);
    EXPECT_EQ(gBoneSounds, brokenJoints + brokenParts);
    for (int32_t i = 0; i < brokenJoints; ++i) EXPECT_TRUE(ragdoll.mJoints[joints[i]].IsLimitBroken());
    // Activation mends every limit and empties the lists.
    ragdoll.Deactivate();
    ASSERT_TRUE(ragdoll.Activate());
    EXPECT_EQ(ragdoll.GetBrokenParts(nullptr), 0);
    for (const RagdollJoint& joint : ragdoll.mJoints) EXPECT_FALSE(joint.IsLimitBroken());
    EXPECT_EQ(scene.mPhysics.GetConstraintCount(), Ragdoll::kJointCount * 4);
  }
  SetRagdollBoneSoundHook(nullptr);
}

TEST(JigTestFunctionsTest, BlobsAndRagdollsArePlacedAndDestroyed) {
  Scene scene;
  const cMatrix33 camera = cMatrix33::LookAlong({0, -0.6f, 0.8f}, 0, 1, 0);
  Blob* blob = JigTestCreateBlob(scene.mPhysics, {1, 10, 2}, camera);
  ASSERT_NE(blob, nullptr);
  EXPECT_TRUE(Near(blob->mPosition, {1, 10, 8}));
  EXPECT_EQ(blob->mPrevPosition, blob->mPosition);
  EXPECT_EQ(scene.mPhysics.GetBodyCount(), 1);
  EXPECT_EQ(GetTestBlobCount(), 1);

  const cMatrix33 body = cMatrix33::RotationY(1.5707964f);  // forward (row 2) along +x
  Ragdoll* ragdoll = JigTestCreateRagdoll(scene.mPhysics, {5, 1, 5}, body);
  ASSERT_NE(ragdoll, nullptr);
  EXPECT_EQ(ragdoll->mbActive, 0u);  // built and inactive, as made
  EXPECT_TRUE(Near(ragdoll->mParts[0].mPosition, {5, 2, 5}));
  EXPECT_TRUE(Near(ragdoll->mParts[3].mLinearVelocity, cVector3(20, 5, 0), 1e-3f));
  EXPECT_EQ(GetTestRagdollCount(), 1);

  JigTestDestroyAllRagdolls();
  JigTestDestroyAllBlobs(scene.mPhysics);
  EXPECT_EQ(GetTestRagdollCount(), 0);
  EXPECT_EQ(GetTestBlobCount(), 0);
  EXPECT_EQ(scene.mPhysics.GetBodyCount(), 0);

  JigRagdollRenderDebug(true);
  EXPECT_TRUE(GetJigRenderDebug());
  JigRagdollRenderDebug(false);
}

}  // namespace
