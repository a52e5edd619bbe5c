// Checksums, the name hash and the debug-output service with its fatal stop.
#include <csignal>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "Kiln/Checksum.h"
#include "Kiln/DebugOutput.h"
#include "Kiln/HashName.h"
#include "support/DebugCapture.h"

namespace {

// Pins checksums, name hashes and debug output to exact values, so a change in any of them shows
// at once. The hash and checksum tests are pure calls. The output tests share process-wide state,
// namely the output hook, the trace and frame switches and the stop hook, so each puts back what
// it changed. What cannot be put back, or ends the run, happens in a child process.
TEST(Checksum, KnownValues) {
  EXPECT_EQ(Crc32("abc", 3, 0xFFFFFFFF), 0xCADBBE3Du);  // the complement of the standard 0x352441C2
  EXPECT_EQ(~Crc32("123456789", 9, 0xFFFFFFFF), 0xCBF43926u);
  EXPECT_EQ(Crc32("abc", 0, 0x12345678), 0x12345678u);
  // A length of 0 returns the seed unchanged and the pointer is not read, so null is allowed here.
  EXPECT_EQ(Crc32(nullptr, 0, 7), 7u);
  // Chaining two halves equals one pass.
  EXPECT_EQ(Crc32("6789", 4, Crc32("12345", 5, 0xFFFFFFFF)), Crc32("123456789", 9, 0xFFFFFFFF));

  // The seed is the only difference between these two: 0xFFFF and 0 give the two well-known check
  // values of the same polynomial.
  EXPECT_EQ(Crc16("123456789", 9, 0xFFFF), 0x29B1u);
  EXPECT_EQ(Crc16("123456789", 9, 0), 0x31C3u);
  EXPECT_EQ(Crc16("x", 0, 0xBEEF), 0xBEEFu);
}

TEST(HashName, CaseBlindRule) {
  EXPECT_EQ(HashName(""), 0u);
  EXPECT_EQ(HashName(nullptr), 0u);
  // One byte: rotl1(('A' & 0xDF) × 2).
  EXPECT_EQ(HashName("a"), (0x41u * 2) << 1);
  // Two bytes by the rule, written out.
  uint32_t h = ((0x41u * 2) << 1) + 0x42u * 3;
  // Byte i is weighted by i + 2 before the rotation: 0x104 + 0xC6 = 0x1CA, rotated left once to
  // 0x394. The weight and the rotation make the order of letters count.
  h = h << 1 | h >> 31;
  EXPECT_EQ(HashName("ab"), h);
  EXPECT_EQ(HashName("Level_One"), HashName("LEVEL_ONE"));
  EXPECT_EQ(HashName("level_one"), HashName("LeVeL_oNe"));
  EXPECT_NE(HashName("ab"), HashName("ba"));
  // The length is an upper limit: 3 stops inside the name, while 10 stops at the terminator of a
  // shorter one.
  EXPECT_EQ(HashName("abcdef", 3), HashName("ABC"));
  EXPECT_EQ(HashName("ab", 10), HashName("ab"));
  // High bytes are taken unsigned; long names rotate through all 32 bits.
  EXPECT_EQ(HashName("\xC3\xA9"), HashName("\xE3\xA9"));
  const std::string longName(200, 'z');
  EXPECT_NE(HashName(longName.c_str()), 0u);
}

// A hook is a plain function without a context argument, so its record is kept in globals that a
// test clears before use.
int gHookCalls = 0;
std::string gHookText;
int ConsumingHook(const char*, const char* text) {
  ++gHookCalls;
  gHookText += text;
  return 0;
}
int PassingHook(const char*, const char* text) {
  ++gHookCalls;
  gHookText += text;
  return 1;
}

TEST(DebugOutput, HookConsumesOrPassesOn) {
  DebugCapture capture;
  gHookCalls = 0;
  gHookText.clear();
  EXPECT_EQ(SetDebugOutputHook(ConsumingHook), nullptr);
  DebugOutput(nullptr, "eaten\n");
  EXPECT_EQ(gHookCalls, 1);
  EXPECT_EQ(capture.Text(), "");

  SetDebugOutputHook(PassingHook);
  DebugPrintf("value %d\n", 42);
  // The record was not cleared after the first hook, so it holds both texts, while the capture has
  // only the one passed on.
  EXPECT_EQ(gHookText, "eaten\nvalue 42\n");
  EXPECT_EQ(capture.Text(), "value 42\n");
  EXPECT_EQ(SetDebugOutputHook(nullptr), PassingHook);

  capture.Clear();
  DebugOutput("pre: ", "text\n");
  EXPECT_EQ(capture.Text(), "pre: text\n");
  DebugPrintf(nullptr);
  const std::string longLine(3000, 'x');
  DebugPrintf("%s", longLine.c_str());  // cut to the line buffer, no overrun
  EXPECT_EQ(capture.Text().size(), std::string("pre: text\n").size() + kDebugLineBytes - 1);
}

TEST(DebugOutput, CutLinesKeepTheirLineEnd) {
  DebugCapture capture;
  const std::string longLine(3000, 'x');
  DebugPrintf("%s\n", longLine.c_str());
  // The newline takes the last place before the terminator, so one character less of the text fits
  // than in a line without it.
  EXPECT_EQ(capture.Text(), std::string(kDebugLineBytes - 2, 'x') + "\n");
}

TEST(DebugOutput, TracesAreShownUntilHidden) {
  DebugCapture capture;
  EXPECT_TRUE(DebugTracesShown());
  DebugTrace("trace %d\n", 1);
  // The return value is the former setting. Hiding traces leaves DebugPrintf alone, as the
  // captured line shows.
  EXPECT_TRUE(ShowDebugTraces(false));
  DebugTrace("trace %d\n", 2);
  DebugPrintf("line\n");
  EXPECT_FALSE(ShowDebugTraces(true));
  EXPECT_EQ(capture.Text(), "trace 1\nline\n");
}

// Only DebugPrintf goes silent; a direct DebugOutput still gets through. The child reports the
// comparison by its exit code.
TEST(DebugOutputDeathTest, DisableSilencesPrintfForGood) {
  // Disabling lasts for the whole run, so it is checked in a child process.
  EXPECT_EXIT(
      {
        DebugCapture capture;
        DisableDebugOutput();
        DebugPrintf("silenced\n");
        DebugOutput(nullptr, "direct\n");
        std::_Exit(capture.Text() == "direct\n" ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

std::string gStopLine;
int gStops = 0;
// Returns to the caller, so Fatal comes back and the test can look at what it reported.
void RecordStop(const char* line) {
  ++gStops;
  gStopLine = line;
}

TEST(Fatal, FramedReportThenStop) {
  DebugCapture capture;
  gStops = 0;
  // This hook swallows what it is given, so the full capture below proves that Fatal does not go
  // through it.
  SetDebugOutputHook(ConsumingHook);  // bypassed
  const FatalStopHook previous = SetFatalStopHook(RecordStop);
  Fatal("Incomplete archive '%s' - you must rebuild it", "data.bin");
  SetFatalStopHook(previous);
  SetDebugOutputHook(nullptr);

  const std::string frame = "FATAL:" + std::string(73, '-') + "\n";
  EXPECT_EQ(capture.Text(),
            "\n" + frame + "FATAL: Incomplete archive 'data.bin' - you must rebuild it\n" + frame + "\n");
  EXPECT_EQ(gStops, 1);
  EXPECT_EQ(gStopLine, "FATAL: Incomplete archive 'data.bin' - you must rebuild it\n");

  // An overlong message is cut but the line keeps its newline.
  SetFatalStopHook(RecordStop);
  const std::string longMessage(5000, 'm');
  Fatal("%s", longMessage.c_str());
  SetFatalStopHook(previous);
  // The size counts the prefix and the newline; the remaining byte is for the terminator.
  EXPECT_EQ(gStopLine.size(), size_t(kFatalMessageBytes - 1));
  EXPECT_EQ(gStopLine.back(), '\n');

  // With the frame turned off the stop hook alone gets the line.
  capture.Clear();
  SetFatalStopHook(RecordStop);
  EXPECT_TRUE(ShowFatalFrame(false));
  Fatal("Bad Magic in Archive '%s'", "data.bin");
  EXPECT_FALSE(ShowFatalFrame(true));
  SetFatalStopHook(previous);
  EXPECT_EQ(capture.Text(), "");
  EXPECT_EQ(gStopLine, "FATAL: Bad Magic in Archive 'data.bin'\n");
}

// The death check reads the child's standard error, so the echo is turned on inside the statement
// and affects the child alone.
TEST(FatalDeathTest, DefaultStopEndsTheRun) {
  EXPECT_DEATH(
      {
        Platform::SetDebugEcho(true);
        Fatal("cannot go on with %d", 7);
      },
      "FATAL: cannot go on with 7");
}

}  // namespace
