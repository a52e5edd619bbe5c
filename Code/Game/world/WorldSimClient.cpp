// WorldSimClient: the world step's passes forwarded to the object lists and
// the light physics system, and the list walks of the broadphase adapted
// from Entity to SimEntity.
#include "world/WorldSimClient.h"

#include "anim/JigPhysics.h"
#include "audio/GameSoundSystem.h"
#include "physics/sim/cSimWorld.h"
#include "world/Entity.h"
#include "world/ObjectList.h"
#include "world/PhysicalEntity.h"
#include "world/mapentity/MapEntities.h"

namespace {

WorldTrafficStep gpTrafficStep = nullptr;

// A SimEntity callback and its context, carried through ObjectList::Visit.
struct SimVisit {
  SimEntityCallback mCallback;
  void* mpContext;
};

// The physical lists hold only PhysicalEntity objects (AddToPhysicalList).
void VisitPhysicalMember(Entity* entity, void* context) {
  const SimVisit& visit = *static_cast<const SimVisit*>(context);
  visit.mCallback(*static_cast<PhysicalEntity*>(entity), visit.mpContext);
}

// The Colliding list holds placed models that need not be physical.
void VisitCollidingMember(Entity* entity, void* context) {
  const SimVisit& visit = *static_cast<const SimVisit*>(context);
  if (SimEntity* sim = dynamic_cast<SimEntity*>(entity)) visit.mCallback(*sim, visit.mpContext);
}

class WorldSimClient final : public cSimWorldClient {
 public:
  void ProcessInputsPass(float time) override { ObjectList::ProcessInputsPass(time); }
  void PrePhysicsPass(float dt) override { ObjectList::PrePhysicsPass(dt); }
  void ForcesPass(float dt) override { ObjectList::ForcesPass(dt); }
  void PostPhysicsPass(float dt, uint32_t) override { ObjectList::PostPhysicsPass(dt); }
  void LatePhysicsPass(float dt) override { ObjectList::LatePhysicsPass(dt); }
  void PostProcessInputPass(float dt) override { ObjectList::PostProcessInputPass(dt); }
  void ClearContactsPass() override { ObjectList::ClearContactsPass(); }
  void StepLightPhysics(float dt, uint32_t substep) override { GetWorldJigPhysics().Step(dt, substep); }
  void UpdateMapEntities(float dt) override { cMapEntity::UpdateAll(dt); }
  void TrafficStep(float dt) override {
    if (gpTrafficStep != nullptr) gpTrafficStep(dt);
  }
  // Streams take the scaled amount, samples the time scale alone. The sound
  // system is made at start-up, never by the world step.
  void SetSlowMo(float scaledAmount, float amount) override {
    if (GameSoundSystem* sound = GameSoundSystem::Existing()) sound->SetSlowMo(scaledAmount, amount);
  }

  void VisitPhysical(SimEntityCallback callback, void* context) override {
    Visit(ObjectList::kPhysical, &VisitPhysicalMember, callback, context);
  }
  void VisitPhysicalDynamic(SimEntityCallback callback, void* context) override {
    Visit(ObjectList::kPhysicalDynamic, &VisitPhysicalMember, callback, context);
  }
  void VisitColliding(SimEntityCallback callback, void* context) override {
    Visit(ObjectList::kColliding, &VisitCollidingMember, callback, context);
  }

 private:
  static void Visit(int32_t list, ObjectList::EntityVisitor adapter, SimEntityCallback callback, void* context) {
    if (callback == nullptr) return;
    SimVisit visit{callback, context};
    ObjectList::Visit(list, adapter, &visit);
  }
};

WorldSimClient gClient;

}  // namespace

void InstallWorldSimClient() { SetSimWorldClient(&gClient); }

void SetWorldTrafficStep(WorldTrafficStep step) { gpTrafficStep = step; }
