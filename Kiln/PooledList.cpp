// PooledList and its node pool.
#include "Kiln/PooledList.h"

#include <cstddef>
#include <new>

#include "Kiln/DebugOutput.h"

int32_t NodePool::SetCapacity(int32_t n) {
  if (n != mCapacity) {
    // The old array goes before the new one is requested, so the two never exist together and a
    // failed request leaves capacity 0, not the former size.
    mpNodes.Reset();
    mCapacity = 0;
    if (n >= 1 && n <= kMaxCapacity) mpNodes.Reset(new (std::nothrow) PooledListNode[static_cast<size_t>(n)]);
    if (mpNodes != nullptr) {
      mCapacity = n;
    } else if (n > kMaxCapacity) {
      DebugPrintf("NodePool: a capacity of %d is above the limit of %d\n", static_cast<int>(n),
                  static_cast<int>(kMaxCapacity));
    } else if (n >= 1) {
      DebugPrintf("NodePool: no memory for %d nodes\n", static_cast<int>(n));
    }
  }
  // This runs even when the capacity is unchanged, so nodes taken earlier count as free again. The
  // caller must hold none of them.
  Reset();
  return mpNodes != nullptr ? 1 : 0;
}

PooledListNode* NodePool::Take() {
  if (mFreeCount == 0) return nullptr;
  PooledListNode* node = mpFreeHead;
  mpFreeHead = node->mpNext;
  if (mpFreeHead != nullptr)
    mpFreeHead->mpPrev = nullptr;
  else
    mpFreeTail = nullptr;
  --mFreeCount;
  node->mpNext = nullptr;
  node->mpPrev = nullptr;
  return node;
}

// The node must come from this pool and must not be free already; neither is checked here.
void NodePool::GiveBack(PooledListNode* node) {
  if (node == nullptr) return;
  node->mpPrev = nullptr;
  node->mpNext = mpFreeHead;
  node->mpPayload = nullptr;
  if (mpFreeHead != nullptr)
    mpFreeHead->mpPrev = node;
  else
    mpFreeTail = node;
  mpFreeHead = node;
  ++mFreeCount;
}

// With capacity 3 the nodes chain 0, 1, 2, the head is node 0, the tail is node 2 and the free
// count is 3. With capacity 0 both ends are null.
void NodePool::Reset() {
  for (int32_t i = 0; i < mCapacity; ++i) {
    mpNodes[i].mpPrev = i > 0 ? &mpNodes[i - 1] : nullptr;
    mpNodes[i].mpNext = i + 1 < mCapacity ? &mpNodes[i + 1] : nullptr;
    mpNodes[i].mpPayload = nullptr;
  }
  mpFreeHead = mCapacity > 0 ? &mpNodes[0] : nullptr;
  mpFreeTail = mCapacity > 0 ? &mpNodes[mCapacity - 1] : nullptr;
  mFreeCount = mCapacity;
}

bool PooledList::InitPool(int32_t capacity) {
  if (mpPool == nullptr) {
    mpPool = new (std::nothrow) NodePool();
    if (mpPool == nullptr) {
      DebugPrintf("PooledList: no memory for a node pool\n");
      return false;
    }
  }
  if (mCount != 0) {
    if (capacity == mpPool->GetCapacity()) return true;
    DebugPrintf("PooledList: capacity %d refused for a list of %d nodes (it would free them while linked)\n",
                static_cast<int>(capacity), static_cast<int>(mCount));
    return false;
  }
  mpHead = mpTail = nullptr;
  // A capacity below 1 gives false here. The pool object stays but has no nodes, so pushes keep
  // failing until a later call succeeds.
  return mpPool->SetCapacity(capacity) == 1;
}

int32_t PooledList::PushBack(void* payload) {
  // The node is taken before any link changes, which is why a refused push leaves the list as it
  // was.
  PooledListNode* node = mpPool ? mpPool->Take() : nullptr;
  if (node == nullptr) return 0;
  node->mpPayload = payload;
  node->mpPrev = mpTail;
  node->mpNext = nullptr;
  if (mpTail != nullptr)
    mpTail->mpNext = node;
  else
    mpHead = node;
  mpTail = node;
  ++mCount;
  return 1;
}

bool PooledList::PushFront(void* payload) {
  PooledListNode* node = mpPool ? mpPool->Take() : nullptr;
  if (node == nullptr) return false;
  node->mpPayload = payload;
  node->mpPrev = nullptr;
  node->mpNext = mpHead;
  if (mpHead != nullptr)
    mpHead->mpPrev = node;
  else
    mpTail = node;
  mpHead = node;
  ++mCount;
  return true;
}

void PooledList::Unlink(PooledListNode* node) {
  if (node == nullptr) return;
  if (node->mpPrev != nullptr)
    node->mpPrev->mpNext = node->mpNext;
  else
    mpHead = node->mpNext;
  if (node->mpNext != nullptr)
    node->mpNext->mpPrev = node->mpPrev;
  else
    mpTail = node->mpPrev;
  // mpWalkNext was loaded earlier and stays valid. With A, B, C linked and A being visited,
  // unlinking A clears the current node, and NextWalk still moves on to B.
  if (mpWalkCurrent == node) mpWalkCurrent = nullptr;
  // GiveBack overwrites both links of the node, so its neighbours must be joined to each other
  // before this call.
  mpPool->GiveBack(node);
  --mCount;
}

PooledListNode* PooledList::Find(const void* payload) const {
  // Addresses are compared, not what they point to. For a payload pushed twice, Remove takes out
  // only the one nearer the head.
  for (PooledListNode* node = mpHead; node != nullptr; node = node->mpNext)
    if (node->mpPayload == payload) return node;
  return nullptr;
}

bool PooledList::Remove(const void* payload) {
  PooledListNode* node = Find(payload);
  if (node == nullptr) return false;
  Unlink(node);
  return true;
}

// Unlink moves mpHead to the following node, so the loop ends when the last one is returned.
void PooledList::RemoveAll() {
  while (mpHead != nullptr) Unlink(mpHead);
  mpWalkCurrent = mpWalkNext = mpWalkPrevious = nullptr;
}

void PooledList::Clear() {
  // Nodes must go back while the pool still exists, because Unlink calls into it. A repeated Clear
  // finds no head and deletes null, which does nothing.
  RemoveAll();
  delete mpPool;
  mpPool = nullptr;
}
