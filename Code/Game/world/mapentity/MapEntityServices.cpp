// The headless map-entity services: no players, no pause, no restart; each
// call that would reach the game says once that nothing is there.
#include "world/mapentity/MapEntityServices.h"

#include "Kiln/DebugOutput.h"

namespace {

MapEntityServices gHeadless;
MapEntityServices* gpServices = nullptr;

// The name must be a string literal: one flag per call site.
void Missing(bool& said, const char* call) {
  if (said) return;
  said = true;
  DebugPrintf("Map entities: %s has no game to reach; not built yet\n", call);
}

#define MAPENTITY_MISSING(call) \
  do {                          \
    static bool said = false;   \
    Missing(said, call);        \
  } while (false)

}  // namespace

MapEntityEventSink::~MapEntityEventSink() = default;
MapEntityServices::~MapEntityServices() = default;

bool MapEntityServices::IsPaused() { return false; }
bool MapEntityServices::IsRestarting() { return false; }
void MapEntityServices::BeginRaceStart() { MAPENTITY_MISSING("cInGame::BeginRaceStart"); }

int32_t MapEntityServices::GetHumanPlayerCount() { return 0; }
int32_t MapEntityServices::GetPlayerCount() { return 0; }
bool MapEntityServices::HasPlayer(int32_t) { return false; }
int32_t MapEntityServices::GetControllerType(int32_t) { return 0; }
PhysicalEntity* MapEntityServices::GetLiveVehicle(int32_t) { return nullptr; }
bool MapEntityServices::GetVehicleBox(int32_t, cBBox*) { return false; }
bool MapEntityServices::IsVehicleActive(int32_t) { return false; }
bool MapEntityServices::IsVehicleCrashed(int32_t) { return false; }
PhysicalEntity* MapEntityServices::GetRider(int32_t) { return nullptr; }
bool MapEntityServices::GetRiderPosition(int32_t, cVector3*) { return false; }
bool MapEntityServices::IsRiderOnVehicle(int32_t) { return false; }
void MapEntityServices::SetRespotEntity(int32_t, uint32_t, bool) { MAPENTITY_MISSING("Vehicle::SetRespotEntity"); }
void MapEntityServices::ClearRespotEntity(int32_t, uint32_t) { MAPENTITY_MISSING("Vehicle::ClearRespotEntity"); }
void MapEntityServices::TriggerCrash(int32_t, int32_t) { MAPENTITY_MISSING("cPhysicalObject::TriggerCrash"); }
void MapEntityServices::Finish(int32_t) { MAPENTITY_MISSING("Player::Finish"); }
void MapEntityServices::PassCheckpoint(int32_t, int32_t, bool) { MAPENTITY_MISSING("Player::PassCheckpoint"); }
bool MapEntityServices::TeleportPlayer(const cVector3&, const cMatrix33&) {
  MAPENTITY_MISSING("the teleport of player 0");
  return false;
}
void MapEntityServices::DrainTurbo(int32_t, float) { MAPENTITY_MISSING("Vehicle::DrainTurbo"); }
void MapEntityServices::RefillTurbo(int32_t) { MAPENTITY_MISSING("Vehicle::RefillTurbo"); }
void MapEntityServices::AddComboScore(int32_t, int32_t, int32_t, int32_t) {
  MAPENTITY_MISSING("Player::AddComboScore");
}
void MapEntityServices::AddMissionTimerSeconds(int32_t) { MAPENTITY_MISSING("cMissionTimerEntity::AddSeconds"); }
void MapEntityServices::SetPlayerFrozen(int32_t, bool) { MAPENTITY_MISSING("Player::SetFrozen"); }
void MapEntityServices::SetScriptedFlag(int32_t, bool) { MAPENTITY_MISSING("the player's scripted flag"); }
void MapEntityServices::FirePlayerEvent(int32_t, int32_t, int32_t) { MAPENTITY_MISSING("PlayerEvents::FireEvent26"); }
void MapEntityServices::ClearEventCounts(int32_t) { MAPENTITY_MISSING("Player::ClearEventCounts"); }
bool MapEntityServices::AddPlayerEventListener(int32_t, int32_t, MapEntityEventSink*) {
  MAPENTITY_MISSING("PlayerEvents::AddListener");
  return false;
}
void MapEntityServices::RemovePlayerEventListener(int32_t, int32_t, MapEntityEventSink*) {}
bool MapEntityServices::IsAirTrick(int32_t) { return false; }
bool MapEntityServices::IsGroundTrick(int32_t) { return false; }
int32_t MapEntityServices::GetAirTrick(int32_t, int32_t) { return -1; }
int32_t MapEntityServices::GetMultiplierTier(int32_t) { return 0; }

void MapEntityServices::SetActivityType(int32_t) { MAPENTITY_MISSING("GameSession::SetActivityType"); }
bool MapEntityServices::SubscribeSessionEvent(int32_t, MapEntityEventSink*) {
  MAPENTITY_MISSING("GameSession::Subscribe");
  return false;
}
void MapEntityServices::UnsubscribeSessionEvent(int32_t, MapEntityEventSink*) {}
void MapEntityServices::SetViewportFlag(int32_t, int32_t) { MAPENTITY_MISSING("GameSession::SetViewportFlag"); }
void MapEntityServices::SetViewportValueA(int32_t, int32_t) { MAPENTITY_MISSING("GameSession::SetViewportValueA"); }
void MapEntityServices::SetViewportValueB(int32_t, int32_t) { MAPENTITY_MISSING("GameSession::SetViewportValueB"); }
void MapEntityServices::SetRadarEnabled(bool) { MAPENTITY_MISSING("GameSession::SetRadarEnabled"); }
void MapEntityServices::SetRadarFlag(bool) { MAPENTITY_MISSING("GameSession::SetRadarFlag"); }
void MapEntityServices::ClearRegion(const cVector3&, const cMatrix33&, const cVector3&, uint32_t) {
  MAPENTITY_MISSING("GameSession::ClearRegion");
}
void MapEntityServices::ResetFeatureFlags() { MAPENTITY_MISSING("ResetFeatureFlags"); }
void MapEntityServices::SetFeatureDisabled(int32_t) { MAPENTITY_MISSING("SetFeatureDisabled"); }
int32_t MapEntityServices::LookupTextName(uint32_t) { return kMissingText; }

bool MapEntityServices::IsUsedEntitySkipOn() { return false; }
bool MapEntityServices::IsEntityUsed(uint32_t) { return false; }
bool MapEntityServices::OfferBestTime(float) {
  MAPENTITY_MISSING("the profile's best-time record");
  return false;
}

bool MapEntityServices::CreateRaceRecord(int32_t) {
  MAPENTITY_MISSING("RaceRecord");
  return false;
}
void MapEntityServices::DeleteRaceRecord() {}
void MapEntityServices::AllocCheckpoints(int32_t) {}
void MapEntityServices::SetCheckpoint(int32_t, const cVector3&) {}
void MapEntityServices::ResetRaceRecord() {}
int32_t MapEntityServices::UpdateRaceRecord(float) { return 0; }
bool MapEntityServices::GetRaceTime(float*) { return false; }

void SetMapEntityServices(MapEntityServices* services) { gpServices = services; }
MapEntityServices& GetMapEntityServices() { return gpServices != nullptr ? *gpServices : gHeadless; }
