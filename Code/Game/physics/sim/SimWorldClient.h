// cSimWorldClient: what the world step and the broadphase need of the
// libraries above physics, installed by the level world.
//
// Rules:
// - Every operation does nothing by default; without a client installed the
//   passes it stands for are skipped.
// - Main thread only, inside the world step.
#pragma once

#include <cstdint>

class SimEntity;

using SimEntityCallback = void (*)(SimEntity& entity, void* context);

// What the world step needs of the libraries above physics. The level world
// installs one (SetSimWorldClient); every operation does nothing by default.
class cSimWorldClient {
 public:
  virtual ~cSimWorldClient();

  // Object-list passes; times in seconds.
  virtual void ProcessInputsPass(float time);
  virtual void PrePhysicsPass(float dt);
  virtual void ForcesPass(float dt);
  virtual void PostPhysicsPass(float dt, uint32_t substep);
  virtual void LatePhysicsPass(float dt);
  virtual void PostProcessInputPass(float dt);
  // The broadphase's walk of the Physical list: live members clear their
  // contacts, members marked for removal leave the physical lists.
  virtual void ClearContactsPass();
  // Calls back for every member of a list, in list order.
  virtual void VisitPhysical(SimEntityCallback callback, void* context);
  virtual void VisitPhysicalDynamic(SimEntityCallback callback, void* context);
  virtual void VisitColliding(SimEntityCallback callback, void* context);
  // The AI traffic cars' physics step, once per substep.
  virtual void TrafficStep(float dt);
  // The map entities' update, every substep (alone while the world is held).
  virtual void UpdateMapEntities(float dt);
  // The ragdoll, rope and blob system, once per substep.
  virtual void StepLightPhysics(float dt, uint32_t substep);
  // The sound system's slow-motion amounts, once per Step.
  virtual void SetSlowMo(float scaledAmount, float amount);
};

// Null removes the client.
void SetSimWorldClient(cSimWorldClient* client);
cSimWorldClient* GetSimWorldClient();
