// The render lists: the draw list's walk, keys, sort and two draws against
// the current camera; the light list's order, refusals and selection; the
// caster and mirror lists; emptying them all at a level's start and the
// seams the renderer and the world objects reach them through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "WorldFxSupport.h"
#include "render/view/View.h"
#include "support/DebugCapture.h"
#include "world/WorldHooks.h"
#include "worldfx/view/CasterList.h"
#include "worldfx/view/LightList.h"
#include "worldfx/view/MirrorList.h"
#include "worldfx/view/SortedDrawList.h"

namespace worldfxtest {
namespace {

// Instances, lights, mirrors and casters are put into the render lists and the results read back
// as recorded calls, selections and counts. With RecordDraw as a list's draw function, each draw
// is appended to gDraws with its flags, so order and flags can be compared exactly. The draw list
// is used in a fixed order: Add, then SortAndDraw, then DrawTranslucent, which reuses the entries
// the sort left behind. Lights are chosen by SelectLights, whose result stays in the LightList
// until it is read through GetSelected. The last draw-list test uses the global lists and destroys
// them at its end.
struct DrawCall {
  ModelInstance* instance;
  uint32_t flags;
  friend bool operator==(const DrawCall&, const DrawCall&) = default;
};
// Global because the draw function is a plain function with no object to write to. Tests clear it
// between steps so that each comparison sees one step's draws.
std::vector<DrawCall> gDraws;
int32_t RecordDraw(ModelInstance* instance, uint32_t flags) {
  gDraws.push_back({instance, flags});
  return 1;
}

// The flags a wholly visible instance is drawn with: the frustum bit is taken out, because the
// walk has already made that test.
constexpr uint32_t kInside = ModelInstance::kDefaultRenderFlags & ~SortedDrawList::kFlagFrustumTest;

class SortedDrawListTest : public WorldFxTest {
 protected:
  void SetUp() override {
    WorldFxTest::SetUp();
    opaque = Load(WhiteModel({FacingQuad(0, 0, 0, 0.5f)}), "opaque.rom");
    blended = Load(WhiteModel({FacingQuad(0, 0, 0, 0.5f), FacingQuad(0, 0, 0, 0.5f, rom::kMeshAlpha)}), "blended.rom");
    // The two models have to differ in this count, since having any alpha mesh is what sends an
    // instance to the sorted entries instead of drawing it during the walk.
    ASSERT_GT(blended->GetAlphaMeshCount(), 0u);
    ASSERT_EQ(opaque->GetAlphaMeshCount(), 0u);
    // The list culls and measures depth against the current camera, so a view has to be open
    // before any sort.
    ASSERT_TRUE(Renderer::BeginView(Camera(), nullptr, Renderer::GetBackBufferTexture(), 7));
    gDraws.clear();
  }
  void TearDown() override {
    gDraws.clear();
    // The instances still point at the loaded models, so they go before the base class tears down.
    instances.clear();
    WorldFxTest::TearDown();
  }
  // An instance of the model at (x, y, z), identity matrix, default flags.
  ModelInstance* Place(cModel* model, float x, float y, float z) {
    // Each instance has its own allocation, because the lists keep raw pointers that must stay
    // valid while this vector grows.
    instances.push_back(std::make_unique<ModelInstance>());
    ModelInstance* instance = instances.back().get();
    instance->SetModel(model);
    instance->mMatrix = kMatrix33Identity;
    instance->mPosition = cVector3(x, y, z);
    return instance;
  }
  float Radius(const ModelInstance* instance) const {
    // The radius after scaling, which the list adds to the depth when it makes a sort key.
    return instance->mpModel->GetBoundingRadius() * instance->mScale;
  }

  cModel* opaque = nullptr;
  cModel* blended = nullptr;
  std::vector<std::unique_ptr<ModelInstance>> instances;
};

TEST_F(SortedDrawListTest, OpaqueInTheWalkThenTranslucentFarFirstInTwoDraws) {
  SortedDrawList list(8);
  list.SetDrawFunction(&RecordDraw);
  ModelInstance* a = Place(opaque, 0, 0, 5);
  ModelInstance* t1 = Place(blended, 0, 0, 8);
  ModelInstance* b = Place(opaque, 0, 0, 10);
  ModelInstance* t2 = Place(blended, 0, 0, 20);
  ModelInstance* t3 = Place(blended, 0, 0, 14);
  // Adding at the head makes the walk run backwards, t3, t2, b, t1, a, which is why b is drawn
  // before a below.
  for (ModelInstance* i : {a, t1, b, t2, t3}) ASSERT_TRUE(list.Add(i));  // each at the head

  list.SortAndDraw(false, true);
  const uint32_t opaqueOnly = kInside | SortedDrawList::kFlagOpaqueOnly;
  // The opaque pair comes straight from the walk. The translucent three follow by depth, 20, 14,
  // 8, with their opaque meshes only; the blended ones wait for DrawTranslucent.
  EXPECT_EQ(gDraws,
            (std::vector<DrawCall>{{b, kInside}, {a, kInside}, {t2, opaqueOnly}, {t3, opaqueOnly}, {t1, opaqueOnly}}));
  EXPECT_EQ(list.GetEntryCount(), 3);
  EXPECT_EQ(list.GetSplitIndex(), 0) << "only translucent instances take entries";
  // The key is the negated sum of depth and radius, so an ascending sort puts the farthest
  // instance first.
  EXPECT_FLOAT_EQ(list.GetEntry(0).mKey, -(20.0f + Radius(t2)));

  gDraws.clear();
  list.DrawTranslucent();
  const uint32_t blendedOnly = kInside | SortedDrawList::kFlagBlendedOnly;
  EXPECT_EQ(gDraws, (std::vector<DrawCall>{{t2, blendedOnly}, {t3, blendedOnly}, {t1, blendedOnly}}));

  // Drawn now: every entry with all its meshes, in the same order.
  gDraws.clear();
  // With the first argument true there is one draw per entry, and neither the opaque-only nor the
  // blended-only flag is set.
  list.SortAndDraw(true, true);
  EXPECT_EQ(gDraws, (std::vector<DrawCall>{{b, kInside}, {a, kInside}, {t2, kInside}, {t3, kInside}, {t1, kInside}}));
}

TEST_F(SortedDrawListTest, VisibilityFlagsDisabledAndOutsideInstances) {
  SortedDrawList list(8);
  list.SetDrawFunction(&RecordDraw);
  ModelInstance* crossingSide = Place(opaque, 3, 0, 6);  // centre on the right edge
  ModelInstance* crossingNear = Place(opaque, 0, 0, 1.1f);
  crossingNear->mScale = 0.3f;                         // within the sides, across the near plane
  ModelInstance* untested = Place(opaque, 0, 0, -30);  // behind, but not tested
  // These flags lack the frustum bit, so the instance is drawn with them unchanged even though it
  // stands behind the camera.
  untested->mRenderFlags = 0x40;
  ModelInstance* disabled = Place(opaque, 0, 0, -30);
  disabled->mVisible = 0;
  // Set to 0 beforehand: a test at z = -30 would change it, so finding 0 afterwards shows that
  // none was made.
  disabled->mFrustumResult = 0;
  ModelInstance* outside = Place(blended, 0, 0, 500);
  // These stale values stand for an earlier frame's results; the walk has to reset them even
  // though the instance is not drawn.
  outside->mDrawnThisFrame = 1;
  outside->mNearestDepth = outside->mFarthestDepth = 3.0f;
  for (ModelInstance* i : {crossingSide, crossingNear, untested, disabled, outside}) list.Add(i);

  list.SortAndDraw(false, true);
  EXPECT_EQ(gDraws, (std::vector<DrawCall>{{untested, 0x40},
                                           {crossingNear, kInside | SortedDrawList::kFlagCrossingNear},
                                           {crossingSide, kInside | SortedDrawList::kFlagPartlyInside}}));
  EXPECT_EQ(disabled->mFrustumResult, 0u) << "a disabled instance is never tested";
  EXPECT_EQ(outside->mFrustumResult, 1u);
  EXPECT_EQ(outside->mDrawnThisFrame, 0u);
  // Nearest above farthest marks an empty depth range, which the first real depth replaces on both
  // sides.
  EXPECT_EQ(outside->mNearestDepth, 9e30f);
  EXPECT_EQ(outside->mFarthestDepth, -9e30f);
  EXPECT_EQ(list.GetEntryCount(), 0);
}

TEST_F(SortedDrawListTest, KeyZeroAndUnsortedDraws) {
  SortedDrawList list(4);
  list.SetDrawFunction(&RecordDraw);
  // Untested, so depth 0; scale 0 makes depth + radius exactly 0.
  ModelInstance* flat = Place(blended, 0, 0, 5);
  flat->mRenderFlags = 0x40;
  flat->mScale = 0.0f;
  ModelInstance* a = Place(opaque, 0, 0, 5);
  ModelInstance* t = Place(blended, 0, 0, 9);
  list.Add(t);
  list.Add(a);
  list.Add(flat);

  list.SortAndDraw(false, true);
  // Added last, so it is first in the walk. It takes no entry, which leaves t as the only one
  // counted below.
  EXPECT_EQ(gDraws[0], (DrawCall{flat, 0x40})) << "key 0: drawn at once with all its meshes";
  EXPECT_EQ(list.GetEntryCount(), 1);

  // Unsorted without translucent: a model with any blended mesh is skipped,
  // and nothing is left for DrawTranslucent.
  gDraws.clear();
  // Without sorting there is no culling in the walk either, so a keeps its default flags with the
  // frustum bit still set.
  list.SortAndDraw(false, false);
  EXPECT_EQ(gDraws, (std::vector<DrawCall>{{a, ModelInstance::kDefaultRenderFlags}}));
  // The unsorted call also has to drop the entry for t that the earlier sort left, or it would be
  // drawn here.
  list.DrawTranslucent();
  EXPECT_EQ(gDraws.size(), 1u);
  gDraws.clear();
  list.SortAndDraw(true, false);
  // Allowing translucent models draws t and flat as well as a.
  EXPECT_EQ(gDraws.size(), 3u);
}

TEST_F(SortedDrawListTest, DrawTranslucentRepeatsTheLastSortUntilAClearedSort) {
  SortedDrawList list(4);
  list.SetDrawFunction(&RecordDraw);
  ModelInstance* t = Place(blended, 0, 0, 9);
  list.Add(t);
  list.SortAndDraw(false, true);
  gDraws.clear();
  // The entries keep pointing at their instances after the sort, so an instance has to stay alive
  // as long as this call may be repeated.
  list.DrawTranslucent();  // a later frame, without a sort of its own
  list.DrawTranslucent();
  EXPECT_EQ(gDraws.size(), 2u);
  list.Clear();
  // The sort of an empty list replaces the old entries with none, which is what stops the repeats.
  list.SortAndDraw(false, true);
  gDraws.clear();
  list.DrawTranslucent();
  EXPECT_TRUE(gDraws.empty());
}

TEST_F(SortedDrawListTest, AFullListRefusesAndRemoveTakesTheFirstFromTheHead) {
  SortedDrawList list(2);
  ModelInstance* a = Place(opaque, 0, 0, 5);
  ModelInstance* b = Place(opaque, 0, 0, 6);
  EXPECT_TRUE(list.Add(a));
  // The same instance may be listed twice and then takes two of the two nodes, so b finds no room.
  EXPECT_TRUE(list.Add(a));
  EXPECT_FALSE(list.Add(b));
  EXPECT_FALSE(list.Contains(b));
  EXPECT_FALSE(list.Remove(b));
  EXPECT_TRUE(list.Remove(a));
  EXPECT_TRUE(list.Contains(a)) << "the second node still carries it";
  EXPECT_EQ(list.Count(), 1);
  // The removal gave its node back to the pool, so b now fits.
  EXPECT_TRUE(list.Add(b));
}

TEST_F(SortedDrawListTest, InstancesAreReallyDrawnThroughTheModelDraw) {
  SortedDrawList list(4);
  ModelInstance* t = Place(blended, 0, 0, 9);
  ModelInstance* a = Place(opaque, 0, 0, 5);
  list.Add(t);
  list.Add(a);
  // No draw function was set here, so the list's own default runs and marks the instances
  // themselves.
  list.SortAndDraw(false, true);
  list.DrawTranslucent();
  EXPECT_EQ(a->mDrawnThisFrame, 1u);
  EXPECT_EQ(t->mDrawnThisFrame, 1u);
  EXPECT_FLOAT_EQ(t->mDepth, 9.0f);
}

TEST(SortDrawEntriesTest, SortsAscendingWithManyEqualKeys) {
  std::mt19937 random(7);
  for (int count : {2, 3, 17, 200, 750}) {
    std::vector<SortedDrawList::Entry> entries;
    for (int i = 0; i < count; ++i)
      entries.push_back({-float(random() % 9), uint32_t(i), nullptr});  // nine distinct keys
    // Both bounds are inclusive, hence count - 1.
    SortDrawEntries(entries.data(), 0, count - 1);
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(), [](const auto& x, const auto& y) {
      return x.mKey < y.mKey;
    })) << count;
    std::vector<uint32_t> flags;
    for (const auto& e : entries) flags.push_back(e.mFlags);
    // Each entry carries its starting index in mFlags. Once sorted, the indices must read 0, 1, 2
    // and so on; a gap or a repeat would mean an entry was lost or copied.
    std::sort(flags.begin(), flags.end());
    for (int i = 0; i < count; ++i) ASSERT_EQ(flags[size_t(i)], uint32_t(i)) << "a permutation";
  }
  // Already in order, and in reverse: the worst cases of a last-entry pivot.
  std::vector<SortedDrawList::Entry> ordered;
  for (int i = 0; i < 5000; ++i) ordered.push_back({float(i), 0, nullptr});
  // On ascending keys a last-entry pivot splits off one entry at a time, so a simple quicksort
  // would go almost 5000 levels deep.
  SortDrawEntries(ordered.data(), 0, 4999);
  EXPECT_TRUE(
      std::is_sorted(ordered.begin(), ordered.end(), [](const auto& x, const auto& y) { return x.mKey < y.mKey; }));
}

// ---- Lights ----

WorldLight Light(uint32_t source, int32_t kind, cVector3 position, float range, float cone = WorldLight::kWorldCone,
                 cVector3 direction = {0, 0, 1}) {
  WorldLight light;
  light.mSource = source;
  light.mKind = kind;
  light.mPosition = position;
  light.mRadius = range;
  light.mConeAngle = cone;
  light.mDirection = direction;
  // Has to come after the position and radius are set, because the squared range and the box are
  // worked out from them.
  light.UpdateBounds();
  return light;
}

TEST(LightListTest, ANewLightAndItsBounds) {
  WorldLight light;
  EXPECT_EQ(light.mKind, 0);
  EXPECT_EQ(light.mSource, WorldLight::kSourceDynamic);
  light.mPosition = cVector3(1, 2, 3);
  light.mRadius = 2.0f;
  light.UpdateBounds();
  EXPECT_EQ(light.mRangeSquared, 4.0f);
  // The box is the position plus and minus the radius on each axis: 1 - 2 = -1 up to 1 + 2 = 3 in
  // x.
  EXPECT_EQ(light.mBounds, cBBox({-1, 0, 1}, {3, 4, 5}));
}

TEST(LightListTest, TheThirtyThirdLightIsRefusedAndDynamicLightsLeadTheList) {
  DebugCapture capture;
  LightList list;
  std::vector<WorldLight> lights(33);
  for (size_t i = 0; i < lights.size(); ++i)
    lights[i].mSource = i % 2 ? WorldLight::kSourceWorld : WorldLight::kSourceDynamic;
  for (size_t i = 0; i < 32; ++i) ASSERT_TRUE(list.AddLight(&lights[i]));
  EXPECT_FALSE(list.AddLight(&lights[32]));
  EXPECT_TRUE(capture.Contains("Another light? Not without increasing CLIGHT_MAX you can't!"));
  EXPECT_EQ(list.Count(), 32);
  bool world = false;
  for (const PooledListNode* n = list.GetList().Head(); n; n = n->mpNext) {
    const bool isWorld = PayloadOf<WorldLight>(n)->mSource == WorldLight::kSourceWorld;
    // Once a world light has been passed, any dynamic light further on breaks the order.
    EXPECT_FALSE(world && !isWorld) << "a dynamic light after a world light";
    world = world || isWorld;
  }
  EXPECT_TRUE(list.RemoveLight(&lights[0]));
  EXPECT_FALSE(list.RemoveLight(&lights[32]));
  // Removing lights[0] freed one of the 32 places, so the light refused before is now taken.
  EXPECT_TRUE(list.AddLight(&lights[32]));
}

TEST(LightListTest, MasksChooseTheSources) {
  LightList list;
  WorldLight d1 = Light(1, 0, {0, 0, 0}, 5), d2 = Light(1, 0, {1, 0, 0}, 5);
  WorldLight w1 = Light(0, 0, {0, 1, 0}, 5), w2 = Light(0, 0, {0, 0, 1}, 5);
  for (WorldLight* l : {&w1, &d1, &w2, &d2}) list.AddLight(l);
  const cVector3 centre(0, 0, 0);

  // Dynamic lights go in at the head and world lights at the tail, so the list reads d2, d1, w1,
  // w2 and a selection follows that order.
  ASSERT_EQ(list.SelectLights(centre, 1.0f, LightList::kMaskDynamic, 8), 2);
  EXPECT_EQ(list.GetSelected(0), &d2);
  EXPECT_EQ(list.GetSelected(1), &d1);
  ASSERT_EQ(list.SelectLights(centre, 1.0f, LightList::kMaskWorld, 8), 2);
  EXPECT_EQ(list.GetSelected(0), &w1);
  EXPECT_EQ(list.GetSelected(1), &w2);
  EXPECT_EQ(list.SelectLights(centre, 1.0f, LightList::kMaskWorld | LightList::kMaskDynamic, 8), 4);
  EXPECT_EQ(list.SelectLights(centre, 1.0f, 3, 3), 3) << "stops at the maximum";
  EXPECT_EQ(list.SelectLights(centre, 1.0f, 3, 0), 0);
  EXPECT_EQ(list.SelectLights(centre, 1.0f, 3, -4), 0);
  EXPECT_EQ(list.SelectLights(centre, 1.0f, 0, 8), 0);
  // Out of reach: bounds, then the distance test.
  EXPECT_EQ(list.SelectLights({20, 0, 0}, 1.0f, 3, 8), 0);
  // The light's box ends at 5 and the sphere's box starts there, so the boxes touch. The nearest
  // centre is about 7.11 away, more than 5 + 0.5.
  EXPECT_EQ(list.SelectLights({5.5f, 5.5f, 0}, 0.5f, 3, 8), 0) << "inside the box corner, beyond the sphere";
}

TEST(LightListTest, TheSpotCone) {
  LightList list;
  // A range of 50 reaches every centre below, so the cone alone decides.
  WorldLight wide = Light(0, WorldLight::kKindSpot, {0, 0, 0}, 50, WorldLight::kWorldCone, {0, 0, 1});
  WorldLight narrow = Light(1, WorldLight::kKindSpot, {0, 0, 0}, 50, 0.5f, {0, 0, 1});
  list.AddLight(&wide);
  list.AddLight(&narrow);
  struct Case {
    cVector3 centre;
    float radius;
    int expected;  // lights taken: narrow first (dynamic), then wide
  };
  const Case cases[] = {
      {{0, 0, 10}, 1.0f, 2},     // ahead of both
      {{0, 0, -10}, 1.0f, 1},    // behind: the 2 pi cone still takes it, the narrow one drops it
      {{10, 0, 0}, 0.01f, 1},    // to the side
      {{0, 0, -30}, 0.001f, 1},  // far behind, tiny
      {{0, 0, -0.5f}, 1.0f, 2},  // within its radius of the lights: always taken
  };
  for (const Case& c : cases) {
    EXPECT_EQ(list.SelectLights(c.centre, c.radius, 3, 8), c.expected) << c.centre.x << " " << c.centre.z;
    // The wide light is a world light and passes in every case, so it always comes last in the
    // selection.
    EXPECT_EQ(list.GetSelected(list.GetSelectionCount() - 1), &wide);
  }
}

TEST(LightListTest, FindPlaceAndSetKeepTheOrder) {
  LightList list;
  WorldLight a = Light(0, 0, {0, 0, 0}, 5), b = Light(1, 0, {0, 0, 0}, 5), stranger;
  std::strcpy(a.mName, "StreetLamp");
  list.AddLight(&a);
  list.AddLight(&b);
  EXPECT_EQ(list.FindByName("streetlamp"), &a);
  EXPECT_EQ(list.FindByName("lamp"), nullptr);
  const cVector3 moved(3, 4, 5);
  list.SetLightPlacement(&a, &moved, nullptr);
  EXPECT_EQ(a.mPosition, moved);
  list.SetLightPlacement(&stranger, &moved, nullptr);
  EXPECT_EQ(stranger.mPosition, cVector3(0, 0, 0)) << "an unlisted light is left alone";

  // A record of the other source moves to its side of the list.
  WorldLight record = Light(1, 0, {0, 0, 0}, 5);
  // The record changes the source from world to dynamic. The node has to move as well, or a
  // dynamic light would sit behind b on the world side.
  list.SetLight(&a, record);
  EXPECT_EQ(list.GetList().Head()->mpPayload, &a);
  ASSERT_EQ(list.SelectLights({0, 0, 0}, 1.0f, LightList::kMaskDynamic, 8), 2);
  list.Update();
  // The box lies around the record's origin with range 5, not around the earlier position (3, 4,
  // 5).
  EXPECT_EQ(a.mBounds, cBBox({-5, -5, -5}, {5, 5, 5}));
}

// ---- The other lists and the seams ----

TEST_F(SortedDrawListTest, LevelStartEmptiesEveryListAndTheSeamsReachThem) {
  ModelInstance* a = Place(opaque, 0, 0, 5);
  WorldLight light = Light(1, 0, {0, 0, 5}, 10);
  MirrorRecord mirror{};
  ShadowProjector projector;

  GetDrawListHooks().Add(a);
  EXPECT_TRUE(GetDrawListHooks().Contains(a));
  EXPECT_TRUE(GetLightList()->AddLight(&light));
  EXPECT_TRUE(GetMirrorList()->Add(&mirror));
  EXPECT_TRUE(GetCasterList()->Add(a));
  EXPECT_TRUE(GetCasterList()->AddProjector(&projector));
  EXPECT_FALSE(GetCasterList()->Add(nullptr));

  const PointLight* const* selected = nullptr;
  EXPECT_EQ(Renderer::SelectLights(cVector3(0, 0, 5), 1.0f, 2, 4, &selected), 1);
  // The renderer gets a pointer to the very light that was added, so a light must outlive its use
  // in the list.
  EXPECT_EQ(selected[0], &light);

  // The lists hold pointers to this test's local objects, so they have to be emptied before those
  // go out of scope.
  ClearRenderLists();
  EXPECT_EQ(GetSortedDrawList()->Count(), 0);
  EXPECT_EQ(GetLightList()->Count(), 0);
  EXPECT_TRUE(GetMirrorList()->GetList().Empty());
  EXPECT_TRUE(GetCasterList()->GetModels().Empty());
  EXPECT_TRUE(GetCasterList()->GetProjectors().Empty());
  EXPECT_EQ(Renderer::SelectLights(cVector3(0, 0, 5), 1.0f, 2, 4, &selected), 0);
  EXPECT_TRUE(GetSortedDrawList()->Add(a)) << "the pools are kept";

  // The instance is still listed at this point; destroying the lists has to cope with that and put
  // the default hooks back.
  DestroyRenderLists();
  EXPECT_FALSE(GetDrawListHooks().Contains(a)) << "the world's default draw list is back";
}

}  // namespace
}  // namespace worldfxtest
