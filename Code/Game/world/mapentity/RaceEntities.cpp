// Race gates and the race controller.
#include "world/mapentity/RaceEntities.h"

#include "Kiln/DebugOutput.h"
#include "world/PhysicalEntity.h"

// Turns a chain of linked gates into numbered checkpoints and runs the race record alongside them.
// The controller creates the record in Reset, then walks the chain in Initialise; numbering a gate
// also switches its updating on. From then on a gate tests the players' live vehicles against its
// box and reports entries to the services with its index. The controller's Update advances the
// record until it reports a finish, laps arrive as session events, and Deactivate deletes the
// record.
void cRaceGateEntity::Reset() {
  cMapEntity::Reset();
  MakeMapEntityOrientation(mOrientation, mData.mAngles.x, mData.mAngles.y, mData.mAngles.z);
  mMembers.Clear();
  mIndex = -1;
  mbInRace = 0;
}

void cRaceGateEntity::Deactivate() {
  cMapEntity::Deactivate();
  mMembers.Clear();
}

void cRaceGateEntity::SetIndex(int32_t index) {
  mIndex = index;
  mbInRace = 1;
  SetUpdating(true);
}

void cRaceGateEntity::Update(float dt) {
  cMapEntity::Update(dt);
  MapEntityServices& services = GetMapEntityServices();
  for (int32_t slot = 0; slot < MapEntityServices::kMaxPlayers; ++slot) {
    PhysicalEntity* vehicle = services.HasPlayer(slot) ? services.GetLiveVehicle(slot) : nullptr;
    cBBox box;
    if (vehicle == nullptr || !services.GetVehicleBox(slot, &box)) continue;
    const bool inside = MapEntityBoxContains(mData.mCentre, mData.mHalfExtents, mOrientation, box);
    const bool member = mMembers.Find(vehicle) >= 0;
    if (!inside && member) mMembers.Remove(vehicle);
    // The pass is reported only when Add accepts the vehicle; a member still in the box falls
    // through both tests.
    if (inside && !member && mMembers.Add(vehicle)) {
      DebugTrace("Race gate %d passed by player %d\n", static_cast<int>(mIndex), static_cast<int>(slot));
      services.PassCheckpoint(slot, mIndex, mData.mFlag != 0);
    }
  }
}

void cRaceEntity::Reset() {
  cMapEntity::Reset();
  mbRaceStarted = 0;
  mbRaceFinished = 0;
  MapEntityServices& services = GetMapEntityServices();
  services.CreateRaceRecord(mData.mParameter);
  services.SetActivityType(MapEntityServices::kActivityRace);
  // The flag prevents a second subscription if Reset runs again before Deactivate; a failed
  // attempt leaves it false, so a later Reset retries.
  if (!mbListening) mbListening = services.SubscribeSessionEvent(MapEntityServices::kEventLapCompleted, this);
  SetUpdating(true);
}

void cRaceEntity::Initialise() {
  MapEntityServices& services = GetMapEntityServices();
  // Counted first with an empty visitor, because the checkpoints are allocated before the second
  // walk fills them. Gates A, B, C leading back to A give 3 and indices 0 to 2.
  mGateCount = WalkGates(mData.mFirstGate, [](cRaceGateEntity&, int32_t) {});
  services.AllocCheckpoints(mGateCount);
  WalkGates(mData.mFirstGate, [&services](cRaceGateEntity& gate, int32_t index) {
    gate.SetIndex(index);
    services.SetCheckpoint(index, gate.GetCentre());
  });
  DebugTrace("Race: %d gates in the chain\n", static_cast<int>(mGateCount));
}

void cRaceEntity::Deactivate() {
  cMapEntity::Deactivate();
  MapEntityServices& services = GetMapEntityServices();
  if (mbListening) services.UnsubscribeSessionEvent(MapEntityServices::kEventLapCompleted, this);
  mbListening = false;
  services.DeleteRaceRecord();
}

void cRaceEntity::Update(float dt) {
  cMapEntity::Update(dt);
  MapEntityServices& services = GetMapEntityServices();
  // The record is advanced before the flag is tested, so it keeps running after the finish while
  // the message goes out once.
  if (services.UpdateRaceRecord(dt) != MapEntityServices::kRaceFinished || mbRaceFinished != 0) return;
  float seconds = 0.0f;
  if (services.GetHumanPlayerCount() == 1 && services.GetRaceTime(&seconds)) services.OfferBestTime(seconds);
  DebugPrintf("Race: finished\n");
  SendPair(mData.mFinishMessage);
  mbRaceFinished = 1;
}

void cRaceEntity::HandleMessage(uint32_t message) {
  // Later triggers are ignored until Reset clears the flag.
  if (message != kMapEntityTrigger || mbRaceStarted != 0) return;
  mbRaceStarted = 1;
  DebugTrace("Race: started (%d gates)\n", static_cast<int>(mGateCount));
  MapEntityServices& services = GetMapEntityServices();
  services.BeginRaceStart();
  services.ResetRaceRecord();
}

void cRaceEntity::OnMapEntityEvent(int32_t event, intptr_t) {
  if (event == MapEntityServices::kEventLapCompleted) SendPair(mData.mLapMessage);
}
