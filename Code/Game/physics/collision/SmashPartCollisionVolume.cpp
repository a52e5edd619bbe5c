// SmashPartCollisionVolume: the box build and its placement.
#include "physics/collision/SmashPartCollisionVolume.h"

// Models a box twice, as six hull planes and nine spheres inside one compound, and keeps the two
// placements of that box. The constructor clears the owners and builds a unit box, so the shapes
// exist before the first placement. The calls that take a rotation combine it with the local one,
// place the compound and copy its bounds back.
SmashPartCollisionVolume::SmashPartCollisionVolume()
    : CollisionVolume(kVolumeSmashPart),
      mHalfExtents(1.0f, 1.0f, 1.0f),
      mPosition(0.0f, 0.0f, 0.0f),
      mWorldRotation(kMatrix33Identity),
      mPrevPosition(0.0f, 0.0f, 0.0f),
      mPrevWorldRotation(kMatrix33Identity),
      mLocalRotation(kMatrix33Identity) {
  mCompound.mbHullPriority = 1;
  SetBody(nullptr);
  Build(1.0f, 1.0f, 1.0f);
}

SmashPartCollisionVolume::~SmashPartCollisionVolume() = default;

// Planes face outwards with d = -extent, so inside points give negative values. Corner spheres
// touch three faces each and the middle one touches the nearest faces: extents 1, 2, 3 give r =
// 0.4, corner centres at (±0.6, ±1.6, ±2.6) and a middle radius of 1.
void SmashPartCollisionVolume::Build(float hx, float hy, float hz) {
  mHalfExtents = {hx, hy, hz};
  const cPlane planes[6] = {{{1, 0, 0}, -hx},  {{-1, 0, 0}, -hx}, {{0, 1, 0}, -hy},
                            {{0, -1, 0}, -hy}, {{0, 0, 1}, -hz},  {{0, 0, -1}, -hz}};
  mCompound.mHull.CopyPlanes(planes, 6);

  float smallest = hx < hy ? hx : hy;
  if (hz < smallest) smallest = hz;
  const float r = 0.4f * smallest;
  const float x = hx - r, y = hy - r, z = hz - r;
  const cSphere spheres[kSphereCount] = {{{x, y, z}, r},   {{-x, y, z}, r},   {{x, -y, z}, r},
                                         {{-x, -y, z}, r}, {{x, y, -z}, r},   {{-x, y, -z}, r},
                                         {{x, -y, -z}, r}, {{-x, -y, -z}, r}, {{0, 0, 0}, smallest}};
  mCompound.mSpheres.CopySpheres(spheres, kSphereCount);
}

// The world rotation keeps its old value until the next call that places the volume with a
// rotation.
void SmashPartCollisionVolume::SetRotation(const cMatrix33& rotation) {
  if (&rotation != &mLocalRotation) mLocalRotation = rotation;
}

void SmashPartCollisionVolume::SetBody(cPhysicsBody* body) {
  mpOwner = body;
  mCompound.mpOwner = body;
  mCompound.mHull.mpOwner = body;
  mCompound.mSpheres.mpOwner = body;
}

// MoveTo runs second with the same pose, so it copies the position and rotation just stored here
// into the previous ones and leaves no motion between them.
void SmashPartCollisionVolume::SetTransform(const cVector3& position, const cMatrix33& rotation) {
  mPosition = position;
  mWorldRotation = mLocalRotation * rotation;
  mCompound.SetTransform(position, mWorldRotation);
  mBounds = mCompound.mBounds;
  // So that the previous placement equals the current one.
  SmashPartCollisionVolume::MoveTo(position, rotation);
}

void SmashPartCollisionVolume::MoveTo(const cVector3& position, const cMatrix33& rotation) {
  mPrevPosition = mPosition;
  mPrevWorldRotation = mWorldRotation;
  mPosition = position;
  mWorldRotation = mLocalRotation * rotation;
  mCompound.MoveTo(position, mWorldRotation);
  mBounds = mCompound.mBounds;
}

// Unlike MoveTo, this leaves the previous position and rotation alone, so the motion is still
// measured from the same start.
void SmashPartCollisionVolume::UpdateTransform(const cVector3& position, const cMatrix33& rotation) {
  mPosition = position;
  mWorldRotation = mLocalRotation * rotation;
  mCompound.UpdateTransform(position, mWorldRotation);
  mBounds = mCompound.mBounds;
}

void SmashPartCollisionVolume::Translate(const cVector3& offset) {
  mPosition += offset;
  mCompound.Translate(offset);
}

float SmashPartCollisionVolume::RayCast(const cVector3& start, const cVector3& delta, const uint32_t* excludedMaterials,
                                        int32_t excludedCount) {
  return mCompound.RayCast(start, delta, excludedMaterials, excludedCount);
}
