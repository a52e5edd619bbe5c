// Start messages, counters, relays, random relays, player-event relays,
// feature flags and the region clear.
#include <gtest/gtest.h>

#include <vector>

#include "tests/world/mapentity/MapEntityFakes.h"
#include "world/mapentity/LogicEntities.h"

using mapentity_fakes::MapEntityFixture;

namespace {

// Tests the map entities that pass messages on under some condition. Each test writes records,
// loads them, sends messages or fires player events, and then reads the effect from counters
// placed as targets or from the calls logged by the fake services. Messages sent by name take
// effect within the call, so most results are read without running an update. The exceptions are
// start messages, which wait in a queue, and the relay mode that is limited to once per step.
class LogicTest : public MapEntityFixture {
 protected:
  // With the default of 1000 a counter never fires in these tests and simply tallies the messages
  // it gets. A smaller number makes it the entity under test.
  static void Counter(MapEntityWriter& writer, const char* name, int32_t needed = 1000, uint32_t once = 0,
                      const char* target = "") {
    writer.Begin(40, name);
    writer.I32(needed);
    writer.U32(once);
    writer.Pair(target, kMapEntityTrigger);
  }
  int32_t Counted(const char* name) { return Find<cCounterEntity>(name)->GetCount(); }
};

TEST_F(LogicTest, ACounterFiresOnEveryThirdTrigger) {
  MapEntityWriter writer;
  Counter(writer, "three", 3, 0, "fired");
  Counter(writer, "fired");
  ASSERT_TRUE(Load(writer));
  cMapEntity::InitialiseAll();
  std::vector<int> firedAt;
  for (int i = 1; i <= 9; ++i) {
    // Comparing the tally around each send pins the firing to one trigger, which a total of three
    // at the end would not do.
    const int before = Counted("fired");
    cMapEntity::SendMessageByName("three", kMapEntityTrigger);
    if (Counted("fired") != before) firedAt.push_back(i);
  }
  EXPECT_EQ(firedAt, (std::vector<int>{3, 6, 9}));
  // Once: latched after the first time.
  MapEntityWriter once;
  Counter(once, "once", 1, 1, "fired");
  // This load adds to the first map and does not replace it, so "fired" is still there as the
  // target.
  ASSERT_TRUE(Load(once));
  cMapEntity::InitialiseAll();
  // The first part left the tally at 3; the reset brings it to 0, so the 1 expected below comes
  // from the new counter alone.
  cMapEntity::SendMessageByName("fired", kMapEntityReset);
  for (int i = 0; i < 3; ++i) cMapEntity::SendMessageByName("once", kMapEntityTrigger);
  EXPECT_EQ(Counted("fired"), 1);
  EXPECT_TRUE(Find<cCounterEntity>("once")->IsLatched());
}

TEST_F(LogicTest, StartMessagesWaitForTheFlushAndTenAreKept) {
  MapEntityWriter writer;
  Counter(writer, "target");
  for (int i = 0; i < 11; ++i) {
    writer.Begin(10, ("start" + std::to_string(i)).c_str());
    writer.Pair("target", kMapEntityTrigger);
  }
  ASSERT_TRUE(Load(writer));
  cMapEntity::InitialiseAll();
  // Eleven messages were written, and the one beyond the queue's limit of ten is dropped.
  EXPECT_EQ(StartMessageQueue::GetCount(), 10);
  EXPECT_EQ(Counted("target"), 0);
  StartMessageQueue::Flush();
  EXPECT_EQ(Counted("target"), 10);
  // The flush also removes the queue itself, so the messages can't be sent a second time.
  EXPECT_FALSE(StartMessageQueue::Exists());
}

TEST_F(LogicTest, ARelaySendsItsPairsInOrderWhileEnabled) {
  MapEntityWriter writer;
  Counter(writer, "a");
  Counter(writer, "b");
  writer.Begin(100, "relay");
  writer.Pair("a", kMapEntityTrigger);
  writer.Pair("", kMapEntityTrigger);
  writer.Pair("b", kMapEntityTrigger);
  writer.Pair("a", kMapEntityTrigger);
  ASSERT_TRUE(Load(writer));
  cMapEntity::InitialiseAll();
  cMapEntity::SendMessageByName("relay", kMapEntityTrigger);
  // The same target may appear more than once and is sent to each time. Its second message and the
  // one for b also show that the relay carries on past the second pair.
  EXPECT_EQ(Counted("a"), 2);
  EXPECT_EQ(Counted("b"), 1);
  cMapEntity::SendMessageByName("relay", kMapEntityDeactivate);
  cMapEntity::SendMessageByName("relay", kMapEntityTrigger);
  // Still 2: a deactivated relay drops the trigger and does not save it for later.
  EXPECT_EQ(Counted("a"), 2);
}

// Mode 1 fills the order 0 … n − 1 and shuffles only while its first entry
// differs from the last entry of the order before, so after an order that
// ended in 0 the next one stays unshuffled. With two targets the orders
// alternate.
TEST_F(LogicTest, ARandomRelayInModeOneAfterALastZeroKeepsItsOrder) {
  MapEntityWriter writer;
  Counter(writer, "first");
  Counter(writer, "second");
  writer.Begin(109, "random");
  writer.Pair("first", kMapEntityTrigger);
  writer.Pair("second", kMapEntityTrigger);
  // The zeros fill the unused target slots so that the mode word lands in its place. Those slots
  // don't count as targets, as the check for 2 shows.
  writer.Zeros(24);
  writer.U32(1);
  ASSERT_TRUE(Load(writer));
  cMapEntity::InitialiseAll();
  auto* relay = Find<cRandomRelayEntity>("random");
  ASSERT_EQ(relay->GetTargetCount(), 2);
  // The order exists before the first build (it used to be read unfilled).
  EXPECT_EQ(relay->GetOrder()[0], 0);
  EXPECT_EQ(relay->GetOrder()[1], 1);
  for (int build = 0; build < 4; ++build) {
    // This has to be read before the sends, because the first of them replaces the order.
    const int previousLast = relay->GetOrder()[1];
    cMapEntity::SendMessageByName("random", kMapEntityTrigger);
    // Each trigger sends to one target, so two of them use up one order. GetOrder still returns
    // that order afterwards, which is what the checks below look at.
    cMapEntity::SendMessageByName("random", kMapEntityTrigger);
    // After the order 1, 0 the new one is filled as 0, 1; its first entry equals the last 0, so it
    // is left alone.
    if (previousLast == 0) {
      EXPECT_EQ(relay->GetOrder()[0], 0) << build;
      EXPECT_EQ(relay->GetOrder()[1], 1) << build;
    }
  }
  EXPECT_EQ(Counted("first") + Counted("second"), 8);
  // Every order holds each target once, so four orders of two give 8 messages, 4 for each,
  // whatever the shuffling did.
  EXPECT_EQ(Counted("first"), 4);
}

TEST_F(LogicTest, ARandomRelayWithoutTargetsSendsNothing) {
  MapEntityWriter writer;
  // The record has a header and no fields. Both messages below must cope with an order of length
  // zero.
  writer.Begin(109, "empty");
  ASSERT_TRUE(Load(writer));
  cMapEntity::InitialiseAll();
  cMapEntity::SendMessageByName("empty", kMapEntityTrigger);
  cMapEntity::SendMessageByName("empty", kMapEntityReset);
  EXPECT_EQ(Find<cRandomRelayEntity>("empty")->GetTargetCount(), 0);
}

TEST_F(LogicTest, PlayerEventRelaysTestTheValueAndRepeatAsAsked) {
  MapEntityWriter writer;
  Counter(writer, "hits");
  Counter(writer, "always");
  writer.Begin(134, "spin");  // condition 28: event 19 with 540 or more
  writer.Pair("hits", kMapEntityTrigger);
  writer.U32(28);
  writer.U32(1);  // once
  writer.Begin(134, "every");
  writer.Pair("always", kMapEntityTrigger);
  writer.U32(28);
  writer.U32(0);
  ASSERT_TRUE(Load(writer));
  cMapEntity::InitialiseAll();
  EXPECT_EQ(cPlayerEventRelay::GetConditionEvent(28), 19);
  // One below the limit of 540, so neither relay may fire.
  mServices.FireEvent(19, 539);
  EXPECT_EQ(Counted("hits"), 0);
  mServices.FireEvent(19, 540);
  mServices.FireEvent(19, 720);
  EXPECT_EQ(Counted("hits"), 1);
  // Both 540 and 720 pass the test, so the repeating relay counts 2 where the once-only one stops
  // at 1.
  EXPECT_EQ(Counted("always"), 2);
  // After a reset message the once-only relay stays silent.
  cMapEntity::SendMessageByName("spin", kMapEntityReset);
  cMapEntity::SendMessageByName("every", kMapEntityReset);
  mServices.FireEvent(19, 600);
  EXPECT_EQ(Counted("hits"), 1);
  // The reset leaves the repeating relay working: its tally goes from 2 to 3.
  EXPECT_EQ(Counted("always"), 3);
}

TEST_F(LogicTest, RepeatModeTwoFiresOncePerStep) {
  MapEntityWriter writer;
  Counter(writer, "hits");
  writer.Begin(134, "pulse");
  writer.Pair("hits", kMapEntityTrigger);
  writer.U32(0);  // event 12, always
  writer.U32(2);
  ASSERT_TRUE(Load(writer));
  cMapEntity::InitialiseAll();
  mServices.FireEvent(12, 0);
  mServices.FireEvent(12, 0);
  // The second event falls in the same step as the first and is ignored.
  EXPECT_EQ(Counted("hits"), 1);
  // An update begins a new step and lets the relay fire again.
  cMapEntity::UpdateAll(0.1f);
  mServices.FireEvent(12, 0);
  EXPECT_EQ(Counted("hits"), 2);
}

TEST_F(LogicTest, FeatureFlagsMapWordsToFlags) {
  MapEntityWriter writer;
  writer.Begin(125, "none");
  writer.Begin(125, "some");
  // Words 0, 11 and 12 are set because their flags are 1, 0 and 12: the first two show that a
  // word's position is not its flag number, the last that it can be.
  for (int word = 0; word < 16; ++word) writer.U32(word == 0 || word == 11 || word == 12 ? 1 : 0);
  ASSERT_TRUE(Load(writer));
  cMapEntity::SendMessageByName("none", kMapEntityTrigger);
  // The whole call list is compared, so a record without words must reset the flags and do nothing
  // else.
  EXPECT_EQ(mServices.mCalls, std::vector<std::string>{"ResetFeatureFlags"});
  mServices.mCalls.clear();
  cMapEntity::SendMessageByName("some", kMapEntityTrigger);
  EXPECT_EQ(mServices.mCalls, (std::vector<std::string>{"ResetFeatureFlags", "SetFeatureDisabled 1",
                                                        "SetFeatureDisabled 0", "SetFeatureDisabled 12"}));
}

TEST_F(LogicTest, ARegionClearTakesItsExtentsInFinishOrderAndMessageTwoStopsIt) {
  MapEntityWriter writer;
  writer.Begin(139, "clear");
  writer.Vector(1, 2, 3);
  writer.Vector(0, 0, 0);
  writer.Vector(0, 0, 0);
  writer.U32(1);
  writer.U32(0);
  writer.U32(1);
  ASSERT_TRUE(Load(writer));
  cMapEntity::SendMessageByName("clear", kMapEntityTrigger);
  // The three words 1, 0, 1 reach the service as one number, binary 101, which is 5.
  EXPECT_EQ(mServices.Count("ClearRegion 5"), 1);
  // The extents were written as 1, 2, 3 and arrive as 2, 1, 3: the first two change places and z
  // stays.
  EXPECT_FLOAT_EQ(mServices.mClearHalf.x, 2.0f);
  EXPECT_FLOAT_EQ(mServices.mClearHalf.y, 1.0f);
  EXPECT_FLOAT_EQ(mServices.mClearHalf.z, 3.0f);
  cMapEntity::SendMessageByName("clear", kMapEntityDeactivate);
  cMapEntity::SendMessageByName("clear", kMapEntityTrigger);
  // The count is still 1, so the trigger sent after the deactivation did not reach the service.
  EXPECT_EQ(mServices.Count("ClearRegion"), 1);
  cMapEntity::SendMessageByName("clear", kMapEntityActivate);
  cMapEntity::SendMessageByName("clear", kMapEntityTrigger);
  // Activating makes the entity answer triggers again, so deactivation is not final.
  EXPECT_EQ(mServices.Count("ClearRegion"), 2);
}

}  // namespace
