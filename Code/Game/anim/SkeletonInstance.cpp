// SkeletonInstance: layers, channel slots and the evaluation of the layer
// tree.
#include "anim/SkeletonInstance.h"

#include <cstring>
#include <new>

#include "anim/Skeleton.h"

// Runs a tree of animation layers and copies the root layer's pose into the result pose. The
// constructor allocates the layers and takes references to two shared scratch poses, which the
// destructor gives back. NextChannel only marks a slot as pending; Evaluate makes the pending
// slots current and then descends from the root through EvaluateLayer, sources before the layer
// that uses them.
SkeletonInstance::SkeletonInstance(int32_t layerCount, AnimClipLibrary* library, const Skeleton* skeleton)
    : mpLibrary(library), mpSkeleton(skeleton) {
  if (library == nullptr || skeleton == nullptr || layerCount < 1 || layerCount > kMaxLayers) return;
  const int32_t bones = skeleton->mBoneCount;
  mpInterpolationA = GetSharedPose(bones, kInterpolationKeyA);
  mpInterpolationB = GetSharedPose(bones, kInterpolationKeyB);
  AnimLayer* layers = new (std::nothrow) AnimLayer[static_cast<size_t>(layerCount)];
  bool ready =
      layers != nullptr && mpInterpolationA != nullptr && mpInterpolationB != nullptr && mResultPose.Init(bones);
  for (int32_t i = 0; ready && i < layerCount; ++i) {
    AnimLayer& layer = layers[i];
    layer.mIndex = i;
    layer.mpTarget = &layer.mPose;
    ready = layer.mPose.Init(bones) && layer.mChannels[0].mMask.Init(bones) && layer.mChannels[1].mMask.Init(bones);
  }
  // mpLayers is set only when every pose and mask is ready, so IsReady cannot report a half-built
  // instance. Shared poses already taken are released by the destructor.
  if (!ready) {
    delete[] layers;
    return;
  }
  mpLayers = layers;
  mLayerCount = layerCount;
}

SkeletonInstance::~SkeletonInstance() {
  delete[] mpLayers;
  ReleaseSharedPose(mpInterpolationA);
  ReleaseSharedPose(mpInterpolationB);
}

AnimChannel* SkeletonInstance::NextChannel(int32_t layer) {
  AnimLayer* l = GetLayer(layer);
  if (l == nullptr) return nullptr;
  // mCurrent does not change until Evaluate, so a second call before then hands out the same slot
  // and replaces the first start.
  l->mPending = 1 - l->mCurrent;
  ++l->mStartCount;
  AnimChannel& channel = l->mChannels[l->mPending];
  channel.mpEndListener = nullptr;
  return &channel;
}

void SkeletonInstance::Evaluate(float dt) {
  mRootLayer = mPendingRoot;
  AnimLayer* root = GetLayer(mRootLayer);
  if (root == nullptr) return;
  for (int32_t i = 0; i < mLayerCount; ++i) {
    AnimLayer& layer = mpLayers[i];
    if (layer.mPending != layer.mCurrent) {
      layer.mCurrent = layer.mPending;
      layer.mbActive = 1;
    }
  }
  EvaluateLayer(*root, dt);
  const size_t bones = static_cast<size_t>(mResultPose.mBoneCount);
  std::memcpy(mResultPose.mpPositions, root->mPose.mpPositions, bones * sizeof(cVector3));
  std::memcpy(mResultPose.mpRotations, root->mPose.mpRotations, bones * sizeof(cQuat));
}

bool SkeletonInstance::EvaluateLayer(AnimLayer& layer, float dt) {
  layer.mbEvaluating = true;
  AnimChannel& channel = layer.Current();
  auto source = [&](int32_t index) -> AnimLayer* {
    // The flag cuts loops: if layer 2 draws on 3 and 3 on 2, layer 3 sees 2 as no source and the
    // recursion ends.
    AnimLayer* s = GetLayer(index);
    return s != nullptr && !s->mbEvaluating ? s : nullptr;
  };
  layer.mbSourcesActive = 0;
  layer.mpSourceA = source(channel.mSourceA);
  if (layer.mpSourceA != nullptr) layer.mbSourcesActive = EvaluateLayer(*layer.mpSourceA, dt) ? 1 : 0;
  layer.mpSourceB = source(channel.mSourceB);
  if (layer.mpSourceB != nullptr && EvaluateLayer(*layer.mpSourceB, dt)) layer.mbSourcesActive = 1;
  // The OR keeps an activation made by Evaluate even when no source ran.
  layer.mbActive |= layer.mbSourcesActive;
  bool ran = false;
  if (layer.mbActive != 0) {
    channel.mpUpdate(layer, dt, *this);
    ran = true;
  }
  layer.mbEvaluating = false;
  return ran;
}
