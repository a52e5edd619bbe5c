// The render-state cache: the device holds the documented values after the
// whole-state functions, setters write only on change, each blend mode sets
// the states of its row, and textures bind through the per-stage cache.
#include "render/device/RenderStates.h"

#include "render/device/cTexture.h"
#include "support/BlendTable.h"
#include "tests/render/RenderTestSupport.h"

namespace rendertest {
namespace {

using namespace Platform;
using RS = Platform::RenderState;

// Compares what the renderer's cached setters were asked for with what the device really holds.
// State and Stage read the device, while Writes and StageWrites count the calls recorded after
// Log, so a test can tell a skipped write from a repeated one. Direct device writes go past the
// cache, so a test that makes them has to reset the states before it relies on the setters again.
// The last test packs colours and needs no device.
class StatesTest : public RendererFixture {
 protected:
  uint32_t State(RS s) { return device->GetRenderState(s); }
  uint32_t Stage(uint32_t stage, TextureStageState s) { return device->GetTextureStageState(stage, s); }
  // Render-state writes of one state in the log.
  uint32_t Writes(RS s) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < device->CallLogSize(); ++i) {
      const DeviceCallRecord& r = device->CallLogEntry(i);
      n += r.call == DeviceCall::SetRenderState && r.args[0] == uint32_t(s);
    }
    return n;
  }
  uint32_t StageWrites(uint32_t stage, TextureStageState s) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < device->CallLogSize(); ++i) {
      const DeviceCallRecord& r = device->CallLogEntry(i);
      n += r.call == DeviceCall::SetTextureStageState && r.args[0] == stage && r.args[1] == uint32_t(s);
    }
    return n;
  }
  void Log() { device->EnableCallLog(4096); }
};

struct StateValue {
  RS state;
  uint32_t value;
};

// Shared by the tests of InitDeviceStates and ResetRenderStates, so a value here has to hold after
// both. The alpha reference and the alpha operation of stage 0 are checked apart.
const StateValue kDefaults[] = {
    {RS::StencilEnable, kFalse},
    {RS::StencilFunc, kCmpAlways},
    {RS::StencilRef, 0},
    {RS::StencilMask, 0xFFFFFFFFu},
    {RS::StencilWriteMask, 0xFFFFFFFFu},
    {RS::SpecularEnable, kFalse},
    {RS::AlphaTestEnable, kFalse},
    {RS::ZEnable, kTrue},
    {RS::ZFunc, kCmpLessEqual},
    {RS::ZWriteEnable, kTrue},
    {RS::ColorWriteEnable, 0x01010101u},
    {RS::FogEnable, kFalse},
    {RS::FogTableMode, kFogNone},
    {RS::AlphaBlendEnable, kFalse},
    {RS::CullMode, kCullNone},
};

TEST_F(StatesTest, InitDeviceStatesLeavesTheDocumentedDevice) {
  // RendererStartup ran InitDeviceStates; disturb everything and run it again.
  for (const StateValue& s : kDefaults) device->SetRenderState(s.state, 0x55);
  // A state that the functions below fail to write would still read 0x55.
  for (uint32_t stage = 0; stage < 4; ++stage)
    for (uint32_t t = 0; t < kTextureStageStateCount; ++t)
      device->SetTextureStageState(stage, TextureStageState(t), 0x55);
  // Without this reset the change-only setters would compare with values remembered from before
  // the direct writes and could skip a write that is needed.
  Renderer::ResetRenderStates();  // the cache now matches the device again
  Renderer::InitDeviceStates();
  for (const StateValue& s : kDefaults) EXPECT_EQ(State(s.state), s.value) << uint32_t(s.state);
  EXPECT_EQ(State(RS::FillMode), kFillSolid);
  EXPECT_EQ(State(RS::MultiSampleAntiAlias), kFalse);
  EXPECT_EQ(State(RS::AlphaFunc), kCmpGreaterEqual);
  EXPECT_EQ(State(RS::AlphaRef), 128u);
  EXPECT_EQ(State(RS::DitherEnable), kTrue);
  EXPECT_EQ(Renderer::GetOpaqueAlphaRef(), 128u);
  EXPECT_EQ(Renderer::GetSizeFactor(), 1.0f);
  for (uint32_t stage = 0; stage < 4; ++stage) {
    SCOPED_TRACE(stage);
    // Stage 0 alone multiplies texture and diffuse colour; stages 1 to 3 are left disabled.
    const bool first = stage == 0;
    EXPECT_EQ(Stage(stage, TextureStageState::MagFilter), kFilterLinear);
    EXPECT_EQ(Stage(stage, TextureStageState::MinFilter), kFilterLinear);
    EXPECT_EQ(Stage(stage, TextureStageState::MipFilter), kFilterLinear);
    EXPECT_EQ(Stage(stage, TextureStageState::TexCoordIndex), stage);
    // The bias is a float kept in the bits of a 32-bit state: -1 for stages 0 and 2, 0 for stages
    // 1 and 3.
    EXPECT_EQ(BitsFloat(Stage(stage, TextureStageState::MipMapLodBias)), stage % 2 ? 0.0f : -1.0f);
    EXPECT_EQ(Stage(stage, TextureStageState::ColorArg1), kTaTexture);
    EXPECT_EQ(Stage(stage, TextureStageState::ColorOp), first ? kTopModulate : kTopDisable);
    EXPECT_EQ(Stage(stage, TextureStageState::ColorArg2), first ? kTaDiffuse : kTaCurrent);
    EXPECT_EQ(Stage(stage, TextureStageState::AlphaArg1), kTaTexture);
    EXPECT_EQ(Stage(stage, TextureStageState::AlphaOp), first ? kTopModulate : kTopDisable);
    EXPECT_EQ(Stage(stage, TextureStageState::AlphaArg2), first ? kTaDiffuse : kTaCurrent);
    EXPECT_EQ(Stage(stage, TextureStageState::AddressU), kAddressClamp);
    EXPECT_EQ(Stage(stage, TextureStageState::AddressV), kAddressClamp);
    EXPECT_EQ(Stage(stage, TextureStageState::AddressW), kAddressClamp);
  }
}

TEST_F(StatesTest, ResetRenderStatesRestoresDefaultsAndClearsStatistics) {
  Renderer::SetStencilEnable(true);
  Renderer::SetZFunc(0, kCmpAlways);
  Renderer::DisableZWrite();
  Renderer::SetCullModeCW();
  Renderer::SetBlendAdd();
  Renderer::EnableSpecular();
  Renderer::SetTextureAddress(2, kAddressWrap, kAddressWrap, kAddressWrap);
  Renderer::GetFrameStatistics()[1] = 77;
  Renderer::ResetRenderStates();
  for (const StateValue& s : kDefaults) EXPECT_EQ(State(s.state), s.value) << uint32_t(s.state);
  EXPECT_EQ(State(RS::AlphaRef), 128u);
  // Differs from the kTopModulate that InitDeviceStates leaves: after a reset, opaque drawing
  // takes its alpha from the texture and ignores the diffuse alpha.
  EXPECT_EQ(Stage(0, TextureStageState::AlphaOp), kTopSelectArg1);
  EXPECT_EQ(Stage(2, TextureStageState::AddressU), kAddressClamp);
  EXPECT_EQ(Renderer::GetFrameStatistics()[1], 0u);
}

TEST_F(StatesTest, SettersWriteTheDeviceOnlyWhenTheValueDiffers) {
  Log();
  // These five calls repeat the values left by start-up, so none reaches the device.
  Renderer::EnableZWrite();  // already on
  Renderer::SetZFunc(0, kCmpLessEqual);
  Renderer::SetStencilEnable(false);
  Renderer::DisableSpecular();
  Renderer::SetColorOp(0, kTopModulate);
  EXPECT_EQ(device->CallLogSize(), 0u);
  Renderer::DisableZWrite();
  Renderer::DisableZWrite();
  Renderer::SetStencilRef(3);
  Renderer::SetStencilRef(3);
  Renderer::SetColorOp(1, kTopAdd);
  Renderer::SetColorOp(1, kTopAdd);
  // Stages run from 0 to 3, so this call is ignored and adds nothing to the three writes counted
  // below.
  Renderer::SetColorOp(7, kTopAdd);  // no such stage
  EXPECT_EQ(Writes(RS::ZWriteEnable), 1u);
  EXPECT_EQ(Writes(RS::StencilRef), 1u);
  EXPECT_EQ(StageWrites(1, TextureStageState::ColorOp), 1u);
  EXPECT_EQ(device->CallLogSize(), 3u);
  // Stencil operations and the whole-state functions write every time.
  Renderer::SetStencilOps(kStencilOpKeep, kStencilOpKeep, kStencilOpIncr);
  Renderer::SetStencilOps(kStencilOpKeep, kStencilOpKeep, kStencilOpIncr);
  EXPECT_EQ(Writes(RS::StencilPass), 2u);
  device->ClearCallLog();
  Renderer::SetDefaultRenderStates();
  Renderer::SetDefaultRenderStates();
  EXPECT_EQ(Writes(RS::ZEnable), 2u);
  EXPECT_EQ(Writes(RS::CullMode), 2u);
  // The sentinels make the opaque alpha reference and blend-off writes each time.
  EXPECT_EQ(Writes(RS::AlphaRef), 2u);
  EXPECT_EQ(Writes(RS::AlphaBlendEnable), 2u);
}

TEST_F(StatesTest, BlendingOnAndOffWithTheAlphaModulateRule) {
  // Runs before Log so that its own writes stay out of the counts, while the sentinels it leaves
  // in the cache force the first blend call to write.
  Renderer::SetDefaultRenderStates();
  Log();
  ::RenderState::EnableAlphaBlend();
  // Everything after the defaults' sentinels is written: reference, enable,
  // both factors; the operation only when the device's differs.
  EXPECT_EQ(Writes(RS::AlphaRef), 1u);
  EXPECT_EQ(Writes(RS::AlphaBlendEnable), 1u);
  EXPECT_EQ(Writes(RS::SrcBlend), 1u);
  EXPECT_EQ(Writes(RS::DestBlend), 1u);
  // With the greater-or-equal alpha test, a reference of 1 drops alpha 0 alone; the opaque 128
  // would cut away the faint parts of a blended texture.
  EXPECT_EQ(State(RS::AlphaRef), 1u);
  EXPECT_EQ(Stage(0, TextureStageState::AlphaOp), kTopModulate);
  const uint32_t afterFirst = device->CallLogSize();
  ::RenderState::EnableAlphaBlend();
  EXPECT_EQ(device->CallLogSize(), afterFirst);
  // Another mode writes only what differs: the destination factor.
  device->ClearCallLog();
  // Both modes share the source factor, operation, reference and alpha operation, hence one write.
  Renderer::SetBlendAddAlpha();
  EXPECT_EQ(device->CallLogSize(), 1u);
  EXPECT_EQ(Writes(RS::DestBlend), 1u);
  // Opaque drawing restores texture alpha alone and the opaque reference.
  ::RenderState::DisableAlphaBlend();
  EXPECT_EQ(State(RS::AlphaBlendEnable), kFalse);
  EXPECT_EQ(Stage(0, TextureStageState::AlphaOp), kTopSelectArg1);
  EXPECT_EQ(State(RS::AlphaRef), 128u);
  // The reference used while blending is the renderer's to change.
  Renderer::SetBlendAlphaRef(8);
  Renderer::SetBlendMode(0, 0);
  EXPECT_EQ(State(RS::AlphaRef), 8u);
  Renderer::SetBlendAlphaRef(1);
  // Model drawing modulates before it blends; blending off then restores.
  ::RenderState::DisableAlphaBlend();
  // Modulation is already on before blending starts here. Turning blending off still goes to
  // kTopSelectArg1 and does not bring back the operation found earlier.
  Renderer::EnableAlphaModulate();
  EXPECT_EQ(Stage(0, TextureStageState::AlphaOp), kTopModulate);
  Renderer::SetBlendAdd();
  ::RenderState::DisableAlphaBlend();
  EXPECT_EQ(Stage(0, TextureStageState::AlphaOp), kTopSelectArg1);
}

TEST_F(StatesTest, EachBlendModeSetsTheStatesOfItsRow) {
  for (uint32_t mode = 0; mode < 16; ++mode) {
    SCOPED_TRACE(mode);
    // From any other mode to this one.
    for (uint32_t from = 0; from < 16; ++from) {
      // The reset gives the 256 pairs a common start, so the outcome depends on the step from one
      // mode to the other. A write wrongly skipped after a certain mode shows up here, as does a
      // mode set twice.
      Renderer::ResetRenderStates();
      Renderer::SetBlendMode(0, from);
      Renderer::SetBlendMode(0, mode);
      // Mode 14 turns blending off, so the factors of its row are not compared and the reference
      // goes back to the opaque one.
      if (mode == 14) {
        EXPECT_EQ(State(RS::AlphaBlendEnable), kFalse);
        EXPECT_EQ(State(RS::AlphaRef), 128u);
        continue;
      }
      EXPECT_EQ(State(RS::AlphaBlendEnable), kTrue);
      EXPECT_EQ(State(RS::SrcBlend), kBlendModeRows[mode].src);
      EXPECT_EQ(State(RS::DestBlend), kBlendModeRows[mode].dest);
      EXPECT_EQ(State(RS::BlendOp), kBlendModeRows[mode].op);
      EXPECT_EQ(State(RS::AlphaRef), 1u);
      EXPECT_EQ(Stage(0, TextureStageState::AlphaOp), kTopModulate);
    }
  }
  // A mode past the table does nothing.
  Log();
  Renderer::SetBlendMode(0, 16);
  EXPECT_EQ(device->CallLogSize(), 0u);
}

TEST_F(StatesTest, FogActsOnZeroArgumentsAndAlwaysReloadsItsConstant) {
  Log();
  // A non-zero argument makes the fog switches do nothing; called without one they act.
  Renderer::EnableFog(1);
  EXPECT_EQ(Writes(RS::FogEnable), 0u);
  Renderer::EnableFog();
  EXPECT_EQ(State(RS::FogEnable), kTrue);
  Renderer::DisableFog(3);
  EXPECT_EQ(State(RS::FogEnable), kTrue);

  // The distances that follow are fractions of this one: 0.25 and 0.75 of 200 give 50 and 150.
  Renderer::SetFogFarDistance(200.0f);
  Renderer::SetFogDistances(0.25f, 0.75f, 0.1f, 0.9f, 0.5f);
  EXPECT_EQ(BitsFloat(State(RS::FogStart)), 50.0f);
  EXPECT_EQ(BitsFloat(State(RS::FogEnd)), 150.0f);
  EXPECT_EQ(BitsFloat(State(RS::FogDensity)), 0.5f);
  float constant[4];
  device->GetVertexShaderConstant(186, constant, 1);
  // The first two values form a line: 1.5 - d / 100 is 1 at the fog start of 50 and 0 at the end
  // of 150. The other two are the third and fourth arguments as given.
  EXPECT_FLOAT_EQ(constant[0], -1.0f / 100.0f);
  EXPECT_FLOAT_EQ(constant[1], 1.5f);
  EXPECT_EQ(constant[2], 0.1f);
  EXPECT_EQ(constant[3], 0.9f);

  device->ClearCallLog();
  // Start, end and density repeat, so their states are not written, but the constant carries the
  // new third and fourth arguments and is loaded again.
  Renderer::SetFogDistances(0.25f, 0.75f, 0.2f, 0.8f, 0.5f);
  EXPECT_EQ(Writes(RS::FogStart) + Writes(RS::FogEnd) + Writes(RS::FogDensity), 0u);
  EXPECT_EQ(device->CountCalls(DeviceCall::SetVertexShaderConstant), 1u);
  device->GetVertexShaderConstant(186, constant, 1);
  EXPECT_EQ(constant[2], 0.2f);
  // Fog over no distance keeps its factors finite.
  Renderer::SetFogDistances(0.5f, 0.5f, 0.0f, 1.0f, 0.0f);
  device->GetVertexShaderConstant(186, constant, 1);
  EXPECT_TRUE(std::isfinite(constant[0]) && std::isfinite(constant[1]));
  Renderer::SetFogTableMode(kFogLinear);
  EXPECT_EQ(State(RS::FogTableMode), kFogLinear);
}

TEST_F(StatesTest, TexturesBindThroughTheStageCache) {
  Put("solid.bog", MakeBog(32, 2, 2, 1, Bytes(16, 0x80)));
  Bytes indexed(1024, 0x11);
  indexed.resize(1024 + 4, 3);
  Put("indexed.bog", MakeBog(64, 2, 2, 1, indexed));
  cTexture solid, indexedTexture, empty;
  ASSERT_TRUE(solid.LoadBog("solid.bog", 0));
  ASSERT_TRUE(indexedTexture.LoadBog("indexed.bog", 0));
  Log();
  Renderer::SetTexture(1, &solid);
  EXPECT_EQ(device->GetTexture(1), solid.GetDeviceTexture());
  EXPECT_EQ(Renderer::GetBoundTexture(1), &solid);
  Renderer::SetTexture(1, &solid);
  EXPECT_EQ(device->CountCalls(DeviceCall::SetTexture), 1u);

  Renderer::SetTexture(1, &indexedTexture);
  EXPECT_EQ(device->GetPalette(1), indexedTexture.GetPaletteInUse()->GetDevicePalette());
  EXPECT_EQ(Renderer::GetBoundPalette(1), indexedTexture.GetPaletteInUse());
  // The cached texture only rebinds its palette, and only when it changed.
  device->ClearCallLog();
  Renderer::SetTexture(1, &indexedTexture);
  EXPECT_EQ(device->CallLogSize(), 0u);
  Renderer::SetPalette(1, nullptr);
  EXPECT_EQ(Renderer::GetBoundPalette(1), nullptr);
  // The log was cleared before the palette was unbound, so the one SetPalette counted covers
  // unbinding and rebinding together.
  Renderer::SetTexture(1, &indexedTexture);
  EXPECT_EQ(device->CountCalls(DeviceCall::SetPalette), 1u);

  // A texture with no content unbinds the stage.
  Renderer::SetTexture(1, &empty);
  EXPECT_EQ(device->GetTexture(1), nullptr);
  EXPECT_EQ(Renderer::GetBoundTexture(1), nullptr);
  EXPECT_EQ(Renderer::GetBoundPalette(1), nullptr);

  // Freeing a bound texture unbinds it.
  Renderer::SetTexture(2, &solid);
  // The cache keeps a pointer to the cTexture, so a bound texture that is freed must leave the
  // cache as well as the device.
  solid.Free();
  EXPECT_EQ(device->GetTexture(2), nullptr);
  EXPECT_EQ(Renderer::GetBoundTexture(2), nullptr);

  // UnbindAllTextures clears the device, not the caches.
  Renderer::SetTexture(3, &indexedTexture);
  Renderer::UnbindAllTextures();
  EXPECT_EQ(device->GetTexture(3), nullptr);
  EXPECT_EQ(device->GetPalette(3), nullptr);
  // The cache and the device now disagree, so GetBoundTexture no longer tells what the device
  // holds.
  EXPECT_EQ(Renderer::GetBoundTexture(3), &indexedTexture);
  Renderer::SetTexture(9, &indexedTexture);  // no such stage
}

TEST(PackColour, CapsEachComponent) {
  uint32_t colour = 0;
  EXPECT_EQ(PackColour(&colour, 255, 1, 2, 3), 0xFF010203u);
  EXPECT_EQ(colour, 0xFF010203u);
  // 256, 300 and 1000 are cut to 255 instead of spilling into neighbouring bits; a null output
  // pointer is accepted and the result is still returned.
  EXPECT_EQ(PackColour(nullptr, 256, 300, 0, 1000), 0xFFFF00FFu);
}

}  // namespace
}  // namespace rendertest
