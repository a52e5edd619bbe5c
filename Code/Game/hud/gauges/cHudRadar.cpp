// The radar: the player a dot at the centre, "up" the camera's direction,
// each session marker an icon at its bearing and distance, out-of-range
// markers an arrow on the ring, markers well above or below an up or down
// icon; blinking markers share one timer.
#include <cmath>
#include <cstdio>

#include "game/controls/Controls.h"
#include "game/session/Session.h"
#include "game/setup/Setup.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "hud/gauges/GaugeParts.h"
#include "hud/gauges/Gauges.h"
#include "hud/layout/Layout.h"
#include "render/camera/Camera.h"
#include "vehicles/Rider.h"
#include "vehicles/Vehicle.h"
#include "worldfx/cameras/cCameraDirector.h"
#include "worldfx/view/Viewport.h"
#include "worldfx/view/WorldRenderHost.h"

using namespace gauges;

namespace {

// Builds the radar from a container, a base sprite, a player dot and a pool of target widgets, and
// places markers around the dot. Update stores the frame step and hands the radar to DrawMarkers.
// AddTarget supplies the player's position and the camera's heading, and AddTargetFrom does the
// geometry and fills the next slot, counted by mUsed. HideSpareTargets has to close a pass of
// markers, since it hides the leftover slots and sets mUsed back to zero.
constexpr float kTwoPi = 6.2831855f;

struct Icon {
  float x, y, w, h;
  const char* frame;
};
// Each icon rectangle is centred on 52, 52 of the 104 by 104 dial: here 47.5 + 4.5, for the arrow
// 48 + 4 and 48.5 + 3.5. A change of size needs a matching change of position, or markers jump
// when their icon changes.
constexpr Icon kLevel{47.5f, 47.5f, 9.0f, 9.0f, "objectives"};
constexpr Icon kUp{45.5f, 46.0f, 13.0f, 12.0f, "up"};
constexpr Icon kDown{45.5f, 46.0f, 13.0f, 12.0f, "down"};
constexpr Icon kArrow{48.0f, 48.5f, 8.0f, 7.0f, "arrow"};

bool TagMission(int32_t type) { return type == 7 || type == 8 || type == 17; }

}  // namespace

cHudRadar::cHudRadar(int32_t viewport) : cDisplayObject(cRect(-1.0f, -1.0f, 2.0f, 2.0f), nullptr), mViewport(viewport) {
  float W = 640.0f, H = 480.0f;
  float x = 42.0f, y = 208.0f, size = 104.0f;
  const GameSetup& setup = GetGameSetup();
  const int32_t type = setup.mMissionType;
  if (TagMission(type)) {
    const bool grab = type == 17;
    // Later blocks overwrite earlier ones, so their order matters: three players pass the first
    // test too, and arrangement 2 has the last word. Type 17 with two players gets x 545 in a 640
    // by 240 view, but x 220 in 320 by 480 under arrangement 2.
    if (setup.mPlayerCount >= 2) {
      W = 640.0f, H = 240.0f, size = 72.8f;
      x = grab ? 545.0f : 30.0f, y = grab ? 65.0f : 110.0f;
    }
    if (setup.mPlayerCount >= 3) {
      W = 320.0f, H = 240.0f, size = 62.4f;
      x = grab ? 235.0f : 30.0f, y = grab ? 70.0f : 110.0f;
    }
    if (HudSplitArrangement() == 2) {
      W = 320.0f, H = 480.0f, size = 72.8f;
      x = grab ? 220.0f : 5.0f, y = grab ? 100.0f : 135.0f;
    }
  }
  const uint8_t shown = Session().Viewports().GetRadarFlag();
  mpContainer = Adopt(this, new (std::nothrow) cDisplayObject(Px(x, y, size, size, W, H), "RADAR"));
  mpBase = NewSprite(Px(0, 0, 104, 104, 104, 104), "RADARBASE", "GUI/radar", "radar", shown != 0);
  // Base at -0.8, targets at -0.85 and dot at -0.9 keep the markers layered between the other two.
  if (mpBase != nullptr) mpBase->mZedOffset = -0.8f;
  mpBase = Adopt(mpContainer, mpBase);
  mpDot = NewSprite(Px(48, 48, 8, 8, 104, 104), "RADARPLAYER", "GUI/radar", "red dot", shown != 0);
  if (mpDot != nullptr) mpDot->mZedOffset = -0.9f;
  mpDot = Adopt(mpContainer, mpDot);
  mShown = shown;
  if (mpContainer != nullptr) mpContainer->SetVisible(shown != 0);
  mpListener = new (std::nothrow) Listener<cHudRadar, &cHudRadar::OnRadarEvent>(this);
  if (mpListener != nullptr) Session().Subscribe(kRadarChanged, mpListener);
}

cHudRadar::~cHudRadar() {
  // A null listener was never subscribed. Otherwise it is unsubscribed before deletion, so the
  // session is not left holding a dead pointer.
  if (mpListener == nullptr) return;
  Session().Unsubscribe(kRadarChanged, mpListener);
  delete mpListener;
}

UpdateResult cHudRadar::Update(float dt) {
  // AddTarget has no time parameter and reads the step from here, so it is stored before the
  // markers are drawn.
  mFrameDt = dt;
  Session().Viewports().DrawMarkers(*this, 0);
  return cDisplayObject::Update(dt);
}

void cHudRadar::OnRadarEvent(int32_t, intptr_t) {
  mShown = Session().Viewports().GetRadarFlag();
  for (cDisplayObject* piece :
       {mpContainer, static_cast<cDisplayObject*>(mpBase), static_cast<cDisplayObject*>(mpDot)}) {
    if (piece != nullptr) piece->SetVisible(mShown != 0);
  }
}

void cHudRadar::AddTarget(const cVector3& position, uint32_t kind, int32_t) {
  const Player* player = ViewportPlayer(mViewport);
  const Vehicle* vehicle = player != nullptr ? player->GetVehicle() : nullptr;
  const Rider* rider = player != nullptr ? player->GetRider() : nullptr;
  const Viewport* view = GetWorldRenderHost().GetViewport(mViewport);
  const cCameraDirector* director = view != nullptr ? view->GetCameraDirector() : nullptr;
  const RenderCamera* camera = director != nullptr ? director->GetRenderCamera() : nullptr;
  // Mended: without a player, vehicle or camera nothing is placed.
  if (vehicle == nullptr || rider == nullptr || camera == nullptr) return;
  const cVector3 p = rider->GetPosition() + vehicle->mChassisOffset;
  // Just x and z of the camera's third rotation row are passed on, so pitch does not disturb the
  // bearing.
  AddTargetFrom(position, kind, mFrameDt, p, camera->mRotation.row[2].x, camera->mRotation.row[2].z);
}

void cHudRadar::AddTargetFrom(const cVector3& target, uint32_t blink, float dt, const cVector3& player, float fx,
                              float fz) {
  // Mended: a marker beyond the 25 slots is ignored.
  if (mUsed < 0 || mUsed >= kTargets || mpContainer == nullptr) return;
  const float fl = std::sqrt(fx * fx + fz * fz + 1e-8f);
  const cVector3 F(fx / fl, 0.0001f / fl, fz / fl);
  // R is F turned a quarter in the ground plane: F of 0, 0, 1 gives R of 1, 0, 0.
  const cVector3 R(F.z, 0.0f, -F.x);
  const int32_t n = mUsed;
  // A slot's widget is made on first use and kept for later passes. If that fails, mUsed stays put
  // and the next marker tries the same slot.
  if (mpTargets[n] == nullptr) {
    char id[24];
    std::snprintf(id, sizeof id, "RADARTARGET_%02d", int(n));
    cDOWidget* target =
        NewSprite(Px(kLevel.x, kLevel.y, kLevel.w, kLevel.h, 104, 104), id, "GUI/radar", kLevel.frame, true);
    if (target != nullptr) {
      target->mZedOffset = -0.85f;
      if (target->mpSprite != nullptr) target->mpSprite->SetColour(1.0f, 1.0f, 1.0f, 1.0f);
    }
    mpTargets[n] = Adopt(mpContainer, target);
    if (mpTargets[n] == nullptr) return;
  }
  cDOWidget* widget = mpTargets[n];
  // The slot may have been left hidden by HideSpareTargets or by a blinking marker, so a steady
  // one is switched on explicitly.
  if (blink == 0) {
    widget->SetVisible(true);
  } else {
    mBlinkTimer += dt;
    if (mBlinkTimer > kBlinkSeconds) {
      widget->SetVisible(widget->GetDisplayState() == INACTIVE);
      mBlinkTimer = 0.0f;
    }
  }
  const cVector3 D(target.x - player.x, target.y - player.y, target.z - player.z);
  // The small term prevents a division by zero: a target on the player's spot gives d = 0.0001 and
  // a radius of 0.000001, practically the centre.
  const float d = std::sqrt(D.x * D.x + D.z * D.z + 1e-8f);
  float r = d * 0.01f;
  const cVector3 N(D.x / d, 0.0001f / d, D.z / d);
  // Mended: the dot product is kept to [-1, 1], so a marker straight ahead
  // gets bearing 0, not the arc cosine's NaN.
  float dot = N.x * F.x + N.y * F.y + N.z * F.z;
  dot = dot > 1.0f ? 1.0f : (dot < -1.0f ? -1.0f : dot);
  float a = std::acos(dot);
  // The arc cosine covers only half a turn, so the sign along R picks the side. With F along z, a
  // target towards +x gets a quarter turn and one towards -x gets three quarters.
  if (N.x * R.x + N.y * R.y + N.z * R.z < 0.0f) a = kTwoPi - a;
  const Icon* icon = &kLevel;
  // Distance is tested before height, so a far marker shows the arrow however high it is. The
  // switch comes 0.2 short of the ring, and the marker then snaps onto it.
  if (r > kRing - 0.2f) {
    r = kRing;
    icon = &kArrow;
  } else if (std::fabs(D.y) >= kLevelHeight) {
    icon = D.y > 0.0f ? &kUp : &kDown;
  }
  const cRect place = Px(icon->x, icon->y, icon->w, icon->h, 104, 104);
  if (widget->mpSprite != nullptr) {
    widget->mpSprite->SetAtlasFrame(icon->frame);
    widget->mpSprite->mRotation = icon == &kArrow ? kTwoPi - a : 0.0f;
  }
  widget->SetSize(place.w, place.h);
  widget->SetPosition(place.x + r * std::sin(a), place.y + r * std::cos(a));
  mLastBearing = a;
  mLastRadius = r;
  ++mUsed;
}

void cHudRadar::HideSpareTargets() {
  // If the last pass used three slots and this one uses one, slots 1 and 2 are hidden here. The
  // widgets stay allocated for reuse.
  for (int32_t i = mUsed < 0 ? 0 : mUsed; i < kTargets; ++i) {
    if (mpTargets[i] != nullptr) mpTargets[i]->SetVisible(false);
  }
  mUsed = 0;
}

void cHudRadar::AdjustForViewport() {
  if (mpContainer == nullptr) return;
  const int32_t arrangement = HudSplitArrangement();
  const int32_t type = GetGameSetup().mMissionType;
  const bool top = HudIsTopRow(mViewport);
  const bool left = HudIsLeftColumn(mViewport);
  float dx = 0.0f, dy = 0.0f;
  if (arrangement == 1) {
    if (type != 17 && top) dy = -28.0f;
  } else if (arrangement == 2) {
    if (left) dx = type == 17 ? 30.0f : 20.0f;
  } else if (arrangement == 3 || arrangement == 4) {
    if (type == 17) {
      if (left) dx = 20.0f;
      if (!top) dy = 20.0f;
    } else if (!left) {
      dx = -20.0f;
    }
  }
  float W = 640.0f, H = 480.0f;
  if (TagMission(type)) {
    if (GetGameSetup().mPlayerCount >= 2) H = 240.0f;
    if (GetGameSetup().mPlayerCount >= 3) W = 320.0f;
  }
  const cRect r = mpContainer->mRect;
  // Pixel shifts become screen units on an axis two units long: -28 in a 240 high view is -0.233.
  // The shift is added to the current position, so a second call would move the radar again.
  mpContainer->SetPosition(r.x + dx * 2.0f / W, r.y + dy * 2.0f / H);
  mpContainer->SetSize(r.w, r.h);
}
