// Screen droplets: the lens drops of one set.
#include "worldfx/effects/ScreenDroplets.h"

#include <cmath>

#include "Kiln/cRandom.h"
#include "Platform/GraphicsTypes.h"
#include "render/camera/Camera.h"
#include "render/device/Device.h"
#include "render/immediate/Immediate.h"
#include "render/shader/Shader.h"
#include "render/sprite/Sprite.h"
#include "render/view/View.h"

namespace {

// Spawns, fades and draws the drops of one set, all held in a fixed ring of slots. Update runs
// Step first, then copies the viewport's part of the back buffer into the small target when a drop
// is alive, and leaves blending on and depth off for the draw. Draw batches the live drops as
// quads, sized by the live count that Step takes at its end. Update therefore has to come before
// Draw in the same frame.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kDropletSlot = 24;
constexpr uint32_t kDropletVariant = 8;

// The negated test sends NaN to 0 along with zero and negative values, so the cast only sees
// values between 0 and 255. It truncates: 0.5 gives 127.5 and returns 127.
uint32_t AlphaByte(float unit) {
  const float v = unit * 255.0f;
  if (!(v > 0.0f)) return 0;
  return v >= 255.0f ? 255u : static_cast<uint32_t>(v);
}

uint32_t WithAlpha(uint32_t colour, uint32_t alpha) { return (colour & 0x00FFFFFFu) | (alpha & 255u) << 24; }

// The copy's own states: no blend or depth, the back buffer clamped.
void CopyStates(cTexture* back) {
  RenderState::DisableAlphaBlend();
  Renderer::DisableZWrite();
  Renderer::SetZFunc(0, Platform::kCmpAlways);
  Renderer::SetTextureAddress(0, Platform::kAddressClamp, Platform::kAddressClamp, Platform::kAddressClamp);
  Renderer::SetTexture(0, back);
}

}  // namespace

cRandom& ScreenDroplets::Random() {
  static cRandom sRandom;
  return sRandom;
}

uint32_t DropletColourWord(const DropletSettings& s) {
  return AlphaByte(s.Colour[3]) << 24 | AlphaByte(s.Colour[0]) << 16 | AlphaByte(s.Colour[1]) << 8 |
         AlphaByte(s.Colour[2]);
}

ScreenDroplets::ScreenDroplets(const DropletSettings* settings) : mpSettings(settings) {}

void ScreenDroplets::Update(float seconds, const RenderCamera& camera, cTexture* target) {
  // A set with no amount still runs while old drops are alive, so they can finish fading.
  if (mLiveCount == 0 && mAmount == 0.0f) return;
  // The step reads nothing the copy writes, so it runs first: with no drop
  // alive after it, nothing reads the copy this frame and it is not made
  // (a render-target switch makes the device finish every queued draw).
  Step(seconds, camera);
  cTexture* back = Renderer::GetBackBufferTexture();
  // Without a target or back buffer the fade and spawn have already happened; only the copy and
  // the state changes are skipped.
  if (target == nullptr || back == nullptr) return;
  if (mLiveCount != 0) {
    // A 128 x 128 copy of this viewport's picture for the drops to bend.
    SavedView saved;
    Renderer::SaveView(&saved);
    // The view is restored only on success, as a failed switch has changed nothing here that needs
    // undoing.
    if (Renderer::SetRenderTarget(target)) {
      Renderer::SetViewportRect(cRect(0.0f, 0.0f, 1.0f, 1.0f));
      Renderer::SetCamera(RenderCamera(), false);
      CopyStates(back);
      const float W = static_cast<float>(back->GetWidth()), H = static_cast<float>(back->GetHeight());
      // The outer rectangle is a fraction of the back buffer and is scaled to texels: x 0.5 and
      // width 0.5 on a 640 wide buffer read texels 320 to 640.
      const cRect& r = camera.mOuterRect;
      Renderer::DrawScreenQuad(-1.0f, 1.0f, 2.0f, -2.0f, r.x * W, r.y * H, (r.x + r.w) * W, (r.y + r.h) * H, kWhite,
                               -1.0f);
      Renderer::RestoreView(&saved);
    }
  } else {
    // The states the copy leaves behind, its quad's shader selection too.
    CopyStates(back);
    Renderer::SetLightConstants(0, 0, 0, nullptr, nullptr, nullptr);
    VertexShaderManager::SetScreenSpace(0);
    VertexShaderManager::SetTextureMode(0);
    VertexShaderManager::SetImmediateShader();
    PixelShaderTable::Select(PixelShaderTable::kSlotSprite);
  }
  // Both branches leave blending off, so it is switched on here for the drops.
  RenderState::EnableAlphaBlend();
  Renderer::DisableZWrite();
  Renderer::SetZFunc(0, Platform::kCmpAlways);
}

void ScreenDroplets::Step(float seconds, const RenderCamera& camera) {
  for (ScreenDroplet& d : mDroplets) {
    if (d.mActive == 0) continue;
    // Opacity is kept as a float because the loss per frame is small: at 60 frames a second it is
    // 1.7, and truncating the stored value each time would speed up the fade.
    d.mOpacity -= seconds * kFadeRate;
    if (d.mOpacity > 0.0f) {
      d.mColour = WithAlpha(d.mColour, static_cast<uint32_t>(d.mOpacity));
    } else {
      d.mActive = 0;
    }
  }
  if (mAmount != 0.0f && mpSettings != nullptr) {
    // Positive only when the motion runs against row 2 of the camera's rotation; motion the other
    // way gives a chance of 0 and no drop.
    const float facing = -camera.mRotation.row[2].Dot(mMotion);
    // The chance applies per call and is not scaled by seconds, so the spawn rate follows the
    // update rate. With facing 0.5 and amount 0.4 it is 0.2.
    const float chance = (facing > 0.0f ? facing : 0.0f) * mAmount;
    cRandom& random = Random();
    const float u = random.GetFloat(1.0f);
    ScreenDroplet& d = mDroplets[mCursor];
    if (u < chance && d.mActive == 0) {
      const DropletSettings& s = *mpSettings;
      uint32_t colour = DropletColourWord(s);
      float size;
      if (random.GetFloat(1.0f) < s.BigChance) {
        colour = WithAlpha(colour, AlphaByte(s.BigAlpha + RandomPlusMinus(s.BigAlphaVar)));
        size = s.BigSize + RandomPlusMinus(s.BigSizeVar);
      } else {
        colour = WithAlpha(colour, AlphaByte(s.Alpha + RandomPlusMinus(s.AlphaVar)));
        size = s.Size + RandomPlusMinus(s.SizeVar);
      }
      const float length = size * (0.8f + 0.4f * random.GetFloat(1.0f));
      const float x = 2.0f * random.GetFloat(1.0f) - 1.0f;
      const float y = 2.0f * random.GetFloat(1.0f) - 1.0f;
      // A window extent of 0 counts as a scale of 1, which avoids a division by zero here and in
      // the ratio below.
      const float xScale = camera.mWindowWidth != 0.0f ? 1.0f / camera.mWindowWidth : 1.0f;
      const float yScale = camera.mWindowHeight != 0.0f ? 1.0f / camera.mWindowHeight : 1.0f;
      SpawnDroplet(d, x, y, size, length, colour, xScale / yScale);
      // The cursor moves only after a spawn, so a busy slot is tried again on later updates until
      // its drop has faded.
      mCursor = (mCursor + 1) % kCount;
    }
  }
  mLiveCount = 0;
  for (const ScreenDroplet& d : mDroplets) mLiveCount += d.mActive != 0 ? 1 : 0;
}

// Builds a quad turned to a random direction: b is the half extent along it, a the half extent
// across it, and k scales the y offsets. With direction (0, 1), a 0.1, b 0.12 and k 1, corner 0 is
// (x + 0.1, y - 0.12) and corner 3 is (x - 0.1, y + 0.12). The live count is not touched; Step
// recounts it.
void ScreenDroplets::SpawnDroplet(ScreenDroplet& d, float x, float y, float a, float b, uint32_t colour, float k) {
  d.mColour = colour;
  d.mOpacity = static_cast<float>(colour >> 24);
  d.mActive = 1;
  cRandom& random = Random();
  float dx = 2.0f * random.GetFloat(1.0f) - 1.0f;
  float dy = 2.0f * random.GetFloat(1.0f) - 1.0f;
  // A zero vector cannot be normalised, so it becomes straight along y.
  if (dx == 0.0f && dy == 0.0f) {
    dy = 1.0f;
  } else {
    const float length = std::sqrt(dx * dx + dy * dy);
    dx /= length;
    dy /= length;
  }
  d.mDirection = cVector3(dx, dy, 0.0f);
  d.mCorners[0] = cVector3(x + a * dy - b * dx, y - a * dx * k - b * dy * k, 0.0f);
  d.mCorners[1] = cVector3(x - a * dy - b * dx, y + a * dx * k - b * dy * k, 0.0f);
  d.mCorners[2] = cVector3(x + a * dy + b * dx, y - a * dx * k + b * dy * k, 0.0f);
  d.mCorners[3] = cVector3(x - a * dy + b * dx, y + a * dx * k + b * dy * k, 0.0f);
}

// The corners and kUV share one order, two rows of two. The direction goes out as the second
// coordinate pair, equal at all four corners, so it stays constant over the quad.
void ScreenDroplets::DrawDroplet(const ScreenDroplet& d) {
  static const cVector2 kUV[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
  const cVector2 direction(d.mDirection.x, d.mDirection.y);
  const cVector2 second[4] = {direction, direction, direction, direction};
  SpriteBatch::AddSprite(d.mCorners, kUV, 4, d.mColour, second, nullptr);
}

void ScreenDroplets::Draw() {
  if (mLiveCount == 0 && mAmount == 0.0f) return;
  if (mLiveCount == 0) return;
  // Four vertices per live drop, matching what the loop below adds.
  SpriteBatch::Begin(static_cast<uint32_t>(mLiveCount) * 4);
  for (const ScreenDroplet& d : mDroplets) {
    if (d.mActive != 0) DrawDroplet(d);
  }
  // The droplet shader pair: the bump texture bends the copy behind the drop.
  Renderer::SetLightConstants(0, 0, 0, nullptr, nullptr, nullptr);
  VertexShaderManager::SetScreenSpace(1);
  VertexShaderManager::SetTextureMode(kDropletVariant);
  VertexShaderManager::SetImmediateShader();
  PixelShaderTable::Select(kDropletSlot);
  SpriteBatch::Flush(false);
  // Put back to 0 so that later immediate draws do not inherit the droplet variant or screen-space
  // positions.
  VertexShaderManager::SetTextureMode(0);
  VertexShaderManager::SetScreenSpace(0);
}
