// A frame of six pad-driven motorbike riders holding the eleven-layer slope
// pose: each manager's update (condition latch, drivers, the pose rebuilt
// by re-initialising eleven channels, the head-look choice over the six
// session slots, then the evaluation of its skeletons). Beside it the bare
// SkeletonInstance::Evaluate of the same six eleven-layer trees with every
// layer made to run again, so that the manager's own cost shows.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/System.h"
#include "anim/AnimClipLibrary.h"
#include "anim/AnimTweak.h"
#include "anim/BikeRiderAnimManager.h"
#include "anim/RiderAnimFactory.h"
#include "anim/Skeleton.h"
#include "anim/SkeletonInstance.h"
#include "render/model/Model.h"
#include "tests/anim/AnimFixtures.h"

namespace {

constexpr int32_t kRiders = 6;
constexpr int32_t kBones = 42;
constexpr int32_t kLastClip = 58;  // the motorbike's clips and the head clips below them
constexpr float kFrame = 1.0f / 60.0f;

std::string ChainSkeleton() {
  std::string text = "skel_version 1.01\r\nbones " + std::to_string(kBones) + "\r\ngroups 0\r\n";
  for (int32_t i = 1; i < kBones; ++i) text += "parent " + std::to_string(i) + " - " + std::to_string(i - 1) + "\r\n";
  return text;
}

// A rider leaning back half-way down a 20 degree slope among five others.
class BenchRider : public RiderAnimInputs {
 public:
  int32_t GetControllerType() const override { return kControllerPad; }
  bool HasVehicle() const override { return true; }
  float GetSteeringValue() const override { return -0.3f; }
  float GetLeanTerms() const override { return -0.5f; }
  cVector3 GetLocalVelocity() const override { return {0.0f, 0.0f, 12.0f}; }
  cVector3 GetForwardDirection() const override { return {0.0f, -0.3420201f, 0.9396926f}; }
  cVector3 GetBodyPosition() const override { return position; }
  cVector3 GetBodyVelocity() const override { return {0.0f, 0.0f, 12.0f}; }
  bool GetSessionSlot(int32_t slot, RiderSlotView* out) const override {
    if (slot < 0 || slot >= kSessionSlots) return false;
    out->mbOccupied = 1;
    out->mbSelf = slot == self ? 1 : 0;
    out->mbHasVehicle = 1;
    out->mPosition = {0.0f, 0.0f, 30.0f * static_cast<float>(slot)};  // too far apart to look at
    out->mVelocity = {0.0f, 0.0f, 12.0f};
    return true;
  }

  int32_t self = 0;
  cVector3 position{0.0f, 0.0f, 0.0f};
};

struct Riders {
  Riders() {
    Platform::SetDebugEcho(false);  // the riders' shadows find no graphics device
    AnimClipLibrary* clips = AnimClipLibrary::Create();
    SkeletonLibrary* skeletons = SkeletonLibrary::Create();
    const std::string skel = ChainSkeleton();
    for (int32_t slot : {0, 2}) skeletons->LoadSkeletonFromMemory(slot, skel.data(), skel.size(), "chain.skel");
    std::vector<float> durations(20, 1.0f / 30.0f);
    durations.back() = 0.0f;
    const std::string bytes = anim_fixtures::RampClip(kBones, durations).Bytes();
    for (int32_t id = 0; id <= kLastClip; ++id)
      clips->LoadClipFromMemory(uint32_t(id), "clip.bac", bytes.data(), bytes.size());

    AnimTweak::Reset();
    GetAnimTweak().mAverageSpeed = 1.0f;
    GetAnimTweak().mMaxRiderProcessor = 13;
    GetAnimTweak().mMaxRiderProcessorAI = 7;
    GetAnimTweak().mMaxVehicleProcessor = 3;
    AnimTweakBlock& moto = GetAnimTweak().mBlocks[kTweakMoto];
    moto.mAveragePeriodLean = 0.15f;
    moto.mAveragePeriodJump = 0.1f;
    moto.mAveragePeriodSlope = 0.3f;
    moto.mAveragePeriodPreload = 0.1f;
    moto.mAverageSpeedSlope = 2.0f;
    moto.mSlopeMinAngle = 5.0f;
    moto.mSlopeMaxAngle = 30.0f;
    moto.mSlopePowerSlideAngle = 40.0f;
    ResetRiderAnimShared();

    for (int32_t i = 0; i < kRiders; ++i) {
      inputs[i].self = i;
      inputs[i].position = {0.0f, 0.0f, 30.0f * static_cast<float>(i)};
      models[i].mDrawnThisFrame = 1;
      managers[i].reset(CreateRiderAnimManager(kVehicleSupermoto, &inputs[i]));
      managers[i]->CreateSkeletons(0, 2, true);
      managers[i]->BindModels(&models[i], nullptr);
      managers[i]->mLeanAxis = -0.5f;
      managers[i]->mSlopeAxis = 0.6f;
      managers[i]->mLatch.mbSlopeHold = 1;
      managers[i]->Update(kFrame);
    }
  }
  ~Riders() {
    for (auto& m : managers) m.reset();
    AnimClipLibrary::Destroy();
    SkeletonLibrary::Destroy();
    AnimTweak::Reset();
    Platform::SetDebugEcho(true);
  }

  BenchRider inputs[kRiders];
  ModelInstance models[kRiders];
  std::unique_ptr<RiderAnimManager> managers[kRiders];
};

void SixRidersOnTheSlopePose(benchmark::State& state) {
  Riders riders;
  for (auto _ : state) {
    for (auto& m : riders.managers) m->Update(kFrame);
    benchmark::DoNotOptimize(riders.managers[0]->mpCharacter->mResultPose.mpRotations);
  }
  if (riders.managers[0]->mPlayback.mState != kRiderSlopePose || riders.managers[0]->mRiderRootLayer != 10)
    state.SkipWithError("the riders are not on the eleven-layer slope pose");
  state.SetItemsProcessed(int64_t(state.iterations()) * kRiders);
}
BENCHMARK(SixRidersOnTheSlopePose);

// Baseline: the same six trees evaluated with every layer running again.
void BareEvaluate(benchmark::State& state) {
  Riders riders;
  for (auto _ : state) {
    for (auto& m : riders.managers) {
      SkeletonInstance& character = *m->mpCharacter;
      for (int32_t i = 0; i < character.mLayerCount; ++i) character.mpLayers[i].mbActive = 1;
      character.Evaluate(kFrame);
    }
    benchmark::DoNotOptimize(riders.managers[0]->mpCharacter->mResultPose.mpRotations);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRiders);
}
BENCHMARK(BareEvaluate);

}  // namespace
