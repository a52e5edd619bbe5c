// The program-wide words of the front end and the small services its pages
// share: the entry reason, the language, the pending movie, the movie path,
// the language suffix of localised textures and the pixel conversions of
// the 640 x 480 layout (sizes, trigger names: gui's ScreenLayout.h).
//
// Rules:
// - Main thread only.
// - Text buffers are bounded: a name that does not fit is refused with a
//   message, never cut.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/setup/Setup.h"
#include "gui/base/Base.h"

constexpr int32_t kPendingMovieBytes = 50;

// FrontEndEntryReason is the game setup's word (the in-game side writes it).
// 0 English, 2 French, 3 German, 4 Spanish, 5 Italian.
extern int32_t GameLanguage;
// Played at the end of the next front-end frame; empty when none.
extern char PendingMovieName[kPendingMovieBytes];
extern uint32_t MoviePlayedFlag;
extern uint32_t PortWatchEnabled;
// 1 while the front end runs, 2 in game, else 0.
extern int32_t ActiveTopLevelMode;
// CurrentGameMode (the play choice) is the game setup's word too.
// The rider chosen outside the story mode (character index + 1).
extern int32_t SelectedRider;
// The name typed on the virtual keyboard (UTF-8, zero-terminated); the
// profile-name state copies it into the current profile on Done.
constexpr int32_t kProfileNameBufferBytes = 44;
extern char ProfileNameBuffer[kProfileNameBufferBytes];

// False, with a message and the pending movie unchanged, for a null name or
// one of kPendingMovieBytes or more bytes.
bool SetPendingMovie(const char* name);
// Rewrites the name in buffer (bytes long) as "Movies/" + name. False, with
// a message and the buffer unchanged, when that does not fit.
bool MakeMoviePath(char* buffer, size_t bytes);
// "_en_US", "_fr", "_de", "_es" or "_it" for GameLanguage 0, 2, 3, 4, 5; any
// other index appends nothing. False, unchanged, when it does not fit.
bool AppendLanguageSuffix(char* buffer, size_t bytes);

// Integer pixels of the 640 x 480 layout (y down) into display units.
inline float PixelXToClip(int32_t x) { return 2.0f * static_cast<float>(x) / kLayoutWidth - 1.0f; }
inline float PixelYToClip(int32_t y) { return 2.0f * (kLayoutHeight - static_cast<float>(y)) / kLayoutHeight - 1.0f; }

// The words back to their program-start values (tests).
void ResetFrontEndWords();

// The full-screen movie player (the program's PlayMovie, which adds the
// video standard's suffix); returns when the movie has ended. Until the
// program installs it, a call says once that none is there.
using FrontEndMoviePlayer = void (*)(const char* name);
void SetFrontEndMoviePlayer(FrontEndMoviePlayer player);
void PlayFrontEndMovie(const char* name);
