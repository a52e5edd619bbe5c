// The focus border.
#include "gui/strategies/cDSFocusBorder.h"

#include "gui/display/Display.h"

// Tints a frame sprite by highlight or focus, then narrows the context so that what is drawn after
// it falls inside the frame.
cDSFocusBorder::cDSFocusBorder(cDisplayObject* watched, const char* textureName, uint32_t* highlight)
    : cDSSprite(cRect(-1.0f, -1.0f, 2.0f, 2.0f), textureName), mpWatched(watched), mpHighlight(highlight) {}

bool cDSFocusBorder::PreRender(cDisplayContext& context) {
  const cARGB* colour = &mUnfocusedColour;
  if (mpHighlight != nullptr && *mpHighlight != 0) {
    colour = &mColour;
  } else if (mpWatched != nullptr && mpWatched->HasFocusState()) {
    colour = &mFocusedColour;
  }
  Draw(context, mpTexture, *colour);
  const float b = mBorderWidth;
  // The position moves before the size changes because it needs the old size: width 2 at b 0.1
  // shifts x by 0.1 and leaves 1.8.
  context.x += context.w * 0.5f * b;
  context.y += context.h * 0.5f * b;
  context.w -= context.w * b;
  context.h -= context.h * b;
  return true;
}
