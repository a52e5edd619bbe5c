// The strip renderers: slots and their buffers, refusals, the light trails'
// facing and fade, the fire trail ring, and two goldens through the
// software device (a fire ring as sheets, a rope as crossed ribbons;
// ZORVEX_UPDATE_GOLDEN=1 writes them anew: look before committing).
#include "worldfx/effects/StripRenderer.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "render/camera/Camera.h"
#include "render/immediate/Immediate.h"
#include "render/view/View.h"
#include "support/DebugCapture.h"
#include "support/GoldenImage.h"
#include "tests/render/ViewTestSupport.h"
#include "world/Rope.h"
#include "worldfx/vehiclefx/VehicleEmitters.h"

namespace {

// Both golden images are stored at exactly these sizes and are read back with them, 96 x 72 = 6912
// pixels, so a change to either constant means that both goldens have to be written anew.
constexpr uint32_t kWidth = 96;
constexpr uint32_t kHeight = 72;

// Gives each test a started device with the small screen. The golden tests rely on one order: fill
// the source, Add it, BeginFrame, Build, check the vertices, Render, and CompareGolden last, since
// that reads the pixels back from what was drawn.
class StripRendererTest : public rendertest::ShaderRendererTest {
 protected:
  void SetUp() override {
    ShaderRendererTest::SetUp();
    Start(float(kWidth), float(kHeight));
  }

  // The frame against its golden (written anew on request).
  void CompareGolden(const char* name) {
    std::vector<uint32_t> frame;
    int lit = 0;
    // The top left pixel stands for the background, so a scene must leave that corner undrawn or
    // the lit count means nothing. Alpha is forced to 0xFF here and in the frame, so whatever the
    // target holds there plays no part.
    const uint32_t background = Pixel(0, 0) | 0xFF000000u;
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) {
        frame.push_back(Pixel(x, y) | 0xFF000000u);
        if (frame.back() != background) ++lit;
      }
    // Without this check an empty frame would match an equally empty golden. More than 50 of the
    // 6912 pixels must differ from the corner.
    EXPECT_GT(lit, 50) << name << ": nothing drawn";
    const char* top = std::getenv("ZORVEX_SOURCE_DIR");
    // A failed ASSERT returns from this helper only, not from the test that called it. The callers
    // make this their last step, so nothing runs on after a failure.
    ASSERT_NE(top, nullptr);
    const std::filesystem::path golden = std::filesystem::path(top) / "tests/worldfx/golden" / name;
    const char* update = std::getenv("ZORVEX_UPDATE_GOLDEN");
    // Only the exact value 1 writes the golden. The test then ends as skipped rather than passed,
    // because nothing was compared.
    if (update != nullptr && std::string(update) == "1") {
      ASSERT_TRUE(goldenimage::WriteTarga(golden, kWidth, kHeight, frame));
      GTEST_SKIP() << "golden image written to " << golden;
    }
    std::vector<uint32_t> expected;
    ASSERT_TRUE(goldenimage::ReadTarga(golden, kWidth, kHeight, &expected)) << golden;
    int differing = 0;
    // Compares red, green and blue separately and leaves alpha out. A channel may be off by 2: 100
    // against 102 passes, 100 against 103 does not. The break counts a pixel once however many of
    // its channels differ.
    for (size_t i = 0; i < frame.size(); ++i)
      for (int shift : {0, 8, 16})
        if (std::abs(int((frame[i] >> shift) & 0xFF) - int((expected[i] >> shift) & 0xFF)) > 2) {
          ++differing;
          break;
        }
    EXPECT_EQ(differing, 0) << name;
  }

  // Puts the eye 1 up and 4 back, so that the strips of the golden tests, which begin at z 1, lie
  // about 5 units ahead. The fog colour is fixed because it can reach the pixels that the goldens
  // record.
  void BeginFrame() {
    RenderCamera camera = Camera();
    camera.mEye = {0.0f, 1.0f, -4.0f};
    camera.mFogColour.SetFromPacked(0xFF203040u);
    ASSERT_TRUE(Renderer::BeginView(camera, nullptr, Renderer::GetBackBufferTexture(), 7));
  }
};

TEST_F(StripRendererTest, AddRefusesBeyondCapacityAndRemoveShiftsDown) {
  RopeStripRenderer ropes;
  StripPointArray strips[RopeStripRenderer::kCapacity + 1];
  for (int i = 0; i < RopeStripRenderer::kCapacity; ++i) EXPECT_TRUE(ropes.Add(&strips[i]));
  {
    DebugCapture log;
    EXPECT_FALSE(ropes.Add(&strips[RopeStripRenderer::kCapacity]));
    EXPECT_NE(log.Text().find("sources are in use"), std::string::npos) << log.Text();
  }
  EXPECT_FALSE(ropes.Add(&strips[0]));  // already registered
  EXPECT_EQ(ropes.GetCount(), RopeStripRenderer::kCapacity);

  FireStripRenderer fire;
  FireTrailRing rings[3];
  for (FireTrailRing& ring : rings) ASSERT_TRUE(fire.Add(&ring));
  // Kept from before the removal to show that buffers belong to slots and not to sources. Once
  // ring 0 is gone, ring 1 sits in slot 0 and ring 2 in slot 1, slot 1 still has this same buffer,
  // and the freed last slot has none.
  const Platform::VertexBuffer* slot1 = fire.GetSlot(1).mpBuffer;
  fire.Remove(&rings[0]);
  EXPECT_EQ(fire.GetCount(), 2);
  EXPECT_EQ(fire.GetSource(0), &rings[1]);
  EXPECT_EQ(fire.GetSource(1), &rings[2]);
  EXPECT_EQ(fire.GetSlot(1).mpBuffer, slot1);  // the source moved into slot 1's buffer
  EXPECT_EQ(fire.GetSlot(2).mpBuffer, nullptr);
  fire.Remove(&rings[0]);  // not registered: nothing changes
  EXPECT_EQ(fire.GetCount(), 2);
  // The switch is read back from the ring itself. Disable comes first so that the later 1 must
  // have been written by Enable.
  fire.Disable(&rings[1]);
  EXPECT_EQ(rings[1].mbEnabled, 0u);
  fire.Enable(&rings[1]);
  EXPECT_EQ(rings[1].mbEnabled, 1u);
}

TEST(LightTrail, FacingAndFade) {
  cLightTrail trails;   // no device: its slots draw nothing, the views still compute
  LightTrailView view;  // looking along +z
  struct Case {
    float directionZ;
    float facing;
  };
  // The view looks along +z, so a direction of -1 points back at the viewer and gives the full
  // value, one across the view gives 0.45, and one pointing away gives 0.
  const Case cases[] = {{-1.0f, 1.0f}, {0.0f, 0.45f}, {1.0f, 0.0f}};
  for (const Case& c : cases) {
    LightTrailHistory h;
    h.Setup(cARGB(1.0f, 1.0f, 1.0f, 1.0f), 1);
    // The points go in at z 5.0, 5.1 and 5.2, which makes entry 0 the oldest and entry 2 the
    // newest. The alpha checks below depend on that order.
    for (int i = 0; i < 3; ++i) h.Push({0.0f, 0.0f, 5.0f + 0.1f * float(i)}, {0.0f, 0.0f, c.directionZ});
    {
      DebugCapture log;
      ASSERT_TRUE(trails.Add(&h));
    }
    // Fills the results for view 0 in the history's own entries, so it has to run before they are
    // read.
    trails.BuildForView(view, 0);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(h.mEntries[i].mViews[0].mFacing, c.facing, 1e-5f) << c.directionZ;
    // Newest two full, then min(1 − 0.1, 1 − 2/9).
    EXPECT_FLOAT_EQ(h.mEntries[2].mViews[0].mAlpha, 1.0f);
    EXPECT_FLOAT_EQ(h.mEntries[1].mViews[0].mAlpha, 1.0f);
    EXPECT_NEAR(h.mEntries[0].mViews[0].mAlpha, 0.7777778f, 1e-5f);
    // The trails outlive the history of each pass and hold a pointer to it, so it must be taken
    // out before it goes out of scope.
    trails.Remove(&h);
  }
}

TEST(LightTrail, HistoryKeepsTenAndClears) {
  LightTrailHistory h;
  h.Setup(cARGB(1.0f, 1.0f, 1.0f, 1.0f), 2);
  // Two pushes more than the history holds: the count stops at 10, while the two indices have run
  // past the end and come round to small values again.
  for (int i = 0; i < 12; ++i) h.Push({float(i), 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
  EXPECT_EQ(h.mCount, 10);
  EXPECT_EQ(h.mHead, 2);
  EXPECT_EQ(h.mTail, 3);
  cLightTrail trails;
  DebugCapture log;
  trails.Add(&h);
  // Reaches the history through the registered pointer, so the test's own object is emptied,
  // indices included.
  trails.ClearHistories();
  EXPECT_EQ(h.mCount, 0);
  EXPECT_EQ(h.mHead, 0);
  EXPECT_EQ(h.mTail, 0);
}

TEST(FireTrailRing, PointsGapsAndWrap) {
  FireTrailRing ring;
  // The points lie 0.1 apart. Those at 0, 0.1 and 0.2 are too near the origin, 0.3 is taken, 0.4
  // and 0.5 are too near to that, and 0.6 is taken, which makes two.
  for (int i = 0; i < 7; ++i) ring.AddPoint({0.1f * float(i), 0.0f, 0.0f}, 0, 0);
  // The cleared ring's previous slot lies at the origin: the first point is
  // too close, then every third one is taken.
  EXPECT_EQ(ring.mCount, 2);
  // A point that starts a gap adds two entries, taking the count from 2 to 4: one at the last
  // position and one at the new, both marked, so the strip is broken between them.
  ring.AddPoint({5.0f, 0.0f, 0.0f}, 1, 0);
  EXPECT_EQ(ring.mCount, 4);
  EXPECT_EQ(ring.mPoints[2].mbGap, 1u);
  EXPECT_EQ(ring.mPoints[2].mPosition.x, ring.mPoints[1].mPosition.x);
  EXPECT_EQ(ring.mPoints[3].mbGap, 1u);
  EXPECT_EQ(ring.mPoints[3].mPosition.x, 5.0f);

  FireTrailRing full;
  // Starting at x 1 keeps the first point clear of the origin, so all 76 are taken. The first 75
  // fill indices 0 to 74, the last goes over index 0, and the next free index is therefore 1.
  for (int i = 0; i < 76; ++i) full.AddPoint({float(i + 1), 0.0f, 0.0f}, 0, 0);
  EXPECT_EQ(full.mCount, 75);
  EXPECT_EQ(full.mOldest, 2);
  EXPECT_EQ(full.mNext, 1);
  for (int i = 0; i < 200; ++i) full.AddPoint({float(i + 100), 0.0f, 0.0f}, 0, 0);
  EXPECT_GE(full.mOldest, 0);
  EXPECT_LT(full.mOldest, 75);
  EXPECT_LE(full.mCount, 75);
}

TEST(FireTrailRing, UpdateGrowsFlamesAndRecomputesAtDtZero) {
  FireTrailRing ring;
  ring.AddPoint({1.0f, 0.0f, 0.0f}, 0, 0);
  ring.AddPoint({1.0f, 0.0f, 1.0f}, 0, 0);
  // With no time passed the flames stay at height 0, yet the side vectors and the running u are
  // still worked out from the positions.
  ring.Update(0.0f);
  EXPECT_EQ(ring.mPoints[0].mHeight, 0.0f);
  // Side of the first point: (0, 1, 0) × (0, 0, 1) = (1, 0, 0).
  EXPECT_FLOAT_EQ(ring.mPoints[0].mSide.x, 1.0f);
  EXPECT_FLOAT_EQ(ring.mPoints[1].mU, 1.0f);  // the running u grows by the span
  ring.Update(0.25f);
  EXPECT_FLOAT_EQ(ring.mPoints[0].mHeight, 0.5f);
  EXPECT_FLOAT_EQ(ring.mPoints[0].mAlpha, 0.5f);
  EXPECT_FLOAT_EQ(ring.mPoints[0].mWidth, 0.5f);
  // The flame frames: one step after more than 0.0625 s.
  EXPECT_EQ(ring.mFrame, 1);
  EXPECT_FLOAT_EQ(ring.mLowerV, 0.063f);
}

TEST_F(StripRendererTest, FireRingDrawsAsSheets) {
  FireStripRenderer fire;
  FireTrailRing ring;
  // Neighbours lie about 0.304 apart (0.3 in x, 0.05 in z), just enough for the ring to take every
  // one of the 12.
  for (int i = 0; i < 12; ++i) ring.AddPoint({-1.5f + 0.3f * float(i), 0.0f, 1.0f + 0.05f * float(i)}, 0, 0);
  // The first step grows the flames so that there is some height to draw. The second, at 0, works
  // out the geometry again without growing them.
  ring.Update(0.4f);
  ring.Update(0.0f);
  ASSERT_TRUE(fire.Add(&ring));
  BeginFrame();
  fire.Build(0.0f);
  const ImmediateVertex* v = fire.GetVertices(0);
  ASSERT_NE(v, nullptr);
  // The first two vertices are the lower and upper end of the sheet at point 0, so their
  // difference in y is that point's flame height.
  EXPECT_FLOAT_EQ(v[1].mPosition.y - v[0].mPosition.y, ring.mPoints[0].mHeight);
  fire.Render();
  CompareGolden("fire_ring.tga");
}

TEST_F(StripRendererTest, RopeDrawsAsCrossedRibbons) {
  RopeStripRenderer ropes;
  StripPointArray strip;
  // A hanging curve of 17 points: x runs from -1.5 to 1.5, and y drops from 1.2 at the ends to 1.2
  // - 0.8 = 0.4 in the middle, at i = 8.
  for (int i = 0; i < 17; ++i) {
    const float t = float(i) / 16.0f;
    strip.AddPoint({-1.5f + 3.0f * t, 1.2f - 0.8f * std::sin(3.14159f * t), 1.0f});
  }
  ASSERT_TRUE(ropes.Add(&strip));
  BeginFrame();
  ropes.Build(0.0f);
  const ImmediateVertex* v = ropes.GetVertices(0);
  ASSERT_NE(v, nullptr);
  // Upright ribbon: 0.075 tall; flat ribbon: across the side vector.
  EXPECT_NEAR(v[1].mPosition.y - v[0].mPosition.y, 0.075f, 1e-5f);
  ropes.Render();
  CompareGolden("rope_ribbons.tga");
}

}  // namespace
