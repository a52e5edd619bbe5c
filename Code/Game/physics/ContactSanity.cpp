// The contact plausibility test and the segment-against-plane test.
#include "physics/ContactSanity.h"

#include <cmath>

// Filters implausible contacts and finds where a segment crosses a plane; a NaN in a tested value
// fails its comparison, so the contact is rejected.
uint32_t IsContactSane(const cPlane& plane, float penetrationDepth, float planeDepth) {
  const float normalSquared = plane.normal.LengthSquared();
  const bool sane = penetrationDepth >= 0.0f && penetrationDepth < 5.0f && planeDepth >= -5.0f && planeDepth < 5.0f &&
                    normalSquared > 0.5f && normalSquared < 1.5f && plane.d > -10000.0f && plane.d < 10000.0f;
  return sane ? 1 : 0;
}

uint32_t Plane::IntersectSegment(const cPlane& plane, const cVector3& p0, const cVector3& p1, float& t) {
  const float d0 = plane.Dot4(p0);
  const float d1 = plane.Dot4(p1);
  // Zero counts as the non-negative side; t stays unwritten on each return of 0.
  if ((d0 < 0.0f) == (d1 < 0.0f)) return 0;
  if (std::fabs(d1 - d0) < 1e-6f) return 0;
  // Distances 3 and -1 give t = 0.75.
  t = d0 / (d0 - d1);
  return 1;
}
