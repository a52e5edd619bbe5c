// Players made and stepped through the real session: the local count taken
// once, the world's player hooks and the vehicles' vibration, and the
// in-game frame's start and task-list questions over the game setup's ports.
#include "game/controls/PlayerSession.h"

#include <vector>

#include <gtest/gtest.h>

#include "Kiln/DebugOutput.h"
#include "Platform/Pads.h"
#include "anim/Ragdoll.h"
#include "game/controls/ControllerPortManager.h"
#include "game/controls/Driver.h"
#include "game/controls/PadManager.h"
#include "game/controls/Player.h"
#include "game/session/Session.h"
#include "support/ContentFolder.h"
#include "support/DebugCapture.h"
#include "tests/anim/JigScene.h"
#include "vehicles/VehicleDoubles.h"
#include "vehicles/VehicleServices.h"
#include "world/Entity.h"
#include "world/ObjectList.h"
#include "world/WorldHooks.h"

namespace {

using vehicles_test::ScriptedVehicle;

// Pointers to the bikes made during one test, with no ownership. The session's unload deletes the
// bikes, so the list may only be cleared after that, not deleted through.
std::vector<ScriptedVehicle*> gBikes;

// The maker put in for the motorbike class. It ignores the class byte, the name and the rotation,
// and writes the start position straight into the model, which is where a later position question
// finds it.
Vehicle* MakeBike(Player& player, uint8_t, const char*, const cVector3& position, const cMatrix33&) {
  auto* bike = new ScriptedVehicle(&player, nullptr);
  bike->Model().mPosition = position;
  gBikes.push_back(bike);
  return bike;
}

// The three coordinates differ, so a mixed-up axis shows: x = 5 is read back through the world's
// hooks, and y = 1 is the base for the height check on Voviv.
const cVector3 kStart(5.0f, 1.0f, -2.0f);

class PlayerSessionTest : public ContentFolderTest {
 protected:
  // The order matters. The pads are connected before the pad manager starts, and the scripted
  // motorbike maker is set after InstallPlayerServices so that it has the last word for its class.
  // Ports 0 and 2 are connected and port 1 is left out, so a port number cannot be mistaken for a
  // player or viewport index.
  void SetUp() override {
    ContentFolderTest::SetUp();
    ASSERT_TRUE(ObjectList::InitDefaults());
    Platform::ResetPads();
    Platform::SetPadConnected(0, true);
    Platform::SetPadConnected(2, true);
    ASSERT_TRUE(StartPadManager(PadManager::kStartupDeadZone));
    InstallPlayerServices();
    SetPlayerVehicleMaker(Player::kClassMotorbike, &MakeBike);
    GetGameSetup().Reset();
    GetGameSession().StartLoadingScreen();
  }
  void TearDown() override {
    // The unload deletes the players and, with every auto-delete entity,
    // their bikes.
    GetGameSession().UnloadLevel();
    // Only stale pointers are dropped here. Nothing may look through them once the level has been
    // unloaded.
    gBikes.clear();
    SetPlayerVehicleMaker(Player::kClassMotorbike, nullptr);
    SetSessionPlayerOps(nullptr);
    SetPlayerHooks(nullptr);
    GetGameSetup().Reset();
    StopPadManager();
    Platform::ResetPads();
    ObjectList::Shutdown();
    ContentFolderTest::TearDown();
  }
  // Builds a whole new pad state, so a button not named in the call counts as released, and then
  // polls once. Two calls with the same button are therefore one press followed by a hold, which
  // the start and task-list tests rely on.
  static void Press(int port, uint16_t buttons) {
    Platform::PadState state;
    state.buttons = buttons;
    Platform::SetPadState(port, state);
    GetPadManager()->Poll(nullptr);
  }
};

// The game installs the ragdoll's bone-break sound: a bailing rider's
// ragdoll thrown down hard onto the ground breaks bones and is heard.
TEST_F(PlayerSessionTest, ABailsBrokenBonesAreHeard) {
  // Must exist before the scene runs, or the trace of the break would be printed with nobody
  // collecting it.
  DebugCapture debug;
  const bool traces = ShowDebugTraces(true);
  {
    // The inner block destroys the ragdoll first and the scene second, in reverse order of their
    // making, so the physics world outlives the body that was built in it.
    jig_scene::Scene scene;
    Ragdoll ragdoll(scene.mPhysics);
    ASSERT_TRUE(ragdoll.Activate());
    ragdoll.EnableInjury(true);
    ragdoll.MoveTo({0, 3, 0});
    // From a height of 3 at 40 per second downwards the fall takes under a tenth of a second, so
    // the one second run below easily covers the impact.
    ragdoll.SetLinearVelocity({0, -40, 0});
    scene.Run(1.0f);
    EXPECT_GT(ragdoll.GetBrokenParts(nullptr) + ragdoll.GetBrokenJoints(nullptr), 0);
  }
  // The trace switch outlives this test, so the setting it had before is put back.
  ShowDebugTraces(traces);
  EXPECT_TRUE(debug.Contains("Rider: a bone broke at")) << debug.Text();
}

TEST_F(PlayerSessionTest, TheSessionMakesRealPlayersAndCountsThemOnce) {
  GameSession& session = GetGameSession();
  ASSERT_TRUE(session.CreateBike("QX_Dirt_1", kControllerPad, kStart, kMatrix33Identity));
  ASSERT_TRUE(session.CreateBike("QX_Dirt_1", kControllerAI, kStart, kMatrix33Identity));
  // One pad player and one AI player were made, yet the local count is 1. A count taken both at
  // creation and by the session would give 2.
  EXPECT_EQ(session.GetLocalPlayerCount(), 1);
  EXPECT_EQ(session.GetAIPlayerCount(), 1);
  Player* pad = session.GetPlayer(0);
  ASSERT_NE(pad, nullptr);
  EXPECT_NE(dynamic_cast<PadDriver*>(pad->GetDriver()), nullptr);
  EXPECT_EQ(pad->GetPlayerIndex(), 0);
  ASSERT_NE(pad->GetVehicle(), nullptr);

  PlayerHooks& hooks = GetPlayerHooks();
  // The hooks take a player index. Index 2 has no player yet and 9 is far beyond the two that were
  // made; both answer none instead of failing.
  EXPECT_EQ(hooks.GetControllerType(0), PlayerHooks::kControllerPad);
  EXPECT_EQ(hooks.GetControllerType(1), PlayerHooks::kControllerAI);
  EXPECT_EQ(hooks.GetControllerType(2), PlayerHooks::kControllerNone);
  EXPECT_EQ(hooks.GetControllerType(9), PlayerHooks::kControllerNone);
  EXPECT_TRUE(hooks.IsHuman(0));
  cVector3 position;
  ASSERT_TRUE(hooks.GetVehiclePosition(0, &position));
  EXPECT_EQ(position.x, 5.0f);
  // A smash is added to the plain score, which starts at 0, so one call gives 1.
  hooks.AddSmashCount(0);
  EXPECT_EQ(pad->mScore, 1);

  pad->mCountdown = 1.0f;
  // The step goes through the session's installed operations, not through the player directly, so
  // this also shows that they are connected to the real Update: 1.0 - 0.25 = 0.75.
  GetSessionPlayerOps().Update(pad, 0.25f);
  EXPECT_FLOAT_EQ(pad->mCountdown, 0.75f);
}

TEST_F(PlayerSessionTest, VehicleVibrationReachesTheControllerPorts) {
  GetGameSession().InstallHooks();
  // The strength is given to the vehicles' services and read from the port manager, so the value
  // has to pass through the hooks installed just above.
  GetVehicleServices().SetPadVibration(2, 0.7f);
  EXPECT_FLOAT_EQ(ControllerPortManager::Get().GetVibrationStrength(2), 0.7f);
  // The port manager is shared by the whole program, so the vibration is stopped before the test
  // ends.
  ControllerPortManager::Get().StopVibration(-1);
  GetGameSession().RemoveHooks();
}

TEST_F(PlayerSessionTest, VehiclesReadTheActivityAndSetTheCrashFlagOnTheSession) {
  GameSession& session = GetGameSession();
  session.InstallHooks();
  session.SetActivityType(VehicleServices::kActivityRace);
  EXPECT_EQ(GetVehicleServices().GetActivityType(), VehicleServices::kActivityRace);
  GetVehicleServices().SetCrashFlag(1);
  EXPECT_EQ(session.GetCrashFlag(), 1u);
  session.RemoveHooks();
  // Without the session's services the vehicles see neither.
  EXPECT_EQ(GetVehicleServices().GetActivityType(), 0);
  // Writes 0 while the session still holds 1. Had the services stayed connected, the flag would
  // now read 0; writing 1 again would have proved nothing.
  GetVehicleServices().SetCrashFlag(0);
  EXPECT_EQ(session.GetCrashFlag(), 1u);
  // The session outlives the test, so the activity and the crash flag are set back to 0 by hand.
  session.SetActivityType(0);
  session.SetCrashFlag(0);
}

TEST_F(PlayerSessionTest, StartAndTaskListAreReadOnTheSetupsPorts) {
  GameSetup& setup = GetGameSetup();
  // The ports are crossed on purpose: the first viewport reads port 2 and the second reads port 0.
  // An answer that gave the viewport's index instead of its port would be caught.
  setup.mSelections[0].mPort = 2;
  setup.mSelections[1].mPort = 0;
  Press(0, Platform::kPadStart);
  EXPECT_EQ(FindStartPressedPort(1), -1);  // port 0 is the second viewport's
  // With two viewports the search reaches the second selection and returns its port, 0, not its
  // index, 1. With one viewport it stops at port 2, where nothing is pressed.
  EXPECT_EQ(FindStartPressedPort(2), 0);
  Press(0, Platform::kPadStart);
  EXPECT_EQ(FindStartPressedPort(2), -1);  // held, not pressed
  // Port 2 belongs to the first selection. The second identical poll below turns the press into a
  // hold, which no longer counts.
  Press(2, Platform::kPadBack);
  EXPECT_TRUE(IsTaskListButtonPressed());
  Press(2, Platform::kPadBack);
  EXPECT_FALSE(IsTaskListButtonPressed());
}

}  // namespace

namespace {

// The game setup's class 5 reaches Voviv through the player factory: kind
// 11, placed 1.5 above the start.
TEST_F(PlayerSessionTest, ClassFiveMakesVovivThroughTheFactory) {
  GameSession& session = GetGameSession();
  // SetUp replaces only the motorbike's maker, so this vehicle is the real kind and not a scripted
  // one.
  ASSERT_TRUE(session.CreateOfClass(Player::kClassVoviv, "Voviv", 3, kStart, kMatrix33Identity));
  Player* player = session.GetPlayer(0);
  ASSERT_NE(player, nullptr);
  Vehicle* vehicle = player->GetVehicle();
  ASSERT_NE(vehicle, nullptr);
  EXPECT_EQ(vehicle->GetKind(), static_cast<uint32_t>(kEntityKindVoviv));
  ASSERT_NE(vehicle->mpModel, nullptr);
  // The start height is 1, so the model has to stand at 2.5. The lift is looked for on the model,
  // since that is what the physics moves.
  EXPECT_FLOAT_EQ(vehicle->mpModel->mPosition.y, kStart.y + 1.5f);
}

}  // namespace
