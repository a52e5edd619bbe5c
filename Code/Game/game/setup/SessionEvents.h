// The game session's 25 numbered events: one listener list per id. Whoever
// notices that an event happened notifies its id with one value, and every
// listener of the id runs at once, newest subscription first.
//
// Rules:
// - A value is pointer-sized: event 23 carries an entity's address.
// - Subscribe allocates one node per subscription (a listener subscribed
//   twice runs twice); Unsubscribe frees the first node of the listener and
//   does nothing when there is none.
// - Notify reads a node's successor before it calls the node's listener,
//   so a listener may unsubscribe itself while it runs. It must not
//   unsubscribe another listener of the same id meanwhile.
// - Ids outside 0..24 are refused with a message.
// - Subscriptions live for one level: the level start and the unload empty
//   every list (both free the nodes).
// - Main thread only.
#pragma once

#include <cstdint>

enum SessionEvent : int32_t {
  kMissionBegun = 0,
  kMissionStartShown = 1,
  kMissionSucceeded = 2,
  kMissionFailed = 3,
  kMissionFinished = 4,
  kRecordBroken = 5,
  kItemUnlocked = 6,
  kObjectiveDone = 7,
  kObjectivesAllDone = 8,
  kRadarChanged = 9,
  kMissionTimerChanged = 10,
  kViewportFlagChanged = 11,
  kViewportValuesChanged = 12,
  kSmasherEventA = 13,
  kSmasherEventB = 14,
  kMapEntityEvent = 15,
  kPedestrianKnockedDown = 16,
  kMissionStarted = 17,
  kEliminationStarted = 18,
  kEliminationChanged = 19,
  kTrashBroken = 20,
  kVehicleChanged = 21,
  kLapCompleted = 22,
  kPhysicalEntityDestroyed = 23,
  kPlayerRespotted = 24,
};

// A session event's listener.
class SessionListener {
 public:
  virtual ~SessionListener();
  virtual void OnSessionEvent(int32_t eventId, intptr_t value) = 0;
};

// The 25 lists.
class SessionEvents {
 public:
  static constexpr int32_t kEventCount = 25;

  SessionEvents() = default;
  ~SessionEvents();
  SessionEvents(const SessionEvents&) = delete;
  SessionEvents& operator=(const SessionEvents&) = delete;

  // False (with a message) for a bad id, a null listener or no memory.
  bool Subscribe(int32_t eventId, SessionListener* listener);
  void Unsubscribe(int32_t eventId, SessionListener* listener);
  void Notify(int32_t eventId, intptr_t value);
  // Frees every node of every list.
  void Clear();
  // Subscriptions of the id (tests and the debug overlay).
  int32_t CountListeners(int32_t eventId) const;

 private:
  struct Node {
    SessionListener* mpListener;
    Node* mpNext;
  };
  Node* mpHeads[kEventCount] = {};
};
