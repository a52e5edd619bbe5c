// A world for the motorbike tests and benchmarks: the synthetic skin of
// tests/support/SceneSkin.h with a steep ramp face and a grindable rail
// added, stunt-bike entities (a cSCBModel with its vehicle collision volume),
// and a client that runs the motorbike's hooks in each substep as the
// vehicles do (PrePhysicsStep; ResolveContacts, Step, ApplyCollisionImpulses;
// Integrate) beside the plain bodies' passes, and the bikes' control update
// once per frame. Also the "bike.params" texts of the tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "physics/body/BodyContact.h"
#include "physics/collision/LevelCollision.h"
#include "physics/sim/WorldGrid.h"
#include "physics/sim/cSimWorld.h"
#include "physics/vehicle/ParamsText.h"
#include "physics/vehicle/SCBParams.h"
#include "physics/vehicle/VehicleCollisionVolume.h"
#include "physics/vehicle/VehicleContact.h"
#include "physics/vehicle/cSCBModel.h"
#include "tests/physics/SimWorldScene.h"

namespace bike_scene {

using namespace scene_skin;

constexpr float kStep = 1.0f / 60.0f;

// The shared file of the standard bike: the two-wheel base section with
// its curves, engine and gears, and the stunt block.
inline const char kSharedBikeParams[] = R"(// Shared tuning of the standard bikes
MASS 1.0 FRICTION 1.5 HARDNESS 0.2
WIDTH 0.7 HEIGHT 1.2 LENGTH 1.5
AIRRESISTANCE 1.3 AIRGRAVSCALE 1.5

NLEANANGLEBINS 10
LEANANGLECURVE 0.05 0.15 0.44 0.64 0.85 0.95 1.0 1.0 1.0 1.0
LEANANGLEMAX 55 LEANANGLEVELMAX 130 LEANANGLEFRICTIONSCALE 0.3
NLEANRATEBINS 10
LEANRATECURVE 0.7 0.6 0.5 0.4 0.4 0.4 0.4 0.4 0.36 0.35
LEANRATEMAXTORQUE 2.5 LEANRATEDAMPING 7 LEANRATEVELMAX 130
NTURNFORCEBINS 10
TURNFORCECURVE 0.0 1.0 0.9 0.8 0.75 0.75 0.75 0.75 0.75 0.75
TURNFORCEMAX 18 TURNFORCEVELMAX 60 TURNDRAGFORCEMAX 5

ENGINETORQUEMAX 0.8 ENGINEMINREVS 2000 ENGINEMAXREVS 15000 ENGINEREVRATE 5 ENGINEFRICTION 0.1
NENGINEBINS 10
ENGINETORQUECURVE 0.0 0.3 0.4 0.5 0.62 0.76 0.9 1.0 0.7 0.0
NGEARS 7
GEARRATIOS 0 0 0  4.8 12000 0  4.1 12000 5000  3.5 12000 5000  2.7 12000 5000  2.1 12000 5000  1.6 12000 5000
GEARMULTIPLIER 10 GEARCHANGETIME 0.3

WHEEL 0 WHEELOFFSET 0 -0.2 1 WHEELRADIUS 0.25 WHEELSTIFFNESS 250 WHEELDAMPING 18 WHEELSPINRATE 3
  BRAKEFORCEMAX 28 BRAKEVELMAX 50
WHEEL 1 WHEELOFFSET 0 -0.2 -1 WHEELRADIUS 0.25 WHEELSTIFFNESS 250 WHEELDAMPING 18 WHEELSPINRATE 3
  BRAKEFORCEMAX 15 BRAKEVELMAX 50
FRONTBRAKEBIAS 0.7
CRASHMAXCOLLISIONVEL 15 CRASHMAXSLIDEVEL 40 CRASHMAXANGVEL 3

SCB_BEGIN
  LEANRATE 4 LEANFORCE 0.5
  INAIRSTEERVELSCALE 3 INAIRSTEERDAMPING 1 INAIRLEANSCALE 1.5 INAIRLEANDAMPING 0.5
  INAIRSTEERTWISTSCALE 1 INAIRSTEERTWISTTORQUE 1 INAIRSTEERTWISTDAMPING 0.5
  HALFPIPESTEERTORQUESCALE 1 HALFPIPEANGDAMPING 0.3 HALFPIPEPLANEFORCESCALE 20
  WHEELIEACCSCALE 1 WHEELIETORQUE0MPH 12 WHEELIETORQUE100MPH 6 WHEELIERETURNTORQUE 0.5 WHEELIEDAMPING 0.3
  ENDOTORQUE 2 ENDODAMPING 0.3
  NITROADDMULTIPLIER 0.5 NITROMAXREVS 18000 NITROMAXTORQUE 1.2 NITRODURATION 3
  PRELOAD0MPH 300 PRELOAD100MPH 400 PRELOADRATE 2 PRELOADHOLDTIME 1
  LANDINGSTABINAIRRATE 1 LANDINGSTABMAX 2 LANDINGSTABDECAYRATE 2
  FRONTWHEELLOCKPOINT 0.3 REARWHEELLOCKPOINT 0.3 YAWDAMPING 0.5
  POWERDOWNWOBBLETORQUE 5
  CRASHMAXDOWNDELTAV 6 CRASHMAXSIDEDELTAVWITHBODY 4 CRASHMAXSIDEDELTAV 5
  CRASHMAXBACKDELTAV 6 CRASHMAXFWDDELTAV 6
  CAMERASETTINGSNAME Road
SCB_END
)";

// The bike's own file: a few values of its own on top of the shared ones.
inline const char kOwnBikeParams[] = R"(// A road bike
BIKETYPE 0
MASS 1.1
SCB_BEGIN
  BIKETYPE 0
  PRELOADRATE 2.5
  CAMERASETTINGSNAME RoadBike
SCB_END
)";

// Both passes of the loaders over one text, on a copy.
inline void ReadBikeText(SCBParams& params, const char* text) {
  std::string copy(text);
  ParseSCBParams(params, copy.data(), static_cast<uint32_t>(copy.size()));
  ReadTwoWheelParams(params, copy.data(), static_cast<uint32_t>(copy.size()));
}

// The record the tests ride: the shared file, then the own file.
inline SCBParams TestBikeParams() {
  SCBParams params;
  ReadBikeText(params, kSharedBikeParams);
  ReadBikeText(params, kOwnBikeParams);
  return params;
}

// Extra surfaces of the bike scene.
enum : uint32_t {
  // The grindable rail: material 32 for the wheels, 0x20 in the second
  // surface byte for the airborne search.
  kMaterialRail = cSCBModel::kGrindMaterial | (cSCBModel::kGrindSurfaceByte << 8),
};

// A steep face: 70° (normal y 0.34) rising along +z from z = 40, x 40..50,
// 8 high, topped by a vertical lip 2 high, as a quarter pipe ends; nothing
// behind them.
constexpr float kSteepFaceZ = 40.0f;
constexpr float kSteepFaceHeight = 8.0f;
constexpr float kSteepFaceRun = 2.9117f;  // 8 / tan 70°
constexpr float kSteepLipHeight = 2.0f;
// A rail 0.3 wide and 0.5 high along z from −40 to 0 at x = −40 (its
// triangles' chosen edges run along it).
constexpr float kRailX = -40.0f;
constexpr float kRailHalfWidth = 0.15f;
constexpr float kRailHeight = 0.5f;
constexpr float kRailStart = -40.0f;
constexpr float kRailEnd = 0.0f;

inline std::vector<uint8_t> BuildBikeSkin() {
  SkinWriter skin;
  AddSceneQuads(skin);
  const float z0 = kSteepFaceZ, z1 = kSteepFaceZ + kSteepFaceRun, h = kSteepFaceHeight;
  skin.AddQuad({40, 0, z0}, {40, h, z1}, {50, h, z1}, {50, 0, z0}, kMaterialGrippy);
  const float top = h + kSteepLipHeight;
  skin.AddQuad({40, h, z1}, {40, top, z1}, {50, top, z1}, {50, h, z1}, kMaterialGrippy);
  // Corners ordered so that each triangle's chosen edge (corner 1 − corner
  // 0) runs along the rail.
  const float xl = kRailX - kRailHalfWidth, xr = kRailX + kRailHalfWidth, y = kRailHeight;
  skin.Add({xl, y, kRailStart}, {xl, y, kRailEnd}, {xr, y, kRailEnd}, kMaterialRail);
  skin.Add({xr, y, kRailEnd}, {xr, y, kRailStart}, {xl, y, kRailStart}, kMaterialRail);
  return skin.Bytes();
}

// A two-wheeled vehicle as the vehicles make one: the handling model (the
// stunt bike, or the plain two-wheel model), its vehicle collision volume (a
// sphere per wheel, the record's body spheres, no hull) and the entity that
// owns them.
template <typename Model>
class TwoWheelEntity : public sim_scene::VehicleEntity {
 public:
  TwoWheelEntity() : sim_scene::VehicleEntity(&mBike) { mpVolume = &mVolume; }

  // Applies the record and builds the volume from it.
  void Setup(const SCBParams& params) {
    if constexpr (std::is_base_of_v<cSCBModel, Model>)
      mBike.ApplyParams(params);
    else
      mBike.ApplyParams(static_cast<const TwoWheelParams&>(params));
    mVolume.SetOwner(this);
    mVolume.mWheelSpheres.Allocate(cTwoWheelModel::kWheelCount);
    for (int32_t w = 0; w < cTwoWheelModel::kWheelCount; ++w)
      mVolume.mWheelSpheres.mpLocal[w].radius = mBike.mWheel[w].mRadius;
    std::vector<cSphere> spheres;
    for (int32_t i = 0; i < params.mNCollSpheres; ++i) {
      const cVector4& s = params.mCollSpheres[i];
      spheres.push_back(cSphere({s.x, s.y, s.z}, s.w));
    }
    mVolume.mCompound.mSpheres.CopySpheres(spheres.data(), static_cast<int32_t>(spheres.size()));
    mVolume.mCompound.mSpheres.mpOwner = &mBike;
  }

  // Respots the vehicle (model, volume and grid).
  void Place(const cVector3& position, const cMatrix33& rotation = kMatrix33Identity) {
    mBike.ResetToPose(position, rotation);
    mVolume.SetTransform(position, rotation);
    UpdateWorldGrid();
  }

  // Gives the vehicle a velocity as if it had been moving so: a stunt bike's
  // velocity history follows, so the first substep sees no jolt.
  void Launch(const cVector3& velocity, const cVector3& angular = {0, 0, 0}) {
    mBike.SetVelocity(velocity, angular);
    if constexpr (std::is_base_of_v<cSCBModel, Model>) {
      mBike.mLastVelocity = velocity;
      mBike.mPrevVelocity = velocity;
    }
  }

  Model mBike;
  VehicleCollisionVolume mVolume;
};

using BikeEntity = TwoWheelEntity<cSCBModel>;
using PlainTwoWheelEntity = TwoWheelEntity<cTwoWheelModel>;

// The client: the lists and passes of SimWorldScene.h's TestClient, with the
// bikes' hooks in their places. Every live entity gets its forces-pass hooks
// as the object lists give them (the models skip what a frozen body must
// not do); the plain bodies only while awake, as in TestClient.
class BikeClient : public sim_scene::TestClient {
 public:
  void AddBike(BikeEntity* bike) {
    Add(bike);
    mBikes.push_back(bike);
  }

  // The control update of the frame (its whole time, in seconds).
  void ProcessInputsPass(float time) override {
    for (BikeEntity* b : mBikes)
      if (b->GetLifeState() == SimEntity::kLifeLive) b->mBike.Simulate(time);
  }
  void PrePhysicsPass(float dt) override {
    for (BikeEntity* b : mBikes)
      if (b->GetLifeState() == SimEntity::kLifeLive) b->mBike.PrePhysicsStep(dt);
  }
  void ForcesPass(float dt) override {
    Collect();
    for (sim_scene::TestEntity* e : mLive) e->mpBody->ResolveContacts(dt);
    for (sim_scene::TestEntity* e : mLive) {
      if (BikeEntity* bike = AsBike(e))
        bike->mBike.Step(dt);
      else
        e->mpBody->ApplyGravity(dt);
    }
    for (sim_scene::TestEntity* e : mLive) e->mpBody->ApplyCollisionImpulses(dt);
  }
  void PostPhysicsPass(float dt, uint32_t) override {
    for (sim_scene::TestEntity* e : mLive) {
      if (e->mpBody->IsFrozen()) continue;
      e->mpBody->Integrate(dt);
      e->UpdateWorldGrid();
      e->mpVolume->MoveTo(e->mpBody->mPosition, e->mpBody->mRotation);
    }
  }

  std::vector<BikeEntity*> mBikes;

 private:
  BikeEntity* AsBike(sim_scene::TestEntity* e) const {
    for (BikeEntity* b : mBikes)
      if (b == e) return b;
    return nullptr;
  }
  // The live entities of the forces pass: every bike, other bodies while
  // awake.
  void Collect() {
    mLive.clear();
    for (sim_scene::TestEntity* e : mPhysical) {
      if (e->GetLifeState() != SimEntity::kLifeLive || e->mpBody == nullptr) continue;
      if (AsBike(e) == nullptr && e->mpBody->IsFrozen()) continue;
      mLive.push_back(e);
    }
  }
  std::vector<sim_scene::TestEntity*> mLive;
};

// The bike skin as the level, a grid over it, the pools and materials, the
// client and the world step.
class BikeWorld {
 public:
  BikeWorld() {
    BodyContact::InitPool(BodyContact::kPoolSize, BodyContact::WorldReserveFor(400));
    VehicleContact::InitPool(VehicleContact::kPoolSize);
    WorldGravity = kDefaultGravity;
    EnableCrash = 1;
    EnableDeactivation = 1;
    PublishSceneMaterials();
    mSkinBytes = BuildBikeSkin();
    mSkin.SetSkinData(mSkinBytes.data(), mSkinBytes.size());
    mLevel.mpSkin = &mSkin;
    SetLevelCollision(&mLevel);
    mGrid = std::make_unique<WorldGrid>(mSkin.mBounds, WorldGrid::kGameRecordCount, WorldGrid::kGameInitialNodes,
                                        WorldGrid::kGameNodeBlockSize);
    SetWorldGrid(mGrid.get());
  }
  ~BikeWorld() {
    mBikes.clear();
    mPlain.clear();
    mBalls.clear();
    SetWorldGrid(nullptr);
    SetLevelCollision(nullptr);
    PublishSurfacePhysics(nullptr, nullptr, 0);
    EnableCrash = 1;
    EnableDeactivation = 1;
  }

  // A bike of the record (the test record by default), placed upright.
  BikeEntity& AddBike(const cVector3& position, const cMatrix33& rotation = kMatrix33Identity,
                      const SCBParams& params = TestBikeParams()) {
    mBikes.push_back(std::make_unique<BikeEntity>());
    BikeEntity& b = *mBikes.back();
    b.Setup(params);
    b.Place(position, rotation);
    mClient.AddBike(&b);
    return b;
  }
  // A plain two-wheel model: stepped as a plain body is (ResolveContacts,
  // ApplyGravity, ApplyCollisionImpulses, Integrate); the test runs its
  // control update.
  PlainTwoWheelEntity& AddPlainTwoWheel(const cVector3& position, const cMatrix33& rotation = kMatrix33Identity,
                                        const SCBParams& params = TestBikeParams()) {
    mPlain.push_back(std::make_unique<PlainTwoWheelEntity>());
    PlainTwoWheelEntity& b = *mPlain.back();
    b.Setup(params);
    b.Place(position, rotation);
    mClient.Add(&b);
    return b;
  }
  sim_scene::BallEntity& AddBall(const cVector3& position, float radius, float mass = 1.0f) {
    mBalls.push_back(std::make_unique<sim_scene::BallEntity>(position, radius, mass));
    sim_scene::BallEntity& b = *mBalls.back();
    mClient.Add(&b);
    b.UpdateWorldGrid();
    return b;
  }

  // One frame of one substep: the controls, then the substep.
  void Frame() { mSim.Step(kStep, 0); }
  void Run(float seconds) {
    const int frames = static_cast<int>(seconds / kStep + 0.5f);
    for (int i = 0; i < frames; ++i) Frame();
  }

  std::vector<uint8_t> mSkinBytes;
  CollisionTriMesh mSkin;
  LevelCollision mLevel;
  std::unique_ptr<WorldGrid> mGrid;
  BikeClient mClient;
  cSimWorld mSim;
  std::vector<std::unique_ptr<BikeEntity>> mBikes;
  std::vector<std::unique_ptr<PlainTwoWheelEntity>> mPlain;
  std::vector<std::unique_ptr<sim_scene::BallEntity>> mBalls;
};

// The height at which the test bike rests on flat ground with its wheels
// at rest length: wheel offset 0.2 below the centre, radius 0.25.
constexpr float kRideHeight = 0.44f;

}  // namespace bike_scene
