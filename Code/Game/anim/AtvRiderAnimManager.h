// The rider animation of the ATV: the riding update through the condition
// latch and the axis drivers, and reversing on three clips used by number
// (the reverse base and its left and right steering).
//
// Rules:
// - The ATV follows the vehicle's reversing report at once.
// - Main thread only.
#pragma once

#include <cstdint>

#include "anim/RiderAnimManager.h"

class AtvRiderAnimManager : public RiderAnimManager {
 public:
  static constexpr int32_t kReverseBaseClip = 27;
  static constexpr int32_t kReverseLeftClip = 28;
  static constexpr int32_t kReverseRightClip = 29;
  static constexpr float kReverseRate = 0.55f;

  explicit AtvRiderAnimManager(RiderAnimInputs* player);
  ~AtvRiderAnimManager() override = default;

  // The base's, then the ATV clip table for skeleton kind 0.
  int32_t CreateSkeletons(int32_t kind, int32_t vehicleKind, bool withMatrixSet) override;
  void Update(float dt) override;

  using RiderAnimManager::DriveWheelieTilt;
  // The wheelie driver with the vehicle's wheelie direction.
  void DriveWheelieTilt(float dt);
  void PoseReverse(float dt);
  void UpdateRiding(float dt);

 private:
  // Slope axis and weight from the forward direction (while DebugAnimCube2
  // is on).
  void SlopeStep();
};
