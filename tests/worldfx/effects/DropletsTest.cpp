// Screen droplets, blood on the lens and the ground, lens droplets and the
// heat-haze grid: their bookkeeping without a device.
#include <cmath>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "anim/RiderAnimManager.h"
#include "physics/body/BodyContact.h"
#include "render/camera/Camera.h"
#include "vehicles/Rider.h"
#include "vehicles/VehicleDoubles.h"
#include "world/LocatorLights.h"
#include "world/WorldHooks.h"
#include "worldfx/effects/DistortionEffect.h"
#include "worldfx/effects/Droplets.h"
#include "worldfx/effects/ScreenDroplets.h"
#include "worldfx/effects/Weather.h"
#include "worldfx/effects/cLensDroplets.h"

namespace {

// Aggregate initialisation fills the fields by position, so a field added or moved in
// DropletSettings shifts these numbers, possibly without an error. Each test takes its own copy
// and changes single fields by name.
DropletSettings Rainy() {
  return DropletSettings{0.04f, 0.015f, 0.6f, 0.3f, 0.065f, 0.02f, 0.3f, 0.1f, 0.1f, {1, 1, 1, 0}};
}

// ---- Screen droplets ---------------------------------------------------------------------------

TEST(ScreenDroplets, FacingDecidesTheChance) {
  struct Case {
    const char* what;
    cVector3 motion;
    int32_t live;  // after 10 updates
  } cases[] = {
      {"into the lens: one per update", {0, 0, -1}, 10},
      {"along the view: none", {0, 0, 1}, 0},
      {"no motion: none", {0, 0, 0}, 0},
  };
  RenderCamera camera;  // looks along +z
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DropletSettings settings = Rainy();
    // Each case gets a new set, since live droplets and the cursor would otherwise carry over from
    // the case before.
    ScreenDroplets set(&settings);
    set.SetAmount(1.0f);
    set.SetMotion(c.motion);
    // Ten updates last about 0.17 s. At the fade the next test measures, 102 of opacity per
    // second, a droplet loses only about 17 of 255 in that time, so the early ones still count at
    // the end.
    for (int i = 0; i < 10; ++i) set.Step(1.0f / 60.0f, camera);
    EXPECT_EQ(set.GetLiveCount(), c.live);
    // The ring starts at slot 0 and moves on one slot per droplet spawned, so before it wraps the
    // cursor equals the live count.
    EXPECT_EQ(set.GetCursor(), c.live);
  }
}

// With no big droplets and no spread in alpha, every droplet lands at the same opacity, which
// makes the fade exact enough to check.
TEST(ScreenDroplets, TheRingStopsOnAVisibleDropletAndDropletsFade) {
  DropletSettings settings = Rainy();
  settings.BigChance = 0.0f;  // the snow variant: never a big one
  settings.Alpha = 0.6f;
  settings.AlphaVar = 0.0f;
  ScreenDroplets set(&settings);
  RenderCamera camera;
  set.SetAmount(1.0f);
  set.SetMotion({0, 0, -1});
  set.Step(0.001f, camera);
  EXPECT_EQ(set.GetDroplet(0).mColour >> 24, 153u);  // 0.6 of 255, never the big alpha
  // The 150 steps of 1 ms take 0.15 s and cost the oldest droplet about 15 of its 153, so none has
  // gone when the ring wraps. The cursor then finds slot 0 still visible and waits there instead
  // of overwriting it.
  for (int i = 0; i < 149; ++i) set.Step(0.001f, camera);
  EXPECT_EQ(set.GetLiveCount(), ScreenDroplets::kCount);  // the ring wrapped onto live drops
  EXPECT_EQ(set.GetCursor(), 0);
  // Amount 0 stops new droplets, so from here the live count can only fall.
  set.SetAmount(0.0f);
  set.Step(1.0f, camera);
  EXPECT_EQ(set.GetLiveCount(), ScreenDroplets::kCount);  // 153 - 102 still above 0
  // This takes another 51, and 102 + 51 = 153 empties even the newest droplet.
  set.Step(0.5f, camera);
  EXPECT_EQ(set.GetLiveCount(), 0);  // gone 1.5 s after landing
}

TEST(ScreenDroplets, ADropletIsAQuadAlongItsDirection) {
  DropletSettings settings = Rainy();
  ScreenDroplets set(&settings);
  ScreenDroplet d{};
  // The position, sizes and colour are given but the direction is not, so the checks below use
  // mDirection instead of fixed corners. The top byte of the colour, 0x80, becomes the opacity of
  // 128.
  set.SpawnDroplet(d, 0.25f, -0.5f, 0.1f, 0.2f, 0x80FFFFFFu, 0.75f);
  EXPECT_EQ(d.mActive, 1);
  EXPECT_FLOAT_EQ(d.mOpacity, 128.0f);
  EXPECT_NEAR(d.mDirection.Length(), 1.0f, 1e-5f);
  // Corners 0 and 3 lie diagonally opposite, so their midpoint is the centre of the quad whatever
  // the direction.
  const cVector3 mid = (d.mCorners[0] + d.mCorners[3]) * 0.5f;
  EXPECT_NEAR(mid.x, 0.25f, 1e-5f);
  EXPECT_NEAR(mid.y, -0.5f, 1e-5f);
  // Corner 2 is corner 0 moved twice the length along the direction.
  EXPECT_NEAR(d.mCorners[2].x - d.mCorners[0].x, 0.4f * d.mDirection.x, 1e-5f);
  // The last argument scales only the y of the corners; mDirection itself stays a unit vector. At
  // 0.75 a droplet pointing straight up spans 0.3 instead of 0.4.
  EXPECT_NEAR(d.mCorners[2].y - d.mCorners[0].y, 0.4f * d.mDirection.y * 0.75f, 1e-5f);
}

// ---- Blood -------------------------------------------------------------------------------------

BloodRiderState Hit(float deltaSq, cVector3 at = {0, 0, 0}, float speed = 5.0f) {
  // One frame of a thrown rider touching flat ground. The strength is a squared velocity change,
  // so 400 means a jump of 20. The default speed of 5 counts as still moving, which holds back the
  // pool.
  BloodRiderState s;
  s.mRagdollActive = true;
  s.mMaxVelocityDeltaSq = deltaSq;
  s.mTouchingWorld = true;
  s.mHasContact = true;
  s.mContactNormal = cVector3(0, 1, 0);
  s.mAverageSpeed = speed;
  s.mPosition = at;
  return s;
}

// Track takes one frame and returns the flash, while the blood amount is kept inside. A strength
// of 50 is too soft and 100 counts. The first hit that counts fixes the amount: 400 then 800 stays
// at 0.75, but 50 then 400 still gives 0.75 because the 50 left it unset. It tops out at 1, so
// 2000 gives no more than 800.
TEST(Droplets, HardHitsSetTheAmountOnceAndFlashForHalfASecond) {
  struct Case {
    float first, second, amount;
  } cases[] = {{400, 0, 0.75f}, {800, 0, 1.0f}, {2000, 0, 1.0f}, {400, 800, 0.75f}, {50, 400, 0.75f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    Droplets blood;
    blood.Init(1, nullptr);
    EXPECT_FLOAT_EQ(blood.Track(0, Hit(c.first), 0.1f, 0, 0.0f), c.first > 50 ? 1.0f : 0.0f);
    if (c.second > 0) blood.Track(0, Hit(c.second), 0.1f, 0, 0.0f);
    EXPECT_FLOAT_EQ(blood.GetBloodAmount(), c.amount);
  }
  Droplets blood;
  blood.Init(1, nullptr);
  // The frame of the hit itself counts towards the time, giving 0.2, 0.4 and 0.6 s. Steps of 0.2
  // pass the half second without landing on it, so rounding cannot decide the result.
  EXPECT_FLOAT_EQ(blood.Track(0, Hit(100), 0.2f, 0, 0), 1.0f);
  EXPECT_FLOAT_EQ(blood.Track(0, Hit(0), 0.2f, 0, 0), 1.0f);    // still sliding, 0.4 s
  EXPECT_FLOAT_EQ(blood.Track(0, Hit(0), 0.2f, 0, 0), 0.0f);    // 0.6 s: over
  EXPECT_FLOAT_EQ(blood.Track(0, Hit(100), 0.2f, 0, 0), 1.0f);  // a new hit restarts it
}

TEST(Droplets, SplatSpacingAndThePool) {
  Droplets blood;
  blood.Init(2, nullptr);
  blood.Track(1, Hit(100, {0, 0, 0}), 0.1f, 0, 3.0f);
  EXPECT_EQ(blood.GetRecord(1).mSplats[0].mUsed, 1);
  // This hit is as strong as the first, so only the distance to the earlier splat rejects it. It
  // leaves no time behind either: the time read below is 3.2, not 3.1.
  blood.Track(1, Hit(100, {5, 0, 0}), 0.1f, 0, 3.1f);
  EXPECT_EQ(blood.GetRecord(1).mSplats[1].mUsed, 0);  // 5 units: too near
  blood.Track(1, Hit(100, {12, 0, 0}), 0.1f, 0, 3.2f);
  EXPECT_EQ(blood.GetRecord(1).mSplats[1].mUsed, 1);
  EXPECT_FLOAT_EQ(blood.GetSplatTime(1), 3.2f);
  EXPECT_EQ(blood.GetRecord(1).mPoolUsed, 0);
  // A pool needs a body at rest after a hard hit. The speed of 0.05 passes as rest, and the first
  // scale is a tenth of the blood amount, so it follows the strength of the hit that set it.
  blood.Track(1, Hit(0, {12, 0, 0}, 0.05f), 0.1f, 0, 4.0f);  // at rest
  EXPECT_EQ(blood.GetRecord(1).mPoolUsed, 1);
  EXPECT_NEAR(blood.GetPoolScale(1), 0.1f * blood.GetBloodAmount(), 1e-6f);

  // A body at rest before any hard hit gets no pool.
  Droplets quiet;
  quiet.Init(1, nullptr);
  quiet.Track(0, Hit(10, {0, 0, 0}, 0.0f), 0.1f, 0, 0);
  EXPECT_EQ(quiet.GetRecord(0).mPoolUsed, 0);
}

TEST(Droplets, ReplayShowsRecordsFromTheirTimesAndResetClearsEveryViewport) {
  Droplets blood;
  blood.Init(2, nullptr);
  // Both viewports get a splat at 2.0, so the replay can be tried on either side of that time and
  // Reset has two records to clear.
  blood.Track(0, Hit(100), 0.1f, 0, 2.0f);
  blood.Track(1, Hit(100), 0.1f, 0, 2.0f);
  blood.UpdateReplayVisibility(1.9f);
  EXPECT_EQ(blood.GetSplatVisible(0), 0.0f);
  blood.UpdateReplayVisibility(2.01f);
  EXPECT_EQ(blood.GetSplatVisible(0), 1.0f);
  blood.Reset();
  EXPECT_EQ(blood.GetSplatVisible(0), 0.0f);
  EXPECT_EQ(blood.GetBloodAmount(), 0.0f);
  // Mended: the second viewport's record goes too.
  EXPECT_EQ(blood.GetRecord(0).mSplats[0].mUsed, 0);
  EXPECT_EQ(blood.GetRecord(1).mSplats[0].mUsed, 0);
  EXPECT_EQ(blood.GetRecord(1).mHit, 0);
  EXPECT_EQ(blood.GetSplatTime(0), Droplets::kNone);
}

// Mended: the blood read the rider's own ragdoll test, which holds only for a
// bail the player asked for, so a crash that threw the rider never bled.
TEST(Droplets, ARiderThrownByAnyCrashCountsAsARagdoll) {
  // The object list and the contact pool are set up before the vehicle and rider are built. The
  // inner braces destroy those objects before the two are shut down in reverse order.
  ASSERT_TRUE(ObjectList::InitDefaults());
  ASSERT_TRUE(BodyContact::InitPool(BodyContact::kPoolSize));
  {
    vehicles_test::CallLog log;
    vehicles_test::FakeServices services(&log);
    vehicles_test::RecordingPlayer player(&log);
    player.mbHasRider = true;
    vehicles_test::ScriptedVehicle vehicle(&player, &log);
    Rider rider(&player, &vehicle, 2);
    ASSERT_NE(rider.GetAnimManager(), nullptr);
    rider.GetAnimManager()->mpRagdoll = &rider.mRagdoll;
    rider.mRagdoll.mbActive = 1;
    for (const int32_t reason : {1, 4, Rider::kCrashBailAsked}) {
      SCOPED_TRACE(reason);
      // Clearing the flag makes each reason start from an uncrashed vehicle, so a pass cannot come
      // from the reason before it.
      vehicle.Model().mbCrashed = 0;
      vehicle.Model().TriggerCrash(reason);
      EXPECT_TRUE(Droplets::ReadRider(rider).mRagdollActive);
    }
    // The vehicle is still crashed here, so this shows that the ragdoll's own active flag is
    // needed as well.
    rider.mRagdoll.mbActive = 0;
    EXPECT_FALSE(Droplets::ReadRider(rider).mRagdollActive);
    // The link made by hand above is undone before the rider and its manager are destroyed.
    rider.GetAnimManager()->mpRagdoll = nullptr;
  }
  BodyContact::ResetPool();
  ObjectList::Shutdown();
}

TEST(Droplets, ClipPlanesFaceAlongTheDirection) {
  const cVector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const float half[3] = {1, 2, 3};
  cPlane planes[3];
  // An axis that points against n is flipped, as y is here. Then d is the half size minus normal
  // dot centre: 2 - (-1) = 3 for y and 3 - 1 = 2 for z. A point in the box thus gives normal dot p
  // + d of 0 or more. The x axis is square to n, so its sign is left unchecked.
  BuildBoxClipPlanes({1, 1, 1}, axes, half, {0, -1, 1}, planes);
  EXPECT_FLOAT_EQ(planes[1].normal.y, -1.0f);  // turned to face n
  EXPECT_FLOAT_EQ(planes[1].d, 2.0f + 1.0f);
  EXPECT_FLOAT_EQ(planes[2].normal.z, 1.0f);
  EXPECT_FLOAT_EQ(planes[2].d, 3.0f - 1.0f);
}

// ---- Lens droplets -----------------------------------------------------------------------------

TEST(LensDroplets, SpawnRulesAndClampedPatches) {
  cLensDroplets lens;
  lens.Reset();
  lens.SetFactors(1.0f, 0.0f);
  lens.Update(0.01f);
  EXPECT_EQ(lens.GetLiveCount(), 1);  // chance 1 per frame
  for (int i = 0; i < 200; ++i) lens.Spawn(0.0f, 0xFF000000u, 1.0f);
  EXPECT_EQ(lens.GetLiveCount(), cLensDroplets::kCount);  // a full pool skips
  // Slot 0 holds the drop that Update made with its own colour, so the check of the black ones
  // starts at 1.
  for (int32_t i = 1; i < cLensDroplets::kCount; ++i) {
    const LensDroplet& d = lens.GetDrop(i);
    EXPECT_EQ(d.mColour & 0x00FFFFFFu, 0x00606060u);  // channels raised to 96
    for (const cVector2& uv : d.mUV) {
      EXPECT_GE(uv.x, 0.0f);
      EXPECT_GE(uv.y, 0.0f);
    }
  }
  lens.Reset();
  EXPECT_EQ(lens.GetLiveCount(), 0);
  // Spray drops land in the lower part of the screen up to the limit.
  for (int i = 0; i < 50; ++i) lens.Spawn(0.3f, 0xFFFFFFFFu, 0.6f);
  for (int32_t i = 0; i < 50; ++i) EXPECT_LE(lens.GetDrop(i).mPositions[0].y, -1.0f + 2.0f * 0.6f + 1e-5f);
}

TEST(LensDroplets, StillDropsStayAndRunningDropsSlideDown) {
  cLensDroplets lens;
  lens.Reset();
  int32_t still = -1, running = -1;
  // Whether a drop runs is settled at spawn and varies, so drops are made until one of each kind
  // turns up. Reading slot i right after spawn i relies on an empty pool filling its slots in
  // order.
  for (int i = 0; i < 100 && (still < 0 || running < 0); ++i) {
    lens.Spawn(0.5f, 0xFFFFFFFFu, 1.0f);
    const LensDroplet& d = lens.GetDrop(i);
    if (d.mUpperSpeed == 0.0f && d.mLowerSpeed == 0.0f && still < 0) still = i;
    if (d.mLowerSpeed > 0.0f && running < 0) running = i;
  }
  ASSERT_GE(still, 0);
  ASSERT_GE(running, 0);
  const float stillY = lens.GetDrop(still).mPositions[0].y;
  const float runningY = lens.GetDrop(running).mPositions[0].y;
  lens.Update(0.05f);
  EXPECT_FLOAT_EQ(lens.GetDrop(still).mPositions[0].y, stillY);
  EXPECT_LT(lens.GetDrop(running).mPositions[0].y, runningY);
  // Every drop is gone within 0.75 s.
  for (int i = 0; i < 20; ++i) lens.Update(0.05f);
  EXPECT_EQ(lens.GetLiveCount(), 0);
}

TEST(LensDroplets, TheRainFactorComesFromFacingTheRain) {
  const cMatrix33 identity{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  ModelLocator box{};
  std::snprintf(box.mName, sizeof box.mName, "GlobalWeather Rain 1");
  box.mSize = cVector3(1, 1, 1);
  box.mAxes = identity;
  WeatherManager weather(1, &box, 1, nullptr, "Sprites/Particles2", nullptr, nullptr);
  SetWeatherManager(&weather);
  cVector3 rain = weather.GetRainSettings().mVelocity;
  rain.Normalise();
  cLensDroplets lens;
  // The factor is (1 - cosine) / 2 between the view and the rain: looking against the rain gives
  // 1, along it 0.
  lens.Measure({0, 0, 0}, rain * -1.0f);
  EXPECT_NEAR(lens.GetRainFactor(), 1.0f, 1e-5f);
  lens.Measure({0, 0, 0}, rain);
  EXPECT_EQ(lens.GetRainFactor(), 0.0f);
  // Swapping x and y and negating one makes the dot product with the rain 0, whatever its
  // direction.
  const cVector3 side = cVector3(rain.y, -rain.x, 0);  // across the rain: half
  lens.Measure({0, 0, 0}, side);
  EXPECT_NEAR(lens.GetRainFactor(), 0.5f, 1e-5f);
  // A factor of 0.05 or less is none: (1 - 0.92) / 2 = 0.04.
  const cVector3 almost = rain * 0.92f + side * std::sqrt(1.0f - 0.92f * 0.92f);
  lens.Measure({0, 0, 0}, almost);
  EXPECT_EQ(lens.GetRainFactor(), 0.0f);
  // The manager is a local object, so the global pointer must be cleared before the test returns.
  SetWeatherManager(nullptr);
  lens.Measure({0, 0, 0}, rain * -1.0f);
  EXPECT_EQ(lens.GetRainFactor(), 0.0f);  // no weather: no rain
}

// ---- Distortion grid ---------------------------------------------------------------------------

TEST(DistortionEffect, LayerDepthsFollowTheStrength) {
  // The rows fit a first depth of (1 + strength) / 2, with the others in thirds of the way from
  // there to 1. For strength 0 that is 0.5, then 0.5 + 0.5 / 3 = 0.667 and 0.833.
  struct Case {
    float strength, d0, d1, d2;
  } cases[] = {{1, 1, 1, 1}, {0, 0.5f, 0.6666667f, 0.8333333f}, {-1, 0, 0.3333333f, 0.6666667f}};
  DistortionEffect effect;
  for (const Case& c : cases) {
    effect.SetStrength(c.strength);
    EXPECT_NEAR(effect.GetLayerDepth(0), c.d0, 1e-6f);
    EXPECT_NEAR(effect.GetLayerDepth(1), c.d1, 1e-6f);
    EXPECT_NEAR(effect.GetLayerDepth(2), c.d2, 1e-6f);
  }
}

TEST(DistortionEffect, TheGridShimmersSmoothlyOrJittersByStrength) {
  DistortionEffect effect;
  ASSERT_TRUE(effect.Create(1, 16, 16, 8, 8));
  // Eight by eight cells need 9 * 9 = 81 vertices and 64 * 4 = 256 indices. Vertices run down each
  // column, so the right-hand neighbour of vertex 0 is 9, and the first quad is 0, 1, 10, 9.
  EXPECT_EQ(effect.GetVertexCount(), 81);
  EXPECT_EQ(effect.GetIndexCount(), 256);
  EXPECT_EQ(std::vector<uint16_t>(effect.GetIndices(), effect.GetIndices() + 4), (std::vector<uint16_t>{0, 1, 10, 9}));
  effect.SetStrength(0.0f);
  // The counter is static and shared by all effects, so only its change is compared.
  const uint32_t before = DistortionEffect::ShimmerCounter();
  effect.Disturb();
  effect.Disturb();  // two viewports: two steps a frame
  EXPECT_EQ(DistortionEffect::ShimmerCounter(), before + 2);
  const DistortionEffect::GridVertex* layer = effect.GetLayer(1);
  for (int32_t i = 0; i <= 8; ++i) {
    EXPECT_FLOAT_EQ(layer[i * 9].mUV.x, float(i) / 8.0f);  // the top row never moves
    EXPECT_FLOAT_EQ(layer[i * 9 + 4].mUV.y, 0.5f);         // v stays
    EXPECT_LE(std::fabs(layer[i * 9 + 4].mUV.x - float(i) / 8.0f), 0.007f);
    EXPECT_FLOAT_EQ(layer[i * 9 + 4].mPosition.z, effect.GetLayerDepth(1));
  }
  // Above 0 the grid jitters instead and leaves the counter alone. The layer pointer stays in use,
  // as Disturb rewrites the same vertices.
  effect.SetStrength(0.5f);
  effect.Disturb();
  EXPECT_EQ(DistortionEffect::ShimmerCounter(), before + 2);
  for (int32_t v = 0; v < 81; ++v) {
    const DistortionEffect::GridVertex& g = layer[v];
    const float du = g.mUV.x - float(v / 9) / 8.0f, dv = g.mUV.y - float(v % 9) / 8.0f;
    EXPECT_LE(std::fabs(du), 0.005f);
    EXPECT_NEAR(du, dv, 1e-6f);  // one number for both
  }
}

}  // namespace
