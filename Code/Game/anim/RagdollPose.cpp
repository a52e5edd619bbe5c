// The ragdoll pose solvers: attaching a ragdoll to the animated pose, the
// pose taken back from the ragdoll, the recorded pose of replays and the
// freeze blend.
#include "anim/RagdollPose.h"

#include <cmath>

#include "Kiln/DebugOutput.h"
#include "anim/AnimController.h"
#include "anim/AnimHooks.h"
#include "anim/Ragdoll.h"
#include "anim/Skeleton.h"
#include "anim/SkeletonInstance.h"
#include "render/model/Model.h"

namespace {

constexpr float kRadiansToDegrees = 57.2957764f;
constexpr float kDegreesToRadians = 0.0174532924f;
constexpr float kTwoPi = 6.2831855f;
// Must equal the literal 10 in the parts[10] parameters of SolveRagdollFromPose and PlaceRagdoll,
// which are filled and read up to this count.
constexpr int32_t kParts = Ragdoll::kPartCount;

// Bones a part drives, by kind: kinds 0 and 4 share one table.
constexpr RagdollDrivenBone kRiderBones[kRagdollDrivenBones] = {
    {5, 1, 0, false},  {8, 4, 0, true},   {9, 4, 0, true},   {10, 5, 4, false}, {21, 2, 0, true}, {22, 2, 0, true},
    {23, 3, 2, false}, {34, 8, 0, false}, {35, 9, 8, false}, {39, 6, 0, false}, {40, 7, 6, false}};
// Same parts in the same order as the rider table; only the bone numbers of the limbs differ. Each
// row gives the bone, its part, the part it is measured against, and whether the bone takes only
// half the turn.
constexpr RagdollDrivenBone kPedestrianBones[kRagdollDrivenBones] = {
    {5, 1, 0, false},  {8, 4, 0, true},   {9, 4, 0, true},   {10, 5, 4, false}, {17, 2, 0, true}, {18, 2, 0, true},
    {19, 3, 2, false}, {26, 8, 0, false}, {27, 9, 8, false}, {31, 6, 0, false}, {32, 7, 6, false}};

// The bones whose rotations, multiplied in order, orient a part.
struct PartChain {
  // Only the first mCount entries count. The rest are zero-filled, and 0 is itself a valid bone,
  // so reading past mCount would multiply in bone 0.
  int32_t mCount;
  int32_t mBones[5];
};
// The row index is the part number. A lower limb part repeats its upper part's chain and adds one
// bone: part 3 is part 2's {3, 4, 21, 22} plus 23.
constexpr PartChain kRiderChains[kParts] = {
    {2, {0, 2}},       {3, {3, 4, 5}},        {4, {3, 4, 21, 22}}, {5, {3, 4, 21, 22, 23}},
    {4, {3, 4, 8, 9}}, {5, {3, 4, 8, 9, 10}}, {1, {39}},           {2, {39, 40}},
    {1, {34}},         {2, {34, 35}}};
constexpr PartChain kPedestrianChains[kParts] = {
    {2, {0, 2}},       {3, {3, 4, 5}},        {4, {3, 4, 17, 18}}, {5, {3, 4, 17, 18, 19}},
    {4, {3, 4, 8, 9}}, {5, {3, 4, 8, 9, 10}}, {1, {31}},           {2, {31, 32}},
    {1, {26}},         {2, {26, 27}}};

// A limb: the joint from part 0 to its upper part, and the joint from the
// upper part to the lower one.
struct Limb {
  // mJoint and mChildJoint index mJoints; mUpper and mLower index mParts.
  int32_t mJoint, mUpper, mChildJoint, mLower;
};
// Covers joints 1 to 8 and parts 2 to 9. Joint 0, which carries part 1, has no lower part and is
// handled on its own in PlaceRagdoll.
constexpr Limb kLimbs[] = {{1, 2, 2, 3}, {3, 4, 4, 5}, {5, 6, 6, 7}, {7, 8, 8, 9}};

// Keeps std::acos in its domain: rounding can leave a unit quaternion's s slightly above 1, and
// the angle would then be NaN.
float ClampUnit(float value) { return value < -1.0f ? -1.0f : (value > 1.0f ? 1.0f : value); }

// Has to accept the same kinds as GetRagdollBoneTable and GetRagdollBonesNeeded, because callers
// check one and then rely on another.
const PartChain* ChainsOf(int32_t kind) {
  if (kind == 0 || kind == 4) return kRiderChains;
  return kind == 3 ? kPedestrianChains : nullptr;
}

// The entry of a driven bone, or -1.
int32_t DrivenEntry(const RagdollDrivenBone* table, int32_t bone) {
  for (int32_t e = 0; e < kRagdollDrivenBones; ++e)
    if (table[e].mBone == bone) return e;
  return -1;
}

// Writes bone i's local and model-space matrices; a parent that is not an
// earlier bone makes the bone a root, as the model's skeleton poses it.
void WriteBone(BoneMatrixSet& set, int32_t i, const cQuat& rotation, const cVector3& position) {
  set.mpLocal[i] = MakeBoneMatrix(rotation, position);
  // The matrix set may hold more bones than the skeleton; the extra ones have no parent entry to
  // read and become roots.
  const int32_t parent = i < set.mpSkeleton->mBoneCount ? set.mpSkeleton->mpParents[i] : -1;
  // Uses the parent's world matrix as already written in this pass, so callers must write bones in
  // ascending order.
  set.mpWorld[i] = parent >= 0 && parent < i ? set.mpLocal[i] * set.mpWorld[parent] : set.mpLocal[i];
}

// Sets a part's orientation and places it so that its history is the new
// pose (no velocity appears).
void PlacePart(JigBody& part, const cVector3& position, const cMatrix33& m) {
  // mRotation is rebuilt from the normalised quaternion rather than copied from m, so the two
  // fields agree and rounding from the chain products is dropped.
  part.mOrientation = cQuat::FromMatrix(m);
  part.mOrientation.NormaliseSafe();
  part.mRotation = cMatrix33::FromQuat(part.mOrientation);
  part.PlaceAt(position);
}

}  // namespace

// ---------------------------------------------------------------------------
// Building blocks

cMatrix44 MakeBoneMatrix(const cQuat& rotation, const cVector3& position) {
  cMatrix44 m;
  m.SetRotationTranslation(cMatrix33::FromQuat(rotation), position);
  return m;
}

// Takes a times the inverse of b as an angle and axis, then turns the axis by b's inverse to
// express it relative to b. Both inputs must be unit length, since the conjugate stands in for the
// inverse.
cQuat RelativeRotation(const cQuat& a, const cQuat& b) {
  const cQuat inverse = ConjugateQuat(b);
  const cQuat q = cQuat::Multiply(a, inverse);
  const float degrees = 2.0f * std::acos(ClampUnit(q.s)) * kRadiansToDegrees;
  cVector3 axis = q.Vector();
  axis.Normalise();
  axis = axis * cMatrix33::FromQuat(inverse);
  const float half = degrees * kDegreesToRadians * 0.5f;
  const float s = std::sin(half);
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
}

cQuat RelativePartRotation(const JigBody& a, const JigBody& b) {
  return RelativeRotation(a.mOrientation, b.mOrientation);
}

cQuat ScaleRotation(const cQuat& q, float factor) {
  float angle = 2.0f * std::acos(ClampUnit(q.s));
  // Takes the short way round before scaling. With s = -0.5 the angle is 240 degrees and becomes
  // -120, so a factor of 0.5 gives -60 instead of 120.
  if (angle * kRadiansToDegrees > 180.0f) angle -= kTwoPi;
  cVector3 axis = q.Vector();
  axis.Normalise();
  const float half = angle * factor * 0.5f;
  const float s = std::sin(half);
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
}

cQuat BlendRotation(const cQuat& a, const cQuat& b, float t) {
  if (a.Dot(b) >= 0.0f) return cQuat::Lerp(a, b, t);
  // Blends towards -b, which is the same rotation as b but lies on a's side, so the blend does not
  // take the long way round. At t = 1 the result is -b.
  return {a.x - (a.x + b.x) * t, a.y - (a.y + b.y) * t, a.z - (a.z + b.z) * t, a.s - (a.s + b.s) * t};
}

const RagdollDrivenBone* GetRagdollBoneTable(int32_t kind) {
  if (kind == 0 || kind == 4) return kRiderBones;
  return kind == 3 ? kPedestrianBones : nullptr;
}

// The highest bone in the kind's tables plus one: 40 for riders, 32 for pedestrians. 0 marks a
// kind that has no ragdoll.
int32_t GetRagdollBonesNeeded(int32_t kind) {
  if (kind == 0 || kind == 4) return 41;
  return kind == 3 ? 33 : 0;
}

// ---------------------------------------------------------------------------
// Attaching

bool AnimController::HasRagdollSolver() const {
  const int32_t needed = GetRagdollBonesNeeded(mSkeletonKind);
  // This count check is what lets the solvers index the result pose by table bone without further
  // bounds checks.
  return needed > 0 && mpCharacter != nullptr && mpCharacter->mResultPose.mBoneCount >= needed;
}

bool AnimController::SolveRagdollFromPose(cMatrix33 parts[10]) const {
  const PartChain* chains = ChainsOf(mSkeletonKind);
  // On failure the caller's matrices are left unwritten.
  if (chains == nullptr || !HasRagdollSolver()) return false;
  const cQuat* rotations = mpCharacter->mResultPose.mpRotations;
  for (int32_t p = 0; p < kParts; ++p) {
    cMatrix33 m = kMatrix33Identity;
    for (int32_t b = 0; b < chains[p].mCount; ++b) m = m * cMatrix33::FromQuat(rotations[chains[p].mBones[b]]);
    parts[p] = m;
  }
  return true;
}

void AnimController::AttachRagdoll(Ragdoll* ragdoll, bool reattach) {
  if (ragdoll == nullptr) return;
  // Refuses before any member changes, so a ragdoll attached earlier stays attached.
  if (!HasRagdollSolver()) {
    DebugPrintf("AnimController: skeleton kind %d has no ragdoll pose; the character stays animated\n",
                static_cast<int>(mSkeletonKind));
    return;
  }
  mpRagdoll = ragdoll;
  // Consumed by the next PoseFromRagdoll that has a character, which then sets up the reference
  // pose.
  mbAttachPending = 1;
  mbMix = 0;
  mPlayback.mVehicleClip = -1;
  // In playback the ragdoll is attached but its parts are neither posed nor moved, and no snapshot
  // is taken.
  if (GetReplayState() == kReplayPlayingBack) return;

  cMatrix33 parts[kParts];
  // The result needs no check: HasRagdollSolver passed above, and each kind it accepts has chains.
  SolveRagdollFromPose(parts);
  // PoseFromRagdollParts blends kind 0 out of the snapshot by this timer, so both restart
  // together.
  mPoseBlendTimer = 0.0f;
  TakeSnapshot();
  cVector3 velocities[kParts];
  if (reattach) {
    // Saved first because placing the parts wipes their motion. The reset is needed because
    // PlaceRagdoll expects the bind layout; only linear velocity is restored afterwards.
    for (int32_t i = 0; i < kParts; ++i) velocities[i] = ragdoll->mParts[i].mLinearVelocity;
    ragdoll->ResetToBindPose();
  }
  PlaceRagdoll(parts);
  if (reattach)
    for (int32_t i = 0; i < kParts; ++i) ragdoll->mParts[i].SetVelocity(velocities[i], {0.0f, 0.0f, 0.0f});
}

// Expects the parts unrotated in the bind layout, as it adds joint pivots to part offsets without
// turning them. It poses the limbs around an unturned part 0, then turns and moves the whole
// ragdoll to the model.
void AnimController::PlaceRagdoll(const cMatrix33 parts[10]) {
  Ragdoll& ragdoll = *mpRagdoll;
  // Positions from part 0, which stays where it is.
  const cVector3 origin = ragdoll.mParts[0].mPosition;
  cVector3 laid[kParts];
  // All offsets are captured before any part moves, since the limbs below are worked out from the
  // original layout.
  for (int32_t i = 0; i < kParts; ++i) laid[i] = ragdoll.mParts[i].mPosition - origin;
  auto pivot = [&](int32_t joint) { return ragdoll.mJoints[joint].mPivot; };

  cVector3 placed[kParts];
  // Turns the part's offset from the joint while the joint stays put. With the pivot at (0, 1, 0)
  // and the part at (0, 3, 0), a half turn about x puts the part at (0, -1, 0).
  placed[1] = pivot(0) + (laid[1] - pivot(0)) * parts[1];
  for (const Limb& limb : kLimbs) {
    const cVector3 j = pivot(limb.mJoint);
    // A child joint's pivot is measured from the upper part, so that part's offset is added to
    // bring it into part 0's frame.
    const cVector3 childPivot = laid[limb.mUpper] + pivot(limb.mChildJoint);
    placed[limb.mUpper] = j + (laid[limb.mUpper] - j) * parts[limb.mUpper];
    const cVector3 carried = j + (childPivot - j) * parts[limb.mUpper];
    // The lower part hangs from the child joint where the upper part's turn carried it. Its own
    // matrix is already the full chain product, so the upper part's turn is not applied again.
    placed[limb.mLower] = carried + (laid[limb.mLower] - childPivot) * parts[limb.mLower];
  }
  // Part 0 is skipped: it is the anchor and gets its orientation from RotateTo below.
  for (int32_t i = 1; i < kParts; ++i) PlacePart(ragdoll.mParts[i], origin + placed[i], parts[i]);

  const cMatrix33 rotation = mpModelA != nullptr ? mpModelA->mMatrix : kMatrix33Identity;
  const cVector3 position = mpModelA != nullptr ? mpModelA->mPosition : cVector3(0.0f, 0.0f, 0.0f);
  const cVector3 root = mpCharacter->mResultPose.mpPositions[0];
  ragdoll.RotateTo(parts[0] * rotation);
  // The height is added before the model's rotation, so it runs along the model's own y axis and
  // tilts with it.
  ragdoll.MoveTo(position + (root + cVector3(0.0f, kRagdollRootHeight, 0.0f)) * rotation);
  // The pose springs hold the limbs to the pose the character had.
  ragdoll.StorePose();
}

// ---------------------------------------------------------------------------
// Poses from the ragdoll

void AnimController::PoseFromRagdoll(float dt) {
  mPlayback.Start(kAnimStateRagdoll, -1, -1, 0.0f, 0.0f);
  mRiderRootLayer = -1;
  // Runs once per attach and stays pending while there is no character. It must come before
  // PoseFromRagdollParts, which multiplies the parts' rotations onto the result pose.
  if (mbAttachPending != 0 && mpCharacter != nullptr) {
    // The ragdoll drives the bones from a reference pose; kind 4 keeps the
    // pose it has.
    if (mSkeletonKind == 0 || mSkeletonKind == 3) {
      HoldRiderFrame(mSkeletonKind == 0 ? 0 : mRagdollReferenceClip, 0, 0, 0);
      mRiderRootLayer = 0;
      mpCharacter->SetPendingRoot(0);
      mpCharacter->Evaluate(dt);
    }
    mbAttachPending = 0;
  }
  PoseFromRagdollParts(dt);
}

void AnimController::PoseFromRagdollParts(float dt) {
  const RagdollDrivenBone* table = GetRagdollBoneTable(mSkeletonKind);
  if (table == nullptr || mpMatrixSet == nullptr || mpRagdoll == nullptr || !HasRagdollSolver()) return;
  const SkeletonPose& pose = mpCharacter->mResultPose;
  // The smaller count keeps the loop inside both the pose and the matrix set.
  const int32_t n = pose.mBoneCount < mpMatrixSet->mBoneCount ? pose.mBoneCount : mpMatrixSet->mBoneCount;

  cQuat driven[kRagdollDrivenBones];
  for (int32_t e = 0; e < kRagdollDrivenBones; ++e) {
    const cQuat q = RelativePartRotation(mpRagdoll->mParts[table[e].mPart], mpRagdoll->mParts[table[e].mRelativeTo]);
    // Bones 8 and 9, for example, both follow part 4 against part 0, so each takes half of that
    // turn.
    driven[e] = table[e].mbHalf ? ScaleRotation(q, 0.5f) : q;
  }
  // Kind 0 blends in from the snapshot over the first half second.
  float weight = 1.0f;
  if (mSkeletonKind == 0) {
    mPoseBlendTimer += dt;
    // At 0.25 s the weight is 0.5; from 0.5 s it is at least 1 and the snapshot is no longer used.
    weight = 2.0f * mPoseBlendTimer;
    weight = weight < 0.0f ? 0.0f : (weight > 1.5f ? 1.5f : weight);
  }
  const bool blendIn = weight < 1.0f && mpSnapshotRotations != nullptr && mpSnapshotPositions != nullptr;

  // The root takes the result pose unblended, and is written first because later bones build on
  // its matrix.
  WriteBone(*mpMatrixSet, 0, pose.mpRotations[0], pose.mpPositions[0]);
  for (int32_t i = 1; i < n; ++i) {
    const int32_t e = DrivenEntry(table, i);
    // The part's rotation is combined with the bone's reference rotation; undriven bones keep the
    // reference pose.
    cQuat rotation = e >= 0 ? cQuat::Multiply(driven[e], pose.mpRotations[i]) : pose.mpRotations[i];
    cVector3 position = pose.mpPositions[i];
    if (blendIn) {
      position = mpSnapshotPositions[i] + (position - mpSnapshotPositions[i]) * weight;
      rotation = BlendRotation(mpSnapshotRotations[i], rotation, weight);
    }
    WriteBone(*mpMatrixSet, i, rotation, position);
  }
}

// Poses from recorded part quaternions instead of live parts, always with the rider table. Unlike
// PoseFromRagdollParts, driven rotations replace the bone's rotation, and positions come straight
// from the snapshot.
void AnimController::PoseFromRecordedParts() {
  if (mpMatrixSet == nullptr || mpRecordedParts == nullptr || mpSnapshotRotations == nullptr ||
      mpSnapshotPositions == nullptr)
    return;
  const RagdollDrivenBone* table = kRiderBones;
  cQuat driven[kRagdollDrivenBones];
  for (int32_t e = 0; e < kRagdollDrivenBones; ++e) {
    const cQuat q = RelativeRotation(mpRecordedParts[table[e].mPart], mpRecordedParts[table[e].mRelativeTo]);
    driven[e] = table[e].mbHalf ? ScaleRotation(q, 0.5f) : q;
  }
  const float weight = mRecordedWeight;
  // The snapshot arrays must hold at least as many bones as the matrix set, which alone bounds
  // this loop.
  for (int32_t i = 0; i < mpMatrixSet->mBoneCount; ++i) {
    const int32_t e = i == 0 ? -1 : DrivenEntry(table, i);
    // Undriven bones, the root included, head for the identity rotation.
    const cQuat target = e >= 0 ? driven[e] : cQuat(0.0f, 0.0f, 0.0f, 1.0f);
    const cQuat rotation = weight < 1.0f ? BlendRotation(mpSnapshotRotations[i], target, weight) : target;
    WriteBone(*mpMatrixSet, i, rotation, mpSnapshotPositions[i]);
  }
}

// Returns true only when it has written the matrices for this update; every false return leaves
// them untouched with the freeze off.
bool AnimController::UpdateFreezeBlend(float dt) {
  if (mbFreeze == 0) return false;
  if (GetReplayState() != kReplayPlayingBack) {
    mbFreeze = 0;
    return false;
  }
  mFreezeTimer += dt;
  // A zero or negative duration counts as finished, which also avoids dividing by zero. With 0.2 s
  // gone of 0.5 s, t is 0.4.
  const float t = mFreezeTime > 0.0f ? mFreezeTimer / mFreezeTime : 1.0f;
  // Written as !(t < 1) so that a NaN also ends the blend.
  if (!(t < 1.0f) || mpMatrixSet == nullptr || mpCharacter == nullptr || mpSnapshotRotations == nullptr ||
      mpSnapshotPositions == nullptr) {
    mbFreeze = 0;
    return false;
  }
  const SkeletonPose& pose = mpCharacter->mResultPose;
  const int32_t n = pose.mBoneCount < mpMatrixSet->mBoneCount ? pose.mBoneCount : mpMatrixSet->mBoneCount;
  for (int32_t i = 0; i < n; ++i) {
    const cQuat rotation = BlendRotation(mpSnapshotRotations[i], pose.mpRotations[i], t);
    // The root's position follows the current pose at once; only its rotation blends.
    const cVector3 position =
        i == 0 ? pose.mpPositions[0] : mpSnapshotPositions[i] + (pose.mpPositions[i] - mpSnapshotPositions[i]) * t;
    WriteBone(*mpMatrixSet, i, rotation, position);
  }
  return true;
}
