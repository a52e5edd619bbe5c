// HudPlayerQueries: what the HUD elements read of a player that the player
// does not hold yet (the collected-items counter, the rider's ragdoll). The
// default answers none collected and no ragdoll in the air; the parts that
// own these install their answers.
//
// Rules: a null player is always answered with the default; main thread only.
#pragma once

#include <cstdint>

class Player;

class HudPlayerQueries {
 public:
  virtual ~HudPlayerQueries();
  // The player's collected-items counter.
  virtual int32_t GetCollectedItems(const Player* player);
  // The rider is a ragdoll that touches neither the world nor a body.
  virtual bool IsRagdollAirborne(const Player* player);
};

void SetHudPlayerQueries(HudPlayerQueries* queries);
HudPlayerQueries& GetHudPlayerQueries();
// The player the viewport follows, or null.
Player* GetHudViewportPlayer(int32_t viewport);
