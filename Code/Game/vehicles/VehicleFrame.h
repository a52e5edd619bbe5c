// VehicleFrame: what every trick-vehicle kind (ATV, motorbike, trike, the
// car family) shares between TrickVehicle and its own class: the name and
// folder bracket of its load, the point file, attach-point set, parts and
// environment maps it owns, the render frame of the frame update, the blur
// amount with its screen overlay, the turbo tank's low warning, the impostor
// draw modes, Activate, Kill and the shutdown of what it owns.
//
// Rules:
// - A kind embeds its handling model and collision volume in a base listed
//   before this one and hands the model to the constructor.
// - The search-path bracket: a kind adds its folders before loading its
//   files and removes them again before Load returns; nothing else adds.
// - ShutdownFrame releases what the frame owns (impostor, lists, name,
//   effects, maps, point file, set, wheel surfaces, parts, wheels, splash
//   emitter); the kind releases its sounds and its own slots.
// - The tank fraction is 1 - spent / capacity: the models count turbo spent.
// - Main thread only; the frame update and the hooks allocate nothing.
#pragma once

#include <cstdint>

#include "Kiln/cBBox.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "render/model/Model.h"
#include "vehicles/TrickVehicle.h"
#include "vehicles/VehicleControls.h"
#include "vehicles/VehicleRenderHooks.h"

class AttachPointSet;
class PointSet;
class VehiclePartEntity;
class cTexture;

// An animated part slot: a model turned and moved by the update.
struct AnimatedPartSlot {
  ModelInstance mModel;
  uint32_t mWord = 0;
  cVector3 mPivot{0.0f, 0.0f, 0.0f};  // body space
  float mRestAngle = 0.0f;            // radians
  uint32_t mbLoaded = 0;
};

class VehicleFrame : public TrickVehicle, public ImpostorOwner {
 public:
  // A vehicle whose impostor is farther than this is drawn in far mode.
  static constexpr float kNearDistance = 15.0f;
  static constexpr float kBlurCap = 0.65f;
  static constexpr float kBlurRate = 0.8f;  // per second
  static constexpr float kDrunkOverlay = 1.5f;
  static constexpr float kMphPerSpeedUnit = 2.2374146f;
  // Below this tank fraction the player hears the low warning (event 12).
  static constexpr float kLowTank = 0.1f;
  static constexpr int32_t kEventLowTank = 12;

  // The model is the kind's embedded handling model; wheelCount its wheels.
  VehicleFrame(cPhysicalObject* model, int32_t wheelCount);
  ~VehicleFrame() override;

  // ---- Entity ----
  // Live (state 3), and every attached part with it.
  void Activate() override;
  // The parts leave the shadow casters; every part and wheel is killed.
  void Kill() override;
  int32_t Render() override;
  // ---- Vehicle ----
  // Towards the target at kBlurRate per second (see the file comment of the
  // kinds for the target); never above 1.0.
  void UpdateBlurAmount(float dt) override;
  // The speed-blur overlay with the blur amount (1.5 for a drunk player).
  void RenderOverlay(const RenderCamera* camera) override;

  // ---- Appended ----
  // The model's speed (world units per second) the blur reads.
  virtual float GetRideSpeed() const = 0;

  // ---- Non-virtual ----
  // A heap copy of the name (empty on null); false without memory.
  bool CopyName(const char* name);
  const char* GetName() const { return mpName != nullptr ? mpName : ""; }
  // The texture and model search paths (null does nothing).
  static void AddSearchFolder(const char* folder);
  static void RemoveSearchFolder(const char* folder);
  // "Env\Env1" and "Env\Env2", released by FreeEnvTextures.
  void LoadEnvTextures();
  void FreeEnvTextures();
  // Replaces the point file (null when it cannot be read).
  void LoadPointFile(const char* path);
  const cVector3* FindPoint(const char* name) const;
  // count parts numbered 0 up; false (and none) without memory.
  bool AllocateParts(int32_t count);
  // The fraction of the tank left, 0 without a capacity.
  static float TankFraction(float spent, float capacity);
  // Spends amount × capacity into spent (kept in 0..capacity) and fires
  // event 12 when the fraction left passes from above kLowTank to below.
  void SpendTurbo(float& spent, float capacity, float amount);
  // The impostor's transform and per-viewport draw modes; alone: the vehicle
  // is always near (one participant, player number 0).
  void SetImpostorModes(const cBBox& bounds, bool alone);
  // The render frame from the model pose, the rider's animation of the
  // vehicle skeleton and the steering angle (radians).
  void UpdateRenderFrame(float steerAngle);
  void ShutdownFrame();
  // The trace line (once per load) that the vehicle first stands on safe
  // ground: where the load left it.
  void NoteSettled(const char* kind);
  // The 9 × 9 overlay grid as eight strips of 18 vertices (out holds 144).
  static void BuildOverlayStrips(float strength, OverlayVertex* out);

  // ---- Fields ----
  char* mpName;
  uint32_t mbParamsLoaded;
  int32_t mGearStartValue;
  VehicleControls mStoredControls;
  AttachPointSet* mpAttachPoints;
  PointSet* mpPoints;
  cBBox mImpostorBounds;
  cBBox mPartsBounds;
  cTexture* mpEnvTextures[2];
  int32_t mPartCount;
  VehiclePartEntity* mpParts;
  int32_t mWheelCount;
  uint32_t mbSuperNitro;
  uint32_t mbResetDone;
  uint8_t mPlayerNumber;
  uint32_t mbImpostorNearMode;
  cVector3 mAnimOffset;
  cMatrix33 mAnimRotation;
  cMatrix33 mSteerRotation;
  cMatrix33 mRenderOrientation;
  // The frame the parts and wheels are drawn in: rotation and origin.
  cVector3 mFrameTranslation;
  cMatrix33 mFrameRotation;
  uint32_t mbSettledNoted;
};
