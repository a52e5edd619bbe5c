// cSimWorldClient: the do-nothing defaults and the installed client.
#include "physics/sim/SimWorldClient.h"

// Gives each pass an empty body, so a client overrides just the ones it needs. The visits call
// back for no entity, which leaves the broadphase without anything to collide.
cSimWorldClient::~cSimWorldClient() = default;
void cSimWorldClient::ProcessInputsPass(float) {}
void cSimWorldClient::PrePhysicsPass(float) {}
void cSimWorldClient::ForcesPass(float) {}
void cSimWorldClient::PostPhysicsPass(float, uint32_t) {}
void cSimWorldClient::LatePhysicsPass(float) {}
void cSimWorldClient::PostProcessInputPass(float) {}
void cSimWorldClient::ClearContactsPass() {}
void cSimWorldClient::VisitPhysical(SimEntityCallback, void*) {}
void cSimWorldClient::VisitPhysicalDynamic(SimEntityCallback, void*) {}
void cSimWorldClient::VisitColliding(SimEntityCallback, void*) {}
void cSimWorldClient::TrafficStep(float) {}
void cSimWorldClient::UpdateMapEntities(float) {}
void cSimWorldClient::StepLightPhysics(float, uint32_t) {}
void cSimWorldClient::SetSlowMo(float, float) {}

namespace {
cSimWorldClient* gpClient = nullptr;
}  // namespace

// Stores the pointer without owning it: a replaced client is not deleted, and the installer must
// remove it here before destroying it.
void SetSimWorldClient(cSimWorldClient* client) { gpClient = client; }
cSimWorldClient* GetSimWorldClient() { return gpClient; }
