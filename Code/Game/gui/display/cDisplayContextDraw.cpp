// The drawing operations of a render context: quads, rotated quads, text
// colours and positions, fitted lines of text and camera viewports.
#include <cmath>

#include "gui/display/DisplayManager.h"
#include "gui/display/cDisplayContext.h"
#include "gui/text/Text.h"
#include "render/camera/Camera.h"
#include "render/immediate/Immediate.h"

namespace {

// Turns positions, sizes and colours given in a context's own space into calls on the renderer,
// the text renderer and a camera. Rectangles go through MapRect first, and the context's alpha and
// depth are applied on the way out. Text works through shared state: pen, scales and colours are
// stored in the one text renderer and stay there after the call, so colours have to be set before
// the line that uses them. Fitted lines, plain or markup, share FitText, which measures, scales,
// measures again and then places the pen.
float Clamp(float v, float low, float high) { return v < low ? low : (v > high ? high : v); }

// Takes the colour as r, g, b, a and hands it on with alpha first, the order PackedColour expects.
uint32_t Pack(float r, float g, float b, float a) { return PackedColour(a, r, g, b); }

float ScreenScaleX() { return DisplayManager::Get() != nullptr ? DisplayManager::Get()->GetScreenScaleX() : 1.0f; }
float ScreenScaleY() { return DisplayManager::Get() != nullptr ? DisplayManager::Get()->GetScreenScaleY() : 1.0f; }
uint32_t AspectMode() { return DisplayManager::Get() != nullptr ? DisplayManager::Get()->GetAspectMode() : 0; }
float AspectRatio() {
  return DisplayManager::Get() != nullptr ? DisplayManager::Get()->GetAspectRatio(AspectMode()) : 4.0f / 3.0f;
}

}  // namespace

cRect cDisplayContext::MapRect(const cRect& r) const { return MapRectIntoParent(r, GetRect()); }

void cDisplayContext::DrawQuad(float qx, float qy, float qw, float qh, float alphaScale, float r, float g, float b,
                               float a, float u0, float v0, float u1, float v1) const {
  const cRect s = MapRect(cRect(qx, qy, qw, qh));
  Renderer::DrawScreenQuad(s.x, s.y, s.w, s.h, u0, v0, u1, v1, Pack(r, g, b, a * alpha * alphaScale), zed);
}

void cDisplayContext::DrawRotatedQuad(const cRect& rect, const cVector2& centre, float angle, const cARGB& colour,
                                      float u0, float v0, float u1, float v1) const {
  const cRect s = MapRect(rect);
  // The pivot is an offset from the rectangle's lower-left corner, not a screen position: centre
  // (0, 0) gives half the width and height, (-1, -1) gives the corner itself.
  const float pivotX = (centre.x + 1.0f) * s.w * 0.5f, pivotY = (centre.y + 1.0f) * s.h * 0.5f;
  // Horizontal distances go into units as long as the vertical ones before
  // the turn and come back after it.
  const float ratio = AspectRatio();
  SpriteRect sprite;
  sprite.uA = u0;
  sprite.vA = v0;
  sprite.uB = u1;
  sprite.vB = v1;
  sprite.x0 = pivotX * ratio;
  sprite.y0 = pivotY;
  sprite.x1 = s.w * ratio;
  sprite.y1 = s.h;
  // The position passed is the pivot's place on screen, so the quad turns about that point; the
  // last factor, 1 / ratio, undoes the widening of the horizontal distances.
  Renderer::DrawRotatedScreenQuad(cVector3(s.x + pivotX, s.y + pivotY, zed), sprite,
                                  Pack(colour.r, colour.g, colour.b, colour.a * alpha), angle, 1.0f, 1.0f / ratio);
}

void cDisplayContext::SetTextColour(float r, float g, float b, float a, float alphaScale) const {
  if (GetTextRenderer() == nullptr) return;
  GetTextRenderer()->mTopColour = GetTextRenderer()->mBottomColour = Pack(r, g, b, a * alpha * alphaScale);
}

void cDisplayContext::SetTextColours(float r1, float g1, float b1, float a1, float r2, float g2, float b2, float a2,
                                     float alphaScale) const {
  if (GetTextRenderer() == nullptr) return;
  GetTextRenderer()->mTopColour = Pack(r1, g1, b1, a1 * alpha * alphaScale);
  GetTextRenderer()->mBottomColour = Pack(r2, g2, b2, a2 * alpha * alphaScale);
}

// Maps the point as MapRectIntoParent maps a corner, so (0, 0) puts the pen in the middle of the
// context and (-1, -1) at its lower-left corner.
void cDisplayContext::SetTextPosition(float px, float py) const {
  if (GetTextRenderer() == nullptr) return;
  GetTextRenderer()->mX = (px + 1.0f) * w * 0.5f + x;
  GetTextRenderer()->mY = (py + 1.0f) * h * 0.5f + y;
  GetTextRenderer()->mZ = zed;
}

void cDisplayContext::DrawTextAt(const char* text, float px, float py, float scale, float aspect) const {
  if (GetTextRenderer() == nullptr || text == nullptr || text[0] == 0) return;
  SetTextPosition(px, py);
  // aspect widens or narrows the letters only; their height depends on scale and the screen scale
  // alone.
  GetTextRenderer()->mXScale = scale * ScreenScaleX() * aspect;
  GetTextRenderer()->mYScale = scale * ScreenScaleY();
  GetTextRenderer()->DrawText(text);
}

namespace {

// The fitting shared by the plain and the markup line.
void FitText(const cDisplayContext& context, TextPlacement* placement, const char* text, cTexture* const* textures,
             int32_t textureCount, bool markup, const cRect& rect, float scale, uint32_t justify, float aspect,
             float maxWidth, bool draw) {
  cTextRenderer* r = GetTextRenderer();
  if (r == nullptr || text == nullptr || text[0] == 0 || aspect == 0.0f) return;
  float xs = scale * ScreenScaleX() * aspect;
  float ys = scale * ScreenScaleY();
  // Narrows the letters on a wide screen so that they keep their 4:3 shape: for 16/9 the factor is
  // 1.3333 / 1.7778, about 0.75.
  if (AspectMode() != 0) xs = xs / AspectRatio() * 1.3333f;
  const cRect s = context.MapRect(rect);

  // The scales are stored in the renderer before measuring because the measured size depends on
  // them. The lambda captures xs and ys by reference, so a later call uses their values at that
  // time.
  auto measure = [&](cTextRenderer::Bounds* bounds) {
    r->mXScale = xs;
    r->mYScale = ys;
    const bool measured = markup ? r->MeasureMarkupText(text, textures, bounds) : r->MeasureText(text, bounds);
    // An empty measurement (no font) places the text as if it had no size.
    if (!measured) *bounds = cTextRenderer::Bounds{0.0f, 0.0f, 0.0f};
  };
  cTextRenderer::Bounds bounds;
  measure(&bounds);
  const float width = bounds.mWidth;
  const uint32_t horizontal = justify & 0x0F, vertical = justify & 0xF0;
  // Both tests use the first measurement. mTop counts downwards from the pen, so a line with
  // height has a negative mTop and the formulas below negate it.
  const bool fitWidth = horizontal == cDisplayContext::kJustifyFitWidth && width != 0.0f;
  const bool fitHeight = vertical == cDisplayContext::kJustifyFitHeight && bounds.mTop != 0.0f;
  // A measured width or height of 0 is never divided by: that fit is left out.
  if (fitWidth) xs = s.w / width * xs;
  // When both fits apply, each axis is stretched on its own and the letters may distort; with just
  // one, the other scale follows from it through aspect.
  if (fitHeight) {
    ys = s.h / -bounds.mTop * ys;
    if (!fitWidth) xs = ys * aspect;
  } else if (fitWidth) {
    ys = xs / aspect;
  }
  if (maxWidth > 0.0f && width > 0.0f && width > s.w * maxWidth * 0.5f) {
    const float shrink = s.w * maxWidth * 0.5f / width;
    xs *= shrink;
    ys *= shrink;
  }
  // The size has changed with the scales, and the pen must be placed by the final one. This call
  // also leaves the final scales in the renderer for the drawing below.
  measure(&bounds);

  // Left and bottom are the starting values, which the two fit modes keep as well. Adding the
  // negative mTop lowers the pen: for s.y = 0, s.h = 1 and mTop = -0.2, middle gives 0.4 and top
  // gives 0.8.
  float penX = s.x, penY = s.y;
  if (horizontal == cDisplayContext::kJustifyCentre) penX = s.x + s.w * 0.5f - bounds.mWidth * 0.5f;
  if (horizontal == cDisplayContext::kJustifyRight) penX = s.x + s.w - bounds.mWidth;
  if (vertical == cDisplayContext::kJustifyMiddle) penY = s.y + s.h * 0.5f + bounds.mTop * 0.5f;
  if (vertical == cDisplayContext::kJustifyTop) penY = s.y + s.h + bounds.mTop;
  // Pen and scales are stored even when draw is false, so a call that only measures still changes
  // the text renderer.
  r->mX = penX;
  r->mY = penY;
  r->mZ = context.zed;
  if (draw) {
    if (markup) {
      r->DrawMarkupText(text, textures, textureCount);
    } else {
      r->DrawText(text);
    }
  }
  if (placement != nullptr) *placement = TextPlacement{penX, penY, xs, ys};
}

}  // namespace

void cDisplayContext::DrawTextInRect(TextPlacement* placement, const char* text, const cRect& rect, float scale,
                                     uint32_t justify, float aspect, float maxWidth, bool draw) const {
  FitText(*this, placement, text, nullptr, 0, false, rect, scale, justify, aspect, maxWidth, draw);
}

void cDisplayContext::DrawMarkupTextInRect(TextPlacement* placement, const char* text, cTexture* const* textures,
                                           int32_t textureCount, const cRect& rect, float scale, uint32_t justify,
                                           float aspect, float maxWidth, bool draw) const {
  FitText(*this, placement, text, textures, textureCount, true, rect, scale, justify, aspect, maxWidth, draw);
}

void cDisplayContext::MapLocalRectToScreen(RenderCamera* camera, const cRect& rect) const {
  if (camera == nullptr) return;
  const cRect s = MapRect(rect);
  const float left = Clamp((s.x + 1.0f) * 0.5f, 0.0f, 1.0f);
  // The viewport counts from the top edge downwards, the context from the bottom upwards, so y is
  // flipped and the height taken off: s = (0, -1, 1, 1), the lower right quarter, gives left 0.5,
  // top 0.5, width 0.5 and height 0.5.
  const float top = Clamp((1.0f - s.y) * 0.5f - s.h * 0.5f, 0.0f, 1.0f);
  // The limits use the clamped left and top, so those must come first; the viewport then cannot
  // reach past the right or bottom edge.
  const float width = Clamp(s.w * 0.5f, 0.0f, 1.0f - left);
  const float height = Clamp(s.h * 0.5f, 0.0f, 1.0f - top);
  camera->mOuterRect = cRect(left, top, width, height);
}

void cDisplayContext::ScaleWidthCentred(cRect* rect, float s) {
  if (rect == nullptr) return;
  // x moves by half the growth and must do so before w changes: x = 0, w = 1 and s = 2 give x =
  // -0.5 and w = 2, the centre staying at 0.5.
  rect->x -= (rect->w * s - rect->w) * 0.5f;
  rect->w *= s;
}

void cDisplayContext::ScaleHeightCentred(cRect* rect, float s) {
  if (rect == nullptr) return;
  // A scale below 1 makes the difference negative and so raises y: h = 1 and s = 0.5 move it up by
  // 0.25.
  rect->y -= (rect->h * s - rect->h) * 0.5f;
  rect->h *= s;
}
