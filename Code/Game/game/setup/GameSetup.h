// GameSetup: the one record through which the front end, the scripts and
// the map entities tell the game what to play: six player selections, the
// mission type, the profile bookkeeping switches, the level and mission
// slot and the multiplayer options. It lives for the whole run (GetGameSetup).
//
// Rules:
// - A selection owns its two texts (heap copies); copying a selection is
//   not allowed, the setters copy.
// - Reset clears the choice of a new game (player count, split, laps,
//   minutes, controller types, mission type, the five switches) and keeps
//   the levels, the quick-load fields and the other selection fields.
// - Main thread only.
#pragma once

#include <cstdint>

// Vehicle classes of a selection.
enum VehicleClass : uint32_t {
  kVehicleClassATV = 1,
  kVehicleClassMotorbike = 2,
  kVehicleClassKart = 3,
  kVehicleClassTrike = 6,
  kVehicleClassCar = 7,
};

// Controller types of a selection.
enum ControllerType : uint32_t {
  kControllerNone = 0,  // the slot is free for the Create functions
  kControllerPad = 1,
  kControllerAI = 2,
  kControllerNoPad = 3,  // a local player without a control source
};

struct PlayerSelection {
  PlayerSelection() = default;
  ~PlayerSelection();
  PlayerSelection(const PlayerSelection&) = delete;
  PlayerSelection& operator=(const PlayerSelection&) = delete;

  // Heap copies; null clears. False (the text unchanged) without memory.
  bool SetCharacterName(const char* name);
  bool SetVehicleName(const char* name);
  const char* GetCharacterName() const { return mpCharacterName; }
  const char* GetVehicleName() const { return mpVehicleName; }
  // True for the local types (pad, no pad).
  bool IsLocal() const { return mControllerType == kControllerPad || mControllerType == kControllerNoPad; }

  char* mpCharacterName = nullptr;
  int32_t mRiderIndex = -1;
  char* mpVehicleName = nullptr;
  uint32_t mControllerType = kControllerNone;
  uint32_t mVehicleClass = 0;
  uint32_t mPort = 0;  // 0..3
};

class GameSetup {
 public:
  static constexpr int32_t kSelectionCount = 6;

  GameSetup();
  ~GameSetup();
  GameSetup(const GameSetup&) = delete;
  GameSetup& operator=(const GameSetup&) = delete;

  void Reset();
  // The level name of GetLevelFromSetup (null clears); false without memory.
  bool SetDevLevelName(const char* name);
  // The kept quick-load text (QuickLoadLevel; read by nothing after).
  bool SetQuickLoadText(const char* text);
  // A spare motorbike (1..14) other than the chosen number, into mSpare,
  // from the shared RandomPlusMinus generator.
  void PickSpareMotorbike(int32_t chosen);

  PlayerSelection mSelections[kSelectionCount];
  char* mpDevLevelName = nullptr;
  char* mpSecondText = nullptr;
  // 1 story mission, 2 free ride, 3..6, 11, 13..15 bonus games, 7 tag,
  // 8 theft, 9 elimination, 10 and 16 stunt contests, 12 race, 17 crash
  // grab, 18 the rush.
  int32_t mMissionType = 0;
  uint32_t mRecordStats = 0;
  uint32_t mTrackLevelTime = 0;
  uint32_t mUnlockListeners = 0;
  uint32_t mSaveLevelState = 0;
  uint32_t mStoryRace = 0;
  int32_t mLevel = -1;
  int32_t mMissionSlot = -1;
  int32_t mPlayerCount = 1;
  int32_t mLaps = 3;
  int32_t mMinutes = 0;
  uint32_t mHorizontalSplit = 1;
  int32_t mQuickLevel = 0;
  int32_t mQuickMission = 0;
  int32_t mSpawnerChoice = -1;
  uint32_t mSpare = 0;
};

// The one game setup record.
GameSetup& GetGameSetup();

// Why the front end is entered next, which picks its first state: 0 program
// start, 2 vehicle select, 3 main menu, 7 quick load, 8 world map, 9 level
// statistics, 10 multiplayer game select.
extern int32_t FrontEndEntryReason;
// The front end's play choice, which the in-game state and the players read:
// -1 none, 0 story, 1 Vedar Odid, 2 free ride, 4 bonus games, 5
// multiplayer, 6 credits.
extern int32_t CurrentGameMode;
