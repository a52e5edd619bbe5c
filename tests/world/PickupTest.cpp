// Pickups: who collects and when (radius, controller, crashed or ridden,
// slot order), what a collection gives, the shared spin with its wrap and
// pause, and the replay's hiding, restart and reset.
#include "world/Pickup.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "SmasherWorld.h"
#include "WorldSound.h"
#include "world/ObjectList.h"

namespace {

using namespace smasher_world;
using namespace world_fakes;
using world_sound::WorldSound;

// Stands in for whatever placed the pickup. Make binds OnEvent as a member callback, so mEvents
// holds the events in the order they were sent.
struct Owner {
  void OnEvent(int32_t event) { mEvents.push_back(event); }
  std::vector<int32_t> mEvents;
};

class PickupTest : public SmasherWorldTest {
 protected:
  void SetUp() override {
    SmasherWorldTest::SetUp();
    PutFile("Pickups/Riding_Points.rom", BoxModel({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}));
    PutFile("Pickups/Bail_Points.rom", BoxModel({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}));
    // The spin angles are static and outlive a single pickup, so they are cleared here to keep one
    // test's turning out of the next.
    Pickup::ClearSpin();
  }

  Pickup* Make(int32_t kind, const cVector3& at = {0, 0, 0}) {
    Pickup* pickup = Pickup::Create(kind, at);
    EXPECT_NE(pickup, nullptr);
    pickup->BindOwner(&mOwner, &Owner::OnEvent);
    return pickup;
  }
  // One in-game frame of the pickup's update.
  void Frame(Pickup* pickup, float dt = 1.0f / 60.0f) {
    // The frame number has to change as well as the frame time: the shared spin advances once per
    // frame number, so repeated updates on the same number would not turn it further.
    ++mHooks.mSession.mFrame;
    mHooks.mSession.mFrameTime = dt;
    pickup->Update();
  }
  // Puts a player in a slot. For a crashed one the slot's position is set 100 units off along x
  // while the rider is at the given point, so a crashed collection can succeed only if the
  // distance is measured to the rider.
  PlayerFake::Slot& Rider(int32_t slot, int32_t controller, const cVector3& at, bool crashed = false) {
    PlayerFake::Slot& s = mHooks.mPlayers.Add(slot, controller);
    s.mbHasPosition = true;
    s.mbCrashed = crashed;
    s.mPosition = crashed ? cVector3(100, 0, 0) : at;
    s.mbHasRider = true;
    s.mRiderPosition = at;
    return s;
  }

  Owner mOwner;
};

TEST_F(PickupTest, CreatePlacesAVisibleArmedModel) {
  Pickup* pickup = Make(Pickup::kBailPoints, {1, 2, 3});
  EXPECT_EQ(pickup->GetKind(), kEntityKindPickup);
  EXPECT_EQ(pickup->GetState(), kEntityLive);
  EXPECT_TRUE(pickup->IsArmed());
  EXPECT_TRUE(ObjectList::IsInList(pickup, ObjectList::kRender));
  ASSERT_NE(pickup->GetInstance(), nullptr);
  EXPECT_NE(pickup->GetInstance()->mpModel, nullptr);
  EXPECT_TRUE(mHooks.mDrawList.mListed.count(const_cast<ModelInstance*>(pickup->GetInstance())));
  EXPECT_EQ(Pickup::Create(7, {0, 0, 0}), nullptr) << "an unknown kind makes nothing";
}

TEST_F(PickupTest, WhoCollects) {
  struct Case {
    const char* what;
    int32_t kind;
    int32_t controller;
    float distance;
    bool crashed;
    bool collected;
  };
  // The first two rows fix the edge: 1.96 is already out of reach and 1.95 is in, so the
  // comparison is strict. The rows at distance 0 show that controller kind and crash state can
  // refuse a player however close.
  const Case cases[] = {
      {"at exactly the radius", Pickup::kRidingPoints, PlayerHooks::kControllerPad, 1.96f, false, false},
      {"just inside", Pickup::kRidingPoints, PlayerHooks::kControllerPad, 1.95f, false, true},
      {"no control source", Pickup::kRidingPoints, PlayerHooks::kControllerScripted, 1.0f, false, true},
      {"an AI player", Pickup::kRidingPoints, PlayerHooks::kControllerAI, 0.0f, false, false},
      {"riding points while crashed", Pickup::kRidingPoints, PlayerHooks::kControllerPad, 0.0f, true, false},
      {"bail points while ridden", Pickup::kBailPoints, PlayerHooks::kControllerPad, 0.0f, false, false},
      {"bail points by the flung rider", Pickup::kBailPoints, PlayerHooks::kControllerPad, 1.0f, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh set of players for each case; a rider left from an earlier row could otherwise
    // collect this row's pickup.
    mHooks.mPlayers = PlayerFake();
    Rider(0, c.controller, {c.distance, 0, 0}, c.crashed);
    Pickup* pickup = Make(c.kind);
    Frame(pickup);
    EXPECT_EQ(pickup->IsCollected(), c.collected);
    EXPECT_EQ(pickup->IsArmed(), !c.collected);
    EXPECT_EQ(pickup->IsLive(), !c.collected);
    pickup->Kill();
  }
}

TEST_F(PickupTest, TheLowerSlotCollectsOnceAndTheOwnerHearsIt) {
  WorldSound sound([this](const std::string& path, const std::string& bytes) { Put(path, bytes); },
                   Cue("pickup_bail", "NumberOfSounds=\"1\" SoundName1=\"tone_a\"") +
                       Cue("pickup_points", "NumberOfSounds=\"1\" SoundName1=\"tone_b\""));
  using Events = std::vector<std::pair<int32_t, int32_t>>;
  Rider(1, PlayerHooks::kControllerPad, {0.5f, 0, 0});
  // Slot 3 is nearer, at 0.2 against 0.5, so the result below shows that slot order decides and
  // not distance.
  Rider(3, PlayerHooks::kControllerPad, {0.2f, 0, 0});
  Pickup* points = Make(Pickup::kRidingPoints);
  Frame(points);
  // A second frame with both riders still in reach. One 250, one sound and one Touched event in
  // all show that a collected pickup does not collect again.
  Frame(points);
  EXPECT_EQ(mHooks.mPlayers.mSlots[1].mZFPoints, 250);
  EXPECT_EQ(mHooks.mPlayers.mSlots[3].mZFPoints, 0);
  EXPECT_EQ(sound.Events(), (Events{{kSoundEventOneShot2D, FindSoundCue("pickup_points")}}));
  EXPECT_EQ(mOwner.mEvents, std::vector<int32_t>{kDelegateEventTouched});
  EXPECT_FALSE(mHooks.mDrawList.mListed.count(const_cast<ModelInstance*>(points->GetInstance())));
  EXPECT_TRUE(ObjectList::IsInList(points, ObjectList::kRender)) << "collection does not delete it";

  // Slot 1 is now crashed, its own position at x = 100 and its rider on the new pickup at x = 10.
  // Slot 3 is still near the origin, about 9.8 away, and takes no part.
  Rider(1, PlayerHooks::kControllerPad, {10, 0, 0}, true).mRiderPosition = {10, 0, 0};
  Pickup* bail = Make(Pickup::kBailPoints, {10, 0, 0});
  Frame(bail);
  EXPECT_EQ(mHooks.mPlayers.mSlots[1].mBailMultipliers, 1);
  EXPECT_EQ(sound.Events().back(), (std::pair<int32_t, int32_t>{kSoundEventOneShot2D, FindSoundCue("pickup_bail")}));

  // Shutdown tells the owner 3 and, with the holder's end, 4.
  mOwner.mEvents.clear();
  points->Shutdown();
  // Shutdown by itself has sent kDelegateEventSmashed and nothing else at this point.
  EXPECT_EQ(mOwner.mEvents, (std::vector<int32_t>{kDelegateEventSmashed}));
}

TEST_F(PickupTest, OwnerMessageFourUnbinds) {
  Pickup* pickup = Make(Pickup::kRidingPoints);
  // Messages other than kDelegateEventLast are ignored. That one is passed back to the owner once
  // and then the binding is dropped, while the pickup itself stays collectable.
  pickup->HandleOwnerMessage(0);
  pickup->HandleOwnerMessage(3);
  EXPECT_TRUE(mOwner.mEvents.empty());
  pickup->HandleOwnerMessage(kDelegateEventLast);
  EXPECT_EQ(mOwner.mEvents, std::vector<int32_t>{kDelegateEventLast});
  Rider(0, PlayerHooks::kControllerPad, {0, 0, 0});
  Frame(pickup);
  EXPECT_TRUE(pickup->IsCollected());
  EXPECT_EQ(mOwner.mEvents.size(), 1u) << "an unbound pickup tells no one";
}

TEST_F(PickupTest, TheSpinIsSharedAdvancesOncePerFrameAndStopsWhilePaused) {
  Pickup* a = Make(Pickup::kRidingPoints, {50, 0, 0});
  Pickup* b = Make(Pickup::kRidingPoints, {60, 0, 0});
  mHooks.mSession.mFrame = 1;
  mHooks.mSession.mFrameTime = 0.25f;
  a->Update();
  b->Update();
  // From a cleared angle, 0.25 s adds 0.5, a rate of 2 per second. If the second pickup had
  // advanced it too, the angle would be 1.0.
  EXPECT_FLOAT_EQ(Pickup::GetSpinAngleY(), 0.5f) << "once per frame, not once per pickup";
  // The same address, so the two pickups share one matrix and cannot drift apart.
  EXPECT_EQ(&a->GetOrientation(), &b->GetOrientation());
  EXPECT_EQ(a->GetInstance()->mMatrix.row[0], b->GetInstance()->mMatrix.row[0]);

  mHooks.mSession.mSubState = SessionHooks::kInGamePausedState;
  // Frame keeps raising the frame number and passing a real frame time, so the paused sub-state
  // alone is what holds the angle still.
  for (int i = 0; i < 10; ++i) Frame(a, 0.25f);
  EXPECT_FLOAT_EQ(Pickup::GetSpinAngleY(), 0.5f);
  mHooks.mSession.mSubState = SessionHooks::kInGameRunningState;

  const float times[] = {3.2f, 1e30f, -7.0f, std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()};
  // One rate of each sign, to leave the range at both ends: 3.2 s at 2 turns by 6.4, just over two
  // pi (about 6.283), and at -1.5 by -4.8, below zero. At 1e30 taking off two pi no longer changes
  // a float, so a wrap by repeated subtraction would never end.
  Pickup::SetSpinRates(-1.5f, 2.0f);
  for (float dt : times) {
    const float before = Pickup::GetSpinAngleY();
    Frame(a, dt);
    EXPECT_GE(Pickup::GetSpinAngleX(), 0.0f) << dt;
    EXPECT_LE(Pickup::GetSpinAngleX(), Pickup::kTwoPi) << dt;
    EXPECT_GE(Pickup::GetSpinAngleY(), 0.0f) << dt;
    EXPECT_LE(Pickup::GetSpinAngleY(), Pickup::kTwoPi) << dt;
    if (!std::isfinite(dt)) {
      EXPECT_EQ(Pickup::GetSpinAngleY(), before) << "a frame time that is not finite";
    }
  }
}

TEST_F(PickupTest, ReplayHidesRestoresAndKeepsItCollectedAfterAReset) {
  ReplayFake& replay = mHooks.mReplay;
  Rider(0, PlayerHooks::kControllerPad, {0, 0, 0});
  Pickup* pickup = Make(Pickup::kRidingPoints);
  const ModelInstance* instance = pickup->GetInstance();
  // Looks in the draw list and not at the pickup's own flags, so hiding is tested by what would be
  // drawn.
  auto shown = [&] { return mHooks.mDrawList.mListed.count(const_cast<ModelInstance*>(instance)) > 0; };
  replay.mMode = kReplayRecording;
  replay.mClock = 4.0f;
  Frame(pickup);
  EXPECT_EQ(replay.mPickups.count(pickup), 1u) << "registered at its first update";
  EXPECT_TRUE(pickup->IsCollected());
  EXPECT_FLOAT_EQ(pickup->GetCollectedTime(), 4.0f);
  EXPECT_FALSE(shown());

  // Playback restarts before the collection: shown until the clock passes it.
  replay.mMode = kReplayPlaying;
  replay.mClock = 1.0f;
  // The clock is at 1, before the collection at 4, so the restart has to bring back both the model
  // and the live state.
  pickup->OnReplayRestart();
  EXPECT_TRUE(shown());
  EXPECT_TRUE(pickup->IsLive());
  replay.mClock = 4.0f;
  Frame(pickup);
  EXPECT_TRUE(shown()) << "hidden only once the clock is past the collected time";
  replay.mClock = 4.1f;
  Frame(pickup);
  EXPECT_FALSE(shown());
  EXPECT_FALSE(pickup->IsLive());
  // The rider has stood on the pickup throughout, so the unchanged 250 shows that playback goes by
  // the recorded time and does not collect anew.
  EXPECT_EQ(mHooks.mPlayers.mSlots[0].mZFPoints, 250) << "a replayed pass scores nothing";

  // Back to live play: collected for good, and a later restart leaves it.
  replay.mPickups.clear();
  // Turns a collection made while recording into a lasting one. The restart at 0.5 below is
  // earlier than the collected time of 4, which brought the model back before; now it must stay
  // hidden.
  pickup->OnReplayReset();
  EXPECT_TRUE(pickup->IsCollectedForGood());
  replay.mMode = kReplayLive;
  Frame(pickup);
  replay.mClock = 0.5f;
  pickup->OnReplayRestart();
  EXPECT_FALSE(shown());

  pickup->Shutdown();
  EXPECT_EQ(replay.mPickups.count(pickup), 0u);
}

}  // namespace
