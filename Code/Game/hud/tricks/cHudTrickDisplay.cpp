// The trick display: its build, the frame's update, the subtotal, the
// player's events and the split-screen layout.
#include "hud/tricks/cHudTrickDisplay.h"

#include <new>

#include "Kiln/strformat.h"
#include "game/controls/Controls.h"
#include "game/session/Session.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "hud/elements/Elements.h"
#include "hud/layout/Layout.h"
#include "hud/tricks/TrickDisplayParts.h"
#include "hud/tricks/TrickDisplayQueries.h"
#include "hud/tricks/cHudTrickLine.h"
#include "worldfx/view/Viewport.h"
#include "worldfx/view/WorldRenderHost.h"

using namespace tricks;

namespace {

// Builds the trick display, drives it each frame and reacts to its player's events. Init creates
// the parts, and Update then runs rows, subtotal, bail summary, x-rays and blood in a fixed order,
// the last three only while their switches are on. AttachPlayer registers one delegate for three
// events, and OnPlayerEvent turns them into skid length and blood state, which persist between
// frames. AdjustForViewport reshapes the built parts for a split screen.
constexpr cARGB kSubtotalColour{0.92549f, 0.968627f, 0.992157f, 1.0f};
constexpr int32_t kDisplayEvents[] = {PlayerEvents::kBloodMark, PlayerEvents::kRunEnded, PlayerEvents::kCrashStarted};

float ViewportFactor() {
  const int32_t count = ViewportCount();
  // One viewport gives 1.0, two give 0.75 and three or more give 0.65.
  return count == 1 ? 1.0f : (count == 2 ? 0.75f : 0.65f);
}

// The score-watcher bar of viewport 0's HUD, found among its children.
const cHudScoreWatcherBar* ScoreWatcherOfViewport0() {
  // Viewport 0 is read whichever viewport this display belongs to. A missing viewport, HUD or
  // child list ends in null.
  const Viewport* view = GetWorldRenderHost().GetViewport(0);
  cDisplayObject* hud = view != nullptr ? view->GetHud() : nullptr;
  cDisplayObjectList* children = hud != nullptr ? hud->GetChildList() : nullptr;
  for (cDisplayObject* child = children != nullptr ? children->GetFirst() : nullptr; child != nullptr;
       child = child->GetNextSibling()) {
    if (const auto* bar = dynamic_cast<const cHudScoreWatcherBar*>(child)) return bar;
  }
  return nullptr;
}

}  // namespace

cHudTrickDisplay::cHudTrickDisplay(int32_t viewport) : cDisplayObject(cRect(-1.0f, -1.0f, 2.0f, 2.0f), nullptr) {
  Init(viewport);
}

cHudTrickDisplay::~cHudTrickDisplay() {
  if (mpDistZoom != nullptr) mpDistZoom->mEnabled = 0;
  if (mpHeightZoom != nullptr) mpHeightZoom->mEnabled = 0;
  // Mended: a display deleted while still attached leaves no listener behind.
  if (mpAttached != nullptr) DetachPlayer(mpAttached);
  // The delegate goes last, because DetachPlayer needs it to remove the listeners. mpAttached is a
  // plain pointer, so the player must still exist here or have been detached before.
  delete mpDelegate;
  mpDelegate = nullptr;
}

// One delay for all displays: the reference names a single static, so a write through it is seen
// by each of them.
int32_t& cHudTrickDisplay::SharedStartDelay() {
  static int32_t delay = kStartDelay;
  return delay;
}

void cHudTrickDisplay::Init(int32_t viewport) {
  mViewport = viewport;
  mBloodOn = mXraysOn = mBailSummaryOn = mSubtotalOn = 1;
  // Set before the build calls, since the rows and the subtotal take their text size from it.
  mBaseTextSize = 1.0f;
  mSubtotalPulse = 1.0f;
  mTargetMet = 0;
  mSubtotalRising = 0;
  mSubtotal = 0;
  // Sampled here, while ViewportCount is asked again at each use, so a later change in the number
  // of viewports does not reach this flag.
  mManyViewports = HudViewportCount() > 2 ? 1 : 0;
  for (int32_t& kind : mInjuryQueue) kind = -1;
  strnformat(mBagLabelText, sizeof(mBagLabelText), "0");
  strnformat(mCounterText, sizeof(mCounterText), " ");
  BuildXrays();
  BuildLines();
  BuildSubtotal();
  BuildReadouts();
  // Needs the rows from BuildLines, as missing rows are skipped and get no slides.
  BuildLineStrategies();
  mpDistZoom = new (std::nothrow) cDSZoomTransition(0.66f, 0.01f, 1.0f, 4);
  // The zoom is kept only if its wrapper exists and accepts it; otherwise it is deleted and the
  // member stays null, which the destructor checks.
  if (mpDistZoom != nullptr && (mpDistWrapper == nullptr || !mpDistWrapper->AddStrategy(mpDistZoom, 0))) {
    delete mpDistZoom;
    mpDistZoom = nullptr;
  }
  mpHeightZoom = new (std::nothrow) cDSZoomTransition(0.66f, 0.01f, 1.0f, 4);
  if (mpHeightZoom != nullptr && (mpHeightWrapper == nullptr || !mpHeightWrapper->AddStrategy(mpHeightZoom, 0))) {
    delete mpHeightZoom;
    mpHeightZoom = nullptr;
  }
  BuildBlood();
  // If this allocation fails the display still works, but AttachPlayer returns early and no events
  // arrive.
  mpDelegate = new (std::nothrow) PlayerEventDelegate<cHudTrickDisplay>(this, &cHudTrickDisplay::OnPlayerEvent);
}

void cHudTrickDisplay::BuildSubtotal() {
  // With the base size of 1.0 this gives 0.6 for one viewport, 0.45 for two and 0.39 for more.
  const float size = mBaseTextSize * ViewportFactor() * 0.6f;
  mpSubtotal = Adopt(this, MakeLabel(PixelRect(28.0f, 98.0f, 140.0f, 18.0f, 640.0f, 480.0f), "ID_TRICKPOINTS_SUBTOTAL",
                                     size, 2, kSubtotalColour, kSubtotalColour));
  if (mpSubtotal == nullptr) return;
  strnformat(mSubtotalText, sizeof(mSubtotalText), "%d", 0);
  mpSubtotal->SetText(mSubtotalText);
  mpSubtotal->SetVisible(true);
  mpSubtotal->SetAvailable(true);
}

Player* cHudTrickDisplay::GetPlayer() const { return GetHudViewportPlayer(mViewport); }

UpdateResult cHudTrickDisplay::Update(float dt) {
  // Comes before UpdateLines, because a new push stops all move slides and a move that had just
  // ended would miss its final placement.
  FinishLineMoves();
  UpdateLines(dt);
  UpdateSubtotal(dt);
  if (mBailSummaryOn != 0) {
    UpdateBailTextSize();
    UpdateBailSummary(dt);
  }
  if (mXraysOn != 0) UpdateXrays(dt);
  if (mBloodOn != 0) UpdateBlood(dt);
  // Comes after UpdateLines, so a slide-off requested there starts in the same frame.
  if (mSlideOffRequest != 0) SlideLinesOff();
  return cDisplayObject::Update(dt);
}

void cHudTrickDisplay::UpdateSubtotal(float dt) {
  if (mpSubtotal == nullptr) return;
  Player* player = GetPlayer();
  // In split screen the subtotal is hidden while the rider is down; on a full screen it stays.
  const bool downInSplit = player != nullptr && GetTrickDisplayQueries().IsRiderDown(player) && ViewportCount() > 1;
  if (player == nullptr || mSubtotalOn == 0 || downInSplit) {
    mpSubtotal->SetText("");
    return;
  }
  mSubtotal = player->Combo().mComboTotal;
  if (GetGameSession().IsMissionRunning()) {
    const cHudScoreWatcherBar* watcher = ScoreWatcherOfViewport0();
    if (watcher != nullptr) {
      const int32_t watched = watcher->mValue;
      // Met when both numbers are positive and the subtotal has reached the watched value: 600
      // meets 500, 400 does not. Outside a mission, or without a bar, the last result stands.
      mTargetMet = mSubtotal > 0 && watched > 0 && watched <= mSubtotal ? 1 : 0;
    }
  }
  // Moves the pulse and its direction, both held in members so that they carry on from frame to
  // frame. The pulse becomes the text's alpha below.
  PulseValue(mTargetMet != 0, cHudTrickLine::kPulseRate, dt, mSubtotalPulse, mSubtotalRising);
  if (mSubtotal > 0) {
    strnformat(mSubtotalText, sizeof(mSubtotalText), "%d", mSubtotal);
    mpSubtotal->SetText(mSubtotalText);
    const cARGB colour(1.0f, 1.0f, 1.0f, mSubtotalPulse);
    SetColours(mpSubtotal, colour, colour);
  } else {
    mpSubtotal->SetText("");
  }
}

void cHudTrickDisplay::AttachPlayer(Player* player) {
  if (player == nullptr || mpDelegate == nullptr) return;
  // Detaching first keeps the delegate on one player at a time, and attaching the same player
  // again does not register it twice.
  if (mpAttached != nullptr) DetachPlayer(mpAttached);
  for (int32_t event : kDisplayEvents) player->GetEvents().AddListener(event, mpDelegate);
  mpAttached = player;
}

void cHudTrickDisplay::DetachPlayer(Player* player) {
  if (player == nullptr || mpDelegate == nullptr) return;
  for (int32_t event : kDisplayEvents) player->GetEvents().RemoveListener(event, mpDelegate);
  // Any player may be passed, but the record is cleared only when it is the attached one.
  if (mpAttached == player) mpAttached = nullptr;
}

void cHudTrickDisplay::OnPlayerEvent(uint32_t eventId, uint32_t, uint32_t value) {
  switch (static_cast<int32_t>(eventId)) {
    // Skid length is counted per crash, so it starts again from 0 here.
    case PlayerEvents::kCrashStarted: mSkidLength = 0; break;
    case PlayerEvents::kRunEnded:
      ResetXrays();
      // The ending depends on how far the bag had come: one already in is hidden at once, one
      // still draining moves to kCrashEnded and is not hidden here, and other states go to idle.
      if (mBloodState == kBagIn) {
        HideBloodBag();
        HideSkidMeter();
        mBloodState = kFinish;
      } else if (mBloodState == kDraining) {
        mBloodState = kCrashEnded;
      } else {
        mBloodState = kIdle;
      }
      break;
    case PlayerEvents::kBloodMark: {
      const int32_t length = static_cast<int32_t>(value);
      // Marks add up, so 3 and then 4 give 7. Zero and values that turn negative as signed numbers
      // are ignored.
      if (length > 0) mSkidLength += length;
      break;
    }
    default: break;
  }
}

// Each change is relative to the current rectangles, so a second call would apply it again on top
// of the first. Arrangements other than 1 to 4 change nothing.
void cHudTrickDisplay::AdjustForViewport() {
  const int32_t arrangement = HudSplitArrangement();
  const bool top = HudIsTopRow(mViewport);
  cRect rect;
  if (arrangement == 1 || arrangement == 2) {
    const uint32_t axis = arrangement == 1 ? 1u : 0u;
    // Doubles every child along one axis, axis 1 for arrangement 1 and axis 0 for arrangement 2.
    // The corrections below start from these doubled rectangles.
    for (cDisplayObject* child = GetChildList()->GetFirst(); child != nullptr; child = child->GetNextSibling()) {
      child->DoubleSizeCentred(axis);
    }
    if (mpLineContainer != nullptr) {
      mpLineContainer->GetRect(&rect);
      // Moving in by an eighth and shrinking by a quarter keeps the centre: a side from -1 to 1
      // becomes -0.75 to 0.75.
      mpLineContainer->SetPosition(rect.x + rect.w / 8.0f, rect.y + rect.h / 8.0f);
      mpLineContainer->SetSize(rect.w - rect.w / 4.0f, rect.h - rect.h / 4.0f);
    }
    if (mpSubtotal != nullptr) {
      mpSubtotal->GetRect(&rect);
      mpSubtotal->SetPosition(rect.x - 0.17f, rect.y + (top ? -0.21f : 0.035f));
    }
  } else if (arrangement == 3 || arrangement == 4) {
    if (mpSubtotal != nullptr) {
      mpSubtotal->GetRect(&rect);
      // Here the children are not doubled; only the subtotal shifts, by an amount that depends on
      // the viewport's row.
      mpSubtotal->SetPosition(rect.x + 0.1f, rect.y + (top ? -0.175f : -0.11f));
    }
  }
}
