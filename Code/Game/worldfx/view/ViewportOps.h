// The viewport and camera operations that script functions reach by
// viewport index (Camera.SetType and its siblings, Camera.GetType,
// Camera.GetPosition, Camera.SetMaxHeight, SetViewportDriver, AddHud,
// Fog.ApplySettings, the particle editor's load and save).
//
// Rules:
// - The viewport is the session's of that index (through the host); an
//   index the session lacks is refused with a message and the failure
//   result, and nothing changes.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"

class Player;
class Viewport;

namespace ViewportOps {

// The session's viewport of the index, or null (with a message naming the
// caller).
Viewport* Find(int32_t index, const char* caller);

// cCameraDirector::SetType on the viewport's director; types outside 0..4
// are refused by the director.
bool SetCameraType(int32_t viewport, int32_t type);
// The current type, or -1 for a missing viewport.
int32_t GetCameraType(int32_t viewport);
// The eye of the current camera's RenderCamera.
bool GetCameraPosition(int32_t viewport, cVector3* eye);
bool SetCameraMaxHeight(int32_t viewport, float height);
// Load or Save on the current camera.
bool LoadCamera(int32_t viewport);
bool SaveCamera(int32_t viewport);
bool SetDriver(int32_t viewport, Player* player);
bool AddHud(int32_t viewport);
// The level's fog to every viewport of the session.
void ApplyFogAll();

}  // namespace ViewportOps
