// TrashPart: one piece of a breakable hanging object (TrashObject). While
// attached it only follows its owner: its model is placed from the owner's
// light body and its spheres make up part of the owner's collision; its
// own body is not simulated. Detached, it joins the Physical list and flies
// off as a free rigid body with the owner's velocity at its point.
//
// Rules:
// - Parts are built by their owner as one array and deleted with it (never
//   reaped: not auto-delete); the owner takes detached parts out of the
//   Physical list first.
// - A part whose model file is missing or does not load keeps no model, is
//   not attached and has no spheres; a flat model (smallest size below
//   1e-6) gives no spheres and the smallest mass, so nothing divides by 0.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cBBox.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cSphere.h"
#include "Kiln/cVector.h"
#include "physics/body/cPhysicsBody.h"
#include "physics/collision/CollisionSphereSet.h"
#include "render/model/Model.h"
#include "world/PhysicalEntity.h"

class TrashObject;

// What a part is set up from.
struct TrashPartDesc {
  bool mbExists;
  cVector3 mPosition;
  float mMass;
  float mFriction;
  float mHardness;
  cVector3 mExtents;  // box sizes for the inertia

  TrashPartDesc() { Reset(); }
  void Reset() {
    mbExists = false;
    mPosition = {0.0f, 0.0f, 0.0f};
    mMass = 0.5f;
    mFriction = 0.3f;
    mHardness = 1.0f;
    mExtents = {0.3f, 0.3f, 0.3f};
  }
};

// The spheres of a part model's bounds, in the part's body space around
// its origin: none for a flat model, eight at the corners of a box inset
// from the bounds for a blocky one, four across the mid-plane of the
// thinnest axis for a plate. Returns the count written (0, 4 or 8).
int32_t MakeBoundsSpheres(const cBBox& bounds, cSphere* spheres);

class TrashPart : public PhysicalEntity {
 public:
  static constexpr int32_t kMaxSpheres = 8;
  static constexpr uint32_t kModelFlags = 0x2080;
  static constexpr float kMassPerVolume = 0.2f;
  // The mass of a part without volume (and of a part never set up).
  static constexpr float kMinMass = 0.01f;

  explicit TrashPart(int32_t index = 0);
  ~TrashPart() override;

  // ---- Overrides ----
  void Shutdown() override;
  bool Reset(const cVector3* position, const cMatrix33* orientation) override;
  void Update() override;
  int32_t Render() override;
  void PostPhysicsUpdate(float dt) override;
  void ApplyForces(float dt) override;
  void ClearContacts() override;
  void UpdateAttachments(float dt) override;
  void PreCollide(float dt) override;
  void PostForces(float dt) override;

  // ---- Own virtual operations ----
  virtual void Init(int32_t index);
  virtual void SetIndex(int32_t index) { mIndex = index; }
  virtual bool IsAttached() const { return !mbDetached; }

  // ---- Non-virtual ----
  void Setup(TrashObject* owner, const TrashPartDesc& desc, const cVector3& offset);
  // False (with a message) when the file is missing or the model fails.
  bool LoadModel(const char* fileName);
  void AttachToOwner();
  void PlaceAttached();
  void Detach();
  void SetMassFromBounds();
  const cBBox& GetModelBounds() const;

  int32_t mIndex = 0;
  ModelInstance mModel;
  cBBox mBounds{{9e30f, 9e30f, 9e30f}, {-9e30f, -9e30f, -9e30f}};
  TrashObject* mpOwner = nullptr;
  cVector3 mOffset{0.0f, 0.0f, 0.0f};
  cVector3 mWorldPosition{0.0f, 0.0f, 0.0f};
  cMatrix33 mWorldOrientation = kMatrix33Identity;
  bool mbHasModel = false;
  bool mbAttached = false;
  cPhysicsBody mBody;
  CollisionSphereSet mSpheres;
  bool mbDetached = false;

 private:
  void OwnerPose(cVector3* position, cMatrix33* orientation) const;
};
