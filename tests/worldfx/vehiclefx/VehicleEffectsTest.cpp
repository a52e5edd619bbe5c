// The vehicle effects family on a fake vehicle: skid strips per wheel, fire
// trails with their gap, ground spray by turning side, the stop flag and
// the lights' hiding, and the families' differences.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "particles/EffectEmitter.h"
#include "world/SurfaceMaterials.h"
#include "world/WorldHooks.h"
#include "worldfx/effects/ScreenDroplets.h"
#include "worldfx/effects/SkidMarkManager.h"
#include "worldfx/effects/StripRenderer.h"
#include "worldfx/effects/TrailManager.h"
#include "worldfx/halos/Halos.h"
#include "worldfx/vehiclefx/VehicleEffects.h"
#include "worldfx/vehiclefx/VehicleEmitters.h"

namespace {

// Runs the vehicle effect families against a hand-filled vehicle state and checks what they leave
// in the skid, trail, halo and droplet objects, with fakes recording fire strip registration and
// emitter calls. The fixture gathers those objects in one effects world and installs it globally,
// which has to happen before a test builds and initialises its effects. Place then fills the
// wheels, single tests bend individual fields, and the update calls turn that state into strips,
// rings and trails. The installed world and the skid cheat are shared beyond one test, so teardown
// resets both.
const cVector3 kUp(0.0f, 1.0f, 0.0f);

class FakeFireStrips : public FireStripRenderer {
 public:
  bool Add(void* source) override {
    added.push_back(source);
    return true;
  }
  void Remove(void* source) override { removed.push_back(source); }
  std::vector<void*> added, removed;
};

// Records what the effects ask of their emitter.
class FakeEmitter : public EffectEmitter {
 public:
  explicit FakeEmitter(std::vector<std::string>* calls) : EffectEmitter(&mVehicle), mpCalls(calls) {}
  void SetupAll() override { mpCalls->push_back("setup"); }
  void Load() override { mpCalls->push_back("load"); }
  void StopAll() override { mpCalls->push_back("stop"); }
  // The stop flag is folded into the recorded text, so one list checks both the order of the calls
  // and the flag each update received.
  void Update(float, uint32_t stop) override { mpCalls->push_back(stop != 0 ? "update stopped" : "update"); }

 private:
  EmitterVehicle mVehicle;
  std::vector<std::string>* mpCalls;
};

class NamedPoints : public PointSet {
 public:
  // The match is exact, including case, and the first entry wins. The pointer leads into the
  // vector, so points must not change while a caller still holds it.
  const cVector3* FindPoint(const char* name) const override {
    for (const auto& p : points)
      if (p.first == name) return &p.second;
    return nullptr;
  }
  std::vector<std::pair<std::string, cVector3>> points;
};

class VehicleEffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(skids.Init(SkidMarkManager::kStrips, SkidMarkManager::kPointsPerStrip));
    skids.ResetAll();
    ASSERT_TRUE(trails.Init(TrailManager::kTrails));
    world.mpSkidMarks = &skids;
    world.mpTrails = &trails;
    world.mpFireStrips = &fire;
    world.mpHalos = &halos;
    world.mpDroplets = &droplets;
    // The installed world is a fixture member, so the global pointer would dangle after the test
    // if TearDown did not clear it.
    SetVehicleEffectsWorld(&world);

    dirt = kDefaultSurfaceEffects;
    dirt.mSkidType = kWheelSkidDirt;
    dirt.mSkidColour = PackedColour(0xFF808080u);
    dirt.mSprayType = kWheelSprayMud;
    dirt.mSprayColour = PackedColour(0xFF604020u);
    dirt.mSprayVel = 3.0f;  // the trails drop points slower than 5 mph
    dirt.mSprayVelRand = 0.5f;
    // Bare ground keeps the default values but leaves neither skid nor spray, so a wheel standing
    // on it should contribute nothing.
    bare = kDefaultSurfaceEffects;
    bare.mSkidType = kWheelSkidNone;
    bare.mSprayType = kWheelSprayNone;
  }
  void TearDown() override {
    SetVehicleEffectsWorld(nullptr);
    SetCheatAlwaysSkid(false);
  }
  // Every wheel on the ground on `material`, moving forward at `speed`.
  void Place(int32_t wheels, const SurfaceEffects* material, float speed) {
    car.mWheelCount = wheels;
    for (int32_t i = 0; i < wheels; ++i) {
      EffectsWheel& w = car.mWheels[i];
      w.mbInContact = 1;
      // Only the pointer is stored: the material has to outlive the updates that read it.
      w.mpMaterial = material;
      // Even wheels sit at x -0.5 and odd ones at 0.5; wheels 0 and 1 are at z 1 and the rest at z
      // -1. Wheel 2, for instance, touches at (-0.5, 0, -1).
      w.mContactPosition = {i % 2 == 0 ? -0.5f : 0.5f, 0.0f, i < 2 ? 1.0f : -1.0f};
      // The centre is derived once, one radius above the contact point; a test that later changes
      // the radius or the contact leaves it as it was.
      w.mCentre = w.mContactPosition + kUp * w.mRadius;
    }
    car.mVelocity = {0.0f, 0.0f, speed};
    car.mCameraDistance = 5.0f;
    car.mbAllWheelsOnGround = 1;
  }

  SkidMarkManager skids;
  TrailManager trails;
  FakeFireStrips fire;
  HaloManager halos;
  DropletSettings droplets;
  VehicleEffectsWorld world;
  SurfaceEffects dirt{}, bare{};
  EffectsVehicleState car;
};

TEST_F(VehicleEffectsTest, AWheelSkidsOnTheRightConditionsAndItsIntensityRisesFromZero) {
  // Slide A needs its flag and a non-zero amount. Slide B also needs speed, enough at 2.5 but not
  // at 1.5, except on a bike. Ground that always marks still needs contact, while the cheat does
  // without it.
  struct Case {
    const char* name;
    uint32_t contact, flagA;
    float amountA;
    uint32_t flagB;
    float amountB, speed;
    bool always, cheat, bike, bareGround;
    bool skids;
  };
  const Case cases[] = {
      {"rolling", 1, 0, 0.0f, 0, 0.0f, 10.0f, false, false, false, false, false},
      {"locked", 1, 1, 0.5f, 0, 0.0f, 10.0f, false, false, false, false, true},
      {"flag without amount", 1, 1, 0.0f, 0, 0.0f, 10.0f, false, false, false, false, false},
      {"sideways fast", 1, 0, 0.0f, 1, 0.5f, 2.5f, false, false, false, false, true},
      {"sideways slow", 1, 0, 0.0f, 1, 0.5f, 1.5f, false, false, false, false, false},
      {"bike sideways slow", 1, 0, 0.0f, 1, 0.5f, 1.5f, false, false, true, false, true},
      {"always-mark ground", 1, 0, 0.0f, 0, 0.0f, 0.0f, true, false, false, false, true},
      {"in the air", 0, 1, 0.5f, 0, 0.0f, 10.0f, true, false, false, false, false},
      {"cheat in the air", 0, 0, 0.0f, 0, 0.0f, 0.0f, false, true, false, false, true},
      {"ground without marks", 1, 1, 0.5f, 0, 0.0f, 10.0f, false, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    skids.ResetAll();
    SurfaceEffects ground = c.bareGround ? bare : dirt;
    // The flag is set on a per-case copy, so the shared dirt material stays unchanged for the
    // cases that follow.
    ground.mbSkidAlways = c.always ? 1 : 0;
    Place(2, &ground, c.speed);
    EffectsWheel& w = car.mWheels[0];
    w.mbInContact = c.contact;
    w.mbSlideA = c.flagA;
    w.mSlideA = c.amountA;
    w.mbSlideB = c.flagB;
    w.mSlideB = c.amountB;
    // The cheat is a global switch, so every case sets it explicitly; otherwise the cheat case
    // would leak into the one after it.
    SetCheatAlwaysSkid(c.cheat);
    cATVEffects atv(&car);
    cBikeEffects bike(&car);
    // Both families are built on the same car, but only the chosen one is initialised and updated.
    // The cast gives the two unrelated types a common base for the conditional.
    cVehicleEffects& fx = c.bike ? static_cast<cVehicleEffects&>(bike) : atv;
    fx.Init();
    fx.UpdateSkidMarks(0, 0.1f);
    EXPECT_EQ(fx.GetSkidStrip(0) != nullptr, c.skids);
    // One step of 0.1 s lifts the intensity from 0 to 0.3, and a wheel that does not skid stays at
    // 0.
    EXPECT_FLOAT_EQ(fx.GetSkidIntensity(0), c.skids ? 0.3f : 0.0f);
  }
}

TEST_F(VehicleEffectsTest, LeavingTheGroundEndsTheStripAndLandingStartsANewOneFromZero) {
  Place(4, &dirt, 10.0f);
  car.mWheels[1].mbSlideA = 1;
  car.mWheels[1].mSlideA = 1.0f;
  cATVEffects atv(&car);
  atv.Init();
  // Five steps at the first step's gain of 0.3 would come to 1.5, so reading 1.0 afterwards shows
  // the cap.
  for (int i = 0; i < 5; ++i) atv.UpdateSkidMarks(1, 0.1f);
  EXPECT_FLOAT_EQ(atv.GetSkidIntensity(1), 1.0f);
  SkidStrip* first = atv.GetSkidStrip(1);
  ASSERT_NE(first, nullptr);
  // Five updates still use one strip: a continuing skid extends its strip instead of taking
  // another.
  EXPECT_EQ(skids.GetUsedCount(), 1);

  // The slide values stay set, so losing contact is the only thing that can end the strip.
  car.mWheels[1].mbInContact = 0;
  atv.UpdateSkidMarks(1, 0.1f);
  EXPECT_EQ(atv.GetSkidStrip(1), nullptr);
  EXPECT_EQ(atv.GetSkidIntensity(1), 0.0f);

  car.mWheels[1].mbInContact = 1;
  atv.UpdateSkidMarks(1, 0.1f);
  EXPECT_NE(atv.GetSkidStrip(1), nullptr);
  // The intensity was 1.0 before the jump; 0.3 shows that it restarted from zero and gained a
  // single step.
  EXPECT_FLOAT_EQ(atv.GetSkidIntensity(1), 0.3f);
}

TEST_F(VehicleEffectsTest, TheMarkIsDimmedByTheLightAndFadedByTheSlideAndPlacedByKind) {
  Place(2, &dirt, 10.0f);
  car.mLightColour = {0.5f, 0.5f, 0.5f};
  EffectsWheel& w = car.mWheels[0];
  w.mbSlideA = 1;
  w.mSlideA = 0.5f;
  // With this radius the expected offsets are 0.4 for one radius and 1.2 * 0.4 = 0.48 for the
  // bike.
  w.mRadius = 0.4f;
  // With the contact at the origin, each expected point is the bare offset of its kind, including
  // the 0.01 lift off the ground.
  w.mContactPosition = {0.0f, 0.0f, 0.0f};
  struct Case {
    const char* name;
    int32_t kind;  // 0 ATV, 1 car, 2 bike
    int32_t riding;
    uint32_t allOnGround;
    cVector3 point;
  };
  const Case cases[] = {
      {"ATV, all wheels down: behind", 0, 0, 1, {0.0f, 0.01f, -0.4f}},
      {"ATV, a wheel up: ahead", 0, 0, 0, {0.0f, 0.01f, 0.4f}},
      {"car: under the wheel", 1, 0, 1, {0.0f, 0.01f, 0.0f}},
      {"bike: 1.2 radii behind", 2, 0, 1, {0.0f, 0.01f, -0.48f}},
      {"bike riding: one radius aside", 2, 1, 1, {0.4f, 0.01f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    skids.ResetAll();
    car.mRidingState = c.riding;
    car.mbAllWheelsOnGround = c.allOnGround;
    cATVEffects atv(&car);
    cCarEffects vehicle(&car);
    cBikeEffects bike(&car);
    cVehicleEffects* fx[3] = {&atv, &vehicle, &bike};
    fx[c.kind]->Init();
    fx[c.kind]->UpdateSkidMarks(0, 0.1f);
    SkidStrip* strip = fx[c.kind]->GetSkidStrip(0);
    ASSERT_NE(strip, nullptr);
    ASSERT_GT(strip->mCount, 0);
    // Points are appended, so the last one is the mark that this update laid.
    const SkidPoint& p = strip->mpPoints[strip->mCount - 1];
    EXPECT_NEAR(p.mPosition.x, c.point.x, 1e-5f);
    EXPECT_NEAR(p.mPosition.y, c.point.y, 1e-5f);
    EXPECT_NEAR(p.mPosition.z, c.point.z, 1e-5f);
    // 0x80 grey at light level 0.5 is 0x40; alpha 0xFF -> 0x7F, then times
    // the slide of 0.5 -> 0x3F.
    EXPECT_EQ(p.mColour, 0x3F404040u);
  }
}

TEST_F(VehicleEffectsTest, StartingToLayFireLeavesAGapAndTheBikeLaysNoneWhileFar) {
  Place(4, &dirt, 10.0f);
  car.mbIgnoresGroundContact = 1;
  cATVEffects atv(&car);
  atv.Init();
  // Init registers one ring per wheel with the fire renderer, before any fire is laid.
  ASSERT_EQ(fire.added.size(), 4u);
  FireTrailRing* ring = atv.GetRing(2);
  ASSERT_NE(ring, nullptr);
  atv.UpdateFireTrail(2, 0.1f);
  // The ring's old end again, then the new point: both gap points.
  ASSERT_EQ(ring->mCount, 2);
  EXPECT_EQ(ring->mPoints[0].mbGap, 1u);
  EXPECT_EQ(ring->mPoints[1].mbGap, 1u);
  // The wheel moves on by 1 so that the next update has a new place to lay; this point continues
  // the trail and carries no gap.
  car.mWheels[2].mContactPosition.z += 1.0f;
  atv.UpdateFireTrail(2, 0.1f);
  EXPECT_EQ(ring->mCount, 3);
  EXPECT_EQ(ring->mPoints[2].mbGap, 0u);

  // Off the special state the flag clears: the next fire restarts.
  car.mbIgnoresGroundContact = 0;
  atv.UpdateFireTrail(2, 0.1f);
  car.mbIgnoresGroundContact = 1;
  car.mWheels[2].mContactPosition.z += 1.0f;
  atv.UpdateFireTrail(2, 0.1f);
  // The ring held 3 points, the update outside the special state added none, and the restart added
  // its pair: 3 + 2 = 5.
  EXPECT_EQ(ring->mCount, 5);
  EXPECT_EQ(ring->mPoints[4].mbGap, 1u);

  // The copy still has the ground-ignoring state set, so distance alone can explain why the bike
  // lays no fire.
  EffectsVehicleState rider = car;
  rider.mbPadDriven = 0;
  rider.mDistanceToPlayerOne = 50.0f;
  cBikeEffects bike(&rider);
  bike.Init();
  // The far flag is worked out here and read by the fire update, so this call has to come first.
  bike.UpdateVisibility(0.1f);
  EXPECT_EQ(bike.mbFar, 1u);
  bike.UpdateFireTrail(0, 0.1f);
  EXPECT_EQ(bike.GetRing(0)->mCount, 0);
  // The distance is still 50: being pad driven is enough to keep the bike from counting as far.
  rider.mbPadDriven = 1;
  bike.UpdateVisibility(0.1f);
  EXPECT_EQ(bike.mbFar, 0u);

  // The vehicle change takes every ring out of the renderer.
  atv.UnregisterStrips();
  EXPECT_EQ(fire.removed.size(), 4u);
}

TEST_F(VehicleEffectsTest, SprayFollowsTheTurningSideAndStopsBelowFiveMph) {
  // Only sprayWheel stands on dirt, so a trail appears only if the turning side picks that wheel.
  // Left is spray trail 0 and right is trail 1.
  struct Case {
    const char* name;
    int32_t family;  // 0 ATV, 1 car, 2 trike
    int32_t sprayWheel;
    float speed, turn, camera;
    bool left, right, bigChance;
  };
  const Case cases[] = {
      {"ATV, forward axis with d: wheels 2 then 1", 0, 2, 30.0f, 1.0f, 5.0f, true, false, true},
      {"ATV, against d: wheels 0 then 3", 0, 0, 30.0f, -1.0f, 5.0f, true, false, true},
      {"ATV, against d: wheel 2 is not chosen", 0, 2, 30.0f, -1.0f, 5.0f, false, false, true},
      {"ATV below five mph", 0, 2, 2.2f, 1.0f, 5.0f, false, false, false},
      {"ATV beyond 40 from the camera", 0, 2, 30.0f, 1.0f, 41.0f, false, false, false},
      {"car: no big droplets", 1, 3, 30.0f, -1.0f, 5.0f, false, true, false},
      {"trike: its rear wheels", 2, 2, 30.0f, -1.0f, 5.0f, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rebuilding the pool gives each case an empty set of trails.
    trails.Free();
    ASSERT_TRUE(trails.Init(TrailManager::kTrails));
    // The chance is shared by the cases, so a 1 left by an earlier one would hide an update that
    // never set it.
    droplets.BigChance = 0.0f;
    Place(4, &bare, c.speed);
    car.mWheels[c.sprayWheel].mpMaterial = &dirt;
    car.mCameraDistance = c.camera;
    // d = up x velocity = (speed, 0, 0) for a forward velocity; a forward
    // axis leaning to +x or -x picks the side.
    car.mOrientation.row[2] = cVector3(c.turn * 0.3f, 0.0f, 1.0f);
    cATVEffects atv(&car);
    cCarEffects vehicle(&car);
    cTrikeEffects trike(&car);
    cVehicleEffects* fx[3] = {&atv, &vehicle, &trike};
    fx[c.family]->Init();
    fx[c.family]->UpdateGroundSpray();
    EXPECT_EQ(fx[c.family]->GetSprayTrail(0) != nullptr, c.left);
    EXPECT_EQ(fx[c.family]->GetSprayTrail(1) != nullptr, c.right);
    // The case whose wheel is not chosen still expects 1, so the chance does not depend on a trail
    // being laid.
    EXPECT_EQ(droplets.BigChance, c.bigChance ? 1.0f : 0.0f);
    // Slowing below five mph lets go of everything.
    car.mVelocity = {0.0f, 0.0f, 2.0f};
    fx[c.family]->UpdateGroundSpray();
    EXPECT_EQ(fx[c.family]->GetSprayTrail(0), nullptr);
    EXPECT_EQ(fx[c.family]->GetSprayTrail(1), nullptr);
    // Place does not touch the orientation, so the lean is undone here.
    car.mOrientation = cMatrix33{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  }
}

TEST_F(VehicleEffectsTest, AHiddenOrFarVehicleStopsItsEmitterAndHidesItsLights) {
  NamedPoints points;
  points.points = {{"BrakeLight_01", {0.0f, 0.5f, -1.0f}}, {"HeadLight_01", {0.0f, 0.5f, 1.0f}}};
  std::vector<std::string> calls;
  Place(2, &dirt, 10.0f);
  cBikeEffects bike(&car);
  // The emitter goes in before Init so that its setup and load are recorded. The call list is
  // declared ahead of the bike and therefore outlives it.
  bike.SetEmitter(new FakeEmitter(&calls));
  bike.Init();
  bike.CreateLights(&points);
  ASSERT_NE(bike.GetLights(), nullptr);
  EXPECT_EQ(bike.GetLights()->GetCount(), 2);
  EXPECT_EQ(halos.GetCount(), 2);

  bike.Update(0.1f, 0);
  bike.Update(0.1f, 1);
  // A ride reset while hidden hides the halos until the next lights update.
  car.mbHidden = 1;
  bike.ResetLights();
  EXPECT_EQ(bike.GetLights()->GetLight(0)->mHalo.mEnabled, 0);
  bike.StopEmitters();
  // Far: stopped, and the lights stay hidden without being updated.
  car.mbPadDriven = 0;
  car.mDistanceToPlayerOne = 60.0f;
  bike.UpdateVisibility(0.1f);
  bike.Update(0.1f, 0);
  EXPECT_EQ(bike.GetLights()->GetLight(1)->mHalo.mEnabled, 0);
  // The distance remains 60; pad control alone brings the emitter and the lights back.
  car.mbPadDriven = 1;
  bike.UpdateVisibility(0.1f);
  bike.Update(0.1f, 0);
  EXPECT_EQ(bike.GetLights()->GetLight(1)->mHalo.mEnabled, 1);
  const std::vector<std::string> expected = {"setup",          "load", "update",         "update stopped",
                                             "update stopped", "stop", "update stopped", "update"};
  EXPECT_EQ(calls, expected);

  // The trike has no emitter and Voviv does nothing at all.
  cTrikeEffects trike(&car);
  trike.Init();
  EXPECT_EQ(trike.GetEmitter(), nullptr);
  // The car was placed with two wheels, so the three trails come from the trike family and not
  // from the wheel count.
  EXPECT_EQ(trike.GetNumFireTrails(), 3);
  cVovivEffects voviv(&car);
  voviv.Init();
  voviv.CreateLights(&points);
  EXPECT_EQ(voviv.GetLights(), nullptr);
  // The two halos are still the bike's: Voviv added none, although it was given the same points.
  EXPECT_EQ(halos.GetCount(), 2);
}

}  // namespace
