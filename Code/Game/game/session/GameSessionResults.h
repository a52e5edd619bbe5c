// The fill rules of the multiplayer results table by mission type, and the
// choice of the players that get the effect render targets: pure rules over
// small interfaces, so that the session's frame and the tests share them.
//
// Rules:
// - Rows run from 1 to kResultRows - 1 (row 0 is the header); a row past
//   the table is never written.
// - Player labels are "<noun> <port + 1>", cut to kLabelBytes - 1 bytes at a
//   character boundary.
// - Main thread only.
#pragma once

#include <cstdint>

#include "game/setup/Setup.h"

// What the results read of the local players (i: the i-th local player).
class ResultsSource {
 public:
  virtual ~ResultsSource();
  virtual int32_t GetPlayerCount() = 0;
  // The number the table names and marks the player by (0 for "Player 1").
  virtual int32_t GetPort(int32_t i) = 0;
  virtual int32_t GetMissionScore(int32_t i) = 0;
  virtual int32_t GetModeScore(int32_t i) = 0;
  // 1 for the leader; equal scores share a rank.
  virtual int32_t GetRank(int32_t i) = 0;
  // From 1; -1 for a racer who has not finished.
  virtual int32_t GetFinishPlace(int32_t i) = 0;
  virtual float GetRaceTime(int32_t i) = 0;
  virtual float GetBestLap(int32_t i) = 0;
  // The game mode's i-th participant record: its player's number (as
  // GetPort) and time; false without one.
  virtual bool GetParticipant(int32_t i, int32_t* port, float* seconds) = 0;
};

// Where the results go: (column, row, number, text, colour port). A number
// below 0 with a text writes the text.
class ResultsTable {
 public:
  virtual ~ResultsTable();
  virtual void SetCell(int32_t column, int32_t row, float value, const char* text, int32_t port) = 0;
};

constexpr int32_t kResultRows = 9;
enum ResultColumn : int32_t {
  kResultPlace = 2,
  kResultPlayer = 3,
  kResultTime = 4,
  kResultBestLap = 5,
  kResultScore = 6
};

// Fills the table for the mission type (7, 8, 10, 12, 16, 17; other types
// write nothing). minutes caps the tag games' times (0: no cap).
void FillModeResults(int32_t missionType, int32_t minutes, ResultsSource& players, ResultsTable& table);

// The two highest priorities above 0.0, ties to the earlier slot; -1 none.
void ChooseEffectTargets(const float* priorities, int32_t count, int32_t* best, int32_t* second);
