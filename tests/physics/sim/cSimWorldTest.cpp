// The world clock: substep arithmetic, time-scale blend, the order of the
// passes, and the script globals' setters.
#include <gtest/gtest.h>

#include <cmath>

#include "physics/sim/cSimWorld.h"
#include "tests/physics/SimWorldScene.h"
#include "tests/support/DebugCapture.h"

namespace {

using sim_scene::TestClient;

// Puts both clock globals back on every way out of a test, an early ASSERT return included, so one
// test's frequency or scale cannot leak into the next.
struct GlobalsGuard {
  ~GlobalsGuard() {
    PhysicsFrequency = kDefaultPhysicsFrequency;
    PhysicsScale = 1.0f;
  }
};

// One frame and the count it must give. A frame counts for at most 0.1 s and runs at least one
// substep: 1 s at 144 Hz is cut to 14.4 steps, so 14 run and 0.4 / 144 = 0.00278 s remains, while
// 0.001 s at 60 Hz still runs one and leaves nothing.
struct SubstepCase {
  int32_t frequency;
  float carried;
  float frameTime;
  uint32_t substeps;
  float remainder;
};

class SubstepArithmetic : public ::testing::TestWithParam<SubstepCase> {};

TEST_P(SubstepArithmetic, CountAndRemainderInFloats) {
  const SubstepCase& c = GetParam();
  GlobalsGuard guard;
  PhysicsFrequency = c.frequency;
  TestClient client;
  cSimWorld world;
  world.mCarriedTime = c.carried;
  float step = 0.0f;
  EXPECT_EQ(world.GetSubstepCount(&step, c.frameTime, 1), c.substeps);
  EXPECT_FLOAT_EQ(step, 1.0f / static_cast<float>(c.frequency));
  EXPECT_NEAR(world.mRemainder, c.remainder, 1e-7f);

  // Step runs exactly that many substeps (one light-physics step each).
  client.mRecord = true;
  // Must reach the same count after the query above, so the query may not move mCarriedTime. In
  // the 0.03333 s case a carry of 0.01666 s would make two substeps out of one.
  const float h = world.Step(c.frameTime, 0);
  EXPECT_FLOAT_EQ(h, step);
  int32_t substeps = 0;
  // The recorded call also holds the step and index, so only its start is compared; the bool adds
  // 0 or 1.
  for (const std::string& call : client.mCalls) substeps += call.rfind("LightPhysics", 0) == 0;
  EXPECT_EQ(static_cast<uint32_t>(substeps), c.substeps);
  // A frame shorter than one substep must not leave a negative remainder.
  EXPECT_GE(world.mRemainder, 0.0f);
  EXPECT_LE(world.mRemainder, step);
}

// 50 Hz and 25 Hz frames of 0.08 s give 4 and 2 substeps in 32-bit floats;
// the same sums in doubles give 3 and 1.
INSTANTIATE_TEST_SUITE_P(
    Frames, SubstepArithmetic,
    ::testing::Values(SubstepCase{60, 0.0f, 0.0f, 1, 0.0f}, SubstepCase{60, 0.0f, 0.5f, 6, 0.0f},
                      SubstepCase{60, 1.0f / 120.0f, 1.0f / 60.0f, 1, 0.0083333347f},
                      SubstepCase{60, 0.0f, 0.1f, 6, 0.0f}, SubstepCase{60, 0.0f, 0.03333f, 1, 0.0166633334f},
                      SubstepCase{60, 0.0f, 0.0334f, 2, 0.0000666640699f}, SubstepCase{50, 0.0f, 0.08f, 4, 0.0f},
                      SubstepCase{25, 0.0f, 0.08f, 2, 0.0f}, SubstepCase{144, 0.0f, 1.0f, 14, 0.00277777761f},
                      SubstepCase{75, 0.0f, 0.1f, 7, 0.00666666776f}, SubstepCase{60, 0.0f, 0.001f, 1, 0.0f}));

TEST(SimWorld, PassesRunInTheFixedOrder) {
  GlobalsGuard guard;
  sim_scene::World scene;
  scene.mClient.mRecord = true;
  // The extra millisecond keeps the count at two whatever the rounding.
  const float h = scene.mSim.Step(2.0f / 60.0f + 0.001f, 0);
  const std::string dt = std::to_string(h);
  // The first input pass runs once per frame with the time of both substeps; PostProcessInput runs
  // inside each substep.
  std::vector<std::string> expected = {"SlowMo 1.000000", "ProcessInputs " + std::to_string(2.0f * h)};
  for (int i = 0; i < 2; ++i) {
    const std::string index = " #" + std::to_string(i);
    for (const std::string& call : {"PrePhysics " + dt, std::string("ClearContacts"), std::string("Broadphase"),
                                    "Forces " + dt, "Traffic " + dt, "PostPhysics " + dt + index, "LatePhysics " + dt,
                                    "MapEntities " + dt, "LightPhysics " + dt + index, "PostProcessInput " + dt})
      expected.push_back(call);
  }
  EXPECT_EQ(scene.mClient.mCalls, expected);
  EXPECT_FLOAT_EQ(scene.mSim.mLastSubstep, h);

  // Without input processing both input passes stay out.
  scene.mClient.mCalls.clear();
  scene.mSim.mbInputEnabled = 0;
  scene.mSim.Step(1.0f / 60.0f, 0);
  // "Input" occurs in the names of both passes, so one search covers them.
  for (const std::string& call : scene.mClient.mCalls) EXPECT_EQ(call.find("Input"), std::string::npos) << call;
}

TEST(SimWorld, PausedRunsOnlyTheMapEntities) {
  GlobalsGuard guard;
  TestClient client;
  cSimWorld world;
  client.mRecord = true;
  world.Step(0.05f, 1);
  // 0.05 s at 60 Hz makes three substeps; pausing keeps the count and drops the other passes.
  const std::vector<std::string> expected = {"SlowMo 1.000000", "MapEntities 0.016667", "MapEntities 0.016667",
                                             "MapEntities 0.016667"};
  EXPECT_EQ(client.mCalls, expected);
}

TEST(SimWorld, StandingTimeRunsOnlyTheFirstInputPass) {
  GlobalsGuard guard;
  TestClient client;
  // Time stands still through the world's own scale first, then through the global one. The global
  // case comes last because PhysicsScale stays 0 until the guard restores it.
  for (int which = 0; which < 2; ++which) {
    cSimWorld world;
    if (which == 0)
      world.SetTimeScale(0.0f, 0.0f);
    else
      PhysicsScale = 0.0f;
    world.mbInputEnabled = 0;  // the pass runs all the same
    // A marker no substep here would produce: standing time must leave the last substep's length
    // alone.
    world.mLastSubstep = 0.5f;
    client.mRecord = true;
    client.mCalls.clear();
    EXPECT_EQ(world.Step(1.0f / 60.0f, 0), 0.0f);
    EXPECT_EQ(world.Step(1.0f / 60.0f, 1), 0.0f);
    const std::vector<std::string> expected = {"SlowMo 0.000000", "ProcessInputs 0.000000", "SlowMo 0.000000",
                                               "ProcessInputs 0.000000"};
    EXPECT_EQ(client.mCalls, expected);
    EXPECT_EQ(world.mLastSubstep, 0.5f);
  }
}

TEST(SimWorld, TimeScaleBlendsTowardsItsTarget) {
  GlobalsGuard guard;
  TestClient client;
  cSimWorld world;
  world.SetTimeScale(0.2f, 0.0f);
  EXPECT_EQ(world.mCurrentTimeScale, 0.2f);
  EXPECT_EQ(world.mTimeScaleRate, 0.0f);

  // Back to full speed at once, so that the blend below starts from 1.
  world.SetTimeScale(1.0f, 0.0f);
  world.SetTimeScale(0.2f, 0.5f);
  float previous = world.mCurrentTimeScale;
  for (int frame = 0; frame < 240; ++frame) {
    const float h = world.Step(1.0f / 60.0f, 0);
    EXPECT_LE(world.mCurrentTimeScale, previous);  // no turning back
    EXPECT_GE(world.mCurrentTimeScale, 0.2f);      // no overshoot
    // Slow motion shortens the substep instead of dropping some: at scale 0.2 it is 0.2 / 60 =
    // 0.0033 s.
    EXPECT_FLOAT_EQ(h, world.mCurrentTimeScale * (1.0f / 60.0f));
    previous = world.mCurrentTimeScale;
    if (frame == 5) {
      EXPECT_GT(world.mCurrentTimeScale, 0.5f);  // smooth, not a jump
    }
  }
  EXPECT_NEAR(world.mCurrentTimeScale, 0.2f, 0.001f);

  PhysicsScale = 0.5f;
  EXPECT_FLOAT_EQ(world.GetTimeScale(), 0.5f * world.mCurrentTimeScale);
}

TEST(SimWorld, SmoothCDCases) {
  float value = 1.0f, rate = 0.0f;
  const float target = 3.0f;
  // With no smoothing time the value jumps to the target, and the rate is the jump over the step:
  // (3 − 1) / 0.1 = 20.
  SmoothCD(&value, &rate, 0.1f, &target, 0.0f);
  EXPECT_EQ(value, 3.0f);
  EXPECT_FLOAT_EQ(rate, 20.0f);
  value = 1.0f;
  // A zero step as well: the rate left at 20 must become 0 rather than the result of dividing by
  // zero.
  SmoothCD(&value, &rate, 0.0f, &target, 0.0f);
  EXPECT_EQ(value, 3.0f);
  EXPECT_EQ(rate, 0.0f);
}

TEST(SimWorld, FrequencySetterRefusesWhatWouldBreakTheStep) {
  GlobalsGuard guard;
  DebugCapture capture;
  // The fraction is cut off, which is why 0.5 below is refused: it would become 0.
  ASSERT_TRUE(SetPhysicsFrequency(120.9));
  EXPECT_EQ(PhysicsFrequency, 120);
  for (double bad : {0.0, 0.5, -5.0, 1e9, 1e300, std::nan(""), double(INFINITY)}) {
    // Cleared for each value, so an earlier refusal's message cannot pass for this one's.
    capture.Clear();
    EXPECT_FALSE(SetPhysicsFrequency(bad)) << bad;
    EXPECT_EQ(PhysicsFrequency, 120);
    EXPECT_TRUE(capture.Contains("PhysicsFrequency")) << bad;
  }
  EXPECT_TRUE(SetPhysicsFrequency(kMaxPhysicsFrequency));
  TestClient client;
  cSimWorld world;
  EXPECT_EQ(world.GetSubstepCount(nullptr, 10.0f, 0), 100u);  // the most a frame can take

  for (double bad : {-1.0, std::nan(""), double(INFINITY)}) EXPECT_FALSE(SetPhysicsScale(bad));
  EXPECT_EQ(PhysicsScale, 1.0f);
  SetEnableCrash(false);
  SetEnableDeactivation(false);
  EXPECT_EQ(EnableCrash, 0);
  EXPECT_EQ(EnableDeactivation, 0);
  // The guard does not cover these two switches, so they are turned back on here.
  SetEnableCrash(true);
  SetEnableDeactivation(true);
}

TEST(SimWorld, BrokenInputsSimulateOneSubstepWithoutNaN) {
  GlobalsGuard guard;
  DebugCapture capture;
  TestClient client;
  cSimWorld world;
  // An infinite frame is not cut to 0.1 s like a long one, which would give six substeps; it gets
  // the single substep of an empty frame.
  for (float frame : {std::nanf(""), -1.0f, INFINITY}) {
    EXPECT_EQ(world.GetSubstepCount(nullptr, frame, 1), 1u);
    EXPECT_EQ(world.mRemainder, 0.0f);
    EXPECT_FLOAT_EQ(world.Step(frame, 0), 1.0f / 60.0f);
    EXPECT_EQ(world.mCurrentTimeScale, 1.0f);
  }
  world.SetTimeScale(std::nanf(""), 0.0f);
  EXPECT_EQ(world.mTargetTimeScale, 1.0f);
  // Step must restore the default before it divides by the frequency.
  PhysicsFrequency = 0;  // written past the setter
  EXPECT_FLOAT_EQ(world.Step(0.0f, 0), 1.0f / 60.0f);
  EXPECT_EQ(PhysicsFrequency, kDefaultPhysicsFrequency);
}

TEST(SimWorld, ResetAndTheWorldPointer) {
  // Holds only if no earlier test left a world alive: the constructor sets the pointer and the
  // destructor clears it, hence the inner block.
  EXPECT_EQ(GetSimWorld(), nullptr);
  {
    cSimWorld world;
    EXPECT_EQ(GetSimWorld(), &world);
    world.mCarriedTime = 0.01f;
    world.mbInputEnabled = 0;
    world.SetTimeScale(0.3f, 0.0f);
    world.Reset();
    EXPECT_EQ(world.mCarriedTime, 0.0f);
    EXPECT_EQ(world.mCurrentTimeScale, 1.0f);
    // Reset puts a fixed 0.05 here, not the 1/60 s substep of the default frequency.
    EXPECT_EQ(world.mLastSubstep, 0.05f);
    EXPECT_EQ(world.mbInputEnabled, 1);
    EXPECT_EQ(world.mFrequency, 60);
  }
  EXPECT_EQ(GetSimWorld(), nullptr);
}

}  // namespace
