// The button legend: its 19 widgets as built, the automatic row of the
// triggers and face buttons ending at 0.93, pinned entries (the HUD's
// triggers), entries without text or without a string id, hidden entries,
// refused indexes and texts with a percent sign.
#include "gui/widgets/cButtonLegend.h"

#include <string>

#include "core/shell/Shell.h"
#include "gui/GuiDrawSupport.h"
#include "gui/GuiTestSupport.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/cDOLabel.h"
#include "gui/widgets/cDOWidget.h"

namespace guitest {
namespace {

constexpr float kIcon = 23.0f / 320.0f;  // a face button's width

class ButtonLegendTest : public GuiDrawTest {
 protected:
  void SetUp() override {
    GuiDrawTest::SetUp();
    UseFixtureFont();
    mText.SetFontRegister(&mFont, 1);
    // The atlas with every frame the legend names, 4 texels apart.
    std::vector<BoxSpec> frames;
    const char* names[] = {"button ltrigger", "button rtrigger", "button rup",   "button rleft", "button rright",
                           "button rdown",    "arrow left",      "arrow right",  "arrow up",     "arrow down",
                           "dpad updown",     "dpad leftright",  "dpad fullset", "button white", "button black",
                           "button back",     "button select"};
    int x = 0;
    for (const char* name : names) {
      frames.push_back({name, x, 0, 2, 2});
      x += 4;
    }
    Put("GUI/xbox_buttons.bog", rendertest::MakeBog(32, 128, 8, 1, Solid(128, 8, 0xFFFFFFFFu)));
    Put("GUI/xbox_buttons.bed", BoxFile(128, 8, frames));
    Put("GUI/torn_strip.bog", rendertest::MakeBog(32, 8, 8, 1, Solid(8, 8, 0xFF202020u)));
    const std::string strings = "SELECT Select\nBACK Back\nSLOWMO Slow %d%s%%\n";
    ASSERT_TRUE(GetStringTable()->LoadFromMemory(strings.data(), uint32_t(strings.size()), 0));
    mOwner = new cDisplayObject("ID_PAGE");
    ASSERT_TRUE(mManager->AddObject(mOwner, cDisplayObjectList::kAddImmediately));
    mLegend = new cButtonLegend(mOwner);
  }
  void TearDown() override {
    delete mLegend;
    GetStringTable()->Unload();
    GuiDrawTest::TearDown();
  }
  static int32_t Id(const char* name) { return GetStringTable()->FindIndexByName(name); }
  // A text's width as the legend measures it.
  float Width(const char* name) {
    mText.mpFont = &mFont;
    mText.mXScale = mText.mYScale = 1.025f * 0.5f;
    cTextRenderer::Bounds b;
    EXPECT_TRUE(mText.MeasureText(GetStringTable()->GetString(Id(name)), &b));
    return b.mWidth;
  }
  cDOWidget* Icon(int32_t i) const { return mLegend->mEntries[i].mpIcon; }
  cDOLabel* Text(int32_t i) const { return mLegend->mEntries[i].mpText; }

  cDisplayObject* mOwner = nullptr;
  cButtonLegend* mLegend = nullptr;
};

TEST_F(ButtonLegendTest, BuildsNineteenHiddenIconsAndTheirTextsOnItsOwner) {
  EXPECT_EQ(mOwner->mChildList.Count(), 19u + 9u);  // icons, and texts for 2-7 and 12-14
  for (int32_t i = 0; i < cButtonLegend::kEntryCount; ++i) {
    ASSERT_NE(Icon(i), nullptr) << i;
    EXPECT_FALSE(Icon(i)->IsVisible()) << i;
    EXPECT_STREQ(Icon(i)->GetID(), mLegend->mEntries[i].mpIconID);
    EXPECT_EQ(mLegend->mShown[i], 0u);
    EXPECT_EQ(mLegend->mIconFirst[i], 1u);
    EXPECT_EQ(mLegend->mHasText[i], 1u);
    const bool hasText = (i >= 2 && i <= 7) || (i >= 12 && i <= 14);
    EXPECT_EQ(Text(i) != nullptr, hasText) << i;
  }
  EXPECT_STREQ(Icon(0)->GetID(), "ID_BUTTONSTRIP");
  EXPECT_STREQ(Text(7)->GetID(), "ID_SELECTTEXT");
  // The strips tile their texture twice across.
  EXPECT_EQ(Icon(0)->mpSprite->mU1, 2.0f);
  EXPECT_EQ(Icon(0)->mAddressU, 1u);
  ExpectRect(Icon(1)->mRect, cRect(-1.0f, 1.0f + 3.0f / 240.0f - 86.0f / 240.0f, 2.0f, 86.0f / 240.0f));
  // Face buttons keep the given size whatever their frame's.
  EXPECT_FLOAT_EQ(Icon(7)->mRect.w, kIcon);
  // Texts made from their icons: beside them, the trigger and pad texts on
  // one lower edge, the right trigger's its icon's own.
  EXPECT_FLOAT_EQ(Text(2)->mRect.x, (181.0f + 42.0f) / 320.0f - 1.0f);
  EXPECT_FLOAT_EQ(Text(2)->mRect.y, -0.82722f);
  EXPECT_FLOAT_EQ(Text(13)->mRect.y, -0.82722f);
  EXPECT_NEAR(Text(3)->mRect.y, -0.84583f, 1e-5f);
  ExpectRect(Text(6)->mRect, cRect(0.29291f, -0.82722f, 0.166666f, 0.222222f));
  cDSText* s = Text(6)->mpTextStrategy;
  EXPECT_EQ(s->mFontRegister, 1);
  EXPECT_EQ(s->mLayout, 0u);
  EXPECT_EQ(s->mTextSize, 0.5f);
  EXPECT_EQ(s->mTopColour, cARGB(0.949f, 0.863f, 0.663f, 1.0f));
}

TEST_F(ButtonLegendTest, BackAndSelectMakeARowEndingAt093) {
  ASSERT_TRUE(mLegend->SetEntry(6, Id("BACK"), true));
  ASSERT_TRUE(mLegend->SetEntry(7, Id("SELECT"), true));
  mLegend->Refresh();
  const float back = Width("BACK"), select = Width("SELECT");
  EXPECT_FLOAT_EQ(Icon(6)->mRect.x, 0.93f - (2.0f * kIcon + back + select));
  EXPECT_FLOAT_EQ(Text(6)->mRect.x, Icon(6)->mRect.x + kIcon);
  EXPECT_FLOAT_EQ(Text(6)->mRect.w, back);
  EXPECT_FLOAT_EQ(Icon(7)->mRect.x, Text(6)->mRect.x + back);
  EXPECT_FLOAT_EQ(Text(7)->mRect.x + Text(7)->mRect.w, 0.93f);
  EXPECT_STREQ(Text(7)->mpLabelText, "Select");
  for (int32_t i : {6, 7}) {
    EXPECT_TRUE(Icon(i)->IsVisible());
    EXPECT_TRUE(Text(i)->IsVisible());
    EXPECT_EQ(mLegend->GetEntryIcon(i), Icon(i));
    EXPECT_EQ(mLegend->GetEntryText(i), Text(i));
  }
  // Text first: the text, then the icon.
  mLegend->SetEntryFlag(7, 0);
  mLegend->Layout();
  EXPECT_FLOAT_EQ(Text(7)->mRect.x, Text(6)->mRect.x + back);
  EXPECT_FLOAT_EQ(Icon(7)->mRect.x + kIcon, 0.93f);
}

TEST_F(ButtonLegendTest, ANegativeIdHidesTheTextAtOnceAndKeepsTheStoredId) {
  mLegend->SetEntry(7, Id("SELECT"), true);
  mLegend->Refresh();
  ASSERT_TRUE(Text(7)->IsVisible());
  mLegend->SetEntry(7, -1, true);
  EXPECT_FALSE(Text(7)->IsVisible());
  EXPECT_EQ(mLegend->mStringIds[7], uint32_t(Id("SELECT")));
  EXPECT_EQ(mLegend->mHasText[7], 0u);
  mLegend->Refresh();
  EXPECT_FALSE(Text(7)->IsVisible());
  EXPECT_TRUE(Icon(7)->IsVisible());
  // The kept id still sizes the row.
  EXPECT_FLOAT_EQ(Text(7)->mRect.x + Text(7)->mRect.w, 0.93f);
}

TEST_F(ButtonLegendTest, EntriesWithoutTextOrIdAndHiddenEntries) {
  // No text widget: only shown and the id change.
  ASSERT_TRUE(mLegend->SetEntry(16, Id("BACK"), true));
  EXPECT_EQ(mLegend->mShown[16], 1u);
  EXPECT_EQ(mLegend->mStringIds[16], uint32_t(Id("BACK")));
  EXPECT_EQ(mLegend->GetEntryText(16), nullptr);
  EXPECT_EQ(mLegend->GetEntryIcon(16), Icon(16));

  // A shown entry with id 0 takes part with its icon only.
  mLegend->SetEntry(5, 0, true);
  mLegend->SetEntry(7, Id("SELECT"), true);
  EXPECT_FLOAT_EQ(Icon(5)->mRect.x, 0.93f - (2.0f * kIcon + Width("SELECT")));
  EXPECT_FLOAT_EQ(Icon(7)->mRect.x, Icon(5)->mRect.x + kIcon);

  // Entries not shown give null, though their widgets exist; Refresh hides
  // what SetEntry took away.
  mLegend->Refresh();
  mLegend->SetEntry(5, 0, false);
  EXPECT_EQ(mLegend->GetEntryIcon(5), nullptr);
  EXPECT_EQ(mLegend->GetEntryText(5), nullptr);
  EXPECT_EQ(mLegend->GetEntryIcon(9), nullptr);
  mLegend->Refresh();
  EXPECT_FALSE(Icon(5)->IsVisible());
  EXPECT_FALSE(Text(5)->IsVisible());

  mLegend->ClearEntries();
  EXPECT_EQ(mLegend->mShown[7], 0u);
  EXPECT_EQ(mLegend->mStringIds[7], 0u);
}

TEST_F(ButtonLegendTest, PinnedEntriesLeaveTheRowAsTheHudPinsItsTriggers) {
  mLegend->SetEntry(2, -1, true);
  mLegend->SetEntry(3, Id("SLOWMO"), true);
  mLegend->SetEntry(7, Id("SELECT"), true);
  // The HUD's pins, measured at the legend's scales.
  const float slow = Width("SLOWMO");
  const cRect iconBefore = Icon(3)->mRect, textBefore = Text(3)->mRect;
  ASSERT_TRUE(mLegend->SetEntryPosition(2, -0.9f, -0.85f));
  ASSERT_TRUE(mLegend->SetEntryPosition(3, -0.776f, -0.85f));
  EXPECT_EQ(mLegend->mPinned[2], 1u);
  EXPECT_FLOAT_EQ(Icon(2)->mRect.x, -0.9f);
  EXPECT_FLOAT_EQ(Icon(3)->mRect.y, -0.85f);
  EXPECT_FLOAT_EQ(Text(3)->mRect.x, textBefore.x + (-0.776f - iconBefore.x));
  EXPECT_FLOAT_EQ(Text(3)->mRect.y, textBefore.y + (-0.85f - iconBefore.y));
  EXPECT_FLOAT_EQ(Text(3)->mRect.w, slow);

  // The row is laid out as if they were absent.
  mLegend->Layout();
  EXPECT_FLOAT_EQ(Icon(7)->mRect.x, 0.93f - (kIcon + Width("SELECT")));
  EXPECT_FLOAT_EQ(Icon(3)->mRect.x, -0.776f);
  mLegend->ClearEntries();
  EXPECT_EQ(mLegend->mPinned[3], 0u);
}

TEST_F(ButtonLegendTest, TextsAreShownAsTheyStandAndBadIndexesAreRefused) {
  // "%d%s" in a text has no arguments to read: it is shown and measured as it is.
  mLegend->SetEntry(3, Id("SLOWMO"), true);
  EXPECT_STREQ(Text(3)->mpLabelText, "Slow %d%s%%");
  EXPECT_FLOAT_EQ(Text(3)->mRect.w, Width("SLOWMO"));

  DebugCapture capture;
  for (int32_t index : {-1, 19, 1000}) {
    EXPECT_FALSE(mLegend->SetEntry(index, 0, true)) << index;
    EXPECT_FALSE(mLegend->SetEntryFlag(index, 0)) << index;
    EXPECT_FALSE(mLegend->SetEntryPosition(index, 0.0f, 0.0f)) << index;
    EXPECT_EQ(mLegend->GetEntryIcon(index), nullptr) << index;
    EXPECT_EQ(mLegend->GetEntryText(index), nullptr) << index;
  }
  EXPECT_TRUE(capture.Contains("entries are 0 to 18"));
}

TEST(ButtonLegend, WithoutAnOwnerItBuildsNoWidgets) {
  DebugCapture capture;
  cButtonLegend legend(nullptr);
  EXPECT_EQ(legend.mEntries[7].mpIcon, nullptr);
  EXPECT_STREQ(legend.mEntries[7].mpFrameName, "button rdown");
  EXPECT_TRUE(legend.SetEntry(7, 1, true));
  legend.Refresh();
  EXPECT_TRUE(capture.Contains("no owner"));
}

}  // namespace
}  // namespace guitest
