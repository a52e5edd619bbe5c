// One in-game frame in the running sub-state (cInGame::Update) with drawing
// and sound off, beside the same built updates called in a flat sequence:
// the difference is what the state's sub-state switches and the frame's
// other direct calls cost a frame.
// The world holds 100 balls resting on the scene skin, so that the world
// step (the largest of the updates) has its usual work in both.
#include <benchmark/benchmark.h>

#include "anim/AnimController.h"
#include "core/lua/Lua.h"
#include "game/session/Session.h"
#include "physics/sim/cSimWorld.h"
#include "tests/physics/PhysicsScene.h"
#include "tests/physics/SimWorldScene.h"
#include "world/ObjectList.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr int kBalls = 100;

// The program's services without the device.
class NoDrawingServices : public InGameServices {
 public:
  void InitDeviceStates() override {}
  void Present() override {}
  void ResetRenderStates() override {}
  void ClearTarget(uint32_t) override {}
  void RenderDisplay() override {}
  void CallFrameHook() override {}
  void UnbindTextures() override {}
  float TickStopwatch() override { return kStep; }
  void ZeroStopwatchFrameTime() override {}
};

struct Scene {
  Scene() {
    ObjectList::InitDefaults();
    AnimController::InitControllerList(AnimController::kControllerListNodes);
    for (int i = 0; i < kBalls; ++i) {
      const float x = static_cast<float>(i % 20) * 2.0f - 19.0f;
      const float z = static_cast<float>(i / 20) * 2.0f - 21.0f;
      world.AddBall({x, 0.495f, z}, 0.5f).mBody.mNoMovementDeactivationTime = 9e30f;
    }
  }
  ~Scene() { ObjectList::Shutdown(); }

  sim_scene::World world;
};

void InGameUpdate(benchmark::State& state) {
  Scene scene;
  NoDrawingServices services;
  cInGame game(&services);
  game.Enter();
  game.StartMission();
  for (int i = 0; i < 30; ++i) game.Update();  // settle
  for (auto _ : state) game.Update();
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(InGameUpdate);

// The same built updates in the frame's order, without the state.
void FlatUpdates(benchmark::State& state) {
  Scene scene;
  NoDrawingServices services;
  cInGame game(&services);  // its world is the one stepped
  cSimWorld* sim = GetSimWorld();
  GameSession& session = GetGameSession();
  for (int i = 0; i < 30; ++i) sim->Step(kStep, 0);
  for (auto _ : state) {
    session.VehicleChange().UpdateVehicleChange();
    FlushStartupMessages();
    ObjectList::UpdateLifeStates(kStep);
    sim->Step(kStep, 0);
    AnimController::UpdateAll(kStep);
    AnimController::PostUpdateAll(kStep);
    ObjectList::UpdateRenderables();
    ObjectList::PostUpdateAndReap();
    sim->mCarriedTime = sim->mRemainder;
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(FlatUpdates);

}  // namespace
