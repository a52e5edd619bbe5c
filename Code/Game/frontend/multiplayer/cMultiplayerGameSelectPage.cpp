// The multiplayer game select page: five kinds over the dimmed map.
#include "frontend/multiplayer/cMultiplayerGameSelectPage.h"

#include <initializer_list>
#include <new>

#include "frontend/menus/Menus.h"
#include "game/controls/Controls.h"
#include "game/setup/Setup.h"
#include "gui/boxes/Boxes.h"
#include "gui/strategies/Strategies.h"
#include "gui/text/Text.h"
#include "gui/widgets/Widgets.h"

namespace {

// Lets the players choose a kind of game and stores its mission type for the pages that follow.
// One index, moved by up and down, picks the row that supplies the description, the picture and
// the mission type. ShowKind brings the description and picture in line with that index, while the
// list keeps its own selection and is stepped alongside. Update restarts the description's scroll
// when a pass has ended, and accept and back switch both slides off before they send their
// request.
struct Kind {
  const char* mName;
  const char* mDescription;
  const char* mPicture;
  int32_t mMissionType;
};

// Row order is the order of the list and the meaning of mSelected. The mission types must be ones
// the multiplayer country select page knows, since it chooses its items and script by them.
constexpr Kind kKinds[cMultiplayerGameSelectPage::kKindCount] = {
    {"MPGAMESELECT_RACING", "MPGAMESELECT_RACING_DESC", "gui/mpgs_race", 12},
    {"MPGAMESELECT_TAG", "MPGAMESELECT_TAG_DESC", "gui/mpgs_tag", 7},
    {"MPGAMESELECT_THEFT", "MPGAMESELECT_THEFT_DESC", "gui/mpgs_theft", 8},
    {"MPGAMESELECT_STUNT_CONTEST", "MPGAMESELECT_STUNT_CONTEST_DESC", "gui/mpgs_stuntcontest", 16},
    {"MPGAMESELECT_CRASHGRAB", "MPGAMESELECT_CRASHGRAB_DESC", "gui/mpgs_crashgrab", 17},
};
const cARGB kTextColour{0.949f, 0.863f, 0.663f, 1.0f};
// Also the slide's x, so the list comes in with vertical movement alone.
constexpr float kListX = -0.4633f;
constexpr float kListFromY = 1.22222f;
constexpr float kSlideSeconds = 0.5f;
constexpr float kMarqueeSeconds = 20.0f;
constexpr float kLegendFade = 0.5f;

}  // namespace

int32_t cMultiplayerGameSelectPage::GetMissionType(int32_t kind) {
  return kind >= 0 && kind < kKindCount ? kKinds[kind].mMissionType : 0;
}

const char* cMultiplayerGameSelectPage::GetPicture(int32_t kind) {
  return kind >= 0 && kind < kKindCount ? kKinds[kind].mPicture : nullptr;
}

cMultiplayerGameSelectPage::cMultiplayerGameSelectPage(const char* pageID, const cRect& rect)
    : cFrontEndPage(rect, pageID, true) {
  mapparts::BuildSearchPath(true);
  SetBackground("gui/bground_texture3");
  mapparts::AddWorldMap(this, 0.5f, &mpGlow);
  // The texture given here is replaced by ShowKind at the end of the constructor when the sprite
  // exists.
  mpPicture = mapparts::AddSprite(this, mapparts::Pixels(382.0f, 116.0f, 231.0f, 165.0f), "ID_MPSELECTPIC",
                                  "gui/photo_playmovie");
  mpBurntPaper =
      mapparts::AddSprite(this, mapparts::Pixels(325.0f, 0.0f, 315.0f, 480.0f), "ID_BURNT_PAPER", "gui/burnt_paper");
  const int32_t title = MenuStringId("MPGAMESELECT_TITLE");
  if (title >= 0) SetTitle(uint32_t(title), 0);
  mpChain = mapparts::AddTiled(this, mapparts::Pixels(0.0f, 286.0f, 640.0f, 128.0f), "ID_NARROW_CHAIN",
                               "gui/bike_chain_narrow", 5.0f, 1.0f);
  // The width of 4 is provisional: LayoutDescription replaces it with the measured width of the
  // text.
  mpDescription = new (std::nothrow) cDOLabel(cRect{kDescriptionX, kDescriptionY, 4.0f, kDescriptionHeight},
                                              "ID_MPSELECTSCROLLINGTEXT", kDescriptionScale, 0);
  if (mpDescription != nullptr && !AddChild(mpDescription, 0)) {
    delete mpDescription;
    mpDescription = nullptr;
  }
  if (mpDescription != nullptr && mpDescription->mpTextStrategy != nullptr) {
    mpDescription->mpTextStrategy->mTopColour = mpDescription->mpTextStrategy->mBottomColour = kTextColour;
    mpDescription->mpTextStrategy->mLayout = 0;
    // Register 1 is also the font LayoutDescription measures with; the two must agree or the
    // label's width would not fit its text.
    mpDescription->mpTextStrategy->SetFontRegister(1);
  }
  SetInputMask(ControllerPortManager::Get().GetActiveMask());

  mpLegend = new (std::nothrow) cButtonLegend(this);
  if (mpLegend != nullptr) {
    mpLegend->SetEntry(7, MenuStringId("SELECT"), true);
    mpLegend->SetEntry(6, MenuStringId("BACK"), true);
    mpLegend->SetEntry(12, -1, true);
    mpLegend->SetEntry(0, -1, true);
    for (int32_t entry : {7, 6}) {
      if (cDOWidget* icon = mpLegend->GetEntryIcon(entry)) icon->SetAlphaFade(kLegendFade);
      if (cDOLabel* text = mpLegend->GetEntryText(entry)) text->SetAlphaFade(kLegendFade);
    }
    if (!AddChild(mpLegend, 0)) {
      delete mpLegend;
      mpLegend = nullptr;
    }
  }

  mpList = new (std::nothrow) cMenuList(0, cRect{kListX, 0.075f, 0.6666f, 0.222222f}, kKindCount, 0, 0.66f, 1, 0.85f);
  if (mpList != nullptr && mpList->Build("Init\\White", kKindCount, 0.0f, 256.0f, 16.0f, kKindCount)) {
    // The item pictures are a plain white strip a third as tall as a label:
    // drawn, they strike through the selected text. Only the captions show.
    mpList->mOpaqueSprite = 1;
    for (int32_t i = 0; i < kKindCount; ++i) {
      mpLabels[i] = MenuString(kKinds[i].mName);
      mpList->SetItemString(mpLabels[i], i);
      mpList->SetItemState(i, 1);
    }
    mpList->SetSelection(0);
    mpList->SetItemColours(1.0f, 0.757f, 0.0118f, 1.0f, 1.0f, 0.757f, 0.0118f, 1.0f);
    mpList->SetOtherItemColours(kTextColour.r, kTextColour.g, kTextColour.b, 1.0f, kTextColour.r, kTextColour.g,
                                kTextColour.b, 1.0f);
    mpList->FitTextScale();
  }
  // Last, so that it draws over the rest.
  if (mpList != nullptr && !AddChild(mpList, cDisplayObjectList::kAddWithFocus)) {
    delete mpList;
    mpList = nullptr;
  }
  if (mpList != nullptr) {
    mpListSlide = new (std::nothrow) cDSSlide(kListX, kListFromY, 1, kSlideSeconds, cDSSlide::kSlideIn, 0.0f);
    if (mpListSlide != nullptr && !mpList->AddStrategy(mpListSlide, 0)) {
      delete mpListSlide;
      mpListSlide = nullptr;
    }
  }
  if (mpDescription != nullptr) {
    // The slide's x of 1 is the right edge of the -1 to 1 display space and its y is the label's
    // own, so the text travels sideways. It waits for mTriggered, which ShowKind and Update set.
    mpMarquee =
        new (std::nothrow) cDSSlide(1.0f, kDescriptionY, 1, kMarqueeSeconds, cDSSlide::kSlideWhenTriggered, 0.0f);
    if (mpMarquee != nullptr && !mpDescription->AddStrategy(mpMarquee, 0)) {
      delete mpMarquee;
      mpMarquee = nullptr;
    }
  }
  // Needs the label, marquee and picture made above, so it comes after them.
  ShowKind();
  mZedOffset = -0.1f;
  mapparts::BuildSearchPath(false);
}

// Fits the label to its text by measuring with the font and scale it is drawn in. With no
// renderer, no text or a failed measurement the width is 0.
void cMultiplayerGameSelectPage::LayoutDescription() {
  if (mpDescription == nullptr) return;
  float width = 0.0f;
  if (cTextRenderer* r = GetTextRenderer(); r != nullptr && mpDescriptionText != nullptr) {
    // MeasureText works from the renderer's current font and scale, so these are set first; they
    // are not put back afterwards.
    r->mpFont = r->GetFontRegister(1);
    r->mXScale = r->mYScale = kDescriptionScale;
    cTextRenderer::Bounds bounds;
    if (r->MeasureText(mpDescriptionText, &bounds)) width = bounds.mWidth;
  }
  mpDescription->SetPosition(kDescriptionX, kDescriptionY);
  mpDescription->SetSize(width, kDescriptionHeight);
  if (mpDescription->mpTextStrategy != nullptr) mpDescription->mpTextStrategy->SetTextSize(kDescriptionScale);
}

// The index is used without a check, so callers must keep mSelected within the table. Rewinding
// the marquee lets the new description start from the beginning rather than where the old one had
// got to.
void cMultiplayerGameSelectPage::ShowKind() {
  mpDescriptionText = MenuString(kKinds[mSelected].mDescription);
  if (mpDescription != nullptr) mpDescription->SetText(mpDescriptionText);
  if (mpMarquee != nullptr) {
    mpMarquee->mProgress = 0.0f;
    mpMarquee->mAlphaFactor = 1.0f;
    mpMarquee->mTriggered = 1;
  }
  LayoutDescription();
  if (mpPicture != nullptr && mpPicture->mpSprite != nullptr) {
    mpPicture->mpSprite->SetTextureByName(kKinds[mSelected].mPicture);
  }
}

UpdateResult cMultiplayerGameSelectPage::Update(float dt) {
  const float glow = mGlow.Step(dt);
  if (mpGlow != nullptr) mpGlow->mAlpha = glow;
  // Progress 1 is a finished pass and 0 one that has not moved; both start again from 0, which
  // makes the scroll loop. Anything between, such as 0.4, is left running.
  if (mpMarquee != nullptr && (mpMarquee->mProgress == 1.0f || mpMarquee->mProgress == 0.0f)) {
    mpMarquee->mProgress = 0.0f;
    mpMarquee->mAlphaFactor = 1.0f;
    mpMarquee->mTriggered = 1;
  }
  mbInputReady = 1;
  return cFrontEndPage::Update(dt);
}

void cMultiplayerGameSelectPage::Render(const cDisplayContext& context) {
  if (mpLegend != nullptr) mpLegend->Layout();
  cFrontEndPage::Render(context);
}

bool cMultiplayerGameSelectPage::HandleInput(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  if (!TakesInputFrom(event.mPlayer)) return false;
  if (event.mPressed != 0) {
    switch (event.mAction) {
      case kActionSelect: return OnAccept(event);
      case kActionCancel: return OnBack(event);
      case kActionUp:
      case kActionDown:
        PlayMenuNavigate();
        // With five kinds, up from 0 goes to 4 and down from 4 goes to 0. The list is stepped too,
        // since it holds its own selection.
        if (event.mAction == kActionUp) {
          mSelected = mSelected == 0 ? kKindCount - 1 : mSelected - 1;
          if (mpList != nullptr) mpList->Step(-1);
        } else {
          mSelected = mSelected == kKindCount - 1 ? 0 : mSelected + 1;
          if (mpList != nullptr) mpList->Step(1);
        }
        ShowKind();
        return true;
      // Left and right do nothing but are reported as handled, so the base handler does not see
      // these presses.
      case kActionLeft:
      case kActionRight: return true;
      default: break;
    }
  }
  return cDisplayObject::HandleInput(event);
}

bool cMultiplayerGameSelectPage::OnAccept(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  PlayMenuAccept();
  // The multiplayer country select page reads this in its constructor, so it is written before the
  // request goes out.
  GetGameSetup().mMissionType = GetMissionType(mSelected);
  if (mpListSlide != nullptr) mpListSlide->SetEnabled(false);
  if (mpMarquee != nullptr) mpMarquee->SetEnabled(false);
  SendMenuRequest(this, kCodeAccept, GetID());
  return cDisplayObject::OnAccept(event);
}

bool cMultiplayerGameSelectPage::OnBack(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  PlayMenuCancel();
  if (mpListSlide != nullptr) mpListSlide->SetEnabled(false);
  if (mpMarquee != nullptr) mpMarquee->SetEnabled(false);
  // The stored mission type stays as it was.
  SendMenuRequest(this, kCodeBack, GetID());
  // The base back is the base accept through the virtual slot, which would
  // run this page's accept.
  return cDisplayObject::OnAccept(event);
}
