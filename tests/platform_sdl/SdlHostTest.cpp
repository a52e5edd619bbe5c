// The windowed host on SDL: frames reach the window as the front buffer
// through the gamma ramp, pixel for pixel at whole scales; closing the window
// is reported; the mix reaches the audio callback in order; a missing display
// or audio device leaves the program headless or silent with one line.
//
// The window tests need an X display (the test command starts a private
// Xvfb); without one they skip with the reason. Sound runs on SDL's dummy
// driver, which needs no device.
#include "Platform/Sdl/SdlHost.h"

#include <SDL.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/GraphicsDevice.h"
#include "Platform/GraphicsResources.h"
#include "Platform/Sound.h"
#include "Platform/System.h"
#include "support/DebugCapture.h"

namespace {

using namespace Platform;

constexpr uint32_t kTimeoutMs = 10000;  // a stuck host thread, never a normal wait

// Why there is no display to test on, or null when there is one.
const char* NoDisplayReason() {
  if (const char* reason = std::getenv("ZORVEX_NO_DISPLAY")) return reason;
  if (std::getenv("DISPLAY") == nullptr) return "DISPLAY is not set (run through tools/with_xvfb.sh)";
  return nullptr;
}

size_t CountLines(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A ramp unlike the identity in every channel, so that a channel taken from
// the wrong ramp, or no ramp, shows.
GammaRamp TestRamp() {
  GammaRamp ramp;
  for (int i = 0; i < 256; ++i) {
    ramp.red[i] = uint8_t(255 - i);
    ramp.green[i] = uint8_t(i / 2 + 40);
    ramp.blue[i] = uint8_t(i * 2 > 255 ? 255 : i * 2);
  }
  return ramp;
}

struct WindowCase {
  Format format;
  uint32_t scale;
};

class SdlWindowTest : public ::testing::TestWithParam<WindowCase> {
 protected:
  static constexpr uint32_t kWidth = 40, kHeight = 30;

  void SetUp() override {
    if (const char* reason = NoDisplayReason()) GTEST_SKIP() << "no display: " << reason;
    SdlHostSettings settings;
    settings.title = "zorvex window test";
    settings.width = kWidth;
    settings.height = kHeight;
    settings.scale = GetParam().scale;
    settings.sound = false;
    settings.videoDriver = "x11";
    ASSERT_TRUE(OpenSdlHost(settings));
    ASSERT_TRUE(SdlWindowIsOpen()) << "the window did not open on " << std::getenv("DISPLAY");
    PresentParameters p;
    p.backBufferWidth = kWidth;
    p.backBufferHeight = kHeight;
    p.backBufferFormat = GetParam().format;
    p.enableAutoDepthStencil = 0;
    ASSERT_EQ(CreateGraphicsDevice(0, kCreateSoftwareVertexProcessing, p, &mpDevice), kResultOk);
  }
  void TearDown() override {
    if (mpDevice != nullptr) mpDevice->Release();
    CloseSdlHost();
  }

  // Fills the back buffer with a pattern of distinct colours (seeded) and
  // presents it.
  void PresentPattern(uint32_t seed) {
    Surface* back = nullptr;
    ASSERT_EQ(mpDevice->GetBackBuffer(0, &back), kResultOk);
    LockedRect locked;
    ASSERT_EQ(back->LockRect(&locked), kResultOk);
    const uint32_t bytes = back->Pitch() / kWidth;
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) {
        const uint32_t v = (x * 0x3A5F17u + y * 0x1C2D9u + seed * 0x9E3779B1u) ^ (x << 20);
        std::memcpy(static_cast<uint8_t*>(locked.bits) + y * locked.pitch + x * bytes, &v, bytes);
      }
    back->Release();
    ASSERT_EQ(mpDevice->Present(), kResultOk);
  }

  // The front buffer as the console's display would show it.
  std::vector<uint32_t> Expected() {
    std::vector<uint32_t> front(kWidth * kHeight);
    EXPECT_EQ(mpDevice->ReadFrontBuffer(front.data(), uint32_t(front.size())), kResultOk);
    GammaRamp ramp;
    mpDevice->GetGammaRamp(&ramp);
    for (uint32_t& c : front)
      c = 0xFF000000u | uint32_t(ramp.red[(c >> 16) & 255]) << 16 | uint32_t(ramp.green[(c >> 8) & 255]) << 8 |
          ramp.blue[c & 255];
    return front;
  }

  GraphicsDevice* mpDevice = nullptr;
};

TEST_P(SdlWindowTest, WindowShowsTheLatestFrontBufferThroughTheGammaRamp) {
  const uint32_t scale = GetParam().scale;
  mpDevice->SetGammaRamp(0, TestRamp());
  PresentPattern(1);
  PresentPattern(2);  // the window follows to the newest frame
  const std::vector<uint32_t> expected = Expected();

  std::vector<uint32_t> window(kWidth * kHeight * scale * scale);
  uint32_t width = 0, height = 0;
  ASSERT_TRUE(ReadWindowPicture(window.data(), uint32_t(window.size()), &width, &height, kTimeoutMs));
  ASSERT_EQ(width, kWidth * scale);
  ASSERT_EQ(height, kHeight * scale);
  uint32_t wrong = 0, firstX = 0, firstY = 0;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      if (window[y * width + x] != expected[(y / scale) * kWidth + x / scale] && wrong++ == 0) {
        firstX = x;
        firstY = y;
      }
  EXPECT_EQ(wrong, 0u) << "first at " << firstX << "," << firstY << ": window " << std::hex
                       << window[firstY * width + firstX] << ", front buffer "
                       << expected[(firstY / scale) * kWidth + firstX / scale];

  // A picture larger than the caller's memory is refused, with its size.
  width = height = 0;
  EXPECT_FALSE(ReadWindowPicture(window.data(), kWidth * scale * kHeight * scale - 1, &width, &height, kTimeoutMs));
  EXPECT_EQ(width, kWidth * scale);
  EXPECT_EQ(height, kHeight * scale);
  EXPECT_GE(GetSdlHostStatistics().framesShown, 1u);
}

INSTANTIATE_TEST_SUITE_P(FormatsAndScales, SdlWindowTest,
                         ::testing::Values(WindowCase{kFormatA8R8G8B8, 1}, WindowCase{kFormatA8R8G8B8, 3},
                                           WindowCase{kFormatR5G6B5, 2}));

TEST(SdlHostTest, AWidescreenPictureIsShownWide) {
  if (const char* reason = NoDisplayReason()) GTEST_SKIP() << "no display: " << reason;
  SdlHostSettings settings;
  settings.width = 40;
  settings.height = 30;
  settings.scale = 3;
  settings.shapeWidth = 16;
  settings.shapeHeight = 9;
  settings.sound = false;
  settings.videoDriver = "x11";
  ASSERT_TRUE(OpenSdlHost(settings));
  PresentParameters p;
  p.backBufferWidth = 40;
  p.backBufferHeight = 30;
  p.enableAutoDepthStencil = 0;
  GraphicsDevice* device = nullptr;
  ASSERT_EQ(CreateGraphicsDevice(0, kCreateSoftwareVertexProcessing, p, &device), kResultOk);
  ASSERT_EQ(device->Clear(0, nullptr, kClearTarget, 0xFF00FF00u, 1.0f, 0), kResultOk);
  ASSERT_EQ(device->Present(), kResultOk);
  std::vector<uint32_t> window(160 * 90);
  uint32_t width = 0, height = 0;
  EXPECT_TRUE(ReadWindowPicture(window.data(), uint32_t(window.size()), &width, &height, kTimeoutMs));
  EXPECT_EQ(width, 160u);  // 90 tall, 16:9
  EXPECT_EQ(height, 90u);
  device->Release();
  CloseSdlHost();
}

TEST(SdlHostTest, ClosingTheWindowIsReportedOnce) {
  if (const char* reason = NoDisplayReason()) GTEST_SKIP() << "no display: " << reason;
  DebugCapture capture;
  SdlHostSettings settings;
  settings.sound = false;
  settings.videoDriver = "x11";
  ASSERT_TRUE(OpenSdlHost(settings));
  EXPECT_FALSE(OpenSdlHost(settings)) << "a second open is refused";
  EXPECT_FALSE(SdlQuitRequested()) << capture.Text();
  SDL_Event quit;
  SDL_zero(quit);
  quit.type = SDL_QUIT;
  for (int i = 0; i < 2; ++i) ASSERT_EQ(SDL_PushEvent(&quit), 1) << SDL_GetError();
  ASSERT_TRUE(WaitForSdlEvents(kTimeoutMs));
  EXPECT_TRUE(SdlQuitRequested());
  CloseSdlHost();
  EXPECT_FALSE(SdlQuitRequested());
  EXPECT_EQ(CountLines(capture.Text(), "Window: closed; the game shuts down"), 1u) << capture.Text();
  EXPECT_TRUE(capture.Contains("Window: closed after")) << capture.Text();
}

TEST(SdlHostTest, WithoutDisplayOrAudioDeviceTheGameRunsHeadlessAndSilent) {
  DebugCapture capture;
  SdlHostSettings settings;
  settings.videoDriver = "no-such-video-driver";
  settings.audioDriver = "no-such-audio-driver";
  ASSERT_TRUE(OpenSdlHost(settings));
  EXPECT_FALSE(SdlWindowIsOpen());
  EXPECT_FALSE(SdlSoundIsOpen());
  EXPECT_EQ(CountLines(capture.Text(), "Window: no display ("), 1u) << capture.Text();
  EXPECT_EQ(CountLines(capture.Text(), "the game runs silent"), 1u) << capture.Text();

  // Devices made meanwhile present and mix as headless ones do.
  PresentParameters p;
  p.backBufferWidth = 8;
  p.backBufferHeight = 8;
  GraphicsDevice* device = nullptr;
  ASSERT_EQ(CreateGraphicsDevice(0, kCreateSoftwareVertexProcessing, p, &device), kResultOk);
  EXPECT_EQ(device->Present(), kResultOk);
  device->Release();
  uint32_t pixel;
  EXPECT_FALSE(ReadWindowPicture(&pixel, 1, nullptr, nullptr, kTimeoutMs));
  CloseSdlHost();

  SdlHostSettings outOfRange;
  outOfRange.scale = kMaxWindowScale + 1;
  EXPECT_FALSE(OpenSdlHost(outOfRange));
}

// The audio callback's output, kept as it arrives.
class AudioTapRecord {
 public:
  static void Tap(const int32_t* samples, uint32_t frames, void* user) {
    auto* self = static_cast<AudioTapRecord*>(user);
    std::lock_guard<std::mutex> lock(self->mLock);
    self->mBlocks.emplace_back(samples, samples + size_t(frames) * kSpeakerCount);
    self->mArrived.notify_all();
  }
  // Waits until the callback has played `frames` mixed frames.
  bool WaitForPlayed(uint64_t frames) {
    std::unique_lock<std::mutex> lock(mLock);
    return mArrived.wait_for(lock, std::chrono::milliseconds(kTimeoutMs),
                             [frames] { return GetSdlHostStatistics().audioFramesPlayed >= frames; });
  }
  std::vector<std::vector<int32_t>> Blocks() {
    std::lock_guard<std::mutex> lock(mLock);
    return mBlocks;
  }

 private:
  std::mutex mLock;
  std::condition_variable mArrived;
  std::vector<std::vector<int32_t>> mBlocks;
};

TEST(SdlAudioTest, TheMixReachesTheCallbackInOrder) {
  UseVirtualCounter(true, 1000);
  SdlHostSettings settings;
  settings.window = false;
  settings.audioDriver = "dummy";
  ASSERT_TRUE(OpenSdlHost(settings));
  ASSERT_TRUE(SdlSoundIsOpen());
  AudioTapRecord record;
  SetSdlAudioTap(&AudioTapRecord::Tap, &record);

  // A known tone that starts loud, so that its first frame shows where
  // playing began: a saw of 480 samples a period at 48 kHz.
  constexpr uint32_t kFrames = 4800;
  std::vector<int16_t> tone(kFrames);
  for (uint32_t n = 0; n < kFrames; ++n) tone[n] = int16_t(12000 - int32_t(n % 480) * 50);
  SoundDevice* device = nullptr;
  ASSERT_EQ(CreateSoundDevice(&device), kSoundOk);
  const WaveFormat format = MakePcmFormat(1, kMixRate, 16);
  SoundBuffer* buffer = nullptr;
  ASSERT_EQ(device->CreateBuffer(0, &format, nullptr, &buffer), kSoundOk);
  ASSERT_EQ(buffer->SetBufferData(tone.data(), kFrames * 2), kSoundOk);
  ASSERT_EQ(buffer->Play(0), kSoundOk);
  AdvanceVirtualCounter((kCounterFrequency * kFrames + kMixRate - 1) / kMixRate);
  ASSERT_EQ(device->DoWork(), kSoundOk);
  std::vector<int32_t> mixed(size_t(kFrames) * kSpeakerCount);
  ASSERT_EQ(device->ReadOutput(mixed.data(), kFrames), kFrames);

  ASSERT_TRUE(record.WaitForPlayed(kFrames));
  SetSdlAudioTap(nullptr, nullptr);
  device->Release();
  CloseSdlHost();
  UseVirtualCounter(false);

  // Whole silent blocks until the queue was long enough, then every mixed
  // frame in order at the device's 32-bit scale, then silence.
  std::vector<int32_t> played;
  bool started = false;
  for (const std::vector<int32_t>& block : record.Blocks()) {
    const bool silent = std::all_of(block.begin(), block.end(), [](int32_t s) { return s == 0; });
    if (!started && silent) continue;
    started = true;
    played.insert(played.end(), block.begin(), block.end());
  }
  ASSERT_GE(played.size(), mixed.size());
  for (size_t i = 0; i < mixed.size(); ++i) ASSERT_EQ(played[i], int32_t(uint32_t(mixed[i]) << 8)) << "sample " << i;
  for (size_t i = mixed.size(); i < played.size(); ++i) ASSERT_EQ(played[i], 0) << "sample " << i;
  EXPECT_NE(mixed[0], 0);
}

}  // namespace
