// The session's hooks and its viewport slots (see GameSessionHooks.h).
#include "game/session/GameSessionHooks.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Stopwatch.h"
#include "Kiln/cRect.h"
#include "audio/GameSoundHooks.h"
#include "game/controls/Controls.h"
#include "game/profiles/Profiles.h"
#include "game/replay/Replay.h"
#include "game/session/GameSession.h"
#include "game/session/InGame.h"
#include "game/session/SessionMapEntities.h"
#include "game/setup/Setup.h"
#include "gui/display/Display.h"
#include "level/LevelWorld.h"
#include "physics/vehicle/cPhysicalObject.h"
#include "render/camera/Camera.h"
#include "render/device/Device.h"
#include "render/immediate/Immediate.h"
#include "vehicles/Rider.h"
#include "vehicles/Vehicle.h"
#include "vehicles/VehicleServices.h"
#include "world/CollisionDebugView.h"
#include "world/SessionNotify.h"
#include "world/WorldHooks.h"
#include "worldfx/cameras/CameraKinds.h"
#include "worldfx/cameras/cCameraDirector.h"
#include "worldfx/effects/EffectsPlayers.h"
#include "worldfx/effects/cEffectsManager.h"
#include "worldfx/view/SceneSteps.h"
#include "worldfx/view/Viewport.h"

namespace {

// The classes below hold almost no state of their own: each call looks up the one GameSession,
// then its viewport, player or camera, and a missing link on the way gives a neutral answer such
// as null, 0 or false. InstallHooks puts them in front of the world, vehicle, viewport, sound and
// effects layers and remembers most of what was there; RemoveHooks takes them out again. This
// render host serves until SetSessionRenderHost names another, and gpRenderHost is the one
// InstallHooks will install.
SessionRenderHost gOwnRenderHost;
SessionRenderHost* gpRenderHost = &gOwnRenderHost;

// The one path from a viewport index to its render camera, shared by the viewport hooks and the
// sound system. Null when the viewport, its director or the director's camera is missing, so
// callers must test the result.
const RenderCamera* ViewportCamera(int32_t index) {
  Viewport* viewport = GetGameSession().GetViewport(index);
  const cCameraDirector* director = viewport != nullptr ? viewport->GetCameraDirector() : nullptr;
  return director != nullptr ? director->GetRenderCamera() : nullptr;
}

class SessionViewportHooks : public ViewportHooks {
 public:
  int32_t GetViewportCount() override { return GetGameSession().GetViewportCount(); }
  // Row 2 of the camera's rotation is its forward axis. When there is no camera the result is
  // false and eye and forward are left unwritten.
  bool GetCamera(int32_t viewport, cVector3* eye, cVector3* forward) override {
    const RenderCamera* camera = ViewportCamera(viewport);
    if (camera == nullptr) return false;
    *eye = camera->mEye;
    *forward = camera->mRotation.row[2];
    return true;
  }
};

class SessionWorldHooks : public SessionHooks {
 public:
  const SmasherDefs* GetSmasherDefs() override { return mpDefs; }
  // Reads the name from the level world object, not the session's stored mLevelName, so it is the
  // empty string while no world exists even if a name has already been set.
  const char* GetLevelName() override {
    const LevelWorld* world = GetGameSession().GetLevelWorld();
    return world != nullptr ? world->GetLevelName() : "";
  }
  // The profile keeps no record of its own for smashed objects: they count
  // with the collisions, whose damage costs the level statistics show.
  void CountSmashedObject() override {
    if (PlayerRecord* record = GameDataManager::GetStatsRecord(kRecordCollisions)) record->Increment();
  }
  // With no in-game state the game is reported as running, so that world code asking for the state
  // does not take the game as stopped.
  int32_t GetInGameSubState() override {
    const cInGame* game = GetInGame();
    return game != nullptr ? static_cast<int32_t>(game->GetSubState()) : kInGameRunningState;
  }
  uint32_t GetFrameCount() override {
    const Stopwatch* frame = Renderer::GetFrameStopwatch();
    return frame != nullptr ? frame->GetTickCount() : 0;
  }
  float GetFrameTime() override { return ::GetScaledFrameTime(); }
  void SubmitPedestrianThrow(float distance) override {
    PlayerRecord* record = GameDataManager::GetStatsRecord(kRecordLongPedToss);
    // A NaN or infinite distance is dropped here, before it can reach the stored record.
    if (record != nullptr && std::isfinite(distance)) record->SubmitFloat(distance);
  }
  // Borrowed from the session: InstallHooks sets it on every call and RemoveHooks sets it back to
  // null.
  const SmasherDefs* mpDefs = nullptr;
};

// The sound system's session-event handlers, each behind a listener node of
// its own so that unsubscribing finds it by its three values.
class SoundListener : public SessionListener {
 public:
  void OnSessionEvent(int32_t eventId, intptr_t value) override {
    // Emptied by RemoveHooks while its node may wait for the unload's clear.
    if (mHandler != nullptr) mHandler(mpUser, eventId, static_cast<int32_t>(value));
  }
  // Null marks the entry as free; SoundSubscribe looks for that, and OnSessionEvent then does
  // nothing.
  SoundSessionHandler mHandler = nullptr;
  void* mpUser = nullptr;
  int32_t mEvent = -1;
};
// The limit counts subscriptions, not handlers: one handler subscribed to three events takes three
// of the 32 entries.
constexpr int32_t kSoundListeners = 32;
// Static, because the session is given pointers to these entries and may still hold one after
// RemoveHooks has emptied it.
SoundListener gSoundListeners[kSoundListeners];

// Takes the first free entry. False when the session refuses the subscription or when all 32
// entries are in use; only the second case prints a message.
bool SoundSubscribe(int32_t event, SoundSessionHandler handler, void* user) {
  for (SoundListener& listener : gSoundListeners) {
    if (listener.mHandler != nullptr) continue;
    // The entry is filled in only after the session has accepted it, so a refused subscription
    // leaves it free for the next caller.
    if (!GetGameSession().Subscribe(event, &listener)) return false;
    listener.mHandler = handler;
    listener.mpUser = user;
    listener.mEvent = event;
    return true;
  }
  DebugPrintf("Game session: the sound system's %d event subscriptions are used up\n", kSoundListeners);
  return false;
}

// Handler, user and event must all match what was given to SoundSubscribe. Only the first match is
// removed, so a subscription made twice needs two calls, and one that was never made is ignored.
void SoundUnsubscribe(int32_t event, SoundSessionHandler handler, void* user) {
  for (SoundListener& listener : gSoundListeners) {
    if (listener.mHandler != handler || listener.mpUser != user || listener.mEvent != event) continue;
    GetGameSession().Unsubscribe(event, &listener);
    listener = SoundListener();
    return;
  }
}

int32_t SoundViewportCount() { return GetGameSession().GetViewportCount(); }

// Like SessionViewportHooks::GetCamera but with the up axis too, which is row 1 of the rotation.
// The three outputs are left unwritten on false.
bool SoundViewportCamera(int32_t viewport, cVector3* position, cVector3* forward, cVector3* up) {
  const RenderCamera* camera = ViewportCamera(viewport);
  if (camera == nullptr) return false;
  *position = camera->mEye;
  *forward = camera->mRotation.row[2];
  *up = camera->mRotation.row[1];
  return true;
}

// A plain function, so that RemoveHooks can tell by its address whether the session's hook is
// still the installed one.
void NotifyFromWorld(int32_t event, intptr_t value) { GetGameSession().Notify(event, value); }

SessionViewportHooks gViewportHooks;
SessionWorldHooks gWorldHooks;
SessionVehicleServices gOwnVehicleServices;
// The services InstallHooks will install, and the ones RemoveHooks compares against; changed only
// by SetSessionVehicleServices.
SessionVehicleServices* gpVehicleServices = &gOwnVehicleServices;

// What was installed before the session's, put back by RemoveHooks.
struct Previous {
  WorldRenderHost* mpRenderHost = nullptr;
  ViewportHooks* mpViewportHooks = nullptr;
  SessionHooks* mpSessionHooks = nullptr;
  VehicleServices* mpVehicleServices = nullptr;
  SessionNotifyHook mNotify = nullptr;
};
Previous gPrevious;

}  // namespace

int32_t SessionRenderHost::GetViewportCount() { return GetGameSession().GetViewportCount(); }
Viewport* SessionRenderHost::GetViewport(int32_t index) { return GetGameSession().GetViewport(index); }
// The player count of the game setup, not the number of viewports the session has open, so the two
// can differ.
int32_t SessionRenderHost::GetMultiplayerViewportCount() { return GetGameSetup().mPlayerCount; }
ScreenFilterSettings& SessionRenderHost::GetFilterSettings() { return GetGameSession().GetFilterSettings(); }
bool SessionRenderHost::HasHumanPlayers() { return GetGameSession().GetLocalPlayerCount() > 0; }
// The pose of the first local player's rider. False, with both outputs unwritten, when there is no
// local player or the player has no rider.
bool SessionRenderHost::GetLocalRiderPose(cVector3* position, cVector3* forward) {
  const GameSession& session = GetGameSession();
  const Player* player = session.GetLocalPlayerCount() > 0 ? session.GetLocalPlayer(0) : nullptr;
  const Rider* rider = player != nullptr ? player->GetRider() : nullptr;
  if (rider == nullptr) return false;
  *position = rider->GetPosition();
  *forward = rider->GetOrientation().row[2];
  return true;
}
bool SessionRenderHost::GetLocalVehicleVelocity(cVector3* velocity) {
  const GameSession& session = GetGameSession();
  const Player* player = session.GetLocalPlayerCount() > 0 ? session.GetLocalPlayer(0) : nullptr;
  const Vehicle* vehicle = player != nullptr ? player->GetVehicle() : nullptr;
  // The velocity lives in the vehicle's physics model, so a vehicle without one gives no answer
  // rather than a velocity of zero.
  if (vehicle == nullptr || vehicle->mpModel == nullptr) return false;
  *velocity = vehicle->mpModel->mLinearVelocity;
  return true;
}
cDisplayObject* SessionRenderHost::CreateHud(int32_t viewportIndex) { return GetHudHooks().CreateHud(viewportIndex); }
void SessionRenderHost::SubscribeHud(cDisplayObject* hud, Player* player) { GetHudHooks().SubscribeHud(hud, player); }
void SessionRenderHost::UnsubscribeHud(cDisplayObject* hud) { GetHudHooks().UnsubscribeHud(hud); }

// Local and AI players together: two local players and three AI racers make 5.
int32_t SessionVehicleServices::GetParticipantCount() {
  const GameSession& session = GetGameSession();
  return session.GetLocalPlayerCount() + session.GetAIPlayerCount();
}
float SessionVehicleServices::GetFrameTime() { return ::GetScaledFrameTime(); }
int32_t SessionVehicleServices::GetViewportCount() { return GetGameSession().GetViewportCount(); }
void SessionVehicleServices::ClearRegion(const cVector3& centre, const cMatrix33& orientation,
                                         const cVector3& halfExtents, uint32_t mask) {
  GetGameSession().ClearRegion(centre, orientation, halfExtents, mask);
}
// The viewport's own driver, not the slot's player: a viewport follows
// whoever it was handed (the spawner's place, a script's driver change).
static Player* ViewportDriver(int32_t viewport) {
  const Viewport* view = GetGameSession().GetViewport(viewport);
  return view != nullptr ? view->GetPlayer() : nullptr;
}
VehiclePlayer* SessionVehicleServices::GetViewportPlayer(int32_t viewport) { return ViewportDriver(viewport); }
// The id 0 stands for no vehicle: the viewport, its driver or the driver's vehicle is missing.
uint32_t SessionVehicleServices::GetViewportVehicleId(int32_t viewport) {
  const Player* player = ViewportDriver(viewport);
  const Vehicle* vehicle = player != nullptr ? player->GetVehicle() : nullptr;
  return vehicle != nullptr ? vehicle->GetId() : 0;
}
// The profile manager's vibration option (on while there is no manager).
bool SessionVehicleServices::IsVibrationEnabled() {
  const GameDataManager* profiles = GetGameDataManager();
  return profiles == nullptr || profiles->IsVibrationEnabled();
}
void SessionVehicleServices::SetPadVibration(int32_t port, float strength) {
  ControllerPortManager::Get().SetVibration(port, strength);
}
// Goes by player slot, unlike GetViewportPlayer, which goes by viewport; the two can name
// different players for the same number.
VehiclePlayer* SessionVehicleServices::GetSessionPlayer(int32_t slot) { return GetGameSession().GetPlayer(slot); }
int32_t SessionVehicleServices::GetActivityType() { return static_cast<int32_t>(GetGameSession().GetActivityType()); }
void SessionVehicleServices::SetCrashFlag(int32_t value) {
  GetGameSession().SetCrashFlag(static_cast<uint32_t>(value));
}
int32_t SessionVehicleServices::GetInGameSubState() {
  const cInGame* game = GetInGame();
  return game != nullptr ? static_cast<int32_t>(game->GetSubState()) : SessionHooks::kInGameRunningState;
}

// Null goes back to the built-in services. Before InstallHooks the choice is only remembered;
// while the session's services are installed they are replaced at once.
void SetSessionVehicleServices(SessionVehicleServices* services) {
  SessionVehicleServices* next = services != nullptr ? services : &gOwnVehicleServices;
  // Must come before gpVehicleServices changes: the test asks whether the old services are the
  // installed ones. With the order reversed it would compare against the new ones, and the old
  // ones would stay installed where RemoveHooks no longer knows them.
  if (&GetVehicleServices() == gpVehicleServices) SetVehicleServices(next);
  gpVehicleServices = next;
}

// Works as SetSessionVehicleServices does, with the same order: compare with the old host, install
// the new one, then remember it.
void SetSessionRenderHost(SessionRenderHost* host) {
  SessionRenderHost* next = host != nullptr ? host : &gOwnRenderHost;
  if (&GetWorldRenderHost() == gpRenderHost) SetWorldRenderHost(next);
  gpRenderHost = next;
}

// ---- The lens and blood droplets' view of the players ----

namespace {

class SessionEffectsPlayers : public EffectsPlayers {
 public:
  // Takes a player slot, while GetViewportRider below takes a viewport and follows that viewport's
  // own driver.
  Vehicle* GetPlayerVehicle(int32_t slot) override {
    const Player* player = GetGameSession().GetPlayer(slot);
    return player != nullptr ? player->GetVehicle() : nullptr;
  }
  Rider* GetViewportRider(int32_t viewport) override {
    const Viewport* view = GetGameSession().GetViewport(viewport);
    const Player* player = view != nullptr ? view->GetPlayer() : nullptr;
    return player != nullptr ? player->GetRider() : nullptr;
  }
  float GetReplayClock() override { return ReplayRecorder::GetClock(); }
};

SessionEffectsPlayers gEffectsPlayers;

// The collision view (the script switch RenderCollisionInfo): viewport 0's
// player vehicle over the level's collision skin.
Entity* CollisionFocus() {
  const Viewport* view = GetGameSession().GetViewport(0);
  const Player* player = view != nullptr ? view->GetPlayer() : nullptr;
  return player != nullptr ? player->GetVehicle() : nullptr;
}
const CollisionTriMesh* CollisionSkin() {
  const LevelWorld* world = GetGameSession().GetLevelWorld();
  return world != nullptr ? world->GetCollisionSkin() : nullptr;
}
// All three corners get the same colour and the same texture coordinate, so the triangle has one
// even colour.
void DrawCollisionTriangle(const cVector3 corners[3], PackedColour colour) {
  const cVector2 uv(0.0f, 0.0f);
  Renderer::DrawTriangle(corners[0], corners[1], corners[2], uv, uv, uv, colour.value, colour.value, colour.value);
}
// The entries are matched by position: focus, skin, begin, draw, end. Keep this order in step with
// CollisionDebugHooks.
const CollisionDebugHooks kCollisionDebugHooks{&CollisionFocus, &CollisionSkin, &Renderer::BeginColourShapes,
                                               &DrawCollisionTriangle, &Renderer::EndColourShapes};

// The scene pass's rider step: each player vehicle's projected shadow, then
// each rider's blood for the view.
void RiderPassStep(void*, const SceneStepArgs& args) {
  GameSession& session = GetGameSession();
  session.ProjectPlayerShadows();
  // The shadows are projected before this test because they need no camera from the step; the
  // blood does, so without one the pass ends here.
  if (args.mpCamera == nullptr) return;
  // Goes through all six slots, AI racers included, and skips empty slots and players without a
  // rider.
  for (int32_t slot = 0; slot < GameSession::kMaxPlayers; ++slot) {
    Player* player = session.GetPlayer(slot);
    if (Rider* rider = player != nullptr ? player->GetRider() : nullptr) rider->RenderBlood(*args.mpCamera);
  }
}

}  // namespace

void GameSession::InstallHooks() {
  // Set before the early return, so that a further call while the hooks are installed still hands
  // on the session's current smasher definitions.
  gWorldHooks.mpDefs = mpSmasherDefaults;
  // Without this a second call would save the session's own hooks as the previous ones, and
  // RemoveHooks would put them back instead of the real ones.
  if (mbHooksInstalled) return;
  // The four current owners are read before any is replaced. Only their addresses are kept, so
  // those objects must live until RemoveHooks.
  gPrevious.mpRenderHost = &GetWorldRenderHost();
  gPrevious.mpViewportHooks = &GetViewportHooks();
  gPrevious.mpSessionHooks = &GetSessionHooks();
  gPrevious.mpVehicleServices = &GetVehicleServices();
  SetWorldRenderHost(gpRenderHost);
  SetViewportHooks(&gViewportHooks);
  SetSessionHooks(&gWorldHooks);
  SetVehicleServices(gpVehicleServices);
  InstallMapEntityServices();
  SoundSessionHooks sound;
  sound.viewportCount = SoundViewportCount;
  sound.viewportCamera = SoundViewportCamera;
  sound.subscribeSessionEvent = SoundSubscribe;
  sound.unsubscribeSessionEvent = SoundUnsubscribe;
  SetSoundSessionHooks(&sound);
  // The setter returns the hook it replaces, so saving and installing are one step here.
  gPrevious.mNotify = SetSessionNotifyHook(NotifyFromWorld);
  SetEffectsPlayers(&gEffectsPlayers);
  SetSceneStep(SceneStep::kRiderBlood, &RiderPassStep, nullptr);
  SetCollisionDebugHooks(&kCollisionDebugHooks);
  mbHooksInstalled = true;
}

void GameSession::RemoveHooks() {
  if (!mbHooksInstalled) return;
  mbHooksInstalled = false;
  gWorldHooks.mpDefs = nullptr;
  SetSceneStep(SceneStep::kRiderBlood, nullptr, nullptr);
  SetCollisionDebugHooks(nullptr);
  // Each of these four is put back only while the session's own is still installed; a hook that
  // someone else has installed since then stays in place.
  if (&GetWorldRenderHost() == gpRenderHost) SetWorldRenderHost(gPrevious.mpRenderHost);
  if (&GetViewportHooks() == &gViewportHooks) SetViewportHooks(gPrevious.mpViewportHooks);
  if (&GetSessionHooks() == &gWorldHooks) SetSessionHooks(gPrevious.mpSessionHooks);
  if (&GetVehicleServices() == gpVehicleServices) SetVehicleServices(gPrevious.mpVehicleServices);
  RemoveMapEntityServices();
  // The sound system's subscriptions went with the level's event lists.
  for (SoundListener& listener : gSoundListeners) listener = SoundListener();
  SetSoundSessionHooks(nullptr);
  // The current hook is learnt by swapping it out. If it was not the session's, the next line puts
  // it back: with a later hook X installed, the swap returns X and X is installed again.
  SessionNotifyHook mine = SetSessionNotifyHook(gPrevious.mNotify);
  if (mine != NotifyFromWorld) SetSessionNotifyHook(mine);
  // Goes back to null and not to an earlier object, since InstallHooks saves none for the effects.
  if (&GetEffectsPlayers() == &gEffectsPlayers) SetEffectsPlayers(nullptr);
}

// ---- The cameras' reads and the follow camera switch ----

VehiclePlayer* SessionRenderHost::GetVehiclePlayer(Player* player) { return player; }
// The speed-blur overlay of the viewport's own player.
void SessionRenderHost::RenderVehicleAfterPass(Player* player, const RenderCamera& camera) {
  if (Vehicle* vehicle = player != nullptr ? player->GetVehicle() : nullptr) vehicle->RenderOverlay(&camera);
}
// Two viewports of a horizontal split sit one above the other.
bool SessionRenderHost::IsStackedSplit() {
  // Two viewports with split kind 1 give true; with three viewports the answer is false whatever
  // the split kind.
  return GetGameSession().GetViewportCount() == 2 && GetGameSession().Viewports().GetSplitKind() == 1;
}
float SessionRenderHost::GetRealFrameTime() { return ::GetScaledFrameTime(); }
// While the recorder switches the cameras for a restart they take the game
// as live, so that the switch goes through.
int32_t SessionRenderHost::GetReplayState() {
  return ReplayRecorder::IsSwitchingCameras() ? kReplayModeLive : ReplayRecorder::GetMode();
}
bool SessionRenderHost::HasReplayRestarted() { return ReplayRecorder::HasRestarted(); }
int32_t SessionRenderHost::GetInGameSubState() {
  const cInGame* game = GetInGame();
  return game != nullptr ? static_cast<int32_t>(game->GetSubState()) : 0;
}
bool SessionRenderHost::HasEffectsManager() { return GetEffectsManager() != nullptr; }
void SessionRenderHost::ResetEffectsManager() {
  if (cEffectsManager* effects = GetEffectsManager()) effects->Reset();
}
float SessionRenderHost::ReadPadValue(int32_t port, uint32_t code) {
  PadManager* pads = GetPadManager();
  // The port is tested before the cast to unsigned below, which would turn -1 into 4294967295. No
  // pad manager or a negative port reads as 0.
  if (pads == nullptr || port < 0) return 0.0f;
  PadManager::Request request;
  request.mPort = static_cast<uint32_t>(port);
  request.mCode = code;
  return pads->GetValue(request);
}

// Answers the normal follow camera when the viewport, its director or the director's camera group
// is missing, so the caller cannot tell that case from a real choice of it.
int32_t SessionVehicleServices::GetFollowCamera(int32_t viewport) {
  const Viewport* view = GetGameSession().GetViewport(viewport);
  const cCameraDirector* director = view != nullptr ? view->GetCameraDirector() : nullptr;
  const cFollowCameraGroup* group = director != nullptr ? director->GetGroup() : nullptr;
  return group != nullptr ? group->GetActiveCamera() : kFollowCameraNormal;
}

void SessionVehicleServices::SetFollowCamera(int32_t viewport, int32_t camera) {
  Viewport* view = GetGameSession().GetViewport(viewport);
  cCameraDirector* director = view != nullptr ? view->GetCameraDirector() : nullptr;
  cFollowCameraGroup* group = director != nullptr ? director->GetGroup() : nullptr;
  // Unlike GetFollowCamera, a missing group is reported here, and the request is dropped rather
  // than kept for later.
  if (group == nullptr) {
    DebugPrintf("SetFollowCamera: viewport %d has no follow cameras\n", static_cast<int>(viewport));
    return;
  }
  group->SetActiveCamera(camera);
}

// Does nothing, without a message, when the viewport or its director is missing.
void SessionVehicleServices::ResetCameras(int32_t viewport) {
  Viewport* view = GetGameSession().GetViewport(viewport);
  if (cCameraDirector* director = view != nullptr ? view->GetCameraDirector() : nullptr) {
    DebugTrace("Cameras: viewport %d reset behind its vehicle\n", static_cast<int>(viewport));
    director->ResetAll();
  }
}
