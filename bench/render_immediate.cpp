// Immediate drawing through the dynamic-geometry rings against the same
// triangles handed to the device with DrawVerticesUP: N screen quads (one
// draw each, as the GUI draws them) and N face-me sprites (one batch), on a
// 640 x 480 view with the game's shaders; and the frustum's sphere test per
// sphere.
#include <benchmark/benchmark.h>

#include <vector>

#include "Platform/GraphicsDevice.h"
#include "bench/support/ContentFrame.h"
#include "bench/support/FrameScene.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"
#include "render/immediate/Immediate.h"
#include "render/sprite/Sprite.h"
#include "render/view/View.h"

namespace {

using namespace benchframe;

// The game's start-up with its view current, drawing without a depth test.
struct ImmediateFrame : ContentFrame {
  ImmediateFrame() { Renderer::SetZFunc(0, kCmpAlways); }
};

// Quads of 6 x 6 pixels scattered over the screen, in clip space.
std::vector<float> QuadCorners(int count) {
  // Each call makes its own generator, so a run starts the sequence from the beginning and doesn't
  // depend on what was drawn before it.
  Lcg lcg;
  std::vector<float> xy;
  for (int i = 0; i < count; ++i) {
    // Draws from 0 to 1 put x in -1 to 0.9 and y in -0.9 to 1. The margin of 0.1 at the right and
    // bottom keeps a whole quad on the screen, since it grows right and down from this corner.
    xy.push_back(lcg.Next() * 1.9f - 1.0f);
    xy.push_back(lcg.Next() * 1.9f - 0.9f);
  }
  return xy;
}
// Clip space is two units across, so 6 pixels are 2 * 6 / 640 = 0.01875 wide and 2 * 6 / 480 =
// 0.025 high. The height is negative because clip-space y points up.
constexpr float kQuadW = 12.0f / float(kWidth), kQuadH = -12.0f / float(kHeight);

void BM_ScreenQuadsThroughRings(benchmark::State& state) {
  ImmediateFrame frame;
  const std::vector<float> xy = QuadCorners(int(state.range(0)));
  for (auto _ : state) {
    // The corners lie flat as x, y pairs, hence the step of two.
    for (size_t i = 0; i < xy.size(); i += 2)
      Renderer::DrawScreenQuad(xy[i], xy[i + 1], kQuadW, kQuadH, 0, 0, 1, 1, 0xFF80C0FFu, 0.0f);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ScreenQuadsThroughRings)->Arg(64)->Arg(512);

// Baseline: the same quads straight to the device from caller memory.
void BM_ScreenQuadsUP(benchmark::State& state) {
  ImmediateFrame frame;
  const std::vector<float> xy = QuadCorners(int(state.range(0)));
  // Selected once before the timed loop, so the baseline times just the vertex fill and the draws.
  ImmediateSetup::Select(1, 0, PixelShaderTable::kSlotSprite);
  for (auto _ : state) {
    for (size_t i = 0; i < xy.size(); i += 2) {
      const float x = xy[i], y = xy[i + 1];
      ImmediateVertex quad[4] = {};
      // Strip order: top left, top right, bottom left, bottom right. The two triangles share the
      // edge between the middle pair; another order would fold the quad.
      const float corners[4][2] = {{x, y}, {x + kQuadW, y}, {x, y + kQuadH}, {x + kQuadW, y + kQuadH}};
      for (int k = 0; k < 4; ++k) {
        quad[k].mPosition = cVector3(corners[k][0], corners[k][1], 0.5f);
        quad[k].mColour = 0xFF80C0FFu;
      }
      frame.device->DrawVerticesUP(kPrimitiveTriangleStrip, 4, quad, sizeof quad[0]);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ScreenQuadsUP)->Arg(64)->Arg(512);

// Parallel arrays: record i belongs to position i, so both must grow together.
struct Sprites {
  std::vector<cVector3> positions;
  std::vector<FaceMeSprite> records;
  explicit Sprites(int count) {
    Lcg lcg;
    for (int i = 0; i < count; ++i) {
      const float z = 10.0f + lcg.Next() * 40.0f;
      // The spread grows with the depth in the view's 4:3 shape: at z = 20, x stays within 10 and
      // y within 7.5 of the axis.
      positions.emplace_back((lcg.Next() - 0.5f) * z, (lcg.Next() - 0.5f) * z * 0.75f, z);
      FaceMeSprite s{};
      // Size also grows with depth, 0.2 at z = 20, so near and far sprites cover about the same
      // number of pixels.
      s.mHalfWidth = s.mHalfHeight = 0.1f * z / 10.0f;
      s.mColour = 0xFFFFC080u;
      const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
      std::memcpy(s.mUV, uv, sizeof uv);
      records.push_back(s);
    }
  }
};

void BM_FaceMeSpritesThroughRings(benchmark::State& state) {
  ImmediateFrame frame;
  const Sprites sprites(int(state.range(0)));
  for (auto _ : state)
    Renderer::DrawFaceMeSprites(sprites.positions.data(), sprites.records.data(), uint32_t(state.range(0)));
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_FaceMeSpritesThroughRings)->Arg(64)->Arg(400);

// Baseline: the same sprite triangles, built once, drawn from caller memory.
void BM_FaceMeSpritesUP(benchmark::State& state) {
  ImmediateFrame frame;
  const Sprites sprites(int(state.range(0)));
  const RenderCamera& camera = Renderer::GetCurrentCamera();
  std::vector<ImmediateVertex> triangles;
  for (size_t i = 0; i < sprites.positions.size(); ++i) {
    // The stored half size is halved once more: a record of 0.2 puts the corners 0.1 either side
    // of the centre along the camera's axes.
    const cVector3 r = camera.mRotation.row[0] * (0.5f * sprites.records[i].mHalfWidth);
    const cVector3 u = camera.mRotation.row[1] * (0.5f * sprites.records[i].mHalfHeight);
    const cVector3& p = sprites.positions[i];
    // Two triangles of the same winding that share the diagonal from top left to bottom right.
    const cVector3 corners[6] = {p - r + u, p + r - u, p + r + u, p - r + u, p - r - u, p + r - u};
    for (const cVector3& c : corners) {
      ImmediateVertex v{};
      v.mPosition = c;
      v.mColour = 0xFFFFC080u;
      triangles.push_back(v);
    }
  }
  ImmediateSetup::SelectWorld(PixelShaderTable::kSlotFaceMe);
  for (auto _ : state)
    frame.device->DrawVerticesUP(kPrimitiveTriangleList, uint32_t(triangles.size()), triangles.data(),
                                 sizeof(ImmediateVertex));
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_FaceMeSpritesUP)->Arg(64)->Arg(400);

void BM_FrustumTestSphere(benchmark::State& state) {
  RenderCamera camera;
  Frustum frustum;
  frustum.Build(camera, 0);
  Lcg lcg;
  std::vector<cVector3> centres;
  // Centres reach 100 units to each side and from 30 behind the origin to 120 ahead, so the test
  // meets a mixture of positions instead of one repeated outcome.
  for (int i = 0; i < 1024; ++i)
    centres.emplace_back((lcg.Next() - 0.5f) * 200.0f, (lcg.Next() - 0.5f) * 200.0f, (lcg.Next() - 0.2f) * 150.0f);
  int32_t sum = 0;
  for (auto _ : state) {
    for (const cVector3& c : centres) sum += frustum.TestSphere(c, 2.0f, nullptr);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(centres.size()));
}
BENCHMARK(BM_FrustumTestSphere);

}  // namespace
