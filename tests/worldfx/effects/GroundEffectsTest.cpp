// Skid marks, ribbon trails, blob shadows and object sprites: the strip
// rules, the trail pool and ribbon, the shadow list's entries and passes,
// and the sprite's ground, tilt and fade.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "render/immediate/Immediate.h"
#include "render/model/Model.h"
#include "worldfx/effects/BlobShadowList.h"
#include "worldfx/effects/ObjectSprite.h"
#include "worldfx/effects/SkidMarkManager.h"
#include "worldfx/effects/TrailManager.h"

namespace {

const cVector3 kUp(0.0f, 1.0f, 0.0f);

class SkidMarks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(skids.Init(SkidMarkManager::kStrips, SkidMarkManager::kPointsPerStrip));
    skids.LoadTexture("none", SkidMarkManager::kKinds);
    skids.ResetAll();
  }
  // Callers keep the returned pointer and pass it in next time, because AddPoint can answer with
  // another strip after a cut. The colour has full alpha (top byte 0xFF), so any lowering of it
  // can be seen.
  SkidStrip* Add(SkidStrip* strip, float x, float z, int32_t kind = 0, const cVector3& normal = kUp) {
    return skids.AddPoint(strip, {x, 0.0f, z}, normal, kind, 0xFF000000u, 0.3f);
  }
  SkidMarkManager skids;
};

TEST_F(SkidMarks, AStraightSlideAddsAPointEveryTwoUnitsAndATurnSooner) {
  SkidStrip* strip = nullptr;
  // Points 0, 0.1 and 0.2 come at once, which leaves 0.1 as the last fixed point. The next ones
  // fall due near 2.1 and 4.1, and another would need about 6.1, past the end: 3 + 2 = 5.
  for (int i = 0; i <= 60; ++i) strip = Add(strip, 0.0f, i * 0.1f);  // 0 .. 6 units straight
  ASSERT_NE(strip, nullptr);
  // Three points at once, then one each time the wheel is 2 units past the
  // last fixed point; the live point follows the wheel in between.
  EXPECT_EQ(strip->mCount, 5);
  EXPECT_FLOAT_EQ(strip->mpPoints[strip->mCount - 1].mPosition.z, 6.0f);

  SkidStrip* turn = nullptr;
  for (float z : {0.0f, 1.0f, 2.0f}) turn = Add(turn, 20.0f, z);
  turn = Add(turn, 20.0f, 2.5f);  // straight on, 1.5 past the fixed point
  EXPECT_EQ(turn->mCount, 3);
  // Seen from the fixed point (20, 1) the wheel is at (0.3, 0.2), about 56 degrees off the z
  // direction. The turn alone earns the point, as the distance is far below 2.
  turn = Add(turn, 20.3f, 1.2f);  // 0.36 past it, turned far more than 10 degrees
  EXPECT_EQ(turn->mCount, 4);
}

TEST_F(SkidMarks, CutsContinueTheStripOrStartAnUnconnectedOne) {
  struct Case {
    const char* what;
    int32_t kind;
    cVector3 normal;
    float step;
    bool continues;  // the new strip starts with the old one's points
  } cases[] = {
      {"kind change", 1, kUp, 1.0f, true},
      {"bend of 20 degrees", 0, {0.0f, 0.9396926f, 0.3420201f}, 1.0f, false},
      {"too large", 0, kUp, 60.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    skids.ResetAll();
    SkidStrip* first = nullptr;
    // The old strip ends at z = 6, so a step of 1 tests only the kind or the normal, while a step
    // of 60 lands at z = 66 with both unchanged.
    for (int i = 0; i < 3; ++i) first = Add(first, 0.0f, i * 3.0f);
    ASSERT_EQ(first->mCount, 3);
    SkidStrip* next = Add(first, 0.0f, 6.0f + c.step, c.kind, c.normal);
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, first);
    EXPECT_EQ(first->mActive, 0);
    EXPECT_EQ(next->mKind, c.kind);
    if (c.continues) {
      EXPECT_GE(next->mCount, 2);
    } else {
      EXPECT_EQ(next->mCount, 1);
    }
  }
}

TEST_F(SkidMarks, AFadingKindChangeMakesTheJointTransparentOnBothSides) {
  SkidStrip* first = nullptr;
  for (int i = 0; i < 4; ++i) first = Add(first, 0.0f, i * 3.0f);
  SkidStrip* next = Add(first, 0.0f, 10.0f, 2);
  ASSERT_NE(next, nullptr);
  // The joint exists twice, as the old strip's last point and the new strip's first. Both copies
  // need alpha 0, or one side of the mark would stop with a hard edge there.
  EXPECT_EQ(first->mpPoints[first->mCount - 1].mColour >> 24, 0u);
  EXPECT_EQ(next->mpPoints[0].mColour >> 24, 0u);
  EXPECT_EQ(next->mpPoints[next->mCount - 1].mColour >> 24, 0xFFu);
}

TEST_F(SkidMarks, The40thNewStripTakesStrip0AndStrip39IsNeverUsed) {
  std::vector<SkidStrip*> taken;
  for (int i = 0; i < 40; ++i) taken.push_back(skids.NewStrip(nullptr, 0, 0.3f));
  // The cursor turns back after strip 38, so the 40th request gets strip 0 again and leaves the
  // cursor at 1. The used count still reaches 40, though only 39 different strips were handed out.
  for (int i = 0; i < 39; ++i) EXPECT_EQ(taken[size_t(i)], skids.GetStrip(i));
  EXPECT_EQ(taken[39], skids.GetStrip(0));
  EXPECT_EQ(skids.GetCursor(), 1);
  EXPECT_EQ(skids.GetUsedCount(), 40);
}

TEST_F(SkidMarks, OldStripsGetFadeRequestsBeyondTenUsed) {
  for (int i = 0; i < 10; ++i) skids.NewStrip(nullptr, 0, 0.3f);
  EXPECT_EQ(skids.GetStrip(0)->mPendingFade, 0.0f);
  skids.NewStrip(nullptr, 0, 0.3f);  // the 11th: budget 10
  EXPECT_NEAR(skids.GetStrip(0)->mPendingFade, 0.05f, 1e-6f);
  // The request lowers the alpha bytes at the strip's next vertex write.
  SkidStrip* strip = skids.GetStrip(0);
  for (int i = 0; i < 3; ++i) strip->AddPoint({0.0f, 0.0f, i * 3.0f}, kUp, 0, 0xFF000000u, 0.3f);
  strip->UpdateVertices();
  // The request of 0.05 is a share of the full alpha: 0.05 * 255 = 12.75, cut to 12, leaves 243.
  // The write uses the request up, so the same fade is not taken off twice.
  EXPECT_EQ(skids.GetVertices()[0].mColour >> 24, 255u - 12u);
  EXPECT_EQ(strip->mPendingFade, 0.0f);
}

TEST_F(SkidMarks, TheEffectsResetEmptiesOnlyKindThree) {
  SkidStrip* a = Add(nullptr, 0.0f, 0.0f, 3);
  SkidStrip* b = Add(nullptr, 5.0f, 0.0f, 1);
  skids.ResetStrips(3);
  EXPECT_EQ(a->mCount, 0);
  EXPECT_EQ(a->mActive, 0);
  EXPECT_EQ(b->mCount, 1);
}

// ---- Trails -----------------------------------------------------------------------------------

TEST(Trails, SlowSourcesStartNothingAndAFullPoolDropsThePoint) {
  TrailManager trails;
  ASSERT_TRUE(trails.Init(TrailManager::kTrails));
  const cVector3 zero(0.0f, 0.0f, 0.0f);
  // A speed of 2.2 is refused, while the 5 used below is enough. The refusal must not use up a
  // trail, or the sixteen owners below would not all get one.
  EXPECT_EQ(trails.AddPoint(zero, {2.2f, 0.0f, 0.0f}, zero, 1, 0xFFFFFFFFu, nullptr, 0.0f, 0), nullptr);
  std::vector<Trail*> held;
  for (int owner = 0; owner < 16; ++owner)
    held.push_back(trails.AddPoint(zero, {5.0f, 0.0f, 0.0f}, zero, owner, 0xFFFFFFFFu, nullptr, 0.0f, 0));
  for (Trail* t : held) EXPECT_NE(t, nullptr);
  // With sixteen trails held, the next owner gets null. No running trail is taken from its owner,
  // unlike the skid strips, where the oldest one is reused.
  EXPECT_EQ(trails.AddPoint(zero, {5.0f, 0.0f, 0.0f}, zero, 99, 0xFFFFFFFFu, nullptr, 0.0f, 0), nullptr);
  EXPECT_EQ(held[0]->mLifetime, 0.8f);  // lifetime 0 keeps the trail's own
}

TEST(Trails, AStandingSourceMovesItsLastNodeAndSegmentsAgeOut) {
  Trail trail;
  const cVector3 zero(0.0f, 0.0f, 0.0f);
  const cVector3 fast(10.0f, 0.0f, 0.0f);
  ASSERT_EQ(trail.AddPoint(zero, fast, zero), &trail);
  trail.Update(0.05f);
  trail.AddPoint({0.5f, 0.0f, 0.0f}, fast, zero);
  EXPECT_EQ(trail.mHead, 0);  // within 1 unit: the same segment
  EXPECT_EQ(trail.mSegments[0].mNodes[1].mPosition.x, 0.5f);
  trail.AddPoint({1.5f, 0.0f, 0.0f}, fast, zero);
  EXPECT_EQ(trail.mHead, 1);
  // A node every 0.1 s, eight at most: the segment lives about 0.7 s.
  for (int i = 0; i < 100 && trail.mActive != 0; ++i) trail.Update(0.01f);
  // The loop above stops after one second at the latest, so a trail that failed to end would be
  // reported here instead of hanging the test.
  EXPECT_EQ(trail.mActive, 0);
  EXPECT_EQ(trail.mSegments[0].mNodeCount, TrailSegment::kMaxNodes);
  EXPECT_LT(trail.mSegments[1].mNodes[0].mPosition.y, 0.0f);  // pulled down
}

// ---- Blob shadows -----------------------------------------------------------------------------

class CountingShadow : public BlobShadow {
 public:
  explicit CountingShadow(int32_t kind) { mKind = kind; }
  void Update() override { ++updates; }
  void Render() override { order->push_back(this); }
  int updates = 0;
  std::vector<BlobShadow*>* order = nullptr;
};

TEST(BlobShadows, TwiceListedObjectsAndRemovalOfTheFirstEntryOnly) {
  BlobShadowList list(3);
  CountingShadow a(1), b(2);
  EXPECT_EQ(list.Add(&a), 1);
  EXPECT_EQ(list.Add(&a), 1);
  EXPECT_EQ(list.Add(&b), 1);
  EXPECT_EQ(list.Add(&b), 0);  // the pool is full
  // Only shadows of kind 2 count towards the texture pass. The two entries of a (kind 1) add
  // nothing, and the refused second Add of b must not raise the count either.
  EXPECT_EQ(list.GetTexturePassCount(), 1);
  list.Remove(&a);
  EXPECT_EQ(list.GetCount(), 2);
  CountingShadow stranger(0);
  list.Remove(&stranger);
  EXPECT_EQ(list.GetCount(), 2);
  list.Update();
  EXPECT_EQ(a.updates, 1);
  EXPECT_EQ(b.updates, 1);
  list.Remove(&b);
  EXPECT_EQ(list.GetTexturePassCount(), 0);
  // This list is not registered through SetBlobShadowList, so the remaining entry is taken out by
  // hand while both the shadow and the list still exist.
  list.Remove(&a);
}

TEST(BlobShadows, AShadowDeletedWhileListedLeavesTheLevelsList) {
  BlobShadowList list(BlobShadowList::kCapacity);
  SetBlobShadowList(&list);
  auto* shadow = new CountingShadow(1);
  list.Add(shadow);
  // Listed twice on purpose: Remove drops one entry per call, but the deletion has to clear both
  // and give both nodes back to the pool.
  list.Add(shadow);
  delete shadow;
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetFreeNodes(), BlobShadowList::kCapacity);
  SetBlobShadowList(nullptr);
}

// ---- Object sprites ---------------------------------------------------------------------------

cVector3 gGroundNormal(0.0f, 1.0f, 0.0f);
float gGroundY = 0.0f;
// Returns the hit as a fraction of delta, not as a distance. From y = 2 with a delta of -10 the
// ground at 0 is met at 0.2; from y = 10.5 the fraction is 1.05, beyond the ray's end and so a
// miss.
float FlatGround(const cVector3& start, const cVector3& delta, cVector3* normal) {
  const float t = (gGroundY - start.y) / delta.y;
  // The condition is written as a negated range so that a NaN also counts as a miss, as when a
  // level ray starts on the ground and gives 0 / 0. On a miss the normal stays unwritten.
  if (!(t >= 0.0f && t <= 1.0f)) return ObjectOverlay::kRayMiss;
  *normal = gGroundNormal;
  return t;
}

class ObjectSprites : public ::testing::Test {
 protected:
  void SetUp() override {
    SetOverlayGround(&FlatGround);
    gGroundNormal = {0.0f, 1.0f, 0.0f};
    owner.mPosition = {0.0f, 2.0f, 0.0f};
    owner.mMatrix = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    owner.mDrawnThisFrame = 1;
    owner.mFrustumResult = 0;
    sprite.mpOwner = &owner;
    sprite.mIntensity = 1.0f;
  }
  void TearDown() override { SetOverlayGround(nullptr); }
  ModelInstance owner;
  ObjectSprite sprite;
};

TEST_F(ObjectSprites, OpacityFadesFrom20To30UnitsUnlessForced) {
  struct Case {
    float depth;
    int forced;
    float opacity;
  } cases[] = {{10.0f, 0, 1.0f}, {20.0f, 0, 1.0f}, {25.0f, 0, 0.5f}, {30.0f, 0, 0.0f}, {100.0f, 1, 1.0f}};
  for (const Case& c : cases) {
    owner.mNearestDepth = c.depth;
    sprite.mForced = c.forced;
    EXPECT_NEAR(sprite.GetOpacity(), c.opacity, 1e-6f) << c.depth;
  }
  owner.mNearestDepth = 30.0f;
  sprite.mForced = 0;
  sprite.Update();
  EXPECT_EQ(sprite.mValid, 0);  // not drawn from 30 on
}

TEST_F(ObjectSprites, GroundWithinTenUnitsTiltsAQuarterWayPerFrame) {
  owner.mNearestDepth = 5.0f;
  sprite.Update();
  ASSERT_EQ(sprite.mValid, 1);
  EXPECT_FLOAT_EQ(sprite.mGroundPoint.y, 0.0f);
  // Level ground: width along the owner's first axis, depth along its third.
  EXPECT_NEAR(sprite.mFrame.row[0].x, 1.0f, 1e-6f);
  EXPECT_NEAR(std::fabs(sprite.mFrame.row[2].z), 1.0f, 1e-6f);

  gGroundNormal = {0.0f, 0.70710677f, 0.70710677f};  // a slope
  sprite.Update();
  EXPECT_GT(sprite.mSmoothedNormal.y, 0.9f);  // not at once
  // Each update closes a quarter of the gap to the ground's normal. After about forty frames 0.75
  // to the 40th power, roughly 0.00001 of it, is left, well inside the tolerance of 0.001 below.
  for (int i = 0; i < 40; ++i) sprite.Update();
  EXPECT_NEAR(sprite.mSmoothedNormal.z, 0.70710677f, 1e-3f);

  owner.mPosition = {0.0f, 10.5f, 0.0f};  // more than 10 units above the ground
  sprite.Update();
  EXPECT_EQ(sprite.mValid, 0);
}

}  // namespace
