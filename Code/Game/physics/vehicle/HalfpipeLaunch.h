// The halfpipe assistance's start and climb, shared by the stunt bike and
// the ridden four-wheelers: a vehicle leaving a steep face going up is held
// in the face's vertical plane (a quarter unit off it) until it comes down
// or its rider leans forward long enough to leave.
//
// Rules:
// - Pure functions over the values they are given; the models keep the
//   state and apply the forces.
// - Main thread only (the launch probes the level).
#pragma once

#include <cstdint>

#include "Kiln/cPlane.h"
#include "Kiln/cVector.h"

namespace halfpipe {

// The plane and probe a launch starts with.
struct Launch {
  cPlane plane;
  cVector3 probePoint;
  float dist;  // the body's distance from the probe point along the plane normal
};

// On the first airborne substep: true, with the launch, when the ground left
// was steeper than 60° (normal y below 0.5) and the vehicle climbs at least
// three quarters of its speed; probeRadius is the level probe's radius
// (world units), groundPoint the mean contact point of the take-off.
bool TryLaunch(const cVector3& groundUp, const cVector3& velocity, const cVector3& position,
               const cVector3& groundPoint, float probeRadius, Launch& out);

// The climb (state 1) after the plane was followed: the next state, 2 once
// the vehicle falls, 4 once the rider has leant forward (above 0.8) for
// more than 0.3 s where leaving is allowed. exitTimer (seconds) runs while
// the rider leans and is 0 otherwise.
int32_t NextRisingState(float velocityY, float riderLean, int32_t exitAllowed, float& exitTimer, float dt);

}  // namespace halfpipe
