// Locator lights: the kind table and the halos made from it.
#include "world/LocatorLights.h"

#include <cstring>

#include "Kiln/DebugOutput.h"
#include "render/model/Model.h"
#include "world/WorldHooks.h"

namespace {

constexpr float kPi = 3.14159265f;

// One row of the kind table. mDesc is a template: DescribeLocatorLight copies it whole, then fills
// in the position and either the box or the normal from the locator, so the functions below leave
// those fields alone.
struct LightKind {
  const char* mpPrefix;
  int32_t mHaloCount;
  HaloDesc mDesc;
};

// The warm lights: lamps, hazard lights and traffic lights.
HaloDesc Warm(HaloDesc desc) {
  // The description comes in by value and only these four fields are overwritten, so a class,
  // colour or turn angle set beforehand survives.
  desc.mSharpness = 0.3f;
  desc.mGlow = 0.38f;
  desc.mZMaxShrink = 0.95f;
  desc.mZShrinkMultiplier = 60.0f;
  return desc;
}

HaloDesc Photo() {
  HaloDesc d;
  d.mClass = HaloClass::kRandomBlink;
  d.mSharpness = 0.1f;
  d.mGlow = 0.4f;
  // Flags are added with OR here and below, which keeps the bits a fresh HaloDesc starts with.
  d.mFlags |= 8;
  d.mSwitchTime = 0.05f;
  d.mRandomBlinkValues[0] = 0.1f;
  d.mRandomBlinkValues[1] = 10.0f;
  d.mRandomBlinkValues[2] = 0.1f;
  d.mRandomBlinkValues[3] = 0.1f;
  return d;
}

HaloDesc Light() {
  HaloDesc d;
  d.mSharpness = 0.5f;
  d.mGlow = 0.0f;
  return d;
}

HaloDesc LampFlicker() {
  HaloDesc d = Warm(HaloDesc{});
  d.mClass = HaloClass::kFlicker;
  d.mColour = {1.0f, 1.0f, 0.5f, 1.0f};
  d.mFlags |= 0x18;
  d.mOnColour = {1.0f, 1.0f, 0.5f, 1.0f};
  d.mOffColour = {0.0f, 0.0f, 0.0f, 0.0f};
  d.mSwitchTime = 0.05f;
  d.mFlickerRanges[0] = 5.0f;
  d.mFlickerRanges[1] = 5.0f;
  d.mFlickerValues[0] = 1.0f;
  d.mFlickerValues[1] = 2.5f;
  d.mFlickerValues[2] = 0.05f;
  d.mFlickerValues[3] = 0.4f;
  return d;
}

HaloDesc Lamp() {
  HaloDesc d = Warm(HaloDesc{});
  d.mColour = {1.0f, 1.0f, 0.5f, 1.0f};
  d.mFlags |= 0x18;
  return d;
}

// The two police sirens share this function. Blue starts at angle 0 and red at kPi, so they stay
// half a turn apart.
HaloDesc Siren(const cARGB& colour, float angle, uint32_t flags) {
  HaloDesc d;
  d.mClass = HaloClass::kRotating;
  d.mColour = colour;
  d.mTurnAngle = angle;
  d.mFlags |= flags;
  return d;
}

HaloDesc PoliceHeadlight() {
  HaloDesc d;
  d.mClass = HaloClass::kBlink;
  d.mBlinkOnTime = 0.3f;
  d.mBlinkOffTime = 0.6f;
  return d;
}

HaloDesc Hazard() {
  // Warm goes on last and does not touch the class, colour, angle or flags that Siren has just
  // set.
  HaloDesc d = Warm(Siren({1.0f, 0.5f, 0.0f, 1.0f}, kPi, 0x10));
  return d;
}

// Uses the sharpness and glow of Warm but leaves both z-shrink fields at their defaults, so it
// cannot simply call Warm.
HaloDesc Headlight() {
  HaloDesc d;
  d.mSharpness = 0.3f;
  d.mGlow = 0.38f;
  return d;
}

HaloDesc TrafficLight() {
  HaloDesc d = Warm(HaloDesc{});
  d.mColour = {0.0f, 1.0f, 0.0f, 0.5f};
  d.mFlags |= 0x10;
  return d;
}

// In the order the names are tested.
const LightKind kKinds[] = {
    {"LIGHTPHOTO", 3, Photo()},
    {"LIGHT", 1, Light()},
    {"LAMPFLICKER", 1, LampFlicker()},
    {"LAMP", 1, Lamp()},
    {"POLICESIREN_BLUE", 1, Siren({0.0f, 0.0f, 1.0f, 1.0f}, 0.0f, 8)},
    {"POLICESIREN_RED", 1, Siren({1.0f, 0.0f, 0.0f, 1.0f}, kPi, 0)},
    {"POLICEHEADLIGHT", 1, PoliceHeadlight()},
    {"HAZARDLIGHT", 1, Hazard()},
    {"HEADLIGHT", 1, Headlight()},
    {"TRAFFICLIGHT", 1, TrafficLight()},
};

// The name begins with the prefix, reading no further than the name's field.
bool BeginsWith(const char (&name)[ModelLocator::kNameBytes], const char* prefix) {
  // The length test keeps strncmp inside the 64-byte field even without a terminator. A shorter
  // name such as "LAM" differs from "LAMP" at its terminator, and the comparison stops there.
  const size_t length = std::strlen(prefix);
  return length <= sizeof name && std::strncmp(name, prefix, length) == 0;
}

const char* ClassName(HaloClass kind) {
  switch (kind) {
    case HaloClass::kPlain: return "plain";
    case HaloClass::kRotating: return "rotating";
    case HaloClass::kSwitch: return "switch";
    case HaloClass::kBlink: return "blink";
    case HaloClass::kFlicker: return "flicker";
    case HaloClass::kRandomBlink: return "random-blink";
  }
  return "unknown";
}

// Matching is case-sensitive and anchored at the first character: "LAMP_03" finds LAMP, while
// "OLD_LAMP" finds nothing. The result points into the constant table, so callers must not free
// it.
const LightKind* FindKind(const ModelLocator& locator) {
  for (const LightKind& kind : kKinds)
    if (BeginsWith(locator.mName, kind.mpPrefix)) return &kind;
  return nullptr;
}

}  // namespace

ModelLocator MakeWorldLocator(const rom::Box& record, float modelScale, const cMatrix33& ownerOrientation,
                              const cVector3& ownerPosition) {
  ModelLocator out;
  // Copied as raw bytes because the name may fill the field with no terminator, which a string
  // copy would run past.
  std::memcpy(out.mName, record.mName, sizeof out.mName);
  // Vectors are rows and multiply from the left. With mA (1, 0, 0), scale 2, an unturned owner and
  // owner position (10, 0, 0), the result is (12, 0, 0).
  out.mPosition = (record.mA * modelScale) * ownerOrientation + ownerPosition;
  // The size stays unscaled because the axes below carry the model's scale. Scaling both would
  // count it twice in the photo flash's box.
  out.mSize = record.mB;
  const cMatrix33 axes{{record.mMatrix[0], record.mMatrix[1], record.mMatrix[2]},
                       {record.mMatrix[3], record.mMatrix[4], record.mMatrix[5]},
                       {record.mMatrix[6], record.mMatrix[7], record.mMatrix[8]}};
  out.mAxes = axes * ownerOrientation;
  out.mAxes.Scale(modelScale);
  return out;
}

// Returns 0 without writing to desc when no kind matches, so a caller must check the result before
// reading it.
int32_t DescribeLocatorLight(const ModelLocator& locator, HaloDesc* desc) {
  const LightKind* kind = FindKind(locator);
  if (kind == nullptr) return 0;
  *desc = kind->mDesc;
  // Has to follow the template copy, which overwrites every field of desc.
  desc->mPosition = locator.mPosition;
  if (kind->mDesc.mClass == HaloClass::kRandomBlink) {
    // The flash fills the locator's box and faces nowhere in particular.
    desc->mBox.Set(locator.mPosition, locator.mAxes, locator.mSize * 0.5f);
  } else {
    desc->mbHasNormal = true;
    desc->mNormal = locator.mAxes.row[2];
  }
  return kind->mHaloCount;
}

int32_t CreateLocatorLight(const ModelLocator& locator, const LocatorLightArray& lights) {
  HaloDesc desc;
  const int32_t wanted = DescribeLocatorLight(locator, &desc);
  if (wanted == 0 || lights.mpHalos == nullptr || lights.mpCount == nullptr) return 0;
  // With a capacity of 8, 6 halos present and 3 wanted, room is 2 and 2 are made. A full array
  // gives 0, and a negative room is also raised to 0.
  const int32_t room = lights.mCapacity - *lights.mpCount;
  const int32_t count = wanted < room ? wanted : (room > 0 ? room : 0);
  if (count < wanted) {
    // One byte longer than the field and zeroed, so the printed name is terminated even when all
    // 64 bytes are used.
    char name[ModelLocator::kNameBytes + 1] = {};
    std::memcpy(name, locator.mName, ModelLocator::kNameBytes);
    DebugPrintf("Locator light '%s': room for %d of its %d halos\n", name, count, wanted);
  }
  HaloHooks& halos = GetHaloHooks();
  int32_t made = 0;
  for (int32_t i = 0; i < count; ++i) {
    cHalo* halo = halos.CreateHalo(desc);
    // A halo that could not be created takes no slot and is not counted, so the result can be
    // lower than count and the array has no null gaps.
    if (halo == nullptr) continue;
    // The count belongs to the caller and advances here, so halos of successive locators follow
    // one another in the same array.
    lights.mpHalos[(*lights.mpCount)++] = halo;
    halos.AddHalo(halo);
    ++made;
  }
  char name[ModelLocator::kNameBytes + 1] = {};
  std::memcpy(name, locator.mName, ModelLocator::kNameBytes);
  DebugPrintf("Locator light '%s': %d %s halo%s made\n", name, static_cast<int>(made), ClassName(desc.mClass),
              made == 1 ? "" : "s");
  return made;
}
