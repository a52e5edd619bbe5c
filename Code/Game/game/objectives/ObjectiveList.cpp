// The objective list: loading, the per-frame booking, the deportation, and
// the stored progress of a level (restore, apply, save).
#include "game/objectives/ObjectiveList.h"

#include <strings.h>
#include <cmath>
#include <new>

#include "Kiln/DebugOutput.h"
#include "core/files/Files.h"
#include "core/serial/Serial.h"
#include "game/objectives/Objective.h"
#include "game/objectives/UnlockManager.h"
#include "game/profiles/Profiles.h"
#include "game/setup/Setup.h"

namespace {

// Null outside a visit, so code that asks for the list through GetObjectiveList has to test the
// pointer first.
ObjectiveList* gpList = nullptr;

// These are indices for MissionBlock::GetRecord. Records 13 and 14 take the total time at the
// deportation and at the last objective, and record 15 gathers the run seconds that StoreRunTime
// adds, which SetTimeRecord uses as its base.
constexpr int32_t kRecordAllDone = 14;
constexpr int32_t kRecordDeportation = 13;
constexpr int32_t kRecordEarlierRuns = 15;
constexpr int32_t kLevelNameBytes = 128;

// Said once a run: progress that has nowhere to go.
void SayNotStored() {
  static bool said = false;
  if (said) return;
  said = true;
  const GameSetup& setup = GetGameSetup();
  DebugPrintf(
      "Objectives: no profile store for level %d, mission slot %d (mission type %d); objective progress and "
      "records are not stored\n",
      int(setup.mLevel), int(setup.mMissionSlot), int(setup.mMissionType));
}

// Null covers both a missing manager and a level and slot without a block; callers treat the two
// alike, as nowhere to store.
MissionBlock* CurrentBlock() {
  const GameSetup& setup = GetGameSetup();
  GameDataManager* manager = GetGameDataManager();
  return manager != nullptr ? manager->GetCurrentMissionBlock(setup.mLevel, setup.mMissionSlot) : nullptr;
}

// A float record takes the run clock plus the earlier visits' run time.
void SetTimeRecord(MissionBlock& block, int32_t number) {
  // Both records are fetched before anything is written, so a missing one leaves the block as it
  // was. With 120.0 s from earlier visits and a run clock of 35.5 s the record becomes 155.5.
  PlayerRecord* record = block.GetRecord(number);
  const PlayerRecord* earlier = block.GetRecord(kRecordEarlierRuns);
  if (record == nullptr || earlier == nullptr) return;
  record->mSet = 1;
  if (record->mKind == PlayerRecord::kKindFloat) {
    record->mFloatValue = GetObjectiveServices().GetRunClock() + earlier->mFloatValue;
  }
  record->AnnounceBroken();
}

// Objective i takes record i: its completion value and state, done when the
// value is 0.0 or more, and its children marked.
void ApplyRecords(ObjectiveList& list, ObjectiveRecord* records, int32_t capacity) {
  // The list and the store have separate limits, so the smaller one bounds the walk.
  const int32_t count = list.GetCount() < capacity ? list.GetCount() : capacity;
  for (int32_t i = 0; i < count; ++i) {
    Objective* objective = list.GetObjective(i);
    const ObjectiveRecord& record = records[i];
    objective->mCompletion = record.mCompletion;
    objective->SetState(record.mState);
    // A negative value means unfinished (a new objective starts at -1.0), and such an objective
    // gets its partial state back without the done flag. Booking goes together with SetDone: an
    // objective that is done but not booked would be booked again by the next Update, with a
    // second announcement and a new completion time.
    if (record.mCompletion >= 0.0f) {
      objective->SetDone();
      list.SetBooked(i);
      DebugTrace("Objectives: objective %d (%s) done on an earlier visit\n", int(i),
                 Objective::GetKindName(objective->GetKind()));
    }
    // ContainerObjective ignores SetState, so these marks are the only stored progress that
    // reaches it.
    for (int32_t j = 0; j < ObjectiveRecord::kChildCount; ++j) {
      if (record.mChildDone[j] != 0) objective->SetChildDone(j);
    }
  }
}

}  // namespace

ObjectiveList* GetObjectiveList() { return gpList; }

// A second call during a visit keeps the existing list and the objectives loaded into it.
bool CreateObjectiveList() {
  if (gpList != nullptr) return true;
  gpList = new (std::nothrow) ObjectiveList();
  if (gpList == nullptr) DebugPrintf("Objectives: no memory for the objective list\n");
  return gpList != nullptr;
}

void DeleteObjectiveList() {
  if (gpList == nullptr) return;
  gpList->Clear();
  delete gpList;
  gpList = nullptr;
}

ObjectiveList::ObjectiveList() = default;

// Clear leaves the count at 0, so this call finds nothing to delete when DeleteObjectiveList has
// already cleared the list.
ObjectiveList::~ObjectiveList() { Clear(); }

int32_t ObjectiveList::GetCapacityForMission() {
  return GetGameSetup().mMissionType == kStoryMission ? kCapacity : kOtherMissionCapacity;
}

// The store is looked up on each call and not cached, so the result follows the game setup's
// current level, slot and mission type. The index is checked against the room of the store chosen,
// not against the number of loaded objectives.
ObjectiveRecord* ObjectiveList::GetRecord(int32_t i) {
  const GameSetup& setup = GetGameSetup();
  GameDataManager* manager = GetGameDataManager();
  if (manager == nullptr || i < 0) return nullptr;
  if (setup.mMissionType == kStoryMission) {
    MissionBlock* block = manager->GetCurrentMissionBlock(setup.mLevel, setup.mMissionSlot);
    return block != nullptr && i < MissionBlock::kObjectiveCapacity ? &block->mObjectives[i] : nullptr;
  }
  ScoreTable* table = manager->GetScoreTable(setup.mLevel);
  return table != nullptr && i < ScoreTable::kObjectiveCount ? &table->mObjectives[i] : nullptr;
}

Objective* ObjectiveList::GetObjective(int32_t i) const { return i >= 0 && i < mCount ? mpObjectives[i] : nullptr; }

void ObjectiveList::SetBooked(int32_t i) {
  if (i >= 0 && i < mCount) mDone[i] = 1;
}

// The caller gives up the objective whatever the result. Null is accepted and returns false, so
// LoadObjectives can pass on what Create returns without a test.
bool ObjectiveList::Add(Objective* objective) {
  if (objective == nullptr) return false;
  const int32_t capacity = GetCapacityForMission();
  if (mCount >= capacity) {
    DebugPrintf("Objectives: a level holds at most %d objectives in this mission; the %s objective is left out\n",
                int(capacity), Objective::GetKindName(objective->GetKind()));
    // Create has already loaded the objective, so its listener may be registered; deleting it
    // first would leave the event source with a dangling pointer.
    objective->RemoveListeners();
    delete objective;
    return false;
  }
  mpObjectives[mCount] = objective;
  mDone[mCount] = 0;
  ++mCount;
  return true;
}

// An element that yields no objective does not stop the walk and takes no index. If the second of
// three cannot be made, the third becomes objective 1 and uses record 1, so stored progress
// depends on which elements load.
void ObjectiveList::LoadObjectives(cSerialiser& s) {
  if (!s.BeginObject("DeportationObjective", cSerialiser::kObjectPlain)) return;
  bool more = true;
  while (more) {
    Add(Objective::Create(s));
    more = s.NextSibling("DeportationObjective");
  }
  s.EndObject("DeportationObjective");
}

namespace {

bool LoadFromStream(ObjectiveList& list, cStream* stream, const char* levelName) {
  cXMLSerialiser s(stream, cSerialiser::TextLog, 1.0f);
  // Most keys are optional: a missing one is no error of the file.
  s.SetReportMask(cSerialiser::kSeverityMissing);
  if (!s.Open()) return false;
  bool found = false;
  if (s.BeginObject("DeportationObjectiveList", cSerialiser::kObjectPlain)) {
    bool more = true;
    while (more && !found) {
      // Cleared for each element, so one without "LevelName" is compared as an empty name and not
      // with the name of the element before it.
      char name[kLevelNameBytes] = {};
      s.Serialise("LevelName", name);
      if (levelName != nullptr && strcasecmp(name, levelName) == 0) {
        found = true;
        list.LoadObjectives(s);
      } else {
        more = s.NextSibling("DeportationObjectiveList");
      }
    }
    s.EndObject("DeportationObjectiveList");
  }
  s.Close();
  return found;
}

}  // namespace

// True means that the level's element was found, even if no objective could be made from it; false
// covers an unreadable file and an absent level.
bool ObjectiveList::Load(const char* fileName, const char* levelName) {
  cFileSystemManager* files = cFileSystemManager::Instance();
  cStream* stream = files != nullptr && fileName != nullptr ? files->Open(fileName, kOpenRead, 0) : nullptr;
  if (stream == nullptr) {
    DebugPrintf("Objectives: %s cannot be read; no objectives loaded\n", fileName != nullptr ? fileName : "(none)");
    return false;
  }
  const bool found = LoadFromStream(*this, stream, levelName);
  if (!found) DebugPrintf("Objectives: %s has no objectives for level \"%s\"\n", fileName, levelName);
  DebugTrace("Objectives: %s, level \"%s\": %d objectives\n", fileName, levelName, int(mCount));
  return found;
}

bool ObjectiveList::LoadFromMemory(const char* text, uint32_t bytes, const char* levelName) {
  // The cast only satisfies the stream's parameter type; the stream is opened for reading and
  // lives no longer than this call.
  cFixedMemoryStream stream(const_cast<char*>(text), bytes, static_cast<int32_t>(bytes), kOpenRead);
  return LoadFromStream(*this, &stream, levelName);
}

// The result is a full count only when *allRequired stays true. With objectives 0 and 2 booked and
// a required objective 1 open, the walk stops at 1 and returns 1, not 2.
int32_t ObjectiveList::CountDone(bool* allRequired) const {
  int32_t done = 0;
  *allRequired = true;
  for (int32_t i = 0; i < mCount; ++i) {
    if (mDone[i] != 0) {
      ++done;
    } else if (mpObjectives[i]->mbRequired != 0) {
      *allRequired = false;
      break;
    }
  }
  return done;
}

void ObjectiveList::Book(int32_t i) {
  ObjectiveServices& services = GetObjectiveServices();
  // Read once, so that the stored record and the objective carry the same completion time.
  const float clock = services.GetLevelClock();
  if (ObjectiveRecord* record = GetRecord(i)) record->mCompletion = clock;
  // Listeners receive the index and look the objective up in the list, as
  // UnlockManager::OnSessionEvent does, so the objective must still be at that index here.
  NotifySessionEvent(kObjectiveDone, i);
  mDone[i] = 1;
  mpObjectives[i]->mCompletion = clock;
  DebugTrace("Objectives: objective %d (%s) done at %.2f s\n", int(i),
             Objective::GetKindName(mpObjectives[i]->GetKind()), double(clock));

  const GameSetup& setup = GetGameSetup();
  // Other mission types have no deportation and no time records, so booking ends here for them.
  if (setup.mMissionType != kStoryMission) return;
  bool allRequired = false;
  const int32_t done = CountDone(&allRequired);
  const MissionInfo* mission = services.GetMissionInfo(setup.mLevel, setup.mMissionSlot);
  // Without mission data, every loaded objective is needed.
  const int32_t required = mission != nullptr ? mission->mDeportationObjectivesRequired : mCount;
  // Both conditions must hold: with 3 needed, three booked optional objectives are not enough
  // while a required one is open. The done flag keeps objectives finished later from completing
  // the deportation a second time.
  if (mbDeportationDone == 0 && allRequired && done >= required) {
    // While a mission is running the completion is only noted, and Update carries it out once the
    // mission has stopped.
    if (services.IsMissionRunning()) {
      mbDeferredCompletion = 1;
    } else {
      CompleteDeportation();
    }
  }
  // CountDone reaches mCount only if it never stopped early, so equality means that each objective
  // is booked.
  if (done == mCount) {
    NotifySessionEvent(kObjectivesAllDone, 0);
    if (MissionBlock* block = CurrentBlock()) SetTimeRecord(*block, kRecordAllDone);
  }
}

void ObjectiveList::Update() {
  for (int32_t i = 0; i < mCount; ++i) {
    if (mDone[i] != 0) continue;
    Objective* objective = mpObjectives[i];
    objective->PerFrameCheck();
    ObjectiveRecord* record = GetRecord(i);
    if (record != nullptr) {
      // Stored before the done test below, so the record already holds the final state when Book
      // adds the completion time.
      record->mState = objective->GetState();
      int32_t children = objective->GetChildCount();
      if (children > ObjectiveRecord::kChildCount) children = ObjectiveRecord::kChildCount;
      for (int32_t j = 0; j < children; ++j) {
        // Marks are only ever set here, so a child once stored as done stays done in the record.
        if (objective->IsChildDone(j) && record->mChildDone[j] == 0) record->mChildDone[j] = 1;
      }
    } else {
      SayNotStored();
    }
    if (objective->IsDone()) Book(i);
  }
  // Tested after the loop, so objectives that finish in this frame are booked before a postponed
  // completion runs.
  if (mbDeferredCompletion != 0 && !GetObjectiveServices().IsMissionRunning()) {
    mbDeferredCompletion = 0;
    CompleteDeportation();
  }
}

void ObjectiveList::CompleteDeportation() {
  const GameSetup& setup = GetGameSetup();
  ObjectiveServices& services = GetObjectiveServices();
  GameDataManager* manager = GetGameDataManager();
  ProfileRecord* profile = manager != nullptr ? manager->GetCurrentProfile() : nullptr;
  // The story moves on only when the profile stands at exactly this mission; replaying level 1
  // with the profile at level 2 changes nothing. The tests for negative numbers come first because
  // -1 cast to unsigned is 4294967295 and could equal a stored value.
  if (profile != nullptr && setup.mLevel >= 0 && setup.mMissionSlot >= 0 &&
      profile->mStoryLevel == static_cast<uint32_t>(setup.mLevel) &&
      profile->mStoryMission == static_cast<uint32_t>(setup.mMissionSlot)) {
    manager->AdvanceProgress();
  }
  mbDeportationDone = 1;
  UnlockManager::Get().UnlockLevelWon();
  const MissionInfo* mission = services.GetMissionInfo(setup.mLevel, setup.mMissionSlot);
  if (mission != nullptr) services.SendEntityMessage(mission->mDeportationTrigger, 0);
  DebugTrace("Objectives: the deportation of level %d, mission slot %d is complete\n", int(setup.mLevel),
             int(setup.mMissionSlot));
  MissionBlock* block = CurrentBlock();
  // By now the unlocks and the map message have gone out; without a block only the stored flag and
  // time are lost.
  if (block == nullptr) {
    SayNotStored();
    return;
  }
  block->mDeportationDone = 1;
  SetTimeRecord(*block, kRecordDeportation);
}

void ObjectiveList::Clear() {
  for (int32_t i = 0; i < mCount; ++i) {
    mpObjectives[i]->RemoveListeners();
    delete mpObjectives[i];
    mpObjectives[i] = nullptr;
    mDone[i] = 0;
  }
  mCount = 0;
}

// ---- Stored progress -----------------------------------------------------------------------

void GameDataManager::RestoreLevelState(int32_t level, int32_t slot) {
  ObjectiveServices& services = GetObjectiveServices();
  ProfileRecord* profile = GetCurrentProfile();
  MissionBlock* block = GetCurrentMissionBlock(level, slot);
  if (profile == nullptr || block == nullptr) {
    SayNotStored();
    return;
  }
  // Book takes completion times from this clock, so restoring it lets them continue from the
  // earlier visits.
  services.SetLevelClock(profile->mLevels[level].mClock);
  ObjectiveList* list = GetObjectiveList();
  if (GetGameSetup().mMissionType == ObjectiveList::kStoryMission && list != nullptr) {
    block->mObjectiveCount = list->GetCount();
    ApplyRecords(*list, block->mObjectives, MissionBlock::kObjectiveCapacity);
    // Setting the list's flag keeps Book from completing the deportation again. The map gets the
    // reload trigger here, not the one CompleteDeportation sends.
    if (block->mDeportationDone != 0) {
      list->SetDeportationDone();
      DebugTrace("Objectives: the deportation of level %d, mission slot %d was done on an earlier visit\n", int(level),
                 int(slot));
      const MissionInfo* mission = services.GetMissionInfo(level, slot);
      if (mission != nullptr) services.SendEntityMessage(mission->mReloadDeportationTrigger, 0);
    }
  }
  // A damaged or foreign image may claim more states than the block holds.
  if (block->mEntityStateCount < 0 || block->mEntityStateCount > MissionBlock::kEntityStateCapacity) {
    DebugPrintf("Objectives: level %d, mission slot %d claims %d saved map-entity states; none restored\n", int(level),
                int(slot), int(block->mEntityStateCount));
    return;
  }
  services.RestoreEntityStates(*block);
}

void GameDataManager::ApplyObjectiveProgress(int32_t level) {
  // Only this mission type takes its progress from the score table here; story missions get theirs
  // through RestoreLevelState.
  if (GetGameSetup().mMissionType != kMissionTypeRush) return;
  ObjectiveList* list = GetObjectiveList();
  ScoreTable* table = GetScoreTable(level);
  if (list == nullptr || table == nullptr) return;
  ApplyRecords(*list, table->mObjectives, ScoreTable::kObjectiveCount);
}

void GameDataManager::SaveLevelState(int32_t level, int32_t slot) {
  MissionBlock* block = GetCurrentMissionBlock(level, slot);
  if (block == nullptr) {
    SayNotStored();
    return;
  }
  GetObjectiveServices().SaveEntityStates(*block);
  // The count may come back larger than the block's room, and RestoreLevelState refuses such a
  // count outright, so it is cut before it is kept.
  if (block->mEntityStateCount > MissionBlock::kEntityStateCapacity) {
    DebugPrintf("Objectives: level %d holds %d collected map entities; the block keeps the first %d\n", int(level),
                int(block->mEntityStateCount), int(MissionBlock::kEntityStateCapacity));
    block->mEntityStateCount = MissionBlock::kEntityStateCapacity;
  }
}

void GameDataManager::StoreRunTime(int32_t level, int32_t slot, float seconds) {
  MissionBlock* block = GetCurrentMissionBlock(level, slot);
  PlayerRecord* record = block != nullptr ? block->GetRecord(kRecordEarlierRuns) : nullptr;
  if (record == nullptr) {
    SayNotStored();
    return;
  }
  record->mSet = 1;
  if (record->mKind == PlayerRecord::kKindFloat && std::isfinite(seconds) && seconds > 0.0f) {
    // Two finite floats can still add up to infinity, which would then stay in the record and
    // spoil each later total, so the old sum is kept in that case.
    const float sum = record->mFloatValue + seconds;
    if (std::isfinite(sum)) record->mFloatValue = sum;
  }
  record->AnnounceBroken();
}

void GameDataManager::StoreLevelTime(int32_t level, float seconds) {
  ProfileRecord* profile = GetCurrentProfile();
  if (profile == nullptr || level < 0 || level >= ProfileRecord::kLevelCount) {
    SayNotStored();
    return;
  }
  // This value replaces the old clock and is not added to it, so 0.0 is valid here. NaN, infinity
  // and negative values leave the stored clock alone.
  if (std::isfinite(seconds) && seconds >= 0.0f) profile->mLevels[level].mClock = seconds;
}
