// Test scenes for the rigid bodies: the synthetic collision skin of
// tests/support/SceneSkin.h, bodies carrying sphere sets, and a small
// stepper that runs the body operations of a substep (pools, contacts,
// gravity, impulses, integration) with the level's mesh generator, without
// the world step's lists and grid (SimWorldScene.h has those). Shared by the
// tests and the substep benchmark.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "physics/body/BodyContact.h"
#include "physics/body/cPhysicsBody.h"
#include "physics/collision/CollisionSphereSet.h"
#include "physics/collision/CollisionTriMesh.h"
#include "physics/collision/ContactSanity.h"
#include "physics/collision/MeshContacts.h"
#include "physics/collision/SurfacePhysics.h"
#include "physics/vehicle/VehicleContact.h"
#include "tests/support/SceneSkin.h"
#include "tests/support/SphereBody.h"

namespace physics_scene {

// The skin writer, the scene materials and the scene's skin.
using namespace scene_skin;

// The skin contacts of one sphere set: the level's mesh generator.
inline int32_t CollideSpheresWithSkin(CollisionSphereSet& spheres, const CollisionTriMesh& mesh) {
  return CollideSpheresWithMesh(mesh, spheres);
}

struct SceneBody {
  cPhysicsBody body;
  CollisionSphereSet spheres;
};

class Scene {
 public:
  static constexpr float kStep = 1.0f / 60.0f;

  Scene() {
    // Sized as the start-up sizes it for the PhysicalDynamic list's 400.
    BodyContact::InitPool(BodyContact::kPoolSize, BodyContact::WorldReserveFor(400));
    VehicleContact::InitPool(VehicleContact::kPoolSize);
    WorldGravity = kDefaultGravity;
    PublishSceneMaterials();
    mSkinBytes = BuildSceneSkin();
    mSkin.SetSkinData(mSkinBytes.data(), mSkinBytes.size());
  }
  ~Scene() { PublishSurfacePhysics(nullptr, nullptr, 0); }

  // One sphere of the radius at the body's centre.
  SceneBody& AddBall(const cVector3& position, float radius, float mass = 1.0f) {
    const cSphere sphere({0, 0, 0}, radius);
    return AddBody(position, &sphere, 1, mass, 0.4f * mass * radius * radius);
  }
  // A box of side 2 × half made of its eight corner spheres.
  SceneBody& AddBox(const cVector3& position, float half, float mass, const cMatrix33& rotation) {
    const float r = 0.25f * half, c = half - r;
    const cSphere corners[8] = {{{c, c, c}, r},  {{-c, c, c}, r},  {{c, -c, c}, r},  {{-c, -c, c}, r},
                                {{c, c, -c}, r}, {{-c, c, -c}, r}, {{c, -c, -c}, r}, {{-c, -c, -c}, r}};
    SceneBody& b = AddBody(position, corners, 8, mass, mass * (2 * half) * (2 * half) / 6.0f);
    b.body.ResetToPose(position, rotation);
    b.spheres.SetTransform(position, rotation);
    return b;
  }
  SceneBody& AddBody(const cVector3& position, const cSphere* spheres, int32_t count, float mass, float inertia) {
    mBodies.push_back(std::make_unique<SceneBody>());
    SceneBody& b = *mBodies.back();
    SetUpSphereBody(b.body, b.spheres, position, spheres, count, mass, inertia);
    return b;
  }

  // One world substep of dt seconds.
  void Step(float dt = kStep) {
    BodyContact::ResetPool();
    VehicleContact::ResetPool();
    for (auto& b : mBodies) b->body.ClearContacts();
    const size_t n = mBodies.size();
    for (size_t i = 0; i < n; ++i) {
      SceneBody& a = *mBodies[i];
      if (a.body.IsFrozen()) continue;
      CollideSpheresWithSkin(a.spheres, mSkin);
      if (!mCollidePairs) continue;
      for (size_t j = 0; j < n; ++j) {
        SceneBody& other = *mBodies[j];
        if (j == i) continue;
        // An awake pair is tested once, from the body that comes first.
        if (!other.body.IsFrozen() && j < i) continue;
        if (a.spheres.mBounds.Intersects(other.spheres.mBounds))
          CollisionSphereSet::CollideSphereSet(a.spheres, other.spheres);
      }
    }
    for (auto& b : mBodies)
      if (!b->body.IsFrozen()) b->body.ResolveContacts(dt);
    for (auto& b : mBodies)
      if (!b->body.IsFrozen()) b->body.ApplyGravity(dt);
    for (auto& b : mBodies)
      if (!b->body.IsFrozen()) b->body.ApplyCollisionImpulses(dt);
    for (auto& b : mBodies) {
      if (b->body.IsFrozen()) continue;
      b->body.Integrate(dt);
      b->spheres.MoveTo(b->body.mPosition, b->body.mRotation);
    }
  }
  void Run(float seconds) {
    const int steps = static_cast<int>(seconds / kStep + 0.5f);
    for (int i = 0; i < steps; ++i) Step();
  }

  // The saved states of every body, back to back.
  std::vector<uint8_t> States() const {
    std::vector<uint8_t> out;
    for (const auto& b : mBodies) {
      uint8_t record[cPhysicsBody::kStateSize];
      b->body.SaveState(record);
      out.insert(out.end(), record, record + sizeof(record));
    }
    return out;
  }

  // Off for scenes whose bodies never meet (the pair search is quadratic).
  bool mCollidePairs = true;
  std::vector<std::unique_ptr<SceneBody>> mBodies;
  std::vector<uint8_t> mSkinBytes;
  CollisionTriMesh mSkin;
};

}  // namespace physics_scene
