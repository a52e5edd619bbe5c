// TrashEffect: the particle effect of a breakable hanging object (a
// TrashObject): the base that the pinata's sweets and the trash bike's
// sparks derive from. The base walks its owner's contacts and hands each to
// EmitAtContact; what is emitted, and the burst of a breaking pinata, are
// the particle kinds' own (the base emits nothing).
//
// Rules: the effect is created for its owner through the effect hook, bound
// once (Bind) and deleted with the owner; it reads the owner, never writes
// it. Main thread only, once per frame of its owner.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"

class TrashObject;
struct BodyContact;

class TrashEffect {
 public:
  explicit TrashEffect(TrashObject* owner) : mpOwner(owner) {}
  virtual ~TrashEffect();
  TrashEffect(const TrashEffect&) = delete;
  TrashEffect& operator=(const TrashEffect&) = delete;

  // ---- Virtual operations, in slot order (dt in seconds) ----
  // Intensity back to 1; with stop set, KillAll, else EmitFromContacts.
  virtual void Step(float dt, int32_t stop);
  // The owner broke.
  virtual void Burst();
  virtual void KillAll();
  // Finds the particle systems the effect emits into.
  virtual void Bind();
  // For every contact of the owner's body, the owner's velocity split along
  // the contact normal (N) and across it (T), handed to EmitAtContact.
  virtual void EmitFromContacts(float dt);
  virtual void EmitOne(const cVector3& position, const cVector3& velocity, float size);
  virtual void EmitAtContact(float dt, const BodyContact& contact, uint32_t material, const cVector3& tangential,
                             float tangentialSpeed, const cVector3& normal, float normalSpeed);

  TrashObject* mpOwner;
  float mSmoothedContacts = 0.0f;  // kept for the kinds; nothing reads it
  float mIntensity = 1.0f;
};
