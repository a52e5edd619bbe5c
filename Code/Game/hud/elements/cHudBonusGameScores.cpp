// The bonus-game scores: building the lines and sorting them.
#include "hud/elements/cHudBonusGameScores.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "Kiln/DebugOutput.h"
#include "game/session/Session.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"

namespace {

// Keeps one score per player and lists them as text lines, highest first. Build makes the labels
// and zeroes the scores; SetPlayerScore stores a score, and both finish with Sort, which writes
// the lines anew. mScores is indexed by player but mLines and mpLabels by rank, so after a sort
// label 0 belongs to the leader and not to player 0.
void FormatLine(char* out, int32_t player, float score) {
  std::snprintf(out, cHudBonusGameScores::kLineBytes, "Player %d Score %3.2f", int(player + 1), double(score));
}

}  // namespace

cHudBonusGameScores::cHudBonusGameScores(int32_t viewport) : cDisplayObject(nullptr), mViewport(viewport) {
  const GameSession& session = GetGameSession();
  Build(session.GetLocalPlayerCount() + session.GetAIPlayerCount());
}

cHudBonusGameScores::~cHudBonusGameScores() = default;

bool cHudBonusGameScores::Build(int32_t playerCount) {
  if (playerCount < 0) {
    DebugPrintf("cHudBonusGameScores::Build: %d players refused\n", int(playerCount));
    return false;
  }
  if (playerCount > kMaxLines) {
    // Mended: the sort's work copy holds six scores.
    DebugPrintf("cHudBonusGameScores::Build: %d players, the first %d listed\n", int(playerCount), int(kMaxLines));
    playerCount = kMaxLines;
  }
  // Build may run again: the labels of the previous run are removed with kRemoveDestroy and their
  // slots cleared before new ones are made.
  for (cDOLabel*& label : mpLabels) {
    if (label != nullptr) RemoveChild(label, cDisplayObjectList::kRemoveDestroy);
    label = nullptr;
  }
  mCount = playerCount;
  for (int32_t i = 0; i < mCount; ++i) {
    mScores[i] = 0.0f;
    FormatLine(mLines[i], i, 0.0f);
    // The lines lie 0.1 apart, from y 0.7 for the first to 0.2 for the sixth.
    cDOLabel* label =
        new (std::nothrow) cDOLabel(cRect(0.35f, 0.7f - 0.1f * float(i), 0.6f, 0.2f), "ID_BONUSGAME_TEXT", 0.4f, 0);
    if (label == nullptr) continue;
    label->SetVisible(true);
    if (cDSText* text = label->mpTextStrategy) {
      text->mTopColour = text->mBottomColour = cARGB(1.0f, 0.463f, 0.008f, 1.0f);
      text->mLayout = 1;
    }
    if (!AddChild(label, 0)) {
      delete label;
      continue;
    }
    label->SetText(mLines[i]);
    mpLabels[i] = label;
  }
  Sort();
  return true;
}

bool cHudBonusGameScores::SetPlayerScore(int32_t player, float score) {
  if (player < 0 || player >= mCount) return false;
  // A NaN fails the comparisons in Sort, so it would drop out of the ranking.
  if (!std::isfinite(score)) {
    DebugPrintf("cHudBonusGameScores::SetPlayerScore: player %d: a score that is no number refused\n", int(player));
    return false;
  }
  mScores[player] = score;
  FormatLine(mLines[player], player, score);
  if (mpLabels[player] != nullptr) mpLabels[player]->SetText(mLines[player]);
  Sort();
  return true;
}

void cHudBonusGameScores::Sort() {
  float work[kMaxLines];
  // -1 marks an entry as not to be listed: a slot beyond the player count, or further down a
  // player already written.
  for (int32_t i = 0; i < kMaxLines; ++i) work[i] = i < mCount ? mScores[i] : -1.0f;
  int32_t line = 0;
  for (;;) {
    int32_t best = -1;
    for (int32_t i = 0; i < kMaxLines; ++i) {
      // The strict comparison gives a tie to the lower player index: scores 5, 9, 9 list players
      // 2, 3 and 1.
      if (work[i] >= 0.0f && (best < 0 || work[i] > work[best])) best = i;
    }
    // Each pass retires one entry, so the loop ends after at most six lines.
    if (best < 0) return;
    if (line < mCount) {
      FormatLine(mLines[line], best, work[best]);
      if (mpLabels[line] != nullptr) mpLabels[line]->SetText(mLines[line]);
      ++line;
    }
    work[best] = -1.0f;
  }
}
