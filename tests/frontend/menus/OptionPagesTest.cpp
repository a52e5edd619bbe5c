// The option pages: the options menu's wrap, its dialogs opened in place
// and its requests; the sound options' levels, bounds and restore; the
// controller options' rumble, questions and restore; the centre screen's
// save request.
#include <cmath>

#include "core/shell/Shell.h"
#include "frontend/menus/MenuPagesSupport.h"

namespace {

using menutest::Answers;

// Drives each option page through its own input handler and checks the page's fields, the shared
// settings it writes and the state reached next. A test opens a page by state number, sends it
// presses, then runs frames when a fade or a state change has to play out. The pages read their
// settings when opened and write changes to the profile store, sound system or camera global, so a
// test sets the starting values before opening the page. The On and Off strings are loaded here
// because the value texts are compared as words.
class OptionPagesTest : public menutest::MenuPageTest {
 protected:
  void SetUp() override {
    MenuPageTest::SetUp();
    const std::string strings = "OPTION_ON On\nOPTION_OFF Off\n";
    ASSERT_TRUE(GetStringTable()->LoadFromMemory(strings.data(), uint32_t(strings.size()), 0));
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the strings go before the base fixture does.
    GetStringTable()->Unload();
    MenuPageTest::TearDown();
  }
};

TEST_F(OptionPagesTest, TheOptionsListWrapsAndOffersTheCentreScreenLast) {
  cOptionSelectPage* page = Open<cOptionSelectPage>(29);
  // Open only records a failed cast and still returns null, so a test has to stop here itself
  // before it uses the pointer.
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->HandleInput(Press(kActionUp)));
  EXPECT_EQ(page->mSelected, 6);
  // Rows and table entries differ: there are seven rows, 0 to 6, and the last one maps to entry 7,
  // passing over entry 6, which has no label.
  EXPECT_EQ(cOptionSelectPage::LookupOf(page->mSelected), 7);
  EXPECT_STREQ(cOptionSelectPage::GetItemRequest(7), "ID_CENTRE_SCREEN_STATE");
  EXPECT_EQ(cOptionSelectPage::GetItemLabel(6), nullptr);
  EXPECT_TRUE(page->HandleInput(Press(kActionDown)));
  EXPECT_EQ(page->mSelected, 0);
}

TEST_F(OptionPagesTest, EachOptionItemLeadsToItsState) {
  struct Case {
    int32_t mItem;
    int32_t mNext;
  };
  // Row and expected state. Rows 4 and 5 are left out because they open dialogs and stay on the
  // page.
  const Case cases[] = {{0, 14}, {2, 30}, {3, 31}, {6, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mItem);
    cOptionSelectPage* page = Open<cOptionSelectPage>(29);
    ASSERT_NE(page, nullptr);
    // Counts on a newly opened page starting at row 0, so that many Downs land on the item.
    for (int step = 0; step < c.mItem; ++step) page->HandleInput(Press(kActionDown));
    EXPECT_TRUE(page->HandleInput(Press(kActionSelect)));
    EXPECT_EQ(NextState(), c.mNext);
  }
  cOptionSelectPage* page = Open<cOptionSelectPage>(29);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->HandleInput(Press(kActionCancel)));
  EXPECT_EQ(NextState(), 10);
}

TEST_F(OptionPagesTest, SaveAndLoadOpenTheirDialogsInPlace) {
  cOptionSelectPage* page = Open<cOptionSelectPage>(29);
  ASSERT_NE(page, nullptr);
  // Switched off beforehand to show that choosing save turns saving back on.
  mProfiles->SetSavingEnabled(false);
  for (int step = 0; step < 4; ++step) page->HandleInput(Press(kActionDown));
  EXPECT_TRUE(page->HandleInput(Press(kActionSelect)));
  EXPECT_TRUE(mProfiles->IsSavingEnabled());
  page->HandleInput(Press(kActionDown));
  EXPECT_TRUE(page->HandleInput(Press(kActionSelect)));
  EXPECT_EQ(mDialogs.mOpened, (std::vector<std::string>{"SAVE_TITLE 1", "LOAD_TITLE 0"}));
  // A full second of frames, enough for a wrongly requested state change to show.
  for (int frame = 0; frame < 60; ++frame) Frame(1.0f / 60.0f);
  EXPECT_EQ(Current()->GetIndex(), 29);
}

// A level is a ninth of the full volume, which a float cannot hold exactly for most levels. If the
// way back merely cut off the fraction, a product just under a whole number would lose a level.
TEST_F(OptionPagesTest, VolumeLevelsReadBackAsWritten) {
  for (int32_t level = 0; level <= 9; ++level) {
    SCOPED_TRACE(level);
    EXPECT_EQ(cGameOptionSelectPage::LevelOfVolume(cGameOptionSelectPage::VolumeOfLevel(level)), level);
  }
  // 0.5 times 9 is 4.5, which goes down to 4 and not up to 5.
  EXPECT_EQ(cGameOptionSelectPage::LevelOfVolume(0.5f), 4);
  // NaN fails every ordered comparison, so a plain range clamp could let it through; it has to
  // come out as silence.
  EXPECT_EQ(cGameOptionSelectPage::LevelOfVolume(std::nanf("")), 0);
  EXPECT_EQ(cGameOptionSelectPage::LevelOfVolume(2.0f), 9);

  // Visits that only go back keep the volumes, however many there are.
  GameSoundSystem* sound = GetGameSoundSystem();
  ASSERT_NE(sound, nullptr);
  sound->SetMusicVolume(cGameOptionSelectPage::VolumeOfLevel(7));
  // Going back writes the level as a volume again, so each later visit reads what the one before
  // wrote. A loss of one level a visit would show 6 on the second.
  for (int visit = 0; visit < 3; ++visit) {
    cGameOptionSelectPage* page = Open<cGameOptionSelectPage>(31);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->mLevels[1], 7);
    EXPECT_TRUE(page->HandleInput(Press(kActionCancel)));
  }
}

TEST_F(OptionPagesTest, AHalfVolumeShowsFourAndBackSetsFourNinths) {
  GameSoundSystem* sound = GetGameSoundSystem();
  ASSERT_NE(sound, nullptr);
  sound->SetEffectsVolume(0.5f);
  cGameOptionSelectPage* page = Open<cGameOptionSelectPage>(31);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->mLevels[0], 4);
  EXPECT_EQ(page->CountLitLights(), 4);
  EXPECT_TRUE(page->HandleInput(Press(kActionRight)));
  EXPECT_NEAR(sound->GetEffectsVolume(), 5.0f / 9.0f, 1e-6f);
  EXPECT_EQ(page->CountLitLights(), 5);
  EXPECT_TRUE(page->HandleInput(Press(kActionCancel)));
  // Back restores the level found on opening, not the exact volume: 0.5 was read as level 4, so
  // 4/9 is written.
  EXPECT_NEAR(sound->GetEffectsVolume(), 4.0f / 9.0f, 1e-6f);
  EXPECT_EQ(NextState(), 29);
}

TEST_F(OptionPagesTest, VolumesStopAtTheirBoundsAndTheRowsWrap) {
  GameSoundSystem* sound = GetGameSoundSystem();
  ASSERT_NE(sound, nullptr);
  sound->SetEffectsVolume(0.0f);
  sound->SetSpeechVolume(1.0f);
  cGameOptionSelectPage* page = Open<cGameOptionSelectPage>(31);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->HandleInput(Press(kActionLeft)));
  EXPECT_EQ(page->mLevels[0], 0);
  EXPECT_EQ(page->CountLitLights(), 0);
  EXPECT_TRUE(page->HandleInput(Press(kActionUp)));
  EXPECT_EQ(page->mSelected, 2);
  // The lights follow the selected row: none for the silent effects in row 0, all nine for the
  // full speech volume in row 2.
  EXPECT_EQ(page->CountLitLights(), 9);
  EXPECT_TRUE(page->HandleInput(Press(kActionRight)));
  EXPECT_EQ(page->mLevels[2], 9);
  EXPECT_TRUE(page->HandleInput(Press(kActionDown)));
  EXPECT_EQ(page->mSelected, 0);
  // Accept keeps the levels and runs the automatic save.
  EXPECT_TRUE(page->HandleInput(Press(kActionSelect)));
  EXPECT_EQ(mDialogs.mOpened, std::vector<std::string>{"SAVE_TITLE 1"});
  EXPECT_EQ(NextState(), 29);
}

TEST_F(OptionPagesTest, VibrationOnRumblesThePadForAFadingSecond) {
  mProfiles->SetVibrationEnabled(false);
  cControllerSelectPage* page = Open<cControllerSelectPage>(30);
  ASSERT_NE(page, nullptr);
  ControllerPortManager& ports = ControllerPortManager::Get();
  EXPECT_STREQ(page->GetValueText(), "Off");
  EXPECT_TRUE(page->HandleInput(Press(kActionRight)));
  EXPECT_TRUE(mProfiles->IsVibrationEnabled());
  EXPECT_STREQ(page->GetValueText(), "On");
  Frame(0.25f);
  // The strength equals what is left of the one second: 0.75 after 0.25 s, then 0.25 after another
  // 0.5 s.
  EXPECT_NEAR(ports.GetVibrationStrength(0), 0.75f, 1e-5f);
  // The port watch's update drives the motors from the strength.
  ports.Update(0.0f);
  GetPadManager()->Poll(nullptr);
  uint16_t left = 0, right = 0;
  ASSERT_TRUE(Platform::GetPadMotors(0, &left, &right));
  // Summed, so the test does not depend on which motor turns.
  EXPECT_GT(int(left) + int(right), 0);
  Frame(0.5f);
  EXPECT_NEAR(ports.GetVibrationStrength(0), 0.25f, 1e-5f);
  // Overshoots the end by a quarter second; the strength must stop at exactly zero and not go
  // negative.
  Frame(0.5f);
  EXPECT_EQ(ports.GetVibrationStrength(0), 0.0f);
  // Right again: already on, no new rumble.
  EXPECT_TRUE(page->HandleInput(Press(kActionRight)));
  EXPECT_LE(page->mRumbleTime, 0.0f);
  EXPECT_EQ(ports.GetVibrationStrength(0), 0.0f);
}

TEST_F(OptionPagesTest, BackRestoresVibrationButKeepsTheCameraSetting) {
  mProfiles->SetVibrationEnabled(true);
  // A global that outlives the page and the fixture, so it is set here and put back at the end.
  InvertFreeCamera = 0;
  cControllerSelectPage* page = Open<cControllerSelectPage>(30);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->HandleInput(Press(kActionLeft)));
  EXPECT_FALSE(mProfiles->IsVibrationEnabled());
  EXPECT_TRUE(page->HandleInput(Press(kActionDown)));
  EXPECT_TRUE(page->HandleInput(Press(kActionRight)));
  EXPECT_EQ(InvertFreeCamera, 1u);
  EXPECT_STREQ(page->GetValueText(), "On");
  EXPECT_TRUE(page->HandleInput(Press(kActionCancel)));
  EXPECT_TRUE(mProfiles->IsVibrationEnabled());
  EXPECT_EQ(InvertFreeCamera, 1u);
  EXPECT_TRUE(GetCameraHost().IsFreeCameraInverted());  // what the free camera reads
  EXPECT_EQ(NextState(), 29);
  InvertFreeCamera = 0;
}

TEST_F(OptionPagesTest, AutomaticSavingAsksFirst) {
  mProfiles->SetAutoSave(false);
  cControllerSelectPage* page = Open<cControllerSelectPage>(30);
  ASSERT_NE(page, nullptr);
  page->HandleInput(Press(kActionUp));
  // Up from the first of three rows wraps to the last, the automatic save switch.
  ASSERT_EQ(page->mSelected, 2);
  // Left towards the value it has: no question.
  EXPECT_TRUE(page->HandleInput(Press(kActionLeft)));
  EXPECT_TRUE(Answers::Get().mAsked.empty());
  Answers::Get().mYes = false;
  EXPECT_TRUE(page->HandleInput(Press(kActionRight)));
  EXPECT_EQ(Answers::Get().mAsked, std::vector<std::string>{"LOADSAVE_TITLE LOADSAVE_ENABLE_WARNING"});
  // A refusal leaves the switch as it was.
  EXPECT_FALSE(mProfiles->IsAutoSaveOn());
  EXPECT_STREQ(page->GetValueText(), "Off");
  Answers::Get().mYes = true;
  EXPECT_TRUE(page->HandleInput(Press(kActionRight)));
  EXPECT_TRUE(mProfiles->IsAutoSaveOn());
  EXPECT_STREQ(page->GetValueText(), "On");
  // Only the accepted question opens a dialog; the refused one added no entry.
  EXPECT_EQ(mDialogs.mOpened, std::vector<std::string>{"SAVE_TITLE 0"});
  // Back writes back what the page found.
  EXPECT_TRUE(page->HandleInput(Press(kActionCancel)));
  EXPECT_FALSE(mProfiles->IsAutoSaveOn());
}

TEST_F(OptionPagesTest, TheCentreScreenSavesByTheAutomaticSwitch) {
  for (bool autoSave : {true, false}) {
    SCOPED_TRACE(autoSave);
    // Both passes share one recorder, so the first pass's dialog must not count in the second.
    mDialogs.mOpened.clear();
    mProfiles->SetAutoSave(autoSave);
    cCentreScreenPage* page = Open<cCentreScreenPage>(16);
    ASSERT_NE(page, nullptr);
    // These presses are taken by the page but must not save; only Select does.
    for (uint32_t action : {kActionUp, kActionLeft, kActionCircleRed, kActionStart}) {
      EXPECT_TRUE(page->HandleInput(Press(action)));
    }
    EXPECT_TRUE(mDialogs.mOpened.empty());
    EXPECT_TRUE(page->HandleInput(Press(kActionSelect)));
    // The request number depends on the switch: 0 with automatic saving on, 1 with it off.
    EXPECT_EQ(mDialogs.mOpened, std::vector<std::string>{autoSave ? "SAVE_TITLE 0" : "SAVE_TITLE 1"});
    EXPECT_EQ(NextState(), 29);
  }
}

}  // namespace
