// The halfpipe launch test with its level probe, and the climb's exit.
#include "physics/vehicle/HalfpipeLaunch.h"

#include <cmath>

#include "physics/collision/ProbeLevelSphere.h"
#include "physics/vehicle/HandlingMaths.h"

namespace halfpipe {

namespace {

constexpr float kSteepFaceY = 0.5f;      // a face steeper than this (normal y below) can launch
constexpr float kMinRiseShare = 0.75f;   // velocity y / speed of a launch
constexpr float kPlaneOffset = 0.25f;    // the plane stands this far off the face
constexpr float kMinFlatNormal = 0.01f;  // squared length of a usable probed normal
constexpr float kExitLean = 0.8f;
constexpr float kExitTime = 0.3f;  // seconds
constexpr int32_t kRising = 1;
constexpr int32_t kFalling = 2;
constexpr int32_t kLeaving = 4;

}  // namespace

bool TryLaunch(const cVector3& groundUp, const cVector3& velocity, const cVector3& position,
               const cVector3& groundPoint, float probeRadius, Launch& out) {
  const float speed = velocity.Length();
  if (!(std::fabs(groundUp.y) < kSteepFaceY && velocity.y > 0.0f && speed > 0.0f &&
        velocity.y / speed >= kMinRiseShare))
    return false;
  cVector3 n = handling::NormaliseOrZero(cVector3(groundUp.x, 0.0f, groundUp.z));
  float offset = -kPlaneOffset - n.Dot(position);
  out.probePoint = groundPoint + n * probeRadius;
  // The face under the probe gives the plane where it is found.
  cVector3 hit;
  cPlane hitPlane;
  if (ProbeLevelSphere(hit, hitPlane, out.probePoint, probeRadius, 0) != 0) {
    out.probePoint = hit;
    const cVector3 flat(hitPlane.normal.x, 0.0f, hitPlane.normal.z);
    if (flat.LengthSquared() > kMinFlatNormal) {
      n = handling::NormaliseOrZero(flat);
      offset = -kPlaneOffset - n.Dot(position);
    }
  }
  out.plane = cPlane(n, offset);
  out.dist = (position - out.probePoint).Dot(n);
  return true;
}

int32_t NextRisingState(float velocityY, float riderLean, int32_t exitAllowed, float& exitTimer, float dt) {
  int32_t state = velocityY < 0.0f ? kFalling : kRising;
  if (riderLean > kExitLean && exitAllowed != 0) {
    exitTimer += dt;
    if (exitTimer > kExitTime) state = kLeaving;
  } else {
    exitTimer = 0.0f;
  }
  return state;
}

}  // namespace halfpipe
