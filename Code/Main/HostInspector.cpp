// The debug inspector in play (see HostInspector.h).
#include "Code/Main/HostInspector.h"

#include "Kiln/DebugOutput.h"
#include "game/session/Session.h"
#include "gui/display/Display.h"
#include "gui/inspector/Inspector.h"
#include "render/camera/Camera.h"
#include "worldfx/cameras/cCameraDirector.h"
#include "worldfx/view/Viewport.h"

namespace {

bool sOn = false;
bool sShown = false;
bool sClosed = false;

RenderCamera* ShownCamera() {
  GameSession& session = GetGameSession();
  Viewport* viewport = session.GetViewportCount() > 0 ? session.GetViewport(0) : nullptr;
  const cCameraDirector* director = viewport != nullptr ? viewport->GetCameraDirector() : nullptr;
  return director != nullptr ? director->GetRenderCamera() : nullptr;
}

}  // namespace

void SetHostInspector(bool on) { sOn = on; }

void StepHostInspector() {
  if (!sOn || sClosed) return;
  DisplayManager* manager = DisplayManager::Get();
  DebugPage* page = manager != nullptr ? manager->GetDebugPage() : nullptr;
  if (page == nullptr) return;
  RenderCamera* camera = ShownCamera();
  if (sShown) {
    if (!page->IsVisible()) {
      sClosed = true;
      DebugPrintf("Inspector: the debug page closed\n");
    } else if (camera == nullptr) {
      // Out of play the page would keep every pad's input from the menus.
      page->SetVisible(false);
      sShown = false;
      DebugPrintf("Inspector: the debug page hidden as the play ends\n");
    } else {
      // A camera the view changed to gets its row too (once: the camera keeps the flag).
      camera->RegisterSettings();
    }
    return;
  }
  if (camera == nullptr || camera->RegisterSettings() == 0) return;
  page->SetVisible(true);
  sShown = true;
  DebugPrintf("Inspector: the debug page shown over the play (%s)\n",
              DebugPage::TakesInput() ? "pad 1 drives it" : "this build takes no pad input on it");
}
