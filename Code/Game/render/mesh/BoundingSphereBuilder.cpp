// Two-pass bounding spheres.
#include "render/mesh/BoundingSphereBuilder.h"

#include <cmath>
#include <initializer_list>

namespace {

// Finds a small sphere around a point set by building three candidates and keeping the one with
// the least radius. The same points must be fed twice, in the order Begin, AddFirstPass,
// EndFirstPass, AddSecondPass, Finish. The first pass gathers the box, the sum and the extreme
// points, from which EndFirstPass derives the centres; the second pass enlarges the radii until
// every point is inside.
constexpr float kLargest = 3.4028235e38f;

float Component(const cVector3& v, int32_t axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

}  // namespace

void BoundingSphereBuilder::Begin() {
  mBox.Reset();
  mSum = cVector3(0.0f, 0.0f, 0.0f);
  mCount = 0;
  for (int32_t axis = 0; axis < 3; ++axis) {
    // Reversed limits, so that the first ordinary point replaces both the minimum and the maximum
    // on each axis.
    mMin[axis] = cVector3(kLargest, kLargest, kLargest);
    mMax[axis] = cVector3(-kLargest, -kLargest, -kLargest);
  }
  mBoxSphere = mAverage = mGrowing = Sphere{};
  mState = kFirstPass;
}

void BoundingSphereBuilder::AddFirstPass(const cVector3& p) {
  mBox.AddPoint(p);
  mSum += p;
  ++mCount;
  for (int32_t axis = 0; axis < 3; ++axis) {
    if (Component(p, axis) < Component(mMin[axis], axis)) mMin[axis] = p;
    if (Component(p, axis) > Component(mMax[axis], axis)) mMax[axis] = p;
  }
}

void BoundingSphereBuilder::EndFirstPass() {
  // Without points the average would divide by zero.
  if (mCount == 0) {
    mBoxSphere = mAverage = mGrowing = Sphere{};
    mState = kSecondPass;
    return;
  }
  mBoxSphere = {mBox.GetCentre(), 0.0f};
  mAverage = {mSum / float(mCount), 0.0f};
  int32_t widest = 0;
  // The span is the full distance between the two extreme points, not just their difference along
  // the axis. It stays squared until the winner is known.
  float span = (mMax[0] - mMin[0]).LengthSquared();
  for (int32_t axis = 1; axis < 3; ++axis) {
    const float s = (mMax[axis] - mMin[axis]).LengthSquared();
    if (s > span) {
      span = s;
      widest = axis;
    }
  }
  mGrowing = {(mMin[widest] + mMax[widest]) * 0.5f, std::sqrt(span) * 0.5f};
  mState = kSecondPass;
}

void BoundingSphereBuilder::AddSecondPass(const cVector3& p) {
  // These two centres are fixed, so the radius is simply the largest distance seen.
  for (Sphere* s : {&mBoxSphere, &mAverage}) {
    const float d = (p - s->centre).Length();
    if (d > s->radius) s->radius = d;
  }
  const float d = (p - mGrowing.centre).Length();
  if (d > mGrowing.radius) {
    // Grows just enough to touch p while keeping the far side in place. With centre 0, radius 1
    // and a point at 3, the step is 1, giving centre 1 and radius 2, which spans -1 to 3. Since d
    // exceeds the radius, it is never zero in the division.
    const float step = (d - mGrowing.radius) * 0.5f;
    mGrowing.centre += (p - mGrowing.centre) * (step / d);
    mGrowing.radius += step;
  }
}

void BoundingSphereBuilder::Finish() {
  Sphere result = mBoxSphere;
  // Strict comparisons: on a tie the box sphere wins, then the average one.
  if (mAverage.radius < result.radius) result = mAverage;
  if (mGrowing.radius < result.radius) result = mGrowing;
  if (mCount == 0) result = Sphere{};
  mCentre = result.centre;
  mRadius = result.radius;
  mState = kDone;
}
