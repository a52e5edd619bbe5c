// The neutral bodies of the player and game-service hooks, and the
// installed services.
#include "vehicles/VehiclePlayer.h"
#include "vehicles/VehicleServices.h"

namespace {

// The base class can be instantiated because none of its services is pure virtual.
// GetVehicleServices falls back to this object, so callers have something to call before anything
// is installed.
VehicleServices gNeutralServices;
// Null means nothing is installed. The pointer is borrowed: nothing here deletes it, so the
// installer keeps the object alive until it installs another one or null.
VehicleServices* gpServices = nullptr;

}  // namespace

// ---- VehiclePlayer ----

VehiclePlayer::~VehiclePlayer() = default;

bool VehiclePlayer::HasDriver() { return false; }
// Leaves the controls as they came in, so a caller that runs this without a driver must have
// filled them beforehand. GetStoredControls below differs: it overwrites its whole record with
// defaults.
void VehiclePlayer::RunDriver(float, VehicleControls&) {}
bool VehiclePlayer::IsCameraSwitchDown() { return false; }
void VehiclePlayer::SnapshotDriver() {}
// 0 matches none of the controller constants, which run from 1 to 3, so a comparison with
// kControllerNone (3) fails here too.
int32_t VehiclePlayer::GetControllerType() { return 0; }
int32_t VehiclePlayer::GetPlayerIndex() { return -1; }
int32_t VehiclePlayer::GetPadPort() { return -1; }
float VehiclePlayer::GetImpactTimer() { return 0.0f; }
bool VehiclePlayer::IsRaceFinished() { return false; }
void VehiclePlayer::GetStoredControls(StoredControls& out) { out = StoredControls(); }
float VehiclePlayer::GetBalanceValue() { return -2.0f; }
int32_t VehiclePlayer::BeginTrick(int32_t) { return 0; }
void VehiclePlayer::EndCombo(int32_t) {}
void VehiclePlayer::CloseTrick() {}
bool VehiclePlayer::IsInAir() { return false; }
void VehiclePlayer::OnTakeOff() {}
void VehiclePlayer::OnLanded() {}
void VehiclePlayer::UpdateGroundTrick() {}
void VehiclePlayer::ScoreRotation() {}
void VehiclePlayer::AddHalfTurn() {}
void VehiclePlayer::ResetCounters() {}
int32_t VehiclePlayer::GetCurrentComboKind() { return -1; }
void VehiclePlayer::AddComboScore(int32_t, int32_t, int32_t) {}
void VehiclePlayer::FireEvent(int32_t, int32_t) {}
bool VehiclePlayer::IsComboOpen() { return false; }
bool VehiclePlayer::IsTrickRunning() { return false; }
int32_t VehiclePlayer::GetCurrentComboTrick() { return -1; }
int32_t VehiclePlayer::StartStuntTrick(int32_t) { return 0; }
int32_t VehiclePlayer::GetStateWord() { return 0; }
void VehiclePlayer::ClearStateWord() {}
void VehiclePlayer::SetBailAllowed(bool) {}
bool VehiclePlayer::IsDrunk() { return false; }
bool VehiclePlayer::IsAlwaysNitro() { return false; }
bool VehiclePlayer::IgnoresGroundContact() const { return false; }
int32_t VehiclePlayer::GetSetupEntry() { return 0; }
bool VehiclePlayer::HasRider() { return false; }
bool VehiclePlayer::IsRiderRagdoll() { return false; }
cPhysicsBody* VehiclePlayer::GetRiderBody() { return nullptr; }
void VehiclePlayer::HandleRespotRequest(float) {}
bool VehiclePlayer::RiderHasVehicleClip() { return false; }
bool VehiclePlayer::IsRiderAnimatingVehicle() { return false; }
// False means that neither output was written: both hold whatever the caller put there.
// GetRiderBox, GetCameraVehicleView, GetRiderPose, GetRiderAnchor and GetRiderCollisionSphere
// below do the same.
bool VehiclePlayer::GetVehicleRootBone(cVector3&, cQuat&) { return false; }
int32_t VehiclePlayer::GetRiderAnimState() { return -1; }
float VehiclePlayer::GetRiderClipVehicleValue() { return 0.0f; }
bool VehiclePlayer::IsRiderInSpecialAnimState() { return false; }
void VehiclePlayer::SetRiderBailEnabled(bool) {}
bool VehiclePlayer::IsRiderVehicleAnimFlag() { return false; }
bool VehiclePlayer::GetRiderBox(cBBox&) { return false; }
bool VehiclePlayer::IsRiderPendingComboTrick() { return false; }
bool VehiclePlayer::GetCameraVehicleView(CameraVehicleView&) { return false; }
float VehiclePlayer::GetDriverAction(int32_t) { return 0.0f; }
void VehiclePlayer::ResetDriver() {}
bool VehiclePlayer::IsFrozen() { return false; }
float VehiclePlayer::GetFrozenRoll() { return 0.0f; }
bool VehiclePlayer::IsTrickInProgress() { return false; }
void VehiclePlayer::SetCameraMoving(bool) {}
// The one yes/no answer of this class that defaults to true. SetRiderVisible below stores nothing,
// so this stays true even after SetRiderVisible(false).
bool VehiclePlayer::IsRiderVisible() { return true; }
void VehiclePlayer::SetRiderVisible(bool) {}
bool VehiclePlayer::IsRiderBailing() { return false; }
bool VehiclePlayer::IsRiderRagdollActive() { return false; }
bool VehiclePlayer::GetRiderPose(cVector3&, cVector3&) { return false; }
bool VehiclePlayer::GetRiderAnchor(cVector3&, cMatrix33&) { return false; }
bool VehiclePlayer::GetRiderCollisionSphere(cVector3&) { return false; }
int32_t VehiclePlayer::GetRiderId() { return 0; }
bool VehiclePlayer::IsBailAllowed() { return false; }
// Each output is optional: a null pointer is skipped, and those given are cleared whatever the
// action. A subclass that overrides just one GetDriverAction overload hides the other for calls
// made through the subclass type.
void VehiclePlayer::GetDriverAction(int32_t, float* value, bool* pressed, bool* held) {
  if (value != nullptr) *value = 0.0f;
  if (pressed != nullptr) *pressed = false;
  if (held != nullptr) *held = false;
}
void VehiclePlayer::Finish() {}
void VehiclePlayer::ShowResult() {}
bool VehiclePlayer::IsLocalPlayer() { return false; }

// ---- VehicleServices ----

VehicleServices::~VehicleServices() = default;

int32_t VehicleServices::GetParticipantCount() { return 0; }
// A zero step: whatever is scaled by it stands still, and code that divides by it has to check for
// zero first.
float VehicleServices::GetFrameTime() { return 0.0f; }
int32_t VehicleServices::GetGameModeWord() { return 0; }
int32_t VehicleServices::GetInGameSubState() { return 0; }
int32_t VehicleServices::GetProfileAirTrick(int32_t, int32_t) { return -1; }
// With 0 viewports a loop over them never runs, which agrees with the null player and vehicle id 0
// that the next two return for any index.
int32_t VehicleServices::GetViewportCount() { return 0; }
VehiclePlayer* VehicleServices::GetViewportPlayer(int32_t) { return nullptr; }
uint32_t VehicleServices::GetViewportVehicleId(int32_t) { return 0; }
// SetFollowCamera below discards its arguments, so this answer does not change after a set.
int32_t VehicleServices::GetFollowCamera(int32_t) { return kFollowCameraNormal; }
void VehicleServices::SetFollowCamera(int32_t, int32_t) {}
void VehicleServices::ResetCameras(int32_t) {}
void VehicleServices::ClearRegion(const cVector3&, const cMatrix33&, const cVector3&, uint32_t) {}
bool VehicleServices::IsVibrationEnabled() { return false; }
bool VehicleServices::IsGamePaused() { return false; }
void VehicleServices::SetPadVibration(int32_t, float) {}
RespotPoint* VehicleServices::FindRespotPoint(uint32_t) { return nullptr; }
RespotPoint* VehicleServices::FindNearestRespotPoint(const cVector3&) { return nullptr; }
int32_t VehicleServices::GetActivityType() { return 0; }
VehiclePlayer* VehicleServices::GetSessionPlayer(int32_t) { return nullptr; }
void VehicleServices::SetCrashFlag(int32_t) {}

// Only swaps the pointer; the previous object is neither deleted nor told. Passing null brings the
// neutral services back.
void SetVehicleServices(VehicleServices* services) { gpServices = services; }

// The choice is made anew on each call. A caller that keeps the reference stays with the old
// object after a later SetVehicleServices.
VehicleServices& GetVehicleServices() { return gpServices != nullptr ? *gpServices : gNeutralServices; }
