// The effects object as the installed vehicle hooks run it: the calls a
// vehicle's player update makes (frame, the wheels' two steps, final) reach
// each family's operations in the order of its kind, and a respot's reset
// of the effects manager clears the level's strips.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/DebugCapture.h"
#include "vehicles/VehicleDoubles.h"
#include "vehicles/VehicleRenderHooks.h"
#include "world/ObjectList.h"
#include "worldfx/effects/cEffectsManager.h"
#include "worldfx/vehiclefx/VehicleEffects.h"
#include "worldfx/vehiclefx/VehicleEmitters.h"
#include "worldfx/vehiclefx/VehicleFx.h"

namespace {

using Calls = std::vector<std::string>;

// A family over a vehicle state of its own, writing down each operation.
class RecordingFamily : public cVehicleEffects {
 public:
  RecordingFamily(int32_t fireTrails, Calls* calls)
      : cVehicleEffects(&mState), mFireTrails(fireTrails), mpCalls(calls) {}
  void Init() override { Note("Init"); }
  void CreateLights(const PointSet*) override { Note("CreateLights"); }
  void ResetLights() override { Note("ResetLights"); }
  void StopEmitters() override { Note("StopEmitters"); }
  void UpdateSkidMarks(int32_t wheel, float) override { Note("Skid " + std::to_string(wheel)); }
  void UpdateFireTrail(int32_t wheel, float) override { Note("Fire " + std::to_string(wheel)); }
  void UpdateGroundSpray() override { Note("Spray"); }
  void UpdateVisibility(float) override { Note("Visibility"); }
  void Update(float, uint32_t hidden) override { Note(hidden != 0 ? "Update hidden" : "Update"); }
  int32_t GetNumFireTrails() const override { return mFireTrails; }

 private:
  void Note(std::string call) { mpCalls->push_back(std::move(call)); }
  EffectsVehicleState mState;
  int32_t mFireTrails;
  Calls* mpCalls;
};

// The hooks a vehicle's player update calls: the frame, wheel step 0 for
// each wheel (the bike's only while the game runs), step 1 for each, final.
void PlayerUpdate(cVehicleEffects* effects, int32_t wheels, bool skids, uint32_t hidden) {
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  const float dt = 1.0f / 60.0f;
  hooks.EffectsFrame(effects, dt);
  if (skids)
    for (int32_t w = 0; w < wheels; ++w) hooks.EffectsWheel(effects, 0, w, dt);
  for (int32_t w = 0; w < wheels; ++w) hooks.EffectsWheel(effects, 1, w, dt);
  hooks.EffectsFinal(effects, dt, hidden);
}

class VehicleEffectsHooksTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallVehicleRenderHooks(); }
  void TearDown() override { RemoveVehicleRenderHooks(); }
};

TEST_F(VehicleEffectsHooksTest, EachKindsFrameRunsItsOperationsInOrder) {
  struct Case {
    const char* kind;
    int32_t wheels, fireTrails;
    bool skids;
    Calls expected;
  };
  // The frame step runs UpdateVisibility for every kind: only the bike's
  // does anything.
  const Case cases[] = {
      {"ATV",
       4,
       4,
       true,
       {"Visibility", "Spray", "Skid 0", "Skid 1", "Skid 2", "Skid 3", "Fire 0", "Fire 1", "Fire 2", "Fire 3",
        "Update"}},
      {"bike running", 2, 2, true, {"Visibility", "Spray", "Skid 0", "Skid 1", "Fire 0", "Fire 1", "Update"}},
      {"bike paused", 2, 2, false, {"Visibility", "Spray", "Fire 0", "Fire 1", "Update"}},
      {"car", 4, 0, true, {"Visibility", "Spray", "Skid 0", "Skid 1", "Skid 2", "Skid 3", "Update"}},
      {"trike",
       3,
       3,
       true,
       {"Visibility", "Spray", "Skid 0", "Skid 1", "Skid 2", "Fire 0", "Fire 1", "Fire 2", "Update"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Calls calls;
    RecordingFamily family(c.fireTrails, &calls);
    PlayerUpdate(&family, c.wheels, c.skids, 0);
    EXPECT_EQ(calls, c.expected);
  }
}

TEST_F(VehicleEffectsHooksTest, TheHiddenFlagReachesUpdateAndAResetReappliesIt) {
  Calls calls;
  RecordingFamily family(0, &calls);
  PlayerUpdate(&family, 0, true, 1);
  GetVehicleRenderHooks().EffectsReset(&family);
  EXPECT_EQ(calls, (Calls{"Visibility", "Spray", "Update hidden", "ResetLights", "StopEmitters"}));
  // No object: nothing runs and nothing breaks.
  PlayerUpdate(nullptr, 4, true, 0);
  GetVehicleRenderHooks().EffectsReset(nullptr);
}

// Records the manager's steps without running them.
class StepRecorder : public EffectsServices {
 public:
  void Run(EffectsStep step, cEffectsManager&) override { mSteps.push_back(GetEffectsStepName(step)); }
  Calls mSteps;
};

TEST_F(VehicleEffectsHooksTest, ARespotResetsTheLevelsEffectsManagerQuietly) {
  DebugCapture capture;
  // Between levels there is none to reset.
  GetVehicleRenderHooks().ResetEffectsManager();
  StepRecorder steps;
  {
    cEffectsManager effects(&steps);
    steps.mSteps.clear();
    GetVehicleRenderHooks().ResetEffectsManager();
    EXPECT_EQ(steps.mSteps, (Calls{"ResetSkidStrips", "ClearLightTrails"}));
    steps.mSteps.clear();
  }
  EXPECT_EQ(capture.Text().find("not built yet"), std::string::npos) << capture.Text();
}

}  // namespace

// Mended: the emitters read the stunt state word for the fire trail's special
// state, so a player on its aftertouch never laid a trail; they now ask the
// player, as the fire trail's rule is the player's.
TEST(VehicleEmitterView, TheFireTrailStateIsThePlayersOwnAnswer) {
  ASSERT_TRUE(ObjectList::InitDefaults());
  {
    struct SpecialPlayer : vehicles_test::RecordingPlayer {
      using RecordingPlayer::RecordingPlayer;
      bool IgnoresGroundContact() const override { return mbSpecial; }
      int32_t GetStateWord() override { return mStateWord; }
      bool mbSpecial = false;
      int32_t mStateWord = 0;
    };
    vehicles_test::CallLog log;
    vehicles_test::FakeServices services(&log);
    SpecialPlayer player(&log);
    vehicles_test::ScriptedVehicle vehicle(&player, &log);
    VehicleEmitterView view(&vehicle);
    struct Case {
      bool special;
      int32_t stateWord;
      uint32_t expected;
    };
    for (const Case& c : {Case{false, 0, 0u}, Case{true, 0, 1u}, Case{false, 16, 0u}}) {
      player.mbSpecial = c.special;
      player.mStateWord = c.stateWord;
      view.Refresh();
      EXPECT_EQ(view.mbIgnoresGroundContact, c.expected) << c.special << " " << c.stateWord;
    }
  }
  ObjectList::Shutdown();
}
