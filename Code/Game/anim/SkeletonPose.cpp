// Poses, the shared scratch-pose list and pose blending.
#include "anim/SkeletonPose.h"

#include <cmath>
#include <new>

namespace {

// Holds bone poses, shares scratch poses between users and blends two poses into a third.
// GetSharedPose searches a fixed table for a live entry with the same key and bone count before
// making a pose, and ReleaseSharedPose undoes one such call. Users of a shared pose write to the
// same memory, so its contents hold only until the next user runs. BlendPoses works bone by bone
// under the target's mask.
struct SharedPoseEntry {
  int32_t mReferences;  // 0: the entry is free
  int32_t mKey;
  SkeletonPose* mpPose;
};

SharedPoseEntry gSharedPoses[kSharedPoseNodes];
bool gSharedPosesReady = false;

}  // namespace

bool SkeletonPose::Init(int32_t boneCount) {
  Free();
  if (boneCount < 0) return false;
  const size_t n = static_cast<size_t>(boneCount) + 1;
  mpPositions = new (std::nothrow) cVector3[n];
  mpRotations = new (std::nothrow) cQuat[n];
  if (mpPositions == nullptr || mpRotations == nullptr || !mMask.Init(boneCount)) {
    Free();
    return false;
  }
  mBoneCount = boneCount;
  for (int32_t i = 0; i < boneCount; ++i) {
    mpPositions[i] = {0.0f, 0.0f, 0.0f};
    mpRotations[i] = {0.0f, 0.0f, 0.0f, 1.0f};
  }
  return true;
}

void SkeletonPose::Free() {
  delete[] mpPositions;
  delete[] mpRotations;
  mpPositions = nullptr;
  mpRotations = nullptr;
  mMask.Free();
  mBoneCount = 0;
}

void InitSharedPoses() {
  if (gSharedPosesReady) return;
  for (SharedPoseEntry& e : gSharedPoses) e = {0, 0, nullptr};
  gSharedPosesReady = true;
}

SkeletonPose* GetSharedPose(int32_t boneCount, int32_t key) {
  InitSharedPoses();
  SharedPoseEntry* freeEntry = nullptr;
  for (SharedPoseEntry& e : gSharedPoses) {
    if (e.mReferences == 0) {
      // The scan goes on after finding a free entry, because a matching pose may sit further along
      // the table.
      if (freeEntry == nullptr) freeEntry = &e;
    } else if (e.mKey == key && e.mpPose->mBoneCount == boneCount) {
      ++e.mReferences;
      return e.mpPose;
    }
  }
  SkeletonPose* pose = new (std::nothrow) SkeletonPose;
  if (pose == nullptr || !pose->Init(boneCount)) {
    delete pose;
    return nullptr;
  }
  if (freeEntry != nullptr) *freeEntry = {1, key, pose};
  return pose;
}

void ReleaseSharedPose(SkeletonPose* pose) {
  if (pose == nullptr) return;
  for (SharedPoseEntry& e : gSharedPoses) {
    if (e.mReferences == 0 || e.mpPose != pose) continue;
    if (--e.mReferences == 0) {
      delete pose;
      e = {0, 0, nullptr};
    }
    return;
  }
  delete pose;  // made while the list was full: never shared
}

int32_t CountSharedPoses() {
  int32_t n = 0;
  for (const SharedPoseEntry& e : gSharedPoses) n += e.mReferences > 0 ? 1 : 0;
  return n;
}

void BlendPoses(SkeletonPose& target, const SkeletonPose& a, const SkeletonPose& b, float t, uint32_t flags) {
  int32_t n = target.mBoneCount;
  if (a.mBoneCount < n) n = a.mBoneCount;
  if (b.mBoneCount < n) n = b.mBoneCount;
  if (target.mMask.mCount < n) n = target.mMask.mCount;
  const bool mirrored = (flags & kBlendMirrored) != 0;
  const bool spherical = (flags & kBlendSpherical) != 0;
  const uint8_t* selected = target.mMask.mpBytes.Get();
  for (int32_t i = 0; i < n; ++i) {
    if (selected[i] == 0) continue;
    cVector3 position = a.mpPositions[i] + (b.mpPositions[i] - a.mpPositions[i]) * t;
    if (mirrored) position.x = 0.0f - position.x;
    target.mpPositions[i] = position;

    cQuat qa = a.mpRotations[i];
    cQuat qb = b.mpRotations[i];
    cQuat q;
    if (!spherical) {
      if (qa.Dot(qb) >= 0.0f)
        q = cQuat::Lerp(qa, qb, t);
      else
        q = {qa.x - (qa.x + qb.x) * t, qa.y - (qa.y + qb.y) * t, qa.z - (qa.z + qb.z) * t, qa.s - (qa.s + qb.s) * t};
      if (mirrored) {
        q.x = 0.0f - q.x;
        q.s = 0.0f - q.s;
      }
    } else {
      if (mirrored) {
        qa = {0.0f - qa.x, qa.y, qa.z, 0.0f - qa.s};
        qb = {0.0f - qb.x, qb.y, qb.z, 0.0f - qb.s};
      }
      float c = qa.Dot(qb);
      // After this flip c is not negative, so the angle is at most 90 degrees and its sine nears
      // zero only for almost equal rotations.
      if (c < 0.0f) {
        c = 0.0f - c;
        qb = {0.0f - qb.x, 0.0f - qb.y, 0.0f - qb.z, 0.0f - qb.s};
      }
      q = cQuat::Lerp(qa, qb, t);
      // Rounding can push c just above 1, where acos has no result. In that case, and for tiny
      // angles that would divide by a sine near zero, the linear blend above stands.
      if (c <= 1.0f) {
        const float angle = std::acos(c);
        if (angle >= 0.00001f) {
          const float sine = std::sin(angle);
          const float wa = std::sin((1.0f - t) * angle) / sine;
          const float wb = std::sin(t * angle) / sine;
          q = {qa.x * wa + qb.x * wb, qa.y * wa + qb.y * wb, qa.z * wa + qb.z * wb, qa.s * wa + qb.s * wb};
        }
      }
      q.NormaliseSafe();
    }
    target.mpRotations[i] = q;
  }
}
