// The pool of ready-made bodies for the pieces of smashed objects, made once
// at start-up so that nothing is allocated when an object breaks.
//
// Rules:
// - First in, first out: Acquire takes the oldest free body, Release puts a
//   body at the back. Nodes come from a fixed node pool of the pool's size.
// - An empty pool hands out nothing; a body released into a full pool is
//   deleted. Create again deletes every body held and makes the new number.
// - A piece body, when woken, wakes every live physical entity whose volume
//   is near its own, so that waking one piece wakes the pile around it.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/PooledList.h"
#include "physics/body/cPhysicsBody.h"

class SmashPieceBody : public cPhysicsBody {
 public:
  void OnActivate() override;
  // Grows the volume's box by a tenth of its half diagonal on every side and
  // wakes the bodies of the live Physical-list entities whose volumes meet it.
  void WakeNeighbours();
};

class SmashBodyPool {
 public:
  // Mirrors the game's setting (mSmashingBodyPoolSize).
  static constexpr int32_t kDefaultSize = 40;

  SmashBodyPool() = default;
  ~SmashBodyPool() { Destroy(); }
  SmashBodyPool(const SmashBodyPool&) = delete;
  SmashBodyPool& operator=(const SmashBodyPool&) = delete;

  // False (with a message, and an empty pool) when the memory is not there.
  bool Create(int32_t count);
  cPhysicsBody* Acquire();
  void Release(cPhysicsBody* body);
  void Destroy();

  int32_t GetCount() const { return mBodies.Count(); }
  int32_t GetCapacity() const { return mBodies.GetCapacity(); }

 private:
  void DeleteBodies();

  PooledList mBodies;  // the free bodies, oldest first
};

// The one pool (created by the object lists' set-up).
SmashBodyPool& GetSmashBodyPool();
