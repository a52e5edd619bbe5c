// The demo mini car (Content/vehicles/Cars/Mini_Car) as the game runs it, 1
// and 8 at a time on the scenes' skin with a driver that gives no input,
// kept awake:
// - CarSubstep: one world step of the object lists (input processing, every
//   substep hook of the cars and their parts);
// - CarUpdate: the cars' frame update (render frame, the steering wheel,
//   parts and wheels placed, blur and bounds) and player update;
// - BareBonusCarModelSubstep (baseline): as many bare car models stepped in
//   the physics tests' four-wheel world, without the vehicle around them.
// "per_car" is the time divided by the cars. A run whose cars crash or leave
// the floor reports an error instead of a time.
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
#include "tests/physics/FourWheelScene.h"
#include "tests/support/SceneSkin.h"
#include "vehicles/Car.h"
#include "vehicles/VehiclePlayer.h"
#include "vehicles/VehicleServices.h"
#include "world/ObjectList.h"
#include "world/WorldSimClient.h"
#include "worldfx/points/Points.h"
#include "worldfx/vehiclefx/VehicleFx.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;

class IdlePlayer : public VehiclePlayer {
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

struct CarStage {
  benchframe::ContentFrame frame;
  cTextureManager textures;
  ModelManager models{256};
  std::vector<uint8_t> skinBytes;
  CollisionTriMesh skin;
  LevelCollision level;
  std::unique_ptr<WorldGrid> grid;
  cSimWorld sim;
  Services services;
  std::vector<std::unique_ptr<IdlePlayer>> players;
  std::vector<Car*> cars;

  explicit CarStage(int n) {
    ObjectList::InitDefaults();
    SetTextureManager(&textures);
    SetModelManager(&models);
    InstallPointFileHooks();
    InstallVehicleRenderHooks();
    SetVehicleServices(&services);
    InstallWorldSimClient();
    BodyContact::InitPool(BodyContact::kPoolSize,
                          BodyContact::WorldReserveFor(ObjectList::kDefaultPhysicalDynamicSize));
    VehicleContact::InitPool(VehicleContact::kPoolSize + 4 * n);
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
      players.push_back(std::make_unique<IdlePlayer>());
      cars.push_back(MakeCar(players.back().get(), 0, "Mini_Car", Place(i), kMatrix33Identity));
    }
    for (int i = 0; i < 30; ++i) Step();
  }
  ~CarStage() {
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
    for (Car* car : cars) {
      car->Update();
      car->PlayerUpdate(kStep);
    }
  }
  bool Sound() const {
    for (const Car* car : cars)
      if (car == nullptr || car->mModel.mbCrashed != 0 || car->mModel.mGroundContacts != 4) return false;
    return true;
  }
};

void Report(benchmark::State& state, int n, bool sound) {
  if (!sound) {
    state.SkipWithError("a car crashed or left the floor");
    return;
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
  state.counters["per_car"] =
      benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void CarSubstep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  CarStage stage(n);
  for (auto _ : state) stage.Step();
  Report(state, n, stage.Sound());
}
BENCHMARK(CarSubstep)->Arg(1)->Arg(8);

void CarUpdate(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  CarStage stage(n);
  for (auto _ : state) stage.Update();
  Report(state, n, stage.Sound());
}
BENCHMARK(CarUpdate)->Arg(1)->Arg(8);

// Baseline: bare car models in the physics tests' four-wheel world.
void BareBonusCarModelSubstep(benchmark::State& state) {
  four_wheel_scene::FourWheelWorld world;
  EnableDeactivation = 0;
  const int n = static_cast<int>(state.range(0));
  VehicleContact::InitPool(VehicleContact::kPoolSize + 4 * n);
  std::vector<std::unique_ptr<four_wheel_scene::Car>> cars;
  for (int i = 0; i < n; ++i) {
    cars.push_back(std::make_unique<four_wheel_scene::Car>());
    cars.back()->Place(Place(i));
    world.Add(*cars.back());
  }
  world.Run(0.5f);
  for (auto _ : state) world.Frame();
  bool sound = true;
  for (const auto& car : cars) sound = sound && car->model.mbCrashed == 0 && car->model.mGroundContacts == 4;
  EnableDeactivation = 1;
  Report(state, n, sound);
}
BENCHMARK(BareBonusCarModelSubstep)->Arg(1)->Arg(8);

}  // namespace
