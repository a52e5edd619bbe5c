// The bodies of the light physics system: rigid bodies stepped by
// JigPhysics alone, on velocities rather than momenta, each carrying its
// own sphere-set collision volume. Ragdoll parts and blobs derive from it;
// ropes and trash objects use it as it is.
//
// Rules:
// - Velocity components are clamped to ±60 units per second and ±10
//   radians per second before every integration.
// - "Keep history" copies the current state into the previous one first;
//   PlaceAt integrates twice without time so that history equals the new
//   pose and no velocity appears.
// - A ragdoll part's contact state describes the last step in which it
//   touched anything; its material set covers every index a triangle can
//   carry (0 to 255).
// - A body leaves its system when it is destroyed.
// - Main thread only; nothing here allocates after construction except the
//   sphere arrays of Build.
#pragma once

#include <cstdint>

#include "physics/body/BodyContact.h"
#include "physics/body/cPhysicsBody.h"
#include "physics/collision/CollisionSphereSet.h"

class JigPhysics;

class JigBody : public cPhysicsBody {
 public:
  static constexpr float kDefaultGravityScale = 0.7f;
  static constexpr float kMaxLinearSpeed = 60.0f;   // per component, units per second
  static constexpr float kMaxAngularSpeed = 10.0f;  // per component, radians per second

  JigBody();
  ~JigBody() override;

  // Virtual operations after those of the rigid body, in slot order.
  virtual void PostStep(float h);
  virtual void PreStep(float h);
  // Force += gravity × gravity scale × mass.
  virtual void AddGravityForce();
  virtual void OnContact(const BodyContact& contact);

  // h in seconds.
  void IntegrateVelocity(float h, bool keepHistory);
  void IntegratePosition(float h, bool keepHistory);
  void ClearForces();
  void StoreTrialState();
  void RestoreTrialState();
  void PlaceAt(const cVector3& position);
  // Orientation = the rotation matrix × m, normalised.
  void RotateBy(const cMatrix33& m);

  CollisionSphereSet mVolume;
  cVector3 mTrialPosition;
  cVector3 mTrialLinearVelocity;
  cMatrix33 mTrialRotation;
  cVector3 mTrialAngularVelocity;
  cQuat mTrialOrientation;
  float mGravityScale = kDefaultGravityScale;
  // The system the body is registered with (null while it is in none).
  JigPhysics* mpPhysics = nullptr;

 private:
  void ClampVelocities();
};

// A sphere laid out in a part's own axes, or a row of them.
struct JigSphereRow {
  cVector3 mFrom;
  cVector3 mTo;
  float mRadius;
  int32_t mCount;  // spheres spaced evenly from mFrom to mTo; one sits at mFrom
};

class JigRagdollPart : public JigBody {
 public:
  static constexpr uint32_t kTouchedSkin = 1;
  static constexpr uint32_t kTouchedBody = 2;
  static constexpr uint32_t kResetPending = 4;
  static constexpr int32_t kMaterialWords = 8;  // 256 material indices
  // The strongest contact must be this fast (units per second) to count.
  static constexpr float kStrongContactSpeed = 1.0f;

  // Mass, inverse mass, inertia 0.4 × mass × radius² on the diagonal and the
  // spheres of the row, plus one extra sphere when extraRadius > 0. False
  // without memory.
  bool Build(float mass, float inertiaRadius, const JigSphereRow& row, const cVector3& extraCentre, float extraRadius);
  // Lays the row's spheres out again (an extra sphere keeps its place).
  void LayOutSpheres(const JigSphereRow& row);
  // Origin, identity orientation, zero velocities, contact state cleared.
  void ResetPart();

  void PostStep(float h) override;
  void PreStep(float h) override;
  void OnContact(const BodyContact& contact) override;

  // 1 and the strongest contact of the last step when it was fast enough.
  uint32_t GetContact(cVector3* point, cVector3* normal, cVector3* velocity, uint32_t* material) const;
  bool HasTouchedMaterial(uint32_t material) const {
    return material < 32u * kMaterialWords && (mMaterials[material >> 5] & (1u << (material & 31))) != 0;
  }
  // The debug view visits the part's spheres; it draws nothing here.
  int32_t DrawDebug() const;

  float mMaxContactSpeed = 0.0f;
  uint32_t mContactFlags = 0;
  uint32_t mContactMaterial = 0;
  cVector3 mContactPoint{0.0f, 0.0f, 0.0f};
  cVector3 mContactNormal{0.0f, 0.0f, 0.0f};
  cVector3 mContactVelocity{0.0f, 0.0f, 0.0f};
  uint32_t mMaterials[kMaterialWords] = {};

 private:
  void ClearContactState();
};

// A test blob: four spheres around its centre.
class Blob : public JigBody {
 public:
  explicit Blob(float radius);
  // Force += gravity × mass × 0.5.
  void AddGravityForce() override;

  float mRadius;
};

// The debug-drawing switch of the ragdoll parts (script function
// JigRagdollRenderDebug).
bool GetJigRenderDebug();
void SetJigRenderDebug(bool on);
