// Cameras: the follow camera's whole update (a vehicle riding over a floor
// and ramp skin like the demo level's) beside its three smoothing steps
// alone; the cameras' segment test (skin, Smashing and Colliding lists)
// beside the level skin's own ray cast.
#include <benchmark/benchmark.h>

#include <vector>

#include "Kiln/DebugOutput.h"
#include "Platform/System.h"
#include "physics/collision/CollisionTriMesh.h"
#include "physics/collision/LevelCollision.h"
#include "physics/sim/cSimWorld.h"
#include "vehicles/VehiclePlayer.h"
#include "world/ObjectList.h"
#include "worldfx/cameras/CameraHost.h"
#include "worldfx/cameras/CameraKinds.h"
#include "worldfx/cameras/FollowCamera.h"
#include "worldfx/cameras/cCameraDirector.h"

namespace {

class RidingPlayer : public VehiclePlayer {
 public:
  bool GetCameraVehicleView(CameraVehicleView& out) override {
    out = view;
    // Set after the copy, which would otherwise overwrite it with the view's own name.
    out.mpCameraSettingsName = "Bench";
    return true;
  }
  CameraVehicleView view;
};

class BenchHost : public CameraHost {
 public:
  // Returns the same player for whatever pointer it is asked about and never reads through that
  // pointer.
  VehiclePlayer* GetVehiclePlayer(Player*) override { return &player; }
  RidingPlayer player;
};

// A floor 40 wide and 200 long and a ramp up from z = 30.
struct DemoSkin {
  std::vector<CollisionTriangle> triangles;
  CollisionTriMesh mesh;
  LevelCollision level;
  // All the triangles must be in the list before the mesh is built from it. The skin is then made
  // the global level collision, which is how the camera code reaches it without being passed it.
  DemoSkin() {
    Quad({-20, 0, -100}, {-20, 0, 100}, {20, 0, 100}, {20, 0, -100});
    Quad({-4, 0, 30}, {-4, 3, 40}, {4, 3, 40}, {4, 0, 30});
    mesh.Create(triangles.data(), static_cast<int32_t>(triangles.size()), CollisionTriMesh::kModelLeafSize);
    level.mpSkin = &mesh;
    SetLevelCollision(&level);
  }
  // Clears the global pointer before the level and the mesh it leads to are destroyed.
  ~DemoSkin() { SetLevelCollision(nullptr); }
  // Splits the quad along the diagonal from a to c, and both halves keep the same winding. For the
  // floor, (b - a) x (c - a) points straight up, so corners of a new quad should be given in the
  // same turning order.
  void Quad(const cVector3& a, const cVector3& b, const cVector3& c, const cVector3& d) {
    CollisionTriangle t;
    t.Set(a, b, c, 0);
    triangles.push_back(t);
    t.Set(a, c, d, 0);
    triangles.push_back(t);
  }
};

void SetValues(cFollowCameraSettings& s) {
  using S = cFollowCameraSettings;
  s[S::kCollisionRadius] = 0.4f;
  s[S::kMaxCamCollDistanceNear] = 1.0f;
  s[S::kMaxCamCollDistanceFar] = 3.0f;
  s[S::kTweakRightRateScale] = 120.0f;
  s[S::kTargetPosTimescale] = 0.05f;
  s[S::kLookOriTimescale] = 0.4f;
  s[S::kCamPosTimescale] = 0.1f;
  s[S::kCamSmoothingLookaheadFrac] = 0.5f;
  s[S::kLookPosHeightOffset] = 1.0f;
  s[S::kDistanceToTarget] = 4.5f;
  s[S::kSpeedMultiplier] = 0.4f;
  s[S::kHeight] = 1.0f;
  s[S::kLensParamStopped1] = 0.8f;
  s[S::kLensParamMoving1] = 0.9f;
  s[S::kLensParamSpeed] = 30.0f;
}

void BM_FollowCameraUpdate(benchmark::State& state) {
  Platform::SetDebugEcho(false);
  DisableDebugOutput();
  ObjectList::InitDefaults();
  DemoSkin skin;
  BenchHost host;
  SetCameraHost(&host);
  {
    // The inner block makes the world and the director end before the camera host is cleared and
    // the object lists are shut down.
    cSimWorld world;
    cCameraDirector director;
    host.player.view.mPosition = {0, 0.5f, -50};
    host.player.view.mVelocity = {0, 0, 15};
    director.SetPlayer(reinterpret_cast<Player*>(&host));
    director.SetType(cCameraDirector::kTypeFollow);
    director.GetGroup()->SetActiveCamera(cFollowCameraGroup::kChase);
    SetValues(director.GetGroup()->GetFollowCamera()->GetSettings());
    for (auto _ : state) {
      // A quarter unit per step of 1/60 s is 15 units a second, which agrees with the velocity set
      // above. From z = -50 the vehicle takes 521 steps to pass 80 and jump back, and that jump is
      // part of what is measured.
      host.player.view.mPosition.z += 0.25f;
      if (host.player.view.mPosition.z > 80.0f) host.player.view.mPosition.z = -50.0f;
      host.player.view.mBodyPosition = host.player.view.mPosition;
      director.UpdateAll(1.0f / 60.0f);
      benchmark::DoNotOptimize(director.GetRenderCamera());
    }
  }
  SetCameraHost(nullptr);
  ObjectList::Shutdown();
}
BENCHMARK(BM_FollowCameraUpdate);

// The smoothing the update does per step: offset, target, orientation.
void BM_FollowCameraSmoothingOnly(benchmark::State& state) {
  // The values and their rates carry over from one step to the next, so they live outside the
  // loop; reset each time, the smoothing would never get past its first step.
  cVector3 offset{0, 0, 0}, offsetRate{0, 0, 0}, target{0, 0, 0}, targetRate{0, 0, 0};
  cMatrix33 orientation = kMatrix33Identity, orientationRate = kMatrix33Identity;
  float z = 0.0f;
  for (auto _ : state) {
    z += 0.25f;
    SmoothCD(offset, offsetRate, 1.0f / 60.0f, cVector3(0, 0, 0), 0.5f);
    // The goal moves on with z at the speed the vehicle has in the full update, so the smoothing
    // keeps chasing and does not settle.
    SmoothCD(target, targetRate, 1.0f / 60.0f, cVector3(0, 0.5f, z), 0.05f);
    SmoothCD(orientation, orientationRate, 1.0f / 60.0f, kMatrix33Identity, 0.05f);
    benchmark::DoNotOptimize(target);
    benchmark::DoNotOptimize(orientation);
  }
}
BENCHMARK(BM_FollowCameraSmoothingOnly);

void BM_CameraProbeRayCast(benchmark::State& state) {
  // The probe also goes through the Smashing and Colliding lists, so they must be set up first;
  // here nothing is added to them.
  ObjectList::InitDefaults();
  DemoSkin skin;
  float x = -10.0f;
  for (auto _ : state) {
    x = x > 10.0f ? -10.0f : x + 0.1f;
    // The line falls 1 over a run of 60. With x between -4 and 4 it meets the ramp near z = 33.7
    // at a height of 1.1; further out it has only come down to 1 by z = 40, still above the floor.
    // The sweep of x therefore mixes hits and misses.
    benchmark::DoNotOptimize(CameraProbe::RayCast({x, 2, -20}, {0, -1, 60}, nullptr));
  }
  ObjectList::Shutdown();
}
BENCHMARK(BM_CameraProbeRayCast);

void BM_LevelSkinRayCast(benchmark::State& state) {
  DemoSkin skin;
  float x = -10.0f;
  for (auto _ : state) {
    x = x > 10.0f ? -10.0f : x + 0.1f;
    // The same rays as in the probe's benchmark, put straight to the mesh, so the difference
    // between the two is the cost of the probe around it. Keep the two sweeps alike.
    benchmark::DoNotOptimize(skin.mesh.RayCast({x, 2, -20}, {0, -1, 60}, nullptr, 0));
  }
}
BENCHMARK(BM_LevelSkinRayCast);

}  // namespace
