// A world for the simulation tests and benchmarks: entities carrying a body
// and a volume, a client that keeps the Physical, PhysicalDynamic and
// Colliding lists and runs the passes as the level world does (optionally
// recording every call), the synthetic skin of PhysicsScene.h (or another)
// installed as the level collision, and a world grid over it. A vehicle
// entity runs any handling model through the vehicle hooks, with its
// controls written every frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "physics/body/SimEntity.h"
#include "physics/body/cPhysicsBody.h"
#include "physics/collision/CollisionSphereSet.h"
#include "physics/collision/CollisionTriMesh.h"
#include "physics/collision/LevelCollision.h"
#include "physics/sim/Broadphase.h"
#include "physics/sim/WorldGrid.h"
#include "physics/sim/cSimWorld.h"
#include "physics/vehicle/VehicleCollisionVolume.h"
#include "physics/vehicle/cPhysicalObject.h"
#include "physics/vehicle/cWheel.h"
#include "tests/physics/PhysicsScene.h"

namespace sim_scene {

// An entity whose body and volume are given (owned elsewhere). The hooks
// are those of the level world's physical entities; a plain entity runs its
// body's operations while the body is awake.
class TestEntity : public SimEntity {
 public:
  uint32_t GetLifeState() const override { return mLife; }
  cPhysicsBody* GetBody() const override { return mpBody; }
  CollisionVolume* GetCollisionVolume() const override { return mpVolume; }
  void OnContacts() override { ++mContactCalls; }
  const CollisionTriMesh* GetCollidingMesh() const override { return mpMesh; }
  bool IsMovedWhileFrozen() const override { return mbMovedWhileFrozen; }

  // The level world's PhysicalEntity hooks (ProcessInput; PrePhysics,
  // PreCollide, ApplyForces, PostForces, PostPhysicsUpdate), named apart so
  // that they clash with no game interface a test entity implements.
  // Once per frame (seconds of the frame).
  virtual void ProcessInputHook(float time) {}
  // Every substep (seconds): before contact generation; then, in the forces
  // pass, PreCollide of every entity, ApplyForces of every entity and
  // PostForces of every entity; PostPhysics for awake bodies after that.
  virtual void PrePhysicsHook(float dt) {}
  virtual void PreCollideHook(float dt) {
    if (IsAwake()) mpBody->ResolveContacts(dt);
  }
  virtual void ApplyForcesHook(float dt) {
    if (IsAwake()) mpBody->ApplyGravity(dt);
  }
  virtual void PostForcesHook(float dt) {
    if (IsAwake()) mpBody->ApplyCollisionImpulses(dt);
  }
  virtual void PostPhysicsHook(float dt) { mpBody->Integrate(dt); }

  bool IsAwake() const { return mpBody != nullptr && !mpBody->IsFrozen(); }

  uint32_t mLife = kLifeLive;
  cPhysicsBody* mpBody = nullptr;
  CollisionVolume* mpVolume = nullptr;
  const CollisionTriMesh* mpMesh = nullptr;
  int32_t mContactCalls = 0;
  bool mbMovedWhileFrozen = false;
};

// A vehicle entity as the vehicles make one: its body is its handling
// model, which it hands to its collision volume. Once bound to its model's
// hooks (UseModelHooks) it steps the model as a game vehicle does: the
// pre-physics step, ResolveContacts and the model's Step in the forces pass
// (also while frozen, so that a sleeping vehicle can wake), its collision
// impulses, and Integrate while awake; every frame it writes the control
// inputs (and whatever its driver adds) and calls Simulate. Unbound, it
// runs the body operations like any entity.
class VehicleEntity : public TestEntity {
 public:
  explicit VehicleEntity(cPhysicalObject* model) : mpModel(model) { mpBody = model; }
  cPhysicalObject* GetHandlingModel() const override { return mpModel; }

  // Binds the model's own PrePhysicsStep() and Step(dt).
  template <typename Model>
  void UseModelHooks(Model& model) {
    mPrePhysicsStep = [&model] { model.PrePhysicsStep(); };
    mStep = [&model](float dt) { model.Step(dt); };
  }

  // Owns the volume: one wheel sphere per wheel of the model (at its
  // attachment point, of its radius) and the given body spheres (body axes:
  // centre and radius), placed at the model's pose.
  void BuildVolume(const cVector4* bodySpheres, int32_t bodySphereCount) {
    const int32_t wheels = mpModel->GetNumWheels();
    mOwnVolume.mWheelSpheres.Allocate(wheels);
    for (int32_t i = 0; i < wheels; ++i) {
      const cWheel* wheel = mpModel->GetWheel(i);
      mOwnVolume.mWheelSpheres.mpLocal[i] = cSphere(wheel->mAttachPoint, wheel->mRadius);
    }
    std::vector<cSphere> spheres;
    for (int32_t i = 0; i < bodySphereCount; ++i) {
      const cVector4& b = bodySpheres[i];
      spheres.emplace_back(cVector3(b.x, b.y, b.z), b.w);
    }
    if (!spheres.empty()) mOwnVolume.mCompound.mSpheres.CopySpheres(spheres.data(), bodySphereCount);
    mOwnVolume.SetOwner(this);
    mpModel->mpCollisionVolume = &mOwnVolume;
    mpVolume = &mOwnVolume;
    PlaceVolume();
  }
  // After the model was placed (ResetToPose and the like).
  void PlaceVolume() { mpVolume->SetTransform(mpModel->mPosition, mpModel->mRotation); }

  void ProcessInputHook(float time) override {
    if (!mStep) return;
    mpModel->mThrottleInput = mThrottleInput;
    mpModel->mSteerInput = mSteerInput;
    mpModel->mBrakeInput = mBrakeInput;
    if (mDriver) mDriver(time);
    mpModel->Simulate(time);
  }
  void PrePhysicsHook(float dt) override {
    if (mPrePhysicsStep) mPrePhysicsStep();
  }
  void PreCollideHook(float dt) override {
    if (mStep)
      mpModel->ResolveContacts(dt);
    else
      TestEntity::PreCollideHook(dt);
  }
  void ApplyForcesHook(float dt) override {
    if (mStep)
      mStep(dt);
    else
      TestEntity::ApplyForcesHook(dt);
  }
  void PostForcesHook(float dt) override {
    if (mStep)
      mpModel->ApplyCollisionImpulses(dt);
    else
      TestEntity::PostForcesHook(dt);
  }

  cPhysicalObject* mpModel;
  // The controls written every frame.
  float mThrottleInput = 0.0f;
  float mSteerInput = 0.0f;
  float mBrakeInput = 0.0f;
  // Writes the model's other inputs every frame (seconds of the frame).
  std::function<void(float)> mDriver;
  std::function<void()> mPrePhysicsStep;
  std::function<void(float)> mStep;
  VehicleCollisionVolume mOwnVolume;
};

// An entity that owns a body and a sphere set.
class BallEntity : public TestEntity {
 public:
  BallEntity(const cVector3& position, float radius, float mass = 1.0f) {
    SetUpBall(mBody, mSpheres, position, radius, mass);
    mBody.mpCollisionVolume = &mSpheres;
    mpBody = &mBody;
    mpVolume = &mSpheres;
  }
  cPhysicsBody mBody;
  CollisionSphereSet mSpheres;
};

// Keeps the lists and runs the passes over their entities: the forces pass
// resolves contacts, adds gravity and applies the impulses, the after-physics
// pass integrates, re-files the grid and moves the volume.
class TestClient : public cSimWorldClient {
 public:
  TestClient() { SetSimWorldClient(this); }
  ~TestClient() override { SetSimWorldClient(nullptr); }

  void Add(TestEntity* e, bool dynamic = true) {
    mPhysical.push_back(e);
    if (dynamic) mDynamic.push_back(e);
  }

  void ProcessInputsPass(float time) override {
    Log("ProcessInputs", time);
    for (TestEntity* e : mPhysical)
      if (e->GetLifeState() == SimEntity::kLifeLive) e->ProcessInputHook(time);
  }
  void PrePhysicsPass(float dt) override {
    Log("PrePhysics", dt);
    for (TestEntity* e : mPhysical) e->PrePhysicsHook(dt);
  }
  void ClearContactsPass() override {
    Log("ClearContacts");
    for (size_t i = 0; i < mPhysical.size();) {
      TestEntity* e = mPhysical[i];
      if (e->GetLifeState() == SimEntity::kLifeRemove) {
        mPhysical.erase(mPhysical.begin() + static_cast<long>(i));
        for (size_t j = 0; j < mDynamic.size(); ++j)
          if (mDynamic[j] == e) mDynamic.erase(mDynamic.begin() + static_cast<long>(j));
        continue;
      }
      if (e->GetLifeState() == SimEntity::kLifeLive) e->ClearContacts();
      ++i;
    }
  }
  void VisitPhysical(SimEntityCallback callback, void* context) override {
    for (TestEntity* e : mPhysical) callback(*e, context);
  }
  void VisitPhysicalDynamic(SimEntityCallback callback, void* context) override {
    Log("Broadphase");
    for (TestEntity* e : mDynamic) callback(*e, context);
  }
  void VisitColliding(SimEntityCallback callback, void* context) override {
    for (TestEntity* e : mColliding) callback(*e, context);
  }
  void ForcesPass(float dt) override {
    Log("Forces", dt);
    for (TestEntity* e : Live()) e->PreCollideHook(dt);
    for (TestEntity* e : Live()) e->ApplyForcesHook(dt);
    for (TestEntity* e : Live()) e->PostForcesHook(dt);
  }
  void TrafficStep(float dt) override { Log("Traffic", dt); }
  void PostPhysicsPass(float dt, uint32_t substep) override {
    Log("PostPhysics", dt, substep);
    for (TestEntity* e : Awake()) {
      e->PostPhysicsHook(dt);
      e->UpdateWorldGrid();
      if (e->mpVolume != nullptr) e->mpVolume->MoveTo(e->mpBody->mPosition, e->mpBody->mRotation);
    }
  }
  void LatePhysicsPass(float dt) override { Log("LatePhysics", dt); }
  void UpdateMapEntities(float dt) override { Log("MapEntities", dt); }
  void StepLightPhysics(float dt, uint32_t substep) override {
    Log("LightPhysics", dt, substep);
    if (mLightPhysics) mLightPhysics(dt, substep);
  }
  void PostProcessInputPass(float dt) override { Log("PostProcessInput", dt); }
  void SetSlowMo(float scaled, float amount) override { Log("SlowMo", scaled); }

  std::vector<TestEntity*> mPhysical, mDynamic, mColliding;
  // The light physics pass of a test (the ragdoll system's step), if any.
  std::function<void(float, uint32_t)> mLightPhysics;
  bool mRecord = false;
  std::vector<std::string> mCalls;

 private:
  // The live entities with a body, in a buffer kept between passes.
  const std::vector<TestEntity*>& Live() {
    mAwake.clear();
    for (TestEntity* e : mPhysical)
      if (e->GetLifeState() == SimEntity::kLifeLive && e->mpBody != nullptr) mAwake.push_back(e);
    return mAwake;
  }
  // The awake live entities, in a buffer kept between passes.
  const std::vector<TestEntity*>& Awake() {
    mAwake.clear();
    for (TestEntity* e : mPhysical)
      if (e->GetLifeState() == SimEntity::kLifeLive && e->mpBody != nullptr && !e->mpBody->IsFrozen())
        mAwake.push_back(e);
    return mAwake;
  }
  std::vector<TestEntity*> mAwake;
  void Log(const char* what, float value = -1.0f, int64_t index = -1) {
    if (!mRecord) return;
    // Appended piece by piece: a temporary joined with operator+ trips a
    // false overlap warning of the optimiser in the benchmark builds.
    std::string line = what;
    if (value >= 0.0f) line.append(" ").append(std::to_string(value));
    if (index >= 0) line.append(" #").append(std::to_string(index));
    mCalls.push_back(line);
  }
};

// The skin of PhysicsScene.h (or the given one) as the level, a 700-record
// grid over it, the pools and materials, and a client.
class World {
 public:
  World() : World(physics_scene::BuildSceneSkin()) {}
  explicit World(std::vector<uint8_t> skinBytes) : mSkinBytes(std::move(skinBytes)) {
    // Sized as the start-up sizes it for the PhysicalDynamic list's 400.
    BodyContact::InitPool(BodyContact::kPoolSize, BodyContact::WorldReserveFor(400));
    VehicleContact::InitPool(VehicleContact::kPoolSize);
    WorldGravity = kDefaultGravity;
    physics_scene::PublishSceneMaterials();
    mSkin.SetSkinData(mSkinBytes.data(), mSkinBytes.size());
    mLevel.mpSkin = &mSkin;
    SetLevelCollision(&mLevel);
    mGrid = std::make_unique<WorldGrid>(mSkin.mBounds, WorldGrid::kGameRecordCount, WorldGrid::kGameInitialNodes,
                                        WorldGrid::kGameNodeBlockSize);
    SetWorldGrid(mGrid.get());
  }
  ~World() {
    mBalls.clear();
    SetWorldGrid(nullptr);
    SetLevelCollision(nullptr);
    PublishSurfacePhysics(nullptr, nullptr, 0);
  }

  // An entity owned elsewhere joins the lists and the grid.
  void Add(TestEntity& entity) {
    mClient.Add(&entity);
    entity.UpdateWorldGrid();
  }

  BallEntity& AddBall(const cVector3& position, float radius, float mass = 1.0f) {
    mBalls.push_back(std::make_unique<BallEntity>(position, radius, mass));
    BallEntity& b = *mBalls.back();
    mClient.Add(&b);
    b.UpdateWorldGrid();
    return b;
  }

  std::vector<uint8_t> mSkinBytes;
  CollisionTriMesh mSkin;
  LevelCollision mLevel;
  std::unique_ptr<WorldGrid> mGrid;
  TestClient mClient;
  cSimWorld mSim;
  std::vector<std::unique_ptr<BallEntity>> mBalls;
};

}  // namespace sim_scene
