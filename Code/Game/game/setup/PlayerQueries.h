// PlayerQueries: what the player and its driver ask of the wings above the
// controls (the in-game frame, the race, the replay, the traffic and the AI),
// so that the controls need not include them. Each wing defines its own
// calls; the answers and refusals are that wing's.
//
// Rules:
// - Outside a game (no in-game state) the frame's calls do nothing and
//   its questions answer 0 or false, as each says.
// - Main thread only.
#pragma once

#include <cstdint>

class AIDriver;
class AIDriverBrain;
class Player;
class RaceTracker;

// ---- The in-game frame (the session wing) ----
// False outside a game.
bool HasInGameState();
// The frame's activity (2: a race); 0 outside a game.
int32_t GetInGameActivity();
void StartInGameMission();
void FinishInGame();
void EnterInGameSlowMotion(bool immediate);
void LeaveInGameSlowMotion(bool immediate);
// The session frame's screen fades of a viewport; StartSessionFadeOut is
// false when there is no HUD to fade (the caller then takes it as done).
bool StartSessionFadeOut(int32_t viewport, int32_t followUpAction);
void StartSessionFadeIn(int32_t viewport);
// The flag the rider sets at its bail.
void SetSessionCrashFlag(uint32_t value);

// ---- The race (the race wing) ----
// A tracker of the player while the level has a race; null otherwise.
RaceTracker* MakeRaceTracker(Player* player);
void DestroyRaceTracker(RaceTracker* tracker);
void NoteRaceTrackerRespot(RaceTracker* tracker);

// ---- The replay (the replay wing) ----
void SetReplayRecording(bool on);
// The rider's replay step at a respot.
void StepRiderReplay();

// ---- The traffic (the traffic wing) ----
// A traffic car hit someone this frame (the cars' life-state pass clears it).
bool WasTrafficHitThisFrame();

// ---- The AI (the AI wing) ----
// The brain of an AI driver of the slot (-1 none); null without memory.
AIDriverBrain* MakeAIDriverBrain(AIDriver* driver, int32_t slot);
void DestroyAIDriverBrain(AIDriverBrain* brain);
// Thinks, then writes the driver's controls and stunt direction.
void RunAIDriverBrain(AIDriverBrain* brain, float dt, float* controls, int32_t* stuntDirection);
