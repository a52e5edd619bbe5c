// The ground-trick tracker on a scripted vehicle kind with a recording
// player: ground tricks and their grace times, refused tricks, feature flags,
// flips and spins, trick-pose crashes, powerslides, ground spins and the
// per-substep events; then the reset, the vibration and the refined
// transforms.
#include <gtest/gtest.h>

#include "VehicleDoubles.h"
#include "vehicles/TrickTable.h"

namespace vehicles_test {
namespace {

using GroundTricks = VehicleFixture;

// Substeps for a span of seconds at 60 per second.
int32_t Steps(float seconds) { return static_cast<int32_t>(std::lround(seconds / kSubstep)); }

// One ground trick and two gaps in seconds, one shorter and one longer than its grace time. The
// member pointer names the script flag that makes the vehicle report the trick, so one loop can
// drive all five.
struct GraceCase {
  const char* mName;
  bool Script::*mPredicate;
  int32_t mTrickId;
  float mSurvivingGap;
  float mEndingGap;
};

TEST_F(GroundTricks, AGapShorterThanTheGraceTimeKeepsOneTrick) {
  const GraceCase cases[] = {
      {"Wheelie", &Script::mWheelie, kTrickWheelie, 0.15f, 0.25f},
      {"Stoppie", &Script::mStoppie, kTrickStoppie, 0.15f, 0.25f},
      {"Bicycle", &Script::mBicycle, kTrickBicycle, 0.15f, 0.25f},
      {"WallRide", &Script::mWallRide, kTrickWallRide, 0.15f, 0.25f},
      {"Grind", &Script::mGrind, kTrickGrind, 0.35f, 0.45f},
  };
  for (const GraceCase& c : cases) {
    SCOPED_TRACE(c.mName);
    mLog.clear();
    // Starts the next case with no active trick or running grace time left from the one before.
    V().ResetTrickState(0, TrickVehicle::kNoVehicleId);
    const std::string begin = "BeginTrick " + std::to_string(c.mTrickId);
    const std::string end = "EndCombo " + std::to_string(c.mTrickId);
    // Holds the case's flag at one value for a number of substeps. The flag keeps that value
    // afterwards until the next call.
    auto run = [&](bool on, int32_t steps) {
      V().mScript.*c.mPredicate = on;
      for (int32_t i = 0; i < steps; ++i) V().Substep();
    };
    run(true, 5);
    // For the wheelie 0.15 seconds is 9 substeps. The trick resumes within its grace time, so the
    // log has to show one BeginTrick and no end.
    run(false, Steps(c.mSurvivingGap));
    run(true, 5);
    EXPECT_EQ(Matching(mLog, "BeginTrick"), std::vector<std::string>{begin});
    EXPECT_TRUE(Matching(mLog, "EndCombo").empty());

    // A longer gap ends it once the grace time has run out, not before.
    const float grace = c.mTrickId == kTrickGrind ? TrickVehicle::kGrindGrace : TrickVehicle::kGroundTrickGrace;
    // One substep short of the grace time, counted from zero again. If the first gap's time had
    // been kept, the trick would already have ended here.
    run(false, Steps(grace) - 1);
    EXPECT_TRUE(Matching(mLog, "EndCombo").empty());
    // The rest of the longer gap: with the call above, the flag is off for exactly
    // Steps(mEndingGap) substeps, 15 for a wheelie. The trick must end once in that span.
    run(false, Steps(c.mEndingGap) - Steps(grace) + 1);
    EXPECT_EQ(Matching(mLog, "EndCombo"), std::vector<std::string>{end});
  }
}

TEST_F(GroundTricks, ARefusedTrickStaysInactive) {
  // The player double still logs the offer when it turns a trick down, so the log can be used to
  // count the attempts.
  mPlayer.mbAcceptTricks = false;
  V().mScript.mWheelie = true;
  for (int i = 0; i < 3; ++i) V().Substep();
  // Offered again each substep while the wheelie holds.
  EXPECT_EQ(Matching(mLog, "BeginTrick").size(), 3u);
  EXPECT_EQ(V().mbWheelieActive, 0u);
  V().mScript.mWheelie = false;
  // Half a second, well past the gap that ends an accepted wheelie. A trick that was refused has
  // nothing to end, so no EndCombo may appear.
  for (int i = 0; i < 30; ++i) V().Substep();
  EXPECT_TRUE(Matching(mLog, "EndCombo").empty());
}

TEST_F(GroundTricks, AFeatureFlagSwitchedOffEndsTheTrickInTheSameSubstep) {
  V().mScript.mWheelie = true;
  V().Substep();
  ASSERT_EQ(V().mbWheelieActive, 1u);
  // The script goes on reporting the wheelie, so the flag alone has to end the trick, and without
  // the grace time that a lost wheelie gets.
  SetFeatureDisabled(kFeatureWheelie, 1);
  mLog.clear();
  V().Substep();
  EXPECT_EQ(Matching(mLog, "EndCombo"), std::vector<std::string>{"EndCombo 1"});
  EXPECT_TRUE(Matching(mLog, "BeginTrick").empty());
  // Also needed for the tests that follow, as the flags are shared. The wheelie is still being
  // reported, so the next substep begins a new trick.
  ResetFeatureFlags();
  V().Substep();
  EXPECT_EQ(Matching(mLog, "BeginTrick"), std::vector<std::string>{"BeginTrick 1"});
}

TEST_F(GroundTricks, WheelieTimeFiresItsEventOnceAndMeasuresDistance) {
  V().mScript.mWheelie = true;
  // 45 substeps are 0.75 seconds, long enough to reach the event and to show that it is not
  // repeated afterwards.
  for (int i = 0; i < 45; ++i) {
    M().Pose(kMatrix33Identity, M().mPosition + cVector3(0.0f, 0.0f, 0.5f));
    V().Substep();
  }
  EXPECT_EQ(Matching(mLog, "Event 15"), std::vector<std::string>{"Event 15 0"});
  // Measured from the substep after the one that opened it.
  EXPECT_NEAR(V().mWheelieTime, 44 * kSubstep, 1e-4f);
  // The first substep only opens the trick, so 44 moves of 0.5 are counted, which makes 22.
  EXPECT_NEAR(V().mWheelieDistance, 44 * 0.5f, 1e-3f);
}

TEST_F(GroundTricks, PowerDownOpensAndEndsTrick4) {
  V().mScript.mPoweringDown = true;
  V().Substep();
  V().Substep();
  V().mScript.mPoweringDown = false;
  // A single substep without the flag is enough for the EndCombo: this trick has no grace time
  // like the wheelie's.
  V().Substep();
  EXPECT_EQ(Matching(mLog, "BeginTrick"), std::vector<std::string>{"BeginTrick 4"});
  EXPECT_EQ(Matching(mLog, "EndCombo"), std::vector<std::string>{"EndCombo 4"});
}

// Rotates the model about an axis in equal steps while in the air, then
// lands; the counts in the air and at landing.
struct RotationCase {
  const char* mName;
  cVector3 mAxis;
  // The whole turn, with its sign giving the direction, spread evenly over mSteps substeps.
  float mDegrees;
  int32_t mSteps;
  // Flips are listed before spins, whatever order they were logged in, because the test collects
  // them that way.
  std::vector<std::string> mInAir;
  std::vector<std::string> mAtLanding;
};

TEST_F(GroundTricks, FlipsAndSpinsCountInTheAirAndAtLanding) {
  // A flip of 300 degrees counts once in the air and once more on landing, in either direction.
  // The spins of 150 and 149.9 degrees lie on both sides of the landing limit: the first counts at
  // touchdown, the second not at all.
  const RotationCase cases[] = {
      {"backflip of 300 degrees", {1, 0, 0}, 300.0f, 20, {"Flip"}, {"Flip"}},
      {"front flip of 300 degrees", {1, 0, 0}, -300.0f, 20, {"Flip"}, {"Flip"}},
      {"spin of 150 degrees", {0, 1, 0}, 150.0f, 10, {}, {"Spin"}},
      {"spin of 149.9 degrees", {0, 1, 0}, 149.9f, 10, {}, {}},
      {"spin of 400 degrees", {0, 1, 0}, 400.0f, 20, {"Spin", "Spin"}, {}},
      {"flip of 80 degrees", {1, 0, 0}, 80.0f, 8, {}, {}},
  };
  for (const RotationCase& c : cases) {
    SCOPED_TRACE(c.mName);
    // The case before left the model turned. Model, contacts and player are put back on the ground
    // so that no old rotation is measured.
    M().Pose(kMatrix33Identity, M().mPosition);
    M().OnGround();
    mPlayer.mbInAir = false;
    V().ResetTrickState(0, TrickVehicle::kNoVehicleId);
    // One substep on the ground and one in the air give the tracker a real take-off. The log is
    // cleared afterwards, so what it holds next comes from the rotation.
    V().Substep();
    M().InAir();
    V().Substep();  // take-off
    mLog.clear();
    for (int32_t i = 1; i <= c.mSteps; ++i) {
      // The angle is worked out from the start each time and not added up, so rounding doesn't
      // build and the last substep lands on the full angle. For 300 degrees in 20 steps it moves
      // by 15 each time.
      M().Pose(cMatrix33::FromAxisAngle(c.mAxis, c.mDegrees * kDegrees * i / c.mSteps), M().mPosition);
      V().Substep();
    }
    std::vector<std::string> counted = Matching(mLog, "Flip");
    for (const std::string& s : Matching(mLog, "Spin")) counted.push_back(s);
    EXPECT_EQ(counted, c.mInAir);
    mLog.clear();
    // The rotation stays as it is; the new contacts alone make this substep the landing.
    M().SetContacts(2, 0, true);
    V().Substep();
    counted = Matching(mLog, "Flip");
    for (const std::string& s : Matching(mLog, "Spin")) counted.push_back(s);
    EXPECT_EQ(counted, c.mAtLanding);
    EXPECT_EQ(Matching(mLog, "OnLanded").size(), 1u);
    // The angles are cleared even when nothing was counted, as with the 80 degree flip, so a
    // leftover can't add to the next jump.
    EXPECT_EQ(V().mFlipAngle, 0.0f);
    EXPECT_EQ(V().mSpinAngle, 0.0f);
  }
}

TEST_F(GroundTricks, ATouchInATrickPoseCrashesOnlyWithCrashesOn) {
  mPlayer.mbHasRider = true;
  mPlayer.mbVehicleClip = true;
  V().mScript.mTrickPoseFlag = 1;
  for (int32_t enableCrash : {0, 1}) {
    SCOPED_TRACE(enableCrash);
    EnableCrash = enableCrash;
    // A crash from the pass before would hide whether this one causes its own.
    M().mbCrashed = 0;
    mLog.clear();
    M().SetContacts(0, 1, true);
    V().Substep();
    EXPECT_EQ(M().mbCrashed, static_cast<uint32_t>(enableCrash));
    if (enableCrash != 0) {
      EXPECT_EQ(M().mCrashReason, TrickVehicle::kCrashTrickFailure);
      // A crashed model closes the trick and the tracker stops there.
      EXPECT_EQ(mLog, (CallLog{"CloseTrick"}));
    }
  }
  // Not in a trick pose, or driven by stored controls: no crash.
  EnableCrash = 1;
  // The last pass of the loop left the model crashed. The contacts are still set, so the substeps
  // below differ from it just in the pose flag and then in mbNoLateUpdate.
  M().mbCrashed = 0;
  V().mScript.mTrickPoseFlag = 0;
  V().Substep();
  EXPECT_EQ(M().mbCrashed, 0u);
  V().mScript.mTrickPoseFlag = 1;
  V().mbNoLateUpdate = 0;
  V().Substep();
  EXPECT_EQ(M().mbCrashed, 0u);
}

TEST_F(GroundTricks, APowerslideScoresItsBonusOncePerSlide) {
  // The tracker takes the score from the shared table, whose default is 0, so the table must exist
  // and be given a value that can be recognised.
  ASSERT_NE(TrickTable::Create(), nullptr);
  TrickTable::Get()->mBonusScores[kBonusPowerslide] = 250;
  const int32_t textId = GetStringTable()->FindIndexByName("TRICK_POWERSLIDE");
  const std::string combo = "Combo 8 " + std::to_string(textId) + " 250";
  V().mScript.mPowersliding = true;
  // Four substeps of one slide must give one Combo entry. Event 32 comes with 1 when the slide
  // starts and with 0 when it stops.
  for (int i = 0; i < 4; ++i) V().Substep();
  V().mScript.mPowersliding = false;
  V().Substep();
  EXPECT_EQ(Matching(mLog, "Combo"), std::vector<std::string>{combo});
  EXPECT_EQ(Matching(mLog, "Event 32"), (std::vector<std::string>{"Event 32 1", "Event 32 0"}));

  // The current entry is already a powerslide (the player's kind 8): no
  // second bonus, the events still fire.
  mLog.clear();
  V().mScript.mPowersliding = true;
  V().Substep();
  EXPECT_TRUE(Matching(mLog, "Combo").empty());
  EXPECT_EQ(Matching(mLog, "Event 32"), std::vector<std::string>{"Event 32 1"});
  TrickTable::Destroy();
}

TEST_F(GroundTricks, GroundHalfTurnsThenEvent34) {
  V().mScript.mEventB = true;
  // Twenty turns of 10 degrees make 200, which holds one half turn of 180 and leaves 20 over.
  for (int32_t i = 1; i <= 20; ++i) {
    M().Pose(cMatrix33::RotationY(200.0f * kDegrees * i / 20), M().mPosition);
    V().Substep();
  }
  EXPECT_EQ(Matching(mLog, "HalfTurn").size(), 1u);
  EXPECT_TRUE(Matching(mLog, "Event 34").empty());
  // Event 34 waits until the flag goes off. The second substep afterwards checks that it isn't
  // sent again.
  V().mScript.mEventB = false;
  V().Substep();
  V().Substep();
  EXPECT_EQ(Matching(mLog, "Event 34"), std::vector<std::string>{"Event 34 0"});
}

TEST_F(GroundTricks, EventsFireEachSubstepInOrderAndEventAOnItsEdge) {
  // Event 30 belongs to this flag and is sent when the flag comes on, so it is missing from the
  // second substep. Events 29, 31 and 13 repeat for as long as their flags hold.
  V().mScript.mEventA = true;
  V().mScript.mEventC = true;
  V().mScript.mEventD = true;
  V().mScript.mEventE = true;
  V().Substep();
  V().Substep();
  EXPECT_EQ(Matching(mLog, "Event"), (std::vector<std::string>{"Event 30 0", "Event 29 0", "Event 31 0", "Event 13 0",
                                                               "Event 29 0", "Event 31 0", "Event 13 0"}));
  mLog.clear();
  // One substep with the flag off is enough to arm the event again.
  V().mScript.mEventA = false;
  V().Substep();
  V().mScript.mEventA = true;
  V().Substep();
  EXPECT_EQ(Matching(mLog, "Event 30").size(), 1u);
}

TEST_F(GroundTricks, ResetTrickStateClearsTrackingAndGivesTheCameraBack) {
  V().SetId(0x1000007);
  // Two viewports, one on this vehicle and one on another id. The reset must switch the camera of
  // the first and leave the second alone.
  mServices.mViewports = {{&mPlayer, V().GetId(), 1, 0}, {nullptr, V().GetId() + 1, 1, 0}};
  V().mScript.mWheelie = true;
  V().Substep();
  // Set by hand to values other than zero, so that the reset has something to clear.
  V().mFlipAngle = 1.0f;
  V().mbAlternateCamera = 1;
  V().mbNoHander = 1;
  V().ResetTrickState(1, V().GetId());
  EXPECT_EQ(V().mbWheelieActive, 0u);
  EXPECT_EQ(V().mFlipAngle, 0.0f);
  EXPECT_EQ(V().mbAlternateCamera, 0u);
  EXPECT_EQ(V().mbNoHander, 0u);
  EXPECT_EQ(mServices.mViewports[0].mCamera, 0);
  EXPECT_EQ(mServices.mViewports[1].mCamera, 1);
  EXPECT_EQ(Matching(mLog, "ResetCounters").size(), 1u);
}

TEST_F(GroundTricks, VibrationPulseEndsAfterItsTime) {
  GetGlobalTweaks().mVibro_Time = 0.1f;
  V().mbVibrationPulseActive = 1;
  V().mVibrationPulseStrength = 0.7f;
  // 0.1 seconds is 6 substeps. The pulse is checked after 5 and after 7, since rounding in the
  // summed time could put the end on either side of the sixth.
  for (int i = 0; i < 5; ++i) V().Substep();
  EXPECT_EQ(V().mbVibrationPulseActive, 1u);
  for (int i = 0; i < 2; ++i) V().Substep();
  EXPECT_EQ(V().mbVibrationPulseActive, 0u);
  EXPECT_EQ(V().mVibrationPulseStrength, 0.0f);
  // The tweaks are shared, so the short time must not stay for other tests.
  ResetGlobalTweaks();
}

struct VibrationCase {
  const char* mName;
  float mStrength;
  bool mTurbo;
  float mImpactTimer;
  int32_t mController;
  bool mRagdoll;
  bool mEnabled;
  bool mPaused;
  // The strength expected to reach the pad, or empty when no vibration call may be made.
  std::vector<float> mExpected;
};

TEST_F(GroundTricks, PadVibrationIsClampedAndGated) {
  // A plain 0.3 passes through unchanged. Turbo and the impact timer raise the strength, and the
  // result stops at 1.0. In the last four rows one condition at a time blocks the call, with a
  // strength that would otherwise be sent.
  const VibrationCase cases[] = {
      {"plain", 0.3f, false, 0.0f, VehiclePlayer::kControllerPad, false, true, false, {0.3f}},
      {"turbo", 0.7f, true, 0.0f, VehiclePlayer::kControllerPad, false, true, false, {1.0f}},
      {"smash boost past 1", 0.8f, false, 1.0f, VehiclePlayer::kControllerPad, false, true, false, {1.0f}},
      {"turbo and smash", 0.2f, true, 0.5f, VehiclePlayer::kControllerPad, false, true, false, {1.0f}},
      {"AI player", 0.5f, false, 0.0f, VehiclePlayer::kControllerAI, false, true, false, {}},
      {"rider in ragdoll", 0.5f, false, 0.0f, VehiclePlayer::kControllerPad, true, true, false, {}},
      {"vibration off", 0.5f, false, 0.0f, VehiclePlayer::kControllerPad, false, false, false, {}},
      {"paused", 0.5f, false, 0.0f, VehiclePlayer::kControllerPad, false, true, true, {}},
  };
  for (const VibrationCase& c : cases) {
    SCOPED_TRACE(c.mName);
    mServices.mVibrations.clear();
    V().mScript.mVibration = c.mStrength;
    V().mScript.mTurbo = c.mTurbo;
    mPlayer.mImpactTimer = c.mImpactTimer;
    mPlayer.mControllerType = c.mController;
    mPlayer.mbRagdoll = c.mRagdoll;
    mServices.mbVibration = c.mEnabled;
    mServices.mbPaused = c.mPaused;
    // The vibration is sent from Update, so no substep is needed.
    V().Update();
    // An ASSERT, because the element access below would be out of bounds if nothing had been sent.
    ASSERT_EQ(mServices.mVibrations.size(), c.mExpected.size());
    if (!c.mExpected.empty()) {
      EXPECT_FLOAT_EQ(mServices.mVibrations[0], c.mExpected[0]);
    }
  }
}

TEST_F(GroundTricks, RiderAnimationMovesPointsByTheRootBone) {
  V().mChassisOffset = cVector3(0.0f, 1.0f, 0.0f);
  V().mDrawOffset = cVector3(0.0f, 0.0f, 2.0f);
  M().Pose(cMatrix33::RotationY(90.0f * kDegrees), cVector3(10.0f, 0.0f, 0.0f));
  const cVector3 point(1.0f, 0.0f, 0.0f);
  cVector3 plain, moved, direction;
  V().LocalToWorldPoint(plain, point);
  // The order matters: the chassis offset is added in the model's space and turns with it, while
  // the draw offset comes after the rotation and stays along the world axes.
  const cVector3 expected = (point + V().mChassisOffset) * M().mRotation + M().mPosition + V().mDrawOffset;
  EXPECT_NEAR((plain - expected).Length(), 0.0f, 1e-5f);

  mPlayer.mbHasRider = true;
  // Set together with mbHasRider, this brings the root bone into the transform. The call above,
  // made without them, is the reference.
  mPlayer.mbAnimatingVehicle = true;
  mPlayer.mRootBonePosition = cVector3(0.0f, 0.5f, 0.0f);
  mPlayer.mRootBoneRotation = cQuat::FromMatrix(cMatrix33::RotationZ(90.0f * kDegrees));
  V().LocalToWorldPoint(moved, point);
  // The bone works first: the point is turned by it and then moved by its position, before the
  // chassis offset and the model's own rotation.
  const cVector3 bone = point * cMatrix33::RotationZ(90.0f * kDegrees) + mPlayer.mRootBonePosition;
  const cVector3 expectedMoved = (bone + V().mChassisOffset) * M().mRotation + M().mPosition + V().mDrawOffset;
  EXPECT_NEAR((moved - expectedMoved).Length(), 0.0f, 1e-5f);
  // Directions turn, never move.
  V().LocalToWorldDirection(direction, point);
  // The same two rotations in the same order, with the bone position, both offsets and the model
  // position left out.
  const cVector3 expectedDirection = point * cMatrix33::RotationZ(90.0f * kDegrees) * M().mRotation;
  EXPECT_NEAR((direction - expectedDirection).Length(), 0.0f, 1e-5f);
  // The attach point is a point like the others.
  V().mExhaustPoints[1] = point;
  cVector3 attach;
  // The animation is still on, so attach point 1, holding the same local point, has to come out at
  // the moved position.
  V().GetAttachPointWorld(attach, 1);
  EXPECT_NEAR((attach - expectedMoved).Length(), 0.0f, 1e-5f);
}

TEST_F(GroundTricks, RiderAnimVehicleValueOnlyInClipStates) {
  mPlayer.mbHasRider = true;
  mPlayer.mClipVehicleValue = 0.75f;
  // The states just inside and just outside the range 10 to 13. The clip value stays at 0.75
  // throughout, so the zeros for 9 and 14 come from the state alone.
  for (int32_t state : {9, 10, 13, 14}) {
    mPlayer.mAnimState = state;
    EXPECT_EQ(V().GetRiderAnimVehicleValue(), state >= 10 && state <= 13 ? 0.75f : 0.0f) << state;
  }
}

}  // namespace
}  // namespace vehicles_test
