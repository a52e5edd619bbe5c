// The animation of the rider in the front end's 3D preview: one clip plays
// at a time on a single skeleton (no vehicle, no ragdoll, no weather), with
// a queue of further clips behind it.
//
// Rules:
// - A clip started with the chain flag hands over, when it ends, to the
//   first queued clip, or plays again when nothing is queued; a clip
//   without it starts nothing, and the queue waits for the next chained
//   start.
// - At most kQueueCapacity clips wait; further requests are dropped.
// - The preview is posed every frame it runs (no drawn test).
// - Main thread only.
#pragma once

#include <cstdint>

#include "anim/AnimController.h"

class RiderPreviewAnimManager : public AnimController {
 public:
  static constexpr uint32_t kQueueCapacity = 30;

  RiderPreviewAnimManager() = default;
  ~RiderPreviewAnimManager() override = default;

  // Skeletons of the kind (no vehicle, no matrix set), then the model bound;
  // nothing bound when the skeletons cannot be made.
  void Init(ModelInstance* model, int32_t kind);
  // rate in clip seconds per second.
  void QueueAnimation(int32_t clip, uint32_t flags, float rate, uint32_t chain);
  void StopAnimation();

  void Update(float dt) override;
  void ApplyPose(float dt) override;
  void OnClipFinished(int32_t layerIndex, AnimChannel& channel) override;

  uint32_t mbPlaying = 0;
  uint32_t mbChain = 0;  // of the playing clip
  uint32_t mQueueCount = 0;
  uint32_t mQueueFlags[kQueueCapacity] = {};
  float mQueueRates[kQueueCapacity] = {};
  uint32_t mQueueChains[kQueueCapacity] = {};
  int32_t mQueueClips[kQueueCapacity] = {};
};
