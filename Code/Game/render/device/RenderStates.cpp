// The render-state cache, the blend modes, texture binding and the default
// device states.
#include "render/device/RenderStates.h"

#include "Kiln/DrawThreadGuard.h"
#include "Platform/GraphicsDevice.h"
#include "render/device/RendererState.h"
#include "render/device/cTexture.h"

using RS = Platform::RenderState;
using TSS = Platform::TextureStageState;
using Renderer::gRenderer;

namespace {

// Matches no real value, so that the next setter writes.
constexpr uint32_t kAlphaRefUnknown = 0xFFFFFFFFu;
// Keeps a copy of the device's states in gRenderer.cache and calls the device only when a setter
// brings a new value. That holds only while copy and device agree, so SeedStateCache reads the
// states back from the device, while SetDefaultRenderStates and InitDeviceStates write most of
// theirs whatever the cache says. Turning blending on goes through ApplyBlendMode, which moves the
// alpha reference, the blend switch and the factors together. The alpha references and the fog far
// distance are held in gRenderer and reach the device only through later calls.
constexpr uint32_t kBlendUnknown = 0x7FFFFFFFu;
// The shader constant slot of the vertex programs' fog factors.
constexpr uint32_t kFogConstantSlot = 186;
// Fog over no distance is a step at the end distance; this width stands in
// for zero so that the factors stay finite.
constexpr float kMinFogRange = 1e-6f;

Platform::GraphicsDevice* Device() { return gRenderer.pDevice; }
Renderer::StateCache& Cache() { return gRenderer.cache; }

// Does not check the device; callers must have done so.
void Write(RS state, uint32_t value) { Device()->SetRenderState(state, value); }

// The cache rule: compare, write on change, keep the new value.
void Cached(uint32_t& cached, RS state, uint32_t value) {
  if (cached == value) return;
  cached = value;
  Write(state, value);
}

// Unconditional: write and keep.
void Forced(uint32_t& cached, RS state, uint32_t value) {
  cached = value;
  Write(state, value);
}

// The cached field must belong to the same stage as the number passed, or the cache would record
// one stage's value for another.
void CachedStage(uint32_t stage, uint32_t& cached, TSS state, uint32_t value) {
  if (cached == value) return;
  cached = value;
  Device()->SetTextureStageState(stage, state, value);
}

void ForcedStage(uint32_t stage, uint32_t& cached, TSS state, uint32_t value) {
  cached = value;
  Device()->SetTextureStageState(stage, state, value);
}

void CachedFloat(float& cached, RS state, float value) {
  if (cached == value) return;
  cached = value;
  Write(state, Platform::FloatBits(value));
}

// Guards the index into the stage array and the device pointer in one test, so it must come before
// either is used.
bool ValidStage(uint32_t stage) { return stage < Renderer::kStageCount && Device(); }

void SetAlphaReference(uint32_t reference) { Cached(Cache().alphaRef, RS::AlphaRef, reference); }

// Blending on: stage 0 then multiplies texture alpha by vertex alpha.
void TurnBlendOn() {
  Renderer::StateCache& c = Cache();
  if (c.alphaBlendEnable == Platform::kTrue) return;
  Forced(c.alphaBlendEnable, RS::AlphaBlendEnable, Platform::kTrue);
  // EnableAlphaModulate may have set the flag already, with blending still off; then stage 0 needs
  // no change.
  if (!c.alphaModulate) {
    CachedStage(0, c.stages[0].alphaOp, TSS::AlphaOp, Platform::kTopModulate);
    c.alphaModulate = 1;
  }
}

// When off is set the other three values are not read.
struct BlendRow {
  uint32_t src, dest, op;
  bool off;
};

// Indexed by blend mode, so the order of rows must match the mode constants. With the add
// operation the result is source times src plus target times dest: in the first row, source 0.8 at
// alpha 0.25 over target 0.4 gives 0.2 + 0.3 = 0.5. The reverse subtract rows take the source from
// the target instead. A missing row at the end would still compile, as a row of zeros.
constexpr BlendRow kBlendModes[kBlendModeCount] = {
    {Platform::kBlendSrcAlpha, Platform::kBlendInvSrcAlpha, Platform::kBlendOpAdd, false},
    {Platform::kBlendSrcAlpha, Platform::kBlendInvSrcAlpha, Platform::kBlendOpAdd, false},
    {Platform::kBlendOne, Platform::kBlendOne, Platform::kBlendOpAdd, false},
    {Platform::kBlendSrcAlpha, Platform::kBlendOne, Platform::kBlendOpAdd, false},
    {Platform::kBlendZero, Platform::kBlendSrcAlpha, Platform::kBlendOpAdd, false},
    {Platform::kBlendOne, Platform::kBlendOne, Platform::kBlendOpRevSubtract, false},
    {Platform::kBlendSrcAlpha, Platform::kBlendOne, Platform::kBlendOpRevSubtract, false},
    {Platform::kBlendOne, Platform::kBlendSrcAlpha, Platform::kBlendOpAdd, false},
    {Platform::kBlendZero, Platform::kBlendOne, Platform::kBlendOpAdd, false},
    {Platform::kBlendConstantColor, Platform::kBlendInvConstantColor, Platform::kBlendOpAdd, false},
    {Platform::kBlendConstantColor, Platform::kBlendOne, Platform::kBlendOpAdd, false},
    {Platform::kBlendDestAlpha, Platform::kBlendOne, Platform::kBlendOpAdd, false},
    {Platform::kBlendInvDestAlpha, Platform::kBlendOne, Platform::kBlendOpAdd, false},
    {Platform::kBlendSrcAlpha, Platform::kBlendOne, Platform::kBlendOpAddSigned, false},
    {0, 0, 0, true},
    {Platform::kBlendSrcAlpha, Platform::kBlendInvSrcAlpha, Platform::kBlendOpAdd, false},
};

void ApplyBlendMode(const BlendRow& row) {
  if (row.off) {
    RenderState::DisableAlphaBlend();
    return;
  }
  Renderer::StateCache& c = Cache();
  // Set on each call, even when blending is already on, so that a new blendAlphaRef takes effect
  // with the next mode.
  SetAlphaReference(gRenderer.blendAlphaRef);
  TurnBlendOn();
  Cached(c.srcBlend, RS::SrcBlend, row.src);
  Cached(c.destBlend, RS::DestBlend, row.dest);
  Cached(c.blendOp, RS::BlendOp, row.op);
}

}  // namespace

// ---- Blending ------------------------------------------------------------------

namespace RenderState {

void EnableAlphaBlend(int32_t) {
  if (Device()) ApplyBlendMode(kBlendModes[kBlendModeAlpha]);
}

// Goes back to the opaque alpha reference and, if blending was on, stage 0's alpha to its first
// argument alone, undoing what TurnBlendOn did.
void DisableAlphaBlend(int32_t) {
  if (!Device()) return;
  Renderer::StateCache& c = Cache();
  // Stands before the early return so that a changed opaqueAlphaRef reaches the device even when
  // blending is already off.
  SetAlphaReference(gRenderer.opaqueAlphaRef);
  if (c.alphaBlendEnable == Platform::kFalse) return;
  Forced(c.alphaBlendEnable, RS::AlphaBlendEnable, Platform::kFalse);
  if (c.alphaModulate) {
    CachedStage(0, c.stages[0].alphaOp, TSS::AlphaOp, Platform::kTopSelectArg1);
    c.alphaModulate = 0;
  }
}

}  // namespace RenderState

namespace Renderer {

// A mode outside the table is ignored and the current blending stays.
void SetBlendMode(int32_t argument, uint32_t mode) {
  (void)argument;
  if (Device() && mode < kBlendModeCount) ApplyBlendMode(kBlendModes[mode]);
}

void SetBlendAdd() { SetBlendMode(0, kBlendModeAdd); }

// Builds a row on the spot, so custom factors get the same alpha reference and stage 0 handling as
// the table's modes.
void SetBlendFactors(uint32_t source, uint32_t destination, uint32_t operation) {
  if (Device()) ApplyBlendMode(BlendRow{source, destination, operation, false});
}
void SetBlendAddAlpha() { SetBlendMode(0, kBlendModeAddAlpha); }

// Multiplies texture alpha by vertex alpha without turning blending on. DisableAlphaBlend returns
// early while blending is off, so this lasts until blending has been on and off again, or the
// defaults are set.
void EnableAlphaModulate() {
  if (!Device() || Cache().alphaModulate) return;
  CachedStage(0, Cache().stages[0].alphaOp, TSS::AlphaOp, Platform::kTopModulate);
  Cache().alphaModulate = 1;
}

// Only stored here; the next blend mode sends it to the device.
void SetBlendAlphaRef(uint32_t reference) { gRenderer.blendAlphaRef = reference; }
void SetOpaqueAlphaRef(uint32_t reference) { gRenderer.opaqueAlphaRef = reference; }
uint32_t GetBlendAlphaRef() { return gRenderer.blendAlphaRef; }
uint32_t GetOpaqueAlphaRef() { return gRenderer.opaqueAlphaRef; }

// Takes effect at once but does not last: the next blend switch puts the stored blend or opaque
// reference back.
void SetAlphaRef(uint32_t reference) {
  if (Device()) SetAlphaReference(reference);
}

void SetAlphaTestEnable(bool on) {
  if (Device()) Cached(Cache().alphaTestEnable, RS::AlphaTestEnable, on ? Platform::kTrue : Platform::kFalse);
}

// ---- Depth, stencil, colour, culling, specular --------------------------------------

void EnableZWrite() {
  if (Device()) Cached(Cache().zWriteEnable, RS::ZWriteEnable, Platform::kTrue);
}

void DisableZWrite() {
  if (Device()) Cached(Cache().zWriteEnable, RS::ZWriteEnable, Platform::kFalse);
}

void SetZEnable(bool on) {
  if (Device()) Cached(Cache().zEnable, RS::ZEnable, on ? Platform::kTrue : Platform::kFalse);
}

void SetZFunc(int32_t, uint32_t function) {
  if (Device()) Cached(Cache().zFunc, RS::ZFunc, function);
}

void SetStencilEnable(bool on) {
  if (Device()) Cached(Cache().stencilEnable, RS::StencilEnable, on ? Platform::kTrue : Platform::kFalse);
}

void SetStencilFunc(uint32_t function) {
  if (Device()) Cached(Cache().stencilFunc, RS::StencilFunc, function);
}

void SetStencilRef(uint32_t reference) {
  if (Device()) Cached(Cache().stencilRef, RS::StencilRef, reference);
}

// These three are not cached, so each call writes them all.
void SetStencilOps(uint32_t fail, uint32_t zFail, uint32_t pass) {
  if (!Device()) return;
  Write(RS::StencilFail, fail);
  Write(RS::StencilZFail, zFail);
  Write(RS::StencilPass, pass);
}

void SetColorWriteEnable(uint32_t mask) {
  if (Device()) Cached(Cache().colorWriteEnable, RS::ColorWriteEnable, mask);
}

void SetCullMode(uint32_t mode) {
  if (Device()) Cached(Cache().cullMode, RS::CullMode, mode);
}

void SetCullModeCW() { SetCullMode(Platform::kCullCw); }
void SetCullModeCCW() { SetCullMode(Platform::kCullCcw); }

void EnableSpecular() {
  if (Device()) Cached(Cache().specularEnable, RS::SpecularEnable, Platform::kTrue);
}

void DisableSpecular() {
  if (Device()) Cached(Cache().specularEnable, RS::SpecularEnable, Platform::kFalse);
}

// ---- Texture stages -------------------------------------------------------------------

void SetColorOp(uint32_t stage, uint32_t operation) {
  if (ValidStage(stage)) CachedStage(stage, Cache().stages[stage].colorOp, TSS::ColorOp, operation);
}

// On stage 0 this leaves the alphaModulate flag alone, and the blend switches go by that flag, not
// by the operation set here.
void SetAlphaOp(uint32_t stage, uint32_t operation) {
  if (ValidStage(stage)) CachedStage(stage, Cache().stages[stage].alphaOp, TSS::AlphaOp, operation);
}

void SetTextureAddress(uint32_t stage, uint32_t u, uint32_t v, uint32_t w) {
  if (!ValidStage(stage)) return;
  StageCache& s = Cache().stages[stage];
  CachedStage(stage, s.addressU, TSS::AddressU, u);
  CachedStage(stage, s.addressV, TSS::AddressV, v);
  CachedStage(stage, s.addressW, TSS::AddressW, w);
}

// ---- Fog ------------------------------------------------------------------------------------

void EnableFog(int32_t argument) {
  // Only argument 0 switches the fog; other values do nothing.
  if (Device() && argument == 0) Cached(Cache().fogEnable, RS::FogEnable, Platform::kTrue);
}

void DisableFog(int32_t argument) {
  if (Device() && argument == 0) Cached(Cache().fogEnable, RS::FogEnable, Platform::kFalse);
}

// Takes start and end as fractions of fogFar, so SetFogFarDistance must come first. With fogFar
// 1000, start 0.2 and end 0.8 become 200 and 800, and the first two constants are -1/600 and
// 800/600. Distance times the first plus the second then gives 1 at 200 and 0 at 800.
void SetFogDistances(float start, float end, float minimum, float maximum, float density) {
  if (!Device()) return;
  StateCache& c = Cache();
  CachedFloat(c.fogStart, RS::FogStart, start * gRenderer.fogFar);
  CachedFloat(c.fogEnd, RS::FogEnd, end * gRenderer.fogFar);
  CachedFloat(c.fogDensity, RS::FogDensity, density);
  float range = c.fogEnd - c.fogStart;
  // Only an exact zero is replaced. A start beyond the end keeps its negative range, which turns
  // the ramp round.
  if (range == 0.0f) range = kMinFogRange;
  SetFogConstants(-1.0f / range, c.fogEnd / range, minimum, maximum);
}

void SetFogConstants(float a, float b, float c, float d) {
  if (!Device()) return;
  const float values[4] = {a, b, c, d};
  // The four floats fill one constant register, hence the count of 1. Nothing is cached here, so
  // each call uploads them.
  Device()->SetVertexShaderConstant(kFogConstantSlot, values, 1);
}

void SetFogTableMode(uint32_t mode) {
  if (Device()) Cached(Cache().fogTableMode, RS::FogTableMode, mode);
}

// Stored for the next SetFogDistances; distances already sent to the device do not move.
void SetFogFarDistance(float far) { gRenderer.fogFar = far; }

// ---- Textures ---------------------------------------------------------------------------------

void SetPalette(uint32_t stage, cPalette* palette, int32_t) {
  if (!ValidStage(stage)) return;
  StageCache& s = Cache().stages[stage];
  if (!palette) {
    // Null clears only the cache entry and leaves the device's palette in place. The next real
    // palette then differs from the entry and is written.
    s.palette = nullptr;
    return;
  }
  if (s.palette == palette) return;
  s.palette = palette;
  Device()->SetPalette(stage, palette->GetDevicePalette());
}

void SetTexture(uint32_t stage, cTexture* texture) {
  if (!ValidStage(stage)) return;
  StageCache& s = Cache().stages[stage];
  // A texture with image format 0 is treated as no texture, so the stage is unbound rather than
  // given an empty record.
  if (!texture || texture->GetImageFormat() == 0) {
    Device()->SetTexture(stage, nullptr);
    s.texture = nullptr;
    s.palette = nullptr;
    return;
  }
  if (s.texture == texture) {
    // The texture may have changed its palette since it was bound, so the palette is compared even
    // when the texture is the same.
    if (texture->GetPaletteInUse()) SetPalette(stage, texture->GetPaletteInUse());
    return;
  }
  s.texture = texture;
  // The cube texture wins when there is one; otherwise the flat texture is bound.
  Device()->SetTexture(stage,
                       texture->GetDeviceCubeTexture() ? texture->GetDeviceCubeTexture() : texture->GetDeviceTexture());
  // Without a palette in use the cached one is forgotten, so the next paletted texture on this
  // stage is sure to write its own.
  if (texture->GetPaletteInUse())
    SetPalette(stage, texture->GetPaletteInUse());
  else
    s.palette = nullptr;
}

void UnbindAllTextures() {
  if (!Device()) return;
  // The same index runs over the texture stages and the vertex streams.
  for (uint32_t stage = 0; stage < kStageCount; ++stage) {
    Device()->SetTexture(stage, nullptr);
    Device()->SetPalette(stage, nullptr);
    Device()->SetStreamSource(stage, nullptr, 0);
  }
}

void SetWhiteTexture(cTexture* texture) { gRenderer.pWhiteTexture = texture; }
cTexture* GetWhiteTexture() { return gRenderer.pWhiteTexture; }

// Reads the cache, not the device; a stage out of range gives null.
cTexture* GetBoundTexture(uint32_t stage) { return stage < kStageCount ? Cache().stages[stage].texture : nullptr; }
cPalette* GetBoundPalette(uint32_t stage) { return stage < kStageCount ? Cache().stages[stage].palette : nullptr; }

// The cache keeps bare pointers and compares addresses. If an entry outlived its texture, a new
// texture at the same address would look bound already and never reach the device.
void ForgetTexture(const cTexture* texture) {
  // A texture may go while the loading screen's thread draws with the cache.
  const DrawThreadGuard::Scope guard;
  // Runs through every stage, since one texture may be bound to several.
  for (uint32_t stage = 0; stage < kStageCount; ++stage)
    if (Cache().stages[stage].texture == texture) SetTexture(stage, nullptr);
  if (gRenderer.pWhiteTexture == texture) gRenderer.pWhiteTexture = nullptr;
  if (gRenderer.pEnvironmentTexture == texture) gRenderer.pEnvironmentTexture = nullptr;
}

// Clears the cache entry even without a device. The device is told as well, because SetPalette
// with null would leave its palette set.
void ForgetPalette(const cPalette* palette) {
  const DrawThreadGuard::Scope guard;
  for (uint32_t stage = 0; stage < kStageCount; ++stage) {
    if (Cache().stages[stage].palette != palette) continue;
    Cache().stages[stage].palette = nullptr;
    if (Device()) Device()->SetPalette(stage, nullptr);
  }
}

// ---- Whole state ---------------------------------------------------------------------------------

int32_t SetDefaultRenderStates() {
  if (!Device()) return 1;
  StateCache& c = Cache();
  Forced(c.stencilEnable, RS::StencilEnable, Platform::kFalse);
  Forced(c.stencilFunc, RS::StencilFunc, Platform::kCmpAlways);
  Forced(c.stencilRef, RS::StencilRef, 0);
  Forced(c.stencilMask, RS::StencilMask, 0xFFFFFFFFu);
  Forced(c.stencilWriteMask, RS::StencilWriteMask, 0xFFFFFFFFu);
  Forced(c.specularEnable, RS::SpecularEnable, Platform::kFalse);
  CachedStage(0, c.stages[0].alphaOp, TSS::AlphaOp, Platform::kTopSelectArg1);
  // The flag goes with the operation just set; were it left at 1, TurnBlendOn would skip the
  // switch back to modulate.
  c.alphaModulate = 0;
  Forced(c.alphaTestEnable, RS::AlphaTestEnable, Platform::kFalse);
  Forced(c.zEnable, RS::ZEnable, Platform::kTrue);
  Forced(c.zFunc, RS::ZFunc, Platform::kCmpLessEqual);
  Forced(c.zWriteEnable, RS::ZWriteEnable, Platform::kTrue);
  Forced(c.colorWriteEnable, RS::ColorWriteEnable, Platform::kColorWriteAll);
  Forced(c.fogEnable, RS::FogEnable, Platform::kFalse);
  Forced(c.fogTableMode, RS::FogTableMode, Platform::kFogNone);
  // Values no real state has, so that the next blend setter writes them all.
  c.alphaRef = kAlphaRefUnknown;
  // Claims that blending is on, so that DisableAlphaBlend below does not return early but writes
  // the switch.
  c.alphaBlendEnable = Platform::kTrue;
  c.srcBlend = kBlendUnknown;
  c.destBlend = kBlendUnknown;
  // Also writes the opaque alpha reference, as the cached one was just made unknown. Source and
  // destination factors stay unknown until blending is next turned on.
  RenderState::DisableAlphaBlend();
  Forced(c.cullMode, RS::CullMode, Platform::kCullNone);
  for (uint32_t stage = 0; stage < kStageCount; ++stage) {
    StageCache& s = c.stages[stage];
    // Cache and device get the same clamp values here, which keeps the comparison in
    // SetTextureAddress true.
    s.addressU = s.addressV = s.addressW = Platform::kAddressClamp;
    s.palette = nullptr;
    // Only the cache entry is cleared, so the next texture set on this stage is written even if it
    // was bound before.
    s.texture = nullptr;
    Device()->SetTextureStageState(stage, TSS::AddressU, Platform::kAddressClamp);
    Device()->SetTextureStageState(stage, TSS::AddressV, Platform::kAddressClamp);
    Device()->SetTextureStageState(stage, TSS::AddressW, Platform::kAddressClamp);
  }
  return 1;
}

// Adds to the defaults a fresh start for the frame counters, which are cleared even when there is
// no device.
void ResetRenderStates() {
  SetDefaultRenderStates();
  for (uint32_t& counter : gRenderer.frameStatistics) counter = 0;
}

// Sets the states that SetDefaultRenderStates leaves out, such as filters and combiner arguments.
// The defaults run first because the steps after them override some, stage 0's alpha operation
// among them.
int32_t InitDeviceStates() {
  if (!Device()) return 1;
  SetDefaultRenderStates();
  gRenderer.sizeFactor = 1.0f;
  Write(RS::FillMode, Platform::kFillSolid);
  Write(RS::MultiSampleAntiAlias, Platform::kFalse);
  gRenderer.opaqueAlphaRef = 128;
  // With reference 128, alpha 128 passes and 127 is dropped, once the alpha test is switched on.
  Write(RS::AlphaFunc, Platform::kCmpGreaterEqual);
  // The defaults above applied the former reference, so the new one has to be sent again.
  SetAlphaReference(gRenderer.opaqueAlphaRef);
  Write(RS::DitherEnable, Platform::kTrue);
  for (uint32_t stage = 0; stage < kStageCount; ++stage) {
    Platform::GraphicsDevice* d = Device();
    d->SetTextureStageState(stage, TSS::MagFilter, Platform::kFilterLinear);
    d->SetTextureStageState(stage, TSS::MinFilter, Platform::kFilterLinear);
    d->SetTextureStageState(stage, TSS::MipFilter, Platform::kFilterLinear);
    // Each stage reads the texture coordinate set of its own number.
    d->SetTextureStageState(stage, TSS::TexCoordIndex, stage);
    // The bias is a float passed as bits. Even stages get -1, which picks a mip level one step
    // sharper; odd stages get none.
    d->SetTextureStageState(stage, TSS::MipMapLodBias, Platform::FloatBits(stage % 2 == 0 ? -1.0f : 0.0f));
    // The combiner is written whatever the cache says: this function is what
    // puts device and cache back together after direct device writes.
    StageCache& s = Cache().stages[stage];
    // Stage 0 multiplies texture by vertex colour. The later stages are disabled but still get
    // arguments, so that turning one on needs only its operation.
    const bool first = stage == 0;
    ForcedStage(stage, s.colorArg1, TSS::ColorArg1, Platform::kTaTexture);
    ForcedStage(stage, s.colorOp, TSS::ColorOp, first ? Platform::kTopModulate : Platform::kTopDisable);
    ForcedStage(stage, s.colorArg2, TSS::ColorArg2, first ? Platform::kTaDiffuse : Platform::kTaCurrent);
    ForcedStage(stage, s.alphaArg1, TSS::AlphaArg1, Platform::kTaTexture);
    ForcedStage(stage, s.alphaOp, TSS::AlphaOp, first ? Platform::kTopModulate : Platform::kTopDisable);
    ForcedStage(stage, s.alphaArg2, TSS::AlphaArg2, first ? Platform::kTaDiffuse : Platform::kTaCurrent);
  }
  gRenderer.pEnvironmentTexture = nullptr;
  return 1;
}

// Hands out the live counters, not a copy: writes through the pointer change them, and
// ResetRenderStates sets them back to 0.
uint32_t* GetFrameStatistics() { return gRenderer.frameStatistics; }

float GetSizeFactor() { return gRenderer.sizeFactor; }
void SetEnvironmentTexture(cTexture* texture) { gRenderer.pEnvironmentTexture = texture; }
cTexture* GetEnvironmentTexture() { return gRenderer.pEnvironmentTexture; }

// The cache starts as the device's own states, so that a first setter whose
// value the new device already holds writes nothing and one whose value
// differs always writes.
void SeedStateCache() {
  Platform::GraphicsDevice* d = Device();
  if (!d) return;
  StateCache& c = Cache();
  auto rs = [d](RS state) { return d->GetRenderState(state); };
  c.stencilEnable = rs(RS::StencilEnable);
  c.stencilFunc = rs(RS::StencilFunc);
  c.stencilRef = rs(RS::StencilRef);
  c.stencilMask = rs(RS::StencilMask);
  c.stencilWriteMask = rs(RS::StencilWriteMask);
  c.specularEnable = rs(RS::SpecularEnable);
  // Not a device state but the cache's own note about stage 0, so there is nothing to read back.
  c.alphaModulate = 0;
  c.alphaTestEnable = rs(RS::AlphaTestEnable);
  c.alphaRef = rs(RS::AlphaRef);
  c.zEnable = rs(RS::ZEnable);
  c.zFunc = rs(RS::ZFunc);
  c.zWriteEnable = rs(RS::ZWriteEnable);
  c.colorWriteEnable = rs(RS::ColorWriteEnable);
  c.fogEnable = rs(RS::FogEnable);
  c.fogTableMode = rs(RS::FogTableMode);
  // Float states come back as raw bits and are turned into floats again, the form in which
  // CachedFloat compares them.
  c.fogStart = Platform::BitsFloat(rs(RS::FogStart));
  c.fogEnd = Platform::BitsFloat(rs(RS::FogEnd));
  c.fogDensity = Platform::BitsFloat(rs(RS::FogDensity));
  c.alphaBlendEnable = rs(RS::AlphaBlendEnable);
  c.srcBlend = rs(RS::SrcBlend);
  c.destBlend = rs(RS::DestBlend);
  c.blendOp = rs(RS::BlendOp);
  c.cullMode = rs(RS::CullMode);
  for (uint32_t stage = 0; stage < kStageCount; ++stage) {
    StageCache& s = c.stages[stage];
    auto ts = [d, stage](TSS state) { return d->GetTextureStageState(stage, state); };
    s.addressU = ts(TSS::AddressU);
    s.addressV = ts(TSS::AddressV);
    s.addressW = ts(TSS::AddressW);
    s.colorOp = ts(TSS::ColorOp);
    s.colorArg1 = ts(TSS::ColorArg1);
    s.colorArg2 = ts(TSS::ColorArg2);
    s.alphaOp = ts(TSS::AlphaOp);
    s.alphaArg1 = ts(TSS::AlphaArg1);
    s.alphaArg2 = ts(TSS::AlphaArg2);
    // Bindings are not read back; with null here the first real texture or palette on the stage is
    // always written.
    s.texture = nullptr;
    s.palette = nullptr;
  }
}

}  // namespace Renderer

// Packs alpha, red, green and blue from the top byte down. Alpha 255, red 300, green 16 and blue 0
// give 0xFFFF1000, as red stops at 255. The pointer may be null when only the return value is
// wanted.
uint32_t PackColour(uint32_t* colour, uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  // The values are unsigned, so a negative number passed in arrives as a huge one and becomes 255,
  // not 0.
  auto cap = [](uint32_t v) { return v < 256 ? v : 255u; };
  const uint32_t packed = cap(a) << 24 | cap(r) << 16 | cap(g) << 8 | cap(b);
  if (colour) *colour = packed;
  return packed;
}
