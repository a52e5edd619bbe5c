// The profile manager's life, resets, story progress, default tricks and the
// checks an image from a file passes before it may stand in the manager.
#include "game/profiles/GameDataManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>

#include "Kiln/DebugOutput.h"
#include "Kiln/Stopwatch.h"
#include "audio/GameSoundSystem.h"
#include "core/shell/Shell.h"
#include "game/setup/Setup.h"
#include "vehicles/TrickTable.h"

namespace {

// Stays null until Create has finished Reset and the start values, so code that Reset reaches
// through GetGameDataManager finds no manager yet. Destroy sets it back to null, and the accessors
// that go through it then answer null.
GameDataManager* gpManager = nullptr;

// Used whenever no other services are set, so GetProfileServices can return a reference and its
// callers need no null test.
ProfileServices gNeutralServices;
ProfileServices* gpServices = nullptr;

// ---- The trick unlock table ----

struct UnlockTableBuilder {
  // Add does not test the bound, so the groups added by the constructor must come to exactly
  // kTrickUnlockPairCount pairs. Each pair reads item first, trick second.
  TrickUnlockPair mPairs[kTrickUnlockPairCount];
  int32_t mCount = 0;
  void Add(int32_t item, int32_t trick) { mPairs[mCount++] = {item, trick}; }
  UnlockTableBuilder() {
    // The trick numbers for items 85 to 107, listed one by one because they follow no single
    // offset: index 12 gives item 97 trick 81, index 13 gives item 98 trick 96, and index 20 gives
    // item 105 trick 125.
    static constexpr int32_t kDirtAir[] = {69, 70, 71, 72, 73, 74,  75,  76,  77,  78, 79, 80,
                                           81, 96, 97, 98, 99, 100, 101, 102, 125, 86, 82};
    for (int32_t i = 0; i < 23; ++i) Add(85 + i, kDirtAir[i]);
    // From here to item 160 each run has a constant distance between item and trick. Here items
    // 108 to 120 map to tricks 56 to 68; the next run maps 121 to 129 to tricks 87 to 95.
    for (int32_t item = 108; item <= 120; ++item) Add(item, item - 52);
    for (int32_t item = 121; item <= 129; ++item) Add(item, item - 34);
    Add(130, 85);
    for (int32_t item = 131; item <= 144; ++item) Add(item, item - 20);
    for (int32_t item = 145; item <= 152; ++item) Add(item, item - 42);
    for (int32_t item = 153; item <= 160; ++item) Add(item, item - 25);
    // Three runs of 16 items interleave over tricks 7 to 54: items 218, 234 and 250 govern tricks
    // 7, 8 and 9, items 219, 235 and 251 govern 10, 11 and 12. The last pair is item 265 with
    // trick 54, and 265 is also the last valid unlock item.
    for (int32_t i = 0; i < 16; ++i) Add(218 + i, 7 + 3 * i);
    for (int32_t i = 0; i < 16; ++i) Add(234 + i, 8 + 3 * i);
    for (int32_t i = 0; i < 16; ++i) Add(250 + i, 9 + 3 * i);
  }
};
const UnlockTableBuilder gUnlockTable;
// One term for each group in the constructor, in the same order, with the last three runs together
// as 48. The sum is written by hand and does not follow the loops, so a changed loop needs its
// term changed too; one pair too many would be written past the array.
static_assert(23 + 13 + 9 + 1 + 14 + 8 + 8 + 48 == kTrickUnlockPairCount);

// ---- Default tricks ----

bool IsTrickUsable(const ProfileRecord& profile, const TrickTable& table, int32_t trick) {
  const TrickRecord* record = table.GetTrick(trick);
  if (record == nullptr) return false;
  // A restriction of -1 admits every rider; another value must equal the profile's rider.
  if (record->mRestrictedToRider != -1 && record->mRestrictedToRider != profile.mRider) return false;
  // Every pair that names the trick must be unlocked. A trick without a pair, such as 55, passes
  // the loop and needs no unlock.
  for (const TrickUnlockPair& pair : gUnlockTable.mPairs) {
    if (pair.mTrick != trick) continue;
    const uint8_t state = profile.mUnlocks[pair.mItem];
    // Both 1 and 2 count as unlocked; 2 is the default byte of items available from the start.
    // Right after ResetUnlockDefaults only the 2s are present, so the default tricks come from
    // those items and from tricks without a pair.
    if (state != 1 && state != 2) return false;
  }
  return true;
}

enum class TrickKind { BailPose, Air, Ground };

// Each kind reads its own flag of the record, so a record with several flags set matches several
// kinds.
bool MatchesKind(const TrickRecord& record, TrickKind kind) {
  switch (kind) {
    case TrickKind::BailPose: return record.mIsBailPose != 0;
    case TrickKind::Air: return record.mIsAirTrick != 0;
    case TrickKind::Ground: return record.mIsGroundTrick != 0;
  }
  return false;
}

// Fills slots from usable tricks of a kind whose key name begins with prefix
// (null: any), each search resuming one past the previous pick; a slot
// without a further trick keeps its value.
void FillSlots(const ProfileRecord& profile, const TrickTable& table, int32_t* slots, int32_t count, TrickKind kind,
               const char* prefix) {
  const size_t prefixLength = prefix != nullptr ? std::strlen(prefix) : 0;
  // Carried from slot to slot, so one call never picks a trick twice and the picks rise in number.
  // If tricks 87, 90 and 93 qualify and there are four slots, the first three take them; the
  // fourth searches from 94, finds nothing and keeps its value.
  int32_t next = 0;
  for (int32_t slot = 0; slot < count; ++slot) {
    for (int32_t trick = next; trick < TrickTable::kTrickCount; ++trick) {
      const TrickRecord* record = table.GetTrick(trick);
      if (record == nullptr || !MatchesKind(*record, kind) || !IsTrickUsable(profile, table, trick)) continue;
      if (prefix != nullptr) {
        const char* name = TrickTable::GetTrickName(trick);
        // The comparison covers the prefix only and respects case; a trick without a name cannot
        // match a prefix.
        if (name == nullptr || std::strncmp(name, prefix, prefixLength) != 0) continue;
      }
      slots[slot] = trick;
      next = trick + 1;
      break;
    }
  }
}

// ---- Image checks ----

bool IsFinite(float value) { return std::isfinite(value); }

}  // namespace

// ---- ProfileServices: the game's own answers ----

ProfileServices::~ProfileServices() = default;
int32_t ProfileServices::GetMissionType() { return GetGameSetup().mMissionType; }
int32_t ProfileServices::GetActivityType() { return static_cast<int32_t>(GetSessionActivityType()); }
void ProfileServices::ShowRecordNotice(const char* stringName) {
  // The text of the string table lives for the run, as the notices need.
  const StringTable* table = GetStringTable();
  // A missing table or a null name gives -1, as does the lookup's own negative answer, and the
  // notice is then dropped without a message.
  const int32_t id = table != nullptr && stringName != nullptr ? table->FindIndexByName(stringName) : -1;
  const char* text = id >= 0 ? table->GetString(id) : nullptr;
  if (text != nullptr) GetHudHooks().AnnounceRecord(text);
}
void ProfileServices::PlayRecordBrokenSound() { GetGameSoundSystem()->PlayUIRecordBroken(); }
void ProfileServices::SendRecordBroken(int32_t record) { NotifySessionEvent(kRecordBroken, record); }
// After this the bytes answer as the unlock manager's test does: type 0
// items hold 2, the rest 0, so PickDefaultTricks' byte test and
// UnlockManager::IsUnlocked agree.
void ProfileServices::ResetUnlockDefaults(uint8_t* unlocks) { FillDefaultUnlockBytes(unlocks); }

// Only the pointer is kept, so the object must outlive its use here. Null brings back the neutral
// services.
void SetProfileServices(ProfileServices* services) { gpServices = services; }
ProfileServices& GetProfileServices() { return gpServices != nullptr ? *gpServices : gNeutralServices; }

const TrickUnlockPair* GetTrickUnlockTable() { return gUnlockTable.mPairs; }

// Looks the block up anew on each call, from the current profile and the setup's level and mission
// slot, so a change of any of them takes effect at once. The answer is null without a manager,
// while mRecordStats is 0, or when there is no such block.
PlayerRecord* GameDataManager::GetStatsRecord(int32_t record) {
  GameDataManager* manager = GetGameDataManager();
  const GameSetup& setup = GetGameSetup();
  if (manager == nullptr || setup.mRecordStats == 0) return nullptr;
  MissionBlock* block = manager->GetCurrentMissionBlock(setup.mLevel, setup.mMissionSlot);
  return block != nullptr ? block->GetRecord(record) : nullptr;
}

namespace {

// The statistics listener's view of the current mission block's records.
class StatsRecords : public ProfileStatsRecords {
 public:
  // Record 0 answers for the whole block, since the conditions for a null block are the same for
  // each record number.
  bool HasRecords() override { return GameDataManager::GetStatsRecord(0) != nullptr; }
  uint32_t GetKind(int32_t record) override {
    const PlayerRecord* r = GameDataManager::GetStatsRecord(record);
    // Without a record the getters agree on a harmless answer: an integer kind, not set, value 0.
    return r != nullptr ? r->mKind : PlayerRecord::kKindIntSet;
  }
  bool IsSet(int32_t record) override {
    const PlayerRecord* r = GameDataManager::GetStatsRecord(record);
    return r != nullptr && r->mSet != 0;
  }
  int32_t GetInt(int32_t record) override {
    const PlayerRecord* r = GameDataManager::GetStatsRecord(record);
    return r != nullptr ? r->mIntValue : 0;
  }
  float GetFloat(int32_t record) override {
    const PlayerRecord* r = GameDataManager::GetStatsRecord(record);
    return r != nullptr ? r->mFloatValue : 0.0f;
  }
  // Marks the record as set together with its value. The kind and the broken flag are left alone,
  // and without a current record the value is dropped.
  void SetInt(int32_t record, int32_t value) override {
    if (PlayerRecord* r = GameDataManager::GetStatsRecord(record)) {
      r->mSet = 1;
      r->mIntValue = value;
    }
  }
  void SetFloat(int32_t record, float value) override {
    if (PlayerRecord* r = GameDataManager::GetStatsRecord(record)) {
      r->mSet = 1;
      r->mFloatValue = value;
    }
  }
  void AnnounceBroken(int32_t record) override {
    if (PlayerRecord* r = GameDataManager::GetStatsRecord(record)) r->AnnounceBroken();
  }
};
StatsRecords gStatsRecords;

}  // namespace

// ---- Life ----

GameDataManager* GetGameDataManager() { return gpManager; }

GameDataManager* GameDataManager::Create() {
  // A repeated call returns the existing manager untouched, without another Reset.
  if (gpManager != nullptr) return gpManager;
  // Value-initialised: the reserved bytes and the level table's place start zero.
  GameDataManager* manager = new (std::nothrow) GameDataManager();
  if (manager == nullptr) {
    DebugPrintf("Profiles: no memory for the profile manager (%u bytes)\n", unsigned(kBlockBytes));
    return nullptr;
  }
  manager->Reset(kDataVersion);
  // Reset does not assign these four fields in its own body, so they get their start values here.
  manager->mCurrentProfile = 0;
  manager->mLevelCount = 0;
  manager->mAutoSave = 0;
  manager->mSavingEnabled = 1;
  // Published only once its fields are filled, and before the statistics listener and the unlock
  // loading that follow, so both find a complete manager. After a failed allocation it stays null
  // and a later Create tries again.
  gpManager = manager;
  SetProfileStatsRecords(&gStatsRecords);
  // The unlock manager reads its items file once, at start-up.
  LoadUnlockItems();
  return manager;
}

void GameDataManager::Destroy() {
  if (gpManager == nullptr) return;
  // The level table is cleared and the statistics adapter withdrawn while the manager still
  // exists; the delete comes last.
  ClearLevelTable();
  SetProfileStatsRecords(nullptr);
  delete gpManager;
  gpManager = nullptr;
}

void GameDataManager::Reset(uint32_t version) {
  mVersion = version;
  for (ProfileRecord& profile : mProfiles) profile.Reset();
  ScoreTable::ResetAll(mScoreTables, kLevelCount);
  ResetSettings();
  // Sampled once per Reset, so a later change of refresh rate does not alter the two values. Every
  // rate other than 60 takes the second pair, 716 and 72.
  const bool sixty = Stopwatch::GetRefreshRate() == 60;
  mDisplayValueA = sixty ? 696.0f : 716.0f;
  mDisplayValueB = sixty ? 50.0f : 72.0f;
  mWord240940 = 0;
  mVibration = 1;
}

void GameDataManager::ResetSettings() {
  // The count and the entries are cleared together, so no old entry remains behind an empty list.
  mSettings.mSound.mJukeboxCount = 0;
  mSettings.mSound.mEffects = 0.5f;
  mSettings.mSound.mMusic = 0.5f;
  mSettings.mSound.mSpeech = 0.5f;
  std::memset(mSettings.mSound.mJukebox, 0, sizeof(mSettings.mSound.mJukebox));
  mSettings.mEffectsVolume = 1.0f;
  mSettings.mMusicVolume = 0.6f;
  mSettings.mSpeechVolume = 1.0f;
}

void GameDataManager::SetCurrentProfile(int32_t index) {
  if (index < 0 || index >= kProfileCount) {
    DebugPrintf("Profiles: SetCurrentProfile(%d): there are profiles 0 to %d only; profile %u stays current\n",
                int(index), int(kProfileCount - 1), unsigned(mCurrentProfile));
    return;
  }
  mCurrentProfile = uint32_t(index);
}

ProfileRecord* GameDataManager::GetProfile(int32_t index) {
  return index >= 0 && index < kProfileCount ? &mProfiles[index] : nullptr;
}

// The index is stored unsigned; a value too large for int32_t turns negative in the cast, and
// GetProfile answers null for it just as for any other index out of range.
ProfileRecord* GameDataManager::GetCurrentProfile() { return GetProfile(int32_t(mCurrentProfile)); }

MissionBlock* GameDataManager::GetCurrentMissionBlock(int32_t level, int32_t slot) {
  ProfileRecord* profile = GetCurrentProfile();
  return profile != nullptr ? profile->GetMissionBlock(level, slot) : nullptr;
}

ScoreTable* GameDataManager::GetScoreTable(int32_t level) {
  return level >= 0 && level < kLevelCount ? &mScoreTables[level] : nullptr;
}

void GameDataManager::AdvanceProgress() {
  ProfileRecord* profile = GetCurrentProfile();
  if (profile == nullptr) return;
  const LevelInfo* level = GetLevelInfo(int32_t(profile->mStoryLevel));
  const int32_t missions = level != nullptr ? level->mMissionCount : 0;
  // Compared in 64 bits because the story fields are unsigned: with 0 missions the right side is
  // -1, which no mission number equals. In a level of 5 missions, mission 3 becomes 4, and from
  // mission 4 the story moves to mission 0 of the next level.
  if (int64_t(profile->mStoryMission) != int64_t(missions) - 1) {
    ++profile->mStoryMission;
  } else if (int64_t(profile->mStoryLevel) != int64_t(mLevelCount) - 1) {
    profile->mStoryMission = 0;
    ++profile->mStoryLevel;
  } else if (profile->mCompletionCounter < 2) {
    ++profile->mCompletionCounter;
  }
}

void GameDataManager::ClearRecordBrokenFlags() {
  ProfileRecord* profile = GetCurrentProfile();
  if (profile == nullptr) return;
  // Walks all levels and missions of the current profile, not just the block being played. Only
  // the broken flags change; the records keep their values.
  for (LevelProgress& level : profile->mLevels) {
    for (MissionBlock& block : level.mMissions) {
      for (PlayerRecord& record : block.mRecords) record.mBroken = 0;
    }
  }
}

void GameDataManager::PickDefaultTricks(ProfileRecord& profile) {
  // Must come first, because IsTrickUsable reads these bytes. It also overwrites the profile's
  // earned unlocks, and does so even when the trick table is missing and the slots stay unchanged.
  GetProfileServices().ResetUnlockDefaults(profile.mUnlocks);
  const TrickTable* table = TrickTable::Get();
  if (table == nullptr) {
    DebugPrintf("Profiles: PickDefaultTricks: there is no trick table; the trick slots stay as they are\n");
    return;
  }
  FillSlots(profile, *table, profile.mBailPoseSlots, ProfileRecord::kBailPoseSlots, TrickKind::BailPose, nullptr);
  for (int32_t& slot : profile.mReservedAirSlots) slot = -1;
  FillSlots(profile, *table, profile.mStreetAirSlots, ProfileRecord::kAirTrickSlots, TrickKind::Air, "SuperMoto");
  FillSlots(profile, *table, profile.mDirtAirSlots, ProfileRecord::kAirTrickSlots, TrickKind::Air, "DirtBike");
  FillSlots(profile, *table, profile.mStreetGroundSlots, ProfileRecord::kGroundTrickSlots, TrickKind::Ground,
            "SuperMoto");
  // Set after FillSlots, which would otherwise put an ordinary trick into slot 3. The same holds
  // for the dirt slots below.
  profile.mStreetGroundSlots[3] = kTrickPowerDown;
  FillSlots(profile, *table, profile.mDirtGroundSlots, ProfileRecord::kGroundTrickSlots, TrickKind::Ground, "DirtBike");
  profile.mDirtGroundSlots[3] = kTrickPowerDown;
}

// ---- Image checks ----

bool GameDataManager::ValidateProfileRecord(const ProfileRecord& profile, const char* what) {
  // Looks for the terminating zero inside the array only, so that later string functions cannot
  // run past the name.
  if (std::memchr(profile.mName, 0, sizeof(profile.mName)) == nullptr) {
    DebugPrintf("Profiles: %s: the name is not terminated within %d bytes\n", what, int(ProfileRecord::kNameBytes));
    return false;
  }
  if (profile.mControlScheme > 1) {
    DebugPrintf("Profiles: %s: control scheme %u (0 or 1)\n", what, unsigned(profile.mControlScheme));
    return false;
  }
  for (int32_t p = 0; p < ProfileRecord::kLocalPlayers; ++p) {
    for (const ControlBinding& binding : profile.mBindings[p].mEntries) {
      if (binding.mPort >= 4) {
        DebugPrintf("Profiles: %s: a binding names controller port %u (0 to 3)\n", what, unsigned(binding.mPort));
        return false;
      }
    }
  }
  // The limits are the sizes of the tables in the record, not the number of levels or missions in
  // the game's level list.
  if (profile.mStoryLevel >= uint32_t(kLevelCount) || profile.mStoryMission >= uint32_t(ProfileRecord::kMissionSlots)) {
    DebugPrintf("Profiles: %s: story level %u mission %u is outside the tables\n", what, unsigned(profile.mStoryLevel),
                unsigned(profile.mStoryMission));
    return false;
  }
  for (int32_t item = 0; item < ProfileRecord::kUnlockCount; ++item) {
    // The bytes hold 0 for locked, 1 for unlocked and 2 for available from the start;
    // IsTrickUsable would treat any other value as locked.
    if (profile.mUnlocks[item] > 2) {
      DebugPrintf("Profiles: %s: unlock item %d holds %u (0 to 2)\n", what, int(item),
                  unsigned(profile.mUnlocks[item]));
      return false;
    }
  }
  for (int32_t level = 0; level < ProfileRecord::kLevelCount; ++level) {
    if (!IsFinite(profile.mLevels[level].mClock)) {
      DebugPrintf("Profiles: %s: level %d's clock is not a number\n", what, int(level));
      return false;
    }
    for (int32_t slot = 0; slot < ProfileRecord::kMissionSlots; ++slot) {
      const MissionBlock& block = profile.mLevels[level].mMissions[slot];
      struct Count {
        const char* mName;
        int32_t mValue;
        int32_t mCapacity;
      };
      // The counts are signed, so negative values are tested as well as values above the array's
      // capacity. A count equal to the capacity is a full list and passes.
      const Count counts[] = {
          {"used entity ids", block.mUsedEntityCount, MissionBlock::kUsedEntityCapacity},
          {"transfers", block.mTransferCount, MissionBlock::kTransferCapacity},
          {"objective records", block.mObjectiveCount, MissionBlock::kObjectiveCapacity},
          {"entity states", block.mEntityStateCount, MissionBlock::kEntityStateCapacity},
      };
      for (const Count& count : counts) {
        if (count.mValue < 0 || count.mValue > count.mCapacity) {
          DebugPrintf("Profiles: %s: level %d mission %d holds %d %s (0 to %d)\n", what, int(level), int(slot),
                      int(count.mValue), count.mName, int(count.mCapacity));
          return false;
        }
      }
    }
  }
  return true;
}

bool GameDataManager::ValidateImage(const uint8_t* image, uint32_t bytes) {
  // The size must match exactly; the offsets used below are those of the live class, so they fit
  // only an image of that same layout.
  if (image == nullptr || bytes != kImageBytes) {
    DebugPrintf("Profiles: the save image holds %u bytes, not %u\n", unsigned(bytes), unsigned(kImageBytes));
    return false;
  }
  // Read field by field from the bytes: the image is not a live manager.
  static_assert(std::is_standard_layout_v<ProfileRecord>);
  for (int32_t index = 0; index < kProfileCount; ++index) {
    ProfileRecord* profile = new (std::nothrow) ProfileRecord;
    if (profile == nullptr) {
      DebugPrintf("Profiles: no memory to check the save image\n");
      return false;
    }
    // Copying into a real record gives correct alignment, which the raw image bytes need not have.
    // Profile 1, for example, starts one sizeof(ProfileRecord) after the offset of mProfiles.
    std::memcpy(profile, image + offsetof(GameDataManager, mProfiles) + size_t(index) * sizeof(ProfileRecord),
                sizeof(ProfileRecord));
    char what[32];
    std::snprintf(what, sizeof(what), "profile %d", int(index));
    const bool valid = ValidateProfileRecord(*profile, what);
    // Freed before the result is looked at, so the early return does not leak the copy.
    delete profile;
    if (!valid) return false;
  }
  ProfileSettings settings;
  std::memcpy(&settings, image + offsetof(GameDataManager, mSettings), sizeof(settings));
  // The count is unsigned, so the upper limit alone is enough; a full list passes.
  if (settings.mSound.mJukeboxCount > SoundSettingsLevels::kJukeboxEntries) {
    DebugPrintf("Profiles: the jukebox list holds %u entries (0 to %u)\n", unsigned(settings.mSound.mJukeboxCount),
                unsigned(SoundSettingsLevels::kJukeboxEntries));
    return false;
  }
  const float levels[] = {settings.mSound.mEffects, settings.mSound.mMusic, settings.mSound.mSpeech,
                          settings.mEffectsVolume,  settings.mMusicVolume,  settings.mSpeechVolume};
  // Only infinities and NaN are refused. A finite level outside 0 to 1 passes this check.
  for (float level : levels) {
    if (!IsFinite(level)) {
      DebugPrintf("Profiles: a sound level or volume of the settings is not a number\n");
      return false;
    }
  }
  return true;
}
