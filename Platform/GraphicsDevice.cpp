// The graphics device stand-in: creation, buffers and present, states,
// resources and bindings, programs, draws (vertex fetch, the vertex program
// and primitive assembly; the rasteriser does the rest), visibility tests,
// the call log and the front buffer.
#include "Platform/GraphicsDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "Platform/GraphicsImage.h"
#include "Platform/GraphicsRaster.h"
#include "Platform/System.h"

namespace Platform {

namespace {

// One countdown for each GraphicsFault, indexed by its enumerator value, with 0 meaning disarmed.
// Nothing checks the index, so a further enumerator needs a further entry here. These globals are
// shared by the whole process, not kept per device.
uint32_t gFaults[3] = {0, 0, 0};
DeviceCaps gCapsOverride;
// Tells whether gCapsOverride counts. The struct keeps its last contents after the override is
// taken away, so it must not be read while this is false.
bool gHaveCapsOverride = false;
DisplayBackend* gDefaultBackend = nullptr;

// Counts one use of a fault point and reports whether this is the use that fails. A countdown of 3
// lets two calls through (3 to 2, 2 to 1) and fails the third as it reaches 0. It is then
// disarmed, so each injection fails once.
bool TakeFault(GraphicsFault fault) {
  uint32_t& countdown = gFaults[static_cast<uint32_t>(fault)];
  if (countdown == 0) return false;
  return --countdown == 0;
}

// Colour as stored in a render-target format (16-bit formats truncate).
uint32_t EncodeColour(Format format, uint32_t c) {
  // The input is ARGB with eight bits a channel. For example 0xFF8040C0 in R5G6B5 keeps 16, 16 and
  // 24 of red, green and blue, which gives 0x8000 | 0x0200 | 0x0018 = 0x8218.
  const uint32_t a = c >> 24, r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
  switch (format) {
    case kFormatR5G6B5:
    case kFormatLinR5G6B5: return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
    case kFormatA1R5G5B5:
    case kFormatLinA1R5G5B5:
    case kFormatX1R5G5B5:
    // One bit of alpha is left, set from 128 upwards. The X1 formats share this line, so their
    // unused top bit follows alpha too.
    case kFormatLinX1R5G5B5: return (a >= 128 ? 0x8000u : 0u) | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
    case kFormatA4R4G4B4:
    case kFormatLinA4R4G4B4: return (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4);
    default: return c;
  }
}

// Bits of the stored value that the clear's channel flags select.
uint32_t ClearMask(Format format, uint32_t flags) {
  // The mask is built as if it were a colour with full channels, so EncodeColour can move it into
  // a 16-bit layout. Green alone is 0x0000FF00 and becomes 0x07E0 in R5G6B5. Alpha alone becomes 0
  // there, which Clear takes as no colour to clear.
  uint32_t argb = 0;
  if (flags & kClearTargetA) argb |= 0xFF000000u;
  if (flags & kClearTargetR) argb |= 0x00FF0000u;
  if (flags & kClearTargetG) argb |= 0x0000FF00u;
  if (flags & kClearTargetB) argb |= 0x000000FFu;
  if (BytesPerPixel(format) == 4) return argb;
  // A 16-bit channel is cleared when its flag is set.
  return EncodeColour(format, argb);
}

bool ValidParameters(const PresentParameters& p) {
  // The plain size is bounded before line-ups with the sample scale are tried below, so the
  // products there stay small and cannot wrap.
  if (p.backBufferWidth == 0 || p.backBufferHeight == 0 || p.backBufferWidth > kMaxTextureSize ||
      p.backBufferHeight > kMaxTextureSize || !IsRenderTargetFormat(p.backBufferFormat))
    return false;
  if (p.enableAutoDepthStencil && !IsDepthFormat(p.autoDepthStencilFormat)) return false;
  // The sample scale sits in two four-bit fields, across in the high one and down in the low one,
  // so 0x21 is two across and one down. A field of 0 counts as 1. The limit applies to the
  // enlarged buffer, since that is what CreateBuffers allocates.
  const uint32_t sx = (p.multiSampleType >> 4) & 15, sy = p.multiSampleType & 15;
  if (sx > 4 || sy > 4 || p.backBufferWidth * (sx ? sx : 1) > kMaxTextureSize ||
      p.backBufferHeight * (sy ? sy : 1) > kMaxTextureSize)
    return false;
  return true;
}

}  // namespace

// ---- Free functions ---------------------------------------------------------------

const char* ResultText(Result result) {
  switch (result) {
    case kResultOk: return "No error";
    case kResultOutOfMemory: return "Out of memory";
    case kResultInvalidArgument: return "Invalid argument";
    case kResultInvalidCall: return "Invalid call";
    case kResultNotAvailable: return "Not available";
    case kResultTestIncomplete: return "Visibility test incomplete";
    case kResultInvalidData: return "Invalid data";
    // Codes of zero and above that have no text of their own still read as success, and negative
    // ones as errors.
    default: return result >= 0 ? "Success" : "Unknown error";
  }
}

const char* DeviceCallName(DeviceCall call) {
  // The names are looked up by enumerator value, so their order must be that of DeviceCall. A call
  // added in the middle of the enum without its name here shifts the text of the calls after it.
  static const char* const kNames[] = {"Reset",
                                       "Present",
                                       "PersistDisplay",
                                       "SetRenderTarget",
                                       "SetViewport",
                                       "Clear",
                                       "SetRenderState",
                                       "SetTextureStageState",
                                       "SetTransform",
                                       "SetTexture",
                                       "SetPalette",
                                       "SetStreamSource",
                                       "SetIndices",
                                       "SetVertexShader",
                                       "SetVertexShaderConstant",
                                       "SetPixelShader",
                                       "DrawVertices",
                                       "DrawIndexedVertices",
                                       "DrawVerticesUP",
                                       "DrawIndexedVerticesUP",
                                       "BeginVisibilityTest",
                                       "EndVisibilityTest",
                                       "SetGammaRamp",
                                       "CreateTexture",
                                       "CreateSurface",
                                       "CreateVertexBuffer",
                                       "CreateIndexBuffer",
                                       "CreatePalette",
                                       "CreateVertexShader",
                                       "CreatePixelShader",
                                       "CopyRects"};
  const uint32_t i = static_cast<uint32_t>(call);
  // The bound comes from the table itself, so a value past its end gives "?" instead of a read
  // outside the array.
  return i < sizeof kNames / sizeof kNames[0] ? kNames[i] : "?";
}

// Replaces whatever countdown was running: 1 fails the next use of that point, and 0 disarms it.
void InjectGraphicsFault(GraphicsFault fault, uint32_t countdown) { gFaults[static_cast<uint32_t>(fault)] = countdown; }

// The caps are copied, so the caller's struct may go afterwards. Null goes back to the default
// DeviceCaps.
void SetGraphicsCapsOverride(const DeviceCaps* caps) {
  gHaveCapsOverride = caps != nullptr;
  if (caps) gCapsOverride = *caps;
}

// CreateGraphicsDevice copies this pointer into the new device, so a change here does not reach a
// device that already exists. The backend is not owned: the device's destructor leaves it alone.
void SetDefaultDisplayBackend(DisplayBackend* backend) { gDefaultBackend = backend; }

Result GetAdapterCaps(uint32_t adapter, DeviceCaps* out) {
  // Bad arguments are turned away first and so do not use up a step of an injected fault.
  if (!out || adapter != 0) return kResultInvalidCall;
  if (TakeFault(GraphicsFault::Caps)) return kResultNotAvailable;
  *out = gHaveCapsOverride ? gCapsOverride : DeviceCaps{};
  return kResultOk;
}

// Builds the device in stages: the object, its tables and rasteriser, the buffers, then the
// default states. The caller's pointer stays null until the last stage has succeeded, so a failed
// call never hands out a half-built device.
Result CreateGraphicsDevice(uint32_t adapter, uint32_t behaviourFlags, const PresentParameters& params,
                            GraphicsDevice** out) {
  if (!out) return kResultInvalidCall;
  *out = nullptr;
  if (adapter != 0 || !ValidParameters(params)) {
    DebugOutput("GraphicsDevice: refused device parameters\n");
    return kResultInvalidCall;
  }
  if (TakeFault(GraphicsFault::DeviceCreation)) return kResultNotAvailable;
  GraphicsDevice* device = new (std::nothrow) GraphicsDevice();
  if (!device) return kResultOutOfMemory;
  device->mBehaviour = behaviourFlags;
  device->mpBackend = gDefaultBackend;
  device->mpRaster = new (std::nothrow) Rasteriser();
  device->mpSetup = new (std::nothrow) DrawSetup();
  device->mpVertexShaders = new (std::nothrow) GraphicsDevice::VertexShaderRecord[kMaxVertexShaders];
  device->mpPixelShaders = new (std::nothrow) PixelCombiner[kMaxPixelShaders];
  // The empty parentheses set the flags to false. CreatePixelShader looks for a false entry to
  // find a free slot, so indeterminate values here would make slots look taken.
  device->mpPixelShaderUsed = new (std::nothrow) bool[kMaxPixelShaders]();
  device->mpVisibility = new (std::nothrow) GraphicsDevice::VisibilityResult[kVisibilityTestCount];
  // Each nothrow new leaves null on failure, so one test covers them all. Allocate must stay last:
  // the chain stops at the first failure, so it is reached only with a rasteriser to call it on.
  if (!device->mpRaster || !device->mpSetup || !device->mpVertexShaders || !device->mpPixelShaders ||
      !device->mpPixelShaderUsed || !device->mpVisibility || !device->mpRaster->Allocate()) {
    device->Release();
    return kResultOutOfMemory;
  }
  const Result result = device->CreateBuffers(params);
  if (Failed(result)) {
    device->Release();
    return result;
  }
  // Must follow CreateBuffers, because the default of ZEnable depends on whether an automatic
  // depth surface was made.
  device->SetDefaultStates();
  *out = device;
  return kResultOk;
}

// ---- Device life -----------------------------------------------------------------------

GraphicsDevice::GraphicsDevice() {
  // The ramp starts as the identity: entry i holds i in all three channels.
  for (uint32_t i = 0; i < 256; ++i) mGamma.red[i] = mGamma.green[i] = mGamma.blue[i] = uint8_t(i);
}

GraphicsDevice::~GraphicsDevice() {
  // Queued draws are finished while the bindings, the buffers and the rasteriser still exist,
  // since everything below lets go of them.
  SettleQueuedDraws();
  for (uint32_t s = 0; s < kMaxTextureStages; ++s) {
    if (mStages[s].texture) mStages[s].texture->Release();
    if (mStages[s].palette) mStages[s].palette->Release();
  }
  for (uint32_t s = 0; s < kMaxStreams; ++s)
    if (mStreams[s].buffer) mStreams[s].buffer->Release();
  if (mpIndices) mpIndices->Release();
  // This releases the buffers and the bound targets, and passes over those that are null, as they
  // are when creation failed early.
  ReleaseBuffers();
  delete mpRaster;
  delete mpSetup;
  delete[] mpVertexShaders;
  delete[] mpPixelShaders;
  delete[] mpPixelShaderUsed;
  delete[] mpVisibility;
  delete[] mpLog;
}

uint32_t GraphicsDevice::AddRef() { return ++mRefs; }

uint32_t GraphicsDevice::Release() {
  // A release at zero is ignored, so the count cannot wrap round to a huge value.
  if (mRefs == 0) return 0;
  const uint32_t left = --mRefs;
  if (left == 0) delete this;
  // The count was copied before the delete, because the member is gone by now.
  return left;
}

// Makes the full new set of surfaces before it touches the old one, so when memory runs out the
// device keeps its buffers, parameters and targets as they were. The price is that both sets exist
// for a moment during a Reset.
Result GraphicsDevice::CreateBuffers(const PresentParameters& params) {
  const uint32_t sx = ((params.multiSampleType >> 4) & 15) ? ((params.multiSampleType >> 4) & 15) : 1;
  const uint32_t sy = (params.multiSampleType & 15) ? (params.multiSampleType & 15) : 1;
  const uint32_t w = params.backBufferWidth, h = params.backBufferHeight;
  // Frame buffers are linear, as the console's are: sampled through a texture
  // header they take texel coordinates.
  const Format colour = LinearFormat(params.backBufferFormat);
  // The first buffer is the one drawn to, enlarged by the sample scale; the second has the output
  // size. For 640 by 480 with two samples each way they are 1280 by 960 and 640 by 480. Without
  // super-sampling both are the same size, which is what lets Present swap them.
  Surface* buffers[2] = {Surface::CreateFree(colour, w * sx, h * sy), Surface::CreateFree(colour, w, h)};
  // Depth is filled with its far value below, so it is not zeroed first.
  Surface* depth = params.enableAutoDepthStencil
                       ? Surface::CreateFree(params.autoDepthStencilFormat, w * sx, h * sy, /*filledByCaller=*/true)
                       : nullptr;
  if (!buffers[0] || !buffers[1] || (params.enableAutoDepthStencil && !depth)) {
    // Some of the surfaces may exist although another failed, so each one is checked and released
    // on its own.
    for (Surface* s : buffers)
      if (s) s->Release();
    if (depth) depth->Release();
    return kResultOutOfMemory;
  }
  // From here nothing can fail, so the old set may go.
  ReleaseBuffers();
  mParams = params;
  mScaleX = sx;
  mScaleY = sy;
  mpBuffers[0] = buffers[0];
  mpBuffers[1] = buffers[1];
  mBackIndex = 0;
  mpAutoDepth = depth;
  mpTarget = mpBuffers[0];
  // The bound target holds a reference of its own besides the one in mpBuffers. SetRenderTarget
  // can then release it without destroying the back buffer.
  mpTarget->AddRef();
  mpDepth = depth;
  if (depth) depth->AddRef();
  // The viewport is in samples of the enlarged buffer, not in output pixels.
  mViewport = Viewport{0, 0, w * sx, h * sy, 0.0f, 1.0f};
  // Depth starts at its far value, as a cleared buffer would.
  if (depth) {
    LockedRect lr;
    depth->LockRect(&lr);
    // In D24S8 the depth is the upper 24 bits and the stencil the low byte, so far depth with
    // stencil 0 is 0xFFFFFF00 and cannot be written as one repeated byte. The far value of D16 is
    // 0xFFFF, for which memset is enough.
    if (DepthKindOf(depth->GetFormat()) == DepthKind::D24S8) {
      // Far depth over stencil 0, a word at a time.
      const uint32_t far = 0xFFFFFF00u;
      for (uint32_t i = 0; i + 4 <= depth->Size(); i += 4) std::memcpy(static_cast<uint8_t*>(lr.bits) + i, &far, 4);
    } else {
      std::memset(lr.bits, 0xFF, depth->Size());
    }
  }
  return kResultOk;
}

// Drops the references the device holds, not the surfaces as such: one that the caller also holds
// lives on. Every pointer is set to null, so a second call does nothing.
void GraphicsDevice::ReleaseBuffers() {
  if (mpTarget) mpTarget->Release();
  if (mpDepth) mpDepth->Release();
  mpTarget = mpDepth = nullptr;
  for (Surface*& s : mpBuffers) {
    if (s) s->Release();
    // The loop variable is a reference, so this clears the entry of mpBuffers itself.
    s = nullptr;
  }
  if (mpAutoDepth) mpAutoDepth->Release();
  mpAutoDepth = nullptr;
}

// Writes the state arrays directly and so leaves no records in the call log. Only device creation
// runs it; Reset keeps the states the program has set.
void GraphicsDevice::SetDefaultStates() {
  uint32_t* rs = mRenderStates;
  // States are held as 32-bit words whatever their meaning. Float ones such as FogEnd go in as
  // their bit pattern through FloatBits, not as a converted number.
  auto set = [rs](RenderState s, uint32_t v) { rs[static_cast<uint32_t>(s)] = v; };
  set(RenderState::ZEnable, mpAutoDepth ? kTrue : kFalse);
  set(RenderState::ZFunc, kCmpLessEqual);
  set(RenderState::ZWriteEnable, kTrue);
  set(RenderState::AlphaTestEnable, kFalse);
  set(RenderState::AlphaRef, 0);
  set(RenderState::AlphaFunc, kCmpAlways);
  set(RenderState::AlphaBlendEnable, kFalse);
  set(RenderState::SrcBlend, kBlendOne);
  set(RenderState::DestBlend, kBlendZero);
  set(RenderState::BlendOp, kBlendOpAdd);
  set(RenderState::BlendColor, 0);
  set(RenderState::CullMode, kCullCcw);
  set(RenderState::FillMode, kFillSolid);
  set(RenderState::ShadeMode, kShadeGouraud);
  set(RenderState::DitherEnable, kFalse);
  set(RenderState::ColorWriteEnable, kColorWriteAll);
  set(RenderState::StencilEnable, kFalse);
  set(RenderState::StencilFail, kStencilOpKeep);
  set(RenderState::StencilZFail, kStencilOpKeep);
  set(RenderState::StencilPass, kStencilOpKeep);
  set(RenderState::StencilFunc, kCmpAlways);
  set(RenderState::StencilRef, 0);
  set(RenderState::StencilMask, 0xFFFFFFFFu);
  set(RenderState::StencilWriteMask, 0xFFFFFFFFu);
  set(RenderState::FogEnable, kFalse);
  set(RenderState::FogTableMode, kFogNone);
  set(RenderState::FogStart, FloatBits(0.0f));
  set(RenderState::FogEnd, FloatBits(1.0f));
  set(RenderState::FogDensity, FloatBits(1.0f));
  set(RenderState::FogColor, 0);
  set(RenderState::SpecularEnable, kFalse);
  set(RenderState::MultiSampleAntiAlias, kTrue);
  set(RenderState::MultiSampleMask, 0xFFFFFFFFu);
  set(RenderState::YuvEnable, kFalse);
  set(RenderState::TextureFactor, 0xFFFFFFFFu);
  set(RenderState::Lighting, kTrue);
  for (uint32_t s = 0; s < kMaxTextureStages; ++s) {
    uint32_t* ts = mStages[s].states;
    auto tset = [ts](TextureStageState t, uint32_t v) { ts[static_cast<uint32_t>(t)] = v; };
    // Stage 0 starts out multiplying the texture with the current colour, and the stages after it
    // start out disabled.
    tset(TextureStageState::ColorOp, s == 0 ? kTopModulate : kTopDisable);
    tset(TextureStageState::ColorArg0, kTaCurrent);
    tset(TextureStageState::ColorArg1, kTaTexture);
    tset(TextureStageState::ColorArg2, kTaCurrent);
    tset(TextureStageState::AlphaOp, s == 0 ? kTopSelectArg1 : kTopDisable);
    tset(TextureStageState::AlphaArg0, kTaCurrent);
    tset(TextureStageState::AlphaArg1, kTaTexture);
    tset(TextureStageState::AlphaArg2, kTaCurrent);
    tset(TextureStageState::ResultArg, kTaCurrent);
    tset(TextureStageState::AddressU, kAddressWrap);
    tset(TextureStageState::AddressV, kAddressWrap);
    tset(TextureStageState::AddressW, kAddressWrap);
    tset(TextureStageState::MagFilter, kFilterPoint);
    tset(TextureStageState::MinFilter, kFilterPoint);
    tset(TextureStageState::MipFilter, kFilterNone);
    tset(TextureStageState::MipMapLodBias, FloatBits(0.0f));
    tset(TextureStageState::MaxMipLevel, 0);
    // Each stage begins with the texture coordinate set of its own number.
    tset(TextureStageState::TexCoordIndex, s);
    tset(TextureStageState::BorderColor, 0);
    tset(TextureStageState::AlphaKill, kAlphaKillDisable);
  }
}

// Textures, surfaces, vertex and index buffers and palettes draw on this one countdown, so an
// injected 3 fails the third creation of whatever kind. Texture headers and shaders do not count.
bool GraphicsDevice::ResourceFault() { return TakeFault(GraphicsFault::ResourceCreation); }

// Does nothing until EnableCallLog has made the array. Callers pass what fits the call, and the
// six values are stored in order without any note of which were given.
void GraphicsDevice::Log(DeviceCall call, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f) {
  if (!mpLog) return;
  // A full log keeps its oldest records and counts the ones it loses, so indices into it stay
  // valid.
  if (mLogSize == mLogCapacity) {
    ++mLogDropped;
    return;
  }
  mpLog[mLogSize++] = DeviceCallRecord{call, {a, b, c, d, e, f}};
}

// Gives the single way out for a bad call: a line of debug text and kResultInvalidCall, so a
// caller can refuse in one return statement. Text too long for the line is cut by snprintf.
Result GraphicsDevice::Refuse(const char* what) {
  char line[160];
  std::snprintf(line, sizeof line, "GraphicsDevice: %s\n", what);
  DebugOutput(line);
  return kResultInvalidCall;
}

// ---- Frame -------------------------------------------------------------------------------

Result GraphicsDevice::Reset(const PresentParameters& params) {
  // Checked before anything is settled or released, so a refused Reset changes nothing.
  if (!ValidParameters(params)) return Refuse("Reset with invalid parameters");
  // The draws still queued belong to the old buffers and must reach them before CreateBuffers lets
  // those go.
  SettleQueuedDraws();
  const Result result = CreateBuffers(params);
  if (Failed(result)) return result;
  // Logged only on success. CreateBuffers has by now also bound the new back buffer and depth and
  // set a full viewport, while states, textures and shaders carry over.
  Log(DeviceCall::Reset, params.backBufferWidth, params.backBufferHeight, params.backBufferFormat,
      params.multiSampleType);
  return kResultOk;
}

// Ends the frame in one of two ways. At scale 1 by 1 the two buffers change roles and no pixel is
// copied; otherwise the enlarged buffer is averaged into the small one and mBackIndex stays 0. The
// frame and vertical blank counts move on before the callback and the backend are called.
Result GraphicsDevice::Present() {
  ResolveVisibility();  // the frame is drawn whole before it is shown
  Surface* back = mpBuffers[mBackIndex];
  if (mScaleX == 1 && mScaleY == 1) {
    // The index goes between 0 and 1. After this line the finished frame is at mBackIndex ^ 1,
    // which the rest of the method and the front buffer readers depend on.
    mBackIndex ^= 1;
    // Drawing goes on into the new back buffer.
    if (mpTarget == back) {
      // Only a target that was the old back buffer moves along; a surface of the program's own
      // stays bound. The viewport is kept, as both buffers have the same size.
      mpTarget = mpBuffers[mBackIndex];
      mpTarget->AddRef();
      // This gives up the target's reference only. The surface survives, because mpBuffers still
      // holds it as the front buffer.
      back->Release();
    }
  } else {
    // Box-filter the super-sampled back buffer into the front buffer.
    Surface* front = mpBuffers[1];
    const uint8_t* src = back->Data();
    uint8_t* dst = front->Data();
    const Format format = back->GetFormat();
    const uint32_t bpp = BytesPerPixel(format), samples = mScaleX * mScaleY;
    for (uint32_t y = 0; y < front->Height(); ++y) {
      for (uint32_t x = 0; x < front->Width(); ++x) {
        // One sum for each byte of the decoded colour. The scale is at most 4 by 4, so a sum
        // reaches no more than 16 * 255 = 4080.
        uint32_t sum[4] = {0, 0, 0, 0};
        for (uint32_t j = 0; j < mScaleY; ++j)
          for (uint32_t i = 0; i < mScaleX; ++i) {
            const uint32_t c =
                DecodeTexel(format, src, back->Pitch(), x * mScaleX + i, y * mScaleY + j, nullptr, 0, false);
            for (int k = 0; k < 4; ++k) sum[k] += (c >> (8 * k)) & 255;
          }
        uint32_t c = 0;
        // Adding half the sample count rounds to nearest. With four samples of 255, 255, 0 and 0
        // the sum is 510, and (510 + 2) / 4 gives 128 where plain division would give 127.
        for (int k = 0; k < 4; ++k) c |= ((sum[k] + samples / 2) / samples) << (8 * k);
        const uint32_t v = EncodeColour(format, c);
        // Copies only as many bytes as a pixel has. For a 16-bit format those are the low two
        // bytes of v, which relies on little-endian order.
        std::memcpy(dst + size_t(y) * front->Pitch() + size_t(x) * bpp, &v, bpp);
      }
    }
  }
  ++mFrame;
  // Only the low 16 bits of the setting choose the interval, and every value but
  // kPresentIntervalTwo counts as one blank.
  const uint32_t interval = (mParams.presentationInterval & 0xFFFF) == kPresentIntervalTwo ? 2 : 1;
  // A present at interval two with one missed blank moves the counter on by 3. The missed count is
  // not used up: it applies to each present until SetSwapTiming changes it.
  mVBlank += interval + mMissedVBlanks;
  Log(DeviceCall::Present, mFrame);
  if (mpSwapCallback) {
    SwapRecord record;
    // The record carries the counts after this present, so the first one reports swap 1 if the
    // count began at 0.
    record.swap = mFrame;
    record.swapVBlank = mVBlank;
    record.missedVBlanks = mMissedVBlanks;
    record.timeUntilSwapVBlank = mTimeUntilVBlank;
    // A refresh rate of 0 in the parameters stands for the default and is taken as 60, here as in
    // GetDisplayMode.
    const uint32_t rate = mParams.refreshRateHz ? mParams.refreshRateHz : 60;
    record.timeBetweenSwapVBlanks = uint32_t(kCounterFrequency / rate);
    mpSwapCallback(record, mpSwapUser);
  }
  // Runs after the flip, so the finished frame is the buffer that is no longer the back buffer.
  // The gamma ramp goes along as data; the pixels are not altered by it.
  if (mpBackend) mpBackend->Show(*(mScaleX == 1 && mScaleY == 1 ? mpBuffers[mBackIndex ^ 1] : mpBuffers[1]), mGamma);
  return kResultOk;
}

// Leaves a record in the call log and does nothing else.
void GraphicsDevice::PersistDisplay() { Log(DeviceCall::PersistDisplay); }

Result GraphicsDevice::GetBackBuffer(int32_t index, Surface** out) {
  if (!out) return kResultInvalidCall;
  *out = nullptr;
  // Index 0 is the buffer being drawn to and -1 the one last shown. With super-sampling the roles
  // are fixed and index 0 gives the enlarged surface, so its size differs from that of the display
  // mode.
  const bool flip = mScaleX == 1 && mScaleY == 1;
  Surface* s;
  if (index == 0) {
    s = mpBuffers[mBackIndex];
  } else if (index == -1) {
    s = flip ? mpBuffers[mBackIndex ^ 1] : mpBuffers[1];
  } else {
    return kResultInvalidCall;
  }
  // The caller receives a reference and must release it, as with the other surface getters below.
  s->AddRef();
  *out = s;
  return kResultOk;
}

Result GraphicsDevice::GetDepthStencilSurface(Surface** out) {
  // Returns the depth surface the device made for itself, even while SetRenderTarget has bound
  // another. GetDepthTarget returns the bound one.
  if (!out) return kResultInvalidCall;
  *out = mpAutoDepth;
  if (!mpAutoDepth) return kResultNotAvailable;
  mpAutoDepth->AddRef();
  return kResultOk;
}

Result GraphicsDevice::GetRenderTarget(Surface** out) {
  if (!out) return kResultInvalidCall;
  *out = mpTarget;
  mpTarget->AddRef();
  return kResultOk;
}

Result GraphicsDevice::GetDepthTarget(Surface** out) {
  if (!out) return kResultInvalidCall;
  *out = mpDepth;
  if (!mpDepth) return kResultNotAvailable;
  mpDepth->AddRef();
  return kResultOk;
}

// The two nulls differ in meaning: a null colour surface keeps the present target, while a null
// depth surface unbinds depth. All checks come first, so a refused call leaves both bindings and
// the viewport alone.
Result GraphicsDevice::SetRenderTarget(Surface* colour, Surface* depth) {
  Surface* target = colour ? colour : mpTarget;
  if (!IsRenderTargetFormat(target->GetFormat())) return Refuse("render target format not drawable");
  if (depth &&
      (!IsDepthFormat(depth->GetFormat()) || depth->Width() < target->Width() || depth->Height() < target->Height()))
    return Refuse("depth surface unfit for the render target");
  // Queued draws stay queued: a draw that samples what they write, or
  // writes what they sample, draws them first.
  target->AddRef();
  if (depth) depth->AddRef();
  // The new surfaces have gained their references above before the old ones lose theirs. When the
  // same surface is bound again, the opposite order could destroy it in between.
  if (mpTarget) mpTarget->Release();
  if (mpDepth) mpDepth->Release();
  mpTarget = target;
  mpDepth = depth;
  // A viewport set earlier is lost here, so it has to be set after the target and not before.
  mViewport = Viewport{0, 0, target->Width(), target->Height(), 0.0f, 1.0f};
  Log(DeviceCall::SetRenderTarget, target->Id(), depth ? depth->Id() : 0);
  return kResultOk;
}

Result GraphicsDevice::GetDeviceCaps(DeviceCaps* out) const {
  // The override is read at each call, so it also affects devices made before it was set. Unlike
  // GetAdapterCaps this does not consult the fault countdown.
  if (!out) return kResultInvalidCall;
  *out = gHaveCapsOverride ? gCapsOverride : DeviceCaps{};
  return kResultOk;
}

Result GraphicsDevice::GetDisplayMode(DisplayMode* out) const {
  if (!out) return kResultInvalidCall;
  // Reports the size that was asked for, not that of the super-sampled buffer. The format too is
  // the one asked for, although the buffers use its linear form.
  out->width = mParams.backBufferWidth;
  out->height = mParams.backBufferHeight;
  out->refreshRateHz = mParams.refreshRateHz ? mParams.refreshRateHz : 60;
  out->format = mParams.backBufferFormat;
  return kResultOk;
}

void GraphicsDevice::SetGammaRamp(uint32_t flags, const GammaRamp& ramp) {
  // The ramp is only stored. It reaches the backend with the next Present, and ReadFrontBuffer
  // returns pixels without it.
  mGamma = ramp;
  Log(DeviceCall::SetGammaRamp, flags, ramp.red[0], ramp.red[255]);
}

void GraphicsDevice::GetGammaRamp(GammaRamp* out) const {
  if (out) *out = mGamma;
}

void GraphicsDevice::SetSwapCallback(SwapCallback callback, void* user) {
  mpSwapCallback = callback;
  mpSwapUser = user;
}

void GraphicsDevice::SetSwapTiming(uint32_t missedVBlanks, uint32_t timeUntilSwapVBlank) {
  // Both values hold for every later Present until they are set again.
  mMissedVBlanks = missedVBlanks;
  mTimeUntilVBlank = timeUntilSwapVBlank;
}

// ---- States ---------------------------------------------------------------------------------

Result GraphicsDevice::SetRenderState(RenderState state, uint32_t value) {
  // The enum is turned into an unsigned index, so one comparison refuses anything past the end,
  // including a negative value cast to the enum.
  const uint32_t i = static_cast<uint32_t>(state);
  if (i >= kRenderStateCount) return Refuse("unknown render state");
  mRenderStates[i] = value;
  Log(DeviceCall::SetRenderState, i, value);
  return kResultOk;
}

uint32_t GraphicsDevice::GetRenderState(RenderState state) const {
  const uint32_t i = static_cast<uint32_t>(state);
  // An unknown state reads as 0, which cannot be told apart from a state whose value is 0.
  return i < kRenderStateCount ? mRenderStates[i] : 0;
}

Result GraphicsDevice::SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) {
  const uint32_t i = static_cast<uint32_t>(state);
  // Both indices are checked before the array is touched. The value itself is stored as given.
  if (stage >= kMaxTextureStages || i >= kTextureStageStateCount) return Refuse("texture stage state out of range");
  mStages[stage].states[i] = value;
  Log(DeviceCall::SetTextureStageState, stage, i, value);
  return kResultOk;
}

uint32_t GraphicsDevice::GetTextureStageState(uint32_t stage, TextureStageState state) const {
  const uint32_t i = static_cast<uint32_t>(state);
  return (stage < kMaxTextureStages && i < kTextureStageStateCount) ? mStages[stage].states[i] : 0;
}

Result GraphicsDevice::SetTransform(TransformType type, const Matrix4& matrix) {
  const uint32_t i = static_cast<uint32_t>(type);
  if (i >= static_cast<uint32_t>(TransformType::Count)) return Refuse("unknown transform");
  mTransforms[i] = matrix;
  Log(DeviceCall::SetTransform, i);
  return kResultOk;
}

Result GraphicsDevice::GetTransform(TransformType type, Matrix4* out) const {
  const uint32_t i = static_cast<uint32_t>(type);
  if (!out || i >= static_cast<uint32_t>(TransformType::Count)) return kResultInvalidCall;
  *out = mTransforms[i];
  return kResultOk;
}

Result GraphicsDevice::SetViewport(const Viewport& v) {
  // The corner is tested before the size, so the subtractions cannot wrap. With a target 640 wide
  // and x at 600, a width of 50 is compared with 40 and refused. Testing x + width instead could
  // wrap past zero for a huge width.
  if (v.width == 0 || v.height == 0 || v.x >= mpTarget->Width() || v.y >= mpTarget->Height() ||
      v.width > mpTarget->Width() - v.x || v.height > mpTarget->Height() - v.y || !std::isfinite(v.minZ) ||
      !std::isfinite(v.maxZ) || v.minZ < 0.0f || v.maxZ > 1.0f)
    return Refuse("viewport empty or outside the render target");
  mViewport = v;
  Log(DeviceCall::SetViewport, v.x, v.y, v.width, v.height, FloatBits(v.minZ), FloatBits(v.maxZ));
  return kResultOk;
}

Result GraphicsDevice::Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color, float z,
                             uint32_t stencil) {
  if (rectCount && !rects) return Refuse("Clear with a rectangle count and no rectangles");
  Log(DeviceCall::Clear, rectCount, flags, color, FloatBits(z), stencil);
  // Everything cleared is cut to the viewport, whether or not rectangles are given.
  const Rect view{int32_t(mViewport.x), int32_t(mViewport.y), int32_t(mViewport.x + mViewport.width),
                  int32_t(mViewport.y + mViewport.height)};
  const Format colourFormat = mpTarget->GetFormat();
  const uint32_t colourMask = ClearMask(colourFormat, flags);
  const DepthKind depthKind = mpDepth ? DepthKindOf(mpDepth->GetFormat()) : DepthKind::None;
  // Depth is held to the range 0 to 1, and a value that is not finite clears to the far end.
  const float zc = std::isfinite(z) ? (z < 0.0f ? 0.0f : (z > 1.0f ? 1.0f : z)) : 1.0f;
  // The rectangles are cleared in their turn among the queued draws.
  ClearSetup c;
  // The colour fields are filled in only when some stored bit would change. Clearing just alpha in
  // R5G6B5 gives a mask of 0 and is left out.
  if ((flags & kClearTarget) && colourMask) {
    c.colour = mpTarget->DrawnData();
    c.colourPitch = mpTarget->Pitch();
    c.colourBytes = BytesPerPixel(colourFormat);  // 4 or 2: targets are drawable formats
    c.colourValue = EncodeColour(colourFormat, color);
    c.colourMask = colourMask;
  }
  if (depthKind == DepthKind::D16 && (flags & kClearZBuffer)) {
    c.depth = mpDepth->DrawnData();
    c.depthBytes = 2;
    // Adding a half rounds to nearest: 0.5 gives 32768 and 1.0 gives 65535.
    c.depthValue = uint32_t(double(zc) * 65535.0 + 0.5);
    c.depthMask = 0xFFFFu;
  } else if (depthKind == DepthKind::D24S8 && (flags & (kClearZBuffer | kClearStencil))) {
    c.depth = mpDepth->DrawnData();
    c.depthBytes = 4;
    // The sum must be done in double. As a float, 16777215 + 0.5 would round up to 16777216, which
    // needs 25 bits, and the shift by 8 would turn far depth into 0. In double a z of 0.5 becomes
    // 0x800000, stored above the stencil byte.
    c.depthValue = uint32_t(double(zc) * 16777215.0 + 0.5) << 8 | (stencil & 255);
    // Depth and stencil share a word, so the mask keeps the half that was not asked for:
    // 0xFFFFFF00 for depth alone, 0xFF for stencil alone.
    c.depthMask = ((flags & kClearZBuffer) ? ~255u : 0u) | ((flags & kClearStencil) ? 255u : 0u);
  }
  if (c.depth) c.depthPitch = mpDepth->Pitch();
  // No rectangles means one pass over the whole viewport.
  const uint32_t rectTotal = rectCount ? rectCount : 1;
  for (uint32_t r = 0; r < rectTotal; ++r) {
    Rect rect = rectCount ? rects[r] : view;
    // Cuts the rectangle to the viewport: one from 0 to 100 in a viewport from 20 to 80 clears 20
    // to 80.
    c.left = std::max(rect.left, view.left);
    c.top = std::max(rect.top, view.top);
    c.right = std::min(rect.right, view.right);
    c.bottom = std::min(rect.bottom, view.bottom);
    mpRaster->Clear(c);
  }
  return kResultOk;
}

// ---- Resources -------------------------------------------------------------------------------

Result GraphicsDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, Format format, Texture** out) {
  if (!out) return kResultInvalidCall;
  *out = nullptr;
  // The fault is counted before the size and format are looked at, so here even a bad request uses
  // up a step. The surface and buffer creators check their arguments first.
  if (ResourceFault()) return kResultOutOfMemory;
  const Result result = Texture::Create(format, width, height, levels, 1, false, 0, out);
  if (result == kResultInvalidCall) return Refuse("texture of zero or too large size, or unknown format");
  // Logs the level count of the finished texture, which need not be the number requested.
  if (Succeeded(result)) Log(DeviceCall::CreateTexture, (*out)->Id(), width, height, (*out)->LevelCount(), format, 1);
  return result;
}

Result GraphicsDevice::CreateCubeTexture(uint32_t edge, uint32_t levels, Format format, Texture** out) {
  if (!out) return kResultInvalidCall;
  *out = nullptr;
  if (ResourceFault()) return kResultOutOfMemory;
  // A cube map is the same call with six square faces, where CreateTexture asks for one.
  const Result result = Texture::Create(format, edge, edge, levels, 6, false, 0, out);
  if (result == kResultInvalidCall) return Refuse("cube texture of zero or too large size, or unknown format");
  if (Succeeded(result)) Log(DeviceCall::CreateTexture, (*out)->Id(), edge, edge, (*out)->LevelCount(), format, 6);
  return result;
}

Result GraphicsDevice::CreateTextureHeader(uint32_t width, uint32_t height, Format format, uint32_t pitch, void* memory,
                                           Texture** out) {
  if (!out) return kResultInvalidCall;
  *out = nullptr;
  uint32_t natural;
  // A pitch of 0 leaves the choice of row size open and is accepted; any other must hold at least
  // one natural row, or the rows would overlap.
  if (!LevelLayout(format, width, height, &natural, nullptr) || (pitch != 0 && pitch < natural))
    return Refuse("texture header of zero size, unknown format or short pitch");
  const Result result = Texture::Create(format, width, height, 1, 1, true, pitch, out);
  if (result == kResultInvalidCall) return Refuse("texture header of zero or too large size");
  if (Succeeded(result)) {
    (*out)->SetData(memory);
    Log(DeviceCall::CreateTexture, (*out)->Id(), width, height, 1, format, 1);
  }
  return result;
}

Result GraphicsDevice::CreateRenderTarget(uint32_t width, uint32_t height, Format format, Surface** out) {
  if (!out) return kResultInvalidCall;
  *out = nullptr;
  if (!IsRenderTargetFormat(format) || width == 0 || height == 0 || width > kMaxTextureSize || height > kMaxTextureSize)
    return Refuse("render target of zero or too large size, or not drawable");
  // Counted only once the arguments have passed, so a refused request leaves the countdown as it
  // was.
  if (ResourceFault()) return kResultOutOfMemory;
  *out = Surface::CreateFree(format, width, height);
  if (!*out) return kResultOutOfMemory;
  Log(DeviceCall::CreateSurface, (*out)->Id(), width, height, format);
  return kResultOk;
}

Result GraphicsDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, Surface** out) {
  if (!out) return kResultInvalidCall;
  *out = nullptr;
  if (!IsDepthFormat(format) || width == 0 || height == 0 || width > kMaxTextureSize || height > kMaxTextureSize)
    return Refuse("depth surface of zero or too large size, or not a depth format");
  if (ResourceFault()) return kResultOutOfMemory;
  *out = Surface::CreateFree(format, width, height);
  if (!*out) return kResultOutOfMemory;
  Log(DeviceCall::CreateSurface, (*out)->Id(), width, height, format);
  return kResultOk;
}

Result GraphicsDevice::CreateVertexBuffer(uint32_t bytes, VertexBuffer** out) {
  if (!out) return kResultInvalidCall;
  *out = nullptr;
  if (bytes == 0) return Refuse("vertex buffer of zero size");
  if (ResourceFault()) return kResultOutOfMemory;
  VertexBuffer* buffer = new (std::nothrow) VertexBuffer();
  if (!buffer) return kResultOutOfMemory;
  buffer->mpData = AllocDeviceMemory(bytes, true);
  if (!buffer->mpData) {
    // The object already exists and is reference counted, so it is given up through Release and
    // not deleted directly.
    buffer->Release();
    return kResultOutOfMemory;
  }
  buffer->mSize = bytes;
  *out = buffer;
  Log(DeviceCall::CreateVertexBuffer, buffer->Id(), bytes);
  return kResultOk;
}

Result GraphicsDevice::CreateIndexBuffer(uint32_t bytes, IndexBuffer** out) {
  if (!out) return kResultInvalidCall;
  *out = nullptr;
  // Indices are 16 bits, so a buffer below two bytes could not hold one.
  if (bytes < 2) return Refuse("index buffer of zero size");
  if (ResourceFault()) return kResultOutOfMemory;
  IndexBuffer* buffer = new (std::nothrow) IndexBuffer();
  if (!buffer) return kResultOutOfMemory;
  // Memory is rounded up to whole indices, so 7 bytes get 8. The recorded size stays as requested.
  buffer->mpData = reinterpret_cast<uint16_t*>(AllocDeviceMemory((bytes + 1) / 2 * 2, true));
  if (!buffer->mpData) {
    buffer->Release();
    return kResultOutOfMemory;
  }
  buffer->mSize = bytes;
  *out = buffer;
  Log(DeviceCall::CreateIndexBuffer, buffer->Id(), bytes);
  return kResultOk;
}

Result GraphicsDevice::CreatePalette(PaletteSize size, Palette** out) {
  if (!out) return kResultInvalidCall;
  *out = nullptr;
  // Indexed by the PaletteSize value, so the order must follow that enum, with kPalette32 last.
  static const uint32_t kCounts[] = {256, 128, 64, 32};
  if (uint32_t(size) > kPalette32) return Refuse("unknown palette size");
  if (ResourceFault()) return kResultOutOfMemory;
  Palette* palette = new (std::nothrow) Palette();
  if (!palette) return kResultOutOfMemory;
  palette->mSize = size;
  palette->mCount = kCounts[size];
  *out = palette;
  Log(DeviceCall::CreatePalette, palette->Id(), size);
  return kResultOk;
}

Result GraphicsDevice::CopyRects(Surface* source, const Rect* rects, uint32_t rectCount, Surface* dest,
                                 const Point* points) {
  if (!source || !dest || source->GetFormat() != dest->GetFormat() || !source->Data() || !dest->Data())
    return Refuse("CopyRects between unlike or empty surfaces");
  const Format format = source->GetFormat();
  // Compressed formats are copied in blocks of 4 by 4 pixels and the others by the pixel. With
  // block set to 1 the same arithmetic serves both.
  const uint32_t block = IsCompressedFormat(format) ? 4 : 1;
  const uint32_t unitBytes = block == 4 ? BlockBytes(format) : BytesPerPixel(format);
  if (unitBytes == 0 || format == kFormatYUY2) return Refuse("CopyRects in a format it cannot copy");
  const Rect whole{0, 0, int32_t(source->Width()), int32_t(source->Height())};
  // Without a rectangle list the whole source is copied once and rectCount is ignored.
  const uint32_t count = rects ? rectCount : 1;
  // All rectangles are checked in a pass of their own before any is copied, so a bad one late in
  // the list does not leave the destination half written.
  for (uint32_t i = 0; i < count; ++i) {
    const Rect r = rects ? rects[i] : whole;
    // Without a point list each rectangle lands at the position it had in the source.
    const Point p = points ? points[i] : Point{r.left, r.top};
    // The tests for negative and reversed edges come first, because the casts to unsigned after
    // them are only meaningful once those have passed.
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || uint32_t(r.right) > source->Width() ||
        uint32_t(r.bottom) > source->Height() || p.x < 0 || p.y < 0 ||
        uint32_t(p.x) + uint32_t(r.right - r.left) > dest->Width() ||
        uint32_t(p.y) + uint32_t(r.bottom - r.top) > dest->Height())
      return Refuse("CopyRects rectangle outside a surface");
    // Joining the four coordinates with OR tests them at once: if any is not a multiple of 4, one
    // of the low two bits is set. Right and bottom edges are not held to this, since the size is
    // rounded up to whole blocks.
    if (block == 4 && ((r.left | r.top | p.x | p.y) & 3)) return Refuse("CopyRects off block boundaries");
  }
  for (uint32_t i = 0; i < count; ++i) {
    const Rect r = rects ? rects[i] : whole;
    const Point p = points ? points[i] : Point{r.left, r.top};
    // A compressed rectangle 6 pixels high takes (6 + 3) / 4 = 2 rows of blocks.
    const uint32_t rows = (uint32_t(r.bottom - r.top) + block - 1) / block;
    const uint32_t bytes = (uint32_t(r.right - r.left) + block - 1) / block * unitBytes;
    for (uint32_t row = 0; row < rows; ++row) {
      const uint8_t* from =
          source->Data() + size_t(r.top / block + row) * source->Pitch() + size_t(r.left / block) * unitBytes;
      uint8_t* to = dest->Data() + size_t(p.y / block + row) * dest->Pitch() + size_t(p.x / block) * unitBytes;
      // Source and destination may be the same surface, where the two spans of a row can overlap;
      // memcpy does not allow that.
      std::memmove(to, from, bytes);
    }
  }
  Log(DeviceCall::CopyRects, source->Id(), dest->Id(), count);
  return kResultOk;
}

// ---- Bindings -----------------------------------------------------------------------------------

Result GraphicsDevice::SetTexture(uint32_t stage, Texture* texture) {
  if (stage >= kMaxTextureStages) return Refuse("texture stage out of range");
  // The new texture gains its reference before the old one loses its own, so setting the texture
  // that is already bound cannot destroy it. The palette, stream and index bindings keep the same
  // order.
  if (texture) texture->AddRef();
  if (mStages[stage].texture) mStages[stage].texture->Release();
  mStages[stage].texture = texture;
  Log(DeviceCall::SetTexture, stage, texture ? texture->Id() : 0);
  return kResultOk;
}

Texture* GraphicsDevice::GetTexture(uint32_t stage) const {
  // Returns the pointer without adding a reference, unlike the surface getters, so the caller must
  // not release it.
  return stage < kMaxTextureStages ? mStages[stage].texture : nullptr;
}

Result GraphicsDevice::SetPalette(uint32_t stage, Palette* palette) {
  if (stage >= kMaxTextureStages) return Refuse("palette stage out of range");
  if (palette) palette->AddRef();
  if (mStages[stage].palette) mStages[stage].palette->Release();
  mStages[stage].palette = palette;
  Log(DeviceCall::SetPalette, stage, palette ? palette->Id() : 0);
  return kResultOk;
}

Palette* GraphicsDevice::GetPalette(uint32_t stage) const {
  return stage < kMaxTextureStages ? mStages[stage].palette : nullptr;
}

Result GraphicsDevice::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride) {
  if (stream >= kMaxStreams) return Refuse("stream out of range");
  if (buffer) buffer->AddRef();
  if (mStreams[stream].buffer) mStreams[stream].buffer->Release();
  mStreams[stream].buffer = buffer;
  // The stride is stored with the buffer, so each binding replaces both.
  mStreams[stream].stride = stride;
  Log(DeviceCall::SetStreamSource, stream, buffer ? buffer->Id() : 0, stride);
  return kResultOk;
}

Result GraphicsDevice::SetIndices(IndexBuffer* buffer, uint32_t baseVertex) {
  if (buffer) buffer->AddRef();
  if (mpIndices) mpIndices->Release();
  mpIndices = buffer;
  mBaseVertex = baseVertex;
  Log(DeviceCall::SetIndices, buffer ? buffer->Id() : 0, baseVertex);
  return kResultOk;
}

// ---- Programs ------------------------------------------------------------------------------------

Result GraphicsDevice::CreateVertexShader(const VertexElement* elements, uint32_t elementCount,
                                          const VertexProgram& program, uint32_t* handle) {
  if (!handle) return kResultInvalidCall;
  *handle = 0;
  // A shader without elements is allowed and may then pass a null list.
  if (!program.run || elementCount > kMaxVertexRegisters || (elementCount && !elements))
    return Refuse("vertex shader without a program or with too many elements");
  for (uint32_t i = 0; i < elementCount; ++i)
    if (elements[i].reg >= kMaxVertexRegisters || elements[i].stream >= kMaxStreams)
      return Refuse("vertex element register or stream out of range");
  // Takes the first free slot and returns its index plus one, which leaves 0 free to mean no
  // shader. A deleted shader's handle can therefore come back for a new one.
  for (uint32_t h = 0; h < kMaxVertexShaders; ++h) {
    VertexShaderRecord& r = mpVertexShaders[h];
    if (r.used) continue;
    r.used = true;
    // The elements and the program are copied into the record, so the caller's array need not
    // outlive the call.
    for (uint32_t i = 0; i < elementCount; ++i) r.elements[i] = elements[i];
    r.elementCount = elementCount;
    r.program = program;
    *handle = h + 1;
    Log(DeviceCall::CreateVertexShader, h + 1, elementCount);
    return kResultOk;
  }
  DebugOutput("GraphicsDevice: vertex shader table full\n");
  return kResultOutOfMemory;
}

Result GraphicsDevice::DeleteVertexShader(uint32_t handle) {
  if (handle == 0 || handle > kMaxVertexShaders || !mpVertexShaders[handle - 1].used)
    return Refuse("unknown vertex shader");
  mpVertexShaders[handle - 1] = VertexShaderRecord{};
  // Deleting the bound shader unbinds it, so the device is not left pointing at an empty slot or
  // at whatever is put there next.
  if (mVertexShader == handle) mVertexShader = 0;
  return kResultOk;
}

Result GraphicsDevice::SetVertexShader(uint32_t handle) {
  if (handle != 0 && (handle > kMaxVertexShaders || !mpVertexShaders[handle - 1].used))
    return Refuse("unknown vertex shader");
  mVertexShader = handle;
  Log(DeviceCall::SetVertexShader, handle);
  return kResultOk;
}

Result GraphicsDevice::SetVertexShaderConstant(uint32_t first, const float* values, uint32_t count) {
  // The count is compared with the room left after first, because first + count could wrap and
  // pass. With first in range the subtraction cannot go below 1.
  if (!values || first >= kShaderConstantSlots || count > kShaderConstantSlots - first)
    return Refuse("vertex shader constants out of range");
  // A constant is four floats, so count is in slots and not in single values.
  std::memcpy(mConstants[first], values, sizeof(float) * 4 * count);
  Log(DeviceCall::SetVertexShaderConstant, first, count);
  return kResultOk;
}

Result GraphicsDevice::GetVertexShaderConstant(uint32_t first, float* values, uint32_t count) const {
  if (!values || first >= kShaderConstantSlots || count > kShaderConstantSlots - first) return kResultInvalidCall;
  std::memcpy(values, mConstants[first], sizeof(float) * 4 * count);
  return kResultOk;
}

Result GraphicsDevice::CreatePixelShader(const PixelCombiner& combiner, uint32_t* handle) {
  if (!handle) return kResultInvalidCall;
  *handle = 0;
  for (uint32_t h = 0; h < kMaxPixelShaders; ++h) {
    // Handles work as for vertex shaders: slot index plus one, first free slot taken.
    if (mpPixelShaderUsed[h]) continue;
    mpPixelShaderUsed[h] = true;
    mpPixelShaders[h] = combiner;
    *handle = h + 1;
    Log(DeviceCall::CreatePixelShader, h + 1);
    return kResultOk;
  }
  DebugOutput("GraphicsDevice: pixel shader table full\n");
  return kResultOutOfMemory;
}

Result GraphicsDevice::DeletePixelShader(uint32_t handle) {
  if (handle == 0 || handle > kMaxPixelShaders || !mpPixelShaderUsed[handle - 1]) return Refuse("unknown pixel shader");
  // Only the flag is cleared. The old combiner stays in the table until the slot is filled again.
  mpPixelShaderUsed[handle - 1] = false;
  if (mPixelShader == handle) mPixelShader = 0;
  return kResultOk;
}

Result GraphicsDevice::SetPixelShader(uint32_t handle) {
  if (handle != 0 && (handle > kMaxPixelShaders || !mpPixelShaderUsed[handle - 1]))
    return Refuse("unknown pixel shader");
  mPixelShader = handle;
  Log(DeviceCall::SetPixelShader, handle);
  return kResultOk;
}

const DeviceStatistics& GraphicsDevice::Statistics() const {
  // Pixels are counted as draws are carried out, so the queue has to be empty before the number is
  // right.
  SettleQueuedDraws();
  // The rasteriser's counter runs on without a reset, so the figure is its distance from the value
  // noted by ResetStatistics.
  mStats.pixelsWritten = mpRaster->stats.pixels - mPixelsAtReset;
  return mStats;
}

void GraphicsDevice::ResetStatistics() {
  // Draws queued before the reset must be counted before the base is noted, or their pixels would
  // show up in the new figures.
  SettleQueuedDraws();
  mStats = DeviceStatistics{};
  mPixelsAtReset = mpRaster->stats.pixels;
}

// ---- Visibility tests ----------------------------------------------------------------------------

Result GraphicsDevice::BeginVisibilityTest() {
  if (mVisibilityOpen) return Refuse("visibility test begun twice");
  // Slots are given back only by ResolveVisibility. No test is open at this point, so after that
  // call the count is 0 and slot 0 is free again.
  if (mVisibilitySlotsTaken == kVisibilitySlots) ResolveVisibility();
  mVisibilityOpen = true;
  // Each test gets a counter of its own, so several tests can wait for their draws without mixing
  // their counts.
  mVisibilitySlot = mVisibilitySlotsTaken++;
  mVisibilityCounts[mVisibilitySlot] = 0;
  Log(DeviceCall::BeginVisibilityTest);
  return kResultOk;
}

Result GraphicsDevice::EndVisibilityTest(uint32_t index) {
  if (index >= kVisibilityTestCount) return Refuse("visibility test index out of range");
  VisibilityResult& r = mpVisibility[index];
  r.pixels = 0;
  // Ending without a begin is accepted: nothing is pending, and the result is simply 0 pixels.
  r.pending = mVisibilityOpen;
  r.slot = mVisibilitySlot;
  // The result is held back for mVisibilityLatency presents. At frame 10 with a latency of 2 it
  // can be read from frame 12.
  r.readyFrame = mFrame + mVisibilityLatency;
  if (mVisibilityOpen) mVisibilityPending[mVisibilityPendingCount++] = index;
  mVisibilityOpen = false;
  if (mpLog) ResolveVisibility();  // the log holds the count
  Log(DeviceCall::EndVisibilityTest, index, r.pixels);
  return kResultOk;
}

// Finishes the queued draws and moves the slot counters into the results. It runs at Present, when
// the slots run out, when a waiting result is read, and at the end of a test while the log is on.
void GraphicsDevice::ResolveVisibility() const {
  SettleQueuedDraws();
  for (uint32_t i = 0; i < mVisibilityPendingCount; ++i) {
    VisibilityResult& r = mpVisibility[mVisibilityPending[i]];
    // An index ended twice before this point is in the list twice, but its record names only the
    // later slot. The first pass settles it and the second is skipped.
    if (!r.pending) continue;
    r.pixels = mVisibilityCounts[r.slot];
    r.pending = false;
  }
  mVisibilityPendingCount = 0;
  if (!mVisibilityOpen) mVisibilitySlotsTaken = 0;  // an open test keeps its slot
}

Result GraphicsDevice::GetVisibilityTestResult(uint32_t index, uint32_t* pixels) const {
  if (!pixels || index >= kVisibilityTestCount) return kResultInvalidCall;
  const VisibilityResult& r = mpVisibility[index];
  // The signed difference keeps working when the frame counter wraps. At frame 4 with a result
  // ready at 5 it is -1, so the test is not complete yet.
  if (int32_t(mFrame - r.readyFrame) < 0) return kResultTestIncomplete;
  // The frame has come but the draws may still be queued, so they are finished now on demand.
  if (r.pending) ResolveVisibility();
  *pixels = r.pixels;
  return kResultOk;
}

// ---- Inspection -----------------------------------------------------------------------------------

void GraphicsDevice::EnableCallLog(uint32_t capacity) {
  // Any earlier log is dropped first, so enabling again starts an empty one, and a capacity of 0
  // amounts to disabling.
  DisableCallLog();
  if (capacity == 0) return;
  mpLog = new (std::nothrow) DeviceCallRecord[capacity];
  // When the array cannot be made the capacity stays 0 and the pointer null, so Log goes on doing
  // nothing.
  if (mpLog) mLogCapacity = capacity;
}

void GraphicsDevice::DisableCallLog() {
  delete[] mpLog;
  mpLog = nullptr;
  mLogCapacity = mLogSize = mLogDropped = 0;
}

// Empties the log but keeps its memory and capacity, so recording goes on.
void GraphicsDevice::ClearCallLog() { mLogSize = mLogDropped = 0; }

uint32_t GraphicsDevice::CountCalls(DeviceCall call) const {
  uint32_t n = 0;
  // Adds the comparison as 0 or 1. Calls dropped from a full log are not included.
  for (uint32_t i = 0; i < mLogSize; ++i) n += mpLog[i].call == call;
  return n;
}

Result GraphicsDevice::ReadFrontBuffer(uint32_t* pixels, uint32_t capacity) const {
  const Surface* front = (mScaleX == 1 && mScaleY == 1) ? mpBuffers[mBackIndex ^ 1] : mpBuffers[1];
  // Capacity is in pixels, not bytes. The product is taken in 64 bits so that it cannot wrap. Rows
  // are written one after another with no padding, whatever the pitch of the surface.
  if (!pixels || uint64_t(capacity) < uint64_t(front->Width()) * front->Height()) return kResultInvalidCall;
  for (uint32_t y = 0; y < front->Height(); ++y)
    for (uint32_t x = 0; x < front->Width(); ++x)
      pixels[y * front->Width() + x] =
          DecodeTexel(front->GetFormat(), front->Data(), front->Pitch(), x, y, nullptr, 0, false);
  return kResultOk;
}

Result GraphicsDevice::SaveFrontBuffer(const char* path) const {
  const Surface* front = (mScaleX == 1 && mScaleY == 1) ? mpBuffers[mBackIndex ^ 1] : mpBuffers[1];
  const uint32_t count = front->Width() * front->Height();
  uint32_t* pixels = new (std::nothrow) uint32_t[count];
  if (!pixels) return kResultOutOfMemory;
  Result result = ReadFrontBuffer(pixels, count);
  // A file that cannot be written is reported as an invalid call. The pixel array is freed below
  // on success and failure alike.
  if (Succeeded(result) && !WriteTargaFile(path, pixels, front->Width(), front->Height())) result = kResultInvalidCall;
  delete[] pixels;
  return result;
}

}  // namespace Platform
