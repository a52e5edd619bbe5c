// The blood trail without drawing: which ragdoll part bleeds, the spray and
// the blood strip through recording hooks, the strip length counted into
// the blood loss (or not, when the ragdoll switches off), and the shadow's
// alpha by view depth.
#include "anim/BloodTrail.h"

#include <cfloat>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "anim/AnimController.h"
#include "anim/JigPhysics.h"

namespace {

// These material numbers mean something only to BloodOf below, which reports a blood type for the
// first and kBloodTypeNone for the second.
constexpr uint32_t kBleeds = 0, kClean = 1;

// The hooks are plain function pointers and carry no context, so they all write to one global
// recorder. SetUp resets it, which keeps the counts of one test out of the next.
struct Recorder {
  std::vector<cVector3> points;
  std::vector<cVector3> normals;
  int strips = 0, ends = 0, sprays = 0;
  cARGB colour{0, 0, 0, 0};
  float width = 0.0f;
  int32_t kind = 0;
};
Recorder gRecord;

SkidStrip AddPoint(SkidStrip strip, const cVector3& point, const cVector3& normal, int32_t kind, const cARGB& colour,
                   float width) {
  // A null strip asks for a new one, so this counts strips opened, not points added.
  if (strip == nullptr) ++gRecord.strips;
  gRecord.points.push_back(point);
  gRecord.normals.push_back(normal);
  gRecord.colour = colour;
  gRecord.width = width;
  gRecord.kind = kind;
  // Any non-null handle will do: passed back with the next point, it marks the strip as already
  // open.
  return &gRecord;
}
SkidStrip EndStrip(SkidStrip) {
  ++gRecord.ends;
  return nullptr;
}
const SkidMarkHooks kMarks{&AddPoint, &EndStrip};

// The lookup succeeds for both materials. A clean surface is told apart by its type alone, since
// the colour is filled in either way.
bool BloodOf(uint32_t material, BloodSurface* out) {
  out->mType = material == kBleeds ? 0 : kBloodTypeNone;
  out->mColour = cARGB(0.6f, 0.0f, 0.0f, 1.0f);
  return true;
}

struct CountingSpray : BloodSprayEmitter {
  void Spray(const RagdollContact&) override { ++gRecord.sprays; }
};
BloodSprayEmitter* MakeSpray() { return new CountingSpray; }

class BloodTrailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gRecord = {};
    SetSkidMarkHooks(&kMarks);
    SetBloodSurfaceHook(&BloodOf);
    SetBloodSprayFactory(&MakeSpray);
    ASSERT_TRUE(ragdoll.Activate());
    owner.mpRagdoll = &ragdoll;
    // The trail is built last, once the hooks are installed and the owner has its active ragdoll.
    trail = std::make_unique<BloodTrail>(&owner);
  }
  void TearDown() override {
    // The trail goes before the hooks are cleared, so whatever its destruction calls still finds
    // them.
    trail.reset();
    SetSkidMarkHooks(nullptr);
    SetBloodSurfaceHook(nullptr);
    SetBloodSprayFactory(nullptr);
  }
  // A strong contact of the part, as a ragdoll step leaves it.
  void Touch(int part, const cVector3& point, uint32_t material) {
    JigRagdollPart& p = ragdoll.mParts[part];
    p.mMaxContactSpeed = 2.0f;
    p.mContactPoint = point;
    p.mContactNormal = {0, 1, 0};
    p.mContactMaterial = material;
  }
  // Only the speed is cleared. Point, normal and material stay, so the speed alone decides whether
  // the part still counts as touching.
  void Lift(int part) { ragdoll.mParts[part].mMaxContactSpeed = 0.0f; }

  JigPhysics physics;
  Ragdoll ragdoll{physics};
  AnimController owner;
  std::unique_ptr<BloodTrail> trail;
};

TEST_F(BloodTrailTest, ASurfaceWithoutBloodTakesNoMarksAndNoSpray) {
  Touch(3, {1, 0, 1}, kClean);
  for (int i = 0; i < 5; ++i) trail->Update(0.1f);
  EXPECT_EQ(trail->FindBleedingContact(), nullptr);
  // The clean contact is still collected; it is only refused as a source of blood.
  EXPECT_EQ(trail->mContactCount, 1);
  EXPECT_TRUE(gRecord.points.empty());
  EXPECT_EQ(gRecord.sprays, 0);
  EXPECT_EQ(trail->mMarkStrip, nullptr);
}

TEST_F(BloodTrailTest, ThePartThatBledLastKeepsBleeding) {
  Touch(5, {5, 0, 0}, kBleeds);
  Touch(2, {2, 0, 0}, kBleeds);
  Touch(1, {1, 0, 0}, kClean);
  ASSERT_NE(trail->FindBleedingContact(), nullptr);
  EXPECT_EQ(trail->mBleedingPart, 2);  // the first in part order
  Lift(2);
  EXPECT_EQ(trail->FindBleedingContact()->mPart, 5);
  Touch(2, {2, 0, 0}, kBleeds);
  // Part 2 bleeds again and comes earlier in part order, yet part 5 keeps its turn until it lifts.
  EXPECT_EQ(trail->FindBleedingContact()->mPart, 5);
  Lift(5);
  EXPECT_EQ(trail->FindBleedingContact()->mPart, 2);
}

// The middle point is a detour. The path through it is about 25 long, but first to last is (3, 0,
// 4), so the expected amount is 5.
TEST_F(BloodTrailTest, AFinishedStripCountsItsStraightLengthOnce) {
  for (const cVector3& p : {cVector3(0, 0, 0), cVector3(10, 0, -7), cVector3(3, 0, 4)}) {
    Touch(0, p, kBleeds);
    trail->Update(0.1f);
  }
  ASSERT_EQ(gRecord.points.size(), 3u);
  EXPECT_EQ(gRecord.strips, 1);
  EXPECT_EQ(gRecord.sprays, 3);
  EXPECT_EQ(gRecord.points[0], cVector3(0, 0.1f, 0));  // lifted off the surface
  EXPECT_EQ(gRecord.kind, BloodTrail::kBloodMarkKind);
  EXPECT_EQ(gRecord.width, 0.25f);
  EXPECT_EQ(gRecord.colour, cARGB(0.6f, 0.0f, 0.0f, 1.0f));
  float amount = 0.0f;
  EXPECT_FALSE(trail->TakeBloodLoss(&amount));  // still open
  Lift(0);
  // The first update without a contact closes the strip and makes its length available to take.
  trail->Update(0.1f);
  EXPECT_EQ(gRecord.ends, 1);
  EXPECT_EQ(trail->mMarkStrip, nullptr);
  ASSERT_TRUE(trail->TakeBloodLoss(&amount));
  EXPECT_FLOAT_EQ(amount, 5.0f);
  EXPECT_FALSE(trail->TakeBloodLoss(&amount));
}

// The same end points would count 5 after a lift. Here the strip is still ended through the hook,
// but no length is added.
TEST_F(BloodTrailTest, AStripClosedByTheRagdollSwitchingOffCountsNothing) {
  Touch(0, {0, 0, 0}, kBleeds);
  trail->Update(0.1f);
  Touch(0, {3, 0, 4}, kBleeds);
  trail->Update(0.1f);
  ragdoll.Deactivate();
  trail->Update(0.1f);
  EXPECT_EQ(gRecord.ends, 1);
  float amount = 0.0f;
  EXPECT_FALSE(trail->TakeBloodLoss(&amount));
  EXPECT_EQ(trail->mBloodAmount, 0.0f);
}

TEST_F(BloodTrailTest, ClearingDropsAPendingAmount) {
  Touch(0, {0, 0, 0}, kBleeds);
  trail->Update(0.1f);
  Touch(0, {0, 0, 2}, kBleeds);
  trail->Update(0.1f);
  Lift(0);
  trail->Update(0.1f);
  ASSERT_EQ(trail->mbBloodPending, 1u);
  trail->ClearBloodLoss();
  float amount = -1.0f;
  EXPECT_FALSE(trail->TakeBloodLoss(&amount));
  // A failed take leaves the caller's value untouched.
  EXPECT_EQ(amount, -1.0f);
}

TEST(BloodTrailShadowTest, AlphaFadesWithTheViewDepth) {
  struct Case {
    float depth, alpha;
  };
  // The alpha holds 127.5 up to depth 20, is half of that at 25, and stays at a floor of 0.32 from
  // 30 on, even for the largest float.
  for (const Case& c : {Case{0.0f, 127.5f}, Case{20.0f, 127.5f}, Case{25.0f, 63.75f}, Case{30.0f, 0.32f},
                        Case{100.0f, 0.32f}, Case{FLT_MAX, 0.32f}})
    EXPECT_FLOAT_EQ(BloodTrail::ShadowAlpha(c.depth), c.alpha) << c.depth;
}

}  // namespace
