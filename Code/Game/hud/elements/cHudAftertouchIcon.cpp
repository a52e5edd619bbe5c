// The aftertouch arrows: their pulse and which of them show.
#include "hud/elements/cHudAftertouchIcon.h"

#include <cmath>
#include <new>

#include "game/controls/Controls.h"
#include "gui/base/Base.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "hud/elements/HudPlayerQueries.h"

namespace {

// Shows four arrows round the screen centre, one for each steering direction. The constructor
// makes them hidden and stores the sizes that scale the pulse; Update first moves and resizes
// them, then decides from the driver's controls which are visible. An arrow that could not be made
// stays null in mpArrows, so each use tests for it.
constexpr float kPi = 3.14159265358979f;
// Layout pixels as x, y, width and height, in the order up, down, left, right of the arrow
// indices.
constexpr cRect kPixelRects[cHudAftertouchIcon::kArrows] = {{301.0f, 187.0f, 39.0f, 23.0f},
                                                            {301.0f, 296.0f, 39.0f, 23.0f},
                                                            {254.0f, 233.0f, 39.0f, 23.0f},
                                                            {363.0f, 233.0f, 39.0f, 23.0f}};
// Radians in the same order: one "arrow" frame serves all four directions.
constexpr float kRotations[cHudAftertouchIcon::kArrows] = {0.0f, kPi, kPi / 2.0f, -kPi / 2.0f};

cRect ScreenRect(int32_t arrow) {
  cRect rect = kPixelRects[arrow];
  PixelRectToScreenRect(&rect, kLayoutWidth, kLayoutHeight);
  return rect;
}

}  // namespace

cHudAftertouchIcon::cHudAftertouchIcon(int32_t viewport) : cDisplayObject(nullptr), mViewport(viewport) {
  for (int32_t i = 0; i < kArrows; ++i) {
    cDOWidget* arrow =
        new (std::nothrow) cDOWidget(ScreenRect(i), "ID_AFTERTOUCH", "GUI/mini_vehicle_icons", "arrow", 1.0f);
    if (arrow == nullptr) continue;
    arrow->mAlpha = 1.0f;
    if (arrow->mpSprite != nullptr) arrow->mpSprite->mRotation = kRotations[i];
    // An arrow that was not added has no owner, so it is deleted here and its slot stays null.
    if (!AddChild(arrow, 0)) {
      delete arrow;
      continue;
    }
    arrow->SetVisible(false);
    mpArrows[i] = arrow;
  }
  const cRect left = ScreenRect(kLeft);
  const cRect up = ScreenRect(kUp);
  mLeftW = left.w;
  mLeftH = left.h;
  mUpW = up.w;
  mUpH = up.h;
}

cHudAftertouchIcon::~cHudAftertouchIcon() = default;

UpdateResult cHudAftertouchIcon::Update(float dt) {
  for (int32_t i = 0; i < kArrows; ++i) {
    const cRect rect = ScreenRect(i);
    const float s = std::sin(2.0f * kPi * mPhase);
    const bool vertical = i == kUp || i == kDown;
    // Moving by d and shrinking by 2d keeps x + w / 2 in place: at s = 1 an arrow moves by 2.5% of
    // its size and shrinks to 95%.
    const float dx = s * (vertical ? mUpW : mLeftW) * kPulse;
    const float dy = s * (vertical ? mUpH : mLeftH) * kPulse;
    // Each arrow takes the phase the one before left: kept as the game does it.
    mPhase += dt;
    // The phase has already advanced for a missing arrow, so the others pulse as before. Four
    // steps of dt per call make a full pulse last 0.25 s.
    if (mpArrows[i] == nullptr) continue;
    mpArrows[i]->SetPosition(rect.x + dx, rect.y + dy);
    mpArrows[i]->SetSize(rect.w - 2.0f * dx, rect.h - 2.0f * dy);
  }
  bool shown[kArrows] = {};
  const Player* player = GetHudViewportPlayer(mViewport);
  const Driver* driver = player != nullptr ? player->GetDriver() : nullptr;
  if (driver != nullptr && GetHudPlayerQueries().IsRagdollAirborne(player)) {
    // Opposite controls cancel out: up 0.6 and down 0.55 leave 0.05, inside the dead zone, so
    // neither arrow shows. At most one arrow of each pair can be visible.
    const float a = driver->GetControl(kActionUp) - driver->GetControl(kActionDown);
    const float b = driver->GetControl(kActionRight) - driver->GetControl(kActionLeft);
    shown[kUp] = a > kDeadZone;
    shown[kDown] = a < -kDeadZone;
    shown[kLeft] = b < -kDeadZone;
    shown[kRight] = b > kDeadZone;
  }
  for (int32_t i = 0; i < kArrows; ++i) {
    // SetVisible is called only when the state changes.
    if (mpArrows[i] != nullptr && (mpArrows[i]->mVisible != 0) != shown[i]) mpArrows[i]->SetVisible(shown[i]);
  }
  return cDisplayObject::Update(dt);
}
