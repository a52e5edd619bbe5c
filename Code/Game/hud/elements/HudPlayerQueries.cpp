// The default player queries of the HUD.
#include "hud/elements/HudPlayerQueries.h"

#include "worldfx/view/Viewport.h"
#include "worldfx/view/WorldRenderHost.h"

namespace {

// Holds the object that the HUD elements ask about a player, at first a default that answers 0 and
// false. gpQueries is never null, since installing null brings the default back. An installed
// object is not owned here and must outlive its use.
HudPlayerQueries gDefault;
HudPlayerQueries* gpQueries = &gDefault;

}  // namespace

HudPlayerQueries::~HudPlayerQueries() = default;
int32_t HudPlayerQueries::GetCollectedItems(const Player*) { return 0; }
bool HudPlayerQueries::IsRagdollAirborne(const Player*) { return false; }

void SetHudPlayerQueries(HudPlayerQueries* queries) { gpQueries = queries != nullptr ? queries : &gDefault; }
HudPlayerQueries& GetHudPlayerQueries() { return *gpQueries; }

Player* GetHudViewportPlayer(int32_t viewport) {
  const Viewport* view = GetWorldRenderHost().GetViewport(viewport);
  return view != nullptr ? view->GetPlayer() : nullptr;
}
