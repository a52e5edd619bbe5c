// cIntrusiveList: a counted doubly linked list of nodes that carry their own
// links (derive from cIntrusiveNode). The list never allocates or frees nodes.
//
// Rules:
// - The first node's prev is null; the last node's next is the list's end
//   marker (End()), whose prev is the tail. An empty list has head == End()
//   and a null tail. Walk with `for (n = list.Head(); n != list.End(); n = n->mpNext)`.
// - A node is in at most one list at a time; a removed node has null links,
//   and removing a node that is in no list changes nothing.
// - The list holds the address of its own end marker, so it is not copied.
#pragma once

#include <cstdint>

struct cIntrusiveNode {
  cIntrusiveNode* mpNext = nullptr;
  cIntrusiveNode* mpPrev = nullptr;
};

class cIntrusiveList {
 public:
  cIntrusiveList() = default;
  cIntrusiveList(const cIntrusiveList&) = delete;
  cIntrusiveList& operator=(const cIntrusiveList&) = delete;

  void PushFront(cIntrusiveNode* node);
  void PushBack(cIntrusiveNode* node);
  // Before position; a null position (or End()) appends.
  void InsertBefore(cIntrusiveNode* position, cIntrusiveNode* node);
  // Returns the node, or null when it was in no list.
  cIntrusiveNode* Remove(cIntrusiveNode* node);
  // Exchanges the places of two nodes of this list; returns b.
  cIntrusiveNode* Swap(cIntrusiveNode* a, cIntrusiveNode* b);
  void Clear();

  cIntrusiveNode* Head() const { return mpHead; }
  cIntrusiveNode* Tail() const { return mEnd.mpPrev; }
  const cIntrusiveNode* End() const { return &mEnd; }
  bool Empty() const { return mCount == 0; }
  uint32_t Count() const { return mCount; }

 private:
  // Makes b follow a; a null a makes b the head, and b == &mEnd sets the tail.
  void Link(cIntrusiveNode* a, cIntrusiveNode* b);

  cIntrusiveNode* mpHead = &mEnd;
  cIntrusiveNode mEnd;  // mEnd.mpPrev is the tail; mEnd.mpNext stays null
  uint32_t mCount = 0;
};
