// The Profiles save: its file, the checks a file passes before it reaches
// the manager, the size on the drive, faults during a save, and the dialog.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "audio/GameSoundSystem.h"
#include "game/profiles/ProfilesFixture.h"
#include "game/session/Session.h"
#include "support/DebugCapture.h"
#include "support/SaveFaults.h"

using ProfilesSaveTest = ProfilesTest;

TEST_F(ProfilesSaveTest, ARoundTripGivesTheSameImage) {
  mManager->mProfiles[2].SetName("Rider");
  mManager->mScoreTables[3].InsertTop3(1234);
  MakeSave();
  EXPECT_EQ(std::filesystem::file_size(SaveFile()), 240972u);
  const std::string saved = Image();
  mManager->Reset(GameDataManager::kDataVersion);
  mManager->mCurrentProfile = 3;
  mManager->mAutoSave = 1;
  ASSERT_TRUE(VerifyProfilesSave());
  ASSERT_TRUE(LoadProfilesSave());
  EXPECT_EQ(Image(), saved);
  // The run-time words after the image are untouched by a load.
  EXPECT_EQ(mManager->mCurrentProfile, 3u);
  EXPECT_EQ(mManager->mAutoSave, 1u);
}

// Damaged files: each fails verification and leaves the manager and the file.
TEST_F(ProfilesSaveTest, DamagedFilesAreRefusedWithoutTouchingTheManager) {
  MakeSave();
  const std::string good = Slurp(SaveFile());
  struct Case {
    const char* mName;
    std::function<void(std::string&)> mDamage;
  };
  auto put = [](std::string& bytes, size_t offset, uint32_t word) { std::memcpy(&bytes[offset], &word, 4); };
  const Case cases[] = {
      {"length word 240947", [&](std::string& b) { put(b, 0, 240947); }},
      {"one signature bit", [](std::string& b) { b[240971] ^= 0x01; }},
      {"one image bit", [](std::string& b) { b[1000] ^= 0x10; }},
      {"empty", [](std::string& b) { b.clear(); }},
      {"23 bytes", [](std::string& b) { b.resize(23); }},
      {"one byte short", [](std::string& b) { b.pop_back(); }},
      {"one byte long", [](std::string& b) { b.push_back('x'); }},
  };
  mManager->mProfiles[0].SetName("Kept");
  const std::string before = Image();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    std::string bytes = good;
    c.mDamage(bytes);
    Spit(SaveFile(), bytes);
    EXPECT_FALSE(VerifyProfilesSave());
    EXPECT_FALSE(LoadProfilesSave());
    EXPECT_EQ(Image(), before);
    EXPECT_EQ(Slurp(SaveFile()), bytes);
  }
}

// Signed images with fields outside their tables are damaged too.
TEST_F(ProfilesSaveTest, SignedImagesWithBadFieldsAreDamaged) {
  struct Case {
    const char* mName;
    std::function<void(GameDataManager&)> mBreak;
  };
  const Case cases[] = {
      {"used entities 31", [](GameDataManager& m) { m.mProfiles[1].GetMissionBlock(3, 1)->mUsedEntityCount = 31; }},
      {"transfers 33", [](GameDataManager& m) { m.mProfiles[0].GetMissionBlock(0, 0)->mTransferCount = 33; }},
      {"objectives -1", [](GameDataManager& m) { m.mProfiles[4].GetMissionBlock(6, 0)->mObjectiveCount = -1; }},
      {"entity states 11", [](GameDataManager& m) { m.mProfiles[2].GetMissionBlock(1, 1)->mEntityStateCount = 11; }},
      {"jukebox 33", [](GameDataManager& m) { m.mSettings.mSound.mJukeboxCount = 33; }},
      {"story level 7", [](GameDataManager& m) { m.mProfiles[0].mStoryLevel = 7; }},
      {"story mission 2", [](GameDataManager& m) { m.mProfiles[0].mStoryMission = 2; }},
      {"binding port 4", [](GameDataManager& m) { m.mProfiles[3].mBindings[1].Get(5, 0, 0).mPort = 4; }},
      {"control scheme 2", [](GameDataManager& m) { m.mProfiles[0].mControlScheme = 2; }},
      {"unterminated name", [](GameDataManager& m) { std::memset(m.mProfiles[1].mName, 'a', 32); }},
      {"unlock byte 3", [](GameDataManager& m) { m.mProfiles[0].mUnlocks[100] = 3; }},
      {"music volume NaN", [](GameDataManager& m) { m.mSettings.mMusicVolume = std::nanf(""); }},
      {"effects level infinite", [](GameDataManager& m) { m.mSettings.mSound.mEffects = INFINITY; }},
  };
  DebugCapture capture;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    mManager->Reset(GameDataManager::kDataVersion);
    c.mBreak(*mManager);
    MakeSave();
    mManager->Reset(GameDataManager::kDataVersion);
    const std::string before = Image();
    EXPECT_FALSE(VerifyProfilesSave());
    EXPECT_FALSE(LoadProfilesSave());
    EXPECT_EQ(Image(), before);
    EXPECT_EQ(ChooseProfilesDialogState(1), kDialogDamaged);
  }
}

TEST_F(ProfilesSaveTest, AnotherVersionVerifiesThenResetsAndFails) {
  mManager->mVersion = 50915;
  mManager->mProfiles[0].SetName("Old");
  MakeSave();
  mManager->Reset(GameDataManager::kDataVersion);
  mManager->mProfiles[1].SetName("Now");
  EXPECT_TRUE(VerifyProfilesSave());
  EXPECT_FALSE(LoadProfilesSave());
  EXPECT_EQ(mManager->mVersion, 50916u);
  EXPECT_FALSE(mManager->mProfiles[0].IsInUse());
  EXPECT_FALSE(mManager->mProfiles[1].IsInUse());  // reset, not loaded
}

TEST_F(ProfilesSaveTest, SizeOnTheDrive) {
  int32_t clusters = 0;
  EXPECT_EQ(GetProfilesSaveSize(&clusters), 294912);
  EXPECT_EQ(clusters, 18);
  Platform::SetClusterBytes(0);
  EXPECT_EQ(GetProfilesSaveSize(&clusters), -1);
  EXPECT_EQ(clusters, -1);
  EXPECT_FALSE(HasRoomForProfilesSave());
  Platform::SetClusterBytes(16384);
  Platform::SetDriveFreeSpace('U', 294911);
  EXPECT_FALSE(HasRoomForProfilesSave());
  Platform::SetDriveFreeSpace('U', 294912);
  EXPECT_TRUE(HasRoomForProfilesSave());
}

TEST_F(ProfilesSaveTest, AFailedSaveKeepsTheOldSaveByteForByte) {
  MakeSave();
  const std::string old = Slurp(SaveFile());
  mManager->mProfiles[0].SetName("Changed");
  savefaults::Options options;
  options.drive = 'U';
  savefaults::ExpectSaveNeverLosesTheOldFile(SaveFile(), old, &WriteProfilesSave, options);
  // A signature that cannot start writes nothing.
  const std::string now = Slurp(SaveFile());
  mManager->mProfiles[0].SetName("Again");
  Platform::FailSignatureBegins(1);
  EXPECT_FALSE(WriteProfilesSave());
  EXPECT_EQ(Slurp(SaveFile()), now);
}

TEST_F(ProfilesSaveTest, StartupLoadsAValidSaveAndLeavesADamagedOne) {
  char outcome[320];
  EXPECT_FALSE(LoadProfilesAtStartup(outcome, sizeof(outcome)));
  EXPECT_STREQ(outcome, "no save on U:, the profiles start new");
  mManager->mProfiles[0].SetName("Ada");
  MakeSave();
  mManager->Reset(GameDataManager::kDataVersion);
  EXPECT_TRUE(LoadProfilesAtStartup(outcome, sizeof(outcome)));
  EXPECT_STREQ(outcome, "the save at U:\\Profiles\\Profiles loaded");
  EXPECT_STREQ(mManager->mProfiles[0].mName, "Ada");
  std::string bytes = Slurp(SaveFile());
  bytes[240960] ^= 1;
  Spit(SaveFile(), bytes);
  mManager->Reset(GameDataManager::kDataVersion);
  DebugCapture capture;
  EXPECT_FALSE(LoadProfilesAtStartup(outcome, sizeof(outcome)));
  EXPECT_TRUE(capture.Contains("warning: the save at U:\\Profiles\\Profiles is damaged"));
  EXPECT_EQ(Slurp(SaveFile()), bytes);
  EXPECT_FALSE(mManager->mProfiles[0].IsInUse());
}

// ---- The dialog ----

using ProfilesDialogTest = ProfilesTest;

TEST_F(ProfilesDialogTest, AnAutomaticSaveOverAnExistingSaveOnlyShowsWhatItDoes) {
  MakeSave();
  mManager->mProfiles[0].SetName("Auto");
  mBox.mFrameSeconds = 0.1f;
  EXPECT_TRUE(mManager->OpenSaveDialog(0));
  EXPECT_EQ(mBox.mTitle, "SAVE_TITLE");
  EXPECT_EQ(mBox.Messages(), (std::vector<std::string>{"LOADSAVE_XBX_CHECKING", "LOADSAVE_XBX_SAVING"}));
  // 1.0 s of checking (the opening frame counts), then 3.0 s of saving.
  EXPECT_NEAR(mBox.mShown[1].second - mBox.mShown[0].second, 10, 1);
  EXPECT_NEAR(mBox.mFrames - mBox.mShown[1].second, 31, 1);
  EXPECT_EQ(GetProfilesDialogState(), kDialogClosed);
  mManager->Reset(GameDataManager::kDataVersion);
  ASSERT_TRUE(LoadProfilesSave());
  EXPECT_STREQ(mManager->mProfiles[0].mName, "Auto");
}

TEST_F(ProfilesDialogTest, APlayersSaveAsksFirstWithYesSelected) {
  MakeSave();
  mBox.mPresses = {{true}};
  EXPECT_TRUE(mManager->OpenSaveDialog(1));
  ASSERT_GE(mBox.mShown.size(), 1u);
  EXPECT_EQ(mBox.mShown[0].first, "LOADSAVE_XBX_SAVE");
  EXPECT_EQ(mBox.mShown[0].second, 0);
  EXPECT_EQ(mBox.Messages().back(), "LOADSAVE_XBX_SAVING");
  // No closes without saving.
  ResetProfilesDialog();
  mBox.mShown.clear();
  mBox.mPresses = {{false}};
  mBox.mNext = 0;
  mManager->mProfiles[0].SetName("Unsaved");
  EXPECT_TRUE(mManager->OpenSaveDialog(1));
  EXPECT_EQ(mBox.Messages(), std::vector<std::string>{"LOADSAVE_XBX_SAVE"});
}

TEST_F(ProfilesDialogTest, SavingOffOpensNothingUnlessForced) {
  mManager->SetSavingEnabled(false);
  EXPECT_FALSE(mManager->OpenSaveDialog(1));
  EXPECT_TRUE(mBox.mShown.empty());
  mBox.mPresses = {{false}};
  EXPECT_TRUE(mManager->OpenSaveDialog(1, true));
  EXPECT_FALSE(mBox.mShown.empty());
}

TEST_F(ProfilesDialogTest, TheAutoSaveQuestionSwitchesAutoSaveAndCreatesTheSave) {
  struct Case {
    bool mYes;
    bool mAutoSaveAfter;
  };
  for (const Case c : {Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(c.mYes);
    std::filesystem::remove_all(mTop / "user" / "U" / "Profiles");
    ResetProfilesDialog();
    mBox.mShown.clear();
    mBox.mNext = 0;
    mBox.mPresses = {{c.mYes}};
    mManager->SetAutoSave(c.mYes);
    EXPECT_TRUE(mManager->OpenSaveDialog(0));
    EXPECT_EQ(mBox.Messages(),
              (std::vector<std::string>{"LOADSAVE_XBX_CHECKING", "LOADSAVE_XBX_AUTO", "LOADSAVE_XBX_SAVING"}));
    EXPECT_EQ(mManager->IsAutoSaveOn(), c.mAutoSaveAfter);
    EXPECT_TRUE(std::filesystem::exists(SaveFile()));
  }
}

TEST_F(ProfilesDialogTest, LoadOpenings) {
  mManager->mProfiles[0].SetName("Loaded");
  MakeSave();
  mManager->Reset(GameDataManager::kDataVersion);
  // Request 1 starts at CHECKING too (a notice, no question).
  EXPECT_TRUE(mManager->OpenLoadDialog(1));
  EXPECT_EQ(mBox.mTitle, "LOAD_TITLE");
  EXPECT_EQ(mBox.Messages(), (std::vector<std::string>{"LOADSAVE_XBX_CHECKING", "LOADSAVE_XBX_LOADING"}));
  EXPECT_STREQ(mManager->mProfiles[0].mName, "Loaded");
}

TEST_F(ProfilesDialogTest, ADamagedSaveIsDeletedOnlyAfterThePress) {
  MakeSave();
  std::string bytes = Slurp(SaveFile());
  bytes[240971] ^= 0x80;
  Spit(SaveFile(), bytes);
  // First frames: the damaged message waits for a press, file still there.
  struct PeekBox : ScriptedBox {
    std::function<void()> mOnDamaged;
    void SetWaitForPress(bool wait) override {
      ScriptedBox::SetWaitForPress(wait);
      if (wait && mOnDamaged) mOnDamaged();
    }
  } box;
  bool existedAtMessage = false;
  box.mOnDamaged = [&] { existedAtMessage = std::filesystem::exists(SaveFile()); };
  box.mPresses = {{true}, {false}};  // the press, then No to creating a profile save
  SetProfilesDialogBox(&box);
  EXPECT_TRUE(mManager->OpenLoadDialog(0));
  EXPECT_TRUE(existedAtMessage);
  EXPECT_EQ(box.Messages(),
            (std::vector<std::string>{"LOADSAVE_XBX_CHECKING", "LOADSAVE_XBX_DELETE_PROFILE", "LOADSAVE_XBX_DELETING",
                                      "LOADSAVE_XBX_CHECKING", "LOADSAVE_XBX_CREATE_PROFILE"}));
  EXPECT_FALSE(std::filesystem::exists(SaveFile()));
  // The player's only copy is kept aside, byte for byte, before the
  // profiles start afresh.
  EXPECT_EQ(Slurp(mTop / "user" / "U" / "Profiles.damaged"), bytes);
}

// One copy: the newest damaged save replaces the one kept before, and a new
// save is made as usual afterwards.
TEST_F(ProfilesDialogTest, TheNewestDamagedSaveIsTheOneKeptAside) {
  for (const char* name : {"First", "Second"}) {
    SCOPED_TRACE(name);
    mManager->mProfiles[0].SetName(name);
    MakeSave();
    std::string bytes = Slurp(SaveFile());
    bytes[100] ^= 0x01;
    Spit(SaveFile(), bytes);
    ResetProfilesDialog();
    mBox.mShown.clear();
    mBox.mNext = 0;
    mBox.mPresses = {{true}, {false}};
    EXPECT_TRUE(mManager->OpenLoadDialog(0));
    EXPECT_EQ(Slurp(mTop / "user" / "U" / "Profiles.damaged"), bytes);
  }
  size_t kept = 0;
  for (const auto& entry : std::filesystem::directory_iterator(mTop / "user" / "U")) {
    kept += entry.path().filename().string().rfind("Profiles.damaged", 0) == 0;
  }
  EXPECT_EQ(kept, 1u);
  EXPECT_TRUE(CreateProfilesSave());
}

// A save killed at each of its steps (a real kill of a child process in the
// middle of the save) never keeps the next start from loading and saving:
// the last whole save loads, or a first save stopped before it was whole
// counts as none; never a damaged save that cannot be deleted.
TEST_F(ProfilesDialogTest, ASaveKilledAtAnyStepNeverBlocksTheNextStart) {
  struct Step {
    const char* what;
    Platform::FileOp op;
    int skip;
  };
  const Step steps[] = {
      {"the open", Platform::FileOp::Open, 0},     {"the length word", Platform::FileOp::Write, 0},
      {"the image", Platform::FileOp::Write, 1},   {"the signature", Platform::FileOp::Write, 2},
      {"the flush", Platform::FileOp::Flush, 0},   {"the close", Platform::FileOp::Close, 0},
      {"the rename", Platform::FileOp::Rename, 0},
  };
  for (const bool hadSave : {true, false}) {
    for (const Step& step : steps) {
      SCOPED_TRACE(std::string(step.what) + (hadSave ? " over a save" : " of a first save"));
      std::filesystem::remove_all(mTop / "user" / "U" / "Profiles");
      mManager->Reset(GameDataManager::kDataVersion);
      if (hadSave) {
        mManager->mProfiles[0].SetName("Old");
        MakeSave();
      }
      std::fflush(nullptr);
      const pid_t child = fork();
      if (child == 0) {
        mManager->mProfiles[0].SetName("New");
        Platform::FailFileOps(step.op, Platform::kKillProcess, 1, step.skip);
        if (hadSave) {
          WriteProfilesSave();
        } else {
          CreateProfilesSave();
        }
        _exit(3);  // the save ran past the step: the test is wrong
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

      // The next start: its load dialog, No to creating a save when asked.
      mManager->Reset(GameDataManager::kDataVersion);
      ResetProfilesDialog();
      mBox.mShown.clear();
      mBox.mNext = 0;
      mBox.mPresses = {{false}};
      EXPECT_TRUE(mManager->OpenLoadDialog(0));
      const std::vector<std::string> shown = mBox.Messages();
      EXPECT_EQ(std::count(shown.begin(), shown.end(), "LOADSAVE_XBX_DELETE_PROFILE"), 0);
      // Once every byte is written the new save is whole: a first save
      // stopped at its flush, close or rename is completed.
      const bool finished = !hadSave && step.op != Platform::FileOp::Open && step.op != Platform::FileOp::Write;
      if (hadSave) {
        EXPECT_STREQ(mManager->mProfiles[0].mName, "Old");
      } else if (finished) {
        EXPECT_STREQ(mManager->mProfiles[0].mName, "New");
      } else {
        EXPECT_EQ(shown.back(), "LOADSAVE_XBX_CREATE_PROFILE");
        EXPECT_FALSE(std::filesystem::exists(mTop / "user" / "U" / "Profiles"));
      }
      // Nothing is left beside the save, and the next save and a delete work.
      if (std::filesystem::exists(mTop / "user" / "U" / "Profiles")) {
        for (const auto& entry : std::filesystem::directory_iterator(mTop / "user" / "U" / "Profiles")) {
          EXPECT_EQ(entry.path().filename(), "Profiles");
        }
      }
      mManager->mProfiles[0].SetName("Next");
      EXPECT_TRUE(hadSave || finished ? WriteProfilesSave() : CreateProfilesSave());
      mManager->Reset(GameDataManager::kDataVersion);
      ASSERT_TRUE(LoadProfilesSave());
      EXPECT_STREQ(mManager->mProfiles[0].mName, "Next");
      EXPECT_TRUE(DeleteProfilesSave());
    }
  }
}

// A drive whose folder cannot be made is told as a failed save (or load),
// never as a full drive, and nothing claims it saved.
TEST_F(ProfilesDialogTest, ASaveDriveThatCannotBeUsedAsksToRetry) {
  std::filesystem::remove_all(mTop / "user" / "U");
  Spit(mTop / "user" / "U", "a file where the drive's folder belongs");
  ASSERT_TRUE(Platform::SetUserDataRoot((mTop / "user").c_str()));
  DebugCapture capture;
  mBox.mPresses = {{false}};
  EXPECT_TRUE(mManager->OpenSaveDialog(0));
  EXPECT_EQ(mBox.Messages(), (std::vector<std::string>{"LOADSAVE_XBX_CHECKING", "LOADSAVE_XBX_RETRY_SAVE"}));
  EXPECT_TRUE(capture.Contains("the save drive U: cannot be used"));
  EXPECT_FALSE(capture.Contains("saved to"));
  ResetProfilesDialog();
  mBox.mShown.clear();
  mBox.mNext = 0;
  mBox.mPresses = {{false}};
  EXPECT_TRUE(mManager->OpenLoadDialog(0));
  EXPECT_EQ(mBox.Messages(), (std::vector<std::string>{"LOADSAVE_XBX_CHECKING", "LOADSAVE_XBX_RETRY_LOAD"}));
}

TEST_F(ProfilesDialogTest, AnOldVersionAsksToRetryTheLoad) {
  mManager->mVersion = 50915;
  MakeSave();
  mBox.mPresses = {{false}};
  EXPECT_TRUE(mManager->OpenLoadDialog(0));
  EXPECT_EQ(mBox.Messages().back(), "LOADSAVE_XBX_RETRY_LOAD");
  EXPECT_EQ(mManager->mVersion, 50916u);
}

TEST_F(ProfilesDialogTest, AFailedWriteAsksToRetry) {
  MakeSave();
  const std::string old = Slurp(SaveFile());
  mManager->mProfiles[0].SetName("Fails");
  Platform::FailFileOps(Platform::FileOp::Rename, Platform::kErrorWriteFault);
  mBox.mPresses = {{false}};
  EXPECT_TRUE(mManager->OpenSaveDialog(0));
  EXPECT_EQ(mBox.Messages().back(), "LOADSAVE_XBX_RETRY_SAVE");
  EXPECT_EQ(Slurp(SaveFile()), old);
}

TEST_F(ProfilesDialogTest, NoRoomOffersTheDashboardOrPlayingOn) {
  Platform::SetDriveFreeSpace('U', 16384 * 5);
  mManager->SetAutoSave(true);
  // Continue with auto-save on: the warning; its Yes switches auto-save off.
  mBox.mPresses = {{false}, {true}};
  EXPECT_TRUE(mManager->OpenSaveDialog(0));
  EXPECT_EQ(mBox.Messages(), (std::vector<std::string>{"LOADSAVE_XBX_CHECKING", "LOADSAVE_XBX_CREATE_ROOM",
                                                       "LOADSAVE_DISABLE_WARNING"}));
  EXPECT_EQ(mBox.mFormatted, 13);  // 18 clusters needed, 5 free
  EXPECT_EQ(mBox.mAnswerTexts, "LOADSAVE_XBX_DASHBOARD/LOADSAVE_XBX_CONTINUE");
  EXPECT_FALSE(mManager->IsAutoSaveOn());
  // The dashboard ends the game.
  ResetProfilesDialog();
  mBox.mShown.clear();
  mBox.mNext = 0;
  mBox.mPresses = {{true}};
  DebugCapture capture;
  EXPECT_TRUE(mManager->OpenSaveDialog(0));
  EXPECT_TRUE(capture.Contains("free 13 blocks"));
  // A cluster size of 0 never divides.
  ResetProfilesDialog();
  Platform::SetClusterBytes(0);
  mBox.mShown.clear();
  mBox.mNext = 0;
  mBox.mPresses = {{false}};
  EXPECT_TRUE(mManager->OpenSaveDialog(0));
  EXPECT_EQ(mBox.mFormatted, 0);
}

TEST_F(ProfilesDialogTest, WithoutABoxOrContextTheCallbackCloses) {
  ProfilesDialogContext context{1, 0};
  EXPECT_TRUE(OnProfilesDialogResult(nullptr, 0.1f, &context));
  EXPECT_TRUE(OnProfilesDialogResult(&mBox, 0.1f, nullptr));
  SetProfilesDialogBox(nullptr);
  EXPECT_FALSE(mManager->OpenLoadDialog(1));
}

// Leaving a Vedar Odid saves the way AutoSave does: with auto-save on, no
// question.
TEST_F(ProfilesDialogTest, TheInGameExitSavesAfterTheRush) {
  MakeSave();
  mManager->SetAutoSave(true);
  mManager->mScoreTables[1].InsertTop3(4321);
  InGameServices services;
  services.SaveProgress(false);
  EXPECT_EQ(mBox.mTitle, "SAVE_TITLE");
  EXPECT_EQ(mBox.Messages(), (std::vector<std::string>{"LOADSAVE_XBX_CHECKING", "LOADSAVE_XBX_SAVING"}));
  mManager->Reset(GameDataManager::kDataVersion);
  ASSERT_TRUE(LoadProfilesSave());
  EXPECT_EQ(mManager->mScoreTables[1].mBest[0], 4321);
}

// With auto-save on every mission's end keeps the ride's progress, with the
// player's effects level rather than the fade's; with it off nothing is
// saved or asked.
TEST_F(ProfilesDialogTest, TheEndOfAMissionSavesTheProgressWithAutoSaveOn) {
  MakeSave();
  GameSoundSystem* sound = GetGameSoundSystem();
  ASSERT_NE(sound, nullptr);
  InGameServices services;
  sound->SetEffectsVolume(0.4f);
  cInGame::KeepEffectsVolume();
  sound->SetEffectsVolume(0.0f);  // the fade's
  mManager->mProfiles[0].mStoryMission = 1;
  services.SaveProgress(true);
  EXPECT_TRUE(mBox.mShown.empty());
  mManager->SetAutoSave(true);
  services.SaveProgress(true);
  EXPECT_EQ(mBox.Messages(), (std::vector<std::string>{"LOADSAVE_XBX_CHECKING", "LOADSAVE_XBX_SAVING"}));
  EXPECT_FLOAT_EQ(sound->GetEffectsVolume(), 0.0f);
  mManager->Reset(GameDataManager::kDataVersion);
  ASSERT_TRUE(LoadProfilesSave());
  EXPECT_EQ(mManager->mProfiles[0].mStoryMission, 1u);
  EXPECT_FLOAT_EQ(mManager->mSettings.mEffectsVolume, 0.4f);
  GameSoundSystem::Destroy();
}
