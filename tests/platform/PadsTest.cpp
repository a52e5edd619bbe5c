// The controller stand-in: ports, insertion and removal reports, state
// records, motor speeds, and pad scripts (stepping, every command, refused
// texts).
#include "Platform/Pads.h"

#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "support/DebugCapture.h"

namespace {

// The pads are shared by the whole process, so they are reset on both sides of each test;
// otherwise a pad left connected would change what the next test reads.
class PadsTest : public ::testing::Test {
 protected:
  void SetUp() override { Platform::ResetPads(); }
  void TearDown() override { Platform::ResetPads(); }
  static bool Load(const std::string& text) { return Platform::LoadPadScript(text.data(), text.size()); }
  // Drops GetPadState's result, so an empty port cannot be told from a pad at rest; tests that
  // care ask IsPadConnected as well.
  static Platform::PadState State(int port) {
    Platform::PadState state;
    Platform::GetPadState(port, &state);
    return state;
  }
};

TEST_F(PadsTest, PortsReportInsertionAndRemovalOnceAndEmptyPortsReadAtRest) {
  EXPECT_EQ(Platform::GetConnectedPads(), 0u);
  // Ports run from 0 to 3, so 4 and -1 are refused.
  EXPECT_TRUE(Platform::SetPadConnected(2, true));
  EXPECT_FALSE(Platform::SetPadConnected(4, true));
  EXPECT_FALSE(Platform::SetPadConnected(-1, true));
  Platform::PadState pressed;
  pressed.buttons = Platform::kPadStart;
  EXPECT_TRUE(Platform::SetPadState(2, pressed));
  EXPECT_EQ(State(2).buttons, Platform::kPadStart);

  uint32_t inserted = 0, removed = 0;
  Platform::ReadPadChanges(&inserted, &removed);
  // The masks hold one bit per port: port 2 is 1 << 2, which is 4.
  EXPECT_EQ(inserted, 4u);
  EXPECT_EQ(removed, 0u);
  // Reading clears the report, so the same insertion is not given twice. Either output may be
  // null.
  Platform::ReadPadChanges(&inserted, nullptr);
  EXPECT_EQ(inserted, 0u);

  // The pad leaves and returns between two reads, so the next read must report bit 4 in both masks
  // instead of letting the two changes cancel.
  Platform::SetPadConnected(2, false);
  Platform::PadState state;
  EXPECT_FALSE(Platform::GetPadState(2, &state));
  EXPECT_EQ(state.buttons, 0u);
  Platform::SetPadConnected(2, true);
  EXPECT_EQ(State(2).buttons, 0u);  // back at rest
  Platform::ReadPadChanges(&inserted, &removed);
  EXPECT_EQ(inserted, 4u);
  EXPECT_EQ(removed, 4u);
}

TEST_F(PadsTest, MotorsHoldTheirSpeedsWhileThePadStays) {
  // Both start at 1 so that the zeros checked below must have been written by the failing call.
  uint16_t left = 1, right = 1;
  EXPECT_FALSE(Platform::SetPadMotors(1, 100, 200)) << "an empty port";
  EXPECT_FALSE(Platform::SetPadMotors(4, 100, 200));
  EXPECT_FALSE(Platform::GetPadMotors(1, &left, &right));
  // The uint16_t values are added as int, so the sum cannot wrap and is 0 only when both are 0.
  EXPECT_EQ(left + right, 0);

  Platform::SetPadConnected(1, true);
  EXPECT_TRUE(Platform::GetPadMotors(1, &left, &right));
  EXPECT_EQ(left + right, 0) << "a pad arrives still";
  ASSERT_TRUE(Platform::SetPadMotors(1, 65535, 300));
  EXPECT_TRUE(Platform::GetPadMotors(1, &left, &right));
  EXPECT_EQ(left, 65535);
  EXPECT_EQ(right, 300);
  Platform::SetPadState(1, Platform::PadState{});  // a new record leaves the motors
  Platform::GetPadMotors(1, &left, nullptr);
  EXPECT_EQ(left, 65535);

  Platform::SetPadConnected(1, false);
  Platform::SetPadConnected(1, true);
  EXPECT_TRUE(Platform::GetPadMotors(1, &left, &right));
  EXPECT_EQ(left + right, 0) << "a pad put back starts still";
  Platform::SetPadMotors(1, 5, 6);
  // A reset takes the pad away altogether, so the read fails and gives zeros in place of 5 and 6.
  Platform::ResetPads();
  EXPECT_FALSE(Platform::GetPadMotors(1, &left, &right));
  EXPECT_EQ(left + right, 0);
}

TEST_F(PadsTest, AScriptAppliesItsStepsWhenTheirTimeComes) {
  // Times are totals since the load, while StepPadScript takes the time passed since the last
  // call. The numbers are exact binary fractions, so the sums meet the step times without
  // rounding.
  ASSERT_TRUE(
      Load("# a comment\n"
           "0 1 insert\n"
           "0 1 press a\n"
           "0 1 press UP\n"
           "\n"
           "0.5 1 analogue LTRIGGER 128\n"
           "0.5 1 stick LX -32768\r\n"
           "0.5 1 press START\n"
           "1 1 release A\n"
           "1 1 release up\n"
           "1.5 1 clear\n"
           "2 1 remove\n"
           "2 0 press A\n"));
  // Loading applies nothing, not even steps at time 0; a step of 0.0 is needed for those.
  EXPECT_FALSE(Platform::IsPadConnected(1));
  Platform::StepPadScript(0.0f);
  EXPECT_TRUE(Platform::IsPadConnected(1));
  // A is an analogue button, so a press gives 255, while UP sets a bit in buttons.
  EXPECT_EQ(State(1).analogue[Platform::kPadA], 255);
  EXPECT_EQ(State(1).buttons, Platform::kPadDPadUp);
  // The total is 0.25, so the steps at 0.5 must still wait; the next quarter brings all three.
  Platform::StepPadScript(0.25f);
  EXPECT_EQ(State(1).analogue[Platform::kPadLeftTrigger], 0);
  Platform::StepPadScript(0.25f);
  EXPECT_EQ(State(1).analogue[Platform::kPadLeftTrigger], 128);
  EXPECT_EQ(State(1).sticks[Platform::kPadLeftX], -32768);
  EXPECT_EQ(State(1).buttons, Platform::kPadDPadUp | Platform::kPadStart);
  Platform::StepPadScript(0.5f);
  EXPECT_EQ(State(1).analogue[Platform::kPadA], 0);
  EXPECT_EQ(State(1).buttons, Platform::kPadStart);
  // At 1.5 the clear puts the buttons and the stick back to 0 but leaves the pad connected.
  Platform::StepPadScript(0.5f);
  EXPECT_EQ(State(1).buttons, 0u);
  EXPECT_EQ(State(1).sticks[Platform::kPadLeftX], 0);
  EXPECT_FALSE(Platform::IsPadScriptDone());
  // Nonsense times move nothing.
  Platform::StepPadScript(-1.0f);
  Platform::StepPadScript(std::nanf(""));
  EXPECT_TRUE(Platform::IsPadConnected(1));
  // Reaches 2.0 only if the two calls above left the time alone: had -1 counted, the total would
  // be 1.0 and the pad would still be there.
  Platform::StepPadScript(0.5f);
  EXPECT_FALSE(Platform::IsPadConnected(1));
  // A step for an empty port changes nothing.
  EXPECT_FALSE(Platform::IsPadConnected(0));
  EXPECT_EQ(State(0).analogue[Platform::kPadA], 0);
  // The press on empty port 0 had no effect, yet it counts as done.
  EXPECT_TRUE(Platform::IsPadScriptDone());
}

TEST_F(PadsTest, ABadScriptIsRefusedWholeWithItsLineNamed) {
  struct Case {
    const char* text;
    const char* problem;
  };
  const Case cases[] = {
      {"0 0 insert\nx 0 insert\n", "line 2: bad time"},
      {"0 4 insert\n", "line 1: bad port"},
      {"-1 0 insert\n", "bad time"},
      {"1 0 insert\n0.5 0 remove\n", "line 2: time goes back"},
      {"0 0 press Z\n", "unknown button"},
      {"0 0 press\n", "press and release take one button"},
      {"0 0 analogue START 3\n", "not an analogue button"},
      {"0 0 analogue A 256\n", "bad analogue value"},
      {"0 0 stick LZ 3\n", "unknown stick word"},
      {"0 0 stick LX 40000\n", "bad stick value"},
      {"0 0 jump\n", "unknown command"},
      {"0 0 insert now\n", "takes no argument"},
      {"0 0\n", "expected"},
      {"0 0 a b c d e f g h i\n", "too many words"},
  };
  for (const Case& c : cases) {
    DebugCapture capture;
    // A valid script is loaded first so that the refusal has something to drop.
    ASSERT_TRUE(Load("0 0 insert\n"));
    EXPECT_FALSE(Load(c.text)) << c.text;
    EXPECT_TRUE(capture.Contains(c.problem)) << c.text << " gave " << capture.Text();
    // The earlier script is gone too.
    Platform::StepPadScript(1.0f);
    EXPECT_TRUE(Platform::IsPadScriptDone());
  }
  // Checked once for all cases: a kept "0 0 insert", from the earlier script or from a refused
  // text's good first line, would have connected port 0 during one of the steps.
  EXPECT_FALSE(Platform::IsPadConnected(0));
  // No text at all is an empty script, not an error.
  EXPECT_TRUE(Platform::LoadPadScript(nullptr, 0));
}

}  // namespace
