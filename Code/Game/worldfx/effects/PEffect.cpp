// PEffect and PEffectPoint: point-placed particle emitters, and the world's
// effect hooks that make them.
#include "worldfx/effects/PEffect.h"

#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "anim/AnimHooks.h"
#include "particles/ParticleChannels.h"
#include "particles/cParticleSystem.h"
#include "world/BloodSpray.h"
#include "world/TrashPinataEffect.h"
#include "world/TrashSparkEffect.h"
#include "worldfx/effects/StripRenderer.h"
#include "worldfx/effects/cEffectsManager.h"
#include "worldfx/points/PointFile.h"

// ---- PEffectPoint ----

PEffectPoint::~PEffectPoint() = default;

// Looks the channels up once, so that Emit only has to index into a record. If no system is found,
// the offset and orientation stay at their defaults and Emit returns at its first test.
void PEffectPoint::Bind(const char* systemName, const cVector3& offset, const cMatrix33& orientation) {
  if (mSystem.Get() != nullptr) return;
  ParticleManager* manager = ParticleManager::GetInstance();
  if (manager == nullptr || systemName == nullptr) return;
  mSystem = manager->FindSystem(systemName);
  cParticleSystem* system = mSystem.Get();
  if (system == nullptr) return;
  mPositionChannel = system->FindParameter(ParticleChannel::kPosition);
  mVelocityChannel = system->FindParameter(ParticleChannel::kVelocity);
  mOrientation = orientation;
  mOffset = offset;
}

void PEffectPoint::Emit(int32_t, const cVector3& position, const cMatrix33& orientation) {
  cParticleSystem* system = mSystem.Get();
  if (system == nullptr) return;
  char* record = system->AllocParticle();
  if (record == nullptr) return;
  // A system may lack either channel; a negative offset marks that, and the particle is still
  // emitted without the value.
  if (mPositionChannel.mOffset >= 0) {
    cFieldLayout::Field<cVector3>(record, mPositionChannel) = position + mOffset * orientation;
  }
  if (mVelocityChannel.mOffset >= 0) {
    // The velocity is turned in place, starting from what the record holds after AllocParticle, so
    // this must happen just once per record and before EmitParticle.
    cVector3& v = cFieldLayout::Field<cVector3>(record, mVelocityChannel);
    // The owner's turn first, then the point's own.
    v = (v * orientation) * mOrientation;
  }
  system->EmitParticle(record);
}

// ---- PEffect ----

PEffect::~PEffect() {
  // The points go before the nodes, since the nodes hold the only pointers to them.
  DeleteAll();
  mList.Clear();
}

void PEffect::Reserve(int32_t capacity) {
  // Points listed before would be lost with their nodes: they go first.
  DeleteAll();
  mList.InitPool(capacity);
}

void PEffect::DeleteAll() {
  // The nodes stay linked until RemoveAll, so the walk can go on after a payload is deleted.
  for (PooledListNode* node = mList.Head(); node != nullptr; node = node->mpNext) {
    delete PayloadOf<PEffectPoint>(node);
    node->mpPayload = nullptr;
  }
  mList.RemoveAll();
}

void PEffect::EmitAll(int32_t ignored, const cVector3& position, const cMatrix33& orientation) {
  for (PooledListNode* node = mList.Head(); node != nullptr; node = node->mpNext) {
    PayloadOf<PEffectPoint>(node)->Emit(ignored, position, orientation);
  }
}

void PEffect::Load(const char* pointFileName) {
  PointFile points;
  const int32_t count = points.Load(pointFileName);
  for (int32_t i = 0; i < count; ++i) {
    const PointRecord& p = points.GetPoints()[i];
    // Compares the first 8 characters only: "peffect_smoke" passes and binds the system "smoke",
    // while "PEffect_smoke" is skipped.
    if (std::strncmp(p.mName, kPrefix, kPrefixBytes) != 0) continue;
    PEffectPoint* point = new (std::nothrow) PEffectPoint();
    if (point == nullptr) {
      DebugPrintf("PEffect: no memory for point '%s'\n", p.mName);
      continue;
    }
    // The result is not checked: a point whose system is missing is still listed and takes up a
    // pool node.
    point->Bind(p.mName + kPrefixBytes, p.mPosition, p.mOrientation);
    // A point the pool has no node for is not listed, and not kept.
    if (mList.PushBack(point) == 0) delete point;
  }
}

// ---- The world's effect hooks ----

namespace {

class WorldEffectHooks : public EffectHooks {
 public:
  TrashEffect* CreateTrashEffect(bool pinata, TrashObject* owner) override {
    // The casts give both arms of the conditional one common type; two unrelated derived pointers
    // would not compile. A failed allocation comes back as null.
    TrashEffect* effect = pinata ? static_cast<TrashEffect*>(new (std::nothrow) TrashPinataEffect(owner))
                                 : static_cast<TrashEffect*>(new (std::nothrow) TrashSparkEffect(owner));
    return effect;
  }
  // The new effect has no pool yet, so Reserve has to come before Load.
  PointFileEffect* CreatePointFileEffect() override { return new (std::nothrow) PEffect(); }
};

// The ropes' renderer comes from the level's effects manager on first use;
// the strips are held by the renderer once it is built.
class EffectsRopeStripHooks : public RopeStripHooks {
 public:
  void EnsureRenderer() override {
    if (cEffectsManager* effects = GetEffectsManager()) effects->EnsureRopeStrips();
  }
  bool Register(StripPointArray* strip) override {
    cEffectsManager* effects = GetEffectsManager();
    // False while the manager or its strip renderer does not exist, so EnsureRenderer belongs
    // before the first Register.
    return effects != nullptr && effects->mpRopeStrips != nullptr && effects->mpRopeStrips->Add(strip);
  }
  void Unregister(StripPointArray* strip) override {
    // Tests both pointers again, because a rope may unregister when the manager is already gone.
    cEffectsManager* effects = GetEffectsManager();
    if (effects != nullptr && effects->mpRopeStrips != nullptr) effects->mpRopeStrips->Remove(strip);
  }
};

// Static objects, because the installed hooks are kept as bare addresses.
WorldEffectHooks sHooks;
EffectsRopeStripHooks sRopeHooks;

BloodSprayEmitter* MakeBloodSpray() {
  BloodSpray* spray = new (std::nothrow) BloodSpray();
  // Setup runs here, so the caller gets either a prepared spray or null.
  if (spray != nullptr) spray->Setup();
  return spray;
}

}  // namespace

void InstallWorldEffectHooks() {
  SetEffectHooks(&sHooks);
  SetRopeStripHooks(&sRopeHooks);
  SetBloodSprayFactory(&MakeBloodSpray);
}

void RemoveWorldEffectHooks() {
  // Hooks are reset only while they are still these objects, so a replacement installed by others
  // stays in place. The blood spray factory has no such test and is cleared in any case.
  if (&GetEffectHooks() == &sHooks) SetEffectHooks(nullptr);
  if (&GetRopeStripHooks() == &sRopeHooks) SetRopeStripHooks(nullptr);
  SetBloodSprayFactory(nullptr);
}
