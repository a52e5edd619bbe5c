// The prompt markers (the accept test, a crashed vehicle, the change
// point's way back and its kinds outside the table) and the arrow's fade
// and styles.
#include "world/mapentity/MarkerEntities.h"

#include <gtest/gtest.h>

#include "tests/world/mapentity/MapEntityFakes.h"

using mapentity_fakes::FakeServices;
using mapentity_fakes::MapEntityFixture;

namespace {

// Stands in for the game's services in the marker tests. Icon and dialog requests go to the call
// log kept by FakeServices as plain strings, while the accept button, the vehicle kind and the
// progress flag are answered from public fields that a test sets between updates. A test therefore
// steers an entity by changing a field or a player, running an update, and then counting the log.
class PromptServices : public FakeServices {
 public:
  int32_t ShowIconMessage(const char* text, const char*) override {
    Log(std::string("Icon ") + text);
    // IsIconMessageCurrent is true for this same 9, and a marker that hides its prompt with the id
    // it got back logs "HideIcon 9".
    return 9;
  }
  void HideIconMessage(int32_t id) override { Log("HideIcon " + std::to_string(id)); }
  bool IsIconMessageCurrent(int32_t id) override { return id == 9; }
  bool IsAcceptPressed(int32_t) override { return mbAccept; }
  int32_t GetCurrentVehicleKind() override { return mKind; }
  bool ShowDialog(const char* text, const char* insert, MapEntityEventSink*) override {
    Log(std::string("Dialog ") + text + " " + insert);
    return true;
  }
  bool GetProgressFlag(int32_t, uint32_t) override { return mbCompleted; }
  bool mbAccept = false;
  int32_t mKind = 1;
  bool mbCompleted = false;
};

class MarkerTest : public MapEntityFixture {
 protected:
  void SetUp() override {
    MapEntityFixture::SetUp();
    // Set after the base setup, so that mPrompt is the object in force when a test loads its
    // entities.
    SetMapEntityServices(&mPrompt);
  }
  void LoadAll(MapEntityWriter& writer) {
    // A fatal assertion leaves only this helper: on a failed load InitialiseAll is skipped and
    // control goes back to the test.
    ASSERT_TRUE(Load(writer));
    cMapEntity::InitialiseAll();
  }
  // One call is one step of the near test: it moves player 0 along x and runs a single update.
  // Tests call it twice with the same x to give an accept press its own update after the one that
  // brought the player near.
  void At(float x) {
    mPrompt.Place(0, {x, 0, 0});
    cMapEntity::UpdateAll(0.1f);
  }
  PromptServices mPrompt;
};

TEST_F(MarkerTest, MissionMarkerPromptsAndAccepts) {
  mPrompt.AddPlayer(0, {50, 0, 0});
  MapEntityWriter writer;
  writer.Begin(40, "accepted");
  writer.I32(1000);
  writer.Begin(141, "marker");
  writer.Vector(0, 0, 0);
  writer.Vector(0, 0, 0);
  writer.Pair("accepted", kMapEntityTrigger);
  LoadAll(writer);
  auto* marker = Find<cMissionMarkerEntity>("marker");
  EXPECT_TRUE(marker->IsShown());
  // Crashed on the way in: no prompt until it leaves and comes back.
  mPrompt.mPlayers[0].mbCrashed = true;
  At(0);
  EXPECT_FALSE(marker->IsNear());
  mPrompt.mPlayers[0].mbCrashed = false;
  At(0);
  EXPECT_FALSE(marker->IsNear());
  At(50);
  At(0);
  EXPECT_TRUE(marker->IsNear());
  // A count of 1 also shows that neither earlier step at 0, crashed or just recovered, asked for
  // an icon.
  EXPECT_EQ(mPrompt.Count("Icon DESIGNER_NYC_BOSSTALKTO"), 1);
  mPrompt.mbAccept = true;
  At(0);
  EXPECT_EQ(Find<cCounterEntity>("accepted")->GetCount(), 1);
  mPrompt.mbAccept = false;
  At(50);
  EXPECT_EQ(mPrompt.Count("HideIcon 9"), 1);
  // Spins stay within one turn.
  for (int i = 0; i < 100; ++i) cMapEntity::UpdateAll(0.5f);
  // The loop above adds 100 * 0.5 = 50 seconds of turning. The limit 6.2832 lies just above two
  // pi, so a spin that is wrapped into one turn in radians passes.
  for (int i = 0; i < cPromptMarkerBase::kModels; ++i) {
    EXPECT_GE(marker->GetSpin(i), 0.0f);
    EXPECT_LT(marker->GetSpin(i), 6.2832f);
  }
  cMapEntity::SendMessageByName("marker", kMapEntityDeactivate);
  EXPECT_FALSE(marker->IsShown());
  EXPECT_FALSE(marker->IsUpdating());
}

TEST_F(MarkerTest, ChangePointOffersTheWayBackAndRefusesUnknownKinds) {
  mPrompt.AddPlayer(0, {50, 0, 0});
  MapEntityWriter writer;
  writer.Begin(140, "change");
  writer.Vector(0, 0, 0);
  writer.Vector(0, 0, 0);
  writer.U32(5);
  writer.Begin(140, "odd");
  writer.Vector(90, 0, 0);
  writer.Vector(0, 0, 0);
  // Kind 12 is one past 11, the highest kind looked up with success below, so this entity has no
  // table row to take texts from.
  writer.U32(12);
  LoadAll(writer);
  EXPECT_EQ(FindVehicleChangeRow(0), nullptr);
  EXPECT_EQ(FindVehicleChangeRow(12), nullptr);
  EXPECT_STREQ(FindVehicleChangeRow(11)->mText, "VEHICLE_CHANGE_ATV");
  auto* change = Find<cVehicleChangeEntity>("change");
  EXPECT_FALSE(change->ShowsWayBack());
  // The value 5 equals the kind this point was loaded with, which is what turns it into a way
  // back; the later event with value 1 undoes it.
  mPrompt.NotifySession(MapEntityServices::kEventVehicleChanged, 5);
  EXPECT_TRUE(change->ShowsWayBack());
  mPrompt.mKind = 5;
  At(0);
  mPrompt.mbAccept = true;
  At(0);
  // The inserted name is the dirt bike's, not the one for kind 5 that the player has by now: the
  // dialog names the vehicle to go back to.
  EXPECT_EQ(mPrompt.Count("Dialog VEHICLE_CHANGE_RETURN_DIALOG VEHICLE_CHANGE_DIRT_BIKE"), 1);
  mPrompt.NotifySession(MapEntityServices::kEventVehicleChanged, 1);
  EXPECT_FALSE(change->ShowsWayBack());
  // A mission hides it (and its prompt); its end shows it again.
  mPrompt.NotifySession(MapEntityServices::kEventMissionBegun, 0);
  EXPECT_FALSE(change->IsShown());
  EXPECT_FALSE(change->IsNear());
  mPrompt.NotifySession(MapEntityServices::kEventMissionEnd, 0);
  EXPECT_TRUE(change->IsShown());
  // The odd kind: no icon, no dialog text, no crash.
  mPrompt.mKind = 1;
  mPrompt.mCalls.clear();
  // mbAccept is still true from the first half, so the first step brings the player near the odd
  // point and the second one would accept there.
  At(90);
  At(90);
  EXPECT_EQ(mPrompt.Count("Dialog"), 0) << testing::PrintToString(mPrompt.mCalls);
}

TEST_F(MarkerTest, ArrowFadesInOver44UpdatesAndTurnsSteadyWhenShownAfterItsMission) {
  // Both step sizes must need the same 44 updates, 0.044 seconds in one round and 4.4 in the
  // other: the fade advances by update and not by elapsed time.
  for (const float dt : {0.001f, 0.1f}) {
    SCOPED_TRACE(dt);
    MapEntityWriter writer;
    writer.Begin(129, "arrow");
    writer.U32(1);
    LoadAll(writer);
    auto* arrow = Find<cArrowMarkerEntity>("arrow");
    EXPECT_EQ(arrow->GetStyle(), 1);
    for (int i = 0; i < 43; ++i) cMapEntity::UpdateAll(dt);
    EXPECT_LT(arrow->GetFade(), 0.99f);
    cMapEntity::UpdateAll(dt);
    EXPECT_GE(arrow->GetFade(), 0.99f);
    // Completed meanwhile: the style changes only when shown again.
    mPrompt.mbCompleted = true;
    cMapEntity::UpdateAll(dt);
    EXPECT_EQ(arrow->GetStyle(), 1);
    cMapEntity::SendMessageByName("arrow", kMapEntityDeactivate);
    cMapEntity::SendMessageByName("arrow", kMapEntityActivate);
    EXPECT_EQ(arrow->GetStyle(), 2);
    // mPrompt outlives the round, so the flag has to go back to false or the next arrow would not
    // start in style 1.
    mPrompt.mbCompleted = false;
    cMapEntity::DestroyAll();
  }
}

// A level script may initialise the entities loaded before it twice: the
// models loaded the second time must be drawn.
TEST_F(MarkerTest, InitialisedTwiceTheModelsAreStillDrawn) {
  MapEntityWriter writer;
  writer.Begin(141, "marker");
  writer.Vector(0, 0, 0);
  writer.Vector(0, 0, 0);
  writer.Pair("", 0);
  writer.Begin(129, "arrow");
  writer.U32(0);
  writer.U32(0);
  writer.F32(1.0f);
  writer.Vector(5, 0, 0);
  writer.Vector(0, 0, 0);
  writer.U32(0);
  LoadAll(writer);
  // LoadAll has already initialised everything once; this is the second pass.
  cMapEntity::InitialiseAll();
  auto* marker = Find<cMissionMarkerEntity>("marker");
  EXPECT_TRUE(marker->IsShown());
  for (int i = 0; i < cPromptMarkerBase::kModels; ++i) EXPECT_TRUE(marker->GetModel(i).IsShown()) << i;
  EXPECT_TRUE(Find<cArrowMarkerEntity>("arrow")->GetModel().IsShown());
}

}  // namespace
