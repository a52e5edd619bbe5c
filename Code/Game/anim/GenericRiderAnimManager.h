// The rider animation of the seated vehicles (types 3 to 11): one generic
// manager, whose family chooses which values of the handling model it reads,
// and a small class per vehicle that gives its clip table. The go-kart,
// truck, beach buggy, ice-cream van, mini car and golf kart follow the lean
// and stances only; the trike, lawn mower and mini moto run the full riding
// update (airborne, boost, landing and suspension). The golf kart has a
// riding pose of its own that is never mirrored.
//
// Rules:
// - Clip tables are filled only for rider skeleton kind 0; other kinds keep
//   -1 everywhere and their riding pose is not built.
// - Reversing lasts 0.15 s beyond the vehicle's last report of it.
// - A trick never waits for a neutral pose: its intro starts at once.
// - Main thread only.
#pragma once

#include <cstdint>

#include "anim/RiderAnimManager.h"

// The clips of one seated vehicle.
struct GenericClipTable {
  int32_t mRoles[kPoseRoleCount];
  int32_t mReverseIn;
  int32_t mReverseLoop;  // -1 except the mini moto
  int32_t mReverseLeft;
  int32_t mReverseRight;
};

class GenericRiderAnimManager : public RiderAnimManager {
 public:
  static constexpr float kReverseRate = 0.55f;
  static constexpr float kReverseReleaseTime = 0.15f;  // seconds

  // family: GenericRiderFamily.
  GenericRiderAnimManager(RiderAnimInputs* player, int32_t family);
  ~GenericRiderAnimManager() override = default;

  void ResetState() override;
  // The vehicle type the rider sits on, named in the log.
  void SetVehicleType(int32_t type) { mVehicleType = type; }
  void Update(float dt) override;
  int32_t StartTrick(int32_t riderClip, int32_t vehicleClip, const TrickAnimRecord* trick) override;
  void DriveStoppie(float dt) override;

  virtual void UpdateRiding(float dt);
  virtual void FollowLean();
  virtual void SmoothLeanToVehicle(float dt);
  using RiderAnimManager::DriveWheelieTilt;
  // The lean from the body's tilt.
  virtual void DriveWheelieTilt();

  // Follows the vehicle's reversing report, holding it 0.15 s.
  bool IsReversing(float dt);
  void PoseReverse(float dt);

  int32_t mFamily;
  int32_t mReverseInClip = -1;
  int32_t mReverseLoopClip = -1;
  int32_t mReverseLeftClip = -1;
  int32_t mReverseRightClip = -1;
  float mReverseReleaseTimer = 0.0f;  // seconds
  float mReverseLoopPhase = 0.0f;     // 0..1
  uint32_t mbReversing = 0;
  int32_t mVehicleType = -1;     // for the log only
  int32_t mLoggedCondition = 0;  // the last wheelie or stoppie logged, else 0

 protected:
  // Logs a wheelie tilt or stoppie as the rider starts to drive it.
  void NoteCondition(int32_t condition);
  // The riding update of the trike, lawn mower and mini moto.
  void UpdateRidingFull(float dt);
  // The base's skeletons, then the table for kind 0.
  int32_t CreateWithTable(int32_t kind, int32_t vehicleKind, bool withMatrixSet, const GenericClipTable& table);
  float FamilyLean() const { return ClampUnit(mpPlayer->GetFamilyLeanValue(mFamily)); }
};

// Vehicle type 3, family 0.
class GoKartRiderAnimManager : public GenericRiderAnimManager {
 public:
  static const GenericClipTable kClips;
  explicit GoKartRiderAnimManager(RiderAnimInputs* player);
  ~GoKartRiderAnimManager() override = default;
  int32_t CreateSkeletons(int32_t kind, int32_t vehicleKind, bool withMatrixSet) override;
};

// Vehicle type 4, family 3.
class TruckRiderAnimManager : public GenericRiderAnimManager {
 public:
  static const GenericClipTable kClips;
  explicit TruckRiderAnimManager(RiderAnimInputs* player);
  ~TruckRiderAnimManager() override = default;
  int32_t CreateSkeletons(int32_t kind, int32_t vehicleKind, bool withMatrixSet) override;
};

// Vehicle type 5, family 3, full riding.
class MowerRiderAnimManager : public GenericRiderAnimManager {
 public:
  static const GenericClipTable kClips;
  explicit MowerRiderAnimManager(RiderAnimInputs* player);
  ~MowerRiderAnimManager() override = default;
  int32_t CreateSkeletons(int32_t kind, int32_t vehicleKind, bool withMatrixSet) override;
  void UpdateRiding(float dt) override;
};

// Vehicle type 6, family 1, full riding.
class TrikeRiderAnimManager : public GenericRiderAnimManager {
 public:
  static const GenericClipTable kClips;
  explicit TrikeRiderAnimManager(RiderAnimInputs* player);
  ~TrikeRiderAnimManager() override = default;
  int32_t CreateSkeletons(int32_t kind, int32_t vehicleKind, bool withMatrixSet) override;
  void UpdateRiding(float dt) override;
};

// Vehicle type 7, family 0.
class BeachBuggyRiderAnimManager : public GenericRiderAnimManager {
 public:
  static const GenericClipTable kClips;
  explicit BeachBuggyRiderAnimManager(RiderAnimInputs* player);
  ~BeachBuggyRiderAnimManager() override = default;
  int32_t CreateSkeletons(int32_t kind, int32_t vehicleKind, bool withMatrixSet) override;
};

// Vehicle type 8, family 3.
class IceCreamVanRiderAnimManager : public GenericRiderAnimManager {
 public:
  static const GenericClipTable kClips;
  explicit IceCreamVanRiderAnimManager(RiderAnimInputs* player);
  ~IceCreamVanRiderAnimManager() override = default;
  int32_t CreateSkeletons(int32_t kind, int32_t vehicleKind, bool withMatrixSet) override;
};

// Vehicle type 9, family 3.
class MiniCarRiderAnimManager : public GenericRiderAnimManager {
 public:
  static const GenericClipTable kClips;
  explicit MiniCarRiderAnimManager(RiderAnimInputs* player);
  ~MiniCarRiderAnimManager() override = default;
  int32_t CreateSkeletons(int32_t kind, int32_t vehicleKind, bool withMatrixSet) override;
};

// Vehicle type 10, family 3: five clips of its own, left turns on clips of
// their own (never mirrored).
class GolfKartRiderAnimManager : public GenericRiderAnimManager {
 public:
  static const GenericClipTable kClips;
  static constexpr int32_t kBF = 161;
  static constexpr int32_t kSteeringLeft = 162;
  static constexpr int32_t kSteering = 163;
  static constexpr int32_t kSteeringBFLeft = 164;
  static constexpr int32_t kSteeringBF = 165;

  explicit GolfKartRiderAnimManager(RiderAnimInputs* player);
  ~GolfKartRiderAnimManager() override = default;
  int32_t CreateSkeletons(int32_t kind, int32_t vehicleKind, bool withMatrixSet) override;
  void PoseRiding(float dt, bool nitro) override;

  int32_t mBFClip = -1;
  int32_t mSteeringLeftClip = -1;
  int32_t mSteeringClip = -1;
  int32_t mSteeringBFLeftClip = -1;
  int32_t mSteeringBFClip = -1;
};

// Vehicle type 11, family 2, full riding, a looping reverse clip.
class MiniMotoRiderAnimManager : public GenericRiderAnimManager {
 public:
  static const GenericClipTable kClips;
  explicit MiniMotoRiderAnimManager(RiderAnimInputs* player);
  ~MiniMotoRiderAnimManager() override = default;
  int32_t CreateSkeletons(int32_t kind, int32_t vehicleKind, bool withMatrixSet) override;
  void UpdateRiding(float dt) override;
};
