// The arrow selector: wrap at both ends, queued presses played back faster,
// cancelling presses, disabled slides and a single entry.
#include <string>

#include <gtest/gtest.h>

#include "tests/gui/boxes/BoxTestSupport.h"

namespace {

using boxtest::BoxTest;
constexpr float kDt = 1.0f / 60.0f;

class ArrowSelectorTest : public BoxTest {
 protected:
  cArrowSelector* Selector(int32_t count) {
    auto* selector = new cArrowSelector("ID_HORIZCAROUSEL", count);
    EXPECT_TRUE(mManager->AddObject(selector, cDisplayObjectList::kAddImmediately));
    // Entry i shows the text of name i % 5.
    for (int32_t i = 0; i < count; ++i) EXPECT_TRUE(selector->SetEntry(uint32_t(mIds[i % 5]), i));
    selector->Update(kDt);
    return selector;
  }
  void SetUp() override {
    BoxTest::SetUp();
    const char* names[5] = {"YES", "NO", "SELECT", "BACK", "SELECT_BUTTON"};
    // The ids come from the string table that BoxTest::SetUp has just loaded, so this loop has to
    // follow it.
    for (int i = 0; i < 5; ++i) mIds[i] = GetStringTable()->FindIndexByName(names[i]);
  }
  static std::string Text(const cArrowSelector* s, int slot) { return s->mpLabels[slot]->mpLabelText; }
  // Steps the selector until its slide and any queued ones are over, and returns the updates this
  // took. The cap of 1000 ends the loop for a slide that cannot finish, as when slides are
  // disabled.
  static int Settle(cArrowSelector* s) {
    int frames = 0;
    while (s->mSliding != 0 && frames < 1000) {
      s->Update(kDt);
      ++frames;
    }
    return frames;
  }
  int32_t mIds[5] = {};
};

// Slots 0, 1 and 2 are the left, centre and right texts. Stepping on from 4 of 5 gives index 0
// with name 1 to its right; stepping back gives 4 with name 3 to its left.
TEST_F(ArrowSelectorTest, StepsWrapAtBothEnds) {
  cArrowSelector* s = Selector(5);
  s->SetIndex(4);
  s->RefreshTexts();
  EXPECT_EQ(s->StepForward(0), 0);
  Settle(s);
  EXPECT_EQ(Text(s, 1), GetStringTable()->GetString(mIds[0]));
  EXPECT_EQ(Text(s, 2), GetStringTable()->GetString(mIds[1])) << "the right text after the slide";
  EXPECT_EQ(s->StepBack(0), 4);
  Settle(s);
  EXPECT_EQ(Text(s, 0), GetStringTable()->GetString(mIds[3]));
}

TEST_F(ArrowSelectorTest, QuickPressesQueueSpeedUpAndPlayBack) {
  cArrowSelector* s = Selector(5);
  s->StepForward(0);
  s->Update(kDt);
  s->StepForward(0);
  s->StepForward(0);
  // The first press starts a slide and the next two wait. Forward presses count down, hence -2,
  // and each waiting press adds one to the speed: 1 + 2 = 3.
  EXPECT_EQ(s->mQueued, -2);
  EXPECT_FLOAT_EQ(s->mSpeed, 3.0f);
  s->Update(kDt);
  EXPECT_FLOAT_EQ(s->mpSlides[1]->mDuration, 0.7f / 3.0f) << "the running slide shortens too";
  const int frames = Settle(s);
  EXPECT_EQ(s->mCurrentIndex, 3);
  EXPECT_FLOAT_EQ(s->mSpeed, 1.0f);
  // One slide at normal speed lasts 0.7 s, or 42 frames at 60 Hz, with one more for rounding. The
  // two updates made before Settle are not in this count.
  EXPECT_LE(frames, 43) << "three steps in about the time of one slow one";

  // Forward and back during one slide cancel each other.
  s->StepForward(0);
  s->StepForward(0);
  // The second forward press left -1 in the queue and this one brings it back to 0, so only the
  // running slide from 3 to 4 remains.
  s->StepBack(0);
  EXPECT_EQ(s->mQueued, 0);
  Settle(s);
  EXPECT_EQ(s->mCurrentIndex, 4);
}

TEST_F(ArrowSelectorTest, DisabledSlidesBeginAStepButNeverEndIt) {
  cArrowSelector* s = Selector(5);
  s->DisableSlides();
  EXPECT_EQ(s->StepForward(0), 1);
  for (int i = 0; i < 100; ++i) s->Update(kDt);
  EXPECT_EQ(s->mSliding, 1);
  EXPECT_EQ(Text(s, 1), GetStringTable()->GetString(mIds[0])) << "the texts keep their old contents";
  // The first step still counts as running, so this press is queued rather than started. Once
  // slides are enabled both play out, from 0 to 2.
  s->StepForward(0);
  EXPECT_EQ(s->mQueued, -1);
  s->EnableSlides();
  Settle(s);
  EXPECT_EQ(s->mCurrentIndex, 2);
}

TEST_F(ArrowSelectorTest, OneEntryShowsItThriceAndNoEntriesNothing) {
  cArrowSelector* one = Selector(1);
  for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(Text(one, slot), GetStringTable()->GetString(mIds[0]));
  EXPECT_EQ(one->StepBack(0), 0);
  Settle(one);
  EXPECT_EQ(Text(one, 0), GetStringTable()->GetString(mIds[0]));
  cArrowSelector* none = Selector(0);
  EXPECT_EQ(none->StepForward(0), 0);
  EXPECT_EQ(Text(none, 1), "");
  EXPECT_FALSE(none->SetEntry(1, 20));
  cArrowSelector* many = Selector(0);
  EXPECT_FALSE(many->SetEntry(1, -1));
  // This selector is not handed to the manager, so the test deletes it itself.
  auto* big = new cArrowSelector("ID_HORIZCAROUSEL", 25);
  EXPECT_EQ(big->mCount, cArrowSelector::kMaxEntries);
  delete big;
}

TEST_F(ArrowSelectorTest, ThePressedArrowShowsFor43FixedSteps) {
  cArrowSelector* s = Selector(5);
  s->StepForward(0);
  int updates = 0;
  while (s->mArrowTimer > 0.0f && updates < 100) {
    s->Update(0.5f);  // the frame time does not count
    ++updates;
  }
  // 0.7 s of fixed steps: 42 or 43 updates as the float sum falls.
  EXPECT_GE(updates, 42);
  EXPECT_LE(updates, 43);
}

}  // namespace
