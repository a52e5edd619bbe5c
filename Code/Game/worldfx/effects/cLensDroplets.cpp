// Lens droplets: spawning, ageing, sliding, drawing and measuring.
#include "worldfx/effects/cLensDroplets.h"

#include <cmath>

#include "Kiln/cRandom.h"
#include "Platform/GraphicsFormats.h"
#include "Platform/GraphicsTypes.h"
#include "render/camera/Camera.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"
#include "render/sprite/Sprite.h"
#include "render/view/View.h"
#include "vehicles/Vehicle.h"
#include "worldfx/effects/EffectsPlayers.h"
#include "worldfx/effects/Weather.h"
#include "worldfx/view/WorldRenderHost.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
// Template coordinates run from -0.5 to 0.5, so a drop samples 0.15 of the screen to each side of
// its centre, whatever its own size.
constexpr float kPatch = 0.3f;  // share of the screen a drop shows

float Clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

}  // namespace

cRandom& cLensDroplets::Random() {
  static cRandom sRandom;
  return sRandom;
}

cLensDroplets::cLensDroplets() { BuildTemplate(); }

// Makes nine pairs of centre and ring vertices. Odd entries go clockwise round the unit circle
// from the top in steps of 45 degrees; the ninth pair lies on the first and closes the ring.
void cLensDroplets::BuildTemplate() {
  for (int32_t k = 0; k <= 8; ++k) {
    const float angle = static_cast<float>(k) * 0.7853982f;
    float s = std::sin(angle), c = std::cos(angle);
    mTemplate[2 * k] = cVector3(0.0f, 0.0f, -1.0f);
    mTemplate[2 * k + 1] = cVector3(s, c, -1.0f);
    // The circle's ring onto the border of the square -0.5 to 0.5.
    const float as = std::fabs(s), ac = std::fabs(c);
    // At 45 degrees the float sine and cosine can differ in their last bits, so the diagonals need
    // a tolerance to land exactly on a corner of the square.
    if (std::fabs(as - ac) < 0.000001f) {
      s = s < 0.0f ? -1.0f : 1.0f;
      c = c < 0.0f ? -1.0f : 1.0f;
    } else if (as > ac) {
      s = s < 0.0f ? -1.0f : 1.0f;
    } else {
      c = c < 0.0f ? -1.0f : 1.0f;
    }
    mTemplateUV[2 * k] = cVector2(0.0f, 0.0f);
    // The top vertex gets +0.5 while TexelOf's v grows downwards, so the top of a drop shows the
    // picture below its centre. This sign makes the flip.
    mTemplateUV[2 * k + 1] = cVector2(0.5f * s, 0.5f * c);
  }
}

void cLensDroplets::Reset() {
  for (LensDroplet& d : mPool) d.mActive = 0;
  mLiveCount = 0;
  mRainFactor = 0.0f;
  mSprayFactor = 0.0f;
}

// Maps a screen position to the back buffer and adds the template offset. With x = 0 and tu = 0.5,
// u is 0.5 + 0.15 = 0.65, or texel 832 on a linear buffer 1280 wide; at x = 0.9 the sum 1.10 is
// clamped to 1.
cVector2 cLensDroplets::TexelOf(float x, float y, float tu, float tv) const {
  const float cu = (x + 1.0f) * 0.5f, cv = (1.0f - y) * 0.5f;
  // Texel units on the device's linear back buffer, fractions otherwise.
  const cTexture* back = Renderer::GetBackBufferTexture();
  const bool linear = back != nullptr && Platform::IsLinearFormat(Platform::Format(back->GetDeviceFormat()));
  const float W = linear ? Renderer::GetScreenWidth() * GetSuperSampleScaleX() : 1.0f;
  const float H = linear ? Renderer::GetScreenHeight() * GetSuperSampleScaleY() : 1.0f;
  return cVector2(Clamp01(tu * kPatch + cu) * W, Clamp01(tv * kPatch + cv) * H);
}

void cLensDroplets::Update(float seconds) {
  if (GetWorldRenderHost().GetViewportCount() > 1) return;
  cRandom& random = Random();
  // The factor is a chance per call, not per second, so the spawn rate follows the frame rate.
  if (mRainFactor >= random.GetFloat(1.0f)) Spawn(0.1f, kWhite, 1.0f);
  for (int i = 0; i < 2; ++i) {
    // For draws of 0 to 1 the height limit runs from 0.3 to 0.9, which keeps spray off the top of
    // the screen: at 0.6, Spawn places y between -1 and 0.2.
    if (mSprayFactor >= random.GetFloat(1.0f)) Spawn(0.3f, kWhite, 0.6f + 0.6f * (random.GetFloat(1.0f) - 0.5f));
  }
  for (LensDroplet& d : mPool) {
    if (d.mActive == 0) continue;
    d.mAge += seconds;
    if (d.mAge > d.mLife) {
      d.mActive = 0;
      --mLiveCount;
    } else if (d.mUpperSpeed > 0.0f || d.mLowerSpeed > 0.0f) {
      Slide(d, d.mUpperSpeed, d.mLowerSpeed, seconds);
    }
  }
}

void cLensDroplets::Spawn(float bigChance, uint32_t colour, float h) {
  LensDroplet* drop = nullptr;
  for (LensDroplet& d : mPool) {
    if (d.mActive == 0) {
      drop = &d;
      break;
    }
  }
  if (drop == nullptr) return;
  LensDroplet& d = *drop;
  cRandom& random = Random();
  float size, life, upper = 0.0f, lower = 0.0f, jitter;
  // bigChance is the chance of the second branch, the drops that run down. For draws of 0 to 1
  // their radius is 0.011 to 0.019, while the still drops here range from 0.006 to 0.044.
  if (1.0f - bigChance > random.GetFloat(1.0f)) {
    const float u = random.GetFloat(1.0f);
    size = 0.025f * (0.25f + 1.5f * u);
    life = 0.25f + 0.5f * random.GetFloat(1.0f);
    jitter = size * 0.5f;
  } else {
    size = 0.015f * (0.75f + 0.5f * random.GetFloat(1.0f));
    life = 0.1f + 0.4f * random.GetFloat(1.0f);
    upper = 0.2f * random.GetFloat(1.0f);
    lower = 0.5f + 0.25f * random.GetFloat(1.0f);
    jitter = size * 0.25f;
  }
  float x, y;
  if (h == 1.0f) {
    x = 2.0f * random.GetFloat(1.0f) - 1.0f;
    y = 2.0f * random.GetFloat(1.0f) - 1.0f;
  } else {
    y = 2.0f * h * random.GetFloat(1.0f) - 1.0f;
    x = 2.0f * random.GetFloat(1.0f) - 1.0f;
  }
  for (int32_t i = 0; i < LensDroplet::kVertices; ++i) {
    d.mPositions[i] = cVector3(mTemplate[i].x * size + x, mTemplate[i].y * size + y, -1.0f);
    d.mUV[i] = TexelOf(x, y, mTemplateUV[i].x, mTemplateUV[i].y);
  }
  // Must follow the loop above: SetVertex adds its offset to the positions in place and takes the
  // centre from vertex 0.
  Jitter(d, jitter);
  d.mLife = life;
  d.mUpperSpeed = upper;
  d.mLowerSpeed = lower;
  d.mAge = 0.0f;
  d.mActive = 1;
  uint32_t r = colour >> 16 & 255u, g = colour >> 8 & 255u, b = colour & 255u;
  r = r < 96 ? 96 : r;
  g = g < 96 ? 96 : g;
  b = b < 96 ? 96 : b;
  d.mColour = (colour & 0xFF000000u) | r << 16 | g << 8 | b;
  ++mLiveCount;
}

void cLensDroplets::Jitter(LensDroplet& d, float amount) {
  cRandom& random = Random();
  for (int32_t k = 0; k < 8; ++k) {
    const float jx = random.RandomPlusMinus(amount);
    const float jy = random.RandomPlusMinus(amount);
    SetVertex(d, 1, k, cVector3(jx, jy, 0.0f));
  }
}

void cLensDroplets::SetVertex(LensDroplet& d, int32_t ring, int32_t k, const cVector3& offset) {
  const cVector3& centre = d.mPositions[0];
  if (ring == 0) {
    const cVector2 uv = TexelOf(centre.x, centre.y, 0.0f, 0.0f);
    // Taken before the loop, because centre refers to mPositions[0], which the first pass
    // overwrites.
    const cVector3 moved = centre + offset;
    for (int32_t i = 0; i < LensDroplet::kVertices; i += 2) {
      d.mPositions[i] = moved;
      d.mUV[i] = uv;
    }
    return;
  }
  const int32_t index = 2 * k + 1;
  const cVector2 uv = TexelOf(centre.x, centre.y, mTemplateUV[index].x, mTemplateUV[index].y);
  d.mPositions[index] += offset;
  d.mUV[index] = uv;
  // Vertex 17 is the second copy of vertex 1; left behind, it would open a gap in the ring.
  if (k == 0) {
    d.mPositions[17] = d.mPositions[1];
    d.mUV[17] = uv;
  }
}

// Ring vertices above the centre move by a, the rest by b, and the centre by the mean. With 0.1,
// 0.6 and 0.02 seconds these are 0.002, 0.012 and 0.007 downwards.
void cLensDroplets::Slide(LensDroplet& d, float a, float b, float seconds) {
  const cVector3 upper(0.0f, -a * seconds, 0.0f);
  const cVector3 lower(0.0f, -b * seconds, 0.0f);
  const float centreY = d.mPositions[0].y;
  for (int32_t k = 0; k < 8; ++k) {
    SetVertex(d, 1, k, d.mPositions[2 * k + 1].y > centreY ? upper : lower);
  }
  // The centre moves last, so the ring's and the centre's texture coordinates are worked out from
  // the same centre position.
  SetVertex(d, 0, 0, (upper + lower) * 0.5f);
}

void cLensDroplets::Render() {
  if (mLiveCount > 0) {
    Renderer::BeginMarker();
    Renderer::SetTexture(0, Renderer::GetBackBufferTexture());
    RenderState::EnableAlphaBlend();
    Renderer::DisableZWrite();
    Renderer::SetTextureAddress(0, Platform::kAddressClamp, Platform::kAddressClamp, Platform::kAddressClamp);
    // The batch is sized from mLiveCount, so that count must match the active flags the loop below
    // tests.
    SpriteBatch::Begin(static_cast<uint32_t>(mLiveCount) * LensDroplet::kVertices);
    for (const LensDroplet& d : mPool) {
      if (d.mActive == 0) continue;
      float share = d.mLife > 0.0f ? 1.0f - d.mAge / d.mLife : 0.0f;
      share = share < 0.0f ? 0.0f : share > 1.0f ? 1.0f : share;
      const uint32_t colour = (d.mColour & 0x00FFFFFFu) | static_cast<uint32_t>(share * 255.0f) << 24;
      SpriteBatch::AddSprite(d.mPositions, d.mUV, LensDroplet::kVertices, colour, nullptr, nullptr);
    }
    SpriteBatch::Flush(true);
    Renderer::EnableZWrite();
    Renderer::EndMarker();
  }
  // Measured even with no live drops, since the factors set here are what lets Update spawn the
  // first one.
  const RenderCamera& camera = Renderer::GetCurrentCamera();
  Measure(camera.mEye, camera.mRotation.row[2]);
}

void cLensDroplets::Measure(const cVector3& eye, const cVector3& view) {
  mRainFactor = 0.0f;
  if (const WeatherManager* weather = GetWeatherManager()) {
    cVector3 r = weather->GetRainSettings().mVelocity;
    const float length = r.Length();
    if (length > 0.0f) r *= 1.0f / length;
    // Rain straight at the camera gives the full amount, rain along the view gives none, and rain
    // falling across a level view gives half: an amount of 0.8 becomes 0.4.
    const float factor = weather->GetRainAmount(eye) * (1.0f - view.Dot(r)) * 0.5f;
    mRainFactor = factor > kRainCutoff ? factor : 0.0f;
  }
  mSprayFactor = 0.0f;
  EffectsPlayers& players = GetEffectsPlayers();
  Vehicle* nearest = nullptr;
  float best = 0.0f;
  for (int32_t slot = 0; slot < EffectsPlayers::kPlayerSlots; ++slot) {
    Vehicle* vehicle = players.GetPlayerVehicle(slot);
    if (vehicle == nullptr) continue;
    const float d = (vehicle->GetPosition() - eye).LengthSquared();
    if (nearest == nullptr || d < best) {
      nearest = vehicle;
      best = d;
    }
  }
  if (nearest != nullptr && best < kSprayRangeSq) {
    const float facing = nearest->GetOrientation().row[2].Dot(view);
    if (facing >= 0.0f && facing <= 1.0f) mSprayFactor = players.GetSprayFactor(nearest);
  }
}
