// The cameras' shared tools: critically damped smoothing, the cameras' own
// view of the level's collision geometry (a segment test and a walk over
// the triangles near a box), the sphere keep-out and the trail of points a
// followed vehicle passed.
//
// Rules:
// - SmoothCD eases a value towards a target over about the smoothing time;
//   a time of 0 or less jumps (the velocity then is the step's rate, or zero
//   for no time). Matrices are eased element by element, not re-orthonormalised.
// - The probe reads the installed level collision and the Smashing and
//   Colliding object lists. A segment test answers a fraction in [0, 1], or
//   kRayMiss (9e30) when nothing is hit: callers test for [0, 1].
// - One walk runs at a time (one global record); a triangle of a moving
//   object is handed back in a temporary record valid until the next call.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cBBox.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"

struct CollisionTriangle;
class VehiclePlayer;

void SmoothCD(cVector3& value, cVector3& velocity, float t, const cVector3& target, float smoothTime);
void SmoothCD(cMatrix33& value, cMatrix33& velocity, float t, const cMatrix33& target, float smoothTime);
void SmoothCD(float& value, float& velocity, float t, float target, float smoothTime);

// Element-wise sum and difference (the matrix smoothing's arithmetic).
cMatrix33 MatrixSum(const cMatrix33& a, const cMatrix33& b);
cMatrix33 MatrixDifference(const cMatrix33& a, const cMatrix33& b);

namespace CameraProbe {

// Most entities either list may hold for one walk.
inline constexpr int32_t kMaxWalkEntities = 64;

// The nearest surface on from → from + direction: its fraction, or 9e30;
// *triangle (when given) gets the triangle hit, or null.
float RayCast(const cVector3& from, const cVector3& direction, const CollisionTriangle** triangle);
// Starts a walk over every triangle near the box.
void BeginBoxQuery(const cBBox& box);
// The next triangle of the walk, in world space; null at the end.
const CollisionTriangle* NextTriangle();

}  // namespace CameraProbe

// Keeps the sphere (position, radius) out of the geometry between eye and
// position and out of the player's rider. *resolved gets the result; true
// when the push-out or the rider keep-out moved it (a ray pull-in alone
// answers false).
bool ResolveCollision(const cVector3& eye, const cVector3& position, float radius, VehiclePlayer* player,
                      cVector3* resolved);

// A ring of raised points the followed vehicle passed.
struct CameraTrail {
  static constexpr int32_t kSlots = 40;
  static constexpr int32_t kCapacityInUse = 20;
  static constexpr float kRaise = 2.0f;
  static constexpr float kMinSpacingSquared = 0.25f;
  static constexpr float kMaxAge = 1.0f;

  cVector3 mPositions[kSlots] = {};
  float mAges[kSlots] = {};
  int32_t mWriteIndex = 0;
  int32_t mCapacity = kCapacityInUse;
  const cVector3* mpProbeOrigin = nullptr;  // the eye the searches start from

  // Every used slot at p with age 0, write index 0.
  void Fill(const cVector3& p);
  void Record(const cVector3& p);
  // The most recent point visible from the probe origin (the oldest when
  // none is); its age grows by t. True when the point is now too old.
  bool FindVisible(cVector3* point, float t);
};
