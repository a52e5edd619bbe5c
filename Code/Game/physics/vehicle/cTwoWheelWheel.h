// A wheel of the two-wheeled handling model (front and back, inside the
// model).
//
// Rules:
// - Only opposed duplicates (normals more than 150° apart) are resolved,
//   keeping the one with the smaller plane depth; near contacts are kept.
// - The deepest contact drives the suspension; every other one is pushed
//   out of the body by what the suspension cannot take.
// - A contact steeper than the first limit (80° by default) acts on the
//   body as a frictionless contact with no restitution, offset into the
//   bike's plane; steeper than the second (85°) it also leaves the wheel.
//   While crashed each limit is at least its crashed counterpart, and every
//   wheel contact also acts on the body as a plain contact.
// - The spin follows the road (decaying in the air), a lock slows it, and a
//   spinning driven wheel adds the engine's turn; it is held within ±1000
//   radians per second and snaps to 0 below 0.05.
#pragma once

#include "physics/vehicle/cWheel.h"

class cTwoWheelWheel : public cWheel {
 public:
  static constexpr int32_t kStateSize = 48;
  static constexpr float kMaxSpinSpeed = 1000.0f;  // radians per second

  cTwoWheelWheel();
  ~cTwoWheelWheel() override;

  void Reset() override;
  void Update(float dt) override;
  void ProcessContacts(float dt) override;
  void ApplySuspension(float dt) override;
  int32_t GetStateSize() const override;
  // The base record, then time since contact, the suspension force
  // accumulator and the position correction.
  void SaveState(uint8_t* record) const override;
  void RestoreState(const uint8_t* record) override;

  // The contact-response words of this kind: cosines of the steepest angles
  // the suspension takes and the wheel keeps, and the same while crashed.
  float mNormalLimits[2];
  float mCrashedNormalLimits[2];
};
