// RiderPreviewAnimManager: the front-end preview's clip queue.
#include "anim/RiderPreviewAnimManager.h"

#include <initializer_list>

#include "anim/SkeletonInstance.h"
#include "render/mesh/Mesh.h"
#include "render/model/Model.h"

// Plays the front end's rider clips one after another on a single skeleton. A request starts at
// once when nothing plays and otherwise waits; the end of a chained clip pulls the next one
// through the same entry point. Update advances the clip and ApplyPose then copies the evaluated
// result to the bound models, so Update has to come first in a frame.
void RiderPreviewAnimManager::Init(ModelInstance* model, int32_t kind) {
  if (CreateSkeletons(kind, -1, false) != 0) BindModels(model, nullptr);
}

void RiderPreviewAnimManager::QueueAnimation(int32_t clip, uint32_t flags, float rate, uint32_t chain) {
  // mbPlaying alone decides, not the queue: after an unchained clip has ended, a new request
  // starts ahead of the clips still waiting.
  if (mbPlaying == 0) {
    mbChain = chain;
    mbPlaying = 1;
    PlayClips(kAnimStateSingleClip, clip, flags, rate, -1, 0, 1.0f);
    return;
  }
  if (mQueueCount >= kQueueCapacity) return;
  mQueueFlags[mQueueCount] = flags;
  mQueueRates[mQueueCount] = rate;
  mQueueChains[mQueueCount] = chain;
  mQueueClips[mQueueCount] = clip;
  ++mQueueCount;
}

void RiderPreviewAnimManager::StopAnimation() {
  mbPlaying = 0;
  mbChain = 0;
  mQueueCount = 0;
  SetState(kAnimStateNone);
}

void RiderPreviewAnimManager::Update(float dt) {
  if (mpModelA == nullptr) return;
  AnimChannel* channel = nullptr;
  if (mbEnabled != 0 && mPlayback.mState != kAnimStateNone && mpCharacter != nullptr) {
    mpCharacter->Evaluate(dt);
    channel = &mpCharacter->GetLayer(0)->Current();
  }
  mPlayback.Tick(dt, channel, nullptr);
}

void RiderPreviewAnimManager::ApplyPose(float) {
  if (mpModelA == nullptr || mPlayback.mState == kAnimStateNone || mpCharacter == nullptr) return;
  const SkeletonPose& pose = mpCharacter->mResultPose;
  for (ModelInstance* model : {mpModelA, mpModelB}) {
    BasSkeleton* bas = model != nullptr && model->mpModel != nullptr ? model->mpModel->GetSkeleton() : nullptr;
    if (bas == nullptr) continue;
    bas->PoseFrom(pose.mpRotations, pose.mpPositions, pose.mBoneCount);
    model->UpdateBoneMatrices();
  }
}

void RiderPreviewAnimManager::OnClipFinished(int32_t, AnimChannel& channel) {
  // Cleared first, because QueueAnimation would otherwise put the next clip, or the repeat, at the
  // back of the queue instead of starting it.
  mbPlaying = 0;
  if (mbChain == 0) return;
  if (mQueueCount == 0) {
    QueueAnimation(channel.mClip, channel.mFlags, channel.mRate, mbChain);
    return;
  }
  // Entry 0 is copied out before the shift below overwrites it.
  const int32_t clip = mQueueClips[0];
  const uint32_t flags = mQueueFlags[0];
  const float rate = mQueueRates[0];
  const uint32_t chain = mQueueChains[0];
  for (uint32_t i = 1; i < mQueueCount; ++i) {
    mQueueClips[i - 1] = mQueueClips[i];
    mQueueFlags[i - 1] = mQueueFlags[i];
    mQueueRates[i - 1] = mQueueRates[i];
    mQueueChains[i - 1] = mQueueChains[i];
  }
  --mQueueCount;
  QueueAnimation(clip, flags, rate, chain);
}
