// The virtual keyboard page: its widgets, the key layout pass and the
// name editing by pad.
#include "frontend/menus/cVirtualKeyboardPage.h"

#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "core/shell/Shell.h"
#include "frontend/menus/MenuFrame.h"
#include "frontend/menus/MenuQuestions.h"
#include "game/controls/Controls.h"
#include "game/profiles/Profiles.h"
#include "gui/boxes/Boxes.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"

namespace {

// Runs an on-screen keyboard that builds a name one key at a time. The constructor makes the
// widgets once and builds the layout of each mode; after that the input handlers change only small
// pieces of state: the mode, the cursor, the entered text and the arrow timer. Render writes the
// text field and places the keys anew from that state. Done leads to CheckName, which either
// refuses and keeps the page or hides it and sends request 0, while back sends request 1. Input is
// refused while mbInputReady is 0, and Update sets it.
const cARGB kKeyColour{0.949f, 0.863f, 0.663f, 1.0f};
const cARGB kCursorColour{1.0f, 0.463f, 0.008f, 1.0f};
const cARGB kValueColour{1.0f, 0.757f, 0.0118f, 1.0f};
constexpr const char* kArrow = "gui/fe_arrow";
constexpr const char* kArrowLit = "gui/arrow_hilight";
constexpr float kKeyLabelScale = 0.5f;

// Hands the widget to the page. If the page refuses it, the widget is deleted here and, because
// child is a reference, the caller's member becomes null too, which the null tests in the other
// methods rely on.
template <typename T>
bool AddShown(cDisplayObject* page, T*& child) {
  if (child == nullptr) return false;
  if (!page->AddChild(child, 0)) {
    delete child;
    child = nullptr;
    return false;
  }
  child->SetVisible(true);
  return true;
}

void SetArrowTexture(cDOWidget* arrow, const char* texture) {
  if (arrow != nullptr && arrow->mpSprite != nullptr) arrow->mpSprite->SetTextureByName(texture);
}

}  // namespace

cVirtualKeyboardPage::cVirtualKeyboardPage(const char* pageID, const char* initialText, uint32_t titleRef,
                                           bool initialIsPrompt)
    : cFrontEndPage(pageID, false), mInitialIsPrompt(initialIsPrompt) {
  mZedOffset = -0.9f;
  mEntry.SetInitial(initialText);
  // Each layout is built up front, so a later mode change only has to pick another index.
  for (int32_t mode = 0; mode < kKeyboardModes; ++mode) BuildKeyLayout(mode, &mLayouts[mode]);
  SetBackground("gui/bground_texture3");
  SetTitle(titleRef, 1);

  mpBackplate =
      CreateSpriteWidget(108.0f, 94.0f, 424.0f, 297.0f, "ID_BACKPLATE", "gui/bground_virtualkeyboard", nullptr);
  mpInputBox = CreateSpriteWidget(141.0f, 114.0f, 355.0f, 42.0f, "ID_INPUTBOX", "gui/input_box", nullptr);
  // The label takes its rectangle in screen units, so the layout pixels are converted first; the
  // sprite widgets above are given the pixel numbers as they are.
  cRect field{156.0f, 114.0f, 325.0f, 42.0f};
  PixelRectToScreenRect(&field, kLayoutWidth, kLayoutHeight);
  mpInputText = new (std::nothrow) cDOLabel(field, "ID_INPUTTEXT", 0.5f, 0x11);
  if (mpInputText != nullptr && mpInputText->mpTextStrategy != nullptr) {
    mpInputText->mpTextStrategy->mTopColour = mpInputText->mpTextStrategy->mBottomColour = kValueColour;
  }
  AddShown(this, mpBackplate);
  AddShown(this, mpInputBox);
  AddShown(this, mpInputText);
  // The keys all start at one spot, and LayOutKeys moves them. The loop takes each pointer by
  // reference so that a failed AddShown leaves null in the array.
  for (cDOWidget*& key : mpKeys) {
    key = CreateSpriteWidget(140.0f, 192.0f, 32.0f, 32.0f, "ID_NORMALKEY", "gui/key_on", nullptr);
    AddShown(this, key);
  }
  for (cDOWidget*& key : mpWideKeys) {
    key = CreateSpriteWidget(140.0f, 192.0f, 128.0f, 32.0f, "ID_WIDEKEY", "gui/key_ext_on", nullptr);
    AddShown(this, key);
  }
  // The arrow members are named against their place on screen: mpLeftArrow stands at x 436, right
  // of the mode list, and mpRightArrow at x 182, left of it. ChangeMode depends on this when it
  // picks the arrow to light.
  mpLeftArrow = CreateSpriteWidget(436.0f, 165.0f, 16.0f, 16.0f, "ID_LEFTARROW", kArrow, nullptr);
  if (mpLeftArrow != nullptr) mpLeftArrow->FlipHorizontal();
  mpRightArrow = CreateSpriteWidget(182.0f, 165.0f, 16.0f, 16.0f, "ID_RIGHTARROW", kArrow, nullptr);
  mpLeftTrigger =
      CreateSpriteWidget(139.0f, 157.0f, 38.0f, 30.0f, "ID_LEFTTRIGGER", "GUI/xbox_buttons", GetLeftTriggerIconName());
  mpRightTrigger = CreateSpriteWidget(460.0f, 157.0f, 38.0f, 30.0f, "ID_RIGHTTRIGGER", "GUI/xbox_buttons",
                                      GetRightTriggerIconName());
  AddShown(this, mpLeftArrow);
  AddShown(this, mpRightArrow);
  AddShown(this, mpLeftTrigger);
  AddShown(this, mpRightTrigger);

  cRect modes{197.0f, 155.0f, 238.0f, 40.0f};
  PixelRectToScreenRect(&modes, kLayoutWidth, kLayoutHeight);
  mpModeList = new (std::nothrow) cMenuList(0, modes, kKeyboardModes, 1, 0.66f, 1, 0.85f);
  // The list only displays the mode. The page itself works from mMode, so the keyboard can still
  // change layouts when the list could not be made.
  if (mpModeList != nullptr && mpModeList->Build("Init\\White", kKeyboardModes, 0.0f, 238.0f, 40.0f, 1)) {
    for (int32_t mode = 0; mode < kKeyboardModes; ++mode) {
      mpModeList->SetItemString(MenuString(GetKeyboardModeName(mode)), mode);
      mpModeList->SetItemState(mode, 1);
    }
    mpModeList->SetSelection(0);
    mpModeList->SetItemColours(kValueColour.r, kValueColour.g, kValueColour.b, 1.0f, kValueColour.r, kValueColour.g,
                               kValueColour.b, 1.0f);
    mpModeList->SetOtherItemColours(kCursorColour.r, kCursorColour.g, kCursorColour.b, 1.0f, kCursorColour.r,
                                    kCursorColour.g, kCursorColour.b, 1.0f);
    mpModeList->SetMarkedItemColour(0.51f, 0.506f, 0.506f, 1.0f);
    mpModeList->mSpacing = 8.5f;
  }
  if (mpModeList != nullptr && !AddChild(mpModeList, 0)) {
    delete mpModeList;
    mpModeList = nullptr;
  }

  mpLegend = new (std::nothrow) cButtonLegend(this);
  if (mpLegend != nullptr) {
    mpLegend->SetEntry(7, MenuStringId("SELECT"), true);
    mpLegend->SetEntry(6, MenuStringId("BACK"), true);
    mpLegend->SetEntry(0, -1, true);
    if (!AddChild(mpLegend, 0)) {
      delete mpLegend;
      mpLegend = nullptr;
    }
  }
  // Both icons start at the origin; LayOutKeys puts them on the space and delete keys.
  mpSpaceIcon = CreateSpriteWidget(0.0f, 0.0f, 23.0f, 23.0f, "ID_SPACEICON", "GUI/xbox_buttons", "button rleft");
  mpDeleteIcon = CreateSpriteWidget(0.0f, 0.0f, 23.0f, 23.0f, "ID_DELETEICON", "GUI/xbox_buttons", "button rup");
  AddShown(this, mpSpaceIcon);
  AddShown(this, mpDeleteIcon);

  mMode = 0;
  RefreshField();
  LayOutKeys();
}

void cVirtualKeyboardPage::RefreshField() {
  mEntry.FieldText(mFieldText, sizeof mFieldText);
  if (mpInputText != nullptr) mpInputText->SetText(mFieldText);
}

// Binds the cells of the current layout to widgets. A character cell uses the widget with its own
// index, while any other key takes the next of the wide widgets in cell order.
void cVirtualKeyboardPage::LayOutKeys() {
  const cKeyLayout& layout = mLayouts[mMode];
  const int32_t cursor = mCursor.Index();
  int32_t wide = 0;
  for (int32_t i = 0; i < kNormalKeys; ++i) {
    cDOWidget* key = mpKeys[i];
    const KeyCell& cell = layout.mCells[i];
    const bool isKey = i < layout.GetUsed() && cell.mKind != KeyCell::kEmpty;
    const bool wideKey = isKey && cell.mKind != KeyCell::kCharacter;
    cDOWidget* widget = key;
    if (wideKey) {
      // Once the wide widgets are used up the key gets none and is skipped. The normal widget of
      // this cell is hidden either way, or it would show beneath the wide one.
      widget = wide < kWideKeys ? mpWideKeys[wide++] : nullptr;
      if (key != nullptr) key->SetVisible(false);
    }
    if (widget == nullptr) continue;
    if (!isKey) {
      widget->SetVisible(false);
      // The caption is emptied as well, so no letter of an earlier layout stays behind.
      widget->SetCaption("");
      continue;
    }
    // Keys are 32 pixels wide on a 36 pixel step, which leaves a gap of 4. Column 2, row 1 gives x
    // 140 + 72 = 212 and y 192 + 36 = 228; a span of 4 gives a width of 128.
    cRect rect{140.0f + 36.0f * float(cell.mColumn), 192.0f + 36.0f * float(cell.mRow), 32.0f * float(cell.mSpan),
               32.0f};
    PixelRectToScreenRect(&rect, kLayoutWidth, kLayoutHeight);
    widget->SetPosition(rect.x, rect.y);
    widget->SetSize(rect.w, rect.h);
    widget->SetVisible(true);
    widget->mCaptionSize = kKeyLabelScale;
    widget->SetCaption(cell.mText[0] != '\0' ? cell.mText : MenuString(cell.mCaption));
    const bool under = i == cursor;
    const cARGB& colour = under ? kCursorColour : kKeyColour;
    widget->SetCaptionColours(colour.r, colour.g, colour.b, colour.a, colour.r, colour.g, colour.b, colour.a);
    if (widget->mpSprite != nullptr) {
      // The factor stretches the pulse from 0..0.75 to 0..1. A pulse of 0.375 gives a glow of 0.5
      // and the colour (1, 0.75, 0.5); without glow the sprite is white.
      const float glow = under ? mPulse * (4.0f / 3.0f) : 0.0f;
      widget->mpSprite->SetColour(1.0f, 1.0f - 0.5f * glow, 1.0f - glow, 1.0f);
    }
    if (cell.mKind == KeyCell::kSpace || cell.mKind == KeyCell::kDelete) {
      cDOWidget* icon = cell.mKind == KeyCell::kSpace ? mpSpaceIcon : mpDeleteIcon;
      // The rectangle is already in screen units here, so the offsets are too.
      if (icon != nullptr) icon->SetPosition(rect.x + 0.015625f, rect.y + 0.02083f);
    }
  }
}

UpdateResult cVirtualKeyboardPage::Update(float dt) {
  mArrowTimer -= dt;
  mPulse += mPulseRising ? dt : -dt;
  // The direction is set from the value instead of being toggled. A step may overshoot an end by
  // up to one dt, and the pulse then keeps heading back until it is in range again.
  if (mPulse <= 0.0f) mPulseRising = true;
  if (mPulse >= kPulseTop) mPulseRising = false;
  // The timer runs on even when no arrow is lit, and resetting plain arrows changes nothing.
  // ChangeMode restarts it, so a lit arrow stays lit for the full kArrowSeconds.
  if (mArrowTimer <= 0.0f) {
    mArrowTimer = kArrowSeconds;
    SetArrowTexture(mpLeftArrow, kArrow);
    SetArrowTexture(mpRightArrow, kArrow);
  }
  mbInputReady = 1;
  return cFrontEndPage::Update(dt);
}

void cVirtualKeyboardPage::Render(const cDisplayContext& context) {
  if (!IsVisible()) return;
  RefreshField();
  LayOutKeys();
  if (mpLegend != nullptr) mpLegend->Layout();
  cFrontEndPage::Render(context);
}

// Expects a step of -1 or 1. The list is stepped alongside mMode, so both must change together to
// keep the shown name and the keys in agreement.
void cVirtualKeyboardPage::ChangeMode(int32_t step) {
  mArrowTimer = kArrowSeconds;
  if (step < 0) {
    SetArrowTexture(mpRightArrow, kArrowLit);
    SetArrowTexture(mpLeftArrow, kArrow);
    if (mpModeList != nullptr) mpModeList->SelectPrevious();
  } else {
    SetArrowTexture(mpLeftArrow, kArrowLit);
    SetArrowTexture(mpRightArrow, kArrow);
    if (mpModeList != nullptr) mpModeList->SelectNext();
  }
  // Adding the mode count first keeps the remainder from going negative: with five modes, a step
  // back from 0 gives (0 - 1 + 5) % 5 = 4.
  mMode = (mMode + step + kKeyboardModes) % kKeyboardModes;
  // Must come after mMode has changed, because the cursor has to fit the new layout before
  // GetCursorCell reads it.
  mCursor.FixUp(mLayouts[mMode]);
  PlayMenuNavigate();
}

bool cVirtualKeyboardPage::HandleInput(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  if (!ControllerPortManager::Get().IsPortActive(event.mPlayer)) return false;
  // Only an event with both flags set acts on the keyboard; the rest go to the base page.
  if (event.mPressed == 0 || event.mTriggered == 0) return cFrontEndPage::HandleInput(event);
  const cKeyLayout& layout = mLayouts[mMode];
  switch (event.mAction) {
    case kActionSelect: return OnAccept(event);
    case kActionCancel: return OnBack(event);
    case kActionUp: mCursor.StepRow(layout, -1); break;
    case kActionDown: mCursor.StepRow(layout, 1); break;
    case kActionLeft: mCursor.StepColumn(layout, -1); break;
    case kActionRight: mCursor.StepColumn(layout, 1); break;
    // These two return at once because ChangeMode has already played the navigate sound, which the
    // end of this method would play a second time.
    case 9: ChangeMode(-1); return true;
    case 10: ChangeMode(1); return true;
    case kActionCircleRed:
      // The first delete empties the whole initial text, and later ones take off one character at
      // a time.
      if (mEntry.mFirstEdit != 0) {
        mEntry.Clear();
        mEntry.mFirstEdit = 0;
      } else {
        mEntry.RemoveLast();
      }
      PlayMenuCancel();
      return true;
    case kActionSquareBlue:
      if (mEntry.mFirstEdit != 0) {
        mEntry.Clear();
        mEntry.mFirstEdit = 0;
      }
      mEntry.AppendSpace();
      PlayMenuAccept();
      return true;
    // Other actions count as handled, without a sound, and do not reach the base page.
    default: return true;
  }
  PlayMenuNavigate();
  return true;
}

bool cVirtualKeyboardPage::OnAccept(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  const KeyCell& key = GetCursorCell();
  // Done is left out because CheckName still needs the initial text and mFirstEdit as they were.
  // With the initial text "Tom", pressing A first gives "A", not "TomA".
  if (mEntry.mFirstEdit != 0 && key.mKind != KeyCell::kDone) {
    mEntry.Clear();
    mEntry.mFirstEdit = 0;
    // The clearing above was the deletion, so nothing is left for the switch below to remove.
    if (key.mKind == KeyCell::kDelete) {
      PlayMenuCancel();
      return true;
    }
  }
  switch (key.mKind) {
    case KeyCell::kCharacter:
    case KeyCell::kSpace:
      mEntry.Append(key.mText);
      PlayMenuAccept();
      break;
    case KeyCell::kDelete:
      mEntry.RemoveLast();
      PlayMenuCancel();
      break;
    case KeyCell::kDone: CheckName(); break;
    default: break;
  }
  return true;
}

void cVirtualKeyboardPage::CheckName() {
  // The untouched prompt of an empty profile is no name.
  if (mEntry.IsEmpty() || (mInitialIsPrompt && mEntry.mFirstEdit != 0)) {
    DebugPrintf("Virtual keyboard: Done with no name typed; refused\n");
    PlayMenuCancel();
    return;
  }
  // Without a profile manager there is nothing to compare with, and the name is accepted.
  if (GameDataManager* profiles = GetGameDataManager()) {
    for (int32_t slot = 0; slot < GameDataManager::kProfileCount; ++slot) {
      const ProfileRecord* profile = profiles->GetProfile(slot);
      // A slot not in use is passed over, so a name left in its record cannot block the new one.
      if (profile == nullptr || !profile->IsInUse()) continue;
      if (std::strcmp(profile->mName, mEntry.mpBuffer) == 0) {
        DebugPrintf("Virtual keyboard: the name \"%s\" is taken by slot %d\n", mEntry.mpBuffer, int(slot));
        PlayMenuCancel();
        ShowMenuNotice("VKEY_PROFILE_WARNING_TITLE", "VKEY_PROFILE_EXISTS");
        return;
      }
    }
  }
  SetVisible(false);
  // The name needs no copying: mEntry edits ProfileNameBuffer directly, so the text is already
  // there when the request goes out.
  SendMenuRequest(this, 0, GetID());
  PlayMenuAccept();
}

// Leaves the typed text in the shared buffer; only the request number, 1 instead of 0, tells the
// receiver that the name was not confirmed.
bool cVirtualKeyboardPage::OnBack(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  SendMenuRequest(this, 1, GetID());
  return true;
}
