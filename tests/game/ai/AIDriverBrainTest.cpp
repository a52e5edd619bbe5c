// The AI driver brain in a kinematic world: a stand-in vehicle that follows
// the brain's controls round a synthetic closed path (a stadium loop), with
// the race's laps, places and clock kept by the world.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "game/ai/AIDriverBrain.h"
#include "world/Path.h"
#include "world/PathFollower.h"

namespace {

constexpr int32_t kHuman = 1;
constexpr int32_t kAI = 2;

// A stadium: two 60 m straights joined by half circles of 20 m, nodes about
// 10 m apart, half-widths of 5 m, a boost and trick section on the first
// straight and a 60 mph limit.
std::unique_ptr<Path> MakeLoop() {
  std::vector<cVector3> points;
  for (int32_t i = 0; i < 6; ++i) points.emplace_back(0.0f, 0.0f, 10.0f * static_cast<float>(i));
  for (int32_t i = 0; i < 6; ++i) {
    const float a = 3.14159265f * static_cast<float>(i) / 6.0f;
    points.emplace_back(20.0f - 20.0f * std::cos(a), 0.0f, 60.0f + 20.0f * std::sin(a));
  }
  for (int32_t i = 0; i < 6; ++i) points.emplace_back(40.0f, 0.0f, 60.0f - 10.0f * static_cast<float>(i));
  for (int32_t i = 0; i < 6; ++i) {
    const float a = 3.14159265f * static_cast<float>(i) / 6.0f;
    points.emplace_back(20.0f + 20.0f * std::cos(a), 0.0f, -20.0f * std::sin(a));
  }
  const auto count = static_cast<int32_t>(points.size());
  auto path = std::make_unique<Path>(count, 0);
  for (int32_t i = 0; i < count; ++i) {
    path->SetNode(i, points[i], 0.0f, 0.0f, 0.0f, 1.0f);
    path->SetNodeAttribute(i, 0, 5.0f);
    path->SetNodeAttribute(i, 1, 5.0f);
    path->SetNodeAttribute(i, 2, i == 2 ? 1.0f : 0.0f);
    path->SetNodeAttribute(i, 3, i == 2 ? 1.0f : 0.0f);
    path->SetNodeAttribute(i, 4, 60.0f);
  }
  for (int32_t j = 2; j <= 4; ++j) path->SetAttributeMode(j, Path::kModeStep);
  EXPECT_TRUE(path->Build());
  return path;
}

// Metres from the path's start (its node 1, at z = 10).
cVector3 PointAtTravel(const Path& path, float metres) {
  PathFollower follower(1.0f);
  follower.SetPath(&path);
  follower.JumpTo(0);
  follower.Step(metres);
  cVector3 at;
  follower.GetPosition(&at);
  return at;
}

struct Racer {
  int32_t mController = 0;
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  float mHeading = 0.0f;  // 0 along +z
  float mSpeed = 0.0f;
  float mVertical = 0.0f;
  int32_t mWheels = 2;
  bool mbCrashed = false;
  bool mbBlocked = false;  // ignores its controls
  int32_t mTrackerState = 2;
  int32_t mLap = 0;
  int32_t mPlace = 1;
  int32_t mRiderIndex = -1;
  float mLastDistance = 0.0f;
  std::vector<float> mLapTimes;
  float mLapStart = 0.0f;
  int32_t mRespots = 0;
  int32_t mCountedRespots = 0;
  int32_t mBoosts = 0;
  std::unique_ptr<AIDriverBrain> mBrain;
  float mControls[33] = {};
  int32_t mStunt = -1;

  cMatrix33 Orientation() const {
    cMatrix33 m = kMatrix33Identity;
    m[0] = cVector3(std::cos(mHeading), 0.0f, -std::sin(mHeading));
    m[1] = cVector3(0.0f, 1.0f, 0.0f);
    m[2] = cVector3(std::sin(mHeading), 0.0f, std::cos(mHeading));
    return m;
  }
};

class KinematicWorld : public AIRaceServices {
 public:
  int32_t GetHumanCount() override { return Count(kHuman); }
  int32_t GetOtherCount() override { return Count(kAI); }
  bool GetRacer(int32_t slot, AIRacerState* out) override {
    if (slot < 0 || slot >= kMaxRacers || mRacers[slot].mController == 0) return false;
    const Racer& racer = mRacers[slot];
    *out = AIRacerState();
    out->mControllerType = racer.mController;
    out->mPosition = racer.mPosition;
    out->mOrientation = racer.Orientation();
    out->mVelocity = racer.Orientation()[2] * racer.mSpeed + cVector3(0.0f, racer.mVertical, 0.0f);
    out->mWheelsOnGround = racer.mWheels;
    out->mbCrashed = racer.mbCrashed;
    out->mTrackerState = racer.mTrackerState;
    out->mLap = racer.mLap;
    out->mPlace = racer.mPlace;
    out->mVehicleClass = 2;
    out->mRiderIndex = racer.mRiderIndex;
    out->mpBrain = racer.mBrain.get();
    return true;
  }
  float GetRaceClock() override { return mClock; }
  int32_t GetLapCount() override { return mLaps; }
  void CountRespot(int32_t slot) override { ++mRacers[slot].mCountedRespots; }
  void RequestRespot(int32_t slot) override {
    Racer& racer = mRacers[slot];
    ++racer.mRespots;
    racer.mPosition = mRespotPoint;
    racer.mHeading = 0.0f;
    racer.mSpeed = 0.0f;
  }
  // The session's respot with the pose held for it: the racer is put there.
  void RespotAt(int32_t slot, const cVector3& position, const cMatrix33& orientation) override {
    RequestRespot(slot);
    Racer& racer = mRacers[slot];
    racer.mPosition = position;
    racer.mHeading = std::atan2(orientation[2].x, orientation[2].z);
  }
  void ApplyBoostImpulse(int32_t slot, float) override { ++mRacers[slot].mBoosts; }
  float GetSetting(int32_t setting) override { return mSettings[setting]; }

  int32_t Count(int32_t controller) const {
    int32_t n = 0;
    for (const Racer& racer : mRacers) n += racer.mController == controller ? 1 : 0;
    return n;
  }

  Racer& AddAI(int32_t slot, const Path& path, float grid, const cVector3& at) {
    Racer& racer = mRacers[slot];
    racer.mController = kAI;
    racer.mPosition = at;
    racer.mBrain = std::make_unique<AIDriverBrain>(nullptr, slot);
    EXPECT_TRUE(racer.mBrain->SetPathDirect(&path));
    racer.mBrain->SetGridPosition(grid);
    return racer;
  }

  // One frame: every brain thinks and drives, every unblocked AI vehicle
  // follows its controls, laps are counted where the path distance wraps.
  void Step(float dt) {
    mClock += dt;
    for (Racer& racer : mRacers) {
      if (racer.mController != kAI || racer.mTrackerState == 0) continue;
      for (float& control : racer.mControls) control = 0.0f;
      racer.mStunt = -1;
      racer.mBrain->Think(dt);
      racer.mBrain->Drive(dt, racer.mControls, &racer.mStunt);
      if (racer.mbBlocked) continue;
      // Rolling resistance of 1 m/s2 besides throttle and brake.
      const float accel = racer.mControls[0] * 8.0f - racer.mControls[1] * 12.0f - 1.0f;
      racer.mSpeed = std::max(0.0f, racer.mSpeed + accel * dt);
      const float steer = racer.mControls[2] - racer.mControls[3];
      racer.mHeading -= steer * std::min(racer.mSpeed, 12.0f) / 5.0f * dt;
      racer.mPosition += racer.Orientation()[2] * (racer.mSpeed * dt);
      const float length = racer.mBrain->mSampleSpacing * 500.0f;
      const float distance = racer.mBrain->mPathDistance;
      if (racer.mLastDistance > 0.75f * length && distance < 0.25f * length && racer.mTrackerState == 2) {
        racer.mLapTimes.push_back(mClock - racer.mLapStart);
        racer.mLapStart = mClock;
        if (++racer.mLap >= mLaps) racer.mTrackerState = 3;
      }
      racer.mLastDistance = distance;
    }
    // Places by laps, then the distance along the path.
    for (Racer& racer : mRacers) {
      if (racer.mController != kAI) continue;
      racer.mPlace = 1;
      for (const Racer& other : mRacers) {
        if (&other == &racer || other.mController != kAI) continue;
        const float mine = static_cast<float>(racer.mLap) * 1000.0f + racer.mLastDistance;
        const float theirs = static_cast<float>(other.mLap) * 1000.0f + other.mLastDistance;
        if (theirs > mine) ++racer.mPlace;
      }
    }
  }

  Racer mRacers[kMaxRacers];
  float mClock = 0.0f;
  int32_t mLaps = 2;
  float mSettings[kSettingCount] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
  cVector3 mRespotPoint{0.0f, 0.0f, 0.0f};
};

class AIDriverBrainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mPath = MakeLoop();
    SetAIRaceServices(&mWorld);
  }
  void TearDown() override { SetAIRaceServices(nullptr); }
  void Run(float seconds) {
    for (int32_t frame = 0; frame < static_cast<int32_t>(seconds * 60.0f); ++frame) mWorld.Step(1.0f / 60.0f);
  }
  std::unique_ptr<Path> mPath;
  KinematicWorld mWorld;
};

TEST_F(AIDriverBrainTest, ThreeRacersLapTheLoopWithPlacesAndLapTimes) {
  // On the grid past the path's start, so the first lap is a whole one.
  mWorld.AddAI(0, *mPath, 1.0f, cVector3(-2.0f, 0.0f, 22.0f));
  mWorld.AddAI(1, *mPath, 2.0f, cVector3(2.0f, 0.0f, 18.0f));
  mWorld.AddAI(2, *mPath, 3.0f, cVector3(-2.0f, 0.0f, 14.0f));
  Run(90.0f);
  std::vector<int32_t> places;
  for (int32_t slot = 0; slot < 3; ++slot) {
    const Racer& racer = mWorld.mRacers[slot];
    EXPECT_EQ(racer.mTrackerState, 3) << "racer " << slot;
    ASSERT_EQ(racer.mLapTimes.size(), 2u) << "racer " << slot;
    // About 246 m a lap on the centre line, less on the inside of the
    // bends, at most 60 mph; the first lap starts a little way round.
    for (float lap : racer.mLapTimes) {
      EXPECT_GT(lap, 180.0f / 26.9f) << "racer " << slot;
      EXPECT_LT(lap, 30.0f) << "racer " << slot;
    }
    EXPECT_EQ(racer.mRespots, 0) << "racer " << slot;
    places.push_back(racer.mPlace);
  }
  std::sort(places.begin(), places.end());
  EXPECT_EQ(places, (std::vector<int32_t>{1, 2, 3}));
  // After the finish each slows to a stop and stays there.
  Run(20.0f);
  for (int32_t slot = 0; slot < 3; ++slot) {
    EXPECT_EQ(mWorld.mRacers[slot].mBrain->mbStopped, 1u) << slot;
    EXPECT_EQ(mWorld.mRacers[slot].mBrain->mTargetSpeed, 0.0f) << slot;
  }
}

TEST_F(AIDriverBrainTest, AStuckRacerRespotsOnItsPathAndItsLapCountsIt) {
  // Stuck 3 m beside the far straight (x = 40, driven towards -z), facing
  // across it; the level's respot point lies far behind at the start.
  mWorld.mRespotPoint = cVector3(0.0f, 0.0f, 0.0f);
  Racer& racer = mWorld.AddAI(0, *mPath, 1.0f, cVector3(43.0f, 0.0f, 30.0f));
  racer.mHeading = 1.5707964f;
  racer.mbBlocked = true;
  Run(racer.mBrain->mStartDelay + 1.9f);
  EXPECT_EQ(racer.mRespots, 0);
  Run(0.3f);
  EXPECT_EQ(racer.mRespots, 1);
  EXPECT_EQ(racer.mCountedRespots, 1);
  // Back on the path where it stood, lifted clear of the ground, facing
  // along the path; the brain follows on from there.
  EXPECT_NEAR(racer.mPosition.x, 40.0f, 0.5f);
  EXPECT_NEAR(racer.mPosition.z, 30.0f, 2.0f);
  EXPECT_NEAR(racer.mPosition.y, 1.0f, 1e-4f);
  EXPECT_LT(racer.Orientation()[2].z, -0.99f);
  // Still held where it landed: it gets the time to settle first (4 s,
  // not 2) before the next respot.
  Run(3.8f);
  EXPECT_EQ(racer.mRespots, 1);
  Run(0.4f);
  EXPECT_EQ(racer.mRespots, 2);
  const float distance = racer.mBrain->mPathDistance;
  racer.mbBlocked = false;
  Run(3.0f);
  EXPECT_EQ(racer.mRespots, 2);
  EXPECT_GT(racer.mBrain->mPathDistance, distance);
}

TEST_F(AIDriverBrainTest, CatchUpEasesOffWhileAheadOfTheLeadingHuman) {
  mWorld.mLaps = 1;
  Racer& racer = mWorld.AddAI(0, *mPath, 1.0f, PointAtTravel(*mPath, 200.0f));
  racer.mbBlocked = true;
  Racer& human = mWorld.mRacers[1];
  human.mController = kHuman;
  human.mPlace = 2;
  // The human is 150 m plus the 20 m allowance behind: the goal is 0.5.
  human.mPosition = PointAtTravel(*mPath, 200.0f - 170.0f);
  mWorld.mClock = 10.0f;
  AIDriverBrain& brain = *racer.mBrain;
  brain.Think(0.0f);
  EXPECT_FLOAT_EQ(brain.mCatchUpFactor, 1.0f);
  brain.Think(0.11f);
  EXPECT_NEAR(brain.mCatchUpFactor, 0.9f, 0.01f);
  for (int32_t i = 0; i < 60; ++i) brain.Think(0.11f);
  EXPECT_NEAR(brain.mCatchUpFactor, 0.5f, 0.02f);
  // A lap ahead: the lead is capped, the factor stops at the minimum.
  mWorld.mLaps = 3;
  racer.mLap = 1;
  for (int32_t i = 0; i < 60; ++i) brain.Think(0.11f);
  EXPECT_FLOAT_EQ(brain.mCatchUpFactor, 0.33f);
  // Behind the human, or without one, the maximum at once.
  human.mPlace = 1;
  racer.mPlace = 2;
  brain.Think(0.01f);
  EXPECT_FLOAT_EQ(brain.mCatchUpFactor, 1.0f);
  human.mController = 0;
  racer.mPlace = 1;
  brain.mCatchUpFactor = 0.5f;
  brain.Think(0.2f);
  EXPECT_FLOAT_EQ(brain.mCatchUpFactor, 1.0f);
}

TEST_F(AIDriverBrainTest, SixRacersStartFromTheGridWithTheEndsAtFullThrottle) {
  Racer& human = mWorld.mRacers[0];
  human.mController = kHuman;
  human.mPosition = cVector3(30.0f, 0.0f, 30.0f);
  for (int32_t slot = 1; slot < 6; ++slot) {
    mWorld.AddAI(slot, *mPath, static_cast<float>(slot), cVector3(0.0f, 0.0f, -3.0f * static_cast<float>(slot)));
  }
  mWorld.Step(1.0f / 60.0f);
  for (int32_t grid = 1; grid <= 5; ++grid) {
    const AIDriverBrain& brain = *mWorld.mRacers[grid].mBrain;
    if (grid == 1 || grid == 5) {
      EXPECT_EQ(brain.mStartDelay, 0.0f) << grid;
      EXPECT_EQ(brain.mStartThrottleCap, 1.0f) << grid;
    } else {
      EXPECT_GT(brain.mStartDelay, 0.0f) << grid;
    }
    // Spread across the track by grid position in the first seconds.
    EXPECT_NEAR(brain.mLateralOffset, 1.0f - (2.0f / 6.0f) * static_cast<float>(grid), 1e-5f) << grid;
  }
  EXPECT_FLOAT_EQ(mWorld.mRacers[2].mBrain->mLateralOffsetTarget, 0.5f);
  EXPECT_FLOAT_EQ(mWorld.mRacers[3].mBrain->mLateralOffsetTarget, 0.3f);
  EXPECT_FLOAT_EQ(mWorld.mRacers[4].mBrain->mLateralOffsetTarget, -0.3f);
  // Before its start delay a racer writes no controls; under 7 s its
  // throttle stays under its cap.
  const Racer& slow = mWorld.mRacers[2];
  EXPECT_EQ(slow.mControls[0], 0.0f);
  Run(3.0f);
  EXPECT_GT(slow.mControls[0], 0.0f);
  EXPECT_LE(slow.mControls[0], slow.mBrain->mStartThrottleCap);
}

TEST_F(AIDriverBrainTest, BrainsDrawTheirPersonalitiesFromOneSequence) {
  cRandom replay = BrainRandom();
  const AIDriverBrain first(nullptr, 0);
  const AIDriverBrain second(nullptr, 1);
  for (const AIDriverBrain* brain : {&first, &second}) {
    const float slowDown = replay.GetFloat(1.0f) * 0.5f + 0.4f;
    const float delay = replay.GetFloat(1.0f) * 0.4f + 0.1f;
    EXPECT_FLOAT_EQ(brain->mFinishSlowDown, slowDown);
    EXPECT_FLOAT_EQ(brain->mStartDelay, delay);
    EXPECT_FLOAT_EQ(brain->mStartThrottleCap, (0.5f - delay) * 0.5f + 0.75f);
    EXPECT_GE(brain->mFinishSlowDown, 0.4f);
    EXPECT_LT(brain->mFinishSlowDown, 0.9f);
  }
  EXPECT_NE(first.mStartDelay, second.mStartDelay);
}

// A script that changes the catch-up factors mid-race is felt at the next
// update: the leader eased off to 0.5 is held under a new maximum of 0.4,
// then lifted by a new minimum of 0.7, and a sentinel gives the default back.
TEST_F(AIDriverBrainTest, CatchUpFactorsChangedMidRaceTakeHoldAtTheNextUpdate) {
  mWorld.mLaps = 1;
  Racer& racer = mWorld.AddAI(0, *mPath, 1.0f, PointAtTravel(*mPath, 200.0f));
  racer.mbBlocked = true;
  Racer& human = mWorld.mRacers[1];
  human.mController = kHuman;
  human.mPlace = 2;
  human.mPosition = PointAtTravel(*mPath, 200.0f - 170.0f);
  mWorld.mClock = 10.0f;
  AIDriverBrain& brain = *racer.mBrain;
  for (int32_t i = 0; i < 60; ++i) brain.Think(0.11f);
  ASSERT_NEAR(brain.mCatchUpFactor, 0.5f, 0.02f);
  struct Step {
    float mMin, mMax;
    float mExpected;
  };
  const Step steps[] = {{-1.0f, 0.4f, 0.4f}, {0.7f, -1.0f, 0.7f}, {-1.0f, -1.0f, 0.5f}};
  for (const Step& step : steps) {
    mWorld.mSettings[AIRaceServices::kMinCatchup] = step.mMin;
    mWorld.mSettings[AIRaceServices::kMaxCatchup] = step.mMax;
    brain.Think(0.11f);
    EXPECT_LE(brain.mCatchUpFactor, brain.mMaxCatchUp);
    EXPECT_GE(brain.mCatchUpFactor, brain.mMinCatchUp);
    for (int32_t i = 0; i < 60; ++i) brain.Think(0.11f);
    EXPECT_NEAR(brain.mCatchUpFactor, step.mExpected, 0.02f) << "min " << step.mMin << " max " << step.mMax;
  }
}

TEST_F(AIDriverBrainTest, ScriptSettingsGiveTheBounds) {
  struct Case {
    float mSettings[6];
    float mBounds[6];  // min, max, devil min, devil max, lead, allowance
  };
  const Case cases[] = {
      {{-1, -1, -1, -1, -1, -1}, {0.33f, 1.0f, 0.4f, 1.0f, 300.0f, 20.0f}},
      {{0.8f, 0.5f, -1, -1, 0.0f, -1}, {0.5f, 0.8f, 0.5f, 1.0f, 0.0f, 20.0f}},
      {{0.6f, -1, 0.2f, 0.1f, -1, 5.0f}, {0.6f, 1.0f, 0.6f, 1.0f, 300.0f, 5.0f}},
  };
  for (const Case& c : cases) {
    for (int32_t i = 0; i < 6; ++i) mWorld.mSettings[i] = c.mSettings[i];
    Racer& racer = mWorld.AddAI(0, *mPath, 1.0f, cVector3(0.0f, 0.0f, 0.0f));
    racer.mBrain->Think(1.0f / 60.0f);
    const AIDriverBrain& b = *racer.mBrain;
    const float got[6] = {b.mMinCatchUp,      b.mMaxCatchUp, b.mDevilMinCatchUp,
                          b.mDevilMaxCatchUp, b.mMaxLead,    b.mLeadAllowance};
    for (int32_t i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(got[i], c.mBounds[i]) << "bound " << i;
  }
}

TEST_F(AIDriverBrainTest, TurnSharpnessIsHalfTheSineAndNeverANumberOfNothing) {
  struct Case {
    cVector3 a, b, c;
    float mSharpness;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, 0.0f},         // straight
      {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, 0.5f},         // a right angle
      {{0, 0, 0}, {0, 0, 0}, {1, 0, 1}, 0.0f},         // a repeated point
      {{0, 0, 0}, {0, 5, 0}, {1, 5, 0}, 0.0f},         // a vertical step
      {{0, 0, 0}, {0, 0, 1}, {0, 0, 0}, 0.0f},         // straight back
      {{0, 0, 0}, {0, 0, 1}, {-1, 0, 2}, 0.3535534f},  // 45 degrees
  };
  for (const Case& c : cases) {
    const float s = AIDriverBrain::TurnSharpness(c.a, c.b, c.c);
    EXPECT_FALSE(std::isnan(s));
    EXPECT_NEAR(s, c.mSharpness, 1e-5f) << c.c.x << "," << c.c.z;
  }
}

TEST_F(AIDriverBrainTest, PathsOfNoLengthAreRefusedAndAPathWithoutTurnsTakesTheFirstSample) {
  AIDriverBrain brain(nullptr, 0);
  EXPECT_FALSE(brain.SetPathDirect(nullptr));
  EXPECT_FALSE(brain.SetPath(nullptr));
  Path point(1, -1);
  point.SetNode(0, cVector3(0, 0, 0), 0, 0, 0, 1.0f);
  point.Build();
  EXPECT_FALSE(brain.SetPathDirect(&point));
  float controls[33] = {};
  int32_t stunt = -1;
  brain.Think(0.1f);
  brain.Drive(0.1f, controls, &stunt);
  for (float control : controls) EXPECT_EQ(control, 0.0f);

  // A straight line has no turn: the curve answers its straight sample.
  Path line(6, -1);
  for (int32_t i = 0; i < 6; ++i) {
    line.SetNode(i, cVector3(0, 0, 10.0f * static_cast<float>(i)), 0, 0, 0, 1.0f);
    line.SetNodeAttribute(i, 4, 999.0f);
  }
  ASSERT_TRUE(line.Build());
  mWorld.mRacers[0].mController = kAI;
  ASSERT_TRUE(brain.SetPathDirect(&line));
  EXPECT_EQ(brain.mpSpeedCurve->GetRange(), 0.0f);
  brain.UpdateTargetSpeed();
  EXPECT_FALSE(std::isnan(brain.mTargetSpeed));
  EXPECT_GT(brain.mTargetSpeed, 200.0f * AIDriverBrain::kMetresPerMph * 0.99f);
}

TEST_F(AIDriverBrainTest, ThePathDistanceWrapsBothWays) {
  Racer& racer = mWorld.AddAI(0, *mPath, 1.0f, cVector3(0, 0, 0));
  AIDriverBrain& brain = *racer.mBrain;
  const float length = mPath->GetTotalParamLength();
  brain.AdvanceAlongPath(length - 0.5f);
  brain.AdvanceAlongPath(1.0f);
  EXPECT_NEAR(brain.mPathDistance, 0.5f, 1e-4f);
  brain.AdvanceAlongPath(-1.0f);
  EXPECT_NEAR(brain.mPathDistance, length - 0.5f, 1e-4f);
  // A follower lost by more than 25 finds its place on the whole path.
  brain.Think(1.0f / 60.0f);
  racer.mPosition = PointAtTravel(*mPath, 120.0f);
  brain.Think(1.0f / 60.0f);
  cVector3 at;
  brain.mpFollower->GetPosition(&at);
  EXPECT_LT((at - racer.mPosition).Length(), 3.0f);
}

// Drive on a brain set up by hand: the race clock past the start.
class DriveTest : public AIDriverBrainTest {
 protected:
  void SetUp() override {
    AIDriverBrainTest::SetUp();
    mpRacer = &mWorld.AddAI(0, *mPath, 1.0f, cVector3(0, 0, 0));
    mpRacer->mBrain->Think(1.0f / 60.0f);
    mWorld.mClock = 10.0f;
  }
  AIDriverBrain& Brain() { return *mpRacer->mBrain; }
  void Drive() {
    for (float& control : mpRacer->mControls) control = 0.0f;
    Brain().Drive(1.0f / 60.0f, mpRacer->mControls, &mpRacer->mStunt);
  }
  Racer* mpRacer = nullptr;
};

TEST_F(DriveTest, SmallSteeringFlipsAreDroppedForAFrame) {
  struct Case {
    float mPrevious, mDemand, mSteerLeft, mSteerRight;
  };
  const Case cases[] = {
      {0.0f, 0.04f, 0.0f, 0.0f},    {0.0f, 0.06f, 0.06f, 0.0f}, {-0.3f, 0.04f, 0.0f, 0.0f},
      {-0.3f, -0.02f, 0.0f, 0.02f}, {0.3f, -0.04f, 0.0f, 0.0f}, {0.3f, 0.02f, 0.02f, 0.0f},
  };
  for (const Case& c : cases) {
    Brain().mPreviousSteering = c.mPrevious;
    Brain().mSteeringDemand = c.mDemand;
    Brain().mTargetSpeed = 10.0f;
    Brain().mSpeed = 10.0f;
    Drive();
    EXPECT_FLOAT_EQ(mpRacer->mControls[AIDriverBrain::kSteerLeft], c.mSteerLeft) << c.mPrevious << " " << c.mDemand;
    EXPECT_FLOAT_EQ(mpRacer->mControls[AIDriverBrain::kSteerRight], c.mSteerRight) << c.mPrevious << " " << c.mDemand;
    EXPECT_FLOAT_EQ(Brain().mPreviousSteering, c.mDemand);
  }
}

TEST_F(DriveTest, ATargetOfNothingUsesTheStopControls) {
  struct Case {
    float mForwardSpeed, mThrottle, mBrake, mSteering;
  };
  const Case cases[] = {
      {3.0f, 0.0f, 1.0f, 0.5f}, {0.7f, 0.0f, 0.7f, 0.5f}, {-2.0f, 1.0f, 0.0f, 0.5f}, {0.2f, 0.0f, 0.0f, 0.0f}};
  for (const Case& c : cases) {
    Brain().mTargetSpeed = 0.0f;
    Brain().mVelocity = cVector3(0.0f, 0.0f, c.mForwardSpeed);
    Brain().mSpeed = std::fabs(c.mForwardSpeed);
    Brain().mSteeringDemand = 0.5f;
    Brain().mPreviousSteering = 0.5f;
    Drive();
    EXPECT_FLOAT_EQ(Brain().mOutThrottle, c.mThrottle) << c.mForwardSpeed;
    EXPECT_FLOAT_EQ(Brain().mOutBrake, c.mBrake) << c.mForwardSpeed;
    EXPECT_FLOAT_EQ(Brain().mOutSteering, c.mSteering) << c.mForwardSpeed;
  }
}

TEST_F(DriveTest, LanesPickTheFreeOneNearestTheCentreAndEveryLaneBlockedHalvesTheTarget) {
  AIDriverBrain& brain = Brain();
  auto ahead = [&brain](int32_t i, float lateral, float distance) {
    AIDriverBrain::OpponentRecord& record = brain.mRecords[i];
    record = AIDriverBrain::OpponentRecord();
    record.mPosition = brain.mPosition + brain.mOrientation[2] * distance;
    record.mLateral = lateral;
  };
  // Lanes 9 to 11 blocked: 8 and 12 are as near the centre; 8 (the positive
  // side) wins.
  ahead(0, 0.0f, 50.0f);
  ahead(1, -0.1f, 50.0f);
  brain.mRecordCount = 2;
  brain.mbScanned = 1;
  brain.mLateralOffset = 0.0f;
  brain.UpdateLateralOffset();
  EXPECT_EQ(brain.mLanes[8], 1u);
  EXPECT_EQ(brain.mLanes[12], 1u);
  EXPECT_EQ(brain.mLanes[9] + brain.mLanes[10] + brain.mLanes[11], 0u);
  EXPECT_FLOAT_EQ(brain.mLateralOffset, 0.02f);

  // Close on all sides: no lane is free.
  ahead(0, 1.0f, 4.0f);
  ahead(1, 0.4f, 4.0f);
  ahead(2, -0.4f, 4.0f);
  brain.mRecordCount = 3;
  brain.mbCloseAhead = 0;
  brain.mLateralOffset = 0.4f;
  brain.mLateralOffsetTarget = 0.0f;
  brain.UpdateLateralOffset();
  for (uint32_t lane : brain.mLanes) EXPECT_EQ(lane, 0u);
  EXPECT_FLOAT_EQ(brain.mLateralOffset, 0.38f);
  EXPECT_EQ(brain.mbCloseAhead, 1u);
  brain.mTargetSpeed = 20.0f;
  brain.mSpeed = 20.0f;
  brain.mSteeringDemand = 0.0f;
  brain.mWheelsOnGround = 0;  // no avoidance in the air
  Drive();
  EXPECT_FLOAT_EQ(brain.mTargetSpeed, 10.0f);
}

TEST_F(DriveTest, AFastHumanNearAheadOrJustBehindIsAvoided) {
  AIDriverBrain& brain = Brain();
  struct Case {
    float mDistance;
    bool mbBehind;
    bool mbAvoid;
  };
  const Case cases[] = {{5.0f, false, true}, {8.0f, false, false}, {1.5f, true, true}, {3.0f, true, false}};
  for (const Case& c : cases) {
    AIDriverBrain::OpponentRecord& record = brain.mRecords[0];
    record = AIDriverBrain::OpponentRecord();
    record.mbHuman = 1;
    record.mbBehind = c.mbBehind ? 1u : 0u;
    record.mPosition = brain.mPosition + brain.mOrientation[2] * (c.mbBehind ? -c.mDistance : c.mDistance);
    record.mVelocity = cVector3(0.0f, 0.0f, 15.0f);
    brain.mRecordCount = 1;
    brain.mWheelsOnGround = 2;
    brain.mSpeed = 20.0f;
    EXPECT_EQ(brain.CheckAvoidance(), c.mbAvoid) << c.mDistance << (c.mbBehind ? " behind" : " ahead");
  }
}

TEST_F(AIDriverBrainTest, AMarkedJumpBoostsOnceAndPicksOneTrickWhileRising) {
  // Inside the marked stretch, z 20 to 30.
  Racer& racer = mWorld.AddAI(0, *mPath, 1.0f, PointAtTravel(*mPath, 15.0f));
  racer.mbBlocked = true;
  racer.mSpeed = 15.0f;
  mWorld.mClock = 10.0f;
  AIDriverBrain& brain = *racer.mBrain;
  brain.Think(1.0f / 60.0f);
  racer.mWheels = 0;
  racer.mVertical = 2.0f;
  std::vector<int32_t> stunts;
  for (int32_t frame = 0; frame < 12; ++frame) {
    mWorld.Step(1.0f / 60.0f);
    stunts.push_back(racer.mStunt);
  }
  EXPECT_EQ(racer.mBoosts, 1);
  // From 0.05 s in the air one trick number, the same each frame.
  EXPECT_EQ(stunts[0], -1);
  EXPECT_GE(stunts.back(), 1);
  EXPECT_LE(stunts.back(), 8);
  for (size_t i = 4; i < stunts.size(); ++i) EXPECT_EQ(stunts[i], stunts.back()) << i;
  racer.mVertical = -1.0f;
  mWorld.Step(1.0f / 60.0f);
  EXPECT_EQ(racer.mStunt, -1) << "descending";
  // Too slow for a boost on the next jump.
  racer.mWheels = 2;
  mWorld.Step(1.0f / 60.0f);
  racer.mWheels = 0;
  racer.mSpeed = 5.0f;
  for (int32_t frame = 0; frame < 6; ++frame) mWorld.Step(1.0f / 60.0f);
  EXPECT_EQ(racer.mBoosts, 1);
}

}  // namespace
