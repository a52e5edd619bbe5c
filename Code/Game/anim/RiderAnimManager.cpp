// RiderAnimManager: construction, skeletons, the trick and bail state
// machine, the clip-finished chain and the replay's play requests. The
// riding-pose builders and the axis drivers are in RidingPose.cpp.
#include "anim/RiderAnimManager.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "anim/BloodTrail.h"
#include "anim/SkeletonInstance.h"

namespace {

// The answers of a manager made without inputs.
RiderAnimInputs gNeutralInputs;

// Drives a rider's tricks, bails and replayed animations as a state machine on mPlayback. A
// request such as StartTrick or PlayBail starts a clip or leaves one waiting, and OnClipFinished
// then moves the chain on, from intro to loop to outro or from one bail clip to the next. The
// state says what plays now, while the substate holds what must follow. The channel helpers write
// to the skeleton's layers and do nothing without a skeleton. This random generator is shared by
// the managers.
cRandom gSharedRandom;

}  // namespace

cRandom& RiderAnimManager::SharedRandom() { return gSharedRandom; }
// Assigned in place, so references handed out by SharedRandom stay valid and go on from the
// restarted sequence.
void RiderAnimManager::ResetSharedRandom() { gSharedRandom = cRandom(); }

// mpPlayer is never null after this, which lets the other methods query it without a check. The
// neutral object is shared by all managers made without inputs.
RiderAnimManager::RiderAnimManager(RiderAnimInputs* player) : mpPlayer(player != nullptr ? player : &gNeutralInputs) {
  mLatch.Init();
  ClearPoseClips();
  mpAttachment = new (std::nothrow) RiderBloodTrail(this);
  RiderAnimManager::ResetState();
}

RiderAnimManager::~RiderAnimManager() {
  delete mpAttachment;
  mpAttachment = nullptr;
}

void RiderAnimManager::ClearPoseClips() {
  for (int32_t& clip : mPoseClips) clip = -1;
  mBailClip = -1;
  mBailMidClip = -1;
  mSpare = -1;
}

// Returns 1 on success and 0 on failure. Both layer counts are checked before anything is made; a
// count out of range also destroys the existing skeletons, since their clips have just been
// cleared. The rider's layer count depends on whether a pad drives the player.
int32_t RiderAnimManager::CreateSkeletons(int32_t kind, int32_t vehicleKind, bool withMatrixSet) {
  const bool pad = IsPadDriven();
  const int32_t layers = pad ? GetAnimTweak().mMaxRiderProcessor : GetAnimTweak().mMaxRiderProcessorAI;
  // A skeleton made again for another kind must not keep the old clips.
  ClearPoseClips();
  if (layers < 1 || layers > SkeletonInstance::kMaxLayers) {
    DebugPrintf("RiderAnimManager: %s of %d rider layers is outside 1 to %d; no skeletons made\n",
                pad ? "MaxRiderProcessor" : "MaxRiderProcessorAI", static_cast<int>(layers),
                static_cast<int>(SkeletonInstance::kMaxLayers));
    DestroySkeletons();
    return 0;
  }
  const int32_t vehicleLayers = GetAnimTweak().mMaxVehicleProcessor;
  // A vehicle kind of -1 asks for no vehicle skeleton, so its layer count is not checked then.
  if (vehicleKind != -1 && (vehicleLayers < 1 || vehicleLayers > SkeletonInstance::kMaxLayers)) {
    DebugPrintf("RiderAnimManager: MaxVehicleProcessor of %d vehicle layers is outside 1 to %d; no skeletons made\n",
                static_cast<int>(vehicleLayers), static_cast<int>(SkeletonInstance::kMaxLayers));
    DestroySkeletons();
    return 0;
  }
  if (MakeSkeletons(kind, vehicleKind, withMatrixSet, withMatrixSet, true, layers, vehicleLayers) == 0) return 0;
  // The new skeleton may have another layer count, so HasLayers may warn once more.
  mbLayersWarned = 0;
  if (kind == kRiderKind) {
    mBailClip = kBailClip;
    mBailMidClip = kBailMidClip;
  }
  return 1;
}

void RiderAnimManager::ResetState() {
  AnimController::ResetState();
  mJumpAxis = 0.0f;
  mJumpWeight = 0.0f;
  mLeanAxis = 0.0f;
  mLeanPhase = 0.0f;
  mSlopeAxis = 0.0f;
  mSlopeWeight = 0.0f;
  mSteerAxis = 0.0f;
  mSteerWeight = 0.0f;
  mKickTimer = 0.0f;
  mSuspensionReference = 0.0f;
  mSuspensionTarget = 0.0f;
  mSuspensionFilter = 0.0f;
  mbPreloadLatch = 0;
  mCompressionFloor = -1.0f;
  mbGroundTrick = 0;
}

// ---------------------------------------------------------------------------
// Channel helpers

bool RiderAnimManager::HasLayers(int32_t count) {
  if (mpCharacter == nullptr) return false;
  if (mpCharacter->mLayerCount >= count) return true;
  if (mbLayersWarned == 0) {
    DebugPrintf(
        "RiderAnimManager: a pose needs %d rider layers and the skeleton has %d; the pose stays "
        "(MaxRiderProcessor and MaxRiderProcessorAI of the animation tweaks)\n",
        static_cast<int>(count), static_cast<int>(mpCharacter->mLayerCount));
    mbLayersWarned = 1;
  }
  return false;
}

bool RiderAnimManager::HasClips(std::initializer_list<int32_t> clips) {
  for (int32_t clip : clips)
    if (clip == -1) return false;
  return true;
}

// Nothing changes unless every clip and layer is there, so a failed pose leaves the current
// playback running. Clips are tested first, which keeps a missing clip from using up the single
// layer warning. On success the root layer stays -1 until SetRiderRoot names one.
bool RiderAnimManager::BeginPose(int32_t state, int32_t layers, std::initializer_list<int32_t> clips) {
  if (!HasClips(clips) || !HasLayers(layers)) return false;
  mPlayback.Start(state, -1, -1, 0.0f, 0.0f);
  mRiderRootLayer = -1;
  return true;
}

void RiderAnimManager::HoldAt(int32_t layer, int32_t clip, float fraction, uint32_t flags) {
  AnimChannel* channel = mpCharacter != nullptr ? mpCharacter->NextChannel(layer) : nullptr;
  if (channel != nullptr) channel->InitAtFractionAfterFirst(*mpCharacter->mpLibrary, clip, fraction, flags);
}

void RiderAnimManager::SampleAt(int32_t layer, int32_t clip, float fraction, uint32_t flags) {
  AnimChannel* channel = mpCharacter != nullptr ? mpCharacter->NextChannel(layer) : nullptr;
  if (channel != nullptr) channel->InitAtFraction(*mpCharacter->mpLibrary, clip, fraction, flags);
}

void RiderAnimManager::HoldFrameOf(int32_t layer, int32_t clip, int32_t frame, uint32_t flags) {
  AnimChannel* channel = mpCharacter != nullptr ? mpCharacter->NextChannel(layer) : nullptr;
  if (channel != nullptr) channel->InitHoldFrame(*mpCharacter->mpLibrary, clip, frame, flags);
}

void RiderAnimManager::Mix(int32_t layer, int32_t layerA, int32_t layerB, float weight) {
  AnimChannel* channel = mpCharacter != nullptr ? mpCharacter->NextChannel(layer) : nullptr;
  if (channel != nullptr) channel->InitFixedBlend(layerA, layerB, weight, 0);
}

void RiderAnimManager::SetRiderRoot(int32_t layer) {
  if (mpCharacter == nullptr) return;
  mRiderRootLayer = layer;
  mpCharacter->SetPendingRoot(layer);
}

// The listeners go on the layer's pending channel, so call this after the clip or blend has been
// put on that layer.
void RiderAnimManager::ListenOnRiderLayer(int32_t layer) {
  AnimLayer* l = mpCharacter != nullptr ? mpCharacter->GetLayer(layer) : nullptr;
  if (l == nullptr) return;
  AnimChannel& channel = l->mChannels[l->mPending];
  channel.mpEndListener = mpEndDelegate;
  channel.mpEventListener = mpEventDelegate;
}

void RiderAnimManager::SetSteer(float value) {
  mSteerAxis = ClampUnit(value);
  mSteerWeight = ClampAbsUnit(mSteerAxis);
}

// The phase is worked out from the clamped axis, so the two agree even when the input is out of
// range. The limits are the caller's: BlendToTrickStart allows -2 to 2.
void RiderAnimManager::SetLean(float value, float low, float high) {
  mLeanAxis = ClampRange(value, low, high);
  mLeanPhase = UnitToPhase(mLeanAxis);
}

void RiderAnimManager::SetJump(float value, float low, float high) {
  mJumpAxis = ClampRange(value, low, high);
  mJumpWeight = JumpWeight(mJumpAxis);
}

bool RiderAnimManager::HasImpactClips() const {
  return mPoseClips[kRoleBFImp] != -1 && mPoseClips[kRoleSteeringImp] != -1 && mPoseClips[kRoleSteeringBFImp] != -1;
}

// Only the forward component counts, so sideways sliding adds nothing and rolling backwards gives
// a negative speed.
float RiderAnimManager::GetForwardSpeed() const { return mpPlayer->GetLocalVelocity().z * kMphPerMetrePerSecond; }

// ---------------------------------------------------------------------------
// Tricks

int32_t RiderAnimManager::TakeTrick(int32_t vehicleClip, const TrickAnimRecord& trick) {
  // Copies the trick's timing and returns the vehicle clip to play. For a ground trick that clip
  // is kept as the pose HoldGroundTrick samples on the rider, and -1 is returned so that no
  // vehicle clip plays.
  mTrickRate = trick.mSpeed;
  mLoopEnd = trick.mLoopEnd;
  mLoopStart = trick.mLoopStart;
  mLoopRate = trick.mLoopSpeed;
  mbGroundTrick = trick.mIsGroundTrick != 0 ? 1 : 0;
  if (mbGroundTrick == 0) return vehicleClip;
  mGroundTrickPoseClip = vehicleClip;
  return -1;
}

void RiderAnimManager::PlayIntro(int32_t riderClip, int32_t vehicleClip) {
  PlayFrames(kRiderTrickIntro, 1, mLoopStart, riderClip, 0, mTrickRate, vehicleClip, 0,
             mbGroundTrick != 0 ? 1.0f : mTrickRate);
}

// Returns 0 while any rider clip or vehicle animation is running. The intro starts at once only
// from the neutral trick pose, with jump at 1 and lean and steer at 0; otherwise the trick waits
// while BlendToTrickStart brings the axes there.
int32_t RiderAnimManager::StartTrick(int32_t riderClip, int32_t vehicleClip, const TrickAnimRecord* trick) {
  if (mPlayback.HasAnyRiderClip() || mPlayback.IsVehicleAnimated()) return 0;
  if (trick == nullptr) {
    DebugPrintf("RiderAnimManager: a trick was started without its trick record\n");
    return 0;
  }
  const int32_t played = TakeTrick(vehicleClip, *trick);
  if (mJumpAxis == 1.0f && mLeanAxis == 0.0f && mSteerAxis == 0.0f)
    PlayIntro(riderClip, played);
  else
    mPlayback.Start(kRiderTrickWait, riderClip, played, 0.0f, 0.0f);
  return 1;
}

// Runs in two stages: lean and steer go to 0 while jump is held at 0.25 or below, then jump climbs
// to 1 and the intro starts. With a step of 0.1, a steer of 0.25 goes to 0.15, 0.05 and then
// exactly 0. The exact comparisons below rely on that stop at 0 and on the clamp of jump at 1.
void RiderAnimManager::BlendToTrickStart(float dt) {
  const float step = GetAnimTweak().mAverageSpeed * dt;
  mRiderRootLayer = -1;
  SetJump(mJumpAxis + step, -1.0f, 1.0f);
  // Lean and steer move towards 0 without passing it.
  auto towardsZero = [step](float value) {
    if (value > 0.0f) return value - step > 0.0f ? value - step : 0.0f;
    if (value < 0.0f) return value + step < 0.0f ? value + step : 0.0f;
    return value;
  };
  SetLean(towardsZero(mLeanAxis), -2.0f, 2.0f);
  mSteerAxis = towardsZero(mSteerAxis);
  mSteerWeight = ClampAbsUnit(mSteerAxis);
  if (mJumpAxis >= 0.25f && mLeanAxis == 0.0f && mSteerAxis == 0.0f) {
    if (mJumpAxis == 1.0f) {
      // A release made while waiting is put back once the intro runs.
      const uint32_t subState = mPlayback.mSubState;
      PlayFrames(kRiderTrickIntro, 1, mLoopStart, mPlayback.mRiderClip, 0, mTrickRate, mPlayback.mVehicleClip, 0,
                 mTrickRate);
      mPlayback.SetSubState(subState);
    } else {
      const int32_t baseUp = mPoseClips[kRoleBaseUp];
      if (HasClips({baseUp}) && HasLayers(1)) {
        SampleAt(0, baseUp, mJumpWeight, 0);
        SetRiderRoot(0);
      }
    }
    return;
  }
  // Jump waits here until lean and steer are done, because the stage above samples only the
  // base-up clip and would drop what is left of them.
  if (mJumpAxis > 0.25f) mJumpAxis = 0.25f;
  if (mJumpWeight > 0.25f) mJumpWeight = 0.25f;
  BuildCaseA();
}

// The effect depends on how far the trick has come. A release in the intro lets the clip finish
// and FinishTrickState then plays the outro; one in the loop starts the outro at once; one while
// waiting is kept in the substate, so the intro still plays and the loop is skipped.
void RiderAnimManager::ReleaseTrick() {
  switch (mPlayback.mState) {
    case kRiderTrickIntro: mPlayback.EnterState(kRiderTrickReleased); break;
    case kRiderTrickLoop:
      if (mbGroundTrick != 0)
        PlayFrames(kRiderTrickOutro, mLoopEnd, -1, mPlayback.mRiderClip, 0, mTrickRate * kGroundOutroFactor, -1, 0,
                   1.0f);
      else
        PlayOutro(mTrickRate);
      break;
    case kRiderTrickWait: mPlayback.SetSubState(kRiderTrickReleased); break;
    default: break;
  }
}

void RiderAnimManager::PlayOutro(float riderRate) {
  const bool ground = mbGroundTrick != 0;
  PlayFrames(kRiderTrickOutro, mLoopEnd, -1, mPlayback.mRiderClip, 0, riderRate, ground ? -1 : mPlayback.mVehicleClip,
             0, ground ? 1.0f : mTrickRate);
}

// Rocks the rider through the ground trick pose clip, using the clip as a range of poses and not
// playing it over time. A release noted in the substate ends the hold before a new pose is
// sampled.
void RiderAnimManager::HoldGroundTrick(float dt) {
  mRiderRootLayer = -1;
  if (mPlayback.mSubState == kRiderTrickReleased) {
    PlayFrames(kRiderTrickOutro, mLoopEnd, -1, mPlayback.mRiderClip, 0, mTrickRate, -1, 0, 1.0f);
    return;
  }
  // The wobble, degrees: balance, noise in [-10, 10) and the body's pitch.
  const cVector3 forward = mpPlayer->GetForwardDirection();
  // A level forward direction is 90 degrees from the up axis and gives 0. A zero vector has no
  // angle and counts as level.
  const float elevation = forward.LengthSquared() > 0.0f ? AngleFromAxisDegrees(forward.y, forward) - 90.0f : 0.0f;
  float target = mpPlayer->GetGroundTrickBalance() * 20.0f + (SharedRandom().GetFloat(20.0f) - 10.0f) + elevation;
  if (target > 25.0f) target = 25.0f;
  if (target < -25.0f) target = -25.0f;
  // Scales the limit of 25 degrees to 1. A balance of -2 on level ground gives -40 plus noise,
  // which is clamped to -25 and becomes -1.
  target *= 0.04f;
  const float f = Fraction(dt, Tweak().mAveragePeriodSlope);
  // Moves only the fraction f of the way to the target, which smooths the fresh noise of each
  // update. The weight below maps -1, 0 and 1 to 0, 0.5 and 1.
  mSlopeAxis = ClampUnit((1.0f - f) * mSlopeAxis + f * target);
  mSlopeWeight = ClampRange((mSlopeAxis + 1.0f) * 0.5f, 0.0f, 1.0f);
  if (!HasClips({mGroundTrickPoseClip}) || !HasLayers(1)) return;
  SampleAt(0, mGroundTrickPoseClip, mSlopeWeight, 0);
  SetRiderRoot(0);
}

// ---------------------------------------------------------------------------
// The clip-finished chain

bool RiderAnimManager::FinishBailOrRelease() {
  // Returns true when it has used the finished clip, so the caller must do nothing more. The
  // substate is looked at before the state because it names the step that was queued while the
  // clip was playing.
  AnimPlayback& p = mPlayback;
  switch (p.mSubState) {
    case kRiderBailToMid:
      // Too few layers: said once; the chain goes on without its blend.
      HasLayers(kChainLayers);
      // Layer 0 holds the clip that just ended, layer 1 the first frame of the middle pose, and
      // layer 2 blends the two. The listener on layer 2 brings the chain back here when the blend
      // is over.
      HoldRiderFrame(p.mRiderClip, -1, 0, 0);
      HoldRiderFrame(mBailMidClip, 0, 0, 1);
      PlayRiderBlend(0, 1, kBailBlendTime, 0, 2);
      ListenOnRiderLayer(2);
      DebugTrace("Rider anim: the bail blends into its middle pose\n");
      p.EnterState(kRiderBailToMid);
      p.SetSubState(kRiderBailFromMid);
      return true;
    case kRiderBailFromMid:
      HasLayers(kChainLayers);
      HoldRiderFrame(mBailMidClip, 0, 0, 0);
      HoldRiderFrame(p.mSecondRiderClip, 0, 0, 1);
      PlayRiderBlend(0, 1, kBailBlendTime, 0, 2);
      ListenOnRiderLayer(2);
      DebugTrace("Rider anim: the bail blends from its middle pose into clip %d\n",
                 static_cast<int>(p.mSecondRiderClip));
      // The second clips become the current ones now, while the blend is still running, so that
      // the kRiderBail branch below can start them when it ends.
      p.Start(kRiderBail, p.mSecondRiderClip, p.mSecondVehicleClip, p.mSecondRiderRate, p.mSecondVehicleRate);
      return true;
    case kRiderBailAdaptive: {
      HasLayers(kChainLayers);
      HoldRiderFrame(p.mRiderClip, -1, 0, 0);
      HoldVehicleFrame(p.mVehicleClip, -1, 0, 0);
      HoldRiderFrame(p.mSecondRiderClip, 0, 0, 1);
      HoldVehicleFrame(p.mSecondVehicleClip, 0, 0, 1);
      PlayRiderAdaptiveBlend(0, 1, kBailAdaptiveRate, 0, 2);
      ListenOnRiderLayer(2);
      p.Start(kRiderBail, p.mSecondRiderClip, p.mSecondVehicleClip, p.mSecondRiderRate, p.mSecondVehicleRate);
      return true;
    }
    default: break;
  }
  // Starts the clip a blend has led to. The state stays kRiderBail, so the clip also starts again
  // each time it finishes.
  if (p.mState == kRiderBail) {
    PlayRiderClip(p.mRiderClip, 0, p.mRiderRate);
    PlayVehicleClip(p.mVehicleClip, 0, p.mVehicleRate);
    return true;
  }
  if (p.mSubState == kRiderTrickReleased) {
    PlayOutro(mTrickRate);
    return true;
  }
  return false;
}

bool RiderAnimManager::FinishTrickState() {
  AnimPlayback& p = mPlayback;
  switch (p.mState) {
    case kRiderTrickIntro:
    case kRiderTrickLoop:
      // A ground trick needs only the state, as HoldGroundTrick samples its pose; other tricks
      // play the loop frames again after each pass.
      if (mbGroundTrick != 0)
        p.EnterState(kRiderTrickLoop);
      else
        PlayFrames(kRiderTrickLoop, mLoopStart, mLoopEnd, p.mRiderClip, 0, mLoopRate, p.mVehicleClip, 0, mLoopRate);
      return true;
    case kRiderTrickReleased: PlayOutro(mTrickRate); return true;
    case kRiderTrickOutro:
      mbGroundTrick = 0;
      mpPlayer->EndPendingCombo();
      p.Reset();
      return true;
    default: return false;
  }
}

// The order matters. An intro released while it was waiting still has the state kRiderTrickIntro,
// so FinishTrickState would start the loop if the substate were not handled first. The reverse
// states chain on their own: in leads to reversing, out leads to settle, and settle resets the
// playback.
void RiderAnimManager::OnClipFinished(int32_t, AnimChannel&) {
  if (FinishBailOrRelease()) return;
  AnimPlayback& p = mPlayback;
  if (p.mState == kRiderReverseIn) {
    p.Start(kRiderReversing, -1, -1, 0.0f, 0.0f);
    return;
  }
  if (FinishTrickState()) return;
  if (p.mState == kRiderReverseOut)
    p.Start(kRiderSettle, -1, -1, 0.0f, 0.0f);
  else if (p.mState == kRiderSettle)
    p.Reset();
}

// ---------------------------------------------------------------------------
// Bails

void RiderAnimManager::PlayBail(int32_t clip) {
  // Asking for the clip that is already current changes nothing, so a repeated request does not
  // restart it. Requests during a blend are dropped.
  if (clip == mPlayback.mRiderClip) return;
  const int32_t state = mPlayback.mState;
  if (state == kRiderBailToMid || state == kRiderBailFromMid) return;
  PlayBailAnim(clip);
}

// The first bail plays at once. A later one is stored as the second clip and waits for the current
// clip to finish, when FinishBailOrRelease leads to it through the middle pose.
void RiderAnimManager::PlayBailAnim(int32_t clip) {
  if (mPlayback.mState == kRiderBail)
    mPlayback.SetSecondClips(kRiderBailToMid, clip, -1, GetAnimTweak().mBailSpeed, 0.0f);
  else
    PlayClips(kRiderBail, clip, 0, GetAnimTweak().mBailSpeedLoop, -1, 0, 1.0f);
}

int32_t RiderAnimManager::LookAtPoint(const cVector3&) { return -1; }
int32_t RiderAnimManager::ReleaseLook() { return -1; }

// ---------------------------------------------------------------------------
// Play requests

void RiderAnimManager::LoadTrickLoop(int32_t trickId) {
  TrickAnimRecord trick;
  if (mpPlayer->GetTrickAnim(trickId, &trick)) {
    mLoopEnd = trick.mLoopEnd;
    mLoopStart = trick.mLoopStart;
    mLoopRate = trick.mLoopSpeed;
    return;
  }
  DebugPrintf("RiderAnimManager: a replayed animation names trick %d, which the trick table does not have\n",
              static_cast<int>(trickId));
  // An unknown trick clears the loop values so that those of an earlier trick are not used.
  mLoopEnd = 0;
  mLoopStart = 0;
  mLoopRate = 0.0f;
}

void RiderAnimManager::PlayRequest(const AnimPlayRequestSlot* slot) {
  if (slot == nullptr || slot->mValid == 0 || slot->mRequest.mRiderPresent == 0) return;
  const AnimPlayRequest& r = slot->mRequest;
  // Kept for later: PlayOutro uses this rate when the replayed trick ends.
  mTrickRate = r.mRiderRate;
  if (r.mKind == 0) {
    LoadTrickLoop(r.mTrickId);
  } else if (r.mKind == 1) {
    mLoopEnd = 0;
    mLoopStart = 0;
    mLoopRate = 0.0f;
  }
  AnimController::PlayRequest(slot);
}

void RiderAnimManager::PlayRequestValue(AnimPlayRequest request) {
  if (request.mKind == 0 || request.mRiderPresent == 0) return;
  mTrickRate = request.mRiderRate;
  LoadTrickLoop(request.mTrickId);
  AnimController::PlayRequestValue(request);
}
