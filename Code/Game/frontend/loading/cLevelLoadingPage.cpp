// The level loading page, its ticker, tips and the level and mission names.
#include "frontend/loading/cLevelLoadingPage.h"

#include <cstdio>
#include <initializer_list>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Stopwatch.h"
#include "Kiln/Utf8.h"
#include "Kiln/cRandom.h"
#include "core/shell/Shell.h"
#include "frontend/loading/cLoadingScreen.h"
#include "frontend/loading/cTransitionDoors.h"
#include "game/profiles/Profiles.h"
#include "gui/base/Base.h"
#include "gui/strategies/Strategies.h"
#include "gui/text/Text.h"
#include "gui/widgets/Widgets.h"

namespace {

// Kept in this order on purpose: it is not the progression's level order.
constexpr const char* kLevelNames[kLevelNameCount] = {
    "LEVEL_CANCUN", "LEVEL_AMSTERDAM", "LEVEL_THEALPS",  "LEVEL_NEWYORK",
    "LEVEL_RIO",    "LEVEL_TOKYO",     "LEVEL_TRAINING", "LEVEL_CALIFORNIA",
};
constexpr const char* kTipNames[kLoadingTipCount] = {
    "INFOTAINMENT_MESSAGE_1", "INFOTAINMENT_MESSAGE_2",  "INFOTAINMENT_MESSAGE_3", "INFOTAINMENT_MESSAGE_4",
    "INFOTAINMENT_MESSAGE_5", "INFOTAINMENT_MESSAGE_6",  "INFOTAINMENT_MESSAGE_7", "INFOTAINMENT_MESSAGE_8",
    "INFOTAINMENT_MESSAGE_9", "INFOTAINMENT_MESSAGE_10",
};
constexpr const char* kLoadingCaptionName = "LEVEL_LOADING";
constexpr const char* kBikeFrames[cLevelLoadingPage::kBikeCount] = {"rider1", "rider2", "rider3", "rider4", "rider 5"};
constexpr const char* kBikesOffTexture = "gui/loading_bikes_anim_off";
constexpr const char* kBikesOnTexture = "gui/loading_bikes_anim_on";
constexpr const char* kChainTexture = "gui/bike_chain_narrow";
constexpr const char* kMissionNameFormat = "MISSNAME_%s";
constexpr int32_t kMissionNameBytes = 256;
// Fits the low 16 bits, so as a reference it reads as string 65535 of table 0. It is not
// kNoStringRef, which StringRefText answers with null before any lookup.
constexpr uint32_t kMissingId = 0xFFFF;
constexpr float kDoorRate = 2.0f;  // progress per second
// The doors are 2 high and start at y = -1, covering the screen's -1 to 1. Parked at 1 the left
// one spans 1 to 3, and at -3 the right one spans -3 to -1, so both lie just outside.
constexpr float kLeftParkedY = 1.0f;
constexpr float kRightParkedY = -3.0f;
constexpr int32_t kSquareFont = 1;

// Shared by all pages and kept between them; an entry other than 0 marks a tip already shown in
// this round.
uint32_t sTipShown[kLoadingTipCount] = {};
cRandom sTipRandom;

// The id of a name in the text table, or kMissingId.
uint32_t RefByName(const char* name) {
  const int32_t id = GetStringTable()->FindIndexByName(name);
  return id < 0 ? kMissingId : static_cast<uint32_t>(id);
}

cDOLabel* MakeLabel(cRect rect, const char* id, float createScale, uint32_t layout, uint32_t align, float scale,
                    const cARGB& colour) {
  cDOLabel* label = new (std::nothrow) cDOLabel(rect, id, createScale, layout);
  // Null means no memory; a label without a text strategy is returned unstyled. Callers have to
  // test both before they use either.
  if (label == nullptr || label->mpTextStrategy == nullptr) return label;
  label->mpTextStrategy->mLayout = align;
  label->mpTextStrategy->SetTextSize(scale);
  label->mpTextStrategy->mTopColour = label->mpTextStrategy->mBottomColour = colour;
  return label;
}

cRect Pixels(float x, float y, float w, float h) {
  cRect rect{x, y, w, h};
  PixelRectToScreenRect(&rect, kLayoutWidth, kLayoutHeight);
  return rect;
}

void SetY(cDisplayObject* object, float y) {
  cRect rect;
  object->GetRect(&rect);
  rect.y = y;
  object->SetRect(rect);
}

float GetY(const cDisplayObject* object) {
  cRect rect;
  object->GetRect(&rect);
  return rect.y;
}

}  // namespace

uint32_t LevelNameRefs(int32_t level) {
  // Outside the table there is no name (not the word past its end).
  if (level < 0 || level >= kLevelNameCount) return kNoStringRef;
  // A valid level whose name is not loaded gives kMissingId, not the kNoStringRef of a bad index.
  return RefByName(kLevelNames[level]);
}

uint32_t PickLoadingTip() {
  int32_t shown = 0;
  for (uint32_t mark : sTipShown) shown += mark != 0;
  // The marks are cleared only when all ten are set, and before the draw, so the loop below has at
  // least one free tip to find. The first tip of a new round may equal the last of the old one.
  if (shown == kLoadingTipCount) {
    for (uint32_t& mark : sTipShown) mark = 0;
  }
  int32_t tip = 0;
  do {
    tip = sTipRandom.GetInt(kLoadingTipCount);
  } while (sTipShown[tip] != 0);
  sTipShown[tip] = 1;
  return RefByName(kTipNames[tip]);
}

void ResetLoadingTips() {
  for (uint32_t& mark : sTipShown) mark = 0;
  sTipRandom = cRandom();
}

uint32_t GetMissionNameRef(int32_t level, int32_t mission) {
  const LevelInfo* info = GameDataManager::GetLevelInfo(level);
  if (info == nullptr || mission < 0 || mission >= info->mMissionCount) return kMissingId;
  char name[kMissionNameBytes];
  const int written = std::snprintf(name, sizeof name, kMissionNameFormat, info->mMissions[mission].mName);
  // snprintf returns the length it wanted to write, so 256 or more means the name was cut. A cut
  // name is given up rather than looked up, since it could match another string.
  if (written < 0 || written >= kMissionNameBytes) return kMissingId;
  strupper(name);
  return RefByName(name);
}

const char* StringRefText(uint32_t stringRef) {
  if (stringRef == kNoStringRef) return nullptr;
  // For example 0x00020005 is string 5 of table 2. kNoStringRef has to be caught first, or it
  // would be taken for table 0xFFFF.
  const StringTable* table = StringTable::FindById(static_cast<uint16_t>(stringRef >> 16));
  return table != nullptr ? table->GetString(static_cast<int32_t>(stringRef & 0xFFFF)) : nullptr;
}

void SetupTickerText(cDOLabel* label, cDSSlide* slide, uint32_t stringRef, float textScale, float y, float height,
                     float timePerUnit) {
  if (label == nullptr || slide == nullptr) return;
  const char* text = StringRefText(stringRef);
  float width = 0.0f;
  if (cTextRenderer* renderer = GetTextRenderer()) {
    // The scale has to be set before measuring, and it stays set on the renderer afterwards.
    renderer->mXScale = renderer->mYScale = textScale;
    cTextRenderer::Bounds bounds{};
    if (text != nullptr && renderer->MeasureText(text, &bounds)) width = bounds.mWidth;
  }
  label->SetRect(cRect{1.0f, y, width, height});
  label->SetText(text != nullptr ? text : "");
  // The label starts with its left edge at 1 and ends with its right edge at -1, a path of width +
  // 2. With a width of 0.5 and 5 seconds per unit the target is -1.5 and the run takes 12.5
  // seconds. Without a renderer, a text or a measurement the width is 0 and the slide still runs
  // its 2 units.
  slide->mTargetX = -1.0f - width;
  slide->mTargetY = y;
  slide->mDuration = (width + 2.0f) * timePerUnit;
  slide->mFromTarget = 0;
  slide->mMode = cDSSlide::kSlideWhenTriggered;
}

cLevelLoadingPage::cLevelLoadingPage(const char* id, const char* background, int32_t level)
    : cFrontEndPage(id, false), mLevel(level), mBackground(background != nullptr ? background : "") {
  mTipRef = 0;
  Build();
}

void cLevelLoadingPage::Build() {
  // The last bike, so that LightNextBike at the end of the build wraps round to bike 0.
  mLitBike = 4;
  mDoorProgress = 0.0f;
  const char* background = mBackground.Text();
  if (background != nullptr && background[0] != '\0') {
    mpBackground = new (std::nothrow) cDOWidget(cRect{-1.0f, -1.0f, 2.0f, 2.0f}, "ID_BGR", background, nullptr, 1.0f);
    // A refused child's pointer is cleared here and below, and the rest of the page tests for null
    // and goes on without that part.
    if (mpBackground != nullptr && !AddChild(mpBackground, 0)) mpBackground = nullptr;
  }

  const cARGB captionColour(0.933f, 0.706f, 0.012f, 1.0f);
  // Made here but added as a child only after the bikes, because the order of adding is the order
  // of drawing.
  mpCaption = MakeLabel(Pixels(180.0f, 414.0f, 120.0f, 24.0f), "ID_TEST_STR", 1.0f, 0, 0x11, 0.55f, captionColour);
  if (mpCaption != nullptr) {
    mpCaption->SetText(StringRefText(RefByName(kLoadingCaptionName)));
    if (cDSJitter* jitter = new (std::nothrow) cDSJitter()) {
      jitter->mState = 2;
      jitter->mPeriod = 0.05f;
      jitter->mAmplitudeX = 0.01f;
      jitter->mAmplitudeY = 0.1f;
      jitter->mRestart = 1;
      // Once added, the strategy belongs to the label; only a refused one is deleted here.
      if (!mpCaption->AddStrategy(jitter, 0)) delete jitter;
    }
  }

  const cARGB nameColour(1.0f, 0.463f, 0.008f, 1.0f);
  mpLevelName = MakeLabel(Pixels(0.0f, 50.0f, 620.0f, 37.0f), "ID_LVL_NAME_STR", 1.0f, 0, 0x12, 0.75f, nameColour);
  if (mpLevelName != nullptr) {
    const char* name = mLevel != -1 ? StringRefText(LevelNameRefs(mLevel)) : nullptr;
    mpLevelNameText = name != nullptr ? name : "";
    mpLevelName->SetText(mpLevelNameText);
  }

  // A page without a level picks no tip, so it uses up no mark of the round.
  if (mLevel != -1) {
    mpChain = new (std::nothrow)
        cDOWidget(Pixels(0.0f, 282.0f, 640.0f, 128.0f), "ID_BIKECHAIN", kChainTexture, 5.0f, 1.0f, 1.0f);
    if (mpChain != nullptr && !AddChild(mpChain, 0)) mpChain = nullptr;
    mTipRef = PickLoadingTip();
    const cARGB tipColour(0.937f, 0.82f, 0.549f, 1.0f);
    mpTip = MakeLabel(cRect{1.0f, -0.545f, 0.0f, 0.2f}, nullptr, 0.6f, 8, 16, 0.55f, tipColour);
    mpTicker = new (std::nothrow) cDSSlide(-3.0f, -1.0f, 1, 1.0f, cDSSlide::kSlideInAndOut, 0.0f);
    if (mpTip != nullptr && mpTicker != nullptr) {
      if (mpTip->mpTextStrategy != nullptr) mpTip->mpTextStrategy->SetFontRegister(kSquareFont);
      // Held untriggered until SetupTickerText has written the target, duration and mode, then
      // started from progress 0.
      mpTicker->mTriggered = 0;
      mpTicker->mProgress = 0.0f;
      mpTicker->mAlphaFactor = 1.0f;
      SetupTickerText(mpTip, mpTicker, mTipRef, 0.75f, -0.545f, 0.2f, 5.0f);
      mpTicker->mTriggered = 1;
      if (!mpTip->AddStrategy(mpTicker, 0)) {
        delete mpTicker;
        mpTicker = nullptr;
      }
      // An added ticker belongs to its tip, so when the tip is refused both pointers are dropped
      // together.
      if (!AddChild(mpTip, 0)) {
        mpTip = nullptr;
        mpTicker = nullptr;
      }
    } else {
      // The tip and its ticker are only used as a pair. If one allocation failed the other is
      // deleted, and deleting null does nothing.
      delete mpTip;
      delete mpTicker;
      mpTip = nullptr;
      mpTicker = nullptr;
    }
  }

  for (int32_t i = 0; i < kBikeCount; ++i) {
    // Left edges at 330, 380, 430, 480 and 530, each 44 wide. The lit picture shares the unlit
    // one's rectangle and is added after it, so showing it covers the unlit one, which is never
    // hidden.
    const cRect rect = Pixels(330.0f + 50.0f * static_cast<float>(i), 394.0f, 44.0f, 50.0f);
    mpBikesOff[i] = new (std::nothrow) cDOWidget(rect, nullptr, kBikesOffTexture, kBikeFrames[i], 1.0f);
    if (mpBikesOff[i] != nullptr && !AddChild(mpBikesOff[i], 0)) mpBikesOff[i] = nullptr;
    mpBikesOn[i] = new (std::nothrow) cDOWidget(rect, nullptr, kBikesOnTexture, kBikeFrames[i], 1.0f);
    if (mpBikesOn[i] != nullptr) {
      mpBikesOn[i]->SetVisible(false);
      if (!AddChild(mpBikesOn[i], 0)) mpBikesOn[i] = nullptr;
    }
  }

  // The caption and the name draw over the bikes.
  if (mpCaption != nullptr && !AddChild(mpCaption, 0)) mpCaption = nullptr;
  if (mpLevelName != nullptr && !AddChild(mpLevelName, 0)) mpLevelName = nullptr;

  // The page's own doors, shut over everything.
  for (cDOWidget** door : {&mpLeftDoor, &mpRightDoor}) {
    const bool left = door == &mpLeftDoor;
    *door = new (std::nothrow) cDOWidget(cRect{-1.0f, -1.0f, 2.0f, 2.0f}, left ? kLeftDoorID : kRightDoorID,
                                         left ? kLeftDoorTexture : kRightDoorTexture, nullptr, 1.0f);
    if (*door == nullptr) continue;
    (*door)->mZedOffset = -1.0f;
    (*door)->SetVisible(true);
    if (!AddChild(*door, 0)) *door = nullptr;
  }

  LightNextBike();
  mBikeTimer = 0.0f;
  mBikeSteps = 0;
}

void cLevelLoadingPage::LightNextBike() {
  // Switches the old bike off before the new one on, so at most one is lit. A bike that could not
  // be made is skipped but still takes its turn.
  if (mpBikesOn[mLitBike] != nullptr) mpBikesOn[mLitBike]->SetVisible(false);
  mLitBike = (mLitBike + 1) % kBikeCount;
  if (mpBikesOn[mLitBike] != nullptr) mpBikesOn[mLitBike]->SetVisible(true);
}

bool cLevelLoadingPage::OpenDoors(float dt) {
  const float period = 1.0f / static_cast<float>(Stopwatch::GetRefreshRate());
  // A long frame, such as the first one during a heavy load, counts as one refresh at most, so the
  // doors are seen to open instead of jumping.
  if (dt > period) dt = period;
  mDoorProgress += kDoorRate * dt;
  // Each update covers the share mDoorProgress of the distance left, and that share itself grows.
  // At 60 Hz it grows by 1/30 an update: the left door goes from -1 to about -0.933, then to about
  // -0.804.
  if (mpLeftDoor != nullptr) SetY(mpLeftDoor, GetY(mpLeftDoor) + (kLeftParkedY - GetY(mpLeftDoor)) * mDoorProgress);
  if (mpRightDoor != nullptr)
    SetY(mpRightDoor, GetY(mpRightDoor) + (kRightParkedY - GetY(mpRightDoor)) * mDoorProgress);
  if (mDoorProgress <= 1.0f) return false;
  // Sets the exact parked places, since the last step's share is above 1 and overshoots slightly.
  if (mpLeftDoor != nullptr) mpLeftDoor->SetRect(cRect{-1.0f, kLeftParkedY, 2.0f, 2.0f});
  if (mpRightDoor != nullptr) mpRightDoor->SetRect(cRect{-1.0f, kRightParkedY, 2.0f, 2.0f});
  // Update keeps calling after this. The next round starts from 0 but has no distance left to
  // cover, so the doors stay parked.
  mDoorProgress = 0.0f;
  return true;
}

UpdateResult cLevelLoadingPage::Update(float dt) {
  mBikeTimer += dt;
  // The timer is never reset: step n comes once it passes n x 0.65 seconds, so the first falls in
  // the first update with any time, the next after 0.65 and then 1.30. One update makes one step
  // at most, and a late page catches up over the following ones.
  if (mBikeTimer > static_cast<float>(mBikeSteps) * kBikeStep) {
    ++mBikeSteps;
    LightNextBike();
  }
  OpenDoors(dt);
  // Progress of exactly 0 or 1 means the slide is at an end of its run, so the same tip is sent
  // across again. A run under way is left alone.
  if (mLevel != -1 && mpTicker != nullptr && (mpTicker->mProgress == 1.0f || mpTicker->mProgress == 0.0f)) {
    mpTicker->mProgress = 0.0f;
    mpTicker->mAlphaFactor = 1.0f;
    mpTicker->mTriggered = 1;
  }
  return cDisplayObject::Update(dt);
}

bool cLevelLoadingPage::HandleMessage(const cDisplayMessage& message) {
  if (mLevel == -1 || !IsEndOfLoadingMessage(message)) return false;
  // The loading thread may be drawing this page: the three words change
  // between its frames.
  auto stopTip = [this]() {
    if (mpTicker != nullptr) {
      // Clearing the trigger is not enough, because Update sets it again when the slide rests at 0
      // or 1. Hence the slide is also disabled and the label hidden.
      mpTicker->mTriggered = 0;
      mpTicker->SetEnabled(false);
    }
    if (mpTip != nullptr) mpTip->SetVisible(false);
  };
  cLoadingScreen* screen = LoadingScreen::Existing();
  // The lock is needed only while the loading screen holds this very page; otherwise its thread
  // does not draw it and the words are written directly.
  if (screen != nullptr && screen->GetPage() == this) {
    screen->RunLocked(stopTip);
  } else {
    stopTip();
  }
  return true;
}
