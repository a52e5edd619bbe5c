// The game session's script functions (see LuaSessionBindings.h).
#include "script/LuaSessionBindings.h"

#include <lua.hpp>

#include "Kiln/DebugOutput.h"
#include "audio/GameSoundSystem.h"
#include "core/lua/Lua.h"
#include "game/controls/Controls.h"
#include "game/session/Session.h"
#include "physics/collision/CollisionVolume.h"
#include "physics/vehicle/cPhysicalObject.h"
#include "render/camera/Camera.h"
#include "script/ScriptArgs.h"
#include "script/ScriptFamilies.h"
#include "vehicles/Vehicle.h"
#include "worldfx/cameras/cCameraDirector.h"
#include "worldfx/impostors/Impostors.h"
#include "worldfx/view/Viewport.h"

namespace {

// Lets Lua scripts run the game session: they bring up the loading page, make viewports, create
// players with their vehicles, tie the two together, place vehicles and choose the mission. The
// functions keep no state of their own; they check their arguments with the ScriptArgs helpers and
// pass the work to the session, the game setup or the objects these hand out. Vehicles start at
// the origin, so a script creates them first, then moves them and gives a viewport its driver by
// number. The two arrays at the end pair the script names with the functions.
constexpr int S = kLuaTypeString;
constexpr int N = kLuaTypeNumber;

// Every vehicle created here starts at this point, so several made in a row share one spot until
// the script moves them.
const cVector3 kOrigin{0.0f, 0.0f, 0.0f};
constexpr int32_t kPortCount = 4;
constexpr int32_t kEntryReasonVehicleSelect = 2;

// ---- Loading ----------------------------------------------------------------------------

// The loading page names levels 0..7 from its table; -1 shows none.
constexpr int32_t kFirstPageLevel = -1;
constexpr int32_t kLastPageLevel = 7;

int StartLoadingScreen(lua_State* L) {
  LuaCheckArgs(L, 2, S, N);
  const char* background = nullptr;
  int32_t level = 0;
  // A refused page still sets the new level up: the script goes on loading.
  const bool page = LuaArgText(L, 1, "StartLoadingScreen", 0, &background) &&
                    LuaArgRange(L, 2, "StartLoadingScreen", kFirstPageLevel, kLastPageLevel, &level);
  GameSession& session = GetGameSession();
  // The order of the tests means SetLevel is reached only with two good arguments and no page
  // already up; a second call while a page shows leaves that page as it is. The cast turns level
  // -1 into 4294967295 on its way to SetLevel.
  if (page && !session.IsLoadingPageShown() && session.SetLevel(background, static_cast<uint32_t>(level))) {
    session.ShowLevelLoadingPage();
  }
  session.StartLoadingScreen();
  return 0;
}

// Does not close the loading page itself; EndLoadingScreen does both steps.
int LoadingFinalise(lua_State*) {
  GetGameSession().LoadingFinalise();
  return 0;
}

// Finalises before closing, so the page is not taken down ahead of that work. A script that has
// already called LoadingFinalise runs it a second time here.
int EndLoadingScreen(lua_State*) {
  GameSession& session = GetGameSession();
  session.LoadingFinalise();
  session.CloseLoadingPage();
  return 0;
}

// ---- Viewports and players --------------------------------------------------------------

int CreateViewports(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  GetGameSession().Viewports().CreateViewports(LuaArgInt(L, 1));
  return 0;
}

// Reports one result without pushing it: the script gets its own last
// argument (or the function) back.
int CreateMPViewports(lua_State*) {
  GetGameSession().Viewports().CreateMPViewports();
  return 1;
}

using SessionCreate = bool (GameSession::*)(const char*, uint32_t, const cVector3&, const cMatrix33&);
using SessionAssign = bool (GameSession::*)(int32_t, const char*, uint32_t, const cVector3&, const cMatrix33&);

// The session method is a template argument because a lua_CFunction is a plain function pointer
// with nowhere to carry it, so each Create row of the table gets its own function. CreateCar("x",
// 3.7) in a script becomes CreateCar("x", 3, origin, identity).
template <SessionCreate kCreate>
int CreateOfKind(lua_State* L) {
  LuaCheckArgs(L, 2, S, N);
  (GetGameSession().*kCreate)(LuaArgString(L, 1), static_cast<uint32_t>(LuaArgInt(L, 2)), kOrigin, kMatrix33Identity);
  return 0;
}

// The same scheme for the Assign methods, whose extra leading argument is fixed at 0: a script
// cannot choose another.
template <SessionAssign kAssign>
int AssignOfKind(lua_State* L) {
  LuaCheckArgs(L, 2, S, N);
  (GetGameSession().*kAssign)(0, LuaArgString(L, 1), static_cast<uint32_t>(LuaArgInt(L, 2)), kOrigin,
                              kMatrix33Identity);
  return 0;
}

int MPCreateATV(lua_State* L) {
  LuaCheckArgs(L, 3, S, N, N);
  // Looked up before anything is made, so a bad viewport number leaves no vehicle behind. The
  // viewport gets its HUD below but is not told to follow the new player; that takes
  // SetViewportDriver.
  Viewport* viewport = LuaArgViewport(L, 3, "MPCreateATV");
  if (viewport == nullptr) return 0;
  GetGameSession().CreateATV(LuaArgString(L, 1), static_cast<uint32_t>(LuaArgInt(L, 2)), kOrigin, kMatrix33Identity);
  viewport->AddHud();
  return 0;
}

int SetViewportDriver(lua_State* L) {
  LuaCheckArgs(L, 2, N, N);
  Viewport* viewport = LuaArgViewport(L, 1, "SetViewportDriver");
  // The player is looked up only once the viewport is found, so a null player below stands for
  // either failure.
  Player* player = viewport != nullptr ? LuaArgPlayer(L, 2, "SetViewportDriver") : nullptr;
  if (player == nullptr) return 0;
  viewport->SetDriver(player);
  // The listener follows the same player as the view, under the viewport's own index. Without a
  // sound system the view still changes.
  if (GameSoundSystem* sound = GetGameSoundSystem()) sound->SetListenerFollowsPlayer(viewport->GetIndex(), player);
  return 0;
}

int GetViewportDriver(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  Viewport* viewport = LuaArgViewport(L, 1, "GetViewportDriver");
  const GameSession& session = GetGameSession();
  int32_t found = 0;
  // A viewport that follows nobody answers 0, as player 0 would.
  if (viewport != nullptr && viewport->GetPlayer() != nullptr) {
    // The viewport holds the player and not its number, so the slots are searched for the same
    // pointer. With 1 local and 3 AI players, slots 0 to 3 are tried; kMaxPlayers stops the search
    // if the sum is larger. No match also answers 0.
    const int32_t count = session.GetLocalPlayerCount() + session.GetAIPlayerCount();
    for (int32_t slot = 0; slot < count && slot < GameSession::kMaxPlayers; ++slot) {
      if (session.GetPlayer(slot) == viewport->GetPlayer()) {
        found = slot;
        break;
      }
    }
  }
  lua_pushnumber(L, found);
  return 1;
}

int CreateDevFreerideVehicle(lua_State*) {
  GameSession& session = GetGameSession();
  // Has to come before SetDriver, which fetches the player from slot 0. If there is no viewport 0
  // the function stops further down, and the player stays created.
  session.CreatePlayer(0, GetGameSetup().mSelections[0], kOrigin, kMatrix33Identity);
  Viewport* viewport = session.GetViewport(0);
  if (viewport == nullptr) {
    DebugPrintf("CreateDevFreerideVehicle: there is no viewport 0 to follow the player\n");
    return 0;
  }
  viewport->AddHud();
  viewport->SetDriver(session.GetPlayer(0));
  return 0;
}

int SetDriverControllerPort(lua_State* L) {
  LuaCheckArgs(L, 2, N, N);
  Player* player = LuaArgPlayer(L, 1, "SetDriverControllerPort");
  int32_t port = 0;
  // kPortCount is a count, so the highest port is one less: 3 is taken, 4 is refused.
  if (player == nullptr || !LuaArgRange(L, 2, "SetDriverControllerPort", 0, kPortCount - 1, &port)) return 0;
  Driver* driver = player->GetDriver();
  if (driver == nullptr) {
    LuaRefuse("SetDriverControllerPort", 1, "the player has no driver; nothing done");
    return 0;
  }
  driver->SetPort(port);
  return 0;
}

int GetVehiclePosition(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  Player* player = LuaArgPlayer(L, 1, "GetVehiclePosition");
  cVector3 position{0.0f, 0.0f, 0.0f};
  // Only here because GetVehiclePose fills a whole pose; the script is given the position alone.
  cMatrix33 rotation = kMatrix33Identity;
  if (player == nullptr) {
    // A nil instead of no result lets the script test the first value: it gets either one nil or
    // the three numbers x, y and z.
    lua_pushnil(L);
    return 1;
  }
  if (!GetSessionPlayerOps().GetVehiclePose(player, &position, &rotation)) {
    LuaRefuse("GetVehiclePosition", 1, "the player has no vehicle");
    lua_pushnil(L);
    return 1;
  }
  lua_pushnumber(L, position.x);
  lua_pushnumber(L, position.y);
  lua_pushnumber(L, position.z);
  return 3;
}

// The vehicle's physics object to the position, turned as it stands, and
// its collision volume with it: a volume left where the vehicle was made
// (every script vehicle is made at the origin) collides there on the next
// step and pushes the vehicles made together apart, sideways of where the
// script put them.
void MoveTo(Vehicle* vehicle, const cVector3& position) {
  cPhysicalObject* model = vehicle->mpModel;
  if (model == nullptr) return;
  // Must come before the volume is moved, because that step reads mPosition back from the model;
  // the other way round, the volume would go to the old place.
  model->SetPositionAndOrientation(position, model->mRotation);
  if (model->mpCollisionVolume != nullptr) model->mpCollisionVolume->MoveTo(model->mPosition, model->mRotation);
}

int MoveVehicle(lua_State* L) {
  LuaCheckArgs(L, 4, N, N, N, N);
  cVector3 position{0.0f, 0.0f, 0.0f};
  // All three coordinates are checked before the vehicle is touched, so a bad one never leaves it
  // moved on some axes only. MoveVehicle(2, 10, 0, -5) puts vehicle 2 at (10, 0, -5).
  if (!LuaArgFinite(L, 2, "MoveVehicle", &position.x) || !LuaArgFinite(L, 3, "MoveVehicle", &position.y) ||
      !LuaArgFinite(L, 4, "MoveVehicle", &position.z))
    return 0;
  if (Vehicle* vehicle = LuaArgVehicle(L, 1, "MoveVehicle")) MoveTo(vehicle, position);
  return 0;
}

int MoveVehicleToCamera(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  Vehicle* vehicle = LuaArgVehicle(L, 1, "MoveVehicleToCamera");
  if (vehicle == nullptr) return 0;
  Viewport* viewport = GetGameSession().GetViewport(0);
  // A null at one link is carried down to the next, so the single camera test below covers a
  // missing viewport, director or camera.
  cCameraDirector* director = viewport != nullptr ? viewport->GetCameraDirector() : nullptr;
  const RenderCamera* camera = director != nullptr ? director->GetRenderCamera() : nullptr;
  if (camera == nullptr) {
    DebugPrintf("MoveVehicleToCamera: viewport 0 has no camera; nothing done\n");
    return 0;
  }
  // Takes the eye point only; the vehicle keeps its own orientation, not the camera's.
  MoveTo(vehicle, camera->mEye);
  return 0;
}

// Reads no arguments and loads nothing here: it respots player 0's vehicle.
int LoadParams(lua_State*) {
  Player* player = GetGameSession().GetPlayer(0);
  Vehicle* vehicle = player != nullptr ? player->GetVehicle() : nullptr;
  if (vehicle == nullptr) {
    DebugPrintf("LoadParams: player 0 has no vehicle; nothing done\n");
    return 0;
  }
  vehicle->Respot();
  return 0;
}

int ShowVehicle(lua_State* L) {
  LuaCheckArgs(L, 2, N, N);
  Vehicle* vehicle = LuaArgVehicle(L, 1, "ShowVehicle");
  if (vehicle == nullptr) return 0;
  // Zero hides and other whole numbers show; 0.4 is truncated to 0 and so hides. Showing only
  // clears the flag and does not touch the impostor.
  if (LuaArgInt(L, 2) != 0) {
    vehicle->mbHidden = 0;
    return 0;
  }
  // Hidden in the first viewport at once; the vehicle's own impostor
  // update hides it in the others from its next frame on.
  if (vehicle->mpImposter != nullptr) {
    vehicle->mpImposter->SetState(0, cImposter::kStateNothing);
    vehicle->mpImposter->SetMode(0, cImposter::kModeHidden);
  }
  vehicle->mbHidden = 1;
  return 0;
}

int IsDriverCrashing(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  lua_pushboolean(L, 0);
  return 1;
}

// ---- Game flow --------------------------------------------------------------------------

int SetMissionScriptFunction(lua_State* L) {
  LuaCheckArgs(L, 1, S);
  const char* name = nullptr;
  // A name that is too long is refused whole and not cut, so the mission script set earlier stays.
  // The message uses the name scripts know, which differs from this function's because the
  // engine's own SetMissionScript is called below.
  if (!LuaArgText(L, 1, "SetMissionScript", GameSession::kMissionScriptBytes, &name)) return 0;
  SetMissionScript(name);
  return 0;
}

int SetMissionLevel(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  GetGameSetup().mLevel = LuaArgInt(L, 1);
  return 0;
}

// Only stores the reason for entering the front end; it changes no screen itself.
int StartAtVehicleSelectScreen(lua_State*) {
  FrontEndEntryReason = kEntryReasonVehicleSelect;
  return 0;
}

int SetMissionEvent(lua_State*) {
  if (cInGame* game = GetInGame()) GameStateMachine::RequestState(game);
  return 0;
}

}  // namespace

// The strings are what scripts call, so renaming one breaks scripts, while the C++ names may
// change freely. The null pair must stay last, as it marks the end of a luaL_Reg array.
const luaL_Reg kLuaSessionGlobals[] = {
    {"StartLoadingScreen", &StartLoadingScreen},
    {"LoadingFinalise", &LoadingFinalise},
    {"EndLoadingScreen", &EndLoadingScreen},
    {"CreateViewports", &CreateViewports},
    {"CreateMPViewports", &CreateMPViewports},
    {"CreateTrike", &CreateOfKind<&GameSession::CreateTrike>},
    {"CreateCar", &CreateOfKind<&GameSession::CreateCar>},
    {"CreateKart", &CreateOfKind<&GameSession::CreateKart>},
    {"CreateATV", &CreateOfKind<&GameSession::CreateATV>},
    {"MPCreateATV", &MPCreateATV},
    {"CreateBike", &CreateOfKind<&GameSession::CreateBike>},
    {"AssignTrike", &AssignOfKind<&GameSession::AssignTrike>},
    {"AssignCar", &AssignOfKind<&GameSession::AssignCar>},
    {"AssignKart", &AssignOfKind<&GameSession::AssignKart>},
    {"AssignATV", &AssignOfKind<&GameSession::AssignATV>},
    {"AssignBike", &AssignOfKind<&GameSession::AssignBike>},
    {"SetViewportDriver", &SetViewportDriver},
    {"GetViewportDriver", &GetViewportDriver},
    {"CreateDevFreerideVehicle", &CreateDevFreerideVehicle},
    {"SetDriverControllerPort", &SetDriverControllerPort},
    {"GetVehiclePosition", &GetVehiclePosition},
    {"MoveVehicle", &MoveVehicle},
    {"MoveVehicleToCamera", &MoveVehicleToCamera},
    {"LoadParams", &LoadParams},
    {"ShowVehicle", &ShowVehicle},
    {"IsDriverCrashing", &IsDriverCrashing},
    {nullptr, nullptr},
};

const luaL_Reg kLuaFlowGlobals[] = {
    {"SetMissionEvent", &SetMissionEvent},
    {"SetMissionScript", &SetMissionScriptFunction},
    {"SetMissionLevel", &SetMissionLevel},
    {"StartAtVehicleSelectScreen", &StartAtVehicleSelectScreen},
    {nullptr, nullptr},
};
