// Drivers: the pad driver's values through the default bindings, the stunt
// direction, the edge records and the storage order.
#include "game/controls/Driver.h"

#include <gtest/gtest.h>

#include "Platform/Pads.h"
#include "core/shell/Shell.h"
#include "game/controls/PadManager.h"
#include "game/profiles/Profiles.h"
#include "vehicles/VehicleControls.h"

namespace {

// The pad driver is run on port 1 with the default bindings. Each Step goes from platform state
// through the manager's poll to the driver's Reset, which fetches the bound values and updates
// controls, edges and stunt direction. The tests then read the results, which stay until the next
// Step.
class PadDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Platform::ResetPads();
    Platform::SetPadConnected(1, true);
    ASSERT_TRUE(StartPadManager(PadManager::kStartupDeadZone));
    ProfileRecord::SetDefaultBindings(mBindings, 0);
    mDriver.SetControlBindings(mBindings);
    mDriver.SetPort(1);
  }
  void TearDown() override {
    StopPadManager();
    Platform::ResetPads();
  }
  // One step: the pads read, the driver reset and run.
  void Step(const Platform::PadState& state) {
    // The order matters: Reset works from the manager's last poll, so running it first would give
    // the driver the state of the step before.
    Platform::SetPadState(1, state);
    GetPadManager()->Poll(nullptr);
    mDriver.Reset(1.0f / 60.0f);
  }

  ControlBindingBlock mBindings = {};
  // The driver is built before SetUp starts the pad manager and destroyed after TearDown stops it,
  // so neither end of its life may count on a running manager.
  PadDriver mDriver{nullptr};
};

TEST_F(PadDriverTest, FaceButtonsSwitchAndAnalogueControlsRescale) {
  Platform::PadState state;
  state.analogue[Platform::kPadA] = 50;             // 0.25: a face button, on
  state.analogue[Platform::kPadLeftTrigger] = 60;   // 0.3
  state.analogue[Platform::kPadRightTrigger] = 30;  // 0.15: below the dead zone
  state.sticks[Platform::kPadLeftX] = -32768;       // full left
  Step(state);
  EXPECT_FLOAT_EQ(mDriver.GetControl(0), 1.0f);
  // Analogue controls lose a dead zone of 0.2 and are stretched back to 0..1: (0.3 - 0.2) / 0.8 =
  // 0.125. A face button gives 0 or 1 instead.
  EXPECT_FLOAT_EQ(mDriver.GetControl(7), 0.125f);
  EXPECT_EQ(mDriver.GetControl(9), 0.0f);
  EXPECT_FLOAT_EQ(mDriver.GetControl(2), 1.0f);
  EXPECT_EQ(mDriver.GetControl(3), 0.0f);

  // The face button threshold is exclusive: 40 / 200 = 0.2 is still off, while 50 gave 0.25 and
  // was on.
  state.analogue[Platform::kPadA] = 40;  // 0.2: off
  Step(state);
  EXPECT_EQ(mDriver.GetControl(0), 0.0f);

  // A port outside 0..3 gives nothing.
  mDriver.SetPort(7);
  // The trigger and the stick on pad 1 are still held, so the zeros come from the driver's port
  // and not from an idle pad.
  Step(state);
  EXPECT_EQ(mDriver.GetControl(7), 0.0f);
  mDriver.SetPort(-1);
  Step(state);
  EXPECT_EQ(mDriver.GetControl(2), 0.0f);
}

TEST_F(PadDriverTest, ValuesLandInTheVehicleControlWords) {
  Platform::PadState state;
  state.analogue[Platform::kPadX] = 255;  // actions 11 and 13
  state.sticks[Platform::kPadLeftY] = 32767;
  Step(state);
  const float* words = mDriver.GetControlWords();
  EXPECT_FLOAT_EQ(words[VehicleControls::kDriverWord4], 1.0f);   // action 13
  EXPECT_FLOAT_EQ(words[VehicleControls::kTrickButtonA], 1.0f);  // action 11
  EXPECT_GT(words[VehicleControls::kLeanForward], 0.99f);        // action 4, stick up
  EXPECT_EQ(words[VehicleControls::kLeanBack], 0.0f);
  // Storage order differs from action order: action 13 sits in word 4, actions 4 and 12 each move
  // up by one, and 14 is at its own number again. An action past the end gives -1.
  EXPECT_EQ(Driver::StorageIndex(13), 4);
  EXPECT_EQ(Driver::StorageIndex(4), 5);
  EXPECT_EQ(Driver::StorageIndex(12), 13);
  EXPECT_EQ(Driver::StorageIndex(14), 14);
  EXPECT_EQ(Driver::StorageIndex(33), -1);
}

TEST_F(PadDriverTest, StuntDirectionFollowsTheStickWhileATrickButtonIsHeld) {
  struct Step_ {
    int16_t x, y;
    bool trickA, trickB;
    int32_t expected;
  };
  // The rows run in order on one driver, and the direction carries over: the centred third row
  // still answers 1 from the second. With A the codes are up 1, right 2, down 3, left 4; B adds 4,
  // so right becomes 6. Letting go of both buttons forgets the direction, which is why the last
  // row gives -1.
  const Step_ steps[] = {
      {0, 32767, false, false, -1},     // no trick button
      {0, 32767, true, false, 1},       // up
      {0, 0, true, false, 1},           // centred: the last direction stays
      {32767, 0, true, false, 2},       // right
      {-32768, 0, true, false, 4},      // left
      {0, -32768, true, false, 3},      // down
      {20000, 20000, true, false, 2},   // a true diagonal: the horizontal code
      {20000, -20000, false, true, 6},  // B alone: the second four codes
      {0, 0, false, false, -1},         // released
      {0, 0, true, false, -1},          // held again, never moved: nothing
  };
  for (const Step_& s : steps) {
    Platform::PadState state;
    state.sticks[Platform::kPadLeftX] = s.x;
    state.sticks[Platform::kPadLeftY] = s.y;
    if (s.trickA) state.analogue[Platform::kPadX] = 255;
    if (s.trickB) state.analogue[Platform::kPadY] = 255;
    Step(state);
    EXPECT_EQ(mDriver.GetStuntDirection(), s.expected) << s.x << "," << s.y;
  }
  // The debug switch wins even with no trick button held. It outlives the test, so it is set to -1
  // afterwards; a 5 left behind would force the direction in later tests.
  GetDebugSwitches().mDebugAnimStunt = 5;
  Step(Platform::PadState());
  EXPECT_EQ(mDriver.GetStuntDirection(), 5);
  GetDebugSwitches().mDebugAnimStunt = -1;
}

TEST_F(PadDriverTest, PressedAndReleasedLastOneSnapshot) {
  Platform::PadState down;
  down.analogue[Platform::kPadB] = 255;  // action 1
  struct Case {
    bool down;
    uint32_t pressed, held, released;
  };
  // Pressed and released hold for the one step in which the control changes, held for as long as
  // it is down. The rows are press, hold, release, idle and a second press, which must count as
  // new.
  const Case cases[] = {{true, 1, 1, 0}, {true, 0, 1, 0}, {false, 0, 0, 1}, {false, 0, 0, 0}, {true, 1, 1, 0}};
  for (const Case& c : cases) {
    Step(c.down ? down : Platform::PadState());
    const Driver::Edge& edge = mDriver.GetEdge(1);
    EXPECT_EQ(edge.mbPressed, c.pressed);
    EXPECT_EQ(edge.mbHeld, c.held);
    EXPECT_EQ(edge.mbReleased, c.released);
    EXPECT_EQ(edge.mValue, c.down ? 1.0f : 0.0f);
  }
}

TEST_F(PadDriverTest, TheSchemeComesFromTheFirstProfileWhateverTheCurrentOne) {
  GameDataManager* data = GameDataManager::Create();
  ASSERT_NE(data, nullptr);
  // Scheme 1 binds action 0 to B on this driver only.
  mBindings.Get(0, 1, 0) = ControlBinding{1, 0x80000020u};
  mDriver.SetControlBindings(mBindings);
  mDriver.SetPort(1);
  Platform::PadState state;
  state.analogue[Platform::kPadB] = 255;
  struct Case {
    uint32_t firstScheme, currentScheme;
    int32_t current;
    float action0;
  };
  // B is down throughout, so action 0 reads 1 only when profile 0 has scheme 1. In the first and
  // last rows the current profile has scheme 1, and that must not help.
  const Case cases[] = {{0, 1, 2, 0.0f}, {1, 0, 2, 1.0f}, {1, 0, 0, 1.0f}, {7, 1, 3, 0.0f}};
  for (const Case& c : cases) {
    data->GetProfile(0)->mControlScheme = c.firstScheme;
    data->SetCurrentProfile(c.current);
    // With current 0 both calls reach the same profile. Writing currentScheme there would undo the
    // line above: the third row would end with scheme 0 and B would do nothing.
    data->GetCurrentProfile()->mControlScheme = c.current == 0 ? c.firstScheme : c.currentScheme;
    Step(state);
    EXPECT_EQ(mDriver.GetControl(0), c.action0) << c.firstScheme;
  }
  GameDataManager::Destroy();
}

// Outside a race (no racer, no tracker) its brain writes nothing.
TEST(AIDriver, OwnsABrainThatLeavesTheControlsAtZeroOutsideARace) {
  AIDriver driver(nullptr);
  driver.SetControl(13, 0.5f);
  driver.Reset(0.1f);
  EXPECT_NE(driver.GetBrain(), nullptr);
  EXPECT_EQ(driver.GetControl(0), 0.0f);
  EXPECT_EQ(driver.GetControl(13), 0.5f);  // kept over Reset
  EXPECT_EQ(driver.GetStuntDirection(), -1);
  // The edges are taken in Reset from the values set before it, so 0.5 coming after nothing counts
  // as a press.
  EXPECT_EQ(driver.GetEdge(13).mbPressed, 1u);
}

}  // namespace
