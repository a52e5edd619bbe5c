// The viewport: its construction and view scales, the player and HUD, the
// frame's render through the device's call log (the view's clear, fog off
// only with level fog, the HUD last, nothing outside state 2), the scene
// pass's steps with their colour masks, alpha references and fog, a mirror
// view that runs the pass again, and a small scene drawn into the back
// buffer against pixels computed here.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "WorldFxSupport.h"
#include "gui/display/Display.h"
#include "render/camera/Camera.h"
#include "render/device/Device.h"
#include "support/DebugCapture.h"
#include "worldfx/cameras/cCamera.h"
#include "worldfx/cameras/cCameraDirector.h"
#include "worldfx/view/MirrorList.h"
#include "worldfx/view/SkyDomeModels.h"
#include "worldfx/view/SortedDrawList.h"
#include "worldfx/view/Viewport.h"
#include "worldfx/view/ViewportOps.h"

namespace worldfxtest {
namespace {

using Platform::DeviceCall;
using RS = Platform::RenderState;

// A HUD that notes where the call log stood when it was drawn.
class RecordingHud : public cDisplayObject {
 public:
  RecordingHud() : cDisplayObject("ID_TESTHUD") {}
  // Notes the log's size at the moment of drawing, which is the index the next device call would
  // get. Without an installed hook it notes 0.
  void Render(const cDisplayContext&) override { renders.push_back(sLogSize ? sLogSize() : 0); }
  std::vector<uint32_t> renders;
  // Static because the HUDs are made inside the host's makeHud, where the fixture has no instance
  // to hand the device to.
  static inline std::function<uint32_t()> sLogSize;
};

// One call of a scene step and the device's states when it ran.
struct StepCall {
  SceneStep step;
  // The log's size when the step ran: calls from this index on came after the step began, so two
  // steps' indices enclose what was drawn between them.
  uint32_t logIndex;
  uint32_t colourWrite, alphaRef, fog, fogTableMode;
  bool mirrored;
  int32_t viewport;
};

// Puts a recorder into the scene steps and compares its notes with the device's call log. The
// steps vector grows over renders until a test clears it.
class ViewportTest : public WorldFxTest {
 protected:
  void SetUp() override {
    WorldFxTest::SetUp();
    display = new DisplayManager(4, 0);
    RecordingHud::sLogSize = [this] { return device->CallLogSize(); };
  }
  void TearDown() override {
    // The hook captures this fixture, so it must go before the fixture does.
    RecordingHud::sLogSize = nullptr;
    delete display;
    WorldFxTest::TearDown();
  }
  // A plain function with a context pointer, as the step slots take it. It relies on mCurrentStep,
  // which RecordSlot sets just before, because it does not learn the slot from its arguments.
  static void Record(void* context, const SceneStepArgs& args) {
    ViewportTest* test = static_cast<ViewportTest*>(context);
    Platform::GraphicsDevice* d = test->device;
    test->steps.push_back(StepCall{test->mCurrentStep, d->CallLogSize(), d->GetRenderState(RS::ColorWriteEnable),
                                   d->GetRenderState(RS::AlphaRef), d->GetRenderState(RS::FogEnable),
                                   d->GetRenderState(RS::FogTableMode), Renderer::IsMirroredView(), args.mViewport});
  }
  // Every slot filled with a recorder that knows its slot.
  template <SceneStep S>
  static void RecordSlot(void* context, const SceneStepArgs& args) {
    static_cast<ViewportTest*>(context)->mCurrentStep = S;
    Record(context, args);
  }
  void RecordAllSlots();

  // Indices start again at 0 after this. The recorded steps are not cleared with the log, so a
  // test that renders twice has to clear them itself or their indices refer to the old log.
  void StartLog() {
    device->EnableCallLog(1 << 16);
    device->ClearCallLog();
  }
  // Indices of the logged calls of a kind in [from, to).
  std::vector<uint32_t> Calls(DeviceCall call, uint32_t from = 0, uint32_t to = 0xFFFFFFFFu) const {
    std::vector<uint32_t> out;
    for (uint32_t i = from; i < device->CallLogSize() && i < to; ++i)
      if (device->CallLogEntry(i).call == call) out.push_back(i);
    return out;
  }
  // A state write carries the state in its first argument and the value in its second; both must
  // match.
  std::vector<uint32_t> StateWrites(RS state, uint32_t value, uint32_t from = 0, uint32_t to = 0xFFFFFFFFu) const {
    std::vector<uint32_t> out;
    for (uint32_t i : Calls(DeviceCall::SetRenderState, from, to)) {
      const Platform::DeviceCallRecord& r = device->CallLogEntry(i);
      if (r.args[0] == uint32_t(state) && r.args[1] == value) out.push_back(i);
    }
    return out;
  }
  std::vector<SceneStep> StepOrder() const {
    std::vector<SceneStep> order;
    for (const StepCall& c : steps) order.push_back(c.step);
    return order;
  }
  // Counts matches from 0: the decrement runs only when the step matches, thanks to the short
  // circuit. The pointer goes into the steps vector, so it does not outlive a clear or another
  // recorded render.
  const StepCall* Find(SceneStep step, size_t nth = 0) const {
    for (const StepCall& c : steps)
      if (c.step == step && nth-- == 0) return &c;
    return nullptr;
  }

  DisplayManager* display = nullptr;
  std::vector<StepCall> steps;
  // kCount means that no slot has run yet.
  SceneStep mCurrentStep = SceneStep::kCount;
  cDisplayContext context;
};

// Each slot needs its own instance of RecordSlot, as the step is a template argument. The fold
// over 0 to kCount - 1 makes them all, so a newly added step is recorded without a change here,
// but it then also needs its place in kAllSteps.
void ViewportTest::RecordAllSlots() {
  [this]<size_t... I>(std::index_sequence<I...>) {
    (SetSceneStep(SceneStep(I), &ViewportTest::RecordSlot<SceneStep(I)>, this), ...);
  }
  (std::make_index_sequence<size_t(SceneStep::kCount)>());
}

// The order one render without mirrors must give. Steps are compared as a whole list, so a
// missing, doubled or moved step fails.
const std::vector<SceneStep> kAllSteps = {SceneStep::kImpostorTextures,
                                          SceneStep::kHaloVisibility,
                                          SceneStep::kWorldOpaque,
                                          SceneStep::kImpostors,
                                          SceneStep::kWorldEffects,
                                          SceneStep::kWorldTranslucent,
                                          SceneStep::kImpostorBillboards,
                                          SceneStep::kWorldTranslucentLate,
                                          SceneStep::kHaloReflections,
                                          SceneStep::kRiderBlood,
                                          SceneStep::kWater,
                                          SceneStep::kLensDroplets,
                                          SceneStep::kDroplets,
                                          SceneStep::kMeshBatches,
                                          SceneStep::kBlobShadows,
                                          SceneStep::kTrails,
                                          SceneStep::kDistortion,
                                          SceneStep::kHaloFlares,
                                          SceneStep::kWeather,
                                          SceneStep::kDebugDraws};

TEST_F(ViewportTest, ConstructionAndViewScales) {
  struct Case {
    int32_t multiplayer, mode;
    uint32_t aspectMode;
    cRect rect;
    float aspect, width, height;
  };
  // The aspect is the screen's aspect times rectangle width over height: 4/3 x 2/1 = 8/3 for the
  // upper of two. The window's width is that aspect times its height, for example 4/3 x 0.7 =
  // 0.9333. The height is 0.7 except with two viewports, where it is 0.5 unless the game mode is
  // 9.
  const Case cases[] = {
      {1, 0, 0, {-1, -1, 2, 2}, 4.0f / 3.0f, 0.93333334f, 0.7f},           // one full 4:3 viewport
      {2, 0, 0, {-1, 0, 2, 1}, 8.0f / 3.0f, 8.0f / 3.0f * 0.5f, 0.5f},     // two, one above the other
      {2, 9, 0, {-1, 0, 2, 1}, 8.0f / 3.0f, 8.0f / 3.0f * 0.7f, 0.7f},     // game mode 9 keeps 0.7
      {3, 0, 0, {-1, 0, 1, 1}, 4.0f / 3.0f, 0.93333334f, 0.7f},            // a quarter
      {1, 0, 1, {-1, -1, 2, 2}, 16.0f / 9.0f, 16.0f / 9.0f * 0.7f, 0.7f},  // widescreen
      {1, 0, 0, {-1, -1, 2, 0}, 4.0f / 3.0f, 0.93333334f, 0.7f},           // height 0: no division
  };
  for (const Case& c : cases) {
    // The session and the aspect mode have to be in place before the viewport is made and gets its
    // rectangle, as the scales derive from them.
    host.multiplayerViewports = c.multiplayer;
    host.gameMode = c.mode;
    display->SetAspectMode(c.aspectMode);
    Viewport viewport(nullptr, 1);
    viewport.SetRect(c.rect);
    const RenderCamera* camera = viewport.GetCameraDirector()->GetRenderCamera();
    EXPECT_FLOAT_EQ(viewport.GetAspect(), c.aspect);
    EXPECT_FLOAT_EQ(camera->mWindowWidth, c.width) << c.multiplayer << " " << c.mode;
    EXPECT_FLOAT_EQ(camera->mWindowHeight, c.height);
    cRect rect;
    viewport.GetRect(&rect);
    EXPECT_EQ(rect, c.rect);
  }

  Viewport viewport(nullptr, 2);
  EXPECT_EQ(viewport.mZedOffset, -0.5f);
  EXPECT_EQ(viewport.mAvailable, 0u);
  EXPECT_EQ(viewport.mTakesUnfocusedInput, 1u);
  EXPECT_EQ(viewport.GetAspect(), 0.0f) << "0 until a rectangle is set";
  EXPECT_EQ(viewport.GetCameraDirector()->GetType(), cCameraDirector::kTypeFollow);
  EXPECT_TRUE(viewport.IsFilterEnabled());
  EXPECT_EQ(viewport.GetIndex(), 2);
}

TEST_F(ViewportTest, FogPlayerAndHud) {
  host.fog.mEnable = 1;
  host.fog.mStart = 0.2f;
  host.fog.mEnd = 0.9f;
  host.fog.mColour = cARGB(0.5f, 0.25f, 0.125f, 1.0f);
  host.fog.mDensity = 0.4f;
  Viewport viewport(nullptr, 0);
  // No ApplyFog call was needed: construction has already given the level's fog to each of the
  // director's cameras, so changing the camera type does not change the fog.
  for (int32_t t = 0; t < cCameraDirector::kCameraCount; ++t) {
    const RenderCamera* r = viewport.GetCameraDirector()->GetCamera(t)->GetRenderCamera();
    EXPECT_EQ(r->mFog, 1);
    EXPECT_EQ(r->mFogEnd, 0.9f);
    EXPECT_EQ(r->mFogColour, cARGB(0.5f, 0.25f, 0.125f, 1.0f));
    EXPECT_EQ(r->mFogDensity, 0.4f);
  }
  host.levelLoaded = false;  // no level: fog off, the rest kept
  viewport.ApplyFog();
  EXPECT_EQ(viewport.GetCameraDirector()->GetRenderCamera()->mFog, 0);
  EXPECT_EQ(viewport.GetCameraDirector()->GetRenderCamera()->mFogEnd, 0.9f);

  // A HUD without a player is made without subscriptions; binding players
  // moves its subscription.
  host.makeHud = [] { return static_cast<cDisplayObject*>(new RecordingHud()); };
  // Two distinct addresses that serve as players. No Player object lies behind them, so they may
  // be compared and passed on but not read through.
  Player* one = reinterpret_cast<Player*>(&host);
  Player* two = reinterpret_cast<Player*>(&display);
  ASSERT_TRUE(viewport.AddHud());
  EXPECT_EQ(host.hudIndices, std::vector<int32_t>{0});
  EXPECT_TRUE(host.subscriptions.empty());
  viewport.SetDriver(one);
  viewport.SetDriver(two);
  viewport.SetDriver(nullptr);
  // Three bindings give two subscriptions and two unsubscriptions: the second player releases the
  // first, and null releases the second without a new one.
  EXPECT_EQ(host.subscriptions,
            (std::vector<std::pair<cDisplayObject*, Player*>>{{viewport.GetHud(), one}, {viewport.GetHud(), two}}));
  EXPECT_EQ(host.unsubscriptions.size(), 2u);
  EXPECT_EQ(viewport.GetCameraDirector()->GetPlayer(), nullptr);

  // A second HUD is refused: the first keeps its place.
  DebugCapture capture;
  cDisplayObject* first = viewport.GetHud();
  EXPECT_FALSE(viewport.AddHud());
  EXPECT_TRUE(capture.Contains("it has its HUD already"));
  EXPECT_EQ(viewport.GetHud(), first);
  // The refused HUD must not have been added as a child either, or it would be drawn as well.
  EXPECT_EQ(viewport.GetChildList()->Count(), 1u);

  host.makeHud = nullptr;
  Viewport bare(nullptr, 1);
  EXPECT_FALSE(bare.AddHud());
  EXPECT_TRUE(capture.Contains("no HUD was made"));
}

TEST_F(ViewportTest, RenderRunsItsStepsInOrderAndNothingOutsideStateTwo) {
  for (bool levelFog : {false, true}) {
    SCOPED_TRACE(levelFog ? "level fog" : "no fog");
    host.fog.mEnable = levelFog ? 1 : 0;
    host.makeHud = [] { return static_cast<cDisplayObject*>(new RecordingHud()); };
    Viewport viewport(reinterpret_cast<Player*>(&host), 3);
    viewport.SetRect(cRect(-1, -1, 2, 2));
    ASSERT_TRUE(viewport.AddHud());
    RecordingHud* hud = static_cast<RecordingHud*>(viewport.GetHud());
    // The HUD has its own display state and needs to be active to be drawn, independently of the
    // viewport.
    hud->mDisplayState = cDisplayObjectBase::ACTIVE;
    RecordAllSlots();
    // Drops what the previous round of the loop recorded.
    steps.clear();

    StartLog();
    // The viewport's state has not been set to active yet, so neither the device, the steps nor
    // the HUD may be reached, although the HUD itself is active.
    viewport.Render(context);  // inactive
    EXPECT_EQ(device->CallLogSize(), 0u);
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(hud->renders.empty());

    viewport.mDisplayState = cDisplayObjectBase::ACTIVE;
    host.afterPasses.clear();
    viewport.Render(context);
    EXPECT_EQ(GetCurrentViewportIndex(), 3);
    ASSERT_EQ(StepOrder(), kAllSteps);
    EXPECT_EQ(steps.front().viewport, 3);

    // The impostor textures come before the view's clear of colour, depth
    // and stencil (and the visibility preparation, which is no clear).
    const std::vector<uint32_t> clears = Calls(DeviceCall::Clear);
    ASSERT_FALSE(clears.empty());
    EXPECT_LT(steps.front().logIndex, clears.front());
    EXPECT_EQ(device->CallLogEntry(clears.front()).args[1],
              Platform::kClearTarget | Platform::kClearZBuffer | Platform::kClearStencil);

    // Fog goes off after the scene only when the level has fog.
    ASSERT_EQ(host.afterPasses.size(), 1u);
    // Where the last step began. The state writes searched for below must come after it, so those
    // made during the scene do not count.
    const uint32_t sceneEnd = steps.back().logIndex;
    const std::vector<uint32_t> offs = StateWrites(RS::FogEnable, Platform::kFalse, sceneEnd);
    if (levelFog) {
      ASSERT_FALSE(offs.empty());
    } else {
      EXPECT_TRUE(offs.empty());
    }
    // The scene raises and lowers the alpha reference, so the default is written back afterwards
    // with or without fog.
    EXPECT_FALSE(StateWrites(RS::AlphaRef, Viewport::kDefaultAlphaRef, sceneEnd).empty());

    // The HUD last: nothing reaches the device after it.
    ASSERT_EQ(hud->renders.size(), 1u);
    // The size noted when the HUD was drawn equals the final size, so no call was logged later.
    EXPECT_EQ(hud->renders[0], device->CallLogSize());
    EXPECT_GT(hud->renders[0], sceneEnd);
    // The slots hold a pointer to this fixture, and the next round fills them again.
    ClearSceneSteps();
  }
}

TEST_F(ViewportTest, TheScenePassSetsMasksAlphaReferencesAndFog) {
  host.fog.mEnable = 1;
  host.fog.mStart = 0.5f;
  host.fog.mEnd = 1.0f;
  Viewport viewport(nullptr, 0);
  viewport.SetRect(cRect(-1, -1, 2, 2));
  viewport.mDisplayState = cDisplayObjectBase::ACTIVE;
  // The filter is on by default, as the construction test shows; here the scene pass is wanted
  // without it.
  viewport.SetFilterEnabled(false);
  RecordAllSlots();
  StartLog();
  viewport.Render(context);
  ASSERT_EQ(StepOrder(), kAllSteps);

  const uint32_t rgb = Viewport::kColourWriteRGB, all = Viewport::kColourWriteAll;
  struct Expect {
    SceneStep step;
    uint32_t colourWrite;
    uint32_t alphaRef;  // 0: not checked
    uint32_t fog;
  };
  // Alpha stays unwritten for the halo visibility, the world effects and the first translucent
  // steps, and is written again from the late translucent step on. The alpha reference of 8 is set
  // by the time the translucent world is drawn and still holds at the weather.
  const Expect expected[] = {
      {SceneStep::kHaloVisibility, rgb, 0, Platform::kTrue},  // the view's camera fog, table mode 3
      {SceneStep::kWorldOpaque, all, 0, Platform::kTrue},
      {SceneStep::kImpostors, all, 0, Platform::kTrue},
      {SceneStep::kWorldEffects, rgb, 0, Platform::kTrue},
      {SceneStep::kWorldTranslucent, rgb, 8, Platform::kTrue},
      {SceneStep::kImpostorBillboards, rgb, 8, Platform::kTrue},
      {SceneStep::kWorldTranslucentLate, all, 8, Platform::kTrue},
      {SceneStep::kRiderBlood, all, 8, Platform::kTrue},
      {SceneStep::kWeather, all, 8, Platform::kTrue},
  };
  for (const Expect& e : expected) {
    const StepCall* c = Find(e.step);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->colourWrite, e.colourWrite) << int(e.step);
    if (e.alphaRef) {
      EXPECT_EQ(c->alphaRef, e.alphaRef) << int(e.step);
    }
    EXPECT_EQ(c->fog, e.fog) << int(e.step);
  }
  // The fog is set twice in a view: first from the camera when the view begins, then from the
  // level before the world is drawn. The table mode tells the two apart, since fog is enabled in
  // both.
  EXPECT_EQ(Find(SceneStep::kHaloVisibility)->fogTableMode, 3u);
  EXPECT_EQ(Find(SceneStep::kWorldOpaque)->fogTableMode, 0u) << "the level's fog sets table mode 0";

  // One opaque model and one with an opaque and a blended mesh in the global
  // model list: both opaque meshes between the impostors and the world
  // effects, the blended one between the billboards and the late pass.
  cModel* opaque = Load(WhiteModel({FacingQuad(0, 0, 0, 0.5f)}), "opaque.rom");
  // The blended quad lies 0.1 nearer to the eye than the opaque one, as the view looks along +z.
  cModel* mixed =
      Load(WhiteModel({FacingQuad(0, 0, 0, 0.5f), FacingQuad(0, 0, -0.1f, 0.5f, rom::kMeshAlpha)}), "mixed.rom");
  ModelInstance a, t;
  a.SetModel(opaque);
  t.SetModel(mixed);
  for (ModelInstance* i : {&a, &t}) {
    i->mMatrix = kMatrix33Identity;
    i->mRenderFlags = 0x1;
  }
  a.mPosition = cVector3(-1, 0, 10);
  t.mPosition = cVector3(1, 0, 12);
  // The list is global and is given the addresses of local instances, so it is cleared right after
  // the render, before they go out of scope.
  GetSortedDrawList()->Add(&a);
  GetSortedDrawList()->Add(&t);
  // Otherwise Find would return the first render's entries, whose indices belong to the log that
  // has just been cleared.
  steps.clear();
  StartLog();
  viewport.Render(context);
  GetSortedDrawList()->Clear();
  const uint32_t opaqueFrom = Find(SceneStep::kImpostors)->logIndex,
                 opaqueTo = Find(SceneStep::kWorldEffects)->logIndex;
  // The recorders draw nothing, so the draws in this range come from the model list: one for the
  // opaque model and one for the opaque mesh of the mixed one.
  EXPECT_EQ(Calls(DeviceCall::DrawIndexedVertices, opaqueFrom, opaqueTo).size(), 2u);
  const uint32_t blendFrom = Find(SceneStep::kImpostorBillboards)->logIndex;
  const uint32_t blendTo = Find(SceneStep::kWorldTranslucentLate)->logIndex;
  EXPECT_EQ(Calls(DeviceCall::DrawIndexedVertices, blendFrom, blendTo).size(), 1u);
  EXPECT_EQ(Calls(DeviceCall::DrawIndexedVertices, opaqueTo, blendFrom).size(), 0u);
  EXPECT_EQ(a.mDrawnThisFrame, 1u);
  // Still 1, although this model was drawn in two parts at different times.
  EXPECT_EQ(t.mDrawnThisFrame, 1u);
}

TEST_F(ViewportTest, AMirrorViewRunsTheScenePassAgain) {
  Viewport viewport(nullptr, 0);
  viewport.SetRect(cRect(-1, -1, 2, 2));
  viewport.mDisplayState = cDisplayObjectBase::ACTIVE;
  viewport.SetFilterEnabled(false);
  // The view looks along +z from the origin; a mirror ahead faces it.
  MirrorRecord mirror{};
  // The order of the corners decides which way the mirror faces. The first two edges are (0, 30,
  // 0) and (40, 0, 0), and their cross product points along -z, back to the eye.
  const cVector3 corners[4] = {{-20, -15, 100}, {-20, 15, 100}, {20, 15, 100}, {20, -15, 100}};
  for (int k = 0; k < 4; ++k) {
    mirror.mCorners[k] = corners[k];
    mirror.mColours[k] = 0x80FFFFFFu;
  }
  Renderer::ComputeMirrorPlane(&mirror);
  // Checked first because a mirror turned away from the eye would make the counts below
  // meaningless.
  ASSERT_LT(mirror.mNormal.z, 0.0f);
  ASSERT_TRUE(GetMirrorList()->Add(&mirror));
  RecordAllSlots();
  StartLog();
  viewport.Render(context);
  // The list was given the address of a local record, so it is emptied before that record goes.
  GetMirrorList()->Clear();

  ASSERT_NE(Find(SceneStep::kWorldOpaque, 1), nullptr);
  // Two passes and no more: the mirror's own pass does not start another reflection.
  EXPECT_EQ(Find(SceneStep::kWorldOpaque, 2), nullptr);
  EXPECT_TRUE(Find(SceneStep::kWorldOpaque, 0)->mirrored) << "the reflection first";
  EXPECT_FALSE(Find(SceneStep::kWorldOpaque, 1)->mirrored);
  EXPECT_EQ(Find(SceneStep::kImpostorTextures, 1), nullptr) << "before the view: once";
}

TEST_F(ViewportTest, ViewportOperationsIgnoreIndicesTheSessionLacks) {
  DebugCapture capture;
  Viewport viewport(nullptr, 0);
  // A session of one viewport, so 0 is the one valid index.
  host.viewports = {&viewport};
  EXPECT_TRUE(ViewportOps::SetCameraType(0, 3));
  EXPECT_EQ(ViewportOps::GetCameraType(0), 3);
  EXPECT_FALSE(ViewportOps::SetCameraType(0, 7)) << "refused by the director";
  EXPECT_EQ(ViewportOps::GetCameraType(0), 3);
  EXPECT_TRUE(ViewportOps::SetCameraMaxHeight(0, 40.0f));
  EXPECT_EQ(viewport.GetCameraDirector()->GetMaxCameraHeight(), 40.0f);
  // Starts at a value the camera does not have, so the zeros below prove that the position was
  // written.
  cVector3 eye(9, 9, 9);
  EXPECT_TRUE(ViewportOps::GetCameraPosition(0, &eye));
  EXPECT_EQ(eye, cVector3(0, 0, 0));
  EXPECT_TRUE(ViewportOps::LoadCamera(0));
  EXPECT_TRUE(ViewportOps::SaveCamera(0));

  // Below the range, the first index past it, and one far beyond it.
  for (int32_t bad : {-1, 1, 6}) {
    EXPECT_FALSE(ViewportOps::SetCameraType(bad, 0));
    EXPECT_EQ(ViewportOps::GetCameraType(bad), -1);
    EXPECT_FALSE(ViewportOps::GetCameraPosition(bad, &eye));
    EXPECT_FALSE(ViewportOps::SetCameraMaxHeight(bad, 1.0f));
    EXPECT_FALSE(ViewportOps::SetDriver(bad, nullptr));
    EXPECT_FALSE(ViewportOps::AddHud(bad));
  }
  EXPECT_TRUE(capture.Contains("Camera.SetType: there is no viewport 6; ignored"));
  host.fog.mEnable = 1;
  ViewportOps::ApplyFogAll();
  EXPECT_EQ(viewport.GetCameraDirector()->GetRenderCamera()->mFog, 1);
  // The host outlives this local viewport and must not keep its address.
  host.viewports.clear();
}

// A small scene through one viewport: the sky dome, an opaque quad and two
// overlapping translucent quads, each pixel computed here.
TEST_F(ViewportTest, ASmallSceneMatchesComputedPixels) {
  // The top byte is alpha: the sky and the wall are opaque, both glasses about half transparent.
  const uint32_t skyColour = 0xFF3366CCu, red = 0xFFC00000u, green = 0x8000C000u, blue = 0x800000C0u;
  // The dome: a quad of half side 1 at z = 0.5 (radius 1.5), scaled to the
  // far plane of 5000 and kept unturned by the sun straight down.
  Put("Sky.rom", rendertest::BuildRom(WhiteModel({FacingQuad(0, 0, 0.5f, 1.0f, 0, skyColour)})));
  SkyDomeModels sky;
  // The corners lie at sqrt(1 + 1 + 0.25) = 1.5, so the scale is 5000 / 1.5 = 3333. The quad then
  // reaches 3333 to each side at a depth of 1667, far wider than the window, and fills the whole
  // background.
  ASSERT_TRUE(sky.SetModel("Sky.rom"));
  host.sky = &sky;

  cModel* wall = Load(WhiteModel({FacingQuad(0, 0, 0, 1.5f, 0, red)}), "wall.rom");
  cModel* glassFar = Load(WhiteModel({FacingQuad(0, 0, 0, 3.0f, rom::kMeshAlpha, green)}), "far.rom");
  cModel* glassNear = Load(WhiteModel({FacingQuad(0, 0, 0, 2.0f, rom::kMeshAlpha, blue)}), "near.rom");
  ModelInstance instances[3];
  const struct {
    cModel* model;
    cVector3 position;
  } placed[3] = {{wall, {-1.5f, 0, 10}}, {glassFar, {0, 0, 20}}, {glassNear, {1.5f, 0, 15}}};
  for (int i = 0; i < 3; ++i) {
    instances[i].SetModel(placed[i].model);
    instances[i].mMatrix = kMatrix33Identity;
    instances[i].mPosition = placed[i].position;
    instances[i].mRenderFlags = 0x1;  // unlit: each colour is its vertex colour
    GetSortedDrawList()->Add(&instances[i]);
  }

  Viewport viewport(nullptr, 0);
  viewport.SetRect(cRect(-1, -1, 2, 2));
  viewport.mDisplayState = cDisplayObjectBase::ACTIVE;
  // The expected colours are those of the scene itself, so no filter may run over them.
  viewport.SetFilterEnabled(false);
  viewport.Render(context);
  GetSortedDrawList()->Clear();
  // The sky is a local object, so the host lets go of it before the test ends.
  host.sky = nullptr;

  // The view: focal 0.8 and window 0.9333 x 0.7 on a 64 x 48 screen, so a
  // point (x, z) lands on pixel column (1 + 1.714 x / z) x 32.
  struct Sample {
    uint32_t x;
    uint32_t expected;
    const char* what;
  };
  // Spans by the formula above: the wall covers x from -3 to 0 at z 10, columns 15.5 to 32; the
  // far glass -3 to 3 at z 20, columns 23.8 to 40.2; the near glass -0.5 to 3.5 at z 15, columns
  // 30.2 to 44.8. Each sample lies well inside its region, away from the edges.
  const Sample samples[] = {
      {5, skyColour, "sky"},
      {20, red, "the wall"},
      {27, red, "the far glass hidden behind the wall"},
      {36, BlendOver(blue, BlendOver(green, skyColour)), "both glasses over the sky, far first"},
      {42, BlendOver(blue, skyColour), "the near glass alone"},
  };
  // Row 24 is the middle of the 48 rows, and the objects are all centred on y = 0, so just the
  // column matters.
  for (const Sample& s : samples)
    EXPECT_TRUE(rendertest::Near(Pixel(s.x, 24), s.expected, 2, true))
        << s.what << ": " << std::hex << Pixel(s.x, 24) << " expected " << s.expected;
}

}  // namespace
}  // namespace worldfxtest
