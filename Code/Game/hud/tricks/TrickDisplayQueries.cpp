// The trick display's reads of the world.
#include "hud/tricks/TrickDisplayQueries.h"

#include <cmath>

#include "anim/BloodTrail.h"
#include "anim/Ragdoll.h"
#include "anim/RiderAnimManager.h"
#include "game/controls/Controls.h"
#include "game/replay/Replay.h"
#include "physics/vehicle/cPhysicalObject.h"
#include "vehicles/Rider.h"
#include "vehicles/Vehicle.h"
#include "worldfx/effects/Droplets.h"
#include "worldfx/effects/cEffectsManager.h"

namespace {

// Answers the trick display's questions by walking from the player to the rider, the vehicle, the
// ragdoll and the blood trail, or from the effects manager to the screen droplets. The pointers
// along each walk are null-checked, and a missing link gives false or 0. Callers go through
// GetTrickDisplayQueries, which hands out the default object until SetTrickDisplayQueries installs
// another. The methods are virtual, so an installed subclass can replace single answers and
// inherit the rest.
constexpr float kSettledSpeed = 0.1f;

TrickDisplayQueries gDefault;
TrickDisplayQueries* gpQueries = &gDefault;

AnimController* AnimOf(const Player* player) {
  const Rider* rider = player != nullptr ? player->GetRider() : nullptr;
  return rider != nullptr ? rider->GetAnimManager() : nullptr;
}

const Droplets* LevelDroplets() {
  const cEffectsManager* effects = GetEffectsManager();
  return effects != nullptr ? effects->mpDroplets : nullptr;
}

}  // namespace

TrickDisplayQueries::~TrickDisplayQueries() = default;

bool TrickDisplayQueries::IsRiderDown(const Player* player) {
  const Rider* rider = player != nullptr ? player->GetRider() : nullptr;
  // Down for the whole ragdoll after any bail, not only a chosen one.
  return rider != nullptr && rider->IsRagdollMode();
}

bool TrickDisplayQueries::IsRiderSettled(const Player* player) {
  if (!IsRiderDown(player)) return false;
  const AnimController* anim = AnimOf(player);
  const Ragdoll* ragdoll = anim != nullptr ? anim->mpRagdoll : nullptr;
  // All three must hold: a slow body still in the air is not settled, and the limit is exclusive,
  // so 0.09 passes and 0.1 does not.
  return ragdoll != nullptr && ragdoll->IsTouchingWorld() && ragdoll->GetAverageSpeed() < kSettledSpeed;
}

bool TrickDisplayQueries::IsVehicleCrashed(const Player* player) {
  const Vehicle* vehicle = player != nullptr ? player->GetVehicle() : nullptr;
  return vehicle != nullptr && vehicle->mpModel != nullptr && vehicle->mpModel->mbCrashed != 0;
}

bool TrickDisplayQueries::TakeBloodLoss(Player* player, float* amount) {
  AnimController* anim = AnimOf(player);
  BloodTrail* trail = anim != nullptr ? anim->mpAttachment : nullptr;
  // Without a trail the test stops before *amount is touched, so the caller may use it only after
  // a true answer.
  return trail != nullptr && trail->TakeBloodLoss(amount);
}

float TrickDisplayQueries::GetDropletAmount() {
  const Droplets* droplets = LevelDroplets();
  const float amount = droplets != nullptr ? droplets->GetBloodAmount() : 0.0f;
  // NaN and infinity are answered as 0, which keeps them out of the caller's arithmetic.
  return std::isfinite(amount) ? amount : 0.0f;
}

bool TrickDisplayQueries::AreDropletsActive() {
  // Blood is on the lens while the first drop of the first set lives.
  const Droplets* droplets = LevelDroplets();
  const ScreenDroplets* set = droplets != nullptr ? droplets->GetSet(0, 0) : nullptr;
  return set != nullptr && set->GetDroplet(0).mActive != 0;
}
bool TrickDisplayQueries::IsReplayPlaying() { return ReplayRecorder::IsPlaying(); }
bool TrickDisplayQueries::IsReplayInitialised() { return ReplayRecorder::IsInitialised(); }

// The object is borrowed and not deleted here. Null selects the default, so gpQueries is never
// null and GetTrickDisplayQueries can dereference it unchecked.
void SetTrickDisplayQueries(TrickDisplayQueries* queries) { gpQueries = queries != nullptr ? queries : &gDefault; }
TrickDisplayQueries& GetTrickDisplayQueries() { return *gpQueries; }
