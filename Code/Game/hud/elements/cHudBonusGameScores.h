// cHudBonusGameScores: one line per player of a bonus game (HUD slot 4),
// "Player %d Score %3.2f", best first.
//
// Rules:
// - At most kMaxLines players: a larger count is clamped with a message, a
//   negative one refused.
// - A score that is not a finite number is refused; a negative score is
//   never listed (its line keeps its previous text).
#pragma once

#include <cstdint>

#include "gui/display/Display.h"

class cDOLabel;

class cHudBonusGameScores : public cDisplayObject {
 public:
  static constexpr int32_t kMaxLines = 6;
  static constexpr int32_t kLineBytes = 64;

  explicit cHudBonusGameScores(int32_t viewport);
  ~cHudBonusGameScores() override;

  // False for a negative count.
  bool Build(int32_t playerCount);
  // False for a player index outside the count or a score that is no number.
  bool SetPlayerScore(int32_t player, float score);

  int32_t GetCount() const { return mCount; }
  const char* GetLineText(int32_t line) const { return line >= 0 && line < kMaxLines ? mLines[line] : nullptr; }

  int32_t mCount = 0;
  int32_t mViewport = 0;
  cDOLabel* mpLabels[kMaxLines] = {};
  float mScores[kMaxLines] = {};
  char mLines[kMaxLines][kLineBytes] = {};

 private:
  void Sort();
};
