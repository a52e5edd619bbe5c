// The model draw through the device's call log and the pixels it leaves: what
// a draw with nothing to draw touches, draw distance and forced levels, the
// alpha pass's order, the instance tints and their latch, culling in a
// reflection, the environment-texture fallback, the shadow pass, skinned
// constants and the projector; and quads lit, unlit, tinted and reflected
// against colours computed here.
#include <algorithm>
#include <cmath>
#include <memory>

#include "render/mesh/Mesh.h"
#include "render/model/ModelInstance.h"
#include "render/model/ModelManager.h"
#include "render/model/cModel.h"
#include "render/model/cModelMesh.h"
#include "render/shader/Shader.h"
#include "render/texstore/Texstore.h"
#include "render/view/View.h"
#include "support/DebugCapture.h"
#include "tests/render/ModelFixtures.h"
#include "tests/render/ViewTestSupport.h"

namespace rendertest {
namespace {

using Platform::DeviceCall;
using RS = Platform::RenderState;

// Draws through a ModelInstance into a small target and then looks at the device's call log, at
// single pixels or at both. A test builds a model with Load, gives it to the instance, calls
// Redraw to start from a cleared view and an empty log, and renders. The instance borrows the
// models and the fixture owns them, so they stay valid until TearDown.
class ModelRenderTest : public ShaderRendererTest {
 protected:
  void SetUp() override {
    ShaderRendererTest::SetUp();
    Start();
    Put("Init/Missing.bog", MakeBog(32, 1, 1, 1, Bytes(4, 0xFF)));
    // A white texture leaves vertex colours unchanged, so expected pixels can be worked out from
    // colour, tint and light alone.
    Put("white.bog", MakeBog(32, 1, 1, 1, Bytes(4, 0xFF)));
    SetTextureManager(&textures);
    SetModelManager(&models);
    textures.GetSearchPaths().AddPath(".");
    models.GetSearchPaths().AddPath(".");
    // Lights and the environment texture belong to the renderer, not to the fixture, and would
    // carry over from an earlier test.
    Renderer::ResetSceneLights();
    Renderer::SetEnvironmentTexture(nullptr);
    ASSERT_TRUE(Renderer::BeginView(Camera(), nullptr, Renderer::GetBackBufferTexture(), 7));
    instance.mMatrix = kMatrix33Identity;
    instance.mPosition = cVector3(0, 0, 5);
  }
  void TearDown() override {
    // The instance lets go of its model before the models are destroyed, and these go while the
    // texture manager they loaded from is still set.
    instance.Release();
    owned.clear();
    Renderer::SetEnvironmentTexture(nullptr);
    // The tint is renderer state as well and must not colour the next test.
    ResetInstanceTint();
    SetTextureManager(nullptr);
    SetModelManager(nullptr);
    ShaderRendererTest::TearDown();
  }

  // Loads without the model manager, so nothing is shared or counted. The returned address stays
  // good when more models are added, because the vector moves just the owning pointers.
  cModel* Load(const RomSpec& spec, uint32_t flags = 0, const std::string& name = "m.rom") {
    Put(name, BuildRom(spec));
    owned.push_back(std::make_unique<cModel>());
    EXPECT_TRUE(owned.back()->Load(name.c_str(), flags, 0, nullptr));
    return owned.back().get();
  }
  static RomSpec WhiteModel(std::vector<RomMeshSpec> meshes) {
    RomSpec spec;
    spec.textures = {{"white"}};
    spec.meshes = std::move(meshes);
    return spec;
  }
  // The view is cleared before the log is emptied, so the log begins with the calls of the draw
  // under test.
  void Redraw() {
    Renderer::ClearView(Renderer::kViewClearColour | Renderer::kViewClearDepth);
    device->EnableCallLog(4096);
    device->ClearCallLog();
  }
  // The index buffers bound for drawing, in order.
  std::vector<uint32_t> IndexBuffersDrawn() const {
    // Buffer ids stand for meshes, which makes the draw order something a test can compare.
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < device->CallLogSize(); ++i)
      if (device->CallLogEntry(i).call == DeviceCall::SetIndices) ids.push_back(device->CallLogEntry(i).args[0]);
    return ids;
  }
  // Gives the log's size when there is no match, so callers test the result against that. A start
  // index finds a change that follows an earlier one.
  uint32_t FindStage(uint32_t stage, Platform::TextureStageState state, uint32_t value, uint32_t from = 0) const {
    for (uint32_t i = from; i < device->CallLogSize(); ++i) {
      const Platform::DeviceCallRecord& r = device->CallLogEntry(i);
      if (r.call == DeviceCall::SetTextureStageState && r.args[0] == stage && r.args[1] == uint32_t(state) &&
          r.args[2] == value)
        return i;
    }
    return device->CallLogSize();
  }
  // Start slot and count must both match; a larger write that covers the slot does not count.
  bool LoggedConstant(uint32_t slot, uint32_t count) const {
    for (uint32_t i = 0; i < device->CallLogSize(); ++i) {
      const Platform::DeviceCallRecord& r = device->CallLogEntry(i);
      if (r.call == DeviceCall::SetVertexShaderConstant && r.args[0] == slot && r.args[1] == count) return true;
    }
    return false;
  }
  // A colour scaled channel by channel (alpha kept at 255).
  static uint32_t Scaled(uint32_t colour, float r, float g, float b) {
    // Held at 255 and cut to a whole number: 50 x 0.75 = 37.5 gives 37. The pixel checks allow a
    // difference of 2 for such rounding.
    auto c = [](uint32_t v, float k) { return uint32_t(std::min(255.0f, float(v) * k)); };
    return Argb(255, c((colour >> 16) & 255, r), c((colour >> 8) & 255, g), c(colour & 255, b));
  }

  cTextureManager textures;
  ModelManager models{16};
  std::vector<std::unique_ptr<cModel>> owned;
  ModelInstance instance;
};

TEST_F(ModelRenderTest, NothingToDrawTouchesNoState) {
  cModel* plain = Load(WhiteModel({FacingQuad(0, 0, 0, 1)}));
  instance.SetModel(plain);
  Redraw();
  // The alpha pass takes just the alpha meshes and the other flag leaves those out, so together no
  // mesh qualifies.
  EXPECT_EQ(plain->Render(&instance, kRenderAlphaPass | kRenderSkipAlpha), 0);
  EXPECT_EQ(device->CallLogSize(), 0u);

  // A model with face-mes goes on (its face-mes are drawn elsewhere) unless
  // the caller asks for meshes.
  RomSpec withFaceMe = WhiteModel({FacingQuad(0, 0, 0, 1)});
  withFaceMe.faceMes = {{"white"}};
  cModel* faceMes = Load(withFaceMe, 0, "f.rom");
  instance.SetModel(faceMes);
  Redraw();
  EXPECT_EQ(faceMes->Render(&instance, kRenderAlphaPass | kRenderSkipAlpha | kRenderNeedMeshes), 0);
  EXPECT_EQ(device->CallLogSize(), 0u);
  // A result of 1 means that the draw went ahead, not that a mesh was drawn; the log shows that
  // none was.
  EXPECT_EQ(faceMes->Render(&instance, kRenderAlphaPass | kRenderSkipAlpha), 1);
  EXPECT_EQ(Find(DeviceCall::DrawIndexedVertices), device->CallLogSize()) << "no mesh qualifies";
}

TEST_F(ModelRenderTest, DrawDistanceForcedLevelsAndDetailSteps) {
  cModel* model = Load(WhiteModel({FacingQuad(0, 0, 0, 1)}));
  instance.SetModel(model);
  // A depth of 20 is far past the draw distance of 10 set next, even with the quad's radius taken
  // off.
  instance.mPosition = cVector3(0, 0, 20);
  model->SetDrawDistance(10.0f);
  Redraw();
  EXPECT_EQ(model->Render(&instance, 0), 0);
  EXPECT_EQ(Find(DeviceCall::DrawIndexedVertices), device->CallLogSize());
  // The forced value is one more than the level it selects: 3 gives level 2 and 1 gives level 0.
  for (uint32_t forced : {3u, 1u}) {
    instance.mForcedLevel = forced;
    EXPECT_EQ(model->Render(&instance, 0), 1) << forced;
    EXPECT_EQ(model->GetCurrentLevel(), int32_t(forced) - 1) << "regardless of the distance";
  }
  EXPECT_NE(Find(DeviceCall::DrawIndexedVertices), device->CallLogSize());

  // level = 8 - trunc((depth - radius) x step factor), held to the range.
  model->SetDrawDistance(9e30f);
  const float r = model->GetBoundingRadius();
  struct Case {
    float depth;
    int32_t lowest, highest, level;
  };
  // Depth is measured from the bounding sphere's near side, so a depth of r is step 0 and level 8.
  // The case of 40 needs two steps, so 200 makes ten or more: 8 - 10 = -2, raised to 1, or to 3
  // where that is the lowest. With a highest level of 6, step 0 is lowered to 6.
  for (const Case& c : {Case{r, 1, 8, 8}, Case{r + 20.5f, 1, 8, 7}, Case{r + 200, 1, 8, 1}, Case{r + 200, 3, 8, 3},
                        Case{r, 1, 6, 6}, Case{r + 40, 1, 8, 6}}) {
    model->SetLowestLevel(c.lowest);
    model->SetHighestLevel(c.highest);
    EXPECT_EQ(model->SelectDetailLevel(c.depth), c.level) << c.depth;
  }
  model->SetDrawDistance(5.0f);
  // The limit is held against the whole depth: 5.5 less the radius would be within 5, yet -1 says
  // not to draw.
  EXPECT_EQ(model->SelectDetailLevel(5.5f), -1);
}

TEST_F(ModelRenderTest, AlphaMeshesAreDrawnFarthestFirstInTheAlphaPass) {
  // Centres 1, 5 and 3 units in front of the camera.
  cModel* model =
      Load(WhiteModel({FacingQuad(0, 0, 1, 0.1f, rom::kMeshAlpha), FacingQuad(0, 0, 5, 0.1f, rom::kMeshAlpha),
                       FacingQuad(0, 0, 3, 0.1f, rom::kMeshAlpha), FacingQuad(0, 0, 4, 0.1f)}));
  instance.SetModel(model);
  // With the instance at the origin, a mesh's own z is its distance from the camera.
  instance.mPosition = cVector3(0, 0, 0);
  // Relies on the meshes having index buffers of their own, so that an id names one mesh.
  auto id = [&](int32_t mesh) { return model->GetMesh(mesh)->GetIndexBuffer()->Id(); };
  Redraw();
  EXPECT_EQ(model->Render(&instance, kRenderAlphaPass), 1);
  // Depths 5, 3 and 1: blending needs what lies behind to be in the target first. The opaque mesh
  // at 4 is left out.
  EXPECT_EQ(IndexBuffersDrawn(), (std::vector<uint32_t>{id(1), id(2), id(0)}));
  Redraw();
  EXPECT_EQ(model->Render(&instance, 0), 1);
  EXPECT_EQ(IndexBuffersDrawn(), (std::vector<uint32_t>{id(0), id(1), id(2), id(3)})) << "table order otherwise";
  Redraw();
  EXPECT_EQ(model->Render(&instance, kRenderSkipAlpha), 1);
  EXPECT_EQ(IndexBuffersDrawn(), (std::vector<uint32_t>{id(3)}));
}

TEST_F(ModelRenderTest, TheFirstTintLatchesTheSecondDoesNot) {
  // Half ambient keeps a tint multiplied by ambient apart from a tint on its own.
  Renderer::SetAmbientColour(cARGB(0.5f, 0.5f, 0.5f, 1.0f));
  instance.mTint1 = cARGB(0.5f, 0.25f, 1.0f, 1.0f);
  instance.mTint2 = cARGB(0.25f, 1.0f, 0.5f, 1.0f);
  // Below full brightness, so a mesh that came out too bright would not be hidden by the limit of
  // 255.
  const uint32_t grey = 0xFFC0C0C0u;
  // Left to right: plain, first tint, plain.
  cModel* latch =
      Load(WhiteModel({FacingQuad(-1.6f, 0, 0, 0.5f, 0, grey), FacingQuad(0, 0, 0, 0.5f, rom::kMeshTint1, grey),
                       FacingQuad(1.6f, 0, 0, 0.5f, 0, grey)}));
  instance.SetModel(latch);
  Redraw();
  // The quads at x = -1.6 and 1.6, seen from 5 units, land 1.6 / 5 / 0.5 x 32 = 20.48 pixels from
  // the middle column 32, which gives the columns 11 and 52 read below.
  ASSERT_EQ(instance.Render(kRenderLit), 1);
  // Before any tinted mesh the light constants' value: tint x ambient.
  EXPECT_TRUE(Near(Pixel(11, 24), Scaled(grey, 0.25f, 0.125f, 0.5f), 2)) << std::hex << Pixel(11, 24);
  // The tinted mesh takes the tint without the ambient factor, so it is twice as bright as the
  // plain one before it.
  EXPECT_TRUE(Near(Pixel(32, 24), Scaled(grey, 0.5f, 0.25f, 1.0f), 2)) << std::hex << Pixel(32, 24);
  EXPECT_TRUE(Near(Pixel(52, 24), grey, 2)) << "white after the latch " << std::hex << Pixel(52, 24);
  EXPECT_EQ(Renderer::GetTintColour(), kWhiteTint) << "the first tint is reset after the draw";

  // The second tint: both meshes take it, no latch to undo it.
  cModel* second =
      Load(WhiteModel({FacingQuad(-1.6f, 0, 0, 0.5f, rom::kMeshTint2, grey), FacingQuad(1.6f, 0, 0, 0.5f, 0, grey)}), 0,
           "s.rom");
  instance.SetModel(second);
  Redraw();
  ASSERT_EQ(instance.Render(kRenderLit), 1);
  EXPECT_TRUE(Near(Pixel(11, 24), Scaled(grey, 0.25f, 1.0f, 0.5f), 2)) << std::hex << Pixel(11, 24);
  // This mesh has no tint flag. It shows the tint because the mesh before it in the table set one,
  // so the order of the meshes matters.
  EXPECT_TRUE(Near(Pixel(52, 24), Scaled(grey, 0.25f, 1.0f, 0.5f), 2)) << std::hex << Pixel(52, 24);
}

TEST_F(ModelRenderTest, AnInstanceLitUnlitTintedAndReflected) {
  const uint32_t colour = 0xFFC86432u;
  Renderer::SetAmbientColour(cARGB(0.25f, 0.25f, 0.25f, 1.0f));
  Renderer::SetSunColour(0.5f, 0.5f, 0.5f, 1.0f);
  cModel* model = Load(WhiteModel({FacingQuad(0, 0, 0, 0.5f, 0, colour)}));
  cModel* tinted = Load(WhiteModel({FacingQuad(0, 0, 0, 0.5f, rom::kMeshTint1, colour)}), 0, "t.rom");
  instance.SetModel(model);
  instance.mPosition = cVector3(1.2f, 0, 5);
  // 1.2 / 5 / 0.5 x 32 = 15.36, cut to 15, puts the quad at column 47 and its mirror image at 17
  // in a target 64 wide.
  const uint32_t right = 32 + uint32_t(1.2f / 5.0f / 0.5f * 32.0f), left = 64 - right;

  Redraw();
  ASSERT_EQ(instance.Render(kRenderFrustumTest), 1);
  EXPECT_TRUE(Near(Pixel(right, 24), colour, 2))
      << "unlit: the tint (white) as ambient " << std::hex << Pixel(right, 24);
  // The mirror column is still black, so the reflection below cannot pass because of an ordinary
  // draw.
  EXPECT_EQ(Pixel(left, 24), 0xFF000000u);

  // Lit by ambient and a sun that shines along the camera's forward axis,
  // head-on onto the quad: 0.25 + 0.5.
  Redraw();
  ASSERT_EQ(instance.Render(kRenderFrustumTest | kRenderLit | kRenderSun), 1);
  // Channels 200, 100 and 50 become 150, 75 and 37.
  EXPECT_TRUE(Near(Pixel(right, 24), Scaled(colour, 0.75f, 0.75f, 0.75f), 2)) << std::hex << Pixel(right, 24);

  // A tinted mesh takes the first tint alone, without ambient or sun.
  instance.SetModel(tinted);
  instance.mTint1 = cARGB(0.5f, 1.0f, 0.25f, 1.0f);
  Redraw();
  ASSERT_EQ(instance.Render(kRenderFrustumTest | kRenderLit | kRenderSun), 1);
  // Had ambient and sun been applied as well, red would be 75 here instead of 100.
  EXPECT_TRUE(Near(Pixel(right, 24), Scaled(colour, 0.5f, 1.0f, 0.25f), 2)) << std::hex << Pixel(right, 24);

  // Reflected in the plane x = 0: drawn on the left, front face kept by
  // clockwise culling.
  instance.SetModel(model);
  instance.mTint1 = kWhiteTint;
  Redraw();
  // The quad's centre is 1.2 from the plane, farther than its radius, so the reflection is not
  // refused. Mirroring reverses the winding, which is why the culling has to change with it.
  ASSERT_EQ(instance.RenderReflected(cPlane({1, 0, 0}, 0), kRenderFrustumTest), 1);
  EXPECT_LT(FindState(RS::CullMode, Platform::kCullCw), device->CallLogSize());
  EXPECT_TRUE(Near(Pixel(left, 24), colour, 2)) << std::hex << Pixel(left, 24);
  EXPECT_EQ(Pixel(right, 24), 0xFF000000u);
  // The flag is shared by the whole renderer; left set, it would reverse the culling of later
  // draws.
  EXPECT_FALSE(Renderer::GetMirrorFlag());
  EXPECT_EQ(instance.mPosition, cVector3(1.2f, 0, 5)) << "placement restored";
  // Plain again: counter-clockwise culling.
  Redraw();
  ASSERT_EQ(instance.Render(kRenderFrustumTest), 1);
  EXPECT_LT(FindState(RS::CullMode, Platform::kCullCcw), device->CallLogSize());
}

TEST_F(ModelRenderTest, SecondLayersPickTheirPixelShader) {
  struct Case {
    // The first two go into the model's second texture and slot is the expected place in the pixel
    // shader table. The slot is not the mode plus a constant: mode 0 gives 5, mode 3 gives 9. A
    // layer with blending off takes slot 33 whatever its mode, and so do modes from 7 up to the
    // largest unsigned value.
    uint32_t blendMode, blendEnable, slot;
  };
  // The table's seven modes; a mode past it reads as a layer that does not
  // blend.
  const Case cases[] = {{0, 1, 5}, {3, 1, 9}, {6, 1, 12}, {3, 0, 33}, {7, 1, 33}, {0xFFFFFFFFu, 1, 33}};
  int n = 0;
  for (const Case& c : cases) {
    RomSpec spec = WhiteModel({FacingQuad(0, 0, 0, 1)});
    spec.textures.push_back({"white", 0, 1, 1, c.blendMode, c.blendEnable});
    // The mesh uses texture 0 as its base and texture 1 as its second layer; the third place is
    // empty.
    spec.meshes[0].textures = {0, 1, kNoIndex};
    cModel* model = Load(spec, 0, "layer" + std::to_string(n++) + ".rom");
    instance.SetModel(model);
    Redraw();
    ASSERT_EQ(instance.Render(0), 1);
    EXPECT_EQ(PixelShaderTable::GetCurrent(), PixelShaderTable::GetKind(c.slot)) << c.blendMode << " " << c.blendEnable;
  }
}

TEST_F(ModelRenderTest, EnvironmentTexturesAndTheirFallback) {
  // Three separate textures, since the test compares which one was bound and not what was drawn.
  cTexture* first = Texture("e0.bog", 1, 1, {0xFFFF0000u});
  cTexture* second = Texture("e1.bog", 1, 1, {0xFF00FF00u});
  cTexture* shared = Texture("es.bog", 1, 1, {0xFF0000FFu});
  struct Case {
    // The mesh flags ask for the shared texture, one of the model's own, or both. The shared one
    // is used when asked for and set, with strength 0.7 or 0.8 by flag. Otherwise the model's own
    // texture is bound at strength 1, even when a shared one is set that the mesh did not ask for.
    uint32_t flags;
    bool sharedSet;
    cTexture* expected;
    float w;
  };
  const Case cases[] = {
      {rom::kMeshWorldEnvironment7 | rom::kMeshEnvironment1, false, first, 1.0f},
      {rom::kMeshWorldEnvironment7 | rom::kMeshEnvironment1, true, shared, 0.7f},
      {rom::kMeshWorldEnvironment8, true, shared, 0.8f},
      {rom::kMeshEnvironment2, true, second, 1.0f},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "env" + std::to_string(n++) + ".rom";
    cModel* model = Load(WhiteModel({FacingQuad(0, 0, 0, 1, c.flags)}), 0, name);
    model->SetEnvironmentTexture(0, first);
    model->SetEnvironmentTexture(1, second);
    Renderer::SetEnvironmentTexture(c.sharedSet ? shared : nullptr);
    instance.SetModel(model);
    Redraw();
    ASSERT_EQ(instance.Render(0), 1);
    EXPECT_EQ(Renderer::GetBoundTexture(0), c.expected) << c.flags;
    // The strength travels in the last component of constant 181.
    EXPECT_FLOAT_EQ(Constant(181, 3), c.w) << c.flags;
    EXPECT_EQ(VertexShaderManager::GetTextureMode(), 2u);
    // The environment texture takes stage 0, which moves the base texture up to stage 1.
    EXPECT_EQ(model->GetBaseTextureStage(), 1u);
  }
}

TEST_F(ModelRenderTest, TheShadowPassSetsAndClearsAlphaKill) {
  cModel* model = Load(WhiteModel({FacingQuad(0, 0, 0, 1)}));
  Renderer::SetWhiteTexture(Texture("w.bog", 1, 1, {0xFFFFFFFFu}));
  instance.SetModel(model);
  using TSS = Platform::TextureStageState;
  // Both flags must switch alpha kill on and off again, even when no shadow model exists and
  // nothing is drawn. Left on, it would affect later draws.
  for (uint32_t flags : {uint32_t(kRenderShadow), uint32_t(kRenderShadowOnly)}) {
    Redraw();
    const int32_t result = instance.Render(flags);
    EXPECT_EQ(result, flags == kRenderShadow ? 1 : 0) << "without a shadow model only 0x200 draws the model";
    const uint32_t on = FindStage(0, TSS::AlphaKill, Platform::kAlphaKillEnable);
    // Searched from the place where it was switched on, so an earlier reset of the same state is
    // not taken for this one.
    const uint32_t off = FindStage(0, TSS::AlphaKill, Platform::kAlphaKillDisable, on);
    ASSERT_LT(on, device->CallLogSize());
    ASSERT_LT(off, device->CallLogSize());
    const uint32_t draw = Find(DeviceCall::DrawIndexedVertices);
    if (result) {
      // The draw has to lie between the two changes, or it would run without alpha kill.
      EXPECT_TRUE(on < draw && draw < off);
    } else {
      EXPECT_EQ(draw, device->CallLogSize());
    }
  }
  // TearDown does not reset the white texture, so it is withdrawn here.
  Renderer::SetWhiteTexture(nullptr);
}

TEST_F(ModelRenderTest, ASkinnedInstanceWritesTheBoneAndSkinningSlots) {
  RomSpec spec = WhiteModel({});
  RomMeshSpec strip;
  strip.textures = {0, kNoIndex, kNoIndex};
  for (int i = 0; i < 3; ++i) {
    RomVertexSpec v;
    // The middle vertex is raised to y = 1; with all three on one line the triangle would have no
    // area.
    v.position = {float(i), float(i % 2), 0};
    // The whole weight is on bone 0 and the other three places are empty.
    v.bones = {0, kNoIndex, kNoIndex, kNoIndex};
    v.weights = {1, 0, 0, 0};
    strip.vertices.push_back(v);
  }
  strip.strips = {3};
  spec.meshes = {strip};
  Put("skin.rom", BuildRom(spec));
  // The skeleton is found by the model's name with another extension, so the two files must share
  // it.
  Put("skin.bas", BuildBas({{{0, 0, 0}, {0, 0, 0, 1}, 0}}));
  // Loaded through the manager this time, so the instance holds a counted reference, which
  // TearDown's Release gives back.
  ASSERT_EQ(instance.LoadModel("skin.rom", kModelSkinned, 0, nullptr, 0), 1);
  ASSERT_EQ(instance.mBoneCount, 1u);
  // Called before the draw, which uploads the matrices computed here.
  instance.UpdateBoneMatrices();
  Redraw();
  ASSERT_EQ(instance.Render(0), 1);
  // The block has a fixed size: 54 constants from slot 116 end at 169, although this skeleton has
  // a single bone.
  EXPECT_TRUE(LoggedConstant(cBaseMesh::kFirstBoneSlot, 54)) << "slots 116-169";
  EXPECT_TRUE(LoggedConstant(185, 1));
  EXPECT_EQ(Constant(185, 2), 0.5f);
  EXPECT_EQ(Constant(185, 3), 2.0f);
  bool skinStream = false;
  for (uint32_t i = 0; i < device->CallLogSize(); ++i) {
    const Platform::DeviceCallRecord& r = device->CallLogEntry(i);
    // Looks through the whole log for stream 6 bound to the model's skin stream, since its place
    // among the other streams does not matter.
    skinStream |= r.call == DeviceCall::SetStreamSource && r.args[0] == 6 &&
                  r.args[1] == instance.mpModel->GetSkinStream()->Id() && r.args[2] == 24;
  }
  EXPECT_TRUE(skinStream);
}

TEST_F(ModelRenderTest, TheProjectorMapsAlongTheProjectorCamera) {
  cModel* model = Load(WhiteModel({FacingQuad(0, 0, 0, 1)}));
  cTexture* projected = Texture("p.bog", 1, 1, {0xFFFFFFFFu});
  RenderCamera projector = Camera();
  // Placed 10 units behind the origin, so the model at z = 5 is 15 units in front of it.
  projector.mEye = cVector3(0, 0, -10);
  // The model at (0.2, 0.1, 5), turned a quarter about y.
  const cMatrix33 rotation = cMatrix33::RotationY(1.5707964f);
  const cVector3 at(0.2f, 0.1f, 5);
  model->SetProjector(at, rotation, 1.0f, projector, true, projected);
  ASSERT_TRUE(model->IsProjectorEnabled());
  // A model-space point maps to u = 0.5 + sx x', v = 0.5 - sy y' of the
  // point in the projector's space.
  const float sx = projector.mFocalLength / (projector.mNear * projector.mWindowWidth);
  const float sy = projector.mFocalLength / (projector.mNear * projector.mWindowHeight);
  const cVector3 v(0.5f, -0.25f, 0.75f);
  // The reference result, step by step: turn the model point, move it to its place, then express
  // it relative to the projector's eye and axes.
  const cVector3 inProjector = projector.mRotation.Transform(v * rotation + at - projector.mEye);
  // The projector matrix takes the point as a column on its right, unlike the rotation above,
  // which takes a row on its left.
  const cVector4 uv = model->GetProjectorMatrix() * cVector4(v, 1.0f);
  EXPECT_NEAR(uv.x, 0.5f + sx * inProjector.x, 1e-4f);
  // Texture v runs downwards while y runs upwards, hence the minus.
  EXPECT_NEAR(uv.y, 0.5f - sy * inProjector.y, 1e-4f);
  EXPECT_NEAR(uv.z, inProjector.z, 1e-4f);

  instance.SetModel(model);
  Redraw();
  ASSERT_EQ(instance.Render(0), 1);
  EXPECT_TRUE(LoggedConstant(111, 2));
  // The enabled projector changes the vertex shader's texture mode as well as writing its
  // constants.
  EXPECT_EQ(VertexShaderManager::GetTextureMode(), 7u);

  // Outside the projector's box (behind its near distance): stays off.
  model->SetProjector(cVector3(0, 0, -20), rotation, 1.0f, projector, true, projected);
  // At z = -20 the model is 10 units behind the projector's eye, so the request to enable it is
  // refused.
  EXPECT_FALSE(model->IsProjectorEnabled());
  EXPECT_EQ(model->AlphaSortKey(&instance, 4.0f), 0.0f);
}

}  // namespace
}  // namespace rendertest
