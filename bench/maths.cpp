// The maths hot paths: points times matrices, quaternion to matrix, and box
// tests, over arrays large enough to stream but small enough for the cache.
#include <vector>

#include <benchmark/benchmark.h>

#include "Kiln/Geometry.h"
#include "Kiln/Maths.h"
#include "Kiln/cRandom.h"

namespace {

// Both the length of the arrays and the items counted per iteration, so the reported rates are per
// element, not per pass.
constexpr int kCount = 1024;

// Each caller gets its own array, drawn from a newly constructed cRandom during untimed setup.
std::vector<cVector3> Points() {
  cRandom random;
  std::vector<cVector3> points(kCount);
  for (cVector3& p : points) p = {random.RandomPlusMinus(10), random.RandomPlusMinus(10), random.RandomPlusMinus(10)};
  return points;
}

void VectorTimesMatrix33(benchmark::State& state) {
  const std::vector<cVector3> points = Points();
  std::vector<cVector3> out(kCount);
  const cMatrix33 m = cMatrix33::FromXYAngles(0.3f, 1.1f);
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) out[i] = points[i] * m;
    // Handing over the pointer makes the stored results count as used, so the loop can't be
    // dropped. Once per pass is enough, and it leaves the inner loop free to be vectorised.
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}
BENCHMARK(VectorTimesMatrix33);

void PointTimesMatrix43(benchmark::State& state) {
  const std::vector<cVector3> points = Points();
  std::vector<cVector3> out(kCount);
  // The same angles as in VectorTimesMatrix33, so the two results differ by what the translation
  // adds.
  const cMatrix43 m(cMatrix33::FromXYAngles(0.3f, 1.1f), {1, 2, 3});
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) out[i] = points[i] * m;
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}
BENCHMARK(PointTimesMatrix43);

void QuatToMatrix(benchmark::State& state) {
  cRandom random;
  std::vector<cQuat> quats(kCount);
  for (cQuat& q : quats) {
    q = {random.RandomPlusMinus(1), random.RandomPlusMinus(1), random.RandomPlusMinus(1), random.RandomPlusMinus(1)};
    // Four independent random components rarely have unit length: (1, 1, 1, 1) has length 2 and
    // becomes 0.5 in each. Doing this in setup leaves only the conversion timed.
    q.NormaliseSafe();
  }
  std::vector<cMatrix33> out(kCount);
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) out[i] = cMatrix33::FromQuat(quats[i]);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}
BENCHMARK(QuatToMatrix);

void BoxOverlap(benchmark::State& state) {
  const std::vector<cVector3> points = Points();
  std::vector<cBBox> boxes(kCount);
  // Each box reaches 2 units up from its point, so it meets the probe on an axis when the point
  // lies between -5 and 3. For evenly spread points that is 8/20 per axis, or about 6% over three
  // axes, so misses dominate.
  for (int i = 0; i < kCount; ++i) boxes[i] = {points[i], points[i] + cVector3(2, 2, 2)};
  const cBBox probe({-3, -3, -3}, {3, 3, 3});
  for (auto _ : state) {
    int hits = 0;
    for (const cBBox& b : boxes) hits += probe.Intersects(b);
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}
BENCHMARK(BoxOverlap);

void OrientedBoxContainsPoint(benchmark::State& state) {
  const std::vector<cVector3> points = Points();
  const cOBBox box({1, 0, -1}, cMatrix33::FromXYAngles(0.4f, 0.9f), {4, 2, 5});
  for (auto _ : state) {
    int inside = 0;
    for (const cVector3& p : points) inside += box.ContainsPoint(p);
    // The count depends on each test's result, so none of the tests can be skipped.
    benchmark::DoNotOptimize(inside);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}
BENCHMARK(OrientedBoxContainsPoint);

void OrientedBoxBounds(benchmark::State& state) {
  const std::vector<cVector3> points = Points();
  std::vector<cOBBox> boxes(kCount);
  // The point's x and y double as angles, giving the boxes differing orientations.
  for (int i = 0; i < kCount; ++i) boxes[i] = {points[i], cMatrix33::FromXYAngles(points[i].x, points[i].y), {1, 2, 3}};
  cBBox bounds;
  for (auto _ : state) {
    for (const cOBBox& b : boxes) {
      b.GetBounds(bounds);
      // One bounds object is overwritten by each box, so it is marked as used inside the inner
      // loop; after the loop, only the last result would count.
      benchmark::DoNotOptimize(bounds);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}
BENCHMARK(OrientedBoxBounds);

void RayAgainstOrientedBox(benchmark::State& state) {
  const std::vector<cVector3> points = Points();
  const cOBBox box({0, 0, 0}, cMatrix33::FromXYAngles(0.4f, 0.9f), {2, 2, 2});
  for (auto _ : state) {
    float sum = 0;
    // The third argument is -2p, so a ray from p ends at -p and crosses the origin halfway: from
    // (4, 0, 0) it moves by (-8, 0, 0). A result below 1 adds one to the sum, and a float holds
    // counts up to 1024 exactly.
    for (const cVector3& p : points) sum += RayHitsOBBox(box, p, -p * 2.0f) < 1.0f;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}
BENCHMARK(RayAgainstOrientedBox);

}  // namespace
