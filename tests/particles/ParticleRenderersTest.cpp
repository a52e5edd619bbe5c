// The particle renderers on the software device: face-me quads and spark
// streaks drawn through the manager land where the projection puts them,
// with their frames' texture coordinates and their blend mode; the frames,
// the 200-sprite batch, the flat renderer, the device state left behind, and
// the streak's ring of screen samples.
#include <cmath>

#include "ParticleTestSupport.h"
#include "particles/ParticleRenderers.h"
#include "particles/cRendererSparkStreak.h"
#include "render/image/Image.h"
#include "render/texstore/Texstore.h"
#include "render/view/View.h"
#include "tests/render/ViewTestSupport.h"

namespace particletest {
namespace {

using rendertest::Bytes;
using rendertest::Put32;

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u;

// A ".bed" box list of areas over a width x height texture: name and
// u0, v0, u1, v1 in texels (a single point when both corners are one).
struct Area {
  const char* name;
  int u0, v0, u1, v1;
};
Bytes BoxList(int width, int height, std::initializer_list<Area> areas) {
  Bytes b = {1, 0};
  for (char c : std::string("test")) b.push_back(uint8_t(c));
  b.push_back(0);
  rendertest::Put16(b, width);
  rendertest::Put16(b, height);
  rendertest::Put16(b, uint32_t(areas.size()));
  for (const Area& a : areas) {
    const int points = a.u0 == a.u1 && a.v0 == a.v1 ? 1 : 4;
    rendertest::Put16(b, uint32_t(points));
    const int corners[4][2] = {{a.u0, a.v0}, {a.u0, a.v1}, {a.u1, a.v1}, {a.u1, a.v0}};
    for (int k = 0; k < points; ++k) {
      Put32(b, uint32_t(corners[k][0] * 100000 / width));
      Put32(b, uint32_t(corners[k][1] * 100000 / height));
    }
    for (const char* p = a.name; *p; ++p) b.push_back(uint8_t(*p));
    b.push_back(0);
    rendertest::Put16(b, 0xFFFF);
  }
  return b;
}

class ParticleRenderersTest : public rendertest::ShaderRendererTest {
 protected:
  void SetUp() override {
    ShaderRendererTest::SetUp();
    Start();
    SetTextureManager(&mTextureManager);
    // Left half red, right half green; boxes over each half.
    Bytes texels;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) Put32(texels, x < 4 ? kRed : kGreen);
    Put("Particles/test.bog", rendertest::MakeBog(32, 8, 4, 1, texels));
    Put("Particles/test.bed", BoxList(8, 4, {{"Left", 0, 0, 4, 4}, {"Right", 4, 0, 8, 4}, {"Dot", 1, 1, 1, 1}}));
    mpManager = new ParticleManager(8);
    ASSERT_TRUE(Renderer::BeginView(Camera(), nullptr, Renderer::GetBackBufferTexture(), 7));
  }
  void TearDown() override {
    delete mpManager;
    mTextureManager.Reset();
    SetTextureManager(nullptr);
    ShaderRendererTest::TearDown();
  }

  static std::string Frames(std::initializer_list<const char*> boxes) {
    std::string text;
    for (const char* box : boxes)
      text += std::string("<ParticleInfo Texture=\"Particles\\test\" Box=\"") + box + "\"/>";
    return text;
  }
  cParticleSystem* One(const std::string& name, const std::string& behaviours, const std::string& renderer,
                       int capacity = 300) {
    LoadText(mLoader, File(System(name, capacity, behaviours + renderer)));
    return mpManager->FindSystem(name.c_str()).Get();
  }
  char* Emit(cParticleSystem* system, const cVector3& position, int32_t index = 0, float fade = 1.0f,
             float size = 2.0f) {
    char* record = system->AllocParticle();
    if (record == nullptr) return nullptr;
    Channel<cVector3>(system, record, "Position") = position;
    Channel<int32_t>(system, record, "Index") = index;
    Channel<float>(system, record, "Fade") = fade;
    Channel<float>(system, record, "Width") = size;
    cFieldLayout::Handle height;  // a streak has none
    system->GetLayout().GetField(height, "Height");
    if (height.mOffset >= 0) cFieldLayout::Field<float>(record, height) = size;
    Channel<uint32_t>(system, record, "Colour") = 0xFFFFFFFFu;
    system->EmitParticle(record);
    return record;
  }
  // The pixel at a point of the view (x, y in -1..1, y up).
  uint32_t At(float x, float y) const {
    return Pixel(uint32_t((x + 1.0f) * 0.5f * float(screenWidth)), uint32_t((1.0f - y) * 0.5f * float(screenHeight)));
  }
  // Focal length 1 over a window 1 wide: x on screen is 2 x / z.
  static float ScreenX(float x, float z) { return 2.0f * x / z; }

  cTextureManager mTextureManager;
  cHandleTable mTable{kHandleTableSlots};
  ParticleSystemLoader mLoader;
  ParticleManager* mpManager = nullptr;
};

TEST_F(ParticleRenderersTest, FaceMeQuadsLandWhereTheProjectionPutsThem) {
  cParticleSystem* system =
      One("Puffs", Behaviour("cBehaviourLifetime"),
          "<Renderer Name=\"cRendererSimpleFaceme\">" + Frames({"Left", "Right"}) + "</Renderer>");
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->GetRenderer()->GetFrameCount(), 2);
  Emit(system, {-3, 0, 10}, 0);
  Emit(system, {3, 0, 10}, 1);
  Emit(system, {0, 2, 10}, 9);    // past the last frame: the last
  Emit(system, {0, -2, 10}, -4);  // before the first: the first
  mpManager->Render(cVector3(0, 0, 0), ParticleManager::kRenderRadius);
  // Width 2 at depth 10 covers 0.2 either side of each centre.
  const float left = ScreenX(-3, 10), right = ScreenX(3, 10), half = ScreenX(1, 10);
  EXPECT_EQ(At(left, 0), kRed);
  EXPECT_EQ(At(right, 0), kGreen);
  EXPECT_EQ(At(0, 2.0f * 2.0f / 10.0f / 0.75f), kGreen);
  EXPECT_EQ(At(0, -2.0f * 2.0f / 10.0f / 0.75f), kRed);
  for (float x : {left - half * 1.4f, left + half * 1.4f, right - half * 1.4f, 0.0f})
    EXPECT_EQ(At(x, 0) & 0xFFFFFF, 0u) << x;
  // The renderer leaves the default states: depth writes on.
  EXPECT_EQ(device->GetRenderState(Platform::RenderState::ZWriteEnable), Platform::kTrue);
}

TEST_F(ParticleRenderersTest, BlendModeAndFadeReachThePixels) {
  struct Case {
    int mode;
    float fade;
    uint32_t expected;  // over a background of 0x404040
  };
  const Case cases[] = {
      {0, 1.0f, 0xFFFF0000u},   // alpha blend, opaque
      {0, 0.5f, 0xFF9F2020u},   // alpha blend, half faded
      {2, 1.0f, 0xFFFF4040u},   // add
      {2, 0.5f, 0xFFFF4040u},   // add ignores alpha
      {14, 0.5f, 0xFFFF0000u},  // blending off
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    delete mpManager;
    mpManager = new ParticleManager(8);
    cParticleSystem* system = One("Glow", Behaviour("cBehaviourLifetime"),
                                  "<Renderer Name=\"cRendererSimpleFaceme\" BlendMode=\"" + std::to_string(c.mode) +
                                      "\">" + Frames({"Left"}) + "</Renderer>");
    ASSERT_NE(system, nullptr);
    Emit(system, {0, 0, 10}, 0, c.fade);
    device->Clear(0, nullptr, Platform::kClearTarget | Platform::kClearZBuffer, 0xFF404040u, 1.0f, 0);
    mpManager->RenderAll();
    EXPECT_TRUE(rendertest::Near(At(0, 0), c.expected, 2, true)) << std::hex << At(0, 0);
  }
}

TEST_F(ParticleRenderersTest, TheTwoHundredNewestOfMoreAreDrawn) {
  cParticleSystem* system = One("Many", Behaviour("cBehaviourLifetime"),
                                "<Renderer Name=\"cRendererSimpleFaceme\">" + Frames({"Left"}) + "</Renderer>");
  ASSERT_NE(system, nullptr);
  for (int i = 0; i < 50; ++i) Emit(system, {-3, 0, 10}, 0, 1.0f, 1.0f);  // oldest
  for (int i = 0; i < 200; ++i) Emit(system, {3, 0, 10}, 0, 1.0f, 1.0f);
  device->EnableCallLog(4096);
  mpManager->RenderAll();
  const uint32_t draw = Find(Platform::DeviceCall::DrawIndexedVertices);
  ASSERT_LT(draw, device->CallLogSize());
  EXPECT_EQ(device->CallLogEntry(draw).args[2], 200u * 6u);
  EXPECT_EQ(At(ScreenX(-3, 10), 0) & 0xFFFFFF, 0u);
  EXPECT_EQ(At(ScreenX(3, 10), 0), kRed);
  EXPECT_EQ(cRendererSimpleFaceme::GetBatchCount(), 0u);
}

TEST_F(ParticleRenderersTest, FlatRendererUpdatesAndDrawsNothing) {
  cParticleSystem* system =
      One("Flat", Behaviour("cBehaviourLifetime"),
          "<Renderer Name=\"cRendererFlatFaceme\">" + Frames({"Left", "Right", "Left"}) + "</Renderer>");
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->GetRenderer()->GetFrameCount(), 1);
  char* record = Emit(system, {0, 0, 10});
  Channel<float>(system, record, "Life") = 1.0f;
  mpManager->Update(0.25f);
  EXPECT_FLOAT_EQ(Channel<float>(system, record, "Age"), 0.25f);
  device->EnableCallLog(1024);
  mpManager->RenderAll();
  EXPECT_EQ(device->CountCalls(Platform::DeviceCall::DrawIndexedVertices), 0u);
  EXPECT_EQ(At(0, 0) & 0xFFFFFF, 0u);
}

TEST_F(ParticleRenderersTest, FramesFromTheirBoxes) {
  DebugCapture capture;
  struct Case {
    const char* box;
    float u0, v0, u1, v1;
  };
  // A box the texture lacks, and one of a single point, are the whole texture.
  const Case cases[] = {
      {"Left", 0, 0, 0.5f, 1}, {"Right", 0.5f, 0, 1, 1}, {"Nowhere", 0, 0, 1, 1}, {"Dot", 0, 0, 1, 1}};
  for (const Case& c : cases) {
    cParticleSystem* system =
        One(std::string("F") + c.box, Behaviour("cBehaviourLifetime"),
            "<Renderer Name=\"cRendererSimpleFaceme\" BlendMode=\"99\">" + Frames({c.box}) + "</Renderer>");
    ASSERT_NE(system, nullptr);
    auto* renderer = static_cast<cRendererSimpleFaceme*>(system->GetRenderer());
    const ParticleFrame& frame = renderer->GetFrame(0);
    EXPECT_NEAR(frame.mUMin, c.u0, 1e-4f) << c.box;
    EXPECT_NEAR(frame.mVMin, c.v0, 1e-4f) << c.box;
    EXPECT_NEAR(frame.mUMax, c.u1, 1e-4f) << c.box;
    EXPECT_NEAR(frame.mVMax, c.v1, 1e-4f) << c.box;
    EXPECT_EQ(renderer->GetBlendMode(), 15);  // clamped by the serialiser
  }
  const TextureBox* missing = GetMissingParticleBox();
  ASSERT_NE(missing, nullptr);
  EXPECT_STREQ(missing->mpName, "missing");
  EXPECT_EQ(missing->mPointCount, 4);
  // Frames on two textures: refused, their references given back.
  Put("Particles/other.bog", rendertest::MakeBog(32, 1, 1, 1, Bytes(4, 0xFF)));
  const uint32_t before = mTextureManager.GetCount();
  EXPECT_EQ(One("Mixed", Behaviour("cBehaviourLifetime"),
                "<Renderer Name=\"cRendererSimpleFaceme\">" + Frames({"Left"}) +
                    "<ParticleInfo Texture=\"Particles\\other\" Box=\"x\"/></Renderer>"),
            nullptr);
  EXPECT_EQ(mTextureManager.FindTexture("Particles\\other", -1, 0), nullptr);
  EXPECT_EQ(mTextureManager.GetCount(), before);
}

TEST(ParticleColourTest, FadeScalesAlphaKeepingTheLowByte) {
  struct Case {
    uint32_t colour;
    float fade;
    uint32_t drawn;
  };
  const Case cases[] = {
      {0xFF0A141Eu, 0.5f, 0x7F0A141Eu}, {0xFF0A141Eu, 1.0f, 0xFF0A141Eu},
      {0x80FFFFFFu, 0.0f, 0x00FFFFFFu}, {0x80123456u, 3.0f, 0x80123456u},  // 384: the low byte
      {0xFF000000u, NAN, 0x00000000u},  {0xFF000000u, INFINITY, 0x00000000u},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cRendererFacemeBase::FadedColour(c.colour, c.fade), c.drawn) << std::hex << c.colour << " " << c.fade;
}

TEST(SparkStreakTest, StreakCornersShortenAndThicken) {
  struct Case {
    const char* name;
    cVector4 current, previous;
    float limit;
    cVector3 corners[4];
  };
  const float h = 0.01f, third = 0.05f / 3.0f;
  const Case cases[] = {
      {"mostly across, pulled in to the limit",
       {0, 0, 0.5f, h},
       {0.3f, 0.05f, 0.5f, h},
       0.1f,
       {{0, -h, 0.5f}, {0, h, 0.5f}, {0.1f, third - h, 0.5f}, {0.1f, third + h, 0.5f}}},
      {"exactly diagonal: thickened along x",
       {0, 0, 0.5f, h},
       {0.05f, 0.05f, 0.5f, h},
       1.0f,
       {{-h, 0, 0.5f}, {h, 0, 0.5f}, {0.05f - h, 0.05f, 0.5f}, {0.05f + h, 0.05f, 0.5f}}},
      {"mostly down, the half width pulled too",
       {0, 0, 0.2f, h},
       {0, -0.5f, 0.6f, 3 * h},
       0.25f,
       {{-h, 0, 0.2f}, {h, 0, 0.2f}, {-2 * h, -0.25f, 0.4f}, {2 * h, -0.25f, 0.4f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cVector3 corners[4];
    cRendererSparkStreak::StreakCorners(c.current, c.previous, c.limit, corners);
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(corners[k].x, c.corners[k].x, 1e-6f) << k;
      EXPECT_NEAR(corners[k].y, c.corners[k].y, 1e-6f) << k;
      EXPECT_NEAR(corners[k].z, c.corners[k].z, 1e-6f) << k;
    }
  }
}

TEST_F(ParticleRenderersTest, SparkStreaksThroughTheManager) {
  cParticleSystem* system = One("Sparks", Behaviour("cBehaviourStreak"),
                                "<Renderer Name=\"cRendererSparkStreak\">" + Frames({"Right"}) + "</Renderer>");
  ASSERT_NE(system, nullptr);
  char* record = Emit(system, {0, 0, 10}, 0, 0.0f, 1.0f);  // Fade 0: no effect on a streak
  uint32_t& counter = Channel<uint32_t>(system, record, "ScreenPositionInxMax");
  device->EnableCallLog(8192);
  struct Step {
    float x;           // where the particle is this frame
    uint32_t counter;  // samples taken after drawing
    bool draws;
  };
  const Step steps[] = {
      {0.0f, 1, false},    // first visible frame: a sample only
      {0.4f, 2, true},     // a streak from 0 to 0.08 on screen
      {100.0f, 2, false},  // out of view: the ring untouched
      {0.2f, 3, true},     // back: from the last sample
  };
  for (const Step& s : steps) {
    Channel<cVector3>(system, record, "Position").x = s.x;
    device->ClearCallLog();
    device->Clear(0, nullptr, Platform::kClearTarget | Platform::kClearZBuffer, 0xFF000000u, 1.0f, 0);
    mpManager->RenderAll();
    EXPECT_EQ(counter, s.counter) << s.x;
    EXPECT_EQ(device->CountCalls(Platform::DeviceCall::DrawIndexedVertices), s.draws ? 1u : 0u) << s.x;
    if (s.x == 0.4f) {
      // Half width 1 x 0.5 / 10 on screen; the streak runs from x 0 to 0.08.
      EXPECT_EQ(At(0.04f, 0), kGreen);
      EXPECT_EQ(At(0.04f, 0.1f) & 0xFFFFFF, 0u);
      EXPECT_EQ(At(-0.06f, 0) & 0xFFFFFF, 0u);
      EXPECT_EQ(At(0.14f, 0) & 0xFFFFFF, 0u);
    }
  }
  // Without a streak behaviour the count goes on from what the record holds.
  system->KillAllParticles();
  cParticleSystem* bare = One("Bare", Behaviour("cBehaviourMomentum"),
                              "<Renderer Name=\"cRendererSparkStreak\">" + Frames({"Right"}) + "</Renderer>");
  ASSERT_NE(bare, nullptr);
  char* stale = bare->AllocParticle();
  Channel<uint32_t>(bare, stale, "ScreenPositionInxMax") = 5;
  Channel<cVector3>(bare, stale, "Position") = cVector3(0, 0, 10);
  bare->EmitParticle(stale);
  device->ClearCallLog();
  mpManager->RenderAll();
  EXPECT_EQ(Channel<uint32_t>(bare, stale, "ScreenPositionInxMax"), 6u);
  EXPECT_EQ(device->CountCalls(Platform::DeviceCall::DrawIndexedVertices), 1u);
}

}  // namespace
}  // namespace particletest
