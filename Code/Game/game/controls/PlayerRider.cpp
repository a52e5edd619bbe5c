// The player's rider: made, loaded and placed on the player's vehicle,
// stepped after the vehicle, and what the vehicles ask of it.
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "anim/AnimChannel.h"
#include "anim/RiderAnimManager.h"
#include "game/controls/Driver.h"
#include "game/controls/Player.h"
#include "vehicles/Rider.h"
#include "vehicles/Vehicle.h"
#include "world/WorldHooks.h"

namespace {

// The player's rider as the rider code builds it.
class RiderOps : public PlayerRiderOps {
 public:
  // The caller takes over the returned rider; null means nothing was made and nothing is left to
  // free.
  Rider* Make(Player& player, int32_t vehicleType, const char* riderName, const cVector3& position,
              const cMatrix33& orientation) override;
  // The rider is passed into this and each call below, since the class keeps no state of its own.
  // A null rider is accepted throughout: actions do nothing and queries give false, 0 or, for the
  // animation state, -1.
  void Update(Rider* rider, float dt) override;
  void SetupAnimations(Rider* rider, Player& player, int32_t vehicleType) override;
  bool GetPosition(const Rider* rider, cVector3* position) override;
  bool CanStartTrick(Rider* rider, int32_t trickId) override;
  void EndTrickAnimation(Rider* rider, int32_t trickId) override;
  void StartStunt(Rider* rider, int32_t trickId) override;
  void Respot(Rider* rider) override;
  int32_t GetAnimState(Rider* rider) override;
  float GetClipProgress(Rider* rider) override;
  bool MayLandPose(Rider* rider) override;
  bool IsRagdollActive(Rider* rider) override;
  bool GetRagdollPosition(Rider* rider, cVector3* position) override;
  float GetRagdollAverageSpeed(Rider* rider) override;
  bool IsRagdollTouchingWorld(Rider* rider) override;
  float GetRagdollMaxVelocityDeltaSq(Rider* rider) override;
  int32_t GetBrokenParts(Rider* rider, int32_t parts[kRagdollParts]) override;
  int32_t GetBrokenJoints(Rider* rider, int32_t joints[kRagdollJoints]) override;
  bool GetTravelStats(Rider* rider, float* rise, float* airTime, float* distance, float* drop) override;
};

}  // namespace

// Checks run from cheapest to dearest: vehicle, name, allocation, character load. Each failure
// prints its reason and returns null, so a caller has to cope with a player that has no rider.
Rider* RiderOps::Make(Player& player, int32_t vehicleType, const char* riderName, const cVector3& position,
                      const cMatrix33& orientation) {
  Vehicle* vehicle = player.GetVehicle();
  if (vehicle == nullptr) {
    DebugPrintf("AddRider: player %d has no vehicle to sit on\n", static_cast<int>(player.GetPlayerIndex()));
    return nullptr;
  }
  if (riderName == nullptr || riderName[0] == '\0') {
    DebugPrintf("AddRider: no rider name given\n");
    return nullptr;
  }
  // The nothrow form returns null when this allocation fails, which is what makes the check below
  // meaningful.
  Rider* rider = new (std::nothrow) Rider(&player, vehicle, vehicleType);
  if (rider == nullptr) {
    DebugPrintf("AddRider: no memory for the rider\n");
    return nullptr;
  }
  // Loading reads the vehicle's chassis offset, so the vehicle check above has to stay ahead of
  // it. A rider whose character fails to load is deleted here, as no one else holds it yet.
  if (!rider->LoadCharacter(riderName, vehicle->mChassisOffset, false)) {
    DebugPrintf("AddRider: the rider \"%s\" could not be loaded\n", riderName);
    delete rider;
    return nullptr;
  }
  rider->Reset(&position, &orientation);
  DebugPrintf("Player %d: rider \"%s\" loaded on vehicle type %d\n", static_cast<int>(player.GetPlayerIndex()),
              riderName, static_cast<int>(vehicleType));
  return rider;
}

void RiderOps::Update(Rider* rider, float dt) {
  if (rider != nullptr) rider->Update(dt);
}

void RiderOps::SetupAnimations(Rider* rider, Player& player, int32_t vehicleType) {
  if (rider != nullptr) rider->SetupAnimations(&player, player.GetVehicle(), vehicleType);
}

bool RiderOps::GetPosition(const Rider* rider, cVector3* position) {
  if (rider == nullptr || position == nullptr) return false;
  *position = rider->GetPosition();
  return true;
}

// ---- What the combos and crashes ask ----

bool RiderOps::CanStartTrick(Rider* rider, int32_t trickId) {
  // The answer is the return value of StartTrickAnim, so asking is not a passive query: it makes
  // that call on the rider. Ask only when the trick is really meant to start.
  return rider != nullptr && rider->StartTrickAnim(trickId);
}

// The trick id is ignored: whichever trick is named, the rider's trick animation is stopped.
void RiderOps::EndTrickAnimation(Rider* rider, int32_t) {
  if (rider != nullptr) rider->StopTrickAnim();
}

void RiderOps::StartStunt(Rider* rider, int32_t trickId) {
  if (rider != nullptr) rider->PlayTrickClip(trickId);
}

void RiderOps::Respot(Rider* rider) {
  if (rider != nullptr) rider->ResetAfterRespot();
}

// -1 stands for no rider or no animation manager, so callers must not use the result as an index
// unchecked.
int32_t RiderOps::GetAnimState(Rider* rider) {
  const RiderAnimManager* m = rider != nullptr ? rider->GetAnimManager() : nullptr;
  return m != nullptr ? m->mPlayback.mState : -1;
}

// Progress through the rider channel's clip, from 0 to 1. Without a rider, manager or channel it
// is 0, the same as a clip that has just begun.
float RiderOps::GetClipProgress(Rider* rider) {
  const RiderAnimManager* m = rider != nullptr ? rider->GetAnimManager() : nullptr;
  const AnimChannel* channel = m != nullptr ? m->mPlayback.mpRiderChannel : nullptr;
  if (channel == nullptr) return 0.0f;
  // The clip may start at a time other than 0, so progress is measured from mStart: with start 2,
  // end 6 and time 5 the span is 4 and the progress 3 / 4 = 0.75.
  const float span = channel->mEnd - channel->mStart;
  // A clip without length is at its end as soon as it starts.
  if (!(span > 0.0f)) return channel->mTime >= channel->mEnd ? 1.0f : 0.0f;
  const float progress = (channel->mTime - channel->mStart) / span;
  // Written as a negated test so that a NaN also ends up as 0; a time past the end, such as 7 in a
  // clip from 2 to 6, gives 1.25 and is held at 1.
  if (!(progress > 0.0f)) return 0.0f;
  return progress > 1.0f ? 1.0f : progress;
}

// The vehicle holds this flag, not the rider; a rider without a vehicle gives false.
bool RiderOps::MayLandPose(Rider* rider) {
  Vehicle* vehicle = rider != nullptr ? rider->GetVehicle() : nullptr;
  return vehicle != nullptr && vehicle->GetTrickPoseFlag() != 0;
}

bool RiderOps::IsRagdollActive(Rider* rider) { return rider != nullptr && rider->mRagdoll.mbActive != 0; }

// Part 0 stands for the whole body, as in GetRiderPose. On false the position is left untouched,
// so the caller must test the result before reading it.
bool RiderOps::GetRagdollPosition(Rider* rider, cVector3* position) {
  if (!IsRagdollActive(rider) || position == nullptr) return false;
  *position = rider->mRagdoll.mParts[0].mPosition;
  return true;
}

// An inactive ragdoll reads as 0, the same as one lying still; use IsRagdollActive to tell them
// apart.
float RiderOps::GetRagdollAverageSpeed(Rider* rider) {
  return IsRagdollActive(rider) ? rider->mRagdoll.GetAverageSpeed() : 0.0f;
}

bool RiderOps::IsRagdollTouchingWorld(Rider* rider) {
  return IsRagdollActive(rider) && rider->mRagdoll.IsTouchingWorld();
}

float RiderOps::GetRagdollMaxVelocityDeltaSq(Rider* rider) {
  return IsRagdollActive(rider) ? rider->mRagdoll.GetMaxVelocityDeltaSq() : 0.0f;
}

// Unlike the speed and contact queries, this does not ask for an active ragdoll. Without a rider
// it returns 0 and leaves the array unwritten.
int32_t RiderOps::GetBrokenParts(Rider* rider, int32_t parts[kRagdollParts]) {
  return rider != nullptr ? rider->mRagdoll.GetBrokenParts(parts) : 0;
}

int32_t RiderOps::GetBrokenJoints(Rider* rider, int32_t joints[kRagdollJoints]) {
  return rider != nullptr ? rider->mRagdoll.GetBrokenJoints(joints) : 0;
}

// False leaves all four outputs as they were. The ragdoll need not be active for the figures to be
// read.
bool RiderOps::GetTravelStats(Rider* rider, float* rise, float* airTime, float* distance, float* drop) {
  if (rider == nullptr) return false;
  rider->mRagdoll.GetTravelStats(rise, airTime, distance, drop);
  return true;
}

// One shared instance, built on the first call, serves every player; that works because RiderOps
// holds no data.
PlayerRiderOps& DefaultPlayerRiderOps() {
  static RiderOps sOps;
  return sOps;
}

// ---- What the vehicles ask ----

bool Player::IsRiderRagdoll() { return mpRider != nullptr && mpRider->IsRagdollMode(); }

// The body is a member of the rider, so the pointer is good only while that rider exists.
cPhysicsBody* Player::GetRiderBody() { return mpRider != nullptr ? &mpRider->mBody : nullptr; }

void Player::HandleRespotRequest(float dt) {
  if (mpRider != nullptr) mpRider->CheckBailAndRespot(dt);
}

bool Player::RiderHasVehicleClip() {
  const RiderAnimManager* m = mpRider != nullptr ? mpRider->GetAnimManager() : nullptr;
  return m != nullptr && m->mPlayback.HasVehicleClip();
}

bool Player::IsRiderAnimatingVehicle() {
  const RiderAnimManager* m = mpRider != nullptr ? mpRider->GetAnimManager() : nullptr;
  return m != nullptr && m->mPlayback.IsVehicleAnimated();
}

bool Player::GetVehicleRootBone(cVector3& position, cQuat& rotation) {
  // This test passes only with a rider and an animation manager present, so neither is checked
  // again below.
  if (!IsRiderAnimatingVehicle()) return false;
  const RiderAnimManager* m = mpRider->GetAnimManager();
  position = m->GetVehicleBonePosition(0);
  rotation = m->GetVehicleBoneRotation(0);
  return true;
}

int32_t Player::GetRiderAnimState() {
  const RiderAnimManager* m = mpRider != nullptr ? mpRider->GetAnimManager() : nullptr;
  return m != nullptr ? m->mPlayback.mState : -1;
}

bool Player::IsRiderInSpecialAnimState() { return mpRider != nullptr && mpRider->IsInSpecialAnimState(); }

// Sets the rider's own flag, not the field of the same name in PlayerCrash. Without a rider the
// setting is dropped, not kept for a later one.
void Player::SetRiderBailEnabled(bool enabled) {
  if (mpRider != nullptr) mpRider->mbBailEnabled = enabled ? 1u : 0u;
}

bool Player::IsRiderVehicleAnimFlag() {
  const RiderAnimManager* m = mpRider != nullptr ? mpRider->GetAnimManager() : nullptr;
  return m != nullptr && m->mPlayback.GetVehicleAnimFlag() != 0;
}

bool Player::GetRiderBox(cBBox& box) {
  if (mpRider == nullptr) return false;
  box = mpRider->mBounds;
  return true;
}

// True for a pending trick on the rider; while a replay plays, the manager's animation blend mode
// counts as well.
bool Player::IsRiderPendingComboTrick() {
  if (mpRider == nullptr) return false;
  if (mpRider->mPendingComboTrick != 0) return true;
  const RiderAnimManager* m = mpRider->GetAnimManager();
  return GetReplayHooks().GetMode() == kReplayPlaying && m != nullptr && m->mBlendMode == kBlendAnimation;
}

// ---- What the cameras read ----

bool Player::IsRiderVisible() { return mpRider == nullptr || mpRider->mModelInstance.mVisible != 0; }

// Without a rider this does nothing, and IsRiderVisible goes on answering true.
void Player::SetRiderVisible(bool visible) {
  if (mpRider != nullptr) mpRider->mModelInstance.mVisible = visible ? 1u : 0u;
}

bool Player::IsRiderBailing() { return mpRider != nullptr && mpRider->IsRagdollMode(); }

bool Player::IsRiderRagdollActive() { return mpRider != nullptr && mpRider->mRagdoll.mbActive != 0; }

// Position and up direction come from the same source, either the ragdoll's first part or the
// rider entity; row 1 of the rotation is the up axis in both.
bool Player::GetRiderPose(cVector3& position, cVector3& up) {
  if (mpRider == nullptr) return false;
  // Once bailed the rider entity stays where it left the vehicle: the
  // tumbling body is the ragdoll's first part.
  if (mpRider->mRagdoll.mbActive != 0) {
    const JigRagdollPart& torso = mpRider->mRagdoll.mParts[0];
    position = torso.mPosition;
    up = torso.mRotation.row[1];
    return true;
  }
  position = mpRider->GetPosition();
  up = mpRider->GetOrientation().row[1];
  return true;
}

bool Player::GetRiderAnchor(cVector3& position, cMatrix33& orientation) {
  if (mpRider == nullptr) return false;
  position = mpRider->GetReplayFocusPosition();
  orientation = cMatrix33::FromQuat(mpRider->GetReplayFocusOrientation());
  return true;
}

bool Player::GetRiderCollisionSphere(cVector3& centre) {
  if (mpRider == nullptr) return false;
  const CollisionVolume* volume = mpRider->mBody.mpCollisionVolume;
  // Comparing addresses with the rider's two sphere sets tells which one is in use without casting
  // the base pointer. Any other volume, or none, gives null and the call returns false.
  const CollisionSphereSet* set = volume == &mpRider->mFullSpheres      ? &mpRider->mFullSpheres
                                  : volume == &mpRider->mReducedSpheres ? &mpRider->mReducedSpheres
                                                                        : nullptr;
  if (set == nullptr || set->mCount < 1 || set->mpWorld == nullptr) return false;
  centre = set->mpWorld[0].centre;
  return true;
}

// Each output may be null if the caller does not want it. With no driver or an action outside 0 to
// kActionCount - 1, the outputs asked for are set to 0 and false, so they are never left
// unwritten.
void Player::GetDriverAction(int32_t action, float* value, bool* pressed, bool* held) {
  const bool known = mpDriver != nullptr && action >= 0 && action < Driver::kActionCount;
  const Driver::Edge* edge = known ? &mpDriver->GetEdge(action) : nullptr;
  if (value != nullptr) *value = known ? mpDriver->GetControl(action) : 0.0f;
  if (pressed != nullptr) *pressed = edge != nullptr && edge->mbPressed != 0;
  if (held != nullptr) *held = edge != nullptr && edge->mbHeld != 0;
}

// The same steps as the respot request: an AI player respots at once, any
// other (once) clears its trick rows and fades out towards the respot.
void Player::ShowResult() { mCrash.RequestRespot(); }
