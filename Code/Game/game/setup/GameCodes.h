// The game's code words by name: the play choice (CurrentGameMode), the
// front end's entry reason (FrontEndEntryReason) and the setup's mission
// type (GameSetup::mMissionType). Every library that reads or writes one of
// these words uses these names rather than a local copy of the number.
#pragma once

#include <cstdint>

// CurrentGameMode: the front end's play choice.
enum GameModeCode : int32_t {
  kGameModeNone = -1,
  kGameModeStory = 0,
  kGameModeRush = 1,
  kGameModeFreeRide = 2,
  kGameModeBonusGames = 4,
  kGameModeMultiplayer = 5,
  kGameModeCredits = 6,
};

// FrontEndEntryReason: where the front end starts when it is entered next.
enum FrontEndEntryCode : int32_t {
  kEntryProgramStart = 0,
  kEntryVehicleSelect = 2,
  kEntryMainMenu = 3,
  kEntryQuickLoad = 7,
  kEntryGlobalAssault = 8,  // the world map
  kEntryLevelStats = 9,
  kEntryMultiplayerGameSelect = 10,
};

// GameSetup::mMissionType. 3..6, 11 and 13..15 are the bonus games.
enum MissionTypeCode : int32_t {
  kMissionTypeFirst = 1,
  kMissionTypeStory = 1,
  kMissionTypeFreeRide = 2,
  kMissionTypeTag = 7,
  kMissionTypeTheft = 8,
  kMissionTypeElimination = 9,
  kMissionTypeStuntContest = 10,
  kMissionTypeStuntContestBonus = 11,
  kMissionTypeRace = 12,
  kMissionTypeLongJump = 13,
  kMissionTypeVovivBounce = 14,
  kMissionTypeGymContest = 15,
  kMissionTypeMultiplayerStuntContest = 16,
  kMissionTypeCrashGrab = 17,
  kMissionTypeRush = 18,
  kMissionTypeLast = 18,
};
