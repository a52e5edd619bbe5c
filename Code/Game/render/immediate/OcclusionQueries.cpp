// Visibility-test indices, their cached counts, the halo test and the point
// test.
#include "render/immediate/OcclusionQueries.h"

#include <cmath>
#include <cstring>

#include "Kiln/DebugOutput.h"
#include "Platform/GraphicsDevice.h"
#include "render/device/Device.h"
#include "render/immediate/DynamicGeometry.h"
#include "render/immediate/ImmediateSetup.h"

using Renderer::gRenderer;
using Renderer::gView;

namespace {

// Asks the graphics device how many pixels of a quad or small shape are visible, and keeps the
// last finished count for each index. Both tests collect the earlier result before they start a
// new one, so the answer lags behind the draw. Halos and points share one cache, so a point index
// inside the halo range overwrites a halo's count. The point shape needs the buffers of
// InitOcclusionTests; the halo quad is drawn straight from memory.
constexpr uint32_t kShapeVertices = 5;
constexpr uint16_t kShapeIndices[18] = {0, 3, 1, 1, 3, 2, 2, 0, 3, 1, 4, 0, 2, 4, 1, 3, 4, 2};
// Halo quadrants split the 640 x 480 screen in four.
constexpr float kQuadrantSplitX = 320.0f;
constexpr float kQuadrantSplitY = 240.0f;

struct Occlusion {
  uint32_t cache[Renderer::kOcclusionCacheEntries] = {};
  Platform::IndexBuffer* indices = nullptr;
  Platform::VertexBuffer* streams[4] = {};  // positions, normals, colours, texture pairs
  Platform::VertexBuffer* spare[2] = {};    // 40 bytes each
};
Occlusion gOcclusion;

constexpr uint32_t kStreamStrides[4] = {12, 12, 4, 8};

Platform::GraphicsDevice* Device() { return gRenderer.pDevice; }

// A failed read leaves the previous count in the cache, and callers go on with that. The index is
// not checked here; callers bound it first.
bool ReadResult(uint32_t index) {
  uint32_t pixels = 0;
  if (!Device() || Platform::Failed(Device()->GetVisibilityTestResult(index, &pixels))) return false;
  gOcclusion.cache[index] = pixels;
  return true;
}

void DrawShape(float x, float y, float z, float s) {
  Platform::GraphicsDevice* device = Device();
  if (!device || !gOcclusion.indices || !gOcclusion.streams[0]) return;
  void* memory = nullptr;
  if (Platform::Failed(gOcclusion.streams[0]->Lock(0, kShapeVertices * 12, &memory, 0))) return;
  // Three points lie a third of a turn apart on a circle, with one tip above and one below its
  // centre: for s = 1 the radius is 4 and the tips are 1.2 away.
  const float r = 4.0f * s;
  const float positions[kShapeVertices][3] = {{x + r, y, z},
                                              {x + r * std::cos(2.0943334f), y, z + r * std::sin(2.0943334f)},
                                              {x + r * std::cos(4.1886668f), y, z + r * std::sin(4.1886668f)},
                                              {x, y + 1.2f * s, z},
                                              {x, y - 1.2f * s, z}};
  std::memcpy(memory, positions, sizeof positions);
  for (uint32_t stream = 0; stream < 4; ++stream)
    device->SetStreamSource(stream, gOcclusion.streams[stream], kStreamStrides[stream]);
  // The mesh declaration reads streams 4 and 5 too: the two spare buffers
  // give them defined texture pairs.
  device->SetStreamSource(4, gOcclusion.spare[0], 8);
  device->SetStreamSource(5, gOcclusion.spare[1], 8);
  device->SetIndices(gOcclusion.indices, 0);
  device->DrawIndexedVertices(Platform::kPrimitiveTriangleList, 0, 18);
}

}  // namespace

namespace Renderer {

int32_t InitOcclusionTests() {
  Platform::GraphicsDevice* device = Device();
  if (!device) return 0;
  ReleaseOcclusionTests();
  if (Platform::Failed(device->CreateIndexBuffer(sizeof kShapeIndices, &gOcclusion.indices))) {
    gOcclusion.indices = nullptr;
    return 0;
  }
  void* memory = nullptr;
  gOcclusion.indices->Lock(0, 0, &memory, 0);
  std::memcpy(memory, kShapeIndices, sizeof kShapeIndices);
  for (uint32_t stream = 0; stream < 4; ++stream) {
    if (Platform::Failed(
            device->CreateVertexBuffer(kShapeVertices * kStreamStrides[stream], &gOcclusion.streams[stream]))) {
      gOcclusion.streams[stream] = nullptr;
      return 0;
    }
  }
  for (Platform::VertexBuffer*& spare : gOcclusion.spare) {
    if (Platform::Failed(device->CreateVertexBuffer(kShapeVertices * 8, &spare))) {
      spare = nullptr;
      return 0;
    }
    spare->Lock(0, 0, &memory, 0);
    std::memset(memory, 0, kShapeVertices * 8);
  }
  // Normals up, colours white, texture pairs 0: with colour writes off they
  // change no count.
  gOcclusion.streams[1]->Lock(0, 0, &memory, 0);
  for (uint32_t i = 0; i < kShapeVertices; ++i) {
    const float up[3] = {0.0f, 1.0f, 0.0f};
    std::memcpy(static_cast<uint8_t*>(memory) + 12 * i, up, 12);
  }
  gOcclusion.streams[2]->Lock(0, 0, &memory, 0);
  std::memset(memory, 0xFF, kShapeVertices * 4);
  gOcclusion.streams[3]->Lock(0, 0, &memory, 0);
  std::memset(memory, 0, kShapeVertices * 8);
  return 1;
}

void ReleaseOcclusionTests() {
  if (gOcclusion.indices) gOcclusion.indices->Release();
  gOcclusion.indices = nullptr;
  for (Platform::VertexBuffer*& b : gOcclusion.streams) {
    if (b) b->Release();
    b = nullptr;
  }
  for (Platform::VertexBuffer*& b : gOcclusion.spare) {
    if (b) b->Release();
    b = nullptr;
  }
}

// After this a halo on screen reads as 0.999 hidden until a result arrives, since a cached count
// of 0 means no pixel seen.
void ClearOcclusionCache() { std::memset(gOcclusion.cache, 0, sizeof gOcclusion.cache); }

// Returns the hidden share, 0 to 0.999, worked out from the cached count. 1.0 stands for a halo
// with nothing to measure: bad id, off screen, no viewport or under a pixel.
float HaloOcclusionTest(float x, float y, float z, float width, float height, int32_t haloId) {
  // A negative id would index the previous quadrant's halos.
  if (haloId < 0 || haloId >= kHalosPerQuadrant) return 1.0f;
  // Each screen quarter has its own block of indices, so views in different quarters do not share
  // counts: a centre at (480, 100) gives quadrant 2.
  const uint32_t quadrant = (gView.centreX > kQuadrantSplitX ? 2u : 0u) + (gView.centreY > kQuadrantSplitY ? 1u : 0u);
  const uint32_t index = quadrant * kHalosPerQuadrant + uint32_t(haloId);
  const bool finished = ReadResult(index);

  const float hw = width * 0.5f, hh = height * 0.5f;
  // Written as a negated test so that a NaN coordinate also returns here.
  if (!(x + hw >= -1.0f && x - hw <= 1.0f && y + hh >= -1.0f && y - hh <= 1.0f)) return 1.0f;
  const float vw = gView.viewportWidth, vh = gView.viewportHeight;
  if (!(vw > 0.0f && vh > 0.0f)) return 1.0f;
  // Clip space spans 2, so a half size times the viewport size is the full size in pixels; the
  // width is scaled by the viewport height. At 640 x 480 with width and height 0.25 both come to
  // 60, so 3600 pixels are expected. The upper bound keeps the conversion defined and the product
  // within 32 bits.
  const float across = hw * vw * (vh / vw), down = hh * vh;
  const uint32_t expected = (across >= 1.0f && across < 65536.0f ? uint32_t(across) : 0u) *
                            (down >= 1.0f && down < 65536.0f ? uint32_t(down) : 0u);

  // While the last test is unfinished no new one starts under its index; the cached count serves
  // meanwhile.
  if (finished && Device()) {
    ImmediateSetup::Select(1, 0, PixelShaderTable::kSlotOccluder);
    const uint32_t colourWrites = Device()->GetRenderState(Platform::RenderState::ColorWriteEnable);
    Device()->SetRenderState(Platform::RenderState::ColorWriteEnable, 0);
    // The quad must not enter the depth buffer, or it would hide what is drawn later. Depth writes
    // are switched on again below, whatever they were before.
    DisableZWrite();
    Device()->BeginVisibilityTest();
    // The width gets the same correction as the expected count, and depth moves from the range -1
    // to 1 into 0 to 1: z = 0 becomes 0.5.
    const float qx = hw * vh / vw, qz = (z + 1.0f) * 0.5f;
    ImmediateVertex quad[4] = {};
    const float corners[4][2] = {{x - qx, y + hh}, {x + qx, y + hh}, {x - qx, y - hh}, {x + qx, y - hh}};
    for (int k = 0; k < 4; ++k) {
      quad[k].mPosition = cVector3(corners[k][0], corners[k][1], qz);
      quad[k].mColour = 0xFFFFFFFFu;
    }
    Device()->DrawVerticesUP(Platform::kPrimitiveTriangleStrip, 4, quad, sizeof(ImmediateVertex));
    Device()->EndVisibilityTest(index);
    Device()->SetRenderState(Platform::RenderState::ColorWriteEnable, colourWrites);
    EnableZWrite();
    ImmediateSetup::Done();
  }

  // A halo smaller than a pixel has nothing to count: fully hidden.
  if (expected == 0) return 1.0f;
  // The count is from an earlier draw and may exceed what is expected now, hence the clamp at 0.
  // With 900 of 3600 pixels seen the result is 0.75.
  float hidden = 1.0f - float(gOcclusion.cache[index]) / float(expected);
  hidden = hidden < 0.0f ? 0.0f : (hidden > 0.999f ? 0.999f : hidden);
  return hidden;
}

uint32_t OcclusionTestPoint(const cVector3& position, float size, uint32_t index) {
  if (index >= kOcclusionCacheEntries) {
    DebugPrintf("OcclusionTestPoint: index %u is past the %u cached tests\n", index, kOcclusionCacheEntries);
    return 0;
  }
  if (!Device()) return gOcclusion.cache[index];
  PixelShaderTable::Select(PixelShaderTable::kSlotOccluder);
  SetWorldMatrixConstants(gView.viewProjection);
  SetLightConstants(0, 0, 0, nullptr, nullptr, nullptr);
  VertexShaderManager::SetScreenSpace(0);
  VertexShaderManager::SetTextureMode(0);
  // The shape comes in separate streams, so it needs the mesh shader, not the one ImmediateSetup
  // selects.
  VertexShaderManager::SetMeshShader();
  ReadResult(index);
  Device()->BeginVisibilityTest();
  DrawOcclusionShape(position.x, position.y, position.z, size);
  Device()->EndVisibilityTest(index);
  return gOcclusion.cache[index];
}

// Ends with all colour writes on, whatever mask was set before; the halo test restores the earlier
// mask instead.
void DrawOcclusionShape(float x, float y, float z, float size) {
  SetColorWriteEnable(0);
  DrawShape(x, y, z, size);
  SetColorWriteEnable(Platform::kColorWriteAll);
}

void DrawOcclusionShapeVisible(float x, float y, float z, float size) { DrawShape(x, y, z, size); }

// For a valid index with ready at 0, the returned count is the last one cached, not a new one.
uint32_t PollVisibilityTest(uint32_t index, int32_t* ready) {
  if (ready) *ready = 0;
  if (index >= kOcclusionCacheEntries) return 0;
  const bool done = ReadResult(index);
  if (ready) *ready = done ? 1 : 0;
  return gOcclusion.cache[index];
}

void BeginVisibilityTest() {
  if (Device()) Device()->BeginVisibilityTest();
}

// The index names the slot that PollVisibilityTest later reads, so it must be below
// kOcclusionCacheEntries for the count to be fetched there.
void EndVisibilityTest(uint32_t index) {
  if (Device()) Device()->EndVisibilityTest(index);
}

}  // namespace Renderer
