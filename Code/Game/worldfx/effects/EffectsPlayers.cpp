// The droplets' view of the session: the default and the installed object.
#include "worldfx/effects/EffectsPlayers.h"

#include "Kiln/DebugOutput.h"

namespace {

// Holds one unowned pointer to the installed session object and a default that answers with
// nothing; GetEffectsPlayers chooses between them on each call, so callers get a usable object
// without a null test.
EffectsPlayers gDefault;
EffectsPlayers* gpInstalled = nullptr;

void SayMissing() {
  static bool sSaid = false;
  if (sSaid) return;
  sSaid = true;
  DebugTrace("Effects: no session players; lens and blood droplets see no vehicles or riders\n");
}

}  // namespace

EffectsPlayers::~EffectsPlayers() = default;
Vehicle* EffectsPlayers::GetPlayerVehicle(int32_t) {
  SayMissing();
  return nullptr;
}
float EffectsPlayers::GetSprayFactor(Vehicle*) { return 0.0f; }
Rider* EffectsPlayers::GetViewportRider(int32_t) {
  SayMissing();
  return nullptr;
}
float EffectsPlayers::GetReplayClock() { return 0.0f; }

// Stores the pointer without taking ownership; passing null brings the default's answers back.
void SetEffectsPlayers(EffectsPlayers* players) { gpInstalled = players; }
EffectsPlayers& GetEffectsPlayers() { return gpInstalled != nullptr ? *gpInstalled : gDefault; }
