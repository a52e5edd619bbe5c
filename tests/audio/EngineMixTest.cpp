// The engine heard through the mixer: a layer's tone rises with the pitch
// position by its cue's pitch ratio, and its level follows the fade curve.
// The vehicle sits at the listener with the throttle held at the pitch
// position in the air, so the position stays put; the attenuation terms are
// tuned to 0.
#include <cmath>
#include <vector>

#include "EngineFakes.h"
#include "SoundFixture.h"

namespace {

constexpr double kToneHz = 480.0;  // the looping test tone
constexpr float kFrame = 1.0f / 50.0f;

const std::string kMixCues =
    Cue("Sweep",
        "NumberOfSounds=\"1\" SoundName1=\"loop\" IsLooping=\"1\" Is3D=\"1\" FadeInStartPoint=\"-1\" "
        "FadeInEndPoint=\"0\" FadeOutStartPoint=\"1\" FadeOutEndPoint=\"2\" FadeInEndPitch=\"0\" "
        "FadeOutStartPitch=\"12\"") +
    Cue("Rise",
        "NumberOfSounds=\"1\" SoundName1=\"loop\" IsLooping=\"1\" Is3D=\"1\" FadeInStartPoint=\"0.2\" "
        "FadeInEndPoint=\"0.4\" FadeOutStartPoint=\"1\" FadeOutEndPoint=\"2\"");

class EngineMixTest : public GameSoundTest {
 protected:
  void SetUp() override {
    GameSoundTest::SetUp();
    LoadCues(kMixCues);
    for (EngineTuningField f : {EngineTuningField::kAccVolMod, EngineTuningField::kPitchVolMod})
      mpSound->SetEngineTuning(0, f, 0.0f);
    mBike.mDrive.mWheelsInContact = 0;
  }
  void TearDown() override {
    mpSound->RemoveVehicleSounds(&mBike);
    GameSoundTest::TearDown();
  }
  // Frames until the mixing levels (the speech duck level) have settled.
  void Settle() {
    for (int32_t i = 0; i < 200 && mpSound->GetDuckLevel() < GameSoundSystem::kMaxDuckLevel; ++i) Frame();
    Frame();
  }
  // Frames at pitch position p, then the mix of the last of them summed over
  // the speakers.
  std::vector<double> MixAt(float p) {
    EngineSoundEmitter* engine = mpSound->GetVehicleSet(0)->GetEngine();
    engine->SetPitchPositionValue(p);
    mBike.mDrive.mThrottle = p;
    for (int32_t i = 0; i < 5; ++i) Frame();
    Read();  // the frames of the change
    Frame();
    Frame();
    return Read();
  }
  void Frame() {
    Platform::AdvanceVirtualCounter(uint64_t(std::llround(double(kFrame) * Platform::kCounterFrequency)));
    mpSound->Update(kFrame);
    GameSoundSystem::SoundManagerUpdate();
  }
  static std::vector<double> Read() {
    const uint32_t available = Device()->OutputAvailable();
    std::vector<int32_t> frames(size_t(available) * Platform::kSpeakerCount);
    const uint32_t n = Device()->ReadOutput(frames.data(), available);
    std::vector<double> mono(n, 0.0);
    for (uint32_t i = 0; i < n; ++i)
      for (uint32_t s = 0; s < Platform::kSpeakerCount; ++s)
        mono[i] += double(frames[size_t(i) * Platform::kSpeakerCount + s]) / Platform::kOutputFullScale;
    return mono;
  }

  FakeVehicle mBike;
};

TEST_F(EngineMixTest, TheToneRisesByThePitchRatio) {
  mpSound->SetEngineLayerCue(0, "Sweep", 1);
  mpSound->AddVehicleSounds(&mBike);
  Settle();
  const struct { float p; } kCases[] = {{0.0f}, {0.5f}, {1.0f}};
  for (const auto& c : kCases) {
    const std::vector<double> mix = MixAt(c.p);
    ASSERT_GT(mix.size(), 1000u);
    // Pitch ratio 1 + p × (2^(12 semitones) - 1).
    const double ratio = 1.0 + c.p * (double(SemitonesToPitch(12.0f)) - 1.0);
    const SineFit at = FitSine(mix, kToneHz * ratio);
    const SineFit base = FitSine(mix, kToneHz * (ratio > 1.2 ? 1.0 : 1.5));
    EXPECT_GT(at.amplitude, 0.005) << c.p;
    EXPECT_GT(at.amplitude, 10.0 * base.amplitude) << c.p;
  }
}

TEST_F(EngineMixTest, TheLevelFollowsTheFadeCurve) {
  mpSound->SetEngineLayerCue(0, "Rise", 1);
  mpSound->AddVehicleSounds(&mBike);
  Settle();
  const double full = FitSine(MixAt(0.5f), kToneHz).amplitude;
  const double half = FitSine(MixAt(0.3f), kToneHz).amplitude;  // u = 0.5 of the fade-in
  const double quiet = FitSine(MixAt(0.2f), kToneHz).amplitude;
  ASSERT_GT(full, 0.005);
  EXPECT_NEAR(half / full, std::sin(0.5 * 1.5707964), 0.02);
  EXPECT_LT(quiet, 0.01 * full);
}

}  // namespace
