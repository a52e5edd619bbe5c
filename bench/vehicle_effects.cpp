// The effects objects of 8 bikes for a frame (spray, two skid strips, fire
// rings, the emitter and the lights) beside the same skid, spray and emitter
// calls made directly.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Kiln/cHandleTable.h"
#include "bench/support/ContentFrame.h"
#include "particles/ParticleManager.h"
#include "particles/ParticleSystemLoader.h"
#include "world/SurfaceMaterials.h"
#include "world/WorldHooks.h"
#include "worldfx/effects/ScreenDroplets.h"
#include "worldfx/effects/SkidMarkManager.h"
#include "worldfx/effects/TrailManager.h"
#include "worldfx/halos/Halos.h"
#include "worldfx/vehiclefx/VehicleEffects.h"
#include "worldfx/vehiclefx/VehicleEmitters.h"

namespace {

using namespace benchframe;

// Two benchmarks time one 1/60 s frame of eight sliding bikes, first through cBikeEffects and then
// through plain trail, skid and emitter calls. Both build a ContentFrame, then a World, then the
// vehicle states, and Fill gives both the same start. In a frame each bike is moved before its
// marks are laid, so every new point lies further on than the last, and the particle manager is
// updated once after the last bike. Strips, trails and particles carry over from one iteration to
// the next, so a frame depends on those before it.
constexpr int kBikes = 8;
constexpr float kStep = 1.0f / 60.0f;

class Points : public PointSet {
 public:
  const cVector3* FindPoint(const char* name) const override {
    // Callers get the address of these points, so they are static and outlive the call.
    static const cVector3 kBrake(0.0f, 0.8f, -0.6f), kHead(0.0f, 1.0f, 0.6f);
    // Wrapping the name in a string compares the text rather than the pointers; the name must not
    // be null. Other names than these two give null.
    if (std::string(name) == "BrakeLight_01") return &kBrake;
    if (std::string(name) == "HeadLight_01") return &kHead;
    return nullptr;
  }
};

// Owns the managers and the two mud materials. The VehicleEffectsWorld member holds only pointers
// to its neighbours, so a World must stay where it was constructed.
struct World {
  World() {
    loader.LoadFile("Settings\\Particles.xml");
    skids.Init(SkidMarkManager::kStrips, SkidMarkManager::kPointsPerStrip);
    trails.Init(TrailManager::kTrails);
    world.mpSkidMarks = &skids;
    world.mpTrails = &trails;
    world.mpHalos = &halos;
    world.mpDroplets = &droplets;
    SetVehicleEffectsWorld(&world);
    // The assignment replaces the whole struct, so it comes before the mud's own values; fields
    // not set below keep their defaults.
    mud = kDefaultSurfaceEffects;
    mud.mSkidType = kWheelSkidDirt;
    mud.mSkidColour = PackedColour(0xFF503010u);
    mud.mSprayType = kWheelSprayMud;
    mud.mSprayColour = PackedColour(0xC0604020u);
    mud.mSprayVel = 4.0f;
    mud.mSprayVelRand = 1.0f;
    emitterDirt.mWheelDustType = 0;
    emitterDirt.mWheelDustProb = 1.0f;
  }
  // Withdraws the global pointer before the members it leads to are destroyed.
  ~World() { SetVehicleEffectsWorld(nullptr); }
  cHandleTable table{kHandleTableSlots};
  ParticleManager particles{80};
  ParticleSystemLoader loader;
  SkidMarkManager skids;
  TrailManager trails;
  HaloManager halos;
  DropletSettings droplets;
  VehicleEffectsWorld world;
  SurfaceEffects mud{};
  EmitterMaterial emitterDirt;
};

// A bike braking hard and sliding on mud at 12 m/s.
void Fill(EffectsVehicleState& v, EmitterVehicle& e, const World& w, int i) {
  // The bikes stand 3 apart along x, from 0 for the first to 21 for the eighth.
  v.mPosition = {float(i) * 3.0f, 0.0f, 5.0f};
  v.mVelocity = {0.0f, 0.0f, 12.0f};
  v.mCameraDistance = 5.0f;
  v.mRideState = 1;
  v.mWheelCount = 2;
  v.mBrakeInput = 1.0f;
  for (int k = 0; k < 2; ++k) {
    EffectsWheel& wheel = v.mWheels[k];
    wheel.mbInContact = 1;
    wheel.mbSlideA = 1;
    wheel.mSlideA = 0.8f;
    // Points into the World rather than copying from it, so the World has to outlive every use of
    // the vehicle.
    wheel.mpMaterial = &w.mud;
    // Wheel 0 is ahead of the bike and wheel 1 behind it, as the travel is along +z. For bike 0
    // the front centre is (0, 0.33, 5.7) and its contact point, 0.33 lower, is (0, 0, 5.7).
    wheel.mCentre = v.mPosition + cVector3(0.0f, 0.33f, k == 0 ? 0.7f : -0.65f);
    wheel.mContactPosition = wheel.mCentre - cVector3(0.0f, 0.33f, 0.0f);
  }
  e.mPosition = v.mPosition;
  e.mVelocity = e.mPrevVelocity = v.mVelocity;
  e.mSpeed = 12.0f;
  e.mCameraDistance = 5.0f;
  e.mWheelCount = 2;
  for (int k = 0; k < 2; ++k) {
    e.mWheels[k].mbOnGround = 1;
    e.mWheels[k].mSpinRate = 40.0f;
    e.mWheels[k].mpMaterial = &w.emitterDirt;
  }
}

// Moves every bike on by a frame's travel (the marks and trails keep growing).
void Advance(EffectsVehicleState& v) {
  // A frame's travel is 12 / 60 = 0.2. The wheels store world positions, so they need the same
  // shift or they would stay behind the bike.
  v.mPosition.z += 12.0f * kStep;
  for (int k = 0; k < 2; ++k) {
    v.mWheels[k].mCentre.z += 12.0f * kStep;
    v.mWheels[k].mContactPosition.z += 12.0f * kStep;
  }
}

void BM_BikeEffectsFrame(benchmark::State& state) {
  ContentFrame frame;
  World world;
  Points points;
  EffectsVehicleState vehicles[kBikes];
  EmitterVehicle views[kBikes];
  std::vector<std::unique_ptr<cBikeEffects>> bikes;
  for (int i = 0; i < kBikes; ++i) {
    Fill(vehicles[i], views[i], world, i);
    // The effects object is given the address of the vehicle's state, which is how the later
    // Advance calls reach it. The arrays are declared before the bikes and so outlive them.
    bikes.push_back(std::make_unique<cBikeEffects>(&vehicles[i]));
    bikes.back()->SetEmitter(new EffectEmitterBike(&views[i]));
    bikes.back()->Init();
    bikes.back()->CreateLights(&points);
  }
  for (auto _ : state) {
    for (int i = 0; i < kBikes; ++i) {
      cBikeEffects& b = *bikes[size_t(i)];
      Advance(vehicles[i]);
      b.UpdateVisibility(kStep);
      b.UpdateGroundSpray();
      for (int k = 0; k < 2; ++k) b.UpdateSkidMarks(k, kStep);
      for (int k = 0; k < 2; ++k) b.UpdateFireTrail(k, kStep);
      b.Update(kStep, 0);
    }
    // Stands outside the bike loop: the particles of all eight bikes age by one step a frame, not
    // eight.
    world.particles.Update(kStep);
  }
}
BENCHMARK(BM_BikeEffectsFrame);

// The same skid points, spray points and emitter updates without the
// effects objects.
void BM_DirectCalls(benchmark::State& state) {
  ContentFrame frame;
  World world;
  EffectsVehicleState vehicles[kBikes];
  EmitterVehicle views[kBikes];
  std::vector<std::unique_ptr<EffectEmitterBike>> emitters;
  // One strip and one trail for each wheel. They start null, and each AddPoint result is passed
  // back in on the next frame so that the same mark goes on growing.
  SkidStrip* strips[kBikes][2] = {};
  Trail* sprays[kBikes][2] = {};
  for (int i = 0; i < kBikes; ++i) {
    Fill(vehicles[i], views[i], world, i);
    emitters.push_back(std::make_unique<EffectEmitterBike>(&views[i]));
    emitters.back()->SetupAll();
  }
  const cVector3 up(0.0f, 1.0f, 0.0f);
  for (auto _ : state) {
    for (int i = 0; i < kBikes; ++i) {
      EffectsVehicleState& v = vehicles[i];
      Advance(v);
      for (int k = 0; k < 2; ++k) {
        const EffectsWheel& w = v.mWheels[k];
        // The point is the wheel's centre lowered by its radius. The next argument leans to -2 in
        // x for the front wheel and to 2 for the rear; its 4 upwards equals the mud's mSprayVel.
        sprays[i][k] = world.trails.AddPoint(w.mCentre - up * w.mRadius, {k == 0 ? -2.0f : 2.0f, 4.0f, 0.0f},
                                             {0.0f, 0.0f, 0.0f}, kWheelSprayMud, 0xC0604020u, sprays[i][k], 0.0f, 0);
        // The colour is the mud's skid colour with an alpha of 0xCC, or 204, which is 0.8 of 255,
        // the same fraction as the wheels' mSlideA.
        strips[i][k] =
            world.skids.AddPoint(strips[i][k], w.mContactPosition, up, kWheelSkidDirt, 0xCC503010u, w.mSkidWidth);
      }
      emitters[size_t(i)]->Update(kStep, 0);
    }
    world.particles.Update(kStep);
  }
}
BENCHMARK(BM_DirectCalls);

}  // namespace
