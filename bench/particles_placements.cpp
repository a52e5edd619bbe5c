// World particle placements: WorldParticles::Emit of 64 placements (one
// particle each, turned by its frame and scaled by its speed) beside a bare
// loop writing the same two channels of the same records, each run over a
// pool that is emptied between batches.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Kiln/cHandleTable.h"
#include "Platform/Files.h"
#include "Platform/System.h"
#include "core/files/Files.h"
#include "core/serial/Serial.h"
#include "particles/ParticleManager.h"
#include "particles/ParticleSystemLoader.h"
#include "particles/WorldParticles.h"
#include "particles/cParticleSystem.h"

namespace {

constexpr int kPlacements = 64;
// Frames between pool resets: the pool holds them all.
constexpr int kFramesPerBatch = 16;

// MaxParticles must be at least kPlacements * kFramesPerBatch, here 64 * 16 = 1024, which fills
// the pool exactly. Raise it together with either constant.
const char kSystem[] =
    "<Root FileVersion=\"1.0\"><ParticleSystem Name=\"Plume\" MaxParticles=\"1024\">"
    "<Behaviour Name=\"cBehaviourMomentum\"/>"
    "<Renderer Name=\"cRendererFlatFaceme\"><ParticleInfo Texture=\"t\" Box=\"b\"/></Renderer>"
    "<Initialiser Name=\"cInitialiserFixVector3\" ValueName=\"Velocity\"><Value X=\"0\" Y=\"1\" Z=\"0\"/>"
    "</Initialiser></ParticleSystem></Root>";

// Both benchmarks build this same scene. Members are destroyed in reverse order, so the handle
// table, declared before the manager and the loader, outlives both.
struct Placed {
  std::filesystem::path folder;
  cHostFileSystem host{{"D:", nullptr}};
  cFileSystemManager files;
  cHandleTable table{kHandleTableSlots};
  ParticleManager manager{4};
  ParticleSystemLoader loader;
  WorldParticles world;
  cParticleSystem* system = nullptr;
  std::vector<WorldParticles::FileEntry> entries;

  Placed() {
    Platform::SetDebugEcho(false);
    // The random suffix keeps runs at the same time from sharing a folder, which each deletes when
    // it ends.
    folder = std::filesystem::temp_directory_path() / ("zorvex_bench_wpd_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    Platform::SetContentRoot(folder.c_str());
    files.RegisterFileSystem(&host, "HOST");
    // sizeof counts the closing null of the literal, so one is taken off to keep it out of the
    // XML.
    std::vector<char> text(kSystem, kSystem + sizeof kSystem - 1);
    cFixedMemoryStream stream(text.data(), uint32_t(text.size()), int32_t(text.size()), kOpenRead);
    cXMLSerialiser serialiser(&stream, 0, 1.0f);
    serialiser.SetReportMask(cSerialiser::kSeverityMissing);
    loader.Load(&serialiser);
    system = manager.FindSystem("Plume").Get();
    // Each placement gets its own angle, place and speed: number 10 has angle 1.0, position (10,
    // 0, 20) and speed 1.1.
    for (int i = 0; i < kPlacements; ++i) {
      WorldParticles::FileEntry e{};
      std::snprintf(e.mName, sizeof e.mName, "Plume");
      const float a = 0.1f * static_cast<float>(i);
      e.mFrame = cMatrix33::RotationY(a);
      e.mPosition = cVector3(static_cast<float>(i), 0.0f, 2.0f * static_cast<float>(i));
      e.mSpeed = 1.0f + 0.01f * static_cast<float>(i);
      entries.push_back(e);
    }
    // The placements go through a real file, which needs the content root and the host file system
    // set up above. The entries stay in memory as well, for the bare loop to read.
    WorldParticles::WriteFile("D:\\Bench.wpd", entries.data(), kPlacements);
    world.Load("D:\\Bench.wpd");
  }
  // The error_code form reports a failed removal without throwing, since an exception leaving a
  // destructor would end the program.
  ~Placed() {
    Platform::SetContentRoot(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

void BM_WorldParticlesEmit64(benchmark::State& state) {
  Placed placed;
  if (placed.world.GetCount() != kPlacements || placed.system == nullptr) {
    state.SkipWithError("the placements did not load");
    return;
  }
  for (auto _ : state) {
    for (int frame = 0; frame < kFramesPerBatch; ++frame) placed.world.Emit();
    // Emptying the pool is kept out of the time. It is done once per 16 frames, so the cost of
    // pausing the timer is also spread over 1024 particles.
    state.PauseTiming();
    placed.system->KillAllParticles();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kPlacements * kFramesPerBatch);
}
BENCHMARK(BM_WorldParticlesEmit64);

// The same records and channels, written straight from a struct array.
void BM_BareLoopSameChannels64(benchmark::State& state) {
  Placed placed;
  cParticleSystem* system = placed.system;
  if (system == nullptr) {
    state.SkipWithError("no system");
    return;
  }
  // The handles are looked up once here, so the search by name is not part of the timed work.
  const cFieldLayout::Handle position = system->FindParameter("Position");
  const cFieldLayout::Handle velocity = system->FindParameter("Velocity");
  for (auto _ : state) {
    for (int frame = 0; frame < kFramesPerBatch; ++frame) {
      for (const WorldParticles::FileEntry& e : placed.entries) {
        char* record = system->AllocParticle();
        // A null record means that none could be had, and the placement is skipped.
        if (record == nullptr) continue;
        cVector3& p = cFieldLayout::Field<cVector3>(record, position);
        // The record's own position is read before it is overwritten: it is an offset, turned by
        // the placement's frame and then moved to its place. Adding the position first would turn
        // that too.
        p = e.mPosition + p * e.mFrame;
        cVector3& v = cFieldLayout::Field<cVector3>(record, velocity);
        // The speed is a single factor, so scaling before the turn gives the same vector as
        // scaling after it, apart from rounding.
        v = (v * e.mSpeed) * e.mFrame;
        system->EmitParticle(record);
      }
    }
    state.PauseTiming();
    system->KillAllParticles();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kPlacements * kFramesPerBatch);
}
BENCHMARK(BM_BareLoopSameChannels64);

}  // namespace
