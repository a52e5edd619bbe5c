// The profile record and the records inside it: control bindings, mission
// progress blocks with their objective and player records, and the per-level
// score tables.
//
// Rules:
// - Every structure here is part of the "Profiles" save image: its size and
//   every field offset are fixed (held by static_assert below) and written
//   byte for byte, padding included. No pointer, no virtual, no constructor
//   that would reorder or add bytes.
// - Indices handed in (level, slot, record number) are checked by the caller
//   as documented; the accessors below refuse with null where they can.
// - Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Control bindings ------------------------------------------------------

// Query codes of the pad manager: bit 31 a button mask in bits 0..15, bit 30 a
// stick-direction mask in bits 16..23, 0 unbound.
constexpr uint32_t kBindButtonA = 0x80000010u;
constexpr uint32_t kBindButtonB = 0x80000020u;
constexpr uint32_t kBindButtonX = 0x80000008u;
constexpr uint32_t kBindButtonY = 0x80000004u;
constexpr uint32_t kBindButtonBlack = 0x80000040u;
constexpr uint32_t kBindButtonWhite = 0x80001000u;
constexpr uint32_t kBindLeftTrigger = 0x80000400u;
constexpr uint32_t kBindRightTrigger = 0x80000800u;
constexpr uint32_t kBindPadUp = 0x80000080u;
constexpr uint32_t kBindPadDown = 0x80002000u;
constexpr uint32_t kBindPadLeft = 0x80004000u;
constexpr uint32_t kBindPadRight = 0x80008000u;
constexpr uint32_t kBindRightStickPress = 0x80000200u;
constexpr uint32_t kBindBack = 0x80000001u;
constexpr uint32_t kBindLeftStickRight = 0x40010000u;
constexpr uint32_t kBindLeftStickLeft = 0x40020000u;
constexpr uint32_t kBindLeftStickUp = 0x40040000u;
constexpr uint32_t kBindLeftStickDown = 0x40080000u;
constexpr uint32_t kBindRightStickRight = 0x40100000u;
constexpr uint32_t kBindRightStickLeft = 0x40200000u;
constexpr uint32_t kBindRightStickUp = 0x40400000u;
constexpr uint32_t kBindRightStickDown = 0x40800000u;

struct ControlBinding {
  uint32_t mPort;  // controller port; the player index for a default binding
  uint32_t mCode;  // pad-manager query code, 0 = unbound
};

// 33 actions x 2 schemes x 2 alternatives.
struct ControlBindingBlock {
  static constexpr int32_t kActionCount = 33;
  static constexpr int32_t kSchemeCount = 2;
  static constexpr int32_t kAlternativeCount = 2;
  static constexpr int32_t kEntryCount = kActionCount * kSchemeCount * kAlternativeCount;  // 132

  // Entry of action a (0..32), scheme s (0, 1), alternative b (0, 1); the
  // caller checks the ranges.
  static constexpr int32_t EntryIndex(int32_t action, int32_t scheme, int32_t alternative) {
    return alternative + 2 * scheme + 4 * action;
  }
  ControlBinding& Get(int32_t action, int32_t scheme, int32_t alternative) {
    return mEntries[EntryIndex(action, scheme, alternative)];
  }
  const ControlBinding& Get(int32_t action, int32_t scheme, int32_t alternative) const {
    return mEntries[EntryIndex(action, scheme, alternative)];
  }

  ControlBinding mEntries[kEntryCount];
};
static_assert(sizeof(ControlBindingBlock) == 1056);

// ---- Objective and player records ------------------------------------------

struct ObjectiveRecord {
  static constexpr int32_t kChildCount = 18;
  void Reset();

  uint32_t mChildDone[kChildCount];  // word j non-zero: child j of a container objective is done
  int32_t mState;                    // handed back to the objective on restore
  float mCompletion;                 // -1.0 = not done; 0.0 or more = done, the objective's result
};
static_assert(sizeof(ObjectiveRecord) == 80);
static_assert(offsetof(ObjectiveRecord, mState) == 72);
static_assert(offsetof(ObjectiveRecord, mCompletion) == 76);

// One of the 36 best values of a mission.
struct PlayerRecord {
  static constexpr int32_t kCount = 36;
  enum Kind : uint32_t { kKindFloat = 0, kKindInt = 1, kKindIntSet = 2 };

  // 1 when broken: kind 0 only; strict greater-than, or the first value.
  int32_t SubmitFloat(float value);
  // 1 when broken: kind 1 only; strict greater-than, or the first value.
  int32_t SubmitInt(int32_t value);
  // Set flag 1; kinds 1 and 2 take the value and announce.
  void SetInt(int32_t value);
  // Set flag 1; kind 1 adds 1, kind 0 adds 1.0 (both announce), kind 2 nothing more.
  void Increment();
  // Marks the record broken this session and announces it where the game
  // shows records (see GameDataManager.h for the hooks).
  void AnnounceBroken();

  uint32_t mSet;        // 1 when the record holds a value
  int32_t mIntValue;    // kinds 1 and 2
  float mFloatValue;    // kind 0
  uint32_t mBroken;     // broken this session
  uint32_t mResetWord;  // from the defaults table; kept in the file, read by nobody
  uint32_t mNumber;     // 0..35, index into the record message table
  uint32_t mKind;       // Kind
};
static_assert(sizeof(PlayerRecord) == 28);
static_assert(offsetof(PlayerRecord, mIntValue) == 4 && offsetof(PlayerRecord, mFloatValue) == 8);
static_assert(offsetof(PlayerRecord, mBroken) == 12 && offsetof(PlayerRecord, mResetWord) == 16);
static_assert(offsetof(PlayerRecord, mNumber) == 20 && offsetof(PlayerRecord, mKind) == 24);

// Record numbers the game feeds by name.
enum PlayerRecordNumber : int32_t {
  kRecordHighestJump = 0,
  kRecordLongestJump = 1,
  kRecordLongestAirtime = 2,
  kRecordLongestWheelie = 3,
  kRecordLongestStoppie = 4,
  kRecordHighestSpin = 5,
  kRecordBestAirTrick = 6,
  kRecordBestAirTrickId = 7,
  kRecordBestGroundTrick = 8,
  kRecordBestGroundTrickId = 9,
  kRecordBestComboScore = 10,
  kRecordLongPedToss = 11,
  kRecordTransfersFound = 12,
  kRecordPedestriansHit = 16,
  kRecordCollisions = 17,
  kRecordLongBloodSkid = 18,
  kRecordGreatestBloodLoss = 19,
  kRecordTotalBloodLoss = 20,
  kRecordCrashCount = 21,
  kRecordBailCount = 22,
  kRecordLongestBail = 23,
  kRecordHighestBail = 24,
  kRecordHighestBoneBreak = 25,
  kRecordBoneBreakTotal = 26,
  kRecordCrashScore = 27,
};

// The record message table: the string name of each record's announcement;
// "TEST1" marks a record that is never announced.
const char* GetRecordMessageName(int32_t record);
bool IsRecordSilent(int32_t record);

// ---- Mission block ---------------------------------------------------------

// A map entity's saved state (path entities).
struct SavedEntityState {
  uint32_t mEntityId;
  uint8_t mActive;
  uint8_t mState;
  uint8_t mPad[2];
  float mDistance;  // distance travelled along its path, world units
};
static_assert(sizeof(SavedEntityState) == 12);

// A view of a used-entity list: the ids and the count lie apart in the block.
class LevelIdList {
 public:
  static constexpr int32_t kCapacity = 30;
  LevelIdList(uint32_t* ids, int32_t* count) : mpIds(ids), mpCount(count) {}
  // Among the first count ids (a count outside 0..30 reads as clamped).
  bool Contains(uint32_t id) const;
  // Appends; a full list drops the id silently.
  void Add(uint32_t id);
  int32_t GetCount() const;

 private:
  uint32_t* mpIds;
  int32_t* mpCount;
};

struct MissionBlock {
  static constexpr int32_t kUsedEntityCapacity = LevelIdList::kCapacity;  // 30
  static constexpr int32_t kObjectiveCapacity = 22;
  static constexpr int32_t kTransferCapacity = 32;
  static constexpr int32_t kEntityStateCapacity = 10;
  static constexpr int32_t kProgressBytes = 10;

  // Numbers, kinds and defaults of the 36 records; clears the counts and the
  // objective records, keeps the saved entity states themselves.
  void Reset();
  LevelIdList GetUsedEntities() { return LevelIdList(mUsedEntityIds, &mUsedEntityCount); }
  // Records a found transfer (name hash) once; record 12 counts it.
  void AddTransfer(uint32_t id);
  PlayerRecord* GetRecord(int32_t record) {
    return record >= 0 && record < PlayerRecord::kCount ? &mRecords[record] : nullptr;
  }

  uint32_t mUsedEntityIds[kUsedEntityCapacity];
  ObjectiveRecord mObjectives[kObjectiveCapacity];
  uint32_t mDeportationDone;
  int32_t mTransferIds[kTransferCapacity];  // name hashes, -1 = empty
  int32_t mUsedEntityCount;
  int32_t mTransferCount;
  int32_t mObjectiveCount;
  SavedEntityState mEntityStates[kEntityStateCapacity];
  int32_t mEntityStateCount;
  PlayerRecord mRecords[PlayerRecord::kCount];
  uint8_t mProgressA[kProgressBytes];
  uint8_t mProgressB[kProgressBytes];
  uint8_t mProgressC[kProgressBytes];
  uint8_t mPad[2];
};
static_assert(sizeof(MissionBlock) == 3188);
static_assert(offsetof(MissionBlock, mObjectives) == 120);
static_assert(offsetof(MissionBlock, mDeportationDone) == 1880);
static_assert(offsetof(MissionBlock, mTransferIds) == 1884);
static_assert(offsetof(MissionBlock, mUsedEntityCount) == 2012);
static_assert(offsetof(MissionBlock, mTransferCount) == 2016);
static_assert(offsetof(MissionBlock, mObjectiveCount) == 2020);
static_assert(offsetof(MissionBlock, mEntityStates) == 2024);
static_assert(offsetof(MissionBlock, mEntityStateCount) == 2144);
static_assert(offsetof(MissionBlock, mRecords) == 2148);
static_assert(offsetof(MissionBlock, mProgressA) == 3156);
static_assert(offsetof(MissionBlock, mProgressB) == 3166);
static_assert(offsetof(MissionBlock, mProgressC) == 3176);

// ---- Profile record --------------------------------------------------------

struct LevelProgress {
  MissionBlock mMissions[2];
  float mClock;  // handed to the session's level clock when progress is restored
};
static_assert(sizeof(LevelProgress) == 6380);

struct ProfileRecord {
  static constexpr int32_t kLevelCount = 7;
  static constexpr int32_t kMissionSlots = 2;
  static constexpr int32_t kNameBytes = 32;
  static constexpr int32_t kUnlockCount = 266;
  static constexpr int32_t kBailPoseSlots = 4;
  static constexpr int32_t kAirTrickSlots = 8;
  static constexpr int32_t kGroundTrickSlots = 4;
  static constexpr int32_t kLocalPlayers = 2;

  // Every default of the record; the 56 reserved bytes stay as they are.
  void Reset();
  // Clears all 132 entries, then writes the default table with the player
  // index as the port word.
  static void SetDefaultBindings(ControlBindingBlock& block, uint32_t player);
  bool IsInUse() const { return mName[0] != '\0'; }
  // Level 0..6, slot 0..1; null outside them.
  MissionBlock* GetMissionBlock(int32_t level, int32_t slot);
  // Copies the name, cut at a character boundary to fit 31 bytes.
  void SetName(const char* name);

  ControlBindingBlock mBindings[kLocalPlayers];
  uint32_t mControlScheme;     // 0 or 1
  uint8_t mWorldMapLocation;   // last location chosen in single player
  uint8_t mWorldMapLocation2;  // front-end mode 1; only profile 0's is read
  uint8_t mPad2118[2];
  uint32_t mShownProgress;      // missions already shown on the world map
  uint32_t mStoryLevel;         // 0-based into the level table
  uint32_t mStoryMission;       // within that level
  uint32_t mCompletionCounter;  // after the last mission of the last level, 0..2
  int32_t mRider;               // chosen rider + 1, -1 = none
  uint8_t mReserved[56];        // never written by the game
  int32_t mBailPoseSlots[kBailPoseSlots];
  int32_t mReservedAirSlots[kAirTrickSlots];  // always -1
  int32_t mStreetAirSlots[kAirTrickSlots];    // "SuperMoto" tricks
  int32_t mDirtAirSlots[kAirTrickSlots];      // "DirtBike" tricks
  int32_t mDirtGroundSlots[kGroundTrickSlots];
  int32_t mStreetGroundSlots[kGroundTrickSlots];
  LevelProgress mLevels[kLevelCount];
  char mName[kNameBytes];  // UTF-8, zero-terminated; empty = slot not in use
  uint32_t mTaskReminderSeen[kLevelCount];
  uint8_t mUnlocks[kUnlockCount];  // 0 locked, 1 unlocked, 2 available from the start
  uint8_t mPad47326[2];
};
static_assert(sizeof(ProfileRecord) == 47328);
static_assert(offsetof(ProfileRecord, mBindings[1]) == 1056);
static_assert(offsetof(ProfileRecord, mControlScheme) == 2112);
static_assert(offsetof(ProfileRecord, mWorldMapLocation) == 2116);
static_assert(offsetof(ProfileRecord, mWorldMapLocation2) == 2117);
static_assert(offsetof(ProfileRecord, mShownProgress) == 2120);
static_assert(offsetof(ProfileRecord, mStoryLevel) == 2124);
static_assert(offsetof(ProfileRecord, mStoryMission) == 2128);
static_assert(offsetof(ProfileRecord, mCompletionCounter) == 2132);
static_assert(offsetof(ProfileRecord, mRider) == 2136);
static_assert(offsetof(ProfileRecord, mReserved) == 2140);
static_assert(offsetof(ProfileRecord, mBailPoseSlots) == 2196);
static_assert(offsetof(ProfileRecord, mReservedAirSlots) == 2212);
static_assert(offsetof(ProfileRecord, mStreetAirSlots) == 2244);
static_assert(offsetof(ProfileRecord, mDirtAirSlots) == 2276);
static_assert(offsetof(ProfileRecord, mDirtGroundSlots) == 2308);
static_assert(offsetof(ProfileRecord, mStreetGroundSlots) == 2324);
static_assert(offsetof(ProfileRecord, mLevels) == 2340);
static_assert(offsetof(ProfileRecord, mName) == 47000);
static_assert(offsetof(ProfileRecord, mTaskReminderSeen) == 47032);
static_assert(offsetof(ProfileRecord, mUnlocks) == 47060);

// ---- Score table -----------------------------------------------------------

// One per level: the objective progress of its non-story missions and the
// best three Vedar Odid scores.
struct ScoreTable {
  static constexpr int32_t kObjectiveCount = 7;
  static constexpr int32_t kBestCount = 3;
  void Reset();
  // Strictly greater scores move in; an equal score changes nothing.
  void InsertTop3(int32_t score);
  static void ResetAll(ScoreTable* tables, int32_t count);

  ObjectiveRecord mObjectives[kObjectiveCount];
  int32_t mBest[kBestCount];  // highest first
};
static_assert(sizeof(ScoreTable) == 572);
static_assert(offsetof(ScoreTable, mBest) == 560);
