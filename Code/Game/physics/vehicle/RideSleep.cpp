// The ridden handling models' sleep step (see RideSleep.h).
#include "physics/vehicle/RideSleep.h"

namespace {

constexpr float kQuietTime = 0.3f;   // seconds still before the sleep timer runs
constexpr float kSettleTime = 0.5f;  // the body's settle time under this step
constexpr float kFilterRate = 20.0f;

}  // namespace

void RideSleepStep(cPhysicsBody& body, float dt, bool busy, float& quietTimer, cVector3& filteredVelocity,
                   cVector3& filteredAngVel) {
  if (EnableDeactivation == 0) {
    if (body.IsFrozen()) body.Activate();
    return;
  }
  body.mSettleTime = kSettleTime;
  if (busy) {
    quietTimer = 0.0f;
    body.Activate();
  } else {
    quietTimer += dt;
  }
  if (quietTimer > kQuietTime) {
    body.UpdateSleepTimer(dt);
  } else {
    const float k = kFilterRate * dt;
    filteredVelocity = (1.0f - k) * filteredVelocity + k * body.mLinearVelocity;
    filteredAngVel = (1.0f - k) * filteredAngVel + k * body.mAngularVelocity;
  }
}
