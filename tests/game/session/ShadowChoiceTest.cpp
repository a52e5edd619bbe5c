// The session's shadow choice over real players with recording vehicles:
// every vehicle is asked its priority in slot order, the two strictly
// highest draw (best first), and the scene pass asks every vehicle for its
// projected shadow.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Pads.h"
#include "game/controls/Controls.h"
#include "game/session/GameSession.h"
#include "support/ContentFolder.h"
#include "vehicles/VehicleDoubles.h"
#include "world/ObjectList.h"
#include "world/WorldHooks.h"

namespace {

// Feeds the session's shadow choice made-up priorities and checks the exact order of the calls it
// makes on the vehicles. Each vehicle takes a number from gMade as it is made, answers its
// priority from gPriorities at that number, and logs its calls in gCalls. The test empties gCalls
// before each pass, so one comparison covers which vehicles were asked, which drew and in what
// order.
std::vector<std::string> gCalls;
std::vector<float> gPriorities;

class ShadowVehicleDouble : public vehicles_test::ScriptedVehicle {
 public:
  ShadowVehicleDouble(Player* player, int32_t index) : ScriptedVehicle(player, nullptr), mIndex(index) {}
  float UpdateEffectTargets() override {
    gCalls.push_back("update " + std::to_string(mIndex));
    // gPriorities must already hold an entry for each vehicle made, as the index is not checked.
    return gPriorities[size_t(mIndex)];
  }
  void RenderEffectsTarget() override { gCalls.push_back("render " + std::to_string(mIndex)); }
  float GetLightLevel() override {
    gCalls.push_back("project " + std::to_string(mIndex));
    return 1.0f;
  }

 private:
  int32_t mIndex;
};

int32_t gMade = 0;
Vehicle* MakeVehicle(Player& player, uint8_t, const char*, const cVector3&, const cMatrix33&) {
  return new ShadowVehicleDouble(&player, gMade++);
}

class ShadowChoiceTest : public ContentFolderTest {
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
    // Numbers restart at 0 for each test, so that a vehicle's number matches its slot when bikes
    // fill the empty session in order.
    gMade = 0;
    gCalls.clear();
  }
  void TearDown() override {
    // Unloaded first, while the vehicle maker, pads and object list are still in place.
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
};

TEST_F(ShadowChoiceTest, TheTwoStrictlyHighestDrawBestFirst) {
  const struct {
    std::vector<float> priorities;
    std::vector<std::string> renders;
  } cases[] = {
      {{0.5f, 2.0f, 1.0f, 3.0f}, {"render 3", "render 1"}},
      {{0.0f, 0.0f, 0.0f, 0.0f}, {}},                        // a priority of 0 is never chosen
      {{1.0f, 1.0f, 0.0f, 0.0f}, {"render 0", "render 1"}},  // ties keep the earlier slot
      {{0.0f, 3.4028235e38f, 0.0f, 0.2f}, {"render 1", "render 3"}},
  };
  GameSession& session = GetGameSession();
  // The same four bikes serve all the cases, so a choice kept from the first case would show up as
  // extra renders in the second, which expects none.
  for (int32_t i = 0; i < 4; ++i)
    ASSERT_TRUE(session.CreateBike("QX_Dirt_1", kControllerAI, cVector3(float(i), 0, 0), kMatrix33Identity));
  for (const auto& c : cases) {
    gPriorities = c.priorities;
    gCalls.clear();
    session.UpdateEffectTargets();
    std::vector<std::string> expected = {"update 0", "update 1", "update 2", "update 3"};
    expected.insert(expected.end(), c.renders.begin(), c.renders.end());
    EXPECT_EQ(gCalls, expected);
  }

  gCalls.clear();
  // The last case drew just slots 1 and 3, yet all four are expected here: projection does not
  // follow the choice.
  session.ProjectPlayerShadows();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"project 0", "project 1", "project 2", "project 3"}));
}

}  // namespace
