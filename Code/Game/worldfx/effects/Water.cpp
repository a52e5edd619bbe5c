// Water: the boxes, the emitters' frame tests, the splashes and ripples.
#include "worldfx/effects/Water.h"

#include <climits>
#include <cmath>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/cRandom.h"
#include "core/serial/Serial.h"
#include "particles/ParticleChannels.h"
#include "particles/cParticleSystem.h"
#include "world/LocatorLights.h"
#include "worldfx/view/SortedDrawList.h"

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Packs alpha, red, green and blue from the top byte down. The negated test sends NaN to 0, and
// fractions are cut: white at alpha 0.25 gives 63.75, so the word is 0x3FFFFFFF.
uint32_t ColourWord(float r, float g, float b, float a) {
  auto byte = [](float v) -> uint32_t {
    const float x = v * 255.0f;
    return !(x > 0.0f) ? 0u : x >= 255.0f ? 255u : static_cast<uint32_t>(x);
  };
  return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// The fraction along the move from the previous to the current position at
// which the height above the surface crosses 0, clamped to 0..1; false when
// there is no crossing to place (a previous height of 0, or no change).
// Mended: the reciprocal of this fraction could land a splash far away.
bool CrossingFraction(float previousHeight, float height, float* fraction) {
  const float change = previousHeight - height;
  if (previousHeight == 0.0f || change == 0.0f) return false;
  // From 2 above to 1 below, change is 3 and s is 0.667. Without a real crossing the result is
  // clamped to an end: 1 to 0.5 gives 2, so 1; 1 to 3 gives -0.5, so 0.
  float s = previousHeight / change;
  // Needed before the clamp, whose comparisons are both false for NaN and would let it through.
  if (!std::isfinite(s)) return false;
  *fraction = s < 0.0f ? 0.0f : s > 1.0f ? 1.0f : s;
  return true;
}

}  // namespace

// One instance for the whole program: values set through SerialiseTunables are used by the next
// splash.
SplashTunables& GetSplashTunables() {
  static SplashTunables sTunables;
  return sTunables;
}

namespace {

// A float read into a copy first, so that a NaN never reaches the splashes.
bool SerialiseFinite(cSerialiser& s, const char* name, float* value) {
  // The copy starts with the current value, so the same call serves for writing, and a failed or
  // refused read leaves the original as it was.
  float v = *value;
  if (!s.Serialise(name, &v, -cSerialiser::kFloatLimit, cSerialiser::kFloatLimit)) return false;
  if (!std::isfinite(v)) {
    DebugPrintf("Water tunables: '%s' is not a number; kept at %g\n", name, static_cast<double>(*value));
    return false;
  }
  *value = v;
  return true;
}

}  // namespace

bool WaterManager::SerialiseTunables(cSerialiser& s) {
  SplashTunables& t = GetSplashTunables();
  static constexpr const char* kAlphaNames[4] = {"Big Ripple Alpha 1", "Big Ripple Alpha 2", "Big Ripple Alpha 3",
                                                 "Big Ripple Alpha 4"};
  // In the lines below the call stands before "&& ok", so one failure does not stop the remaining
  // values from being handled. The two counts are integers and need no finite check.
  bool ok = s.Serialise("Splash Particle Count", &t.mParticleCount, INT32_MIN, INT32_MAX);
  ok = SerialiseFinite(s, "Splash Vel", &t.mVel) && ok;
  ok = SerialiseFinite(s, "Splash Vel Var", &t.mVelVar) && ok;
  ok = SerialiseFinite(s, "Splash Vel Horiz", &t.mVelHoriz) && ok;
  ok = SerialiseFinite(s, "Splash Vel Obj Mod", &t.mVelObjMod) && ok;
  ok = SerialiseFinite(s, "Splash Vel Mag", &t.mVelMag) && ok;
  ok = s.Serialise("Splash Ripple Count", &t.mRippleCount, INT32_MIN, INT32_MAX) && ok;
  ok = SerialiseFinite(s, "Splash Ripple Delay", &t.mRippleDelay) && ok;
  ok = SerialiseFinite(s, "Splash Ripple Delay Var", &t.mRippleDelayVar) && ok;
  ok = SerialiseFinite(s, "Splash Ripple Rad Mod", &t.mRippleRadMod) && ok;
  ok = SerialiseFinite(s, "Big Ripple Size Mod", &t.mBigSizeMod) && ok;
  ok = SerialiseFinite(s, "Big Ripple Grow Rate", &t.mBigGrowRate) && ok;
  ok = SerialiseFinite(s, "Big Ripple Lifetime", &t.mBigLifetime) && ok;
  ok = SerialiseFinite(s, "Big Ripple Delay", &t.mBigDelay) && ok;
  for (int32_t i = 0; i < 4; ++i) ok = SerialiseFinite(s, kAlphaNames[i], &t.mBigAlpha[i]) && ok;
  return ok;
}

bool IsWaterBoxName(const char* name) {
  static const char kPrefix[] = "waterbox";
  if (name == nullptr) return false;
  // A shorter name stops at its terminating zero, which matches no prefix letter, so nothing past
  // its end is read.
  for (int i = 0; i < 8; ++i)
    if (Lower(name[i]) != kPrefix[i]) return false;
  return true;
}

// The word must match whole and only spaces separate: "WaterBox Reflect" is true, while
// "WaterBox_Reflect" is a single word of 16 letters and is false.
bool IsReflectingName(const char* name) {
  static const char kWord[] = "reflect";
  if (name == nullptr) return false;
  const char* p = name;
  while (*p != 0) {
    while (*p == ' ') ++p;
    const char* start = p;
    while (*p != 0 && *p != ' ') ++p;
    if (p - start == 7) {
      bool same = true;
      for (int i = 0; i < 7; ++i) same = same && Lower(start[i]) == kWord[i];
      if (same) return true;
    }
  }
  return false;
}

// ---- Emitter -----------------------------------------------------------------------------------

WaterSplashEmitter::WaterSplashEmitter(int32_t drawCapacity, int32_t contacts, WaterManager* manager)
    : mpManager(manager) {
  // May be null when memory is short; AddDrawObject and Render check for that, so the emitter
  // still makes splashes but mirrors nothing.
  mpReflections = new (std::nothrow) SortedDrawList(drawCapacity > 0 ? drawCapacity : 1);
  // mContactCount stays 0 if the allocation fails, which makes the contact loops skip the missing
  // array.
  if (contacts > 0 && mpContacts.Allocate(static_cast<size_t>(contacts))) mContactCount = contacts;
  // The result is not looked at: with the manager's slots full, the emitter exists but is not
  // updated or drawn by it.
  if (manager != nullptr) manager->AddEmitter(this);
}

// Does not unregister. The manager holds a plain pointer and calls through it, hence the need for
// RemoveEmitter first.
WaterSplashEmitter::~WaterSplashEmitter() { delete mpReflections; }

void WaterSplashEmitter::AddDrawObject(ModelInstance* instance) {
  if (mpReflections != nullptr && instance != nullptr) mpReflections->Add(instance);
}

// Call once per frame, before the manager's Update. The old values move to the previous fields,
// and their difference drives the fall test and the crossing points; a repeated call with the same
// spheres would erase that movement.
void WaterSplashEmitter::SetSpheres(const cVector3& centre, float radius, const cVector3* wheels, const float* radii,
                                    int32_t count) {
  mPrevious = mPosition;
  mPreviousSize = mSize;
  mPosition = centre;
  mSize = radius;
  for (int32_t i = 0; i < mContactCount && i < count; ++i) {
    SplashContact& c = mpContacts[i];
    c.mPrevious = c.mPosition;
    c.mPreviousRadius = c.mRadius;
    c.mPosition = wheels[i];
    c.mRadius = radii[i];
  }
  mActive = 1;
}

// Clearing mInWater makes the next fall into water count as a new entry. Positions and wheel
// cooldowns are kept.
void WaterSplashEmitter::Reset() {
  mEnabled = 1;
  mReflectionsVisible = 0;
  mActive = 0;
  mInWater = 0;
  mPlunging = 0;
}

void WaterSplashEmitter::Update(const WaterVolume* boxes, int32_t boxCount, float seconds) {
  // Saved before the flag is cleared, because a big splash belongs to the frame of entry, not to
  // the frames spent in the water.
  const bool wasIn = mInWater != 0;
  mpReflectingBox = nullptr;
  mInWater = 0;
  mPlunging = 0;
  // Starts below any real surface so that the first box touched replaces it.
  mWaterHeight = kLowestFloat;
  for (int32_t i = 0; i < mContactCount; ++i) {
    float& cooldown = mpContacts[i].mCooldown;
    // Runs down even while the emitter is inactive. It is clamped to exactly 0 because the wheel
    // loop tests for that value.
    if (cooldown != 0.0f) cooldown = cooldown - seconds > 0.0f ? cooldown - seconds : 0.0f;
  }
  // An emitter skipped here has mInWater at 0, so its next active frame starts as if it were out
  // of the water.
  if (mEnabled == 0 || mActive == 0 || boxCount <= 0 || boxes == nullptr) {
    mActive = 0;
    return;
  }
  const float sphere[4] = {mPosition.x, mPosition.y, mPosition.z, mSize};
  // A drop per update, not scaled by seconds: from 1.00 to 0.90 is 0.10 and counts as falling.
  const bool falling = mPrevious.y - mPosition.y > kFallStep;
  for (int32_t b = 0; b < boxCount; ++b) {
    const WaterVolume& box = boxes[b];
    float h = 0.0f;
    const int32_t answer = box.TestSphere(sphere, mLevel, &h);
    // The first mirroring box the body is above wins; Render later uses its surface.
    if (mpReflectingBox == nullptr && answer == WaterVolume::kAboveLevel && (box.mFlags & 1u) != 0)
      mpReflectingBox = &box;
    if (mInWater == 0 && answer == WaterVolume::kAtOrBelowLevel) {
      // Reaching the level is enough if the emitter was already in or is falling; otherwise the
      // height must also be under the entry threshold.
      if (wasIn || falling || h < mEntryThreshold) mInWater = 1;
      // A falling body has just set mInWater, which closes this branch for the remaining boxes, so
      // one update makes at most one big splash.
      if (falling && !wasIn && mpManager != nullptr) {
        // For a level plane the height is y + d. With the surface at y = 2, d is -2; a previous y
        // of 2.5 gives 0.5, and a current height of -0.5 puts the splash halfway along the move.
        const float hQ = mPrevious.y + box.mSurface.d;
        float s = 0.0f;
        if (CrossingFraction(hQ, h, &s)) {
          mpManager->BigSplash(mPrevious + (mPosition - mPrevious) * s, mSize, mPosition - mPrevious);
        }
      }
      if (falling && h < kPlungeHeight) mPlunging = 1;
    } else if (answer != WaterVolume::kOutside) {
      // Plunging needs no contact with the water: falling within 3 units above the surface of a
      // box is enough.
      if (falling && h < kPlungeHeight) mPlunging = 1;
    }
    if (answer == WaterVolume::kOutside) continue;
    // With overlapping boxes the highest surface is kept.
    if (box.mSurfaceCentre.y > mWaterHeight) mWaterHeight = box.mSurfaceCentre.y;
    // Wheels are tested only against boxes the body sphere is not outside of, so that sphere must
    // reach the water for its wheels to make ripples.
    for (int32_t i = 0; i < mContactCount; ++i) {
      SplashContact& c = mpContacts[i];
      if (c.mCooldown != 0.0f) continue;
      const float wheel[4] = {c.mPosition.x, c.mPosition.y, c.mPosition.z, c.mRadius};
      float hw = 0.0f;
      if (box.TestSphere(wheel, 0.0f, &hw) == WaterVolume::kOutside) continue;
      // The surface must cut through the wheel; one wholly above or wholly under makes no ripple.
      if (!(std::fabs(hw) < c.mRadius)) continue;
      // The squared limit means more than 0.01 units of movement, so a parked wheel stays quiet.
      if (!((c.mPosition - c.mPrevious).LengthSquared() > 0.0001f)) continue;
      const float hPrev = c.mPrevious.y + box.mSurface.d;
      float s = 0.0f;
      // The wheel centre need not cross the surface: heights of 0.3 and then 0.2 give 3, clamped
      // to 1, which puts the ripple at the current position. An unchanged height gives none.
      if (!CrossingFraction(hPrev, hw, &s)) continue;
      if (mpManager != nullptr) mpManager->SmallSplash(c.mPrevious + (c.mPosition - c.mPrevious) * s, 0);
      // Also keeps this wheel from making a second ripple in a later box of the same update.
      c.mCooldown = kWheelCooldown;
    }
  }
  // The owner must call SetSpheres again before the next update, or the emitter is skipped.
  mActive = 0;
}

void WaterSplashEmitter::Render() {
  if (mEnabled == 0 || mReflectionsVisible == 0 || mpReflectingBox == nullptr || mpReflections == nullptr) return;
  mpReflections->RenderReflected(mpReflectingBox->mSurface);
}

// ---- Manager -----------------------------------------------------------------------------------

cRandom& WaterManager::Random() {
  static cRandom sRandom;
  return sRandom;
}

WaterManager::~WaterManager() { mpBoxes.Reset(); }

void WaterManager::LoadSettings(const ModelLocator* boxes, int32_t boxCount, const char* splashSystem,
                                const char* rippleSystem, WeatherManager* weather) {
  mpWeather = weather;
  int32_t count = 0;
  // Counts first so that the array is allocated once at its final size; the second loop must use
  // the same name test to fill exactly that many.
  for (int32_t i = 0; boxes != nullptr && i < boxCount; ++i) count += IsWaterBoxName(boxes[i].mName) ? 1 : 0;
  mpBoxes.Reset();
  mBoxCount = 0;
  if (count > 0 && !mpBoxes.Allocate(static_cast<size_t>(count))) {
    DebugPrintf("WaterManager: no memory for %d water boxes\n", static_cast<int>(count));
    return;
  }
  for (int32_t i = 0; boxes != nullptr && i < boxCount; ++i) {
    const ModelLocator& r = boxes[i];
    if (!IsWaterBoxName(r.mName)) continue;
    WaterBox box{r.mPosition, r.mAxes.row[0], r.mAxes.row[1], r.mAxes.row[2], r.mSize.x, r.mSize.y, r.mSize.z};
    WaterVolume& volume = mpBoxes[mBoxCount++];
    volume.SetFromBox(box);
    // Bit 0 is what the emitter's Update reads to pick a mirroring box.
    volume.mFlags = IsReflectingName(r.mName) ? 1u : 0u;
  }
  if (mBoxCount == 0) return;
  ParticleManager* particles = ParticleManager::GetInstance();
  if (particles == nullptr) return;
  // A system that still resolves from an earlier load keeps its handle and its channel bindings.
  if (mSplashSystem.Get() == nullptr && splashSystem != nullptr) {
    mSplashSystem = particles->FindSystem(splashSystem);
    if (cParticleSystem* system = mSplashSystem.Get()) {
      system->BindChannel(mSplashPosition, ParticleChannel::kPosition, kChannelVector3);
      system->BindChannel(mSplashVelocity, ParticleChannel::kVelocity, kChannelVector3);
    }
  }
  if (mRippleSystem.Get() == nullptr && rippleSystem != nullptr) {
    mRippleSystem = particles->FindSystem(rippleSystem);
    if (cParticleSystem* system = mRippleSystem.Get()) {
      system->BindChannel(mLife, ParticleChannel::kLife, kChannelF32);
      system->BindChannel(mDelay, ParticleChannel::kDelay, kChannelF32);
      system->BindChannel(mWidth, ParticleChannel::kWidth, kChannelF32);
      system->BindChannel(mHeight, ParticleChannel::kHeight, kChannelF32);
      system->BindChannel(mExpandRate, ParticleChannel::kExpandRate, kChannelF32);
      system->BindChannel(mRipplePosition, ParticleChannel::kPosition, kChannelVector3);
      system->BindChannel(mColour, ParticleChannel::kColour, kChannelARGB);
      system->BindChannel(mFinalColour, ParticleChannel::kFinalColour, kChannelARGB);
    }
  }
}

// A duplicate is refused silently; only a full table prints the message.
bool WaterManager::AddEmitter(WaterSplashEmitter* emitter) {
  if (emitter == nullptr) return false;
  for (int32_t i = 0; i < mEmitterCount; ++i)
    if (mpEmitters[i] == emitter) return false;
  if (mEmitterCount >= kMaxEmitters) {
    DebugPrintf("WaterManager: all %d splash emitters are taken; this one makes no splashes\n", kMaxEmitters);
    return false;
  }
  mpEmitters[mEmitterCount++] = emitter;
  return true;
}

void WaterManager::RemoveEmitter(WaterSplashEmitter* emitter) {
  for (int32_t i = 0; i < mEmitterCount; ++i) {
    if (mpEmitters[i] != emitter) continue;
    // Closes the gap so that the first mEmitterCount slots hold no null, which Update and Render
    // rely on when they call through them.
    for (int32_t j = i + 1; j < mEmitterCount; ++j) mpEmitters[j - 1] = mpEmitters[j];
    mpEmitters[--mEmitterCount] = nullptr;
    return;
  }
}

void WaterManager::Update(float seconds) {
  for (int32_t i = 0; i < mEmitterCount; ++i) mpEmitters[i]->Update(mpBoxes.Get(), mBoxCount, seconds);
}

void WaterManager::Render() {
  for (int32_t i = 0; i < mEmitterCount; ++i) mpEmitters[i]->Render();
}

void WaterManager::EmitRipple(const cVector3& position, float size, float expandRate, float life, float delay, float r,
                              float g, float b, float a) {
  cParticleSystem* system = mRippleSystem.Get();
  if (system == nullptr) return;
  char* record = system->AllocParticle();
  if (record == nullptr) return;
  // Fields are written only where the channel has an offset in the record, so a ripple system
  // without some of them still works. The record must be filled before EmitParticle takes it.
  if (mLife.mOffset >= 0) cFieldLayout::Field<float>(record, mLife) = life;
  if (mDelay.mOffset >= 0) cFieldLayout::Field<float>(record, mDelay) = delay;
  if (mWidth.mOffset >= 0) cFieldLayout::Field<float>(record, mWidth) = size;
  if (mHeight.mOffset >= 0) cFieldLayout::Field<float>(record, mHeight) = size;
  if (mExpandRate.mOffset >= 0) cFieldLayout::Field<float>(record, mExpandRate) = expandRate;
  if (mRipplePosition.mOffset >= 0) cFieldLayout::Field<cVector3>(record, mRipplePosition) = position;
  const uint32_t colour = ColourWord(r, g, b, a);
  if (mColour.mOffset >= 0) cFieldLayout::Field<uint32_t>(record, mColour) = colour;
  if (mFinalColour.mOffset >= 0) cFieldLayout::Field<uint32_t>(record, mFinalColour) = colour;
  system->EmitParticle(record);
}

void WaterManager::BigSplash(const cVector3& point, float size, const cVector3& displacement) {
  DebugTrace("Water: a big splash of size %.2f at (%.1f, %.1f, %.1f)\n", static_cast<double>(size),
             static_cast<double>(point.x), static_cast<double>(point.y), static_cast<double>(point.z));
  const SplashTunables& t = GetSplashTunables();
  // Strength grows with the drop in one update: at the default factor of 5, falling 0.1 gives 0.5,
  // and 0.2 or more gives the full 1.
  float a = -t.mVelMag * displacement.y;
  if (a > 1.0f) a = 1.0f;
  // Four ripples share one centre and start one after another, at 0, 0.11, 0.22 and 0.33 s with
  // the default delay.
  for (int i = 0; i < 4; ++i) {
    EmitRipple(point, t.mBigSizeMod * size, t.mBigGrowRate, t.mBigLifetime, static_cast<float>(i) * t.mBigDelay, 1.0f,
               1.0f, 1.0f, t.mBigAlpha[i]);
  }
  cRandom& random = Random();
  const int32_t count = t.mRippleCount;
  // A count of 0 or less skips the loop, so the division below never sees 0.
  for (int32_t k = 0; k < count; ++k) {
    // Angles are even, 22.5 degrees apart for 16 ripples, while the radius is random, so they
    // scatter around the point. For size 1 and strength 0.5 the random factor is multiplied by 4.
    const float angle = 6.2831855f * static_cast<float>(k) / static_cast<float>(count);
    const float r = random.GetFloat(1.0f) * t.mRippleRadMod * a * size;
    const float delay = t.mRippleDelay + random.GetFloat(1.0f) * t.mRippleDelayVar;
    const cVector3 at(point.x + std::sin(angle) * r, point.y, point.z + std::cos(angle) * r);
    // Size 0 at birth: these ripples depend on the expand rate to become visible.
    EmitRipple(at, 0.0f, kSmallExpandRate, kSmallLife, delay, 1.0f, 1.0f, 1.0f, kSmallAlpha);
  }
}

// Kind 0, used for wheels, is a single ripple. Kind 1 is three at 0, 0.05 and 0.1 s, growing at
// the big ripple's rate. Other kinds do nothing.
void WaterManager::SmallSplash(const cVector3& position, int32_t kind) {
  if (kind == 0) {
    EmitRipple(position, 0.0f, kSmallExpandRate, kSmallLife, 0.0f, 1.0f, 1.0f, 1.0f, kSmallAlpha);
  } else if (kind == 1) {
    for (int i = 0; i < 3; ++i) {
      EmitRipple(position, 0.0f, GetSplashTunables().mBigGrowRate, kSmallLife, static_cast<float>(i) * kSmallDelayStep,
                 1.0f, 1.0f, 1.0f, kSmallAlpha);
    }
  }
}
