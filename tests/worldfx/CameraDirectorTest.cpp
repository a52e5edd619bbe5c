// The camera base and the director: the lens and fog a camera keeps, the
// screen rectangle it turns into a viewport rectangle, a borrowed
// RenderCamera, and the director's construction, type switch, refusals and
// broadcasts.
#include <gtest/gtest.h>

#include "WorldFxSupport.h"
#include "render/camera/Camera.h"
#include "support/DebugCapture.h"
#include "worldfx/cameras/cCamera.h"
#include "worldfx/cameras/cCameraDirector.h"

namespace worldfxtest {
namespace {

// Checks how a camera passes its settings to a RenderCamera, owned or borrowed, and how the
// director chooses which of its five cameras is active. The director consults the installed host
// for the replay state, the sub-state and the world effects, so the fixture installs a fresh fake
// before each test and removes it afterwards. Tests change the host's fields to make a type change
// pass or be refused, then compare the current type, the previous type, the active cameras and the
// number of effects resets.
class CameraDirectorTest : public ::testing::Test {
 protected:
  void SetUp() override { SetWorldRenderHost(&host); }
  void TearDown() override { SetWorldRenderHost(nullptr); }
  // The active flags of the five cameras as a bit set.
  static uint32_t ActiveSet(const cCameraDirector& director) {
    // Bit t stands for camera t, so comparing with a single shifted bit proves both that this
    // camera is active and that the other four are not.
    uint32_t bits = 0;
    for (int32_t t = 0; t < cCameraDirector::kCameraCount; ++t)
      if (director.GetCamera(t)->IsActive()) bits |= 1u << t;
    return bits;
  }
  FakeHost host;
};

TEST_F(CameraDirectorTest, ACameraKeepsItsLensRectangleAndFog) {
  // The second argument makes the camera own a RenderCamera; with false, as further down, it
  // starts without one.
  cCamera camera(nullptr, true);
  RenderCamera* r = camera.GetRenderCamera();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->mFocalLength, 0.8f);
  EXPECT_EQ(r->mNear, 0.5f);
  EXPECT_EQ(r->mFar, 5000.0f);
  EXPECT_EQ(*camera.GetVelocity(), cVector3(0, 0, 0));

  struct Case {
    cRect screen;
    cRect expected;
  };
  // Screen rectangles are x, y, width, height from -1 to 1 with y upwards; viewport rectangles run
  // from 0 to 1 with y downwards. So x becomes (x + 1) / 2, y becomes (1 - y - height) / 2 and the
  // sizes halve. For the lower half, y is (1 + 1 - 1) / 2 = 0.5.
  const Case cases[] = {
      {{-1, -1, 2, 2}, {0, 0, 1, 1}},             // full screen
      {{-1, -1, 2, 1}, {0, 0.5f, 1, 0.5f}},       // lower half of a horizontal split
      {{-1, 0, 2, 1}, {0, 0, 1, 0.5f}},           // upper half
      {{0, -1, 1, 1}, {0.5f, 0.5f, 0.5f, 0.5f}},  // lower right quarter
  };
  for (const Case& c : cases) {
    camera.SetViewportRect(c.screen);
    EXPECT_EQ(r->mOuterRect, c.expected);
  }

  camera.SetAspect(0.9f, 0.7f);
  EXPECT_EQ(r->mWindowWidth, 0.9f);
  EXPECT_EQ(r->mWindowHeight, 0.7f);
  camera.SetFogEnable(1);
  EXPECT_EQ(r->mFog, 1);
  EXPECT_EQ(r->mFogMode, 3u);
  camera.SetFogEnable(0);
  EXPECT_EQ(r->mFogMode, 0u);
  // Fog is off at this point, yet the values must still be stored: the fog settings don't depend
  // on the enable switch.
  camera.SetFogRange(10, 20);
  camera.SetFogMinMax(0.1f, 0.9f);
  camera.SetFogColour(0.25f, 0.5f, 0.75f, 1.0f);
  camera.SetFogDensity(0.3f);
  EXPECT_EQ(r->mFogStart, 10.0f);
  EXPECT_EQ(r->mFogEnd, 20.0f);
  EXPECT_EQ(r->mFogMin, 0.1f);
  EXPECT_EQ(r->mFogMax, 0.9f);
  EXPECT_EQ(r->mFogColour, cARGB(0.25f, 0.5f, 0.75f, 1.0f));
  EXPECT_EQ(r->mFogDensity, 0.3f);
}

// A camera that shows another's RenderCamera.
class BorrowingCamera : public cCamera {
 public:
  // Passing false keeps the base from making its own RenderCamera, so the borrowed one is the only
  // one in use.
  explicit BorrowingCamera(RenderCamera* other) : cCamera(nullptr, false) { UseRenderCamera(other); }
};

TEST_F(CameraDirectorTest, ACameraThatDoesNotOwnItsRenderCameraNeverDeletesIt) {
  RenderCamera borrowed;  // on the stack: a delete would be caught
  {
    // The inner scope destroys the camera while the borrowed RenderCamera is still alive, which is
    // when a wrong delete would happen.
    BorrowingCamera camera(&borrowed);
    camera.Init();
    EXPECT_EQ(camera.GetRenderCamera(), &borrowed);
    EXPECT_EQ(borrowed.mFocalLength, 0.7f) << "Init sets only an owned camera's lens";
    // Ownership limits Init, not the setters: this one writes straight through to the borrowed
    // object.
    camera.SetFogEnable(1);
    EXPECT_EQ(borrowed.mFog, 1);
  }
  cCamera plain(nullptr, false);
  EXPECT_FALSE(HasRenderCamera(&plain));
  plain.SetAspect(1, 1);  // nothing to set, nothing happens
}

TEST_F(CameraDirectorTest, ConstructionSelectsTheFreeCameraUnlessRefused) {
  cCameraDirector director;
  EXPECT_EQ(director.GetType(), cCameraDirector::kTypeFree);
  EXPECT_EQ(director.GetPreviousType(), cCameraDirector::kTypeNone);
  EXPECT_EQ(director.GetMaxCameraHeight(), 9e30f);
  EXPECT_EQ(ActiveSet(director), 1u << 1);
  EXPECT_EQ(director.GetRenderCamera(), director.GetFreeCamera()->GetRenderCamera());
  // Choosing the free camera during construction counts as an accepted change, so it already
  // resets the effects once. Later tests zero the counter before they count.
  EXPECT_EQ(host.effectsResets, 1);
  for (int32_t t = 0; t < cCameraDirector::kCameraCount; ++t) {
    EXPECT_TRUE(HasRenderCamera(director.GetCamera(t)));
    EXPECT_EQ(director.GetCamera(t)->GetDirector(), &director);
  }

  // Playback refuses the constructor's own choice too. The director is then left with no type, no
  // current camera and a null render camera, which users of GetRenderCamera must expect.
  host.replayState = WorldRenderHost::kReplayPlayback;
  cCameraDirector replaying;
  EXPECT_EQ(replaying.GetType(), cCameraDirector::kTypeNone);
  EXPECT_EQ(replaying.GetCurrentCamera(), nullptr);
  EXPECT_EQ(replaying.GetRenderCamera(), nullptr);
}

TEST_F(CameraDirectorTest, SetTypeSwitchesAndTheSameTypeResets) {
  cCameraDirector director;
  host.effectsResets = 0;
  director.SetType(cCameraDirector::kTypeFollow);
  EXPECT_EQ(director.GetType(), 0);
  EXPECT_EQ(director.GetPreviousType(), 1);
  EXPECT_EQ(ActiveSet(director), 1u);
  // Asking for the current type is a full change, not a no-op: previous moves from 1 to 0 and the
  // effects are reset a second time.
  director.SetType(cCameraDirector::kTypeFollow);
  EXPECT_EQ(director.GetPreviousType(), 0) << "the same type: previous equals current";
  EXPECT_EQ(ActiveSet(director), 1u);
  EXPECT_EQ(host.effectsResets, 2) << "every accepted change resets the world effects";

  // Without an effects manager the reset is skipped, the change is not.
  host.hasEffects = false;
  director.SetType(cCameraDirector::kTypeScripted);
  EXPECT_EQ(director.GetType(), 3);
  EXPECT_EQ(host.effectsResets, 2);
  EXPECT_EQ(ActiveSet(director), 1u << 3);
}

TEST_F(CameraDirectorTest, RefusedTypes) {
  DebugCapture capture;
  cCameraDirector director;
  // Leaves current at 0 and previous at 1. The two differ, so an accepted change to type 0 would
  // show up in previous.
  director.SetType(0);
  host.effectsResets = 0;

  // Valid types are 0 to 4, so 5 is the first value past the end.
  for (int32_t bad : {-1, 5, 1000}) director.SetType(bad);
  EXPECT_EQ(director.GetType(), 0);
  EXPECT_TRUE(capture.Contains("camera type 5 is not one of 0 to 4"));

  host.replayState = WorldRenderHost::kReplayPlayback;
  // Playback refuses even the type already set. Had SetType(0) gone through, previous would have
  // become 0, but it is still 1.
  for (int32_t t = 0; t < 5; ++t) director.SetType(t);
  EXPECT_EQ(director.GetType(), 0);
  EXPECT_EQ(director.GetPreviousType(), 1);
  host.replayState = 1;  // recording changes nothing

  host.subState = WorldRenderHost::kSubStateStoppedForEnding;
  // In this sub-state types 1, 3 and 4 are refused, while the global pose camera, type 2, is still
  // let through below.
  for (int32_t t : {1, 3, 4}) director.SetType(t);
  EXPECT_EQ(director.GetType(), 0);
  // The counter was zeroed before the first bad type, so this covers the refusals for range,
  // playback and sub-state together.
  EXPECT_EQ(host.effectsResets, 0) << "a refused change resets nothing";
  director.SetType(cCameraDirector::kTypeGlobalPose);
  EXPECT_EQ(director.GetType(), 2);
  EXPECT_EQ(ActiveSet(director), 1u << 2);
}

TEST_F(CameraDirectorTest, BroadcastsReachEveryCamera) {
  cCameraDirector director;
  director.SetViewportRectAll(cRect(-1, -1, 2, 1));
  director.SetFogEnableAll(1);
  director.SetFogRangeAll(5, 50);
  director.SetFogColourAll(1, 0, 0, 1);
  director.SetFogMinMaxAll(0, 0.5f);
  director.SetFogDensityAll(2);
  // The host's address serves as an opaque player; the test only compares the pointer and never
  // reads through it.
  director.SetPlayer(reinterpret_cast<Player*>(&host));
  // Reset and update run before the checks, so the broadcast settings have to survive both.
  director.ResetAll();
  director.UpdateAll(0.016f);
  EXPECT_EQ(director.GetPlayer(), reinterpret_cast<Player*>(&host));
  // Goes through all five cameras although only one is active: a broadcast must reach the idle
  // ones too, so that a later switch shows the same rectangle and fog.
  for (int32_t t = 0; t < cCameraDirector::kCameraCount; ++t) {
    const RenderCamera* r = director.GetCamera(t)->GetRenderCamera();
    EXPECT_EQ(r->mOuterRect, cRect(0, 0.5f, 1, 0.5f)) << t;
    EXPECT_EQ(r->mFogMode, 3u);
    EXPECT_EQ(r->mFogEnd, 50.0f);
    EXPECT_EQ(r->mFogColour, cARGB(1, 0, 0, 1));
    EXPECT_EQ(r->mFogMax, 0.5f);
    EXPECT_EQ(r->mFogDensity, 2.0f);
  }
}

}  // namespace
}  // namespace worldfxtest
