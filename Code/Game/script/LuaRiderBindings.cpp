// The riders' script functions (see LuaRiderBindings.h).
#include "script/LuaRiderBindings.h"

#include <cmath>
#include <cstdio>

#include <lua.hpp>

#include "Kiln/DebugOutput.h"
#include "anim/AnimClipLibrary.h"
#include "anim/AnimSets.h"
#include "core/lua/Lua.h"
#include "core/shell/Shell.h"
#include "game/controls/Player.h"
#include "game/session/GameSession.h"
#include "script/ScriptArgs.h"
#include "vehicles/Rider.h"
#include "vehicles/TrickTable.h"

namespace {

// A finite number argument (at index, 1 or -1 for the top of the stack), or
// false with a message naming the function.
bool FiniteArg(lua_State* L, const char* function, float* value, int index = 1) {
  *value = lua_gettop(L) > 0 ? static_cast<float>(lua_tonumber(L, index)) : 0.0f;
  if (lua_gettop(L) == 0 || lua_type(L, index) != LUA_TNUMBER || !std::isfinite(*value)) {
    DebugPrintf("%s: a finite number is needed\n", function);
    return false;
  }
  return true;
}

Player* PlayerZero() { return GetGameSession().GetPlayer(0); }

// The row of player 0's rider number; a player without one (made by the
// Create functions) is refused rather than writing some other rider's row.
int SetBailControl(lua_State* L) {
  LuaCheckArgs(L, 1, kLuaTypeNumber);
  float value = 0.0f;
  if (!FiniteArg(L, "SetBailControl", &value)) return 0;
  Player* player = PlayerZero();
  const int32_t id = player != nullptr ? player->GetRiderId() : 0;
  if (id < 1 || id >= kRiderTuningRows) {
    DebugPrintf("SetBailControl: player 0 has no rider number; nothing done\n");
    return 0;
  }
  RiderTuning[id].mBailControl = value;
  return 0;
}

int SetRiderGrav(lua_State* L) {
  LuaCheckArgs(L, 1, kLuaTypeNumber);
  float value = 0.0f;
  if (!FiniteArg(L, "SetRiderGrav", &value)) return 0;
  Player* player = PlayerZero();
  Rider* rider = player != nullptr ? player->GetRider() : nullptr;
  if (rider == nullptr) return 0;
  for (JigRagdollPart& part : rider->mRagdoll.mParts) part.mGravityScale = value;
  return 0;
}

int SetToughness(lua_State* L) {
  float value = 0.0f;
  if (!FiniteArg(L, "SetToughness", &value)) return 0;
  Player* player = PlayerZero();
  Rider* rider = player != nullptr ? player->GetRider() : nullptr;
  if (rider != nullptr) rider->mRagdoll.mInjuryScale = value;
  return 0;
}

// Like the other GlobalSettings setters it reads the last argument.
int BailTime(lua_State* L) {
  LuaCheckArgs(L, 1, kLuaTypeNumber);
  float value = 0.0f;
  if (!FiniteArg(L, "GlobalSettings.BailTime", &value, -1)) return 0;
  GetGlobalTweaks().mBailTime = value;
  return 0;
}

// ---- Default animations ----

struct ClipFile {
  int32_t mId;
  const char* mpName;  // under "Animations/<folder>/Generic/"
};

// The pose-role clips of a motorbike in role order, and the dirt bike's.
constexpr const char* kRoleFiles[22] = {"Cube1/base_dn",
                                        "Cube1/base_up",
                                        "Cube1/BF_top",
                                        "Cube1/BF",
                                        "Cube1/BF_bot",
                                        "Cube1/BF_imp",
                                        "Cube1/steering_top",
                                        "Cube1/steering",
                                        "Cube1/steering_bot",
                                        "Cube1/steering_imp",
                                        "Cube1/BF_nitro",
                                        "Cube1/steering_BF_nitro",
                                        "Cube1/steering_BF_top",
                                        "Cube1/steering_BF",
                                        "Cube1/steering_BF_bot",
                                        "Cube1/steering_BF_imp",
                                        "Cube2/base",
                                        "Cube2/BF",
                                        "Cube2/steering_left",
                                        "Cube2/steering_right",
                                        "Cube2/steering_BF_left",
                                        "Cube2/steering_BF_right"};

constexpr ClipFile kAtvClips[] = {{10, "Cube1/base_dn"},
                                  {11, "Cube1/base_up"},
                                  {12, "Cube1/steering_top"},
                                  {13, "Cube1/steering"},
                                  {14, "Cube1/steering_bot"},
                                  {15, "Cube1/BF_top"},
                                  {16, "Cube1/BF"},
                                  {17, "Cube1/BF_bot"},
                                  {18, "Cube1/steering_BF_top"},
                                  {19, "Cube1/steering_BF"},
                                  {20, "Cube1/steering_BF_bot"},
                                  {21, "Cube2/base"},
                                  {22, "Cube2/BF"},
                                  {23, "Cube2/steering_left"},
                                  {24, "Cube2/steering_right"},
                                  {25, "Cube2/steering_BF_left"},
                                  {26, "Cube2/steering_BF_right"},
                                  {27, "reverse_base"},
                                  {28, "reverse_st_left"},
                                  {29, "reverse_st_right"}};
constexpr ClipFile kMotoExtra[] = {
    {52, "static"},       {53, "static_bike"},  {54, "reverse_loop"}, {55, "reverse_loop_bike"},
    {56, "reverse_into"}, {57, "reverse_left"}, {58, "reverse_right"}};
constexpr ClipFile kDirtExtra[] = {{81, "static"},       {82, "static_steer_left"}, {83, "static_steer_right"},
                                   {84, "reverse_loop"}, {85, "reverse_into"},      {86, "reverse_left"},
                                   {87, "reverse_right"}};
// The seated kinds' six-clip sets (entries 3, 7, 13, 24, 26, 27).
constexpr const char* kSixFiles[6] = {"Cube1/BF",     "Cube1/steering",  "Cube1/steering_BF",
                                      "reverse_base", "reverse_st_left", "reverse_st_right"};
// The fourteen-clip sets (entries 0-4, 6-8, 12-14, 24, 26, 27).
constexpr const char* kFourteenFiles[14] = {"Cube1/base_dn",      "Cube1/base_up",         "Cube1/BF_top",
                                            "Cube1/steering_top", "Cube1/steering_BF_top", "Cube1/BF",
                                            "Cube1/steering",     "Cube1/steering_BF",     "Cube1/BF_bot",
                                            "Cube1/steering_bot", "Cube1/steering_BF_bot", "reverse_base",
                                            "reverse_st_left",    "reverse_st_right"};
constexpr const char* kMiniMotoFiles[15] = {"Cube1/base_dn",      "Cube1/base_up",         "Cube1/BF_top",
                                            "Cube1/steering_top", "Cube1/steering_BF_top", "Cube1/BF",
                                            "Cube1/steering",     "Cube1/steering_BF",     "Cube1/BF_bot",
                                            "Cube1/steering_bot", "Cube1/steering_BF_bot", "reverse_into",
                                            "reverse_loop",       "reverse_left",          "reverse_right"};
constexpr const char* kGolfKartFiles[8] = {
    "Cube1/BF",          "Cube1/steering_left", "Cube1/steering",  "Cube1/steering_BF_left",
    "Cube1/steering_BF", "reverse_base",        "reverse_st_left", "reverse_st_right"};

enum SetShape { kShapeAtv, kShapeMoto, kShapeDirt, kShapeSix, kShapeFourteen, kShapeMiniMoto, kShapeGolfKart };

struct DefaultAnims {
  const char* mpFunction;
  const char* mpFolder;
  SetShape mShape;
  int32_t mFirstId;
  const char* mpTrick;  // the rider trick of the eight trick slots, or null
};

constexpr DefaultAnims kDefaults[] = {
    {"LoadDefaultATVAnims", "ATV", kShapeAtv, 10, nullptr},
    {"LoadDefaultMotoBikeAnims", "Moto", kShapeMoto, 30, nullptr},
    {"LoadDefaultDirtBikeAnims", "Dirt", kShapeDirt, 59, nullptr},
    {"LoadDefaultKartAnims", "GoKart", kShapeSix, 88, "GoKart_Rider_WheelGrab"},
    {"LoadDefaultTruckAnims", "Truck", kShapeSix, 94, "Truck_Rider_NoHander"},
    {"LoadDefaultMowerAnims", "Mower", kShapeFourteen, 100, "Mower_Rider_GrassCrab"},
    {"LoadDefaultMiniMotoAnims", "MiniMoto", kShapeMiniMoto, 114, "MiniMoto_Rider_LegKicking"},
    {"LoadDefaultTrikeAnims", "Trike", kShapeFourteen, 129, "Trike_Rider_SideCar"},
    {"LoadDefaultBeachBuggyAnims", "BeachBuggy", kShapeSix, 143, "BeachBuggy_Rider_ScissorKick"},
    {"LoadDefaultIceCreamVanAnims", "IceCreamVan", kShapeSix, 149, nullptr},
    {"LoadDefaultMiniCarAnims", "MiniCar", kShapeSix, 155, nullptr},
    {"LoadDefaultGolfKartAnims", "GolfKart", kShapeGolfKart, 161, "GolfKart_Rider_HandStand"},
};
constexpr int32_t kDefaultCount = static_cast<int32_t>(sizeof kDefaults / sizeof kDefaults[0]);

constexpr ClipFile kSharedClips[] = {
    {0, "Animations/RagDoll/morcar_ragdoll.bac"}, {1, "Animations/RagDoll/maleped_ragdoll.bac"},
    {2, "Animations/RagDoll/morcar_bail.bac"},    {3, "Animations/RagDoll/morcar_mid_point.bac"},
    {8, "Animations/Head/head_turn.bac"},         {9, "Animations/Head/head_down.bac"}};
constexpr int32_t kMaxRequests = 32;
constexpr int32_t kPoseSlots = 4;
constexpr int32_t kFirstDefaultPoseTrick = 111;

void AddRequest(ClipRequest* requests, int32_t& count, int32_t id, const char* folder, const char* name) {
  if (count >= kMaxRequests) return;
  ClipRequest& r = requests[count++];
  r.mClipId = static_cast<uint32_t>(id);
  if (folder != nullptr) {
    std::snprintf(r.mFileName, sizeof r.mFileName, "Animations/%s/Generic/%s.bac", folder, name);
  } else {
    std::snprintf(r.mFileName, sizeof r.mFileName, "%s", name);
  }
}

// The request list of one kind's riding clips.
int32_t RidingClips(const DefaultAnims& d, ClipRequest* requests) {
  int32_t n = 0;
  auto list = [&](const char* const* files, int32_t count) {
    for (int32_t i = 0; i < count; ++i) AddRequest(requests, n, d.mFirstId + i, d.mpFolder, files[i]);
  };
  switch (d.mShape) {
    case kShapeAtv:
      for (const ClipFile& c : kAtvClips) AddRequest(requests, n, c.mId, d.mpFolder, c.mpName);
      break;
    case kShapeMoto: {
      // Roles 0-9 then 12-15 at 40-43, the two nitro roles at 44 and 45.
      constexpr int32_t kMotoRoleIds[22] = {30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 44,
                                            45, 40, 41, 42, 43, 46, 47, 48, 49, 50, 51};
      for (int32_t role = 0; role < 22; ++role)
        AddRequest(requests, n, kMotoRoleIds[role], d.mpFolder, kRoleFiles[role]);
      for (const ClipFile& c : kMotoExtra) AddRequest(requests, n, c.mId, d.mpFolder, c.mpName);
      break;
    }
    case kShapeDirt:
      for (int32_t role = 0; role < 22; ++role)
        AddRequest(requests, n, d.mFirstId + role, d.mpFolder, kRoleFiles[role]);
      for (const ClipFile& c : kDirtExtra) AddRequest(requests, n, c.mId, d.mpFolder, c.mpName);
      break;
    case kShapeSix: list(kSixFiles, 6); break;
    case kShapeFourteen: list(kFourteenFiles, 14); break;
    case kShapeMiniMoto: list(kMiniMotoFiles, 15); break;
    case kShapeGolfKart: list(kGolfKartFiles, 8); break;
  }
  return n;
}

int LoadDefaultAnims(lua_State* L) {
  const int32_t index = static_cast<int32_t>(lua_tointeger(L, lua_upvalueindex(1)));
  if (index < 0 || index >= kDefaultCount) return 0;
  const DefaultAnims& d = kDefaults[index];
  AnimClipLibrary* library = AnimClipLibrary::Instance();
  if (library == nullptr) {
    DebugPrintf("Anim.%s: no clip library\n", d.mpFunction);
    return 0;
  }
  ClipRequest requests[kMaxRequests] = {};
  int32_t n = 0;
  for (const ClipFile& c : kSharedClips) AddRequest(requests, n, c.mId, nullptr, c.mpName);
  library->LoadClipList(requests, n);
  // The default pose loadout (the profile's own loadout is not read yet).
  for (int32_t slot = 0; slot < kPoseSlots; ++slot) AnimSets::SelectPoseSet(slot, kFirstDefaultPoseTrick + slot);
  n = RidingClips(d, requests);
  library->LoadClipList(requests, n);
  if (d.mpTrick != nullptr) {
    for (int32_t slot = 0; slot < AnimSets::kTrickSlots; ++slot) AnimSets::LoadDefaultAnims(slot, d.mpTrick);
  }
  return 0;
}

// The table of that name, made when the state has none; left on the stack.
void PushTable(lua_State* state, const char* name) {
  lua_getglobal(state, name);
  if (lua_istable(state, -1)) return;
  lua_pop(state, 1);
  lua_newtable(state);
  lua_pushvalue(state, -1);
  lua_setglobal(state, name);
}

}  // namespace

void RegisterLuaRiderBindings(lua_State* state) {
  const struct {
    const char* mpName;
    lua_CFunction mFunction;
  } globals[] = {{"SetBailControl", &SetBailControl}, {"SetRiderGrav", &SetRiderGrav}, {"SetToughness", &SetToughness}};
  for (const auto& g : globals) {
    lua_pushcfunction(state, g.mFunction);
    lua_setglobal(state, g.mpName);
  }

  PushTable(state, "GlobalSettings");
  lua_pushcfunction(state, &BailTime);
  lua_setfield(state, -2, "BailTime");
  lua_pop(state, 1);

  PushTable(state, "Anim");
  for (int32_t i = 0; i < kDefaultCount; ++i) {
    lua_pushinteger(state, i);
    lua_pushcclosure(state, &LoadDefaultAnims, 1);
    lua_setfield(state, -2, kDefaults[i].mpFunction);
  }
  lua_pop(state, 1);
}
