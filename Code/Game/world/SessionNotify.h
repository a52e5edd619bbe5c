// The world objects' line to the game session's numbered events.
//
// The game session lives above the world code; it installs its notify
// function here when it is made and removes it (null) when it goes. Until
// then notifications go nowhere. Values that are objects are passed as
// their address.
//
// Main thread only.
#pragma once

#include <cstdint>

// Session events sent by the world objects.
enum WorldSessionEvent : int32_t {
  kSessionEventSmasherSmashed = 13,
  kSessionEventSmasherHitByLightBody = 14,
  kSessionEventSpawnerCompleted = 15,
  kSessionEventPedestrianThrown = 16,
  kSessionEventTrashObjectBroke = 20,
  kSessionEventPhysicalEntityDestroyed = 23,
};

using SessionNotifyHook = void (*)(int32_t event, intptr_t value);

// Returns the previous hook.
SessionNotifyHook SetSessionNotifyHook(SessionNotifyHook hook);
void NotifySession(int32_t event, intptr_t value);
