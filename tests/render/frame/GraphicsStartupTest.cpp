// Graphics start-up and the frame: present parameters and device creation for
// each screen and console setting, refusals and failures, the gamma ramp,
// multisampling, presentation interval, the swap monitor, present, the
// screenshot, memory reports and device error reports.
#include "render/frame/GraphicsStartup.h"

#include <cmath>
#include <string>

#include "Kiln/Stopwatch.h"
#include "render/device/Device.h"
#include "render/image/Image.h"
#include "support/DebugCapture.h"
#include "tests/render/RenderTestSupport.h"

namespace rendertest {
namespace {

using namespace Platform;
using RS = Platform::RenderState;

// Gives each test a start with no graphics device and puts back the global graphics state
// afterwards. Tests set their overrides and faults, call GraphicsStartup and, where they need the
// target records, RendererStartup after it. They may leave the device running, since TearDown
// shuts it down.
class StartupTest : public ContentFixture {
 protected:
  void TearDown() override {
    // Some tests end without a device, and GraphicsShutdown then returns 0 and reports an error,
    // so it is called only when one exists.
    if (Renderer::GetDevice()) GraphicsShutdown();
    ClearVideoOverride();
    // The caps a test passes in are a local of its body, which has ended by now, so the override
    // must not stay in place.
    SetGraphicsCapsOverride(nullptr);
    // A count of 0 disarms a fault that a test armed but did not use up, which would otherwise
    // make a later start-up fail.
    InjectGraphicsFault(GraphicsFault::Caps, 0);
    InjectGraphicsFault(GraphicsFault::DeviceCreation, 0);
    ContentFixture::TearDown();
  }
};

// One start-up: the screen and console settings that go in, then the values expected in the
// present parameters, the NTSC flag and the stopwatch.
struct PresentCase {
  const char* name;
  // Floats, as GraphicsStartup takes them; the back buffer size is the whole part.
  float width, height;
  int32_t bits;
  uint32_t standard, videoFlags;
  uint32_t backWidth, backHeight;
  Format colour, depth;
  // A refresh of 0 means no rate is asked for, and the stopwatch then runs at 60. With pal-i the
  // two agree, at 50 or 60.
  uint32_t flags, refresh, ntsc, stopwatchRate;
};

// The expected flags build up from 0x1: a width of 640 adds 0x100 and widescreen adds 0x10, so 640
// wide and widescreen gives 0x111 while 720 gives 0x11. The width is tested after truncation or as
// given, but 639.9 does not count as 640 either way. The pal-60 bit matters only with pal-i; with
// ntsc-j the refresh stays 0.
const PresentCase kPresentCases[] = {
    {"ntsc 640 x 480 x 32", 640.0f, 480.0f, 32, kVideoStandardNtscM, 0, 640, 480, kFormatA8R8G8B8, kFormatD24S8, 0x101,
     0, 1, 60},
    {"width other than 640", 512.0f, 384.0f, 32, kVideoStandardNtscM, 0, 512, 384, kFormatA8R8G8B8, kFormatD24S8, 0x1,
     0, 1, 60},
    {"width just below 640 truncates", 639.9f, 479.9f, 32, kVideoStandardNtscM, 0, 639, 479, kFormatA8R8G8B8,
     kFormatD24S8, 0x1, 0, 1, 60},
    {"16-bit colour", 640.0f, 480.0f, 16, kVideoStandardNtscM, 0, 640, 480, kFormatR5G6B5, kFormatD16, 0x101, 0, 1, 60},
    {"pal-i at 50 Hz", 640.0f, 480.0f, 32, kVideoStandardPalI, 0, 640, 480, kFormatA8R8G8B8, kFormatD24S8, 0x101, 50, 0,
     50},
    {"pal-i with pal-60", 640.0f, 480.0f, 16, kVideoStandardPalI, kVideoFlagPal60, 640, 480, kFormatR5G6B5, kFormatD16,
     0x101, 60, 0, 60},
    {"pal-60 bit outside pal-i", 640.0f, 480.0f, 32, kVideoStandardNtscJ, kVideoFlagPal60, 640, 480, kFormatA8R8G8B8,
     kFormatD24S8, 0x101, 0, 1, 60},
    {"widescreen", 640.0f, 480.0f, 32, kVideoStandardNtscM, kVideoFlagWidescreen, 640, 480, kFormatA8R8G8B8,
     kFormatD24S8, 0x111, 0, 1, 60},
    {"widescreen other width", 720.0f, 480.0f, 32, kVideoStandardNtscM, kVideoFlagWidescreen, 720, 480, kFormatA8R8G8B8,
     kFormatD24S8, 0x11, 0, 1, 60},
};

// Runs a full start-up and shutdown for each row. Values compared with a literal are the same for
// every screen and console setting, the others come from the row.
TEST_F(StartupTest, PresentParametersAndDeviceForEachScreenAndConsole) {
  for (const PresentCase& c : kPresentCases) {
    SCOPED_TRACE(c.name);
    SetVideoOverride(c.standard, c.videoFlags);
    ASSERT_EQ(GraphicsStartup("Zorvex Rampage", 2, c.width, c.height, c.bits), 1);
    const PresentParameters& p = Renderer::GetDevice()->GetPresentParameters();
    EXPECT_EQ(p.backBufferWidth, c.backWidth);
    EXPECT_EQ(p.backBufferHeight, c.backHeight);
    EXPECT_EQ(p.backBufferFormat, c.colour);
    EXPECT_EQ(p.backBufferCount, 1u);
    EXPECT_EQ(p.multiSampleType, 0x11u);
    EXPECT_EQ(p.swapEffect, 2u);
    EXPECT_EQ(p.windowed, 0u);
    EXPECT_EQ(p.enableAutoDepthStencil, 1u);
    EXPECT_EQ(p.autoDepthStencilFormat, c.depth);
    EXPECT_EQ(p.flags, c.flags);
    EXPECT_EQ(p.refreshRateHz, c.refresh);
    EXPECT_EQ(p.presentationInterval, 0x80000001u);
    EXPECT_EQ(Renderer::GetNtscFlag(), c.ntsc);
    EXPECT_EQ(Stopwatch::GetRefreshRate(), c.stopwatchRate);
    EXPECT_EQ(Renderer::GetDevice()->BehaviourFlags(), kCreateHardwareVertexProcessing);
    EXPECT_NE(Renderer::GetFrameStopwatch(), nullptr);
    // The back buffer was cleared to opaque black.
    Surface* back = nullptr;
    // GetBackBuffer hands out a reference, which is released below before the device is shut down.
    Renderer::GetDevice()->GetBackBuffer(0, &back);
    // Reads the bottom right pixel, the last one a clear of the wrong size would reach. The 16-bit
    // format R5G6B5 stores no alpha, yet it must decode as opaque too.
    EXPECT_EQ(DecodeTexel(back->GetFormat(), back->Data(), back->Pitch(), c.backWidth - 1, c.backHeight - 1, nullptr, 0,
                          false),
              0xFF000000u);
    back->Release();
    // Each row needs its own shutdown, because GraphicsStartup refuses to run while a device
    // exists.
    EXPECT_EQ(GraphicsShutdown(), 1);
    EXPECT_EQ(Renderer::GetDevice(), nullptr);
  }
}

TEST_F(StartupTest, SoftwareVertexProcessingWithoutVertexShaders) {
  DeviceCaps caps;
  // In the Direct3D encoding the high half 0xFFFE marks a vertex shader version and the low half
  // holds the number, here 0.0.
  caps.vertexShaderVersion = 0xFFFE0000u;
  SetGraphicsCapsOverride(&caps);
  ASSERT_EQ(GraphicsStartup("t", 2, 64.0f, 48.0f, 32), 1);
  EXPECT_EQ(Renderer::GetDevice()->BehaviourFlags(), kCreateSoftwareVertexProcessing);
}

// Goes through the refusals in an order where each failed start-up leaves no device, so the next
// call meets the same empty state. The captured text builds up until the Clear near the end, which
// works because each step looks for a different message.
TEST_F(StartupTest, RefusalsAndFailures) {
  DebugCapture capture;
  EXPECT_EQ(GraphicsShutdown(), 0);
  EXPECT_TRUE(capture.Contains("System not initialized!"));

  InjectGraphicsFault(GraphicsFault::Caps, 1);
  EXPECT_EQ(GraphicsStartup("t", 2, 64.0f, 48.0f, 32), 0);
  EXPECT_TRUE(capture.Contains("Can't get D3D device caps!"));
  EXPECT_EQ(Renderer::GetDevice(), nullptr);

  // Getting as far as the device creation message also shows that the caps fault, armed with a
  // count of 1, failed one start-up and no more.
  InjectGraphicsFault(GraphicsFault::DeviceCreation, 1);
  EXPECT_EQ(GraphicsStartup("t", 2, 64.0f, 48.0f, 32), 0);
  EXPECT_TRUE(capture.Contains("Can't create D3D device! (Not available)"));
  EXPECT_EQ(Renderer::GetDevice(), nullptr);
  // Without a device the renderer does nothing.
  Renderer::Present();
  Renderer::SetGamma(1.0f, 1.0f);
  EXPECT_EQ(RendererStartup(), 0);

  // A screen of no pixels is refused before anything is made.
  EXPECT_EQ(GraphicsStartup("t", 2, 0.0f, 480.0f, 32), 0);
  // NaN compares false with every number, so a check written only as "height below 1" would let it
  // through.
  EXPECT_EQ(GraphicsStartup("t", 2, 640.0f, NAN, 32), 0);

  ASSERT_EQ(GraphicsStartup("t", 2, 64.0f, 48.0f, 32), 1);
  // Cleared so that the message found next can only come from the second start-up.
  capture.Clear();
  EXPECT_EQ(GraphicsStartup("t", 2, 64.0f, 48.0f, 32), 0);
  EXPECT_TRUE(capture.Contains("System already initialized!"));
}

// RendererStartup builds on the device GraphicsStartup made: it wraps the back, front and depth
// buffers in texture records, gives the visibility tests a result and sets the first gamma ramp.
TEST_F(StartupTest, RendererStartupMakesTheTargetRecordsAndSetsGamma) {
  ASSERT_EQ(GraphicsStartup("t", 2, 64.0f, 48.0f, 32), 1);
  ASSERT_EQ(RendererStartup(), 1);
  cTexture* back = Renderer::GetBackBufferTexture();
  cTexture* front = Renderer::GetFrontBufferTexture();
  cTexture* depth = Renderer::GetDefaultDepthTexture();
  ASSERT_TRUE(back && front && depth);
  EXPECT_EQ(back->GetCreationMode(), 1u);
  EXPECT_EQ(front->GetCreationMode(), 3u);
  EXPECT_EQ(depth->GetCreationMode(), 6u);
  EXPECT_STREQ(back->GetName(), "VRAM texture");
  EXPECT_STREQ(depth->GetName(), "Z buffer texture");
  EXPECT_EQ(front->GetDeviceFormat(), uint32_t(kFormatLinA8R8G8B8));
  EXPECT_EQ(depth->GetDeviceFormat(), uint32_t(kFormatLinF24S8));
  EXPECT_EQ(depth->GetWidth(), 64u);
  // The depth record is also the current depth target, the same object and not a second view of
  // the memory.
  EXPECT_EQ(Renderer::GetDepthTarget(), depth);
  // The back-buffer record shows the back buffer's own memory.
  Surface* surface = nullptr;
  Renderer::GetDevice()->GetBackBuffer(0, &surface);
  // Comparing addresses proves the record shares the memory; a copy with equal pixels would fail
  // here.
  EXPECT_EQ(back->GetDeviceTexture()->Data(), surface->Data());
  EXPECT_EQ(back->GetDeviceFormat(), uint32_t(surface->GetFormat()))
      << "the record's format is the back buffer's, which decides how its texels are addressed";
  surface->Release();
  // Every visibility test has a result.
  uint32_t pixels = 99;
  // Asks for the highest index, the one a loop ending too early would miss. The count starts at
  // 99, so the 0 expected below must have been written by the call.
  EXPECT_EQ(Renderer::GetDevice()->GetVisibilityTestResult(kVisibilityTestCount - 1, &pixels), kResultOk);
  EXPECT_EQ(pixels, 0u);
  GammaRamp ramp;
  Renderer::GetDevice()->GetGammaRamp(&ramp);
  // With brightness 1 entry 128 stays at 128 whatever the contrast, so it pins the brightness, and
  // entry 200 then pins the contrast at 1.2.
  EXPECT_EQ(ramp.red[128], 128);
  EXPECT_EQ(ramp.red[200], 214);  // 72 * 1.2 + 128 = 214.4
}

// Hand-computed entries of (i - 128) * contrast * brightness + 128 * brightness.
struct GammaEntry {
  // Brightness scales both the slope and the offset, while contrast changes only the slope around
  // entry 128.
  float contrast, brightness;
  // The result is cut to a whole number and held within 0 to 255.
  int index, value;
};
// For contrast 0.9 and brightness 1.175 the slope is 1.0575 and the offset 150.4. Entry 100 gives
// -28 * 1.0575 + 150.4 = 120.79 and must come out as 120, which tells truncation from rounding.
// The pairs 233 and 234, and 127 and 128, sit on either side of the upper cap.
const GammaEntry kGammaEntries[] = {
    {0.9f, 1.175f, 0, 15},                             // -135.36 + 150.4 = 15.04
    {0.9f, 1.175f, 64, 82},                            // 82.72
    {0.9f, 1.175f, 100, 120},                          // 120.79
    {0.9f, 1.175f, 128, 150},                          // 150.4
    {0.9f, 1.175f, 200, 226},                          // 226.54
    {0.9f, 1.175f, 255, 255},                          // 284.7, capped
    {1.2f, 1.0f, 0, 0},                                // -25.6, raised to 0
    {1.2f, 1.0f, 20, 0},                               // -1.6
    {1.2f, 1.0f, 30, 10},                              // 10.4
    {1.2f, 1.0f, 233, 254},                            // 254.0
    {1.2f, 1.0f, 234, 255},                            // 255.2
    {0.5f, 2.0f, 0, 128},                              // slope 1, offset 256
    {0.5f, 2.0f, 127, 255},   {0.5f, 2.0f, 128, 255},  // 256, capped
    {0.0f, 0.5f, 17, 64},                              // flat at 64
};

TEST_F(StartupTest, GammaRampEntryByEntry) {
  ASSERT_EQ(GraphicsStartup("t", 2, 64.0f, 48.0f, 32), 1);
  GraphicsDevice* device = Renderer::GetDevice();
  // Enabled after start-up, so the first logged call belongs to the first SetGamma in the loop.
  device->EnableCallLog(16);
  for (const GammaEntry& e : kGammaEntries) {
    Renderer::SetGamma(e.contrast, e.brightness);
    GammaRamp ramp;
    device->GetGammaRamp(&ramp);
    // One curve serves all three channels, so red, green and blue must agree.
    EXPECT_EQ(ramp.red[e.index], e.value) << e.contrast << ", " << e.brightness << " entry " << e.index;
    EXPECT_EQ(ramp.green[e.index], e.value);
    EXPECT_EQ(ramp.blue[e.index], e.value);
  }
  ASSERT_GE(device->CallLogSize(), 1u);
  EXPECT_EQ(device->CallLogEntry(0).call, DeviceCall::SetGammaRamp);
  EXPECT_EQ(device->CallLogEntry(0).args[0], kGammaImmediate);

  // Contrast 1 and brightness 1 is the identity, entry by entry.
  Renderer::SetGamma(1.0f, 1.0f);
  GammaRamp ramp;
  device->GetGammaRamp(&ramp);
  // Slope 1 and offset 128 give (i - 128) + 128 = i.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(ramp.red[i], i);
  // A value that is not finite leaves the ramp alone.
  DebugCapture capture;
  // Each argument is tried on its own. An infinite brightness would make entry 0 minus infinity
  // plus infinity, which is NaN, and converting that to an integer is undefined in C++.
  Renderer::SetGamma(NAN, 1.0f);
  Renderer::SetGamma(1.0f, INFINITY);
  GammaRamp after;
  device->GetGammaRamp(&after);
  EXPECT_EQ(std::memcmp(&after, &ramp, sizeof ramp), 0);
}

// Counts Reset calls to show which settings rebuild the buffers and which are left alone.
// RendererStartup has to run first, because the target records are checked after the rebuild.
TEST_F(StartupTest, MultiSampleTypeAndPresentationInterval) {
  ASSERT_EQ(GraphicsStartup("t", 2, 64.0f, 48.0f, 32), 1);
  ASSERT_EQ(RendererStartup(), 1);
  GraphicsDevice* device = Renderer::GetDevice();
  device->EnableCallLog(256);
  // Start-up already chose 0x11, so asking for it again must not cost a Reset.
  Renderer::SetMultiSampleType(0x11);
  EXPECT_EQ(device->CountCalls(DeviceCall::Reset), 0u);
  EXPECT_EQ(GetSuperSampleScaleX(), 1.0f);

  Renderer::SetMultiSampleType(0x2322);
  EXPECT_EQ(device->CountCalls(DeviceCall::Reset), 1u);
  EXPECT_EQ(device->GetPresentParameters().multiSampleType, 0x2322u);
  EXPECT_EQ(device->GetRenderState(RS::MultiSampleAntiAlias), kTrue);
  EXPECT_EQ(GetSuperSampleScaleX(), 2.0f);
  EXPECT_EQ(GetSuperSampleScaleY(), 2.0f);
  EXPECT_EQ(GetMultiSampleFilterKind(), 3u);
  EXPECT_EQ(GetMultiSampleKind(), 2u);
  Surface* back = nullptr;
  device->GetBackBuffer(0, &back);
  // The screen is 64 wide and the horizontal scale is 2, so the buffer is 128 wide.
  EXPECT_EQ(back->Width(), 128u);
  // The back-buffer record and the depth view follow the larger buffers.
  EXPECT_EQ(Renderer::GetBackBufferTexture()->GetDeviceTexture()->Width(), 128u);
  // A Reset replaces the buffers, so a record still holding the old address would show memory that
  // is no longer drawn to.
  EXPECT_EQ(Renderer::GetBackBufferTexture()->GetDeviceTexture()->Data(), back->Data());
  EXPECT_EQ(Renderer::GetDefaultDepthTexture()->GetWidth(), 128u);
  back->Release();
  Renderer::SetMultiSampleType(0x11);
  EXPECT_EQ(device->GetRenderState(RS::MultiSampleAntiAlias), kFalse);
  EXPECT_EQ(device->CountCalls(DeviceCall::Reset), 2u);

  // From the start-up interval 0x80000001, neither 3 nor 1 causes a Reset, so the count stays at
  // 2. The value 2 does cause one, and repeating it does not.
  Renderer::SetPresentationInterval(3);
  Renderer::SetPresentationInterval(1);
  EXPECT_EQ(device->CountCalls(DeviceCall::Reset), 2u);
  Renderer::SetPresentationInterval(2);
  EXPECT_EQ(device->CountCalls(DeviceCall::Reset), 3u);
  EXPECT_EQ(device->GetPresentParameters().presentationInterval, 2u);
  Renderer::SetPresentationInterval(2);
  EXPECT_EQ(device->CountCalls(DeviceCall::Reset), 3u);
}

// While the monitor is off both getters return 0xFFFFFFFF, which keeps "not measured" apart from a
// true count of 0.
TEST_F(StartupTest, SwapMonitorCountsMissedRefreshes) {
  ASSERT_EQ(GraphicsStartup("t", 2, 64.0f, 48.0f, 32), 1);
  GraphicsDevice* device = Renderer::GetDevice();
  EXPECT_EQ(Renderer::GetMissedVBlanks(), 0xFFFFFFFFu);
  EXPECT_EQ(Renderer::GetTimeUntilSwapVBlank(), 0xFFFFFFFFu);
  // Makes the device report 3 missed refreshes and a time of 1234 for each swap.
  device->SetSwapTiming(3, 1234);
  // This swap comes before the monitor is enabled, so its 3 misses must not appear in the later
  // total.
  Renderer::Present();
  EXPECT_EQ(Renderer::GetMissedVBlanks(), 0xFFFFFFFFu);
  Renderer::EnableSwapMonitor();
  EXPECT_EQ(Renderer::GetMissedVBlanks(), 0u);
  Renderer::Present();
  Renderer::Present();
  // Misses add up over the two presents, 3 + 3 = 6, while the time below is that of the latest
  // swap and not a sum.
  EXPECT_EQ(Renderer::GetMissedVBlanks(), 6u);
  EXPECT_EQ(Renderer::GetTimeUntilSwapVBlank(), 1234u);
  // Resetting clears the count but leaves the monitor on, hence 0 and not 0xFFFFFFFF.
  Renderer::ResetMissedVBlanks();
  EXPECT_EQ(Renderer::GetMissedVBlanks(), 0u);
  Renderer::DisableSwapMonitor();
  Renderer::Present();
  EXPECT_EQ(Renderer::GetMissedVBlanks(), 0xFFFFFFFFu);
  EXPECT_EQ(Renderer::GetTimeUntilSwapVBlank(), 0xFFFFFFFFu);
}

TEST_F(StartupTest, PresentFollowsTheBuffersAndSamplesTheStopwatch) {
  // Switched on before start-up, so the frame stopwatch made there never sees the real clock.
  UseVirtualCounter(true, 1000);
  ASSERT_EQ(GraphicsStartup("t", 2, 64.0f, 48.0f, 32), 1);
  ASSERT_EQ(RendererStartup(), 1);
  GraphicsDevice* device = Renderer::GetDevice();
  int hookCalls = 0;
  // The hook lambda captures nothing and reaches the counter through this static pointer, so it
  // can convert to a plain function pointer.
  static int* sCalls = nullptr;
  sCalls = &hookCalls;
  Renderer::SetFrameHook([] { ++*sCalls; });
  Renderer::CallFrameHook();
  EXPECT_EQ(hookCalls, 1);
  // Removed before the test ends, because the counter it writes to is a local.
  Renderer::SetFrameHook(nullptr);

  SetVirtualCounter(5000);
  // Cleared first, so a set flag can only come from the Present that follows.
  Renderer::ClearFramePresentFlag();
  Renderer::Present();
  EXPECT_TRUE(Renderer::GetFramePresentFlag());
  EXPECT_EQ(Renderer::GetFrameStopwatch()->GetSample(), 5000u);
  // Present swaps the buffers, so the records must be pointed at the new ones each time. Several
  // frames are checked because a record that was never updated could still match on every other
  // swap.
  for (int frame = 0; frame < 3; ++frame) {
    Surface* back = nullptr;
    Surface* front = nullptr;
    device->GetBackBuffer(0, &back);
    // Index -1 asks for the front buffer.
    device->GetBackBuffer(-1, &front);
    EXPECT_EQ(Renderer::GetBackBufferTexture()->GetDeviceTexture()->Data(), back->Data());
    EXPECT_EQ(Renderer::GetFrontBufferTexture()->GetDeviceTexture()->Data(), front->Data());
    back->Release();
    front->Release();
    Renderer::Present();
  }
  // The counter setting is global, so the real clock is put back for later tests.
  UseVirtualCounter(false);
}

// Draws a known picture, presents it, and compares the saved file with the front buffer byte for
// byte.
TEST_F(StartupTest, ScreenshotReadsBackIdentical) {
  ASSERT_EQ(GraphicsStartup("t", 2, 40.0f, 30.0f, 32), 1);
  GraphicsDevice* device = Renderer::GetDevice();
  device->Clear(0, nullptr, kClearTarget, 0xFF102030u, 1.0f, 0);
  // Two different colours in opposite corners show up an image that is flipped either way. Right
  // and bottom edges are exclusive, so the second rectangle ends at pixel (39, 29), the last one
  // of a 40 x 30 screen.
  const Platform::Rect rects[] = {{0, 0, 10, 5}, {30, 20, 40, 30}};
  // The alpha of 0x80 shows that the file keeps alpha and does not force it to opaque.
  device->Clear(1, &rects[0], kClearTarget, 0x80FF0000u, 1.0f, 0);
  device->Clear(1, &rects[1], kClearTarget, 0xFF00FF7Fu, 1.0f, 0);
  // The clears went to the back buffer; the picture has to be presented before the front buffer
  // holds it.
  Renderer::Present();
  Renderer::SaveScreenshot("shot.tga");
  std::vector<uint32_t> front(40 * 30);
  ASSERT_EQ(device->ReadFrontBuffer(front.data(), uint32_t(front.size())), kResultOk);
  const Bytes file = Slurp("shot.tga");
  cTga tga;
  ASSERT_TRUE(tga.Read(file.data(), file.size(), true));
  ASSERT_EQ(tga.mImageFormat, 32u);
  ASSERT_EQ(tga.mWidth, 40u);
  ASSERT_EQ(tga.mHeight, 30u);
  EXPECT_EQ(std::memcmp(tga.mpPixels, front.data(), front.size() * 4), 0);
  EXPECT_EQ(front[0], 0x80FF0000u);
  // Row 29, column 39 is entry 29 * 40 + 39 = 1199, the last of 1200.
  EXPECT_EQ(front[29 * 40 + 39], 0xFF00FF7Fu);
  // The 16-bit start-up below would be refused while this device exists.
  GraphicsShutdown();

  // At 16-bit colour no screenshot is written.
  ASSERT_EQ(GraphicsStartup("t", 2, 40.0f, 30.0f, 16), 1);
  Renderer::SaveScreenshot("shot16.tga");
  EXPECT_FALSE(fs::exists(mTop / "shot16.tga"));
}

TEST_F(StartupTest, ScratchTextureHasTheDisplayFormat) {
  ASSERT_EQ(GraphicsStartup("t", 2, 64.0f, 48.0f, 32), 1);
  Renderer::CreateScratchTexture(16, 8);
  ASSERT_NE(Renderer::GetScratchTexture(), nullptr);
  // The depth of 32 follows the display, but the size is the one asked for, 16 x 8, and not the 64
  // x 48 of the screen.
  EXPECT_EQ(Renderer::GetScratchTexture()->GetImageFormat(), 32u);
  EXPECT_EQ(Renderer::GetScratchTexture()->GetDeviceTexture()->Width(), 16u);
  Renderer::FreeScratchTexture();
  EXPECT_EQ(Renderer::GetScratchTexture(), nullptr);
}

TEST_F(StartupTest, MemoryReportsGoToTheLogFileOnlyWhenNamed) {
  // Starts from no named log file, whatever ran earlier, so the first report has nowhere to go.
  ResetLogFile();
  MemoryReport("silent\n");
  // Old content is put in place to show that naming a log file empties it at once, before any
  // report.
  Put("report.log", {'o', 'l', 'd'});
  SetLogFile("report.log");
  EXPECT_TRUE(Slurp("report.log").empty());
  MemoryReport("line one\nline %d", 2);
  ReportFreeMemory();
  SetLogFile(nullptr);
  MemoryReport("not written\n");
  const Bytes log = Slurp("report.log");
  const std::string text(log.begin(), log.end());
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // "starts with" test.
  EXPECT_EQ(text.rfind("line one\r\nline 2\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("  free KB of physical memory.\r\n"), std::string::npos);
  EXPECT_EQ(text.find("not written"), std::string::npos);
  EXPECT_EQ(text.find("silent"), std::string::npos);
}

// Kept outside the test because the display hook is a plain function that receives only the text.
int gShown = 0;
void CountShown(const char*) { ++gShown; }

// An error goes to the debug output with the device's own text in brackets, device or not. The
// display hook is called only once a device exists, so the count goes from 0 to 1 across the
// start-up.
TEST_F(StartupTest, DeviceErrorsCarryTheDeviceTextAndShowOnceADeviceExists) {
  DebugCapture capture;
  SetErrorDisplayHook(CountShown);
  gShown = 0;
  ReportDXError(kResultOutOfMemory, "Can't create dest surface for texture '%s'", "x.bog");
  EXPECT_TRUE(capture.Contains("Can't create dest surface for texture 'x.bog' (Out of memory)"));
  EXPECT_EQ(gShown, 0);
  ASSERT_EQ(GraphicsStartup("t", 2, 64.0f, 48.0f, 32), 1);
  ReportDXError(kResultInvalidCall, "again");
  EXPECT_EQ(gShown, 1);
  SetErrorDisplayHook(nullptr);
  // Cleared so that the lines found below come from the memory report alone.
  capture.Clear();
  ReportMemoryStatus();
  EXPECT_TRUE(capture.Contains("total MB of virtual memory.\n"));
  EXPECT_TRUE(capture.Contains("  percent of memory is in use.\n"));
}

}  // namespace
}  // namespace rendertest
