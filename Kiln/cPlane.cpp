// cPlane: the plane through three points.
#include "Kiln/cPlane.h"

namespace {
constexpr float kShortestNormal = 1e-6f;
}

cPlane::cPlane(const cVector3& p0, const cVector3& p1, const cVector3& p2) {
  // The order of the points picks the side: (0,0,0), (1,0,0), (0,1,0) give the normal (0,0,1), and
  // swapping two flips it.
  const cVector3 n = (p0 - p1).Cross(p0 - p2);
  const float length = n.Length();
  if (length >= kShortestNormal) {
    normal = n / length;
    d = -normal.Dot(p0);
  } else {
    normal = {0.0f, 0.0f, 0.0f};
    d = 0.0f;
  }
}
