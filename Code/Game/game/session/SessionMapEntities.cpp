// The session's map-entity services.
#include "game/session/SessionMapEntities.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "anim/RiderAnimManager.h"
#include "audio/GameSoundSystem.h"
#include "core/shell/Shell.h"
#include "game/ai/AI.h"
#include "game/controls/Controls.h"
#include "game/modes/Modes.h"
#include "game/profiles/Profiles.h"
#include "game/race/Race.h"
#include "game/replay/Replay.h"
#include "game/session/GameSession.h"
#include "game/session/GameSessionHooks.h"
#include "game/session/InGame.h"
#include "game/setup/Setup.h"
#include "gui/boxes/Boxes.h"
#include "physics/body/cPhysicsBody.h"
#include "physics/collision/CollisionVolume.h"
#include "physics/vehicle/cPhysicalObject.h"
#include "vehicles/GameplayFeatureFlags.h"
#include "vehicles/Rider.h"
#include "vehicles/TrickTable.h"
#include "vehicles/Vehicle.h"
#include "world/mapentity/MapEntities.h"
#include "worldfx/cameras/CameraKinds.h"
#include "worldfx/view/Viewport.h"
#include "worldfx/view/ViewportOps.h"

namespace {

// A session-event or player-event subscription of a map entity.
class SinkListener final : public SessionListener, public PlayerEventListener {
 public:
  // Both callbacks end in the same OnMapEntityEvent call, so a sink handles session and player
  // events in one place. The player form drops its middle argument and casts the id and the value
  // to the types the sink takes.
  void OnSessionEvent(int32_t eventId, intptr_t value) override {
    if (mpSink != nullptr) mpSink->OnMapEntityEvent(eventId, value);
  }
  void Invoke(uint32_t eventId, uint32_t, uint32_t value) override {
    if (mpSink != nullptr) mpSink->OnMapEntityEvent(static_cast<int32_t>(eventId), static_cast<intptr_t>(value));
  }
  // Borrowed from the map entity. Sink, event and slot together are the key by which TakeListener
  // finds this listener again.
  MapEntityEventSink* mpSink = nullptr;
  int32_t mEvent = -1;
  int32_t mSlot = -1;  // -1: a session event
  // A player listener made before its player waits here until the player
  // is created.
  bool mbAttached = false;
  SinkListener* mpNext = nullptr;
};
// Head of the list that owns the listeners, session and player ones alike. The session and the
// players hold plain pointers to them, so on removal a listener is first detached there and then
// deleted.
SinkListener* gpListeners = nullptr;

// Links the new listener in before it is subscribed anywhere. A caller whose subscription is then
// refused has to take it out with TakeListener and delete it. Equal keys are not checked for: the
// same sink, event and slot twice makes two listeners.
SinkListener* MakeListener(MapEntityEventSink* sink, int32_t event, int32_t slot) {
  auto* listener = new (std::nothrow) SinkListener();
  if (listener == nullptr) {
    DebugPrintf("Map entities: no memory for an event listener\n");
    return nullptr;
  }
  listener->mpSink = sink;
  listener->mEvent = event;
  listener->mSlot = slot;
  listener->mpNext = gpListeners;
  gpListeners = listener;
  return listener;
}

// Unlinks the newest listener with this key and hands it over; the caller must delete it. Because
// MakeListener adds at the head, a caller undoing its own failed subscription gets back the one it
// just made, even when an older listener has the same key. Null when none matches.
SinkListener* TakeListener(MapEntityEventSink* sink, int32_t event, int32_t slot) {
  for (SinkListener** link = &gpListeners; *link != nullptr; link = &(*link)->mpNext) {
    SinkListener* listener = *link;
    if (listener->mpSink == sink && listener->mEvent == event && listener->mSlot == slot) {
      *link = listener->mpNext;
      return listener;
    }
  }
  return nullptr;
}

// The accept and skip button (the pad's A).
constexpr uint32_t kAcceptButton = 0x80000010u;

// The front end's entry that loads the setup's quick-load level.
constexpr int32_t kGoToLevelEntryReason = 7;

// The front end's entry after a game's retry box was left.
constexpr int32_t kRetryQuitEntryReason = 10;

// The profile record that holds a level's race best time (seconds).
constexpr int32_t kRaceBestTimeRecord = 28;

// An AI racer's rider model, by its rider number.
constexpr const char* kAIRiderFormat = "Zorvexs/Rider%d";
// Room for the 13 fixed characters, a 32-bit number of up to 11 with its sign, and the terminator:
// 25 of the 32 bytes.
constexpr size_t kAIRiderNameBytes = 32;

// A slot outside the range gives null just like an empty one, so callers need one test for both.
Player* PlayerOf(int32_t slot) {
  return slot >= 0 && slot < MapEntityServices::kMaxPlayers ? GetGameSession().GetPlayer(slot) : nullptr;
}
Vehicle* VehicleOf(int32_t slot) {
  Player* player = PlayerOf(slot);
  return player != nullptr ? player->GetVehicle() : nullptr;
}

RiderAnimManager* RiderAnimOf(int32_t slot) {
  Player* player = PlayerOf(slot);
  Rider* rider = player != nullptr ? player->GetRider() : nullptr;
  return rider != nullptr ? rider->GetAnimManager() : nullptr;
}

// Null stands alike for a missing table, a null name and a name the table does not have. The text
// belongs to the string table; callers must not free it.
const char* TextByName(const char* name) {
  const StringTable* table = GetStringTable();
  const int32_t id = table != nullptr && name != nullptr ? table->FindIndexByName(name) : -1;
  return id >= 0 ? table->GetString(id) : nullptr;
}

// The text with its first "%(...)s" markup replaced by the insert (no
// insert: the markup goes); a missing text leaves the box empty.
void InsertText(const char* text, const char* insert, char* out, size_t size) {
  // Done first so that a null text still leaves a terminated string. The buffer must therefore
  // hold at least one byte.
  out[0] = '\0';
  if (text == nullptr) return;
  const char* open = std::strstr(text, "%(");
  // The closing mark is searched for from the opening one, so a stray ")s" earlier in the text
  // does not count. Text with no complete markup is copied as it is.
  const char* close = open != nullptr ? std::strstr(open, ")s") : nullptr;
  if (close == nullptr) {
    std::snprintf(out, size, "%s", text);
    return;
  }
  // With "Beat %(level)s now" and the insert "Stage 2", open - text is 5, so "Beat " is printed,
  // then "Stage 2", then " now" from two characters past the close. The text goes in as an
  // argument, not as the format, so other percent signs in it stay literal. A result too long for
  // the buffer is cut.
  std::snprintf(out, size, "%.*s%s%s", static_cast<int>(open - text), text, insert != nullptr ? insert : "", close + 2);
}

// The current profile's mission block of the setup's level and slot.
MissionBlock* CurrentBlock() {
  // Looked up at each call instead of being kept, so it follows the setup's level and slot as they
  // stand now. Callers must expect null, which they treat as having no profile to read or write.
  GameDataManager* profiles = GetGameDataManager();
  const GameSetup& setup = GetGameSetup();
  return profiles != nullptr ? profiles->GetCurrentMissionBlock(setup.mLevel, setup.mMissionSlot) : nullptr;
}

// Hands on the pointer, not a copy: pass string-table text or mViewportMessage, not a local
// buffer. The log shows at most 48 characters; the message itself is not shortened here.
void ShowCentreText(const char* text) {
  const bool shown = GetHudHooks().ShowCentreText(text);
  DebugPrintf("Map entities: viewport message \"%.48s\"%s\n", text, shown ? "" : ": no message line");
}

class SessionMapEntityServices final : public MapEntityServices {
 public:
  // Tagged touchfields ask the scripted objects (the script layer's hooks).
  bool HasTaggedEntityId(PhysicalEntity* entity, uint32_t tag) override {
    // The script layer may have installed no hook; then no entity has the tag, and marking one
    // does nothing.
    const ScriptObjectTagHooks& hooks = GetScriptObjectTagHooks();
    return hooks.mHas != nullptr && hooks.mHas(entity, tag);
  }
  void MarkTaggedEntityHit(PhysicalEntity* entity, uint32_t tag) override {
    const ScriptObjectTagHooks& hooks = GetScriptObjectTagHooks();
    if (hooks.mMark != nullptr) hooks.mMark(entity, tag);
  }
  bool IsPaused() override {
    const cInGame* game = GetInGame();
    return game != nullptr && game->IsPaused();
  }
  bool IsRestarting() override { return GetSessionFrameOps().IsRestartRequested(); }
  void BeginRaceStart() override {
    if (cInGame* game = GetInGame()) game->BeginRaceStart();
  }
  // The trick display of the slot's viewport.
  int32_t GetTrickDisplayTotal(int32_t slot) override { return GetHudHooks().GetTrickLinePoints(slot); }
  void SetTrickDisplayLineValue(int32_t slot, int32_t value) override {
    GetHudHooks().SetTrickLineValue(slot, value);
    DebugPrintf("Map entities: player %d's trick-display line value %d\n", static_cast<int>(slot),
                static_cast<int>(value));
  }

  // ---- Missions, cutscenes and zones ----
  int32_t GetInGameSubState() override {
    // The number is an InGameSubState value. 0, kInGameNone, is also the answer while there is no
    // in-game state.
    const cInGame* game = GetInGame();
    return game != nullptr ? static_cast<int32_t>(game->GetSubState()) : 0;
  }
  void StartMission() override {
    if (cInGame* game = GetInGame()) game->StartMission();
  }
  void EndMission() override {
    if (cInGame* game = GetInGame()) game->EndMission();
  }
  void StopForEnding() override {
    if (cInGame* game = GetInGame()) game->StopForEnding();
  }
  void PauseForCutscene() override {
    cInGame* game = GetInGame();
    if (game == nullptr) return;
    // Passes true for worldRuns, so a cutscene started by a map entity does not ask for the world
    // to stop.
    game->PauseForCutscene(true);
    DebugPrintf("Map entities: the game paused for a cutscene\n");
  }
  void ResumeAfterCutscene() override {
    if (cInGame* game = GetInGame()) game->ResumeAfterCutscene();
  }
  void NotifySessionEvent(int32_t event, intptr_t value) override { GetGameSession().Notify(event, value); }
  uint32_t GetRunningMissionId() override {
    return static_cast<uint32_t>(GetGameSession().Mission().GetRunningMissionId());
  }
  void SetVehiclesFrozen(bool frozen) override {
    GetGameSession().SetVehiclesFrozen(frozen);
    DebugPrintf("Map entities: the vehicles %s\n", frozen ? "frozen" : "thawed");
  }
  int32_t GetMissionType() override { return GetGameSetup().mMissionType; }
  bool IsOnSafeGround(int32_t slot) override {
    Vehicle* vehicle = VehicleOf(slot);
    // A slot without a vehicle counts as being on safe ground, so a caller that waits for it is
    // not held up by an empty slot.
    return vehicle == nullptr || vehicle->IsOnSafeGround();
  }
  void SuspendSafeGround(int32_t slot) override {
    if (Vehicle* vehicle = VehicleOf(slot)) vehicle->SuspendSafeGround();
  }

  // The profile plays the rider player 0 rides.
  const char* GetProfileRiderName() override {
    Player* player = PlayerOf(0);
    return player != nullptr ? player->GetRiderName() : nullptr;
  }
  bool AddBoat(const char* name, const Path* path, float parameter) override {
    return GetGameSession().AddBoat(name, path, parameter, true) != nullptr;
  }

  int32_t GetHumanPlayerCount() override { return GetGameSession().GetLocalPlayerCount(); }
  int32_t GetPlayerCount() override {
    return GetGameSession().GetLocalPlayerCount() + GetGameSession().GetAIPlayerCount();
  }
  bool HasPlayer(int32_t slot) override { return PlayerOf(slot) != nullptr; }
  int32_t GetControllerType(int32_t slot) override {
    return static_cast<int32_t>(GetGameSession().GetControllerType(slot));
  }
  PhysicalEntity* GetLiveVehicle(int32_t slot) override {
    Vehicle* vehicle = VehicleOf(slot);
    // A vehicle that exists but is not live is reported as none. Use HasPlayer to ask whether the
    // slot is taken at all.
    return vehicle != nullptr && vehicle->IsLive() ? vehicle : nullptr;
  }
  // The collision volume's bounds; a vehicle without a volume gives a
  // 1-unit box round its body.
  bool GetVehicleBox(int32_t slot, cBBox* box) override {
    const Vehicle* vehicle = VehicleOf(slot);
    if (vehicle == nullptr) return false;
    if (const CollisionVolume* volume = vehicle->GetCollisionVolume()) {
      const cBBox& bounds = volume->mBounds;
      // A box whose minimum lies above its maximum on an axis encloses nothing, so it is refused
      // and the caller's box stays untouched. The test is a negated chain of <= so that a NaN
      // bound is refused too.
      if (!(bounds.min.x <= bounds.max.x && bounds.min.y <= bounds.max.y && bounds.min.z <= bounds.max.z)) return false;
      *box = bounds;
      return true;
    }
    const cVector3& centre = vehicle->GetPosition();
    // Taken off and added on each axis: a body at x = 10 gives a box from 9 to 11.
    const cVector3 half(1.0f, 1.0f, 1.0f);
    *box = cBBox(centre - half, centre + half);
    return true;
  }
  bool IsVehicleActive(int32_t slot) override {
    const Vehicle* vehicle = VehicleOf(slot);
    const cPhysicsBody* body = vehicle != nullptr ? vehicle->GetBody() : nullptr;
    return body != nullptr && !body->IsFrozen();
  }
  bool IsVehicleCrashed(int32_t slot) override {
    const Vehicle* vehicle = VehicleOf(slot);
    const cPhysicalObject* model = vehicle != nullptr ? vehicle->GetHandlingModel() : nullptr;
    return model != nullptr && model->mbCrashed != 0;
  }
  PhysicalEntity* GetRider(int32_t slot) override {
    Player* player = PlayerOf(slot);
    return player != nullptr ? player->GetRider() : nullptr;
  }
  bool GetRiderPosition(int32_t slot, cVector3* position) override {
    Player* player = PlayerOf(slot);
    cVector3 up;
    return player != nullptr && player->GetRiderPose(*position, up);
  }
  bool IsRiderOnVehicle(int32_t slot) override {
    Player* player = PlayerOf(slot);
    // False means either that the rider is a ragdoll or that there is no rider or player. Ask
    // GetRider to tell these apart.
    return player != nullptr && player->GetRider() != nullptr && !player->IsRiderRagdoll();
  }
  void SetRespotEntity(int32_t slot, uint32_t entityId, bool oneShot) override {
    if (Vehicle* vehicle = VehicleOf(slot)) vehicle->SetRespotEntity(entityId, oneShot ? 1 : 0);
  }
  void ClearRespotEntity(int32_t slot, uint32_t entityId) override {
    if (Vehicle* vehicle = VehicleOf(slot)) vehicle->ClearRespotEntity(entityId);
  }
  void TriggerCrash(int32_t slot, int32_t reason) override {
    Vehicle* vehicle = VehicleOf(slot);
    if (cPhysicalObject* model = vehicle != nullptr ? vehicle->GetHandlingModel() : nullptr)
      model->TriggerCrash(reason);
  }
  void Finish(int32_t slot) override {
    Player* player = PlayerOf(slot);
    if (player == nullptr) return;
    DebugPrintf("Map entities: player %d finishes\n", static_cast<int>(slot));
    player->Finish();
  }
  void PassCheckpoint(int32_t slot, int32_t gate, bool split) override {
    if (Player* player = PlayerOf(slot)) player->PassCheckpoint(gate, split);
  }
  // Moves player 0 through the respot path instead of just writing a new position. Returns false,
  // with nothing changed, when there is no such player, it has no vehicle, or the vehicle has no
  // player set.
  bool TeleportPlayer(const cVector3& position, const cMatrix33& orientation) override {
    Player* player = PlayerOf(0);
    Vehicle* vehicle = player != nullptr ? player->GetVehicle() : nullptr;
    if (vehicle == nullptr || vehicle->GetPlayer() == nullptr) return false;
    // The flag stays up for the whole respot and is lowered below, so it does not carry over into
    // a later one. The respot point is stored before Respot runs, and PlaceForRespot comes after
    // it, so the position asked for is the last one applied. The cameras are reset once the
    // vehicle stands there.
    vehicle->mbFixedRespot = 1;
    vehicle->SetRespotPoint(position, orientation);
    player->Crash().Respot();
    vehicle->PlaceForRespot(position, orientation);
    vehicle->ResetViewingCameras();
    vehicle->mbFixedRespot = 0;
    vehicle->mStartDelay = 0.0f;
    // Comes last, so the world settles around the vehicle's new place and not the one it left.
    GetGameSession().SettleWorld();
    DebugPrintf("Map entities: player 0 teleported to (%.1f, %.1f, %.1f)\n", static_cast<double>(position.x),
                static_cast<double>(position.y), static_cast<double>(position.z));
    return true;
  }
  void DrainTurbo(int32_t slot, float amount) override {
    Player* player = PlayerOf(slot);
    if (player == nullptr) return;
    // A whole tank or more is the player-effect entity's emptying of the turbo.
    if (amount >= 1.0f) {
      player->EmptyVehicleTurbo();
    } else if (Vehicle* vehicle = player->GetVehicle()) {
      // The amount is a share of the tank: 0.25 is drained here, while 1.0 took the branch above.
      // Emptying goes through the player and needs no vehicle lookup here; a partial drain without
      // a vehicle does nothing.
      vehicle->DrainTurbo(amount);
    }
  }
  void RefillTurbo(int32_t slot) override {
    if (Player* player = PlayerOf(slot)) player->RefillVehicleTurbo();
  }
  void AddComboScore(int32_t slot, int32_t kind, int32_t text, int32_t points) override {
    if (Player* player = PlayerOf(slot)) player->AddComboScore(kind, text, points);
  }
  void SetPlayerFrozen(int32_t slot, bool frozen) override {
    if (Player* player = PlayerOf(slot)) player->SetFrozen(frozen);
  }
  void FirePlayerEvent(int32_t slot, int32_t event, int32_t value) override {
    Player* player = PlayerOf(slot);
    if (player == nullptr) return;
    const uint32_t id = static_cast<uint32_t>(value);
    // Three events have their own call on the player; the rest go out as plain events with the
    // same value. A new event that needs its own call must get a case here, as otherwise it falls
    // into the default without notice.
    switch (event) {
      case PlayerEvents::kTransferFound: player->FireTransferFound(id); break;
      case PlayerEvents::kBailTargetHit: player->FireBailTargetHit(id); break;
      case PlayerEvents::kDeportationGift: player->FireDeportationGift(id); break;
      default: player->Fire(event, id); break;
    }
  }
  // Entities loaded before the players (a mission script loads them before
  // the level) listen from the player's creation on.
  bool AddPlayerEventListener(int32_t slot, int32_t event, MapEntityEventSink* sink) override {
    // Tested apart from PlayerOf, which gives null for a bad slot and an empty one alike: a bad
    // slot is refused, while an empty one may still get its player.
    if (slot < 0 || slot >= kMaxPlayers) return false;
    Player* player = PlayerOf(slot);
    SinkListener* listener = MakeListener(sink, event, slot);
    if (listener == nullptr) return false;
    if (player == nullptr) {
      DebugTrace("Map entities: a listener of player %d's event %d waits for the player\n", static_cast<int>(slot),
                 static_cast<int>(event));
      // True means accepted, not yet subscribed: mbAttached stays false until
      // AttachPendingPlayerListeners runs for this slot.
      return true;
    }
    if (GetSessionPlayerOps().AddEventListener(player, event, listener)) {
      listener->mbAttached = true;
      return true;
    }
    // Left in the list with mbAttached false, the refused listener would be taken for a waiting
    // one and tried again when a player is made in this slot, although the caller was told false.
    delete TakeListener(sink, event, slot);
    return false;
  }
  void RemovePlayerEventListener(int32_t slot, int32_t event, MapEntityEventSink* sink) override {
    // The arguments must be those given when the listener was added, as they are the key. A
    // listener still waiting for its player is known to this list alone, so it is deleted without
    // a call to the player.
    SinkListener* listener = TakeListener(sink, event, slot);
    if (listener == nullptr) return;
    Player* player = PlayerOf(slot);
    if (listener->mbAttached && player != nullptr) GetSessionPlayerOps().RemoveEventListener(player, event, listener);
    delete listener;
  }
  int32_t GetAirTrick(int32_t slot, int32_t n) override {
    Vehicle* vehicle = VehicleOf(slot);
    return vehicle != nullptr ? vehicle->GetAirTrick(n) : -1;
  }
  int32_t GetMultiplierTier(int32_t slot) override {
    Player* player = PlayerOf(slot);
    const int32_t tier = player != nullptr ? player->Combo().GetMultiplierTier() : 0;
    DebugPrintf("Map entities: player %d's multiplier tier read (%d)\n", static_cast<int>(slot),
                static_cast<int>(tier));
    return tier;
  }

  void SetActivityType(int32_t type) override { GetGameSession().SetActivityType(static_cast<uint32_t>(type)); }

  // ---- The session's missions, viewport values, radar and boxes ----
  void BeginMission(uint32_t missionId, uint32_t stopReplay) override {
    GetGameSession().Mission().BeginMission(static_cast<int32_t>(missionId), stopReplay != 0);
  }
  // The controller's flag says the mission had stopped running: the fade
  // then stands dark at once.
  void ShowMissionResult(uint32_t missionId, bool notRunning) override {
    DebugPrintf("Map entities: mission %u's result shown\n", static_cast<unsigned>(missionId));
    GetGameSession().Mission().ShowMissionResult(notRunning);
  }
  void SetProgressFlag(int32_t flag, uint32_t missionId) override {
    GameSession& session = GetGameSession();
    const auto index = static_cast<int32_t>(missionId);
    // Completed is the mission's flag A, started B and begun C. A and B take a value and get 1; C
    // takes none. GetProgressFlag repeats this mapping, so a change here needs the same change
    // there. Another flag number is ignored here and reads as false there.
    switch (flag) {
      case kProgressCompleted: session.Mission().SetProgressFlagA(index, 1); return;
      case kProgressStarted: session.Mission().SetProgressFlagB(index, 1); return;
      case kProgressBegun: session.Mission().SetProgressFlagC(index); return;
      default: return;
    }
  }
  bool GetProgressFlag(int32_t flag, uint32_t missionId) override {
    const GameSession& session = GetGameSession();
    const auto index = static_cast<int32_t>(missionId);
    switch (flag) {
      case kProgressCompleted: return session.Mission().GetProgressFlagA(index) != 0;
      case kProgressStarted: return session.Mission().GetProgressFlagB(index) != 0;
      case kProgressBegun: return session.Mission().GetProgressFlagC(index) != 0;
      default: return false;
    }
  }
  void SetMissionTimerState(bool shown, uint32_t timerId) override {
    GetGameSession().Mission().SetMissionTimerState(shown, timerId);
  }
  void SetMissionTime(float seconds) override { GetGameSession().Mission().SetMissionTime(seconds); }
  void SetMissionTimeB(float seconds) override { GetGameSession().Mission().SetMissionTimeB(seconds); }
  // The session's score-watcher flag: the HUDs made after it build their
  // score-watcher bar.
  void SetMapEntityBarFlag(bool flag) override {
    GetGameSession().Mission().SetBonusHudFlag(flag);
    GetHudSwitches().mScoreWatcher = flag ? 1u : 0u;
  }
  void SetViewportFlag(int32_t viewport, int32_t flag) override {
    // Any value but 0 becomes 1 before it is narrowed to a byte; a plain cast would turn 256 into
    // 0.
    GetGameSession().Viewports().SetViewportFlag(viewport, static_cast<uint8_t>(flag != 0 ? 1 : 0));
  }
  void SetViewportValueA(int32_t viewport, int32_t value) override {
    GetGameSession().Viewports().SetViewportValueA(viewport, value);
  }
  void SetViewportValueB(int32_t viewport, int32_t value) override {
    GetGameSession().Viewports().SetViewportValueB(viewport, value);
  }
  void SetRadarEnabled(bool enabled) override { GetGameSession().Viewports().SetRadarEnabled(enabled ? 1 : 0); }
  void SetRadarFlag(bool flag) override { GetGameSession().Viewports().SetRadarFlag(flag ? 1 : 0); }
  int32_t AllocateMarkerId(const cVector3& position) override {
    return static_cast<int32_t>(GetGameSession().Viewports().AllocateMarkerId(position));
  }
  void SetMarkerPosition(int32_t markerId, const cVector3& position) override {
    GetGameSession().Viewports().SetMarkerPosition(static_cast<uint32_t>(markerId), position);
  }
  void RemoveMarker(int32_t markerId) override {
    GetGameSession().Viewports().RemoveMarker(static_cast<uint32_t>(markerId));
  }
  // The HUD's notices: texts of the string table stay alive for the level.
  void ShowNoticeId(int32_t stringId, int32_t kind) override { GetHudHooks().ShowNoticeId(stringId, kind); }
  // The notices queue the pointer for seconds: an entity's own buffer, gone
  // with a restart, is copied into one of as many slots as they can hold.
  void ShowNoticeText(const char* text, int32_t kind) override {
    if (text == nullptr) return;
    // The slots are used in turn: texts 1 to 19 fill slots 0 to 18, and the 20th goes into slot 0
    // again, over the first. kNoticeTexts must not be smaller than the number of notices that can
    // be queued at once, or a waiting one would change its words. Text beyond 255 characters is
    // cut.
    char* slot = mNoticeTexts[mNextNoticeText];
    mNextNoticeText = (mNextNoticeText + 1) % kNoticeTexts;
    std::snprintf(slot, kNoticeTextBytes, "%s", text);
    DebugPrintf("Map entities: notice \"%.48s\" (kind %d)\n", slot, static_cast<int>(kind));
    GetHudHooks().ShowNoticeText(slot, kind);
  }
  void ResetNotices() override { GetHudHooks().ResetNotices(); }
  void ShowNotice(const char* textName, int32_t kind) override {
    const StringTable* table = GetStringTable();
    const int32_t id = table != nullptr && textName != nullptr ? table->FindIndexByName(textName) : -1;
    if (id >= 0) ShowNoticeId(id, kind);
  }
  int32_t ShowIconMessage(const char* textName, const char*) override {
    // The prompts of map entities show the talk button.
    const StringTable* table = GetStringTable();
    // A name that is not in the table shows nothing and returns -1. Otherwise the caller keeps the
    // returned id, since HideIconMessage and IsIconMessageCurrent need it. The second argument is
    // ignored.
    const int32_t id = table != nullptr && textName != nullptr ? table->FindIndexByName(textName) : -1;
    return id >= 0 ? GetHudHooks().ShowIconMessage(0, id, "button rleft", 0) : -1;
  }
  void HideIconMessage(int32_t messageId) override { GetHudHooks().HideIconMessage(0, messageId); }
  // ---- Prompts and cutscenes: port 0's accept button, viewport 0's camera ----
  bool IsAcceptPressed(int32_t slot) override {
    PadManager* pads = GetPadManager();
    // The slot picks an entry of the setup's selections, and that entry's port is asked; slot and
    // port need not be the same number.
    if (pads == nullptr || slot < 0 || slot >= GameSetup::kSelectionCount) return false;
    // Only the moment the button goes down counts, so one still held from an earlier prompt does
    // not accept this one.
    return pads->Query({GetGameSetup().mSelections[slot].mPort, kAcceptButton}) == PadManager::kWentDown;
  }
  bool IsSkipButtonDown() override {
    PadManager* pads = GetPadManager();
    // Any state but up counts, so unlike IsAcceptPressed this also answers true while the button
    // is held.
    return pads != nullptr && pads->Query({GetGameSetup().mSelections[0].mPort, kAcceptButton}) != PadManager::kUp;
  }
  int32_t GetCameraType() override { return ViewportOps::GetCameraType(0); }
  void SetCameraType(int32_t type) override { ViewportOps::SetCameraType(0, type); }
  void PoseCutsceneCamera(const cVector3& position, const cMatrix33& orientation, float zoom,
                          float timeScaleOffset) override {
    // Writes the pose shared by the whole game and leaves the viewport's camera type alone;
    // SetCameraType changes that separately. The zoom argument is stored as the field of view.
    GlobalCameraPose.mEye = position;
    GlobalCameraPose.mOrientation = orientation;
    GlobalCameraPose.mFieldOfView = zoom;
    GlobalCameraPose.mTimeScaleOffset = timeScaleOffset;
  }
  // The score target asks only with exactly one human player.
  int32_t GetMissionScore() override {
    Player* player = PlayerOf(0);
    return player != nullptr ? player->mMissionScore : 0;
  }
  void StampMissionClock() override {
    if (Player* player = PlayerOf(0)) player->StampMissionClock();
  }
  // The score-watcher bar of viewport 0's HUD shows the points still to gain.
  void SetScoreWatcherBar(int32_t current, int32_t) override { GetHudHooks().SetScoreWatcherScore(0, current); }
  void ShowHudElement(int32_t element) override { GetHudHooks().ShowElement(0, element, false); }
  void HideHudElement(int32_t element) override { GetHudHooks().HideElement(0, element, false); }
  // The screen centre message: the label keeps the pointer, so an entity's
  // text is copied here, where it outlives the entity's own buffer.
  void ShowViewportMessageId(int32_t stringId) override {
    const char* text = GetText(stringId);
    // An id without a text leaves the message on screen as it was.
    if (text != nullptr) ShowCentreText(text);
  }
  void ShowViewportMessageText(const char* text) override {
    if (text == nullptr) return;
    // One buffer serves all such messages, so a new text replaces the old one in place. At most
    // 255 characters fit; the rest is cut.
    std::snprintf(mViewportMessage, sizeof mViewportMessage, "%s", text);
    ShowCentreText(mViewportMessage);
  }
  // Viewport 0's scroll list; the element's show and hide are the entity's.
  void ShowScrollList(int32_t stringId) override {
    const char* text = GetText(stringId);
    // A missing string sets an empty text, so the list does not go on showing what it held before.
    const bool set = GetHudHooks().SetScrollListText(0, text != nullptr ? text : "");
    DebugPrintf("Map entities: scroll list with string %d%s\n", static_cast<int>(stringId),
                set ? "" : ": viewport 0 has none");
  }
  void HideScrollList() override {
    if (GetHudHooks().HideScrollList(0)) DebugPrintf("Map entities: scroll list put away\n");
  }

  // ---- The mission giver ----
  int32_t ShowIconMessageId(int32_t stringId, const char*) override {
    return stringId >= 0 ? GetHudHooks().ShowIconMessage(0, stringId, "button rleft", 0) : -1;
  }
  bool IsRiderInSpecialAnimState(int32_t slot) override {
    Player* player = PlayerOf(slot);
    return player != nullptr && player->GetRider() != nullptr && player->GetRider()->IsInSpecialAnimState();
  }
  int32_t SetRiderLookAt(const cVector3& position) override {
    // Tries the riders in slot order and stops at the first whose LookAtPoint returns 0, which
    // counts as success here. If slot 0 has no rider and slot 1 takes the point, the answer is 1,
    // and the caller passes that 1 to ClearRiderLookAt later. With no taker it is -1, which
    // ClearRiderLookAt ignores.
    for (int32_t slot = 0; slot < kMaxPlayers; ++slot) {
      RiderAnimManager* anim = RiderAnimOf(slot);
      if (anim != nullptr && anim->LookAtPoint(position) == 0) {
        DebugPrintf("Map entities: player %d's rider looks at (%.1f, %.1f, %.1f)\n", static_cast<int>(slot),
                    static_cast<double>(position.x), static_cast<double>(position.y), static_cast<double>(position.z));
        return slot;
      }
    }
    DebugPrintf("Map entities: no rider looks at (%.1f, %.1f, %.1f)\n", static_cast<double>(position.x),
                static_cast<double>(position.y), static_cast<double>(position.z));
    return -1;
  }
  void ClearRiderLookAt(int32_t slot) override {
    RiderAnimManager* anim = RiderAnimOf(slot);
    if (anim == nullptr) return;
    anim->ReleaseLook();
    DebugPrintf("Map entities: player %d's rider looks away\n", static_cast<int>(slot));
  }
  bool ShowInsertBox(const char* textName, const char* insertName, const char* const* optionNames, int32_t count,
                     MapEntityEventSink* sink) override {
    constexpr int32_t kMaxOptions = 8;
    // The answers array below has a fixed size, so the count is checked before it is filled. On
    // false no box was shown and the sink hears nothing.
    if (count < 1 || count > kMaxOptions || optionNames == nullptr) return false;
    char text[512];
    InsertText(TextByName(textName), TextByName(insertName), text, sizeof text);
    const char* answers[kMaxOptions] = {};
    for (int32_t i = 0; i < count; ++i) {
      const char* answer = TextByName(optionNames[i]);
      // A name without a text becomes an empty label instead of being left out, so the answer
      // number still points at the right entry of optionNames.
      answers[i] = answer != nullptr ? answer : "";
    }
    DebugPrintf("Map entities: box \"%s\" shown\n", text);
    // The call returns with the player's answer, so the local text and the answers array live long
    // enough. It also means the sink gets its event before ShowInsertBox returns: the calling
    // entity must have its state ready for the answer before it asks.
    const int32_t answer = ShowQuestionBox(text, answers, count, true);
    if (sink != nullptr) sink->OnMapEntityEvent(kEventBoxAnswer, answer);
    return true;
  }
  bool IsIconMessageCurrent(int32_t messageId) override { return GetHudHooks().IsIconMessageCurrent(0, messageId); }
  void ShowNoticeBox(int32_t titleId, int32_t textId, const char*) override {
    GetGameSession().Viewports().ShowNotice(titleId, textId, nullptr);
  }
  bool ShowMessageBox(int32_t titleId, const char*, const int32_t* optionIds, int32_t count,
                      MapEntityEventSink* sink) override {
    // As with ShowInsertBox, the sink is told before this returns. The box gets the title and the
    // options; the caller's second argument is not passed on. True is returned whatever the answer
    // was, so the result has to be taken from the event.
    const int32_t answer = GetGameSession().Viewports().ShowMessageBox(true, titleId, nullptr, count, optionIds);
    if (sink != nullptr) sink->OnMapEntityEvent(kEventBoxAnswer, answer);
    return true;
  }
  bool SubscribeSessionEvent(int32_t event, MapEntityEventSink* sink) override {
    // Slot -1 marks a session event, which keeps it apart from a player's event of the same number
    // and makes AttachPendingPlayerListeners pass it over.
    SinkListener* listener = MakeListener(sink, event, -1);
    if (listener == nullptr) return false;
    if (GetGameSession().Subscribe(event, listener)) return true;
    delete TakeListener(sink, event, -1);
    return false;
  }
  void UnsubscribeSessionEvent(int32_t event, MapEntityEventSink* sink) override {
    SinkListener* listener = TakeListener(sink, event, -1);
    if (listener == nullptr) return;
    // Must come before the delete: the session's list holds this pointer and would otherwise call
    // a freed object at the next notification.
    GetGameSession().Unsubscribe(event, listener);
    delete listener;
  }
  void ClearRegion(const cVector3& centre, const cMatrix33& orientation, const cVector3& halfExtents,
                   uint32_t mask) override {
    GetGameSession().ClearRegion(centre, orientation, halfExtents, mask);
  }
  // The leading :: picks the free function; without it the method would call itself without end.
  // The same holds for CreateRaceRecord and DeleteRaceRecord below.
  void ResetFeatureFlags() override { ::ResetFeatureFlags(); }
  void SetFeatureDisabled(int32_t flag) override { ::SetFeatureDisabled(flag, 1); }
  int32_t LookupTextName(uint32_t nameHash) override {
    const StringTable* table = GetStringTable();
    // A hash of 0 stands for no name and is not looked up.
    const int32_t id = table != nullptr && nameHash != 0 ? table->FindIndexByHash(nameHash) : -1;
    return id >= 0 ? id : kMissingText;
  }

  // The race's best time is the mission block's first time record; the
  // same time again is no new best.
  bool OfferBestTime(float seconds) override {
    MissionBlock* block = CurrentBlock();
    PlayerRecord* record = block != nullptr ? block->GetRecord(kRaceBestTimeRecord) : nullptr;
    // NaN, infinity and negative times are refused first: a NaN or a negative time stored once
    // could not be beaten by any later race.
    if (record == nullptr || !std::isfinite(seconds) || seconds < 0.0f) return false;
    // With 61.5 stored, 61.5 and 62.0 are refused and 61.4 goes in. A record not yet set takes the
    // first valid time, whatever its value field holds.
    if (record->mSet != 0 && !(seconds < record->mFloatValue)) return false;
    // The flag and the value are written before the announcement, so the record already holds the
    // new best when AnnounceBroken runs on it.
    record->mSet = 1;
    record->mFloatValue = seconds;
    record->AnnounceBroken();
    DebugPrintf("Race: best time %.2f s stored\n", static_cast<double>(seconds));
    return true;
  }

  bool IsUsedEntitySkipOn() override {
    const GameSetup& setup = GetGameSetup();
    return setup.mSaveLevelState != 0 && setup.mMissionType == kMissionTypeStory;
  }
  bool IsEntityUsed(uint32_t id) override {
    MissionBlock* block = CurrentBlock();
    return block != nullptr && block->GetUsedEntities().Contains(id);
  }

  bool CreateRaceRecord(int32_t) override { return ::CreateRaceRecord(); }
  void DeleteRaceRecord() override { ::DeleteRaceRecord(); }
  void AllocCheckpoints(int32_t count) override {
    // The calls on the race record do nothing while there is none, so CreateRaceRecord must have
    // succeeded first; the caller gets no sign that a checkpoint was dropped.
    if (RaceRecord* record = GetRaceRecord()) record->AllocCheckpoints(count);
  }
  void SetCheckpoint(int32_t index, const cVector3& position) override {
    if (RaceRecord* record = GetRaceRecord()) record->SetCheckpoint(index, position);
  }
  void ResetRaceRecord() override {
    if (RaceRecord* record = GetRaceRecord()) record->Reset();
  }
  int32_t UpdateRaceRecord(float dt) override {
    RaceRecord* record = GetRaceRecord();
    // Without a record the answer is the created state, so the caller cannot tell a missing record
    // from a new one by this value.
    return record != nullptr ? record->Update(dt) : RaceRecord::kStateCreated;
  }
  bool GetRaceTime(float* seconds) override {
    const Player* player = PlayerOf(0);
    const RaceTracker* tracker = player != nullptr ? player->mpRaceTracker : nullptr;
    // The time is written only for a finished race; on false the caller's variable keeps its old
    // value, so the result must be checked.
    if (tracker == nullptr || tracker->mState != RaceTracker::kStateFinished) return false;
    *seconds = tracker->mFinishTime;
    return true;
  }
  // ---- Player actions, tricks, combos and the mission's HUD ----
  // Only while a mission runs with its timer shown: the seconds go to the
  // timer entity the session shows.
  void AddMissionTimerSeconds(int32_t seconds) override {
    const GameSession& session = GetGameSession();
    if (!session.IsMissionRunning() || !session.Mission().IsMissionTimerShown()) return;
    // The timer value is used here as an entity id and looked up at each call. An entity that is
    // gone, or is not a mission timer, simply gets no seconds.
    cMapEntity* entity = cMapEntity::FindById(session.Mission().GetMissionTimerValue());
    cMissionTimerEntity* timer = entity != nullptr ? entity->AsMissionTimer() : nullptr;
    if (timer != nullptr) timer->AddSeconds(seconds);
  }
  bool IsAirTrick(int32_t trickId) override {
    const TrickTable* table = TrickTable::Get();
    const TrickRecord* trick = table != nullptr ? table->GetTrick(trickId) : nullptr;
    // A trick id the table does not know is neither an air trick nor a ground trick, so both
    // queries can be false for the same id.
    return trick != nullptr && trick->mIsAirTrick != 0;
  }
  bool IsGroundTrick(int32_t trickId) override {
    const TrickTable* table = TrickTable::Get();
    const TrickRecord* trick = table != nullptr ? table->GetTrick(trickId) : nullptr;
    return trick != nullptr && trick->mIsGroundTrick != 0;
  }
  bool IsComboRunning(int32_t slot) override {
    const Player* player = PlayerOf(slot);
    return player != nullptr && player->Combo().mbComboActive != 0;
  }
  int32_t GetComboScore(int32_t slot) override {
    const Player* player = PlayerOf(slot);
    return player != nullptr ? player->Combo().mComboTotal : 0;
  }
  // The player's result, and the bail view of the viewport that follows it
  // ended at once.
  void ShowPlayerResult(int32_t slot) override {
    Player* player = PlayerOf(slot);
    if (player == nullptr) return;
    player->ShowResult();
    const GameSession& session = GetGameSession();
    // A viewport's number need not match its player's slot, so each viewport is compared by the
    // player it follows. The loop does not stop at the first match: if two follow the same player,
    // both bail views end.
    for (int32_t v = 0; v < session.GetViewportCount(); ++v) {
      const Viewport* viewport = session.GetViewport(v);
      if (viewport != nullptr && viewport->GetPlayer() == player) GetHudHooks().EndBailView(v);
    }
  }
  // The pause menu's way to quit the mission: a message to an entity.
  void SetHudOverride(uint32_t first, uint32_t second) override {
    cInGame* game = GetInGame();
    if (game == nullptr) return;
    game->ApplyHudOverride(first, second);
    DebugPrintf("Map entities: quitting the mission sends %u to entity %08x\n", static_cast<unsigned>(second),
                static_cast<unsigned>(first));
  }
  bool IsHudOverrideSet() override {
    const cInGame* game = GetInGame();
    return game != nullptr && game->IsHudOverrideSet();
  }
  void ClearHudOverride() override {
    cInGame* game = GetInGame();
    if (game == nullptr) return;
    game->ClearHudOverride();
    DebugPrintf("Map entities: the mission's quit message cleared\n");
  }
  bool IsReplayPlaying() override { return ReplayRecorder::IsPlaying(); }
  const char* GetText(int32_t stringId) override {
    const StringTable* table = GetStringTable();
    return table != nullptr && stringId >= 0 ? table->GetString(stringId) : nullptr;
  }
  // Player 0's vehicle's air-trick slots into the text's markup.
  bool ExpandAirTrickNames(const char* text, char* out, int32_t size) override {
    Vehicle* vehicle = VehicleOf(0);
    // The size is checked before the cast to size_t, where a negative one would become a huge
    // length. On false, which includes having no vehicle, out is left untouched and the caller has
    // to show the text some other way.
    const char* expanded = vehicle != nullptr && size > 0 ? vehicle->ExpandAirTrickNames(text, nullptr) : nullptr;
    if (expanded == nullptr) return false;
    std::snprintf(out, static_cast<size_t>(size), "%s", expanded);
    return true;
  }
  bool IsPauseMenuOpen() override { return GetPauseMenuHooks().IsOpen(); }
  int32_t GetCurrentVehicleKind() override {
    return static_cast<int32_t>(GetGameSession().VehicleChange().GetCurrentVehicleKind());
  }
  void RequestVehicleChange(int32_t kind, const cVector3& position, const cMatrix33& orientation) override {
    GetGameSession().VehicleChange().RequestVehicleChangeAt(static_cast<uint32_t>(kind), position, orientation);
  }
  // The setup's quick-load level and slot, loaded by the front end's
  // quick-load state.
  void GoToLevel(int32_t level, int32_t slot) override {
    GameSetup& setup = GetGameSetup();
    // Level, slot and entry reason are stored before ExitToFrontEnd is called, so they are in
    // place whenever the front end starts to read them.
    setup.mQuickLevel = level;
    setup.mQuickMission = slot;
    DebugPrintf("Map entities: to level %d, mission slot %d\n", static_cast<int>(level), static_cast<int>(slot));
    FrontEndEntryReason = kGoToLevelEntryReason;
    GetGameSession().ExitToFrontEnd(false);
  }
  // A player word only this action writes; nothing reads it.
  void SetScriptedFlag(int32_t slot, bool flag) override {
    if (slot >= 0 && slot < kMaxPlayers) mScriptedFlags[slot] = flag ? 1 : 0;
  }
  // The players keep no event counts of their own: nothing to clear.
  void ClearEventCounts(int32_t) override {}
  // Message and speech entities' streams: priority 1, tagged, no extra.
  void PlaySpeechStream(const char* soundPath) override {
    // Existing() can give null, and then the speech is dropped; the caller is not told, so it must
    // not take a stream for granted.
    if (GameSoundSystem* sound = GameSoundSystem::Existing()) sound->PlaySpeechStream(soundPath, 1, 1, 0);
  }
  void StopSpeech() override {
    if (GameSoundSystem* sound = GameSoundSystem::Existing()) sound->RequestStopSpeech();
  }
  // The profile's bookkeeping of the level and slot: transfers found and
  // entities used up for good.
  bool IsProgressFlagSet() override { return GetGameSetup().mRecordStats != 0; }
  void AddTransfer(uint32_t entityId) override {
    MissionBlock* block = CurrentBlock();
    if (block == nullptr) return;
    block->AddTransfer(entityId);
    DebugPrintf("Map entities: transfer %08x stored in the profile\n", static_cast<unsigned>(entityId));
  }
  void AddUsedEntity(uint32_t entityId) override {
    MissionBlock* block = CurrentBlock();
    if (block == nullptr) return;
    block->GetUsedEntities().Add(entityId);
    DebugPrintf("Map entities: entity %08x used up in the profile\n", static_cast<unsigned>(entityId));
  }

  GameMode* CreateGameMode(int32_t modeIndex) override { return CreateGameModeById(modeIndex); }
  // Retry restarts the level with its entities reused; any other answer
  // (quit, back, a host that ends) goes to the multiplayer pages.
  void ShowRetryBox() override {
    const StringTable* table = GetStringTable();
    const bool loaded = table != nullptr && table->IsLoaded();
    // Without a loaded table the title and both options get id -1, but the box is still shown and
    // the player can still answer.
    const int32_t title = loaded ? table->FindIndexByName("MESSAGEBOX_BONUSGAMECOMPLETED") : -1;
    const int32_t options[] = {loaded ? table->FindIndexByName("MESSAGEBOX_RETRY") : -1,
                               loaded ? table->FindIndexByName("MESSAGEBOX_QUITTOMAIN") : -1};
    const int32_t answer = GetGameSession().Viewports().ShowMessageBox(true, title, nullptr, 2, options);
    DebugPrintf("Retry box: answer %d\n", static_cast<int>(answer));
    // Answers count from 0 in the order of options, so 0 is retry and 1 is quit. Swapping the two
    // entries above would swap what the buttons do.
    if (answer == 0) {
      if (cInGame* game = GetInGame()) {
        // The pause is lifted before the restart is asked for, so the game does not stay paused
        // after the box.
        game->SetPaused(false);
        game->RequestRestart();
      }
      return;
    }
    // Set before the exit is requested, so the front end finds the right entry reason.
    FrontEndEntryReason = kRetryQuitEntryReason;
    GetGameSession().ExitToFrontEnd(false);
  }
  // The bonus game's bests in a notice titled as the bonus games' page.
  void ShowBonusGameScores(int32_t) override {
    const TopScoreMode* game = TopScoreMode::GetCurrentGame();
    if (game == nullptr) return;
    char text[512];
    game->FormatScores(text, sizeof text);
    DebugPrintf("Bonus game scores:\n%s", text);
    const StringTable* table = GetStringTable();
    const int32_t title = table != nullptr && table->IsLoaded() ? table->FindIndexByName("BONUSGAME_TITLE") : -1;
    // The body is the ready-made text, so the string id in the middle is -1.
    GetGameSession().Viewports().ShowNotice(title, -1, text);
  }

  int32_t FindFreeSlot() override { return GetGameSession().FindFreeSlot(); }
  int32_t FindFreeLocalSlot() override { return GetGameSession().FindFreeLocalSlot(); }
  // A local player of the setup, from its entry (vehicle, rider and port).
  // With a pad it takes the viewport of its place among the local players,
  // which gets its HUD.
  bool CreateSetupPlayer(int32_t slot, const cVector3& position, const cMatrix33& orientation) override {
    if (slot < 0 || slot >= GameSession::kMaxPlayers) return false;
    GameSession& session = GetGameSession();
    const PlayerSelection& selection = GetGameSetup().mSelections[slot];
    session.CreatePlayer(slot, selection, position, orientation);
    Player* player = PlayerOf(slot);
    // The slot is looked up again to learn whether CreatePlayer made the player; its own result is
    // not used here.
    if (player == nullptr) return false;
    // Counts the local players in lower slots. With a pad in slot 0, an AI in slot 1 and a pad in
    // slot 2, slot 2 has place 1 and gets viewport 1, not 2. The types are read from the session,
    // so players in lower slots must be made first or they are not counted.
    int32_t place = 0;
    for (int32_t below = 0; below < slot; ++below) {
      const uint32_t type = session.GetControllerType(below);
      if (type == kControllerPad || type == kControllerNoPad) ++place;
    }
    // A local player without a pad gets no viewport, yet the loop above counts it for the slots
    // after it.
    Viewport* viewport = selection.mControllerType == kControllerNoPad ? nullptr : session.GetViewport(place);
    if (viewport != nullptr) {
      // The viewport is given its player before AddHud, so the HUD is made for a viewport that
      // already has one.
      viewport->SetDriver(player);
      viewport->AddHud();
    }
    DebugPrintf("Spawner: setup player %d (port %u) made%s\n", static_cast<int>(slot),
                static_cast<unsigned>(selection.mPort), viewport != nullptr ? " with its viewport" : "");
    return true;
  }
  // The players made so far stand for the setup's entries below the slot.
  bool IsRiderNumberUsedBelow(int32_t slot, int32_t riderNumber) override {
    // Looks at players that exist already, so slots have to be filled from the lowest up; a lower
    // slot filled later would not be seen. Slot 0 has none below it, and for it any number is
    // free.
    for (int32_t below = 0; below < slot && below < GameSession::kMaxPlayers; ++below) {
      Player* player = PlayerOf(below);
      if (player != nullptr && player->GetRiderId() == riderNumber) return true;
    }
    return false;
  }
  // An AI racer: its player, its numbered rider, and its brain on the path's
  // group at the spawner's grid position.
  bool CreateAIRider(int32_t slot, int32_t riderNumber, const char* vehicle, int32_t vehicleClass,
                     const cVector3& position, const cMatrix33& orientation, const Path* path,
                     uint32_t parameter) override {
    PlayerSelection selection;
    // A refused vehicle name ends the call before a player has been made, so there is nothing to
    // take back.
    if (!selection.SetVehicleName(vehicle)) return false;
    selection.mControllerType = kControllerAI;
    selection.mVehicleClass = static_cast<uint32_t>(vehicleClass);
    selection.mRiderIndex = riderNumber;
    GetGameSession().CreatePlayer(slot, selection, position, orientation);
    Player* player = PlayerOf(slot);
    if (player == nullptr) return false;
    char rider[kAIRiderNameBytes];
    std::snprintf(rider, sizeof rider, kAIRiderFormat, static_cast<int>(riderNumber));
    player->AddRider(rider);
    Driver* driver = player->GetDriver();
    AIDriverBrain* brain = driver != nullptr ? driver->GetBrain() : nullptr;
    // Still true: the player and its rider exist and stay. Just the path and the grid position are
    // left unset.
    if (brain == nullptr) return true;
    const cPathGroupEntity* group = nullptr;
    // The spawner names a single path, but the brain wants the group that holds it, so the groups
    // are searched by pointer. The loop condition ends the search after the first group that has
    // the path. With a null path, or one that is in no group, SetPath gets null.
    for (int32_t i = 0; i < TrafficPathList::Count() && group == nullptr && path != nullptr; ++i) {
      const cPathGroupEntity* candidate = TrafficPathList::GetAt(i);
      for (int32_t k = 0; candidate != nullptr && k < candidate->GetPathCount(); ++k) {
        if (candidate->GetPath(k) == path) group = candidate;
      }
    }
    brain->SetPath(group);
    brain->SetGridPosition(static_cast<float>(parameter));
    DebugPrintf("AI racer: player %d on %s, rider %d, grid %u\n", static_cast<int>(slot), vehicle,
                static_cast<int>(riderNumber), static_cast<unsigned>(parameter));
    return true;
  }

 private:
  uint8_t mScriptedFlags[kMaxPlayers] = {};
  char mViewportMessage[256] = {};
  // The prompt, 3 objectives and 15 records at once.
  static constexpr int32_t kNoticeTexts = 19;
  static constexpr int32_t kNoticeTextBytes = 256;
  char mNoticeTexts[kNoticeTexts][kNoticeTextBytes] = {};
  int32_t mNextNoticeText = 0;
};

// One object serves every level of the run, so its text buffers outlive the entities whose words
// are copied into them.
SessionMapEntityServices gServices;
MapEntityServices* gpPrevious = nullptr;
bool gbInstalled = false;

}  // namespace

void InstallMapEntityServices() {
  // A second installation would store gServices itself as the previous services, and removal would
  // then put it back instead of the ones from before.
  if (gbInstalled) return;
  gpPrevious = &GetMapEntityServices();
  SetMapEntityServices(&gServices);
  gbInstalled = true;
}

// Subscribes the listeners that were added before this slot had a player, so it must be called
// once the player exists; until then they hear none of its events.
void AttachPendingPlayerListeners(int32_t slot, Player* player) {
  if (player == nullptr) return;
  for (SinkListener* listener = gpListeners; listener != nullptr; listener = listener->mpNext) {
    // Skipping the attached ones makes a repeated call harmless: no listener is subscribed twice.
    // One the player refuses keeps mbAttached false and is tried again at the next call for this
    // slot.
    if (listener->mSlot != slot || listener->mbAttached) continue;
    if (!GetSessionPlayerOps().AddEventListener(player, listener->mEvent, listener)) {
      DebugPrintf("Map entities: player %d's event %d took no waiting listener\n", static_cast<int>(slot),
                  static_cast<int>(listener->mEvent));
      continue;
    }
    listener->mbAttached = true;
    DebugTrace("Map entities: a waiting listener of player %d's event %d attached\n", static_cast<int>(slot),
               static_cast<int>(listener->mEvent));
  }
}

// Deletes the remaining listeners without unsubscribing them, so it must run after the session's
// event lists and the players have let go of them. A second call returns at once.
void RemoveMapEntityServices() {
  if (!gbInstalled) return;
  gbInstalled = false;
  // Services that someone else installed in the meantime are left in place; the earlier ones come
  // back only if these are still the current ones.
  if (&GetMapEntityServices() == &gServices) SetMapEntityServices(gpPrevious);
  // The session's event lists and the players went with the level.
  while (gpListeners != nullptr) {
    // Read before the delete, since the link lives inside the listener being freed.
    SinkListener* next = gpListeners->mpNext;
    delete gpListeners;
    gpListeners = next;
  }
  ::DeleteRaceRecord();
}

RespotPoint* SessionVehicleServices::FindRespotPoint(uint32_t entityId) {
  cMapEntity* entity = cMapEntity::FindById(entityId);
  // An id that belongs to another kind of entity gives null, the same as an id nobody has.
  return entity != nullptr ? entity->AsRespotPoint() : nullptr;
}

RespotPoint* SessionVehicleServices::FindNearestRespotPoint(const cVector3& position) {
  return cRespotPointEntity::FindNearest(position);
}
