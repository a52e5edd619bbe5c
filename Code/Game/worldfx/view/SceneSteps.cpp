// The scene pass's step slots.
#include "worldfx/view/SceneSteps.h"

namespace {

// Holds a function and context per step in an array indexed by the enum; setting, querying and
// running a step each check its range first.
struct Slot {
  SceneStepFunction mpFunction = nullptr;
  void* mpContext = nullptr;
};

Slot gSlots[static_cast<int32_t>(SceneStep::kCount)];

// Relies on kImpostorTextures being the lowest value and kCount the last.
bool Valid(SceneStep step) { return step >= SceneStep::kImpostorTextures && step < SceneStep::kCount; }

}  // namespace

void SetSceneStep(SceneStep step, SceneStepFunction function, void* context) {
  if (!Valid(step)) return;
  // Emptying a slot drops its context too, so no stale pointer stays behind.
  gSlots[static_cast<int32_t>(step)] = Slot{function, function != nullptr ? context : nullptr};
}

bool HasSceneStep(SceneStep step) { return Valid(step) && gSlots[static_cast<int32_t>(step)].mpFunction != nullptr; }

void RunSceneStep(SceneStep step, const SceneStepArgs& args) {
  if (!HasSceneStep(step)) return;
  const Slot& slot = gSlots[static_cast<int32_t>(step)];
  slot.mpFunction(slot.mpContext, args);
}

void ClearSceneSteps() {
  for (Slot& slot : gSlots) slot = Slot{};
}
