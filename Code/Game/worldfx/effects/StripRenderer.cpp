// StripRenderer, the fire strips, rope strips and light trails (see
// StripRenderer.h).
#include "worldfx/effects/StripRenderer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Platform/GraphicsDevice.h"
#include "Platform/GraphicsResources.h"
#include "Platform/GraphicsTypes.h"
#include "render/camera/Camera.h"
#include "render/device/Device.h"
#include "render/immediate/Immediate.h"
#include "render/shader/Shader.h"
#include "render/texstore/Texstore.h"
#include "world/Rope.h"

namespace {

// Serves both as the size factor when Add creates a buffer and as the stride Render binds it with,
// so the two cannot drift apart.
constexpr uint32_t kStride = sizeof(ImmediateVertex);
constexpr float kFireSheets[4][2] = {{0.07f, -0.375f}, {-0.07f, -0.375f}, {0.07f, 0.375f}, {-0.07f, 0.375f}};
constexpr float kRopeHalfWidth = 0.0375f;
constexpr float kLightHalfWidth = 0.05f;

// Packs the four channels with alpha in the top byte. Each is clamped before the cast, because
// converting a negative, too large or NaN float to an integer is undefined; the negated comparison
// is what sends NaN to 0. Fractions are cut off, so 0.5 becomes 127.
uint32_t Argb(float a, float r, float g, float b) {
  auto byte = [](float v) {
    const float x = v * 255.0f;
    return !(x > 0.0f) ? 0u : x >= 255.0f ? 255u : static_cast<uint32_t>(x);
  };
  return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

void SetVertex(ImmediateVertex& v, const cVector3& position, const cVector3& normal, uint32_t colour, float u,
               float t) {
  // Resets the whole vertex, so fields not set below take their defaults instead of what an
  // earlier build left in the buffer.
  v = ImmediateVertex{};
  v.mPosition = position;
  v.mNormal = normal;
  v.mColour = colour;
  v.mUV[0][0] = u;
  v.mUV[0][1] = t;
}

}  // namespace

// ---- LightTrailHistory ----

void LightTrailHistory::Setup(const cARGB& colour, int32_t viewports) {
  // Kept at 1 or more because cLightTrail::Build takes its cursor modulo the largest of these
  // counts, and at most kMaxViewports because each entry has only that many views.
  mViewportCount = std::clamp(viewports, 1, kMaxViewports);
  mCount = mTail = mHead = 0;
  mColour = colour;
  mbEnabled = 1;
}

void LightTrailHistory::Push(const cVector3& position, const cVector3& direction) {
  Entry& e = mEntries[mHead];
  e.mPosition = position;
  // The entry is reused as the ring goes round. Unless its flags are cleared, BuildForView would
  // take the camera-space position of the point that was here before.
  for (View& v : e.mViews) v.mbComputed = 0;
  e.mDirection = direction;
  mCount = std::min(mCount + 1, kEntries);
  mHead = (mHead + 1) % kEntries;
  if (mHead == mTail) mTail = (mTail + 1) % kEntries;
}

// ---- VertexBufferSlot ----

bool VertexBufferSlot::Release() {
  if (mpBuffer != nullptr) {
    // The buffer is unbound from the streams first, since a stream that still refers to it would
    // keep the count below from reaching zero.
    if (Platform::GraphicsDevice* device = Renderer::GetDevice())
      for (uint32_t stream = 0; stream < 4; ++stream) device->SetStreamSource(stream, nullptr, 0);
    if (mpBuffer->Release() != 0) {
      ReportDXError(0, "Failed to release vertex buffer.");
      return false;
    }
    mpBuffer = nullptr;
  }
  mVertexCount = 0;
  return true;
}

// ---- StripRenderer ----

StripRenderer::StripRenderer(int32_t capacity, int32_t verticesPerBuffer, const char* texture,
                             const char* bufferMessage)
    : mCapacity(capacity),
      mVerticesPerBuffer(verticesPerBuffer),
      mpTextureName(texture),
      mpBufferMessage(bufferMessage),
      mppSources(new void*[static_cast<size_t>(capacity)]()),
      mpSlots(new VertexBufferSlot[static_cast<size_t>(capacity)]) {}

StripRenderer::~StripRenderer() {
  // Must come before the arrays are deleted, as it walks both. Releasing a slot twice does no
  // harm: an empty slot just reports success.
  FreeAll();
  // Buffers of slots beyond the count were released by Remove.
  for (int32_t i = 0; i < mCapacity; ++i) mpSlots[i].Release();
  delete[] mpSlots;
  delete[] mppSources;
}

void StripRenderer::LoadTexture() {
  if (cTextureManager* textures = GetTextureManager()) {
    if (mpTexture != nullptr) textures->FreeTexture(mpTexture);
    mpTexture = textures->LoadTexture(mpTextureName, 0x8000, 1, 0, -1);
  }
  // Every registration is dropped, even when there is no texture manager, so sources have to be
  // added again after a load. The buffers stay in their slots, where Add picks them up again.
  mCount = 0;
}

void StripRenderer::FreeAll() {
  for (int32_t i = 0; i < mCount; ++i) mpSlots[i].Release();
  if (mpTexture != nullptr) {
    if (cTextureManager* textures = GetTextureManager()) textures->FreeTexture(mpTexture);
    mpTexture = nullptr;
  }
  for (int32_t i = 0; i < mCapacity; ++i) mppSources[i] = nullptr;
  mCount = 0;
}

// The index found is also the slot number: source i is built into and drawn from buffer i.
int32_t StripRenderer::Find(const void* source) const {
  for (int32_t i = 0; i < mCount; ++i)
    if (mppSources[i] == source) return i;
  return -1;
}

// True means registered, not drawable: when the buffer cannot be made the source still takes its
// slot, and Build and Render pass over it. Creation is not tried again while the slot stays
// occupied.
bool StripRenderer::Add(void* source) {
  if (source == nullptr || Find(source) >= 0) return false;
  if (mCount >= mCapacity) {
    DebugPrintf("StripRenderer: all %d sources are in use; the new one is not drawn\n", static_cast<int>(mCapacity));
    return false;
  }
  VertexBufferSlot& slot = mpSlots[mCount];
  // A buffer may already be here, left by LoadTexture when it set the count to 0.
  if (slot.mpBuffer == nullptr) {
    Platform::GraphicsDevice* device = Renderer::GetDevice();
    Platform::VertexBuffer* buffer = nullptr;
    if (device == nullptr ||
        Platform::Failed(device->CreateVertexBuffer(static_cast<uint32_t>(mVerticesPerBuffer) * kStride, &buffer))) {
      ReportDXError(Platform::kResultOutOfMemory, "Failed to create vertex buffer.");
      DebugPrintf("%s\n", mpBufferMessage);
      buffer = nullptr;
    }
    slot.mpBuffer = buffer;
    slot.mVertexCount = 0;
  }
  mppSources[mCount++] = source;
  return true;
}

void StripRenderer::Remove(void* source) {
  const int32_t at = Find(source);
  if (at < 0) return;
  // Only the source pointers move, not the vertices. With A, B and C registered, removing A puts B
  // in slot 0 and C in slot 1, and buffer 2 goes. Slots 0 and 1 hold their former contents until
  // Build writes them again.
  for (int32_t i = at; i + 1 < mCount; ++i) mppSources[i] = mppSources[i + 1];
  --mCount;
  mppSources[mCount] = nullptr;
  mpSlots[mCount].Release();
}

void StripRenderer::Disable(void* source) {
  // SetEnabled casts the untyped pointer and writes through it, so only a registered source may
  // reach it.
  if (Find(source) >= 0) SetEnabled(source, 0);
}
void StripRenderer::Enable(void* source) {
  if (Find(source) >= 0) SetEnabled(source, 1);
}

// Null when the slot has no buffer or the lock fails; the Build methods then leave that source out
// and go on with the next.
ImmediateVertex* StripRenderer::LockSlot(int32_t slot) {
  Platform::VertexBuffer* buffer = mpSlots[slot].mpBuffer;
  if (buffer == nullptr) return nullptr;
  void* memory = nullptr;
  if (Platform::Failed(buffer->Lock(0, 0, &memory, 0))) return nullptr;
  return static_cast<ImmediateVertex*>(memory);
}

// Checked against the capacity, not the count, so a buffer that outlived its registration can
// still be read.
const ImmediateVertex* StripRenderer::GetVertices(int32_t slot) const {
  if (slot < 0 || slot >= mCapacity || mpSlots[slot].mpBuffer == nullptr) return nullptr;
  return reinterpret_cast<const ImmediateVertex*>(mpSlots[slot].mpBuffer->Data());
}

void StripRenderer::Render() {
  Platform::GraphicsDevice* device = Renderer::GetDevice();
  if (device == nullptr || mCount == 0) return;
  Renderer::SetTexture(0, mpTexture != nullptr ? mpTexture : Renderer::GetWhiteTexture());
  ImmediateSetup::SelectWorld(PixelShaderTable::kSlotSprite);
  Renderer::SetCullMode(Platform::kCullNone);
  Renderer::SetZFunc(0, Platform::kCmpLessEqual);
  if (Additive()) {
    Renderer::SetTextureAddress(0, Platform::kAddressMirror, Platform::kAddressClamp, Platform::kAddressWrap);
    // Without z writes the crossing sheets and ribbons of a strip do not hide one another.
    Renderer::DisableZWrite();
    Renderer::SetBlendAddAlpha();
  } else {
    Renderer::SetTextureAddress(0, Platform::kAddressWrap, Platform::kAddressClamp, Platform::kAddressWrap);
  }
  for (int32_t i = 0; i < mCount; ++i) {
    if (mpSlots[i].mpBuffer == nullptr) continue;
    // The count is read again here, and DrawSource works out from it where each sheet starts. It
    // must equal the count Build used: a point added in between would shift the starts away from
    // the vertices written.
    const int32_t n = PointCount(mppSources[i]);
    if (n < 4) continue;
    device->SetStreamSource(0, mpSlots[i].mpBuffer, kStride);
    DrawSource(i, n);
  }
  // Puts culling back for what is drawn next; the additive kinds also get blending switched off
  // and z writes back on.
  Renderer::SetCullMode(Platform::kCullCw);
  Renderer::SetColorOp(0, Platform::kTopModulate);
  if (Additive()) {
    RenderState::DisableAlphaBlend();
    Renderer::EnableZWrite();
  }
  ImmediateSetup::Done();
}

// ---- Fire strips ----

FireStripRenderer::FireStripRenderer()
    : StripRenderer(kCapacity, kVertices, "Levels/shared/Textures/ZorvexFireTrail",
                    "Failed to create Zorvex Fire vertex buffer!") {}

void FireStripRenderer::SetEnabled(void* source, uint32_t enabled) {
  static_cast<FireStripSource*>(source)->mbEnabled = enabled;
}

// The clamp bounds both the reads from the ring and the writes to the buffer: 75 points at 8
// vertices each are exactly the 600 of kVertices.
int32_t FireStripRenderer::PointCount(const void* source) const {
  return std::clamp(static_cast<const FireStripSource*>(source)->mCount, 0, FireStripSource::kPoints);
}

void FireStripRenderer::Build(float) {
  for (int32_t i = 0; i < mCount; ++i) {
    const FireStripSource& ring = *static_cast<const FireStripSource*>(mppSources[i]);
    if (ring.mbEnabled == 0) continue;
    ImmediateVertex* out = LockSlot(i);
    if (out == nullptr) continue;
    const int32_t n = PointCount(&ring);
    // The ring's indices come from outside this file: kept in range.
    const int32_t start =
        ((ring.mOldest % FireStripSource::kPoints) + FireStripSource::kPoints) % FireStripSource::kPoints;
    // The sheets are written one after the other, 2 * n vertices each, which is the layout
    // DrawSource relies on.
    for (const auto& sheet : kFireSheets) {
      for (int32_t k = 0; k < n; ++k) {
        const FireTrailPoint& p = ring.mPoints[(start + k) % FireStripSource::kPoints];
        // A gap point keeps its vertices and only turns transparent, so the sheet stays one
        // unbroken strip and the break shows as a fade.
        const uint32_t colour = Argb(p.mbGap != 0 ? 0.0f : p.mAlpha, 1.0f, 1.0f, 1.0f);
        SetVertex(*out++, p.mPosition + p.mSide * (sheet[0] * p.mWidth), p.mSide, colour, p.mU, ring.mLowerV);
        SetVertex(*out++, p.mPosition + cVector3{0.0f, p.mHeight, 0.0f} + p.mSide * (sheet[1] * p.mWidth), p.mSide,
                  colour, p.mU, ring.mUpperV);
      }
    }
    mpSlots[i].mVertexCount = 8 * n;
    if (mbFlamesSaid == 0 && n >= 4) {
      mbFlamesSaid = 1;
      DebugTrace("Fire strips: ring %d built with %d points\n", static_cast<int>(i), static_cast<int>(n));
    }
  }
}

// A strip of 2 * n vertices has 2 * n - 2 triangles. With 10 points the sheets start at 0, 20, 40
// and 60 and have 18 triangles each.
void FireStripRenderer::DrawSource(int32_t, int32_t n) {
  for (int32_t sheet = 0; sheet < 4; ++sheet)
    Renderer::GetDevice()->DrawVertices(Platform::kPrimitiveTriangleStrip, static_cast<uint32_t>(2 * n * sheet),
                                        static_cast<uint32_t>(2 * n - 2));
}

// ---- Rope strips ----

RopeStripRenderer::RopeStripRenderer()
    : StripRenderer(kCapacity, kVertices, "Levels/shared/Textures/Rope2",
                    "Failed to create Zorvex Fire vertex buffer!") {}

// The buffer is sized for 17 points of 4 vertices, 68 in all, so kPointCount must not grow past 17
// unless kVertices grows with it.
int32_t RopeStripRenderer::PointCount(const void* source) const {
  return std::clamp(static_cast<const StripPointArray*>(source)->mAddCount, 0, StripPointArray::kPointCount);
}

void RopeStripRenderer::Build(float) {
  const uint32_t grey = Argb(1.0f, 0.5f, 0.5f, 0.5f);
  for (int32_t i = 0; i < mCount; ++i) {
    const StripPointArray& strip = *static_cast<const StripPointArray*>(mppSources[i]);
    ImmediateVertex* out = LockSlot(i);
    if (out == nullptr) continue;
    const int32_t n = PointCount(&strip);
    const float topV = strip.mRendererValues[0];
    const float bottomV = strip.mRendererValues[1];
    // The upright ribbon, widened along world up; the loop after it lays the second one across the
    // rope, along each point's side vector.
    for (int32_t k = 0; k < n; ++k) {
      const StripPointArray::Point& p = strip.mPoints[k];
      SetVertex(*out++, p.mPosition - cVector3{0.0f, kRopeHalfWidth, 0.0f}, p.mSide, grey, p.mTexture, bottomV);
      SetVertex(*out++, p.mPosition + cVector3{0.0f, kRopeHalfWidth, 0.0f}, p.mSide, grey, p.mTexture, topV);
    }
    for (int32_t k = 0; k < n; ++k) {
      const StripPointArray::Point& p = strip.mPoints[k];
      SetVertex(*out++, p.mPosition - p.mSide * kRopeHalfWidth, p.mSide, grey, p.mTexture, bottomV);
      SetVertex(*out++, p.mPosition + p.mSide * kRopeHalfWidth, p.mSide, grey, p.mTexture, topV);
    }
    mpSlots[i].mVertexCount = 4 * n;
  }
}

void RopeStripRenderer::DrawSource(int32_t, int32_t n) {
  for (int32_t ribbon = 0; ribbon < 2; ++ribbon)
    Renderer::GetDevice()->DrawVertices(Platform::kPrimitiveTriangleStrip, static_cast<uint32_t>(2 * n * ribbon),
                                        static_cast<uint32_t>(2 * n));
}

// ---- Light trails ----

cLightTrail::cLightTrail()
    : StripRenderer(kCapacity, kVertices, "Levels/shared/Textures/VehicleLightTrail",
                    "Failed to create vehicle light trail vertex buffer!") {}

void cLightTrail::SetEnabled(void* source, uint32_t enabled) {
  static_cast<LightTrailHistory*>(source)->mbEnabled = enabled;
}

int32_t cLightTrail::PointCount(const void* source) const {
  return std::clamp(static_cast<const LightTrailHistory*>(source)->mCount, 0, LightTrailHistory::kEntries);
}

void cLightTrail::ClearHistories() {
  for (int32_t i = 0; i < mCount; ++i) static_cast<LightTrailHistory*>(mppSources[i])->Clear();
}

void cLightTrail::Build(float) {
  // The scene pass of the viewport being drawn calls Build: its view is the
  // renderer's current one.
  LightTrailView view;
  view.mEye = Renderer::gView.eye;
  view.mView = Renderer::gView.rotation;
  // Each call serves one viewport and moves the cursor on, so Build has to run once per viewport
  // and in the same order every frame. With two viewports the cursor goes 0, 1, 0, 1; with no
  // sources it returns to 0.
  const int32_t viewport = mViewportCursor;
  BuildForView(view, viewport);
  int32_t viewports = 1;
  for (int32_t i = 0; i < mCount; ++i)
    viewports = std::max(viewports, static_cast<LightTrailHistory*>(mppSources[i])->mViewportCount);
  mViewportCursor = (mViewportCursor + 1) % viewports;
}

void cLightTrail::BuildForView(const LightTrailView& view, int32_t viewport) {
  const int32_t vp = std::clamp(viewport, 0, LightTrailHistory::kMaxViewports - 1);
  const cMatrix33& m = view.mView;
  // The view matrix is a rotation: its inverse is its transpose.
  const cMatrix33 inverse = m.GetTranspose();
  const cVector3 f = m.row[2];
  cVector3 flat{f.x, 0.0f, f.z};
  // Looking straight up or down leaves nothing to normalise. The side vector is then zero and the
  // ribbon across has no width for points computed in that view.
  if (flat.LengthSquared() > 0.0f) flat *= 1.0f / flat.Length();
  const cVector3 side = cVector3{0.0f, 1.0f, 0.0f}.Cross(flat) * inverse;
  constexpr int32_t kN = LightTrailHistory::kEntries;
  for (int32_t s = 0; s < mCount; ++s) {
    LightTrailHistory& h = *static_cast<LightTrailHistory*>(mppSources[s]);
    if (h.mbEnabled == 0) continue;
    const int32_t count = PointCount(&h);
    for (int32_t k = 0; k < count; ++k) {
      LightTrailHistory::Entry& e = h.mEntries[(h.mTail + k) % kN];
      LightTrailHistory::View& r = e.mViews[vp];
      // A point is turned into camera space once per viewport, with the camera of that moment, and
      // then kept. Later builds carry it along with the camera, which is what holds the trail in
      // place on the screen.
      if (r.mbComputed != 0) continue;
      r.mPosition = (e.mPosition - view.mEye) * inverse;
      r.mSide = side;
      // Width factor from how the light points against the view direction, for a unit direction: 1
      // when it faces the camera, 0.45 when it is side-on, and 0 when it points away, where the
      // formula gives -0.1 and is clamped.
      r.mFacing = std::max(0.0f, 1.0f - (e.mDirection.Dot(f) + 1.0f) * 0.55f);
      r.mbComputed = 1;
    }
    // Fade from the newest back: the first two full, then each loses its
    // distance from the one before, and no more than 1 − i/9.
    const LightTrailHistory::View* previous = nullptr;
    // Redone on every build, unlike the positions, because each push changes a point's place in
    // the order. At i = 2 with a step of 0.1, the smaller of 0.9 and 1 - 2/9 gives 0.78; at i = 9
    // the limit is already 0.
    for (int32_t i = 0; i < count; ++i) {
      LightTrailHistory::View& r = h.mEntries[(h.mTail + count - 1 - i + kN) % kN].mViews[vp];
      if (i < 2) {
        r.mAlpha = 1.0f;
      } else {
        const float step = (r.mPosition - previous->mPosition).Length();
        r.mAlpha = std::max(0.0f, std::min(previous->mAlpha - step, 1.0f - static_cast<float>(i) / 9.0f));
      }
      previous = &r;
    }
    // Locked only now, so the positions above are fixed at the right moment even when the slot has
    // no buffer.
    ImmediateVertex* out = LockSlot(s);
    if (out == nullptr) continue;
    const float alphaScale = h.mColour.a;
    auto colourOf = [&](const LightTrailHistory::View& r) {
      return Argb(alphaScale * r.mAlpha, h.mColour.r, h.mColour.g, h.mColour.b);
    };
    // The two end points take the outer parts of the texture, 0 to 0.45 and 0.55 to 1, and the
    // points between share the narrow middle, so the caps do not stretch with the trail's length.
    auto uv = [&](int32_t k, int32_t end, float& u0, float& v0, float& u1, float& v1) {
      if (k == 0) {
        u0 = 0.0f, v0 = 0.0f, u1 = 0.45f, v1 = 1.0f;
      } else if (k == end) {
        u0 = 0.55f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
      } else {
        u0 = 0.45f, v0 = 0.0f, u1 = 0.55f, v1 = 1.0f;
      }
    };
    const cVector3 up{0.0f, kLightHalfWidth, 0.0f};
    for (int32_t pass = 0; pass < 2; ++pass) {
      for (int32_t k = 0; k < count; ++k) {
        const LightTrailHistory::View& r = h.mEntries[(h.mTail + k) % kN].mViews[vp];
        float u0, v0, u1, v1;
        uv(k, count - 1, u0, v0, u1, v1);
        // The current view matrix turns the stored camera-space vectors back into world space, the
        // space the vertices are drawn in.
        const cVector3 normal = r.mSide * m;
        cVector3 a, b;
        // The first ribbon is widened along world up after that turn and stays upright however the
        // camera tilts. The second is widened in camera space before it, so its width turns with
        // the camera.
        if (pass == 0) {
          a = r.mPosition * m + up * r.mFacing + view.mEye;
          b = r.mPosition * m - up * r.mFacing + view.mEye;
        } else {
          a = (r.mPosition + r.mSide * (kLightHalfWidth * r.mFacing)) * m + view.mEye;
          b = (r.mPosition - r.mSide * (kLightHalfWidth * r.mFacing)) * m + view.mEye;
        }
        SetVertex(*out++, a, normal, colourOf(r), u0, v0);
        SetVertex(*out++, b, normal, colourOf(r), u1, v1);
      }
    }
    mpSlots[s].mVertexCount = 4 * count;
  }
}

// Two ribbons of 2 * n vertices, in the order the two passes of BuildForView wrote them.
void cLightTrail::DrawSource(int32_t, int32_t n) {
  for (int32_t ribbon = 0; ribbon < 2; ++ribbon)
    Renderer::GetDevice()->DrawVertices(Platform::kPrimitiveTriangleStrip, static_cast<uint32_t>(2 * n * ribbon),
                                        static_cast<uint32_t>(2 * n - 2));
}
