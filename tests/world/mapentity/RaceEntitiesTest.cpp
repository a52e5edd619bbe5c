// Race gates and the race controller.
#include <gtest/gtest.h>

#include "tests/world/mapentity/MapEntityFakes.h"
#include "world/mapentity/RaceEntities.h"

using mapentity_fakes::MapEntityFixture;

namespace {

// Writes gates and a race controller as records. The fake services log the calls the entities
// make, and counters catch the messages they send.
class RaceTest : public MapEntityFixture {
 protected:
  static void Gate(MapEntityWriter& writer, const char* name, float z, const char* next) {
    writer.Begin(105, name);
    writer.Vector(3, 3, 1);
    writer.Vector(0, 0, z);
    writer.Vector(0, 0, 0);
    // The gates form a chain by name; an empty name ends it.
    writer.Id(next);
    writer.U32(1);
  }
  static void Race(MapEntityWriter& writer, const char* first) {
    writer.Begin(106, "race");
    writer.I32(0);
    writer.Id(first);
    writer.Pair("finished", kMapEntityTrigger);
    // Skips the 16 bytes between the finish pair and the lap pair, so that the lap pair lands in
    // its own field.
    writer.Zeros(16);
    writer.Pair("lap", kMapEntityTrigger);
  }
  // Counters that count the race's messages.
  static void Counters(MapEntityWriter& writer) {
    // The names match the two pairs written by Race, so each message the race sends raises the
    // counter of that name.
    for (const char* name : {"finished", "lap"}) {
      writer.Begin(40, name);
      writer.I32(1000);
    }
  }
  int32_t Counted(const char* name) { return Find<cCounterEntity>(name)->GetCount(); }
};

TEST_F(RaceTest, AGatePassesOncePerEntry) {
  MapEntityWriter writer;
  Gate(writer, "g0", 0.0f, "g1");
  Gate(writer, "g1", 20.0f, "");
  Race(writer, "g0");
  ASSERT_TRUE(Load(writer));
  cMapEntity::InitialiseAll();
  // The chain is walked at Initialise, and g0 and g1 give a count of 2.
  EXPECT_EQ(mServices.Count("AllocCheckpoints 2"), 1);
  EXPECT_EQ(Find<cRaceGateEntity>("g1")->GetIndex(), 1);
  mServices.AddPlayer(0, {0, 0, 0});
  // The player stands inside g0 for all three updates, but only the step on which it enters
  // reports.
  for (int i = 0; i < 3; ++i) cMapEntity::UpdateAll(0.1f);
  EXPECT_EQ(mServices.Count("PassCheckpoint 0 0 announce"), 1);
  // At z = 10 the player is in neither gate, as they stand at 0 and 20. One update outside lets
  // the next entry count again.
  mServices.Place(0, {0, 0, 10});
  cMapEntity::UpdateAll(0.1f);
  mServices.Place(0, {0, 0, 0});
  cMapEntity::UpdateAll(0.1f);
  // The log is matched by part of its text, so this shorter text also finds the first pass with
  // its announce ending: one old and one new make 2.
  EXPECT_EQ(mServices.Count("PassCheckpoint 0 0"), 2);
}

TEST_F(RaceTest, AGateOutsideTheChainNeverReports) {
  MapEntityWriter writer;
  Gate(writer, "lonely", 0.0f, "");
  ASSERT_TRUE(Load(writer));
  cMapEntity::InitialiseAll();
  mServices.AddPlayer(0, {0, 0, 0});
  cMapEntity::UpdateAll(0.1f);
  EXPECT_EQ(mServices.Count("PassCheckpoint"), 0);
  // The player is inside, but no race record leads to the gate, so it has no place in a race to
  // report.
  EXPECT_FALSE(Find<cRaceGateEntity>("lonely")->IsInRace());
}

// A chain that loops back would walk for ever; each walk stops at a gate
// already met.
TEST_F(RaceTest, ALoopingChainIsCountedOnceRound) {
  MapEntityWriter writer;
  Gate(writer, "a", 0.0f, "b");
  Gate(writer, "b", 10.0f, "c");
  // The loop goes back to b and not to the first gate, so a walk that only watched for a would
  // never end here.
  Gate(writer, "c", 20.0f, "b");
  Race(writer, "a");
  ASSERT_TRUE(Load(writer));
  cMapEntity::InitialiseAll();
  EXPECT_EQ(mServices.Count("AllocCheckpoints 3"), 1);
  EXPECT_EQ(Find<cRaceGateEntity>("c")->GetIndex(), 2);
}

TEST_F(RaceTest, StartsOnceAndSendsLapAndFinishMessages) {
  MapEntityWriter writer;
  // No gate has this name; the race must start and finish without a chain.
  Race(writer, "none");
  Counters(writer);
  ASSERT_TRUE(Load(writer));
  cMapEntity::InitialiseAll();
  EXPECT_EQ(mServices.Count("SetActivityType 2"), 1);
  cMapEntity::SendMessageByName("race", kMapEntityTrigger);
  // The second trigger finds the race already started, so the counts below stay at 1.
  cMapEntity::SendMessageByName("race", kMapEntityTrigger);
  EXPECT_EQ(mServices.Count("BeginRaceStart"), 1);
  EXPECT_EQ(mServices.Count("ResetRaceRecord"), 1);
  mServices.NotifySession(MapEntityServices::kEventLapCompleted, 0);
  EXPECT_EQ(Counted("lap"), 1);
  // Won or not, the finish is announced once; the best time is offered with
  // one human player only.
  struct Case {
    int32_t mHumans;
    int mOffers;
  };
  for (const Case& c : {Case{2, 0}, Case{1, 1}}) {
    mServices.mCalls.clear();
    mServices.mHumans = c.mHumans;
    // Takes the finished state away before the race is reset, so that the second round does not
    // begin with a race already over.
    mServices.mRaceState = 0;
    cMapEntity::SendMessageByName("race", kMapEntityReset);  // ignored
    cMapEntity* race = cMapEntity::FindById(HashName("race"));
    race->Deactivate();
    // The finish is announced once until a reset, so without this the second case would see no
    // message.
    race->Reset();
    // Sets the counter back to 0, so each case can expect exactly 1.
    cMapEntity::SendMessageByName("finished", kMapEntityReset);
    mServices.mRaceState = MapEntityServices::kRaceFinished;
    cMapEntity::UpdateAll(0.1f);
    // The race is still finished on this second update, which must announce and offer nothing
    // more.
    cMapEntity::UpdateAll(0.1f);
    EXPECT_EQ(Counted("finished"), 1) << c.mHumans;
    EXPECT_EQ(mServices.Count("OfferBestTime 42"), c.mOffers) << c.mHumans;
  }
}

}  // namespace
