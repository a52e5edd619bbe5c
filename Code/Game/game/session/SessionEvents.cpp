// The session's event lists (see SessionEvents.h).
#include "game/setup/Setup.h"

#include <new>

#include "Kiln/DebugOutput.h"

// Keeps one linked list of listeners per event id and calls them when that event is notified. The
// lists own their nodes but not the listeners, which must be unsubscribed before they are deleted.
// A new node goes in at the head, so the newest listener is called first, and one subscribed twice
// is called twice.
SessionListener::~SessionListener() = default;

SessionEvents::~SessionEvents() { Clear(); }

bool SessionEvents::Subscribe(int32_t eventId, SessionListener* listener) {
  if (eventId < 0 || eventId >= kEventCount || listener == nullptr) {
    DebugPrintf("Session events: subscription to event %d refused (%s)\n", static_cast<int>(eventId),
                listener == nullptr ? "no listener" : "no such event");
    return false;
  }
  Node* node = new (std::nothrow) Node{listener, mpHeads[eventId]};
  if (node == nullptr) {
    DebugPrintf("Session events: no memory to subscribe to event %d\n", static_cast<int>(eventId));
    return false;
  }
  mpHeads[eventId] = node;
  return true;
}

void SessionEvents::Unsubscribe(int32_t eventId, SessionListener* listener) {
  if (eventId < 0 || eventId >= kEventCount) return;
  // Walks the links instead of the nodes, so the head and a middle node are taken out the same
  // way. One call removes one node, the newest match.
  for (Node** link = &mpHeads[eventId]; *link != nullptr; link = &(*link)->mpNext) {
    if ((*link)->mpListener != listener) continue;
    Node* node = *link;
    *link = node->mpNext;
    delete node;
    return;
  }
}

void SessionEvents::Notify(int32_t eventId, intptr_t value) {
  if (eventId < 0 || eventId >= kEventCount) {
    DebugPrintf("Session events: notification of event %d refused (no such event)\n", static_cast<int>(eventId));
    return;
  }
  // A listener added to this event during the walk goes in at the head, already passed, and is
  // first called at the next notification.
  Node* node = mpHeads[eventId];
  while (node != nullptr) {
    // Taken before the call: the listener may unsubscribe (free) its node.
    Node* next = node->mpNext;
    node->mpListener->OnSessionEvent(eventId, value);
    node = next;
  }
}

void SessionEvents::Clear() {
  for (Node*& head : mpHeads) {
    while (head != nullptr) {
      Node* next = head->mpNext;
      delete head;
      head = next;
    }
  }
}

int32_t SessionEvents::CountListeners(int32_t eventId) const {
  if (eventId < 0 || eventId >= kEventCount) return 0;
  int32_t count = 0;
  for (const Node* node = mpHeads[eventId]; node != nullptr; node = node->mpNext) ++count;
  return count;
}
