// The dynamic-geometry rings and the drawing built on them: size classes,
// refused reservations, the flush of a buffer that cannot take the next
// reservation, ring steps (present included), batches that never write past
// their reservation, the 250-sprite projected batch, the far-distance rule
// of face-me sprites, axis sprites along the eye direction, and screen quads
// against pixels computed here.
#include "render/immediate/DynamicGeometry.h"

#include <cmath>

#include "render/immediate/ScreenQuad.h"
#include "render/immediate/WorldShapes.h"
#include "render/shader/Shader.h"
#include "render/sprite/Sprite.h"
#include "render/view/View.h"
#include "support/DebugCapture.h"
#include "tests/render/ViewTestSupport.h"

namespace rendertest {
namespace {

using namespace Platform;
using DynamicGeometry::kLarge;
using DynamicGeometry::kMedium;
using DynamicGeometry::kSmall;

// Each test starts with a view already open on the back buffer, so it can reserve and draw at
// once. A failed assertion in SetUp keeps googletest from running the test body, so no test draws
// without its view.
class DynamicGeometryTest : public ShaderRendererTest {
 protected:
  void SetUp() override {
    ShaderRendererTest::SetUp();
    Start();
    ASSERT_TRUE(Renderer::BeginView(Camera(), nullptr, Renderer::GetBackBufferTexture(), 7));
  }
  // Builds a square sprite of the given half size, white unless tinted. The texture corners run
  // left to right, then top to bottom: (0,0), (1,0), (0,1), (1,1). Everything not set here stays
  // zero from the value initialisation.
  static FaceMeSprite Sprite(float half, uint32_t colour = 0xFFFFFFFFu) {
    FaceMeSprite s{};
    s.mHalfWidth = s.mHalfHeight = half;
    s.mColour = colour;
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    std::memcpy(s.mUV, uv, sizeof uv);
    return s;
  }
};

// The vertex count alone picks the class: below 64 small, below 512 medium, the rest large. The
// index count is then held against that class's own limit (192, 1536 or 6144, each exclusive). So
// 10 vertices with 192 indices are refused as small instead of moving up to medium, and 2048
// vertices are refused although large is the class reported.
TEST_F(DynamicGeometryTest, SizeClassesAndRefusedReservations) {
  struct Case {
    uint32_t vertices, indices;
    DynamicGeometry::SizeClass sizeClass;
    bool granted;
  };
  const Case cases[] = {
      {63, 0, kSmall, true},      {64, 0, kMedium, true},   {511, 0, kMedium, true},    {512, 0, kLarge, true},
      {10, 191, kSmall, true},    {10, 192, kSmall, false}, {70, 1535, kMedium, true},  {70, 1536, kMedium, false},
      {2047, 6143, kLarge, true}, {2048, 0, kLarge, false}, {600, 6144, kLarge, false},
  };
  for (const Case& c : cases) {
    // Both pointers start as a non-null dummy, so a refusal passes only if Begin writes null
    // itself. Starting from null would hide a Begin that leaves them untouched.
    ImmediateVertex* v = reinterpret_cast<ImmediateVertex*>(1);
    uint16_t* i = reinterpret_cast<uint16_t*>(1);
    uint16_t* result = DynamicGeometry::Begin(c.vertices, &v, c.indices, &i, DynamicGeometry::kDrawIndexedList);
    EXPECT_EQ(DynamicGeometry::GetCurrentClass(), c.sizeClass) << c.vertices << " " << c.indices;
    EXPECT_EQ(v != nullptr, c.granted) << c.vertices << " " << c.indices;
    // Begin returns the index pointer, and null when no indices were asked for, even if the
    // vertices were granted.
    EXPECT_EQ(result, c.indices && c.granted ? i : nullptr);
    if (!c.granted) {
      EXPECT_EQ(i, nullptr);
    }
  }
}

TEST_F(DynamicGeometryTest, AReservationThatNoLongerFitsDrawsTheBufferFirst) {
  VertexShaderManager::SetScreenSpace(1);
  VertexShaderManager::SetImmediateShader();
  ImmediateVertex* v = nullptr;
  DynamicGeometry::Begin(40, &v, 0, nullptr, DynamicGeometry::kDrawStrip);
  ASSERT_NE(v, nullptr);
  // These vertices really are drawn by the second Begin below, so they must hold defined values.
  for (int k = 0; k < 40; ++k) v[k] = ImmediateVertex{};
  // Advance is what commits the vertices. Begin only reserves, so without this call there would be
  // nothing to draw before the second reservation.
  DynamicGeometry::Advance(40, 0);
  const uint32_t ring = DynamicGeometry::GetRingPosition(kSmall);
  device->EnableCallLog(64);
  ImmediateVertex* second = nullptr;
  // A small buffer grants at most 63 vertices. With 40 committed, another 40 would make 80, so
  // Begin has to draw the old ones and start at vertex 0 of the next buffer.
  DynamicGeometry::Begin(40, &second, 0, nullptr, DynamicGeometry::kDrawStrip);
  ASSERT_NE(second, nullptr);
  // The first 40 were drawn as one strip, and the ring stepped on.
  const uint32_t draw = Find(DeviceCall::DrawVertices);
  // An index at the log size means no such call was found, so this must stop the test before the
  // entry is read.
  ASSERT_LT(draw, device->CallLogSize());
  EXPECT_EQ(device->CallLogEntry(draw).args[0], uint32_t(kPrimitiveTriangleStrip));
  EXPECT_EQ(device->CallLogEntry(draw).args[2], 40u);
  EXPECT_EQ(DynamicGeometry::GetRingPosition(kSmall), ring + 1);
  EXPECT_EQ(DynamicGeometry::GetFirstVertex(), 0u);
  // Within one buffer, a later reservation appends.
  DynamicGeometry::Advance(10, 0);
  // Only 10 of the 40 reserved vertices were committed, so this reservation starts at 10 and not
  // at 40. As 10 + 20 still fits, nothing is drawn in between.
  DynamicGeometry::Begin(20, &second, 0, nullptr, DynamicGeometry::kDrawStrip);
  EXPECT_EQ(DynamicGeometry::GetFirstVertex(), 10u);
  // Screen space is shared state of VertexShaderManager, switched on at the top of this test, so
  // it is switched off again here.
  VertexShaderManager::SetScreenSpace(0);
}

TEST_F(DynamicGeometryTest, RingsStepRoundAndPresentStepsTheCurrentClass) {
  const uint32_t start = DynamicGeometry::GetRingPosition(kMedium);
  ImmediateVertex* v = nullptr;
  // NextBuffer takes no class and steps the ring of the class that Begin chose last. 100 vertices
  // make that medium, whose ring has 8 buffers, so eight steps end where they began.
  DynamicGeometry::Begin(100, &v, 0, nullptr, DynamicGeometry::kDrawStrip);
  for (int i = 0; i < 8; ++i) DynamicGeometry::NextBuffer();
  EXPECT_EQ(DynamicGeometry::GetRingPosition(kMedium), start);
  Renderer::Present();
  EXPECT_EQ(DynamicGeometry::GetRingPosition(kMedium), (start + 1) % 8);
  // A single vertex makes small the current class. The position is read after this call, so a step
  // taken by Begin itself would not disturb the count.
  DynamicGeometry::Begin(1, &v, 0, nullptr, DynamicGeometry::kDrawStrip);
  const uint32_t small = DynamicGeometry::GetRingPosition(kSmall);
  // The small ring is back at its start after 400 steps, so its length must divide 400.
  for (int i = 0; i < 400; ++i) DynamicGeometry::NextBuffer();
  EXPECT_EQ(DynamicGeometry::GetRingPosition(kSmall), small);
}

TEST_F(DynamicGeometryTest, SpriteBatchWritesOnlyInsideItsReservation) {
  // Polygons are triangulated in strip order: (1, 0, 2), (2, 1, 3), ...
  const cVector3 quad[4] = {{-1, 1, 0}, {1, 1, 0}, {-1, -1, 0}, {1, -1, 0}};
  const cVector2 uv[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  DebugCapture capture;
  SpriteBatch::Begin(6);  // 6 vertices, 12 indices
  // The return value is the batch's running index count. A quad gives two triangles, 6 indices,
  // and each refused call below returns the same 6.
  EXPECT_EQ(SpriteBatch::AddSprite(quad, uv, 4, 0xFFFFFFFFu, nullptr, nullptr), 6u);
  EXPECT_EQ(SpriteBatch::AddSprite(quad, uv, 2, 0xFFFFFFFFu, nullptr, nullptr), 6u);  // not a polygon
  // One quad has used 4 of the 6 vertices, so a second would need 8. Its indices would just fit (6
  // + 6 = 12), which leaves the vertex limit as the one that refuses it.
  EXPECT_EQ(SpriteBatch::AddSprite(quad, uv, 4, 0xFFFFFFFFu, nullptr, nullptr), 6u);  // would pass it
  EXPECT_TRUE(capture.Contains("passes the batch"));
  EXPECT_EQ(SpriteBatch::AddSprite(quad, uv, 2, 0xFFFFFFFFu, nullptr, nullptr), 6u);
  device->EnableCallLog(256);
  SpriteBatch::Flush(true);
  const uint32_t draw = Find(DeviceCall::DrawIndexedVertices);
  ASSERT_LT(draw, device->CallLogSize());
  EXPECT_EQ(device->CallLogEntry(draw).args[2], 6u);
  // Every pixel of the screen-filling square drawn white.
  Renderer::Present();
  uint32_t white = 0;
  std::vector<uint32_t> pixels(screenWidth * screenHeight);
  device->ReadFrontBuffer(pixels.data(), uint32_t(pixels.size()));
  for (uint32_t p : pixels) white += p == 0xFFFFFFFFu;
  EXPECT_EQ(white, screenWidth * screenHeight);

  // A batch whose reservation is refused writes and draws nothing.
  device->ClearCallLog();
  // 3000 vertices are more than the 2047 that even the large class grants.
  SpriteBatch::Begin(3000);
  EXPECT_EQ(SpriteBatch::AddSprite(quad, uv, 4, 0xFFFFFFFFu, nullptr, nullptr), 0u);
  SpriteBatch::Flush(true);
  EXPECT_EQ(device->CountCalls(DeviceCall::DrawIndexedVertices), 0u);
}

TEST_F(DynamicGeometryTest, StripBatchDropsWhatItCannotHold) {
  StripBatch strip;
  strip.Begin(3000);  // refused: no vertex is written
  EXPECT_EQ(strip.GetRemaining(), 0u);
  strip.AddVertex({0, 0, 10}, {0, 0}, 0xFFFFFFFFu);
  device->EnableCallLog(64);
  strip.Flush();
  EXPECT_EQ(device->CountCalls(DeviceCall::DrawVertices), 0u);

  strip.Begin(4);
  // The vertices zigzag as a strip does: (0,0), (1,0), (0,1), (1,1), (0,2), (1,2). The reservation
  // holds four, so the last two are dropped and the strip is drawn with 4 vertices.
  for (int i = 0; i < 6; ++i) strip.AddVertex({float(i & 1), float(i >> 1), 10}, {0, 0}, 0xFFFFFFFFu);
  EXPECT_EQ(strip.GetRemaining(), 0u);
  strip.Flush();
  const uint32_t draw = Find(DeviceCall::DrawVertices);
  ASSERT_LT(draw, device->CallLogSize());
  EXPECT_EQ(device->CallLogEntry(draw).args[2], 4u);
}

TEST_F(DynamicGeometryTest, ProjectedBatchHoldsAt250Sprites) {
  const FaceMeSprite sprite = Sprite(0.01f);
  // Asking for 260 does not lift the cap of 250 sprites. Of the 251 added at a valid distance, 250
  // are drawn with 6 indices each, 1500 in all.
  Renderer::BeginProjectedSprites(260);
  for (int i = 0; i < 251; ++i) Renderer::AddProjectedSprite({0, 0, 10}, sprite);
  Renderer::AddProjectedSprite({0, 0, 0.5f}, sprite);  // before the near distance
  device->EnableCallLog(256);
  Renderer::FlushProjectedSprites();
  const uint32_t draw = Find(DeviceCall::DrawIndexedVertices);
  ASSERT_LT(draw, device->CallLogSize());
  EXPECT_EQ(device->CallLogEntry(draw).args[2], 250u * 6u);
  EXPECT_EQ(VertexShaderManager::GetScreenSpace(), 0u);
}

TEST_F(DynamicGeometryTest, FaceMeSpritesUpToTheFarDistance) {
  const FaceMeSprite sprite = Sprite(0.5f);
  // The far limit is inclusive: 100.0 is drawn and 100.01 is not. The third sprite, at 0.9, falls
  // out at the near end, which leaves one quad of 6 indices.
  const cVector3 positions[3] = {{0, 0, 100.0f}, {0, 0, 100.01f}, {0, 0, 0.9f}};
  const FaceMeSprite sprites[3] = {sprite, sprite, sprite};
  device->EnableCallLog(256);
  Renderer::DrawFaceMeSprites(positions, sprites, 3);
  const uint32_t draw = Find(DeviceCall::DrawIndexedVertices);
  ASSERT_LT(draw, device->CallLogSize());
  EXPECT_EQ(device->CallLogEntry(draw).args[2], 6u);  // only the one at the far distance
  device->ClearCallLog();
  Renderer::DrawFaceMe({0, 0, 101.0f}, sprite);
  EXPECT_EQ(device->CountCalls(DeviceCall::DrawIndexedVertices), 0u);
}

TEST_F(DynamicGeometryTest, FaceMeSpriteCoversTheRectangleComputedHere) {
  // Half size 1 (s = 0.5 of it) at distance 10, tinted, faded by nothing.
  FaceMeSprite sprite = Sprite(2.0f, 0xFF80FF40u);
  Renderer::DrawFaceMe({0, 0, 10}, sprite);
  const RenderCamera c = Camera();
  // A point at x and depth z projects to 2x / (window width * z). Here x is the half size 1 and z
  // is 10, and the height works the same way.
  const float ndcX = 2.0f / c.mWindowWidth * 1.0f / 10.0f, ndcY = 2.0f / c.mWindowHeight * 1.0f / 10.0f;
  uint32_t mismatches = 0;
  for (uint32_t y = 0; y < screenHeight; ++y)
    for (uint32_t x = 0; x < screenWidth; ++x) {
      // Pixels are tested at their centres: column 0 of 64 lies at 0.5 / 64 * 2 - 1 = -0.984. The
      // y formula is flipped because rows count downwards while clip space points up.
      const float px = (float(x) + 0.5f) / float(screenWidth) * 2.0f - 1.0f;
      const float py = 1.0f - (float(y) + 0.5f) / float(screenHeight) * 2.0f;
      const bool in = std::fabs(px) < ndcX && std::fabs(py) < ndcY;
      mismatches += !Near(Pixel(x, y), in ? 0xFF80FF40u : 0xFF000000u, 1, true);
    }
  EXPECT_EQ(mismatches, 0u);
}

TEST_F(DynamicGeometryTest, AxisSpriteAlongTheEyeDirectionIsSkipped) {
  const FaceMeSprite sprite = Sprite(1.0f);
  device->EnableCallLog(64);
  // The axis points straight along the view to the sprite, so no sideways direction can be derived
  // from the two and nothing is drawn. The upright axis below does give one. The log is not
  // cleared in between, so its count of 1 covers both calls.
  Renderer::DrawFaceMeAxis({0, 0, 10}, sprite, {0, 0, 1});
  EXPECT_EQ(device->CountCalls(DeviceCall::DrawVertices), 0u);
  Renderer::DrawFaceMeAxis({0, 0, 10}, sprite, {0, 1, 0});
  EXPECT_EQ(device->CountCalls(DeviceCall::DrawVertices), 1u);
}

TEST_F(DynamicGeometryTest, ScreenQuadThroughTheRings) {
  cTexture* texture = Texture("two.bog", 2, 1, {0xFFFF0000u, 0xFF0000FFu});
  Renderer::SetTexture(0, texture);
  // Point filtering keeps the border between the two texels sharp. Each texel covers 16 of the 32
  // columns, so column 15 must be pure red and column 16 pure blue, with no blend.
  device->SetTextureStageState(0, TextureStageState::MagFilter, kFilterPoint);
  device->EnableCallLog(256);
  // The left half of the screen, red texel left, blue right, at depth 0.
  Renderer::DrawScreenQuad(-1.0f, 1.0f, 1.0f, -2.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu, 0.0f);
  EXPECT_EQ(device->CountCalls(DeviceCall::DrawVertices), 1u);
  EXPECT_EQ(device->CountCalls(DeviceCall::DrawVerticesUP), 0u);
  EXPECT_EQ(VertexShaderManager::GetScreenSpace(), 0u);
  for (uint32_t y : {0u, 23u, 47u}) {
    EXPECT_EQ(Pixel(0, y), 0xFFFF0000u);
    EXPECT_EQ(Pixel(15, y), 0xFFFF0000u);
    EXPECT_EQ(Pixel(16, y), 0xFF0000FFu);
    EXPECT_EQ(Pixel(31, y), 0xFF0000FFu);
    EXPECT_EQ(Pixel(32, y), 0xFF000000u);
  }
}

}  // namespace
}  // namespace rendertest

namespace rendertest {
namespace {

using namespace Platform;

class ShapesTest : public ShaderRendererTest {
 protected:
  void SetUp() override {
    ShaderRendererTest::SetUp();
    Start();
    ASSERT_TRUE(Renderer::BeginView(Camera(), nullptr, Renderer::GetBackBufferTexture(), 7));
  }
};

TEST_F(ShapesTest, RotatedAndFilterQuads) {
  // A 0.5 x 0.25 rectangle from its origin, turned a quarter: it covers
  // x -0.25 to 0 and y 0 to 0.5 in clip space, columns 24-31 and rows 12-23.
  const SpriteRect rect{0, 0, 1, 1, 0.0f, 0.0f, 0.5f, 0.25f};
  // The quarter turn takes the corner (0.5, 0) to (0, 0.5) and (0, 0.25) to (-0.25, 0). On the 64
  // x 48 screen, x = -0.25 is column 0.75 / 2 * 64 = 24 and y = 0.5 is row 0.5 / 2 * 48 = 12. Two
  // opposite corners are checked inside, then one pixel each just beyond the right, bottom and
  // left edges.
  Renderer::DrawRotatedScreenQuad({0, 0, 0}, rect, 0xFF00FF00u, 3.14159265f / 2.0f, 1.0f, 1.0f);
  EXPECT_EQ(Pixel(24, 12), 0xFF00FF00u);
  EXPECT_EQ(Pixel(31, 23), 0xFF00FF00u);
  EXPECT_EQ(Pixel(32, 18), 0xFF000000u);
  EXPECT_EQ(Pixel(28, 24), 0xFF000000u);
  EXPECT_EQ(Pixel(23, 18), 0xFF000000u);

  // The filter quad loads its tap offsets unless told to keep them.
  Renderer::SetFilterOffsets(0.5f);
  // The last argument keeps the offsets set above, so 0.5 is still in the constant. The second
  // call passes false and the quad's own 0.0121 replaces it.
  Renderer::DrawFilterQuad(-1, 1, 2, -2, 0, 0, 1, 1, 0xFFFFFFFFu, 0.0f, true);
  EXPECT_EQ(Constant(118, 0), 0.5f);
  EXPECT_EQ(device->GetPixelShader(), *GetCompiledPixelShader(26));
  Renderer::DrawFilterQuad(-1, 1, 2, -2, 0, 0, 1, 1, 0xFFFFFFFFu, 0.0f, false);
  EXPECT_EQ(Constant(118, 0), 0.0121f);
  EXPECT_EQ(VertexShaderManager::GetTextureMode(), 5u);
  EXPECT_EQ(VertexShaderManager::GetScreenSpace(), 0u);
}

TEST_F(ShapesTest, BoxFacesAndTiling) {
  // Each face has its own colour, so the centre pixel tells which face was drawn last. The near
  // and far faces both cover that pixel.
  const uint32_t colours[6] = {0xFF100000u, 0xFF200000u, 0xFF300000u, 0xFF400000u, 0xFF500000u, 0xFF600000u};
  const cMatrix33 identity{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  device->EnableCallLog(256);
  Renderer::DrawBox({0, 0, 10}, identity, {1, 1, 1}, colours, kBoxTiled, nullptr, 0.5f);
  const uint32_t draw = Find(DeviceCall::DrawIndexedVertices);
  ASSERT_LT(draw, device->CallLogSize());
  // Six faces of two triangles each, at three indices a triangle.
  EXPECT_EQ(device->CallLogEntry(draw).args[2], 36u);
  // Without depth writes every face lands; the -z face is drawn last.
  EXPECT_EQ(Pixel(32, 24), 0xFF600000u);
  EXPECT_EQ(device->GetTextureStageState(0, TextureStageState::AddressU), kAddressWrap);
  EXPECT_EQ(device->GetRenderState(Platform::RenderState::ZWriteEnable), kFalse);

  device->ClearCallLog();
  Renderer::DrawTriangle({-1, -1, 10}, {1, -1, 10}, {0, 1, 10}, {0, 0}, {1, 0}, {0, 1}, 0xFFFFFFFFu, 0xFFFFFFFFu,
                         0xFFFFFFFFu);
  EXPECT_EQ(device->CountCalls(DeviceCall::DrawIndexedVertices), 1u);
}

}  // namespace
}  // namespace rendertest
