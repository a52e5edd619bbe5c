// Screen quads through the device's pre-transformed vertex program.
#include "render/ScreenQuad.h"

#include "Platform/GraphicsDevice.h"
#include "render/RendererState.h"

using Renderer::gRenderer;

namespace {

// Pixel position, depth and 1/w; colour; three coordinate pairs.
struct QuadVertex {
  // The field order fixes the byte offsets listed in QuadShader: 16 bytes of position, 4 of colour
  // and three pairs of 8, 44 in all.
  float x, y, z, rhw;
  uint32_t colour;
  float uv[3][2];
};

const Platform::FixedFunctionLayout kQuadLayout = {0, 1, -1, {2, 3, 4, -1}};

uint32_t QuadShader() {
  // The shader is made on first use and kept in gRenderer. A handle of 0 means there is none yet,
  // so creation is tried again on the next call.
  if (gRenderer.screenQuadShader) return gRenderer.screenQuadShader;
  const Platform::VertexElement elements[] = {{0, 0, 0, Platform::VertexType::Float4},
                                              {0, 1, 16, Platform::VertexType::Color},
                                              {0, 2, 20, Platform::VertexType::Float2},
                                              {0, 3, 28, Platform::VertexType::Float2},
                                              {0, 4, 36, Platform::VertexType::Float2}};
  gRenderer.pDevice->CreateVertexShader(elements, 5, Platform::ScreenSpaceProgram(&kQuadLayout),
                                        &gRenderer.screenQuadShader);
  return gRenderer.screenQuadShader;
}

}  // namespace

namespace Renderer {

void DrawScreenQuad(float x, float y, float width, float height, float uA, float vA, float uB, float vB,
                    uint32_t colour, float depth) {
  Platform::GraphicsDevice* device = gRenderer.pDevice;
  if (!device) return;
  const uint32_t shader = QuadShader();
  if (!shader) return;
  const Platform::Viewport view = device->GetViewport();
  // Maps clip space to pixels of the current viewport: for one at x 0 and 640 wide, -1 gives 0, 0
  // gives 320 and 1 gives 640. The y version is flipped because pixels count downwards, so with a
  // height of 480, 0.5 gives 120.
  auto px = [&view](float cx) { return float(view.x) + (cx + 1.0f) * 0.5f * float(view.width); };
  auto py = [&view](float cy) { return float(view.y) + (1.0f - cy) * 0.5f * float(view.height); };
  const float z = (depth + 1.0f) * 0.5f;
  // The order suits a triangle strip: the second and third corners are shared by both triangles.
  // vA goes with the edge at y, which is the lower one on screen when height is positive.
  const float corners[4][4] = {
      {x, y, uA, vA}, {x + width, y, uB, vA}, {x, y + height, uA, vB}, {x + width, y + height, uB, vB}};
  QuadVertex quad[4];
  for (int i = 0; i < 4; ++i) {
    quad[i] = QuadVertex{px(corners[i][0]), py(corners[i][1]), z, 1.0f, colour, {}};
    for (auto& uv : quad[i].uv) {
      uv[0] = corners[i][2];
      uv[1] = corners[i][3];
    }
  }
  device->SetVertexShader(shader);
  device->SetPixelShader(0);
  device->DrawVerticesUP(Platform::kPrimitiveTriangleStrip, 4, quad, sizeof(QuadVertex));
}

}  // namespace Renderer
