// Rope: a short physical rope between two bodies, or between a fixed point
// in the world and a body (a ragdoll towed behind the player's vehicle, a
// trash bike on a tow rope, a pinata hanging from a point in the air):
// three light segment bodies joined by four distance constraints, stepped
// by the light physics system, and drawn as a strip of 17 points along a
// smooth curve through its nodes.
//
// Rules:
// - Build needs an end body (refused without); the start body may be none,
//   the rope is then anchored at the start point in the world. The rope
//   owns its segments, constraints and strip; the two end bodies are their
//   owners' and survive the rope.
// - AddToPhysics and RemoveFromPhysics are idempotent; each AddToPhysics
//   lays the rope out straight again.
// - Owned by its script owner (not auto-delete); nothing is allocated after
//   Build.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "anim/JigBody.h"
#include "world/Entity.h"

class JigConstraint;
class JigPhysics;

// A segment of a rope: a light body with its own single sphere.
class RopeSegment : public JigBody {
 public:
  static constexpr float kMass = 0.1f;
  static constexpr float kRadius = 0.1f;

  RopeSegment();
  ~RopeSegment() override;
};

// The strip the world effects draw along the rope.
struct StripPointArray {
  static constexpr int32_t kPointCount = 17;

  struct Point {
    cVector3 mPosition;
    cVector3 mSide;
    float mUnwritten[6];  // the renderer's own
    float mTexture;
  };

  // Stores p as the next point; the side vector of the point before it
  // becomes horizontal across the span between them. Nothing past the
  // 17th point is written.
  bool AddPoint(const cVector3& p);
  void Reset() {
    mAddCount = 0;
    mAddIndex = 0;
  }

  Point mPoints[kPointCount] = {};
  int32_t mAddCount = 0;
  int32_t mAddIndex = 0;
  float mRendererValues[2] = {0.0f, 1.0f};
};

class Rope : public Entity {
 public:
  static constexpr int32_t kSegmentCount = 3;
  static constexpr int32_t kBodyCount = kSegmentCount + 2;
  static constexpr int32_t kConstraintCount = kSegmentCount + 1;

  // The object id of every rope.
  static constexpr uint32_t kRopeId = 1;

  explicit Rope(uint32_t kind);
  ~Rope() override;

  // Builds the rope out of physics, laid out straight, on the Render list.
  // startPoint is in the start body's frame, or the world anchor without a
  // start body; endPoint in the end body's frame; length in world units.
  // False (with a message) without an end body, with a length that is not
  // a usable length, or without memory.
  virtual bool Build(cPhysicsBody* startBody, const cVector3& startPoint, cPhysicsBody* endBody,
                     const cVector3& endPoint, float length);
  void AddToPhysics();
  void RemoveFromPhysics();
  // The segments on the straight line between the two attachment points.
  void PlaceSegments();
  // Rebuilds the strip: 16 points along the curve and the end body's
  // position.
  void UpdateStrip();
  // The Catmull-Rom point of span i (0 to 3) at t.
  cVector3 SplinePoint(int32_t span, float t) const;

  bool IsBuilt() const { return mBodyCount == kBodyCount; }
  bool IsInPhysics() const { return mbInPhysics != 0; }
  RopeSegment* GetSegment(int32_t i) const;
  JigConstraint* GetConstraint(int32_t i) const { return i >= 0 && i < mConstraintCount ? mpConstraints[i] : nullptr; }
  const StripPointArray* GetStrip() const { return mpStrip; }
  float GetSegmentLength() const { return mSegmentLength; }

  // ---- Overrides ----
  bool Initialise() override { return true; }
  void Shutdown() override;
  // Follows the vehicle of player slot 0 (keeps the last position without
  // one).
  void PostUpdate() override;
  void Update() override { UpdateStrip(); }
  const cVector3& GetPosition() const override { return mPosition; }
  const cMatrix33& GetOrientation() const override { return mOrientation; }

 private:
  // One sphere of the segment radius at each segment's centre (allocated
  // with the segment).
  void CreateSegmentSpheres();
  cVector3 NodePosition(int32_t node) const;

  // Start body (or none), the three segments, end body.
  cPhysicsBody* mpBodies[kBodyCount] = {};
  int32_t mBodyCount = 0;
  JigConstraint* mpConstraints[kConstraintCount] = {};
  int32_t mConstraintCount = 0;
  JigPhysics* mpPhysics = nullptr;
  bool mbStripRegistered = false;
  StripPointArray* mpStrip = nullptr;
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  cMatrix33 mOrientation = kMatrix33Identity;
  cVector3 mStartPoint{0.0f, 0.0f, 0.0f};
  cVector3 mEndPoint{0.0f, 0.0f, 0.0f};
  float mSegmentLength = 0.0f;
  uint32_t mbInPhysics = 0;
};
