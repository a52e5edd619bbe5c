// A pose of a skeleton: a position and a rotation per bone, with the mask of
// the bones the last writer selected. The arrays are contiguous so that a
// pose can be handed as plain tables to the model's skeleton.
//
// Rules:
// - Rotations are quaternions x, y, z, w; a new pose holds zero positions,
//   identity rotations and a full mask.
// - Shared scratch poses are reference counted by (bone count, key) in a
//   list of kSharedPoseNodes entries; with the list full a pose is made but
//   not shared, and releasing it frees it. Keys 0 and 1 are the two
//   interpolation poses of every skeleton instance.
// - BlendPoses writes only the bones the target's mask selects, and only
//   those all three poses have.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cQuat.h"
#include "Kiln/cVector.h"
#include "anim/BoneMask.h"

class SkeletonPose {
 public:
  SkeletonPose() = default;
  ~SkeletonPose() { Free(); }
  SkeletonPose(const SkeletonPose&) = delete;
  SkeletonPose& operator=(const SkeletonPose&) = delete;

  // False (an empty pose) for a negative count or without memory.
  bool Init(int32_t boneCount);
  void Free();

  int32_t mBoneCount = 0;
  cVector3* mpPositions = nullptr;
  cQuat* mpRotations = nullptr;
  BoneMask mMask;
};

inline constexpr int32_t kSharedPoseNodes = 20;

// Sets up the shared-pose list once; later calls do nothing.
void InitSharedPoses();
// The shared pose of the key and bone count (one more reference), or a new
// one; null without memory.
SkeletonPose* GetSharedPose(int32_t boneCount, int32_t key);
// Drops a reference; the pose is freed with its last one. Null is ignored.
void ReleaseSharedPose(SkeletonPose* pose);
// Entries in the shared list (for tests and diagnostics).
int32_t CountSharedPoses();

// Channel flags that change how poses blend (see AnimChannel).
inline constexpr uint32_t kBlendMirrored = 2;
inline constexpr uint32_t kBlendSpherical = 4;

// target = a blended towards b by t, for every bone the target's mask
// selects. Mirrored: positions reflected in x, rotations through x and w.
// Spherical: rotations by the shorter arc, normalised; otherwise a linear
// blend on the nearer hemisphere, not normalised.
void BlendPoses(SkeletonPose& target, const SkeletonPose& a, const SkeletonPose& b, float t, uint32_t flags);
