// Camera-facing sprites.
#include "render/sprite/FaceMeSprites.h"

#include <cmath>

#include "Platform/GraphicsTypes.h"
#include "render/device/Device.h"
#include "render/immediate/Immediate.h"
#include "render/view/View.h"

using Renderer::gView;

namespace {

// Just beyond the near distance, so that a sprite moved there is not clipped.
constexpr float kNearMargin = 0.001f;

// The factor s multiplies the half-sizes and offsets in Extent. Its starting value is 0.5, so a
// sprite with mHalfWidth 2 and no flags reaches 1 unit to each side of its position.
struct Size {
  float s;         // half-size factor
  float distance;  // depth, or the eye distance when the size rule took it
};

// The size rule shared by the face-me functions.
Size SpriteSize(const cVector3& p, const FaceMeSprite& sprite, float depth) {
  Size size{0.5f, depth};
  // Only the size changes here; a caller that also wants the sprite nearer must move it by the
  // same ratio. With an offset of 2 and an eye distance of 10 the factor is (10 - 2) / 10 * 0.5 =
  // 0.4.
  if (sprite.mFlags & kFaceMeSizeByDistance) {
    if (sprite.mDistanceOffset <= 0.0f) {
      size.s = (gView.nearDistance + kNearMargin) / depth * 0.5f;
    } else {
      const float d = (p - gView.eye).Length();
      size.s = (d - sprite.mDistanceOffset) / d * 0.5f;
      size.distance = d;
    }
  }
  // A negative scale makes s grow with depth, which cancels the perspective: scale -0.02, size
  // factor 1 and s 0.5 give 0.5 at depth 50 and 1.0 at depth 100. A scale of zero takes the same
  // path and gives a sprite of no size.
  if (sprite.mFlags & kFaceMeScale)
    size.s =
        sprite.mScale > 0.0f ? size.s * sprite.mScale : -(Renderer::GetSizeFactor() * sprite.mScale * depth * size.s);
  return size;
}

// Scales the alpha linearly with distance and keeps the lower 24 bits. Alpha 200 with a fade
// distance of 10 becomes 200 / 10 * 4 = 80 at distance 4.
uint32_t FadedColour(const FaceMeSprite& sprite, float distance) {
  uint32_t colour = sprite.mColour;
  // A fade distance of zero fails this test for any distance that is not negative, so the division
  // below never meets it.
  if ((sprite.mFlags & kFaceMeFade) && distance < sprite.mFadeDistance) {
    const float alpha = float(colour >> 24) / sprite.mFadeDistance * distance;
    // The range is checked before the conversion because converting an out-of-range float to an
    // unsigned integer is undefined. A NaN fails the first comparison and gives 0.
    const uint32_t a = alpha > 0.0f ? (alpha < 255.0f ? uint32_t(alpha) : 255u) : 0u;
    colour = (colour & 0x00FFFFFFu) | a << 24;
  }
  return colour;
}

// Extent along one axis: centred, or offset -/+ half size, times s.
void Extent(float offset, float half, float s, float* low, float* high) {
  // The offset is scaled along with the half-size, so an off-centre sprite keeps its proportions:
  // offset 3, half-size 1 and s 0.5 span 1 to 2.
  if (offset == 0.0f) {
    *low = -s * half;
    *high = s * half;
  } else {
    *low = s * (offset - half);
    *high = s * (offset + half);
  }
}

void Put(ImmediateVertex& v, const cVector3& position, uint32_t colour, const float uv[2]) {
  v.mPosition = position;
  v.mNormal = cVector3(0.0f, 0.0f, 0.0f);
  v.mColour = colour;
  // The record holds one texture pair for each corner, so every texture set of the vertex receives
  // the same pair.
  for (auto& set : v.mUV) {
    set[0] = uv[0];
    set[1] = uv[1];
  }
}

// Four vertices top-left, top-right, bottom-left, bottom-right as a strip.
void DrawStripSprite(const cVector3 corners[4], uint32_t colour, const FaceMeSprite& sprite) {
  ImmediateVertex* v = nullptr;
  DynamicGeometry::Begin(4, &v, 0, nullptr, DynamicGeometry::kDrawStrip);
  // A refused reservation leaves v null; nothing has been written, so the function ends before
  // Advance and Draw.
  if (!v) return;
  for (int k = 0; k < 4; ++k) Put(v[k], corners[k], colour, sprite.mUV[k]);
  const uint32_t first = DynamicGeometry::GetFirstVertex();
  DynamicGeometry::Advance(4, 0);
  DynamicGeometry::Draw(DynamicGeometry::kDrawStrip, first, 2);
  DynamicGeometry::NextBuffer();
}

// Both the near and far distances are inside the range, while kFarAway itself is outside. A NaN
// depth fails the comparisons and is rejected.
bool InDepth(float depth) {
  return depth >= gView.nearDistance && depth <= gView.farDistance && depth < Renderer::kFarAway;
}

}  // namespace

namespace Renderer {

void DrawFaceMeSprites(const cVector3* positions, const FaceMeSprite* sprites, uint32_t count) {
  if (count == 0 || !positions || !sprites) return;
  ImmediateSetup::SelectWorld(PixelShaderTable::kSlotFaceMe);
  ImmediateVertex* v = nullptr;
  // Room is reserved for the whole batch before any depth test; the Advance after the loop then
  // covers only the sprites that were kept.
  uint16_t* indices = DynamicGeometry::Begin(count * 4, &v, count * 6, nullptr, DynamicGeometry::kDrawIndexedList);
  if (!v || !indices) return;
  const uint32_t firstVertex = DynamicGeometry::GetFirstVertex(), firstIndex = DynamicGeometry::GetFirstIndex();
  // Counts kept sprites and so places the output, leaving no gaps. If the second of three sprites
  // is out of depth, the third fills vertices 4 to 7 and indices 6 to 11.
  uint32_t drawn = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const cVector3& p = positions[i];
    const FaceMeSprite& sprite = sprites[i];
    const float depth = ViewDepth(p, 0);
    if (!InDepth(depth)) continue;
    const Size size = SpriteSize(p, sprite, depth);
    // The first two rows of the view rotation serve as the sprite's right and up directions in
    // world space. They are copied because the sprite's own angle may turn them.
    cVector3 right = gView.rotation.row[0], up = gView.rotation.row[1];
    if (sprite.mAngle != 0.0f) {
      const float c = std::cos(sprite.mAngle), s = std::sin(sprite.mAngle);
      if (s != 0.0f) {
        // The old right vector is kept because up needs it after right has been overwritten. At a
        // quarter turn right becomes the old up, and up becomes the old right negated.
        const cVector3 r = right;
        right = r * c + up * s;
        up = up * c - r * s;
      }
    }
    float left, rightEnd, bottom, top;
    Extent(sprite.mOffsetX, sprite.mHalfWidth, size.s, &left, &rightEnd);
    Extent(sprite.mOffsetY, sprite.mHalfHeight, size.s, &bottom, &top);
    // The fade measures by eye distance when the size rule worked that out, otherwise by view
    // depth.
    const uint32_t colour = FadedColour(sprite, size.distance);
    ImmediateVertex* out = v + 4 * drawn;
    // Top-left, top-right, bottom-right, bottom-left with the record's pairs
    // 1, 2, 4 and 3.
    Put(out[0], p + right * left + up * top, colour, sprite.mUV[0]);
    Put(out[1], p + right * rightEnd + up * top, colour, sprite.mUV[1]);
    Put(out[2], p + right * rightEnd + up * bottom, colour, sprite.mUV[3]);
    Put(out[3], p + right * left + up * bottom, colour, sprite.mUV[2]);
    // The corners were written around the rim, not in strip order, so the triangles are 0-2-1 and
    // 0-3-2. Both wind the same way; a change to the corner order must keep that, or culling would
    // treat the halves differently.
    static constexpr uint16_t kQuad[6] = {0, 2, 1, 0, 3, 2};
    // Indices count from the start of the ring buffer, not of this batch. With firstVertex 100 the
    // second kept sprite has base 104 and indices 104, 106, 105, 104, 107, 106.
    const uint16_t base = uint16_t(firstVertex + 4 * drawn);
    for (int k = 0; k < 6; ++k) indices[6 * drawn + k] = uint16_t(base + kQuad[k]);
    ++drawn;
  }
  DynamicGeometry::Advance(drawn * 4, drawn * 6);
  if (drawn > 0) {
    DynamicGeometry::Draw(DynamicGeometry::kDrawIndexedList, firstIndex, drawn * 2);
    DynamicGeometry::NextBuffer();
  }
}

// Being a batch of one, this applies the record's own mAngle and leaves the position where it is,
// even with kFaceMeSizeByDistance.
void DrawFaceMe(const cVector3& position, const FaceMeSprite& sprite) { DrawFaceMeSprites(&position, &sprite, 1); }

void DrawFaceMeRotated(const cVector3& position, const FaceMeSprite& sprite, float angle) {
  const float depth = ViewDepth(position, 0);
  // The depth test comes before any state is selected, so a rejected sprite leaves shaders and
  // culling untouched.
  if (!InDepth(depth)) return;
  ImmediateSetup::SelectWorld(PixelShaderTable::kSlotFaceMe);
  SetCullMode(Platform::kCullNone);
  const Size size = SpriteSize(position, sprite, depth);
  cVector3 p = position;
  // Moves the sprite along the line from the eye by the ratio that SpriteSize used to shrink it,
  // so it covers the same part of the screen from nearer. At eye distance 10 with offset 2 it ends
  // 8 from the eye at 0.8 of its size.
  if (sprite.mFlags & kFaceMeSizeByDistance) {
    const cVector3 toward = p - gView.eye;
    if (sprite.mDistanceOffset <= 0.0f) {
      p = gView.eye + toward * ((gView.nearDistance + kNearMargin) / depth);
    } else if (size.distance > 0.0f) {
      p = p - toward * (sprite.mDistanceOffset / size.distance);
    }
  }
  const float c = std::cos(angle), s = std::sin(angle);
  const cVector3& r0 = gView.rotation.row[0];
  const cVector3& u0 = gView.rotation.row[1];
  const cVector3 right = r0 * c + u0 * s, up = u0 * c - r0 * s;
  float left, rightEnd, bottom, top;
  Extent(sprite.mOffsetX, sprite.mHalfWidth, size.s, &left, &rightEnd);
  Extent(sprite.mOffsetY, sprite.mHalfHeight, size.s, &bottom, &top);
  // The order must match mUV, because DrawStripSprite pairs corner k with texture pair k.
  const cVector3 corners[4] = {p + right * left + up * top, p + right * rightEnd + up * top,
                               p + right * left + up * bottom, p + right * rightEnd + up * bottom};
  DrawStripSprite(corners, FadedColour(sprite, size.distance), sprite);
}

void DrawFaceMeAxis(const cVector3& position, const FaceMeSprite& sprite, const cVector3& axis) {
  const float depth = ViewDepth(position, 0);
  if (!InDepth(depth)) return;
  // The cross product is perpendicular to both the axis and the line of sight, which turns the
  // sprite's width to face the eye while its height stays on the axis.
  cVector3 horizontal = axis.Cross(position - gView.eye);
  // An axis along the eye direction leaves the sprite without a width.
  if (!(horizontal.LengthSquared() > 1e-12f)) return;
  // Only the width direction is normalised. The axis is used as given, so its length multiplies
  // the sprite's height.
  horizontal.Normalise();
  ImmediateSetup::SelectWorld(PixelShaderTable::kSlotFaceMe);
  cVector3 p = position;
  float s = 0.5f, distance = depth;
  if (sprite.mFlags & kFaceMeSizeByDistance) {
    const cVector3 toward = p - gView.eye;
    if (sprite.mDistanceOffset > 0.0f) {
      distance = toward.Length();
      s = (distance - sprite.mDistanceOffset) / distance * 0.5f;
      p = p - toward * (sprite.mDistanceOffset / distance);
    } else {
      // The near case keeps a depth of the larger half-size beyond the near distance, as a sprite
      // on a free axis can lean towards the eye. With near 0.5, half-sizes 1 and 2 and depth 10, f
      // is 2.5, the offset from the eye is scaled by 0.25 and s is 0.125.
      const float larger = sprite.mHalfWidth <= sprite.mHalfHeight ? sprite.mHalfHeight : sprite.mHalfWidth;
      const float f = gView.nearDistance + larger;
      p = gView.eye + toward * (f / depth);
      s = f / depth * 0.5f;
    }
  }
  // Depth here is still that of the original position, even if p has been moved.
  if (sprite.mFlags & kFaceMeScale)
    s = sprite.mScale > 0.0f ? s * sprite.mScale : -(GetSizeFactor() * sprite.mScale * depth * s);
  float left, rightEnd, bottom, top;
  Extent(sprite.mOffsetX, sprite.mHalfWidth, s, &left, &rightEnd);
  Extent(sprite.mOffsetY, sprite.mHalfHeight, s, &bottom, &top);
  const cVector3 corners[4] = {p + horizontal * left + axis * top, p + horizontal * rightEnd + axis * top,
                               p + horizontal * left + axis * bottom, p + horizontal * rightEnd + axis * bottom};
  DrawStripSprite(corners, FadedColour(sprite, distance), sprite);
}

void ProjectSprite(cVector3* out, const cVector3& position, float* outScale) {
  // Without out nothing is written, not even outScale.
  if (!out) return;
  const cVector4 clip = cVector4(position, 1.0f) * gView.viewProjection;
  const float W = gRenderer.screenWidth, H = gRenderer.screenHeight;
  // This test comes before the division, so a point behind the eye or with w near zero never
  // reaches it.
  if (clip.w >= gView.nearDistance) {
    const float x = clip.x / clip.w, y = clip.y / clip.w;
    // The limits are in clip units, where the screen runs from -1 to 1: a width of 1024 allows x
    // between -4 and 4. The z written next is undone by SpriteBatch::AddSprite, which maps it back
    // with (z + 1) / 2.
    if (std::fabs(x) < 4096.0f / W && std::fabs(y) < 4096.0f / H) {
      *out = cVector3(x, y, 2.0f * clip.z / clip.w - 1.0f);
      if (outScale) *outScale = gView.camera.mFocalLength / gView.camera.mWindowWidth / clip.w;
      return;
    }
  }
  *out = cVector3(0.0f, 0.0f, -1.0f);
  if (outScale) *outScale = 0.0f;
}

}  // namespace Renderer
