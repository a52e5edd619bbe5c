// The weather's hooks for the floors below: the tint the rider animation
// blends towards, and the rain and snow the sound asks for at the camera.
// Both answer nothing while no level weather exists. Main thread only.
#pragma once

void InstallWeatherHooks();
void RemoveWeatherHooks();
