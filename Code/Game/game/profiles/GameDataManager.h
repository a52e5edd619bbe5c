// The profile manager: the one owner of what the game remembers between
// sessions (five profiles, seven score tables, the settings block and two
// options), the level table read from "Settings\GameProgression.xml", and the
// "Profiles" save game with its dialog.
//
// Rules:
// - One manager, made by GameDataManager::Create at start-up and freed by
//   Destroy at shutdown; GetGameDataManager returns it, null before and after.
// - The manager is one flat block of 241412 bytes. Its first 240948 bytes are
//   the save image, written and read byte for byte (every offset is held by a
//   static_assert below). The rest is run-time state and never saved.
// - The level table's texts and transfer lists are heap data: they live beside
//   the block (GetLevelInfo), never inside the saved image.
// - Images from a file are checked before they replace the manager: counts,
//   indices, ports, the terminated name, unlock bytes and finite volumes
//   (ValidateImage). A failed load leaves the manager as it was.
// - Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Kiln/cOwnedArray.h"
#include "audio/GameSoundHooks.h"
#include "game/profiles/ProfileRecord.h"

// ---- Settings block --------------------------------------------------------

struct ProfileSettings {
  SoundSettingsLevels mSound;  // jukebox list and the three sound levels
  float mEffectsVolume;        // stored for the save
  float mMusicVolume;
  float mSpeechVolume;
};
static_assert(sizeof(ProfileSettings) == 284);
static_assert(offsetof(ProfileSettings, mEffectsVolume) == 272);

// ---- Level table (run-time, beside the block) ------------------------------

struct TransferInfo {
  uint32_t mEntityNameHash;
  uint32_t mScreenNameHash;
};

struct MissionInfo {
  static constexpr int32_t kNameBytes = 64;
  char mName[kNameBytes];
  int32_t mDeportationObjectivesRequired;
  int32_t mTotalNumDeportationObjectives;
  int32_t mTransferCount;
  cOwnedArray<TransferInfo> mTransfers;
  char mDeportationTrigger[kNameBytes];
  char mReloadDeportationTrigger[kNameBytes];
};

struct LevelInfo {
  static constexpr int32_t kMissionCapacity = 2;
  char mName[MissionInfo::kNameBytes];
  MissionInfo mMissions[kMissionCapacity];
  int32_t mMissionCount;
};

// ---- What the profiles lend from above -------------------------------------
//
// A record announcement reaches the game setup, the session, the HUD and the
// sound system; the base class answers from the game setup, the session,
// the HUD, the sound system and the unlock manager. Tests install their
// own.
class ProfileServices {
 public:
  virtual ~ProfileServices();
  // The game setup's mMissionType and the session's activity type.
  virtual int32_t GetMissionType();
  virtual int32_t GetActivityType();
  // A notice of kind 5 on viewport 0's HUD with the message's string name.
  virtual void ShowRecordNotice(const char* stringName);
  virtual void PlayRecordBrokenSound();
  // Session event 5 with the record number.
  virtual void SendRecordBroken(int32_t record);
  // Unlock item defaults (2 = available from the start, 0 otherwise) into
  // `unlocks` (ProfileRecord::kUnlockCount bytes).
  virtual void ResetUnlockDefaults(uint8_t* unlocks);
};
void SetProfileServices(ProfileServices* services);
ProfileServices& GetProfileServices();

// ---- The manager -----------------------------------------------------------

class GameDataManager {
 public:
  static constexpr uint32_t kDataVersion = 50916;
  static constexpr int32_t kProfileCount = 5;
  static constexpr int32_t kLevelCount = ProfileRecord::kLevelCount;  // 7
  static constexpr uint32_t kImageBytes = 240948;                     // the saved part
  static constexpr uint32_t kBlockBytes = 241412;

  // Makes the one manager (reset, profile 0, auto-save off, saving enabled)
  // and returns it; the existing one when there is one; null without memory.
  static GameDataManager* Create();
  // Frees the manager and the level table; nothing when there is none.
  static void Destroy();

  // Every saved default (version stored as given); leaves the current profile,
  // the level table and the two flags.
  void Reset(uint32_t version);
  void ResetSettings();
  // Index 0..4; others are refused with a message.
  void SetCurrentProfile(int32_t index);
  ProfileRecord* GetCurrentProfile();
  ProfileRecord* GetProfile(int32_t index);
  // One mission on in the current profile's story.
  void AdvanceProgress();
  void ClearRecordBrokenFlags();
  // Fills a profile's trick slots from the trick table and its unlocks.
  void PickDefaultTricks(ProfileRecord& profile);
  // The current profile's block for a level and mission slot; null outside
  // the tables (the -1 the game setup holds before the front end sets them).
  MissionBlock* GetCurrentMissionBlock(int32_t level, int32_t slot);
  ScoreTable* GetScoreTable(int32_t level);
  // The record the player submits into: the current profile's block of the
  // game setup's level and mission slot; null while the setup's statistics
  // switch is off, without a manager, or outside the tables.
  static PlayerRecord* GetStatsRecord(int32_t record);
  // A level's stored objective progress and map-entity states
  // (game/objectives/ObjectiveList.cpp).
  void RestoreLevelState(int32_t level, int32_t slot);
  void ApplyObjectiveProgress(int32_t level);
  void SaveLevelState(int32_t level, int32_t slot);
  // At the in-game exit: the run clock added into the block's time record
  // (no lock), and the level clock kept as the level's play time. Nothing
  // is stored outside the tables (said once).
  void StoreRunTime(int32_t level, int32_t slot, float seconds);
  void StoreLevelTime(int32_t level, float seconds);

  // ---- Level table ----
  // Reads "Settings\GameProgression.xml"; a file the table cannot hold is
  // refused whole with a message and the table stays as it was.
  bool LoadGameProgression(const char* path = kProgressionFile);
  int32_t GetLevelCount() const { return mLevelCount; }
  // Empties the table, as a fresh manager has it.
  void ResetLevelTable() {
    ClearLevelTable();
    mLevelCount = 0;
  }
  // Null outside 0..level count - 1.
  static const LevelInfo* GetLevelInfo(int32_t level);

  // ---- The save dialog (ProfilesSave.cpp) ----
  // Runs the load dialog (request 1: the player asked), then applies the
  // three stored volumes to the game sound system, loaded or not.
  bool OpenLoadDialog(uint32_t request);
  // Nothing when saving is switched off and not forced; else stores the game
  // sound system's volumes and runs the save dialog.
  bool OpenSaveDialog(uint32_t request, bool force = false);
  // The save dialog, asking first only while auto-save is off.
  bool AutoSave();

  // ---- Options ----
  bool IsVibrationEnabled() const { return mVibration != 0; }
  void SetVibrationEnabled(bool on) { mVibration = on ? 1u : 0u; }
  bool IsAutoSaveOn() const { return mAutoSave != 0; }
  void SetAutoSave(bool on) { mAutoSave = on ? 1u : 0u; }
  bool IsSavingEnabled() const { return mSavingEnabled != 0; }
  void SetSavingEnabled(bool on) { mSavingEnabled = on ? 1u : 0u; }

  // ---- The save image ----
  uint8_t* GetImage() { return reinterpret_cast<uint8_t*>(this); }
  const uint8_t* GetImage() const { return reinterpret_cast<const uint8_t*>(this); }
  // Whether an image read from a file may stand in the manager: a diagnostic
  // (what is wrong and where) on the first fault found.
  static bool ValidateImage(const uint8_t* image, uint32_t bytes);
  static bool ValidateProfileRecord(const ProfileRecord& profile, const char* what);

  static constexpr const char* kProgressionFile = "Settings\\GameProgression.xml";

  // ---- Saved image (offsets 0 .. 240947) ----
  uint32_t mVersion;
  ProfileRecord mProfiles[kProfileCount];
  ScoreTable mScoreTables[kLevelCount];
  ProfileSettings mSettings;
  float mDisplayValueA;  // 696.0 at 60 Hz, else 716.0; set at reset only
  float mDisplayValueB;  // 50.0 at 60 Hz, else 72.0
  uint32_t mWord240940;  // 0; set at reset only
  uint32_t mVibration;   // 1 = controller vibration on
  // ---- Run-time (never saved) ----
  uint32_t mCurrentProfile;
  int32_t mLevelCount;
  // The level table's place in the block; the table itself is heap data and
  // lives beside the block (GetLevelInfo), so this stays zero.
  uint32_t mLevelTableSpace[kLevelCount][16];
  uint32_t mAutoSave;       // 1 = save without asking first
  uint32_t mSavingEnabled;  // 1 from creation on

 private:
  GameDataManager() = default;
  // Empties the level table beside the block (its texts and lists).
  static void ClearLevelTable();
};
static_assert(sizeof(GameDataManager) == GameDataManager::kBlockBytes);
static_assert(offsetof(GameDataManager, mProfiles) == 4);
static_assert(offsetof(GameDataManager, mScoreTables) == 236644);
static_assert(offsetof(GameDataManager, mSettings) == 240648);
static_assert(offsetof(GameDataManager, mDisplayValueA) == 240932);
static_assert(offsetof(GameDataManager, mDisplayValueB) == 240936);
static_assert(offsetof(GameDataManager, mWord240940) == 240940);
static_assert(offsetof(GameDataManager, mVibration) == 240944);
static_assert(offsetof(GameDataManager, mCurrentProfile) == GameDataManager::kImageBytes);
static_assert(offsetof(GameDataManager, mLevelCount) == 240952);
static_assert(offsetof(GameDataManager, mLevelTableSpace) == 240956);
static_assert(offsetof(GameDataManager, mAutoSave) == 241404);
static_assert(offsetof(GameDataManager, mSavingEnabled) == 241408);

// The manager, or null before Create and after Destroy.
GameDataManager* GetGameDataManager();

// ---- Trick unlock table ----------------------------------------------------

struct TrickUnlockPair {
  int32_t mItem;
  int32_t mTrick;
};
constexpr int32_t kTrickUnlockPairCount = 124;
const TrickUnlockPair* GetTrickUnlockTable();
