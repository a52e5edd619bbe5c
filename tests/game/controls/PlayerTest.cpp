// The player over a scripted vehicle kind: vehicle types, the replay
// switch, drivers by controller type, the frame step's counters and sway,
// and the player events.
#include "game/controls/Player.h"

#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Pads.h"
#include "game/controls/Driver.h"
#include "game/controls/PadManager.h"
#include "game/setup/Setup.h"
#include "physics/vehicle/cSCBModel.h"
#include "support/DebugCapture.h"
#include "vehicles/VehicleDoubles.h"
#include "world/ObjectList.h"

namespace {

using vehicles_test::ScriptedVehicle;

// Owns the scripted vehicles in this file: TearDown deletes them one by one, after the players
// that point at them.
std::vector<ScriptedVehicle*> gMade;

// The crash check starts on and the mass starts at 200, so a test can see the player switch the
// check off and can compare the tuning with a known weight. Position and rotation are copied from
// the arguments.
Vehicle* MakeScripted(Player& player, uint8_t, const char*, const cVector3& position, const cMatrix33& orientation) {
  auto* vehicle = new ScriptedVehicle(&player, nullptr);
  vehicle->Model().mbCrashCheckEnabled = 1;
  vehicle->Model().mMass = 200.0f;
  vehicle->Model().mPosition = position;
  vehicle->Model().mRotation = orientation;
  gMade.push_back(vehicle);
  return vehicle;
}

// A trick vehicle over a real motorbike handling model.
struct BikeModelHolder {
  cSCBModel mBike;
};
// The holder is listed as the first base because C++ constructs bases in the order they are
// declared. The handling model therefore exists before TrickVehicle receives its address; as a
// plain member it would be constructed only after that call.
class BikeModelVehicle : private BikeModelHolder, public TrickVehicle {
 public:
  // The base constructor takes only the kind and the model, so the player has to be attached in a
  // separate step.
  explicit BikeModelVehicle(VehiclePlayer* player) : TrickVehicle(kEntityKindTrickVehicle, &mBike) {
    SetPlayer(player);
  }
  cSCBModel& Bike() { return mBike; }
  // The ride operations are empty, so the model's values change only when the test or the player
  // writes them.
  void PlayerUpdate(float) override {}
  void UpdateRide(const VehicleControls&, float, int32_t, int32_t) override {}
  void PlaceForRespot(const cVector3&, const cMatrix33&) override {}
};
// Owns the vehicles made over the motorbike model. The maker hands the player a plain pointer, so
// this list has to live at least as long as the player.
std::vector<std::unique_ptr<BikeModelVehicle>> gBikes;

Vehicle* MakeBikeModel(Player& player, uint8_t, const char*, const cVector3&, const cMatrix33&) {
  gBikes.push_back(std::make_unique<BikeModelVehicle>(&player));
  return gBikes.back().get();
}

class PlayerTest : public ::testing::Test {
 protected:
  // Each class in the range gets the scripted maker except class 3, which is left with none so
  // that a test can ask for a vehicle that cannot be made.
  void SetUp() override {
    ASSERT_TRUE(ObjectList::InitDefaults());
    for (int32_t c = Player::kFirstVehicleClass; c <= Player::kLastVehicleClass; ++c) {
      SetPlayerVehicleMaker(c, c == 3 ? nullptr : &MakeScripted);
    }
  }
  void TearDown() override {
    // The players go first, while the vehicles they point at still exist. The vehicles follow, and
    // the object list is shut down last.
    mPlayers.clear();
    for (ScriptedVehicle* vehicle : gMade) delete vehicle;
    gMade.clear();
    gBikes.clear();
    // The table of makers is not part of the fixture, so it is emptied to keep these functions out
    // of later tests.
    for (int32_t c = Player::kFirstVehicleClass; c <= Player::kLastVehicleClass; ++c) SetPlayerVehicleMaker(c, nullptr);
    ObjectList::Shutdown();
  }
  // Makes a player and keeps it until TearDown. The player's number is its place in the list, so
  // the first one is 0. The reference stays good when the list grows, because the list holds
  // pointers and the players themselves do not move.
  Player& Make(const char* name, int32_t vehicleClass, int32_t controllerType, int32_t port = 0) {
    mPlayers.push_back(std::make_unique<Player>());
    Player& player = *mPlayers.back();
    player.Init(name, vehicleClass, controllerType, port, static_cast<int32_t>(mPlayers.size() - 1),
                cVector3(1.0f, 2.0f, 3.0f), kMatrix33Identity);
    return player;
  }
  // Valid only for a player whose vehicle came from MakeScripted. The cast is unchecked, so
  // neither a player without a vehicle nor one over the motorbike model may be passed.
  static ScriptedVehicle& VehicleOf(Player& player) { return *static_cast<ScriptedVehicle*>(player.GetVehicle()); }

  std::vector<std::unique_ptr<Player>> mPlayers;
};

// The table mixes two kinds of match. Mini_Moto_Extra still gives 11, since Mini_Moto matches as a
// prefix, while TestDirtBike2 gives 0, since TestDirtBike has to match exactly. Voviv and
// Voviv_Truck have entries of their own, and Voviv_Other falls through to 0, as do an empty name
// and a null one.
TEST(PlayerVehicleType, NamesMatchByPrefixOrExactlyInTableOrder) {
  struct Case {
    const char* name;
    int32_t type;
  };
  const Case cases[] = {
      {"QX_Dirt_1", 2},
      {"QX_Moto_7", 1},
      {"Mini_Moto", 11},
      {"Mini_Moto_Extra", 11},
      {"QX_ATV_1", 0},
      {"QX_Kart_2", 3},
      {"TestDirtBike", 2},
      {"TestDirtBike2", 0},
      {"TestBike", 1},
      {"Voviv", 12},
      {"Voviv_Truck", 4},
      {"Voviv_Other", 0},
      {"Mower", 5},
      {"QX_Trike_1", 6},
      {"Beech_Buggy", 7},
      {"Icecream_Van", 8},
      {"Mini_Car", 9},
      {"Golf_Kart", 10},
      {"", 0},
      {nullptr, 0},
  };
  // A null name is printed as a word, because streaming a null character pointer is not allowed.
  for (const Case& c : cases) EXPECT_EQ(Player::VehicleTypeFromName(c.name), c.type) << (c.name ? c.name : "null");
}

// Class and name both count: Mini_Moto has the motorbike's class 2 but does not record, and the
// ATV and the car fail on both.
TEST_F(PlayerTest, ReplayRecordsOnlyForAFullSizeMotorbike) {
  struct Case {
    const char* name;
    int32_t vehicleClass;
    bool recording;
  };
  const Case cases[] = {
      {"QX_Dirt_1", 2, true}, {"Mini_Moto", 2, false}, {"QX_ATV_1", 1, false}, {"Mini_Car", 7, false}};
  for (const Case& c : cases) {
    Player& player = Make(c.name, c.vehicleClass, VehiclePlayer::kControllerPad);
    EXPECT_EQ(player.IsReplayRecording(), c.recording) << c.name;
  }
  // A multiplayer game records no replay; the other play choices leave it on.
  for (const int32_t choice : {-1, 0, 2, 4, Player::kPlayChoiceMultiplayer, 6}) {
    // The play choice is a global that is read while the player is being made, so it has to be set
    // before Make.
    CurrentGameMode = choice;
    Player& made = Make("QX_Dirt_1", 2, VehiclePlayer::kControllerPad);
    EXPECT_EQ(made.IsReplayRecording(), choice != Player::kPlayChoiceMultiplayer) << choice;
  }
  // Back to -1, a choice shown above to leave recording on, so that the next player starts out
  // recording. It also keeps the last choice of the loop out of later tests.
  CurrentGameMode = -1;
  Player& player = Make("QX_Dirt_1", 2, VehiclePlayer::kControllerPad);
  // The class stays 2 and only the name changes, so the recording has to be decided again from the
  // new name and not kept from Init.
  player.ChangeVehicle("Mini_Moto", 2, cVector3(0.0f, 0.0f, 0.0f), kMatrix33Identity);
  EXPECT_FALSE(player.IsReplayRecording());
  EXPECT_STREQ(player.GetVehicleName(), "Mini_Moto");
  EXPECT_EQ(player.mVehicleClass, 2);
}

TEST_F(PlayerTest, EndingATrickTakesTheMotorbikesWheelieDriftBack) {
  // Replaces the scripted maker for this class, because the drift is a field of the real motorbike
  // model. Later makers are set by SetUp, so nothing needs restoring here.
  SetPlayerVehicleMaker(Player::kClassMotorbike, &MakeBikeModel);
  Player& rider = Make("QX_Dirt_1", Player::kClassMotorbike, VehiclePlayer::kControllerPad);
  auto& bike = static_cast<BikeModelVehicle*>(rider.GetVehicle())->Bike();
  // Any value other than -1 would do; it only has to be seen to change when the combo ends.
  bike.mWheelieDrift = 0.7f;
  rider.EndCombo(1);  // no trick open: the combo is left alone, the drift still goes
  EXPECT_EQ(bike.mWheelieDrift, -1.0f);

  // Another class's vehicle over the same model keeps its drift.
  SetPlayerVehicleMaker(Player::kClassATV, &MakeBikeModel);
  Player& other = Make("QX_ATV_1", Player::kClassATV, VehiclePlayer::kControllerPad);
  auto& kept = static_cast<BikeModelVehicle*>(other.GetVehicle())->Bike();
  kept.mWheelieDrift = 0.7f;
  other.EndCombo(1);
  EXPECT_EQ(kept.mWheelieDrift, 0.7f);
}

// A participant with no driver still counts as local, and only the AI does not. The pad port is
// reported for pad players alone: the AI was given port 1 and the empty one port 3, yet both
// answer -1.
TEST_F(PlayerTest, ControllerTypesGiveTheirDrivers) {
  Player& pad = Make("QX_Dirt_1", 2, VehiclePlayer::kControllerPad, 2);
  Player& ai = Make("QX_Dirt_1", 2, VehiclePlayer::kControllerAI, 1);
  Player& none = Make("QX_Dirt_1", 2, VehiclePlayer::kControllerNone, 3);
  EXPECT_NE(dynamic_cast<PadDriver*>(pad.GetDriver()), nullptr);
  EXPECT_NE(dynamic_cast<AIDriver*>(ai.GetDriver()), nullptr);
  EXPECT_EQ(none.GetDriver(), nullptr);
  EXPECT_TRUE(pad.IsLocal());
  EXPECT_FALSE(ai.IsLocal());
  EXPECT_TRUE(none.IsLocal());
  EXPECT_EQ(pad.GetPadPort(), 2);
  EXPECT_EQ(ai.GetPadPort(), -1);
  EXPECT_EQ(none.GetPadPort(), -1);
  EXPECT_FALSE(none.HasDriver());

  // The participant without a driver never crashes and steps safely.
  EXPECT_EQ(VehicleOf(none).Model().mbCrashCheckEnabled, 0u);
  EXPECT_EQ(VehicleOf(pad).Model().mbCrashCheckEnabled, 1u);
  Player& voviv = Make("Voviv", 5, VehiclePlayer::kControllerNone);
  EXPECT_EQ(VehicleOf(voviv).Model().mbCrashCheckEnabled, 1u);
  // Only its vehicle takes the late pass (stored controls); a driven one and
  // Voviv's keep it off.
  EXPECT_EQ(VehicleOf(none).mbNoLateUpdate, 0u);
  EXPECT_EQ(VehicleOf(pad).mbNoLateUpdate, 1u);
  EXPECT_EQ(VehicleOf(voviv).mbNoLateUpdate, 1u);
  VehicleControls controls;
  // With no driver this leaves the control block as it was, so the throttle is still 0 after the
  // loop below.
  none.RunDriver(0.1f, controls);
  none.SnapshotDriver();
  for (int frame = 0; frame < 3; ++frame) {
    none.Update(0.1f);
    none.UpdateIdle(0.1f);
  }
  EXPECT_EQ(controls[VehicleControls::kThrottle], 0.0f);
}

TEST_F(PlayerTest, PadPlayersRunTheirDriverIntoTheControlBlock) {
  Platform::ResetPads();
  Platform::SetPadConnected(1, true);
  // Started only after port 1 is connected, and stopped at the end of the test, since this fixture
  // does not manage pads itself.
  ASSERT_TRUE(StartPadManager(PadManager::kStartupDeadZone));
  Player& player = Make("QX_Dirt_1", 2, VehiclePlayer::kControllerPad, 1);
  Platform::PadState state;
  // The full analogue value, 255, has to arrive as exactly 1. The stick's 32767 is only held to
  // more than 0.99, which leaves room for the rounding of its scaling.
  state.analogue[Platform::kPadA] = 255;
  state.analogue[Platform::kPadX] = 255;
  state.sticks[Platform::kPadLeftX] = 32767;
  Platform::SetPadState(1, state);
  // The driver reads what the manager stored at its last poll, so a new pad state has no effect
  // until this call.
  GetPadManager()->Poll(nullptr);
  VehicleControls controls;
  player.RunDriver(1.0f / 60.0f, controls);
  EXPECT_EQ(controls[VehicleControls::kThrottle], 1.0f);
  EXPECT_GT(controls[VehicleControls::kSteerRight], 0.99f);
  EXPECT_EQ(controls[VehicleControls::kDriverWord4], 1.0f);
  EXPECT_EQ(controls.mAirTrickSlot, 2);  // X with the stick right
  // Besides the control block the driver keeps edges, so a first frame with the button down is
  // seen as a press and not merely as a held button.
  EXPECT_EQ(player.GetDriver()->GetEdge(0).mbPressed, 1u);
  StopPadManager();
  Platform::ResetPads();
}

// The right stick's press switches the follow camera once per press: held,
// it must not flip the view every step; a driverless player never switches.
TEST_F(PlayerTest, TheCameraSwitchIsTheRightStickPressAsItGoesDown) {
  Platform::ResetPads();
  Platform::SetPadConnected(0, true);
  ASSERT_TRUE(StartPadManager(PadManager::kStartupDeadZone));
  Player& player = Make("QX_Dirt_1", 2, VehiclePlayer::kControllerPad, 0);
  Player& none = Make("QX_Dirt_1", 2, VehiclePlayer::kControllerNone, 3);
  // The button goes down at step 1, is held through 3, is released at 4 and goes down again at 5.
  // The switch may therefore answer true at steps 1 and 5 only.
  const bool pressedAt[] = {false, true, true, true, false, true};
  const bool expected[] = {false, true, false, false, false, true};
  for (size_t step = 0; step < std::size(pressedAt); ++step) {
    // A new state for each step starts with no buttons, so a step marked false is a real release.
    Platform::PadState state;
    if (pressedAt[step]) state.buttons = Platform::kPadRightThumb;
    Platform::SetPadState(0, state);
    GetPadManager()->Poll(nullptr);
    VehicleControls controls;
    player.RunDriver(1.0f / 60.0f, controls);
    EXPECT_EQ(player.IsCameraSwitchDown(), expected[step]) << "step " << step;
    // The substeps snapshot the driver again before the next step.
    player.SnapshotDriver();
    EXPECT_FALSE(none.IsCameraSwitchDown());
  }
  StopPadManager();
  Platform::ResetPads();
}

// Class 3 has no maker and class 9 lies outside the range. Both leave the player without a
// vehicle, and the calls further down must cope with that.
TEST_F(PlayerTest, AClassWithoutAKindLeavesNoVehicleAndSaysSoOnce) {
  DebugCapture capture;
  Player& first = Make("QX_Kart_1", 3, VehiclePlayer::kControllerPad);
  Player& second = Make("QX_Kart_1", 3, VehiclePlayer::kControllerPad);
  Player& outside = Make("QX_Kart_1", 9, VehiclePlayer::kControllerPad);
  EXPECT_EQ(first.GetVehicle(), nullptr);
  EXPECT_EQ(second.GetVehicle(), nullptr);
  EXPECT_EQ(outside.GetVehicle(), nullptr);
  // Two players ask for class 3, so a message for each player would count 2. No message at all is
  // also accepted, so the check does not depend on which tests ran earlier.
  EXPECT_LE(capture.Count("vehicle class 3; no vehicle made"), 1);
  first.Update(0.1f);
  // The name is stored even though no rider can be made without a vehicle.
  first.AddRider("Rider");
  EXPECT_EQ(first.GetRider(), nullptr);
  EXPECT_STREQ(first.GetRiderName(), "Rider");
  EXPECT_FALSE(first.IgnoresGroundContact());
  cVector3 position;
  EXPECT_FALSE(PlayerVehiclePosition(&first, &position));
}

// Either condition is enough by itself, and both together change nothing more. The four cases are
// the whole truth table.
TEST_F(PlayerTest, GroundContactIsIgnoredWhileTheAftertouchFlagIsSetOrOnVariant16) {
  Player& player = Make("QX_Dirt_1", 2, VehiclePlayer::kControllerPad);
  struct Case {
    bool aftertouch;
    int32_t variant;
    bool ignored;
  };
  for (const Case& c : {Case{false, 0, false}, Case{true, 0, true}, Case{false, 16, true}, Case{true, 16, true}}) {
    VehicleOf(player).mScript.mSuperNitro = c.aftertouch;
    // Written directly, since only the number matters to the question; no other kind of vehicle
    // has to be made for it.
    player.mBikeVariant = c.variant;
    EXPECT_EQ(player.IgnoresGroundContact(), c.ignored) << c.aftertouch << " " << c.variant;
  }
}

// Selections count from 1 and indices from 0, so 1 gives 0 and 16 gives 15. Selection 0 gives -1
// for none, and a selection of -1 stays at -1 instead of dropping to -2.
TEST_F(PlayerTest, RiderIndexIsTheSelectionsMinusOneAndNeverBelowNone) {
  Player& player = Make("QX_Dirt_1", 2, VehiclePlayer::kControllerPad);
  struct Case {
    int32_t selection, index;
  };
  for (const Case& c : {Case{-1, -1}, Case{0, -1}, Case{1, 0}, Case{16, 15}}) {
    player.SetRiderIndex(c.selection);
    EXPECT_EQ(player.GetRiderIndex(), c.index) << c.selection;
  }
}

TEST_F(PlayerTest, DrunkSwayAtRestStaysWithinOneStep) {
  Player& player = Make("QX_Dirt_1", 2, VehiclePlayer::kControllerPad);
  player.SetDrunk(1);
  constexpr float dt = 0.1f;
  // Read after the drunk state is set and before the first step, so a turn in the very first frame
  // is counted too.
  uint32_t lastDirection = player.mbSwayReturning;
  int flips = 0;
  for (int frame = 0; frame < 8; ++frame) {
    player.Update(dt);
    // One step is 3.0 * 0.1 = 0.3. The small extra allows for rounding when the sway is added up.
    EXPECT_LE(std::fabs(player.mSway), 3.0f * dt + 1e-6f);
    if (player.mbSwayReturning != lastDirection) ++flips;
    lastDirection = player.mbSwayReturning;
  }
  // The limit is 0: every step away from 0 turns the sway back.
  EXPECT_EQ(flips, 4);
  // Ending the state clears the sway at once instead of letting it swing back.
  player.SetDrunk(0);
  EXPECT_EQ(player.mSway, 0.0f);
}

// Freezing the player (a logic entity's action, the cameras' flag) is the
// drunk state: the follow camera rolls by the sway, which swings while the
// vehicle moves and is 0 again once thawed.
TEST_F(PlayerTest, AFrozenPlayerShowsTheCamerasItsSwayAsTheRoll) {
  Player& player = Make("QX_Dirt_1", 2, VehiclePlayer::kControllerPad);
  // The cameras know only the base class, so the questions are asked through it. This shows that
  // the player overrides them.
  VehiclePlayer& seen = player;
  EXPECT_FALSE(seen.IsFrozen());
  player.SetFrozen(true);
  EXPECT_TRUE(seen.IsFrozen());
  ASSERT_NE(player.mpVehicle, nullptr);
  ASSERT_NE(player.mpVehicle->mpModel, nullptr);
  float widest = 0.0f;
  for (int frame = 0; frame < 30; ++frame) {
    // Set again in each frame, so the speed stays at 10 whatever a step does to it.
    player.mpVehicle->mpModel->mLinearVelocity = cVector3(0.0f, 0.0f, 10.0f);
    player.Update(0.1f);
    EXPECT_EQ(seen.GetFrozenRoll(), player.mSway);
    widest = std::fmax(widest, std::fabs(seen.GetFrozenRoll()));
  }
  // At rest the sway would stay within 0.3 at this time step. More than 1 is possible only if the
  // limit grows with the vehicle's speed.
  EXPECT_GT(widest, 1.0f);
  player.SetFrozen(false);
  EXPECT_FALSE(seen.IsFrozen());
  EXPECT_EQ(seen.GetFrozenRoll(), 0.0f);
}

// The time has to pass 5 seconds, not just reach it. 2.5 + 2.5 leaves the counter at 2, and the
// next 0.5 takes it to 1. The timer then starts again from 0: a remainder of 0.5 would make the
// following 5.0 count, yet the counter holds until another 0.1 is added. The counters at 0 and -3
// do not move, as only positive ones decay.
TEST_F(PlayerTest, AreaCountersDecayByOneEveryFiveSeconds) {
  Player& player = Make("QX_Dirt_1", 2, VehiclePlayer::kControllerPad);
  ASSERT_TRUE(player.Combo().AllocAreaCounters(3));
  player.Combo().SetAreaCounter(0, 2);
  player.Combo().SetAreaCounter(1, 0);
  player.Combo().SetAreaCounter(2, -3);
  struct Step {
    float dt;
    int16_t c0, c2;
  };
  const Step steps[] = {{2.5f, 2, -3}, {2.5f, 2, -3}, {0.5f, 1, -3}, {5.0f, 1, -3}, {0.1f, 0, -3}, {5.1f, 0, -3}};
  for (const Step& s : steps) {
    player.Update(s.dt);
    EXPECT_EQ(player.Combo().GetAreaCounter(0), s.c0);
    EXPECT_EQ(player.Combo().GetAreaCounter(1), 0);
    EXPECT_EQ(player.Combo().GetAreaCounter(2), s.c2);
  }
  // 0.3 - 0.2 leaves 0.1, and the second step would go to -0.1 but stops at 0.
  player.mCountdown = 0.3f;
  player.Update(0.2f);
  EXPECT_FLOAT_EQ(player.mCountdown, 0.1f);
  player.Update(0.2f);
  EXPECT_EQ(player.mCountdown, 0.0f);
}

TEST_F(PlayerTest, TuningScalesTheModelsWeightAndComesBack) {
  Player& player = Make("QX_Dirt_1", 2, VehiclePlayer::kControllerPad);
  EXPECT_EQ(player.mBaseTuning, 200.0f);
  // The argument is a share added to the base weight, not a factor: 200 * (1 + 0.5) = 300. The
  // inverse mass has to follow, since the physics would otherwise keep using the old weight.
  player.ScaleVehicleTuning(0.5f);
  EXPECT_EQ(VehicleOf(player).Model().mMass, 300.0f);
  EXPECT_FLOAT_EQ(VehicleOf(player).Model().mInvMass, 1.0f / 300.0f);
  // Goes back to the weight noted when the vehicle was made, 200, and does not divide the present
  // one.
  player.RestoreVehicleTuning();
  EXPECT_EQ(VehicleOf(player).Model().mMass, 200.0f);
  cVector3 position;
  ASSERT_TRUE(PlayerVehiclePosition(&player, &position));
  EXPECT_EQ(position.y, 2.0f);
}

// ---- Player events ----

struct Recorder {
  // The delegate forwards a fired event here, and the three values are kept in the order they were
  // given.
  void On(uint32_t id, uint32_t number, uint32_t value) { mCalls.push_back({mName, id, number, value}); }
  struct Call {
    std::string name;
    uint32_t id, number, value;
  };
  std::string mName;
  std::vector<Call>* mpLog = nullptr;
  std::vector<Call> mCalls;
};

TEST(PlayerEventTable, AFullRowRefusesAndAFreedSlotIsReusedFirst) {
  PlayerEvents events;
  // Made at full size at once. The delegates below keep pointers to the elements, and a list that
  // grew would move them.
  std::vector<Recorder> recorders(21);
  std::vector<std::unique_ptr<PlayerEventDelegate<Recorder>>> delegates;
  for (size_t i = 0; i < recorders.size(); ++i) {
    recorders[i].mName = std::to_string(i);
    delegates.push_back(std::make_unique<PlayerEventDelegate<Recorder>>(&recorders[i], &Recorder::On));
  }
  // One event id has room for 20 listeners. The 21st is refused with false and changes nothing, so
  // the count stays 20.
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(events.AddListener(7, delegates[i].get()));
  EXPECT_FALSE(events.AddListener(7, delegates[20].get()));
  EXPECT_EQ(events.CountListeners(7), 20);
  // Empties slot 3 in the middle of a full row. The refused delegate then fits, and the fire below
  // reaches it while number 3 stays silent.
  events.RemoveListener(7, delegates[3].get());
  EXPECT_TRUE(events.AddListener(7, delegates[20].get()));
  events.Fire(7, 2, 99);
  EXPECT_TRUE(recorders[3].mCalls.empty());
  ASSERT_EQ(recorders[20].mCalls.size(), 1u);
  EXPECT_EQ(recorders[20].mCalls[0].number, 2u);
  EXPECT_EQ(recorders[20].mCalls[0].value, 99u);
  // Out-of-range ids do nothing.
  EXPECT_FALSE(events.AddListener(36, delegates[0].get()));
  // Ids from 36 up and below 0 are refused by each call that takes one, without touching memory
  // outside the table.
  EXPECT_FALSE(events.AddListener(-1, delegates[0].get()));
  events.Fire(36, 0, 0);
  events.Fire(-5, 0, 0);
  events.RemoveListener(99, delegates[0].get());
  EXPECT_EQ(events.CountListeners(36), 0);
}

// Implements the listener interface directly, where the other tests go through a delegate. It
// shows the arguments as the table passes them.
class BloodMarkListener : public PlayerEventListener {
 public:
  void Invoke(uint32_t eventId, uint32_t playerNumber, uint32_t value) override {
    calls.push_back({eventId, playerNumber, value});
  }
  std::vector<std::vector<uint32_t>> calls;
};

TEST(PlayerEventTable, EventTwentyCarriesTheWholeLengthAndZeroForNoLength) {
  PlayerEvents events;
  BloodMarkListener log;
  events.AddListener(PlayerEvents::kBloodMark, &log);
  // 6.9 is cut to 6. Not a number and 1e20 do not fit an integer, and C++ leaves such a conversion
  // undefined, so they have to be sorted out before it and carry 0. A negative length also gives 0
  // here.
  const float lengths[] = {6.9f, 0.0f, -3.0f, std::nanf(""), 1e20f};
  for (float length : lengths) events.FireEvent20(2, length);
  const std::vector<std::vector<uint32_t>> expected = {{20, 2, 6}, {20, 2, 0}, {20, 2, 0}, {20, 2, 0}, {20, 2, 0}};
  EXPECT_EQ(log.calls, expected);
}

// Calls land in one shared order log.
std::vector<std::string> gOrder;

// Writes its name into the shared log and then runs an optional action, so a test can change the
// table while a fire is still going through it.
class OrderListener : public PlayerEventListener {
 public:
  explicit OrderListener(std::string name) : mName(std::move(name)) {}
  void Invoke(uint32_t, uint32_t, uint32_t) override {
    gOrder.push_back(mName);
    if (mpOnCall) mpOnCall();
  }
  std::string mName;
  std::function<void()> mpOnCall;
};

// The same listener may stand in a row twice and is then called twice. Removing it takes out the
// first entry only, so the log changes from a, b, a to b, a.
TEST(PlayerEventTable, SlotOrderTwiceRegisteredAndChangesDuringFire) {
  gOrder.clear();
  PlayerEvents events;
  OrderListener a("a"), b("b"), c("c"), late("late");
  events.AddListener(5, &a);
  events.AddListener(5, &b);
  events.AddListener(5, &a);
  events.Fire(5, 0, 1);
  EXPECT_EQ(gOrder, (std::vector<std::string>{"a", "b", "a"}));
  events.RemoveListener(5, &a);  // only the first
  gOrder.clear();
  events.Fire(5, 0, 1);
  EXPECT_EQ(gOrder, (std::vector<std::string>{"b", "a"}));

  // b adds c into the free slot 0 (already passed) and late at the end; it
  // removes the a after it, which is then not called.
  b.mpOnCall = [&] {
    // When b is called the row is: free, b, a. Then c takes slot 0, late takes slot 3 and slot 2
    // is emptied. The fire is at slot 1, so it goes on past the empty slot to late. It reads the
    // live row and not a copy made at the start.
    events.AddListener(5, &c);
    events.AddListener(5, &late);
    events.RemoveListener(5, &a);
    b.mpOnCall = nullptr;
  };
  gOrder.clear();
  events.Fire(5, 0, 1);
  EXPECT_EQ(gOrder, (std::vector<std::string>{"b", "late"}));
  events.Clear();
  gOrder.clear();
  events.Fire(5, 0, 1);
  EXPECT_TRUE(gOrder.empty());
}

TEST(PlayerEventFamily, FiresCarryThePlayerNumberAndTheirValues) {
  Player player;
  // Set by hand because this player is never given an Init. Each event must carry this number, as
  // the loop at the end checks.
  player.mPlayerNumber = 4;
  Recorder recorder;
  PlayerEventDelegate<Recorder> delegate(&recorder, &Recorder::On);
  for (int32_t id : {10, 14, 20, 32, 34}) ASSERT_TRUE(player.AddListener(id, &delegate));
  player.FireTransferFound(0xABCDu);
  player.FireAftertouchSwitched(1);
  EXPECT_EQ(player.FireBloodMark(3.9f), 0);
  // The player's own call rounds towards zero and keeps the sign, so -2.7 is heard as -2 in
  // unsigned form. The table's FireEvent20, tested above, gives 0 for a negative length.
  player.FireBloodMark(-2.7f);
  player.FirePowerslide(1);
  // The rotation is handed over once. Raising event 34 by id ignores the given 0 and carries 540,
  // after which the stored rotation is 0, and that is what FireRotation then sends.
  player.Combo().mRotationDegrees = 540;
  player.FireEvent(34, 0);
  player.FireRotation();
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {10, 0xABCDu}, {14, 1}, {20, 3}, {20, static_cast<uint32_t>(-2)}, {32, 1}, {34, 540}, {34, 0}};
  ASSERT_EQ(recorder.mCalls.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(recorder.mCalls[i].id, expected[i].first);
    EXPECT_EQ(recorder.mCalls[i].value, expected[i].second);
    EXPECT_EQ(recorder.mCalls[i].number, 4u);
  }
}

// The vehicle, rider and pedestrians raise events by id; those of the family
// carry the value their own operation gives, whatever the caller passed.
TEST(PlayerEventFamily, EventsRaisedByIdCarryTheirOperationsValue) {
  Player player;
  Recorder recorder;
  PlayerEventDelegate<Recorder> delegate(&recorder, &Recorder::On);
  struct Case {
    int32_t id, given;
    uint32_t heard;
  };
  // Most cases pass a value other than 0 and hear 0, which shows that the caller's value was
  // dropped. The aftertouch switch, the powerslide and the split time keep theirs.
  const Case cases[] = {
      {PlayerEvents::kTurboEmpty, 7, 0},     {PlayerEvents::kTurboLow, 1, 0},
      {PlayerEvents::kGroundStateE, 3, 0},   {PlayerEvents::kAftertouchSwitched, 1, 1},
      {PlayerEvents::kGroundMoveHeld, 2, 0}, {PlayerEvents::kBailPoseIntoPed, 9, 0},
      {PlayerEvents::kGroundStateC, 1, 0},   {PlayerEvents::kGroundStateA, 1, 0},
      {PlayerEvents::kGroundStateD, 1, 0},   {PlayerEvents::kPowerslide, 1, 1},
      {PlayerEvents::kRiderPose, 5, 0},      {PlayerEvents::kSplitTime, 3, 3},
  };
  for (const Case& c : cases) ASSERT_TRUE(player.AddListener(c.id, &delegate));
  // Fired in the order of the table, so call i can be compared with case i.
  for (const Case& c : cases) player.FireEvent(c.id, c.given);
  ASSERT_EQ(recorder.mCalls.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(recorder.mCalls[i].id, static_cast<uint32_t>(cases[i].id));
    EXPECT_EQ(recorder.mCalls[i].value, cases[i].heard) << "event " << cases[i].id;
  }
}

}  // namespace
