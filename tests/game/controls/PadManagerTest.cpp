// The pad manager over scripted platform ports: stick normalisation, button
// edges, the query order, pulled pads, the motors and their stop.
#include "game/controls/PadManager.h"

#include <gtest/gtest.h>

#include "Platform/Pads.h"
#include "gui/base/Base.h"
#include "support/DebugCapture.h"

namespace {

using Request = PadManager::Request;

// Most tests build their own PadManager on the stack over scripted ports; the last one uses the
// shared manager. Input set through Set is unseen until Poll, which takes a snapshot, works out
// the edges against the one before and sends motor requests. Queries and values then answer from
// that snapshot. Resetting the platform on both sides keeps pads and motor refusals from leaking
// between tests.
class PadManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { Platform::ResetPads(); }
  void TearDown() override { Platform::ResetPads(); }

  // A failed ASSERT in these helpers leaves only the helper; the test itself goes on with the
  // failure recorded.
  void Insert(int port) { ASSERT_TRUE(Platform::SetPadConnected(port, true)); }
  void Set(int port, const Platform::PadState& state) { ASSERT_TRUE(Platform::SetPadState(port, state)); }
};

TEST_F(PadManagerTest, SticksNormaliseThroughTheRadialDeadZone) {
  Insert(0);
  PadManager pads;
  struct Case {
    int16_t raw;
    float expected;
  };
  // Both ends of the raw range must reach exactly full, though 32767 is one step short of 32768.
  // The other axis of each stick is 0, so the stick's length is the raw value itself, and 7000 is
  // cut to 0 in either direction.
  const Case cases[] = {{0, 0.0f}, {32767, 1.0f}, {-32768, -1.0f}, {7000, 0.0f}, {-7000, 0.0f}};
  for (const Case& c : cases) {
    Platform::PadState state;
    state.sticks[Platform::kPadLeftX] = c.raw;
    state.sticks[Platform::kPadRightY] = c.raw;
    Set(0, state);
    pads.Poll(nullptr);
    EXPECT_NEAR(pads.GetPort(0).mStick[0], c.expected, 1e-6f) << c.raw;
    EXPECT_NEAR(pads.GetPort(0).mStick[3], c.expected, 1e-6f) << c.raw;
  }
}

TEST_F(PadManagerTest, HeldButtonsAnswerWentDownThenHeld) {
  Insert(1);
  PadManager pads;
  Platform::PadState state;
  state.buttons = Platform::kPadStart;
  // A light pressure of 40 counts as down in a query, although the pad driver takes the same 40 as
  // off for a face button.
  state.analogue[Platform::kPadA] = 40;
  Set(1, state);
  // The state is set once and polled three times: the first poll sees the change, the later ones
  // see the same buttons still down.
  for (int32_t expected : {PadManager::kWentDown, PadManager::kHeld, PadManager::kHeld}) {
    int32_t result = 0;
    pads.Poll(&result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(pads.Query({1, PadManager::kButtonCode | PadManager::kStart}), expected);
    EXPECT_EQ(pads.Query({1, PadManager::kButtonCode | PadManager::kA}), expected);
  }
  EXPECT_TRUE(pads.IsHeld(1, PadManager::kStart));
  Set(1, Platform::PadState());
  pads.Poll(nullptr);
  // There is no answer for a release: the first poll after it already gives kUp. The active mask
  // is empty too, although the pad is still in.
  EXPECT_EQ(pads.Query({1, PadManager::kButtonCode | PadManager::kStart | PadManager::kA}), PadManager::kUp);
  EXPECT_EQ(pads.GetActiveMask(), 0u);
}

// A code of several controls answers for the first one down in the query
// order: white, black, Y, B, X, A, triggers, pad, back, start, thumbs.
TEST_F(PadManagerTest, QueryAnswersTheFirstControlDownInItsOrder) {
  Insert(0);
  PadManager pads;
  Platform::PadState state;
  state.analogue[Platform::kPadA] = 255;
  state.analogue[Platform::kPadBlack] = 255;
  state.buttons = Platform::kPadBack;
  Set(0, state);
  pads.Poll(nullptr);
  // Now A and back are held; white and start go down at the next poll.
  state.analogue[Platform::kPadWhite] = 10;
  // The state is added to, not rebuilt, so A, black and back stay down over both polls and answer
  // kHeld. White at 10 is enough to go down.
  state.buttons |= Platform::kPadStart;
  Set(0, state);
  pads.Poll(nullptr);

  constexpr uint32_t B = PadManager::kButtonCode;
  struct Case {
    uint32_t code;
    int32_t expected;
  };
  const Case cases[] = {
      {B | PadManager::kWhite | PadManager::kA, PadManager::kWentDown},  // white first
      {B | PadManager::kA | PadManager::kBlack, PadManager::kHeld},      // black before A
      {B | PadManager::kY | PadManager::kA, PadManager::kHeld},          // Y up, A held
      {B | PadManager::kBack | PadManager::kStart, PadManager::kHeld},   // back before start
      {B | PadManager::kStart, PadManager::kWentDown},
      {B | PadManager::kRightThumb | PadManager::kLeftThumb, PadManager::kUp},
      {B | PadManager::kB | PadManager::kX | PadManager::kDPadUp, PadManager::kUp},
      {PadManager::kStart, PadManager::kUp},  // no code bit: nothing asked
      {0, PadManager::kUp},
  };
  // The answer belongs to the first control that is down, not to the newest one: back with start
  // gives kHeld although start has just gone down.
  for (const Case& c : cases) EXPECT_EQ(pads.Query({0, c.code}), c.expected) << std::hex << c.code;
  // The same codes on an empty port, or a port past 3, answer 0.
  EXPECT_EQ(pads.Query({2, B | PadManager::kA}), PadManager::kUp);
  EXPECT_EQ(pads.Query({7, B | PadManager::kA}), PadManager::kUp);
  EXPECT_EQ(pads.GetValue({7, B | PadManager::kA}), 0.0f);
  // Read as a signed number this port is -1, so a check against the upper end alone would let it
  // through.
  EXPECT_EQ(pads.GetValue({0xFFFFFFFFu, B | PadManager::kA}), 0.0f);
}

TEST_F(PadManagerTest, StickQueriesAnswerAtFullDeflectionInEveryDirection) {
  Insert(0);
  PadManager pads;
  constexpr uint32_t S = PadManager::kStickCode;
  struct Case {
    int word;
    int16_t raw;
    uint32_t code;
    int32_t expected;
  };
  const Case cases[] = {
      {Platform::kPadLeftX, -32768, S | PadManager::kLeftStickLeft, PadManager::kWentDown},
      {Platform::kPadLeftY, -32768, S | PadManager::kLeftStickDown, PadManager::kWentDown},
      // The largest raw word counts as full for right and up too.
      {Platform::kPadLeftX, 32767, S | PadManager::kLeftStickRight, PadManager::kWentDown},
      {Platform::kPadRightY, 32767, S | PadManager::kRightStickUp, PadManager::kWentDown},
      {Platform::kPadLeftX, 32000, S | PadManager::kLeftStickRight, PadManager::kUp},
      {Platform::kPadLeftX, 32767, S | PadManager::kLeftStickLeft, PadManager::kUp},
  };
  // The rows share one manager, so kWentDown holds only because the row before left that direction
  // up. Two rows in a line with the same full direction would answer kHeld the second time. Raw
  // 32000 shows that nearly full is not enough, and the last row that the opposite direction stays
  // up.
  for (const Case& c : cases) {
    Platform::PadState state;
    state.sticks[c.word] = c.raw;
    Set(0, state);
    pads.Poll(nullptr);
    EXPECT_EQ(pads.Query({0, c.code}), c.expected) << c.raw << " " << std::hex << c.code;
  }
}

TEST_F(PadManagerTest, ValuesApplyTheSettableDeadZone) {
  Insert(0);
  PadManager pads;
  Platform::PadState state;
  state.sticks[Platform::kPadLeftX] = 16384;  // 0.5
  state.sticks[Platform::kPadLeftY] = -4096;  // 0.125, inside the dead zone
  state.analogue[Platform::kPadRightTrigger] = 100;
  state.buttons = Platform::kPadDPadLeft;
  Set(0, state);
  pads.Poll(nullptr);
  constexpr uint32_t S = PadManager::kStickCode;
  constexpr uint32_t B = PadManager::kButtonCode;
  // This dead zone works on each axis and is apart from the one applied in Poll. The rest is
  // stretched back to 0..1, so 0.5 becomes 0.3 / 0.8 = 0.375. The left code reads 0 because the
  // stick is to the right.
  EXPECT_FLOAT_EQ(pads.GetValue({0, S | PadManager::kLeftStickRight}), (0.5f - 0.2f) / 0.8f);
  EXPECT_EQ(pads.GetValue({0, S | PadManager::kLeftStickLeft}), 0.0f);
  EXPECT_EQ(pads.GetValue({0, S | PadManager::kLeftStickDown}), 0.0f);
  // Pressure is divided by 200, so 100 gives 0.5, and the stick dead zone does not touch it. With
  // the digital pad button in the same code the answer is 1, not 1.5.
  EXPECT_FLOAT_EQ(pads.GetValue({0, B | PadManager::kRightTrigger}), 0.5f);
  EXPECT_FLOAT_EQ(pads.GetValue({0, B | PadManager::kRightTrigger | PadManager::kDPadLeft}), 1.0f);
  pads.SetStickDeadZone(0.0f);
  EXPECT_FLOAT_EQ(pads.GetValue({0, S | PadManager::kLeftStickRight}), 0.5f);
  // A dead zone of 1 or more would divide by nothing: refused.
  DebugCapture capture;
  pads.SetStickDeadZone(1.0f);
  // The refused call leaves the 0.0 set before it in place.
  EXPECT_EQ(pads.GetStickDeadZone(), 0.0f);
  EXPECT_TRUE(capture.Contains("dead zone"));
}

TEST_F(PadManagerTest, PulledPadIsRemovedForOnePollAndItsMotorsCleared) {
  Insert(2);
  PadManager pads;
  // The pad was in before the manager was built, so it is present at once, without the inserted
  // state.
  EXPECT_EQ(pads.GetPortState(2), PadManager::kPadPresent);
  pads.SetMotor(2, 0, 0.8f);
  pads.Poll(nullptr);
  EXPECT_NE(pads.GetPort(2).mFeedback.mRightSpeed, 0);

  ASSERT_TRUE(Platform::SetPadConnected(2, false));
  pads.Poll(nullptr);
  EXPECT_EQ(pads.GetPort(2).mRemoved, 1u);
  EXPECT_EQ(pads.GetPortState(2), PadManager::kNoPad);
  // Only the feedback speeds are cleared with the pad. The wanted strength of 0.8 is kept, which
  // is what lets the motor start again once the pad is back.
  EXPECT_EQ(pads.GetPort(2).mFeedback.mRightSpeed, 0);
  EXPECT_EQ(pads.GetPort(2).mFeedback.mLeftSpeed, 0);
  pads.Poll(nullptr);
  EXPECT_EQ(pads.GetPort(2).mRemoved, 0u);

  // Put back: inserted for one poll, and the wanted speed is sent again.
  Insert(2);
  pads.Poll(nullptr);
  EXPECT_EQ(pads.GetPortState(2), PadManager::kPadInserted);
  uint16_t left = 0, right = 0;
  EXPECT_TRUE(Platform::GetPadMotors(2, &left, &right));
  // Motor 0 is the right one. The strength is scaled to 16 bits and the fraction dropped: 0.8 *
  // 65535 gives 52428.
  EXPECT_EQ(right, static_cast<uint16_t>(0.8f * 65535.0f));
  pads.Poll(nullptr);
  EXPECT_EQ(pads.GetPortState(2), PadManager::kPadPresent);
}

TEST_F(PadManagerTest, FindFirstInputScansPortsButtonsThenSticks) {
  Insert(0);
  Insert(3);
  PadManager pads;
  pads.Poll(nullptr);
  // The request starts with values that are no answer, so the zeros below prove that an idle scan
  // writes both fields.
  Request found{9, 9};
  pads.FindFirstInput(&found);
  EXPECT_EQ(found.mPort, 0u);
  EXPECT_EQ(found.mCode, 0u);

  Platform::PadState state;
  state.sticks[Platform::kPadLeftY] = 32767;
  state.analogue[Platform::kPadWhite] = 200;
  Set(3, state);
  pads.Poll(nullptr);
  pads.FindFirstInput(&found);
  EXPECT_EQ(found.mPort, 3u);
  // Stick and white button are both active on pad 3; the button wins because buttons are scanned
  // before sticks. Pad 0 is in but idle, so the scan goes past it.
  EXPECT_EQ(found.mCode, PadManager::kButtonCode | PadManager::kWhite);
  state.analogue[Platform::kPadWhite] = 0;
  Set(3, state);
  pads.Poll(nullptr);
  pads.FindFirstInput(&found);
  EXPECT_EQ(found.mCode, PadManager::kStickCode | PadManager::kLeftStickUp);
}

TEST_F(PadManagerTest, MotorsTakeStrengthsAboveTheThresholdOnePerPoll) {
  Insert(0);
  PadManager pads;
  struct Case {
    float strength, target;
  };
  // The threshold is exclusive: 0.3 gives nothing and 0.31 passes unchanged. Larger strengths are
  // held at 1 and negative ones become 0. The last row leaves motor 1 at 0 for the steps below.
  const Case cases[] = {{0.3f, 0.0f}, {0.31f, 0.31f}, {1.7f, 1.0f}, {-1.0f, 0.0f}};
  for (const Case& c : cases) {
    pads.SetMotor(0, 1, c.strength);
    EXPECT_EQ(pads.GetMotorTarget(0, 1), c.target) << c.strength;
  }

  pads.SetMotor(0, 0, 0.5f);
  pads.SetMotor(0, 1, 0.8f);
  uint16_t left = 0, right = 0;
  // One poll sends a request for one motor of the pad. The first takes the right motor to 0.5 *
  // 65535 = 32767 with the fraction dropped, and the left one waits for the second poll, which
  // gives it 52428.
  pads.Poll(nullptr);
  ASSERT_TRUE(Platform::GetPadMotors(0, &left, &right));
  EXPECT_EQ(right, 32767);
  EXPECT_EQ(left, 0);
  pads.Poll(nullptr);
  Platform::GetPadMotors(0, &left, &right);
  EXPECT_EQ(right, 32767);
  EXPECT_EQ(left, 52428);

  // The master switch off stops every motor; a port switched off too.
  pads.SetRumbleMaster(0);
  pads.SetMotor(0, 0, 0.9f);
  EXPECT_EQ(pads.GetMotorTarget(0, 0), 0.0f);
  pads.SetRumbleMaster(1);
  // The pair holds one switch for each motor of the port, so both are off here.
  pads.EnablePortRumble(0, {0, 0});
  pads.SetMotor(0, 0, 0.9f);
  EXPECT_EQ(pads.GetMotorTarget(0, 0), 0.0f);
  // Two polls are needed, as each carries the stop for one motor only.
  pads.Poll(nullptr);
  pads.Poll(nullptr);
  Platform::GetPadMotors(0, &left, &right);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 0);
}

TEST_F(PadManagerTest, RefusedRequestsAreRetriedAndTheStopGivesUpWithAMessage) {
  Insert(0);
  Insert(1);
  PadManager pads;
  pads.SetMotor(0, 0, 0.6f);
  pads.SetMotor(1, 0, 0.6f);
  ASSERT_TRUE(Platform::SetPadMotorsRefused(1, true));
  pads.Poll(nullptr);
  EXPECT_EQ(pads.GetMotorApplied(0, 0), 0.6f);
  // An applied strength of -1 can never equal a target, since targets lie in 0..1. The motor
  // therefore still counts as unsent, and the next poll tries again.
  EXPECT_EQ(pads.GetMotorApplied(1, 0), -1.0f);
  Platform::SetPadMotorsRefused(1, false);
  pads.Poll(nullptr);
  EXPECT_EQ(pads.GetMotorApplied(1, 0), 0.6f);

  EXPECT_TRUE(pads.StopMotorsNow());
  // Both start at 1, so a read that wrote nothing would not pass for stopped motors.
  uint16_t left = 1, right = 1;
  Platform::GetPadMotors(0, &left, &right);
  EXPECT_EQ(left + right, 0);

  pads.SetMotor(1, 1, 0.9f);
  // The motor has to be running before the pad starts to refuse, so that there is something to
  // stop. The stop must then return false and not wait for the pad.
  pads.Poll(nullptr);
  Platform::SetPadMotorsRefused(1, true);
  DebugCapture capture;
  EXPECT_FALSE(pads.StopMotorsNow());
  EXPECT_TRUE(capture.Contains("did not take the motor stop"));
}

TEST_F(PadManagerTest, StartedManagerServesTheGuiReader) {
  Insert(0);
  ASSERT_TRUE(StartPadManager(PadManager::kStartupDeadZone));
  ASSERT_NE(GetPadManager(), nullptr);
  // A second start while one manager runs is refused and leaves the first in charge.
  EXPECT_FALSE(StartPadManager(0.2f));
  Platform::PadState state;
  state.sticks[Platform::kPadLeftX] = 16384;
  Set(0, state);
  GetPadManager()->Poll(nullptr);
  // The GUI reads through free functions that the started manager serves. The value is (0.5 - 0.2)
  // / 0.8 = 0.375, so the startup dead zone is 0.2.
  EXPECT_FLOAT_EQ(ReadPadValue({0, PadManager::kStickCode | PadManager::kLeftStickRight}), 0.375f);
  EXPECT_EQ(ReadPortState(0), kPortPresent);
  StopPadManager();
  EXPECT_EQ(GetPadManager(), nullptr);
  // Stopping must also take the reader away; the GUI would otherwise keep a pointer to a manager
  // that is gone.
  EXPECT_EQ(GetPadReader(), nullptr);
}

}  // namespace
