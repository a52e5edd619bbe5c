// PathFollower: a place on a Path, moved by parameter (Advance) or by
// travelled distance (Step), with the interpolated position, an orientation
// that looks along the path and the seven attributes, each recomputed only
// when asked for after a move.
//
// Rules:
// - The follower keeps a pointer to the path; the path must outlive it and
//   stay built. SetPath with a path that is not usable (never built, or
//   refused by Build) leaves the follower without a path, with a message;
//   without a path every move does nothing and returns 0.
// - An open path ends: passing either end stops there, sets finished and
//   returns the excess; a finished follower does not move until JumpTo. A
//   loop never ends: passing its end continues at the loop target and sets
//   wrapped.
// - Moves finish in a number of steps bounded by the path, whatever the
//   amount: whole turns of a loop are taken off at once. Amounts that are
//   not finite numbers are refused with a message.
// - Distances and parameter changes are measured forward: DistanceToParam
//   and ParamToDistance give 0 for amounts of 0 or less.
// - Main thread only; nothing allocates.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "world/Path.h"

class PathFollower {
 public:
  static constexpr float kDefaultLookAhead = 0.1f;
  // Below this squared distance the look-ahead point gives no direction.
  static constexpr float kMinLookSquared = 0.00001f;

  // resolution: samples per unit of arc length for DistanceToParam (1 for
  // most users); values that are not finite numbers above 0 become 1.
  explicit PathFollower(float resolution);

  void SetPath(const Path* path);
  const Path* GetPath() const { return mpPath; }

  // Moves the parameter by delta; the part beyond an open path's end (or
  // start, negative), else 0.
  float Advance(float delta);
  // The parameter change that moves the follower distance units along the
  // curve from where it is.
  float DistanceToParam(float distance) const;
  float Step(float distance) { return Advance(DistanceToParam(distance)); }
  // The arc length covered by a parameter change from where it is.
  float ParamToDistance(float delta) const;
  float GetParamFromStart() const;
  // 0: start of the first segment; 1: end of the last; any other value only
  // clears finished and wrapped (which every value does).
  void JumpTo(int32_t which);
  void SetLookAhead(float distance);
  void SetFollowPitch(bool on);

  void GetPosition(cVector3* out);
  void GetOrientation(cMatrix33* out);
  void GetPositionAndOrientation(cVector3* position, cMatrix33* orientation);
  // 0 for an index outside 0 to 6.
  float GetAttribute(int32_t j);

  bool IsFinished() const { return mbFinished; }
  bool HasWrapped() const { return mbWrapped; }
  int32_t GetSegment() const { return mSegment; }
  float GetParameter() const { return mParameter; }

 private:
  // Carries (segment, parameter) by delta across segment ends. A loop wraps
  // (wrapped set); an open path stops at its end or start and the excess is
  // returned with ended set.
  float Walk(int32_t& segment, float& parameter, float delta, bool& ended, bool& wrapped) const;
  void MarkDirty();
  void UpdatePosition();

  float mResolution;
  const Path* mpPath = nullptr;
  int32_t mSegment = 0;
  float mParameter = 0.0f;
  float mSegmentLength = 0.0f;
  bool mbPositionDirty = true;
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  bool mbOrientationDirty = true;
  cMatrix33 mOrientation = kMatrix33Identity;  // right, up, forward
  bool mbAttributesDirty = true;
  float mAttributes[Path::kAttributeCount] = {};
  float mLookAhead = kDefaultLookAhead;
  bool mbFollowPitch = true;
  bool mbFinished = false;
  bool mbWrapped = false;
};
