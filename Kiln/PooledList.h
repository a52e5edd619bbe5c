// PooledList: a doubly linked list of pointer-sized payloads whose nodes come
// from a node pool made once, so that adding and removing during a frame
// allocates nothing and a full pool refuses the entry instead of growing.
//
// Rules:
// - The pool hands out free nodes from its front and takes given-back nodes
//   at its front: freed nodes are reused last in, first out.
// - PushBack and PushFront fail (0 / false, the list unchanged) when the
//   pool has no free node, or when the list has no pool yet.
// - InitPool sizes the pool. A different capacity on a list that still holds
//   nodes is refused with a message: remaking the array would free the
//   linked nodes under the list. The same capacity on a non-empty list keeps
//   everything as it is.
// - Clear gives every node back and deletes the pool (the destructor does
//   the same); RemoveAll gives every node back and keeps the pool.
// - Walks either follow the nodes' links directly or use the list's cursor:
//   BeginWalk and NextWalk load the next node before the caller visits the
//   current one, so the visited node may be unlinked during the visit (but
//   not the one after it). The cursor is the list's own, so walks of one
//   list do not nest.
// - Not thread-safe; the owner's thread only.
#pragma once

#include <cstdint>

#include "Kiln/cOwnedArray.h"

struct PooledListNode {
  PooledListNode* mpNext = nullptr;
  PooledListNode* mpPrev = nullptr;
  void* mpPayload = nullptr;
};

// The fixed array of nodes and its list of free ones.
class NodePool {
 public:
  // Capacities above this are refused (the array would not be a game's).
  static constexpr int32_t kMaxCapacity = 1 << 20;

  NodePool() = default;
  ~NodePool() { mpNodes.Reset(); }
  NodePool(const NodePool&) = delete;
  NodePool& operator=(const NodePool&) = delete;

  // When n differs from the capacity the array is made anew with n nodes
  // (none for n below 1); then every node is free. 1, or 0 when no array was
  // obtained (n below 1, above kMaxCapacity, or no memory: capacity 0).
  int32_t SetCapacity(int32_t n);
  // A free node, or null when there is none.
  PooledListNode* Take();
  // Null is ignored.
  void GiveBack(PooledListNode* node);
  // Every node of the array free again, in array order.
  void Reset();

  int32_t GetCapacity() const { return mCapacity; }
  int32_t GetFreeCount() const { return mFreeCount; }

 private:
  cOwnedArray<PooledListNode> mpNodes;
  int32_t mCapacity = 0;
  int32_t mFreeCount = 0;
  PooledListNode* mpFreeHead = nullptr;
  PooledListNode* mpFreeTail = nullptr;
};

class PooledList {
 public:
  PooledList() = default;
  ~PooledList() { Clear(); }
  PooledList(const PooledList&) = delete;
  PooledList& operator=(const PooledList&) = delete;

  // Makes the pool on first use and sets its capacity (see the rules). True
  // when the list has a pool of that capacity.
  bool InitPool(int32_t capacity);

  // 1 when linked after the tail, 0 when no node was free.
  int32_t PushBack(void* payload);
  // True when linked before the head.
  bool PushFront(void* payload);
  // Unlinks a node of this list and gives it back to the pool.
  void Unlink(PooledListNode* node);
  // The first node from the head carrying the payload, or null.
  PooledListNode* Find(const void* payload) const;
  // Unlinks the first node from the head carrying the payload; false when
  // none does.
  bool Remove(const void* payload);
  // Every node back to the pool, which is kept.
  void RemoveAll();
  // Every node back to the pool, then the pool is deleted.
  void Clear();

  // The cursor walk: the head's node (null for an empty list), then the
  // node that followed the one visited last.
  PooledListNode* BeginWalk() {
    mpWalkPrevious = nullptr;
    mpWalkCurrent = mpHead;
    mpWalkNext = mpHead != nullptr ? mpHead->mpNext : nullptr;
    return mpWalkCurrent;
  }
  PooledListNode* NextWalk() {
    mpWalkPrevious = mpWalkCurrent;
    mpWalkCurrent = mpWalkNext;
    mpWalkNext = mpWalkCurrent != nullptr ? mpWalkCurrent->mpNext : nullptr;
    return mpWalkCurrent;
  }

  PooledListNode* Head() const { return mpHead; }
  PooledListNode* Tail() const { return mpTail; }
  int32_t Count() const { return mCount; }
  bool Empty() const { return mCount == 0; }
  // 0 without a pool.
  int32_t GetCapacity() const { return mpPool ? mpPool->GetCapacity() : 0; }
  const NodePool* GetPool() const { return mpPool; }

 private:
  PooledListNode* mpHead = nullptr;
  PooledListNode* mpTail = nullptr;
  int32_t mCount = 0;
  NodePool* mpPool = nullptr;
  // The walk cursor: the node being visited, the one loaded to follow it,
  // and the one visited before.
  PooledListNode* mpWalkCurrent = nullptr;
  PooledListNode* mpWalkNext = nullptr;
  PooledListNode* mpWalkPrevious = nullptr;
};

// The payload of a node as the type the owner stores.
template <typename T>
inline T* PayloadOf(const PooledListNode* node) {
  return static_cast<T*>(node->mpPayload);
}
