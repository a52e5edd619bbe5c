// The rider in the replay: one frame record per recorded frame holding the
// one kind of data the manager's blend mode calls for, and the playback
// that rebuilds the rider from those records.
#include <cmath>
#include <cstring>

#include "anim/AnimChannel.h"
#include "anim/RiderAnimManager.h"
#include "physics/vehicle/cPhysicalObject.h"
#include "vehicles/Rider.h"
#include "vehicles/TrickTable.h"
#include "vehicles/Vehicle.h"
#include "vehicles/VehiclePlayer.h"
#include "world/EntityReplayTable.h"
#include "world/WorldHooks.h"

namespace {

constexpr float kRootLift = 0.3f;

// The eight pose words of the manager, in its order.
float* PoseWord(RiderAnimManager& m, int32_t i) {
  float* words[8] = {&m.mJumpAxis,  &m.mJumpWeight,  &m.mLeanAxis,  &m.mLeanPhase,
                     &m.mSlopeAxis, &m.mSlopeWeight, &m.mSteerAxis, &m.mSteerWeight};
  return words[i];
}

bool IsFiniteQuat(const cQuat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.s);
}

// A spherical blend that keeps the previous orientation when either end is
// no rotation at all (a zero quaternion) or the result is not finite.
cQuat BlendOrientation(const cQuat& from, const cQuat& to, float t) {
  const float a = from.x * from.x + from.y * from.y + from.z * from.z + from.s * from.s;
  const float b = to.x * to.x + to.y * to.y + to.z * to.z + to.s * to.s;
  if (!(a > 0.0f) || !(b > 0.0f) || !IsFiniteQuat(from) || !IsFiniteQuat(to)) return from;
  cQuat q = cQuat::Slerp(from, to, t);
  if (!IsFiniteQuat(q)) return from;
  q.NormaliseSafe();
  return q;
}

cVector3 Lerp(const cVector3& a, const cVector3& b, float t) { return a + (b - a) * t; }

// A channel's five words from the channel (clip -1 without one).
void FillChannel(const AnimChannel* channel, int32_t clip, float& start, float& end, int32_t& clipOut, uint32_t& flags,
                 float& rate) {
  start = 0.0f;
  end = 0.0f;
  clipOut = -1;
  flags = 0;
  rate = 0.0f;
  if (channel == nullptr) return;
  start = channel->mTime;
  end = channel->mEnd;
  clipOut = clip;
  flags = channel->mFlags;
  rate = channel->mRate;
}

}  // namespace

// ---- Recording ----

namespace {

// A frame record with the block of the blend mode, or null when the
// recorder's segment is full.
RiderReplayRecord* AllocRecord(int32_t blendMode) {
  size_t block = sizeof(RiderPoseBlock);
  switch (blendMode) {
    case kBlendFullRagdoll: block = sizeof(RiderFullBlock); break;
    case kBlendRagdollActive: block = sizeof(RiderCentreBlock); break;
    case kBlendAnimation: block = sizeof(AnimPlayRequestSlot); break;
    default: break;
  }
  void* memory = GetReplayHooks().Alloc(static_cast<int32_t>(sizeof(RiderReplayRecord) + block));
  if (memory == nullptr) return nullptr;
  std::memset(memory, 0, sizeof(RiderReplayRecord) + block);
  auto* record = static_cast<RiderReplayRecord*>(memory);
  void* data = static_cast<uint8_t*>(memory) + sizeof(RiderReplayRecord);
  switch (blendMode) {
    case kBlendFullRagdoll: record->mpFull = static_cast<RiderFullBlock*>(data); break;
    case kBlendRagdollActive: record->mpCentre = static_cast<RiderCentreBlock*>(data); break;
    case kBlendAnimation: record->mpAnimation = static_cast<AnimPlayRequestSlot*>(data); break;
    default: record->mpPose = static_cast<RiderPoseBlock*>(data); break;
  }
  return record;
}

}  // namespace

void Rider::SetReplayChannel(int32_t channel) {
  Entity::SetReplayChannel(channel);
  if (channel == -1 && mpAnimManager != nullptr) mpAnimManager->mbRecordedPose = 0;
}

// Fills the record's block from the live rider; previous (may be null)
// smooths the ragdoll blocks by weight.
static void FillRecord(Rider& rider, RiderReplayRecord& record, const RiderReplayRecord* previous, float weight) {
  RiderAnimManager* m = rider.mpAnimManager;
  Ragdoll& ragdoll = rider.mRagdoll;
  if (record.mpFull != nullptr) {
    for (int32_t i = 0; i < Ragdoll::kPartCount; ++i) {
      cVector3 p = ragdoll.mParts[i].mPosition;
      cQuat q(ragdoll.mParts[i].mRotation);
      if (previous != nullptr && previous->mpFull != nullptr) {
        p = Lerp(previous->mpFull->mPositions[i], p, weight);
        q = BlendOrientation(previous->mpFull->mOrientations[i], q, weight);
      }
      record.mpFull->mPositions[i] = p;
      record.mpFull->mOrientations[i] = q;
    }
  } else if (record.mpCentre != nullptr) {
    cVector3 p = ragdoll.mParts[0].mPosition;
    cQuat q(ragdoll.mParts[0].mRotation);
    if (previous != nullptr && previous->mpCentre != nullptr) {
      p = Lerp(previous->mpCentre->mPosition, p, weight);
      q = BlendOrientation(previous->mpCentre->mOrientation, q, weight);
    }
    record.mpCentre->mPosition = p;
    record.mpCentre->mOrientation = q;
    const int32_t state = m != nullptr ? m->mPlayback.mState : 0;
    record.mpCentre->mClip = m == nullptr                                               ? -1
                             : (state == kRiderBailToMid || state == kRiderBailFromMid) ? m->mPlayback.mSecondRiderClip
                                                                                        : m->mPlayback.mRiderClip;
  } else if (record.mpAnimation != nullptr) {
    AnimPlayRequestSlot& slot = *record.mpAnimation;
    AnimPlayRequest& r = slot.mRequest;
    slot.mValid = 1;
    r.mKind = 1;
    r.mTrickId = -1;
    if (m != nullptr) {
      VehiclePlayer* player = rider.mpPlayer;
      const cPhysicalObject* model = rider.GetModel();
      const int32_t state = m->mPlayback.mState;
      const int32_t trickId = player != nullptr ? player->GetCurrentComboTrick() : -1;
      const TrickTable* table = TrickTable::Get();
      const TrickRecord* trick = table != nullptr ? table->GetTrick(trickId) : nullptr;
      if (model != nullptr && model->mbCrashed == 0 && state >= kRiderTrickWait && state <= kRiderTrickOutro &&
          trick != nullptr && trick->mIsAnimation != 0) {
        r.mKind = 0;
        r.mTrickId = trickId;
        r.mCarried[0] = m->mPlayback.mCarried[0];
        r.mCarried[1] = m->mPlayback.mCarried[1];
      }
      r.mState = state;
      r.mSubState = m->mPlayback.mSubState;
      r.mRiderPresent = m->mPlayback.mpRiderChannel != nullptr ? 1 : 0;
      FillChannel(m->mPlayback.mpRiderChannel, m->mPlayback.mRiderClip, r.mRiderStart, r.mRiderEnd, r.mRiderClip,
                  r.mRiderFlags, r.mRiderRate);
      r.mVehiclePresent = m->mPlayback.mpVehicleChannel != nullptr ? 1 : 0;
      FillChannel(m->mPlayback.mpVehicleChannel, m->mPlayback.mVehicleClip, r.mVehicleStart, r.mVehicleEnd,
                  r.mVehicleClip, r.mVehicleFlags, r.mVehicleRate);
    } else {
      r.mRiderClip = -1;
      r.mVehicleClip = -1;
    }
  } else if (record.mpPose != nullptr && m != nullptr) {
    for (int32_t i = 0; i < 8; ++i) record.mpPose->mWords[i] = *PoseWord(*m, i);
  }
}

void Rider::ReplayBeginRecording(int32_t recordCount) {
  mbReplayBlending = 0;
  Entity::ReplayBeginRecording(recordCount);
  mReplayRecordSize = kReplayRecordSize;
  ReplayReserve();
  const int32_t mode = mpAnimManager != nullptr ? mpAnimManager->mBlendMode : kBlendRidingPose;
  RiderReplayRecord* record = AllocRecord(mode);
  if (record == nullptr) {
    mpReplayStart = nullptr;
    mpReplayCurrent = nullptr;
    return;
  }
  ReplayLinkRecord(record);
  record->mTime = 0;
  mpReplayStart = record;
  mpReplayCurrent = record;
  FillRecord(*this, *record, nullptr, 1.0f);
  if (record->mpCentre != nullptr) {
    record->mpCentre->mClip = kBailClip;
    if (mpAnimManager != nullptr) {
      mpAnimManager->SetState(0);
      mpAnimManager->PlayBailAnim(kBailClip);
    }
  }
}

void Rider::ReplayRecordFrame(float blend, int32_t time) {
  ReplayReserve();
  const int32_t mode = mpAnimManager != nullptr ? mpAnimManager->mBlendMode : kBlendRidingPose;
  RiderReplayRecord* record = AllocRecord(mode);
  // A full segment: the frame is skipped.
  if (record == nullptr) return;
  ReplayLinkRecord(record);
  FillRecord(*this, *record, mpReplayCurrent, blend);
  record->mTime = time;
  if (mpReplayCurrent != nullptr) mpReplayCurrent->mpNext = record;
  mpReplayCurrent = record;
}

bool Rider::ReplaySeek(int32_t time) {
  RiderReplayRecord* current = mpReplayCurrent;
  if (current == nullptr || current->mTime >= time || current->mpNext == nullptr) return false;
  while (current->mpNext != nullptr) {
    current = current->mpNext;
    if (current->mTime >= time) {
      mpReplayCurrent = current;
      mbReplayAdvanced = 1;
      return true;
    }
  }
  mpReplayCurrent = current;
  return false;
}

void Rider::ReplayBeginPlayback(int32_t segment) {
  mbReplayAdvanced = 1;
  mbReplayBlending = 0;
  if (mpAnimManager != nullptr) {
    mpAnimManager->mbRecordedPose = 0;
    mpAnimManager->FreezePose(-1.0f);
  }
  mReplayRiderState = 0;
  mReplayRiderClipId = -1;
  mReplayVehicleState = 0;
  mReplayVehicleClipId = -1;
  mpReplayStart = nullptr;
  mpReplayCurrent = nullptr;
  EntityReplayTable* table = GetEntityReplayTable();
  void** slots = table != nullptr && mReplayChannel >= 0 ? table->GetSegmentSlots(mReplayChannel) : nullptr;
  if (slots == nullptr || segment < 0) return;
  for (int32_t n = 0; n < kReplaySegmentCount; ++n) {
    void* head = slots[(segment + n) % kReplaySegmentCount];
    if (head == nullptr) continue;
    mpReplayStart = static_cast<RiderReplayRecord*>(head);
    mpReplayCurrent = mpReplayStart;
    break;
  }
  if (mpReplayStart == nullptr) return;
  const RiderReplayRecord& first = *mpReplayStart;
  if (mpAnimManager != nullptr) {
    mpAnimManager->mBlendMode = first.mpFull != nullptr        ? kBlendFullRagdoll
                                : first.mpCentre != nullptr    ? kBlendRagdollActive
                                : first.mpAnimation != nullptr ? kBlendAnimation
                                                               : kBlendRidingPose;
    mpAnimManager->SetState(0);
    mpAnimManager->mPlayback.Reset();
  }
  if (first.mpFull != nullptr) {
    mBody.SetPositionAndOrientation(first.mpFull->mPositions[0], first.mpFull->mOrientations[0]);
  } else if (first.mpCentre != nullptr) {
    mBody.SetPositionAndOrientation(first.mpCentre->mPosition, first.mpCentre->mOrientation);
  }
  if (mpPlayer != nullptr) mpPlayer->ShowResult();
}

// ---- Playback ----

namespace {

// The rider's live pose blended towards a ragdoll pose (its first part or
// centre) by the fraction.
void BlendRiderTowards(Rider& rider, const cVector3& position, const cQuat& orientation, float fraction) {
  const cQuat q = BlendOrientation(rider.mReplayBlendOrientation, orientation, fraction);
  const cMatrix33 r(q);
  const cVector3 target = position - (rider.mReplayRootOffset + cVector3{0.0f, kRootLift, 0.0f}) * r;
  rider.mBody.SetPositionAndOrientation(Lerp(rider.mReplayBlendPosition, target, fraction), q);
}

void PlacePart(JigRagdollPart& part, const cVector3& position, const cQuat& orientation) {
  part.SetPositionAndOrientation(position, orientation);
  part.SetVelocity({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
}

}  // namespace

void Rider::ReplayPlayFrame(float fraction) {
  RiderReplayRecord* record = mpReplayCurrent;
  if (record == nullptr) return;
  const RiderReplayRecord* next = record->mpNext;
  cPhysicalObject* model = GetModel();
  RiderAnimManager* m = mpAnimManager;
  const bool crashed = model != nullptr && model->mbCrashed != 0;
  auto crash = [&]() {
    if (model != nullptr && model->mbCrashed == 0) {
      EnterRagdoll(true);
      model->TriggerCrash(kCrashRiderContact);
    }
  };
  auto uncrash = [&]() {
    if (model != nullptr && model->mbCrashed != 0) {
      LeaveRagdoll();
      model->mbCrashed = 0;
    }
  };
  auto enterMode = [&](int32_t mode) {
    if (m == nullptr || m->mBlendMode == mode) return false;
    m->SetState(0);
    m->mPlayback.Reset();
    m->mBlendMode = mode;
    return true;
  };
  // Captures the live pose once at the start of a blend towards a ragdoll.
  auto beginBlend = [&](bool towardsFull) {
    if (mbReplayBlending != 0) return;
    mbReplayBlending = 1;
    mReplayBlendOrientation = cQuat(mBody.mRotation);
    mReplayBlendPosition = mBody.mPosition;
    if (towardsFull && m != nullptr) {
      m->mbRecordedPose = 1;
      mReplayRootOffset = m->GetBonePosition(0);
    }
  };

  if (record->mpFull != nullptr) {
    const RiderFullBlock& full = *record->mpFull;
    if (!crashed) {
      crash();
      cQuat q = full.mOrientations[0];
      if (next != nullptr && next->mpFull != nullptr) q = BlendOrientation(q, next->mpFull->mOrientations[0], fraction);
      const cMatrix33 r(q);
      mBody.SetPositionAndOrientation(full.mPositions[0] - (mReplayRootOffset + cVector3{0.0f, kRootLift, 0.0f}) * r,
                                      q);
      if (m != nullptr) m->SetRecordedPose(full.mOrientations, fraction);
    } else if (m != nullptr) {
      m->mbRecordedPose = 0;
    }
    enterMode(kBlendFullRagdoll);
    for (int32_t i = 0; i < Ragdoll::kPartCount; ++i) {
      cVector3 p = full.mPositions[i];
      cQuat q = full.mOrientations[i];
      if (next != nullptr && next->mpFull != nullptr) {
        p = Lerp(p, next->mpFull->mPositions[i], fraction);
        q = BlendOrientation(q, next->mpFull->mOrientations[i], fraction);
      } else if (next != nullptr && next->mpCentre != nullptr && i == 0) {
        p = Lerp(p, next->mpCentre->mPosition, fraction);
        q = BlendOrientation(q, next->mpCentre->mOrientation, fraction);
      }
      PlacePart(mRagdoll.mParts[i], p, q);
    }
    return;
  }

  if (record->mpCentre != nullptr) {
    const RiderCentreBlock& centre = *record->mpCentre;
    crash();
    if (enterMode(kBlendRagdollActive)) {
      mbReplayBlending = 0;
      m->FreezePose(0.1f);
    }
    if (next != nullptr && next->mpCentre != nullptr) {
      PlacePart(mRagdoll.mParts[0], Lerp(centre.mPosition, next->mpCentre->mPosition, fraction),
                BlendOrientation(centre.mOrientation, next->mpCentre->mOrientation, fraction));
      if (m != nullptr && centre.mClip != m->mPlayback.mRiderClip && centre.mClip != m->mPlayback.mSecondRiderClip &&
          m->mPlayback.mState != kRiderBailToMid && m->mPlayback.mState != kRiderBailFromMid) {
        m->PlayBailAnim(centre.mClip);
      }
    } else if (next != nullptr && next->mpFull != nullptr) {
      beginBlend(true);
      if (m != nullptr) m->SetRecordedPose(next->mpFull->mOrientations, fraction);
      BlendRiderTowards(*this, next->mpFull->mPositions[0], next->mpFull->mOrientations[0], fraction);
      PlacePart(mRagdoll.mParts[0], mBody.mPosition, cQuat(mBody.mRotation));
    } else {
      PlacePart(mRagdoll.mParts[0], centre.mPosition, centre.mOrientation);
      if (m != nullptr) {
        if (centre.mClip != m->mPlayback.mSecondRiderClip) m->PlayBailAnim(centre.mClip);
        m->SetState(0);
      }
    }
    return;
  }

  const bool nextIsRagdoll = next != nullptr && (next->mpFull != nullptr || next->mpCentre != nullptr);
  auto blendTowardsNext = [&]() {
    const bool full = next->mpFull != nullptr;
    beginBlend(full);
    if (full) {
      if (m != nullptr) m->SetRecordedPose(next->mpFull->mOrientations, fraction);
      BlendRiderTowards(*this, next->mpFull->mPositions[0], next->mpFull->mOrientations[0], fraction);
    } else {
      BlendRiderTowards(*this, next->mpCentre->mPosition, next->mpCentre->mOrientation, fraction);
    }
  };

  if (record->mpAnimation != nullptr) {
    uncrash();
    bool changed = false;
    if (enterMode(kBlendAnimation)) {
      mbReplayBlending = 0;
      mReplayRiderState = 0;
      mReplayRiderClipId = -1;
      mReplayVehicleState = 0;
      mReplayVehicleClipId = -1;
      changed = true;
    }
    if (nextIsRagdoll) {
      blendTowardsNext();
      if (next->mpCentre != nullptr && m != nullptr) mReplayRootOffset = m->GetBonePosition(0);
    } else {
      mbReplayBlending = 0;
      const AnimPlayRequest& r = record->mpAnimation->mRequest;
      if (m != nullptr && m->mpCharacter != nullptr && r.mState != 0 &&
          (r.mState != mReplayRiderState || r.mRiderClip != mReplayRiderClipId)) {
        changed = true;
        mReplayRiderState = r.mState;
        mReplayRiderClipId = r.mRiderClip;
      }
      if (m != nullptr && m->mpVehicle != nullptr && r.mSubState != 0 &&
          (static_cast<int32_t>(r.mSubState) != mReplayVehicleState || r.mVehicleClip != mReplayVehicleClipId)) {
        changed = true;
        mReplayVehicleState = static_cast<int32_t>(r.mSubState);
        mReplayVehicleClipId = r.mVehicleClip;
      }
      if (changed && mbReplayAdvanced != 0 && m != nullptr) {
        AnimPlayRequestSlot copy = *record->mpAnimation;
        if (next != nullptr && next->mpAnimation != nullptr) {
          const AnimPlayRequest& n = next->mpAnimation->mRequest;
          if (n.mRiderClip == r.mRiderClip && n.mRiderStart > r.mRiderStart) {
            copy.mRequest.mRiderStart = r.mRiderStart + (n.mRiderStart - r.mRiderStart) * fraction;
          }
          if (n.mVehicleClip == r.mVehicleClip && n.mVehicleStart > r.mVehicleStart) {
            copy.mRequest.mVehicleStart = r.mVehicleStart + (n.mVehicleStart - r.mVehicleStart) * fraction;
          }
        }
        m->PlayRequest(&copy);
        mbReplayAdvanced = 0;
      }
    }
    if (m != nullptr) {
      for (int32_t i = 0; i < 8; ++i) *PoseWord(*m, i) = 0.0f;
      if (next == nullptr) {
        m->SetState(0);
        m->mPlayback.Reset();
      }
    }
    return;
  }

  if (record->mpPose != nullptr) {
    // A pose record followed by an animation record changes nothing.
    if (next != nullptr && next->mpAnimation != nullptr) return;
    if (nextIsRagdoll) {
      blendTowardsNext();
      if (next->mpCentre != nullptr) {
        if (m != nullptr) {
          for (int32_t i = 0; i < 8; ++i) {
            const float target = i < 2 ? 1.0f : 0.0f;
            float& word = *PoseWord(*m, i);
            word = record->mpPose->mWords[i] + (target - record->mpPose->mWords[i]) * fraction;
          }
        }
        PlacePart(mRagdoll.mParts[0], Lerp(mRagdollSnapPositions[0], next->mpCentre->mPosition, fraction),
                  BlendOrientation(mRagdollSnapOrientations[0], next->mpCentre->mOrientation, fraction));
      }
      return;
    }
    uncrash();
    enterMode(kBlendRidingPose);
    if (m != nullptr) {
      for (int32_t i = 0; i < 8; ++i) {
        const float from = record->mpPose->mWords[i];
        *PoseWord(*m, i) =
            next != nullptr && next->mpPose != nullptr ? from + (next->mpPose->mWords[i] - from) * fraction : from;
      }
    }
  }
}

cVector3 Rider::GetReplayFocusPosition() const {
  if (mpReplayStart != nullptr && mpReplayStart->mpFull != nullptr) return mpReplayStart->mpFull->mPositions[0];
  if (mpReplayStart != nullptr && mpReplayStart->mpCentre != nullptr) return mpReplayStart->mpCentre->mPosition;
  const cVector3* head = mpVehicle != nullptr ? mpVehicle->GetReplayHeadPosition() : nullptr;
  return head != nullptr ? *head : cVector3{0.0f, 0.0f, 0.0f};
}

cQuat Rider::GetReplayFocusOrientation() const {
  if (mpReplayStart != nullptr && mpReplayStart->mpFull != nullptr) return mpReplayStart->mpFull->mOrientations[0];
  if (mpReplayStart != nullptr && mpReplayStart->mpCentre != nullptr) return mpReplayStart->mpCentre->mOrientation;
  const cQuat* head = mpVehicle != nullptr ? mpVehicle->GetReplayHeadOrientation() : nullptr;
  return head != nullptr ? *head : cQuat{0.0f, 0.0f, 0.0f, 1.0f};
}
