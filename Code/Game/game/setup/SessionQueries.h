// SessionQueries: the few things the lower wings of the game library ask of
// the running session (a player by slot, the viewport count, the region
// cells, the activity type, the radar markers), so that they need not
// include the session. The session wing defines them over GetGameSession.
//
// Rules:
// - Each call forwards to the one game session as it stands; the answers
//   and refusals are the session's own (a slot outside the table is null).
// - Main thread only.
#pragma once

#include <cstdint>

class Player;
class SessionListener;
class Viewport;
struct cVector3;

// The session's player slots.
constexpr int32_t kSessionMaxPlayers = 6;

// A race split record.
struct SplitRecord {
  int32_t mLap = 0;
  int32_t mCheckpoint = 0;
  float mRaceTime = 0.0f;  // seconds
  int32_t mPlayer = 0;
};

// The race splits the session keeps (GameSession::AddSplit, TakeSplit).
void AddSessionSplit(const SplitRecord& record);
float TakeSessionSplit(const SplitRecord& record, int32_t* player);

// The player of a slot (0..5), or null.
Player* GetSessionPlayer(int32_t slot);
// Local (pad) and computer players of the session.
int32_t GetSessionLocalPlayerCount();
int32_t GetSessionAIPlayerCount();
// An AI tuning value of the session (its own refusals).
float GetSessionAISetting(int32_t index);
// The kind of the first player's vehicle.
uint32_t GetSessionVehicleKind();
bool IsSessionMissionRunning();
// The session events (SessionEvents.h): the one session's lists.
bool SubscribeSession(int32_t eventId, SessionListener* listener);
void UnsubscribeSession(int32_t eventId, SessionListener* listener);
void NotifySessionEvent(int32_t eventId, intptr_t value);
// A notice on the HUD (string ids, -1 for none, or a text).
int32_t ShowSessionNotice(int32_t titleId, int32_t bodyId, const char* text);
// 2 while the in-game state is current, else 0 (defined with the state).
uint32_t GetActiveModeWord();
// The scaled frame time of the current in-game frame (0 without the state).
float GetScaledFrameTime();
// The unscaled one (0 without the state).
float GetSessionRawFrameTime();
// False without the state.
bool IsSessionCutsceneActive();
// The in-game state's clocks (seconds; 0 and nothing set outside a game).
float GetSessionLevelClock();
void SetSessionLevelClock(float seconds);
float GetSessionRunClock();
// A player's label, "<noun> <port + 1>", into out (kLabelBytes); the noun is
// MP_PLAYER_NOUN's text, or "Player" without a text table.
constexpr int32_t kLabelBytes = 32;
void FormatPlayerLabel(int32_t port, char* out);
// The split-screen viewports now made (0..4), and one of them (or null).
int32_t GetSessionViewportCount();
Viewport* GetSessionViewport(int32_t index);
// The region cells around a world position (up to four), and their number.
int32_t GetSessionRegionCells(const cVector3& position, int32_t cells[4]);
// The session's activity type (1 a game mode runs).
uint32_t GetSessionActivityType();
// The radar markers the HUD draws.
uint32_t AllocateSessionMarker(const cVector3& position);
void SetSessionMarkerKind(uint32_t id, bool flag);
void SetSessionMarkerPosition(uint32_t id, const cVector3& position);
