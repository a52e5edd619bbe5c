// The Halo and Sun tables of the level family (see LuaLevelBindings.h).
//
// Rules:
// - A halo handle is honoured only when it is one of the current level's
//   halos; a switch call needs a switch kind, FlickerSetRanges a flicker
//   halo. Anything else is refused with a message and changes nothing.
// - Numbers that would be stored must be finite.
#include <cmath>

#include <lua.hpp>

#include "Kiln/DebugOutput.h"
#include "core/lua/Lua.h"
#include "level/LevelWorld.h"
#include "script/ScriptArgs.h"
#include "script/ScriptFamilies.h"
#include "worldfx/geometry/WorldGeometry.h"
#include "worldfx/halos/Halos.h"

namespace {

// Short type names let the LuaCheckArgs lists below read as signatures: U, N, N, N is a halo
// handle followed by three numbers.
constexpr int N = kLuaTypeNumber;
constexpr int B = kLuaTypeBoolean;
constexpr int U = kLuaTypeLightUserData;

LevelWorld* Level(const char* caller) {
  LevelWorld* level = GetLevelWorld();
  if (level == nullptr) DebugPrintf("%s: no level is being loaded (StartLoadingScreen first); nothing done\n", caller);
  return level;
}

// The handle at argument 1 when it is one of the current level's halos.
cHalo* Handle(lua_State* L, const char* caller) {
  // The script's pointer is compared with the level's halos and not dereferenced, so a stale or
  // foreign pointer is refused. lua_touserdata gives null for a value that is no userdata; the
  // loop then makes no pass and the refusal follows.
  const void* handle = lua_touserdata(L, 1);
  LevelWorld* level = GetLevelWorld();
  for (int32_t i = 0; handle != nullptr && level != nullptr && i < level->GetHaloCount(); ++i) {
    if (level->GetHalo(i) == handle) return level->GetHalo(i);
  }
  LuaRefuse(caller, 1, "not a halo of the current level");
  return nullptr;
}

// count finite numbers from argument first on.
bool Numbers(lua_State* L, const char* caller, int first, int count, float* out) {
  // The argument index counts from 1 and out from 0: with first 2 and count 4, arguments 2 to 5
  // fill out[0] to out[3]. The first bad number ends the loop with the earlier entries already
  // written, so callers use out only after a true result.
  for (int i = 0; i < count; ++i) {
    if (!LuaArgFinite(L, first + i, caller, &out[i])) return false;
  }
  return true;
}

// ---- Halo -------------------------------------------------------------------------------

template <HaloClass kKind>
int HaloCreate(lua_State* L) {
  // One instance per halo kind in the table below. Without a level, or when CreateHalo gives null,
  // the script gets nil, so there is one result on both routes.
  LevelWorld* level = Level("Halo.Create");
  cHalo* halo = level != nullptr ? level->CreateHalo(kKind) : nullptr;
  if (halo != nullptr) {
    lua_pushlightuserdata(L, halo);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

// One body serves the halo switches: the member pointer names the field. Being a template
// argument, it gives each field a function of its own with the plain signature Lua needs. The
// field holds 1 or 0.
template <int32_t cHalo::*kField>
int HaloSetFlag(lua_State* L) {
  LuaCheckArgs(L, 2, U, B);
  if (cHalo* halo = Handle(L, "Halo.SetFlag")) halo->*kField = LuaArgBool(L, 2) ? 1 : 0;
  return 0;
}

// The float twin of HaloSetFlag. The handle is looked up first, so an unknown halo is reported
// without a second message about the number, and a refused number leaves the field as it was.
template <float cHalo::*kField>
int HaloSetValue(lua_State* L) {
  LuaCheckArgs(L, 2, U, N);
  float value = 0.0f;
  cHalo* halo = Handle(L, "Halo.Set");
  if (halo != nullptr && Numbers(L, "Halo.Set", 2, 1, &value)) halo->*kField = value;
  return 0;
}

int HaloSetColour(lua_State* L) {
  LuaCheckArgs(L, 5, U, N, N, N, N);
  // Scripts give alpha first while the colour stores it last: arguments 1, 0.5, 0.25, 0 after the
  // handle become {0.5, 0.25, 0, 1}.
  float argb[4];
  cHalo* halo = Handle(L, "Halo.SetColour");
  if (halo != nullptr && Numbers(L, "Halo.SetColour", 2, 4, argb)) halo->mColour = {argb[1], argb[2], argb[3], argb[0]};
  return 0;
}

int HaloSetFlareType(lua_State* L) {
  LuaCheckArgs(L, 2, U, N);
  if (cHalo* halo = Handle(L, "Halo.SetFlareType")) halo->mFlareType = LuaArgInt(L, 2);
  return 0;
}

int HaloSetFlags(lua_State* L) {
  LuaCheckArgs(L, 2, U, N);
  // The integer's bits are kept by the cast, so -1 sets all 32 flags. The whole word is replaced,
  // not merged with the flags already there.
  if (cHalo* halo = Handle(L, "Halo.SetFlags")) halo->mFlags = static_cast<uint32_t>(LuaArgInt(L, 2));
  return 0;
}

int HaloSetPosition(lua_State* L) {
  LuaCheckArgs(L, 4, U, N, N, N);
  float p[3];
  cHalo* halo = Handle(L, "Halo.SetPosition");
  if (halo != nullptr && Numbers(L, "Halo.SetPosition", 2, 3, p)) halo->SetPosition({p[0], p[1], p[2]});
  return 0;
}

int HaloSetNormal(lua_State* L) {
  LuaCheckArgs(L, 4, U, N, N, N);
  float n[3];
  cHalo* halo = Handle(L, "Halo.SetNormal");
  // The vector is handed on at the length the script gave; nothing here scales it to 1.
  if (halo != nullptr && Numbers(L, "Halo.SetNormal", 2, 3, n)) halo->SetNormal({n[0], n[1], n[2]});
  return 0;
}

cSwitchHalo* SwitchHandle(lua_State* L, const char* caller) {
  cHalo* halo = Handle(L, caller);
  // A dynamic_cast of null is null, so a handle that Handle has already refused gets no second
  // message. The second refusal is for a real halo of the wrong kind.
  auto* toggle = dynamic_cast<cSwitchHalo*>(halo);
  if (halo != nullptr && toggle == nullptr) LuaRefuse(caller, 1, "not a switch or flicker halo");
  return toggle;
}

int HaloSwitchSetSwitchTime(lua_State* L) {
  LuaCheckArgs(L, 2, U, N);
  float seconds = 0.0f;
  // mSwitchTime belongs to cSwitchHalo, so the handle has to pass the kind check before the field
  // can be reached.
  cSwitchHalo* halo = SwitchHandle(L, "Halo.SwitchSetSwitchTime");
  if (halo != nullptr && Numbers(L, "Halo.SwitchSetSwitchTime", 2, 1, &seconds)) halo->mSwitchTime = seconds;
  return 0;
}

int HaloSwitchSetOnOffColours(lua_State* L) {
  LuaCheckArgs(L, 9, U, N, N, N, N, N, N, N, N);
  // Two colours, each with alpha first: arguments 2 to 5 are the on colour and 6 to 9 the off
  // colour. v[0] and v[4] therefore move to the last place of their colours.
  float v[8];
  cSwitchHalo* halo = SwitchHandle(L, "Halo.SwitchSetOnOffColours");
  if (halo != nullptr && Numbers(L, "Halo.SwitchSetOnOffColours", 2, 8, v))
    halo->SetOnOffColours({v[1], v[2], v[3], v[0]}, {v[5], v[6], v[7], v[4]});
  return 0;
}

// Through the level, which honours only its own halos; the halo hooks refuse
// a halo of another kind.
int HaloFlickerSetRanges(lua_State* L) {
  LuaCheckArgs(L, 7, U, N, N, N, N, N, N);
  // The six values are gathered before the level is called, so one number that is not finite drops
  // the whole call and no range is half set.
  float v[6];
  LevelWorld* level = Level("Halo.FlickerSetRanges");
  if (level != nullptr && Numbers(L, "Halo.FlickerSetRanges", 2, 6, v))
    level->FlickerSetRanges(static_cast<cHalo*>(lua_touserdata(L, 1)), v[0], v[1], v[2], v[3], v[4], v[5]);
  return 0;
}

// ---- Sun --------------------------------------------------------------------------------

cSunHalo* Sun(const char* caller) {
  // The sun belongs to the halo manager and not to the level, so the setters built on this work
  // with no level present. Null means only that there is no manager.
  HaloManager* manager = GetHaloManager();
  if (manager == nullptr) DebugPrintf("%s: no halo manager; nothing done\n", caller);
  return manager != nullptr ? &manager->GetSun() : nullptr;
}

// Enabling also resets colour, flare type, sharpness, the three reflection values and the
// position. A script that wants its own values must set them after this call, or they are
// overwritten.
int SunEnable(lua_State*) {
  HaloManager* manager = GetHaloManager();
  if (manager == nullptr) {
    DebugPrintf("Sun.Enable: no halo manager; nothing done\n");
    return 0;
  }
  cSunHalo& sun = manager->GetSun();
  sun.mColour = {0.9921875f, 0.625f, 0.0f, 1.0f};
  sun.mFlareType = 4;
  sun.mSharpness = 1.0f;
  sun.mReflectionBrightness = sun.mReflectionSize = sun.mReflectionLength = 0.0f;
  manager->LoadSunReflectionTexture(HaloManager::kSunReflectionTexture);
  // Without the level's "sun" point the sun stands at its fixed place.
  cVector3 direction(0.0f, 80.0f, 500.0f);
  const LevelWorld* level = GetLevelWorld();
  const cVector3* point = level != nullptr ? level->FindPoint("sun") : nullptr;
  if (point != nullptr) {
    // Towards the point turned round, no higher than 0.2 before the scale.
    cVector3 d(-point->x, -point->y, -point->z);
    // The cap comes before the scaling. A point at (0, -100, -500) turns into (0, 100, 500), is
    // capped to (0, 0.2, 500) and normalises to about (0, 0.0004, 1).
    if (d.y > 0.2f) d.y = 0.2f;
    // A point at the origin has no direction and an overflowing one has no usable length; either
    // keeps the fixed direction set above.
    if (std::isfinite(d.LengthSquared()) && d.LengthSquared() > 0.0f) {
      d.Normalise();
      direction = d;
    }
  }
  sun.SetPosition(direction);
  // Switched on last, when the look, the texture and the position are in place.
  manager->EnableSun(true);
  DebugTrace("Sun.Enable: sun along (%.3f, %.3f, %.3f)%s\n", static_cast<double>(direction.x),
             static_cast<double>(direction.y), static_cast<double>(direction.z),
             point != nullptr ? " from the level's sun point" : "");
  return 0;
}

int SunSetColour(lua_State* L) {
  LuaCheckArgs(L, 4, N, N, N, N);
  // The same alpha-first order as Halo.SetColour, but read from argument 1, since the sun needs no
  // handle.
  float argb[4];
  cSunHalo* sun = Sun("Sun.SetColour");
  if (sun != nullptr && Numbers(L, "Sun.SetColour", 1, 4, argb)) sun->mColour = {argb[1], argb[2], argb[3], argb[0]};
  return 0;
}

int SunSetFlareType(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  if (cSunHalo* sun = Sun("Sun.SetFlareType")) sun->mFlareType = LuaArgInt(L, 1);
  return 0;
}

template <float cHalo::*kField>
int SunSetValue(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  float value = 0.0f;
  cSunHalo* sun = Sun("Sun.Set");
  // The member pointers name fields of cHalo, which the sun shares as a kind of halo, so the table
  // can use the same fields for both.
  if (sun != nullptr && Numbers(L, "Sun.Set", 1, 1, &value)) sun->*kField = value;
  return 0;
}

int SunSetPosition(lua_State* L) {
  LuaCheckArgs(L, 3, N, N, N);
  float p[3];
  cSunHalo* sun = Sun("Sun.SetPosition");
  if (sun != nullptr && Numbers(L, "Sun.SetPosition", 1, 3, p)) sun->SetPosition({p[0], p[1], p[2]});
  return 0;
}

int SunSetLevelBrightnessScalar(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  // This scalar is kept by the level, so unlike the other Sun functions it needs a level and not
  // the halo manager.
  if (LevelWorld* level = Level("Sun.SetLevelBrightnessScalar")) level->SetSunBrightness(LuaArgFloat(L, 1));
  return 0;
}

}  // namespace

// The pair of nulls ends the table; code that walks a luaL_Reg array stops at the null name, so
// new entries go above it.
const luaL_Reg kLuaSunTable[] = {
    {"Enable", &SunEnable},
    {"SetColour", &SunSetColour},
    {"SetFlareType", &SunSetFlareType},
    {"SetSharpness", &SunSetValue<&cHalo::mSharpness>},
    {"SetReflectionBrightness", &SunSetValue<&cHalo::mReflectionBrightness>},
    {"SetReflectionSize", &SunSetValue<&cHalo::mReflectionSize>},
    {"SetReflectionLength", &SunSetValue<&cHalo::mReflectionLength>},
    {"SetPosition", &SunSetPosition},
    {"SetLevelBrightnessScalar", &SunSetLevelBrightnessScalar},
    {nullptr, nullptr},
};

// Entries that share a template differ only in the field or kind named in the angle brackets.
const luaL_Reg kLuaHaloTable[] = {
    {"Create", &HaloCreate<HaloClass::kPlain>},
    {"CreateSwitch", &HaloCreate<HaloClass::kSwitch>},
    {"CreateFlicker", &HaloCreate<HaloClass::kFlicker>},
    {"Enable", &HaloSetFlag<&cHalo::mEnabled>},
    {"SetOn", &HaloSetFlag<&cHalo::mOn>},
    {"SetColour", &HaloSetColour},
    {"SetFlareType", &HaloSetFlareType},
    {"SetFlags", &HaloSetFlags},
    {"SetSharpness", &HaloSetValue<&cHalo::mSharpness>},
    {"SetGlow", &HaloSetValue<&cHalo::mGlow>},
    {"SetZShrinkMultiplier", &HaloSetValue<&cHalo::mZShrinkMultiplier>},
    {"SetZMaxShrink", &HaloSetValue<&cHalo::mZMaxShrink>},
    {"SetReflectionBrightness", &HaloSetValue<&cHalo::mReflectionBrightness>},
    {"SetReflectionSize", &HaloSetValue<&cHalo::mReflectionSize>},
    {"SetReflectionLength", &HaloSetValue<&cHalo::mReflectionLength>},
    {"SetPosition", &HaloSetPosition},
    {"SetNormal", &HaloSetNormal},
    {"SwitchSetSwitchTime", &HaloSwitchSetSwitchTime},
    {"SwitchSetOnOffColours", &HaloSwitchSetOnOffColours},
    {"FlickerSetRanges", &HaloFlickerSetRanges},
    {nullptr, nullptr},
};
