// The renderers' common part and the face-me renderers (see
// ParticleRenderers.h).
#include "particles/ParticleRenderers.h"

#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "particles/cParticleSystem.h"
#include "render/device/Device.h"
#include "render/image/Image.h"
#include "render/shader/Shader.h"
#include "render/sprite/Sprite.h"
#include "render/texstore/Texstore.h"
#include "render/view/View.h"

namespace {

// The face-me batch shared by every cRendererSimpleFaceme.
struct FaceMeBatch {
  // Both arrays exist or neither does: Allocate frees the pair when one of them fails. That is why
  // Allocate can test mpPositions alone and AddSprite can test mpSprites alone.
  cVector3* mpPositions = nullptr;
  FaceMeSprite* mpSprites = nullptr;
  uint32_t mCount = 0;

  bool Allocate() {
    if (mpPositions != nullptr) return true;
    mpPositions = new (std::nothrow) cVector3[cRendererSimpleFaceme::kFaceMeBatchSprites];
    mpSprites = new (std::nothrow) FaceMeSprite[cRendererSimpleFaceme::kFaceMeBatchSprites];
    if (mpPositions != nullptr && mpSprites != nullptr) return true;
    // Drops the half that succeeded. Otherwise the next call would see mpPositions set and report
    // a batch that has no sprite array.
    Free();
    return false;
  }
  void Free() {
    delete[] mpPositions;
    delete[] mpSprites;
    mpPositions = nullptr;
    mpSprites = nullptr;
    mCount = 0;
  }
};
FaceMeBatch gBatch;

// Made before main and kept for the life of the program (never freed, so
// that no exit-time destructor runs after the heap is gone).
const TextureBox* MakeMissingBox() {
  auto* box = new (std::nothrow) TextureBox();
  if (box == nullptr) return nullptr;
  box->SetName("missing", 7);
  // When the points cannot be allocated the box is still returned, so ReadCommon checks
  // mPointCount on this box too before it reads corner 2.
  if (box->AllocFrames(4)) {
    box->SetFrame(0, cUV(0.0f, 0.0f));
    box->SetFrame(1, cUV(0.0f, 1.0f));
    box->SetFrame(2, cUV(1.0f, 1.0f));
    box->SetFrame(3, cUV(1.0f, 0.0f));
  }
  box->mKind = TextureBox::kKindArea;
  box->mWidth = 1.0f;
  box->mHeight = 1.0f;
  box->SetPivot(cVector2(0.5f, 0.5f));
  return box;
}
const TextureBox* gpMissingBox = MakeMissingBox();

// The whole texture, should the missing box itself be missing.
constexpr ParticleFrame kWholeTexture{};

// Frames may hold no texture, and the texture manager may not exist when a renderer is destroyed,
// so both are tested.
void FreeFrameTexture(cTexture* texture) {
  if (texture != nullptr && GetTextureManager() != nullptr) GetTextureManager()->FreeTexture(texture);
}

}  // namespace

const TextureBox* GetMissingParticleBox() { return gpMissingBox; }

// ---- Common part ------------------------------------------------------------------------------

cParticleRendererCommon::~cParticleRendererCommon() { ReleaseFrames(); }

// Every frame took its own reference through LoadTexture, so the texture they share is freed once
// per frame. Zeroing the count makes a second call do nothing, which matters because the
// destructor runs this again after a failed read.
void cParticleRendererCommon::ReleaseFrames() {
  for (int32_t i = 0; i < mFrameCount; ++i) FreeFrameTexture(mpFrames[i].mpTexture);
  mpFrames.Reset();
  mFrameCount = 0;
}

bool cParticleRendererCommon::ReadCommon(cParticleSystem* system, cSerialiser* serialiser, bool spark) {
  using namespace ParticleChannel;
  char index[kNameBytes], position[kNameBytes], angle[kNameBytes], width[kNameBytes], height[kNameBytes],
      colour[kNameBytes], fade[kNameBytes];
  // Names go to local buffers first and are bound only after the frames have been accepted.
  ReadChannelName(serialiser, "IndexName", kIndex, index);
  ReadChannelName(serialiser, "PositionName", kPosition, position);
  ReadChannelName(serialiser, "AngleName", kAngle, angle);
  ReadChannelName(serialiser, "WidthName", kWidth, width);
  ReadChannelName(serialiser, "HeightName", kHeight, height);
  ReadChannelName(serialiser, "ColourName", kColour, colour);
  ReadChannelName(serialiser, "FadeName", kFade, fade);
  int32_t blendMode = 0;
  serialiser->Serialise("BlendMode", &blendMode, 0, static_cast<int32_t>(kBlendModeCount) - 1);

  // The frames.
  const int count = serialiser->CountChildren("ParticleInfo");
  // Refused before ReleaseFrames, so frames from an earlier read stay as they were.
  if (count > kMaxFrames) {
    DebugPrintf("Particle renderer: %d ParticleInfo elements, at most %d; refused\n", count,
                static_cast<int>(kMaxFrames));
    return false;
  }
  if (!serialiser->BeginObject("ParticleInfo", cSerialiser::kObjectPlain)) return false;
  ReleaseFrames();
  // Asks for at least one element, so a null result means only that memory ran out. An empty list
  // is refused further down by the mFrameCount test.
  mpFrames.Reset(new (std::nothrow) ParticleFrame[count > 0 ? count : 1]);
  bool ok = mpFrames != nullptr;
  // The walk is bounded by the count that sized the array as well as by the siblings, so
  // mFrameCount cannot pass the end of mpFrames.
  for (bool more = ok && serialiser->FirstSibling("ParticleInfo"); more && mFrameCount < count;
       more = serialiser->NextSibling("ParticleInfo")) {
    char textureName[kTextureNameBytes] = "INVALID", boxName[kTextureNameBytes] = "INVALID";
    serialiser->SerialiseText("Texture", textureName, sizeof textureName);
    serialiser->SerialiseText("Box", boxName, sizeof boxName);
    // The frame is counted before its texture is loaded, so ReleaseFrames covers it if a later
    // step fails.
    ParticleFrame& frame = mpFrames[mFrameCount++];
    if (GetTextureManager() != nullptr) {
      frame.mpTexture = GetTextureManager()->LoadTexture(textureName, kImageFormatAuto, 1, 0, -1);
      if (frame.mpTexture == nullptr)
        frame.mpTexture = GetTextureManager()->LoadTexture(nullptr, kImageFormatAuto, 1, 0, -1);
    }
    const TextureBox* box = frame.mpTexture != nullptr ? frame.mpTexture->FindBox(boxName) : nullptr;
    // Corner 2 is the far corner: a box of fewer points cannot frame a quad.
    if (box == nullptr || box->mPointCount < 3) box = GetMissingParticleBox();
    // Corners 0 and 2 are opposite, so they alone give the rectangle. The missing box has (0, 0)
    // and (1, 1) there, which yields U 0 to 1 and V 0 to 1.
    if (box != nullptr && box->mPointCount >= 3) {
      frame.mUMin = box->mpPoints[0].u;
      frame.mVMin = box->mpPoints[0].v;
      frame.mUMax = box->mpPoints[2].u;
      frame.mVMax = box->mpPoints[2].v;
    } else {
      frame.mUMin = kWholeTexture.mUMin;
      frame.mVMin = kWholeTexture.mVMin;
      frame.mUMax = kWholeTexture.mUMax;
      frame.mVMax = kWholeTexture.mVMax;
    }
  }
  serialiser->EndObject("ParticleInfo");
  // BeginCommon sets only frame 0's texture for the whole draw, so a frame with another texture
  // would show the wrong image. Frames that all lack a texture compare equal and pass; they are
  // drawn with the white texture.
  for (int32_t i = 1; ok && i < mFrameCount; ++i) ok = mpFrames[i].mpTexture == mpFrames[0].mpTexture;
  // At least one frame is required: with a count of 0, ClampFrame would return -1 and Render would
  // index mpFrames with it.
  ok = ok && mFrameCount > 0;

  // Each bind runs only while ok holds, so the first channel that fails ends the binding and the
  // whole read.
  ok = ok && system->BindChannel(mIndex, index, kChannelS32);
  ok = ok && system->BindChannel(mAngle, angle, kChannelF32);
  ok = ok && system->BindChannel(mWidth, width, kChannelF32);
  // A streak has no height: its key is read and does nothing.
  ok = ok && (spark || system->BindChannel(mHeight, height, kChannelF32));
  ok = ok && system->BindChannel(mColour, colour, kChannelARGB);
  ok = ok && system->BindChannel(mFade, fade, kChannelF32);
  ok = ok && system->BindChannel(mPosition, spark ? kPosition : position, kChannelVector3);
  if (!ok) {
    ReleaseFrames();
    return false;
  }
  // Stored only on success; a failed read leaves the earlier blend mode in place.
  mBlendMode = blendMode;
  return true;
}

void cParticleRendererCommon::BeginCommon() {
  RenderState::EnableAlphaBlend();
  Renderer::DisableZWrite();
  SetWorldMatrixConstants(Renderer::GetViewProjection());
  Renderer::SetBlendMode(0, static_cast<uint32_t>(mBlendMode));
  cTexture* texture = mFrameCount > 0 ? mpFrames[0].mpTexture : nullptr;
  Renderer::SetTexture(0, texture != nullptr ? texture : Renderer::GetWhiteTexture());
}

// ---- Face-me renderers ------------------------------------------------------------------------

bool cRendererFacemeBase::Read(cParticleSystem* system, cSerialiser* serialiser) {
  if (!ReadCommon(system, serialiser, false)) return false;
  // No real frame is -1, so the first particle drawn after a read copies its UV rectangle into
  // mSprite.
  mLastFrame = -1;
  mSprite = ParticleSprite{};
  mSprite.mUMax = mSprite.mVMax = 1.0f;
  // The system has not taken the renderer in this case. Returning false lets the loader's ReadPart
  // delete it.
  if (!system->SetRenderer(this)) {
    ReleaseFrames();
    return false;
  }
  return true;
}

// Only alpha is scaled by the fade. Colour 0xFFFF0000 with fade 0.5 gives alpha 1.0 * 0.5 * 255 =
// 127.5, truncated to 0x7F, so the result is 0x7FFF0000.
uint32_t cRendererFacemeBase::FadedColour(uint32_t colour, float fade) {
  const float a = static_cast<float>((colour >> 24) & 0xFF) / 255.0f * fade;
  const float r = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
  const float g = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
  const float b = static_cast<float>(colour & 0xFF) / 255.0f;
  return ParticleLowByte(a * 255.0f) << 24 | ParticleLowByte(r * 255.0f) << 16 | ParticleLowByte(g * 255.0f) << 8 |
         ParticleLowByte(b * 255.0f);
}

void cRendererFacemeBase::BeginRender(int32_t liveCount) {
  BeginCommon();
  // These fields are the same for every particle of the draw, so they are set once here and Render
  // fills in only what varies. BeginStage comes last, when the device state and the sprite are
  // ready.
  mSprite.mpTexture = mFrameCount > 0 ? mpFrames[0].mpTexture : nullptr;
  mSprite.mOffsetX = 0.0f;
  mSprite.mOffsetY = 0.0f;
  mSprite.mBlendMode = mBlendMode;
  BeginStage(liveCount);
}

void cRendererFacemeBase::Render(cParticleIterator& iterator) {
  cParticleSystem* system = iterator.System();
  BeginRender(system != nullptr ? system->GetLiveCount() : 0);
  for (; iterator.Record() != nullptr; iterator.Next()) {
    char* r = iterator.Record();
    // A particle's index can be any integer, so it is clamped before it reaches mpFrames. With 4
    // frames, index 7 draws frame 3 and index -2 draws frame 0.
    const int32_t frame = ClampFrame(cFieldLayout::Field<int32_t>(r, mIndex));
    // The UV rectangle stays in mSprite between particles, and between Render calls, so it is
    // copied only when the frame changes. Code that alters those four values elsewhere must also
    // reset mLastFrame.
    if (frame != mLastFrame) {
      const ParticleFrame& f = mpFrames[frame];
      mSprite.mUMin = f.mUMin;
      mSprite.mVMin = f.mVMin;
      mSprite.mUMax = f.mUMax;
      mSprite.mVMax = f.mVMax;
      mLastFrame = frame;
    }
    mSprite.mPosition = cFieldLayout::Field<cVector3>(r, mPosition);
    mSprite.mAngle = cFieldLayout::Field<float>(r, mAngle);
    mSprite.mWidth = cFieldLayout::Field<float>(r, mWidth);
    mSprite.mHeight = cFieldLayout::Field<float>(r, mHeight);
    mSprite.mColour = FadedColour(cFieldLayout::Field<uint32_t>(r, mColour), cFieldLayout::Field<float>(r, mFade));
    AddSprite(mSprite);
  }
  EndRender();
}

// This empties the batch for all renderers of the class, not just this one. The others get it back
// from Allocate in their next BeginStage.
cRendererSimpleFaceme::~cRendererSimpleFaceme() { gBatch.Free(); }

uint32_t cRendererSimpleFaceme::GetBatchCount() { return gBatch.mCount; }

void cRendererSimpleFaceme::BeginStage(int32_t liveCount) {
  gBatch.mCount = 0;
  // The result is not needed: after a failed allocation AddSprite finds mpSprites null and drops
  // every sprite.
  if (liveCount > 0) gBatch.Allocate();
}

void cRendererSimpleFaceme::AddSprite(const ParticleSprite& sprite) {
  // Sprites are taken in the iterator's order until the batch is full; the 201st and later ones
  // are dropped.
  if (gBatch.mpSprites == nullptr || gBatch.mCount >= kFaceMeBatchSprites) return;
  gBatch.mpPositions[gBatch.mCount] = sprite.mPosition;
  // Position and sprite share one index, so the count moves on only after the position has been
  // stored.
  FaceMeSprite& out = gBatch.mpSprites[gBatch.mCount++];
  // The face-me drawing spans half of each size either side of the centre.
  out.mHalfWidth = sprite.mWidth;
  out.mHalfHeight = sprite.mHeight;
  out.mOffsetX = sprite.mOffsetX;
  out.mOffsetY = sprite.mOffsetY;
  out.mColour = sprite.mColour;
  // The corners run left to right, upper row first: (min, min), (max, min), (min, max), (max,
  // max). This differs from the order of a TextureBox, which goes round the rectangle.
  out.mUV[0][0] = sprite.mUMin;
  out.mUV[0][1] = sprite.mVMin;
  out.mUV[1][0] = sprite.mUMax;
  out.mUV[1][1] = sprite.mVMin;
  out.mUV[2][0] = sprite.mUMin;
  out.mUV[2][1] = sprite.mVMax;
  out.mUV[3][0] = sprite.mUMax;
  out.mUV[3][1] = sprite.mVMax;
  // Slots are reused from draw to draw, so the constant fields are written as well.
  out.mFlags = 0;
  out.mScale = 0.0f;
  out.mDistanceOffset = 0.0f;
  out.mFadeDistance = 0.0f;
  out.mAngle = sprite.mAngle;
}

void cRendererSimpleFaceme::EndRender() {
  // The count also stays 0 when the batch could not be allocated, so null arrays are not passed
  // on.
  if (gBatch.mCount > 0) Renderer::DrawFaceMeSprites(gBatch.mpPositions, gBatch.mpSprites, gBatch.mCount);
  gBatch.mCount = 0;
  Renderer::SetDefaultRenderStates();
}

void cRendererFlatFaceme::EndRender() { Renderer::SetDefaultRenderStates(); }
