// The shared drivers of the family emitters and the nitro halos.
#include "worldfx/vehiclefx/FamilyDrivers.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "worldfx/halos/Halos.h"
#include "worldfx/vehiclefx/VehicleEmitters.h"

namespace {
constexpr float kMph = EffectEmitter::kMph;
}  // namespace

// Gives the emission chance before distance fade. Above the speed limit it is a flat 0.8; below it
// the rate rises as the vehicle slows, and both branches meet at 0.8 on the limit.
float ExhaustRate(float speed, float revs, float maxRevs, float throttle) {
  if (speed > 50.0f * kMph) return 0.8f;
  // The share of revs still unused: 6000 of 8000 gives 0.25. A maximum of 0 gives 0 rather than a
  // division by zero.
  const float spare = maxRevs != 0.0f ? (maxRevs - revs) / maxRevs : 0.0f;
  // With 10 left to the limit, spare 0.25 and throttle 1, this is 0.8 + 10 * 0.5 * 0.0447, about
  // 1.02. Values above 1 still matter, because callers multiply by the distance fade.
  return 0.8f + (50.0f * kMph - speed) * (spare * throttle + 0.25f) * 0.04474829f;
}

// ---- Halos ----

EmitterHalos::~EmitterHalos() {
  for (cBlinkHalo*& halo : mpHalos) {
    if (halo == nullptr) continue;
    // The manager must drop its pointer before the halo is deleted. There may be no manager, in
    // which case only the delete is needed.
    if (HaloManager* manager = GetHaloManager()) manager->RemoveHalo(halo);
    delete halo;
    halo = nullptr;
  }
}

void EmitterHalos::Make(int32_t count) {
  for (int32_t i = 0; i < count && i < 2; ++i) {
    // Slots already filled are kept, so a repeated Make neither leaks halos nor adds them twice.
    if (mpHalos[i] != nullptr) continue;
    cBlinkHalo* halo = new (std::nothrow) cBlinkHalo();
    // A slot without memory stays null; Disable and PlaceHalo both skip null halos.
    if (halo == nullptr) continue;
    halo->Reset();
    // A new halo stays dark until PlaceHalo enables it.
    halo->mEnabled = 0;
    halo->mGlow = 0.25f;
    halo->mSharpness = 0.75f;
    halo->mColour = cARGB{0.0f, 0.0f, 1.0f, 1.0f};
    halo->mOnTime = 0.1f;
    halo->mOffTime = 0.05f;
    halo->SetOnOffColours(cARGB{0.0f, 0.0f, 1.0f, 1.0f}, cARGB{1.0f, 1.0f, 1.0f, 0.0f});
    if (HaloManager* manager = GetHaloManager()) manager->AddHalo(halo);
    mpHalos[i] = halo;
  }
}

void EmitterHalos::Disable() {
  for (cBlinkHalo* halo : mpHalos)
    if (halo != nullptr) halo->mEnabled = 0;
}

namespace FamilyDrivers {

// Enables the halo as well as moving it, so it stays lit until Disable is called. The caller must
// keep the outlet index within mOutlets.
void PlaceHalo(cBlinkHalo* halo, const EmitterVehicle& v, int32_t outlet) {
  if (halo == nullptr) return;
  halo->mEnabled = 1;
  halo->SetPosition(v.mOutlets[outlet]);
  halo->SetNormal(cVector3{0.0f, 0.0f, -1.0f} * v.mOrientation);
}

void WheelDust(EffectEmitter& e, cRandom& random, int32_t wheelCount, bool bike) {
  const EmitterVehicle& v = *e.GetVehicle();
  // One wheel is tried per call, not all of them. With a wheelCount of 4 and two wheels held,
  // picks of 2 or 3 emit nothing.
  const int32_t i = random.GetInt(wheelCount);
  if (i >= v.WheelsHeld()) return;
  const EmitterWheel& w = v.mWheels[i];
  if (w.mbOnGround == 0 || w.mpMaterial == nullptr) return;
  const int32_t kind = w.mpMaterial->mWheelDustType;
  if (kind < 0 || kind > 2) return;
  // Slip plus a share of the travel speed. At speed 10 along row[2], radius 0.5 and spin 20, the
  // slip is 0 and the shares leave 3, or 6 for a bike.
  const cVector3 s =
      (v.mVelocity - v.mOrientation.row[2] * (w.mRadius * w.mSpinRate)) + v.mVelocity * (bike ? 0.6f : 0.3f);
  const float high = 499.3983f;
  const float low = bike ? 0.7990373f : 4.993983f;
  // The limits are squared speeds, which saves a root. The example's 3 gives (9 - 4.99) / 494.4,
  // about 0.008; the bike's 6 gives about 0.07.
  const float q = std::clamp((s.LengthSquared() - low) / (high - low), 0.0f, 1.0f);
  if (random.GetFloat(1.0f) > w.mpMaterial->mWheelDustProb * e.mDistanceFade * q) return;
  const float alpha = 1.0f - 10.0f * w.mTimeOffGround;
  // Dust fades out over a tenth of a second off the ground: 0.05 gives 0.5. Written as a negated
  // test, it also rejects a NaN.
  if (!(alpha > 0.0f)) return;
  cVector3 position = w.mPartPosition - cVector3{0.0f, w.mRadius, 0.0f};
  if (bike) position += v.mOrientation.row[2] * w.mRadius;
  e.EmitDust(kind, &position, &v.mVelocity, alpha);
}

void ContactEffects(EffectEmitter& e, cRandom& random, float seconds) {
  const EmitterVehicle& v = *e.GetVehicle();
  // The cap keeps 0.5 - dt from going negative in the next line on a long frame.
  const float dt = std::min(seconds, 0.5f);
  // A running estimate of contacts per second over about half a second. Two contacts in every
  // frame of 0.1 s settle at 20, as (0.4 * 20 + 2) * 2 = 20.
  e.mContactRate = ((0.5f - dt) * e.mContactRate + static_cast<float>(v.mContactCount)) * 2.0f;
  for (int32_t k = 0; k < v.ContactsHeld(); ++k) {
    const EmitterContact& c = v.mContacts[k];
    if (c.mpMaterial == nullptr) continue;
    const cVector3& w = v.mPrevVelocity;
    // Splits the velocity into a part along the contact normal and a part along the surface; this
    // relies on mNormal having unit length.
    const cVector3 normal = c.mNormal * w.Dot(c.mNormal);
    const cVector3 tangential = w - normal;
    const float nSpeed = normal.Length();
    const float tSpeed = tangential.Length();
    e.ContactSparkBurst(dt, c, *c.mpMaterial, tangential, tSpeed, normal, nSpeed);
    // Thins out bursts when contacts are many: at a rate of 800 the draw must be below 0.5. Dust,
    // with its limit of 10, is thinned much sooner, at a rate of 20 already by the same half.
    if (random.GetFloat(1.0f) * e.mContactRate < 400.0f)
      e.ContactSprayBurst(dt, c, *c.mpMaterial, tangential, tSpeed, normal, nSpeed);
    if (random.GetFloat(1.0f) * e.mContactRate < 10.0f)
      e.ContactDustBurst(dt, c, *c.mpMaterial, tangential, tSpeed, normal, nSpeed);
  }
}

// Returns false with velocity and scale untouched when the chance fails; otherwise fills both and
// emits the same exhaust at each outlet.
bool Exhaust(EffectEmitter& e, cRandom& random, int32_t outlets, cVector3& velocity, float& scale) {
  const EmitterVehicle& v = *e.GetVehicle();
  const float rate = ExhaustRate(v.mSpeed, v.mRevs, v.mMaxRevs, v.mThrottle);
  if (!(random.GetFloat(1.0f) < e.mDistanceFade * rate)) return false;
  // Revs of 5000, throttle 1 and a draw of 0.5 give -22.5. With all wheels down that adds 5.625
  // along row[2], otherwise -5.625.
  const float k = (-0.002f * v.mRevs - 35.0f * v.mThrottle) * random.GetFloat(1.0f);
  const float sign = v.mbAllWheelsOnGround != 0 ? -0.25f : 0.25f;
  velocity = v.mVelocity + v.mOrientation.row[2] * (k * sign);
  // Half size needs both conditions, nearly standing still and revs below a tenth of the maximum.
  scale = v.mSpeed < 2.0f * kMph && v.mRevs < 0.1f * v.mMaxRevs ? 0.5f : 1.0f;
  for (int32_t i = 0; i < outlets; ++i) e.EmitExhaust(i, &velocity, scale);
  return true;
}

void FireTrail(EffectEmitter& e, cRandom& random, int32_t firstWheel) {
  const EmitterVehicle& v = *e.GetVehicle();
  if (v.mbIgnoresGroundContact == 0) return;
  const cMatrix33& m = v.mOrientation;
  for (int32_t i = firstWheel; i < v.WheelsHeld(); ++i) {
    const EmitterWheel& w = v.mWheels[i];
    if (w.mbOnGround == 0 || w.mpMaterial == nullptr || w.mpMaterial->mSkidType == -1) continue;
    // Kept as the game does it: a slow vehicle stops the whole driver at
    // the first qualifying wheel.
    if (v.mSpeed < 10.0f * kMph) return;
    // At speed 20 this is 0.5, so draws of 1 for x and y give 0.5 sideways and 1.0 along row[1],
    // plus 40% of the vehicle's velocity.
    const float f = v.mSpeed * 0.025f;
    const cVector3 p = w.mCentre - m.row[2] * w.mRadius - m.row[1] * w.mRadius;
    const float x1 = random.GetFloat(2.0f);
    const float x2 = random.GetFloat(2.0f);
    const float y1 = random.GetFloat(3.0f);
    const float y2 = random.GetFloat(3.0f);
    const cVector3 v1 = cVector3{x1 * f, (y1 + 1.0f) * f, 0.0f} * m + v.mVelocity * 0.4f;
    const cVector3 v2 = cVector3{-x2 * f, (y2 + 1.0f) * f, 0.0f} * m + v.mVelocity * 0.4f;
    e.EmitFire(&p, &v1);
    e.EmitFire(&p, &v2);
  }
}

void Roost(EffectEmitter& e, cRandom& random) {
  const EmitterVehicle& v = *e.GetVehicle();
  const cMatrix33& m = v.mOrientation;
  for (int32_t i = 2; i < v.WheelsHeld(); ++i) {
    const EmitterWheel& w = v.mWheels[i];
    if (w.mbOnGround == 0 || w.mpMaterial == nullptr) continue;
    const int32_t kind = w.mpMaterial->mWheelParticleType;
    if (kind < 0 || kind > 6) continue;
    const float local = v.mLocalVelocity.Length();
    const float a = local > kMph ? std::clamp(local * 0.04474829f, 0.0f, 1.0f) : 0.0f;
    const float b = std::clamp(w.mSpinRate * 0.01f, 0.0f, 1.0f);
    const float f = std::max(a, b);
    // The fade is applied twice, so at a fade of 0.5 the chance falls to a quarter. A failed draw
    // skips this wheel only.
    if (random.GetFloat(1.0f) > f * f * w.mpMaterial->mWheelParticleDustProb * e.mDistanceFade * e.mDistanceFade)
      continue;
    // The throw scales with speed: at 20 the factor is 1, and a draw of 0.25 gives s1 = 0.75.
    const float s1 = (random.GetFloat(0.5f) + 0.5f) * v.mSpeed * 0.05f;
    const float s2 = (random.GetFloat(1.0f) + 1.0f) * v.mSpeed * 0.05f;
    const float s3 = (random.GetFloat(0.25f) + 0.25f) * v.mSpeed * 0.05f;
    const cVector3 p = w.mCentre - m.row[1] * w.mRadius - m.row[2] * w.mRadius;
    const cVector3 va = v.mVelocity + cVector3{s1, s2, -s3} * m;
    const cVector3 vb = v.mVelocity + cVector3{-s1, s2, -s3} * m;
    e.EmitSpray(kind, &p, &va);
    e.EmitSpray(kind, &p, &vb);
  }
}

void ModelCrash(EffectEmitter& e, float seconds) {
  const EmitterVehicle& v = *e.GetVehicle();
  if (v.mbCrashState == 0) {
    e.mbCrashActive = 0;
    e.mImpactStrength = 0.0f;
    return;
  }
  // The first crash frame sets the time to 0 and a fixed strength, where the bike takes the
  // vehicle's impact value. Later frames only add time, until the state clears and the branch
  // above resets both flag and strength.
  if (e.mbCrashActive == 0) {
    e.mbCrashActive = 1;
    e.mCrashTime = 0.0f;
    e.mImpactStrength = 2000.0f;
  } else {
    e.mCrashTime += seconds;
  }
  e.UpdateCrash(&v.mPosition);
}

}  // namespace FamilyDrivers
