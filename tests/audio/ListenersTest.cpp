// Listening: one listener per viewport on its camera in game, one at the
// origin elsewhere, the listeners' one-shots in front of the first, the
// probe following a player's vehicle, and which vehicles are heard.
#include <vector>

#include "support/GameSoundFixture.h"

namespace {

int32_t gMode = 0;
int32_t gViewports = 1;
cVector3 gCameras[8];
cVector3 gVehicle{0, 0, 0};

class ListenersTest : public GameSoundTest {
 protected:
  void SetUp() override {
    GameSoundTest::SetUp();
    gMode = GameSoundSystem::kInGameMode;
    gViewports = 1;
    for (int i = 0; i < 8; ++i) gCameras[i] = cVector3{float(100 * i), 0.0f, 0.0f};
    SoundInGameHooks inGame;
    inGame.activeMode = [] { return gMode; };
    SetSoundInGameHooks(&inGame);
    SoundSessionHooks hooks;
    hooks.viewportCount = [] { return gViewports; };
    hooks.viewportCamera = [](int32_t i, cVector3* position, cVector3* forward, cVector3* up) {
      *position = gCameras[i];
      *forward = cVector3{0.0f, 0.0f, 2.0f};  // stored divided by its length
      *up = cVector3{0.0f, 3.0f, 0.0f};
      return true;
    };
    SetSoundSessionHooks(&hooks);
    SoundPlayerHooks players;
    players.vehiclePosition = [](const Player*, cVector3* position) {
      *position = gVehicle;
      return true;
    };
    SetSoundPlayerHooks(&players);
  }
};

struct Vehicle : SoundVehicle {
  Vehicle(float x, bool local) : position{x, 0.0f, 0.0f}, local(local) {}
  cVector3 GetSoundPosition() const override { return position; }
  bool IsPlayerLocal() const override { return local; }
  cVector3 position;
  bool local;
};

TEST_F(ListenersTest, InGameEachViewportHasAListenerOnItsCamera) {
  gViewports = 2;
  mpSound->Update(0.1f);
  EXPECT_EQ(mpSound->GetListenerCount(), 2);
  EXPECT_EQ(SoundManager::Instance()->ListenerCount(), 2u);
  for (int32_t i = 0; i < 2; ++i) {
    const cSoundListener* listener = mpSound->GetListener(i);
    EXPECT_EQ(listener->GetPosition().x, gCameras[i].x);
    EXPECT_EQ(listener->GetProbePosition().x, gCameras[i].x);
    EXPECT_EQ(listener->GetFront().z, 1.0f);
    EXPECT_EQ(listener->GetTop().y, 1.0f);
  }
  // From two viewports to one: both go and the first comes back alone.
  gViewports = 1;
  mpSound->Update(0.1f);
  EXPECT_EQ(mpSound->GetListenerCount(), 1);
  EXPECT_EQ(SoundManager::Instance()->ListenerCount(), 1u);
  EXPECT_TRUE(mpSound->GetListener(0)->IsLinked());
  EXPECT_FALSE(mpSound->GetListener(1)->IsLinked());
  // The listener's one-shots go one unit in front of the first listener.
  mpSound->UpdateListeners(0.1f);
  EXPECT_TRUE(mpSound->GetListenerOneShots().IsPositionPending());
}

TEST_F(ListenersTest, MoreThanFourViewportsGiveTheFirstFourListenersWithOneMessage) {
  gViewports = 6;
  mpSound->Update(0.1f);
  mpSound->Update(0.1f);
  EXPECT_EQ(mpSound->GetListenerCount(), 4);
  EXPECT_EQ(SoundManager::Instance()->ListenerCount(), 4u);
  EXPECT_EQ(mDebug.Count("6 viewports; the first 4 have listeners"), 1);
  EXPECT_EQ(mpSound->GetListener(3)->GetPosition().x, 300.0f);
}

TEST_F(ListenersTest, OutsideTheGameOneListenerSitsAtTheOriginFacingX) {
  gViewports = 3;
  mpSound->Update(0.1f);
  gMode = 0;
  mpSound->Update(0.1f);
  EXPECT_EQ(mpSound->GetListenerCount(), 1);
  EXPECT_EQ(SoundManager::Instance()->ListenerCount(), 1u);
  const cSoundListener* listener = mpSound->GetListener(0);
  EXPECT_EQ(listener->GetPosition().x, 0.0f);
  EXPECT_EQ(listener->GetProbePosition().x, 0.0f);
  EXPECT_EQ(listener->GetFront().x, 1.0f);
  EXPECT_EQ(listener->GetTop().y, 1.0f);
  EXPECT_FLOAT_EQ(listener->GetRight().z, -1.0f);  // top × front
}

TEST_F(ListenersTest, AListenerFollowingAPlayerTakesItsReverbProbeFromTheVehicle) {
  gVehicle = cVector3{5.0f, 6.0f, 7.0f};
  Player* player = reinterpret_cast<Player*>(&gVehicle);  // an opaque handle to the hooks
  mpSound->SetListenerFollowsPlayer(0, player);
  mpSound->Update(0.1f);
  EXPECT_EQ(mpSound->GetListener(0)->GetProbePosition().y, 6.0f);
  EXPECT_EQ(mpSound->GetListener(0)->GetPosition().y, 0.0f);
  mpSound->UnloadLevelSounds(0);
  mpSound->Update(0.1f);
  EXPECT_EQ(mpSound->GetListener(0)->GetProbePosition().y, 0.0f);
}

TEST_F(ListenersTest, TheNearestFourOtherVehiclesAreHeardAndLocalOnesAlways) {
  // Slot order 0..5: distances 50, 10, 40, 10 (a tie), 30 from the listener at
  // the origin, and a local player's vehicle far away.
  std::vector<Vehicle> vehicles{{50, false}, {10, false}, {-40, false}, {10, false}, {30, false}, {900, true}};
  for (Vehicle& v : vehicles) mpSound->AddVehicleSounds(&v);
  EXPECT_EQ(mpSound->GetVehicleSetCount(), 6);
  EXPECT_EQ(mpSound->GetPlayerVehicleSetCount(), 1);
  EXPECT_EQ(mpSound->GetVehicleSet(5)->GetAudibility(), VehicleSoundSet::kLocal);
  mpSound->Update(0.1f);
  const int32_t kHeard[] = {-1, 0, 0, 0, 0, 1};
  for (int32_t slot = 0; slot < 6; ++slot)
    EXPECT_EQ(mpSound->GetVehicleSet(slot)->GetAudibility(), kHeard[slot]) << slot;
  // A second listener near the farthest brings it in; the farthest from both goes.
  gViewports = 2;
  gCameras[1] = cVector3{52.0f, 0.0f, 0.0f};
  mpSound->Update(0.1f);
  EXPECT_EQ(mpSound->GetVehicleSet(0)->GetAudibility(), 0);
  EXPECT_EQ(mpSound->GetVehicleSet(2)->GetAudibility(), -1);
  // Four others or fewer: all heard.
  mpSound->RemoveVehicleSounds(&vehicles[1]);
  mpSound->Update(0.1f);
  for (int32_t slot : {0, 2, 3, 4}) EXPECT_EQ(mpSound->GetVehicleSet(slot)->GetAudibility(), 0) << slot;
  EXPECT_EQ(mpSound->GetVehicleSet(1), nullptr);
  mpSound->RemoveVehicleSounds(&vehicles[1]);  // no set: nothing changes
  EXPECT_EQ(mpSound->GetVehicleSetCount(), 5);
  // Sets go before their vehicles.
  for (Vehicle& v : vehicles) mpSound->RemoveVehicleSounds(&v);
}

TEST_F(ListenersTest, ANinthVehicleFindsNoSlot) {
  std::vector<Vehicle> vehicles(9, Vehicle(1.0f, false));
  const uint32_t children = SoundManager::Instance()->GetRoot().ControlChildCount();
  for (Vehicle& v : vehicles) mpSound->AddVehicleSounds(&v);
  EXPECT_EQ(mpSound->GetVehicleSetCount(), 8);
  // Each set registers itself, its engine and its collision sounds.
  EXPECT_EQ(SoundManager::Instance()->GetRoot().ControlChildCount(), children + 8 * 3);
  for (int32_t slot = 0; slot < 8; ++slot) EXPECT_EQ(mpSound->GetVehicleSet(slot)->GetVehicle(), &vehicles[slot]);
  mpSound->RemoveVehicleSounds(&vehicles[8]);
  EXPECT_EQ(mpSound->GetVehicleSetCount(), 8);
  // Riders the same way, without counts.
  std::vector<SoundRider> riders(9);
  for (SoundRider& r : riders) mpSound->AddRiderSounds(&r);
  EXPECT_EQ(mpSound->GetRiderSet(7)->GetRider(), &riders[7]);
  mpSound->RemoveRiderSounds(&riders[3]);
  EXPECT_EQ(mpSound->GetRiderSet(3), nullptr);
  mpSound->AddRiderSounds(&riders[8]);
  EXPECT_EQ(mpSound->GetRiderSet(3)->GetRider(), &riders[8]);
  for (Vehicle& v : vehicles) mpSound->RemoveVehicleSounds(&v);
  for (SoundRider& r : riders) mpSound->RemoveRiderSounds(&r);
}

}  // namespace
