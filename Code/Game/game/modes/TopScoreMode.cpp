// The turn-based bonus games: best combo, longest jump, longest bail (see
// GameModes.h).
#include <algorithm>
#include <cstdio>

#include "Kiln/DebugOutput.h"
#include "game/controls/Controls.h"
#include "game/modes/GameModes.h"
#include "game/setup/Setup.h"

namespace {

// The time limits here are compared with sums of dt, and kStopSpeed and kRestSpeed with speeds
// that the world reports.
constexpr float kHideMessage = 3.0f;
constexpr float kStopSpeed = 0.3f;
constexpr float kJudgeWait = 10.0f;
constexpr float kBailAirTime = 0.15f;
constexpr float kRestSpeed = 3.0f;
constexpr float kRestTime = 4.0f;

// Points at the game built last; the object is not owned here.
TopScoreMode* gpCurrent = nullptr;

}  // namespace

TopScoreMode* TopScoreMode::GetCurrentGame() { return gpCurrent; }

// A variant outside kScore to kBail becomes kScore, so the tests on mVariant below need no default
// case.
TopScoreMode::TopScoreMode(int32_t variant) : mVariant(variant >= kScore && variant <= kBail ? variant : kScore) {
  gpCurrent = this;
}

TopScoreMode::~TopScoreMode() {
  // A newer game may have taken the pointer already, and destroying the older one must not clear
  // it.
  if (gpCurrent == this) gpCurrent = nullptr;
}

void TopScoreMode::SetupParticipants() {
  MakeParticipants();
  // The leader is kept as pad port plus one, so the message in Begin names player 1 until Judge
  // finds a better result.
  mLeader = 1;
}

void TopScoreMode::RespotToPoint(Player& player) { GetPartyWorld().RequestRespot(player); }

// At once: a screen fade started here would end after the one viewport has
// moved on to the next player, and its respot would land on that player.
void TopScoreMode::RespotAfterTurn(Player& player) { GetPartyWorld().RespotPlayerNow(player); }

// Opens the scoring stretch: the score game allows tricks, while the other two set the flag that
// Running reads for take-off or air time.
void TopScoreMode::Activate() {
  if (mVariant == kScore) {
    if (mpCurrentPlayer != nullptr) mpCurrentPlayer->Combo().mbTricksEnabled = 1;
  } else {
    mbMeasuring = 1;
  }
}

void TopScoreMode::Deactivate() {
  if (mVariant == kScore) {
    if (mpCurrentPlayer != nullptr) mpCurrentPlayer->Combo().mbTricksEnabled = 0;
  } else {
    // In the jump game this is what lets a landing count, since Running accepts a touch-down only
    // once measuring is off.
    mbMeasuring = 0;
  }
}

int32_t TopScoreMode::GetParticipantId(int32_t i) const { return i >= 0 && i < mCount ? mParticipants[i].mSlot : -1; }

// The score game keeps whole points; they are read as the float best too.
float TopScoreMode::GetParticipantScore(int32_t i) const {
  if (i < 0 || i >= mCount) return 0.0f;
  return mVariant == kScore ? static_cast<float>(mParticipants[i].mBest) : mParticipants[i].mBestDistance;
}

void TopScoreMode::FormatScores(char* out, size_t bytes) const {
  // With no room even for the terminator, out is left untouched.
  if (bytes == 0) return;
  out[0] = '\0';
  int32_t order[kMaxParticipants] = {};
  for (int32_t i = 0; i < mCount; ++i) order[i] = i;
  // Only the index list is sorted, because mCurrentIndex and the score table rows depend on the
  // order of mParticipants. Ties keep that order: scores 50, 80, 50 give 1, 0, 2.
  std::stable_sort(order, order + mCount,
                   [this](int32_t a, int32_t b) { return GetParticipantScore(a) > GetParticipantScore(b); });
  PartyWorld& world = GetPartyWorld();
  size_t used = 0;
  for (int32_t n = 0; n < mCount && used + 1 < bytes; ++n) {
    const int32_t i = order[n];
    Player* player = world.GetPlayer(mParticipants[i].mSlot);
    // When the player is gone, the slot number stands in for the pad port.
    const int32_t port = player != nullptr ? world.GetPadPort(*player) : mParticipants[i].mSlot;
    char label[kLabelBytes];
    FormatPlayerLabel(port, label);
    const int written = mVariant == kScore
                            ? std::snprintf(out + used, bytes - used, "%d. %s  %d\n", static_cast<int>(n + 1), label,
                                            static_cast<int>(mParticipants[i].mBest))
                            : std::snprintf(out + used, bytes - used, "%d. %s  %.2f\n", static_cast<int>(n + 1), label,
                                            static_cast<double>(mParticipants[i].mBestDistance));
    // snprintf returns the length it wanted to write. With 8 bytes left and a line of 8
    // characters, the terminator takes the last byte and the line would be cut, so equality also
    // counts as not fitting.
    if (written < 0 || used + static_cast<size_t>(written) >= bytes) {
      // The last line did not fit: it goes whole.
      out[used] = '\0';
      return;
    }
    used += static_cast<size_t>(written);
  }
}

// Runs once per turn, and NextTurn calls it again for the following one. The per-turn values must
// be cleared here, or Running would carry on from the previous player's attempt.
void TopScoreMode::Begin() {
  PartyWorld& world = GetPartyWorld();
  // The table is sized once per game from mCount, so the participants must be made before the
  // first Begin.
  if (mbHudReady == 0) {
    mbHudReady = 1;
    world.SetScoreTablePlayers(mCount);
  }
  mbWasGrounded = 0;
  mbStarted = 0;
  mDistance = 0.0f;
  mGroundTime = 0.0f;
  mbBailed = 0;
  mRestTime = 0.0f;
  mLiveDistance = 0.0f;
  mbRespottedInTurn = 0;
  // On false there may be no current player to dereference.
  if (!BeginTurn(kStatePause, true)) return;
  Player& player = *mpCurrentPlayer;
  if (mVariant == kScore) {
    player.Combo().mbTricksEnabled = 0;
    std::snprintf(mText, sizeof mText, "Player %d Has Top Score of %d", static_cast<int>(mLeader),
                  static_cast<int>(mTopScore));
  } else {
    std::snprintf(mText, sizeof mText, "Player %d Has Top Score of %f", static_cast<int>(mLeader),
                  static_cast<double>(mTopDistance));
  }
  world.ShowMessage(mText);
}

int32_t TopScoreMode::Update(float dt) {
  // Past this check mpCurrentPlayer is not null, which Countdown, Running and Judge rely on.
  if (HoldWhileIdle()) return mState;
  PartyWorld& world = GetPartyWorld();
  Player& player = *mpCurrentPlayer;
  switch (mState) {
    case kStateStarting: mState = kStatePause; break;
    case kStatePause: Countdown(dt); break;
    case kStateRunning: Running(dt); break;
    case kStateTurnOver:
      // Countdown left this timer just above 3 and nothing resets it at the end of the turn, so
      // the limit of 10 allows about 7 more for the vehicle to slow down.
      mCountdown += dt;
      if (mVariant == kBail) {
        world.ClearCrashed(player);
        world.SetInputLocked(player, true);
        Judge();
      } else if (world.GetSpeed(player) < kStopSpeed || mCountdown > kJudgeWait) {
        world.SetInputLocked(player, true);
        Judge();
      }
      break;
    default: break;
  }
  return mState;
}

void TopScoreMode::Running(float dt) {
  PartyWorld& world = GetPartyWorld();
  Player& player = *mpCurrentPlayer;
  // Kept so that the message is hidden only in the update that crosses kHideMessage, for example
  // from 2.99 to 3.01.
  const float before = mTurnTime;
  mTurnTime += dt;
  cVector3 position(0.0f, 0.0f, 0.0f);
  cMatrix33 orientation = kMatrix33Identity;
  world.GetBodyPose(player, &position, &orientation);
  const bool grounded = world.IsBodyGrounded(player);
  if (mVariant == kJump) {
    const bool wasGrounded = mbWasGrounded != 0;
    // Take-off is a change from grounded to airborne. mbWasGrounded starts at 0, so the first
    // update of a turn cannot be one, and later hops leave the start position alone.
    if (mbMeasuring != 0 && wasGrounded && !grounded && mbStarted == 0) {
      mStartPosition = position;
      mbStarted = 1;
    }
    // The jump counts from take-off to the first touch-down after the
    // measured stretch.
    const bool landed = mbMeasuring == 0 && mbStarted != 0 && !wasGrounded && grounded;
    // Judge reads mDistance, so it must be set before EndTurn. Height counts as well: 40 along and
    // 30 down measure 50.
    if (landed) mDistance = (mStartPosition - position).Length();
    mbWasGrounded = grounded ? 1u : 0u;
    mLiveDistance = mbStarted != 0 ? (mStartPosition - position).Length() : 0.0f;
    if (landed) {
      EndTurn();
      return;
    }
  } else if (mVariant == kBail) {
    if (mbMeasuring != 0) {
      // In the bail game mGroundTime sums the time in the air and returns to 0 on the ground. With
      // dt at 0.04 the fourth airborne update, at 0.16, passes kBailAirTime and fixes the start
      // position.
      mGroundTime = grounded ? 0.0f : mGroundTime + dt;
      if (mGroundTime > kBailAirTime && mbStarted == 0 && mbBailed == 0) {
        mStartPosition = position;
        world.SetInputLocked(player, true);
        mbStarted = 1;
      }
    }
    // This does not look at mbMeasuring, so the touch-down may come after the stretch has been
    // left.
    if (mbStarted != 0 && mbBailed == 0 && grounded && world.CrashesEnabled(player)) {
      world.StartBail(player);
      mGroundTime = 0.0f;
      mbBailed = 1;
    }
    cVector3 rider = position;
    world.GetRiderPosition(player, &rider);
    mLiveDistance = mbStarted != 0 ? (mStartPosition - rider).Length() : 0.0f;
    if (mbBailed != 0) {
      mRestTime += dt;
      // mRestTime runs from the bail, not from when the rider became slow; a slow moment early in
      // the tumble does not end the turn.
      if (world.GetRagdollMeanSpeed(player) <= kRestSpeed && mRestTime > kRestTime) {
        mDistance = mLiveDistance;
        EndTurn();
        return;
      }
    }
  }
  if (before <= kHideMessage && mTurnTime > kHideMessage) world.ShowMessage(nullptr);
  const bool crashed = world.IsCrashed(player);
  if (world.IsRespotted(player)) {
    world.ClearRespotted(player);
    // Makes Judge ignore the distance of this turn.
    mbRespottedInTurn = 1;
    EndTurn();
  } else if ((mVariant != kBail && crashed) || (mVariant == kScore && player.mSessionScore > 0)) {
    // Points end a score turn at once, and a crash ends a score or jump turn. The bail game needs
    // its crash, so it is exempt.
    EndTurn();
  }
}

void TopScoreMode::EndTurn() {
  PartyWorld& world = GetPartyWorld();
  mState = kStateTurnOver;
  // A crashed or tumbling rider is not locked here; Update and Judge do that when the turn is
  // judged.
  if (!world.IsRagdollActive(*mpCurrentPlayer) && !world.IsCrashed(*mpCurrentPlayer)) {
    world.SetInputLocked(*mpCurrentPlayer, true);
  }
}

void TopScoreMode::Judge() {
  PartyWorld& world = GetPartyWorld();
  Player& player = *mpCurrentPlayer;
  Participant& turn = mParticipants[mCurrentIndex];
  world.SetInputLocked(player, true);
  const int32_t port = world.GetPadPort(player);
  if (mVariant == kScore) {
    const int32_t score = player.mSessionScore;
    if (score > turn.mBest) {
      turn.mBest = score;
      // The table row is the participant index, which can differ from the player's slot.
      world.SetScoreTableScore(mCurrentIndex, static_cast<float>(score));
    }
    // Only a strictly higher score takes the lead.
    if (score > mTopScore) {
      mTopScore = score;
      mLeader = port + 1;
    }
    // Left above zero, these points would end this player's next turn in its first update of
    // Running.
    player.mSessionScore = 0;
    player.Combo().mbTricksEnabled = 0;
  } else if (mbRespottedInTurn == 0) {
    if (mDistance > turn.mBestDistance) {
      turn.mBestDistance = mDistance;
      world.SetScoreTableScore(mCurrentIndex, mDistance);
    }
    if (mDistance > mTopDistance) {
      mTopDistance = mDistance;
      mLeader = port + 1;
    }
  }
  // Must come last, as it moves mCurrentIndex and mpCurrentPlayer on to the next turn.
  NextTurn();
}
