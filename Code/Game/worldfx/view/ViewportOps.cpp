// The script-reached viewport and camera operations.
#include "worldfx/view/ViewportOps.h"

#include "Kiln/DebugOutput.h"
#include "render/camera/Camera.h"
#include "worldfx/cameras/cCamera.h"
#include "worldfx/cameras/cCameraDirector.h"
#include "worldfx/view/Viewport.h"
#include "worldfx/view/WorldRenderHost.h"

namespace {

// Goes through Find, so a bad index has already been reported under the caller's name. The result
// is also null, with no message from here, when the viewport exists but has no director.
cCameraDirector* FindDirector(int32_t index, const char* caller) {
  Viewport* viewport = ViewportOps::Find(index, caller);
  return viewport != nullptr ? viewport->GetCameraDirector() : nullptr;
}

}  // namespace

namespace ViewportOps {

// The range is tested before the host is asked, so a negative or too large index never reaches
// GetViewport. A null viewport inside the range ends in the same message. With a count of 2,
// indices 0 and 1 are looked up and 2 is refused.
Viewport* Find(int32_t index, const char* caller) {
  WorldRenderHost& host = GetWorldRenderHost();
  Viewport* viewport = index >= 0 && index < host.GetViewportCount() ? host.GetViewport(index) : nullptr;
  if (viewport == nullptr) DebugPrintf("%s: there is no viewport %d; ignored\n", caller, static_cast<int>(index));
  return viewport;
}

bool SetCameraType(int32_t viewport, int32_t type) {
  cCameraDirector* director = FindDirector(viewport, "Camera.SetType");
  if (director == nullptr) return false;
  director->SetType(type);
  // The type is read back because SetType gives no answer here: a refused type leaves GetType
  // different, hence false. Asking for the type already in force gives true.
  return director->GetType() == type;
}

int32_t GetCameraType(int32_t viewport) {
  const cCameraDirector* director = FindDirector(viewport, "Camera.GetType");
  return director != nullptr ? director->GetType() : cCameraDirector::kTypeNone;
}

bool GetCameraPosition(int32_t viewport, cVector3* eye) {
  const cCameraDirector* director = FindDirector(viewport, "Camera.GetPosition");
  const RenderCamera* camera = director != nullptr ? director->GetRenderCamera() : nullptr;
  // On failure the caller's vector is left as it was.
  if (camera == nullptr) return false;
  *eye = camera->mEye;
  return true;
}

bool SetCameraMaxHeight(int32_t viewport, float height) {
  cCameraDirector* director = FindDirector(viewport, "Camera.SetMaxHeight");
  if (director == nullptr) return false;
  // The height is handed on as given; true means only that the director was found.
  director->SetMaxCameraHeight(height);
  return true;
}

bool LoadCamera(int32_t viewport) {
  cCameraDirector* director = FindDirector(viewport, "PELoad");
  cCamera* camera = director != nullptr ? director->GetCurrentCamera() : nullptr;
  // No current camera gives false as well, and then no message is printed here.
  if (camera == nullptr) return false;
  camera->Load();
  return true;
}

bool SaveCamera(int32_t viewport) {
  cCameraDirector* director = FindDirector(viewport, "PESave");
  cCamera* camera = director != nullptr ? director->GetCurrentCamera() : nullptr;
  if (camera == nullptr) return false;
  camera->Save();
  return true;
}

bool SetDriver(int32_t viewport, Player* player) {
  Viewport* target = Find(viewport, "SetViewportDriver");
  if (target == nullptr) return false;
  target->SetDriver(player);
  return true;
}

bool AddHud(int32_t viewport) {
  Viewport* target = Find(viewport, "AddHud");
  // False covers both a missing viewport and one whose own AddHud declines.
  return target != nullptr && target->AddHud();
}

void ApplyFogAll() {
  WorldRenderHost& host = GetWorldRenderHost();
  // Walks the host directly instead of through Find, so a null viewport is passed over without a
  // message.
  for (int32_t i = 0; i < host.GetViewportCount(); ++i)
    if (Viewport* viewport = host.GetViewport(i)) viewport->ApplyFog();
}

}  // namespace ViewportOps
