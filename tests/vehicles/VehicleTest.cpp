// The vehicle base: the driver's road to the ride update (lock, start delay,
// debug switch, race-finished brake, camera switch), the step after each
// substep, the own-rider contacts, the stored controls of LateUpdate, the
// input lock, the transforms and the air-trick names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "VehicleDoubles.h"
#include "physics/body/BodyContact.h"
#include "vehicles/TrickTable.h"

namespace vehicles_test {
namespace {

using VehicleInput = VehicleFixture;

// A block in which each float word and the slot differ from what a cut or lock leaves behind, so a
// test can tell a word that passed from one that was cleared.
VehicleControls Filled(float value) {
  VehicleControls c;
  for (float& word : c.mWords) word = value;
  c.mAirTrickSlot = 3;
  return c;
}

TEST_F(VehicleInput, TheDriversBlockReachesTheRideUpdate) {
  mPlayer.mDriverControls = Filled(0.5f);
  V().ProcessInput(0.05f);
  ASSERT_EQ(V().mRides.size(), 1u);
  const RideCall& ride = V().mRides[0];
  // A byte comparison covers each word and the air-trick slot at once, so nothing may be changed
  // on the way.
  EXPECT_EQ(std::memcmp(&ride.mControls, &mPlayer.mDriverControls, sizeof ride.mControls), 0);
  EXPECT_EQ(ride.mDt, 0.05f);
  EXPECT_EQ(ride.mFromInput, 1);
  EXPECT_EQ(ride.mReverse, 0);

  // No driver: nothing runs. A player not set up yet: the driver runs, the
  // ride does not.
  mPlayer.mbHasDriver = false;
  V().ProcessInput(0.05f);
  mPlayer.mbHasDriver = true;
  mPlayer.mIndex = -1;
  V().ProcessInput(0.05f);
  EXPECT_EQ(V().mRides.size(), 1u);
  // The two entries come from the first call and from the one with index -1; the call without a
  // driver logs nothing.
  EXPECT_EQ(Matching(mLog, "RunDriver").size(), 2u);
}

TEST_F(VehicleInput, TheInputLockZeroesTheControlsAndTheRideStillRuns) {
  mPlayer.mDriverControls = Filled(0.5f);
  // Despite the name, a nonzero argument locks the input and 0 unlocks it, as the checks at the
  // end of this test show.
  V().SetInputEnabled(1);
  V().ProcessInput(0.05f);
  ASSERT_EQ(V().mRides.size(), 1u);
  const VehicleControls& c = V().mRides[0].mControls;
  for (int32_t word = 0; word < VehicleControls::kFloatWords; ++word) {
    // The lock spares word 4 and the words after kTrickButtonB; the others drop from 0.5 to 0.
    const bool kept = word == 4 || word > VehicleControls::kTrickButtonB;
    EXPECT_EQ(c[word], kept ? 0.5f : 0.0f) << word;
  }
  EXPECT_EQ(c.mAirTrickSlot, -1);

  // Only a pad player's vehicle is locked and unlocked.
  mPlayer.mControllerType = VehiclePlayer::kControllerAI;
  // For an AI player the call is ignored, so the lock set above is still there.
  V().SetInputEnabled(0);
  EXPECT_EQ(V().mbInputLocked, 1u);
  mPlayer.mControllerType = VehiclePlayer::kControllerPad;
  V().SetInputEnabled(0);
  EXPECT_EQ(V().mbInputLocked, 0u);
}

TEST_F(VehicleInput, AOnePlayerGameCutsTheControlsForTheFirstSecond) {
  mServices.mFrameTime = 0.25f;
  mPlayer.mDriverControls = Filled(1.0f);
  // Two participants come first as the comparison case, in which nothing is cut. The loop then
  // ends with one participant, which the crash check below relies on.
  for (int32_t participants : {2, 1}) {
    SCOPED_TRACE(participants);
    mServices.mParticipants = participants;
    V().mStartDelay = 0.0f;
    V().mRides.clear();
    for (int i = 0; i < 5; ++i) V().ProcessInput(0.05f);
    ASSERT_EQ(V().mRides.size(), 5u);
    for (int i = 0; i < 5; ++i) {
      const VehicleControls& c = V().mRides[i].mControls;
      // The delay counts the services' frame time, not the 0.05 passed in: four frames of 0.25 s
      // make up the second, so calls 0 to 3 are cut and call 4 passes. Counted in steps of 0.05,
      // all five calls would add up to only 0.25 s.
      const bool cut = participants == 1 && i < 4;
      EXPECT_EQ(c[VehicleControls::kThrottle], cut ? 0.0f : 1.0f) << i;
      EXPECT_EQ(c[VehicleControls::kSteerRight], cut ? 0.0f : 1.0f) << i;
      EXPECT_EQ(c.mAirTrickSlot, cut ? -1 : 3) << i;
      EXPECT_EQ(c[VehicleControls::kButton9], 1.0f) << i;  // words 7 to 9 pass
    }
  }
  // A crashed model keeps its steering, trick buttons and slot meanwhile.
  V().mStartDelay = 0.0f;
  // With the delay back at 0 and one participant still set, the next call falls inside the cut
  // second again.
  V().mRides.clear();
  M().mbCrashed = 1;
  V().ProcessInput(0.05f);
  const VehicleControls& c = V().mRides[0].mControls;
  EXPECT_EQ(c[VehicleControls::kThrottle], 0.0f);
  EXPECT_EQ(c[VehicleControls::kTurbo], 0.0f);
  EXPECT_EQ(c[VehicleControls::kSteerLeft], 1.0f);
  EXPECT_EQ(c[VehicleControls::kTrickButtonA], 1.0f);
  EXPECT_EQ(c.mAirTrickSlot, 3);
}

TEST_F(VehicleInput, DebugAnimTestDropsThrottleAndBrake) {
  mPlayer.mDriverControls = Filled(0.5f);
  // This switch is global; the fixture's TearDown resets it, so it does not leak into other tests.
  GetDebugSwitches().mDebugAnimTest = 1;
  V().ProcessInput(0.05f);
  const VehicleControls& c = V().mRides[0].mControls;
  EXPECT_EQ(c[VehicleControls::kThrottle], 0.0f);
  EXPECT_EQ(c[VehicleControls::kBrake], 0.0f);
  EXPECT_EQ(c[VehicleControls::kSteerLeft], 0.5f);
}

TEST_F(VehicleInput, AFinishedRaceBrakesALockedVehicleToAStop) {
  // The forward speed along the vehicle's own axis and the pedals expected from it.
  struct Case {
    float mForwardSpeed;
    float mThrottle;
    float mBrake;
  };
  // The pedal equals the speed, limited to 1: 3.0 gives full brake and 0.8 gives brake 0.8.
  // Rolling back at 0.7 is stopped with throttle 0.7, and at 0.3 the vehicle counts as stopped and
  // gets neither.
  const Case cases[] = {{3.0f, 0.0f, 1.0f}, {0.8f, 0.0f, 0.8f}, {0.3f, 0.0f, 0.0f}, {-0.7f, 0.7f, 0.0f}};
  mPlayer.mbRaceFinished = true;
  V().mbInputLocked = 1;
  // Facing along world x: the forward axis is the rotation's third row.
  M().Pose(cMatrix33::RotationY(90.0f * kDegrees), M().mPosition);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mForwardSpeed);
    V().mRides.clear();
    // Adds 5 of sideways speed that must not count. If the length of the velocity were used
    // instead of its forward part, the 0.3 case would brake fully.
    M().mLinearVelocity = M().mRotation.row[2] * k.mForwardSpeed + M().mRotation.row[0] * 5.0f;
    V().ProcessInput(0.05f);
    EXPECT_NEAR(V().mRides[0].mControls[VehicleControls::kThrottle], k.mThrottle, 1e-5f);
    EXPECT_NEAR(V().mRides[0].mControls[VehicleControls::kBrake], k.mBrake, 1e-5f);
  }
}

TEST_F(VehicleInput, TheCameraSwitchTogglesTheFollowCameraAtLowSpeed) {
  V().SetId(0x1000003);
  // The second viewport shows another vehicle id and has no player, so its camera must stay as it
  // is.
  mServices.mViewports = {{&mPlayer, V().GetId(), 0, 0}, {nullptr, 0, 0, 0}};
  mPlayer.mDriverControls = Filled(0.0f);
  mPlayer.mbCameraSwitch = true;
  // Just under the limit: 2.9 still switches, while 3.0 further down is refused.
  M().mLocalVelocity = cVector3(0.0f, 0.0f, 2.9f);
  V().ProcessInput(0.05f);
  EXPECT_EQ(mServices.mViewports[0].mCamera, 1);
  EXPECT_EQ(mServices.mViewports[1].mCamera, 0);
  EXPECT_EQ(V().mbAlternateCamera, 1u);
  EXPECT_EQ(mServices.mViewports[0].mResets, 0);

  // Throttle switches back and resets the cameras showing the vehicle.
  mPlayer.mbCameraSwitch = false;
  // The throttle does two things in the same call: it ends the alternate camera and still reaches
  // the ride update unchanged at 0.4.
  mPlayer.mDriverControls[VehicleControls::kThrottle] = 0.4f;
  V().ProcessInput(0.05f);
  EXPECT_EQ(mServices.mViewports[0].mCamera, 0);
  EXPECT_EQ(V().mbAlternateCamera, 0u);
  EXPECT_EQ(mServices.mViewports[0].mResets, 1);
  EXPECT_EQ(V().mRides.back().mControls[VehicleControls::kThrottle], 0.4f);

  // Not when fast or crashed.
  mPlayer.mbCameraSwitch = true;
  mPlayer.mDriverControls[VehicleControls::kThrottle] = 0.0f;
  // Each of the two calls has one reason to refuse: the first is too fast but not crashed, the
  // second slow enough but crashed.
  M().mLocalVelocity = cVector3(0.0f, 0.0f, 3.0f);
  V().ProcessInput(0.05f);
  M().mLocalVelocity = cVector3(0.0f, 0.0f, 1.0f);
  M().mbCrashed = 1;
  V().ProcessInput(0.05f);
  EXPECT_EQ(mServices.mViewports[0].mCamera, 0);
  EXPECT_EQ(V().mbAlternateCamera, 0u);
}

TEST_F(VehicleInput, AfterEachSubstepTheRiderRequestRunsThenTheSnapshot) {
  V().PostProcessInput(kSubstep);
  EXPECT_EQ(mLog, (CallLog{"RespotRequest", "SnapshotDriver"}));
  mLog.clear();
  // Without a driver neither the respot request nor the snapshot runs.
  mPlayer.mbHasDriver = false;
  V().PostProcessInput(kSubstep);
  EXPECT_TRUE(mLog.empty());
}

TEST_F(VehicleInput, PreCollideDropsOnlyTheContactsWithTheOwnRider) {
  cPhysicsBody rider, other;
  BodyContact contacts[3] = {};
  contacts[0].mpOtherBody = &rider;
  contacts[1].mpOtherBody = &other;
  // A contact without another body must be kept, and must not be mistaken for one with the rider.
  contacts[2].mpOtherBody = nullptr;
  for (BodyContact& c : contacts) {
    c.mpBody = &M();
    M().AddContact(&c);
  }
  mPlayer.mpRiderBody = &rider;
  V().PreCollide(kSubstep);
  EXPECT_EQ(M().mContactCount, 2);
  // The rider's contact was at the head of the list, so its removal has to move the head on to the
  // next contact as well as lower the count from 3 to 2.
  EXPECT_EQ(M().mpFirstContact, &contacts[1]);
  // The contacts are locals of this test, while the model lives until TearDown; it must let go of
  // them before they disappear.
  M().ClearContacts();
}

TEST_F(VehicleInput, LateUpdateRidesTheStoredControlsAndDecaysTheDrawOffset) {
  // Out-of-range values are limited and signed axes split in two: throttle 1.5 becomes 1, brake -1
  // becomes 0, steering -0.5 becomes 0.5 to the left, lean 0.7 goes forward and button value 2
  // becomes 1. The last field arrives as the reverse argument.
  mPlayer.mStored = {1.5f, -1.0f, -0.5f, 0.7f, 2.0f, 1};
  V().mDrawOffset = cVector3(1.0f, 0.0f, 0.0f);
  V().LateUpdate(kSubstep);
  ASSERT_EQ(V().mRides.size(), 1u);
  const RideCall& ride = V().mRides[0];
  // Words not set below keep their defaults, so the byte comparison also proves that nothing else
  // was written.
  VehicleControls expected;
  expected[VehicleControls::kThrottle] = 1.0f;
  expected[VehicleControls::kSteerLeft] = 0.5f;
  expected[VehicleControls::kLeanForward] = 0.7f;
  expected[VehicleControls::kButton9] = 1.0f;
  EXPECT_EQ(std::memcmp(&ride.mControls, &expected, sizeof expected), 0);
  EXPECT_EQ(ride.mFromInput, 0);
  EXPECT_EQ(ride.mReverse, 1);
  // The offset is multiplied by 50 times the time step: 1.0 becomes about 0.833 after 1/60 s.
  EXPECT_NEAR(V().mDrawOffset.x, 50.0f * kSubstep, 1e-6f);

  // The other side of each axis, and a NaN that must not pass.
  mPlayer.mStored = {std::nanf(""), 0.25f, 0.5f, -0.25f, 0.0f, 0};
  V().LateUpdate(0.1f);
  const VehicleControls& c = V().mRides[1].mControls;
  EXPECT_EQ(c[VehicleControls::kThrottle], 0.0f);
  EXPECT_EQ(c[VehicleControls::kBrake], 0.25f);
  EXPECT_EQ(c[VehicleControls::kSteerRight], 0.5f);
  EXPECT_EQ(c[VehicleControls::kSteerLeft], 0.0f);
  EXPECT_EQ(c[VehicleControls::kLeanBack], 0.25f);
  EXPECT_EQ(c.mAirTrickSlot, -1);
  // For a step of 0.1 s that product would be 5 and the offset would grow. The factor used is 0.85
  // instead, which takes 0.833 to about 0.708.
  EXPECT_NEAR(V().mDrawOffset.x, 50.0f * kSubstep * 0.85f, 1e-6f);
}

TEST_F(VehicleInput, BaseAnswersOfTheVehicleInterface) {
  EXPECT_EQ(V().GetWheelieBalance(), -2.0f);
  EXPECT_EQ(V().GetStoppieBalance(), -2.0f);
  EXPECT_EQ(V().GetGroundTrickBalance(), -2.0f);
  EXPECT_STREQ(V().GetCameraSettingsName(), "default");
  EXPECT_EQ(V().GetTurboPerScorePoint(), 0.0001f);
  EXPECT_EQ(V().GetHandlingModel(), &M());
  // These three links are made during construction: the model knows its entity, and the collision
  // volume knows both the vehicle and the model.
  EXPECT_EQ(M().mpOwnerEntity, &V());
  EXPECT_EQ(V().mVolume.GetVehicle(), &V());
  EXPECT_EQ(V().mVolume.GetModel(), &M());
  EXPECT_EQ(V().GetWheelPart(0), nullptr);
}

// ---- Air-trick names ----

class AirTrickNames : public VehicleFixture {
 protected:
  // The table holds just two names: the text for an empty slot and the one for trick 56. Tokens
  // count from 1 and slots from 0, so "airtrick1" reads slot 0.
  void SetUp() override {
    VehicleFixture::SetUp();
    const char text[] = "TRICK_NONE\tNo trick\nTRICK_SUPERMOTO_SHAOLIN\tShaolin\n";
    // The length leaves out the terminating zero that sizeof counts.
    ASSERT_TRUE(GetStringTable()->LoadFromMemory(text, sizeof text - 1, 0));
    V().mScript.mAirTricks[0] = 56;
  }
  void TearDown() override {
    // The string table is shared, so the names are removed before the next test runs.
    GetStringTable()->Unload();
    VehicleFixture::TearDown();
  }
};

TEST_F(AirTrickNames, TokensBecomeTheChosenTricksNames) {
  // mSeen is 1 as soon as the text holds a token, even one with a missing or impossible number
  // that expands to nothing.
  struct Case {
    std::string mText;
    std::string mExpected;
    int32_t mSeen;
  };
  // The result holds at most 255 bytes. After 250 letters the 7 of "Shaolin" would make 257, so
  // the name is left out and "bc" still fits. After 254 letters one byte is free, but the accented
  // letter needs two, so the text ends at 254.
  const std::string a250(250, 'a');
  const std::string a254(254, 'a');
  const Case cases[] = {
      {"Do a ![airtrick1]! now", "Do a Shaolin now", 1},
      {"![AIRTRICK1]!", "Shaolin", 1},
      {"![airtrick9]!x", "x", 1},
      {"![airtrick0]!x", "x", 1},
      {"![airtrick]!x", "x", 1},
      {"![airtrick99999999999999999999999]!end", "end", 1},
      {"![airtrick2]!", "No trick", 1},  // an empty slot names no trick
      {"![airtrick1abc", "Shaolinabc", 1},
      {"plain text", "plain text", 0},
      {std::string(300, 'b'), std::string(255, 'b'), 0},
      // A name that does not fit whole is dropped; the text goes on.
      {a250 + "![airtrick1]!bc", a250 + "bc", 1},
      // A cut never splits a character.
      {a254 + "\xC3\xA9zz", a254, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mText.substr(0, 40));
    // Starts at a value that no case expects, so a call that never writes the flag fails the
    // check.
    int32_t seen = -1;
    const char* out = V().ExpandAirTrickNames(c.mText.c_str(), &seen);
    EXPECT_EQ(std::string(out), c.mExpected);
    EXPECT_EQ(seen, c.mSeen);
    EXPECT_LE(std::strlen(out), 255u);
  }
  // Both pointers may be null; the result is then an empty string, not null.
  EXPECT_STREQ(V().ExpandAirTrickNames(nullptr, nullptr), "");
}

}  // namespace
}  // namespace vehicles_test
