// Atv: the quad bike. It embeds the ATV handling model and its collision
// volume, loads its folder "vehicles\ATVs\<name>" (point file, body and
// exhaust, five animated suspension parts, four wheels, hull, parameter
// files, resource script), places its parts and wheels every frame from the
// model's steering and suspension, and turns the driver's control block into
// model inputs: reverse, the no-hander, the super nitro and the air tricks.
//
// Rules:
// - Made by MakeAtv (the player factory's class 1): constructed, initialised,
//   loaded and reset in that order; the object lists own it afterwards.
// - Files: Atv.cpp (life cycle, load, reset, physics hooks, queries),
//   AtvParts.cpp (the per-frame placement and the wheel correction),
//   AtvRide.cpp (the ride update, predicates, vibration). The ride steps the
//   trike shares are FourWheelRide (below).
// - The exhaust shake draws from one generator shared by every ATV.
// - A point missing from ATV.pts is reported once per load; the chassis
//   offset stands in for it.
// - Main thread only; the per-frame and per-substep steps allocate nothing.
#pragma once

#include <cstdint>

#include "Kiln/cBBox.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "physics/vehicle/VehicleCollisionVolume.h"
#include "physics/vehicle/cATVModel.h"
#include "vehicles/VehicleFrame.h"

struct FourWheelParams;

// The ride words of a four-wheeler that its handling model has no field
// for, and the timers of its ride update (ATV and trike).
struct FourWheelRideState {
  float mReverseTimer = 0.0f;  // seconds spent nearly stopped
  uint32_t mButtonLatch = 0;
  uint32_t mTrickButtonsReleased = 1;  // the model's trick word
  uint32_t mSuperNitroRequest = 0;     // the model has no word for it
};

// The ride steps the ATV and the trike share (control words as the ATV
// reads them).
namespace FourWheelRide {
// Step 1's clearing of the model's per-step inputs.
void ClearInputs(cFourWheelRideModel& model);
// Step 2: drive mode, reverse and the throttle clamp (c is changed).
void UpdateDirection(cFourWheelRideModel& model, FourWheelRideState& state, VehicleControls& c, float dt,
                     int32_t fromInput, int32_t reverseRequest);
// Step 5: the super nitro (flag set here; events 14 and 2).
void UpdateSuperNitro(VehicleFrame& vehicle, cFourWheelRideModel& model, const FourWheelRideState& state,
                      uint32_t& superNitro);
// Step 6's always-nitro player.
void ApplyAlwaysNitro(VehicleFrame& vehicle, cFourWheelRideModel& model);
// Step 7: turbo upkeep.
void UpdateTurbo(VehicleFrame& vehicle, cFourWheelRideModel& model, uint32_t& superNitro);
// Step 9: the button latch (first button word: the preload; second: the
// air alignment).
void UpdateButtonLatch(VehicleFrame& vehicle, cFourWheelRideModel& model, FourWheelRideState& state,
                       const VehicleControls& c);
float TankFraction(const cFourWheelRideModel& model);
}  // namespace FourWheelRide

// The embedded handling model and collision volume, before the vehicle base.
struct AtvBody {
  cATVModel mModel;
  VehicleCollisionVolume mVolume;
};

// One row of a four-wheeler's part table.
struct KindPartEntry {
  const char* mpCentre;
  const char* mpPivot;  // null for none
  const char* mpModel;
};

class Atv : public AtvBody, public VehicleFrame {
 public:
  static constexpr int32_t kWheelCount = 4;
  static constexpr int32_t kPartCount = 2;
  static constexpr int32_t kAnimatedSlots = 5;
  static constexpr int32_t kImpostorSlots = 12;
  static constexpr int32_t kSplashDrawCapacity = 11;
  static constexpr int32_t kPartRows = 11;
  static constexpr int32_t kEngineSoundKind = 2;
  static constexpr int32_t kNoHanderTrick = 84;
  // The exhaust shakes by up to this in x and y (world units).
  static constexpr float kExhaustJitter = 0.005f;
  // The set's constants: steering limit (degrees), front gain and offset,
  // rear gain and offset (degrees per unit and degrees), shock stretch.
  static constexpr float kSteerLimit = 20.0f;
  static constexpr float kFrontGain = 37.5f;
  static constexpr float kFrontOffset = -7.0f;
  static constexpr float kRearGain = -100.0f;
  static constexpr float kRearOffset = 22.5f;
  static constexpr float kShockStretchOffset = 0.0f;
  static constexpr float kShockStretchGain = 1.0f;
  static constexpr float kShockTilt = 0.0f;
  // The front wheels' side shift per unit of suspension travel.
  static constexpr float kTrackShift = 0.4f;
  static constexpr float kWheelTilt = 1.3f;
  enum Slot : int32_t { kSlotHandlebars = 0, kSlotLeftWishbone, kSlotRightWishbone, kSlotTrailingArm, kSlotShock };

  Atv(VehiclePlayer* player, uint8_t playerNumber);
  ~Atv() override;

  // ---- Entity ----
  void Shutdown() override;
  bool Reset(const cVector3* position, const cMatrix33* orientation) override;
  void Update() override;
  // ---- PhysicalEntity ----
  void PostPhysicsUpdate(float dt) override;
  void ApplyForces(float dt) override;
  void PrePhysics(float dt) override;
  void ClearContacts() override;
  void SyncFromBody() override;
  void UpdateAttachments(float dt) override;
  void PreCollide(float dt) override;
  void PostForces(float dt) override;
  // ---- Vehicle ----
  bool GetModelRecord(uint32_t record[4]) override;
  void SetModelTrickWord(int32_t value) override { mRide.mTrickButtonsReleased = static_cast<uint32_t>(value); }
  float UpdateEffectTargets() override;
  void RenderEffectsTarget() override;
  float GetLightLevel() override;
  void PlayerUpdate(float dt) override;
  void ResetRideState(int32_t value) override;
  int32_t GetTrickPoseFlag() override { return static_cast<int32_t>(mbTrickPose); }
  bool IsOnSafeGround() override { return mModel.IsOnSafeGround(); }
  void SuspendSafeGround() override { mModel.SuspendSafeGround(); }
  float GetPreloadCharge() override;
  int32_t GetPreloadState() override { return mModel.mPreloadState; }
  void ApplyBoostImpulse(float amount) override { mModel.ApplyBoostImpulse(amount); }
  const char* GetCameraSettingsName() override { return mModel.mParams.mCameraSettingsName; }
  int32_t GetNumWheels() override { return kWheelCount; }
  float TakeImpactValue() override { return mModel.TakeImpactValue(); }
  int32_t GetWheelSurface(int32_t wheel) override;
  int32_t IsWheelOnGround(int32_t wheel) override;
  int32_t GetWheelWordA(int32_t wheel) override;
  int32_t GetWheelWordB(int32_t wheel) override;
  float GetWheelValueA(int32_t wheel) override;
  float GetWheelValueB(int32_t wheel) override;
  void ApplyEngineSoundSetup(VehicleSoundSet* set) override;
  float GetWheelValueC(int32_t wheel) override;
  int32_t GetWheelWordC(int32_t wheel) override;
  bool AreAllWheelsOnGround() override;
  bool IsTurboActive() override { return mModel.mNitroActive != 0; }
  bool IsPowersliding() override { return mModel.mbCrashed == 0 && mModel.mPowerslide > 0.5f; }
  const cVector3* GetBicycleAxis() override { return &mModel.mGroundFrame.row[0]; }
  void DrainTurbo(float amount) override;
  void RefillTurbo() override { mModel.mNitroCounter = 0.0f; }
  int32_t GetAirTrick(int32_t slot) override;
  void UpdateRide(const VehicleControls& controls, float dt, int32_t fromInput, int32_t reverseRequest) override;
  void PlaceForRespot(const cVector3& position, const cMatrix33& orientation) override;
  // ---- TrickVehicle ----
  bool IsWheelie() override;
  bool IsStoppie() override;
  bool IsOnFrontWheelsOnly() override;
  bool IsOnRearWheelsOnly() override;
  bool IsPowerStance() override;
  bool IsBicycle() override;
  bool IsSuperNitro() override { return mbSuperNitro != 0; }
  bool IsWallRiding() override { return mModel.mbWallRiding != 0; }
  bool IsNoHander() override { return mbNoHander != 0; }
  void ClearSuperNitro() override { mbSuperNitro = 0; }
  float GetVibrationStrength() override;
  // ---- VehicleFrame ----
  float GetRideSpeed() const override { return mModel.mGroundSpeed; }
  // ---- Impostor callbacks ----
  void OnImpostorTransform() override;
  void OnImpostorSplash() override;
  void OnImpostorDraw() override;

  // ---- Non-virtual ----
  void Init(VehiclePlayer* player, uint8_t playerNumber);
  // Loads the ATV folder; false (with a message) when the point file is
  // missing: the ATV then has no parts and wheels and rides on the model's
  // default wheels.
  bool Load(const char* name);
  bool IsWheelTouching(int32_t wheel) const { return mModel.IsWheelTouching(wheel); }
  // The handlebars' steering angle (radians).
  float GetSteerAngle() const;
  // The angles the update gives the animated parts (degrees): wishbone a of
  // wheel 0 and of wheel 1, the trailing arm's θ; and the shock's y scale.
  float GetWishboneAngle(int32_t wheel) const;
  float GetTrailingArmAngle() const;
  float GetShockStretch() const;
  // The wheel correction of the parameter block (points, model boxes, scale
  // values, the right wheels mirrored).
  void CorrectWheels(FourWheelParams& block);
  // Per-frame steps.
  void AnimateParts();
  void PlaceParts();
  void PlaceWheels(bool far);
  // The exhaust generator back to its start (tests).
  static void ResetJitter();
  // The part table.
  static const KindPartEntry kPartTable[kPartRows];

  // ---- Fields ----
  AnimatedPartSlot mSlots[kAnimatedSlots];
  cVector3 mWheelCentres[kWheelCount];  // points plus the chassis offset
  cVector3 mFrontMidpoint;              // the lower end of the steering axis
  uint32_t mbTrickPose;
  FourWheelRideState mRide;
  uint32_t mbFar;  // the last update was in far mode
  uint32_t mBankHeld;
  uint32_t mbSoundsAdded;

 private:
  void LoadWheels();
  void LoadParts();
  void LoadAnimatedParts();
  void LoadCollision();
  void RebuildBounds();
  void ReportMissingPoint(const char* name);
  const cVector3* FindPointOrReport(const char* name);
  void ReleaseSounds();
  void UpdateTricks(const VehicleControls& c, int32_t fromInput);

  uint32_t mMissingPointsReported;
};

// The player factory's class 1: an ATV loaded from "vehicles\ATVs\<name>"
// and placed at the pose; null (with a message) when it could not be made.
Atv* MakeAtv(VehiclePlayer* player, uint8_t playerNumber, const char* name, const cVector3& position,
             const cMatrix33& orientation);
