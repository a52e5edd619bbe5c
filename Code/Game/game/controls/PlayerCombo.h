// PlayerCombo: a player's combos: the 100-entry ring of tricks and items,
// their scoring, the multiplier tiers with the region's area counters, the
// jump in progress, the bail's salvage and banking into the player's scores.
// The player owns one and steps it once a frame.
//
// Rules:
// - Ring indices advance modulo 100; the ring is never compacted: banking
//   clears it and keeps the write position. The entry after the newest
//   one always holds the multiplier carried to the next trick.
// - Scores come from the trick table; without a table nothing scores and
//   no trick opens.
// - Points, scores and totals saturate at the 32-bit range.
// - Main thread only; nothing here allocates but the area counters.
#pragma once

#include <cstdint>

#include "Kiln/cOwnedArray.h"
#include "Kiln/cVector.h"
#include "game/controls/ComboEntry.h"

class Player;

class PlayerCombo {
 public:
  static constexpr int32_t kEntries = 100;
  // Area counters lose 1 every this many seconds.
  static constexpr float kAreaDecayPeriod = 5.0f;

  explicit PlayerCombo(Player& player) : mPlayer(player) {}
  PlayerCombo(const PlayerCombo&) = delete;
  PlayerCombo& operator=(const PlayerCombo&) = delete;

  // Empties the ring and the jump, bail and stunt state.
  void Reset();
  // dt: seconds.
  void Update(float dt);
  void Bank();

  // ---- Tricks ----
  // 1 when the trick opened (or is the one already open), else 0.
  int32_t BeginTrick(int32_t trickId);
  void EndTrick(int32_t trickId);
  // Ends the open trick, if any (dropped while the model is crashed).
  void CloseTrick();
  int32_t StartStuntTrick(int32_t trickId);
  void AddFlip();
  void AddSpin();
  void AddHalfTurn() { mRotationDegrees += 180; }

  // ---- Items ----
  void AddComboScore(int32_t kind, int32_t textId, int32_t points);
  void AddZFPoints(int32_t points);
  void AddBloodLoss(float amount, int32_t points);

  // ---- Jumps ----
  void OnTakeOff();
  void OnLanded();
  float GetLandingTolerance();

  // ---- Bails ----
  void StartBail();
  void AddBailMultiplier();

  // ---- The multiplier and its area counters ----
  int32_t GetMultiplierTier() const;
  // count signed 16-bit counters, all 0; false (none) without memory.
  bool AllocAreaCounters(int32_t count);
  void ClearAreaCounters();
  int16_t GetAreaCounter(int32_t cell) const;
  void SetAreaCounter(int32_t cell, int16_t value);
  // Every counter loses 1 each kAreaDecayPeriod seconds.
  void DecayAreaCounters(float dt);

  const ComboEntry& GetEntry(int32_t index) const { return mEntries[index % kEntries]; }
  ComboEntry& EntryAt(int32_t index) { return mEntries[index % kEntries]; }
  const ComboEntry& GetCurrentEntry() const { return mEntries[mComboCurrent]; }

  int32_t mComboStart = 0;
  int32_t mComboCurrent = 0;
  int32_t mComboLast = 0;
  int32_t mComboTotal = 0;
  uint32_t mbComboActive = 0;
  uint32_t mbTrickOpen = 0;
  uint32_t mbInAir = 0;
  uint32_t mbFirstTrickOfJump = 0;
  int32_t mAirEntry = -1;
  int32_t mBestCombo = 0;
  int32_t mLastComboScore = 0;
  uint32_t mLastComboLineTime = 0;
  uint32_t mbTricksEnabled = 1;
  uint32_t mbZorvexFire = 0;
  uint32_t mStuntState = 0;
  int32_t mRotationDegrees = 0;
  int32_t mZFPoints = 0;
  // Seconds.
  float mGroundTime = 0.0f;
  float mWheelContactTime = 0.0f;
  float mAirTime = 0.0f;
  float mTimeSinceBoringLine = 0.0f;
  float mJumpDistance = 0.0f;
  float mJumpHeight = 0.0f;
  cVector3 mTakeOffPosition{0.0f, 0.0f, 0.0f};
  uint32_t mbBailStarted = 0;
  int32_t mBailMultiplier = 1;
  int32_t mMultiplierCount = 0;
  int32_t mAreaCount = 0;
  float mAreaDecayTime = 0.0f;

 private:
  void StartComboAt(int32_t index);
  void AddRotation(int32_t ComboEntry::*counter);
  void ClearEntryAfterLast(float multiplier);
  void DrainTurboForPoints(int32_t points);
  bool ShowsComboGauge() const;

  Player& mPlayer;
  ComboEntry mEntries[kEntries];
  cOwnedArray<int16_t> mpAreaCounters;
};
