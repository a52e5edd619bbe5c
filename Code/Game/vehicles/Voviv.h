// Voviv: the character the player drives like a vehicle. A Vehicle of kind
// 11 without tricks, gearbox, parts or wheels: its movement belongs to its
// body (cVovivBody), which takes the driver's control block every frame,
// and two small spheres are its collision volume. The rider system shows
// the character; "Scripts\VovivAnim.lua" sets up its animations.
//
// Rules:
// - Made by MakeVoviv (the player factory's class 5): constructed and
//   initialised, loaded, reset 1.5 above the given point; a respot places it
//   at the respot point itself.
// - The spheres sit ±0.5 along the body's own x axis (body space) and move
//   with the body.
// - Without a driver the body keeps its last controls.
// - No sounds, no parameter file. Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cBBox.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cSphere.h"
#include "Kiln/cVector.h"
#include "physics/collision/CollisionSphereSet.h"
#include "physics/vehicle/cVovivBody.h"
#include "vehicles/Vehicle.h"
#include "vehicles/VehicleRenderHooks.h"

struct VovivParts {
  cVovivBody mBody;
  CollisionSphereSet mSpheres;
};

class Voviv : public VovivParts, public Vehicle, public ImpostorOwner {
 public:
  static constexpr int32_t kImpostorSlots = 2;
  static constexpr float kResetLift = 1.5f;
  static constexpr float kSphereOffset = 0.5f;
  static constexpr float kSphereRadius = 0.25f;
  static constexpr float kNearDistance = 15.0f;

  Voviv(VehiclePlayer* player, uint8_t playerNumber);
  ~Voviv() override;

  // ---- Entity ----
  void Shutdown() override;
  bool Reset(const cVector3* position, const cMatrix33* orientation) override;
  void Update() override;
  int32_t Render() override;
  // ---- PhysicalEntity ----
  void ProcessInput(float dt) override;
  void PostPhysicsUpdate(float dt) override;
  void ClearContacts() override;
  void UpdateAttachments(float dt) override;
  void PreCollide(float dt) override;
  void PostForces(float dt) override;
  // ---- Vehicle ----
  float UpdateEffectTargets() override;
  void RenderEffectsTarget() override;
  float GetLightLevel() override;
  void PlayerUpdate(float) override {}
  void ResetRideState(int32_t) override {}
  VehiclePlayer* GetPlayer() override { return mpPlayer; }
  void Reserved82() override { mSpheres.FreeArrays(); }
  void UpdateRide(const VehicleControls&, float, int32_t, int32_t) override {}
  void PlaceForRespot(const cVector3& position, const cMatrix33& orientation) override;
  // ---- Impostor callbacks ----
  void OnImpostorTransform() override;
  void OnImpostorSplash() override {}
  void OnImpostorDraw() override;

  void Init(VehiclePlayer* player, uint8_t playerNumber);
  // The chassis offset zero, the animation script, the impostor listed.
  bool Load(const char* name);

  uint8_t mbSafePose;
  cBBox mSafeBounds;
  VehiclePlayer* mpPlayer;
  uint8_t mPlayerNumber;
  cVector3 mSafePosition;
  cMatrix33 mSafeOrientation;
  cBBox mBounds;
  uint32_t mbImpostorNearMode;
};

Voviv* MakeVoviv(VehiclePlayer* player, uint8_t playerNumber, const char* name, const cVector3& position,
                 const cMatrix33& orientation);
