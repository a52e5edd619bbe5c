// Trike: the three-wheeler: one steered front wheel on a telescopic fork,
// two rear wheels on wishbones with shock absorbers. It embeds the trike
// handling model and its collision volume, loads "vehicles\Trikes\<name>"
// (body.pts, body and exhaust, six animated parts, three wheels, hull,
// Trike.params, resource script) and rides as the ATV does without the
// no-hander and the drunk steering.
//
// Rules:
// - Made by MakeTrike (the player factory's class 6), in the order of the
//   common frame, which loads, resets and steps it; the object lists own it
//   afterwards.
// - Kill kills the two parts and three wheels and leaves the parts in the
//   shadow casters while the entity dies; Shutdown takes them out.
// - The exhaust shakes from the trike's own generator.
// - The parameter correction: wheel positions from the points, radius and
//   width from the wheel models, the rear-right wheel the mirror of the
//   rear-left, and the front wheel's side offset (x) cleared so that the
//   single front wheel runs on the centre line.
// - Main thread only; the per-frame and per-substep steps allocate nothing.
#pragma once

#include <cstdint>

#include "Kiln/cRandom.h"
#include "physics/vehicle/VehicleCollisionVolume.h"
#include "physics/vehicle/cTrikeModel.h"
#include "vehicles/Atv.h"
#include "vehicles/VehicleFrame.h"

struct TrikeBody {
  cTrikeModel mModel;
  VehicleCollisionVolume mVolume;
};

class Trike : public TrikeBody, public VehicleFrame {
 public:
  static constexpr int32_t kWheelCount = 3;
  static constexpr int32_t kPartCount = 2;
  static constexpr int32_t kAnimatedSlots = 6;
  static constexpr int32_t kPartRows = 11;
  static constexpr int32_t kEngineSoundKind = 8;
  static constexpr int32_t kTrickFamily = 8;
  static constexpr float kExhaustJitter = 0.005f;
  enum Slot : int32_t {
    kSlotHandlebars = 0,
    kSlotForks,
    kSlotLeftWishbone,
    kSlotRightWishbone,
    kSlotLeftShock,
    kSlotRightShock
  };

  Trike(VehiclePlayer* player, uint8_t playerNumber);
  ~Trike() override;

  // ---- Entity ----
  void Kill() override;
  void Update() override;
  // ---- PhysicalEntity ----
  void ClearContacts() override;
  // ---- Vehicle ----
  int32_t GetTrickPoseFlag() override { return static_cast<int32_t>(mTrickPose); }
  void SuspendSafeGround() override { mModel.SuspendSafeGround(); }
  const char* GetCameraSettingsName() override { return mModel.mParams.mCameraSettingsName; }
  float TakeImpactValue() override { return mModel.TakeImpactValue(); }
  int32_t GetAirTrick(int32_t) override { return kNoAirTrick; }
  void UpdateRide(const VehicleControls& controls, float dt, int32_t fromInput, int32_t reverseRequest) override;
  void PlaceForRespot(const cVector3& position, const cMatrix33& orientation) override;
  // ---- TrickVehicle ----
  bool IsWheelie() override;
  bool IsStoppie() override;
  bool IsOnFrontWheelsOnly() override;
  bool IsOnRearWheelsOnly() override;
  bool IsPowerStance() override;
  bool IsNoHander() override { return false; }
  // ---- VehicleFrame ----
  void LoadWheelCentres() override;
  void AcquireKindBank(int32_t flagged) override;
  void ReleaseKindBank() override;
  void ReadKindParams() override;

  // ---- Non-virtual ----
  void Init(VehiclePlayer* player, uint8_t playerNumber);
  // False (with a message) when the point file is missing.
  bool Load(const char* name);
  bool IsWheelTouching(int32_t wheel) const { return mModel.IsWheelTouching(wheel); }
  float GetSteerAngle() const;  // radians
  // Degrees: the wishbone of rear wheel 1 (left, negated) or 2 (right) and
  // its shock.
  float GetWishboneAngle(int32_t wheel) const;
  float GetShockAngle(int32_t wheel) const;
  void CorrectWheels(FourWheelParams& block);
  void AnimateParts();
  void PlaceParts();
  void PlaceWheels();
  static const KindPartEntry kPartTable[kPartRows];
  static const KindFiles kFiles;

  // ---- Fields ----
  AnimatedPartSlot mSlots[kAnimatedSlots];
  cVector3 mFrontWheelCentre;
  cVector3 mRearWheelCentre;
  cVector3 mFrontWheelPosition;  // moved along the fork each frame
  float mWheelOffsets[kWheelCount];
  float mForkValues[2];
  uint32_t mTrickPose;
  cRandom mJitter;
};

Trike* MakeTrike(VehiclePlayer* player, uint8_t playerNumber, const char* name, const cVector3& position,
                 const cMatrix33& orientation);
