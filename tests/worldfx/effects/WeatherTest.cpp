// Weather: the settings texts and their regions, the queries at a
// position, the fades, the tint, the falling box systems and the box file.
#include "worldfx/effects/Weather.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/camera/Camera.h"
#include "world/LocatorLights.h"

namespace {

const cMatrix33 kIdentity{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// One box as a test writes it. The text is both the name of the locator and the settings that the
// weather reads.
struct Box {
  const char* text;
  cVector3 centre;
  cVector3 size;
};

ModelLocator Locator(const Box& box) {
  ModelLocator r{};
  std::strncpy(r.mName, box.text, sizeof r.mName - 1);
  r.mPosition = box.centre;
  r.mSize = box.size;
  r.mAxes = kIdentity;
  return r;
}

// A weather of the boxes, with no textures (no systems are drawn).
struct Level {
  // The locators are filled completely before their address is handed over, since adding to the
  // vector could move them. They are a member so that the pointer holds for as long as the weather
  // lives.
  explicit Level(const std::vector<Box>& boxes, int32_t viewports = 1) {
    for (const Box& b : boxes) locators.push_back(Locator(b));
    weather = std::make_unique<WeatherManager>(viewports, locators.data(), int32_t(locators.size()), nullptr, nullptr,
                                               nullptr, nullptr);
  }
  std::vector<ModelLocator> locators;
  std::unique_ptr<WeatherManager> weather;
};

// Lies outside all the boxes used here, so only global settings can answer at this point.
const cVector3 kFar{500, 0, 500};
const cVector3 kOrigin{0, 0, 0};

TEST(WeatherSettings, KeywordAndRegionRules) {
  // Regions are the boxes with a weather keyword of their own: a global box is not counted, nor is
  // one without any keyword. In the override row the box at x 10 with size 4 spans 8 to 12, so a
  // point at 11.9 is just inside and gets rain 0.9 in place of the global 0.2.
  struct Case {
    const char* what;
    std::vector<Box> boxes;
    cVector3 at;
    float rain, snow, mist;
    int32_t regions;
  } cases[] = {
      {"a global box gives rain everywhere",
       {{"GlobalWeather Rain 1 Tint 0.5 0.5 0.6", kOrigin, {1, 1, 1}}},
       kFar,
       1,
       0,
       0,
       0},
      {"GlobalWeather alone changes nothing", {{"GlobalWeather", kOrigin, {1, 1, 1}}}, kFar, 0, 0, 0, 0},
      {"keywords are read without case",
       {{"globalweather rain 0.5 SNOW 0.25", kOrigin, {1, 1, 1}}},
       kFar,
       0.5f,
       0.25f,
       0,
       0},
      {"a later global box replaces the earlier whole",
       {{"GlobalWeather Rain 1", kOrigin, {1, 1, 1}}, {"GlobalWeather Snow 0.5", kOrigin, {1, 1, 1}}},
       kFar,
       0,
       0.5f,
       0,
       0},
      {"a region overrides inside its box only",
       {{"GlobalWeather Rain 0.2", kOrigin, {1, 1, 1}}, {"Rain 0.9 Mist 0.4", {10, 0, 0}, {4, 4, 4}}},
       {11.9f, 1.9f, -1.9f},
       0.9f,
       0,
       0.4f,
       1},
      {"a point on the box surface is inside", {{"Snow 1", kOrigin, {4, 4, 4}}}, {2, 2, 2}, 0, 1, 0, 1},
      {"the first containing region decides even when it sets none of these",
       {{"Tint 1 0 0", kOrigin, {4, 4, 4}}, {"Rain 1", kOrigin, {4, 4, 4}}},
       kOrigin,
       0,
       0,
       0,
       2},
      {"words that are no keyword are skipped, missing numbers read 0",
       {{"WaterBox Reflect", kOrigin, {4, 4, 4}}, {"Rain  banana Snow", kOrigin, {4, 4, 4}}},
       kOrigin,
       0,
       0,
       0,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Level level(c.boxes);
    WeatherRegion values;
    level.weather->GetWeatherAt(c.at, &values);
    EXPECT_FLOAT_EQ(values.mRain, c.rain);
    EXPECT_FLOAT_EQ(values.mSnow, c.snow);
    EXPECT_FLOAT_EQ(values.mMist, c.mist);
    EXPECT_EQ(level.weather->GetRegionCount(), c.regions);
  }
}

TEST(WeatherSettings, TintSearchSkipsRegionsWithoutATint) {
  Level level({{"GlobalWeather Tint 0.5 0.5 0.6", kOrigin, {1, 1, 1}},
               {"Rain 1", kOrigin, {4, 4, 4}},
               {"Tint 1 0 0", kOrigin, {8, 8, 8}}});
  // The rain region is first in the list and contains the origin, but it has no tint, so the
  // search goes on to the next one. This differs from GetWeatherAt, where the first containing
  // region decides alone. The fourth component is 1 although the text gives only three numbers.
  const float* inside = level.weather->FindTint(kOrigin);
  EXPECT_EQ(std::vector<float>(inside, inside + 4), (std::vector<float>{1, 0, 0, 1}));
  const float* outside = level.weather->FindTint(kFar);
  EXPECT_EQ(std::vector<float>(outside, outside + 4), (std::vector<float>{0.5f, 0.5f, 0.6f, 1}));

  float colour[4] = {1, 1, 1, 1};
  // A fifth of the way from 1 to 0.5 is 1 - 0.2 x 0.5 = 0.9, and for blue, from 1 to 0.6, it is 1
  // - 0.2 x 0.4 = 0.92.
  level.weather->ApplyTint(kFar, colour, 0.1f);  // 20 percent of the way
  EXPECT_NEAR(colour[0], 0.9f, 1e-6f);
  EXPECT_NEAR(colour[2], 0.92f, 1e-6f);
  // The longer step covers the whole remaining way, so the colour lands on the tint and does not
  // overshoot it.
  level.weather->ApplyTint(kFar, colour, 0.5f);  // at once
  EXPECT_FLOAT_EQ(colour[0], 0.5f);
  EXPECT_FLOAT_EQ(colour[2], 0.6f);
}

TEST(WeatherSettings, FadesFollowTheEyeHeightBothWaysAndEqualHeightsStep) {
  struct Case {
    const char* text;
    float height, factor;
  } cases[] = {
      {"RainFade 0 10", 10, 1}, {"RainFade 0 10", 20, 1}, {"RainFade 0 10", 5, 0.5f}, {"RainFade 0 10", 0, 0},
      {"RainFade 0 10", -3, 0}, {"RainFade 10 0", 0, 1},  {"RainFade 10 0", 10, 0},   {"RainFade 4 4", 3.9f, 0},
      {"RainFade 4 4", 4, 1},   {"RainFade 4 4", 9, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.height));
    // A fade read from a box that is no weather box still applies.
    Level level({{c.text, kOrigin, {1, 1, 1}}});
    EXPECT_EQ(level.weather->GetRegionCount(), 0);
    // Index 0 is the rain and index 1 the snow.
    EXPECT_FLOAT_EQ(level.weather->GetFade(0, c.height), c.factor);
    EXPECT_FLOAT_EQ(level.weather->GetFade(1, c.height), 1.0f);  // snow has no fade: always 1
  }
}

TEST(WeatherSettings, SnowOnlyGivesTheSnowDropletsAndRainDrivesThemOtherwise) {
  const cVector3 size{1, 1, 1};
  std::vector<ModelLocator> snow = {Locator({"GlobalWeather Snow 1", kOrigin, size})};
  WeatherManager snowy(1, snow.data(), 1, nullptr, nullptr, nullptr, "Sprites/DropletBumpMap");
  // With snow alone no big drops appear and the size is 0.045. As soon as there is rain, its
  // values apply even with snow beside it, as the second manager shows.
  EXPECT_FLOAT_EQ(snowy.GetDropletSettings().BigChance, 0.0f);
  EXPECT_FLOAT_EQ(snowy.GetDropletSettings().Size, 0.045f);
  EXPECT_NE(snowy.GetScreenDroplets(0), nullptr);

  std::vector<ModelLocator> both = {Locator({"GlobalWeather Snow 1 Rain 1", kOrigin, size})};
  // Two viewports are asked for, so that the droplets of the second one can be checked as well.
  WeatherManager wet(2, both.data(), 1, nullptr, nullptr, nullptr, "Sprites/DropletBumpMap");
  EXPECT_FLOAT_EQ(wet.GetDropletSettings().BigChance, 0.1f);
  EXPECT_FLOAT_EQ(wet.GetDropletSettings().Size, 0.04f);
  EXPECT_NE(wet.GetScreenDroplets(1), nullptr);
  EXPECT_EQ(wet.GetRainSystem(0), nullptr);  // no sheet named: no streaks

  std::vector<ModelLocator> dry = {Locator({"GlobalWeather Mist 1", kOrigin, size})};
  // Every texture is named this time, so the missing droplets and streaks come from the settings
  // alone: mist needs neither of them.
  WeatherManager misty(1, dry.data(), 1, nullptr, "Sprites/Particles2", "Sprites/Mist", "Sprites/DropletBumpMap");
  EXPECT_EQ(misty.GetScreenDroplets(0), nullptr);
  EXPECT_EQ(misty.GetRainSystem(0), nullptr);
  EXPECT_NE(misty.GetMistLayer(0), nullptr);
}

// ---- Box systems -------------------------------------------------------------------------------

TEST(WeatherBoxSystem, WrapKeepsTheFacesAndWrapsPastThem) {
  // The box is 3 wide and a position moves by whole widths: 1.6 - 3 = -1.4, and 7.6 - 3 x 3 = -1.4
  // in a single call. A point exactly on a face stays where it is and does not count as wrapped.
  WeatherBoxSettings settings = WeatherBoxSettings::Rain();  // box -1.5 .. 1.5
  WeatherBoxSystem system(&settings);
  struct Case {
    float in, out;
    bool wrapped;
  } cases[] = {{1.5f, 1.5f, false}, {-1.5f, -1.5f, false}, {1.6f, -1.4f, true},
               {-1.6f, 1.4f, true}, {7.6f, -1.4f, true},   {0.25f, 0.25f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    cVector3 out;
    EXPECT_EQ(system.WrapIntoBox({c.in, 0, 0}, out), c.wrapped);
    EXPECT_NEAR(out.x, c.out, 1e-5f);
  }
}

TEST(WeatherBoxSystem, FillsOneStreakEveryOtherFrameAndRetiresOnlyAtTheFaces) {
  WeatherBoxSettings settings = WeatherBoxSettings::Rain();
  WeatherBoxSystem system(&settings);
  EXPECT_EQ(system.GetCapacity(), 100);
  EXPECT_EQ(system.GetLiveCount(), 0);
  RenderCamera camera;
  system.SetAmount(1.0f);
  EXPECT_EQ(system.GetTarget(), 100);
  int frames = 0;
  // One streak every second frame means about 200 frames for 100 streaks. The limit of 1000 ends
  // the loop with a failure instead of hanging if the box never fills.
  for (uint32_t frame = 0; system.GetLiveCount() < 100 && frame < 1000; ++frame, ++frames)
    system.Update(1.0f / 60.0f, camera, frame);
  EXPECT_NEAR(frames, 200, 2);
  // All 100 slots are live by now, so every slot can be checked. The faces themselves count as
  // inside.
  for (int32_t i = 0; i < system.GetCapacity(); ++i) {
    const cVector3& p = system.GetParticle(i).mPosition;
    EXPECT_TRUE(p.y >= system.GetMin().y && p.y <= system.GetMax().y);
  }

  // The amount falls: streaks leave only as they wrap, never more than the
  // surplus.
  system.SetAmount(0.5f);
  int32_t previous = system.GetLiveCount();
  for (uint32_t frame = 0; frame < 600; ++frame) {
    system.Update(1.0f / 60.0f, camera, frame);
    EXPECT_LE(system.GetLiveCount(), previous);
    EXPECT_GE(system.GetLiveCount(), 50);
    previous = system.GetLiveCount();
  }
  EXPECT_EQ(system.GetLiveCount(), 50);
}

TEST(WeatherBoxSystem, TheBoxFollowsTheCameraAndTheStreaksInheritTheDampedShare) {
  WeatherBoxSettings settings = WeatherBoxSettings::Snow();
  WeatherBoxSystem system(&settings);
  system.SetAmount(0.1f);
  RenderCamera camera;
  camera.mEye = cVector3(10, 0, 0);
  // A time step of 0 leaves only the camera's move to be seen. The eye jumps from the origin to x
  // 10, and the streaks take over 0.8 of that, a shift of 8.
  system.Update(0.0f, camera, 0);
  // Centre: eye + view direction x (near + half size).
  EXPECT_NEAR((system.GetMin().z + system.GetMax().z) * 0.5f, camera.mNear + 1.5f, 1e-5f);
  EXPECT_NEAR(system.GetInheritedShift().x, 10.0f * 0.8f, 1e-5f);
}

// ---- Box file ----------------------------------------------------------------------------------

std::vector<uint8_t> BoxFileBytes(const char* magic, uint32_t count, const std::vector<Box>& boxes) {
  // The header is 16 bytes: the magic with its terminating zero at the start and the count at byte
  // 12. The gap between them stays 0.
  std::vector<uint8_t> out(16, 0);
  std::memcpy(out.data(), magic, std::strlen(magic) + 1);
  std::memcpy(out.data() + 12, &count, 4);
  for (const Box& b : boxes) {
    // A record is 64 bytes of text and 15 floats, 64 + 60 = 124 bytes. Copying at most 63
    // characters leaves the last text byte 0.
    uint8_t record[124] = {};
    std::strncpy(reinterpret_cast<char*>(record), b.text, 63);
    // The centre and the size are followed by the nine numbers of an identity matrix, so the boxes
    // are not turned.
    const float values[15] = {b.centre.x, b.centre.y, b.centre.z, b.size.x, b.size.y, b.size.z, 1, 0,
                              0,          0,          1,          0,        0,        0,        1};
    std::memcpy(record + 64, values, sizeof values);
    out.insert(out.end(), record, record + sizeof record);
  }
  return out;
}

TEST(BoxFile, ReadsItsRecordsAndRefusesWhatTheBytesDoNotHold) {
  // The count in the header must be backed by the bytes: 3 records need 16 + 3 x 124 = 388 bytes,
  // but with one record there are only 140. The largest count times 124 no longer fits into 32
  // bits, so a product cut to that width could not be relied on to refuse it.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool ok;
    int32_t count;
  } cases[] = {
      {"two records", BoxFileBytes("BOX 1.00", 2, {{"Rain 1", {1, 2, 3}, {2, 2, 2}}, {"Snow 1", kOrigin, {4, 4, 4}}}),
       true, 2},
      {"a wrong magic", BoxFileBytes("BOX 2.00", 1, {{"Rain 1", kOrigin, {2, 2, 2}}}), false, 0},
      {"a count beyond the bytes", BoxFileBytes("BOX 1.00", 3, {{"Rain 1", kOrigin, {2, 2, 2}}}), false, 0},
      {"a count of four thousand million", BoxFileBytes("BOX 1.00", 0xFFFFFFFFu, {}), false, 0},
      {"the header cut short", std::vector<uint8_t>{'B', 'O', 'X', ' ', '1', '.', '0', '0', 0, 0}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoxFile file;
    EXPECT_EQ(file.ReadFromMemory(c.bytes.data(), c.bytes.size(), "test.box"), c.ok);
    // A refused file must hold no records at all, not even those that were complete.
    EXPECT_EQ(file.GetCount(), c.count);
  }
  BoxFile file;
  // The three sizes differ, so reading them in a wrong order or from a wrong offset would show.
  const std::vector<uint8_t> bytes = BoxFileBytes("BOX 1.00", 1, {{"Rain 1", {1, 2, 3}, {2, 4, 6}}});
  ASSERT_TRUE(file.ReadFromMemory(bytes.data(), bytes.size(), "test.box"));
  EXPECT_STREQ(file.GetRecord(0).mName, "Rain 1");
  EXPECT_FLOAT_EQ(file.GetRecord(0).mSize.z, 6.0f);
}

}  // namespace
