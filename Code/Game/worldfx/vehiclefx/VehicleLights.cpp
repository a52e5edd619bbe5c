// Vehicle lights: named points become halos that follow the vehicle.
#include "worldfx/vehiclefx/VehicleLights.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "world/WorldHooks.h"
#include "worldfx/effects/StripRenderer.h"

namespace {

// Read only by the two Load methods, so a change reaches lights made afterwards and leaves
// existing ones as they are. Until it is set, AlphaFor(0) gives fully opaque lights.
float gBrightness = 0.0f;

struct KindInfo {
  const char* mpPrefix;
  float mR, mG, mB;
};
// Indexed by LightKind, so the rows must stay in enum order: ColourOf and MakeName both look kinds
// up here.
constexpr KindInfo kKinds[kLightKinds] = {
    {"BrakeLight_", 1.0f, 0.0f, 0.0f}, {"HeadLight_", 1.0f, 1.0f, 1.0f},  {"RedLight_", 1.0f, 0.0f, 0.0f},
    {"BlueLight_", 0.0f, 0.0f, 1.0f},  {"GreenLight_", 0.0f, 1.0f, 0.0f}, {"YellowLight_", 1.0f, 1.0f, 0.0f},
    {"WhiteLight_", 1.0f, 1.0f, 1.0f},
};
constexpr const char* kVariants[2] = {"", "Lg_"};
constexpr float kVariantGlow[2] = {0.1f, 0.5f};

cARGB ToFloats(uint32_t colour) {
  cARGB c;
  c.SetFromPacked(colour);
  return c;
}

// Overwrites all four channels, which is why the Update methods save the ramped red before calling
// it and set red or alpha again afterwards.
void SetHaloColour(cHalo& halo, uint32_t colour) { halo.mColour = ToFloats(colour); }

// With no vehicle, the local position and direction serve as the world ones. The halo is filled in
// completely before it joins the manager. The manager is given its address inside the light array,
// so that array must stay in place until Release has removed the halo.
void MakeLight(VehicleLight& light, int32_t kind, int32_t variant, const cVector3& position, const cVector3& direction,
               const LightVehicle* vehicle, float alpha, HaloManager* halos) {
  light.mLocalPosition = position;
  light.mWorldPosition = vehicle != nullptr ? vehicle->LocalToWorldPoint(position) : position;
  light.mLocalDirection = direction;
  light.mHalo.Reset();
  light.mHalo.SetPosition(light.mWorldPosition);
  light.mHalo.SetNormal(vehicle != nullptr ? vehicle->LocalToWorldDirection(direction) : direction);
  light.mHalo.mZShrinkMultiplier = vehiclelights::kZShrinkMultiplier;
  light.mHalo.mZMaxShrink = vehiclelights::kZMaxShrink;
  light.mHalo.mFlags = vehiclelights::kHaloFlags;
  light.mHalo.mEnabled = 1;
  light.mColour = vehiclelights::ColourOf(kind, alpha);
  SetHaloColour(light.mHalo, light.mColour);
  light.mKind = kind;
  light.mHalo.mGlow = light.mHalo.mSharpness = kVariantGlow[variant];
  if (halos != nullptr) halos->AddHalo(&light.mHalo);
}

// A halo that was never added, for instance because Load got no manager, has no owner and is
// skipped.
void RemoveHalo(cHalo& halo) {
  if (halo.mpOwner != nullptr) halo.mpOwner->RemoveHalo(&halo);
}

// Position, normal and colour of one light for this frame.
void Follow(VehicleLight& light, const LightVehicle* vehicle, cVector3& direction) {
  light.mWorldPosition = vehicle->LocalToWorldPoint(light.mLocalPosition);
  direction = vehicle->LocalToWorldDirection(light.mLocalDirection);
  light.mHalo.SetPosition(light.mWorldPosition);
  light.mHalo.SetNormal(direction);
}

}  // namespace

// NaN fails both comparisons and becomes 0.
void SetVehicleLightBrightness(float scalar) { gBrightness = scalar > 1.0f ? 1.0f : scalar > 0.0f ? scalar : 0.0f; }

LightVehicle::~LightVehicle() = default;

namespace vehiclelights {

// Brightness 0 gives 1.0 and brightness 1 gives 0.5, so the halos are fainter in a bright level.
float AlphaFor(float brightness) { return 1.0f - 0.5f * brightness; }

uint32_t ColourOf(int32_t kind, float alpha) {
  // An out-of-range kind falls back to row 0, the brake light's red. MakeName has no such check
  // and needs a valid kind and variant.
  const KindInfo& k = kKinds[kind >= 0 && kind < kLightKinds ? kind : 0];
  return PackedColour(alpha, k.mR, k.mG, k.mB);
}

// Kind kLightHead, variant 1, number 3 gives "HeadLight_Lg_03".
void MakeName(char* out, int32_t bytes, int32_t kind, int32_t variant, int32_t number) {
  std::snprintf(out, static_cast<size_t>(bytes), "%s%s%02d", kKinds[kind].mpPrefix, kVariants[variant],
                static_cast<int>(number));
}

// Callers run this twice: first with a null `out` to size their array, then again to fill it.
// Points 01, 02 and 04 under one prefix count as two lights.
int32_t FindLights(const PointSet* points, VehicleLight* out, int32_t capacity, const LightVehicle* vehicle,
                   float alpha, HaloManager* halos) {
  if (points == nullptr) return 0;
  int32_t count = 0;
  char name[48];
  for (int32_t kind = 0; kind < kLightKinds; ++kind) {
    for (int32_t variant = 0; variant < 2; ++variant) {
      for (int32_t n = 1; n <= kMaxNumber; ++n) {
        MakeName(name, static_cast<int32_t>(sizeof(name)), kind, variant, n);
        const cVector3* position = points->FindPoint(name);
        // A gap ends the search: numbers after it are never found.
        if (position == nullptr) break;
        // The count keeps rising past `capacity`, so the result can exceed the number of lights
        // written and callers clamp it.
        if (out != nullptr && count < capacity) {
          cMatrix33 orientation;
          // The light faces along row 2 of the point's orientation, or along local +z when the
          // point has none.
          const cVector3 direction =
              points->FindPointOrientation(name, orientation) ? orientation.row[2] : cVector3(0.0f, 0.0f, 1.0f);
          MakeLight(out[count], kind, variant, *position, direction, vehicle, alpha, halos);
        }
        ++count;
      }
    }
  }
  return count;
}

// Steps from last frame's red and stops at the limits. At dt 0.05, braking lifts 0.3 to 0.8 and
// then to 1.0; releasing lowers 1.0 to 0.75, and so on down to 0.3.
float BrakeRed(float current, bool braking, float dt) {
  return braking ? std::min(1.0f, current + kBrakeRise * dt) : std::max(kBrakeGlow, current - kBrakeFall * dt);
}

}  // namespace vehiclelights

// ---- VehicleLights ----

VehicleLights::~VehicleLights() { Release(); }

void VehicleLights::Load(const PointSet* points, const LightVehicle* vehicle, HaloManager* halos, StripRenderer* trails,
                         int32_t viewports) {
  // Must run before the members are replaced, since it takes the old histories out of the old
  // renderer through mpTrails.
  Release();
  mpVehicle = vehicle;
  mbHidden = 0;
  mpHalos = halos;
  const int32_t found = vehiclelights::FindLights(points, nullptr, 0, vehicle, 0.0f, nullptr);
  if (found <= 0 || !mpLights.Allocate(static_cast<size_t>(found))) return;
  const float alpha = vehiclelights::AlphaFor(gBrightness);
  mCount = vehiclelights::FindLights(points, mpLights.Get(), found, vehicle, alpha, halos);
  if (mCount > found) mCount = found;
  // Without this array the lights still work: GetHistory then returns null and Update skips the
  // trail.
  if (!mpHistories.Allocate(static_cast<size_t>(mCount))) return;
  mpTrails = trails;
  for (int32_t i = 0; i < mCount; ++i) {
    auto* history = new (std::nothrow) LightTrailHistory();
    if (history == nullptr) continue;
    history->Setup(ToFloats(mpLights[i].mColour), viewports);
    mpHistories[i] = history;
    // With no renderer the histories are still made and fed by Update; they are just not
    // registered.
    if (trails != nullptr) trails->Add(history);
  }
}

void VehicleLights::ApplyHidden(uint32_t hidden) {
  mbHidden = hidden;
  // Only the value 1 switches the halos off, although any non-zero value makes the next Update
  // show them again.
  for (int32_t i = 0; i < mCount; ++i) mpLights[i].mHalo.mEnabled = hidden == 1 ? 0 : 1;
}

void VehicleLights::Update(float dt) {
  // Hiding lasts only until the next Update, so a caller keeping the lights hidden must skip
  // Update or hide them again after it.
  if (mbHidden != 0) ApplyHidden(0);
  if (mpVehicle == nullptr) return;
  const bool braking = mpVehicle->GetBrakeInput() > 0.0f;
  for (int32_t i = 0; i < mCount; ++i) {
    VehicleLight& light = mpLights[i];
    cVector3 direction;
    Follow(light, mpVehicle, direction);
    if (LightTrailHistory* history = GetHistory(i)) history->Push(light.mWorldPosition, direction);
    // The halo's own red holds the ramp's state between frames. Taken after the reset, it would
    // start from 1.0 every frame and never sink to the glow.
    const float red = light.mHalo.mColour.r;
    SetHaloColour(light.mHalo, light.mColour);
    if (light.mKind == kLightBrake) light.mHalo.mColour.r = vehiclelights::BrakeRed(red, braking, dt);
  }
}

void VehicleLights::UnregisterHistories() {
  if (mpTrails == nullptr) return;
  for (int32_t i = 0; i < mCount; ++i)
    if (LightTrailHistory* history = GetHistory(i)) mpTrails->Remove(history);
  // Makes a second call, or the one inside Release, do nothing. The histories themselves live on
  // until Release.
  mpTrails = nullptr;
}

// Halos leave their manager first because they lie inside mpLights. mCount is cleared last, since
// the loops and GetHistory depend on it; a repeated call then finds nothing to do.
void VehicleLights::Release() {
  for (int32_t i = 0; i < mCount; ++i) RemoveHalo(mpLights[i].mHalo);
  // A renderer still listing a history would read freed memory.
  UnregisterHistories();
  for (int32_t i = 0; i < mCount; ++i) delete GetHistory(i);
  mpHistories.Reset();
  mpLights.Reset();
  mCount = 0;
}

// ---- TrafficLightSet ----

void TrafficLightSet::Load(const PointSet* points, const LightVehicle* vehicle, HaloManager* halos) {
  Release();
  mpVehicle = vehicle;
  mpHalos = halos;
  mbHidden = 0;
  mBaseAlpha = mHeadLightAlpha = vehiclelights::AlphaFor(gBrightness);
  const int32_t found = vehiclelights::FindLights(points, nullptr, 0, vehicle, 0.0f, nullptr);
  if (found <= 0 || !mpLights.Allocate(static_cast<size_t>(found))) return;
  mCount = std::min(found, vehiclelights::FindLights(points, mpLights.Get(), found, vehicle, mBaseAlpha, halos));
}

// Lights are drawn with the flash state left by the previous call; the state advances only at the
// end.
void TrafficLightSet::Update(float dt) {
  if (mbHidden != 0) {
    mbHidden = 0;
    for (int32_t i = 0; i < mCount; ++i) mpLights[i].mHalo.mEnabled = 1;
  }
  if (mFlashState == -1) {
    // AlphaFor yields 0.5 to 1, so a base from Load is doubled and clamped: 0.6 becomes 1.2, then
    // 1.0.
    const float alpha = mBaseAlpha < 0.5f ? mBaseAlpha * 0.5f : mBaseAlpha * 2.0f;
    mHeadLightAlpha = std::clamp(alpha, 0.0f, 1.0f);
  } else {
    mHeadLightAlpha = mBaseAlpha;
  }
  for (int32_t i = 0; i < mCount && mpVehicle != nullptr; ++i) {
    VehicleLight& light = mpLights[i];
    cVector3 direction;
    Follow(light, mpVehicle, direction);
    const float red = light.mHalo.mColour.r;
    SetHaloColour(light.mHalo, light.mColour);
    if (light.mKind == kLightBrake) light.mHalo.mColour.r = vehiclelights::BrakeRed(red, mbBraking != 0, dt);
    // Must follow SetHaloColour, which has just restored the normal alpha.
    if (light.mKind == kLightHead && mFlashState != 0) light.mHalo.mColour.a = mHeadLightAlpha;
  }
  // The brake flag lasts one update, so SetBraking has to be called again before each Update while
  // the vehicle brakes.
  mbBraking = 0;
  if (mFlashState == 0) return;
  mFlashClock += dt;
  mFlashTimer += dt;
  if (mFlashTimer > kFlashTime) mFlashState = 0;
  // The phase follows the whole seconds of mFlashClock, which StartFlash does not reset. A flash
  // started at clock 0.4 switches to -1 when the clock reaches 1.0 and ends once it passes 1.4.
  // Once the state is 0, neither branch below applies.
  const bool odd = (static_cast<int64_t>(mFlashClock) & 1) != 0;
  if (mFlashState == 1 && odd) {
    mFlashState = -1;
  } else if (mFlashState == -1 && !odd) {
    mFlashState = 1;
  }
}

// Starting again during a flash extends it by restarting the timer but keeps the current phase.
void TrafficLightSet::StartFlash() {
  mFlashTimer = 0.0f;
  if (mFlashState == 0) mFlashState = 1;
}

void TrafficLightSet::Release() {
  for (int32_t i = 0; i < mCount; ++i) RemoveHalo(mpLights[i].mHalo);
  mpLights.Reset();
  mCount = 0;
}

// ---- VehicleLightSet ----

VehicleLightSet::~VehicleLightSet() { delete mpSet; }

// Deleting the old set also takes its halos out of the manager. If the new set cannot be
// allocated, mpSet is null and the other calls do nothing.
void VehicleLightSet::Load(const PointSet* points) {
  delete mpSet;
  mpSet = new (std::nothrow) TrafficLightSet();
  if (mpSet != nullptr) mpSet->Load(points, mpVehicle, GetHaloManager());
}

void VehicleLightSet::Update(float dt) {
  if (mpSet != nullptr) mpSet->Update(dt);
}

void VehicleLightSet::SetBraking() {
  if (mpSet != nullptr) mpSet->mbBraking = 1;
}

void VehicleLightSet::Start() {
  if (mpSet != nullptr) mpSet->StartFlash();
}
