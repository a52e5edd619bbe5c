// Motorbike ride control: control blocks over the drive mode, the trick
// button sequences, the power-down, super nitro and its events, the
// ground-trick balance and its crash, the blur amount and the overlay.
#include <gtest/gtest.h>

#include <cmath>

#include "MotorbikeFixture.h"

namespace motorbike_test {
namespace {

constexpr int32_t kDirtFamily = 2;
// Ground tricks of the dirt family by sequence index, and the pose sets.
constexpr int32_t kGroundTricks[4] = {40, 41, 4, 42};
constexpr int32_t kPoses[4] = {90, 91, 92, 93};

class MotorbikeRide : public MotorbikeTest {
 protected:
  void SetUp() override {
    MotorbikeTest::SetUp();
    AnimSetTable& floor = AnimSets::FloorSets();
    ASSERT_TRUE(floor.Reserve(8, "floor"));
    for (int32_t i = 0; i < 4; ++i) floor.Slot(kDirtFamily, i) = floor.Add(kGroundTricks[i], "g", "", "", kDirtFamily);
    AnimSetTable& poses = AnimSets::PoseSets();
    ASSERT_TRUE(poses.Reserve(8, "pose"));
    for (int32_t i = 0; i < 4; ++i)
      poses.Slot(AnimSets::kPoseKind, i) = poses.Add(kPoses[i], "p", "", "", AnimSets::kPoseKind);
    AnimSetTable& air = AnimSets::TrickSets();
    ASSERT_TRUE(air.Reserve(8, "air"));
    air.Slot(kDirtFamily, 2) = air.Add(60, "a", "", "", kDirtFamily);
    for (int32_t id : {40, 41, 42}) {
      TrickRecord& record = const_cast<TrickRecord&>(*TrickTable::Get()->GetTrick(id));
      record.mIsAnimation = 1;
      record.mIsGroundTrick = 1;
    }
    const_cast<TrickRecord&>(*TrickTable::Get()->GetTrick(60)).mIsAnimation = 1;
    mpBike = MakeBike();
    ASSERT_NE(mpBike, nullptr);
    mLog.clear();
  }
  void TearDown() override {
    AnimSets::FloorSets().Free();
    AnimSets::PoseSets().Free();
    AnimSets::TrickSets().Free();
    MotorbikeTest::TearDown();
  }

  cSCBModel& Model() { return mpBike->mModel; }
  // The bike rolling at forward speed v (world units per second) with the
  // rear wheel down or not.
  void Rolling(float v, bool rearDown = true) {
    Model().mGroundLocalVelocity = cVector3(0.0f, 0.0f, v);
    Model().mGroundSpeed = std::fabs(v);
    Model().mSpeed = std::fabs(v);
    Model().mWheel[0].mbInContact = 1;
    Model().mWheel[1].mbInContact = rearDown ? 1 : 0;
  }
  void Ride(const VehicleControls& c, int32_t updates = 1) {
    for (int32_t i = 0; i < updates; ++i) mpBike->UpdateRide(c, kFrame, 1, 0);
  }
  static VehicleControls Block(std::initializer_list<std::pair<int32_t, float>> words) {
    VehicleControls c;
    for (const auto& [word, value] : words) c[word] = value;
    return c;
  }
  std::vector<std::string> Tricks() { return Matching(mLog, "BeginTrick"); }

  Motorbike* mpBike = nullptr;
};

TEST_F(MotorbikeRide, DriveModeFromTheControlBlock) {
  struct Case {
    const char* mName;
    float mSpeed;
    bool mRearDown;
    float mAccelerate, mBrake;
    int32_t mUpdates;
    int32_t mDriveMode;
    float mModelBrake;
    int32_t mReverseIntent;
  };
  const Case cases[] = {
      // Accelerating while rolling back faster than 2 mph brakes with the
      // accelerate value and keeps the forward gear.
      {"accelerate backwards", -3.0f, true, 0.7f, 0.0f, 1, Gearbox::kDriveForward, 0.7f, 1},
      {"brake backwards", -3.0f, true, 0.0f, 0.6f, 1, Gearbox::kDriveReverse, 0.6f, -1},
      {"rolling back freely", -3.0f, true, 0.0f, 0.0f, 1, Gearbox::kDriveReverse, 0.0f, 0},
      // Reverse from standing only after 0.4 s below 2 mph with the rear
      // wheel down.
      {"brake stopped briefly", 0.0f, true, 0.0f, 1.0f, 20, Gearbox::kDriveForward, 1.0f, 0},
      {"brake stopped long", 0.0f, true, 0.0f, 1.0f, 30, Gearbox::kDriveReverse, 1.0f, 0},
      {"brake stopped rear up", 0.0f, false, 0.0f, 1.0f, 60, Gearbox::kDriveForward, 1.0f, 0},
      {"accelerate forwards", 5.0f, true, 1.0f, 0.0f, 1, Gearbox::kDriveForward, 0.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    const cVector3 at(0.0f, 1.0f, 0.0f);
    mpBike->PlaceForRespot(at, kMatrix33Identity);
    mpBike->mStoppedTimer = 0.0f;
    Rolling(c.mSpeed, c.mRearDown);
    Ride(Block({{0, c.mAccelerate}, {1, c.mBrake}}), c.mUpdates);
    EXPECT_EQ(Model().mGearbox.mDriveMode, c.mDriveMode);
    EXPECT_FLOAT_EQ(Model().mBrakeInput, c.mModelBrake);
    EXPECT_EQ(mpBike->mReverseIntent, c.mReverseIntent);
  }
}

TEST_F(MotorbikeRide, StoredControlsBrakeWhenRollingBackAndReverseOnRequest) {
  Rolling(-0.5f);
  mpBike->UpdateRide(Block({{0, 0.8f}}), kFrame, 0, 0);
  EXPECT_EQ(Model().mGearbox.mDriveMode, Gearbox::kDriveForward);
  EXPECT_FLOAT_EQ(Model().mBrakeInput, 0.8f);
  EXPECT_FLOAT_EQ(Model().mThrottleInput, 0.0f);
  mpBike->UpdateRide(Block({{1, 0.4f}}), kFrame, 0, 1);
  EXPECT_EQ(Model().mGearbox.mDriveMode, Gearbox::kDriveReverse);
  EXPECT_FLOAT_EQ(Model().mThrottleInput, 0.4f);
  EXPECT_FLOAT_EQ(Model().mBrakeInput, 0.0f);
}

TEST_F(MotorbikeRide, TrickButtonSequences) {
  struct Case {
    const char* mName;
    // Per update: trick button 1, trick button 2.
    std::vector<std::pair<float, float>> mPresses;
    std::vector<std::string> mTricks;
  };
  const auto none = std::make_pair(0.0f, 0.0f);
  const auto one = std::make_pair(1.0f, 0.0f);
  const auto two = std::make_pair(0.0f, 1.0f);
  const auto both = std::make_pair(1.0f, 1.0f);
  const Case cases[] = {
      {"1 then 2", {one, none, two}, {"BeginTrick 40"}},
      {"2 then 1", {two, none, one}, {"BeginTrick 41"}},
      {"1 then 1", {one, none, one}, {"BeginTrick 42"}},
      // Held buttons count once: no second press without a release.
      {"held", {one, one, one, one}, {}},
      // Button 1 wins when both are down.
      {"both then 2", {both, none, two}, {"BeginTrick 40"}},
      // A press 0.4 s old is forgotten (25 updates of 1/60 s).
      {"too slow",
       {one,  none, none, none, none, none, none, none, none, none, none, none, none, none,
        none, none, none, none, none, none, none, none, none, none, none, none, two},
       {}},
      // Below 0.3 a button is not pressed.
      {"light touch", {one, none, {0.0f, 0.25f}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    mpBike->PlaceForRespot(cVector3(0.0f, 1.0f, 0.0f), kMatrix33Identity);
    mPlayer.mbTrickRunning = mPlayer.mbComboOpen = false;
    mPlayer.mComboTrick = -1;
    mLog.clear();
    Rolling(5.0f);
    for (const auto& [b1, b2] : c.mPresses) Ride(Block({{12, b1}, {13, b2}}));
    EXPECT_EQ(Tricks(), c.mTricks);
  }
}

TEST_F(MotorbikeRide, TheBalanceStartsAtTheCentreAndIsHiddenWithoutAGroundTrick) {
  Rolling(5.0f);
  Ride(Block({}));
  EXPECT_EQ(mpBike->GetGroundTrickBalance(), Motorbike::kNoBalance);
  Ride(Block({{12, 1.0f}}));
  Ride(Block({}));
  Ride(Block({{13, 1.0f}}));
  EXPECT_EQ(mpBike->GetGroundTrickBalance(), 0.5f);
  EXPECT_EQ(Model().mWheelieMode, 0);
  // The trick runs: leaning back tips the balance one way, forward the other.
  Ride(Block({{6, 1.0f}}), 5);
  EXPECT_GT(mpBike->GetGroundTrickBalance(), 0.5f);
  mPlayer.EndCombo(40);
  Ride(Block({}));
  EXPECT_EQ(mpBike->GetGroundTrickBalance(), Motorbike::kNoBalance);
}

TEST_F(MotorbikeRide, ALostBalanceCrashesOnlyWithCrashesEnabled) {
  for (bool enabled : {false, true}) {
    SCOPED_TRACE(enabled);
    SetEnableCrash(enabled);
    mpBike->PlaceForRespot(cVector3(0.0f, 1.0f, 0.0f), kMatrix33Identity);
    Rolling(5.0f);
    mPlayer.mbTrickRunning = mPlayer.mbComboOpen = true;
    mPlayer.mComboTrick = 40;
    mpBike->mBalance = 0.5f;
    Ride(Block({{6, 1.0f}}), 120);
    EXPECT_GE(mpBike->GetGroundTrickBalance(), 1.0f);
    EXPECT_EQ(Model().mbCrashed != 0, enabled);
    if (enabled) {
      EXPECT_EQ(Model().mCrashReason, Motorbike::kCrashBalance);
    }
  }
}

TEST_F(MotorbikeRide, SequenceIndexFourArmsThePowerDown) {
  // (1, 1) gives index 3 → trick 42; the power-down is the family's trick 4
  // at index 2: (2, 2).
  Rolling(Model().mPowerDownMinSpeed + 2.0f);
  Model().mSteerInput = -0.5f;
  Ride(Block({{13, 1.0f}, {2, 1.0f}}));
  Ride(Block({{2, 1.0f}}));
  Ride(Block({{13, 1.0f}, {2, 1.0f}}));
  EXPECT_TRUE(Tricks().empty());
  EXPECT_EQ(mpBike->mbPowerDownArmed, 1u);
  EXPECT_EQ(Model().mPowerDownSide, -1.0f);
  Ride(Block({{2, 1.0f}}));
  EXPECT_EQ(Model().mPowerDownRequest, 1);
  // Too slow: nothing is armed.
  mpBike->PlaceForRespot(cVector3(0.0f, 1.0f, 0.0f), kMatrix33Identity);
  Rolling(1.0f);
  Ride(Block({{13, 1.0f}}));
  Ride(Block({}));
  Ride(Block({{13, 1.0f}}));
  EXPECT_EQ(mpBike->mbPowerDownArmed, 0u);
}

TEST_F(MotorbikeRide, BailPosesComeFromPressesWhileBailing) {
  mPlayer.mbHasRider = true;
  mPlayer.mbBailing = true;
  mPlayer.mbInAir = true;
  Ride(Block({{13, 1.0f}}));
  Ride(Block({}));
  Ride(Block({{12, 1.0f}}));
  EXPECT_EQ(Matching(mLog, "StartStuntTrick"), std::vector<std::string>{"StartStuntTrick 91"});
  EXPECT_TRUE(Tricks().empty());
}

TEST_F(MotorbikeRide, AirTrickSelectionStartsTheFamilysTrickInTheAir) {
  VehicleControls c;
  c.mAirTrickSlot = 3;
  Ride(c);
  EXPECT_TRUE(Tricks().empty());  // on the ground
  mPlayer.mbInAir = true;
  Ride(c);
  EXPECT_EQ(Tricks(), std::vector<std::string>{"BeginTrick 60"});
  // Released in the air, the non-ground animation trick ends the combo.
  Ride(Block({}));
  EXPECT_EQ(Matching(mLog, "EndCombo"), std::vector<std::string>{"EndCombo 60"});
  // A family without that slot starts nothing.
  c.mAirTrickSlot = 5;
  Ride(c);
  EXPECT_EQ(Tricks().size(), 1u);
}

TEST_F(MotorbikeRide, SuperNitroStartsOnAnEmptyTankWithEventsFourteenThenTwo) {
  Rolling(10.0f);
  Model().mNitroSpent = Model().mNitroDuration;  // empty
  Ride(Block({{0, 1.0f}, {11, 1.0f}}));
  EXPECT_EQ(mpBike->mbSuperNitro, 1u);
  const std::vector<std::string> events = Matching(mLog, "Event");
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[0], "Event 14 1");
  EXPECT_EQ(events[1], "Event 2 0");
  EXPECT_EQ(Model().mNitroRequest, 1);
  // Its flag keeps the throttle full; a refilled tank on the ground ends it.
  Ride(Block({{0, 0.2f}}));
  EXPECT_EQ(Model().mThrottleInput, 1.0f);
  Model().mNitroSpent = 0.0f;
  Ride(Block({{0, 0.2f}}));
  EXPECT_EQ(mpBike->mbSuperNitro, 0u);
  // Without feature 8 it never starts.
  SetFeatureFlagLookup([](int32_t index) { return index != 8; });
  Model().mNitroSpent = Model().mNitroDuration;
  Ride(Block({{0, 1.0f}, {11, 1.0f}}));
  EXPECT_EQ(mpBike->mbSuperNitro, 0u);
}

TEST_F(MotorbikeRide, DrunkSteeringLagsAndAlwaysNitroHoldsTheThrottle) {
  Rolling(5.0f);
  Ride(Block({{3, 1.0f}}));
  const float sober = Model().mSteerInput;
  mPlayer.mbDrunk = true;
  Ride(Block({{2, 1.0f}}));
  EXPECT_GT(Model().mSteerInput, -sober);  // still far from full right
  mPlayer.mbDrunk = false;
  mPlayer.mbAlwaysNitro = true;
  Ride(Block({}));
  EXPECT_EQ(Model().mThrottleInput, 0.75f);
  EXPECT_EQ(Model().mNitroRequest, 1);
}

TEST_F(MotorbikeRide, TheBlurFollowsTheTurboSpeedWithinItsCap) {
  struct Case {
    float mMph;
    float mBlur;
  };
  for (const Case& c : {Case{30.0f, 0.0f}, Case{40.0f, 1.0f / 3.0f}, Case{49.5f, 0.65f}, Case{90.0f, 0.65f}}) {
    SCOPED_TRACE(c.mMph);
    mpBike->mBlurAmount = 0.0f;
    Model().mGroundSpeed = c.mMph / 2.2374146f;
    Model().mNitroActive = 1;
    for (int i = 0; i < 120; ++i) mpBike->UpdateBlurAmount(kFrame);
    EXPECT_NEAR(mpBike->mBlurAmount, c.mBlur, 1e-4f);
  }
  // It falls at 0.8 per second once the turbo ends.
  Model().mNitroActive = 0;
  mpBike->UpdateBlurAmount(0.5f);
  EXPECT_NEAR(mpBike->mBlurAmount, 0.25f, 1e-4f);
}

TEST_F(MotorbikeRide, TheOverlayIsAGridOfStripsAndADrunkPlayerSeesItFull) {
  mpBike->RenderOverlay(nullptr);
  EXPECT_TRUE(mRender.mOverlay.empty());  // no blur, nothing drawn
  mPlayer.mbDrunk = true;
  mpBike->RenderOverlay(nullptr);
  ASSERT_EQ(mRender.mOverlay.size(), 144u);
  const OverlayVertex& corner = mRender.mOverlay[0];
  EXPECT_FLOAT_EQ(corner.mX, -1.03f);
  EXPECT_FLOAT_EQ(corner.mY, 1.03f);
  EXPECT_FLOAT_EQ(corner.mColour, 1.5f * 0.05f + 0.9f);
  // f = 0.5 × 1.8 + 0.1 = 1 at the corners: full strength.
  EXPECT_FLOAT_EQ(corner.mAlpha, 1.5f);
  // The centre (u = v = 0.5, row 3's second vertex of column 4) is faint.
  const OverlayVertex& centre = mRender.mOverlay[3 * 18 + 4 * 2 + 1];
  EXPECT_FLOAT_EQ(centre.mU, 0.5f);
  EXPECT_FLOAT_EQ(centre.mV, 0.5f);
  EXPECT_NEAR(centre.mAlpha, (1.0f - 0.9f * 0.9f * 0.9f) * 1.5f, 1e-5f);
}

TEST_F(MotorbikeRide, VibrationFromTheRearWheel) {
  Rolling(5.0f);
  Model().mWheel[1].mSpinSpeed = 5.0f / Model().mWheel[1].mRadius;
  Model().mLinearVelocity = cVector3(0.0f, 0.0f, 5.0f);
  EXPECT_EQ(mpBike->GetVibrationStrength(), 0.0f);
  Model().mWheel[1].mbLocked = 1;
  EXPECT_FLOAT_EQ(mpBike->GetVibrationStrength(), 0.35f);
  Model().mWheel[1].mbSpinning = 1;
  EXPECT_FLOAT_EQ(mpBike->GetVibrationStrength(), 0.7f);
  Model().mWheel[1].mbInContact = 0;
  EXPECT_FLOAT_EQ(mpBike->GetVibrationStrength(), 0.35f);
}

}  // namespace
}  // namespace motorbike_test
