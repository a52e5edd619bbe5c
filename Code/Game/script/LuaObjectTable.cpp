// The Object table: scripted world objects' looks, bodies, triggers,
// movement, particle effects, the shared ragdoll and trash bike, ropes and
// dangling targets (see ScriptObject.h).
//
// Rules:
// - Every object argument is resolved through ScriptObject::Find: null,
//   freed or foreign handles are refused with a warning, nothing is done and
//   results are nil (never a Lua error).
// - Numbers stored in a pose, a mass or a speed must be finite.
// - Without the first player, its vehicle, the shared ragdoll, a character
//   or a rope the binding does nothing, said once per name.
#include <cmath>
#include <cstring>

#include <lua.hpp>

#include "Kiln/DebugOutput.h"
#include "Kiln/HashName.h"
#include "anim/PedAnimManager.h"
#include "anim/Ragdoll.h"
#include "audio/SoundCueDatabase.h"
#include "core/lua/Lua.h"
#include "particles/ParticleEffect.h"
#include "physics/body/InertiaTensors.h"
#include "physics/body/cPhysicsBody.h"
#include "physics/collision/CollisionCompound.h"
#include "render/model/Model.h"
#include "script/ScriptArgs.h"
#include "script/ScriptBindings.h"
#include "script/object/ScriptObject.h"
#include "world/Rope.h"
#include "world/Smasher.h"
#include "world/WorldHooks.h"
#include "world/WorldRegistry.h"
#include "worldfx/effects/ObjectSprite.h"

namespace {

constexpr int N = kLuaTypeNumber;
constexpr int B = kLuaTypeBoolean;
constexpr int U = kLuaTypeLightUserData;
constexpr int S = kLuaTypeString;

// Most bindings start here. The handle is only looked up by Find, and a bad one gives a message
// and null. The caller carries on with that null, so each binding needs its own test before it
// touches the object.
ScriptObject* Obj(lua_State* L, int index, const char* caller) {
  ScriptObject* object = ScriptObject::Find(lua_touserdata(L, index));
  if (object == nullptr) LuaRefuse(caller, index, "not a live scripted object");
  return object;
}

// Reads count arguments from index first into out, which counts from 0: first 3 and count 3 put
// arguments 3, 4 and 5 in out[0] to out[2]. After a false result out may be partly filled and must
// not be used.
bool Numbers(lua_State* L, const char* caller, int first, int count, float* out) {
  for (int i = 0; i < count; ++i)
    if (!LuaArgFinite(L, first + i, caller, &out[i])) return false;
  return true;
}

// Returns the number of values pushed, so a binding can return this call directly as its result
// count.
int PushVector(lua_State* L, const cVector3& v) {
  lua_pushnumber(L, v.x);
  lua_pushnumber(L, v.y);
  lua_pushnumber(L, v.z);
  return 3;
}

// Used on refusals to keep the result count a script expects: three names assigned from
// GetPosition all become nil, and values behind them in the same expression keep their places.
int Nils(lua_State* L, int count) {
  for (int i = 0; i < count; ++i) lua_pushnil(L);
  return count;
}

// The object's body, refused (said) when it has none.
cPhysicsBody* Body(ScriptObject* object, const char* caller) {
  // A null object was already reported by Obj, so it passes through in silence. Only a live object
  // without a body gets the message here, which keeps it to one message per fault in the script.
  if (object == nullptr) return nullptr;
  if (object->mpOwnedBody == nullptr) LuaRefuse(caller, 1, "the object has no physical body");
  return object->mpOwnedBody;
}

cModel* ModelSlot(int32_t slot, const char* caller, int argument) {
  // The range is tested before the array is read. A slot that was never filled and one emptied by
  // FreeModel both hold null and are refused alike. The argument number serves only the message.
  cModel* model = slot >= 0 && slot < ScriptTables::kModelSlots ? GetScriptTables().mModels[slot] : nullptr;
  if (model == nullptr) LuaRefuse(caller, argument, "not a loaded model slot");
  return model;
}

// ---- Models, characters and looks ----

int LoadModel(lua_State* L) {
  LuaCheckArgs(L, 1, S);
  const char* name = nullptr;
  // A refused path gives nil, where LoadCharacter and CreateRotation give -1; scripts have to test
  // accordingly.
  if (!LuaArgContentPath(L, 1, "Object.LoadModel", &name)) return Nils(L, 1);
  // The flag is the one difference from LoadModelWithCollision. The number returned is what
  // SetModel, FreeModel and SetModelSwitchOffDistance take as their slot.
  lua_pushnumber(L, LoadScriptModel(name, false));
  return 1;
}
int LoadModelWithCollision(lua_State* L) {
  LuaCheckArgs(L, 1, S);
  const char* name = nullptr;
  if (!LuaArgContentPath(L, 1, "Object.LoadModelWithCollision", &name)) return Nils(L, 1);
  // True asks for the collision along with the model; the path check and the result are as in
  // LoadModel.
  lua_pushnumber(L, LoadScriptModel(name, true));
  return 1;
}
int FreeModel(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  const int32_t slot = LuaArgInt(L, 1);
  ScriptTables& tables = GetScriptTables();
  // Freeing a slot twice is harmless to the count: the second call finds null and skips the block,
  // so mModelCount drops once per model. An index out of range is passed over without a message.
  if (slot >= 0 && slot < ScriptTables::kModelSlots && tables.mModels[slot] != nullptr) {
    // The slot is emptied even when the model manager is already gone, as at shutdown order may
    // bring about; only the release itself needs the manager.
    if (GetModelManager() != nullptr) GetModelManager()->ReleaseModel(tables.mModels[slot]);
    tables.mModels[slot] = nullptr;
    --tables.mModelCount;
  }
  return LuaEcho(L);
}
int LoadCollisionModel(lua_State* L) {
  LuaCheckArgs(L, 2, U, S);
  ScriptObject* o = Obj(L, 1, "Object.LoadCollisionModel");
  const char* name = nullptr;
  // The tests run from left to right, so the path is looked at only for a live object that has a
  // model. Without a model the call ends silently.
  if (o != nullptr && o->mpModel != nullptr && LuaArgContentPath(L, 2, "Object.LoadCollisionModel", &name))
    o->mpModel->LoadInk(name);
  return LuaEcho(L);
}
int LoadPhysicsConstraints(lua_State* L) {
  LuaCheckArgs(L, 2, U, S);
  ScriptObject* o = Obj(L, 1, "Object.LoadPhysicsConstraints");
  const char* name = nullptr;
  // The path is checked ahead of the body, so with both wrong the script hears about the path
  // first.
  if (o != nullptr && LuaArgContentPath(L, 2, "Object.LoadPhysicsConstraints", &name)) {
    if (o->mpOwnedBody == nullptr) {
      LuaRefuse("Object.LoadPhysicsConstraints", 1, "the object has no physical body");
    } else {
      o->LoadConstraints(name);
    }
  }
  return LuaEcho(L);
}
int SetModelSwitchOffDistance(lua_State* L) {
  LuaCheckArgs(L, 2, N, N);
  float distance = 0.0f;
  // The distance is set on the model in the slot, not on one object, so it holds for whatever
  // shows that model.
  cModel* model = ModelSlot(LuaArgInt(L, 1), "Object.SetModelSwitchOffDistance", 1);
  if (model != nullptr && LuaArgFinite(L, 2, "Object.SetModelSwitchOffDistance", &distance))
    model->SetDrawDistance(distance);
  return 0;
}
int SetCharacterSwitchOffDistance(lua_State* L) {
  LuaCheckArgs(L, 2, N, N);
  const int32_t slot = LuaArgInt(L, 1);
  // Characters have their own slots, apart from the models: the same number means a different
  // thing in SetModelSwitchOffDistance.
  cModel* model = slot >= 0 && slot < ScriptTables::kCharacterSlots ? GetScriptTables().mCharacters[slot] : nullptr;
  float distance = 0.0f;
  if (model == nullptr) {
    LuaRefuse("Object.SetCharacterSwitchOffDistance", 1, "not a loaded character slot");
  } else if (LuaArgFinite(L, 2, "Object.SetCharacterSwitchOffDistance", &distance)) {
    model->SetDrawDistance(distance);
  }
  return 0;
}
int SetModel(lua_State* L) {
  LuaCheckArgs(L, 2, U, N);
  ScriptObject* o = Obj(L, 1, "Object.SetModel");
  const int32_t slot = LuaArgInt(L, 2);
  // ModelSlot serves here as a test only, to refuse an empty or unknown slot; SetModelSlot takes
  // the number itself.
  if (o != nullptr && ModelSlot(slot, "Object.SetModel", 2) != nullptr) o->SetModelSlot(slot);
  return 0;
}
int ClearModel(lua_State* L) {
  LuaCheckArgs(L, 1, U);
  if (ScriptObject* o = Obj(L, 1, "Object.ClearModel")) o->ClearModel();
  return 0;
}
int ClearBob(lua_State* L) {
  LuaCheckArgs(L, 1, U);
  // Amplitude and speed stay stored but have no effect on a later bob, since SetBob writes them
  // again.
  if (ScriptObject* o = Obj(L, 1, "Object.ClearBob")) o->mbBob = false;
  return 0;
}
int SetBob(lua_State* L) {
  LuaCheckArgs(L, 3, U, N, N);
  ScriptObject* o = Obj(L, 1, "Object.SetBob");
  float v[2];
  // Both numbers must pass before the bob is switched on, so a refused call leaves a running bob
  // as it was.
  if (o == nullptr || !Numbers(L, "Object.SetBob", 2, 2, v)) return 0;
  o->mbBob = true;
  o->mBobAmplitude = v[0];
  o->mBobSpeed = v[1];
  // The phase starts at 0, so calling SetBob on an object that is already bobbing restarts its
  // cycle.
  o->mBobPhase = 0.0f;
  return 0;
}
int SetModelTintARGB(lua_State* L) {
  LuaCheckArgs(L, 5, U, N, N, N, N);
  ScriptObject* o = Obj(L, 1, "Object.SetModelTintARGB");
  float c[4];
  // An object without a model is skipped silently, so SetModel has to come before the tint.
  if (o == nullptr || o->mpModel == nullptr || !Numbers(L, "Object.SetModelTintARGB", 2, 4, c)) return 0;
  // Alpha arrives first and is stored last: 1, 0.2, 0.4, 0.6 from the script become {0.2, 0.4,
  // 0.6, 1}.
  o->mpModel->mTint1 = {c[1], c[2], c[3], c[0]};
  return 0;
}
int CreateRotation(lua_State* L) {
  LuaCheckArgs(L, 2, N, N);
  float rates[2];
  if (!Numbers(L, "Object.CreateRotation", 1, 2, rates)) {
    // -1 is also a value SetRotation accepts, so a script that passes a failed result straight on
    // sets no shared rotation and gets no second refusal.
    lua_pushnumber(L, -1);
    return 1;
  }
  lua_pushnumber(L, CreateScriptRotation(rates[0], rates[1]));
  return 1;
}
int SetRotation(lua_State* L) {
  LuaCheckArgs(L, 2, U, N);
  ScriptObject* o = Obj(L, 1, "Object.SetRotation");
  const int32_t index = LuaArgInt(L, 2);
  if (o == nullptr) return 0;
  // Besides -1, only indices already handed out pass. With three rotations made, 0, 1, 2 and -1
  // are accepted and 3 is refused. The object keeps the index, not a copy of the rates.
  if (index != -1 && (index < 0 || index >= GetScriptTables().mRotationCount)) {
    LuaRefuse("Object.SetRotation", 2, "not a shared rotation");
    return 0;
  }
  o->mRotation = index;
  return 0;
}
int LoadCharacter(lua_State* L) {
  LuaCheckArgs(L, 1, S);
  const char* name = nullptr;
  if (!LuaArgContentPath(L, 1, "Object.LoadCharacter", &name)) {
    // -1 lies outside the character slots, so SetCharacter and SetCharacterSwitchOffDistance
    // refuse it if the script passes it on.
    lua_pushnumber(L, -1);
    return 1;
  }
  lua_pushnumber(L, LoadScriptCharacter(name));
  return 1;
}
int SetCharacter(lua_State* L) {
  LuaCheckArgs(L, 2, U, N);
  ScriptObject* o = Obj(L, 1, "Object.SetCharacter");
  const int32_t slot = LuaArgInt(L, 2);
  // Looked up before the object is tested, which is harmless as it reads only the shared table.
  // The message about a bad slot waits until the object is known to be live.
  cModel* model = slot >= 0 && slot < ScriptTables::kCharacterSlots ? GetScriptTables().mCharacters[slot] : nullptr;
  if (o == nullptr) return 0;
  if (model == nullptr) {
    LuaRefuse("Object.SetCharacter", 2, "not a loaded character slot");
    return 0;
  }
  o->mShowMode = 2;
  // The instance is made at the first call and reused afterwards; later calls only swap its model.
  // The nothrow form gives null when memory runs out, and the next line then leaves without
  // touching the draw list.
  if (o->mpCharacter == nullptr) o->mpCharacter = new (std::nothrow) ModelInstance();
  if (o->mpCharacter == nullptr) return 0;
  o->mpCharacter->SetModel(model);
  // The instance takes the object's present pose, so the character stands where the object is from
  // the moment it enters the draw list.
  o->mpCharacter->mPosition = o->mPosition;
  o->mpCharacter->mMatrix = o->mOrientation;
  // An animation manager may exist already; it is pointed at the instance so that it drives this
  // character.
  if (o->mpAnim != nullptr) o->mpAnim->BindModels(o->mpCharacter, nullptr);
  // The flag guards against adding the same instance twice. ClearCharacter clears it again when it
  // removes the instance.
  if (!o->mbCharacterInList) {
    GetDrawListHooks().Add(o->mpCharacter);
    o->mbCharacterInList = true;
  }
  return 0;
}
int ClearCharacter(lua_State* L) {
  LuaCheckArgs(L, 1, U);
  ScriptObject* o = Obj(L, 1, "Object.ClearCharacter");
  // The animation and the draw list are handled by separate tests, so a character without an
  // animation manager still leaves the list.
  if (o != nullptr && o->mpAnim != nullptr && o->mpCharacter != nullptr) o->mpAnim->mbEnabled = 0;
  if (o != nullptr && o->mbCharacterInList) {
    // The instance is only taken out of the list and is not deleted here, so a later SetCharacter
    // finds it and puts it back.
    GetDrawListHooks().Remove(o->mpCharacter);
    o->mbCharacterInList = false;
  }
  return 0;
}
template <bool kRagdoll>
int CreateAnimationManager(lua_State* L) {
  LuaCheckArgs(L, 2, U, N);
  ScriptObject* o = Obj(L, 1, kRagdoll ? "Object.CreateRagdollAnimationManager" : "Object.CreateAnimationManager");
  // Both table entries share this body; kRagdoll picks the name used in messages and is passed on
  // to the object.
  if (o != nullptr) o->CreateAnimManager(LuaArgInt(L, 2), kRagdoll);
  return 0;
}
// The object's manager, or null (said once per name).
PedAnimManager* Manager(ScriptObject* object, const char* caller, bool* said) {
  if (object == nullptr) return nullptr;
  // The flag is a static of the calling binding, so a missing manager is reported once per binding
  // and not once per object. Null is returned each time, whether or not it is said.
  if (object->mpAnim == nullptr && !*said) {
    DebugPrintf("%s: the object has no animation manager; nothing is done\n", caller);
    *said = true;
  }
  return object->mpAnim;
}
int PlayAnimation(lua_State* L) {
  LuaCheckArgs(L, 4, U, N, B, N);
  static bool sSaid = false;
  ScriptObject* o = Obj(L, 1, "Object.PlayAnimation");
  float blend = 0.0f;
  PedAnimManager* anim = Manager(o, "Object.PlayAnimation", &sSaid);
  // Manager gives null for a null object too, so once anim passes this test, o can be used without
  // a test of its own.
  if (anim == nullptr || !LuaArgFinite(L, 4, "Object.PlayAnimation", &blend)) return 0;
  // The clip is remembered on the object as well as started, so the object knows which clip it
  // plays; StopAnimation puts -1 there.
  o->mAnimClip = LuaArgInt(L, 2);
  anim->PlayAnimation(o->mAnimClip, 0, LuaArgBool(L, 3) ? 1u : 0u, blend);
  return 0;
}
int PlayAnimationLooped(lua_State* L) {
  LuaCheckArgs(L, 2, U, N);
  static bool sSaid = false;
  ScriptObject* o = Obj(L, 1, "Object.PlayAnimationLooped");
  PedAnimManager* anim = Manager(o, "Object.PlayAnimationLooped", &sSaid);
  if (anim == nullptr) return 0;
  o->mAnimClip = LuaArgInt(L, 2);
  // Differs from PlayAnimation in that looping is fixed at 1 and the blend at 1.0, so there is no
  // number to check apart from the clip.
  anim->PlayAnimation(o->mAnimClip, 0, 1u, 1.0f);
  return 0;
}
int StopAnimation(lua_State* L) {
  LuaCheckArgs(L, 1, U);
  static bool sSaid = false;
  ScriptObject* o = Obj(L, 1, "Object.StopAnimation");
  if (PedAnimManager* anim = Manager(o, "Object.StopAnimation", &sSaid)) {
    anim->StopAnimation();
    // -1 stands for no clip. It is written only when there was a manager to stop, so a refused
    // call leaves the record alone.
    o->mAnimClip = -1;
  }
  return 0;
}
int AddToCamBox(lua_State* L) {
  LuaCheckArgs(L, 1, U);
  ScriptObject* o = Obj(L, 1, "Object.AddToCamBox");
  const WorldRegistryBase* registry = GetCurrentWorldRegistry();
  // The cell is looked up once, from the position at this moment. An object that moves to another
  // box needs the call again, as nothing here follows it.
  if (o != nullptr && o->mpModel != nullptr && registry != nullptr)
    o->mpModel->mWorldCell = registry->FindCamBox(o->mPosition);
  return 0;
}
int AddShadow(lua_State* L) {
  LuaCheckArgs(L, 2, U, S);
  ScriptObject* o = Obj(L, 1, "Object.AddShadow");
  const char* name = nullptr;
  // The path is tested only for a live object. SetShadowParams works on the shadow made here, so
  // it has to come afterwards.
  if (o != nullptr && LuaArgContentPath(L, 2, "Object.AddShadow", &name)) o->AddShadow(name);
  return 0;
}
int RemoveShadow(lua_State* L) {
  LuaCheckArgs(L, 1, U);
  if (ScriptObject* o = Obj(L, 1, "Object.RemoveShadow")) o->RemoveShadow();
  return 0;
}
int SetShadowParams(lua_State* L) {
  LuaCheckArgs(L, 3, U, N, B);
  ScriptObject* o = Obj(L, 1, "Object.SetShadowParams");
  float length = 0.0f;
  // Without a shadow nothing is set and nothing is said, which is what a script sees when it calls
  // this before AddShadow.
  if (o == nullptr || o->mpShadow == nullptr || !LuaArgFinite(L, 2, "Object.SetShadowParams", &length)) return 0;
  o->mpShadow->mRayLength = length;
  o->mpShadow->mForced = LuaArgBool(L, 3) ? 1 : 0;
  return 0;
}
int SetShakingPlant(lua_State* L) {
  LuaCheckArgs(L, 2, U, N);
  ScriptObject* o = Obj(L, 1, "Object.SetShakingPlant");
  int32_t kind = 0;
  if (o == nullptr || !LuaArgRange(L, 2, "Object.SetShakingPlant", 0, 2, &kind)) return 0;
  o->mbSway = true;
  // Three variants for each kind, picked by the object's id: kind 1 and id 8 give 1 * 3 + 8 % 3 =
  // 5. The range check on kind keeps the result within 0 to 8, and the same object gets the same
  // variant each time.
  o->mSwayVariant = kind * 3 + static_cast<int32_t>(o->GetId() % 3u);
  // Kinds 0 and 1 shake with these values; kind 2 gets zeros, so it has its variant but neither
  // speed nor amplitude.
  o->mShakeSpeed = kind < 2 ? 7.0f : 0.0f;
  o->mShakeAmplitude = kind < 2 ? 0.3f : 0.0f;
  return 0;
}
int SetShaking(lua_State* L) {
  LuaCheckArgs(L, 1, U);
  // Only a request is left on the object; the shake itself does not start inside this call.
  if (ScriptObject* o = Obj(L, 1, "Object.SetShaking")) o->mbShakeRequest = true;
  return 0;
}

// ---- Bodies ----

int CreatePhysicalBody(lua_State* L) {
  LuaCheckArgs(L, 2, U, S);
  ScriptObject* o = Obj(L, 1, "Object.CreatePhysicalBody");
  const char* name = nullptr;
  // Bindings that go through Body refuse an object that owns none, so a script calls this before
  // it sets mass, friction, resistance and the like.
  if (o != nullptr && LuaArgContentPath(L, 2, "Object.CreatePhysicalBody", &name)) o->CreateBody(name);
  return 0;
}
int DestroyPhysicalBody(lua_State* L) {
  LuaCheckArgs(L, 1, U);
  if (ScriptObject* o = Obj(L, 1, "Object.DestroyPhysicalBody")) o->DestroyBody();
  return 0;
}
int SetBodyIsVolatile(lua_State* L) {
  LuaCheckArgs(L, 2, U, B);
  ScriptObject* o = Obj(L, 1, "Object.SetBodyIsVolatile");
  // The flag is kept by the object, yet it is set only while there is a body for it to describe.
  if (Body(o, "Object.SetBodyIsVolatile") != nullptr) o->mbVolatile = LuaArgBool(L, 2);
  return 0;
}
int ResetPhysicalBodyPosition(lua_State* L) {
  LuaCheckArgs(L, 1, U);
  ScriptObject* o = Obj(L, 1, "Object.ResetPhysicalBodyPosition");
  if (o == nullptr) return 0;
  // Body and volume are each optional and are moved separately, to the same start pose, so the
  // collision does not stay behind. Velocities are not written here.
  if (o->mpOwnedBody != nullptr) o->mpOwnedBody->SetPositionAndOrientation(o->mStartPosition, o->mStartOrientation);
  if (o->mpVolume != nullptr) o->mpVolume->SetTransform(o->mStartPosition, o->mStartOrientation);
  return 0;
}
int ApplyForce(lua_State* L) {
  LuaCheckArgs(L, 7, U, N, N, N, N, N, N);
  cPhysicsBody* b = Body(Obj(L, 1, "Object.ApplyForce"), "Object.ApplyForce");
  float v[6];
  if (b == nullptr || !Numbers(L, "Object.ApplyForce", 2, 6, v)) return 0;
  // A frozen body is activated before the force is added, so the force goes to a body that is
  // taking part in the simulation. Both steps come after the number check; a refused call wakes
  // nothing.
  if (b->IsFrozen()) b->Activate();
  b->AddForceAtPoint({v[0], v[1], v[2]}, {v[3], v[4], v[5]});
  return 0;
}
// One body for the plain float fields of cPhysicsBody; the table picks hardness, friction or the
// no-movement time. The messages share one general name, since the template does not know which
// entry it serves.
template <float cPhysicsBody::*kField>
int SetBodyValue(lua_State* L) {
  LuaCheckArgs(L, 2, U, N);
  cPhysicsBody* b = Body(Obj(L, 1, "Object body setter"), "Object body setter");
  float value = 0.0f;
  if (b != nullptr && LuaArgFinite(L, 2, "Object body setter", &value)) b->*kField = value;
  return 0;
}
int SetMass(lua_State* L) {
  LuaCheckArgs(L, 2, U, N);
  ScriptObject* o = Obj(L, 1, "Object.SetMass");
  float mass = 0.0f;
  if (Body(o, "Object.SetMass") == nullptr || !LuaArgFinite(L, 2, "Object.SetMass", &mass)) return 0;
  // Zero and negative masses are refused, since physics divides by the mass. A body that should
  // not be moved by others has SetInfiniteMass for that.
  if (!(mass > 0.0f)) {
    LuaRefuse("Object.SetMass", 2, "a mass must be above 0");
    return 0;
  }
  // Goes through the object and not straight to the body's field, so the object can keep whatever
  // depends on the mass in step.
  o->SetMass(mass);
  return 0;
}
int SetInfiniteMass(lua_State* L) {
  LuaCheckArgs(L, 1, U);
  ScriptObject* o = Obj(L, 1, "Object.SetInfiniteMass");
  if (Body(o, "Object.SetInfiniteMass") != nullptr) o->SetInfiniteMass();
  return 0;
}
int SetDoNotMove(lua_State* L) {
  LuaCheckArgs(L, 2, U, B);
  if (cPhysicsBody* b = Body(Obj(L, 1, "Object.SetDoNotMove"), "Object.SetDoNotMove"))
    b->SetDoNotMove(LuaArgBool(L, 2) ? 1 : 0);
  return 0;
}
int SetResistance(lua_State* L) {
  LuaCheckArgs(L, 3, U, N, N);
  cPhysicsBody* b = Body(Obj(L, 1, "Object.SetResistance"), "Object.SetResistance");
  float v[2];
  if (b == nullptr || !Numbers(L, "Object.SetResistance", 2, 2, v)) return 0;
  // Each number is spread over three axes: 0.5 and 2 give a linear resistance of (0.5, 0.5, 0.5)
  // and an angular one of (2, 2, 2).
  b->mLinearResistance = {v[0], v[0], v[0]};
  b->SetAngularResistance({v[1], v[1], v[1]});
  return 0;
}
int SetAngResistance(lua_State* L) {
  LuaCheckArgs(L, 4, U, N, N, N);
  cPhysicsBody* b = Body(Obj(L, 1, "Object.SetAngResistance"), "Object.SetAngResistance");
  float v[3];
  // Sets the angular part per axis and leaves the linear part alone. A SetResistance call
  // afterwards replaces all three values with one.
  if (b != nullptr && Numbers(L, "Object.SetAngResistance", 2, 3, v)) b->SetAngularResistance({v[0], v[1], v[2]});
  return 0;
}
int SetGravityMultiplier(lua_State* L) {
  LuaCheckArgs(L, 2, U, N);
  ScriptObject* o = Obj(L, 1, "Object.SetGravityMultiplier");
  float value = 0.0f;
  // Stored on the object, so no body is needed and a script may set it before it creates one.
  if (o != nullptr && LuaArgFinite(L, 2, "Object.SetGravityMultiplier", &value)) o->mGravityMultiplier = value;
  return 0;
}
int SetDeactivationSpeed(lua_State* L) {
  LuaCheckArgs(L, 3, U, N, N);
  cPhysicsBody* b = Body(Obj(L, 1, "Object.SetDeactivationSpeed"), "Object.SetDeactivationSpeed");
  float v[2];
  // Both speeds are read before either is stored, so the pair never holds one new and one old
  // value.
  if (b == nullptr || !Numbers(L, "Object.SetDeactivationSpeed", 2, 2, v)) return 0;
  b->mDeactivationSpeed[0] = v[0];
  b->mDeactivationSpeed[1] = v[1];
  return 0;
}
int SetCriticalHitSpeed(lua_State* L) {
  LuaCheckArgs(L, 2, U, N);
  ScriptObject* o = Obj(L, 1, "Object.SetCriticalHitSpeed");
  float value = 0.0f;
  // Kept by the object like the gravity multiplier, hence no body check.
  if (o != nullptr && LuaArgFinite(L, 2, "Object.SetCriticalHitSpeed", &value)) o->mCriticalHitSpeed = value;
  return 0;
}
int ActivatePhysics(lua_State* L) {
  LuaCheckArgs(L, 1, U);
  if (cPhysicsBody* b = Body(Obj(L, 1, "Object.ActivatePhysics"), "Object.ActivatePhysics")) b->Activate();
  return 0;
}
int DeactivatePhysics(lua_State* L) {
  LuaCheckArgs(L, 1, U);
  ScriptObject* o = Obj(L, 1, "Object.DeactivatePhysics");
  // Body is used as a test here and the work goes to the object's Pin, while ActivatePhysics calls
  // the body directly.
  if (Body(o, "Object.DeactivatePhysics") != nullptr) o->Pin();
  return 0;
}
int SetBoundingBox(lua_State* L) {
  LuaCheckArgs(L, 7, U, N, N, N, N, N, N);
  ScriptObject* o = Obj(L, 1, "Object.SetBoundingBox");
  float v[6];
  if (o == nullptr || !Numbers(L, "Object.SetBoundingBox", 2, 6, v)) return 0;
  // The corners are stored as given, without sorting, so the script must pass the lower corner
  // first. Storing them constrains nothing yet; ConstrainToBoundingBox is the switch.
  o->mBoxMin = {v[0], v[1], v[2]};
  o->mBoxMax = {v[3], v[4], v[5]};
  return 0;
}
int ConstrainToBoundingBox(lua_State* L) {
  LuaCheckArgs(L, 2, U, B);
  if (ScriptObject* o = Obj(L, 1, "Object.ConstrainToBoundingBox")) o->mbConstrainToBox = LuaArgBool(L, 2);
  return 0;
}
int SetContainerBox(lua_State* L) {
  LuaCheckArgs(L, 7, U, N, N, N, N, N, N);
  ScriptObject* o = Obj(L, 1, "Object.SetContainerBox");
  float v[6];
  if (o == nullptr || !Numbers(L, "Object.SetContainerBox", 2, 6, v)) return 0;
  o->mContainerCentre = {v[0], v[1], v[2]};
  // The axes go back to identity, so the box lines up with the world whatever it was before. The
  // last three numbers are half sizes: 5, 1, 5 describe a box of 10 by 2 by 10.
  o->mContainerAxes = kMatrix33Identity;
  o->mContainerHalf = {v[3], v[4], v[5]};
  return 0;
}
// The game thread's generator for random positions.
uint32_t gPositionRandom = 0x9E3779B9u;
// Gives a number from 0 up to but not including 1. The state steps by a multiply and an add that
// wrap at 32 bits; the low 8 bits, the weakest of such a generator, are dropped and the other 24
// scaled by 2 to the power -24. A float holds 24 bits exactly, so the result never rounds up to 1.
// The seed is fixed, so each run starts with the same sequence.
float Uniform() {
  gPositionRandom = gPositionRandom * 1664525u + 1013904223u;
  return static_cast<float>(gPositionRandom >> 8) * (1.0f / 16777216.0f);
}
int RandomPosition(lua_State* L, const char* caller, bool floor) {
  LuaCheckArgs(L, 1, U);
  ScriptObject* o = Obj(L, 1, caller);
  if (o == nullptr) return Nils(L, 3);
  const cVector3& h = o->mContainerHalf;
  // Maps 0 to 1 onto the full width: with a half size of 4, a draw of 0.75 gives 0.75 * 2 * 4 - 4
  // = 2. Separate statements keep the draws in the order x, y, z.
  const float x = Uniform() * 2.0f * h.x - h.x;
  // The floor variant stands on the lower face and draws no number for y, so it uses up two steps
  // of the generator and not three.
  const float y = floor ? -h.y : Uniform() * 2.0f * h.y - h.y;
  const float z = Uniform() * 2.0f * h.z - h.z;
  const cMatrix33& a = o->mContainerAxes;
  // The offsets are measured along the container's own axes and then added to its centre, so a
  // turned box gives positions inside the turned box.
  return PushVector(L, o->mContainerCentre + a.row[0] * x + a.row[1] * y + a.row[2] * z);
}
int GetRandomPosition(lua_State* L) { return RandomPosition(L, "Object.GetRandomPosition", false); }
int GetRandomFloorPosition(lua_State* L) { return RandomPosition(L, "Object.GetRandomFloorPosition", true); }
int CalculateJumpNormal(lua_State* L) {
  LuaCheckArgs(L, 2, U, N);
  ScriptObject* o = Obj(L, 1, "Object.CalculateJumpNormal");
  if (o == nullptr) return Nils(L, 3);
  const cPhysicsBody* vehicle = GetScriptObjectWorld().GetVehicleBody(LuaArgInt(L, 2));
  if (vehicle == nullptr) {
    LuaRefuse("Object.CalculateJumpNormal", 2, "the player has no vehicle");
    return Nils(L, 3);
  }
  // A copy, since it is scaled to a direction below and the body's velocity must stay as it is.
  cVector3 v = vehicle->mLinearVelocity;
  // A standing vehicle has no direction; the zero vector is kept, which also makes the result zero
  // instead of dividing by zero.
  if (v.LengthSquared() > 0.0f) v.Normalise();
  const cVector3 d = o->mPosition - vehicle->mPosition;
  // A vector to the side of the travel direction. The sign of its dot product with d tells on
  // which side of the vehicle the object lies.
  const cVector3 s = v.Cross({0.0f, 1.0f, 0.0f});
  const cVector3& a = o->mContainerAxes.row[1];
  // Both products are perpendicular to the travel direction and the container's up axis; the order
  // picks the side. Travelling along (0, 0, 1) with an upright container and the object at (-3, 0,
  // 0) from the vehicle, s is (-1, 0, 0), the dot product is 3 and the normal is (-1, 0, 0),
  // towards the object. With the object at (3, 0, 0) it is (1, 0, 0).
  cVector3 r = s.Dot(d) > 0.0f ? v.Cross(a) : a.Cross(v);
  if (r.LengthSquared() > 0.0f) r.Normalise();
  return PushVector(L, r);
}
int LoadSmasher(lua_State* L) {
  LuaCheckArgs(L, 2, U, S);
  ScriptObject* o = Obj(L, 1, "Object.LoadSmasher");
  const char* name = nullptr;
  // An object takes one smasher; a second call is passed over without a message and the first one
  // stays.
  if (o == nullptr || o->mpSmasher != nullptr || !LuaArgText(L, 2, "Object.LoadSmasher", 64, &name)) return LuaEcho(L);
  o->mpSmasher = Smasher::CreateByName(name, o->mPosition, o->mOrientation);
  // The listener is attached only when creation worked. After a failure mpSmasher is null, so the
  // script may try again with another name.
  if (o->mpSmasher != nullptr) o->mpSmasher->SetScriptListener(o, &ScriptObject::OnSmasherEvent);
  return LuaEcho(L);
}
int SetCollisionSound(lua_State* L) {
  LuaCheckArgs(L, 2, U, S);
  ScriptObject* o = Obj(L, 1, "Object.SetCollisionSound");
  const char* name = nullptr;
  if (o == nullptr || !LuaArgText(L, 2, "Object.SetCollisionSound", 0, &name)) return LuaEcho(L);
  o->mbCollisionSound = true;
  // The name is resolved once, now, so later hits need no lookup. Without a cue database the index
  // is -1 although the sound switch is on.
  o->mCollisionCue = SoundCueDatabase::Get() != nullptr ? SoundCueDatabase::Get()->FindCue(name) : -1;
  return LuaEcho(L);
}
int SetFakeInertiaDimensions(lua_State* L) {
  LuaCheckArgs(L, 4, U, N, N, N);
  cPhysicsBody* b = Body(Obj(L, 1, "Object.SetFakeInertiaDimensions"), "Object.SetFakeInertiaDimensions");
  float v[3];
  if (b == nullptr || !Numbers(L, "Object.SetFakeInertiaDimensions", 2, 3, v)) return 0;
  cMatrix33 inertia;
  // Uses the body's mass at this moment, so a script that wants both calls SetMass first. The box
  // has the three given dimensions and need not match the body's real shape.
  MakeBoxInertia(inertia, b->mMass, v[0], v[1], v[2]);
  b->SetInertiaTensor(inertia);
  // The world-space inertia is derived from the tensor just set; without this step it would still
  // describe the old one.
  b->UpdateWorldInertia();
  return 0;
}

// ---- Scripted objects, triggers and movement ----

bool ScriptName(lua_State* L, int index, const char* caller, const char** out) {
  // Object scripts are named by content path, so the bindings below share the check used for
  // models and bodies.
  return LuaArgContentPath(L, index, caller, out);
}
int PushObject(lua_State* L, ScriptObject* object) {
  if (object != nullptr) {
    // A null pointer pushed as light userdata would count as true in Lua; nil lets a script test
    // the result with a plain if.
    lua_pushlightuserdata(L, object);
  } else {
    lua_pushnil(L);
  }
  return 1;
}
int LoadScriptedObject(lua_State* L) {
  LuaCheckArgs(L, 1, S);
  const char* name = nullptr;
  // Loads the script without creating an object, which lets a script prepare it ahead of the first
  // CreateScriptedObject.
  if (ScriptName(L, 1, "Object.LoadScriptedObject", &name)) ScriptObject::LoadScript(name);
  return 0;
}
int CreateScriptedObject(lua_State* L) {
  LuaCheckArgs(L, 4, S, N, N, N);
  const char* name = nullptr;
  float p[3];
  // Name and position are both checked before anything is created, and either failure gives the
  // script one nil.
  if (!ScriptName(L, 1, "Object.CreateScriptedObject", &name) || !Numbers(L, "Object.CreateScriptedObject", 2, 3, p))
    return Nils(L, 1);
  return PushObject(L, ScriptObject::Create(name, {p[0], p[1], p[2]}, kMatrix33Identity));
}
int CreateScriptedObjectInParentsSpace(lua_State* L) {
  LuaCheckArgs(L, 2, U, S);
  ScriptObject* parent = Obj(L, 1, "Object.CreateScriptedObjectInParentsSpace");
  const char* name = nullptr;
  if (parent == nullptr || !ScriptName(L, 2, "Object.CreateScriptedObjectInParentsSpace", &name)) return Nils(L, 1);
  // No position is taken from the script here; where the new object stands is settled from the
  // parent.
  return PushObject(L, ScriptObject::CreateInParentsSpace(parent, name));
}
int AddChildObject(lua_State* L) {
  LuaCheckArgs(L, 2, U, U);
  ScriptObject* parent = Obj(L, 1, "Object.AddChildObject");
  // The child is looked up only when the parent is live, so a bad parent gives one message and not
  // two.
  ScriptObject* child = parent != nullptr ? Obj(L, 2, "Object.AddChildObject") : nullptr;
  if (child != nullptr) parent->AddChild(child, "Object.AddChildObject");
  return 0;
}
int CreateChildScriptedObject(lua_State* L) {
  LuaCheckArgs(L, 5, U, S, N, N, N);
  ScriptObject* parent = Obj(L, 1, "Object.CreateChildScriptedObject");
  const char* name = nullptr;
  float p[3];
  if (parent == nullptr || !ScriptName(L, 2, "Object.CreateChildScriptedObject", &name) ||
      !Numbers(L, "Object.CreateChildScriptedObject", 3, 3, p))
    return Nils(L, 1);
  // Tested before the child is created. Otherwise a full parent would leave a new object in the
  // world that belongs to nobody.
  if (parent->GetChildCount() >= ScriptObject::kMaxChildren) {
    LuaRefuse("Object.CreateChildScriptedObject", 1, "the parent already has five children");
    return Nils(L, 1);
  }
  ScriptObject* child = ScriptObject::Create(name, {p[0], p[1], p[2]}, kMatrix33Identity);
  if (child != nullptr) parent->AddChild(child, "Object.CreateChildScriptedObject");
  // A failed creation gives nil here; AddChild is skipped in that case, since it needs a live
  // child.
  return PushObject(L, child);
}
int Deactivate(lua_State* L) {
  LuaCheckArgs(L, 1, U);
  if (ScriptObject* o = Obj(L, 1, "Object.Deactivate")) o->Deactivate();
  return 0;
}
int SetUpdateRate(lua_State* L) {
  LuaCheckArgs(L, 2, U, N);
  ScriptObject* o = Obj(L, 1, "Object.SetUpdateRate");
  float period = 0.0f;
  if (o == nullptr || !LuaArgFinite(L, 2, "Object.SetUpdateRate", &period)) return 0;
  o->mUpdatePeriod = period;
  // The time gathered so far is dropped, so the first update under the new period comes a full
  // period from now.
  o->mAccumulated = 0.0f;
  return 0;
}
template <bool ScriptObject::*kFlag>
int SetFlag(lua_State* L) {
  LuaCheckArgs(L, 2, U, B);
  // One body for the update switches. The member pointer from the table names the flag, and the
  // messages share one general name.
  if (ScriptObject* o = Obj(L, 1, "Object update switch")) o->*kFlag = LuaArgBool(L, 2);
  return 0;
}
template <float ScriptObject::*kField>
int SetValue(lua_State* L) {
  LuaCheckArgs(L, 2, U, N);
  ScriptObject* o = Obj(L, 1, "Object setter");
  float value = 0.0f;
  // The float counterpart of SetFlag, used for the hit-floor threshold and the stunt radius.
  if (o != nullptr && LuaArgFinite(L, 2, "Object setter", &value)) o->*kField = value;
  return 0;
}
int CreateSphereTouchfield(lua_State* L) {
  LuaCheckArgs(L, 5, U, N, N, N, N);
  ScriptObject* o = Obj(L, 1, "Object.CreateSphereTouchfield");
  float v[4];
  if (o == nullptr || !Numbers(L, "Object.CreateSphereTouchfield", 2, 4, v)) return 0;
  // Describes the sphere only. The updates it causes have switches of their own in the table,
  // UpdateOnSphereTouchfield and UpdateOnSphereVehicleTouchfield.
  o->mbHasSphere = true;
  o->mSphereOffset = {v[0], v[1], v[2]};
  o->mSphereRadius = v[3];
  return 0;
}
int SetTouchfieldType(lua_State* L) {
  LuaCheckArgs(L, 2, U, N);
  ScriptObject* o = Obj(L, 1, "Object.SetTouchfieldType");
  if (o != nullptr) o->mTouchfieldType = LuaArgInt(L, 2);
  return 0;
}
template <int32_t ScriptObject::*kField>
int GetPlayerField(lua_State* L) {
  LuaCheckArgs(L, 1, U);
  ScriptObject* o = Obj(L, 1, "Object.GetLast...Driver");
  // A refused object gives -1 and not nil, so the script can compare the result as a number on
  // either route.
  lua_pushnumber(L, o != nullptr ? o->*kField : -1);
  return 1;
}
int UpdateOnTotalMovement(lua_State* L) {
  LuaCheckArgs(L, 3, U, B, N);
  ScriptObject* o = Obj(L, 1, "Object.UpdateOnTotalMovement");
  float radius = 0.0f;
  if (o == nullptr || !LuaArgFinite(L, 3, "Object.UpdateOnTotalMovement", &radius)) return 0;
  o->mbTotalMovement = LuaArgBool(L, 2);
  o->mMovementRadius = radius;
  // The movement is measured from where the object stands now. Calling this again sets a new
  // starting point, also when the update is being switched off.
  o->mMovementStart = o->mPosition;
  return 0;
}
int SetStuntWatchScore(lua_State* L) {
  LuaCheckArgs(L, 2, U, N);
  if (ScriptObject* o = Obj(L, 1, "Object.SetStuntWatchScore")) o->mStuntScore = LuaArgInt(L, 2);
  return 0;
}
int SendEventToObject(lua_State* L) {
  LuaCheckArgs(L, 2, U, N);
  // There is room for one message. A second one sent before the first is taken replaces it, and
  // the object hears only the later number.
  if (ScriptObject* o = Obj(L, 1, "Object.SendEventToObject")) o->mPendingMessage = LuaArgInt(L, 2);
  return 0;
}
int SetCollected(lua_State* L) {
  LuaCheckArgs(L, 2, U, N);
  // Sends 2 to the object's map entity; SetDestroyed differs only in sending 3.
  if (ScriptObject* o = Obj(L, 1, "Object.SetCollected")) o->SendToMapEntity(2);
  return 0;
}
int SetDestroyed(lua_State* L) {
  LuaCheckArgs(L, 2, U, N);
  if (ScriptObject* o = Obj(L, 1, "Object.SetDestroyed")) o->SendToMapEntity(3);
  return 0;
}
template <bool kCrash>
int UpdateOnPlayer(lua_State* L) {
  LuaCheckArgs(L, 3, U, N, B);
  ScriptObject* o = Obj(L, 1, kCrash ? "Object.UpdateOnPlayerCrash" : "Object.UpdateOnPlayerRespot");
  // False in the table means the respot and true the crash. The player number goes on unchecked
  // and the last argument switches the watch on or off.
  if (o != nullptr) o->WatchPlayer(LuaArgInt(L, 2), kCrash, LuaArgBool(L, 3));
  return 0;
}
int SetTaggedEntityTouchfieldName(lua_State* L) {
  LuaCheckArgs(L, 2, U, S);
  ScriptObject* o = Obj(L, 1, "Object.SetTaggedEntityTouchfieldName");
  const char* tag = nullptr;
  // Only the hash is kept, so Lua may collect the string afterwards. Matching by hash means the
  // name must be spelt as the tagged entity's is.
  if (o != nullptr && LuaArgText(L, 2, "Object.SetTaggedEntityTouchfieldName", 0, &tag)) o->mTagHash = HashName(tag);
  return 0;
}
int GetNearestDriver(lua_State* L) {
  LuaCheckArgs(L, 1, U);
  ScriptObject* o = Obj(L, 1, "Object.GetNearestDriver");
  int32_t best = -1;
  // Also the distance returned when nobody is found, together with -1. A refused object skips the
  // loop and gives the same pair, so there are two numbers on each route.
  float bestDistance = 99999.0f;
  ScriptObjectWorld& world = GetScriptObjectWorld();
  for (int32_t slot = 0; o != nullptr && slot < ScriptObjectWorld::kMaxPlayers; ++slot) {
    cVector3 p;
    // Slots without a player, or whose vehicle gives no position, are passed over before p is
    // read.
    if (!world.HasPlayer(slot) || !world.GetVehiclePosition(slot, &p)) continue;
    const float d = (p - o->mPosition).Length();
    // The first player found is taken whatever the distance, even beyond 99999. After that only a
    // smaller distance wins, so ties go to the lower slot: distances 12, 7 and 7 in slots 0, 1 and
    // 2 give slot 1.
    if (best < 0 || d < bestDistance) {
      best = slot;
      bestDistance = d;
    }
  }
  lua_pushnumber(L, best);
  lua_pushnumber(L, bestDistance);
  return 2;
}
int GetPosition(lua_State* L) {
  LuaCheckArgs(L, 1, U);
  ScriptObject* o = Obj(L, 1, "Object.GetPosition");
  return o != nullptr ? PushVector(L, o->GetPosition()) : Nils(L, 3);
}
int GetUpVector(lua_State* L) {
  LuaCheckArgs(L, 1, U);
  ScriptObject* o = Obj(L, 1, "Object.GetUpVector");
  // The rows of the orientation are the object's axes in the world, and row 1 is up.
  return o != nullptr ? PushVector(L, o->GetOrientation().row[1]) : Nils(L, 3);
}
int GetLookUpVector(lua_State* L) {
  LuaCheckArgs(L, 1, U);
  ScriptObject* o = Obj(L, 1, "Object.GetLookUpVector");
  if (o == nullptr) return Nils(L, 6);
  // The look vector is pushed first and the up vector second. This call's count is not kept; the 3
  // in the next line stands for it.
  PushVector(L, o->GetOrientation().row[2]);
  return 3 + PushVector(L, o->GetOrientation().row[1]);
}
int TransformToWorldPosition(lua_State* L) {
  LuaCheckArgs(L, 4, U, N, N, N);
  ScriptObject* o = Obj(L, 1, "Object.TransformToWorldPosition");
  float v[3];
  if (o == nullptr || !Numbers(L, "Object.TransformToWorldPosition", 2, 3, v)) return Nils(L, 3);
  // The vector stands left of the matrix because the axes are its rows: a local (0, 1, 0) gives
  // row 1 plus the object's position.
  return PushVector(L, cVector3{v[0], v[1], v[2]} * o->GetOrientation() + o->GetPosition());
}
int RotateToFace(lua_State* L) {
  LuaCheckArgs(L, 4, U, N, N, N);
  ScriptObject* o = Obj(L, 1, "Object.RotateToFace");
  float v[3];
  if (o == nullptr || !Numbers(L, "Object.RotateToFace", 2, 3, v)) return 0;
  cVector3 f = cVector3{v[0], v[1], v[2]} - o->mPosition;
  // A target this close gives no dependable direction and a zero length could not be normalised,
  // so the object keeps its orientation.
  if (f.Length() < 0.1f) return 0;
  f.Normalise();
  // World up crossed with the facing direction gives the side axis. For a target along (0, 0, 1)
  // it is (1, 0, 0), and the rows come out as the identity.
  cVector3 x = cVector3{0.0f, 1.0f, 0.0f}.Cross(f);
  // Straight up or down: any side axis will do.
  if (x.LengthSquared() < 1e-12f) x = {1.0f, 0.0f, 0.0f};
  // The product is shorter than 1 whenever the target is not level with the object, so it is
  // scaled before it becomes a row.
  x.Normalise();
  o->mOrientation.row[0] = x;
  // Both factors are unit vectors at right angles, so this row needs no scaling. For a target
  // straight above, f is (0, 1, 0), x the fallback (1, 0, 0) and this row (0, 0, -1).
  o->mOrientation.row[1] = f.Cross(x);
  o->mOrientation.row[2] = f;
  return 0;
}
int MoveToTarget(lua_State* L) {
  LuaCheckArgs(L, 5, U, N, N, N, N);
  ScriptObject* o = Obj(L, 1, "Object.MoveToTarget");
  float v[4];
  // The first number is passed on its own and the next three are the target point, so the target
  // begins at argument 3 of the script call.
  if (o != nullptr && Numbers(L, "Object.MoveToTarget", 2, 4, v)) o->MoveToTarget(v[0], {v[1], v[2], v[3]});
  return 0;
}
int StopMovingToTarget(lua_State* L) {
  LuaCheckArgs(L, 1, U);
  // Only the moving flag is cleared; the object stays where it has got to.
  if (ScriptObject* o = Obj(L, 1, "Object.StopMovingToTarget")) o->mbMoving = false;
  return 0;
}

// ---- Particle effects, ragdolls, ropes and trash bikes ----

// Says once per name that something the binding needs is missing.
template <typename T>
T* Need(T* thing, const char* caller, const char* what, bool* said) {
  // The flag is set at the first miss and stays set, so a script that calls each frame does not
  // fill the log. The null is still returned every time, and callers must test it.
  if (thing == nullptr && !*said) {
    DebugPrintf("%s: %s; nothing is done\n", caller, what);
    *said = true;
  }
  return thing;
}
cPhysicsBody* FirstVehicle(const char* caller, bool* said) {
  // Slot 0 is the first player. The flag belongs to the calling binding, so each binding reports
  // the missing vehicle once for itself.
  return Need(GetScriptObjectWorld().GetVehicleBody(0), caller, "there is no first player's vehicle", said);
}

int CreateParticleEffect(lua_State* L) {
  LuaCheckArgs(L, 3, U, N, S);
  ScriptObject* o = Obj(L, 1, "Object.CreateParticleEffect");
  const char* name = nullptr;
  // The slot number is handed to the object as it comes. The other particle functions reach the
  // effect later through the same number.
  if (o != nullptr && LuaArgText(L, 3, "Object.CreateParticleEffect", 0, &name)) o->CreateEffect(LuaArgInt(L, 2), name);
  return LuaEcho(L);
}
int SetParticleEffectActive(lua_State* L) {
  LuaCheckArgs(L, 3, U, N, B);
  ScriptObject* o = Obj(L, 1, "Object.SetParticleEffectActive");
  if (o == nullptr) return LuaEcho(L);
  // EffectSlot gets the caller's name for its own message, so an unusable slot needs no further
  // message here.
  if (ParticleEffect* e = o->EffectSlot(LuaArgInt(L, 2), "Object.SetParticleEffectActive"))
    e->SetActive(LuaArgBool(L, 3) ? 1 : 0);
  return LuaEcho(L);
}
int SetParticleEffectPosition(lua_State* L) {
  LuaCheckArgs(L, 5, U, N, N, N, N);
  ScriptObject* o = Obj(L, 1, "Object.SetParticleEffectPosition");
  float v[3];
  ParticleEffect* e = o != nullptr ? o->EffectSlot(LuaArgInt(L, 2), "Object.SetParticleEffectPosition") : nullptr;
  // The position begins at argument 3, after the handle and the slot. It is read only when there
  // is an effect to move.
  if (e != nullptr && Numbers(L, "Object.SetParticleEffectPosition", 3, 3, v)) e->SetPosition({v[0], v[1], v[2]});
  return LuaEcho(L);
}
int SetParticleEffectAutoPositionUpdate(lua_State* L) {
  LuaCheckArgs(L, 3, U, N, B);
  ScriptObject* o = Obj(L, 1, "Object.SetParticleEffectAutoPositionUpdate");
  const int32_t slot = LuaArgInt(L, 2);
  if (o == nullptr) return LuaEcho(L);
  // The flag is kept per slot, so it can be set without an effect being there yet; that is why
  // only the range is tested. For a bad index EffectSlot is called for its message alone, and the
  // array is not touched.
  if (slot < 0 || slot >= ScriptObject::kEffectSlots) {
    o->EffectSlot(slot, "Object.SetParticleEffectAutoPositionUpdate");
    return LuaEcho(L);
  }
  o->mbEffectFollows[slot] = LuaArgBool(L, 3);
  return LuaEcho(L);
}
int SetParticleEffectOrientation(lua_State* L) {
  LuaCheckArgs(L, 5, U, N, N, N, N);
  ScriptObject* o = Obj(L, 1, "Object.SetParticleEffectOrientation");
  float v[3];
  ParticleEffect* e = o != nullptr ? o->EffectSlot(LuaArgInt(L, 2), "Object.SetParticleEffectOrientation") : nullptr;
  // Three numbers describe the orientation here; SetParticleEffectOrientationLookUp takes two
  // vectors for it.
  if (e != nullptr && Numbers(L, "Object.SetParticleEffectOrientation", 3, 3, v)) e->SetOrientation({v[0], v[1], v[2]});
  return LuaEcho(L);
}
int SetParticleEffectOrientationLookUp(lua_State* L) {
  LuaCheckArgs(L, 8, U, N, N, N, N, N, N, N);
  ScriptObject* o = Obj(L, 1, "Object.SetParticleEffectOrientationLookUp");
  float v[6];
  ParticleEffect* e =
      o != nullptr ? o->EffectSlot(LuaArgInt(L, 2), "Object.SetParticleEffectOrientationLookUp") : nullptr;
  // Arguments 3 to 5 are the look vector and 6 to 8 the up vector, the order in which
  // GetLookUpVector returns them, so a script can pass its six results on.
  if (e != nullptr && Numbers(L, "Object.SetParticleEffectOrientationLookUp", 3, 6, v))
    e->SetOrientationLookUp({v[0], v[1], v[2]}, {v[3], v[4], v[5]});
  return LuaEcho(L);
}
int CreateRagdoll(lua_State* L) {
  LuaCheckArgs(L, 1, U);
  // Other ragdoll bindings report a missing ragdoll until the shared rig has one, so this comes
  // first in a script.
  if (ScriptObject* o = Obj(L, 1, "Object.CreateRagdoll")) o->CreateRagdollHolds();
  return 0;
}
int CreateRopeForRagdoll(lua_State* L) {
  LuaCheckArgs(L, 1, U);
  // One flag for each missing thing: the vehicle and the ragdoll are looked up before either is
  // tested, so both can be reported by the same call.
  static bool sSaidVehicle = false, sSaidRagdoll = false;
  ScriptObject* o = Obj(L, 1, "Object.CreateRopeForRagdoll");
  if (o == nullptr) return 0;
  cPhysicsBody* vehicle = FirstVehicle("Object.CreateRopeForRagdoll", &sSaidVehicle);
  Ragdoll* ragdoll = Need(GetScriptRig().mpRagdoll, "Object.CreateRopeForRagdoll",
                          "there is no ragdoll (CreateRagdoll)", &sSaidRagdoll);
  // The rope needs a body at each end, the first player's vehicle and one part of the ragdoll, so
  // it is made only when both are there.
  if (vehicle != nullptr && ragdoll != nullptr)
    o->MakeRope(vehicle, {0.0f, 0.2f, -1.0f}, &ragdoll->mParts[3], {0.0f, 0.0f, 0.0f}, 4.0f);
  return 0;
}
// The bike's and the pinata's ropes are made elsewhere: only the object is
// checked.
int CreateRopeForBike(lua_State* L) {
  LuaCheckArgs(L, 1, U);
  Obj(L, 1, "Object.CreateRopeForBike");
  return 0;
}
// At file level because AttachRagdoll and AttachRagdollWithRope share it: the missing ragdoll is
// reported once for the two together.
bool gSaidAttachNoRagdoll = false;
// Reads argument 2 of the calling binding from the same stack, so both callers must keep that
// number in second place.
void Attach(lua_State* L, ScriptObject* o) {
  if (Need(GetScriptRig().mpRagdoll, "Object.AttachRagdoll", "there is no ragdoll (CreateRagdoll)",
           &gSaidAttachNoRagdoll) != nullptr)
    o->AttachRagdoll(LuaArgInt(L, 2));
}
int AttachRagdoll(lua_State* L) {
  LuaCheckArgs(L, 2, U, N);
  if (ScriptObject* o = Obj(L, 1, "Object.AttachRagdoll")) Attach(L, o);
  return 0;
}
int GiveRagdollNudgeInRightDirection(lua_State* L) {
  LuaCheckArgs(L, 1, U);
  static bool sSaidVehicle = false, sSaidRagdoll = false;
  ScriptObject* o = Obj(L, 1, "Object.GiveRagdollNudgeInRightDirection");
  // The tests stop at the first miss: without a vehicle the ragdoll is not looked at, and its
  // message waits for a later call.
  if (o != nullptr && FirstVehicle("Object.GiveRagdollNudgeInRightDirection", &sSaidVehicle) != nullptr &&
      Need(GetScriptRig().mpRagdoll, "Object.GiveRagdollNudgeInRightDirection", "there is no ragdoll", &sSaidRagdoll) !=
          nullptr)
    o->NudgeRagdoll();
  return 0;
}
int AttachRagdollWithRope(lua_State* L) {
  LuaCheckArgs(L, 2, U, N);
  static bool sSaidRope = false;
  ScriptObject* o = Obj(L, 1, "Object.AttachRagdollWithRope");
  if (o == nullptr) return 0;
  Attach(L, o);
  // The object needs a rope of its own by now, such as the one from CreateRopeForRagdoll. Putting
  // it into the physics and setting the flag belong together, so that the flag tells whether it is
  // taking part.
  if (Rope* rope = Need(o->GetRope(), "Object.AttachRagdollWithRope", "the object has no rope", &sSaidRope)) {
    rope->AddToPhysics();
    o->mbRopeAttached = true;
  }
  return 0;
}
int DetachRagdoll(lua_State* L) {
  LuaCheckArgs(L, 1, U);
  // Needs no ragdoll check here; the object is told to let go and settles the rest.
  if (ScriptObject* o = Obj(L, 1, "Object.DetachRagdoll")) o->DetachRagdoll();
  return 0;
}
int CreateScriptTrashBike(lua_State* L) {
  LuaCheckArgs(L, 1, U);
  static bool sSaid = false;
  ScriptObject* o = Obj(L, 1, "Object.CreateScriptTrashBike");
  // The vehicle has to exist before the bike is made. RespotScriptTrashBike later looks for the
  // bike in the shared rig.
  if (o != nullptr && FirstVehicle("Object.CreateScriptTrashBike", &sSaid) != nullptr) o->CreateTrashBike();
  return 0;
}
int AttachScriptTrashBike(lua_State* L) {
  LuaCheckArgs(L, 1, U);
  static bool sSaid = false;
  ScriptObject* o = Obj(L, 1, "Object.AttachScriptTrashBike");
  if (o == nullptr) return 0;
  // The same step as for the ragdoll's rope, but recorded in a flag of its own, so the two
  // attachments are told apart.
  if (Rope* rope = Need(o->GetRope(), "Object.AttachScriptTrashBike", "the object has no rope", &sSaid)) {
    rope->AddToPhysics();
    o->mbTrashRopeAttached = true;
  }
  return 0;
}
int DetachScriptTrashBike(lua_State* L) {
  LuaCheckArgs(L, 1, U);
  static bool sSaid = false;
  ScriptObject* o = Obj(L, 1, "Object.DetachScriptTrashBike");
  if (o == nullptr) return 0;
  // Cleared before the rope is looked for, so the object counts as detached even when the rope is
  // gone.
  o->mbTrashRopeAttached = false;
  if (Rope* rope = Need(o->GetRope(), "Object.DetachScriptTrashBike", "the object has no rope", &sSaid))
    rope->RemoveFromPhysics();
  return 0;
}
int RespotScriptTrashBike(lua_State* L) {
  LuaCheckArgs(L, 1, U);
  static bool sSaid = false;
  ScriptObject* o = Obj(L, 1, "Object.RespotScriptTrashBike");
  // The bike lives in the rig that the scripted objects share, so the test asks for it there and
  // not on this object.
  if (o != nullptr &&
      Need(GetScriptRig().mpTrashBike, "Object.RespotScriptTrashBike", "there is no trash bike", &sSaid) != nullptr)
    o->RespotTrashBike();
  return 0;
}
int CreateScriptDanglingTarget(lua_State* L) {
  LuaCheckArgs(L, 3, U, N, N);
  ScriptObject* o = Obj(L, 1, "Object.CreateScriptDanglingTarget");
  float drop = 0.0f;
  // The drop must be finite since it places the target; the last argument is a plain integer and
  // goes on as it comes.
  if (o != nullptr && LuaArgFinite(L, 2, "Object.CreateScriptDanglingTarget", &drop))
    o->CreateDanglingTarget(drop, LuaArgInt(L, 3));
  return 0;
}
int AttachRagdollPassenger(lua_State* L) {
  // Only the object is checked; the clip is read as it comes.
  LuaCheckArgs(L, 1, U);
  static bool sSaidVehicle = false, sSaidRagdoll = false, sSaidCharacter = false;
  ScriptObject* o = Obj(L, 1, "Object.AttachRagdollPassenger");
  if (o == nullptr || FirstVehicle("Object.AttachRagdollPassenger", &sSaidVehicle) == nullptr) return 0;
  // Vehicle, ragdoll and character are tested in turn, and the first one missing ends the call.
  // The three flags above give each its own single message.
  if (Need(GetScriptRig().mpRagdoll, "Object.AttachRagdollPassenger", "there is no ragdoll", &sSaidRagdoll) ==
          nullptr ||
      Need(o->mpCharacter, "Object.AttachRagdollPassenger", "the object has no character", &sSaidCharacter) == nullptr)
    return 0;
  // The clip is argument 2, read only now that everything it needs is present.
  o->AttachPassenger(LuaArgInt(L, 2));
  return 0;
}
int DetachRagdollPassenger(lua_State* L) {
  LuaCheckArgs(L, 1, U);
  if (ScriptObject* o = Obj(L, 1, "Object.DetachRagdollPassenger")) o->DetachPassenger();
  return 0;
}
int FreeRagdollPassengerFromConstraints(lua_State* L) {
  LuaCheckArgs(L, 1, U);
  ScriptObject* o = Obj(L, 1, "Object.FreeRagdollPassengerFromConstraints");
  // The ragdoll is shared between objects, so one that does not hold it must not release the holds
  // of another.
  if (o != nullptr && o->HoldsRagdoll()) o->FreePassengerHolds();
  return 0;
}

// The names scripts see. Some functions stand under two names, such as LoadModel and LoadKestro or
// the bike's and the pinata's ropes, so a change to one function changes both. The null pair ends
// the loop in RegisterLuaObjectTable.
const luaL_Reg kObjectTable[] = {
    {"LoadModel", &LoadModel},
    {"FreeModel", &FreeModel},
    {"LoadKestro", &LoadModel},
    {"LoadModelWithCollision", &LoadModelWithCollision},
    {"LoadCollisionModel", &LoadCollisionModel},
    {"LoadPhysicsConstraints", &LoadPhysicsConstraints},
    {"SetModelSwitchOffDistance", &SetModelSwitchOffDistance},
    {"SetKestroSwitchOffDistance", &SetModelSwitchOffDistance},
    {"SetCharacterSwitchOffDistance", &SetCharacterSwitchOffDistance},
    {"SetModel", &SetModel},
    {"SetKestro", &SetModel},
    {"ClearModel", &ClearModel},
    {"ClearBob", &ClearBob},
    {"SetBob", &SetBob},
    {"SetModelTintARGB", &SetModelTintARGB},
    {"CreateRotation", &CreateRotation},
    {"SetRotation", &SetRotation},
    {"LoadCharacter", &LoadCharacter},
    {"SetCharacter", &SetCharacter},
    {"ClearCharacter", &ClearCharacter},
    {"CreateAnimationManager", &CreateAnimationManager<false>},
    {"CreateRagdollAnimationManager", &CreateAnimationManager<true>},
    {"PlayAnimation", &PlayAnimation},
    {"PlayAnimationLooped", &PlayAnimationLooped},
    {"StopAnimation", &StopAnimation},
    {"AddToCamBox", &AddToCamBox},
    {"AddShadow", &AddShadow},
    {"RemoveShadow", &RemoveShadow},
    {"SetShadowParams", &SetShadowParams},
    {"SetShakingPlant", &SetShakingPlant},
    {"SetShaking", &SetShaking},
    {"CreatePhysicalBody", &CreatePhysicalBody},
    {"DestroyPhysicalBody", &DestroyPhysicalBody},
    {"SetBodyIsVolatile", &SetBodyIsVolatile},
    {"ResetPhysicalBodyPosition", &ResetPhysicalBodyPosition},
    {"ApplyForce", &ApplyForce},
    {"SetHardness", &SetBodyValue<&cPhysicsBody::mHardness>},
    {"SetFriction", &SetBodyValue<&cPhysicsBody::mFriction>},
    {"SetMass", &SetMass},
    {"SetInfiniteMass", &SetInfiniteMass},
    {"SetDoNotMove", &SetDoNotMove},
    {"SetResistance", &SetResistance},
    {"SetAngResistance", &SetAngResistance},
    {"SetGravityMultiplier", &SetGravityMultiplier},
    {"SetDeactivationSpeed", &SetDeactivationSpeed},
    {"SetCriticalHitSpeed", &SetCriticalHitSpeed},
    {"ActivatePhysics", &ActivatePhysics},
    {"DeactivatePhysics", &DeactivatePhysics},
    {"SetNoMovementDeactivationTime", &SetBodyValue<&cPhysicsBody::mNoMovementDeactivationTime>},
    {"SetBoundingBox", &SetBoundingBox},
    {"ConstrainToBoundingBox", &ConstrainToBoundingBox},
    {"SetContainerBox", &SetContainerBox},
    {"GetRandomPosition", &GetRandomPosition},
    {"GetRandomFloorPosition", &GetRandomFloorPosition},
    {"CalculateJumpNormal", &CalculateJumpNormal},
    {"LoadSmasher", &LoadSmasher},
    {"SetCollisionSound", &SetCollisionSound},
    {"SetFakeInertiaDimensions", &SetFakeInertiaDimensions},
    {"LoadScriptedObject", &LoadScriptedObject},
    {"CreateScriptedObject", &CreateScriptedObject},
    {"CreateScriptedObjectInParentsSpace", &CreateScriptedObjectInParentsSpace},
    {"AddChildObject", &AddChildObject},
    {"CreateChildScriptedObject", &CreateChildScriptedObject},
    {"Deactivate", &Deactivate},
    {"SetUpdateRate", &SetUpdateRate},
    {"UpdateOnAnimFinished", &SetFlag<&ScriptObject::mbAnimFinished>},
    {"UpdateOnCollision", &SetFlag<&ScriptObject::mbCollision>},
    {"UpdateOnPhysicalBodyHitFloor", &SetFlag<&ScriptObject::mbFloorHit>},
    {"SetPhysicalBodyHitFloorVelocityThreshold", &SetValue<&ScriptObject::mFloorHitThreshold>},
    {"CreateSphereTouchfield", &CreateSphereTouchfield},
    {"SetTouchfieldType", &SetTouchfieldType},
    {"UpdateOnSphereTouchfield", &SetFlag<&ScriptObject::mbTouchfield>},
    {"UpdateOnSphereVehicleTouchfield", &SetFlag<&ScriptObject::mbVehicleTouchfield>},
    {"GetLastTouchfieldDriver", &GetPlayerField<&ScriptObject::mLastTouchfieldPlayer>},
    {"UpdateOnTotalMovement", &UpdateOnTotalMovement},
    {"UpdateOnStuntWatch", &SetFlag<&ScriptObject::mbStuntWatch>},
    {"SetStuntWatchScore", &SetStuntWatchScore},
    {"SetStuntWatchRadius", &SetValue<&ScriptObject::mStuntRadius>},
    {"GetLastStuntWatchDriver", &GetPlayerField<&ScriptObject::mLastStuntPlayer>},
    {"UpdateOnReceiveMessage", &SetFlag<&ScriptObject::mbMessages>},
    {"SendEventToObject", &SendEventToObject},
    {"SetCollected", &SetCollected},
    {"SetDestroyed", &SetDestroyed},
    {"UpdateOnPlayerRespot", &UpdateOnPlayer<false>},
    {"UpdateOnPlayerCrash", &UpdateOnPlayer<true>},
    {"UpdateOnHitTaggedEntityTouchfield", &SetFlag<&ScriptObject::mbTagged>},
    {"SetTaggedEntityTouchfieldName", &SetTaggedEntityTouchfieldName},
    {"GetNearestDriver", &GetNearestDriver},
    {"GetPosition", &GetPosition},
    {"GetUpVector", &GetUpVector},
    {"GetLookUpVector", &GetLookUpVector},
    {"TransformToWorldPosition", &TransformToWorldPosition},
    {"RotateToFace", &RotateToFace},
    {"MoveToTarget", &MoveToTarget},
    {"StopMovingToTarget", &StopMovingToTarget},
    {"CreateParticleEffect", &CreateParticleEffect},
    {"SetParticleEffectActive", &SetParticleEffectActive},
    {"SetParticleEffectPosition", &SetParticleEffectPosition},
    {"SetParticleEffectAutoPositionUpdate", &SetParticleEffectAutoPositionUpdate},
    {"SetParticleEffectOrientation", &SetParticleEffectOrientation},
    {"SetParticleEffectOrientationLookUp", &SetParticleEffectOrientationLookUp},
    {"CreateRagdoll", &CreateRagdoll},
    {"CreateRopeForRagdoll", &CreateRopeForRagdoll},
    {"CreateRopeForBike", &CreateRopeForBike},
    {"CreateRopeForPinata", &CreateRopeForBike},
    {"AttachRagdoll", &AttachRagdoll},
    {"GiveRagdollNudgeInRightDirection", &GiveRagdollNudgeInRightDirection},
    {"AttachRagdollWithRope", &AttachRagdollWithRope},
    {"DetachRagdoll", &DetachRagdoll},
    {"CreateScriptTrashBike", &CreateScriptTrashBike},
    {"AttachScriptTrashBike", &AttachScriptTrashBike},
    {"DetachScriptTrashBike", &DetachScriptTrashBike},
    {"RespotScriptTrashBike", &RespotScriptTrashBike},
    {"CreateScriptDanglingTarget", &CreateScriptDanglingTarget},
    {"AttachRagdollPassenger", &AttachRagdollPassenger},
    {"DetachRagdollPassenger", &DetachRagdollPassenger},
    {"FreeRagdollPassengerFromConstraints", &FreeRagdollPassengerFromConstraints},
    {nullptr, nullptr},
};

}  // namespace

void RegisterLuaObjectTable(lua_State* state) {
  // The hooks go in before the table exists, so no script can create an object without them.
  InstallScriptObjectHooks();
  lua_pushstring(state, "Object");
  // An Object table that is already there is reused, so functions put in it by other code survive.
  // The raw read keeps a metatable on the globals from interfering.
  lua_rawget(state, LUA_GLOBALSINDEX);
  if (!lua_istable(state, -1)) {
    // What was found is no table, usually nil; it is popped so that the new table takes its place
    // on the stack.
    lua_pop(state, 1);
    lua_newtable(state);
    lua_pushstring(state, "Object");
    // lua_settable pops the value it stores, so a second reference is pushed for it and the table
    // itself stays on top for the loop.
    lua_pushvalue(state, -2);
    lua_settable(state, LUA_GLOBALSINDEX);
  }
  for (const luaL_Reg* entry = kObjectTable; entry->name != nullptr; ++entry) {
    lua_pushstring(state, entry->name);
    lua_pushcclosure(state, entry->func, 0);
    // With the name at -2 and the function at -1, the table is at -3. The call pops those two, so
    // the index holds for each entry.
    lua_settable(state, -3);
  }
  // Removes the table left by either route above, so the caller's stack is as it was.
  lua_pop(state, 1);
}
