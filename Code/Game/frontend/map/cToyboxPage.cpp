// The toybox page.
#include "frontend/map/cToyboxPage.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "frontend/map/MapText.h"
#include "frontend/menus/Menus.h"
#include "game/profiles/Profiles.h"
#include "game/session/Session.h"
#include "game/setup/Setup.h"
#include "gui/boxes/Boxes.h"
#include "gui/strategies/Strategies.h"
#include "gui/text/Text.h"
#include "gui/widgets/Widgets.h"
#include "render/texstore/Texstore.h"

namespace {

// Shows a level's missions as a list with one extra movie item at the end, and starts the chosen
// mission by writing its script and slot into the session and setup. The constructor creates the
// widgets, adds them to the page, then attaches the animations to those that were accepted.
// mSelected is the state the rest follows: HandleInput moves it together with the list and
// restarts the photo fade and scrolling texts. Update then adjusts the tickers, skull and select
// prompt to it every frame, reading from the profile whether the movie item is open. Input is
// refused until the first Update.
constexpr float kTickerY = -0.5540265f;
constexpr float kTickerHeight = 0.111111f;
constexpr float kTextScale = 0.55f;
constexpr float kLegendFade = 0.5f;
const cARGB kText{0.949f, 0.863f, 0.663f, 1.0f};
const cARGB kHighlight{1.0f, 0.757f, 0.0118f, 1.0f};

// Sets the scale on the shared renderer but not the font: it measures in whichever font is
// current. A missing renderer or text gives width 0.
float Measure(const char* text, float scale) {
  cTextRenderer* renderer = GetTextRenderer();
  if (renderer == nullptr || text == nullptr) return 0.0f;
  renderer->mXScale = renderer->mYScale = scale;
  cTextRenderer::Bounds bounds{};
  return renderer->MeasureText(text, &bounds) ? bounds.mWidth : 0.0f;
}

// Besides passing the child to the page or deleting it on refusal, this makes it visible. A widget
// that should start hidden must be hidden after the call, as the movie ticker is.
template <typename T>
T* Adopt(cDisplayObject* parent, T* child) {
  if (child == nullptr) return nullptr;
  if (!parent->AddChild(child, 0)) {
    delete child;
    return nullptr;
  }
  child->SetVisible(true);
  return child;
}

// Lets a strategy be created right in the argument list: it ends up either with its owner or
// deleted here. The null returned on failure is what the members are tested for later. Deleting a
// null strategy does nothing.
template <typename S>
S* Attach(cDisplayObject* owner, S* strategy, uint32_t flags) {
  if (owner == nullptr || strategy == nullptr) {
    delete strategy;
    return nullptr;
  }
  if (!owner->AddStrategy(strategy, flags)) {
    delete strategy;
    return nullptr;
  }
  return strategy;
}

}  // namespace

cToyboxPage::cToyboxPage(const char* pageID, const cRect& rect) : cFrontEndPage(rect, pageID, false) {
  using maptext::Pixels;
  mLevel = GetGameSetup().mLevel;
  mMissionCount = maptext::MissionCount(mLevel);
  cTextureManager* textures = GetTextureManager();
  if (textures != nullptr) textures->GetSearchPaths().AddPath("FrontEnd/GUI");
  // The font is chosen before anything is measured, because the city label and the movie ticker
  // below take their widths from it.
  if (cTextRenderer* renderer = GetTextRenderer()) renderer->mpFont = renderer->GetFontRegister(0);
  SetBackground("gui/bground_texture3");

  // Allocation may give null here. Nothing checks it at once, since Adopt passes null through.
  auto make = [](const cRect& r, const char* id, const char* texture) {
    return new (std::nothrow) cDOWidget(r, id, texture, nullptr, 1.0f);
  };
  mpTextBar = make(Pixels(291, 159, 349, 36), "ID_TOYTEXTBAR", "gui/menu_bar4");
  mpWire = new (std::nothrow) cDOWidget(Pixels(0, 300, 640, 128), "ID_BARBEDWIRE", "gui/barbed_wire", 5.0f, 1.0f, 1.0f);
  mpPassport = make(Pixels(230, 75, 444, 350), "ID_PASSPORT", "gui/passport");
  mpPhoto = make(Pixels(11, 88, 302, 313), "ID_LEVPHOTO", "gui/photo_playmovie");
  mpStamp = make(Pixels(255, 248, 185, 118), "ID_STAMPPIC", "gui/stamp");
  mpSkull = make(Pixels(30, 338, 54, 54), "ID_SKULLPIC", "gui/zf_skull");
  mpStrip = make(Pixels(129, 0, 600, 427), "ID_BGSTRIPPIC", "gui/bground_textstrip");
  if (mpStrip != nullptr && mpStrip->mpSprite != nullptr) mpStrip->mpSprite->mRotation = 1.570796f;

  const int32_t title = MenuStringId("TOYBOX_TITLE");
  // A missing string id is negative and must not reach the unsigned cast, where -1 would become
  // 4294967295.
  if (title >= 0) SetTitle(uint32_t(title), 1);

  // The city's name between dashes; bounded by the buffer whatever the
  // level table holds.
  char cityName[64] = "";
  maptext::FormatLevelName(mLevel, cityName, sizeof cityName);
  std::snprintf(mCity, sizeof mCity, "- %s -", cityName);
  mpCity = new (std::nothrow) cDOLabel(Pixels(345, 193, 300, 118), "ID_CITYRATINGTEXT", kTextScale, 0);
  if (mpCity != nullptr) {
    cRect place;
    mpCity->GetRect(&place);
    // Centres the city name on the label's original left edge by moving it left by half the
    // measured width. With the edge at 0.1 and a text 0.4 wide, the label starts at -0.1.
    mpCity->SetPosition(place.x - 0.5f * Measure(mCity, kTextScale), place.y);
    mpCity->SetText(mCity);
    if (cDSText* text = mpCity->mpTextStrategy) {
      text->mTopColour = text->mBottomColour = cARGB{1.0f, 0.463f, 0.008f, 1.0f};
      text->mLayout = 0;
      text->SetTextSize(kTextScale);
    }
  }
  std::snprintf(mRatingText, sizeof mRatingText, "%s", kRatingName);
  mpRating =
      new (std::nothrow) cDOLabel(cRect{1.2f, kTickerY, 4.0f, kTickerHeight}, "ID_SCORERATINGNAMETEXT", kTextScale, 0);
  mpMovieTicker = new (std::nothrow)
      cDOLabel(cRect{-5.0f, kTickerY, 4.0f, kTickerHeight}, "ID_PLAYMOVIE_SCROLLINGTEXT", kTextScale, 0);
  for (cDOLabel* label : {mpRating, mpMovieTicker}) {
    if (label == nullptr || label->mpTextStrategy == nullptr) continue;
    label->mpTextStrategy->mTopColour = label->mpTextStrategy->mBottomColour = kText;
    label->mpTextStrategy->mLayout = 0;
    label->mpTextStrategy->SetTextSize(kTextScale);
  }
  if (mpRating != nullptr) mpRating->SetText(mRatingText);
  if (mpMovieTicker != nullptr) mpMovieTicker->SetText(maptext::Text("TOYBOX_PLAYMOVIESCROLL"));

  mpPhoto = Adopt(this, mpPhoto);
  mpPassport = Adopt(this, mpPassport);
  mpStamp = Adopt(this, mpStamp);
  mpCity = Adopt(this, mpCity);
  mpStrip = Adopt(this, mpStrip);
  mpWire = Adopt(this, mpWire);
  mpSkull = Adopt(this, mpSkull);
  mpMovieTicker = Adopt(this, mpMovieTicker);
  // Adopt has just made it visible; the ticker belongs to the movie item alone, so it stays hidden
  // until HandleInput selects that item.
  if (mpMovieTicker != nullptr) mpMovieTicker->SetVisible(false);
  mpRating = Adopt(this, mpRating);
  mpTextBar = Adopt(this, mpTextBar);
  LayoutTicker();

  mpLegend = new (std::nothrow) cButtonLegend(this);
  if (mpLegend != nullptr) {
    mpLegend->SetEntry(7, MenuStringId("SELECT"), true);
    mpLegend->SetEntry(6, MenuStringId("BACK"), true);
    mpLegend->SetEntry(0, -1, true);
    mpLegend->SetEntry(12, -1, true);
    for (int32_t entry : {7, 6, 12}) {
      if (cDOWidget* icon = mpLegend->GetEntryIcon(entry)) icon->SetAlphaFade(kLegendFade);
      // Entry 12 was set without a string id, so only its icon gets the fade.
      if (entry == 12) continue;
      if (cDOLabel* text = mpLegend->GetEntryText(entry)) text->SetAlphaFade(kLegendFade);
    }
    mpLegend = Adopt(this, mpLegend);
  }

  // The missions take indices 0 to mMissionCount - 1 and the movie item takes mMissionCount. With
  // 4 missions there are 5 items and the movie is item 4.
  const int32_t items = mMissionCount + 1;
  mpList = new (std::nothrow) cMenuList(0, cRect{-0.23f, 0.12f, 0.6666f, 0.222222f}, items, 0, 0.66f, 1, 0.85f);
  if (mpList != nullptr && mpList->Build("Init\\White", items, 0.0f, 256.0f, 16.0f, -1)) {
    // The item pictures are a plain white strip a third as tall as a label:
    // drawn, they strike through the selected text. Only the captions show.
    mpList->mOpaqueSprite = 1;
    const LevelInfo* info = GameDataManager::GetLevelInfo(mLevel);
    for (int32_t i = 0; i < items; ++i) {
      // The buffer starts with the movie's key, which stays in place for the movie item and also
      // when the level has no info. A mission replaces it with its own name, bounded by the
      // precision and put in upper case to form the key for the text lookup.
      char name[MissionInfo::kNameBytes + 16] = "MISSSELECT_PLAYMOVIE";
      if (!IsMovieItem(i) && info != nullptr) {
        std::snprintf(name, sizeof name, "MISSNAME_%.*s", int(MissionInfo::kNameBytes), info->mMissions[i].mName);
        strupper(name);
      }
      mpList->SetItemString(maptext::Text(name), i);
      // Left-aligned: the padlock stands left of the item, clear of its text.
      if (cDOWidget* item = mpList->GetItem(i)) item->SetCaptionJustify(0, 0);
    }
    // The list is the one child added with focus. If the page refuses it, it is deleted and the
    // page runs on without a list, which is why each later use tests the pointer.
    if (!AddChild(mpList, cDisplayObjectList::kAddWithFocus)) {
      delete mpList;
      mpList = nullptr;
    }
  } else {
    delete mpList;
    mpList = nullptr;
  }
  if (mpList != nullptr) {
    for (int32_t i = 0; i < items; ++i) mpList->SetItemState(i, 1);
    // The movie item starts locked; Update rewrites this value each frame from the profile.
    mpList->SetItemData(mMissionCount, 1);
    mpList->SetSelection(0);
    // The highlighted item in gold, the others in the text colour.
    mpList->SetItemColours(kHighlight.r, kHighlight.g, kHighlight.b, 1.0f, kHighlight.r, kHighlight.g, kHighlight.b,
                           1.0f);
    mpList->SetOtherItemColours(kText.r, kText.g, kText.b, 1.0f, kText.r, kText.g, kText.b, 1.0f);
    mpList->CreateDisabledIcons("gui/padlock", 26.0f, 26.0f, 1);
    mpList->CreateSpecificIcons(mMissionCount, "gui/play_icon_off", 32.0f, 32.0f, 1);
    mpList->mSpacing = 1.25f;
    mpListSlide = Attach(mpList, new (std::nothrow) cDSSlide(-0.23f, 1.222222f, 1, 0.5f, cDSSlide::kSlideIn, 0.0f), 0);
  }
  if (mpTextBar != nullptr) {
    mpTitleZoom =
        Attach(mpTextBar, new (std::nothrow) cDSSlideAndZoom(0.5f, 0.0f, 0.0f, 0.001f, cDSSlideAndZoom::kScaleBoth),
               cDisplayObject::kStrategyAtFront);
  }
  if (mpRating != nullptr) {
    // The rating text slides left from 1.2 until it meets the skull's right edge. Without a skull
    // it goes on to -1.
    float skullRight = -1.0f;
    if (mpSkull != nullptr) {
      cRect skull;
      mpSkull->GetRect(&skull);
      skullRight = skull.x + skull.w;
    }
    mpRatingSlide = Attach(
        mpRating, new (std::nothrow) cDSSlide(skullRight, kTickerY, 0, 5.0f, cDSSlide::kSlideWhenTriggered, 0.0f), 0);
    if (mpRatingSlide != nullptr) mpRatingSlide->mTriggered = 1;
  }
  if (mpPhoto != nullptr) {
    mpPhotoFade = Attach(mpPhoto, new (std::nothrow) cDSAlphaFade(0.25f, cDSAlphaFade::kManual), 0);
  }
  if (mpMovieTicker != nullptr) {
    mpTickerSlide = Attach(
        mpMovieTicker, new (std::nothrow) cDSSlide(1.0f, kTickerY, 1, 20.0f, cDSSlide::kSlideWhenTriggered, 0.0f), 0);
  }
  SetPhoto();
  mZedOffset = kZedOffset;
  if (textures != nullptr) textures->GetSearchPaths().RemovePath("FrontEnd/GUI");
}

// The order of the tests decides the edge cases: a level without missions counts as done even with
// no profile, while a missing profile or a level out of range counts as not done. After that, a
// single zero word among the level's missions is enough for false.
bool cToyboxPage::AllMissionsDone() const {
  if (mMissionCount <= 0) return true;
  GameDataManager* profiles = GetGameDataManager();
  const ProfileRecord* profile = profiles != nullptr ? profiles->GetCurrentProfile() : nullptr;
  if (profile == nullptr || mLevel < 0 || mLevel >= ProfileRecord::kLevelCount) return false;
  // The second bound keeps the index inside the level's own words; a mission past kMissionSlots
  // would read those of the next level.
  for (int32_t m = 0; m < mMissionCount && m < ProfileRecord::kMissionSlots; ++m) {
    // The pair of mission words of each level, kept after the rider number.
    int32_t word = 0;
    // The offset is counted in bytes. With two slots per level, level 3 and mission 1 give word 7,
    // at byte 28. Copying the word out avoids any demand on its alignment.
    std::memcpy(&word, profile->mReserved + (mLevel * ProfileRecord::kMissionSlots + m) * sizeof(int32_t), sizeof word);
    if (word == 0) return false;
  }
  return true;
}

// Any item that is not a mission of a known level gets the movie photo, so mMissions is indexed
// only after the range has been checked.
void cToyboxPage::PhotoOf(int32_t item, char* out, int32_t bytes) const {
  const LevelInfo* info = GameDataManager::GetLevelInfo(mLevel);
  if (IsMovieItem(item) || info == nullptr || item < 0 || item >= mMissionCount) {
    std::snprintf(out, size_t(bytes), "%s", "gui/photo_playmovie");
    return;
  }
  std::snprintf(out, size_t(bytes), "GUI/Photo_%.*s", int(MissionInfo::kNameBytes), info->mMissions[item].mName);
}

// Works from mSelected, so it has to be called after the selection has changed.
void cToyboxPage::SetPhoto() {
  char photo[MissionInfo::kNameBytes + 16];
  PhotoOf(mSelected, photo, int32_t(sizeof photo));
  if (mpPhoto != nullptr && mpPhoto->mpSprite != nullptr) mpPhoto->mpSprite->SetTextureByName(photo);
}

// Puts the text back at its starting place on the left and sizes the label to the text's measured
// width.
void cToyboxPage::LayoutTicker() {
  if (mpMovieTicker == nullptr) return;
  mpMovieTicker->SetPosition(-5.0f, kTickerY);
  mpMovieTicker->SetSize(Measure(maptext::Text("TOYBOX_PLAYMOVIESCROLL"), kTextScale), kTickerHeight);
}

// Returns the rating text to its start on the right. The same scale goes into the measurement and
// the text strategy, so the label's width fits what is drawn.
void cToyboxPage::LayoutRating(float scale) {
  if (mpRating == nullptr) return;
  std::snprintf(mRatingText, sizeof mRatingText, "%s", kRatingName);
  mpRating->SetText(mRatingText);
  mpRating->SetPosition(1.2f, kTickerY);
  mpRating->SetSize(Measure(mRatingText, scale), kTickerHeight);
  if (mpRating->mpTextStrategy != nullptr) mpRating->mpTextStrategy->SetTextSize(scale);
}

// Called before the page sends accept or back. The casts give the list one element type, and a
// strategy that could not be attached is null and is passed over.
void cToyboxPage::StopStrategies() {
  for (cDisplayStrategy* strategy :
       {static_cast<cDisplayStrategy*>(mpRatingSlide), static_cast<cDisplayStrategy*>(mpTickerSlide),
        static_cast<cDisplayStrategy*>(mpListSlide), static_cast<cDisplayStrategy*>(mpTitleZoom),
        static_cast<cDisplayStrategy*>(mpPhotoFade)}) {
    if (strategy != nullptr) strategy->SetEnabled(false);
  }
}

UpdateResult cToyboxPage::Update(float dt) {
  // Asked anew each frame, so a change in the profile shows without rebuilding the page.
  const bool movieOpen = AllMissionsDone();
  if (mpList != nullptr) mpList->SetItemData(mMissionCount, movieOpen ? 0 : 1);
  if (IsMovieItem(mSelected)) {
    if (mpTickerSlide != nullptr) {
      mpTickerSlide->SetEnabled(true);
      // Progress 0 means not yet started and 1 means finished. In both cases the slide is wound
      // back and triggered, which makes the text run in a loop; in between it is left alone.
      if (mpTickerSlide->mProgress == 0.0f || mpTickerSlide->mProgress == 1.0f) {
        mpTickerSlide->mProgress = 0.0f;
        mpTickerSlide->mAlphaFactor = 1.0f;
        mpTickerSlide->mTriggered = 1;
      }
    }
    if (mpSkull != nullptr) mpSkull->SetVisible(false);
    // HandleInput triggers the rating slide for whichever item is selected; for the movie item
    // that is taken back here.
    if (mpRatingSlide != nullptr) mpRatingSlide->mTriggered = 0;
  } else {
    if (mpTickerSlide != nullptr) mpTickerSlide->SetEnabled(false);
    if (mpSkull != nullptr) mpSkull->SetVisible(true);
  }
  // Missions can always be chosen, the movie item only when open. The select prompt is hidden
  // otherwise.
  const bool available = !IsMovieItem(mSelected) || movieOpen;
  if (!available && mpRatingSlide != nullptr) mpRatingSlide->mTriggered = 0;
  if (mpLegend != nullptr) {
    if (cDOWidget* icon = mpLegend->GetEntryIcon(7)) icon->SetVisible(available);
    if (cDOLabel* text = mpLegend->GetEntryText(7)) text->SetVisible(available);
  }
  mbInputReady = 1;
  return cFrontEndPage::Update(dt);
}

void cToyboxPage::Render(const cDisplayContext& context) {
  if (mpLegend != nullptr) mpLegend->Layout();
  cFrontEndPage::Render(context);
}

bool cToyboxPage::HandleInput(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  const uint32_t action = event.mAction;
  // The range test relies on the direction actions having consecutive values from kActionUp to
  // kActionRight.
  const bool ours =
      action == kActionSelect || action == kActionCancel || (action >= kActionUp && action <= kActionRight);
  if (event.mPressed == 0 || !ours) return cDisplayObject::HandleInput(event);
  if (action == kActionSelect) return OnAccept(event);
  if (action == kActionCancel) return OnBack(event);
  // Left and right do nothing here but are consumed, so the base handler does not see them.
  if (action == kActionLeft || action == kActionRight) return true;
  const int32_t items = mMissionCount + 1;
  if (action == kActionUp) {
    // The selection wraps at both ends: with 5 items, up from 0 goes to 4 and down from 4 goes to
    // 0. The list is stepped alongside, since mSelected is kept separately from the list's own
    // selection.
    mSelected = mSelected == 0 ? items - 1 : mSelected - 1;
    if (mpList != nullptr) mpList->Step(-1);
  } else {
    mSelected = mSelected == items - 1 ? 0 : mSelected + 1;
    if (mpList != nullptr) mpList->Step(1);
  }
  // The slide is wound back first, then the label returns to its start, and only then is the slide
  // triggered, so each selection begins the run from the right. The movie ticker below follows the
  // same order.
  if (mpRatingSlide != nullptr) {
    mpRatingSlide->mProgress = 0.0f;
    mpRatingSlide->mAlphaFactor = 1.0f;
  }
  LayoutRating(kTextScale);
  if (mpRatingSlide != nullptr) mpRatingSlide->mTriggered = 1;
  if (IsMovieItem(mSelected)) {
    if (mpMovieTicker != nullptr) mpMovieTicker->SetVisible(true);
    if (mpTickerSlide != nullptr) {
      mpTickerSlide->mProgress = 0.0f;
      mpTickerSlide->mAlphaFactor = 1.0f;
    }
    LayoutTicker();
    if (mpTickerSlide != nullptr) mpTickerSlide->mTriggered = 1;
  } else {
    // Leaving the movie item hides its text and clears the trigger; Update disables the slide as
    // well.
    if (mpMovieTicker != nullptr) mpMovieTicker->SetVisible(false);
    if (mpTickerSlide != nullptr) mpTickerSlide->mTriggered = 0;
  }
  if (mpPhotoFade != nullptr) mpPhotoFade->mManualRunning = 1;
  SetPhoto();
  PlayMenuNavigate();
  return true;
}

bool cToyboxPage::OnAccept(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  if (IsMovieItem(mSelected)) {
    DebugPrintf("Toybox: the movie is %s\n", AllMissionsDone() ? "open" : "locked until every mission is done");
    return true;
  }
  char script[GameSession::kMissionScriptBytes];
  // The script is formed before anything is written, so on failure the session and setup keep
  // their old values. The player hears the cancel sound and stays on the page.
  if (!maptext::FormatMissionScript(mLevel, mSelected, script, sizeof script)) {
    PlayMenuCancel();
    return true;
  }
  SetMissionScript(script);
  DebugPrintf("Toybox: mission %d chosen, script %s\n", int(mSelected), script);
  GameSetup& setup = GetGameSetup();
  // Slot and type are stored before the accept code is sent, so the setup is already complete when
  // the receiver acts on it.
  setup.mMissionSlot = mSelected;
  setup.mMissionType = 1;
  StopStrategies();
  maptext::Send(this, kCodeAccept);
  PlayMenuAccept();
  return cDisplayObject::OnAccept(event);
}

// Unlike accept, this leaves the script and setup untouched, so whatever mission was set before
// remains set.
bool cToyboxPage::OnBack(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  StopStrategies();
  maptext::Send(this, kCodeBack);
  PlayMenuCancel();
  // The base back runs the virtual accept, which would be this page's.
  return cDisplayObject::OnAccept(event);
}
