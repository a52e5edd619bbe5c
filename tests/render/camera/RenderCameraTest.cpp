// The render camera record and the frustum: the constructor's values, the
// checks that refuse a camera, the fog fields through the serialiser, the
// inspector page, every sphere classification at the near, far and side
// planes, a mirrored camera's planes and the view-octant bit.
#include "render/camera/RenderCamera.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/files/Files.h"
#include "core/serial/Serial.h"

namespace {

// Eye at the origin looking along +z; the window spans 90 degrees both ways,
// so the side planes are x = +-z and y = +-z.
RenderCamera WideCamera() {
  // The sphere cases below are worked out from these numbers: half the window over the focal
  // length is 1 / 1, and depth runs from 1 to 10. Changing one moves their expected results.
  RenderCamera c;
  c.mFocalLength = 1.0f;
  c.mWindowWidth = 2.0f;
  c.mWindowHeight = 2.0f;
  c.mNear = 1.0f;
  c.mFar = 10.0f;
  return c;
}

TEST(RenderCamera, ConstructorValuesAndAssign) {
  RenderCamera c;
  EXPECT_EQ(c.mFocalLength, 0.7f);
  EXPECT_EQ(c.mNear, 0.5f);
  EXPECT_EQ(c.mFar, 100.0f);
  EXPECT_EQ(c.mWindowWidth, 1.0f);
  EXPECT_EQ(c.mWindowHeight, 0.75f);
  EXPECT_EQ(c.mSizeFactor, 1.0f);
  EXPECT_EQ(c.mInset, 0);
  EXPECT_EQ(c.mFogMax, 1.0f);
  EXPECT_EQ(c.mFogMode, 3u);
  EXPECT_EQ(c.mFog, 0);
  EXPECT_EQ(c.mOuterRect, cRect(0, 0, 1, 1));
  EXPECT_EQ(c.mInnerRect, cRect(0, 0, 1, 1));
  EXPECT_EQ(c.mMode, 2);
  EXPECT_EQ(c.mInspector, 0);
  // The fog colour is left to this system: opaque black, never garbage.
  EXPECT_EQ(c.mFogColour, cARGB(0, 0, 0, 1));
  // A null result means the camera is usable. The next test relies on this: it spoils one field of
  // a fresh camera, so a refusal there comes from that field.
  EXPECT_EQ(c.CheckUsable(), nullptr);

  // The mode and inspector values differ from the defaults 2 and 0, so a field that Assign left
  // out would show.
  RenderCamera other = WideCamera();
  other.mInnerRect = cRect(0.25f, 0.5f, 0.1f, 0.2f);
  other.mEye = cVector3(1, 2, 3);
  other.mMode = 7;
  other.mInspector = 1;
  c.Assign(other);
  EXPECT_EQ(c.mInnerRect, other.mInnerRect);
  EXPECT_EQ(c.mEye, other.mEye);
  EXPECT_EQ(c.mMode, 7);
  EXPECT_EQ(c.mInspector, 1);
}

TEST(RenderCamera, CamerasThatCannotBeMadeCurrent) {
  struct Case {
    const char* name;
    void (*spoil)(RenderCamera&);
  };
  // The NaN cases need checks of their own kind: each ordered comparison with NaN is false, so a
  // test such as far <= near would let one pass. The far value 0.1 lies below the default near of
  // 0.5.
  const Case cases[] = {
      {"far equal to near", [](RenderCamera& c) { c.mFar = c.mNear; }},
      {"far before near", [](RenderCamera& c) { c.mFar = 0.1f; }},
      {"zero focal length", [](RenderCamera& c) { c.mFocalLength = 0.0f; }},
      {"zero window width", [](RenderCamera& c) { c.mWindowWidth = 0.0f; }},
      {"zero window height", [](RenderCamera& c) { c.mWindowHeight = 0.0f; }},
      {"NaN focal length", [](RenderCamera& c) { c.mFocalLength = NAN; }},
      {"infinite far", [](RenderCamera& c) { c.mFar = INFINITY; }},
      {"NaN eye", [](RenderCamera& c) { c.mEye.y = NAN; }},
      {"NaN rotation", [](RenderCamera& c) { c.mRotation.row[2].z = NAN; }},
      {"NaN inner rectangle", [](RenderCamera& c) { c.mInnerRect.w = NAN; }},
      {"NaN fog colour", [](RenderCamera& c) { c.mFogColour.g = NAN; }},
  };
  for (const Case& k : cases) {
    RenderCamera c;
    k.spoil(c);
    EXPECT_NE(c.CheckUsable(), nullptr) << k.name;
  }
}

// Writes the fog fields as text, looks for their names, then reads them into a second camera. The
// values compared at the end, such as 0.25 and 0.5, are exact in binary and short in decimal, so
// exact equality is fair; 0.1 and 0.9 are written but not compared.
TEST(RenderCamera, FogFieldsThroughTheSerialiser) {
  RenderCamera c;
  c.mFogStart = 0.25f;
  c.mFogEnd = 0.75f;
  c.mFogMin = 0.1f;
  c.mFogMax = 0.9f;
  c.mFogDensity = 0.5f;
  c.mFog = 1;
  c.mFogColour = cARGB(0.5f, 0.25f, 1.0f, 0.75f);
  std::vector<char> memory(4096);
  cFixedMemoryStream out(memory.data(), uint32_t(memory.size()), 0, kOpenWrite);
  {
    // The block ends the writer's life, after its Close, before the stream's length is taken.
    cXMLSerialiser s(&out, 0, 1.0f);
    ASSERT_TRUE(s.Open());
    EXPECT_TRUE(c.SerialiseFog(&s));
    s.Close();
  }
  // Copies only the part written, not the whole 4096-byte buffer.
  std::string text(memory.data(), size_t(out.GetLength()));
  // "Fog=" carries the equals sign because plain "Fog" would also be found inside "FogStart".
  for (const char* name : {"FogStart", "FogEnd", "FogMin", "FogMax", "FogDensity", "Fog=", "FogColour"})
    EXPECT_NE(text.find(name), std::string::npos) << name;

  RenderCamera back;
  // The reader is given the text's full length as its third argument, where the writer started
  // with 0.
  cFixedMemoryStream in(text.data(), uint32_t(text.size()), int32_t(text.size()), kOpenRead);
  cXMLSerialiser s(&in, 0, 1.0f);
  ASSERT_TRUE(s.Open());
  EXPECT_TRUE(back.SerialiseFog(&s));
  s.Close();
  EXPECT_EQ(back.mFogStart, 0.25f);
  EXPECT_EQ(back.mFogDensity, 0.5f);
  EXPECT_EQ(back.mFog, 1);
  EXPECT_EQ(back.mFogColour, c.mFogColour);
}

struct PageLog {
  int shown = 0, closed = 0;
  void* object = nullptr;
  std::string name;
};
// Global because the hooks below are lambdas without captures and have no other way to record
// their calls.
PageLog gPages;

TEST(RenderCamera, InspectorPageThroughTheGuiHooks) {
  RenderCamera c;
  // Hooks outlast a single camera, so they are cleared first here and again at the end, which
  // keeps other tests from calling into this one's log.
  SetDebugPageHooks(nullptr, nullptr);
  EXPECT_EQ(c.RegisterSettings(), 0);  // no GUI: nothing opens
  EXPECT_EQ(c.mInspector, 0);

  gPages = PageLog{};
  SetDebugPageHooks(
      [](void* object, DebugFieldReader reader, const char* name) {
        ++gPages.shown;
        gPages.object = object;
        gPages.name = name;
        // Answers 1 only when a field reader was passed in.
        return reader ? 1 : 0;
      },
      [](void*) { ++gPages.closed; });
  EXPECT_EQ(c.RegisterSettings(), 1);
  // Registering again still answers 1 but must not open a second page: `shown` stays at 1. The
  // repeated UnregisterSettings below is likewise expected to close only once.
  EXPECT_EQ(c.RegisterSettings(), 1);
  EXPECT_EQ(gPages.shown, 1);
  EXPECT_EQ(gPages.object, &c);
  EXPECT_EQ(gPages.name, "RenderCamera");
  c.UnregisterSettings();
  c.UnregisterSettings();
  EXPECT_EQ(gPages.closed, 1);
  EXPECT_EQ(c.mInspector, 0);
  SetDebugPageHooks(nullptr, nullptr);
}

TEST(Frustum, SphereClassificationAtEveryPlane) {
  Frustum f;
  f.Build(WideCamera(), 0);
  EXPECT_EQ(f.mBuilt, 1u);
  EXPECT_EQ(f.mExtended, 0u);
  struct Case {
    const char* name;
    cVector3 centre;
    float radius;
    int32_t expected;
  };
  // Touching counts as crossing on the inner side and as outside on the outer side: at the far
  // plane 9 + 1 = 10 crosses, 11 - 1 = 10 is out. At the near plane 0.5 + 0.4 falls short of 1,
  // while 0.5 + 0.6 passes it. For the right side x = z, the centre (6, 0, 5) is 1 / sqrt(2),
  // about 0.71, beyond the plane and within the radius; (8, 0, 5) is about 2.12 beyond. When near
  // and a side are both crossed, near wins.
  const Case cases[] = {
      {"well inside", {0, 0, 5}, 1.0f, kFrustumInside},
      {"touching the far plane from inside", {0, 0, 9}, 1.0f, kFrustumCrossing},
      {"nearest point at the far distance", {0, 0, 11}, 1.0f, kFrustumOutside},
      {"wholly before the near distance", {0, 0, 0.5f}, 0.4f, kFrustumOutside},
      {"reaching past the near distance", {0, 0, 0.5f}, 0.6f, kFrustumCrossingNear},
      {"crossing near and a side", {1.2f, 0, 1.2f}, 0.5f, kFrustumCrossingNear},
      {"behind the eye", {0, 0, -5}, 1.0f, kFrustumOutside},
      {"crossing the right side", {6, 0, 5}, 1.0f, kFrustumCrossing},
      {"beyond the right side", {8, 0, 5}, 1.0f, kFrustumOutside},
      {"beyond the top", {0, 8, 5}, 1.0f, kFrustumOutside},
      {"beyond the left side", {-8, 0, 5}, 1.0f, kFrustumOutside},
      {"beyond the bottom", {0, -8, 5}, 1.0f, kFrustumOutside},
  };
  for (const Case& k : cases) {
    // No case has a centre at z = -1, so a depth left unwritten fails, also for spheres that are
    // outside.
    float depth = -1.0f;
    EXPECT_EQ(f.TestSphere(k.centre, k.radius, &depth), k.expected) << k.name;
    EXPECT_FLOAT_EQ(depth, k.centre.z) << k.name;
    EXPECT_EQ(f.TestSphere(k.centre, k.radius, nullptr), k.expected) << k.name;
    // The further planes are never built, so the extended test agrees.
    EXPECT_EQ(f.TestSphereExtended(k.centre, k.radius, nullptr), k.expected) << k.name;
  }
}

TEST(Frustum, ExtendedTestTakesTheFurtherPlanes) {
  Frustum f;
  f.Build(WideCamera(), 0);
  // With a zero normal the plane gives -5 at every point, which puts a sphere of radius 1 wholly
  // inside it. The sphere that crosses the ordinary side therefore becomes inside in the extended
  // test, while the one beyond that side stays outside.
  for (cPlane& p : f.mFurther) p = cPlane({0, 0, 0}, -5.0f);
  EXPECT_EQ(f.TestSphere({6, 0, 5}, 1.0f, nullptr), kFrustumCrossing);
  EXPECT_EQ(f.TestSphereExtended({6, 0, 5}, 1.0f, nullptr), kFrustumInside);
  EXPECT_EQ(f.TestSphereExtended({8, 0, 5}, 1.0f, nullptr), kFrustumOutside);
}

TEST(Frustum, InnerRectangleNarrowsTheSides) {
  RenderCamera c = WideCamera();
  // The sides are now x = 0 and x = z. The sphere at x = -2 would be inside the full window, so
  // only the narrowing rejects it.
  c.mInnerRect = cRect(0.5f, 0.0f, 0.5f, 1.0f);  // the right half of the window
  Frustum f;
  f.Build(c, 0);
  EXPECT_EQ(f.TestSphere({2, 0, 5}, 0.5f, nullptr), kFrustumInside);
  EXPECT_EQ(f.TestSphere({-2, 0, 5}, 0.5f, nullptr), kFrustumOutside);
}

TEST(Frustum, MirroredCameraKeepsInsideNegative) {
  // The camera reflected in the plane x = 0: its right axis turns round.
  RenderCamera c = WideCamera();
  c.mRotation.row[0] = cVector3(-1, 0, 0);
  // The middle half of the width puts the sides at x = +-z / 2, which is +-2.5 at depth 5. The
  // inside points reach 1.5, and the sphere at x = 4 is about 1.34 beyond the side, more than its
  // radius.
  c.mInnerRect = cRect(0.25f, 0.0f, 0.5f, 1.0f);
  Frustum mirrored;
  mirrored.Build(c, 1);
  for (const cVector3& inside : {cVector3(0, 0, 5), cVector3(1.5f, 1, 5), cVector3(-1.5f, -1, 5)})
    for (const cPlane& side : mirrored.mSides) EXPECT_LT(side.Dot4(inside), 0.0f);
  EXPECT_EQ(mirrored.TestSphere({0, 0, 5}, 1.0f, nullptr), kFrustumInside);
  EXPECT_EQ(mirrored.TestSphere({4, 0, 5}, 1.0f, nullptr), kFrustumOutside);
  // Without the mirrored flag the reflected rotation turns every plane.
  Frustum unflagged;
  // Same camera, flag 0: the point on the view axis now gets a positive value, so Build must be
  // told when the rotation is a reflection.
  unflagged.Build(c, 0);
  EXPECT_GT(unflagged.mSides[0].Dot4({0, 0, 5}), 0.0f);
}

TEST(ViewQuadrant, OneBitPerOctant) {
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  struct Case {
    cVector3 point;
    uint32_t bit;
  };
  // The bit number is a sum: 1 for positive x, 2 for negative z, 4 for negative y. For example (1,
  // -1, -1) gives 1 + 2 + 4 = 7.
  const Case cases[] = {
      {{-1, 1, 1}, 1u << 0},  {{1, 1, 1}, 1u << 1},  {{-1, 1, -1}, 1u << 2},  {{1, 1, -1}, 1u << 3},
      {{-1, -1, 1}, 1u << 4}, {{1, -1, 1}, 1u << 5}, {{-1, -1, -1}, 1u << 6}, {{1, -1, -1}, 1u << 7},
  };
  for (const Case& k : cases)
    EXPECT_EQ(Renderer::ClassifyPointInViewQuadrant(k.point, {0, 0, 0}, identity), k.bit)
        << k.point.x << " " << k.point.y << " " << k.point.z;
  // Relative to the origin, through the matrix rows.
  const float swapped[9] = {0, 0, 1, 0, 1, 0, 1, 0, 0};  // a reads z, c reads x
  // The point less the origin is (1, 1, 2), and the rows turn it into a = 2, b = 1, c = 1: all
  // positive, hence bit 1.
  EXPECT_EQ(Renderer::ClassifyPointInViewQuadrant({11, 11, 12}, {10, 10, 10}, swapped), 1u << 1);
}

}  // namespace
