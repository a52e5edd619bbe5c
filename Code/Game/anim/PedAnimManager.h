// The animation of pedestrians and script-controlled characters: one clip
// at a time in the scripted state (21), optionally looping, a listener told
// whenever a clip ends, a linked ragdoll followed when it is active, and a
// blood trail for the ragdoll.
//
// Rules:
// - A character off screen is not evaluated: the skipped time is kept and
//   applied in one evaluation when it is drawn again (or made dirty), so an
//   off-screen clip still ends on time.
// - A looped clip restarts in the same call that reports its end.
// - The listener is the owner's and outlives the manager, or is cleared.
// - The manager owns its blood trail (the controller's attachment).
// - Main thread only.
#pragma once

#include <cstdint>

#include "anim/AnimController.h"

// Told whenever a clip of the manager ends.
class PedAnimListener {
 public:
  virtual ~PedAnimListener() = default;
  virtual void OnAnimationEnded() = 0;
};

class PedAnimManager : public AnimController {
 public:
  explicit PedAnimManager(PedAnimListener* listener);
  ~PedAnimManager() override;

  // One layer on the skeleton library's slot [kind]; the vehicle kind is not
  // used; with the matrix set but no snapshots, and no event delegate.
  int32_t CreateSkeletons(int32_t kind, int32_t vehicleKind, bool withMatrixSet) override;
  // rate in clip seconds per second.
  void PlayAnimation(int32_t clip, uint32_t flags, uint32_t looped, float rate);
  void StopAnimation();

  void Update(float dt) override;
  void OnClipFinished(int32_t layerIndex, AnimChannel& channel) override;

  uint32_t mbPlaying = 0;
  uint32_t mbLooped = 0;
  float mCatchUpTime = 0.0f;  // seconds not yet evaluated
  PedAnimListener* mpListener;
};
