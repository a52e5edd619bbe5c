// Rope: building, switching in and out of the light physics, the strip
// along its curve, and its shut-down.
#include "world/Rope.h"

#include <cmath>
#include <new>

#include "Kiln/DebugOutput.h"
#include "anim/JigConstraint.h"
#include "anim/JigPhysics.h"
#include "world/ObjectList.h"
#include "world/WorldHooks.h"

namespace {

// Joins three light bodies into a chain between an optional start body and a required end body,
// and turns the chain into a curve for drawing. Build allocates everything and fills the body and
// constraint tables, but leaves the rope out of the simulation until AddToPhysics. The body table
// runs start, segments, end, so segment i sits in slot 1 + i, and a full body count is what marks
// the rope as built. Update reads the node positions after they have moved and rewrites the strip,
// and Shutdown returns the object to its unbuilt state.
const cVector3 kZero{0.0f, 0.0f, 0.0f};
const cVector3 kUp{0.0f, 1.0f, 0.0f};
const cVector3 kDefaultSide{1.0f, 0.0f, 0.0f};
// A side vector shorter than this has no direction (a zero or vertical span).
constexpr float kMinSideLength = 1e-6f;

bool Finite(const cVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// ---------------------------------------------------------------------------
// Segments and the strip

RopeSegment::RopeSegment() {
  // Both values are written by hand and must agree: 0.1 gives an inverse mass of 10.
  mMass = kMass;
  mInvMass = 1.0f / kMass;
}

RopeSegment::~RopeSegment() = default;

// The side of a point needs the span after it, so each call completes the point before. A span
// along +X crossed with up gives a side of (0, 0, 1).
bool StripPointArray::AddPoint(const cVector3& p) {
  const int32_t k = mAddIndex;
  if (k < 0 || k >= kPointCount) return false;
  mPoints[k].mPosition = p;
  if (k >= 1) {
    cVector3 d = p - mPoints[k - 1].mPosition;
    d.Normalise();
    cVector3 side = d.Cross(kUp);
    const float length = side.Length();
    // A zero or vertical span has no horizontal side: the default keeps the
    // strip drawable instead of spreading NaN.
    mPoints[k - 1].mSide = length > kMinSideLength ? side * (1.0f / length) : kDefaultSide;
  }
  // The last point has no span after it, so its side is set here or nowhere. The first point's
  // default lasts only until the second point arrives.
  if (k == 0 || k == kPointCount - 1) mPoints[k].mSide = kDefaultSide;
  // The texture value alternates 0, 1, 0 and so on; the 17th point, index 16, ends on 0.
  mPoints[k].mTexture = (mAddCount & 1) == 0 ? 0.0f : 1.0f;
  mRendererValues[0] = 0.0f;
  mRendererValues[1] = 1.0f;
  ++mAddCount;
  ++mAddIndex;
  return true;
}

// ---------------------------------------------------------------------------
// The rope

Rope::Rope(uint32_t kind) : Entity(kind) {
  // Scripts own their ropes.
  mbAutoDelete = 0;
  SetId(kRopeId);
}

// After an explicit Shutdown the counts are zero and the pointers null, so this second run finds
// nothing to free.
Rope::~Rope() { Shutdown(); }

RopeSegment* Rope::GetSegment(int32_t i) const {
  return IsBuilt() && i >= 0 && i < kSegmentCount ? static_cast<RopeSegment*>(mpBodies[1 + i]) : nullptr;
}

// The arguments are checked before the old rope is torn down, so a refused call leaves an existing
// rope as it was. Running out of memory comes later, when the old rope is already gone.
bool Rope::Build(cPhysicsBody* startBody, const cVector3& startPoint, cPhysicsBody* endBody, const cVector3& endPoint,
                 float length) {
  if (endBody == nullptr) {
    DebugPrintf("Rope: refused, it has no end body\n");
    return false;
  }
  if (!std::isfinite(length) || length < 0.0f || !Finite(startPoint) || !Finite(endPoint)) {
    DebugPrintf("Rope: refused, its length or attachment points are not usable\n");
    return false;
  }
  // Building again starts from nothing.
  Shutdown();

  RopeSegment* segments[kSegmentCount] = {};
  JigPointConstraint* links[kSegmentCount] = {};
  // Just one of the two start constraints is made, chosen by whether there is a start body. The
  // other stays null on purpose.
  JigMaxDistanceConstraint* startToBody = startBody != nullptr ? new (std::nothrow) JigMaxDistanceConstraint : nullptr;
  JigWorldPointConstraint* startToWorld = startBody == nullptr ? new (std::nothrow) JigWorldPointConstraint : nullptr;
  bool made = startToBody != nullptr || startToWorld != nullptr;
  // Everything is held in null-initialised locals until all of it exists, so the failure path can
  // delete the arrays whole without touching the members.
  for (int32_t i = 0; i < kSegmentCount; ++i) {
    segments[i] = new (std::nothrow) RopeSegment;
    links[i] = new (std::nothrow) JigPointConstraint;
    made = made && segments[i] != nullptr && links[i] != nullptr && segments[i]->mVolume.Allocate(1);
  }
  if (!made) {
    DebugPrintf("Rope: no memory for its segments\n");
    delete startToBody;
    delete startToWorld;
    for (int32_t i = 0; i < kSegmentCount; ++i) {
      delete segments[i];
      delete links[i];
    }
    return false;
  }

  mpPhysics = &GetWorldJigPhysics();
  mStartPoint = startPoint;
  mEndPoint = endPoint;
  // Four spans share the length: a rope of 8 allows 2 between neighbouring nodes. A length of zero
  // is accepted.
  mSegmentLength = length * 0.25f;

  mpBodies[0] = startBody;
  for (int32_t i = 0; i < kSegmentCount; ++i) mpBodies[1 + i] = segments[i];
  mpBodies[kBodyCount - 1] = endBody;
  mBodyCount = kBodyCount;
  mpConstraints[0] = startBody != nullptr ? static_cast<JigConstraint*>(startToBody) : startToWorld;
  for (int32_t i = 0; i < kSegmentCount; ++i) mpConstraints[1 + i] = links[i];
  mConstraintCount = kConstraintCount;

  if (startToBody != nullptr)
    startToBody->Init(segments[0], kZero, startBody, startPoint, mSegmentLength);
  else
    startToWorld->Init(segments[0], kZero, startPoint, mSegmentLength);

  // Placement needs the body table, the count and the attachment points set above, and the spheres
  // then take their transforms from the placed positions.
  PlaceSegments();
  CreateSegmentSpheres();
  links[0]->Init(segments[0], kZero, segments[1], kZero, mSegmentLength);
  links[1]->Init(segments[1], kZero, segments[2], kZero, mSegmentLength);
  links[2]->Init(segments[2], kZero, endBody, endPoint, mSegmentLength);

  RopeStripHooks& strips = GetRopeStripHooks();
  strips.EnsureRenderer();
  mpStrip = new (std::nothrow) StripPointArray;
  // A missing or unregistered strip does not fail the build; the rope can still be simulated, and
  // UpdateStrip returns early when there is no strip.
  if (mpStrip != nullptr) {
    mbStripRegistered = strips.Register(mpStrip);
    if (!mbStripRegistered) DebugPrintf("Rope: the strip renderer is full; the rope is not drawn\n");
  }
  ObjectList::AddToRenderList(this);
  mbInPhysics = 0;
  return true;
}

// Spaces the segments by the real gap, not by mSegmentLength: attachment points at x = 0 and x = 4
// put them at 1, 2 and 3. A gap longer than the rope therefore starts with spans beyond their
// limit.
void Rope::PlaceSegments() {
  if (!IsBuilt()) return;
  const cPhysicsBody* start = mpBodies[0];
  const cPhysicsBody* end = mpBodies[kBodyCount - 1];
  const cVector3 from = start != nullptr ? start->mPosition + mStartPoint * start->mRotation : mStartPoint;
  const cVector3 to = end->mPosition + mEndPoint * end->mRotation;
  const cVector3 step = (to - from) * 0.25f;
  for (int32_t i = 1; i <= kSegmentCount; ++i) {
    RopeSegment& segment = *static_cast<RopeSegment*>(mpBodies[i]);
    segment.SetPositionAndOrientation(from + step * static_cast<float>(i), kMatrix33Identity);
    segment.mVolume.SetTransform(segment.mPosition, kMatrix33Identity);
  }
}

void Rope::CreateSegmentSpheres() {
  for (int32_t i = 1; i <= kSegmentCount; ++i) {
    RopeSegment& segment = *static_cast<RopeSegment*>(mpBodies[i]);
    segment.mVolume.mpLocal[0] = cSphere(kZero, RopeSegment::kRadius);
    segment.mVolume.mpOwner = &segment;
    segment.mVolume.SetTransform(segment.mPosition, kMatrix33Identity);
  }
}

// Adds only the segments as bodies, since the start and end bodies belong to others. When the rope
// is in already, the early return also skips the new layout.
void Rope::AddToPhysics() {
  if (mbInPhysics != 0 || !IsBuilt()) return;
  for (int32_t i = 0; i < mConstraintCount; ++i) mpPhysics->AddConstraint(mpConstraints[i]);
  for (int32_t i = 1; i <= kSegmentCount; ++i) mpPhysics->AddBody(static_cast<JigBody*>(mpBodies[i]));
  PlaceSegments();
  Activate();
  mbInPhysics = 1;
}

void Rope::RemoveFromPhysics() {
  if (mbInPhysics == 0) return;
  for (int32_t i = 0; i < mConstraintCount; ++i) mpPhysics->RemoveConstraint(mpConstraints[i]);
  for (int32_t i = 1; i <= kSegmentCount; ++i) mpPhysics->RemoveBody(static_cast<JigBody*>(mpBodies[i]));
  // Kill then Deactivate: the rope ends idle, never reaped.
  Kill();
  Deactivate();
  mbInPhysics = 0;
}

// Only slot 0 can be null in a built rope, and then the start point is a world position. Otherwise
// the node is the body's centre, without the attachment offset.
cVector3 Rope::NodePosition(int32_t node) const {
  if (node == 0 && mpBodies[0] == nullptr) return mStartPoint;
  return mpBodies[node]->mPosition;
}

// The curve passes through node span at t = 0 and node span + 1 at t = 1. The outer spans have no
// neighbour on one side, so the end node is used twice: span 3 takes node 4 as both p2 and p3.
cVector3 Rope::SplinePoint(int32_t span, float t) const {
  if (!IsBuilt() || span < 0 || span > kSegmentCount) return kZero;
  const cVector3 p0 = NodePosition(span > 0 ? span - 1 : 0);
  const cVector3 p1 = NodePosition(span);
  const cVector3 p2 = NodePosition(span + 1);
  const cVector3 p3 = NodePosition(span + 2 < kBodyCount ? span + 2 : kBodyCount - 1);
  const float t2 = t * t, t3 = t2 * t;
  return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                 (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
}

void Rope::UpdateStrip() {
  if (mpStrip == nullptr || !IsBuilt()) return;
  mpStrip->Reset();
  // Stopping at 0.75 avoids doubled points, because t = 1 of one span is t = 0 of the next. Four
  // spans of four points plus the end body fill all 17 places.
  for (int32_t span = 0; span <= kSegmentCount; ++span)
    for (float t : {0.0f, 0.25f, 0.5f, 0.75f}) mpStrip->AddPoint(SplinePoint(span, t));
  mpStrip->AddPoint(mpBodies[kBodyCount - 1]->mPosition);
}

void Rope::PostUpdate() {
  cVector3 vehicle;
  if (GetPlayerHooks().GetVehiclePosition(0, &vehicle)) mPosition = vehicle;
}

// The strip is unregistered before it is deleted, and constraints leave the physics before the
// bodies they join.
void Rope::Shutdown() {
  if (mpStrip != nullptr) {
    if (mbStripRegistered) GetRopeStripHooks().Unregister(mpStrip);
    delete mpStrip;
    mpStrip = nullptr;
    mbStripRegistered = false;
  }
  const bool inPhysics = mbInPhysics != 0 && mpPhysics != nullptr;
  for (int32_t i = 0; i < mConstraintCount; ++i) {
    if (inPhysics) mpPhysics->RemoveConstraint(mpConstraints[i]);
    delete mpConstraints[i];
    mpConstraints[i] = nullptr;
  }
  mConstraintCount = 0;
  if (IsBuilt()) {
    for (int32_t i = 1; i <= kSegmentCount; ++i) {
      JigBody* segment = static_cast<JigBody*>(mpBodies[i]);
      if (inPhysics) mpPhysics->RemoveBody(segment);
      delete segment;
    }
  }
  // The start and end bodies are only forgotten.
  for (cPhysicsBody*& body : mpBodies) body = nullptr;
  // Cleared only after the segment loop, which relies on IsBuilt still being true.
  mBodyCount = 0;
  mbInPhysics = 0;
  mpPhysics = nullptr;
}
