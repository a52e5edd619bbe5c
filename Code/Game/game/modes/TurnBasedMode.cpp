// The turn machinery of the bonus games (see GameModes.h).
#include <cstdio>

#include "Kiln/DebugOutput.h"
#include "game/controls/Controls.h"
#include "game/modes/GameModes.h"

namespace {

// Both are compared with mCountdown, which BeginTurn sets back to zero.
constexpr float kShowPlayer = 1.0f;
constexpr float kGo = 3.0f;
constexpr const char* kGoText = "    GO!!!   ";

}  // namespace

void TurnBasedMode::SetParams(uint32_t startEntityId, uint32_t targetEntityId) {
  mStartEntity = startEntityId;
  mTargetEntity = targetEntityId;
}

void TurnBasedMode::MakeParticipants() {
  PartyWorld& world = GetPartyWorld();
  mCount = 0;
  for (int32_t slot = 0; slot < PartyWorld::kSlots && mCount < kMaxParticipants; ++slot) {
    // Empty slots are left out, so index and slot can differ: players in slots 0 and 2 become
    // participants 0 and 1.
    if (world.GetPlayer(slot) != nullptr) mParticipants[mCount++] = Participant{slot, 0, 0, 0.0f};
  }
  mRound = 0;
  mCurrentIndex = -1;
  mpCurrentPlayer = nullptr;
}

void TurnBasedMode::LockEveryone() {
  PartyWorld& world = GetPartyWorld();
  for (int32_t i = 0; i < mCount; ++i) {
    if (Player* player = world.GetPlayer(mParticipants[i].mSlot)) world.SetInputLocked(*player, true);
  }
}

// Picks the next participant and sends that player to the start. False means there is no turn to
// play, and mpCurrentPlayer is then null.
bool TurnBasedMode::BeginTurn(int32_t countdownState, bool followCamera) {
  PartyWorld& world = GetPartyWorld();
  mCountdown = 0.0f;
  mTurnTime = 0.0f;
  mState = countdownState;
  mbTargetPending = 0;
  LockEveryone();
  mpCurrentPlayer = nullptr;
  mCurrentIndex = -1;
  // Takes the first participant with no attempt yet in this round. With two players, attempts 1
  // and 0 in round 0 pick index 1; at 1 and 1 nobody is left, so mRound becomes 1 and index 0 is
  // picked.
  while (mCount > 0 && mRound < kRounds && mCurrentIndex < 0) {
    for (int32_t i = 0; i < mCount && mCurrentIndex < 0; ++i) {
      if (mParticipants[i].mAttempts <= mRound) mCurrentIndex = i;
    }
    if (mCurrentIndex < 0) ++mRound;
  }
  if (mCurrentIndex < 0) {
    mState = kStateFinished;
    DebugPrintf("Bonus game: over after %d rounds\n", static_cast<int>(mRound));
    return false;
  }
  Participant& turn = mParticipants[mCurrentIndex];
  // Counted at the start of the turn, so an attempt that is broken off is used up too.
  ++turn.mAttempts;
  mpCurrentPlayer = world.GetPlayer(turn.mSlot);
  if (mpCurrentPlayer == nullptr) return false;
  Player& player = *mpCurrentPlayer;
  if (world.SetRespotEntity(player, mStartEntity, true)) {
    // A flag left by the last respot would pass for this one.
    world.ClearRespotted(player);
    world.SetInputLocked(player, false);
    RespotToPoint(player);
    mbTargetPending = 1;
  }
  world.FollowWithViewport(player, followCamera);
  world.SetInputLocked(player, true);
  // Until the respot is reported, the start entity stays selected and Countdown makes the switch.
  if (mbTargetPending == 0 || world.IsRespotted(player)) SelectTarget();
  return true;
}

void TurnBasedMode::SelectTarget() {
  mbTargetPending = 0;
  if (mpCurrentPlayer != nullptr) GetPartyWorld().SetRespotEntity(*mpCurrentPlayer, mTargetEntity, false);
}

// Returns true when there is no turn to run. A missing player in a started game also finishes it.
bool TurnBasedMode::HoldWhileIdle() {
  if (mpCurrentPlayer != nullptr && mState != kStateNotStarted && mState != kStateFinished) return false;
  LockEveryone();
  if (mpCurrentPlayer == nullptr && mState != kStateNotStarted) mState = kStateFinished;
  return true;
}

void TurnBasedMode::Countdown(float dt) {
  PartyWorld& world = GetPartyWorld();
  Player& player = *mpCurrentPlayer;
  // Must come before the flag is cleared further down, or the finished respot would go unnoticed.
  if (mbTargetPending != 0 && world.IsRespotted(player)) SelectTarget();
  const float before = mCountdown;
  mCountdown += dt;
  // True in one update per turn, the one that crosses the limit, such as 0.98 to 1.01.
  if (before <= kShowPlayer && mCountdown > kShowPlayer) {
    std::snprintf(mText, sizeof mText, "PLAYER %d", static_cast<int>(world.GetPadPort(player) + 1));
    world.ShowMessage(mText);
    world.ClearRespotted(player);
  }
  if (mCountdown > kGo) {
    std::snprintf(mText, sizeof mText, "%s", kGoText);
    world.ShowMessage(mText);
    // The respot to the start runs behind a screen fade that can end
    // after the flag was first cleared: it is no respot of the attempt.
    world.ClearRespotted(player);
    // If no respot was seen by now, the target is still selected before the attempt starts.
    if (mbTargetPending != 0) SelectTarget();
    world.SetInputLocked(player, false);
    mState = kStateRunning;
  }
}

// Works on the player who has just finished; Begin then replaces mpCurrentPlayer, so the respot
// and the counter reset must come first.
void TurnBasedMode::NextTurn() {
  PartyWorld& world = GetPartyWorld();
  Player& player = *mpCurrentPlayer;
  world.SetInputLocked(player, false);
  RespotAfterTurn(player);
  world.SetInputLocked(player, true);
  if (mState == kStateFinished) return;
  mCountdown = 0.0f;
  mState = kStateStarting;
  world.ResetTurnCounters(player);
  Begin();
}
