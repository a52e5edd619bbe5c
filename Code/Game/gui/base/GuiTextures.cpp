// Managed GUI textures and box rectangles.
#include "gui/base/GuiTextures.h"

#include "render/image/Image.h"
#include "render/texstore/Texstore.h"

// Passes texture loads and releases on to the texture manager, doing nothing without one, and
// reduces a box's points to their bounding rectangle.
cTexture* LoadGuiTexture(const char* name) {
  if (GetTextureManager() == nullptr || name == nullptr) return nullptr;
  return GetTextureManager()->LoadTexture(name, kImageFormatAuto, 1, 0, -1);
}

void ReleaseGuiTexture(cTexture* texture) {
  if (GetTextureManager() != nullptr && texture != nullptr) GetTextureManager()->FreeTexture(texture);
}

bool GetBoxFrame(const TextureBox* box, BoxFrame* out) {
  if (box == nullptr || box->mpPoints == nullptr || box->mPointCount <= 0 || out == nullptr) return false;
  // Starting from the first point instead of zeros keeps the rectangle tight for a box away from
  // the origin. The result stays local until the loop is done.
  BoxFrame frame{box->mpPoints[0].u, box->mpPoints[0].v, box->mpPoints[0].u, box->mpPoints[0].v};
  for (int32_t i = 1; i < box->mPointCount; ++i) {
    const cUV& p = box->mpPoints[i];
    if (p.u < frame.left) frame.left = p.u;
    if (p.u > frame.right) frame.right = p.u;
    if (p.v < frame.top) frame.top = p.v;
    if (p.v > frame.bottom) frame.bottom = p.v;
  }
  *out = frame;
  return true;
}
