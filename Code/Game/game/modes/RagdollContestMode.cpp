// The ragdoll contest (see GameModes.h).
#include <cstdio>

#include "Kiln/DebugOutput.h"
#include "game/controls/Player.h"
#include "game/modes/GameModes.h"

namespace {

constexpr int32_t kRounds = 3;
constexpr int32_t kStateTurnOver = 6;
constexpr float kShowPlayer = 1.0f;
constexpr float kGo = 3.0f;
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

void RagdollContestMode::Unsubscribe() {
  for (Player*& player : mpListened) {
    if (player != nullptr) player->RemoveListener(PlayerEvents::kRunEnded, &mRunEnded);
    player = nullptr;
  }
}

void RagdollContestMode::SetupParticipants() {
  PartyWorld& world = GetPartyWorld();
  Unsubscribe();
  mCount = 0;
  for (int32_t slot = 0; slot < PartyWorld::kSlots && mCount < kMaxParticipants; ++slot) {
    Player* player = world.GetPlayer(slot);
    if (player == nullptr) continue;
    if (player->AddListener(PlayerEvents::kRunEnded, &mRunEnded)) mpListened[mCount] = player;
    mParticipants[mCount++] = Participant{slot, 0, 0};
  }
  mRound = 0;
  mBestScore = 0;
  mLeaderIndex = -1;
}

void RagdollContestMode::SetParams(uint32_t startEntityId, uint32_t targetEntityId) {
  mStartEntity = startEntityId;
  mTargetEntity = targetEntityId;
}

void RagdollContestMode::Begin() {
  PartyWorld& world = GetPartyWorld();
  mCountdown = 0.0f;
  mTurnTime = 0.0f;
  for (int32_t& score : mPartScores) score = 0;
  mBonus = 0;
  mLastRiderPosition = cVector3(0.0f, 0.0f, 0.0f);
  mState = kStateStarting;
  for (int32_t i = 0; i < mCount; ++i) {
    if (Player* player = world.GetPlayer(mParticipants[i].mSlot)) world.SetInputLocked(*player, true);
  }
  mpCurrentPlayer = nullptr;
  mCurrentIndex = -1;
  while (mCount > 0 && mRound < kRounds && mCurrentIndex < 0) {
    for (int32_t i = 0; i < mCount && mCurrentIndex < 0; ++i) {
      if (mParticipants[i].mAttempts <= mRound) mCurrentIndex = i;
    }
    if (mCurrentIndex < 0) ++mRound;
  }
  if (mCurrentIndex < 0) {
    mState = kStateFinished;
    return;
  }
  ++mParticipants[mCurrentIndex].mAttempts;
  mpCurrentPlayer = world.GetPlayer(mParticipants[mCurrentIndex].mSlot);
  if (mpCurrentPlayer == nullptr) return;
  Player& player = *mpCurrentPlayer;
  if (world.SetRespotEntity(player, mStartEntity, true)) {
    world.SetInputLocked(player, false);
    world.RespotNow(player);
  }
  world.FollowWithViewport(player, false);
  world.SetInputLocked(player, true);
  player.mbTricksEnabled = 0;
  player.mbRespotPromptEnabled = 0;
  world.SetRespotEntity(player, mTargetEntity, false);
}

void RagdollContestMode::OnRunEnded(uint32_t, uint32_t, uint32_t) {
  if (mState != kStateRunning || mpCurrentPlayer == nullptr) return;
  mTurnTime = 0.0f;
  mState = kStateTurnOver;
  GetPartyWorld().SetInputLocked(*mpCurrentPlayer, true);
}

int32_t RagdollContestMode::Update(float dt) {
  PartyWorld& world = GetPartyWorld();
  Player* player = mpCurrentPlayer;
  if (player == nullptr || mState == kStateNotStarted || mState == kStateFinished) {
    for (int32_t i = 0; i < mCount; ++i) {
      if (Player* other = world.GetPlayer(mParticipants[i].mSlot)) world.SetInputLocked(*other, true);
    }
    if (player == nullptr && mState != kStateNotStarted) mState = kStateFinished;
    return mState;
  }
  switch (mState) {
    case kStateStarting: {
      const float before = mCountdown;
      mCountdown += dt;
      if (before <= kShowPlayer && mCountdown > kShowPlayer) {
        std::snprintf(mText, sizeof mText, "PLAYER %d", static_cast<int>(world.GetPadPort(*player) + 1));
        world.ShowMessage(mText);
        world.ClearRespotted(*player);
      }
      if (mCountdown > kGo) {
        world.ShowMessage("    GO!!!   ");
        world.SetInputLocked(*player, false);
        mState = kStateRunning;
      }
      break;
    }
    case kStateRunning: {
      const float before = mTurnTime;
      mTurnTime += dt;
      if (before <= kHideMessage && mTurnTime > kHideMessage) world.ShowMessage(nullptr);
      if (!world.IsCrashed(*player)) {
        if (mTurnTime > kNoCrashLimit) {
          mState = kStateTurnOver;
          mTurnTime = 0.0f;
          world.SetInputLocked(*player, true);
        }
        break;
      }
      float speeds[kParts] = {};
      const int32_t contacts = world.GetRagdollContactSpeeds(*player, speeds, kParts);
      int32_t scoring = 0;
      for (int32_t k = 0; k < contacts; ++k) {
        const int32_t score = PartScore(k, speeds[k]);
        if (score == 0) continue;
        // A slot keeps its fixed value for the rest of the turn.
        mPartScores[k] = score;
        ++scoring;
      }
      if (scoring == kParts) mBonus = kAllPartsBonus;
      cVector3 rider = mLastRiderPosition;
      world.GetRiderPosition(*player, &rider);
      if ((rider - mLastRiderPosition).Length() < kStillDistance) {
        int32_t total = mBonus;
        for (int32_t score : mPartScores) total += score;
        if (total > mParticipants[mCurrentIndex].mBest)
          world.SetScoreTableScore(mCurrentIndex, static_cast<float>(total));
      }
      mLastRiderPosition = rider;
      break;
    }
    case kStateTurnOver: {
      mCountdown += dt;
      if (mCountdown <= kJudgeWait) break;
      int32_t total = mBonus;
      for (int32_t score : mPartScores) total += score;
      Participant& turn = mParticipants[mCurrentIndex];
      if (total > turn.mBest) turn.mBest = total;
      if (total > mBestScore) {
        mBestScore = total;
        mLeaderIndex = mCurrentIndex;
      }
      world.SetInputLocked(*player, false);
      world.RespotNow(*player);
      world.SetInputLocked(*player, true);
      mCountdown = 0.0f;
      mState = kStateStarting;
      world.ResetTurnCounters(*player);
      Begin();
      break;
    }
    default: break;
  }
  return mState;
}
