// What the libraries above audio lend the game sound system, as hooks they
// install: the profile settings block's three sound levels, the weather
// amounts at a position, the end of a frame and the frame stopwatch's tick,
// and the sleep of the blocking fade. Absent, each has a quiet default.
//
// Rules: main thread only. Installing null restores the default. The
// settings levels the hook points at must outlive their use.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"

// The three sound levels of the profile settings block, in its order: the
// game sound system mirrors its volume groups into them every frame and
// mixes from them.
struct SoundSettingsLevels {
  float mEffects = 0.5f;
  float mMusic = 0.5f;
  float mSpeech = 0.5f;
};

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
