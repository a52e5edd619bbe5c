// ComboEntry: one scored trick or bonus item of a player's combo ring, and
// the integer helpers the combo and crash scoring share.
//
// Rules:
// - A trick entry has a trick id (1..142) and kind 0; an item entry has
//   trick id 0 and its combo kind. The multiplier of a trick entry is the
//   combo multiplier in force; of an item entry its repeat count.
// - Reset keeps the text: the ring's writer sets it with the points.
// - Points, scores and totals saturate at the 32-bit range instead of
//   wrapping: a rested bail can add a growing repeat every frame.
#pragma once

#include <cstdint>

class TrickTable;

// a + b, held inside the 32-bit range.
int32_t ComboSaturatingAdd(int32_t a, int64_t b);
// A finite value truncated toward zero and held inside the 32-bit range;
// 0 for a NaN.
int32_t ComboSaturatingTruncate(double value);
// The string id of a text name of the string list ("BONUS_IMPACT"); 0, with
// a message, for a name the list lacks.
int32_t ComboTextId(const char* name);

struct ComboEntry {
  int32_t mTrickId = 0;
  int32_t mKind = 0;
  int32_t mFlips = 0;
  int32_t mSpins = 0;
  // The display name: string id, then string-table id.
  uint16_t mText[2] = {0, 0};
  int32_t mPoints = 0;
  float mMultiplier = 1.0f;
  float mHoldTime = 0.0f;  // seconds
  int32_t mScore = 0;
  int32_t mBase = 0;
  // 0 new trick, 1 repeated once (base halved), 2 repeated again (base / 5).
  int32_t mRepeat = 0;
  int32_t mQuarters = 0;
  uint32_t mbFire = 0;
  int32_t mTier = 0;

  void Reset();
  // The points of this step for a ground speed (world units per second),
  // scored from the table; 0 for an entry without a trick.
  int32_t ComputeScore(const TrickTable& table, float speed);
  // The text as one word: string id in the low half.
  void SetTextWord(int32_t text) {
    mText[0] = static_cast<uint16_t>(static_cast<uint32_t>(text) & 0xFFFFu);
    mText[1] = static_cast<uint16_t>(static_cast<uint32_t>(text) >> 16);
  }
};
