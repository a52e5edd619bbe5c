// Strip, sprite and projected-sprite batches.
#include "render/sprite/SpriteBatch.h"

#include <cmath>

#include "Kiln/DebugOutput.h"
#include "Platform/GraphicsTypes.h"
#include "render/device/Device.h"
#include "render/immediate/Immediate.h"
#include "render/view/View.h"

using Renderer::gView;

namespace {

void Put(ImmediateVertex& v, const cVector3& position, uint32_t colour, const cVector2& uv0, const cVector2& uv1,
         const cVector2& uv2) {
  v.mPosition = position;
  v.mNormal = cVector3(0.0f, 0.0f, 0.0f);
  v.mColour = colour;
  v.mUV[0][0] = uv0.x, v.mUV[0][1] = uv0.y;
  v.mUV[1][0] = uv1.x, v.mUV[1][1] = uv1.y;
  v.mUV[2][0] = uv2.x, v.mUV[2][1] = uv2.y;
}

// Fills the texture sets a caller does not supply, so that no vertex goes out with whatever the
// buffer held before.
const cVector2 kNoUV{0.0f, 0.0f};

// State of the one screen-space batch, shared by Begin, AddSprite and Flush. The counts vertices
// and indices never pass their reserve values, and base is the ring index of the next polygon's
// first vertex.
struct Sprites {
  uint32_t reserveVertices = 0, reserveIndices = 0;
  uint16_t base = 0;
  uint32_t vertices = 0, indices = 0;
  uint32_t firstIndex = 0;
  // Both false means that the ring has not been asked yet. A refusal is remembered so that later
  // polygons are dropped without asking again.
  bool reserved = false, refused = false;
  ImmediateVertex* vertexWrite = nullptr;
  uint16_t* indexWrite = nullptr;
};
Sprites gSprites;

// State of the projected batch. A capacity of zero stands for no reservation, which makes
// AddProjectedSprite drop everything.
struct Projected {
  uint32_t capacity = 0;
  uint32_t count = 0;
  uint16_t base = 0;
  uint32_t firstIndex = 0;
  ImmediateVertex* vertexWrite = nullptr;
  uint16_t* indexWrite = nullptr;
};
Projected gProjected;

}  // namespace

// ---- StripBatch ----------------------------------------------------------------------------

int32_t StripBatch::Begin(uint32_t n) {
  mCount = 0;
  mpWrite = nullptr;
  DynamicGeometry::Begin(n, &mpWrite, 0, nullptr, DynamicGeometry::kDrawStrip);
  // Begin returns 1 even when the ring refuses. The refusal shows only as GetRemaining() being 0,
  // and AddVertex then drops its vertices.
  mRemaining = mpWrite ? n : 0;
  return 1;
}

void StripBatch::AddVertex(const cVector3& position, const cVector2& uv, uint32_t colour) {
  if (mRemaining == 0 || !mpWrite) return;
  Put(mpWrite[mCount], position, colour, uv, kNoUV, kNoUV);
  ++mCount;
  --mRemaining;
}

void StripBatch::Flush() {
  ImmediateSetup::SelectWorld(PixelShaderTable::kSlotFaceMe);
  const uint32_t first = DynamicGeometry::GetFirstVertex();
  // Only the vertices written count: the rest of a reservation holds nothing.
  DynamicGeometry::Advance(mCount, 0);
  // A strip of 5 vertices holds 3 triangles. Below three vertices the unsigned subtraction would
  // give zero or wrap to a huge count.
  if (mCount >= 3) DynamicGeometry::Draw(DynamicGeometry::kDrawStrip, first, mCount - 2);
  DynamicGeometry::NextBuffer();
  mCount = mRemaining = 0;
  mpWrite = nullptr;
}

// ---- SpriteBatch ---------------------------------------------------------------------------

namespace SpriteBatch {

void Begin(uint32_t n) {
  // Only the sizes are recorded here; the ring is reserved by the first AddSprite. Polygons added
  // but not yet flushed are forgotten.
  gSprites = Sprites{};
  gSprites.reserveVertices = n;
  // The guard keeps the unsigned result from wrapping for n below 2. For 8 vertices it gives 18
  // indices, enough for any split: two quads need only 12.
  gSprites.reserveIndices = n >= 2 ? n * 3 - 6 : 0;
}

uint32_t AddSprite(const cVector3* positions, const cVector2* uv, uint32_t n, uint32_t colour, const cVector2* uv1,
                   const cVector2* uv2) {
  Sprites& s = gSprites;
  if (!s.reserved && !s.refused) {
    s.indexWrite = DynamicGeometry::Begin(s.reserveVertices, &s.vertexWrite, s.reserveIndices, nullptr,
                                          DynamicGeometry::kDrawIndexedList);
    s.reserved = s.vertexWrite && s.indexWrite;
    s.refused = !s.reserved;
    s.base = uint16_t(DynamicGeometry::GetFirstVertex());
    s.firstIndex = DynamicGeometry::GetFirstIndex();
  }
  // The check for n below 3 must come before the next test, where 3 * n - 6 would wrap for n below
  // 2.
  if (!s.reserved || !positions || !uv || n < 3) return s.indices;
  // Comparing with the room left avoids an overflowing sum. With 4 of 8 vertices used a polygon of
  // 5 is dropped whole, but a later one of 4 still fits.
  if (n > s.reserveVertices - s.vertices || 3 * n - 6 > s.reserveIndices - s.indices) {
    DebugPrintf("SpriteBatch::AddSprite: a polygon of %u vertices passes the batch\n", n);
    return s.indices;
  }
  for (uint32_t k = 0; k < n; ++k) {
    // Depth goes from the -1 to 1 range of the input to 0 to 1, so 0.5 becomes 0.75.
    const cVector3 p(positions[k].x, positions[k].y, (positions[k].z + 1.0f) * 0.5f);
    Put(s.vertexWrite[s.vertices + k], p, colour, uv[k], uv1 ? uv1[k] : kNoUV, uv2 ? uv2[k] : kNoUV);
  }
  uint16_t* out = s.indexWrite + s.indices;
  // Vertices are joined as a strip, not a fan: four of them give 1-0-2 and 2-1-3. A quad's corners
  // must therefore come in zigzag order, not around the rim.
  for (uint32_t k = 2; k < n; ++k) {
    *out++ = uint16_t(s.base + k - 1);
    *out++ = uint16_t(s.base + k - 2);
    *out++ = uint16_t(s.base + k);
  }
  s.base = uint16_t(s.base + n);
  s.vertices += n;
  s.indices += 3 * n - 6;
  return s.indices;
}

void Flush(bool useOwnShaders) {
  Sprites& s = gSprites;
  if (!s.reserved || s.vertices == 0) return;
  // Without this selection the polygons are drawn with whatever shaders the caller has set.
  if (useOwnShaders) ImmediateSetup::Select(1, 0, PixelShaderTable::kSlotFaceMe);
  DynamicGeometry::Advance(s.vertices, s.indices);
  DynamicGeometry::Draw(DynamicGeometry::kDrawIndexedList, s.firstIndex, s.indices / 3);
  DynamicGeometry::NextBuffer();
  ImmediateSetup::Done();
  s = Sprites{};
}

}  // namespace SpriteBatch

// ---- Projected sprites ------------------------------------------------------------------------

namespace Renderer {

void BeginProjectedSprites(uint32_t n) {
  // Clearing first means that every early return below leaves a capacity of zero.
  gProjected = Projected{};
  if (n > kMaxProjectedSprites) n = kMaxProjectedSprites;
  if (n == 0) return;
  gProjected.indexWrite =
      DynamicGeometry::Begin(n * 4, &gProjected.vertexWrite, n * 6, nullptr, DynamicGeometry::kDrawIndexedList);
  if (!gProjected.vertexWrite || !gProjected.indexWrite) {
    gProjected = Projected{};
    return;
  }
  gProjected.capacity = n;
  gProjected.base = uint16_t(DynamicGeometry::GetFirstVertex());
  gProjected.firstIndex = DynamicGeometry::GetFirstIndex();
}

void AddProjectedSprite(const cVector3& p, const FaceMeSprite& sprite) {
  Projected& b = gProjected;
  if (b.count >= b.capacity) return;
  const float depth = ViewDepth(p, 0);
  // The far distance itself is excluded here, unlike in the world-space sprites. Written as a
  // negation, the test also drops a NaN depth.
  if (!(depth >= gView.nearDistance && depth < gView.farDistance)) return;
  cVector3 screen;
  ProjectToScreen(&screen, p.x, p.y, p.z);

  float s = 0.5f;
  if (sprite.mFlags & kFaceMeSizeByDistance) {
    if (sprite.mDistanceOffset <= 0.0f) {
      s = (gView.nearDistance + 0.001f) / depth * 0.5f;
    } else {
      const float distance = (p - gView.eye).Length();
      s = (distance - sprite.mDistanceOffset) / distance * 0.5f;
    }
  }
  if (sprite.mFlags & kFaceMeScale)
    s = sprite.mScale > 0.0f ? s * sprite.mScale : -(GetSizeFactor() * sprite.mScale * depth * s);
  // Without flags s is 2 at every depth, so a half-width of 3 reaches 6 to each side of the
  // projected point.
  s *= 4.0f;

  const float w = sprite.mHalfWidth, h = sprite.mHalfHeight;
  // The corners are always centred on the point: mOffsetX and mOffsetY play no part in this batch,
  // nor does the fade.
  const float offsets[4][2] = {{-w, h}, {w, h}, {-w, -h}, {w, -h}};
  const float c = std::cos(sprite.mAngle), sn = std::sin(sprite.mAngle);
  ImmediateVertex* v = b.vertexWrite + 4 * b.count;
  for (int k = 0; k < 4; ++k) {
    const float ox = offsets[k][0], oy = offsets[k][1];
    // The vertical terms are negated because screen y grows downwards here: with angle 0, s 2 and
    // half-height 3 the top edge lies at screen.y - 6.
    const cVector3 position((ox * c - oy * sn) * s + screen.x, (-oy * c - ox * sn) * s + screen.y, 0.0f);
    const cVector2 uv(sprite.mUV[k][0], sprite.mUV[k][1]);
    Put(v[k], position, sprite.mColour, uv, uv, uv);
  }
  uint16_t* i = b.indexWrite + 6 * b.count;
  const uint16_t base = b.base;
  // The corners are in strip order, so the two triangles share the edge 1-2 and wind the same way.
  const uint16_t quad[6] = {
      base, uint16_t(base + 1), uint16_t(base + 2), uint16_t(base + 2), uint16_t(base + 1), uint16_t(base + 3)};
  for (int k = 0; k < 6; ++k) i[k] = quad[k];
  b.base = uint16_t(base + 4);
  ++b.count;
}

void FlushProjectedSprites() {
  Projected& b = gProjected;
  if (b.count > 0) {
    ImmediateSetup::Select(1, 0, PixelShaderTable::kSlotSprite);
    // The quads are written with z 0 and must not be tested against the scene's depth. The
    // comparison is set to less-or-equal after the draw, whatever it was before.
    SetZFunc(0, Platform::kCmpAlways);
    DynamicGeometry::Advance(b.count * 4, b.count * 6);
    DynamicGeometry::Draw(DynamicGeometry::kDrawIndexedList, b.firstIndex, b.count * 2);
    DynamicGeometry::NextBuffer();
    SetZFunc(0, Platform::kCmpLessEqual);
  } else {
    // An empty batch still advances by nothing and steps the ring, as BeginProjectedSprites may
    // have reserved room that no sprite used.
    DynamicGeometry::Advance(0, 0);
    DynamicGeometry::NextBuffer();
  }
  ImmediateSetup::Done();
  // The capacity returns to zero, so sprites added before the next BeginProjectedSprites are
  // dropped.
  b = Projected{};
}

}  // namespace Renderer
