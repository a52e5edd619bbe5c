// The default TrafficWorld: the game session's players, viewports, region
// grid and statistics.
#include "game/traffic/TrafficWorld.h"

#include "game/controls/Controls.h"
#include "game/profiles/Profiles.h"
#include "game/replay/Replay.h"
#include "game/setup/Setup.h"
#include "physics/vehicle/cPhysicalObject.h"
#include "vehicles/Vehicle.h"

namespace {

TrafficWorld gDefault;
// Never null: it starts at the default and SetTrafficWorld puts the default back when given null,
// so GetTrafficWorld can dereference it unchecked.
TrafficWorld* gpWorld = &gDefault;

}  // namespace

TrafficWorld::~TrafficWorld() = default;

// The result is reset first, so a false return leaves a default TrafficPlayer rather than the
// caller's old values.
bool TrafficWorld::GetPlayer(int32_t slot, TrafficPlayer& player) {
  player = TrafficPlayer();
  Player* owner = GetSessionPlayer(slot);
  Vehicle* vehicle = owner != nullptr ? owner->GetVehicle() : nullptr;
  if (vehicle == nullptr || vehicle->mpBody == nullptr) return false;
  player.mpBody = vehicle->mpBody;
  player.mpVolume = vehicle->mpCollisionVolume;
  const cPhysicalObject* model = vehicle->GetHandlingModel();
  // A vehicle without a handling model counts as not crashed.
  player.mbCrashed = model != nullptr && model->mbCrashed != 0;
  return true;
}

int32_t TrafficWorld::GetViewportCount() { return GetSessionViewportCount(); }

void TrafficWorld::AddComboScore(int32_t kind, int32_t textId) {
  if (Player* player = GetSessionPlayer(0)) player->AddComboScore(kind, textId, -1);
}

void TrafficWorld::CountTrafficHit() {
  if (GetGameSetup().mRecordStats == 0) return;
  ProfileStatsRecords& records = GetProfileStatsRecords();
  if (!records.HasRecords()) return;
  // The record's stored kind picks the matching accessors; any other kind returns before the
  // announcement.
  const uint32_t kind = records.GetKind(kHitRecord);
  if (kind == PlayerRecord::kKindInt) {
    records.SetInt(kHitRecord, records.GetInt(kHitRecord) + 1);
  } else if (kind == PlayerRecord::kKindFloat) {
    records.SetFloat(kHitRecord, records.GetFloat(kHitRecord) + 1.0f);
  } else {
    return;
  }
  records.AnnounceBroken(kHitRecord);
}

// Not symmetric: all cells found for a are compared with only the first cell of b. If a gives {3,
// 4} and b gives {4, 7} the result is true; swapped, {4, 7} is searched for 3 and it is false.
bool TrafficWorld::SharesRegion(const cVector3& a, const cVector3& b) {
  int32_t around[4];
  int32_t own[4];
  const int32_t count = GetSessionRegionCells(a, around);
  if (GetSessionRegionCells(b, own) <= 0) return false;
  for (int32_t i = 0; i < count; ++i) {
    if (around[i] == own[0]) return true;
  }
  return false;
}

bool TrafficWorld::IsReplayPlaying() { return ReplayRecorder::IsPlaying(); }

// Only the pointer is kept, so the caller's world must outlive its use here.
void SetTrafficWorld(TrafficWorld* world) { gpWorld = world != nullptr ? world : &gDefault; }

TrafficWorld& GetTrafficWorld() { return *gpWorld; }
