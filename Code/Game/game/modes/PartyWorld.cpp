// The party games' view of the session, the vehicles and the HUD (see
// GameModes.h). The base reaches the real session; tests derive a fake.
#include <cmath>
#include <cstdio>
#include <new>

#include "Kiln/DebugOutput.h"
#include "anim/Ragdoll.h"
#include "game/controls/Controls.h"
#include "game/modes/GameModes.h"
#include "game/setup/Setup.h"
#include "physics/vehicle/cPhysicalObject.h"
#include "render/model/Model.h"
#include "render/texstore/Texstore.h"
#include "vehicles/Rider.h"
#include "vehicles/Vehicle.h"
#include "world/WorldHooks.h"
#include "world/mapentity/MapEntities.h"
#include "worldfx/view/ViewportOps.h"

namespace {

// Connects the party game modes to the rest of the game: each call takes a player or slot, finds
// the vehicle, physics body, rider or HUD behind it, and reads or changes it there. Modes reach it
// through GetPartyWorld, so a replacement set with SetPartyWorld takes over the calls made after
// it. Queries about a player without a vehicle or body give a neutral answer such as false or
// zero, and the matching commands do nothing. The replacement pointer, the clock count and the one
// tag icon are file-level state, shared by whichever modes run.
constexpr const char* kIconFolder = "Pickups";
constexpr uint32_t kIconLoadFlags = 8;
constexpr int32_t kFollowCamera = 0;
constexpr int32_t kBailCrashReason = 0;

PartyWorld gDefaultWorld;
PartyWorld* gpWorld = &gDefaultWorld;
// Owned here: LoadIcon creates it, FreeIcon deletes it, and null means there is no icon to place.
ModelInstance* gpIcon = nullptr;
// Counts the tag games' frames: a clock every build and run share.
uint32_t gClockCount = 0;

// Covers both gaps at once, a player without a vehicle and a vehicle without a body, so callers
// need only one null test.
cPhysicalObject* ModelOf(Player& player) {
  Vehicle* vehicle = player.GetVehicle();
  return vehicle != nullptr ? vehicle->mpModel : nullptr;
}

}  // namespace

PartyWorld::~PartyWorld() = default;

// Null puts the built-in world back. Only the pointer is kept, so the caller still owns a
// replacement and must reset this before destroying it.
void SetPartyWorld(PartyWorld* world) { gpWorld = world != nullptr ? world : &gDefaultWorld; }
PartyWorld& GetPartyWorld() { return *gpWorld; }

Player* PartyWorld::GetPlayer(int32_t slot) { return GetSessionPlayer(slot); }

int32_t PartyWorld::GetPadPort(Player& player) { return player.GetPadPort(); }

void PartyWorld::SetInputLocked(Player& player, bool locked) {
  if (Vehicle* vehicle = player.GetVehicle()) vehicle->SetInputEnabled(locked ? 1u : 0u);
}

bool PartyWorld::IsCrashed(Player& player) {
  const cPhysicalObject* model = ModelOf(player);
  return model != nullptr && model->mbCrashed != 0;
}

void PartyWorld::ClearCrashed(Player& player) {
  if (cPhysicalObject* model = ModelOf(player)) model->mbCrashed = 0;
}

bool PartyWorld::IsRagdollActive(Player& player) { return player.IsRiderRagdollActive(); }

float PartyWorld::GetSpeed(Player& player) {
  const cPhysicalObject* model = ModelOf(player);
  return model != nullptr ? model->mLinearVelocity.Length() : 0.0f;
}

// On false neither output has been written, so callers that ignore the result must fill in their
// own defaults first.
bool PartyWorld::GetBodyPose(Player& player, cVector3* position, cMatrix33* orientation) {
  const cPhysicalObject* model = ModelOf(player);
  if (model == nullptr) return false;
  *position = model->mPosition;
  *orientation = model->mRotation;
  return true;
}

// Any body contact counts as grounded, even with no wheel down, as when a vehicle lies on its
// side. The wheels are asked one by one only when the contact count is zero.
bool PartyWorld::IsBodyGrounded(Player& player) {
  Vehicle* vehicle = player.GetVehicle();
  if (vehicle == nullptr || vehicle->mpModel == nullptr) return false;
  if (vehicle->mpModel->mContactCount > 0) return true;
  for (int32_t wheel = 0; wheel < vehicle->mpModel->GetNumWheels(); ++wheel) {
    if (vehicle->IsWheelOnGround(wheel) != 0) return true;
  }
  return false;
}

// Prefers the rider's own pose, which can be away from the vehicle after a fall, and falls back to
// the body's position. False means neither was available.
bool PartyWorld::GetRiderPosition(Player& player, cVector3* position) {
  cVector3 up;
  if (player.GetRiderPose(*position, up)) return true;
  cMatrix33 orientation;
  return GetBodyPose(player, position, &orientation);
}

// The bounding sphere's radius: the vehicles carry no box of their own, and
// the radius is the box's half diagonal, close to its largest side.
float PartyWorld::GetVehicleSize(Player& player) {
  const Vehicle* vehicle = player.GetVehicle();
  return vehicle != nullptr ? vehicle->mBoundingSphere.radius : 0.0f;
}

// Yaw in radians about the vertical axis: a body facing +z gives 0 and one facing +x gives about
// 1.57. Without a body the heading is 0.
float PartyWorld::GetHeading(Player& player) {
  cVector3 position;
  cMatrix33 orientation;
  if (!GetBodyPose(player, &position, &orientation)) return 0.0f;
  // The forward axis is the third row.
  return std::atan2(orientation[2].x, orientation[2].z);
}

void PartyWorld::ScaleTuning(Player& player, float scale) { player.ScaleVehicleTuning(scale); }
void PartyWorld::RestoreTuning(Player& player) { player.RestoreVehicleTuning(); }

// The unsigned id is stored as signed. One too large for that, such as 0xFFFFFFFF, becomes
// negative (-1), and the id tests in SetMarkerKind and MoveMarker then skip it.
int32_t PartyWorld::AddMarker(const cVector3& position) {
  return static_cast<int32_t>(AllocateSessionMarker(position));
}

void PartyWorld::SetMarkerKind(int32_t id, bool marked) {
  if (id >= 0) SetSessionMarkerKind(static_cast<uint32_t>(id), marked);
}

void PartyWorld::MoveMarker(int32_t id, const cVector3& position) {
  if (id >= 0) SetSessionMarkerPosition(static_cast<uint32_t>(id), position);
}

// Viewport 0 always gets the new driver; its camera type is left as it was unless the caller asks
// for the follow camera.
void PartyWorld::FollowWithViewport(Player& player, bool followCamera) {
  ViewportOps::SetDriver(0, &player);
  if (followCamera) ViewportOps::SetCameraType(0, kFollowCamera);
}

void PartyWorld::SendSessionEvent(int32_t event) { NotifySessionEvent(event, 0); }

void PartyWorld::ResetTurnCounters(Player& player) {
  player.ResetCounters();
  player.Combo().ClearAreaCounters();
}

// Advances on each call, not with real time: the first call returns 1, the next 2. A run that
// makes the same calls therefore gets the same random seeds.
uint32_t PartyWorld::GetClockCount() { return ++gClockCount; }

void PartyWorld::ShowMessage(const char* text) {
  if (text != nullptr) DebugPrintf("Party: \"%s\"\n", text);
}

// The table is viewport 0's: the players take turns on one screen.
void PartyWorld::SetScoreTablePlayers(int32_t count) {
  DebugPrintf("Party: the score table holds %d players\n", static_cast<int>(count));
  if (!GetHudHooks().SetBonusScorePlayers(0, count)) DebugTrace("Party: no bonus-game score table to fill\n");
}

// The participant index counts from zero, while the log shows it from one, so index 0 prints as
// player 1.
void PartyWorld::SetScoreTableScore(int32_t participant, float score) {
  DebugPrintf("Party: player %d scores %.2f\n", static_cast<int>(participant + 1), static_cast<double>(score));
  if (GetHudHooks().SetBonusScore(0, participant, score))
    DebugTrace("Party: the HUD's score table shows player %d's score\n", static_cast<int>(participant + 1));
}

// The entity must exist and be active, and the player must have a vehicle. If any of these fails,
// the vehicle's earlier respot entity stays in place and the caller gets false.
bool PartyWorld::SetRespotEntity(Player& player, uint32_t entityId, bool oneShot) {
  cMapEntity* entity = cMapEntity::FindById(entityId);
  Vehicle* vehicle = player.GetVehicle();
  if (entity == nullptr || entity->IsDeactivated() || vehicle == nullptr) return false;
  vehicle->SetRespotEntity(entityId, oneShot ? 1 : 0);
  return true;
}

// Leaves a request with the player's crash handling, whereas RespotPlayerNow calls that handling's
// respot directly and RespotNow bypasses it to act on the vehicle alone.
void PartyWorld::RequestRespot(Player& player) { player.Crash().RequestRespot(); }

void PartyWorld::RespotPlayerNow(Player& player) { player.Crash().Respot(); }

void PartyWorld::RespotNow(Player& player) {
  if (Vehicle* vehicle = player.GetVehicle()) vehicle->Respot();
}

bool PartyWorld::IsRespotted(Player& player) {
  const Vehicle* vehicle = player.GetVehicle();
  return vehicle != nullptr && vehicle->mbRespotted != 0;
}

void PartyWorld::ClearRespotted(Player& player) {
  if (Vehicle* vehicle = player.GetVehicle()) vehicle->mbRespotted = 0;
}

bool PartyWorld::CrashesEnabled(Player& player) {
  const cPhysicalObject* model = ModelOf(player);
  return model != nullptr && model->mbCrashCheckEnabled != 0;
}

void PartyWorld::SetCrashVector(Player& player, const cVector3& vector) {
  if (cPhysicalObject* model = ModelOf(player)) model->mCrashCheckVector = vector;
}

// The crash vector is set before the crash is triggered so that it already holds this fall's
// velocity. The combo is told last, and without a body none of the steps happen.
void PartyWorld::StartBail(Player& player) {
  cPhysicalObject* model = ModelOf(player);
  if (model == nullptr) return;
  // The rider leaves with the body's velocity.
  SetCrashVector(player, model->mLinearVelocity);
  model->TriggerCrash(kBailCrashReason);
  player.Combo().StartBail();
}

float PartyWorld::GetRagdollMeanSpeed(Player& player) {
  return GetPlayerRiderOps().GetRagdollAverageSpeed(player.GetRider());
}

// Writes at most capacity speeds and never more than kParts, the size of the local record array.
// Entries past the returned count are left untouched, so the caller should clear the array
// beforehand.
int32_t PartyWorld::GetRagdollContactSpeeds(Player& player, float* speeds, int32_t capacity) {
  Rider* rider = player.GetRider();
  if (rider == nullptr || capacity <= 0) return 0;
  RagdollContact records[RagdollContestMode::kParts];
  const int32_t wanted = capacity < RagdollContestMode::kParts ? capacity : RagdollContestMode::kParts;
  const int32_t count = rider->mRagdoll.GetPartContacts(records, wanted);
  for (int32_t i = 0; i < count; ++i) speeds[i] = records[i].mVelocity.Length();
  return count;
}

// Frees the previous icon first, so there is never more than one. A failed load is only logged:
// the instance still joins the draw list and still has to be freed.
void PartyWorld::LoadIcon(const char* modelName) {
  FreeIcon();
  gpIcon = new (std::nothrow) ModelInstance();
  if (gpIcon == nullptr) return;
  char file[64];
  std::snprintf(file, sizeof file, "%s\\%s", kIconFolder, modelName);
  SearchPathList* texturePaths = GetTextureManager() != nullptr ? &GetTextureManager()->GetSearchPaths() : nullptr;
  // The folder is on the texture search path only while the model loads, so later texture lookups
  // are not affected by it.
  if (texturePaths != nullptr) texturePaths->AddPath(kIconFolder);
  const int32_t loaded = gpIcon->LoadModel(file, kIconLoadFlags, 0xFFFFFFFFu, nullptr, 0);
  if (texturePaths != nullptr) texturePaths->RemovePath(kIconFolder);
  if (loaded == 0) DebugPrintf("Tag: cannot load '%s'; the game runs without its icon\n", file);
  gpIcon->mPosition = cVector3(0.0f, 0.0f, 0.0f);
  gpIcon->mMatrix = kMatrix33Identity;
  GetDrawListHooks().Add(gpIcon);
}

void PartyWorld::PlaceIcon(const cVector3& position, float yaw, bool grey) {
  if (gpIcon == nullptr) return;
  gpIcon->mPosition = position;
  gpIcon->mMatrix = cMatrix33::RotationY(yaw);
  // The tint is written on every call, so the icon regains full colour on the first call that
  // passes grey as false.
  const cARGB tint = grey ? cARGB{1.0f, 0.51f, 0.506f, 0.506f} : cARGB{1.0f, 1.0f, 1.0f, 1.0f};
  gpIcon->mTint1 = tint;
}

void PartyWorld::FreeIcon() {
  if (gpIcon == nullptr) return;
  // The draw list holds the raw pointer, so the icon must leave it before the delete or the list
  // would keep a dangling entry.
  if (GetDrawListHooks().Contains(gpIcon)) GetDrawListHooks().Remove(gpIcon);
  delete gpIcon;
  gpIcon = nullptr;
}
