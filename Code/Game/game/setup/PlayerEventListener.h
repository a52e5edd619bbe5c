// A player event's listener (the player's listener table holds these): the
// player events' interface, which the objectives, modes, profiles and the
// HUD implement without knowing the players or the session.
#pragma once

#include <cstdint>

class PlayerEventListener {
 public:
  virtual ~PlayerEventListener();
  virtual void Invoke(uint32_t eventId, uint32_t playerNumber, uint32_t value) = 0;
};
