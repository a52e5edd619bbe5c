// The zone kinds: the gap challenge's directions, landings and combo end,
// the combo zone's highlight and judgement, trigger volumes and unsafe
// ground.
#include "world/mapentity/ZoneEntities.h"

#include <gtest/gtest.h>

#include "tests/world/mapentity/MapEntityFakes.h"

using mapentity_fakes::FakeServices;
using mapentity_fakes::MapEntityFixture;

namespace {

// Runs gap challenges, a combo zone, a trigger volume and unsafe ground with one player who is
// moved by hand. Each test writes entity records, loads and initialises them, then steps the
// player along x and ends combos by firing player events. The services fake answers the zones'
// questions from plain fields (safe ground, combo running, combo score) and logs what they ask for
// as text, which the tests count. Outcomes wired to triggers are read from counter entities, so a
// count is the number of times that trigger was sent.
class ZoneServices : public FakeServices {
 public:
  bool IsOnSafeGround(int32_t) override { return mbSafe; }
  void SuspendSafeGround(int32_t slot) override { Log("Suspend " + std::to_string(slot)); }
  void AddComboScore(int32_t slot, int32_t kind, int32_t, int32_t points) override {
    Log("ComboScore " + std::to_string(slot) + " " + std::to_string(kind) + " " + std::to_string(points));
  }
  void FirePlayerEvent(int32_t slot, int32_t event, int32_t) override {
    Log("PlayerEvent " + std::to_string(slot) + " " + std::to_string(event));
  }
  bool IsComboRunning(int32_t) override { return mbCombo; }
  int32_t GetComboScore(int32_t) override { return mCombo; }
  int32_t GetTrickDisplayTotal(int32_t) override { return mCombo; }
  void SetTrickDisplayLineValue(int32_t slot, int32_t value) override {
    Log("Line " + std::to_string(slot) + " " + std::to_string(value));
  }
  bool mbSafe = true;
  bool mbCombo = false;
  int32_t mCombo = 0;
};

class ZoneTest : public MapEntityFixture {
 protected:
  void SetUp() override {
    MapEntityFixture::SetUp();
    // Comes after the base set-up so that mZone, with its settable answers and its log, is the
    // services object in place when the tests load their entities.
    SetMapEntityServices(&mZone);
  }
  static void Counters(MapEntityWriter& writer, std::initializer_list<const char*> names) {
    for (const char* name : names) {
      writer.Begin(40, name);
      writer.I32(1000);
    }
  }
  // The writes follow the record's field order, so they can't be rearranged. Only the position
  // along x varies: the tests put A at 0 and B at 20, which leaves x = 10 outside both.
  static void GapZone(MapEntityWriter& writer, const char* name, float x) {
    writer.Begin(114, name);
    writer.U32(0);
    writer.F32(2.0f);
    writer.Zeros(8);
    writer.Vector(x, 0, 0);
  }
  void LoadAll(MapEntityWriter& writer) {
    ASSERT_TRUE(Load(writer));
    cMapEntity::InitialiseAll();
  }
  // Player 0 at x, two updates so zones and the challenge both see it.
  void At(float x, bool safe) {
    // Set before the updates, so both of them see the new place and the new ground answer
    // together.
    mZone.mbSafe = safe;
    mZone.Place(0, {x, 0, 0});
    cMapEntity::UpdateAll(0.1f);
    cMapEntity::UpdateAll(0.1f);
  }
  int32_t Counted(const char* name) { return Find<cCounterEntity>(name)->GetCount(); }

  ZoneServices mZone;
};

// Mode 0 scores from A to B but not back, mode 2 scores from B to A as well, and mode 1 refuses A
// to B. The score is logged on arrival, while "won" is checked once the combo has ended.
TEST_F(ZoneTest, GapDirectionsLandingsAndComboEnd) {
  struct Case {
    uint32_t mMode;
    float mFrom;
    float mTo;
    bool mbScores;
  };
  mZone.AddPlayer(0, {-50, 0, 0});
  for (const Case& c : {Case{0, 0, 20, true}, Case{0, 20, 0, false}, Case{2, 20, 0, true}, Case{1, 0, 20, false}}) {
    SCOPED_TRACE(testing::Message() << c.mMode << " from " << c.mFrom);
    // The log outlives each pass. Without the clear, the third case would still count the first
    // case's score and see 2 instead of 1.
    mZone.mCalls.clear();
    At(-50, true);
    MapEntityWriter writer;
    Counters(writer, {"won", "lost"});
    GapZone(writer, "A", 0);
    GapZone(writer, "B", 20);
    writer.Begin(113, "gap");
    writer.Id("A");
    writer.Id("B");
    writer.U32(c.mMode);
    writer.Pair("won", kMapEntityTrigger);
    writer.Pair("lost", kMapEntityTrigger);
    // The points for the gap: they come back as the last number of "ComboScore 0 9 250", after
    // slot 0 and kind 9.
    writer.I32(250);
    LoadAll(writer);
    At(c.mFrom, true);
    At(10, false);  // in the air between
    At(c.mTo, false);
    EXPECT_EQ(mZone.Count("ComboScore 0 9 250"), c.mbScores ? 1 : 0);
    if (c.mbScores) {
      mZone.FireEvent(MapEntityServices::kPlayerEventComboEnd, 1);
      EXPECT_EQ(Counted("won"), 1);
      EXPECT_EQ(mZone.Count("PlayerEvent 0 10"), 1);
      // Once the combo is settled the challenge must no longer be listening for player events.
      EXPECT_TRUE(mZone.mPlayerSinks.empty());
    }
    // Going the wrong way is not a failure: it neither scores nor triggers "lost".
    EXPECT_EQ(Counted("lost"), 0);
    // Clears the entities so the next pass can load the same names again with counters starting at
    // 0.
    cMapEntity::DestroyAll();
  }
}

TEST_F(ZoneTest, GapFailsOnSafeGroundOrABailedCombo) {
  mZone.AddPlayer(0, {-50, 0, 0});
  MapEntityWriter writer;
  Counters(writer, {"won", "lost"});
  GapZone(writer, "A", 0);
  GapZone(writer, "B", 20);
  writer.Begin(113, "gap");
  writer.Id("A");
  writer.Id("B");
  writer.U32(2);
  writer.Pair("won", kMapEntityTrigger);
  // This record stops before the points, so the checks below count "ComboScore" without naming a
  // number.
  writer.Pair("lost", kMapEntityTrigger);
  LoadAll(writer);
  // Touching down between the zones fails at once.
  At(0, true);
  At(10, false);
  At(12, true);
  EXPECT_EQ(Counted("lost"), 1);
  At(20, true);
  // Reaching B after the failed landing earns nothing.
  EXPECT_EQ(mZone.Count("ComboScore"), 0);
  // Made, but the combo ends in a bail: failure when it ends.
  At(0, true);
  At(10, false);
  At(20, false);
  EXPECT_EQ(mZone.Count("ComboScore"), 1);
  mZone.FireEvent(MapEntityServices::kPlayerEventComboLost, 0);
  // One failure from touching down at 12 and one from the bail. The score already given on arrival
  // doesn't turn the bail into a win.
  EXPECT_EQ(Counted("lost"), 2);
  EXPECT_EQ(Counted("won"), 0);
  // A respot puts the player back to waiting.
  At(0, true);
  At(10, false);
  mZone.NotifySession(MapEntityServices::kEventPlayerRespotted, 0);
  EXPECT_EQ(Find<cGapChallengeEntity>("gap")->GetPlayerState(0), cGapChallengeEntity::kWaiting);
}

// With a lowest score of 1000, a combo of exactly 1000 lights the zone up but loses, and 1001
// wins.
TEST_F(ZoneTest, ComboZoneHighlightsInclusiveAndJudgesStrict) {
  mZone.AddPlayer(0, {0, 0, 0});
  MapEntityWriter writer;
  Counters(writer, {"won", "lost", "began", "ranged"});
  writer.Begin(119, "combo");
  writer.U32(0);
  writer.F32(2.0f);
  writer.Zeros(8);
  writer.Vector(0, 0, 0);
  writer.Vector(0, 0, 0);
  writer.I32(1000);  // lowest
  writer.Pair("won", kMapEntityTrigger);
  writer.Pair("lost", kMapEntityTrigger);
  writer.Pair("began", kMapEntityTrigger);
  writer.U32(0);  // starts when the player leaves
  writer.I32(0);  // highest at or below the lowest: no upper bound
  writer.Pair("ranged", kMapEntityTrigger);
  LoadAll(writer);
  auto* zone = Find<cComboZone>("combo");
  EXPECT_TRUE(zone->IsInRange(5000));
  EXPECT_FALSE(zone->IsInRange(1000));
  EXPECT_TRUE(zone->IsHighlighted(1000));

  for (const int32_t score : {1000, 1001}) {
    SCOPED_TRACE(score);
    // Stays true through both passes; the end of a combo reaches the zone through the fired event,
    // not through this flag.
    mZone.mbCombo = true;
    At(0, true);
    At(50, true);
    EXPECT_TRUE(zone->IsStarted(0));
    // Set only after the zone has started, and followed by another update so the zone sees the
    // score before the combo ends.
    mZone.mCombo = score;
    At(50, true);
    mZone.FireEvent(MapEntityServices::kPlayerEventComboEnd, 1);
    EXPECT_FALSE(zone->IsStarted(0));
  }
  EXPECT_EQ(Counted("began"), 2);
  // Both passes count here, as 1000 is enough for the highlight, while the judgement splits them
  // into one loss and one win.
  EXPECT_EQ(Counted("ranged"), 2);
  EXPECT_EQ(Counted("lost"), 1);
  EXPECT_EQ(Counted("won"), 1);
}

TEST_F(ZoneTest, TriggerVolumeAndUnsafeGround) {
  mZone.AddPlayer(0, {50, 0, 0});
  MapEntityWriter writer;
  Counters(writer, {"in", "out"});
  writer.Begin(70, "volume");
  writer.U32(0);
  writer.F32(2.0f);
  writer.Zeros(8);
  writer.Pair("in", kMapEntityTrigger);
  writer.Pair("out", kMapEntityTrigger);
  writer.Vector(0, 0, 0);
  writer.Vector(0, 0, 0);
  writer.Begin(124, "unsafe");
  writer.Vector(0, 0, 0);
  writer.Vector(3, 3, 3);
  LoadAll(writer);
  At(0, true);
  // Two updates ran inside the volume but the count is 1: the trigger marks the entry, not each
  // update spent inside.
  EXPECT_EQ(Counted("in"), 1);
  // At least one, because the suspension may be asked for again on each update on the unsafe
  // ground.
  EXPECT_GE(mZone.Count("Suspend 0"), 1);
  At(50, true);
  EXPECT_EQ(Counted("out"), 1);
  cMapEntity::SendMessageByName("volume", kMapEntityDeactivate);
  At(0, true);
  // Still 1 from the first visit: a deactivated volume ignores the player coming back in.
  EXPECT_EQ(Counted("in"), 1);
}

}  // namespace
