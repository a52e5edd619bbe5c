// cRandom reproduces its formula from the two start values, and the sine
// table, sampled curves and half-life decay.
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "Kiln/MathsScalar.h"
#include "Kiln/SinTable.h"
#include "Kiln/cLookupCurve.h"
#include "Kiln/cRandom.h"
#include "support/DebugCapture.h"

namespace {

constexpr float kPi = 3.14159265358979f;

TEST(Random, FollowsTheFormulaFromTheStartValues) {
  cRandom random;
  EXPECT_EQ(random.GetSeed(), 123456789u);
  EXPECT_EQ(random.GetMultiplier(), 31415821u);
  // Reference: the formula in 64-bit arithmetic.
  uint64_t seed = 123456789;
  for (int i = 0; i < 10000; ++i) {
    seed = (seed * 31415821 + 1) % (1u << 30);
    // GetInt steps the seed first and computes from the new value, so the draw has to come before
    // GetSeed() is compared with the reference.
    const int32_t drawn = random.GetInt(1000);
    ASSERT_EQ(random.GetSeed(), seed) << "draw " << i;
    // The top 15 of the seed's 30 bits serve as a fraction of 32768. Scaled by 1000 and shifted
    // down, the result stays within 0..999.
    ASSERT_EQ(drawn, static_cast<int32_t>(((seed >> 15) * 1000) >> 15));
  }
}

TEST(Random, FirstDrawsAndMultiplication) {
  cRandom a;
  // The first step turns 123456789 into 255991826. Its top 15 bits are 7812, and 7812 * 100 /
  // 32768 = 23.8, cut to 23.
  EXPECT_EQ(a.GetInt(100), 23);
  EXPECT_EQ(a.GetSeed(), 255991826u);
  cRandom b;
  EXPECT_EQ(b.GetFloat(1.0f), 255991826.0f / 1073741824.0f);
  cRandom c;
  EXPECT_NEAR(c.RandomPlusMinus(2.0f), 2.0f * (255991826.0f / 1073741824.0f * 2.0f) - 2.0f, 1e-6f);

  // The product is 2^30, which is 0 modulo 2^30. The next case squares 2^30 - 1, which is -1
  // modulo 2^30, so it gives 1.
  EXPECT_EQ(cRandom::MulMod30(1u << 29, 2), 0u);
  EXPECT_EQ(cRandom::MulMod30(0x3FFFFFFF, 0x3FFFFFFF), 1u);
  for (uint32_t x : {1u, 12345u, 0x3FFFFFFFu, 0x2AAAAAAAu})
    for (uint32_t y : {1u, 31415821u, 0x3FFFFFFFu})
      EXPECT_EQ(cRandom::MulMod30(x, y), static_cast<uint32_t>((uint64_t(x) * y) & 0x3FFFFFFF));

  cRandom d;
  // The largest 15-bit fraction is 32767 / 32768, so a range of 1 leaves only 0.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(d.GetInt(1), 0);
  for (int i = 0; i < 1000; ++i) {
    const float f = d.GetFloat(5.0f);
    ASSERT_GE(f, 0.0f);
    ASSERT_LT(f, 5.0f);
    const float pm = d.RandomPlusMinus(1.5f);
    ASSERT_GE(pm, -1.5f);
    ASSERT_LT(pm, 1.5f);
    const int32_t big = d.GetInt(1 << 20);  // past 65536 no longer overflows
    ASSERT_GE(big, 0);
    ASSERT_LT(big, 1 << 20);
  }
}

TEST(Random, EveryUserHasItsOwnSequence) {
  cRandom a, b;
  a.GetInt(10);
  a.GetInt(10);
  cRandom fresh;
  EXPECT_EQ(b.GetInt(1000), fresh.GetInt(1000));  // a's draws did not move b
}

// The tolerances follow from the sample count: with 200000 draws the standard error of the mean is
// about 0.0022 and that of the variance about 0.0063, so both limits lie more than four errors
// out. The start values are fixed, so the outcome does not change between runs.
TEST(Random, ExponentialHasMeanOne) {
  cRandom random;
  double sum = 0, sumSquares = 0;
  const int count = 200000;
  for (int i = 0; i < count; ++i) {
    const float e = random.GetExponential();
    ASSERT_GE(e, 0.0f);
    sum += e;
    sumSquares += double(e) * e;
  }
  const double mean = sum / count;
  EXPECT_NEAR(mean, 1.0, 0.01);
  EXPECT_NEAR(sumSquares / count - mean * mean, 1.0, 0.03);  // variance of Exp(1)
  // Deterministic: a second generator gives the same values.
  cRandom x, y;
  for (int i = 0; i < 100; ++i) ASSERT_EQ(x.GetExponential(), y.GetExponential());
}

TEST(SinTable, LookupsAgreeWithTheProcessor) {
  InitSinTable();
  EXPECT_EQ(SinLookup(0.0f), 0.0f);
  EXPECT_EQ(CosLookup(0.0f), 1.0f);
  EXPECT_NEAR(SinLookup(kPi / 2), 1.0f, 1e-5f);
  EXPECT_NEAR(SinLookup(-kPi / 2), -1.0f, 1e-5f);
  EXPECT_NEAR(SinLookup(2 * kPi), 0.0f, 1e-5f);
  // The sweep covers more than three turns on each side of zero, so negative angles and the wrap
  // from one turn to the next are checked too.
  for (float x = -20.0f; x < 20.0f; x += 0.0137f) {
    ASSERT_NEAR(SinLookup(x), std::sin(x), 1e-4f) << x;
    ASSERT_NEAR(CosLookup(x), std::cos(x), 1e-4f) << x;
  }
  // Far-off and non-finite angles stay defined.
  EXPECT_LE(std::fabs(SinLookup(1e12f)), 1.0f);
  EXPECT_TRUE(std::isnan(SinLookup(INFINITY)));
  EXPECT_TRUE(std::isnan(CosLookup(NAN)));
}

TEST(LookupCurve, EvaluatesAndClamps) {
  const float samples[4] = {0, 10, 20, 30};
  cLookupCurve curve;
  EXPECT_EQ(curve.Evaluate(1.0f), 0.0f);  // no samples: 0, no read
  ASSERT_TRUE(curve.SetSamples(4, samples));
  // Four samples over a range of 4 lie one unit apart, and the scale of 2 multiplies the result: x
  // = 1.5 falls halfway between 10 and 20, giving 15 * 2 = 30. From x = 3 on, the last sample
  // holds, 30 * 2 = 60.
  curve.SetRange(4, 2);
  struct Case {
    float x, expected;
  };
  const Case cases[] = {{0, 0}, {1.5f, 30}, {3, 60}, {3.5f, 60}, {-1, 0}, {1e30f, 60}, {0.25f, 5}};
  for (const Case& c : cases) EXPECT_EQ(curve.Evaluate(c.x), c.expected) << c.x;
  EXPECT_TRUE(std::isnan(curve.Evaluate(NAN)));

  cLookupCurve copy(curve);
  EXPECT_EQ(copy.GetScale(), 2.0f);
  EXPECT_EQ(copy.GetStep(), 0.0f);  // until SetRange
  // The copy has the samples and the scale but needs its own range. Over 8 units the samples lie 2
  // apart, so x = 3 is position 1.5 and gives 15 at scale 1.
  copy.SetRange(8, 1);
  EXPECT_EQ(copy.Evaluate(3), 15.0f);
  EXPECT_EQ(curve.Evaluate(1.5f), 30.0f);  // the original keeps its own samples

  cLookupCurve single(1, samples + 2);
  single.SetRange(5, 3);
  EXPECT_EQ(single.Evaluate(-4), 60.0f);
  EXPECT_EQ(single.Evaluate(400), 60.0f);

  cLookupCurve zeros(3, nullptr);
  zeros.SetRange(3, 1);
  EXPECT_EQ(zeros.Evaluate(1), 0.0f);

  // A new sample count reallocates and clears range and scale.
  ASSERT_TRUE(curve.SetSamples(2, samples));
  EXPECT_EQ(curve.GetScale(), 0.0f);
  EXPECT_EQ(curve.GetRange(), 0.0f);
  // A zero range does not divide by zero.
  curve.SetRange(0, 1);
  EXPECT_EQ(curve.Evaluate(3), 0.0f);

  DebugCapture capture;
  EXPECT_FALSE(curve.SetSamples(kMaxLookupCurveSamples + 1, nullptr));
  EXPECT_TRUE(capture.Contains("refused"));
  EXPECT_EQ(curve.GetCount(), 2);
  curve.Clear();
  EXPECT_EQ(curve.GetCount(), 0);
  EXPECT_EQ(curve.Evaluate(1), 0.0f);
}

// The first argument is the half-life and the second the time passed: 4 units at a half-life of 2
// are two halvings, 0.25. A half-life of 0 decays fully as soon as time passes.
TEST(HalfLife, Decay) {
  EXPECT_NEAR(HalfLifeDecay(2, 2), 0.5f, 1e-6f);
  EXPECT_NEAR(HalfLifeDecay(2, 4), 0.25f, 1e-6f);
  EXPECT_EQ(HalfLifeDecay(2, 0), 1.0f);
  EXPECT_EQ(HalfLifeDecay(0, 1), 0.0f);
  EXPECT_EQ(HalfLifeDecay(0, 0), 1.0f);  // no time passed, and no NaN
}

}  // namespace
