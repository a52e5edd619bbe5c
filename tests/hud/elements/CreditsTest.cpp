// The credits roll: the file's lines and marks, the throw targets, and a
// roll of fewer lines than labels ending when its last line wraps.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gui/widgets/Widgets.h"
#include "hud/elements/Elements.h"
#include "tests/hud/HudDrawFixture.h"
#include "tests/hud/HudTestSupport.h"

namespace {

struct Read {
  std::string text;
  int big;  // 1 big, -1 small, 0 normal
  bool operator==(const Read& o) const { return text == o.text && big == o.big; }
};

std::vector<Read> Lines(const std::string& file) {
  CreditsText text;
  EXPECT_TRUE(text.Parse(file.data(), file.size()));
  std::vector<Read> lines;
  for (int32_t i = 0; i < text.GetCount(); ++i)
    lines.push_back({text.GetLine(i), text.IsBig(i) ? 1 : text.IsSmall(i) ? -1 : 0});
  return lines;
}

TEST(CreditsTextTest, LinesMarksAndEnds) {
  using V = std::vector<Read>;
  EXPECT_EQ(Lines("Alpha\r\n+Beta\r\n\r\n-Gamma\r\n"), (V{{"Alpha", 0}, {"Beta", 1}, {"Gamma", -1}}));
  EXPECT_EQ(Lines("A+B -C\n"), (V{{"A+B -C", 0}})) << "a mark later in the line is text";
  EXPECT_EQ(Lines("One\nTwo"), (V{{"One", 0}})) << "a last line without an end is not kept";
  EXPECT_EQ(Lines("No line feed\r"), V{}) << "no line feed, no lines";
  EXPECT_EQ(Lines("A\tB\n"), (V{{"A", 0}})) << "a tab ends a line; one line feed keeps one line";
  EXPECT_EQ(Lines("Caf\xC3\xA9 X\n\n"), (V{{"Caf", 0}, {" X", 0}})) << "a non-ASCII byte ends a line";
  const std::vector<Read> cut = Lines(std::string(500, 'W') + "\nEnd\n");
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[0].text, std::string(CreditsText::kLineBytes - 1, 'W')) << "a long line is cut, not overrun";
  EXPECT_EQ(cut[1].text, "End");
}

class CreditsTest : public hudtest::HudTest {};

TEST_F(CreditsTest, TheSameTargetIsNeverChosenTwiceInARow) {
  cHudCredits credits("A\n", 2, 12345u);
  bool seen[cHudCredits::kTargets] = {};
  int32_t last = credits.mTarget;
  for (int i = 0; i < 400; ++i) {
    credits.Reset();
    ASSERT_GE(credits.mTarget, 0);
    ASSERT_LT(credits.mTarget, cHudCredits::kTargets);
    EXPECT_NE(credits.mTarget, last);
    seen[credits.mTarget] = true;
    last = credits.mTarget;
  }
  for (bool s : seen) EXPECT_TRUE(s);
}

// Each throw flies towards its target's quarter (targets 0 and 1 along +x,
// 0 and 2 along +z), at the speeds of its pair, with a spin of at most 3
// degrees a frame; the cycle is a second's wait, then three seconds thrown.
TEST_F(CreditsTest, ThrowsFlyAtTheirTargetInTheirRangesAndCycle) {
  cHudCredits credits("A\n", 2, 777u);
  for (int i = 0; i < 200; ++i) {
    credits.Reset();
    credits.Throw();
    const int32_t t = credits.mTarget;
    const cVector3 v = credits.mLaunch;
    EXPECT_EQ(v.x > 0.0f, t < 2) << t;
    EXPECT_EQ(v.z > 0.0f, t == 0 || t == 2) << t;
    EXPECT_FLOAT_EQ(std::fabs(v.x), std::fabs(v.z));
    EXPECT_GE(std::fabs(v.x), 10.5f);
    EXPECT_LT(std::fabs(v.x), 13.0f);
    const bool high = t == 0 || t == 3;
    EXPECT_GE(v.y, high ? 5.0f : 2.5f) << t;
    EXPECT_LT(v.y, high ? 8.0f : 5.0f) << t;
    const cMatrix33& m = credits.mSpin;
    const float cosine = (m.row[0].x + m.row[1].y + m.row[2].z - 1.0f) * 0.5f;
    EXPECT_GE(cosine, std::cos(3.0f * 3.14159265f / 180.0f) - 1e-5f) << "a spin of more than 3 degrees";
  }

  cHudCredits cycle("A\n", 2, 5u);
  const int32_t first = cycle.mTarget;
  cycle.Update(0.6f);
  EXPECT_EQ(cycle.mThrown, 0u);
  cycle.Update(0.6f);
  EXPECT_EQ(cycle.mThrown, 1u) << "thrown after the second's wait";
  EXPECT_FLOAT_EQ(cycle.mThrowTimer, cHudCredits::kThrowSeconds);
  cycle.Update(2.9f);
  EXPECT_EQ(cycle.mThrown, 1u);
  cycle.Update(0.2f);
  EXPECT_EQ(cycle.mThrown, 0u) << "reset three seconds after the throw";
  EXPECT_NE(cycle.mTarget, first);
}

TEST_F(CreditsTest, FewerLinesThanLabelsEndWhenTheLastTextWraps) {
  const std::string file = "+Title\nName\n-Small\n";
  auto* credits = new cHudCredits(file.data(), uint32_t(file.size()), 1u);
  mManager->AddObject(credits, 0);
  EXPECT_EQ(credits->mShowing, 3);
  EXPECT_STREQ(credits->mpLabels[2]->mpLabelText, "Small");
  EXPECT_STREQ(credits->mpLabels[3]->mpLabelText, "") << "the other labels start empty";
  // Label 2 starts 560 pixels below its wrap height, 32 pixels a second.
  const float dt = 1.0f / 32.0f;
  int frames = 0;
  while (credits->mLeft == 0 && frames < 2000) {
    credits->Update(dt);
    ++frames;
  }
  EXPECT_NEAR(frames, 560, 2);
  EXPECT_EQ(credits->mShowing, 0);

  auto* pressed = new cHudCredits(file.data(), uint32_t(file.size()), 1u);
  mManager->AddObject(pressed, 0);
  InputEvent b;
  b.mAction = kActionCancel;
  b.mPressed = 1;
  pressed->HandleInput(b);
  EXPECT_EQ(pressed->mLeft, 1u) << "B leaves at once";
}

TEST(CreditsBandTest, FadesInAtTheFootAndOutAtTheTop) {
  for (auto [y, alpha] : std::vector<std::pair<float, float>>{
           {0.0f, 1.0f}, {0.5f, 0.5f}, {0.8f, 0.0f}, {1.0f, 0.0f}, {-0.5f, 0.5f}, {-0.9f, 0.0f}})
    EXPECT_NEAR(cHudCredits::BandAlpha(y), alpha, 1e-5f) << y;
}

class CreditsDrawTest : public hudtest::HudDrawFixture {};

// Nine seconds in: the first lines are up the right half, the big one
// larger, the small one smaller, the band fading the top and the foot.
TEST_F(CreditsDrawTest, GoldenRollMidway) {
  UseDigitFont(true);
  const std::string file = "+ZORVEX\r\n-made by\r\nThe Team\r\n\r\n+Riding\r\nBikes and riders\r\n";
  cHudCredits* credits = Own(new cHudCredits(file.data(), uint32_t(file.size()), 1u));
  credits->SetVisible(true);
  Settle(credits);
  Step(credits, 9.0f);
  ASSERT_EQ(credits->mLeft, 0u);
  Fill(0xFF405060u);
  credits->Render(mManager->GetRootContext());
  ExpectGolden("credits_frame.tga");
}

}  // namespace
