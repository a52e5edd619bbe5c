// The scaling message box: build, word wrap, the modal run and its pads.
#include "gui/boxes/cScalingMessageBox.h"

#include <cstring>
#include <initializer_list>

#include "Kiln/DebugOutput.h"
#include "Kiln/HeapInterface.h"
#include "Kiln/Utf8.h"
#include "audio/GameSoundSystem.h"
#include "core/shell/Shell.h"
#include "gui/boxes/ModalHooks.h"
#include "gui/boxes/cMenuList.h"
#include "gui/strategies/Strategies.h"
#include "gui/text/Text.h"
#include "gui/widgets/Widgets.h"

namespace {

constexpr float kOrange[4] = {1.0f, 0.463f, 0.008f, 1.0f};
constexpr float kCream[4] = {0.949f, 0.863f, 0.663f, 1.0f};
// The menus' highlighted item.
constexpr float kHighlight[4] = {1.0f, 0.757f, 0.0118f, 1.0f};
constexpr float kGold[4] = {0.933f, 0.706f, 0.012f, 1.0f};
constexpr float kLightGold[4] = {0.937f, 0.82f, 0.549f, 1.0f};

constexpr uint32_t kAcceptCode = 0x80000012u;
constexpr uint32_t kBackCode = 0x80000021u;
constexpr uint32_t kUpCode = 0xC0040080u;
constexpr uint32_t kDownCode = 0xC0082000u;
// Offsets within a port's group of four in mBindings: port 2's kUp is entry 2 * 4 + 2 = 10.
enum Binding : int32_t { kAccept = 0, kBack = 1, kUp = 2, kDown = 3 };

// The selected answer grows by up to 15 percent and shrinks back once in each period, see
// UpdateBox.
constexpr float kPulsePeriod = 0.5f;
constexpr float kPulseGrowth = 0.15f;
// Starting value of the width WrapText subtracts. Being negative it adds 0.2 to the measured
// width, so with a wrap width of 1.0 a line without tags is full once its text measures 0.8.
constexpr float kMarkupMargin = -0.2f;

void SetZone(const char* name) {
  if (HeapInterface* heap = HeapInterface::Existing()) heap->SetZoneName(name);
}

// Gives both ends of the gradient the same colour, read as R, G, B, A. A missing label or strategy
// is skipped, so callers can pass the answer labels in boxes that have none.
void ColourLabel(cDOLabel* label, const float* c) {
  if (label == nullptr || label->mpTextStrategy == nullptr) return;
  label->mpTextStrategy->mTopColour = label->mpTextStrategy->mBottomColour = cARGB(c[0], c[1], c[2], c[3]);
}

void SizeLabel(cDOLabel* label, float size) {
  if (label != nullptr && label->mpTextStrategy != nullptr) label->mpTextStrategy->SetTextSize(size);
}

// A label of the box: text size 0.55 made, then the strategy's settings.
cDOLabel* MakeLabel(const cRect& rect, const char* id, const char* text, float textSize) {
  // The label is not attached to anything yet: the caller adds it with AddChild after checking for
  // null.
  cDOLabel* label = new (std::nothrow) cDOLabel(rect, id, 0.55f, 0);
  if (label == nullptr) return nullptr;
  label->SetText(text);
  if (cDSText* strategy = label->mpTextStrategy) {
    ColourLabel(label, kOrange);
    strategy->mLayout = 0x11;
    strategy->SetTextSize(textSize);
    strategy->mFlags = cDSText::kWrap;
    strategy->mLineSpacing = 0.075f;
    strategy->SetFontRegister(1);
  }
  return label;
}

int32_t StringId(const char* name) {
  StringTable* table = GetStringTable();
  return table != nullptr ? table->FindIndexByName(name) : -1;
}

// The renderer on its default font at a scale; false without one.
cTextRenderer* DefaultText(float scale) {
  cTextRenderer* text = GetTextRenderer();
  if (text == nullptr) return nullptr;
  // Changes the shared renderer, so the font and scale stay set after the call. Without a font in
  // register 0 the current one is kept.
  if (cFont* font = text->GetFontRegister(0)) text->mpFont = font;
  text->mXScale = text->mYScale = scale;
  return text;
}

// A missing renderer or a failed measurement counts as width 0. WrapText then breaks lines just at
// newlines and at the byte limit.
float Measure(const cTextRenderer* text, const char* line) {
  cTextRenderer::Bounds bounds{0.0f, 0.0f, 0.0f};
  return text != nullptr && text->MeasureText(line, &bounds) ? bounds.mWidth : 0.0f;
}

}  // namespace

cScalingMessageBox::cScalingMessageBox(int32_t optionCount, uint32_t large, float extraHeight, uint32_t languageScale)
    : cDisplayObject(nullptr), mLarge(large) {
  for (uint32_t port = 0; port < 4; ++port) {
    mBindings[port * 4 + kAccept] = PadBinding{port, kAcceptCode};
    mBindings[port * 4 + kBack] = PadBinding{port, kBackCode};
    mBindings[port * 4 + kUp] = PadBinding{port, kUpCode};
    mBindings[port * 4 + kDown] = PadBinding{port, kDownCode};
  }
  Build(optionCount, extraHeight, languageScale);
}

cScalingMessageBox::~cScalingMessageBox() { delete mpLegend; }

// The option count decides the kind of box: 0 makes a notice with a plain list, 2 a yes/no
// question with two labels, and other positive counts a menu list. AddOption, Show and HandlePads
// later branch on the mode flags set here.
void cScalingMessageBox::Build(int32_t n, float h, uint32_t languageScale) {
  SetZone("MessageBox");
  mExtraHeight = h;
  mLineTextScale = 0.45f;
  mSpeechFlag = 0;
  mSpeechName[0] = 0;
  DefaultText(0.5f);
  mPulsePhase = 0.0f;
  // In German, when the caller asks for it, the yes/no texts shrink to 0.5 * 0.8 = 0.4.
  mTextScale = ModalGameLanguage() == kLanguageGerman && languageScale != 0 ? 0.8f : 1.0f;

  SetID(kID);
  if (DisplayManager* manager = DisplayManager::Get()) manager->AddObject(this, cDisplayObjectList::kAddImmediately);

  mDim = 0;
  mRunning = 1;
  mPrevAccept = mPrevBack = 0;
  // Up and down count as already pressed, so a direction held while a question opens does not move
  // its selection.
  mPrevUp = mPrevDown = 1;
  // Accept and back count as held until a poll sees them up. The release of a press that began
  // before the box opened therefore gives no answer.
  mAcceptHeld = mBackHeld = 1;
  mAcceptEnabled = mBackEnabled = 1;
  mUpRepeat = mDownRepeat = 0;
  mSelection = 1;
  mNoticeMode = mHasOptions = mNavigation = 0;

  mpBackdrop = new (std::nothrow)
      cDOWidget(cRect(-1.0f, -1.0f, 2.0f, 2.0f), "MESSAGEALPHABACKGROUND", "Init\\White", nullptr, 1.0f);
  if (mpBackdrop != nullptr) {
    if (mpBackdrop->mpSprite != nullptr) mpBackdrop->mpSprite->SetColour(0.0f, 0.0f, 0.0f, 1.0f);
    AddChild(mpBackdrop, 0);
    // Starts transparent; AfterTreeRender sets the real alpha from mDim, which callers set after
    // construction.
    mpBackdrop->mAlpha = 0.0f;
  }
  // Has to be chosen before mLarge is changed below. The small panel is for two options in a box
  // not asked to be large.
  const cRect panel =
      mLarge == 0 && n == 2 ? cRect(-0.3748f, -0.3074f, 0.6876f, 0.6618f) : cRect(-0.68995f, -0.528f, 1.3179f, 1.103f);
  mpPanel = new (std::nothrow) cDOWidget(panel, "MESSAGEBACKGROUND", "GUI/popup", nullptr, 1.0f);
  if (mpPanel != nullptr) AddChild(mpPanel, 0);

  if (n == 2) {
    mYesNoMode = mHasOptions = mNavigation = 1;
    mpNo = MakeLabel(cRect(-0.305f, 0.25f - h / 2 - 0.6f, 0.51f, h + 0.4f), "ID_MESSAGEBOX_NO", BoxString("NO"),
                     0.5f * mTextScale);
    mpYes = MakeLabel(cRect(-0.305f, 0.25f - h / 2 - 0.5f, 0.51f, h + 0.4f), "ID_MESSAGEBOX_YES", BoxString("YES"),
                      0.5f * mTextScale);
    if (mpNo != nullptr) AddChild(mpNo, 0);
    if (mpYes != nullptr) AddChild(mpYes, 0);
    ColourAnswers();
  } else {
    // A box without exactly two options is always large, so the list branches below can rely on
    // mLarge.
    mLarge = 1;
    mYesNoMode = 0;
  }
  mWrapWidth = mLarge != 0 ? 1.0f : 0.6f;

  if (mLarge != 0 && n == 0) {
    mNoticeMode = mHasOptions = 1;
    mpPlainList = new (std::nothrow) cPlainMenuList(0, cRect(-0.54f, -0.07f, mWrapWidth, 0.2f), 3, 0, 0.05f, 1);
    if (mpPlainList != nullptr) {
      // One item to begin with; SetNoticeText builds the list again with an item for each wrapped
      // line.
      mpPlainList->Build("Init\\White", 1, 0.0f, 64.0f, 64.0f, 4);
      mpPlainList->mOpaqueSprite = 1;
      mpPlainList->SetItemColours(kGold[0], kGold[1], kGold[2], kGold[3], kGold[0], kGold[1], kGold[2], kGold[3]);
      AddChild(mpPlainList, 0);
    }
  } else if (mLarge != 0 && n >= 1) {
    mHasOptions = 1;
    mpMenuList = new (std::nothrow) cMenuList(0, cRect(-0.425f, -0.2f - h / 2, 0.75f, 0.2f), 3, 0, 0.2f, 1, 1.0f);
    if (mpMenuList != nullptr) {
      mpMenuList->Build("Init\\White", n, 0.0f, 64.0f, 16.0f, -1);
      mpMenuList->mOpaqueSprite = 1;
      mpMenuList->mFadeGain = 1.0f;
      mpMenuList->SetOtherItemColours(kGold[0], kGold[1], kGold[2], kGold[3], kGold[0], kGold[1], kGold[2], kGold[3]);
      mpMenuList->SetItemColours(kCream[0], kCream[1], kCream[2], kCream[3], kCream[0], kCream[1], kCream[2],
                                 kCream[3]);
      AddChild(mpMenuList, 0);
    }
    mNavigation = 1;
  }

  // The extra height grows the rectangle evenly about its centre. In the large box, h = 0.2 gives
  // y = 0.15 and height 0.6, with the centre at 0.45, the same as for h = 0.
  const cRect title = mLarge != 0 ? cRect(-0.475f, 0.25f - h / 2, 0.85f, h + 0.4f)
                                  : cRect(-0.305f, 0.25f - h / 2 - 0.2f, 0.51f, h + 0.4f);
  mpTitle = MakeLabel(title, "ID_MESSAGEBOX_TITLE", " ", mLarge != 0 ? 0.55f : 0.5f * mTextScale);
  if (mpTitle != nullptr) AddChild(mpTitle, 0);

  mLineCount = 0;
  mOptionCount = 0;
  mDoubled = 0;
  SetZone("");
}

// The answer A takes is coloured as the menus' highlighted item, the other
// as their plain items, so a box reads the same way as the menu under it.
void cScalingMessageBox::ColourAnswers() {
  ColourLabel(mpYes, mSelection != 0 ? kHighlight : kCream);
  ColourLabel(mpNo, mSelection != 0 ? kCream : kHighlight);
}

// The running count is the slot to fill, so the order of calls fixes the answer numbers. In a
// yes/no box the first call names the yes label and the second the no label, matching answers 0
// and 1 in HandlePads.
void cScalingMessageBox::AddOption(const char* text) {
  SetZone("MessageBox");
  if (mYesNoMode != 0) {
    if (mOptionCount == 0 && mpYes != nullptr) mpYes->SetText(text);
    if (mOptionCount == 1 && mpNo != nullptr) mpNo->SetText(text);
  } else if (mNoticeMode != 0) {
    if (mpPlainList != nullptr) mpPlainList->SetItem(text, mOptionCount, mLineTextScale);
  } else if (mpMenuList != nullptr) {
    mpMenuList->SetItemString(text, mOptionCount);
  }
  ++mOptionCount;
  SetZone("");
}

void cScalingMessageBox::SetTitle(const char* text) {
  SetZone("MessageBox");
  if (mpTitle != nullptr) mpTitle->SetText(text);
  SetZone("");
}

// Keeps at most kSpeechBytes - 1 bytes and the closing zero; null clears the name. Show plays it
// only if mSpeechFlag is set as well, which is left to the caller.
void cScalingMessageBox::SetSpeech(const char* name) {
  mSpeechName[0] = 0;
  if (name == nullptr) return;
  size_t n = 0;
  while (n < kSpeechBytes - 1 && name[n] != 0) ++n;
  std::memcpy(mSpeechName, name, n);
  mSpeechName[n] = 0;
}

void cScalingMessageBox::SetSelection(uint32_t selection) {
  mSelection = selection != 0 ? 1 : 0;
  ColourAnswers();
}

// Null for an index outside the lines of the last WrapText. The text lives in the line table,
// which the next WrapText overwrites.
const char* cScalingMessageBox::GetLine(int32_t index) const {
  return index >= 0 && index < mLineCount && mLines != nullptr ? mLines[index].Text() : nullptr;
}

// Fills one line at a time: copies characters and whole tags until the line is too wide, out of
// bytes or ended by a newline, then steps back to the last space if there was one. Stores the
// lines in mLines and returns their count, 0 for empty text or when no line could be made.
int32_t cScalingMessageBox::WrapText(const char* text) {
  mLineCount = 0;
  if (text == nullptr || text[0] == 0 || mWrapWidth == 0.0f) return 0;
  // Allocated once at full size and kept, so chained notices use the same table.
  if (mLines == nullptr && !mLines.Allocate(kMaxLines)) {
    DebugPrintf("cScalingMessageBox::WrapText: out of memory for the line table\n");
    return 0;
  }
  // Measured at the scale AddOption hands to the notice list, so the breaks fit the text as the
  // list is given it.
  const cTextRenderer* renderer = DefaultText(mLineTextScale);
  const char* pos = text;
  char line[kLineBytes];
  char inner[kLineBytes];
  while (*pos != 0) {
    std::memset(line, 0, sizeof line);
    int32_t n = 0;
    float w = 0.0f;
    float c = kMarkupMargin;
    int32_t breakAt = -1;             // bytes of the line before its break
    const char* breakNext = nullptr;  // where the text goes on after it
    bool forced = false;
    bool measured = false;
    bool full = false;
    bool endsInTag = false;
    const char* lastStart = pos;  // the last character (or tag) copied
    while (w < mWrapWidth && *pos != 0 && !forced && !full) {
      if (pos[0] == '!' && pos[1] == '[') {
        // A tag is copied whole or not at all; an unclosed one runs to the
        // text's end.
        const char* end = std::strstr(pos + 2, "]!");
        const char* stop = end != nullptr ? end + 2 : pos + std::strlen(pos);
        // Takes the character after the tag along with it, so the two are not split between lines.
        if (end != nullptr && *stop != 0) stop = strget(stop).mpNext;
        const int32_t bytes = int32_t(stop - pos);
        // A tag that does not fit behind other text waits for the next line. On an empty line
        // there is nothing to wait for, and the size test below decides.
        if (n > 0 && n + bytes > kLineBytes - 1) {
          full = true;
          break;
        }
        // A tag longer than a whole line is taken as plain characters.
        if (bytes <= kLineBytes - 1) {
          lastStart = pos;
          std::memcpy(line + n, pos, size_t(bytes));
          n += bytes;
          if (end != nullptr) {
            const int32_t innerBytes = int32_t(end - (pos + 2));
            std::memcpy(inner, pos + 2, size_t(innerBytes));
            inner[innerBytes] = 0;
            // Adds up the widths of the text inside tags, so that subtracting c leaves it out of
            // the line's width.
            c += Measure(renderer, inner);
          }
          pos = stop;
          endsInTag = true;
          w = Measure(renderer, line) - c;
          measured = true;
          continue;
        }
      }
      const StrGetResult at = strget(pos);
      const int32_t bytes = int32_t(at.mpNext - pos);
      // One byte stays free for the closing zero. A step of no bytes also ends the line, as the
      // loop would otherwise never move on.
      if (bytes <= 0 || n + bytes > kLineBytes - 1) {
        full = true;
        break;
      }
      lastStart = pos;
      std::memcpy(line + n, pos, size_t(bytes));
      n += bytes;
      pos = at.mpNext;
      endsInTag = false;
      if (line[n - 1] == ' ' || line[n - 1] == '\n') {
        // The break lies before the space and the text resumes after it, so the space appears on
        // neither line.
        breakAt = n - 1;
        breakNext = pos;
        forced = line[n - 1] == '\n';
      }
      // Measured after every character, so that a word wider than the box
      // is broken between characters rather than left hanging out of it.
      w = Measure(renderer, line) - c;
      measured = true;
    }
    if (!measured) w = Measure(renderer, line) - c;
    // Text remains and the line stopped inside a word. If "hello world" overflows at the "r",
    // breakAt is 5: the line is cut to "hello" and pos goes back to the "w".
    if (*pos != 0 && n > 0 && line[n - 1] != ' ' && line[n - 1] != '\n') {
      if (breakAt >= 0) {
        n = breakAt;
        pos = breakNext;
      } else if (!endsInTag && !full) {
        // The character that overflowed goes back to the text (a line cut
        // for its bytes keeps its last character).
        n -= int32_t(pos - lastStart);
        pos = lastStart;
      }
    }
    if (n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\n')) --n;
    line[n] = 0;
    // No progress was made, for example when a single character is wider than the box and was put
    // back. Going on would repeat the same line forever, so the wrap reports no lines. An empty
    // line made by a newline is kept.
    if (n == 0 && !forced) {
      mLineCount = 0;
      return 0;
    }
    mLines[mLineCount].Assign(line);
    // The table is full: the rest of the text is dropped.
    if (++mLineCount == kMaxLines) break;
  }
  return mLineCount;
}

// Show calls this again for each chained notice, so the count goes back to 0 first: AddOption uses
// it as the index of the next line.
void cScalingMessageBox::SetNoticeText(const char* text) {
  mOptionCount = 0;
  if (mNoticeMode == 0 || mpPlainList == nullptr) return;
  SetZone("MessageBox");
  const int32_t m = WrapText(text);
  mpPlainList->BuildAt("Init\\White", m, 0.0f, 64.0f, 64.0f, 4);
  mpPlainList->mOpaqueSprite = 1;
  mpPlainList->SetItemColours(kGold[0], kGold[1], kGold[2], kGold[3], kGold[0], kGold[1], kGold[2], kGold[3]);
  mpPlainList->SetOtherItemColours(kLightGold[0], kLightGold[1], kLightGold[2], kLightGold[3], kLightGold[0],
                                   kLightGold[1], kLightGold[2], kLightGold[3]);
  for (int32_t i = 0; i < m; ++i) {
    AddOption(mLines[i].Text());
    mpPlainList->SetItemState(i, 1);
  }
  // Four lines are in view at once; a longer text turns on scrolling and gets arrows.
  if (m > 4) {
    mNavigation = 1;
    MakeArrows();
  }
  SetZone("");
}

void cScalingMessageBox::MakeArrows() {
  // A chained notice reuses the arrows of the one before.
  if (mpUpArrow != nullptr) return;
  struct ArrowPart {
    cDOWidget** widget;
    const char* texture;
    float y, rotation;
    bool visible;
  };
  // The highlight over the up arrow starts hidden because the list opens at its first line.
  // BeforePads then updates both highlights. The rotations are 3/2 pi and 1/2 pi, so one texture
  // serves both directions.
  const ArrowPart parts[4] = {
      {&mpUpArrow, "GUI/fe_arrow", 0.1025f, 4.712389f, true},
      {&mpUpArrowHighlight, "GUI/arrow_hilight", 0.1025f, 4.712389f, false},
      {&mpDownArrow, "GUI/fe_arrow", -0.4425f, 1.5707964f, true},
      {&mpDownArrowHighlight, "GUI/arrow_hilight", -0.4425f, 1.5707964f, true},
  };
  for (const ArrowPart& part : parts) {
    cDOWidget* arrow = new (std::nothrow)
        cDOWidget(cRect(-0.0295f, part.y, 0.05f, 0.066f), "MESSAGEALPHABACKGROUND", part.texture, nullptr, 1.0f);
    if (arrow == nullptr) continue;
    if (arrow->mpSprite != nullptr) arrow->mpSprite->mRotation = part.rotation;
    arrow->SetVisible(part.visible);
    AddChild(arrow, 0);
    *part.widget = arrow;
  }
}

// Runs the box until it is answered. The answer goes to the result target and not to the return
// value, so the target has to be set beforehand and outlive the call.
int32_t cScalingMessageBox::Show() {
  SetZone("MessageBox");
  ModalStopVibration(-1);
  delete mpLegend;
  mpLegend = new (std::nothrow) cButtonLegend(this);
  if (mpLegend != nullptr) {
    // The legend is made here and not in Build because it depends on the enabled buttons and on
    // mNavigation, which callers and SetNoticeText may change after construction.
    mpLegend->SetEntry(0, -1, true);
    if (mAcceptEnabled != 0) mpLegend->SetEntry(7, StringId("SELECT"), true);
    if (mBackEnabled != 0) mpLegend->SetEntry(6, StringId("BACK"), true);
    if (mNavigation != 0) mpLegend->SetEntry(12, -1, true);
    for (int32_t entry : {0, 6, 7, 12}) {
      if (cDOWidget* icon = mpLegend->GetEntryIcon(entry)) icon->SetAlphaFade(0.5f);
      if (cDOLabel* label = mpLegend->GetEntryText(entry)) label->SetAlphaFade(0.5f);
    }
    mpLegend->Layout();
  }
  if (mYesNoMode == 0 && mHasOptions != 0 && mpMenuList != nullptr) {
    // Two options in a menu list are entered twice, as items 0 to 3. HandlePads maps the copies
    // back to the first two.
    if (mOptionCount == 2) {
      mDoubled = 1;
      mpMenuList->SetItemString(mpMenuList->GetItemText(0), 2);
      mpMenuList->SetItemString(mpMenuList->GetItemText(1), 3);
      mOptionCount = 4;
    }
    for (int32_t i = 0; i < mOptionCount; ++i) mpMenuList->SetItemState(i, 1);
  }
  ModalOpen();
  if (mSpeechFlag != 0)
    if (GameSoundSystem* sound = GameSoundSystem::Existing()) sound->PlaySpeechStream(mSpeechName, 1, 1, 0);
  cGenString notice;
  if (mNoticeMode != 0) {
    DebugTrace("Message box: notice open\n");
  } else {
    DebugTrace("Message box: question of %d answers open\n", int(mOptionCount));
  }
  int32_t frames = 0;
  for (;;) {
    // Ends when Answer clears mRunning; the frame count runs on through chained notices.
    for (; mRunning == 1; ++frames) ModalFrame(*this);
    // Only a notice box shows the pending unlock notices, in the same box;
    // a question keeps its answer and leaves them for the next notice.
    if (mNoticeMode == 0 || mQuit != 0 || !ModalPopNoticeText(&notice)) break;
    SetNoticeText(notice.Text());
    mRunning = 1;
  }
  if (mSpeechFlag != 0)
    if (GameSoundSystem* sound = GameSoundSystem::Existing()) sound->RequestStopSpeech();
  DebugTrace("Message box: closed after %d frames\n", int(frames));
  // The box may be gone after this call, so nothing below uses a member.
  ModalClose(this);
  ModalResetReplay();
  SetZone("");
  return 0;
}

// True while the control is down on one of the four ports. This is a level and not a press:
// HandlePads finds the changes by comparing it with the stored values.
bool cScalingMessageBox::Pressed(int32_t binding) const {
  for (int32_t port = 0; port < 4; ++port)
    if (ReadPadValue(mBindings[port * 4 + binding]) > 0.5f) return true;
  return false;
}

// Restarts the pulse and resets both sizes; otherwise the answer just left would stay at the size
// it had reached.
void cScalingMessageBox::Toggle() {
  mSelection = mSelection != 0 ? 0 : 1;
  ColourAnswers();
  mPulsePhase = 0.0f;
  SizeLabel(mpYes, 0.5f * mTextScale);
  SizeLabel(mpNo, 0.5f * mTextScale);
}

// Clearing mRunning ends the frame loop in Show. Without a target the box closes and the value is
// dropped.
void cScalingMessageBox::Answer(int32_t value) {
  mRunning = 0;
  if (mpResultTarget != nullptr) *mpResultTarget = value;
}

float cScalingMessageBox::BeforePads(float dt) {
  if (mNoticeMode != 0 && mNavigation != 0 && mpPlainList != nullptr) {
    // The selected index is the top line in view. With 7 lines it runs from 0 to 3: the up
    // highlight shows from 1 on, the down highlight up to 2.
    const int32_t selected = mpPlainList->GetSelectedIndex();
    if (mpUpArrowHighlight != nullptr) mpUpArrowHighlight->SetVisible(selected > 0);
    if (mpDownArrowHighlight != nullptr) mpDownArrowHighlight->SetVisible(selected < mLineCount - 4);
  }
  return dt;
}

// Handles movement first and returns after a move, so accept and back are looked at only in polls
// without one. Notices scroll while a direction is held, questions move once for each press, and
// answers are given when a button is released.
void cScalingMessageBox::HandlePads(float) {
  if (mRunning == 0) return;
  if (mUpRepeat > 0) --mUpRepeat;
  if (mDownRepeat > 0) --mDownRepeat;
  const uint32_t accept = Pressed(kAccept), back = Pressed(kBack), up = Pressed(kUp), down = Pressed(kDown);
  auto store = [&] {
    mPrevAccept = accept;
    mPrevBack = back;
    mPrevUp = up;
    mPrevDown = down;
  };
  if (mHasOptions != 0 && mNavigation != 0) {
    if (mNoticeMode != 0 && mpPlainList != nullptr) {
      if (up != 0 && mUpRepeat == 0) {
        mpPlainList->SelectPrevious();
        store();
        // A held direction moves again after kRepeatFrames polls, as the counter drops by one in
        // each.
        mUpRepeat = kRepeatFrames;
        return;
      }
      if (down != 0 && mDownRepeat == 0) {
        // Stops where the last four lines fill the view.
        if (mpPlainList->GetSelectedIndex() >= mLineCount - 4) return;
        mpPlainList->SelectNext();
        store();
        mDownRepeat = kRepeatFrames;
        return;
      }
    } else if (mNoticeMode == 0) {
      const bool upNow = up != 0 && mPrevUp == 0;
      const bool downNow = down != 0 && mPrevDown == 0;
      if (upNow || downNow) {
        // With two answers, up and down do the same.
        if (mYesNoMode != 0) {
          Toggle();
        } else if (mpMenuList != nullptr) {
          // Up is the item above: the vertical list's SelectNext.
          if (upNow) {
            mpMenuList->SelectNext();
          } else {
            mpMenuList->SelectPrevious();
          }
        }
        PlayModalCue(ModalCue::kNavigate);
        store();
        return;
      }
    }
  }
  // Fires on release: up now, down in the previous poll, and seen up at least once since the box
  // opened.
  if (mAcceptEnabled != 0 && accept == 0 && mPrevAccept != 0 && mAcceptHeld == 0) {
    int32_t answer = 0;
    if (mYesNoMode != 0) {
      answer = mSelection != 0 ? 0 : 1;
    } else if (mNoticeMode == 0 && mpMenuList != nullptr) {
      answer = mpMenuList->GetSelectedIndex();
      // Takes a doubled item back to its original: index 3 becomes answer 1.
      if (mDoubled != 0 && answer >= 2) answer -= 2;
    }
    PlayModalCue(ModalCue::kAccept);
    Answer(answer);
  } else if (mBackEnabled != 0 && back == 0 && mPrevBack != 0 && mBackHeld == 0) {
    PlayModalCue(ModalCue::kCancel);
    Answer(-1);
  }
  // The previous states and the held flags change after the tests above. Clearing mAcceptHeld
  // earlier would let the release of a button held since opening count as an answer.
  store();
  if (accept == 0) mAcceptHeld = 0;
  if (back == 0) mBackHeld = 0;
}

void cScalingMessageBox::OnHostQuit() {
  // Also keeps Show from opening the next pending notice. An answer already given is not
  // overwritten, since mRunning is then 0.
  mQuit = 1;
  if (mRunning != 0) Answer(-1);
}

void cScalingMessageBox::AfterTreeRender() {
  if (mpBackdrop != nullptr) mpBackdrop->mAlpha = mDim != 0 ? 0.5f : 0.0f;
}

void cScalingMessageBox::UpdateBox(float dt) {
  mPulsePhase += dt;
  if (mPulsePhase >= kPulsePeriod) mPulsePhase = 0.0f;
  if (mYesNoMode != 0) {
    // Rises from 0 to 1 at phase 0.25 and falls back to 0 at 0.5. At phase 0.125 t is 0.5, so a
    // 0.5 label is drawn at 0.5 * 1.075 = 0.5375.
    const float t = mPulsePhase < 0.25f ? 4.0f * mPulsePhase : 1.0f - 4.0f * (mPulsePhase - 0.25f);
    SizeLabel(mSelection != 0 ? mpYes : mpNo, 0.5f * mTextScale * (1.0f + kPulseGrowth * t));
  }
  cDisplayObject::Update(dt);
}

void cScalingMessageBox::DrawBox() {
  // The legend exists only once Show has made it.
  if (mpLegend != nullptr) mpLegend->Refresh();
  ModalDrawBox(this);
}

// Shows a text with accept as its one button and chains pending notices. Returns 0 once accepted,
// and -1 when the host quits or the box cannot be allocated.
int32_t ShowNoticeBox(const char* title, const char* text, const char* speech) {
  cScalingMessageBox* box = new (std::nothrow) cScalingMessageBox(0, 1, 0.0f, 0);
  if (box == nullptr) {
    DebugPrintf("ShowNoticeBox: out of memory; the notice is not shown\n");
    return -1;
  }
  int32_t answer = 0;
  box->mDim = 1;
  box->mBackEnabled = 0;
  if (speech != nullptr && speech[0] != 0) {
    box->SetSpeech(speech);
    box->mSpeechFlag = 1;
  }
  box->SetTitle(title != nullptr ? title : " ");
  box->SetNoticeText(text);
  box->SetResultTarget(&answer);
  box->Show();
  return answer;
}

// Returns the index of the chosen answer, or -1 for back, a host quit, a refused count or a failed
// allocation. Two answers give the small yes/no box with answers[0] as yes; another count gives a
// menu list.
int32_t ShowQuestionBox(const char* title, const char* const* answers, int32_t count, bool backEnabled) {
  if (answers == nullptr || count <= 0 || count > cMenuList::kMaxItems) {
    DebugPrintf("ShowQuestionBox: %d answers refused (1 to %d)\n", int(count), int(cMenuList::kMaxItems));
    return -1;
  }
  cScalingMessageBox* box = new (std::nothrow) cScalingMessageBox(count, 0, 0.0f, 0);
  if (box == nullptr) {
    DebugPrintf("ShowQuestionBox: out of memory; the question is not asked\n");
    return -1;
  }
  // A local is read after Show instead of the box, which is not touched again once it has closed.
  int32_t answer = -1;
  box->mDim = 1;
  box->mBackEnabled = backEnabled ? 1 : 0;
  box->SetTitle(title != nullptr ? title : " ");
  for (int32_t i = 0; i < count; ++i) box->AddOption(answers[i]);
  box->SetResultTarget(&answer);
  box->Show();
  return answer;
}
