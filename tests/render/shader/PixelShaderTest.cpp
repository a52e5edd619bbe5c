// The pixel-shader slots: cached selection, the slots that share a name,
// slots that select nothing, missing and broken shader files, and the
// texture-stage kinds of a device without pixel shaders.
#include "render/shader/PixelShaderTable.h"

#include <string>

#include "support/DebugCapture.h"
#include "tests/render/ViewTestSupport.h"

namespace rendertest {
namespace {

using namespace Platform;

class PixelShaderTest : public ShaderRendererTest {
 protected:
  void TearDown() override {
    SetGraphicsCapsOverride(nullptr);
    ShaderRendererTest::TearDown();
  }
};

TEST_F(PixelShaderTest, SelectingTheCurrentSlotAppliesNothing) {
  Start();
  device->EnableCallLog(64);
  PixelShaderTable::Select(17);
  PixelShaderTable::Select(17);
  EXPECT_EQ(device->CountCalls(DeviceCall::SetPixelShader), 1u);
  EXPECT_EQ(device->GetPixelShader(), *GetCompiledPixelShader(26));
  EXPECT_STREQ(GetCompiledPixelShaderName(26), "blurblit.txt");

  // Slots 17 and 18 share a name but not a shader.
  EXPECT_STREQ(PixelShaderTable::GetKind(17)->GetName(), "Blur PS");
  EXPECT_STREQ(PixelShaderTable::GetKind(18)->GetName(), "Blur PS");
  PixelShaderTable::Select(18);
  EXPECT_EQ(device->GetPixelShader(), *GetCompiledPixelShader(24));
  EXPECT_NE(*GetCompiledPixelShader(24), *GetCompiledPixelShader(26));

  // Slot 3 is never filled; slots past the table do not exist.
  for (uint32_t slot : {3u, 35u, 1000u}) {
    PixelShaderTable::Select(slot);
    EXPECT_EQ(PixelShaderTable::GetCurrent(), PixelShaderTable::GetKind(18));
  }
  EXPECT_EQ(PixelShaderTable::GetKind(3), nullptr);
  EXPECT_EQ(PixelShaderTable::GetKind(35), nullptr);
  EXPECT_STREQ(PixelShaderTable::GetKind(0)->GetName(), "Default PS");
  EXPECT_STREQ(PixelShaderTable::GetKind(21)->GetName(), "SHADOW_PROJECT_ON_SHINY_ENVMAPPED_THING3PASS PS");
  EXPECT_STREQ(PixelShaderTable::GetKind(34)->GetName(), "Lookup PS");
  // The twelve shaders no slot uses are loaded all the same.
  for (uint32_t unused : {0u, 1u, 3u, 4u, 5u, 8u, 9u, 23u, 25u, 27u, 28u, 34u})
    EXPECT_NE(*GetCompiledPixelShader(unused), 0u) << unused;
  EXPECT_EQ(GetCompiledPixelShader(46), nullptr);
}

TEST_F(PixelShaderTest, MissingFilesAreSilentBrokenOnesReported) {
  fs::remove(mTop / "PixelShader" / "Assembled" / "Sprite.txt");
  ContentFolderTest::Put("PixelShader/Assembled/Font.txt", "combiner 1\nstage 0 colour shine\n");
  DebugCapture capture;
  Start();
  EXPECT_EQ(*GetCompiledPixelShader(12), 0u);
  EXPECT_EQ(*GetCompiledPixelShader(10), 0u);
  EXPECT_EQ(capture.Text().find("Sprite.txt"), std::string::npos);
  EXPECT_TRUE(capture.Contains("Font.txt' is not a combiner text"));
  // The slot of a missing shader leaves the device combining by its stages.
  PixelShaderTable::Select(14);
  PixelShaderTable::Select(13);
  EXPECT_EQ(device->GetPixelShader(), 0u);
}

TEST_F(PixelShaderTest, WithoutPixelShadersTheStagesCombine) {
  DeviceCaps caps;
  caps.pixelShaderVersion = 0xFFFF00FFu;  // below 1.0
  SetGraphicsCapsOverride(&caps);
  Start();
  for (uint32_t i = 0; i < PixelShaderTable::kCompiledCount; ++i) EXPECT_EQ(*GetCompiledPixelShader(i), 0u);
  EXPECT_EQ(PixelShaderTable::GetKind(3), nullptr);
  EXPECT_STREQ(PixelShaderTable::GetKind(0)->GetName(), "Default");
  EXPECT_STREQ(PixelShaderTable::GetKind(14)->GetName(), "Default");
  EXPECT_STREQ(PixelShaderTable::GetKind(23)->GetName(), "TrackEnv");
  auto stage = [this](uint32_t s, TextureStageState state) { return device->GetTextureStageState(s, state); };

  PixelShaderTable::Select(0);
  EXPECT_EQ(stage(0, TextureStageState::ColorOp), kTopModulate2x);
  EXPECT_EQ(stage(0, TextureStageState::AlphaOp), kTopSelectArg1);
  EXPECT_EQ(stage(1, TextureStageState::ColorOp), kTopDisable);
  PixelShaderTable::Select(14);
  EXPECT_EQ(stage(0, TextureStageState::AlphaOp), kTopModulate);
  PixelShaderTable::Select(23);
  EXPECT_EQ(stage(0, TextureStageState::AlphaOp), kTopSelectArg1);
  EXPECT_EQ(stage(1, TextureStageState::ColorOp), kTopModulateAlphaAddColor);
  EXPECT_EQ(stage(1, TextureStageState::AlphaOp), kTopSelectArg2);
  EXPECT_EQ(device->GetPixelShader(), 0u);
}

}  // namespace
}  // namespace rendertest
