// Path: nodes, tangents, arc lengths and evaluation.
#include "world/Path.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"

namespace {

bool Finite(float v) { return std::isfinite(v); }
bool Finite(const cVector3& v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }

// The Hermite weights of p0, m0, p1 and m1 at u.
struct HermiteWeights {
  // At u = 0 the weights are 1, 0, 0, 0 and at u = 1 they are 0, 0, 1, 0, so a curve meets both
  // end values exactly; at u = 0.5 they are 0.5, 0.125, 0.5, -0.125.
  float h00, h10, h01, h11;
  explicit HermiteWeights(float u) {
    const float u2 = u * u;
    const float u3 = u2 * u;
    h00 = 2.0f * u3 - 3.0f * u2 + 1.0f;
    h10 = u3 - 2.0f * u2 + u;
    h01 = -2.0f * u3 + 3.0f * u2;
    h11 = u3 - u2;
  }
};

}  // namespace

// A loopIndex of -1 makes an open path; otherwise the path runs back into itself at that node.
// Five nodes with loopIndex 1 store six, with mLoopTarget 2: Build fills node 5 as a copy of node
// 1, and segment 5 then leads to node 2.
Path::Path(int32_t nodeCount, int32_t loopIndex) {
  for (int32_t& mode : mAttributeModes) mode = kModeUnset;
  if (nodeCount < 0 || nodeCount > kMaxNodes) {
    DebugPrintf("Path: %d nodes refused (0 to %d)\n", static_cast<int>(nodeCount), static_cast<int>(kMaxNodes));
    nodeCount = 0;
  }
  mbLooping = loopIndex != -1;
  // An index no path can hold is kept as −1 for Build to refuse.
  mLoopTarget = !mbLooping ? 0 : loopIndex >= 0 && loopIndex < kMaxNodes ? loopIndex + 1 : -1;
  const int32_t count = mbLooping && nodeCount > 0 ? nodeCount + 1 : nodeCount;
  if (count == 0) return;
  mpNodes = new (std::nothrow) PathNode[static_cast<size_t>(count)];
  mpArcLengths = new (std::nothrow) float[static_cast<size_t>(count)];
  if (mpNodes == nullptr || mpArcLengths == nullptr) {
    DebugPrintf("Path: no memory for %d nodes\n", static_cast<int>(count));
    delete[] mpNodes;
    delete[] mpArcLengths;
    mpNodes = nullptr;
    mpArcLengths = nullptr;
    return;
  }
  // A zeroed node has segment length 0, which Build refuses for a segment it measures, so lengths
  // must be set first.
  std::memset(mpNodes, 0, sizeof(PathNode) * static_cast<size_t>(count));
  std::memset(mpArcLengths, 0, sizeof(float) * static_cast<size_t>(count));
  // Set only once both arrays exist, since CheckNodeIndex and Build take this count as the number
  // of usable elements.
  mNodeCount = count;
}

Path::~Path() {
  delete[] mpNodes;
  delete[] mpArcLengths;
}

bool Path::CheckNodeIndex(int32_t i, const char* what) const {
  if (i >= 0 && i < mNodeCount) return true;
  DebugPrintf("Path::%s: node %d refused (the path holds %d)\n", what, static_cast<int>(i),
              static_cast<int>(mNodeCount));
  return false;
}

// Values are stored unchecked; Build tests them, and the dirty flag makes its next call recompute
// everything.
void Path::SetNode(int32_t i, const cVector3& position, float tension, float continuity, float bias,
                   float segmentLength) {
  if (!CheckNodeIndex(i, "SetNode")) return;
  PathNode& node = mpNodes[i];
  node.mPosition = position;
  node.mTension = tension;
  node.mContinuity = continuity;
  node.mBias = bias;
  node.mSegmentLength = segmentLength;
  mbDirty = true;
}

void Path::SetNodeAttribute(int32_t i, int32_t j, float value) {
  if (!CheckNodeIndex(i, "SetNodeAttribute")) return;
  if (j < 0 || j >= kAttributeCount) {
    DebugPrintf("Path::SetNodeAttribute: attribute %d refused\n", static_cast<int>(j));
    return;
  }
  mpNodes[i].mAttributes[j] = value;
  // The first value given to an unset attribute makes it linear; a mode chosen earlier is kept.
  if (mAttributeModes[j] == kModeUnset) mAttributeModes[j] = kModeLinear;
  mbDirty = true;
}

void Path::SetAttributeMode(int32_t j, int32_t mode) {
  if (j < 0 || j >= kAttributeCount || mode < kModeStep || mode > kModeUnset) {
    DebugPrintf("Path::SetAttributeMode: attribute %d, mode %d refused\n", static_cast<int>(j), static_cast<int>(mode));
    return;
  }
  mAttributeModes[j] = mode;
  mbDirty = true;
}

// An open path stops short of its outer nodes, which only shape the tangents of their neighbours:
// with 4 nodes the last segment is 1, from node 1 to node 2. A looping path also runs the segment
// that starts at its closing copy.
int32_t Path::LastSegment() const {
  if (mNodeCount == 1) return 0;
  return mbLooping ? mNodeCount - 1 : mNodeCount - 3;
}

int32_t Path::SegmentEnd(int32_t segment) const {
  if (mNodeCount == 1) return 0;
  return mbLooping && segment == mNodeCount - 1 ? mLoopTarget : segment + 1;
}

// Node k's tangents from its neighbours a (previous) and b (next).
void Path::SetTangents(int32_t k, int32_t a, int32_t b, bool attributes) {
  // Kochanek-Bartels tangents. With tension, continuity and bias all 0, both equal half of next
  // minus previous; tension 1 makes both zero. Continuity 1 with the others 0 gives the plain
  // difference on each side, so the curve turns a corner at the node.
  PathNode& node = mpNodes[k];
  const PathNode& previous = mpNodes[a];
  const PathNode& next = mpNodes[b];
  const float t = node.mTension, c = node.mContinuity, bias = node.mBias;
  const cVector3 in = node.mPosition - previous.mPosition;
  const cVector3 out = next.mPosition - node.mPosition;
  node.mOutTangent =
      in * (0.5f * (1.0f - t) * (1.0f - c) * (1.0f + bias)) + out * (0.5f * (1.0f - t) * (1.0f + c) * (1.0f - bias));
  node.mInTangent =
      in * (0.5f * (1.0f - t) * (1.0f + c) * (1.0f + bias)) + out * (0.5f * (1.0f - t) * (1.0f - c) * (1.0f - bias));
  if (!attributes) return;
  for (int32_t j = 0; j < kAttributeCount; ++j)
    node.mAttributeTangents[j] = (next.mAttributes[j] - previous.mAttributes[j]) * 0.5f;
}

// Clearing the dirty flag caches the failure, so further Build calls return false without
// repeating the message until a setter marks the path dirty again.
bool Path::Refuse(const char* why) {
  DebugPrintf("Path::Build: %s; the path cannot be followed\n", why);
  mbUsable = false;
  mbDirty = false;
  mTotalParamLength = mTotalArcLength = mCycleParamLength = mCycleArcLength = 0.0f;
  return false;
}

bool Path::Build() {
  if (!mbDirty) return mbUsable;
  const int32_t n = mbLooping ? mNodeCount - 1 : mNodeCount;  // nodes given
  if (mNodeCount == 0) return Refuse("the path has no nodes");
  if (!mbLooping && n < 4 && n != 1) return Refuse("an open path needs four nodes or one");
  if (mbLooping && (n < 2 || mLoopTarget < 1 || mLoopTarget > n - 1)) return Refuse("the loop index is out of range");
  for (int32_t i = 0; i < n; ++i) {
    const PathNode& node = mpNodes[i];
    bool finite = Finite(node.mPosition) && Finite(node.mTension) && Finite(node.mContinuity) && Finite(node.mBias);
    for (float a : node.mAttributes) finite = finite && Finite(a);
    if (!finite) return Refuse("a node value is not a finite number");
  }

  if (mbLooping) {
    // The copy must come before the tangents, because node n - 1 uses node n as its next
    // neighbour. It replaces anything set on the closing node and also brings the segment length
    // used by segment n.
    mpNodes[n] = mpNodes[mLoopTarget - 1];
    for (int32_t k = 1; k < n; ++k) SetTangents(k, k - 1, k + 1, true);
    SetTangents(n, n - 1, mLoopTarget, false);
  } else if (n > 1) {
    for (int32_t k = 1; k <= n - 2; ++k) SetTangents(k, k - 1, k + 1, true);
  } else {
    mpNodes[0].mInTangent = mpNodes[0].mOutTangent = cVector3(0.0f, 0.0f, 0.0f);
    for (float& m : mpNodes[0].mAttributeTangents) m = 0.0f;
  }

  const int32_t first = FirstSegment();
  const int32_t last = LastSegment();
  for (int32_t i = first; i <= last; ++i) {
    const float length = mpNodes[i].mSegmentLength;
    // The negated comparison also catches NaN; infinity needs the second test. Evaluate divides by
    // this length.
    if (!(length > 0.0f) || !Finite(length)) return Refuse("a segment length is not a finite number above 0");
  }
  mTotalParamLength = mTotalArcLength = mCycleParamLength = mCycleArcLength = 0.0f;
  for (int32_t i = 0; i < mNodeCount; ++i) mpArcLengths[i] = 0.0f;
  for (int32_t i = first; i <= last; ++i) {
    mTotalParamLength += mpNodes[i].mSegmentLength;
    float arc = 0.0f;
    cVector3 previous = Hermite(i, SegmentEnd(i), 0.0f);
    // The arc length is the sum of kArcSamples straight chords, so it can fall slightly short of
    // the true curve. A single node has no curve and keeps length 0.
    for (int32_t k = 1; k <= kArcSamples && mNodeCount > 1; ++k) {
      const cVector3 point = Hermite(i, SegmentEnd(i), static_cast<float>(k) / kArcSamples);
      arc += (point - previous).Length();
      previous = point;
    }
    if (!Finite(arc)) return Refuse("the curve is too long to measure");
    mpArcLengths[i] = arc;
    mTotalArcLength += arc;
    // Segments before mLoopTarget are run once as a lead-in and count only towards the totals.
    // With five nodes and loopIndex 1, the cycle is segments 2 to 5.
    if (mbLooping && i >= mLoopTarget) {
      mCycleParamLength += mpNodes[i].mSegmentLength;
      mCycleArcLength += arc;
    }
  }
  // Finite segment lengths can still overflow when summed.
  if (!Finite(mTotalParamLength) || !Finite(mTotalArcLength))
    return Refuse("the path's total length is not a finite number");
  mbDirty = false;
  mbUsable = true;
  return true;
}

cVector3 Path::Hermite(int32_t from, int32_t to, float u) const {
  const PathNode& a = mpNodes[from];
  const PathNode& b = mpNodes[to];
  const HermiteWeights w(u);
  return a.mPosition * w.h00 + a.mOutTangent * w.h10 + b.mPosition * w.h01 + b.mInTangent * w.h11;
}

// Needs a successful Build and a segment it measured. Here s is the distance into the segment in
// parameter units, from 0 to its mSegmentLength; it is not clamped.
cVector3 Path::Evaluate(int32_t segment, float s) const {
  if (mNodeCount == 1) return mpNodes[0].mPosition;
  return Hermite(segment, SegmentEnd(segment), s / mpNodes[segment].mSegmentLength);
}

float Path::EvaluateAttribute(int32_t segment, float s, int32_t j) const {
  const PathNode& a = mpNodes[segment];
  // A single node has nothing to blend towards, so its stored value is returned whatever the mode,
  // even unset.
  const int32_t mode = mNodeCount < 2 ? kModeStep : mAttributeModes[j];
  if (mode == kModeStep) return a.mAttributes[j];
  if (mode == kModeUnset) return 0.0f;
  const PathNode& b = mpNodes[SegmentEnd(segment)];
  const float u = s / a.mSegmentLength;
  if (mode == kModeLinear) return a.mAttributes[j] + (b.mAttributes[j] - a.mAttributes[j]) * u;
  const HermiteWeights w(u);
  return a.mAttributes[j] * w.h00 + a.mAttributeTangents[j] * w.h10 + b.mAttributes[j] * w.h01 +
         b.mAttributeTangents[j] * w.h11;
}
