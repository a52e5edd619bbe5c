// Lighting and shader constants: the slots SetLightConstants writes (tint as
// ambient when unlit, the sun slot kept without a sun, spot cones, lights
// turned into a model's frame, never more than four), the direction and
// transform slots; the vertex programs evaluated on vertices against values
// computed here (clip and world positions, sun, point and spot lights, fog,
// texture modes, skinning); and lit and unlit quads on screen.
#include "render/shader/ShaderConstants.h"

#include <cmath>
#include <cstring>

#include "render/immediate/Immediate.h"
#include "render/shader/PixelShaderTable.h"
#include "render/shader/VertexPrograms.h"
#include "render/shader/VertexShaderManager.h"
#include "render/view/View.h"
#include "support/DebugCapture.h"
#include "tests/render/ViewTestSupport.h"

namespace rendertest {
namespace {

using namespace Platform;
constexpr float kPi = 3.14159265f;

class LightingTest : public ShaderRendererTest {
 protected:
  void SetUp() override {
    ShaderRendererTest::SetUp();
    Start();
  }
  void Mark(uint32_t slot, float value) {
    const float v[4] = {value, value, value, value};
    device->SetVertexShaderConstant(slot, v, 1);
  }
  static PointLight Light(cVector3 position, float radius, cVector3 colour) {
    PointLight l{};
    l.mKind = 0;
    l.mPosition = position;
    l.mDirection = cVector3(0, 0, 1);
    l.mRadius = radius;
    l.mConeAngle = 1.0f;
    l.mColourW = 0.5f;
    l.mColour = colour;
    return l;
  }
};

TEST_F(LightingTest, AmbientSunAndTintSlots) {
  Renderer::SetAmbientColour(cARGB(0.5f, 0.25f, 1.0f, 1.0f));
  Renderer::SetSunColour(0.5f, 0.5f, 0.5f, 0.0f);
  Renderer::SetTintColour(cARGB(1.0f, 0.5f, 1.0f, 1.0f));
  // Unlit: the tint alone, so that unlit drawing is full brightness.
  Mark(102, 7.0f);
  Renderer::SetLightConstants(0, 0, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(Constant(101, 0), 1.0f);
  EXPECT_EQ(Constant(101, 1), 0.5f);
  EXPECT_EQ(VertexShaderManager::GetSunSelector(), 0u);
  EXPECT_EQ(Constant(102, 0), 7.0f);  // no sun: kept
  EXPECT_EQ(Constant(136, 0), 0.0f);
  // Lit with the sun: tint x ambient, sun x tint.
  Renderer::SetLightConstants(1, 1, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(Constant(101, 0), 0.5f);
  EXPECT_EQ(Constant(101, 1), 0.125f);
  EXPECT_EQ(VertexShaderManager::GetSunSelector(), 1u);
  EXPECT_EQ(Constant(102, 1), 0.25f);
  EXPECT_EQ(Constant(102, 3), 0.0f);
  EXPECT_EQ(VertexShaderManager::GetLightCountSelector(), 0u);
}

TEST_F(LightingTest, PointLightSlots) {
  PointLight spot = Light({4, 5, 6}, 2.0f, {0.1f, 0.2f, 0.3f});
  spot.mKind = kPointLightSpot;
  spot.mConeAngle = 2.0f * kPi;
  spot.mDirection = cVector3(1, 0, 0);
  PointLight plain = Light({1, 0, 0}, 4.0f, {1, 1, 1});
  const PointLight* lights[] = {&spot, &plain};
  Renderer::SetLightConstants(1, 0, 2, lights, nullptr, nullptr);
  EXPECT_EQ(VertexShaderManager::GetLightCountSelector(), 2u);
  EXPECT_EQ(Constant(122, 0), 4.0f);
  EXPECT_EQ(Constant(122, 3), 0.25f);       // 1 / radius^2
  EXPECT_EQ(Constant(123, 0), -1.0f);       // negated direction
  EXPECT_FLOAT_EQ(Constant(123, 3), 0.5f);  // pi / 2 pi
  EXPECT_EQ(Constant(124, 2), 0.3f);
  EXPECT_EQ(Constant(124, 3), 0.5f);
  EXPECT_EQ(Constant(126, 3), 0.0f);  // not a spot
  EXPECT_EQ(Constant(125, 3), 1.0f / 16.0f);

  // Into a model's frame: relative to the origin, then turned by the rows.
  const cMatrix33 turn{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  const cVector3 origin(1, 1, 1);
  Renderer::SetLightConstants(1, 0, 1, lights, &turn, &origin);
  EXPECT_EQ(Constant(122, 0), 4.0f);   // row 0 . (3, 4, 5)
  EXPECT_EQ(Constant(122, 1), -3.0f);  // row 1 . (3, 4, 5)
  EXPECT_EQ(Constant(122, 2), 5.0f);
  EXPECT_EQ(Constant(123, 1), 1.0f);  // row 1 . (-1, 0, 0)
}

TEST_F(LightingTest, NeverMoreThanFourLights) {
  PointLight l = Light({0, 0, 0}, 1.0f, {1, 1, 1});
  const PointLight* lights[6] = {&l, &l, &l, &l, &l, &l};
  Mark(134, 9.0f);
  Mark(135, 9.0f);
  DebugCapture capture;
  Renderer::SetLightConstants(0, 0, 6, lights, nullptr, nullptr);
  EXPECT_EQ(VertexShaderManager::GetLightCountSelector(), 4u);
  EXPECT_TRUE(capture.Contains("only the first 4"));
  EXPECT_EQ(Constant(133, 3), 0.5f);
  EXPECT_EQ(Constant(134, 0), 9.0f);
  EXPECT_EQ(Constant(135, 0), 9.0f);
  Renderer::SetLightConstants(0, 0, -3, lights, nullptr, nullptr);
  EXPECT_EQ(VertexShaderManager::GetLightCountSelector(), 0u);
  Renderer::SetLightConstants(0, 0, 2, nullptr, nullptr, nullptr);
  EXPECT_EQ(VertexShaderManager::GetLightCountSelector(), 0u);
}

TEST_F(LightingTest, DirectionAndTransformSlots) {
  Renderer::SetLightDirection({0, -1, 0});
  Renderer::SetViewDirection({-1, 0, 0});
  EXPECT_EQ(Constant(100, 1), 1.0f);
  EXPECT_EQ(Constant(103, 0), 1.0f);
  EXPECT_FLOAT_EQ(Constant(104, 0), std::sqrt(0.5f));
  EXPECT_FLOAT_EQ(Constant(104, 1), std::sqrt(0.5f));

  RenderCamera camera = Camera();
  camera.mEye = cVector3(0, 0, -5);
  ASSERT_TRUE(Renderer::SetCamera(camera, false));
  const cMatrix33 rotation{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}};
  Renderer::SetWorldViewProjConstants(rotation, {1, 2, 3});
  cMatrix44 world;
  world.SetRotationTranslation(rotation, {1, 2, 3});
  const cMatrix44 expected = (world * Renderer::GetViewProjection()).GetTranspose();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(Constant(96 + r, c), (&expected.row[r].x)[c]) << r << c;

  Renderer::SetRotationConstants(rotation);
  EXPECT_EQ(Constant(108, 2), 1.0f);
  EXPECT_EQ(Constant(110, 0), -1.0f);
  EXPECT_EQ(Constant(110, 3), 0.0f);

  Renderer::SetProjectorConstants({0, 0, 5}, rotation);
  cMatrix33 m;
  BuildFacingBasis({0, 0, 5}, rotation, camera.mEye, camera.mRotation.row[1], &m);
  EXPECT_FLOAT_EQ(Constant(106, 0), 0.5f * m.row[0].x);
  EXPECT_FLOAT_EQ(Constant(106, 2), 0.5f * m.row[2].x);
  EXPECT_FLOAT_EQ(Constant(107, 1), 0.5f * m.row[1].y);
  EXPECT_EQ(Constant(107, 3), 0.5f);

  const float specular[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  Renderer::SetSpecularMaterial(specular);
  EXPECT_EQ(Constant(111, 0), 1.0f);
  EXPECT_EQ(Constant(112, 3), 8.0f);
  EXPECT_EQ(Constant(113, 0), 0.0f) << "two registers only";

  Renderer::SetFilterOffsets(0.25f);
  EXPECT_EQ(Constant(118, 0), 0.25f);
  EXPECT_EQ(Constant(119, 0), -0.25f);
  EXPECT_EQ(Constant(120, 1), 0.25f);
  EXPECT_EQ(Constant(121, 1), -0.25f);
  Renderer::SetFogConstants(1, 2, 3, 4);
  EXPECT_EQ(Constant(186, 2), 3.0f);
}

// ---- The vertex programs on single vertices -------------------------------------------

struct SkinWeights {
  int16_t offsets[4];
  float weights[4];
};

struct Evaluation {
  float constants[192][4] = {};
  ImmediateVertex vertex{};
  SkinWeights skin{};
  uint32_t fogMode = kFogNone;

  Evaluation() {
    constants[101][0] = constants[101][1] = constants[101][2] = constants[101][3] = 1.0f;
    vertex.mColour = 0xFFFFFFFFu;
  }
  ShadedVertex Run(const VertexProgram& program) {
    VertexRegisterView views[kMaxVertexRegisters] = {};
    const uint8_t* base = reinterpret_cast<const uint8_t*>(&vertex);
    for (const VertexElement& e : VertexPrograms::kImmediateDeclaration)
      views[e.reg] = VertexRegisterView{base + e.offset, 52, e.type};
    const uint8_t* skinBase = reinterpret_cast<const uint8_t*>(&skin);
    views[6] = VertexRegisterView{skinBase, sizeof skin, VertexType::Short4};
    views[7] = VertexRegisterView{skinBase + 8, sizeof skin, VertexType::Float4};
    const Matrix4 identity;
    const VertexProgramInput input{views, constants, &identity, &identity, program.user, fogMode};
    ShadedVertex out{};
    program.run(input, 0, 1, &out);
    return out;
  }
  void Set(uint32_t slot, float x, float y, float z, float w) {
    constants[slot][0] = x, constants[slot][1] = y, constants[slot][2] = z, constants[slot][3] = w;
  }
};

TEST(VertexPrograms, PositionsInClipAndWorldSpace) {
  Evaluation e;
  e.vertex.mPosition = cVector3(0.5f, -0.25f, 0.75f);
  e.vertex.mColour = 0x80FF8000u;
  e.Set(101, 0.5f, 1.0f, 1.0f, 0.5f);
  ShadedVertex v = e.Run(VertexPrograms::KeyedProgram(1, 0, 0, 0));
  EXPECT_EQ(v.position[0], 0.5f);
  EXPECT_EQ(v.position[2], 0.75f);
  EXPECT_EQ(v.position[3], 1.0f);
  EXPECT_FLOAT_EQ(v.diffuse[0], 0.5f);
  EXPECT_FLOAT_EQ(v.diffuse[1], 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(v.diffuse[3], 128.0f / 255.0f * 0.5f);
  EXPECT_EQ(v.fog, 1.0f);  // screen space: no fog
  // World space: slots 96-99 are the rows of the transposed matrix.
  e.Set(96, 2, 0, 0, 1);
  e.Set(97, 0, 3, 0, 0);
  e.Set(98, 0, 0, 1, -1);
  e.Set(99, 0, 0, 1, 0);
  v = e.Run(VertexPrograms::KeyedProgram(0, 0, 0, 0));
  EXPECT_FLOAT_EQ(v.position[0], 2.0f);
  EXPECT_FLOAT_EQ(v.position[1], -0.75f);
  EXPECT_FLOAT_EQ(v.position[2], -0.25f);
  EXPECT_FLOAT_EQ(v.position[3], 0.75f);
}

TEST(VertexPrograms, SunAndPointAndSpotLights) {
  Evaluation e;
  e.Set(101, 0.25f, 0.25f, 0.25f, 1.0f);
  e.Set(100, 0, 0, -1, 0);        // L
  e.Set(102, 0.5f, 0.25f, 0, 0);  // sun
  e.vertex.mNormal = cVector3(0, 0, -1);
  ShadedVertex v = e.Run(VertexPrograms::KeyedProgram(0, 0, 1, 0));
  EXPECT_FLOAT_EQ(v.diffuse[0], 0.75f);
  EXPECT_FLOAT_EQ(v.diffuse[1], 0.5f);
  EXPECT_FLOAT_EQ(v.diffuse[2], 0.25f);
  EXPECT_FLOAT_EQ(e.Run(VertexPrograms::KeyedProgram(0, 0, 0, 0)).diffuse[0], 0.25f);  // C = 0
  e.vertex.mNormal = cVector3(1, 0, 0);
  EXPECT_FLOAT_EQ(e.Run(VertexPrograms::KeyedProgram(0, 0, 1, 0)).diffuse[0], 0.25f);  // side-on

  // A point light 5 above a vertex facing it, radius 10: falloff 1 - 25 / 100.
  e.Set(122, 0, 5, 0, 1.0f / 100.0f);
  e.Set(123, 0, 0, 0, 0);
  e.Set(124, 0.4f, 0.2f, 0, 1);
  e.vertex.mNormal = cVector3(0, 1, 0);
  v = e.Run(VertexPrograms::KeyedProgram(0, 0, 0, 1));
  EXPECT_FLOAT_EQ(v.diffuse[0], 0.25f + 0.4f * 0.75f);
  EXPECT_FLOAT_EQ(v.diffuse[1], 0.25f + 0.2f * 0.75f);
  EXPECT_FLOAT_EQ(e.Run(VertexPrograms::KeyedProgram(0, 0, 0, 0)).diffuse[0], 0.25f);  // D = 0
  e.vertex.mPosition = cVector3(0, -6, 0);                                             // out of reach
  EXPECT_FLOAT_EQ(e.Run(VertexPrograms::KeyedProgram(0, 0, 0, 1)).diffuse[0], 0.25f);

  // A spot light pointing down with a 90-degree cone: 30 degrees off its axis
  // gives cos(30 x pi / (pi / 2)) = 0.5; past 45 degrees nothing.
  e.Set(123, 0, 1, 0, kPi / (kPi / 2.0f));
  const float d = 5.0f;
  e.vertex.mPosition = cVector3(d * std::tan(kPi / 6.0f), 0, 0);
  e.vertex.mNormal = cVector3(0, 1, 0);
  const float length = std::sqrt(e.vertex.mPosition.x * e.vertex.mPosition.x + 25.0f);
  const float falloff = 1.0f - length * length / 100.0f, lambert = 5.0f / length;
  EXPECT_NEAR(e.Run(VertexPrograms::KeyedProgram(0, 0, 0, 1)).diffuse[0], 0.25f + 0.4f * falloff * lambert * 0.5f,
              1e-5f);
  e.vertex.mPosition = cVector3(6, 0, 0);
  EXPECT_FLOAT_EQ(e.Run(VertexPrograms::KeyedProgram(0, 0, 0, 1)).diffuse[0], 0.25f);
}

TEST(VertexPrograms, FogFromItsSlot) {
  Evaluation e;
  e.Set(96, 0, 0, 0, 0);
  e.Set(97, 0, 0, 0, 0);
  e.Set(98, 0, 0, 0, 0);
  // Start 10, end 20: slot 186 = (-1 / 10, 20 / 10, minimum, maximum).
  e.Set(186, -0.1f, 2.0f, 0.0f, 1.0f);
  struct Case {
    float w, minimum, maximum, factor, distance;
  };
  // Without a fog table (the scene's vertex fog) the device reads the fog
  // output as the clamped factor itself; under its linear table as the
  // distance that gives that factor over 10-20.
  for (const Case& c : {Case{15, 0, 1, 0.5f, 15}, Case{25, 0, 1, 0, 20}, Case{5, 0, 1, 1, 10},
                        Case{5, 0, 0.8f, 0.8f, 12}, Case{19, 0.3f, 1, 0.3f, 17}}) {
    e.constants[186][2] = c.minimum;
    e.constants[186][3] = c.maximum;
    e.Set(99, 0, 0, 0, c.w);
    e.fogMode = kFogNone;
    EXPECT_NEAR(e.Run(VertexPrograms::KeyedProgram(0, 0, 0, 0)).fog, c.factor, 1e-6f) << c.w;
    e.fogMode = kFogLinear;
    EXPECT_NEAR(e.Run(VertexPrograms::KeyedProgram(0, 0, 0, 0)).fog, c.distance, 1e-4f) << c.w;
  }
  // Constants that are no numbers fog nothing.
  e.fogMode = kFogNone;
  e.Set(186, -INFINITY, INFINITY, 0.0f, 1.0f);
  EXPECT_EQ(e.Run(VertexPrograms::KeyedProgram(0, 0, 0, 0)).fog, 1.0f);
  // Screen-space drawing (frame copies, screen quads) is never fogged.
  EXPECT_EQ(e.Run(VertexPrograms::KeyedProgram(1, 0, 0, 0)).fog, 1.0f);
  e.fogMode = kFogLinear;
  EXPECT_EQ(e.Run(VertexPrograms::KeyedProgram(1, 0, 0, 0)).fog, 0.0f);
}

TEST(VertexPrograms, TextureModes) {
  Evaluation e;
  e.vertex.mPosition = cVector3(1, 2, 3);
  e.vertex.mNormal = cVector3(0, 1, 0);
  const float uv[3][2] = {{0.25f, 0.5f}, {0.125f, 0.375f}, {0.625f, 0.75f}};
  std::memcpy(e.vertex.mUV, uv, sizeof uv);
  ShadedVertex v = e.Run(VertexPrograms::KeyedProgram(0, 0, 0, 0));
  for (int set = 0; set < 3; ++set) {
    EXPECT_EQ(v.tex[set][0], uv[set][0]);
    EXPECT_EQ(v.tex[set][1], uv[set][1]);
  }
  // The filter: four taps about the first pair.
  for (uint32_t k = 0; k < 4; ++k) e.Set(118 + k, 0.01f * float(k + 1), -0.02f * float(k + 1), 0, 0);
  v = e.Run(VertexPrograms::KeyedProgram(1, 5, 0, 0));
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(v.tex[k][0], 0.25f + 0.01f * float(k + 1));
    EXPECT_FLOAT_EQ(v.tex[k][1], 0.5f - 0.02f * float(k + 1));
  }
  // Projector rows against the position.
  e.Set(111, 0.5f, 0, 0, 0.5f);
  e.Set(112, 0, 0, 0.25f, 0.5f);
  v = e.Run(VertexPrograms::KeyedProgram(0, 7, 0, 0));
  EXPECT_FLOAT_EQ(v.tex[1][0], 1.0f);
  EXPECT_FLOAT_EQ(v.tex[1][1], 1.25f);
  EXPECT_EQ(v.tex[0][0], 0.25f);
  // Environment: the normal turned by slots 108-110 into set 0, the base
  // pair moved to set 1; with the projector in set 2.
  e.Set(108, 0, 1, 0, 0);
  e.Set(109, 0, 0, 0, 0);
  v = e.Run(VertexPrograms::KeyedProgram(0, 6, 0, 0));
  EXPECT_FLOAT_EQ(v.tex[0][0], 1.0f);
  EXPECT_FLOAT_EQ(v.tex[0][1], 0.5f);
  EXPECT_EQ(v.tex[1][0], 0.25f);
  EXPECT_FLOAT_EQ(v.tex[2][0], 1.0f);
  // Projected layers: each layer's rows against the position, the batch's
  // colour with the alpha of the depth row (which carries the alpha
  // already), never above the colour's own alpha.
  e.Set(124, 0, 1, 0, 0.5f);
  e.Set(125, 0, 0, 1, 0);
  e.Set(130, 0.5f, 0.25f, 1.0f, 0.8f);
  e.Set(131, 0, 0, 0.1f, 0.2f);
  v = e.Run(VertexPrograms::KeyedProgram(0, 9, 0, 0));
  EXPECT_FLOAT_EQ(v.tex[1][0], 2.5f);
  EXPECT_FLOAT_EQ(v.tex[1][1], 3.0f);
  EXPECT_FLOAT_EQ(v.diffuse[1], 0.25f);
  EXPECT_FLOAT_EQ(v.diffuse[3], 0.5f);
  e.Set(131, 0, 0, 0.1f, 1.2f);
  EXPECT_FLOAT_EQ(e.Run(VertexPrograms::KeyedProgram(0, 9, 0, 0)).diffuse[3], 0.8f);
  e.Set(131, 0, 0, 0.1f, -0.5f);
  EXPECT_FLOAT_EQ(e.Run(VertexPrograms::KeyedProgram(0, 9, 0, 0)).diffuse[3], 0.0f);
}

TEST(VertexPrograms, SkinnedBlendsTheBoneSlots) {
  Evaluation e;
  e.vertex.mPosition = cVector3(1, 1, 1);
  e.vertex.mNormal = cVector3(0, 0, 1);
  // Bone at offset 0 moves by (2, 0, 0); bone at offset 3 by (0, 4, 0).
  e.Set(116, 1, 0, 0, 2);
  e.Set(117, 0, 1, 0, 0);
  e.Set(118, 0, 0, 1, 0);
  e.Set(119, 1, 0, 0, 0);
  e.Set(120, 0, 1, 0, 4);
  e.Set(121, 0, 0, 1, 0);
  // World space through an identity transform.
  e.Set(96, 1, 0, 0, 0);
  e.Set(97, 0, 1, 0, 0);
  e.Set(98, 0, 0, 1, 0);
  e.Set(99, 0, 0, 0, 1);
  e.skin = SkinWeights{{0, 3, 60, -3}, {0.5f, 0.5f, 1.0f, 1.0f}};  // the last two lie outside the bones
  ShadedVertex v = e.Run(VertexPrograms::SkinnedProgram(0, 0));
  EXPECT_FLOAT_EQ(v.position[0], 2.0f);
  EXPECT_FLOAT_EQ(v.position[1], 3.0f);
  EXPECT_FLOAT_EQ(v.position[2], 1.0f);
}

// ---- On screen ---------------------------------------------------------------------------

TEST_F(LightingTest, UnlitAndLitQuadsOnScreen) {
  ASSERT_TRUE(Renderer::BeginView(Camera(), nullptr, Renderer::GetBackBufferTexture(), 7));
  Renderer::SetAmbientColour(cARGB(0.25f, 0.25f, 0.25f, 1.0f));
  Renderer::SetSunColour(0.5f, 0.5f, 0.5f, 1.0f);
  const cVector3 corners[4] = {{-10, 10, 10}, {10, 10, 10}, {-10, -10, 10}, {10, -10, 10}};
  const cVector2 uv[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  const uint32_t grey[4] = {0xFF808080u, 0xFF808080u, 0xFF808080u, 0xFF808080u};
  // Immediate drawing is unlit: the tint (white) stands for the ambient.
  Renderer::DrawWorldQuad(corners, uv, grey);
  EXPECT_TRUE(Near(Pixel(10, 10), 0xFF808080u));

  // Lit by ambient and sun head-on, as model drawing lights: 0.25 + 0.5.
  Renderer::SetTintColour(cARGB(0.5f, 1.0f, 1.0f, 1.0f));
  Renderer::SetLightDirection({0, 0, 1});
  SetWorldMatrixConstants(Renderer::GetViewProjection());
  Renderer::SetLightConstants(1, 1, 0, nullptr, nullptr, nullptr);
  VertexShaderManager::SetScreenSpace(0);
  VertexShaderManager::SetTextureMode(0);
  VertexShaderManager::SetImmediateShader();
  PixelShaderTable::Select(PixelShaderTable::kSlotFaceMe);
  ImmediateVertex* v = nullptr;
  DynamicGeometry::Begin(4, &v, 0, nullptr, DynamicGeometry::kDrawStrip);
  ASSERT_NE(v, nullptr);
  for (int k = 0; k < 4; ++k) {
    v[k] = ImmediateVertex{};
    v[k].mPosition = corners[k];
    v[k].mNormal = cVector3(0, 0, -1);
    v[k].mColour = 0xFFFFFFFFu;
  }
  DynamicGeometry::Advance(4, 0);
  DynamicGeometry::Draw(DynamicGeometry::kDrawStrip, DynamicGeometry::GetFirstVertex(), 2);
  DynamicGeometry::NextBuffer();
  // Red takes the half tint in both terms: 0.5 x 0.25 + 0.5 x 0.5.
  const uint32_t expected = Argb(255, uint32_t(0.375f * 255.0f), uint32_t(0.75f * 255.0f), uint32_t(0.75f * 255.0f));
  EXPECT_TRUE(Near(Pixel(10, 10), expected, 1, true)) << std::hex << Pixel(10, 10) << " " << expected;
  Renderer::SetTintColour(cARGB(1, 1, 1, 1));
}

// The scene pass fogs with the device's fog table off (vertex fog): a far
// world quad takes the fog colour, a screen quad drawn in the same pass none.
TEST_F(LightingTest, FoggedSceneWithoutAFogTable) {
  RenderCamera camera = Camera();
  camera.mFogColour = cARGB(0.0f, 0.0f, 1.0f, 1.0f);
  ASSERT_TRUE(Renderer::BeginView(camera, nullptr, Renderer::GetBackBufferTexture(), 7));
  Renderer::EnableFog();
  Renderer::SetFogTableMode(kFogNone);
  Renderer::SetFogDistances(0.02f, 0.05f, 0.0f, 1.0f, 0.0f);  // 2 to 5 units
  const cVector3 corners[4] = {{-10, 10, 10}, {10, 10, 10}, {-10, -10, 10}, {10, -10, 10}};
  const cVector2 uv[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  Renderer::DrawWorldQuad(corners, uv, white);
  EXPECT_TRUE(Near(Pixel(10, 10), 0xFF0000FFu)) << std::hex << Pixel(10, 10);
  Renderer::SetZFunc(0, kCmpAlways);
  Renderer::DrawScreenQuad(-1.0f, 1.0f, 2.0f, -2.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu, 0.0f);
  EXPECT_TRUE(Near(Pixel(10, 10), 0xFFFFFFFFu)) << std::hex << Pixel(10, 10);
  Renderer::DisableFog();
}

}  // namespace
}  // namespace rendertest
