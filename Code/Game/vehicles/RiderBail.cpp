// The rider's bail and its way back: the ragdoll hand-over, the respot, the
// respot-and-bail action, and the trick clips.
#include <cmath>

#include "Kiln/DebugOutput.h"

#include "anim/AnimSets.h"
#include "anim/BloodTrail.h"
#include "anim/RiderAnimManager.h"
#include "audio/GameSoundSystem.h"
#include "core/shell/Shell.h"
#include "physics/vehicle/FeatureFlags.h"
#include "physics/vehicle/cPhysicalObject.h"
#include "vehicles/Rider.h"
#include "vehicles/TrickTable.h"
#include "vehicles/Vehicle.h"
#include "vehicles/VehiclePlayer.h"
#include "vehicles/VehicleServices.h"
#include "world/WorldHooks.h"

// The collision volume goes away and the ragdoll is activated on each call; everything below the
// mode check runs only on the change from riding to ragdoll. A repeated call therefore cannot add
// the model instance to the draw list twice or fire the bail event again.
void Rider::EnterRagdoll(bool withVehicleMotion) {
  SetCollisionVolume(nullptr);
  mBody.mpCollisionVolume = nullptr;
  mRagdoll.Activate();
  if (mbRagdollMode != 0) return;
  mbRagdollMode = 1;
  // A bail can break bones: the crash's bone-break sounds come from here.
  mRagdoll.EnableInjury(true);
  DetachModelInstance(&mModelInstance);
  GetDrawListHooks().Add(&mModelInstance);
  mbInDrawList = 1;
  if (mpAnimManager != nullptr) {
    mpAnimManager->AttachRagdoll(&mRagdoll, false);
  } else {
    // Nothing lays the ragdoll out: it starts where the rider sits.
    mRagdoll.MoveTo(mBody.mPosition);
  }
  cPhysicalObject* model = GetModel();
  if (withVehicleMotion) {
    if (model != nullptr) {
      // The ragdoll is moved back by the vehicle's last stored step, measured from part 0. With
      // previous positions 9.5 and then 10.0 on an axis, the step is 0.5, so a part 0 at 10.25 is
      // asked to go to 9.75.
      const cVector3 step = model->mPrevPosition - model->mPrevPrevPosition;
      mRagdoll.MoveTo(mRagdoll.mParts[0].mPosition - step);
    }
  } else {
    if (mpAnimManager != nullptr) mpAnimManager->PlayBail(kBailClip);
    if (mpPlayer != nullptr) mpPlayer->FireEvent(kEventBailAsked, 0);
  }
  if (GetReplayHooks().GetMode() == kReplayRecording) {
    // The snapshot comes after the layout and the shift above, so it holds the pose the ragdoll
    // really starts from.
    for (int32_t i = 0; i < Ragdoll::kPartCount; ++i) {
      mRagdollSnapPositions[i] = mRagdoll.mParts[i].mPosition;
      mRagdollSnapOrientations[i] = cQuat(mRagdoll.mParts[i].mRotation);
    }
    if (mpAnimManager != nullptr) mReplayRootOffset = mpAnimManager->GetBonePosition(0);
  }
}

// The part before the mode check also runs for a rider who never fell, so every respot puts the
// full sphere set back as collision volume.
void Rider::LeaveRagdoll() {
  mRagdoll.Deactivate();
  SetCollisionVolume(&mFullSpheres);
  mBody.mpCollisionVolume = &mFullSpheres;
  if (cPhysicalObject* model = GetModel()) {
    // Both sets move to the model's pose, not just the active one, so a later switch between them
    // does not start from an old place. Empty sets are skipped.
    if (mFullSpheres.mCount > 0) mFullSpheres.MoveTo(model->mPosition, model->mRotation);
    if (mReducedSpheres.mCount > 0) mReducedSpheres.MoveTo(model->mPosition, model->mRotation);
  }
  if (mbRagdollMode == 0) return;
  mbRagdollMode = 0;
  if (mbInDrawList != 0) GetDrawListHooks().Remove(&mModelInstance);
  mbInDrawList = 0;
  AttachModelInstance(&mModelInstance);
  if (mpAnimManager != nullptr) mpAnimManager->DetachRagdoll();
  if (GetControllerType() == VehiclePlayer::kControllerPad) SwitchFollowCamera(kFollowCameraRiding);
}

void Rider::ResetAfterRespot() {
  // The recorder's restart or reset for this respot has run already: the
  // player's respot takes that step (the recorder sits above the vehicles)
  // before it calls here.
  mVibroPeak = 0.0f;
  mVibroHoldTime = 0.0f;
  mbVibroHolding = 0;
  if (mpAnimManager != nullptr) {
    // The manager is reset while the ragdoll is still attached to it; LeaveRagdoll detaches it
    // afterwards.
    mpAnimManager->ResetState();
    if (mpAnimManager->mpAttachment != nullptr) mpAnimManager->mpAttachment->ClearBloodLoss();
  }
  LeaveRagdoll();
  Activate();
  DebugPrintf("Rider: player %d back on the vehicle after the respot\n",
              static_cast<int>(mpPlayer != nullptr ? mpPlayer->GetPlayerIndex() : -1));
}

// One driver action serves two purposes: held while standing on the ground it leads to a respot,
// pressed while moving or in the air it bails. A speed of exactly 5 still counts as standing.
void Rider::CheckBailAndRespot(float dt) {
  cPhysicalObject* model = GetModel();
  if (model == nullptr || mpPlayer == nullptr || model->mbCrashed != 0 || mpVehicle->mbNoLateUpdate == 0 ||
      !IsFeatureEnabled(kFeatureManualBail)) {
    return;
  }
  const float speed = model->mSpeed;
  const bool inAir = mpPlayer->IsInAir();
  bool pressed = false, held = false;
  mpPlayer->GetDriverAction(kActionRespot, nullptr, &pressed, &held);

  if (speed <= kStandingSpeed && !inAir && held) {
    // Counting needs a press made while standing. A button still held from riding finds the timer
    // at zero and does not start it.
    if (mRespotTimer > 0.0f || pressed) mRespotTimer += dt;
  } else {
    // Letting go, speeding up or leaving the ground loses the time gathered so far.
    mRespotTimer = 0.0f;
    if ((speed > kStandingSpeed || inAir) && pressed && mbBailEnabled != 0 && mpPlayer->IsBailAllowed()) {
      model->TriggerCrash(kCrashBailAsked);
      if (mpPlayer->IsLocalPlayer()) {
        const int32_t riderId = mpPlayer->GetRiderId();
        GameSoundSystem* sound = GetGameSoundSystem();
        // Rider ids start at 1 and the speech index at 0, so rider 3 asks for index 2.
        if (sound != nullptr && riderId >= 1) {
          char name[256] = {};
          sound->MakeSpeechStreamName(name, sizeof name, 0, -1, riderId - 1);
          if (name[0] != '\0') sound->PlaySpeechStream(name, 0, 0, 0);
        }
      }
      return;
    }
  }
  // Only a press that did not bail gets here.
  if (pressed && GetVehicleServices().GetActivityType() == VehicleServices::kActivityRace) {
    mpPlayer->Finish();
    return;
  }
  // The limit must be exceeded: with a bail time of 1.0 and steps of 0.25, the fourth step only
  // reaches it and the fifth respots.
  if (mRespotTimer > GetGlobalTweaks().mBailTime && !inAir) {
    mpVehicle->Respot();
    mRespotTimer = 0.0f;
  }
}

bool Rider::StartTrickAnim(int32_t trickId) {
  if (mpAnimManager == nullptr) return false;
  int32_t riderClip = -1, vehicleClip = -1;
  if (AnimSets::GetTrickClipPair(trickId, &riderClip, &vehicleClip) != 0) return false;
  TrickAnimRecord record;
  if (!GetTrickAnim(trickId, &record)) return false;
  if (mpAnimManager->StartTrick(riderClip, vehicleClip, &record) == 0) return false;
  // Stored only once the manager has accepted the trick; a failed start leaves the earlier pending
  // id in place.
  mPendingComboTrick = trickId;
  return true;
}

// Plays just the rider's half of the clip pair, through the bail path, and leaves the pending
// combo trick alone.
void Rider::PlayTrickClip(int32_t trickId) {
  int32_t riderClip = -1, vehicleClip = -1;
  if (AnimSets::GetTrickClipPair(trickId, &riderClip, &vehicleClip) != 0) return;
  if (mpAnimManager != nullptr) mpAnimManager->PlayBail(riderClip);
}

void Rider::StopTrickAnim() {
  if (mpAnimManager != nullptr) mpAnimManager->ReleaseTrick();
}
