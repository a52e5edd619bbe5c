// The geometry between a character's pose and its ten-part ragdoll: the
// rotation building blocks, the relative rotation of two parts, the scaling
// of a rotation, and which bones the parts drive for each skeleton kind
// (the solvers themselves are AnimController operations, in
// RagdollPose.cpp).
//
// Rules:
// - Quaternions are x, y, z, w; angles from arccos take their argument
//   clamped to -1..1, so a w a hair past ±1 (a rounded product) gives no
//   NaN.
// - Only skeleton kinds 0, 3 and 4 have ragdoll bone tables.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix44.h"
#include "Kiln/cQuat.h"

class JigBody;

// Rotation rows with 0, then the position with 1.
cMatrix44 MakeBoneMatrix(const cQuat& rotation, const cVector3& position);
inline cQuat ConjugateQuat(const cQuat& q) { return {-q.x, -q.y, -q.z, q.s}; }
inline cQuat ScaleQuat(const cQuat& q, float factor) {
  return {q.x * factor, q.y * factor, q.z * factor, q.s * factor};
}

// The rotation from b to a, its axis carried into b's frame.
cQuat RelativeRotation(const cQuat& a, const cQuat& b);
cQuat RelativePartRotation(const JigBody& a, const JigBody& b);
// The rotation by the factor times its angle about the same axis; angles
// beyond 180 degrees go the other way round first.
cQuat ScaleRotation(const cQuat& q, float factor);
// a blended towards b by t on the nearer hemisphere, not normalised.
cQuat BlendRotation(const cQuat& a, const cQuat& b, float t);

// A bone that a ragdoll part drives: its rotation turns by the part's
// rotation relative to another part (half of it when two bones share it).
struct RagdollDrivenBone {
  int32_t mBone;
  int32_t mPart;
  int32_t mRelativeTo;
  bool mbHalf;
};
inline constexpr int32_t kRagdollDrivenBones = 11;
// The table of a skeleton kind (0, 3 or 4), null for the others.
const RagdollDrivenBone* GetRagdollBoneTable(int32_t kind);
// Bones a skeleton of the kind needs for its ragdoll (0 without a table).
int32_t GetRagdollBonesNeeded(int32_t kind);
