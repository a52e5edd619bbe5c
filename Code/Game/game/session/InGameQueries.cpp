// The in-game frame's side of the player queries (PlayerQueries.h),
// answered by the in-game state and the session.
#include "game/session/GameSession.h"
#include "game/session/InGame.h"
#include "game/setup/Setup.h"

// Forwards calls from code that does not hold the in-game state to that state and to the session.
// The state is looked up anew at each call, so before start-up has made it the commands do nothing
// and the queries answer false or 0. The two fades and the crash flag go straight to the session
// and need no in-game state.
bool HasInGameState() { return GetInGame() != nullptr; }
int32_t GetInGameActivity() {
  cInGame* game = GetInGame();
  return game != nullptr ? game->Services().GetActivity() : 0;
}
void StartInGameMission() {
  if (cInGame* game = GetInGame()) game->StartMission();
}
void FinishInGame() {
  if (cInGame* game = GetInGame()) game->Finish();
}
void EnterInGameSlowMotion(bool immediate) {
  if (cInGame* game = GetInGame()) game->EnterSlowMotion(immediate);
}
void LeaveInGameSlowMotion(bool immediate) {
  if (cInGame* game = GetInGame()) game->LeaveSlowMotion(immediate);
}
bool StartSessionFadeOut(int32_t viewport, int32_t followUpAction) {
  return GetSessionFrameOps().StartFadeOut(viewport, followUpAction);
}
void StartSessionFadeIn(int32_t viewport) { GetSessionFrameOps().StartFadeIn(viewport); }
void SetSessionCrashFlag(uint32_t value) { GetGameSession().SetCrashFlag(value); }
