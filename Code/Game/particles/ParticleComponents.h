// The bases of the parts a particle system is built from: behaviours (move,
// age and kill particles every frame), initialisers and modifiers (give a new
// particle its starting values) and renderers (draw the live particles).
// Every part is created by class name through DynamicCreateManager and reads
// its own keys from its element of the description.
//
// Rules:
// - A part's Read binds its channels in the system's layout and, as its last
//   step, hands itself to the system (AddBehaviour, AddInitialiser or
//   SetRenderer); from then on the system owns it. A Read that fails has
//   handed over nothing, and the loader deletes the part.
// - Parts belong to one of two groups, the base names they are registered
//   under: cAllParticleBehaviour (behaviours, initialisers and modifiers) and
//   cAllParticleRenderer (renderers).
// - Records are addressed as record start plus channel handle; the handles
//   are bound once, in Read.
#pragma once

#include <cstdint>

#include "Kiln/cIntrusiveList.h"
#include "core/serial/Serial.h"
#include "particles/ParticleChannels.h"

class cParticleSystem;
class cParticleIterator;

// The registration base names of the two groups.
inline constexpr char kParticleBehaviourGroup[] = "cAllParticleBehaviour";
inline constexpr char kParticleRendererGroup[] = "cAllParticleRenderer";

class cParticleComponent : public cSerialiseObject, public cIntrusiveNode {
 public:
  enum Group { kGroupBehaviour, kGroupRenderer };

  virtual Group GetGroup() const = 0;
  // Reads the keys of the current element, binds the channels and hands the
  // part to the system. The bases read nothing and fail.
  virtual bool Read(cParticleSystem* system, cSerialiser* serialiser) { return false; }
};

class cParticleBehaviourBase : public cParticleComponent {
 public:
  Group GetGroup() const override { return kGroupBehaviour; }
  // At emission, after the emitter has written its channels.
  virtual void Start(char* record) {}
  // Walks the iterator to its end, killing each particle UpdateParticle
  // rejects.
  virtual void UpdateAll(float seconds, cParticleIterator& iterator);
  // Advances one particle by seconds; false: the particle dies now.
  virtual bool UpdateParticle(float seconds, char* record) = 0;
  // Advances every record (all live), as UpdateParticle would each in turn,
  // and returns how many die now; when that is not 0, dead[k] says for every
  // record whether it died. A behaviour that never kills returns 0 and
  // leaves `dead` alone.
  virtual int32_t UpdateRecords(float seconds, char* const* records, int32_t count, uint8_t* dead);
  // True when the behaviour touches nothing but each record's own channels
  // (no generator or other state shared between particles), so that the
  // system may run it over all its records before the next behaviour.
  virtual bool UpdatesInBatches() const { return false; }
};

class cParticleInitialiserBase : public cParticleComponent {
 public:
  Group GetGroup() const override { return kGroupBehaviour; }
  // At allocation, in list order, before the emitter writes its channels.
  virtual void Apply(char* record) = 0;
};

class cParticleRendererBase : public cParticleComponent {
 public:
  Group GetGroup() const override { return kGroupRenderer; }
  // At emission, after the behaviours' Start.
  virtual void Start(char* record) {}
  // Draws every particle of the iterator.
  virtual void Render(cParticleIterator& iterator) = 0;
  virtual int32_t GetFrameCount() const { return 1; }
  virtual void BeginRender(int32_t liveCount) = 0;
  virtual void EndRender() = 0;
};

// Reads the channel name of a role: the text of key when the element has it,
// else defaultName. out holds ParticleChannel::kNameBytes bytes.
void ReadChannelName(cSerialiser* serialiser, const char* key, const char* defaultName, char* out);
