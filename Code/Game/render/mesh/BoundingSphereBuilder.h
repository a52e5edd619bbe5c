// BoundingSphereBuilder: a sphere around a point set in two passes over the
// points, the smallest of three candidates: the box's sphere, the sphere
// about the points' average, and a sphere grown from the widest pair of
// extreme points (each point outside it moves it half way out).
//
// Rules:
// - Begin, every point to AddFirstPass, EndFirstPass, every point again to
//   AddSecondPass, Finish; the result is valid after Finish.
// - No points give an empty sphere: centre 0 and radius 0.
#pragma once

#include <cstdint>

#include "Kiln/cBBox.h"
#include "Kiln/cVector.h"

class BoundingSphereBuilder {
 public:
  static constexpr int32_t kDone = 0;
  static constexpr int32_t kFirstPass = 1;
  static constexpr int32_t kSecondPass = 2;

  void Begin();
  void AddFirstPass(const cVector3& p);
  void EndFirstPass();
  void AddSecondPass(const cVector3& p);
  void Finish();

  int32_t GetState() const { return mState; }
  const cVector3& GetCentre() const { return mCentre; }
  float GetRadius() const { return mRadius; }

 private:
  struct Sphere {
    cVector3 centre{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
  };

  int32_t mState = kDone;
  cVector3 mCentre{0.0f, 0.0f, 0.0f};
  float mRadius = 0.0f;
  Sphere mBoxSphere;
  cBBox mBox;
  cVector3 mSum{0.0f, 0.0f, 0.0f};
  uint32_t mCount = 0;
  Sphere mAverage;
  // Smallest and largest x, y and z, each with its whole point.
  cVector3 mMin[3];
  cVector3 mMax[3];
  Sphere mGrowing;
};
