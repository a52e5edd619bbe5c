// The vehicle change's loader page.
#include "frontend/loading/cLoaderPage.h"

#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "frontend/loading/cTransitionDoors.h"
#include "gui/base/Base.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

}  // namespace

cLoaderPage::cLoaderPage(const char* text) : cDisplayObject(kPageID) {
  const char* source = text != nullptr ? text : "";
  const size_t length = std::strlen(source);
  // The terminator needs one of the 128 bytes, so a text of 127 fits and one of 128 loses its last
  // byte.
  if (length >= sizeof mTextCopy) DebugPrintf("cLoaderPage: a text of %d bytes is cut\n", static_cast<int>(length));
  // strncpy writes no terminator when it cuts. The last byte is left out of the copy and stays 0
  // from the member's initialiser, which ends the string.
  std::strncpy(mTextCopy, source, sizeof mTextCopy - 1);

  mpText = new (std::nothrow) cDOLabel(cRect{-0.9f, 0.2f, 1.8f, 0.3f}, "ID_TEST_STR", 1.0f, 0);
  if (mpText != nullptr) {
    // The label gets the page's own copy, so the caller's text need not outlive the constructor.
    mpText->SetText(mTextCopy);
    if (mpText->mpTextStrategy != nullptr) {
      mpText->mpTextStrategy->mLayout = 0x11;
      mpText->mpTextStrategy->SetTextSize(0.55f);
      mpText->mpTextStrategy->mTopColour = mpText->mpTextStrategy->mBottomColour = cARGB(0.933f, 0.706f, 0.012f, 1.0f);
    }
  }
  cRect picture{280.0f, 200.0f, 80.0f, 80.0f};
  PixelRectToScreenRect(&picture, kLayoutWidth, kLayoutHeight);
  mpPicture = new (std::nothrow) cDOWidget(picture, nullptr, kPictureTexture, nullptr, 1.0f);
  // The black comes from the sprite colour set below, not from the texture.
  mpBackground = new (std::nothrow) cDOWidget(cRect{-1.0f, -1.0f, 2.0f, 2.0f}, nullptr, kBlackTexture, nullptr, 1.0f);
  if (mpBackground != nullptr && mpBackground->mpSprite != nullptr)
    mpBackground->mpSprite->SetColour(0.0f, 0.0f, 0.0f, 1.0f);
  // Drawn in this order: the black, the picture, the text.
  if (mpBackground != nullptr && !AddChild(mpBackground, 0)) mpBackground = nullptr;
  if (mpPicture != nullptr && !AddChild(mpPicture, 0)) mpPicture = nullptr;
  if (mpText != nullptr && !AddChild(mpText, 0)) mpText = nullptr;
}

UpdateResult cLoaderPage::Update(float dt) {
  // After a long frame the picture turns by a tenth of a turn at most instead of jumping.
  if (dt > kMaxStep) dt = kMaxStep;
  mAngle += dt;
  // mAngle counts whole turns and the rotation is in radians: 0.25 gives about 1.57, a quarter
  // turn.
  if (mpPicture != nullptr && mpPicture->mpSprite != nullptr) mpPicture->mpSprite->mRotation = mAngle * kTwoPi;
  return cDisplayObject::Update(dt);
}

// Changes nothing in the page, so it needs no render lock even while the loading thread draws.
bool cLoaderPage::HandleMessage(const cDisplayMessage& message) { return IsEndOfLoadingMessage(message); }
