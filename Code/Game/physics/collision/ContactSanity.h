// The plausibility test every contact candidate passes before a record is
// taken, and the segment-against-plane test of the contact generators.
#pragma once

#include <cstdint>

#include "Kiln/cPlane.h"
#include "Kiln/cVector.h"

// 1 when 0 ≤ penetration depth < 5, −5 ≤ plane depth < 5,
// 0.5 < |normal|² < 1.5 and −10000 < d < 10000; else 0 (also for NaN).
// It only tests; it reports nothing.
uint32_t IsContactSane(const cPlane& plane, float penetrationDepth, float planeDepth);

namespace Plane {
// 1 with t = d0 / (d0 − d1) when the plane values d0 of p0 and d1 of p1 have
// opposite signs (0 counts as positive) and differ by at least 1e-6; else 0.
uint32_t IntersectSegment(const cPlane& plane, const cVector3& p0, const cVector3& p1, float& t);

// The face of a convex set of planes that a sphere pushes against: the least
// penetrated one, or, after a step longer than about 0.0745 units from a
// place not wholly inside, the face the sphere's deepest point crossed last.
// −1 when the sphere is wholly outside one face (or there are no planes);
// else the face index, with the centre's plane value in faceDistance.
int32_t ChooseSphereFace(const cPlane* planes, int32_t count, const cVector3& centre, float radius,
                         const cVector3& previousCentre, float previousRadius, float& faceDistance);
}  // namespace Plane
