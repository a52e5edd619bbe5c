// The language page: the flag list, its arrows and the choice.
#include "frontend/boot/cLanguageSelectPage.h"

#include <initializer_list>
#include <new>

#include "Kiln/DebugOutput.h"
#include "audio/GameSoundSystem.h"
#include "core/shell/Shell.h"
#include "frontend/spine/Spine.h"
#include "gui/boxes/Boxes.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"

namespace {

// Lets the player pick a language from a row of flags. The constructor builds the arrows, the flag
// list and the button legend; HandleInput then steps the list or passes the choice to OnAccept,
// which loads the texts, stores the language and sends the accept message. LightArrow and Update
// share one timer that decides when a lit arrow goes dark again. A part that could not be made
// stays null, so each use tests its pointer first.
constexpr const char* kBackground = "gui/bground_texture4";
constexpr const char* kFlagAtlas = "gui/flags";
constexpr const char* kFlagFrames[cLanguageSelectPage::kFlagCount] = {"english", "spanish", "german", "french",
                                                                      "italian"};
// Runs parallel to kFlagFrames, so both lists must change together. The values index the language
// table: flag 1, spanish, gives 4, whose code is "es", and flag 2, german, gives 3, "de".
constexpr int32_t kFlagLanguages[cLanguageSelectPage::kFlagCount] = {0, 4, 3, 2, 5};
constexpr int32_t kLegendA = 7;
constexpr int32_t kLegendLeftRight = 13;

// Gives -1 both when there is no table and when the name is unknown, so a caller cannot tell the
// two apart.
int32_t StringIdOf(const char* name) {
  StringTable* table = GetStringTable();
  return table != nullptr ? table->FindIndexByName(name) : -1;
}

cDOWidget* AddArrow(cDisplayObject* page, float x, const char* id) {
  cDOWidget* arrow = CreateSpriteWidget(x, 205.0f, 16.0f, 16.0f, id, cLanguageSelectPage::kArrow, nullptr);
  if (arrow == nullptr) return nullptr;
  // An arrow the page refuses still belongs to this function, so it is deleted here and the caller
  // gets null.
  if (!page->AddChild(arrow, 0)) {
    delete arrow;
    return nullptr;
  }
  arrow->SetVisible(true);
  return arrow;
}

}  // namespace

cLanguageSelectPage::cLanguageSelectPage(const char* pageID) : cFrontEndPage(pageID, false) {
  SetBackground(kBackground);
  mpLeftArrow = AddArrow(this, 129.0f, "ID_LEFTARROW");
  mpRightArrow = AddArrow(this, 501.0f, "ID_RIGHTARROW");
  // Turned by half a turn: both flips.
  if (mpRightArrow != nullptr) {
    mpRightArrow->FlipHorizontal();
    mpRightArrow->FlipVertical();
  }

  cRect rect{205.0f, 124.0f, 240.0f, 170.0f};
  // Converts the rectangle in place from layout pixels to screen units, so it has to run before
  // the list is built from it.
  PixelRectToScreenRect(&rect, kLayoutWidth, kLayoutHeight);
  mpFlags = new (std::nothrow) cMenuList(0, rect, kFlagCount, 0, 0.6f, 1, 0.915f);
  if (mpFlags != nullptr && mpFlags->Build(kFlagAtlas, kFlagCount, 1.0f, 128.0f, 64.0f, kFlagCount)) {
    for (int32_t i = 0; i < kFlagCount; ++i) {
      cDOWidget* item = mpFlags->GetItem(i);
      if (item != nullptr && item->mpSprite != nullptr) item->mpSprite->SetAtlasFrame(kFlagFrames[i]);
    }
    // The list starts on flag 0, so accepting without a step chooses english, language 0.
    mpFlags->SetSelection(0);
  }
  // The list is the one child added with focus. If the page refuses it, the pointer is cleared
  // after the delete, because the input code and GetChosenFlag test it later.
  if (mpFlags != nullptr && !AddChild(mpFlags, cDisplayObjectList::kAddWithFocus)) {
    delete mpFlags;
    mpFlags = nullptr;
  }
  if (mpFlags == nullptr) DebugPrintf("cLanguageSelectPage: the flag list could not be made\n");

  mpLegend = new (std::nothrow) cButtonLegend(this);
  if (mpLegend != nullptr) {
    mpLegend->SetEntry(kLegendA, StringIdOf("SELECT"), true);
    mpLegend->SetEntry(kLegendLeftRight, -1, true);
    if (!AddChild(mpLegend, 0)) {
      delete mpLegend;
      mpLegend = nullptr;
    }
  }
}

int32_t cLanguageSelectPage::LanguageOfFlag(int32_t flag) {
  return flag >= 0 && flag < kFlagCount ? kFlagLanguages[flag] : -1;
}

// Without a list the answer is flag 0, so an accept still leads to a valid language.
int32_t cLanguageSelectPage::GetChosenFlag() const { return mpFlags != nullptr ? mpFlags->GetSelectedIndex() : 0; }

UpdateResult cLanguageSelectPage::Update(float dt) {
  // Input opens with the first update; until then HandleInput turns every event away with false.
  mbInputReady = 1;
  mArrowTimer -= dt;
  // The timer runs all the time, not just after a press: every kArrowSeconds both arrows get the
  // plain texture again, which changes nothing when neither is lit.
  if (mArrowTimer <= 0.0f) {
    mArrowTimer = kArrowSeconds;
    for (cDOWidget* arrow : {mpLeftArrow, mpRightArrow}) {
      if (arrow != nullptr && arrow->mpSprite != nullptr) arrow->mpSprite->SetTextureByName(kArrow);
    }
  }
  return cFrontEndPage::Update(dt);
}

void cLanguageSelectPage::Render(const cDisplayContext& context) {
  cFrontEndPage::Render(context);
  if (mpLegend != nullptr) mpLegend->Layout();
}

// Darkens the opposite arrow at once, so a quick change of direction never shows both lit.
// Restarting the timer gives the new light its full 0.35 s; otherwise the running period could end
// it on the very next update.
void cLanguageSelectPage::LightArrow(bool left) {
  cDOWidget* lit = left ? mpLeftArrow : mpRightArrow;
  cDOWidget* other = left ? mpRightArrow : mpLeftArrow;
  if (lit != nullptr && lit->mpSprite != nullptr) lit->mpSprite->SetTextureByName(kArrowLit);
  if (other != nullptr && other->mpSprite != nullptr) other->mpSprite->SetTextureByName(kArrow);
  mArrowTimer = kArrowSeconds;
}

bool cLanguageSelectPage::HandleInput(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  // Releases go to the base handler; the switch below sees presses only, so one push of a button
  // acts once.
  if (event.mPressed == 0) return cDisplayObject::HandleInput(event);
  switch (event.mAction) {
    case kActionSelect: return OnAccept(event);
    case kActionLeft:
    case kActionRight: {
      const bool left = event.mAction == kActionLeft;
      LightArrow(left);
      // Step, not SelectNext: in the flags' column SelectNext is the flag above.
      if (mpFlags != nullptr) mpFlags->Step(left ? -1 : 1);
      // Read after the step, so the log names the new flag. The range test covers a selection
      // outside the list, which is logged as "none".
      const int32_t flag = GetChosenFlag();
      DebugPrintf("Language select: flag %d (%s)\n", int(flag),
                  flag >= 0 && flag < kFlagCount ? kFlagFrames[flag] : "none");
      if (GameSoundSystem* sound = GetGameSoundSystem()) sound->PlayUINavigate();
      return true;
    }
    // Other presses are reported as handled, though they do nothing here.
    default: return true;
  }
}

bool cLanguageSelectPage::OnAccept(const InputEvent& event) {
  if (GameSoundSystem* sound = GetGameSoundSystem()) sound->PlayUIAccept();
  const int32_t language = LanguageOfFlag(GetChosenFlag());
  DebugPrintf("Language select: flag %d chosen, language %d\n", int(GetChosenFlag()), int(language));
  LoadStringTableLanguage(language);
  // Set before the accept: the next state's pictures are made while it is sent.
  GameLanguage = language;
  // A named local, so that the text passed twice to the message stays valid until SendMessage has
  // returned.
  const cGenString sender(mID);
  SendMessage(cDisplayMessage(sender.Text(), kCodeAccept, event.mPlayer, 0, 0, 0.0f, sender.Text()), 0);
  return true;
}
