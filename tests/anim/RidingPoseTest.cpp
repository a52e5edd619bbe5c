// The riding pose: every builder case with its mirror flags, the layer and
// clip guards, the small maps between axes and weights, and the axis
// drivers where a bad tweak file or a frame without time would have made
// numbers that are not numbers.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RiderAnimFixtures.h"
#include "anim/BikeRiderAnimManager.h"
#include "support/DebugCapture.h"

namespace {

using rider_rig::Expect;
using rider_rig::Log;
using rider_rig::RiderHarness;
using rider_rig::Rig;
using rider_rig::ScriptedRider;

// The motorbike table has every role.
int32_t Role(int32_t role) { return BikeRiderAnimManager::kClips.mRoles[role]; }

// Selects the builder that Build calls. kRiding and kNitro both reach PoseRiding and differ in its
// nitro flag.
enum Builder { kRiding, kNitro, kImpact, kSlope, kSlopeFull };

// One row of the builder table: the axes to set, the state the builder must leave in the playback,
// and the channels it must start, in order.
struct PoseCase {
  const char* name;
  Builder builder;
  float jump, lean, steer, slope;  // axes
  int32_t state;
  // A function rather than a ready Log, so the clip roles are looked up when the test runs and the
  // table can be initialized without reading the motorbike's clip table.
  std::function<Log()> expected;
};

// Left out of a row's Hold or Sample, the flags argument takes its default, so a missing M means
// that the layer must not be mirrored.
constexpr uint32_t M = kChannelMirrored;

// The letters A to F follow the axes that are not zero: A has lean, steer and jump, B lean and
// steer, C lean and jump, D steer and jump, E steer, F jump or nothing. A lean becomes the phase
// of the held clips, while steer, jump and slope become mix weights. Without a lean, the steer
// weight serves as the phase instead.
const PoseCase kPoseCases[] = {
    {"A_SteerLeanJump", kRiding, 0.5f, 0.5f, -0.5f, 0.0f, 19,
     [] {
       // Lean 0.5 gives phase (0.5 + 1) / 2 = 0.75. Steer -0.5 gives weight 0.5, and its negative
       // sign mirrors the four clips. Layers 2 and 5 mix straight and steering clips by the steer
       // weight, then layer 6 mixes the level pair with the top pair by the jump weight, 0.5. The
       // root must be the last mix, or part of the pose would be lost.
       return Log{Expect::Hold(0, Role(kRoleBF), 0.75f, M),
                  Expect::Hold(1, Role(kRoleSteeringBF), 0.75f, M),
                  Expect::Mix(2, 0, 1, 0.5f),
                  Expect::Hold(3, Role(kRoleBFTop), 0.75f, M),
                  Expect::Hold(4, Role(kRoleSteeringBFTop), 0.75f, M),
                  Expect::Mix(5, 3, 4, 0.5f),
                  Expect::Mix(6, 2, 5, 0.5f),
                  Expect::Root(6)};
     }},
    {"A_CompressedTakesTheBottomClips", kRiding, -0.25f, -0.5f, 0.25f, 0.0f, 19,
     [] {
       // The negative jump axis swaps the top clips for the bottom ones, while its weight stays
       // positive: -0.25 gives 0.25. Steer is positive here, so nothing is mirrored.
       return Log{Expect::Hold(0, Role(kRoleBF), 0.25f),
                  Expect::Hold(1, Role(kRoleSteeringBF), 0.25f),
                  Expect::Mix(2, 0, 1, 0.25f),
                  Expect::Hold(3, Role(kRoleBFBot), 0.25f),
                  Expect::Hold(4, Role(kRoleSteeringBFBot), 0.25f),
                  Expect::Mix(5, 3, 4, 0.25f),
                  Expect::Mix(6, 2, 5, 0.25f),
                  Expect::Root(6)};
     }},
    {"B_LeanOnTheGround", kRiding, 0.0f, 0.5f, -0.25f, 0.0f, 19,
     [] {
       return Log{Expect::Hold(0, Role(kRoleBF), 0.75f, M), Expect::Hold(1, Role(kRoleSteeringBF), 0.75f, M),
                  Expect::Mix(2, 0, 1, 0.25f), Expect::Root(2)};
     }},
    {"B_NitroWhateverTheAxes", kNitro, 0.5f, 0.0f, -1.0f, 0.0f, 19,
     [] {
       // The jump axis of 0.5 adds no layers under nitro, and a lean of 0 still builds the lean
       // pair, at the middle phase 0.5. Full left steer gives weight 1.0, so the steering clip
       // takes over completely.
       return Log{Expect::Hold(0, Role(kRoleBFNitro), 0.5f, M), Expect::Hold(1, Role(kRoleSteeringBFNitro), 0.5f, M),
                  Expect::Mix(2, 0, 1, 1.0f), Expect::Root(2)};
     }},
    {"C_LeanAndJumpNeverMirrored", kRiding, 0.5f, -0.5f, 0.0f, 0.0f, 19,
     [] {
       // The mirror flag comes from the sign of the steer axis, which is 0 here, so a backward
       // lean shows up in the phase alone: (-0.5 + 1) / 2 = 0.25.
       return Log{Expect::Hold(0, Role(kRoleBF), 0.25f), Expect::Hold(1, Role(kRoleBFTop), 0.25f),
                  Expect::Mix(2, 0, 1, 0.5f), Expect::Root(2)};
     }},
    {"C_DeepCompressionWeighsPastMinusOne", kRiding, -1.5f, -0.5f, 0.0f, 0.0f, 19,
     [] {
       // Below -1 the jump weight counts from -1 again: -1.5 gives 1.5 - 1 = 0.5, not a weight
       // capped at 1.
       return Log{Expect::Hold(0, Role(kRoleBF), 0.25f), Expect::Hold(1, Role(kRoleBFBot), 0.25f),
                  Expect::Mix(2, 0, 1, 0.5f), Expect::Root(2)};
     }},
    {"D_SteerAndJump", kRiding, -0.5f, 0.0f, -0.5f, 0.0f, 19,
     [] {
       // With no lean to set the phase, both clips are held at the steer weight, 0.5. The mix
       // weight of layer 2 is the jump weight, which happens to be 0.5 as well.
       return Log{Expect::Hold(0, Role(kRoleSteering), 0.5f, M), Expect::Hold(1, Role(kRoleSteeringBot), 0.5f, M),
                  Expect::Mix(2, 0, 1, 0.5f), Expect::Root(2)};
     }},
    {"E_SteerOnly", kRiding, 0.0f, 0.0f, -0.75f, 0.0f, 19,
     [] {
       return Log{Expect::Hold(0, Role(kRoleSteering), 0.75f, M), Expect::Root(0)};
     }},
    {"F_StretchedCapsTheWeight", kRiding, 0.75f, 0.0f, 0.0f, 0.0f, 19,
     [] {
       // The jump weight of 0.75 is cut to 0.3 for the stretched clip. The compressed case below
       // goes to 0.5, so the cap belongs to the upward side.
       return Log{Expect::Sample(0, Role(kRoleBaseUp), 0.3f), Expect::Root(0)};
     }},
    {"F_Compressed", kRiding, -0.5f, 0.0f, 0.0f, 0.0f, 19,
     [] {
       return Log{Expect::Sample(0, Role(kRoleBaseDown), 0.5f), Expect::Root(0)};
     }},
    {"F_NeutralHoldsFrameZero", kRiding, 0.0f, 0.0f, 0.0f, 0.0f, 19,
     [] {
       return Log{Expect::Frame(0, Role(kRoleBaseDown), 0), Expect::Root(0)};
     }},
    {"Impact_SteerAndLean", kImpact, -1.5f, 0.5f, -0.5f, 0.0f, 19,
     [] {
       // An impact starts from full compression, so the bottom clips take the place of the level
       // ones. The part of the jump axis past -1 says how much of the impact clips to add: -1.5
       // gives 0.5 in layer 6.
       return Log{Expect::Hold(0, Role(kRoleBFBot), 0.75f, M),
                  Expect::Hold(1, Role(kRoleSteeringBFBot), 0.75f, M),
                  Expect::Mix(2, 0, 1, 0.5f),
                  Expect::Hold(3, Role(kRoleBFImp), 0.75f, M),
                  Expect::Hold(4, Role(kRoleSteeringBFImp), 0.75f, M),
                  Expect::Mix(5, 3, 4, 0.5f),
                  Expect::Mix(6, 2, 5, 0.5f),
                  Expect::Root(6)};
     }},
    {"Impact_NoLean", kImpact, -1.25f, 0.0f, 0.5f, 0.0f, 19,
     [] {
       // Both clips are held at the steer weight 0.5, and the mix takes the impact share of the
       // jump axis: 1.25 - 1 = 0.25.
       return Log{Expect::Hold(0, Role(kRoleSteeringBot), 0.5f), Expect::Hold(1, Role(kRoleSteeringImp), 0.5f),
                  Expect::Mix(2, 0, 1, 0.25f), Expect::Root(2)};
     }},
    {"Impact_LeanOnly", kImpact, -1.5f, -0.5f, 0.0f, 0.0f, 19,
     [] {
       return Log{Expect::Hold(0, Role(kRoleBFBot), 0.25f), Expect::Hold(1, Role(kRoleBFImp), 0.25f),
                  Expect::Mix(2, 0, 1, 0.5f), Expect::Root(2)};
     }},
    // The slope mirrors its own clips; steering right on a falling slope
    // takes the left clips.
    {"Slope_SteerAndLean", kSlope, 0.0f, 0.5f, 0.5f, -0.5f, 20,
     [] {
       // The two halves mirror independently: layers 0 and 1 follow the steer sign, positive here,
       // and layers 3 and 4 the slope sign, negative here. Mirroring swaps the sides of a clip, so
       // a right turn on the mirrored slope has to start from the left clip.
       return Log{Expect::Hold(0, Role(kRoleBF), 0.75f),
                  Expect::Hold(1, Role(kRoleSteeringBF), 0.75f),
                  Expect::Mix(2, 0, 1, 0.5f),
                  Expect::Hold(3, Role(kRoleSlopeBF), 0.75f, M),
                  Expect::Hold(4, Role(kRoleSlopeSteeringBFLeft), 0.75f, M),
                  Expect::Mix(5, 3, 4, 0.5f),
                  Expect::Mix(6, 2, 5, 0.5f),
                  Expect::Root(6)};
     }},
    {"Slope_SteerLeftRising", kSlope, 0.0f, 0.0f, -0.5f, 0.25f, 20,
     [] {
       // The opposite combination: the steering clip is mirrored for the left turn, but a positive
       // slope leaves its own clip as it is, so the left clip is used directly. The mix weight is
       // the slope weight, 0.25.
       return Log{Expect::Hold(0, Role(kRoleSteering), 0.5f, M), Expect::Hold(1, Role(kRoleSlopeSteeringLeft), 0.5f),
                  Expect::Mix(2, 0, 1, 0.25f), Expect::Root(2)};
     }},
    {"Slope_SteerLeftFalling", kSlope, 0.0f, 0.0f, -0.5f, -0.25f, 20,
     [] {
       // With the slope negative, its clip is mirrored too, and the right clip is needed to end up
       // turning left.
       return Log{Expect::Hold(0, Role(kRoleSteering), 0.5f, M),
                  Expect::Hold(1, Role(kRoleSlopeSteeringRight), 0.5f, M), Expect::Mix(2, 0, 1, 0.25f),
                  Expect::Root(2)};
     }},
    {"Slope_BaseOnly", kSlope, 0.0f, 0.0f, 0.0f, -0.75f, 20,
     [] {
       return Log{Expect::Sample(0, Role(kRoleSlopeBase), 0.75f, M), Expect::Root(0)};
     }},
    {"Slope_LeanOnlyMirrorsBothBySlope", kSlope, 0.0f, -0.5f, 0.0f, -0.5f, 20,
     [] {
       // Without steer there is no sign to mirror the level lean clip by, so it takes the slope's
       // flag. Otherwise the two mixed clips would face opposite sides.
       return Log{Expect::Hold(0, Role(kRoleBF), 0.25f, M), Expect::Hold(1, Role(kRoleSlopeBF), 0.25f, M),
                  Expect::Mix(2, 0, 1, 0.5f), Expect::Root(2)};
     }},
    {"SlopeFull_ElevenLayers", kSlopeFull, -0.5f, 0.5f, -0.5f, 0.5f, 20,
     [] {
       // Layers 0 to 6 are case A in its compressed form, mirrored by the negative steer. Layers 7
       // to 9 are the slope's lean and steering pair, not mirrored because the slope is positive.
       // Layer 10 mixes the two results by the slope weight, 0.5, which makes eleven layers in
       // all.
       return Log{Expect::Hold(0, Role(kRoleBF), 0.75f, M),
                  Expect::Hold(1, Role(kRoleSteeringBF), 0.75f, M),
                  Expect::Mix(2, 0, 1, 0.5f),
                  Expect::Hold(3, Role(kRoleBFBot), 0.75f, M),
                  Expect::Hold(4, Role(kRoleSteeringBFBot), 0.75f, M),
                  Expect::Mix(5, 3, 4, 0.5f),
                  Expect::Mix(6, 2, 5, 0.5f),
                  Expect::Hold(7, Role(kRoleSlopeBF), 0.75f),
                  Expect::Hold(8, Role(kRoleSlopeSteeringBFLeft), 0.75f),
                  Expect::Mix(9, 7, 8, 0.5f),
                  Expect::Mix(10, 6, 9, 0.5f),
                  Expect::Root(10)};
     }},
};

class PoseCaseTest : public ::testing::TestWithParam<PoseCase> {
 protected:
  Rig rig;
  ScriptedRider rider;
};

// Sets the axes together with the weights and phase derived from them. The tests call the builders
// directly, without the drivers that would refresh these fields, so an axis set alone would leave
// its old weight in use. The weights drop the sign, and mirroring therefore still needs the axes.
void SetAxes(RiderAnimManager& m, float jump, float lean, float steer, float slope) {
  m.mJumpAxis = jump;
  m.mJumpWeight = JumpWeight(jump);
  m.mLeanAxis = lean;
  m.mLeanPhase = UnitToPhase(lean);
  m.mSteerAxis = steer;
  m.mSteerWeight = ClampAbsUnit(steer);
  m.mSlopeAxis = slope;
  m.mSlopeWeight = ClampAbsUnit(slope);
}

void Build(RiderAnimManager& m, Builder builder) {
  switch (builder) {
    case kRiding: m.PoseRiding(rider_rig::kDt, false); break;
    case kNitro: m.PoseRiding(rider_rig::kDt, true); break;
    case kImpact: m.PoseImpact(rider_rig::kDt); break;
    case kSlope: m.PoseSlope(rider_rig::kDt); break;
    case kSlopeFull: m.PoseSlopeFull(rider_rig::kDt); break;
  }
}

TEST_P(PoseCaseTest, StartsTheLayersOfTheCase) {
  const PoseCase& c = GetParam();
  RiderHarness h(kVehicleSupermoto, rider);
  ASSERT_EQ(h.created, 1);
  RiderAnimManager& m = *h.manager;
  SetAxes(m, c.jump, c.lean, c.steer, c.slope);
  // Compares the whole log, so an extra layer, a missing one or a changed order fails as well as a
  // wrong weight.
  EXPECT_EQ(h.Call([&] { Build(m, c.builder); }), c.expected());
  EXPECT_EQ(m.mPlayback.mState, c.state);
  // The root layer the manager remembers must be the one just queued on the skeleton, since the
  // two are stored separately.
  EXPECT_EQ(m.mRiderRootLayer, m.mpCharacter->mPendingRoot);
  // The riding and impact poses clear the slope; the slope poses keep it.
  EXPECT_EQ(m.mSlopeAxis, c.state == 19 ? 0.0f : c.slope);
  // And the instance evaluates what was built.
  h.Frame();
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Builders, PoseCaseTest, ::testing::ValuesIn(kPoseCases),
                         [](const ::testing::TestParamInfo<PoseCase>& info) { return std::string(info.param.name); });

class RidingPoseTest : public ::testing::Test {
 protected:
  Rig rig;
  ScriptedRider rider;
};

// The kart's clip table has no base-down role, so the usual frame 0 of that clip cannot be held.
// Clip 89 at phase 0 stands in for it.
TEST_F(RidingPoseTest, WithoutBaseDownTheNeutralPoseHoldsTheSteeringAtZero) {
  RiderHarness kart(kVehicleGoKart, rider);
  SetAxes(*kart.manager, 0.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(kart.Call([&] { kart.manager->PoseRiding(rider_rig::kDt, false); }),
            (Log{Expect::Hold(0, 89, 0.0f), Expect::Root(0)}));
}

// The riding pose with all three axes in use fills layers 0 to 6, exactly what this skeleton has,
// while the full slope pose would need layers up to 10. The refusal has to come before anything is
// started or the state is changed, so that the earlier pose remains whole.
TEST_F(RidingPoseTest, APoseNeedingMoreLayersThanTheInstanceHasIsNotBuilt) {
  rider.controllerType = 0;  // the AI gets seven layers
  RiderHarness h(kVehicleSupermoto, rider);
  RiderAnimManager& m = *h.manager;
  ASSERT_EQ(m.mpCharacter->mLayerCount, 7);
  SetAxes(m, -0.5f, 0.5f, -0.5f, 0.5f);
  m.PoseRiding(rider_rig::kDt, false);  // seven layers fit
  const int32_t state = m.mPlayback.mState;
  DebugCapture capture;
  // Two refused calls in one go, so that the check below can tell one message per manager from one
  // per call.
  EXPECT_EQ(h.Call([&] {
    m.PoseSlopeFull(rider_rig::kDt);
    m.PoseSlopeFull(rider_rig::kDt);
  }),
            Log{});
  EXPECT_EQ(m.mPlayback.mState, state);  // the pose stays
  EXPECT_EQ(m.mpCharacter->mPendingRoot, 6);
  EXPECT_TRUE(capture.Contains("needs 11 rider layers and the skeleton has 7"));
  // One message for the manager's life.
  EXPECT_EQ(capture.Text().find("needs 11"), capture.Text().rfind("needs 11"));
}

TEST(RidingPoseFunctions, MapsBetweenAxesAndWeights) {
  struct Row {
    float x, absUnit, jump, unit, phase;
  };
  // The jump weight is the odd one out: it restarts past -1, so -1.5 gives 0.5 and -2.5 gives 1.5
  // capped to 1. In the last row a NaN must come out as an ordinary number from all four: 0 for
  // the two weights, and the lower end, -1 or phase 0, for the other two.
  const Row rows[] = {
      {0.0f, 0.0f, 0.0f, 0.0f, 0.5f},   {0.5f, 0.5f, 0.5f, 0.5f, 0.75f},  {-0.5f, 0.5f, 0.5f, -0.5f, 0.25f},
      {-1.5f, 1.0f, 0.5f, -1.0f, 0.0f}, {-2.5f, 1.0f, 1.0f, -1.0f, 0.0f}, {3.0f, 1.0f, 1.0f, 1.0f, 1.0f},
      {NAN, 0.0f, 0.0f, -1.0f, 0.0f},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ClampAbsUnit(r.x), r.absUnit) << r.x;
    EXPECT_EQ(JumpWeight(r.x), r.jump) << r.x;
    EXPECT_EQ(ClampUnit(r.x), r.unit) << r.x;
    EXPECT_EQ(UnitToPhase(r.x), r.phase) << r.x;
  }
}

// The result is the angle from the up axis divided by the limit and capped at 1: 20 degrees of 40
// give 0.5, 90 of 100 give 0.9, and 180 of 100 give 1. The first vector has length 2, so the
// length must not affect the angle.
TEST(RidingPoseFunctions, TiltFromUpIsTheCappedAngle) {
  EXPECT_EQ(TiltFromUp({0, 2, 0}, 40.0f), 0.0f);
  EXPECT_NEAR(TiltFromUp({0, std::cos(0.3490659f), std::sin(0.3490659f)}, 40.0f), 0.5f, 1e-5f);  // 20 degrees
  EXPECT_EQ(TiltFromUp({1, 0, 0}, 40.0f), 1.0f);
  EXPECT_NEAR(TiltFromUp({1, 0, 0}, 100.0f), 0.9f, 1e-5f);
  EXPECT_EQ(TiltFromUp({0, -1, 0}, 100.0f), 1.0f);
  // No angle to take: a zero vector, and no limit.
  EXPECT_EQ(TiltFromUp({0, 0, 0}, 40.0f), 0.0f);
  EXPECT_EQ(TiltFromUp({1, 0, 0}, 0.0f), 0.0f);
  // A cosine a rounding step past 1 still has its angle.
  EXPECT_EQ(TiltFromUp({1e-30f, 1.0f, 1e-30f}, 40.0f), 0.0f);
}

// ---------------------------------------------------------------------------
// Drivers

class DriverTest : public ::testing::Test {
 protected:
  // The manager keeps a pointer to the rider, so the rider has to be declared before the harness:
  // members are built in that order and destroyed in reverse.
  DriverTest() : h(kVehicleSupermoto, rider) {}
  RiderAnimManager& M() { return *h.manager; }
  Rig rig;
  ScriptedRider rider;
  RiderHarness h;
};

// Without a tweak file AverageSpeed and every period are 0: each smoothing
// would divide 0 by 0. It jumps to its target instead.
TEST_F(DriverTest, WithoutTweaksTheSmoothingsJumpToTheirTargets) {
  AnimTweak::Reset();
  M().mLeanAxis = 0.5f;
  M().SmoothLean(rider_rig::kDt, -0.25f);
  EXPECT_EQ(M().mLeanAxis, -0.25f);
  // A direction straight up has no tilt, and the lean target for no tilt is -1, which the axis
  // reaches in a single call.
  M().DriveWheelieTilt(rider_rig::kDt, {0, 1, 0});
  EXPECT_EQ(M().mLeanAxis, -1.0f);
  M().DriveSuspension(rider_rig::kDt, 0.5f, 30.0f, 0.0f);
  EXPECT_EQ(M().mSuspensionFilter, -0.5f);
  EXPECT_EQ(M().mJumpAxis, -0.5f);
  M().DriveSuspension(rider_rig::kDt, 0.0f, 30.0f, 0.0f);
  EXPECT_EQ(M().mJumpAxis, 0.0f);
  EXPECT_TRUE(std::isfinite(M().mLeanPhase) && std::isfinite(M().mJumpWeight));
  // The rule behind the jumps above: a period of 0 gives the full fraction, so a smoothing step
  // covers the whole distance.
  EXPECT_EQ(RiderAnimManager::Fraction(0.125f, 0.0f), 1.0f);
}

TEST_F(DriverTest, SuspensionUprightTermFollowsTheSpeed) {
  // A reference to the live block, so the changes made here and further down take effect at the
  // next DriveSuspension call.
  AnimTweakBlock& t = GetAnimTweak().mBlocks[kTweakMoto];
  t.mUpRight = 1;
  t.mUpRightRange1 = -0.5f;
  t.mUpRightRange2 = 0.5f;
  t.mUpRightSpeedLow = 10.0f;
  t.mUpRightSpeedMid = 20.0f;
  t.mUpRightSpeedHigh = 40.0f;
  struct Row {
    float speed, upright;
  };
  // The upright term runs in two straight pieces, from range 1 at the low speed through 0 at the
  // middle speed to range 2 at the high one, and stays level outside them. Speed 15 is halfway
  // from 10 to 20 and gives -0.25; 30 is halfway from 20 to 40 and gives 0.25.
  for (Row r : {Row{-3.0f, -0.5f}, Row{5.0f, -0.5f}, Row{15.0f, -0.25f}, Row{20.0f, 0.0f}, Row{30.0f, 0.25f},
                Row{50.0f, 0.5f}}) {
    M().DriveSuspension(rider_rig::kDt, 0.0f, r.speed, 0.0f);
    EXPECT_EQ(M().mSuspensionTarget, r.upright) << r.speed;
  }
  // A rise of the body adds the climb term: (0.25 / 0.125) × 0.2.
  M().mSuspensionReference = 0.0f;
  // At the middle speed the upright term is 0, so the target shows the climb term alone.
  M().DriveSuspension(rider_rig::kDt, 0.0f, 20.0f, 0.25f);
  EXPECT_FLOAT_EQ(M().mSuspensionTarget, 0.4f);
  // A frame without time leaves the climb out rather than dividing by 0.
  M().DriveSuspension(0.0f, 0.0f, 20.0f, 0.5f);
  EXPECT_EQ(M().mSuspensionTarget, 0.0f);
  EXPECT_TRUE(std::isfinite(M().mJumpAxis));
  // A range of no width gives no upright term rather than 0 / 0.
  t.mUpRightSpeedLow = 20.0f;
  M().DriveSuspension(rider_rig::kDt, 0.0f, 20.0f, 0.0f);
  EXPECT_EQ(M().mSuspensionTarget, 0.0f);
}

// The rise of the body is a rate: a frame without time leaves it out.
TEST_F(DriverTest, AFrameWithoutTimeLeavesTheRiseOut) {
  // The cast is not checked at run time, so it relies on the fixture's vehicle type giving a bike
  // manager.
  auto& bike = static_cast<BikeRiderAnimManager&>(M());
  rider.bodyHeight = 0.5f;
  rider.leanTerms = 0.25f;
  bike.mLeanAxis = 0.5f;
  bike.LeanFromSuspension(0.0f);
  EXPECT_EQ(bike.mLeanAxis, 0.5f);
  // The full rise of 0.5 is still seen here, so the frame without time must not have moved the
  // remembered body height.
  bike.LeanFromSuspension(rider_rig::kDt);  // a rise of 4 a second: r = 1
  // The target is the lean terms less the rise, 0.25 - 1 = -0.75, and the axis goes a quarter of
  // the way from 0.5 towards it, ending at 0.1875.
  EXPECT_EQ(bike.mLeanAxis, 0.25f * (0.25f - 1.0f) + 0.75f * 0.5f);
}

// A vehicle without a forward direction has no pitch: the wobble is the
// balance and the noise alone.
TEST_F(DriverTest, AGroundTrickWithoutAForwardDirectionStillWobbles) {
  rider.forward = {0.0f, 0.0f, 0.0f};
  rider.balance = 1.0f;  // 20 degrees, with at most 10 of noise: under the cap of 25
  // Set by hand because no trick is started here; StartTrick normally fills it for a ground trick.
  M().mGroundTrickPoseClip = 100;
  // A fresh generator has to give the same first number as the one the manager draws from, so
  // nothing may draw from that one before HoldGroundTrick does.
  cRandom noise;
  const float target = (20.0f + (noise.GetFloat(20.0f) - 10.0f)) * 0.04f;
  M().HoldGroundTrick(rider_rig::kDt);
  EXPECT_EQ(M().mSlopeAxis, 0.25f * target);
  // The axis from -1 to 1 is mapped to a clip phase from 0 to 1, so perfect balance holds the
  // middle of the clip.
  EXPECT_EQ(M().mSlopeWeight, (0.25f * target + 1.0f) * 0.5f);
}

TEST_F(DriverTest, PreloadSetsTheJumpAxisDirectlyAndInvertSwitchesItsSign) {
  M().DriveSuspension(rider_rig::kDt, 0.5f, 0.0f, 0.0f);
  // Filter: 0.75 × 0 - 0.5 × 0.25.
  EXPECT_EQ(M().mSuspensionFilter, -0.125f);
  EXPECT_EQ(M().mJumpAxis, -0.125f);
  EXPECT_EQ(M().mbPreloadLatch, 1u);
  GetDebugSwitches().mDebugAnimInvert = 1;
  M().DriveSuspension(rider_rig::kDt, 0.5f, 0.0f, 0.0f);
  // 0.75 × -0.125 - 0.25 × 0.5 = -0.21875. The switch leaves the filter alone and turns the sign
  // of the jump axis.
  EXPECT_EQ(M().mSuspensionFilter, -0.21875f);
  EXPECT_EQ(M().mJumpAxis, 0.21875f);
  // Without preload the axis follows the filter smoothly, never inverted.
  M().DriveSuspension(rider_rig::kDt, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(M().mSuspensionFilter, -0.1640625f);
  // The smoothing starts from the inverted axis of the last frame, so for a while the axis is
  // still on the other side of the filter.
  EXPECT_EQ(M().mJumpAxis, 0.75f * 0.21875f + 0.25f * -0.1640625f);
}

TEST_F(DriverTest, LandingCompressesToTheFloorThenClearsTheLatch) {
  rider.landingImpact = 0.7f;  // with the impact clips: floor -2, at twice the rate
  // The driver acts on its latch bit, which is set by hand here: bit 6 for the landing, bit 5 for
  // the boost in the next test.
  M().mLatch.mActive = 1u << 6;
  M().mJumpAxis = -1.25f;
  M().DriveLanding(rider_rig::kDt);
  EXPECT_EQ(M().mCompressionFloor, -2.0f);
  // One frame takes off 0.5, which is 4 a second. The next would reach -2.25, so it stops at the
  // floor and releases the latch.
  EXPECT_EQ(M().mJumpAxis, -1.75f);
  EXPECT_EQ(M().mLatch.mActive, 1u << 6);
  M().DriveLanding(rider_rig::kDt);
  EXPECT_EQ(M().mJumpAxis, -2.0f);
  EXPECT_EQ(M().mLatch.mActive, 0u);
  EXPECT_EQ(M().mLatch.mbLeanDriven, 1u);
  EXPECT_EQ(M().mJumpWeight, 1.0f);
}

TEST_F(DriverTest, BoostOutLeansBackToMinusFourThenClears) {
  M().mLatch.mActive = 1u << 5;
  M().mJumpAxis = -1.0f;
  int frames = 0;
  // The limit of 20 frames turns a latch that never clears into a failed check instead of an
  // endless loop.
  while (M().mLatch.mActive != 0 && frames < 20) {
    M().DriveBoostOut(rider_rig::kDt);  // 0.5 a frame
    ++frames;
  }
  // The lean axis starts at 0 and drops 0.5 a frame, so it takes 8 frames to reach -4. The phase
  // has long been at 0 by then, because it is clamped from -1 down.
  EXPECT_EQ(frames, 8);
  EXPECT_EQ(M().mLeanAxis, -4.0f);
  EXPECT_EQ(M().mJumpAxis, 0.0f);
  EXPECT_EQ(M().mLeanPhase, 0.0f);
  EXPECT_EQ(M().mLatch.mbBoostOut, 1u);
  // Smoothing back clears both flags once within 0.05 of the target.
  for (int i = 0; i < 40; ++i) M().SmoothLean(rider_rig::kDt, 0.0f);
  EXPECT_EQ(M().mLatch.mbBoostOut, 0u);
  EXPECT_EQ(M().mLatch.mbLeanDriven, 0u);
}

TEST_F(DriverTest, SlopeFromTheForwardDirection) {
  const float s20 = std::sin(0.3490659f), c20 = std::cos(0.3490659f);
  const cVector3 up20{0.0f, s20, c20}, down20{0.0f, -s20, c20};
  const cVector3 up3{0.0f, std::sin(0.0523599f), std::cos(0.0523599f)};
  // The elevation is the angle from up less 90 degrees: uphill is negative.
  EXPECT_NEAR(M().SlopeFromDirection(up20, 0.0f), -1.0f, 1e-4f);
  EXPECT_NEAR(M().SlopeFromDirection(down20, 0.0f), 1.0f, 1e-4f);
  EXPECT_EQ(M().SlopeFromDirection(up3, 0.0f), 0.0f);  // below the smallest angle
  // This version measures against 40 degrees: 20 gives 0.5 and 10 gives 0.25, where
  // SlopeFromDirection already reaches 1 at 20. Straight up is 90 degrees and is capped at -1.
  EXPECT_NEAR(M().SlopeWithPowerSlide(down20, 0.0f), 0.5f, 1e-4f);
  EXPECT_NEAR(M().SlopeWithPowerSlide({0.0f, 1.0f, 0.0f}, 0.0f), -1.0f, 1e-4f);
  const cVector3 down10{0.0f, -std::sin(0.1745329f), std::cos(0.1745329f)};
  EXPECT_NEAR(M().SlopeWithPowerSlide(down10, 0.0f), 0.25f, 1e-4f);
  EXPECT_EQ(M().SlopeFromDirection({0, 0, 0}, 0.0f), 0.0f);  // no direction, no angle
  // With this switch at 0 both functions report level ground whatever the direction.
  GetDebugSwitches().mDebugAnimCube2 = 0;
  EXPECT_EQ(M().SlopeFromDirection(up20, 0.0f), 0.0f);
  EXPECT_EQ(M().SlopeWithPowerSlide(up20, 0.0f), 0.0f);
}

}  // namespace
