// The contact plausibility test, the segment-against-plane test and the
// choice of a hull face for a sphere.
#include "physics/collision/ContactSanity.h"

#include <cmath>

namespace {

// A step longer than √0.0055488707 ≈ 0.0745 units looks for the entry face.
constexpr float kEntryFaceMotionSquared = 0.0055488707f;

}  // namespace

uint32_t IsContactSane(const cPlane& plane, float penetrationDepth, float planeDepth) {
  const float normalSquared = plane.normal.LengthSquared();
  const bool sane = penetrationDepth >= 0.0f && penetrationDepth < 5.0f && planeDepth >= -5.0f && planeDepth < 5.0f &&
                    normalSquared > 0.5f && normalSquared < 1.5f && plane.d > -10000.0f && plane.d < 10000.0f;
  return sane ? 1 : 0;
}

uint32_t Plane::IntersectSegment(const cPlane& plane, const cVector3& p0, const cVector3& p1, float& t) {
  const float d0 = plane.Dot4(p0);
  const float d1 = plane.Dot4(p1);
  if ((d0 < 0.0f) == (d1 < 0.0f)) return 0;
  if (std::fabs(d1 - d0) < 1e-6f) return 0;
  t = d0 / (d0 - d1);
  return 1;
}

int32_t Plane::ChooseSphereFace(const cPlane* planes, int32_t count, const cVector3& centre, float radius,
                                const cVector3& previousCentre, float previousRadius, float& faceDistance) {
  // The least penetrated face; a sphere wholly outside one face is clear.
  float best = -9e30f;
  int32_t chosen = -1;
  for (int32_t k = 0; k < count; ++k) {
    const float e = planes[k].Dot4(centre);
    if (e > radius) return -1;
    if (e > best) {
      best = e;
      chosen = k;
    }
  }
  if (chosen < 0) return -1;

  // The face the sphere's deepest point crossed last during the step.
  const cVector3 motion = centre - previousCentre;
  if (motion.LengthSquared() > kEntryFaceMotionSquared) {
    bool wasInside = true;
    for (int32_t k = 0; k < count; ++k)
      if (planes[k].Dot4(previousCentre) > -previousRadius) wasInside = false;
    if (!wasInside) {
      float bestT = -1e-6f;
      for (int32_t k = 0; k < count; ++k) {
        const cPlane& plane = planes[k];
        if (motion.Dot(plane.normal) > 0.0f) continue;
        const cVector3 deepest = centre - radius * plane.normal;
        float t;
        if (IntersectSegment(plane, deepest - motion, deepest, t) != 0 && t > bestT) {
          bestT = t;
          chosen = k;
          best = plane.Dot4(centre);
        }
      }
    }
  }
  faceDistance = best;
  return chosen;
}
