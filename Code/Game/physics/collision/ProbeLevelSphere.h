// Pushes a sphere out of the level's collision skin and reports where it
// touched: the handling models find ramp faces near a vehicle with it.
//
// Rules: at most five passes over the triangles within twice the radius;
// no state; main thread only (the mesh query's leaf list is shared).
#pragma once

#include <cstdint>

#include "Kiln/cPlane.h"
#include "Kiln/cVector.h"

// 1 when the sphere (centre, radius in world units) was pushed: point is the
// touched surface point and plane the plane through it facing the push.
// With horizontal set, the pushes keep no vertical part. 0 otherwise (point
// then holds the working centre and plane is not written).
int32_t ProbeLevelSphere(cVector3& point, cPlane& plane, const cVector3& centre, float radius, int32_t horizontal);
