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
// - A kind on a four-wheel model (ATV, trike, the car family) binds its model,
//   volume, animated slots and KindFiles with BindFourWheel in its
//   constructor; the frame then loads, resets, places and steps it, and
//   answers the model queries. The motorbike binds none and overrides them.
// - Main thread only; the frame update and the hooks allocate nothing.
#pragma once

#include <cstdint>

#include "Kiln/cBBox.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "render/model/Model.h"
#include "vehicles/AttachPointSet.h"
#include "vehicles/TrickVehicle.h"
#include "vehicles/VehicleControls.h"
#include "vehicles/VehicleRenderHooks.h"

class PointSet;
class cFourWheelRideModel;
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

// The ride words of a four-wheeler that its handling model has no field
// for, and the timers of its ride update.
struct FourWheelRideState {
  float mReverseTimer = 0.0f;  // seconds spent nearly stopped
  uint32_t mButtonLatch = 0;
  uint32_t mTrickButtonsReleased = 1;  // the model's trick word
  uint32_t mSuperNitroRequest = 0;     // the model has no word for it
};

// One row of a four-wheeler's part table.
struct KindPartEntry {
  const char* mpCentre;
  const char* mpPivot;  // null for none
  const char* mpModel;
};

// What a four-wheel kind loads from its folder "<kind folder>\<name>" (and
// "<kind folder>\shared" on the search paths): the table's head rows are
// the parts, then the animated slots, then the wheels.
struct KindFiles {
  const char* mpLabel;       // in messages and the settled line: "ATV"
  const char* mpKindFolder;  // "vehicles\ATVs"
  const char* mpPointFile;   // "ATV.pts"
  const char* mpHullFile;    // "ATV.hsc"
  AttachPointKind mAttachKind;
  const char* mpSmokePoints[2];
  const KindPartEntry* mpPartTable;
  int32_t mPartCount;
  int32_t mFirstSlotRow;
  int32_t mFirstWheelRow;
  int32_t mEngineSoundKind;
  // The respot resets the effects object's lights (the trike keeps them).
  bool mbRespotResetsLights;
  int32_t mImpostorSlots;
  int32_t mSplashDrawCapacity;
  // The load flags of the animated part models.
  uint32_t mSlotModelFlags;
  // Per animated slot, 0 loads its model without the selector bit (0x10) of
  // the flags; null: every slot takes the flags as they stand.
  const int32_t* mpSlotSelectors = nullptr;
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
  // The game mode whose banks are acquired flagged.
  static constexpr int32_t kFlaggedBankMode = 5;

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

  // ---- The four-wheel kinds (the motorbike overrides every one) ----
  bool Reset(const cVector3* position, const cMatrix33* orientation) override;
  void Shutdown() override;
  void PostPhysicsUpdate(float dt) override;
  void ApplyForces(float dt) override;
  void PrePhysics(float dt) override;
  void ClearContacts() override;
  void SyncFromBody() override;
  void UpdateAttachments(float dt) override;
  void PreCollide(float dt) override;
  void PostForces(float dt) override;
  bool GetModelRecord(uint32_t record[4]) override;
  float UpdateEffectTargets() override;
  void RenderEffectsTarget() override;
  float GetLightLevel() override;
  // The effects object's frame: every wheel twice, then the final step.
  void PlayerUpdate(float dt) override;
  bool IsOnSafeGround() override;
  float GetPreloadCharge() override;
  int32_t GetPreloadState() override;
  void ApplyBoostImpulse(float amount) override;
  int32_t GetNumWheels() override { return mWheelCount; }
  int32_t GetWheelSurface(int32_t wheel) override;
  int32_t IsWheelOnGround(int32_t wheel) override;
  int32_t GetWheelWordA(int32_t wheel) override;
  int32_t GetWheelWordB(int32_t wheel) override;
  float GetWheelValueA(int32_t wheel) override;
  float GetWheelValueB(int32_t wheel) override;
  float GetWheelValueC(int32_t wheel) override;
  int32_t GetWheelWordC(int32_t wheel) override;
  void ApplyEngineSoundSetup(VehicleSoundSet* set) override;
  // Every wheel touching, and then only while reversing.
  bool AreAllWheelsOnGround() override;
  bool IsTurboActive() override;
  const cVector3* GetBicycleAxis() override;
  void DrainTurbo(float amount) override;
  void RefillTurbo() override;
  void PlaceForRespot(const cVector3& position, const cMatrix33& orientation) override;
  bool IsSuperNitro() override { return mbSuperNitro != 0; }
  void ClearSuperNitro() override { mbSuperNitro = 0; }
  void OnImpostorTransform() override;
  void OnImpostorSplash() override;
  void OnImpostorDraw() override;

  // ---- Appended ----
  // The model's speed (world units per second) the blur reads.
  virtual float GetRideSpeed() const;
  // A four-wheel kind's steps inside the frame's load and respot: the wheel
  // centres from the points (load step 6), its sound bank, and the reading
  // of its parameter block (with the wheel correction).
  virtual void LoadWheelCentres() {}
  // Load step 5's exhaust smoke points: the two the kind names.
  virtual void LoadExhaustPoints();
  virtual void AcquireKindBank(int32_t flagged) { (void)flagged; }
  virtual void ReleaseKindBank() {}
  virtual void ReadKindParams() {}
  // Whether this placement reads the parameter block (the frame's rule: the
  // first placement, and every one while ReloadVehicleOnRespot is on).
  virtual bool TakeKindParamsLoad();
  // The pose values the seated riders' animation reads: the model's
  // fore-aft sway (-1..1, kept by the car and kart models), the forward
  // local velocity of its last step that drives the sway, and its lean
  // position (the lean input rate-limited, -1..1). 0 without a model that
  // keeps them.
  virtual float GetForeAftSway() const;
  virtual float GetForwardVelocitySample() const;
  virtual float GetLeanPosition() const;
  // The rider's fore-aft lean input the ride update wrote into the model
  // (-1 back .. 1 forward), before the model's rate limit.
  virtual float GetLeanInput() const;
  // The kind's own placement inside the four-wheel frame update: its
  // animated parts, parts and wheels (far: beyond kNearDistance).
  virtual void PlaceKindParts(bool far) { (void)far; }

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

  // ---- The four-wheel kinds ----
  // Binds the kind's embedded model and volume, its animated slots and files
  // (the kind's constructor, before InitKind).
  void BindFourWheel(cFourWheelRideModel* model, VehicleCollisionVolume* volume, AnimatedPartSlot* slots,
                     int32_t slotCount, const KindFiles* files);
  void InitKind(VehiclePlayer* player, uint8_t playerNumber);
  // Loads "<kind folder>\<name>"; false (with a message) when the point file
  // is missing: the kind then has no parts and wheels and rides on the
  // model's default wheels.
  bool LoadKind(const char* name);
  // "<kind folder>\<name>\<file>".
  void KindFile(char (&path)[256], const char* file) const;
  // A point of the point file; a missing one is reported once per load.
  const cVector3* FindPointOrReport(const char* name);
  // The impostor bounds: the parts bounds, the wheel spheres and the rider.
  void RebuildBounds();
  void ReleaseSounds();
  // What the destructor undoes of the construction.
  void UnbindFourWheel();
  // The four-wheel kinds' frame update: the weather tint, the render frame
  // for the steer angle (radians), the trick vehicle's update, the kind's
  // placement (PlaceKindParts), the blur and the bounds.
  void UpdateFourWheel(float steerAngle);
  // A crashed model keeps the turbo and the super nitro off; then the
  // frame's player update.
  void FourWheelPlayerUpdate(float dt);
  // The four-wheel predicates (wheels 0, 1 front; 2, 3 rear).
  bool FourWheelFrontOnly() const;
  bool FourWheelRearOnly() const;
  bool FourWheelPowerStance() const;
  // From wheel 1 (front right): a locked or slipping wheel on the ground, a
  // spinning wheel under way, and the collision pulse; at most 1.
  float FourWheelVibration() const;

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
  uint32_t mbOverlayNoted = 0;  // the speed-blur overlay's first draw logged
  // The four-wheel kinds' binding (null for the motorbike).
  cFourWheelRideModel* mpFourWheelModel;
  VehicleCollisionVolume* mpKindVolume;
  AnimatedPartSlot* mpSlots;
  int32_t mSlotCount;
  const KindFiles* mpKindFiles;
  FourWheelRideState mRide;
  uint32_t mbKindBankHeld;
  uint32_t mbSoundsAdded;
  uint32_t mMissingPointsReported;

 private:
  void LoadWheels();
  void LoadParts();
  void LoadAnimatedParts();
  void LoadCollision();
};
