// The scripted world object: creation, its coroutine, its listeners, the
// frame update and the physics substep hooks (see ScriptObject.h).
#include "script/object/ScriptObject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <lua.hpp>

#include "Kiln/DebugOutput.h"
#include "anim/PedAnimManager.h"
#include "anim/Ragdoll.h"
#include "audio/GameSoundSystem.h"
#include "audio/SoundCueDatabase.h"
#include "core/lua/Lua.h"
#include "game/session/Session.h"
#include "particles/ParticleEffect.h"
#include "physics/body/BodyContact.h"
#include "physics/body/InertiaTensors.h"
#include "physics/body/ObjectConstraint.h"
#include "physics/body/cPhysicsBody.h"
#include "physics/collision/CollisionCompound.h"
#include "render/image/Image.h"
#include "render/model/Model.h"
#include "render/texstore/Texstore.h"
#include "script/ScriptArgs.h"
#include "world/CollisionModel.h"
#include "world/DelegateHolder.h"
#include "world/ObjectList.h"
#include "world/PhysicalDefs.h"
#include "world/Rope.h"
#include "world/Smasher.h"
#include "world/TrashObject.h"
#include "world/WorldHooks.h"
#include "worldfx/points/Points.h"

namespace {

// Runs a scripted world object from creation to destruction. StartScript finds or loads the Lua
// function named Create plus the object's name, calls it with the object and keeps the coroutine
// it returns; Resume later hands that coroutine a time and an event code. Listeners and physics
// hooks mostly raise flags, which Update turns into resumes in a fixed order. Models, characters,
// rotations and plant sway are shared through gTables, whose marks let a mission's end give back
// what the mission added. Two depth counters put off work that would pull a body or a Lua state
// from under running code.
constexpr float kTwoPi = 6.2831855f;
// The player events watched: the run ended (respot) and the crash began.
constexpr int32_t kPlayerEventRespot = 5;
// The same two ids register the listener in WatchPlayer, come back in OnPlayerEvent and unregister
// it in Shutdown, so the three places must agree.
constexpr int32_t kPlayerEventCrash = 3;

// Pointers in order of creation, not owned: the constructor appends and the destructor erases. The
// list is built at the first call, so it exists before the first object needs it.
std::vector<ScriptObject*>& LiveObjects() {
  static std::vector<ScriptObject*> sLive;
  return sLive;
}

// ClearScriptTables empties this by assigning a fresh ScriptTables, so anything that must outlive
// a clear has to be carried over there, as mStateIndex is.
ScriptTables gTables;
// Depth of the physics hooks running now: a body destroyed inside waits.
int32_t gSubstepDepth = 0;
// Depth of coroutine resumes running now: a mission's end waits for them,
// since it closes the state they run in.
int32_t gResumeDepth = 0;
// Set when EndScriptMission is called from inside a running coroutine. StartScript and Resume look
// at it once the depth is back to 0 and then run the end.
bool gEndPending = false;
// Counts in its constructor and destructor, so an early return from a hook still lowers the depth.
// DestroyBody reads the depth.
struct SubstepScope {
  SubstepScope() { ++gSubstepDepth; }
  ~SubstepScope() { --gSubstepDepth; }
};

// The game thread's own generator: plant sway and random slots follow no
// other thread's pace.
uint32_t gRandomState = 0x2545F491u;
// A linear congruential step; unsigned overflow wraps by definition. The top 24 bits are divided
// by 2 to the 24th, and since a float holds 24 bits exactly the result covers 0 up to but not
// including 1. It advances the shared state, so adding a call shifts the numbers that later calls
// get.
float Uniform() {
  gRandomState = gRandomState * 1664525u + 1013904223u;
  return static_cast<float>(gRandomState >> 8) * (1.0f / 16777216.0f);
}

bool Finite(const cVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The part after the last '/' or '\'.
const char* FilePart(const char* name) {
  // The result points into the given string, so part minus name is the length of the folder with
  // its separator. For Props\crate that is 6 and the folder has 5 characters. Without a separator
  // the result is name itself, which callers use as the test for having no folder.
  const char* part = name;
  for (const char* c = name; *c != '\0'; ++c)
    if (*c == '/' || *c == '\\') part = c + 1;
  return part;
}

void AddSearchPath(const char* path, bool models) {
  if (GetTextureManager() != nullptr) GetTextureManager()->GetSearchPaths().AddPath(path);
  if (models && GetModelManager() != nullptr) GetModelManager()->GetSearchPaths().AddPath(path);
}
// Has to be called with the same path and the same models flag as the AddSearchPath it undoes, or
// one manager keeps the path.
void RemoveSearchPath(const char* path, bool models) {
  if (GetTextureManager() != nullptr) GetTextureManager()->GetSearchPaths().RemovePath(path);
  if (models && GetModelManager() != nullptr) GetModelManager()->GetSearchPaths().RemovePath(path);
}

// Two textures shared by the models that LoadScriptModel loads. They are fetched at the first use
// and held until ClearScriptTables frees them.
cTexture* gEnv[2] = {};
void GiveEnvironment(cModel* model) {
  if (model == nullptr || GetTextureManager() == nullptr) return;
  static const char* const kNames[2] = {"Env\\env1", "Env\\env2"};
  for (int32_t i = 0; i < 2; ++i) {
    // A load that gave null is tried again with the next model, since null also means not loaded
    // yet.
    if (gEnv[i] == nullptr) gEnv[i] = GetTextureManager()->LoadTexture(kNames[i], kImageFormatAuto, 1, 0, -1);
    model->SetEnvironmentTexture(i, gEnv[i]);
  }
}

// Takes the pointer by reference and clears it even when there is no manager, so a table slot
// reads as free afterwards and a second call does nothing.
void ReleaseModel(cModel*& model) {
  if (model != nullptr && GetModelManager() != nullptr) GetModelManager()->ReleaseModel(model);
  model = nullptr;
}

// Fills the sway variants once; each new object calls it, and the flag turns later calls into a
// plain return.
void InitSway() {
  if (gTables.mbSwayReady) return;
  gTables.mbSwayReady = true;
  for (int32_t i = 0; i < ScriptTables::kSwayVariants; ++i) {
    PlantSway& v = gTables.mSway[i];
    v = PlantSway();
    // Gives a value within plusMinus of the centre: spread(2.0, 0.2) runs from 1.8 to just under
    // 2.2. This keeps the variants from swinging in step.
    const auto spread = [](float centre, float plusMinus) { return centre + (Uniform() * 2.0f - 1.0f) * plusMinus; };
    // Whole-number division: variants 0 to 5 swing widely and slowly follow a wandering target,
    // the later ones tremble slightly. AdvanceScriptTables splits the variants by the same
    // division, so both places must change together.
    if (i / 3 < 2) {
      v.mPhaseSpeed = spread(2.0f, 0.2f);
      v.mAmplitude = spread(0.1f, 0.01f);
      v.mResponse = 0.01f;
    } else {
      v.mPhaseSpeed = spread(1.5f, 0.1f);
      v.mAmplitude = spread(0.005f, 0.0005f);
      v.mResponse = 0.001f;
    }
  }
}

// Brings an angle into 0 to 2 pi, both ends possible; a NaN or infinite one becomes 0. For example
// 50 is above 8 pi, so fmod leaves about 6.02, and -1 becomes about 5.28. fmod keeps the sign,
// which is why the second loop is still needed after it.
float WrapAngle(float angle) {
  if (!std::isfinite(angle)) return 0.0f;
  // A huge angle first comes near: subtracting 2 pi from it changes nothing.
  if (std::fabs(angle) > 4.0f * kTwoPi) angle = std::fmod(angle, kTwoPi);
  while (angle > kTwoPi) angle -= kTwoPi;
  while (angle < 0.0f) angle += kTwoPi;
  return angle;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared tables

ScriptTables& GetScriptTables() { return gTables; }

// Returns the table slot, or -1 when the table is full or the load fails. It does not look for a
// model of the same name, so loading one twice takes two slots. The lowest free slot is used.
int32_t LoadScriptModel(const char* name, bool withCollision) {
  int32_t slot = -1;
  for (int32_t i = 0; i < ScriptTables::kModelSlots && slot < 0; ++i)
    if (gTables.mModels[i] == nullptr) slot = i;
  if (slot < 0) {
    DebugPrintf("Object.LoadModel: all %d model slots are in use; '%s' is not loaded\n", ScriptTables::kModelSlots,
                name);
    return -1;
  }
  char folder[256] = {};
  const char* part = FilePart(name);
  if (part != name) {
    // Copies the folder without its separator: for Props\crate.rom the length is 6 - 1 = 5. The
    // folder joins the texture search paths just for the load below.
    std::snprintf(folder, sizeof folder, "%.*s", static_cast<int>(part - name - 1), name);
    AddSearchPath(folder, false);
  }
  cModel* model = GetModelManager() != nullptr
                      ? GetModelManager()->LoadModel(name, withCollision ? 12u : 8u, 0, nullptr, 0, 0, 0)
                      : nullptr;
  // Done before the failure test, so a failed load leaves no path behind.
  if (folder[0] != '\0') RemoveSearchPath(folder, false);
  // A failed load takes no slot: -1, as for a full table, never a slot
  // that reads as loaded.
  if (model == nullptr) {
    DebugPrintf("Object.LoadModel: model '%s' failed to load\n", name);
    return -1;
  }
  GiveEnvironment(model);
  gTables.mModels[slot] = model;
  // Grows with each filled slot. BeginScriptMission marks this count, and EndScriptMission
  // releases from the mark up to it.
  ++gTables.mModelCount;
  return slot;
}

// Returns the character's slot or -1. The name a\bob gives the folder Characters\a\bob and the
// file bob.rom. As the file name carries no folder, the folder has to be a search path for models
// as well as for textures while the load runs.
int32_t LoadScriptCharacter(const char* name) {
  char folder[256];
  char file[256];
  std::snprintf(folder, sizeof folder, "Characters\\%s", name);
  std::snprintf(file, sizeof file, "%s.rom", FilePart(name));
  AddSearchPath(folder, true);
  cModel* model =
      GetModelManager() != nullptr ? GetModelManager()->LoadModel(file, 106u, 0, nullptr, 0, 0, 0) : nullptr;
  // Taken out before the result is looked at, so success and failure leave the search paths alike.
  RemoveSearchPath(folder, true);
  if (model == nullptr) {
    DebugPrintf("Object.LoadCharacter: character '%s' failed to load\n", name);
    return -1;
  }
  for (int32_t i = 0; i < ScriptTables::kCharacterSlots; ++i) {
    if (gTables.mCharacters[i] != nullptr) continue;
    gTables.mCharacters[i] = model;
    ++gTables.mCharacterCount;
    return i;
  }
  // Every slot is used: the model would be held by nothing.
  DebugPrintf("Object.LoadCharacter: all %d character slots are in use; '%s' is released\n",
              ScriptTables::kCharacterSlots, name);
  ReleaseModel(model);
  return -1;
}

// Hands out the next index, or -1 when all are taken. Indices are given back just as a block, when
// EndScriptMission sets the count back to its mark; PlaceModel ignores an index at or above the
// count.
int32_t CreateScriptRotation(float rateA, float rateB) {
  if (gTables.mRotationCount >= ScriptTables::kRotations) {
    DebugPrintf("Object.CreateRotation: all %d shared rotations are in use\n", ScriptTables::kRotations);
    return -1;
  }
  ScriptRotation& r = gTables.mRotations[gTables.mRotationCount];
  // The entry may hold the angles of a rotation from an ended mission, so it is reset before use.
  r = ScriptRotation();
  r.mRateA = rateA;
  r.mRateB = rateB;
  r.mMatrix = kMatrix33Identity;
  return gTables.mRotationCount++;
}

// Moves the shared rotations and the sway on by one frame. StepShared calls it once for all
// objects; a second call in a frame would make everything that shares these tables turn too fast.
void AdvanceScriptTables(float dt) {
  for (int32_t i = 0; i < gTables.mRotationCount; ++i) {
    ScriptRotation& r = gTables.mRotations[i];
    r.mAngleA = WrapAngle(r.mAngleA + r.mRateA * dt);
    r.mAngleB = WrapAngle(r.mAngleB + r.mRateB * dt);
    r.mMatrix = cMatrix33::FromXYAngles(r.mAngleA, r.mAngleB);
  }
  if (!gTables.mbSwayReady) return;
  for (int32_t i = 0; i < ScriptTables::kSwayVariants; ++i) {
    PlantSway& v = gTables.mSway[i];
    v.mTimer += dt;
    if (v.mTimer >= v.mPeriod) {
      const float u = Uniform();
      // Squaring favours short waits: a random 0.25 gives 0.25, 0.5 gives 1 and 0.9 gives 3.24;
      // the period stays below 4.
      v.mPeriod = (2.0f * u) * (2.0f * u);
      v.mTimer = 0.0f;
      // The sine of a number from -1 to 1 keeps the target within about 0.84 of zero.
      v.mTarget = std::sin(2.0f * Uniform() - 1.0f);
      if (std::fabs(v.mTarget) <= 0.1f) v.mTarget = v.mTarget == 0.1f ? 0.1f : -0.1f;
    }
    v.mPhase = std::fmod(v.mPhase + dt * v.mPhaseSpeed, kTwoPi);
    if (i / 3 == 2) {
      v.mWobble = std::sin(v.mPhase);
    } else {
      // Each frame closes a small part of the gap towards the moving target. With a response of
      // 0.01 the rate is 0.01 * 15 = 0.15 per unit of time, so the plant lags behind softly.
      // Variants 6 to 8 take the plain sine above instead.
      v.mWobble += (std::sin(std::sin(v.mPhase) + v.mTarget) - std::sin(v.mWobble)) * v.mResponse * dt * 15.0f;
    }
    // A wobble of 1 with an amplitude of 0.1 gives about 0.31 radians, or 18 degrees; with 0.005
    // it is under one degree. Sine and cosine are kept so that ApplySway need not work them out
    // for each plant.
    const float angle = v.mAmplitude * v.mWobble * 3.14159265f;
    v.mCos = std::cos(angle);
    v.mSin = std::sin(angle);
  }
}

// From here on new objects and scripts use Lua state 1. The marks note how much was loaded before
// the mission, which is what EndScriptMission leaves in place.
void BeginScriptMission() {
  gTables.mStateIndex = 1;
  gTables.mMarkModels = gTables.mModelCount;
  gTables.mMarkCharacters = gTables.mCharacterCount;
  gTables.mMarkRotations = gTables.mRotationCount;
}

// Gives back what was added since BeginScriptMission, closes the mission's Lua state and returns
// to state 0. Called from a running script it just notes the wish, and the outermost StartScript
// or Resume calls it again.
void EndScriptMission() {
  if (gResumeDepth > 0) {
    gEndPending = true;
    return;
  }
  gEndPending = false;
  // Slots are released by index from the marks, as the counts grew.
  for (int32_t i = std::max(0, gTables.mMarkModels); i < std::min(gTables.mModelCount, ScriptTables::kModelSlots); ++i)
    ReleaseModel(gTables.mModels[i]);
  for (int32_t i = std::max(0, gTables.mMarkCharacters);
       i < std::min(gTables.mCharacterCount, ScriptTables::kCharacterSlots); ++i)
    ReleaseModel(gTables.mCharacters[i]);
  // With a mark of 3 and a count of 7, slots 3 to 6 were released and the count is 3 again.
  // Rotations hold no resource, so for them setting the count back is enough.
  gTables.mModelCount = gTables.mMarkModels;
  gTables.mCharacterCount = gTables.mMarkCharacters;
  gTables.mRotationCount = gTables.mMarkRotations;
  // The objects of the mission state lose their coroutines before it closes.
  if (GetLuaState(1) != nullptr && gTables.mStateIndex == 1) {
    DropScriptObjectThreads(1);
    InitLuaState(1);
  }
  gTables.mStateIndex = 0;
}

// Empties the shared tables entirely, also what was loaded before a mission, together with the
// environment textures.
void ClearScriptTables() {
  FreeSharedTrashBike();
  FreeSharedRagdoll();
  for (cModel*& model : gTables.mModels) ReleaseModel(model);
  for (cModel*& model : gTables.mCharacters) ReleaseModel(model);
  for (cTexture*& texture : gEnv) {
    if (texture != nullptr && GetTextureManager() != nullptr) GetTextureManager()->FreeTexture(texture);
    texture = nullptr;
  }
  // The reset below would also forget which Lua state is current, and that state is still running,
  // so its index is kept across it.
  const int32_t state = gTables.mStateIndex;
  gTables = ScriptTables();
  gTables.mStateIndex = state;
}

// Makes the objects of one state forget their coroutines without unreferencing them. It has to run
// before the state is set up anew: a number kept from the old registry would make ReleaseThread
// drop some unrelated reference in the new one. Resume does nothing for these objects afterwards.
void DropScriptObjectThreads(int32_t stateIndex) {
  for (ScriptObject* object : LiveObjects()) {
    if (object->mStateIndex != stateIndex || object->mThreadRef < 0) continue;
    object->mThreadRef = -1;  // the state goes with its references
    object->mpThread = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Life

ScriptObject::ScriptObject()
    : PhysicalEntity(kEntityKindScriptObject),
      mpMapEntityLink(new DelegateHolder()),
      mpSmasherLink(new DelegateHolder()) {
  LiveObjects().push_back(this);
  Initialise();
  InitSway();
}

ScriptObject::~ScriptObject() {
  // Comes first because Shutdown still fires and releases the map entity link, which is deleted
  // next.
  Shutdown();
  delete mpMapEntityLink;
  delete mpSmasherLink;
  std::vector<ScriptObject*>& live = LiveObjects();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void ScriptObject::SendToMapEntity(int32_t event) { mpMapEntityLink->Fire(event); }

// Turns a handle from a script into an object, or null. The handle's address is compared with the
// live ones and not read through, so one whose object is gone can be passed in.
ScriptObject* ScriptObject::Find(const void* handle) {
  if (handle == nullptr) return nullptr;
  for (ScriptObject* object : LiveObjects())
    if (object == handle) return object;
  return nullptr;
}

int32_t ScriptObject::GetLiveCount() { return static_cast<int32_t>(LiveObjects().size()); }
// Null for an index out of range. Destroying an object moves the later ones down by one, so an
// index must not be kept across anything that destroys objects.
ScriptObject* ScriptObject::GetLive(int32_t index) {
  const std::vector<ScriptObject*>& live = LiveObjects();
  return index >= 0 && static_cast<size_t>(index) < live.size() ? live[static_cast<size_t>(index)] : nullptr;
}

bool ScriptObject::Initialise() {
  SetId(MakeObjectId(kEntityClassTag | (8u << 24)));
  mPosition = {0.0f, 0.0f, 0.0f};
  mOrientation = kMatrix33Identity;
  mStartOrientation = kMatrix33Identity;
  // StartScript sets this again; for an object made by CreatePhysical, which runs no script, this
  // value stands.
  mStateIndex = gTables.mStateIndex;
  // Its first update may start a frame (a lone object must advance too).
  mFrameSerial = gTables.mFrameSerial;
  ObjectList::AddToRenderList(this);
  // The flag pairs these two subscriptions with the ones Shutdown takes back and keeps a repeated
  // call from subscribing twice.
  if (!mbSessionSubscribed) {
    GetGameSession().Subscribe(kSmasherEventB, this);
    GetGameSession().Subscribe(kTrashBroken, this);
    mbSessionSubscribed = true;
  }
  return true;
}

// Takes the object out of sight and out of the ragdoll at once. The model instances, the body and
// the coroutine stay until the destructor runs Shutdown. The flags cleared here keep Shutdown from
// taking the same entries out of the draw list again.
void ScriptObject::Kill() {
  DebugTrace("ScriptObject: '%s' killed\n", mName);
  // The ragdoll leaves the manager before the manager goes.
  if (mbRagdollAttached) {
    // The rope leaves the physics while the ragdoll is still attached; the passenger holds and the
    // ragdoll follow.
    if (mpRope != nullptr && mbRopeAttached) mpRope->RemoveFromPhysics();
    mbRopeAttached = false;
    FreePassengerHolds();
    if (mpAnim != nullptr) mpAnim->DetachRagdoll();
    if (GetScriptRig().mpRagdoll != nullptr) GetScriptRig().mpRagdoll->Deactivate();
    mbRagdollAttached = false;
  }
  delete mpAnim;
  mpAnim = nullptr;
  if (mbModelInList) GetDrawListHooks().Remove(mpModel);
  mbModelInList = false;
  if (mbCharacterInList) GetDrawListHooks().Remove(mpCharacter);
  mbCharacterInList = false;
  GetScriptObjectWorld().AllowPedestrianRagdolls();
  // A child that dies first is no longer its parent's: the reaper takes it.
  LeaveParent();
  PhysicalEntity::Kill();
}

// Unlinks this object and hands its lifetime back to the reaper by setting mbAutoDelete, which
// AddChild had cleared. Both Kill and Shutdown call it; the second call finds no parent and
// returns.
void ScriptObject::LeaveParent() {
  ScriptObject* parent = mpParent;
  if (parent == nullptr) return;
  mpParent = nullptr;
  mbAutoDelete = 1;
  // Closes the gap and keeps the order: from A, B, C with B leaving, the list becomes A, C, null
  // and the count 2.
  int32_t kept = 0;
  for (int32_t i = 0; i < parent->mChildCount; ++i)
    if (parent->mpChildren[i] != this) parent->mpChildren[kept++] = parent->mpChildren[i];
  for (int32_t i = kept; i < parent->mChildCount; ++i) parent->mpChildren[i] = nullptr;
  parent->mChildCount = kept;
}

// The registry reference is what keeps Lua from collecting the coroutine, so mpThread must be
// cleared together with it. If the state is gone, so is its registry, and the number is simply
// forgotten.
void ScriptObject::ReleaseThread() {
  if (mThreadRef >= 0) {
    if (lua_State* L = GetLuaState(mStateIndex)) luaL_unref(L, LUA_REGISTRYINDEX, mThreadRef);
  }
  mThreadRef = -1;
  mpThread = nullptr;
}

// Deletes the body and its collision volume in this order: out of the physics lists, volume and
// entity unlinked from the body, then the two deletes. DestroyBody goes through here unless a
// physics hook is running.
void ScriptObject::DeleteBodyNow() {
  mbBodyDestroyPending = false;
  if (mpOwnedBody != nullptr) {
    ObjectList::RemoveFromPhysicalList(this);
    ObjectList::RemoveFromPhysicalScriptedList(this);
    mpOwnedBody->mpCollisionVolume = nullptr;
    SetBody(nullptr);
    delete mpOwnedBody;
    mpOwnedBody = nullptr;
  }
  SetCollisionVolume(nullptr);
  delete mpVolume;
  mpVolume = nullptr;
}

// Undoes everything the object has registered or owns. Pointers and flags are cleared as it goes,
// so steps already done by Kill are passed over.
void ScriptObject::Shutdown() {
  GetReplayHooks().ForgetObject(this);
  // The shadow follows the model instance: it goes first.
  RemoveShadow();
  if (mbModelInList) GetDrawListHooks().Remove(mpModel);
  mbModelInList = false;
  if (mbCharacterInList) GetDrawListHooks().Remove(mpCharacter);
  mbCharacterInList = false;
  // The smasher forgets its listener (event 4), then goes with the object.
  if (Smasher* smasher = mpSmasher) {
    // Cleared before the event goes out, so that a call back into OnSmasherEvent finds no smasher
    // left.
    mpSmasher = nullptr;
    smasher->HandleEvent(kDelegateEventLast);
    smasher->Kill();
  }
  if (mpModel != nullptr) mpModel->Release();
  delete mpModel;
  mpModel = nullptr;
  if (mpCharacter != nullptr) mpCharacter->Release();
  delete mpCharacter;
  mpCharacter = nullptr;
  mbHasSphere = false;
  mpMapEntityLink->Fire(kDelegateEventSmashed);
  mpMapEntityLink->Release();
  ObjectList::RemoveFromRenderList(this);
  DeleteBodyNow();
  for (int32_t i = 0; i < mConstraintCount; ++i) {
    delete mpConstraints[i];
    mpConstraints[i] = nullptr;
  }
  mConstraintCount = 0;
  // The parent is sole owner: each child is unlinked before it goes.
  while (mChildCount > 0) {
    // The count is lowered and the child's parent pointer cleared before the delete. Otherwise the
    // child's own Shutdown would call LeaveParent and rewrite this array while it is being
    // emptied.
    ScriptObject* child = mpChildren[--mChildCount];
    mpChildren[mChildCount] = nullptr;
    child->mpParent = nullptr;
    delete child;
  }
  LeaveParent();
  Deactivate();
  if (mbSessionSubscribed) {
    GetGameSession().Unsubscribe(kTrashBroken, this);
    GetGameSession().Unsubscribe(kSmasherEventB, this);
    mbSessionSubscribed = false;
  }
  // Only the registrations made, and only while that player is still there.
  ScriptObjectWorld& world = GetScriptObjectWorld();
  // The id is compared because another player may have taken the slot since; that one does not
  // have this listener.
  if (mWatchedEvents != 0 && mWatchedPlayer >= 0 && world.GetPlayerId(mWatchedPlayer) == mpWatchedId) {
    if ((mWatchedEvents & 1) != 0) world.RemovePlayerListener(mWatchedPlayer, kPlayerEventRespot, &mPlayerListener);
    if ((mWatchedEvents & 2) != 0) world.RemovePlayerListener(mWatchedPlayer, kPlayerEventCrash, &mPlayerListener);
  }
  mWatchedEvents = 0;
  mpWatchedId = nullptr;
  ReleaseThread();
  ReleaseRig();
  mpFirstRecord = mpCurrentRecord = nullptr;
}

// ---------------------------------------------------------------------------
// Creation and the script

ScriptObject* ScriptObject::Create(const char* name, const cVector3& position, const cMatrix33& orientation) {
  ScriptObject* object = CreateEntity<ScriptObject>();
  if (object == nullptr) return nullptr;
  // The pose is set before the script starts, so the first run of the coroutine already sees the
  // object in its place.
  object->mPosition = position;
  object->mOrientation = orientation;
  // The object is returned even when its script is missing or fails: StartScript reports the
  // fault, activates the object and leaves it without a coroutine.
  object->StartScript(name);
  return object;
}

// Copies the parent's pose as it is now. The new object does not follow the parent and is not its
// child; that link is AddChild's work.
ScriptObject* ScriptObject::CreateInParentsSpace(ScriptObject* parent, const char* name) {
  if (parent == nullptr) return nullptr;
  return Create(name, parent->GetPosition(), parent->GetOrientation());
}

// Makes an object from a named physical definition, with no script and no coroutine. The
// definition is looked up first, so an unknown name creates nothing. If the collision file cannot
// be read, the object stays as a model without a body.
ScriptObject* ScriptObject::CreatePhysical(const char* name, const cVector3& position, const cMatrix33& orientation,
                                           bool respotWhenUnseen) {
  const PhysicalDefs* defs = GetGameSession().GetPhysicalDefs();
  const int32_t index = defs != nullptr ? defs->FindIndexByName(name) : -1;
  const PhysicalDef* def = defs != nullptr ? defs->GetByIndex(index) : nullptr;
  if (def == nullptr) {
    DebugPrintf("ScriptObject: no physical definition is named '%s'; no object made\n", name);
    return nullptr;
  }
  ScriptObject* object = CreateEntity<ScriptObject>();
  if (object == nullptr) return nullptr;
  std::snprintf(object->mName, kNameBytes, "%.31s", FilePart(name));
  object->mPosition = position;
  object->mOrientation = orientation;
  object->Activate();
  // Has to follow the pose above, since it records the present pose as the one to return to.
  object->SetStartState(respotWhenUnseen);
  object->mPhysicalDef = index;
  const int32_t slot = LoadScriptModel(def->mModelFilename, true);
  if (object->CreateBody(def->mCollisionFilename)) {
    // Replaces the mass that CreateBody worked out from the bounds; a definition with no usable
    // mass keeps that one.
    if (def->mMass > 0.0f && std::isfinite(def->mMass)) object->SetMass(def->mMass);
    SoundCueDatabase* cues = SoundCueDatabase::Get();
    object->mbCollisionSound = true;
    object->mCollisionCue = cues != nullptr ? cues->FindCue(def->mCollisionSoundName) : -1;
    // CreateBody sets this to -1, so it must be assigned after that call and before Pin, which
    // reads it.
    object->mCriticalHitSpeed = def->mCriticalHitSpeed;
    object->Pin();
  }
  object->SetModelSlot(slot);
  return object;
}

// Runs a script file and then its Init function, if it has one. Returns 1 when a load was tried,
// even if it failed, and 0 when there was nothing to do. For Props\crate it runs
// scripts\Props\crate.luc and looks for Initcrate. An existing Init function is the sign that the
// file is loaded, so a file that defines none is run again at each call.
int32_t ScriptObject::LoadScript(const char* text) {
  lua_State* L = GetLuaState(gTables.mStateIndex);
  if (L == nullptr || text == nullptr) return 0;
  // The name may be a script's argument, which clearing the stack frees.
  char name[kLuaPathBytes];
  std::snprintf(name, sizeof name, "%s", text);
  char init[kNameBytes + 8];
  std::snprintf(init, sizeof init, "Init%s", FilePart(name));
  lua_getglobal(L, init);
  const bool present = lua_isfunction(L, -1);
  lua_pop(L, 1);
  if (present) return 0;
  lua_settop(L, 0);
  char file[320];
  std::snprintf(file, sizeof file, "scripts\\%s.luc", name);
  if (const char* error = DoScript(file, gTables.mStateIndex)) DebugPrintf("ScriptObject: %s\n", error);
  // A script may do without an Init function, so looking for it must not raise the warning about
  // undeclared globals.
  SetUndeclaredGlobalWarning(false, gTables.mStateIndex);
  lua_getglobal(L, init);
  SetUndeclaredGlobalWarning(true, gTables.mStateIndex);
  if (lua_isfunction(L, -1)) {
    if (LuaProtectedCall(L, 0, 0) != 0) {
      DebugPrintf("ScriptObject: %s failed: %s\n", init, lua_tostring(L, -1));
      lua_pop(L, 1);
    }
  } else {
    lua_pop(L, 1);
  }
  return 1;
}

// Gives the object its name and its coroutine. Every way out activates the object, with or without
// a script. The Create function must return a coroutine, which then runs up to its first yield
// before this method returns.
void ScriptObject::StartScript(const char* text) {
  char name[kLuaPathBytes];
  std::snprintf(name, sizeof name, "%s", text != nullptr ? text : "");
  const char* part = FilePart(name);
  // Cutting a long name short would look up some other script's Create function, so the name is
  // refused instead.
  if (std::strlen(part) >= static_cast<size_t>(kNameBytes)) {
    DebugPrintf("ScriptObject: the name '%s' is %d bytes or longer; no script runs\n", part,
                static_cast<int>(kNameBytes));
    Activate();
    return;
  }
  std::snprintf(mName, kNameBytes, "%s", part);
  mStateIndex = gTables.mStateIndex;
  lua_State* L = GetLuaState(mStateIndex);
  if (L == nullptr) {
    Activate();
    return;
  }
  char create[kNameBytes + 8];
  std::snprintf(create, sizeof create, "Create%s", mName);
  SetUndeclaredGlobalWarning(false, mStateIndex);
  lua_getglobal(L, create);
  if (!lua_isfunction(L, -1)) {
    lua_settop(L, 0);
    LoadScript(name);
    // LoadScript may have switched the warning back on, so it is switched off again for the second
    // lookup.
    SetUndeclaredGlobalWarning(false, mStateIndex);
    lua_getglobal(L, create);
  }
  SetUndeclaredGlobalWarning(true, mStateIndex);
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    DebugPrintf("ScriptObject '%s': %s is missing after loading; the object has no coroutine\n", mName, create);
    Activate();
    return;
  }
  lua_pushlightuserdata(L, this);
  if (LuaProtectedCall(L, 1, 1) != 0) {
    DebugPrintf("ScriptObject '%s': %s failed: %s\n", mName, create, lua_tostring(L, -1));
    lua_pop(L, 1);
    Activate();
    return;
  }
  if (!lua_isthread(L, -1)) {
    DebugPrintf("ScriptObject '%s': %s returned no coroutine\n", mName, create);
    lua_pop(L, 1);
    Activate();
    return;
  }
  mpThread = lua_tothread(L, -1);
  // Pops the coroutine from the stack and holds it in the registry; from here on this reference
  // alone is relied on to keep mpThread valid.
  mThreadRef = luaL_ref(L, LUA_REGISTRYINDEX);
  // The first resume passes only the object.
  lua_pushlightuserdata(mpThread, this);
  bool finished = false;
  // While the depth is above 0 a mission end asked for by the script is put off, since it would
  // close the state this code still uses.
  ++gResumeDepth;
  const int32_t result = LuaResume(mpThread, 1, &finished);
  --gResumeDepth;
  // The reference is tested as well because the threads may have been dropped while the script
  // ran; the thread must not be read then.
  if (result != 0 && mThreadRef >= 0) {
    DebugPrintf("ScriptObject '%s': %s\n", mName, lua_isstring(mpThread, -1) ? lua_tostring(mpThread, -1) : "error");
    ReleaseThread();
  }
  Activate();
  // Just the outermost resume may end the mission: a script can create an object whose own first
  // run is nested in this one.
  if (gResumeDepth == 0 && gEndPending) EndScriptMission();
}

// Wakes the coroutine; the two numbers become the results of its yield. An error drops the
// coroutine for good, and later events then do nothing.
void ScriptObject::Resume(float time, int32_t code) {
  if (mThreadRef < 0 || mpThread == nullptr) return;
  lua_State* thread = mpThread;
  // A coroutine that is running right now is not in the yield state either, so an event raised by
  // the object's own script while it runs is dropped and not nested.
  if (lua_status(thread) != LUA_YIELD) {
    // A finished coroutine is resumed in vain.
    return;
  }
  lua_pushnumber(thread, time);
  lua_pushnumber(thread, code);
  bool finished = false;
  ++gResumeDepth;
  const int32_t result = LuaResume(thread, 2, &finished);
  --gResumeDepth;
  if (result != 0 && mThreadRef >= 0) {
    DebugPrintf("ScriptObject '%s': %s; its coroutine is dropped\n", mName,
                lua_isstring(thread, -1) ? lua_tostring(thread, -1) : "error");
    ReleaseThread();
  }
  if (gResumeDepth == 0 && gEndPending) EndScriptMission();
}

// ---------------------------------------------------------------------------
// Listeners

void ScriptObject::OnSessionEvent(int32_t eventId, intptr_t) {
  // Index 3 and index 4 below are delivered by Update as kScriptEventSession14 and
  // kScriptEventSession20. They wait there until mbMessages is on.
  if (eventId == kSmasherEventB) mMessagePending[3] = true;
  if (eventId != kTrashBroken) return;
  // The flag makes a broken target count once, though the session event may come again for other
  // bikes.
  if (mpTarget != nullptr && mpTarget->mbBroken && !mbTargetReported) {
    mbTargetReported = true;
    mMessagePending[4] = true;
  } else if (GetScriptRig().mpTrashBike != nullptr) {
    mMessagePending[4] = true;
  }
}

void ScriptObject::OnPlayerEvent(uint32_t eventId, uint32_t, uint32_t) {
  // Just noted here; Update resumes the script, and discards the event if the watch has been
  // turned off by then.
  if (eventId == static_cast<uint32_t>(kPlayerEventRespot)) mbRespotHappened = true;
  if (eventId == static_cast<uint32_t>(kPlayerEventCrash)) mbCrashHappened = true;
}

void ScriptObject::OnMapEntityMessage(int32_t message) {
  // A message that comes while mbMessages is off is lost, and repeats before the next Update count
  // as one.
  if (message == 0 && mbMessages) mMessagePending[0] = true;
  if (message == 1 && mbMessages) mMessagePending[1] = true;
  if (message == kDelegateEventLast) mpMapEntityLink->Release();
}

void ScriptObject::OnSmasherEvent(int32_t event) {
  if (event == kDelegateEventSmashed && mbMessages) mMessagePending[2] = true;
  // The smasher is going: it is no longer ours to end.
  if (event == kDelegateEventLast) mpSmasher = nullptr;
}

bool ScriptObject::OnAnimFinished() {
  // The flag is raised just when the script has asked for this event; the result tells the caller
  // whether it had.
  if (mbAnimFinished) mbAnimPending = true;
  return mbAnimFinished;
}

bool ScriptObject::HasTaggedEntityId(uint32_t tag) const { return mbTagged && mTagHash == tag; }
void ScriptObject::MarkTaggedEntityHit(uint32_t tag) {
  if (mTagHash == tag) mbTaggedHit = true;
}

// Turns the watch for a crash or a respot on or off. The first successful registration fixes the
// player for this object, so a different slot given later is ignored. Turning off clears the flag
// and leaves the listener in place until Shutdown; turning on again then registers nothing new.
void ScriptObject::WatchPlayer(int32_t slot, bool crash, bool enable) {
  bool& flag = crash ? mbCrash : mbRespot;
  if (!enable) {
    flag = false;
    return;
  }
  ScriptObjectWorld& world = GetScriptObjectWorld();
  const int32_t bit = crash ? 2 : 1;
  const int32_t event = crash ? kPlayerEventCrash : kPlayerEventRespot;
  if (mWatchedEvents == 0) {
    if (world.AddPlayerListener(slot, event, &mPlayerListener)) {
      mWatchedEvents = bit;
      mWatchedPlayer = slot;
      mpWatchedId = world.GetPlayerId(slot);
    }
  } else if ((mWatchedEvents & bit) == 0 && world.GetPlayerId(mWatchedPlayer) == mpWatchedId) {
    // The second event registers its own, with the player already watched.
    if (world.AddPlayerListener(mWatchedPlayer, event, &mPlayerListener)) mWatchedEvents |= bit;
  }
  flag = true;
}

// Makes this object the owner of the child, which Shutdown will delete. A refused child is
// unchanged and stays with its earlier owner.
bool ScriptObject::AddChild(ScriptObject* child, const char* caller) {
  if (child == nullptr) return false;
  if (child == this) {
    DebugPrintf("%s: an object cannot be its own child\n", caller);
    return false;
  }
  if (child->mpParent != nullptr) {
    DebugPrintf("%s: the object is already a child of another\n", caller);
    return false;
  }
  // Walks up to the root: if A holds B, B must not take A. Such a ring would have each object
  // deleting the other.
  for (const ScriptObject* up = mpParent; up != nullptr; up = up->mpParent) {
    if (up == child) {
      DebugPrintf("%s: an object cannot adopt its own parent\n", caller);
      return false;
    }
  }
  if (mChildCount >= kMaxChildren) {
    DebugPrintf("%s: '%s' already has %d children; no more are taken\n", caller, mName, kMaxChildren);
    return false;
  }
  mpChildren[mChildCount++] = child;
  child->mpParent = this;
  // The reaper must leave the child alone from now on, or it would be deleted twice.
  child->mbAutoDelete = 0;
  return true;
}

// ---------------------------------------------------------------------------
// Looks

void ScriptObject::SetModelSlot(int32_t slot) {
  // The mode and slot are stored even when the slot holds no model; the object then shows nothing
  // new.
  mShowMode = 1;
  mModelSlot = slot;
  cModel* model = slot >= 0 && slot < ScriptTables::kModelSlots ? gTables.mModels[slot] : nullptr;
  if (mpModel == nullptr) mpModel = new (std::nothrow) ModelInstance();
  if (mpModel == nullptr || model == nullptr) return;
  mpModel->SetModel(model);
  const float scale = model->GetCoordinateScale();
  // The instance undoes the model's coordinate scale: a scale of 4 gives 0.25. Zero, negative or
  // non-finite scales give 1, so PlaceModel never multiplies by a useless number.
  mpModel->mScale = scale > 0.0f && std::isfinite(scale) ? 1.0f / scale : 1.0f;
  mpModel->mPosition = mPosition;
  mpModel->mMatrix = mOrientation;
  if (!mbModelInList) {
    GetDrawListHooks().Add(mpModel);
    mbModelInList = true;
  }
}

// Just leaves the draw list. The instance stays, and a later SetModelSlot uses it again.
void ScriptObject::ClearModel() {
  if (mpModel != nullptr && mbModelInList) GetDrawListHooks().Remove(mpModel);
  mbModelInList = false;
}

// ---------------------------------------------------------------------------
// The body

bool ScriptObject::CreateBody(const char* collisionFile) {
  // One body for each object; a script that wants another has to destroy the first. On failure the
  // object is left as it was.
  if (mpOwnedBody != nullptr) {
    DebugPrintf("Object.CreatePhysicalBody: '%s' already has a body\n", mName);
    return false;
  }
  auto* volume = new (std::nothrow) CollisionCompound();
  auto* body = new (std::nothrow) cPhysicsBody();
  CollisionModel model(volume != nullptr ? &volume->mHull : nullptr, volume != nullptr ? &volume->mSpheres : nullptr);
  // Everything that can fail comes before the body is linked to the object, so this one exit can
  // delete both parts. Deleting null is allowed.
  if (volume == nullptr || body == nullptr || !model.Load(collisionFile, {0.0f, 0.0f, 0.0f})) {
    DebugPrintf("Object.CreatePhysicalBody: collision file '%s' cannot be read; '%s' has no body\n", collisionFile,
                mName);
    delete volume;
    delete body;
    return false;
  }
  body->Setup(PhysicsBodyDesc());
  body->ResetToPose(mPosition, mOrientation);
  body->SetPositionAndOrientation(mPosition, mOrientation);
  mpOwnedBody = body;
  SetBody(body);
  SetDynamic(true);
  ObjectList::AddToPhysicalList(this);
  ObjectList::AddToPhysicalScriptedList(this);
  mUnseenTimer = 0.0f;
  mbResetPending = false;
  // The pose at this moment becomes the one RespotToStart returns to.
  mStartPosition = mPosition;
  mStartOrientation = mOrientation;
  volume->mSpheres.mpOwner = body;
  volume->mHull.mpOwner = body;
  volume->mpOwner = body;
  volume->SetTransform(mPosition, mOrientation);
  body->mpCollisionVolume = volume;
  mpVolume = volume;
  SetCollisionVolume(volume);
  // Needs the body and the volume linked above; without them it would return with no mass set.
  ApplyMassFromBounds();
  body->mLinearResistance = {0.0f, 0.0f, 0.0f};
  body->SetAngularResistance({1.0f, 1.0f, 1.0f});
  body->mHardness = 0.0f;
  body->mDeactivationSpeed[0] = 0.5f;
  body->mDeactivationSpeed[1] = 0.4f;
  // A negative value turns the critical hit off; CreatePhysical puts in the definition's own value
  // afterwards.
  mCriticalHitSpeed = -1.0f;
  mPrevVelocity = {0.0f, 0.0f, 0.0f};
  return true;
}

// Takes a tenth of the bounding box's volume as mass, held between 0.02 and 99. A box of 2 by 2 by
// 5 gives 2, one of 10 by 10 by 10 gives 100 and is cut to 99. The first test is written with a
// negation so that a NaN also ends at 0.02.
void ScriptObject::ApplyMassFromBounds() {
  if (mpVolume == nullptr) return;
  const cVector3 e = mpVolume->mBounds.max - mpVolume->mBounds.min;
  float mass = e.x * e.y * e.z * 0.1f;
  if (!(mass >= 0.02f)) mass = 0.02f;
  if (mass > 99.0f) mass = 99.0f;
  SetMass(mass);
}

// Sets the mass and the inertia of a solid box of the volume's size; with unusable bounds the
// inertia stays the identity. It does not clear the do-not-move mark, which is left to the caller.
// A mass that is zero, negative or not finite changes nothing.
void ScriptObject::SetMass(float mass) {
  cPhysicsBody* body = mpOwnedBody;
  if (body == nullptr || !(mass > 0.0f) || !std::isfinite(mass)) return;
  body->mMass = mass;
  body->mInvMass = 1.0f / mass;
  cMatrix33 inertia = kMatrix33Identity;
  if (mpVolume != nullptr) {
    const cVector3 e = mpVolume->mBounds.max - mpVolume->mBounds.min;
    if (Finite(e) && e.x >= 0.0f && e.y >= 0.0f && e.z >= 0.0f) MakeBoxInertia(inertia, mass, e.x, e.y, e.z);
  }
  body->SetInertiaTensor(inertia);
  body->UpdateWorldInertia();
  // Remembered so that PreCollide can give the mass back after Pin has taken it away.
  mHeldMass = mass;
}

// Zero inverse mass and inertia mean that no impulse can move or turn the body. The held mass of
// -1 tells PreCollide that there is nothing to give back, which sets this apart from Pin.
void ScriptObject::SetInfiniteMass() {
  cPhysicsBody* body = mpOwnedBody;
  if (body == nullptr) return;
  body->mMass = 0.0f;
  body->mInvMass = 0.0f;
  body->mBodyInvInertia = cMatrix33{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  body->mWorldInvInertia = body->mBodyInvInertia;
  body->SetDoNotMove(1);
  mHeldMass = -1.0f;
}

// Holds a body still until something strikes it harder than its critical speed. Without a critical
// speed it just moves the sleep timer on and the body keeps its mass.
void ScriptObject::Pin() {
  cPhysicsBody* body = mpOwnedBody;
  if (body == nullptr) return;
  body->UpdateSleepTimer(1.0f);
  if (mCriticalHitSpeed > 0.0f) {
    // A second Pin finds a mass of 0; storing that would lose the real one.
    if (body->mMass > 0.0f) mHeldMass = body->mMass;
    body->mMass = 0.0f;
    body->mInvMass = 0.0f;
    body->mBodyInvInertia = cMatrix33{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    body->mWorldInvInertia = body->mBodyInvInertia;
    body->SetDoNotMove(1);
  }
}

// Hides the model and destroys the body, or, inside a physics hook, leaves the body for the next
// Update. The hook is still walking the body's contacts then.
void ScriptObject::DestroyBody() {
  if (mbModelInList) ClearModel();
  if (gSubstepDepth > 0) {
    mbBodyDestroyPending = true;
    return;
  }
  DeleteBodyNow();
}

void ScriptObject::LoadConstraints(const char* fileName) {
  cPhysicsBody* body = mpOwnedBody;
  PointFile points;
  if (points.Load(fileName) <= 0) {
    DebugPrintf("Object.LoadPhysicsConstraints: '%s' holds no points\n", fileName);
    return;
  }
  // Reached just when the file gave points, so a bad file leaves the old pins in place; a good one
  // replaces them all.
  for (int32_t i = 0; i < mConstraintCount; ++i) {
    delete mpConstraints[i];
    mpConstraints[i] = nullptr;
  }
  mConstraintCount = 0;
  if (body == nullptr) return;
  for (int32_t i = 0; i < points.GetCount(); ++i) {
    const PointRecord& record = points.GetPoints()[i];
    // Compares the first ten letters without regard to case, so Constraint03 is a pin and other
    // points in the file are passed over.
    if (strncasecmp(record.mName, "constraint", 10) != 0) continue;
    if (mConstraintCount >= kMaxConstraints) {
      DebugPrintf("Object.LoadPhysicsConstraints: only %d pins are kept\n", kMaxConstraints);
      break;
    }
    auto* pin = new (std::nothrow) ObjectConstraint();
    if (pin == nullptr) break;
    const cVector3& p = record.mPosition;
    // The point is given in the body's own space; turning it by the rotation and adding the
    // position gives the place in the world where the body is to be held.
    const cVector3 w = body->mPosition + p * body->mRotation;
    pin->Set(body, p.x, p.y, p.z, w.x, w.y, w.z, 0.05f, 5.0f);
    mpConstraints[mConstraintCount++] = pin;
  }
  points.Free();
}

// Sets a goal that Update walks towards in a straight line. The goal is first pulled into the
// container box, which may be turned in space.
void ScriptObject::MoveToTarget(float speed, const cVector3& target) {
  cVector3 t = target;
  for (int32_t axis = 0; axis < 3; ++axis) {
    const cVector3& a = mContainerAxes.row[axis];
    const float h = axis == 0 ? mContainerHalf.x : (axis == 1 ? mContainerHalf.y : mContainerHalf.z);
    // A box never set (all half extents 0) leaves the target as it is.
    if (mContainerHalf.x == 0.0f && mContainerHalf.y == 0.0f && mContainerHalf.z == 0.0f) break;
    // Signed distance from the centre along this axis, which has to be of unit length. With a half
    // extent of 2, a distance of 5 moves the goal back by 3 and one of -5 moves it forward by 3.
    const float d = (t - mContainerCentre).Dot(a);
    if (d > h) t -= a * (d - h);
    if (d < -h) t += a * (-(h + d));
  }
  mTarget = t;
  mMoveSpeed = speed;
  mbMoving = true;
}

// ---------------------------------------------------------------------------
// The frame update

bool ScriptObject::IsUnseen() const {
  ScriptObjectWorld& world = GetScriptObjectWorld();
  for (int32_t v = 0; v < world.GetViewportCount(); ++v) {
    cVector3 eye, forward;
    if (!world.GetCamera(v, &eye, &forward)) continue;
    const cVector3 d = mPosition - eye;
    // Squared distances save a root: 900 means nearer than 30 units. Anything in the half space
    // ahead of a camera counts as seen, however far away, so the test errs towards seen.
    if (d.LengthSquared() < 900.0f || d.Dot(forward) > 0.0f) return false;
  }
  for (int32_t slot = 0; slot < ScriptObjectWorld::kMaxPlayers; ++slot) {
    if (!world.HasPlayer(slot) || !world.IsHuman(slot)) continue;
    const cPhysicsBody* body = world.GetVehicleBody(slot);
    // Nearer than 10 units to a human player's vehicle also counts as seen, whichever way the
    // camera looks.
    if (body != nullptr && (mPosition - body->mPosition).LengthSquared() < 100.0f) return false;
  }
  return true;
}

// Puts the object and its body back at the start pose. The list flag keeps its value throughout,
// so the second test adds back exactly what the first took out. Old contacts belong to the place
// being left and are cleared.
void ScriptObject::RespotToStart() {
  if (mbModelInList) GetDrawListHooks().Remove(mpModel);
  if (cPhysicsBody* body = mpOwnedBody) {
    body->Activate();
    body->ClearContacts();
    body->SetPositionAndOrientation(mStartPosition, mStartOrientation);
  }
  mPosition = mStartPosition;
  mOrientation = mStartOrientation;
  if (mbModelInList) GetDrawListHooks().Add(mpModel);
}

void ScriptObject::SetStartState(bool respotWhenUnseen) {
  mbRespotWhenUnseen = respotWhenUnseen;
  mbResetPending = false;
  mUnseenTimer = 0.0f;
  mStartPosition = mPosition;
  mStartOrientation = mOrientation;
}

void ScriptObject::StepShared(float dt) {
  // The first object to update twice since the last advance starts a new
  // frame; every object updates once a frame, so this is once a frame.
  const bool newFrame = mFrameSerial == gTables.mFrameSerial;
  // With the count at 7, the first object holding 7 raises it to 8 and takes 8; the others still
  // hold 7, differ, and just take 8. In the next frame the first one matches again. The count also
  // rises during a pause, when the tables stand still.
  if (newFrame) ++gTables.mFrameSerial;
  mFrameSerial = gTables.mFrameSerial;
  if (newFrame && !GetScriptObjectWorld().IsPaused()) AdvanceScriptTables(dt);
}

void ScriptObject::ApplySway() {
  if (!mbSway || mpModel == nullptr) return;
  const PlantSway& v = gTables.mSway[std::clamp(mSwayVariant, 0, ScriptTables::kSwayVariants - 1)];
  float c = v.mCos;
  float s = v.mSin;
  const float dt = GetScriptObjectWorld().GetFrameTime();
  if (mbShakeFinished && !mbShakeRequest) {
    mShakeTimer = 0.0f;
    mShakePhase = 0.0f;
  } else {
    // A new request during a shake keeps the timer running; the shake does not start over.
    if (mbShakeRequest) mbShakeFinished = false;
    mShakeTimer += dt;
    if (mShakeTimer >= 5.0f) mbShakeFinished = true;
    mShakePhase += mShakeSpeed * dt;
    const float angle =
        std::sin(static_cast<float>(mSwayVariant) + mShakePhase) * mShakeAmplitude * v.mAmplitude * 3.14159265f;
    const float t = mShakeTimer;
    // The share of plain sway: 1 at time 0, 0.5 at 0.25 and 0 at 0.5, then back to 0.5 at 2.75 and
    // 1 at 5. The shake thus comes in quickly and dies away over 4.5, with no jump at either end.
    const float w = t >= 5.0f ? 1.0f : (t < 0.5f ? 1.0f - 2.0f * t : (t - 0.5f) * 0.22222222f);
    c = std::cos(angle) * (1.0f - w) + w * c;
    s = std::sin(angle) * (1.0f - w) + w * s;
  }
  mbShakeRequest = false;
  cMatrix33& m = mpModel->mMatrix;
  const cVector3 x = m.row[0];
  // Leans the model about its first axis. A blended sine and cosine are no exact pair, so the
  // other two axes are rebuilt by cross products to stay at right angles.
  const cVector3 y = m.row[1] * c + m.row[2] * s;
  const cVector3 z = x.Cross(y);
  const cVector3 y2 = z.Cross(x);
  m.row[1] = y2;
  m.row[2] = z;
}

// Carries the object's pose to what is drawn. The order matters: position and bob, then rotation
// and scale, then the sway, which turns the finished matrix.
void ScriptObject::PlaceModel(float dt) {
  if (mpModel != nullptr) {
    mpModel->mPosition = mPosition;
    if (mbBob) {
      mBobPhase += mBobSpeed * dt;
      while (mBobPhase > kTwoPi) mBobPhase -= kTwoPi;
      // The offset runs from 0 up to the amplitude, so the model bobs above its position. Just the
      // drawn model moves; touchfields go by mPosition.
      mpModel->mPosition.y += (std::sin(mBobPhase) + 1.0f) * 0.5f * mBobAmplitude;
    }
    // An index beyond the count, such as one left from an ended mission, falls back to the
    // object's own orientation.
    const bool shared = mRotation >= 0 && mRotation < gTables.mRotationCount;
    cMatrix33 m = shared ? gTables.mRotations[mRotation].mMatrix : mOrientation;
    const float scale = mpModel->mScale;
    if (scale != 1.0f) m.Scale(scale);
    mpModel->mMatrix = m;
    ApplySway();
  }
  // An attached ragdoll has the character, so the object's pose must not overwrite it.
  if (mpCharacter != nullptr && !mbRagdollAttached) {
    mpCharacter->mPosition = mPosition;
    mpCharacter->mMatrix = mOrientation;
  }
}

// Turns what has happened since the last frame into resumes of the script, then places the model
// and steps the effects. A resume can change any of the flags; the loops test theirs again before
// each player, so a script that turns a watch off stops it at once.
void ScriptObject::Update() {
  ScriptObjectWorld& world = GetScriptObjectWorld();
  const float dt = world.GetFrameTime();
  if (mbBodyDestroyPending) DeleteBodyNow();
  // 1. The shared tables, once per frame.
  StepShared(dt);
  // 2. Update timer.
  mAccumulated += dt;
  // A period of 0 is off. The time beyond the period is not carried over: with 0.5 and frames of
  // 0.2 the event comes at 0.6, and the script is still told 0.5.
  if (mUpdatePeriod != 0.0f && mAccumulated > mUpdatePeriod) {
    mAccumulated = 0.0f;
    Resume(mUpdatePeriod, kScriptEventTimer);
  }
  // 3. Move to target.
  if (mbMoving) {
    const float step = mMoveSpeed * dt;
    const cVector3 to = mTarget - mPosition;
    // Compares squares, so no root is needed and the last step lands on the goal instead of
    // passing it.
    if (step * step < to.LengthSquared()) {
      cVector3 direction = to;
      direction.Normalise();
      mPosition += direction * step;
    } else {
      // Cleared before the resume, so that the script can set the next goal from within this
      // event.
      mbMoving = false;
      mPosition = mTarget;
      Resume(mUpdatePeriod, kScriptEventTargetReached);
    }
  }
  // 4. and 5. Touchfields; a touchfield without its sphere fires nothing.
  const cVector3 centre = mPosition + mSphereOffset;
  for (int32_t slot = 0; slot < ScriptObjectWorld::kMaxPlayers && mbHasSphere && mbTouchfield; ++slot) {
    if (!world.HasPlayer(slot)) continue;
    const bool crashed = world.IsVehicleCrashed(slot);
    cVector3 p;
    bool inside = false;
    if (!crashed && mTouchfieldType == 0 && world.GetVehiclePosition(slot, &p)) {
      // The two radii add up: a half extent of 1.5 and a sphere of 3 touch below 4.5. The event
      // comes again in each frame while the player stays inside.
      const float reach = world.GetVehicleHalfExtent(slot) + mSphereRadius;
      inside = (p - centre).LengthSquared() < reach * reach;
    } else if (crashed && mTouchfieldType == 1 && world.GetRiderPosition(slot, &p)) {
      inside = (p - centre).LengthSquared() < mSphereRadius * mSphereRadius;
    }
    if (!inside) continue;
    mLastTouchfieldPlayer = slot;
    Resume(mAccumulated, kScriptEventTouchfield);
  }
  for (int32_t slot = 0; slot < ScriptObjectWorld::kMaxPlayers && mbHasSphere && mbVehicleTouchfield; ++slot) {
    cVector3 p;
    if (!world.HasPlayer(slot) || world.IsVehicleCrashed(slot) || mTouchfieldType != 0) continue;
    // Unlike the loop above, the vehicle's size is left out: its position itself has to be inside
    // the sphere. PreCollide sends the same event for a real contact.
    if (!world.GetVehiclePosition(slot, &p) || !((p - centre).LengthSquared() < mSphereRadius * mSphereRadius))
      continue;
    mLastTouchfieldPlayer = slot;
    Resume(mAccumulated, kScriptEventVehicleTouchfield);
  }
  // 6. Total movement.
  if (mbTotalMovement && (mPosition - mMovementStart).LengthSquared() > mMovementRadius * mMovementRadius)
    Resume(mAccumulated, kScriptEventTotalMovement);
  // 7. Stunt watch.
  for (int32_t slot = 0; slot < ScriptObjectWorld::kMaxPlayers && mbStuntWatch; ++slot) {
    int32_t points = 0;
    cVector3 p;
    if (!world.HasPlayer(slot) || world.IsVehicleCrashed(slot) || !world.GetComboPoints(slot, &points)) continue;
    if (points <= mStuntScore || !world.GetVehiclePosition(slot, &p)) continue;
    if (!((p - mPosition).LengthSquared() < mStuntRadius * mStuntRadius)) continue;
    mLastStuntPlayer = slot;
    Resume(mAccumulated, kScriptEventStuntWatch);
  }
  // 8. and 9. Animation finished, collision, floor hit.
  if (mbAnimPending) Resume(mAccumulated, kScriptEventAnimFinished);
  if (mbCollision && mbCollided) Resume(mAccumulated, kScriptEventCollision);
  if (mbFloorHit && mbFloorPending) Resume(mAccumulated, kScriptEventFloorHit);
  // 10. Messages.
  static constexpr int32_t kMessageCodes[5] = {kScriptEventMessage0, kScriptEventMessage1, kScriptEventSmasher,
                                               kScriptEventSession14, kScriptEventSession20};
  for (int32_t i = 0; i < 5 && mbMessages; ++i) {
    if (!mMessagePending[i]) continue;
    // Lowered before the resume, so a message that the script itself causes is kept and not wiped
    // out afterwards.
    mMessagePending[i] = false;
    Resume(mAccumulated, kMessageCodes[i]);
  }
  // 11. A message sent to the object.
  if (mPendingMessage >= 0) {
    const int32_t code = mPendingMessage;
    mPendingMessage = -1;
    Resume(0.0f, code);
  }
  // 12. Player respot, player crash, tagged touchfield.
  if (mbRespotHappened) {
    // Cleared even when the watch is off, so an old respot does not fire once the script turns the
    // watch on later.
    mbRespotHappened = false;
    if (mbRespot) Resume(0.0f, kScriptEventPlayerRespot);
  }
  if (mbCrashHappened) {
    mbCrashHappened = false;
    if (mbCrash) Resume(0.0f, kScriptEventPlayerCrash);
  }
  if (mbTaggedHit) {
    mbTaggedHit = false;
    if (mbTagged) Resume(0.0f, kScriptEventTaggedTouchfield);
  }
  // 13. A bump starts the wait for respotting.
  if (mbCollided) {
    mbResetPending = true;
    mUnseenTimer = 0.0f;
  }
  // These three are cleared after the script has had its chance, so each one is reported in a
  // single update.
  mbCollided = false;
  mbAnimPending = false;
  mbFloorPending = false;
  // 14. and 15. Model and character.
  PlaceModel(dt);
  // 16. The replay records or plays the object back.
  bool hasEffect = false;
  for (const ParticleEffect* effect : mpEffects) hasEffect = hasEffect || effect != nullptr;
  if (mpModel != nullptr || mpCharacter != nullptr || hasEffect) GetReplayHooks().UpdateObject(this);
  // 17. Effect countdowns.
  StepEffects(dt);
  // 18. Respot when unseen.
  if (mbRespotWhenUnseen && mbResetPending) {
    mUnseenTimer += dt;
    // If somebody is looking, the timer keeps growing and the test is repeated each frame, so the
    // object goes back as soon as it is out of view. A new bump starts the count again.
    if (mUnseenTimer >= 5.0f && IsUnseen()) {
      DebugTrace("ScriptObject: '%s' unseen since its bump; set back at its start\n", mName);
      RespotToStart();
      mbResetPending = false;
      mUnseenTimer = 0.0f;
    }
  }
}

// ---------------------------------------------------------------------------
// Physics substep hooks

void ScriptObject::ApplyForces(float) {
  cPhysicsBody* body = mpOwnedBody;
  if (body == nullptr || body->IsFrozen()) return;
  // Multiplying by the mass makes heavy and light bodies fall alike. A pinned body has mass 0 and
  // so gets no force.
  body->AddForceAtPoint(WorldGravity * (body->mMass * mGravityMultiplier), {0.0f, 0.0f, 0.0f});
}

void ScriptObject::PreCollide(float dt) {
  // Stands before the first resume, so a script that destroys its body here leaves it alive for
  // the rest of this method.
  SubstepScope scope;
  cPhysicsBody* body = mpOwnedBody;
  if (body == nullptr) return;
  ScriptObjectWorld& world = GetScriptObjectWorld();
  if (mbVehicleTouchfield) {
    bool fired = false;
    // Stops at the first contact with a vehicle, so a substep sends one event even when several
    // vehicles touch the object.
    for (const BodyContact* c = body->mpFirstContact; c != nullptr && !fired; c = c->mpNext) {
      for (int32_t slot = 0; slot < ScriptObjectWorld::kMaxPlayers; ++slot) {
        const cPhysicsBody* vehicle = world.GetVehicleBody(slot);
        if (vehicle == nullptr || (c->mpBody != vehicle && c->mpOtherBody != vehicle)) continue;
        mLastTouchfieldPlayer = slot;
        fired = true;
        break;
      }
    }
    // The script runs now; what it destroys waits for the pass to end.
    if (fired) Resume(mAccumulated, kScriptEventVehicleTouchfield);
  }
  bool measured = false;
  if (mbCollisionSound) {
    // Notes that the contact speeds are fresh, which saves the critical hit test below from
    // working them out again.
    measured = true;
    for (BodyContact* c = body->mpFirstContact; c != nullptr; c = c->mpNext) {
      c->UpdateRelativeVelocity();
      if (c->mNormalSpeed < -2.0f && mCollisionCue >= 0 && GetGameSoundSystem() != nullptr)
        GetGameSoundSystem()->PlayOneShot3D(mCollisionCue, body->mPosition + c->mOffset);
    }
  }
  if (mCriticalHitSpeed > 0.0f) {
    bool hit = false;
    for (BodyContact* c = body->mpFirstContact; c != nullptr; c = c->mpNext) {
      if (!measured) c->UpdateRelativeVelocity();
      // Approaching contacts have a negative normal speed: with a critical speed of 6, one of -7
      // breaks the object loose and one of -5 does not.
      if (c->mNormalSpeed < -mCriticalHitSpeed) {
        hit = true;
        break;
      }
    }
    if (hit) {
      // Turns the test off, so the object breaks loose once.
      mCriticalHitSpeed = -1.0f;
      // A body given infinite mass stays pinned: there is no mass to give back.
      if (mHeldMass > 0.0f) {
        // Restores inertia as well as mass, so it has to come before the body is allowed to move
        // and woken.
        SetMass(mHeldMass);
        body->SetDoNotMove(0);
        body->Activate();
      }
    } else if (!body->IsFrozen() && body->mpFirstContact != nullptr) {
      // A touch that was too weak puts the body back to sleep, so that it does not creep out of
      // its place.
      body->Deactivate();
    }
  }
  // The sleep test counts the body's quiet time in this step.
  if (!body->IsFrozen()) body->ResolveContacts(dt);
}

void ScriptObject::PostForces(float dt) {
  cPhysicsBody* body = mpOwnedBody;
  if (body == nullptr) return;
  body->ApplyCollisionImpulses(dt);
  // Tested before the frozen check, so a bump against a sleeping body is still reported to the
  // script.
  if (body->mContactCount > 0) mbCollided = true;
  if (body->IsFrozen()) return;
  for (int32_t i = 0; i < mConstraintCount; ++i) {
    mpConstraints[i]->Prepare();
    mpConstraints[i]->Apply();
  }
}

void ScriptObject::ClearContacts() {
  if (mpOwnedBody != nullptr) mpOwnedBody->ClearContacts();
}

void ScriptObject::SyncFromBody() {
  cPhysicsBody* body = mpOwnedBody;
  // Moves the volume by the correction the body received, so that the shape does not stay behind
  // in the thing it was pushed out of.
  if (body != nullptr && mpVolume != nullptr && body->mPushOut.LengthSquared() > 0.0f)
    mpVolume->Translate(body->mPushOut);
}

void ScriptObject::UpdateAttachments(float) {
  cPhysicsBody* body = mpOwnedBody;
  if (body != nullptr && mpVolume != nullptr) mpVolume->MoveTo(body->mPosition, body->mRotation);
}

void ScriptObject::PostPhysicsUpdate(float dt) {
  cPhysicsBody* body = mpOwnedBody;
  if (body == nullptr) return;
  body->Integrate(dt);
  if (mbConstrainToBox) {
    cVector3 p = body->mPosition;
    // std::clamp needs its upper bound not to be below the lower one, so the upper is raised
    // first. The test below then throws the result away if the box is inverted on any axis.
    p.x = std::clamp(p.x, mBoxMin.x, std::max(mBoxMin.x, mBoxMax.x));
    p.y = std::clamp(p.y, mBoxMin.y, std::max(mBoxMin.y, mBoxMax.y));
    p.z = std::clamp(p.z, mBoxMin.z, std::max(mBoxMin.z, mBoxMax.z));
    if (mBoxMin.x <= mBoxMax.x && mBoxMin.y <= mBoxMax.y && mBoxMin.z <= mBoxMax.z) body->mPosition = p;
  }
  // Copied after the clamp, so the object shows the held position and not the one the integration
  // reached.
  mPosition = body->mPosition;
  mOrientation = body->mRotation;
}

void ScriptObject::PostPhysicsAlways(float) {
  cPhysicsBody* body = mpOwnedBody;
  if (body == nullptr) return;
  mPosition = body->mPosition;
  mOrientation = body->mRotation;
  const float vy = body->mLinearVelocity.y;
  // A floor hit is a sudden change of vertical speed after falling: from -6 to 0.5 is 6.5 and
  // counts with a threshold of 4. The previous velocity must therefore be updated after this test.
  if (mPrevVelocity.y < 0.0f && std::fabs(mPrevVelocity.y - vy) > mFloorHitThreshold) mbFloorPending = true;
  mPrevVelocity = body->mLinearVelocity;
  if (body->IsFrozen()) UpdateWorldGrid();
  FollowEffects();
}

void ScriptObject::UpdateWorldGrid() {
  // An object without a body is left out of this update.
  if (mpOwnedBody != nullptr) PhysicalEntity::UpdateWorldGrid();
}

int32_t ScriptObject::SetCamBox(int32_t camBox) { return PhysicalEntity::SetCamBox(camBox); }
