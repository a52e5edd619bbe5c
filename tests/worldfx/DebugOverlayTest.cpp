// The debug overlay: which lines each switch brings, their texts (position
// and heading, velocity, frame rate, free and lowest memory), colours,
// scales and places, a rider with no heading, and the states drawing leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Kiln/HeapInterface.h"
#include "Kiln/Stopwatch.h"
#include "Platform/System.h"
#include "WorldFxSupport.h"
#include "core/shell/Shell.h"
#include "gui/text/Text.h"
#include "worldfx/view/DebugOverlay.h"

namespace worldfxtest {
namespace {

using DebugOverlay::Line;
using DebugOverlay::Lines;

// Builds the overlay's lines under chosen switches and compares their texts and layout with
// expected values. The switches are shared state reached through GetDebugSwitches(), so they are
// reset on both sides of each test; a test then sets just what it needs, plus the host's rider and
// vehicle values. Texts() and First() rebuild the lines on every call, so a changed switch or host
// value shows at the next call.
class DebugOverlayTest : public WorldFxTest {
 protected:
  void SetUp() override {
    WorldFxTest::SetUp();
    ResetDebugSwitches();
  }
  void TearDown() override {
    ResetDebugSwitches();
    WorldFxTest::TearDown();
  }
  // The null default leaves out the memory lines, so other tests need no heap.
  std::vector<std::string> Texts(HeapInterface* heap = nullptr) {
    Lines lines;
    DebugOverlay::BuildLines(&lines, heap);
    std::vector<std::string> out;
    for (int32_t i = 0; i < lines.mCount; ++i) out.push_back(lines.mLines[i].mText);
    return out;
  }
  Line First() {
    Lines lines;
    DebugOverlay::BuildLines(&lines, nullptr);
    // A non-fatal check, because a fatal gtest assertion returns without a value and would not
    // compile in a function returning a Line.
    EXPECT_GE(lines.mCount, 1);
    return lines.mLines[0];
  }
  // Ticks of the frame stopwatch, one every 1/perSecond of a second, until
  // the second's count is taken.
  void RunFrames(uint32_t perSecond) {
    // The virtual counter makes the rate independent of the machine's real speed.
    Platform::UseVirtualCounter(true, 1000);
    Stopwatch* clock = Renderer::GetFrameStopwatch();
    ASSERT_NE(clock, nullptr);
    // Drops the count of an earlier run, as one test calls this twice. The Update before the loop
    // takes the starting point, so each Update in the loop follows exactly one step.
    clock->Reset();
    clock->Update();
    for (uint32_t i = 0; i < perSecond; ++i) {
      // Integer division rounds the step down: 733333333 / 59 gives 12429378, and 59 steps add up
      // to 733333302, 31 counts short of the full second.
      Platform::AdvanceVirtualCounter(733333333u / perSecond);
      clock->Update();
    }
    Platform::UseVirtualCounter(false);
  }
};

TEST_F(DebugOverlayTest, NothingWithEverySwitchOff) {
  EXPECT_TRUE(Texts().empty());
  GetDebugSwitches().mDebugPolyUsage = GetDebugSwitches().mDebugTextureUsage = 1;
  EXPECT_TRUE(Texts().empty()) << "those two switches draw nothing";
}

TEST_F(DebugOverlayTest, PositionAndHeading) {
  GetDebugSwitches().mDebugPlayerPos = 1;
  // One decimal is printed, so 300.04 must come out as 300.0.
  host.riderPosition = cVector3(1.5f, -2.0f, 300.04f);
  struct Case {
    cVector3 forward;
    const char* text;
  };
  const Case cases[] = {
      {{0, 0, 1}, "1.5, -2.0, 300.0, -180.0"},  // along +z
      // Along -z the heading is -0.0, which the formatter prints unsigned.
      {{0, 0, -1}, "1.5, -2.0, 300.0, 0.0"},
      {{1, 0, 0}, "1.5, -2.0, 300.0, -90.0"},  // along +x
      {{-1, 0, 0}, "1.5, -2.0, 300.0, 90.0"},  // along -x
      {{0, 1, 0}, "1.5, -2.0, 300.0, 0.0"},    // straight up: no heading, never NaN
  };
  for (const Case& c : cases) {
    host.riderForward = c.forward;
    EXPECT_EQ(Texts(), std::vector<std::string>{c.text});
  }
  const Line line = First();
  EXPECT_EQ(line.mFirstColour, 0xFF0000FFu);
  EXPECT_EQ(line.mSecondColour, 0xFF00FFFFu);
  EXPECT_EQ(line.mScaleX, 0.4f);
  EXPECT_EQ(line.mScaleY, 0.8f);
  EXPECT_EQ(line.mX, -0.8f);
  EXPECT_EQ(line.mY, -0.5f);
  // Straight down is the other direction with no horizontal part; the table covers straight up.
  EXPECT_FALSE(std::isnan(DebugOverlay::HeadingDegrees(cVector3(0, -1, 0))));
  // The sign is tested on the number itself, since the text shows 0.0 for it.
  EXPECT_TRUE(std::signbit(DebugOverlay::HeadingDegrees(cVector3(0, 0, -1))));

  host.humans = false;
  EXPECT_TRUE(Texts().empty());
}

TEST_F(DebugOverlayTest, Velocity) {
  GetDebugSwitches().mDebugPlayerVel = 1;
  host.vehicleVelocity = cVector3(3, 0, -4);
  // The speed comes first: sqrt(9 + 0 + 16) = 5. Each number is padded to five characters, hence
  // the space before 5.00.
  EXPECT_EQ(Texts(), std::vector<std::string>{" 5.00 ( 3.00,  0.00, -4.00)"});
  EXPECT_EQ(First().mY, -0.68f);
  host.humans = false;
  EXPECT_TRUE(Texts().empty()) << "no human players: no velocity line";
  // Restored so that the missing vehicle alone accounts for the empty result.
  host.humans = true;
  host.hasVehicle = false;
  EXPECT_TRUE(Texts().empty());
}

TEST_F(DebugOverlayTest, FrameRateIsGreenFromSixty) {
  GetDebugSwitches().mDebugFPS = 1;
  RunFrames(59);
  EXPECT_EQ(Texts(), std::vector<std::string>{"FPS:59"});
  EXPECT_EQ(First().mFirstColour, 0xFFFF0000u);
  EXPECT_EQ(First().mSecondColour, 0xFFFF0000u);
  EXPECT_EQ(First().mScaleX, 1.2f);
  RunFrames(61);
  EXPECT_EQ(Texts(), std::vector<std::string>{"FPS:60"});
  EXPECT_EQ(First().mFirstColour, 0xFF00FF00u);
}

TEST_F(DebugOverlayTest, MemoryLines) {
  GetDebugSwitches().mDebugMemoryUsage = 1;
  EXPECT_TRUE(Texts(nullptr).empty()) << "no heap: no memory lines";
  constexpr size_t kBlockBytes = 4u << 20;
  void* block = std::aligned_alloc(16, kBlockBytes);
  HeapInterface* heap = HeapInterface::Create(block, kBlockBytes);
  ASSERT_NE(heap, nullptr);
  char expected[32];
  // Whole kilobytes, zero-padded to six digits: 4000 KB would read Mem:004000. The figure is asked
  // of the heap, as its free memory need not equal the block's size.
  std::snprintf(expected, sizeof expected, "Mem:%06d", heap->GetFreeMemory() / 1024);
  EXPECT_EQ(Texts(heap), std::vector<std::string>{expected});
  EXPECT_EQ(std::string(expected).size(), 10u);
  heap->SetLowWaterCheck(true);
  void* p = heap->Allocate(100000);
  const std::vector<std::string> texts = Texts(heap);
  // Fatal, because texts[1] is read below.
  ASSERT_EQ(texts.size(), 2u);
  std::snprintf(expected, sizeof expected, "Lowest:%06d", heap->GetLowestFree() / 1024);
  EXPECT_EQ(texts[1], expected);
  heap->Free(p);
  // The heap lives in the block, so it must be destroyed before the block is freed.
  HeapInterface::Destroy(heap);
  std::free(block);
}

TEST_F(DebugOverlayTest, DrawingSwitchesBlendingAndDepthWritesAroundTheLines) {
  GetDebugSwitches().mDebugFPS = 1;
  DebugOverlay::Render();  // no text renderer: nothing at all
  cTextRenderer text;
  SetTextRenderer(&text);
  device->EnableCallLog(4096);
  device->ClearCallLog();
  DebugOverlay::Render();
  // The renderer is a local object, so the global pointer is cleared before it goes out of scope.
  SetTextRenderer(nullptr);
  using RS = Platform::RenderState;
  const uint32_t blendOn = FindState(RS::AlphaBlendEnable, Platform::kTrue);
  const uint32_t zOff = FindState(RS::ZWriteEnable, Platform::kFalse);
  EXPECT_LT(blendOn, device->CallLogSize());
  EXPECT_LT(zOff, device->CallLogSize());
  // The search resumes at the switch-on entry, so an earlier switch-off does not count.
  EXPECT_LT(blendOn, FindState(RS::AlphaBlendEnable, Platform::kFalse, blendOn));
  EXPECT_LT(zOff, FindState(RS::ZWriteEnable, Platform::kTrue, zOff));
  EXPECT_EQ(device->GetRenderState(RS::ZWriteEnable), Platform::kTrue);
  EXPECT_EQ(text.mZ, -1.0f);
  EXPECT_EQ(text.mXScale, 1.2f);
}

}  // namespace
}  // namespace worldfxtest
