// World-space quads, triangles and boxes.
#include "render/immediate/WorldShapes.h"

#include "Platform/GraphicsTypes.h"
#include "render/device/Device.h"
#include "render/immediate/DynamicGeometry.h"
#include "render/immediate/ImmediateSetup.h"

namespace {

// Writes world-space quads, triangles and boxes into the dynamic rings and draws each one
// immediately. Every shape follows the same path: set the shader and constants, get memory from
// Begin, fill it through Put, note the first vertex or index, then Advance, Draw and NextBuffer.
// The quad and the triangle take their setup from SelectWorld, whereas the box sets its own states
// and carries its pose in the shader constants. BeginColourShapes and EndColourShapes bracket a
// run of untextured drawing with shared render states.
void Put(ImmediateVertex& v, const cVector3& position, const cVector3& normal, uint32_t colour, float u, float t) {
  v.mPosition = position;
  v.mNormal = normal;
  v.mColour = colour;
  for (auto& set : v.mUV) {
    set[0] = u;
    set[1] = t;
  }
}

struct BoxFace {
  int axis, uAxis, vAxis;  // the face's normal axis and the axes of u and v
  float sign;
};
// The order of the entries decides which element of DrawBox's colours goes to which face. The u
// and v axes are the two that remain beside the normal's axis.
constexpr BoxFace kFaces[6] = {{0, 2, 1, 1.0f},  {0, 2, 1, -1.0f}, {1, 0, 2, 1.0f},
                               {1, 0, 2, -1.0f}, {2, 0, 1, 1.0f},  {2, 0, 1, -1.0f}};

float Component(const cVector3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }
// The conditional yields a reference to the chosen member, so the assignment writes into v itself.
void SetComponent(cVector3& v, int axis, float value) { (axis == 0 ? v.x : (axis == 1 ? v.y : v.z)) = value; }

}  // namespace

namespace Renderer {

void DrawWorldQuad(const cVector3 positions[4], const cVector2 uv[4], const uint32_t colours[4]) {
  if (!positions || !uv || !colours) return;
  ImmediateSetup::SelectWorld(PixelShaderTable::kSlotFaceMe);
  ImmediateVertex* v = nullptr;
  DynamicGeometry::Begin(4, &v, 0, nullptr, DynamicGeometry::kDrawStrip);
  if (!v) return;
  // These shapes are drawn without lights, so the normal is simply zero.
  for (int k = 0; k < 4; ++k) Put(v[k], positions[k], cVector3(0.0f, 0.0f, 0.0f), colours[k], uv[k].x, uv[k].y);
  const uint32_t first = DynamicGeometry::GetFirstVertex();
  DynamicGeometry::Advance(4, 0);
  DynamicGeometry::Draw(DynamicGeometry::kDrawStrip, first, 2);
  DynamicGeometry::NextBuffer();
}

void DrawTriangle(const cVector3& p0, const cVector3& p1, const cVector3& p2, const cVector2& uv0, const cVector2& uv1,
                  const cVector2& uv2, uint32_t colour0, uint32_t colour1, uint32_t colour2) {
  ImmediateSetup::SelectWorld(PixelShaderTable::kSlotFaceMe);
  ImmediateVertex* v = nullptr;
  uint16_t* indices = DynamicGeometry::Begin(3, &v, 3, nullptr, DynamicGeometry::kDrawIndexedList);
  if (!v || !indices) return;
  const cVector3 zero(0.0f, 0.0f, 0.0f);
  Put(v[0], p0, zero, colour0, uv0.x, uv0.y);
  Put(v[1], p1, zero, colour1, uv1.x, uv1.y);
  Put(v[2], p2, zero, colour2, uv2.x, uv2.y);
  // Indices count from the start of the vertex buffer, not from this triangle, so the ring's
  // current first vertex is added. If it is 40, the indices are 40, 41 and 42.
  const uint16_t base = uint16_t(DynamicGeometry::GetFirstVertex());
  for (int k = 0; k < 3; ++k) indices[k] = uint16_t(base + k);
  // An indexed draw starts from the first index; the vertices are reached through the indices.
  const uint32_t first = DynamicGeometry::GetFirstIndex();
  DynamicGeometry::Advance(3, 3);
  DynamicGeometry::Draw(DynamicGeometry::kDrawIndexedList, first, 1);
  DynamicGeometry::NextBuffer();
}

void DrawBox(const cVector3& position, const cMatrix33& rotation, const cVector3& half, const uint32_t colours[6],
             uint32_t flags, cTexture* texture, float tileSize) {
  if (!colours) return;
  SetTexture(0, texture ? texture : GetWhiteTexture());
  ::RenderState::EnableAlphaBlend();
  DisableZWrite();
  SetCullMode(Platform::kCullNone);
  // A tile size of 0 or less cannot repeat anything: the box is drawn untiled.
  const bool tiled = (flags & kBoxTiled) && tileSize > 0.0f;
  // Coordinates above 1 repeat only with wrapping on u and v. The third direction is passed back
  // from the cached state so that it does not change.
  if (tiled) SetTextureAddress(0, Platform::kAddressWrap, Platform::kAddressWrap, gRenderer.cache.stages[0].addressW);
  SetRotationConstants(rotation);
  Renderer::SetLightConstants(0, 0, 0, nullptr, nullptr, nullptr);
  // The corners below are written unrotated about the origin; rotation and position reach them
  // only through these constants.
  SetWorldViewProjConstants(rotation, position);
  VertexShaderManager::SetScreenSpace(0);
  VertexShaderManager::SetTextureMode(0);
  VertexShaderManager::SetImmediateShader();
  PixelShaderTable::Select(PixelShaderTable::kSlotFaceMe);

  ImmediateVertex* v = nullptr;
  // Corners are not shared between faces, since each face needs its own normal, colour and texture
  // coordinates: 6 x 4 vertices and 6 x 6 indices.
  uint16_t* indices = DynamicGeometry::Begin(24, &v, 36, nullptr, DynamicGeometry::kDrawIndexedList);
  if (!v || !indices) return;
  const uint16_t base = uint16_t(DynamicGeometry::GetFirstVertex());
  static constexpr float kCorner[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  for (int f = 0; f < 6; ++f) {
    const BoxFace& face = kFaces[f];
    cVector3 normal(0.0f, 0.0f, 0.0f);
    SetComponent(normal, face.axis, face.sign);
    // Untiled, the scale of 1 lets the texture coordinates run from 0 to 1 across the face.
    const float uScale = tiled ? Component(half, face.uAxis) / tileSize : 1.0f;
    const float vScale = tiled ? Component(half, face.vAxis) / tileSize : 1.0f;
    for (int k = 0; k < 4; ++k) {
      cVector3 p(0.0f, 0.0f, 0.0f);
      // For face 1 (-x) with half extents (1, 2, 3), corner 1 has the signs (1, -1) on z and y and
      // lands at (-1, -2, 3).
      SetComponent(p, face.axis, face.sign * Component(half, face.axis));
      SetComponent(p, face.uAxis, kCorner[k][0] * Component(half, face.uAxis));
      SetComponent(p, face.vAxis, kCorner[k][1] * Component(half, face.vAxis));
      const float u = (kCorner[k][0] + 1.0f) * 0.5f * uScale, t = (kCorner[k][1] + 1.0f) * 0.5f * vScale;
      Put(v[4 * f + k], p, normal, colours[f], u, t);
    }
    // Two triangles sharing the edge between corners 1 and 2. Opposite faces use the same corner
    // order and therefore wind opposite ways as seen from outside, which is why culling is off for
    // the box.
    static constexpr uint16_t kQuad[6] = {0, 1, 2, 2, 1, 3};
    // Face 1 with base 0 gets the indices 4, 5, 6, 6, 5, 7.
    for (int i = 0; i < 6; ++i) indices[6 * f + i] = uint16_t(base + 4 * f + kQuad[i]);
  }
  const uint32_t first = DynamicGeometry::GetFirstIndex();
  DynamicGeometry::Advance(24, 36);
  DynamicGeometry::Draw(DynamicGeometry::kDrawIndexedList, first, 12);
  DynamicGeometry::NextBuffer();
}

void BeginColourShapes() {
  SetTexture(0, GetWhiteTexture());
  ::RenderState::DisableAlphaBlend();
  SetCullMode(Platform::kCullNone);
}

// Resets to the defaults and not to the states found by BeginColourShapes, so a caller with states
// of its own must set them again.
void EndColourShapes() { SetDefaultRenderStates(); }

}  // namespace Renderer
