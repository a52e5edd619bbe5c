// The graphics device's software rasteriser: textured, vertex-coloured,
// depth-tested triangles per second, and whole 640 x 480 frames of a few
// hundred triangles as the game draws them (a background, a lit textured
// scene through the fixed transform, blended sprites), beside glibc's
// memset of one frame as the floor of what filling a frame can cost.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/GraphicsDevice.h"
#include "Platform/GraphicsRaster.h"
#include "bench/support/FrameScene.h"

#if defined(ZORVEX_HAVE_OSMESA)
#include <GL/osmesa.h>

#include <cstdlib>
#endif

namespace {

using namespace benchframe;

struct Scene {
  GraphicsDevice* device = nullptr;
  Texture* texture = nullptr;
  uint32_t screenShader = 0, worldShader = 0;

  Scene() {
    PresentParameters p;
    CreateGraphicsDevice(0, kCreateHardwareVertexProcessing, p, &device);
    CreateFrameShaders(device, &screenShader, &worldShader);
    device->CreateTexture(256, 256, 0, kFormatA8R8G8B8, &texture);
    for (uint32_t level = 0; level < texture->LevelCount(); ++level) {
      SurfaceDesc desc;
      LockedRect lr;
      texture->GetLevelDesc(level, &desc);
      texture->LockRect(level, &lr);
      for (uint32_t y = 0; y < desc.height; ++y)
        for (uint32_t x = 0; x < desc.width; ++x)
          static_cast<uint32_t*>(lr.bits)[y * desc.width + x] = CheckerTexel(x, y);
    }
    device->SetTexture(0, texture);
    for (TextureStageState s :
         {TextureStageState::MagFilter, TextureStageState::MinFilter, TextureStageState::MipFilter})
      device->SetTextureStageState(0, s, kFilterLinear);
    device->SetTextureStageState(0, TextureStageState::ColorOp, kTopModulate);
    device->SetTextureStageState(0, TextureStageState::ColorArg2, kTaDiffuse);
    device->SetTextureStageState(0, TextureStageState::AlphaOp, kTopModulate);
    device->SetTextureStageState(0, TextureStageState::AlphaArg2, kTaDiffuse);
    device->SetRenderState(RenderState::CullMode, kCullNone);
  }
  ~Scene() {
    texture->Release();
    device->Release();
  }
};

void BM_TexturedTriangles(benchmark::State& state) {
  Scene scene;
  GraphicsDevice* device = scene.device;
  device->SetVertexShader(scene.screenShader);
  const std::vector<ScreenVertex> tris = ScatteredTriangles(float(state.range(0)));
  device->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0, 1.0f, 0);
  int64_t triangles = 0;
  for (auto _ : state) {
    device->SetRenderState(RenderState::ZFunc, kCmpAlways);  // every triangle draws all its pixels
    device->DrawVerticesUP(kPrimitiveTriangleList, uint32_t(tris.size()), tris.data(), sizeof(ScreenVertex));
    triangles += int64_t(tris.size() / 3);
  }
  state.SetItemsProcessed(triangles);
  state.counters["pixels/s"] =
      benchmark::Counter(double(device->Statistics().pixelsWritten), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TexturedTriangles)->Arg(16)->Arg(64);

// Small meshes as rider and bike are drawn: 128 triangles a draw of about 6
// pixels each, in a patch whose rows many triangles share, with 1/w varying
// over it, vertex colours, no texture, an alpha test, fog and depth writes.
void BM_MeshTriangles(benchmark::State& state) {
  Scene scene;
  GraphicsDevice* device = scene.device;
  device->SetVertexShader(scene.screenShader);
  device->SetTexture(0, nullptr);
  device->SetRenderState(RenderState::AlphaTestEnable, kTrue);
  device->SetRenderState(RenderState::AlphaFunc, kCmpGreaterEqual);
  device->SetRenderState(RenderState::AlphaRef, 128);
  device->SetRenderState(RenderState::FogEnable, kTrue);
  device->SetRenderState(RenderState::ZFunc, kCmpLessEqual);
  device->SetRenderState(RenderState::ZWriteEnable, kTrue);
  constexpr int kCells = 8, kDraws = 40;
  constexpr float kCell = 3.5f;
  Lcg random;
  std::vector<std::vector<ScreenVertex>> draws(kDraws);
  for (std::vector<ScreenVertex>& tris : draws) {
    const float x0 = random.Next() * (kWidth - 40), y0 = random.Next() * (kHeight - 40), z0 = random.Next() * 0.5f;
    auto corner = [&](int i, int j) {
      const float rhw = 1.0f / (1.0f + 0.05f * float(i + j));
      const uint32_t c = 0xFF000000u | uint32_t(random.Next() * 0xFFFFFF);
      return ScreenVertex{
          x0 + float(i) * kCell + 0.3f * float(j), y0 + float(j) * kCell, z0 + 0.01f * float(i + j), rhw, c, 0, 0};
    };
    for (int j = 0; j < kCells; ++j)
      for (int i = 0; i < kCells; ++i) {
        const ScreenVertex a = corner(i, j), b = corner(i + 1, j), c = corner(i, j + 1), d = corner(i + 1, j + 1);
        for (const ScreenVertex& v : {a, b, c, c, b, d}) tris.push_back(v);
      }
  }
  device->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0, 1.0f, 0);
  int64_t triangles = 0;
  for (auto _ : state) {
    for (const std::vector<ScreenVertex>& tris : draws)
      device->DrawVerticesUP(kPrimitiveTriangleList, uint32_t(tris.size()), tris.data(), sizeof(ScreenVertex));
    triangles += int64_t(kDraws * kCells * kCells * 2);
  }
  state.SetItemsProcessed(triangles);
  state.counters["pixels/s"] =
      benchmark::Counter(double(device->Statistics().pixelsWritten), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MeshTriangles);

void DrawFrames(benchmark::State& state) {
  Scene scene;
  GraphicsDevice* device = scene.device;
  const FrameGeometry geometry(device, uint32_t(state.range(0)));
  const ScreenVertex background[4] = {{0, 0, 0.999f, 1, 0xFF406080u, 0, 0},
                                      {kWidth, 0, 0.999f, 1, 0xFF406080u, 4, 0},
                                      {0, kHeight, 0.999f, 1, 0xFF406080u, 0, 3},
                                      {kWidth, kHeight, 0.999f, 1, 0xFF406080u, 4, 3}};
  device->SetTransform(TransformType::Projection, Projection());
  for (auto _ : state) {
    device->Clear(0, nullptr, kClearTarget | kClearZBuffer | kClearStencil, 0xFF000000u, 1.0f, 0);
    device->SetRenderState(RenderState::ZFunc, kCmpLessEqual);
    device->SetRenderState(RenderState::AlphaBlendEnable, kFalse);
    device->SetRenderState(RenderState::ZWriteEnable, kTrue);
    device->SetVertexShader(scene.screenShader);
    device->DrawVerticesUP(kPrimitiveTriangleStrip, 4, background, sizeof(ScreenVertex));
    geometry.DrawScene(scene.worldShader);
    device->SetRenderState(RenderState::AlphaBlendEnable, kTrue);
    device->SetRenderState(RenderState::SrcBlend, kBlendSrcAlpha);
    device->SetRenderState(RenderState::DestBlend, kBlendInvSrcAlpha);
    device->SetRenderState(RenderState::ZWriteEnable, kFalse);
    geometry.DrawSprites(scene.screenShader);
    device->Present();
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.counters["pixels/frame"] = double(device->Statistics().pixelsWritten) / double(state.iterations());
}
// The frame with the AVX2 kernels where the processor has them, again with
// the SSE2 kernels older processors run, and with the AVX-512 ones.
// The second argument is the drawing lanes: 1 draws on the calling thread,
// 0 on as many as the processor gives (or ZORVEX_RASTER_THREADS says); the
// two run side by side in one process, so their figures pair.
void BM_Frame640x480(benchmark::State& state) {
  const RasterKernels before = GetRasterKernels();
  SetRasterKernels(RasterKernelsSupported(RasterKernels::Avx2) ? RasterKernels::Avx2 : RasterKernels::Sse2);
  SetRasterThreads(uint32_t(state.range(1)));
  state.SetLabel(std::string(GetRasterKernels() == RasterKernels::Avx2 ? "avx2" : "sse2") + ", " +
                 std::to_string(GetRasterThreads()) + " threads");
  DrawFrames(state);
  SetRasterThreads(0);
  SetRasterKernels(before);
}
BENCHMARK(BM_Frame640x480)
    ->Args({300, 1})
    ->Args({300, 0})
    ->Args({300, 1})
    ->Args({300, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_Frame640x480Sse2(benchmark::State& state) {
  const RasterKernels before = GetRasterKernels();
  SetRasterKernels(RasterKernels::Sse2);
  DrawFrames(state);
  SetRasterKernels(before);
}
BENCHMARK(BM_Frame640x480Sse2)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_Frame640x480Avx512(benchmark::State& state) {
  const RasterKernels before = GetRasterKernels();
  if (!SetRasterKernels(RasterKernels::Avx512)) {
    state.SkipWithError("no AVX-512 on this processor");
    return;
  }
  DrawFrames(state);
  SetRasterKernels(before);
}
BENCHMARK(BM_Frame640x480Avx512)->Arg(300)->Unit(benchmark::kMillisecond);

// Baseline: glibc filling one 640 x 480 32-bit frame.
void BM_MemsetFrame(benchmark::State& state) {
  std::vector<uint32_t> frame(kWidth * kHeight);
  for (auto _ : state) {
    std::memset(frame.data(), int(state.iterations() & 255), frame.size() * 4);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_MemsetFrame)->Unit(benchmark::kMillisecond);

// ---- The same frame through Mesa's llvmpipe ----------------------------------------------
// The peer: the frame above (the background quad, the scene's quads through
// the same projection, the 40 blended sprites, the same mipmapped checker
// texture modulated by the vertex colours) drawn through OSMesa, whose
// software driver is llvmpipe, on as many threads as BM_Frame640x480's
// lanes with no argument: ZORVEX_RASTER_THREADS or the processors. llvmpipe
// reads its thread count once a process, so the one-thread figure is a run
// with ZORVEX_RASTER_THREADS=1. Built only where the system's OSMesa
// package is found; else the benchmark says so.
#if defined(ZORVEX_HAVE_OSMESA)
struct PeerContext {
  OSMesaContext context = nullptr;
  std::vector<uint32_t> frame = std::vector<uint32_t>(kWidth * kHeight);
  GLuint texture = 0;
  uint32_t threads = 1;

  PeerContext() {
    // Lane 0 of ours is the caller; llvmpipe's 0 draws on the caller too,
    // and N > 0 on N threads of its own while the caller waits.
    threads = GetRasterThreads();
    setenv("LP_NUM_THREADS", std::to_string(threads > 1 ? threads : 0).c_str(), 1);
    context = OSMesaCreateContextExt(OSMESA_BGRA, 24, 8, 0, nullptr);
    if (context == nullptr || !OSMesaMakeCurrent(context, frame.data(), GL_UNSIGNED_BYTE, kWidth, kHeight)) return;
    OSMesaPixelStore(OSMESA_Y_UP, 0);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    for (uint32_t level = 0, size = 256; size >= 1; ++level, size /= 2) {
      std::vector<uint32_t> texels(size * size);
      const uint32_t scale = 256 / size;
      for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) texels[y * size + x] = CheckerTexel(x * scale, y * scale);
      glTexImage2D(GL_TEXTURE_2D, GLint(level), GL_RGBA8, GLsizei(size), GLsizei(size), 0, GL_BGRA,
                   GL_UNSIGNED_INT_8_8_8_8_REV, texels.data());
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glViewport(0, 0, kWidth, kHeight);
  }
  ~PeerContext() {
    if (texture != 0) glDeleteTextures(1, &texture);
    if (context != nullptr) OSMesaDestroyContext(context);
  }
  bool Ready() const { return context != nullptr && texture != 0; }
};

void Colour(uint32_t c) { glColor4ub(GLubyte(c >> 16), GLubyte(c >> 8), GLubyte(c), GLubyte(c >> 24)); }

// Screen vertices in pixels, y down as the device's.
void ScreenTriangles(const ScreenVertex* v, size_t count, GLenum mode) {
  glBegin(mode);
  for (size_t i = 0; i < count; ++i) {
    Colour(v[i].colour);
    glTexCoord2f(v[i].u, v[i].v);
    glVertex3f(v[i].x, v[i].y, v[i].z);
  }
  glEnd();
}

void BM_Frame640x480Llvmpipe(benchmark::State& state) {
  static PeerContext peer;  // one a process: llvmpipe's threads are made once
  if (!peer.Ready()) {
    state.SkipWithError("OSMesa gave no context");
    return;
  }
  const uint32_t triangles = uint32_t(state.range(0));
  // The scene's quads and sprites from the same sequence as FrameGeometry.
  Lcg random;
  std::vector<WorldVertex> scene;
  for (uint32_t i = 0; i < triangles / 2; ++i) {
    const float cx = (random.Next() - 0.5f) * 40, cy = (random.Next() - 0.5f) * 30, cz = 10 + random.Next() * 60;
    const float s = 0.5f + random.Next() * 3, tilt = random.Next();
    const uint32_t c = 0xFF808080u | uint32_t(random.Next() * 0x7F7F7F);
    const WorldVertex q[4] = {{cx - s, cy - s, cz - tilt * s, 0, 0, -1, c, 0, 0, 0, 0, 0, 0},
                              {cx + s, cy - s, cz + tilt * s, 0, 0, -1, c, 2, 0, 0, 0, 0, 0},
                              {cx - s, cy + s, cz - tilt * s, 0, 0, -1, c, 0, 2, 0, 0, 0, 0},
                              {cx + s, cy + s, cz + tilt * s, 0, 0, -1, c, 2, 2, 0, 0, 0, 0}};
    for (int k : {0, 1, 2, 2, 1, 3}) scene.push_back(q[k]);
  }
  std::vector<ScreenVertex> sprites;
  for (int i = 0; i < 40; ++i) {
    const float x = random.Next() * 600, y = random.Next() * 440, s = 8 + random.Next() * 32;
    const uint32_t c = 0x80FFFFFFu;
    const ScreenVertex quad[6] = {{x, y, 0, 1, c, 0, 0},     {x + s, y, 0, 1, c, 1, 0}, {x, y + s, 0, 1, c, 0, 1},
                                  {x, y + s, 0, 1, c, 0, 1}, {x + s, y, 0, 1, c, 1, 0}, {x + s, y + s, 0, 1, c, 1, 1}};
    sprites.insert(sprites.end(), quad, quad + 6);
  }
  const ScreenVertex background[4] = {{0, 0, 0.999f, 1, 0xFF406080u, 0, 0},
                                      {kWidth, 0, 0.999f, 1, 0xFF406080u, 4, 0},
                                      {0, kHeight, 0.999f, 1, 0xFF406080u, 0, 3},
                                      {kWidth, kHeight, 0.999f, 1, 0xFF406080u, 4, 3}};
  // The device's projection maps view space to clip space with y up and
  // depth 0..1; GL's depth runs -1..1, so z is doubled and shifted.
  const Matrix4 p = Projection();
  GLfloat projection[16];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) projection[r * 4 + c] = p.m[r][c] * (c == 2 ? 2.0f : 1.0f) - (c == 2 ? p.m[r][3] : 0);
  glClearColor(0, 0, 0, 1);
  glClearDepth(1.0);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_DEPTH_TEST);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kWidth, kHeight, 0, 0, -1);  // pixels, y down, z 0..1 to depth 0..1
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    ScreenTriangles(background, 4, GL_TRIANGLE_STRIP);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection);
    glBegin(GL_TRIANGLES);
    for (const WorldVertex& v : scene) {
      Colour(v.colour);
      glTexCoord2f(v.u0, v.v0);
      glVertex3f(v.x, v.y, v.z);
    }
    glEnd();
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glLoadIdentity();
    glOrtho(0, kWidth, kHeight, 0, 0, -1);
    ScreenTriangles(sprites.data(), sprites.size(), GL_TRIANGLES);
    glFinish();
  }
  state.SetLabel("llvmpipe, " + std::to_string(peer.threads) + " threads");
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_Frame640x480Llvmpipe)->Arg(300)->UseRealTime()->Unit(benchmark::kMillisecond);
#else
void BM_Frame640x480Llvmpipe(benchmark::State& state) {
  state.SkipWithError("built without OSMesa: install the system's OSMesa package (libosmesa6-dev) for the peer");
}
BENCHMARK(BM_Frame640x480Llvmpipe)->Arg(300);
#endif

}  // namespace
