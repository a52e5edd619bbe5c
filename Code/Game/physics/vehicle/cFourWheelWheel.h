// A wheel of the four-wheeled handling models (up to eight per model, one
// per wheel sphere).
//
// Rules:
// - A contact steeper than the normal limit (the larger of the two limits
//   while the vehicle is crashed) is too steep for the suspension: it acts
//   on the body as an ordinary contact with a tenth of its friction, and
//   from 85° on it also leaves the wheel.
// - Of two contacts less than 150° apart and closer than 0.01, the earlier
//   goes; of two more opposed, the one with the larger plane depth goes.
// - The suspension pushes the body only along the contact normal, and only
//   while the spring and damper push the same way as the axis meets the
//   ground.
// - A driven wheel spins with the road, or, while the model power-slides or
//   turns donuts, partly with the engine through the current gear.
// - A disabled wheel does nothing.
#pragma once

#include "physics/vehicle/cWheel.h"

class cFourWheelWheel : public cWheel {
 public:
  static constexpr float kDefaultNormalLimit = 0.70710677f;  // cos 45°

  cFourWheelWheel();
  ~cFourWheelWheel() override;

  void Reset() override;
  void Update(float dt) override;
  void ProcessContacts(float dt) override;
  void ApplySuspension(float dt) override;

  // The contact-response words of this kind.
  uint32_t mbEnabled;
  float mDriveFactor;         // share of the engine's turn a slipping wheel takes
  float mNormalLimit;         // cosine of the steepest angle the suspension takes
  float mCrashedNormalLimit;  // the same while the vehicle is crashed
};
