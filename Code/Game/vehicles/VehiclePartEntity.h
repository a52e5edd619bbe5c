// The entities that carry a vehicle's separately modelled pieces: a
// VehiclePartEntity (kind 3) holds a VehiclePart with a body (body panel,
// exhaust), a VehicleModelPartEntity (kind 5) a body-less VehicleModelPart
// (a wheel). While attached they are drawn and moved by their vehicle;
// broken off, they join the Physical and Render lists and fly as free
// physical objects until the vehicle attaches them again.
//
// Rules:
// - The vehicle builds them as arrays and deletes them with itself: they are
//   never auto-deleted by the reaping pass.
// - Each implements VehiclePartHost for its part: list membership,
//   activation and the part's model instance.
// - An attached part's pose is relative to the vehicle's placement frame:
//   PlaceAttached takes the rotation of that frame (the one the vehicle set
//   last) and writes the model instance.
// - Main thread only; nothing here allocates but the model load and the
//   wheel's body.
#pragma once

#include <cstdint>

#include "Kiln/cBBox.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "physics/vehicle/VehiclePart.h"
#include "render/model/Model.h"
#include "world/PhysicalEntity.h"

class VehiclePartEntity : public PhysicalEntity, public VehiclePartHost {
 public:
  explicit VehiclePartEntity(uint32_t number = 0);
  ~VehiclePartEntity() override;

  // ---- Entity and PhysicalEntity operations ----
  void Shutdown() override;
  // Free: the model follows the body.
  void Update() override;
  int32_t Render() override;
  void PostPhysicsUpdate(float dt) override;
  void ApplyForces(float dt) override;
  void ClearContacts() override;
  void UpdateAttachments(float dt) override;
  void PreCollide(float dt) override;
  void PostForces(float dt) override;

  // ---- VehiclePartHost ----
  void JoinWorld() override;
  void LeaveWorld() override;
  void Activate() override;
  void Deactivate() override;
  bool LoadModel(const char* fileName, uint32_t modelFlags, int32_t textureSet, uint32_t ownerWord,
                 cBBox& localBox) override;
  void SetModelAttached(uint32_t attached) override { mModelAttached = attached; }
  int32_t GetPartTextureSet() override { return -1; }

  // The model instance takes the part's placed pose within the frame
  // rotation, with the tint (r, g, b, a).
  void PlaceAttached(const cMatrix33& frameRotation, const float tint[4]);
  bool HasModel() const { return mModel.mpModel != nullptr; }

  VehiclePart mPart;
  ModelInstance mModel;
  uint32_t mModelAttached;
};

class VehicleModelPartEntity : public PhysicalEntity, public VehiclePartHost {
 public:
  VehicleModelPartEntity();
  ~VehicleModelPartEntity() override;

  // ---- Entity and PhysicalEntity operations ----
  void Shutdown() override;
  void Update() override;
  int32_t Render() override;
  void PostPhysicsUpdate(float dt) override;
  void ApplyForces(float dt) override;
  void ClearContacts() override;
  void UpdateAttachments(float dt) override;
  void PreCollide(float dt) override;
  void PostForces(float dt) override;

  // ---- VehiclePartHost ----
  void JoinWorld() override;
  void LeaveWorld() override;
  void Activate() override;
  void Deactivate() override;
  bool LoadModel(const char* fileName, uint32_t modelFlags, int32_t textureSet, uint32_t ownerWord,
                 cBBox& localBox) override;
  void SetModelAttached(uint32_t attached) override { mModelAttached = attached; }
  int32_t GetPartTextureSet() override { return -1; }

  // Makes the wheel's body (the entity's body and volume from then on);
  // false without memory.
  bool CreateBody();
  // The part's pose and the model instance with the tint.
  void SetTransform(const cVector3& position, const cMatrix33& rotation, const float tint[4]);
  bool HasModel() const { return mModel.mpModel != nullptr; }

  VehicleModelPart mPart;
  ModelInstance mModel;
  uint32_t mModelAttached;
};
