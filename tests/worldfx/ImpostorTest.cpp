// Impostors: cell layouts and the camera-count clamp, the list's capacity and
// selections, the texture's first appearance and one size change per frame,
// one picture per viewport, refresh priorities, the near set, the per-camera
// decisions, how often the billboard is drawn, an eye inside the group, and
// a billboard seen head-on against the silhouette of the real models.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Kiln/Stopwatch.h"
#include "Platform/GraphicsDevice.h"
#include "Platform/GraphicsFormats.h"
#include "Platform/GraphicsResources.h"
#include "WorldFxSupport.h"
#include "gui/display/Display.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"
#include "support/DebugCapture.h"
#include "worldfx/cameras/cCameraDirector.h"
#include "worldfx/impostors/Impostors.h"
#include "worldfx/view/SortedDrawList.h"
#include "worldfx/view/Viewport.h"

namespace worldfxtest {
namespace {

// Counts the owner callbacks of one impostor; owns its delegates, as the
// vehicles do.
struct Owner {
  Owner()
      : update(MakeDelegate(this, &Owner::OnUpdate)),
        before(MakeDelegate(this, &Owner::OnBefore)),
        after(MakeDelegate(this, &Owner::OnAfter)) {}
  ~Owner() {
    delete update;
    delete before;
    delete after;
  }
  void OnUpdate(cImposter*) { ++updates; }
  void OnBefore(cImposter*) { ++befores; }
  void OnAfter(cImposter*) { ++afters; }
  cImposter::Callback *update, *before, *after;
  int updates = 0, befores = 0, afters = 0;
};

// Calls the scene pass's two impostor draws inside a view.
class ImpostorScene : public RenderScene {
 public:
  void DrawScene(const RenderCamera& camera) override {
    GetImpostorList()->Render(camera, viewport, true);
    GetImpostorList()->RenderBillboards(camera, viewport);
  }
  int32_t viewport = 0;
};

class ImpostorTest : public WorldFxTest {
 protected:
  // The cell of a picture needs a depth surface at least 256 on a side.
  ImpostorTest() {
    mScreenWidth = 320.0f;
    mScreenHeight = 256.0f;
  }
  void SetUp() override {
    WorldFxTest::SetUp();
    ASSERT_TRUE(CreateImpostorList());
  }
  void TearDown() override {
    for (cImposter* impostor : impostors) delete impostor;
    impostors.clear();
    DestroyImpostorList();
    WorldFxTest::TearDown();
  }

  RenderCamera Cam() const {
    RenderCamera c = Camera();
    c.mFar = 1000.0f;
    return c;
  }
  // A listed impostor: a cube of half side h about the position.
  cImposter* Make(const cVector3& position, float h = 1.0f, int32_t cameras = 1) {
    cImposter* impostor = new cImposter(4, cameras);
    impostor->SetTransform(position, kMatrix33Identity, cVector3(-h, -h, -h), cVector3(h, h, h), 0);
    impostors.push_back(impostor);
    EXPECT_TRUE(GetImpostorList()->Add(impostor));
    return impostor;
  }
  // One frame's update for one viewport.
  void Frame(const RenderCamera& camera, int32_t viewport = 0, int32_t nearCount = ImpostorList::kGameNearCount) {
    Renderer::GetFrameStopwatch()->Update();
    GetImpostorList()->Update();
    GetImpostorList()->UpdateForCamera(camera, viewport, nearCount);
  }
  int CountWithTexture() const {
    int n = 0;
    for (const cImposter* impostor : impostors) n += impostor->GetTextureSize() == cImposter::kTextureSize;
    return n;
  }
  // Draw calls logged in [from, to).
  uint32_t Draws(uint32_t from, uint32_t to = 0xFFFFFFFFu) const {
    uint32_t n = 0;
    for (uint32_t i = from; i < device->CallLogSize() && i < to; ++i) {
      const Platform::DeviceCall call = device->CallLogEntry(i).call;
      n += call == Platform::DeviceCall::DrawVertices || call == Platform::DeviceCall::DrawIndexedVertices;
    }
    return n;
  }
  // The texel of the impostor's texture.
  uint32_t TexturePixel(const cImposter& impostor, uint32_t x, uint32_t y) const {
    Platform::Surface* surface = impostor.GetTexture()->GetDeviceTexture()->GetSurfaceLevel(0);
    const uint32_t c =
        Platform::DecodeTexel(surface->GetFormat(), surface->Data(), surface->Pitch(), x, y, nullptr, 0, false);
    surface->Release();
    return c;
  }
  // Which back-buffer pixels differ from the clear colour.
  std::vector<bool> Mask() const {
    std::vector<bool> mask(size_t(screenWidth) * screenHeight);
    for (uint32_t y = 0; y < screenHeight; ++y)
      for (uint32_t x = 0; x < screenWidth; ++x) mask[size_t(y) * screenWidth + x] = (Pixel(x, y) & 0xFFFFFF) != 0;
    return mask;
  }

  std::vector<cImposter*> impostors;
};

TEST_F(ImpostorTest, CellLayoutsByCameraCountAndTheClamp) {
  struct Case {
    int32_t cameras;
    int32_t cell;
    cRect expected;
  } const cases[] = {
      {1, 0, {0, 0, 1, 1}},
      {2, 0, {0, 0, 0.5f, 1}},
      {2, 1, {0.5f, 0, 0.5f, 1}},
      {3, 2, {0, 0.5f, 0.5f, 0.5f}},
      {4, 3, {0.5f, 0.5f, 0.5f, 0.5f}},
      {5, 4, {0, 0.5f, 0.25f, 0.5f}},
      {8, 3, {0.75f, 0, 0.25f, 0.5f}},
      {8, 7, {0.75f, 0.5f, 0.25f, 0.5f}},
  };
  for (const Case& c : cases) {
    cImposter impostor(2, c.cameras);
    ASSERT_EQ(impostor.GetCameraCount(), c.cameras);
    const cRect* cell = impostor.GetCell(c.cell);
    ASSERT_NE(cell, nullptr) << c.cameras << " cameras, cell " << c.cell;
    EXPECT_EQ(cell->x, c.expected.x);
    EXPECT_EQ(cell->y, c.expected.y);
    EXPECT_EQ(cell->w, c.expected.w);
    EXPECT_EQ(cell->h, c.expected.h);
    EXPECT_EQ(impostor.GetCell(c.cameras), nullptr);
  }
  // Mended: more than 8 cameras are reported and clamped to 8.
  DebugCapture capture;
  cImposter many(2, 9);
  EXPECT_TRUE(capture.Contains("Impostors can't have > 8 cameras!"));
  EXPECT_EQ(many.GetCameraCount(), 8);
  ASSERT_NE(many.GetCell(7), nullptr);
  EXPECT_EQ(many.GetCell(8), nullptr);
  EXPECT_EQ(cImposter(2, -1).GetCameraCount(), 0);

  cImposter turned(2, 1);
  const cMatrix33 quarter{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}};  // a quarter turn about y
  turned.SetTransform(cVector3(10, 0, 0), quarter, cVector3(0, 0, 0), cVector3(4, 2, 2), 0);
  EXPECT_EQ(turned.GetHalfExtents(), cVector3(2, 1, 1));
  EXPECT_EQ(turned.GetWorldCentre(), cVector3(11, 1, -2));
  EXPECT_FLOAT_EQ(turned.GetRadius(), std::sqrt(6.0f));
}

TEST_F(ImpostorTest, TheListRefusesThe101stAndForgetsRemovedSelections) {
  DebugCapture capture;
  std::vector<cImposter*> many;
  for (int i = 0; i < ImpostorList::kCapacity; ++i) {
    many.push_back(new cImposter(1, 1));
    ASSERT_TRUE(GetImpostorList()->Add(many.back()));
  }
  cImposter extra(1, 1);
  EXPECT_FALSE(GetImpostorList()->Add(&extra));
  EXPECT_TRUE(capture.Contains("Ballz mate!  Too many impostors pal!"));
  EXPECT_EQ(GetImpostorList()->Count(), ImpostorList::kCapacity);
  // Deleting a listed impostor takes it out of the list.
  delete many.back();
  many.pop_back();
  EXPECT_EQ(GetImpostorList()->Count(), ImpostorList::kCapacity - 1);
  ClearRenderLists();
  EXPECT_EQ(GetImpostorList()->Count(), 0) << "the level start clears the impostors with the render lists";
  for (cImposter* impostor : many) delete impostor;

  // A dirty impostor in view is selected; removing it drops the selection.
  cImposter* one = Make(cVector3(0, 0, 10));
  Frame(Cam());
  Frame(Cam());
  ASSERT_EQ(GetImpostorList()->GetSelected(0), one);
  EXPECT_EQ(one->GetState(0), cImposter::kStateRefresh);
  GetImpostorList()->Remove(one);
  EXPECT_EQ(GetImpostorList()->GetSelected(0), nullptr);
  GetImpostorList()->RenderTextures(Cam(), 0);
  EXPECT_TRUE(one->IsDirty(0)) << "nothing photographed";
  EXPECT_EQ(GetImpostorList()->GetSelected(9), nullptr);
  GetImpostorList()->UpdateForCamera(Cam(), 9, 3);  // outside the selections: nothing
}

// The texture appears the frame after the group is first seen, one
// impostor per frame; each new cell is dirty and photographed at once, one
// picture per viewport per frame.
TEST_F(ImpostorTest, OneTextureSizeChangeAndOnePicturePerFrame) {
  Owner owners[3];
  for (int i = 0; i < 3; ++i) {
    cImposter* impostor = Make(cVector3(float(i) * 2.0f - 2.0f, 0, 10.0f + 10.0f * float(i)));
    impostor->SetCallbacks(owners[i].update, owners[i].before, owners[i].after);
  }
  const RenderCamera camera = Cam();
  Frame(camera);
  EXPECT_EQ(CountWithTexture(), 0) << "never seen before this frame";
  for (const cImposter* impostor : impostors) EXPECT_EQ(impostor->GetState(0), cImposter::kStateModels);
  EXPECT_EQ(GetImpostorList()->GetSelected(0), nullptr);
  for (int frame = 1; frame <= 3; ++frame) {
    Frame(camera);
    EXPECT_EQ(CountWithTexture(), frame) << "frame " << frame;
    EXPECT_EQ(impostors[size_t(frame - 1)]->GetTextureSize(), cImposter::kTextureSize) << "list order";
    cImposter* selected = GetImpostorList()->GetSelected(0);
    EXPECT_EQ(selected, impostors[size_t(frame - 1)]) << "the new, dirty cell";
    int refreshing = 0;
    for (const cImposter* impostor : impostors) refreshing += impostor->GetState(0) == cImposter::kStateRefresh;
    EXPECT_EQ(refreshing, 1);
    const int before = owners[0].befores + owners[1].befores + owners[2].befores;
    GetImpostorList()->RenderTextures(camera, 0);
    EXPECT_EQ(owners[0].befores + owners[1].befores + owners[2].befores, before + 1) << "one picture";
    EXPECT_FALSE(selected->IsDirty(0));
  }
  EXPECT_EQ(owners[0].updates, 4);
  for (cImposter* impostor : impostors) impostor->SetCallbacks(nullptr, nullptr, nullptr);
}

// Two viewports: each photographs at most one impostor per frame, into its
// own cell.
TEST_F(ImpostorTest, EachViewportTakesOnePicturePerFrame) {
  Owner owners[2];
  for (int i = 0; i < 2; ++i) {
    cImposter* impostor = Make(cVector3(float(i) * 3.0f, 0, 15.0f), 1.0f, 2);
    impostor->SetCallbacks(nullptr, owners[i].before, nullptr);
  }
  RenderCamera cameras[2] = {Cam(), Cam()};
  cameras[1].mEye = cVector3(1, 0, 0);
  const int expected[3][2] = {{0, 0}, {2, 0}, {2, 2}};  // pictures so far per impostor
  for (int frame = 0; frame < 3; ++frame) {
    Frame(cameras[0], 0);
    GetImpostorList()->UpdateForCamera(cameras[1], 1, ImpostorList::kGameNearCount);
    for (int32_t v = 0; v < 2; ++v) GetImpostorList()->RenderTextures(cameras[v], v);
    EXPECT_EQ(owners[0].befores, expected[frame][0]) << "frame " << frame;
    EXPECT_EQ(owners[1].befores, expected[frame][1]) << "frame " << frame;
  }
  for (cImposter* impostor : impostors) {
    EXPECT_FALSE(impostor->IsDirty(0) || impostor->IsDirty(1));
    impostor->SetCallbacks(nullptr, nullptr, nullptr);
  }
}

TEST_F(ImpostorTest, RefreshPriorityFallsWithDistanceAndIsZeroBeyond100) {
  cImposter* near = Make(cVector3(0, 0, 50));
  cImposter* far = Make(cVector3(20, 0, 150), 2.0f);
  RenderCamera camera = Cam();
  Frame(camera);
  Frame(camera);  // the first texture
  ASSERT_EQ(GetImpostorList()->GetSelected(0), near);
  GetImpostorList()->RenderTextures(camera, 0);
  Frame(camera);  // the second
  ASSERT_EQ(CountWithTexture(), 2);
  // A dirty cell is photographed at once, even beyond 100 units.
  EXPECT_EQ(GetImpostorList()->GetSelected(0), far);
  GetImpostorList()->RenderTextures(camera, 0);
  EXPECT_FALSE(far->IsDirty(0));
  ASSERT_FALSE(near->IsDirty(0));

  camera.mEye = cVector3(5, 0, 0);
  Frame(camera);
  EXPECT_EQ(far->RefreshPriority(camera, 0), 0.0f) << "clean and beyond 100: never refreshed";
  EXPECT_EQ(GetImpostorList()->GetSelected(0), near);
  // The expected priority: the change of the look-at frame, weighted by
  // nearness.
  auto frame = [](cVector3 d) {
    d.Normalise();
    cVector3 r = d.Cross(cVector3(0, 1, 0));
    r.Normalise();
    return cMatrix33{r, d.Cross(r), d};
  };
  const cMatrix33 before = frame(cVector3(0, 0, 50)), now = frame(cVector3(-5, 0, 50));
  const float a = 1 - now.row[0].Dot(before.row[0]), b = 1 - now.row[1].Dot(before.row[1]),
              e = 1 - now.row[2].Dot(before.row[2]);
  const float t = (100.0f - 50.0f) * 0.01f;
  EXPECT_NEAR(near->RefreshPriority(camera, 0), (1 - (1 - t) * (1 - t)) * std::sqrt(a * a + b * b + e * e), 1e-6f);
  near->SetWeight(0, 0.0f);
  Frame(camera);
  EXPECT_EQ(GetImpostorList()->GetSelected(0), nullptr) << "weight 0";
}

TEST_F(ImpostorTest, TheNearSetTakesModeZeroFirstAndNeverBillboardOnly) {
  cImposter* models[3];
  for (int i = 0; i < 3; ++i) {
    models[i] = Make(cVector3(0, 0, 50.0f + 10.0f * float(i)));
    models[i]->SetMode(0, cImposter::kModeModels);
  }
  cImposter* automatic = Make(cVector3(0, 0, 10));
  cImposter* billboard = Make(cVector3(0, 0, 5));
  billboard->SetMode(0, cImposter::kModeBillboard);
  // Everything is near enough to draw its models, were it in the near set.
  for (cImposter* impostor : impostors) impostor->SetNearDistance(1000.0f);
  const RenderCamera camera = Cam();
  Frame(camera);
  Frame(camera);
  for (cImposter* impostor : models) {
    EXPECT_TRUE(impostor->IsNear(0));
    EXPECT_EQ(impostor->GetState(0), cImposter::kStateModels);
  }
  EXPECT_FALSE(automatic->IsNear(0)) << "three mode-0 impostors fill the near set";
  EXPECT_FALSE(billboard->IsNear(0));
  // Mode 1 gets its texture despite the near distance and draws the
  // billboard; the automatic one keeps none.
  EXPECT_EQ(automatic->GetTextureSize(), 0u);
  EXPECT_EQ(automatic->GetState(0), cImposter::kStateModels);
  EXPECT_EQ(billboard->GetTextureSize(), cImposter::kTextureSize);
  EXPECT_GE(billboard->GetState(0), cImposter::kStateBillboard);
  // With room for all, the automatic one joins; mode 1 still does not.
  Frame(camera, 0, 5);
  EXPECT_TRUE(automatic->IsNear(0));
  EXPECT_FALSE(billboard->IsNear(0));
  // Hidden: nothing; behind the camera: outside.
  automatic->SetMode(0, cImposter::kModeHidden);
  Frame(camera);
  EXPECT_EQ(automatic->GetState(0), cImposter::kStateNothing);
  automatic->SetTransform(cVector3(0, 0, -20), kMatrix33Identity, cVector3(-1, -1, -1), cVector3(1, 1, 1), 0);
  Frame(camera);
  EXPECT_EQ(automatic->GetState(0), cImposter::kStateOutside);
}

// Draws counted in the device's log while the view of the camera is current.
TEST_F(ImpostorTest, TheBlendModeDecidesHowOftenTheBillboardIsDrawn) {
  cImposter* impostor = Make(cVector3(0, 0, 20));
  impostor->SetMode(0, cImposter::kModeBillboard);
  const RenderCamera camera = Cam();
  Frame(camera);
  Frame(camera);
  GetImpostorList()->RenderTextures(camera, 0);
  ASSERT_GT(impostor->GetPictureSize(0).x, 0.0f);
  ASSERT_TRUE(Renderer::BeginView(camera, nullptr, Renderer::GetBackBufferTexture(), 7));
  device->EnableCallLog(1 << 16);
  struct Case {
    uint32_t blend;
    uint32_t inRender, inBillboards;
  } const cases[] = {{cImposter::kBlendOpaque, 1, 0}, {kBlendModeAlpha, 1, 1}};
  for (const Case& c : cases) {
    impostor->SetBlendMode(c.blend);
    device->ClearCallLog();
    GetImpostorList()->Render(camera, 0, true);
    EXPECT_EQ(Draws(0), c.inRender) << "blend " << c.blend;
    const uint32_t mark = device->CallLogSize();
    GetImpostorList()->RenderBillboards(camera, 0);
    EXPECT_EQ(Draws(mark), c.inBillboards) << "blend " << c.blend;
  }
  device->ClearCallLog();
  GetImpostorList()->Render(camera, 0, false);
  EXPECT_EQ(Draws(0), 0u) << "a blended billboard waits for the translucent pass";
}

TEST_F(ImpostorTest, ACameraOutsideTheCountDrawsTheModels) {
  Owner owner;
  cImposter* impostor = Make(cVector3(0, 0, 20));
  impostor->SetCallbacks(nullptr, owner.before, owner.after);
  const RenderCamera camera = Cam();
  Frustum frustum;
  frustum.Build(camera, 0);
  // Mended: Update tests the index against the count, as Render does.
  EXPECT_EQ(impostor->Update(camera, 1, frustum), 0.0f);
  EXPECT_EQ(impostor->Update(camera, -1, frustum), 0.0f);
  impostor->Render(camera, 1, true);
  EXPECT_EQ(owner.befores, 1);
  EXPECT_EQ(owner.afters, 1);
  // Outside the view (the initial state): nothing.
  impostor->Render(camera, 0, true);
  EXPECT_EQ(owner.befores, 1);
  DebugCapture capture;
  impostor->SetState(0, 5);
  impostor->Render(camera, 0, true);
  EXPECT_TRUE(capture.Contains("Invalid Impostor Render Mode 5!"));
  EXPECT_EQ(owner.befores, 1);
  impostor->SetCallbacks(nullptr, nullptr, nullptr);
}

TEST_F(ImpostorTest, ViewportOneUsesTheRightHalfOfTwoCells) {
  cImposter* impostor = Make(cVector3(0, 0, 20), 1.0f, 2);
  cModel* model = Load(WhiteModel({FacingQuad(0, 0, 0, 1.0f, 0, 0xFF20C040u)}), "part.rom");
  ModelInstance part;
  part.SetModel(model);
  part.mMatrix = kMatrix33Identity;
  part.mPosition = cVector3(0, 0, 20);
  part.mRenderFlags = 0x1;
  ASSERT_TRUE(impostor->AddObject(&part));
  impostor->SetMode(1, cImposter::kModeBillboard);
  const RenderCamera camera = Cam();
  // The texture's size follows the update of camera 0.
  for (int frame = 0; frame < 2; ++frame) {
    Frame(camera, 0);
    GetImpostorList()->UpdateForCamera(camera, 1, ImpostorList::kGameNearCount);
  }
  ASSERT_EQ(GetImpostorList()->GetSelected(1), impostor);
  GetImpostorList()->RenderTextures(camera, 1);
  // The picture fills the right half; the left one stays empty.
  uint32_t right = 0, left = 0;
  for (uint32_t y = 0; y < 256; y += 8)
    for (uint32_t x = 0; x < 128; x += 8) {
      left += (TexturePixel(*impostor, x, y) >> 24) != 0;
      right += (TexturePixel(*impostor, 128 + x, y) >> 24) != 0;
    }
  EXPECT_EQ(left, 0u);
  EXPECT_GT(right, 0u);
  impostor->Render(camera, 1, false);
  const FaceMeSprite& billboard = impostor->GetBillboard();
  const float expected[4][2] = {{0.5f, 0}, {1, 0}, {0.5f, 1}, {1, 1}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(billboard.mUV[k][0], expected[k][0]);
    EXPECT_EQ(billboard.mUV[k][1], expected[k][1]);
  }
  impostor->ClearObjects();
}

// Mended: an eye inside the group gives a finite picture.
TEST_F(ImpostorTest, AnEyeInsideTheGroupKeepsThePictureFinite) {
  cImposter* impostor = Make(cVector3(0, 0, 0), 3.0f);
  impostor->SetMode(0, cImposter::kModeBillboard);
  for (const cVector3 eye : {cVector3(0, 0, 0), cVector3(0.5f, 0, 0.5f)}) {
    RenderCamera camera = Cam();
    camera.mEye = eye;
    DebugCapture capture;
    impostor->UpdateTexture(camera);
    impostor->SetState(0, cImposter::kStateBillboard);
    impostor->UpdateTexture(camera);
    ASSERT_EQ(impostor->GetTextureSize(), cImposter::kTextureSize);
    impostor->RenderToTexture(camera, 0);
    const cVector3 size = impostor->GetPictureSize(0);
    EXPECT_TRUE(std::isfinite(size.x) && std::isfinite(size.y) && std::isfinite(size.z));
    EXPECT_GE(size.x, 0.0f);
    EXPECT_GE(size.y, 0.0f);
    EXPECT_FALSE(capture.Contains("refused")) << capture.Text();
  }
}

// The billboard of a group seen head-on covers the pixels its models cover
// (pixels on the outline may differ by the texture's resampling), each part
// in its own colour, the right way up and round.
TEST_F(ImpostorTest, ABillboardHeadOnMatchesTheModelsSilhouette) {
  // A T of three parts: a red and a green half bar over a blue post.
  cModel* left = Load(WhiteModel({FacingQuad(0, 1.5f, 0, 1.0f, 0, 0xFFC02020u)}), "left.rom");
  cModel* right = Load(WhiteModel({FacingQuad(0, 1.5f, 0, 1.0f, 0, 0xFF20C020u)}), "right.rom");
  cModel* post = Load(WhiteModel({FacingQuad(0, -0.5f, 0, 1.0f, 0, 0xFF2020C0u)}), "post.rom");
  ModelInstance parts[3];
  const cModel* models[3] = {left, right, post};
  const float xs[3] = {-1.0f, 1.0f, 0.0f};
  cImposter* impostor = Make(cVector3(0, 0, 12), 1.0f);
  impostor->SetTransform(cVector3(0, 0, 12), kMatrix33Identity, cVector3(-2, -1.5f, -0.1f), cVector3(2, 2.5f, 0.1f), 0);
  for (int i = 0; i < 3; ++i) {
    parts[i].SetModel(const_cast<cModel*>(models[i]));
    parts[i].mMatrix = kMatrix33Identity;
    parts[i].mPosition = cVector3(xs[i], 0, 12);
    parts[i].mRenderFlags = 0x1;
    ASSERT_TRUE(impostor->AddObject(&parts[i]));
  }
  const RenderCamera camera = Cam();
  ImpostorScene scene;
  impostor->SetMode(0, cImposter::kModeModels);
  Frame(camera);
  ASSERT_EQ(impostor->GetState(0), cImposter::kStateModels);
  ASSERT_TRUE(Renderer::BeginView(camera, &scene, Renderer::GetBackBufferTexture(), 7));
  const std::vector<bool> models_ = Mask();
  // Pixels inside each part: the view maps (x, y) at depth 12 to column
  // (1 + x / 6) x 160 and row (1 - y / 4.8) x 128.
  const uint32_t probes[3][2] = {{133, 88}, {187, 88}, {160, 133}};
  uint32_t colours[3];
  for (int i = 0; i < 3; ++i) colours[i] = Pixel(probes[i][0], probes[i][1]);

  impostor->SetMode(0, cImposter::kModeBillboard);
  Frame(camera);
  Frame(camera);
  ASSERT_EQ(GetImpostorList()->GetSelected(0), impostor);
  GetImpostorList()->RenderTextures(camera, 0);
  Frame(camera);
  ASSERT_EQ(impostor->GetState(0), cImposter::kStateBillboard);
  ASSERT_TRUE(Renderer::BeginView(camera, &scene, Renderer::GetBackBufferTexture(), 7));
  const std::vector<bool> billboard = Mask();
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(rendertest::Near(Pixel(probes[i][0], probes[i][1]), colours[i], 8, true))
        << "part " << i << ": " << std::hex << Pixel(probes[i][0], probes[i][1]) << " against " << colours[i];
  EXPECT_TRUE(rendertest::Near(colours[0], 0xFFC02020u, 2, true)) << std::hex << colours[0];

  const int w = int(screenWidth), h = int(screenHeight);
  auto at = [&](const std::vector<bool>& m, int x, int y) {
    return x >= 0 && y >= 0 && x < w && y < h && m[size_t(y) * size_t(w) + size_t(x)];
  };
  int covered = 0, inside = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      covered += at(models_, x, y);
      if (at(models_, x, y) == at(billboard, x, y)) continue;
      // A differing pixel must lie on the models' outline.
      bool outline = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) outline |= at(models_, x + dx, y + dy) != at(models_, x, y);
      inside += !outline;
    }
  EXPECT_GT(covered, 1000) << "the group fills part of the view";
  EXPECT_EQ(inside, 0) << "pixels off the outline differ";
  impostor->ClearObjects();
}

// The list fills the scene pass's three slots: the viewport photographs its
// selection before its own view and draws the billboard inside it.
TEST_F(ImpostorTest, TheViewportRunsTheImpostorSteps) {
  for (SceneStep step : {SceneStep::kImpostorTextures, SceneStep::kImpostors, SceneStep::kImpostorBillboards})
    EXPECT_TRUE(HasSceneStep(step));
  Viewport viewport(nullptr, 0);
  viewport.SetRect(cRect(-1, -1, 2, 2));
  viewport.mDisplayState = cDisplayObjectBase::ACTIVE;
  viewport.SetFilterEnabled(false);
  const RenderCamera* camera = viewport.GetCameraDirector()->GetRenderCamera();
  ASSERT_NE(camera, nullptr);
  cImposter* impostor = Make(camera->mEye + camera->mRotation.row[2] * 20.0f);
  impostor->SetMode(0, cImposter::kModeBillboard);
  Frame(*camera);
  Frame(*camera);
  ASSERT_EQ(GetImpostorList()->GetSelected(0), impostor);
  device->EnableCallLog(1 << 16);
  device->ClearCallLog();
  cDisplayContext context;
  viewport.Render(context);
  EXPECT_FALSE(impostor->IsDirty(0)) << "photographed";
  // The picture's clear and copy come before the view's clear, the
  // billboard after it.
  const uint32_t pictureClear = Find(Platform::DeviceCall::Clear);
  const uint32_t viewClear = Find(Platform::DeviceCall::Clear, pictureClear + 1);
  ASSERT_LT(viewClear, device->CallLogSize());
  EXPECT_GT(Draws(pictureClear, viewClear), 0u) << "the copy into the cell";
  EXPECT_GT(Draws(viewClear), 0u) << "the billboard inside the view";

  DestroyImpostorList();
  for (SceneStep step : {SceneStep::kImpostorTextures, SceneStep::kImpostors, SceneStep::kImpostorBillboards})
    EXPECT_FALSE(HasSceneStep(step));
  ASSERT_TRUE(CreateImpostorList());
}

}  // namespace
}  // namespace worldfxtest
