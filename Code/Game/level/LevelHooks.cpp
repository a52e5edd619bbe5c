// LevelHooks: the headless defaults and the installed hooks.
#include "level/LevelHooks.h"

#include "Kiln/DebugOutput.h"

namespace {

// One installed pointer per hook, null for the default.
template <typename Hooks>
struct Slot {
  static Hooks sDefault;
  static Hooks* sInstalled;
  static Hooks& Get() { return sInstalled != nullptr ? *sInstalled : sDefault; }
};
template <typename Hooks>
Hooks Slot<Hooks>::sDefault;
template <typename Hooks>
Hooks* Slot<Hooks>::sInstalled = nullptr;

// Each missing service says so once per run.
void SayMissing(bool& said, const char* what) {
  if (said) return;
  said = true;
  DebugPrintf("%s: none installed; the level goes on without it\n", what);
}

}  // namespace

// ---- Scripted objects ----
ScriptObjectHooks::~ScriptObjectHooks() = default;
Entity* ScriptObjectHooks::Create(const char*, const cVector3&, const cMatrix33&) {
  static bool sSaid = false;
  SayMissing(sSaid, "Scripted objects (ScriptObject::Create)");
  return nullptr;
}
Entity* ScriptObjectHooks::CreatePhysical(const char*, const cVector3&, const cMatrix33&, bool) {
  static bool sSaid = false;
  SayMissing(sSaid, "Physical scripted objects (ScriptObject::CreatePhysical)");
  return nullptr;
}
int32_t ScriptObjectHooks::GetResourceCount() { return 0; }
void SetScriptObjectHooks(ScriptObjectHooks* hooks) { Slot<ScriptObjectHooks>::sInstalled = hooks; }
ScriptObjectHooks& GetScriptObjectHooks() { return Slot<ScriptObjectHooks>::Get(); }
