// ParticleReplay: the recorder's hooks (see ParticleReplay.h).
#include "particles/ParticleReplay.h"

namespace {
ParticleReplayHooks gHooks;
}  // namespace

ReplayEmitter::~ReplayEmitter() {
  // The derived emitter is already destroyed here, so a hook must not call the pure virtual
  // operations on this pointer.
  if (gHooks.forget != nullptr) gHooks.forget(this);
}

void SetParticleReplayHooks(const ParticleReplayHooks* hooks) {
  gHooks = hooks != nullptr ? *hooks : ParticleReplayHooks{};
}
const ParticleReplayHooks& GetParticleReplayHooks() { return gHooks; }
