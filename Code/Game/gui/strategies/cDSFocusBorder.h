// cDSFocusBorder: a sprite over the whole owner that frames it in a colour
// showing whether a watched object has the focus (or a highlight flag is
// set), and draws the owner and its children inside the frame.
//
// Rules: the watched object and the flag are the caller's and must outlive
// the border; either may be null.
#pragma once

#include <cstdint>

#include "Kiln/cARGB.h"
#include "gui/strategies/cDSSprite.h"

class cDisplayObject;

class cDSFocusBorder : public cDSSprite {
 public:
  cDSFocusBorder(cDisplayObject* watched, const char* textureName, uint32_t* highlight);

  const char* GetClassName() const override { return "cDSFocusBorder"; }
  // Draws the frame, then shrinks the context by the border width.
  bool PreRender(cDisplayContext& context) override;

  cDisplayObject* mpWatched;
  uint32_t* mpHighlight;
  cARGB mUnfocusedColour{0.25f, 0.25f, 0.25f, 1.0f};
  cARGB mFocusedColour{0.5f, 0.5f, 0.5f, 1.0f};
  // Share of the rectangle the frame takes across and down.
  float mBorderWidth = 0.1f;
};
