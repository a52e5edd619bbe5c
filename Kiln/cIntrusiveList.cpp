// cIntrusiveList (see cIntrusiveList.h).
#include "Kiln/cIntrusiveList.h"

// Splices nodes into a doubly linked chain by joining neighbours two at a time. Insertion, removal
// and exchange all go through this join, which moves the head when there is no left node and the
// tail when the right one is the end marker, so callers need no special case for the ends.
void cIntrusiveList::Link(cIntrusiveNode* a, cIntrusiveNode* b) {
  if (a != nullptr) {
    a->mpNext = b;
  } else {
    mpHead = b;
  }
  b->mpPrev = a;
}

void cIntrusiveList::PushFront(cIntrusiveNode* node) {
  // The old head is joined first, because the second call overwrites mpHead. In an empty list that
  // head is the end marker, so node also becomes the tail.
  Link(node, mpHead);
  Link(nullptr, node);
  ++mCount;
}

void cIntrusiveList::PushBack(cIntrusiveNode* node) {
  Link(mEnd.mpPrev, node);
  Link(node, &mEnd);
  ++mCount;
}

void cIntrusiveList::InsertBefore(cIntrusiveNode* position, cIntrusiveNode* node) {
  if (position == nullptr || position == &mEnd) {
    PushBack(node);
    return;
  }
  Link(position->mpPrev, node);
  Link(node, position);
  ++mCount;
}

cIntrusiveNode* cIntrusiveList::Remove(cIntrusiveNode* node) {
  // Even the last node of a list has a next (the end marker), so a null next means the node is
  // unlinked.
  if (node == nullptr || node->mpNext == nullptr || mCount == 0) return nullptr;
  Link(node->mpPrev, node->mpNext);
  node->mpNext = nullptr;
  node->mpPrev = nullptr;
  --mCount;
  return node;
}

cIntrusiveNode* cIntrusiveList::Swap(cIntrusiveNode* a, cIntrusiveNode* b) {
  if (a == b) return b;
  cIntrusiveNode* first = a;
  cIntrusiveNode* second = b;
  if (b->mpNext == a) {
    first = b;
    second = a;
  }
  // Neighbours need their own order of joins, since the general branch would link a node to
  // itself.
  if (first->mpNext == second) {
    // Neighbours: before, first, second, after becomes before, second, first, after.
    cIntrusiveNode* before = first->mpPrev;
    cIntrusiveNode* after = second->mpNext;
    Link(before, second);
    Link(second, first);
    Link(first, after);
  } else {
    cIntrusiveNode* beforeA = a->mpPrev;
    cIntrusiveNode* afterA = a->mpNext;
    cIntrusiveNode* beforeB = b->mpPrev;
    cIntrusiveNode* afterB = b->mpNext;
    Link(beforeA, b);
    Link(b, afterA);
    Link(beforeB, a);
    Link(a, afterB);
  }
  return b;
}

void cIntrusiveList::Clear() {
  while (mCount > 0 && mpHead != &mEnd) Remove(mpHead);
}
