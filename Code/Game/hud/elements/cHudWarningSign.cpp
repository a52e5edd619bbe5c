// The warning sign's sequence and its skulls.
#include "hud/elements/cHudWarningSign.h"

#include <initializer_list>
#include <new>

#include "Kiln/DebugOutput.h"
#include "gui/base/Base.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"

namespace {

// Runs the sign as a state machine that Update steps: it waits in turn for the slide in, the first
// skull's zoom, the second skull's run, the first skull's shrinking and the slide out. Each skull
// is a smaller machine around one zoom strategy. The sign is not called back but polls the slide's
// progress and the skulls' IsDone. A slide or skull that could not be made counts as finished, so
// it cannot hold up the sequence. Show sets everything back to the first step.
constexpr float kSkullSize = 0.8f;
constexpr float kSkullLarge = 1.3f;

}  // namespace

// ---- cHudSkull ----------------------------------------------------------------------------------

cHudSkull::cHudSkull(const cRect&, int32_t viewport) : cDisplayObject(nullptr), mViewport(viewport) {
  mpZoom = new (std::nothrow) cDSZoomTransition(kZoomSeconds, 0.0f, 1.0f, 0);
  if (mpZoom != nullptr) mpZoom->mEnabled = 0;
  // In pixels of a 64 by 52 area: 13 stay free on either side of the 38, so the skull is centred,
  // and it takes the full height.
  cRect rect(13.0f, 0.0f, 38.0f, 52.0f);
  PixelRectToScreenRect(&rect, 64.0f, 52.0f);
  mpSprite = new (std::nothrow) cDOWidget(rect, "Skull", "gui/nitro", "skull", 1.0f);
  if (mpSprite != nullptr) {
    mpSprite->SetVisible(false);
    if (!AddChild(mpSprite, 0)) {
      delete mpSprite;
      mpSprite = nullptr;
    }
  }
  if (mpZoom != nullptr && !AddStrategy(mpZoom, 0)) {
    delete mpZoom;
    mpZoom = nullptr;
  }
}

cHudSkull::~cHudSkull() = default;

void cHudSkull::ShowAll() {
  SetVisible(true);
  if (mpSprite != nullptr) mpSprite->SetVisible(true);
}

// Both ends are excluded: a progress of exactly 0 or 1 counts as at rest, and so does a missing
// zoom.
bool cHudSkull::InFlight() const { return mpZoom != nullptr && mpZoom->mProgress > 0.0f && mpZoom->mProgress < 1.0f; }

void cHudSkull::Start(float seconds, float from, float to, int32_t state) {
  if (mpZoom != nullptr) {
    mpZoom->SetParams(seconds, from, to, 0);
    mpZoom->mTriggered = 1;
  }
  // Set even without a zoom; Update then ends a pulse or repeat at once, and a hold by its timer.
  mState = state;
}

void cHudSkull::ZoomBetween(const float* from, const float* to) {
  ShowAll();
  if (mpZoom != nullptr) mpZoom->mEnabled = 1;
  // The state stays idle during a plain zoom, so IsDone rests on the zoom's progress alone. Null
  // pointers stand for sizes 0 and 1.
  Start(kZoomSeconds, from != nullptr ? *from : 0.0f, to != nullptr ? *to : 1.0f, kIdle);
}

void cHudSkull::StartPulse(float small, float large) {
  ShowAll();
  if (mpZoom != nullptr) mpZoom->mEnabled = 1;
  Start(kSwingSeconds, small, large, kPulse);
  mTimer = kRunSeconds;
}

void cHudSkull::StartRepeat(float small, float large) {
  ShowAll();
  if (mpZoom != nullptr) mpZoom->mEnabled = 1;
  Start(kSwingSeconds, small, large, kRepeat);
  mTimer = kRunSeconds;
}

void cHudSkull::StartHold(float size) {
  // The zoom's switch is left as it is: a skull whose zoom is off keeps its
  // full size.
  ShowAll();
  // From and to are equal, so the size does not change; the timer is what makes the hold last.
  Start(kSwingSeconds, size, size, kHold);
  mTimer = kRunSeconds;
}

void cHudSkull::Hide() {
  mState = kIdle;
  SetVisible(false);
  if (mpSprite != nullptr) mpSprite->SetVisible(false);
  if (mpZoom != nullptr) mpZoom->mEnabled = 0;
}

bool cHudSkull::IsDone() const { return mState == kIdle && !InFlight(); }

void cHudSkull::SetColour(const float colour[4]) {
  for (int32_t i = 0; i < 4; ++i) mColour[i] = colour[i];
  if (mpSprite != nullptr && mpSprite->mpSprite != nullptr)
    mpSprite->mpSprite->SetColour(colour[0], colour[1], colour[2], colour[3]);
}

UpdateResult cHudSkull::Update(float dt) {
  cDSSprite* sprite = mpSprite != nullptr ? mpSprite->mpSprite : nullptr;
  switch (mState) {
    case kPulse:
    case kRepeat:
      // The timer only decides whether another swing starts; one under way is finished first. For
      // a pulse from 0.8 to 1.3 the fifth swing of 0.4 seconds ends near the 2 second mark and is
      // a growing one, so a sixth back to 0.8 still follows.
      mTimer -= dt;
      if (InFlight()) {
        // Each swing fades the skull out.
        if (sprite != nullptr) sprite->mColour.a = 1.0f - mpZoom->mProgress;
      } else if (mpZoom == nullptr) {
        // Without a zoom no swing could ever end, so the run is over at once.
        mState = kIdle;
      } else if (mState == kPulse && (mTimer > 0.0f || mpZoom->mToScale > mpZoom->mFromScale)) {
        // The reverse swing; a pulse always ends on a shrinking swing.
        Start(kSwingSeconds, mpZoom->mToScale, mpZoom->mFromScale, kPulse);
      } else if (mState == kRepeat && mTimer > 0.0f) {
        // A repeat keeps its direction: each swing starts again from the small size, and none is
        // added once the time is up.
        Start(kSwingSeconds, mpZoom->mFromScale, mpZoom->mToScale, kRepeat);
      } else {
        mState = kIdle;
      }
      break;
    case kHold:
      mTimer -= dt;
      // Both must be met: the time is up and the zoom is at rest.
      if (!InFlight() && mTimer <= 0.0f) mState = kIdle;
      break;
    default: break;
  }
  return cDisplayObject::Update(dt);
}

// ---- cHudWarningSign ----------------------------------------------------------------------------

void cHudWarningSign::GetKindColour(int32_t colourKind, float colour[4]) {
  // Row 0 is the grey for kinds outside 1 to 4. The values are scaled from 0..255 to 0..1, so kind
  // 1 becomes about 0.949, 0.455, 0.
  static constexpr float kKinds[5][3] = {{204, 204, 204}, {242, 116, 0}, {255, 86, 0}, {255, 192, 0}, {206, 5, 5}};
  const int32_t k = colourKind >= 1 && colourKind <= 4 ? colourKind : 0;
  for (int32_t i = 0; i < 3; ++i) colour[i] = kKinds[k][i] / 255.0f;
  colour[3] = 1.0f;
}

cHudWarningSign::cHudWarningSign(const cRect& rect, int32_t viewport) : cDisplayObject(nullptr), mViewport(viewport) {
  SetPosition(rect.x, rect.y);
  SetSize(rect.w, rect.h);
  mpSlide = new (std::nothrow) cDSSlide(0.0f, -1.0f, 1, kSlideSeconds, cDSSlide::kSlideWhenTriggered, 0.0f);
  if (mpSlide != nullptr) {
    // Left untriggered, at its start and switched off, so that nothing moves before Show.
    mpSlide->mTriggered = 0;
    mpSlide->mProgress = 0.0f;
    mpSlide->mAlphaFactor = 1.0f;
    mpSlide->mEnabled = 0;
    if (!AddStrategy(mpSlide, 0)) {
      delete mpSlide;
      mpSlide = nullptr;
    }
  }
  mpTriangle = new (std::nothrow) cDOWidget(cRect(-1.0f, -1.0f, 2.0f, 2.0f), "WarningTri", "gui/nitro", "sign", 1.0f);
  if (mpTriangle != nullptr) mpTriangle->SetVisible(false);
  mpSkullA = new (std::nothrow) cHudSkull(rect, viewport);
  mpSkullB = new (std::nothrow) cHudSkull(rect, viewport);
  // Takes the child over in either case: it joins this object or is deleted. On false the caller
  // must clear its member, which would otherwise point at freed memory.
  const auto adopt = [this](cDisplayObject* child) {
    if (child == nullptr) return false;
    if (AddChild(child, 0)) return true;
    delete child;
    return false;
  };
  if (!adopt(mpTriangle)) mpTriangle = nullptr;
  if (!adopt(mpSkullA)) mpSkullA = nullptr;
  if (!adopt(mpSkullB)) mpSkullB = nullptr;
}

cHudWarningSign::~cHudWarningSign() = default;

void cHudWarningSign::Show(int32_t sequence, int32_t colourKind) {
  SetVisible(true);
  // A restart can find the skulls in the middle of a run, so both are put back to idle and hidden
  // first.
  for (cHudSkull* skull : {mpSkullA, mpSkullB}) {
    if (skull != nullptr) skull->Hide();
  }
  if (mpTriangle != nullptr) mpTriangle->SetVisible(true);
  if (mpSlide != nullptr) {
    mpSlide->mEnabled = 1;
    mpSlide->mProgress = 0.0f;
    mpSlide->mAlphaFactor = 1.0f;
    // The slide runs from the target to the sign's own place. The target lies one sign height
    // below -1: a sign 0.4 high comes up from y -1.4.
    mpSlide->mFromTarget = 1;
    mpSlide->mTargetX = mRect.x;
    mpSlide->mTargetY = -1.0f - mRect.h;
    mpSlide->mDuration = kSlideSeconds;
    mpSlide->mTriggered = 1;
  }
  mSequence = sequence;
  mState = kSlidingIn;
  DebugPrintf("HUD: viewport %d warning sign (sequence %d, colour %d) sliding in\n", static_cast<int>(mViewport),
              static_cast<int>(sequence), static_cast<int>(colourKind));
  GetKindColour(colourKind, mColour);
  for (cHudSkull* skull : {mpSkullA, mpSkullB}) {
    if (skull != nullptr) skull->SetColour(mColour);
  }
}

UpdateResult cHudWarningSign::Update(float dt) {
  // ZoomBetween takes addresses, so the two sizes need named constants.
  static constexpr float kNothing = 0.0f;
  static constexpr float kSize = kSkullSize;
  const int32_t before = mState;
  switch (mState) {
    case kSlidingIn:
      if (mpSlide == nullptr || mpSlide->mProgress >= 1.0f) {
        mState = kAppearing;
        if (mpSkullA != nullptr) mpSkullA->ZoomBetween(&kNothing, &kSize);
      }
      break;
    case kAppearing:
      if (mpSkullA == nullptr || mpSkullA->IsDone()) {
        mState = kActive;
        // A sequence outside 1 to 3 starts neither skull.
        if (mpSkullA != nullptr && mSequence >= 1 && mSequence <= 3) mpSkullA->StartHold(kSkullSize);
        if (mpSkullB != nullptr) {
          if (mSequence == 1) mpSkullB->StartPulse(kSkullSize, kSkullLarge);
          if (mSequence == 2) mpSkullB->StartRepeat(kSkullSize, kSkullLarge);
          if (mSequence == 3) mpSkullB->StartHold(kSkullSize);
        }
      }
      break;
    case kActive:
      // Only the second skull's end is awaited. The first may still be holding, and ZoomBetween
      // drops that hold by setting its state to idle.
      if (mpSkullB == nullptr || mpSkullB->IsDone()) {
        mState = kLeaving;
        if (mpSkullA != nullptr) mpSkullA->ZoomBetween(&kSize, &kNothing);
        if (mpSkullB != nullptr) mpSkullB->Hide();
      }
      break;
    case kLeaving:
      if (mpSkullA == nullptr || mpSkullA->IsDone()) {
        mState = kSlidingOut;
        if (mpSkullA != nullptr) mpSkullA->Hide();
        if (mpSkullB != nullptr) mpSkullB->Hide();
        if (mpTriangle != nullptr) mpTriangle->SetVisible(true);
        if (mpSlide != nullptr) {
          mpSlide->mEnabled = 1;
          mpSlide->mProgress = 0.0f;
          mpSlide->mAlphaFactor = 1.0f;
          // Only the direction is turned round. The target from Show still stands, so the sign
          // leaves the way it came.
          mpSlide->mFromTarget = 0;
          mpSlide->mDuration = kSlideSeconds;
          mpSlide->mTriggered = 1;
        }
      }
      break;
    case kSlidingOut:
      // A cleared trigger ends this step as well as full progress does.
      if (mpSlide == nullptr || mpSlide->mTriggered == 0 || mpSlide->mProgress >= 1.0f) mState = kIdle;
      break;
    default: break;
  }
  if (mState != before) {
    // Indexed by the state's number, not by the order in which the states run, so the names must
    // follow the enum: 2 is sliding out, 4 appearing.
    static constexpr const char* kStateNames[] = {"gone",   "sliding in", "sliding out",
                                                  "active", "appearing",  "leaving"};
    DebugPrintf("HUD: viewport %d warning sign (sequence %d) %s\n", static_cast<int>(mViewport),
                static_cast<int>(mSequence), kStateNames[mState]);
  }
  // Done on each idle update and not just on the change, because the constructor leaves the sign
  // idle without hiding the object itself.
  if (mState == kIdle) {
    SetVisible(false);
    if (mpTriangle != nullptr) mpTriangle->SetVisible(false);
    if (mpSlide != nullptr) mpSlide->mEnabled = 0;
  }
  return cDisplayObject::Update(dt);
}
