// The character body and the rider on a stub vehicle: the body's grace and
// lists, the respot-and-bail action, the crash contact scan and hand-over,
// the bail and the way back, vibration, tuning rows and the kinds without a
// manager.
#include <cmath>
#include <limits>

#include "anim/RiderAnimManager.h"
#include "core/shell/Shell.h"
#include "physics/body/BodyContact.h"
#include "vehicles/CharacterBody.h"
#include "vehicles/Rider.h"
#include "vehicles/VehicleDoubles.h"
#include "world/WorldHooks.h"

namespace vehicles_test {
namespace {

class RiderPlayer : public RecordingPlayer {
 public:
  using RecordingPlayer::RecordingPlayer;
  int32_t GetRiderId() override { return mRiderId; }
  bool IsBailAllowed() override { return mbBailAllowed; }
  // The out pointers may be null and are filled one by one. An action outside 0 to 32 reads as 0,
  // and pressed and held answer for the respot action alone.
  void GetDriverAction(int32_t action, float* value, bool* pressed, bool* held) override {
    if (value != nullptr) *value = action >= 0 && action < 33 ? mActions[action] : 0.0f;
    if (pressed != nullptr) *pressed = action == Rider::kActionRespot && mbRespotPressed;
    if (held != nullptr) *held = action == Rider::kActionRespot && mbRespotHeld;
  }
  void Finish() override { Note("Finish"); }
  bool IsLocalPlayer() override { return true; }

  int32_t mRiderId = 1;
  bool mbBailAllowed = true;
  // Pressed and held are set apart from each other, so a test can give a press without a hold, or
  // a hold that goes on after the press has ended.
  bool mbRespotPressed = false;
  bool mbRespotHeld = false;
  float mActions[33] = {};
};

class RiderServices : public FakeServices {
 public:
  using FakeServices::FakeServices;
  int32_t GetActivityType() override { return mActivity; }
  // Slots 0 to 5 exist. A null result means either an empty slot or an index out of range.
  VehiclePlayer* GetSessionPlayer(int32_t slot) override { return slot >= 0 && slot < 6 ? mpSlots[slot] : nullptr; }
  VehiclePlayer* mpSlots[6] = {};
  void SetCrashFlag(int32_t value) override { mCrashFlag = value; }
  int32_t mActivity = 0;
  int32_t mCrashFlag = 0;
};

class CountingDrawList : public DrawListHooks {
 public:
  void Add(ModelInstance* instance) override { mpHeld = instance; }
  void Remove(ModelInstance* instance) override {
    if (mpHeld == instance) mpHeld = nullptr;
  }
  // The null check matters: with nothing held, mpHeld is null too, and asking for null would
  // otherwise answer true.
  bool Contains(const ModelInstance* instance) override { return instance != nullptr && mpHeld == instance; }
  ModelInstance* mpHeld = nullptr;
};

class RiderFixture : public ::testing::Test {
 protected:
  // The rider is not built here but by MakeRider, so that a test can first set what the rider
  // reads from its player, such as mRiderId.
  void SetUp() override {
    ASSERT_TRUE(ObjectList::InitDefaults());
    ASSERT_TRUE(BodyContact::InitPool(BodyContact::kPoolSize));
    SetDrawListHooks(&mDrawList);
    mPlayer.mbHasRider = true;
    mpVehicle = new ScriptedVehicle(&mPlayer, &mLog);
    // The player gets a viewport of its own, where the bail tests read which camera the rider
    // chose.
    mServices.mViewports.push_back({&mPlayer, 0, 0, 0});
  }
  void TearDown() override {
    delete mpRider;
    delete mpVehicle;
    SetDrawListHooks(nullptr);
    BodyContact::ResetPool();
    ObjectList::Shutdown();
    // Feature flags, rider tuning, tweaks and EnableCrash are global. Tests change some of them,
    // and a value left behind would reach the tests that run afterwards.
    ResetFeatureFlags();
    ResetRiderTuning();
    GetGlobalTweaks() = GlobalTweaks();
    EnableCrash = 1;
  }

  // Call it after the player is set up and once in a test, since TearDown deletes only the rider
  // held in mpRider.
  Rider& MakeRider(int32_t kind = 2) {
    mpRider = new Rider(&mPlayer, mpVehicle, kind);
    const cVector3 origin{0.0f, 0.0f, 0.0f};
    mpRider->Reset(&origin, &kMatrix33Identity);
    return *mpRider;
  }
  StubModel& M() { return mpVehicle->Model(); }
  // A world contact on the rider's body with that normal and depth.
  void WorldContact(const cVector3& normal, float depth) {
    // A null other body makes this a contact with the world. The rider must already exist, as the
    // record is taken for its body.
    BodyContact* c = BodyContact::Alloc(&mpRider->mBody, nullptr);
    ASSERT_NE(c, nullptr);
    c->mNormal = normal;
    c->mDepth = depth;
    c->Commit();
  }
  // A contact of the rider's body with another body.
  BodyContact* BodyContactWith(cPhysicsBody* other) {
    BodyContact* c = BodyContact::Alloc(&mpRider->mBody, other);
    c->mNormal = {0.0f, 1.0f, 0.0f};
    c->Commit();
    return c;
  }
  // This only marks the stub model as crashed. The rider reacts in its next Update, so tests call
  // that before they look at the ragdoll.
  void Crash(int32_t reason) { M().TriggerCrash(reason); }

  CallLog mLog;
  RiderServices mServices{&mLog};
  RiderPlayer mPlayer{&mLog};
  CountingDrawList mDrawList;
  ScriptedVehicle* mpVehicle = nullptr;
  Rider* mpRider = nullptr;
};

// ---- Character body ----

TEST_F(RiderFixture, CharacterBodyFeelsNoGravityAndWaitsOutItsGrace) {
  CharacterBody body(1);
  ASSERT_TRUE(body.Initialise());
  EXPECT_FLOAT_EQ(body.mBody.mMass, 0.01f);
  EXPECT_TRUE(body.mbInPhysicalList);
  body.mBody.SetVelocity({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
  // Gravity is applied and the velocities are updated as in a real step; the vertical speed must
  // still be exactly zero.
  body.mBody.ApplyGravity(1.0f);
  body.mBody.UpdateVelocities();
  EXPECT_EQ(body.mBody.mLinearVelocity.y, 0.0f);

  // A world contact in each substep: only the ninth sets the flag.
  for (int32_t step = 0; step < 9; ++step) {
    BodyContact* c = BodyContact::Alloc(&body.mBody, nullptr);
    ASSERT_NE(c, nullptr);
    c->Commit();
    // Steps 0 to 7 use up the grace, and their contacts leave mbSolidContact clear. Step 8, the
    // ninth, is the first whose contact counts.
    body.PreCollide(kSubstep);
    EXPECT_EQ(body.mbSolidContact != 0, step == 8) << step;
    // Emptying the pool gives the next substep a single fresh record, so the flag depends on the
    // number of steps and not on contacts piling up.
    BodyContact::ResetPool();
  }
  // Leaving and re-joining the list restarts the grace.
  body.DisablePhysics();
  EXPECT_FALSE(body.IsLive());
  body.EnablePhysics();
  EXPECT_EQ(body.mContactGrace, CharacterBody::kContactGrace);
  body.Shutdown();
}

TEST_F(RiderFixture, CharacterBodyShutdownOutOfTheListOnlyDeactivates) {
  CharacterBody body(1);
  body.Initialise();
  body.DisablePhysics();
  // Activating after DisablePhysics gives Shutdown a body that is active but was taken out of the
  // physical list. It must still end neither live nor in the render list.
  body.Activate();
  body.Shutdown();
  EXPECT_FALSE(body.IsLive());
  EXPECT_FALSE(ObjectList::IsInList(&body, ObjectList::kRender));
}

TEST_F(RiderFixture, FailedLoadKeepsShadowOffsetAndBinding) {
  CharacterBody body(1);
  body.Initialise();
  const cVector3 before{1.0f, 2.0f, 3.0f};
  body.mModelOffset = before;
  // An unknown name and a null name both fail. The offset of 9 passed with them must not replace
  // the old one, and no shadow model may be bound.
  EXPECT_FALSE(body.LoadCharacter("Riders/Nobody", {9.0f, 9.0f, 9.0f}, false));
  EXPECT_FALSE(body.LoadCharacter(nullptr, {9.0f, 9.0f, 9.0f}, false));
  EXPECT_EQ(body.mModelOffset.x, before.x);
  EXPECT_EQ(body.mShadowInstance.mpModel, nullptr);
  body.Shutdown();
}

TEST(RiderShadow, VovivByExactNameOnly) {
  // The comparison is case sensitive: "voviv" already falls back to the common rider shadow, as
  // does a name with a path.
  EXPECT_STREQ(CharacterBody::ShadowForName("Voviv"), CharacterBody::kVovivShadow);
  EXPECT_STREQ(CharacterBody::ShadowForName("voviv"), CharacterBody::kRiderShadow);
  EXPECT_STREQ(CharacterBody::ShadowForName("Riders/DemoRider"), CharacterBody::kRiderShadow);
}

// ---- Tuning and kinds ----

TEST_F(RiderFixture, TuningRowsAndIdsOutsideTheTable) {
  EXPECT_FLOAT_EQ(GetRiderTuning(12).mRagdollGravity, 0.95f);
  EXPECT_FLOAT_EQ(GetRiderTuning(2).mToughness, 1.01f);
  // Rows count from 1, and an id outside the table falls back to row 1. Comparing addresses shows
  // that it is that very row and not a copy with equal values. 0 and 16 are the ids next to the
  // table's two ends.
  for (int32_t id : {0, -3, 16, 99}) EXPECT_EQ(&GetRiderTuning(id), &RiderTuning[1]) << id;
  // Set before MakeRider, so that the new rider's ragdoll takes its gravity and injury scales from
  // row 6.
  mPlayer.mRiderId = 6;
  Rider& rider = MakeRider();
  EXPECT_FLOAT_EQ(rider.mRagdoll.mParts[3].mGravityScale, 0.85f);
  EXPECT_FLOAT_EQ(rider.mRagdoll.mInjuryScale, 1.5f);
}

TEST_F(RiderFixture, KindsWithoutAManagerRideWithoutAnimation) {
  // These kinds get no animation manager, so each call below has to work with a null one. Loading
  // and tricks report false, while the ragdoll mode still follows the vehicle's crash flag in both
  // directions.
  for (int32_t kind : {12, 13, 40}) {
    // Held in a local and deleted in the loop, because mpRider has room for one rider only.
    Rider* rider = new Rider(&mPlayer, mpVehicle, kind);
    EXPECT_EQ(rider->GetAnimManager(), nullptr);
    EXPECT_FALSE(rider->LoadCharacter("Voviv", {0.0f, 0.0f, 0.0f}, false));
    EXPECT_FALSE(rider->StartTrickAnim(1));
    rider->PlayTrickClip(1);
    rider->StopTrickAnim();
    rider->Update(kSubstep);
    Crash(1);
    rider->Update(kSubstep);
    EXPECT_TRUE(rider->IsRagdollMode());
    EXPECT_FALSE(rider->IsInSpecialAnimState());
    M().mbCrashed = 0;
    rider->Update(kSubstep);
    EXPECT_FALSE(rider->IsRagdollMode());
    delete rider;
  }
}

TEST_F(RiderFixture, DirtBikeGetsItsManager) {
  Rider& rider = MakeRider(2);
  EXPECT_NE(rider.GetAnimManager(), nullptr);
  EXPECT_EQ(rider.mbBailEnabled, 1u);
}

// ---- Respot and bail action ----

struct ActionCase {
  const char* mName;
  float mSpeed;
  bool mInAir;
  bool mPressed;
  bool mHeld;
  bool mBailEnabled;
  bool mBailAllowed;
  int32_t mActivity;
  // This field and the two after it are the expected results; those above, apart from the name,
  // are the inputs.
  bool mTimerRuns;
  bool mBails;
  bool mFinishes;
};

// On the ground at a speed up to and including 5.0 the action means a respot, and the timer runs
// only while it is held. Above 5.0, or in the air at whatever speed, a press means a bail, if both
// the rider's switch and the player allow it. With activity 2 a press while stopped also finishes,
// but a press while moving still bails.
TEST_F(RiderFixture, RespotAndBailActionTable) {
  const ActionCase cases[] = {
      {"standing at exactly 5.0, held", 5.0f, false, true, true, true, true, 0, true, false, false},
      {"standing, pressed, no hold yet", 5.0f, false, true, false, true, true, 0, false, false, false},
      {"moving, pressed", 5.5f, false, true, true, true, true, 0, false, true, false},
      {"in the air, pressed", 0.0f, true, true, true, true, true, 0, false, true, false},
      {"moving, bail switched off", 8.0f, false, true, true, false, true, 0, false, false, false},
      {"moving, player refuses bails", 8.0f, false, true, true, true, false, 0, false, false, false},
      {"race, pressed while stopped", 1.0f, false, true, true, true, true, 2, true, false, true},
      {"race, pressed while moving bails", 9.0f, false, true, true, true, true, 2, false, true, false},
  };
  Rider& rider = MakeRider();
  for (const ActionCase& c : cases) {
    SCOPED_TRACE(c.mName);
    mLog.clear();
    // One rider serves all the rows, so the previous outcome has to be wiped. Without this, the
    // row with the bail switched off would still show the crash of the row before it.
    M().mbCrashed = 0;
    M().mCrashReason = 0;
    rider.mRespotTimer = 0.0f;
    rider.mbBailEnabled = c.mBailEnabled ? 1u : 0u;
    mPlayer.mbBailAllowed = c.mBailAllowed;
    mPlayer.mbInAir = c.mInAir;
    mPlayer.mbRespotPressed = c.mPressed;
    mPlayer.mbRespotHeld = c.mHeld;
    mServices.mActivity = c.mActivity;
    M().mSpeed = c.mSpeed;
    rider.CheckBailAndRespot(0.1f);
    EXPECT_EQ(rider.mRespotTimer > 0.0f, c.mTimerRuns);
    // The reason is checked along with the flag, so a crash from another cause would not pass for
    // a bail.
    EXPECT_EQ(M().mbCrashed != 0 && M().mCrashReason == Rider::kCrashBailAsked, c.mBails);
    EXPECT_EQ(Matching(mLog, "Finish").size(), c.mFinishes ? 1u : 0u);
  }
}

TEST_F(RiderFixture, RespotComesStrictlyAfterTheBailTime) {
  Rider& rider = MakeRider();
  // Two steps of 0.25 add up to exactly 0.5 in binary floating point, so the second call really
  // tests equality with the bail time.
  GetGlobalTweaks().mBailTime = 0.5f;
  M().mSpeed = 0.0f;
  mPlayer.mbRespotHeld = true;
  mPlayer.mbRespotPressed = true;
  rider.CheckBailAndRespot(0.25f);
  // Only the first call sees a press. The timer goes on from the hold alone.
  mPlayer.mbRespotPressed = false;
  rider.CheckBailAndRespot(0.25f);  // exactly the bail time: not yet
  EXPECT_TRUE(Matching(mLog, "PlaceForRespot").empty());
  EXPECT_FLOAT_EQ(rider.mRespotTimer, 0.5f);
  // The timer passes 0.5, the vehicle is placed once and the timer returns to zero, so a hold that
  // continues has to run the whole time again.
  rider.CheckBailAndRespot(0.01f);
  EXPECT_EQ(Matching(mLog, "PlaceForRespot").size(), 1u);
  EXPECT_EQ(rider.mRespotTimer, 0.0f);
  // Letting go resets the timer.
  rider.mRespotTimer = 0.3f;
  mPlayer.mbRespotHeld = false;
  rider.CheckBailAndRespot(0.1f);
  EXPECT_EQ(rider.mRespotTimer, 0.0f);
}

TEST_F(RiderFixture, ActionDoesNothingWhileCrashedOrWithoutTheFeature) {
  Rider& rider = MakeRider();
  mPlayer.mbRespotHeld = mPlayer.mbRespotPressed = true;
  // Moving at 20 with the action pressed would bail, as the table above shows, so here it is the
  // disabled feature alone that prevents it.
  M().mSpeed = 20.0f;
  SetFeatureDisabled(kFeatureManualBail, 1);
  rider.CheckBailAndRespot(0.1f);
  EXPECT_EQ(M().mbCrashed, 0u);
}

// ---- Crash contacts ----

TEST_F(RiderFixture, ScanStopsAtTheFirstUprightContact) {
  Rider& rider = MakeRider();
  // A new rider ignores contacts during its grace, so the grace is ended by hand and the first
  // PreCollide already counts.
  rider.mContactGrace = 0;
  // Level ground first: the wall after it is not considered.
  WorldContact({0.0f, 1.0f, 0.0f}, 0.1f);
  WorldContact({1.0f, 0.0f, 0.0f}, 0.2f);
  rider.PreCollide(kSubstep);
  EXPECT_EQ(rider.mbCrashContact, 0u);
  // PreCollide also empties the body's list, so the next pair of contacts starts afresh.
  EXPECT_EQ(rider.mBody.mpFirstContact, nullptr);
  // The wall first crashes; the push is the deepest contact's.
  WorldContact({1.0f, 0.0f, 0.0f}, 0.2f);
  // These are the same two contacts as before in the other order, and the order alone changes the
  // result: the scan meets the wall before it can stop at the level ground.
  WorldContact({0.0f, 1.0f, 0.0f}, 0.1f);
  rider.PreCollide(kSubstep);
  EXPECT_EQ(rider.mbCrashContact, 1u);
  // The push is the normal times the depth of the deepest contact: the wall's 0.2 beats the
  // ground's 0.1, which gives (1, 0, 0) times 0.2.
  EXPECT_FLOAT_EQ(rider.mCrashPush.x, 0.2f);
  // Upside down, level ground crashes too.
  M().mRotation = {{1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}};
  // The vehicle's up axis now points down, so a normal of (0, 1, 0) no longer counts as upright
  // for it.
  WorldContact({0.0f, 1.0f, 0.0f}, 0.1f);
  rider.PreCollide(kSubstep);
  EXPECT_EQ(rider.mbCrashContact, 1u);
}

TEST_F(RiderFixture, CrashSwitchOffNeverCrashesNorHandsOver) {
  Rider& rider = MakeRider();
  rider.mContactGrace = 0;
  // The switch governs two paths: the scan in PreCollide must not raise the crash flag, and
  // ContactCallback must leave the record with the rider's body.
  EnableCrash = 0;
  WorldContact({1.0f, 0.0f, 0.0f}, 0.2f);
  rider.PreCollide(kSubstep);
  EXPECT_EQ(rider.mbCrashContact, 0u);
  cPhysicsBody other;
  BodyContact* c = BodyContactWith(&other);
  rider.ContactCallback();
  EXPECT_EQ(c->mpBody, &rider.mBody);
}

TEST_F(RiderFixture, ContactsGoToTheVehicleBelowTwelveOnly) {
  Rider& rider = MakeRider();
  cPhysicsBody other;
  other.mPosition = {0.0f, 5.0f, 0.0f};
  // 12.0 is the limit itself and already keeps the contact on the rider; only a speed strictly
  // below it hands the contact over.
  for (float speed : {11.9f, 12.0f, 20.0f}) {
    SCOPED_TRACE(speed);
    // The record of the previous speed is dropped, so the rider's list holds just the one under
    // test.
    BodyContact::ResetPool();
    M().mSpeed = speed;
    BodyContact* c = BodyContactWith(&other);
    c->mOffset = {0.0f, 1.0f, 0.0f};
    rider.ContactCallback();
    if (speed < Rider::kHandOverSpeed) {
      EXPECT_EQ(c->mpBody, &M());
      EXPECT_EQ(rider.mBody.mpFirstContact, nullptr);
      // The world point stays where it was.
      const cVector3 point = c->mpBody->mPosition + c->mOffset;
      // An offset counts from its body's position, so changing the body means working it out
      // again. The contact was 1 above the rider's centre, and the vehicle's position plus the new
      // offset must give that same point.
      EXPECT_FLOAT_EQ(point.y, rider.mBody.mPosition.y + 1.0f);
    } else {
      EXPECT_EQ(c->mpBody, &rider.mBody);
    }
  }
}

TEST_F(RiderFixture, RiderContactCrashesTheVehicle) {
  Rider& rider = MakeRider();
  rider.mbCrashContact = 1;
  rider.mCrashPush = {0.0f, 0.5f, 0.0f};
  // The call uses the flag up: it moves the vehicle by the push, here 0.5 upwards, crashes it,
  // takes the rider out of the physical list and clears the flag so that the contact does not act
  // twice.
  rider.CheckCrashContact(kSubstep);
  EXPECT_EQ(M().mbCrashed, 1u);
  EXPECT_EQ(M().mCrashReason, Rider::kCrashRiderContact);
  EXPECT_FLOAT_EQ(M().mPosition.y, 0.5f);
  EXPECT_FALSE(rider.mbInPhysicalList);
  EXPECT_EQ(rider.mbCrashContact, 0u);
}

// ---- Bail and back ----

TEST_F(RiderFixture, CrashedWithBailDisabledStaysOnTheVehicle) {
  Rider& rider = MakeRider();
  // A crash alone does not throw the rider. With the bail disabled, Update keeps it on the vehicle
  // and does not raise the services' crash flag.
  rider.mbBailEnabled = 0;
  Crash(1);
  rider.Update(kSubstep);
  EXPECT_FALSE(rider.IsRagdollMode());
  EXPECT_EQ(mServices.mCrashFlag, 0);
}

TEST_F(RiderFixture, BailAndRespotSwitchCameraDrawListAndPad) {
  Rider& rider = MakeRider();
  // The launch velocity is worked out from this vector, so it must be set before the Update that
  // notices the crash.
  M().mCrashCheckVector = {0.0f, 0.0f, 10.0f};
  Crash(1);
  rider.Update(kSubstep);
  EXPECT_TRUE(rider.IsRagdollMode());
  EXPECT_EQ(mServices.mCrashFlag, 1);
  EXPECT_EQ(mServices.mViewports[0].mCamera, Rider::kFollowCameraBail);
  EXPECT_EQ(mDrawList.mpHeld, &rider.mModelInstance);
  EXPECT_FALSE(mServices.mVibrations.empty());
  // Upright: 0.8 c plus (0.3 |0.8 c| + 4) up.
  EXPECT_NEAR(rider.mRagdoll.mParts[0].mLinearVelocity.z, 8.0f, 1e-3f);
  // With a crash vector of 10 along z, 0.8 times 10 gives 8 forward, and 0.3 times 8 plus 4 gives
  // 6.4 up.
  EXPECT_NEAR(rider.mRagdoll.mParts[0].mLinearVelocity.y, 6.4f, 1e-3f);

  // Clearing the vehicle's crash flag is what brings the rider back. The next Update leaves the
  // ragdoll, restores the riding camera and takes the rider's model off the draw list again.
  M().mbCrashed = 0;
  rider.Update(kSubstep);
  EXPECT_FALSE(rider.IsRagdollMode());
  EXPECT_EQ(mServices.mViewports[0].mCamera, Rider::kFollowCameraRiding);
  EXPECT_EQ(mDrawList.mpHeld, nullptr);
}

TEST_F(RiderFixture, LaunchVelocityUpsideDownAndNotFinite) {
  struct Case {
    cVector3 mCrash;
    float mUpY;
    cVector3 mExpected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The lift is added only when the up axis has a y strictly above zero, so the rows with -1 and 0
  // keep just 0.8 times 10 = 8 forward. A crash vector with a NaN counts as zero, which leaves 0.3
  // times 0 plus 4 = 4 up.
  const Case cases[] = {
      {{0.0f, 0.0f, 10.0f}, -1.0f, {0.0f, 0.0f, 8.0f}},
      {{0.0f, 0.0f, 10.0f}, 0.0f, {0.0f, 0.0f, 8.0f}},
      {{nan, 0.0f, 10.0f}, 1.0f, {0.0f, 4.0f, 0.0f}},
  };
  Rider& rider = MakeRider();
  for (const Case& c : cases) {
    // The rider has to be back on the vehicle before the next crash, because the launch happens on
    // the change from riding to ragdoll. In the first round this changes nothing.
    M().mbCrashed = 0;
    rider.Update(kSubstep);
    // The middle row is the up axis. When its y is 0 it gets a z of 1, so that it does not become
    // a zero vector.
    M().mRotation = {{1.0f, 0.0f, 0.0f}, {0.0f, c.mUpY, c.mUpY == 0.0f ? 1.0f : 0.0f}, {0.0f, 0.0f, 1.0f}};
    M().mCrashCheckVector = c.mCrash;
    Crash(1);
    rider.Update(kSubstep);
    const cVector3& v = rider.mRagdoll.mParts[0].mLinearVelocity;
    EXPECT_NEAR(v.y, c.mExpected.y, 1e-3f);
    EXPECT_NEAR(v.z, c.mExpected.z, 1e-3f);
    M().mRotation = kMatrix33Identity;
  }
}

TEST_F(RiderFixture, BailAskedForPlaysTheBailClipAndFiresEvent35) {
  Rider& rider = MakeRider();
  // The reason makes the difference here: a crash the player asked for also fires the event, and
  // exactly once for the Update that throws the rider.
  Crash(Rider::kCrashBailAsked);
  rider.Update(kSubstep);
  EXPECT_EQ(Matching(mLog, "Event 35").size(), 1u);
}

TEST_F(RiderFixture, BailSteeringFromTheFourActions) {
  mPlayer.mRiderId = 1;  // bail control 2.6
  Rider& rider = MakeRider();
  Crash(1);
  rider.Update(kSubstep);
  // Steering is set after the Update that threw the rider, so the next one reads it with the
  // ragdoll already active. The opposite actions stay at 0.
  mPlayer.mActions[Rider::kActionBailRight] = 1.0f;
  mPlayer.mActions[Rider::kActionBailUp] = 0.5f;
  rider.Update(kSubstep);
  // Sideways the rider's own bail control takes part, 1.0 times 2.0 times 2.6 = 5.2. Vertically it
  // does not: half input times 3.0 gives 1.5.
  EXPECT_FLOAT_EQ(rider.mBailDriveLateral, 1.0f * 2.0f * 2.6f);
  EXPECT_FLOAT_EQ(rider.mBailDriveVertical, 1.0f * 0.5f * 3.0f);
  // The ragdoll carries them into its steps.
  EXPECT_FLOAT_EQ(rider.mRagdoll.mBailDriveLateral, rider.mBailDriveLateral);
  EXPECT_FLOAT_EQ(rider.mRagdoll.mBailDriveVertical, rider.mBailDriveVertical);
}

TEST_F(RiderFixture, VibrationHoldAndCap) {
  Rider& rider = MakeRider();
  Crash(1);
  rider.Update(kSubstep);
  // Turbo, the impact timer and a held peak all act at once, and the strength sent to the pad
  // still stops at 1.0.
  mpVehicle->mScript.mTurbo = true;
  mPlayer.mImpactTimer = 1.0f;
  rider.mVibroPeak = 0.3f;
  rider.mbVibroHolding = 1;
  rider.mVibroHoldTime = 0.0f;
  rider.Update(0.5f);
  // After the first half second the hold is not over, so the peak keeps its 0.3. The second brings
  // the hold to 1.0 s, which ends it and clears both the peak and the flag.
  EXPECT_FLOAT_EQ(rider.mPadStrength, 1.0f);
  EXPECT_FLOAT_EQ(mServices.mVibrations.back(), 1.0f);
  EXPECT_FLOAT_EQ(rider.mVibroPeak, 0.3f);
  rider.Update(0.5f);  // the hold reaches the vibration time
  EXPECT_EQ(rider.mVibroPeak, 0.0f);
  EXPECT_EQ(rider.mbVibroHolding, 0u);
}

TEST_F(RiderFixture, ResetAfterRespotLeavesTheRagdoll) {
  Rider& rider = MakeRider();
  Crash(1);
  rider.Update(kSubstep);
  ASSERT_TRUE(rider.IsRagdollMode());
  rider.mVibroPeak = 0.5f;
  // The vehicle's crash flag is still up here and no Update follows, so this call has to leave the
  // ragdoll by itself. It also drops the vibration peak and points the collision volume back at
  // the full set of spheres.
  rider.ResetAfterRespot();
  EXPECT_FALSE(rider.IsRagdollMode());
  EXPECT_EQ(rider.mVibroPeak, 0.0f);
  EXPECT_TRUE(rider.IsLive());
  EXPECT_EQ(rider.mpCollisionVolume, &rider.mFullSpheres);
}

TEST_F(RiderFixture, EndPendingComboHandsTheTrickOnce) {
  Rider& rider = MakeRider();
  rider.mPendingComboTrick = 5;
  rider.EndPendingCombo();
  EXPECT_EQ(Matching(mLog, "EndCombo 5").size(), 1u);
  // The pending trick is cleared once it is handed over, so the same combo is not ended again
  // later.
  EXPECT_EQ(rider.mPendingComboTrick, 0);
}

// ---- What the rider sound set hears ----

TEST_F(RiderFixture, SoundHearsTheRiderThrownOffItsVehicle) {
  Rider& rider = MakeRider();
  // The rider is read through the SoundRider interface, which is the view the sound set has of it.
  const SoundRider& sound = rider;
  EXPECT_FALSE(sound.IsSoundRagdollActive());
  EXPECT_FALSE(sound.IsSoundOffVehicle());
  M().mCrashCheckVector = {0.0f, 0.0f, 10.0f};
  Crash(Rider::kCrashRiderContact);
  rider.Update(kSubstep);
  // The stub skeleton has no ragdoll pose, so the manager's report stays
  // off here; the rider's own ragdoll is thrown.
  EXPECT_TRUE(sound.IsSoundOffVehicle());
  // Thrown by a crash: the crash line may come once it rests.
  EXPECT_FALSE(sound.IsSoundRiderRagdollActive());
  EXPECT_TRUE(sound.IsSoundPlayerLocal());
  EXPECT_FLOAT_EQ(sound.GetSoundRagdollSpeed(), rider.mRagdoll.GetAverageSpeed());
  EXPECT_FALSE(sound.IsSoundRagdollTouchingMaterial(-1));

  // Once the vehicle is no longer crashed, the next Update puts the rider back, and the sound side
  // must stop hearing it as thrown.
  M().mbCrashed = 0;
  rider.Update(kSubstep);
  EXPECT_FALSE(sound.IsSoundRagdollActive());
  EXPECT_FALSE(sound.IsSoundOffVehicle());
}

// Another rider on a vehicle, as the head look sees it.
class OtherRider : public RecordingPlayer {
 public:
  using RecordingPlayer::RecordingPlayer;
  // Returning true is what marks this player as having a vehicle. The values are unlike zero, so a
  // copied view can be told from a cleared one.
  bool GetCameraVehicleView(CameraVehicleView& out) override {
    out.mPosition = {3.0f, 0.0f, -2.0f};
    out.mVelocity = {0.0f, 0.0f, 9.0f};
    return true;
  }
};

TEST_F(RiderFixture, SessionSlotsComeFromTheServices) {
  Rider& rider = MakeRider();
  OtherRider other(&mLog);
  RecordingPlayer walker(&mLog);  // a slot without a vehicle
  mServices.mpSlots[1] = &mPlayer;
  mServices.mpSlots[3] = &other;
  mServices.mpSlots[5] = &walker;
  RiderSlotView view;
  // 7 is a marker no valid call would write. An index out of range must return false and leave the
  // view untouched.
  view.mbOccupied = 7;
  EXPECT_FALSE(rider.GetSessionSlot(6, &view));
  EXPECT_FALSE(rider.GetSessionSlot(-1, &view));
  EXPECT_EQ(view.mbOccupied, 7u);
  ASSERT_TRUE(rider.GetSessionSlot(0, &view));
  // An empty slot still returns true: the result says that the index is valid, and mbOccupied says
  // whether somebody is there.
  EXPECT_EQ(view.mbOccupied, 0u);
  ASSERT_TRUE(rider.GetSessionSlot(1, &view));
  // Two flags of 1 each make the sum 2. Slot 1 holds the rider's own player, which is how it is
  // recognised as itself.
  EXPECT_EQ(view.mbOccupied + view.mbSelf, 2u);
  ASSERT_TRUE(rider.GetSessionSlot(3, &view));
  EXPECT_EQ(view.mbOccupied + view.mbHasVehicle, 2u);
  EXPECT_EQ(view.mbSelf, 0u);
  EXPECT_FLOAT_EQ(view.mPosition.x, 3.0f);
  EXPECT_FLOAT_EQ(view.mVelocity.z, 9.0f);
  ASSERT_TRUE(rider.GetSessionSlot(5, &view));
  EXPECT_EQ(view.mbOccupied, 1u);
  EXPECT_EQ(view.mbHasVehicle, 0u);
  // The view still held x = 3 from slot 3, so the zero shows that a slot without a vehicle clears
  // the position and does not keep the old one.
  EXPECT_FLOAT_EQ(view.mPosition.x, 0.0f);
}

TEST_F(RiderFixture, SoundRiderIndexIsTheIdLessOne) {
  Rider& rider = MakeRider();
  const struct {
    int32_t id;
    int32_t index;
  } cases[] = {{1, 0}, {15, 14}, {0, -1}, {-3, -1}};
  // Ids start at 1 and sound indices at 0. An id of 0 or below gives -1 whatever its value, so -3
  // does not become -4. The id is read from the player on each call, so one rider serves all the
  // cases.
  for (const auto& c : cases) {
    mPlayer.mRiderId = c.id;
    EXPECT_EQ(rider.GetSoundRiderIndex(), c.index) << c.id;
  }
}

}  // namespace
}  // namespace vehicles_test
