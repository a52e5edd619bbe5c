// The modal boxes' test fixture: the GUI drawing fixture on the virtual
// counter (a fake clock stepped one frame at a time by the host-frame hook),
// the platform's pads read through the platform reader, a script of pad
// steps by frame number, the box strings and the fixture font.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Platform/Pads.h"
#include "Platform/System.h"
#include "core/shell/Shell.h"
#include "gui/boxes/Boxes.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "tests/gui/GuiDrawSupport.h"
#include "tests/gui/GuiTestSupport.h"

namespace boxtest {

// Buttons of the pad record by the names the pad scripts use.
struct PadStep {
  int frame;
  int port;
  const char* action;  // "press", "release", "remove", "insert"
  const char* button;
};

class BoxTest : public guitest::GuiDrawTest {
 protected:
  void SetUp() override {
    Platform::UseVirtualCounter(true, 1000);
    GuiDrawTest::SetUp();
    if (HasFatalFailure()) return;
    UseFixtureFont();
    const std::string strings =
        "YES Yes\nNO No\nSELECT Select\nBACK Back\nSELECT_BUTTON Press A\nPAUSE_DEVILRUSH Rush\n"
        "PAD_REMOVED_TITLE Pad removed\nTEST1 Test\n";
    ASSERT_TRUE(GetStringTable()->LoadFromMemory(strings.data(), uint32_t(strings.size()), 0));
    Platform::ResetPads();
    Platform::SetPadConnected(0, true);
    SetPadReader(&mReader);
    sCurrent = this;
    ModalHooks hooks;
    hooks.hostFrame = &HostFrame;
    hooks.popNoticeText = &PopNotice;
    hooks.gameLanguage = &Language;
    hooks.updatePorts = &UpdatePorts;
    hooks.firstPlayerPadPort = &FirstPort;
    hooks.activePortMask = &ActiveMask;
    SetModalHooks(&hooks);
    ResetModalCueCounts();
  }
  void TearDown() override {
    SetModalHooks(nullptr);
    sCurrent = nullptr;
    SetPadReader(nullptr);
    Platform::ResetPads();
    GetStringTable()->Unload();
    GuiDrawTest::TearDown();
    Platform::UseVirtualCounter(false);
  }

  // The host's frame: the clock moves one frame on, the scripted steps of
  // this frame apply, the test's hook runs; true asks to quit.
  static bool HostFrame() {
    BoxTest* t = sCurrent;
    ++t->mFrame;
    Platform::AdvanceVirtualCounter(Platform::kCounterFrequency / uint64_t(t->mHz));
    for (const PadStep& step : t->mSteps)
      if (step.frame == t->mFrame) t->Apply(step);
    if (t->mOnFrame) t->mOnFrame(t->mFrame);
    // A box that never ends fails the test instead of hanging it.
    if (t->mFrame == kFrameLimit) ADD_FAILURE() << "a box still open after " << kFrameLimit << " frames";
    return (t->mQuitAt > 0 && t->mFrame >= t->mQuitAt) || t->mFrame >= kFrameLimit;
  }
  static bool PopNotice(cGenString* out) {
    BoxTest* t = sCurrent;
    ++t->mNoticeAsks;
    if (t->mNotices.empty()) return false;
    out->Assign(t->mNotices.front().c_str());
    t->mNotices.erase(t->mNotices.begin());
    return true;
  }
  static int32_t Language() { return sCurrent->mLanguage; }
  static void UpdatePorts(float dt) {
    if (sCurrent->mOnPorts) sCurrent->mOnPorts(dt);
  }
  static int32_t FirstPort() { return sCurrent->mFirstPort; }
  static uint32_t ActiveMask() { return sCurrent->mActiveMask; }

  void Apply(const PadStep& step) const {
    const std::string action = step.action;
    if (action == "remove") {
      Platform::SetPadConnected(step.port, false);
      return;
    }
    if (action == "insert") {
      Platform::SetPadConnected(step.port, true);
      return;
    }
    Platform::PadButton button;
    ASSERT_TRUE(Platform::FindPadButton(step.button, std::strlen(step.button), &button)) << step.button;
    Platform::PadState state;
    Platform::GetPadState(step.port, &state);
    const bool down = action == "press";
    if (button.digital != 0) {
      state.buttons = down ? uint16_t(state.buttons | button.digital) : uint16_t(state.buttons & ~button.digital);
    } else {
      state.analogue[button.analogue] = down ? 255 : 0;
    }
    Platform::SetPadState(step.port, state);
  }
  // A button pressed on the frame and released two frames later.
  void Tap(int frame, const char* button, int port = 0) {
    mSteps.push_back({frame, port, "press", button});
    mSteps.push_back({frame + 2, port, "release", button});
  }

  static constexpr int kFrameLimit = 2000;
  static inline BoxTest* sCurrent = nullptr;
  cPlatformPadReader mReader;
  int mHz = 60;
  int mFrame = 0;
  int mQuitAt = 0;
  int32_t mLanguage = 0;
  int32_t mFirstPort = 0;
  uint32_t mActiveMask = 1;
  int mNoticeAsks = 0;
  std::vector<std::string> mNotices;
  std::vector<PadStep> mSteps;
  std::function<void(int)> mOnFrame;
  std::function<void(float)> mOnPorts;
};

}  // namespace boxtest
