// A scene for the light physics tests and benchmarks: the synthetic skin of
// tests/support/SceneSkin.h installed as the level collision, the contact
// pools and gravity set as the start-up sets them, and a light physics
// system stepped at the world's 60 substeps per second.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "anim/JigBody.h"
#include "anim/JigPhysics.h"
#include "physics/body/BodyContact.h"
#include "physics/body/cPhysicsBody.h"
#include "physics/collision/CollisionTriMesh.h"
#include "physics/collision/LevelCollision.h"
#include "physics/vehicle/VehicleContact.h"
#include "tests/support/SceneSkin.h"

namespace jig_scene {

inline constexpr float kStep = 1.0f / 60.0f;

class Scene {
 public:
  Scene() {
    BodyContact::InitPool(BodyContact::kPoolSize);
    VehicleContact::InitPool(VehicleContact::kPoolSize);
    WorldGravity = kDefaultGravity;
    scene_skin::PublishSceneMaterials();
    mSkinBytes = scene_skin::BuildSceneSkin();
    mSkin.SetSkinData(mSkinBytes.data(), mSkinBytes.size());
    mLevel.mpSkin = &mSkin;
    SetLevelCollision(&mLevel);
  }
  ~Scene() {
    SetLevelCollision(nullptr);
    PublishSurfacePhysics(nullptr, nullptr, 0);
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  void Step(float dt = kStep) { mPhysics.Step(dt, mSubstep++ % 2); }
  void Run(float seconds) {
    const int steps = static_cast<int>(seconds / kStep + 0.5f);
    for (int i = 0; i < steps; ++i) Step();
  }

  JigPhysics mPhysics;
  std::vector<uint8_t> mSkinBytes;
  CollisionTriMesh mSkin;
  LevelCollision mLevel;
  uint32_t mSubstep = 0;
};

// A jig body carrying one sphere of the radius at its centre, placed at rest.
inline void SetUpJigBall(JigBody& body, const cVector3& position, float radius, float mass = 1.0f) {
  PhysicsBodyDesc desc;
  desc.mMass = mass;
  const float inertia = 0.4f * mass * radius * radius;
  desc.mInertia = {{inertia, 0, 0}, {0, inertia, 0}, {0, 0, inertia}};
  body.Setup(desc);
  const cSphere sphere({0, 0, 0}, radius);
  body.mVolume.CopySpheres(&sphere, 1);
  body.PlaceAt(position);
}

// A 64-bit FNV-1a hash of raw bytes, for bit-exact comparisons of states.
inline uint64_t HashBytes(uint64_t hash, const void* data, size_t bytes) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < bytes; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
  return hash;
}

inline uint64_t HashBody(uint64_t hash, const cPhysicsBody& body) {
  hash = HashBytes(hash, &body.mPosition, sizeof(body.mPosition));
  hash = HashBytes(hash, &body.mOrientation, sizeof(body.mOrientation));
  hash = HashBytes(hash, &body.mLinearVelocity, sizeof(body.mLinearVelocity));
  return HashBytes(hash, &body.mAngularVelocity, sizeof(body.mAngularVelocity));
}

}  // namespace jig_scene
