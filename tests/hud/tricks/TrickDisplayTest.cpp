// The trick display: the subtotal and its blink, the stack of rows, the row
// texts and colours, the player's events, the x-rays and the blood bag with
// its skid meter.
#include <string>

#include <gtest/gtest.h>

#include "gui/base/Base.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "hud/elements/Elements.h"
#include "tests/hud/tricks/TrickDisplayFixture.h"

namespace {

using hudtest::kFrame;
using trickstest::TrickDisplayTest;

// Runs the display either through whole frames or through one of its steps, UpdateXrays,
// UpdateBlood or UpdateBailSummary, called directly so that the other parts stay still. The fake
// queries and the player's combo and crash records are the input; widget state and the display's
// own counters are the result. Slides and zooms are often finished by writing their progress
// instead of waiting. The start delay is shared by all displays, so the fixture resets it for each
// test. This helper turns a missing label or text into an empty string, which the string checks
// can compare.
const char* TextOf(const cDisplayObject* label) {
  return label != nullptr && label->mpLabelText != nullptr ? label->mpLabelText : "";
}

float YOf(const cDisplayObject* object) {
  cRect rect;
  object->GetRect(&rect);
  return rect.y;
}

TEST_F(TrickDisplayTest, SubtotalShowsOnlyPositivePointsAndNothingForADownedRiderInSplitScreen) {
  struct Case {
    int32_t total, viewports;
    bool down;
    uint32_t on;
    const char* text;
  };
  const Case cases[] = {
      {0, 1, false, 1, ""},   {-5, 1, false, 1, ""},       {1234, 1, false, 1, "1234"}, {1234, 1, true, 1, "1234"},
      {1234, 2, true, 1, ""}, {1234, 2, false, 1, "1234"}, {1234, 1, false, 0, ""},
  };
  // Each case gets a new display, so no text or blink state carries over. The last case differs
  // from the third only in mSubtotalOn, which shows that the off phase alone empties the label. A
  // downed rider empties it only with two viewports.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.total << " points, " << c.viewports << " viewports");
    host.count = c.viewports;
    queries.down = c.down;
    player->Combo().mComboTotal = c.total;
    Make().mSubtotalOn = c.on;
    Frames(1);
    EXPECT_STREQ(TextOf(display->mpSubtotal), c.text);
  }
}

TEST_F(TrickDisplayTest, WithoutAPlayerTheSubtotalIsEmptyAndNothingElseRuns) {
  // The viewport stays in the host's list and only loses its driver, so the display finds a view
  // but no player.
  viewport->SetDriver(nullptr);
  Make();
  Frames(3);
  EXPECT_STREQ(TextOf(display->mpSubtotal), "");
  EXPECT_EQ(display->mBloodState, cHudTrickDisplay::kIdle);
  EXPECT_EQ(display->GetCurrentLinePoints(), 0);
}

TEST(PulseValueTest, RunsDownAndBackUpAtItsRateAndRestsAtOneWhenOff) {
  float value = 1.0f;
  int32_t rising = 0;
  // The step is rate times time, 3.0 x 0.1 = 0.3, so the value goes 1.0, 0.7, 0.4, 0.1 and then
  // stops at 0 instead of -0.2. Reaching 0 sets the rising flag. The later step of 1.5 stops at 1
  // and clears it. The ends are clamped, which is why they can be compared exactly.
  PulseValue(true, 3.0f, 0.1f, value, rising);
  EXPECT_NEAR(value, 0.7f, 1e-5f);
  for (int32_t i = 0; i < 3; ++i) PulseValue(true, 3.0f, 0.1f, value, rising);
  EXPECT_EQ(value, 0.0f);
  EXPECT_EQ(rising, 1);
  PulseValue(true, 3.0f, 0.5f, value, rising);
  EXPECT_EQ(value, 1.0f);
  EXPECT_EQ(rising, 0);
  value = 0.3f;
  PulseValue(false, 3.0f, 0.1f, value, rising);
  EXPECT_EQ(value, 1.0f);
}

TEST_F(TrickDisplayTest, EntriesPushTheRowsDownAndTheFourthReusesLineZero) {
  Make();
  cHudTrickLine* const* lines = display->mpLines;
  Open(5, 100);
  Frames(1);
  EXPECT_TRUE(lines[0]->IsVisible());
  // The newest row sits at -0.475 and each older one 0.125 further along: -0.6, then -0.725. The
  // display has three lines, so the fourth entry takes the line that had moved furthest.
  EXPECT_FLOAT_EQ(YOf(lines[0]), -0.475f);
  Open(6, 100);
  Frames(1);
  EXPECT_EQ(display->mCurrentLine, 1);
  EXPECT_EQ(display->mpMoveSlides[0]->mEnabled, 1u);
  EXPECT_FLOAT_EQ(display->mpMoveSlides[0]->mTargetY, -0.6f);
  Frames(30);
  EXPECT_FLOAT_EQ(YOf(lines[0]), -0.6f);
  EXPECT_FLOAT_EQ(YOf(lines[1]), -0.475f);
  Open(7, 100);
  Frames(1);
  // The row sent two places down fades while it moves.
  EXPECT_FLOAT_EQ(display->mpMoveSlides[0]->mFadeDuration, 0.2f);
  Frames(30);
  EXPECT_FLOAT_EQ(YOf(lines[0]), -0.725f);
  EXPECT_FLOAT_EQ(YOf(lines[1]), -0.6f);
  EXPECT_FLOAT_EQ(YOf(lines[2]), -0.475f);
  Open(8, 100);
  Frames(30);
  EXPECT_EQ(display->mCurrentLine, 0);
  // The line is tied to its combo entry by ring index, so a reused line has to take over the new
  // index or it would go on showing entry 5.
  EXPECT_EQ(lines[0]->mRingIndex, 8);
  EXPECT_FLOAT_EQ(YOf(lines[0]), -0.475f);
  EXPECT_FLOAT_EQ(YOf(lines[2]), -0.6f);
  EXPECT_FLOAT_EQ(YOf(lines[1]), -0.725f);
}

TEST_F(TrickDisplayTest, InSplitScreenTheRowsMoveAtOnce) {
  host.count = 2;
  Make();
  Open(5, 100);
  Frames(1);
  Open(6, 100);
  Frames(1);
  // One frame is enough here because the row is placed at its target directly; the slide that
  // would carry it there in a single view is never enabled.
  EXPECT_FLOAT_EQ(YOf(display->mpLines[0]), -0.6f);
  EXPECT_EQ(display->mpMoveSlides[0]->mEnabled, 0u);
}

TEST_F(TrickDisplayTest, CurrentLinePointsFollowTheEntryAlsoAfterTheRowsSlideOff) {
  Make();
  EXPECT_EQ(display->GetCurrentLinePoints(), 0);  // never opened
  Open(3, 250);
  Frames(1);
  EXPECT_EQ(display->GetCurrentLinePoints(), 250);
  // The score is changed with no update in between, so the points must be read from the combo
  // entry at the time of the call and not from a copy kept by the row.
  player->Combo().EntryAt(3).mScore = 300;
  EXPECT_EQ(display->GetCurrentLinePoints(), 300);
  player->Combo().mbComboActive = 0;
  Frames(400);  // the 2 s hold, then the slide off
  EXPECT_FALSE(display->mpLines[0]->IsVisible());
  EXPECT_EQ(display->mSlideOffRequest, 0);
  // Hiding the row does not forget its ring entry, so callers still get the last points after the
  // slide off.
  EXPECT_EQ(display->GetCurrentLinePoints(), 300);
}

TEST_F(TrickDisplayTest, SetLineValueRestartsThePulseOnlyWhenTheValueChanges) {
  Make();
  Open(3, 250);
  Frames(1);
  cHudTrickLine* line = display->mpLines[0];
  display->SetLineValue(5);
  EXPECT_EQ(line->mLineValue, 5);
  Frames(2);
  const float pulse = line->mPulseValue;
  EXPECT_LT(pulse, 1.0f);  // blinking, two row updates a frame
  // Two frames with two row updates each make four steps of 3.0 x kFrame.
  EXPECT_NEAR(pulse, 1.0f - 4.0f * 3.0f * kFrame, 1e-4f);
  // Setting the same value again must leave the pulse where it is; a caller that sets it every
  // frame would otherwise hold the blink at its start.
  display->SetLineValue(5);
  EXPECT_EQ(line->mPulseValue, pulse);
}

TEST_F(TrickDisplayTest, RowsSpellOutSpinsFlipsAndRepeats) {
  const std::string flip = HudText("TRICK_FLIP");
  struct Case {
    int32_t spins, flips;
    const char* spin;
    std::string flipText;
    int32_t flipSlot;
  };
  // Spins and flips are counted in halves: 3 spins read 540 degrees and 5 flips read x2.5. A
  // single half flip has its own word, and one full flip has no multiplier. The slot is -1 without
  // a flip, 0 when the flip comes first and 1 when a spin text stands before it.
  const Case cases[] = {
      {3, 0, "540", "", -1},          {0, 1, "", HudText("TRICK_HALF_FLIP"), 0}, {0, 2, "", flip, 0},
      {0, 5, "", flip + " x2.5 ", 0}, {2, 3, "360", flip + " x1.5 ", 1},
  };
  Make();
  int32_t ring = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.spins << " half spins, " << c.flips << " half flips");
    Open(ring, 100);
    ComboEntry& entry = player->Combo().EntryAt(ring);
    entry.mTrickId = 20;
    entry.mSpins = c.spins;
    entry.mFlips = c.flips;
    Frames(1);
    const cHudTrickLine* line = display->mpLines[display->mCurrentLine];
    EXPECT_STREQ(line->GetSpinText(), c.spin);
    EXPECT_EQ(std::string(line->GetFlipText()), c.flipText);
    EXPECT_EQ(line->GetFlipSlot(), c.flipSlot);
    EXPECT_STREQ(line->GetPointsText(), "100");
    ++ring;
  }
  // A scored item repeated three times, with the multiplier flag set.
  Open(ring, 90);
  ComboEntry& item = player->Combo().EntryAt(ring);
  item.mPoints = 30;
  item.mMultiplier = 3.0f;
  player->Combo().mbBailStarted = 1;
  player->Combo().mBailMultiplier = 4;
  Frames(1);
  const cHudTrickLine* line = display->mpLines[display->mCurrentLine];
  const std::string name = line->GetNameText();
  // Only the end of the name is compared. The size check keeps the unsigned subtraction from
  // wrapping on a name shorter than four characters.
  EXPECT_EQ(name.substr(name.size() > 4 ? name.size() - 4 : 0), " x3 ");
  EXPECT_STREQ(line->GetMultiplierText(), "x4 ");
  EXPECT_TRUE(line->GetMultiplierLabel()->IsVisible());
}

TEST_F(TrickDisplayTest, RowColoursWarmUpAlongTheComboCountedAroundTheRing) {
  EXPECT_FLOAT_EQ(cHudTrickLine::PositionColour(10).g, 0.757f);
  EXPECT_FLOAT_EQ(cHudTrickLine::PositionColour(11).g, 0.463f);
  EXPECT_FLOAT_EQ(cHudTrickLine::PositionColour(20).g, 0.463f);
  EXPECT_FLOAT_EQ(cHudTrickLine::PositionColour(21).r, 0.807843f);
  // A combo that started at ring entry 95 and has run past the wrap.
  Make();
  player->Combo().mComboStart = 95;
  Open(20, 100);
  Frames(1);
  // 20 - 95 is -75, and going once around the ring of 100 entries gives 25.
  EXPECT_EQ(display->mpLines[0]->mComboPosition, 25);
}

TEST_F(TrickDisplayTest, OnlyTheAttachedPlayersEventsReachTheDisplay) {
  Make();
  Player other;
  other.mPlayerNumber = 1;
  display->AttachPlayer(player.get());
  // Each player has its own event list, so the 5 fired on the other player must not replace this
  // 3.
  player->GetEvents().Fire(PlayerEvents::kBloodMark, 0, 3);
  other.GetEvents().Fire(PlayerEvents::kBloodMark, 1, 5);
  EXPECT_EQ(display->mSkidLength, 3);
  player->GetEvents().Fire(PlayerEvents::kCrashStarted, 0, 0);
  EXPECT_EQ(display->mSkidLength, 0);
  display->DetachPlayer(player.get());
  player->GetEvents().Fire(PlayerEvents::kBloodMark, 0, 4);
  EXPECT_EQ(display->mSkidLength, 0);
  // Detaching has to take the display off all three events; the mark fired above proves it for one
  // of them only.
  for (int32_t event : {PlayerEvents::kBloodMark, PlayerEvents::kRunEnded, PlayerEvents::kCrashStarted}) {
    EXPECT_EQ(player->GetEvents().CountListeners(event), 0) << event;
  }
}

TEST_F(TrickDisplayTest, TheCrashsEndMovesTheBloodStates) {
  struct Case {
    int32_t from, to;
  };
  // The end of the run does not simply reset the bag: states 1 and 2 go on to 5 and 3, while the
  // others end in 0. The state is written directly, so each case is one event from a known start.
  const Case cases[] = {{0, 0}, {1, 5}, {2, 3}, {3, 0}, {4, 0}, {5, 0}};
  Make();
  for (const Case& c : cases) {
    display->mBloodState = c.from;
    display->OnPlayerEvent(PlayerEvents::kRunEnded, 0, 0);
    EXPECT_EQ(display->mBloodState, c.to) << c.from;
  }
}

TEST_F(TrickDisplayTest, InjuriesShowOneXrayPerGapDropAnEleventhKindAndMirrorTheLeftSide) {
  Make();
  // The short steps only fill the queue: the 11 of them add up to 0.11 s and no picture comes up
  // yet. Kinds 11 to 20 take the ten places and kind 21 is dropped, so the last place holds 20.
  for (int32_t i = 0; i < 11; ++i) {
    Open(i, 10, 11 + i);
    display->UpdateXrays(0.01f);
  }
  EXPECT_EQ(display->mQueueWrite, cHudTrickDisplay::kInjuryQueue);
  EXPECT_EQ(display->mInjuryQueue[9], 20);
  // Kinds 11 and 12 (left arm) mirrored, 13 (right arm) not.
  const bool mirrored[] = {true, true, false};
  for (int32_t i = 0; i < 3; ++i) {
    // A step of 1.3 s is longer than the gap, yet each call brings up a single picture.
    EXPECT_TRUE(display->UpdateXrays(1.3f));
    const cDSSprite* sprite = display->mpXrays[i]->mpSprite;
    // A mirrored picture has its horizontal texture coordinates swapped, so U0 is the larger one.
    EXPECT_EQ(sprite->mU0 > sprite->mU1, mirrored[i]) << i;
    EXPECT_TRUE(display->mpXrays[i]->IsVisible());
  }
  // The fourth takes the first widget again and hides the oldest left up.
  display->UpdateXrays(1.3f);
  // With three widgets, the fourth picture goes to widget 0 and widget 1 is hidden, which leaves
  // two up: the newest at depth offset -0.4 and the one before it at -0.2.
  EXPECT_TRUE(display->mpXrays[0]->IsVisible());
  EXPECT_FALSE(display->mpXrays[1]->IsVisible());
  EXPECT_FLOAT_EQ(display->mpXrays[0]->mZedOffset, -0.4f);
  EXPECT_FLOAT_EQ(display->mpXrays[2]->mZedOffset, -0.2f);
  // Neck injuries are never mirrored.
  display->mXraySlot = 1;
  display->SetXrayFrame(19);
  EXPECT_FALSE(display->mpXrays[1]->mpSprite->mU0 > display->mpXrays[1]->mpSprite->mU1);
}

// A crash adds its injuries after the entry being scored, which stays put:
// the newest entry's injury is shown all the same.
TEST_F(TrickDisplayTest, AnInjuryTheCrashAddsAfterTheScoredEntryShowsItsXray) {
  Make();
  Open(3, 10);
  // The fixture's Open moves the current and the newest entry together. AddComboScore moves only
  // the newest, which is the case a display that watched the current entry would miss.
  player->Combo().AddComboScore(14, 0, 100);
  ASSERT_EQ(player->Combo().mComboCurrent, 3);
  display->UpdateXrays(0.01f);
  EXPECT_TRUE(display->UpdateXrays(1.3f));
  EXPECT_EQ(display->mPicturesShown, 1);
  EXPECT_TRUE(display->mpXrays[0]->IsVisible());
}

TEST_F(TrickDisplayTest, TheBodyBagShowsDoaOnceUntilTheReset) {
  Make();
  player->Crash().mbBodyBag = 1;
  // Three injuries are queued, but with the body bag set they give one picture between them, and
  // later gaps add none.
  for (int32_t i = 0; i < 3; ++i) {
    Open(i, 10, 12);
    display->UpdateXrays(0.01f);
  }
  display->UpdateXrays(1.3f);
  EXPECT_EQ(display->mDoa, 1);
  EXPECT_EQ(display->mPicturesShown, 1);
  display->UpdateXrays(1.3f);
  EXPECT_EQ(display->mPicturesShown, 1);
  display->ResetXrays();
  EXPECT_EQ(display->mDoa, 0);
  EXPECT_EQ(display->mQueueWrite, 0);
}

// Brings the bag in (the crash at rest) and past its slide.
void BagIn(cHudTrickDisplay& display) {
  // Needs a rider who is down and settled. With the delay at 0 the first update starts the bag,
  // and a finished slide lets the second go on to draining.
  cHudTrickDisplay::SharedStartDelay() = 0;
  display.UpdateBlood(kFrame);
  ASSERT_EQ(display.mBloodState, cHudTrickDisplay::kBagIn);
  display.mpBloodSlide->mProgress = 1.0f;
  display.UpdateBlood(kFrame);
  ASSERT_EQ(display.mBloodState, cHudTrickDisplay::kDraining);
}

TEST_F(TrickDisplayTest, TheBagDrainsOneUnitAnUpdateAndItsLabelCountsTheTens) {
  queries.down = queries.settled = true;
  queries.droplets = 0.5f;
  GiveRider();
  Make();
  BagIn(*display);
  // The total scales with the droplet amount: 0.5 gives 40 units, where a full 1.0 gives 80.
  EXPECT_EQ(display->mBloodTotal, 40);
  // The 41st update runs past the total to show that the drain stops at 40. The label changes at
  // every tenth unit, so update 30 reads 3.
  for (int32_t update = 1; update <= 41; ++update) {
    display->UpdateBlood(kFrame);
    if (update % 10 == 0 && update <= 40) {
      EXPECT_STREQ(display->mBagLabelText, NumberToText(update / 10)) << update;
    }
  }
  EXPECT_EQ(display->mDrained, 40);
  // The drain waits while the ragdoll moves again.
  display->mDrained = 5;
  queries.settled = false;
  display->UpdateBlood(kFrame);
  EXPECT_EQ(display->mDrained, 5);
}

TEST_F(TrickDisplayTest, TheSkidMeterCapsItsLevelAndCountsToTenTimesTheLength) {
  struct Case {
    int32_t length;
    float cap;
    int32_t counter;
  };
  const Case cases[] = {{2, 0.25f, 20}, {9, 0.85f, 90}};
  queries.down = queries.settled = true;
  GiveRider();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    Make();
    display->mSkidLength = c.length;
    BagIn(*display);
    EXPECT_TRUE(display->mpWhiteBar->IsVisible());
    // Far more updates than the counter needs, so it has to stop by itself at ten times the
    // length: 20 for 2, 90 for 9.
    for (int32_t i = 0; i < 80 * 64; ++i) display->UpdateBlood(kFrame);
    EXPECT_EQ(display->mCounterValue, c.counter);
    EXPECT_LE(display->mMeterLevel, c.cap);
    EXPECT_STREQ(display->mCounterText, std::to_string(c.counter).c_str());
  }
}

TEST_F(TrickDisplayTest, SkidsAreScoredOnceEvenWhileTheBagContainerStaysOff) {
  queries.down = queries.settled = true;
  GiveRider();
  Make();
  display->mSkidLength = 2;
  BagIn(*display);
  display->HideBloodBag();
  display->OnPlayerEvent(PlayerEvents::kRunEnded, 0, 0);
  ASSERT_EQ(display->mBloodState, cHudTrickDisplay::kCrashEnded);
  // Taken after the event, so the 150 points come from the updates; scoring on each of the four
  // would give 600.
  const int32_t before = player->Combo().mComboTotal;
  for (int32_t i = 0; i < 4; ++i) display->UpdateBlood(kFrame);
  EXPECT_EQ(display->mBloodState, cHudTrickDisplay::kCrashEnded);
  EXPECT_EQ(player->Combo().mComboTotal - before, 150);
  EXPECT_FALSE(display->mpWhiteBar->IsVisible());
}

TEST_F(TrickDisplayTest, ACrashWithoutDropsWaitsTheSharedStartDelay) {
  queries.down = queries.settled = true;
  GiveRider();
  Make();
  cHudTrickDisplay second(0);
  // Two displays count down the one delay between them.
  display->UpdateBlood(kFrame);
  second.UpdateBlood(kFrame);
  display->UpdateBlood(kFrame);
  second.UpdateBlood(kFrame);
  EXPECT_EQ(cHudTrickDisplay::SharedStartDelay(), 0);
  EXPECT_EQ(display->mBloodState, cHudTrickDisplay::kIdle);
  display->UpdateBlood(kFrame);
  EXPECT_EQ(display->mBloodState, cHudTrickDisplay::kBagIn);
  EXPECT_EQ(display->mBloodTotal, 0);
  EXPECT_EQ(cHudTrickDisplay::SharedStartDelay(), cHudTrickDisplay::kStartDelay);
}

TEST_F(TrickDisplayTest, ReadoutsOpenOncePerCrashAndTheBladesStopWithTheDistance) {
  GiveRider();
  Make();
  queries.down = true;
  player->Crash().mBailDistance = 0.0f;
  player->Crash().mBailRise = 0.0f;
  display->UpdateBailSummary(kFrame);
  EXPECT_FALSE(display->mpDistDial->IsVisible());  // nothing at 0 and 0
  player->Crash().mBailDistance = 3.5f;
  display->UpdateBailSummary(kFrame);
  EXPECT_TRUE(display->mpDistDial->IsVisible());
  EXPECT_STREQ(display->mDistText, "3");
  const float angle = display->mDistAngle;
  EXPECT_LT(angle, 0.0f);
  // A half-done zoom serves as a marker: opening the readout a second time would restart it, so
  // finding 0.5 again proves that it did not.
  display->mpDistZoom->mProgress = 0.5f;
  player->Crash().mBailDistance = 4.2f;
  player->Crash().mBailRise = 2.0f;
  display->UpdateBailSummary(kFrame);
  EXPECT_FLOAT_EQ(display->mpDistZoom->mProgress, 0.5f);  // no second pop
  display->UpdateBailSummary(kFrame);                     // distance unchanged, height moved
  EXPECT_FLOAT_EQ(display->mDistAngle, display->mpDistDial->mpSprite->mRotation);
  // The distance has not changed since the last update, so the blade must keep exactly this angle.
  const float stopped = display->mDistAngle;
  display->UpdateBailSummary(kFrame);
  EXPECT_EQ(display->mDistAngle, stopped);
  // Replay playback closes them like the end of the crash.
  queries.replay = true;
  display->UpdateBailSummary(kFrame);
  EXPECT_EQ(display->mSizeMode, 2);
  // Closing takes two steps: the replay starts the zoom out, and the dial is hidden by the first
  // update that finds the zoom finished.
  display->mpDistZoom->mProgress = 1.0f;
  display->UpdateBailSummary(kFrame);
  EXPECT_FALSE(display->mpDistDial->IsVisible());
}

}  // namespace
