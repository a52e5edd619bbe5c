// The boot states on a fake clock: the legal screen's 5 s whatever is
// pressed, the splash movies' order, the safety screen left by A, the
// sound logo, press start and its attract movie, the language page's choice
// carried into the legal screen, and the 50/60 Hz page's modes and count.
#include <string>
#include <vector>

#include "frontend/FrontEndStateSupport.h"
#include "frontend/boot/Boot.h"
#include "game/controls/Controls.h"

namespace {

std::vector<std::string> sMovies;
void RecordMovie(const char* name) { sMovies.push_back(name); }

class BootTest : public festate::StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    InstallBootStates();
    sMovies.clear();
    SetFrontEndMoviePlayer(&RecordMovie);
  }
  void TearDown() override {
    StateTest::TearDown();
    for (int32_t i = 0; i <= 8; ++i) {
      SetFrontEndPageMaker(i, nullptr);
      SetFrontEndStateStep(i, nullptr);
    }
    SetFrontEndMoviePlayer(nullptr);
  }
  // One front-end frame of the parts the boot uses: the display, then the
  // machine, then the movie the frame played.
  void Frame(float dt) {
    mManager->Update(dt);
    mMachine->Update(dt);
    if (PendingMovieName[0] != '\0') {
      PlayFrontEndMovie(PendingMovieName);
      MoviePlayedFlag = 1;
      PendingMovieName[0] = '\0';
    }
  }
  static InputEvent Press(uint32_t action, uint8_t pad = 0) {
    InputEvent event;
    event.mAction = action;
    event.mPlayer = pad;
    event.mPressed = 1;
    event.mTriggered = 1;
    return event;
  }
  template <typename T>
  T* Page() {
    return Current() != nullptr ? dynamic_cast<T*>(Current()->mpPage) : nullptr;
  }
  int32_t Index() { return Current() != nullptr ? Current()->GetIndex() : -1; }
};

TEST_F(BootTest, NoPressShortensTheLegalScreen) {
  Install(5);
  cFrontEndPage* page = Page<cFrontEndPage>();
  ASSERT_NE(page, nullptr);
  for (int step = 0; step < 10; ++step) {
    for (uint32_t action : {kActionSelect, kActionCancel, kActionStart, kActionSquareBlue}) {
      page->HandleInput(Press(action));
      EXPECT_FALSE(Current()->HandleMessage(Message(action, "ID_ZORVEXLEGAL_PAGE")));
    }
    Frame(0.5f);
    // 5.0 s is not yet above the limit.
    ASSERT_EQ(Index(), 5) << "after " << (step + 1) * 0.5f << " s";
  }
  Frame(0.01f);
  EXPECT_EQ(Index(), 4);
}

TEST_F(BootTest, TheSplashMoviesPlayInOrderThenTheSafetyScreen) {
  Install(4);
  Frame(1.0f / 60.0f);
  EXPECT_EQ(sMovies, (std::vector<std::string>{"Movies\\qv3", "Movies\\qv1", "Movies\\qv2"}));
  EXPECT_EQ(Index(), 6);
}

TEST_F(BootTest, TimedScreensAndTheirShortCuts) {
  struct Case {
    int32_t mState;
    bool mAccept;
    float mSeconds;
    int32_t mNext;
  };
  // Safety and sound logo: an accept from the page leaves at once.
  const Case cases[] = {{6, false, 5.1f, 8}, {6, true, 1.0f, 8}, {7, false, 5.1f, 6}, {7, true, 0.5f, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE("state " + std::to_string(c.mState));
    Install(c.mState);
    Frame(c.mSeconds);
    if (c.mAccept) {
      EXPECT_EQ(Index(), c.mState);
      ASSERT_NE(Page<cFrontEndPage>(), nullptr);
      Page<cFrontEndPage>()->OnAccept(Press(kActionSelect));
      Frame(0.0f);
    }
    EXPECT_EQ(Index(), c.mNext);
    mMachine->ChangeState(nullptr);
    mMachine->Update(0.0f);
    mManager->DeleteAllObjects();
  }
}

TEST_F(BootTest, PressStartTurnsTheDoorsOnAndAsksForTheMainMenu) {
  Install(8);
  EXPECT_EQ(PortWatchEnabled, 1u);
  cPressStartPage* page = Page<cPressStartPage>();
  ASSERT_NE(page, nullptr);
  Frame(0.1f);
  // Other buttons do nothing.
  EXPECT_TRUE(page->HandleInput(Press(kActionCancel)));
  EXPECT_EQ(GetFrontEndDoors().mDoorsEnabled, 0u);
  EXPECT_TRUE(page->HandleInput(Press(kActionStart, 2)));
  EXPECT_EQ(GetFrontEndDoors().mDoorsEnabled, 1u);
  EXPECT_EQ(GetFrontEndQueue().mQueuedStateIndex, 10);
  EXPECT_EQ(ControllerPortManager::Get().GetActiveMask(), 1u << 2);
  // Behind the doors: built once they have shut.
  for (int frame = 0; frame < 120 && Index() == 8; ++frame) Frame(1.0f / 60.0f);
  EXPECT_EQ(Index(), 10);
}

TEST_F(BootTest, TheAttractMovieEvery30SecondsWhateverIsPressed) {
  Install(8);
  cPressStartPage* page = Page<cPressStartPage>();
  ASSERT_NE(page, nullptr);
  // Presses other than A or Start do not hold the idle timer back.
  for (int second = 0; second < 30; ++second) {
    page->HandleInput(Press(kActionUp));
    Frame(1.0f);
  }
  EXPECT_TRUE(sMovies.empty());
  Frame(0.5f);
  ASSERT_EQ(sMovies, std::vector<std::string>{"Movies/att"});
  // The press that ends the movie does not start the game.
  EXPECT_TRUE(page->HandleInput(Press(kActionSelect)));
  Frame(0.1f);
  EXPECT_TRUE(page->HandleInput(Press(kActionSelect)));
  EXPECT_EQ(GetFrontEndDoors().mDoorsEnabled, 0u);
  EXPECT_EQ(Index(), 8);
  // The next press does.
  EXPECT_TRUE(page->HandleInput(Press(kActionSelect)));
  EXPECT_EQ(GetFrontEndDoors().mDoorsEnabled, 1u);
  // And 30 s later, presses or not, the movie again.
  sMovies.clear();
  GetFrontEndDoors().mDoorsEnabled = 0;
  for (int second = 0; second < 33; ++second) Frame(1.0f);
  EXPECT_EQ(sMovies.size(), 1u);
}

TEST_F(BootTest, AChosenLanguageGivesTheLegalScreensSuffix) {
  // The flag list's order: the page maps each flag to its language.
  const int32_t expected[] = {0, 4, 3, 2, 5};
  for (int32_t flag = 0; flag < 5; ++flag) EXPECT_EQ(cLanguageSelectPage::LanguageOfFlag(flag), expected[flag]);
  EXPECT_EQ(cLanguageSelectPage::LanguageOfFlag(5), -1);

  Install(0);
  cLanguageSelectPage* page = Page<cLanguageSelectPage>();
  ASSERT_NE(page, nullptr);
  // Not ready before its first update: the press is not taken.
  EXPECT_FALSE(page->HandleInput(Press(kActionRight)));
  Frame(0.1f);
  // Right is the next flag, Left the one before; both wrap.
  const struct {
    uint32_t mAction;
    int32_t mFlag;
  } steps[] = {{kActionRight, 1}, {kActionRight, 2}, {kActionLeft, 1}, {kActionLeft, 0},
               {kActionLeft, 4},  {kActionRight, 0}, {kActionLeft, 4}};
  for (const auto& step : steps) {
    EXPECT_TRUE(page->HandleInput(Press(step.mAction)));
    EXPECT_EQ(page->GetChosenFlag(), step.mFlag);
  }
  ASSERT_EQ(page->GetChosenFlag(), 4);
  EXPECT_TRUE(page->HandleInput(Press(kActionSelect)));
  Frame(0.0f);
  EXPECT_EQ(GameLanguage, 5);
  EXPECT_EQ(Index(), 5);
  char name[64] = "gui/zorvex_legal";
  ASSERT_TRUE(AppendLanguageSuffix(name, sizeof name));
  EXPECT_STREQ(name, "gui/zorvex_legal_it");
}

TEST_F(BootTest, TheHzPagesModesAndCountdown) {
  Install(1);
  cTestingHzPage* page = Page<cTestingHzPage>();
  ASSERT_NE(page, nullptr);
  Frame(0.1f);
  EXPECT_EQ(page->GetMode(), cTestingHzPage::kQuestion);
  // X starts the test: "3", "2" and "1" a second each, then the question.
  EXPECT_TRUE(page->HandleInput(Press(kActionSquareBlue)));
  EXPECT_EQ(page->GetMode(), cTestingHzPage::kTest);
  EXPECT_STREQ(page->GetCountText(), "3");
  const char* counts[] = {"3", "2", "1"};
  for (int second = 0; second < 3; ++second) {
    EXPECT_STREQ(page->GetCountText(), counts[second]);
    Frame(0.5f);
    EXPECT_STREQ(page->GetCountText(), counts[second]);
    Frame(0.5f);
  }
  EXPECT_EQ(page->GetMode(), cTestingHzPage::kQuestion);
  EXPECT_EQ(page->GetCount(), 3);
  // In the test A does nothing and B goes back to the question.
  page->HandleInput(Press(kActionSquareBlue));
  page->HandleInput(Press(kActionSelect));
  EXPECT_EQ(page->GetMode(), cTestingHzPage::kTest);
  page->HandleInput(Press(kActionCancel));
  EXPECT_EQ(page->GetMode(), cTestingHzPage::kQuestion);
  // A asks for the confirmation, whose A tells the state: the legal screen.
  page->HandleInput(Press(kActionSelect));
  EXPECT_EQ(page->GetMode(), cTestingHzPage::kConfirmation);
  EXPECT_EQ(Index(), 1);
  page->HandleInput(Press(kActionSelect));
  Frame(0.0f);
  EXPECT_EQ(Index(), 5);
}

TEST_F(BootTest, TheHzQuestionsBackGoesToTheLegalScreen) {
  Install(1);
  Frame(0.1f);
  Page<cTestingHzPage>()->HandleInput(Press(kActionCancel));
  Frame(0.0f);
  EXPECT_EQ(Index(), 5);
}

}  // namespace
