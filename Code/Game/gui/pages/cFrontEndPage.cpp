// The page base: construction, the title and background, the effects, the
// door opening at the first render and the focus stepping.
#include "gui/pages/cFrontEndPage.h"

#include <initializer_list>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/cMatrix33.h"
#include "core/shell/Shell.h"
#include "gui/pages/FrontEndDoors.h"
#include "gui/scene/Scene.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "render/texstore/Texstore.h"

namespace {

// Gives menu pages their shared look and their input handling. Construction claims the index of
// the state being left and may add smoke and fire; derived code then adds a background and title
// through the setters. The first render that finds the doors enabled and idle starts them opening
// by writing the shared door words. Directions move the focus by hiding one child and showing
// another, while accept and back become messages sent up the tree.
const cRect kFullScreen{-1.0f, -1.0f, 2.0f, 2.0f};
const cRect kTitleStripRect{-1.0f, 0.5f, 2.0f, 0.5f};
const cRect kEffectsRect{-1.0f, -0.75f, 2.0f, 2.0f};
// Key highlight and titles, as ARGB (1.0, 1.0, 0.463, 0.008).
const cARGB kTitleColour{1.0f, 0.463f, 0.008f, 1.0f};
constexpr float kTitleTextScale = 0.75f;
constexpr float kTitleReferenceWidth = 620.0f;
constexpr float kEffectsEyeZ = 3.35f;

}  // namespace

cFrontEndPage::cFrontEndPage(const cRect& rect, const char* id, bool effects) : cDisplayObject(rect, id) {
  Construct(effects);
}

cFrontEndPage::cFrontEndPage(const char* id, bool effects) : cDisplayObject(kFullScreen, id) { Construct(effects); }

// Shared by both constructors. Taking the index also resets it to -1, so a second page built
// before a state writes a new one gets -1.
void cFrontEndPage::Construct(bool effects) {
  mFromStateIndex = TakePreviousStateIndex();
  if (effects) CreateEffects();
  mZedOffset = kZedOffset;
}

void cFrontEndPage::CreateEffects() {
  cDOParticleEffect* smoke = new (std::nothrow) cDOParticleEffect(kEffectsRect, kSmokeID, kSmokeSystem);
  cDOParticleEffect* fire = new (std::nothrow) cDOParticleEffect(kEffectsRect, kFireID, kFireSystem);
  // The effects come as a pair or not at all. Deleting the null one is harmless, and the page
  // carries on without them.
  if (smoke == nullptr || fire == nullptr) {
    delete smoke;
    delete fire;
    DebugPrintf("cFrontEndPage: '%s': no memory for the fire and smoke\n", GetID());
    return;
  }
  // Both seen from in front, looking along -z with y up.
  for (cDOParticleEffect* effect : {smoke, fire}) {
    effect->mView.mEye = cVector3(0.0f, 0.0f, kEffectsEyeZ);
    effect->mView.mRotation = cMatrix33::LookAlong(cVector3(0.0f, 0.0f, -1.0f), 0.0f, 1.0f, 0.0f);
  }
  fire->mEmitRate = kFireEmitRate;
  // The fire draws over the smoke.
  if (!AddChild(smoke, 0)) delete smoke;
  if (!AddChild(fire, 0)) delete fire;
  mpSmokeEffect = smoke;
  mpFireEffect = fire;
  mbHasEffects = 1;
}

UpdateResult cFrontEndPage::Update(float dt) {
  mPageTime += dt;
  return cDisplayObject::Update(dt);
}

void cFrontEndPage::Render(const cDisplayContext& context) {
  FrontEndDoorWords& doors = GetFrontEndDoors();
  // The flag is cleared only when the opening really starts. If the doors are disabled or still
  // moving, it stays set and the next render tries again; once cleared, this page doesn't open
  // them a second time.
  if (mbOpenDoorsOnRender != 0 && doors.mDoorsEnabled == 1 && doors.mDoorState == FrontEndDoorWords::kIdle) {
    mbOpenDoorsOnRender = 0;
    doors.mDoorState = FrontEndDoorWords::kOpening;
    PlayFrontEndCue(kDoorOpenCue);
  }
  cDisplayObject::Render(context);
}

// Needs a focused child, which HandleInput checks first. With three children, forward from the
// third finds no next and wraps to the first; with a single child the wrap lands on the focused
// one and nothing happens.
void cFrontEndPage::StepFocus(bool forward) {
  cDisplayObject* focused = mChildList.GetFocus();
  cDisplayObject* next = forward ? mChildList.GetNext(focused) : mChildList.GetPrevious(focused);
  if (next == nullptr) next = forward ? mChildList.GetFirst() : mChildList.GetLast();
  if (next == nullptr || next == focused) return;
  focused->SetVisible(false);
  next->SetVisible(true);
  // A hidden child has gone inactive, which no focus may take: it starts
  // turning on again first.
  if (next->mDisplayState == INACTIVE) next->SetState(TRANSITION_IN);
  mChildList.SetFocus(next, 0);
}

bool cFrontEndPage::HandleInput(const InputEvent& event) {
  // A range test, which relies on the four direction actions being consecutive, with Up first and
  // Right last.
  const bool direction = event.mAction >= kActionUp && event.mAction <= kActionRight;
  if (mChildList.GetFocus() != nullptr && direction) {
    // Only a press steps the focus. Other direction events are still consumed below, so they don't
    // reach the base.
    if (event.mPressed != 0) StepFocus(event.mAction == kActionUp || event.mAction == kActionRight);
    // The list's own search by position would move the focus a second time
    // (the child just hidden is still on until the next update): the
    // directions are the page's while a child has the focus.
    return true;
  }
  return cDisplayObject::HandleInput(event);
}

bool cFrontEndPage::OnAccept(const InputEvent& event) {
  const cDisplayObject* focused = mChildList.GetFocus();
  // The sender text must outlive the message's travel, which may remove
  // this page.
  const cGenString sender(mID);
  const cDisplayMessage message(sender.Text(), kCodeAccept, event.mPlayer, 0, 0, 0.0f,
                                focused != nullptr ? focused->GetID() : GetID());
  SendMessage(message, 0);
  return cDisplayObject::OnAccept(event);
}

bool cFrontEndPage::OnBack(const InputEvent& event) {
  const cGenString sender(mID);
  const cDisplayMessage message(sender.Text(), kCodeBack, event.mPlayer, 0, 0, 0.0f, GetID());
  SendMessage(message, 0);
  // The base's back is its accept, which here would post a second message.
  return cDisplayObject::OnAccept(event);
}

void cFrontEndPage::SetBackground(const char* textureName) {
  cTextureManager* textures = GetTextureManager();
  // The extra search path is in place only while the background is constructed, and is taken away
  // again whether or not that worked.
  if (textures != nullptr) textures->GetSearchPaths().AddPath("Init");
  cDSBackgroundTexture* background =
      new (std::nothrow) cDSBackgroundTexture(kFullScreen, textureName != nullptr ? textureName : kDefaultBackground);
  if (textures != nullptr) textures->GetSearchPaths().RemovePath("Init");
  if (background == nullptr || !AddStrategy(background, 0)) {
    delete background;
    DebugPrintf("cFrontEndPage: '%s': the background could not be made\n", GetID());
    return;
  }
  mpBackground = background;
}

void cFrontEndPage::SetTitle(uint32_t stringRef, uint32_t layoutFlags) {
  // Strip and text are guarded separately, so a later call can retry whichever failed before.
  if (mpTitleStrip == nullptr) {
    cDisplayObject* strip = new (std::nothrow) cDisplayObject(kTitleStripRect, kTitleStripID);
    cDSSprite* sprite = new (std::nothrow) cDSSprite(cRect{-1.0f, -1.0f, 2.0f, 2.0f}, kTitleStripTexture);
    if (strip != nullptr && sprite != nullptr && strip->AddStrategy(sprite, 0)) {
      // The strip owns the sprite from here on. Clearing the pointer turns the delete at the end
      // of this block into a no-op, which otherwise frees a sprite no strip took.
      sprite = nullptr;
      if (AddChild(strip, 0)) {
        mpTitleStrip = strip;
      } else {
        delete strip;
      }
    } else {
      delete strip;
    }
    delete sprite;
  }
  // A later call with another stringRef leaves the existing text as it is.
  if (mpTitleText != nullptr) return;
  cRect rect{20.0f, 40.0f, 590.0f, 37.0f};
  PixelRectToScreenRect(&rect, kLayoutWidth, kLayoutHeight);
  cDOLabel* label = new (std::nothrow) cDOLabel(rect, kTitleTextID, kTitleTextScale, layoutFlags);
  if (label == nullptr) {
    DebugPrintf("cFrontEndPage: '%s': no memory for the title\n", GetID());
    return;
  }
  if (label->mpTextStrategy != nullptr) {
    label->mpTextStrategy->SetFontRegister(0);
    label->mpTextStrategy->mTopColour = label->mpTextStrategy->mBottomColour = kTitleColour;
  }
  // 0x00030012 means table 3, string 18. If no table has that id, the label is given a null text.
  const StringTable* table = StringTable::FindById(static_cast<uint16_t>(stringRef >> 16));
  mpTitleString = table != nullptr ? table->GetString(static_cast<int32_t>(stringRef & 0xFFFF)) : nullptr;
  label->SetText(mpTitleString);
  if (!AddChild(label, 0)) {
    delete label;
    return;
  }
  mpTitleText = label;
}

void cFrontEndPage::SetTitleRect(float x, float y, float width, float height) {
  // Has an effect only after SetTitle has made the label. Here x is scaled against 620 pixels, not
  // against the kLayoutWidth that SetTitle uses.
  if (mpTitleText == nullptr) return;
  cRect rect{x, y, width, height};
  PixelRectToScreenRect(&rect, kTitleReferenceWidth, kLayoutHeight);
  mpTitleText->SetRect(rect);
}
