// The sound emitter, reverb zone, effect node and particle effect.
#include "world/mapentity/EffectEntities.h"

#include <cstring>

#include "Kiln/DebugOutput.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cRandom.h"
#include "audio/GameSoundSystem.h"
#include "audio/ReverbZoneManager.h"
#include "particles/ParticleManager.h"
#include "particles/cParticleSystem.h"

namespace {

constexpr uint32_t kRandomStart = 123456789u;
constexpr uint32_t kRandomMultiplier = 31415821u;
constexpr uint32_t kMask30 = (1u << 30) - 1u;
constexpr float kTwoTo30 = 1073741824.0f;
// One sequence for all particle effects, so the numbers an effect draws depend on what the others
// have emitted before it. ResetEffectRandom starts it over.
uint32_t gEffectRandom = kRandomStart;

constexpr const char* kFireAndSmoke[] = {"LevelFire", "LevelSmoke"};
constexpr const char* kFireworks[] = {"Fireworks_01", "Fireworks_02", "Fireworks_03"};

// At most this many emission steps per update: a long pause emits a
// second's worth, not a burst that empties the pools.
constexpr int32_t kMaxStepsPerUpdate = 60;

// Each step multiplies, adds one and keeps 30 bits; the mask wraps a sum of 2^30 back to 0. The
// result runs from 0 to 1, with 1 itself possible because the largest values round up when turned
// into a float.
float NextEffectFraction() {
  gEffectRandom = (cRandom::MulMod30(gEffectRandom, kRandomMultiplier) + 1u) & kMask30;
  return static_cast<float>(gEffectRandom) / kTwoTo30;
}

// Copies the bits and does not convert the number: the word 0x3F800000 gives 1.0, not
// 1065353216.0.
float WordAsFloat(uint32_t word) {
  float value;
  std::memcpy(&value, &word, sizeof value);
  return value;
}

}  // namespace

// ---- Sound emitter ----

void cSoundEmitterEntity::Reset() {
  cMapEntity::Reset();
  // -1 stands for no emitter. The other methods test for it before they hand the id to the sound
  // system.
  mEmitterId = -1;
  mpFollowed = nullptr;
}

void cSoundEmitterEntity::Initialise() {
  cMapEntity::Initialise();
  cMatrix33 orientation;
  MakeMapEntityOrientation(orientation, mData.mAngles.x, mData.mAngles.y, mData.mAngles.z);
  if (GameSoundSystem* sound = GameSoundSystem::Existing()) {
    // A second set-up (a level script may set every entity up twice) must
    // not leave the first emitter playing beside the new one.
    if (mEmitterId >= 0) sound->RemoveMapEntitySound(mEmitterId);
    // The payload words are of mixed type: 0 and 1 are integers, 2 and 3 hold the bits of floats.
    // Without a sound system the id stays -1, and later messages do nothing.
    mEmitterId = sound->AddMapEntityEmitter(mData.mWords[0], WordAsFloat(mData.mWords[2]), WordAsFloat(mData.mWords[3]),
                                            static_cast<int32_t>(mData.mWords[1]), mData.mMode == 2 ? 1 : 0,
                                            mData.mPosition, mData.mInner, mData.mOuter, orientation);
  }
  cMapEntity* followed = mData.mFollow != 0 ? FindById(mData.mFollow) : nullptr;
  // Only an entity that has a position is followed. Updating is not switched on here; that waits
  // for the trigger.
  if (followed != nullptr && followed->HasPosition()) mpFollowed = followed;
}

void cSoundEmitterEntity::Update(float dt) {
  cMapEntity::Update(dt);
  if (mpFollowed == nullptr || mEmitterId < 0) return;
  // As a marker does: an entity with nothing to place yet leaves the sound
  // at the emitter's own place.
  cVector3 position = mData.mPosition;
  mpFollowed->GetPosition(position);
  if (GameSoundSystem* sound = GameSoundSystem::Existing())
    sound->PlaceMapEntitySound(mEmitterId, position.x, position.y, position.z);
}

void cSoundEmitterEntity::HandleMessage(uint32_t message) {
  GameSoundSystem* sound = GameSoundSystem::Existing();
  if (mEmitterId < 0 || sound == nullptr) return;
  switch (message) {
    case kMapEntityTrigger:
      DebugTrace("Map entities: sound emitter %08x triggered at (%.1f, %.1f, %.1f)\n", GetId(),
                 double(mData.mPosition.x), double(mData.mPosition.y), double(mData.mPosition.z));
      sound->PlayMapEntitySound(mEmitterId);
      // Updates serve only to move the sound along with the followed entity, so an emitter that
      // stands still never asks for them.
      if (mpFollowed != nullptr) SetUpdating(true);
      return;
    case kMapEntityActivate: sound->StartMapEntitySound(mEmitterId); return;
    case kMapEntityDeactivate:
      sound->StopMapEntitySound(mEmitterId);
      if (mpFollowed != nullptr) SetUpdating(false);
      return;
    default: return;
  }
}

void cSoundEmitterEntity::Deactivate() {
  if (mEmitterId >= 0) {
    if (GameSoundSystem* sound = GameSoundSystem::Existing()) sound->RemoveMapEntitySound(mEmitterId);
    // Cleared even when the sound system has already gone, so a late message or a second
    // Deactivate finds nothing to remove.
    mEmitterId = -1;
  }
  mpFollowed = nullptr;
  cMapEntity::Deactivate();
}

// ---- Reverb zone ----

int32_t cReverbZoneEntity::PresetIndexOf(uint32_t code) {
  // The codes are not in table order: 3, 4 and 5 map to 5, 3 and 4. Code 3 thus reaches the zone
  // manager as preset 4 once Initialise has subtracted one, while an unknown code becomes -1 and
  // is refused.
  switch (code) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 5;
    case 4: return 3;
    case 5: return 4;
    case 6: return 6;
    default: return 0;
  }
}

void cReverbZoneEntity::Initialise() {
  cMapEntity::Initialise();
  cMatrix33 orientation;
  MakeMapEntityOrientation(orientation, mData.mAngles.x, mData.mAngles.y, mData.mAngles.z);
  // The table counts the eight presets from Default 0; the zone manager
  // from Default -1, which it refuses: outside every zone is Default already.
  const int32_t preset = PresetIndexOf(mData.mPresetCode) - 1;
  // The sound manager makes the zone manager; without sound there is none.
  if (!ReverbZoneManager::Exists()) return;
  const cMatrix33& m = orientation;
  // The three rows of the orientation, one after the other.
  const float axes[9] = {m[0].x, m[0].y, m[0].z, m[1].x, m[1].y, m[1].z, m[2].x, m[2].y, m[2].z};
  const int32_t added = ReverbZoneManager::Instance()->AddReverbZone(
      axes, mData.mCentre.x, mData.mCentre.y, mData.mCentre.z, mData.mHalfExtents.x, mData.mHalfExtents.y,
      mData.mHalfExtents.z, preset, mData.mParameter);
  DebugTrace("Map entities: reverb zone %08x, code %u: preset %d %s\n", GetId(),
             static_cast<unsigned>(mData.mPresetCode), static_cast<int>(preset), added != 0 ? "added" : "refused");
}

// ---- Effect node ----

void cEffectNode::Reset() {
  cMapEntity::Reset();
  // The ground placement works on this copy and leaves the payload alone, so a repeated Reset
  // starts again from the authored position.
  mPosition = mData.mPosition;
  if (mData.mPlaceOnGround != 0) PlaceOnGround(mPosition, 0.0f);
}

// ---- Particle effect ----

void cParticleEffectEntity::ResetEffectRandom() { gEffectRandom = kRandomStart; }

// Any effect but 2 is fire and smoke. The count returned must match the length of its name list,
// and mpSystems and mPositionChannel need room for the largest one, since Initialise fills them
// without a check.
int32_t cParticleEffectEntity::GetEffectSystems(uint32_t effect, const char* const** names) {
  if (effect == 2) {
    *names = kFireworks;
    return 3;
  }
  *names = kFireAndSmoke;
  return 2;
}

void cParticleEffectEntity::Reset() {
  cMapEntity::Reset();
  mNodes.clear();
  mAccumulator = 0.0f;
  mbTimed = 0;
  mTimeLeft = 0.0f;
}

void cParticleEffectEntity::Initialise() {
  cMapEntity::Initialise();
  mNodes.clear();
  std::vector<uint32_t> ids;
  bool allNodes = true;
  for (uint32_t id = mData.mFirstNode; id != 0;) {
    cMapEntity* entity = FindById(id);
    // A missing entity ends the chain and keeps the nodes found so far, whereas an entity of
    // another kind discards them all.
    if (entity == nullptr) break;
    cEffectNode* node = entity->AsEffectNode();
    if (node == nullptr) {
      allNodes = false;
      break;
    }
    cVector3 position;
    node->GetPosition(position);
    // The position is copied now, so the nodes must have had their Reset, which may place them on
    // the ground, before this runs.
    mNodes.push_back(position);
    bool seen = false;
    // Example: the chain A, B, C, A stores four positions, and EmitStep gets three segments from
    // them, the last running from C back to A.
    for (uint32_t walked : ids) seen = seen || walked == id;
    // A loop lists its first node a second time and ends there, so the
    // closing segment is emitted on too.
    if (seen) break;
    ids.push_back(id);
    id = node->GetNext();
  }
  if (!allNodes) mNodes.clear();

  const char* const* names = nullptr;
  const int32_t count = GetEffectSystems(mData.mEffect, &names);
  mSystemCount = 0;
  ParticleManager* particles = ParticleManager::GetInstance();
  for (int32_t i = 0; i < count && particles != nullptr; ++i) {
    cParticleSystem* system = particles->FindSystem(names[i]).Get();
    // A system that is not found is passed over and the next takes its slot, so both arrays stay
    // packed and share one index.
    if (system == nullptr) continue;
    mpSystems[mSystemCount] = system;
    mPositionChannel[mSystemCount] = system->FindParameter("Position");
    ++mSystemCount;
  }
  char name[12];
  DebugPrintf("Map entities: fire %s emits %d systems over %d nodes\n", GetEntityName(GetId(), name),
              static_cast<int>(mSystemCount), static_cast<int>(mNodes.size()));
}

void cParticleEffectEntity::EmitStep() {
  const auto nodes = static_cast<int32_t>(mNodes.size());
  for (int32_t s = 0; s < mSystemCount; ++s) {
    cParticleSystem* system = mpSystems[s];
    const cFieldLayout::Handle channel = mPositionChannel[s];
    // A single node emits one particle per system at its own place; more nodes emit one per
    // segment. Four nodes and two systems make six particles a step. Without nodes nothing is
    // emitted.
    if (nodes == 1) {
      char* particle = system->AllocParticle();
      if (particle == nullptr) continue;
      // Added, not assigned, so the position the particle already holds is kept as an offset from
      // the node. A negative offset means the system has no such field.
      if (channel.mOffset >= 0) cFieldLayout::Field<cVector3>(particle, channel) += mNodes[0];
      system->EmitParticle(particle);
      continue;
    }
    for (int32_t i = 0; i + 1 < nodes; ++i) {
      char* particle = system->AllocParticle();
      // Ends this step for the current system only; the next system still gets its turn. No random
      // number is drawn for a particle that was not allocated.
      if (particle == nullptr) break;
      const float t = NextEffectFraction();
      const cVector3 along = mNodes[i] + (mNodes[i + 1] - mNodes[i]) * t;
      if (channel.mOffset >= 0) cFieldLayout::Field<cVector3>(particle, channel) += along;
      system->EmitParticle(particle);
    }
  }
}

void cParticleEffectEntity::Update(float dt) {
  cMapEntity::Update(dt);
  mAccumulator += dt;
  // A step longer than a second (or not a number) emits one second's worth.
  if (!(mAccumulator < kStep * static_cast<float>(kMaxStepsPerUpdate + 1))) {
    // The spare half step keeps rounding in the repeated subtraction from dropping the sixtieth
    // emission or adding another.
    mAccumulator = kStep * static_cast<float>(kMaxStepsPerUpdate) + 0.5f * kStep;
  }
  while (mAccumulator >= kStep) {
    mAccumulator -= kStep;
    EmitStep();
  }
  // Tested after the emission, so the update that uses up the time still emits its share.
  if (mbTimed == 0) return;
  mTimeLeft -= dt;
  if (mTimeLeft <= 0.0f) SetUpdating(false);
}

void cParticleEffectEntity::HandleMessage(uint32_t message) {
  DebugTrace("Map entities: fire %08x told %u (%d systems over %d nodes)\n", GetId(), static_cast<unsigned>(message),
             static_cast<int>(mSystemCount), static_cast<int>(mNodes.size()));
  switch (message) {
    case kMapEntityTrigger:
      // A trigger gives one second of emission. During a burst it starts the second anew; on an
      // effect that runs without limit it sets one, so that the effect stops.
      mbTimed = 1;
      mAccumulator = 0.0f;
      mTimeLeft = 1.0f;
      SetUpdating(true);
      return;
    case kMapEntityActivate:
      // Leaves a running effect as it is: a timed burst stays timed and still ends by itself.
      if (IsUpdating()) return;
      mbTimed = 0;
      mAccumulator = 0.0f;
      SetUpdating(true);
      return;
    case kMapEntityDeactivate:
      if (IsUpdating()) SetUpdating(false);
      return;
    default: return;
  }
}

void cParticleEffectEntity::Deactivate() {
  cMapEntity::Deactivate();
  mNodes.clear();
  // With the count at zero the stored system pointers are no longer read; Initialise must look
  // them up again before anything is emitted.
  mSystemCount = 0;
}
