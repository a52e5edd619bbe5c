// What the libraries above audio lend the game sound system, as hooks they
// install: the profile settings block's sound record (its jukebox list and
// three sound levels), the weather amounts at a position, the end of a frame
// and the frame stopwatch's tick, the sleep of the blocking fade, and the
// game's side of level sounds, speech and listening (the level's name, the
// viewports' cameras, players, the replay's mode, the active-mode word and
// the session events). Absent, each has a quiet default.
//
// Rules: main thread only. Installing null restores the default. The
// settings record the hook points at must outlive its use.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"

class EngineSoundEmitter;
class Player;

// The sound record at the start of the profile settings block, byte for byte
// (the block is saved as it stands): the jukebox list the game sound system
// keeps (a count and up to 32 pairs of the soundtrack's and the song's name
// hashes) and the three sound levels it mirrors its volume groups into every
// frame and mixes from.
struct SoundSettingsLevels {
  static constexpr uint32_t kJukeboxEntries = 32;
  uint32_t mJukeboxCount = 0;
  float mEffects = 0.5f;
  float mMusic = 0.5f;
  float mSpeech = 0.5f;
  uint32_t mJukebox[kJukeboxEntries][2] = {};
};
static_assert(sizeof(SoundSettingsLevels) == 272, "the settings block's layout");

// The levels in use: the installed ones, or the audio library's own record
// until the profile manager points the game sound system at its block.
SoundSettingsLevels& GetSoundSettingsLevels();
void SetSoundSettingsLevels(SoundSettingsLevels* levels);

// The largest rain and snow amounts at a position; false when there is no
// weather to ask (both then count as 0).
using SoundWeatherHook = bool (*)(const cVector3& position, float* rain, float* snow);
void SetSoundWeatherHook(SoundWeatherHook hook);
bool GetWeatherAmounts(const cVector3& position, float* rain, float* snow);

// The renderer's end of a frame (present), and the frame stopwatch's tick
// returning its frame time in seconds. Without hooks no frame ends and the
// frame time is 0.
using SoundEndFrameHook = void (*)();
using SoundStopwatchHook = float (*)();
void SetSoundFrameHooks(SoundEndFrameHook endFrame, SoundStopwatchHook tick);
void EndSoundFrame();
float TickSoundStopwatch();

// The blocking fade's wait; the platform's sleep unless a hook (a virtual
// clock in tests) is installed.
using SoundSleepHook = void (*)(uint32_t milliseconds);
void SetSoundSleepHook(SoundSleepHook hook);
void SoundSleep(uint32_t milliseconds);

// Headless runs (before the sound system starts): every sound path follows
// the game's virtual clock. No stream thread; each frame's commit feeds the
// streams, then mixes; the device mixes only virtual time. Two runs of the
// same frames then give the same output sample for sample. A window keeps
// the stream thread and whatever clock the host runs.
void UseHeadlessSoundClock();

// ---- The game's side ----

// A session event's handler: the user pointer given at subscription, the
// event and its value.
using SoundSessionHandler = void (*)(void* user, int32_t event, int32_t value);

// The game's side comes in one small set per owner: each owner installs its
// own set and removes it, and never touches another's. Installing null
// restores the set's quiet defaults.

// The in-game state's answers.
struct SoundInGameHooks {
  // The active-mode word (2 while the game is current); absent, 0.
  int32_t (*activeMode)() = nullptr;
  // True while the in-game state is paused; absent, not paused.
  bool (*paused)() = nullptr;
};
void SetSoundInGameHooks(const SoundInGameHooks* hooks);
const SoundInGameHooks& GetSoundInGameHooks();

// The session's answers.
struct SoundSessionHooks {
  // The name of the game setup's level in the level table; null when the
  // setup names no level or the entry has no name.
  const char* (*levelName)() = nullptr;
  // The viewport count and viewport i's render camera (position, forward and
  // up vectors); false without a camera. Absent, no viewports.
  int32_t (*viewportCount)() = nullptr;
  bool (*viewportCamera)(int32_t viewport, cVector3* position, cVector3* forward, cVector3* up) = nullptr;
  // Subscribes the handler to a session event; false when there is no
  // session. Unsubscribing takes the same three values.
  bool (*subscribeSessionEvent)(int32_t event, SoundSessionHandler handler, void* user) = nullptr;
  void (*unsubscribeSessionEvent)(int32_t event, SoundSessionHandler handler, void* user) = nullptr;
};
void SetSoundSessionHooks(const SoundSessionHooks* hooks);
const SoundSessionHooks& GetSoundSessionHooks();

// The players' answers.
struct SoundPlayerHooks {
  // The position of the body of the player's vehicle; false without one.
  bool (*vehiclePosition)(const Player* player, cVector3* position) = nullptr;
  // The injury severity (0 small, 1 medium, 2 big) of the player in the
  // first session slot; absent, 0.
  int32_t (*firstPlayerInjurySeverity)() = nullptr;
};
void SetSoundPlayerHooks(const SoundPlayerHooks* hooks);
const SoundPlayerHooks& GetSoundPlayerHooks();

// The replay recorder's side of the recorded sound events.
struct SoundReplayHooks {
  // True while the recorder records, and while it plays back.
  bool (*recording)() = nullptr;
  bool (*playing)() = nullptr;
  // Makes room for a record of that many bytes, then takes one from the
  // current segment; null when the recorder gives no memory.
  void (*reserve)(int32_t bytes) = nullptr;
  void* (*alloc)(int32_t bytes) = nullptr;
  // The index of the segment being recorded and the recorder's clock.
  int32_t (*segment)() = nullptr;
  float (*clock)() = nullptr;
  // The recorder's per-frame step of an engine: records its value or gives
  // the played-back one (RecordStart, RecordAppend, ReadAdvance,
  // ReadInterpolated). Absent, engines are neither recorded nor played back.
  void (*engineStep)(EngineSoundEmitter* engine) = nullptr;
  // An engine going away: the recorder drops its record.
  void (*engineForget)(EngineSoundEmitter* engine) = nullptr;
  // The oldest segment's index and its start time (where playback begins):
  // records from before it are stale.
  int32_t (*oldestSegment)() = nullptr;
  float (*playbackStart)() = nullptr;
};
// Copies the hooks (null: none). Absent, nothing records and no memory is
// given, so the event list stays empty.
void SetSoundReplayHooks(const SoundReplayHooks* hooks);
const SoundReplayHooks& GetSoundReplayHooks();
