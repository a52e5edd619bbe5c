// The outputs new devices start with: a display backend for graphics devices
// and a sink for sound devices, set by the host before the game makes its
// devices; devices made before keep theirs.
#include <gtest/gtest.h>

#include "Platform/GraphicsDevice.h"
#include "Platform/Sound.h"
#include "Platform/System.h"

namespace {

using namespace Platform;

struct CountingBackend : DisplayBackend {
  void Show(const Surface&, const GammaRamp&) override { ++shown; }
  int shown = 0;
};

struct CountingSink : SoundOutputSink {
  void Write(const int32_t*, uint32_t frames) override { total += frames; }
  uint64_t total = 0;
};

TEST(DefaultOutputsTest, DevicesMadeWhileADefaultIsSetStartWithIt) {
  UseVirtualCounter(true, 0);
  PresentParameters p;
  p.backBufferWidth = 4;
  p.backBufferHeight = 4;
  GraphicsDevice* before = nullptr;
  ASSERT_EQ(CreateGraphicsDevice(0, kCreateSoftwareVertexProcessing, p, &before), kResultOk);
  SoundDevice* soundBefore = nullptr;
  ASSERT_EQ(CreateSoundDevice(&soundBefore), kSoundOk);

  CountingBackend backend;
  CountingSink sink;
  SetDefaultDisplayBackend(&backend);
  SetDefaultSoundOutputSink(&sink);
  GraphicsDevice* after = nullptr;
  ASSERT_EQ(CreateGraphicsDevice(0, kCreateSoftwareVertexProcessing, p, &after), kResultOk);
  SoundDevice* soundAfter = nullptr;
  ASSERT_EQ(CreateSoundDevice(&soundAfter), kSoundOk);
  SetDefaultDisplayBackend(nullptr);
  SetDefaultSoundOutputSink(nullptr);

  before->Present();
  after->Present();
  EXPECT_EQ(backend.shown, 1);
  AdvanceVirtualCounter(kCounterFrequency / 100);
  soundBefore->DoWork();
  soundAfter->DoWork();
  EXPECT_GT(sink.total, 0u);
  EXPECT_EQ(sink.total, soundAfter->FramesMixed());

  before->Release();
  after->Release();
  soundBefore->Release();
  soundAfter->Release();
  UseVirtualCounter(false);
}

}  // namespace
