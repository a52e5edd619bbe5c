// Halos: the visibility test, the distance shrink, the id counter, the
// manager's list and glow cap, the flare elements, the sun passes, and the
// timing of the halo kinds.
#include "worldfx/halos/Halos.h"

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "render/immediate/Immediate.h"
#include "render/view/View.h"
#include "tests/render/ViewTestSupport.h"

namespace {

// The camera of the tests: eye at the origin looking along +z.
class HaloViewTest : public rendertest::ShaderRendererTest {
 protected:
  void SetUp() override {
    ShaderRendererTest::SetUp();
    Start(64.0f, 48.0f);
    camera = Camera();
    camera.mFar = 5000.0f;
    ASSERT_TRUE(Renderer::SetCamera(camera, false));
    view = HaloView::FromCamera(camera);
    device->EnableCallLog(65536);
  }
  // Draw calls logged since the mark.
  uint32_t Mark() const {
    device->ClearCallLog();
    return 0;
  }
  uint32_t Draws(uint32_t from) const {
    uint32_t n = 0;
    for (uint32_t i = from; i < device->CallLogSize(); ++i) {
      const Platform::DeviceCall c = device->CallLogEntry(i).call;
      if (c == Platform::DeviceCall::DrawVertices || c == Platform::DeviceCall::DrawIndexedVertices ||
          c == Platform::DeviceCall::DrawVerticesUP || c == Platform::DeviceCall::DrawIndexedVerticesUP)
        ++n;
    }
    return n;
  }

  RenderCamera camera;
  HaloView view;
};

TEST_F(HaloViewTest, VisibilityByDepthFacingAndProbePull) {
  struct Case {
    const char* what;
    cVector3 position, normal;
    uint32_t flags;
    int visible;
    float pull;  // expected pull towards the eye, 0 when not checked
  } cases[] = {
      {"in front, facing", {0, 0, 10}, {0, 0, -1}, 2, 1, 0.5f},
      {"behind the camera", {0, 0, -10}, {0, 0, 1}, 2, 0, 0},
      {"facing away", {0, 0, 10}, {0, 0, 1}, 2, 0, 0},
      {"facing away but omnidirectional", {0, 0, 10}, {0, 0, 1}, 2 | 8, 1, 0.5f},
      {"depth 29.9 pulls 0.5", {0, 0, 29.9f}, {0, 0, -1}, 2, 1, 0.5f},
      {"depth 30 pulls 5", {0, 0, 30}, {0, 0, -1}, 2, 1, 5.0f},
      {"off the side of the screen", {50, 0, 10}, {0, 0, -1}, 2 | 8, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cHalo halo;
    halo.mFlags = c.flags;
    halo.SetPosition(c.position);
    halo.SetNormal(c.normal);
    halo.ComputeVisibility(view);
    EXPECT_EQ(halo.mVisible, c.visible);
    EXPECT_EQ(halo.mVisibleFraction, 0.0f);
    if (c.pull > 0.0f) {
      EXPECT_NEAR(c.position.z - halo.mProbePoint.z, c.pull, 1e-4f);
    }
  }
}

TEST_F(HaloViewTest, DistanceShrinkAndItsCap) {
  struct Case {
    uint32_t flags;
    float depth, far, expectedFactor;  // expected scale = factor x depth, or -1
  } cases[] = {
      {0x2, 500.0f, 5000.0f, -1.0f},   // no shrink flag: constant size
      {0x12, 500.0f, 5000.0f, 0.4f},   // 1 - 6 x 500 / 5000
      {0x12, 1000.0f, 5000.0f, 0.2f},  // capped at 0.8
      {0x12, 500.0f, 0.0f, -1.0f},     // far plane 0: no shrink, never NaN
      {0x12, NAN, 5000.0f, -1.0f},     // depth not finite
  };
  for (const Case& c : cases) {
    cHalo halo;
    halo.mFlags = c.flags;
    halo.mDepth = c.depth;
    HaloView v = view;
    v.mFar = c.far;
    v.mSizeFactor = 1.0f;
    const float scale = halo.GetSizeScale(v);
    ASSERT_TRUE(std::isfinite(scale));
    if (c.expectedFactor < 0.0f) {
      EXPECT_EQ(scale, -1.0f);
    } else {
      EXPECT_NEAR(scale / c.depth, c.expectedFactor, 1e-5f);
    }
  }
}

TEST(HaloIds, The501stHaloSharesTheFirstsSlot) {
  cHalo::SetNextId(0);
  std::vector<std::unique_ptr<cHalo>> halos;
  for (int i = 0; i < 501; ++i) halos.push_back(std::make_unique<cHalo>());
  EXPECT_EQ(halos[0]->mId, 0);
  EXPECT_EQ(halos[499]->mId, 499);
  EXPECT_EQ(halos[500]->mId, 0);
}

TEST(HaloManagerList, AddRefusesAListedHaloAndRemoveUnlinks) {
  HaloManager manager;
  cHalo a, b, c;
  EXPECT_TRUE(manager.AddHalo(&a));
  EXPECT_TRUE(manager.AddHalo(&b));
  EXPECT_TRUE(manager.AddHalo(&c));
  EXPECT_FALSE(manager.AddHalo(&b));  // a second link would corrupt the list
  EXPECT_EQ(manager.GetCount(), 3);
  EXPECT_EQ(manager.RemoveHalo(&b), &b);
  EXPECT_EQ(manager.RemoveHalo(&b), nullptr);
  EXPECT_EQ(manager.GetCount(), 2);
  EXPECT_EQ(manager.GetHead(), &a);
  EXPECT_EQ(a.mpNext, &c);
  EXPECT_EQ(c.mpPrev, &a);
  EXPECT_EQ(b.mpOwner, nullptr);
  manager.RemoveHalo(&a);
  manager.RemoveHalo(&c);
  EXPECT_EQ(manager.GetHead(), nullptr);
}

TEST_F(HaloViewTest, TheGlowBatchHoldsAt249Sprites) {
  for (int count : {10, 83, 84, 100}) {
    SCOPED_TRACE(count);
    HaloManager manager;
    std::vector<std::unique_ptr<cHalo>> halos;
    for (int i = 0; i < count; ++i) {
      halos.push_back(std::make_unique<cHalo>());
      halos.back()->mFlags = 0;  // unprobed: every visible halo draws three sprites
      halos.back()->SetPosition({0.0f, 0.0f, 20.0f});
      halos.back()->SetNormal({0.0f, 0.0f, -1.0f});
      manager.AddHalo(halos.back().get());
    }
    manager.UpdateVisibility(view);
    manager.RenderFlares(view, HaloManager::kPartGlows);
    EXPECT_EQ(manager.GetLastGlowSprites(), std::min(3 * count, 249));
    EXPECT_EQ(manager.GetViewsDrawn(), 1);
    for (auto& h : halos) manager.RemoveHalo(h.get());
  }
}

TEST_F(HaloViewTest, FlareElementsByTypeAndOnlyForProbedHalos) {
  struct Case {
    int flareType;
    uint32_t flags;
    uint32_t draws;
  } cases[] = {{0, 2, 0}, {1, 2, 3}, {2, 2, 4}, {3, 2, 3}, {2, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flareType);
    HaloManager manager;
    cHalo halo;
    halo.mFlags = c.flags;
    halo.mFlareType = c.flareType;
    halo.SetPosition({1.0f, 1.0f, 20.0f});
    halo.SetNormal({0.0f, 0.0f, -1.0f});
    manager.AddHalo(&halo);
    manager.UpdateVisibility(view);
    // A probe result exists only from the glow pass; an empty screen hides
    // nothing of it.
    halo.mVisibleFraction = (c.flags & 2) != 0 ? 1.0f : 0.0f;
    halo.mBrightness = 5.0f;
    const uint32_t mark = Mark();
    manager.RenderFlares(view, HaloManager::kPartFlares);
    EXPECT_EQ(Draws(mark), c.draws);
    manager.RemoveHalo(&halo);
  }
}

TEST_F(HaloViewTest, FlareElementsMirrorAcrossTheScreenCentre) {
  HaloManager manager;
  cHalo halo;
  halo.mFlareType = 1;
  halo.SetPosition({5.0f, 3.75f, 20.0f});  // clip (0.5, 0.5): up and right
  halo.SetNormal({0.0f, 0.0f, -1.0f});
  manager.AddHalo(&halo);
  manager.UpdateVisibility(view);
  halo.mVisibleFraction = 1.0f;
  halo.mBrightness = 5.0f;
  Renderer::ClearView(Renderer::kViewClearColour | Renderer::kViewClearDepth);
  manager.RenderFlares(view, HaloManager::kPartFlares);
  // The large element sits at -0.5 x the halo's place: clip (-0.25, -0.25).
  EXPECT_NE(Pixel(24, 30) & 0xFFFFFF, 0u);
  EXPECT_EQ(Pixel(40, 18) & 0xFFFFFF, 0u);  // nothing where the halo is
  manager.RemoveHalo(&halo);
}

// A larger screen, so that the 0.01 probe covers whole pixels.
class HaloProbeTest : public rendertest::ShaderRendererTest {
 protected:
  void SetUp() override {
    ShaderRendererTest::SetUp();
    Start(640.0f, 480.0f);
    camera = Camera();
    ASSERT_TRUE(Renderer::SetCamera(camera, false));
  }
  RenderCamera camera;
};

TEST_F(HaloProbeTest, AGlowHalfCoveredFadesToAboutHalfOneFrameLater) {
  HaloManager manager;
  cHalo halo;
  halo.SetPosition({0.0f, 0.0f, 20.0f});  // the probe straddles the screen's centre line
  halo.SetNormal({0.0f, 0.0f, -1.0f});
  manager.AddHalo(&halo);
  const HaloView view = HaloView::FromCamera(camera);
  std::vector<float> fractions;
  for (int frame = 0; frame < 3; ++frame) {
    Renderer::ClearView(Renderer::kViewClearColour | Renderer::kViewClearDepth);
    // The left half of the screen covered, nearer than the halo.
    Renderer::EnableZWrite();
    Renderer::SetZFunc(0, Platform::kCmpLessEqual);
    Renderer::DrawScreenQuad(-1.0f, 1.0f, 1.0f, -2.0f, 0, 0, 1, 1, 0xFF000000u, -1.0f);
    manager.UpdateVisibility(view);
    manager.RenderFlares(view, HaloManager::kPartGlows);
    fractions.push_back(halo.mVisibleFraction);
  }
  EXPECT_LT(fractions[0], 0.01f) << "the first probe has no result yet";
  EXPECT_NEAR(fractions[2], 0.5f, 0.2f);
  manager.RemoveHalo(&halo);
}

TEST_F(HaloViewTest, TheSunDrawsWithoutHalosAndNotWhenOffScreen) {
  HaloManager manager;
  manager.EnableSun(true);
  manager.RenderReflections(view);  // reflection brightness 0 after Enable's defaults below
  cSunHalo& sun = manager.GetSun();
  sun.mReflectionBrightness = 0.0f;
  sun.SetPosition({0.0f, 0.0f, 1.0f});  // straight ahead
  uint32_t mark = Mark();
  manager.RenderFlares(view, 7);
  // The probe reads its slot's last result (none yet: nothing hidden), then
  // the glow quad and the twelve chain quads.
  EXPECT_GT(sun.mVisibleFraction, 0.0f);
  EXPECT_GE(Draws(mark), 13u);

  sun.SetPosition({0.0f, 0.0f, -1.0f});  // behind the eye
  mark = Mark();
  manager.RenderFlares(view, 7);
  EXPECT_EQ(sun.mVisibleFraction, 0.0f);
  EXPECT_EQ(Draws(mark), 0u);

  manager.EnableSun(false);
  mark = Mark();
  manager.RenderReflections(view);
  EXPECT_EQ(Draws(mark), 0u);
}

// ---- Kinds ------------------------------------------------------------------------------------

TEST(HaloKinds, SwitchFadesBetweenItsColoursAndTurnsBackFromWhereItStood) {
  cSwitchHalo halo;
  halo.SetOnOffColours({1, 1, 1, 1}, {1, 1, 1, 0});
  halo.Reset();
  EXPECT_EQ(halo.mBlend, 1.0f);
  halo.mOn = 0;
  halo.Update(0.125f);
  EXPECT_NEAR(halo.mBlend, 0.5f, 1e-6f);
  EXPECT_NEAR(halo.mColour.a, 0.5f, 1e-6f);
  halo.mOn = 1;
  halo.Update(0.0625f);
  EXPECT_NEAR(halo.mBlend, 0.75f, 1e-6f);
  halo.Update(1.0f);
  EXPECT_EQ(halo.mBlend, 1.0f);
  // A timer at its end leaves a colour written meanwhile alone.
  halo.mColour = {0.2f, 0.3f, 0.4f, 0.5f};
  halo.Update(0.1f);
  EXPECT_EQ(halo.mColour.r, 0.2f);

  cSwitchHalo never;
  never.mSwitchTime = 0.0f;
  never.Reset();
  never.Update(1.0f);
  EXPECT_EQ(never.mBlend, 0.0f);  // a switch time of 0 is never drawn
}

TEST(HaloKinds, BlinkIsOnHalfASecondOffHalfASecondAndOffOneExtraFrame) {
  cBlinkHalo halo;
  halo.Reset();
  std::vector<int> states;
  for (int frame = 0; frame < 12; ++frame) {
    halo.Update(0.125f);
    states.push_back(halo.mOn);
  }
  // On below 0.5 s, off below 1.0 s, off once more as the cycle restarts.
  EXPECT_EQ(states, (std::vector<int>{1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0}));
}

TEST(HaloKinds, FlickerWaitsBurstsAndEndsSwitchedOn) {
  GetHaloRandom() = cRandom();
  cFlickerHalo halo;
  halo.Reset();
  float t = 0.0f;
  int toggles = 0;
  int last = halo.mOn;
  float burstStart = -1.0f, burstEnd = -1.0f;
  while (t < 20.0f) {
    halo.Update(0.01f);
    t += 0.01f;
    if (halo.mBursting != 0 && burstStart < 0.0f) burstStart = t;
    if (burstStart >= 0.0f && burstEnd < 0.0f && halo.mBursting == 0) burstEnd = t;
    if (burstStart >= 0.0f && burstEnd < 0.0f && halo.mOn != last) ++toggles;
    last = halo.mOn;
  }
  EXPECT_NEAR(burstStart, 5.0f, 0.02f);
  ASSERT_GT(burstEnd, 0.0f);
  EXPECT_GE(burstEnd - burstStart, 2.0f - 0.02f);
  EXPECT_LE(burstEnd - burstStart, 4.0f + 0.02f);
  EXPECT_GE(toggles, 1);
  EXPECT_GE(halo.mWaitLeft + (20.0f - burstEnd), 3.0f - 0.05f);
}

TEST(HaloKinds, RotatingTurnsHalfATurnPerSecondWithPeriodTwoAndUsesItsNormal) {
  cRotatingHalo halo;
  halo.mPeriod = 2.0f;
  halo.mFlags |= cHalo::kFlagOmni;
  halo.Update(1.0f);
  EXPECT_EQ(halo.mFlags & cHalo::kFlagOmni, 0u);
  EXPECT_NEAR(halo.mNormal.x, 0.0f, 1e-5f);
  EXPECT_NEAR(halo.mNormal.z, -1.0f, 1e-5f);
  halo.Update(0.5f);
  EXPECT_NEAR(halo.mNormal.x, -1.0f, 1e-5f);
}

TEST(HaloKinds, RandomBlinkStartsAtItsAnchorAndJittersWithinItsBox) {
  GetHaloRandom() = cRandom();
  cRandomBlinkHalo halo;
  halo.SetPosition({10.0f, 0.0f, 0.0f});
  EXPECT_EQ(halo.mPosition, cVector3(10.0f, 0.0f, 0.0f));
  halo.mOnTime = halo.mOffTime = 0.1f;
  for (int i = 0; i < 4; ++i) halo.Update(0.1f);  // past the end of one cycle
  const cVector3 offset = halo.mPosition - halo.mAnchor;
  EXPECT_LE(std::fabs(offset.x), 1.0f);
  EXPECT_LE(std::fabs(offset.y), 1.0f);
  EXPECT_LE(std::fabs(offset.z), 1.0f);
  EXPECT_GE(halo.mOnTime, 0.1f);
  EXPECT_LE(halo.mOnTime, 9.1f);
}

}  // namespace
