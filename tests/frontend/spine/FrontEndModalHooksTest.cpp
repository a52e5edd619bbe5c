// The modal boxes' services installed by the front end: the language that
// sizes German text, the replay reset as a box closes, and the unlock notice
// queue; none of them says it is missing once installed.
#include "frontend/spine/FrontEndModalHooks.h"

#include <gtest/gtest.h>

#include "Kiln/cGenString.h"
#include "frontend/spine/FrontEndWords.h"
#include "game/replay/Replay.h"
#include "gui/boxes/Boxes.h"

namespace {

TEST(FrontEndModalHooksTest, TheBoxesReachTheLanguageTheReplayAndTheNotices) {
  SetModalHooks(nullptr);
  InstallFrontEndModalHooks();
  const ModalHooks& hooks = GetModalHooks();
  EXPECT_NE(hooks.popNoticeText, nullptr);
  EXPECT_NE(hooks.resetReplay, nullptr);
  EXPECT_NE(hooks.gameLanguage, nullptr);

  const int32_t saved = GameLanguage;
  for (int32_t language : {0, 2, kLanguageGerman, 4}) {
    GameLanguage = language;
    EXPECT_EQ(ModalGameLanguage(), language);
  }
  GameLanguage = saved;

  // No notice waits: the box has none to show next.
  cGenString notice;
  EXPECT_FALSE(ModalPopNoticeText(&notice));

  ASSERT_TRUE(ReplayRecorder::Initialise());
  ReplayRecorder::Enable();
  ReplayRecorder::Start(kReplayModeRecording);
  ASSERT_EQ(ReplayRecorder::GetMode(), kReplayModeRecording);
  ModalResetReplay();
  EXPECT_EQ(ReplayRecorder::GetMode(), kReplayModeLive) << "a closed box resets the replay";
  ReplayRecorder::Uninitialise();
  SetModalHooks(nullptr);
}

}  // namespace
