// The profile record's defaults and the record operations: bindings, mission
// blocks with their player records, transfers, used-entity lists and the
// score tables.
#include "game/profiles/ProfileRecord.h"

#include <cstring>

#include "game/profiles/GameDataManager.h"

namespace {

// The default bindings of scheme 0: action, alternative 0, alternative 1.
struct DefaultBinding {
  // The action index handed to ControlBindingBlock::Get.
  int32_t mAction;
  // Both alternatives carry the same code except for actions 2 to 5, which pair the left stick
  // with the pad.
  uint32_t mCodes[2];
};
// Actions are looked up by mAction, not by row, so the gap at 8 is harmless to the rows after it.
// One code may serve several actions: kBindButtonX stands for both 11 and 13.
constexpr DefaultBinding kDefaultBindings[] = {
    {0, {kBindButtonA, kBindButtonA}},
    {1, {kBindButtonB, kBindButtonB}},
    {2, {kBindLeftStickLeft, kBindPadLeft}},
    {3, {kBindLeftStickRight, kBindPadRight}},
    {4, {kBindLeftStickUp, kBindPadUp}},
    {5, {kBindLeftStickDown, kBindPadDown}},
    {6, {kBindButtonWhite, kBindButtonWhite}},
    {7, {kBindLeftTrigger, kBindLeftTrigger}},
    // Action 8 has no default.
    {9, {kBindRightTrigger, kBindRightTrigger}},
    {10, {kBindButtonWhite, kBindButtonWhite}},
    {11, {kBindButtonX, kBindButtonX}},
    {12, {kBindButtonY, kBindButtonY}},
    {13, {kBindButtonX, kBindButtonX}},
    {14, {kBindRightStickUp, kBindRightStickUp}},
    {15, {kBindRightStickDown, kBindRightStickDown}},
    {16, {kBindRightStickLeft, kBindRightStickLeft}},
    {17, {kBindRightStickRight, kBindRightStickRight}},
    {18, {kBindRightStickPress, kBindRightStickPress}},
    {19, {kBindLeftStickUp, kBindLeftStickUp}},
    {20, {kBindLeftStickDown, kBindLeftStickDown}},
    {21, {kBindLeftStickLeft, kBindLeftStickLeft}},
    {22, {kBindLeftStickRight, kBindLeftStickRight}},
    {23, {kBindButtonBlack, kBindButtonBlack}},
    {24, {kBindButtonBlack, kBindButtonBlack}},
    {25, {kBindLeftTrigger, kBindLeftTrigger}},
    {26, {kBindRightTrigger, kBindRightTrigger}},
    {27, {kBindRightStickUp, kBindRightStickUp}},
    {28, {kBindRightStickDown, kBindRightStickDown}},
    {29, {kBindRightStickLeft, kBindRightStickLeft}},
    {30, {kBindRightStickRight, kBindRightStickRight}},
    {31, {kBindRightStickPress, kBindRightStickPress}},
    {32, {kBindBack, kBindBack}},
};

// The 36 records: kind, word 16, default (0 = none) and message.
struct RecordDefault {
  // Compared with PlayerRecord's kind constants; it decides whether the default and later
  // submissions use the integer or the float value.
  uint32_t mKind;
  uint32_t mResetWord;
  // Held as a float for integer records too; MissionBlock::Reset converts it, so 540.0f becomes
  // 540.
  float mDefault;
  const char* mMessage;
};
// Doubles as a marker: a record with this name can be broken, but gives no notice, sound or
// session event.
constexpr const char* kSilent = "TEST1";
// The row index is the record number, and each saved record keeps that number to find its message,
// so moving rows would give existing saves the wrong messages. Too few rows would still compile
// and leave null messages, which the strcmp in IsRecordSilent cannot take.
constexpr RecordDefault kRecordDefaults[PlayerRecord::kCount] = {
    {0, 1, 20.0f, "MESSAGE_NEW_RECORD_HIGHEST_JUMP"},
    {0, 1, 30.0f, "MESSAGE_NEW_RECORD_LONGEST_JUMP"},
    {0, 1, 2.0f, "MESSAGE_NEW_RECORD_LONGEST_AIRTIME"},
    {0, 1, 60.0f, "MESSAGE_NEW_RECORD_LONGEST_WHEELIE"},
    {0, 1, 60.0f, "MESSAGE_NEW_RECORD_LONGEST_STOPPIE"},
    {1, 1, 540.0f, "MESSAGE_NEW_RECORD_HIGHEST_SPIN"},
    {1, 1, 3000.0f, "MESSAGE_NEW_RECORD_BEST_AIR_TRICK"},
    {2, 1, 0.0f, kSilent},
    {1, 1, 2000.0f, "MESSAGE_NEW_RECORD_BEST_GROUND_TRICK"},
    {2, 1, 0.0f, kSilent},
    {1, 1, 6000.0f, "MESSAGE_NEW_RECORD_BEST_COMBO_SCORE"},
    {0, 1, 5.0f, "MESSAGE_NEW_RECORD_LONG_PED_TOSS"},
    {1, 0, 5.0f, kSilent},  // transfers found
    {0, 1, 0.0f, kSilent},
    {0, 1, 0.0f, kSilent},
    {0, 0, 0.0f, kSilent},
    {1, 0, 0.0f, kSilent},
    {1, 0, 0.0f, kSilent},
    {0, 1, 40.0f, "MESSAGE_NEW_RECORD_LONG_BLOOD_SKID"},
    {0, 1, 4.0f, "MESSAGE_NEW_RECORD_GREATEST_BLOOD_LOSS"},
    {0, 0, 20.0f, kSilent},
    {1, 0, 0.0f, kSilent},
    {1, 0, 0.0f, kSilent},
    {0, 1, 20.0f, "MESSAGE_NEW_RECORD_LONGEST_BAIL"},
    {0, 1, 10.0f, "MESSAGE_NEW_RECORD_HIGHEST_BAIL"},
    {1, 1, 3.0f, "MESSAGE_NEW_RECORD_HIGHEST_BONE_BREAK"},
    {1, 0, 10.0f, kSilent},
    {1, 1, 3000.0f, "MESSAGE_NEW_RECORD_CRASH_SCORE"},
    {0, 1, 0.0f, kSilent},
    {0, 1, 0.0f, kSilent},
    {0, 1, 0.0f, kSilent},
    {0, 1, 0.0f, kSilent},
    {0, 1, 0.0f, kSilent},
    {0, 1, 0.0f, kSilent},
    {0, 1, 0.0f, kSilent},
    {0, 1, 0.0f, kSilent},
};

// Mission types and the activity type whose records stay silent: tag, theft,
// elimination, stunt contest, race; a race activity.
bool IsSilentMode(int32_t missionType, int32_t activityType) {
  // The mission type is tested first and the activity only for types not listed: type 11 is silent
  // with activity 2 and announced with activity 0.
  switch (missionType) {
    case 7:
    case 8:
    case 9:
    case 10:
    case 12: return true;
    default: return activityType == 2;
  }
}

}  // namespace

// Accepts any number and never returns null; one outside the table gives the silent name.
const char* GetRecordMessageName(int32_t record) {
  return record >= 0 && record < PlayerRecord::kCount ? kRecordDefaults[record].mMessage : kSilent;
}

// Compares the text, so the result does not depend on where the strings are stored.
bool IsRecordSilent(int32_t record) { return std::strcmp(GetRecordMessageName(record), kSilent) == 0; }

// ---- ObjectiveRecord ----

void ObjectiveRecord::Reset() {
  std::memset(mChildDone, 0, sizeof(mChildDone));
  mState = 0;
  // Minus one keeps a fresh objective distinct from one stored with a completion of 0.
  mCompletion = -1.0f;
}

// ---- PlayerRecord ----

void PlayerRecord::AnnounceBroken() {
  // Set before the silent checks, so a broken record is flagged even when nothing is shown to the
  // player.
  mBroken = 1;
  ProfileServices& services = GetProfileServices();
  if (IsSilentMode(services.GetMissionType(), services.GetActivityType())) return;
  // A number outside the table (a damaged record) reads as silent.
  const int32_t record = mNumber < uint32_t(kCount) ? int32_t(mNumber) : -1;
  // The -1 of a number outside the table stops here, so the session event carries only valid
  // record numbers.
  if (IsRecordSilent(record)) return;
  services.ShowRecordNotice(GetRecordMessageName(record));
  services.PlayRecordBrokenSound();
  services.SendRecordBroken(record);
}

// Returns 1 when the value was stored and 0 otherwise, also for a record of another kind. An unset
// record takes the first value; a set one must be strictly beaten: against 20.0, another 20.0 is
// refused and 20.5 is stored.
int32_t PlayerRecord::SubmitFloat(float value) {
  if (mKind != kKindFloat) return 0;
  // Written as a negated comparison so that a NaN, which is never greater, cannot replace a set
  // record.
  if (mSet != 0 && !(value > mFloatValue)) return 0;
  mSet = 1;
  mFloatValue = value;
  AnnounceBroken();
  return 1;
}

// The integer twin of SubmitFloat: against 6000, a second 6000 returns 0 and 6001 is stored and
// announced.
int32_t PlayerRecord::SubmitInt(int32_t value) {
  if (mKind != kKindInt) return 0;
  if (mSet != 0 && !(value > mIntValue)) return 0;
  mSet = 1;
  mIntValue = value;
  AnnounceBroken();
  return 1;
}

// Unlike SubmitInt, this makes no comparison, so a lower value also replaces the old one and is
// announced. A float record is marked as set but keeps its value.
void PlayerRecord::SetInt(int32_t value) {
  mSet = 1;
  if (mKind != kKindInt && mKind != kKindIntSet) return;
  mIntValue = value;
  AnnounceBroken();
}

// Each call on an integer or float record goes through AnnounceBroken, since a raised counter
// always counts as broken. The remaining kind is only marked as set.
void PlayerRecord::Increment() {
  mSet = 1;
  if (mKind == kKindInt) {
    // A counter that reached the top stays there rather than wrapping.
    if (mIntValue < INT32_MAX) ++mIntValue;
    AnnounceBroken();
  } else if (mKind == kKindFloat) {
    mFloatValue += 1.0f;
    AnnounceBroken();
  }
}

// ---- LevelIdList ----

int32_t LevelIdList::GetCount() const {
  // The count lives in saved data, so it is limited before it serves as a loop bound or index: -3
  // reads as 0, and anything above kCapacity reads as kCapacity.
  const int32_t count = *mpCount;
  return count < 0 ? 0 : (count > kCapacity ? kCapacity : count);
}

bool LevelIdList::Contains(uint32_t id) const {
  const int32_t count = GetCount();
  for (int32_t i = 0; i < count; ++i) {
    if (mpIds[i] == id) return true;
  }
  return false;
}

// Does not look for duplicates; a caller that wants each id once has to ask Contains first. A full
// list drops the id without a message.
void LevelIdList::Add(uint32_t id) {
  // Using the limited count also repairs a bad one: with -3 stored, the id goes into slot 0 and
  // the count becomes 1.
  const int32_t count = GetCount();
  if (count >= kCapacity) return;
  mpIds[count] = id;
  *mpCount = count + 1;
}

// ---- MissionBlock ----

void MissionBlock::Reset() {
  std::memset(mUsedEntityIds, 0, sizeof(mUsedEntityIds));
  for (ObjectiveRecord& objective : mObjectives) objective.Reset();
  mDeportationDone = 0;
  // AddTransfer searches every slot whatever the count, so empty slots need a value that is not a
  // normal id; with zeros, a transfer with id 0 would look already found.
  for (int32_t& id : mTransferIds) id = -1;
  mUsedEntityCount = 0;
  mTransferCount = 0;
  mObjectiveCount = 0;
  // The saved entity states stay; only their count goes.
  mEntityStateCount = 0;
  for (int32_t n = 0; n < PlayerRecord::kCount; ++n) {
    PlayerRecord& record = mRecords[n];
    const RecordDefault& defaults = kRecordDefaults[n];
    // AnnounceBroken finds the message through this number, so it must equal the record's index.
    record.mNumber = uint32_t(n);
    record.mKind = defaults.mKind;
    record.mResetWord = defaults.mResetWord;
    record.mIntValue = 0;
    record.mFloatValue = 0.0f;
    record.mBroken = 0;
    // A positive default counts as a record already set, so the player has to beat it. A default
    // of 0 stores no starting value.
    if (defaults.mDefault > 0.0f) {
      if (defaults.mKind == PlayerRecord::kKindInt) {
        record.mIntValue = int32_t(defaults.mDefault);
      } else {
        record.mFloatValue = defaults.mDefault;
      }
      record.mSet = 1;
    }
  }
  std::memset(mProgressA, 0, sizeof(mProgressA));
  std::memset(mProgressB, 0, sizeof(mProgressB));
  std::memset(mProgressC, 0, sizeof(mProgressC));
}

void MissionBlock::AddTransfer(uint32_t id) {
  // A transfer found before returns here, so it neither raises the count nor announces anything
  // again.
  for (int32_t i = 0; i < kTransferCapacity; ++i) {
    if (uint32_t(mTransferIds[i]) == id) return;
  }
  // The block has room for 32; a further transfer (or a damaged count) is
  // not stored, so nothing past the slots is ever written.
  if (mTransferCount < 0 || mTransferCount >= kTransferCapacity) return;
  // With 31 stored, the id goes into slot 31 and the count becomes 32, after which the test above
  // turns further ids away.
  mTransferIds[mTransferCount++] = int32_t(id);
  // The record starts from its default of 5, so the first transfer found brings it to 6.
  PlayerRecord& found = mRecords[kRecordTransfersFound];
  found.mSet = 1;
  if (found.mKind == PlayerRecord::kKindFloat) {
    found.mFloatValue += 1.0f;
  } else if (found.mIntValue < INT32_MAX) {
    // A count at the top (a damaged save) stays there rather than wrapping.
    ++found.mIntValue;
  }
  found.AnnounceBroken();
}

// ---- ProfileRecord ----

void ProfileRecord::SetDefaultBindings(ControlBindingBlock& block, uint32_t player) {
  // Clearing first leaves zeros in whatever the table does not name, such as action 8 and the
  // schemes other than 0. The player number becomes the port of each default binding.
  std::memset(&block, 0, sizeof(block));
  for (const DefaultBinding& binding : kDefaultBindings) {
    for (int32_t b = 0; b < ControlBindingBlock::kAlternativeCount; ++b) {
      ControlBinding& entry = block.Get(binding.mAction, 0, b);
      entry.mPort = player;
      entry.mCode = binding.mCodes[b];
    }
  }
}

void ProfileRecord::Reset() {
  SetDefaultBindings(mBindings[0], 0);
  SetDefaultBindings(mBindings[1], 1);
  mControlScheme = 0;
  mWorldMapLocation = 0;
  mWorldMapLocation2 = 0;
  // The padding is cleared by hand because the record is saved byte for byte and would otherwise
  // carry leftover memory into the file.
  mPad2118[0] = mPad2118[1] = 0;
  mShownProgress = 1;
  mStoryLevel = 1;
  mStoryMission = 0;
  mCompletionCounter = 0;
  mRider = -1;
  for (int32_t level = 0; level < kLevelCount; ++level) {
    mLevels[level].mClock = 0.0f;
    mTaskReminderSeen[level] = 0;
    for (MissionBlock& block : mLevels[level].mMissions) block.Reset();
  }
  static constexpr int32_t kBailPoses[kBailPoseSlots] = {111, 112, 113, 114};
  static constexpr int32_t kDirtGround[kGroundTrickSlots] = {103, 104, 105, 4};
  static constexpr int32_t kStreetGround[kGroundTrickSlots] = {128, 129, 130, 4};
  std::memcpy(mBailPoseSlots, kBailPoses, sizeof(kBailPoses));
  for (int32_t i = 0; i < kAirTrickSlots; ++i) {
    // Air slots start empty at -1, while the bail and ground slots below get fixed tricks.
    // GameDataManager::PickDefaultTricks is the step that fills slots from the unlocks.
    mReservedAirSlots[i] = -1;
    mStreetAirSlots[i] = -1;
    mDirtAirSlots[i] = -1;
  }
  std::memcpy(mDirtGroundSlots, kDirtGround, sizeof(kDirtGround));
  std::memcpy(mStreetGroundSlots, kStreetGround, sizeof(kStreetGround));
  std::memset(mName, 0, sizeof(mName));
  std::memset(mUnlocks, 0, sizeof(mUnlocks));
  mPad47326[0] = mPad47326[1] = 0;
}

// Both indices count from 0, and anything outside the tables, including -1, gives null, so callers
// must test the result.
MissionBlock* ProfileRecord::GetMissionBlock(int32_t level, int32_t slot) {
  if (level < 0 || level >= kLevelCount || slot < 0 || slot >= kMissionSlots) return nullptr;
  return &mLevels[level].mMissions[slot];
}

void ProfileRecord::SetName(const char* name) {
  // Clears the whole field, which supplies the terminator and removes the tail of a longer old
  // name from the saved image. The argument must not point into mName, as it would be wiped before
  // it is read.
  std::memset(mName, 0, sizeof(mName));
  if (name == nullptr) return;
  size_t length = std::strlen(name);
  if (length > size_t(kNameBytes - 1)) {
    // One byte stays free for the terminator. If the limit falls after the first byte of a
    // three-byte UTF-8 character, name[length] is its second byte; one step back reaches the lead
    // byte, which is then left out with the rest.
    length = kNameBytes - 1;
    // Never cut inside a character: step back over continuation bytes.
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0u) == 0x80u) --length;
  }
  std::memcpy(mName, name, length);
}

// ---- ScoreTable ----

void ScoreTable::Reset() {
  for (ObjectiveRecord& objective : mObjectives) objective.Reset();
  for (int32_t& best : mBest) best = 0;
}

// The caller vouches for the count; it must not exceed the number of tables behind the pointer.
void ScoreTable::ResetAll(ScoreTable* tables, int32_t count) {
  for (int32_t i = 0; i < count; ++i) tables[i].Reset();
}

// A score equal to one of the three changes nothing, so 50 on (100, 50, 10)
// leaves the table as it is rather than giving (100, 50, 50).
void ScoreTable::InsertTop3(int32_t score) {
  // Goes from the best place down and stops at the first one the score reaches: 70 on (100, 50,
  // 10) passes 100, beats 50 and gives (100, 70, 50). A score below all three falls through
  // unchanged, and since a reset table holds zeros, 0 or less is not entered there.
  for (int32_t place = 0; place < kBestCount; ++place) {
    if (score < mBest[place]) continue;
    if (score == mBest[place]) return;
    // Shifts from the bottom up so that each score is copied before it is overwritten; going down
    // would repeat one score in the places below.
    for (int32_t below = kBestCount - 1; below > place; --below) mBest[below] = mBest[below - 1];
    mBest[place] = score;
    return;
  }
}
