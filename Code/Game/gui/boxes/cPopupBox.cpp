// The popup box: layout by the open amount, the message wrap, the modal run.
#include "gui/boxes/cPopupBox.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Kiln/DebugOutput.h"
#include "core/shell/Shell.h"
#include "gui/boxes/ModalHooks.h"
#include "gui/strategies/Strategies.h"
#include "gui/text/Text.h"
#include "gui/widgets/Widgets.h"

namespace {

constexpr float kCream[4] = {0.949f, 0.863f, 0.663f, 1.0f};
// The menus' highlighted item.
constexpr float kHighlight[4] = {1.0f, 0.757f, 0.0118f, 1.0f};
constexpr float kTitleSize = 0.6f;
constexpr float kAnswerSize = 0.6f;
// Update writes the half period out as 0.25 when it shapes the pulse, so a change here needs the
// same change there.
constexpr float kPulsePeriod = 0.5f;
// The most the open amount moves in one frame.
constexpr float kMaxOpenStep = 0.1f;
constexpr float kCentreX = 320.0f, kCentreY = 240.0f;

constexpr uint32_t kAcceptCode = 0x80000012u;
constexpr uint32_t kPadUpCode = 0x80000080u;
constexpr uint32_t kPadDownCode = 0x80002000u;
constexpr uint32_t kStickUpCode = 0x40040000u;
constexpr uint32_t kStickDownCode = 0x40080000u;

// Shared by all popups and read twice: LayoutMessage measures words with it, and Update sizes the
// lines with it every frame. Set it before SetMessage, because a later change resizes the lines
// without wrapping them again.
float sLineTextScale = 0.5f;
// The one message buffer all popups lay out from.
char sMessage[cPopupBox::kMessageBytes];

// Top and bottom get the same colour, so the text is flat with no gradient. A missing label or
// strategy is skipped, which lets callers pass widgets that failed to build.
void Colour(cDOLabel* label, const float* c) {
  if (label != nullptr && label->mpTextStrategy != nullptr)
    label->mpTextStrategy->mTopColour = label->mpTextStrategy->mBottomColour = cARGB(c[0], c[1], c[2], c[3]);
}

void Size(cDOLabel* label, float size) {
  if (label != nullptr && label->mpTextStrategy != nullptr) label->mpTextStrategy->SetTextSize(size);
}

// Scales a rectangle given at its full-size screen position about the screen centre. At a = 0 it
// has shrunk to nothing and the object is hidden as well.
void Place(cDisplayObject* object, float x, float y, float w, float h, float a) {
  if (object == nullptr) return;
  object->SetRect(ScaleRectAbout(x, y, w, h, kCentreX, kCentreY, a));
  object->SetVisible(a > 0.0f);
}

// Bytes of text that end on a whole character: a cut inside a character
// goes back to its start.
size_t WholeCharacters(const char* text, size_t bytes) {
  size_t end = 0;
  while (end < bytes && text[end] != 0) {
    const uint8_t lead = uint8_t(text[end]);
    // The lead byte gives the UTF-8 length. A stray continuation byte (0x80 to 0xBF) counts as a
    // character of one byte, so it passes through.
    const size_t length = lead < 0xC0 ? 1 : (lead < 0xE0 ? 2 : (lead < 0xF0 ? 3 : 4));
    if (end + length > bytes) break;
    bool whole = true;
    // Once whole is false the && stops reading, so a terminator in the middle of a character is
    // not read past. A broken character ends the count, and the text after it is left out too.
    for (size_t k = 1; k < length; ++k) whole = whole && (uint8_t(text[end + k]) & 0xC0) == 0x80;
    if (!whole) break;
    end += length;
  }
  return end;
}

// One integer conversion at most: "%" flags, width, then one of "diuxXoc";
// "%%" is a plain percent sign.
bool IsIntegerFormat(const char* format) {
  // The caller passes exactly one int32_t to snprintf, so a format that reads a second argument or
  // another type must not get through. A format with no conversion is fine, since the spare
  // argument is ignored.
  int conversions = 0;
  for (const char* p = format; *p != 0; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p != 0 && std::strchr("-+ #0", *p) != nullptr) ++p;
    while (*p >= '0' && *p <= '9') ++p;
    // strchr also finds the terminator, so a format ending in a bare "%" needs the test for 0
    // first. Precisions and length modifiers end up here as well: "%.2d" and "%ld" are refused.
    if (*p == 0 || std::strchr("diuxXoc", *p) == nullptr) return false;
    if (++conversions > 1) return false;
  }
  return true;
}

}  // namespace

void SetPopupSmallText() { sLineTextScale = 0.45f; }
void SetPopupNormalText() { sLineTextScale = 0.5f; }

cRect ScaleRectAbout(float x, float y, float w, float h, float cx, float cy, float a) {
  // At a = 0.5 about (320, 240), the panel at (131, 79) sized 392 x 308 goes to (225.5, 159.5)
  // sized 196 x 154. The scaling comes before the conversion because the centre is given in
  // pixels.
  cRect rect((x - cx) * a + cx, (y - cy) * a + cy, w * a, h * a);
  ScreenRectToViewport(&rect);
  return rect;
}

cPopupBox::cPopupBox(float openTime, const char* id) : cDisplayObject(nullptr), mOpenTime(openTime) {
  SetID(id);
  if (DisplayManager* manager = DisplayManager::Get()) manager->AddObject(this, cDisplayObjectList::kAddImmediately);
  mpTint = CreateSpriteWidget(0.0f, 0.0f, 640.0f, 480.0f, "idTint", "GUI/gen_tint", nullptr);
  if (mpTint != nullptr) {
    // The sprite itself is solid black; the fade is carried by mAlpha, which Update sets from the
    // open amount.
    if (mpTint->mpSprite != nullptr) mpTint->mpSprite->SetColour(0.0f, 0.0f, 0.0f, 1.0f);
    mpTint->mAlpha = 0.0f;
    AddChild(mpTint, 0);
  }
  mpPanel = CreateSpriteWidget(0.0f, 0.0f, 0.0f, 0.0f, "idBackground", "GUI/popup", nullptr);
  if (mpPanel != nullptr) AddChild(mpPanel, 0);
  mpTitle = CreateTextLabel(0.0f, 0.0f, 0.0f, 0.0f, 1, kTitleSize, "", "idPadRemovedTitle");
  if (mpTitle != nullptr) {
    Colour(mpTitle, kCream);
    if (mpTitle->mpTextStrategy != nullptr) mpTitle->mpTextStrategy->mLayout = 0;
    AddChild(mpTitle, 0);
  }
  // All kLines labels are made although mLineCount starts at 6, so a caller can raise the count
  // afterwards without building more.
  for (cDOLabel*& line : mpLines) {
    line = CreateTextLabel(0.0f, 0.0f, 0.0f, 0.0f, 1, sLineTextScale, "", "idTextLine");
    if (line == nullptr) continue;
    Colour(line, kCream);
    if (line->mpTextStrategy != nullptr) line->mpTextStrategy->mLayout = 0;
    AddChild(line, 0);
  }
  // Nothing is asked yet, so this lays everything out at open amount 0: panel, title and lines in
  // use are hidden.
  Update(0.0f);
}

// The legend is made by RunModal when a prompt is wanted; otherwise the pointer is still null and
// the delete does nothing.
cPopupBox::~cPopupBox() { delete mpLegend; }

void cPopupBox::SetTitle(const char* text) {
  if (mpTitle != nullptr) mpTitle->SetText(text);
}

// Clearing mDone lets the popup open again for a new callback. With a null callback this clause of
// WantsOpen stays false.
void cPopupBox::SetCallback(PopupCallback callback, void* context) {
  mpCallback = callback;
  mpContext = context;
  mDone = 0;
}

bool cPopupBox::SetMessage(const char* text) {
  if (text == nullptr) return false;
  const size_t bytes = std::strlen(text);
  if (bytes >= size_t(kMessageBytes)) {
    DebugPrintf("cPopupBox::SetMessage: a text of %zu bytes refused (at most %d)\n", bytes, kMessageBytes - 1);
    return false;
  }
  std::memcpy(sMessage, text, bytes + 1);
  LayoutMessage(sMessage);
  return true;
}

bool cPopupBox::SetMessageFormatted(const char* format, int32_t value) {
  if (format == nullptr || std::strlen(format) >= size_t(kMessageBytes)) {
    DebugPrintf("cPopupBox::SetMessageFormatted: a format of %d bytes or more refused\n", kMessageBytes);
    return false;
  }
  if (!IsIntegerFormat(format)) {
    DebugPrintf("cPopupBox::SetMessageFormatted: \"%s\" is not a format of one integer; refused\n", format);
    return false;
  }
  // Formatting goes to a local buffer first, so a failed conversion leaves the shared message and
  // the lines as they were.
  char formatted[kMessageBytes];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  // snprintf cuts to the buffer but returns the uncut length, so n serves just to detect an error.
  const int n = std::snprintf(formatted, sizeof formatted, format, value);
#pragma GCC diagnostic pop
  if (n < 0) return false;
  // Cut to the buffer at a character boundary.
  formatted[WholeCharacters(formatted, std::strlen(formatted))] = 0;
  std::memcpy(sMessage, formatted, std::strlen(formatted) + 1);
  LayoutMessage(sMessage);
  return true;
}

// The index is not checked here; LayoutMessage keeps it below the clamped line count. The label
// gets the text of the popup's own string, which outlives the layout buffers.
void cPopupBox::SetLineText(int32_t line, const char* text) {
  mLineTexts[line].Assign(text);
  if (mpLines[line] != nullptr) mpLines[line]->SetText(mLineTexts[line].Text());
}

const char* cPopupBox::GetLine(int32_t index) const {
  return index >= 0 && index < mLineCount ? mLineTexts[index].Text() : nullptr;
}

// Greedy wrap: words gather in current until the next would make the line too wide, then the line
// is stored and the word starts a new one. All lines in use are blanked first, so a shorter
// message leaves nothing of the previous one. Returns the number of lines filled.
int32_t cPopupBox::LayoutMessage(const char* text) {
  const int32_t lines = mLineCount < 0 ? 0 : (mLineCount > kLines ? kLines : mLineCount);
  for (int32_t i = 0; i < lines; ++i) SetLineText(i, "");
  if (text == nullptr || lines == 0) return 0;
  cTextRenderer* renderer = GetTextRenderer();
  // Measuring depends on the renderer's current font and scale, so both are set before the first
  // word. They are not put back afterwards.
  if (renderer != nullptr) {
    if (cFont* font = renderer->GetFontRegister(0)) renderer->mpFont = font;
    renderer->mXScale = renderer->mYScale = sLineTextScale;
  }
  // Without a renderer, or when measuring fails, the width is 0 and lines then break just at line
  // feeds.
  auto measure = [renderer](const char* s) {
    cTextRenderer::Bounds bounds{0.0f, 0.0f, 0.0f};
    return renderer != nullptr && s[0] != 0 && renderer->MeasureText(s, &bounds) ? bounds.mWidth : 0.0f;
  };
  char current[kMessageBytes] = {};
  size_t used = 0;
  int32_t line = 0;
  const char* p = text;
  while (*p != 0 && line < lines) {
    // The next word: up to a space or a line feed.
    const char* start = p;
    while (*p != 0 && *p != ' ' && *p != '\n') ++p;
    // Must be noted before p steps over the separator below.
    const bool lineFeed = *p == '\n';
    char word[kMessageBytes];
    const size_t length =
        WholeCharacters(start, size_t(p - start) < sizeof word - 1 ? size_t(p - start) : sizeof word - 1);
    std::memcpy(word, start, length);
    word[length] = 0;
    if (*p != 0) ++p;
    // Two separators in a row give an empty word, which is skipped, so a run of spaces shrinks to
    // one.
    if (length > 0) {
      // The test for used > 0 keeps a word wider than the line from leaving an empty line before
      // it; it stands on a line of its own and overhangs. kLineWidth equals 338 / 320, where 338
      // is the pixel width Update gives each line, so the two belong together.
      if (used > 0 && measure(word) + measure(current) > kLineWidth) {
        SetLineText(line, current);
        used = 0;
        current[0] = 0;
        // Out of lines: this word and the rest of the message are dropped.
        if (++line >= lines) break;
      }
      // The line holds what fits of the word and its space, cut at a
      // character boundary.
      const size_t room = sizeof current - 1 - used;
      const size_t take = WholeCharacters(word, length < room ? length : room);
      std::memcpy(current + used, word, take);
      used += take;
      if (used < sizeof current - 1) current[used++] = ' ';
      current[used] = 0;
    }
    // A line feed stores the line even when it is empty: "A\n\nB" fills three lines, the middle
    // one blank, and returns 3.
    if (lineFeed) {
      SetLineText(line, current);
      used = 0;
      current[0] = 0;
      ++line;
    }
  }
  // The last line has no separator behind it to store it. A text that ended in a line feed has
  // nothing left here and adds no blank line.
  if (line < lines && used > 0) SetLineText(line++, current);
  return line;
}

// The answer A takes is coloured as the menus' highlighted item, the other
// as their plain items, so a box reads the same way as the menu under it.
void cPopupBox::ColourAnswers() {
  Colour(mpYes, mYesHighlighted != 0 ? kHighlight : kCream);
  Colour(mpNo, mYesHighlighted != 0 ? kCream : kHighlight);
}

// Clearing mAnswered makes the popup want to open again. The labels are made at the first call
// that shows them and reused later with new texts.
void cPopupBox::SetYesNo(uint32_t show, uint32_t highlightNo, const char* yesText, const char* noText) {
  mAnswered = 0;
  mYesNoShown = show;
  mYesHighlighted = highlightNo != 0 ? 0 : 1;
  if (show == 0) {
    if (mpYes != nullptr) mpYes->SetVisible(false);
    if (mpNo != nullptr) mpNo->SetVisible(false);
    return;
  }
  struct Answer {
    // The address of the member, so that the loop can store the label it makes.
    cDOLabel** label;
    const char* text;
    const char* id;
  };
  for (const Answer& answer :
       {Answer{&mpYes, yesText, "IdScalingMessageBoxYes"}, Answer{&mpNo, noText, "IdScalingMessageBoxNo"}}) {
    if (*answer.label != nullptr) {
      (*answer.label)->SetText(answer.text);
      continue;
    }
    // Position and size are placeholders; Update places the answers every frame while they are
    // shown.
    cDOLabel* label = CreateTextLabel(200.0f, 200.0f, 0.0f, 0.0f, 1, kAnswerSize, answer.text, answer.id);
    if (label == nullptr) continue;
    if (label->mpTextStrategy != nullptr) label->mpTextStrategy->mLayout = 0x11;
    AddChild(label, 0);
    *answer.label = label;
  }
  ColourAnswers();
  mPulsePhase = 0.0f;
  Size(mpYes, kAnswerSize);
  Size(mpNo, kAnswerSize);
}

void cPopupBox::ShowYesNo(uint32_t show, uint32_t highlightNo) {
  SetYesNo(show, highlightNo, BoxString("YES"), BoxString("NO"));
}

// Each clause alone holds the popup open. With both a question and a callback, an answer does not
// close it until the callback is done too.
bool cPopupBox::WantsOpen() const {
  return (mYesNoShown != 0 && mAnswered == 0) || (mpCallback != nullptr && mDone == 0) ||
         (mPromptWanted != 0 && mAnswered == 0);
}

UpdateResult cPopupBox::Update(float dt) {
  const UpdateResult result = cDisplayObject::Update(dt);
  const float target = WantsOpen() ? 1.0f : 0.0f;
  // An open time of 0 jumps straight to the target and avoids the division below.
  if (mOpenTime == 0.0f) {
    mOpenAmount = target;
  } else {
    float step = dt / mOpenTime;
    // At 0.2 s a frame of 1/60 s moves about 0.083, but a frame of 0.1 s would move 0.5 and is
    // held to 0.1. A slow frame therefore cannot skip the zoom, which takes at least ten frames.
    if (step > kMaxOpenStep) step = kMaxOpenStep;
    if (mOpenAmount < target) {
      mOpenAmount += step;
      // Within a rounding step of the end counts as there, so that twelve
      // frames of 1/60 s open a 0.2 s popup whatever the float sum does.
      if (mOpenAmount > target - 1e-5f) mOpenAmount = target;
    } else if (mOpenAmount > target) {
      mOpenAmount -= step;
      // Landing exactly on the target matters: RunModal loops until the amount equals 0, and the
      // pads and the callback wait for exactly 1.
      if (mOpenAmount < target + 1e-5f) mOpenAmount = target;
    }
  }
  const float a = mOpenAmount;
  if (mpTint != nullptr) mpTint->mAlpha = 0.5f * a;
  Place(mpPanel, 131.0f, 79.0f, 392.0f, 308.0f, a);
  Place(mpTitle, 157.0f, 122.0f, 338.0f, 32.0f, a);
  Size(mpTitle, kTitleSize * a);
  const int32_t lines = mLineCount < 0 ? 0 : (mLineCount > kLines ? kLines : mLineCount);
  for (int32_t i = 0; i < lines; ++i) {
    Place(mpLines[i], 157.0f, 175.0f + 20.0f * float(i), 338.0f, 20.0f, a);
    Size(mpLines[i], sLineTextScale * a);
  }
  // Place also sets visibility, so placing unasked answers would show again what SetYesNo hid.
  if (mYesNoShown != 0) {
    Place(mpYes, 157.0f, 290.0f, 338.0f, 32.0f, a);
    Place(mpNo, 157.0f, 322.0f, 338.0f, 32.0f, a);
    Size(mpYes, kAnswerSize * a);
    Size(mpNo, kAnswerSize * a);
  }
  mPulsePhase += dt;
  if (mPulsePhase >= kPulsePeriod) mPulsePhase = 0.0f;
  if (mYesNoShown != 0) {
    // A triangle wave: s climbs from 0 to 1 over the first 0.25 s and falls back over the second.
    // A phase of 0.125 and one of 0.375 both give 0.5.
    const float s = mPulsePhase < 0.25f ? mPulsePhase / 0.25f : 1.0f - (mPulsePhase - 0.25f) / 0.25f;
    // Replaces the size set above for the highlighted answer. With mPulseSize 0.15 it swells from
    // 0.6 to 0.69 and back.
    Size(mYesHighlighted != 0 ? mpYes : mpNo, kAnswerSize * (1.0f + mPulseSize * s));
  }
  return result;
}

int32_t cPopupBox::RunModal() {
  if (mPromptWanted != 0) {
    // Drops the legend of an earlier run. If the new one cannot be allocated the pointer is null,
    // and the popup runs without a legend.
    delete mpLegend;
    mpLegend = new (std::nothrow) cButtonLegend(this);
    if (mpLegend != nullptr) {
      StringTable* table = GetStringTable();
      mpLegend->SetEntry(7, table != nullptr ? table->FindIndexByName("SELECT") : -1, true);
      mpLegend->SetEntry(0, -1, true);
      mpLegend->Layout();
    }
  }
  ModalMuteStreams();
  // The end of a run hides the tint, and Update changes just its alpha, so a second run has to
  // show it again.
  if (mpTint != nullptr) mpTint->SetVisible(true);
  ModalStopVibration(-1);
  ModalOpen();
  const char* const answers[2] = {"No", "Yes"};
  if (mYesNoShown != 0) {
    DebugTrace("Popup box: open (%d lines), %s highlighted\n", int(mLineCount), answers[mYesHighlighted != 0]);
  } else {
    DebugTrace("Popup box: open (%d lines)\n", int(mLineCount));
  }
  int32_t frames = 0;
  // The second test keeps frames coming after the answer until the popup has zoomed shut. A shut
  // popup with no question, callback or prompt runs no frame at all.
  for (; WantsOpen() || mOpenAmount != 0.0f; ++frames) ModalFrame(*this);
  if (mYesNoShown != 0) {
    DebugTrace("Popup box: closed after %d frames, answered %s\n", int(frames), answers[mYesHighlighted != 0]);
  } else {
    DebugTrace("Popup box: closed after %d frames\n", int(frames));
  }
  for (cDisplayObject* part : {static_cast<cDisplayObject*>(mpPanel), static_cast<cDisplayObject*>(mpTitle),
                               static_cast<cDisplayObject*>(mpYes), static_cast<cDisplayObject*>(mpNo)})
    if (part != nullptr) part->SetVisible(false);
  for (int32_t i = 0; i < mLineCount && i < kLines; ++i)
    if (mpLines[i] != nullptr) mpLines[i]->SetVisible(false);
  ModalClose(this);
  ModalRestoreStreams();
  if (mpTint != nullptr) mpTint->SetVisible(false);
  // Without a question the result is 1. After a host quit it is whichever answer was highlighted
  // at that moment.
  return mYesNoShown != 0 ? int32_t(mYesHighlighted) : 1;
}

// Runs the callback and returns the frame time, or 0 in the frame in which the callback reports
// that it is done.
float cPopupBox::BeforePads(float dt) {
  if (mpCallback != nullptr && mDone == 0 && mOpenAmount == 1.0f && WantsOpen()) {
    mDone = mpCallback(this, dt, mpContext);
    if (mDone != 0) dt = 0.0f;
  }
  return dt;
}

// Any of the four pads can answer. Moves are handled before the accept, so when both come in one
// frame the accept takes the newly highlighted answer.
void cPopupBox::HandlePads(float) {
  if ((mYesNoShown == 0 && mPromptWanted == 0) || mOpenAmount != 1.0f || mAnswered != 0) return;
  bool accept = false, move = false;
  uint32_t stickUp = 0, stickDown = 0;
  for (uint32_t port = 0; port < 4; ++port) {
    accept = accept || ReadButtonState(PadBinding{port, kAcceptCode}) == kButtonPressed;
    move = move || ReadButtonState(PadBinding{port, kPadUpCode}) == kButtonPressed ||
           ReadButtonState(PadBinding{port, kPadDownCode}) == kButtonPressed;
    if (ReadPadValue(PadBinding{port, kStickUpCode}) >= 0.5f) stickUp = 1;
    if (ReadPadValue(PadBinding{port, kStickDownCode}) >= 0.5f) stickDown = 1;
  }
  // The stick counts when it crosses 0.5, not while it is held: at 0.7 for three frames it moves
  // once, and it must drop below 0.5 before it moves again.
  move = move || (stickUp != 0 && mPrevStickUp == 0) || (stickDown != 0 && mPrevStickDown == 0);
  mPrevStickUp = stickUp;
  mPrevStickDown = stickDown;
  if (move && mYesNoShown != 0) {
    PlayModalCue(ModalCue::kNavigate);
    // With two answers, up and down both simply swap the highlight.
    mYesHighlighted = mYesHighlighted != 0 ? 0 : 1;
    ColourAnswers();
    mPulsePhase = 0.0f;
    Size(mpYes, kAnswerSize);
    Size(mpNo, kAnswerSize);
  }
  if (accept) {
    PlayModalCue(ModalCue::kAccept);
    mAnswered = 1;
  }
}

void cPopupBox::UpdateBox(float dt) { Update(dt); }

void cPopupBox::DrawBox() {
  if (mpLegend != nullptr && mPromptWanted != 0) mpLegend->Refresh();
  ModalDrawBox(this);
}

// Setting both flags makes every clause of WantsOpen false, and with an open time of 0 the next
// Update puts the open amount at 0, which ends the loop in RunModal.
void cPopupBox::OnHostQuit() {
  // Ends as done, and shuts at once: a host that ends the run may no longer
  // advance the clock that the zoom needs.
  mDone = 1;
  mAnswered = 1;
  mOpenTime = 0.0f;
}
