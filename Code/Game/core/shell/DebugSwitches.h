// Debug switches: words that the script functions of the same names set and
// the game reads to show overlays, log or change behaviour for testing.
// ResetDebugSwitches returns them to their defaults (all 0 except
// mDebugAnimCube2, 1, and mDebugAnimStunt, -1). Main thread only.
#pragma once

#include <cstdint>

struct DebugSwitches {
  int32_t mFirstPersonCamera = 0;  // SetFirstPersonCamera
  int32_t mCheatAlwaysSkid = 0;    // SetCheatAlwaysSkid
  int32_t mDebugPlayerPos = 0;
  int32_t mDebugPlayerVel = 0;
  int32_t mDebugFPS = 0;
  int32_t mDebugPolyUsage = 0;
  int32_t mDebugTextureUsage = 0;
  int32_t mDebugMemoryUsage = 0;
  int32_t mDebugLowestMemoryCheck = 0;
  int32_t mRenderProfile = 0;
  int32_t mDebugShadows = 0;
  int32_t mDebugStuntInfo = 0;
  int32_t mDebugAnimTest = 0;
  int32_t mDebugScreenGrab = 0;
  int32_t mDebugAnimInvert = 0;
  int32_t mRenderCollisionInfo = 0;
  int32_t mRenderCameraMaxHeight = 0;
  int32_t mRenderSmasherCollisionInfo = 0;
  int32_t mRenderRiderCollision = 0;
  int32_t mLoadAllSmashers = 0;
  int32_t mReloadVehicleOnRespot = 0;
  int32_t mDebugAnimCube2 = 1;
  int32_t mDebugAnimStunt = -1;
};

DebugSwitches& GetDebugSwitches();

void ResetDebugSwitches();
// Stores on as the switch and turns the heap's low-water check on or off.
void DebugLowestMemoryCheck(int32_t on);
