// SCBRideState: the shared riding values' reset and copy.
#include "physics/vehicle/SCBRideState.h"

namespace {

const cVector3 kZero{0.0f, 0.0f, 0.0f};

}  // namespace

void SCBRideState::ResetRide() {
  mRiderLean = 0.0f;
  mRiderLeanTarget = 0.0f;
  mAirTime = 0.0f;
  mGroundSpeed = 0.0f;
  mLocalAccel = kZero;
  mLocalAngVel = kZero;
}

void SCBRideState::ApplyRideParams(const SCBParams& p) {
  mNormalMaxRevs = p.mEngine.mEngineMaxRevs;
  mNormalMaxTorque = p.mEngine.mEngineTorqueMax;
}
