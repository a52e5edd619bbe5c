// Texture-coordinate animation of shared meshes: a mesh keeps a copy of each
// animated set's coordinates and, at most once a frame, writes them back
// into its stream moved by its animator's offset. The animators belong to
// the world (its texture-coordinate animators), which installs them through
// this interface.
//
// Rules:
// - The state belongs to the mesh (cBaseMesh) and is freed with it.
// - The frame is the frame stopwatch's tick count.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"

// One texture-coordinate animator of the world.
class UvAnimator {
 public:
  virtual ~UvAnimator() = default;
  // True while the animator moves this frame.
  virtual bool IsActive() const = 0;
  // The current offset (du, dv).
  virtual cUV GetOffset() const = 0;
};

struct UvAnimationState {
  static constexpr int32_t kSets = 3;

  uint32_t mVertexCount = 0;
  uint32_t mFrameStamp = 0xFFFFFFFFu;
  uint32_t mMask = 0;
  UvAnimator* mpAnimators[kSets] = {};
  cUV* mpSaved[kSets] = {};
};
