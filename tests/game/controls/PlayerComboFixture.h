// A player on a scripted motorbike with a small trick table of known
// values, a scripted rider whose ragdoll answers what a test sets, and a
// driver whose controls a test sets.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "game/controls/Driver.h"
#include "game/controls/Player.h"
#include "game/session/Session.h"
#include "vehicles/GameplayFeatureFlags.h"
#include "vehicles/TrickTable.h"
#include "vehicles/VehicleDoubles.h"
#include "world/ObjectList.h"

namespace combo_test {

using vehicles_test::ScriptedVehicle;

// Trick ids of the fixture table.
constexpr int32_t kWheelie = 1;    // held ground trick, 100 a quarter
constexpr int32_t kAirA = 10;      // animated air trick, 1000
constexpr int32_t kAirB = 11;      // animated air trick, 800
constexpr int32_t kPlain = 12;     // not animated, 300
constexpr int32_t kBailPose = 13;  // animated bail pose, 400

// Resets the table to the small set of values the exact totals in the tests are worked out from,
// so a change here moves the expected numbers in the test files too.
inline void FillTable(TrickTable& table) {
  table.SetDefaults();
  // Wipes what SetDefaults put in the trick records, leaving just the ids filled below with
  // scores.
  for (TrickRecord& r : table.mTricks) r = TrickRecord();
  auto air = [&](int32_t id, int32_t initial) {
    TrickRecord& r = table.mTricks[id];
    r.mInitialScore = initial;
    r.mHoldingScore = 0;
    r.mIsAnimation = 1;
    r.mIsAirTrick = 1;
    // The pose tolerance a landing is measured against: with no rider to report one, a landing has
    // 0.0, falls short of this 1.0 and bails.
    r.mIsLandable = 1.0f;
  };
  TrickRecord& wheelie = table.mTricks[kWheelie];
  wheelie.mIsGroundTrick = 1;
  wheelie.mHoldingScore = 100;
  // The first half second of a hold earns nothing, so 1.5 s held leaves 1.0 s, or four quarters of
  // a second at 100 each.
  wheelie.mMinHoldingTime = 0.5f;
  air(kAirA, 1000);
  air(kAirB, 800);
  table.mTricks[kPlain].mInitialScore = 300;
  table.mTricks[kPlain].mHoldingScore = 0;
  air(kBailPose, 400);
  // The shared helper marked this record as an air trick, so that flag is taken back before the
  // bail-pose flag is set.
  table.mTricks[kBailPose].mIsAirTrick = 0;
  table.mTricks[kBailPose].mIsBailPose = 1;
  // Gives each bonus kind its own score, so a total shows which bonuses went into it: kind 22 is
  // worth 320 and kind 25 is worth 350.
  for (int32_t kind = 0; kind < TrickTable::kBonusCount; ++kind) table.mBonusScores[kind] = 10 * kind + 100;
  table.mXRotScore = 250;
  table.mYRotScore = 150;
  table.mZorvexFireMultiplier = 2.0f;
  table.mMinGTHoldingScore = 25.0f;
  table.mMinGTSpeed = 5.0f;
  table.mMaxGTSpeed = 25.0f;
  table.mSafeGroundTime = 0.5f;
}

// A rider whose tricks and ragdoll answer the test's values.
class ScriptedRider : public PlayerRiderOps {
 public:
  bool IsRagdollActive(Rider*) override { return mbRagdoll; }
  bool GetRagdollPosition(Rider*, cVector3* position) override {
    *position = mPosition;
    return true;
  }
  bool GetPosition(const Rider*, cVector3* position) override {
    *position = mPosition;
    return true;
  }
  float GetRagdollAverageSpeed(Rider*) override { return mSpeed; }
  bool IsRagdollTouchingWorld(Rider*) override { return mbTouching; }
  float GetRagdollMaxVelocityDeltaSq(Rider*) override { return mDeltaSq; }
  int32_t GetBrokenParts(Rider*, int32_t parts[kRagdollParts]) override {
    // Copies the whole list without checking it against the array, so a test must keep it within
    // kRagdollParts entries.
    for (size_t i = 0; i < mParts.size(); ++i) parts[i] = mParts[i];
    return static_cast<int32_t>(mParts.size());
  }
  int32_t GetBrokenJoints(Rider*, int32_t joints[kRagdollJoints]) override {
    for (size_t i = 0; i < mJoints.size(); ++i) joints[i] = mJoints[i];
    return static_cast<int32_t>(mJoints.size());
  }
  bool GetTravelStats(Rider*, float* rise, float* airTime, float* distance, float* drop) override {
    *rise = 1.0f;
    *airTime = 0.5f;
    *distance = mTravel;
    *drop = 2.0f;
    return true;
  }
  void Respot(Rider*) override { ++mRespots; }
  int32_t GetAnimState(Rider*) override { return mAnimState; }
  float GetClipProgress(Rider*) override { return mProgress; }
  bool MayLandPose(Rider*) override { return mbMayLand; }

  // The ragdoll counts as active by default, which suits the crash tests; a test of a normal
  // landing has to switch it off.
  bool mbRagdoll = true;
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  float mSpeed = 10.0f;
  bool mbTouching = false;
  float mDeltaSq = 0.0f;
  float mTravel = 0.0f;
  std::vector<int32_t> mParts;
  std::vector<int32_t> mJoints;
  int32_t mRespots = 0;
  int32_t mAnimState = -1;
  float mProgress = 0.0f;
  bool mbMayLand = false;
};

// Controls as the test sets them.
class ScriptedDriver : public Driver {
 public:
  // Does nothing, so a control keeps the value and held state from Set over as many frames as the
  // test runs.
  void Update(float) override {}
  void Set(int32_t action, float value, bool held) {
    mEdge[action].mValue = value;
    mEdge[action].mbHeld = held ? 1u : 0u;
  }
};

// Counts a player event's values.
struct EventLog : PlayerEventListener {
  // Keeps just the third argument, in order of arrival; the size of the list is therefore the
  // number of times the event was raised.
  void Invoke(uint32_t, uint32_t, uint32_t value) override { mValues.push_back(value); }
  std::vector<uint32_t> mValues;
};

// Records each vehicle the maker below creates, because the fixture and not the player frees them
// at tear-down.
inline std::vector<ScriptedVehicle*>& Made() {
  static std::vector<ScriptedVehicle*> sMade;
  return sMade;
}

// The maker that Player::Init reaches through SetPlayerVehicleMaker. It ignores the class and the
// name and always builds a scripted bike at the requested pose.
inline Vehicle* MakeScripted(Player& player, uint8_t, const char*, const cVector3& position,
                             const cMatrix33& orientation) {
  auto* vehicle = new ScriptedVehicle(&player, nullptr);
  vehicle->Model().mbCrashCheckEnabled = 1;
  vehicle->Model().mPosition = position;
  vehicle->Model().mRotation = orientation;
  Made().push_back(vehicle);
  return vehicle;
}

class PlayerComboTest : public ::testing::Test {
 protected:
  // The maker, the trick table and the rider hooks have to be in place before Player::Init, which
  // already creates the bike through the maker.
  void SetUp() override {
    ASSERT_TRUE(ObjectList::InitDefaults());
    SetPlayerVehicleMaker(Player::kClassMotorbike, &MakeScripted);
    mpTable = TrickTable::Create();
    ASSERT_NE(mpTable, nullptr);
    FillTable(*mpTable);
    ResetFeatureFlags();
    SetPlayerRiderOps(&mRider);
    mPlayer = std::make_unique<Player>();
    mPlayer->Init("QX_Dirt_1", Player::kClassMotorbike, VehiclePlayer::kControllerNone, 0, 0,
                  cVector3(1.0f, 0.0f, 1.0f), kMatrix33Identity);
    ASSERT_NE(mPlayer->GetVehicle(), nullptr);
  }
  // Drops the player while its vehicle still exists, then frees the vehicles and undoes the global
  // hooks. The rider hook points at a member of this fixture and must not outlive it.
  void TearDown() override {
    mPlayer.reset();
    for (ScriptedVehicle* vehicle : Made()) delete vehicle;
    Made().clear();
    SetPlayerRiderOps(nullptr);
    SetPlayerVehicleMaker(Player::kClassMotorbike, nullptr);
    ResetFeatureFlags();
    TrickTable::Destroy();
    ObjectList::Shutdown();
  }

  Player& P() { return *mPlayer; }
  // The cast holds because MakeScripted is the maker registered for the class the fixture's player
  // is created with.
  ScriptedVehicle& Bike() { return *static_cast<ScriptedVehicle*>(P().GetVehicle()); }
  // A rider that the hooks answer for; never dereferenced.
  void GiveRider() { P().mpRider = reinterpret_cast<Rider*>(&mRiderToken); }
  // Frees the driver the player had before, so a reference from an earlier call is dead after the
  // next one.
  ScriptedDriver& GiveDriver() {
    auto* driver = new ScriptedDriver();
    delete P().mpDriver;
    P().mpDriver = driver;
    return *driver;
  }
  // One air trick: begun, held a frame, ended.
  void AirTrick(int32_t id) {
    // A failed assertion here leaves just this helper; the calling test carries on with its next
    // statement.
    ASSERT_EQ(P().BeginTrick(id), 1) << id;
    P().Combo().Update(0.1f);
    P().Combo().EndTrick(id);
  }
  // The entry about to take the next trick.
  ComboEntry& NextEntry() { return P().Combo().EntryAt(P().Combo().mComboLast + 1); }

  TrickTable* mpTable = nullptr;
  // Survives a TearDown and SetUp called from inside a test, so values set in one pass of a loop
  // are still there in the next.
  ScriptedRider mRider;
  int mRiderToken = 0;
  std::unique_ptr<Player> mPlayer;
};

}  // namespace combo_test
