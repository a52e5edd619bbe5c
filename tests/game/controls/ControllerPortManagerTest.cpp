// Controller ports over a started pad manager: vibration strengths and their
// decay in real time, the locks of pulled pads and the pad-removed box.
#include "game/controls/ControllerPortManager.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Pads.h"
#include "game/controls/PadManager.h"
#include "physics/sim/cSimWorld.h"
#include "support/DebugCapture.h"

namespace {

// The tests share a fresh mPorts over pads 0 and 1, both already in. A change made through
// Platform reaches the manager only at the next Poll, and the ports at the Update after it, so a
// test changes the pad first and then calls Frame. Tests of vibration alone call Update without a
// poll.
class ControllerPortsTest : public ::testing::Test {
 protected:
  // The pads go in before the manager starts, so it takes them as present and not as newly
  // inserted. A second start is refused while a manager runs, which is why TearDown has to stop
  // this one.
  void SetUp() override {
    Platform::ResetPads();
    Platform::SetPadConnected(0, true);
    Platform::SetPadConnected(1, true);
    ASSERT_TRUE(StartPadManager(PadManager::kStartupDeadZone));
    Poll();
  }
  void TearDown() override {
    // The runner is static and would stay set for later tests, some of which count on having none.
    ControllerPortManager::SetPadRemovedDialogRunner(nullptr);
    StopPadManager();
    Platform::ResetPads();
  }
  static void Poll() { GetPadManager()->Poll(nullptr); }
  // One frame: the poll, then the ports.
  void Frame(float dt = 1.0f / 60.0f) {
    Poll();
    mPorts.Update(dt);
  }
  static void PressStart(int port, bool down) {
    Platform::PadState state;
    if (down) state.buttons = Platform::kPadStart;
    Platform::SetPadState(port, state);
  }

  ControllerPortManager mPorts;
};

TEST_F(ControllerPortsTest, StrengthsAreClampedAndDecayAfterASecond) {
  struct Case {
    float strength, stored;
  };
  // NaN fails every ordered comparison, so it gets its own row beside the plain out-of-range
  // values. The last row leaves 0.6 running for the time checks below.
  for (const Case& c : {Case{1.7f, 1.0f}, Case{-0.2f, 0.0f}, Case{NAN, 0.0f}, Case{0.6f, 0.6f}}) {
    mPorts.SetVibration(1, c.strength);
    EXPECT_EQ(mPorts.GetVibrationStrength(1), c.stored) << c.strength;
  }
  mPorts.Update(0.5f);
  EXPECT_FLOAT_EQ(mPorts.GetVibrationTime(1), 0.5f);
  // Storing 0 also sets the run time back to 0.
  mPorts.SetVibration(1, -0.2f);
  EXPECT_EQ(mPorts.GetVibrationTime(1), 0.0f);
  mPorts.SetVibration(7, 0.9f);  // ignored

  PadManager& pads = *GetPadManager();
  mPorts.SetVibration(0, 0.5f);
  // The strength holds for one second and then falls by the time beyond it: 0.5 - (1.1 - 1.0) =
  // 0.4, on both motors of the pad.
  mPorts.Update(1.1f);
  EXPECT_FLOAT_EQ(pads.GetMotorTarget(0, 0), 0.4f);
  EXPECT_FLOAT_EQ(pads.GetMotorTarget(0, 1), 0.4f);
  mPorts.Update(0.1f);  // 1.2 s: 0.3, which the motors take as nothing
  EXPECT_EQ(pads.GetMotorTarget(0, 0), 0.0f);
  EXPECT_EQ(pads.GetMotorTarget(0, 1), 0.0f);
}

TEST_F(ControllerPortsTest, DecayRunsOnRealTimeAndSurvivesAStoppedWorld) {
  cSimWorld world;
  // The scale is a global, so it is kept here and put back at the end. The checks in between are
  // EXPECTs, which do not leave the test early.
  const float savedScale = PhysicsScale;
  PadManager& pads = *GetPadManager();
  struct Case {
    float physicsScale, dt, target;
  };
  // At half speed 0.55 s of game time are 1.1 s of real time; with the world
  // stopped (or a broken scale) the frame time counts as it is.
  const Case cases[] = {{0.5f, 0.55f, 0.4f}, {0.0f, 1.1f, 0.4f}, {INFINITY, 1.1f, 0.4f}, {1.0f, 0.5f, 0.5f}};
  // The first row runs 0.55 / 0.5 = 1.1 s. Dividing by a scale of 0 would give an endless time,
  // and by infinity no time at all. The last row stays under one second, so its 0.5 has not begun
  // to fall.
  for (const Case& c : cases) {
    PhysicsScale = c.physicsScale;
    // Zero first clears the time left by the row before; the rows would otherwise depend on each
    // other.
    mPorts.SetVibration(0, 0.0f);
    mPorts.SetVibration(0, 0.5f);
    mPorts.Update(c.dt);
    EXPECT_TRUE(std::isfinite(mPorts.GetVibrationTime(0))) << c.physicsScale;
    EXPECT_FLOAT_EQ(pads.GetMotorTarget(0, 0), c.target) << c.physicsScale;
  }
  PhysicsScale = savedScale;
}

TEST_F(ControllerPortsTest, SwitchedOffPortsStayStill) {
  PadManager& pads = *GetPadManager();
  mPorts.SetVibration(0, 0.9f);
  mPorts.SetVibration(1, 0.9f);
  // The switch comes first and the port second, with -1 for all ports. Switching port 1 off drops
  // its stored strength at once and leaves port 0 at 0.9.
  mPorts.EnableVibration(0, 1);
  EXPECT_EQ(mPorts.GetVibrationStrength(1), 0.0f);
  // A strength set while the port is off must not reach the motor.
  mPorts.SetVibration(1, 0.9f);
  mPorts.Update(0.1f);
  EXPECT_FLOAT_EQ(pads.GetMotorTarget(0, 0), 0.9f);
  EXPECT_EQ(pads.GetMotorTarget(1, 0), 0.0f);
  mPorts.EnableVibration(0, -1);
  EXPECT_EQ(mPorts.GetVibrationStrength(0), 0.0f);
  EXPECT_EQ(mPorts.IsVibrationEnabled(0), 0u);
  // Port 9 is out of range, so port 3 is still off from the -1 call above.
  mPorts.EnableVibration(1, 9);  // ignored
  EXPECT_EQ(mPorts.IsVibrationEnabled(3), 0u);
  mPorts.EnableVibration(1, -1);
  EXPECT_EQ(mPorts.IsVibrationEnabled(3), 1u);
}

TEST_F(ControllerPortsTest, PortSetCountsItsPortsAndKeepsLockedOnes) {
  mPorts.Assign(1, 0);
  // Port 1 now holds slots 0 and 2 but counts once: the count is 1 and the mask 1 << 1 = 2.
  mPorts.Assign(1, 2);
  mPorts.Assign(2, 5);  // no slot 5
  EXPECT_EQ(mPorts.GetActiveCount(), 1);
  EXPECT_EQ(mPorts.GetActiveMask(), 2u);
  EXPECT_EQ(mPorts.GetSlotPort(0), 1);
  // A port is free when its pad is in and not locked; being in use does not matter.
  EXPECT_TRUE(mPorts.IsFreePort(1));
  EXPECT_FALSE(mPorts.IsFreePort(2));  // no pad
  mPorts.Add(3);
  mPorts.Remove(3);
  // The second removal finds the port gone and must not lower the count again.
  mPorts.Remove(3);
  EXPECT_EQ(mPorts.GetActiveCount(), 1);

  Platform::SetPadConnected(1, false);
  DebugCapture capture;
  Frame();
  EXPECT_EQ(mPorts.GetLockedMask(), 2);
  mPorts.Remove(1);  // locked: stays in use
  EXPECT_TRUE(mPorts.IsPortActive(1));
  // Unlike Remove, Clear takes out locked ports too.
  mPorts.Clear();
  EXPECT_EQ(mPorts.GetActiveCount(), 0);
}

TEST_F(ControllerPortsTest, PulledPadLocksAndKeepsTheBoxUntilStart) {
  mPorts.Add(0);
  mPorts.Add(1);
  DebugCapture capture;
  Frame();
  EXPECT_FALSE(mPorts.IsDialogOpen());
  EXPECT_EQ(mPorts.GetConnectedCount(), 2);

  Platform::SetPadConnected(1, false);
  Frame();
  EXPECT_TRUE(mPorts.IsDialogOpen());
  EXPECT_EQ(mPorts.GetReportedPort(), 1);
  EXPECT_EQ(mPorts.GetLockedMask(), 2);
  EXPECT_EQ(mPorts.GetConnectedCount(), 1);
  EXPECT_TRUE(capture.Contains("no display for the pad-removed box"));

  Platform::SetPadConnected(1, true);
  // A pad put back reads as inserted for one poll. Three frames get past that and show that
  // waiting does not lift the lock.
  for (int frame = 0; frame < 3; ++frame) Frame();
  EXPECT_TRUE(mPorts.IsDialogOpen());  // back, but locked
  EXPECT_FALSE(mPorts.IsFreePort(1));

  PressStart(0, true);  // start on another port unlocks only that port
  Frame();
  EXPECT_TRUE(mPorts.IsDialogOpen());
  PressStart(1, true);
  Frame();
  EXPECT_FALSE(mPorts.IsDialogOpen());
  EXPECT_EQ(mPorts.GetLockedMask(), 0);
  PressStart(1, false);
  Frame();
  EXPECT_FALSE(mPorts.IsDialogOpen());
  // The box stayed open over several frames, yet the message came only once.
  EXPECT_EQ(capture.Count("no display for the pad-removed box"), 1);
}

TEST_F(ControllerPortsTest, NoPortsInUseRaiseNothing) {
  Platform::SetPadConnected(0, false);
  Frame();
  Frame();
  EXPECT_FALSE(mPorts.IsDialogOpen());
  EXPECT_EQ(mPorts.GetLockedMask(), 0);
  EXPECT_EQ(mPorts.GetConnectedCount(), 1);
}

// The runner lambda captures nothing, so it passes its arguments out and reaches the ports through
// these two globals.
std::string gRunnerCall;
ControllerPortManager* gpRunnerPorts = nullptr;

TEST_F(ControllerPortsTest, TheBoxRunsUntilThePadIsBackAndStartPressed) {
  gpRunnerPorts = &mPorts;
  ControllerPortManager::SetPadRemovedDialogRunner(
      [](ControllerPortManager& ports, float scale, const char* id, const char* title, const char* message) {
        EXPECT_EQ(&ports, gpRunnerPorts);
        gRunnerCall = std::string(id) + "|" + title + "|" + message + "|" + std::to_string(scale);
        // The box's own loop: frames go on while it polls the manager.
        Platform::SetPadConnected(0, true);
        // The runner blocks inside Frame, so these updates run before Frame has returned. Start is
        // down in pass 5 only, and the limit of 100 keeps a box that never closes from hanging the
        // test.
        for (int frame = 0; frame < 100 && !gpRunnerPorts->IsDialogClosed(); ++frame) {
          Platform::PadState state;
          if (frame == 5) state.buttons = Platform::kPadStart;
          Platform::SetPadState(0, state);
          GetPadManager()->Poll(nullptr);
          gpRunnerPorts->Update(1.0f / 60.0f);
        }
      });
  mPorts.Add(0);
  Platform::SetPadConnected(0, false);
  Frame();
  // Searching backwards from position 0 can match only at the start, so this checks the id and
  // leaves title, message and scale open.
  EXPECT_EQ(gRunnerCall.rfind("PadRemovedDialog|", 0), 0u) << gRunnerCall;
  EXPECT_TRUE(mPorts.IsDialogClosed());
  EXPECT_EQ(mPorts.GetLockedMask(), 0);
}

}  // namespace
