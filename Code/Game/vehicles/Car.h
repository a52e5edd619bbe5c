// Car: the odd four-wheeled rides (the mini car, the ice-cream van, the
// truck, the golf kart, the mower, the buggy and a car on "QX_Kart1"). It
// embeds the car handling model and its collision volume and loads through
// the common frame from "vehicles\Cars\<name>" (Body.pts, body and exhaust,
// the steering wheel, four wheels, Body.hsc, Car.params, resource script).
//
// Rules:
// - The kind comes from the name, compared with case: "mower" is not the
//   mower but the mini car.
// - Made by MakeCar (the player factory's classes 4 and 7): constructed,
//   initialised, loaded and reset in that order; the object lists own it.
// - Files: Car.cpp (life cycle, the kind's load steps, queries), CarParts.cpp
//   (the wheel setup from the points, the steering wheel, parts and wheels
//   placed each frame).
// - The exhaust shakes from one generator shared by every car.
// - At most four exhaust smoke points are looked for: the table has four.
// - Main thread only; the per-frame and per-substep steps allocate nothing.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "physics/vehicle/VehicleCollisionVolume.h"
#include "physics/vehicle/cBonusCarModel.h"
#include "vehicles/VehicleFrame.h"

struct FourWheelParams;

enum class CarKind : int32_t { kMiniCar = 0, kIceCreamVan, kTruck, kGolfKart, kMower, kQxKart, kBuggy };

struct CarKindInfo {
  const char* mpName;  // null for the mini car: every other name
  int32_t mEngineSoundKind;
  int32_t mTrickFamily;
};

// The kind of a vehicle name (null is the mini car).
CarKind CarKindFromName(const char* name);
const CarKindInfo& GetCarKindInfo(CarKind kind);

struct CarBody {
  cBonusCarModel mModel;
  VehicleCollisionVolume mVolume;
};

class Car : public CarBody, public VehicleFrame {
 public:
  static constexpr int32_t kWheelCount = 4;
  static constexpr int32_t kPartCount = 2;
  static constexpr int32_t kAnimatedSlots = 1;
  static constexpr int32_t kPartRows = 7;
  static constexpr int32_t kMaxExhaustPoints = 4;
  static constexpr float kCarTurboPerScorePoint = 0.00075f;
  // The exhaust shakes by up to this in x and y (world units).
  static constexpr float kExhaustJitter = 0.005f;
  // The steering wheel's turn at full steering when the set has no limit.
  static constexpr float kSteeringWheelLimit = 90.0f;  // degrees
  // Every wheel of the smallest size weighs this; larger ones in proportion
  // to their half diagonal.
  static constexpr float kBaseWheelMass = 0.1f;

  Car(VehiclePlayer* player, uint8_t playerNumber);
  ~Car() override;

  // ---- Entity ----
  // The body part and the four wheels die with the car; the exhaust stays.
  void Kill() override;
  void Update() override;
  // ---- PhysicalEntity ----
  // The model's and the parts' contacts; the wheels keep theirs.
  void ClearContacts() override;
  // ---- Vehicle ----
  void PlayerUpdate(float dt) override;
  void ResetRideState(int32_t value) override;
  int32_t GetTrickPoseFlag() override { return static_cast<int32_t>(mbTrickButton); }
  void SuspendSafeGround() override { mModel.SuspendSafeGround(); }
  const char* GetCameraSettingsName() override { return mModel.mParams.mCameraSettingsName; }
  float TakeImpactValue() override { return mModel.TakeImpactValue(); }
  void ApplyEngineSoundSetup(VehicleSoundSet* set) override;
  float GetTurboPerScorePoint() override { return kCarTurboPerScorePoint; }
  int32_t GetAirTrick(int32_t) override { return kNoAirTrick; }
  void PlaceForRespot(const cVector3& position, const cMatrix33& orientation) override;
  // The ride update in its twelve steps (CarRideControl.cpp).
  void UpdateRide(const VehicleControls& controls, float dt, int32_t fromInput, int32_t reverseRequest) override;
  // 1 on the step the car crashes after more than 5 s upside down at rest.
  int32_t CheckUpsideDown(int32_t unused) override;
  // ---- TrickVehicle ----
  bool HasAirTricks() override { return false; }
  bool IsWheelie() override;
  bool IsStoppie() override;
  bool IsOnFrontWheelsOnly() override;
  bool IsOnRearWheelsOnly() override;
  bool IsPowerStance() override;
  bool IsBicycle() override;
  float GetVibrationStrength() override;
  // ---- VehicleFrame ----
  void LoadWheelCentres() override;
  void LoadExhaustPoints() override;
  void AcquireKindBank(int32_t flagged) override;
  void ReleaseKindBank() override;
  void ReadKindParams() override;
  void PlaceKindParts(bool far) override;

  // ---- Non-virtual ----
  bool IsWheelTouching(int32_t wheel) const { return mModel.IsWheelTouching(wheel); }
  void Init(VehiclePlayer* player, uint8_t playerNumber);
  // The kind from the name, then the frame's load; the two further words are
  // the factory's and unused. False (with a message) without a point file.
  bool Load(const char* name, int32_t unusedA = 0, int32_t unusedB = 0);
  CarKind GetKind() const { return mKind; }
  // s × (1 − 2c) × limit: steering position s (−1..1), counter-steer c
  // (0..1), limit in degrees; the answer in degrees.
  static float SteerTurn(float steer, float counterSteer, float limit);
  // The front wheels' steer angle (radians) from the model's steering.
  float GetSteerAngle() const;
  // Wheel offsets, radii and widths from the points and wheel models, the
  // masses from the half diagonals, the right wheels mirrored; the
  // collision spheres stay on the points.
  void SetupWheelsFromPoints(FourWheelParams& block);
  // Per-frame steps.
  void UpdateSteeringWheel();
  void PlaceParts();
  void PlaceWheels(bool far);
  // The rotation wheel w takes before the frame rotation (spin angle a in
  // radians, steering rotation S).
  static cMatrix33 WheelRotation(int32_t wheel, float a, const cMatrix33& S, bool far);
  // The exhaust generator back to its start (tests).
  static void ResetJitter();
  static const KindPartEntry kPartTable[kPartRows];
  static const KindFiles kFiles;

  // ---- Fields ----
  CarKind mKind;
  AnimatedPartSlot mSlots[kAnimatedSlots];  // the steering wheel
  cVector3 mCarExhaustPoints[kMaxExhaustPoints];
  cVector3 mColumnBase;  // "Handlebarcentre2" plus the chassis offset
  uint32_t mbAirTrickLatch;
  uint32_t mbTrickButton;
  uint32_t mbFar;
};

// The wheel setup the car and the kart share: each wheel's offset from its
// point (the kind's wheel rows) and the chassis offset, radius and width
// from its model's box, the collision spheres on the points; with weigh,
// the masses from the half diagonals (0.1 for the smallest); the right
// wheels' offsets mirror the left ones. A block of more than four wheels
// gets the first four measured (with a message).
void SetupCarWheelsFromPoints(VehicleFrame& vehicle, VehicleCollisionVolume& volume, FourWheelParams& block,
                              bool weigh);

// The player factory's classes 4 and 7: a car loaded from
// "vehicles\Cars\<name>" and placed at the pose; null (with a message) when
// it could not be made.
Car* MakeCar(VehiclePlayer* player, uint8_t playerNumber, const char* name, const cVector3& position,
             const cMatrix33& orientation);
