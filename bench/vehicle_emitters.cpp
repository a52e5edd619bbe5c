// The motorbike emitter's Update for 8 bikes (wheel dust, contacts, exhaust,
// crash burst) beside allocating and emitting the same kind of particles
// directly; the fire strips' Build of 32 full rings beside copying the same
// vertices.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Kiln/cHandleTable.h"
#include "bench/support/ContentFrame.h"
#include "particles/ParticleChannels.h"
#include "particles/ParticleManager.h"
#include "particles/ParticleSystemLoader.h"
#include "particles/cParticleSystem.h"
#include "render/immediate/Immediate.h"
#include "worldfx/effects/StripRenderer.h"
#include "worldfx/vehiclefx/VehicleEmitters.h"

namespace {

using namespace benchframe;

// Two pairs of benchmarks are held here, each a real workload beside a plain baseline. The first
// pair runs eight bike emitters, or feeds three particle systems by hand, and closes each frame
// with one particle manager update. The second builds the vertices of a full set of fire rings, or
// copies as many vertices with memcpy. Each benchmark makes its ContentFrame first, so its other
// objects are destroyed while the graphics are still up. The inputs are set up once, outside the
// timed loops.
constexpr int kBikes = 8;

// The level's particle systems from the content's descriptions.
struct LevelSystems {
  // Members are constructed before this body runs, so the handle table and the manager exist by
  // the time the descriptions load.
  LevelSystems() { loader.LoadFile("Settings\\Particles.xml"); }
  cHandleTable table{kHandleTableSlots};
  ParticleManager particles{80};
  ParticleSystemLoader loader;
};

// The vehicles point at dirt and the emitters are given the vehicles' addresses, all inside this
// object, so it must not be moved once built.
struct Bikes {
  Bikes() {
    for (int i = 0; i < kBikes; ++i) {
      EmitterVehicle& v = vehicles[i];
      v.mPosition = {float(i) * 3.0f, 0.0f, 5.0f};
      v.mVelocity = v.mPrevVelocity = {0.0f, 0.0f, 12.0f};
      v.mSpeed = 12.0f;
      // 6000 of 8000 puts the engine at three quarters of its range.
      v.mRevs = 6000.0f;
      v.mMaxRevs = 8000.0f;
      v.mThrottle = 1.0f;
      v.mCameraDistance = 5.0f;
      v.mOutletCount = 1;
      v.mWheelCount = 2;
      v.mContactCount = 2;
      // Bikes 1, 3, 5 and 7 are broken apart and the other four are whole, so both states are in
      // every frame.
      v.mbBrokenApart = i % 2;
      v.mImpactValue = 2000.0f;
      for (int w = 0; w < 2; ++w) {
        v.mWheels[w].mbOnGround = 1;
        v.mWheels[w].mSpinRate = 40.0f;
        v.mWheels[w].mpMaterial = &dirt;
        v.mContacts[w].mpMaterial = &dirt;
        v.mContacts[w].mNormal = {0.0f, 1.0f, 0.0f};
      }
      emitters.push_back(std::make_unique<EffectEmitterBike>(&v));
      emitters.back()->SetupAll();
    }
    // The wheels and contacts already hold dirt's address, so values written after the loop still
    // reach them.
    dirt.mWheelDustType = 0;
    dirt.mWheelDustProb = 1.0f;
    dirt.mWheelParticleType = 1;
    dirt.mWheelParticleDustProb = 1.0f;
    dirt.mSparkType = 0;
  }
  EmitterMaterial dirt;
  EmitterVehicle vehicles[kBikes];
  std::vector<std::unique_ptr<EffectEmitterBike>> emitters;
};

void BM_BikeEmitterUpdate(benchmark::State& state) {
  ContentFrame frame;
  LevelSystems systems;
  Bikes bikes;
  for (auto _ : state) {
    for (auto& e : bikes.emitters) e->Update(1.0f / 60.0f, 0);
    systems.particles.Update(1.0f / 60.0f);
  }
}
BENCHMARK(BM_BikeEmitterUpdate);

// The same systems fed directly: one dust, one spray and one exhaust
// particle per bike and frame, positions written through their channels.
void BM_DirectEmit(benchmark::State& state) {
  ContentFrame frame;
  LevelSystems systems;
  // The lookups by name happen once, outside the timing. A system that isn't found stays null and
  // is skipped below, which leaves the frame with less work.
  cParticleSystem* targets[3] = {systems.particles.FindSystem("DirtDust").Get(),
                                 systems.particles.FindSystem("GravelSpray").Get(),
                                 systems.particles.FindSystem("Exhaust").Get()};
  cFieldLayout::Handle position[3];
  for (int k = 0; k < 3; ++k)
    if (targets[k] != nullptr) position[k] = targets[k]->FindParameter(ParticleChannel::kPosition);
  for (auto _ : state) {
    for (int i = 0; i < kBikes; ++i)
      for (int k = 0; k < 3; ++k) {
        if (targets[k] == nullptr) continue;
        // A particle is allocated, filled in and then emitted, in that order. A null record is
        // passed over, so a frame emits at most 8 * 3 = 24 particles.
        char* record = targets[k]->AllocParticle();
        if (record == nullptr) continue;
        // A negative offset is taken to mean that the system has no position channel; the particle
        // is then emitted without one being written.
        if (position[k].mOffset >= 0) cFieldLayout::Field<cVector3>(record, position[k]) = {float(i), 0.0f, 5.0f};
        targets[k]->EmitParticle(record);
      }
    systems.particles.Update(1.0f / 60.0f);
  }
}
BENCHMARK(BM_DirectEmit);

// Gives every ring 80 points, 0.3 apart from x = 0 to 23.7, and updates it once before adding it.
// The renderer is handed the rings' addresses, and being declared after them it is destroyed
// first.
struct Rings {
  Rings() {
    for (FireTrailRing& ring : rings) {
      for (int i = 0; i < 80; ++i) ring.AddPoint({float(i) * 0.3f, 0.0f, 0.0f}, 0, 0);
      ring.Update(0.2f);
      renderer.Add(&ring);
    }
  }
  FireTrailRing rings[FireStripRenderer::kCapacity];
  FireStripRenderer renderer;
};

void BM_FireStripBuild(benchmark::State& state) {
  ContentFrame frame;
  Rings rings;
  // The rings aren't updated between passes, so each Build starts from the same points.
  for (auto _ : state) rings.renderer.Build(0.0f);
}
BENCHMARK(BM_FireStripBuild);

void BM_FireStripCopy(benchmark::State& state) {
  ContentFrame frame;
  // Sized for the renderer's full capacity of rings. The cast makes the product a size_t rather
  // than an int.
  std::vector<ImmediateVertex> from(size_t(FireStripRenderer::kVertices) * FireStripRenderer::kCapacity);
  std::vector<ImmediateVertex> to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(ImmediateVertex));
    // Marks the copy as used, so that the optimiser can't drop it.
    benchmark::DoNotOptimize(to.data());
  }
}
BENCHMARK(BM_FireStripCopy);

}  // namespace
