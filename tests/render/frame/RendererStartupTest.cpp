// The renderer's staged start with the shader content: each stage's work
// between its memory reports, in order; the scene lights reset to white;
// ring creation failures; and shutdown handing everything back.
#include <sstream>
#include <string>

#include "render/device/Device.h"
#include "render/immediate/Immediate.h"
#include "render/shader/Shader.h"
#include "support/DebugCapture.h"
#include "tests/render/ViewTestSupport.h"

namespace rendertest {
namespace {

using namespace Platform;

class RendererStartupTest : public ShaderRendererTest {
 protected:
  void TearDown() override {
    SetLogFile(nullptr);
    InjectGraphicsFault(GraphicsFault::ResourceCreation, 0);
    ShaderRendererTest::TearDown();
  }
};

TEST_F(RendererStartupTest, StagesInOrderBetweenTheirMemoryReports) {
  SetVideoOverride(kVideoStandardNtscM, 0);
  ASSERT_EQ(GraphicsStartup("test", 2, 64.0f, 48.0f, 32), 1);
  device = Renderer::GetDevice();
  Renderer::SetSunColour(0.1f, 0.2f, 0.3f, 0.4f);
  Renderer::SetAmbientColour(cARGB(0.5f, 0.5f, 0.5f, 0.5f));
  device->EnableCallLog(20000);
  SetLogFile("memory.log");
  ASSERT_EQ(RendererStartup(), 1);
  SetLogFile(nullptr);
  EXPECT_EQ(device->CallLogDropped(), 0u);

  // The reports, each followed by the free-memory line.
  std::istringstream log(ContentFolderTest::Slurp("memory.log"));
  std::vector<std::string> stages;
  for (std::string line; std::getline(log, line);) {
    if (line.rfind("Memory Report: ", 0) != 0) continue;
    stages.push_back(line.substr(15, line.size() - 16));  // without the CR
    std::string next;
    std::getline(log, next);
    EXPECT_NE(next.find("free KB of physical memory."), std::string::npos);
  }
  const std::vector<std::string> expected = {
      "Pre VertexShader Init",   "Post VertexShader Init",   "Pre Shader Init", "Post Shader Init",
      "Pre Occlusion Test Init", "Post Occlusion Test Init", "Pre DynVertBuff", "Post DynVertBuff",
      "Pre BackBuffer Creation", "Post BackBuffer Creation"};
  EXPECT_EQ(stages, expected);

  // Vertex shaders (two per listed key, one per skinned key), then pixel
  // shaders, then the visibility tests, then the rings (large first).
  EXPECT_EQ(device->CountCalls(DeviceCall::CreateVertexShader), 410u);
  EXPECT_EQ(device->CountCalls(DeviceCall::CreatePixelShader), 46u);
  EXPECT_EQ(device->CountCalls(DeviceCall::EndVisibilityTest), kVisibilityTestCount);
  uint32_t lastVertexShader = 0, firstPixelShader = ~0u, lastPixelShader = 0, firstTest = ~0u, lastTest = 0;
  uint32_t firstRing = ~0u, ringBuffers = 0;
  for (uint32_t i = 0; i < device->CallLogSize(); ++i) {
    const DeviceCallRecord& r = device->CallLogEntry(i);
    switch (r.call) {
      case DeviceCall::CreateVertexShader: lastVertexShader = i; break;
      case DeviceCall::CreatePixelShader:
        firstPixelShader = std::min(firstPixelShader, i);
        lastPixelShader = i;
        break;
      case DeviceCall::BeginVisibilityTest:
        firstTest = std::min(firstTest, i);
        lastTest = i;
        break;
      case DeviceCall::CreateVertexBuffer:
        if (r.args[1] == 2048u * 52u && firstRing == ~0u) firstRing = i;
        if (r.args[1] == 64u * 52u || r.args[1] == 512u * 52u || r.args[1] == 2048u * 52u) ++ringBuffers;
        break;
      default: break;
    }
  }
  EXPECT_LT(lastVertexShader, firstPixelShader);
  EXPECT_LT(lastPixelShader, firstTest);
  EXPECT_LT(lastTest, firstRing);
  EXPECT_EQ(ringBuffers, 413u);
  EXPECT_TRUE(DynamicGeometry::IsCreated());

  // Sun, ambient and tint start white.
  EXPECT_EQ(Renderer::GetSunColour(), cARGB(1, 1, 1, 1));
  EXPECT_EQ(Renderer::GetAmbientColour(), cARGB(1, 1, 1, 1));
  EXPECT_EQ(Renderer::GetTintColour(), cARGB(1, 1, 1, 1));

  // Shutdown releases the rings and the shaders.
  RendererShutdown();
  EXPECT_FALSE(DynamicGeometry::IsCreated());
  EXPECT_EQ(VertexShaderManager::GetImmediateHandle(0), 0u);
  EXPECT_EQ(PixelShaderTable::GetKind(0), nullptr);
  EXPECT_EQ(*GetCompiledPixelShader(2), 0u);
}

TEST_F(RendererStartupTest, RingCreationFailures) {
  Start();
  DebugCapture capture;
  InjectGraphicsFault(GraphicsFault::ResourceCreation, 1);
  EXPECT_EQ(DynamicGeometry::Create(), 0);
  EXPECT_TRUE(capture.Contains("Failed to create vertex buffer."));
  EXPECT_TRUE(capture.Contains("Failed to create dynamic vertex buffer!"));
  InjectGraphicsFault(GraphicsFault::ResourceCreation, 4);  // the second pair's index buffer
  EXPECT_EQ(DynamicGeometry::Create(), 0);
  EXPECT_TRUE(capture.Contains("Failed to create index buffer."));
  EXPECT_TRUE(capture.Contains("Failed to create dynamic index buffer!"));
  // Reservations in a ring that was not made take nothing.
  ImmediateVertex* v = nullptr;
  DynamicGeometry::Begin(10, &v, 0, nullptr, DynamicGeometry::kDrawStrip);
  EXPECT_EQ(v, nullptr);
  InjectGraphicsFault(GraphicsFault::ResourceCreation, 0);
  EXPECT_EQ(DynamicGeometry::Create(), 1);
  DynamicGeometry::Begin(10, &v, 0, nullptr, DynamicGeometry::kDrawStrip);
  EXPECT_NE(v, nullptr);
}

}  // namespace
}  // namespace rendertest
