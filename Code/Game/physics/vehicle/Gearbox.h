// The gearbox every handling model owns: the gear table taken from the
// parameters, the automatic shifting by revs or by best torque, the timed
// gear change and the clutch.
//
// Rules:
// - Built empty (shift mode 1, no gears, gear 1); filled by Setup; reset
//   with the model; stepped once per substep from the model's Integrate.
// - The six words of GearboxState are what the replay keeps.
// - Gear 0 is reverse (or no engine drive where its ratio is 0). Every gear
//   index used is kept within the table; a gear without a ratio turns no
//   revs.
// - Revs in revolutions per minute, forward speed in world units per second
//   (taken as the driven wheels' turn rate), times in seconds.
// - Allocates nothing.
#pragma once

#include <cstdint>

#include "physics/vehicle/VehicleParamRecords.h"

class cPhysicalObject;

// The gearbox words a handling model keeps and the replay carries: the
// current gear (1 when made), the requested gear, the clutch engagement,
// the change timer, the time since the last change and the changing flag.
struct GearboxState {
  int32_t mGear = 1;
  int32_t mRequestedGear = 0;
  float mEngagement = 0.0f;  // clutch: 0 open, 1 closed
  float mChangeTimer = 0.0f;
  float mTimeSinceChange = 0.0f;
  uint32_t mbChanging = 0;
};

class Gearbox : public GearboxState {
 public:
  enum ShiftMode : int32_t { kShiftByTorque = 0, kShiftByRevs = 1, kShiftManual = 2 };
  enum DriveMode : int32_t { kDriveForward = 0, kDriveReverse = 1, kDriveNeutral = 2 };
  // 60 / 2π: a turn rate in radians per second as revolutions per minute.
  static constexpr float kRevsPerRadian = 9.5492964f;

  struct Gear {
    float mRatio = 0.0f;
    float mDownShiftRevs = 0.0f;
    float mUpShiftRevs = 0.0f;
    float mSpeedAtMaxRevs = 0.0f;
  };

  // The owner gives the engine's torque curve and maximum revs and the
  // smoothed throttle.
  explicit Gearbox(cPhysicalObject* owner) : mpOwner(owner) {}

  // Takes the table; maxRevs in revolutions per minute.
  void Setup(const GearTable& table, float maxRevs);
  // Current and requested gear = gear; clutch, timers, drive mode and the
  // changing flag 0.
  void Reset(int32_t gear);
  // Requests a gear, kept within the gears not locked.
  void SelectGear(int32_t gear);
  // 1 reverse (gear 0), 0 forward and 2 neutral (gear 1); stored.
  void SetDriveMode(int32_t mode);
  // revs: the engine's; forwardSpeed: the model's over the ground.
  void Update(float revs, float forwardSpeed, float dt);

  // The revs the road imposes on the engine in a gear.
  float GetRoadRevs(int32_t gear, float forwardSpeed) const;
  // The automatic choices.
  int32_t GetBestGearByTorque(float forwardSpeed) const;
  int32_t GetGearByRevs(float forwardSpeed) const;

  float GetRatio(int32_t gear) const { return IsGear(gear) ? mGears[gear].mRatio : 0.0f; }
  float GetCurrentRatio() const { return GetRatio(mGear); }
  bool IsGear(int32_t gear) const { return gear >= 0 && gear < mGearCount; }

  int32_t mShiftMode = kShiftByRevs;
  cPhysicalObject* mpOwner;
  Gear mGears[GearTable::kMaxGears];
  int32_t mGearCount = 0;
  float mFinalDrive = 0.0f;  // GEARMULTIPLIER
  float mChangeTime = 0.0f;
  float mWaitTime = 0.0f;
  int32_t mDriveMode = kDriveForward;
  int32_t mLockedGears = 0;  // top gears neither shifting nor selection may use
};
