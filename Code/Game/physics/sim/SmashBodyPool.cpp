// SmashBodyPool and the piece body's wake hook.
#include "physics/sim/SmashBodyPool.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "physics/body/SimEntity.h"
#include "physics/collision/CollisionVolume.h"
#include "physics/sim/cSimWorld.h"

namespace {

struct WakeContext {
  cBBox box;
};

void WakeIfNear(SimEntity& entity, void* context) {
  if (entity.GetLifeState() != SimEntity::kLifeLive) return;
  cPhysicsBody* body = entity.GetBody();
  if (body == nullptr || body->mpCollisionVolume == nullptr) return;
  const cBBox& box = static_cast<WakeContext*>(context)->box;
  if (body->mpCollisionVolume->mBounds.Intersects(box)) body->Activate();
}

}  // namespace

void SmashPieceBody::OnActivate() { WakeNeighbours(); }

void SmashPieceBody::WakeNeighbours() {
  cSimWorldClient* client = GetSimWorldClient();
  if (client == nullptr || mpCollisionVolume == nullptr) return;
  WakeContext context{mpCollisionVolume->mBounds};
  const float grow = 0.1f * 0.5f * (context.box.max - context.box.min).Length();
  if (!(grow >= 0.0f)) return;  // an empty or broken box wakes nothing
  const cVector3 g{grow, grow, grow};
  context.box.min -= g;
  context.box.max += g;
  client->VisitPhysical(&WakeIfNear, &context);
}

SmashBodyPool& GetSmashBodyPool() {
  static SmashBodyPool pool;
  return pool;
}

SmashBodyPool::Node* SmashBodyPool::TakeNode() {
  Node* node = mpFreeNodes;
  if (node != nullptr) mpFreeNodes = node->mpNext;
  return node;
}

void SmashBodyPool::Append(cPhysicsBody* body) {
  Node* node = TakeNode();
  if (node == nullptr) {
    delete body;
    return;
  }
  node->mpBody = body;
  node->mpNext = nullptr;
  node->mpPrev = mpTail;
  if (mpTail != nullptr)
    mpTail->mpNext = node;
  else
    mpHead = node;
  mpTail = node;
  ++mCount;
}

void SmashBodyPool::DeleteBodies() {
  for (Node* node = mpHead; node != nullptr; node = node->mpNext) delete node->mpBody;
  mpHead = nullptr;
  mpTail = nullptr;
  mCount = 0;
  mpFreeNodes = nullptr;
  for (int32_t i = mCapacity - 1; i >= 0; --i) {
    mpNodes[i].mpNext = mpFreeNodes;
    mpNodes[i].mpPrev = nullptr;
    mpNodes[i].mpBody = nullptr;
    mpFreeNodes = &mpNodes[i];
  }
}

bool SmashBodyPool::Create(int32_t count) {
  DeleteBodies();
  if (count < 0) count = 0;
  if (count != mCapacity) {
    delete[] mpNodes;
    mpNodes = nullptr;
    mCapacity = 0;
    if (count > 0) {
      mpNodes = new (std::nothrow) Node[static_cast<size_t>(count)];
      if (mpNodes == nullptr) {
        DebugPrintf("SmashBodyPool: no memory for %ld bodies\n", static_cast<long>(count));
        return false;
      }
      mCapacity = count;
    }
    DeleteBodies();
  }
  for (int32_t i = 0; i < count; ++i) {
    cPhysicsBody* body = new (std::nothrow) SmashPieceBody;
    if (body == nullptr) {
      DebugPrintf("SmashBodyPool: made only %ld of %ld bodies\n", static_cast<long>(i), static_cast<long>(count));
      return false;
    }
    Append(body);
  }
  return true;
}

cPhysicsBody* SmashBodyPool::Acquire() {
  Node* node = mpHead;
  if (node == nullptr) return nullptr;
  mpHead = node->mpNext;
  if (mpHead != nullptr)
    mpHead->mpPrev = nullptr;
  else
    mpTail = nullptr;
  cPhysicsBody* body = node->mpBody;
  node->mpBody = nullptr;
  node->mpPrev = nullptr;
  node->mpNext = mpFreeNodes;
  mpFreeNodes = node;
  --mCount;
  return body;
}

void SmashBodyPool::Release(cPhysicsBody* body) {
  if (body == nullptr) return;
  if (mCount < mCapacity)
    Append(body);
  else
    delete body;
}

void SmashBodyPool::Destroy() {
  DeleteBodies();
  delete[] mpNodes;
  mpNodes = nullptr;
  mCapacity = 0;
  mpFreeNodes = nullptr;
}
