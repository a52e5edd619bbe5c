// The objectives panel over a source of made-up objectives: short and empty
// lists, selection wrapping, the progress bars, the swallowed Back, secret
// objectives, the slideshow's numbering and the breathing vehicle icon.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/shell/Shell.h"
#include "gui/boxes/Boxes.h"
#include "gui/widgets/Widgets.h"
#include "hud/screens/Screens.h"
#include "tests/hud/HudDrawFixture.h"
#include "tests/hud/HudTestSupport.h"

namespace {

// The tests edit these fields directly and hand the panel a pointer to the object, so a change
// made after opening shows once the panel reads the source again, for example through Refresh().
class FakeSource : public BriefingSource {
 public:
  int32_t GetObjectiveCount() override { return int32_t(objectives.size()); }
  // The index is not checked, so a caller has to keep it between 0 and GetObjectiveCount() - 1.
  // With an empty list no index is valid.
  bool GetObjective(int32_t i, BriefingObjective* out) override {
    *out = objectives[size_t(i)];
    return true;
  }
  int32_t GetRequiredCount() override { return required; }
  bool GetProgressFlagC(int32_t) override { return flagC; }
  std::vector<BriefingObjective> objectives;
  int32_t required = 0;
  bool flagC = false;
};

class BriefingPanelTest : public hudtest::HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    // Each line is a name, a space and the text. The panel fills %1 with the done count and %2
    // with the total, giving "5 of 22 done".
    const std::string strings =
        "DEP_SECRET Secret\nYES Jump the gap\nDEP_TASKS_COMPLETE %1 of %2 done\nPAUSE_DEPORTATION Tasks\n"
        "BACK Back\nOBJECTIVES Objectives\nRESTART_OBJECTIVE Restart\n";
    ASSERT_TRUE(GetStringTable()->LoadFromMemory(strings.data(), uint32_t(strings.size()), 0));
    // The index can only be looked up once the table is loaded. Objectives() then gives this one
    // name to every objective it makes.
    mName = GetStringTable()->FindIndexByName("YES");
  }
  void TearDown() override {
    GetStringTable()->Unload();
    HudTest::TearDown();
  }
  // Replaces the whole list, so done and secret marks set earlier are lost. The requirement and
  // the flag of the source stay as they were.
  void Objectives(int n) {
    mSource.objectives.assign(size_t(n), BriefingObjective());
    for (BriefingObjective& o : mSource.objectives) o.mShortText = mName;
  }
  // Runs one update after adding the panel, so rows, ticks and bars are filled when the caller
  // looks at them. The panel still waits to swallow its first Back.
  cHudBriefingPanel* Open() {
    auto* panel = new cHudBriefingPanel(cRect(-1.0f, -1.0f, 2.0f, 2.0f), cHudBriefingPanel::kID, &mSource);
    mManager->AddObject(panel, 0);
    mManager->Update(hudtest::kFrame);
    return panel;
  }
  static bool Press(cHudBriefingPanel* panel, uint32_t action) {
    InputEvent event;
    event.mAction = action;
    event.mPressed = 1;
    return panel->HandleInput(event);
  }
  // Widths are in screen units from -1 to 1, so the full width of 2.0 stands for 640 pixels and
  // one unit for 320.
  static float PixelWidth(const cDisplayObject* o) {
    cRect rect;
    o->GetRect(&rect);
    return rect.w * 320.0f;
  }

  FakeSource mSource;
  int32_t mName = -1;
};

TEST_F(BriefingPanelTest, ShortAndEmptyListsKeepTheirRowsEmptyAndWrap) {
  Objectives(3);
  cHudBriefingPanel* panel = Open();
  EXPECT_STREQ(panel->mpRowLabels[2]->mpLabelText, "Jump the gap");
  EXPECT_STREQ(panel->mpRowLabels[3]->mpLabelText, "") << "rows past the list stay empty";
  EXPECT_FALSE(panel->mpTicks[4]->IsVisible());
  Press(panel, kActionCancel);  // the opening Back
  Press(panel, kActionUp);
  EXPECT_EQ(panel->mTop, 0);
  EXPECT_EQ(panel->mSelected, 2) << "up from the first goes to the last";
  Press(panel, kActionDown);
  EXPECT_EQ(panel->GetSelected(), 0) << "down from the last wraps to the first";

  Objectives(7);
  // mSelected is a row of the visible window and not an index into the list: 2 + 4 = 6 is the last
  // of seven. With three objectives no scrolling was needed and mTop stayed 0.
  Press(panel, kActionUp);
  EXPECT_EQ(panel->mTop, 2);
  EXPECT_EQ(panel->mSelected, 4) << "the last of seven in row 4";

  Objectives(0);
  cHudBriefingPanel* empty = Open();
  Press(empty, kActionCancel);
  Press(empty, kActionDown);
  Press(empty, kActionSelect);
  mManager->Update(hudtest::kFrame);
  EXPECT_EQ(empty->mState, cHudBriefingPanel::kList) << "nothing to open";
  EXPECT_FALSE(empty->mpProgress[1]->IsVisible());
  EXPECT_FALSE(empty->mpProgress[2]->IsVisible());
}

TEST_F(BriefingPanelTest, ProgressBarsGrowToTheRequirementThenBeyond) {
  Objectives(22);
  mSource.required = 11;
  for (int i = 0; i < 5; ++i) mSource.objectives[size_t(i)].mDone = true;
  cHudBriefingPanel* panel = Open();
  // A full bar is 420 pixels for all 22 objectives, so 5 done give about 95.5. That is below the
  // requirement of 11, so the second bar stays hidden.
  EXPECT_NEAR(PixelWidth(panel->mpProgress[1]), 420.0f * 5.0f / 22.0f, 0.01f);
  EXPECT_FALSE(panel->mpProgress[2]->IsVisible());
  EXPECT_STREQ(panel->mProgressText, "5 of 22 done");
  for (int i = 5; i < 15; ++i) mSource.objectives[size_t(i)].mDone = true;
  panel->Refresh();
  // With 15 done the first bar stops at the requirement, 420 * 11 / 22 = 210. The 4 beyond it go
  // to the second bar, about 76.4 pixels.
  EXPECT_NEAR(PixelWidth(panel->mpProgress[1]), 210.0f, 0.01f);
  EXPECT_NEAR(PixelWidth(panel->mpProgress[2]), 420.0f * 4.0f / 22.0f, 0.01f);
  cRect second;
  panel->mpProgress[2]->GetRect(&second);
  // A position needs 1 added before scaling, since the left edge of the screen is -1. A width does
  // not.
  EXPECT_NEAR((second.x + 1.0f) * 320.0f, 323.0f, 0.01f);
  EXPECT_TRUE(panel->mpProgress[2]->IsVisible());
}

TEST_F(BriefingPanelTest, TheOpeningBackIsSwallowedAndSecretsStayShut) {
  Objectives(2);
  mSource.objectives[0].mSecret = true;
  cHudBriefingPanel* panel = Open();
  EXPECT_STREQ(panel->mRowTexts[0], "Secret");
  mSource.objectives[0].mDone = true;
  panel->Refresh();
  EXPECT_STREQ(panel->mRowTexts[0], "Jump the gap") << "a done secret shows its name";
  // This press is ignored and does not use up the swallowed Back either: the first Cancel below
  // still leaves the panel open.
  Press(panel, kActionSelect);
  EXPECT_EQ(panel->mState, cHudBriefingPanel::kList) << "but cannot be opened";
  EXPECT_EQ(panel->mpLegend->GetEntryIcon(7), nullptr);
  Press(panel, kActionCancel);
  EXPECT_TRUE(panel->IsVisible()) << "the Back that opened the panel";
  Press(panel, kActionCancel);
  EXPECT_FALSE(panel->IsVisible());
  EXPECT_EQ(panel->mStreamsPushed, 1u);
  // The pushed stream volume is still held right after the panel hides and is popped during the
  // following updates, so the frames have to run before the count is 0.
  for (int i = 0; i < 30; ++i) mManager->Update(hudtest::kFrame);
  EXPECT_EQ(panel->mStreamsPushed, 0u) << "closing gives the volume back";

  // Closed by the session: hidden with the fades stopped, the push still
  // popped once.
  panel->SetVisible(true);
  mManager->Update(hudtest::kFrame);
  EXPECT_EQ(panel->mStreamsPushed, 1u);
  panel->StopFades();
  panel->SetVisible(false);
  for (int i = 0; i < 30; ++i) mManager->Update(hudtest::kFrame);
  EXPECT_EQ(panel->mStreamsPushed, 0u);
}

TEST_F(BriefingPanelTest, SlideshowNumbersByMissionAndFlag) {
  struct Case {
    int32_t mission;
    bool flagC;
    std::vector<int> numbers;
  };
  // With three images, mission -1 runs through all of them and starts over. Mission 4 alternates
  // between the second and third while the flag is set, and shows the first again and again while
  // it is not.
  for (const Case& c : {Case{-1, false, {1, 2, 3, 1}}, Case{4, true, {2, 3, 2, 3}}, Case{4, false, {1, 1, 1, 1}}}) {
    Objectives(1);
    mSource.objectives[0].mMissionId = c.mission;
    mSource.objectives[0].mImageCount = 3;
    mSource.objectives[0].mImageId = 7;
    mSource.flagC = c.flagC;
    cHudBriefingPanel* panel = Open();
    // The first Back has to be spent before the brief opens; a Back sent later would be swallowed
    // instead of acting.
    Press(panel, kActionCancel);
    Press(panel, kActionSelect);
    std::vector<int> numbers;
    numbers.push_back(panel->mSlideIndex + 1);
    // Only the first 20 characters are compared, which are the same in all three cases. Which
    // image is shown is checked through mSlideIndex.
    EXPECT_EQ(std::string(panel->mSlideName).substr(0, 20), "gui\\brief\\brief_00_0");
    // The limit of 2000 steps of a sixteenth of a second, 125 seconds in all, makes a slideshow
    // that stands still fail the comparison instead of looping forever.
    for (int frame = 0; numbers.size() < 4 && frame < 2000; ++frame) {
      // The timer falls back when a slide starts, so a drop marks a new slide. Comparing indices
      // would miss the case that shows image 1 four times.
      const float before = panel->mSlideTimer;
      mManager->Update(1.0f / 16.0f);
      if (panel->mState == cHudBriefingPanel::kBrief && panel->mSlideTimer < before)
        numbers.push_back(panel->mSlideIndex + 1);
    }
    EXPECT_EQ(numbers, c.numbers) << c.mission << " " << c.flagC;
    // Takes this case's panel out of the tree, so that it is not updated beside the next one.
    mManager->RemoveObject(panel, 0);
  }
}

TEST_F(BriefingPanelTest, TheSelectedVehicleBreathesByFrames) {
  Objectives(1);
  mSource.objectives[0].mVehicle = 3;
  cHudBriefingPanel* panel = Open();
  // Open() has already run an update, which may have moved the pulse. Setting both fields to 0
  // makes the twenty widths start from a known point.
  panel->mPulseStep = panel->mPulseFalling = 0;
  std::vector<float> widths;
  for (int i = 0; i < 20; ++i) {
    // The pulse moves one step with each Refresh() and no time passes here, so the icon shrinks
    // over ten calls and grows over the next ten, whatever the frame length.
    panel->Refresh();
    widths.push_back(PixelWidth(panel->mpVehicles[0]));
  }
  EXPECT_LT(widths[9], widths[0]) << "ten frames smaller";
  EXPECT_NEAR(widths[19], 57.0f, 0.01f) << "ten frames back";
}

class BriefingPanelDrawTest : public hudtest::HudDrawFixture {
 protected:
  void SetUp() override {
    HudDrawFixture::SetUp();
    const std::string strings =
        "DEP_SECRET Secret\nTASK_A Jump the gap\nTASK_B Break four boxes\nTASK_C Ride the wall\n"
        "BRIEF_C Ride along the long wall from end to end without a bail.\nDEP_TASKS_COMPLETE %1 of %2 done\n"
        "PAUSE_DEPORTATION Tasks\nBACK Back\nOBJECTIVES Objectives\nRESTART_OBJECTIVE Restart\n";
    ASSERT_TRUE(GetStringTable()->LoadFromMemory(strings.data(), uint32_t(strings.size()), 0));
  }
  void TearDown() override {
    GetStringTable()->Unload();
    HudDrawFixture::TearDown();
  }
  int32_t Id(const char* name) { return GetStringTable()->FindIndexByName(name); }
  // Updates n times but draws only once, over a plain fill, so the image holds just the final
  // state on a fixed background.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) mManager->Update(hudtest::kFrame);
    Fill(0xFF405060u);
    mManager->Render();
  }
  FakeSource mSource;
};

// The list of four (one done, one secret, one half way) and then the brief
// of the third.
TEST_F(BriefingPanelDrawTest, GoldenListAndBrief) {
  UseDigitFont(true);
  mSource.objectives.assign(4, BriefingObjective());
  const char* names[] = {"TASK_A", "TASK_B", "TASK_C", "TASK_A"};
  // The fourth objective reuses TASK_A, but it is secret and not done, so its row shows the secret
  // text instead of the name.
  for (int i = 0; i < 4; ++i) mSource.objectives[size_t(i)].mShortText = Id(names[i]);
  mSource.objectives[0].mDone = true;
  mSource.objectives[1].mSubTasks = 4;
  mSource.objectives[1].mSubTasksDone = 2;
  mSource.objectives[2].mLongText = Id("BRIEF_C");
  mSource.objectives[3].mSecret = true;
  mSource.required = 3;
  auto* panel = new cHudBriefingPanel(cRect(-1.0f, -1.0f, 2.0f, 2.0f), cHudBriefingPanel::kID, &mSource);
  ASSERT_TRUE(mManager->AddObject(panel, 0));
  Frames(60);
  ExpectGolden("briefing_list.tga");
  InputEvent down;
  down.mPressed = 1;
  // The Back that opened the panel is swallowed.
  down.mAction = kActionCancel;
  panel->HandleInput(down);
  down.mAction = kActionDown;
  // Two presses of Down move from the first objective to the third, the only one given a long text
  // for the brief.
  panel->HandleInput(down);
  panel->HandleInput(down);
  // The copy keeps mPressed at 1, so only the action has to change.
  InputEvent select = down;
  select.mAction = kActionSelect;
  panel->HandleInput(select);
  Frames(90);
  ASSERT_EQ(panel->mState, cHudBriefingPanel::kBrief);
  ExpectGolden("briefing_brief.tga");
}

}  // namespace
