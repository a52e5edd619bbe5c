// The demo dirt bike (Content/vehicles/bikes/TestDirtBike) as the game runs
// it, 1 and 8 at a time on the scenes' skin, each standing on its brakes with a
// driver that gives no input, and kept awake:
// - MotorbikeSubstep: one world step of the object lists (input processing,
//   every substep hook of the bikes and their parts);
// - MotorbikeUpdate: the bikes' frame update (the rider pose, steering, the
//   animated parts, wheels and parts placed, blur and bounds) and their
//   player update;
// - BareModelSubstep (baseline): the same number of bare stunt-bike models
//   stepped in their own test world, without the vehicle around them.
// "per_bike" is the time divided by the bikes. A run whose bikes crash or
// leave the floor reports an error instead of a time.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/ContentFrame.h"
#include "physics/body/BodyContact.h"
#include "physics/collision/CollisionTriMesh.h"
#include "physics/collision/LevelCollision.h"
#include "physics/sim/WorldGrid.h"
#include "physics/sim/cSimWorld.h"
#include "physics/vehicle/VehicleContact.h"
#include "render/model/Model.h"
#include "render/texstore/Texstore.h"
#include "tests/physics/BikeScene.h"
#include "tests/support/SceneSkin.h"
#include "vehicles/Motorbike.h"
#include "vehicles/VehiclePlayer.h"
#include "vehicles/VehicleServices.h"
#include "world/ObjectList.h"
#include "world/WorldSimClient.h"
#include "worldfx/points/Points.h"
#include "worldfx/vehiclefx/VehicleFx.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;

// A driver that gives no input: the bike holds itself on both brakes (a
// held brake would select reverse after 0.4 s and ride off).
class BrakingPlayer : public VehiclePlayer {
 public:
  bool HasDriver() override { return true; }
  void RunDriver(float, VehicleControls& controls) override { controls = VehicleControls(); }
  int32_t GetControllerType() override { return kControllerPad; }
  int32_t GetPlayerIndex() override { return 0; }
};

class Services : public VehicleServices {
 public:
  int32_t GetParticipantCount() override { return 2; }
  float GetFrameTime() override { return kStep; }
};

cVector3 Place(int i) {
  return {static_cast<float>(i % 4) * 10.0f - 15.0f, 0.6f, static_cast<float>(i / 4) * 20.0f - 60.0f};
}

// The world the bikes ride in, as the level world runs it.
struct BikeStage {
  benchframe::ContentFrame frame;
  cTextureManager textures;
  ModelManager models{256};
  std::vector<uint8_t> skinBytes;
  CollisionTriMesh skin;
  LevelCollision level;
  std::unique_ptr<WorldGrid> grid;
  cSimWorld sim;
  Services services;
  std::vector<std::unique_ptr<BrakingPlayer>> players;
  std::vector<Motorbike*> bikes;

  explicit BikeStage(int n) {
    ObjectList::InitDefaults();
    SetTextureManager(&textures);
    SetModelManager(&models);
    InstallPointFileHooks();
    InstallVehicleRenderHooks();
    SetVehicleServices(&services);
    InstallWorldSimClient();
    BodyContact::InitPool(BodyContact::kPoolSize,
                          BodyContact::WorldReserveFor(ObjectList::kDefaultPhysicalDynamicSize));
    VehicleContact::InitPool(VehicleContact::kPoolSize);
    WorldGravity = kDefaultGravity;
    scene_skin::PublishSceneMaterials();
    skinBytes = scene_skin::BuildSceneSkin();
    skin.SetSkinData(skinBytes.data(), skinBytes.size());
    level.mpSkin = &skin;
    SetLevelCollision(&level);
    grid = std::make_unique<WorldGrid>(skin.mBounds, WorldGrid::kGameRecordCount, WorldGrid::kGameInitialNodes,
                                       WorldGrid::kGameNodeBlockSize);
    SetWorldGrid(grid.get());
    EnableDeactivation = 0;
    for (int i = 0; i < n; ++i) {
      players.push_back(std::make_unique<BrakingPlayer>());
      bikes.push_back(MakeMotorbike(players.back().get(), 0, "TestDirtBike", Place(i), kMatrix33Identity));
    }
    for (int i = 0; i < 30; ++i) Step();
  }
  ~BikeStage() {
    ObjectList::DeleteAutoDeleteEntities();
    ObjectList::Shutdown();
    EnableDeactivation = 1;
    SetWorldGrid(nullptr);
    grid.reset();
    SetLevelCollision(nullptr);
    PublishSurfacePhysics(nullptr, nullptr, 0);
    SetSimWorldClient(nullptr);
    SetVehicleServices(nullptr);
    RemoveVehicleRenderHooks();
    RemovePointFileHooks();
    models.PurgeUnreferenced();
    SetTextureManager(nullptr);
    SetModelManager(nullptr);
  }

  void Step() {
    sim.Step(kStep, 0);
    sim.mCarriedTime = sim.mRemainder;
  }
  void Update() {
    for (Motorbike* bike : bikes) {
      bike->Update();
      bike->PlayerUpdate(kStep);
    }
  }
  bool Sound() const {
    for (const Motorbike* bike : bikes)
      if (bike == nullptr || bike->mModel.mbCrashed != 0 || bike->mModel.mGroundContacts != 2) return false;
    return true;
  }
};

void Report(benchmark::State& state, int n, bool sound) {
  if (!sound) {
    state.SkipWithError("a bike crashed or left the floor");
    return;
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
  state.counters["per_bike"] =
      benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void MotorbikeSubstep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  BikeStage stage(n);
  for (auto _ : state) stage.Step();
  Report(state, n, stage.Sound());
}
BENCHMARK(MotorbikeSubstep)->Arg(1)->Arg(8);

void MotorbikeUpdate(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  BikeStage stage(n);
  for (auto _ : state) stage.Update();
  Report(state, n, stage.Sound());
}
BENCHMARK(MotorbikeUpdate)->Arg(1)->Arg(8);

// Baseline: bare models in the physics tests' bike world.
void BareModelSubstep(benchmark::State& state) {
  bike_scene::BikeWorld world;
  EnableDeactivation = 0;
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) world.AddBike(Place(i) + cVector3(0.0f, bike_scene::kRideHeight - 0.6f, 0.0f));
  world.Run(0.5f);
  for (auto _ : state) world.mSim.Step(kStep, 0);
  bool sound = true;
  for (const auto& bike : world.mBikes) sound = sound && bike->mBike.mbCrashed == 0 && bike->mBike.mGroundContacts == 2;
  EnableDeactivation = 1;
  Report(state, n, sound);
}
BENCHMARK(BareModelSubstep)->Arg(1)->Arg(8);

}  // namespace
