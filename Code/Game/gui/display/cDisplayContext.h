// cDisplayContext: what a display object is drawn with, carried down the tree
// while it renders: its rectangle in screen space (-1..1 on both axes, x to
// the right, y upwards, (x, y) the lower-left corner), opacity, depth and the
// texture address modes of sprite drawing. The drawing operations turn
// rectangles, points and colours given in the context's own -1..1 space into
// screen quads of the renderer and lines of the text renderer.
//
// Rules: the constructor clamps alpha to 0..1 and zed to -1..1; deriving a
// child's context multiplies the alphas without clamping them again and
// clamps the summed zed. The text operations do nothing without the text
// renderer (GetTextRenderer()), for a null or empty text, or for an aspect of 0.
// Screen scale and aspect mode are the display manager's (1 and 4:3 without
// one).
#pragma once

#include <cstdint>

#include "Kiln/cARGB.h"
#include "Kiln/cRect.h"
#include "Kiln/cVector.h"

class cTexture;
struct RenderCamera;

// Where a fitted line of text went: its pen and its scales.
struct TextPlacement {
  float mX = 0.0f;
  float mY = 0.0f;
  float mXScale = 0.0f;
  float mYScale = 0.0f;
};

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

  // Justify word of the text fitting: horizontal mode in the low four bits,
  // vertical mode in the next four.
  static constexpr uint32_t kJustifyLeft = 0x00;
  static constexpr uint32_t kJustifyCentre = 0x01;
  static constexpr uint32_t kJustifyRight = 0x02;
  static constexpr uint32_t kJustifyFitWidth = 0x03;
  static constexpr uint32_t kJustifyBottom = 0x00;
  static constexpr uint32_t kJustifyMiddle = 0x10;
  static constexpr uint32_t kJustifyTop = 0x20;
  static constexpr uint32_t kJustifyFitHeight = 0x30;

  // A rectangle of the context's space in screen space.
  cRect MapRect(const cRect& rect) const;
  // One screen quad with the bound texture: colour (r, g, b), alpha a x the
  // context's alpha x alphaScale, at the context's depth.
  void DrawQuad(float x, float y, float w, float h, float alphaScale, float r, float g, float b, float a, float u0,
                float v0, float u1, float v1) const;
  // The rectangle turned by angle (radians) about centre, a point of the
  // rectangle's own -1..1 space; undistorted on screen.
  void DrawRotatedQuad(const cRect& rect, const cVector2& centre, float angle, const cARGB& colour, float u0, float v0,
                       float u1, float v1) const;
  // Both text colours; alpha a x the context's alpha x alphaScale.
  void SetTextColour(float r, float g, float b, float a, float alphaScale) const;
  // Upper colour from the first set, lower from the second.
  void SetTextColours(float r1, float g1, float b1, float a1, float r2, float g2, float b2, float a2,
                      float alphaScale) const;
  // The text renderer's pen at a point of the context, at its depth.
  void SetTextPosition(float x, float y) const;
  void DrawTextAt(const char* text, float x, float y, float scale, float aspect) const;
  // One line fitted into rect by the justify word; maxWidth above 0 keeps it
  // within that share of half the rectangle's width. Draws only when draw
  // is set; placement (may be null) is left as it was when nothing is done.
  void DrawTextInRect(TextPlacement* placement, const char* text, const cRect& rect, float scale, uint32_t justify,
                      float aspect, float maxWidth, bool draw) const;
  // The same with markup: textures (count entries) are the graphic tags'
  // pictures.
  void DrawMarkupTextInRect(TextPlacement* placement, const char* text, cTexture* const* textures, int32_t textureCount,
                            const cRect& rect, float scale, uint32_t justify, float aspect, float maxWidth,
                            bool draw) const;
  // The camera's viewport is rect of this context, in fractions of the
  // screen, clamped to it.
  void MapLocalRectToScreen(RenderCamera* camera, const cRect& rect) const;
  static void ScaleWidthCentred(cRect* rect, float s);
  static void ScaleHeightCentred(cRect* rect, float s);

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
