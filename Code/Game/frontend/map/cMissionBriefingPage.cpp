// The mission briefing page and the briefing's word wrap.
#include "frontend/map/cMissionBriefingPage.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "Kiln/cGenString.h"
#include "frontend/loading/Loading.h"
#include "frontend/map/MapText.h"
#include "frontend/menus/Menus.h"
#include "game/profiles/Profiles.h"
#include "game/setup/Setup.h"
#include "gui/boxes/Boxes.h"
#include "gui/strategies/Strategies.h"
#include "gui/text/Text.h"
#include "gui/widgets/Widgets.h"
#include "render/texstore/Texstore.h"

namespace {

// Builds a briefing screen from the mission in the game setup and lets the player scroll its text.
// The constructor looks the mission up, creates the widgets and passes the description to
// SetDescription, which wraps it, fills the list and adds arrows if there are more lines than fit.
// After that mScrollPosition and the list selection move together: HandleInput steps both, and
// Update derives the arrow highlights from the position. Update also counts down the repeat delays
// and opens the input gate, so input is refused until it has run once. Accept and back send a code
// and leave the rest to the receiver.
constexpr float kArrowUpTurn = 4.712389f;    // 3 pi / 2
constexpr float kArrowDownTurn = 1.570796f;  // pi / 2
constexpr float kLegendFade = 0.5f;          // seconds
constexpr float kCaptionScale = 0.55f;
constexpr float kCaptionOffset = 0.075f;
const cARGB kCaptionColour{0.949f, 0.863f, 0.663f, 1.0f};

// The bytes of the UTF-8 sequence at text (1 for a stray byte), never past
// the terminator.
int SequenceBytes(const char* text) {
  // The lead byte gives the wanted length: 0xC0 to 0xDF two bytes, 0xE0 to 0xEF three, 0xF0 to
  // 0xF7 four, anything else one. The loop then counts only the continuation bytes really present,
  // so 0xE2 followed by 'A' gives 1. The terminator is not a continuation byte, which is what
  // stops a sequence cut short at the end of the text.
  const unsigned char lead = static_cast<unsigned char>(text[0]);
  int want = 1;
  if (lead >= 0xF0 && lead < 0xF8) {
    want = 4;
  } else if (lead >= 0xE0) {
    want = lead < 0xF0 ? 3 : 1;
  } else if (lead >= 0xC0) {
    want = 2;
  }
  int n = 1;
  while (n < want && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
  return n;
}

// The measure that SetDescription hands to the wrap. The context must point to a float holding the
// text scale. Font and scale are set on the shared renderer at each call and stay set afterwards.
// With no renderer the width is 0, so lines then end only at line feeds or when the buffer is
// full.
float MeasureWithRenderer(const char* text, void* context) {
  const float scale = *static_cast<const float*>(context);
  cTextRenderer* renderer = GetTextRenderer();
  if (renderer == nullptr) return 0.0f;
  renderer->mpFont = renderer->GetFontRegister(1);
  renderer->mXScale = renderer->mYScale = scale;
  cTextRenderer::Bounds bounds{};
  return renderer->MeasureText(text, &bounds) ? bounds.mWidth : 0.0f;
}

// Takes charge of a new child: if the parent refuses it, it is deleted here and null comes back.
// Callers store the result, so a member is either a child of the page or null, and later code need
// only test for null.
template <typename T>
T* Adopt(cDisplayObject* parent, T* child) {
  if (child == nullptr) return nullptr;
  if (!parent->AddChild(child, 0)) {
    delete child;
    return nullptr;
  }
  return child;
}

cDOWidget* Sprite(cDisplayObject* parent, const cRect& rect, const char* id, const char* texture) {
  cDOWidget* widget = Adopt(parent, new (std::nothrow) cDOWidget(rect, id, texture, nullptr, 1.0f));
  if (widget != nullptr) widget->SetVisible(true);
  return widget;
}

}  // namespace

// Each pass of the outer loop makes one line: it appends characters until the measured width
// reaches the limit, then gives back what does not belong. With one unit per character and width
// 8, "one two three four" first collects "one two " and drops the space, then collects "three fo"
// and goes back to the space, then ends with "four". The caller owns the returned strings.
int32_t WrapBriefingText(const char* text, float width, BriefingMeasure measure, void* context, cGenString** lines,
                         int32_t maxLines) {
  if (text == nullptr || text[0] == '\0' || width <= 0.0f || measure == nullptr || lines == nullptr) return 0;
  constexpr int kRoom = cMissionBriefingPage::kLineBytes - 1;
  char buffer[cMissionBriefingPage::kLineBytes];
  int32_t count = 0;
  const char* at = text;
  while (*at != '\0') {
    if (count >= maxLines) {
      DebugPrintf("Briefing: the description needs more than %d lines; the rest is not shown\n", int(maxLines));
      break;
    }
    int length = 0;
    int lastSpace = -1;  // in the buffer
    int lastBytes = 0;   // of the last appended character
    bool lineFeed = false;
    bool full = false;
    while (*at != '\0') {
      // The test comes before the copy, so the buffer keeps room for its terminator and no
      // character is split. At length 254 a two-byte character would need 256 of the 255 bytes, so
      // it starts the next line instead.
      const int bytes = SequenceBytes(at);
      // A full buffer ends the line whole: nothing more fits in it.
      if (length + bytes > kRoom) {
        full = true;
        break;
      }
      std::memcpy(buffer + length, at, size_t(bytes));
      if (*at == ' ' || *at == '\n') lastSpace = length;
      lineFeed = *at == '\n';
      length += bytes;
      lastBytes = bytes;
      at += bytes;
      buffer[length] = '\0';
      // The whole line so far is measured again after each character, and reaching the width
      // exactly already ends the line.
      if (lineFeed || measure(buffer, context) >= width) break;
    }
    // A line that stopped because the buffer was full skips this step: its last character was
    // copied whole and at already stands on the next one.
    if (*at != '\0' && length > 0 && !full) {
      // Text remains: the last character leaves the line.
      const char last = buffer[length - lastBytes];
      length -= lastBytes;
      // A space or line feed at the break is swallowed, so at stays behind it. Any other character
      // goes back to the text, and if the line holds a space, so does the part of the word after
      // it. For "three fo", the 'o' and then the 'f' go back, length becomes 5, and the next line
      // starts at "four".
      if (last != ' ' && last != '\n') {
        at -= lastBytes;
        if (lastSpace >= 0 && lastSpace < length) {
          at -= length - (lastSpace + 1);
          length = lastSpace;
        }
      }
      // Remembers that an empty line was asked for by a line feed, which the length test below
      // must let through.
      lineFeed = last == '\n';
    } else if (lineFeed) {
      // The text ended with a line feed: it is cut from the line, and no further empty line
      // follows it.
      --length;
    }
    buffer[length] = '\0';
    // Without this stop, a character too wide for the line would be put back each time, and the
    // loop would add empty lines from the same place until maxLines.
    if (length == 0 && !lineFeed) {
      // Nothing fits (a character wider than the line, or a word wider
      // than the line after a leading space): stop with what was made.
      DebugPrintf("Briefing: a line of the description cannot be made at this width; %d lines shown\n", int(count));
      break;
    }
    cGenString* line = new (std::nothrow) cGenString(buffer);
    if (line == nullptr) {
      DebugPrintf("Briefing: no memory for line %d of the description\n", int(count));
      break;
    }
    lines[count++] = line;
  }
  return count;
}

cMissionBriefingPage::cMissionBriefingPage(const char* pageID, const cRect& rect) : cFrontEndPage(rect, pageID, false) {
  const GameSetup& setup = GetGameSetup();
  const LevelInfo* level = GameDataManager::GetLevelInfo(setup.mLevel);
  // An unknown level or a slot outside its missions leaves mission null; the page is still built,
  // with an empty name in the picture file names.
  const MissionInfo* mission = level != nullptr && setup.mMissionSlot >= 0 && setup.mMissionSlot < level->mMissionCount
                                   ? &level->mMissions[setup.mMissionSlot]
                                   : nullptr;
  const uint32_t title = GetMissionNameRef(setup.mLevel, setup.mMissionSlot);
  SetTitle(title, 0);

  cTextureManager* textures = GetTextureManager();
  // The extra search path is in place only while the constructor runs. It is removed near the end,
  // so a return added in between would leave it behind.
  if (textures != nullptr) textures->GetSearchPaths().AddPath("Init");
  SetBackground("GUI/bground_texture3");
  mpBox = Sprite(this, cRect{-0.6406f, -0.8f, 1.2828f, 1.7833f}, "BRIEFING_BACK_ALPHA_BOX", "GUI/bground_textstrip");

  mpLegend = new (std::nothrow) cButtonLegend(this);
  if (mpLegend != nullptr) {
    mpLegend->SetEntry(7, MenuStringId("SELECT"), true);
    mpLegend->SetEntry(6, MenuStringId("BACK"), true);
    mpLegend->SetEntry(0, -1, true);
    for (int32_t entry : {7, 6}) {
      if (cDOWidget* icon = mpLegend->GetEntryIcon(entry)) icon->SetAlphaFade(kLegendFade);
      if (cDOLabel* text = mpLegend->GetEntryText(entry)) text->SetAlphaFade(kLegendFade);
    }
    mpLegend = Adopt(this, mpLegend);
  }

  // The list is as wide as mWrapWidth, the same width the description is wrapped to. It must exist
  // before SetDescription is called, which fills it.
  mpList = new (std::nothrow) cPlainMenuList(0, cRect{-0.5f, -0.42f, mWrapWidth, 0.2f}, kVisibleLines, 0, 0.05f, 1);
  if (mpList != nullptr) {
    mpList->SetID("ID_SCROLLING_PIC");
    mpList->SetItemColours(0.933f, 0.706f, 0.012f, 1.0f, 0.933f, 0.706f, 0.012f, 1.0f);
    mpList->SetOtherItemColours(0.937f, 0.820f, 0.549f, 1.0f, 0.937f, 0.820f, 0.549f, 1.0f);
    mpList = Adopt(this, mpList);
  }
  char description[kLineBytes * 4] = "";
  maptext::FormatMissionDescription(setup.mLevel, setup.mMissionSlot, description, sizeof description);
  SetDescription(description);

  cDOLabel* caption =
      new (std::nothrow) cDOLabel(cRect{-0.5f, -0.22f, 1.0f, 0.2f}, "ID_BRIEING_COUNTRY_TITLE", 1.0f, 1);
  if (caption != nullptr) {
    maptext::FormatLevelName(setup.mLevel, mCountryName, sizeof mCountryName);
    caption->SetText(mCountryName);
    if (cDSText* strategy = caption->mpTextStrategy) {
      strategy->mTopColour = strategy->mBottomColour = kCaptionColour;
      strategy->mLayout = 17;
      strategy->SetTextSize(kCaptionScale);
      strategy->mLineSpacing = kCaptionOffset;
    }
    mpCountry = Adopt(this, caption);
    if (mpCountry != nullptr) mpCountry->SetVisible(true);
  }

  static const char* const kPictureIDs[3] = {"ID_BRIEFING_PIC_LEFT", "ID_BRIEFING_PIC_CANTER", "ID_BRIEFING_PIC_RIGHT"};
  static const cRect kPictureRects[3] = {
      {-0.8406f, -0.2667f, 0.4375f, 0.825f}, {-0.3875f, -0.1f, 0.7656f, 0.667f}, {0.3938f, -0.2667f, 0.4375f, 0.825f}};
  for (int32_t i = 0; i < 3; ++i) {
    char texture[MissionInfo::kNameBytes + 16] = "";
    // The precision bounds the read of mName even if the name fills its array without a
    // terminator. The fixed part takes 10 characters, the digit and terminator two more, so the 16
    // extra bytes are enough. Pictures are numbered from 1.
    std::snprintf(texture, sizeof texture, "Gui\\Brief_%.*s%d", int(MissionInfo::kNameBytes),
                  mission != nullptr ? mission->mName : "", int(i + 1));
    mpPictures[i] = Sprite(this, kPictureRects[i], kPictureIDs[i], texture);
  }

  mZedOffset = kZedOffset;
  if (textures != nullptr) textures->GetSearchPaths().RemovePath("Init");
  if (mpList != nullptr) mpList->SetSelectionImmediate(0);
}

cMissionBriefingPage::~cMissionBriefingPage() { FreeLines(); }

// The page owns the wrapped strings. Pointers and count are cleared too, so this can run again:
// SetDescription calls it before each new wrap and the destructor at the end.
void cMissionBriefingPage::FreeLines() {
  for (cGenString*& line : mLines) {
    delete line;
    line = nullptr;
  }
  mLineCount = 0;
}

const char* cMissionBriefingPage::GetLine(int32_t index) const {
  return index >= 0 && index < mLineCount && mLines[index] != nullptr ? mLines[index]->Text() : nullptr;
}

void cMissionBriefingPage::SetDescription(const char* text) {
  FreeLines();
  // The scale used for measuring is the one given to the list items below. If the two differed,
  // lines would be cut for another text size than the one drawn.
  mLineCount = WrapBriefingText(text, mWrapWidth, &MeasureWithRenderer, &mTextScale, mLines, kMaxLines);
  mScrollPosition = 0;
  if (mpList != nullptr && mLineCount > 0 &&
      mpList->Build("Init\\White", mLineCount, 0.0f, 256.0f, 16.0f, kVisibleLines)) {
    // The item pictures are a white strip: drawn, they strike through the
    // selected line. Only the text shows.
    mpList->mOpaqueSprite = 1;
    for (int32_t i = 0; i < mLineCount; ++i) {
      mpList->SetItem(GetLine(i), i, mTextScale);
      mpList->SetItemState(i, 1);
    }
    mpList->SetSelectionImmediate(0);
  }
  // Three lines or fewer need no arrows. mbScrolling stays set once they exist, so a later
  // description reuses them instead of adding a second set.
  if (mLineCount > kVisibleLines && mbScrolling == 0) {
    mbScrolling = 1;
    mpUpArrow = Sprite(this, cRect{-0.0281f, -0.25f, 0.05f, 0.066f}, "ID_BRIEFING_ARROW_UP", "GUI/fe_arrow");
    mpUpHighlight =
        Sprite(this, cRect{-0.0281f, -0.25f, 0.05f, 0.066f}, "ID_BRIEFING_ARROW_UP_HIGHLIGHT", "GUI/arrow_hilight");
    mpDownArrow = Sprite(this, cRect{-0.0295f, -0.67f, 0.05f, 0.066f}, "ID_BRIEFING_ARROW_DOWN", "GUI/fe_arrow");
    mpDownHighlight =
        Sprite(this, cRect{-0.0295f, -0.67f, 0.05f, 0.066f}, "ID_BRIEFING_ARROW_DOWN_HIGHLIGHT", "GUI/arrow_hilight");
    // Both arrows use the same texture; the two turns are half a circle apart. Each highlight has
    // its arrow's rectangle and has to turn with it.
    for (cDOWidget* up : {mpUpArrow, mpUpHighlight}) {
      if (up != nullptr && up->mpSprite != nullptr) up->mpSprite->mRotation = kArrowUpTurn;
    }
    for (cDOWidget* down : {mpDownArrow, mpDownHighlight}) {
      if (down != nullptr && down->mpSprite != nullptr) down->mpSprite->mRotation = kArrowDownTurn;
    }
    if (mpUpHighlight != nullptr) mpUpHighlight->SetVisible(false);
    if (mpDownHighlight != nullptr) mpDownHighlight->SetVisible(false);
  }
}

// The delays count calls, not seconds, so dt plays no part in them. With 5 lines the position runs
// from 0 to 2: at 0 only the down highlight shows, at 1 both, at 2 only the up one.
UpdateResult cMissionBriefingPage::Update(float dt) {
  if (mUpDelay > 0) --mUpDelay;
  if (mDownDelay > 0) --mDownDelay;
  if (mbScrolling != 0) {
    if (mpUpHighlight != nullptr) mpUpHighlight->SetVisible(mScrollPosition >= 1);
    if (mpDownHighlight != nullptr) mpDownHighlight->SetVisible(mScrollPosition < mLineCount - kVisibleLines);
  }
  mbInputReady = 1;
  return cFrontEndPage::Update(dt);
}

void cMissionBriefingPage::Render(const cDisplayContext& context) {
  if (mpLegend != nullptr) mpLegend->Layout();
  cFrontEndPage::Render(context);
}

// A held direction repeats: a step sets its delay to 10, and the next step waits until Update has
// counted it to 0. Up and down have separate delays, so turning round is not held back. The event
// is consumed even when nothing moves, so it does not reach the base handler.
bool cMissionBriefingPage::HandleInput(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  const bool held = event.mPressed != 0 || event.mTriggered != 0 || event.mHoldTime > 0.0f;
  if (event.mAction == kActionUp && held) {
    if (mScrollPosition > 0 && mUpDelay == 0) {
      --mScrollPosition;
      if (mpList != nullptr) mpList->SelectPrevious();
      mUpDelay = kRepeatFrames;
    }
    return true;
  }
  if (event.mAction == kActionDown && held) {
    if (mScrollPosition < mLineCount - kVisibleLines && mDownDelay == 0) {
      ++mScrollPosition;
      if (mpList != nullptr) mpList->SelectNext();
      mDownDelay = kRepeatFrames;
    }
    return true;
  }
  if (event.mPressed != 0) {
    switch (event.mAction) {
      case kActionSelect: return OnAccept(event);
      case kActionCancel: return OnBack(event);
      case kActionLeft:
      case kActionRight: return true;
      default: break;
    }
  }
  return cDisplayObject::HandleInput(event);
}

bool cMissionBriefingPage::OnAccept(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  SendMenuRequest(this, kCodeAccept, GetID());
  PlayMenuAccept();
  return cDisplayObject::OnAccept(event);
}

bool cMissionBriefingPage::OnBack(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  DebugTrace("Mission briefing: B, back from the briefing\n");
  // The code sent here is what tells back from accept, since both methods end in the same base
  // call.
  SendMenuRequest(this, kCodeBack, GetID());
  PlayMenuCancel();
  // The base back runs the virtual accept, which would be this page's.
  return cDisplayObject::OnAccept(event);
}
