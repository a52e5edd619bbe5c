// The session's AI traffic operations (see SessionTraffic.h).
#include "Kiln/DebugOutput.h"
#include "game/session/SessionTraffic.h"
#include "game/traffic/Traffic.h"

namespace {

// Fetches the manager anew for each operation. Null means no level is there to act on; the debug
// line names the refused operation, and the callers must test the result before using it.
TrafficManager* LevelTraffic(const char* call) {
  TrafficManager* traffic = GetTrafficManager();
  if (traffic == nullptr) DebugPrintf("%s: no level is loading or running; nothing done\n", call);
  return traffic;
}

}  // namespace

void SessionTraffic::AddAITraffic(const char* vehicleName, int32_t n) {
  TrafficManager* traffic = LevelTraffic("AddAITraffic");
  if (traffic == nullptr) return;
  const int32_t made = traffic->AddCars(vehicleName, n);
  traffic->PlaceAll();
  // The count made may differ from the n asked for, so both are traced. A null name is replaced
  // because %s needs a valid string.
  DebugTrace("AddAITraffic: %d of %d cars of '%s' made; %d traffic cars in the level\n", static_cast<int>(made),
             static_cast<int>(n), vehicleName != nullptr ? vehicleName : "", static_cast<int>(traffic->GetCount()));
}

void SessionTraffic::ColorAITraffic(int32_t index, float r, float g, float b, float a) {
  if (TrafficManager* traffic = LevelTraffic("ColorAITraffic")) traffic->SetColour(index, r, g, b, a);
}

void SessionTraffic::RemoveAllAITraffic() {
  if (TrafficManager* traffic = LevelTraffic("RemoveAllAITraffic")) traffic->RemoveAll();
}
