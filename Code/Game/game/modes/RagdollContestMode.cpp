// The ragdoll contest (see GameModes.h).

#include "game/controls/Controls.h"
#include "game/modes/GameModes.h"

namespace {

// Runs a contest in which players take turns to crash and score by how fast the ragdoll's contacts
// move. Begin clears the turn's scores, and Update then steps through countdown, running and turn
// over. While the player is crashed, Running collects slot scores; a run-ended event or ten
// seconds without a crash closes the turn. Judge then folds the total into the participant's best
// and the overall lead before it moves on.
constexpr float kHideMessage = 3.0f;
constexpr float kNoCrashLimit = 10.0f;
constexpr float kJudgeWait = 10.0f;
constexpr float kStillDistance = 1.0f;
constexpr int32_t kAllPartsBonus = 1000;

// Contact slot k scores its fixed value above its speed.
int32_t PartScore(int32_t slot, float speed) {
  if (slot == 0) return speed > 3.0f ? 500 : 0;
  if (slot == 1) return speed > 5.0f ? 1000 : 0;
  return speed > 1.0f ? 250 : 0;
}

}  // namespace

RagdollContestMode::RagdollContestMode() = default;

RagdollContestMode::~RagdollContestMode() { Unsubscribe(); }

// Players are handed the address of a member of this mode, so it must be withdrawn before the mode
// is destroyed.
void RagdollContestMode::Unsubscribe() {
  for (Player*& player : mpListened) {
    if (player != nullptr) player->RemoveListener(PlayerEvents::kRunEnded, &mRunEnded);
    player = nullptr;
  }
}

void RagdollContestMode::SetupParticipants() {
  PartyWorld& world = GetPartyWorld();
  Unsubscribe();
  MakeParticipants();
  for (int32_t i = 0; i < mCount; ++i) {
    Player* player = world.GetPlayer(mParticipants[i].mSlot);
    // Only successful registrations are remembered, so Unsubscribe removes exactly what was added.
    if (player != nullptr && player->AddListener(PlayerEvents::kRunEnded, &mRunEnded)) mpListened[i] = player;
  }
  mBestScore = 0;
  mLeaderIndex = -1;
}

void RagdollContestMode::RespotToPoint(Player& player) { GetPartyWorld().RespotNow(player); }

void RagdollContestMode::Begin() {
  for (int32_t& score : mPartScores) score = 0;
  mBonus = 0;
  mLastRiderPosition = cVector3(0.0f, 0.0f, 0.0f);
  // When no turn could be started, the code below must not run, because it uses the current
  // player.
  if (!BeginTurn(kStateStarting, false)) return;
  mpCurrentPlayer->Combo().mbTricksEnabled = 0;
  mpCurrentPlayer->Crash().mbRespotPromptEnabled = 0;
}

void RagdollContestMode::OnRunEnded(uint32_t, uint32_t, uint32_t) {
  if (mState != kStateRunning || mpCurrentPlayer == nullptr) return;
  mTurnTime = 0.0f;
  mState = kStateTurnOver;
  GetPartyWorld().SetInputLocked(*mpCurrentPlayer, true);
}

int32_t RagdollContestMode::Update(float dt) {
  if (HoldWhileIdle()) return mState;
  switch (mState) {
    case kStateStarting: Countdown(dt); break;
    case kStateRunning: Running(dt); break;
    case kStateTurnOver:
      mCountdown += dt;
      if (mCountdown > kJudgeWait) Judge();
      break;
    default: break;
  }
  return mState;
}

void RagdollContestMode::Running(float dt) {
  PartyWorld& world = GetPartyWorld();
  Player& player = *mpCurrentPlayer;
  const float before = mTurnTime;
  mTurnTime += dt;
  // True only on the frame that crosses the limit, for example from 2.99 to 3.01, so the message
  // is cleared once.
  if (before <= kHideMessage && mTurnTime > kHideMessage) world.ShowMessage(nullptr);
  if (!world.IsCrashed(player)) {
    if (mTurnTime > kNoCrashLimit) {
      mState = kStateTurnOver;
      mTurnTime = 0.0f;
      world.SetInputLocked(player, true);
    }
    return;
  }
  float speeds[kParts] = {};
  const int32_t contacts = world.GetRagdollContactSpeeds(player, speeds, kParts);
  int32_t scoring = 0;
  for (int32_t k = 0; k < contacts; ++k) {
    const int32_t score = PartScore(k, speeds[k]);
    if (score == 0) continue;
    // A slot keeps its fixed value for the rest of the turn.
    mPartScores[k] = score;
    ++scoring;
  }
  // The bonus needs every slot to score in the same frame; slots kept from earlier frames do not
  // count. Once earned it lasts for the turn.
  if (scoring == kParts) mBonus = kAllPartsBonus;
  // Starting from the last position means a failed lookup reads as no movement.
  cVector3 rider = mLastRiderPosition;
  world.GetRiderPosition(player, &rider);
  if ((rider - mLastRiderPosition).Length() < kStillDistance) {
    int32_t total = mBonus;
    for (int32_t score : mPartScores) total += score;
    if (total > mParticipants[mCurrentIndex].mBest) world.SetScoreTableScore(mCurrentIndex, static_cast<float>(total));
  }
  mLastRiderPosition = rider;
}

void RagdollContestMode::Judge() {
  int32_t total = mBonus;
  for (int32_t score : mPartScores) total += score;
  Participant& turn = mParticipants[mCurrentIndex];
  if (total > turn.mBest) turn.mBest = total;
  // A tie leaves the earlier leader in place, and a total of 0 never takes the lead.
  if (total > mBestScore) {
    mBestScore = total;
    mLeaderIndex = mCurrentIndex;
  }
  NextTurn();
}
