// The shared menu frame: the build of the list menus and their ticker.
#include "frontend/menus/MenuFrame.h"

#include <initializer_list>
#include <new>

#include "audio/GameSoundSystem.h"
#include "core/shell/Shell.h"
#include "gui/boxes/Boxes.h"
#include "gui/pages/Pages.h"
#include "gui/strategies/Strategies.h"
#include "gui/text/Text.h"
#include "gui/widgets/Widgets.h"

namespace {

// Turns a page's MenuFrameValues into widgets in four stages: create them, hand them to the page
// in drawing order, attach their slide strategies, then start the ticker. A widget or strategy
// that cannot be made or added leaves a null pointer in the frame, and later stages test for it.
// The frame's pointers refer to objects the page holds once they are added. After the build, the
// MenuFrame helpers drive the ticker and the slides through those same pointers.
const cARGB kTextColour{0.949f, 0.863f, 0.663f, 1.0f};
constexpr float kListX = -0.463333f;
constexpr float kListWidth = 0.666666f;
constexpr float kListHeight = 0.222222f;
constexpr float kListFromY = 1.222222f;
constexpr float kSlideSeconds = 0.5f;
constexpr float kZed = -0.1f;

// Takes the pointer by reference, so a child the page refuses is deleted and the frame's pointer
// becomes null in one step. False covers both a null child and a refusal, so the child may be used
// only after true.
template <typename T>
bool AddOwned(cDisplayObject* page, T*& child) {
  if (child == nullptr) return false;
  if (page->AddChild(child, 0)) return true;
  delete child;
  child = nullptr;
  return false;
}

}  // namespace

// A null name gives null, so optional fields such as mFirstDescription can be passed on without a
// test.
const char* MenuString(const char* name) {
  StringTable* table = GetStringTable();
  return table != nullptr && name != nullptr ? table->GetString(table->FindIndexByName(name)) : nullptr;
}

// Without a table or a name the result is -1, so test for >= 0 before casting to unsigned.
int32_t MenuStringId(const char* name) {
  StringTable* table = GetStringTable();
  return table != nullptr && name != nullptr ? table->FindIndexByName(name) : -1;
}

void PlayMenuAccept() {
  if (GameSoundSystem* sound = GetGameSoundSystem()) sound->PlayUIAccept();
}
void PlayMenuCancel() {
  if (GameSoundSystem* sound = GetGameSoundSystem()) sound->PlayUICancel();
}
void PlayMenuNavigate() {
  if (GameSoundSystem* sound = GetGameSoundSystem()) sound->PlayUINavigate();
}

// The local string keeps the sender's text alive until SendMessage returns.
void SendMenuRequest(cDisplayObject* page, uint32_t code, const char* name) {
  const cGenString sender(page->GetID());
  page->SendMessage(cDisplayMessage(sender.Text(), code, 0, 0, 0, 0.0f, name), 0);
}

// The title's rect beside the picture, in the title's 620-wide reference
// (the left 338 of 640 pixels, less a margin).
constexpr float kPictureSideTitle[4] = {10.0f * 620.0f / 640.0f, 40.0f, 328.0f * 620.0f / 640.0f, 37.0f};

// Expects a freshly constructed frame: mpPicture is assigned only when a picture is named, and
// later steps take null to mean there is none.
void BuildMenuFrame(cFrontEndPage* page, const MenuFrameValues& values, MenuFrame* frame) {
  page->SetBackground(values.mBackground);
  frame->mpTitleBar =
      CreateSpriteWidget(0.0f, values.mTitleBarY, 338.0f, 36.0f, "ID_TEXTBAR", "GUI/menu_bar1", nullptr);
  // The rect is written in pixels and converted in place, so the conversion must come before the
  // widget is made from it.
  cRect strip{0.0f, 300.0f, 640.0f, 128.0f};
  PixelRectToScreenRect(&strip, kLayoutWidth, kLayoutHeight);
  frame->mpStrip = new (std::nothrow) cDOWidget(strip, values.mStripID, values.mStripTexture, 5.0f, 1.0f, 1.0f);
  if (values.mPicture != nullptr) {
    frame->mpPicture = CreateSpriteWidget(347.0f, 0.0f, 293.0f, 480.0f, "ID_PIC", values.mPicture, nullptr);
  }
  const int32_t titleId = MenuStringId(values.mTitle);
  // An index of -1 would turn into a huge unsigned number, so a missing title is skipped.
  if (titleId >= 0) page->SetTitle(uint32_t(titleId), 0);
  // The picture covers the right of the screen and is drawn after the
  // title: the title is centred over the menu's side so the picture does
  // not cut it ("Main menu" lost its last letters).
  if (frame->mpPicture != nullptr)
    page->SetTitleRect(kPictureSideTitle[0], kPictureSideTitle[1], kPictureSideTitle[2], kPictureSideTitle[3]);

  // The width of 4 is provisional: RestartTicker replaces it with the measured width of the text
  // at the end of the build.
  frame->mpTicker =
      new (std::nothrow) cDOLabel(cRect{MenuFrame::kTickerX, MenuFrame::kTickerY, 4.0f, MenuFrame::kTickerHeight},
                                  "ID_SCROLLINGTEXT", MenuFrame::kTickerScale, 0);
  if (frame->mpTicker != nullptr && frame->mpTicker->mpTextStrategy != nullptr) {
    frame->mpTicker->mpTextStrategy->mTopColour = frame->mpTicker->mpTextStrategy->mBottomColour = kTextColour;
  }

  // mpLabels has room for kMaxItems captions, so the count is capped before the list is built: 30
  // items would give 24.
  const int32_t count = values.mItemCount < MenuFrameValues::kMaxItems ? values.mItemCount : MenuFrameValues::kMaxItems;
  const cRect listRect{kListX, values.mListY, kListWidth, kListHeight};
  frame->mpList = new (std::nothrow) cMenuList(0, listRect, count, 0, 0.66f, 1, 0.85f);
  if (frame->mpList != nullptr && frame->mpList->Build("Init\\White", count, 0.0f, 256.0f, 16.0f, 5)) {
    // The item pictures are a plain white strip a third as tall as a label:
    // drawn, they strike through the selected text. Only the captions show.
    frame->mpList->mOpaqueSprite = 1;
    for (int32_t i = 0; i < count; ++i) {
      frame->mpLabels[i] = values.mLabels != nullptr ? MenuString(values.mLabels[i]) : nullptr;
      frame->mpList->SetItemString(frame->mpLabels[i], i);
      frame->mpList->SetItemState(i, 1);
    }
    frame->mpList->SetSelection(0);
    // The highlighted item in gold, the others in the text colour.
    frame->mpList->SetItemColours(1.0f, 0.757f, 0.0118f, 1.0f, 1.0f, 0.757f, 0.0118f, 1.0f);
    frame->mpList->SetOtherItemColours(kTextColour.r, kTextColour.g, kTextColour.b, 1.0f, kTextColour.r, kTextColour.g,
                                       kTextColour.b, 1.0f);
    frame->mpList->SetMarkedItemColour(0.51f, 0.506f, 0.506f, 1.0f);
    frame->mpList->FitTextScale();
    frame->mpList->mSpacing = values.mSpacing;
  }

  // Picture, strip, ticker, title bar, legend, list.
  if (AddOwned(page, frame->mpPicture)) frame->mpPicture->SetVisible(true);
  AddOwned(page, frame->mpStrip);
  AddOwned(page, frame->mpTicker);
  if (AddOwned(page, frame->mpTitleBar)) frame->mpTitleBar->SetVisible(true);
  // The legend's widgets join the page as it is made: made here, they draw
  // over the picture and the strip rather than under them.
  frame->mpLegend = new (std::nothrow) cButtonLegend(page);
  if (frame->mpLegend != nullptr) {
    // Both limits matter: mLegendCount comes from the page, while mLegend has only
    // kMaxLegendEntries places.
    for (int32_t i = 0; i < values.mLegendCount && i < MenuFrameValues::kMaxLegendEntries; ++i) {
      const MenuLegendEntry& entry = values.mLegend[i];
      // An entry without text passes -1 as its string index, which leaves the icon alone.
      frame->mpLegend->SetEntry(entry.mEntry, entry.mText != nullptr ? MenuStringId(entry.mText) : -1, true);
      if (entry.mIconFade > 0.0f) {
        if (cDOWidget* icon = frame->mpLegend->GetEntryIcon(entry.mEntry)) icon->SetAlphaFade(entry.mIconFade);
      }
      if (entry.mTextFade > 0.0f) {
        if (cDOLabel* text = frame->mpLegend->GetEntryText(entry.mEntry)) text->SetAlphaFade(entry.mTextFade);
      }
    }
    // The entries' widgets are made hidden; the legend shows what was set.
    frame->mpLegend->Refresh();
  }
  AddOwned(page, frame->mpLegend);
  // AddOwned adds with flag 0, but the list has to take the focus, so its add and its clean-up on
  // refusal are written out here.
  if (frame->mpList != nullptr && !page->AddChild(frame->mpList, cDisplayObjectList::kAddWithFocus)) {
    delete frame->mpList;
    frame->mpList = nullptr;
  }

  // Strategies are attached only after the adds: a widget the page refused is null by now, so no
  // slide is given to a deleted object.
  if (frame->mpTitleBar != nullptr) {
    frame->mpTitleZoom =
        new (std::nothrow) cDSSlideAndZoom(kSlideSeconds, 0.0f, 0.0f, 0.001f, cDSSlideAndZoom::kScaleBoth);
    if (frame->mpTitleZoom != nullptr &&
        !frame->mpTitleBar->AddStrategy(frame->mpTitleZoom, cDisplayObject::kStrategyAtFront)) {
      delete frame->mpTitleZoom;
      frame->mpTitleZoom = nullptr;
    }
  }
  if (frame->mpList != nullptr) {
    // The x is the list's own, so this slide moves it vertically only, between 1.222222 and
    // mListY.
    frame->mpListSlide = new (std::nothrow) cDSSlide(kListX, kListFromY, 1, kSlideSeconds, cDSSlide::kSlideIn, 0.0f);
    if (frame->mpListSlide != nullptr && !frame->mpList->AddStrategy(frame->mpListSlide, 0)) {
      delete frame->mpListSlide;
      frame->mpListSlide = nullptr;
    }
  }
  if (frame->mpTicker != nullptr) {
    // The y is the ticker's own, so the text runs horizontally. The slide waits for mTriggered,
    // which is set once the first text is in place.
    frame->mpTickerSlide = new (std::nothrow)
        cDSSlide(1.0f, MenuFrame::kTickerY, 1, MenuFrame::kTickerSeconds, cDSSlide::kSlideWhenTriggered, 0.0f);
    if (frame->mpTickerSlide != nullptr && !frame->mpTicker->AddStrategy(frame->mpTickerSlide, 0)) {
      delete frame->mpTickerSlide;
      frame->mpTickerSlide = nullptr;
    }
  }
  frame->RestartTicker(values.mFirstDescription);
  if (frame->mpTickerSlide != nullptr) frame->mpTickerSlide->mTriggered = 1;
  page->mZedOffset = kZed;
}

// Replaces the text, position and width but leaves the slide's progress alone; ShowDescription and
// LoopTicker rewind that. A null description leaves the ticker with null text and a width of 0.
void MenuFrame::RestartTicker(const char* description) {
  if (mpTicker == nullptr) return;
  mpTickerText = MenuString(description);
  mpTicker->SetText(mpTickerText);
  float width = 0.0f;
  if (cTextRenderer* r = GetTextRenderer(); r != nullptr && mpTickerText != nullptr) {
    // Measuring depends on the renderer's current font and scale, so both are set first; the scale
    // has to match the label's or the width would not fit the drawn text. They stay set
    // afterwards.
    r->mpFont = r->GetFontRegister(0);
    r->mXScale = r->mYScale = kTickerScale;
    cTextRenderer::Bounds bounds;
    if (r->MeasureText(mpTickerText, &bounds)) width = bounds.mWidth;
  }
  mpTicker->SetPosition(kTickerX, kTickerY);
  mpTicker->SetSize(width, kTickerHeight);
  if (mpTicker->mpTextStrategy != nullptr) mpTicker->mpTextStrategy->SetTextSize(kTickerScale);
}

// Rewinds the slide, swaps the text and only then triggers, so the new run begins with the new
// description at full alpha.
void MenuFrame::ShowDescription(const char* description) {
  if (mpTickerSlide != nullptr) {
    mpTickerSlide->mProgress = 0.0f;
    mpTickerSlide->mAlphaFactor = 1.0f;
  }
  RestartTicker(description);
  if (mpTickerSlide != nullptr) mpTickerSlide->mTriggered = 1;
}

// Progress strictly between 0 and 1 means a run is under way and is left alone: 0.4 changes
// nothing, 1.0 goes back to 0 and is triggered again. The comparison is exact, so it relies on the
// slide stopping precisely on its end values.
void MenuFrame::LoopTicker() {
  if (mpTickerSlide != nullptr && (mpTickerSlide->mProgress == 0.0f || mpTickerSlide->mProgress == 1.0f)) {
    mpTickerSlide->mProgress = 0.0f;
    mpTickerSlide->mAlphaFactor = 1.0f;
    mpTickerSlide->mTriggered = 1;
  }
}

// Disables the strategies without deleting them, so the frame's pointers stay usable. The casts
// give the braced list a single element type.
void MenuFrame::StopSlides() {
  for (cDisplayStrategy* strategy :
       {static_cast<cDisplayStrategy*>(mpTickerSlide), static_cast<cDisplayStrategy*>(mpListSlide),
        static_cast<cDisplayStrategy*>(mpTitleZoom)}) {
    if (strategy != nullptr) strategy->SetEnabled(false);
  }
}
