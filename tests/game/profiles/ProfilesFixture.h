// A profile manager over temporary "D:" and "U:" drives with a test key for
// the save signature, a scripted save-dialog box and recorded announcements.
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Files.h"
#include "Platform/SaveGames.h"
#include "core/files/Files.h"
#include "game/profiles/GameDataManager.h"
#include "game/profiles/ProfilesSave.h"

// Records what a record announcement reaches and answers the game's mode.
class RecordingServices : public ProfileServices {
 public:
  int32_t GetMissionType() override { return mMissionType; }
  int32_t GetActivityType() override { return mActivityType; }
  // The name is copied into a string, so the list stays valid after the caller's text is gone.
  void ShowRecordNotice(const char* name) override { mNotices.push_back(name); }
  void PlayRecordBrokenSound() override { ++mSounds; }
  void SendRecordBroken(int32_t record) override { mEvents.push_back(record); }
  void ResetUnlockDefaults(uint8_t* unlocks) override {
    // All unlock bytes get the same value, which lets a test predict any item. A derived class can
    // call this first and then change single items.
    for (int32_t i = 0; i < ProfileRecord::kUnlockCount; ++i) unlocks[i] = mDefaultUnlocks;
  }

  int32_t mMissionType = 0;
  int32_t mActivityType = 0;
  uint8_t mDefaultUnlocks = 2;
  std::vector<std::string> mNotices;
  int mSounds = 0;
  std::vector<int32_t> mEvents;
};

// A box that runs the dialog frame by frame from a script of presses: each
// entry is pressed (confirm) on the first frame the dialog waits for an
// answer, with the first answer selected or not.
class ScriptedBox : public ProfilesDialogBox {
 public:
  struct Press {
    bool mFirst;
  };

  // Calls the dialog's callback once per frame until it returns true. The frame that closes the
  // dialog is not added to mFrames, and mFrames and mNext carry on from one run to the next.
  bool RunModal(const char* title, Callback callback, void* context) override {
    mTitle = title != nullptr ? title : "";
    // A new box each time: no answers shown yet.
    mAnswers = false;
    mWaitForPress = false;
    for (int frame = 0; frame < 2000; ++frame) {
      mPressed = false;
      // A press is used up only while the dialog waits for an answer, so a script needs no timing.
      // Each press lasts one frame, and when the script runs out no more presses come.
      if (mWaiting() && mNext < mPresses.size()) {
        mPressed = true;
        mFirst = mPresses[mNext++].mFirst;
      }
      if (callback(this, mFrameSeconds, context)) return true;
      ++mFrames;
    }
    // A question without a scripted press would wait forever. After 2000 frames, 200 seconds of
    // dialog time at the default step, the test fails instead of hanging.
    ADD_FAILURE() << "the dialog never closed";
    return false;
  }
  void SetTitle(const char* name) override { mTitle = name != nullptr ? name : ""; }
  void SetMessage(const char* name) override { Say(name); }
  void SetMessageFormatted(const char* name, int32_t value) override {
    Say(name);
    mFormatted = value;
  }
  void ShowYesNo(bool enable, bool defaultNo) override {
    mAnswers = enable;
    // The first answer starts highlighted unless the dialog asks for No. A scripted press then
    // overrides the highlight with its own choice.
    mFirst = enable && !defaultNo;
  }
  void SetYesNo(bool enable, bool defaultNo, const char* first, const char* second) override {
    ShowYesNo(enable, defaultNo);
    mAnswerTexts = std::string(first) + "/" + second;
  }
  void SetMidPosition() override { mLow = false; }
  void SetLowPosition() override { mLow = true; }
  void SetPulse(float amplitude) override { mPulse = amplitude; }
  void SetWaitForPress(bool wait) override { mWaitForPress = wait; }
  bool WasConfirmPressed() override { return mPressed; }
  bool IsFirstAnswerSelected() override { return mFirst; }

  // Frames each message stayed up, in order.
  std::vector<std::pair<std::string, int>> mShown;
  std::vector<Press> mPresses;
  // Index of the next press. A test that gives the box a new script for a second run has to set
  // this back to 0, or the first entries are skipped.
  size_t mNext = 0;
  std::string mTitle;
  std::string mAnswerTexts;
  int32_t mFormatted = -1;
  bool mAnswers = false;
  bool mFirst = false;
  bool mLow = false;
  bool mWaitForPress = false;
  bool mPressed = false;
  float mPulse = 0.0f;
  float mFrameSeconds = 0.1f;
  int mFrames = 0;

  // The messages shown, in order.
  std::vector<std::string> Messages() const {
    std::vector<std::string> names;
    for (const auto& shown : mShown) names.push_back(shown.first);
    return names;
  }

 private:
  bool mWaiting() const { return mAnswers || mWaitForPress; }
  // The number stored is the frame count at the moment the message was set, so a message's
  // duration is the difference to the next entry. At 0.1 seconds a frame, one second of checking
  // gives a difference of about 10.
  void Say(const char* name) { mShown.emplace_back(name, mFrames); }
};

class ProfilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> serial{0};
    // The random number keeps test processes running side by side apart, and the serial number
    // separates the tests within one process.
    mTop = std::filesystem::temp_directory_path() /
           ("zorvex_profiles_" + std::to_string(std::random_device{}()) + "_" + std::to_string(serial++));
    std::filesystem::create_directories(mTop / "content");
    std::filesystem::create_directories(mTop / "user");
    ASSERT_TRUE(Platform::SetContentRoot((mTop / "content").c_str()));
    ASSERT_TRUE(Platform::SetUserDataRoot((mTop / "user").c_str()));
    static const uint8_t kKey[] = "profiles test key";
    // The size includes the text's closing zero byte, so that byte is part of the key. Saving and
    // checking within a test use this same key.
    Platform::SetSignatureKey(kKey, sizeof(kKey));
    Platform::SetClusterBytes(16384);
    mFiles.RegisterFileSystem(&mHost, "HOST");
    SetProfileServices(&mServices);
    SetProfilesDialogBox(&mBox);
    ResetProfilesDialog();
    // The manager is made last, when the drives, key, services and dialog box are already in
    // place.
    mManager = GameDataManager::Create();
    ASSERT_NE(mManager, nullptr);
  }
  void TearDown() override {
    // The manager goes first, while the services and the box still exist. Both are members of the
    // fixture, so the global pointers to them must be cleared before it is destroyed.
    GameDataManager::Destroy();
    SetProfilesDialogBox(nullptr);
    SetProfileServices(nullptr);
    ResetProfilesDialog();
    Platform::SetClusterBytes(Platform::kHostClusterBytes);
    Platform::SetSignatureKey(nullptr, 0);
    Platform::FailSignatureBegins(0);
    // Injected faults and platform settings outlast a test, so what is left of them is removed
    // here and cannot reach the next one.
    Platform::ClearFileFaults();
    Platform::SetContentRoot(nullptr);
    Platform::SetUserDataRoot(nullptr);
    std::filesystem::remove_all(mTop);
  }

  std::filesystem::path SaveFile() const { return mTop / "user" / "U" / "Profiles" / "Profiles"; }
  void PutContent(const std::string& relative, const std::string& text) const {
    const std::filesystem::path path = mTop / "content" / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // A missing file reads as an empty string, so comparing contents alone does not tell an absent
  // file from an empty one.
  static std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  static void Spit(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  // A save of the manager as it stands.
  void MakeSave() {
    // Opening with kSaveOpenAlways accepts a save that already exists, so a test can call this
    // more than once. A failed ASSERT leaves this helper but does not stop the calling test.
    ASSERT_EQ(Platform::CreateSaveGame("U:\\", "Profiles", Platform::kSaveOpenAlways, nullptr, 0),
              Platform::kErrorSuccess);
    ASSERT_TRUE(WriteProfilesSave());
  }
  std::string Image() const {
    // Copies just the part that is saved. Run-time words behind it, such as the current profile,
    // do not affect comparisons.
    return std::string(reinterpret_cast<const char*>(mManager->GetImage()), GameDataManager::kImageBytes);
  }

  std::filesystem::path mTop;
  // Declared before mFiles, which holds a pointer to it after registration. Members are destroyed
  // in reverse order, so the host outlives the manager that refers to it.
  cHostFileSystem mHost{{"D:", nullptr}};
  cFileSystemManager mFiles;
  RecordingServices mServices;
  ScriptedBox mBox;
  GameDataManager* mManager = nullptr;
};
