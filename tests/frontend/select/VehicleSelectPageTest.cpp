// The vehicle select page: its lists with the devil bike, the wraps, the
// presses refused by mode and change state, a variant change, the drop and
// the bounce by family, the shake's end, the choice in the game setup, a
// locked vehicle refused, and the page without a list.
#include <cmath>
#include <cstring>
#include <string>

#include "frontend/select/SelectSupport.h"
#include "gui/widgets/Widgets.h"

namespace {

using selecttest::WaitFor;

class VehicleSelectPageTest : public selecttest::SelectTest {};

TEST_F(VehicleSelectPageTest, FreeRideListsWrapBothWays) {
  Lock(true, true);
  cVehicleSelectPage* page = Open();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->mCount, 24);
  EXPECT_EQ(page->mChangeState, 2);  // the first vehicle drops in at once
  EXPECT_TRUE(page->SelectVehicle(true));
  EXPECT_EQ(page->mCursor, 23);
  EXPECT_TRUE(page->SelectVehicle(false));
  EXPECT_EQ(page->mCursor, 0);
  mMachine->ChangeState(nullptr);
  mMachine->Update(0.0f);
  Lock(true, false);
  page = Open();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->mCount, 25);
  EXPECT_EQ(page->mpVehicles[24], cVehicleSelectPage::kDevilBikeEntry);
}

TEST_F(VehicleSelectPageTest, PressesRefusedByModeAndChangeState) {
  cVehicleSelectPage* page = Open();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(Settle(page));
  // During a variant slide up and down are handled and change nothing.
  page->mMode = cVehicleSelectPage::kModeSlide;
  EXPECT_TRUE(page->HandleInput(Press(kActionDown)));
  EXPECT_EQ(page->mCursor, 0);
  // While loading, and while a change is pending, left and right likewise.
  page->mMode = cVehicleSelectPage::kModeLoading;
  EXPECT_TRUE(page->HandleInput(Press(kActionRight)));
  EXPECT_EQ(page->mVariant, 0);
  page->mMode = cVehicleSelectPage::kModeIdle;
  page->mChangeState = 1;
  EXPECT_TRUE(page->HandleInput(Press(kActionRight)));
  EXPECT_EQ(page->mVariant, 0);
  page->mChangeState = 0;
  // Not for this page: another pad, a release, the face buttons.
  EXPECT_FALSE(page->HandleInput(Press(kActionDown, 1)));
  InputEvent release = Press(kActionDown);
  release.mPressed = 0;
  EXPECT_FALSE(page->HandleInput(release));
  EXPECT_FALSE(page->HandleInput(Press(kActionSquareBlue)));
  EXPECT_EQ(page->mCursor, 0);
  // During a drop, up and down go through: the next change is pending.
  page->mLanded = 0;
  EXPECT_TRUE(page->HandleInput(Press(kActionDown)));
  EXPECT_EQ(page->mCursor, 1);
  EXPECT_EQ(page->mChangeState, 1);
  EXPECT_EQ(page->mSwingState, -1);
}

TEST_F(VehicleSelectPageTest, RightOnTheRavenSlidesToItsMk2) {
  Lock(false, false);
  cVehicleSelectPage* page = Open();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(Settle(page));
  ASSERT_TRUE(page->HandleInput(Press(kActionRight)));
  EXPECT_EQ(page->mVariant, 1);
  EXPECT_EQ(page->mMode, cVehicleSelectPage::kModeSlide);
  EXPECT_STREQ(page->mStatsKey, "QX_Dirt_2");
  EXPECT_STREQ(page->mNames[0], "Raven Mk2");
  EXPECT_TRUE(page->mpArrowLights[1]->IsVisible());
  EXPECT_FALSE(page->mpArrowLights[0]->IsVisible());
  ASSERT_TRUE(Settle(page));
  EXPECT_STREQ(page->mpPreview->mVehicleName, "QX_Dirt_2");
  EXPECT_FLOAT_EQ(page->mpPreview->mCamera.mEye.z, 0.5f);
  // No bounce after a slide: the bounce clock starts past its end.
  EXPECT_GE(page->mBounceTime, cVehicleSelectPage::kNoBounceTime);
  EXPECT_FALSE(page->mpArrowLights[1]->IsVisible());
}

TEST_F(VehicleSelectPageTest, LeftOnAOneVariantVehicleOnlySwingsTheIcon) {
  cVehicleSelectPage* page = Open();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(Settle(page));
  // Entry 14, the ice cream van; its long name is cut to the buffer.
  page->mCursor = 14;
  page->UpdateVehicleName();
  EXPECT_EQ(std::strlen(page->mNames[14]), size_t(cVehicleSelectPage::kNameBytes - 1));
  ASSERT_TRUE(page->HandleInput(Press(kActionLeft)));
  EXPECT_EQ(page->mSwingState, -1);
  EXPECT_EQ(page->mVariant, 0);
  EXPECT_FALSE(page->mpArrowLights[0]->IsVisible());
  for (int frame = 0; frame < 120 && page->mChangeState != 0; ++frame) Frame();
  EXPECT_EQ(page->mChangeState, 0);
  EXPECT_FLOAT_EQ(page->mSwingAngle, 0.0f);
}

TEST_F(VehicleSelectPageTest, TheDropLandsAndTheBounceFollowsTheFamily) {
  cVehicleSelectPage* page = Open();
  ASSERT_NE(page, nullptr);
  // The page lets the loader go after a few frames.
  for (int frame = 0; frame < 6; ++frame) Frame();
  EXPECT_EQ(page->mHoldsLoader, 0u);
  ASSERT_TRUE(WaitFor([&] { return page->mpPreview->AreLoadsFinished(); }));
  for (int frame = 0; frame < 300 && page->mLanded == 0; ++frame) Frame();
  ASSERT_EQ(page->mLanded, 1u);
  EXPECT_EQ(page->mMode, cVehicleSelectPage::kModeIdle);
  EXPECT_NEAR(page->mBaseEyeHeight, 1.2f, 1e-5f);

  struct Case {
    int32_t entry;
    float factor;
  };
  // A dirt bike, the mini moto, the ice cream van.
  const Case cases[] = {{0, 0.7f}, {22, 0.2f}, {14, 0.4f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    page->mCursor = c.entry;
    page->mMode = cVehicleSelectPage::kModeIdle;
    page->mLanded = 1;
    page->mBounceTime = 0.25f;
    page->AnimatePreview(0.01f);
    const float v = std::sin(6.0f * 0.25f) * std::exp(-0.25f) * 0.2f * c.factor;
    EXPECT_NEAR(page->mpPreview->mCamera.mEye.y, page->mBaseEyeHeight + v, 1e-5f);
    EXPECT_NEAR(page->mpPreview->mSuspensionOffset, -v, 1e-6f);
    // The shake moves the page by a few thousandths at most.
    EXPECT_LE(std::fabs(page->mRect.x - page->mKeptRect.x), 0.004f);
    EXPECT_LE(std::fabs(page->mRect.y - page->mKeptRect.y), 0.004f);
  }
  // The shake ends one second after landing, with the page back in place.
  page->mBounceTime = 0.995f;
  page->AnimatePreview(0.01f);
  EXPECT_EQ(page->mRect.x, page->mKeptRect.x);
  EXPECT_EQ(page->mRect.y, page->mKeptRect.y);
}

// The rider page pauses the loader as it leaves; this page lets that pause
// go too (one step an update), so the vehicle still loads and lands.
TEST_F(VehicleSelectPageTest, APauseLeftByTheRiderPageIsLetGo) {
  mLoader->Pause();
  cVehicleSelectPage* page = Open();
  ASSERT_NE(page, nullptr);
  for (int frame = 0; frame < 8; ++frame) Frame();
  EXPECT_EQ(page->mHoldsLoader, 0u);
  EXPECT_FALSE(mLoader->IsPaused());
  ASSERT_TRUE(WaitFor([&] { return page->mpPreview->AreLoadsFinished(); }));
  for (int frame = 0; frame < 300 && page->mLanded == 0; ++frame) Frame();
  EXPECT_EQ(page->mLanded, 1u);
  EXPECT_NE(page->mpPreview->GetPart(0), nullptr);
}

TEST_F(VehicleSelectPageTest, AcceptWritesTheChoiceAndLockedOnesAreRefused) {
  cVehicleSelectPage* page = Open();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(Settle(page));
  // Raven Mk2 is locked: refused, nothing written.
  page->mVariant = 1;
  EXPECT_FALSE(page->OnAccept(Press(kActionSelect)));
  EXPECT_EQ(GetGameSetup().mSelections[0].GetVehicleName(), nullptr);
  EXPECT_EQ(page->mFinished, 0u);
  page->mVariant = 0;
  page->OnAccept(Press(kActionSelect));
  const PlayerSelection& chosen = GetGameSetup().mSelections[0];
  ASSERT_NE(chosen.GetVehicleName(), nullptr);
  EXPECT_STREQ(chosen.GetVehicleName(), "QX_Dirt_1");
  EXPECT_EQ(chosen.mVehicleClass, uint32_t(kVehicleClassMotorbike));
  EXPECT_EQ(chosen.mControllerType, uint32_t(kControllerPad));
  EXPECT_NE(GetGameSetup().mSpare, 1u);
  EXPECT_EQ(page->mFinished, 1u);
  // Left behind: the loader paused with nothing queued.
  EXPECT_TRUE(mLoader->IsPaused());
  EXPECT_EQ(mLoader->GetQueuedCount(), 0);
  EXPECT_FALSE(page->HandleInput(Press(kActionDown)));
}

TEST_F(VehicleSelectPageTest, AMissionTypeWithoutAListOnlyBacksOut) {
  for (int32_t type : {0, 19}) {
    SCOPED_TRACE(type);
    GetGameSetup().mMissionType = type;
    cVehicleSelectPage* page = Open();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->mCount, 0);
    EXPECT_EQ(page->mChangeState, 0);
    Frame();
    EXPECT_TRUE(page->IsLocked());
    EXPECT_FALSE(page->OnAccept(Press(kActionSelect)));
    EXPECT_TRUE(page->HandleInput(Press(kActionDown)));
    EXPECT_EQ(page->mCursor, 0);
    EXPECT_EQ(GetGameSetup().mSelections[0].GetVehicleName(), nullptr);
    page->OnBack(Press(kActionCancel));
    EXPECT_EQ(page->mFinished, 1u);
    mMachine->ChangeState(nullptr);
    mMachine->Update(0.0f);
  }
}

}  // namespace

namespace {

TEST_F(VehicleSelectPageTest, StatsShownForAnEntryHiddenWithoutOneAndAbsentWithoutTheFile) {
  cVehicleSelectPage* page = Open();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->mpStats, nullptr);
  mMachine->ChangeState(nullptr);
  mMachine->Update(0.0f);
  ContentFolderTest::Put(
      "Settings/FEVehicleStats.xml",
      std::string("<Root FileVersion=\"1.0\"><VehicleStats><Vehicle VehicleName=\"QX_Dirt_1\" WheelieTitle=\"W\" "
                  "WheelieVal=\"5\" StoppieTitle=\"S\" StoppieVal=\"5\" SpinTitle=\"P\" SpinVal=\"5\" "
                  "NitroFillTitle=\"F\" NitroFillVal=\"5\" NitroCapacityTitle=\"C\" NitroCapacityVal=\"5\" "
                  "SpeedTitle=\"V\" SpeedVal=\"5\"/></VehicleStats></Root>"));
  page = Open();
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->mpStats, nullptr);
  EXPECT_TRUE(page->mpStats->IsVisible());
  EXPECT_TRUE(page->SelectVehicle(false));
  EXPECT_STREQ(page->mStatsKey, "QX_Dirt_3");
  EXPECT_FALSE(page->mpStats->IsVisible());
}

}  // namespace

namespace {

TEST_F(VehicleSelectPageTest, TwoPlayersChooseInTurnFromTheFirstOnesVehicle) {
  GameSetup& setup = GetGameSetup();
  setup.mPlayerCount = 2;
  setup.mSelections[1].mPort = 1;
  ControllerPortManager::Get().Add(1);
  cVehicleSelectPage* page = Open();
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->mpBannerSlide, nullptr);
  ASSERT_TRUE(Settle(page));
  // Only the choosing player's pad counts.
  EXPECT_FALSE(page->HandleInput(Press(kActionDown, 1)));
  ASSERT_TRUE(page->HandleInput(Press(kActionDown, 0)));
  ASSERT_TRUE(Settle(page));
  page->HandleInput(Press(kActionSelect, 0));
  EXPECT_STREQ(setup.mSelections[0].GetVehicleName(), "QX_Dirt_3");
  EXPECT_EQ(page->mSlot, 1);
  EXPECT_EQ(page->mPad, 1);
  EXPECT_EQ(page->mFinished, 0u);
  EXPECT_EQ(page->mBannerActive, 1u);
  // The second player starts where the first one left the cursor.
  EXPECT_EQ(page->mCursor, 1);
  EXPECT_FALSE(page->HandleInput(Press(kActionSelect, 0)));
  page->HandleInput(Press(kActionSelect, 1));
  EXPECT_STREQ(setup.mSelections[1].GetVehicleName(), "QX_Dirt_3");
  EXPECT_EQ(page->mFinished, 1u);
}

}  // namespace
