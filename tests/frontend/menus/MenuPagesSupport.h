// The fixture of the pages below the main menu: the state fixture with the
// menus' page makers, the pad manager with one pad in port 0 (the active
// port), a profile store, a sound system, recorded save and load dialogs
// and scripted answers to the pages' questions.
#pragma once

#include <string>
#include <vector>

#include "Platform/Pads.h"
#include "audio/GameSoundSystem.h"
#include "frontend/FrontEndStateSupport.h"
#include "frontend/menus/Menus.h"
#include "game/controls/Controls.h"
#include "game/profiles/Profiles.h"

namespace menutest {

// Records each dialog the profile store opens; answers nothing.
class RecordingDialogBox : public ProfilesDialogBox {
 public:
  bool RunModal(const char* title, Callback, void* context) override {
    const auto* words = static_cast<const ProfilesDialogContext*>(context);
    mOpened.push_back(std::string(title != nullptr ? title : "") + " " + std::to_string(words->mRequest));
    return false;
  }
  void SetTitle(const char*) override {}
  void SetMessage(const char*) override {}
  void SetMessageFormatted(const char*, int32_t) override {}
  void ShowYesNo(bool, bool) override {}
  void SetYesNo(bool, bool, const char*, const char*) override {}
  void SetMidPosition() override {}
  void SetLowPosition() override {}
  void SetPulse(float) override {}
  void SetWaitForPress(bool) override {}
  bool WasConfirmPressed() override { return false; }
  bool IsFirstAnswerSelected() override { return true; }

  std::vector<std::string> mOpened;
};

// The answers the next questions get, and what was asked.
struct Answers {
  static Answers& Get() {
    static Answers sAnswers;
    return sAnswers;
  }
  bool mYes = true;
  bool mStartedOnNo = false;  // the last box question's opening answer
  std::vector<std::string> mAsked;
};

inline bool AnswerPopup(const char* title, const char* message) {
  Answers::Get().mAsked.push_back(std::string(title) + " " + message);
  return Answers::Get().mYes;
}
inline bool AnswerBox(const char* title, const char*, const char*, bool startOnNo) {
  Answers::Get().mAsked.push_back(title);
  Answers::Get().mStartedOnNo = startOnNo;
  return Answers::Get().mYes;
}
inline void AnswerNotice(const char* title, const char* message) {
  Answers::Get().mAsked.push_back(std::string(title) + " " + message);
}

class MenuPageTest : public festate::StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    InstallMenuPages();
    ASSERT_TRUE(StartPadManager(PadManager::kStartupDeadZone));
    Platform::SetPadConnected(0, true);
    GetPadManager()->Poll(nullptr);
    ControllerPortManager::Get().Clear();
    ControllerPortManager::Get().Add(0);
    mProfiles = GameDataManager::Create();
    ASSERT_NE(mProfiles, nullptr);
    SetProfilesDialogBox(&mDialogs);
    static const MenuQuestions kQuestions{&AnswerPopup, &AnswerBox, &AnswerNotice};
    SetMenuQuestions(&kQuestions);
    Answers::Get() = Answers{};
  }
  void TearDown() override {
    StateTest::TearDown();
    for (int32_t state : {kFrontEndStateCentreScreen, kFrontEndStateDevMenu, kFrontEndStateProfileSelect,
                          kFrontEndStateProfileName, kFrontEndStateOptionSelect, kFrontEndStateControllerSelect,
                          kFrontEndStateGameOptionSelect, kFrontEndStateMainMenu})
      SetFrontEndPageMaker(state, nullptr);
    SetMenuQuestions(nullptr);
    SetProfilesDialogBox(nullptr);
    GameDataManager::Destroy();
    ControllerPortManager::Get().Clear();
    StopPadManager();
    Platform::ResetPads();
  }
  template <typename Page>
  Page* Open(int32_t index) {
    if (Current() != nullptr) Clear();
    Install(index);
    Page* page = dynamic_cast<Page*>(Current()->mpPage);
    EXPECT_NE(page, nullptr);
    if (page != nullptr) Frame(0.1f);
    return page;
  }
  void Frame(float dt) {
    mManager->Update(dt);
    mMachine->Update(dt);
  }
  // Frames until the state changes behind the doors (at most two seconds).
  int32_t NextState() {
    const cState* before = Current();
    for (int frame = 0; frame < 120 && Current() == before; ++frame) Frame(1.0f / 60.0f);
    return Current() != nullptr ? Current()->GetIndex() : -1;
  }

  GameDataManager* mProfiles = nullptr;
  RecordingDialogBox mDialogs;
};

}  // namespace menutest
