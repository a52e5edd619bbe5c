// cDisplayContext: what a display object is drawn with, carried down the tree
// while it renders: its rectangle in screen space (-1..1 on both axes, x to
// the right, y upwards, (x, y) the lower-left corner), opacity, depth and the
// texture address modes of sprite drawing.
//
// Rules: the constructor clamps alpha to 0..1 and zed to -1..1; deriving a
// child's context multiplies the alphas without clamping them again and
// clamps the summed zed.
#pragma once

#include <cstdint>

#include "Kiln/cRect.h"

class cDisplayContext {
 public:
  cDisplayContext() = default;
  cDisplayContext(float x, float y, float w, float h, float alpha, float zed, uint32_t addressU, uint32_t addressV);

  // Turns a context built from a child's own fields (its rectangle in the
  // parent's -1..1 space) into the child's screen context.
  void DeriveFrom(const cDisplayContext& parent);

  cRect GetRect() const { return cRect(x, y, w, h); }
  void SetRect(const cRect& rect) {
    x = rect.x;
    y = rect.y;
    w = rect.w;
    h = rect.h;
  }

  float x = -1.0f;
  float y = -1.0f;
  float w = 2.0f;
  float h = 2.0f;
  float alpha = 1.0f;
  float zed = 0.0f;
  uint32_t addressU = 3;
  uint32_t addressV = 3;
};

// A rectangle given in the -1..1 space of parent, in parent's own space.
cRect MapRectIntoParent(const cRect& rect, const cRect& parent);
