// The weather's answers to the floors below it: the rider animation's tint
// and the game sound system's rain and snow at a position.
#include "worldfx/effects/WeatherHooks.h"

#include "anim/AnimHooks.h"
#include "audio/GameSoundHooks.h"
#include "worldfx/effects/Weather.h"

namespace {

void TintHook(const cVector3& position, cARGB& colour, float dt) {
  const WeatherManager* weather = GetWeatherManager();
  if (weather == nullptr) return;
  float c[4] = {colour.r, colour.g, colour.b, colour.a};
  weather->ApplyTint(position, c, dt);
  colour = cARGB(c[0], c[1], c[2], c[3]);
}

bool SoundHook(const cVector3& position, float* rain, float* snow) {
  const WeatherManager* weather = GetWeatherManager();
  if (weather == nullptr) return false;
  *rain = weather->GetRainAmount(position);
  *snow = weather->GetSnowAmount(position);
  return true;
}

}  // namespace

void InstallWeatherHooks() {
  SetWeatherTintHook(&TintHook);
  SetSoundWeatherHook(&SoundHook);
}

void RemoveWeatherHooks() {
  SetWeatherTintHook(nullptr);
  SetSoundWeatherHook(nullptr);
}
