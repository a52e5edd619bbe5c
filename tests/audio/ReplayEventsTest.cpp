// The one-shot family's guards, timers and variant memories, the recorded
// sound events and their replay, and the trim when the replay lets go of
// its oldest memory.
#include <memory>
#include <vector>

#include "support/GameSoundFixture.h"

namespace {

// The recorder's side: an arena handed out record by record, a clock, the
// current and oldest segments and the playback start, all set by hand.
struct FakeReplay {
  static inline std::vector<std::unique_ptr<unsigned char[]>> sBlocks;
  static inline bool sRecording = true;
  static inline bool sPlaying = false;
  static inline float sClock = 0.0f;
  static inline int32_t sSegment = 0;
  static inline int32_t sOldest = 0;
  static inline float sStart = 0.0f;

  // The lambdas read the statics at the moment they are called, so a test moves the clock or the
  // segment by plain assignment and needs no second Install.
  static void Install() {
    SoundReplayHooks hooks;
    hooks.recording = [] { return sRecording; };
    hooks.reserve = [](int32_t) {};
    // Each record gets a block of its own, zeroed by make_unique. When sBlocks grows it moves only
    // the owning pointers, so the addresses handed out earlier stay valid until Clear.
    hooks.alloc = [](int32_t bytes) -> void* {
      sBlocks.push_back(std::make_unique<unsigned char[]>(size_t(bytes)));
      return sBlocks.back().get();
    };
    hooks.segment = [] { return sSegment; };
    hooks.oldestSegment = [] { return sOldest; };
    hooks.clock = [] { return sClock; };
    hooks.playbackStart = [] { return sStart; };
    SetSoundReplayHooks(&hooks);
  }
  // Statics outlive a fixture, so every value returns to its default here. Otherwise one test's
  // clock, segment or recording flag would leak into the next.
  static void Clear() {
    SetSoundReplayHooks(nullptr);
    sBlocks.clear();
    sRecording = true;
    sPlaying = false;
    sClock = 0.0f;
    sSegment = sOldest = 0;
    sStart = 0.0f;
  }
};

class ReplayEventsTest : public GameSoundTest {
 protected:
  void SetUp() override {
    GameSoundTest::SetUp();
    FakeReplay::Install();
    // The volumes differ on purpose: a voice's volume tells which cue it came from, 0.8 for Two
    // and 0.5 for One. The order matters as well, since it sets the cue indices: Two is 0, Three
    // 1, One 2 and Flat 3.
    LoadCues(Cue("Two",
                 "NumberOfSounds=\"2\" SoundName1=\"tone_a\" SoundName2=\"tone_b\" Type=\"1\" Volume=\"0.8\" "
                 "MinAudDist=\"3.0\" MaxAudDist=\"60.0\" SlowMo=\"0\"") +
             Cue("Three",
                 "NumberOfSounds=\"3\" SoundName1=\"tone_a\" SoundName2=\"tone_b\" SoundName3=\"loop\" "
                 "Type=\"1\" Volume=\"1.0\" SlowMo=\"0\"") +
             Cue("One", "NumberOfSounds=\"1\" SoundName1=\"tone_b\" Type=\"1\" Volume=\"0.5\" SlowMo=\"0\"") +
             Cue("Flat",
                 "NumberOfSounds=\"2\" SoundName1=\"tone_a\" SoundName2=\"tone_b\" Type=\"0\" Volume=\"0.6\" "
                 "SlowMo=\"0\""));
    mpSound->Update(1.0f / 60.0f);
    // A negative timer lets a one-shot through. These are set after the update, so whatever it
    // left in them is overwritten and each test starts with nothing held back.
    mpSound->QuietTime() = -1.0f;
    for (int32_t i = 0; i < GameSoundSystem::kRateTimers; ++i) mpSound->RateTimer(i) = -1.0f;
  }
  void TearDown() override {
    FakeReplay::Clear();
    GameSoundTest::TearDown();
  }
  // The manager update has to run first for requested sounds to show up as voices. The result
  // holds what is still sounding, older voices included, so tests compare sizes before and after
  // and take the newest voice from the back.
  std::vector<cSoundVoice*> Played3D() {
    GameSoundSystem::SoundManagerUpdate();
    return Sounding(cSoundResourceManager::kPool3D);
  }
  std::vector<cSoundVoice*> Played2D() {
    GameSoundSystem::SoundManagerUpdate();
    return Sounding(cSoundResourceManager::kPool2D);
  }
  // Counts records by walking the list, not distinct kinds: two one-shots of the same kind count
  // as two.
  int32_t Kinds() const {
    int32_t n = 0;
    for (const SoundEventRecord* r = mpSound->GetEventList().First(); r != nullptr; r = r->mpNext) ++n;
    return n;
  }
  static int32_t CueOf(const char* name) { return SoundCueDatabase::Get()->FindCue(name); }
};

// The first call spends timer 2, so the second finds it no longer negative and is refused. The
// refusal happens before recording, which is why one record remains and not two.
TEST_F(ReplayEventsTest, TwoOneShotsInAFrameGiveOneSoundAndOneRecord) {
  const int32_t cue = CueOf("Two");
  mpSound->PlayOneShot3D(cue, {1, 2, 3});
  // SetUp left the timer at -1, so a value from 0 up to 0.4 can only come from the call above.
  EXPECT_GE(mpSound->RateTimer(2), 0.0f);
  EXPECT_LT(mpSound->RateTimer(2), 0.4f);
  mpSound->PlayOneShot3D(cue, {1, 2, 3});
  EXPECT_EQ(Played3D().size(), 1u);
  EXPECT_EQ(Kinds(), 1);
  EXPECT_EQ(mpSound->GetEventList().First()->mKind, kSoundEventOneShot3D);
}

TEST_F(ReplayEventsTest, AWaitingSpeechLineSilencesEveryOneShotButTheUnlockedSound) {
  mpSound->SetupSoundUnlockedCue("Flat");
  mpSound->SetupSoundVehicleScrapesCue("Two");
  mpSound->Speech().mPendingPriority = 1;
  const int32_t cue = CueOf("Two");
  mpSound->PlayOneShot3D(cue, {0, 0, 0});
  mpSound->PlayOneShot2D(CueOf("Flat"));
  mpSound->PlayVehicleScrape({0, 0, 0});
  mpSound->PlayEmitterCue3D(cue, 1.0f, 1.0f, {0, 0, 0});
  mpSound->PlaySmasherBreak(cue, {0, 0, 0});
  EXPECT_EQ(Played3D().size(), 0u);
  EXPECT_EQ(Kinds(), 0);
  // Still exactly the -1 from SetUp: the speech guard turns the call away before the timer is
  // touched.
  EXPECT_EQ(mpSound->RateTimer(2), -1.0f) << "the timer is not spent";
  mpSound->PlayUIUnlocked();
  // One voice also shows that PlayOneShot2D above gave none, because the earlier check looked only
  // at the 3D pool.
  EXPECT_EQ(Played2D().size(), 1u);
}

TEST_F(ReplayEventsTest, NoRepeatAlternatesAndTheEngineOneShotNeverPlaysItsFirstSound) {
  mpSound->SetupSoundVehicleCollCue("Two", "One");
  std::vector<int32_t> samples;
  for (int i = 0; i < 6; ++i) {
    // Without this the timer spent by one collision would hold back the next, and the voice count
    // below would fall short.
    mpSound->RateTimer(0) = -1.0f;
    mpSound->PlayVehicleCollision(0, {0, 0, 0});
    const std::vector<cSoundVoice*> voices = Played3D();
    ASSERT_EQ(voices.size(), size_t(i + 1));
    samples.push_back(voices.back()->GetSample());
  }
  // Selector 0 plays the first cue, Two. With two sounds, never repeating the last one means
  // strict alternation; cue One could not pass, having a single sound.
  for (size_t i = 1; i < samples.size(); ++i) EXPECT_NE(samples[i], samples[i - 1]) << i;

  const size_t before = Played3D().size();
  // The pick leaves out a cue's first sound, so a cue with only one sound has nothing left to
  // play.
  mpSound->PlayEngineOneShot({0, 0, 0}, CueOf("One"), 1.0f, 1.0f);
  EXPECT_EQ(Played3D().size(), before) << "one sound: nothing";
  for (int i = 0; i < 5; ++i) mpSound->PlayEngineOneShot({0, 0, 0}, CueOf("Three"), 1.0f, 1.0f);
  const std::vector<cSoundVoice*> voices = Played3D();
  ASSERT_GT(voices.size(), before);
  for (size_t i = before; i < voices.size(); ++i) EXPECT_NE(voices[i]->GetSample(), 0) << "never sound 0";
}

// Vehicle collisions play the first cue for selector 0, while here selector 0 plays the second.
// Making the two alike would swap the rider's sounds.
TEST_F(ReplayEventsTest, TheRiderCollisionSelectorsAreTheOtherWayRound) {
  mpSound->SetupSoundRiderCollCue("One", "Two");
  const float duck = mpSound->GetDuckLevel();
  mpSound->PlayRiderCollision(0, {0, 0, 0});
  std::vector<cSoundVoice*> voices = Played3D();
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_FLOAT_EQ(voices.back()->OwnParams().mVolume, duck * 0.8f) << "selector 0: the second cue";
  mpSound->PlayRiderCollision(1, {0, 0, 0});
  voices = Played3D();
  ASSERT_EQ(voices.size(), 2u);
  EXPECT_FLOAT_EQ(voices.back()->OwnParams().mVolume, duck * 0.5f) << "selector 1: the first cue";
  const SoundEventRecord* first = mpSound->GetEventList().First();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->mCue, 0);
  // The record keeps the selector, not the cue index: the cue just played is One, whose index is
  // 2, yet mCue is 1.
  EXPECT_EQ(first->mpNext->mCue, 1);
}

TEST_F(ReplayEventsTest, TheRecordNoticeSilencesAnUnlockedSoundWithinHalfASecond) {
  mpSound->SetupSoundUIRecordBrokenCue("Flat");
  mpSound->SetupSoundUnlockedCue("Flat");
  mpSound->PlayUIRecordBroken();
  mpSound->PlayUIUnlocked();
  EXPECT_EQ(Played2D().size(), 1u);
  // Steps just past the half second in which the record notice blocks the unlocked sound. The
  // notice's own voice still sounds, so the count below goes to 2.
  mpSound->Update(0.51f);
  mpSound->PlayUIUnlocked();
  EXPECT_EQ(Played2D().size(), 2u);
}

TEST_F(ReplayEventsTest, RecordedEventsReplayInOrderAtMostOneFrameLateAndTheHeartbeatOnly) {
  const int32_t cue = CueOf("Two");
  mpSound->SetupSoundVehicleScrapesCue("Two");
  const float times[] = {0.10f, 0.25f, 0.40f, 0.70f};
  for (float t : times) {
    FakeReplay::sClock = t;
    for (int32_t i = 0; i < GameSoundSystem::kRateTimers; ++i) mpSound->RateTimer(i) = -1.0f;
    // The exact float comparison holds because t is a copy of the same literal.
    if (t == 0.40f) {
      mpSound->SetSlowmoHeartLoop(true);
    } else {
      // The time doubles as the x position, so a replayed voice can be matched to its event.
      mpSound->PlayOneShot3D(cue, {t, 0, 0});
    }
  }
  // Switching off adds no record, so the four are three one-shots and one heartbeat. The switch
  // must also be 0 before the replay, or the change to non-zero could not be seen.
  mpSound->SetSlowmoHeartLoop(false);
  ASSERT_EQ(Kinds(), 4);
  const size_t recorded = Played3D().size();

  FakeReplay::sRecording = false;
  mpSound->RewindEvents();
  std::vector<float> heardAt;
  std::vector<float> positions;
  const float dt = 1.0f / 60.0f;
  // Sixty steps of 1/60 s reach 1 s, past the last event at 0.70 s.
  for (int n = 1; n <= 60; ++n) {
    // Keeps the rate limit out of the way, so a missing sound would point to the replay itself.
    for (int32_t i = 0; i < GameSoundSystem::kRateTimers; ++i) mpSound->RateTimer(i) = -1.0f;
    const size_t before = Played3D().size();
    const int32_t heart = mpSound->GetLoopSwitch(GameSoundSystem::kLoopSlowmoHeart);
    mpSound->ReplayEvents(float(n) * dt);
    const std::vector<cSoundVoice*> voices = Played3D();
    for (size_t i = before; i < voices.size(); ++i) {
      heardAt.push_back(float(n) * dt);
      positions.push_back(voices[i]->OwnParams().mPosition.x);
    }
    if (heart == 0 && mpSound->GetLoopSwitch(GameSoundSystem::kLoopSlowmoHeart) != 0) {
      EXPECT_GT(float(n) * dt, 0.40f);
      EXPECT_LE(float(n) * dt, 0.40f + dt);
      EXPECT_EQ(voices.size(), before) << "the heartbeat record plays no one-shot";
    }
  }
  EXPECT_EQ(Kinds(), 4) << "nothing recorded in playback";
  ASSERT_EQ(heardAt.size(), 3u);
  const float expected[] = {0.10f, 0.25f, 0.70f};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_GT(heardAt[i], expected[i]);
    // An event sounds on the first frame strictly after its time. Frame 15 falls on 0.25 s, so the
    // event at 0.25 s waits for frame 16, at about 0.267 s. The 1e-6 absorbs rounding.
    EXPECT_LE(heardAt[i], expected[i] + dt + 1e-6f);
    EXPECT_FLOAT_EQ(positions[i], expected[i]) << "in order";
  }
  EXPECT_GE(Played3D().size(), recorded + 3);
}

// Records stamped with their segment and time, as the recorder would.
void RecordAt(GameSoundSystem* sound, int32_t segment, float time) {
  // Segment and clock are set before the play call, because the hooks are asked for them when the
  // record is made.
  FakeReplay::sSegment = segment;
  FakeReplay::sClock = time;
  sound->RateTimer(2) = -1.0f;
  // Cue -1 names no cue but still leaves a record, which is all the trim tests need.
  sound->PlayOneShot3D(-1, {time, 0, 0});
}

std::vector<int32_t> Segments(const GameSoundSystem* sound) {
  std::vector<int32_t> out;
  for (const SoundEventRecord* r = sound->GetEventList().First(); r != nullptr; r = r->mpNext)
    out.push_back(r->mSegment);
  return out;
}

TEST_F(ReplayEventsTest, TrimDropsWhatLiesBeforeThePlaybackStartAndKeepsTheRunningSegment) {
  // A stale record of segment 2 from the last time round, then segments 8,
  // 9, 0 and 1 of this recording (the oldest, 8, began at 10 s).
  RecordAt(mpSound, 2, 4.0f);
  RecordAt(mpSound, 8, 10.5f);
  RecordAt(mpSound, 9, 11.0f);
  RecordAt(mpSound, 0, 12.0f);
  RecordAt(mpSound, 1, 13.0f);
  FakeReplay::sOldest = 8;
  FakeReplay::sSegment = 2;
  FakeReplay::sStart = 10.0f;
  // Segment numbers wrap from 9 to 0, so the number alone cannot tell the stale 2 from the current
  // 2. The time can: 4.0 lies before the start at 10.0 and goes, while 10.5 to 13.0 stay.
  mpSound->TrimRecordedEvents();
  EXPECT_EQ(Segments(mpSound), (std::vector<int32_t>{8, 9, 0, 1}));

  // Oldest and current both 0 at the very start: nothing goes.
  mpSound->ClearVehicleSounds();
  FakeReplay::sOldest = 0;
  FakeReplay::sStart = 0.0f;
  RecordAt(mpSound, 0, 0.1f);
  RecordAt(mpSound, 0, 0.2f);
  FakeReplay::sSegment = 0;
  mpSound->TrimRecordedEvents();
  EXPECT_EQ(Segments(mpSound), (std::vector<int32_t>{0, 0}));
}

// The expiry drop moves the oldest on while the current segment runs: a
// list of the dropped segment's records and the running segment's fresh
// ones keeps the fresh ones (reading segments alone, the current segment
// counts as stale and they would go).
TEST_F(ReplayEventsTest, AnExpiryDropKeepsTheRunningSegmentsFreshEvents) {
  RecordAt(mpSound, 3, 1.0f);  // the segment about to go
  RecordAt(mpSound, 5, 7.0f);  // the running segment
  RecordAt(mpSound, 5, 7.1f);
  FakeReplay::sOldest = 4;  // segment 3 dropped; 4 began at 2.0 s
  FakeReplay::sSegment = 5;
  FakeReplay::sStart = 2.0f;
  // With the start at 2.0 s the record at 1.0 goes and those at 7.0 and 7.1 stay.
  mpSound->TrimRecordedEvents();
  EXPECT_EQ(Segments(mpSound), (std::vector<int32_t>{5, 5}));
  // Everything older: the list empties, and so does the cursor.
  FakeReplay::sStart = 8.0f;
  mpSound->TrimRecordedEvents();
  EXPECT_EQ(mpSound->GetEventList().First(), nullptr);
  // A cursor left on a dropped record would let the replay carry on from an entry the list no
  // longer holds.
  EXPECT_EQ(mpSound->GetEventList().Cursor(), nullptr);
}

}  // namespace
