// UnlockManager: the 266 unlockable items (levels, movies, vehicles, tricks,
// bail poses, backdrops, biographies, pictures). It reads their texts and
// criteria from "Settings/UnlockableItems.xml", keeps whether each is
// unlocked in the profiles' unlock bytes, listens while a level runs for the
// events that meet criteria, unlocks items and queues a notice for each new
// one that asks for it.
//
// Rules:
// - One manager, made and loaded by the first Get (GameDataManager::Create
//   calls it at start-up), never destroyed.
// - Items the file does not describe stay all zero: available from the
//   start, without texts.
// - The notice ring holds 32 items; a 33rd pending notice overwrites the
//   oldest unread one.
// - Notice texts are cut at 255 bytes on a character boundary.
// - Main thread only.
#pragma once

#include <cstdint>

#include "game/controls/Controls.h"
#include "game/setup/Setup.h"

struct UnlockableItem {
  int32_t mDescription;
  int32_t mHint;
  int32_t mCategory;
  uint32_t mNotify;
  int32_t mType;        // UnlockManager::CriteriaType
  uint32_t mValue;      // the tag's name hash (type 1) or the 0-based level (types 2 to 8)
  uint32_t mThreshold;  // a float's bits for type 5, an integer otherwise
};
static_assert(sizeof(UnlockableItem) == 28);

class UnlockManager : public SessionListener {
 public:
  static constexpr int32_t kItemCount = 266;
  static constexpr int32_t kRingSize = 32;
  static constexpr int32_t kNoticeBytes = 256;  // with the terminating zero
  static constexpr const char* kItemsFile = "Settings/UnlockableItems.xml";

  enum CriteriaType : int32_t {
    kAvailableFromStart = 0,
    kDeportationObjective = 1,
    kAllDeportationObjectives = 2,
    kLevelWon = 3,
    kRaceWon = 4,
    kRaceTime = 5,
    kComboScore = 6,
    kCrashScore = 7,
    kLongestBail = 8,
    kCriteriaCount = 9,
  };

  static UnlockManager& Get();
  // The item number of a key name (without regard to case), or -1.
  static int32_t FindItem(const char* keyName);
  static const char* GetItemKeyName(int32_t item);

  UnlockManager();
  ~UnlockManager() override;
  UnlockManager(const UnlockManager&) = delete;
  UnlockManager& operator=(const UnlockManager&) = delete;

  // Reads the items file (or the text of one); the loaded flag keeps
  // whether exactly 266 distinct items were read completely.
  bool LoadItems(const char* path = kItemsFile);
  bool LoadItemsFromMemory(const char* text, uint32_t bytes);
  bool IsLoaded() const { return mbLoaded != 0; }
  const UnlockableItem* GetItem(int32_t item) const;

  bool IsAlwaysUnlocked(int32_t item) const;
  bool IsUnlocked(int32_t item, bool currentProfileOnly) const;
  // Unlock bytes of a fresh profile: 2 for type 0, 0 otherwise.
  void FillDefaultBytes(uint8_t* unlocks) const;
  void ResetUnlockBytes();
  void UnlockAll();
  void Unlock(int32_t item);

  void AddListeners();
  void RemoveListeners();

  // From the end of a story race.
  void EvaluateMissionEnd(bool won, float seconds);
  void UnlockLevelWon();

  void OnSessionEvent(int32_t eventId, intptr_t value) override;
  void OnPlayerEvent(uint32_t eventId, uint32_t playerNumber, uint32_t value);

  // The next notice's text into text[kNoticeBytes]; false when none waits.
  bool PopNoticeText(char* text);
  bool HasPendingNotice() const { return mRing[mReadPosition] != -1; }
  // Shows the waiting notice when the game lets it.
  void ShowPendingNotice();

 private:
  bool ReadAll(class cSerialiser& s);
  void UnlockWhere(int32_t type, bool (*test)(const UnlockableItem&, const void*), const void* context);
  void BuildNoticeText(int32_t item, char* text) const;

  UnlockableItem mItems[kItemCount] = {};
  int32_t mReadPosition = 0;
  int32_t mWritePosition = 0;
  int32_t mRing[kRingSize];
  uint32_t mbLoaded = 0;
  uint32_t mbListenersActive = 0;
  PlayerEventDelegate<UnlockManager> mPlayerListener;
  class Player* mpListenedPlayer = nullptr;
  bool mbSessionSubscribed = false;
};
