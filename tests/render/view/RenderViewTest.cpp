// Views: BeginView's calls in order, refused cameras, the 640-wide
// back-buffer projection, a textured quad drawn through a camera, mirrors
// (seen on their plane, facing pairs four deep with the stencil back where it
// was, the stencil passes in order, reflections only inside the mirror's
// pixels), projections between screen and world, and saved views.
#include "render/view/RenderView.h"

#include <cmath>
#include <vector>

#include "render/device/Device.h"
#include "render/image/Image.h"
#include "render/immediate/Immediate.h"
#include "support/DebugCapture.h"
#include "tests/render/ViewTestSupport.h"

namespace rendertest {
namespace {

using namespace Platform;
using RS = Platform::RenderState;

// Checks Renderer's view code by drawing small scenes and then reading back pixels, stencil
// values, the device's call log and Renderer's own getters. A test lays out mirrors with Mirror
// and UseMirrors, which reach the renderer through a hook returning the file-level list, and may
// pass BeginView a RecordingScene that notes the state at each DrawScene before running an
// optional draw callback. Order is proved by comparing positions in the call log, so the log has
// to be enabled before BeginView runs. The hook and the list outlive a single test, and the
// fixture's TearDown takes both away again.
MirrorRecord gMirrors[2];
PooledList gMirrorList;
const PooledList* MirrorList() { return &gMirrorList; }

// A mirror from four corners in ring order, facing (c1 - c0) x (c2 - c0).
MirrorRecord Mirror(const cVector3 (&corners)[4], uint32_t colour) {
  MirrorRecord m{};
  for (int k = 0; k < 4; ++k) {
    m.mCorners[k] = corners[k];
    m.mColours[k] = colour;
    m.mUV[k][0] = float(k & 1);
    m.mUV[k][1] = float(k >> 1);
  }
  // The plane comes from the corners, so they must be filled in first; this call supplies the
  // centre, radius, normal and distance that the MirrorPlane test reads.
  Renderer::ComputeMirrorPlane(&m);
  return m;
}
// 4 x 3 at z = 10 facing the eye at the origin, and its twin at z = -10
// facing back.
MirrorRecord Front(uint32_t colour = 0x00FFFFFFu) {
  // The winding sets the side: c1 - c0 = (0, 3, 0) and c2 - c0 = (4, 3, 0) give a cross product of
  // (0, 0, -12), so the normal is -z, towards the origin. Reversing the ring would turn the back
  // face to the eye.
  return Mirror({{-2, -1.5f, 10}, {-2, 1.5f, 10}, {2, 1.5f, 10}, {2, -1.5f, 10}}, colour);
}
// Here (4, 0, 0) x (4, 3, 0) = (0, 0, 12), so the normal is +z. The origin is on the front side of
// both mirrors, which lets each appear in the other's reflection.
MirrorRecord Back() { return Mirror({{-2, -1.5f, -10}, {2, -1.5f, -10}, {2, 1.5f, -10}, {-2, 1.5f, -10}}, 0); }

// Replaces the mirrors that the renderer sees. The caller must give at most two, as gMirrors has
// two elements.
void UseMirrors(std::initializer_list<MirrorRecord> mirrors) {
  gMirrorList.InitPool(2);
  gMirrorList.RemoveAll();
  int i = 0;
  for (const MirrorRecord& m : mirrors) {
    // The records are copied into gMirrors because the list holds pointers, and the elements of
    // the initializer_list are gone once the caller's statement ends.
    gMirrors[i] = m;
    gMirrorList.PushBack(&gMirrors[i++]);
  }
  Renderer::SetMirrorListHook(MirrorList);
}

// Records every call with the camera, the mirrored flag, the stencil value
// at the screen's centre and where the call log stood.
class RecordingScene : public RenderScene {
 public:
  struct Call {
    cVector3 eye;
    bool mirrored;
    uint8_t centreStencil;
    uint32_t logIndex;
  };
  explicit RecordingScene(const ShaderRendererTest* test) : mpTest(test) {}
  // The state is taken before the callback draws, so logIndex marks where the scene's own calls
  // begin. A reflection runs before the view that contains it, so calls fills up deepest view
  // first and ends with the outer scene.
  void DrawScene(const RenderCamera& camera) override {
    Call call{camera.mEye, Renderer::IsMirroredView(), 0, mpTest->device->CallLogSize()};
    call.centreStencil = mpTest->Stencil(mpTest->screenWidth / 2, mpTest->screenHeight / 2);
    calls.push_back(call);
    if (draw) draw(camera);
  }
  std::vector<Call> calls;
  // Left empty by tests that need only the recorded state; DrawScene then draws nothing.
  std::function<void(const RenderCamera&)> draw;

 private:
  // Not owned: a scene is a local of the test body, so the fixture outlives it.
  const ShaderRendererTest* mpTest;
};

class RenderViewTest : public ShaderRendererTest {
 protected:
  // The hook goes before the list is emptied, so the renderer can't be handed a list that is being
  // taken apart. Left in place, the mirrors would still be there for the next test in the process.
  void TearDown() override {
    Renderer::SetMirrorListHook(nullptr);
    gMirrorList.Clear();
    ShaderRendererTest::TearDown();
  }
  // Texels must keep hard edges: TexturedQuadThroughACamera stretches 2 x 2 texels over 32 x 24
  // pixels with a tolerance of 1, which blended colours near the seams would exceed.
  void PointSampling() {
    device->SetTextureStageState(0, TextureStageState::MagFilter, kFilterPoint);
    device->SetTextureStageState(0, TextureStageState::MinFilter, kFilterPoint);
  }
  // A quad facing the camera at distance 30 over its whole view (kept within
  // a few screens: the rasteriser leaves a crack along the diagonal of a
  // quad whose corners lie hundreds of pixels off screen).
  static void Backdrop(const RenderCamera& c, uint32_t colour) {
    // In TexturedQuadThroughACamera 2.5 across at depth 10 reaches half-way to the screen's edge,
    // so at depth 30 the edge lies 15 across and 11.25 up; a half size of 20 covers both. Building
    // the quad on the camera's own rows keeps it in front of a reflected camera too.
    const cVector3 centre = c.mEye + c.mRotation.row[2] * 30.0f;
    const cVector3 r = c.mRotation.row[0] * 20.0f, u = c.mRotation.row[1] * 20.0f;
    const cVector3 corners[4] = {centre - r + u, centre + r + u, centre - r - u, centre + r - u};
    const cVector2 uv[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const uint32_t colours[4] = {colour, colour, colour, colour};
    Renderer::DrawWorldQuad(corners, uv, colours);
  }
};

TEST_F(RenderViewTest, BeginViewTargetFogViewportClearMirrorsThenScene) {
  Start();
  UseMirrors({Front()});
  RenderCamera camera = Camera();
  // The channels go red, green, blue, alpha. 0.5 x 255 = 127.5 is cut to 0x7F, which gives the
  // 0xFFFF7F00 looked for below.
  camera.mFogColour = cARGB(1.0f, 0.5f, 0.0f, 1.0f);
  // Fractions of the target for x, y, width and height: on the 64 x 48 screen they become 32, 0,
  // 32 and 24.
  camera.mOuterRect = cRect(0.5f, 0.0f, 0.5f, 0.5f);
  RecordingScene scene(this);
  device->EnableCallLog(4096);
  ASSERT_TRUE(Renderer::BeginView(camera, &scene, Renderer::GetBackBufferTexture(), 7));
  ASSERT_EQ(scene.calls.size(), 2u);  // the reflection, then the scene
  const uint32_t target = Find(DeviceCall::SetRenderTarget);
  const uint32_t fog = FindState(RS::FogColor, 0xFFFF7F00u);
  const uint32_t viewport = Find(DeviceCall::SetViewport);
  const uint32_t clear = Find(DeviceCall::Clear);
  // The scene has no draw callback, so the first indexed draw after the clear belongs to the
  // mirror.
  const uint32_t mirror = Find(DeviceCall::DrawIndexedVertices, clear);
  EXPECT_LT(target, fog);
  EXPECT_LT(fog, viewport);
  EXPECT_LT(viewport, clear);
  EXPECT_LT(clear, mirror);
  EXPECT_LT(mirror, scene.calls[1].logIndex);
  const DeviceCallRecord& v = device->CallLogEntry(viewport);
  EXPECT_EQ(v.args[0], 32u);
  EXPECT_EQ(v.args[1], 0u);
  EXPECT_EQ(v.args[2], 32u);
  EXPECT_EQ(v.args[3], 24u);
  const DeviceCallRecord& c = device->CallLogEntry(clear);
  // The stencil is cleared along with colour and depth, as the mirror levels are counted up from
  // zero.
  EXPECT_EQ(c.args[1], kClearTarget | kClearZBuffer | kClearStencil);
  EXPECT_EQ(c.args[2], 0xFFFF7F00u);
  EXPECT_EQ(Renderer::GetClearColour(), 0xFFFF7F00u);
}

TEST_F(RenderViewTest, RefusedCameraKeepsThePreviousOne) {
  Start();
  RenderCamera good = Camera();
  // An unusual focal length marks this camera, so that the checks below can tell it from the
  // refused ones.
  good.mFocalLength = 1.5f;
  ASSERT_TRUE(Renderer::SetCamera(good, false));
  RenderCamera bad = Camera();
  // Far equal to near leaves an empty depth range, and the projection divides by far - near.
  bad.mFar = bad.mNear;
  DebugCapture capture;
  EXPECT_FALSE(Renderer::SetCamera(bad, false));
  EXPECT_TRUE(capture.Contains("camera refused"));
  EXPECT_EQ(Renderer::GetCurrentCamera().mFocalLength, 1.5f);
  device->EnableCallLog(64);
  RecordingScene scene(this);
  bad = Camera();
  bad.mEye.x = NAN;
  EXPECT_FALSE(Renderer::BeginView(bad, &scene, Renderer::GetBackBufferTexture(), 7));
  EXPECT_TRUE(scene.calls.empty());
  // A refused view leaves no trace: no target change or clear reaches the device, the scene isn't
  // called and the camera set earlier stays current.
  EXPECT_EQ(device->CallLogSize(), 0u);
  EXPECT_EQ(Renderer::GetCurrentCamera().mFocalLength, 1.5f);
  // A view needs a target it can draw into.
  EXPECT_FALSE(Renderer::BeginView(good, &scene, nullptr, 7));
}

TEST_F(RenderViewTest, VerticalScaleCorrectedOnlyFor640WideBackBuffer) {
  Start(640.0f, 480.0f);
  const RenderCamera camera = Camera();
  // The plain vertical scale, from which the other expectations follow. The correction multiplies
  // it by 0.9 and leaves the horizontal scale alone.
  const float m11 = 2.0f * camera.mFocalLength / camera.mWindowHeight;
  // With no scene the view is still set up, which is all that these checks need.
  ASSERT_TRUE(Renderer::BeginView(camera, nullptr, Renderer::GetBackBufferTexture(), 0));
  EXPECT_FLOAT_EQ(Renderer::GetViewProjection().row[1].y, m11 * 0.9f);
  EXPECT_FLOAT_EQ(Renderer::GetViewProjection().row[0].x, 2.0f * camera.mFocalLength / camera.mWindowWidth);

  cTexture offscreen;
  ASSERT_TRUE(offscreen.CreateInVRAM(cTexture::kModeRenderTarget, 64, 64, kImageFormatARGB8888, false));
  // The screen is still 640 wide, so this shows that the target counts as well: an off-screen
  // texture keeps the plain scale.
  ASSERT_TRUE(Renderer::BeginView(camera, nullptr, &offscreen, 0));
  EXPECT_FLOAT_EQ(Renderer::GetViewProjection().row[1].y, m11);

  Renderer::SetAspectCorrection(false);
  ASSERT_TRUE(Renderer::BeginView(camera, nullptr, Renderer::GetBackBufferTexture(), 0));
  EXPECT_FLOAT_EQ(Renderer::GetViewProjection().row[1].y, m11);
  // The switch outlasts a view, so it is turned on again before the test ends.
  Renderer::SetAspectCorrection(true);
  Renderer::SetRenderTarget(Renderer::GetBackBufferTexture());
}

TEST_F(RenderViewTest, NoCorrectionOnOtherScreenWidths) {
  Start();
  const RenderCamera camera = Camera();
  ASSERT_TRUE(Renderer::BeginView(camera, nullptr, Renderer::GetBackBufferTexture(), 0));
  // Leaving mFocalLength out relies on Camera() having a focal length of 1. The default screen is
  // 64 wide, so no factor of 0.9 appears.
  EXPECT_FLOAT_EQ(Renderer::GetViewProjection().row[1].y, 2.0f / camera.mWindowHeight);
}

TEST_F(RenderViewTest, TexturedQuadThroughACamera) {
  Start();
  // Red, green / blue, white.
  cTexture* texture = Texture("quad.bog", 2, 2, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu});
  RenderCamera camera = Camera();
  // 0.25 x 255 = 63.75, so the cleared blue may land on 0x3F or 0x40; the tolerance of 1 below
  // takes either.
  camera.mFogColour = cARGB(0.0f, 0.0f, 0.25f, 1.0f);
  // A 5 x 3.75 quad at z = 10, its corners top-left, top-right, bottom-left,
  // bottom-right.
  const float halfW = 2.5f, halfH = 1.875f, z = 10.0f;
  RecordingScene scene(this);
  scene.draw = [&](const RenderCamera&) {
    Renderer::SetTexture(0, texture);
    PointSampling();
    const cVector3 corners[4] = {{-halfW, halfH, z}, {halfW, halfH, z}, {-halfW, -halfH, z}, {halfW, -halfH, z}};
    const cVector2 uv[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    Renderer::DrawWorldQuad(corners, uv, white);
  };
  ASSERT_TRUE(Renderer::BeginView(camera, &scene, Renderer::GetBackBufferTexture(), 7));

  // Where the quad lands: x' = (2 f / window width) x / z, the same for y.
  const float W = float(screenWidth), H = float(screenHeight);
  // The 32 x 24 pixels expected below mean that ndcX and ndcY are both 0.5: the quad runs from 16
  // to 48 across and from 12 to 36 down.
  const float ndcX = 2.0f * camera.mFocalLength / camera.mWindowWidth * halfW / z;
  const float ndcY = 2.0f * camera.mFocalLength / camera.mWindowHeight * halfH / z;
  const float left = (1.0f - ndcX) * 0.5f * W, right = (1.0f + ndcX) * 0.5f * W;
  // Screen rows count downwards while world y points up, so the top edge takes 1 - ndcY.
  const float top = (1.0f - ndcY) * 0.5f * H, bottom = (1.0f + ndcY) * 0.5f * H;
  uint32_t mismatches = 0, inside = 0;
  for (uint32_t y = 0; y < screenHeight; ++y) {
    for (uint32_t x = 0; x < screenWidth; ++x) {
      // A pixel is covered when its centre is, hence the added half.
      const float px = float(x) + 0.5f, py = float(y) + 0.5f;
      uint32_t expected = 0xFF000040u;
      if (px >= left && px < right && py >= top && py < bottom) {
        ++inside;
        // With point sampling the texel changes half-way along each side. Column 31 has its centre
        // at 31.5 and is west; column 32 is east.
        const bool east = (px - left) / (right - left) >= 0.5f, south = (py - top) / (bottom - top) >= 0.5f;
        expected = south ? (east ? 0xFFFFFFFFu : 0xFF0000FFu) : (east ? 0xFF00FF00u : 0xFFFF0000u);
      }
      mismatches += !Near(Pixel(x, y), expected, 1);
    }
  }
  // Pins the area too: if the rectangle came out empty, the loop would have compared background
  // only.
  EXPECT_EQ(inside, 32u * 24u);
  EXPECT_EQ(mismatches, 0u);
}

TEST_F(RenderViewTest, CameraOnTheMirrorPlaneDrawsItsBackFace) {
  Start();
  cTexture* front = Texture("front.bog", 1, 1, {0xFFFF0000u});
  cTexture* back = Texture("back.bog", 1, 1, {0xFF00FF00u});
  // The plane x = 0 runs through the eye.
  MirrorRecord m = Mirror({{0, -1, 5}, {0, 1, 5}, {0, 1, 7}, {0, -1, 7}}, 0xFFFFFFFFu);
  m.mpFrontTexture = front;
  m.mpBackTexture = back;
  // The distance must be exactly zero, the borderline between front and back. Reflecting the eye
  // in a plane through itself would give the same eye again.
  EXPECT_EQ(m.mNormal.Dot(Camera().mEye) + m.mDistance, 0.0f);
  UseMirrors({m});
  RecordingScene scene(this);
  device->EnableCallLog(4096);
  ASSERT_TRUE(Renderer::BeginView(Camera(), &scene, Renderer::GetBackBufferTexture(), 7));
  EXPECT_EQ(scene.calls.size(), 1u);  // no reflection
  // The scene draws nothing, so this single draw is the mirror's own surface.
  EXPECT_EQ(device->CountCalls(DeviceCall::DrawIndexedVertices), 1u);
  // FindState returns the log's size when nothing matches, so equality here means that no mark
  // pass was begun.
  EXPECT_EQ(FindState(RS::StencilFunc, kCmpNever), device->CallLogSize());
  EXPECT_EQ(Renderer::GetBoundTexture(0), back);
}

TEST_F(RenderViewTest, FacingMirrorsNestFourDeepAndRestoreTheStencil) {
  Start();
  UseMirrors({Front(), Back()});
  RecordingScene scene(this);
  ASSERT_TRUE(Renderer::BeginView(Camera(), &scene, Renderer::GetBackBufferTexture(), 7));
  // Deepest first: each level's scene after the levels inside it.
  const float eyes[5] = {-80.0f, 60.0f, -40.0f, 20.0f, 0.0f};
  // Each eye is the previous one reflected in the mirror it faces: 0 becomes 20 - 0 = 20, then -20
  // - 20 = -40, then 20 + 40 = 60, then -20 - 60 = -80. Four reflections and the outer scene make
  // five calls.
  ASSERT_EQ(scene.calls.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    const int level = 4 - i;
    EXPECT_FLOAT_EQ(scene.calls[i].eye.z, eyes[i]) << "level " << level;
    // One reflection flips the handedness of the view and a second flips it back, so the odd
    // levels are the mirrored ones.
    EXPECT_EQ(scene.calls[i].mirrored, (level & 1) != 0) << "level " << level;
    // A reflected scene lands only where the stencil holds its level.
    EXPECT_EQ(scene.calls[i].centreStencil, level) << "level " << level;
  }
  // Each level must take away exactly the marks it added, also outside the centre pixel sampled
  // above. ASSERT stops at the first bad pixel instead of reporting up to 3072 of them.
  for (uint32_t y = 0; y < screenHeight; ++y)
    for (uint32_t x = 0; x < screenWidth; ++x) ASSERT_EQ(Stencil(x, y), 0) << x << ", " << y;
  // The outer camera is current again.
  EXPECT_FLOAT_EQ(Renderer::GetCurrentCamera().mEye.z, 0.0f);
  EXPECT_FALSE(Renderer::IsMirroredView());
}

TEST_F(RenderViewTest, MirrorPassesInOrder) {
  Start();
  UseMirrors({Front()});
  RecordingScene scene(this);
  device->EnableCallLog(4096);
  ASSERT_TRUE(Renderer::BeginView(Camera(), &scene, Renderer::GetBackBufferTexture(), 7));
  ASSERT_EQ(scene.calls.size(), 2u);
  const uint32_t end = device->CallLogSize();
  // Mark: stencil never passes and increments, colour unchanged.
  const uint32_t markFunc = FindState(RS::StencilFunc, kCmpNever);
  // Each search starts from the previous hit. The same states are written again in later passes,
  // so a search from the beginning of the log could match the wrong one.
  const uint32_t markOp = FindState(RS::StencilFail, kStencilOpIncr, markFunc);
  const uint32_t markBlend = FindState(RS::DestBlend, kBlendOne, markOp);
  const uint32_t markDraw = Find(DeviceCall::DrawIndexedVertices, markBlend);
  // The reflection lands where the stencil holds 1.
  const uint32_t reflected = FindState(RS::StencilFunc, kCmpEqual, markDraw);
  // calls[0] is the reflected scene: the equality test has to be in force before its first device
  // call.
  EXPECT_LT(reflected, scene.calls[0].logIndex);
  // Lay the surface over it: stencil 1, blended, depth test off.
  const uint32_t layAlways = FindState(RS::ZFunc, kCmpAlways, scene.calls[0].logIndex);
  const uint32_t layDraw = Find(DeviceCall::DrawIndexedVertices, layAlways);
  const uint32_t layDepth = FindState(RS::ZFunc, kCmpLessEqual, layDraw);
  // Unmark: decrement.
  const uint32_t unmarkOp = FindState(RS::StencilFail, kStencilOpDecr, layDepth);
  const uint32_t unmarkDraw = Find(DeviceCall::DrawIndexedVertices, unmarkOp);
  // The outer scene covers the whole screen whatever the stencil holds, so the test must be off
  // before calls[1] begins.
  const uint32_t sceneStencilOff = FindState(RS::StencilEnable, kFalse, unmarkDraw);
  // A miss comes back as the log's size, so a position below end proves that the step was found;
  // the chained searches already fix the order.
  for (uint32_t i : {markFunc, markOp, markBlend, markDraw, reflected, layAlways, layDraw, layDepth, unmarkOp,
                     unmarkDraw, sceneStencilOff})
    EXPECT_LT(i, end);
  EXPECT_LT(sceneStencilOff, scene.calls[1].logIndex);
}

TEST_F(RenderViewTest, ReflectionOnlyInsideTheMirrorPixels) {
  Start();
  UseMirrors({Front(0x00FFFFFFu)});  // a clear mirror: the reflection shows whole
  RecordingScene scene(this);
  // Both views paint the whole screen, so a pixel's colour tells which one reached it. The outer
  // backdrop at depth 30 also covers the mirror's pixels and has to lose there to the nearer
  // surface at depth 10.
  scene.draw = [](const RenderCamera& c) { Backdrop(c, Renderer::IsMirroredView() ? 0xFF00FF00u : 0xFFFF0000u); };
  ASSERT_TRUE(Renderer::BeginView(Camera(), &scene, Renderer::GetBackBufferTexture(), 7));
  // The mirror's screen rectangle: x' = 2 f x / (window width z).
  const RenderCamera camera = Camera();
  // Both come to 0.4 with the window that gives the textured quad its 32 x 24 pixels. The mirror
  // then spans 19.2 to 44.8 across and 14.4 to 33.6 down, which holds 26 x 20 = 520 pixel centres.
  const float ndcX = 2.0f / camera.mWindowWidth * 2.0f / 10.0f, ndcY = 2.0f / camera.mWindowHeight * 1.5f / 10.0f;
  const float W = float(screenWidth), H = float(screenHeight);
  uint32_t mismatches = 0, reflected = 0;
  for (uint32_t y = 0; y < screenHeight; ++y) {
    for (uint32_t x = 0; x < screenWidth; ++x) {
      const float px = float(x) + 0.5f, py = float(y) + 0.5f;
      const bool inMirror = px >= (1 - ndcX) * 0.5f * W && px < (1 + ndcX) * 0.5f * W && py >= (1 - ndcY) * 0.5f * H &&
                            py < (1 + ndcY) * 0.5f * H;
      reflected += inMirror;
      mismatches += !Near(Pixel(x, y), inMirror ? 0xFF00FF00u : 0xFFFF0000u, 1, true);
    }
  }
  // A loose floor under those 520 pixels; without it an empty rectangle would let the comparison
  // pass with no reflection looked at.
  EXPECT_GT(reflected, 100u);
  EXPECT_EQ(mismatches, 0u);
}

TEST_F(RenderViewTest, ProjectionsBetweenScreenAndWorld) {
  Start();
  RenderCamera camera = Camera();
  // An eye away from the origin makes a translation that is left out, or applied twice, show in
  // the results.
  camera.mEye = cVector3(1, 2, 3);
  ASSERT_TRUE(Renderer::SetCamera(camera, false));
  cVector3 screen;
  Renderer::ProjectToScreen(&screen, 1, 2, 13);  // straight ahead
  EXPECT_NEAR(screen.x, 0.0f, 1e-6f);
  EXPECT_NEAR(screen.y, 0.0f, 1e-6f);
  // With near 1 and far 100, depth 10 maps to (100 / 99) x (1 - 1 / 10) = 0.909 on a scale of 0 to
  // 1, and doubling it less 1 gives 0.818 on the scale of -1 to 1.
  EXPECT_NEAR(screen.z, 2.0f * (100.0f / 99.0f) * (1.0f - 1.0f / 10.0f) - 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(Renderer::ViewDepth({1, 2, 13}, 1), 10.0f);
  // With 1 as the last argument a depth outside near to far gives kFarAway: 200 - 3 = 197 lies
  // beyond 100, and 3.5 - 3 = 0.5 lies before 1. With 0 the plain depth comes back.
  EXPECT_EQ(Renderer::ViewDepth({1, 2, 200}, 1), Renderer::kFarAway);
  EXPECT_EQ(Renderer::ViewDepth({1, 2, 3.5f}, 1), Renderer::kFarAway);
  EXPECT_FLOAT_EQ(Renderer::ViewDepth({1, 2, 200}, 0), 197.0f);

  // Screen to world and back: the pixel comes out where it went in.
  const float pixels[3][2] = {{32, 24}, {5, 40}, {60, 3}};
  for (const auto& px : pixels) {
    cVector3 world;
    Renderer::ScreenToWorld(&world, px[0], px[1], 0.2f);
    // The last argument of ScreenToWorld is a fraction of the far distance: 0.2 x 100 = 20, along
    // the view axis and not along the ray, so it is the same for all three pixels.
    EXPECT_NEAR(Renderer::ViewDepth(world, 0), 20.0f, 1e-4f);
    Renderer::ProjectToScreen(&screen, world.x, world.y, world.z);
    EXPECT_NEAR((screen.x + 1.0f) * 0.5f * 64.0f, px[0], 1e-3f);
    // Row 0 is the top of the screen, where screen.y is 1, hence the reversed sign.
    EXPECT_NEAR((1.0f - screen.y) * 0.5f * 48.0f, px[1], 1e-3f);
  }
  cVector3 ahead;
  Renderer::ViewportToWorld(&ahead, 0.0f, 0.0f, 0.8f);  // depth (1 - 0.8) / 2 of the far distance
  // Viewport (0, 0) is the middle of the view, so x and y stay those of the eye.
  EXPECT_NEAR(ahead.x, 1.0f, 1e-5f);
  EXPECT_NEAR(ahead.y, 2.0f, 1e-5f);
  EXPECT_NEAR(ahead.z, 3.0f + 10.0f, 1e-4f);
}

TEST_F(RenderViewTest, SavedViewComesBack) {
  Start();
  RenderCamera first = Camera();
  first.mFogColour = cARGB(0.0f, 1.0f, 0.0f, 1.0f);
  // The lower left quarter: on 64 x 48 it becomes the viewport 0, 24, 32, 24 checked at the end.
  first.mOuterRect = cRect(0.0f, 0.5f, 0.5f, 0.5f);
  ASSERT_TRUE(Renderer::BeginView(first, nullptr, Renderer::GetBackBufferTexture(), 0));
  SavedView saved;
  Renderer::SaveView(&saved);

  cTexture offscreen;
  ASSERT_TRUE(offscreen.CreateInVRAM(cTexture::kModeRenderTarget, 16, 16, kImageFormatARGB8888, false));
  RenderCamera second = Camera();
  // The second view has another eye and a target of another size, so state that isn't brought back
  // would show.
  second.mEye = cVector3(5, 5, 5);
  ASSERT_TRUE(Renderer::BeginView(second, nullptr, &offscreen, 0));
  EXPECT_EQ(Renderer::GetRenderTarget(), &offscreen);

  Renderer::RestoreView(&saved);
  EXPECT_EQ(Renderer::GetRenderTarget(), Renderer::GetBackBufferTexture());
  EXPECT_EQ(Renderer::GetCurrentCamera().mEye, first.mEye);
  EXPECT_EQ(Renderer::GetClearColour(), 0xFF00FF00u);
  // Read from the device and not from Renderer, since restoring has to reach the device's own
  // state as well.
  EXPECT_EQ(device->GetRenderState(RS::FogColor), 0xFF00FF00u);
  const Viewport v = device->GetViewport();
  EXPECT_EQ(v.x, 0u);
  EXPECT_EQ(v.y, 24u);
  EXPECT_EQ(v.width, 32u);
  EXPECT_EQ(v.height, 24u);
}

// The centre is the average of the corners, and each corner lies 2 away from it in x and in y, so
// the radius is the root of 4 + 4. The distance satisfies normal . p + distance = 0: at z = 4 that
// is -4 + 4.
TEST(MirrorPlane, FromFourCorners) {
  const MirrorRecord m = Mirror({{-2, -1, 4}, {-2, 3, 4}, {2, 3, 4}, {2, -1, 4}}, 0);
  EXPECT_EQ(m.mCentre, cVector3(0, 1, 4));
  EXPECT_FLOAT_EQ(m.mRadius, std::sqrt(8.0f));
  EXPECT_EQ(m.mNormal, cVector3(0, 0, -1));
  EXPECT_FLOAT_EQ(m.mDistance, 4.0f);
}

}  // namespace
}  // namespace rendertest
