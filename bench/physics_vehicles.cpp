// One world substep (contact generation and the vehicle hooks) of a ridden
// ATV, car and trike circling on the scene skin, and of 1, 8 and 32 ATVs;
// the baseline is a plain body carrying as many spheres (four wheel spheres
// and three body spheres), stepped by the same world on the same skin.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "tests/physics/FourWheelScene.h"

namespace {

using namespace four_wheel_scene;

// Vehicles at least this far apart never meet.
constexpr float kSpacing = 12.0f;

cVector3 GridPosition(int i, float height) {
  return {static_cast<float>(i % 8) * kSpacing - 42.0f, height, static_cast<float>(i / 8) * kSpacing - 20.0f};
}

// Circling slowly: awake every substep, never leaving its patch of floor.
template <typename V>
void Circle(V& vehicle) {
  vehicle.SetControls(0.4f, 0.6f, 0.0f);
}

template <typename V>
void VehicleSubstep(benchmark::State& state, float height) {
  FourWheelWorld w;
  const int n = static_cast<int>(state.range(0));
  // Four wheel contacts per vehicle; the start-up's 100 would drop some.
  VehicleContact::InitPool(VehicleContact::kPoolSize + 4 * n);
  std::vector<std::unique_ptr<V>> vehicles;
  for (int i = 0; i < n; ++i) {
    vehicles.push_back(std::make_unique<V>());
    V& v = *vehicles.back();
    v.Place(GridPosition(i, height));
    w.Add(v);
    Circle(v);
  }
  w.Run(1.0f);  // settled and moving
  for (auto _ : state) w.Frame();
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

void ATVSubstep(benchmark::State& state) { VehicleSubstep<ATV>(state, 0.6f); }
void CarSubstep(benchmark::State& state) { VehicleSubstep<Car>(state, 0.75f); }
void TrikeSubstep(benchmark::State& state) { VehicleSubstep<Trike>(state, 0.6f); }
BENCHMARK(ATVSubstep)->Arg(1)->Arg(8)->Arg(32);
BENCHMARK(CarSubstep)->Arg(1);
BENCHMARK(TrikeSubstep)->Arg(1);

// Baseline: a plain body with the ATV's seven spheres resting on the skin,
// kept awake.
void PlainBodySubstep(benchmark::State& state) {
  FourWheelWorld w;
  const int n = static_cast<int>(state.range(0));
  const cSphere spheres[7] = {{{-0.5f, -0.3f, 0.7f}, 0.3f}, {{0.5f, -0.3f, 0.7f}, 0.3f}, {{-0.5f, -0.3f, -0.7f}, 0.3f},
                              {{0.5f, -0.3f, -0.7f}, 0.3f}, {{0.0f, 0.1f, 0.6f}, 0.4f},  {{0.0f, 0.1f, -0.6f}, 0.4f},
                              {{0.0f, 0.35f, 0.0f}, 0.4f}};
  std::vector<std::unique_ptr<sim_scene::TestEntity>> entities;
  std::vector<std::unique_ptr<physics_scene::SceneBody>> bodies;
  for (int i = 0; i < n; ++i) {
    bodies.push_back(std::make_unique<physics_scene::SceneBody>());
    physics_scene::SceneBody& b = *bodies.back();
    SetUpSphereBody(b.body, b.spheres, GridPosition(i, 0.6f), spheres, 7, 2.0f, 0.9f);
    b.body.mNoMovementDeactivationTime = 9e30f;
    b.body.mpCollisionVolume = &b.spheres;
    entities.push_back(std::make_unique<sim_scene::TestEntity>());
    sim_scene::TestEntity& e = *entities.back();
    e.mpBody = &b.body;
    e.mpVolume = &b.spheres;
    w.world.Add(e);
  }
  w.Run(1.0f);
  for (auto _ : state) w.Frame();
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(PlainBodySubstep)->Arg(1)->Arg(8)->Arg(32);

}  // namespace
