// The cue slots and their players: names resolving (or clearing) slots in
// argument order, the pedestrian interleave, numbers outside their arrays,
// the interface players' collection, sample, volume and pitch, silence while
// a priority line waits, and the interface loops.
#include <cstring>

#include "support/GameSoundFixture.h"

namespace {

// Checks that cue names given to the setters become indices into the loaded database, and what the
// players and interface loops then do with those indices. A test passes names to the sound system,
// reads the stored indices back through the slots, plays, and inspects the voices sounding in a
// pool. Names resolve when a setter runs, so the cues must be loaded first, and an index stays in
// its slot even when the database changes afterwards. The cues below differ in first sample,
// volume, slow-motion flag and stereo flag, so that a wrong slot or pool shows in the result.
const std::string kCues = Cue("Accept",
                              "NumberOfSounds=\"3\" SoundName1=\"tone_b\" SoundName2=\"tone_a\" SoundName3=\"stereo\" "
                              "Volume=\"0.5\"") +
                          Cue("Still", "NumberOfSounds=\"1\" SoundName1=\"tone_a\" SlowMo=\"0\" Volume=\"0.8\"") +
                          Cue("World", "Type=\"2\" NumberOfSounds=\"1\" SoundName1=\"smash\"") +
                          Cue("Wide", "NumberOfSounds=\"1\" SoundName1=\"stereo\" IsStereo=\"1\"") +
                          Cue("Quiet", "NumberOfSounds=\"0\"") +
                          Cue("Loop", "NumberOfSounds=\"1\" SoundName1=\"loop\" Volume=\"0.5\" FadeOutTimeMod=\"4\"") +
                          Cue("LoopWide", "NumberOfSounds=\"1\" SoundName1=\"stereo\" IsStereo=\"1\" SlowMo=\"0\"");

class CueSlotsTest : public GameSoundTest {
 protected:
  void SetUp() override {
    GameSoundTest::SetUp();
    mpDatabase = LoadCues(kCues);
  }
  // Expected values are looked up by name, so cues can be added to or reordered in kCues without
  // renumbering the tests.
  int32_t Index(const char* name) const { return mpDatabase->FindCue(name); }
  // Refers to the live slots, not a copy. Addresses taken from it before a setter runs therefore
  // see the value written later, which the setter tables below depend on.
  const CueSlots& Slots() const { return mpSound->GetCueSlots(); }

  SoundCueDatabase* mpDatabase = nullptr;
};

TEST_F(CueSlotsTest, SettersBeforeTheDatabaseStoreNone) {
  // SetUp has already loaded the cues, so the database is taken away again here. mpDatabase still
  // holds the old pointer, which is why this test compares with -1 and never calls Index.
  SoundCueDatabase::Destroy();
  mpSound->SetupSoundUIAcceptCue("Accept");
  mpSound->SetupSoundRiderCollCue("Accept", "World");
  EXPECT_EQ(Slots().mUIAccept, -1);
  EXPECT_EQ(Slots().mRiderColl[0], -1);
}

TEST_F(CueSlotsTest, ANameOfNoCueClearsASlotThatWasSet) {
  mpSound->SetupSoundUIAcceptCue("accept");  // any case
  EXPECT_EQ(Slots().mUIAccept, Index("Accept"));
  mpSound->SetupSoundUIAcceptCue("World");  // the last call holds
  EXPECT_EQ(Slots().mUIAccept, Index("World"));
  mpSound->SetupSoundUIAcceptCue("no such cue");
  EXPECT_EQ(Slots().mUIAccept, -1);
  // The slot holds -1 at this point, so the player has to notice that before using it as an index.
  mpSound->PlayUIAccept();
  EXPECT_TRUE(Sounding(cSoundObjectManager::kPool2D).empty());
  mpSound->SetupSoundUIAcceptCue(nullptr);
  EXPECT_EQ(Slots().mUIAccept, -1);
}

TEST_F(CueSlotsTest, SettersStoreTheirNamesInArgumentOrder) {
  // Called through a local: GCC's sanitizers mistake the object of a member
  // pointer call on a member of the fixture.
  GameSoundSystem* sound = mpSound;
  // Holds addresses of slots instead of values, because each slot is read after its setter has
  // run.
  struct TwoNameCase {
    void (GameSoundSystem::*setter)(const char*, const char*);
    const int32_t* first;
    const int32_t* second;
  };
  const TwoNameCase kCases[] = {
      {&GameSoundSystem::SetupSoundUISlowmoCue, &Slots().mSlowmo[0], &Slots().mSlowmo[1]},
      {&GameSoundSystem::SetupSoundUIBloodBagSwingCue, &Slots().mBloodBagSwing[0], &Slots().mBloodBagSwing[1]},
      {&GameSoundSystem::SetupSoundNitroCues, &Slots().mNitro[0], &Slots().mNitro[1]},
      {&GameSoundSystem::SetupSoundWeatherCue, &Slots().mWeather[0], &Slots().mWeather[1]},
      {&GameSoundSystem::SetupSoundVehicleCollCue, &Slots().mVehicleColl[0], &Slots().mVehicleColl[1]},
      {&GameSoundSystem::SetupSoundWheelCollCue, &Slots().mWheelColl[0], &Slots().mWheelColl[1]},
      {&GameSoundSystem::SetupSoundRiderCollCue, &Slots().mRiderColl[0], &Slots().mRiderColl[1]},
      {&GameSoundSystem::SetupSoundSplashCue, &Slots().mSplash[0], &Slots().mSplash[1]},
      {&GameSoundSystem::SetupSoundUIBloodBagGurgleCue, &Slots().mBloodBagGurgleA, &Slots().mBloodBagGurgleB},
  };
  // The two names belong to different cues, so a setter that stored them the wrong way round would
  // fail both checks.
  for (const auto& c : kCases) {
    (sound->*c.setter)("World", "Still");
    EXPECT_EQ(*c.first, Index("World"));
    EXPECT_EQ(*c.second, Index("Still"));
  }
  struct OneNameCase {
    void (GameSoundSystem::*setter)(const char*);
    const int32_t* slot;
  };
  const OneNameCase kSingles[] = {
      {&GameSoundSystem::SetupSoundUICancelCue, &Slots().mUICancel},
      {&GameSoundSystem::SetupSoundUINavigateCue, &Slots().mUINavigate},
      {&GameSoundSystem::SetupSoundUINavigateBikeOffCue, &Slots().mUINavigateBikeOff},
      {&GameSoundSystem::SetupSoundUINavigateBikeOnCue, &Slots().mUINavigateBikeOn},
      {&GameSoundSystem::SetupSoundUINavigateBikeLandCue, &Slots().mUINavigateBikeLand},
      {&GameSoundSystem::SetupSoundUIBoneBrakeFlashCue, &Slots().mBoneBrakeFlash},
      {&GameSoundSystem::SetupSoundUIDeadToneCue, &Slots().mDeadTone},
      {&GameSoundSystem::SetupSoundUIZorvexPointsCue, &Slots().mPoints},
      {&GameSoundSystem::SetupSoundUIDeportObjPassedCue, &Slots().mDeportObjPassed},
      {&GameSoundSystem::SetupSoundUIRecordBrokenCue, &Slots().mRecordBroken},
      {&GameSoundSystem::SetupSoundUITargetMetCue, &Slots().mTargetMet},
      {&GameSoundSystem::SetupSoundUnlockedCue, &Slots().mUnlocked},
      {&GameSoundSystem::SetupSoundUILandTrickCue, &Slots().mLandTrick},
      {&GameSoundSystem::SetupSoundChangeVehicle, &Slots().mChangeVehicle},
      {&GameSoundSystem::SetupSoundBigAirCue, &Slots().mBigAir},
      {&GameSoundSystem::SetupSoundGrindCue, &Slots().mGrind},
      {&GameSoundSystem::SetupSoundVehicleScrapesCue, &Slots().mVehicleScrapes},
      {&GameSoundSystem::SetupSoundFireCue, &Slots().mFire},
      {&GameSoundSystem::SetupSoundFireLoopCue, &Slots().mFireLoop},
      {&GameSoundSystem::SetupSoundCheerCue, &Slots().mCheer},
      {&GameSoundSystem::SetupSoundRiderBoneCue, &Slots().mRiderBone},
      {&GameSoundSystem::SetupSoundTrafficVehicleStoppedCue, &Slots().mTrafficStopped},
      {&GameSoundSystem::SetupSoundTrafficVehicleStillStoppedCue, &Slots().mTrafficStillStopped},
  };
  // Each slot is read straight after its own setter, so a failure points at the row that caused
  // it.
  for (const auto& c : kSingles) {
    (sound->*c.setter)("Wide");
    EXPECT_EQ(*c.slot, Index("Wide"));
  }
}

TEST_F(CueSlotsTest, PedestrianCuesInterleaveMaleAndFemaleByTheOrderOneFourTwoThree) {
  mpSound->SetupSoundMalePedsCue("Accept", "Still", "World", "Wide");
  mpSound->SetupSoundFemalePedsCue("Quiet", "Loop", "LoopWide", "Still");
  // Even entries are male and odd ones female, and the pairs hold names 1, 4, 2 and 3. The male
  // fourth name, Wide, thus lands in entry 2 and the female second, Loop, in entry 5. Still is
  // given twice, as male second and female fourth, so entries 3 and 4 hold the same index.
  const int32_t expected[8] = {Index("Accept"), Index("Quiet"), Index("Wide"),  Index("Still"),
                               Index("Still"),  Index("Loop"),  Index("World"), Index("LoopWide")};
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(Slots().mPedCues[i], expected[i]) << i;
  // The female fourth name is what the pedestrian one-shot plays.
  EXPECT_EQ(Slots().mPedCues[CueSlots::PedCueSlot(4, true)], Index("Still"));
}

TEST_F(CueSlotsTest, NumbersOutsideTheirArraysChangeNothing) {
  // A real copy is needed here: Slots() returns a reference, which would compare equal to itself
  // whatever the calls below wrote.
  const CueSlots before = Slots();
  mpSound->SetupSoundUICountDownCue("Accept", 5);
  mpSound->SetupSoundUICountDownCue("Accept", -1);
  mpSound->SetupTrafficVehicleEngineCue("Accept", 5);
  // The smallest 32-bit integer, written as a subtraction because 2147483648 does not fit an int
  // and so could not simply be negated.
  mpSound->SetupTrafficVehicleEngineCue("Accept", -2147483647 - 1);
  mpSound->SetupFloorMaterialCue("Accept", "World", 33);
  mpSound->SetupFloorMaterialCue("Accept", "World", -1);
  mpSound->SetupFloorMaterialTreatAsAir(33, true);
  mpSound->SetupFloorMaterialTreatAsAir(-1, true);
  // Comparing the whole struct also catches a bad number that lands in a neighbouring array, which
  // a check of single slots would miss.
  EXPECT_EQ(std::memcmp(&before, &Slots(), sizeof before), 0);
  // Reading has to be bounded as well as writing: a material outside 0 to 32 answers 0.
  EXPECT_EQ(mpSound->IsFloorMaterialAir(33), 0);
  EXPECT_EQ(mpSound->IsFloorMaterialAir(-1), 0);
  // The edges of each array are written.
  mpSound->SetupSoundUICountDownCue("Accept", 4);
  mpSound->SetupTrafficVehicleEngineCue("World", 0);
  mpSound->SetupFloorMaterialCue("Accept", "World", 32);
  mpSound->SetupFloorMaterialTreatAsAir(32, true);
  EXPECT_EQ(Slots().mCountDown[4], Index("Accept"));
  EXPECT_EQ(Slots().mTrafficEngine[0], Index("World"));
  EXPECT_EQ(Slots().mFloorCueA[32], Index("Accept"));
  EXPECT_EQ(Slots().mFloorCueB[32], Index("World"));
  EXPECT_EQ(mpSound->IsFloorMaterialAir(32), 1);
  mpSound->SetupFloorMaterialTreatAsAir(32, false);
  EXPECT_EQ(mpSound->IsFloorMaterialAir(32), 0);
  // Slot 4 holds Accept by now, a cue that sounds in this pool, so a player that clamped 5 to the
  // last slot would be heard instead of staying silent.
  mpSound->PlayUICountDown(5);
  mpSound->PlayUICountDown(-1);
  EXPECT_TRUE(Sounding(cSoundObjectManager::kPool2D).empty());
}

// An interface player plays the cue's first sample in 2D on the collection
// of its type, at the one-shot volume times the cue's, at the slow-motion
// pitch only when the cue follows slow motion.
TEST_F(CueSlotsTest, InterfacePlayersPlayTheFirstSampleOnTheCollectionOfTheCuesType) {
  mpSound->SetSlowMo(0.75f, 0.0f);  // sample pitch 0.4; one-shot volume 0.5
  // The slow-motion request takes effect through an update. The two factors are asserted before
  // the table because its expected volumes and pitches are worked out from them.
  mpSound->Update(1.0f);
  ASSERT_FLOAT_EQ(mpSound->GetSamplePitchFactor(), 0.4f);
  ASSERT_FLOAT_EQ(mpSound->GetOneShotSlowMoVolume(), 0.5f);
  GameSoundSystem* sound = mpSound;
  const struct {
    void (GameSoundSystem::*setup)(const char*);
    void (GameSoundSystem::*play)();
    const char* cue;
    int32_t pool;
    // The tag follows the cue's type here: World, with Type 2, expects 240, and the cues that give
    // no type expect 16.
    uint32_t tag;
    // These identify the first name in the cue, not the lowest sample. Accept lists tone_b before
    // tone_a and so expects sample 1, while Still starts with tone_a and expects sample 0.
    int32_t bank, sample;
    // Volume is the one-shot factor 0.5 times the cue's own: Accept gives 0.5 × 0.5 = 0.25 and
    // Still 0.5 × 0.8 = 0.4. World and Wide name no volume and count as 1, giving 0.5. Pitch is
    // the factor 0.4, except for Still, whose SlowMo of 0 keeps it at 1.
    float volume, pitch;
  } kCases[] = {
      {&GameSoundSystem::SetupSoundUIAcceptCue, &GameSoundSystem::PlayUIAccept, "Accept", cSoundObjectManager::kPool2D,
       16, 0, 1, 0.25f, 0.4f},
      {&GameSoundSystem::SetupSoundUICancelCue, &GameSoundSystem::PlayUICancel, "Still", cSoundObjectManager::kPool2D,
       16, 0, 0, 0.4f, 1.0f},
      {&GameSoundSystem::SetupSoundUINavigateCue, &GameSoundSystem::PlayUINavigate, "World",
       cSoundObjectManager::kPool2D, 240, 22, 0, 0.5f, 0.4f},
      {&GameSoundSystem::SetupSoundUINavigateBikeOffCue, &GameSoundSystem::PlayUINavigateBikeOff, "Wide",
       cSoundObjectManager::kPool2DStereo, 16, 0, 2, 0.5f, 0.4f},
      {&GameSoundSystem::SetupSoundUINavigateBikeOnCue, &GameSoundSystem::PlayUINavigateBikeOn, "Accept",
       cSoundObjectManager::kPool2D, 16, 0, 1, 0.25f, 0.4f},
      {&GameSoundSystem::SetupSoundUINavigateBikeLandCue, &GameSoundSystem::PlayUINavigateBikeLand, "Still",
       cSoundObjectManager::kPool2D, 16, 0, 0, 0.4f, 1.0f},
  };
  for (const auto& c : kCases) {
    (sound->*c.setup)(c.cue);
    // Marks the end of the call log before playing, so calls logged for earlier rows are not
    // counted for this one.
    const uint32_t from = Device()->CallLogSize();
    (sound->*c.play)();
    GameSoundSystem::SoundManagerUpdate();
    const std::vector<cSoundVoice*> voices = Sounding(c.pool);
    // Has to be an assertion that stops the test, since the next line takes the first voice and an
    // empty list has none.
    ASSERT_EQ(voices.size(), 1u) << c.cue;
    const cSoundVoice* voice = voices[0];
    EXPECT_EQ(voice->GetTag(), c.tag) << c.cue;
    EXPECT_EQ(voice->GetBank(), c.bank) << c.cue;
    EXPECT_EQ(voice->GetSample(), c.sample) << c.cue;
    EXPECT_FLOAT_EQ(voice->OwnParams().mVolume, c.volume) << c.cue;
    EXPECT_FLOAT_EQ(voice->OwnParams().mPitch, c.pitch) << c.cue;
    EXPECT_FLOAT_EQ(voice->OwnParams().mPan, 0.0f);
    // What the device was told: pitch units of the sample's 24 kHz rate.
    const std::vector<uint32_t> pitches = Logged(Platform::SoundCall::SetPitch, voice, from);
    ASSERT_FALSE(pitches.empty()) << c.cue;
    // The last logged pitch is the one in force if several were sent. The log returns unsigned
    // words, so the value is cast back to the signed form that RateToPitch is compared in.
    EXPECT_EQ(int32_t(pitches.back()), RateToPitch(24000.0f, c.pitch)) << c.cue;
    EXPECT_FALSE(Logged(Platform::SoundCall::SetVolume, voice, from).empty());
    // Five of the six rows use the same mono pool and each expects exactly one voice, so a
    // one-shot left sounding would break the next row.
    mpSound->GetWorldOneShots().StopAll();
    mpSound->GetListenerOneShots().StopAll();
    GameSoundSystem::SoundManagerUpdate();
  }
}

TEST_F(CueSlotsTest, CountDownPlaysItsNumbersSlot) {
  mpSound->SetupSoundUICountDownCue("Wide", 3);
  // The number is the array index itself, with no shift: setting 3 leaves 2 empty. Wide is a
  // stereo cue, hence the stereo pool.
  mpSound->PlayUICountDown(2);
  EXPECT_TRUE(Sounding(cSoundObjectManager::kPool2DStereo).empty());
  mpSound->PlayUICountDown(3);
  EXPECT_EQ(Sounding(cSoundObjectManager::kPool2DStereo).size(), 1u);
}

TEST_F(CueSlotsTest, InterfacePlayersKeepQuietWhileAPriorityLineWaits) {
  mpSound->SetupSoundUIAcceptCue("Accept");
  mpSound->Speech().mPendingPriority = 1;
  mpSound->PlayUIAccept();
  EXPECT_TRUE(Sounding(cSoundObjectManager::kPool2D).empty());
  // The call made while the line waited is dropped, not held back: after the flag clears, one new
  // call gives exactly one voice.
  mpSound->Speech().mPendingPriority = 0;
  mpSound->PlayUIAccept();
  EXPECT_EQ(Sounding(cSoundObjectManager::kPool2D).size(), 1u);
}

// A cue without samples has no arrays: its player must not read the first.
TEST_F(CueSlotsTest, ACueWithoutSamplesPlaysNothing) {
  mpSound->SetupSoundUIAcceptCue("Quiet");
  // Proves that the slot names a real cue, so the silence below comes from the sample count of 0
  // and not from a cleared slot.
  ASSERT_EQ(Slots().mUIAccept, Index("Quiet"));
  mpSound->PlayUIAccept();
  mpSound->SetupSoundUIBloodNumbersCue("Quiet");
  // The same holds for a loop's setter: with no sample to play it creates no voice.
  EXPECT_EQ(mpSound->GetLoopVoice(GameSoundSystem::kLoopBloodNumbers), nullptr);
  EXPECT_TRUE(Sounding(cSoundObjectManager::kPool2D).empty());
  // A slot left pointing past a smaller database after a reload plays nothing.
  mpSound->SetupSoundUIAcceptCue("LoopWide");
  // The new file has a single cue, while the slot keeps the index LoopWide had among seven. No
  // setter runs after the reload, so the player itself must compare the index with the current cue
  // count.
  Put(kSoundCueFileName, CueFile(Cue("Only")));
  mpDatabase->Clear();
  mpDatabase->Load(mpSound->GetLookupTable());
  mpSound->PlayUIAccept();
  EXPECT_TRUE(Sounding(cSoundObjectManager::kPool2DStereo).empty());
}

TEST_F(CueSlotsTest, BloodBagLoopsSwitchAsAPairAndTheDeadToneSoundsOncePerBag) {
  mpSound->SetupSoundUIBloodBagGurgleCue("Loop", "LoopWide");
  mpSound->SetupSoundUIDeadToneCue("Accept");
  cSoundVoice* gurgleB = mpSound->GetLoopVoice(GameSoundSystem::kLoopBloodBagGurgleB);
  ASSERT_NE(gurgleB, nullptr);
  // One-shots, told from the loops' own voices by their tag.
  auto tones = [&] {
    // This works because the tone is played from Accept, whose one-shots carry tag 16. A Type 2
    // cue such as World would carry 240 and be missed.
    size_t n = 0;
    for (const cSoundVoice* voice : Sounding(cSoundObjectManager::kPool2D)) n += voice->GetTag() != 240u ? 1 : 0;
    return n;
  };
  // Packs both switches into one number: 11 is both on, 0 both off, and 10 or 1 would mean that
  // the pair had come apart.
  auto switches = [&] {
    return mpSound->GetLoopSwitch(GameSoundSystem::kLoopBloodBagGurgleA) * 10 +
           mpSound->GetLoopSwitch(GameSoundSystem::kLoopBloodBagGurgleB);
  };
  // Off while off: no tone.
  mpSound->SetBloodBagLoops(false, true, 0);
  GameSoundSystem::SoundManagerUpdate();
  EXPECT_EQ(tones(), 0u);
  // Switching on twice must leave each switch at 1, so that the single off call below is enough to
  // stop both loops.
  mpSound->SetBloodBagLoops(true, true, 0);
  mpSound->SetBloodBagLoops(true, true, 0);
  EXPECT_EQ(switches(), 11);
  EXPECT_EQ(gurgleB->GetState(), uint32_t(kSoundStatePlaying));
  mpSound->SetBloodBagLoops(false, true, 0);
  GameSoundSystem::SoundManagerUpdate();
  EXPECT_EQ(switches(), 0);
  EXPECT_NE(gurgleB->GetState(), uint32_t(kSoundStatePlaying));
  // The tone belongs to the change from on to off with the second argument true. The earlier off
  // call, made while the loops were already off, gave none.
  EXPECT_EQ(tones(), 1u) << "the dead tone";
  // The first tone is stopped so that the count at the end covers the later calls alone.
  mpSound->GetListenerOneShots().StopAll();
  mpSound->GetWorldOneShots().StopAll();
  GameSoundSystem::SoundManagerUpdate();
  // Every further off call of the drained bag stays silent; an off without
  // the tone (the bag's end) too.
  mpSound->SetBloodBagLoops(false, true, 0);
  // Turns the loops on again so that the next call is a real change from on to off, this time with
  // the second argument false.
  mpSound->SetBloodBagLoops(true, false, 0);
  mpSound->SetBloodBagLoops(false, false, 0);
  GameSoundSystem::SoundManagerUpdate();
  EXPECT_EQ(tones(), 0u);
}

TEST_F(CueSlotsTest, LoopVoicesStartSilentAndFollowTheirSwitches) {
  mpSound->SetupSoundUIBloodNumbersCue("nothing");
  EXPECT_EQ(Slots().mBloodNumbers, -1);
  EXPECT_EQ(mpSound->GetLoopVoice(GameSoundSystem::kLoopBloodNumbers), nullptr);

  mpSound->SetupSoundUIBloodNumbersCue("Loop");
  mpSound->SetupSoundUISlowmoHeartCue("LoopWide");
  cSoundVoice* numbers = mpSound->GetLoopVoice(GameSoundSystem::kLoopBloodNumbers);
  cSoundVoice* heart = mpSound->GetLoopVoice(GameSoundSystem::kLoopSlowmoHeart);
  ASSERT_NE(numbers, nullptr);
  ASSERT_NE(heart, nullptr);
  // The voice starts playing as soon as its cue is set, at volume 0. The switch and Update then
  // move its level, so switching on does not need a new voice.
  EXPECT_EQ(numbers->GetState(), uint32_t(kSoundStatePlaying));
  EXPECT_EQ(numbers->GetPlayFlags(), uint32_t(kSoundPlayLooping));
  EXPECT_EQ(heart->GetPlayFlags(), uint32_t(kSoundPlayLooping | kSoundPlayStereo));
  EXPECT_EQ(numbers->GetTag(), 240u);
  EXPECT_EQ(numbers->GetSample(), 3);
  EXPECT_EQ(numbers->OwnParams().mVolume, 0.0f);
  // Setting a loop up again reuses its voice.
  mpSound->SetupSoundUIBloodNumbersCue("Loop");
  // A second voice here would leave the first one looping with nothing in the slot to control it.
  EXPECT_EQ(mpSound->GetLoopVoice(GameSoundSystem::kLoopBloodNumbers), numbers);

  mpSound->SetSlowMo(1.0f, 0.0f);
  mpSound->SetBloodNumbersLoop(7, 0);
  // The first argument acts as a yes or no: 7 gives a switch of 1, not 7.
  EXPECT_EQ(mpSound->GetLoopSwitch(GameSoundSystem::kLoopBloodNumbers), 1);
  mpSound->Update(0.1f);  // rises at the cue's FadeOutTimeMod, 4 per second
  EXPECT_FLOAT_EQ(mpSound->GetLoopLevel(GameSoundSystem::kLoopBloodNumbers), 0.4f);
  // effects 1 × Volume 0.5 × level 0.4 × duck 0.25, at the sample pitch.
  EXPECT_FLOAT_EQ(numbers->OwnParams().mVolume, 0.5f * 0.4f * 0.25f);
  EXPECT_FLOAT_EQ(numbers->OwnParams().mPitch, mpSound->GetSamplePitchFactor());
  EXPECT_FLOAT_EQ(heart->OwnParams().mPitch, 1.0f);  // SlowMo 0
  // A rise of 4 per second for a whole second would reach 4.4 from 0.4, so this checks that the
  // level stops at 1.
  mpSound->Update(1.0f);
  EXPECT_FLOAT_EQ(mpSound->GetLoopLevel(GameSoundSystem::kLoopBloodNumbers), 1.0f);
  mpSound->SetBloodNumbersLoop(0, 0);
  mpSound->Update(0.1f);
  // The fall uses the same rate as the rise: 1 - 4 × 0.1 = 0.6.
  EXPECT_FLOAT_EQ(mpSound->GetLoopLevel(GameSoundSystem::kLoopBloodNumbers), 0.6f);
  // A loop whose slot no longer names a cue fades at 3 per second and gets
  // no volume.
  mpSound->SetupSoundUIBloodNumbersCue("gone");
  // Taken after the name is cleared and before the update, so that any volume written by the
  // update would show. The voice itself survives the clearing, and its level goes on from 0.6 to
  // 0.6 - 3 × 0.1 = 0.3.
  const float volume = numbers->OwnParams().mVolume;
  mpSound->Update(0.1f);
  EXPECT_FLOAT_EQ(mpSound->GetLoopLevel(GameSoundSystem::kLoopBloodNumbers), 0.3f);
  EXPECT_EQ(numbers->OwnParams().mVolume, volume);
}

}  // namespace
