// Vehicle lights on fake point sets: the name search and its gaps, the
// colours by brightness, the brake ramp, hiding, release, and the traffic
// head-light flash.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "world/WorldHooks.h"
#include "worldfx/effects/StripRenderer.h"
#include "worldfx/halos/Halos.h"
#include "worldfx/vehiclefx/VehicleLights.h"

namespace {

// Builds vehicle lights from named points on a fake vehicle and checks which lights are found and
// how their halos behave over time. Loading looks the points up by name and registers a halo for
// each light, plus a trail when a trail renderer is given; updating then moves the halos with the
// vehicle and sets their colours, and releasing takes the registrations back. The fake vehicle
// only shifts points and reports a brake value, and the fake trail renderer only counts. The light
// brightness is global, so tests set it before loading and teardown puts it back to zero.
class NamedPoints : public PointSet {
 public:
  explicit NamedPoints(std::vector<std::string> names) {
    // Each point's x is its index in the list, which lets a test tell from a halo's position which
    // point it came from.
    for (size_t i = 0; i < names.size(); ++i) points.push_back({names[i], cVector3(float(i), 1.0f, 0.0f)});
  }
  const cVector3* FindPoint(const char* name) const override {
    for (const auto& p : points)
      if (Lower(p.first) == Lower(name)) return &p.second;
    return nullptr;
  }
  static std::string Lower(std::string s) {
    // The cast matters because tolower is undefined for negative values, which a plain char can
    // hold.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
  std::vector<std::pair<std::string, cVector3>> points;
};

class Car : public LightVehicle {
 public:
  // The transform is a pure shift: a point at x 1 lands at 11 with the default offset.
  cVector3 LocalToWorldPoint(const cVector3& local) const override { return local + offset; }
  cVector3 LocalToWorldDirection(const cVector3& local) const override { return local; }
  float GetBrakeInput() const override { return brake; }
  cVector3 offset{10.0f, 0.0f, 0.0f};
  float brake = 0.0f;
};

class Trails : public cLightTrail {
 public:
  bool Add(void*) override {
    ++added;
    return true;
  }
  void Remove(void*) override { ++removed; }
  int added = 0, removed = 0;
};

class VehicleLightsTest : public ::testing::Test {
 protected:
  void TearDown() override { SetVehicleLightBrightness(0.0f); }
  HaloManager halos;
  Trails trails;
  Car car;
};

// Numbers are tried from 01 upwards and the search stops at the first one missing, so
// BrakeLight_03 is not reached without 02, and BrakeLight_02 alone gives nothing. The kinds come
// out in search order, whatever the order of the points.
TEST_F(VehicleLightsTest, EachKindAndVariantIsSearchedUntilItsFirstGap) {
  struct Case {
    const char* name;
    std::vector<std::string> points;
    std::vector<int32_t> kinds;
  };
  const Case cases[] = {
      {"a gap after 01", {"BrakeLight_01", "BrakeLight_03", "HeadLight_01"}, {kLightBrake, kLightHead}},
      {"large lights without plain ones", {"HeadLight_Lg_01", "HeadLight_Lg_02"}, {kLightHead, kLightHead}},
      {"kinds in search order",
       {"whitelight_01", "RedLight_01", "BlueLight_01", "BrakeLight_01"},
       {kLightBrake, kLightRed, kLightBlue, kLightWhite}},
      {"none", {"Exhaust_01", "BrakeLight_02"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NamedPoints points(c.points);
    VehicleLights lights;
    lights.Load(&points, &car, &halos, &trails, 1);
    ASSERT_EQ(lights.GetCount(), int32_t(c.kinds.size()));
    for (int32_t i = 0; i < lights.GetCount(); ++i) EXPECT_EQ(lights.GetLight(i)->mKind, c.kinds[size_t(i)]);
    EXPECT_EQ(halos.GetCount(), lights.GetCount());
    EXPECT_EQ(trails.added, lights.GetCount());
    lights.Release();
    EXPECT_EQ(halos.GetCount(), 0);
    EXPECT_EQ(trails.removed, trails.added);
    // The counters belong to the fixture, so they are cleared for the next case.
    trails.added = trails.removed = 0;
  }
}

TEST_F(VehicleLightsTest, HalosFollowTheVehicleWithTheirVariantAndTheLevelBrightness) {
  NamedPoints points({"BrakeLight_01", "HeadLight_Lg_01"});
  for (float brightness : {0.0f, 1.0f}) {
    SCOPED_TRACE(brightness);
    // The brightness has to be set before Load, because the head light's alpha is read before any
    // update.
    SetVehicleLightBrightness(brightness);
    VehicleLights lights;
    // A null trail renderer is accepted: the halos are made all the same.
    lights.Load(&points, &car, &halos, nullptr, 1);
    ASSERT_EQ(lights.GetCount(), 2);
    const cHalo& brake = lights.GetLight(0)->mHalo;
    const cHalo& head = lights.GetLight(1)->mHalo;
    // Brightness 0 leaves alpha at 1.0 and brightness 1 halves it to 0.5.
    EXPECT_NEAR(head.mColour.a, brightness == 0.0f ? 1.0f : 0.5f, 0.01f);
    EXPECT_EQ(lights.GetLight(0)->mColour >> 16 & 0xFF, 0xFFu);
    EXPECT_EQ(lights.GetLight(0)->mColour & 0xFFFF, 0u);
    EXPECT_FLOAT_EQ(brake.mGlow, 0.1f);
    EXPECT_FLOAT_EQ(head.mGlow, 0.5f);
    EXPECT_FLOAT_EQ(head.mSharpness, 0.5f);
    EXPECT_FLOAT_EQ(head.mZShrinkMultiplier, 150.0f);
    EXPECT_EQ(head.mFlags, 0x12u);
    // The head light is the second point, at x 1, and the vehicle's offset adds 10.
    EXPECT_FLOAT_EQ(head.mPosition.x, 11.0f);
    car.offset = {20.0f, 0.0f, 0.0f};
    lights.Update(0.0f);
    EXPECT_FLOAT_EQ(head.mPosition.x, 21.0f);
    // The next pass loads its lights at this offset and expects 11 again.
    car.offset = {10.0f, 0.0f, 0.0f};
  }
}

TEST_F(VehicleLightsTest, BrakeLightsRampUpQuicklyAndFallBackToAGlow) {
  NamedPoints points({"BrakeLight_01", "HeadLight_01"});
  VehicleLights lights;
  lights.Load(&points, &car, &halos, &trails, 1);
  cHalo& brake = lights.GetLight(0)->mHalo;
  // With the brake released the light settles at its resting glow of 0.3.
  lights.Update(1.0f);
  EXPECT_FLOAT_EQ(brake.mColour.r, 0.3f);
  car.brake = 1.0f;
  lights.Update(0.05f);
  // The light rises by 10 a second: 0.3 + 0.05 * 10 = 0.8. The next equal step would reach 1.3 and
  // is capped at 1.
  EXPECT_NEAR(brake.mColour.r, 0.8f, 1e-5f);
  lights.Update(0.05f);
  EXPECT_FLOAT_EQ(brake.mColour.r, 1.0f);
  car.brake = 0.0f;
  lights.Update(0.07f);
  // It falls at half that rate, 5 a second: 1.0 - 0.07 * 5 = 0.65, then back to the glow of 0.3.
  EXPECT_NEAR(brake.mColour.r, 0.65f, 1e-5f);
  lights.Update(0.07f);
  EXPECT_NEAR(brake.mColour.r, 0.3f, 1e-5f);
  // Head lights keep their colour; the history gets one entry a frame.
  EXPECT_FLOAT_EQ(lights.GetLight(1)->mHalo.mColour.r, 1.0f);
  EXPECT_EQ(lights.GetHistory(1)->mCount, 5);

  // Hiding lasts only until the next update, which switches the halo on again even with a zero
  // time step.
  lights.ApplyHidden(1);
  EXPECT_EQ(brake.mEnabled, 0);
  lights.Update(0.0f);
  EXPECT_EQ(brake.mEnabled, 1);
}

TEST_F(VehicleLightsTest, ATrafficFlashSwitchesOnWholeSecondsAndStopsASecondAfterItsStart) {
  NamedPoints points({"HeadLight_01", "BrakeLight_01"});
  TrafficLightSet set;
  SetVehicleLightBrightness(0.2f);  // base alpha 0.9: the flash doubles it to 1
  set.Load(&points, &car, &halos);
  ASSERT_EQ(set.GetCount(), 2);
  set.mFlashClock = 0.5f;
  set.StartFlash();
  struct Step {
    float dt;
    int32_t state;
  };
  // Clock 0.5 -> 0.9 (state 1), 1.1 (odd: -1), 1.4, then the timer passes 1.0.
  const Step steps[] = {{0.4f, 1}, {0.2f, -1}, {0.3f, -1}, {0.2f, 0}};
  for (const Step& s : steps) {
    set.Update(s.dt);
    EXPECT_EQ(set.mFlashState, s.state);
  }
  // The alpha of the second phase shows at the update after the switch.
  set.mFlashState = -1;
  set.Update(0.0f);
  EXPECT_FLOAT_EQ(set.GetLight(1)->mHalo.mColour.a, 1.0f);
  // With no flash running, the alpha returns to the base of 0.9.
  set.mFlashState = 0;
  set.Update(0.0f);
  EXPECT_NEAR(set.GetLight(1)->mHalo.mColour.a, 0.9f, 0.01f);

  VehicleLightSet holder(&car);
  holder.Start();  // no set yet: nothing
  holder.Update(0.1f);
  EXPECT_EQ(holder.GetSet(), nullptr);
}

}  // namespace
