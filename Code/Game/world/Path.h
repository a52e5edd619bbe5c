// Path: a smooth curve through a list of nodes, a tension–continuity–bias
// spline for the position plus seven numeric attributes per node that are
// interpolated along with it. PathFollower (PathFollower.h) moves along it.
//
// Segments: an open path of n nodes has segments 1 to n − 3, segment i
// running from node i to node i + 1 (nodes 0 and n − 1 only shape the end
// tangents). A looping path made of n nodes with loop index L holds n + 1
// nodes (Build copies node L into node n) and segments 1 to n; segment n
// runs from node n to node L + 1, and segment L + 1 follows it. A path of a
// single node is a point (segment 0).
//
// Rules:
// - Build checks what the followers would trip over and refuses it, with a
//   message, leaving the path unusable: an open path of 2 or 3 nodes (or
//   none), a loop index outside 0 to n − 2, a segment length that is not a
//   finite number above 0, and a non-finite node value. Every change makes
//   the path unusable again until the next Build.
// - Indices out of range are ignored with a message; node counts above
//   kMaxNodes are refused.
// - Main thread only; evaluation allocates nothing.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"

// One node: 27 floats in this order.
struct PathNode {
  cVector3 mPosition;
  cVector3 mInTangent;   // where a segment ends at this node
  cVector3 mOutTangent;  // where a segment starts at this node
  float mTension;
  float mContinuity;
  float mBias;
  float mAttributes[7];
  float mAttributeTangents[7];
  float mSegmentLength;  // parameter span of the segment starting here
};
static_assert(sizeof(PathNode) == 27 * 4);

class Path {
 public:
  static constexpr int32_t kAttributeCount = 7;
  static constexpr int32_t kArcSamples = 50;
  static constexpr int32_t kMaxNodes = 65536;
  // Attribute modes.
  static constexpr int32_t kModeStep = 0;
  static constexpr int32_t kModeLinear = 1;
  static constexpr int32_t kModeCubic = 2;
  static constexpr int32_t kModeUnset = 3;

  // loopIndex −1: an open path of nodeCount nodes; any other value a looping
  // path of nodeCount + 1 nodes.
  Path(int32_t nodeCount, int32_t loopIndex);
  ~Path();
  Path(const Path&) = delete;
  Path& operator=(const Path&) = delete;

  void SetNode(int32_t i, const cVector3& position, float tension, float continuity, float bias, float segmentLength);
  // A never-set mode (3) becomes linear.
  void SetNodeAttribute(int32_t i, int32_t j, float value);
  void SetAttributeMode(int32_t j, int32_t mode);
  // Tangents, totals and arc lengths; false (unusable) when refused.
  bool Build();

  bool IsUsable() const { return mbUsable && !mbDirty; }
  bool IsLooping() const { return mbLooping; }
  int32_t GetNodeCount() const { return mNodeCount; }
  const PathNode& GetNode(int32_t i) const { return mpNodes[i]; }
  int32_t GetAttributeMode(int32_t j) const { return mAttributeModes[j]; }
  float GetTotalParamLength() const { return mTotalParamLength; }
  float GetTotalArcLength() const { return mTotalArcLength; }

  // ---- For the follower (a usable path) ----
  int32_t FirstSegment() const { return mNodeCount == 1 ? 0 : 1; }
  int32_t LastSegment() const;
  // The segment after the last one of a loop, where the follower wraps to.
  int32_t WrapSegment() const { return mLoopTarget; }
  // The node a segment runs to.
  int32_t SegmentEnd(int32_t segment) const;
  float GetSegmentLength(int32_t segment) const { return mpNodes[segment].mSegmentLength; }
  float GetArcLength(int32_t segment) const { return mpArcLengths[segment]; }
  // A loop's repeating part, segments L + 1 to n (0 for an open path).
  float GetCycleParamLength() const { return mCycleParamLength; }
  float GetCycleArcLength() const { return mCycleArcLength; }
  // The position at parameter s of the segment (the curve is the same for
  // any segment length: u = s / length).
  cVector3 Evaluate(int32_t segment, float s) const;
  float EvaluateAttribute(int32_t segment, float s, int32_t j) const;

 private:
  bool CheckNodeIndex(int32_t i, const char* what) const;
  bool Refuse(const char* why);
  void SetTangents(int32_t k, int32_t previous, int32_t next, bool attributes);
  cVector3 Hermite(int32_t from, int32_t to, float u) const;

  PathNode* mpNodes = nullptr;
  float* mpArcLengths = nullptr;
  int32_t mNodeCount = 0;
  bool mbLooping = false;
  int32_t mLoopTarget = 0;
  bool mbDirty = true;
  bool mbUsable = false;
  int32_t mAttributeModes[kAttributeCount];
  float mTotalParamLength = 0.0f;
  float mTotalArcLength = 0.0f;
  float mCycleParamLength = 0.0f;
  float mCycleArcLength = 0.0f;
};
