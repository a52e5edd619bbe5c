// The sound stand-in: refusals, regions and status, the mix read back from
// the ring (levels, speakers, pitch, loops, stereo and 3D routing, ADPCM),
// deferred settings, the output seams and faults on demand.
#include "Platform/Sound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/System.h"
#include "support/DebugCapture.h"
#include "support/WaveBankFile.h"

namespace {

using namespace Platform;

// Plays synthetic waves through a sound device under a virtual clock and compares the mix with
// values worked out beforehand. The fixture starts the virtual counter and creates the device; a
// test then fills buffers or stream packets, Mix moves the clock and runs DoWork, and Read drains
// the ring into one series per speaker, from which Amplitude measures a single frequency. Fault
// limits, the capture path, the mixer choice and the clock are set through free functions, not on
// a device, so a test has to put back what it changes. The last two tests do without the fixture
// and compare two mixers and two decoders sample by sample.
constexpr double kPi = 3.14159265358979323846;

// Interleaved 16-bit sine in which channel c sounds at (c + 1) times hz, so a stereo test can tell
// from the frequency alone which channel reached a speaker. An amplitude above 1 would not fit
// into int16_t.
std::vector<int16_t> Sine(uint32_t frames, double hz, uint32_t rate, double amplitude, uint32_t channels = 1) {
  std::vector<int16_t> data(size_t(frames) * channels);
  for (uint32_t n = 0; n < frames; ++n)
    for (uint32_t c = 0; c < channels; ++c)
      data[size_t(n) * channels + c] =
          int16_t(std::lround(amplitude * 32767.0 * std::sin(2.0 * kPi * hz * (c + 1) * n / rate)));
  return data;
}

// Amplitude of the best-fitting sine of hz in x (48 kHz samples).
double Amplitude(const std::vector<double>& x, double hz, size_t first = 0) {
  // Correlating with both sine and cosine makes the result independent of phase, so a wave that
  // starts anywhere in its period measures the same. It is exact when the window holds whole
  // periods: 4800 samples hold 48 periods of 480 Hz, and another tone with whole periods in that
  // window adds nothing.
  double s = 0.0, c = 0.0;
  for (size_t i = first; i < x.size(); ++i) {
    s += x[i] * std::sin(2.0 * kPi * hz * double(i) / 48000.0);
    c += x[i] * std::cos(2.0 * kPi * hz * double(i) / 48000.0);
  }
  // The window must not be empty, or this divides by zero.
  const double n = double(x.size() - first);
  return 2.0 * std::sqrt(s * s + c * c) / n;
}

// Fixture that gives each test a fresh device on a clock that moves only when the test moves it,
// so frame counts can be checked exactly.
class SoundDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The virtual counter has to run before the device is made, so that the device counts its time
    // from a value the test controls.
    UseVirtualCounter(true, 5000);
    ASSERT_EQ(CreateSoundDevice(&mpDevice), kSoundOk);
  }
  void TearDown() override {
    // The device is null when its creation failed in SetUp, since TearDown runs even then.
    if (mpDevice != nullptr) mpDevice->Release();
    // A limit of -1 lifts the fault. Without this a limit left by one test, such as no further
    // devices, would make the next SetUp fail.
    LimitSoundCreations(SoundFault::BufferCreation, -1);
    LimitSoundCreations(SoundFault::DeviceCreation, -1);
    UseVirtualCounter(false);
  }

  // Takes 16-bit samples only: the format is set to 16 bits and the size is passed as two bytes a
  // sample. With no bins given, the buffer gets the default pair, front left and right.
  SoundBuffer* MakeBuffer(const std::vector<int16_t>& data, uint32_t channels, uint32_t rate, uint32_t flags = 0,
                          const MixBins* bins = nullptr) {
    const WaveFormat format = MakePcmFormat(channels, rate, 16);
    SoundBuffer* buffer = nullptr;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so cannot
    // stand in a function that returns one.
    EXPECT_EQ(mpDevice->CreateBuffer(flags, &format, bins, &buffer), kSoundOk);
    EXPECT_EQ(buffer->SetBufferData(data.data(), uint32_t(data.size() * 2)), kSoundOk);
    return buffer;
  }

  // Advances the clock by `frames` of the mix and runs DoWork.
  void Mix(uint32_t frames) {
    // Adding kMixRate - 1 rounds the ticks up. Rounded down, the clock could stop a fraction short
    // of the last frame and the mix would come out one frame too small. The product needs 64 bits:
    // at 733333333 ticks a second, six frames already pass the 32-bit range.
    AdvanceVirtualCounter((uint64_t(frames) * kCounterFrequency + kMixRate - 1) / kMixRate);
    ASSERT_EQ(mpDevice->DoWork(), kSoundOk);
  }

  // All unread output, per speaker, as fractions of full scale.
  std::vector<std::vector<double>> Read() {
    // Takes everything that waits in the ring, so the next Read returns only what was mixed after
    // this one. Tests rely on that to measure each stage by itself.
    const uint32_t n = mpDevice->OutputAvailable();
    std::vector<int32_t> frames(size_t(n) * kSpeakerCount);
    EXPECT_EQ(mpDevice->ReadOutput(frames.data(), n), n);
    std::vector<std::vector<double>> out(kSpeakerCount, std::vector<double>(n));
    // The ring holds one integer per speaker, frame after frame; this splits them into a series
    // for each speaker.
    for (uint32_t i = 0; i < n; ++i)
      for (uint32_t s = 0; s < kSpeakerCount; ++s)
        out[s][i] = double(frames[size_t(i) * kSpeakerCount + s]) / kOutputFullScale;
    return out;
  }

  SoundDevice* mpDevice = nullptr;
};

TEST_F(SoundDeviceTest, RefusesWhatItCannotPlayAndChangesNothing) {
  DebugCapture quiet;
  struct Case {
    WaveFormat format;
    bool playable;
  } cases[] = {
      {MakePcmFormat(1, 22050, 16), true},  {MakePcmFormat(2, 8000, 8), true}, {MakeAdpcmFormat(2, 44100), true},
      {MakePcmFormat(3, 22050, 16), false}, {MakePcmFormat(1, 0, 16), false},  {MakePcmFormat(1, 22050, 12), false},
      {MakePcmFormat(0, 22050, 16), false},
  };
  // IsPlayableFormat and CreateBuffer must give the same verdict, so a format the check accepts
  // can also be created and the other way round.
  for (const Case& c : cases) {
    EXPECT_EQ(IsPlayableFormat(c.format), c.playable) << c.format.channels << " " << c.format.bitsPerSample;
    SoundBuffer* buffer = nullptr;
    EXPECT_EQ(mpDevice->CreateBuffer(0, &c.format, nullptr, &buffer) == kSoundOk, c.playable);
    if (buffer != nullptr) buffer->Release();
  }
  WaveFormat broken = MakeAdpcmFormat(1, 22050);
  // One byte short of a mono block, which takes 36: a 4-byte header and 64 samples of 4 bits.
  broken.blockAlign = 35;
  EXPECT_FALSE(IsPlayableFormat(broken));

  // 100 mono frames of 16 bits make 200 bytes; the regions below are given in bytes, not frames.
  const std::vector<int16_t> data = Sine(100, 480, 24000, 0.5);
  SoundBuffer* buffer = MakeBuffer(data, 1, 24000);
  EXPECT_EQ(buffer->SetPlayRegion(100, 101), kSoundInvalidCall);  // one byte past the data
  EXPECT_EQ(buffer->SetPlayRegion(100, 100), kSoundOk);
  // 50 + 51 is 101 bytes, one more than the 100 the play region now holds.
  EXPECT_EQ(buffer->SetLoopRegion(50, 51), kSoundInvalidCall);  // past the play region
  EXPECT_EQ(buffer->SetVolume(1), kSoundInvalidCall);
  EXPECT_EQ(buffer->SetVolume(-10001), kSoundInvalidCall);
  EXPECT_EQ(buffer->SetPitch(8192), kSoundInvalidCall);
  EXPECT_EQ(buffer->SetPosition(1, 2, 3, kApplyImmediate), kSoundInvalidCall);  // no 3D control
  // The bin volume is above 0, which is refused just as it is for the whole buffer.
  const MixBin tooLoud[] = {{kMixBinFrontLeft, 5}};
  const MixBins bins{1, tooLoud};
  EXPECT_EQ(buffer->SetMixBins(&bins), kSoundInvalidCall);
  // The refused calls must leave the old state alone: the volume is still 0, and there are still
  // the two default bins, where the refused list held only one.
  EXPECT_EQ(buffer->Volume(), 0);
  EXPECT_EQ(buffer->CurrentMixBins().count, 2u);
  EXPECT_EQ(buffer->SetBufferData(nullptr, 4), kSoundInvalidCall);
  SoundBuffer* empty = nullptr;
  ASSERT_EQ(mpDevice->CreateBuffer(0, nullptr, nullptr, &empty), kSoundOk);
  EXPECT_EQ(empty->Play(kPlayFromStart), kSoundInvalidCall);  // no data, no format
}

TEST_F(SoundDeviceTest, MixesAMonoBufferAtItsVolumeOnItsBinsAndClearsItsStatusAtTheEnd) {
  // 0.1 s of 480 Hz at 24 kHz, default bins (front left and right), -602 = half.
  const std::vector<int16_t> data = Sine(2400, 480, 24000, 0.5);
  SoundBuffer* buffer = MakeBuffer(data, 1, 24000);
  // Volume counts hundredths of a decibel: -602 is -6.02 dB, a factor of 10^(-6.02 / 20) = 0.5, so
  // the 0.5 sine is expected at 0.25.
  ASSERT_EQ(buffer->SetVolume(-602), kSoundOk);
  ASSERT_EQ(buffer->Play(kPlayFromStart), kSoundOk);
  uint32_t status = 0;
  buffer->GetStatus(&status);
  EXPECT_EQ(status, kStatusPlaying);
  // 2400 frames at 24 kHz last 4800 frames at 48 kHz, so the voice ends on the last frame mixed
  // and its status must be clear without another DoWork.
  Mix(4800);  // exactly the buffer's length
  const auto out = Read();
  ASSERT_EQ(out[0].size(), 4800u);
  EXPECT_NEAR(Amplitude(out[kSpeakerFrontLeft], 480), 0.25, 0.002);
  EXPECT_NEAR(Amplitude(out[kSpeakerFrontRight], 480), 0.25, 0.002);
  // Exactly zero, not merely small: no bin leads to these speakers, so not even rounding noise may
  // show up there.
  for (uint32_t s : {kSpeakerFrontCentre, kSpeakerLowFrequency, kSpeakerBackLeft, kSpeakerBackRight})
    EXPECT_EQ(Amplitude(out[s], 480), 0.0) << s;
  buffer->GetStatus(&status);
  EXPECT_EQ(status, 0u);
  OutputLevels levels;
  // Passing true clears the peaks once they are read. The second call, with nothing mixed in
  // between, therefore finds 0.
  mpDevice->GetOutputLevels(&levels, true);
  EXPECT_NEAR(levels.digitalPeak[kSpeakerFrontLeft] / double(kOutputFullScale), 0.25, 0.003);
  EXPECT_EQ(levels.digitalPeak[kSpeakerBackLeft], 0u);
  mpDevice->GetOutputLevels(&levels, false);
  EXPECT_EQ(levels.digitalPeak[kSpeakerFrontLeft], 0u);
}

TEST_F(SoundDeviceTest, PitchResamplesAndALoopWrapsWithoutAStep) {
  // 480 Hz at 24 kHz: 50 frames a period. The loop holds 20 whole periods
  // starting 5 periods in, so a seamless wrap keeps one clean sine.
  const std::vector<int16_t> data = Sine(2000, 480, 24000, 0.5);
  SoundBuffer* buffer = MakeBuffer(data, 1, 24000);
  ASSERT_EQ(buffer->SetPlayRegion(0, 4000), kSoundOk);
  // In bytes of 16-bit mono: the start at 500 is frame 250, five periods in, and the length of
  // 2000 is 1000 frames, or 20 periods.
  ASSERT_EQ(buffer->SetLoopRegion(500, 2000), kSoundOk);
  // The pitch replaces the rate of the format: 0 means 48 kHz whatever the data was made for, and
  // each 4096 is an octave.
  ASSERT_EQ(buffer->SetPitch(0), kSoundOk);  // 24 kHz data at the 48 kHz rate: an octave up
  ASSERT_EQ(buffer->Play(kPlayLooping), kSoundOk);
  // At one source frame per output frame the voice wraps first after 1250 frames and then every
  // 1000, which makes 23 wraps in this stretch.
  Mix(24000);
  auto out = Read()[kSpeakerFrontLeft];
  EXPECT_NEAR(Amplitude(out, 960), 0.5, 0.003);
  EXPECT_LT(Amplitude(out, 480), 0.003);
  // A sine of amplitude A moves at most A * 2 * pi * f / rate between samples, here about 0.063. A
  // jump at the wrap would be larger, even if it were too brief to alter the measured amplitude;
  // the 1.02 leaves room for rounding.
  double largestStep = 0.0;
  for (size_t i = 1; i < out.size(); ++i) largestStep = std::max(largestStep, std::fabs(out[i] - out[i - 1]));
  EXPECT_LT(largestStep, 0.5 * 2.0 * kPi * 960.0 / 48000.0 * 1.02);
  uint32_t status = 0;
  buffer->GetStatus(&status);
  EXPECT_EQ(status, kStatusPlaying | kStatusLooping);

  // The change is made while the voice plays. Since the earlier output has been read, the next
  // Read holds only the 480 Hz part.
  ASSERT_EQ(buffer->SetPitch(-4096), kSoundOk);  // back to 24 kHz
  Mix(9600);
  out = Read()[kSpeakerFrontLeft];
  EXPECT_NEAR(Amplitude(out, 480), 0.5, 0.003);
}

TEST_F(SoundDeviceTest, PauseHoldsThePositionAndResumeGoesOn) {
  const std::vector<int16_t> data = Sine(4800, 480, 48000, 0.5);
  SoundBuffer* buffer = MakeBuffer(data, 1, 48000);
  // The data is at 48 kHz, the rate of the mix, so PlayFrame moves by one for each frame mixed.
  buffer->Play(kPlayFromStart);
  Mix(1000);
  EXPECT_EQ(buffer->PlayFrame(), 1000u);
  buffer->Pause(kPause);
  uint32_t status = 0;
  buffer->GetStatus(&status);
  // Paused stands alone here; the playing bit is off while the buffer is held.
  EXPECT_EQ(status, kStatusPaused);
  // The clock goes on during the pause, but the buffer must not catch up on that time when it
  // resumes.
  Mix(1000);
  EXPECT_EQ(buffer->PlayFrame(), 1000u);
  buffer->Pause(kResume);
  Mix(1000);
  EXPECT_EQ(buffer->PlayFrame(), 2000u);
  buffer->Stop();
  // Without kPlayFromStart, Play keeps the position that Stop left behind.
  buffer->Play(0);  // goes on from where it stopped
  Mix(500);
  EXPECT_EQ(buffer->PlayFrame(), 2500u);
}

TEST_F(SoundDeviceTest, StereoChannelsFeedTheirSidesAndBothFeedTheCentre) {
  // Left 400 Hz, right 800 Hz.
  const std::vector<int16_t> data = Sine(4800, 400, 48000, 0.5, 2);
  const MixBin pairs[] = {{kMixBinFrontLeft, 0}, {kMixBinFrontRight, 0}, {kMixBinFrontCentre, 0}};
  const MixBins bins{3, pairs};
  SoundBuffer* buffer = MakeBuffer(data, 2, 48000, 0, &bins);
  buffer->Play(kPlayFromStart);
  // 4800 frames hold 40 periods of 400 Hz and 80 of 800 Hz, so neither tone leaks into the
  // measurement of the other.
  Mix(4800);
  const auto out = Read();
  EXPECT_NEAR(Amplitude(out[kSpeakerFrontLeft], 400), 0.5, 0.002);
  EXPECT_LT(Amplitude(out[kSpeakerFrontLeft], 800), 0.002);
  EXPECT_NEAR(Amplitude(out[kSpeakerFrontRight], 800), 0.5, 0.002);
  EXPECT_LT(Amplitude(out[kSpeakerFrontRight], 400), 0.002);
  // The centre takes half of each channel, so both tones arrive at 0.25 rather than 0.5.
  EXPECT_NEAR(Amplitude(out[kSpeakerFrontCentre], 400), 0.25, 0.002);
  EXPECT_NEAR(Amplitude(out[kSpeakerFrontCentre], 800), 0.25, 0.002);
}

TEST_F(SoundDeviceTest, ThreeDBuffersFollowDistanceAndDirectionFromTheCommit) {
  const std::vector<int16_t> data = Sine(48000, 600, 48000, 0.5);
  SoundBuffer* buffer = MakeBuffer(data, 1, 48000, kBufferCtrl3D);
  // Deferred settings are gathered until CommitDeferredSettings on the device, which applies those
  // of the buffer and the device's rolloff together. Until then Position still answers with the
  // old value.
  buffer->SetMinDistance(1.0f, kApplyDeferred);
  buffer->SetMaxDistance(100.0f, kApplyDeferred);
  buffer->SetPosition(10.0f, 0.0f, 0.0f, kApplyDeferred);  // to the right
  mpDevice->SetRolloffFactor(1.0f, kApplyDeferred);
  EXPECT_EQ(buffer->Position().x, 0.0f);  // not yet committed
  mpDevice->CommitDeferredSettings();
  EXPECT_EQ(buffer->Position().x, 10.0f);
  buffer->Play(kPlayLooping);
  Mix(4800);
  auto out = Read();
  // Distance gain 1 / (1 + 9) = 0.1; right side only, half front, half back.
  EXPECT_NEAR(Amplitude(out[kSpeakerFrontRight], 600), 0.5 * 0.1 * std::sqrt(0.5), 0.001);
  // The front and back shares are sqrt(0.5) each, so their powers add up to that of one speaker:
  // 0.5 * 0.1 * 0.707 is about 0.035.
  EXPECT_NEAR(Amplitude(out[kSpeakerBackRight], 600), 0.5 * 0.1 * std::sqrt(0.5), 0.001);
  EXPECT_LT(Amplitude(out[kSpeakerFrontLeft], 600), 1e-4);

  buffer->SetPosition(0.0f, 0.0f, 500.0f, kApplyImmediate);  // ahead, past the max distance
  Mix(4800);
  out = Read();
  // The distance of 500 counts as the maximum of 100, so the gain is 1 / (1 + 99) = 0.01 and the
  // 0.5 sine falls to 0.005 before it is split between left and right.
  const double gain = 0.5 * 1.0 / (1.0 + 99.0);  // held at 100
  EXPECT_NEAR(Amplitude(out[kSpeakerFrontLeft], 600), gain * std::sqrt(0.5), 0.001);
  EXPECT_NEAR(Amplitude(out[kSpeakerFrontRight], 600), gain * std::sqrt(0.5), 0.001);
  EXPECT_LT(Amplitude(out[kSpeakerBackLeft], 600), 1e-4);
}

TEST_F(SoundDeviceTest, AdpcmDecodesCloseToItsSource) {
  wavebank::EntrySpec spec;
  spec.kind = 1;
  spec.rate = 48000;
  spec.frequency = 750.0;
  // 6400 frames are exactly 100 blocks of 64 samples, so no partly filled block enters the
  // comparison.
  spec.frames = 6400;
  const std::string encoded = wavebank::EntryData(spec);
  ASSERT_EQ(encoded.size(), 100u * kAdpcmBlockBytes);
  const WaveFormat format = MakeAdpcmFormat(1, 48000);
  SoundBuffer* buffer = nullptr;
  ASSERT_EQ(mpDevice->CreateBuffer(0, &format, nullptr, &buffer), kSoundOk);
  ASSERT_EQ(buffer->SetBufferData(encoded.data(), uint32_t(encoded.size())), kSoundOk);
  ASSERT_EQ(buffer->Play(kPlayFromStart), kSoundOk);
  Mix(6400);
  const auto out = Read()[kSpeakerFrontLeft];
  // From the second block on, once the coder's step has caught up with the sine.
  double worst = 0.0;
  // The first block is left out because the coder starts there with a step that does not yet suit
  // the wave.
  for (uint32_t n = kAdpcmBlockSamples; n < 6400; ++n)
    worst = std::max(worst, std::fabs(out[n] - wavebank::SineAt(spec, 0, n)));
  EXPECT_LT(worst, 0.02);
}

TEST_F(SoundDeviceTest, TheClockDecidesWhatIsMixedAndTheRingKeepsTheNewest) {
  const std::vector<int16_t> data = Sine(480, 100, 48000, 0.5);
  SoundBuffer* buffer = MakeBuffer(data, 1, 48000);
  buffer->Play(kPlayLooping);
  // Counts what the device hands to its sink, to show that the sink receives the frames the ring
  // later drops as well.
  struct Counting : SoundOutputSink {
    void Write(const int32_t*, uint32_t frames) override { total += frames; }
    uint64_t total = 0;
  } sink;
  mpDevice->SetOutputSink(&sink);
  mpDevice->DoWork();  // no time passed
  EXPECT_EQ(mpDevice->FramesMixed(), 0u);
  Mix(48);
  EXPECT_EQ(mpDevice->FramesMixed(), 48u);
  Mix(60 * kMixRate);  // a minute's stall mixes two seconds
  EXPECT_EQ(mpDevice->FramesMixed(), 48u + kMaxCatchUpFrames);
  EXPECT_EQ(sink.total, 48u + kMaxCatchUpFrames);
  EXPECT_EQ(mpDevice->OutputAvailable(), kOutputRingFrames);
  // What the ring could not hold is counted as dropped: everything mixed less its capacity.
  EXPECT_EQ(mpDevice->OutputDropped(), 48u + kMaxCatchUpFrames - kOutputRingFrames);
  // The sink is a local that ends with this test, while the device lives on until TearDown, so it
  // must be detached first.
  mpDevice->SetOutputSink(nullptr);
}

// Headless runs mix only virtual time: the real time before the virtual
// clock starts (and while a movie puts the real one back) passes unmixed.
TEST_F(SoundDeviceTest, MixingOnlyVirtualTimeSkipsTheRealClocksTime) {
  // This switch is not tied to the device, and TearDown does not put it back; the last line of the
  // test does.
  SetSoundMixesVirtualTimeOnly(true);
  const std::vector<int16_t> data = Sine(480, 100, 48000, 0.5);
  MakeBuffer(data, 1, 48000)->Play(kPlayLooping);
  Mix(480);  // virtual from the device's making on
  EXPECT_EQ(mpDevice->FramesMixed(), 480u);
  UseVirtualCounter(false);  // a jump of the machine's uptime: two seconds' catch-up otherwise
  mpDevice->DoWork();
  EXPECT_EQ(mpDevice->FramesMixed(), 480u);
  // The new value has nothing to do with the last virtual one. The first DoWork after the turn
  // only takes it as the new starting point, so the difference is never mixed.
  UseVirtualCounter(true, 123456789);
  mpDevice->DoWork();  // the turn onto the virtual clock: nothing due yet
  EXPECT_EQ(mpDevice->FramesMixed(), 480u);
  // Only this stretch counts on top of the earlier one: 480 + 800 = 1280.
  Mix(800);
  EXPECT_EQ(mpDevice->FramesMixed(), 1280u);
  SetSoundMixesVirtualTimeOnly(false);
}

// Two loud voices: the sum is held at the ceiling by one gain for every
// speaker, nothing reaches full scale, and once the gain has come back to 1
// a quiet voice passes bit for bit as on a device that never limited.
TEST_F(SoundDeviceTest, TheLimiterHoldsALoudSumBelowFullScaleAndComesBackToUnity) {
  const std::vector<int16_t> loud = Sine(4800, 480, 48000, 0.9);
  const std::vector<int16_t> quiet = Sine(48000, 480, 48000, 0.3);
  // The right bin is 6.02 dB down, so the two speakers carry the same wave at a ratio of 2 to 1.
  // If the limiter treated each speaker by itself, that ratio would change wherever it acts on the
  // left.
  const MixBin sides[] = {{kMixBinFrontLeft, 0}, {kMixBinFrontRight, -602}};
  const MixBins bins{2, sides};
  SoundBuffer* a = MakeBuffer(loud, 1, 48000, 0, &bins);
  SoundBuffer* b = MakeBuffer(loud, 1, 48000, 0, &bins);
  a->Play(kPlayFromStart);
  b->Play(kPlayFromStart);
  Mix(4800);
  auto out = Read();
  // Two voices of 0.9 in step add up to 1.8 on the left, which is above full scale, and to 0.9 on
  // the right.
  double left = 0.0, right = 0.0;
  for (size_t i = 0; i < out[0].size(); ++i) {
    left = std::max(left, std::fabs(out[kSpeakerFrontLeft][i]));
    right = std::max(right, std::fabs(out[kSpeakerFrontRight][i]));
    // The right speaker keeps its half of the left, whatever the gain.
    if (std::fabs(out[kSpeakerFrontLeft][i]) > 0.1) {
      ASSERT_NEAR(out[kSpeakerFrontRight][i] / out[kSpeakerFrontLeft][i], 0.5, 0.001) << i;
    }
  }
  EXPECT_NEAR(left, kLimiterThreshold, 0.001);
  EXPECT_LT(left, kLimiterThreshold + 1e-6);
  EXPECT_NEAR(right, kLimiterThreshold / 2, 0.001);
  EXPECT_GT(mpDevice->LimitedFrames(), 0u);
  // The peak of 1.8 has to come down to the threshold, so the lowest gain is the threshold divided
  // by 1.8.
  EXPECT_NEAR(mpDevice->LowestLimiterGain(), kLimiterThreshold / 1.8f, 0.01);

  // 20 dB a second brings a gain of 0.5 back in 0.3 s; a second is plenty.
  Mix(kMixRate);
  Read();
  // Taken after the recovery. If the quiet voice adds to this count, the gain was still below 1 or
  // the limiter acted on a level of 0.3.
  const uint64_t limited = mpDevice->LimitedFrames();
  SoundBuffer* c = MakeBuffer(quiet, 1, 48000, 0, &bins);
  c->Play(kPlayFromStart);
  Mix(24000);
  out = Read();
  EXPECT_EQ(mpDevice->LimitedFrames(), limited);
  // A second device that has never limited serves as the reference for the same quiet voice. It is
  // created at the current clock value, so it counts only the time that follows.
  SoundDevice* fresh = nullptr;
  ASSERT_EQ(CreateSoundDevice(&fresh), kSoundOk);
  const WaveFormat format = MakePcmFormat(1, 48000, 16);
  SoundBuffer* d = nullptr;
  ASSERT_EQ(fresh->CreateBuffer(0, &format, &bins, &d), kSoundOk);
  d->SetBufferData(quiet.data(), uint32_t(quiet.size() * 2));
  d->Play(kPlayFromStart);
  // The same step as Mix, written out because Mix would run the fixture's device instead of this
  // one.
  AdvanceVirtualCounter((uint64_t(24000) * kCounterFrequency + kMixRate - 1) / kMixRate);
  fresh->DoWork();
  std::vector<int32_t> same(size_t(24000) * kSpeakerCount);
  ASSERT_EQ(fresh->ReadOutput(same.data(), 24000), 24000u);
  // Both sides are divided by the same full scale, so exact equality of the doubles means equal
  // integers. Front left is the first value of each frame.
  for (size_t i = 0; i < 24000; ++i)
    ASSERT_EQ(out[kSpeakerFrontLeft][i], double(same[i * kSpeakerCount]) / kOutputFullScale) << i;
  fresh->Release();
}

TEST_F(SoundDeviceTest, CreationsFailOnDemandAndTheCallLogCountsCalls) {
  mpDevice->EnableCallLog(64);
  // Counts down successful creations: two go through, the third fails with out of memory.
  LimitSoundCreations(SoundFault::BufferCreation, 2);
  const WaveFormat format = MakePcmFormat(1, 44100, 16);
  SoundBuffer* buffers[3] = {};
  EXPECT_EQ(mpDevice->CreateBuffer(0, &format, nullptr, &buffers[0]), kSoundOk);
  EXPECT_EQ(mpDevice->CreateBuffer(0, &format, nullptr, &buffers[1]), kSoundOk);
  EXPECT_EQ(mpDevice->CreateBuffer(0, &format, nullptr, &buffers[2]), kSoundOutOfMemory);
  EXPECT_EQ(buffers[2], nullptr);
  // Two, not three: the creation that failed is not counted in the log.
  EXPECT_EQ(mpDevice->CountCalls(SoundCall::CreateBuffer), 2u);
  buffers[0]->SetVolume(-100);
  buffers[0]->SetVolume(-200);
  buffers[1]->SetVolume(-100);
  EXPECT_EQ(mpDevice->CountCalls(SoundCall::SetVolume), 3u);
  // With an Id the count covers that one buffer; without one it covers them all.
  EXPECT_EQ(mpDevice->CountCalls(SoundCall::SetVolume, buffers[0]->Id()), 2u);
  // A limit of 0 makes the very next creation fail. TearDown lifts it before another test needs a
  // device.
  LimitSoundCreations(SoundFault::DeviceCreation, 0);
  SoundDevice* second = nullptr;
  EXPECT_EQ(CreateSoundDevice(&second), kSoundOutOfMemory);
  EXPECT_EQ(second, nullptr);
}

TEST_F(SoundDeviceTest, TheCaptureFileIsAWaveOfTheMix) {
  // The random number keeps runs at the same time from writing to one another's file.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("zorvex_capture_" + std::to_string(std::random_device{}()) + ".wav");
  // The path is picked up when a device is created. It is set only around this creation, so the
  // fixture's device, made earlier, does not record, and clearing it does not stop the capture
  // already begun.
  SetSoundCaptureFile(path.c_str());
  SoundDevice* device = nullptr;
  ASSERT_EQ(CreateSoundDevice(&device), kSoundOk);
  SetSoundCaptureFile(nullptr);
  AdvanceVirtualCounter((480ull * kCounterFrequency + kMixRate - 1) / kMixRate);
  device->DoWork();
  // The file is read only after the release, when the capture has been completed.
  device->Release();
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as the declaration
  // of a function.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  // The extensible format, so that the six channels read as 5.1.
  ASSERT_EQ(bytes.size(), 68u + 480u * 6u * 2u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  // A RIFF size leaves out its own 8-byte chunk header. The 68 bytes before the samples are 12 for
  // RIFF and WAVE, 8 + 40 for the format chunk and 8 for the data header.
  EXPECT_EQ(wavebank::Get32(bytes, 4), bytes.size() - 8);
  EXPECT_EQ(bytes.substr(12, 4), "fmt ");
  EXPECT_EQ(wavebank::Get32(bytes, 16), 40u);
  // Reads two 16-bit fields at once, little-endian: the extensible format tag in the low half and
  // the six channels in the high half.
  EXPECT_EQ(wavebank::Get32(bytes, 20), 0xFFFEu | 6u << 16);
  EXPECT_EQ(wavebank::Get32(bytes, 24), kMixRate);
  EXPECT_EQ(wavebank::Get32(bytes, 36), 22u | 16u << 16);  // extension size, valid bits
  EXPECT_EQ(wavebank::Get32(bytes, 40), 0x3Fu);            // FL FR FC LFE BL BR
  EXPECT_EQ(bytes.substr(44, 16), std::string(reinterpret_cast<const char*>(kPcmSubFormat), 16));
  EXPECT_EQ(bytes.substr(60, 4), "data");
  // 480 frames of 6 channels at 2 bytes each, 5760 bytes.
  EXPECT_EQ(wavebank::Get32(bytes, 64), 480u * 12u);
}

// A program that ends without releasing its device still keeps its capture:
// finishing saves it once, and the release after it changes nothing.
TEST_F(SoundDeviceTest, FinishingSavesTheCaptureOfADeviceStillOpen) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("zorvex_finish_" + std::to_string(std::random_device{}()) + ".wav");
  SetSoundCaptureFile(path.c_str());
  SoundDevice* device = nullptr;
  ASSERT_EQ(CreateSoundDevice(&device), kSoundOk);
  SetSoundCaptureFile(nullptr);
  EXPECT_EQ(FinishSoundCapture(), SoundCaptureOutcome::kSaved);
  // The file must be there already, while the device is still open.
  EXPECT_TRUE(std::filesystem::exists(path));
  AdvanceVirtualCounter((480ull * kCounterFrequency + kMixRate - 1) / kMixRate);
  device->DoWork();
  // The size is taken after more mixing, so the comparison below shows that the release adds
  // nothing to the saved file.
  const auto saved = std::filesystem::file_size(path);
  device->Release();
  EXPECT_EQ(FinishSoundCapture(), SoundCaptureOutcome::kSaved);
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  EXPECT_EQ(bytes.size(), saved);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  // The size in the header has to agree with the real length of the file, so the header was
  // completed too.
  EXPECT_EQ(wavebank::Get32(bytes, 4), bytes.size() - 8);
}

}  // namespace

namespace {

using namespace Platform;

using SoundStreamTest = SoundDeviceTest;

TEST_F(SoundStreamTest, PacketsPlayInTurnWithoutASeamAndReportWhenDone) {
  // 0.1 s of 480 Hz at 48 kHz cut into packets of 1200 frames.
  const std::vector<int16_t> data = Sine(4800, 480, 48000, 0.5);
  SoundStream* stream = nullptr;
  ASSERT_EQ(mpDevice->CreateStream(0, 4, MakePcmFormat(1, 48000, 16), nullptr, &stream), kSoundOk);
  // The stream writes each packet's outcome through these addresses while it mixes, so the array
  // has to outlive the packets.
  int32_t status[4] = {};
  for (int i = 0; i < 4; ++i)
    ASSERT_EQ(stream->Process(SoundPacket{data.data() + 1200 * i, 2400, &status[i]}), kSoundOk);
  EXPECT_EQ(status[0], kSoundPending);
  int32_t extra = 0;
  EXPECT_EQ(stream->Process(SoundPacket{data.data(), 2400, &extra}), kSoundInvalidCall);  // four at most
  uint32_t bits = 0;
  stream->GetStatus(&bits);
  // Ready is missing because all four places are taken; it means that another packet would be
  // accepted.
  EXPECT_EQ(bits, kStreamStatusPlaying | kStreamStatusQueued);
  Mix(1800);  // one and a half packets
  EXPECT_EQ(status[0], kSoundOk);
  EXPECT_EQ(status[1], kSoundPending);
  Mix(3000);
  for (int32_t s : status) EXPECT_EQ(s, kSoundOk);
  stream->GetStatus(&bits);
  EXPECT_EQ(bits & kStreamStatusActive, 0u);
  EXPECT_TRUE(bits & kStreamStatusReady);
  const auto out = Read()[kSpeakerFrontLeft];
  double worst = 0.0;
  // The rates match, so samples should pass through unchanged. 1e-4 is about three steps of 16
  // bits, far below the click that a gap or a repeated frame between packets would cause.
  for (uint32_t n = 0; n < 4800; ++n) worst = std::max(worst, std::fabs(out[n] - data[n] / 32767.0));
  EXPECT_LT(worst, 1e-4);
  Mix(480);  // run dry: silence, nothing else
  const auto after = Read()[kSpeakerFrontLeft];
  for (double v : after) EXPECT_EQ(v, 0.0);
}

TEST_F(SoundStreamTest, PauseHoldsAndFlushEndsEveryPacket) {
  const std::vector<int16_t> data = Sine(2400, 480, 48000, 0.5);
  SoundStream* stream = nullptr;
  ASSERT_EQ(mpDevice->CreateStream(0, 8, MakePcmFormat(1, 48000, 16), nullptr, &stream), kSoundOk);
  int32_t status[2] = {};
  stream->Process(SoundPacket{data.data(), 2400, &status[0]});
  stream->Process(SoundPacket{data.data() + 1200, 2400, &status[1]});
  stream->Pause(kPause);
  uint32_t bits = 0;
  stream->GetStatus(&bits);
  // Ready is set here, since only two of the eight places are in use. Playing is off while the
  // stream is paused, though packets are queued.
  EXPECT_EQ(bits, kStreamStatusReady | kStreamStatusPaused | kStreamStatusQueued);
  Mix(2400);
  EXPECT_EQ(status[0], kSoundPending);
  stream->Pause(kResume);
  // Half of the first packet, so the flush meets one packet that has begun and one that still
  // waits. Both must end as flushed, not as done.
  Mix(600);
  stream->FlushEx(0, 0);
  EXPECT_EQ(status[0], kSoundPacketFlushed);
  EXPECT_EQ(status[1], kSoundPacketFlushed);
  EXPECT_EQ(stream->QueuedPackets(), 0u);
  stream->Release();
}

TEST_F(SoundStreamTest, AnAdpcmStreamDecodesEachPacketsBlocks) {
  wavebank::EntrySpec spec;
  spec.kind = 1;
  spec.rate = 48000;
  spec.frequency = 600.0;
  spec.frames = 64 * 40;
  const std::string encoded = wavebank::EntryData(spec);
  SoundStream* stream = nullptr;
  ASSERT_EQ(mpDevice->CreateStream(0, 8, MakeAdpcmFormat(1, 48000), nullptr, &stream), kSoundOk);
  int32_t status[4] = {};
  // Whole blocks only: each block starts with its own header, so a packet can be decoded without
  // the one before it.
  const uint32_t packet = 10 * kAdpcmBlockBytes;
  for (uint32_t i = 0; i < 4; ++i) stream->Process(SoundPacket{encoded.data() + packet * i, packet, &status[i]});
  Mix(64 * 40);
  const auto out = Read()[kSpeakerFrontLeft];
  double worst = 0.0;
  for (uint32_t n = 64; n < 64 * 40; ++n) worst = std::max(worst, std::fabs(out[n] - wavebank::SineAt(spec, 0, n)));
  EXPECT_LT(worst, 0.02);
  EXPECT_EQ(status[3], kSoundOk);
}

}  // namespace

namespace {

// The mix of a random set of voices (PCM 8 and 16 bit and ADPCM, mono and
// stereo, 2D and 3D, with play and loop regions, looping or played out,
// pitches from far below to the top, changed between blocks), every frame
// of every speaker as the ring holds it.
std::vector<int32_t> MixRandomVoices(uint32_t seed, bool runs) {
  // Everything random comes from the seed, and nothing drawn may depend on runs. An extra or
  // missing draw in one mode would give the two calls different voices and make their comparison
  // meaningless.
  SetSoundMixRuns(runs);
  UseVirtualCounter(true, 5000);
  SoundDevice* device = nullptr;
  EXPECT_EQ(CreateSoundDevice(&device), kSoundOk);
  std::mt19937 random(seed);
  auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
  // Sized once and alive past the release of the buffers, so the bytes handed to SetBufferData
  // stay where they are.
  std::vector<std::string> data(24);
  std::vector<SoundBuffer*> buffers;
  for (std::string& bytes : data) {
    const uint32_t kind = pick(3), channels = 1 + pick(2), rate = 8000 + pick(40000);
    // Kinds 0 and 1 are PCM with 8 << kind bits, that is 8 or 16; kind 2 is ADPCM.
    const WaveFormat format = kind == 2 ? MakeAdpcmFormat(channels, rate) : MakePcmFormat(channels, rate, 8 << kind);
    const uint32_t units = 1 + pick(kind == 2 ? 12 : 3000);
    bytes.resize(size_t(units) * format.blockAlign);
    for (char& b : bytes) b = char(random());
    SoundBuffer* buffer = nullptr;
    EXPECT_EQ(device->CreateBuffer(pick(2) ? kBufferCtrl3D : 0, &format, nullptr, &buffer), kSoundOk);
    buffer->SetBufferData(bytes.data(), uint32_t(bytes.size()));
    // Some of these regions run past the data: with 10 units, a start of 5 and a length of 9 end
    // at 14. The result is not checked, because a refusal falls on both modes alike.
    if (pick(2)) buffer->SetPlayRegion(pick(units / 2 + 1) * format.blockAlign, pick(units) * format.blockAlign);
    if (pick(2)) buffer->SetLoopRegion(pick(units / 2 + 1) * format.blockAlign, pick(units) * format.blockAlign);
    buffer->SetVolume(-int32_t(pick(1500)));
    // -12000 to 7999, below the refused 8192. At 4096 an octave from 48 kHz, that is roughly 6.3
    // kHz to 186 kHz.
    buffer->SetPitch(-12000 + int32_t(pick(20000)));
    if (buffer->Is3D()) buffer->SetPosition(float(pick(40)) - 20.0f, 1.0f, float(pick(20)) - 10.0f, kApplyImmediate);
    buffer->Play(pick(3) ? kPlayLooping : 0);
    buffers.push_back(buffer);
  }
  for (uint32_t block = 0; block < 6; ++block) {
    // 300 to 1199 frames a block, so pitch changes and region ends fall at uneven places in the
    // mix.
    AdvanceVirtualCounter((uint64_t(300 + pick(900)) * kCounterFrequency + kMixRate - 1) / kMixRate);
    EXPECT_EQ(device->DoWork(), kSoundOk);
    for (SoundBuffer* buffer : buffers)
      if (pick(3) == 0) buffer->SetPitch(-12000 + int32_t(pick(20000)));
  }
  std::vector<int32_t> out(size_t(device->OutputAvailable()) * kSpeakerCount);
  device->ReadOutput(out.data(), device->OutputAvailable());
  for (SoundBuffer* buffer : buffers) buffer->Release();
  device->Release();
  UseVirtualCounter(false);
  // Puts back the mode that the other tests run with.
  SetSoundMixRuns(true);
  return out;
}

TEST(SoundMixRunsTest, RunsMixWhatThePerFrameMixerMixesBitForBit) {
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    const std::vector<int32_t> runs = MixRandomVoices(seed, true), frames = MixRandomVoices(seed, false);
    ASSERT_GT(runs.size(), 1000u);
    // Guards against an empty success: two silent mixes would be equal as well.
    EXPECT_GT(std::count_if(runs.begin(), runs.end(), [](int32_t v) { return v != 0; }), 1000);
    EXPECT_EQ(runs, frames);
  }
}

// The decoder against the step written out with its branches, over random
// blocks (every code and, through random headers, every step index).
TEST(AdpcmDecodeTest, TheBranchFreeStepDecodesAsTheBranchingOne) {
  const int16_t steps[89] = {7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
                             25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
                             88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
                             307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
                             1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
                             3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
                             12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
  // Codes 0 to 3 lower the step index by one and 4 to 7 raise it by up to 8. The upper half
  // repeats this, because bit 3 of a code is only the sign.
  const int indexSteps[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
  std::mt19937 random(3);
  for (int trial = 0; trial < 2000; ++trial) {
    const uint32_t channels = 1 + trial % 2;
    std::vector<uint8_t> block(kAdpcmBlockBytes * channels);
    for (uint8_t& b : block) b = uint8_t(random());
    for (uint32_t channel = 0; channel < channels; ++channel) {
      int16_t decoded[kAdpcmBlockSamples];
      DecodeAdpcmBlock(block.data(), channels, channel, decoded);
      const uint8_t* header = block.data() + 4 * channel;
      // The cast to int16_t restores the sign of the little-endian value: bytes 00 80 give -32768.
      int predictor = int16_t(uint16_t(header[0] | header[1] << 8));
      // A random header byte can be as high as 255, while the table ends at 88.
      int index = header[2] > 88 ? 88 : header[2];
      for (uint32_t i = 0; i < kAdpcmBlockSamples; ++i) {
        // After the headers the channels take turns in groups of 4 bytes, 8 samples each. In
        // stereo, sample 9 of channel 1 lies in byte 8 + (1 * 2 + 1) * 4 + 0 = 20, in the high
        // half because 9 is odd.
        const uint8_t byte = block[4 * channels + ((i / 8) * channels + channel) * 4 + (i % 8) / 2];
        const uint32_t code = (i & 1) ? byte >> 4 : byte & 15;
        const int step = steps[index];
        // Each part is shifted, and so rounded down, by itself. With step 7 and code 7 the sum is
        // 0 + 7 + 3 + 1 = 11, while 7 * 15 / 8 in one go would give 13.
        int diff = step >> 3;
        if (code & 4) diff += step;
        if (code & 2) diff += step >> 1;
        if (code & 1) diff += step >> 2;
        predictor += (code & 8) ? -diff : diff;
        if (predictor > 32767) predictor = 32767;
        if (predictor < -32768) predictor = -32768;
        // The index moves only after the sample is done, so a code sets the step of the next
        // sample, not its own.
        index += indexSteps[code];
        if (index < 0) index = 0;
        if (index > 88) index = 88;
        ASSERT_EQ(decoded[i], predictor) << "trial " << trial << " sample " << i;
      }
    }
  }
}

}  // namespace
