// The replay recorder's frame with 550 entities recording (each takes its
// step of the record clock, a frame, and a record from the segment ring),
// beside a bare copy of the same bytes; and the world emitter's frame of 60
// zone entries beside a bare loop over the same zone sums.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Platform/System.h"
#include "audio/GameSoundSystem.h"
#include "audio/SoundCueDatabase.h"
#include "audio/SoundLookupTable.h"
#include "audio/WorldSoundEmitter.h"
#include "audio/cSoundResourceManager.h"
#include "core/files/Files.h"
#include "game/replay/Replay.h"
#include "world/Entity.h"
#include "world/ObjectList.h"
#include "world/WorldHooks.h"

namespace {

constexpr int32_t kEntities = ReplayRecorder::kMaxEntities;
// A power of two, so the step is exact in binary, and times the entities' rate of 64 it makes
// exactly one record frame per update with no drift.
constexpr float kDt = 1.0f / 64.0f;
// Must not exceed the size of mPose, which Write copies from: four vectors of three floats, 4 * 12
// = 48 bytes.
constexpr int32_t kRecordBytes = 48;

struct FixedStep : ReplayInputs {
  float GetFrameTime() override { return kDt; }
  float GetRealFrameTime() override { return kDt; }
  bool IsFirstRiderOffVehicle() override { return false; }
};

// A pose of 48 bytes a frame, copied into the recorder's memory.
class BenchEntity : public Entity {
 public:
  BenchEntity() : Entity(kEntityKindModelEntity) {}
  const cVector3& GetPosition() const override { return mPose[0]; }
  const cMatrix33& GetOrientation() const override { return mOrientation; }
  float GetReplayRate() override { return 64.0f; }
  // The record size is set before the first Write, which already reserves and allocates from the
  // recorder.
  void ReplayBeginRecording(int32_t frame) override {
    Entity::ReplayBeginRecording(frame);
    mReplayRecordSize = kRecordBytes;
    Write();
  }
  void ReplayRecordFrame(float, int32_t) override { Write(); }
  // Reserve, allocate, fill, then link: the record is linked after its bytes are in place. If
  // Alloc returns null, nothing is copied or linked for that frame.
  void Write() {
    ReplayReserve();
    if (void* memory = GetReplayHooks().Alloc(kRecordBytes)) {
      std::memcpy(memory, mPose, kRecordBytes);
      ReplayLinkRecord(memory);
    }
  }
  cVector3 mPose[4] = {};
  cMatrix33 mOrientation{};
};

// The order matters: the object list needs room before any entity is made, and the recorder gets
// its inputs before it is initialised and first updated. The entities come last, when recording is
// already enabled.
struct Recording {
  Recording() {
    ObjectList::Init(kEntities + 10, 10, 10, 10, 10, 10, 10, 10, 10, 1, 10, 10);
    ReplayRecorder::SetInputs(&inputs);
    ReplayRecorder::Initialise();
    ReplayRecorder::Enable();
    ReplayRecorder::Update();
    for (int32_t i = 0; i < kEntities; ++i) entities.push_back(new BenchEntity());
  }
  FixedStep inputs;
  std::vector<BenchEntity*> entities;
};

void BM_ReplayRecord550(benchmark::State& state) {
  // Made once and never deleted. The library may call this function several times, and the
  // recorder was given a pointer to the inputs inside this object.
  static Recording* r = new Recording();
  int32_t frame = 0;
  for (auto _ : state) {
    const float x = float(frame++);
    for (BenchEntity* e : r->entities) {
      e->mPose[0].x = x;
      // Every entity is updated first, then the recorder's own Update closes the iteration.
      ReplayRecorder::UpdateObject(e);
    }
    ReplayRecorder::Update();
    benchmark::DoNotOptimize(ReplayRecorder::GetBytesUsed());
  }
  // With 550 entities an iteration counts 550 * 48 = 26400 bytes, the same figure as the memcpy
  // baseline, so the two rates compare directly.
  state.SetBytesProcessed(state.iterations() * kEntities * kRecordBytes);
}
BENCHMARK(BM_ReplayRecord550);

// The baseline: the same bytes copied into one buffer.
void BM_ReplayMemcpy550(benchmark::State& state) {
  std::vector<unsigned char> from(size_t(kEntities) * kRecordBytes, 1);
  // A destination of two segments makes the writes move through memory as a ring does, instead of
  // hitting the same few cache lines each time.
  std::vector<unsigned char> to(size_t(ReplayRecorder::kSegmentBytes) * 2);
  size_t cursor = 0;
  for (auto _ : state) {
    for (int32_t i = 0; i < kEntities; ++i) {
      // Wraps before the copy, so a record is never split across the end; a tail shorter than 48
      // bytes is left unused.
      if (cursor + kRecordBytes > to.size()) cursor = 0;
      std::memcpy(to.data() + cursor, from.data() + size_t(i) * kRecordBytes, kRecordBytes);
      cursor += kRecordBytes;
    }
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(state.iterations() * kEntities * kRecordBytes);
}
BENCHMARK(BM_ReplayMemcpy550);

constexpr int32_t kEntries = WorldSoundEmitter::kEntries;

// Builds the sound world in order of dependence: the clock and stream thread settings precede the
// first use of the sound system, the lookup table holds "tone" before the cue naming it is loaded,
// and the cue exists before entries refer to it by hash.
struct Ambience {
  Ambience() {
    Platform::UseVirtualCounter(true, 0);
    cSoundResourceManager::SetStreamThreadEnabled(false);
    sound = GetGameSoundSystem();
    SoundLookupTable* table = sound->GetLookupTable();
    table->Create(1);
    table->AddElement("tone", 0, 0);
    table->InitData();
    const std::string cues =
        "<Root FileVersion=\"1.0\"><SoundCues>"
        "<Cue CueName=\"Hum\" NumberOfSounds=\"1\" SoundName1=\"tone\" IsLooping=\"1\" Is3D=\"1\" />"
        "</SoundCues></Root>";
    SoundCueDatabase::Create();
    // A writable copy of the text, which has to stay alive while the stream reads from it.
    std::vector<char> bytes(cues.begin(), cues.end());
    cFixedMemoryStream stream(bytes.data(), uint32_t(bytes.size()), int32_t(bytes.size()), kOpenRead);
    SoundCueDatabase::Get()->LoadFromStream(&stream, table);
    emitter = sound->CreateWorldEmitter();
    for (int32_t i = 0; i < kEntries; ++i) {
      // Entries stand 10 units apart along x, so with 60 of them the last is at 590.
      const cVector3 at(float(10 * i), 0.0f, 0.0f);
      emitter->AddEntry(HashCueName("Hum"), 1.0f, 1.0f, 1, i % 2, at, cVector3(3, 3, 3), cVector3(20, 20, 20),
                        kMatrix33Identity);
      positions.push_back(at);
    }
    sound->Update(kDt);
  }
  GameSoundSystem* sound = nullptr;
  WorldSoundEmitter* emitter = nullptr;
  std::vector<cVector3> positions;
};

// Both emitter benchmarks share this one scene, built on first use and never freed, so the set-up
// happens once however often they are run.
Ambience& GetAmbience() {
  static Ambience* ambience = new Ambience();
  return *ambience;
}

void BM_WorldEmitterUpdate60(benchmark::State& state) {
  Ambience& a = GetAmbience();
  for (auto _ : state) {
    a.emitter->Update(kDt);
    benchmark::DoNotOptimize(a.emitter->GetZoneMusicDuck());
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_WorldEmitterUpdate60);

// The baseline: each entry's sphere zone against one listener, summed.
void BM_ZoneSums60(benchmark::State& state) {
  Ambience& a = GetAmbience();
  const cVector3 listener(0.0f, 0.0f, 0.0f);
  // The lengths are the half-diagonals of the zone boxes, about 5.2 and 34.6.
  const float inner = cVector3(3, 3, 3).Length(), outer = cVector3(20, 20, 20).Length();
  for (auto _ : state) {
    float sum = 0.0f;
    for (const cVector3& at : a.positions) {
      const float d = (listener - at).Length();
      // Full weight inside the inner radius, a linear fall to zero at the outer one. The entry at
      // 10 gives 1 - (10 - 5.2) / 29.4, about 0.84; from 40 onwards the entries add nothing,
      // though their distances are still computed.
      sum += d < inner ? 1.0f : (d < outer ? 1.0f - (d - inner) / (outer - inner) : 0.0f);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_ZoneSums60);

}  // namespace
