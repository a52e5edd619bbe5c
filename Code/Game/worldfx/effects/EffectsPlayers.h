// EffectsPlayers: what the lens and blood droplets ask of the game session
// above them: the players' vehicles, the rider a viewport shows, the spray a
// vehicle throws and the replay's clock.
//
// Rules:
// - The session installs one object (SetEffectsPlayers); until then the
//   default answers: no players, no riders, no spray, clock 0 (said once).
// - An installed object must outlive its installation. Main thread only.
#pragma once

#include <cstdint>

class Rider;
class Vehicle;

class EffectsPlayers {
 public:
  static constexpr int32_t kPlayerSlots = 6;

  virtual ~EffectsPlayers();
  // The vehicle of player slot 0 to 5, or null.
  virtual Vehicle* GetPlayerVehicle(int32_t slot);
  // The spray factor (0 to 1) of the vehicle's effects.
  virtual float GetSprayFactor(Vehicle* vehicle);
  // The rider of the player viewport v shows, or null.
  virtual Rider* GetViewportRider(int32_t viewport);
  // The replay recorder's clock, seconds.
  virtual float GetReplayClock();
};

void SetEffectsPlayers(EffectsPlayers* players);
EffectsPlayers& GetEffectsPlayers();
