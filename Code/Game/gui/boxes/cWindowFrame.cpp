// The race-result window: its build, the body's wrap and its modal run.
#include "gui/boxes/cWindowFrame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "Kiln/DebugOutput.h"
#include "core/shell/Shell.h"
#include "gui/base/Base.h"
#include "gui/boxes/ModalHooks.h"
#include "gui/boxes/RaceText.h"
#include "gui/strategies/Strategies.h"
#include "gui/text/Text.h"
#include "gui/widgets/Widgets.h"

namespace {

// Turns the side edges upright. Their table rectangles are the ones before the turn: the left edge
// is 202 wide and 11 high at (18, 208), so its centre is (119, 213.5), and a quarter turn about
// that centre spans y 112.5 to 314.5, the gap between the two left corners.
constexpr float kQuarterTurn = 1.5707964f;
constexpr uint32_t kButtonA = 0x80000010u;
constexpr uint32_t kButtonStart = 0x80000002u;
constexpr float kOrange[4] = {1.0f, 0.463f, 0.008f, 1.0f};
constexpr float kGold[4] = {0.933f, 0.706f, 0.012f, 1.0f};
constexpr float kPromptGrey[4] = {0.847f, 0.886f, 0.886f, 1.0f};

struct PieceSpec {
  const char* id;
  const char* frame;
  float x, y, w, h;
  bool rotated;
};

// In the order they are made.
struct MadePiece {
  // The index into mpPieces, kept apart from the row's place in kMade because the two orders
  // differ: the bottom edge is slot 1 but is made fifth.
  int32_t slot;
  PieceSpec spec;
};
constexpr MadePiece kMade[cWindowFrame::kPieces] = {
    {cWindowFrame::kBackground, {"idbground", "bground", 125, 87, 402, 256, false}},
    {cWindowFrame::kTopEdge, {"idtopbar", "topbar", 159, 79, 332, 10, false}},
    {cWindowFrame::kLeftEdge, {"idleftbar", "leftbar", 18, 208, 202, 11, true}},
    {cWindowFrame::kRightEdge, {"rightbar", "rightbar", 429, 208, 203, 12, true}},
    {cWindowFrame::kBottomEdge, {"bottombar", "bottombar", 160, 343, 330, 13, false}},
    {cWindowFrame::kTopLeft, {"idtopleft", "topleft", 116, 80, 43, 33, false}},
    {cWindowFrame::kBottomLeft, {"idbottomleft", "bottomleft", 115, 315, 45, 41, false}},
    {cWindowFrame::kTopRight, {"idtopright", "topright", 491, 79, 46, 33, false}},
    {cWindowFrame::kBottomRight, {"idbottomright", "bottomright", 490, 315, 46, 42, false}},
};

// Accepts a null label, so the constructor can pass on a label that failed to be made before
// testing it. Both gradient ends get the same colour, which gives flat text.
void Colour(cDOLabel* label, const float colour[4], float size, uint32_t layout) {
  if (label == nullptr || label->mpTextStrategy == nullptr) return;
  cDSText* text = label->mpTextStrategy;
  text->SetTextSize(size);
  text->SetFontRegister(1);
  text->mLayout = layout;
  text->mTopColour = text->mBottomColour = cARGB(colour[0], colour[1], colour[2], colour[3]);
}

// Measures with the font and scale the renderer holds at the moment, so the caller sets those
// first. A missing renderer, an empty text or a failed measurement counts as 0, which the wrap
// takes as fitting.
float Width(const char* text) {
  cTextRenderer* r = GetTextRenderer();
  cTextRenderer::Bounds bounds;
  if (r == nullptr || text == nullptr || text[0] == 0 || !r->MeasureText(text, &bounds)) return 0.0f;
  return bounds.mWidth;
}

}  // namespace

// Joins the display manager first, then makes the parts as children of the window. A part that
// could not be made leaves a null pointer, and the other methods test for that before using it.
cWindowFrame::cWindowFrame(float openTime, const char* id) : cDisplayObject(nullptr) {
  mOpenTime = openTime;
  SetID(id);
  if (DisplayManager* manager = DisplayManager::Get()) manager->AddObject(this, cDisplayObjectList::kAddImmediately);
  for (const MadePiece& made : kMade) {
    const PieceSpec& p = made.spec;
    cDOWidget* piece = CreateSpriteWidget(p.x, p.y, p.w, p.h, p.id, kAtlas, p.frame);
    mpPieces[made.slot] = piece;
    if (piece == nullptr) continue;
    if (p.rotated && piece->mpSprite != nullptr) piece->mpSprite->mRotation = kQuarterTurn;
    AddChild(piece, 0);
    // The background is left out here because Tick shows it, first through the call that ends this
    // constructor.
    if (made.slot != kBackground) piece->SetVisible(true);
  }
  mpTitle = CreateTextLabel(140.0f, 102.0f, 374.0f, 45.0f, 1, 1.0f, "", "idPadRemovedTitle");
  Colour(mpTitle, kOrange, 1.0f, 1);
  if (mpTitle != nullptr) AddChild(mpTitle, 0);
  // The four lines start at y 158, 189.5, 221 and 252.5; the last ends at 284, above the prompt at
  // 298.
  for (int32_t i = 0; i < kLines; ++i) {
    mpLines[i] = CreateTextLabel(140.0f, 158.0f + float(i) * 31.5f, 374.0f, 31.5f, 1, 0.55f, "", "idTextLine");
    Colour(mpLines[i], kGold, 0.55f, 1);
    if (mpLines[i] == nullptr) continue;
    AddChild(mpLines[i], 0);
    mpLines[i]->SetVisible(true);
    mpLines[i]->SetText(mLineTexts[i]);
  }
  // The prompt label is constructed directly, so its pixel rectangle has to be converted to screen
  // space by hand.
  cRect prompt(140.0f, 298.0f, 374.0f, 37.0f);
  PixelRectToScreenRect(&prompt, 640.0f, 480.0f);
  mpPrompt = new (std::nothrow) cDOLabel(prompt, "ID_", 0.55f, cDSText::kMarkup);
  if (mpPrompt != nullptr) {
    mpPrompt->SetText(BoxString("SELECT_BUTTON"));
    Colour(mpPrompt, kPromptGrey, 0.55f, 0x11);
    mpPrompt->SetVisible(false);
    AddChild(mpPrompt, 0);
  }
  // With the fade clock at 0 this gives every part alpha 0, so the window starts out transparent.
  Tick(0.0f);
}

const char* cWindowFrame::GetLineText(int32_t line) const { return line >= 0 && line < kLines ? mLineTexts[line] : ""; }

void cWindowFrame::SetTitle(const char* text) {
  if (mpTitle != nullptr) mpTitle->SetText(text != nullptr ? text : "");
}

// The result tells whether the line exists, not whether it has a label: SetBodyText relies on it
// to count lines.
bool cWindowFrame::Flush(int32_t line) {
  if (line < 0 || line >= kLines) return false;
  if (mpLines[line] != nullptr) mpLines[line]->SetText(mLineTexts[line]);
  return true;
}

// Text past 255 bytes is cut. The length in use is at most 255, so the size passed on is at least
// 1 and the line stays terminated.
void cWindowFrame::Append(int32_t line, const char* text) {
  if (line < 0 || line >= kLines) return;
  const size_t used = std::strlen(mLineTexts[line]);
  std::snprintf(mLineTexts[line] + used, size_t(kLineBytes) - used, "%s", text);
}

// Greedy wrap: each word goes on the current line if it fits, else on the next. The line buffers
// are emptied before text is copied, so text must not point into them.
void cWindowFrame::SetBodyText(const char* text) {
  for (char* line : mLineTexts) line[0] = 0;
  mCurrentLine = 0;
  if (cTextRenderer* r = GetTextRenderer()) {
    r->mpFont = r->GetFontRegister(1);
    r->mXScale = r->mYScale = 0.5f;
  }
  // A private copy, since the loop writes terminators into it; text beyond 1023 bytes is dropped.
  char words[kLineBytes * kLines];
  std::snprintf(words, sizeof(words), "%s", text != nullptr ? text : "");
  char* next = words;
  int32_t line = 0;
  while (line < mLineCount) {
    while (*next == ' ') ++next;
    if (*next == 0) break;
    char* word = next;
    while (*next != 0 && *next != ' ' && *next != '\n') ++next;
    const bool lineFeed = *next == '\n';
    // Ends the word in place and steps past its separator. At the end of the text next stays on
    // the terminator, so the next round leaves the loop.
    if (*next != 0) *next++ = 0;
    // A line of width 1.0 takes a word of 0.15 (1.15) but sends one of 0.2 (1.2) to the next line.
    // The line's width includes the space after its last word.
    if (Width(word) + Width(mLineTexts[line]) > kWrapWidth) {
      Flush(line);
      if (++line >= mLineCount) break;
    }
    Append(line, word);
    Append(line, " ");
    // A line feed ends the line after its word. Two in a row yield an empty word, and so a blank
    // line.
    if (lineFeed) {
      Flush(line);
      if (++line >= mLineCount) break;
    }
  }
  if (Flush(line)) ++line;
  mCurrentLine = line;
}

// Fills the body and leaves mCurrentLine on the line after the time heading, so it must run before
// SetTimeLine. A position outside 1 to 6 gets no place name.
void cWindowFrame::ShowPosition(int32_t position) {
  char text[64];
  size_t used = 0;
  auto add = [&text, &used](const char* piece) {
    if (used + 1 >= sizeof(text)) return;
    const int written = std::snprintf(text + used, sizeof(text) - used, "%s", piece);
    // snprintf returns the length it wanted, not what it wrote. With 50 bytes used and a piece of
    // 30, the sum of 80 is held to 63, and later pieces are refused.
    if (written > 0) used = std::min(sizeof(text) - 1, used + size_t(written));
  };
  text[0] = 0;
  if (position == 1) {
    add(BoxString("ENDRACE_CONGRATULATIONS"));
    add(" ");
  }
  add(BoxString("ENDRACE_YOUCAME"));
  add(" ");
  if (position >= 1 && position <= 6) {
    char name[16];
    std::snprintf(name, sizeof(name), "RACEPOS%d", int(position));
    add(BoxString(name));
  }
  SetBodyText(text);
  // A heading that wrapped further loses its extra lines, so that the time
  // heading and the time stay on the window.
  if (mCurrentLine > kHeadingLines) {
    for (int32_t i = kHeadingLines; i < kLines; ++i) {
      mLineTexts[i][0] = 0;
      Flush(i);
    }
    mCurrentLine = kHeadingLines;
  }
  if (mCurrentLine >= kLines) return;
  std::snprintf(mLineTexts[mCurrentLine], kLineBytes, "%s", BoxString("ENDRACE_OVERALLTIME"));
  Flush(mCurrentLine);
  ++mCurrentLine;
}

// Overwrites the same line on each call, so a running time can be shown by calling it repeatedly.
void cWindowFrame::SetTimeLine(float seconds) {
  if (mCurrentLine < 0 || mCurrentLine >= kLines) return;
  FormatRaceTime(seconds, mLineTexts[mCurrentLine], kLineBytes, true);
  Flush(mCurrentLine);
}

void cWindowFrame::Tick(float dt) {
  cDisplayObject::Update(dt);
  // Alpha is the clock in seconds held at 1: after 0.25 s it is 0.25, and from one second on the
  // window is opaque.
  if (mFadeClock >= 0.0f) mFadeClock += dt;
  const float alpha = mFadeClock < 1.0f ? mFadeClock : 1.0f;
  mAlpha = alpha;
  for (cDisplayObject* child : {static_cast<cDisplayObject*>(mpTitle), static_cast<cDisplayObject*>(mpPrompt)})
    if (child != nullptr) child->mAlpha = alpha;
  for (cDisplayObject* child : mpPieces)
    if (child != nullptr) child->mAlpha = alpha;
  for (cDisplayObject* child : mpLines)
    if (child != nullptr) child->mAlpha = alpha;
  if (alpha >= 1.0f && mpPrompt != nullptr) mpPrompt->SetVisible(true);
  mShownAmount = 1.0f;
  if (mpPieces[kBackground] != nullptr) mpPieces[kBackground]->SetVisible(true);
  if (mpPieces[kTopEdge] != nullptr) mpPieces[kTopEdge]->SetVisible(true);
  if (mpTitle != nullptr && mShownAmount > 0.0f) mpTitle->SetVisible(true);
  mRunningTime += dt;
}

// Restarts the fade, then runs modal frames until HandlePads or OnHostQuit clears mRunning.
// Nothing sets mRunning again, so a window runs once.
int32_t cWindowFrame::RunModal() {
  mFadeClock = 0.0f;
  ModalMuteStreams();
  ModalStopVibration(-1);
  ModalOpen();
  while (mRunning != 0) ModalFrame(*this);
  for (cDisplayObject* part : mpPieces)
    if (part != nullptr) part->SetVisible(false);
  if (mpTitle != nullptr) mpTitle->SetVisible(false);
  for (cDisplayObject* part : mpLines)
    if (part != nullptr) part->SetVisible(false);
  // The window's own fields are not used after this call, as the manager may delete it from here
  // on.
  ModalClose(this);
  ModalRestoreStreams();
  return 1;
}

// The first port with a press wins and the loop stops there, so two pads pressed in one frame give
// one cue and one dismissal.
void cWindowFrame::HandlePads(float) {
  if (mDismissed != 0) return;
  for (uint32_t port = 0; port < 4; ++port) {
    if (ReadButtonState(PadBinding{port, kButtonA}) != kButtonPressed &&
        ReadButtonState(PadBinding{port, kButtonStart}) != kButtonPressed)
      continue;
    PlayModalCue(ModalCue::kAccept);
    DebugPrintf("Result window: dismissed by port %u after %.2f s\n", port, static_cast<double>(mRunningTime));
    mDismissed = 1;
    mRunning = 0;
    return;
  }
}

// Ends the loop as a press does but without the cue; RunModal still returns 1.
void cWindowFrame::OnHostQuit() {
  mDismissed = 1;
  mRunning = 0;
}

void cWindowFrame::DrawBox() { ModalDrawBox(this); }
