// Hud: construction, the slot table, hides and shows, the slides and the
// frame's update and render.
#include "hud/frame/Hud.h"

#include <initializer_list>
#include <new>

#include "Kiln/DebugOutput.h"
#include "game/race/Race.h"
#include "game/session/Session.h"
#include "game/setup/Setup.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "hud/elements/Elements.h"
#include "hud/gauges/Gauges.h"
#include "hud/layout/Layout.h"

namespace {

// Builds and runs one viewport's HUD around a table of slots, each with an element, a shown and a
// hidden rectangle and perhaps a slide between them. Hides are counted, so an element comes back
// only when each hide has been matched by a show. With a slide, HideElement and ShowElement just
// set a target, and Update starts the movement and settles the slot at its end; without one, or
// when immediate, they place the element themselves. Render passes the slots' state on to the
// message slot before drawing. Slots without an element are passed over.
struct SlotRule {
  const char* name;
  int32_t edge;
  float margin;
  int32_t barKind;  // -1: not registered
};
// Read as kRules[slot], so the entries must stand in the order of the slot numbers. The bar kind
// is what the message slot gets when the element is registered.
constexpr SlotRule kRules[kHudSlotCount] = {
    {"top cinema bar", Hud::kEdgeTop, 0.5f, -1},     {"bottom cinema bar", Hud::kEdgeBottom, 0.5f, -1},
    {"nitro gauge", Hud::kEdgeRight, 2.0f, -1},      {"stats table", Hud::kEdgeLeft, 2.0f, -1},
    {"bonus-game scores", Hud::kEdgeNone, 0.0f, -1}, {"ZF gauge", Hud::kEdgeLeft, 2.0f, -1},
    {"laps bar", Hud::kEdgeLeft, 0.5f, 2},           {"scroll list", Hud::kEdgeNone, 0.0f, -1},
    {"countdown", Hud::kEdgeTop, 0.5f, -1},          {"radar", Hud::kEdgeLeft, 2.0f, -1},
    {"score-watcher bar", Hud::kEdgeLeft, 2.0f, 0},  {"item-collect bar", Hud::kEdgeLeft, 2.0f, 0},
    {"trick display", Hud::kEdgeLeft, 2.0f, -1},     {"screen fade", Hud::kEdgeNone, 0.0f, -1},
    {"notices", Hud::kEdgeLeft, 2.0f, -1},           {"player item bar 0", Hud::kEdgeNone, 0.0f, 1},
    {"player item bar 1", Hud::kEdgeNone, 0.0f, 1},
};

// Shared by all Huds and set by the one built last. The destructor clears it only if it is its own
// label, so that closing one viewport leaves another's alone.
cDOLabel* gpDebugLabel = nullptr;

bool ValidSlot(int32_t slot, const char* operation) {
  if (slot >= 0 && slot < kHudSlotCount) return true;
  DebugPrintf("Hud::%s: slot %d refused (0 to %d)\n", operation, int(slot), int(kHudSlotCount - 1));
  return false;
}

bool MissionIs(int32_t type, std::initializer_list<int32_t> types) {
  for (int32_t t : types) {
    if (t == type) return true;
  }
  return false;
}

}  // namespace

// Callers must be ready for null, which stands for a viewport out of range as well as for failed
// memory.
Hud* Hud::Create(int32_t viewport) {
  if (viewport < 0 || viewport >= kMaxViewports) {
    DebugPrintf("Hud: viewport %d refused (0 to %d)\n", int(viewport), int(kMaxViewports - 1));
    return nullptr;
  }
  Hud* hud = new (std::nothrow) Hud(viewport);
  if (hud == nullptr) DebugPrintf("Hud: no memory for viewport %d's HUD\n", int(viewport));
  return hud;
}

Hud::Hud(int32_t viewport) : cDisplayObject(cRect(-1.0f, -1.0f, 2.0f, 2.0f), nullptr), mViewport(viewport) { Init(); }

Hud::~Hud() {
  DestroyListeners();
  if (gpDebugLabel == mpDebugLabel) gpDebugLabel = nullptr;
  // Mended: the message slot keeps no pointer to the bars that die with us.
  if (HudMessageSlot* slots = HudMessageSlot::Get()) slots->ForgetViewport(mViewport);
  // The scroll list is the display manager's child, not ours.
  if (cDisplayObject* list = mSlots[kHudScrollList].mpElement)
    if (DisplayManager* manager = DisplayManager::Get())
      if (cTopLevelPage* page = manager->GetTopLevelPage()) page->RemoveChild(list, 0);
}

void Hud::Init() {
  const GameSetup& setup = GetGameSetup();
  HudSwitches& switches = GetHudSwitches();
  // Elimination counts as a single screen even with several players. This must be set before the
  // elements are made, because CreateElement reads it for edges, margins and hides.
  mSplitScreen = setup.mPlayerCount > 1 && setup.mMissionType != kMissionTypeElimination ? 1 : 0;
  mBailView = 0;
  mHudOn = 1;
  mTextScale = 1.0f;
  mSplitFade = 1.0f;
  mLegendWanted = mSplitScreen == 0 ? 1 : 0;
  // Comes before the loop, since WantsElement reads this switch for the radar's slot.
  if (setup.mMissionType == 7 || setup.mMissionType == 8) switches.mRadarEnabled = 1;
  // Also before the loop, in which CreateElement registers this viewport's bars with the same
  // object.
  if (HudMessageSlot* slots = HudMessageSlot::Get()) slots->ResetViewport(mViewport);
  for (int32_t i = 0; i < kHudSlotCount; ++i) CreateElement(i);
  mCaptionWanted = setup.mMissionType == kMissionTypeElimination ? 1 : 0;
  mAftertouchWanted = 1;
  // The loop above has made no elements in this mode, as WantsElement refuses each slot. What is
  // left is to undo the settings meant for play and put up the roll.
  if (switches.mGameMode == kGameModeCredits) {
    mSplitScreen = 0;
    mHudOn = 1;
    mLegendWanted = 0;
    mCaptionWanted = 0;
    mAftertouchWanted = 0;
    // The roll draws over the whole screen; a fixed seed keeps runs alike.
    DisplayManager* manager = DisplayManager::Get();
    cHudCredits* credits = manager != nullptr ? new (std::nothrow) cHudCredits(1u) : nullptr;
    if (credits != nullptr && !manager->AddObject(credits, 0)) {
      delete credits;
      credits = nullptr;
    }
    if (credits != nullptr) {
      // A or B leaves the roll, whichever page has the focus.
      credits->mTakesUnfocusedInput = 1;
      if (cInGame* game = GetInGame()) game->StartMission();
    }
  }
  CreateOverlays();
  mZedOffset = -1.0f;
  if (HudSplitArrangement() != 0) AdjustForViewport();
  mpDebugLabel = CreateTextLabel(50.0f, 50.0f, 550.0f, 32.0f, 1, 0.5f, "", "idDebugMsg");
  if (mpDebugLabel != nullptr) {
    mpDebugLabel->SetVisible(true);
    if (cDSText* text = mpDebugLabel->mpTextStrategy) {
      text->mTopColour = text->mBottomColour = cARGB(1.0f, 1.0f, 1.0f, 1.0f);
    }
    if (!AddChild(mpDebugLabel, 0)) {
      delete mpDebugLabel;
      mpDebugLabel = nullptr;
    }
  }
  gpDebugLabel = mpDebugLabel;
  mItemBarHeld[0] = mItemBarHeld[1] = 0;
}

// Answers from the mission type and switches as they stand at the call, so a slot refused now can
// be filled by a later CreateElement. Slots without a case are wanted in each mode but the
// credits.
bool Hud::WantsElement(int32_t slot) {
  const GameSetup& setup = GetGameSetup();
  const HudSwitches& switches = GetHudSwitches();
  if (switches.mGameMode == kGameModeCredits) return false;
  const int32_t type = setup.mMissionType;
  switch (slot) {
    // Type 15 trades pieces: the table comes with at most one viewport, while the ZF gauge and the
    // trick display are refused below.
    case kHudStatsTable: return type == 15 && HudViewportCount() <= 1;
    case kHudBonusGameScores: return MissionIs(type, {11, 13, 14});
    case kHudZFGauge: return !MissionIs(type, {7, 8, 12, 15, 17});
    case kHudRadar: return switches.mRadarEnabled != 0;
    case kHudScoreWatcherBar: return switches.mScoreWatcher != 0;
    case kHudTrickDisplay: return !MissionIs(type, {7, 8, 15, 17});
    case kHudPlayerItemBar0: return switches.mViewportFlags[0] != 0;
    case kHudPlayerItemBar1: return switches.mViewportFlags[1] != 0;
    default: return slot >= 0 && slot < kHudSlotCount;
  }
}

// False means a bad slot number and nothing else. True also covers an element that is not wanted,
// is already there or could not be made, so a caller who needs it must ask GetElement.
bool Hud::CreateElement(int32_t slot) {
  if (!ValidSlot(slot, "CreateElement")) return false;
  HudSlot& s = mSlots[slot];
  if (s.mpElement != nullptr || !WantsElement(slot)) return true;
  cDisplayObject* element = nullptr;
  switch (slot) {
    case kHudTopCinemaBar: element = new (std::nothrow) cHudCinemaBar(mViewport, true); break;
    case kHudBottomCinemaBar: element = new (std::nothrow) cHudCinemaBar(mViewport, false); break;
    case kHudStatsTable: element = new (std::nothrow) cHudStatsTable(mViewport); break;
    case kHudBonusGameScores: element = new (std::nothrow) cHudBonusGameScores(mViewport); break;
    case kHudCountdown: element = new (std::nothrow) cHudCountdown(mViewport); break;
    case kHudScoreWatcherBar: element = new (std::nothrow) cHudScoreWatcherBar(mViewport); break;
    case kHudItemCollectBar: element = new (std::nothrow) cHudItemCollectBar(mViewport); break;
    case kHudScreenFade: element = new (std::nothrow) cHudScreenFade(mViewport); break;
    case kHudScrollList: element = new (std::nothrow) cHudScrollList(); break;
    case kHudNitroGauge: element = new (std::nothrow) cHudNitroGauge(mViewport); break;
    case kHudZFGauge: element = new (std::nothrow) cHudZFGauge(mViewport); break;
    case kHudLapsBar:
      element =
          new (std::nothrow) cHudLapsBar(mViewport, GetRaceRecord() != nullptr || GetHudSwitches().mRacePresent != 0);
      break;
    case kHudRadar: element = new (std::nothrow) cHudRadar(mViewport); break;
    case kHudNotices: element = new (std::nothrow) cHudNotices(mViewport); break;
    case kHudPlayerItemBar0: element = new (std::nothrow) cHudPlayerItemBar(mViewport, 0); break;
    case kHudPlayerItemBar1: element = new (std::nothrow) cHudPlayerItemBar(mViewport, 1); break;
    case kHudTrickDisplay: element = CreateTrickDisplay(); break;
    default: return true;
  }
  if (element == nullptr) {
    DebugPrintf("Hud: no memory for the %s of viewport %d; its slot stays empty\n", kRules[slot].name, int(mViewport));
    return true;
  }
  const SlotRule& rule = kRules[slot];
  if (rule.barKind >= 0) {
    // The laps bar's rows move through its bar holder.
    cDisplayObject* bar = element;
    if (slot == kHudLapsBar) {
      cDisplayObject* holder = static_cast<cHudLapsBar*>(element)->mpContainer;
      if (holder != nullptr) bar = holder;
    }
    if (HudMessageSlot* slots = HudMessageSlot::Get()) slots->Register(bar, rule.barKind, mViewport);
  }
  // Must come before GetRect below, which takes the shifted rectangle as the gauge's shown place.
  if (slot == kHudZFGauge && mSplitScreen == 0) element->SetRect(cRect(-1.07f, -1.0f, 2.0f, 2.0f));
  if (slot == kHudNotices) {
    // The objective line and the first sign are the Hud's own children,
    // drawn just before the notices.
    auto* notices = static_cast<cHudNotices*>(element);
    cDisplayObject* line = notices->GetObjectiveLabel();
    cDisplayObject* sign = notices->GetFirstSign();
    // A piece that does not exist counts as added, so it does not stop the other from being handed
    // over.
    const bool lineAdded = line == nullptr || AddChild(line, 0);
    const bool signAdded = sign == nullptr || AddChild(sign, 0);
    if (lineAdded && signAdded) {
      // Both or neither: the notices give up the pieces only when the Hud has taken both. If one
      // is refused, the other is detached again, so that each has one owner.
      notices->mOwnsObjectivePieces = false;
    } else {
      if (lineAdded && line != nullptr) RemoveChild(line, cDisplayObjectList::kRemoveDetach);
      if (signAdded && sign != nullptr) RemoveChild(sign, cDisplayObjectList::kRemoveDetach);
    }
  }
  // In split screen no slot gets an edge, hence no slide: elements appear and vanish in place.
  const int32_t edge = mSplitScreen != 0 ? kEdgeNone : rule.edge;
  const float margin = mSplitScreen != 0 ? 0.0f : rule.margin;
  // The scroll list draws over the whole screen (it slides by itself).
  DisplayManager* manager = DisplayManager::Get();
  const bool onPage = slot == kHudScrollList;
  if (onPage ? manager == nullptr || !manager->AddObject(element, 0) : !AddChild(element, 0)) {
    DebugPrintf("Hud: the %s of viewport %d could not be added\n", rule.name, int(mViewport));
    delete element;
    return true;
  }
  s.mpElement = element;
  element->GetRect(&s.mShownRect);
  // Starts as a copy, so only one axis differs. The nitro gauge, right edge and margin 2, hides at
  // x 3 with its y kept; the bottom cinema bar hides at y -1.5.
  s.mHiddenRect = s.mShownRect;
  switch (edge) {
    case kEdgeTop: s.mHiddenRect.y = 1.0f + margin; break;
    case kEdgeBottom: s.mHiddenRect.y = -1.0f - margin; break;
    case kEdgeLeft: s.mHiddenRect.x = -1.0f - margin; break;
    case kEdgeRight: s.mHiddenRect.x = 1.0f + margin; break;
    default: break;
  }
  if (edge != kEdgeNone) {
    cDSSlide* slide = new (std::nothrow)
        cDSSlide(s.mHiddenRect.x, s.mHiddenRect.y, 0, kSlideSeconds, cDSSlide::kSlideWhenTriggered, 0.0f);
    if (slide != nullptr && element->AddStrategy(slide, 0)) {
      s.mpSlide = slide;
    } else {
      // Also reached with a null slide, which delete accepts. The slot then works without one, and
      // its hides and shows take effect at once.
      delete slide;
    }
  }
  s.mCurrent = s.mTarget = HudSlot::kShown;
  PlaceShown(s, true);
  Stop(s);
  const bool startsHidden = slot == kHudTopCinemaBar || slot == kHudBottomCinemaBar || slot == kHudScrollList ||
                            slot == kHudScoreWatcherBar ||
                            (slot == kHudItemCollectBar && GetHudSwitches().mRushScore == 0);
  // Goes through HideElement and not just SetVisible, so that the hide count is 1 and a single
  // ShowElement brings the element up.
  if (startsHidden) HideElement(slot, true);
  if (slot == kHudItemCollectBar && !startsHidden) {
    DebugTrace("Hud: viewport %d shows the item-collect bar (rush score)\n", int(mViewport));
  }
  // Split screen lays out only the gauges and the laps rows for its
  // viewports; the collection bars would lie across those rows, so there
  // they are held hidden.
  const bool collectionBar = slot == kHudItemCollectBar || slot == kHudPlayerItemBar0 || slot == kHudPlayerItemBar1;
  // Adds to the hide above: without a rush score the item-collect bar now has a count of 2, and
  // one ShowElement does not bring it up.
  if (mSplitScreen != 0 && collectionBar) HideElement(slot, true);
  return true;
}

// The slot must have an element, here and in PlaceHidden; the callers have checked.
void Hud::PlaceShown(HudSlot& slot, bool visible) {
  slot.mpElement->SetVisible(visible);
  slot.mpElement->SetPosition(slot.mShownRect.x, slot.mShownRect.y);
  slot.mpElement->SetSize(slot.mShownRect.w, slot.mShownRect.h);
}

void Hud::PlaceHidden(HudSlot& slot) {
  slot.mpElement->SetVisible(false);
  slot.mpElement->SetPosition(slot.mHiddenRect.x, slot.mHiddenRect.y);
  slot.mpElement->SetSize(slot.mHiddenRect.w, slot.mHiddenRect.h);
}

// Leaves the progress as it is; StartSlide is what sets it back to zero.
void Hud::Stop(HudSlot& slot) {
  if (slot.mpSlide == nullptr) return;
  slot.mpSlide->mEnabled = 0;
  slot.mpSlide->mTriggered = 0;
}

// Needs a slide, and moves the element from where it stands to the given corner, so callers put it
// in its starting place first. Size is not slid; PlaceShown and PlaceHidden set it at the end.
void Hud::StartSlide(HudSlot& slot, const cRect& to) {
  cDSSlide* slide = slot.mpSlide;
  slide->mTargetX = to.x;
  slide->mTargetY = to.y;
  slide->mDuration = kSlideSeconds;
  slide->mFromTarget = 0;
  slide->mProgress = 0.0f;
  slide->mAlphaFactor = 1.0f;
  slide->mEnabled = 1;
  slide->mTriggered = 1;
}

bool Hud::ShowElement(int32_t slot, bool immediate) {
  if (!ValidSlot(slot, "ShowElement")) return false;
  HudSlot& s = mSlots[slot];
  // A show without a hide before it is ignored, so the count cannot fall below zero and swallow a
  // later hide.
  if (s.mpElement == nullptr || s.mHideCount <= 0) return true;
  // With a count of 2 the first show only brings it to 1; the second reaches 0 and acts.
  if (--s.mHideCount > 0) return true;
  s.mTarget = HudSlot::kShown;
  // UpdateSlotTransitions sees the new target at the next update and starts the slide.
  if (s.mpSlide != nullptr && !immediate) return true;
  PlaceShown(s, true);
  // Current and target now agree, so UpdateSlotTransitions leaves the slot alone.
  s.mCurrent = HudSlot::kShown;
  Stop(s);
  return true;
}

bool Hud::HideElement(int32_t slot, bool immediate) {
  if (!ValidSlot(slot, "HideElement")) return false;
  HudSlot& s = mSlots[slot];
  if (s.mpElement == nullptr) return true;
  // Only the first hide acts. Later ones just count, even immediate ones, so they do not cut short
  // a slide under way.
  if (++s.mHideCount != 1) return true;
  s.mTarget = HudSlot::kHidden;
  if (s.mpSlide != nullptr && !immediate) return true;
  PlaceHidden(s);
  s.mCurrent = HudSlot::kHidden;
  Stop(s);
  return true;
}

// Raises the count of each filled slot, those already hidden included. The matching ShowAll takes
// back just that one, so what was hidden before stays hidden.
void Hud::HideAll(bool immediate) {
  if (HudMessageSlot* slots = HudMessageSlot::Get()) slots->Revert();
  for (int32_t i = 0; i < kHudSlotCount; ++i) HideElement(i, immediate);
}

// Must be paired with an earlier HideAll. On its own it would use up hides set for other reasons:
// the cinema bars start with a count of 1 and would come up.
void Hud::ShowAll(bool immediate) {
  if (HudMessageSlot* slots = HudMessageSlot::Get()) slots->Revert();
  for (int32_t i = 0; i < kHudSlotCount; ++i) ShowElement(i, immediate);
}

bool Hud::IsElementHidden(int32_t slot) const {
  // Goes by the count, so this is already true while the element is still sliding out.
  return slot >= 0 && slot < kHudSlotCount && mSlots[slot].mHideCount > 0;
}

cDisplayObject* Hud::GetElement(int32_t slot) const {
  return slot >= 0 && slot < kHudSlotCount ? mSlots[slot].mpElement : nullptr;
}

const HudSlot* Hud::GetSlot(int32_t slot) const { return slot >= 0 && slot < kHudSlotCount ? &mSlots[slot] : nullptr; }

void Hud::UpdateSlotTransitions() {
  for (HudSlot& s : mSlots) {
    // A sliding state equals neither target, so a moving slot is visited at each update until it
    // settles.
    if (s.mpElement == nullptr || s.mpSlide == nullptr || s.mCurrent == s.mTarget) continue;
    cDSSlide* slide = s.mpSlide;
    switch (s.mCurrent) {
      case HudSlot::kShown:
        StartSlide(s, s.mHiddenRect);
        s.mCurrent = HudSlot::kSlidingOut;
        break;
      case HudSlot::kHidden:
        // PlaceHidden turned the element off, so it must be made visible before it slides in.
        s.mpElement->SetVisible(true);
        StartSlide(s, s.mShownRect);
        s.mCurrent = HudSlot::kSlidingIn;
        break;
      case HudSlot::kSlidingIn:
        s.mpElement->SetVisible(true);
        if (s.mTarget == HudSlot::kHidden) {
          // Snapped to its place, then out from there over the full time.
          PlaceShown(s, true);
          Stop(s);
          StartSlide(s, s.mHiddenRect);
          s.mCurrent = HudSlot::kSlidingOut;
        } else if (slide->mProgress == 1.0f) {
          // Sets the exact shown rectangle, size included, in place of wherever the slide left it.
          PlaceShown(s, true);
          s.mCurrent = HudSlot::kShown;
          Stop(s);
        } else if (slide->mTriggered == 0) {
          // The trigger was cleared before the end, so the slot goes back to where it came from.
          // Its target is still shown, and the next update starts the slide again.
          PlaceHidden(s);
          s.mCurrent = HudSlot::kHidden;
        }
        break;
      case HudSlot::kSlidingOut:
        if (s.mTarget == HudSlot::kShown) {
          // The turn is not made in mid-course: the element jumps to its hidden place and slides
          // in over the full time. PlaceHidden also turns it off, hence the SetVisible that
          // follows.
          PlaceHidden(s);
          Stop(s);
          s.mpElement->SetVisible(true);
          StartSlide(s, s.mShownRect);
          s.mCurrent = HudSlot::kSlidingIn;
        } else if (slide->mProgress == 1.0f) {
          PlaceHidden(s);
          s.mCurrent = HudSlot::kHidden;
          Stop(s);
        } else if (slide->mTriggered == 0) {
          // The mirror case: a slide out that lost its trigger returns to shown and is tried again
          // at the next update.
          PlaceShown(s, true);
          s.mCurrent = HudSlot::kShown;
        }
        break;
      default: break;
    }
  }
}

void Hud::RefreshMessageSlotFlags() {
  HudMessageSlot* slots = HudMessageSlot::Get();
  if (slots == nullptr) return;
  const HudSwitches& switches = GetHudSwitches();
  const HudSlot& watcher = mSlots[kHudScoreWatcherBar];
  // The score-watcher bar counts only when it is settled as shown, not while it slides. A rush
  // score raises the flag by itself.
  const bool row0 =
      (switches.mScoreWatcher != 0 && watcher.mpElement != nullptr && watcher.mCurrent == HudSlot::kShown) ||
      switches.mRushScore != 0;
  slots->SetFlag(row0 ? 1 : 0, 0, mViewport);
  if (switches.mGameMode != kGameModeMultiplayer) {
    // The index test comes first and keeps a viewport beyond the flag array from being read.
    slots->SetFlag(mViewport < HudSwitches::kViewportFlags && switches.mViewportFlags[mViewport] != 0 ? 1 : 0, 1,
                   mViewport);
    slots->SetFlag(switches.mMissionTimerShown != 0 ? 1 : 0, 2, mViewport);
  } else {
    const int32_t type = GetGameSetup().mMissionType;
    slots->SetFlag(0, 1, mViewport);
    // In multiplayer flag 1 stays clear and flag 2 depends on the mission type alone: types 12 and
    // 16 clear it, others set it.
    slots->SetFlag(type == 16 || type == 12 ? 0 : 1, 2, mViewport);
  }
}

UpdateResult Hud::Update(float dt) {
  // Comes before the base update, so that a slide started now is set up when the base class takes
  // its turn.
  UpdateSlotTransitions();
  if (mSplitScreen != 0) {
    UpdateSplitScreenFade(dt);
  } else {
    // The bail view, the replay icon and the task reminder belong to the full screen only; the
    // reminder also needs the notices to exist.
    UpdateBailView();
    UpdateReplayIcon(dt);
    if (mSlots[kHudNotices].mpElement != nullptr) UpdateTaskReminder(dt);
  }
  return cDisplayObject::Update(dt);
}

void Hud::Render(const cDisplayContext& context) {
  // The flags are set before the message slot updates, and both come before drawing, so the bars
  // are drawn with this frame's state.
  RefreshMessageSlotFlags();
  if (HudMessageSlot* slots = HudMessageSlot::Get()) slots->Update();
  cDisplayObject::Render(context);
  // The bail view only records which entries it wants; their widgets follow here.
  if (mLegendWanted != 0 && mpLegend != nullptr) mpLegend->Refresh();
}

Player* Hud::GetViewportPlayer() const { return GetHudViewportPlayer(mViewport); }
bool Hud::IsTopRow() const { return HudIsTopRow(mViewport); }
bool Hud::IsLeftColumn() const { return HudIsLeftColumn(mViewport); }

void Hud::SetHudOn(bool on) {
  mHudOn = on ? 1 : 0;
  // Switches the Hud as a whole and leaves hide counts and targets alone, so each slot keeps its
  // own state for when the Hud is turned on again.
  SetVisible(on);
}
