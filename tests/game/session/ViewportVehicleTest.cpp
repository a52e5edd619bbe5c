// The vehicle a viewport follows, as the session tells the vehicles: the
// viewport's own driver's vehicle, which is what lets a respot put that
// viewport's cameras back behind the bike and a trick reset bring back the
// chase camera, and leaves the other viewports alone.
#include <gtest/gtest.h>

#include "Kiln/DebugOutput.h"
#include "Platform/Pads.h"
#include "game/controls/Controls.h"
#include "game/session/GameSession.h"
#include "game/session/GameSessionHooks.h"
#include "gui/display/Display.h"
#include "support/ContentFolder.h"
#include "support/DebugCapture.h"
#include "vehicles/VehicleDoubles.h"
#include "vehicles/VehicleServices.h"
#include "world/ObjectList.h"
#include "world/WorldHooks.h"
#include "worldfx/cameras/CameraKinds.h"
#include "worldfx/cameras/cCameraDirector.h"
#include "worldfx/view/Viewport.h"

namespace {

uint32_t gNextId = 0;
Vehicle* MakeVehicle(Player& player, uint8_t, const char*, const cVector3&, const cMatrix33&) {
  auto* vehicle = new vehicles_test::ScriptedVehicle(&player, nullptr);
  vehicle->SetId(gNextId++);
  return vehicle;
}

class ViewportVehicleTest : public ContentFolderTest {
 protected:
  void SetUp() override {
    ContentFolderTest::SetUp();
    ASSERT_TRUE(ObjectList::InitDefaults());
    Platform::ResetPads();
    ASSERT_TRUE(StartPadManager(PadManager::kStartupDeadZone));
    InstallPlayerServices();
    SetPlayerVehicleMaker(Player::kClassMotorbike, &MakeVehicle);
    GetGameSetup().Reset();
    GetGameSession().StartLoadingScreen();
    SetVehicleServices(&mServices);
    gNextId = 0x00A10001u;
  }
  void TearDown() override {
    SetVehicleServices(nullptr);
    GetGameSession().UnloadLevel();
    SetPlayerVehicleMaker(Player::kClassMotorbike, nullptr);
    SetSessionPlayerOps(nullptr);
    SetPlayerHooks(nullptr);
    GetGameSetup().Reset();
    StopPadManager();
    Platform::ResetPads();
    ObjectList::Shutdown();
    ContentFolderTest::TearDown();
  }

  SessionVehicleServices mServices;
};

TEST_F(ViewportVehicleTest, EachViewportAnswersItsDriversVehicleAndOnlyItsCamerasReset) {
  DisplayManager display(4, 0);
  GameSession& session = GetGameSession();
  for (int32_t i = 0; i < 2; ++i)
    ASSERT_TRUE(session.CreateBike("QX_Dirt_1", kControllerAI, cVector3(float(i), 0, 0), kMatrix33Identity));
  ASSERT_TRUE(session.Viewports().CreateViewports(3));
  Vehicle* first = session.GetPlayer(0)->GetVehicle();
  Vehicle* second = session.GetPlayer(1)->GetVehicle();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Viewport 0 follows slot 1's rider, 1 slot 0's; viewport 2 follows no one.
  session.GetViewport(0)->SetDriver(session.GetPlayer(1));
  session.GetViewport(1)->SetDriver(session.GetPlayer(0));

  const struct {
    int32_t mViewport;
    uint32_t mId;
  } cases[] = {{0, second->GetId()}, {1, first->GetId()}, {2, 0u}, {3, 0u}, {-1, 0u}};
  for (const auto& c : cases) EXPECT_EQ(mServices.GetViewportVehicleId(c.mViewport), c.mId) << c.mViewport;
  // The player a viewport shows, which the camera switch and the bail
  // camera act for, is its driver too.
  EXPECT_EQ(mServices.GetViewportPlayer(0), session.GetPlayer(1));
  EXPECT_EQ(mServices.GetViewportPlayer(1), session.GetPlayer(0));
  EXPECT_EQ(mServices.GetViewportPlayer(2), nullptr);
  EXPECT_EQ(mServices.GetViewportPlayer(-1), nullptr);

  const bool shown = ShowDebugTraces(true);
  {
    DebugCapture debug;
    second->ResetViewingCameras();
    EXPECT_EQ(debug.Count("Cameras: viewport 0 reset behind its vehicle"), 1) << debug.Text();
    EXPECT_EQ(debug.Count("reset behind its vehicle"), 1) << "only the viewport that follows it";
  }

  // A trick reset brings back the chase camera of the viewports that follow
  // the vehicle; the others keep the camera they show.
  for (int32_t v = 0; v < 3; ++v) mServices.SetFollowCamera(v, cFollowCameraGroup::kBail);
  static_cast<TrickVehicle*>(first)->ResetTrickState(0, first->GetId());
  EXPECT_EQ(mServices.GetFollowCamera(0), cFollowCameraGroup::kBail);
  EXPECT_EQ(mServices.GetFollowCamera(1), cFollowCameraGroup::kChase);
  EXPECT_EQ(mServices.GetFollowCamera(2), cFollowCameraGroup::kBail);
  ShowDebugTraces(shown);

  for (int32_t v = 0; v < 3; ++v) session.GetViewport(v)->SetDriver(nullptr);
  // While the display, which owns the viewports, still lives.
  session.UnloadLevel();
}

}  // namespace
