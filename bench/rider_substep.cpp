// A world substep of six riders on their vehicles: each rider's substep
// hooks (following the vehicle, its spheres placed two steps ahead, the
// crash contact scan over its contacts, the contact hand-over) and its frame
// step's sphere update from nine bone reads. Beside it the bare bone reads
// of the same six managers, so that the rider's own cost shows.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "anim/RiderAnimManager.h"
#include "physics/body/BodyContact.h"
#include "physics/vehicle/VehicleCollisionVolume.h"
#include "physics/vehicle/cPhysicalObject.h"
#include "vehicles/Rider.h"
#include "vehicles/TrickVehicle.h"
#include "vehicles/VehiclePlayer.h"
#include "world/ObjectList.h"

namespace {

constexpr int32_t kRiders = 6;
constexpr float kSubstep = 1.0f / 60.0f;

class BenchModel : public cPhysicalObject {
 public:
  const cVector3& GetLocalVelocity() const override { return mLocal; }
  cVector3 mLocal{0.0f, 0.0f, 12.0f};
};

struct ModelHolder {
  BenchModel mModel;
};

class BenchVehicle : private ModelHolder, public TrickVehicle {
 public:
  explicit BenchVehicle(VehiclePlayer* player) : TrickVehicle(kEntityKindTrickVehicle, &mModel) {
    SetPlayer(player);
    AttachCollisionVolume(mVolume);
    mModel.mLinearVelocity = {0.0f, 0.0f, 12.0f};
    mModel.mSpeed = 12.0f;
  }
  void PlayerUpdate(float) override {}
  void UpdateRide(const VehicleControls&, float, int32_t, int32_t) override {}
  void PlaceForRespot(const cVector3&, const cMatrix33&) override {}
  BenchModel& Model() { return mModel; }

  VehicleCollisionVolume mVolume;
};

class BenchPlayer : public VehiclePlayer {
 public:
  int32_t GetControllerType() override { return kControllerPad; }
  int32_t GetRiderId() override { return 1; }
};

struct Scene {
  Scene() {
    ObjectList::InitDefaults();
    BodyContact::InitPool(BodyContact::kPoolSize);
    for (int32_t i = 0; i < kRiders; ++i) {
      players.push_back(std::make_unique<BenchPlayer>());
      vehicles.push_back(std::make_unique<BenchVehicle>(players.back().get()));
      riders.push_back(std::make_unique<Rider>(players.back().get(), vehicles.back().get(), 2));
      const cVector3 at{10.0f * static_cast<float>(i), 0.0f, 0.0f};
      vehicles.back()->Model().mPosition = at;
      riders.back()->Reset(&at, &kMatrix33Identity);
      riders.back()->mContactGrace = 0;
    }
  }
  ~Scene() {
    riders.clear();
    vehicles.clear();
    ObjectList::Shutdown();
  }
  // Two world contacts on each rider: a wall, then level ground.
  void Contacts() {
    BodyContact::ResetPool();
    for (auto& rider : riders) {
      for (const cVector3& normal : {cVector3{1.0f, 0.0f, 0.0f}, cVector3{0.0f, 1.0f, 0.0f}}) {
        if (BodyContact* c = BodyContact::Alloc(&rider->mBody, nullptr)) {
          c->mNormal = normal;
          c->mDepth = 0.05f;
          c->Commit();
        }
      }
    }
  }

  std::vector<std::unique_ptr<BenchPlayer>> players;
  std::vector<std::unique_ptr<BenchVehicle>> vehicles;
  std::vector<std::unique_ptr<Rider>> riders;
};

void BM_RiderSubstepHooks(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    scene.Contacts();
    for (auto& rider : scene.riders) {
      rider->PostPhysicsAlways(kSubstep);
      rider->UpdateAttachments(kSubstep);
      rider->PreCollide(kSubstep);
      rider->ContactCallback();
      rider->UpdateCollisionSpheres();
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RiderSubstepHooks);

void BM_BareBoneReads(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    float sum = 0.0f;
    for (auto& rider : scene.riders) {
      const RiderAnimManager* manager = rider->GetAnimManager();
      for (const RiderSphereBone& bone : RiderSphereBones) sum += manager->GetBonePosition(bone.mBone).y;
      sum += manager->GetBonePosition(Rider::kReducedSphereBone).y;
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_BareBoneReads);

}  // namespace
