// ParticleEffect and ParticleEffectList: script effects and their list.
#include "particles/ParticleEffect.h"

#include <cmath>
#include <new>

#include "Kiln/DebugOutput.h"
#include "particles/ParticleChannels.h"
#include "particles/cParticleSystem.h"

namespace {

// Links script effects into one global list and lets each active effect emit one particle per
// update. The constructor links an effect when gpList exists; Spawn then finds its system and
// channels, the setters store values and override flags, and UpdateAll walks the list and calls
// Update. Update takes a record from the system, writes the stored values over the initialised
// ones and emits it. The list pointer is the shared state: while it is null, UpdateAll does
// nothing and new effects stay unlinked.
ParticleEffectList* gpList = nullptr;

bool IsFinite(const cVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// ---- The list ----

void ParticleEffectList::Create() {
  if (gpList != nullptr) return;
  gpList = new (std::nothrow) ParticleEffectList();
  if (gpList == nullptr) DebugPrintf("ParticleEffectList: no memory; script effects stay silent\n");
}

void ParticleEffectList::Destroy() {
  if (gpList == nullptr) return;
  // The effects outlive the list; they must not point into it afterwards.
  for (ParticleEffect* e = gpList->mpFirst; e != nullptr;) {
    // The successor is read before the link is cleared; otherwise the walk would end after the
    // first effect.
    ParticleEffect* next = e->mpNext;
    e->mpNext = nullptr;
    // With the flag off, the effect's destructor skips Unlink. Only the constructor links, so a
    // list created later does not pick this effect up again.
    e->mbLinked = false;
    e = next;
  }
  delete gpList;
  gpList = nullptr;
}

ParticleEffectList* ParticleEffectList::Get() { return gpList; }

void ParticleEffectList::UpdateAll(float) {
  if (gpList == nullptr) return;
  for (ParticleEffect* e = gpList->mpFirst; e != nullptr; e = e->mpNext) e->Update();
}

int32_t ParticleEffectList::Count() const {
  int32_t n = 0;
  for (const ParticleEffect* e = mpFirst; e != nullptr; e = e->mpNext) ++n;
  return n;
}

void ParticleEffectList::Link(ParticleEffect* effect) {
  effect->mpNext = mpFirst;
  mpFirst = effect;
  effect->mbLinked = true;
}

void ParticleEffectList::Unlink(ParticleEffect* effect) {
  // link points at the pointer that leads to the current effect, first mpFirst and then each
  // mpNext, so the head needs no special case. With C, B, A in the list, unlinking B makes C's
  // mpNext point to A.
  for (ParticleEffect** link = &mpFirst; *link != nullptr; link = &(*link)->mpNext) {
    if (*link == effect) {
      *link = effect->mpNext;
      break;
    }
  }
  effect->mpNext = nullptr;
  effect->mbLinked = false;
}

// ---- The effect ----

ParticleEffect::ParticleEffect() {
  if (gpList != nullptr) gpList->Link(this);
}

ParticleEffect::~ParticleEffect() {
  if (mbLinked && gpList != nullptr) gpList->Unlink(this);
  mSpawned = 0;
}

int32_t ParticleEffect::Spawn(const char* systemName) {
  if (mSystem.Get() != nullptr) return 0;
  ParticleManager* manager = ParticleManager::GetInstance();
  if (manager == nullptr || systemName == nullptr) return 0;
  mSystem = manager->FindSystem(systemName);
  cParticleSystem* system = mSystem.Get();
  if (system == nullptr) return 0;
  // A channel the system lacks does not make Spawn fail: Update tests each offset and skips a
  // negative one.
  mPositionChannel = system->FindParameter(ParticleChannel::kPosition);
  mVelocityChannel = system->FindParameter(ParticleChannel::kVelocity);
  // Only the flags are cleared. mPosition keeps its value, and the look-up branch of Update adds
  // it whatever the flag says.
  mPositionOverride = 0;
  mVelocityOverride = 0;
  mLookUpFrame = 0;
  mSpawned = 1;
  return 1;
}

void ParticleEffect::SetPosition(const cVector3& position) {
  if (!IsFinite(position)) {
    DebugPrintf("ParticleEffect: a position that is not finite is refused\n");
    return;
  }
  mPosition = position;
  mPositionOverride = 1;
}

void ParticleEffect::SetOrientation(const cVector3& velocity) {
  if (!IsFinite(velocity)) {
    DebugPrintf("ParticleEffect: a velocity that is not finite is refused\n");
    return;
  }
  mVelocity = velocity;
  mVelocityOverride = 1;
}

void ParticleEffect::SetOrientationLookUp(const cVector3& look, const cVector3& up) {
  const float lookLength = look.Length();
  const float upLength = up.Length();
  // A zero or non-finite direction would turn every later particle into NaN.
  if (!(lookLength > 0.0f) || !(upLength > 0.0f) || !std::isfinite(lookLength) || !std::isfinite(upLength)) {
    DebugPrintf("ParticleEffect: a look or up direction of no usable length is refused\n");
    return;
  }
  const cVector3 l = look * (1.0f / lookLength);
  const cVector3 u = up * (1.0f / upLength);
  // A look of (0,0,2) and an up of (0,3,0) normalise to (0,0,1) and (0,1,0); their cross product
  // is (1,0,0), so the frame is the identity.
  mFrame = cMatrix33(u.Cross(l), u, l);
  mLookUpFrame = 1;
}

void ParticleEffect::KillParticles() {
  if (cParticleSystem* system = mSystem.Get()) system->KillAllParticles();
}

void ParticleEffect::Update() {
  if (mActive == 0) return;
  cParticleSystem* system = mSystem.Get();
  if (system == nullptr) return;
  char* record = system->AllocParticle();
  if (record == nullptr) return;
  // In this mode the initialised position is an offset in the frame, and the velocity stays as
  // initialised. With mPosition (10,0,0) and look along +x, an initialised (0,0,2) becomes
  // (12,0,0).
  if (mLookUpFrame != 0) {
    if (mPositionChannel.mOffset >= 0) {
      cVector3& p = cFieldLayout::Field<cVector3>(record, mPositionChannel);
      p = mPosition + p * mFrame;
    }
  } else {
    if (mPositionOverride != 0 && mPositionChannel.mOffset >= 0) {
      cFieldLayout::Field<cVector3>(record, mPositionChannel) = mPosition;
    }
    if (mVelocityOverride != 0 && mVelocityChannel.mOffset >= 0) {
      cFieldLayout::Field<cVector3>(record, mVelocityChannel) = mVelocity;
    }
  }
  // Emission comes last because the behaviours' Start runs then and reads the channels written
  // above.
  system->EmitParticle(record);
}
