// The one-shots of smashed scenery and the recorded sound event list: which
// sound plays, how loud, how often, and what the replay memory keeps.
#include <algorithm>
#include <memory>
#include <vector>

#include "support/GameSoundFixture.h"

namespace {

class OneShotsTest : public GameSoundTest {
 protected:
  void TearDown() override {
    ReplayMemory::Remove();
    GameSoundTest::TearDown();
  }
  // A world cue of two sounds at volume 0.8, heard from 3 to 60 units.
  int32_t LoadBreakCue() {
    LoadCues(Cue("Break",
                 "NumberOfSounds=\"2\" SoundName1=\"tone_a\" SoundName2=\"tone_b\" Type=\"1\" Volume=\"0.8\" "
                 "MinAudDist=\"3.0\" MaxAudDist=\"60.0\" SlowMo=\"0\""));
    mpSound->Update(1.0f / 60.0f);  // the timers run out; the duck level rises to its floor
    return FindSoundCue("Break");
  }
  std::vector<cSoundVoice*> Played() {
    GameSoundSystem::SoundManagerUpdate();
    return Sounding(cSoundObjectManager::kPool3D);
  }
};

TEST_F(OneShotsTest, ASmasherBreakPlaysTheOtherSoundEachTimeAtTheDuckedVolumeAndWaitsForItsTimer) {
  const int32_t cue = LoadBreakCue();
  ASSERT_GE(cue, 0);
  const float duck = mpSound->GetDuckLevel();
  ASSERT_GT(duck, 0.0f);
  mpSound->PlaySmasherBreak(cue, {1, 2, 3});
  std::vector<cSoundVoice*> voices = Played();
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_EQ(voices[0]->GetTag(), GameSoundSystem::kWorldOneShotTag);
  EXPECT_FLOAT_EQ(voices[0]->OwnParams().mVolume, duck * 0.8f);
  EXPECT_FLOAT_EQ(voices[0]->OwnParams().mMinDistance, 3.0f);
  EXPECT_FLOAT_EQ(voices[0]->OwnParams().mMaxDistance, 60.0f);
  const int32_t first = voices[0]->GetSample();
  EXPECT_GE(mpSound->RateTimer(13), 0.0f);
  EXPECT_LT(mpSound->RateTimer(13), 0.4f);

  mpSound->PlaySmasherBreak(cue, {1, 2, 3});  // its timer still runs
  EXPECT_EQ(Played().size(), 1u);
  mpSound->RateTimer(13) = -0.5f;
  mpSound->PlaySmasherBreak(cue, {1, 2, 3});
  voices = Played();
  ASSERT_EQ(voices.size(), 2u);
  EXPECT_NE(voices[0]->GetSample(), voices[1]->GetSample()) << "never the same sound twice running";
  EXPECT_TRUE(voices[0]->GetSample() == first || voices[1]->GetSample() == first);

  // Nothing while a priority line waits, nor for no cue.
  mpSound->RateTimer(13) = -0.5f;
  mpSound->Speech().mPendingPriority = 1;
  mpSound->PlaySmasherBreak(cue, {1, 2, 3});
  EXPECT_EQ(mpSound->RateTimer(13), -0.5f) << "the timer is not spent";
  mpSound->Speech().mPendingPriority = 0;
  mpSound->PlaySmasherBreak(CueSlots::kNone, {1, 2, 3});
  EXPECT_EQ(Played().size(), 2u);
}

TEST_F(OneShotsTest, SmasherKnocksPassTwoTimersAndAreClampedToFullVolume) {
  const int32_t cue = LoadBreakCue();
  const cVector3 at{0, 1, 0};
  mpSound->PlaySmasherCollision(cue, at, 4.0f);
  mpSound->PlaySmasherCollision(cue, at, 0.5f);  // the second timer lets it through
  mpSound->PlaySmasherCollision(cue, at, 0.5f);  // both run
  const std::vector<cSoundVoice*> voices = Played();
  ASSERT_EQ(voices.size(), 2u);
  const float duck = mpSound->GetDuckLevel();
  std::vector<float> volumes = {voices[0]->OwnParams().mVolume, voices[1]->OwnParams().mVolume};
  std::sort(volumes.begin(), volumes.end());
  EXPECT_FLOAT_EQ(volumes[0], duck * 0.8f * 0.5f);
  EXPECT_FLOAT_EQ(volumes[1], std::min(1.0f, duck * 0.8f * 4.0f));
  EXPECT_GE(mpSound->RateTimer(11), 0.0f);
  EXPECT_GE(mpSound->RateTimer(12), 0.0f);
}

TEST_F(OneShotsTest, TheEventListLivesInTheReplayMemoryAndStaysEmptyWithoutIt) {
  const int32_t cue = LoadBreakCue();
  // No recorder: no memory, an empty list, and breaks still play.
  mpSound->NewEventList();
  EXPECT_EQ(mpSound->GetEventList().First(), nullptr);
  mpSound->PlaySmasherBreak(cue, {1, 2, 3});
  EXPECT_EQ(Played().size(), 1u);

  ReplayMemory::Install(3);
  mpSound->NewEventList();
  const SoundEventRecord* head = mpSound->GetEventList().First();
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(mpSound->GetEventList().Cursor(), head);
  EXPECT_EQ(head->mpNext, nullptr);
  EXPECT_EQ(head->mKind, kSoundEventNone) << "the head plays nothing";
  EXPECT_EQ(ReplayMemory::sReserved, SoundEventList::kRecordBytes);

  // Not recording: nothing is added.
  mpSound->RateTimer(13) = -0.5f;
  mpSound->PlaySmasherBreak(cue, {1, 2, 3});
  EXPECT_EQ(head->mpNext, nullptr);
  // Recording: a break is kept with its cue, place, time and segment, also
  // for a cue that plays nothing.
  ReplayMemory::sRecording = true;
  for (int32_t recorded : {cue, int32_t(CueSlots::kNone)}) {
    mpSound->RateTimer(13) = -0.5f;
    mpSound->PlaySmasherBreak(recorded, {4, 5, 6});
    const SoundEventRecord* record = mpSound->GetEventList().Cursor();
    ASSERT_NE(record, head);
    EXPECT_EQ(record->mKind, kSoundEventSmasherBreak);
    EXPECT_EQ(record->mCue, recorded);
    EXPECT_EQ(record->mPosition[2], 6.0f);
    EXPECT_EQ(record->mTime, 2.5f);
    EXPECT_EQ(record->mSegment, 7);
    EXPECT_EQ(record->mSelector, 0) << "an unused field reads 0";
    EXPECT_EQ(record->mpNext, nullptr);
  }
  EXPECT_EQ(head->mpNext->mpNext, mpSound->GetEventList().Cursor());
  // The memory has run out: the list keeps what it has, the sound still plays.
  mpSound->RateTimer(13) = -0.5f;
  const size_t before = Played().size();
  mpSound->PlaySmasherBreak(cue, {1, 2, 3});
  EXPECT_EQ(mpSound->GetEventList().Cursor(), head->mpNext->mpNext);
  EXPECT_EQ(Played().size(), before + 1);
  mpSound->NewEventList();
  EXPECT_EQ(mpSound->GetEventList().First(), nullptr);

  ReplayMemory::Install(1);
  mpSound->NewEventList();
  EXPECT_NE(mpSound->GetEventList().First(), nullptr);
  mpSound->ClearVehicleSounds();
  EXPECT_EQ(mpSound->GetEventList().First(), nullptr);
  EXPECT_EQ(mpSound->GetEventList().Cursor(), nullptr);
}

}  // namespace
