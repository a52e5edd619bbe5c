// Two map-entity kinds against bare baselines: the particle effect's
// emission along a chain of 20 effect nodes (one particle per segment per
// 1/60 s into a pool that is emptied each round) beside a bare loop of the
// same lerps and random draws; and the path group's route building over a
// graph of a 40-node main chain with four branches beside building the same
// five paths directly from a node table.
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Kiln/HashName.h"
#include "Kiln/cHandleTable.h"
#include "Kiln/cRandom.h"
#include "particles/ParticleManager.h"
#include "particles/cParticleSystem.h"
#include "tools/level/writers/MapEntityWriter.h"
#include "world/Path.h"
#include "world/mapentity/MapEntities.h"

namespace {

// Measures two jobs of loaded map entities against loops over plain arrays. Both entity benchmarks
// write a level in memory, load it through LoadWriter and then repeat one call: the update pass
// for the effect chain, Initialise for the path group. Writing and loading stay outside the timed
// loop. DirectPaths constructs and destroys its paths inside the loop, so that cost is timed too.
constexpr int kChain = 20;
constexpr int kMain = 40;
constexpr int kBranches = 4;
constexpr int kBranchNodes = 6;

// The byte buffer is destroyed on return, so loaded entities must not keep pointers into it.
bool LoadWriter(MapEntityWriter& writer) {
  const LevelBytes bytes = writer.Build();
  return cMapEntity::LoadFromMemory(bytes.Data(), static_cast<uint32_t>(bytes.Size()), "bench");
}

void EffectEmission(benchmark::State& state) {
  cMapEntity::ClearList();
  cHandleTable table(64);
  auto* manager = new ParticleManager(4);
  auto* fire = new cParticleSystem();
  fire->FindParameter("Position");
  fire->Init(4096);
  manager->AddSystem("LevelFire", fire);
  MapEntityWriter writer;
  for (int i = 0; i < kChain; ++i) {
    writer.Begin(138, ("e" + std::to_string(i)).c_str());
    writer.U32(0);
    writer.Id(i + 1 < kChain ? ("e" + std::to_string(i + 1)).c_str() : "");
    writer.Vector(static_cast<float>(i), 0.0f, static_cast<float>(i % 3));
  }
  writer.Begin(137, "fx");
  writer.U32(0);
  writer.Id("e0");
  LoadWriter(writer);
  cMapEntity::InitialiseAll();
  cMapEntity::SendMessageByName("fx", kMapEntityActivate);
  for (auto _ : state) {
    // The extra microsecond keeps rounding from leaving a step just short of the 1/60 s at which a
    // particle is due.
    cMapEntity::UpdateAll(1.0f / 60.0f + 1e-6f);
    // A round emits along 19 segments, so without this the pool of 4096 could fill within 216
    // rounds.
    fire->KillAllParticles();
  }
  cMapEntity::DestroyAll();
  delete manager;
}
BENCHMARK(EffectEmission);

void BareLerps(benchmark::State& state) {
  std::vector<cVector3> nodes;
  for (int i = 0; i < kChain; ++i) nodes.emplace_back(static_cast<float>(i), 0.0f, static_cast<float>(i % 3));
  uint32_t random = 123456789u;
  std::vector<cVector3> out(kChain);
  for (auto _ : state) {
    for (int i = 0; i + 1 < kChain; ++i) {
      // The mask keeps the state within 30 bits after the + 1. Dividing by 2^30 then gives t from
      // 0 to 1; 1 itself can occur because the largest states round up as floats.
      random = (cRandom::MulMod30(random, 31415821u) + 1u) & ((1u << 30) - 1u);
      const float t = static_cast<float>(random) / 1073741824.0f;
      // Nodes 2 and 3, at (2, 0, 2) and (3, 0, 0), give (2.25, 0, 1.5) for t = 0.25.
      out[static_cast<size_t>(i)] =
          nodes[static_cast<size_t>(i)] + (nodes[static_cast<size_t>(i) + 1] - nodes[static_cast<size_t>(i)]) * t;
    }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BareLerps);

std::string Name(const char* prefix, int i) { return prefix + std::to_string(i); }

void PathGroupRoutes(benchmark::State& state) {
  cMapEntity::ClearList();
  MapEntityWriter writer;
  for (int i = 0; i < kMain; ++i) {
    writer.Begin(90, Name("m", i).c_str());
    writer.Vector(0, 0, 0);
    writer.Id(i + 1 < kMain ? Name("m", i + 1).c_str() : "");
    writer.Vector(0.0f, 0.0f, static_cast<float>(i) * 10.0f);
    writer.Zeros(24);
    // Branches leave at m4, m12, m20 and m28 for b0, b6, b12 and b18. m36 passes the first test
    // but fails the second, as 36 / 8 is 4.
    const bool branch = i % 8 == 4 && i / 8 < kBranches;
    writer.Id(branch ? Name("b", (i / 8) * kBranchNodes).c_str() : "");
  }
  for (int b = 0; b < kBranches * kBranchNodes; ++b) {
    writer.Begin(90, Name("b", b).c_str());
    writer.Vector(0, 0, 0);
    // Every sixth node writes an empty id, so b5 ends its branch and does not run on into b6.
    writer.Id((b + 1) % kBranchNodes != 0 ? Name("b", b + 1).c_str() : "");
    writer.Vector(20.0f, 0.0f, static_cast<float>(b) * 10.0f);
  }
  writer.Begin(80, "group");
  writer.Id("m0");
  LoadWriter(writer);
  cMapEntity* group = cMapEntity::FindById(HashName("group"));
  for (auto _ : state) {
    group->Initialise();
    benchmark::DoNotOptimize(TrafficPathList::Count());
  }
  cMapEntity::DestroyAll();
}
BENCHMARK(PathGroupRoutes);

void DirectPaths(benchmark::State& state) {
  std::vector<cVector3> main;
  for (int i = 0; i < kMain; ++i) main.emplace_back(0.0f, 0.0f, static_cast<float>(i) * 10.0f);
  for (auto _ : state) {
    for (int route = 0; route <= kBranches; ++route) {
      // Route 0 is the whole main chain. Route 2 counts m0 to m12 and six branch nodes: 5 + 8 + 6
      // = 19.
      const int count = route == 0 ? kMain : 5 + (route - 1) * 8 + kBranchNodes;
      Path path(count, -1);
      for (int i = 0; i < count; ++i) {
        path.SetNode(i, main[static_cast<size_t>(i % kMain)], 0, 0, 0, 1.0f);
        for (int j = 0; j < 5; ++j) path.SetNodeAttribute(i, j, 1.0f);
      }
      path.Build();
      benchmark::DoNotOptimize(path.GetTotalArcLength());
    }
  }
}
BENCHMARK(DirectPaths);

}  // namespace
