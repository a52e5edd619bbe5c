// The drawing operations of a render context: quads mapped through it,
// camera viewports from local rectangles (clamped to the screen), text
// fitted into rectangles by every justify nibble, the maximum width, fits of
// a measurement of 0; and the 3D display object: its view, its model list
// and the model "mFilename" names.
#include "gui/display/cDisplayContext.h"

#include <cmath>

#include "gui/GuiDrawSupport.h"
#include "gui/GuiTestSupport.h"
#include "gui/scene/Scene.h"
#include "render/ModelFixtures.h"
#include "render/model/Model.h"

namespace guitest {
namespace {

constexpr float kTexel = 1.0f / 320.0f;
constexpr float kLine = 1.0f / 240.0f;

class ContextDrawTest : public GuiDrawTest {};

TEST_F(ContextDrawTest, AQuadIsMappedThroughTheContext) {
  const cDisplayContext context(0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 0.0f, 3, 3);
  Renderer::SetTexture(0, mpWhite);
  RenderState::EnableAlphaBlend();
  Fill(0xFF000000u);
  // The context's lower-left quarter: screen (0, 0) to (0.5, 0.5).
  context.DrawQuad(-1.0f, -1.0f, 1.0f, 1.0f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f);
  RenderState::DisableAlphaBlend();
  const PixelBox box = Extent(0xFF000000u);
  EXPECT_EQ(box.left, 32);
  EXPECT_EQ(box.right, 48);
  EXPECT_EQ(box.top, 12);
  EXPECT_EQ(box.bottom, 24);
  EXPECT_NEAR(int(At(0.25f, 0.25f) & 255), 63, 1);  // alpha 1 x 0.5 x 0.5
}

TEST_F(ContextDrawTest, CameraViewportsFromLocalRectangles) {
  struct Case {
    cRect screen;
    cRect viewport;
  };
  const Case cases[] = {
      {cRect(0.0f, -1.0f, 1.0f, 1.0f), cRect(0.5f, 0.5f, 0.5f, 0.5f)},      // the lower-right quarter
      {cRect(-1.0f, -1.0f, 2.0f, 2.0f), cRect(0.0f, 0.0f, 1.0f, 1.0f)},     // the screen
      {cRect(0.5f, -1.5f, 1.0f, 1.0f), cRect(0.75f, 0.75f, 0.25f, 0.25f)},  // past the lower right
      {cRect(-1.5f, 0.5f, 1.0f, 1.0f), cRect(0.0f, 0.0f, 0.5f, 0.5f)},      // past the upper left
  };
  for (const Case& c : cases) {
    const cDisplayContext context(c.screen.x, c.screen.y, c.screen.w, c.screen.h, 1.0f, 0.0f, 3, 3);
    RenderCamera camera;
    context.MapLocalRectToScreen(&camera, cRect(-1.0f, -1.0f, 2.0f, 2.0f));
    ExpectRect(camera.mOuterRect, c.viewport);
  }
  cRect wide(-1.0f, 0.0f, 1.0f, 1.0f);
  cDisplayContext::ScaleWidthCentred(&wide, 2.0f);
  ExpectRect(wide, cRect(-1.5f, 0.0f, 2.0f, 1.0f));
  cDisplayContext::ScaleHeightCentred(&wide, 0.5f);
  ExpectRect(wide, cRect(-1.5f, 0.25f, 2.0f, 0.5f));
}

class TextFitTest : public GuiDrawTest {
 protected:
  void SetUp() override {
    GuiDrawTest::SetUp();
    UseFixtureFont();
  }
  TextPlacement Fit(const char* text, uint32_t justify, float scale = 1.0f, float maxWidth = 0.0f,
                    float aspect = 1.0f) {
    TextPlacement placement{-9.0f, -9.0f, -9.0f, -9.0f};
    mContext.DrawTextInRect(&placement, text, cRect(-0.5f, -0.5f, 1.0f, 1.0f), scale, justify, aspect, maxWidth, false);
    return placement;
  }
  // The full screen: local and screen space are one.
  cDisplayContext mContext{-1.0f, -1.0f, 2.0f, 2.0f, 1.0f, 0.0f, 3, 3};
};

TEST_F(TextFitTest, EveryJustifyNibble) {
  // "AB" at scale 1: 20 texels wide, rising 12 lines above the pen line.
  const float width = 20 * kTexel, top = -12 * kLine;
  struct Case {
    uint32_t justify;
    float x, y, xScale, yScale;
  };
  const float fw = 1.0f / width;  // fit width
  const float fh = 1.0f / -top;   // fit height
  const Case cases[] = {
      {0x00, -0.5f, -0.5f, 1.0f, 1.0f},
      {0x01, -width / 2.0f, -0.5f, 1.0f, 1.0f},
      {0x02, 0.5f - width, -0.5f, 1.0f, 1.0f},
      {0x03, -0.5f, -0.5f, fw, fw},
      {0x10, -0.5f, top / 2.0f, 1.0f, 1.0f},
      {0x20, -0.5f, 0.5f + top, 1.0f, 1.0f},
      {0x30, -0.5f, -0.5f, fh, fh},
      {0x11, -width / 2.0f, top / 2.0f, 1.0f, 1.0f},
      {0x31, -width * fh / 2.0f, -0.5f, fh, fh},
      {0x22, 0.5f - width, 0.5f + top, 1.0f, 1.0f},
      {0x33, -0.5f, -0.5f, fw, fh},
      {0x13, -0.5f, top * fw / 2.0f, fw, fw},
  };
  for (const Case& c : cases) {
    const TextPlacement p = Fit("AB", c.justify);
    EXPECT_NEAR(p.mX, c.x, 1e-5) << std::hex << c.justify;
    EXPECT_NEAR(p.mY, c.y, 1e-5) << std::hex << c.justify;
    EXPECT_NEAR(p.mXScale, c.xScale, 1e-4) << std::hex << c.justify;
    EXPECT_NEAR(p.mYScale, c.yScale, 1e-4) << std::hex << c.justify;
    // The renderer is left at the pen and scales.
    EXPECT_NEAR(mText.mX, p.mX, 1e-6);
    EXPECT_NEAR(mText.mXScale, p.mXScale, 1e-6);
  }
}

TEST_F(TextFitTest, MaxWidthScreenScaleAspectAndNothingToFit) {
  // Ten times larger the text is 0.625 wide: kept to half the rectangle.
  TextPlacement p = Fit("AB", 0x00, 10.0f, 1.0f);
  EXPECT_NEAR(p.mXScale, 8.0f, 1e-4);
  EXPECT_NEAR(p.mYScale, 8.0f, 1e-4);
  cTextRenderer::Bounds bounds;
  mText.MeasureText("AB", &bounds);
  EXPECT_NEAR(bounds.mWidth, 0.5f, 1e-5);
  EXPECT_NEAR(Fit("AB", 0x00, 1.0f, 1.0f).mXScale, 1.0f, 1e-6);  // narrow enough already

  mManager->SetScreenScale(0.5f, 0.25f, 0.0f, 0.0f);
  p = Fit("AB", 0x00, 2.0f, 0.0f, 1.5f);
  EXPECT_FLOAT_EQ(p.mXScale, 2.0f * 0.5f * 1.5f);
  EXPECT_FLOAT_EQ(p.mYScale, 2.0f * 0.25f);
  mManager->SetScreenScale(1.0f, 1.0f, 0.0f, 0.0f);
  mManager->SetAspectMode(1);
  EXPECT_NEAR(Fit("AB", 0x00).mXScale, 1.3333f / (16.0f / 9.0f), 1e-6);
  mManager->SetAspectMode(0);

  // Nothing measured across or up: that fit is left out, never divided by.
  mFont.mGlyphs[int(' ')].mWidth = 0.0f;
  mFont.mGlyphs[int(' ')].mYOffset = 0.0f;
  mFont.mGlyphs[int(' ')].mHeight = 0.0f;
  p = Fit(" ", 0x33);
  EXPECT_TRUE(std::isfinite(p.mXScale) && std::isfinite(p.mYScale));
  EXPECT_EQ(p.mXScale, 1.0f);
  EXPECT_EQ(p.mYScale, 1.0f);

  // An empty text, a null one or an aspect of 0 do nothing at all.
  for (const TextPlacement& q : {Fit("", 0x11), Fit(nullptr, 0x11), Fit("AB", 0x11, 1.0f, 0.0f, 0.0f)}) {
    EXPECT_EQ(q.mX, -9.0f);
    EXPECT_EQ(q.mXScale, -9.0f);
  }
}

TEST_F(TextFitTest, ALineIsDrawnOnlyWhenAsked) {
  device->EnableCallLog(1024);
  device->ClearCallLog();
  TextPlacement placement;
  mContext.DrawTextInRect(&placement, "AB", cRect(-0.5f, -0.5f, 1.0f, 1.0f), 1.0f, 0x11, 1.0f, 0.0f, false);
  EXPECT_EQ(device->CountCalls(Platform::DeviceCall::DrawIndexedVertices), 0u);
  mContext.DrawMarkupTextInRect(&placement, "A![graphic\"x\"]!B", nullptr, 0, cRect(-0.5f, -0.5f, 1.0f, 1.0f), 1.0f,
                                0x00, 1.0f, 0.0f, true);
  EXPECT_EQ(device->CountCalls(Platform::DeviceCall::DrawIndexedVertices), 1u);
  // The markup line is placed by the markup measure: A, two advances, B.
  EXPECT_NEAR(mText.mX, -0.5f + (8 + 12) * kTexel + 2 * mFont.mMaxGlyphWidth, 1e-6);
  device->DisableCallLog();

  mContext.SetTextColours(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.5f);
  EXPECT_EQ(mText.mTopColour, 0x7FFF0000u);
  EXPECT_EQ(mText.mBottomColour, 0x3F0000FFu);
  mContext.SetTextPosition(0.5f, 0.5f);
  EXPECT_FLOAT_EQ(mText.mX, 0.5f);
  EXPECT_FLOAT_EQ(mText.mZ, 0.0f);
}

// A model facing the 3D object's camera, and a second one.
class DisplayObject3DTest : public GuiDrawTest {
 protected:
  void SetUp() override {
    GuiDrawTest::SetUp();
    SetModelManager(&mModels);
    mModels.GetSearchPaths().AddPath(".");
    Put("white.bog", rendertest::MakeBog(32, 1, 1, 1, Solid(1, 1, 0xFFFFFFFFu)));
    Put("Models/skin.bog", rendertest::MakeBog(32, 2, 2, 1, Solid(2, 2, 0xFFFF0000u)));
    rendertest::RomSpec spec;
    spec.textures = {{"skin"}};
    rendertest::RomMeshSpec mesh;
    mesh.triangles = {{0, 2, 1}, {1, 2, 3}};
    for (uint32_t i = 0; i < 4; ++i) {
      rendertest::RomVertexSpec v;
      v.position = {(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, 5.0f};
      v.normal = {0, 0, -1};
      mesh.vertices.push_back(v);
    }
    spec.meshes = {mesh};
    Put("Models/one.rom", rendertest::BuildRom(spec));
    Put("Models/two.rom", rendertest::BuildRom(spec));
  }
  void TearDown() override {
    delete mManager;  // the objects and their models go first
    mManager = nullptr;
    SetModelManager(nullptr);
    GuiDrawTest::TearDown();
  }
  ModelManager mModels{16};
};

class tCountingScene {
 public:
  void Draw() { ++mDraws; }
  int mDraws = 0;
};

TEST_F(DisplayObject3DTest, ItsViewFollowsItsRectangleAndItsChildrenAreNotDrawn) {
  cDisplayObject3D* object = new cDisplayObject3D(cRect(0.0f, -1.0f, 1.0f, 1.0f), "ID_PREVIEW", 1);
  ASSERT_TRUE(mManager->AddObject(object, cDisplayObjectList::kAddImmediately));
  tObject* child = new tObject("ID_CHILD");
  ASSERT_TRUE(object->AddChild(child, cDisplayObjectList::kAddImmediately));
  tCountingScene scene;
  MethodDelegate<void()>* draw = MakeDelegate(&scene, &tCountingScene::Draw);
  object->SetSceneOverride(draw);
  object->mCameraScaleY = 0.75f;
  mManager->Render();
  EXPECT_EQ(scene.mDraws, 1);
  ExpectRect(object->mCamera.mOuterRect, cRect(0.5f, 0.5f, 0.5f, 0.5f));
  EXPECT_EQ(object->mCamera.mWindowHeight, 0.75f);
  EXPECT_TRUE(child->mContexts.empty());
  // The full-screen GUI view is current again.
  EXPECT_EQ(device->GetViewport().width, screenWidth);

  object->mHidden = 1;
  mManager->Render();
  EXPECT_EQ(scene.mDraws, 1);
  object->SetMode(0xFF);
  EXPECT_EQ(object->mClearFlags, 7u);
  object->SetSceneOverride(nullptr);
  delete draw;
}

TEST_F(DisplayObject3DTest, TheNamedModelReplacesTheFirstWithItsFolderOnTheTexturePaths) {
  cDisplayObject3D* object = new cDisplayObject3D("ID_PREVIEW", 1);
  ASSERT_TRUE(mManager->AddObject(object, cDisplayObjectList::kAddImmediately));
  const int32_t paths = PathsInUse(mTextures.GetSearchPaths());
  EXPECT_TRUE(object->LoadModel("Models\\one"));
  ASSERT_EQ(object->mModels.Count(), 1);
  ModelInstance* first = object->mModels.Get(0);
  ASSERT_NE(first->mpModel, nullptr);
  // The skin was found beside the model, in its folder, and the folder is
  // off the search paths again.
  EXPECT_EQ(first->mpModel->GetTextureSlots()[0].mpTexture->GetWidth(), 2u);
  EXPECT_EQ(PathsInUse(mTextures.GetSearchPaths()), paths);

  cPropertyList::Entry* entry = object->mProperties.Find("MFILENAME", false);
  ASSERT_NE(entry, nullptr);
  cGenString name("Models\\two");
  cVariant value;
  value.SetType(cVariant::kGenString, &name, false);
  object->SetProperty(entry, value);
  EXPECT_STREQ(object->mFilename.Text(), "Models\\two");
  ASSERT_EQ(object->mModels.Count(), 1);
  EXPECT_NE(object->mModels.Get(0)->mpModel, nullptr);

  // A full list refuses another instance; a model that does not load leaves
  // the scene empty.
  DebugCapture capture;
  EXPECT_EQ(object->AddModelInstance("Models\\one.rom", cVector3(0, 0, 0), 0, 0), nullptr);
  EXPECT_EQ(object->mModels.Count(), 1);
  EXPECT_FALSE(object->LoadModel("Models\\none"));
  EXPECT_EQ(object->mModels.Count(), 0);
  EXPECT_TRUE(capture.Contains("did not load"));
  EXPECT_EQ(object->AddModelInstance(nullptr, cVector3(0, 0, 0), 0, 0), nullptr);
}

TEST_F(DisplayObject3DTest, ModelsDrawInListOrder) {
  cDisplayObject3D* object = new cDisplayObject3D(cRect(-1.0f, -1.0f, 2.0f, 2.0f), "ID_PREVIEW", 2);
  ASSERT_TRUE(mManager->AddObject(object, cDisplayObjectList::kAddImmediately));
  ModelInstance* one = object->AddModelInstance("Models\\one.rom", cVector3(0.0f, 0.0f, 0.0f), 0, 0);
  ModelInstance* two = object->AddModelInstance("Models\\two.rom", cVector3(0.0f, 0.0f, 1.0f), 0, 0);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(object->mModels.Get(0), two);  // the newest first
  EXPECT_EQ(one->mMatrix.row[0].x, one->mScale);
  object->mCamera.mFocalLength = 1.0f;
  object->mCamera.mWindowWidth = 1.0f;
  object->mCamera.mNear = 1.0f;
  object->mCameraScaleY = 0.75f;
  Fill(0xFF000000u);
  mManager->Render();
  EXPECT_NE(At(0.0f, 0.0f), 0xFF000000u);  // the model, seen through the object's camera
  EXPECT_EQ(At(0.9f, 0.9f), 0xFF000000u);
  two->mVisible = 0;
  object->mModels.Remove(two);
  EXPECT_EQ(object->mModels.Count(), 1);
  delete two;
}

}  // namespace
}  // namespace guitest
