// Fuzzes the map-entity file from memory: the loader, the factory, the
// initialisation, some update steps with one player's vehicle moving
// through the level, messages to the entities made, the start-message
// flush and a level restart. Relays and gates that point at one another in
// loops, and texts without their terminator, must neither hang nor read
// past what was given; a restart must keep every entity. Path movers are
// restored from save records the input gives (the profile's level state).
// A pedestrian manager with one model and two bodies stands in for the
// level's, so that pedestrian areas are made and their people updated; boat
// spawners hand their path to a stand-in that follows it a little way.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/support/QuietLog.h"
#include "physics/body/cPhysicsBody.h"
#include "world/ObjectList.h"
#include "world/Path.h"
#include "world/PathFollower.h"
#include "world/PhysicalEntity.h"
#include "world/mapentity/MapEntities.h"
#include "world/pedestrians/Pedestrians.h"

namespace {

// One player whose vehicle sits where the input's tail puts it.
class FuzzServices : public MapEntityServices {
 public:
  bool IsRestarting() override { return mbRestarting; }
  int32_t GetHumanPlayerCount() override { return 1; }
  int32_t GetPlayerCount() override { return 1; }
  bool HasPlayer(int32_t slot) override { return slot == 0; }
  int32_t GetControllerType(int32_t slot) override { return slot == 0 ? kControllerPad : 0; }
  PhysicalEntity* GetLiveVehicle(int32_t slot) override { return slot == 0 ? mpVehicle : nullptr; }
  bool GetVehicleBox(int32_t slot, cBBox* box) override {
    if (slot != 0) return false;
    const cVector3 half(1.0f, 1.0f, 1.0f);
    *box = cBBox(mPosition - half, mPosition + half);
    return true;
  }
  bool IsVehicleActive(int32_t slot) override { return slot == 0; }
  int32_t UpdateRaceRecord(float) override { return mRaceState; }
  // A boat's path is followed for a few steps, as the boat would.
  bool AddBoat(const char*, const Path* path, float parameter) override {
    if (path == nullptr || !path->IsUsable()) return false;
    PathFollower follower(1.0f);
    follower.SetPath(path);
    follower.Advance(std::isfinite(parameter) ? std::fmod(parameter, 64.0f) : 0.0f);
    for (int32_t step = 0; step < 4; ++step) {
      cVector3 position;
      cMatrix33 orientation;
      follower.GetPositionAndOrientation(&position, &orientation);
      follower.Step(2.0f);
    }
    return true;
  }

  bool mbRestarting = false;
  PhysicalEntity* mpVehicle = nullptr;
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  int32_t mRaceState = 0;
};

constexpr int32_t kSteps = 6;

// Every pedestrian of every area thinks, then the manager lends its bodies.
void UpdatePedestrians(float dt) {
  PedestrianManager* manager = GetPedestrianManager();
  if (manager == nullptr) return;
  for (int32_t a = 0; a < manager->GetAreaCount(); ++a) {
    const PedestrianArea& area = *manager->GetArea(a);
    for (int32_t i = 0; i < area.GetCount(); ++i) area.GetPedestrian(i)->Update(dt);
  }
  manager->Update();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietLog quiet;
  static const bool sLists = ObjectList::InitDefaults();
  (void)sLists;
  // The vehicle lives for the whole run, off the lists the end of each
  // input empties.
  static PhysicalEntity* sVehicle = [] {
    auto* vehicle = new PhysicalEntity(1);
    ObjectList::RemoveFromAllLists(vehicle);
    return vehicle;
  }();
  FuzzServices services;
  services.mpVehicle = sVehicle;
  SetMapEntityServices(&services);
  cMapEntity::ClearList();
  // The level's pedestrian manager: one model made in memory, two bodies.
  PedestrianManager* pedestrians = CreatePedestrianManager();
  if (pedestrians != nullptr) {
    ResetPedestrianRandom();
    pedestrians->AddModel(nullptr, 0, false);
    pedestrians->CreatePedestrianRagdolls(0);
    pedestrians->CreatePedestrians(2);
  }

  cMapEntity::LoadFromMemory(data, static_cast<uint32_t>(size), "fuzz");
  cMapEntity::InitialiseAll();
  StartMessageQueue::Flush();
  const int32_t count = cMapEntity::GetCount();

  // The last bytes steer the steps: where the vehicle is, which entity is
  // sent which message.
  const uint8_t* steer = size >= 16 ? data + size - 16 : data;
  for (int32_t step = 0; step < kSteps; ++step) {
    const uint8_t byte = size > 0 ? steer[step % (size < 16 ? size : 16)] : 0;
    services.mPosition =
        cVector3(static_cast<float>(byte % 16) * 4.0f - 32.0f, 0.0f, static_cast<float>(byte / 16) * 4.0f - 32.0f);
    services.mRaceState = step == kSteps - 1 ? MapEntityServices::kRaceFinished : 0;
    cMapEntity::UpdateAll(1.0f / 60.0f);
    UpdatePedestrians(1.0f / 60.0f);
    int32_t n = byte % (count > 0 ? count : 1);
    for (cMapEntity* entity = cMapEntity::GetFirst(); entity != nullptr; entity = entity->GetNext()) {
      if (n-- != 0) continue;
      cMapEntity::SendMessageById(entity->GetId(), static_cast<uint32_t>(byte >> 6));
      break;
    }
  }

  // Save records from the input's head, once as given and once with each
  // mover's own id.
  for (int32_t n = 0; cMapEntity::GetCollected(n) != nullptr; ++n) {
    cPathMoverEntity* mover = cMapEntity::GetCollected(n);
    MoverSaveRecord record{};
    std::memcpy(&record, data, size < sizeof(record) ? size : sizeof(record));
    mover->RestoreState(record);
    record.mId = mover->GetId();
    mover->RestoreState(record);
    MoverSaveRecord saved;
    mover->SaveState(&saved);
    if (saved.mId != mover->GetId()) abort();
    cMapEntity::UpdateAll(1.0f / 60.0f);
  }

  // A restart keeps every entity, resets each once and reads nothing.
  services.mbRestarting = true;
  cMapEntity::DeactivateAll();
  cMapEntity::LoadMapEntities("never read");
  cMapEntity::InitialiseAll();
  StartMessageQueue::Flush();
  if (cMapEntity::GetCount() != count) abort();
  cMapEntity::UpdateAll(1.0f / 60.0f);
  services.mbRestarting = false;

  // The manager goes before the level's entities, as at unload.
  DestroyPedestrianManager();
  cMapEntity::DestroyAll();
  // The movers' models and whatever else the entities placed.
  ObjectList::DeleteAutoDeleteEntities();
  if (cMapEntity::GetFirst() != nullptr || cMapEntity::GetFirstUpdating() != nullptr) abort();
  if (cRespotPointEntity::FindNearest(cVector3(0.0f, 0.0f, 0.0f)) != nullptr) abort();
  SetMapEntityServices(nullptr);
  return 0;
}
