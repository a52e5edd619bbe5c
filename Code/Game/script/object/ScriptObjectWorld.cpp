// The game as the scripted objects see it: the session's players, the
// world hooks' cameras and the in-game frame.
#include <algorithm>

#include "game/controls/Controls.h"
#include "game/session/Session.h"
#include "physics/body/cPhysicsBody.h"
#include "physics/collision/CollisionVolume.h"
#include "script/object/ScriptObject.h"
#include "world/WorldHooks.h"
#include "world/pedestrians/Pedestrians.h"

namespace {

// Every player lookup in this class goes through here, directly or through HasPlayer, so a slot
// from a script may be any integer. Out of range gives null, the same answer as a slot the session
// has no player for, and callers need only the one test.
Player* PlayerAt(int32_t slot) {
  if (slot < 0 || slot >= ScriptObjectWorld::kMaxPlayers) return nullptr;
  return GetGameSession().GetPlayer(slot);
}

ScriptObjectWorld gDefaultWorld;
ScriptObjectWorld* gWorld = &gDefaultWorld;

}  // namespace

ScriptObjectWorld::~ScriptObjectWorld() = default;
bool ScriptObjectWorld::HasPlayer(int32_t slot) { return PlayerAt(slot) != nullptr; }
// HasPlayer comes first in the && so that the hooks are not asked about an empty slot. On that
// path position is left unwritten, so callers must test the result before reading it.
bool ScriptObjectWorld::GetVehiclePosition(int32_t slot, cVector3* position) {
  return HasPlayer(slot) && GetPlayerHooks().GetVehiclePosition(slot, position);
}
// Half of the longest side of the collision bounds. Sides of 2, 1 and 3 give 1.5.
float ScriptObjectWorld::GetVehicleHalfExtent(int32_t slot) {
  const cPhysicsBody* body = GetVehicleBody(slot);
  if (body == nullptr || body->mpCollisionVolume == nullptr) return 0.0f;
  const cVector3 e = body->mpCollisionVolume->mBounds.max - body->mpCollisionVolume->mBounds.min;
  const float largest = std::max(e.x, std::max(e.y, e.z));
  // A box with no positive side, such as one whose min and max are still inverted, or one a
  // million units or longer gives 0, the same answer as having no body.
  return largest > 0.0f && largest < 1e6f ? largest * 0.5f : 0.0f;
}
bool ScriptObjectWorld::IsVehicleCrashed(int32_t slot) {
  return HasPlayer(slot) && GetPlayerHooks().IsVehicleCrashed(slot);
}
bool ScriptObjectWorld::GetRiderPosition(int32_t slot, cVector3* position) {
  return HasPlayer(slot) && GetPlayerHooks().GetRiderPosition(slot, position);
}
cPhysicsBody* ScriptObjectWorld::GetVehicleBody(int32_t slot) {
  return HasPlayer(slot) ? GetPlayerHooks().GetVehicleBody(slot) : nullptr;
}
bool ScriptObjectWorld::IsHuman(int32_t slot) { return HasPlayer(slot) && GetPlayerHooks().IsHuman(slot); }
bool ScriptObjectWorld::GetComboPoints(int32_t slot, int32_t* points) {
  Player* player = PlayerAt(slot);
  // A player with no open combo counts as a failure, not as zero points, and points keeps its old
  // value.
  if (player == nullptr || !player->IsComboOpen()) return false;
  *points = player->Combo().mComboTotal;
  return true;
}
// The player's address serves only as an identity to compare; an empty slot gives null.
const void* ScriptObjectWorld::GetPlayerId(int32_t slot) { return PlayerAt(slot); }
bool ScriptObjectWorld::AddPlayerListener(int32_t slot, int32_t eventId, PlayerEventListener* listener) {
  Player* player = PlayerAt(slot);
  return player != nullptr && player->AddListener(eventId, listener);
}
void ScriptObjectWorld::RemovePlayerListener(int32_t slot, int32_t eventId, PlayerEventListener* listener) {
  if (Player* player = PlayerAt(slot)) player->RemoveListener(eventId, listener);
}
// The viewport and frame queries have no player slot to check and pass straight to the hooks.
int32_t ScriptObjectWorld::GetViewportCount() { return GetViewportHooks().GetViewportCount(); }
bool ScriptObjectWorld::GetCamera(int32_t viewport, cVector3* eye, cVector3* forward) {
  return GetViewportHooks().GetCamera(viewport, eye, forward);
}
float ScriptObjectWorld::GetFrameTime() { return GetSessionHooks().GetFrameTime(); }
bool ScriptObjectWorld::IsPaused() { return GetSessionHooks().IsGamePaused(); }

// Only the pointer is kept, so the caller still owns the world and must keep it alive until
// another is set. Null brings back the default world, which is why GetScriptObjectWorld can
// dereference without a test.
void SetScriptObjectWorld(ScriptObjectWorld* world) { gWorld = world != nullptr ? world : &gDefaultWorld; }
ScriptObjectWorld& GetScriptObjectWorld() { return *gWorld; }
int32_t ScriptObjectWorld::GetPedestrianRagdollClip() {
  const PedestrianManager* manager = GetPedestrianManager();
  // With no pedestrian manager the clip is -1.
  return manager != nullptr ? manager->GetClip(PedCharacter::kClipRagdoll) : -1;
}
void ScriptObjectWorld::AllowPedestrianRagdolls() {
  // Without a manager the request is dropped, not remembered, so it has to be made again once one
  // exists.
  if (PedestrianManager* manager = GetPedestrianManager()) manager->SetRagdollsAllowed(true);
}
