// The centre-screen page: the alignment picture, accept and back.
#include "frontend/menus/cCentreScreenPage.h"

#include <initializer_list>
#include <new>

#include "frontend/menus/MenuFrame.h"
#include "game/profiles/Profiles.h"
#include "gui/widgets/Widgets.h"

namespace {

constexpr float kFade = 0.5f;  // seconds

}  // namespace

cCentreScreenPage::cCentreScreenPage(const char* pageID, const cRect& rect) : cFrontEndPage(rect, pageID, false) {
  SetBackground("gui/mainscreen_alignment");
  mpLegend = new (std::nothrow) cButtonLegend(this);
  // The legend may be null after a failed allocation, or after AddChild refuses it below, so
  // Render tests it again before laying it out.
  if (mpLegend != nullptr) {
    mpLegend->SetEntry(7, MenuStringId("SELECT"), true);
    mpLegend->SetEntry(6, MenuStringId("BACK"), true);
    for (int32_t entry : {7, 6}) {
      if (cDOWidget* icon = mpLegend->GetEntryIcon(entry)) icon->SetAlphaFade(kFade);
      if (cDOLabel* text = mpLegend->GetEntryText(entry)) text->SetAlphaFade(kFade);
    }
    // A refused legend has no parent to own it, so it is deleted here and the pointer cleared;
    // otherwise Render would use a dangling pointer.
    if (!AddChild(mpLegend, 0)) {
      delete mpLegend;
      mpLegend = nullptr;
    }
  }
  // The renderer has no screen position to read here: the page keeps zero.
  mScreenPosition[0] = mScreenPosition[1] = 0;
  mZedOffset = -0.1f;
}

UpdateResult cCentreScreenPage::Update(float dt) {
  // Until this runs, HandleInput, OnAccept and OnBack return false, so input that arrives before
  // the page's first update is left unhandled.
  if (mbInputReady == 0) mbInputReady = 1;
  return cFrontEndPage::Update(dt);
}

void cCentreScreenPage::Render(const cDisplayContext& context) {
  // Layout comes before the base Render, so the legend is drawn at this frame's positions.
  if (mpLegend != nullptr) mpLegend->Layout();
  cFrontEndPage::Render(context);
}

bool cCentreScreenPage::HandleInput(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  if (event.mAction == kActionSelect) return OnAccept(event);
  if (event.mAction == kActionCancel) return OnBack(event);
  return true;
}

bool cCentreScreenPage::OnAccept(const InputEvent& event) {
  // HandleInput has made this test already; it is repeated because OnAccept is public and can be
  // called directly.
  if (mbInputReady == 0) return false;
  if (GameDataManager* profiles = GetGameDataManager())
    profiles->OpenSaveDialog(profiles->IsAutoSaveOn() ? 0 : 1, false);
  // The middle argument tells the outcomes apart: 0 for accept here, 1 for back in OnBack.
  SendMenuRequest(this, 0, GetID());
  PlayMenuAccept();
  return cDisplayObject::OnAccept(event);
}

bool cCentreScreenPage::OnBack(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  // Handing mScreenPosition back to the renderer: it keeps none.
  SendMenuRequest(this, 1, GetID());
  PlayMenuCancel();
  return cDisplayObject::OnAccept(event);
}
