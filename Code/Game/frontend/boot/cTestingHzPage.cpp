// The 50/60 Hz page: its three modes and the countdown.
#include "frontend/boot/cTestingHzPage.h"

#include <initializer_list>
#include <new>

#include "Kiln/DebugOutput.h"
#include "audio/GameSoundSystem.h"
#include "core/shell/Shell.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"

namespace {

// Runs the display-mode page as a small machine of three modes: question, test and confirmation.
// SetMode is the one place that changes the mode, and it brings the texts, the countdown and the
// legend into line. From the question, X starts the test and A asks for confirmation; both of
// those modes count down in Update and fall back to the question. Messages leave the page in two
// cases only: A in the confirmation and B in the question.
constexpr const char* kBackground = "gui/bground_texture4";
constexpr int32_t kLegendX = 5;
constexpr int32_t kLegendB = 6;
constexpr int32_t kLegendA = 7;
const cARGB kTitleColour{1.0f, 0.463f, 0.008f, 1.0f};
const cARGB kModeColour{1.0f, 0.914f, 0.651f, 1.0f};
const cARGB kHighlight{1.0f, 0.757f, 0.012f, 1.0f};

int32_t StringIdOf(const char* name) {
  StringTable* table = GetStringTable();
  return table != nullptr ? table->FindIndexByName(name) : -1;
}

// Null comes back only when there is no table; an unknown name still yields a text, since the
// table answers id -1 with one of its fixed strings.
const char* StringOf(const char* name) {
  StringTable* table = GetStringTable();
  return table != nullptr ? table->GetString(table->FindIndexByName(name)) : nullptr;
}

// A label from a pixel rectangle of the 640 x 480 screen.
cDOLabel* AddLabel(cDisplayObject* page, float x, float y, float w, float h, const char* id, float scale,
                   uint32_t flags, uint32_t align, int32_t font, const cARGB& colour) {
  cRect rect{x, y, w, h};
  PixelRectToScreenRect(&rect, kLayoutWidth, kLayoutHeight);
  cDOLabel* label = new (std::nothrow) cDOLabel(rect, id, scale, flags);
  if (label == nullptr) return nullptr;
  // A label without a text strategy is still added, but keeps its default layout, font and colour.
  if (label->mpTextStrategy != nullptr) {
    label->mpTextStrategy->mLayout = align;
    label->mpTextStrategy->SetFontRegister(font);
    label->mpTextStrategy->mTopColour = label->mpTextStrategy->mBottomColour = colour;
  }
  // On refusal the label is still owned here, so it is deleted, and the caller stores null.
  if (!page->AddChild(label, 0)) {
    delete label;
    return nullptr;
  }
  return label;
}

// Unlike AddLabel this does no conversion: CreateSpriteWidget is handed the pixel values as they
// are.
cDOWidget* AddSprite(cDisplayObject* page, float x, float y, float w, float h, const char* id, const char* texture) {
  cDOWidget* widget = CreateSpriteWidget(x, y, w, h, id, texture, nullptr);
  if (widget == nullptr) return nullptr;
  if (!page->AddChild(widget, 0)) {
    delete widget;
    return nullptr;
  }
  widget->SetVisible(true);
  return widget;
}

}  // namespace

cTestingHzPage::cTestingHzPage(const char* pageID) : cFrontEndPage(pageID, false) {
  SetBackground(kBackground);
  // No member keeps the title, because its text is the same in all three modes.
  if (cDOLabel* title = AddLabel(this, 20.0f, 40.0f, 590.0f, 37.0f, kTitleTextID, 0.75f, 0, 0, 0, kTitleColour)) {
    title->SetText(StringOf("DISPLAYHZTITLE"));
  }
  mpFrame = AddSprite(this, 110.0f, 93.0f, 424.0f, 297.0f, "ID_FRAME", "gui/bground_virtualkeyboard");
  mpClock = AddSprite(this, 260.0f, 269.0f, 128.0f, 128.0f, "ID_RIGHTARROW", "gui/deportation_clock");
  mpModeText =
      AddLabel(this, 135.0f, 118.0f, 378.0f, 59.0f, "ID_TOPTEXTBOX", 0.75f, cDSText::kWrap, 0x21, 1, kModeColour);
  mpReturnText =
      AddLabel(this, 135.0f, 187.0f, 378.0f, 59.0f, "ID_TOPTEXTBOX", 0.75f, cDSText::kWrap, 0x21, 1, kHighlight);
  if (mpReturnText != nullptr) {
    // Set once; from here on SetMode only shows or hides this text.
    mpReturnText->SetText(StringOf("AUTORETURNHZ"));
    mpReturnText->SetVisible(false);
  }
  mpCountLabel = AddLabel(this, 296.0f, 306.0f, 53.0f, 54.0f, "ID_ICONTEXTBOX", 0.85f, 0, 0x11, 1, kHighlight);
  if (mpCountLabel != nullptr) mpCountLabel->SetText(mCountText);
  mpLegend = new (std::nothrow) cButtonLegend(this);
  if (mpLegend != nullptr && !AddChild(mpLegend, 0)) {
    delete mpLegend;
    mpLegend = nullptr;
  }
  // Has to come last: SetMode fills the labels and the legend made above, and would skip any that
  // were still null.
  SetMode(kQuestion);
}

void cTestingHzPage::SetMode(int32_t mode) {
  mMode = mode;
  // Every change of mode restarts the countdown, so the confirmation gets its full time even when
  // a test was partly run.
  mCount = kCountFrom;
  mCountTimer = kCountSeconds;
  // Writes one character, so the count must stay within 0 to 9: a count of 7 gives '7'. The rest
  // of the buffer is left alone and must already hold the end zero.
  mCountText[0] = char('0' + mCount);
  // True for the confirmation as well as the test, so the clock, the return notice and the digit
  // show in both.
  const bool testing = mode != kQuestion;
  const char* text = mode == kQuestion ? "DISPLAYHZ" : (mode == kTest ? "TESTINGHZ" : "CONFIRMHZ");
  DebugPrintf("Display mode page: %s\n", text);
  if (mpModeText != nullptr) mpModeText->SetText(StringOf(text));
  // The casts give the three pointers one common type, which the braced list needs.
  for (cDisplayObject* shown : {static_cast<cDisplayObject*>(mpClock), static_cast<cDisplayObject*>(mpReturnText),
                                static_cast<cDisplayObject*>(mpCountLabel)}) {
    if (shown != nullptr) shown->SetVisible(testing);
  }
  if (mpCountLabel != nullptr) mpCountLabel->SetText(mCountText);
  // The legend is handled last, so a page without one still has its mode, texts and countdown set.
  if (mpLegend == nullptr) return;
  switch (mode) {
    case kQuestion:
      mpLegend->SetEntry(kLegendA, StringIdOf("YES"), true);
      mpLegend->SetEntry(kLegendB, StringIdOf("NO"), true);
      mpLegend->SetEntry(kLegendX, StringIdOf("TEST60HZ"), true);
      break;
    case kTest:
      // The entries given false match presses that change nothing in this mode: OnAccept has no
      // case for the test, and X acts only in the question.
      mpLegend->SetEntry(kLegendA, StringIdOf("YES"), false);
      mpLegend->SetEntry(kLegendB, StringIdOf("BACK"), true);
      mpLegend->SetEntry(kLegendX, StringIdOf("TEST60HZ"), false);
      break;
    // Covers the confirmation, where A now means confirm and B leads back to the question.
    default:
      mpLegend->SetEntry(kLegendA, StringIdOf("CONFIRM"), true);
      mpLegend->SetEntry(kLegendB, StringIdOf("BACK"), true);
      mpLegend->SetEntry(kLegendX, StringIdOf("TEST60HZ"), false);
      break;
  }
  mpLegend->Refresh();
}

UpdateResult cTestingHzPage::Update(float dt) {
  mbInputReady = 1;
  if (mMode != kQuestion) {
    mCountTimer -= dt;
    // At most one count is taken per update, and the timer restarts in full without carrying the
    // overshoot. From a count of 2, the first expiry shows 1 and the second reaches 0, which is
    // never drawn: SetMode returns to the question and resets the count.
    if (mCountTimer <= 0.0f) {
      --mCount;
      mCountTimer = kCountSeconds;
      if (mCount <= 0) {
        SetMode(kQuestion);
      } else {
        mCountText[0] = char('0' + mCount);
        if (mpCountLabel != nullptr) mpCountLabel->SetText(mCountText);
      }
    }
  }
  return cFrontEndPage::Update(dt);
}

void cTestingHzPage::Render(const cDisplayContext& context) {
  cFrontEndPage::Render(context);
  if (mpLegend != nullptr) mpLegend->Layout();
}

bool cTestingHzPage::HandleInput(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  // Just presses reach the switch, so letting go of A cannot count as a second accept.
  if (event.mPressed == 0) return cDisplayObject::HandleInput(event);
  GameSoundSystem* sound = GetGameSoundSystem();
  switch (event.mAction) {
    case kActionSelect:
      if (sound != nullptr) sound->PlayUIAccept();
      return OnAccept(event);
    case kActionCancel:
      if (sound != nullptr) sound->PlayUIAccept();
      return OnBack(event);
    case kActionSquareBlue:
      if (sound != nullptr) sound->PlayUIAccept();
      // Only the question can start a test; in the other modes the press is used up without
      // restarting the countdown.
      if (mMode == kQuestion) SetMode(kTest);
      return true;
    default: return true;
  }
}

void cTestingHzPage::Post(uint32_t code, const InputEvent& event) {
  // The local keeps the sender's text alive until SendMessage returns.
  const cGenString sender(mID);
  SendMessage(cDisplayMessage(sender.Text(), code, event.mPlayer, 0, 0, 0.0f, sender.Text()), 0);
}

// Takes two presses to accept: the first moves the question to the confirmation, the second posts
// kCodeAccept. In the test neither branch runs, yet the event still counts as handled.
bool cTestingHzPage::OnAccept(const InputEvent& event) {
  if (mMode == kQuestion)
    SetMode(kConfirmation);
  else if (mMode == kConfirmation)
    Post(kCodeAccept, event);
  return true;
}

// B leaves the page only from the question, by posting kCodeBack. From the test or the
// confirmation it just returns to the question, and the state hears nothing.
bool cTestingHzPage::OnBack(const InputEvent& event) {
  if (mMode == kQuestion)
    Post(kCodeBack, event);
  else
    SetMode(kQuestion);
  return true;
}
