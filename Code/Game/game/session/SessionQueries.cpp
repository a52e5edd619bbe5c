// The session queries of the setup wing, answered by the one game session.
#include "game/session/GameSession.h"
#include "game/session/InGame.h"
#include "game/setup/Setup.h"

// Answers free-function queries by passing them on to the game session or to the in-game state,
// and keeps nothing itself. Calls about players, events, notices, markers and splits go through
// GetGameSession() and hand back its answer unchanged. The clocks, the raw frame time and the
// cutscene test go through GetInGame(), which can be null, so each of those tests the pointer
// first. The assertion stops the build when the two player limits differ.
static_assert(kSessionMaxPlayers == GameSession::kMaxPlayers);

Player* GetSessionPlayer(int32_t slot) { return GetGameSession().GetPlayer(slot); }
int32_t GetSessionLocalPlayerCount() { return GetGameSession().GetLocalPlayerCount(); }
int32_t GetSessionAIPlayerCount() { return GetGameSession().GetAIPlayerCount(); }
float GetSessionAISetting(int32_t index) { return GetGameSession().AITuning().GetAISetting(index); }
uint32_t GetSessionVehicleKind() { return GetGameSession().VehicleChange().GetCurrentVehicleKind(); }
bool IsSessionMissionRunning() { return GetGameSession().IsMissionRunning(); }
bool SubscribeSession(int32_t eventId, SessionListener* listener) {
  return GetGameSession().Subscribe(eventId, listener);
}
void UnsubscribeSession(int32_t eventId, SessionListener* listener) { GetGameSession().Unsubscribe(eventId, listener); }
void NotifySessionEvent(int32_t eventId, intptr_t value) { GetGameSession().Notify(eventId, value); }
int32_t ShowSessionNotice(int32_t titleId, int32_t bodyId, const char* text) {
  return GetGameSession().Viewports().ShowNotice(titleId, bodyId, text);
}
int32_t GetSessionViewportCount() { return GetGameSession().GetViewportCount(); }
int32_t GetSessionRegionCells(const cVector3& position, int32_t cells[4]) {
  return GetGameSession().GetRegionCells(position, cells);
}
uint32_t GetSessionActivityType() { return GetGameSession().GetActivityType(); }
uint32_t AllocateSessionMarker(const cVector3& position) {
  return GetGameSession().Viewports().AllocateMarkerId(position);
}
void SetSessionMarkerKind(uint32_t id, bool flag) { GetGameSession().Viewports().SetMarkerKind(id, flag); }
void SetSessionMarkerPosition(uint32_t id, const cVector3& position) {
  GetGameSession().Viewports().SetMarkerPosition(id, position);
}
void AddSessionSplit(const SplitRecord& record) { GetGameSession().Splits().AddSplit(record); }
// The player number travels both ways: -1 on entry asks for the matching record to be removed, and
// on a match it returns as the stored racer's number.
float TakeSessionSplit(const SplitRecord& record, int32_t* player) {
  return GetGameSession().Splits().TakeSplit(record, player);
}
// Without an in-game state this reads 0.0, which a caller cannot tell from a clock that stands at
// zero.
float GetSessionLevelClock() {
  const cInGame* game = GetInGame();
  return game != nullptr ? game->GetLevelClock() : 0.0f;
}
// A time set while there is no in-game state is dropped, not kept for the next one.
void SetSessionLevelClock(float seconds) {
  if (cInGame* game = GetInGame()) game->SetLevelClock(seconds);
}
float GetSessionRunClock() {
  const cInGame* game = GetInGame();
  return game != nullptr ? game->GetRunClock() : 0.0f;
}
float GetSessionRawFrameTime() {
  const cInGame* game = GetInGame();
  return game != nullptr ? game->GetRawFrameTime() : 0.0f;
}
bool IsSessionCutsceneActive() {
  cInGame* game = GetInGame();
  return game != nullptr && game->IsCutsceneActive();
}
Viewport* GetSessionViewport(int32_t index) { return GetGameSession().GetViewport(index); }
