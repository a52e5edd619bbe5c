// The map entities' update pass (cMapEntity::UpdateAll, once per substep)
// over 300 entities that all test vehicles: 100 race gates in one chain,
// 100 respot areas and 100 finish volumes, with six players whose vehicles
// move a little every step. The baseline is a bare loop over the same 300
// boxes and six vehicles running only the box tests.
#include <cstdio>
#include <vector>

#include <benchmark/benchmark.h>

#include "physics/body/cPhysicsBody.h"
#include "tools/level/writers/MapEntityWriter.h"
#include "world/PhysicalEntity.h"
#include "world/mapentity/MapEntities.h"

namespace {

// Builds a level in memory, loads it and times its update pass while six vehicle boxes drift along
// z. BenchServices answers the entities' questions about players and vehicles, and its event
// callbacks do nothing, so no game reaction is timed. Both benchmarks move the boxes inside the
// timed loop before testing them, so that cost falls on each side alike. The entity list and the
// services pointer are global, which fixes the order of setup and teardown.
constexpr int kEach = 100;
constexpr int kPlayers = 6;
constexpr float kStep = 1.0f / 60.0f;

// Owns the six vehicles and lends out raw pointers. Player and vehicle queries turn away slots
// outside 0 to 5. Only Move fills the boxes, so it has to run before an update.
class BenchServices : public MapEntityServices {
 public:
  BenchServices() {
    for (int i = 0; i < kPlayers; ++i) mpVehicles[i] = new PhysicalEntity(1);
  }
  ~BenchServices() override {
    for (PhysicalEntity* vehicle : mpVehicles) delete vehicle;
  }
  int32_t GetHumanPlayerCount() override { return 1; }
  int32_t GetPlayerCount() override { return kPlayers; }
  bool HasPlayer(int32_t slot) override { return slot >= 0 && slot < kPlayers; }
  int32_t GetControllerType(int32_t slot) override { return HasPlayer(slot) ? kControllerPad : 0; }
  PhysicalEntity* GetLiveVehicle(int32_t slot) override { return HasPlayer(slot) ? mpVehicles[slot] : nullptr; }
  bool GetVehicleBox(int32_t slot, cBBox* box) override {
    if (!HasPlayer(slot)) return false;
    *box = mBoxes[slot];
    return true;
  }
  bool IsVehicleActive(int32_t slot) override { return HasPlayer(slot); }
  void SetRespotEntity(int32_t, uint32_t, bool) override {}
  void ClearRespotEntity(int32_t, uint32_t) override {}
  void PassCheckpoint(int32_t, int32_t, bool) override {}
  void Finish(int32_t) override {}
  bool CreateRaceRecord(int32_t) override { return true; }
  void SetActivityType(int32_t) override {}
  // Each step shifts a vehicle one unit along z, wrapping after 400. Vehicle 2 at step 380 gives
  // (380 + 26) % 400 = 6, so z = -194, while its x stays at -6.
  void Move(int step) {
    for (int i = 0; i < kPlayers; ++i) {
      const cVector3 centre(static_cast<float>(i * 7 - 20), 0.0f, static_cast<float>((step + i * 13) % 400) - 200.0f);
      mBoxes[i] = cBBox(centre - cVector3(1, 1, 1), centre + cVector3(1, 1, 1));
    }
  }

  PhysicalEntity* mpVehicles[kPlayers];
  cBBox mBoxes[kPlayers];
};

// Boxes along z, two units apart, like the gates of a long course.
cVector3 Centre(int i) { return cVector3(static_cast<float>(i % 5) * 8.0f - 16.0f, 0.0f, i * 4.0f - 200.0f); }

LevelBytes Level() {
  MapEntityWriter writer;
  char name[24], next[24];
  writer.Begin(106, "race");
  writer.I32(0);
  writer.Id("gate0");
  // Gates are linked by name: gate0 names gate1 and so on, and the last writes an empty id to end
  // the chain. Centres lie four units apart in z, so Centre(12) is (0, 0, -152).
  for (int i = 0; i < kEach; ++i) {
    std::snprintf(name, sizeof name, "gate%d", i);
    std::snprintf(next, sizeof next, "gate%d", i + 1);
    const cVector3 c = Centre(i);
    writer.Begin(105, name);
    writer.Vector(3, 3, 0.5f);
    writer.Vector(c.x, c.y, c.z);
    writer.Vector(0, 0, 0);
    writer.Id(i + 1 < kEach ? next : "");
    writer.U32(1);
  }
  for (int i = 0; i < kEach; ++i) {
    const cVector3 c = Centre(i);
    std::snprintf(name, sizeof name, "area%d", i);
    writer.Begin(101, name);
    writer.U32(2);
    writer.Vector(2, 2, 1);
    writer.Id("none");
    writer.Vector(c.x, c.y, c.z);
    writer.Vector(0, 0.3f, 0);
    std::snprintf(name, sizeof name, "finish%d", i);
    writer.Begin(45, name);
    writer.Vector(1, 1, 1);
    // The offset of 50 puts these volumes at x from 33 to 67, while the vehicles reach only 16, so
    // they are tested but never entered.
    writer.Vector(c.x + 50.0f, c.y, c.z);
    writer.Vector(0, 0, 0);
    writer.Pair("", 0);
    writer.U32(2);
  }
  return writer.Build();
}

void UpdateAll(benchmark::State& state) {
  BenchServices services;
  SetMapEntityServices(&services);
  cMapEntity::ClearList();
  const LevelBytes bytes = Level();
  cMapEntity::LoadFromMemory(bytes.Data(), static_cast<uint32_t>(bytes.Size()), "bench");
  cMapEntity::InitialiseAll();
  int step = 0;
  for (auto _ : state) {
    services.Move(step++);
    cMapEntity::UpdateAll(kStep);
  }
  state.counters["entities"] = cMapEntity::GetCount();
  // The entities go while the services are still registered, and the pointer is cleared before the
  // local services object is destroyed.
  cMapEntity::DestroyAll();
  SetMapEntityServices(nullptr);
}
BENCHMARK(UpdateAll);

void BareBoxTests(benchmark::State& state) {
  BenchServices services;
  std::vector<cVector3> centres;
  std::vector<cVector3> halves;
  for (int i = 0; i < kEach; ++i) {
    centres.push_back(Centre(i));
    halves.push_back(cVector3(3, 3, 0.5f));
    centres.push_back(Centre(i));
    halves.push_back(cVector3(2, 2, 1));
    centres.push_back(Centre(i) + cVector3(50.0f, 0.0f, 0.0f));
    halves.push_back(cVector3(1, 1, 1));
  }
  int step = 0;
  for (auto _ : state) {
    services.Move(step++);
    int inside = 0;
    // 300 boxes against six vehicles make 1800 tests per iteration, with identity axes for every
    // box.
    for (size_t b = 0; b < centres.size(); ++b) {
      for (int p = 0; p < kPlayers; ++p) {
        inside += MapEntityBoxContains(centres[b], halves[b], kMatrix33Identity, services.mBoxes[p]) ? 1 : 0;
      }
    }
    benchmark::DoNotOptimize(inside);
  }
}
BENCHMARK(BareBoxTests);

}  // namespace
