// Locator lights: every kind with its halo class and settings, the first
// match in table order, names that match nothing, a caller's array that is
// never written past, and the world placement of a model's locator.
#include "world/LocatorLights.h"

#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "WorldFakes.h"
#include "render/model/Model.h"

namespace {

using world_fakes::HaloRecorder;

constexpr float kPi = 3.14159265f;

// Builds a locator whose values are easy to recognise: the size halves to (1, 2, 3), and the third
// axis, which becomes the halo normal, is (-1, 0, 0).
ModelLocator At(const char* name, const cVector3& position = {1, 2, 3}) {
  ModelLocator l;
  std::memset(l.mName, 0, sizeof l.mName);
  // strncpy adds no terminator when the name fills the field, which matches how the field may be
  // used. Shorter names are padded with zeros.
  std::strncpy(l.mName, name, sizeof l.mName);
  l.mPosition = position;
  l.mSize = {2, 4, 6};
  l.mAxes = {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}};
  return l;
}

// One row of expected results: the number of halos a name yields and the settings they share.
struct KindCase {
  const char* mName;
  int mHalos;
  HaloClass mClass;
  cARGB mColour;
  float mGlow, mSharpness, mZMaxShrink, mZShrinkMultiplier;
  uint32_t mFlags;
  float mTurnAngle;
};

// The kinds in table order, each named with a suffix as artists name them.
const KindCase kKinds[] = {
    {"LIGHTPHOTO_A", 3, HaloClass::kRandomBlink, {1, 1, 1, 1}, 0.4f, 0.1f, 0.8f, 6.0f, 2 | 8, 0.0f},
    {"LIGHT01", 1, HaloClass::kPlain, {1, 1, 1, 1}, 0.0f, 0.5f, 0.8f, 6.0f, 2, 0.0f},
    {"LAMPFLICKER_2", 1, HaloClass::kFlicker, {1, 1, 0.5f, 1}, 0.38f, 0.3f, 0.95f, 60.0f, 2 | 0x18, 0.0f},
    {"LAMP", 1, HaloClass::kPlain, {1, 1, 0.5f, 1}, 0.38f, 0.3f, 0.95f, 60.0f, 2 | 0x18, 0.0f},
    {"POLICESIREN_BLUE1", 1, HaloClass::kRotating, {0, 0, 1, 1}, 1.0f, 1.0f, 0.8f, 6.0f, 2 | 8, 0.0f},
    {"POLICESIREN_RED1", 1, HaloClass::kRotating, {1, 0, 0, 1}, 1.0f, 1.0f, 0.8f, 6.0f, 2, kPi},
    {"POLICEHEADLIGHT_L", 1, HaloClass::kBlink, {1, 1, 1, 1}, 1.0f, 1.0f, 0.8f, 6.0f, 2, 0.0f},
    {"HAZARDLIGHT", 1, HaloClass::kRotating, {1, 0.5f, 0, 1}, 0.38f, 0.3f, 0.95f, 60.0f, 2 | 0x10, kPi},
    {"HEADLIGHT_R", 1, HaloClass::kPlain, {1, 1, 1, 1}, 0.38f, 0.3f, 0.8f, 6.0f, 2, 0.0f},
    {"TRAFFICLIGHT3", 1, HaloClass::kPlain, {0, 1, 0, 0.5f}, 0.38f, 0.3f, 0.95f, 60.0f, 2 | 0x10, 0.0f},
};

TEST(LocatorLights, EveryKindMakesItsHalosWithTheirSettings) {
  for (const KindCase& k : kKinds) {
    SCOPED_TRACE(k.mName);
    HaloRecorder halos;
    SetHaloHooks(&halos);
    cHalo* array[8] = {};
    int32_t count = 0;
    // The braces give the caller's array, its running count and its capacity. The return value is
    // the number of halos added by this call.
    EXPECT_EQ(CreateLocatorLight(At(k.mName), {array, &count, 8}), k.mHalos);
    // The recorder is local to the loop body, so it is unhooked before the ASSERTs, which could
    // leave the test and keep a dead pointer installed.
    SetHaloHooks(nullptr);
    ASSERT_EQ(count, k.mHalos);
    ASSERT_EQ(static_cast<int>(halos.mHalos.size()), k.mHalos);
    EXPECT_EQ(halos.Registered(), k.mHalos);
    // The array has to hold the halos in the order in which they were created, not merely the
    // right number of them.
    for (int i = 0; i < count; ++i) EXPECT_EQ(&HaloRecorder::Of(array[i]), &halos.mHalos[static_cast<size_t>(i)]);
    const HaloDesc& d = halos.mHalos[0].mDesc;
    EXPECT_EQ(d.mClass, k.mClass);
    EXPECT_EQ(d.mColour, k.mColour);
    EXPECT_FLOAT_EQ(d.mGlow, k.mGlow);
    EXPECT_FLOAT_EQ(d.mSharpness, k.mSharpness);
    EXPECT_FLOAT_EQ(d.mZMaxShrink, k.mZMaxShrink);
    EXPECT_FLOAT_EQ(d.mZShrinkMultiplier, k.mZShrinkMultiplier);
    EXPECT_EQ(d.mFlags, k.mFlags);
    EXPECT_EQ(d.mFlareType, 0);
    EXPECT_FLOAT_EQ(d.mTurnAngle, k.mTurnAngle);
    EXPECT_FLOAT_EQ(d.mRotationPeriod, 1.0f);
    EXPECT_EQ(d.mPosition, cVector3(1, 2, 3));
    // Every kind faces along the locator's third axis but the photo flash.
    EXPECT_EQ(d.mbHasNormal, k.mClass != HaloClass::kRandomBlink);
    if (d.mbHasNormal) {
      EXPECT_EQ(d.mNormal, cVector3(-1, 0, 0));
    }
  }
}

TEST(LocatorLights, ClassValuesOfTheAnimatedKinds) {
  HaloDesc d;
  // Describing a locator fills the settings and returns the halo count without creating anything,
  // so no halo hooks are needed here. The same d is refilled by the next call, so its values are
  // checked before that.
  ASSERT_EQ(DescribeLocatorLight(At("LIGHTPHOTO"), &d), 3);
  EXPECT_FLOAT_EQ(d.mSwitchTime, 0.05f);
  EXPECT_EQ(d.mRandomBlinkValues[0], 0.1f);
  EXPECT_EQ(d.mRandomBlinkValues[1], 10.0f);
  EXPECT_EQ(d.mRandomBlinkValues[2], 0.1f);
  EXPECT_EQ(d.mRandomBlinkValues[3], 0.1f);
  // The flash fills the locator's box.
  EXPECT_EQ(d.mBox.centre, cVector3(1, 2, 3));
  // The locator stores full sizes and the box half extents: (2, 4, 6) becomes (1, 2, 3).
  EXPECT_EQ(d.mBox.halfExtents, cVector3(1, 2, 3));
  EXPECT_EQ(d.mBox.orientation, At("X").mAxes);

  ASSERT_EQ(DescribeLocatorLight(At("LAMPFLICKER"), &d), 1);
  EXPECT_FLOAT_EQ(d.mSwitchTime, 0.05f);
  EXPECT_EQ(d.mOnColour, cARGB(1, 1, 0.5f, 1));
  EXPECT_EQ(d.mOffColour, cARGB(0, 0, 0, 0));
  EXPECT_EQ(d.mFlickerRanges[0], 5.0f);
  EXPECT_EQ(d.mFlickerRanges[1], 5.0f);
  const float values[4] = {1.0f, 2.5f, 0.05f, 0.4f};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(d.mFlickerValues[i], values[i]);

  ASSERT_EQ(DescribeLocatorLight(At("POLICEHEADLIGHT"), &d), 1);
  EXPECT_FLOAT_EQ(d.mBlinkOnTime, 0.3f);
  EXPECT_FLOAT_EQ(d.mBlinkOffTime, 0.6f);
}

TEST(LocatorLights, TheFirstMatchInTableOrderWins) {
  const struct {
    const char* mName;
    HaloClass mClass;
    int mHalos;
  } cases[] = {
      {"LIGHTPHOTO", HaloClass::kRandomBlink, 3}, {"LIGHT", HaloClass::kPlain, 1},
      {"LAMPFLICKER", HaloClass::kFlicker, 1},    {"LAMP", HaloClass::kPlain, 1},
      {"POLICEHEADLIGHT", HaloClass::kBlink, 1},  {"HEADLIGHT", HaloClass::kPlain, 1},
      {"LIGHTHOUSE", HaloClass::kPlain, 1},  // begins with LIGHT
  };
  // Kinds match as prefixes, so the longer name has to come first in the table. With LIGHT ahead
  // of LIGHTPHOTO, a photo flash would turn into one plain halo instead of three blinking ones.
  for (const auto& c : cases) {
    HaloDesc d;
    EXPECT_EQ(DescribeLocatorLight(At(c.mName), &d), c.mHalos) << c.mName;
    EXPECT_EQ(d.mClass, c.mClass) << c.mName;
  }
  // The red siren starts half a turn out of phase with the blue one.
  HaloDesc blue, red;
  DescribeLocatorLight(At("POLICESIREN_BLUE"), &blue);
  DescribeLocatorLight(At("POLICESIREN_RED"), &red);
  // The difference is compared rather than the two angles, since the phase between the sirens is
  // what makes them alternate.
  EXPECT_FLOAT_EQ(red.mTurnAngle - blue.mTurnAngle, kPi);
}

TEST(LocatorLights, NamesOfNoKindMakeNothing) {
  HaloRecorder halos;
  SetHaloHooks(&halos);
  cHalo* array[4] = {};
  int32_t count = 0;
  // The names miss in different ways: an unknown word, an empty name, the wrong case, a kind that
  // is not at the start, and a kind cut one letter short.
  for (const char* name : {"BULB", "", "light01", "XLIGHT", "LIGH"})
    EXPECT_EQ(CreateLocatorLight(At(name), {array, &count, 4}), 0) << name;
  SetHaloHooks(nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(halos.mHalos.empty());
}

TEST(LocatorLights, AnUnterminatedNameIsReadWithinItsField) {
  ModelLocator l = At("");
  std::memset(l.mName, 'X', sizeof l.mName);
  // Copies the nine letters without a terminator, so X's follow to the end of the field and the
  // match has to stop at the prefix.
  std::memcpy(l.mName, "HEADLIGHT", 9);
  HaloDesc d;
  EXPECT_EQ(DescribeLocatorLight(l, &d), 1);
  // A field full of L's agrees with LIGHT and LAMP on the first letter alone. With no terminator
  // in it, the comparison must still end within the field.
  std::memset(l.mName, 'L', sizeof l.mName);
  EXPECT_EQ(DescribeLocatorLight(l, &d), 0);
}

TEST(LocatorLights, APhotoFlashNeverWritesPastTheArray) {
  // With 0 to 4 slots already used, the flash may add 3, 3, 2, 1 and 0 halos: three, or as many as
  // there is room for.
  for (int32_t used = 0; used <= 4; ++used) {
    HaloRecorder halos;
    SetHaloHooks(&halos);
    cHalo* storage[5] = {};
    // The guard is the array's own address, a value that no halo can have. It is compared and not
    // dereferenced.
    cHalo* const guard = reinterpret_cast<cHalo*>(&storage);
    // The array has five slots but a capacity of 4 is passed in, so a write past the end lands on
    // the guard.
    storage[4] = guard;
    int32_t count = used;
    const int32_t made = CreateLocatorLight(At("LIGHTPHOTO"), {storage, &count, 4});
    SetHaloHooks(nullptr);
    const int32_t room = 4 - used;
    EXPECT_EQ(made, room < 3 ? room : 3) << used;
    EXPECT_EQ(count, used + made);
    EXPECT_EQ(storage[4], guard) << "written past the array";
    // Halos that find no room must not be registered either, or they would exist without an owner
    // in the array.
    EXPECT_EQ(halos.Registered(), made);
  }
}

TEST(LocatorLights, AHaloTheRendererCannotMakeIsNotCounted) {
  // The default hooks make no halos.
  cHalo* array[4] = {};
  int32_t count = 0;
  // LIGHT matches a kind, so the zero comes from the failed creation. Counting it would leave a
  // null entry within the caller's count.
  EXPECT_EQ(CreateLocatorLight(At("LIGHT"), {array, &count, 4}), 0);
  EXPECT_EQ(count, 0);
}

TEST(LocatorLights, AModelLocatorIsBroughtIntoTheWorld) {
  rom::Box box{};
  std::strcpy(box.mName, "LAMP");
  box.mA = {1, 0, 0};
  box.mB = {3, 4, 5};
  const float axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::memcpy(box.mMatrix, axes, sizeof axes);
  // A quarter turn about y: x goes to -z.
  const cMatrix33 turn = cMatrix33::RotationY(kPi * 0.5f);
  const ModelLocator l = MakeWorldLocator(box, 2.0f, turn, {10, 0, 0});
  EXPECT_STREQ(l.mName, "LAMP");
  // Position is scaled, turned and then moved: (1, 0, 0) becomes (2, 0, 0), then (0, 0, -2), then
  // (10, 0, -2).
  const cVector3 expected = cVector3(2, 0, 0) * turn + cVector3(10, 0, 0);
  EXPECT_NEAR((l.mPosition - expected).Length(), 0.0f, 1e-5f);
  // The size stays as the model has it because the scale of 2 goes into the axes, whose rows come
  // out 2 long. Scaling both would apply it twice.
  EXPECT_EQ(l.mSize, cVector3(3, 4, 5));
  for (int r = 0; r < 3; ++r) EXPECT_NEAR((l.mAxes.row[r] - turn.row[r] * 2.0f).Length(), 0.0f, 1e-5f);
}

}  // namespace
