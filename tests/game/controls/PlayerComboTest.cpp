// The combo ring: trick and item sequences scored against a fixture trick
// table, multiplier tiers and area counters, banking, and the saturation of
// a growing bonus.
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "game/controls/PlayerComboFixture.h"

namespace combo_test {
namespace {

// The actions a scripted sequence can contain; the switch in SequencesGiveExactTotals turns each
// into calls on the player.
enum class Op { kTrick, kItem, kFlip, kSpin, kFire, kHeld, kItemDuringTrick };

// One action with its arguments. Which fields count depends on the action, and the defaults let
// the helpers below leave the rest out.
struct Step {
  Op mOp;
  int32_t mA = 0;  // trick id or item kind
  int32_t mB = 0;  // item text
  int32_t mC = 0;  // item points
  float mSpeed = 0.0f;
};

// A sequence with the total it must reach and the part of it that must arrive in the session
// score. The two differ when banking is switched off.
struct Case {
  const char* mpName;
  std::vector<Step> mSteps;
  int32_t mDisabledFeature;  // -1 none
  int32_t mTotal;            // the running total before banking
  int32_t mBanked;           // what the session score gains
};

Step Trick(int32_t id) { return {Op::kTrick, id}; }
Step Item(int32_t kind, int32_t text, int32_t points) { return {Op::kItem, kind, text, points}; }
Step Held(int32_t id, float speed) { return {Op::kHeld, id, 0, 0, speed}; }

TEST_F(PlayerComboTest, SequencesGiveExactTotals) {
  // The multiplier rises by one with each trick. With another animated trick between, the sum is
  // 1000 + 800 x 2 + 1000 x 3 = 5600. The plain trick does not reset the repeat, so its sum is
  // 1000 + 300 x 2 + 500 x 3 = 3100. A flip and a spin add 250 and 150 to 1000. Four held quarters
  // make 400, and the expected totals are half of that at speeds 1 and 5 and double at 30 and 90,
  // so speed stops counting at both ends.
  const Case cases[] = {
      {"one air trick", {Trick(kAirA)}, -1, 1000, 1000},
      // 1000 x 1, then half the base x 2, then a fifth x 3.
      {"a repeated trick halves, then fifths", {Trick(kAirA), Trick(kAirA), Trick(kAirA)}, -1, 2600, 2600},
      {"another animated trick resets the repeat", {Trick(kAirA), Trick(kAirB), Trick(kAirA)}, -1, 5600, 5600},
      {"a trick without the flags is skipped by the search",
       {Trick(kAirA), Trick(kPlain), Trick(kAirA)},
       -1,
       3100,
       3100},
      {"items of one text merge", {Item(9, 500, 100), Item(9, 500, 100), Item(9, 500, 100)}, -1, 450, 450},
      {"items of another text do not merge", {Item(9, 500, 100), Item(9, 501, 100), Item(9, 500, 100)}, -1, 300, 300},
      {"an item doubles while a scoring trick is open", {{Op::kItemDuringTrick, kAirA, 500, 100}}, -1, 1200, 1200},
      {"the fire power-up doubles a trick", {{Op::kFire}, Trick(kAirA)}, -1, 2000, 2000},
      {"a flip and a spin add to the open trick", {{Op::kFlip, kAirA}}, -1, 1400, 1400},
      {"a flip without a trick scores 0", {{Op::kFlip, 0}}, -1, 0, 0},
      {"a ground trick held at the lowest speed", {Held(kWheelie, 5.0f)}, -1, 200, 200},
      {"a ground trick held below the lowest speed", {Held(kWheelie, 1.0f)}, -1, 200, 200},
      {"a ground trick held at the top speed", {Held(kWheelie, 30.0f)}, -1, 800, 800},
      {"a ground trick held above the top speed", {Held(kWheelie, 90.0f)}, -1, 800, 800},
      {"feature 13 off drops the items", {Trick(kAirA), Item(9, 500, 100)}, kFeatureComboBonuses, 1000, 1000},
      {"feature 15 off banks nothing", {Trick(kAirA)}, kFeatureComboBanking, 1000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpName);
    // Rebuilds the whole fixture for each case, so that scores, multipliers and feature flags from
    // the previous sequence cannot leak in. The framework's own TearDown then cleans up after the
    // last case.
    TearDown();
    SetUp();
    // Has to follow SetUp, which resets all feature flags.
    if (c.mDisabledFeature >= 0) SetFeatureDisabled(c.mDisabledFeature, 1);
    P().OnTakeOff();
    for (const Step& step : c.mSteps) {
      switch (step.mOp) {
        case Op::kTrick: AirTrick(step.mA); break;
        case Op::kItem: P().AddComboScore(step.mA, step.mB, step.mC); break;
        // The item arrives between the begin and the end of a scoring trick, which doubles it:
        // 1000 + 2 x 100 = 1200.
        case Op::kItemDuringTrick:
          ASSERT_EQ(P().BeginTrick(step.mA), 1);
          P().Combo().Update(0.1f);
          P().AddComboScore(9, step.mB, step.mC);
          P().Combo().EndTrick(step.mA);
          break;
        // A trick id of 0 stands for a rotation with no trick open.
        case Op::kFlip:
          if (step.mA != 0) {
            ASSERT_EQ(P().BeginTrick(step.mA), 1);
            P().Combo().Update(0.1f);
            // Despite its name, this call is what counts the flip, as the branch without a trick
            // shows; ScoreRotation adds the spin. Both must run before EndTrick so that they go to
            // the open trick.
            P().UpdateGroundTrick();
            P().ScoreRotation();
            P().Combo().EndTrick(step.mA);
          } else {
            // The flip is still recorded in the air entry and keeps the combo alive, but with no
            // trick id there it adds nothing to the total.
            P().UpdateGroundTrick();
            EXPECT_EQ(P().Combo().GetEntry(P().Combo().mAirEntry).mFlips, 1);
            EXPECT_EQ(P().Combo().GetEntry(P().Combo().mAirEntry).mTrickId, 0);
            EXPECT_EQ(P().Combo().mbComboActive, 1u);
          }
          break;
        case Op::kSpin: P().ScoreRotation(); break;
        case Op::kFire: P().Combo().mbZorvexFire = 1; break;
        case Op::kHeld:
          // The speed is set before the trick begins, so the whole hold is scored at one speed.
          Bike().Model().mSpeed = step.mSpeed;
          ASSERT_EQ(P().BeginTrick(step.mA), 1);
          // 1.5 s held: four quarters beyond the half second.
          for (int i = 0; i < 6; ++i) P().Combo().Update(0.25f);
          P().Combo().EndTrick(step.mA);
          break;
      }
    }
    // Read before Bank, which sets the running total back to zero.
    EXPECT_EQ(P().Combo().mComboTotal, c.mTotal);
    P().Combo().Bank();
    EXPECT_EQ(P().mSessionScore, c.mBanked);
    EXPECT_EQ(P().mMissionScore, c.mBanked);
    EXPECT_EQ(P().Combo().mComboTotal, 0);
    // The last combo score takes the full total even when the banking feature is off and the
    // session score gains nothing.
    EXPECT_EQ(P().Combo().mLastComboScore, c.mTotal);
  }
}

TEST_F(PlayerComboTest, TheSafeGroundTimeBanksAndAnnouncesTheTricks) {
  EventLog banked;
  EventLog tricks;
  // Both logs are locals, while the player lives until TearDown. They are removed at the end so
  // that it keeps no pointer to a dead listener.
  P().AddListener(PlayerEvents::kComboBanked, &banked);
  P().AddListener(PlayerEvents::kTrickBanked, &tricks);
  P().OnTakeOff();
  AirTrick(kAirA);
  AirTrick(kAirB);
  P().OnLanded();
  // The table asks for 0.5 s on the ground. Two frames of 0.3 s pass that, yet banking comes a
  // frame later, so the third update is the one that pays out 1000 + 800 x 2 = 2600.
  P().Combo().Update(0.3f);
  P().Combo().Update(0.3f);
  EXPECT_EQ(P().mSessionScore, 0);  // 0.6 s on the ground is not yet counted
  P().Combo().Update(0.3f);
  EXPECT_EQ(P().mSessionScore, 2600);
  EXPECT_EQ(P().Combo().mBestCombo, 2600);
  EXPECT_EQ(banked.mValues, std::vector<uint32_t>({1}));
  // The combo started on the first trick; every entry up to the current one.
  EXPECT_EQ(tricks.mValues, std::vector<uint32_t>({kAirA, kAirB}));
  EXPECT_EQ(P().Combo().mbComboActive, 0u);
  P().RemoveListener(PlayerEvents::kComboBanked, &banked);
  P().RemoveListener(PlayerEvents::kTrickBanked, &tricks);
}

// A trick that ends without a score must not use up a ring entry. The next trick reuses the slot
// and gets the multiplier earned by the last trick that did score.
TEST_F(PlayerComboTest, AnUnscoredTrickStepsTheRingBackAndKeepsTheMultiplier) {
  P().OnTakeOff();
  AirTrick(kAirA);
  const int32_t last = P().Combo().mComboLast;
  // With no initial score and no update between begin and end, the trick has nothing to score.
  mpTable->mTricks[kAirB].mInitialScore = 0;
  ASSERT_EQ(P().BeginTrick(kAirB), 1);
  P().Combo().EndTrick(kAirB);
  EXPECT_EQ(P().Combo().mComboLast, last);
  EXPECT_EQ(P().Combo().mComboCurrent, last);
  // The first trick passed on 2.0. A value of 3.0 here would mean that the unscored trick had also
  // raised it.
  EXPECT_FLOAT_EQ(NextEntry().mMultiplier, 2.0f);
  EXPECT_EQ(NextEntry().mTrickId, 0);
}

// Adds a region grid and one counter per cell to the player fixture. The counters record how
// heavily an area has been used for tricks and decide how the multiplier changes.
class PlayerTierTest : public PlayerComboTest {
 protected:
  void SetUp() override {
    PlayerComboTest::SetUp();
    const float bounds[6] = {0.0f, 0.0f, 0.0f, 60.0f, 10.0f, 60.0f};
    GetGameSession().BuildRegionGrid(bounds);
    ASSERT_GT(GetGameSession().GetRegionCellCount(), 0);
    // The counters are sized from the cell count, so the grid has to be built first.
    ASSERT_TRUE(P().Combo().AllocAreaCounters(GetGameSession().GetRegionCellCount()));
  }
  void TearDown() override {
    // The session is shared beyond this fixture, so the grid is rebuilt from empty bounds instead
    // of being left for the next test.
    const float none[6] = {};
    GetGameSession().BuildRegionGrid(none);
    PlayerComboTest::TearDown();
  }
  // Writes the same value to every cell, so a test need not know which cell the player is in.
  void SetCounters(int16_t value) {
    for (int32_t cell = 0; cell < P().Combo().mAreaCount; ++cell) P().Combo().SetAreaCounter(cell, value);
  }
  // Looks over all cells for the same reason: a trick's increase is found wherever it landed. The
  // search starts at 0, so negative counters would read as 0.
  int16_t MaxCounter() {
    int16_t largest = 0;
    for (int32_t cell = 0; cell < P().Combo().mAreaCount; ++cell) {
      if (P().Combo().GetAreaCounter(cell) > largest) largest = P().Combo().GetAreaCounter(cell);
    }
    return largest;
  }
};

// The busier the area, the less a trick raises the multiplier. A count of 0 adds 1.0 and 5 adds
// 0.5, 14 leaves it alone, 15 takes 3.0 down to 2.0, and 20 takes 4.0 to 2.0 and 2.0 to 1.0.
TEST_F(PlayerTierTest, TheTierStepsTheCarriedMultiplier) {
  struct Row {
    int16_t mCount;
    float mBefore;
    float mAfter;
  };
  const Row rows[] = {
      {0, 1.0f, 2.0f}, {5, 1.0f, 1.5f}, {14, 3.0f, 3.0f}, {15, 3.0f, 2.0f}, {20, 4.0f, 2.0f}, {20, 2.0f, 1.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mCount);
    SetCounters(row.mCount);
    P().OnTakeOff();
    P().Combo().Update(0.0f);
    // Written before BeginTrick, because the trick takes over this entry along with the multiplier
    // found in it.
    NextEntry().mMultiplier = row.mBefore;
    ASSERT_EQ(P().BeginTrick(kAirA), 1);
    P().Combo().EndTrick(kAirA);
    // The ring has moved on, so NextEntry is now the slot after the trick, and it holds the
    // multiplier the trick handed on.
    EXPECT_FLOAT_EQ(NextEntry().mMultiplier, row.mAfter);
    // Ends the combo so that the next row starts with a new one.
    P().Combo().Bank();
  }
}

// A counter may pass the ceiling in one step but does not grow from there: 24 goes to 26 with the
// first trick and stays at 26 with the second. A player update of 5.5 s then takes off one.
TEST_F(PlayerTierTest, AreaCountersGrowToTheCeilingAndDecay) {
  SetCounters(24);
  P().OnTakeOff();
  AirTrick(kAirA);  // base 1000: a step of 2
  EXPECT_EQ(MaxCounter(), 26);
  AirTrick(kAirB);  // 26 is past the ceiling
  EXPECT_EQ(MaxCounter(), 26);
  P().Update(5.5f);
  EXPECT_EQ(MaxCounter(), 25);
}

TEST_F(PlayerComboTest, ABailTargetScoresTheNewEntryNotTheOpenTrick) {
  // The harm: scoring the current entry overwrote the open trick's score.
  GiveRider();
  // Lies 10 away from the crash position set next, since 6 and 8 are the sides of a right
  // triangle. That distance is the factor of 10 in the entry's expected score.
  mRider.mPosition = cVector3(6.0f, 0.0f, 8.0f);
  P().Crash().mCrashPosition = cVector3(0.0f, 0.0f, 0.0f);
  P().OnTakeOff();
  ASSERT_EQ(P().BeginTrick(kAirA), 1);
  P().Combo().Update(0.1f);
  const int32_t trick = P().Combo().mComboCurrent;
  P().AddComboScore(27, 77, 100);  // doubled to 200 while the trick scores
  EXPECT_EQ(P().Combo().GetEntry(trick).mScore, 1000);
  EXPECT_EQ(P().Combo().GetEntry(P().Combo().mComboLast).mKind, 27);
  // The distance goes into this entry's own score, 10 x 200 = 2000, while the running total gains
  // just the 200 points: 1000 + 200 = 1200.
  EXPECT_EQ(P().Combo().GetEntry(P().Combo().mComboLast).mScore, 10 * 200);
  EXPECT_EQ(P().Combo().mComboTotal, 1200);
}

TEST_F(PlayerComboTest, AGrowingRepeatSaturatesInsteadOfWrapping) {
  // The -1 is not added as a score, since the total climbs. The 20000 items share kind and text,
  // so they merge into one entry whose points grow until they reach the 32-bit limit.
  for (int i = 0; i < 20000; ++i) P().AddComboScore(26, 26, -1);
  EXPECT_EQ(P().Combo().mComboTotal, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(P().Combo().GetEntry(P().Combo().mComboLast).mPoints, std::numeric_limits<int32_t>::max());
  P().Combo().Bank();
  EXPECT_EQ(P().mSessionScore, std::numeric_limits<int32_t>::max());
  // Banks a further 100 on a full session score, to check that the addition in Bank also stops at
  // the limit.
  P().AddComboScore(9, 1, 100);
  P().Combo().Bank();
  EXPECT_EQ(P().mSessionScore, std::numeric_limits<int32_t>::max());
}

// The pickup count and the combo score are separate. The first 250 is counted but not scored, the
// second does both, which gives 500 points collected and a total of 250.
TEST_F(PlayerComboTest, PickupsCountEvenWithItemScoringOff) {
  SetFeatureDisabled(kFeatureComboBonuses, 1);
  P().Combo().AddZFPoints(250);
  EXPECT_EQ(P().Combo().mZFPoints, 250);
  EXPECT_EQ(P().Combo().mComboTotal, 0);
  SetFeatureDisabled(kFeatureComboBonuses, 0);
  P().Combo().AddZFPoints(250);
  EXPECT_EQ(P().Combo().mZFPoints, 500);
  EXPECT_EQ(P().Combo().mComboTotal, 250);
}

// The trick is begun but not ended, so the landing catches it open. OnLanded alone triggers the
// crash, starts the bail and empties the combo, with no later update needed.
TEST_F(PlayerComboTest, ALandingWithAnAirTrickOpenBails) {
  Bike().Model().mbCrashCheckEnabled = 1;
  P().OnTakeOff();
  ASSERT_EQ(P().BeginTrick(kAirA), 1);
  P().Combo().Update(0.1f);
  P().OnLanded();  // no rider: a tolerance of 0.0 below the trick's 1.0
  EXPECT_EQ(Bike().Model().mbCrashed, 1u);
  EXPECT_EQ(P().Combo().mbBailStarted, 1u);
  EXPECT_EQ(P().Combo().mbComboActive, 0u);
  EXPECT_EQ(P().Combo().mComboTotal, 0);
}

// A released air trick has scored, yet the landing still bails while the
// rider's clip runs: only a finished clip lands the combo, which then banks.
TEST_F(PlayerComboTest, OnlyAFinishedTrickClipLandsTheCombo) {
  struct Case {
    int32_t mState;
    float mProgress;
    bool mMayLand;
    bool mBails;
  };
  // The outro is judged by its progress, so the same state 13 bails at 0.9 and lands at 1.0. In
  // the held loop even a pose that may land does not help.
  const Case cases[] = {
      {9, 0.0f, false, true},    // still blending to the trick's start
      {10, 0.0f, false, true},   // intro
      {12, 0.0f, false, true},   // released during the intro
      {11, 0.0f, true, true},    // held loop, even a pose the bike may land
      {13, 0.9f, false, true},   // outro not finished
      {13, 1.0f, false, false},  // outro at its end
      {-1, 0.0f, false, false},  // the clip is over
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.mState << " progress " << c.mProgress);
    // A new player for each row starts with a clean score and combo. The bike of the old one stays
    // in the Made list until TearDown.
    mPlayer = std::make_unique<Player>();
    mPlayer->Init("QX_Dirt_1", Player::kClassMotorbike, VehiclePlayer::kControllerNone, 0, 0,
                  cVector3(1.0f, 0.0f, 1.0f), kMatrix33Identity);
    GiveRider();
    Bike().Model().mbCrashCheckEnabled = 1;
    // The fixture's rider reports an active ragdoll by default, but here it has to be riding.
    mRider.mbRagdoll = false;
    mRider.mAnimState = c.mState;
    mRider.mProgress = c.mProgress;
    mRider.mbMayLand = c.mMayLand;

    P().OnTakeOff();
    // The helper also ends the trick, so what is left to decide the landing is the clip state set
    // above.
    AirTrick(kAirA);
    EXPECT_EQ(P().Combo().mComboTotal, 1000);  // scored at the release
    P().OnLanded();
    EXPECT_EQ(Bike().Model().mbCrashed, c.mBails ? 1u : 0u);
    EXPECT_EQ(P().Combo().mbBailStarted, c.mBails ? 1u : 0u);
    if (!c.mBails) {
      // Three frames of 0.3 s carry the landed combo past the table's safe ground time, so that it
      // banks.
      for (int32_t i = 0; i < 3; ++i) P().Combo().Update(0.3f);
      EXPECT_EQ(P().mSessionScore, 1000);
    }
  }
}

// A wheelie or stoppie held on the bike announces its score to player 0's
// listeners only while records are kept, as the records themselves.
TEST_F(PlayerComboTest, WheelieAndStoppieEventsNeedRecordsKept) {
  constexpr int32_t kStoppie = 2;
  // Replaces the fixture's wheelie with the plain record, which drops its minimum holding time and
  // its ground-trick setup. The stoppie gets the same values under its own id.
  mpTable->mTricks[kWheelie] = mpTable->mTricks[kPlain];
  mpTable->mTricks[kWheelie].mHoldingScore = 100;
  mpTable->mTricks[kStoppie] = mpTable->mTricks[kWheelie];
  EventLog wheelies;
  EventLog stoppies;
  P().AddListener(PlayerEvents::kWheelieScored, &wheelies);
  P().AddListener(PlayerEvents::kStoppieScored, &stoppies);
  GameSetup& setup = GetGameSetup();
  // The game setup is shared, so its value is remembered and put back at the end.
  const uint32_t kept = setup.mRecordStats;
  // Begins the trick, holds it for one second and ends it, the same way with records off and on,
  // so the flag is the one difference between the two rounds.
  auto held = [&](int32_t id) {
    ASSERT_EQ(P().BeginTrick(id), 1) << id;
    P().Combo().Update(1.0f);
    P().Combo().EndTrick(id);
  };
  setup.mRecordStats = 0;
  held(kWheelie);
  held(kStoppie);
  EXPECT_TRUE(wheelies.mValues.empty());
  EXPECT_TRUE(stoppies.mValues.empty());
  setup.mRecordStats = 1;
  held(kWheelie);
  held(kStoppie);
  // Exactly one event each: the round played with records off was not stored up and sent later.
  ASSERT_EQ(wheelies.mValues.size(), 1u);
  ASSERT_EQ(stoppies.mValues.size(), 1u);
  EXPECT_GT(wheelies.mValues[0], 0u);
  EXPECT_GT(stoppies.mValues[0], 0u);
  setup.mRecordStats = kept;
  P().RemoveListener(PlayerEvents::kWheelieScored, &wheelies);
  P().RemoveListener(PlayerEvents::kStoppieScored, &stoppies);
}

}  // namespace
}  // namespace combo_test
