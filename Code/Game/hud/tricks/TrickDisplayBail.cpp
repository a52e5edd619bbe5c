// The trick display's bail readouts (distance and height dials) and the
// injury x-rays.
#include <initializer_list>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/strformat.h"
#include "audio/GameSoundSystem.h"
#include "game/controls/Controls.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "hud/tricks/TrickDisplayParts.h"
#include "hud/tricks/TrickDisplayQueries.h"
#include "hud/tricks/cHudTrickDisplay.h"

using namespace tricks;

namespace {

// Runs two displays for a crash: a pair of dials counting distance and height while the rider is
// down, and a stack of injury pictures shown one after another. UpdateBailSummary copies the
// player's crash figures into text, opens the dials on the first nonzero figure and closes them
// when the rider is no longer down, with mSizeMode telling UpdateBailTextSize how to scale the
// numbers. UpdateXrays watches the newest combo entry, puts injury kinds in mInjuryQueue and has
// ShowNextXray take them out at intervals. ResetXrays empties that queue.
constexpr float kXrayX = 50.0f, kXrayY = 134.0f, kXrayW = 162.0f, kXrayH = 190.0f;
constexpr int32_t kFirstInjuryKind = 11;
constexpr int32_t kBodyBagKind = 25;

// One picture choice. The table of these is indexed by kind minus 11, so its order has to follow
// the injury kinds: kind 13 reads entry 2, the unmirrored fractured arm.
struct XrayFrame {
  const char* frame;
  bool mirrored;
};
// Kinds 11..25: limb injuries, left side mirrored, and the body bag.
constexpr XrayFrame kXrayFrames[] = {
    {"fractured arm", true},   {"broken arm", true},    {"fractured arm", false}, {"broken arm", false},
    {"fractured leg", true},   {"broken leg", true},    {"fractured leg", false}, {"broken leg", false},
    {"fractured neck", false}, {"broken neck", false},  {"broken wrist", true},   {"broken wrist", false},
    {"broken ankle", true},    {"broken ankle", false}, {"doa", false},
};

cRect XrayRect() { return PixelRect(kXrayX, kXrayY, kXrayW, kXrayH, 640.0f, 480.0f); }

void ShowAll(std::initializer_list<cDisplayObject*> objects, bool shown) {
  for (cDisplayObject* object : objects) Show(object, shown);
}

void Pop(cDSZoomTransition* zoom, float from, float to, int32_t mode) {
  if (zoom == nullptr) return;
  zoom->mEnabled = 1;
  zoom->SetParams(0.66f, from, to, mode);
  zoom->mTriggered = 1;
}

}  // namespace

void cHudTrickDisplay::BuildXrays() {
  const cRect rect = XrayRect();
  for (int32_t i = 0; i < kXrays; ++i) {
    cDOWidget* xray = new (std::nothrow) cDOWidget(rect, "ID_TRICKPOINTS_XRAY", "gui/xrays", nullptr, 1.0f);
    xray = Adopt(this, xray);
    mpXrays[i] = xray;
    if (xray == nullptr) continue;
    xray->SetVisible(false);
    xray->SetAvailable(true);
    xray->mZedOffset = 0.0f;
    xray->SetAlphaFade(0.5f);
    if (cDSSprite* sprite = xray->mpSprite) {
      cRect r = sprite->mRect;
      // Cuts an eighth off each side and leaves three quarters in the middle: a sprite rect at -1
      // and 2 wide becomes -0.75 and 1.5 wide.
      sprite->mRect = cRect(r.x + r.w / 8.0f, r.y + r.h / 8.0f, r.w * 0.75f, r.h * 0.75f);
    }
    cDSZoomTransition* zoom = new (std::nothrow) cDSZoomTransition(0.4f, 0.2f, 1.3f, 4);
    // A strategy the widget refuses is still owned here, so it is deleted and the slot stays null.
    if (zoom != nullptr && !xray->AddStrategy(zoom, 4)) {
      delete zoom;
      zoom = nullptr;
    }
    mpXrayZooms[i] = zoom;
  }
}

void cHudTrickDisplay::BuildReadouts() {
  const float size = mBaseTextSize * 0.85f;
  auto wrapper = [this](float x, float y, const char* id) {
    return Adopt(this, new (std::nothrow) cDisplayObject(PixelRect(x, y, 64.0f, 64.0f, 640.0f, 480.0f), id));
  };
  // A child needs its wrapper, so a null parent gives null at once; one the parent refuses is
  // deleted to avoid a leak. Each part starts hidden until UpdateBailSummary shows the whole set.
  auto widget = [](cDisplayObject* parent, const cRect& rect, const char* id, const char* texture) -> cDOWidget* {
    if (parent == nullptr) return nullptr;
    cDOWidget* w = new (std::nothrow) cDOWidget(rect, id, texture, nullptr, 1.0f);
    if (w != nullptr && !parent->AddChild(w, 0)) {
      delete w;
      return nullptr;
    }
    Show(w, false);
    return w;
  };
  auto number = [size](cDisplayObject* parent, float y, const char* id, char* text) -> cDOLabel* {
    if (parent == nullptr) return nullptr;
    cDOLabel* label = MakeLabel(cRect(-1.0f, y, 2.0f, 2.0f), id, size, 1, kWhite, kWhite);
    if (label != nullptr && !parent->AddChild(label, 0)) {
      delete label;
      return nullptr;
    }
    if (label != nullptr) label->SetText(text);
    Show(label, false);
    return label;
  };
  const cRect whole(-1.0f, -1.0f, 2.0f, 2.0f);
  mpDistWrapper = wrapper(333.0f, 115.0f, "ID_BAILDISTWRAPPER");
  mpDistDial = widget(mpDistWrapper, whole, "ID_BAILDISTSAW", "GUI/character_air");
  mpDistNumber = number(mpDistWrapper, -1.0f + 0.3f * 2.0f, "ID_BAILDISTTEXT", mDistText);
  mpHeightWrapper = wrapper(295.0f, 77.0f, "ID_BAILHEIGHTWRAPPER");
  mpHeightDial = widget(mpHeightWrapper, whole, "ID_BAILHEIGHTSAW", "GUI/character_air");
  mpHeightNumber = number(mpHeightWrapper, -1.0f + 0.25f * 2.0f, "ID_BAILHEIGHTTEXT", mHeightText);
  // The arrows are placed in the wrapper's own 64 by 64 space, not in the 640 by 480 screen space
  // used for the wrappers.
  mpLeftArrow = widget(mpDistWrapper, PixelRect(16.0f, 41.0f, 16.0f, 16.0f, 64.0f, 64.0f), "ID_BAILDISTLEFTICON",
                       "GUI/airtime_arrow");
  mpRightArrow = widget(mpDistWrapper, PixelRect(32.0f, 41.0f, 16.0f, 16.0f, 64.0f, 64.0f), "ID_BAILDISTRIGHTICON",
                        "GUI/airtime_arrow");
  mpHeightArrow = widget(mpHeightWrapper, PixelRect(25.0f, 3.0f, 16.0f, 16.0f, 64.0f, 64.0f), "ID_BAILHEIGHTICON",
                         "GUI/airtime_arrow");
  if (mpLeftArrow != nullptr && mpLeftArrow->mpSprite != nullptr) mpLeftArrow->mpSprite->mRotation = kPi / 2.0f;
  if (mpRightArrow != nullptr && mpRightArrow->mpSprite != nullptr) mpRightArrow->mpSprite->mRotation = -kPi / 2.0f;
  // The wrapper zooms come after the lines' strategies (see Init).
}

void cHudTrickDisplay::UpdateBailTextSize() {
  const float z = mpDistZoom != nullptr ? mpDistZoom->mProgress : 0.0f;
  const float v = mBaseTextSize * z * 0.85f;
  // At either end of the zoom, or without a zoom, the numbers fall back to their resting size.
  // While it runs in mode 1 the size follows progress: a base size of 0.6 at progress 0.5 gives
  // 0.255.
  if (z <= 0.0f || z >= 1.0f) mSizeMode = 3;
  float size = 0.0f;
  switch (mSizeMode) {
    case 1: size = v; break;
    case 2: size = 1.0f - v; break;
    case 3: size = mBaseTextSize * 0.85f; break;
    default: return;
  }
  SetTextSize(mpDistNumber, size);
  SetTextSize(mpHeightNumber, size);
}

void cHudTrickDisplay::UpdateBailSummary(float dt) {
  Player* player = GetPlayer();
  if (player == nullptr || player->GetRider() == nullptr) return;
  TrickDisplayQueries& queries = GetTrickDisplayQueries();
  if (queries.IsRiderDown(player) && !queries.IsReplayPlaying()) {
    const int32_t previous = mBailDistance;
    // Whole numbers are kept, so 12.9 counts as 12 and a value under 1 does not yet open the
    // dials.
    mBailDistance = static_cast<int32_t>(player->Crash().mBailDistance);
    mBailHeight = static_cast<int32_t>(player->Crash().mBailRise);
    strnformat(mDistText, sizeof(mDistText), "%d", mBailDistance);
    strnformat(mHeightText, sizeof(mHeightText), "%d", mBailHeight);
    for (cDOLabel* number : {mpDistNumber, mpHeightNumber}) {
      if (number == nullptr) continue;
      if (number->mpTextStrategy != nullptr) number->mpTextStrategy->mLayout = 1;
      SetColours(number, kWhite, kWhite);
      SetTextSize(number, mBaseTextSize * 0.85f);
    }
    // With both dials already on this is skipped, so the opening zoom is not restarted on every
    // update.
    if ((mBailDistance > 0 || mBailHeight > 0) && (!IsOn(mpDistDial) || !IsOn(mpHeightDial))) {
      ShowAll({mpDistDial, mpHeightDial, mpLeftArrow, mpRightArrow, mpHeightArrow, mpDistNumber, mpHeightNumber}, true);
      Pop(mpDistZoom, 0.01f, 1.3f, 4);
      Pop(mpHeightZoom, 0.01f, 1.3f, 4);
      mSizeMode = 1;
      mClosing = 0;
      mEnded = 0;
    }
    if (previous - mBailDistance < 0) {
      // The dials turn at 1200 degrees a second, in opposite directions, and just in updates where
      // the whole-number distance rose; at dt 1/60 that is 20 degrees, about 0.35 radians. A rise
      // in height alone does not turn them.
      const float a = dt * 1200.0f * kPi / 180.0f;
      mHeightAngle += a;
      mDistAngle -= a;
    }
    if (mpHeightDial != nullptr && mpHeightDial->mpSprite != nullptr) mpHeightDial->mpSprite->mRotation = mHeightAngle;
    if (mpDistDial != nullptr && mpDistDial->mpSprite != nullptr) mpDistDial->mpSprite->mRotation = mDistAngle;
    return;
  }
  mHeightAngle = mDistAngle = 0.0f;
  // First update after the crash: start the closing zoom and recolour the numbers. mEnded, set at
  // the end, sends later updates to the other branch, and the next opening clears it.
  if (mClosing == 0 && mEnded == 0) {
    Pop(mpDistZoom, 1.3f, 0.001f, 0);
    Pop(mpHeightZoom, 1.3f, 0.001f, 0);
    SetColours(mpDistNumber, kGold, kOrange);
    SetColours(mpHeightNumber, kGold, kOrange);
    mSizeMode = 2;
    mClosing = 1;
  } else if (mClosing == 0 && mEnded == 1) {
    auto done = [](const cDSZoomTransition* zoom) {
      return zoom == nullptr || zoom->mProgress <= 0.0f || zoom->mProgress >= 1.0f;
    };
    if (done(mpDistZoom) || done(mpHeightZoom)) {
      for (cDSZoomTransition* zoom : {mpDistZoom, mpHeightZoom}) {
        if (zoom == nullptr) continue;
        zoom->mTriggered = 0;
        zoom->mEnabled = 0;
      }
      ShowAll({mpDistDial, mpHeightDial, mpLeftArrow, mpRightArrow, mpHeightArrow, mpDistNumber, mpHeightNumber},
              false);
      SetColours(mpDistNumber, kWhite, kWhite);
      SetColours(mpHeightNumber, kWhite, kWhite);
    }
  }
  mEnded = 1;
  mClosing = 0;
}

// Each call takes the first of these that applies: show the next queued picture, queue a new
// injury, count down the hold, or clear the stack. The first two return true, the hold returns
// whether a picture is still on, and clearing returns false.
bool cHudTrickDisplay::UpdateXrays(float dt) {
  Player* player = GetPlayer();
  if (player == nullptr) return false;
  // The crash adds its injuries as the newest entries while the entry being
  // scored stays where the ride left it: the newest entry is the one read,
  // else no injury of a crash in play would ever show.
  const int32_t ring = player->Combo().mComboLast % PlayerCombo::kEntries;
  const ComboEntry& entry = player->Combo().GetEntry(ring);
  mXrayTimer += dt;
  if (mQueueWrite == mQueueRead) mXrayPending = 0;
  // Showing is tested before queueing, so an injury queued in this call appears in the next one at
  // the earliest. With two queued, the second waits until the timer has passed kXrayGap again.
  if (mXrayTimer > kXrayGap && mXrayPending != 0) {
    ShowNextXray();
    mXrayTimer = 0.0f;
    return true;
  }
  // The remembered ring index keeps one entry from being queued again on each update while it
  // stays the newest.
  if (entry.mKind >= kFirstInjuryKind && entry.mKind <= kBodyBagKind && ring != mLastInjuryEntry) {
    mLastInjuryEntry = ring;
    // Mended: ten places between two resets, while fifteen kinds exist; a
    // kind past the tenth is dropped rather than written past the queue.
    if (mQueueWrite < kInjuryQueue) {
      mInjuryQueue[mQueueWrite] = entry.mKind;
      mQueueWrite += 1;
      mXrayPending = 1;
    }
    return true;
  }
  if (mXrayHold > 0.0f && player->Combo().mbComboActive != 0) {
    mXrayHold -= dt;
    for (cDOWidget* xray : mpXrays) {
      if (IsOn(xray)) return true;
    }
    return false;
  }
  // Reached when the hold has run out or the combo is no longer active: the stack is cleared, so
  // the next picture starts at slot 0 with the first tilt.
  for (cDOWidget* xray : mpXrays) Show(xray, false);
  mXraySlot = 0;
  mTilt = 1;
  mXrayHold = kXrayHold;
  mPicturesShown = 0;
  return false;
}

void cHudTrickDisplay::ShowNextXray() {
  // After the body bag picture no further one is shown until ResetXrays clears mDoa.
  if (mDoa != 0) return;
  cDOWidget* x = mpXrays[mXraySlot];
  if (mQueueRead < kInjuryQueue) {
    // SetXrayFrame works on mXraySlot, so it has to run before the slot moves on at the end.
    SetXrayFrame(mInjuryQueue[mQueueRead]);
    DebugPrintf("HUD: viewport %d injury x-ray of bone %d\n", static_cast<int>(mViewport),
                static_cast<int>(mInjuryQueue[mQueueRead]));
    mQueueRead += 1;
  }
  const cRect rect = XrayRect();
  if (x != nullptr) {
    if (x->mpSprite != nullptr) x->mpSprite->mRotation = mTilt != 0 ? -0.20944f : 0.296706f;
    x->mAlpha = 0.8f;
    if (cDSZoomTransition* zoom = mpXrayZooms[mXraySlot]) {
      zoom->mEnabled = 1;
      zoom->mTriggered = 1;
    }
    x->SetVisible(true);
    x->SetPosition(rect.x, rect.y);
    x->SetSize(rect.w, rect.h);
  }
  // Adding kXrays before the remainder keeps the index from going negative: with three slots, slot
  // 0 has 2 before it and 1 before that.
  const int32_t previous = mPicturesShown > 0 ? (mXraySlot + kXrays - 1) % kXrays : 0;
  const int32_t before = mPicturesShown > 1 ? (mXraySlot + kXrays - 2) % kXrays : 0;
  if (mPicturesShown > 0 && mpXrays[previous] != nullptr) {
    mpXrays[previous]->mAlpha = 0.6f;
    mpXrays[previous]->SetVisible(true);
    mpXrays[previous]->SetPosition(rect.x, rect.y);
    mpXrays[previous]->SetSize(rect.w, rect.h);
  }
  if (mPicturesShown > 1) {
    Show(mpXrays[before], false);
    if (mpXrayZooms[before] != nullptr) mpXrayZooms[before]->SetParams(0.4f, 0.2f, 1.3f, 4);
  }
  if (x != nullptr) x->mZedOffset = -0.4f;
  if (mpXrays[previous] != nullptr) mpXrays[previous]->mZedOffset = -0.2f;
  if (mpXrays[before] != nullptr) mpXrays[before]->mZedOffset = 0.0f;
  if (GameSoundSystem* sound = GetGameSoundSystem()) sound->PlayUIBoneBrakeFlash();
  mPicturesShown += 1;
  mXraySlot = (mXraySlot + 1) % kXrays;
  mTilt = mTilt != 0 ? 0 : 1;
}

void cHudTrickDisplay::SetXrayFrame(int32_t kind) {
  Player* player = GetPlayer();
  // A body bag overrides whichever injury was queued.
  if (player != nullptr && player->Crash().mbBodyBag != 0) kind = kBodyBagKind;
  if (kind < kFirstInjuryKind || kind > kBodyBagKind) return;
  cDOWidget* x = mpXrays[mXraySlot];
  if (x == nullptr || x->mpSprite == nullptr) return;
  const XrayFrame& frame = kXrayFrames[kind - kFirstInjuryKind];
  // Choosing the frame sets the picture's UVs afresh, unmirrored.
  if (!x->mpSprite->SetAtlasFrame(frame.frame)) x->mpSprite->SetUVRect(0.0f, 1.0f, 1.0f, 0.0f);
  if (frame.mirrored) x->FlipHorizontal();
  if (kind == kBodyBagKind) mDoa = 1;
}

void cHudTrickDisplay::ResetXrays() {
  for (int32_t& kind : mInjuryQueue) kind = -1;
  // The queue does not wrap: both indexes just rise in use, so these zeros are what free its
  // places again.
  mQueueWrite = mQueueRead = 0;
  mDoa = 0;
  for (cDSZoomTransition* zoom : mpXrayZooms) {
    if (zoom != nullptr) zoom->SetParams(0.4f, 0.2f, 1.3f, 4);
  }
}
