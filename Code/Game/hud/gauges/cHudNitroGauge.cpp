// The nitro gauge: a dial whose needle and ring of segments show the nitro
// left, a case that blinks and spins when the tank runs low and refills, and
// the balance bar; in split multiplayer a strip of ten segments.
#include <cmath>
#include <cstdio>

#include "game/controls/Controls.h"
#include "game/setup/Setup.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "hud/gauges/GaugeParts.h"
#include "hud/gauges/Gauges.h"
#include "hud/layout/Layout.h"
#include "vehicles/Vehicle.h"

using namespace gauges;

namespace {

// The game-mode word of a multiplayer game.

// The dial in pixels of the 640 × 480 screen: its centre, the ring's radius
// and the pieces' sizes (the art of "GUI/nitro" is drawn to them).
constexpr float kDialX = 548.0f;
constexpr float kDialY = 62.0f;
constexpr float kCaseSize = 100.0f;
// The distance from the dial's centre to the middle of a segment, not to its edge; BuildFull takes
// off half a segment to get the corner.
constexpr float kRingRadius = 38.0f;
constexpr float kSegmentSize = 11.0f;
constexpr float kNeedleW = 8.0f;
// The needle's foot stands on the dial's centre, so its height is also its reach, two pixels
// beyond the ring radius.
constexpr float kNeedleH = 40.0f;

// Changes only the alpha, so the sprite keeps its red, green and blue.
void SetAlpha(cDOWidget* widget, float alpha) {
  if (widget != nullptr && widget->mpSprite != nullptr) widget->mpSprite->mColour.a = alpha;
}

void SetRotation(cDOWidget* widget, float radians) {
  if (widget != nullptr && widget->mpSprite != nullptr) widget->mpSprite->mRotation = radians;
}

void Show(cDisplayObject* object, bool shown) {
  if (object != nullptr) object->SetVisible(shown);
}

}  // namespace

// The layout is chosen once, here. Update relies on mReduced to know which pieces exist, so the
// flag must not change after the build.
cHudNitroGauge::cHudNitroGauge(int32_t viewport) : cDisplayObject(nullptr), mViewport(viewport) {
  mReduced = GetHudSwitches().mGameMode == kGameModeMultiplayer && HudViewportCount() > 1 ? 1 : 0;
  if (mReduced != 0) {
    BuildReduced();
  } else {
    BuildFull();
  }
}

cHudNitroGauge::~cHudNitroGauge() = default;

void cHudNitroGauge::BuildFull() {
  mpBalanceFill = NewSprite(Px(221, 180, 24, 149), "ID_NITROFILL", "GUI/nitro", "balance bar", false);
  mpBalanceArrow = NewSprite(Px(211, 244, 19, 19), "ID_NITROFILL", "GUI/nitro", "arrow", false);
  const float half = kCaseSize * 0.5f;
  mpSideBar = NewSprite(Px(kDialX - half - 14.0f, kDialY - half + 8.0f, 12.0f, kCaseSize - 16.0f), "ID_NITROSIDEBAR",
                        "GUI/nitro", "bar", false);
  mpDial = NewSprite(Px(kDialX - half + 6.0f, kDialY - half + 6.0f, kCaseSize - 12.0f, kCaseSize - 12.0f),
                     "ID_NITRODIAL", "GUI/nitro", "segments", false);
  mpCase = NewSprite(Px(kDialX - half, kDialY - half, kCaseSize, kCaseSize), "ID_NITROCASE", "GUI/nitro", "dial case",
                     false);
  char frame[16];
  for (int32_t i = 0; i < kSegments; ++i) {
    // Angles run clockwise from the top, and the half step puts a segment in the middle of its
    // slice. With 12 degrees a slice, segment 0 sits at 6 degrees: its centre is about 4 pixels
    // right of the dial's centre and 37.8 above it.
    const float a = (float(i) + 0.5f) * kSegmentAngle;
    const float x = kDialX + kRingRadius * std::sin(a) - kSegmentSize * 0.5f;
    const float y = kDialY - kRingRadius * std::cos(a) - kSegmentSize * 0.5f;
    // Frame names count from 1 while the array counts from 0.
    std::snprintf(frame, sizeof frame, "nitro%d", int(i + 1));
    mpSegments[i] = NewSprite(Px(x, y, kSegmentSize, kSegmentSize), "ID_NITROFILL", "GUI/nitro", frame, false);
  }
  mpNeedle = NewSprite(Px(kDialX - kNeedleW * 0.5f, kDialY - kNeedleH, kNeedleW, kNeedleH), "ID_NITRONEEDLE",
                       "GUI/nitro", "needle", false);
  // The needle turns about its foot, the dial's centre.
  if (mpNeedle != nullptr && mpNeedle->mpSprite != nullptr) mpNeedle->mpSprite->SetRotationCentre(0.0f, -1.0f);
  mpOverlay = NewSprite(Px(kDialX - 24.0f, kDialY - 24.0f, 48.0f, 48.0f), "ID_NITROALPHA", "GUI/nitro", "alpha", false);
  // The case turns about its own middle when Blink spins it.
  if (mpCase != nullptr && mpCase->mpSprite != nullptr) mpCase->mpSprite->SetRotationCentre(0.0f, 0.0f);

  mpFullHolder = new (std::nothrow) cDisplayObject(nullptr);
  if (mpFullHolder == nullptr) return;
  mpSideBar = Adopt(mpFullHolder, mpSideBar);
  for (cDOWidget*& segment : mpSegments) segment = Adopt(mpFullHolder, segment);
  mpDial = Adopt(mpFullHolder, mpDial);
  mpCase = Adopt(mpFullHolder, mpCase);
  mpOverlay = Adopt(mpFullHolder, mpOverlay);
  mpNeedle = Adopt(mpFullHolder, mpNeedle);
  mpFullHolder->SetVisible(true);
  mpFullHolder = Adopt<cDisplayObject>(this, mpFullHolder);
  mpBalanceFill = Adopt(this, mpBalanceFill);
  mpBalanceArrow = Adopt(this, mpBalanceArrow);
  if (mpBalanceFill != nullptr) mpBalanceFill->SetAlphaFade(0.5f);
  if (mpBalanceArrow != nullptr) mpBalanceArrow->SetAlphaFade(0.5f);
}

// The balance pieces belong to the gauge itself and the strip to a holder, because
// AdjustForViewport doubles the former and halves the latter.
void cHudNitroGauge::BuildReduced() {
  mpBalanceFill = NewSprite(Px(250, 190, 30, 100), "ID_NITROFILL", "GUI/nitro", "balance bar", false);
  mpBalanceArrow = NewSprite(Px(240, 380, 16, 16), "ID_NITROFILL", "GUI/nitro", "arrow", false);
  mpCase = NewSprite(Px(426, 58, 190, 26), "ID_NITROCASE", "GUI/nitro", "mp nitro", false);
  mpReducedHolder = new (std::nothrow) cDisplayObject(nullptr);
  char frame[16];
  for (int32_t i = 0; i < kReducedSegments; ++i) {
    std::snprintf(frame, sizeof frame, "mp nitro%d", int(i + 1));
    // Ten segments of 14 pixels at a pitch of 18 run from 432 to 608, inside the case that spans
    // 426 to 616.
    mpSegments[i] = NewSprite(Px(432.0f + 18.0f * float(i), 64, 14, 14), "ID_NITROFILL", "GUI/nitro", frame, false);
  }
  mpBalanceFill = Adopt(this, mpBalanceFill);
  mpBalanceArrow = Adopt(this, mpBalanceArrow);
  if (mpReducedHolder != nullptr) {
    for (int32_t i = 0; i < kReducedSegments; ++i) mpSegments[i] = Adopt(mpReducedHolder, mpSegments[i]);
    mpReducedHolder->SetVisible(true);
    mpReducedHolder = Adopt<cDisplayObject>(this, mpReducedHolder);
    mpCase = Adopt(mpReducedHolder, mpCase);
  } else {
    // Without a holder nothing would own the strip, so its pieces are deleted and their pointers
    // cleared. The later calls then skip them through their null tests.
    for (int32_t i = 0; i < kReducedSegments; ++i) delete mpSegments[i];
    for (cDOWidget*& s : mpSegments) s = nullptr;
    delete mpCase;
    mpCase = nullptr;
  }
  if (mpBalanceFill != nullptr) mpBalanceFill->SetAlphaFade(0.5f);
  if (mpBalanceArrow != nullptr) mpBalanceArrow->SetAlphaFade(0.5f);
}

UpdateResult cHudNitroGauge::Update(float dt) {
  // Mended: without a player or vehicle the gauge keeps its last picture.
  const Player* player = ViewportPlayer(mViewport);
  const Vehicle* vehicle = player != nullptr ? player->GetVehicle() : nullptr;
  float f = 0.0f;
  if (vehicle != nullptr && NitroFraction(vehicle, &f)) {
    UpdateNitro(dt, f, const_cast<Vehicle*>(vehicle)->IsTurboActive(), IsVehicleCrashed(vehicle));
  }
  // The balance needs only the player, so it is updated even when there is no vehicle to read
  // nitro from.
  if (player != nullptr) UpdateBalance(const_cast<Player*>(player)->GetBalanceValue());
  return cDisplayObject::Update(dt);
}

// Counts the whole steps the needle has turned from its full position at 0, so more segments light
// up as nitro is spent. An angle of -0.5236 is 2.5 steps and lights 2; a full tank lights none.
int32_t cHudNitroGauge::LitSegments(float angle) {
  // Mended: a bare truncation of 21 × 0.20943952 / 0.20943952 gives 20 for
  // an empty tank; a small allowance counts the last step.
  const float steps = std::floor(-angle / kSegmentAngle + 1e-4f);
  return steps > 0.0f ? (steps < float(kSegments) ? int32_t(steps) : kSegments) : 0;
}

void cHudNitroGauge::UpdateNitro(float dt, float f, bool nitroState, bool crashed) {
  // Written with greater-than tests so that a fraction that is no number falls through to 0.
  f = f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f;
  bool warning = false;
  if (mReduced == 0) {
    // The target is 0 for a full tank and the whole ring, counted negative, for an empty one. A
    // fraction of 0.75 gives 0.25 × 21 = 5.25 steps, about -1.1 radians, which lights 5 segments
    // once the needle is there.
    mNeedleTarget = -(1.0f - f) * float(kSegments) * kSegmentAngle;
    if (mNeedleAngle > mNeedleTarget) {
      // The needle falls at a speed proportional to the target: with a target of -2 and a step of
      // 0.05 seconds it moves -0.1 radians. Once it reaches or passes the target it is set exactly
      // on it, so a refill makes it jump at once.
      mNeedleAngle += mNeedleTarget * dt;
    } else {
      mNeedleAngle = mNeedleTarget;
    }
    SetRotation(mpNeedle, mNeedleAngle);
    mLit = LitSegments(mNeedleAngle);
    for (int32_t i = 0; i < kSegments; ++i) Show(mpSegments[i], i < mLit);
    warning = f < 0.1f && GetDisplayState() != INACTIVE;
  } else {
    Show(mpCase, true);
    mLit = 0;
    for (int32_t i = 0; i < kReducedSegments; ++i) {
      // A started tenth counts as spent: a fraction of 0.75 gives 2.5, which lights segments 0, 1
      // and 2. The 0.99 test keeps the strip dark for a nearly full tank, where 0.995 would
      // otherwise light the first segment.
      const bool lit = (1.0f - f) * 10.0f > float(i) && f < 0.99f;
      Show(mpSegments[i], lit);
      if (lit) ++mLit;
    }
    warning = f < 0.01f && GetDisplayState() != INACTIVE;
  }
  if (warning) {
    f = 0.0f;
    mSegmentAlpha = 1.0f;
    // A low tank arms the spin; Blink turns the case later, when the turbo runs.
    mSpin = 1;
  } else {
    // Both branches set the resting alpha before Blink, which may replace it, and the result
    // reaches the segments only afterwards. This order has to stay.
    mSegmentAlpha = 0.5f;
  }
  Blink(dt, nitroState, warning, f, crashed);
  const int32_t count = mReduced != 0 ? kReducedSegments : kSegments;
  for (int32_t i = 0; i < count; ++i) SetAlpha(mpSegments[i], mSegmentAlpha);
  if (mReduced == 0) {
    Show(mpSideBar, true);
    Show(mpDial, true);
    Show(mpNeedle, true);
    Show(mpCase, true);
    Show(mpOverlay, true);
  }
}

// With neither turbo nor warning the method leaves at once, so the blink phase and the spin flag
// freeze until the next use.
void cHudNitroGauge::Blink(float dt, bool nitroState, bool warning, float f, bool crashed) {
  if (!nitroState && !warning) return;
  mBlinkTimer -= dt;
  if (mBlinkTimer <= 0.0f) {
    // The timer restarts from the full interval, so one long step toggles the blink once and not
    // several times.
    mBlinkTimer = kBlinkSeconds;
    mBlink ^= 1;
  }
  mSegmentAlpha = mBlink != 0 ? 1.0f : 0.5f;
  if (nitroState && mSpin != 0) {
    // Fifteen radians a second, so a step of 0.02 seconds turns the case by 0.3. The reduced strip
    // keeps the angle but does not turn its case.
    mSpinAngle += 15.0f * dt;
    if (mReduced == 0) SetRotation(mpCase, mSpinAngle);
  }
  // A tank refilled above nine tenths, or a crash, ends the spin until the next warning arms it.
  if (f > 0.9f || crashed) mSpin = 0;
}

void cHudNitroGauge::UpdateBalance(float balance) {
  // The negated comparison also hides the bar for a balance that is no number.
  if (!(balance >= kNoBalance)) {
    Show(mpBalanceFill, false);
    Show(mpBalanceArrow, false);
    return;
  }
  Show(mpBalanceFill, true);
  Show(mpBalanceArrow, true);
  if (mpBalanceArrow == nullptr) return;
  // The sign is dropped, so leaning either way moves the arrow alike. On a full screen 0 puts it
  // at pixel 308, 0.5 at 248 and 1 at 188.
  const float b = std::fabs(balance);
  const bool multiplayer = GetHudSwitches().mGameMode == kGameModeMultiplayer && HudViewportCount() > 1;
  cRect place;
  if (!multiplayer) {
    place = Px(211, 308.0f - 120.0f * b, 19, 19);
  } else if (HudViewportCount() == 2) {
    place = Px(240, 324.0f - 160.0f * b, 16, 16);
  } else {
    place = Px(211, 275.0f - 80.0f * b, 16, 16);
  }
  // Only y is taken from the new place. The arrow keeps its present x, so a shift made by
  // AdjustForViewport survives.
  mpBalanceArrow->SetPosition(mpBalanceArrow->mRect.x, place.y);
}

// Works from the rectangles as they stand, so it should run once for a layout. The full dial gets
// no extra shift, because only the reduced strip has a holder here.
void cHudNitroGauge::AdjustForViewport() {
  const int32_t arrangement = HudSplitArrangement();
  const bool top = HudIsTopRow(mViewport);
  const bool left = HudIsLeftColumn(mViewport);
  if (arrangement == 1 || arrangement == 2) {
    const uint32_t axis = arrangement == 1 ? 1u : 0u;
    for (cDisplayObject* child = GetChildList()->GetFirst(); child != nullptr; child = child->GetNextSibling()) {
      if (child == mpBalanceFill || child == mpBalanceArrow) {
        child->DoubleSizeCentred(axis);
      } else {
        child->HalveSizeCentred(axis);
      }
    }
    if (mpReducedHolder != nullptr) {
      cRect r = mpReducedHolder->mRect;
      r.x += 0.35f;
      if (top && arrangement == 1) r.y -= 0.1f;
      // In arrangement 2 fixed coordinates replace the shift made just above, chosen by the column
      // of the view.
      if (arrangement == 2) {
        r.x = left ? -0.95f : -1.1f;
        r.y = -0.2f;
      }
      mpReducedHolder->SetPosition(r.x, r.y);
    }
  } else if ((arrangement == 3 || arrangement == 4) && mpReducedHolder != nullptr) {
    cRect r = mpReducedHolder->mRect;
    if (!left) r.x -= 0.1f;
    if (top) r.y -= 0.125f;
    mpReducedHolder->SetPosition(r.x, r.y);
  }
}
