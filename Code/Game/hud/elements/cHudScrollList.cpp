// The message scroll list: its build, the word wrap and the arrows.
#include "hud/elements/cHudScrollList.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "core/shell/Shell.h"
#include "gui/base/Base.h"
#include "gui/boxes/Boxes.h"
#include "gui/strategies/Strategies.h"
#include "gui/text/Text.h"
#include "gui/widgets/Widgets.h"

namespace {

// Shows a message as a list of word-wrapped lines on a strip, with scroll arrows and a button
// legend. Build makes the parts once and leaves them hidden; SetItems wraps the text into mpLines,
// rebuilds the list from those lines and shows it. HandleInput moves the selection and notes the
// direction and a highlight time, and Update turns these into arrow visibility and a dimmed row
// each frame. Scrolling needs at least three lines, and stepping down stops at the last line but
// one.
constexpr float kCream[4] = {0.949f, 0.863f, 0.663f, 1.0f};
constexpr float kOrange[4] = {1.0f, 0.463f, 0.008f, 1.0f};
constexpr float kGold[4] = {0.933f, 0.706f, 0.012f, 1.0f};
constexpr float kLightGold[4] = {0.937f, 0.82f, 0.549f, 1.0f};
constexpr int32_t kLegendA = 7;
constexpr int32_t kLegendUpDown = 12;
constexpr const char* kWhite = "Init\\White";

// The arrow starts hidden, since Update decides each frame which arrows show. It may be null, so
// callers go through Show.
cDOWidget* Arrow(cDisplayObject* owner, float y, const char* id, float rotation, const float colour[4]) {
  cDOWidget* arrow = CreateSpriteWidget(303.0f, y, 16.0f, 16.0f, id, "GUI\\fe_arrow", nullptr);
  if (arrow == nullptr) return nullptr;
  if (arrow->mpSprite != nullptr) {
    arrow->mpSprite->mRotation = rotation;
    // Through the byte colour and back, as the sprite stores it.
    const cARGB bytes(colour[0], colour[1], colour[2], colour[3]);
    arrow->mpSprite->mColour = bytes;
  }
  owner->AddChild(arrow, 0);
  arrow->SetVisible(false);
  return arrow;
}

void Show(cDisplayObject* object, bool shown) {
  if (object != nullptr) object->SetVisible(shown);
}

int32_t StringId(const char* name) {
  StringTable* table = GetStringTable();
  return table != nullptr ? table->FindIndexByName(name) : -1;
}

// Uses whatever font and scale the renderer holds, so WrapText sets them first. A failed
// measurement gives 0, which never reaches a positive wrap width; lines then end only at line
// feeds or when the buffer is full.
float Measure(const char* text) {
  cTextRenderer* r = GetTextRenderer();
  cTextRenderer::Bounds bounds;
  return r != nullptr && r->MeasureText(text, &bounds) ? bounds.mWidth : 0.0f;
}

// Bytes of the UTF-8 sequence that starts with c (1 for a stray byte).
int32_t SequenceBytes(unsigned char c) {
  if (c >= 0xF0 && c < 0xF8) return 4;
  if (c >= 0xE0) return c < 0xF0 ? 3 : 1;
  if (c >= 0xC0) return 2;
  return 1;
}

// Bytes of the markup tag at p: up to and including "]!" and the character
// after it; 0 when p starts no tag.
int32_t TagBytes(const char* p) {
  if (p[0] != '!' || p[1] != '[') return 0;
  const char* close = std::strstr(p + 2, "]!");
  if (close == nullptr) return int32_t(std::strlen(p));
  const char* end = close + 2;
  if (*end != 0) end += SequenceBytes(static_cast<unsigned char>(*end));
  return int32_t(end - p);
}

}  // namespace

cHudScrollList::cHudScrollList() : cDisplayObject(nullptr) { Build(); }

// Only the legend and the line buffer are freed here; the slide strategy and the child widgets
// were handed to the display object in Build.
cHudScrollList::~cHudScrollList() {
  delete mpLegend;
  delete[] mpLines;
}

void cHudScrollList::Build() {
  mpLegend = new (std::nothrow) cButtonLegend(this);
  if (mpLegend != nullptr) {
    mpLegend->SetEntry(kLegendA, StringId("SELECT"), true);
    mpLegend->SetEntry(kLegendUpDown, -1, true);
    if (cDOWidget* icon = mpLegend->GetEntryIcon(kLegendA)) icon->SetAlphaFade(0.3f);
    if (cDOLabel* text = mpLegend->GetEntryText(kLegendA)) text->SetAlphaFade(0.3f);
    if (cDOWidget* icon = mpLegend->GetEntryIcon(kLegendUpDown)) icon->SetAlphaFade(0.3f);
    mpLegend->SetEntry(kLegendA, StringId("SELECT"), false);
    mpLegend->SetEntry(kLegendUpDown, -1, false);
  }
  // Slides in from the strip's height (180 pixels) below the screen.
  mpSlide = new (std::nothrow) cDSSlide(-1.0f, -1.0f - 180.0f / 240.0f, 1, 0.3f, cDSSlide::kSlideInAndOut, 0.0f);
  // A slide that could not be added still belongs to this code, so it is deleted and the pointer
  // cleared.
  if (mpSlide != nullptr && !AddStrategy(mpSlide, kStrategyAtFront)) {
    delete mpSlide;
    mpSlide = nullptr;
  }
  mpStrip = new (std::nothrow)
      cDOWidget(cRect(-1.0f, -1.0f, 2.0f, 0.5f), "ID_CBAR_BOTTOM", "GUI/torn_strip", 2.0f, 1.0f, 1.0f);
  if (mpStrip != nullptr) {
    AddChild(mpStrip, 0);
    mpStrip->SetVisible(false);
  }
  mpList = new (std::nothrow) cPlainMenuList(0, cRect(-0.4075f, -0.705f, 0.75f, 0.17f), 3, 0, 0.05f, 1);
  if (mpList != nullptr) {
    mpList->SetID("ID_SCROLLING_PIC");
    mpList->Build(kWhite, 1, 0.0f, 64.0f, 64.0f, 3);
    mpList->mOpaqueSprite = 1;
    AddChild(mpList, 0);
    mpList->SetVisible(false);
  }
  // One texture serves both directions: three quarters of a turn for up, one quarter for down.
  // Each highlight lies exactly over its plain arrow, so Update shows one of the two at a time.
  mpUpArrow = Arrow(this, 365.0f, "ID_UPARROW", 4.712389f, kCream);
  mpUpHighlight = Arrow(this, 365.0f, "ID_UPARROWHIGHLIGHT", 4.712389f, kOrange);
  mpDownArrow = Arrow(this, 446.0f, "ID_DOWNARROW", 1.5707964f, kCream);
  mpDownHighlight = Arrow(this, 446.0f, "ID_DOWNARROWHIGHLIGHT", 1.5707964f, kOrange);
  mZedOffset = -1.0f;
  mTakesUnfocusedInput = 1;
}

// Gives an empty string, not null, for an index out of range. The pointer leads into mpLines,
// whose text the next WrapText overwrites.
const char* cHudScrollList::GetLine(int32_t i) const {
  return mpLines != nullptr && i >= 0 && i < mLineCount ? mpLines[i] : "";
}

// Splits the text into at most kMaxLines lines and returns their number; text beyond that is
// dropped. Width is measured only after a space or line feed, so the word that crosses mWrapWidth
// stays on its line: with a limit of 100 and widths of 60 after "aaa " and 110 after "aaa bbb ",
// "aaa bbb ccc" becomes "aaa bbb" and "ccc".
int32_t cHudScrollList::WrapText(const char* text) {
  if (text == nullptr || text[0] == 0 || mWrapWidth == 0.0f) return 0;
  // Allocated on first use and kept for later messages.
  if (mpLines == nullptr) mpLines = new (std::nothrow) Line[kMaxLines];
  if (mpLines == nullptr) return 0;
  if (cTextRenderer* r = GetTextRenderer()) {
    // Measures at the size SetItems later gives the items. The renderer is left with this font and
    // scale.
    r->mpFont = r->GetFontRegister(1);
    r->mXScale = r->mYScale = mTextSize;
  }
  int32_t count = 0;
  const char* p = text;
  while (*p != 0 && count < kMaxLines) {
    char line[kLineBytes];
    int32_t bytes = 0;
    int32_t lastBreak = -1;  // bytes up to and including the last break
    const char* afterBreak = nullptr;
    bool lineFeed = false;
    bool full = false;
    float width = 0.0f;
    while (*p != 0) {
      int32_t take = TagBytes(p);
      const bool tag = take > 0;
      if (!tag) take = SequenceBytes(static_cast<unsigned char>(*p));
      // Stops a sequence cut short by the end of the text from carrying p past the terminator.
      for (int32_t i = 1; i < take; ++i)
        if (p[i] == 0) take = i;
      if (bytes + take > kLineBytes - 1) {
        // Mended: the line is full; a tag or character that does not fit
        // goes to the next line (on an empty line, a tag is cut to fit).
        if (bytes > 0) {
          full = true;
          break;
        }
        take = kLineBytes - 1;
      }
      std::memcpy(line + bytes, p, size_t(take));
      bytes += take;
      p += take;
      line[bytes] = 0;
      if (!tag && (line[bytes - 1] == ' ' || line[bytes - 1] == '\n')) {
        lastBreak = bytes;
        afterBreak = p;
        width = Measure(line);
        if (line[bytes - 1] == '\n') {
          lineFeed = true;
          break;
        }
      }
      if (width >= mWrapWidth) break;
    }
    if (full) {
      // Goes back to the last break so that a word is not split: with lastBreak 10, the line keeps
      // 9 bytes and p returns to the character after the space. Without a break the word is cut
      // where the buffer filled.
      if (lastBreak > 0) {
        bytes = lastBreak - 1;
        p = afterBreak;
      }
    } else if (*p != 0) {
      const char last = line[bytes - 1];
      --bytes;
      if (last != ' ' && last != '\n') {
        --p;
        if (lastBreak > 0) {
          bytes = lastBreak - 1;
          p = afterBreak;
        }
      }
    }
    line[bytes] = 0;
    // A blank line is kept only where a line feed made it, so "a\n\nb" gives "a", "" and "b".
    if (bytes == 0 && !lineFeed) break;
    std::memcpy(mpLines[count], line, size_t(bytes) + 1);
    ++count;
  }
  return count;
}

void cHudScrollList::SetItems(const char* text) {
  SetVisible(true);
  Show(mpLegend, true);
  Show(mpStrip, true);
  // Must come before BuildAt, which needs the line count, and before the loop that reads mpLines.
  mLineCount = WrapText(text);
  if (mpList != nullptr) {
    mpList->BuildAt(kWhite, mLineCount, 0.0f, 64.0f, 64.0f, 3);
    mpList->mOpaqueSprite = 1;
    mpList->SetItemColours(kGold[0], kGold[1], kGold[2], kGold[3], kGold[0], kGold[1], kGold[2], kGold[3]);
    mpList->SetOtherItemColours(kLightGold[0], kLightGold[1], kLightGold[2], kLightGold[3], kLightGold[0],
                                kLightGold[1], kLightGold[2], kLightGold[3]);
    mpList->SetVisible(true);
    for (int32_t i = 0; i < mLineCount; ++i) {
      mpList->SetItem(mpLines[i], i, mTextSize);
      mpList->SetItemState(i, 1);
    }
  }
  if (mpLegend != nullptr) {
    mpLegend->SetEntry(kLegendA, StringId("SELECT"), true);
    if (mLineCount > 2) mpLegend->SetEntry(kLegendUpDown, -1, true);
  }
}

// The wrapped lines and mLineCount stay, so GetLine still answers while the list is hidden.
void cHudScrollList::Hide() {
  SetVisible(false);
  for (cDisplayObject* part :
       {static_cast<cDisplayObject*>(mpList), static_cast<cDisplayObject*>(mpStrip),
        static_cast<cDisplayObject*>(mpUpArrow), static_cast<cDisplayObject*>(mpDownArrow),
        static_cast<cDisplayObject*>(mpUpHighlight), static_cast<cDisplayObject*>(mpDownHighlight)})
    Show(part, false);
  if (mpLegend != nullptr) {
    mpLegend->SetEntry(kLegendA, -1, false);
    mpLegend->SetEntry(kLegendUpDown, -1, false);
    mpLegend->SetVisible(false);
  }
}

bool cHudScrollList::HandleInput(const InputEvent& event) {
  if (GetDisplayState() == INACTIVE) return false;
  if (mpList != nullptr && mLineCount >= 3 && event.mPressed != 0) {
    if (event.mAction == kActionUp) {
      mHighlightTimer = kHighlightSeconds;
      mLastStep = kStepUp;
      mpList->SelectPrevious();
    } else if (event.mAction == kActionDown && mpList->GetSelectedIndex() <= mpList->mItemCount - 3) {
      mHighlightTimer = kHighlightSeconds;
      mLastStep = kStepDown;
      mpList->SelectNext();
    }
  }
  return cDisplayObject::HandleInput(event);
}

UpdateResult cHudScrollList::Update(float dt) {
  if (mpList != nullptr) {
    const int32_t s = mpList->GetSelectedIndex();
    const int32_t items = mpList->mItemCount;
    const bool few = items < 3;
    if (mLineCount > 2) {
      // Clears the flag on every row first, or the row dimmed at the previous selection would keep
      // it.
      for (int32_t i = 0; i < items; ++i) mpList->SetOwnColour(i, 0);
      // Dims the second row below the selection to half alpha; with 5 items and s at 2 that is row
      // 4, and at 3 there is none.
      if (s + 2 < items) {
        mpList->SetOwnColour(s + 2, 1);
        if (cDOWidget* item = mpList->GetItem(s + 2))
          item->SetCaptionColours(kLightGold[0], kLightGold[1], kLightGold[2], 0.5f, kLightGold[0], kLightGold[1],
                                  kLightGold[2], 0.5f);
      }
    }
    // Both arrows are shown afresh each frame when there are three items or more; the lines below
    // then hide those that do not apply.
    Show(mpUpArrow, !few);
    Show(mpDownArrow, !few);
    mHighlightTimer -= dt;
    if (mHighlightTimer < 0.0f || few) {
      Show(mpUpHighlight, false);
      Show(mpDownHighlight, false);
      if (s == 0 && !few) Show(mpUpArrow, false);
    } else if (mLastStep == kStepUp) {
      // At the first line nothing lies above, so both the arrow and its highlight stay hidden.
      const bool above = s != 0;
      Show(mpUpHighlight, above);
      Show(mpUpArrow, false);
      if (above) Show(mpDownHighlight, false);
    } else if (mLastStep == kStepDown) {
      const bool below = s < items - 2;
      Show(mpDownHighlight, below);
      Show(mpDownArrow, false);
      if (below) Show(mpUpHighlight, false);
      if (s == 0) {
        Show(mpUpHighlight, false);
        Show(mpUpArrow, false);
      }
    }
    // Comes last to override the branches above: at the lowest selection, 3 of 5 items, neither
    // down arrow may show, even while the highlight time still runs.
    if (s > items - 3 && !few) {
      Show(mpDownHighlight, false);
      Show(mpDownArrow, false);
    }
  }
  return cDisplayObject::Update(dt);
}

void cHudScrollList::Render(const cDisplayContext& context) {
  cDisplayObject::Render(context);
  if (mpLegend != nullptr) mpLegend->Refresh();
}
