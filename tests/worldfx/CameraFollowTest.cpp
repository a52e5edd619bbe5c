// The follow camera on a fake vehicle: the settings file, the chase
// distance once settled, the split-screen values, reversing, the orbit's
// recentring and wrap, the re-selection pre-roll, the height cap and the
// snap inside a snap.
#include <gtest/gtest.h>

#include <cmath>

#include "CameraFakes.h"
#include "physics/sim/cSimWorld.h"
#include "render/camera/Camera.h"
#include "support/ContentFolder.h"
#include "support/DebugCapture.h"
#include "worldfx/cameras/CameraKinds.h"
#include "worldfx/cameras/cCameraDirector.h"

namespace worldfxtest {
namespace {

using S = cFollowCameraSettings;

// Every key with a plain value; the chase is exact with no target smoothing
// and a look-ahead that cancels the position spring's lag.
std::vector<std::pair<std::string, float>> Defaults() {
  std::vector<std::pair<std::string, float>> values;
  for (int32_t i = 0; i < S::kFileValues; ++i) values.push_back({S::kKeys[i], 0.0f});
  auto set = [&](int32_t i, float v) { values[size_t(i)].second = v; };
  set(S::kCollisionRadius, 0.3f);
  set(S::kMaxCamCollDistanceNear, 1.0f);
  set(S::kMaxCamCollDistanceFar, 3.0f);
  set(S::kTweakFwdRateScale, 1.0f);
  set(S::kTweakRightRateScale, 120.0f);
  set(S::kTweakAutoFollowAngle, 45.0f);
  set(S::kTweakRangeScale, 0.5f);
  set(S::kTargetPosTimescale, 0.0f);
  set(S::kLookOriTimescale, 0.1f);
  set(S::kCamPosTimescale, 0.1f);
  set(S::kCamSmoothingLookaheadFrac, 1.0f);
  set(S::kLookPosHeightOffset, 1.0f);
  set(S::kHalfPipeInRate, 4.0f);
  set(S::kHalfPipeOutRate, 1.0f);
  set(S::kDistanceToTarget, 4.0f);
  set(S::kSpeedMultiplier, 0.5f);
  // No height: the camera stays level with the pivot, so the chase
  // distance is the whole distance.
  set(S::kHeight, 0.0f);
  set(S::kLensParamStopped1, 0.8f);
  set(S::kLensParamMoving1, 0.9f);
  set(S::kLensParamSpeed, 20.0f);
  set(S::kSplitDistanceToTarget, 3.0f);
  set(S::kSplitSpeedMultiplier, 0.25f);
  set(S::kSplitHeight, 50.0f);
  set(S::kSplitLensParamStopped1, 0.6f);
  set(S::kSplitLensParamMoving1, 0.7f);
  set(S::kSplitLensParamSpeed, 20.0f);
  return values;
}

class CameraFollowTest : public ContentFolderTest {
 protected:
  void SetUp() override {
    ContentFolderTest::SetUp();
    SetWorldRenderHost(&host);
    SetFirstPersonCamera(false);
    Put(kFollowCameraSettingsFile, FollowCameraXml(Defaults(), "TestBike", {}));
  }
  void TearDown() override {
    director.reset();
    SetWorldRenderHost(nullptr);
    ContentFolderTest::TearDown();
  }
  // A director following the player, showing the chase camera.
  cFollowCamera& Make() {
    director = std::make_unique<cCameraDirector>();
    director->SetPlayer(AsPlayer(player));
    director->SetType(cCameraDirector::kTypeFollow);
    director->GetGroup()->SetActiveCamera(cFollowCameraGroup::kChase);
    return *director->GetGroup()->GetFollowCamera();
  }
  // Frames of 1/60 s: the vehicle drives, then the cameras update.
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) {
      player.Drive(1.0f / 60.0f);
      director->UpdateAll(1.0f / 60.0f);
    }
  }
  const RenderCamera& Eye() { return *director->GetGroup()->GetFollowCamera()->GetRenderCamera(); }

  CameraHostFake host;
  cSimWorld world;
  FakeVehiclePlayer player;
  std::unique_ptr<cCameraDirector> director;
};

TEST_F(CameraFollowTest, SettingsLoadOnceAndTheVehiclesEntryOverridesTheDefaults) {
  Put(kFollowCameraSettingsFile, FollowCameraXml(Defaults(), "TestBike", {{"Height", 2.5f}, {"DistanceToTarget", 6}}));
  DebugCapture log;
  cFollowCamera& camera = Make();
  EXPECT_STREQ(camera.GetSettingsName(), "TestBike");
  EXPECT_EQ(camera.GetSettings()[S::kHeight], 2.5f);
  EXPECT_EQ(camera.GetSettings()[S::kDistanceToTarget], 6.0f);
  EXPECT_EQ(camera.GetSettings()[S::kCollisionRadius], 0.3f);
  Run(30);
  EXPECT_EQ(log.Count("Follow camera settings 'TestBike' loaded"), 1);

  // A vehicle without an entry keeps the defaults over what was there.
  player.settingsName = "Other";
  Run(1);
  EXPECT_EQ(camera.GetSettings()[S::kHeight], 0.0f);
  // A name over 255 bytes is cut on a character boundary (a 2-byte letter
  // across the cut is left out whole).
  player.settingsName = std::string(254, 'a') + "\xC3\xA9" + "b";
  Run(1);
  EXPECT_EQ(std::strlen(camera.GetSettingsName()), 254u);
}

TEST_F(CameraFollowTest, AVehicleAtConstantSpeedIsChasedAtTheSpeedDistance) {
  struct Case {
    bool stacked;
    float speed;
    float distance, multiplier;
  };
  const Case cases[] = {
      {false, 0.0f, 4.0f, 0.5f},  // standing: the plain distance
      {false, 20.0f, 4.0f, 0.5f},
      {false, 60.0f, 4.0f, 0.5f},  // f clamps at 1
      {true, 20.0f, 3.0f, 0.25f},  // stacked split: the Split values
  };
  for (const Case& c : cases) {
    host.stacked = c.stacked;
    player.view = CameraVehicleView();
    player.view.mVelocity = {0, 0, c.speed};
    player.view.mLocalVelocity = {0, 0, c.speed};
    cFollowCamera& camera = Make();
    Run(240);
    const float f = std::fmin(c.speed * 0.025f, 1.0f);
    const cVector3 pivot = player.view.mPosition + cVector3(0, 1, 0);
    const cVector3 eye = Eye().mEye;
    // Less the half frame by which the position spring's step trails a
    // target that moved during the frame.
    EXPECT_NEAR(pivot.z - eye.z, c.distance * (1.0f + f * c.multiplier) - c.speed / 120.0f, 0.01f)
        << "speed " << c.speed;
    EXPECT_NEAR(eye.x, 0.0f, 0.01f);
    EXPECT_NEAR(eye.y, pivot.y, 0.01f);  // Height 0; SplitHeight (50) unused
    EXPECT_EQ(camera.GetSettings()[S::kSplitFlag], c.stacked ? 1.0f : 0.0f);
    const float lens =
        c.stacked ? 0.6f + 0.1f * std::fmin(c.speed / 20.0f, 1.0f) : 0.8f + 0.1f * std::fmin(c.speed / 20.0f, 1.0f);
    EXPECT_NEAR(Eye().mFocalLength, lens, 1e-4f);
    // The camera looks at the bike: forward points from the eye towards it.
    EXPECT_GT(Eye().mRotation.row[2].z, 0.9f);
  }
}

TEST_F(CameraFollowTest, ReversingTurnsTheChaseSlowlyAtFirst) {
  player.view.mVelocity = {0, 0, 5};
  player.view.mLocalVelocity = {0, 0, 5};
  cFollowCamera& camera = Make();
  Run(30);
  EXPECT_EQ(camera.GetReverseTime(), 0.0f);
  // Backwards along the vehicle's axis: one second barely turns the chase
  // (70 times the smoothing time).
  player.view.mVelocity = {0, 0, -5};
  player.view.mLocalVelocity = {0, 0, -5};
  Run(60);
  EXPECT_NEAR(camera.GetReverseTime(), 1.0f, 0.02f);
  EXPECT_GT(camera.GetChaseDirection().z, 0.8f);
  // After seven seconds the smoothing time is back to LookOriTimescale and
  // the chase follows the travel.
  Run(60 * 7);
  EXPECT_GT(camera.GetReverseTime(), 7.0f);
  EXPECT_LT(camera.GetChaseDirection().z, -0.99f);
  player.view.mLocalVelocity = {0, 0, 1};
  Run(1);
  EXPECT_EQ(camera.GetReverseTime(), 0.0f);
}

TEST_F(CameraFollowTest, TheOrbitRecentresWrapsAndReturnsByItself) {
  cFollowCamera& camera = Make();
  // Pushing away from the centre clears the recentre flag; the yaw wraps.
  camera.SetYaw(179.0f);
  player.actions[29] = 3.0f * 60.0f / 120.0f;  // 3 degrees in one frame
  Run(1);
  EXPECT_FALSE(camera.IsRecentring());
  EXPECT_NEAR(camera.GetYaw(), -178.0f, 1e-3f);
  EXPECT_TRUE(HasCameraInput());
  player.actions[29] = 0.0f;

  // The recentre action does nothing below the transition speed.
  camera.SetYaw(30.0f);
  player.actions[31] = 1.0f;
  player.view.mLocalVelocity = {0, 0, 2.0f};
  player.view.mVelocity = {0, 0, 0.2f};
  Run(1);
  EXPECT_FALSE(camera.IsRecentring());
  // Above it, it does.
  player.view.mLocalVelocity = {0, 0, 4.0f};
  Run(1);
  EXPECT_TRUE(camera.IsRecentring());
  player.actions[31] = 0.0f;

  // Without input the orbit returns at 90 degrees a second only while the
  // vehicle moves faster than 0.5 and the yaw is within the auto angle.
  struct Case {
    float yaw, speed, expected;
  };
  const Case cases[] = {
      {30.0f, 1.0f, 28.5f},  // 1.5 degrees in one frame
      {30.0f, 0.4f, 30.0f},  // too slow
      {60.0f, 1.0f, 60.0f},  // beyond TweakAutoFollowAngle
      {-1.0f, 1.0f, 0.0f},   // never past zero
  };
  for (const Case& c : cases) {
    camera.SetYaw(c.yaw);
    player.view.mVelocity = {0, 0, c.speed};
    player.view.mLocalVelocity = {0, 0, c.speed};
    // No recentring: push outward for one frame, then let go.
    player.actions[c.yaw < 0 ? 30 : 29] = 0.01f;
    Run(1);
    camera.SetYaw(c.yaw);
    player.actions[29] = player.actions[30] = 0.0f;
    Run(1);
    EXPECT_NEAR(camera.GetYaw(), c.expected, 1e-3f) << c.yaw << " at " << c.speed;
  }
}

TEST_F(CameraFollowTest, SelectingAgainReplacesBehindTheVehicleAndLosesTheExtraOffset) {
  player.view.mOrientation = cMatrix33::RotationY(1.5707963f);
  player.view.mBodyOrientation = player.view.mOrientation;
  cFollowCamera& camera = Make();
  camera.SetExtraOffset({1, 2, 3});
  camera.SetYaw(40.0f);
  director->SetType(cCameraDirector::kTypeFollow);
  EXPECT_EQ(camera.GetExtraOffset(), cVector3(0, 0, 0));
  EXPECT_EQ(camera.GetYaw(), 0.0f);
  // Settled behind the vehicle's forward axis at the distance.
  const cVector3 forward = player.view.mOrientation.row[2];
  const cVector3 back = Eye().mEye - (player.view.mPosition + cVector3(0, 1, 0));
  EXPECT_NEAR(cVector3(back.x, 0, back.z).Dot(forward), -4.0f, 0.05f);
}

TEST_F(CameraFollowTest, TheCameraNeverRisesAboveTheMaximumHeight) {
  cFollowCamera& camera = Make();
  director->SetMaxCameraHeight(0.5f);
  player.view.mVelocity = {0, 0, 10};
  Run(120);
  EXPECT_LE(Eye().mEye.y, 0.5f + 1e-4f);
  EXPECT_LE(camera.GetCameraPosition().y, 0.5f + 1e-4f);
}

TEST_F(CameraFollowTest, FirstPersonSitsInTheVehiclesFrame) {
  Make();
  player.view.mPosition = {3, 0, 3};
  player.view.mOrientation = cMatrix33::RotationY(1.5707963f);
  SetFirstPersonCamera(true);
  Run(1);
  player.view.mPosition = {3, 0, 3};  // Run drove it on; place it again
  director->UpdateAll(1.0f / 60.0f);
  const cVector3 expected = cVector3(3, 0, 3) + cVector3(0, 1.0f, 0.5f) * player.view.mOrientation;
  EXPECT_NEAR((Eye().mEye - expected).Length(), 0.0f, 1e-5f);
  EXPECT_EQ(Eye().mRotation, player.view.mOrientation);
  SetFirstPersonCamera(false);
}

// A snap puts the camera back behind the vehicle in one step, over a floor
// the camera sphere touches, and clears the camera input.
TEST_F(CameraFollowTest, ASnapReplacesTheCameraAndClearsTheInput) {
  TestSkin skin;
  skin.AddQuad({-50, 0.8f, -50}, {-50, 0.8f, 50}, {50, 0.8f, 50}, {50, 0.8f, -50});
  skin.Install();
  cFollowCamera& camera = Make();
  player.actions[27] = 1.0f;  // a camera control: input
  Run(10);
  EXPECT_TRUE(HasCameraInput());
  player.actions[27] = 0.0f;
  camera.Snap();
  EXPECT_FALSE(HasCameraInput());
  const cVector3 eye = Eye().mEye;
  EXPECT_TRUE(std::isfinite(eye.x) && std::isfinite(eye.y) && std::isfinite(eye.z));
  EXPECT_LT(eye.z, player.view.mPosition.z);
  EXPECT_GE(eye.y, 0.8f + 0.3f - 1e-3f);  // kept out of the floor
  EXPECT_EQ(camera.GetCameraPosition(), eye);
}

// Rising out of a half-pipe swings the camera over the rider; a half-pipe
// record along the up axis gives no swing axis and so no swing, and no NaN.
TEST_F(CameraFollowTest, AHalfPipeSwingStartsOnlyAboutARealAxis) {
  struct Case {
    cVector3 wall;
    bool swings;
  };
  const Case cases[] = {{{1, 0, 0}, true}, {{0, 1, 0}, false}, {{0, 0, 0}, false}};
  for (const Case& c : cases) {
    player.view = CameraVehicleView();
    cFollowCamera& camera = Make();
    player.view.mbInHalfPipe = 1;
    player.view.mHalfPipe[0] = c.wall.x;
    player.view.mHalfPipe[1] = c.wall.y;
    player.view.mHalfPipe[2] = c.wall.z;
    player.view.mVelocity = {0, 8, 2};
    Run(10);
    EXPECT_GT(camera.GetHalfPipeBlend(), 0.05f);
    EXPECT_EQ(camera.IsSwinging(), c.swings) << c.wall.x << " " << c.wall.y;
    const cVector3 eye = Eye().mEye;
    EXPECT_TRUE(std::isfinite(eye.x) && std::isfinite(eye.y) && std::isfinite(eye.z));
    for (const cVector3& row : Eye().mRotation.row) EXPECT_TRUE(std::isfinite(row.x + row.y + row.z));
  }
}

// A collision that moves the camera while the player holds a camera
// control snaps it back behind the vehicle within the frame; the snap
// clears the input and returns.
TEST_F(CameraFollowTest, ACollisionWithCameraInputSnaps) {
  Put(kFollowCameraSettingsFile,
      FollowCameraXml(
          Defaults(), "TestBike",
          {{"MaxCamCollDistanceNear", 0.0f}, {"MaxCamCollDistanceFar", 0.0f}, {"CamPosTimescale", 100.0f}}));
  cFollowCamera& camera = Make();
  player.hasRiderSphere = true;
  player.riderSphere = player.view.mPosition + cVector3(0, 0.2f, 0);
  player.actions[27] = 1.0f;
  // The frame's collision snaps (and clears the input); the snap returns.
  Run(1);
  EXPECT_FALSE(HasCameraInput());
  EXPECT_EQ(camera.GetYaw(), 0.0f);
  EXPECT_TRUE(std::isfinite(Eye().mEye.x) && std::isfinite(Eye().mEye.y) && std::isfinite(Eye().mEye.z));
}

// With no chase distance the snap's own update moves the camera up from the
// vehicle towards the pivot, into a ceiling just below the pivot: that
// collision must not snap again (each nested snap would meet it anew and
// recurse until the stack ran out).
TEST_F(CameraFollowTest, TheSnapsOwnUpdateNeverSnapsAgain) {
  TestSkin skin;
  skin.AddQuad({-50, 0.7f, 50}, {-50, 0.7f, -50}, {50, 0.7f, -50}, {50, 0.7f, 50});
  skin.Install();
  Put(kFollowCameraSettingsFile,
      FollowCameraXml(Defaults(), "TestBike",
                      {{"MaxCamCollDistanceNear", 0.0f}, {"MaxCamCollDistanceFar", 0.0f}, {"DistanceToTarget", 0.0f}}));
  cFollowCamera& camera = Make();
  player.actions[27] = 1.0f;
  // Far behind: the frame pulls the camera in, which snaps.
  camera.GetRenderCamera()->mEye = player.view.mPosition + cVector3(0, 1.0f, -10.0f);
  Run(1);
  EXPECT_FALSE(HasCameraInput()) << "the snap ran and returned";
  const cVector3 eye = Eye().mEye;
  EXPECT_TRUE(std::isfinite(eye.x) && std::isfinite(eye.y) && std::isfinite(eye.z));
}

}  // namespace
}  // namespace worldfxtest
