// ObjectiveList: the objectives of the level being played. The level script
// loads them from an objective file; each in-game frame the list lets every
// unfinished objective check itself, stores its progress in the current
// profile, announces finished ones (session event 7), and when enough are
// done completes the mission's deportation. On re-entry the stored progress
// is put back (GameDataManager::RestoreLevelState).
//
// Rules:
// - One list, made at in-game enter (CreateObjectiveList) and kept until
//   in-game exit (DeleteObjectiveList); GetObjectiveList is null outside.
// - 22 objectives, 7 outside a story mission (the score table's room):
//   objectives past the limit are refused with a message.
// - Progress goes to the current profile's mission block of the game
//   setup's level and slot (story missions) or the level's score table
//   (other missions); without one (level or slot -1, no profile manager)
//   nothing is stored, said once.
// - Main thread only.
#pragma once

#include <cstdint>

class Objective;
class cSerialiser;
struct ObjectiveRecord;

class ObjectiveList {
 public:
  static constexpr int32_t kCapacity = 22;
  static constexpr int32_t kOtherMissionCapacity = 7;
  static constexpr int32_t kStoryMission = 1;

  ObjectiveList();
  ~ObjectiveList();
  ObjectiveList(const ObjectiveList&) = delete;
  ObjectiveList& operator=(const ObjectiveList&) = delete;

  // Appends the objectives of the first "DeportationObjectiveList" whose
  // "LevelName" matches (without regard to case); false when the file or
  // the level's element is missing.
  bool Load(const char* fileName, const char* levelName);
  // The same from an objective file's text (tests and fuzzing).
  bool LoadFromMemory(const char* text, uint32_t bytes, const char* levelName);
  // Appends the children "DeportationObjective" of the current element.
  void LoadObjectives(cSerialiser& s);
  // Takes the objective (the list owns it); false (and the objective
  // deleted) when the list is full.
  bool Add(Objective* objective);

  int32_t GetCount() const { return mCount; }
  Objective* GetObjective(int32_t i) const;
  bool IsBooked(int32_t i) const { return i >= 0 && i < mCount && mDone[i] != 0; }
  void SetBooked(int32_t i);
  bool IsDeportationDone() const { return mbDeportationDone != 0; }
  void SetDeportationDone() { mbDeportationDone = 1; }
  bool IsCompletionDeferred() const { return mbDeferredCompletion != 0; }

  // Once per in-game frame.
  void Update();
  void CompleteDeportation();
  // Removes every objective's listeners and deletes it.
  void Clear();

  // The room the game setup's mission type allows (22 story, else 7).
  static int32_t GetCapacityForMission();
  // Record i of the store of the game setup's mission (mission block or
  // score table), or null when there is none.
  static ObjectiveRecord* GetRecord(int32_t i);

 private:
  // The objectives booked from the first, stopping at the first unbooked
  // required one; *allRequired when the walk reached the end.
  int32_t CountDone(bool* allRequired) const;
  void Book(int32_t i);

  Objective* mpObjectives[kCapacity] = {};
  int32_t mCount = 0;
  uint8_t mDone[kCapacity] = {};
  uint32_t mbDeportationDone = 0;
  uint32_t mbDeferredCompletion = 0;
};

// The list of the current visit, or null.
ObjectiveList* GetObjectiveList();
// Makes it (empty) when there is none; false without memory.
bool CreateObjectiveList();
// Clears and deletes it.
void DeleteObjectiveList();
