// Crashes with a scripted ragdoll: injuries, the body bag, the flight and
// impact bonuses, the respot button and prompt, the bail salvage, and the
// one event 5 of a finished run.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "game/controls/PlayerComboFixture.h"
#include "game/session/Session.h"

namespace combo_test {
namespace {

// Gives each test a rider answered by mRider and a driver whose buttons the test sets, so that a
// crash runs without real ragdoll physics.
class PlayerCrashTest : public PlayerComboTest {
 protected:
  void SetUp() override {
    PlayerComboTest::SetUp();
    GiveRider();
    mpDriver = &GiveDriver();
  }
  // The reason decides how the combo ends: the tests use 7 for a crash that counts as a bail and 0
  // for one that does not.
  void Crash(int32_t reason) { Bike().Model().TriggerCrash(reason); }
  // Items of a kind in the ring, and their summed repeat counts.
  int32_t CountKind(int32_t kind, float* repeats = nullptr) {
    int32_t count = 0;
    float sum = 0.0f;
    for (int32_t i = 0; i < PlayerCombo::kEntries; ++i) {
      // Entries without points are skipped, as unused slots would otherwise count. Merged repeats
      // share one entry, so three impacts give a count of 1 and a repeat sum of 3.
      if (P().Combo().GetEntry(i).mKind == kind && P().Combo().GetEntry(i).mPoints != 0) {
        ++count;
        sum += P().Combo().GetEntry(i).mMultiplier;
      }
    }
    if (repeats != nullptr) *repeats = sum;
    return count;
  }
  int32_t Bonus(int32_t kind) const { return mpTable->GetBonusScore(kind); }

  ScriptedDriver* mpDriver = nullptr;
};

// Once the wrist has scored, a break further up the same arm adds neither an item nor a bone.
// Broken part 3 gives kind 22, worth 320, and joint 1 would give kind 14 if it came first.
TEST_F(PlayerCrashTest, AWristBreakThenAnArmBreakScoresOnlyTheWrist) {
  Crash(0);
  P().Crash().Update(0.1f);  // first crash frame: the flags start clear
  // Stays set for the following frame as well, which checks that a break still being reported is
  // not scored again.
  mRider.mParts = {3};
  P().Crash().Update(0.1f);
  mRider.mJoints = {1};
  P().Crash().Update(0.1f);
  EXPECT_EQ(CountKind(22), 1);
  EXPECT_EQ(CountKind(14), 0);
  EXPECT_EQ(P().Combo().mComboTotal, Bonus(22));
  EXPECT_EQ(P().Crash().GetBrokenBoneCount(), 1);
}

TEST_F(PlayerCrashTest, EveryFlagGroupBrokenGivesOneBodyBag) {
  for (bool scoring : {true, false}) {
    SCOPED_TRACE(scoring);
    // Rebuilds the player for each pass, but mRider keeps its joints, so the second pass starts
    // its crash with all of them already reported broken.
    TearDown();
    SetUp();
    // Set after SetUp, which would reset it.
    SetFeatureDisabled(kFeatureBailScoring, scoring ? 0 : 1);
    EventLog bag;
    P().AddListener(PlayerEvents::kBodyBag, &bag);
    Crash(0);
    P().Crash().Update(0.1f);
    mRider.mJoints = {0, 1, 3, 5, 7};
    // The joints are reported broken in all four frames, yet each injury and the bag may score
    // just once: 300 + 240 + 220 + 280 + 260 for the five breaks and 350 for the bag make 1650.
    for (int i = 0; i < 4; ++i) P().Crash().Update(0.1f);
    EXPECT_EQ(P().Crash().GetBrokenBoneCount(), 5);
    // Set in both passes, because the injuries are tracked even when bail scoring is off. The
    // item, the event and mbBodyBag need the scoring.
    EXPECT_EQ(P().Crash().mbBodyBagGiven, 1u);
    EXPECT_EQ(CountKind(25), scoring ? 1 : 0);
    EXPECT_EQ(bag.mValues.size(), scoring ? 1u : 0u);
    EXPECT_EQ(P().Crash().mbBodyBag, scoring ? 1u : 0u);
    EXPECT_EQ(P().Combo().mComboTotal,
              scoring ? Bonus(20) + Bonus(14) + Bonus(12) + Bonus(18) + Bonus(16) + Bonus(25) : 0);
    P().RemoveListener(PlayerEvents::kBodyBag, &bag);
  }
}

TEST_F(PlayerCrashTest, TheFlightBonusComesOnceAndTheImpactEveryFrame) {
  Crash(0);
  P().Crash().Update(0.1f);
  // The velocity change and the world contact stay on for all three frames. The impact item
  // therefore repeats three times in one merged entry, while a flag holds the flight bonus to one.
  mRider.mDeltaSq = 60.0f;
  mRider.mbTouching = true;
  mRider.mTravel = 12.34f;
  for (int i = 0; i < 3; ++i) P().Crash().Update(0.1f);
  float impacts = 0.0f;
  CountKind(28, &impacts);
  EXPECT_FLOAT_EQ(impacts, 3.0f);
  EXPECT_EQ(CountKind(2), 1);
  EXPECT_EQ(P().Crash().mbFlightBonusGiven, 1u);
  EXPECT_FLOAT_EQ(P().Crash().mBailDistance, 12.34f);
}

// Walks through the whole button sequence: a press carried over from the ride is ignored, a new
// press after the delay is noted, and its release shows the result. The respot follows one update
// later.
TEST_F(PlayerCrashTest, AButtonHeldFromTheStartNeedsAReleaseAndAPressAfterTheDelay) {
  EventLog ended;
  P().AddListener(PlayerEvents::kRunEnded, &ended);
  mpDriver->Set(0, 1.0f, true);
  Crash(0);
  for (int i = 0; i < 8; ++i) P().Crash().Update(0.5f);  // 4 s with the button down
  EXPECT_EQ(P().Crash().mbResultShown, 0u);
  EXPECT_EQ(P().Crash().mbRespotPromptShown, 1u);
  mpDriver->Set(0, 0.0f, false);
  // This release belongs to the old press, so it just arms the button and must not show the
  // result.
  P().Crash().Update(0.5f);
  EXPECT_EQ(P().Crash().mbResultShown, 0u);
  mpDriver->Set(0, 1.0f, true);
  P().Crash().Update(0.5f);
  EXPECT_EQ(P().Crash().mbRespotPressed, 1u);
  EXPECT_EQ(P().Crash().mbResultShown, 0u);
  mpDriver->Set(0, 0.0f, false);
  P().Crash().Update(0.5f);
  // No HUD to fade: the fade is done at once and the next step respots.
  EXPECT_EQ(P().Crash().mbResultShown, 1u);
  EXPECT_EQ(P().Crash().mbContinueRequested, 1u);
  // Showing the result and respotting are separate steps, so the rider has not been moved yet.
  EXPECT_EQ(mRider.mRespots, 0);
  P().Crash().Update(0.5f);
  EXPECT_EQ(mRider.mRespots, 1);
  EXPECT_EQ(Bike().mbRespotted, 1u);
  EXPECT_EQ(ended.mValues, std::vector<uint32_t>({0}));
  EXPECT_EQ(P().Crash().mbResultShown, 0u);
  P().RemoveListener(PlayerEvents::kRunEnded, &ended);
}

// Lets a test switch a cutscene on and off for the cInGame object built on top of it.
class CutsceneServices : public InGameServices {
 public:
  bool IsCutsceneEntityActive() override { return mbCutscene; }
  bool mbCutscene = false;
};

TEST_F(PlayerCrashTest, ACutsceneWithdrawsThePromptUntilItEnds) {
  // Declared before the game, which is given its address, so that it is destroyed after it.
  CutsceneServices services;
  cInGame game(&services);
  EventLog prompt;
  P().AddListener(PlayerEvents::kRespotPrompt, &prompt);
  Crash(0);
  P().Crash().Update(0.1f);
  // Moves the crash clock forward directly instead of running many frames. The first update above
  // comes earlier because it starts the crash.
  P().Crash().mCrashRealTime = 5.0f;  // past the respot delay
  P().Crash().Update(0.1f);
  EXPECT_EQ(prompt.mValues.size(), 1u);
  services.mbCutscene = true;
  P().Crash().Update(0.1f);
  // Hiding the prompt also clears its shown flag, which is what lets it be raised again, with a
  // second event, when the cutscene ends.
  EXPECT_EQ(P().Crash().mbRespotPromptShown, 0u);
  services.mbCutscene = false;
  P().Crash().Update(0.1f);
  EXPECT_EQ(prompt.mValues.size(), 2u);
  EXPECT_EQ(P().Crash().mbRespotPromptShown, 1u);
  P().RemoveListener(PlayerEvents::kRespotPrompt, &prompt);
}

// A run may announce its end once, whether Finish or the respot gets there first. The second
// Finish and the later respot both find it already announced.
TEST_F(PlayerCrashTest, FinishThenRespotRaisesEventFiveOnce) {
  P().mControllerType = VehiclePlayer::kControllerPad;
  EventLog ended;
  P().AddListener(PlayerEvents::kRunEnded, &ended);
  P().Finish();
  P().Finish();
  EXPECT_EQ(ended.mValues.size(), 1u);
  EXPECT_EQ(P().Crash().mbResultRequested, 1u);
  P().Crash().ContinueAfterResult();
  EXPECT_EQ(P().Crash().mbResultRequested, 1u);  // kept until the respot
  P().Crash().Update(0.1f);
  EXPECT_EQ(mRider.mRespots, 1);
  EXPECT_EQ(ended.mValues.size(), 1u);
  EXPECT_EQ(P().Crash().mbResultRequested, 0u);
  // The next run ends with its own event; its respot clears the rider's crash flag.
  Crash(0);
  // Session state that the respot has to clear along with the player's own crash state.
  GetGameSession().SetCrashFlag(1);
  // No Finish came before this crash, so here the respot itself raises the event, the second in
  // total.
  P().Crash().Respot();
  EXPECT_EQ(ended.mValues.size(), 2u);
  EXPECT_EQ(GetGameSession().GetCrashFlag(), 0u);
  P().RemoveListener(PlayerEvents::kRunEnded, &ended);
}

// An AI player has no result to look at and respots within the call. For a pad player the call
// marks the result as shown and leaves the respot to the next update.
TEST_F(PlayerCrashTest, ShowResultRespotsAnAIPlayerAtOnceAndEndsAPadPlayersRunOnce) {
  P().mControllerType = VehiclePlayer::kControllerAI;
  P().ShowResult();
  EXPECT_EQ(mRider.mRespots, 1);
  // Without a HUD to fade, the fade is done at once; the next update respots.
  P().mControllerType = VehiclePlayer::kControllerPad;
  P().ShowResult();
  EXPECT_EQ(P().Crash().mbResultShown, 1u);
  // Repeated while the result is already up; the rider must still be respotted just once, for a
  // total of two.
  P().ShowResult();
  P().Crash().Update(0.1f);
  EXPECT_EQ(mRider.mRespots, 2);
  EXPECT_EQ(P().Crash().mbResultShown, 0u);
}

// The bail keeps half of 1000 + 800 x 2 = 2600, which is 1300, as an item of kind 31. Two
// multiplier pickups raise the factor from 1 to 3, and the respot banks 1300 x 3 = 3900.
TEST_F(PlayerCrashTest, ABailSalvagesHalfTheComboAndTheMultiplierScalesIt) {
  EventLog lost;
  P().AddListener(PlayerEvents::kComboLost, &lost);
  P().OnTakeOff();
  AirTrick(kAirA);
  AirTrick(kAirB);  // 1000 + 1600
  Crash(7);
  P().Combo().StartBail();
  // The second call must neither halve the total again nor send another event.
  P().Combo().StartBail();  // once per crash
  EXPECT_EQ(lost.mValues.size(), 1u);
  EXPECT_EQ(P().Combo().mComboTotal, 1300);
  EXPECT_EQ(CountKind(31), 1);
  P().Combo().AddBailMultiplier();
  P().Combo().AddBailMultiplier();
  EXPECT_EQ(P().Combo().mBailMultiplier, 3);
  P().Crash().Respot();
  // The salvage is the newest entry, so the whole total is multiplied.
  EXPECT_EQ(P().mSessionScore, 3900);
  EXPECT_EQ(P().Combo().mbBailStarted, 0u);
  P().RemoveListener(PlayerEvents::kComboLost, &lost);
}

// With a reason that is no bail, StartBail salvages nothing: the 1000 points move to the last
// combo score and the combo closes.
TEST_F(PlayerCrashTest, ACrashThatIsNoBailLosesTheCombo) {
  P().OnTakeOff();
  AirTrick(kAirA);
  Crash(0);
  P().Combo().StartBail();
  EXPECT_EQ(P().Combo().mLastComboScore, 1000);
  EXPECT_EQ(P().Combo().mComboTotal, 0);
  EXPECT_EQ(P().Combo().mbComboActive, 0u);
}

TEST_F(PlayerCrashTest, ARestedBailAddsTheDistanceBonusEveryFrame) {
  Crash(7);
  P().Crash().Update(0.1f);
  // Slow enough to count as resting; the default speed of 10 is not.
  mRider.mSpeed = 1.0f;
  mRider.mPosition = cVector3(4.0f, 0.0f, 4.0f);
  // The rest time must exceed 1.0 s. Four frames of 0.25 s reach exactly 1.0 and earn nothing, and
  // the frames at 1.25 s and 1.5 s give the two repeats.
  for (int i = 0; i < 6; ++i) P().Crash().Update(0.25f);
  float repeats = 0.0f;
  EXPECT_EQ(CountKind(26, &repeats), 1);
  EXPECT_FLOAT_EQ(repeats, 2.0f);  // rest is past 1.0 s on the 5th and 6th frames
  EXPECT_GT(P().Crash().mMaxBailDistance, 3.0f);
}

TEST_F(PlayerCrashTest, InjurySeverityFollowsTheFlags) {
  struct Row {
    int32_t mBreaks;
    int32_t mFractures;
    int32_t mSeverity;
  };
  // Breaks and fractures are weighed together: 2 flags give severity 0, 4 and 7 give 1, and 8 give
  // 2.
  const Row rows[] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 1}, {5, 2, 1}, {5, 3, 2}};
  for (const Row& row : rows) {
    // Writes every flag, clearing those beyond the row's count, so nothing is left from the row
    // before.
    for (int32_t i = 0; i < 5; ++i) P().Crash().mBroken[i] = i < row.mBreaks ? 1u : 0u;
    for (int32_t i = 0; i < 6; ++i) P().Crash().mFractured[i] = i < row.mFractures ? 1u : 0u;
    EXPECT_EQ(P().Crash().GetInjurySeverity(), row.mSeverity) << row.mBreaks << " " << row.mFractures;
  }
}

// The mission clock stamps copy the in-game level clock, each its own.
TEST_F(PlayerCrashTest, TheMissionClockStampsReadTheLevelClock) {
  CutsceneServices services;
  // Not handed to the player: building the game object is enough for the stamps to find its clock.
  cInGame game(&services);
  game.SetLevelClock(12.5f);
  P().StampMissionClock();
  // The clock moves on between the two stamps, so a stamp that wrote to both fields, or to the
  // wrong one, would show.
  game.SetLevelClock(20.0f);
  P().StampMissionClock2();
  EXPECT_EQ(P().mMissionClockStamp, 12.5f);
  EXPECT_EQ(P().mMissionClockStamp2, 20.0f);
}

}  // namespace
}  // namespace combo_test
