// What the engine plays, read back from the device's ring: bank samples at
// their frequency and level on the speakers their pan gives them, pitch,
// seamless loops, the bank tool's ADPCM, and a one-shot that ends.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "audio/SoundFixture.h"

namespace {

using Platform::kSpeakerBackLeft;
using Platform::kSpeakerBackRight;
using Platform::kSpeakerFrontCentre;
using Platform::kSpeakerFrontLeft;
using Platform::kSpeakerFrontRight;
using Platform::kSpeakerLowFrequency;

class SoundOutputTest : public SoundEngineTest {
 protected:
  void SetUp() override {
    SoundEngineTest::SetUp();
    wavebank::EntrySpec tone;  // 480 Hz at 24 kHz, half scale, one second
    tone.frames = 24000;
    tone.name = "tone";
    wavebank::EntrySpec loop = tone;  // 20 whole periods looped, 5 periods in
    loop.frames = 2000;
    loop.loopStartFrame = 250;
    loop.loopFrames = 1000;
    loop.name = "loop";
    wavebank::EntrySpec blip = tone;  // 0.05 s
    blip.frames = 1200;
    blip.name = "blip";
    ASSERT_EQ(LoadBank(1, "TONES", wavebank::MakeBank({tone, loop, blip})), 3);
    Device()->DiscardOutput();
  }

  // Frames until `seconds` have been mixed, then every speaker's output.
  std::vector<std::vector<double>> PlayFor(double seconds) {
    for (int i = 0; i < int(seconds * 60.0 + 0.5); ++i) Frame();
    std::vector<std::vector<double>> all;
    ReadSpeaker(0, &all);
    return all;
  }
};

TEST_F(SoundOutputTest, A2DSineComesOutAtItsFrequencyAndLevelOnThePannedSpeakers) {
  struct Case {
    float pan;
    double expected[6];  // per speaker, as fractions of the source level
  } cases[] = {
      // Centre pan: every speaker at full (low frequency at 0 dB too).
      {0.0f, {1.0, 1.0, 1.0, 1.0, 1.0, 1.0}},
      // Hard left: the right side silent, the centre at 0.3.
      {-1.0f, {1.0, 0.0, 0.3, 1.0, 1.0, 0.0}},
      // Half right: the left at 0.5, the centre at 0.65.
      {0.5f, {0.5, 1.0, 0.65, 1.0, 0.5, 1.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pan);
    ASSERT_TRUE(Manager()->GetOneShots().Play2D(1, 0, 0.5f, 1.0f, c.pan, false));
    const auto out = PlayFor(0.25);
    ASSERT_GE(out[0].size(), 11990u);
    for (uint32_t speaker = 0; speaker < 6; ++speaker) {
      const SineFit fit = FitSine(out[speaker], 480.0);
      // Source 0.5 at volume 0.5 (-602): 0.25 before the pan.
      EXPECT_NEAR(fit.amplitude, 0.25 * c.expected[speaker], 0.002) << "speaker " << speaker;
      EXPECT_LT(fit.residual, 0.002) << "speaker " << speaker;
    }
    Manager()->GetOneShots().StopAll();
    Frame();
    Device()->DiscardOutput();
  }
}

TEST_F(SoundOutputTest, AnOctaveUpHalvesThePeriod) {
  ASSERT_TRUE(Manager()->GetOneShots().Play2D(1, 0, 1.0f, 2.0f, 0.0f, false));
  const auto out = PlayFor(0.25)[kSpeakerFrontLeft];
  EXPECT_NEAR(FitSine(out, 960.0).amplitude, 0.5, 0.003);
  EXPECT_LT(FitSine(out, 960.0).residual, 0.003);
  EXPECT_LT(FitSine(out, 480.0).amplitude, 0.003);
  // Rising zero crossings 50 frames apart: half of the 100 of 480 Hz.
  std::vector<size_t> rising;
  for (size_t i = 1; i < out.size(); ++i)
    if (out[i - 1] < 0.0 && out[i] >= 0.0) rising.push_back(i);
  ASSERT_GT(rising.size(), 10u);
  for (size_t i = 1; i < rising.size(); ++i) EXPECT_NEAR(double(rising[i] - rising[i - 1]), 50.0, 1.0);
}

TEST_F(SoundOutputTest, ALoopWrapsWithoutAStep) {
  cSoundVoice voice(1, 1, kSoundPlay2D | kSoundPlayLooping, 0);
  voice.OwnParams().SetVolume(1.0f);
  ASSERT_TRUE(Manager()->AddObject(&voice));
  ASSERT_TRUE(voice.Play());
  // Half a second: the 1000-frame loop (at 24 kHz) wraps about a dozen times.
  const auto out = PlayFor(0.5)[kSpeakerFrontLeft];
  const SineFit fit = FitSine(out, 480.0);
  EXPECT_NEAR(fit.amplitude, 0.5, 0.003);
  EXPECT_LT(fit.residual, 0.003);
  double largestStep = 0.0;
  for (size_t i = 1; i < out.size(); ++i) largestStep = std::max(largestStep, std::fabs(out[i] - out[i - 1]));
  EXPECT_LT(largestStep, 0.5 * 2.0 * 3.14159265 * 480.0 / 48000.0 * 1.05);
  EXPECT_EQ(voice.GetState(), uint32_t(kSoundStatePlaying));
  Manager()->RemoveObject(&voice);
}

TEST_F(SoundOutputTest, AOneShotsStatusClearsAtItsEndAndPollEndsTheVoice) {
  ASSERT_TRUE(Manager()->GetOneShots().Play2D(1, 2, 1.0f, 1.0f, 0.0f, false));
  cSoundVoice* voice = Resources()->PoolSlots(cSoundObjectManager::kPool2D)[0].mpOwner;
  ASSERT_NE(voice, nullptr);
  Platform::SoundBuffer* buffer = voice->GetBuffer();
  for (int i = 0; i < 3; ++i) Frame();  // 0.05 s: the blip's length
  uint32_t status = 0;
  buffer->GetStatus(&status);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(voice->GetState(), uint32_t(kSoundStatePlaying));  // not polled yet
  Manager()->Step(1.0f / 60.0f);
  EXPECT_EQ(voice->GetState(), uint32_t(kSoundStateEnded));
  EXPECT_EQ(voice->GetBuffer(), nullptr);
  EXPECT_FALSE(Resources()->PoolSlots(cSoundObjectManager::kPool2D)[0].mbInUse);
  // The output held the blip and then silence.
  std::vector<std::vector<double>> all;
  ReadSpeaker(0, &all);
  EXPECT_NEAR(FitSine(all[kSpeakerFrontLeft], 480.0, 0, 2400).amplitude, 0.5, 0.005);
}

TEST_F(SoundOutputTest, TheBankToolsAdpcmEntryDecodesCloseToItsSourceSine) {
  const char* source = std::getenv("ZORVEX_SOURCE_DIR");
  if (source == nullptr) GTEST_SKIP() << "ZORVEX_SOURCE_DIR is not set";
  std::ifstream in(std::filesystem::path(source) / "Content/Sound/GENERIC/GENERIC.xwb", std::ios::binary);
  const std::string bank((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(LoadBank(2, "GENERIC", bank), 3);
  // Entry 3 of the demo bank: ADPCM, mono, 22050 Hz, 440 Hz named at half
  // scale and written with the tool's headroom of a half: a quarter.
  const cSoundSamplebank* generic = Resources()->FindSampleBank(2);
  ASSERT_STREQ(generic->GetName(3), "adpcm_sine_440");
  ASSERT_EQ(generic->GetEntry(3).Kind(), 1u);
  ASSERT_TRUE(Manager()->GetOneShots().Play2D(2, 3, 1.0f, 1.0f, 0.0f, false));
  const auto out = PlayFor(0.25)[kSpeakerFrontLeft];
  const SineFit fit = FitSine(out, 440.0, 480);  // past the coder's first block
  EXPECT_NEAR(fit.amplitude, 0.25, 0.01);
  EXPECT_LT(fit.residual, 0.01);
}

}  // namespace
