// EffectEmitter: binding, the emission primitives and the replay seam of the
// vehicle effect emitters (see EffectEmitter.h).
#include "particles/EffectEmitter.h"

#include <algorithm>
#include <cmath>

#include "Kiln/DebugOutput.h"
#include "particles/ParticleChannels.h"
#include "particles/cParticleSystem.h"

namespace {

using Channel = cFieldLayout::Handle;

// Indexed by spray kind. Slot 0 stays null because BindSpray starts at 1, so the null name is not
// handed to Find.
constexpr const char* kSprayNames[EffectEmitter::kSprayKinds] = {nullptr,     "GravelSpray", "SnowSpray",  "WaterSpray",
                                                                 "SandSpray", "GrassSpray",  "TarmacSpray"};
constexpr const char* kDustNames[EffectEmitter::kDustKinds] = {"DirtDust", "SandDust", "SnowDust"};
// The order sets the debris index used by BindCrash and UpdateCrash, and GetCrashSystem shows
// these three as indices 2 to 4.
constexpr const char* kDebrisNames[EffectEmitter::kDebrisKinds] = {"Bolt", "Washer", "Frag1"};

// Finds the system only while the handle reads null; true when bound.
bool Find(ParticleHandle& handle, const char* name) {
  // A handle that still reads a system is kept without a new search; one that has gone null is
  // looked up again, provided the manager exists.
  if (handle.Get() != nullptr) return true;
  ParticleManager* manager = ParticleManager::GetInstance();
  if (manager == nullptr) return false;
  handle = manager->FindSystem(name);
  return handle.Get() != nullptr;
}

// A negative offset marks a channel the bound system does not have, and the write is then skipped.
// T must be the type the channel really holds, since the field is accessed as T without a check.
template <typename T>
void Write(char* record, Channel channel, const T& value) {
  if (channel.mOffset >= 0) cFieldLayout::Field<T>(record, channel) = value;
}
// Same rule as Write: a missing channel gives the fallback instead of touching the record.
template <typename T>
T Read(char* record, Channel channel, T fallback) {
  return channel.mOffset >= 0 ? cFieldLayout::Field<T>(record, channel) : fallback;
}

// A random vector, components 2u − 1 drawn x, y, z.
cVector3 RandomVector(cRandom& random) {
  const float x = random.GetFloat(2.0f) - 1.0f;
  const float y = random.GetFloat(2.0f) - 1.0f;
  const float z = random.GetFloat(2.0f) - 1.0f;
  return {x, y, z};
}

// Removes the part of v along n, leaving the slide along the contact plane. n must have unit
// length. For v = (3, -4, 0) and n = (0, 1, 0) the dot product is -4 and the result is (3, 0, 0).
cVector3 WithoutNormal(const cVector3& v, const cVector3& n) { return v - n * n.Dot(v); }

}  // namespace

EmitterVehicle::~EmitterVehicle() = default;

// Does nothing here. ContactSparkBurst calls it once for each spark it makes, with the spark's
// position.
void EmitterVehicle::PlayScrape(const cVector3&) {}

EffectEmitter::EffectEmitter(EmitterVehicle* vehicle) : mpVehicle(vehicle) { mReplayChannel = -1; }

// The recorder forgets the emitter in the ReplayEmitter destructor.
EffectEmitter::~EffectEmitter() = default;

cRandom& EffectEmitter::Random() {
  // One generator per thread, so threads share no random state. Its sequence runs on across calls
  // and across the emitters used on that thread.
  thread_local cRandom sRandom;
  return sRandom;
}

// Linear fade, 0 at kFadeDistance and growing by kFadeScale for each unit nearer, held to 0..1.
// The negated test also turns a NaN distance into 0.
float EffectEmitter::DistanceFade(float distance) {
  const float fade = (kFadeDistance - distance) * kFadeScale;
  if (!(fade > 0.0f)) return 0.0f;
  return fade < 1.0f ? fade : 1.0f;
}

// Scales the three low bytes by level and keeps the top byte, the alpha. At level 0.5, 0xFF804020
// becomes 0xFF402010; at level 2 it becomes 0xFFFF8040, the 0x80 byte having saturated. A negative
// or NaN product gives 0.
uint32_t EffectEmitter::TintColour(uint32_t colour, float level) {
  uint32_t out = colour & 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const float byte = static_cast<float>((colour >> shift) & 0xFFu) * level;
    // Above full light the product passes 255: it saturates rather than
    // wrapping into the next byte.
    const uint32_t v = !(byte > 0.0f) ? 0u : byte >= 255.0f ? 255u : static_cast<uint32_t>(byte);
    out |= v << shift;
  }
  return out;
}

// Multiplies the colours already in the record, so it must run once per particle: a second call
// would darken or brighten it again. Without a vehicle the level is 1 and the colours stay as they
// are.
void EffectEmitter::Tint(char* record, Channel colour, Channel finalColour) const {
  const float level = mpVehicle != nullptr ? mpVehicle->GetLightLevel() : 1.0f;
  if (colour.mOffset >= 0) {
    uint32_t& c = cFieldLayout::Field<uint32_t>(record, colour);
    c = TintColour(c, level);
  }
  if (finalColour.mOffset >= 0) {
    uint32_t& c = cFieldLayout::Field<uint32_t>(record, finalColour);
    c = TintColour(c, level);
  }
}

// Indices 2 to 4 map to debris 0 to 2. The result is null for an index outside 0..5 and for a
// system that is not bound.
cParticleSystem* EffectEmitter::GetCrashSystem(int32_t index) const {
  switch (index) {
    case 0: return mCrashFire.Get();
    case 1: return mCrashSmoke.Get();
    case 2:
    case 3:
    case 4: return mDebris[index - 2].Get();
    case 5: return mExplosion.Get();
    default: return nullptr;
  }
}

// ---- Binding ----

void EffectEmitter::SetupAll() {
  // May be called again: systems already bound keep their handles and channels. Each call does
  // reset the contact rate (BindSparks) and the crash state (BindCrash).
  BindDust();
  BindSpray();
  BindSparks();
  BindNitro();
  BindExhaust();
  BindFire();
  BindCrash();
}

void EffectEmitter::BindSparks() {
  // Stands before the early return so that the rate is reset even when the sparks are already
  // bound.
  mContactRate = 0.0f;
  if (mSparks.Get() != nullptr || !Find(mSparks, "Spark0")) return;
  cParticleSystem* s = mSparks.Get();
  // Channel handles come from this system's own layout, so they are looked up right after binding
  // and belong with mSparks; the emission code then works by offset alone.
  mSparkWidth = s->FindParameterF32(ParticleChannel::kWidth);
  mSparkPosition = s->FindParameter(ParticleChannel::kPosition);
  mSparkVelocity = s->FindParameter(ParticleChannel::kVelocity);
  mSparkColour = s->FindParameterF32(ParticleChannel::kColour);
  mSparkFinalColour = s->FindParameterF32(ParticleChannel::kFinalColour);
}

void EffectEmitter::BindNitro() {
  // Both outlets ask for the same system name but keep their own handle and channels. An outlet
  // that fails to bind does not stop the other.
  for (int32_t i = 0; i < kOutlets; ++i) {
    if (mNitro[i].Get() != nullptr || !Find(mNitro[i], "Nitro")) continue;
    cParticleSystem* s = mNitro[i].Get();
    mNitroPositionGlobal[i] = s->FindParameter(ParticleChannel::kPositionGlobal);
    mNitroMatrixGlobal[i] = s->FindParameterMatrix33(ParticleChannel::kMatrixGlobal);
    mNitroColour[i] = s->FindParameterF32(ParticleChannel::kColour);
    mNitroFinalColour[i] = s->FindParameterF32(ParticleChannel::kFinalColour);
  }
}

void EffectEmitter::BindExhaust() {
  for (int32_t i = 0; i < kOutlets; ++i) {
    if (mExhaust[i].Get() != nullptr || !Find(mExhaust[i], "Exhaust")) continue;
    cParticleSystem* s = mExhaust[i].Get();
    mExhaustExpandRate[i] = s->FindParameterF32(ParticleChannel::kExpandRate);
    mExhaustPosition[i] = s->FindParameter(ParticleChannel::kPosition);
    mExhaustVelocity[i] = s->FindParameter(ParticleChannel::kVelocity);
    mExhaustColour[i] = s->FindParameterF32(ParticleChannel::kColour);
    mExhaustFinalColour[i] = s->FindParameterF32(ParticleChannel::kFinalColour);
  }
}

void EffectEmitter::BindFire() {
  if (mFire.Get() != nullptr || !Find(mFire, "ZorvexFire")) return;
  cParticleSystem* s = mFire.Get();
  mFirePosition = s->FindParameter(ParticleChannel::kPosition);
  mFireVelocity = s->FindParameter(ParticleChannel::kVelocity);
  mFireColour = s->FindParameterF32(ParticleChannel::kColour);
  mFireFinalColour = s->FindParameterF32(ParticleChannel::kFinalColour);
}

void EffectEmitter::BindCrash() {
  // The resets come before the first return, so a repeated call clears the crash state even when
  // the crash fire is already bound.
  mCrashTime = 0.0f;
  mbCrashActive = 0;
  mImpactStrength = 0.0f;
  // Kept as the game does it: each step only when the one before left its
  // system bound, so a missing system leaves the later ones unbound.
  if (mCrashFire.Get() != nullptr) return;
  if (!Find(mCrashFire, "CrashFire")) return;
  mCrashFirePosition = mCrashFire.Get()->FindParameter(ParticleChannel::kPosition);
  if (!Find(mCrashSmoke, "CrashSmoke")) return;
  mCrashSmokePosition = mCrashSmoke.Get()->FindParameter(ParticleChannel::kPosition);
  for (int32_t i = 0; i < kDebrisKinds; ++i) {
    if (mDebris[i].Get() != nullptr) return;
    if (!Find(mDebris[i], kDebrisNames[i])) return;
    mDebrisPosition[i] = mDebris[i].Get()->FindParameter(ParticleChannel::kPosition);
  }
  if (mExplosion.Get() == nullptr && Find(mExplosion, "Fire_explosion_1"))
    mExplosionPosition = mExplosion.Get()->FindParameter(ParticleChannel::kPosition);
}

void EffectEmitter::BindDust() {
  // Dust kinds bind independently: a missing one is skipped and the rest are still tried, unlike
  // the spray loop, which stops.
  for (int32_t i = 0; i < kDustKinds; ++i) {
    if (mDust[i].Get() != nullptr || !Find(mDust[i], kDustNames[i])) continue;
    cParticleSystem* s = mDust[i].Get();
    mDustLife[i] = s->FindParameterF32(ParticleChannel::kLife);
    mDustPosition[i] = s->FindParameter(ParticleChannel::kPosition);
    mDustHeight[i] = s->FindParameterF32(ParticleChannel::kHeight);
    mDustVelocity[i] = s->FindParameter(ParticleChannel::kVelocity);
    mDustColour[i] = s->FindParameterF32(ParticleChannel::kColour);
    mDustFinalColour[i] = s->FindParameterF32(ParticleChannel::kFinalColour);
    mDustFadeOutTime[i] = s->FindParameterF32(ParticleChannel::kFadeOutTime);
  }
}

void EffectEmitter::BindSpray() {
  // Kind 0 (dirt) has no spray; the first missing system ends the loop.
  for (int32_t i = 1; i < kSprayKinds; ++i) {
    // A bound kind is passed over rather than ending the loop, so a later call can carry on from
    // the first kind that was missing.
    if (mSpray[i].Get() != nullptr) continue;
    if (!Find(mSpray[i], kSprayNames[i])) return;
    cParticleSystem* s = mSpray[i].Get();
    mSprayPosition[i] = s->FindParameter(ParticleChannel::kPosition);
    mSprayVelocity[i] = s->FindParameter(ParticleChannel::kVelocity);
    mSprayColour[i] = s->FindParameterF32(ParticleChannel::kColour);
    mSprayFinalColour[i] = s->FindParameterF32(ParticleChannel::kFinalColour);
  }
}

void EffectEmitter::StopAll() {
  // Unbound handles are skipped. Bindings and channels are kept, so emission can resume at once.
  // Nitro and exhaust are not in this list; the nitro flames are put out by EmitExhaust.
  auto kill = [](const ParticleHandle& handle) {
    if (cParticleSystem* s = handle.Get()) s->KillAllParticles();
  };
  kill(mSparks);
  kill(mFire);
  kill(mCrashFire);
  kill(mCrashSmoke);
  for (const ParticleHandle& h : mDebris) kill(h);
  kill(mExplosion);
  for (const ParticleHandle& h : mSpray) kill(h);
  for (const ParticleHandle& h : mDust) kill(h);
}

// ---- Primitives ----

void EffectEmitter::EmitSpray(int32_t kind, const cVector3* position, const cVector3* velocity) {
  // ContactSprayBurst filters out only -1 and passes other material kinds on, so the range is
  // checked here. Kind 0 passes this test but stops at the next one, as BindSpray gives it no
  // system.
  if (kind < 0 || kind >= kSprayKinds) return;
  cParticleSystem* s = mSpray[kind].Get();
  if (s == nullptr) return;
  // A null record means the pool has none to give, and the particle is dropped. Otherwise every
  // channel has to be written before EmitParticle hands the record over.
  char* record = s->AllocParticle();
  if (record == nullptr) return;
  Write(record, mSprayPosition[kind], *position);
  Write(record, mSprayVelocity[kind], *velocity);
  Tint(record, mSprayColour[kind], mSprayFinalColour[kind]);
  s->EmitParticle(record);
}

void EffectEmitter::EmitDust(int32_t kind, const cVector3* position, const cVector3* velocity, float alpha) {
  if (kind < 0 || kind >= kDustKinds) return;
  cParticleSystem* s = mDust[kind].Get();
  if (s == nullptr) return;
  char* record = s->AllocParticle();
  if (record == nullptr) return;
  // The height is read from the new record first because it lifts the start position: with height
  // 0.5 a contact at y = 2 starts at y = 2.5. Without the channel there is no lift.
  const float height = Read<float>(record, mDustHeight[kind], 0.0f);
  Write(record, mDustPosition[kind], *position + cVector3{0.0f, height, 0.0f});
  Write(record, mDustVelocity[kind], *velocity);
  // The counter advances for every dust particle, but only the first is traced, which keeps the
  // debug output short.
  if (mDustEmitted++ == 0) {
    DebugTrace("EffectEmitter: first wheel dust (kind %d) at (%.1f, %.1f, %.1f)\n", static_cast<int>(kind),
               static_cast<double>(position->x), static_cast<double>(position->y), static_cast<double>(position->z));
  }
  if (mDustColour[kind].mOffset >= 0) {
    uint32_t& c = cFieldLayout::Field<uint32_t>(record, mDustColour[kind]);
    // Alpha 0.5 gives 127.5, cut to 127, and alpha of 1 or more gives 255; negative or NaN gives
    // 0. Only the top byte is replaced, and the later Tint leaves that byte alone.
    const float a = alpha * 255.0f;
    const uint32_t byte = !(a > 0.0f) ? 0u : a >= 255.0f ? 255u : static_cast<uint32_t>(a);
    c = (c & 0x00FFFFFFu) | (byte << 24);
  }
  // Kept as the game does it: r < 0.1 on [−1, 1) picks 55 % of particles.
  if (RandomPlusMinus(1.0f) < 0.1f) {
    // Life and fade-out time grow by the same factor, so the fade keeps its share: life 1 with
    // fade 0.4 becomes 5 with 2, still 40 %.
    if (mDustLife[kind].mOffset >= 0) cFieldLayout::Field<float>(record, mDustLife[kind]) *= 5.0f;
    if (mDustFadeOutTime[kind].mOffset >= 0) cFieldLayout::Field<float>(record, mDustFadeOutTime[kind]) *= 5.0f;
  }
  Tint(record, mDustColour[kind], mDustFinalColour[kind]);
  s->EmitParticle(record);
}

void EffectEmitter::EmitSpark(const cVector3* position, const cVector3* velocity, float width) {
  cParticleSystem* s = mSparks.Get();
  if (s == nullptr) return;
  char* record = s->AllocParticle();
  if (record == nullptr) return;
  Write(record, mSparkWidth, width);
  Write(record, mSparkPosition, *position);
  Write(record, mSparkVelocity, *velocity);
  Tint(record, mSparkColour, mSparkFinalColour);
  if (mSparksEmitted++ == 0) {
    DebugTrace("EffectEmitter: first spark at (%.1f, %.1f, %.1f)\n", static_cast<double>(position->x),
               static_cast<double>(position->y), static_cast<double>(position->z));
  }
  s->EmitParticle(record);
}

void EffectEmitter::EmitFire(const cVector3* position, const cVector3* velocity) {
  cParticleSystem* s = mFire.Get();
  if (s == nullptr) return;
  char* record = s->AllocParticle();
  if (record == nullptr) return;
  Write(record, mFirePosition, *position);
  Write(record, mFireVelocity, *velocity);
  Tint(record, mFireColour, mFireFinalColour);
  s->EmitParticle(record);
}

void EffectEmitter::EmitExhaust(int32_t outlet, const cVector3* velocity, float expandScale) {
  // Kept as the game does it: a puff puts out both nitro flames, even when
  // no puff can be made.
  for (const ParticleHandle& h : mNitro)
    if (cParticleSystem* n = h.Get()) n->KillAllParticles();
  // The outlet is checked only after the flames are killed, so a call with an outlet out of range
  // still clears the nitro.
  if (outlet < 0 || outlet >= kOutlets || mpVehicle == nullptr) return;
  cParticleSystem* s = mExhaust[outlet].Get();
  if (s == nullptr) return;
  char* record = s->AllocParticle();
  if (record == nullptr) return;
  Write(record, mExhaustPosition[outlet], mpVehicle->mOutlets[outlet]);
  Write(record, mExhaustVelocity[outlet], *velocity);
  Tint(record, mExhaustColour[outlet], mExhaustFinalColour[outlet]);
  // Scales the rate the record starts with rather than replacing it, so expandScale 1 keeps the
  // system's own setting.
  if (mExhaustExpandRate[outlet].mOffset >= 0)
    cFieldLayout::Field<float>(record, mExhaustExpandRate[outlet]) *= expandScale;
  s->EmitParticle(record);
}

// With follow nonzero the call moves existing flames to the outlet and makes none; with 0 it
// starts one new flame there. orientation is read in both cases and must not be null.
void EffectEmitter::UpdateNitro(int32_t outlet, const cMatrix33* orientation, uint32_t follow) {
  if (outlet < 0 || outlet >= kOutlets || mpVehicle == nullptr) return;
  cParticleSystem* s = mNitro[outlet].Get();
  if (s == nullptr) return;
  const cVector3& at = mpVehicle->mOutlets[outlet];
  if (follow != 0) {
    // With two outlets the two flames share the pool: every other particle
    // (newest first) belongs to this outlet.
    cParticleIterator it;
    for (it.Begin(s); it.Record() != nullptr; it.Next()) {
      Write(it.Record(), mNitroPositionGlobal[outlet], at);
      Write(it.Record(), mNitroMatrixGlobal[outlet], *orientation);
      if (mpVehicle->mOutletCount > 1) {
        it.Next();
        // With an even count the skipping step can land past the last particle's partner, and with
        // an odd count it runs off the end. Leaving here keeps the loop's own Next from advancing
        // a finished iterator.
        if (it.Record() == nullptr) break;
      }
    }
    return;
  }
  char* record = s->AllocParticle();
  if (record == nullptr) return;
  Write(record, mNitroPositionGlobal[outlet], at);
  Write(record, mNitroMatrixGlobal[outlet], *orientation);
  // Tinted at birth only. The follow branch leaves the colours alone, since tinting multiplies and
  // would compound from frame to frame.
  Tint(record, mNitroColour[outlet], mNitroFinalColour[outlet]);
  s->EmitParticle(record);
}

void EffectEmitter::ContactDustBurst(float, const EmitterContact& contact, const EmitterMaterial&, const cVector3&,
                                     float, const cVector3&, float normalSpeed) {
  // Sets strength and count together. With mDistanceFade 1, the cap of 3 yields two particles (3,
  // 2, then 1 ends the loop), and 1.5 yields one. Strength or count of 1 or less makes no dust.
  // Like the other contact bursts, this needs a vehicle.
  const float a = std::min(normalSpeed * kInverseTenMph, 3.0f);
  if (!(a > 1.0f)) return;
  float count = mDistanceFade * a;
  if (!(count > 1.0f)) return;
  cRandom& random = Random();
  const cVector3& n = contact.mNormal;
  do {
    const cVector3 p = mpVehicle->mPosition + contact.mOffset + n * 0.2f;
    const float s = std::max(normalSpeed * 0.05f, kMph);
    const float rx = random.GetFloat(2.0f) - 1.0f;
    // Drawn from 0 up, unlike x and z, so the random push has no downward part before the normal
    // is taken out.
    const float ry = random.GetFloat(1.0f);
    const float rz = random.GetFloat(2.0f) - 1.0f;
    cVector3 v = mpVehicle->mVelocity * 0.125f + cVector3{rx, ry, rz} * s;
    v = WithoutNormal(v, n);
    const float alpha = (random.GetFloat(1.0f) + 1.0f) * 0.5f;
    // Kind 0 is used for every material; the material parameter is not read here.
    EmitDust(0, &p, &v, alpha);
    count -= 1.0f;
  } while (count > 1.0f);
}

void EffectEmitter::ContactSprayBurst(float, const EmitterContact& contact, const EmitterMaterial& material,
                                      const cVector3&, float tangentialSpeed, const cVector3&, float normalSpeed) {
  const int32_t kind = material.mWheelParticleType;
  if (kind == -1) return;
  // A fraction counts as a whole particle, because the loop runs while count is above 0: 4.5 gives
  // five. Normal speed 2 and tangential speed 40 give 2 + 2 = 4 at full fade, or 2 at half fade.
  float count = (std::min(normalSpeed, 400.0f) + std::min(tangentialSpeed * 0.05f, 5.0f)) * mDistanceFade;
  if (count < 1.0f) return;
  const float speed = std::clamp(tangentialSpeed * 0.1f + normalSpeed * 0.3f, 7.5f * kMph, 20.0f * kMph);
  // Number of lift steps for the loop below. Normal speed 120 gives 2.4, cut to 2; speed 40 gives
  // 0, and then GetInt is not called and each particle gains the base lift of 0.5 * 4 = 2.
  const int32_t k = static_cast<int32_t>(normalSpeed * 0.02f);
  const cVector3& n = contact.mNormal;
  const cVector3 p = mpVehicle->mPosition + contact.mOffset + n * contact.mDepth;
  cRandom& random = Random();
  while (count > 0.0f) {
    cVector3 v = mpVehicle->mPrevVelocity * 0.25f + RandomVector(random) * speed;
    // The random normal part is replaced by a fixed one, so before the lift the spray leaves the
    // surface at 0.3 * speed: 3 for a speed of 10.
    v = WithoutNormal(v, n) + n * (speed * 0.3f);
    const int32_t j = k > 0 ? random.GetInt(k) : 0;
    v.y += (static_cast<float>(j) + 0.5f) * 4.0f;
    EmitSpray(kind, &p, &v);
    count -= 1.0f;
  }
}

void EffectEmitter::ContactSparkBurst(float, const EmitterContact& contact, const EmitterMaterial& material,
                                      const cVector3&, float tangentialSpeed, const cVector3&, float normalSpeed) {
  if (material.mSparkType == -1) return;
  // Sliding counts up to 50 and hitting adds up to 100, but a normal speed of 1 or less adds
  // nothing. Tangential 10 with normal 20 gives 10 + 12 = 22.
  const float impact =
      std::min(tangentialSpeed, 50.0f) + (normalSpeed > 1.0f ? std::min(normalSpeed * 0.6f, 100.0f) : 0.0f);
  if (impact < 0.075f) return;
  float p = mDistanceFade * impact;
  cRandom& random = Random();
  // p is the average number of sparks, with its fraction used as a chance. At p = 2.3 two sparks
  // are certain and a third follows 30 % of the time; at p = 0 none is made.
  if (!(random.GetFloat(1.0f) < p)) return;
  const float speed = std::max(tangentialSpeed * 0.2f + normalSpeed * 0.3f, kTenthMph);
  const cVector3& n = contact.mNormal;
  do {
    const float dx = random.GetFloat(0.2f) - 0.1f;
    const float dy = random.GetFloat(0.2f);
    const float dz = random.GetFloat(0.2f) - 0.1f;
    // The offset is shortened to 0.8, which draws the spark in from the contact towards the
    // vehicle's position. The small scatter is laid out in the vehicle's axes and turned by its
    // orientation.
    const cVector3 at = mpVehicle->mPosition + contact.mOffset * 0.8f + cVector3{dx, dy, dz} * mpVehicle->mOrientation;
    cVector3 v = mpVehicle->mPrevVelocity * 0.666f + RandomVector(random) * speed;
    v = WithoutNormal(v, n) + n * (speed * 0.1f);
    // Runs from 0.15 at a draw of 0 down towards 0.05 at a draw near 1.
    const float width = 0.1f - (random.GetFloat(1.0f) - 0.5f) * 0.1f;
    EmitSpark(&at, &v, width);
    mpVehicle->PlayScrape(at);
    p -= 1.0f;
  } while (random.GetFloat(1.0f) < p);
}

// Makes at most one particle per system on each call, so a burst builds up over repeated calls. It
// reads mCrashTime and mImpactStrength without changing them; the caller's side has to advance the
// time.
void EffectEmitter::UpdateCrash(const cVector3* position) {
  const float t = mCrashTime;
  const float e = mImpactStrength;
  bool fire = t >= 0.4f;
  bool smoke = t >= 0.6f;
  const bool debris = t >= 0.0f && t <= 1.0f;
  bool explosion = t >= 0.0f && t <= 0.6f;
  // Impact strength removes effects that the time would allow. Below 500 only debris is left, from
  // 500 the explosion joins, from 1000 the smoke, from 1500 the fire. At strength 1200 and time
  // 0.5 the result is debris and explosion: fire is cut, and smoke waits until 0.6.
  if (e < 500.0f) {
    explosion = fire = smoke = false;
  } else if (e < 1000.0f) {
    fire = smoke = false;
  } else if (e < 1500.0f) {
    fire = false;
  }
  if (t == 0.0f)
    DebugTrace("EffectEmitter: crash burst at (%.1f, %.1f, %.1f), impact %.0f: debris%s%s%s\n",
               static_cast<double>(position->x), static_cast<double>(position->y), static_cast<double>(position->z),
               static_cast<double>(e), e >= 500.0f ? ", explosion" : "", e >= 1000.0f ? ", smoke" : "",
               e >= 1500.0f ? ", fire" : "");
  // The systems describe their spread around the origin; the first missing
  // system or full pool ends the burst for this frame.
  auto emit = [&](const ParticleHandle& handle, Channel channel) {
    cParticleSystem* s = handle.Get();
    if (s == nullptr) return false;
    char* record = s->AllocParticle();
    if (record == nullptr) return false;
    if (channel.mOffset >= 0) cFieldLayout::Field<cVector3>(record, channel) += *position;
    s->EmitParticle(record);
    return true;
  };
  // The order decides what is lost on failure: if the fire cannot be made, smoke, debris and
  // explosion are dropped for this call too. The explosion comes last, so its result is not
  // needed.
  if (fire && !emit(mCrashFire, mCrashFirePosition)) return;
  if (smoke && !emit(mCrashSmoke, mCrashSmokePosition)) return;
  if (debris)
    for (int32_t i = 0; i < kDebrisKinds; ++i)
      if (!emit(mDebris[i], mDebrisPosition[i])) return;
  if (explosion) emit(mExplosion, mExplosionPosition);
}

// ---- Replay ----

void** EffectEmitter::ChainHeads() const {
  // Null when no hook is installed, which callers must test. A non-null array must have kSegments
  // entries, because ReplayBeginRecording clears them all.
  const ParticleReplayHooks& hooks = GetParticleReplayHooks();
  return hooks.chainHeads != nullptr ? hooks.chainHeads(const_cast<EffectEmitter*>(this)) : nullptr;
}

void EffectEmitter::ReplayBeginRecording(int32_t) {
  if (void** heads = ChainHeads())
    for (int32_t i = 0; i < ParticleReplayHooks::kSegments; ++i) heads[i] = nullptr;
  // Arms ReplayLinkRecord, so that the next record becomes the head of its segment's chain.
  mbFirstRecord = 1;
}

void EffectEmitter::RecordTrim() {
  const ParticleReplayHooks& hooks = GetParticleReplayHooks();
  void** heads = ChainHeads();
  // Without the hook the segment is -1, which fails the range test, so no head is touched.
  // Otherwise only the current segment's head is cleared; the other segments keep theirs.
  const int32_t segment = hooks.segment != nullptr ? hooks.segment() : -1;
  if (heads != nullptr && segment >= 0 && segment < ParticleReplayHooks::kSegments) heads[segment] = nullptr;
  mbFirstRecord = 1;
}

void EffectEmitter::ReplayLinkRecord(void* record) {
  // Only the first record after ReplayBeginRecording or RecordTrim is stored as a head; later ones
  // return here.
  if (mbFirstRecord == 0) return;
  const ParticleReplayHooks& hooks = GetParticleReplayHooks();
  void** heads = ChainHeads();
  const int32_t segment = hooks.segment != nullptr ? hooks.segment() : -1;
  if (heads != nullptr && segment >= 0 && segment < ParticleReplayHooks::kSegments) heads[segment] = record;
  // Cleared even when no head could be stored, so a missing hook or a segment out of range is not
  // tried again with the next record.
  mbFirstRecord = 0;
}
