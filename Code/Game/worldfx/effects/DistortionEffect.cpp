// Heat-haze distortion: the frame copy and the three disturbed layers.
#include "worldfx/effects/DistortionEffect.h"

#include <cmath>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/cRandom.h"
#include "Platform/GraphicsTypes.h"
#include "render/device/Device.h"
#include "render/image/Image.h"
#include "render/immediate/Immediate.h"
#include "render/shader/Shader.h"
#include "render/sprite/Sprite.h"
#include "render/view/View.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kLayerSlot = 13;
// Keeps vertex numbers within the 16-bit indices: a 64 x 64 grid has 65 * 65 = 4225 vertices.
constexpr int32_t kMaxGrid = 64;

// White with the alpha in the top byte: 0.4 gives 102, so the colour is 0x66FFFFFF. The alpha must
// lie in 0..1 to fit the byte.
uint32_t LayerColour(float alpha) { return static_cast<uint32_t>(alpha * 255.0f) << 24 | 0x00FFFFFFu; }

}  // namespace

// The static inside is shared by every effect, so each Disturb in shimmer mode moves the counter
// on for all of them.
uint32_t& DistortionEffect::ShimmerCounter() {
  static uint32_t sCounter = 0;
  return sCounter;
}

cRandom& DistortionEffect::Random() {
  static cRandom sRandom;
  return sRandom;
}

DistortionEffect::DistortionEffect() {
  for (int32_t i = 0; i < kNoiseCount; ++i) {
    const float x = static_cast<float>(i);
    // A product of three sines stays within -1..1, so each entry lies within 0.007 of zero, which
    // is under two texels of a 256-texel frame. Entry 0 is exactly 0.
    mNoise[i] = std::sin(0.14112623f * x) * std::sin(0.1280874f * x) * std::sin(0.115048565f * x) * 0.007f;
  }
}

DistortionEffect::~DistortionEffect() {
  Release();
  mCamera.UnregisterSettings();
}

// Pointers and counts go back to empty, so a second call does nothing more. Strength, depths and
// the enabled flag survive, and a later Create uses them again.
void DistortionEffect::Release() {
  for (cOwnedArray<GridVertex>& layer : mpLayers) layer.Reset();
  mpIndices.Reset();
  delete mpFrame;
  mpFrame = nullptr;
  mVertexCount = 0;
  mIndexCount = 0;
}

// Starts with Release, so it may be called again with another size. A refused grid therefore also
// leaves the effect without its former layers.
bool DistortionEffect::Create(int32_t mode, int32_t width, int32_t height, int32_t columns, int32_t rows) {
  Release();
  if (columns < 1 || rows < 1 || columns > kMaxGrid || rows > kMaxGrid || width < 1 || height < 1) {
    DebugPrintf("DistortionEffect: a %d x %d grid over %d x %d texels is refused\n", static_cast<int>(columns),
                static_cast<int>(rows), static_cast<int>(width), static_cast<int>(height));
    return false;
  }
  mColumns = columns;
  mRows = rows;
  // An 8 x 8 grid has 9 * 9 = 81 vertices and 8 * 8 * 4 = 256 indices, four for each quad.
  mVertexCount = (columns + 1) * (rows + 1);
  mIndexCount = columns * rows * 4;
  mpFrame = new (std::nothrow) cTexture();
  if (mpFrame != nullptr && !mpFrame->CreateInVRAM(cTexture::kModeRenderTargetLater, static_cast<uint32_t>(width),
                                                   static_cast<uint32_t>(height), kImageFormatAuto, false)) {
    delete mpFrame;
    mpFrame = nullptr;
  }
  for (cOwnedArray<GridVertex>& layer : mpLayers) {
    if (!layer.Allocate(static_cast<size_t>(mVertexCount))) {
      DebugPrintf("Failed to create vertex buffer.\n");
      Release();
      return false;
    }
  }
  if (!mpIndices.Allocate(static_cast<size_t>(mIndexCount))) {
    DebugPrintf("Failed to create index buffer.\n");
    Release();
    return false;
  }
  mMode = mode;
  for (int32_t k = 0; k < kLayers; ++k) {
    GridVertex* v = mpLayers[k].Get();
    for (int32_t i = 0; i <= columns; ++i) {
      for (int32_t j = 0; j <= rows; ++j) {
        // Vertices run down a column first: with 8 rows, column 1 starts at vertex 9. Disturb and
        // the index loop below use the same formula, so all three must change together.
        GridVertex& g = v[i * (rows + 1) + j];
        const float u = static_cast<float>(i) / static_cast<float>(columns);
        const float t = static_cast<float>(j) / static_cast<float>(rows);
        // Row 0 is the top edge (y = 1) and the last row the bottom (y = -1). The depth of -1 is a
        // placeholder that Disturb replaces with the layer's own before anything is drawn.
        g.mPosition = cVector3(2.0f * u - 1.0f, 1.0f - 2.0f * t, -1.0f);
        g.mColour = LayerColour(kLayerAlpha[k]);
        g.mUV = cVector2(u, t);
      }
    }
  }
  // Each quad lists its corners around the edge. With 8 rows the first is 0, 1, 10, 9: top left,
  // bottom left, bottom right, top right.
  uint16_t* index = mpIndices.Get();
  for (int32_t i = 0; i < columns; ++i) {
    for (int32_t j = 0; j < rows; ++j) {
      *index++ = static_cast<uint16_t>((rows + 1) * i + j);
      *index++ = static_cast<uint16_t>((rows + 1) * i + j + 1);
      *index++ = static_cast<uint16_t>((rows + 1) * (i + 1) + j + 1);
      *index++ = static_cast<uint16_t>((rows + 1) * (i + 1) + j);
    }
  }
  return true;
}

// Strength 0 gives b = 0.5 and the depths 0.5, 0.67 and 0.83; strength 1 puts all three at 1. The
// vertices take the new depths at the next Disturb.
void DistortionEffect::SetStrength(float strength) {
  mStrength = strength;
  const float b = (strength + 1.0f) * 0.5f;
  for (int32_t i = 0; i < kLayers; ++i) mDepths[i] = b + static_cast<float>(i) * (1.0f - b) / 3.0f;
}

// Must run before Render in the same scene: Create gives the frame texture its memory here, Render
// draws from it and then destroys that memory.
void DistortionEffect::GrabFrame() {
  if (mpFrame == nullptr) return;
  if (mEnabled != 0 && IsBeyondFarEnd()) return;  // no layer will read the copy
  cTexture* back = Renderer::GetBackBufferTexture();
  if (back == nullptr) return;
  SavedView saved;
  Renderer::SaveView(&saved);
  mpFrame->Create();
  if (!Renderer::SetRenderTarget(mpFrame)) return;
  Renderer::SetViewportRect(cRect(0.0f, 0.0f, 1.0f, 1.0f));
  Renderer::SetCamera(mCamera, false);
  RenderState::DisableAlphaBlend();
  Renderer::DisableZWrite();
  Renderer::SetZFunc(0, Platform::kCmpAlways);
  Renderer::SetTexture(0, back);
  Renderer::SetTextureAddress(0, Platform::kAddressClamp, Platform::kAddressClamp, Platform::kAddressClamp);
  const float W = Renderer::GetScreenWidth() * GetSuperSampleScaleX();
  const float H = Renderer::GetScreenHeight() * GetSuperSampleScaleY();
  // The rectangle is in fractions of the screen and is scaled to back buffer texels. A right-half
  // viewport (x 0.5, w 0.5) on a buffer 1280 wide reads columns 640 to 1280, and the quad shrinks
  // them to fill the whole frame texture.
  const cRect& r = saved.mCamera.mOuterRect;
  Renderer::DrawScreenQuad(-1.0f, 1.0f, 2.0f, -2.0f, r.x * W, r.y * H, (r.x + r.w) * W, (r.y + r.h) * H, kWhite, -1.0f);
  Renderer::RestoreView(&saved);
  saved.mCamera.UnregisterSettings();
}

void DistortionEffect::Disturb() {
  const int32_t X = mColumns, Y = mRows;
  if (mStrength <= 0.0f) {
    // Stepped once before the layer loop, and the noise index below does not depend on k, so the
    // three layers shift alike. The random branch draws a new number for each vertex of each layer
    // instead.
    const uint32_t F = ++ShimmerCounter();
    for (int32_t k = 0; k < kLayers; ++k) {
      GridVertex* v = mpLayers[k].Get();
      if (v == nullptr) continue;
      for (int32_t i = 0; i <= X; ++i) {
        for (int32_t j = 0; j <= Y; ++j) {
          // Holds the top edge still and fades the shimmer in below it: with 8 rows the weight is
          // 0 at row 0, 0.75 at row 1 and 1 from row 2 down.
          float w = 6.0f * static_cast<float>(j) / static_cast<float>(Y);
          if (w > 1.0f) w = 1.0f;
          // Spreads the vertices over the noise table, so that neighbours do not move together.
          // With F = 1, i = 1 and j = 2 the sum is 12350, which wraps to entry 4158. Only the
          // horizontal coordinate is disturbed.
          const uint32_t n = (F + 12345u * static_cast<uint32_t>(i) + static_cast<uint32_t>(j * (i + 1))) %
                             static_cast<uint32_t>(kNoiseCount);
          GridVertex& g = v[i * (Y + 1) + j];
          g.mUV = cVector2(static_cast<float>(i) / static_cast<float>(X) + w * mNoise[n],
                           static_cast<float>(j) / static_cast<float>(Y));
          g.mPosition.z = mDepths[k];
        }
      }
    }
    return;
  }
  cRandom& random = Random();
  for (int32_t k = 0; k < kLayers; ++k) {
    GridVertex* v = mpLayers[k].Get();
    if (v == nullptr) continue;
    for (int32_t i = 0; i <= X; ++i) {
      for (int32_t j = 0; j <= Y; ++j) {
        // Two steps per number, the second one used.
        random.NextSeed();
        const float r = random.GetFloat(1.0f);
        GridVertex& g = v[i * (Y + 1) + j];
        // One number shifts both coordinates, so a vertex moves along the diagonal by at most
        // 0.005: r = 0.75 gives +0.0025 in each.
        g.mUV = cVector2(r * 0.01f - 0.005f + static_cast<float>(i) / static_cast<float>(X),
                         r * 0.01f - 0.005f + static_cast<float>(j) / static_cast<float>(Y));
        g.mPosition.z = mDepths[k];
      }
    }
  }
}

// At strength 2 the depths are 1.5, 1.33 and 1.17, all past the end of the range at 1. Strength
// exactly 1 puts them on the end and still draws.
bool DistortionEffect::IsBeyondFarEnd() const {
  // The nearest layer sits at (strength + 2) / 3 of the depth range.
  return mStrength > 1.0f;
}

void DistortionEffect::Render() {
  if (mEnabled == 0) return;
  if (mpFrame == nullptr || mpIndices.Get() == nullptr) return;
  if (IsBeyondFarEnd()) {
    // No pixel lies behind the layers; the grid still steps so the frames
    // after it see the same jitter.
    Disturb();
    mpFrame->Destroy();
    return;
  }
  RenderState::EnableAlphaBlend();
  // Without depth writes a nearer layer cannot hide the farther ones, which are drawn after it.
  Renderer::DisableZWrite();
  Renderer::SetZFunc(0, Platform::kCmpLessEqual);
  Renderer::SetTexture(0, mpFrame);
  Renderer::SetTextureAddress(0, Platform::kAddressClamp, Platform::kAddressClamp, Platform::kAddressClamp);
  Renderer::SetCullMode(Platform::kCullNone);
  // Has to come before the loop, which copies the texture pairs and depths that this call writes.
  Disturb();
  // Depth is 0 to 1 in the grid and -1 to 1 in the batch.
  const int32_t quads = mIndexCount / 4;
  for (int32_t k = 0; k < kLayers; ++k) {
    const GridVertex* v = mpLayers[k].Get();
    SpriteBatch::Begin(static_cast<uint32_t>(quads) * 4);
    const uint16_t* index = mpIndices.Get();
    for (int32_t q = 0; q < quads; ++q, index += 4) {
      // The quad's corners as a strip: 0, 1, 3, 2.
      const GridVertex* c[4] = {&v[index[0]], &v[index[3]], &v[index[1]], &v[index[2]]};
      cVector3 p[4];
      cVector2 uv[4];
      for (int n = 0; n < 4; ++n) {
        p[n] = cVector3(c[n]->mPosition.x, c[n]->mPosition.y, c[n]->mPosition.z * 2.0f - 1.0f);
        uv[n] = c[n]->mUV;
      }
      // The first corner's colour serves the whole quad, as all vertices of a layer share one
      // colour.
      SpriteBatch::AddSprite(p, uv, 4, c[0]->mColour, nullptr, nullptr);
    }
    Renderer::SetLightConstants(0, 0, 0, nullptr, nullptr, nullptr);
    VertexShaderManager::SetScreenSpace(1);
    VertexShaderManager::SetImmediateShader();
    PixelShaderTable::Select(kLayerSlot);
    SpriteBatch::Flush(false);
  }
  VertexShaderManager::SetScreenSpace(0);
  RenderState::DisableAlphaBlend();
  Renderer::EnableZWrite();
  mpFrame->Destroy();
}
