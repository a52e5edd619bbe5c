// WorldHooks: the headless defaults and the installed hooks.
#include "world/WorldHooks.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "world/TrashEffect.h"

namespace {

// One installed pointer per hook, null for the default.
template <typename Hooks>
struct Slot {
  // Each hook class gets its own pair of statics from the template, so installing one kind leaves
  // the others on their defaults.
  static Hooks sDefault;
  // Not owned: the setters only store the pointer and nothing here deletes it. The installed
  // object must outlive its use or be replaced first.
  static Hooks* sInstalled;
  // The choice is made at each call, so a reference kept from before a setter call still leads to
  // the earlier hooks.
  static Hooks& Get() { return sInstalled != nullptr ? *sInstalled : sDefault; }
};
template <typename Hooks>
Hooks Slot<Hooks>::sDefault;
template <typename Hooks>
Hooks* Slot<Hooks>::sInstalled = nullptr;

}  // namespace

// ---- Halos ----
HaloHooks::~HaloHooks() = default;
// No halo is ever made by default, so callers must accept null; the calls below ignore the pointer
// they are given.
cHalo* HaloHooks::CreateHalo(const HaloDesc&) { return nullptr; }
void HaloHooks::DeleteHalo(cHalo*) {}
void HaloHooks::AddHalo(cHalo*) {}
void HaloHooks::RemoveHalo(cHalo*) {}
void HaloHooks::MoveHalo(cHalo*, const cVector3&) {}
void HaloHooks::FlickerSetRanges(cHalo*, float, float, float, float, float, float) {}
// Passing null goes back to the default hooks; the other setters work the same way.
void SetHaloHooks(HaloHooks* hooks) { Slot<HaloHooks>::sInstalled = hooks; }
HaloHooks& GetHaloHooks() { return Slot<HaloHooks>::Get(); }

// ---- Draw list ----
DrawListHooks::~DrawListHooks() = default;
void DrawListHooks::Add(ModelInstance*) {}
void DrawListHooks::Remove(ModelInstance*) {}
// False even after Add, since the default list keeps nothing. Callers cannot use it to confirm
// that an Add took effect.
bool DrawListHooks::Contains(const ModelInstance*) { return false; }
void SetDrawListHooks(DrawListHooks* hooks) { Slot<DrawListHooks>::sInstalled = hooks; }
DrawListHooks& GetDrawListHooks() { return Slot<DrawListHooks>::Get(); }

// ---- Point files ----
PointSet::~PointSet() = default;
// Leaves the matrix untouched, so the caller must have set it or check the result. A point set
// without orientations need not override this.
bool PointSet::FindPointOrientation(const char*, cMatrix33&) const { return false; }
PointFileHooks::~PointFileHooks() = default;
// A null result means no points were loaded, so with the defaults every point file counts as
// absent.
PointSet* PointFileHooks::Load(const char*) { return nullptr; }
// Deletes through the virtual destructor, and null is harmless. Hooks whose Load does not allocate
// with plain new must override Free as well.
void PointFileHooks::Free(PointSet* points) { delete points; }
void SetPointFileHooks(PointFileHooks* hooks) { Slot<PointFileHooks>::sInstalled = hooks; }
PointFileHooks& GetPointFileHooks() { return Slot<PointFileHooks>::Get(); }

// ---- Replay recorder ----
ReplayHooks::~ReplayHooks() = default;
// Reports live play, in keeping with IsEnabled being false, so by default nothing is recorded or
// played back.
int32_t ReplayHooks::GetMode() { return kReplayLive; }
bool ReplayHooks::IsEnabled() { return false; }
void ReplayHooks::UpdateObject(Entity*) {}
void ReplayHooks::ForgetObject(Entity*) {}
// No recording memory exists by default, so the result has to be tested before anything is written
// to it.
void* ReplayHooks::Alloc(int32_t) { return nullptr; }
void ReplayHooks::LogRemoval(Entity*) {}
void ReplayHooks::AddObject(ReplayPickup*) {}
void ReplayHooks::RemoveObject(ReplayPickup*) {}
void ReplayHooks::SetTrailEffects(ReplayTrailEffects*) {}
float ReplayHooks::GetClock() { return 0.0f; }
ReplayPickup::~ReplayPickup() = default;
ReplayTrailEffects::~ReplayTrailEffects() = default;
void SetReplayHooks(ReplayHooks* hooks) { Slot<ReplayHooks>::sInstalled = hooks; }
ReplayHooks& GetReplayHooks() { return Slot<ReplayHooks>::Get(); }

// ---- Players ----
PlayerHooks::~PlayerHooks() = default;
// The player index is ignored throughout these defaults: for any index there is no controller, no
// human and no vehicle.
int32_t PlayerHooks::GetControllerType(int32_t) { return kControllerNone; }
bool PlayerHooks::IsHuman(int32_t) { return false; }
// Null for player 0 too, so code that tests contact with a player's vehicle must check the body
// first.
cPhysicsBody* PlayerHooks::GetVehicleBody(int32_t) { return nullptr; }
// On false the output vector is not written, so its content must not be read. The rider and
// ragdoll position queries below behave alike.
bool PlayerHooks::GetVehiclePosition(int32_t, cVector3*) { return false; }
bool PlayerHooks::OwnsRagdollBody(int32_t, const cPhysicsBody*) { return false; }
bool PlayerHooks::IsAirborne(int32_t) { return false; }
void PlayerHooks::LandOnDebris(int32_t) {}
void PlayerHooks::AddComboScore(int32_t, int32_t, int32_t, int32_t) {}
void PlayerHooks::SetHitReaction(int32_t, float) {}
void PlayerHooks::AddSmashCount(int32_t) {}
bool PlayerHooks::IsVehicleCrashed(int32_t) { return false; }
bool PlayerHooks::GetRiderPosition(int32_t, cVector3*) { return false; }
void PlayerHooks::AddZFPoints(int32_t, int32_t) {}
void PlayerHooks::AddBailMultiplier(int32_t) {}
bool PlayerHooks::IsRiderInSpecialAnimState(int32_t) { return false; }
int32_t PlayerHooks::GetStateWord(int32_t) { return 0; }
void PlayerHooks::FireBailPoseIntoPedestrian(int32_t) {}
bool PlayerHooks::GetRiderRagdollPosition(int32_t, cVector3*) { return false; }
void SetPlayerHooks(PlayerHooks* hooks) { Slot<PlayerHooks>::sInstalled = hooks; }
PlayerHooks& GetPlayerHooks() { return Slot<PlayerHooks>::Get(); }

// ---- Viewports ----
ViewportHooks::~ViewportHooks() = default;
// With a count of 0, a loop over the viewports never reaches GetCamera, which would return false
// and leave both vectors unwritten.
int32_t ViewportHooks::GetViewportCount() { return 0; }
bool ViewportHooks::GetCamera(int32_t, cVector3*, cVector3*) { return false; }
void SetViewportHooks(ViewportHooks* hooks) { Slot<ViewportHooks>::sInstalled = hooks; }
ViewportHooks& GetViewportHooks() { return Slot<ViewportHooks>::Get(); }

// ---- Rope strips ----
RopeStripHooks::~RopeStripHooks() = default;
void RopeStripHooks::EnsureRenderer() {}
// Reports success although nothing is stored, so a caller that checks the result carries on
// without a renderer, and Unregister has nothing to undo.
bool RopeStripHooks::Register(StripPointArray*) { return true; }
void RopeStripHooks::Unregister(StripPointArray*) {}
void SetRopeStripHooks(RopeStripHooks* hooks) { Slot<RopeStripHooks>::sInstalled = hooks; }
RopeStripHooks& GetRopeStripHooks() { return Slot<RopeStripHooks>::Get(); }

// ---- Session ----
SessionHooks::~SessionHooks() = default;
// Null means no definitions are available, so callers have to test it before reading from them.
const SmasherDefs* SessionHooks::GetSmasherDefs() { return nullptr; }
const char* SessionHooks::GetLevelName() { return ""; }
void SessionHooks::CountSmashedObject() {}
// Claims the running state, so code that waits for that state is not held up when no session is
// installed.
int32_t SessionHooks::GetInGameSubState() { return kInGameRunningState; }
uint32_t SessionHooks::GetFrameCount() { return 0; }
// The frame time is 0 by default: timers fed from it stand still, and it must not be used as a
// divisor unchecked.
float SessionHooks::GetFrameTime() { return 0.0f; }
void SessionHooks::SubmitPedestrianThrow(float) {}
void SetSessionHooks(SessionHooks* hooks) { Slot<SessionHooks>::sInstalled = hooks; }
SessionHooks& GetSessionHooks() { return Slot<SessionHooks>::Get(); }

// ---- Effects ----
EffectHooks::~EffectHooks() = default;
// The flag is ignored, so either kind of trash object gets the plain base effect. The caller owns
// the result, which is null when memory runs out because of the nothrow form.
TrashEffect* EffectHooks::CreateTrashEffect(bool, TrashObject* owner) { return new (std::nothrow) TrashEffect(owner); }
PointFileEffect* EffectHooks::CreatePointFileEffect() { return nullptr; }
PointFileEffect::~PointFileEffect() = default;
void SetEffectHooks(EffectHooks* hooks) { Slot<EffectHooks>::sInstalled = hooks; }
EffectHooks& GetEffectHooks() { return Slot<EffectHooks>::Get(); }
