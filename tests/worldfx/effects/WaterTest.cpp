// Water: boxes from the box list, the emitters' frame tests against them,
// the big and small splashes as ripples of "RippleBox", the reflecting box
// and the manager's 32 emitter slots.
#include "worldfx/effects/Water.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Kiln/cHandleTable.h"
#include "core/files/Files.h"
#include "core/serial/Serial.h"
#include "particles/ParticleChannels.h"
#include "particles/ParticleSystemLoader.h"
#include "particles/cParticleSystem.h"
#include "support/ContentFolder.h"
#include "world/LocatorLights.h"

namespace {

// The system's name must equal the ripple name that the tests pass to LoadSettings, or the water
// finds nothing to emit into. Its 200 particles leave ample room, as the largest splash here makes
// 20.
constexpr char kSystems[] =
    "<Root FileVersion=\"1.0\"><ParticleSystem Name=\"RippleBox\" MaxParticles=\"200\">"
    "<Behaviour Name=\"cBehaviourMomentum\"/><Behaviour Name=\"cBehaviourExpandFromCentre\"/>"
    "<Behaviour Name=\"cBehaviourColourFade\"/><Behaviour Name=\"cBehaviourDelayedFadeInOut\"/><Renderer "
    "Name=\"cRendererFlatFaceme\"><ParticleInfo Texture=\"t\" Box=\"b\"/></Renderer>"
    "</ParticleSystem></Root>\n";

const cMatrix33 kIdentity{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

ModelLocator Box(const char* name, const cVector3& centre, const cVector3& size) {
  // Zeroing the record first keeps the name terminated: strncpy copies at most one byte less than
  // the field holds, and the last byte stays 0 even when a long name is cut.
  ModelLocator r{};
  std::strncpy(r.mName, name, sizeof r.mName - 1);
  r.mPosition = centre;
  r.mSize = size;
  r.mAxes = kIdentity;
  return r;
}

// A plain copy of the particle fields that the tests look at. The size is the particle's width,
// and the alpha is the top byte of the packed colour scaled to 0..1.
struct Ripple {
  cVector3 position;
  float delay, size, alpha;
};

// Loads the ripple system before any test calls Pond, since LoadSettings binds that system by
// name. Tests then move an emitter with Frame or SetSpheres, let the water update, and count what
// Ripples finds.
class WaterTest : public ContentFolderTest {
 protected:
  void SetUp() override {
    ContentFolderTest::SetUp();
    // The array's size counts the terminating zero of the string, which is no part of the XML,
    // hence the - 1.
    std::vector<char> bytes(kSystems, kSystems + sizeof kSystems - 1);
    cFixedMemoryStream stream(bytes.data(), uint32_t(bytes.size()), int32_t(bytes.size()), kOpenRead);
    cXMLSerialiser serialiser(&stream, 0, 1.0f);
    serialiser.SetReportMask(cSerialiser::kSeverityMissing);
    ASSERT_TRUE(mLoader.Load(&serialiser));
    ASSERT_NE(mManager.FindSystem("RippleBox").Get(), nullptr) << mManager.GetCount();
  }
  // A pond whose surface lies at y 0 (1 deep, 10 x 10 round the origin).
  void Pond(std::vector<ModelLocator> boxes = {Box("WaterBox", {0, -0.5f, 0}, {10, 1, 10})}) {
    // The surface is the top face of the box: centre y -0.5 plus half the height of 1 gives 0.
    mWater.LoadSettings(boxes.data(), int32_t(boxes.size()), "SplashBox", "RippleBox", nullptr);
  }
  // Reads the live particles straight from the system's records, finding each field through the
  // layout instead of by a fixed offset. If the system is missing the result is empty.
  std::vector<Ripple> Ripples() {
    std::vector<Ripple> out;
    cParticleSystem* system = mManager.FindSystem("RippleBox").Get();
    if (system == nullptr) return out;
    const cFieldLayout& layout = system->GetLayout();
    cFieldLayout::Handle state, position, delay, width, colour;
    layout.GetField(state, ParticleChannel::kState);
    layout.GetField(position, ParticleChannel::kPosition);
    layout.GetField(delay, ParticleChannel::kDelay);
    layout.GetField(width, ParticleChannel::kWidth);
    layout.GetField(colour, ParticleChannel::kColour);
    for (int i = 0; i < layout.Count(); ++i) {
      char* r = layout.Record(i);
      // Slots that are not live are passed over, so the size of the result is the number of live
      // ripples.
      if (cFieldLayout::Field<uint32_t>(r, state) != kParticleLive) continue;
      out.push_back({cFieldLayout::Field<cVector3>(r, position), cFieldLayout::Field<float>(r, delay),
                     cFieldLayout::Field<float>(r, width),
                     float(cFieldLayout::Field<uint32_t>(r, colour) >> 24) / 255.0f});
    }
    return out;
  }
  // One frame of the owner: body from q to p, wheels as given.
  void Frame(WaterSplashEmitter& e, const cVector3& q, const cVector3& p, float size = 0.5f) {
    // Writing the old position directly sets where the move begins, whatever the frames before
    // did. SetSpheres must follow it, as that brings in the new position.
    e.mPosition = q;
    e.SetSpheres(p, size, nullptr, nullptr, 0);
    mWater.Update(1.0f / 60.0f);
  }

  // Members are destroyed in reverse order, so the water goes first, and the particle manager and
  // the handle table outlast both it and the loader.
  cHandleTable mTable{kHandleTableSlots};
  ParticleManager mManager{80};
  ParticleSystemLoader mLoader;
  WaterManager mWater;
};

TEST_F(WaterTest, BoxesComeFromTheirNamesAndOnlyWaterBindsTheRipples) {
  // Case does not matter and more words may follow, but both parts of the name are needed. The
  // reflecting mark must be a whole word: REFLECT after two spaces counts, Reflective does not.
  EXPECT_TRUE(IsWaterBoxName("waterBOX pond"));
  EXPECT_FALSE(IsWaterBoxName("Water"));
  EXPECT_TRUE(IsReflectingName("WaterBox  REFLECT"));
  EXPECT_FALSE(IsReflectingName("WaterBox Reflective"));
  std::vector<ModelLocator> none = {Box("Rain 1", {0, 0, 0}, {1, 1, 1})};
  // The ripple system is loaded and named here, yet it stays unbound because the list holds no
  // water box.
  mWater.LoadSettings(none.data(), 1, "SplashBox", "RippleBox", nullptr);
  EXPECT_EQ(mWater.GetBoxCount(), 0);
  EXPECT_FALSE(mWater.HasRippleSystem());
  mWater.SmallSplash({0, 0, 0}, 0);  // nothing to emit into
  // Loading again with one water box among the two binds the ripples. The rain box is passed over,
  // which makes the count 1, and the word Reflect in the name shows up as flag 1.
  Pond({Box("Rain 1", {0, 0, 0}, {1, 1, 1}), Box("WaterBox Reflect", {0, -0.5f, 0}, {10, 1, 10})});
  ASSERT_EQ(mWater.GetBoxCount(), 1);
  EXPECT_TRUE(mWater.HasRippleSystem());
  EXPECT_FLOAT_EQ(mWater.GetBoxes()[0].mSurfaceCentre.y, 0.0f);
  EXPECT_EQ(mWater.GetBoxes()[0].mFlags, 1u);
}

TEST_F(WaterTest, EntryAndSplashRules) {
  // The surface lies at y 0, and each row is one move of the body from fromY to toY. In the first
  // row it drops 0.6 through the surface, which gives 4 + 16 = 20 ripples. The second row starts
  // below the surface and drops only 0.05, so it enters the water without plunging or splashing.
  struct Case {
    const char* what;
    float fromY, toY;
    bool wasIn;
    size_t ripples;
    bool inWater, plunging;
  } cases[] = {
      {"falling in makes four big ripples and a ring of 16", 0.5f, -0.1f, false, 20, true, true},
      {"driving in at the surface makes none", -0.05f, -0.1f, false, 0, true, false},
      {"already in the water: no second splash", 0.5f, -0.1f, true, 0, true, true},
      {"a previous height of exactly 0 places no splash", 0.0f, -0.5f, false, 0, true, true},
      {"falling above the surface only plunges", 2.5f, 2.0f, false, 0, false, true},
      {"falling high above does nothing", 9.0f, 8.0f, false, 0, false, false},
  };
  Pond();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Ripples left by the row before would otherwise be counted in this one.
    mManager.FindSystem("RippleBox").Get()->KillAllParticles();
    WaterSplashEmitter e(4, 0, &mWater);
    // Sets the state before the move by hand, so that the third row can start in the water while
    // its height is still 0.5.
    e.mInWater = c.wasIn ? 1 : 0;
    Frame(e, {0, c.fromY, 0}, {0, c.toY, 0});
    EXPECT_EQ(Ripples().size(), c.ripples);
    EXPECT_EQ(e.mInWater, c.inWater ? 1u : 0u);
    EXPECT_EQ(e.mPlunging, c.plunging ? 1u : 0u);
    EXPECT_EQ(e.mActive, 0u);
    // The emitter registered itself when it was constructed. Taking it out leaves the next row
    // with only its own.
    mWater.RemoveEmitter(&e);
  }
}

TEST_F(WaterTest, TheBigSplashLandsWhereTheFallCrossesTheSurface) {
  Pond();
  WaterSplashEmitter e(4, 0, &mWater);
  // The height goes from 0.5 to -0.1 and crosses 0 after 0.5 / 0.6 = 5/6 of the move. In x that is
  // 1 + 0.6 x 5/6 = 1.5, the value checked below.
  Frame(e, {1, 0.5f, 0}, {1.6f, -0.1f, 0});
  std::vector<Ripple> ripples = Ripples();
  ASSERT_EQ(ripples.size(), 20u);
  std::vector<float> bigDelays;
  for (const Ripple& r : ripples)
    if (r.size > 0.0f) bigDelays.push_back(r.delay);
  // The order of the particle slots is not part of the rule, so the delays are sorted first. They
  // are then checked as steps of 0.11: the second at 0.11 and the fourth at 3 x 0.11 = 0.33.
  std::sort(bigDelays.begin(), bigDelays.end());
  ASSERT_EQ(bigDelays.size(), 4u);
  EXPECT_NEAR(bigDelays[1], 0.11f, 1e-6f);
  EXPECT_NEAR(bigDelays[3], 0.33f, 1e-6f);
  // Mended: the point is 5/6 of the way down (where the height crosses 0),
  // not 1.2 times the move.
  for (const Ripple& r : ripples) {
    if (r.size == 0.0f) continue;
    EXPECT_NEAR(r.position.x, 1.5f, 1e-5f);
    EXPECT_NEAR(r.position.y, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(r.size, 0.25f * 0.5f);
  }
  // A fall of 0.6 per frame gives the full ring: within 8 x size of the point.
  for (const Ripple& r : ripples) {
    if (r.size > 0.0f) continue;
    // The distance is taken in the plane of the water only. With a size of 0.5 the ring may reach
    // 8 x 0.5 = 4 from the splash point, with a little room for rounding.
    EXPECT_LE(std::hypot(r.position.x - 1.5f, r.position.z), 8.0f * 0.5f + 1e-4f);
    EXPECT_GE(r.delay, 0.3f);
    EXPECT_NEAR(r.alpha, 0.4f, 0.01f);
  }
}

TEST_F(WaterTest, AWheelCrossingLeavesOneRippleThenStaysQuiet) {
  Pond();
  WaterSplashEmitter e(4, 2, &mWater);
  const float radii[2] = {0.3f, 0.3f};
  cVector3 wheels[2] = {{0, 0.1f, 0}, {20, 0.1f, 0}};  // the second is outside
  // Giving the same spheres twice makes the previous and the present wheel positions equal, so the
  // first update sees no wheel moving and leaves no ripple.
  e.SetSpheres({0, 0.2f, 0}, 1.0f, wheels, radii, 2);
  e.SetSpheres({0, 0.2f, 0}, 1.0f, wheels, radii, 2);
  mWater.Update(0.0f);
  ASSERT_EQ(Ripples().size(), 0u);
  size_t expected = 0;
  // The first wheel starts at 0.1, so each of these heights puts it on the other side of the
  // surface. The body stays at 0.2 and the second wheel at x 20, beyond the pond's edge at 5, so
  // neither adds a ripple.
  const float steps[] = {-0.1f, 0.1f, -0.1f, 0.1f, -0.1f, 0.1f, -0.1f, 0.1f};
  for (int frame = 0; frame < 8; ++frame) {
    wheels[0].y = steps[frame];
    e.SetSpheres({0, 0.2f, 0}, 1.0f, wheels, radii, 2);
    mWater.Update(0.05f);
    // Quiet for 0.1 s: every frame crosses, every other one ripples.
    if (frame % 2 == 0) ++expected;
    EXPECT_EQ(Ripples().size(), expected) << "frame " << frame;
  }
}

TEST_F(WaterTest, TheFirstReflectingBoxUnderTheOwnerReflects) {
  // The surfaces lie at 0, -1 and 0. The reflecting box is chosen by list order, so the second box
  // wins although the third is higher, while the water height comes from the highest surface of
  // them all.
  Pond({Box("WaterBox", {0, -0.5f, 0}, {10, 1, 10}), Box("WaterBox Reflect", {0, -1.5f, 0}, {10, 1, 10}),
        Box("WaterBox Reflect", {0, -0.5f, 0}, {10, 1, 10})});
  WaterSplashEmitter e(4, 0, &mWater);
  Frame(e, {0, 2, 0}, {0, 2, 0});
  ASSERT_NE(e.mpReflectingBox, nullptr);
  EXPECT_EQ(e.mpReflectingBox, &mWater.GetBoxes()[1]);
  EXPECT_FLOAT_EQ(e.mWaterHeight, 0.0f);  // the highest surface under the owner
  // At x 30 the owner is over no box, so the pointer and the height of the frame before must both
  // be reset and not kept.
  Frame(e, {30, 2, 0}, {30, 2, 0});
  EXPECT_EQ(e.mpReflectingBox, nullptr);
  EXPECT_EQ(e.mWaterHeight, WaterSplashEmitter::kLowestFloat);
}

TEST_F(WaterTest, ThirtyTwoEmittersAtMostAndAnUnknownRemovalChangesNothing) {
  std::vector<std::unique_ptr<WaterSplashEmitter>> emitters;
  // Each constructor registers its emitter with the manager. The 33rd finds all 32 slots taken and
  // is left out, which the removals below must cope with.
  for (int i = 0; i < 33; ++i) emitters.push_back(std::make_unique<WaterSplashEmitter>(1, 0, &mWater));
  EXPECT_EQ(mWater.GetEmitterCount(), 32);
  EXPECT_FALSE(mWater.AddEmitter(emitters[0].get()));  // already there
  WaterSplashEmitter stranger(1, 0, nullptr);
  mWater.RemoveEmitter(&stranger);
  mWater.RemoveEmitter(emitters[32].get());  // the refused one
  EXPECT_EQ(mWater.GetEmitterCount(), 32);
  mWater.RemoveEmitter(emitters[5].get());
  EXPECT_EQ(mWater.GetEmitterCount(), 31);
  // Later emitters move down by one and keep their order, so slot 5 now holds the former sixth.
  EXPECT_EQ(mWater.GetEmitter(5), emitters[6].get());
  // This also goes over the refused emitter and the one already removed, so the count must not
  // drop for them.
  for (auto& e : emitters) mWater.RemoveEmitter(e.get());
  EXPECT_EQ(mWater.GetEmitterCount(), 0);
  mWater.RemoveEmitter(emitters[0].get());
  EXPECT_EQ(mWater.GetEmitterCount(), 0);
}

}  // namespace

namespace {

// The splash tunables go out and come back by name; a value that is not a
// number is said and never comes back as one.
bool SaveTunables(std::vector<char>& memory, int32_t* length) {
  cFixedMemoryStream stream(memory.data(), static_cast<uint32_t>(memory.size()), 0, kOpenWrite);
  cBinSerialiser serialiser(&stream, 0, 1.0f);
  if (!serialiser.Open()) return false;
  const bool ok = WaterManager::SerialiseTunables(serialiser);
  // Closing comes before the length is read, so that the length covers the finished data.
  serialiser.Close();
  *length = stream.GetLength();
  return ok;
}

bool LoadTunables(std::vector<char>& memory, int32_t length) {
  // The length limits reading to what was saved, not to the whole buffer of 4096 bytes.
  cFixedMemoryStream stream(memory.data(), static_cast<uint32_t>(memory.size()), length, kOpenRead);
  cBinSerialiser serialiser(&stream, 0, 1.0f);
  if (!serialiser.Open()) return false;
  const bool ok = WaterManager::SerialiseTunables(serialiser);
  serialiser.Close();
  return ok;
}

TEST(WaterTunablesTest, TheTunablesRoundTripAndANanIsRefused) {
  // This is the one shared set of tunables, so changes made here would reach other tests. That is
  // why the defaults are put back at the end.
  SplashTunables& t = GetSplashTunables();
  const SplashTunables defaults;
  std::vector<char> memory(4096);
  int32_t length = 0;
  t.mParticleCount = 7;
  t.mVelHoriz = 2.5f;
  t.mRippleCount = 9;
  t.mBigAlpha[3] = 0.125f;
  ASSERT_TRUE(SaveTunables(memory, &length));
  // Wipes the changed values before loading, so that a 7 or a 9 seen afterwards can only have come
  // from the memory.
  t = defaults;
  ASSERT_TRUE(LoadTunables(memory, length));
  EXPECT_EQ(t.mParticleCount, 7);
  EXPECT_EQ(t.mVelHoriz, 2.5f);
  EXPECT_EQ(t.mRippleCount, 9);
  EXPECT_EQ(t.mBigAlpha[3], 0.125f);
  EXPECT_EQ(t.mVelMag, defaults.mVelMag);

  // One value that cannot be saved stands beside one that can. Saving reports failure but still
  // writes the rest, so the 0.5 comes back while the NaN does not.
  t.mVelMag = std::nanf("");
  t.mBigDelay = 0.5f;
  EXPECT_FALSE(SaveTunables(memory, &length)) << "a NaN is said while saving";
  t = defaults;
  LoadTunables(memory, length);
  EXPECT_TRUE(std::isfinite(t.mVelMag)) << "no NaN comes back";
  EXPECT_EQ(t.mBigDelay, 0.5f) << "the other values are read";
  t = defaults;
}

}  // namespace
