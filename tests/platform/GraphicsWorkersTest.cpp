// Drawing on several lanes: the worker pool runs a lane's calls one after
// another and brings workers back to a job at a signal, and random scenes
// come out word for word the same on 1, 2, 3 and 8 lanes with every kernel
// set.
#include "Platform/GraphicsWorkers.h"

#include <atomic>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "GraphicsTestSupport.h"
#include "Platform/GraphicsRaster.h"
#include "Platform/System.h"

namespace gfxtest {
namespace {

// Lane 0 runs on the caller every time, once; a worker's lane never twice
// at once (a worker that comes late to one job may call it again at the
// next signal) and no lane past the pool's; and a job that waits for them
// sees every lane come, also after the workers went to sleep.
TEST(WorkerPoolTest, LanesRunOneCallAtATimeAndAllCome) {
  for (uint32_t lanes : {1u, 2u, 5u, 8u}) {
    SCOPED_TRACE(testing::Message() << lanes << " lanes");
    WorkerPool* pool = WorkerPool::Create(lanes);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->Lanes(), lanes);
    struct Job {
      std::atomic<uint32_t> calls[8];
      std::atomic<uint32_t> running[8];
      std::atomic<uint32_t> arrived{0}, overlaps{0};
      uint32_t lanes = 0;
      bool waitForAll = false;
    } job;
    job.lanes = lanes;
    for (auto& r : job.running) r.store(0);
    for (int round = 0; round < 200; ++round) {
      for (auto& c : job.calls) c.store(0);
      job.arrived.store(0);
      job.waitForAll = round % 50 == 49;
      if (round == 149) Sleep(20);  // the workers sleep
      pool->Run(
          [](uint32_t lane, void* user) {
            Job& j = *static_cast<Job*>(user);
            if (j.running[lane].fetch_add(1) != 0) j.overlaps.fetch_add(1);
            if (j.calls[lane].fetch_add(1) == 0) j.arrived.fetch_add(1);
            if (lane == 0 && j.waitForAll)
              for (int i = 0; i < 10000 && j.arrived.load() < j.lanes; ++i) Sleep(1);
            j.running[lane].fetch_sub(1);
          },
          &job);
      EXPECT_EQ(job.calls[0].load(), 1u);
      for (uint32_t lane = lanes; lane < 8; ++lane) EXPECT_EQ(job.calls[lane].load(), 0u) << "round " << round;
      if (job.waitForAll) EXPECT_EQ(job.arrived.load(), lanes) << "round " << round;
    }
    EXPECT_EQ(job.overlaps.load(), 0u);
    delete pool;
  }
}

// A job that wants few lanes wakes no more sleepers than it needs; those it
// left asleep still come to a later job that wants them all.
TEST(WorkerPoolTest, SleepersLeftByASmallJobComeToALargeOne) {
  constexpr uint32_t kLanes = 8;
  WorkerPool* pool = WorkerPool::Create(kLanes);
  ASSERT_NE(pool, nullptr);
  struct Job {
    std::atomic<uint32_t> lanes{0};  // a bit for each lane that came
    uint32_t awaited = 0;
    uint32_t Arrived() const { return uint32_t(__builtin_popcount(lanes.load())); }
  } job;
  auto run = [](uint32_t lane, void* user) {
    Job& j = *static_cast<Job*>(user);
    j.lanes.fetch_or(1u << lane);
    if (lane != 0) return;
    for (int i = 0; i < 10000 && j.Arrived() < j.awaited; ++i) Sleep(1);
  };
  for (uint32_t wanted : {2u, 3u, 1u, 5u}) {
    SCOPED_TRACE(testing::Message() << "first wanted " << wanted);
    Sleep(20);  // the workers sleep
    job.lanes.store(0);
    job.awaited = wanted;
    pool->Run(run, &job, wanted);
    EXPECT_GE(job.Arrived(), wanted);
    Sleep(20);
    job.lanes.store(0);
    job.awaited = kLanes;
    pool->Run(run, &job);
    EXPECT_EQ(job.Arrived(), kLanes);
  }
  delete pool;
}

// Workers leave a started job when they find nothing to do and come back
// at a signal, even after they went to sleep; a lane never runs twice at
// once, and once Finish returns no worker is inside the job.
TEST(WorkerPoolTest, WorkersThatLeftAStartedJobComeBackAtASignal) {
  constexpr uint32_t kLanes = 4;
  WorkerPool* pool = WorkerPool::Create(kLanes);
  ASSERT_NE(pool, nullptr);
  struct Job {
    std::atomic<uint32_t> offered{0}, taken{0}, inside{0}, overlaps{0};
    std::atomic<uint32_t> running[kLanes];
  } job;
  for (auto& r : job.running) r.store(0);
  auto run = [](uint32_t lane, void* user) {
    Job& j = *static_cast<Job*>(user);
    j.inside.fetch_add(1);
    if (j.running[lane].fetch_add(1) != 0) j.overlaps.fetch_add(1);
    for (uint32_t t = j.taken.load(); t < j.offered.load();)
      if (j.taken.compare_exchange_weak(t, t + 1)) break;
    j.running[lane].fetch_sub(1);
    j.inside.fetch_sub(1);
  };
  pool->Start(run, &job);
  for (uint32_t round = 1; round <= 6; ++round) {
    Sleep(round % 2 ? 1 : 20);  // the workers left; on even rounds they sleep
    job.offered.store(round);
    pool->Signal(1);
    // Lane 0 takes nothing before Finish: only a worker that came back can.
    for (int i = 0; i < 10000 && job.taken.load() < round; ++i) Sleep(1);
    EXPECT_EQ(job.taken.load(), round) << "round " << round;
  }
  job.offered.store(7);
  pool->Finish();
  EXPECT_EQ(job.taken.load(), 7u);
  EXPECT_EQ(job.inside.load(), 0u);
  EXPECT_EQ(job.overlaps.load(), 0u);
  delete pool;
}

constexpr uint32_t kWidth = 256, kHeight = 200;

// A scene of draws in states that take the different loops: textured and
// blended, flat quads the pair loop takes, an alpha test, fog, stencil, a
// clipped perspective mesh in a viewport off the corner, and overlaps where
// the order of triangles shows.
class LaneScene : public GraphicsFixture {
 protected:
  void SetUp() override { Create(kFormatA8R8G8B8, kFormatD24S8, kMultiSampleNone, kWidth, kHeight); }

  uint32_t Next() { return mSeed = mSeed * 1664525u + 1013904223u; }
  float Unit() { return float(Next() >> 8) / float(1u << 24); }

  void MakeScene(uint32_t seed) {
    mSeed = seed;
    for (auto& draw : mScreen) {
      draw.clear();
      const int triangles = 20 + int(Next() % 400);
      for (int i = 0; i < triangles; ++i) {
        const float x = Unit() * (kWidth + 40) - 20, y = Unit() * (kHeight + 40) - 20, z = Unit();
        const float size = (Next() % 5 == 0) ? 40 + Unit() * 200 : 1 + Unit() * 24;
        const uint32_t colour = Next();
        if (Next() % 3 == 0) {  // a flat quad
          const float w = size, h = size * (0.3f + Unit());
          const ScreenVertex q[6] = {{x, y, z, 1, colour, 0, 0},     {x + w, y, z, 1, colour, 1, 0},
                                     {x, y + h, z, 1, colour, 0, 1}, {x, y + h, z, 1, colour, 0, 1},
                                     {x + w, y, z, 1, colour, 1, 0}, {x + w, y + h, z, 1, colour, 1, 1}};
          draw.insert(draw.end(), q, q + 6);
        } else {
          for (int c = 0; c < 3; ++c)
            draw.push_back({x + Unit() * size, y + Unit() * size, Unit(), 0.2f + Unit() * 1.3f, Next(),
                            Unit() * 4 - 1.5f, Unit() * 4 - 1.5f});
        }
      }
    }
    mWorld.clear();
    for (int i = 0; i < 3 * 150; ++i)
      mWorld.push_back(
          {Unit() * 10 - 5, Unit() * 10 - 5, Unit() * 8 - 1, 0, 0, -1, Next(), Unit() * 3, Unit() * 3, 0, 0, 0, 0});
    if (!mTexture) {
      ASSERT_EQ(device->CreateTexture(32, 32, 0, kFormatA8R8G8B8, &mTexture), kResultOk);
    }
    for (uint32_t level = 0; level < mTexture->LevelCount(); ++level) {
      LockedRect lr;
      mTexture->LockRect(level, &lr);
      const uint32_t side = 32u >> level;
      for (uint32_t i = 0; i < side * side; ++i) {
        uint32_t texel = Next();
        if (i % 7 < 3) texel &= 0x00FFFFFFu;  // alpha 0, as decals have
        static_cast<uint32_t*>(lr.bits)[i] = texel;
      }
      mTexture->UnlockRect(level);
    }
  }

  void Textured(uint32_t colourOp, uint32_t alphaOp) {
    UseTexture(0, mTexture, kFilterLinear);
    device->SetTextureStageState(0, TextureStageState::MipFilter, kFilterLinear);
    device->SetTextureStageState(0, TextureStageState::ColorOp, colourOp);
    device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
    device->SetTextureStageState(0, TextureStageState::ColorArg2, kTaDiffuse);
    device->SetTextureStageState(0, TextureStageState::AlphaOp, alphaOp);
    device->SetTextureStageState(0, TextureStageState::AlphaArg1, kTaTexture);
    device->SetTextureStageState(0, TextureStageState::AlphaArg2, kTaDiffuse);
  }

  void DrawScreen(const std::vector<ScreenVertex>& v) {
    device->SetVertexShader(screenShader);
    EXPECT_EQ(device->DrawVerticesUP(kPrimitiveTriangleList, uint32_t(v.size()), v.data(), sizeof(ScreenVertex)),
              kResultOk);
  }

  // The scene's colour, depth and stencil words, and the device's counts.
  std::vector<uint32_t> Draw() {
    const DeviceStatistics before = device->Statistics();
    device->SetViewport(Viewport{0, 0, kWidth, kHeight, 0.0f, 1.0f});
    device->Clear(0, nullptr, kClearTarget | kClearZBuffer | kClearStencil, 0x80402010u, 1.0f, 0);
    device->SetRenderState(RenderState::ZFunc, kCmpLessEqual);
    // Opaque, textured, writing depth and marking the stencil.
    Textured(kTopModulate, kTopModulate);
    device->SetRenderState(RenderState::StencilEnable, kTrue);
    device->SetRenderState(RenderState::StencilFunc, kCmpAlways);
    device->SetRenderState(RenderState::StencilPass, kStencilOpIncr);
    DrawScreen(mScreen[0]);
    device->SetRenderState(RenderState::StencilEnable, kFalse);
    // Blended by source alpha over it, not writing depth.
    device->SetRenderState(RenderState::AlphaBlendEnable, kTrue);
    device->SetRenderState(RenderState::SrcBlend, kBlendSrcAlpha);
    device->SetRenderState(RenderState::DestBlend, kBlendInvSrcAlpha);
    device->SetRenderState(RenderState::ZWriteEnable, kFalse);
    DrawScreen(mScreen[1]);
    // Added, texture only, through linear fog.
    Textured(kTopSelectArg1, kTopSelectArg1);
    device->SetRenderState(RenderState::DestBlend, kBlendOne);
    device->SetRenderState(RenderState::FogEnable, kTrue);
    device->SetRenderState(RenderState::FogColor, 0xFF3060A0u);
    device->SetRenderState(RenderState::FogTableMode, kFogLinear);
    device->SetRenderState(RenderState::FogStart, FloatBits(0.9f));
    device->SetRenderState(RenderState::FogEnd, FloatBits(4.0f));
    DrawScreen(mScreen[2]);
    device->SetRenderState(RenderState::FogEnable, kFalse);
    device->SetRenderState(RenderState::AlphaBlendEnable, kFalse);
    device->SetRenderState(RenderState::ZWriteEnable, kTrue);
    // Cut out by an alpha test where the stencil was marked once.
    Textured(kTopModulate, kTopModulate);
    device->SetRenderState(RenderState::AlphaTestEnable, kTrue);
    device->SetRenderState(RenderState::AlphaFunc, kCmpGreaterEqual);
    device->SetRenderState(RenderState::AlphaRef, 96);
    device->SetRenderState(RenderState::StencilEnable, kTrue);
    device->SetRenderState(RenderState::StencilFunc, kCmpEqual);
    device->SetRenderState(RenderState::StencilRef, 1);
    device->SetRenderState(RenderState::StencilPass, kStencilOpKeep);
    DrawScreen(mScreen[3]);
    device->SetRenderState(RenderState::StencilEnable, kFalse);
    device->SetRenderState(RenderState::AlphaTestEnable, kFalse);
    // Untextured and flat.
    device->SetTexture(0, nullptr);
    device->SetTextureStageState(0, TextureStageState::ColorOp, kTopSelectArg1);
    device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaDiffuse);
    device->SetTextureStageState(0, TextureStageState::AlphaOp, kTopSelectArg1);
    device->SetTextureStageState(0, TextureStageState::AlphaArg1, kTaDiffuse);
    DrawScreen(mScreen[4]);
    // A clipped perspective mesh in a viewport off the corner.
    Textured(kTopModulate, kTopModulate);
    device->SetViewport(Viewport{17, 9, 201, 173, 0.0f, 1.0f});
    device->SetTransform(TransformType::Projection, [] {
      Matrix4 p;
      const float n = 0.5f, f = 100.0f;
      p.m[2][2] = f / (f - n);
      p.m[2][3] = 1.0f;
      p.m[3][2] = -n * f / (f - n);
      p.m[3][3] = 0.0f;
      return p;
    }());
    device->SetVertexShader(worldShader);
    EXPECT_EQ(
        device->DrawVerticesUP(kPrimitiveTriangleList, uint32_t(mWorld.size()), mWorld.data(), sizeof(WorldVertex)),
        kResultOk);
    device->SetTexture(0, nullptr);
    const DeviceStatistics after = device->Statistics();

    Surface* colour = nullptr;
    Surface* depth = nullptr;
    device->GetRenderTarget(&colour);
    device->GetDepthTarget(&depth);
    std::vector<uint32_t> words{uint32_t(after.pixelsWritten - before.pixelsWritten),
                                uint32_t(after.trianglesRasterised - before.trianglesRasterised)};
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) {
        uint32_t c, d;
        std::memcpy(&c, colour->Data() + y * colour->Pitch() + 4 * x, 4);
        std::memcpy(&d, depth->Data() + y * depth->Pitch() + 4 * x, 4);
        words.push_back(c);
        words.push_back(d);
      }
    colour->Release();
    depth->Release();
    return words;
  }

  void TearDown() override {
    if (mTexture) mTexture->Release();
    mTexture = nullptr;
    GraphicsFixture::TearDown();
  }

  uint32_t mSeed = 1;
  std::vector<ScreenVertex> mScreen[5];
  std::vector<WorldVertex> mWorld;
  Texture* mTexture = nullptr;
};

TEST_F(LaneScene, RandomScenesAreTheSameOnAnyLaneCount) {
  const RasterKernels kernelsBefore = GetRasterKernels();
  for (RasterKernels kernels : {RasterKernels::Sse2, RasterKernels::Avx2, RasterKernels::Avx512}) {
    if (!SetRasterKernels(kernels)) continue;  // not on this processor
    for (uint32_t seed : {3u, 77u, 1234u}) {
      SCOPED_TRACE(testing::Message() << "kernels " << int(kernels) << ", seed " << seed);
      MakeScene(seed);
      SetRasterThreads(1);
      const std::vector<uint32_t> reference = Draw();
      EXPECT_GT(reference[1], 500u);  // triangles drawn
      for (uint32_t lanes : {2u, 3u, 8u}) {
        SetRasterThreads(lanes);
        const std::vector<uint32_t> words = Draw();
        // The first differing word says where, without printing them all.
        size_t at = 0;
        while (at < words.size() && at < reference.size() && words[at] == reference[at]) ++at;
        EXPECT_EQ(at, reference.size()) << lanes << " lanes differ at word " << at;
        EXPECT_EQ(words.size(), reference.size());
      }
    }
  }
  SetRasterThreads(0);
  SetRasterKernels(kernelsBefore);
}

// A frame of more draws than the queue has room for (a four-player frame has
// hundreds): each time the room is full the queue is drawn and starts again,
// with a clear among the draws, and every pixel is what one lane draws.
TEST_F(LaneScene, DrawsPastTheQueuesRoomKeepTheirOrder) {
  auto frame = [&] {
    mSeed = 11;
    device->SetViewport(Viewport{0, 0, kWidth, kHeight, 0.0f, 1.0f});
    device->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF102030u, 1.0f, 0);
    device->SetTexture(0, nullptr);
    device->SetTextureStageState(0, TextureStageState::ColorOp, kTopSelectArg1);
    device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaDiffuse);
    device->SetTextureStageState(0, TextureStageState::AlphaOp, kTopSelectArg1);
    device->SetTextureStageState(0, TextureStageState::AlphaArg1, kTaDiffuse);
    device->SetRenderState(RenderState::ZFunc, kCmpAlways);
    device->SetRenderState(RenderState::ZWriteEnable, kFalse);
    device->SetRenderState(RenderState::AlphaBlendEnable, kTrue);
    device->SetRenderState(RenderState::SrcBlend, kBlendSrcAlpha);
    device->SetRenderState(RenderState::DestBlend, kBlendInvSrcAlpha);
    std::vector<ScreenVertex> triangle(3);
    for (int i = 0; i < 3000; ++i) {
      // Blended over one another, so any change of order shows.
      const float x = Unit() * kWidth, y = Unit() * kHeight, size = 20 + Unit() * 90;
      const uint32_t colour = Next();
      for (ScreenVertex& v : triangle)
        v = {x + Unit() * size - size / 2, y + Unit() * size - size / 2, 0.5f, 1, colour, 0, 0};
      DrawScreen(triangle);
      if (i == 1700) {
        const Platform::Rect band{30, 40, 200, 90};
        device->Clear(1, &band, kClearTarget, 0xFF808080u, 1.0f, 0);
      }
    }
    device->SetRenderState(RenderState::AlphaBlendEnable, kFalse);
    Surface* colour = nullptr;
    device->GetRenderTarget(&colour);
    std::vector<uint32_t> words(size_t(kWidth) * kHeight);
    for (uint32_t y = 0; y < kHeight; ++y)
      std::memcpy(&words[size_t(y) * kWidth], colour->Data() + y * colour->Pitch(), 4 * kWidth);
    colour->Release();
    return words;
  };
  SetRasterThreads(1);
  const std::vector<uint32_t> reference = frame();
  for (uint32_t lanes : {3u, 8u}) {
    SetRasterThreads(lanes);
    const std::vector<uint32_t> words = frame();
    size_t at = 0;
    while (at < words.size() && words[at] == reference[at]) ++at;
    EXPECT_EQ(at, reference.size()) << lanes << " lanes differ at word " << at;
  }
  SetRasterThreads(0);
}

// Draws on several lanes wait in a queue: a texture rewritten through a lock
// between two draws, a texture drawn into and then sampled, a clear between
// draws, a texture released while draws that sample it wait (its memory
// then offered to a texture of other texels), a header over the game's
// memory rewritten with no call to the device, a header over the back
// buffer sampled into another target and the pixels read back must all see
// the draws in their order, as one lane draws them.
TEST_F(LaneScene, TheQueueIsDrawnBeforeMemoryItReadsChanges) {
  MakeScene(5);
  Texture* drawn = nullptr;
  ASSERT_EQ(device->CreateTexture(64, 64, 1, kFormatA8R8G8B8, &drawn), kResultOk);
  auto quad = [&](float x0, float y0, float x1, float y1, uint32_t colour) {
    const ScreenVertex q[4] = {{x0, y0, 0.5f, 1, colour, 0, 0},
                               {x1, y0, 0.5f, 1, colour, 1, 0},
                               {x0, y1, 0.5f, 1, colour, 0, 1},
                               {x1, y1, 0.5f, 1, colour, 1, 1}};
    device->SetVertexShader(screenShader);
    EXPECT_EQ(device->DrawVerticesUP(kPrimitiveTriangleStrip, 4, q, sizeof(ScreenVertex)), kResultOk);
  };
  auto draw = [&] {
    device->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000u, 1.0f, 0);
    device->SetRenderState(RenderState::ZEnable, kFalse);
    Textured(kTopModulate, kTopModulate);
    quad(0, 0, kWidth, kHeight, 0xFFFFFFFFu);  // the first texels
    LockedRect lr;
    mTexture->LockRect(0, &lr);
    for (uint32_t i = 0; i < 32 * 32; ++i) static_cast<uint32_t*>(lr.bits)[i] ^= 0x00FF00FFu;
    mTexture->UnlockRect(0);
    quad(0, 0, kWidth / 2, kHeight, 0xFFFFFFFFu);  // the changed ones
    const Platform::Rect cleared{kWidth / 3, kHeight / 5, kWidth - 7, kHeight / 2};
    device->Clear(1, &cleared, kClearTarget, 0xFF4080C0u, 1.0f, 0);
    auto filled = [&](uint32_t texel) {
      Texture* t = nullptr;
      EXPECT_EQ(device->CreateTexture(64, 64, 1, kFormatA8R8G8B8, &t), kResultOk);
      LockedRect l;
      t->LockRect(0, &l);
      for (uint32_t i = 0; i < 64 * 64; ++i) static_cast<uint32_t*>(l.bits)[i] = texel + i;
      t->UnlockRect(0);
      return t;
    };
    Texture* brief = filled(0xFF102030u);
    UseTexture(0, brief, kFilterPoint);
    quad(kWidth / 8, 0, kWidth, kHeight * 3 / 4, 0xFFFFFFFFu);
    device->SetTexture(0, nullptr);
    brief->Release();
    Texture* next = filled(0xFFE0D0C0u);
    UseTexture(0, next, kFilterPoint);
    quad(0, kHeight / 2, kWidth / 2, kHeight, 0xFFFFFFFFu);
    device->SetTexture(0, nullptr);
    next->Release();
    std::vector<uint32_t> gameTexels(16 * 16, 0xFF3070B0u);
    Texture* header = nullptr;
    EXPECT_EQ(device->CreateTextureHeader(16, 16, kFormatA8R8G8B8, 0, gameTexels.data(), &header), kResultOk);
    UseTexture(0, header, kFilterPoint);
    quad(kWidth / 2, 0, kWidth, kHeight / 2, 0xFFFFFFFFu);
    for (uint32_t& texel : gameTexels) texel ^= 0x00FFFF00u;  // the game's own memory: no door
    quad(kWidth / 3, kHeight / 3, kWidth, kHeight, 0xFFFFFFFFu);
    device->SetTexture(0, nullptr);
    header->Release();
    Surface* back = nullptr;
    Surface* level = drawn->GetSurfaceLevel(0);
    device->GetRenderTarget(&back);
    Texture* backView = nullptr;
    EXPECT_EQ(device->CreateTextureHeader(kWidth, kHeight, back->GetFormat(), back->Pitch(), back->Data(), &backView),
              kResultOk);
    device->SetRenderTarget(level, nullptr);
    device->SetTexture(0, nullptr);
    quad(0, 0, 64, 64, 0xFF20C040u);
    UseTexture(0, backView, kFilterLinear);  // the back buffer shrunk into the target
    quad(8, 8, 56, 56, 0xFFFFFFFFu);
    device->SetRenderTarget(back, nullptr);
    UseTexture(0, drawn, kFilterPoint);
    quad(kWidth / 4, kHeight / 4, kWidth, kHeight, 0xFFFFFFFFu);  // what was drawn into it
    device->SetTexture(0, nullptr);
    backView->Release();
    device->SetTexture(0, nullptr);
    level->Release();
    std::vector<uint32_t> words{uint32_t(device->Statistics().pixelsWritten)};
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x)
        words.push_back(reinterpret_cast<const uint32_t*>(back->Data() + y * back->Pitch())[x]);
    back->Release();
    device->SetRenderState(RenderState::ZEnable, kTrue);
    return words;
  };
  SetRasterThreads(1);
  device->ResetStatistics();
  const std::vector<uint32_t> reference = draw();
  for (uint32_t lanes : {2u, 8u}) {
    MakeScene(5);
    SetRasterThreads(lanes);
    device->ResetStatistics();
    EXPECT_TRUE(draw() == reference) << lanes << " lanes";
  }
  SetRasterThreads(0);
  drawn->Release();
}

// Draws to another target stay queued across the switch: a draw that
// samples a target queued draws write (upside down, so its bands read rows
// other lanes draw), a draw and a clear into a target queued draws sample,
// and a target sampled again after it was drawn over (what was learnt of
// its texels' alpha must not outlive the drawing) come out as on one lane.
TEST_F(LaneScene, DrawsToOtherTargetsWaitUnlessTheyShareMemory) {
  MakeScene(9);
  Texture* other = nullptr;
  ASSERT_EQ(device->CreateTexture(128, 128, 1, kFormatA8R8G8B8, &other), kResultOk);
  Surface* level = other->GetSurfaceLevel(0);
  Surface* back = nullptr;
  device->GetRenderTarget(&back);
  auto quad = [&](float x0, float y0, float x1, float y1, uint32_t colour, float v0, float v1) {
    const ScreenVertex q[4] = {{x0, y0, 0.5f, 1, colour, 0, v0},
                               {x1, y0, 0.5f, 1, colour, 1, v0},
                               {x0, y1, 0.5f, 1, colour, 0, v1},
                               {x1, y1, 0.5f, 1, colour, 1, v1}};
    device->SetVertexShader(screenShader);
    EXPECT_EQ(device->DrawVerticesUP(kPrimitiveTriangleStrip, 4, q, sizeof(ScreenVertex)), kResultOk);
  };
  auto blended = [&](bool on) {
    device->SetRenderState(RenderState::AlphaBlendEnable, on ? kTrue : kFalse);
    device->SetRenderState(RenderState::SrcBlend, kBlendSrcAlpha);
    device->SetRenderState(RenderState::DestBlend, kBlendInvSrcAlpha);
  };
  auto sampleOther = [&](float x0, float y0) {
    Textured(kTopModulate, kTopModulate);
    UseTexture(0, other, kFilterLinear);
    device->SetTextureStageState(0, TextureStageState::AddressU, kAddressClamp);
    device->SetTextureStageState(0, TextureStageState::AddressV, kAddressClamp);
    // Cut out where its alpha is 0: what the rasteriser learns of where
    // the texels' alpha is not 0 spares it the rest.
    device->SetRenderState(RenderState::AlphaTestEnable, kTrue);
    device->SetRenderState(RenderState::AlphaFunc, kCmpGreater);
    device->SetRenderState(RenderState::AlphaRef, 0);
    blended(true);
    quad(x0, y0, x0 + 160, y0 + 180, 0xFFFFFFFFu, 1, 0);  // upside down
    blended(false);
    device->SetRenderState(RenderState::AlphaTestEnable, kFalse);
    device->SetTextureStageState(0, TextureStageState::AddressU, kAddressWrap);
    device->SetTextureStageState(0, TextureStageState::AddressV, kAddressWrap);
    device->SetTexture(0, nullptr);
  };
  auto draw = [&] {
    device->SetRenderState(RenderState::ZEnable, kFalse);
    device->SetRenderTarget(back, nullptr);
    device->Clear(0, nullptr, kClearTarget, 0xFF203040u, 1.0f, 0);
    Textured(kTopModulate, kTopModulate);
    DrawScreen(mScreen[0]);  // queued on the back buffer
    // Mostly clear with a few opaque texels, so that sampling it learns a
    // small box of texels that show.
    device->SetRenderTarget(level, nullptr);
    device->Clear(0, nullptr, kClearTarget, 0x00000000u, 1.0f, 0);
    device->SetTexture(0, nullptr);
    device->SetTextureStageState(0, TextureStageState::ColorOp, kTopSelectArg1);
    device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaDiffuse);
    device->SetTextureStageState(0, TextureStageState::AlphaOp, kTopSelectArg1);
    device->SetTextureStageState(0, TextureStageState::AlphaArg1, kTaDiffuse);
    quad(90, 100, 120, 124, 0xFFC08040u, 0, 1);
    device->SetRenderTarget(back, nullptr);
    sampleOther(20, 10);
    // Drawn over while the queue samples it, then cleared in part.
    device->SetRenderTarget(level, nullptr);
    quad(0, 0, 128, 70, 0xFF40E020u, 0, 1);
    DrawScreen(mScreen[4]);  // random colours
    device->SetRenderTarget(back, nullptr);
    sampleOther(80, 15);
    device->SetRenderTarget(level, nullptr);
    const Platform::Rect cleared{30, 20, 100, 110};
    device->Clear(1, &cleared, kClearTarget, 0xFF8000FFu, 1.0f, 0);
    device->SetRenderTarget(back, nullptr);
    sampleOther(50, 5);
    std::vector<uint32_t> words;
    for (Surface* s : {back, level})
      for (uint32_t y = 0; y < s->Height(); ++y)
        for (uint32_t x = 0; x < s->Width(); ++x)
          words.push_back(reinterpret_cast<const uint32_t*>(s->Data() + y * s->Pitch())[x]);
    device->SetRenderState(RenderState::ZEnable, kTrue);
    return words;
  };
  SetRasterThreads(1);
  const std::vector<uint32_t> reference = draw();
  for (uint32_t lanes : {2u, 8u}) {
    SetRasterThreads(lanes);
    const std::vector<uint32_t> words = draw();
    size_t at = 0;
    while (at < words.size() && at < reference.size() && words[at] == reference[at]) ++at;
    EXPECT_EQ(at, reference.size()) << lanes << " lanes differ at word " << at;
  }
  SetRasterThreads(0);
  level->Release();
  back->Release();
  other->Release();
}

// Visibility tests wait in the queue with the draws they count: results
// read at once, read after later draws changed the depth they were tested
// against, and more tests than the device keeps counts for at a time count
// what one lane counts.
TEST_F(LaneScene, QueuedVisibilityTestsCountAsOneLaneDoes) {
  MakeScene(21);
  auto quad = [&](float x0, float y0, float x1, float y1, float z) {
    const ScreenVertex q[4] = {{x0, y0, z, 1, 0xFF808080u, 0, 0},
                               {x1, y0, z, 1, 0xFF808080u, 1, 0},
                               {x0, y1, z, 1, 0xFF808080u, 0, 1},
                               {x1, y1, z, 1, 0xFF808080u, 1, 1}};
    device->SetVertexShader(screenShader);
    EXPECT_EQ(device->DrawVerticesUP(kPrimitiveTriangleStrip, 4, q, sizeof(ScreenVertex)), kResultOk);
  };
  auto counts = [&] {
    std::vector<uint32_t> out;
    device->SetViewport(Viewport{0, 0, kWidth, kHeight, 0.0f, 1.0f});
    device->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000u, 1.0f, 0);
    device->SetTexture(0, nullptr);
    device->SetTextureStageState(0, TextureStageState::ColorOp, kTopSelectArg1);
    device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaDiffuse);
    device->SetTextureStageState(0, TextureStageState::AlphaOp, kTopSelectArg1);
    device->SetTextureStageState(0, TextureStageState::AlphaArg1, kTaDiffuse);
    constexpr uint32_t kTests = 150;
    for (uint32_t i = 0; i < kTests; ++i) {
      if (i % 10 == 0) DrawScreen(mScreen[i / 10 % 5]);  // depth to test against
      device->SetRenderState(RenderState::ColorWriteEnable, 0);
      device->SetRenderState(RenderState::ZWriteEnable, kFalse);
      EXPECT_EQ(device->BeginVisibilityTest(), kResultOk);
      const float x = float(i * 37 % 90), y = float(i * 53 % 70);
      quad(x, y, x + 60 + float(i % 4) * 40, y + 50 + float(i % 3) * 40, float(i % 11) / 10.0f);
      EXPECT_EQ(device->EndVisibilityTest(i), kResultOk);
      device->SetRenderState(RenderState::ColorWriteEnable, kColorWriteAll);
      device->SetRenderState(RenderState::ZWriteEnable, kTrue);
      if (i % 7 == 0) {
        uint32_t pixels = ~0u;
        EXPECT_EQ(device->GetVisibilityTestResult(i, &pixels), kResultOk);
        out.push_back(pixels);
      }
    }
    for (uint32_t i = 0; i < kTests; ++i) {
      uint32_t pixels = ~0u;
      EXPECT_EQ(device->GetVisibilityTestResult(i, &pixels), kResultOk);
      out.push_back(pixels);
    }
    return out;
  };
  SetRasterThreads(1);
  const std::vector<uint32_t> reference = counts();
  uint32_t seen = 0, hidden = 0;
  for (uint32_t c : reference) {
    seen += c > 0;
    hidden += c == 0;
  }
  EXPECT_GT(seen, 50u);
  EXPECT_GT(hidden, 0u);
  for (uint32_t lanes : {2u, 8u}) {
    SetRasterThreads(lanes);
    EXPECT_TRUE(counts() == reference) << lanes << " lanes";
  }
  SetRasterThreads(0);
}

}  // namespace
}  // namespace gfxtest
