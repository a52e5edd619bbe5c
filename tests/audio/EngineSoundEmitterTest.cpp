// The engine emitter through Update on a fake vehicle: the ground rules
// (throttle terms, idle, burnout, slope), the breakpoint map with and
// without the quarter sine and its zero gaps, rev drops, fade bands and the
// attenuation stepped once per layer, audibility, the air rules and floor,
// exhaust pops, and the rev records of the replay. Expected values come from
// the formulas.
#include <cmath>
#include <vector>

#include "EngineFakes.h"

namespace {

// Steps the engine emitter in frames of 0.1 s and checks the state each step leaves. A typical
// test sets the fake vehicle's throttle, speed and wheel contact, plants a rev, target or pitch
// position through the emitter's setters, calls Update and compares the getters with values worked
// out by hand. On the ground the target rev leads the rev, MapRev turns the rev into a pitch
// position, and that position drives the layer voices. In the air the pitch position moves by
// itself and the rev stands still. The replay tests store the values used as a chain of records
// and read them back.
constexpr float kDt = 0.1f;
// The fades follow a quarter sine, so halfway through a band the volume is sin(0.5 × kHalfPi),
// about 0.7071, not 0.5.
constexpr float kHalfPi = 1.5707964f;

class EngineEmitterTest : public EngineSoundTest {
 protected:
  void SetUp() override {
    EngineSoundTest::SetUp();
    SetFourLayers();
    // With no wheel in contact Update takes the air rules and leaves the rev alone, so the bike
    // starts out standing on both wheels.
    mBike.mDrive.mWheelsInContact = 2;
  }
  // Runs for tests that never added mBike too, so removing an unknown vehicle has to be harmless.
  // The sounds go while mBike and the sound system both still exist.
  void TearDown() override {
    mpSound->RemoveVehicleSounds(&mBike);
    EngineSoundTest::TearDown();
  }
  // Builds the sound set on first use, which applies the tuning record to the emitter. A test that
  // changes the record must do so before its first call to Engine().
  EngineSoundEmitter* Engine() {
    if (mpSet == nullptr) mpSet = AddSet(mBike);
    return mpSet->GetEngine();
  }
  // Leaving out the brake resets it to 0. A throttle of 0.3 is the neutral point at which the
  // target neither rises nor falls, so tests pass it when they want to see some other influence
  // alone.
  void Drive(float throttle, float speed, float brake = 0.0f) {
    mBike.mDrive.mThrottle = throttle;
    mBike.mDrive.mBrake = brake;
    mBike.mDrive.mVelocity = {0.0f, 0.0f, speed};
    mBike.mDrive.mSpeed = speed;
  }

  FakeVehicle mBike;
  VehicleSoundSet* mpSet = nullptr;
};

// The throttle term is (throttle - 0.3) × rate × dt. Full throttle gives 0.5 + 0.7 × 0.75 × 0.1 =
// 0.5525, and throttle 0.1 gives 0.5 - 0.2 × 6 × 0.1 = 0.38. The slope of 0.5 halves the gain to
// 0.02625, except when the balance value is 0.3. Idle and the standing burnout ignore the starting
// target and set 0 and 0.3324 outright.
TEST_F(EngineEmitterTest, GroundRulesMoveTheTarget) {
  struct Case {
    const char* what;
    float throttle, brake, speed, slope, balance;
    float expected;  // the target after one frame from 0.5
  };
  // The target falls eight times as fast per unit of throttle as it rises, so the sign of throttle
  // - 0.3 also picks the rate.
  const float accel = 0.75f, noAccel = 6.0f;
  const Case kCases[] = {
      {"throttle 0.3 adds nothing", 0.3f, 0.0f, 10.0f, 0.0f, -2.0f, 0.5f},
      {"open throttle", 1.0f, 0.0f, 10.0f, 0.0f, -2.0f, 0.5f + 0.7f * accel * kDt},
      {"uphill", 1.0f, 0.0f, 10.0f, 0.5f, -2.0f, 0.5f + 0.5f * 0.7f * accel * kDt},
      {"uphill in a wheelie", 1.0f, 0.0f, 10.0f, 0.5f, 0.3f, 0.5f + 0.7f * accel * kDt},
      {"off the throttle", 0.1f, 0.0f, 10.0f, 0.0f, -2.0f, 0.5f + (0.1f - 0.3f) * noAccel * kDt},
      {"idle below 0.5", 0.04f, 0.0f, 0.4f, 0.0f, -2.0f, 0.0f},
      {"rolling at 0.6", 0.04f, 0.0f, 0.6f, 0.0f, -2.0f, 0.5f + (0.04f - 0.3f) * noAccel * kDt},
      {"standing burnout", 0.9f, 0.9f, 2.0f, 0.0f, -2.0f, 0.3334f - 0.001f},
  };
  for (const Case& c : kCases) {
    // A new vehicle and set for each case keep the previous speed, rev and timers of one case out
    // of the next.
    FakeVehicle bike;
    bike.mDrive.mWheelsInContact = 2;
    bike.mDrive.mThrottle = c.throttle;
    bike.mDrive.mBrake = c.brake;
    bike.mDrive.mVelocity = {0.0f, 0.0f, c.speed};
    // The forward vector stays at unit length: a slope of 0.5 leaves about 0.866 for z.
    bike.mDrive.mForward = {0.0f, c.slope, std::sqrt(1.0f - c.slope * c.slope)};
    bike.mDrive.mBalanceValue = c.balance;
    EngineSoundEmitter* engine = AddSet(bike)->GetEngine();
    engine->SetTargetRev(0.5f);
    engine->SetRev(0.5f);
    engine->Update(kDt);
    EXPECT_NEAR(engine->GetTargetRev(), c.expected, 1e-5f) << c.what;
    // The rev follows at RevRate (1.0) per second without passing it.
    const float step = c.expected > 0.5f ? std::fmin(0.5f + kDt, c.expected) : std::fmax(0.5f - kDt, c.expected);
    EXPECT_NEAR(engine->GetRev(), step, 1e-5f) << c.what;
    // The pitch position comes from the rev after it has moved in this frame, not from the target
    // or the old rev.
    EXPECT_NEAR(engine->GetPitchPosition(),
                EngineSoundEmitter::MapRev(engine->GetRev(), mpSound->GetEngineTuning(0)->mGearLevels,
                                           mpSound->GetEngineTuning(0)->mGearInfoRevs, true),
                1e-6f)
        << c.what;
    // The bike dies at the end of this pass, so its sounds have to be removed first.
    mpSound->RemoveVehicleSounds(&bike);
  }
}

// Three losses add up in a single frame: 0.05 × 4 for the vehicle's impact, 0.5 × 0.3 for the
// wheel impact and 0.1 × 2 for the lost speed, so the target goes from 1.0 to 0.45. None of them
// is scaled by dt.
TEST_F(EngineEmitterTest, ImpactsAndSlowingLowerTheTarget) {
  EngineSoundEmitter* engine = Engine();
  Drive(0.3f, 10.0f);
  engine->Update(kDt);  // the previous speed is now 10
  engine->SetTargetRev(1.0f);
  Drive(0.3f, 8.0f);
  mpSet->SetWheelImpact(0.3f);
  mBike.mImpact = 4.0f;
  // The set has to update before the engine, because the engine sees the impact only after the set
  // has collected it.
  mpSet->Update(kDt);  // takes the impact
  engine->Update(kDt);
  EXPECT_NEAR(engine->GetTargetRev(), 1.0f - 0.05f * 4.0f - 0.5f * 0.3f + 0.1f * (8.0f - 10.0f), 1e-5f);
  // A wheel impact of 0.05 or less is ignored.
  engine->SetTargetRev(1.0f);
  mpSet->SetWheelImpact(0.05f);
  mpSet->Update(kDt);
  engine->Update(kDt);
  // The target stays at 1.0 only if the impact of 4 is not counted a second time and the previous
  // speed has moved on to 8.
  EXPECT_NEAR(engine->GetTargetRev(), 1.0f, 1e-5f);
}

TEST_F(EngineEmitterTest, PausedTheTargetHoldsAndTheRevStillFollows) {
  // Being static, the flag can be read by a lambda without a capture. It is set again below
  // because it keeps its value if the test runs twice in one process.
  static bool sPaused;
  sPaused = true;
  SoundInGameHooks hooks;
  hooks.paused = [] { return sPaused; };
  SetSoundInGameHooks(&hooks);
  EngineSoundEmitter* engine = Engine();
  Drive(1.0f, 10.0f);
  engine->SetTargetRev(0.5f);
  engine->SetRev(0.2f);
  engine->Update(kDt);
  EXPECT_FLOAT_EQ(engine->GetTargetRev(), 0.5f);
  // The rev still closes in on the held target by one step, from 0.2 to 0.3.
  EXPECT_NEAR(engine->GetRev(), 0.2f + kDt, 1e-6f);
  sPaused = false;
  engine->Update(kDt);
  EXPECT_NEAR(engine->GetTargetRev(), 0.5f + 0.7f * 0.75f * kDt, 1e-6f);
}

// The first segment runs from pitch 0.08 at rev 0 to 0.85 at rev 0.3334. Rev 0.1667 is its middle:
// the straight line gives 0.08 + 0.77 × 0.5 = 0.465, and the quarter sine 0.08 + 0.77 × 0.7071 =
// 0.6245. By rev 0.4 the pitch has dropped to 0.45, as after a change of gear.
TEST_F(EngineEmitterTest, TheBreakpointMap) {
  const EngineTuning& t = *mpSound->GetEngineTuning(0);
  EXPECT_NEAR(EngineSoundEmitter::MapRev(0.1667f, t.mGearLevels, t.mGearInfoRevs, true), 0.6245f, 2e-4f);
  EXPECT_NEAR(EngineSoundEmitter::MapRev(0.1667f, t.mGearLevels, t.mGearInfoRevs, false), 0.465f, 2e-4f);
  EXPECT_NEAR(EngineSoundEmitter::MapRev(0.3334f, t.mGearLevels, t.mGearInfoRevs, true), 0.85f, 1e-6f);
  EXPECT_NEAR(EngineSoundEmitter::MapRev(0.4f, t.mGearLevels, t.mGearInfoRevs, true), 0.45f, 1e-6f);
  EXPECT_NEAR(EngineSoundEmitter::MapRev(3.0f, t.mGearLevels, t.mGearInfoRevs, true), 1.0f, 1e-6f);
  EXPECT_NEAR(EngineSoundEmitter::MapRev(0.0f, t.mGearLevels, t.mGearInfoRevs, false), 0.08f, 1e-6f);
  // Gaps of zero or less give the segment's end value, never NaN.
  float flat[9] = {0.0f, 0.4f, 0.6667f, 0.7f, 1.0f, 1.05f, 2.0f, 2.0f, 2.0f};
  // Segment i ends at level i and at rev entry i + 1, which is why nine levels need ten revs. The
  // first level here is 0, so the first segment has no width and its end value is entry 1.
  EXPECT_NEAR(EngineSoundEmitter::MapRev(-0.5f, flat, t.mGearInfoRevs, false), t.mGearInfoRevs[1], 1e-6f);
  // The last three levels are all 2.0, and a rev right on them takes the value of the last one,
  // entry 9.
  EXPECT_NEAR(EngineSoundEmitter::MapRev(2.0f, flat, t.mGearInfoRevs, true), t.mGearInfoRevs[9], 1e-6f);
  EXPECT_FALSE(std::isnan(EngineSoundEmitter::MapRev(std::nanf(""), flat, t.mGearInfoRevs, true)));
  // Above the last breakpoint: the top of the table.
  EXPECT_NEAR(EngineSoundEmitter::MapRev(4.0f, t.mGearLevels, t.mGearInfoRevs, true), 1.0f, 1e-6f);
}

// The ceiling limits the target. It sinks by RandDropRate × dt while the drop timer runs and
// climbs back at the same rate afterwards. With several gears it may not sink below the level
// under the top plus 0.04.
TEST_F(EngineEmitterTest, RevDropsFallToTheGearBelowTheTop) {
  // The emitter keeps its own copy of this rate, so the record has to change before Engine()
  // applies it.
  ASSERT_TRUE(mpSound->SetEngineTuning(0, EngineTuningField::kRandDropRate, 0.5f));
  EngineSoundEmitter* engine = Engine();
  Drive(0.3f, 10.0f);
  engine->SetCeiling(2.06f);
  engine->SetDropTimer(1.0f);
  engine->Update(kDt);
  // One step would take 2.06 down to 2.01, which is under the floor of 2.09. The ceiling is put on
  // the floor and the drop ends early, leaving the timer at -0.1 instead of 0.9.
  EXPECT_NEAR(engine->GetCeiling(), 2.05f + 0.04f, 1e-5f);  // the floor of the drop
  EXPECT_NEAR(engine->GetDropTimer(), -kDt, 1e-6f);
  engine->Update(kDt);  // climbing back
  EXPECT_NEAR(engine->GetCeiling(), 2.09f + 0.5f * kDt, 1e-5f);
  // One gear: no floor, the ceiling falls while the timer runs.
  engine->SetNoOfGears(1);
  engine->SetCeiling(0.2f);
  engine->SetDropTimer(1.0f);
  engine->Update(kDt);
  EXPECT_NEAR(engine->GetCeiling(), 0.2f - 0.5f * kDt, 1e-5f);
  EXPECT_NEAR(engine->GetDropTimer(), 1.0f - kDt, 1e-6f);
  // A target at RandDropAmount × top starts a drop of 0.5 to 1 × MaxRevsDropAmount.
  engine->SetNoOfGears(9);
  engine->SetCeiling(3.0f);
  // A negative timer means that no drop is running, so a new one can start.
  engine->SetDropTimer(-1.0f);
  engine->SetTargetRev(2.8f);
  engine->Update(kDt);
  EXPECT_NEAR(engine->GetCeiling(), 0.9f * 3.0f, 1e-5f);
  EXPECT_GE(engine->GetDropTimer(), 3.0f);
  EXPECT_LT(engine->GetDropTimer(), 6.0f);
  // The target of 2.8 was above the new ceiling of 2.7 and is pulled down to it in the same frame.
  EXPECT_NEAR(engine->GetTargetRev(), 2.7f, 1e-5f);
}

TEST_F(EngineEmitterTest, LayersFollowTheirFadeCurves) {
  float volume = 0.0f, pitch = 0.0f;
  const SoundCue& low = *mpDatabase->GetCue(Index("Low"));
  // The result is true only inside the fade-out band. At 0.3 the cue is halfway through its
  // fade-in, so its pitch is also halfway from five semitones down to 1.
  EXPECT_FALSE(EngineSoundEmitter::FadeCurve(low, 0.3f, &volume, &pitch));
  EXPECT_NEAR(volume, 0.70710677f, 1e-5f);
  EXPECT_NEAR(pitch, SemitonesToPitch(-5.0f) + 0.5f * (1.0f - SemitonesToPitch(-5.0f)), 1e-5f);
  EXPECT_TRUE(EngineSoundEmitter::FadeCurve(low, 0.6f, &volume, &pitch));  // the fade-out band
  EXPECT_NEAR(volume, std::sin(0.5f * kHalfPi), 1e-5f);
  EXPECT_FALSE(EngineSoundEmitter::FadeCurve(low, 0.2f, &volume, &pitch));
  // Outside its bands the layer is silent, and its pitch goes to the neutral 1 instead of staying
  // at the last value.
  EXPECT_EQ(volume, 0.0f);
  EXPECT_EQ(pitch, 1.0f);

  // In the air at p 0.3 with throttle 0.3 the pitch position stays put; each
  // layer steps the attenuation towards 0.7 × 0.8 by 1.0 × dt.
  EngineSoundEmitter* engine = Engine();
  mBike.mDrive.mWheelsInContact = 0;
  Drive(0.3f, 10.0f);
  engine->SetPitchPositionValue(0.3f);
  engine->Update(kDt);
  EXPECT_NEAR(engine->GetPitchPosition(), 0.3f, 1e-6f);
  // Four layers step it four times in one frame, to 0.4. That is still short of the goal of 0.56,
  // so no step is cut short.
  EXPECT_NEAR(engine->GetAttenuation(), 4.0f * kDt, 1e-6f);
  // Layer i sees i + 1 steps of the attenuation, so the order of the layers matters. Low gets
  // 0.7071 - 0.2 - 0.56 = -0.0529. The sums go below zero and are expected on the voice unclamped.
  const float expected[4] = {
      std::sin(0.5f * kHalfPi) * 0.8f - 1.0f * kDt - 0.7f * 0.8f,  // Idle, fading out
      0.70710677f - 2.0f * kDt - 0.7f * 0.8f,                      // Low, fading in
      0.0f - 3.0f * kDt - 0.7f * 0.8f,
      0.0f - 4.0f * kDt - 0.7f * 0.8f,
  };
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(engine->GetVoice(i)->OwnParams().mVolume, expected[i], 1e-5f) << i;
    EXPECT_EQ(engine->GetVoice(i)->OwnParams().mPosition.z, mBike.mPosition.z);
  }
  const float lowPitch = SemitonesToPitch(-5.0f) + 0.5f * (1.0f - SemitonesToPitch(-5.0f));
  // The voice's pitch is the curve's pitch times the sound system's sample pitch factor.
  EXPECT_NEAR(engine->GetVoice(1)->OwnParams().mPitch, mpSound->GetSamplePitchFactor() * lowPitch, 1e-5f);
}

// Not being heard stops the voices but keeps the layers, so the next frame in which the engine is
// heard starts them all again without a new setup.
TEST_F(EngineEmitterTest, AnInaudibleEngineStopsItsLayersAndRestartsThem) {
  EngineSoundEmitter* engine = Engine();
  Drive(0.5f, 10.0f);
  engine->Update(kDt);
  for (int32_t i = 0; i < 4; ++i) ASSERT_TRUE(engine->IsLayerActive(i));
  const float volumeBefore = engine->GetVoice(0)->OwnParams().mVolume;
  mpSet->SetAudibility(VehicleSoundSet::kNotHeard);
  engine->Update(kDt);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_FALSE(engine->IsLayerActive(i)) << i;
    EXPECT_NE(engine->GetVoice(i)->GetState(), uint32_t(kSoundStatePlaying)) << i;
  }
  EXPECT_EQ(engine->GetVoice(0)->OwnParams().mVolume, volumeBefore);  // not set while silent
  mpSet->SetAudibility(VehicleSoundSet::kHeard);
  engine->Update(kDt);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(engine->IsLayerActive(i)) << i;
    EXPECT_EQ(engine->GetVoice(i)->GetBank(), 0) << i;
  }
}

// The pitch position moves by (throttle - position) × 2 × dt. The stored position is not limited,
// while the value used is held between mMinRevs / mMaxRevs, here 0.25, and 1. So 0.1 with the
// throttle shut is stored as 0.08 but used as 0.25, and 1.5 at full throttle is stored as 1.4 but
// used as 1. A top rev of 0 switches the floor off.
TEST_F(EngineEmitterTest, TheAirRules) {
  EngineSoundEmitter* engine = Engine();
  mBike.mDrive.mWheelsInContact = 0;
  mBike.mDrive.mMinRevs = 1000.0f;
  mBike.mDrive.mMaxRevs = 4000.0f;
  struct Case {
    const char* what;
    float throttle, p0, maxRevs;
    float stored, used;
  };
  const Case kCases[] = {
      {"full throttle", 1.0f, 0.5f, 4000.0f, 0.5f + 0.5f * 2.0f * kDt, 0.5f + 0.5f * 2.0f * kDt},
      {"shut, above the floor", 0.0f, 0.5f, 4000.0f, 0.5f - 0.5f * 2.0f * kDt, 0.5f - 0.5f * 2.0f * kDt},
      {"shut, at the floor", 0.0f, 0.1f, 4000.0f, 0.1f - 0.1f * 2.0f * kDt, 0.25f},
      {"no top rev: no floor", 0.0f, 0.1f, 0.0f, 0.1f - 0.1f * 2.0f * kDt, 0.1f - 0.1f * 2.0f * kDt},
      {"above 1", 1.0f, 1.5f, 4000.0f, 1.5f - 0.5f * 2.0f * kDt, 1.0f},
  };
  for (const Case& c : kCases) {
    mBike.mDrive.mMaxRevs = c.maxRevs;
    Drive(c.throttle, 10.0f);
    engine->SetPitchPositionValue(c.p0);
    engine->SetRev(0.7f);
    engine->SetTargetRev(0.7f);
    engine->Update(kDt);
    EXPECT_NEAR(engine->GetPitchPosition(), c.stored, 1e-5f) << c.what;
    EXPECT_NEAR(engine->GetRecordedValue(), c.used, 1e-5f) << c.what;
    EXPECT_EQ(engine->GetRev(), 0.7f) << c.what;
    // In the air an open throttle does not raise the target. A shut one lowers it at 3 per second,
    // half the ground rate: 0.7 - 0.3 × 3 × 0.1 = 0.61.
    const float expectedTarget = c.throttle < 0.3f ? 0.7f + (c.throttle - 0.3f) * 3.0f * kDt : 0.7f;
    EXPECT_NEAR(engine->GetTargetRev(), expectedTarget, 1e-5f) << c.what;
  }
  // A floor material that counts as air takes the air rules with wheels down.
  mpSound->SetupFloorMaterialTreatAsAir(5, true);
  mBike.mDrive.mWheelsInContact = 2;
  mBike.mSurface[0] = 5;
  Drive(1.0f, 10.0f);
  engine->SetPitchPositionValue(0.5f);
  engine->Update(kDt);
  // The rev keeps the value from the last air case, which shows that the ground rules did not run.
  EXPECT_EQ(engine->GetRev(), 0.7f);
  EXPECT_NEAR(engine->GetPitchPosition(), 0.6f, 1e-5f);
}

TEST_F(EngineEmitterTest, ExhaustPops) {
  using G = GameSoundSystem;
  EngineSoundEmitter* engine = Engine();
  // Lift-off only: the ordinary chance 0, the lift-off chance certain.
  engine->SetExhaustPop(-1, 0.0f, 2.0f, 0.0f);
  Drive(0.3f, 10.0f);
  engine->SetRev(0.5f);
  engine->SetTargetRev(0.5f);
  engine->Update(kDt);
  EXPECT_EQ(mpSound->GetOneShotCount(G::kOneShotEngine, 0), 0);
  Drive(0.1f, 10.0f);  // the rev falls off the throttle
  engine->Update(kDt);
  EXPECT_EQ(mpSound->GetOneShotCount(G::kOneShotEngine, 0), 1);
  // While the engine is not heard it still pops.
  mpSet->SetAudibility(VehicleSoundSet::kNotHeard);
  // The throttle is still at 0.1, so the rev goes on falling and this frame pops as well.
  engine->Update(kDt);
  EXPECT_EQ(mpSound->GetOneShotCount(G::kOneShotEngine, 0), 2);
  // The unused pop cue of the setup stays stored.
  mpSound->SetExhaustPopCue("Big", 0, 0.5f, 0.25f, 3.0f);
  VehicleSoundSet set;
  mpSound->ApplyVehicleEngineSetup(&set, 0);
  EXPECT_EQ(set.GetEngine()->GetExhaustPopCue(), Index("Big"));
  EXPECT_FLOAT_EQ(set.GetEngine()->GetPopChance(), 0.5f);
  EXPECT_FLOAT_EQ(set.GetEngine()->GetLiftOffPopChance(), 0.25f);
}

// Both chances are certain here, so only the missing layers can keep the count at 0 over 20
// frames.
TEST_F(EngineEmitterTest, AnEngineWithoutLayersNeverPops) {
  FakeVehicle bare;
  bare.mEngineType = 7;  // no layers set
  bare.mDrive.mWheelsInContact = 2;
  EngineSoundEmitter* engine = AddSet(bare)->GetEngine();
  engine->SetExhaustPop(-1, 2.0f, 2.0f, 0.0f);
  for (int32_t i = 0; i < 20; ++i) engine->Update(kDt);
  EXPECT_EQ(mpSound->GetOneShotCount(GameSoundSystem::kOneShotEngine, 0), 0);
  mpSound->RemoveVehicleSounds(&bare);
}

TEST_F(EngineEmitterTest, DefaultsBeforeTheFirstSetup) {
  VehicleSoundSet set;
  const EngineSoundEmitter* engine = set.GetEngine();
  EXPECT_FLOAT_EQ(engine->GetRandDropRate(), 0.08f);  // the emitter's own, not the record's
  EXPECT_FLOAT_EQ(engine->GetRandDropAmount(), 0.075f);
  EXPECT_FLOAT_EQ(engine->GetCeiling(), 3.0f);
  EXPECT_FLOAT_EQ(engine->GetDropTimer(), -0.2f);
  EXPECT_EQ(engine->GetLayerCount(), 0);
  EXPECT_EQ(engine->GetReplayChannel(), -1);
}

// ---- Replay ----

std::vector<unsigned char> gMemory;
// Bytes handed out so far. The records point into gMemory, so it must not be resized while an
// emitter still holds a chain.
size_t gUsed = 0;
bool gGiveMemory = true;
int32_t gSegment = 0;

// Hands out blocks from the front of gMemory and never takes one back; SetUp starts again at 0.
// Sizes are rounded up to 16, so a request for 20 bytes uses 32 and the next block begins on a
// multiple of 16 from the start. Null stands for a recorder that has run out.
void* TakeMemory(int32_t bytes) {
  if (!gGiveMemory || gUsed + size_t(bytes) > gMemory.size()) return nullptr;
  void* at = gMemory.data() + gUsed;
  gUsed += (size_t(bytes) + 15) & ~size_t(15);
  return at;
}

class EngineReplayTest : public EngineEmitterTest {
 protected:
  void SetUp() override {
    EngineEmitterTest::SetUp();
    gMemory.assign(4096, 0);
    gUsed = 0;
    gGiveMemory = true;
    gSegment = 0;
    SoundReplayHooks hooks;
    hooks.recording = [] { return true; };
    hooks.alloc = &TakeMemory;
    hooks.segment = [] { return gSegment; };
    SetSoundReplayHooks(&hooks);
  }
};

// While recording, the cursor is the newest record; in playback it is the record being read. The
// chain built here has frames 0, 3 and 6 with the values 0.4, 0.6 and 0.8.
TEST_F(EngineReplayTest, RecordsChainAndReadBack) {
  EngineSoundEmitter* engine = Engine();
  Drive(0.4f, 10.0f);  // the air pitch holds at the throttle
  engine->SetPitchPositionValue(0.4f);
  mBike.mDrive.mWheelsInContact = 0;
  engine->Update(kDt);  // recorded value 0.4
  engine->RecordStart(7);
  ASSERT_NE(engine->GetFirstRecord(), nullptr);
  // The first record is at frame 0, not at the 7 passed in.
  EXPECT_EQ(engine->GetFirstRecord()->mFrame, 0);
  EXPECT_FLOAT_EQ(engine->GetFirstRecord()->mValue, 0.4f);
  EXPECT_EQ(engine->GetSegmentFirst(0), engine->GetFirstRecord());
  engine->SetPitchPositionValue(0.8f);
  Drive(0.8f, 10.0f);
  engine->Update(kDt);            // 0.8
  engine->RecordAppend(0.5f, 3);  // halfway from 0.4 to 0.8
  EXPECT_EQ(engine->GetCursor()->mFrame, 3);
  EXPECT_NEAR(engine->GetCursor()->mValue, 0.6f, 1e-6f);
  gSegment = 1;
  engine->RecordTrim();
  // A segment has no first record until something is appended in it, and the append below fills
  // it.
  EXPECT_EQ(engine->GetSegmentFirst(1), nullptr);
  engine->RecordAppend(1.0f, 6);
  EXPECT_EQ(engine->GetSegmentFirst(1), engine->GetCursor());
  // A recorder out of memory: the record is skipped.
  gGiveMemory = false;
  const EngineSoundEmitter::RevRecord* last = engine->GetCursor();
  engine->RecordAppend(1.0f, 9);
  EXPECT_EQ(engine->GetCursor(), last);
  EXPECT_EQ(last->mpNext, nullptr);

  // Playback from segment 0.
  engine->RewindRecord(0);
  EXPECT_EQ(engine->GetCursor(), engine->GetSegmentFirst(0));
  // The cursor moves on only while its frame is before the one asked for. Frame 0 is already
  // reached, so nothing moves. Frame 2 takes it to the record at 3, and the result is true.
  EXPECT_FALSE(engine->ReadAdvance(0));
  EXPECT_TRUE(engine->ReadAdvance(2));
  EXPECT_EQ(engine->GetCursor()->mFrame, 3);
  engine->ReadInterpolated(0.25f);
  // Reading blends from the cursor's record towards the next: a quarter of the way from 0.6 to 0.8
  // is 0.65. The last record has no next one, so its own value is used.
  EXPECT_NEAR(engine->GetRecordedValue(), 0.6f + (0.8f - 0.6f) * 0.25f, 1e-6f);
  EXPECT_FALSE(engine->ReadAdvance(20));  // runs to the end
  EXPECT_EQ(engine->GetCursor()->mFrame, 6);
  engine->ReadInterpolated(0.5f);
  EXPECT_FLOAT_EQ(engine->GetRecordedValue(), engine->GetCursor()->mValue);
  // All segments empty: nothing changes.
  VehicleSoundSet fresh;
  fresh.GetEngine()->RewindRecord(4);
  EXPECT_EQ(fresh.GetEngine()->GetCursor(), nullptr);
}

TEST_F(EngineReplayTest, PlaybackSetsThePitchPosition) {
  // Starting from the hooks already installed keeps recording and the allocator working while
  // playback is added.
  SoundReplayHooks hooks = GetSoundReplayHooks();
  hooks.engineStep = [](EngineSoundEmitter* engine) { engine->ReadInterpolated(0.0f); };
  hooks.playing = [] { return true; };
  SetSoundReplayHooks(&hooks);
  EngineSoundEmitter* engine = Engine();
  mBike.mDrive.mWheelsInContact = 0;
  Drive(0.0f, 0.0f);
  engine->SetPitchPositionValue(0.9f);
  // Playback is already on but there is no record yet, so the step hook must leave the computed
  // value alone for 0.72 to be recorded.
  engine->Update(kDt);  // records 0.9 - 0.9 × 0.2
  engine->RecordStart(0);
  engine->SetPitchPositionValue(0.1f);
  engine->Update(kDt);
  // Without playback the shut throttle would have taken 0.1 down to 0.08.
  EXPECT_NEAR(engine->GetPitchPosition(), 0.72f, 1e-5f);  // the recorded value
}

}  // namespace
