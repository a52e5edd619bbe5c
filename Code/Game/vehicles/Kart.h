// Kart: the go-kart, and the beach buggy when the buggy is made as a kart.
// It embeds the kart handling model and its collision volume and loads
// through the common frame from "vehicles\Karts\<name>" (Kart.pts, chassis
// and exhaust, handlebars, four wishbones and two rear shocks, four wheels,
// Kart.hsc, Kart.params, resource script). It rides as the car does without
// the bicycle request, and a landing in the middle of a trick can crash it.
//
// Rules:
// - The kind comes from the name, compared with case: only "Beech_Buggy" is
//   the buggy.
// - Made by MakeKart (the player factory's class 3): constructed,
//   initialised, loaded and reset in that order; the object lists own it.
// - Files: Kart.cpp (life cycle, the kind's steps, the ride update and
//   queries), KartParts.cpp (the suspension geometry, parts and wheels
//   placed each frame).
// - The parameter block is read at the first placement; a kart once placed
//   with ReloadVehicleOnRespot off never reads it again.
// - The exhaust shakes from one generator shared by every kart.
// - Main thread only; the per-frame and per-substep steps allocate nothing.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "physics/vehicle/VehicleCollisionVolume.h"
#include "physics/vehicle/cBonusCarModel.h"
#include "vehicles/VehicleFrame.h"

struct FourWheelParams;

enum class KartKind : int32_t { kKart = 0, kBuggy = 1 };

struct KartKindInfo {
  int32_t mEngineSoundKind;
  int32_t mTrickFamily;
};

KartKind KartKindFromName(const char* name);
const KartKindInfo& GetKartKindInfo(KartKind kind);

struct KartBody {
  cKartModel mModel;
  VehicleCollisionVolume mVolume;
};

class Kart : public KartBody, public VehicleFrame {
 public:
  static constexpr int32_t kWheelCount = 4;
  static constexpr int32_t kPartCount = 2;
  static constexpr int32_t kAnimatedSlots = 7;
  static constexpr int32_t kPartRows = 13;
  static constexpr float kExhaustJitter = 0.005f;
  // The front wheels' side shift and camber per unit of suspension travel.
  static constexpr float kTrackShift = 0.4f;
  static constexpr float kCamber = 1.3f;
  enum Slot : int32_t {
    kSlotHandlebars = 0,
    kSlotFrontLeftWishbone,
    kSlotFrontRightWishbone,
    kSlotRearLeftWishbone,
    kSlotRearRightWishbone,
    kSlotLeftShock,
    kSlotRightShock
  };

  Kart(VehiclePlayer* player, uint8_t playerNumber);
  ~Kart() override;

  // ---- Entity ----
  // Both parts and the four wheels die with the kart.
  void Kill() override;
  void Update() override;
  // ---- PhysicalEntity ----
  void ClearContacts() override;
  // ---- Vehicle ----
  void PlayerUpdate(float dt) override;
  void ResetRideState(int32_t value) override;
  int32_t GetTrickPoseFlag() override { return static_cast<int32_t>(mbTrickButton); }
  void SuspendSafeGround() override { mModel.SuspendSafeGround(); }
  const char* GetCameraSettingsName() override { return mModel.mParams.mCameraSettingsName; }
  float TakeImpactValue() override { return mModel.TakeImpactValue(); }
  void ApplyEngineSoundSetup(VehicleSoundSet* set) override;
  int32_t GetAirTrick(int32_t) override { return kNoAirTrick; }
  void PlaceForRespot(const cVector3& position, const cMatrix33& orientation) override;
  void UpdateRide(const VehicleControls& controls, float dt, int32_t fromInput, int32_t reverseRequest) override;
  // 1 on the step the kart crashes after more than 5 s upside down at rest.
  int32_t CheckUpsideDown(int32_t unused) override;
  // ---- TrickVehicle ----
  // A landing in the middle of an unfinished trick can crash the kart.
  bool HasAirTricks() override { return true; }
  bool IsWheelie() override;
  bool IsStoppie() override;
  bool IsOnFrontWheelsOnly() override;
  bool IsOnRearWheelsOnly() override;
  bool IsPowerStance() override;
  // Only a bicycle already running continues: the kart never asks for one.
  bool IsBicycle() override;
  float GetVibrationStrength() override;
  // ---- VehicleFrame ----
  void LoadWheelCentres() override;
  void AcquireKindBank(int32_t flagged) override;
  void ReleaseKindBank() override;
  void ReadKindParams() override;
  bool TakeKindParamsLoad() override;
  void PlaceKindParts(bool far) override;

  // ---- Non-virtual ----
  bool IsWheelTouching(int32_t wheel) const { return mModel.IsWheelTouching(wheel); }
  void Init(VehiclePlayer* player, uint8_t playerNumber);
  // The kind from the name, then the frame's load; false (with a message)
  // without a point file.
  bool Load(const char* name);
  KartKind GetKind() const { return mKind; }
  float GetSteerAngle() const;  // radians
  // Offsets, radii and widths from the points and wheel models; the block's
  // wheel masses stay as the file gave them.
  void SetupWheelsFromPoints(FourWheelParams& block);
  // The wishbone of wheel w (0..3) turns by this (radians): the set's gain
  // and offset on the wheel's height, minus for the left wheels.
  float GetWishboneTurn(int32_t wheel) const;
  // The shock's turn (radians, ≥ 0) from the turn θ of the rear wishbone on
  // its side: the law of cosines on the shock's two arms.
  static float ShockAngle(float wishboneTurn);
  // Per-frame steps.
  void UpdateAnimatedParts();
  void PlaceParts();
  void PlaceWheels(bool far);
  // The rotation wheel w takes before the frame rotation: the car's table,
  // with the front wheels' camber from travel t and the steering-axis
  // inclination i when near.
  static cMatrix33 WheelRotation(int32_t wheel, float a, const cMatrix33& S, bool far, float t, float i);
  // The exhaust generator back to its start (tests).
  static void ResetJitter();
  static const KindPartEntry kPartTable[kPartRows];
  static const int32_t kSlotSelectors[kAnimatedSlots];
  static const KindFiles kFiles;

  // ---- Fields ----
  AnimatedPartSlot mSlots[kAnimatedSlots];
  cVector3 mHandlebarBase;  // "handlebarend" plus the chassis offset
  uint32_t mbAirTrickLatch;
  uint32_t mbTrickButton;
  uint32_t mbFar;
  KartKind mKind;
};

// The player factory's class 3: a kart loaded from "vehicles\Karts\<name>"
// and placed at the pose; null (with a message) when it could not be made.
Kart* MakeKart(VehiclePlayer* player, uint8_t playerNumber, const char* name, const cVector3& position,
               const cMatrix33& orientation);
