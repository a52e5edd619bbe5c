// Pad input through the display manager: the reader over the platform's
// ports, scripted pads held over many frames (press, auto-repeat, the shared
// hold time) and the debug page taking all input while it is shown.
#include "gui/base/Base.h"

#include <cstring>

#include <gtest/gtest.h>

#include "Platform/Pads.h"
#include "gui/GuiTestSupport.h"
#include "gui/display/cNavigationInput.h"
#include "gui/inspector/Inspector.h"

namespace {

using guitest::kFrame;
using guitest::ManagerTest;
using guitest::tListener;
using guitest::tObject;

TEST(PlatformPadReader, ButtonsSticksAndPortsFollowThePadManagersRules) {
  Platform::ResetPads();
  cPlatformPadReader reader;
  Platform::SetPadConnected(0, true);
  Platform::PadState state;
  state.analogue[Platform::kPadA] = 100;
  state.analogue[Platform::kPadX] = 255;
  state.analogue[Platform::kPadB] = 40;
  state.buttons = Platform::kPadStart;
  state.sticks[Platform::kPadLeftY] = 16384;
  state.sticks[Platform::kPadRightX] = -32768;
  Platform::SetPadState(0, state);

  struct Case {
    uint32_t port, code;
    float expected;
  };
  const Case cases[] = {
      {0, 0x80000010, 0.5f},  // A: 100 x 0.005
      {0, 0x80000008, 1.0f},  // X: 255 x 0.005 capped
      {0, 0x80000020, 0.2f},  // B
      {0, 0x80000002, 1.0f},  // Start: digital
      {0, 0x80000001, 0.0f},  // Back: up
      {0, 0x80000021, 0.2f},  // B or Back: the larger
      {0, 0xC0040080, 0.5f},  // pad up or left stick up
      {0, 0xC0082000, 0.0f},  // down: the stick points up
      {0, 0x40200000, 1.0f},  // right stick left at full deflection
      {0, 0x40100000, 0.0f},  // right stick right
      {0, 0xC0040012, 1.0f},  // several parts: the largest wins
      {1, 0x80000002, 0.0f},  // an empty port
      {7, 0x80000002, 0.0f},  // no such port
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(reader.GetValue(PadBinding{c.port, c.code}), c.expected) << std::hex << c.code;
  }
  EXPECT_EQ(reader.GetPortState(0), kPortPresent);
  EXPECT_EQ(reader.GetPortState(1), kPortEmpty);
  EXPECT_EQ(reader.GetPortState(9), kPortEmpty);
  Platform::ResetPads();
}

class ScriptedPadsTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    SetPadReader(&mReader);
    mPage = AddPage("PAGE", cDisplayObjectList::kAddWithFocus);
    mPage->mTakeInput = true;
  }
  void Load(const char* script) { ASSERT_TRUE(Platform::LoadPadScript(script, std::strlen(script))); }
  void Frame() {
    Platform::StepPadScript(kFrame);
    mManager->Update(kFrame);
  }
  cPlatformPadReader mReader;
  tObject* mPage = nullptr;
};

TEST_F(ScriptedPadsTest, AHeldButtonTriggersOnThePressAtHalfASecondThenEverShorterIntervals) {
  Load("0 0 insert\n0 0 press A\n");
  for (int i = 0; i < 4 * 64; ++i) Frame();
  std::vector<float> triggers;
  for (const InputEvent& e : mPage->mInputs) {
    EXPECT_EQ(e.mAction, kActionSelect);
    if (e.mTriggered != 0) triggers.push_back(e.mHoldTime);
  }
  ASSERT_GE(triggers.size(), 10u);
  EXPECT_EQ(triggers[0], 0.0f);
  EXPECT_EQ(mPage->mInputs[0].mPressed, 1u);
  EXPECT_EQ(triggers[1], 0.5f);
  const float firstGap = triggers[2] - triggers[1];
  EXPECT_GE(firstGap, 0.25f - 2 * kFrame);
  EXPECT_LE(firstGap, 0.25f + 2 * kFrame);
  for (size_t i = 3; i < triggers.size(); ++i) {
    const float gap = triggers[i] - triggers[i - 1];
    EXPECT_LE(gap, triggers[i - 1] - triggers[i - 2] + 1e-6f);
    EXPECT_GE(gap, 0.1f);
    if (triggers[i - 1] >= 2.25f) {
      EXPECT_LE(gap, 0.1f + 2 * kFrame) << "at " << triggers[i];
    }
  }
  EXPECT_FLOAT_EQ(mManager->GetIdleTime(), 0.0f);
  EXPECT_TRUE(mManager->IsPlayerConnected(0));
  EXPECT_FALSE(mManager->IsPlayerConnected(1));

  // Released: no more events, and the idle time runs.
  Load("0 0 release A\n");
  const size_t count = mPage->mInputs.size();
  Frame();
  Frame();
  EXPECT_EQ(mPage->mInputs.size(), count);
  EXPECT_FLOAT_EQ(mManager->GetIdleTime(), 2 * kFrame);
}

TEST_F(ScriptedPadsTest, TwoHeldActionsAdvanceTheSharedHoldTimeTwicePerFrame) {
  Load("0 1 insert\n0 1 press A\n0 1 press B\n");
  for (int i = 0; i < 5; ++i) Frame();
  std::vector<InputEvent> select, cancel;
  for (const InputEvent& e : mPage->mInputs) {
    EXPECT_EQ(e.mPlayer, 1u);
    (e.mAction == kActionSelect ? select : cancel).push_back(e);
  }
  ASSERT_EQ(select.size(), 5u);
  ASSERT_EQ(cancel.size(), 5u);
  EXPECT_EQ(cancel[0].mHoldTime, 0.0f);
  EXPECT_EQ(select[4].mHoldTime, 7 * kFrame);
  EXPECT_EQ(cancel[4].mHoldTime, 8 * kFrame);
  // Acceleration halves on each press and rises by 0.03 per second of holding.
  EXPECT_FLOAT_EQ(cancel[4].mAcceleration, 8 * kFrame * 0.03f);
}

TEST_F(ScriptedPadsTest, WhileTheDebugPageIsShownOnlyItGetsInput) {
  std::vector<std::string> log;
  tListener listener(&log, "L");
  mManager->GetDebugPage()->SetVisible(true);
  Frame();
  ASSERT_TRUE(mManager->IsDebugPageOn());
  Load("0 0 insert\n0 0 press A\n");
  Frame();
  // The inspector takes the second pad only; the first reaches nobody.
  EXPECT_TRUE(mPage->mInputs.empty());
  EXPECT_TRUE(log.empty());

  mManager->GetDebugPage()->SetVisible(false);
  for (int i = 0; i < 30 && mManager->IsDebugPageOn(); ++i) Frame();
  ASSERT_FALSE(mManager->IsDebugPageOn());
  Frame();
  EXPECT_FALSE(mPage->mInputs.empty());
}

TEST_F(ManagerTest, AnAbsentReaderOrControllerHoldsNothing) {
  tObject* page = AddPage("PAGE", cDisplayObjectList::kAddWithFocus);
  Platform::SetPadConnected(0, true);
  Platform::PadState state;
  state.analogue[Platform::kPadA] = 255;
  Platform::SetPadState(0, state);
  mManager->Update(kFrame);
  EXPECT_TRUE(page->mInputs.empty());
  EXPECT_FALSE(mManager->IsPlayerConnected(0));
  EXPECT_EQ(mManager->GetNavigationInput(0)->mHeldMask, 0u);
}

}  // namespace
