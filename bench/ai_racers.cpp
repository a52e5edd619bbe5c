// The AI racers' frame and set-up, and the race ranking:
// - Think and Drive of five brains on a loop, beside bare follower steps
//   (each of the five followers advanced and sampled once);
// - BuildSpeedProfile, beside a bare walk of 500 samples along the path;
// - RaceRecord::Update of 8 trackers, beside a bare sort of 8 values.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "game/ai/AI.h"
#include "game/race/Race.h"
#include "world/Path.h"
#include "world/PathFollower.h"

namespace {

// A 24-node stadium loop, 5 m half-widths and a 60 mph limit.
std::unique_ptr<Path> MakeLoop() {
  std::vector<cVector3> points;
  for (int i = 0; i < 6; ++i) points.emplace_back(0.0f, 0.0f, 10.0f * i);
  // Each of the four sections stops one step short of where the next begins: this half circle
  // leaves out (40, 0, 60), which the second straight supplies. No point is doubled, and 4 times 6
  // gives the 24 nodes.
  for (int i = 0; i < 6; ++i) {
    const float a = 3.14159265f * i / 6.0f;
    points.emplace_back(20.0f - 20.0f * std::cos(a), 0.0f, 60.0f + 20.0f * std::sin(a));
  }
  for (int i = 0; i < 6; ++i) points.emplace_back(40.0f, 0.0f, 60.0f - 10.0f * i);
  for (int i = 0; i < 6; ++i) {
    const float a = 3.14159265f * i / 6.0f;
    points.emplace_back(20.0f + 20.0f * std::cos(a), 0.0f, -20.0f * std::sin(a));
  }
  auto path = std::make_unique<Path>(static_cast<int32_t>(points.size()), 0);
  for (int32_t i = 0; i < static_cast<int32_t>(points.size()); ++i) {
    path->SetNode(i, points[i], 0.0f, 0.0f, 0.0f, 1.0f);
    path->SetNodeAttribute(i, 0, 5.0f);
    path->SetNodeAttribute(i, 1, 5.0f);
    path->SetNodeAttribute(i, 4, 60.0f);
  }
  path->Build();
  return path;
}

// Five AI racers standing along the loop, racing, the clock held past the
// start (so no stuck check fires).
class StillWorld : public AIRaceServices {
 public:
  explicit StillWorld(const Path& path) {
    for (int i = 0; i < 5; ++i) {
      // A fresh follower for each racer makes all steps count from the same starting point: 3, 43,
      // 83, 123 and 163.
      PathFollower follower(1.0f);
      follower.SetPath(&path);
      follower.Step(40.0f * i + 3.0f);
      follower.GetPosition(&mPositions[i]);
    }
  }
  int32_t GetOtherCount() override { return 5; }
  bool GetRacer(int32_t slot, AIRacerState* out) override {
    if (slot < 0 || slot >= 5) return false;
    *out = AIRacerState();
    out->mControllerType = 2;
    out->mPosition = mPositions[slot];
    // Reported speed only: mPositions never changes after construction, so the racers stay where
    // they are through all iterations.
    out->mVelocity = cVector3(0.0f, 0.0f, 15.0f);
    out->mWheelsOnGround = 2;
    out->mTrackerState = 2;
    out->mPlace = slot + 1;
    out->mVehicleClass = 2;
    out->mpBrain = mpBrains[slot];
    return true;
  }
  float GetRaceClock() override { return mClock; }
  cVector3 mPositions[5];
  // Not owned. Filled in by the benchmark after the world is built; until then a slot reports a
  // null brain.
  const AIDriverBrain* mpBrains[5] = {};
  float mClock = 10.0f;
};

void FiveBrainsThinkAndDrive(benchmark::State& state) {
  const std::unique_ptr<Path> path = MakeLoop();
  StillWorld world(*path);
  SetAIRaceServices(&world);
  std::vector<std::unique_ptr<AIDriverBrain>> brains;
  for (int i = 0; i < 5; ++i) {
    brains.push_back(std::make_unique<AIDriverBrain>(nullptr, i));
    brains.back()->SetPathDirect(path.get());
    // The plain pointer stays good while the vector grows, since only the unique_ptr moves and not
    // the brain it owns.
    world.mpBrains[i] = brains.back().get();
  }
  float controls[33] = {};
  int32_t stunt = -1;
  // Path, world and brains are made outside the loop, so one timed iteration is five Think calls
  // and five Drive calls at a 60 Hz step.
  for (auto _ : state) {
    for (auto& brain : brains) {
      brain->Think(1.0f / 60.0f);
      brain->Drive(1.0f / 60.0f, controls, &stunt);
    }
    benchmark::DoNotOptimize(controls);
  }
  // The world lives on this function's stack, so it is withdrawn before it goes out of scope.
  SetAIRaceServices(nullptr);
}
BENCHMARK(FiveBrainsThinkAndDrive);

void BareFollowerSteps(benchmark::State& state) {
  const std::unique_ptr<Path> path = MakeLoop();
  PathFollower followers[5] = {PathFollower(1.0f), PathFollower(1.0f), PathFollower(1.0f), PathFollower(1.0f),
                               PathFollower(1.0f)};
  for (PathFollower& follower : followers) follower.SetPath(path.get());
  // The followers are not put back between iterations; each goes on from where the last one left
  // it.
  for (auto _ : state) {
    for (PathFollower& follower : followers) {
      follower.Advance(0.01f);
      cVector3 at;
      follower.GetPosition(&at);
      benchmark::DoNotOptimize(at);
    }
  }
}
BENCHMARK(BareFollowerSteps);

void BuildSpeedProfile(benchmark::State& state) {
  const std::unique_ptr<Path> path = MakeLoop();
  AIDriverBrain brain(nullptr, 0);
  brain.SetPathDirect(path.get());
  for (auto _ : state) {
    brain.BuildSpeedProfile();
    // Reading a result of the call keeps the compiler from treating the work as unused.
    benchmark::DoNotOptimize(brain.mSampleCount);
  }
}
BENCHMARK(BuildSpeedProfile);

void BareFiveHundredSampleWalk(benchmark::State& state) {
  const std::unique_ptr<Path> path = MakeLoop();
  // 0.002 is 1/500, so the 500 steps below add up to the path's whole parameter length.
  const float spacing = path->GetTotalParamLength() * 0.002f;
  for (auto _ : state) {
    // Made anew in each iteration so that every walk starts from the same place; its set-up is
    // therefore part of the measured time.
    PathFollower follower(1.0f);
    follower.SetPath(path.get());
    for (int i = 0; i < 500; ++i) {
      cVector3 at;
      // Sampled before advancing, so the first sample is the start and the last lies 499 spacings
      // on.
      follower.GetPosition(&at);
      benchmark::DoNotOptimize(at);
      follower.Advance(spacing);
    }
  }
}
BENCHMARK(BareFiveHundredSampleWalk);

void RaceUpdateOfEightTrackers(benchmark::State& state) {
  CreateRaceRecord();
  RaceRecord& record = *GetRaceRecord();
  record.AllocCheckpoints(4);
  std::vector<std::unique_ptr<RaceTracker>> trackers;
  for (int i = 0; i < 8; ++i) {
    trackers.push_back(std::make_unique<RaceTracker>(nullptr));
    // Two trackers share each checkpoint at different distances: 0 and 4 are both at checkpoint 0,
    // with 80 and 40 to go.
    trackers.back()->mCheckpoint = i % 4;
    trackers.back()->mDistanceToNext = 10.0f * (8 - i);
  }
  record.Reset();
  record.Start();
  // No pad racer among them: only waiting for all keeps the record running.
  record.mbWaitForAll = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(record.Update(1.0f / 60.0f));
  }
  // The trackers go before the record, the reverse of the order in which they were made.
  trackers.clear();
  DeleteRaceRecord();
}
BENCHMARK(RaceUpdateOfEightTrackers);

void BareSortOfEight(benchmark::State& state) {
  float values[8];
  for (auto _ : state) {
    // Refilled with 80 down to 10 every time, as the values would otherwise be in order already
    // after the first sort. The filling is timed too.
    for (int i = 0; i < 8; ++i) values[i] = 10.0f * (8 - i);
    std::sort(values, values + 8);
    benchmark::DoNotOptimize(values);
  }
}
BENCHMARK(BareSortOfEight);

}  // namespace
