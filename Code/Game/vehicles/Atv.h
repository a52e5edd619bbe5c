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
// - The frame loads, resets and steps it (VehicleFrame, the four-wheel
//   kinds); Atv.cpp (life cycle, the kind's load steps, frame update),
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

// The ride steps the ATV and the trike share (control words as the ATV
// reads them).
namespace FourWheelRide {
// Step 1's clearing of the model's per-step inputs.
void ClearInputs(cFourWheelRideModel& model);
// Step 2: drive mode, reverse and the throttle clamp (c is changed).
void UpdateDirection(cFourWheelRideModel& model, FourWheelRideState& state, VehicleControls& c, float dt,
                     int32_t fromInput, int32_t reverseRequest);
// Step 4: the control block into the model's inputs (stored as the
// vehicle's last controls).
void ApplyControls(VehicleFrame& vehicle, cFourWheelRideModel& model, const VehicleControls& c);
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

class Atv : public AtvBody, public VehicleFrame {
 public:
  static constexpr int32_t kWheelCount = 4;
  static constexpr int32_t kPartCount = 2;
  static constexpr int32_t kAnimatedSlots = 5;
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
  void Update() override;
  // ---- PhysicalEntity ----
  // ---- Vehicle ----
  void SetModelTrickWord(int32_t value) override { mRide.mTrickButtonsReleased = static_cast<uint32_t>(value); }
  void PlayerUpdate(float dt) override;
  void ResetRideState(int32_t value) override;
  int32_t GetTrickPoseFlag() override { return static_cast<int32_t>(mbTrickPose); }
  void SuspendSafeGround() override { mModel.SuspendSafeGround(); }
  const char* GetCameraSettingsName() override { return mModel.mParams.mCameraSettingsName; }
  float TakeImpactValue() override { return mModel.TakeImpactValue(); }
  bool IsPowersliding() override { return mModel.mbCrashed == 0 && mModel.mPowerslide > 0.5f; }
  int32_t GetAirTrick(int32_t slot) override;
  void UpdateRide(const VehicleControls& controls, float dt, int32_t fromInput, int32_t reverseRequest) override;
  // ---- TrickVehicle ----
  bool IsWheelie() override;
  bool IsStoppie() override;
  bool IsOnFrontWheelsOnly() override;
  bool IsOnRearWheelsOnly() override;
  bool IsPowerStance() override;
  bool IsBicycle() override;
  bool IsWallRiding() override { return mModel.mbWallRiding != 0; }
  bool IsNoHander() override { return mbNoHander != 0; }
  float GetVibrationStrength() override;
  // ---- VehicleFrame ----
  void LoadWheelCentres() override;
  void AcquireKindBank(int32_t flagged) override;
  void ReleaseKindBank() override;
  void ReadKindParams() override;
  void PlaceKindParts(bool far) override;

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
  // The part table and the files the frame loads.
  static const KindPartEntry kPartTable[kPartRows];
  static const KindFiles kFiles;

  // ---- Fields ----
  AnimatedPartSlot mSlots[kAnimatedSlots];
  cVector3 mWheelCentres[kWheelCount];  // points plus the chassis offset
  cVector3 mFrontMidpoint;              // the lower end of the steering axis
  uint32_t mbTrickPose;
  uint32_t mbFar;  // the last update was in far mode

 private:
  void UpdateTricks(const VehicleControls& c, int32_t fromInput);
};

// The player factory's class 1: an ATV loaded from "vehicles\ATVs\<name>"
// and placed at the pose; null (with a message) when it could not be made.
Atv* MakeAtv(VehiclePlayer* player, uint8_t playerNumber, const char* name, const cVector3& position,
             const cMatrix33& orientation);
