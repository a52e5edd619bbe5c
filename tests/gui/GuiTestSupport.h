// Fixtures of the GUI tests: display objects that record what reaches them
// and can veto, strategies that stay busy for a number of updates, a message
// listener that records and may take or remove, and a test case that owns a
// display manager with the pads reset.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Pads.h"
#include "gui/base/Base.h"
#include "gui/display/Display.h"
#include "support/DebugCapture.h"

namespace guitest {

inline constexpr float kFrame = 1.0f / 64.0f;

// Every tObject destroyed, by ID.
inline std::vector<std::string>& Deleted() {
  static std::vector<std::string> deleted;
  return deleted;
}
inline bool WasDeleted(const std::string& id) {
  for (const std::string& d : Deleted())
    if (d == id) return true;
  return false;
}

class tObject : public cDisplayObject {
 public:
  explicit tObject(const char* id, const cRect& rect = cRect(-1.0f, -1.0f, 2.0f, 2.0f)) : cDisplayObject(rect, id) {}
  ~tObject() override { Deleted().push_back(mID.Text()); }

  bool VetoStateChange(uint32_t newState) override { return mVeto; }
  UpdateResult Update(float dt) override {
    mStatesSeen.push_back(mDisplayState);
    // True from the hook: this object is gone.
    if (mOnUpdate && mOnUpdate(this)) return kUpdateNone;
    return cDisplayObject::Update(dt);
  }
  void Render(const cDisplayContext& context) override {
    mContexts.push_back(context);
    cDisplayObject::Render(context);
  }
  bool HandleInput(const InputEvent& event) override {
    mInputs.push_back(event);
    return mTakeInput || cDisplayObject::HandleInput(event);
  }
  bool HandleMessage(const cDisplayMessage& message) override {
    mMessages.push_back(message.mMessageID);
    return mTakeMessages;
  }

  bool mVeto = false;
  bool mTakeInput = false;
  bool mTakeMessages = false;
  std::function<bool(tObject*)> mOnUpdate;
  std::vector<uint32_t> mStatesSeen;
  std::vector<cDisplayContext> mContexts;
  std::vector<InputEvent> mInputs;
  std::vector<uint32_t> mMessages;
};

// Busy for the next mFrames updates.
class tBusy : public cDisplayStrategy {
 public:
  explicit tBusy(int frames = 0) : mFrames(frames) {}
  UpdateResult Update(float dt) override {
    if (mFrames <= 0) return kUpdateNone;
    --mFrames;
    return kUpdateBusy;
  }
  void OnShow() override { ++mShows; }
  void OnHide() override { ++mHides; }
  int mFrames;
  int mShows = 0;
  int mHides = 0;
};

class tListener : public cMessageListener {
 public:
  explicit tListener(std::vector<std::string>* log, const char* name, bool take = false)
      : mpLog(log), mName(name), mTake(take) {}
  bool HandleMessage(const cDisplayMessage& message) override {
    mpLog->push_back(mName + ":" + std::to_string(message.mMessageID) + ":" + message.mpSenderID);
    const bool take = mTake;  // the hook may delete this listener
    if (mOnMessage) mOnMessage(this);
    return take;
  }
  std::vector<std::string>* mpLog;
  std::string mName;
  bool mTake;
  std::function<void(tListener*)> mOnMessage;
};

// A test with a display manager of four players, no pad reader and empty
// ports.
class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Deleted().clear();
    Platform::ResetPads();
    SetPadReader(nullptr);
    mManager = new DisplayManager(4, 0);
  }
  void TearDown() override {
    delete mManager;
    SetPadReader(nullptr);
    Platform::ResetPads();
  }
  cTopLevelPage* Top() const { return mManager->GetTopLevelPage(); }
  // A page on the top-level page, on at once.
  tObject* AddPage(const char* id, uint32_t flags = cDisplayObjectList::kAddImmediately) {
    tObject* page = new tObject(id);
    EXPECT_TRUE(mManager->AddObject(page, flags));
    return page;
  }
  static InputEvent Triggered(uint32_t action, uint8_t player = 0) {
    InputEvent event;
    event.mAction = action;
    event.mPlayer = player;
    event.mPressed = event.mTriggered = 1;
    return event;
  }

  DisplayManager* mManager = nullptr;
};

inline void ExpectRect(const cRect& actual, const cRect& expected) {
  EXPECT_FLOAT_EQ(actual.x, expected.x);
  EXPECT_FLOAT_EQ(actual.y, expected.y);
  EXPECT_FLOAT_EQ(actual.w, expected.w);
  EXPECT_FLOAT_EQ(actual.h, expected.h);
}

}  // namespace guitest
