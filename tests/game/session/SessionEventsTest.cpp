// The session's numbered events: newest listener first, one call per
// subscription, values as wide as a pointer, a listener that leaves while
// it is being called, and no listener outliving its level.
#include "game/setup/Setup.h"

#include <gtest/gtest.h>

#include "tests/game/session/SessionFakes.h"
#include "world/SessionNotify.h"

namespace {

using session_fakes::EventRecorder;

TEST(SessionEventsTest, ListenersRunNewestFirstOncePerSubscription) {
  SessionEvents events;
  std::vector<std::string> log;
  EventRecorder first("first", &log);
  EventRecorder second("second", &log);
  events.Notify(kMissionBegun, 0);  // no listener: nothing happens
  ASSERT_TRUE(events.Subscribe(kRadarChanged, &first));
  ASSERT_TRUE(events.Subscribe(kRadarChanged, &second));
  ASSERT_TRUE(events.Subscribe(kRadarChanged, &first));
  events.Unsubscribe(kRadarChanged, &first);  // the newest of first's two nodes
  events.Unsubscribe(kRadarChanged, &second);
  events.Unsubscribe(kRadarChanged, &second);  // not there: nothing
  ASSERT_TRUE(events.Subscribe(kRadarChanged, &second));
  events.Notify(kRadarChanged, 7);
  EXPECT_EQ(log, (std::vector<std::string>{"second 9 7", "first 9 7"}));
  EXPECT_FALSE(events.Subscribe(SessionEvents::kEventCount, &first));
  EXPECT_FALSE(events.Subscribe(-1, &first));
}

// A listener may take itself off while it is being called; the walk goes
// on with the listener after it.
class LeavingListener : public SessionListener {
 public:
  LeavingListener(SessionEvents* events, std::vector<std::string>* log) : mpEvents(events), mpLog(log) {}
  void OnSessionEvent(int32_t eventId, intptr_t) override {
    mpLog->push_back("leaving");
    mpEvents->Unsubscribe(eventId, this);
  }
  SessionEvents* mpEvents;
  std::vector<std::string>* mpLog;
};

TEST(SessionEventsTest, AListenerMayUnsubscribeItselfWhileCalled) {
  SessionEvents events;
  std::vector<std::string> log;
  EventRecorder older("older", &log);
  LeavingListener leaving(&events, &log);
  events.Subscribe(kVehicleChanged, &older);
  events.Subscribe(kVehicleChanged, &leaving);
  events.Notify(kVehicleChanged, 3);
  events.Notify(kVehicleChanged, 4);
  EXPECT_EQ(log, (std::vector<std::string>{"leaving", "older 21 3", "older 21 4"}));
  EXPECT_EQ(events.CountListeners(kVehicleChanged), 1);
}

class SessionEventLevelTest : public session_fakes::SessionTest {};

// Event 23 carries an entity's address from the world objects: it arrives
// whole, however wide a pointer is.
TEST_F(SessionEventLevelTest, TheWorldsEventsArriveWithTheirAddresses) {
  std::vector<std::string> log;
  EventRecorder listener("entity", &log);
  ASSERT_TRUE(Session().Subscribe(kPhysicalEntityDestroyed, &listener));
  int entity = 0;
  NotifySession(kSessionEventPhysicalEntityDestroyed, reinterpret_cast<intptr_t>(&entity));
  EXPECT_EQ(listener.mLastValue, reinterpret_cast<intptr_t>(&entity));
}

TEST_F(SessionEventLevelTest, NoListenerOutlivesItsLevel) {
  std::vector<std::string> log;
  EventRecorder old("old", &log);
  ASSERT_TRUE(Session().Subscribe(kMissionStarted, &old));
  Session().UnloadLevel();
  Session().StartLoadingScreen();
  for (int32_t id = 0; id < SessionEvents::kEventCount; ++id) EXPECT_EQ(Session().GetEvents().CountListeners(id), 0);
  Session().Notify(kMissionStarted, 0);
  NotifySession(kSessionEventTrashObjectBroke, 0);
  EXPECT_TRUE(log.empty());
}

}  // namespace
