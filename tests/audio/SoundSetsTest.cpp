// The vehicle and rider sound sets: collision and bump thresholds, equal
// travel limits, landing splashes, rider impacts and their quiet time, the
// crash line (settled, local, not in playback), the floor sounds' cross-fade
// A -> B -> C and silence at a standstill, the floor cues' sounds looping
// on the sentence players' voices, six nitro records replayed, and the trick
// loop in slow motion.
#include <cmath>
#include <vector>

#include "EngineFakes.h"
#include "audio/SentencePlayer.h"

namespace {

using G = GameSoundSystem;
constexpr float kDt = 0.1f;

class SoundSetsTest : public EngineSoundTest {
 protected:
  void SetUp() override {
    EngineSoundTest::SetUp();
    SetFourLayers();
    mpSound->SetupSoundBigAirCue("Big");
    mpSound->SetupSoundNitroCues("Nitro", "Nitro");
    mpSound->SetupFloorMaterialCue("Roll", "Skid", 3);
    mpSound->SetupFloorMaterialCue("Gravel", "Skid", 4);
    mBike.mDrive.mWheelsInContact = 2;
    for (SoundWheel& wheel : mBike.mWheels) {
      wheel.mTravelLower = -0.5f;
      wheel.mTravelUpper = 0.5f;
      wheel.mbInContact = 1;
    }
  }
  void TearDown() override {
    mpSound->RemoveVehicleSounds(&mBike);
    mpSound->RemoveRiderSounds(&mRider);
    SetSoundReplayHooks(nullptr);
    EngineSoundTest::TearDown();
  }
  VehicleSoundSet* Set() {
    if (mpSet == nullptr) mpSet = AddSet(mBike);
    return mpSet;
  }
  // One frame of the set's objects in the manager's order.
  void Frame(float dt = kDt) {
    VehicleSoundSet* set = Set();
    if (set->GetSurfaceSounds() != nullptr) set->GetSurfaceSounds()->Update(dt);
    set->Update(dt);
    set->GetEngine()->Update(dt);
    set->GetCollisionSounds()->Update(dt);
  }
  int32_t Count(int32_t kind, int32_t selector) const { return mpSound->GetOneShotCount(kind, selector); }

  FakeVehicle mBike;
  FakeRider mRider;
  VehicleSoundSet* mpSet = nullptr;
};

TEST_F(SoundSetsTest, VehicleImpactThresholds) {
  const struct {
    float impact;
    int32_t first, second;
  } kCases[] = {{19.9f, 0, 0}, {20.0f, 1, 0}, {159.9f, 1, 0}, {160.0f, 0, 1}};
  Frame();
  for (const auto& c : kCases) {
    mpSound->ResetOneShotCounts();
    mBike.mImpact = c.impact;
    Frame();
    EXPECT_EQ(Count(G::kOneShotVehicleCollision, 0), c.first) << c.impact;
    EXPECT_EQ(Count(G::kOneShotVehicleCollision, 1), c.second) << c.impact;
  }
}

TEST_F(SoundSetsTest, WheelBumpsAndTheEnginesNextFrame) {
  Frame();
  mBike.mWheels[0].mTravel = 0.2f;  // 0.2 of the range
  Frame();
  EXPECT_EQ(Count(G::kOneShotWheelCollision, 0), 1);
  EXPECT_EQ(Count(G::kOneShotWheelCollision, 1), 0);
  EXPECT_NEAR(Set()->GetWheelImpact(), 0.2f, 1e-6f);
  mpSound->ResetOneShotCounts();
  mBike.mWheels[1].mTravel = -0.3f;  // 0.3 of the range
  Frame();
  EXPECT_EQ(Count(G::kOneShotWheelCollision, 1), 1);
  // The engine's next ground frame lowers its target by WheelCollMod × 0.3.
  EngineSoundEmitter* engine = Set()->GetEngine();
  engine->SetTargetRev(1.0f);
  mBike.mDrive.mThrottle = 0.3f;
  engine->Update(kDt);
  EXPECT_NEAR(engine->GetTargetRev(), 1.0f - 0.5f * 0.3f, 1e-5f);
}

TEST_F(SoundSetsTest, EqualTravelLimitsGiveNoBump) {
  for (SoundWheel& wheel : mBike.mWheels) wheel.mTravelLower = wheel.mTravelUpper = 0.1f;
  Frame();
  mBike.mWheels[0].mTravel = 0.4f;
  Frame();
  EXPECT_EQ(Count(G::kOneShotWheelCollision, 0) + Count(G::kOneShotWheelCollision, 1), 0);
  EXPECT_EQ(Set()->GetWheelImpact(), 0.0f);
}

TEST_F(SoundSetsTest, LandingSplashes) {
  const struct {
    int32_t material;
    int32_t crashed;
    int32_t first, second;
  } kCases[] = {{27, 0, 1, 0}, {27, 1, 0, 1}, {21, 0, 1, 0}, {28, 0, 1, 0}, {26, 0, 0, 0}, {40, 0, 0, 0}};
  Frame();
  for (const auto& c : kCases) {
    mpSound->ResetOneShotCounts();
    mBike.mDrive.mWheelsInContact = 0;
    Frame();
    mBike.mSurface[0] = c.material;
    mBike.mDrive.mbCrashed = c.crashed;
    mBike.mDrive.mWheelsInContact = 1;
    Frame();
    Frame();  // still down: no second splash
    EXPECT_EQ(Count(G::kOneShotSplash, 0), c.first) << c.material;
    EXPECT_EQ(Count(G::kOneShotSplash, 1), c.second) << c.material;
  }
}

TEST_F(SoundSetsTest, RiderImpactsThenHalfASecondOfQuiet) {
  constexpr float kEighth = 0.125f;  // exact steps of the quiet time
  mpSound->AddRiderSounds(&mRider);
  RiderBodySounds* body = mpSound->GetRiderSet(0)->GetBodySounds();
  mRider.mbRagdoll = true;
  mRider.mSpeed = 10.0f;
  mRider.mImpact = 350.0f;
  body->Update(kEighth);
  EXPECT_EQ(Count(G::kOneShotRiderCollision, 0), 1);
  EXPECT_EQ(Count(G::kOneShotRiderCollision, 1), 1);
  for (int32_t i = 0; i < 4; ++i) body->Update(kEighth);  // 0.5 s of quiet
  EXPECT_EQ(Count(G::kOneShotRiderCollision, 0), 1);
  body->Update(kEighth);
  EXPECT_EQ(Count(G::kOneShotRiderCollision, 0), 2);
  mpSound->ResetOneShotCounts();
  for (int32_t i = 0; i < 4; ++i) body->Update(kEighth);
  mRider.mImpact = 99.9f;
  body->Update(kEighth);
  EXPECT_EQ(Count(G::kOneShotRiderCollision, 0), 0);
  mRider.mImpact = 150.0f;
  body->Update(kEighth);
  EXPECT_EQ(Count(G::kOneShotRiderCollision, 0), 1);
  EXPECT_EQ(Count(G::kOneShotRiderCollision, 1), 0);
  // Not while the ragdoll is off.
  mpSound->ResetOneShotCounts();
  mRider.mbRagdoll = false;
  for (int32_t i = 0; i < 8; ++i) body->Update(kEighth);
  EXPECT_EQ(Count(G::kOneShotRiderCollision, 0), 0);
}

TEST_F(SoundSetsTest, TheCrashLineWaitsForTheRiderToSettle) {
  constexpr float kEighth = 0.125f;
  static bool sPlayback;
  const struct {
    const char* what;
    bool local, playback;
    int32_t expected;
  } kCases[] = {{"remote", false, false, 0}, {"in playback", true, true, 0}, {"local", true, false, 1}};
  SoundReplayHooks hooks;
  hooks.playing = [] { return sPlayback; };
  SetSoundReplayHooks(&hooks);
  for (const auto& c : kCases) {
    sPlayback = c.playback;
    FakeRider rider;
    rider.mbLocal = c.local;
    mpSound->AddRiderSounds(&rider);
    RiderBodySounds* body = mpSound->GetRiderSet(0)->GetBodySounds();
    rider.mbRagdoll = true;
    rider.mSpeed = 5.0f;
    body->Update(kEighth);
    EXPECT_TRUE(body->IsCrashLineDue()) << c.what;
    for (int32_t i = 0; i < 8; ++i) body->Update(kEighth);
    rider.mSpeed = 3.0f;  // at rest from here: more than 0.5 s is needed
    for (int32_t i = 0; i < 4; ++i) body->Update(kEighth);
    EXPECT_TRUE(body->IsCrashLineDue()) << c.what;
    EXPECT_EQ(mpSound->GetCrashLineFlag(), 0) << c.what;
    body->Update(kEighth);
    EXPECT_FALSE(body->IsCrashLineDue()) << c.what;
    EXPECT_EQ(mpSound->GetCrashLineFlag(), c.expected) << c.what;
    mpSound->RemoveRiderSounds(&rider);
  }
}

TEST_F(SoundSetsTest, RiderSplashOnlyOffTheVehicle) {
  mpSound->AddRiderSounds(&mRider);
  RiderBodySounds* body = mpSound->GetRiderSet(0)->GetBodySounds();
  mRider.mMaterial = 28;
  mRider.mbTouching = false;
  mRider.mbOff = true;
  body->Update(kDt);
  mRider.mbTouching = true;
  body->Update(kDt);
  body->Update(kDt);
  EXPECT_EQ(Count(G::kOneShotSplash, 0), 1);
  mRider.mbTouching = false;
  mRider.mbOff = false;
  body->Update(kDt);
  mRider.mbTouching = true;
  body->Update(kDt);
  EXPECT_EQ(Count(G::kOneShotSplash, 0), 1);
}

TEST_F(SoundSetsTest, FloorSoundsCrossFadeAThenBThenC) {
  mpSound->SetGroundCrossfade(10.0f);
  mpSound->Update(kDt);  // the duck level into its bounds
  mBike.mSurface[0] = 3;
  VehicleSurfaceSounds* surface = Set()->GetSurfaceSounds();
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->GetCurrent(), VehicleSurfaceSounds::kA);
  EXPECT_EQ(surface->GetCue(), Index("Roll"));
  mBike.mDrive.mSpeed = 10.0f;
  mBike.mDrive.mThrottle = 0.5f;
  mBike.mWheels[0].mSpinRate = 20.0f;
  Frame(0.05f);
  EXPECT_EQ(surface->GetCurrent(), VehicleSurfaceSounds::kA);  // the same cue: no change
  // Gravel: B takes over and fades in over 0.1 s while A fades out.
  mBike.mSurface[0] = 4;
  Frame(0.05f);
  EXPECT_EQ(surface->GetCurrent(), VehicleSurfaceSounds::kB);
  EXPECT_EQ(surface->GetPlayer(VehicleSurfaceSounds::kB)->GetCue(), Index("Gravel"));
  EXPECT_NEAR(surface->GetLevel(VehicleSurfaceSounds::kA), 0.5f, 1e-5f);
  Frame(0.05f);
  EXPECT_NEAR(surface->GetLevel(VehicleSurfaceSounds::kA), 0.0f, 1e-5f);
  EXPECT_NEAR(surface->GetLevel(VehicleSurfaceSounds::kB), 1.0f, 1e-5f);
  // Skidding on gravel: C, once the change timer has run out.
  mBike.mWheels[1].mbSkidA = 1;
  mBike.mWheels[1].mSkidAmountA = 0.5f;
  Frame(0.05f);
  EXPECT_EQ(surface->GetCurrent(), VehicleSurfaceSounds::kB);  // the timer holds the change
  for (int32_t i = 0; i < 20 && surface->GetCurrent() == VehicleSurfaceSounds::kB; ++i) Frame(0.05f);
  EXPECT_EQ(surface->GetCurrent(), VehicleSurfaceSounds::kC);
  EXPECT_EQ(surface->GetCue(), Index("Skid"));
  const float level = surface->GetLevel(VehicleSurfaceSounds::kC);
  EXPECT_GT(level, 0.0f);
  EXPECT_NEAR(surface->GetPlayer(VehicleSurfaceSounds::kC)->OwnParams().mVolume,
              std::sin(level * 1.5707964f) * mpSound->GetOneShotSlowMoVolume() * surface->GetContactFade() *
                  Set()->GetSetVolume() * surface->GetSoundLevel(),
              1e-6f);
  EXPECT_GT(surface->GetPlayer(VehicleSurfaceSounds::kC)->OwnParams().mVolume, 0.0f);
  // Standing still with no drive input: silent.
  mBike.mDrive.mSpeed = 0.2f;
  mBike.mDrive.mThrottle = 0.0f;
  mBike.mDrive.mDriveInput = 0.0f;
  Frame(0.05f);
  for (int32_t i = 0; i < VehicleSurfaceSounds::kPlayers; ++i)
    EXPECT_EQ(surface->GetPlayer(i)->OwnParams().mVolume, 0.0f) << i;
  // A material outside the floor tables plays nothing and changes nothing.
  mBike.mDrive.mSpeed = 10.0f;
  mBike.mWheels[1].mbSkidA = 0;
  mBike.mSurface[0] = 33;
  for (int32_t i = 0; i < 30; ++i) Frame(0.05f);
  EXPECT_EQ(surface->GetCurrent(), VehicleSurfaceSounds::kC);
  EXPECT_EQ(surface->GetSurface(), 4);
}

TEST_F(SoundSetsTest, TheFloorCuesLoopOnTheSentencePlayersVoicesAndAreHeard) {
  mpSound->SetGroundCrossfade(10.0f);
  mBike.mSurface[0] = 3;
  VehicleSurfaceSounds* surface = Set()->GetSurfaceSounds();
  ASSERT_NE(surface, nullptr);
  // A whole sound frame: every object steps in the manager's order, then
  // the parameters go down the tree.
  auto frame = [&]() {
    mpSound->Update(0.05f);
    GameSoundSystem::SoundManagerUpdate();
  };
  mBike.mDrive.mSpeed = 10.0f;
  mBike.mDrive.mThrottle = 0.5f;
  mBike.mWheels[0].mSpinRate = 20.0f;
  for (int32_t i = 0; i < 4; ++i) frame();
  // A player holds three looping 3D voices playing the cue's sounds 0 to 2
  // (samples of bank 0: "loop" is 3, "tone_b" 1).
  auto expectVoices = [](SentencePlayer* player, int32_t sample) {
    ASSERT_NE(player, nullptr);
    for (int32_t v = 0; v < SentencePlayer::kVoices; ++v) {
      const cSoundVoice* voice = player->GetVoice(v);
      ASSERT_NE(voice, nullptr);
      EXPECT_EQ(voice->GetBank(), 0);
      EXPECT_EQ(voice->GetSample(), sample) << v;
      EXPECT_EQ(voice->GetState(), uint32_t(kSoundStatePlaying)) << v;
      EXPECT_NE(voice->GetPlayFlags() & SentencePlayer::k3D, 0u);
    }
  };
  expectVoices(surface->GetPlayer(VehicleSurfaceSounds::kA), 3);
  // The current player (A, rolling) is heard through its lead voice only.
  SentencePlayer* a = surface->GetPlayer(VehicleSurfaceSounds::kA);
  EXPECT_EQ(a->GetCue(), Index("Roll"));
  EXPECT_GT(a->OwnParams().mVolume, 0.0f);
  EXPECT_GT(a->GetVoice(a->GetOrder(0))->EffectiveParams().mVolume, 0.0f);
  EXPECT_EQ(a->GetVoice(a->GetOrder(2))->EffectiveParams().mVolume, 0.0f);
  // Gravel: B starts its voices on the new cue's sounds.
  mBike.mSurface[0] = 4;
  frame();
  ASSERT_EQ(surface->GetCurrent(), VehicleSurfaceSounds::kB);
  EXPECT_EQ(surface->GetPlayer(VehicleSurfaceSounds::kB)->GetCue(), Index("Gravel"));
  frame();
  expectVoices(surface->GetPlayer(VehicleSurfaceSounds::kB), 1);
}

TEST_F(SoundSetsTest, ARemotePlayersSetHasNoLocalSounds) {
  mBike.mbLocal = false;
  EXPECT_EQ(Set()->GetAudibility(), VehicleSoundSet::kHeard);
  EXPECT_EQ(Set()->GetSurfaceSounds(), nullptr);
  EXPECT_EQ(Set()->GetNitroLoop(), nullptr);
  EXPECT_EQ(Set()->GetTrickLoop(), nullptr);
  // Bumps are a local player's only.
  Frame();
  mBike.mWheels[0].mTravel = 0.4f;
  Frame();
  EXPECT_EQ(Count(G::kOneShotWheelCollision, 0) + Count(G::kOneShotWheelCollision, 1), 0);
}

// ---- Nitro records ----

std::vector<unsigned char> gMemory;
size_t gUsed = 0;
float gClock = 0.0f;
bool gRecording = true;

void* TakeMemory(int32_t bytes) {
  if (gUsed + size_t(bytes) > gMemory.size()) return nullptr;
  void* at = gMemory.data() + gUsed;
  gUsed += (size_t(bytes) + 15) & ~size_t(15);
  return at;
}

TEST_F(SoundSetsTest, SixNitroRecordsReplayed) {
  gMemory.assign(4096, 0);
  gUsed = 0;
  gClock = 0.0f;
  gRecording = true;
  SoundReplayHooks hooks;
  hooks.recording = [] { return gRecording; };
  hooks.alloc = &TakeMemory;
  hooks.clock = [] { return gClock; };
  SetSoundReplayHooks(&hooks);
  VehicleSoundSet* set = Set();
  ASSERT_NE(set->GetNitroLoop(), nullptr);
  for (int32_t burst = 0; burst < 3; ++burst) {
    mBike.mbTurbo = true;
    set->Update(kDt);
    EXPECT_EQ(set->IsNitroPlaying(), 1);
    gClock += 1.0f;
    mBike.mbTurbo = false;
    for (int32_t i = 0; i < 40 && set->IsNitroPlaying() != 0; ++i) set->Update(kDt);
    EXPECT_EQ(set->IsNitroPlaying(), 0);
    gClock += 1.0f;
  }
  EXPECT_EQ(Count(G::kOneShotNitro, 0), 3);
  std::vector<std::pair<int32_t, float>> records;
  for (const NitroEventRecord* r = set->GetFirstNitroEvent(); r != nullptr; r = r->mpNext)
    records.push_back({r->mKind, r->mTime});
  ASSERT_EQ(records.size(), 6u);
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].first, int32_t(i % 2)) << i;
    EXPECT_FLOAT_EQ(records[i].second, float(i)) << i;
  }
  // Playback: each record plays when the clock passes it.
  gRecording = false;
  set->RewindNitroEvents();
  cSoundVoice* loop = set->GetNitroLoop();
  EXPECT_NE(loop->GetState(), uint32_t(kSoundStatePlaying));
  set->ReplayNitroEvents(0.5f);  // the first start
  const uint32_t started = loop->GetState();
  EXPECT_NE(started, uint32_t(kSoundStateStopped));
  set->ReplayNitroEvents(1.5f);  // the first stop
  EXPECT_NE(loop->GetState(), started);
  set->ReplayNitroEvents(10.0f);
  set->TrimNitroEvents(0, 0);  // every segment live
  EXPECT_NE(set->GetFirstNitroEvent(), nullptr);
  set->TrimNitroEvents(1, 2);  // segment 0 is stale
  EXPECT_EQ(set->GetFirstNitroEvent(), nullptr);
  // A new list, emptied with the recorded events.
  gRecording = true;
  mBike.mbTurbo = true;
  set->Update(kDt);
  EXPECT_NE(set->GetFirstNitroEvent(), nullptr);
  mpSound->ClearVehicleSounds();
  EXPECT_EQ(set->GetFirstNitroEvent(), nullptr);
  SetSoundReplayHooks(nullptr);
}

TEST_F(SoundSetsTest, TheTrickLoopIsHeardOnlyInSlowMotion) {
  VehicleSoundSet* set = Set();
  ASSERT_NE(set->GetTrickLoop(), nullptr);
  mBike.mbAftertouch = true;
  set->Update(kDt);
  EXPECT_EQ(set->IsTrickLoopPlaying(), 0);  // one-shot volume 1.0 at normal speed
  EXPECT_EQ(set->GetTrickLoop()->OwnParams().mVolume, 0.0f);
  // Slow the game down until the one-shots fade out.
  mpSound->SetSlowMo(0.1f, 0.1f);
  for (int32_t i = 0; i < 200 && mpSound->GetOneShotSlowMoVolume() > 0.0f; ++i) mpSound->Update(kDt);
  ASSERT_EQ(mpSound->GetOneShotSlowMoVolume(), 0.0f);
  set->Update(kDt);
  EXPECT_EQ(set->IsTrickLoopPlaying(), 1);
  EXPECT_FLOAT_EQ(set->GetTrickLoopLevel(), 1.0f);
  const float base = mpSound->GetStreamVolume() * mpSound->GetDuckLevel() * mpSound->GetProfileEffectsVolume();
  EXPECT_NEAR(set->GetTrickLoop()->OwnParams().mVolume, 0.5f * base, 1e-6f);  // the cue's full volume
  // The trick ends: the level falls by 1.0 a second (2.0 when crashed).
  mBike.mbAftertouch = false;
  set->Update(kDt);
  EXPECT_NEAR(set->GetTrickLoopLevel(), 0.9f, 1e-6f);
  mBike.mDrive.mbCrashed = 1;
  set->Update(kDt);
  EXPECT_NEAR(set->GetTrickLoopLevel(), 0.7f, 1e-6f);
  for (int32_t i = 0; i < 10; ++i) set->Update(kDt);
  EXPECT_EQ(set->IsTrickLoopPlaying(), 0);
}

}  // namespace
