// What traffic needs of the running game: the players' vehicles, the
// viewports, player 0's combo items and statistics, and the region grid.
// The default reaches the game session; tests install a fake.
//
// Rules:
// - Player slots are the session's six; an empty slot or a player without
//   a vehicle body is no player for traffic.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"

class cImposter;
class cPhysicsBody;
class CollisionVolume;

struct TrafficPlayer {
  cPhysicsBody* mpBody = nullptr;
  CollisionVolume* mpVolume = nullptr;
  bool mbCrashed = false;
};

class TrafficWorld {
 public:
  static constexpr int32_t kPlayerSlots = 6;
  // The combo items traffic gives player 0.
  static constexpr int32_t kNearMissKind = 4;
  static constexpr int32_t kCarJumpKind = 5;
  static constexpr int32_t kNearMissText = 180;  // BONUS_NEARMISS
  static constexpr int32_t kCarJumpText = 170;   // BONUS_CARJUMP
  static constexpr int32_t kHitRecord = 17;

  virtual ~TrafficWorld();
  // False for an empty slot.
  virtual bool GetPlayer(int32_t slot, TrafficPlayer& player);
  virtual int32_t GetViewportCount();
  // Player 0's combo item of the kind with the text and its default points.
  virtual void AddComboScore(int32_t kind, int32_t textId);
  // Counts one more traffic hit in player record 17 when the game keeps
  // statistics, and announces it.
  virtual void CountTrafficHit();
  // Is b's region cell among the cells round a?
  virtual bool SharesRegion(const cVector3& a, const cVector3& b);
  // Is a replay playing back?
  virtual bool IsReplayPlaying();
};

void SetTrafficWorld(TrafficWorld* world);  // null puts the default back
TrafficWorld& GetTrafficWorld();

// The program-wide traffic-hit word: set by any car that player 0 touched
// hard since the last object-list pass, read by the player's update.
extern uint32_t gTrafficHitFlag;
