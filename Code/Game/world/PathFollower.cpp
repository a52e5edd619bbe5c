// PathFollower: moves by parameter and by distance, and the cached pose.
#include "world/PathFollower.h"

#include <cmath>

#include "Kiln/DebugOutput.h"

namespace {

// Holds a place on a built path as a segment and a parameter inside it, and derives the pose and
// attributes from that place. Walk carries whatever variables it is handed across segment ends, so
// Advance runs it on the follower's own place and GetOrientation on a copy that finds the
// look-ahead point. Moves only mark the caches dirty, and the getters refresh them.
// DistanceToParam and ParamToDistance convert between the two measures without moving anything.
bool Finite(float v) { return std::isfinite(v); }

}  // namespace

PathFollower::PathFollower(float resolution) : mResolution(resolution) {
  if (!(resolution > 0.0f) || !Finite(resolution)) {
    DebugPrintf("PathFollower: resolution %g refused; 1 is used\n", static_cast<double>(resolution));
    mResolution = 1.0f;
  }
}

void PathFollower::MarkDirty() { mbPositionDirty = mbOrientationDirty = mbAttributesDirty = true; }

// Look-ahead and pitch following go back to their defaults here, so SetLookAhead and
// SetFollowPitch must come after SetPath to have effect.
void PathFollower::SetPath(const Path* path) {
  mOrientation = kMatrix33Identity;
  mbFinished = mbWrapped = false;
  mLookAhead = kDefaultLookAhead;
  mbFollowPitch = true;
  mParameter = 0.0f;
  MarkDirty();
  if (path != nullptr && !path->IsUsable()) {
    DebugPrintf("PathFollower: the path is not built or was refused; the follower has no path\n");
    path = nullptr;
  }
  mpPath = path;
  mSegment = path != nullptr ? path->FirstSegment() : 0;
  mSegmentLength = path != nullptr ? path->GetSegmentLength(mSegment) : 0.0f;
}

float PathFollower::Walk(int32_t& segment, float& parameter, float delta, bool& ended, bool& wrapped) const {
  const Path& path = *mpPath;
  const int32_t first = path.FirstSegment();
  const int32_t last = path.LastSegment();
  const bool looping = path.IsLooping();
  const int32_t wrap = path.WrapSegment();
  const float cycle = path.GetCycleParamLength();
  ended = wrapped = false;
  parameter += delta;
  if (delta > 0.0f) {
    while (parameter >= path.GetSegmentLength(segment)) {
      const float length = path.GetSegmentLength(segment);
      if (segment != last) {
        parameter -= length;
        ++segment;
      } else if (looping) {
        parameter -= length;
        segment = wrap;
        wrapped = true;
        // Whole turns of the loop end where they began.
        if (parameter >= cycle) parameter = std::fmod(parameter, cycle);
      } else {
        const float excess = parameter - length;
        parameter = length;
        ended = true;
        return excess;
      }
    }
  } else if (delta < 0.0f) {
    while (parameter < 0.0f) {
      // This test must come first: inside a loop the way back from the wrap segment leads to the
      // last one. The tests below would enter the segments before the loop target, or end the loop
      // at its start.
      if (looping && segment == wrap) {
        // Below the loop target: on from the end of the last segment.
        if (-parameter >= cycle) parameter = std::fmod(parameter, cycle);
        segment = last;
        wrapped = true;
      } else if (segment != first) {
        --segment;
      } else {
        const float excess = parameter;
        parameter = 0.0f;
        ended = true;
        return excess;
      }
      // The parameter counts back from the end of the segment just entered: -0.5 in a segment of
      // length 2 becomes 1.5.
      parameter += path.GetSegmentLength(segment);
    }
  }
  return 0.0f;
}

float PathFollower::Advance(float delta) {
  if (mpPath == nullptr || mbFinished || delta == 0.0f) return 0.0f;
  if (!Finite(delta)) {
    DebugPrintf("PathFollower::Advance: %g refused\n", static_cast<double>(delta));
    return 0.0f;
  }
  MarkDirty();
  bool ended, wrapped;
  const float excess = Walk(mSegment, mParameter, delta, ended, wrapped);
  mSegmentLength = mpPath->GetSegmentLength(mSegment);
  if (ended) mbFinished = true;
  if (wrapped) mbWrapped = true;
  return excess;
}

// Follows the curve in short chords until their lengths use up the distance, and returns the
// parameter covered. Distance beyond an open path's end is dropped.
float PathFollower::DistanceToParam(float distance) const {
  if (mpPath == nullptr || !(distance > 0.0f)) return 0.0f;
  if (!Finite(distance)) {
    DebugPrintf("PathFollower::DistanceToParam: %g refused\n", static_cast<double>(distance));
    return 0.0f;
  }
  const Path& path = *mpPath;
  const int32_t last = path.LastSegment();
  int32_t segment = mSegment;
  float s = mParameter;
  float travelled = 0.0f;
  // The distance still to go, kept small so that short chords still count.
  float remaining = distance;
  cVector3 previous = path.Evaluate(segment, s);
  for (;;) {
    const float length = path.GetSegmentLength(segment);
    const float arc = path.GetArcLength(segment);
    // Spreads about resolution times arc length samples over the segment: length 4, arc length 20
    // and resolution 1 give steps of 0.2.
    float step = length / (mResolution * arc);
    // A segment of no length is crossed in one step.
    if (!(step > 0.0f) || !Finite(step)) step = length;
    while (s < length) {
      float next = s + step;
      // A step too small to move the parameter at its size ends the segment.
      if (next > length || !(next > s)) next = length;
      const float moved = next - s;
      const cVector3 point = path.Evaluate(segment, next);
      const float chord = (point - previous).Length();
      // The target lies within this chord, so the step is shared in proportion: 0.3 left of a
      // chord of 0.5 adds 0.6 of the step.
      if (chord > remaining) return travelled + moved * (remaining / chord);
      remaining -= chord;
      travelled += moved;
      s = next;
      previous = point;
    }
    if (segment != last) {
      ++segment;
    } else {
      const float cycleArc = path.GetCycleArcLength();
      // A loop whose repeating part has no arc length would never use up the distance, so the
      // search stops here.
      if (!path.IsLooping() || !(cycleArc > 0.0f)) return travelled;
      segment = path.WrapSegment();
      // Whole turns of the loop at once.
      const float turns = std::floor(remaining / cycleArc);
      if (turns >= 1.0f) {
        remaining -= turns * cycleArc;
        travelled += turns * path.GetCycleParamLength();
      }
    }
    s = 0.0f;
    previous = path.Evaluate(segment, 0.0f);
  }
}

// Uses the stored arc lengths and treats arc as proportional to parameter within a segment, so it
// is not the exact inverse of DistanceToParam. From parameter 1 in a segment of length 2 and arc
// 10, delta 3 gives 5, and a next segment of length 4 and arc 8 adds 4.
float PathFollower::ParamToDistance(float delta) const {
  if (mpPath == nullptr || !(delta > 0.0f)) return 0.0f;
  if (!Finite(delta)) {
    DebugPrintf("PathFollower::ParamToDistance: %g refused\n", static_cast<double>(delta));
    return 0.0f;
  }
  const Path& path = *mpPath;
  const int32_t last = path.LastSegment();
  int32_t segment = mSegment;
  float length = path.GetSegmentLength(segment);
  if (mParameter + delta <= length) return delta / length * path.GetArcLength(segment);
  float distance = (length - mParameter) / length * path.GetArcLength(segment);
  float rest = delta - (length - mParameter);
  for (;;) {
    if (segment != last) {
      ++segment;
    } else {
      if (!path.IsLooping()) return distance;
      segment = path.WrapSegment();
      const float cycle = path.GetCycleParamLength();
      const float turns = std::floor(rest / cycle);
      if (turns >= 1.0f) {
        distance += turns * path.GetCycleArcLength();
        rest -= turns * cycle;
      }
    }
    length = path.GetSegmentLength(segment);
    if (rest <= length) return distance + rest / length * path.GetArcLength(segment);
    distance += path.GetArcLength(segment);
    rest -= length;
  }
}

float PathFollower::GetParamFromStart() const {
  if (mpPath == nullptr) return 0.0f;
  float sum = 0.0f;
  for (int32_t i = mpPath->FirstSegment(); i < mSegment; ++i) sum += mpPath->GetSegmentLength(i);
  return sum + mParameter;
}

void PathFollower::JumpTo(int32_t which) {
  mbFinished = mbWrapped = false;
  MarkDirty();
  if (mpPath == nullptr) return;
  if (which == 0) {
    mSegment = mpPath->FirstSegment();
    mParameter = 0.0f;
  } else if (which == 1) {
    mSegment = mpPath->LastSegment();
    mParameter = mpPath->GetSegmentLength(mSegment);
  }
  mSegmentLength = mpPath->GetSegmentLength(mSegment);
}

void PathFollower::SetLookAhead(float distance) {
  mLookAhead = Finite(distance) ? distance : kDefaultLookAhead;
  mbOrientationDirty = true;
}

void PathFollower::SetFollowPitch(bool on) {
  mbFollowPitch = on;
  mbOrientationDirty = true;
}

void PathFollower::UpdatePosition() {
  if (!mbPositionDirty) return;
  mbPositionDirty = false;
  if (mpPath != nullptr) mPosition = mpPath->Evaluate(mSegment, mParameter);
}

void PathFollower::GetPosition(cVector3* out) {
  UpdatePosition();
  if (out != nullptr) *out = mPosition;
}

void PathFollower::GetOrientation(cMatrix33* out) {
  UpdatePosition();
  if (mbOrientationDirty && mpPath != nullptr) {
    mbOrientationDirty = false;
    int32_t segment = mSegment;
    float parameter = mParameter;
    bool ended, wrapped;
    // The look-ahead is an amount of parameter, not of arc length. Near an open path's end Walk
    // stops the copy at the end.
    Walk(segment, parameter, mLookAhead, ended, wrapped);
    const cVector3 d = mpPath->Evaluate(segment, parameter) - mPosition;
    // At an open path's end the two points meet; the previous orientation is then kept instead of
    // dividing by a length near zero.
    if (d.LengthSquared() > kMinLookSquared) {
      cVector3 up(0.0f, 1.0f, 0.0f);
      cVector3 forward = d * (1.0f / d.Length());
      const cVector3 right = up.Cross(forward);
      if (mbFollowPitch) {
        // Here up tilts with the slope; in the other branch up stays vertical and forward loses
        // its height part.
        up = forward.Cross(right);
      } else {
        forward = right.Cross(up);
      }
      mOrientation = cMatrix33(right, up, forward);
    }
  }
  if (out != nullptr) *out = mOrientation;
}

void PathFollower::GetPositionAndOrientation(cVector3* position, cMatrix33* orientation) {
  GetOrientation(orientation);
  // GetOrientation has already refreshed mPosition, so it is current here.
  if (position != nullptr) *position = mPosition;
}

float PathFollower::GetAttribute(int32_t j) {
  if (j < 0 || j >= Path::kAttributeCount) return 0.0f;
  if (mbAttributesDirty && mpPath != nullptr) {
    // One request evaluates the whole array, so one flag is enough.
    mbAttributesDirty = false;
    for (int32_t k = 0; k < Path::kAttributeCount; ++k)
      mAttributes[k] = mpPath->EvaluateAttribute(mSegment, mParameter, k);
  }
  return mAttributes[j];
}
