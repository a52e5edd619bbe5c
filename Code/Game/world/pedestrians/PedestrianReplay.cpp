// Pedestrian replay track: records of an animated pose or of the ten ragdoll
// parts, and their playback, switching the body between animation and
// ragdoll as the records change (see Pedestrians.h).
//
// The body's animation manager keeps the track's state in its blend mode:
// kBlendAnimation (1) animated, kBlendFullRagdoll (3) ragdoll.
#include <cmath>

#include "Kiln/DebugOutput.h"
#include "anim/AnimController.h"
#include "anim/Ragdoll.h"
#include "world/ReplayChain.h"
#include "world/SmasherPart.h"
#include "world/WorldHooks.h"
#include "world/pedestrians/Pedestrians.h"

namespace {

using replaychain::Blend;
using replaychain::Normalised;

// The root bone lies below the ragdoll's first part.
cVector3 RootOffset(const cMatrix33& orientation) {
  // The height runs along the body's own up axis, so it is turned by the orientation before use.
  // With the identity orientation the offset is simply (0, kRagdollRootHeight, 0); subtracting it
  // from the first part's position gives the body's position.
  return cVector3{0.0f, AnimController::kRagdollRootHeight, 0.0f} * orientation;
}

// Both velocities are zeroed with every placement, so no speed left from an earlier throw stays on
// a part whose pose comes from the track.
void PlacePart(JigRagdollPart& part, const cVector3& position, const cQuat& rotation) {
  part.SetPositionAndOrientation(position, rotation);
  part.mLinearVelocity = {0.0f, 0.0f, 0.0f};
  part.mAngularVelocity = {0.0f, 0.0f, 0.0f};
}

}  // namespace

// Returns null only when the record itself can't be allocated. A pose allocation that fails leaves
// its pointer null in a valid record, so callers must test mpRagdoll and mpAnimated, not the flags
// they passed. The caller also sets mIndex.
PedPoseRecord* Pedestrian::NewRecord(bool ragdoll, bool animated) {
  ReplayReserve();
  ReplayHooks& replay = GetReplayHooks();
  auto* record = static_cast<PedPoseRecord*>(replay.Alloc(static_cast<int32_t>(sizeof(PedPoseRecord))));
  if (record == nullptr) return nullptr;
  record->mIndex = 0;
  record->mpNext = nullptr;
  record->mpRagdoll = ragdoll ? static_cast<PedRagdollPose*>(replay.Alloc(sizeof(PedRagdollPose))) : nullptr;
  record->mpAnimated = animated ? static_cast<PedAnimatedPose*>(replay.Alloc(sizeof(PedAnimatedPose))) : nullptr;
  return record;
}

void Pedestrian::WriteAnimatedPose(PedAnimatedPose* pose) const {
  pose->mPosition = mPosition;
  pose->mRotation = Normalised(cQuat::FromMatrix(mOrientation));
  pose->mClip = mpCharacter != nullptr ? mpCharacter->GetPlayingClip() : -1;
}

// Starts the chain with the present pose, unblended. A pedestrian without a body keeps state -1
// and still gets a record, one with neither pose, so the chain has a head that later records can
// follow.
void Pedestrian::ReplayBeginRecording(int32_t recordIndex) {
  Entity::ReplayBeginRecording(recordIndex);
  // Sized for the larger case: a record holds at most one pose, and the ragdoll's ten parts (10 *
  // (12 + 16) = 280 bytes) outweigh the animated pose's 32. With eight-byte pointers that makes 32
  // + 280 = 312.
  mReplayRecordSize = kRecordBytes;
  // Cleared before anything is allocated, so a failed allocation below leaves an empty track, not
  // pointers into an earlier one.
  mpFirstRecord = mpCurrentRecord = nullptr;
  int32_t state = -1;
  if (mpCharacter != nullptr) {
    if (mpRagdoll == nullptr) mpCharacter->mAnim.mBlendMode = kPlaybackAnimated;
    state = mpCharacter->mAnim.mBlendMode;
    if (state == kPlaybackRagdoll && mpRagdoll == nullptr) state = -1;
  }
  PedPoseRecord* record = NewRecord(state == kPlaybackRagdoll, state == kPlaybackAnimated);
  if (record == nullptr) return;
  ReplayLinkRecord(record);
  record->mIndex = static_cast<uint32_t>(recordIndex);
  if (record->mpAnimated != nullptr) WriteAnimatedPose(record->mpAnimated);
  if (record->mpRagdoll != nullptr) {
    for (int32_t i = 0; i < Ragdoll::kPartCount; ++i) {
      record->mpRagdoll->mPositions[i] = mpRagdoll->mParts[i].mPosition;
      record->mpRagdoll->mRotations[i] = Normalised(mpRagdoll->mParts[i].mOrientation);
    }
  }
  mpFirstRecord = mpCurrentRecord = record;
}

// Makes the blend mode agree with whether a ragdoll is held: mode 3 with mpRagdoll null becomes 1.
// Modes other than these two are left alone, and the recorder then writes a record without a pose.
// Needs a body.
void Pedestrian::SyncPlaybackState() {
  PedAnimManager& anim = mpCharacter->mAnim;
  const int32_t wanted = mpRagdoll != nullptr ? kPlaybackRagdoll : kPlaybackAnimated;
  if ((anim.mBlendMode == kPlaybackAnimated || anim.mBlendMode == kPlaybackRagdoll) && anim.mBlendMode != wanted) {
    anim.mBlendMode = wanted;
    anim.SetState(0);
    anim.mPlayback.Reset();
  }
}

void Pedestrian::ReplayRecordFrame(float factor, int32_t recordIndex) {
  int32_t state = -1;
  if (mpCharacter != nullptr) {
    SyncPlaybackState();
    state = mpCharacter->mAnim.mBlendMode;
    if (state == kPlaybackRagdoll && mpRagdoll == nullptr) state = -1;
  }
  PedPoseRecord* record = NewRecord(state == kPlaybackRagdoll, state == kPlaybackAnimated);
  if (record == nullptr) return;
  ReplayLinkRecord(record);
  record->mIndex = static_cast<uint32_t>(recordIndex);
  // The new record joins the chain only at Append below, so this is still the one before it. It is
  // null when ReplayBeginRecording got no record.
  const PedPoseRecord* last = mpCurrentRecord;
  if (PedAnimatedPose* pose = record->mpAnimated) {
    WriteAnimatedPose(pose);
    // Blending needs an earlier pose of the same kind. On the first record after a change between
    // animation and ragdoll, the present pose is stored as it is.
    if (last != nullptr && last->mpAnimated != nullptr) {
      pose->mPosition = Blend(last->mpAnimated->mPosition, pose->mPosition, factor);
      pose->mRotation = Blend(last->mpAnimated->mRotation, pose->mRotation, factor);
    }
  }
  if (PedRagdollPose* pose = record->mpRagdoll) {
    const PedRagdollPose* before = last != nullptr ? last->mpRagdoll : nullptr;
    for (int32_t i = 0; i < Ragdoll::kPartCount; ++i) {
      const JigRagdollPart& part = mpRagdoll->mParts[i];
      pose->mPositions[i] = before != nullptr ? Blend(before->mPositions[i], part.mPosition, factor) : part.mPosition;
      pose->mRotations[i] =
          before != nullptr ? Blend(before->mRotations[i], part.mOrientation, factor) : Normalised(part.mOrientation);
    }
  }
  replaychain::Append(mpFirstRecord, mpCurrentRecord, record);
}

// ReplayPlayFrame shows whatever mpCurrentRecord points at, so the seek to an index has to come
// before the frame is played.
bool Pedestrian::ReplaySeek(int32_t recordIndex) {
  return replaychain::Seek(mpCurrentRecord, static_cast<uint32_t>(recordIndex), &PedPoseRecord::mIndex);
}

// Does nothing without a ragdoll, so callers needn't check. The animation manager lets go of the
// ragdoll before it returns to the pool or is deleted; without a manager the pedestrian is its
// owner and must delete it.
void Pedestrian::GiveRagdollBack() {
  if (mpRagdoll == nullptr) return;
  if (mpCharacter != nullptr) mpCharacter->mAnim.DetachRagdoll();
  mpRagdoll->Deactivate();
  if (mpManager != nullptr) {
    mpManager->GiveBackRagdoll(mpRagdoll);
  } else {
    delete mpRagdoll;
  }
  mpRagdoll = nullptr;
}

// Succeeds at once when a ragdoll is already held, and changes nothing on failure. The blend mode
// is left to the caller, and mpCharacter must not be null.
bool Pedestrian::TakeRagdollForPlayback() {
  if (mpRagdoll == nullptr) {
    Ragdoll* ragdoll = mpManager != nullptr ? mpManager->TakeFreeRagdoll() : nullptr;
    if (ragdoll == nullptr) return false;
    ragdoll->Activate();
    mpRagdoll = ragdoll;
    mpCharacter->mAnim.AttachRagdoll(ragdoll, false);
    DebugTrace("Pedestrian: a ragdoll lent to the replay's throw\n");
  }
  return true;
}

void Pedestrian::ReplayBeginPlayback(int32_t segment) {
  mpFirstRecord = mpCurrentRecord = static_cast<PedPoseRecord*>(FirstSegmentRecord(mReplayChannel, segment));
  if (mpCharacter == nullptr) return;
  PedAnimManager& anim = mpCharacter->mAnim;
  const PedPoseRecord* first = mpFirstRecord;
  // The order of the tests matters: a ragdoll is borrowed only once the first record is known to
  // need one. If none can be had, playback starts animated.
  if (first == nullptr || first->mpRagdoll == nullptr || !TakeRagdollForPlayback()) {
    GiveRagdollBack();
    anim.mBlendMode = kPlaybackAnimated;
  } else {
    anim.mBlendMode = kPlaybackRagdoll;
    // Only the first part is placed here; ReplayPlayFrame places all ten.
    PlacePart(mpRagdoll->mParts[0], first->mpRagdoll->mPositions[0], first->mpRagdoll->mRotations[0]);
  }
  anim.StopAnimation();
  // With no clip marked as playing, the first animated frame sees its recorded clip as a change
  // and starts it.
  mpCharacter->mCurrentClip = -1;
}

void Pedestrian::ReplayPlayFrame(float fraction) {
  if (mpCharacter == nullptr || mpCurrentRecord == nullptr) return;
  PedAnimManager& anim = mpCharacter->mAnim;
  const PedPoseRecord& current = *mpCurrentRecord;
  const PedPoseRecord* next = current.mpNext;

  if (const PedRagdollPose* pose = current.mpRagdoll) {
    if (anim.mBlendMode != kPlaybackRagdoll || mpRagdoll == nullptr) {
      if (TakeRagdollForPlayback()) {
        anim.mBlendMode = kPlaybackRagdoll;
        anim.SetState(0);
        anim.mPlayback.Reset();
      }
    }
    if (mpRagdoll != nullptr) {
      for (int32_t i = 0; i < Ragdoll::kPartCount; ++i) {
        cVector3 position = pose->mPositions[i];
        cQuat rotation = pose->mRotations[i];
        // An animated pose has a single position and rotation, so when the next record is animated
        // only part 0 blends towards it and the other nine hold their recorded pose.
        if (next != nullptr && next->mpRagdoll != nullptr) {
          position = Blend(position, next->mpRagdoll->mPositions[i], fraction);
          rotation = Blend(rotation, next->mpRagdoll->mRotations[i], fraction);
        } else if (next != nullptr && next->mpAnimated != nullptr && i == 0) {
          position = Blend(position, next->mpAnimated->mPosition, fraction);
          rotation = Blend(rotation, next->mpAnimated->mRotation, fraction);
        }
        PlacePart(mpRagdoll->mParts[i], position, rotation);
      }
      return;
    }
    // No ragdoll to lend (none free, or not allowed): the first part's pose
    // is shown as the animated body's, rather than nothing at all.
    GiveRagdollBack();
    anim.mBlendMode = kPlaybackAnimated;
    // The orientation comes first because RootOffset on the next line reads it.
    mOrientation = cMatrix33::FromQuat(pose->mRotations[0]);
    mPosition = pose->mPositions[0] - RootOffset(mOrientation);
    mpCharacter->mInstance.mPosition = mPosition;
    mpCharacter->mInstance.mMatrix = mOrientation;
    return;
  }

  const PedAnimatedPose* pose = current.mpAnimated;
  // A record made while the pedestrian had no body holds no pose, and the body stays as it was.
  if (pose == nullptr) return;
  if (anim.mBlendMode != kPlaybackAnimated) {
    GiveRagdollBack();
    anim.mBlendMode = kPlaybackAnimated;
    anim.SetState(0);
    anim.mPlayback.Reset();
  }
  // With no pose to blend towards, fraction is ignored and the recorded pose is shown exactly.
  if (next == nullptr || (next->mpAnimated == nullptr && next->mpRagdoll == nullptr)) {
    mPosition = pose->mPosition;
    mOrientation = cMatrix33::FromQuat(pose->mRotation);
    anim.StopAnimation();
    mpCharacter->mCurrentClip = -1;
  } else if (next->mpAnimated != nullptr) {
    mPosition = Blend(pose->mPosition, next->mpAnimated->mPosition, fraction);
    mOrientation = cMatrix33::FromQuat(Blend(pose->mRotation, next->mpAnimated->mRotation, fraction));
  } else {
    // The ragdoll's first part sits above the body's position, so its offset is taken off before
    // blending; otherwise the body would rise as the throw nears. The offset uses the orientation
    // already blended here.
    mOrientation = cMatrix33::FromQuat(Blend(pose->mRotation, next->mpRagdoll->mRotations[0], fraction));
    mPosition = Blend(pose->mPosition, next->mpRagdoll->mPositions[0] - RootOffset(mOrientation), fraction);
  }
  // The model instance keeps its own position and matrix, so each branch above has to be followed
  // by this copy.
  mpCharacter->mInstance.mPosition = mPosition;
  mpCharacter->mInstance.mMatrix = mOrientation;
  // Comparing with the playing clip lets a clip run on across frames that share it, and a recorded
  // -1 starts nothing. The finished flag is cleared because OnAnimationEnded may have set it for
  // the clip before.
  if (pose->mClip != mpCharacter->GetPlayingClip() && pose->mClip >= 0) {
    mpCharacter->mbClipFinished = 0;
    mpCharacter->mCurrentClip = pose->mClip;
    anim.PlayAnimation(pose->mClip, 0, 1, 1.0f);
  }
}
