// cSoundParams setters and the velocity update (see cSoundParams.h).
#include "audio/cSoundParams.h"

#include <cmath>

// Stores position and velocity with change bits and derives velocity from the distance moved
// between updates. While mVelocityReset is raised, SetPosition drags the previous position along,
// so a jump yields zero velocity; UpdateVelocity then lowers the flag.
void cSoundParams::SetPosition(const cVector3& position) {
  if (!(mPosition == position)) mDirty |= kPosition;
  mPosition = position;
  if (mVelocityReset != 0) mPreviousPosition = position;
}

void cSoundParams::SetVelocity(const cVector3& velocity) {
  if (!(mVelocity == velocity)) mDirty |= kVelocity;
  mVelocity = velocity;
}

void cSoundParams::UpdateVelocity(float dt) {
  const cVector3 zero{0.0f, 0.0f, 0.0f};
  if (mPosition == mPreviousPosition) {
    if (!(mVelocity == zero)) {
      mVelocity = zero;
      mDirty |= kVelocity;
    }
  } else if (mVelocityReset != 0) {
    mDirty |= kVelocity;
    mPreviousPosition = mPosition;
    mVelocity = zero;
  } else {
    // A non-finite frame time would spread NaN into every 3D call.
    if (!(dt >= kMinFrameTime) || !std::isfinite(dt)) dt = kDefaultFrameTime;
    // Moving 2 units in 0.5 s gives 4 units per second.
    mVelocity = (mPosition - mPreviousPosition) / dt;
    mPreviousPosition = mPosition;
    mDirty |= kVelocity;
  }
  mVelocityReset = 0;
}
