// SmashBodyPool and the piece body's wake hook.
#include "physics/sim/SmashBodyPool.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "physics/body/SimEntity.h"
#include "physics/collision/CollisionVolume.h"
#include "physics/sim/cSimWorld.h"

namespace {

// Keeps finished bodies in a list for smashed pieces and wakes the neighbours of a piece that is
// activated. Acquire passes a body to the caller, and Release takes it back or deletes it.
// WakeNeighbours sends a grown box through the client's Physical list to WakeIfNear.
struct WakeContext {
  cBBox box;
  int32_t woken = 0;
};

void WakeIfNear(SimEntity& entity, void* context) {
  if (entity.GetLifeState() != SimEntity::kLifeLive) return;
  cPhysicsBody* body = entity.GetBody();
  if (body == nullptr || body->mpCollisionVolume == nullptr) return;
  WakeContext& wake = *static_cast<WakeContext*>(context);
  if (!body->mpCollisionVolume->mBounds.Intersects(wake.box)) return;
  // Counted before Activate, while the frozen state can still be read.
  if (body->IsFrozen()) ++wake.woken;
  body->Activate();
}

}  // namespace

void SmashPieceBody::OnActivate() { WakeNeighbours(); }

void SmashPieceBody::WakeNeighbours() {
  cSimWorldClient* client = GetSimWorldClient();
  if (client == nullptr || mpCollisionVolume == nullptr) return;
  WakeContext context{mpCollisionVolume->mBounds};
  // A box of 2 by 2 by 1 has a diagonal of 3, so each side moves out by 0.15.
  const float grow = 0.1f * 0.5f * (context.box.max - context.box.min).Length();
  // The negated test also catches NaN, which fails every comparison.
  if (!(grow >= 0.0f)) return;  // an empty or broken box wakes nothing
  const cVector3 g{grow, grow, grow};
  context.box.min -= g;
  context.box.max += g;
  client->VisitPhysical(&WakeIfNear, &context);
  DebugTrace("Smash piece: knocked awake at rest, %d resting neighbours woken\n", static_cast<int>(context.woken));
}

SmashBodyPool& GetSmashBodyPool() {
  static SmashBodyPool pool;
  return pool;
}

void SmashBodyPool::DeleteBodies() {
  // Deletes only bodies in the list; acquired ones belong to their holders.
  for (PooledListNode* node = mBodies.Head(); node != nullptr; node = node->mpNext)
    delete PayloadOf<cPhysicsBody>(node);
  mBodies.RemoveAll();
}

bool SmashBodyPool::Create(int32_t count) {
  DeleteBodies();
  if (count <= 0) {
    mBodies.Clear();
    return true;
  }
  if (!mBodies.InitPool(count)) {
    DebugPrintf("SmashBodyPool: no memory for %ld bodies\n", static_cast<long>(count));
    mBodies.Clear();
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    cPhysicsBody* body = new (std::nothrow) SmashPieceBody;
    if (body == nullptr) {
      DebugPrintf("SmashBodyPool: made only %ld of %ld bodies\n", static_cast<long>(i), static_cast<long>(count));
      return false;
    }
    mBodies.PushBack(body);
  }
  return true;
}

cPhysicsBody* SmashBodyPool::Acquire() {
  PooledListNode* node = mBodies.Head();
  if (node == nullptr) return nullptr;
  cPhysicsBody* body = PayloadOf<cPhysicsBody>(node);
  mBodies.Unlink(node);
  return body;
}

void SmashBodyPool::Release(cPhysicsBody* body) {
  if (body == nullptr) return;
  // PushBack returns 0 when it cannot take the body, which is then deleted, so the caller must
  // drop its pointer either way.
  if (mBodies.PushBack(body) == 0) delete body;
}

void SmashBodyPool::Destroy() {
  DeleteBodies();
  mBodies.Clear();
}
