// SessionTraffic: the session's AI traffic operations behind the script
// functions: cars of a vehicle placed on the level's roads, a colour slot,
// every car removed. The traffic manager owns the cars; this part only
// answers for the level that is loaded. The session owns one
// (GameSession::Traffic()).
//
// Rules:
// - Each operation says so and does nothing outside a level.
// - Main thread only.
#pragma once

#include <cstdint>

class SessionTraffic {
 public:
  // n cars of the vehicle.
  void AddAITraffic(const char* vehicleName, int32_t n);
  // A colour slot 0-4 (R, G, B, A).
  void ColorAITraffic(int32_t index, float r, float g, float b, float a);
  void RemoveAllAITraffic();
};
