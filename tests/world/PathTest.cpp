// Paths and the path follower: segments of open and looping paths, the
// tangent formula, arc lengths against a fine integral, attributes by mode,
// moves by parameter and by distance with their ends, wraps and round trips,
// the orientation, and the paths Build refuses.
#include "world/Path.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "support/DebugCapture.h"
#include "world/PathFollower.h"

namespace {

constexpr float kPi = 3.14159265f;

// An open path through the points, or a looping one (loop index given),
// every segment of the length.
std::unique_ptr<Path> MakePath(const std::vector<cVector3>& points, int32_t loopIndex = -1, float length = 1.0f,
                               float tension = 0.0f, float continuity = 0.0f, float bias = 0.0f) {
  // The constructor needs the node count up front. Build is left to the caller, so a test can
  // first set attributes or expect Build to refuse the nodes.
  auto path = std::make_unique<Path>(static_cast<int32_t>(points.size()), loopIndex);
  for (size_t i = 0; i < points.size(); ++i)
    path->SetNode(static_cast<int32_t>(i), points[i], tension, continuity, bias, length);
  return path;
}

// Point i is step times i, so the first point lies at the origin and the spacing is even. With n =
// 3 and step {2, 0, 1} the points are {0, 0, 0}, {2, 0, 1} and {4, 0, 2}; with n = 0 the result is
// empty.
std::vector<cVector3> Line(int n, const cVector3& step) {
  std::vector<cVector3> points;
  for (int i = 0; i < n; ++i) points.push_back(step * static_cast<float>(i));
  return points;
}

// The points lie in the plane y = 0. The first point is not repeated at the end, because a looping
// path closes itself through its loop index; with n = 12 neighbours stand 30 degrees apart.
std::vector<cVector3> Circle(int n, float radius) {
  std::vector<cVector3> points;
  for (int i = 0; i < n; ++i) {
    const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
    points.emplace_back(radius * std::cos(a), 0.0f, radius * std::sin(a));
  }
  return points;
}

// The tolerance is absolute and applies to each component by itself, so the distance between the
// points may be slightly larger. A NaN component fails the comparison.
void ExpectNear(const cVector3& a, const cVector3& b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// Turns the out parameter into a return value, so that a position can stand inside an expression.
cVector3 Position(PathFollower& follower) {
  cVector3 p;
  follower.GetPosition(&p);
  return p;
}

TEST(PathTest, ALoopOfFourNodesRunsSegmentsOneToFourAndWrapsToOne) {
  const std::vector<cVector3> square = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
  auto path = MakePath(square, 0);
  ASSERT_TRUE(path->Build());
  // Four nodes went in and five are counted: Build closes the loop with a copy of the loop target
  // at the end. Segment k runs from node k to node k + 1, so node 0 serves the first segment only
  // as its neighbour before the start.
  EXPECT_EQ(path->GetNodeCount(), 5);
  EXPECT_EQ(path->FirstSegment(), 1);
  EXPECT_EQ(path->LastSegment(), 4);
  // Segment 4 runs from the copy of node 0 to node 1.
  ExpectNear(path->Evaluate(4, 0.0f), square[0]);
  ExpectNear(path->Evaluate(4, 1.0f), square[1]);

  PathFollower follower(1.0f);
  // The follower gets a plain pointer while the test keeps ownership. The path is declared first
  // and therefore outlives the follower.
  follower.SetPath(path.get());
  EXPECT_EQ(follower.GetSegment(), 1);
  // All segments have length 1, so 3.5 from the start of segment 1 ends halfway through segment 4.
  // Nothing is left over and the wrap has not happened yet.
  EXPECT_FLOAT_EQ(follower.Advance(3.5f), 0.0f);
  EXPECT_EQ(follower.GetSegment(), 4);
  EXPECT_FALSE(follower.HasWrapped());
  // 0.5 + 0.75 = 1.25 passes the end of segment 4 by 0.25, which carries on into segment 1. A loop
  // uses up the whole move, hence the 0 returned, and it does not finish.
  EXPECT_FLOAT_EQ(follower.Advance(0.75f), 0.0f);
  EXPECT_EQ(follower.GetSegment(), 1);
  EXPECT_NEAR(follower.GetParameter(), 0.25f, 1e-5f);
  EXPECT_TRUE(follower.HasWrapped());
  EXPECT_FALSE(follower.IsFinished());

  // Backwards below the loop target: on from the end of segment 4.
  follower.JumpTo(0);
  // From parameter 0 of segment 1, going back 0.25 lands at 1 - 0.25 = 0.75 of segment 4. Wrapping
  // backwards sets the same flag as wrapping forwards.
  follower.Advance(-0.25f);
  EXPECT_EQ(follower.GetSegment(), 4);
  EXPECT_NEAR(follower.GetParameter(), 0.75f, 1e-5f);
  EXPECT_TRUE(follower.HasWrapped());
}

// The outer nodes 0 and 5 only shape the tangents of their neighbours. Six nodes therefore give
// three segments, 1 to 3, and a parameter range of 3 with unit lengths.
TEST(PathTest, AnOpenPathOfSixNodesIsFollowedFromNodeOneToNodeFour) {
  const std::vector<cVector3> points = {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 3}, {6, 1, 3}, {8, 0, 0}};
  auto path = MakePath(points);
  ASSERT_TRUE(path->Build());
  PathFollower follower(1.0f);
  follower.SetPath(path.get());
  ExpectNear(Position(follower), points[1]);
  EXPECT_FLOAT_EQ(follower.GetParamFromStart(), 0.0f);
  follower.Advance(1.5f);
  EXPECT_EQ(follower.GetSegment(), 2);
  EXPECT_FLOAT_EQ(follower.GetParamFromStart(), 1.5f);
  // JumpTo takes a fraction of the whole path here: 0 is the start and 1 the end, which is node 4
  // at parameter 3.
  follower.JumpTo(1);
  ExpectNear(Position(follower), points[4]);
  EXPECT_FLOAT_EQ(follower.GetParamFromStart(), 3.0f);
}

TEST(PathTest, PassingAnEndReturnsTheExcessFinishesAndStops) {
  auto path = MakePath(Line(6, {1, 0, 0}));
  ASSERT_TRUE(path->Build());
  PathFollower follower(1.0f);
  follower.SetPath(path.get());
  follower.Advance(0.5f);
  // The path has three unit segments. From 0.5 a move of 4.5 would reach 5.0, so it stops at 3.0
  // and hands back the 2.0 it could not use.
  EXPECT_FLOAT_EQ(follower.Advance(4.5f), 2.0f) << "two segments past the end";
  EXPECT_TRUE(follower.IsFinished());
  EXPECT_EQ(follower.GetSegment(), 3);
  EXPECT_FLOAT_EQ(follower.GetParameter(), 1.0f);
  // A finished follower ignores further moves and returns 0, not the whole move as excess. A
  // caller that passes the excess on to something else must not expect it twice.
  EXPECT_FLOAT_EQ(follower.Advance(1.0f), 0.0f);
  ExpectNear(Position(follower), {4, 0, 0});

  // JumpTo clears the finished state, so the follower can move again. The excess of a backward
  // move keeps its sign: -0.5 from the very start comes back as -0.5.
  follower.JumpTo(0);
  EXPECT_FALSE(follower.IsFinished());
  EXPECT_FLOAT_EQ(follower.Advance(-0.5f), -0.5f) << "before the start";
  EXPECT_TRUE(follower.IsFinished());
  EXPECT_EQ(follower.GetSegment(), 1);
  EXPECT_FLOAT_EQ(follower.GetParameter(), 0.0f);
}

TEST(PathTest, TangentsFollowTheTensionContinuityBiasFormula) {
  const std::vector<cVector3> points = {{0, 0, 0}, {2, 1, 0}, {5, 1, 2}, {6, 3, 2}};
  const float t = 0.5f, c = 0.2f, b = -0.3f;
  auto path = MakePath(points, -1, 1.0f, t, c, b);
  ASSERT_TRUE(path->Build());
  // With four nodes, 1 and 2 are the ones that have a neighbour on both sides, which the formula
  // needs.
  for (int k : {1, 2}) {
    const cVector3 in = points[k] - points[k - 1];
    const cVector3 out = points[k + 1] - points[k];
    // With t = 0.5, c = 0.2 and b = -0.3 the factors are 0.14 for in and 0.39 for out. At node 1,
    // in = {2, 1, 0} and out = {3, 0, 2} give {1.45, 0.14, 0.78}. The incoming tangent swaps the
    // signs of c, giving 0.21 and 0.26, so a nonzero continuity makes the two differ.
    const cVector3 outgoing = in * (0.5f * (1 - t) * (1 - c) * (1 + b)) + out * (0.5f * (1 - t) * (1 + c) * (1 - b));
    const cVector3 incoming = in * (0.5f * (1 - t) * (1 + c) * (1 + b)) + out * (0.5f * (1 - t) * (1 - c) * (1 - b));
    ExpectNear(path->GetNode(k).mOutTangent, outgoing, 1e-5f);
    ExpectNear(path->GetNode(k).mInTangent, incoming, 1e-5f);
  }
  // The curve meets the nodes and leaves them along the tangents.
  ExpectNear(path->Evaluate(1, 0.0f), points[1]);
  ExpectNear(path->Evaluate(1, 1.0f), points[2]);
  // A forward difference stands in for the derivative. Its error shrinks only in proportion to h,
  // and float rounding is magnified by 1 / h, hence the much wider tolerance. The segment length
  // is 1, so no rescaling is needed.
  const float h = 1e-3f;
  ExpectNear((path->Evaluate(1, h) - path->Evaluate(1, 0.0f)) * (1.0f / h), path->GetNode(1).mOutTangent, 2e-2f);
}

TEST(PathTest, ArcLengthsLieCloseToAFineIntegral) {
  auto path = MakePath({{0, 0, 0}, {3, 1, 0}, {6, -2, 4}, {10, 0, 3}, {12, 5, 0}, {15, 0, 0}}, -1, 2.0f);
  ASSERT_TRUE(path->Build());
  float total = 0.0f;
  // The reference length is the sum of 20000 short chords for each segment. It is added up in
  // double, because that many small float additions would build up rounding errors of their own.
  for (int32_t segment = 1; segment <= path->LastSegment(); ++segment) {
    double fine = 0.0;
    cVector3 previous = path->Evaluate(segment, 0.0f);
    constexpr int kSteps = 20000;
    for (int k = 1; k <= kSteps; ++k) {
      // The parameter runs from 0 to the segment length, here 2, and not from 0 to 1.
      const cVector3 point = path->Evaluate(segment, 2.0f * static_cast<float>(k) / kSteps);
      fine += (point - previous).Length();
      previous = point;
    }
    EXPECT_NEAR(path->GetArcLength(segment), fine, fine * 2e-3) << "segment " << segment;
    total += path->GetArcLength(segment);
  }
  EXPECT_FLOAT_EQ(path->GetTotalArcLength(), total);
  // Three segments of length 2 make 6. The parameter length depends on the segment lengths alone,
  // while the arc length comes from the shape of the curve.
  EXPECT_FLOAT_EQ(path->GetTotalParamLength(), 6.0f);
}

TEST(PathTest, SegmentLengthsScaleTheParameterButNotTheCurve) {
  const std::vector<cVector3> points = {{0, 0, 0}, {1, 1, 0}, {3, 0, 2}, {4, 2, 2}, {6, 0, 0}};
  auto one = MakePath(points, -1, 1.0f);
  auto three = MakePath(points, -1, 3.0f);
  ASSERT_TRUE(one->Build());
  ASSERT_TRUE(three->Build());
  // The same fraction u of segment 2 is parameter u on one path and 3u on the other: u = 0.5
  // compares 0.5 with 1.5. The points must agree, so the length changes how fast a segment is
  // passed but not where it runs.
  for (float u : {0.0f, 0.3f, 0.5f, 1.0f}) ExpectNear(one->Evaluate(2, u), three->Evaluate(2, 3.0f * u));
  EXPECT_FLOAT_EQ(one->GetArcLength(2), three->GetArcLength(2));
}

TEST(PathTest, AttributesInterpolateByTheirModeAndUnsetOnesAreZero) {
  auto path = MakePath(Line(5, {1, 0, 0}));
  for (int32_t i = 0; i < 5; ++i) {
    // The values are the squares 0, 1, 4, 9, 16. Being uneven they tell the three modes apart,
    // which a straight ramp would not do for linear and cubic.
    path->SetNodeAttribute(i, 0, static_cast<float>(i * i));  // becomes linear
    path->SetNodeAttribute(i, 1, static_cast<float>(i * i));
    path->SetNodeAttribute(i, 2, static_cast<float>(i * i));
  }
  path->SetAttributeMode(1, Path::kModeStep);
  path->SetAttributeMode(2, Path::kModeCubic);
  ASSERT_TRUE(path->Build());
  EXPECT_EQ(path->GetAttributeMode(0), Path::kModeLinear);
  PathFollower follower(1.0f);
  follower.SetPath(path.get());
  follower.Advance(1.25f);  // segment 2 (nodes 2 to 3), u = 0.25
  // Between 4 at node 2 and 9 at node 3, linear gives 5.25 at u = 0.25, while step keeps the 4 of
  // the node where the segment starts.
  EXPECT_FLOAT_EQ(follower.GetAttribute(0), 4.0f + 5.0f * 0.25f);
  EXPECT_FLOAT_EQ(follower.GetAttribute(1), 4.0f);
  // Cubic: tangents (a3 − a1) / 2 = 4 and (a4 − a2) / 2 = 6.
  const float u = 0.25f;
  // The four Hermite weights at u = 0.25 give 3.375 + 0.5625 + 1.40625 - 0.28125 = 5.0625. That is
  // 2.25 squared: the cubic reproduces the parabola the values were taken from.
  const float cubic = (2 * u * u * u - 3 * u * u + 1) * 4 + (u * u * u - 2 * u * u + u) * 4 +
                      (3 * u * u - 2 * u * u * u) * 9 + (u * u * u - u * u) * 6;
  EXPECT_NEAR(follower.GetAttribute(2), cubic, 1e-5f);
  EXPECT_FLOAT_EQ(follower.GetAttribute(3), 0.0f) << "never set, never given a mode";
  EXPECT_FLOAT_EQ(follower.GetAttribute(7), 0.0f);
}

TEST(PathTest, DistanceToParamAndParamToDistanceRoundTrip) {
  // A straight open path moves at one speed; a loop round a circle nearly so.
  auto open = MakePath(Line(8, {2, 0, 1}), -1, 1.0f);
  auto loop = MakePath(Circle(12, 10.0f), 0, 0.5f);
  ASSERT_TRUE(open->Build());
  ASSERT_TRUE(loop->Build());
  // mStart is a parameter and mDistance a length along the curve. mTolerance is relative: it is
  // multiplied by the distance, so 0.02 at distance 20 allows 0.4. The loop cases also cross the
  // wrap, the last one for two and a half laps.
  struct Case {
    Path* mpPath;
    float mStart;
    float mDistance;
    float mTolerance;
  };
  const float loopLength = loop->GetTotalArcLength();
  const Case cases[] = {
      {open.get(), 0.0f, 1.0f, 1e-3f},
      {open.get(), 0.3f, 5.0f, 1e-3f},
      {open.get(), 1.7f, 6.5f, 1e-3f},
      {loop.get(), 0.0f, 3.0f, 0.02f},
      {loop.get(), 2.2f, 20.0f, 0.02f},
      {loop.get(), 5.9f, loopLength * 0.9f, 0.02f},
      {loop.get(), 4.0f, loopLength * 2.5f, 0.02f},
  };
  for (const Case& c : cases) {
    PathFollower follower(100.0f);
    follower.SetPath(c.mpPath);
    follower.Advance(c.mStart);
    // Neither call moves the follower. Both measure from where it stands, so the second can undo
    // the first.
    const float parameter = follower.DistanceToParam(c.mDistance);
    EXPECT_GT(parameter, 0.0f);
    EXPECT_NEAR(follower.ParamToDistance(parameter), c.mDistance, c.mDistance * c.mTolerance)
        << "start " << c.mStart << ", distance " << c.mDistance;
  }
  // On the straight path a step moves exactly that far.
  PathFollower follower(100.0f);
  follower.SetPath(open.get());
  const cVector3 before = Position(follower);
  // Step moves by distance where Advance moves by parameter. One segment here is about 2.236 long,
  // so a distance of 3 is a parameter step of about 1.34.
  follower.Step(3.0f);
  EXPECT_NEAR((Position(follower) - before).Length(), 3.0f, 1e-3f);
  // Past an open path's end the distance stops at the end.
  EXPECT_NEAR(follower.DistanceToParam(1000.0f), 5.0f - follower.GetParamFromStart(), 1e-3f);
}

TEST(PathTest, OrientationLooksAlongThePathWithOrWithoutPitch) {
  // The path climbs at 45 degrees in the plane x = 0, so its direction is {0, r, r} with r =
  // sqrt(0.5), and pitch has a visible effect.
  auto path = MakePath(Line(5, {0, 1, 1}));
  ASSERT_TRUE(path->Build());
  PathFollower follower(1.0f);
  follower.SetPath(path.get());
  follower.Advance(0.5f);
  const float r = std::sqrt(0.5f);
  cMatrix33 m;
  // Row 2 is the direction. Row 0 matches the cross product of {0, 1, 0} with it, which is {r, 0,
  // 0}, and row 1 that of row 2 with row 0, which is {0, r * r, -r * r} = {0, 0.5, -0.5}. So rows
  // 0 and 1 are not of unit length on a slope.
  follower.GetOrientation(&m);
  ExpectNear(m.row[0], {r, 0, 0});
  ExpectNear(m.row[1], {0, 0.5f, -0.5f});
  ExpectNear(m.row[2], {0, r, r});
  follower.SetFollowPitch(false);
  follower.GetOrientation(&m);
  ExpectNear(m.row[1], {0, 1, 0});
  ExpectNear(m.row[2], {0, 0, r});  // level, not normalised again

  // A look-ahead too short to give a direction keeps the last orientation.
  follower.SetLookAhead(1e-4f);
  // A fresh matrix receives the result, so the comparison shows that the kept orientation is
  // written out again and not that the output was merely left alone.
  cMatrix33 kept;
  follower.GetOrientation(&kept);
  EXPECT_EQ(kept, m);
}

TEST(PathTest, AOneNodePathIsAPoint) {
  auto path = MakePath({{3, 4, 5}});
  ASSERT_TRUE(path->Build());
  PathFollower follower(1.0f);
  follower.SetPath(path.get());
  // A single node has no neighbours to form a curve with, so the follower stands in segment 0. The
  // node's length still counts as time to spend: a move of 1.5 uses 1 and returns 0.5, with the
  // position unchanged.
  EXPECT_EQ(follower.GetSegment(), 0);
  ExpectNear(Position(follower), {3, 4, 5});
  EXPECT_FLOAT_EQ(follower.Advance(1.5f), 0.5f);
  EXPECT_TRUE(follower.IsFinished());
  ExpectNear(Position(follower), {3, 4, 5});
}

TEST(PathTest, BuildRefusesWhatAFollowerCouldNotFollow) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Each row has one reason to be refused: 0, 2 or 3 nodes on an open path, a length that is zero,
  // negative or not finite, a loop index outside what the nodes allow, or a position that is NaN.
  // The largest int32_t is among the loop indices because adding 1 to it would overflow.
  struct Case {
    int mNodes;
    int32_t mLoop;
    float mLength;
    cVector3 mOffset;
  };
  const Case cases[] = {
      {0, -1, 1.0f, {0, 0, 0}},  {2, -1, 1.0f, {0, 0, 0}}, {3, -1, 1.0f, {0, 0, 0}},   {5, -1, 0.0f, {0, 0, 0}},
      {5, -1, -1.0f, {0, 0, 0}}, {5, -1, nan, {0, 0, 0}},  {5, -1, inf, {0, 0, 0}},    {5, 4, 1.0f, {0, 0, 0}},
      {5, -2, 1.0f, {0, 0, 0}},  {1, 0, 1.0f, {0, 0, 0}},  {5, -1, 1.0f, {nan, 0, 0}}, {5, 2147483647, 1.0f, {0, 0, 0}},
  };
  // Declared before the loop so that it collects the messages of all cases; they are checked once
  // at the end.
  DebugCapture log;
  for (const Case& c : cases) {
    std::vector<cVector3> points = Line(c.mNodes, {1, 0, 0});
    // back() on an empty vector is undefined behaviour, and the first case has no points.
    if (!points.empty()) points.back() += c.mOffset;
    auto path = MakePath(points, c.mLoop, c.mLength);
    EXPECT_FALSE(path->Build()) << c.mNodes << " nodes, loop " << c.mLoop << ", length " << c.mLength;
    EXPECT_FALSE(path->IsUsable());
    PathFollower follower(1.0f);
    // A path that is not usable leaves the follower with no path at all. The calls below must then
    // return zeros and not reach into the refused path.
    follower.SetPath(path.get());
    EXPECT_EQ(follower.GetPath(), nullptr);
    EXPECT_FLOAT_EQ(follower.Advance(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(follower.DistanceToParam(1.0f), 0.0f);
    ExpectNear(Position(follower), {0, 0, 0});
  }
  EXPECT_TRUE(log.Contains("the path cannot be followed"));
  EXPECT_TRUE(log.Contains("the follower has no path"));

  // A change after Build needs another Build.
  auto path = MakePath(Line(4, {1, 0, 0}));
  ASSERT_TRUE(path->Build());
  // The node gets exactly the values it already had. The call alone makes the path unusable until
  // the next Build, whether or not anything changed.
  path->SetNode(0, {0, 0, 0}, 0, 0, 0, 1.0f);
  PathFollower follower(1.0f);
  follower.SetPath(path.get());
  EXPECT_EQ(follower.GetPath(), nullptr);
}

TEST(PathTest, HugeAndNonFiniteMovesEndAtOnce) {
  // The loop target is node 2, so the path has a part before the cycle that is run once going
  // forwards and must not be entered again by wrapping backwards.
  auto loop = MakePath(Circle(8, 5.0f), 2, 1.0f);
  ASSERT_TRUE(loop->Build());
  PathFollower follower(100.0f);
  follower.SetPath(loop.get());
  DebugCapture log;
  // Taking off one segment length at a time would never end here: in float, 1e30 - 1 is still
  // 1e30. Whole laps have to be removed in one go.
  follower.Advance(1e30f);
  EXPECT_GE(follower.GetSegment(), loop->FirstSegment());
  EXPECT_LE(follower.GetSegment(), loop->LastSegment());
  EXPECT_TRUE(follower.HasWrapped());
  follower.Advance(-1e30f);
  EXPECT_GE(follower.GetSegment(), loop->WrapSegment()) << "backwards a loop stays in its cycle";
  EXPECT_TRUE(std::isfinite(follower.DistanceToParam(1e9f)));
  EXPECT_TRUE(std::isfinite(follower.ParamToDistance(1e30f)));

  // A refused move must leave the follower where it was, so its state is saved here and compared
  // exactly below. DistanceToParam answers an infinite distance with 0, unlike a finite one past
  // the end, which is cut at the end.
  const int32_t segment = follower.GetSegment();
  const float parameter = follower.GetParameter();
  EXPECT_FLOAT_EQ(follower.Advance(std::numeric_limits<float>::quiet_NaN()), 0.0f);
  EXPECT_FLOAT_EQ(follower.DistanceToParam(std::numeric_limits<float>::infinity()), 0.0f);
  EXPECT_EQ(follower.GetSegment(), segment);
  EXPECT_EQ(follower.GetParameter(), parameter);
  EXPECT_TRUE(log.Contains("refused"));
}

}  // namespace
