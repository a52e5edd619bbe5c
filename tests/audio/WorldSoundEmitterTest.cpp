// The sentence player's hand-overs, the cue voice's oscillators, and the
// world emitter's zones, fades, random and envelope cues, ducks and limits.
#include <cmath>
#include <vector>

#include "audio/CueVoiceEmitter.h"
#include "audio/SentencePlayer.h"
#include "audio/WorldSoundEmitter.h"
#include "support/GameSoundFixture.h"

namespace {

// The session hooks read these two globals whenever they are called, so a test moves a listener or
// adds a second one by writing here and then calling UpdateListeners. They outlive a single test,
// which is why SetUp puts them back.
int32_t gViewports = 1;
cVector3 gCameras[4];

class WorldSoundEmitterTest : public GameSoundTest {
 protected:
  void SetUp() override {
    GameSoundTest::SetUp();
    gViewports = 1;
    for (cVector3& camera : gCameras) camera = cVector3{0.0f, 0.0f, 0.0f};
    SoundInGameHooks inGame;
    inGame.activeMode = [] { return int32_t(GameSoundSystem::kInGameMode); };
    SetSoundInGameHooks(&inGame);
    SoundSessionHooks hooks;
    hooks.viewportCount = [] { return gViewports; };
    // Only the position comes from the test. Each viewport looks along +z with +y up and reports
    // success.
    hooks.viewportCamera = [](int32_t i, cVector3* position, cVector3* forward, cVector3* up) {
      *position = gCameras[i];
      *forward = cVector3{0.0f, 0.0f, 1.0f};
      *up = cVector3{0.0f, 1.0f, 0.0f};
      return true;
    };
    SetSoundSessionHooks(&hooks);
    // The timings carry the numbers the tests expect. SampleLength 1.0 less SampleOverLap 0.2
    // gives a hand-over every 0.8 s. Hum's fade rates of 2.0 per second make a full fade last 0.5
    // s. Swell has MaxRandom below MinRandom on purpose, and equal length limits so that its drawn
    // length is known. Hush and Bang name no sound and differ only in IsLooping.
    LoadCues(Cue("Sentence",
                 "NumberOfSounds=\"3\" SoundName1=\"loop\" SoundName2=\"loop\" SoundName3=\"loop\" "
                 "IsSentance=\"1\" IsLooping=\"1\" CodeCrossFade=\"1\" SampleOverLap=\"0.2\" "
                 "SampleLength=\"1.0\" Volume=\"1.0\" IsGlobal=\"1\"") +
             Cue("Overlap",
                 "NumberOfSounds=\"3\" SoundName1=\"loop\" SoundName2=\"loop\" SoundName3=\"loop\" "
                 "IsSentance=\"1\" CodeCrossFade=\"0\" SampleOverLap=\"0.2\" SampleLength=\"1.0\"") +
             Cue("Pair",
                 "NumberOfSounds=\"2\" SoundName1=\"loop\" SoundName2=\"loop\" IsSentance=\"1\" "
                 "CodeCrossFade=\"1\" SampleOverLap=\"0.2\" SampleLength=\"1.0\"") +
             Cue("Hum",
                 "NumberOfSounds=\"1\" SoundName1=\"loop\" IsLooping=\"1\" Is3D=\"1\" Volume=\"1.0\" "
                 "FadeVol=\"0.5\" FadeInTimeMod=\"2.0\" FadeOutTimeMod=\"2.0\" FadeToV2TimeMod=\"2.0\" "
                 "SlowMo=\"0\"") +
             Cue("Swell",
                 "NumberOfSounds=\"1\" SoundName1=\"loop\" IsRandom=\"1\" IsEnvelope=\"1\" IsGlobal=\"1\" "
                 "MinRandom=\"2.0\" MaxRandom=\"1.0\" MinLenRandom=\"3.0\" MaxLenRandom=\"3.0\" "
                 "FadeInStartPoint=\"1.0\" FadeOutStartPoint=\"2.0\" LFO1Type=\"1\" "
                 "LFO1RateMod=\"6.2831855\" LFO1AmplitudeMod=\"0.2\" LFO2AmplitudeMod=\"0\" "
                 "LFO3AmplitudeMod=\"0\"") +
             Cue("Hush", "IsLooping=\"1\" FadeVol=\"0.3\"") + Cue("Bang", "IsLooping=\"0\" FadeVol=\"0.3\""));
    mpSound->Update(1.0f / 60.0f);
    mpEmitter = mpSound->CreateWorldEmitter();
    ASSERT_NE(mpEmitter, nullptr);
  }
  void TearDown() override {
    // The emitter goes first, while the sound system that owns it still exists.
    mpSound->DeleteWorldEmitter();
    GameSoundTest::TearDown();
  }
  // The zone sits at the origin without rotation, so a listener's coordinates are also its offsets
  // from the centre. Box 0 makes a sphere and 1 a box. The result is the entry's id, or -1 when it
  // was refused.
  int32_t Add(const char* cue, int32_t box, const cVector3& inner, const cVector3& outer, int32_t atOnce = 1) {
    return mpEmitter->AddEntry(HashCueName(cue), 1.0f, 1.0f, atOnce, box, cVector3{0, 0, 0}, inner, outer,
                               kMatrix33Identity);
  }
  // Moves camera 0 only; a test with two listeners has to write gCameras[1] itself.
  void Listen(float x, float y = 0.0f, float z = 0.0f) {
    gCameras[0] = cVector3{x, y, z};
    mpSound->UpdateListeners(0.0f);
  }
  static int32_t CueOf(const char* name) { return SoundCueDatabase::Get()->FindCue(name); }

  WorldSoundEmitter* mpEmitter = nullptr;
};

TEST_F(WorldSoundEmitterTest, TheSentencePlayerCrossFadesAsSineAndCosineThenHoldsTheLead) {
  SentencePlayer player;
  player.Setup(CueOf("Sentence"), 0, 16, false);
  const float dt = 0.05f;
  // Right after the start voice 0 rises, voice 1 falls.
  player.Update(dt);
  // One step of 0.05 s is a quarter of the 0.2 s overlap, so the angle is pi/8: the rising voice
  // is at about 0.383 and the falling one at about 0.924. Their squares add up to 1.
  EXPECT_NEAR(player.GetVoice(0)->OwnParams().mVolume, std::sin(0.05f / 0.2f * 1.5707964f), 1e-5f);
  EXPECT_NEAR(player.GetVoice(1)->OwnParams().mVolume, std::cos(0.05f / 0.2f * 1.5707964f), 1e-5f);
  EXPECT_EQ(player.GetVoice(2)->OwnParams().mVolume, 0.0f);
  for (int i = 0; i < 10; ++i) player.Update(dt);  // 0.55 s: the lead alone
  EXPECT_FLOAT_EQ(player.GetVoice(0)->OwnParams().mVolume, 1.0f);
  EXPECT_EQ(player.GetVoice(1)->OwnParams().mVolume, 0.0f);
  while (player.GetOrder(0) == 0) player.Update(dt);  // the hand-over after 0.8 s
  EXPECT_EQ(player.GetOrder(1), 0) << "the old lead becomes the previous one";
  EXPECT_FLOAT_EQ(player.GetVoice(0)->OwnParams().mVolume, 1.0f);
  // The new lead starts its sine at 0 while the old one is still at 1, so the hand-over itself
  // makes no jump in volume.
  EXPECT_EQ(player.GetVoice(player.GetOrder(0))->OwnParams().mVolume, 0.0f);
  EXPECT_EQ(player.GetVoice(player.GetOrder(2))->OwnParams().mVolume, 0.0f) << "the idle voice is silent";

  // Started full, the lead is at full volume from the start.
  player.Start(CueOf("Sentence"), true);
  // A normal start would be at about 0.383 after this step, so a volume of 1 shows that the flag
  // skipped the rise.
  player.Update(dt);
  EXPECT_FLOAT_EQ(player.GetVoice(0)->OwnParams().mVolume, 1.0f);
  // Without the cross-fade both play at full volume during the overlap.
  player.Start(CueOf("Overlap"), false);
  player.Update(dt);
  EXPECT_FLOAT_EQ(player.GetVoice(0)->OwnParams().mVolume, 1.0f);
  EXPECT_FLOAT_EQ(player.GetVoice(1)->OwnParams().mVolume, 1.0f);
  // Two sounds take turns; voice 2 stays silent.
  player.Start(CueOf("Pair"), false);
  // Forty steps cover 2.0 s, longer than two spans of 0.8 s, so the checks reach past the first
  // turn.
  for (int i = 0; i < 40; ++i) {
    player.Update(dt);
    EXPECT_EQ(player.GetVoice(2)->OwnParams().mVolume, 0.0f);
    EXPECT_NE(player.GetOrder(0), 2);
  }
}

TEST_F(WorldSoundEmitterTest, SphereAndBoxZonesAndTheLouderListener) {
  // A sphere's radius is the length of its extent vector: (3,4,0) gives 5 and (6,8,0) gives 10.
  // Between them the volume falls in a straight line, so at 7.5 it is (10 - 7.5) / 5 = 0.5.
  const int32_t sphere = Add("Hum", 0, {3, 4, 0}, {6, 8, 0});
  const int32_t box = Add("Hum", 1, {1, 1, 1}, {3, 3, 3});
  const AmbienceEntry& s = *mpEmitter->FindEntry(sphere);
  const AmbienceEntry& b = *mpEmitter->FindEntry(box);
  struct Case {
    cVector3 mAt;
    float mSphere;
  } cases[] = {{{7.5f, 0, 0}, 0.5f}, {{4, 0, 0}, 1.0f}, {{10, 0, 0}, 0.0f}, {{12, 0, 0}, 0.0f}};
  for (const Case& c : cases) {
    Listen(c.mAt.x, c.mAt.y, c.mAt.z);
    EXPECT_FLOAT_EQ(mpEmitter->SphereZoneVolume(s), c.mSphere) << c.mAt.x;
  }
  // Here y and z lie within the inner box, so x alone lowers the volume: (3 - 2) / (3 - 1) = 0.5.
  Listen(2.0f, 0.5f, 0.0f);
  EXPECT_FLOAT_EQ(mpEmitter->BoxZoneVolume(b), 0.5f);
  // Two listeners: the louder wins.
  gViewports = 2;
  gCameras[1] = cVector3{4.0f, 0.0f, 0.0f};
  mpSound->UpdateListeners(0.0f);
  EXPECT_FLOAT_EQ(mpEmitter->SphereZoneVolume(s), 1.0f);
  // An outer extent not beyond the inner one: full inside, nothing outside.
  AmbienceEntry flat = s;
  // Both radii are now 5, which leaves a falloff of zero width that must not be divided by. The
  // change is made on a copy, so the emitter's own entry keeps its zone.
  flat.mOuter = flat.mInner;
  gViewports = 1;
  Listen(5.5f);
  EXPECT_EQ(mpEmitter->SphereZoneVolume(flat), 0.0f);
  Listen(4.0f);
  EXPECT_EQ(mpEmitter->SphereZoneVolume(flat), 1.0f);
}

TEST_F(WorldSoundEmitterTest, ALoopFadesInStopsOutsideItsZoneAndTriggersToItsSecondVolume) {
  const int32_t id = Add("Hum", 0, {5, 0, 0}, {10, 0, 0});
  Listen(1.0f);
  const AmbienceEntry& e = *mpEmitter->FindEntry(id);
  ASSERT_NE(e.mpLoopVoice, nullptr);
  for (int i = 0; i < 5; ++i) mpEmitter->Update(0.1f);
  EXPECT_NEAR(e.mFadeLevel, 1.0f, 1e-5f) << "full 0.5 s after the start";
  // Each trigger swaps the target between full volume and the cue's FadeVol of 0.5. That half step
  // takes 0.25 s at 2.0 per second, so five updates are ample, and the level must stop at the
  // target without overshooting.
  mpEmitter->TriggerEntry(id);
  for (int i = 0; i < 5; ++i) mpEmitter->Update(0.1f);
  EXPECT_NEAR(e.mFadeLevel, 0.5f, 1e-5f);
  mpEmitter->TriggerEntry(id);
  for (int i = 0; i < 5; ++i) mpEmitter->Update(0.1f);
  EXPECT_NEAR(e.mFadeLevel, 1.0f, 1e-5f);

  Listen(50.0f);  // out of the zone: it keeps playing for 1.0 s, then stops
  for (int i = 0; i < 9; ++i) mpEmitter->Update(0.1f);
  EXPECT_EQ(e.mbStoppedByZone, 0);
  // This brings the time outside to about 1.01 s, clear of any rounding around the 1.0 s limit.
  mpEmitter->Update(0.11f);
  EXPECT_EQ(e.mbStoppedByZone, 1);
  Listen(1.0f);
  mpEmitter->Update(0.01f);
  EXPECT_EQ(e.mbStoppedByZone, 0) << "back at once";
  EXPECT_EQ(e.mTimeOutside, 0.0f);

  mpEmitter->StopEntry(id);
  // A stop fades out before the entry turns inactive. From full volume that takes 0.5 s, and six
  // updates give 0.6 s.
  for (int i = 0; i < 6; ++i) mpEmitter->Update(0.1f);
  EXPECT_EQ(e.mbActive, 0);
  EXPECT_EQ(e.mFadeLevel, 0.0f);
}

TEST_F(WorldSoundEmitterTest, AnEnvelopeRisesHoldsFallsAndItsPitchSwings) {
  // MaxRandom below MinRandom: the timer is drawn as MinRandom, never less.
  const int32_t id = Add("Swell", 0, {1, 1, 1}, {2, 2, 2});
  AmbienceEntry& e = mpEmitter->EntryAt(0);
  ASSERT_EQ(e.mId, id);
  ASSERT_NE(e.mpEnvelope, nullptr);
  EXPECT_FLOAT_EQ(e.mRandomTimer, 2.0f);
  // Puts the entry at full level by hand, so the test need not wait for the fade.
  e.mFadeLevel = 1.0f;
  e.mFadeState = WorldSoundEmitter::kFadeIn;
  // An eighth of a second is exact in binary, so the summed times land on the envelope's corners
  // without drift.
  const float dt = 0.125f;
  int steps = 0;
  // The 2.0 s timer needs about 16 steps; the limit of 100 keeps a timer that never fires from
  // hanging the test.
  while (e.mbEnvelopeRunning == 0 && steps < 100) {
    mpEmitter->Update(dt);
    ++steps;
  }
  ASSERT_EQ(e.mbEnvelopeRunning, 1);
  EXPECT_FLOAT_EQ(e.mEnvelopeLength, 3.0f);
  std::vector<float> gains;
  float lowest = 10.0f, highest = 0.0f;
  // The envelope rises for 1 s, holds for the drawn 3 s and falls for 2 s, 6 s in all. The 56
  // steps last 7 s and so run past its end.
  for (int i = 0; i < 56; ++i) {
    mpEmitter->Update(dt);
    gains.push_back(e.mpEnvelope->mVolumeMultiplier);
    const float pitch = e.mpEnvelope->OwnParams().mPitch;
    lowest = std::min(lowest, pitch);
    highest = std::max(highest, pitch);
  }
  // The passage began one step before the first gain: gain i is at
  // (i + 2) steps of 0.125 s.
  EXPECT_NEAR(gains[2], 0.5f, 1e-5f) << "half way up at 0.5 s";
  EXPECT_NEAR(gains[6], 1.0f, 1e-5f) << "held from 1 s";
  EXPECT_NEAR(gains[29], 1.0f, 1e-5f) << "held till 4 s";
  // Gain 38 is at 40 steps, 5.0 s, which is 1 s into the 2 s fall.
  EXPECT_NEAR(gains[38], 0.5f, 1e-5f) << "half way down at 5 s";
  EXPECT_EQ(gains[46], 0.0f) << "over after 6 s";
  EXPECT_EQ(e.mbEnvelopeRunning, 0);
  // The only oscillator with an amplitude swings by 0.2 around a pitch of 1.
  EXPECT_NEAR(lowest, 0.8f, 0.02f);
  EXPECT_NEAR(highest, 1.2f, 0.02f);
}

TEST_F(WorldSoundEmitterTest, DuckEntriesAndTheSixtyFirstEntry) {
  // The looping cue ducks the music while a listener is in its zone, the other one only once it is
  // triggered.
  const int32_t zone = Add("Hush", 0, {5, 0, 0}, {10, 0, 0});
  const int32_t trigger = Add("Bang", 0, {5, 0, 0}, {10, 0, 0});
  EXPECT_EQ(mpEmitter->FindEntry(zone)->mpLoopVoice, nullptr) << "no samples, no sound";
  Listen(0.0f);
  mpEmitter->Update(0.1f);
  EXPECT_NEAR(mpEmitter->GetZoneMusicDuck(), 0.3f, 1e-5f);
  mpEmitter->TriggerEntry(trigger);
  EXPECT_NEAR(mpEmitter->GetTriggerMusicDuck(), 0.3f, 1e-5f);
  mpEmitter->Update(0.1f);
  EXPECT_NEAR(mpEmitter->GetTriggerMusicDuck(), 0.3f, 1e-5f) << "it stays";

  // Counting starts at 2 because the zone and trigger entries already hold two places. After this
  // loop the table is full and the next entry is refused.
  for (int i = 2; i < WorldSoundEmitter::kEntries; ++i) ASSERT_GE(Add("Hush", 1, {1, 1, 1}, {2, 2, 2}), 0) << i;
  EXPECT_EQ(Add("Hush", 1, {1, 1, 1}, {2, 2, 2}), -1);
  EXPECT_EQ(mpEmitter->AddEntry(HashCueName("NoSuchCue"), 1, 1, 1, 1, {}, {}, {}, kMatrix33Identity), -1);
  mpEmitter->RemoveAllEntries();
  EXPECT_EQ(mpEmitter->GetIdCounter(), 0);
  // The trigger duck lasts as long as its emitter, so a new emitter is needed to see it back at 1.
  // The member must take the new pointer, as the old one is gone.
  mpSound->DeleteWorldEmitter();
  mpEmitter = mpSound->CreateWorldEmitter();
  EXPECT_EQ(mpEmitter->GetTriggerMusicDuck(), 1.0f);
}

}  // namespace
