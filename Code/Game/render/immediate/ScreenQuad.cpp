// Screen-space quads through the dynamic-geometry rings.
#include "render/immediate/ScreenQuad.h"

#include <cmath>

#include "Platform/GraphicsTypes.h"
#include "render/device/Device.h"
#include "render/immediate/DynamicGeometry.h"
#include "render/immediate/ImmediateSetup.h"

namespace {

// Turns sprite, filter and stencil-shadow rectangles into four-vertex triangle strips in the
// dynamic rings and draws them at once. The quad functions work out corner positions and texture
// coordinates and hand them to DrawStrip, while DrawScreenStrip takes ready vertices and walks the
// ring itself. Both fill vertices through Put. The shader selection has to come before the draw,
// and ImmediateSetup::Done closes it afterwards, even when the ring gave no memory.
constexpr uint32_t kTextureModePlain = 0;
constexpr uint32_t kTextureModeFilter = 5;

// Every field is written, because the vertex lies in ring memory handed out by Begin and nothing
// here clears it first. With allSets false, texture sets 1 and 2 get zeros instead of the
// coordinates.
void Put(ImmediateVertex& v, float x, float y, float z, uint32_t colour, float u, float t, bool allSets) {
  v.mPosition = cVector3(x, y, z);
  v.mNormal = cVector3(0.0f, 0.0f, 0.0f);
  v.mColour = colour;
  for (int set = 0; set < 3; ++set) {
    v.mUV[set][0] = set == 0 || allSets ? u : 0.0f;
    v.mUV[set][1] = set == 0 || allSets ? t : 0.0f;
  }
}

// Four strip vertices written, counted and drawn.
void DrawStrip(const float corners[4][4], float z, uint32_t colour, bool allSets) {
  ImmediateVertex* v = nullptr;
  DynamicGeometry::Begin(4, &v, 0, nullptr, DynamicGeometry::kDrawStrip);
  // Without vertex memory nothing is counted or drawn; the caller still goes on to Done.
  if (!v) return;
  for (int i = 0; i < 4; ++i) Put(v[i], corners[i][0], corners[i][1], z, colour, corners[i][2], corners[i][3], allSets);
  // Read before Advance counts the four vertices in, so that the draw starts at the ones just
  // written.
  const uint32_t first = DynamicGeometry::GetFirstVertex();
  DynamicGeometry::Advance(4, 0);
  DynamicGeometry::Draw(DynamicGeometry::kDrawStrip, first, 2);
  DynamicGeometry::NextBuffer();
}

}  // namespace

namespace Renderer {

void DrawScreenQuad(float x, float y, float width, float height, float uA, float vA, float uB, float vB,
                    uint32_t colour, float depth) {
  DrawScreenQuadWithSlot(PixelShaderTable::kSlotSprite, x, y, width, height, uA, vA, uB, vB, colour, depth);
}

void DrawScreenQuadWithSlot(uint32_t slot, float x, float y, float width, float height, float uA, float vA, float uB,
                            float vB, uint32_t colour, float depth) {
  ImmediateSetup::Select(1, kTextureModePlain, slot);
  // Strip order: the second and third corners form the diagonal that the two triangles share.
  const float corners[4][4] = {
      {x, y, uA, vA}, {x + width, y, uB, vA}, {x, y + height, uA, vB}, {x + width, y + height, uB, vB}};
  DrawStrip(corners, (depth + 1.0f) * 0.5f, colour, true);
  ImmediateSetup::Done();
}

void DrawScreenStrip(uint32_t slot, const ScreenStripVertex* vertices, uint32_t count) {
  // The upper limit is the vertex capacity of the small ring buffer; the lower one keeps count - 2
  // below from wrapping round.
  if (vertices == nullptr || count < 3 || count > DynamicGeometry::kBufferVertices[DynamicGeometry::kSmall]) return;
  ImmediateSetup::Select(1, kTextureModePlain, slot);
  ImmediateVertex* v = nullptr;
  DynamicGeometry::Begin(count, &v, 0, nullptr, DynamicGeometry::kDrawStrip);
  if (v != nullptr) {
    for (uint32_t i = 0; i < count; ++i) {
      const ScreenStripVertex& in = vertices[i];
      Put(v[i], in.x, in.y, (in.z + 1.0f) * 0.5f, in.colour, in.u, in.v, false);
    }
    const uint32_t first = DynamicGeometry::GetFirstVertex();
    DynamicGeometry::Advance(count, 0);
    // Each vertex after the second adds a triangle, so 5 vertices draw 3.
    DynamicGeometry::Draw(DynamicGeometry::kDrawStrip, first, count - 2);
    DynamicGeometry::NextBuffer();
  }
  ImmediateSetup::Done();
}

void DrawRotatedScreenQuad(const cVector3& position, const SpriteRect& rect, uint32_t colour, float angle, float scale,
                           float horizontalFactor) {
  ImmediateSetup::Select(1, kTextureModePlain, PixelShaderTable::kSlotSprite);
  // Offsets are measured from the point (x0, y0), which lands on position and is the centre of the
  // turn. With x0 = 16 and x1 = 32 the sides lie at -16 and 16.
  const float offsets[4][2] = {{-rect.x0, -rect.y0},
                               {rect.x1 - rect.x0, -rect.y0},
                               {-rect.x0, rect.y1 - rect.y0},
                               {rect.x1 - rect.x0, rect.y1 - rect.y0}};
  const float uv[4][2] = {{rect.uA, rect.vA}, {rect.uB, rect.vA}, {rect.uA, rect.vB}, {rect.uB, rect.vB}};
  const float c = std::cos(angle), s = std::sin(angle);
  float corners[4][4];
  for (int i = 0; i < 4; ++i) {
    const float ox = offsets[i][0] * scale, oy = offsets[i][1] * scale;
    // The stretch comes after the turn, so it acts along the screen's x axis and not the sprite's
    // own. At a quarter turn with factor 0.5, the offset (0, 10) becomes (-5, 0).
    corners[i][0] = (ox * c - oy * s) * horizontalFactor + position.x;
    corners[i][1] = oy * c + ox * s + position.y;
    corners[i][2] = uv[i][0];
    corners[i][3] = uv[i][1];
  }
  DrawStrip(corners, (position.z + 1.0f) * 0.5f, colour, false);
  ImmediateSetup::Done();
}

void DrawFilterQuad(float x, float y, float width, float height, float uA, float vA, float uB, float vB,
                    uint32_t colour, float depth, bool keepOffsets) {
  // A caller that has loaded its own tap offsets passes keepOffsets, or they would be replaced
  // here.
  if (!keepOffsets) SetFilterOffsets(kDefaultFilterOffset);
  ImmediateSetup::Select(1, kTextureModeFilter, PixelShaderTable::kSlotBlur);
  const float corners[4][4] = {
      {x, y, uA, vA}, {x + width, y, uB, vA}, {x, y + height, uA, vB}, {x + width, y + height, uB, vB}};
  DrawStrip(corners, (depth + 1.0f) * 0.5f, colour, false);
  ImmediateSetup::Done();
}

void DrawStencilShadowQuad() {
  SetCullMode(Platform::kCullNone);
  SetStencilEnable(true);
  // With the reference at 0, the test passes where 0 is less than the stored value.
  SetStencilFunc(Platform::kCmpLess);
  SetStencilRef(0);
  // All three outcomes keep the stored value, so drawing the shadow leaves the stencil contents as
  // they were.
  SetStencilOps(Platform::kStencilOpKeep, Platform::kStencilOpKeep, Platform::kStencilOpKeep);
  SetTexture(0, GetWhiteTexture());
  ::RenderState::EnableAlphaBlend();
  // From (-1, 1) with size (2, -2) the quad reaches (1, -1) and so covers the whole clip-space
  // area; depth -1 is stored as 0. The colour is black with alpha 128 of 255.
  DrawScreenQuad(-1.0f, 1.0f, 2.0f, -2.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0x80000000u, -1.0f);
  ::RenderState::DisableAlphaBlend();
  SetStencilEnable(false);
}

}  // namespace Renderer
