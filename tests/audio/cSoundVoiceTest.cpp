// Voices and the buffer pools: borrowing and waiting for a buffer, the
// conversions the device receives, pan, pause and resume, stopping and
// deleting, and device calls only for what changed.
#include <cstring>
#include <memory>

#include "audio/SoundFixture.h"
#include "audio/cSoundObjectCollection.h"

namespace {

using Platform::SoundCall;

// Fixture that loads one bank of three tones as number 1 before each test. Frame() retries waiting
// voices and sends parameters to the device, so a test that relies on it first adds its voice to
// the manager.
class VoiceTest : public SoundEngineTest {
 protected:
  void SetUp() override {
    SoundEngineTest::SetUp();
    wavebank::EntrySpec tone;  // 0: 24 kHz, one second
    tone.frames = 24000;
    // The copies keep the 24000 frames, so the higher rates play shorter: half a second at 48 kHz,
    // an eighth at 192 kHz.
    wavebank::EntrySpec fast = tone;  // 1: 48 kHz
    fast.rate = 48000;
    wavebank::EntrySpec faster = tone;  // 2: 192 kHz
    faster.rate = 192000;
    ASSERT_EQ(LoadBank(1, "TONES", wavebank::MakeBank({tone, fast, faster})), 3);
  }
};

// The 2D pool has 60 buffers, so voices 0 to 59 start. Play returns false for number 60, which
// stays in the no-buffer state until a frame finds a free slot.
TEST_F(VoiceTest, TheSixtyFirstOneShotWaitsForABufferAndStartsWhenOneFrees) {
  std::vector<std::unique_ptr<cSoundVoice>> voices;
  for (int i = 0; i < 61; ++i) {
    voices.push_back(std::make_unique<cSoundVoice>(1, 0, kSoundPlay2D, 0));
    Manager()->AddObject(voices.back().get());
    EXPECT_EQ(voices.back()->Play(), i < 60) << i;
  }
  for (int i = 0; i < 60; ++i) EXPECT_EQ(voices[i]->GetState(), uint32_t(kSoundStatePlaying));
  cSoundVoice& last = *voices[60];
  EXPECT_EQ(last.GetState(), uint32_t(kSoundStateNoBuffer));
  EXPECT_TRUE(mDebug.Contains("Failed to assign sound buffer"));
  EXPECT_TRUE(mDebug.Contains("cSoundObjectmanager::GetBuffer2D : No Free Buffers"));
  Frame();  // the retry finds nothing free yet
  EXPECT_EQ(last.GetState(), uint32_t(kSoundStateNoBuffer));
  // Slots were handed out in order, so stopping voice 7 frees slot 7, the one place the waiting
  // voice can land.
  voices[7]->Stop();
  Frame();
  EXPECT_EQ(last.GetState(), uint32_t(kSoundStatePlaying));
  EXPECT_EQ(last.GetPoolSlot(), 7);
  // 24 kHz is one octave below 48 kHz, the rate that maps to 0, and an octave is 4096 steps.
  EXPECT_EQ(last.GetBuffer()->Pitch(), -4096);  // applied in the same pass
  for (auto& voice : voices) Manager()->RemoveObject(voice.get());
}

TEST_F(VoiceTest, ACollectionTakesItsWaitingVoiceAsFree) {
  cSoundObjectCollection shots;
  shots.Reserve(61);
  // Play2D returns true for the sixty-first too, although only 60 buffers exist: success here
  // means a voice was taken, not that it sounds.
  for (int i = 0; i < 61; ++i) ASSERT_TRUE(shots.Play2D(1, 0, 0u)) << i;
  EXPECT_TRUE(shots.Play2D(1, 0, 0u));  // the one waiting for a buffer
}

// Volume is in hundredths of a decibel: 2000 * log10(0.5) = -602, while 0.0005 would give -6602
// but goes to the floor of -10000. Pitch counts 4096 steps an octave from 48 kHz: 192 kHz is two
// octaves, 8192, held to 8191, and pitch 0, which has no logarithm, gives -32767. Pan lowers the
// far side: at 0.5 the left has gain 0.5, so -602. The centre figures fit a gain of 1 - 0.7 *
// |pan|: 0.65 gives -374, 0.3 gives -1045.
TEST_F(VoiceTest, TheDeviceGetsConvertedVolumePitchAndPan) {
  struct Case {
    int32_t sample;
    float volume, pitch, pan;
    int32_t deviceVolume, devicePitch, left, right, centre;
  } cases[] = {
      {0, 1.0f, 1.0f, 0.0f, 0, -4096, 0, 0, 0},
      {1, 0.5f, 2.0f, -1.0f, -602, 4096, 0, -10000, -1045},
      {2, 0.0005f, 1.0f, 0.5f, -10000, 8191, -602, 0, -374},
      {1, 1.0f, 0.0f, 0.0f, 0, -32767, 0, 0, 0},
  };
  for (const Case& c : cases) {
    cSoundVoice voice(1, c.sample, kSoundPlay2D, 0);
    voice.OwnParams().SetVolume(c.volume);
    voice.OwnParams().SetPitch(c.pitch);
    voice.OwnParams().SetPan(c.pan);
    Manager()->AddObject(&voice);
    ASSERT_TRUE(voice.Play());
    Frame();
    Platform::SoundBuffer* buffer = voice.GetBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->Volume(), c.deviceVolume) << c.volume;
    EXPECT_EQ(buffer->Pitch(), c.devicePitch) << c.sample << " " << c.pitch;
    const Platform::MixBins bins = buffer->CurrentMixBins();
    ASSERT_EQ(bins.count, 6u);
    EXPECT_EQ(bins.pairs[0].level, c.left);   // front left
    EXPECT_EQ(bins.pairs[1].level, c.left);   // back left
    EXPECT_EQ(bins.pairs[2].level, c.right);  // front right
    EXPECT_EQ(bins.pairs[3].level, c.right);  // back right
    EXPECT_EQ(bins.pairs[4].level, c.centre);
    EXPECT_EQ(bins.pairs[5].level, 0);  // low frequency
    Manager()->RemoveObject(&voice);
  }
}

TEST_F(VoiceTest, AnUnchangedFieldCostsNoDeviceCall) {
  cSoundVoice voice(1, 0, kSoundPlay2D, 0);
  voice.OwnParams().SetVolume(1.0f);
  Manager()->AddObject(&voice);
  voice.Play();
  Frame();
  const uint32_t id = voice.GetBuffer()->Id();
  // The first frame sends the starting values; clearing the log leaves only what later frames add.
  Device()->ClearCallLog();
  voice.OwnParams().SetVolume(1.0f);  // as it is
  Frame();
  EXPECT_EQ(Device()->CountCalls(SoundCall::SetVolume, id), 0u);
  EXPECT_EQ(Device()->CountCalls(SoundCall::SetPitch, id), 0u);
  EXPECT_EQ(Device()->CountCalls(SoundCall::SetMixBins, id), 1u);  // 2D pan goes every frame
  voice.OwnParams().SetVolume(0.5f);
  Frame();
  EXPECT_EQ(Device()->CountCalls(SoundCall::SetVolume, id), 1u);
  Manager()->RemoveObject(&voice);
}

TEST_F(VoiceTest, A3DVoiceResendsItsRangeEveryFrameMinimumFirst) {
  cSoundVoice voice(1, 0, kSoundPlay3D, 0);
  voice.OwnParams().SetMinDistance(2.0f);
  voice.OwnParams().SetMaxDistance(40.0f);
  Manager()->AddObject(&voice);
  voice.Play();
  Frame();
  const uint32_t id = voice.GetBuffer()->Id();
  Device()->ClearCallLog();
  Frame();
  // Two minimum calls in one frame: 0.05 goes ahead of the maximum and the real 2.0 after it. The
  // minimum thus stays under the incoming maximum of 40 even if the buffer still held, say, 50.
  ASSERT_EQ(Device()->CountCalls(SoundCall::SetMinDistance, id), 2u);
  std::vector<float> sent;
  for (uint32_t i = 0; i < Device()->CallLogSize(); ++i) {
    const Platform::SoundCallRecord& r = Device()->CallLogEntry(i);
    if (r.object != id || (r.call != SoundCall::SetMinDistance && r.call != SoundCall::SetMaxDistance)) continue;
    float value;
    std::memcpy(&value, &r.args[0], 4);
    sent.push_back(value);
  }
  EXPECT_EQ(sent, (std::vector<float>{0.05f, 40.0f, 2.0f}));
  EXPECT_EQ(Device()->CountCalls(SoundCall::SetDopplerFactor, id), 0u);  // only at the start
  Manager()->RemoveObject(&voice);
}

TEST_F(VoiceTest, PauseResumeStopAndTheirRefusals) {
  cSoundVoice voice(1, 0, kSoundPlay2D, 0);
  EXPECT_FALSE(voice.Pause());  // not playing
  ASSERT_TRUE(voice.Play());
  EXPECT_TRUE(voice.Play());  // playing: nothing to do
  ASSERT_TRUE(voice.Pause());
  EXPECT_EQ(voice.GetState(), uint32_t(kSoundStatePaused));
  // The buffer no longer reports paused: Resume is refused and the state stays.
  voice.GetBuffer()->Pause(Platform::kResume);
  EXPECT_FALSE(voice.Resume());
  EXPECT_EQ(voice.GetState(), uint32_t(kSoundStatePaused));
  // Pausing the buffer by hand brings it back in step with the voice's state, and Resume is
  // accepted.
  voice.GetBuffer()->Pause(Platform::kPause);
  EXPECT_TRUE(voice.Resume());
  EXPECT_EQ(voice.GetState(), uint32_t(kSoundStatePlaying));
  EXPECT_TRUE(voice.Stop());
  EXPECT_EQ(voice.GetState(), uint32_t(kSoundStateReady));
  EXPECT_EQ(voice.GetBuffer(), nullptr);
  EXPECT_FALSE(voice.Stop());  // nothing held

  // A buffer that went silent on its own: Stop returns it but reports false.
  ASSERT_TRUE(voice.Play());
  voice.GetBuffer()->Stop();
  EXPECT_FALSE(voice.Stop());
  EXPECT_EQ(voice.GetState(), uint32_t(kSoundStateReady));
  EXPECT_FALSE(Resources()->PoolSlots(cSoundObjectManager::kPool2D)[0].mbInUse);

  cSoundVoice blank;
  EXPECT_FALSE(blank.Play());
  EXPECT_FALSE(blank.Stop());
  EXPECT_TRUE(mDebug.Contains("Trying to start an uninitialised sound"));
  EXPECT_TRUE(mDebug.Contains("Trying to stop an uninitialised sound"));
}

// The voice is not added to the manager and no frame runs, so its destructor alone has to stop the
// buffer and clear the slot.
TEST_F(VoiceTest, DeletingAPlayingVoiceStopsItsBufferAtOnceAndFreesTheSlot) {
  auto* voice = new cSoundVoice(1, 0, kSoundPlay3D, 0);
  ASSERT_TRUE(voice->Play());
  const SoundBufferSlot& slot = Resources()->PoolSlots(cSoundObjectManager::kPool3D)[0];
  ASSERT_TRUE(slot.mbInUse);
  // The buffer belongs to the pool and outlives the voice, so it can still be asked after the
  // delete.
  Platform::SoundBuffer* buffer = slot.mpBuffer;
  Device()->ClearCallLog();
  delete voice;
  uint32_t status = 1;
  buffer->GetStatus(&status);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(Device()->CountCalls(SoundCall::StopEx, buffer->Id()), 1u);
  EXPECT_FALSE(slot.mbInUse);
  EXPECT_EQ(slot.mpOwner, nullptr);
  EXPECT_EQ(Device()->CountCalls(SoundCall::SetMinDistance, buffer->Id()), 2u);  // range reset
}

TEST_F(VoiceTest, AStartIsDroppedWithoutItsBankOrWhileTheBorrowedBufferIsBusy) {
  // Only bank 1 is loaded. Slot 0 must be free again after the failed Play, or each such start
  // would use up a pool buffer.
  cSoundVoice missing(9, 0, kSoundPlay2D, 0);
  EXPECT_FALSE(missing.Play());
  EXPECT_EQ(missing.GetState(), uint32_t(kSoundStateReady));
  EXPECT_EQ(missing.GetBuffer(), nullptr);
  EXPECT_FALSE(Resources()->PoolSlots(cSoundObjectManager::kPool2D)[0].mbInUse);

  // Slot 0's buffer plays on its own: the voice borrows it, sees it busy and
  // keeps it and its state; the next Play gives it back and borrows again.
  Platform::SoundBuffer* busy = Resources()->PoolSlots(cSoundObjectManager::kPool2D)[0].mpBuffer;
  // Playing the buffer directly leaves its slot marked free, so the pool still hands slot 0 to the
  // voice, which then finds it busy.
  Resources()->FindSampleBank(1)->AttachSample(busy, 0);
  ASSERT_EQ(busy->Play(Platform::kPlayLooping), Platform::kSoundOk);
  cSoundVoice voice(1, 0, kSoundPlay2D, 0);
  EXPECT_FALSE(voice.Play());
  EXPECT_EQ(voice.GetState(), uint32_t(kSoundStateReady));
  EXPECT_EQ(voice.GetBuffer(), busy);
  EXPECT_TRUE(voice.Play());
  EXPECT_EQ(voice.GetState(), uint32_t(kSoundStatePlaying));
  EXPECT_EQ(voice.GetBuffer(), busy);  // the first slot again, now silent and free
}

TEST_F(VoiceTest, AWaitingVoiceRefusesSetupUntilStopped) {
  // With no further buffers to be created, borrowing kPool2DStereoSize of them directly leaves the
  // stereo pool empty for the voice.
  Platform::LimitSoundCreations(Platform::SoundFault::BufferCreation, 0);
  cSoundVoice voice(1, 0, kSoundPlay2D | kSoundPlayStereo, 0);
  for (int i = 0; i < cSoundObjectManager::kPool2DStereoSize; ++i) {
    int32_t slot = -1;
    ASSERT_NE(Resources()->GetBuffer2DStereo(nullptr, &slot), nullptr);
  }
  EXPECT_FALSE(voice.Play());
  EXPECT_EQ(voice.GetState(), uint32_t(kSoundStateNoBuffer));
  EXPECT_FALSE(voice.Setup(1, 1, kSoundPlay2D, 0));
  // Stop reports false because no buffer was held, yet it ends the waiting, so the Setup refused
  // above now goes through.
  EXPECT_FALSE(voice.Stop());
  EXPECT_TRUE(voice.Setup(1, 1, kSoundPlay2D, 0));
}

}  // namespace
