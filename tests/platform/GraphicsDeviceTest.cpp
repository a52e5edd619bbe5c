// Device-level tests of the graphics device: creation and faults, present
// and the swap callback, super-sampling, reset, resources and references,
// refused sizes, draws that would read past their buffers, the call log and
// the front buffer written as a Targa file.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "GraphicsTestSupport.h"
#include "Platform/Files.h"
#include "Platform/GraphicsImage.h"
#include "Platform/GraphicsResources.h"
#include "support/DebugCapture.h"
#include "support/SaveFaults.h"

namespace gfxtest {
namespace {

// Large zeroed blocks dropped and taken again (a target made every frame)
// come back zeroed whatever was written in them, at every size, in any
// order of freeing, and past the number of blocks kept; blocks the caller
// fills whole (unzeroed ones too) pass through the same kept blocks.
TEST(DeviceMemory, LargeBlocksTakenAgainAreZeroed) {
  struct Kind {
    bool zeroed, writtenWhole;
  };
  // One kind for each of the six rounds. Blocks dirtied in one round can come back in a later one
  // that asks for a different mix, such as the zeroed third round after the unzeroed second.
  const Kind kinds[] = {{true, false}, {false, true}, {true, true}, {true, false}, {false, true}, {true, true}};
  // The sizes are 64 KiB, 256 KiB, 256 KiB plus 3 bytes and 3 MiB; the odd three bytes check that
  // zeroing reaches the very last byte of a length that is not a round number.
  for (size_t bytes : {size_t(64) << 10, size_t(256) << 10, (size_t(256) << 10) + 3, size_t(3) << 20}) {
    for (int round = 0; round < 6; ++round) {
      const Kind kind = kinds[round];
      std::vector<uint8_t*> blocks;
      for (int i = 0; i < 6; ++i) blocks.push_back(Platform::AllocDeviceMemory(bytes, kind.zeroed, kind.writtenWhole));
      for (uint8_t* block : blocks) {
        ASSERT_NE(block, nullptr);
        // Only zeroed kinds are checked, since the contents of an unzeroed block are not promised.
        // The count must equal the full length, so a single stale byte fails it.
        if (kind.zeroed) EXPECT_EQ(std::count(block, block + bytes, 0), std::ptrdiff_t(bytes));
        // The fill runs from 0xA5 to 0xAA over the rounds and so is never 0: a block handed out
        // again without clearing cannot pass as zeroed.
        std::fill(block, block + bytes, uint8_t(0xA5 + round));
      }
      if (round & 1) std::reverse(blocks.begin(), blocks.end());
      for (uint8_t* block : blocks) Platform::FreeDeviceMemory(block);
    }
  }
}

// Small blocks share slabs: each keeps its own bytes whatever its neighbours
// hold, zeroed ones come back zeroed when their memory is taken again, and
// sizes near the slab limit and more blocks than one slab holds still work.
TEST(DeviceMemory, SmallBlocksAreApartAndTakenAgainZeroed) {
  const size_t sizes[] = {1, 63, 64, 448, 3328, 4096, 40000, (size_t(64) << 10) - 64};
  for (int round = 0; round < 3; ++round) {
    std::vector<std::pair<uint8_t*, size_t>> blocks;
    // Sixty blocks are live at once, so each of the eight sizes comes up seven or eight times and
    // blocks of one size have neighbours of the same size.
    for (int i = 0; i < 60; ++i) {
      const size_t bytes = sizes[size_t(i) % std::size(sizes)];
      // Adding the round moves the pattern along: block 0 is unzeroed in round 0 but zeroed in
      // rounds 1 and 2, after earlier rounds have filled memory of the same sizes.
      const bool zeroed = (i + round) % 3 != 0;
      uint8_t* block = Platform::AllocDeviceMemory(bytes, zeroed, i % 5 == 0);
      ASSERT_NE(block, nullptr);
      if (zeroed) EXPECT_EQ(std::count(block, block + bytes, 0), std::ptrdiff_t(bytes)) << bytes;
      // The values 1 to 60 differ for each block and are never 0, so they show both an overlap
      // with a neighbour and memory that was not cleared.
      std::fill(block, block + bytes, uint8_t(i + 1));
      blocks.emplace_back(block, bytes);
    }
    // This runs only after all the blocks are filled. Checking each one straight after its own
    // fill would miss a later block writing over an earlier one.
    for (size_t i = 0; i < blocks.size(); ++i) {
      const auto [block, bytes] = blocks[i];
      EXPECT_EQ(std::count(block, block + bytes, uint8_t(i + 1)), std::ptrdiff_t(bytes)) << i;
    }
    // Every other block first, the rest in reverse: freed lists in both orders.
    for (size_t i = 0; i < blocks.size(); i += 2) Platform::FreeDeviceMemory(blocks[i].first);
    // The index is unsigned, so the loop ends by wrapping: it goes 59, 57, ... 1, and 1 - 2
    // becomes a huge value that fails the size test. It frees just the odd blocks because the
    // count is even; an odd count would start on an index that the loop above has already freed.
    for (size_t i = blocks.size() - 1; i < blocks.size(); i -= 2) Platform::FreeDeviceMemory(blocks[i].first);
  }
  Platform::FreeDeviceMemory(nullptr);
}

TEST(GraphicsDeviceCreation, CapsParametersAndFaults) {
  DeviceCaps caps;
  ASSERT_EQ(GetAdapterCaps(0, &caps), kResultOk);
  // Only the low 16 bits are tested, so a value with bits set in the high half alone would not
  // pass.
  EXPECT_NE(caps.vertexShaderVersion & 0xFFFF, 0u);
  EXPECT_EQ(GetAdapterCaps(1, &caps), kResultInvalidCall);

  DeviceCaps noShaders;
  noShaders.pixelShaderVersion = 0;
  // The override applies to later caps queries until it is cleared with null below. It has to be
  // cleared here, because it is not tied to one device and noShaders is a local.
  SetGraphicsCapsOverride(&noShaders);
  ASSERT_EQ(GetAdapterCaps(0, &caps), kResultOk);
  EXPECT_EQ(caps.pixelShaderVersion, 0u);
  SetGraphicsCapsOverride(nullptr);

  // The 1 means that the very next caps query fails. The fault is then spent, as the second query
  // shows.
  InjectGraphicsFault(GraphicsFault::Caps, 1);
  EXPECT_EQ(GetAdapterCaps(0, &caps), kResultNotAvailable);
  EXPECT_EQ(GetAdapterCaps(0, &caps), kResultOk);

  PresentParameters p;
  GraphicsDevice* device = nullptr;
  InjectGraphicsFault(GraphicsFault::DeviceCreation, 1);
  EXPECT_EQ(CreateGraphicsDevice(0, 0, p, &device), kResultNotAvailable);
  // A failed creation must leave the caller's pointer null. The refused calls below go on using
  // the same variable.
  EXPECT_EQ(device, nullptr);
  {
    DebugCapture capture;
    // The refusals work on copies, so p keeps its defaults for the creation that has to succeed
    // further down.
    PresentParameters zero = p;
    zero.backBufferWidth = 0;
    EXPECT_EQ(CreateGraphicsDevice(0, 0, zero, &device), kResultInvalidCall);
    PresentParameters noDepthFormat = p;
    // A colour format in the depth field is refused, although it is a valid format elsewhere.
    noDepthFormat.autoDepthStencilFormat = kFormatA8R8G8B8;
    EXPECT_EQ(CreateGraphicsDevice(0, 0, noDepthFormat, &device), kResultInvalidCall);
    EXPECT_TRUE(capture.Contains("refused device parameters"));
  }
  // The one value changed from the defaults; it must come back through the display mode below,
  // next to the default 640 by 480.
  p.refreshRateHz = 50;
  ASSERT_EQ(CreateGraphicsDevice(0, kCreateHardwareVertexProcessing, p, &device), kResultOk);
  EXPECT_EQ(device->BehaviourFlags(), kCreateHardwareVertexProcessing);
  DisplayMode mode;
  device->GetDisplayMode(&mode);
  EXPECT_EQ(mode.width, 640u);
  EXPECT_EQ(mode.height, 480u);
  EXPECT_EQ(mode.refreshRateHz, 50u);
  Surface* back = nullptr;
  Surface* depth = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, &back), kResultOk);
  ASSERT_EQ(device->GetDepthStencilSurface(&depth), kResultOk);
  EXPECT_EQ(back->Width(), 640u);
  EXPECT_EQ(back->GetFormat(), kFormatLinA8R8G8B8);
  EXPECT_EQ(depth->GetFormat(), kFormatD24S8);
  back->Release();
  depth->Release();
  // Both surface references are given back first, then the device's own count must fall to 0,
  // which shows that creation and the getters left no extra reference behind.
  EXPECT_EQ(device->Release(), 0u);
}

struct SwapLog {
  int calls = 0;
  SwapRecord last;
};

// The user pointer must be the SwapLog given to SetSwapCallback. The record is copied, so the test
// can read it after the call has returned.
void OnSwap(const SwapRecord& record, void* user) {
  SwapLog* log = static_cast<SwapLog*>(user);
  ++log->calls;
  log->last = record;
}

struct CountingBackend : DisplayBackend {
  void Show(const Surface& front, const GammaRamp& gamma) override {
    ++shown;
    // The pixel is decoded while Show runs, so it holds what was handed to the display at that
    // moment and not what the buffer holds after later frames.
    firstPixel = DecodeTexel(front.GetFormat(), front.Data(), front.Pitch(), 0, 0, nullptr, 0, false);
    gammaTop = gamma.red[255];
  }
  int shown = 0;
  uint32_t firstPixel = 0;
  uint8_t gammaTop = 0;
};

TEST_F(GraphicsFixture, PresentFlipsBuffersAndReportsTheSwap) {
  SwapLog log;
  CountingBackend backend;
  // The log and the backend are locals while the device belongs to the fixture, so both are
  // detached again before the test body ends.
  device->SetSwapCallback(OnSwap, &log);
  device->SetDisplayBackend(&backend);
  GammaRamp ramp;
  // Halving gives values that are easy to follow: entry 255 becomes 127, which the backend sees,
  // and entry 200 becomes 100, which GetGammaRamp returns.
  for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = uint8_t(i / 2);
  device->SetGammaRamp(kGammaImmediate, ramp);

  Surface* first = nullptr;
  device->GetBackBuffer(0, &first);
  device->Clear(0, nullptr, kClearTarget, Argb(255, 200, 0, 0), 1.0f, 0);
  ASSERT_EQ(device->Present(), kResultOk);
  EXPECT_EQ(device->FrameCount(), 1u);
  Surface* front = nullptr;
  Surface* second = nullptr;
  // Index -1 names the front buffer and 0 the current back buffer. After one present the front is
  // the surface that was buffer 0 before it.
  device->GetBackBuffer(-1, &front);
  device->GetBackBuffer(0, &second);
  EXPECT_EQ(front, first);
  EXPECT_NE(second, first);
  // Drawing went on into the new back buffer, which holds the older frame.
  Surface* target = nullptr;
  device->GetRenderTarget(&target);
  EXPECT_EQ(target, second);
  EXPECT_EQ(Pixel(0, 0), 0u);
  EXPECT_EQ(backend.shown, 1);
  EXPECT_EQ(backend.firstPixel, Argb(255, 200, 0, 0));
  EXPECT_EQ(backend.gammaTop, 127);
  EXPECT_EQ(log.calls, 1);
  EXPECT_EQ(log.last.swap, 1u);
  EXPECT_EQ(log.last.swapVBlank, 1u);
  EXPECT_EQ(log.last.missedVBlanks, 0u);

  // Two missed blanks are reported for the next swap. The first swap was at blank 1, so the second
  // comes at 1 + 1 + 2 = 4.
  device->SetSwapTiming(2, 12345);
  device->Present();
  EXPECT_EQ(log.last.swapVBlank, 4u);
  EXPECT_EQ(log.last.missedVBlanks, 2u);
  EXPECT_EQ(log.last.timeUntilSwapVBlank, 12345u);
  device->SetSwapCallback(nullptr, nullptr);
  // A third present with no callback set: the count must stay at 2.
  device->Present();
  EXPECT_EQ(log.calls, 2);
  GammaRamp back;
  device->GetGammaRamp(&back);
  EXPECT_EQ(back.blue[200], 100);
  device->SetDisplayBackend(nullptr);
  // Each getter call added a reference, so first and front are both released although they are the
  // same surface.
  for (Surface* s : {first, front, second, target}) s->Release();
}

TEST_F(GraphicsFixture, SuperSampledBackBufferIsFilteredIntoTheFront) {
  // With 0x22 the back buffer and the viewport are twice kSize wide, so the coordinates drawn
  // below run to 2 * kSize.
  Create(kFormatA8R8G8B8, kFormatD24S8, 0x22);
  Surface* back = nullptr;
  device->GetBackBuffer(0, &back);
  EXPECT_EQ(back->Width(), 2 * kSize);
  EXPECT_EQ(device->GetViewport().width, 2 * kSize);
  device->Clear(0, nullptr, kClearTarget, 0, 1.0f, 0);
  // Every other column white: the front buffer averages to grey.
  for (uint32_t x = 0; x < 2 * kSize; x += 2) Rect(float(x), 0, float(x + 1), float(2 * kSize), 0.5f, 0xFFFFFFFFu);
  // Each front pixel covers one white and one cleared column, so every channel, alpha included,
  // averages (255 + 0) / 2 = 127.5. Near allows for the rounding to either side.
  device->Present();
  std::vector<uint32_t> front(kSize * kSize);
  ASSERT_EQ(device->ReadFrontBuffer(front.data(), uint32_t(front.size())), kResultOk);
  EXPECT_TRUE(Near(front[0], Argb(128, 128, 128, 128)));
  EXPECT_TRUE(Near(front[kSize * kSize - 1], Argb(128, 128, 128, 128)));
  // The second argument is the room in pixels. Ten is less than kSize * kSize, so the read is
  // refused instead of filling part of the array.
  EXPECT_EQ(device->ReadFrontBuffer(front.data(), 10), kResultInvalidCall);
  back->Release();
}

TEST_F(GraphicsFixture, ResetMakesNewBuffersAndKeepsResources) {
  Texture* t = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, kFormatA8R8G8B8, &t), kResultOk);
  // The bound texture and the fog colour of 77 are the state that must outlive the reset, while
  // the viewport must follow the new 16 by 8 back buffer.
  device->SetTexture(0, t);
  device->SetRenderState(RenderState::FogColor, 77);
  PresentParameters p = device->GetPresentParameters();
  p.backBufferWidth = 16;
  p.backBufferHeight = 8;
  ASSERT_EQ(device->Reset(p), kResultOk);
  Surface* back = nullptr;
  device->GetBackBuffer(0, &back);
  EXPECT_EQ(back->Width(), 16u);
  EXPECT_EQ(device->GetViewport().height, 8u);
  EXPECT_EQ(device->GetTexture(0), t);
  EXPECT_EQ(device->GetRenderState(RenderState::FogColor), 77u);
  p.backBufferWidth = 0;
  {
    DebugCapture capture;
    EXPECT_EQ(device->Reset(p), kResultInvalidCall);
  }
  back->Release();
  // The device still has the texture bound, so this gives up only the creator's reference.
  t->Release();
}

TEST_F(GraphicsFixture, ZeroSizesAreRefused) {
  DebugCapture capture;
  Texture* t = nullptr;
  Surface* s = nullptr;
  VertexBuffer* vb = nullptr;
  IndexBuffer* ib = nullptr;
  EXPECT_EQ(device->CreateTexture(0, 4, 1, kFormatA8R8G8B8, &t), kResultInvalidCall);
  EXPECT_EQ(device->CreateTexture(4, 0, 1, kFormatDXT1, &t), kResultInvalidCall);
  // Too large is refused in the same way as zero, with kResultInvalidCall.
  EXPECT_EQ(device->CreateTexture(kMaxTextureSize * 2, 4, 1, kFormatA8R8G8B8, &t), kResultInvalidCall);
  EXPECT_EQ(device->CreateTexture(4, 4, 1, kFormatUnknown, &t), kResultInvalidCall);
  EXPECT_EQ(device->CreateCubeTexture(0, 1, kFormatA8R8G8B8, &t), kResultInvalidCall);
  EXPECT_EQ(device->CreateTextureHeader(0, 4, kFormatLinA8R8G8B8, 0, nullptr, &t), kResultInvalidCall);
  // A row of four 32-bit pixels takes 16 bytes, so a pitch of 8 would make the rows overlap.
  EXPECT_EQ(device->CreateTextureHeader(4, 4, kFormatLinA8R8G8B8, 8, nullptr, &t), kResultInvalidCall);
  // All the creations above share this pointer, so one check shows that no refusal wrote to it.
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(device->CreateRenderTarget(0, 4, kFormatA8R8G8B8, &s), kResultInvalidCall);
  EXPECT_EQ(device->CreateDepthStencilSurface(4, 0, kFormatD24S8, &s), kResultInvalidCall);
  EXPECT_EQ(device->CreateRenderTarget(4, 4, kFormatDXT1, &s), kResultInvalidCall);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(device->CreateVertexBuffer(0, &vb), kResultInvalidCall);
  EXPECT_EQ(device->CreateIndexBuffer(0, &ib), kResultInvalidCall);
  EXPECT_EQ(device->SetViewport(Viewport{0, 0, 0, 10, 0, 1}), kResultInvalidCall);
  // Starting at 30 with a width of 5 ends at 35, past the 32-pixel target. The next one fits, but
  // its far depth of 2 lies outside 0 to 1.
  EXPECT_EQ(device->SetViewport(Viewport{30, 0, 5, 10, 0, 1}), kResultInvalidCall);
  EXPECT_EQ(device->SetViewport(Viewport{0, 0, 5, 10, 0, 2}), kResultInvalidCall);
  uint32_t pitch = 1, size = 1;
  EXPECT_FALSE(LevelLayout(kFormatA8R8G8B8, 0, 4, &pitch, &size));
  EXPECT_TRUE(capture.Contains("zero"));
  // The viewport is unchanged by the refusals.
  EXPECT_EQ(device->GetViewport().width, kSize);
}

TEST_F(GraphicsFixture, TextureLevelsLocksAndHeaders) {
  Texture* t = nullptr;
  // A level count of 0 asks for the whole chain down to 1x1.
  ASSERT_EQ(device->CreateTexture(8, 2, 0, kFormatDXT1, &t), kResultOk);
  EXPECT_EQ(t->LevelCount(), 4u);  // 8x2, 4x1, 2x1, 1x1
  SurfaceDesc desc;
  ASSERT_EQ(t->GetLevelDesc(0, &desc), kResultOk);
  // Sizes go by 4x4 blocks of 8 bytes: 8 pixels across are two blocks, so the pitch is 16, and 2
  // rows still take one full row of blocks, so the size is 16 too. The 1x1 level likewise takes a
  // whole block of 8.
  EXPECT_EQ(desc.pitch, 16u);
  EXPECT_EQ(desc.size, 16u);
  ASSERT_EQ(t->GetLevelDesc(3, &desc), kResultOk);
  EXPECT_EQ(desc.width, 1u);
  EXPECT_EQ(desc.size, 8u);
  EXPECT_EQ(t->GetLevelDesc(4, &desc), kResultInvalidCall);
  LockedRect lr;
  // Compressed levels lock only on block edges, and a left side of 1 falls inside a block.
  const Platform::Rect offBlock{1, 0, 4, 2};
  EXPECT_EQ(t->LockRect(0, &lr, &offBlock), kResultInvalidCall);
  const Platform::Rect outside{0, 0, 16, 2};
  EXPECT_EQ(t->LockRect(0, &lr, &outside), kResultInvalidCall);
  EXPECT_EQ(t->LockRect(9, &lr), kResultInvalidCall);
  t->Release();

  // A header shows memory it does not own, and can be pointed elsewhere.
  uint32_t memoryA[4] = {1, 2, 3, 4}, memoryB[4] = {5, 6, 7, 8};
  Texture* header = nullptr;
  ASSERT_EQ(device->CreateTextureHeader(2, 2, kFormatLinA8R8G8B8, 0, memoryA, &header), kResultOk);
  EXPECT_TRUE(header->IsHeader());
  EXPECT_EQ(header->Data(), reinterpret_cast<uint8_t*>(memoryA));
  ASSERT_EQ(header->SetData(memoryB), kResultOk);
  // The surface is fetched after SetData and shows the new memory. It is released before the
  // header is, so the header's count can reach 0 at the end.
  Surface* level = header->GetSurfaceLevel(0);
  EXPECT_EQ(level->Data(), reinterpret_cast<uint8_t*>(memoryB));
  level->Release();

  // Owning textures swap memory only with their like.
  Texture* a = nullptr;
  Texture* b = nullptr;
  Texture* c = nullptr;
  device->CreateTexture(2, 2, 1, kFormatYUY2, &a);
  device->CreateTexture(2, 2, 1, kFormatYUY2, &b);
  device->CreateTexture(4, 2, 1, kFormatYUY2, &c);
  uint8_t* dataA = a->Data();
  // SetData is for headers only; an owning texture keeps its memory unless it swaps with another.
  EXPECT_EQ(a->SetData(memoryA), kResultInvalidCall);
  ASSERT_EQ(a->SwapData(b), kResultOk);
  EXPECT_EQ(b->Data(), dataA);
  // The sizes differ, 2x2 against 4x2. The next call is refused because a header has no memory of
  // its own to give.
  EXPECT_EQ(a->SwapData(c), kResultInvalidCall);
  EXPECT_EQ(a->SwapData(header), kResultInvalidCall);
  // The header's memory is an array on the stack, so its release must free the header alone.
  for (Texture* x : {header, a, b, c}) EXPECT_EQ(x->Release(), 0u);
}

TEST_F(GraphicsFixture, BoundResourcesLiveUntilUnbound) {
  Texture* t = nullptr;
  ASSERT_EQ(device->CreateTexture(2, 2, 1, kFormatA8R8G8B8, &t), kResultOk);
  Surface* level = t->GetSurfaceLevel(0);
  EXPECT_EQ(t->AddRef(), 3u);  // creator, surface, this
  EXPECT_EQ(t->Release(), 2u);
  // A level shares its texture's count, so releasing it returns what is left on the texture: 3
  // after AddRef, then 2, then 1.
  EXPECT_EQ(level->Release(), 1u);
  device->SetTexture(0, t);
  // From here the pointer is good only while slot 0 keeps the texture bound.
  EXPECT_EQ(t->Release(), 1u);  // the device still holds it
  UseTexture(0, t, kFilterPoint);
  device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
  Rect(0, 0, 2, 2, 0.5f, 0);  // draws from the texture the caller let go of
  EXPECT_EQ(Pixel(0, 0), 0u);
  device->SetTexture(0, nullptr);  // frees it
}

TEST_F(GraphicsFixture, DrawsThatWouldReadPastTheirDataAreRefused) {
  DebugCapture capture;
  VertexBuffer* vb = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(3 * sizeof(ScreenVertex), &vb), kResultOk);
  EXPECT_EQ(device->DrawVertices(kPrimitiveTriangleList, 0, 3), kResultInvalidCall);  // no stream
  device->SetStreamSource(0, vb, sizeof(ScreenVertex));
  // Vertices 0 to 2 fill the buffer exactly. Starting at 1 would need a fourth, so the next call
  // is refused.
  EXPECT_EQ(device->DrawVertices(kPrimitiveTriangleList, 0, 3), kResultOk);
  EXPECT_EQ(device->DrawVertices(kPrimitiveTriangleList, 1, 3), kResultInvalidCall);
  // Both vertices exist, so it is the line list itself that is refused.
  EXPECT_EQ(device->DrawVertices(kPrimitiveLineList, 0, 2), kResultInvalidCall);
  IndexBuffer* ib = nullptr;
  ASSERT_EQ(device->CreateIndexBuffer(6 * 2, &ib), kResultOk);
  uint16_t* indices;
  ib->Lock(0, 0, reinterpret_cast<void**>(&indices));
  // The first triangle stays inside the three vertices. The second names vertex 3, so its indices
  // can be read but the vertex they lead to cannot.
  const uint16_t values[6] = {0, 1, 2, 1, 2, 3};
  std::memcpy(indices, values, sizeof values);
  EXPECT_EQ(device->DrawIndexedVertices(kPrimitiveTriangleList, 0, 3), kResultInvalidCall);  // no indices
  device->SetIndices(ib, 0);
  EXPECT_EQ(device->DrawIndexedVertices(kPrimitiveTriangleList, 0, 3), kResultOk);
  EXPECT_EQ(device->DrawIndexedVertices(kPrimitiveTriangleList, 3, 3), kResultInvalidCall);  // vertex 3
  EXPECT_EQ(device->DrawIndexedVertices(kPrimitiveTriangleList, 4, 3), kResultInvalidCall);  // index 6
  // The base is added to each index. In 32 bits 0xFFFFFFFF + 1 wraps to 0, which would look like a
  // valid vertex, so the range check must not wrap.
  device->SetIndices(ib, 0xFFFFFFFFu);
  EXPECT_EQ(device->DrawIndexedVertices(kPrimitiveTriangleList, 0, 3), kResultInvalidCall);
  const ScreenVertex v[3] = {};
  const uint16_t far[3] = {0, 1, 5};
  EXPECT_EQ(device->DrawIndexedVerticesUP(kPrimitiveTriangleList, 3, far, 3, v, sizeof(ScreenVertex)),
            kResultInvalidCall);
  // With no vertex shader set, even a draw whose vertices are all there is refused.
  device->SetVertexShader(0);
  EXPECT_EQ(device->DrawVerticesUP(kPrimitiveTriangleList, 3, v, sizeof(ScreenVertex)), kResultInvalidCall);
  EXPECT_TRUE(capture.Contains("past the end"));
  // Non-finite positions are dropped, not drawn.
  device->SetVertexShader(screenShader);
  const float nan = std::nanf("");
  const ScreenVertex bad[3] = {
      {nan, 0, 0, 1, 0xFFFFFFFFu, 0, 0}, {32, 0, 0, 1, 0xFFFFFFFFu, 0, 0}, {0, 32, 0, 1, 0xFFFFFFFFu, 0, 0}};
  device->Clear(0, nullptr, kClearTarget, 0, 1.0f, 0);
  EXPECT_EQ(device->DrawVerticesUP(kPrimitiveTriangleList, 3, bad, sizeof(ScreenVertex)), kResultOk);
  EXPECT_EQ(CountPixels(0xFFFFFFFFu), 0u);
  // Only solid fills draw: an outline filled would cover what it outlines.
  const ScreenVertex good[3] = {
      {0, 0, 0, 1, 0xFFFFFFFFu, 0, 0}, {32, 0, 0, 1, 0xFFFFFFFFu, 0, 0}, {0, 32, 0, 1, 0xFFFFFFFFu, 0, 0}};
  for (uint32_t fill : {kFillWireframe, kFillPoint}) {
    device->SetRenderState(RenderState::FillMode, fill);
    // The call reports success although it draws nothing, so the pixel count is what tells the
    // fill modes apart.
    EXPECT_EQ(device->DrawVerticesUP(kPrimitiveTriangleList, 3, good, sizeof(ScreenVertex)), kResultOk);
    EXPECT_EQ(CountPixels(0xFFFFFFFFu), 0u) << fill;
  }
  device->SetRenderState(RenderState::FillMode, kFillSolid);
  // The same triangle does draw when solid, so the zero counts above come from the fill mode and
  // not from its position.
  EXPECT_EQ(device->DrawVerticesUP(kPrimitiveTriangleList, 3, good, sizeof(ScreenVertex)), kResultOk);
  EXPECT_GT(CountPixels(0xFFFFFFFFu), 0u);
  vb->Release();
  ib->Release();
}

TEST_F(GraphicsFixture, FaultsFailTheChosenResourceCreation) {
  Texture* t = nullptr;
  // Textures and buffers share one countdown: the texture is the first creation and passes, the
  // vertex buffer is the second and fails, and the third succeeds.
  InjectGraphicsFault(GraphicsFault::ResourceCreation, 2);
  ASSERT_EQ(device->CreateTexture(2, 2, 1, kFormatA8R8G8B8, &t), kResultOk);
  t->Release();
  VertexBuffer* vb = nullptr;
  EXPECT_EQ(device->CreateVertexBuffer(16, &vb), kResultOutOfMemory);
  EXPECT_EQ(vb, nullptr);
  ASSERT_EQ(device->CreateVertexBuffer(16, &vb), kResultOk);
  vb->Release();
  EXPECT_STREQ(ResultText(kResultOutOfMemory), "Out of memory");
}

TEST_F(GraphicsFixture, CallLogRecordsCallsInOrder) {
  // Room for four records. Six calls follow, so the last two are dropped and counted while the
  // oldest are kept.
  device->EnableCallLog(4);
  device->SetRenderState(RenderState::ZFunc, kCmpLess);
  device->SetTextureStageState(2, TextureStageState::AddressU, kAddressClamp);
  Texture* t = nullptr;
  device->CreateTexture(2, 2, 1, kFormatA8R8G8B8, &t);
  device->SetTexture(1, t);
  device->SetRenderState(RenderState::ZFunc, kCmpLessEqual);
  device->SetRenderState(RenderState::ZFunc, kCmpLessEqual);
  ASSERT_EQ(device->CallLogSize(), 4u);
  EXPECT_EQ(device->CallLogDropped(), 2u);
  // This refers to an entry of the log itself, so it is read before ClearCallLog below.
  const DeviceCallRecord& first = device->CallLogEntry(0);
  EXPECT_EQ(first.call, DeviceCall::SetRenderState);
  EXPECT_EQ(first.args[0], uint32_t(RenderState::ZFunc));
  EXPECT_EQ(first.args[1], kCmpLess);
  EXPECT_EQ(device->CallLogEntry(1).args[2], kAddressClamp);
  // The creation record carries the new texture's id, so a later SetTexture can be matched to it.
  EXPECT_EQ(device->CallLogEntry(2).args[0], t->Id());
  EXPECT_EQ(device->CallLogEntry(3).call, DeviceCall::SetTexture);
  EXPECT_EQ(device->CallLogEntry(3).args[1], t->Id());
  // Three of these calls were made but only the first was kept; the count covers kept records, not
  // dropped ones.
  EXPECT_EQ(device->CountCalls(DeviceCall::SetRenderState), 1u);
  EXPECT_STREQ(DeviceCallName(DeviceCall::SetTexture), "SetTexture");
  // Clearing empties the log but leaves it recording: the next call becomes entry 0, with a null
  // texture logged as id 0.
  device->ClearCallLog();
  device->SetTexture(1, nullptr);
  EXPECT_EQ(device->CallLogEntry(0).args[1], 0u);
  device->DisableCallLog();
  device->SetRenderState(RenderState::ZFunc, kCmpLess);
  EXPECT_EQ(device->CallLogSize(), 0u);
  t->Release();
}

TEST_F(GraphicsFixture, CopyRectsBetweenSurfaces) {
  Surface* a = nullptr;
  Surface* b = nullptr;
  ASSERT_EQ(device->CreateRenderTarget(4, 4, kFormatA8R8G8B8, &a), kResultOk);
  ASSERT_EQ(device->CreateRenderTarget(4, 4, kFormatA8R8G8B8, &b), kResultOk);
  for (uint32_t i = 0; i < 16; ++i) reinterpret_cast<uint32_t*>(a->Data())[i] = i;
  // Columns 1 and 2 of row 1 hold 5 and 6, as each pixel's value is its index. Moved to (0, 3)
  // they land at 3 * 4 = 12 and 13, and 14 stays untouched.
  const Platform::Rect r{1, 1, 3, 2};
  const Platform::Point p{0, 3};
  ASSERT_EQ(device->CopyRects(a, &r, 1, b, &p), kResultOk);
  const uint32_t* out = reinterpret_cast<const uint32_t*>(b->Data());
  EXPECT_EQ(out[12], 5u);
  EXPECT_EQ(out[13], 6u);
  EXPECT_EQ(out[14], 0u);
  DebugCapture capture;
  // Two pixels placed at x = 3 would end at 5 in a surface 4 wide.
  const Platform::Point outside{3, 3};
  EXPECT_EQ(device->CopyRects(a, &r, 1, b, &outside), kResultInvalidCall);
  Surface* c = nullptr;
  device->CreateRenderTarget(4, 4, kFormatR5G6B5, &c);
  // The two surfaces are the same size and no rectangle is given, so the format is all that
  // differs; the copy does not convert.
  EXPECT_EQ(device->CopyRects(a, nullptr, 0, c, nullptr), kResultInvalidCall);
  a->Release();
  b->Release();
  c->Release();
}

TEST_F(GraphicsFixture, FrontBufferSavesAsTargaInTheContent) {
  // The random number keeps runs at the same time out of each other's folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("zorvex_front_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(folder / "Shots");
  // The content root maps console paths to this folder, so D:\Shots\front.tga is the file that the
  // host reads back below.
  ASSERT_TRUE(SetContentRoot(folder.c_str()));
  device->Clear(0, nullptr, kClearTarget, Argb(255, 10, 20, 30), 1.0f, 0);
  Rect(0, 31, 1, 32, 0.5f, Argb(128, 1, 2, 3));  // bottom-left pixel
  device->Present();
  const int writes = savefaults::ExpectSaveNeverLosesTheOldFile(
      folder / "Shots" / "front.tga", "the last good picture",
      [&] { return device->SaveFrontBuffer("D:\\Shots\\front.tga") == kResultOk; });
  EXPECT_GT(writes, 2);
  const std::string bytes = savefaults::ReadHostFile(folder / "Shots" / "front.tga");
  // An 18-byte header and four bytes for each pixel: 18 + 4 * 32 * 32 = 4114.
  ASSERT_EQ(bytes.size(), 18u + 4u * kSize * kSize);
  EXPECT_EQ(bytes[2], 2);
  EXPECT_EQ(bytes[12], char(kSize));
  EXPECT_EQ(bytes[16], 32);
  // Rows run bottom to top, pixels as B, G, R, A.
  EXPECT_EQ(bytes[18], 3);
  EXPECT_EQ(bytes[19], 2);
  EXPECT_EQ(bytes[20], 1);
  // Plain char may be signed, where 128 would read as -128, hence the cast.
  EXPECT_EQ(uint8_t(bytes[21]), 128);
  EXPECT_EQ(bytes[22], 30);
  // Console paths only: a host path or a missing folder is refused.
  {
    DebugCapture capture;
    // The host folder exists, so only the form of the path can cause the refusal.
    EXPECT_NE(device->SaveFrontBuffer((folder / "host.tga").c_str()), kResultOk);
    EXPECT_FALSE(std::filesystem::exists(folder / "host.tga"));
  }
  uint32_t pixel = 0;
  EXPECT_FALSE(WriteTargaFile("D:\\no\\such\\dir\\x.tga", &pixel, 1, 1));
  // The root is shared by the whole program, so it is cleared before its folder is removed.
  SetContentRoot(nullptr);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace gfxtest
