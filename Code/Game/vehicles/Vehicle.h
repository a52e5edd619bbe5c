// Vehicle: the physical entity of every game vehicle, built around a
// handling model that is at the same time its rigid body. It holds the
// vehicle's wheel models, effects, impostor and splash emitter (made by its
// kind), its respot data, a draw offset and an input lock, and the per-step
// road from the driver's controls to the kind's ride update. Its virtual
// operations are the interface every vehicle kind fills in and that the
// player, rider, cameras, HUD, sound and effects call.
//
// Rules:
// - The model must exist before the Vehicle base is made: a kind that
//   embeds its model holds it in a base listed before its vehicle base.
//   AttachCollisionVolume, called by the kind once its volume exists, binds
//   model and volume to the entity (again, so that nothing made after this
//   constructor can undo the links).
// - Virtual operations keep the order below; TrickVehicle and the kinds
//   append theirs after PlaceForRespot. Slots marked pure have no body
//   here; every other slot's body is the neutral answer a kind replaces.
// - The owning player and the game's services are hooks (VehiclePlayer,
//   VehicleServices): without them a vehicle runs with no controls, no
//   cameras and no respot points.
// - ExpandAirTrickNames writes one static buffer, overwritten by each call.
// - Main thread only; nothing here allocates.
#pragma once

#include <cstdint>

#include "Kiln/cBBox.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cQuat.h"
#include "Kiln/cSphere.h"
#include "Kiln/cVector.h"
#include "audio/SoundSets.h"
#include "vehicles/VehicleControls.h"
#include "world/PhysicalEntity.h"

class cPhysicalObject;
class cWheel;
class VehicleCollisionVolume;
class VehicleModelPart;
class VehicleModelPartEntity;
class VehiclePlayer;
struct SurfaceEffects;
struct RenderCamera;
// Made by the vehicle kinds from the world-effects code.
class cImposter;
class WaterSplashEmitter;
class cVehicleEffects;

class Vehicle : public PhysicalEntity, public SoundVehicle {
 public:
  static constexpr int32_t kMaxViewports = 4;
  static constexpr int32_t kExhaustPointCount = 2;
  static constexpr int32_t kAirTrickSlots = 8;
  static constexpr int32_t kNoAirTrick = -1;
  // Seconds the controls stay cut after construction in a one-player game.
  static constexpr float kStartDelay = 1.0f;
  // The follow camera switches only below this speed (world units per second).
  static constexpr float kCameraSwitchSpeed = 3.0f;
  // The race-finished brake acts beyond this forward speed, with at most 1.0.
  static constexpr float kFinishBrakeSpeed = 0.5f;
  // The draw offset decays by min(kDrawOffsetDecayRate × dt, kDrawOffsetKeep).
  static constexpr float kDrawOffsetDecayRate = 50.0f;
  static constexpr float kDrawOffsetKeep = 0.85f;
  // A respot clears this half extent around the respot point of traffic,
  // pedestrians and other objects.
  static constexpr float kRespotClearExtent = 10.0f;
  static constexpr uint32_t kRespotClearMask = 7;
  // A balance meter that answers this is hidden.
  static constexpr float kNoMeter = -2.0f;
  static constexpr float kTurboPerScorePoint = 0.0001f;
  static constexpr int32_t kTextBytes = 256;

  // The entity (kind, the model as its body, dynamic); no parts, effects or
  // respot data yet; the draw offset zero; no late update until the
  // player-vehicle factory clears mbNoLateUpdate.
  Vehicle(uint32_t kind, cPhysicalObject* model);
  ~Vehicle() override;

  // ---- PhysicalEntity operations this class fills ----
  // Once per world step before the substeps (dt: the step's total seconds).
  void ProcessInput(float dt) override;
  // After every substep.
  void PostProcessInput(float dt) override;
  // Drops the contacts with the owning player's rider.
  void PreCollide(float dt) override;
  // Vehicles of players without a control source ride the player's stored
  // controls; the draw offset decays.
  void LateUpdate(float dt) override;
  cPhysicalObject* GetHandlingModel() const override { return mpModel; }

  // ---- What the vehicle sound sets read (SoundVehicle) ----
  cVector3 GetSoundPosition() const override;
  // The owning player's controller is a pad or none.
  bool IsPlayerLocal() const override;
  int32_t GetSoundWheelCount() const override;
  bool IsSoundWheelOnGround(int32_t wheel) const override;
  int32_t GetSoundWheelSurface(int32_t wheel) const override;
  float TakeSoundImpact() override;
  bool IsSoundTurboActive() const override;
  bool IsSoundAftertouchActive() const override;
  void SetSoundCollisionFlag(int32_t flag) override { SetCollisionSoundFlag(flag); }
  void ApplySoundEngineSetup(VehicleSoundSet* set) override;
  // The handling model's inputs, engine range, motion, contacts and crash,
  // and the player's balance value.
  void GetSoundDrive(SoundDrive& drive) const override;
  int32_t GetSoundModelWheelCount() const override;
  bool GetSoundModelWheel(int32_t index, SoundWheel& wheel) const override;

  // ---- Appended virtual operations, in slot order ----
  // Copies the model's four-word state record while its state is 1 or 2.
  virtual bool GetModelRecord(uint32_t record[4]);
  virtual void SetModelTrickWord(int32_t value);
  virtual float UpdateEffectTargets();
  virtual void RenderEffectsTarget();
  virtual float GetLightLevel();
  // Each frame, from the player's update (seconds).
  virtual void PlayerUpdate(float dt) = 0;
  virtual void ResetRideState(int32_t value) = 0;
  virtual VehiclePlayer* GetPlayer() = 0;
  // The kind's flag that its rider holds a trick pose.
  virtual int32_t GetTrickPoseFlag();
  virtual bool IsOnSafeGround();
  virtual void SuspendSafeGround();
  // The model's jump preload charge, 0..1, and its state word.
  virtual float GetPreloadCharge();
  virtual int32_t GetPreloadState();
  virtual void ApplyBoostImpulse(float dt);
  virtual const char* GetCameraSettingsName();
  virtual int32_t GetNumWheels();
  // 1 when the engine sound starts, 0 when it ends.
  virtual void SetSoundWord(int32_t value);
  // Read and consumed by the collision sounds.
  virtual float TakeImpactValue();
  virtual int32_t GetWheelSurface(int32_t wheel);
  virtual int32_t IsWheelOnGround(int32_t wheel);
  virtual int32_t GetWheelWordA(int32_t wheel);
  virtual int32_t GetWheelWordB(int32_t wheel);
  virtual float GetWheelValueA(int32_t wheel);
  virtual float GetWheelValueB(int32_t wheel);
  // Applies the vehicle's engine type to its sound set.
  virtual void ApplyEngineSoundSetup(VehicleSoundSet* set);
  virtual float GetWheelValueC(int32_t wheel);
  virtual int32_t GetWheelWordC(int32_t wheel);
  virtual bool AreAllWheelsOnGround();
  virtual bool IsTurboActive();
  virtual bool IsGrinding();
  virtual bool IsPowersliding();
  virtual bool IsPoweringDown();
  // The axis the player's bicycle meter dots the body's up axis with; null
  // without one.
  virtual const cVector3* GetBicycleAxis();
  // (attach point + chassis offset) × orientation + position + draw offset,
  // for exhaust point index (0 or 1; another index gives the local origin).
  virtual cVector3& GetAttachPointWorld(cVector3& out, int32_t index);
  virtual cVector3& LocalToWorldPoint(cVector3& out, const cVector3& point);
  virtual cVector3& LocalToWorldDirection(cVector3& out, const cVector3& direction);
  // Moves the blur amount (seconds of the frame).
  virtual void UpdateBlurAmount(float dt);
  // The screen overlay, for the viewport of the owning player.
  virtual void RenderOverlay(const RenderCamera* camera);
  // Spends amount (a fraction of the capacity) of turbo.
  virtual void DrainTurbo(float amount);
  virtual void RefillTurbo();
  virtual void Reserved82();
  virtual float GetWheelieBalance();
  virtual float GetStoppieBalance();
  virtual float GetGroundTrickBalance();
  virtual void SetModelTrickMode(int32_t mode);
  // The trick id in air-trick slot 0..7, -1 for none.
  virtual int32_t GetAirTrick(int32_t slot);
  // The motorbike flies apart after a hard crash: the player asks
  // ShouldBreakUp each update (false for every other kind).
  virtual bool ShouldBreakUp() const { return false; }
  virtual void BreakUp();
  virtual float GetTurboPerScorePoint();
  virtual const cVector3* GetReplayHeadPosition();
  virtual const cQuat* GetReplayHeadOrientation();
  virtual int32_t CheckUpsideDown(int32_t value);
  // The aftertouch flag: set by the kinds' turbo handling while the turbo
  // control runs on a nearly empty gauge (false in the base).
  virtual bool IsAftertouchActive();
  // Stage 1 before the vehicle loads, 0 after.
  virtual void OnLoadStage(const char* name, int32_t stage);
  // The kind's ride update. fromInput: 1 from the driver, 0 from stored
  // controls; reverseRequest from the stored controls.
  virtual void UpdateRide(const VehicleControls& controls, float dt, int32_t fromInput, int32_t reverseRequest) = 0;
  // The kind resets its body, parts and ride state at the pose.
  virtual void PlaceForRespot(const cVector3& position, const cMatrix33& orientation) = 0;

  // ---- Non-virtual ----
  // The model as body and owner of the volume, the volume as the entity's
  // and the body's collision volume.
  void AttachCollisionVolume(VehicleCollisionVolume& volume);
  // The i-th wheel model, null outside the wheels the vehicle has.
  VehicleModelPart* GetWheelPart(int32_t index);
  // The bounding sphere becomes the impostor's centre and radius (kept
  // without an impostor).
  void UpdateBoundsFromImpostor();
  // The viewport's sort distance: the largest finite float while the
  // impostor draws the models (mode 0 or 1), else its camera distance.
  void UpdateViewDistance(int32_t viewport);
  // Stores lock as the input lock (1: controls cut), only for a vehicle
  // whose player is controlled by a pad.
  void SetInputEnabled(uint32_t lock);
  // 1 while the collision sounds listen to the vehicle, 0 once they let go.
  void SetCollisionSoundFlag(int32_t flag) { mCollisionSoundFlag = flag; }
  // The text with every "![airtrickN]!" (marker without regard to case, N
  // in 1..8) replaced by the display name of the trick in air-trick slot
  // N-1; at most 255 bytes, cut at a character boundary. *seen (when given)
  // becomes 1 when a marker was met, else 0.
  const char* ExpandAirTrickNames(const char* text, int32_t* seen);

  // ---- Respot ----
  // Resets all cameras of every viewport that shows this vehicle.
  void ResetViewingCameras();
  // The pose becomes the last safe pose; a selected respot entity is dropped.
  void SetRespotPoint(const cVector3& position, const cMatrix33& orientation);
  void SetRespotEntity(uint32_t entityId, uint8_t oneShot);
  // Drops the selected respot entity when it is this one.
  void ClearRespotEntity(uint32_t entityId);
  // Where the next respot puts the vehicle.
  void GetRespotPoint(cVector3& position, cMatrix33& orientation);
  // Back into play at the respot point: region cleared, placed, cameras
  // reset, respotted flag set, activated.
  void Respot();

  cPhysicalObject* mpModel;
  float mBlurAmount;  // 0..1
  cSphere mBoundingSphere;
  float mViewDistances[kMaxViewports];
  // The surface under each wheel, written by the kind; null entries for none.
  const SurfaceEffects** mppWheelSurfaces;
  // The level's surface under a wheel from its contact's material; null when
  // it touches nothing, the table's first entry for an id past its end, and
  // the neutral surface while no level has its table loaded.
  static const SurfaceEffects* WheelSurface(const cWheel& wheel);
  // The wheel entities (each holds its VehicleModelPart); the kind owns them.
  VehicleModelPartEntity* mpWheels;
  float mTint[4];
  cVector3 mChassisOffset;  // added to every local point
  cVector3 mExhaustPoints[kExhaustPointCount];
  int32_t mExhaustPointCount;
  cImposter* mpImposter;
  WaterSplashEmitter* mpSplashEmitter;
  cVehicleEffects* mpEffects;
  uint32_t mbAlternateCamera;  // the follow camera shows its alternate view
  uint32_t mbLateRideSaid;     // the late pass's first ride is logged once
  float mStartDelay;           // seconds, counts up to kStartDelay
  uint32_t mRespotEntityId;
  uint8_t mbRespotEntitySet;
  uint8_t mbRespotEntityOneShot;
  uint32_t mbRespotted;
  uint32_t mbFixedRespot;  // the last safe pose is the respot point as it stands
  cVector3 mLastSafePosition;
  cMatrix33 mLastSafeOrientation;
  uint8_t mbLastSafePoseValid;
  cBBox mLastSafeBounds;  // its centre is where the nearest respot point is sought from
  uint32_t mbHidden;
  uint32_t mbInputLocked;
  cVector3 mDrawOffset;  // world space, added to every transformed point
  int32_t mCollisionSoundFlag = 0;

 private:
  // Toggles the follow camera of every viewport of the owning player.
  void SwitchFollowCamera();
};
