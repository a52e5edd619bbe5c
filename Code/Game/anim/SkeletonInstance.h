// A skeleton instance turns clips into a pose every frame: a small tree of
// layers, each running the current one of its two channel slots, whose root
// layer's pose becomes the result pose.
//
// Rules:
// - Starting a channel: NextChannel (layer) hands out the slot that is not
//   current; the caller runs one initialiser on it, sets listeners and the
//   pending root. The start takes effect at the next Evaluate, which
//   switches the slot and makes the layer active.
// - Evaluating a layer first evaluates the layers its channel draws on; a
//   layer runs its channel only while it is active or one of its sources
//   ran. Idle layers cost nothing and keep their pose.
// - Layers form a tree: a source index out of range, the layer itself, or a
//   layer already being evaluated counts as no source.
// - The instance is evaluated only once a root layer has been chosen.
// - The two interpolation poses are shared by every instance of the same
//   bone count, so evaluations run one after another. Main thread only;
//   Evaluate allocates nothing.
#pragma once

#include <cstdint>

#include "anim/AnimChannel.h"
#include "anim/SkeletonPose.h"

class AnimClipLibrary;
class Skeleton;

class AnimLayer {
 public:
  AnimLayer() = default;
  AnimLayer(const AnimLayer&) = delete;
  AnimLayer& operator=(const AnimLayer&) = delete;

  AnimChannel& Current() { return mChannels[mCurrent]; }

  int32_t mIndex = 0;              // its place in the instance
  AnimLayer* mpSourceA = nullptr;  // set during evaluation
  AnimLayer* mpSourceB = nullptr;
  AnimChannel mChannels[2];
  int32_t mCurrent = 0;
  int32_t mPending = 0;
  uint32_t mbActive = 0;
  uint32_t mbSourcesActive = 0;
  SkeletonPose* mpTarget = nullptr;  // the pose the channel writes: always mPose
  SkeletonPose mPose;
  bool mbEvaluating = false;
  uint32_t mStartCount = 0;  // channels handed out by NextChannel, for tests and tools
};

class SkeletonInstance {
 public:
  static constexpr int32_t kMaxLayers = 32;
  // Keys of the shared interpolation poses.
  static constexpr int32_t kInterpolationKeyA = 0;
  static constexpr int32_t kInterpolationKeyB = 1;

  // layerCount layers (1 to kMaxLayers) over the skeleton's bones. Without a
  // skeleton, library or memory the instance is not ready and does nothing.
  SkeletonInstance(int32_t layerCount, AnimClipLibrary* library, const Skeleton* skeleton);
  virtual ~SkeletonInstance();
  SkeletonInstance(const SkeletonInstance&) = delete;
  SkeletonInstance& operator=(const SkeletonInstance&) = delete;

  bool IsReady() const { return mpLayers != nullptr; }
  // The layer's free channel slot (its end listener cleared), or null for a
  // layer out of range.
  AnimChannel* NextChannel(int32_t layer);
  // The root the next Evaluate uses; −1 (or out of range) evaluates nothing.
  void SetPendingRoot(int32_t layer) { mPendingRoot = layer; }
  // Once per frame; dt in seconds.
  void Evaluate(float dt);
  // Runs the layer's channel when needed; true when it ran.
  bool EvaluateLayer(AnimLayer& layer, float dt);

  AnimLayer* GetLayer(int32_t layer) {
    return mpLayers != nullptr && layer >= 0 && layer < mLayerCount ? &mpLayers[layer] : nullptr;
  }
  int32_t GetBoneCount() const { return mResultPose.mBoneCount; }

  AnimClipLibrary* mpLibrary;
  const Skeleton* mpSkeleton;
  int32_t mLayerCount = 0;
  AnimLayer* mpLayers = nullptr;
  int32_t mRootLayer = -1;
  int32_t mPendingRoot = -1;
  SkeletonPose mResultPose;
  SkeletonPose* mpInterpolationA = nullptr;
  SkeletonPose* mpInterpolationB = nullptr;
};
