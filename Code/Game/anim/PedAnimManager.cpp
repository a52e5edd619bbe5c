// PedAnimManager: scripted clips, catch-up evaluation and the ragdoll.
#include "anim/PedAnimManager.h"

#include <new>

#include "anim/AnimHooks.h"
#include "anim/BloodTrail.h"
#include "anim/SkeletonInstance.h"

// Runs one scripted clip at a time. Update either evaluates the character, saves the time for
// later or poses it from the ragdoll, then ticks the playback; a finished clip comes back through
// OnClipFinished, which may start it again.
PedAnimManager::PedAnimManager(PedAnimListener* listener) : mpListener(listener) {
  mpAttachment = new (std::nothrow) BloodTrail(this);
}

PedAnimManager::~PedAnimManager() {
  delete mpAttachment;
  mpAttachment = nullptr;
}

int32_t PedAnimManager::CreateSkeletons(int32_t kind, int32_t, bool withMatrixSet) {
  return MakeSkeletons(kind, -1, withMatrixSet, false, false, 1);
}

void PedAnimManager::PlayAnimation(int32_t clip, uint32_t flags, uint32_t looped, float rate) {
  mbLooped = looped;
  mbPlaying = 1;
  // Time skipped under the previous clip must not push the new one forward.
  mCatchUpTime = 0.0f;
  PlayClips(kAnimStateSingleClip, clip, flags, rate, -1, 0, 1.0f);
}

void PedAnimManager::StopAnimation() {
  mbPlaying = 0;
  mbLooped = 0;
  SetState(kAnimStateNone);
}

void PedAnimManager::Update(float dt) {
  if (mpModelA == nullptr) return;
  bool ragdollOn = IsRagdollActive();
  if (GetReplayState() != kReplayPlayingBack) {
    // Outside playback the blend mode follows the ragdoll; during playback it is left as it stands
    // and decides whether the ragdoll is followed.
    mBlendMode = ragdollOn ? kBlendFullRagdoll : kBlendAnimation;
  } else {
    ragdollOn = mpRagdoll != nullptr && (mBlendMode == kBlendAnimation || mBlendMode == kBlendFullRagdoll);
  }
  if (mbEnabled == 0) {
    mPlayback.Tick(0.0f, nullptr, nullptr);
    return;
  }
  AnimChannel* channel = nullptr;
  if (!ragdollOn) {
    if (!ShouldApply()) {
      mCatchUpTime += dt;
    } else if (mPlayback.mState != kAnimStateNone && mpCharacter != nullptr) {
      // After three skipped updates of 0.02 this one evaluates 0.08.
      mpCharacter->Evaluate(dt + mCatchUpTime);
      mCatchUpTime = 0.0f;
      channel = &mpCharacter->GetLayer(0)->Current();
    }
  } else {
    PoseFromRagdoll(dt);
  }
  mPlayback.Tick(dt, channel, nullptr);
  if (mpAttachment != nullptr) mpAttachment->Update(dt);
}

void PedAnimManager::OnClipFinished(int32_t, AnimChannel& channel) {
  // Called before mbLooped is read, so a listener that calls StopAnimation prevents the restart.
  if (mpListener != nullptr) mpListener->OnAnimationEnded();
  if (mbLooped != 0) {
    mbPlaying = 1;
    mCatchUpTime = 0.0f;
    PlayClips(kAnimStateSingleClip, channel.mClip, channel.mFlags, channel.mRate, -1, 0, 1.0f);
  } else {
    mbPlaying = 0;
  }
}
