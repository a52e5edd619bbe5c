// The door transition as the states step it: the closing over 0.5 s and
// held 0.25 s, the end cue past a progress of 0.85, the readers locked
// while closing and unlocked once open, the cues in order (a fake cue
// player and sound step), the opening capped at one refresh, a request
// during the opening, and the loader behind the shut doors.
#include <string>
#include <vector>

#include "frontend/loading/Loading.h"
#include "frontend/spine/FrontEndTest.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"

namespace {

std::vector<std::string> sCues;
std::vector<float> sSoundSteps;

void RecordCue(const char* name) { sCues.push_back(name); }
void RecordSound(float dt) { sSoundSteps.push_back(dt); }

class FrontEndDoorsTest : public fetest::FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    sCues.clear();
    sSoundSteps.clear();
    SetFrontEndCuePlayer(&RecordCue);
    SetDoorSoundUpdate(&RecordSound);
  }
  void TearDown() override {
    SetDoorSoundUpdate(nullptr);
    SetFrontEndCuePlayer(nullptr);
    LoadingScreen::Destroy();
    FrontEndTest::TearDown();
  }
  // The main menu installed with its doors on, a request queued.
  cFrontEndState* Closing() {
    cFrontEndState* state = Install(10);
    GetFrontEndDoors().mDoorsEnabled = 1;
    state->RequestStateChange(state->mPageID, 29, nullptr);
    return state;
  }
  static float Y(const cDisplayObject* door) {
    cRect rect;
    door->GetRect(&rect);
    return rect.y;
  }
  static bool Shut(const cDisplayObject* door) {
    cRect rect;
    door->GetRect(&rect);
    return rect.x == -1.0f && rect.y == -1.0f && rect.w == 2.0f && rect.h == 2.0f;
  }
};

// Steps of 1/16 s move the progress by exactly 1/8.
constexpr float kStep = 0.0625f;

TEST_F(FrontEndDoorsTest, TheDoorsCloseInHalfASecondHoldAQuarterAndBuildTheNextStateShut) {
  cFrontEndState* state = Closing();
  TransitionDoorWords& words = GetTransitionDoors();
  ASSERT_NE(words.mpLeftDoor, nullptr);
  ASSERT_NE(words.mpRightDoor, nullptr);
  EXPECT_EQ(Y(words.mpLeftDoor), 1.0f);
  EXPECT_EQ(Y(words.mpRightDoor), -3.0f);
  float left = Y(words.mpLeftDoor), right = Y(words.mpRightDoor);
  int endCueStep = -1;
  for (int step = 1; step <= 12; ++step) {
    SCOPED_TRACE(step);
    mMachine->Update(kStep);
    ASSERT_EQ(Current(), state);
    EXPECT_EQ(GetFrontEndDoors().mDoorState, FrontEndDoorWords::kClosing);
    EXPECT_TRUE(IsFrontEndInputLocked());
    EXPECT_EQ(words.mDoorsOpen, 0u);
    if (endCueStep < 0 && sCues.size() == 2) endCueStep = step;
    if (step <= 8) {
      // Moving in from above and below.
      EXPECT_LT(Y(words.mpLeftDoor), left);
      EXPECT_GT(Y(words.mpRightDoor), right);
    } else {
      // Past a progress of 1 (0.5 s): held shut.
      EXPECT_TRUE(Shut(words.mpLeftDoor));
      EXPECT_TRUE(Shut(words.mpRightDoor));
    }
    left = Y(words.mpLeftDoor);
    right = Y(words.mpRightDoor);
  }
  // The end cue at 0.875, the first progress above 0.85 (0.4375 s).
  EXPECT_EQ(endCueStep, 7);
  ASSERT_EQ(sCues, (std::vector<std::string>{"ui_assaultlevel", "UI_assaultlevelend"}));
  // The thirteenth step passes 1.5 (0.8125 s): the options state is built.
  mMachine->Update(kStep);
  ASSERT_NE(Current(), state);
  EXPECT_EQ(Current()->GetIndex(), 29);
  EXPECT_EQ(GetFrontEndDoors().mDoorState, FrontEndDoorWords::kIdle);
  EXPECT_EQ(words.mDoorProgress, 0.0f);
  EXPECT_TRUE(Shut(words.mpLeftDoor));
  // The loader was shown and taken off; the loading thread is stopped.
  ASSERT_NE(LoadingScreen::Existing(), nullptr);
  EXPECT_FALSE(LoadingScreen::Existing()->IsRunning());
  cDisplayObject* loader = mManager->FindObject(kLoaderID);
  if (loader != nullptr) {
    EXPECT_FALSE(loader->IsVisible());
  }
  // Every door step and every update stepped the sound.
  EXPECT_GE(sSoundSteps.size(), 26u);

  // The new state enables its doors at its first update; the page's next
  // render starts the opening. The readers stay locked until it ends, then
  // the doors are parked off the screen.
  mManager->Render();
  EXPECT_EQ(GetFrontEndDoors().mDoorState, FrontEndDoorWords::kIdle);
  mMachine->Update(0.0f);
  mManager->Render();
  EXPECT_EQ(GetFrontEndDoors().mDoorState, FrontEndDoorWords::kOpening);
  int steps = 0;
  while (GetFrontEndDoors().mDoorState == FrontEndDoorWords::kOpening && steps < 100) {
    EXPECT_TRUE(IsFrontEndInputLocked());
    mMachine->Update(kStep);
    ++steps;
  }
  EXPECT_EQ(GetFrontEndDoors().mDoorState, FrontEndDoorWords::kJustOpened);
  EXPECT_FALSE(IsFrontEndInputLocked());
  EXPECT_EQ(words.mDoorsOpen, 1u);
  EXPECT_EQ(Y(words.mpLeftDoor), 1.0f);
  EXPECT_EQ(Y(words.mpRightDoor), -3.0f);
  ASSERT_EQ(sCues,
            (std::vector<std::string>{"ui_assaultlevel", "UI_assaultlevelend", "ui_assaultnav", "ui_assaultnavend"}));
  mMachine->Update(kStep);
  EXPECT_EQ(GetFrontEndDoors().mDoorState, FrontEndDoorWords::kIdle);
}

TEST_F(FrontEndDoorsTest, ALongFrameSpeedsTheClosingButNotTheOpening) {
  Closing();
  mMachine->Update(0.25f);
  EXPECT_EQ(GetTransitionDoors().mDoorProgress, 0.5f);
  for (int i = 0; i < 4 && GetFrontEndDoors().mDoorState == FrontEndDoorWords::kClosing; ++i) mMachine->Update(0.25f);
  mMachine->Update(0.0f);
  mManager->Render();
  ASSERT_EQ(GetFrontEndDoors().mDoorState, FrontEndDoorWords::kOpening);
  // A second-long frame moves the opening by one refresh (1/60 s) only.
  mMachine->Update(1.0f);
  EXPECT_FLOAT_EQ(GetTransitionDoors().mDoorProgress, 2.0f / 60.0f);
}

TEST_F(FrontEndDoorsTest, ARequestDuringTheOpeningClosesAgainFromWhereTheDoorsAre) {
  Closing();
  for (int i = 0; i < 20 && GetFrontEndDoors().mDoorState == FrontEndDoorWords::kClosing; ++i) mMachine->Update(0.25f);
  mMachine->Update(0.0f);
  mManager->Render();
  mMachine->Update(1.0f / 60.0f);
  mMachine->Update(1.0f / 60.0f);
  TransitionDoorWords& words = GetTransitionDoors();
  const float progress = words.mDoorProgress;
  const float left = Y(words.mpLeftDoor);
  ASSERT_GT(progress, 0.0f);
  ASSERT_GT(left, -1.0f);
  Current()->RequestStateChange(Current()->mPageID, 10, nullptr);
  EXPECT_EQ(GetFrontEndDoors().mDoorState, FrontEndDoorWords::kClosing);
  EXPECT_EQ(words.mDoorProgress, progress);
  EXPECT_EQ(Y(words.mpLeftDoor), left);
  mMachine->Update(kStep);
  EXPECT_EQ(words.mDoorProgress, progress + 0.125f);
  EXPECT_LT(Y(words.mpLeftDoor), left);
}

TEST_F(FrontEndDoorsTest, TheEndCueRequestPlaysTheEndCueOfAClosingWithoutIt) {
  cFrontEndState* state = Closing();
  state->mbPlayCloseEndCue = 0;
  state->mbPlayCloseCue = 0;
  GetTransitionDoors().mEndCueRequest = 1;
  for (int i = 0; i < 7; ++i) mMachine->Update(kStep);
  EXPECT_EQ(sCues, std::vector<std::string>{"UI_assaultlevelend"});
  EXPECT_EQ(GetTransitionDoors().mEndCueRequest, 0u);
}

TEST_F(FrontEndDoorsTest, TheLoaderTakesOnlyTheEndOfLoadingMessage) {
  cTransitionDoors loader;
  EXPECT_STREQ(loader.GetID(), "IDLOADER");
  EXPECT_TRUE(loader.HandleMessage(cDisplayMessage("shizzle", 16, 0, 0xD00D, 0, 0.0f, "")));
  EXPECT_FALSE(loader.HandleMessage(cDisplayMessage("shizzle", 16, 0, 0xD00E, 0, 0.0f, "")));
  EXPECT_FALSE(loader.HandleMessage(cDisplayMessage("shizzle", 15, 0, 0xD00D, 0, 0.0f, "")));
  // One turn a second, a frame at most 0.1 s.
  loader.Update(0.25f);
  EXPECT_FLOAT_EQ(loader.mClock, 0.1f);
  ASSERT_NE(loader.mpIcon, nullptr);
  ASSERT_NE(loader.mpIcon->mpSprite, nullptr);
  EXPECT_FLOAT_EQ(loader.mpIcon->mpSprite->mRotation, 0.1f * 6.2831855f);
}

}  // namespace
