// cDisplayContext and the mapping of rectangles between parent and child.
#include "gui/display/cDisplayContext.h"

namespace {

// Carries rectangle, opacity and depth down the display tree: a context starts with a child's own
// values, and DeriveFrom rewrites them in place from the parent's.
float Clamp(float v, float low, float high) { return v < low ? low : (v > high ? high : v); }

}  // namespace

cDisplayContext::cDisplayContext(float x_, float y_, float w_, float h_, float alpha_, float zed_, uint32_t addressU_,
                                 uint32_t addressV_)
    : x(x_),
      y(y_),
      w(w_),
      h(h_),
      alpha(Clamp(alpha_, 0.0f, 1.0f)),
      zed(Clamp(zed_, -1.0f, 1.0f)),
      addressU(addressU_),
      addressV(addressV_) {}

void cDisplayContext::DeriveFrom(const cDisplayContext& parent) {
  const cRect mapped = MapRectIntoParent(GetRect(), parent.GetRect());
  SetRect(mapped);
  alpha = parent.alpha * alpha;
  zed = Clamp(parent.zed + zed, -1.0f, 1.0f);
}

// Adding 1 measures from the lower-left corner, and half the parent's size scales the span of 2:
// (0, 0, 1, 1) inside (0, 0, 1, 1) gives (0.5, 0.5, 0.5, 0.5).
cRect MapRectIntoParent(const cRect& r, const cRect& p) {
  return cRect((r.x + 1.0f) * p.w * 0.5f + p.x, (r.y + 1.0f) * p.h * 0.5f + p.y, p.w * 0.5f * r.w, p.h * 0.5f * r.h);
}
