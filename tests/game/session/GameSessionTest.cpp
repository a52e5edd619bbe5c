// The session's player slots, vehicles, vehicle change, region grid and
// splits, and the outside input it refuses.
#include "game/session/GameSession.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kiln/HashName.h"
#include "gui/display/Display.h"
#include "support/DebugCapture.h"
#include "tests/game/session/SessionFakes.h"
#include "world/mapentity/MapEntities.h"

namespace {

using session_fakes::EventRecorder;
using session_fakes::FakePlayer;

// Runs a game session against fakes and checks what it changes and what it refuses. The fixture's
// session reads the global game setup, so a test first writes the selections, then creates players
// through the session and looks at the fakes behind them. A vehicle change spans several updates:
// a request only marks it, UpdateVehicleChange starts the fade, and the swap waits until the fade
// is reported done. The remaining tests feed the region grid, split records, length-limited names
// and menu readers values on both sides of their limits.
class GameSessionTest : public session_fakes::SessionTest {
 protected:
  // Writes the types into the selections from slot 0 upwards and leaves the slots past the end of
  // the list as they were. There is no bound check, so the list must not be longer than
  // mSelections.
  void SetControllers(std::initializer_list<uint32_t> types) {
    int32_t slot = 0;
    for (uint32_t type : types) GetGameSetup().mSelections[slot++].mControllerType = type;
  }
  const cVector3 kOrigin{0.0f, 0.0f, 0.0f};
};

TEST_F(GameSessionTest, CreateFillsTheSlotsTheSetupLeftFreeThenFails) {
  // Only slots 1 and 3 are kControllerNone, so the pad bike lands in 1, the AI bike in 3, and the
  // third call finds no room.
  SetControllers({kControllerPad, kControllerNone, kControllerAI, kControllerNone, kControllerPad, kControllerPad});
  ASSERT_TRUE(Session().CreateBike("Dirt_Bike", kControllerPad, kOrigin, kMatrix33Identity));
  ASSERT_TRUE(Session().CreateBike("Dirt_Bike", kControllerAI, kOrigin, kMatrix33Identity));
  EXPECT_FALSE(Session().CreateBike("Dirt_Bike", kControllerPad, kOrigin, kMatrix33Identity));
  ASSERT_NE(Session().GetPlayer(1), nullptr);
  ASSERT_NE(Session().GetPlayer(3), nullptr);
  EXPECT_EQ(mPlayers.mLive.size(), 2u);
  const FakePlayer* first = FakePlayer::Of(Session().GetPlayer(1));
  EXPECT_EQ(first->mVehicle, "Dirt_Bike");
  EXPECT_EQ(first->mVehicleClass, kVehicleClassMotorbike);
  EXPECT_EQ(Session().GetLocalPlayerCount(), 1);
  EXPECT_EQ(Session().GetAIPlayerCount(), 1);
  // GetLocalPlayer counts local players, not slots: index 0 gives the player in slot 1, and index
  // 1 gives null because the player in slot 3 is an AI.
  EXPECT_EQ(Session().GetLocalPlayer(0), Session().GetPlayer(1));
  EXPECT_EQ(Session().GetLocalPlayer(1), nullptr);
  // Slot 0 is set to a pad, yet no player was made in it, and this lookup still answers 0.
  EXPECT_EQ(Session().FindFreeLocalSlot(), 0);

  // A controller type outside 1..3 on a free slot makes nothing.
  SetControllers({kControllerNone});
  // True does not promise a player: the slot was free, but type 7 leaves it empty, so a caller
  // that needs the player must ask GetPlayer.
  EXPECT_TRUE(Session().CreateCar("Mini_Car", 7, kOrigin, kMatrix33Identity));
  EXPECT_EQ(Session().GetPlayer(0), nullptr);
}

TEST_F(GameSessionTest, AssignSwapsOnlyAPadPlayersVehicle) {
  ASSERT_TRUE(Session().CreateATV("QX_ATV_1", kControllerPad, kOrigin, kMatrix33Identity));
  Player* player = Session().GetPlayer(0);
  ASSERT_NE(player, nullptr);
  const cVector3 there{4.0f, 0.0f, 2.0f};
  // The refusal for a wrong controller type also returns true; only the unchanged change count
  // shows that nothing happened.
  EXPECT_TRUE(Session().AssignBike(0, "Mini_Moto", kControllerAI, there, kMatrix33Identity));
  EXPECT_EQ(FakePlayer::Of(player)->mVehicleChanges, 0) << "not a pad player's: nothing";
  EXPECT_TRUE(Session().AssignBike(0, "Mini_Moto", kControllerPad, there, kMatrix33Identity));
  EXPECT_EQ(Session().GetPlayer(0), player) << "the same player";
  EXPECT_EQ(FakePlayer::Of(player)->mVehicle, "Mini_Moto");
  EXPECT_EQ(FakePlayer::Of(player)->mVehicleClass, kVehicleClassMotorbike);
  EXPECT_EQ(FakePlayer::Of(player)->mPosition.x, 4.0f);
  EXPECT_EQ(Session().GetLocalPlayerCount(), 1);
  // Slots run from 0 to 5, so -1 and 6 are the nearest values outside on either side.
  EXPECT_FALSE(Session().AssignBike(-1, "Mini_Moto", kControllerPad, there, kMatrix33Identity));
  EXPECT_FALSE(Session().AssignBike(6, "Mini_Moto", kControllerPad, there, kMatrix33Identity));
}

TEST_F(GameSessionTest, AVehicleChangePausesFadesChangesAnnouncesAndResumes) {
  ASSERT_TRUE(Session().CreateBike("Dirt_Bike", kControllerPad, kOrigin, kMatrix33Identity));
  Player* player = Session().GetPlayer(0);
  // An x of 10 differs from both the origin and the -50 requested below, so the final position
  // shows which placement was used.
  FakePlayer::Of(player)->mPosition = cVector3(10.0f, 1.0f, 5.0f);
  Session().LoadingFinalise();
  std::vector<std::string> log;
  EventRecorder listener("changed", &log);
  Session().Subscribe(kVehicleChanged, &listener);

  // The current kind: nothing.
  Session().VehicleChange().RequestVehicleChange(1, false);
  Session().VehicleChange().UpdateVehicleChange();
  EXPECT_TRUE(mFrame.mCalls.empty());
  EXPECT_FALSE(Session().VehicleChange().IsVehicleChangeBusy());

  // A change asked with a placement still takes the old vehicle's.
  Session().VehicleChange().RequestVehicleChangeAt(11, cVector3(-50.0f, 0.0f, -50.0f), kMatrix33Identity);
  EXPECT_TRUE(Session().VehicleChange().IsVehicleChangeBusy());
  Session().VehicleChange().UpdateVehicleChange();
  EXPECT_EQ(mFrame.mCalls, (std::vector<std::string>{"clear pause menu request", "pause", "fade out 0 action 2"}));
  EXPECT_EQ(FakePlayer::Of(player)->mVehicleChanges, 0) << "waits for the fade";
  // Further updates must not swap early: the change count stays 0 until the fade reports back.
  Session().VehicleChange().UpdateVehicleChange();
  EXPECT_EQ(FakePlayer::Of(player)->mVehicleChanges, 0);

  mFrame.mCalls.clear();
  Session().VehicleChange().OnChangeFadeDone();  // the fade's follow-up action
  Session().VehicleChange().UpdateVehicleChange();
  EXPECT_EQ(mFrame.mCalls, (std::vector<std::string>{"fade in 0", "leave slow motion", "resume"}));
  // The recorder writes its own name, the event number and the argument, which here is the new
  // kind, 11.
  EXPECT_EQ(log, (std::vector<std::string>{"changed 21 11"}));
  EXPECT_EQ(FakePlayer::Of(player)->mVehicle, "QX_ATV_1");
  EXPECT_EQ(FakePlayer::Of(player)->mVehicleClass, kVehicleClassATV);
  EXPECT_EQ(FakePlayer::Of(player)->mPosition.x, 10.0f);
  EXPECT_FALSE(FakePlayer::Of(player)->mFrozen);
  EXPECT_FALSE(Session().VehicleChange().IsVehicleChangeBusy());
  EXPECT_EQ(Session().VehicleChange().GetCurrentVehicleKind(), 11u);
  EXPECT_TRUE(Session().VehicleChange().CanChangeVehicle());

  // Back to kind 1 at the stored placement: the player's own selection.
  GetGameSetup().mSelections[0].SetVehicleName("Dirt_Bike");
  GetGameSetup().mSelections[0].mVehicleClass = kVehicleClassMotorbike;
  mFrame.mbHasHud = false;  // without a HUD the fade counts as done at once
  // With true the stored placement is used. With no HUD there is no fade to wait for, so a single
  // update completes the change.
  Session().VehicleChange().RequestVehicleChange(1, true);
  Session().VehicleChange().UpdateVehicleChange();
  EXPECT_EQ(FakePlayer::Of(player)->mVehicle, "Dirt_Bike");
  EXPECT_EQ(FakePlayer::Of(player)->mPosition.x, -50.0f);
  EXPECT_EQ(log.back(), "changed 21 1");
  EXPECT_FALSE(Session().VehicleChange().CanChangeVehicle());
}

// A map entity that waits for the vehicle change it asked for.
class StartPoint : public cMapEntity {
 public:
  uint32_t GetDataSize() override { return 1; }
  void* GetData() override { return nullptr; }
  void HandleMessage(uint32_t message) override { mMessages.push_back(message); }
  std::vector<uint32_t> mMessages;
};

TEST_F(GameSessionTest, TheEntityThatAskedForAChangeHearsMessage0OnceItIsDone) {
  ASSERT_TRUE(Session().CreateBike("Dirt_Bike", kControllerPad, kOrigin, kMatrix33Identity));
  Session().LoadingFinalise();
  auto* point = new StartPoint();
  // The entity is loaded under the hash of its name, the same value given to SetPendingEntityId,
  // which is how the message finds it.
  point->LoadData(HashName("StartPoint"), nullptr, 0);
  point->Reset();
  Session().VehicleChange().SetPendingEntityId(static_cast<int32_t>(HashName("StartPoint")));
  Session().VehicleChange().SetPendingEntityId(static_cast<int32_t>(HashName("Other")));  // one is pending: kept
  mFrame.mbHasHud = false;
  Session().VehicleChange().RequestVehicleChange(11, false);
  // The request alone sends nothing; the message comes from the update that completes the change.
  EXPECT_TRUE(point->mMessages.empty());
  Session().VehicleChange().UpdateVehicleChange();
  EXPECT_EQ(point->mMessages, std::vector<uint32_t>{0u});
  // Sent once: the next change has no one waiting.
  Session().VehicleChange().RequestVehicleChange(1, false);
  Session().VehicleChange().UpdateVehicleChange();
  EXPECT_EQ(point->mMessages.size(), 1u);
  cMapEntity::DestroyAll();
}

TEST_F(GameSessionTest, RegionCells) {
  // 90 x 60: three cells along x, two along z, 30 units each.
  const float bounds[6] = {0.0f, 0.0f, 0.0f, 90.0f, 10.0f, 60.0f};
  Session().BuildRegionGrid(bounds);
  ASSERT_EQ(Session().GetRegionCellCount(), 6);
  struct Case {
    float x, z;
    std::vector<int32_t> cells;
  };
  const Case cases[] = {
      {5.0f, 20.0f, {0, 3}},         // first column, left half: its z neighbour only
      {5.0f, 5.0f, {0}},             // and no z neighbour below the grid
      {5.0f, 50.0f, {3}},            // nor above it
      {40.0f, 20.0f, {1, 0, 3, 4}},  // inside: x, diagonal, z
      {80.0f, 35.0f, {5, 2}},        // last column, right half: no x neighbour
      {90.0f, 60.0f, {5}},           // the far corner belongs to the last cell
      {90.1f, 10.0f, {}},            // outside the bounds
      {-0.1f, 10.0f, {}},
  };
  for (const Case& c : cases) {
    int32_t cells[4] = {-1, -1, -1, -1};
    // The point's own cell comes first, then the neighbours on the sides it lies nearer to. For
    // (40, 20), column 1 has its middle at 45 and row 0 at 15, so the point leans to column 0 and
    // row 1, giving 1, 0, 3, 4.
    const int32_t count = Session().GetRegionCells(cVector3(c.x, 0.0f, c.z), cells);
    EXPECT_EQ(std::vector<int32_t>(cells, cells + count), c.cells) << c.x << ", " << c.z;
  }

  // A level narrower than one cell has none, and no point finds any.
  const float narrow[6] = {0.0f, 0.0f, 0.0f, 20.0f, 10.0f, 200.0f};
  // A width of 20 holds no whole 30-unit column, so the depth of 200 does not help: zero columns
  // times any rows is zero cells.
  Session().BuildRegionGrid(narrow);
  EXPECT_EQ(Session().GetRegionCellCount(), 0);
  int32_t cells[4];
  EXPECT_EQ(Session().GetRegionCells(cVector3(10.0f, 0.0f, 10.0f), cells), 0);
}

TEST_F(GameSessionTest, SplitsAreTakenByLapAndCheckpoint) {
  Session().Splits().AddSplit({1, 2, 30.0f, 4});
  Session().Splits().AddSplit({1, 3, 40.0f, 5});
  int32_t player = 0;
  // The result is the new time minus the recorded one, 41.5 - 40 = 1.5. The player argument works
  // both ways: 0 going in keeps the record, and the recorded player, 5, comes out.
  EXPECT_FLOAT_EQ(Session().Splits().TakeSplit({1, 3, 41.5f, 0}, &player), 1.5f);
  EXPECT_EQ(player, 5);
  EXPECT_EQ(Session().Splits().GetSplitCount(), 2);
  player = -1;  // the last one through takes the record away
  EXPECT_FLOAT_EQ(Session().Splits().TakeSplit({1, 3, 42.0f, 0}, &player), 2.0f);
  EXPECT_EQ(Session().Splits().GetSplitCount(), 1);
  player = 9;
  // Zero is also what an equal time would give, so the untouched player value is what tells a miss
  // from a tie.
  EXPECT_FLOAT_EQ(Session().Splits().TakeSplit({2, 3, 50.0f, 0}, &player), 0.0f);
  EXPECT_EQ(player, 9) << "no match changes nothing";
  // One record is still held, so this loop adds one more than the pool can take and the last one
  // is dropped.
  for (int32_t i = 0; i < SessionSplits::kSplitPoolNodes; ++i) Session().Splits().AddSplit({i, 0, 0.0f, 0});
  EXPECT_EQ(Session().Splits().GetSplitCount(), SessionSplits::kSplitPoolNodes) << "a full pool drops the record";
}

TEST_F(GameSessionTest, TooLongNamesAndBadViewportCountsAreRefused) {
  DebugCapture debug;
  ASSERT_TRUE(Session().SetLevel("Demo", 2));
  // The limit is 31 characters. A refused call changes neither the name nor the number, so the two
  // stay a matching pair.
  EXPECT_FALSE(Session().SetLevel(std::string(32, 'L').c_str(), 3));
  EXPECT_STREQ(Session().GetLevelName(), "Demo");
  EXPECT_EQ(Session().GetLevelNumber(), 2u);
  EXPECT_TRUE(Session().SetLevel(std::string(31, 'L').c_str(), 3));

  EXPECT_TRUE(SetMissionScript("Levels/Demo/Scripts/DemoMission.luc"));
  // Unlike the level name and the filter texture, a refused script path also clears the earlier
  // one.
  EXPECT_FALSE(SetMissionScript(std::string(512, 's').c_str()));
  EXPECT_STREQ(GetMissionScript(), "") << "refused, never cut";

  const std::string filter(127, 'f');
  EXPECT_TRUE(Session().SetXBoxFilterTexture(filter.c_str()));
  EXPECT_FALSE(Session().SetXBoxFilterTexture(std::string(128, 'g').c_str()));
  EXPECT_EQ(std::string(Session().GetFilterSettings().mTexture), filter);

  // Counts from 1 to 4 are the valid ones; 0 and 5 sit just outside, and a refusal leaves no
  // viewports behind.
  for (int32_t count : {0, 5, -1}) EXPECT_FALSE(Session().Viewports().CreateViewports(count));
  EXPECT_EQ(Session().GetViewportCount(), 0);
  EXPECT_TRUE(debug.Contains("CreateViewports: 5 viewports refused"));
}

// The front end's doors leave the menu readers locked (1) when a level
// starts; the end of loading frees them and leaves any other word alone.
TEST_F(GameSessionTest, LoadingFinaliseUnlocksTheReadersTheDoorsLocked) {
  // The display is never handed to the session; LoadingFinalise finds its readers by itself, so it
  // has to exist before that call.
  DisplayManager display(4, 0);
  const uint32_t before[4] = {1, 0, 2, 1};
  const uint32_t after[4] = {0, 0, 2, 0};
  for (uint32_t p = 0; p < 4; ++p) display.GetNavigationInput(p)->mLocked = before[p];
  Session().LoadingFinalise();
  for (uint32_t p = 0; p < 4; ++p) EXPECT_EQ(display.GetNavigationInput(p)->mLocked, after[p]) << p;
}

}  // namespace
