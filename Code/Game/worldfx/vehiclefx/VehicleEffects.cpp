// The vehicle effects family: skid marks, fire trails, ground spray, lights
// and the emitter of each vehicle kind.
#include "worldfx/vehiclefx/VehicleEffects.h"

#include <algorithm>
#include <new>

#include "core/shell/Shell.h"
#include "particles/EffectEmitter.h"
#include "world/SurfaceMaterials.h"
#include "worldfx/effects/ScreenDroplets.h"
#include "worldfx/effects/SkidMarkManager.h"
#include "worldfx/effects/StripRenderer.h"
#include "worldfx/effects/TrailManager.h"
#include "worldfx/effects/Weather.h"
#include "worldfx/effects/cEffectsManager.h"
#include "worldfx/halos/Halos.h"
#include "worldfx/vehiclefx/FamilyDrivers.h"
#include "worldfx/vehiclefx/VehicleEffectsReplay.h"
#include "worldfx/vehiclefx/VehicleEmitters.h"
#include "worldfx/view/WorldRenderHost.h"

namespace {

// Borrowed, not copied: an installed world must stay alive until SetVehicleEffectsWorld replaces
// it or passes null.
const VehicleEffectsWorld* gpWorld = nullptr;

// Each family draws from its own generator. The bike's own too: drawing
// from the shared plus-minus generator would move the sequence the game's
// other users (the set-up among them) see.
using FamilyDrivers::OwnRandom;

// A null material counts as "none" here and in SprayKindOf, so a caller that has ruled out "none"
// may dereference the material.
int32_t SkidKindOf(const SurfaceEffects* m) { return m != nullptr ? m->mSkidType : kWheelSkidNone; }
int32_t SprayKindOf(const SurfaceEffects* m) { return m != nullptr ? m->mSprayType : kWheelSprayNone; }

bool TouchesSpray(const EffectsWheel& w) { return w.mbInContact != 0 && SprayKindOf(w.mpMaterial) != kWheelSprayNone; }

// Clamps before converting, because casting a negative or too large float to an unsigned integer
// is undefined. 200 at 0.5 gives 100, 200 at 2.0 gives 255, and a negative scale gives 0.
uint32_t ScaleByte(uint32_t byte, float scale) {
  const float v = static_cast<float>(byte) * scale;
  return v >= 255.0f ? 255u : v > 0.0f ? static_cast<uint32_t>(v) : 0u;
}

void SetBigChance(const VehicleEffectsWorld& world) {
  if (world.mpDroplets != nullptr) world.mpDroplets->BigChance = 1.0f;
}

}  // namespace

// Builds a fresh set of pointers on each call, so callers follow a change of level as long as they
// don't keep the result. Without an effects manager its pointers stay null and those effects are
// skipped.
VehicleEffectsWorld GetVehicleEffectsWorld() {
  if (gpWorld != nullptr) return *gpWorld;
  VehicleEffectsWorld world;
  if (cEffectsManager* effects = GetEffectsManager()) {
    world.mpSkidMarks = effects->mpSkidMarks;
    world.mpTrails = effects->mpTrails;
    world.mpFireStrips = effects->mpFireStrips;
    world.mpLightTrails = effects->mpLightTrails;
    if (effects->mpWeather != nullptr) world.mpDroplets = &effects->mpWeather->GetDropletSettings();
  }
  world.mpHalos = GetHaloManager();
  const int32_t viewports = GetWorldRenderHost().GetViewportCount();
  world.mViewportCount = viewports > 0 ? viewports : 1;
  return world;
}

void SetVehicleEffectsWorld(const VehicleEffectsWorld* world) { gpWorld = world; }

void SetCheatAlwaysSkid(bool on) { GetDebugSwitches().mCheatAlwaysSkid = on ? 1 : 0; }
bool GetCheatAlwaysSkid() { return GetDebugSwitches().mCheatAlwaysSkid != 0; }

// Vectors multiply from the left because the matrix rows are the body's right, up and forward
// axes. Only the point form adds the position.
cVector3 EffectsVehicleState::LocalToWorldPoint(const cVector3& local) const {
  return local * mOrientation + mPosition;
}
cVector3 EffectsVehicleState::LocalToWorldDirection(const cVector3& local) const { return local * mOrientation; }

// ---- The base ----

cVehicleEffects::~cVehicleEffects() {
  ReleaseRings();
  delete mpEmitter;
  if (mpLights != nullptr) {
    // The histories leave the renderer only while it is still the level's.
    if (mpLights->GetTrailRenderer() != GetVehicleEffectsWorld().mpLightTrails) mpLights->ForgetTrailRenderer();
    mpLights->Release();
  }
  delete mpLights;
}

// Takes ownership. The early return matters: setting the same emitter again would otherwise delete
// it and keep the dead pointer.
void cVehicleEffects::SetEmitter(EffectEmitter* emitter) {
  if (emitter == mpEmitter) return;
  delete mpEmitter;
  mpEmitter = emitter;
}

// Null also stands for a ring whose allocation failed, so callers test the result even for an
// index below mRingCount.
FireTrailRing* cVehicleEffects::GetRing(int32_t i) const {
  return mppRings != nullptr && i >= 0 && i < mRingCount ? mppRings[i] : nullptr;
}

// A second call reloads the existing lights object. The emitter must already be set to be loaded
// here, since SetEmitter itself loads nothing.
void cVehicleEffects::CreateLights(const PointSet* points) {
  const VehicleEffectsWorld world = GetVehicleEffectsWorld();
  if (mpLights == nullptr) mpLights = new (std::nothrow) VehicleLights();
  if (mpLights != nullptr) mpLights->Load(points, mpVehicle, world.mpHalos, world.mpLightTrails, world.mViewportCount);
  if (mpEmitter != nullptr) mpEmitter->Load();
}

// Lights that are already hidden are left as they are, so this call can hide lights but does not
// show them again. The emitter receives the flag through an update with a zero time step.
void cVehicleEffects::ResetLights() {
  const uint32_t hidden = mpVehicle != nullptr ? mpVehicle->mbHidden : 0;
  if (mpLights != nullptr && mpLights->IsHidden() == 0) mpLights->ApplyHidden(hidden);
  if (mpEmitter != nullptr) mpEmitter->Update(0.0f, hidden);
}

void cVehicleEffects::StopEmitters() {
  if (mpEmitter != nullptr) mpEmitter->StopAll();
}

void cVehicleEffects::UpdateSkidMarks(int32_t wheel, float dt) {
  SkidWheel(wheel, dt, kSkidSpeed, SkidPlacement::kAlongForward);
}

void cVehicleEffects::UpdateGroundSpray() { SprayByTurn(OwnRandom<cATVEffects>(), true, nullptr); }

void cVehicleEffects::Update(float dt, uint32_t hidden) { UpdateCommon(dt, hidden); }

// Only the emitter receives the stop flag. Lights and rings go on updating, so flames already laid
// still burn down.
void cVehicleEffects::UpdateCommon(float dt, uint32_t stop) {
  if (mpEmitter != nullptr) mpEmitter->Update(dt, stop);
  if (mpLights != nullptr) mpLights->Update(dt);
  for (int32_t i = 0; i < mRingCount; ++i)
    if (FireTrailRing* ring = GetRing(i)) ring->Update(dt);
}

// The rings stay allocated and still age in Update; they only leave the renderer. Clearing
// mpRingRenderer keeps a later call from removing them twice, and only MakeRings registers rings
// again.
void cVehicleEffects::UnregisterStrips() {
  if (mpRingRenderer != nullptr)
    for (int32_t i = 0; i < mRingCount; ++i)
      if (FireTrailRing* ring = GetRing(i)) mpRingRenderer->Remove(ring);
  mpRingRenderer = nullptr;
  if (mpLights != nullptr) mpLights->UnregisterHistories();
}

void cVehicleEffects::MakeRings(int32_t count) {
  ReleaseRings();
  if (count <= 0) return;
  // The trailing () sets each slot to null, so a ring that fails to allocate leaves a slot GetRing
  // reports as missing.
  mppRings = new (std::nothrow) FireTrailRing*[static_cast<size_t>(count)]();
  if (mppRings == nullptr) return;
  mRingCount = count;
  mpRingRenderer = GetVehicleEffectsWorld().mpFireStrips;
  for (int32_t i = 0; i < count; ++i) {
    // A cleared contact flag makes the wheel's first fire point a restart. The bound is the size
    // of mbFireContact.
    if (i < 4) mbFireContact[i] = 0;
    mppRings[i] = new (std::nothrow) FireTrailRing();
    if (mppRings[i] == nullptr) continue;
    mppRings[i]->Reset();
    if (mpRingRenderer != nullptr) mpRingRenderer->Add(mppRings[i]);
  }
}

void cVehicleEffects::ReleaseRings() {
  if (mppRings == nullptr) return;
  // A renderer still listing a ring would draw freed memory: take them out
  // when the level's renderer is still the one they joined.
  if (mpRingRenderer != nullptr && mpRingRenderer != GetVehicleEffectsWorld().mpFireStrips) mpRingRenderer = nullptr;
  UnregisterStrips();
  for (int32_t i = 0; i < mRingCount; ++i) delete mppRings[i];
  delete[] mppRings;
  mppRings = nullptr;
  mRingCount = 0;
}

// The handles are cleared even when there is no manager, so no strip pointer outlives its level.
void cVehicleEffects::ReleaseSkids() {
  SkidMarkManager* skids = GetVehicleEffectsWorld().mpSkidMarks;
  for (SkidStrip*& strip : mpSkidStrips) {
    if (strip != nullptr && skids != nullptr) skids->ReleaseStrip(strip);
    strip = nullptr;
  }
}

void cVehicleEffects::ReleaseSpray() {
  TrailManager* trails = GetVehicleEffectsWorld().mpTrails;
  for (Trail*& trail : mpSprayTrails) trail = trails != nullptr ? trails->Release(trail) : nullptr;
}

// Lifts the contact point by 0.01 along the normal so the mark does not lie in the ground plane,
// then shifts it by placement. With all wheels on the ground the shift is backward, otherwise
// forward. For a radius of 0.3, kAlongForward moves 0.3 and kBike 0.36; a bike with a nonzero
// mRidingState moves 0.3 along its right axis instead.
cVector3 cVehicleEffects::MarkPoint(const EffectsWheel& w, SkidPlacement placement) const {
  cVector3 point = w.mContactPosition + w.mContactNormal * kSkidLift;
  const cMatrix33& axes = mpVehicle->mOrientation;
  const float sign = mpVehicle->mbAllWheelsOnGround != 0 ? -1.0f : 1.0f;
  switch (placement) {
    case SkidPlacement::kNone: break;
    case SkidPlacement::kAlongForward: point += axes.row[2] * (sign * w.mRadius); break;
    case SkidPlacement::kBike:
      if (mpVehicle->mRidingState != 0) {
        point += axes.row[0] * w.mRadius;
      } else {
        point += axes.row[2] * (sign * 1.2f * w.mRadius);
      }
      break;
  }
  return point;
}

// Extends the wheel's strip while it skids and releases it as soon as it stops, so the next skid
// starts from a null handle.
void cVehicleEffects::SkidWheel(int32_t wheel, float dt, float channelBSpeed, SkidPlacement placement) {
  if (mpVehicle == nullptr || !InRange(wheel) || wheel >= mpVehicle->mWheelCount) return;
  const EffectsWheel& w = mpVehicle->mWheels[wheel];
  const SurfaceEffects* material = w.mpMaterial;
  SkidMarkManager* skids = GetVehicleEffectsWorld().mpSkidMarks;
  SkidStrip*& strip = mpSkidStrips[wheel];
  const bool always = material != nullptr && material->mbSkidAlways != 0;
  const bool slideA = w.mbSlideA != 0 && w.mSlideA > kSlideEpsilon;
  // Only channel B has a speed threshold; channel A marks at any speed.
  const bool slideB = w.mbSlideB != 0 && w.mSlideB > kSlideEpsilon && mpVehicle->GetSpeed() > channelBSpeed;
  // The cheat replaces the contact and slide tests but not the surface test below, so a surface
  // without a skid type stays unmarked. That test also rejects a null material, which the colour
  // code relies on.
  const bool skidding = GetCheatAlwaysSkid() || (w.mbInContact != 0 && (always || slideA || slideB));
  if (!skidding || SkidKindOf(material) == kWheelSkidNone) {
    if (strip != nullptr && skids != nullptr) skids->ReleaseStrip(strip);
    strip = nullptr;
    mSkidIntensity[wheel] = 0.0f;
    return;
  }
  // At 3 per second the intensity is full after a third of a second; a 1/60 s frame adds 0.05. It
  // shapes the mark only on always-skid surfaces, while other surfaces use the slide strength.
  mSkidIntensity[wheel] = std::clamp(mSkidIntensity[wheel] + kSkidRise * dt, 0.0f, 1.0f);
  const cVector3 point = MarkPoint(w, placement);
  const cVector3& light = mpVehicle->mLightColour;
  // Standard luma weights turn the sampled light into one brightness. It scales alpha as well as
  // the colour, so marks in the dark are both darker and thinner.
  const float level = 0.299f * light.x + 0.587f * light.y + 0.114f * light.z;
  const uint32_t c = material->mSkidColour;
  uint32_t a = ScaleByte(c >> 24, level);
  const uint32_t r = ScaleByte((c >> 16) & 255, level);
  const uint32_t g = ScaleByte((c >> 8) & 255, level);
  const uint32_t b = ScaleByte(c & 255, level);
  // Channel B sets the strength whenever its flag is set, and A only otherwise. An alpha byte of
  // 200 at light level 0.5 becomes 100, and a slide of 0.5 then makes it 50.
  float slide = w.mbSlideB != 0 ? w.mSlideB : w.mSlideA;
  if (always) slide = mSkidIntensity[wheel];
  a = ScaleByte(a, std::clamp(slide, 0.0f, 1.0f));
  const uint32_t colour = a << 24 | r << 16 | g << 8 | b;
  // strip refers to the member slot, so the returned handle is the one extended next frame.
  if (skids != nullptr)
    strip = skids->AddPoint(strip, point, w.mContactNormal, SkidKindOf(material), colour, w.mSkidWidth);
}

// Adds one fire point for a wheel in contact with a surface that has a skid type. When any
// condition fails the contact flag drops, so the next point is sent as a restart and the ring puts
// a gap between the two trails. Ageing happens in the ring's Update, not here.
void cVehicleEffects::LayFire(int32_t wheel, bool allowed, SkidPlacement placement) {
  if (mpVehicle == nullptr || !InRange(wheel) || wheel >= mpVehicle->mWheelCount) return;
  const EffectsWheel& w = mpVehicle->mWheels[wheel];
  if (!(allowed && w.mbInContact != 0 && SkidKindOf(w.mpMaterial) != kWheelSkidNone)) {
    mbFireContact[wheel] = 0;
    return;
  }
  uint32_t restart = 0;
  if (mbFireContact[wheel] == 0) {
    mbFireContact[wheel] = 1;
    restart = 1;
  }
  if (FireTrailRing* ring = GetRing(wheel)) ring->AddPoint(MarkPoint(w, placement), restart, 0);
}

// Feeds two spray trails, one per slot k. Beyond 40 units from the camera, at 2.23 units per
// second or slower, or with no wheel touching a spraying surface, both trails are released.
void cVehicleEffects::SprayByTurn(cRandom& random, bool bigChance, const int32_t* fixed) {
  if (mpVehicle == nullptr) return;
  const VehicleEffectsWorld world = GetVehicleEffectsWorld();
  const EffectsVehicleState& v = *mpVehicle;
  bool any = false;
  for (int32_t i = 0; i < v.mWheelCount && i < EffectsVehicleState::kMaxWheels; ++i)
    any = any || TouchesSpray(v.mWheels[i]);
  const float speed = v.GetSpeed();
  if (v.mCameraDistance > kSprayDistance || !any || speed <= kSpraySpeed) {
    ReleaseSpray();
    return;
  }
  const cVector3& up = v.mOrientation.row[1];
  // The sideways axis of travel: up (0,1,0) with velocity (0,0,10) gives (1,0,0). The length test
  // avoids dividing by zero when the velocity runs along up.
  cVector3 d = up.Cross(v.mVelocity);
  if (d.Length() > 1e-6f) d.Normalise();
  int32_t chosen[2] = {0, 3};
  if (fixed != nullptr) {
    chosen[0] = fixed[0];
    chosen[1] = fixed[1];
  } else if (v.mOrientation.row[2].Dot(d) > 0.0f) {
    chosen[0] = 2;
    chosen[1] = 1;
  }
  // Reaches full strength at about 22.35 units per second; a speed of 10 gives 0.447.
  mSprayFactor = std::clamp(speed * kSprayFactor, 0.0f, 1.0f);
  if (bigChance) SetBigChance(world);
  for (int32_t k = 0; k < 2; ++k) {
    const int32_t i = chosen[k];
    Trail*& held = mpSprayTrails[k];
    // The count is tested first, so a wheel the vehicle lacks is never read. Passing TouchesSpray
    // also proves the material is not null.
    if (i >= v.mWheelCount || !TouchesSpray(v.mWheels[i])) {
      held = world.mpTrails != nullptr ? world.mpTrails->Release(held) : nullptr;
      continue;
    }
    const EffectsWheel& w = v.mWheels[i];
    const SurfaceEffects& m = *w.mpMaterial;
    // Only the wheel's sideways offset is kept, so the point sits level with the vehicle's
    // position along its length. A wheel offset of (0.5, 0, 1.2) with radius 0.3 on an upright
    // vehicle heading forward gives (0.5, -0.3, 0) from that position.
    const cVector3 point = v.mPosition + d * (w.mCentre - v.mPosition).Dot(d) - up * w.mRadius;
    // Slot 0 throws to the body's left and slot 1 to its right, both upward with a random part.
    // With mSprayVel 4, no random part and a factor of 0.5, slot 0 gets (-2, 2, 0) before rotation
    // into the world.
    const cVector3 local(k == 0 ? -m.mSprayVel : m.mSprayVel, m.mSprayVel + random.RandomPlusMinus(m.mSprayVelRand),
                         0.0f);
    const cVector3 velocity = (local * mSprayFactor) * v.mOrientation;
    if (world.mpTrails != nullptr)
      held = world.mpTrails->AddPoint(point, velocity, cVector3(0.0f, 0.0f, 0.0f), m.mSprayType, m.mSprayColour, held,
                                      0.0f, 0);
  }
}

// ---- ATV ----

void cATVEffects::Init() {
  ReleaseSkids();
  // projected shadow: cVehicleShadow
  if (mpEmitter != nullptr) mpEmitter->SetupAll();
  mpSprayTrails[0] = mpSprayTrails[1] = nullptr;
  mSprayFactor = 0.0f;
  // MakeRings frees earlier rings first, so a repeated Init does not leak them. The virtual count
  // gives each kind one ring per fire wheel.
  MakeRings(GetNumFireTrails());
}

// Either special state allows fire, but LayFire still demands wheel contact.
void cATVEffects::UpdateFireTrail(int32_t wheel, float) {
  const bool special = mpVehicle != nullptr && (mpVehicle->mbIgnoresGroundContact != 0 || mpVehicle->mbWallRiding != 0);
  LayFire(wheel, special, SkidPlacement::kAlongForward);
}

void cATVEffects::UpdateGroundSpray() { SprayByTurn(OwnRandom<cATVEffects>(), true, nullptr); }

// ---- Motorbike ----

cBikeEffects::~cBikeEffects() { delete mpReplay; }

void cBikeEffects::Init() {
  ReleaseSkids();
  // projected shadow: cVehicleShadow
  if (mpEmitter != nullptr) mpEmitter->SetupAll();
  mpSprayTrails[0] = mpSprayTrails[1] = nullptr;
  mSprayFactor = 0.0f;
  MakeRings(GetNumFireTrails());
  // Created once and kept by later Init calls.
  if (mpReplay == nullptr) mpReplay = new (std::nothrow) VehicleEffectsReplay(this);
}

// Sideways slides mark from 1 unit per second instead of the usual 2.
void cBikeEffects::UpdateSkidMarks(int32_t wheel, float dt) { SkidWheel(wheel, dt, 1.0f, SkidPlacement::kBike); }

void cBikeEffects::UpdateFireTrail(int32_t wheel, float) {
  // Reads mbFar, so UpdateVisibility must have run earlier in the frame. Wall riding does not
  // count here.
  const bool special = mpVehicle != nullptr && mpVehicle->mbIgnoresGroundContact != 0 && mbFar == 0;
  LayFire(wheel, special, SkidPlacement::kBike);
}

void cBikeEffects::UpdateVisibility(float) {
  if (mpVehicle == nullptr) return;
  // A pad-driven bike is never far, whatever its distance; for others, exactly 40 units still
  // counts as near.
  mbFar = mpVehicle->mbPadDriven != 0 ? 0 : mpVehicle->mDistanceToPlayerOne > kFarDistance ? 1 : 0;
}

void cBikeEffects::UpdateGroundSpray() {
  if (mpVehicle == nullptr) return;
  const EffectsVehicleState& v = *mpVehicle;
  // During playback the records drive the trails.
  if (v.mReplayMode == kReplayPlaying || mbFar != 0) return;
  const VehicleEffectsWorld world = GetVehicleEffectsWorld();
  // Entries start as not emitted, and both are handed to RecordSpray even when nothing sprays, so
  // the pauses reach the replay too.
  SprayEntry entries[2];
  const int32_t wheels = std::min<int32_t>(v.mWheelCount, 2);
  // One material serves both wheels: wheel 1's if it has a spray type, otherwise wheel 0's. The
  // sprays test below rejects a null result.
  const SurfaceEffects* material = wheels > 1 && SprayKindOf(v.mWheels[1].mpMaterial) != kWheelSprayNone
                                       ? v.mWheels[1].mpMaterial
                                   : wheels > 0 ? v.mWheels[0].mpMaterial
                                                : nullptr;
  const float speed = v.GetSpeed();
  bool any = false;
  for (int32_t i = 0; i < wheels; ++i) any = any || v.mWheels[i].mbInContact != 0;
  const bool sprays = SprayKindOf(material) != kWheelSprayNone && any && speed > kSpraySpeed && v.mRideState != 0 &&
                      v.mCameraDistance <= kSprayDistance;
  if (!sprays) {
    ReleaseSpray();
  } else {
    mSprayFactor = std::clamp(speed * kSprayFactor, 0.0f, 1.0f);
    SetBigChance(world);
    const cVector3& up = v.mOrientation.row[1];
    for (int32_t k = 0; k < wheels; ++k) {
      const EffectsWheel& w = v.mWheels[k];
      Trail*& held = mpSprayTrails[k];
      if (w.mbInContact == 0) {
        held = world.mpTrails != nullptr ? world.mpTrails->Release(held) : nullptr;
        continue;
      }
      // The entry is filled whether or not a trail manager exists, so the replay gets the same
      // data without one.
      SprayEntry& e = entries[k];
      e.mbEmitted = 1;
      // Each wheel sprays from its own ground point, unlike SprayByTurn, which drops the offset
      // along the body.
      e.mPoint = w.mCentre - up * w.mRadius;
      const cVector3 local(k == 0 ? -material->mSprayVel : material->mSprayVel,
                           material->mSprayVel + OwnRandom<cBikeEffects>().RandomPlusMinus(material->mSprayVelRand),
                           0.0f);
      e.mVelocity = (local * mSprayFactor) * v.mOrientation;
      e.mKind = material->mSprayType;
      e.mColour = material->mSprayColour;
      if (world.mpTrails != nullptr)
        held = world.mpTrails->AddPoint(e.mPoint, e.mVelocity, cVector3(0.0f, 0.0f, 0.0f), e.mKind, e.mColour, held,
                                        0.0f, 0);
    }
  }
  if (mpReplay != nullptr) mpReplay->RecordSpray(entries, 2);
}

void cBikeEffects::Update(float dt, uint32_t hidden) {
  // Being far stops the emitter just as being hidden does, while the rings below still age.
  if (mpEmitter != nullptr) mpEmitter->Update(dt, hidden != 0 || mbFar != 0 ? 1 : 0);
  if (mpLights != nullptr) {
    // A far bike keeps its lights hidden by not updating them.
    if (mbFar != 0) {
      if (mpLights->IsHidden() == 0) mpLights->ApplyHidden(1);
    } else {
      mpLights->Update(dt);
    }
  }
  for (int32_t i = 0; i < mRingCount; ++i)
    if (FireTrailRing* ring = GetRing(i)) ring->Update(dt);
}

// ---- Car family and kart ----

void cCarEffects::Init() {
  // No rings are made: this kind keeps the empty UpdateFireTrail and a fire trail count of zero.
  ReleaseSkids();
  // projected shadow: cVehicleShadow
  if (mpEmitter != nullptr) mpEmitter->SetupAll();
  mpSprayTrails[0] = mpSprayTrails[1] = nullptr;
  mSprayFactor = 0.0f;
}

// kNone leaves the mark at the lifted contact point, with no shift along the body.
void cCarEffects::UpdateSkidMarks(int32_t wheel, float dt) { SkidWheel(wheel, dt, kSkidSpeed, SkidPlacement::kNone); }

// Passing false leaves the shared droplet setting BigChance untouched, for the kart as well.
void cCarEffects::UpdateGroundSpray() { SprayByTurn(OwnRandom<cCarEffects>(), false, nullptr); }

void cKartEffects::UpdateGroundSpray() { SprayByTurn(OwnRandom<cKartEffects>(), false, nullptr); }

// ---- Trike ----

void cTrikeEffects::Init() {
  ReleaseSkids();
  // projected shadow: cVehicleShadow
  mpSprayTrails[0] = mpSprayTrails[1] = nullptr;
  mSprayFactor = 0.0f;
  MakeRings(GetNumFireTrails());
}

// Same rule for the lights as the base version, without the emitter update.
void cTrikeEffects::ResetLights() {
  const uint32_t hidden = mpVehicle != nullptr ? mpVehicle->mbHidden : 0;
  if (mpLights != nullptr && mpLights->IsHidden() == 0) mpLights->ApplyHidden(hidden);
}

void cTrikeEffects::UpdateFireTrail(int32_t wheel, float) {
  const bool special = mpVehicle != nullptr && (mpVehicle->mbIgnoresGroundContact != 0 || mpVehicle->mbWallRiding != 0);
  LayFire(wheel, special, SkidPlacement::kAlongForward);
}

void cTrikeEffects::UpdateGroundSpray() {
  // Fixed wheels, so the turning side plays no part: wheel 1 takes slot 0 and throws left, wheel 2
  // takes slot 1 and throws right.
  static constexpr int32_t kRear[2] = {1, 2};
  SprayByTurn(OwnRandom<cTrikeEffects>(), true, kRear);
}
