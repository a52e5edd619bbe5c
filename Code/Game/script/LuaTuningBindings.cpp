// The tuning script functions (see LuaTuningBindings.h).
#include "script/LuaTuningBindings.h"

#include <cmath>

#include <lua.hpp>

#include "Kiln/DebugOutput.h"
#include "anim/JigPhysics.h"
#include "anim/JigTests.h"
#include "core/lua/Lua.h"
#include "core/shell/Shell.h"
#include "game/controls/Controls.h"
#include "game/session/Session.h"
#include "physics/sim/cSimWorld.h"
#include "physics/vehicle/cSCBModel.h"
#include "render/camera/Camera.h"
#include "script/ScriptArgs.h"
#include "vehicles/Rider.h"
#include "vehicles/Vehicle.h"
#include "worldfx/cameras/cCameraDirector.h"
#include "worldfx/view/Viewport.h"
#include "worldfx/view/ViewportOps.h"

namespace {

// Lets scripts change simulation, light physics, riding and crash values while the game runs. Most
// functions read one argument, refuse what cannot be used, find the object concerned and write the
// value or call its setter. The riding functions share the template SetRide, which finds player
// 0's bike and hands it to a small setter; the crash times share SetCrashTime, which writes one
// field of the global tweaks. RegisterLuaTuningBindings then binds everything from the two arrays
// at the end.
constexpr int N = kLuaTypeNumber;
constexpr int B = kLuaTypeBoolean;

// ---- Simulation -------------------------------------------------------------------------

int EnableCrashFn(lua_State* L) {
  LuaCheckArgs(L, 1, B);
  SetEnableCrash(LuaArgBool(L, 1));
  return 0;
}

int EnableDeactivationFn(lua_State* L) {
  LuaCheckArgs(L, 1, B);
  SetEnableDeactivation(LuaArgBool(L, 1));
  return 0;
}

// The setter refuses a rate below 1 (the substep is its reciprocal) or one
// that would flood a frame.
int PhysicsFrequencyFn(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  // The number goes on unfiltered, so the setter sees NaN, infinity and out-of-range values and
  // does the refusing.
  SetPhysicsFrequency(lua_tonumber(L, 1));
  return 0;
}

int PhysicsScaleFn(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  // As with the frequency, refusing a scale that is not finite is left to the setter.
  SetPhysicsScale(lua_tonumber(L, 1));
  return 0;
}

// Straight down or up only: x and z are always 0.
int SetGravityFn(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  float y = 0.0f;
  // The whole vector is replaced, and only after the number passed: SetGravity(-9.8) stores (0,
  // -9.8, 0). A missing argument reads as 0, which is finite, and so sets zero gravity.
  if (LuaArgFinite(L, 1, "SetGravity", &y)) WorldGravity = cVector3(0.0f, y, 0.0f);
  return 0;
}

// ---- Light physics and its test objects -------------------------------------------------

int JigPhysicsSetIterationsFn(lua_State* L) {
  LuaCheckArgs(L, 2, N, N);
  JigPhysicsSetIterations(GetWorldJigPhysics(), LuaArgInt(L, 1), LuaArgInt(L, 2));
  return 0;
}

int JigPhysicsSetTimeScaleFn(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  JigPhysicsSetTimeScale(GetWorldJigPhysics(), LuaArgFloat(L, 1));
  return 0;
}

int JigRagdollRenderDebugFn(lua_State* L) {
  LuaCheckArgs(L, 1, B);
  JigRagdollRenderDebug(LuaArgBool(L, 1));
  return 0;
}

// In front of viewport 0's current camera.
int JigTestCreateBlobFn(lua_State*) {
  Viewport* viewport = ViewportOps::Find(0, "JigTestCreateBlob");
  // Each step of the chain may be null and carries the null on, so one test of the camera covers a
  // missing viewport, director or camera.
  const cCameraDirector* director = viewport != nullptr ? viewport->GetCameraDirector() : nullptr;
  const RenderCamera* camera = director != nullptr ? director->GetRenderCamera() : nullptr;
  if (camera == nullptr) {
    // Speaks only when the viewport was found; Find was given the caller's name for the other
    // case.
    if (viewport != nullptr) DebugPrintf("JigTestCreateBlob: viewport 0 has no camera; nothing made\n");
    return 0;
  }
  JigTestCreateBlob(GetWorldJigPhysics(), camera->mEye, camera->mRotation);
  return 0;
}

int JigTestDestroyAllBlobsFn(lua_State*) {
  JigTestDestroyAllBlobs(GetWorldJigPhysics());
  return 0;
}

// The player number is the last argument.
int JigTestCreateRagdollFn(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  // Index -1 is valid only when the stack holds something, hence the test of the count first.
  // Without arguments the slot is 0, the first player.
  const double raw = lua_gettop(L) > 0 ? lua_tonumber(L, -1) : 0.0;
  // Converting a double that does not fit an int32_t is undefined, so the size is tested before
  // the cast. 2.9 gives slot 2, while NaN or 1e12 gives -1, which the slot test below turns into
  // no player.
  const int32_t slot = std::isfinite(raw) && std::fabs(raw) < 1.0e9 ? static_cast<int32_t>(raw) : -1;
  Player* player = slot >= 0 && slot < GameSession::kMaxPlayers ? GetGameSession().GetPlayer(slot) : nullptr;
  Vehicle* vehicle = player != nullptr ? player->GetVehicle() : nullptr;
  const cPhysicalObject* body = vehicle != nullptr ? vehicle->GetHandlingModel() : nullptr;
  if (body == nullptr) {
    // The argument was read from the top of the stack, so its number is the count of arguments.
    LuaRefuse("JigTestCreateRagdoll", lua_gettop(L), "no such player with a vehicle; nothing made");
    return 0;
  }
  JigTestCreateRagdoll(GetWorldJigPhysics(), body->mPosition, body->mRotation);
  return 0;
}

int JigTestDestroyAllRagdollsFn(lua_State*) {
  JigTestDestroyAllRagdolls();
  return 0;
}

// ---- Riding values of player 0 ----------------------------------------------------------

// Player 0's stunt-bike model, or null with a message: the other handling
// models have none of these values.
cSCBModel* BikeModel(const char* caller) {
  Player* player = GetGameSession().GetPlayer(0);
  Vehicle* vehicle = player != nullptr ? player->GetVehicle() : nullptr;
  // The cast gives null for another kind of handling model as well as for a missing one, so
  // callers have a single null to test.
  auto* model = vehicle != nullptr ? dynamic_cast<cSCBModel*>(vehicle->GetHandlingModel()) : nullptr;
  // A missing player leaves the vehicle null too and is therefore reported as having no vehicle.
  if (model == nullptr)
    DebugPrintf("%s: player 0 has no %s; nothing done\n", caller, vehicle == nullptr ? "vehicle" : "stunt bike");
  return model;
}

using RideSetter = void (*)(cSCBModel&, float);

// One finite number for the bike's model.
template <RideSetter kSet>
int SetRide(lua_State* L, const char* caller) {
  // The number is judged before the bike is looked up, so a bad value gives only the refusal, even
  // when player 0 has no bike.
  LuaCheckArgs(L, 1, N);
  float value = 0.0f;
  if (!LuaArgFinite(L, 1, caller, &value)) return 0;
  if (cSCBModel* model = BikeModel(caller)) kSet(*model, value);
  return 0;
}

// The engine's curve follows at once unless the nitro holds it; the nitro's
// end restores the normal maximums.
void RevsMax(cSCBModel& m, float v) {
  m.mNormalMaxRevs = v;
  // SetRange takes both maximums at once, so the other one comes from the stored normal value.
  // With a normal torque of 80, SetRevsMax(9000) sets the range to (9000, 80). TorqueMax does the
  // same the other way round, so the two can be called in either order.
  if (!m.mNitroActive) m.mEngine.mTorqueCurve.SetRange(v, m.mNormalMaxTorque);
}
void TorqueMax(cSCBModel& m, float v) {
  m.mNormalMaxTorque = v;
  if (!m.mNitroActive) m.mEngine.mTorqueCurve.SetRange(m.mNormalMaxRevs, v);
}
// From here to NitroMultiplier the setters only store the number; no curve has to be brought up to
// date with it.
void WheelieDrift(cSCBModel& m, float v) { m.mWheelieDriftRateRate = v; }
void EndoDrift(cSCBModel& m, float v) { m.mEndoDriftRateRate = v; }
void GroundTrickDrift(cSCBModel& m, float v) { m.mGroundTrickDriftRateRate = v; }
void AirSteer(cSCBModel& m, float v) { m.mInAirSteerVelScale = v; }
void AirLean(cSCBModel& m, float v) { m.mInAirLeanScale = v; }
void NitroDuration(cSCBModel& m, float v) { m.mNitroDuration = v; }
void NitroMultiplier(cSCBModel& m, float v) { m.mNitroAddMultiplier = v; }

// Both brake curves are rebuilt from a copy of their description with the
// force as its scale: the samples and the range stay.
void BrakeForce(cSCBModel& m, float force) {
  for (cTwoWheelModel::Brake& brake : m.mBrakes) {
    // Working on a copy leaves the brake's own description unchanged until the curve has been
    // rebuilt from the new force.
    BrakeParams copy = brake.mParams;
    copy.mBrakeForceMax = force;
    // The curve's range is the top speed less the offset, so 30 and 5 give 25. Only the last
    // argument, the force, differs from what the stored description held.
    SetCurveFromList(brake.mCurve, copy.mBrakeCurve, copy.mNBrakeBins, BrakeParams::kMaxBrakeBins,
                     copy.mBrakeVelMax - copy.mSpeedOffset, copy.mBrakeForceMax);
    // Stored back so that the description matches the curve and a later call starts from the
    // current force.
    brake.mParams = copy;
  }
}

// Makes a script function from a setter. The first name serves both as the C++ function and, as
// text, as the name in messages, so it should equal the script name in kGlobals. The setter is a
// template argument, which gives each function the plain signature Lua needs.
#define RIDE_FUNCTION(Name, Setter) \
  int Name(lua_State* L) { return SetRide<&Setter>(L, #Name); }
RIDE_FUNCTION(SetRevsMax, RevsMax)
RIDE_FUNCTION(SetTorqueMax, TorqueMax)
RIDE_FUNCTION(SetWheelieDrift, WheelieDrift)
RIDE_FUNCTION(SetEndoDrift, EndoDrift)
RIDE_FUNCTION(SetGroundTrickDrift, GroundTrickDrift)
RIDE_FUNCTION(SetAirSteer, AirSteer)
RIDE_FUNCTION(SetAirLean, AirLean)
RIDE_FUNCTION(SetNitroDuration, NitroDuration)
RIDE_FUNCTION(SetNitroMultiplier, NitroMultiplier)
RIDE_FUNCTION(SetBrakeForce, BrakeForce)
#undef RIDE_FUNCTION

// No argument check, as the game has it.
int SetInjuryProb(lua_State* L) {
  float value = 0.0f;
  // A missing argument reads as 0 and is stored as such; only NaN, an infinity or a number too
  // large for a float stops here.
  if (!LuaArgFinite(L, 1, "SetInjuryProb", &value)) return 0;
  Player* player = GetGameSession().GetPlayer(0);
  Rider* rider = player != nullptr ? player->GetRider() : nullptr;
  if (rider == nullptr) {
    DebugPrintf("SetInjuryProb: player 0 has no rider; nothing done\n");
    return 0;
  }
  rider->mInjuryProbability = value;
  return 0;
}

int SetIsEuroVersion(lua_State* L) {
  LuaCheckArgs(L, 1, B);
  // The field holds a number, so the flag is written as exactly 1 or 0.
  GetGlobalTweaks().mbIsEuroVersion = LuaArgBool(L, 1) ? 1 : 0;
  return 0;
}

// ---- GlobalSettings -----------------------------------------------------------------------

int SettingsLoad(lua_State*) {
  // Failure goes to the log only: the script gets no result and cannot test for it.
  if (!GlobalSettings::Load()) DebugPrintf("GlobalSettings.Load: \"%s\" did not load whole\n", kSettingsFileName);
  return 0;
}

int SettingsSave(lua_State*) {
  if (!GlobalSettings::Save()) DebugPrintf("GlobalSettings.Save: \"%s\" was not written\n", kSettingsFileName);
  return 0;
}

// The last argument, a finite number of seconds.
template <float GlobalTweaks::*kField>
int SetCrashTime(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  const double raw = lua_gettop(L) > 0 ? lua_tonumber(L, -1) : 0.0;
  // The bound lies just under the largest float, about 3.4e38, so the cast below cannot overflow.
  if (!std::isfinite(raw) || std::fabs(raw) > 3.0e38) {
    // The message names the table, because this body does not know under which script name it was
    // bound.
    LuaRefuse("GlobalSettings", lua_gettop(L), "not a finite number of seconds; nothing done");
    return 0;
  }
  GetGlobalTweaks().*kField = static_cast<float>(raw);
  return 0;
}

const luaL_Reg kGlobals[] = {
    {"EnableCrash", &EnableCrashFn},
    {"EnableDeactivation", &EnableDeactivationFn},
    {"PhysicsFrequency", &PhysicsFrequencyFn},
    {"PhysicsScale", &PhysicsScaleFn},
    {"SetGravity", &SetGravityFn},
    {"JigPhysicsSetIterations", &JigPhysicsSetIterationsFn},
    {"JigPhysicsSetTimeScale", &JigPhysicsSetTimeScaleFn},
    {"JigRagdollRenderDebug", &JigRagdollRenderDebugFn},
    {"JigTestCreateBlob", &JigTestCreateBlobFn},
    {"JigTestDestroyAllBlobs", &JigTestDestroyAllBlobsFn},
    {"JigTestCreateRagdoll", &JigTestCreateRagdollFn},
    {"JigTestDestroyAllRagdolls", &JigTestDestroyAllRagdollsFn},
    {"SetRevsMax", &SetRevsMax},
    {"SetTorqueMax", &SetTorqueMax},
    {"SetWheelieDrift", &SetWheelieDrift},
    {"SetEndoDrift", &SetEndoDrift},
    {"SetGroundTrickDrift", &SetGroundTrickDrift},
    {"SetAirSteer", &SetAirSteer},
    {"SetAirLean", &SetAirLean},
    {"SetNitroDuration", &SetNitroDuration},
    {"SetNitroMultiplier", &SetNitroMultiplier},
    {"SetBrakeForce", &SetBrakeForce},
    {"SetInjuryProb", &SetInjuryProb},
    {"SetIsEuroVersion", &SetIsEuroVersion},
    {nullptr, nullptr},
};

// These become fields of GlobalSettings; each SetCrashTime entry ties a script name to the tweak
// field it writes.
const luaL_Reg kSettings[] = {
    {"Load", &SettingsLoad},
    {"Save", &SettingsSave},
    {"MinCrashRespotTime", &SetCrashTime<&GlobalTweaks::mMinCrashRespotTime>},
    {"MaxCrashRespotTime", &SetCrashTime<&GlobalTweaks::mMaxCrashRespotTime>},
    {"RagdollStationaryCrashRespotDelayTime", &SetCrashTime<&GlobalTweaks::mRagdollStationaryCrashRespotDelayTime>},
    {nullptr, nullptr},
};

}  // namespace

void RegisterLuaTuningBindings(lua_State* state) {
  for (const luaL_Reg* entry = kGlobals; entry->name != nullptr; ++entry) {
    lua_pushstring(state, entry->name);
    lua_pushcfunction(state, entry->func);
    // Takes the name and the function off the stack, so each pass leaves it as it was.
    lua_settable(state, LUA_GLOBALSINDEX);
  }
  // Adds to a table of that name when there is one and makes it otherwise, so fields set by other
  // bindings are kept. It leaves the table on the stack, which is why a pop follows.
  luaL_register(state, "GlobalSettings", kSettings);
  lua_pop(state, 1);
}
