// A frame of 40 animation controllers, each playing a looping clip on a
// 42-bone character drawn with a skinned model: AnimController::UpdateAll
// then AnimController::PostUpdateAll (evaluation, playback record, posing
// the model's skeleton and copying its bones). Beside it the bare
// SkeletonInstance::Evaluate of the same 40 instances, and the same
// evaluation followed by the same posing and bone copies written out by
// hand, so that the controller's own cost shows against both.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Platform/Files.h"
#include "Platform/System.h"
#include "Platform/Video.h"
#include "anim/AnimClipLibrary.h"
#include "anim/AnimController.h"
#include "anim/Skeleton.h"
#include "anim/SkeletonInstance.h"
#include "bench/support/ModelFile.h"
#include "core/files/Files.h"
#include "render/frame/Frame.h"
#include "render/mesh/Mesh.h"
#include "render/model/Model.h"
#include "tests/anim/AnimFixtures.h"

namespace {

using benchmodel::Bytes;
using benchmodel::Put32;
using benchmodel::PutF;

constexpr int32_t kControllers = 40;
constexpr int32_t kBones = 42;
constexpr int32_t kClips = 4;
constexpr float kFrame = 1.0f / 60.0f;

// A model file of one untextured quad.
Bytes QuadModel() {
  std::vector<benchmodel::Vertex> corners;
  for (uint32_t corner = 0; corner < 4; ++corner)
    corners.push_back(
        {{(corner & 1) ? 0.5f : -0.5f, (corner & 2) ? 0.5f : -0.5f, 0.0f}, {0.0f, 0.0f, -1.0f}, 0xFFFFFFFFu});
  return benchmodel::UntexturedMesh({0, 2, 1, 1, 2, 3}, corners);
}

// The skeleton: a chain of bones, as a ".skel" text and as a "BAS 1.02" file.
std::string ChainSkeleton() {
  std::string text = "skel_version 1.01\r\nbones " + std::to_string(kBones) + "\r\ngroups 0\r\n";
  for (int32_t i = 1; i < kBones; ++i) text += "parent " + std::to_string(i) + " - " + std::to_string(i - 1) + "\r\n";
  return text;
}

Bytes ChainBas() {
  const char magic[12] = "BAS 1.02";
  Bytes b(magic, magic + 12);
  Put32(b, kBones);
  for (int32_t i = 0; i < kBones; ++i) {
    for (float f : {0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}) PutF(b, f);
    Put32(b, i + 1 < kBones ? 1 : 0);
  }
  return b;
}

void Write(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

// Plays its clip again whenever it ends, as the managers loop.
class LoopingController : public AnimController {
 public:
  void OnClipFinished(int32_t, AnimChannel& channel) override { PlayRiderClip(channel.mClip, 0, 1.0f); }
};

struct Frame {
  Frame() {
    Platform::SetDebugEcho(false);
    folder = std::filesystem::temp_directory_path() / ("zorvex_bench_anim_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    Write(folder / "rider.rom", QuadModel());
    Write(folder / "rider.bas", ChainBas());
    Platform::SetContentRoot(folder.c_str());
    manager.RegisterFileSystem(&host, "HOST");
    Platform::SetVideoOverride(Platform::kVideoStandardNtscM, 0);
    GraphicsStartup("bench", 2, 64.0f, 48.0f, 32);
    RendererStartup();
    model.Load("rider.rom", kModelSkinned, 0, nullptr);

    AnimClipLibrary* clips = AnimClipLibrary::Create();
    SkeletonLibrary* skeletons = SkeletonLibrary::Create();
    const std::string skel = ChainSkeleton();
    skeletons->LoadSkeletonFromMemory(0, skel.data(), skel.size(), "chain.skel");
    for (int32_t c = 0; c < kClips; ++c) {
      std::vector<float> durations(size_t(20 + 5 * c), 1.0f / 30.0f);
      durations.back() = 0.0f;
      const std::string bytes = anim_fixtures::RampClip(kBones, durations).Bytes();
      clips->LoadClipFromMemory(uint32_t(c), "clip.bac", bytes.data(), bytes.size());
    }
    for (int32_t i = 0; i < kControllers; ++i) {
      auto instance = std::make_unique<ModelInstance>();
      instance->SetModel(&model);
      instance->mDrawnThisFrame = 1;
      auto controller = std::make_unique<LoopingController>();
      controller->CreateSkeletons(0, -1, true);
      controller->BindModels(instance.get(), nullptr);
      controller->PlayClips(9, i % kClips, 0, 1.0f, -1, 0, 1.0f);
      instances.push_back(std::move(instance));
      controllers.push_back(std::move(controller));
    }
  }
  ~Frame() {
    controllers.clear();
    instances.clear();
    AnimClipLibrary::Destroy();
    SkeletonLibrary::Destroy();
    model.Free();
    GraphicsShutdown();
    Platform::ClearVideoOverride();
    Platform::SetContentRoot(nullptr);
    std::filesystem::remove_all(folder);
  }

  std::filesystem::path folder;
  cFileSystemManager manager;
  cHostFileSystem host{{"D:", nullptr}};
  cModel model;
  std::vector<std::unique_ptr<ModelInstance>> instances;
  std::vector<std::unique_ptr<LoopingController>> controllers;
};

void ControllerPasses(benchmark::State& state) {
  Frame frame;
  for (auto _ : state) {
    AnimController::UpdateAll(kFrame);
    AnimController::PostUpdateAll(kFrame);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kControllers);
}
BENCHMARK(ControllerPasses);

// Baseline: the evaluation alone.
void BareEvaluate(benchmark::State& state) {
  Frame frame;
  for (auto _ : state) {
    for (auto& c : frame.controllers) c->mpCharacter->Evaluate(kFrame);
    benchmark::DoNotOptimize(frame.controllers[0]->mpCharacter->mResultPose.mpRotations);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kControllers);
}
BENCHMARK(BareEvaluate);

// Baseline: the evaluation, then the same posing and bone copies by hand.
void BareEvaluateAndPose(benchmark::State& state) {
  Frame frame;
  BasSkeleton* bas = frame.model.GetSkeleton();
  for (auto _ : state) {
    for (size_t i = 0; i < frame.controllers.size(); ++i) {
      SkeletonInstance& character = *frame.controllers[i]->mpCharacter;
      character.Evaluate(kFrame);
      const SkeletonPose& pose = character.mResultPose;
      bas->PoseFrom(pose.mpRotations, pose.mpPositions, pose.mBoneCount);
      frame.instances[i]->UpdateBoneMatrices();
    }
    benchmark::DoNotOptimize(frame.instances[0]->mpBones);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kControllers);
}
BENCHMARK(BareEvaluateAndPose);

}  // namespace
