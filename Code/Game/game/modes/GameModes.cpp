// The timed modes, the ranking and the mode factory (see GameModes.h).
#include "game/modes/GameModes.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "game/controls/Controls.h"
#include "game/setup/Setup.h"
#include "vehicles/GameplayFeatureFlags.h"

namespace {

// Holds the two timed modes, the ranking they share and the factory for all the modes. Start loads
// the clock from the game setup, and Update runs it down and ranks the players until it falls
// below zero. RankSession is the virtual step by which SimpleTimedMode ranks by another score
// while keeping the same Update.
constexpr int32_t kCrashScoringFeature = 14;

// Empty slots stay null in the array, and RankPlayers skips them.
void RankSessionPlayers(bool missionScore) {
  Player* players[kSessionMaxPlayers] = {};
  for (int32_t slot = 0; slot < kSessionMaxPlayers; ++slot) players[slot] = GetSessionPlayer(slot);
  RankPlayers(players, kSessionMaxPlayers, missionScore);
}

}  // namespace

float GetGameModeTimeLimit() {
  const int32_t minutes = GetGameSetup().mMinutes;
  // Three minutes give 181 s; zero or negative minutes give 1 s.
  return static_cast<float>(minutes > 0 ? minutes : 0) * 60.0f + 1.0f;
}

void RankPlayers(Player* const* players, int32_t count, bool missionScore) {
  for (int32_t i = 0; i < count; ++i) {
    if (players[i] == nullptr) continue;
    const int32_t own = missionScore ? players[i]->mMissionScore : players[i]->mScore;
    int32_t ahead = 0;
    for (int32_t j = 0; j < count; ++j) {
      if (j == i || players[j] == nullptr) continue;
      const int32_t other = missionScore ? players[j]->mMissionScore : players[j]->mScore;
      // Scores of 50, 30, 30 and 10 give places 1, 2, 2 and 4.
      if (other > own) ++ahead;
    }
    players[i]->mPosition = 1 + ahead;
  }
}

DisplayRect ScreenRectToViewport(float x, float y, float w, float h) {
  DisplayRect out;
  out.mLeft = x * 2.0f / 640.0f - 1.0f;
  // y is the top edge, so the height is taken off to reach the bottom. For x 320, y 240, w 320, h
  // 240 the result is left 0, bottom -1, width 1 and height 1.
  out.mBottom = (480.0f - y) * 2.0f / 480.0f - 1.0f - h * 2.0f / 480.0f;
  out.mWidth = w * 2.0f / 640.0f;
  out.mHeight = h * 2.0f / 480.0f;
  return out;
}

// ---- TimedMode ----

void TimedMode::Start() {
  // Every player's lap counter starts from the score it has.
  for (int32_t slot = 0; slot < kSessionMaxPlayers; ++slot) {
    if (Player* player = GetSessionPlayer(slot)) GetHudHooks().SetLapsCounter(player->mPlayerNumber, player->mScore);
  }
  SetFeatureDisabled(kCrashScoringFeature, 1);
  mTimeLeft = GetGameModeTimeLimit();
  mState = kStateStarting;
  DebugPrintf("Timed mode: started, %.0f s\n", static_cast<double>(mTimeLeft));
}

int32_t TimedMode::Update(float dt) {
  // The first step already costs time but does no ranking and cannot finish the game.
  if (mState == kStateStarting) {
    mTimeLeft -= dt;
    mState = kStateRunning;
  } else if (mState == kStateRunning) {
    mTimeLeft -= dt;
    RankSession();
    if (mTimeLeft < 0.0f) {
      mState = kStateFinished;
      DebugPrintf("Timed mode: time up\n");
    }
  }
  return mState;
}

void TimedMode::RankSession() { RankSessionPlayers(false); }

// ---- SimpleTimedMode ----

void SimpleTimedMode::Start() {
  // Replaces the 180 s set by the constructor.
  mTimeLeft = GetGameModeTimeLimit();
  mState = kStateStarting;
  DebugPrintf("Stunt contest: started, %.0f s\n", static_cast<double>(mTimeLeft));
}

void SimpleTimedMode::RankSession() { RankSessionPlayers(true); }

// ---- The factory ----

GameMode* CreateGameModeById(int32_t modeId) {
  // The caller owns the mode. A failed allocation also gives null, but without the message below,
  // which is reached just for an unknown id.
  switch (modeId) {
    case SimpleTimedMode::kModeId: return new (std::nothrow) SimpleTimedMode();
    case TimedMode::kModeId: return new (std::nothrow) TimedMode();
    case TagMode::kTagModeId: return new (std::nothrow) TagMode(true);
    case TagMode::kTheftModeId: return new (std::nothrow) TagMode(false);
    case EliminationMode::kModeId: return new (std::nothrow) EliminationMode();
    case 3: return new (std::nothrow) TopScoreMode(TopScoreMode::kScore);
    case 4: return new (std::nothrow) TopScoreMode(TopScoreMode::kJump);
    case RagdollContestMode::kModeId: return new (std::nothrow) RagdollContestMode();
    case 6: return new (std::nothrow) TopScoreMode(TopScoreMode::kBail);
    default: break;
  }
  DebugPrintf("Game mode %d: no such mode; the game runs without one\n", static_cast<int>(modeId));
  return nullptr;
}
