// BasSkeleton: the bind pose of a skinned model's bones, read from its "BAS
// 1.02" companion file, from which it keeps one inverse bind matrix per
// bone, and into which the animation writes world and skin matrices every
// frame. The model owns it; the animation links it to the parent table of
// the matching skeleton (same bones, same order) before posing.
//
// Rules:
// - Files hold at most kMaxBones bones in depth-first order; their child
//   counts must describe exactly one tree rooted at bone 0, and every number
//   must be finite. A file that breaks this is refused and leaves the
//   skeleton without bones.
// - Matrices are row-vector matrices: world = local x parent's world, skin =
//   inverse bind x world (identity in the bind pose).
// - Posing reads only the linked parent table; a bone whose parent is not an
//   earlier bone is posed as a root.
// - Whoever owns the model's thread uses it; no lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Kiln/cMatrix44.h"
#include "Kiln/cOwnedArray.h"
#include "Kiln/cQuat.h"
#include "Kiln/cVector.h"

struct BasBone {
  // 0 for bone 0; else 1 children and more siblings to come, 2 a leaf that
  // is its parent's last child, 3 children and the last child, 4 a leaf
  // with more siblings to come.
  uint32_t mLinkCode = 0;
  cMatrix44 mWorld;
  cMatrix44 mInverseBind;
  cMatrix44 mSkin;
};

class BasSkeleton {
 public:
  // Parents are kept as signed bytes in the file's tool chain.
  static constexpr int32_t kMaxBones = 128;

  BasSkeleton() = default;
  virtual ~BasSkeleton() { mpBones.Reset(); }
  BasSkeleton(const BasSkeleton&) = delete;
  BasSkeleton& operator=(const BasSkeleton&) = delete;

  // Reads the file whole and then as below. False when it cannot be read.
  bool LoadBasSkeleton(const char* fileName);
  // The same over the file's bytes; name is for messages.
  bool LoadBasSkeleton(const uint8_t* data, size_t size, const char* name);

  // world = matrices[i], skin = inverse bind x world for the first count
  // bones.
  void SetWorldMatrices(const cMatrix44* matrices, int32_t count);
  // The parent of each bone (-1 for the root), as the animation's skeleton
  // holds them; the table stays the caller's. Null unlinks.
  void LinkParents(const int32_t* parents, int32_t count);
  // World and skin matrices from a pose of count bones: a rotation and a
  // position relative to the parent for each. False without a linked table.
  bool PoseFrom(const cQuat* rotations, const cVector3* positions, int32_t count);

  int32_t GetBoneCount() const { return mBoneCount; }
  const BasBone& GetBone(int32_t i) const { return mpBones[i]; }
  bool IsLinked() const { return mpParents != nullptr; }

 private:
  void Clear();

  int32_t mBoneCount = 0;
  cOwnedArray<BasBone> mpBones;
  const int32_t* mpParents = nullptr;
  int32_t mParentCount = 0;
};
