// The hooks the game sound system reaches upward through (see GameSoundHooks.h).
#include "audio/GameSoundHooks.h"

#include "Platform/Sound.h"
#include "Platform/System.h"
#include "audio/cSoundResourceManager.h"

namespace {

// Holds the installed hooks in file-wide variables and gives callers a defined answer while a hook
// is absent. The settings record is used through a pointer to the installer's own memory, whereas
// the four hook sets are copied, so their installers need not keep the structs.
SoundSettingsLevels gOwnLevels;
// Is never null: it starts at the own record and the setter turns null back into it, so the getter
// can dereference it unchecked.
SoundSettingsLevels* gpLevels = &gOwnLevels;
SoundWeatherHook gpWeather = nullptr;
SoundEndFrameHook gpEndFrame = nullptr;
SoundStopwatchHook gpTick = nullptr;
SoundSleepHook gpSleep = nullptr;
SoundInGameHooks gInGameHooks;
SoundSessionHooks gSessionHooks;
SoundPlayerHooks gPlayerHooks;
SoundReplayHooks gReplayHooks;

}  // namespace

SoundSettingsLevels& GetSoundSettingsLevels() { return *gpLevels; }
void SetSoundSettingsLevels(SoundSettingsLevels* levels) { gpLevels = levels != nullptr ? levels : &gOwnLevels; }

void SetSoundWeatherHook(SoundWeatherHook hook) { gpWeather = hook; }

bool GetWeatherAmounts(const cVector3& position, float* rain, float* snow) {
  *rain = 0.0f;
  *snow = 0.0f;
  // Zeroed again because a hook may write before it fails: rain set to 0.3 and then false still
  // gives the caller 0.
  if (gpWeather == nullptr || !gpWeather(position, rain, snow)) {
    *rain = 0.0f;
    *snow = 0.0f;
    return false;
  }
  return true;
}

// Replaces both hooks at once; passing null for one removes it, even when only the other was meant
// to change.
void SetSoundFrameHooks(SoundEndFrameHook endFrame, SoundStopwatchHook tick) {
  gpEndFrame = endFrame;
  gpTick = tick;
}

void EndSoundFrame() {
  if (gpEndFrame != nullptr) gpEndFrame();
}

float TickSoundStopwatch() { return gpTick != nullptr ? gpTick() : 0.0f; }

void SetSoundSleepHook(SoundSleepHook hook) { gpSleep = hook; }

void UseHeadlessSoundClock() {
  cSoundResourceManager::SetStreamsOnFrames(true);
  Platform::SetSoundMixesVirtualTimeOnly(true);
}

void SoundSleep(uint32_t milliseconds) {
  if (gpSleep != nullptr) {
    gpSleep(milliseconds);
  } else {
    Platform::Sleep(milliseconds);
  }
}

void SetSoundInGameHooks(const SoundInGameHooks* hooks) {
  // The default set has null members, so users test each member before calling it, as
  // LoadLevelSounds does.
  gInGameHooks = hooks != nullptr ? *hooks : SoundInGameHooks{};
}
const SoundInGameHooks& GetSoundInGameHooks() { return gInGameHooks; }

void SetSoundSessionHooks(const SoundSessionHooks* hooks) {
  gSessionHooks = hooks != nullptr ? *hooks : SoundSessionHooks{};
}
const SoundSessionHooks& GetSoundSessionHooks() { return gSessionHooks; }

void SetSoundPlayerHooks(const SoundPlayerHooks* hooks) {
  gPlayerHooks = hooks != nullptr ? *hooks : SoundPlayerHooks{};
}
const SoundPlayerHooks& GetSoundPlayerHooks() { return gPlayerHooks; }

void SetSoundReplayHooks(const SoundReplayHooks* hooks) {
  gReplayHooks = hooks != nullptr ? *hooks : SoundReplayHooks{};
}
const SoundReplayHooks& GetSoundReplayHooks() { return gReplayHooks; }
