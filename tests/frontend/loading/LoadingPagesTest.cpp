// The level loading page and the vehicle change's loader page, updated as
// the loading thread would (here on the test's thread): the level name,
// chain and tip with a level and without, ten different tips, the bikes
// lit in turn, the page's doors parked once open, the ticker looping, the
// end-of-loading message; the level name table's ends.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/shell/Shell.h"
#include "frontend/loading/Loading.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"

namespace {

class LoadingPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string strings =
        "LEVEL_CANCUN Cancun\nLEVEL_AMSTERDAM Amsterdam\nLEVEL_THEALPS The Alps\nLEVEL_NEWYORK New York\n"
        "LEVEL_RIO Rio\nLEVEL_TOKYO Tokyo\nLEVEL_TRAINING Training\nLEVEL_CALIFORNIA California\n"
        "LEVEL_LOADING Loading\nINFOTAINMENT_MESSAGE_1 Tip one\nINFOTAINMENT_MESSAGE_2 Tip two\n"
        "INFOTAINMENT_MESSAGE_3 Tip three\nINFOTAINMENT_MESSAGE_4 Tip four\nINFOTAINMENT_MESSAGE_5 Tip five\n"
        "INFOTAINMENT_MESSAGE_6 Tip six\nINFOTAINMENT_MESSAGE_7 Tip seven\nINFOTAINMENT_MESSAGE_8 Tip eight\n"
        "INFOTAINMENT_MESSAGE_9 Tip nine\nINFOTAINMENT_MESSAGE_10 Tip ten\n";
    ASSERT_TRUE(GetStringTable()->LoadFromMemory(strings.data(), uint32_t(strings.size()), 0));
    ResetLoadingTips();
  }
  void TearDown() override {
    GetStringTable()->Unload();
    ResetLoadingTips();
  }
  static const char* Text(uint32_t ref) { return StringRefText(ref); }
  static float Y(const cDisplayObject* object) {
    cRect rect;
    object->GetRect(&rect);
    return rect.y;
  }
  static int Lit(const cLevelLoadingPage& page) {
    int lit = -1, count = 0;
    for (int i = 0; i < cLevelLoadingPage::kBikeCount; ++i) {
      if (page.mpBikesOn[i] != nullptr && page.mpBikesOn[i]->IsVisible()) {
        lit = i;
        ++count;
      }
    }
    return count == 1 ? lit : -1;
  }
};

TEST_F(LoadingPagesTest, ALevelShowsItsNameChainAndATipAndNoLevelShowsNone) {
  cLevelLoadingPage york("IDLOADER", "gui/loading_bg", 3);
  ASSERT_NE(york.mpLevelName, nullptr);
  ASSERT_NE(york.mpLevelName->mpTextStrategy, nullptr);
  EXPECT_STREQ(york.mpLevelName->mpTextStrategy->GetText(), "New York");
  EXPECT_NE(york.mpChain, nullptr);
  ASSERT_NE(york.mpTip, nullptr);
  EXPECT_EQ(std::string(Text(york.mTipRef)).rfind("Tip ", 0), 0u);
  EXPECT_NE(york.mpBackground, nullptr);
  EXPECT_NE(york.mpLeftDoor, nullptr);

  cLevelLoadingPage none("IDLOADER", "", -1);
  EXPECT_STREQ(none.mpLevelName->mpTextStrategy->GetText(), "");
  EXPECT_EQ(none.mpChain, nullptr);
  EXPECT_EQ(none.mpTip, nullptr);
  EXPECT_EQ(none.mpTicker, nullptr);
  EXPECT_EQ(none.mpBackground, nullptr);
  EXPECT_NE(none.mpCaption, nullptr);
  EXPECT_NE(none.mpBikesOff[4], nullptr);
  EXPECT_NE(none.mpRightDoor, nullptr);
}

TEST_F(LoadingPagesTest, TheLevelNameTableHasNoNameOutsideItsEightLevels) {
  EXPECT_STREQ(Text(LevelNameRefs(0)), "Cancun");
  EXPECT_STREQ(Text(LevelNameRefs(7)), "California");
  // Its own order, not the progression's.
  EXPECT_STREQ(Text(LevelNameRefs(2)), "The Alps");
  for (int32_t level : {-1, 8, 100, -5}) EXPECT_EQ(LevelNameRefs(level), kNoStringRef) << level;
  EXPECT_EQ(Text(kNoStringRef), nullptr);
  // A page of such a level shows no name, whatever the table holds past
  // its end.
  cLevelLoadingPage page("IDLOADER", "", 8);
  EXPECT_STREQ(page.mpLevelName->mpTextStrategy->GetText(), "");
}

TEST_F(LoadingPagesTest, TenPagesShowTenDifferentTips) {
  std::set<std::string> tips;
  for (int i = 0; i < 10; ++i) {
    cLevelLoadingPage page("IDLOADER", "", 0);
    tips.insert(Text(page.mTipRef));
  }
  EXPECT_EQ(tips.size(), 10u);
  // The eleventh may show any of them again.
  cLevelLoadingPage eleventh("IDLOADER", "", 0);
  EXPECT_EQ(tips.count(Text(eleventh.mTipRef)), 1u);
}

TEST_F(LoadingPagesTest, TheBikesLightInTurnEveryNoughtPointSixFiveSeconds) {
  cLevelLoadingPage page("IDLOADER", "", 1);
  EXPECT_EQ(Lit(page), 0);
  // The first update (the first frame drawn) lights the second bike.
  page.Update(0.125f);
  EXPECT_EQ(Lit(page), 1);
  page.Update(0.5f);  // 0.625 s
  EXPECT_EQ(Lit(page), 1);
  page.Update(0.125f);  // 0.75 s: past 0.65
  EXPECT_EQ(Lit(page), 2);
  page.Update(0.5f);  // 1.25 s
  EXPECT_EQ(Lit(page), 2);
  page.Update(0.125f);  // 1.375 s: past 1.3
  EXPECT_EQ(Lit(page), 3);
  for (int i = 0; i < 2; ++i) page.Update(0.65f);
  // The light wraps to the first bike.
  EXPECT_EQ(Lit(page), 0);
}

TEST_F(LoadingPagesTest, ThePagesDoorsAreParkedInTheUpdateThatPassesOneAndStay) {
  cLevelLoadingPage page("IDLOADER", "", -1);
  EXPECT_EQ(Y(page.mpLeftDoor), -1.0f);
  // A long frame is capped at one refresh: 2/60 a frame.
  int passes = 0;
  for (float progress = 0.0f; progress <= 1.0f; ++passes) progress += 2.0f * (1.0f / 60.0f);
  for (int update = 1; update < passes; ++update) {
    page.Update(1.0f);
    EXPECT_GT(page.mDoorProgress, 0.0f) << update;
  }
  page.Update(1.0f);
  EXPECT_EQ(page.mDoorProgress, 0.0f);
  EXPECT_EQ(Y(page.mpLeftDoor), 1.0f);
  EXPECT_EQ(Y(page.mpRightDoor), -3.0f);
  for (int i = 0; i < 5; ++i) page.Update(1.0f / 60.0f);
  EXPECT_EQ(Y(page.mpLeftDoor), 1.0f);
  EXPECT_EQ(Y(page.mpRightDoor), -3.0f);
}

TEST_F(LoadingPagesTest, ATickerAtTheLeftEdgeStartsAgainFromTheRight) {
  cLevelLoadingPage page("IDLOADER", "", 5);
  ASSERT_NE(page.mpTicker, nullptr);
  EXPECT_EQ(page.mpTicker->mMode, cDSSlide::kSlideWhenTriggered);
  EXPECT_EQ(page.mpTicker->mFromTarget, 0);
  page.mpTicker->mProgress = 1.0f;
  page.mpTicker->mTriggered = 0;
  page.mpTicker->mAlphaFactor = 0.5f;
  page.Update(0.0f);
  EXPECT_EQ(page.mpTicker->mProgress, 0.0f);
  EXPECT_EQ(page.mpTicker->mTriggered, 1);
  EXPECT_EQ(page.mpTicker->mAlphaFactor, 1.0f);
}

TEST_F(LoadingPagesTest, TheEndOfLoadingMessageStopsTheTipOfAPageWithALevelOnly) {
  const cDisplayMessage end("shizzle", 16, 0, 0xD00D, 0, 0.0f, "");
  cLevelLoadingPage page("IDLOADER", "", 4);
  EXPECT_FALSE(page.HandleMessage(cDisplayMessage("shizzle", 16, 0, 0xD00E, 0, 0.0f, "")));
  EXPECT_TRUE(page.mpTip->IsVisible());
  EXPECT_TRUE(page.HandleMessage(end));
  EXPECT_FALSE(page.mpTip->IsVisible());
  EXPECT_FALSE(page.mpTicker->IsEnabled());
  EXPECT_EQ(page.mpTicker->mTriggered, 0);
  cLevelLoadingPage none("IDLOADER", "", -1);
  EXPECT_FALSE(none.HandleMessage(end));
}

TEST_F(LoadingPagesTest, TheLoaderPageTurnsItsPictureOneTurnASecondAtMostATenthAFrame) {
  cLoaderPage page("Back on the dirt bike...");
  EXPECT_STREQ(page.GetID(), "IDLOADER");
  ASSERT_NE(page.mpText, nullptr);
  EXPECT_STREQ(page.mpText->mpTextStrategy->GetText(), "Back on the dirt bike...");
  ASSERT_NE(page.mpPicture, nullptr);
  ASSERT_NE(page.mpPicture->mpSprite, nullptr);
  // A frame of 0.5 s turns it by a tenth of a turn.
  page.Update(0.5f);
  EXPECT_FLOAT_EQ(page.mAngle, 0.1f);
  EXPECT_FLOAT_EQ(page.mpPicture->mpSprite->mRotation, 0.1f * 6.2831855f);
  // The black background first, the text last.
  EXPECT_EQ(page.GetChildList()->GetFirst(), page.mpBackground);
  EXPECT_EQ(page.GetChildList()->GetLast(), page.mpText);
  EXPECT_TRUE(page.HandleMessage(cDisplayMessage("shizzle", 16, 0, 53261, 0, 0.0f, "")));
  EXPECT_FALSE(page.HandleMessage(cDisplayMessage("shizzle", 16, 0, 53260, 0, 0.0f, "")));
}

TEST_F(LoadingPagesTest, AMissionNameOfNoLevelIsTheMissingId) {
  EXPECT_EQ(GetMissionNameRef(-1, 0), 0xFFFFu);
  EXPECT_EQ(GetMissionNameRef(0, 99), 0xFFFFu);
}

}  // namespace
